#include "core/json/strict_json.h"

#include <QJsonDocument>

#include <QStringDecoder>

namespace velnora {

std::optional<QJsonObject> jsonObjectFromUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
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
