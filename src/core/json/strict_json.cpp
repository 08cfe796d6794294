/*
 * Reads typed values out of JSON objects and refuses a value of another kind instead of converting
 * it. jsonObjectFromUtf8 turns bytes into an object and reports failure as an empty result, while
 * the readers by key throw through fail. An absent key arrives as an undefined value, so the
 * required readers reject it by their kind test, and the lenient ones check for undefined and null
 * first.
 */
#include "core/json/strict_json.h"

#include <QJsonDocument>

#include <QStringDecoder>

#include <cmath>
#include <limits>

namespace velnora {

std::optional<QJsonObject> jsonObjectFromUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding runs when its result is turned into a QString, so hasError is meaningful only
    // after this line.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}


namespace {

// The view need not end in a zero byte, so its size is passed along. A message reads "expected a
// text at name".
[[noreturn]] void fail(const char *expected, QLatin1StringView key)
{
    throw JsonFormatError(std::string("expected ") + expected + " at " + std::string(key.data(), key.size()));
}

} // namespace

QString requiredText(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue value = json.value(key);
    if (!value.isString())
        fail("a text", key);
    return value.toString();
}

QString textOr(const QJsonObject &json, QLatin1StringView key, const QString &fallback)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isString())
        fail("a text or null", key);
    return value.toString();
}

// An empty string is a present value here and differs from none.
std::optional<QString> optionalText(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        fail("a text or null", key);
    return value.toString();
}

bool flagOrFalse(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return false;
    if (!value.isBool())
        fail("true or false", key);
    return value.toBool();
}

qint64 integerValue(const QJsonValue &value, QLatin1StringView key)
{
    if (!value.isDouble())
        fail("a number", key);
    // The smallest qint64 stands for "not an exact integer". Exact integers return at once, so
    // large ones keep digits a double would lose; 7.9 goes on and becomes 7.
    constexpr qint64 noInteger = std::numeric_limits<qint64>::min();
    const qint64 exact = value.toInteger(noInteger);
    if (exact != noInteger)
        return exact;
    const double truncated = std::trunc(value.toDouble());
    // 2^63 is exactly representable; every double below it in magnitude fits.
    constexpr double limit = 9223372036854775808.0;
    // The negated test also rejects NaN. The lower bound is included, so -2^63, which equals the
    // marker above, still comes through here correctly.
    if (!(truncated >= -limit && truncated < limit))
        fail("a number within 64 bits", key);
    return qint64(truncated);
}

qint64 requiredInteger(const QJsonObject &json, QLatin1StringView key)
{
    return integerValue(json.value(key), key);
}

double requiredReal(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue value = json.value(key);
    if (!value.isDouble())
        fail("a number", key);
    return value.toDouble();
}

bool requiredStatus(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue value = json.value(key);
    if (!value.isDouble())
        fail("a number", key);
    // 1.9 counts as shown; 0.9 and 2 do not.
    return std::trunc(value.toDouble()) == 1.0;
}

QJsonArray requiredArray(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue value = json.value(key);
    if (!value.isArray())
        fail("a list", key);
    return value.toArray();
}

QJsonObject requiredObject(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue value = json.value(key);
    if (!value.isObject())
        fail("an object", key);
    return value.toObject();
}

QJsonArray arrayOrEmpty(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        fail("a list or null", key);
    return value.toArray();
}

} // namespace velnora
