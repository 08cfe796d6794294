/*
 * Converts the server's order JSON into display-ready values and maps status numbers, platform
 * codes and timestamps to what the screens show. `OrderPreview::fromJson` drives the path: it
 * reads the fields leniently, passes the status and platform code through the mapping functions,
 * reformats timestamps and builds the items through `OrderPreviewItem::fromJson`. Names, labels
 * and colours of a status come from one constant table. Unknown codes and unparsable timestamps do
 * not fail an order; they get a default or stay as received.
 */
#include "features/orders/domain/order_preview.h"

#include "core/json/lenient_json.h"
#include "core/json/strict_json.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace velnora {

namespace {

// The texts are UTF-16 literals with static lifetime, which lets the table be constexpr; the
// colour is laid out as 0xAARRGGBB.
struct StatusInfo {
    OrderPreviewStatus status;
    const char16_t *name;
    const char16_t *label;
    QRgb color;
};

// `infoOf` indexes this table with the enum's numeric value, so the rows must stand in the order
// of the enumerators. A new status needs its row at the matching place, or the rows behind it
// describe the wrong status.
constexpr StatusInfo statusTable[] = {
    {OrderPreviewStatus::waiting, u"waiting", u"Bekliyor", 0xFFF59F00},
    {OrderPreviewStatus::preparing, u"preparing", u"Hazırlanıyor", 0xFF17A2B8},
    {OrderPreviewStatus::ready, u"ready", u"Hazır", 0xFF0010F7},
    {OrderPreviewStatus::onWay, u"onWay", u"Yolda", 0xFF636E72},
    {OrderPreviewStatus::completed, u"completed", u"Tamamlandı", 0xFF12B886},
    {OrderPreviewStatus::cancelled, u"cancelled", u"İptal", 0xFFE03131},
};

const StatusInfo &infoOf(OrderPreviewStatus status)
{
    return statusTable[static_cast<int>(status)];
}

// An ISO-8601 date with optional time (seconds and fractions optional) and optional zone
// designator; a first blank stands for "T". A time with a zone comes back in UTC, one without
// as written. None when the text does not parse.
std::optional<QDateTime> parseServerTimestamp(const QString &text)
{
    QString iso = text;
    // Only the first blank is replaced, the one between date and time; a further blank makes the
    // pattern fail.
    const qsizetype blank = iso.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        iso[blank] = QLatin1Char('T');
    // Groups 1 to 3 are the date, 4 to 6 the time, 7 is "Z", 8 the offset's sign, 9 and 10 its
    // hours and minutes. Fractions of a second are matched but not captured, so they are dropped.
    // A zone is accepted only after a time.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[Tt](\d{2}):(\d{2})(?::(\d{2})(?:[.,]\d+)?)?(?:([Zz])|([+-])(\d{2})(?::?(\d{2}))?)?)?$)"));
    const QRegularExpressionMatch match = pattern.match(iso);
    if (!match.hasMatch())
        return std::nullopt;
    // A group that took no part gives empty text and so 0: a bare date means midnight, and "+03"
    // means an offset without minutes.
    const auto field = [&match](int index) { return match.captured(index).toInt(); };
    const QDate date(field(1), field(2), field(3));
    const QTime time(field(4), field(5), field(6));
    // The pattern checks digits only; this refuses values such as 30 February or 25:00.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Building the moment in UTC keeps the written clock time free of the computer's time zone and
    // its daylight saving gaps.
    QDateTime moment(date, time, Qt::UTC);
    // "Z" lands in group 7 and needs no shift, since the moment is already in UTC.
    if (match.hasCaptured(8)) {
        const int hours = field(9);
        const int minutes = field(10);
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // The offset is what local time is ahead of UTC, so it is subtracted below: 14:30+03:00
        // gives 10800 seconds and becomes 11:30, 14:30-02:00 gives -7200 and becomes 16:30.
        const int offset = (hours * 3600 + minutes * 60) * (match.captured(8) == u"-" ? -1 : 1);
        moment = moment.addSecs(-offset);
    }
    return moment;
}

QString twoDigits(int value)
{
    return u"%1"_s.arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

const QList<OrderPreviewStatus> &allOrderPreviewStatuses()
{
    // Derived from the table on first use, so the list follows the table's rows and order without
    // separate upkeep.
    static const QList<OrderPreviewStatus> statuses = [] {
        QList<OrderPreviewStatus> list;
        for (const StatusInfo &info : statusTable)
            list.append(info.status);
        return list;
    }();
    return statuses;
}

QString label(OrderPreviewStatus status)
{
    return QString::fromUtf16(infoOf(status).label);
}

QColor color(OrderPreviewStatus status)
{
    // `fromRgba` takes the alpha byte from the value, so a table colour without the leading FF
    // would turn out transparent.
    return QColor::fromRgba(infoOf(status).color);
}

QString valueName(OrderPreviewStatus status)
{
    return QString::fromUtf16(infoOf(status).name);
}

// Several numbers share one status: 5, 6, 7 and 9 all become cancelled, so the original number
// cannot be recovered from the result. Any number not listed, 0 and 8 included, counts as waiting.
OrderPreviewStatus orderPreviewStatusFromNumber(qint64 number)
{
    switch (number) {
    case 1:
        return OrderPreviewStatus::preparing;
    case 2:
        return OrderPreviewStatus::ready;
    case 3:
        return OrderPreviewStatus::onWay;
    case 4:
        return OrderPreviewStatus::completed;
    case 5:
    case 6:
    case 7:
    case 9:
        return OrderPreviewStatus::cancelled;
    default:
        return OrderPreviewStatus::waiting;
    }
}

// The comparison is exact and case-sensitive; an empty or unlisted code keeps the near-black
// default.
QColor orderPlatformColor(const QString &platformCode)
{
    QRgb rgba = 0xFF111314;
    if (platformCode == u"trendyol")
        rgba = 0xFFEC691F;
    else if (platformCode == u"yemeksepeti")
        rgba = 0xFFFA0050;
    else if (platformCode == u"getir")
        rgba = 0xFF5D3EBC;
    else if (platformCode == u"migros")
        rgba = 0xFFF58223;
    else if (platformCode == u"masa_qr")
        rgba = 0xFFE10485;
    return QColor::fromRgba(rgba);
}

// Text that does not parse is returned unchanged, so an empty timestamp stays empty and an odd one
// is still shown. Seconds are left out of the result.
QString orderDisplayDate(const QString &text)
{
    const std::optional<QDateTime> moment = parseServerTimestamp(text);
    if (!moment)
        return text;
    const QDate date = moment->date();
    const QTime time = moment->time();
    return twoDigits(date.day()) + u'.' + twoDigits(date.month()) + u'.' + QString::number(date.year()) + u' '
        + twoDigits(time.hour()) + u':' + twoDigits(time.minute());
}

QString orderDisplayTime(const QString &text)
{
    const std::optional<QDateTime> moment = parseServerTimestamp(text);
    if (!moment)
        return text;
    return twoDigits(moment->time().hour()) + u':' + twoDigits(moment->time().minute());
}

OrderPreviewItem OrderPreviewItem::fromJson(const QJsonObject &json)
{
    OrderPreviewItem item;
    item.name = textOr(json, "name"_L1, u"Ürün"_s);
    // Clamping happens in 64 bits, before the narrowing to int, so a huge value becomes 999
    // instead of wrapping. The lower bound of 1 also keeps the division below from dividing by
    // zero.
    item.quantity = int(std::clamp<qint64>(intValue(json.value("quantity"_L1)), 1, 999));
    const double price = number(json.value("price"_L1));
    // Without a positive price the unit price is derived from the line total: a total of 90 for
    // quantity 3 gives 30. The quantity must therefore be set first.
    item.unitPrice = price > 0 ? price : number(json.value("total"_L1)) / item.quantity;
    for (const QJsonValue &option : arrayOrEmpty(json, "options"_L1))
        item.options.append(jsonTextForm(option));
    item.variant = textOr(json, "variant"_L1);
    item.note = textOr(json, "note"_L1);
    return item;
}

OrderPreview OrderPreview::fromJson(const QJsonObject &json)
{
    OrderPreview order;
    order.id = intValue(json.value("id"_L1));
    order.number = textOr(json, "number"_L1);
    order.code = textOr(json, "code"_L1);
    order.platform = textOr(json, "platform"_L1, u"Sipariş"_s);
    order.platformCode = textOr(json, "platform_code"_L1);
    // Derived from the code just read, so it has to follow that assignment.
    order.platformColor = orderPlatformColor(order.platformCode);
    order.restaurant = textOr(json, "restaurant"_L1, u"VELNORA"_s);
    order.customer = textOr(json, "customer"_L1, u"Yeni Sipariş"_s);
    order.phone = textOr(json, "phone"_L1);
    order.address = textOr(json, "address"_L1);
    // The class has a member called `number`, which hides the JSON helper of that name; the
    // qualification reaches the helper.
    order.total = velnora::number(json.value("total"_L1));
    order.status = orderPreviewStatusFromNumber(intValue(json.value("status"_L1)));
    // From here on this is display text with the day first, so comparing it as a string does not
    // sort orders by time.
    order.createdAt = orderDisplayDate(textOr(json, "created_at"_L1));
    order.ageLabel = u"Yeni"_s;
    order.isPrinted = boolValue(json.value("is_printed"_L1));
    order.items = recordList<OrderPreviewItem>(json, "items"_L1);
    order.note = textOr(json, "note"_L1);
    order.tableName = textOr(json, "table_name"_L1);
    order.deliveryType = intValue(json.value("delivery_type"_L1));
    order.acceptedAt = orderDisplayTime(textOr(json, "accepted_at"_L1));
    order.preparedAt = orderDisplayTime(textOr(json, "prepared_at"_L1));
    const QJsonValue canReject = json.value("can_reject"_L1);
    // Only a JSON true allows rejection; 1, "true" or a missing value leaves it off.
    order.canReject = canReject.isBool() && canReject.toBool();
    order.rejectionReason = textOr(json, "rejection_reason"_L1);
    order.rejectedAt = orderDisplayDate(textOr(json, "rejected_at"_L1));
    order.rejectedBy = textOr(json, "rejected_by"_L1);
    order.platformStatus = textOr(json, "platform_status"_L1);
    order.cancellationReason = textOr(json, "cancellation_reason"_L1);
    return order;
}

} // namespace velnora
