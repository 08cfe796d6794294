/*
 * Builds the toast XML for a plugin-template message by appending one line after another. Optional
 * parts that are absent leave no element behind, and the caller's texts and image sources pass
 * through escapeXml, so they cannot break the document's structure.
 */
#include "src/toast_xml.h"

namespace velnora {

namespace {

QString escapeXml(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    // One pass over the source means inserted entities are not escaped again. Both quote
    // characters are covered because the result also lands inside attribute values: R&D "x" leaves
    // neither a bare ampersand nor a bare quote.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            escaped += u"&amp;";
            break;
        case '<':
            escaped += u"&lt;";
            break;
        case '>':
            escaped += u"&gt;";
            break;
        case '"':
            escaped += u"&quot;";
            break;
        case '\'':
            escaped += u"&apos;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

QString buildPluginTemplateXml(const NotificationMessage &message)
{
    QString xml;
    const auto line = [&xml](const QString &text) { xml += text + u'\n'; };

    line(QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>)"));
    if (message.duration)
        line(QStringLiteral(R"(<toast activationType="foreground" duration="%1">)").arg(valueName(*message.duration)));
    else
        line(QStringLiteral(R"(<toast activationType="foreground">)"));
    line(QStringLiteral("  <visual>"));
    line(QStringLiteral(R"(    <binding template="ToastGeneric">)"));
    if (message.heroImage)
        line(QStringLiteral(R"(      <image placement="hero" src=")") + escapeXml(*message.heroImage) + QStringLiteral("\"/>"));
    // The title has to precede the body: the D-Bus back end tells the two apart by order alone,
    // taking the first text as summary and the second as body.
    if (message.title)
        line(QStringLiteral("      <text>") + escapeXml(*message.title) + QStringLiteral("</text>"));
    if (message.body)
        line(QStringLiteral("      <text>") + escapeXml(*message.body) + QStringLiteral("</text>"));
    if (message.image)
        line(QStringLiteral(R"(      <image placement="appLogoOverride" hint-crop="circle" src=")") + escapeXml(*message.image)
             + QStringLiteral("\"/>"));
    if (message.largeImage)
        line(QStringLiteral(R"(      <image src=")") + escapeXml(*message.largeImage) + QStringLiteral("\"/>"));
    // The placement attribute keeps this text out of that count.
    if (message.attribution)
        line(QStringLiteral(R"(      <text placement="attribution">)") + escapeXml(*message.attribution) + QStringLiteral("</text>"));
    line(QStringLiteral("    </binding>"));
    line(QStringLiteral("  </visual>"));
    if (message.audio)
        line(QStringLiteral(R"(  <audio silent="true"/>)"));
    line(QStringLiteral("</toast>"));
    return xml;
}

} // namespace velnora
