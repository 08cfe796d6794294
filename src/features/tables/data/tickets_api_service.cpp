/*
 * Maps each ticket operation to one REST request and its answer to a domain object. Writing calls
 * build their body with OrderedJson in a fixed key order, and the operations on an open ticket
 * share snapshotOf, so each of them returns the whole ticket as it stands after the request. Past
 * tickets and reports are read through the client's cache, while showTable turns it off. The
 * report also needs the raw answer text, because the order of its summary members has to be
 * recovered from it.
 */
#include "features/tables/data/tickets_api_service.h"

#include "core/json/ordered_json.h"
#include "core/json/strict_json.h"
#include "core/network/api_client.h"

#include <QUrl>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

// Decimal text of an id, for use in paths and as a JSON key.
QString id(qint64 value)
{
    return QString::number(value);
}

// The one place where a ticket answer is unwrapped; a change to the "data" envelope for tickets
// belongs here.
TicketSnapshot snapshotOf(const QJsonObject &answer)
{
    return TicketSnapshot::fromJson(requiredObject(answer, "data"_L1));
}

// Keeps the order and any duplicates of the list; an empty list gives an empty array, not a
// missing key.
OrderedJson integers(const QList<qint64> &values)
{
    OrderedJson array = OrderedJson::array();
    for (qint64 value : values)
        array.append(QJsonValue(value));
    return array;
}

// Encodes the value as UTF-8 percent escapes, so "a&b" becomes "a%26b" and cannot start a new
// parameter. The result is plain ASCII, which is why fromLatin1 loses nothing.
QString queryComponent(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

QCoro::Task<TicketSnapshot> TicketsApiService::showTable(qint64 tableId, QString token)
{
    // The false keeps this read away from the cache, unlike the past ticket reads below, which
    // leave that argument at its default.
    const QJsonObject answer = co_await client_.get(u"tables/"_s + id(tableId) + u"/ticket"_s, token, false);
    co_return snapshotOf(answer);
}

QCoro::Task<TicketSnapshot> TicketsApiService::openOrder(qint64 tableId, qint64 personCount, QString token)
{
    OrderedJson body = OrderedJson::object();
    body.insert(u"person_count"_s, QJsonValue(personCount));
    const QJsonObject answer = co_await client_.postOrdered(u"tables/"_s + id(tableId) + u"/order"_s, token, body);
    co_return snapshotOf(answer);
}

QCoro::Task<TicketSnapshot> TicketsApiService::addItem(qint64 tableId, qint64 productId,
                                                       std::optional<qint64> variantId, QList<qint64> optionIds,
                                                       QString note, qint64 personCount, qint64 quantity,
                                                       QString token)
{
    OrderedJson body = OrderedJson::object();
    body.insert(u"product_id"_s, QJsonValue(productId));
    // Without a variant the key is absent, whereas option_ids and note are sent even when empty.
    if (variantId)
        body.insert(u"variant_id"_s, QJsonValue(*variantId));
    body.insert(u"option_ids"_s, integers(optionIds));
    body.insert(u"note"_s, QJsonValue(note));
    body.insert(u"person_count"_s, QJsonValue(personCount));
    // A quantity of 1 is left out of the body; 3 adds "quantity":3 as the last key. Any other
    // value, zero included, is sent as given.
    if (quantity != 1)
        body.insert(u"quantity"_s, QJsonValue(quantity));
    const QJsonObject answer = co_await client_.postOrdered(u"tables/"_s + id(tableId) + u"/items"_s, token, body);
    co_return snapshotOf(answer);
}

QCoro::Task<TicketSnapshot> TicketsApiService::customizeItem(qint64 lineId, std::optional<qint64> variantId,
                                                             QList<qint64> optionIds, QString note, QString token)
{
    OrderedJson body = OrderedJson::object();
    if (variantId)
        body.insert(u"variant_id"_s, QJsonValue(*variantId));
    // The complete option list is sent, not a difference from the earlier choice.
    body.insert(u"option_ids"_s, integers(optionIds));
    body.insert(u"note"_s, QJsonValue(note));
    const QJsonObject answer =
        co_await client_.putOrdered(u"table-items/"_s + id(lineId) + u"/customization"_s, body, token);
    co_return snapshotOf(answer);
}

QCoro::Task<TicketSnapshot> TicketsApiService::updateQuantity(qint64 lineId, qint64 quantity, QString token)
{
    OrderedJson body = OrderedJson::object();
    body.insert(u"quantity"_s, QJsonValue(quantity));
    const QJsonObject answer = co_await client_.putOrdered(u"table-items/"_s + id(lineId) + u"/quantity"_s, body, token);
    co_return snapshotOf(answer);
}

QCoro::Task<TicketSnapshot> TicketsApiService::deleteItem(qint64 lineId, QString token)
{
    const QJsonObject answer = co_await client_.deleteRequest(u"table-items/"_s + id(lineId), token);
    co_return snapshotOf(answer);
}

QCoro::Task<TicketSnapshot> TicketsApiService::updateMeta(qint64 orderId, qint64 personCount, QString waiterName,
                                                          QString note, QString token)
{
    // All three fields go out on each call, so a caller that changes one must also pass the
    // current values of the other two.
    OrderedJson body = OrderedJson::object();
    body.insert(u"person_count"_s, QJsonValue(personCount));
    body.insert(u"waiter_name"_s, QJsonValue(waiterName));
    body.insert(u"note"_s, QJsonValue(note));
    const QJsonObject answer = co_await client_.putOrdered(u"orders/"_s + id(orderId) + u"/meta"_s, body, token);
    co_return snapshotOf(answer);
}

QCoro::Task<TicketSnapshot> TicketsApiService::payAmount(qint64 orderId, QString paymentType, double amount,
                                                         QString token)
{
    OrderedJson body = OrderedJson::object();
    body.insert(u"payment_type"_s, QJsonValue(paymentType));
    // Shares its path with payItems; the body tells them apart, with "amount" here and
    // "item_units" there.
    body.insert(u"amount"_s, QJsonValue(amount));
    const QJsonObject answer = co_await client_.postOrdered(u"orders/"_s + id(orderId) + u"/payments"_s, token, body);
    co_return snapshotOf(answer);
}

QCoro::Task<TicketSnapshot> TicketsApiService::payItems(qint64 orderId, QString paymentType, ItemUnits units,
                                                        QString token)
{
    // JSON keys are strings, so the line ids are written as text: the pairs (12, 2) and (15, 1)
    // become {"12":2,"15":1}.
    OrderedJson perLine = OrderedJson::object();
    for (const auto &[lineId, count] : units)
        perLine.insert(id(lineId), QJsonValue(count));
    OrderedJson body = OrderedJson::object();
    body.insert(u"payment_type"_s, QJsonValue(paymentType));
    body.insert(u"item_units"_s, std::move(perLine));
    const QJsonObject answer = co_await client_.postOrdered(u"orders/"_s + id(orderId) + u"/payments"_s, token, body);
    co_return snapshotOf(answer);
}

QCoro::Task<TicketSnapshot> TicketsApiService::close(qint64 orderId, QString token)
{
    const QJsonObject answer = co_await client_.post(u"orders/"_s + id(orderId) + u"/close"_s, token, std::nullopt);
    co_return snapshotOf(answer);
}

QCoro::Task<TicketSnapshot> TicketsApiService::transfer(qint64 orderId, qint64 targetTableId, QString token)
{
    OrderedJson body = OrderedJson::object();
    body.insert(u"target_table_id"_s, QJsonValue(targetTableId));
    const QJsonObject answer = co_await client_.putOrdered(u"orders/"_s + id(orderId) + u"/transfer"_s, body, token);
    co_return snapshotOf(answer);
}

QCoro::Task<QList<PastTicketSummary>> TicketsApiService::history(QString token)
{
    const QJsonObject answer = co_await client_.get(u"past-tickets"_s, token);
    co_return recordList<PastTicketSummary>(requiredObject(answer, "data"_L1), "tickets"_L1);
}

QCoro::Task<TicketReceipt> TicketsApiService::receipt(qint64 ticketId, QString token)
{
    const QJsonObject answer = co_await client_.get(u"past-tickets/"_s + id(ticketId), token);
    co_return TicketReceipt::fromJson(requiredObject(answer, "data"_L1));
}

QString TicketsApiService::reportPath(const QString &filter, const std::optional<QString> &startDate,
                                      const std::optional<QString> &endDate)
{
    // The parameters have a fixed order, so equal arguments give the same text and thus the same
    // cache key. With filter "a b" and only an end date X the path is
    // "table-reports?filter=a%20b&end_date=X", X being encoded too.
    QString path = u"table-reports?filter="_s + queryComponent(filter);
    if (startDate)
        path += u"&start_date="_s + queryComponent(*startDate);
    if (endDate)
        path += u"&end_date="_s + queryComponent(*endDate);
    return path;
}

QCoro::Task<TableReport> TicketsApiService::report(QString filter, std::optional<QString> startDate,
                                                   std::optional<QString> endDate, QString token)
{
    // QJsonObject sorts its keys, so the parsed object no longer knows the order the server sent;
    // the text is fetched along with it for that reason.
    const ApiClient::TextAnswer answer = co_await client_.getWithText(reportPath(filter, startDate, endDate), token);
    // Reads the member order of "quick_summary" inside "data" from the raw text, and fromJson
    // receives it next to the parsed values.
    const QStringList order = objectMemberOrder(answer.text, {u"data"_s, u"quick_summary"_s});
    co_return TableReport::fromJson(requiredObject(answer.object, "data"_L1), order);
}

} // namespace velnora
