/*
 * Reads numbers, flags and text from JSON values whose kind may vary, falling back to 0, false or
 * "null" instead of failing. The functions do not depend on each other; the two number readers
 * accept text only if the whole trimmed text matches a pattern.
 */
#include "core/json/lenient_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QString>

#include <cmath>
#include <limits>

namespace velnora {

using namespace Qt::StringLiterals;

qint64 intValue(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double d = std::trunc(value.toDouble());
        if (!std::isfinite(d))
            return 0;
        // As a double, the largest qint64 rounds up to 2^63, which no longer fits; >= therefore
        // catches it before the cast.
        if (d >= double(std::numeric_limits<qint64>::max()))
            return std::numeric_limits<qint64>::max();
        if (d <= double(std::numeric_limits<qint64>::min()))
            return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    if (!value.isString())
        return 0;
    // Group 2 holds hexadecimal digits, group 3 decimal ones: "-0x1F" gives 31 and then -31, while
    // "12.5" does not match and gives 0.
    static const QRegularExpression pattern(QStringLiteral(R"(^([+-]?)(?:0[xX]([0-9a-fA-F]+)|([0-9]+))$)"));
    const QRegularExpressionMatch match = pattern.match(value.toString().trimmed());
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const bool hex = match.capturedLength(2) > 0;
    const qint64 magnitude = hex ? match.captured(2).toLongLong(&ok, 16) : match.captured(3).toLongLong(&ok, 10);
    // Digits too large for qint64 give 0, whereas a JSON number of that size is clamped.
    if (!ok)
        return 0;
    return match.captured(1) == u"-" ? -magnitude : magnitude;
}

double number(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (!value.isString())
        return 0;
    static const QRegularExpression pattern(
        QStringLiteral(R"(^[+-]?(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)(?:[eE][+-]?[0-9]+)?$)"));
    const QString text = value.toString().trimmed();
    if (!pattern.match(text).hasMatch())
        return 0;
    bool ok = false;
    const double parsed = text.toDouble(&ok);
    return ok ? parsed : 0;
}

bool boolValue(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0;
    if (value.isString()) {
        const QString text = value.toString();
        // Text is not trimmed, and "2" is false although the number 2 is true.
        return text == u"1" || text.compare(u"true", Qt::CaseInsensitive) == 0;
    }
    return false;
}

QString jsonTextForm(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double real = value.toDouble();
        // Whole numbers print as plain digits: 1000000 stays "1000000", where the 'g' format could
        // give "1e+06".
        if (std::floor(real) == real && std::abs(real) < 9.0e15)
            return QString::number(qint64(real));
        return QString::number(real, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return u"null"_s;
    }
}

} // namespace velnora
