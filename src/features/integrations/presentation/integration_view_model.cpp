#include "features/integrations/presentation/integration_view_model.h"

#include <QDateTime>

namespace velnora {

using namespace Qt::StringLiterals;

const IntegrationPlatformInfo &integrationPlatformInfo(IntegrationPlatform platform)
{
    static const QList<IntegrationPlatformInfo> infos{
        {IntegrationPlatform::trendyol, u"trendyol"_s, u"trendyol"_s, u"Trendyol Go"_s, u"Trendyol Go"_s,
         u"trendyol.png"_s, u"Supplier ID"_s, u"Restoran Adı"_s, QColor::fromRgba(0xFFF27A1A)},
        {IntegrationPlatform::yemeksepeti, u"yemeksepeti"_s, u"yemeksepeti"_s, u"Yemeksepeti"_s, u"Yemeksepeti"_s,
         u"yemeksepeti.png"_s, u"Şube Vendor ID"_s, u"Şube Adı"_s, QColor::fromRgba(0xFFFA0050)},
        {IntegrationPlatform::getir, u"getir"_s, u"getir"_s, u"Getir"_s, u"Getir"_s, u"getir.png"_s,
         u"Restaurant ID"_s, u"Restoran Adı"_s, QColor::fromRgba(0xFF5D3EBC)},
        {IntegrationPlatform::masaQr, u"masaQr"_s, u"masa_qr"_s, u"Masa Siparişleri"_s, u"Masa QR"_s,
         u"masa_qr.svg"_s, u"Restoran Kodu"_s, u"Restoran Adı"_s, QColor::fromRgba(0xFF111314)},
    };
    return infos.at(int(platform));
}

const QList<IntegrationPlatform> &integrationPlatforms()
{
    static const QList<IntegrationPlatform> all{IntegrationPlatform::trendyol, IntegrationPlatform::yemeksepeti,
                                                IntegrationPlatform::getir, IntegrationPlatform::masaQr};
    return all;
}

IntegrationPlatform integrationPlatformOf(const QString &code)
{
    if (code == u"trendyol"_s)
        return IntegrationPlatform::trendyol;
    if (code == u"yemeksepeti"_s)
        return IntegrationPlatform::yemeksepeti;
    if (code == u"getir"_s)
        return IntegrationPlatform::getir;
    return IntegrationPlatform::masaQr;
}

QString displayIntegrationDate(const QString &text)
{
    if (text.trimmed().isEmpty() || text == u"0000-00-00 00:00:00"_s)
        return u"Henüz test edilmedi"_s;
    QString iso = text;
    const qsizetype blank = iso.indexOf(u' ');
    if (blank >= 0)
        iso[blank] = u'T';
    QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(iso, Qt::ISODate);
    if (!parsed.isValid())
        return text;
    // A zone designator gives the UTC time; a time without one is shown as written.
    if (parsed.timeSpec() != Qt::LocalTime)
        parsed = parsed.toUTC();
    return parsed.toString(u"dd.MM."_s) + QString::number(parsed.date().year()) + parsed.toString(u" HH:mm"_s);
}

IntegrationItem IntegrationItem::fromRecord(const IntegrationRecord &record)
{
    IntegrationItem item;
    item.id = record.id;
    item.platform = integrationPlatformOf(record.platformCode);
    item.platformCode = record.platformCode;
    item.restaurantName = record.restaurantName;
    item.isActive = record.isActive;
    item.isConnected = record.isConnected;
    item.isPending = record.isPending;
    item.lastCheckText = displayIntegrationDate(record.lastCheckAt);
    item.externalIdLabel = record.externalIdLabel;
    item.externalId = record.externalId;
    item.chainCode = record.chainCode;
    return item;
}

QString IntegrationItem::statusLine() const
{
    if (isPending)
        return u"Yemeksepeti talebi oluşturuldu, değerlendirme bekleniyor."_s;
    if (isActive)
        return isConnected ? u"Bağlantı başarılı."_s : u"Ayarlar kayıtlı fakat bağlantı doğrulanmamış."_s;
    return u"Entegrasyon henüz aktif değil."_s;
}

QString IntegrationItem::badgeText() const
{
    if (isPending)
        return u"Talep Bekliyor"_s;
    if (isConnected)
        return u"Aktif"_s;
    if (isActive)
        return u"Bağlı Değil"_s;
    return u"Pasif"_s;
}

QColor IntegrationItem::badgeColor() const
{
    if (isPending)
        return QColor::fromRgba(0xFFF1B429);
    if (isConnected)
        return QColor::fromRgba(0xFF12B886);
    if (isActive)
        return QColor::fromRgba(0xFFE74C3C);
    return QColor::fromRgba(0xFF8395A7);
}

QList<std::pair<QString, QString>> IntegrationItem::metaItems() const
{
    const IntegrationPlatformInfo &info = integrationPlatformInfo(platform);
    QString state;
    if (isPending)
        state = u"Talep bekliyor"_s;
    else if (isActive)
        state = isConnected ? u"Bağlantı başarılı"_s : u"Bağlantı bekliyor"_s;
    else
        state = u"Pasif"_s;
    QList<std::pair<QString, QString>> items{
        {u"Platform"_s, info.displayName}, {u"Durum"_s, state}, {u"Son kontrol"_s, lastCheckText}};
    if (!externalId.isEmpty())
        items.append({externalIdLabel.isEmpty() ? info.identifierCaption : externalIdLabel, externalId});
    return items;
}

bool IntegrationDraft::isComplete(bool creating) const
{
    if (restaurantName.trimmed().isEmpty() || externalId.trimmed().isEmpty())
        return false;
    if (!creating)
        return true;
    switch (platform) {
    case IntegrationPlatform::trendyol:
        return !apiKey.trimmed().isEmpty() && !apiSecret.trimmed().isEmpty();
    case IntegrationPlatform::getir:
        return !restaurantSecret.trimmed().isEmpty();
    case IntegrationPlatform::yemeksepeti:
    case IntegrationPlatform::masaQr:
        return true;
    }
    return true;
}

IntegrationInput IntegrationDraft::toInput(const QString &platformCode) const
{
    IntegrationInput input;
    input.platformCode = platformCode.isEmpty() ? integrationPlatformInfo(platform).code : platformCode;
    input.restaurantName = restaurantName.trimmed();
    const QString identifier = externalId.trimmed();
    switch (platform) {
    case IntegrationPlatform::trendyol:
        input.supplierId = identifier;
        input.apiKey = apiKey.trimmed();
        input.apiSecret = apiSecret.trimmed();
        break;
    case IntegrationPlatform::getir:
        input.restaurantId = identifier;
        input.restaurantSecret = restaurantSecret.trimmed();
        break;
    case IntegrationPlatform::yemeksepeti:
        input.branchVendorId = identifier;
        break;
    case IntegrationPlatform::masaQr:
        break;
    }
    return input;
}

} // namespace velnora
