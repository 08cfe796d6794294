/*
 * Simulates the dining floor of a restaurant: tables, open orders, payments, closed tickets and
 * reports. Each route goes through withFloor, which finds the account's business and hands the
 * handler a FloorOps bound to that business's stored floor and product catalogue. Open orders are
 * keyed by table id, so a table is occupied exactly while it has an entry there. Closing moves the
 * order into the closed list, which the past tickets and the reports read. Handlers check the
 * request before they change the floor, and most changes to an order answer with the table's whole
 * ticket.
 */
#include "standin_tables.h"

#include "standin_catalog.h"
#include "standin_routes.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <cmath>

namespace velnora::standin {

using namespace Qt::StringLiterals;

namespace {

using Floor = StandinTables;
using Catalog = StandinCatalog;

// Order, payment and closing times are kept as this text, not as dates, so they can be shown but
// not compared by plain string order.
QString dayFirst(const QDateTime &time)
{
    return time.toString(u"dd.MM.yyyy HH:mm"_s);
}

// Local time, not UTC.
QString now()
{
    return dayFirst(QDateTime::currentDateTime());
}

// Rounds an amount to two decimals. Sums of doubles drift, as 0.1 + 0.2 gives slightly more than
// 0.3; rounding brings that back to 0.3, so the tests for a remaining amount of 0 work.
double cents(double amount)
{
    return std::round(amount * 100) / 100;
}

Reply notFound(const QString &what)
{
    return Reply::error(404, what);
}

// Used for a malformed body as well as for a request the floor's current state forbids, such as
// deleting an occupied table.
Reply invalid(const QString &message)
{
    return Reply::error(422, message);
}

// Sets the fields a fresh order needs; waiter name, note and payments stay at their defaults for
// the caller to fill.
Floor::Order order(qint64 id, const QString &code, qint64 persons, const QString &openedAt, QList<Floor::Line> lines)
{
    Floor::Order o;
    o.id = id;
    o.code = code;
    o.personCount = persons;
    o.openedAt = openedAt;
    o.lines = std::move(lines);
    return o;
}

// The busier sample floor: tables 2 and 4 have open orders, the others are free, and one ticket is
// already closed so that past tickets and reports have content.
Floor::Business sampleLezzetDuragi()
{
    Floor::Business b;
    // The id also serves as the rank. There is no table 7, so the highest rank is 8 and the next
    // table created gets rank 9.
    const auto table = [](qint64 id, qint64 salon, const QString &salonName, const QString &name, qint64 seats) {
        return Floor::Table{id, salon, salonName, name, seats, id, u"LD-QR-%1"_s.arg(id)};
    };
    b.tables = {table(1, 1, u"İç Salon"_s, u"İÇ-1"_s, 4),  table(2, 1, u"İç Salon"_s, u"İÇ-2"_s, 4),
                table(3, 1, u"İç Salon"_s, u"İÇ-3"_s, 2),  table(4, 2, u"Bahçe"_s, u"BAHÇE 1"_s, 6),
                table(5, 2, u"Bahçe"_s, u"BAHÇE 2"_s, 6),  table(6, 2, u"Bahçe"_s, u"BAHÇE 3"_s, 4),
                table(8, 1, u"İç Salon"_s, u"Masa 8"_s, 4)};
    // Unit prices already contain the options: 347.5 includes 7.5 for them. The order comes to 2 ×
    // 347.5 + 3 × 35 = 800, with nothing paid yet.
    b.orders.insert(2, order(801, u"LD-801"_s, 3, u"31.07.2026 19:05"_s,
                             {{901, 104, u"Adana Kebap"_s, 12, u"Tam"_s, {32, 34}, u"Az acılı, Sarımsaklı yoğurt"_s,
                               7.5, 2, 347.5, u"Soğansız"_s, false},
                              {902, 113, u"Ayran"_s, std::nullopt, QString(), {}, QString(), 0, 3, 35, QString(), false}}));
    b.orders.insert(4, order(802, u"LD-802"_s, 2, u"31.07.2026 20:40"_s,
                             {{903, 109, u"Kıymalı Pide"_s, 15, u"Orta"_s, {37}, u"Ekstra kaşar"_s, 25, 1, 255, QString(),
                               false}}));
    // A finished ticket: 2 × 150 = 300, covered by one cash payment of 300, so nothing remains.
    // The ticket's id 701 is separate from the id 700 of the order inside it.
    Floor::ClosedTicket closed;
    closed.id = 701;
    closed.tableName = u"İÇ-1"_s;
    closed.salonName = u"İç Salon"_s;
    closed.order = order(700, u"LD-700"_s, 2, u"31.07.2026 21:02"_s,
                         {{899, 117, u"Künefe"_s, std::nullopt, QString(), {}, QString(), 0, 2, 150, QString(), true}});
    closed.order.payments = {{898, u"cash"_s, 300, u"31.07.2026 23:28"_s}};
    closed.closedAt = u"31.07.2026 23:29"_s;
    b.closed = {closed};
    return b;
}

// The quiet sample floor, without open orders or closed tickets, so its reports show zeros. Its
// last table belongs to no salon, which makes salon id and name null in the answers.
Floor::Business sampleBogaziciKebap()
{
    Floor::Business b;
    b.tables = {{21, 5, u"Salon"_s, u"SALON 1"_s, 4, 1, u"BK-QR-21"_s},
                {22, 5, u"Salon"_s, u"SALON 2"_s, 4, 2, u"BK-QR-22"_s},
                {23, std::nullopt, QString(), u"TERAS 1"_s, 2, 3, QString()}};
    return b;
}

QJsonArray ids(const QList<qint64> &values)
{
    QJsonArray array;
    for (qint64 value : values)
        array.append(value);
    return array;
}

// "total" is computed here from unit price and quantity. The unit price already holds
// "option_total", so a reader must not add that again. A line without a variant has a null id but
// an empty name.
QJsonObject lineJson(const Floor::Line &line)
{
    return {{u"id"_s, line.id},
            {u"product_id"_s, line.productId},
            {u"product_name"_s, line.productName},
            {u"variant_id"_s, line.variantId ? QJsonValue(*line.variantId) : QJsonValue(QJsonValue::Null)},
            {u"variant_name"_s, line.variantName},
            {u"option_ids"_s, ids(line.optionIds)},
            {u"option_names"_s, line.optionNames},
            {u"option_total"_s, line.optionTotal},
            {u"quantity"_s, line.quantity},
            {u"unit_price"_s, line.unitPrice},
            {u"total"_s, cents(line.unitPrice * double(line.quantity))},
            {u"note"_s, line.note},
            {u"is_paid"_s, line.paid}};
}

QJsonObject paymentJson(const Floor::Payment &payment)
{
    return {{u"id"_s, payment.id},
            {u"payment_type"_s, payment.type},
            {u"amount"_s, payment.amount},
            {u"created_at"_s, payment.createdAt}};
}

// The table id comes from the caller because an order doesn't store it; it is only the key under
// which the order is kept. Nothing gives a discount, so "total" equals "subtotal".
QJsonObject orderJson(const Floor::Order &order, qint64 tableId)
{
    return {{u"id"_s, order.id},
            {u"table_id"_s, tableId},
            {u"order_code"_s, order.code},
            {u"person_count"_s, order.personCount},
            {u"waiter_name"_s, order.waiterName},
            {u"note"_s, order.note},
            {u"subtotal"_s, order.subtotal()},
            {u"discount_total"_s, 0},
            {u"paid_total"_s, order.paid()},
            {u"total"_s, order.subtotal()},
            {u"remaining"_s, order.remaining()},
            {u"opened_at"_s, order.openedAt}};
}

// Table and salon names come from the ticket's own copies, so a later rename or removal of the
// table leaves past tickets as they were.
QJsonObject summaryJson(const Floor::ClosedTicket &ticket)
{
    return {{u"id"_s, ticket.id},
            {u"order_code"_s, ticket.order.code},
            {u"table_name"_s, ticket.tableName},
            {u"salon_name"_s, ticket.salonName.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(ticket.salonName)},
            {u"person_count"_s, ticket.order.personCount},
            {u"subtotal"_s, ticket.order.subtotal()},
            {u"discount_total"_s, 0},
            {u"total"_s, ticket.order.subtotal()},
            {u"note"_s, ticket.order.note},
            {u"opened_at"_s, ticket.order.openedAt},
            {u"closed_at"_s, ticket.closedAt}};
}

// The ticket catalogue from the business's product catalogue: active entries only.
QJsonObject catalogJson(const Catalog::Business &c, const QString &origin)
{
    // Status 1 is what counts as active throughout this function, and the same test guards pricing
    // in FloorOps::price, so what is listed here can also be ordered.
    QJsonArray categories, products, optionCategories;
    for (const Catalog::Category &category : c.categories) {
        if (category.status == 1)
            categories.append(QJsonObject{{u"id"_s, category.id}, {u"title"_s, category.title}, {u"rank"_s, category.rank}});
    }
    for (const Catalog::Product &product : c.products) {
        if (product.status != 1)
            continue;
        // The name is looked up without regard to status: an active product keeps the name of an
        // inactive category, although that category is not listed itself.
        QString categoryName;
        for (const Catalog::Category &category : c.categories) {
            if (category.id == product.categoryId)
                categoryName = category.title;
        }
        // Variants belong to a category, not to a product, so products of one category share them.
        // The price is stored per product and variant pair; a pair without an entry falls back to
        // the product's own price.
        QJsonArray variants;
        for (const Catalog::Variant &variant : c.variants) {
            if (variant.categoryId == product.categoryId && variant.status == 1)
                variants.append(QJsonObject{{u"id"_s, variant.id},
                                            {u"title"_s, variant.title},
                                            {u"price"_s, c.prices.value({product.id, variant.id}, product.price)}});
        }
        products.append(QJsonObject{
            {u"id"_s, product.id},
            {u"category_id"_s, product.categoryId},
            {u"category_name"_s, categoryName},
            {u"title"_s, product.title},
            {u"image_url"_s, product.imageFile ? QJsonValue(origin + Catalog::uploadsPath() + *product.imageFile)
                                               : QJsonValue(QJsonValue::Null)},
            {u"price"_s, product.price},
            {u"option_category_ids"_s, ids(product.optionCategoryIds)},
            {u"variants"_s, variants}});
    }
    for (const Catalog::OptionCategory &category : c.optionCategories) {
        if (category.status != 1)
            continue;
        // An active option category with no active option is still listed, with an empty "options"
        // array.
        QJsonArray options;
        for (const Catalog::Option &option : c.options) {
            if (option.categoryId == category.id && option.status == 1)
                options.append(QJsonObject{{u"id"_s, option.id}, {u"title"_s, option.title}, {u"price"_s, option.price}});
        }
        optionCategories.append(QJsonObject{{u"id"_s, category.id},
                                            {u"title"_s, category.title},
                                            {u"max_selection"_s, category.maxSelection},
                                            {u"options"_s, options}});
    }
    return {{u"categories"_s, categories}, {u"products"_s, products}, {u"option_categories"_s, optionCategories}};
}

// Reads a whole number, or nothing when the key is missing, null, a string or a fraction: 2 and
// 2.0 give 2, while 2.5 and "2" give nothing. Callers decide whether nothing means a default or a
// refusal.
std::optional<qint64> integerIn(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    if (!value.isDouble() || value.toDouble() != std::trunc(value.toDouble()))
        return std::nullopt;
    return qint64(value.toDouble());
}

} // namespace

// Counts paid and unpaid lines alike; what has been paid is taken off in remaining(). Splitting a
// line on payment therefore leaves this sum unchanged.
double StandinTables::Order::subtotal() const
{
    double sum = 0;
    for (const Line &line : lines)
        sum += line.unitPrice * double(line.quantity);
    return cents(sum);
}

// Adds up the payments, not the lines marked paid. A payment by plain amount marks no line, so the
// two can differ.
double StandinTables::Order::paid() const
{
    double sum = 0;
    for (const Payment &payment : payments)
        sum += payment.amount;
    return cents(sum);
}

// Never below 0: with a subtotal of 255, payments of 100 leave 155, and payments of 300 leave 0
// instead of -45.
double StandinTables::Order::remaining() const
{
    return std::max(0.0, cents(subtotal() - paid()));
}

// Returns the server's one floor object, creating it with both samples on first use. The lookup
// covers direct children only, so the object has to be a child of the server to be found again.
StandinTables &StandinTables::of(StandinServer &server)
{
    auto *floor = server.findChild<StandinTables *>(QString(), Qt::FindDirectChildrenOnly);
    if (!floor) {
        floor = new StandinTables(server);
        floor->businesses_.insert(7, sampleLezzetDuragi());
        floor->businesses_.insert(12, sampleBogaziciKebap());
    }
    return *floor;
}

// Creates an empty floor for an id that has none yet, so an account of another business sees no
// tables instead of an error.
StandinTables::Business &StandinTables::business(int businessId)
{
    return businesses_[businessId];
}

namespace {

// One business's floor with the operations of the routes.
struct FloorOps {
    // A reference to the stored floor: what a handler changes here is still there for the next
    // request.
    Floor::Business &b;
    const Catalog::Business &catalog;
    // Put in front of image paths so that the catalogue carries complete addresses.
    QString origin;
    // Copied when the request arrives, so a change of the setting takes effect from the next
    // request on.
    bool closeOncePaid;

    // Null for an unknown id. The pointer leads into the list, so it must not be used after tables
    // were added, removed or replaced.
    const Floor::Table *table(qint64 id) const
    {
        for (const Floor::Table &t : b.tables) {
            if (t.id == id)
                return &t;
        }
        return nullptr;
    }

    // The table must exist, as the pointer is used unchecked; callers look it up first. Without an
    // open order the ticket has a null "order" and empty "items" and "payments", but still the
    // catalogue needed to add a first product.
    QJsonObject ticket(qint64 tableId) const
    {
        const Floor::Table &t = *table(tableId);
        QJsonArray items, payments, empty;
        const auto found = b.orders.constFind(tableId);
        if (found != b.orders.constEnd()) {
            for (const Floor::Line &line : found->lines)
                items.append(lineJson(line));
            for (const Floor::Payment &payment : found->payments)
                payments.append(paymentJson(payment));
        }
        // The tables the order could move to, by the same rule the transfer route applies: no open
        // order of their own. For table 2 of the first sample these are 1, 3, 5, 6 and 8.
        for (const Floor::Table &other : b.tables) {
            if (other.id != tableId && !b.orders.contains(other.id))
                empty.append(QJsonObject{{u"id"_s, other.id}, {u"name"_s, other.name}});
        }
        return {{u"table"_s, QJsonObject{{u"id"_s, t.id}, {u"name"_s, t.name}, {u"capacity"_s, t.capacity},
                                        {u"rank"_s, t.rank}}},
                {u"order"_s, found != b.orders.constEnd() ? QJsonValue(orderJson(*found, tableId))
                                                          : QJsonValue(QJsonValue::Null)},
                {u"items"_s, items},
                {u"payments"_s, payments},
                {u"empty_tables"_s, empty},
                {u"catalog"_s, catalogJson(catalog, origin)}};
    }

    Reply ticketReply(qint64 tableId, const QString &message = {}) const
    {
        return Reply::ok(ticket(tableId), message);
    }

    // Occupancy is derived from the open orders and not stored on the table, so the two can't
    // disagree. A free table reports no order id, 0 persons and a total of 0.
    QJsonObject tableJson(const Floor::Table &t) const
    {
        const auto found = b.orders.constFind(t.id);
        const bool open = found != b.orders.constEnd();
        return {{u"id"_s, t.id},
                {u"salon_id"_s, t.salonId ? QJsonValue(*t.salonId) : QJsonValue(QJsonValue::Null)},
                {u"salon_name"_s, t.salonName.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(t.salonName)},
                {u"name"_s, t.name},
                {u"capacity"_s, t.capacity},
                {u"rank"_s, t.rank},
                {u"qr_code"_s, t.qrCode},
                {u"occupied"_s, open},
                {u"open_order_id"_s, open ? QJsonValue(found->id) : QJsonValue(QJsonValue::Null)},
                {u"person_count"_s, open ? found->personCount : 0},
                {u"total"_s, open ? found->subtotal() : 0}};
    }

    // The table and line of a line id, or none.
    std::optional<std::pair<qint64, int>> line(qint64 lineId) const
    {
        // Goes through the open orders only, so a line of a closed ticket is not found and can't
        // be changed. The position is valid until that order's lines change; look it up again
        // after an insertion or removal.
        for (auto it = b.orders.constBegin(); it != b.orders.constEnd(); ++it) {
            for (int i = 0; i < it->lines.size(); ++i) {
                if (it->lines[i].id == lineId)
                    return std::pair{it.key(), i};
            }
        }
        return std::nullopt;
    }

    // Once an order is closed or removed, its id is no longer found, so a repeated close or
    // payment answers 404.
    std::optional<qint64> tableOfOrder(qint64 orderId) const
    {
        for (auto it = b.orders.constBegin(); it != b.orders.constEnd(); ++it) {
            if (it->id == orderId)
                return it.key();
        }
        return std::nullopt;
    }

    // Prices a line from the catalogue: the variant's price (else the product's) plus its options.
    std::optional<QString> price(Floor::Line &line, qint64 productId, std::optional<qint64> variantId,
                                 const QList<qint64> &optionIds) const
    {
        // Returns nothing on success and the refusal text otherwise. The line is filled along the
        // way, so a refusal can leave it half written: pass a new line or a copy, not the stored
        // one.
        const Catalog::Product *product = nullptr;
        for (const Catalog::Product &p : catalog.products) {
            if (p.id == productId && p.status == 1)
                product = &p;
        }
        if (!product)
            return u"Ürün bulunamadı."_s;
        line.productId = productId;
        line.productName = product->title;
        line.unitPrice = product->price;
        // Cleared first, so a line that is changed to have no variant doesn't keep its former one.
        line.variantId.reset();
        line.variantName.clear();
        if (variantId) {
            // The variant must be active and of the product's category. A refusal here comes after
            // the product's fields were written.
            const Catalog::Variant *variant = nullptr;
            for (const Catalog::Variant &v : catalog.variants) {
                if (v.id == *variantId && v.categoryId == product->categoryId && v.status == 1)
                    variant = &v;
            }
            if (!variant)
                return u"Varyant bu ürüne ait değil."_s;
            line.variantId = variant->id;
            line.variantName = variant->title;
            // The pair's price replaces the product's price and is not added to it.
            line.unitPrice = catalog.prices.value({product->id, variant->id}, product->price);
        }
        QStringList names;
        double extra = 0;
        for (qint64 optionId : optionIds) {
            // An option must be active and belong to one of the option categories the product
            // names; a single unsuitable id refuses the whole line.
            const Catalog::Option *option = nullptr;
            for (const Catalog::Option &o : catalog.options) {
                if (o.id == optionId && o.status == 1 && product->optionCategoryIds.contains(o.categoryId))
                    option = &o;
            }
            if (!option)
                return u"Seçenek bu ürüne ait değil."_s;
            names << option->title;
            extra += option->price;
        }
        line.optionIds = optionIds;
        line.optionNames = names.join(u", "_s);
        line.optionTotal = extra;
        // With a variant price of 340 and options of 7.5 the unit price is 347.5. The extra stays
        // readable in optionTotal, but sums use only unitPrice.
        line.unitPrice = cents(line.unitPrice + extra);
        return std::nullopt;
    }

    // Moves the order out of the open ones, which frees the table. The ticket gets an id of its
    // own from the shared counter and copies the table's names. References to the open order are
    // invalid afterwards.
    void closeOrder(qint64 tableId)
    {
        Floor::ClosedTicket closed;
        closed.id = b.nextId++;
        const Floor::Table &t = *table(tableId);
        closed.tableName = t.name;
        closed.salonName = t.salonName;
        closed.order = b.orders.take(tableId);
        closed.closedAt = now();
        b.closed.append(closed);
    }

    // Ends the order when its last line went.
    void endIfEmpty(qint64 tableId)
    {
        // The order is dropped, not closed: no ticket is written, so it appears in neither the
        // past tickets nor the reports.
        if (b.orders.contains(tableId) && b.orders[tableId].lines.isEmpty())
            b.orders.remove(tableId);
    }

    // Returns the table's open order, creating it if needed. The person count matters only on
    // creation, where anything below 1 becomes 1; an existing order keeps its own. The reference
    // holds until the set of open orders changes.
    Floor::Order &openOrder(qint64 tableId, qint64 persons)
    {
        if (!b.orders.contains(tableId)) {
            // Tables, orders, lines, payments and tickets draw from this one counter, so a new id
            // is not given twice within a business.
            const qint64 id = b.nextId++;
            b.orders.insert(tableId, order(id, u"ORD-%1"_s.arg(id), std::max<qint64>(1, persons), now(), {}));
        }
        return b.orders[tableId];
    }
};

// Sets ok only for an array made of numbers. An empty array passes but a missing key doesn't, so
// clients have to send "option_ids": [] for a product without options.
QJsonArray idList(const QJsonValue &value, bool *ok)
{
    *ok = value.isArray();
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array)
        *ok = *ok && element.isDouble();
    return array;
}

// An element that is not a number becomes 0, so the result counts only when idList reported ok.
QList<qint64> toIds(const QJsonArray &array)
{
    QList<qint64> list;
    for (const QJsonValue &element : array)
        list.append(qint64(element.toDouble()));
    return list;
}

// The days a period covers, as a server would count them from `today`; "custom" has none.
std::pair<QDate, QDate> periodRange(const QString &filter, QDate today)
{
    // The first of the month carries the month periods. On 15 March it is 1 March; one month back
    // gives 1 February, and one day back gives the last of February, whatever its length.
    const QDate monthStart(today.year(), today.month(), 1);
    if (filter == u"today")
        return {today, today};
    if (filter == u"yesterday")
        return {today.addDays(-1), today.addDays(-1)};
    // Both ends belong to the period, so seven days go back only six: on 15 March it starts on 9
    // March. The 30 days below go back 29 for the same reason.
    if (filter == u"last_7")
        return {today.addDays(-6), today};
    if (filter == u"last_30")
        return {today.addDays(-29), today};
    if (filter == u"this_month")
        return {monthStart, today};
    if (filter == u"last_month")
        return {monthStart.addMonths(-1), monthStart.addDays(-1)};
    if (filter == u"this_year")
        return {QDate(today.year(), 1, 1), today};
    // Two invalid dates. For "custom" the caller uses the dates of the request instead.
    return {};
}

// One point per day of the range (per month beyond 31 days), the whole revenue on the last one;
// dates that do not read give an empty chart.
QJsonObject chartJson(QDate from, QDate to, double revenue)
{
    QJsonArray labels, data;
    if (from.isValid() && to.isValid() && from <= to) {
        // 1 to 31 March are 30 days apart and give 31 daily points; 1 March to 1 April are 31
        // apart and give two monthly ones.
        const bool daily = from.daysTo(to) < 31;
        // Monthly points start on the first, or the last month could be missed: stepping from 20
        // January to 5 March would go to 20 February and then past the end, without a point for
        // March.
        for (QDate day = daily ? from : QDate(from.year(), from.month(), 1); day <= to;
             day = daily ? day.addDays(1) : day.addMonths(1)) {
            labels.append(day.toString(daily ? u"dd.MM"_s : u"MM.yyyy"_s));
            data.append(0);
        }
        // There is at least one point here, since the first day or its month's start is not after
        // the end.
        data.replace(data.size() - 1, revenue);
    }
    return {{u"labels"_s, labels}, {u"datasets"_s, QJsonArray{QJsonObject{{u"data"_s, data}}}}};
}

// Figures come from all closed tickets of the business, whatever the period; the filter decides
// the range and the chart's points. For the first sample that is a revenue of 300, all in cash,
// with 2 items and 2 guests.
QJsonObject reportJson(const Floor::Business &b, const QString &filter, const QString &start, const QString &end)
{
    static const QHash<QString, QString> titles{
        {u"today"_s, u"Bugün"_s},         {u"yesterday"_s, u"Dün"_s},     {u"last_7"_s, u"Son 7 Gün"_s},
        {u"last_30"_s, u"Son 30 Gün"_s},  {u"this_month"_s, u"Bu Ay"_s},  {u"last_month"_s, u"Geçen Ay"_s},
        {u"this_year"_s, u"Bu Yıl"_s},    {u"custom"_s, u"Özel Aralık"_s}};
    double revenue = 0, cash = 0, card = 0;
    qint64 items = 0, guests = 0;
    // Units and revenue by product name, so lines with different variants or options of a product
    // add up. The map keeps names sorted, which gives the product list a stable order.
    QMap<QString, std::pair<qint64, double>> sold;
    for (const Floor::ClosedTicket &ticket : b.closed) {
        revenue += ticket.order.subtotal();
        guests += ticket.order.personCount;
        // Whatever type is not "cash" counts as card, so cash and card together cover all
        // payments.
        for (const Floor::Payment &payment : ticket.order.payments)
            (payment.type == u"cash" ? cash : card) += payment.amount;
        for (const Floor::Line &line : ticket.order.lines) {
            items += line.quantity;
            auto &entry = sold[line.productName];
            entry.first += line.quantity;
            entry.second += line.unitPrice * double(line.quantity);
        }
    }
    const qint64 count = b.closed.size();
    QJsonArray products;
    // The average price is revenue over units, 300 / 2 = 150 in the sample. The routes refuse or
    // remove quantities below 1, so the divisor is not 0 for lines they made.
    for (auto it = sold.constBegin(); it != sold.constEnd(); ++it)
        products.append(QJsonObject{{u"product_id"_s, 0}, {u"product_name"_s, it.key()}, {u"sold_qty"_s, it->first},
                                    {u"revenue"_s, it->second}, {u"avg_price"_s, it->second / double(it->first)},
                                    {u"last_sale_at"_s, b.closed.isEmpty() ? QString() : b.closed.last().closedAt}});
    const auto totals = [](double c, double k) {
        return QJsonObject{{u"cash"_s, c}, {u"credit_card"_s, k}, {u"total"_s, c + k}};
    };
    const auto [from, to] = periodRange(filter, QDate::currentDate());
    // For "custom" the start and end texts are returned as the client sent them; the other periods
    // send ISO dates counted from today.
    QJsonObject range{{u"filter"_s, filter},
                      {u"title"_s, titles.value(filter, filter)},
                      {u"start_date"_s, filter == u"custom" ? start : from.toString(Qt::ISODate)},
                      {u"end_date"_s, filter == u"custom" ? end : to.toString(Qt::ISODate)}};
    // Text that is no ISO date becomes an invalid date, which gives an empty chart rather than an
    // error.
    const QJsonObject chart = chartJson(filter == u"custom" ? QDate::fromString(start, Qt::ISODate) : from,
                                        filter == u"custom" ? QDate::fromString(end, Qt::ISODate) : to, revenue);
    // The cash share in percent; the card share is the rest up to 100. An order closes only when
    // nothing remains, so revenue above 0 comes with payments and the divisor is not 0. Without
    // revenue both shares are 0.
    const double share = revenue > 0 ? 100.0 * cash / (cash + card) : 0;
    // The same totals stand for today, week and month, and zeros for yesterday. Busy day, busy
    // hour and revenue change are fixed texts. The averages are 0 without closed tickets, which
    // avoids a division by zero.
    return {
        {u"range"_s, range},
        {u"quick_summary"_s, QJsonObject{{u"today"_s, QJsonObject{{u"title"_s, u"Bugün"_s}, {u"totals"_s, totals(cash, card)}}},
                                         {u"yesterday"_s, QJsonObject{{u"title"_s, u"Dün"_s}, {u"totals"_s, totals(0, 0)}}},
                                         {u"week"_s, QJsonObject{{u"title"_s, u"Bu Hafta"_s}, {u"totals"_s, totals(cash, card)}}},
                                         {u"month"_s, QJsonObject{{u"title"_s, u"Bu Ay"_s}, {u"totals"_s, totals(cash, card)}}}}},
        {u"kpis"_s, QJsonObject{{u"total_revenue"_s, revenue}, {u"order_count"_s, count},
                                {u"average_order_total"_s, count ? revenue / double(count) : 0},
                                {u"average_items"_s, count ? double(items) / double(count) : 0},
                                {u"busy_day"_s, u"Cuma"_s}, {u"busy_hour"_s, u"21:00-22:00"_s},
                                {u"total_items"_s, items}, {u"guest_count"_s, guests}}},
        {u"business_health"_s, QJsonObject{{u"top_product"_s, sold.isEmpty() ? u"-"_s : sold.firstKey()},
                                           {u"average_order"_s, count ? revenue / double(count) : 0},
                                           {u"guests"_s, guests}, {u"total_items"_s, items},
                                           {u"busy_hour"_s, u"21:00-22:00"_s}, {u"revenue_change"_s, u"%12"_s}}},
        {u"top_products"_s, products},
        {u"low_products"_s, products},
        {u"hourly"_s, QJsonArray{QJsonObject{{u"hour_range"_s, u"21:00-22:00"_s}, {u"order_count"_s, count},
                                             {u"revenue"_s, revenue}}}},
        {u"payments"_s, QJsonObject{{u"total"_s, cash + card},
                                    {u"items"_s, QJsonArray{QJsonObject{{u"payment_type"_s, u"cash"_s}, {u"label"_s, u"Nakit"_s},
                                                                        {u"total"_s, cash}, {u"percent"_s, share}},
                                                            QJsonObject{{u"payment_type"_s, u"credit_card"_s},
                                                                        {u"label"_s, u"Kredi Kartı"_s}, {u"total"_s, card},
                                                                        {u"percent"_s, revenue > 0 ? 100 - share : 0}}}}}},
        {u"refunds"_s, QJsonObject{{u"order_count"_s, 0}, {u"total"_s, 0}, {u"platforms"_s, QJsonArray()}}},
        {u"product_report"_s, products},
        {u"chart"_s, chart},
    };
}

// The report's text with "quick_summary" in the order a server writes it, not sorted.
QByteArray reportBody(const QJsonObject &report)
{
    // QJsonObject writes its keys sorted, which would put "month" before "today". So this one
    // member is taken out, written by hand and put back as text.
    QJsonObject rest = report;
    const QJsonObject quick = rest.take(u"quick_summary"_s).toObject();
    QByteArray text = QJsonDocument(rest).toJson(QJsonDocument::Compact);
    QByteArray members;
    for (const char *name : {"today", "yesterday", "week", "month"}) {
        members += (members.isEmpty() ? "" : ",") + QByteArray("\"") + name + "\":"
            + QJsonDocument(quick.value(QLatin1String(name)).toObject()).toJson(QJsonDocument::Compact);
    }
    // Position 1 is just after the opening brace. The comma at the end needs another member to
    // follow, which holds because reportJson fills in many others.
    text.insert(1, "\"quick_summary\":{" + members + "},");
    // The same success envelope that Reply::ok produces, written as text because parsing it back
    // into a QJsonObject would lose the order.
    return R"({"success":true,"data":)" + text + "}";
}

} // namespace

// The ticket as the route would send it, without a request or session. An unknown table gives an
// empty object, since ticket() requires an existing one. The last flag matters only for payments,
// so its value has no effect here.
QJsonObject StandinTables::ticketOf(int businessId, qint64 tableId)
{
    FloorOps ops{business(businessId), StandinCatalog::of(server_).business(businessId), server_.origin(), false};
    if (!ops.table(tableId))
        return {};
    return ops.ticket(tableId);
}

// Replaces or, with no order, clears what is open at the table. It skips the checks of the routes:
// the table should exist, and the ids inside the order should not collide with others of the
// business.
void StandinTables::setOrder(int businessId, qint64 tableId, std::optional<Order> order)
{
    Business &b = business(businessId);
    if (order)
        b.orders.insert(tableId, *order);
    else
        b.orders.remove(tableId);
}

void registerTablesRoutes(StandinServer &server)
{
    // The handlers keep these pointers and not copies, so they work on the same sessions, floor
    // and catalogue as code that calls the classes directly.
    StandinSessions *sessions = &StandinSessions::of(server);
    StandinTables *floor = &StandinTables::of(server);
    StandinCatalog *catalog = &StandinCatalog::of(server);
    StandinServer *host = &server;

    // Runs `handler` on the floor of the request's business, or answers 401.
    const auto withFloor = [=](std::function<Reply(FloorOps &, const Request &)> handler) {
        // A request without an account never reaches the handler. FloorOps is built anew each
        // time, so it holds nothing from one request to the next except through the floor it
        // refers to.
        return [=](const Request &request) {
            const StandinAccount *account = sessions->accountOf(request);
            if (!account)
                return Reply::error(401, u"Oturumunuzun süresi doldu. Lütfen yeniden giriş yapın."_s);
            FloorOps ops{floor->business(account->customerId), catalog->business(account->customerId),
                         host->origin(), floor->closeOncePaid};
            return handler(ops, request);
        };
    };
    // A missing or non-numeric part gives 0, which finds nothing as long as no id is 0, so it ends
    // in the usual 404.
    const auto idOf = [](const Request &request, int capture = 0) { return request.captures.value(capture).toLongLong(); };

    // Tables are sent in the order they are stored, which the reorder route below rewrites;
    // nothing sorts them by rank here.
    server.route("GET", u"tables"_s, withFloor([](FloorOps &ops, const Request &) {
                     QJsonArray list;
                     for (const Floor::Table &t : ops.b.tables)
                         list.append(ops.tableJson(t));
                     return Reply::ok(QJsonObject{{u"tables"_s, list}});
                 }));
    // Creates a table when existing is null and edits that table otherwise, so both routes apply
    // the same rules to name and capacity.
    const auto saveTable = [](FloorOps &ops, const Request &request, Floor::Table *existing) {
        const QJsonObject body = request.json();
        const QString name = body.value(u"name"_s).toString().trimmed();
        const std::optional<qint64> capacity = integerIn(body, u"capacity"_s);
        if (name.isEmpty())
            return invalid(u"Masa adı zorunludur."_s);
        if (!capacity || *capacity < 1)
            return invalid(u"Kapasite en az 1 olmalıdır."_s);
        // Compares trimmed names exactly, so a difference in case passes. The edited table is left
        // out of the comparison, or saving it with its name unchanged would be refused.
        for (const Floor::Table &t : ops.b.tables) {
            if (t.name == name && (!existing || t.id != existing->id))
                return invalid(u"Bu isimde bir masa zaten var."_s);
        }
        if (existing) {
            // Only name and capacity change; salon, rank and QR code stay.
            existing->name = name;
            existing->capacity = *capacity;
            return Reply::ok(QJsonObject{{u"table"_s, ops.tableJson(*existing)}}, u"Masa güncellendi."_s);
        }
        Floor::Table table;
        table.id = ops.b.nextId++;
        table.name = name;
        table.capacity = *capacity;
        // The new table goes last: one above the highest rank in use, or 1 when the others have
        // none above 0.
        for (const Floor::Table &t : ops.b.tables)
            table.rank = std::max(table.rank, t.rank);
        ++table.rank;
        table.qrCode = u"QR-%1"_s.arg(table.id);
        ops.b.tables.append(table);
        return Reply::ok(QJsonObject{{u"table"_s, ops.tableJson(table)}}, u"Masa oluşturuldu."_s);
    };
    server.route("POST", u"tables"_s, withFloor([saveTable](FloorOps &ops, const Request &request) {
                     return saveTable(ops, request, nullptr);
                 }));
    // "tables/order" before "tables/{id}".
    server.route("PUT", u"tables/order"_s, withFloor([](FloorOps &ops, const Request &request) {
                     bool ok = false;
                     const QList<qint64> order = toIds(idList(request.json().value(u"ids"_s), &ok));
                     QList<qint64> known;
                     for (const Floor::Table &t : ops.b.tables)
                         known.append(t.id);
                     // Sorted copies are equal only if the request names each table exactly once.
                     // For tables 1, 2 and 3, [3,1,2] passes, while [3,1] and [3,1,1] are refused.
                     QList<qint64> sortedOrder = order, sortedKnown = known;
                     std::sort(sortedOrder.begin(), sortedOrder.end());
                     std::sort(sortedKnown.begin(), sortedKnown.end());
                     if (!ok || sortedOrder != sortedKnown)
                         return invalid(u"Sıralama tüm masaları bir kez içermelidir."_s);
                     QList<Floor::Table> reordered;
                     // Each id is known after the check above, so the lookup can't return null.
                     // Ranks restart at 1, which also closes gaps left by deleted tables.
                     for (int i = 0; i < order.size(); ++i) {
                         Floor::Table t = *ops.table(order[i]);
                         t.rank = i + 1;
                         reordered.append(t);
                     }
                     // Replaced only when the new list is complete, because the loop still looks
                     // tables up in the old one.
                     ops.b.tables = reordered;
                     return Reply::ok(QJsonObject{}, u"Sıralama güncellendi."_s);
                 }));
    server.route("PUT", u"tables/{id}"_s, withFloor([saveTable, idOf](FloorOps &ops, const Request &request) {
                     // Iterates by reference because saveTable edits the stored table through the
                     // pointer. An edit doesn't add to the list, so the pointer stays valid.
                     for (Floor::Table &t : ops.b.tables) {
                         if (t.id == idOf(request))
                             return saveTable(ops, request, &t);
                     }
                     return notFound(u"Masa bulunamadı."_s);
                 }));
    server.route("DELETE", u"tables/{id}"_s, withFloor([idOf](FloorOps &ops, const Request &request) {
                     const qint64 id = idOf(request);
                     if (!ops.table(id))
                         return notFound(u"Masa bulunamadı."_s);
                     // An order without its table would break ticket() and closeOrder(), which
                     // both use the table unchecked.
                     if (ops.b.orders.contains(id))
                         return invalid(u"Açık adisyonu olan masa silinemez."_s);
                     ops.b.tables.removeIf([id](const Floor::Table &t) { return t.id == id; });
                     return Reply::ok(QJsonObject{}, u"Masa silindi."_s);
                 }));

    // Tickets.
    server.route("GET", u"tables/{id}/ticket"_s, withFloor([idOf](FloorOps &ops, const Request &request) {
                     if (!ops.table(idOf(request)))
                         return notFound(u"Masa bulunamadı."_s);
                     return ops.ticketReply(idOf(request));
                 }));
    server.route("POST", u"tables/{id}/order"_s, withFloor([idOf](FloorOps &ops, const Request &request) {
                     const qint64 id = idOf(request);
                     if (!ops.table(id))
                         return notFound(u"Masa bulunamadı."_s);
                     // Opening is refused here when an order exists, unlike adding an item, which
                     // continues the order that is open.
                     if (ops.b.orders.contains(id))
                         return invalid(u"Bu masada zaten açık bir adisyon var."_s);
                     const std::optional<qint64> persons = integerIn(request.json(), u"person_count"_s);
                     ops.openOrder(id, persons.value_or(1));
                     return ops.ticketReply(id, u"Adisyon açıldı."_s);
                 }));
    server.route("POST", u"tables/{id}/items"_s, withFloor([idOf](FloorOps &ops, const Request &request) {
                     const qint64 id = idOf(request);
                     if (!ops.table(id))
                         return notFound(u"Masa bulunamadı."_s);
                     const QJsonObject body = request.json();
                     bool ok = false;
                     // The conversion runs before ok is tested; its result is not used if the test
                     // below fails.
                     const QList<qint64> options = toIds(idList(body.value(u"option_ids"_s), &ok));
                     const std::optional<qint64> product = integerIn(body, u"product_id"_s);
                     // A missing quantity means 1, but one that is present and not a whole number
                     // is refused rather than replaced.
                     const std::optional<qint64> quantity =
                         body.contains(u"quantity"_s) ? integerIn(body, u"quantity"_s) : std::optional<qint64>(1);
                     if (!ok || !product || !quantity || *quantity < 1)
                         return invalid(u"Geçersiz ürün bilgisi."_s);
                     Floor::Line line;
                     // Priced before the order is opened, so a refused product doesn't leave a
                     // free table occupied. A missing or null variant id means the product's own
                     // price.
                     if (const auto refused = ops.price(line, *product, integerIn(body, u"variant_id"_s), options))
                         return invalid(*refused);
                     line.id = ops.b.nextId++;
                     line.quantity = *quantity;
                     line.note = body.value(u"note"_s).toString();
                     // A new line per add, never merged; the first add opens the order.
                     ops.openOrder(id, integerIn(body, u"person_count"_s).value_or(1)).lines.append(line);
                     return ops.ticketReply(id, u"Ürün eklendi."_s);
                 }));
    server.route("PUT", u"table-items/{id}/customization"_s, withFloor([idOf](FloorOps &ops, const Request &request) {
                     const auto found = ops.line(idOf(request));
                     if (!found)
                         return notFound(u"Ürün satırı bulunamadı."_s);
                     Floor::Line &line = ops.b.orders[found->first].lines[found->second];
                     // A paid line is locked here and in the two routes below, because a payment
                     // already covers its price and quantity.
                     if (line.paid)
                         return invalid(u"Ödenmiş ürün değiştirilemez."_s);
                     const QJsonObject body = request.json();
                     bool ok = false;
                     const QList<qint64> options = toIds(idList(body.value(u"option_ids"_s), &ok));
                     if (!ok)
                         return invalid(u"Geçersiz seçenekler."_s);
                     // Works on a copy because price() may stop halfway; the stored line is
                     // replaced only after success. Id, product and quantity carry over from the
                     // copy.
                     Floor::Line changed = line;
                     if (const auto refused = ops.price(changed, line.productId, integerIn(body, u"variant_id"_s), options))
                         return invalid(*refused);
                     // A request without a note clears the old one.
                     changed.note = body.value(u"note"_s).toString();
                     line = changed;
                     return ops.ticketReply(found->first, u"Ürün güncellendi."_s);
                 }));
    server.route("PUT", u"table-items/{id}/quantity"_s, withFloor([idOf](FloorOps &ops, const Request &request) {
                     const auto found = ops.line(idOf(request));
                     if (!found)
                         return notFound(u"Ürün satırı bulunamadı."_s);
                     const std::optional<qint64> quantity = integerIn(request.json(), u"quantity"_s);
                     if (!quantity)
                         return invalid(u"Geçersiz adet."_s);
                     QList<Floor::Line> &lines = ops.b.orders[found->first].lines;
                     if (lines[found->second].paid)
                         return invalid(u"Ödenmiş ürün değiştirilemez."_s);
                     // Zero or less removes the line, so a client can count down to nothing
                     // without a separate delete.
                     if (*quantity < 1)
                         lines.removeAt(found->second);
                     else
                         lines[found->second].quantity = *quantity;
                     // Comes after the last use of lines, which refers into the order that may be
                     // removed here. The answer then shows a free table with a null order.
                     ops.endIfEmpty(found->first);
                     return ops.ticketReply(found->first, u"Adet güncellendi."_s);
                 }));
    server.route("DELETE", u"table-items/{id}"_s, withFloor([idOf](FloorOps &ops, const Request &request) {
                     const auto found = ops.line(idOf(request));
                     if (!found)
                         return notFound(u"Ürün satırı bulunamadı."_s);
                     QList<Floor::Line> &lines = ops.b.orders[found->first].lines;
                     if (lines[found->second].paid)
                         return invalid(u"Ödenmiş ürün silinemez."_s);
                     lines.removeAt(found->second);
                     // Deleting the last line frees the table, so lines must not be used after
                     // this call.
                     ops.endIfEmpty(found->first);
                     return ops.ticketReply(found->first, u"Ürün silindi."_s);
                 }));
    server.route("PUT", u"orders/{id}/meta"_s, withFloor([idOf](FloorOps &ops, const Request &request) {
                     const auto table = ops.tableOfOrder(idOf(request));
                     if (!table)
                         return notFound(u"Adisyon bulunamadı."_s);
                     const QJsonObject body = request.json();
                     const std::optional<qint64> persons = integerIn(body, u"person_count"_s);
                     if (!persons || *persons < 1)
                         return invalid(u"Kişi sayısı en az 1 olmalıdır."_s);
                     Floor::Order &order = ops.b.orders[*table];
                     // The three fields are replaced together: a request that leaves out the
                     // waiter name or the note empties it.
                     order.personCount = *persons;
                     order.waiterName = body.value(u"waiter_name"_s).toString();
                     order.note = body.value(u"note"_s).toString();
                     return ops.ticketReply(*table, u"Adisyon bilgileri güncellendi."_s);
                 }));
    server.route("POST", u"orders/{id}/payments"_s, withFloor([idOf](FloorOps &ops, const Request &request) {
                     const auto table = ops.tableOfOrder(idOf(request));
                     if (!table)
                         return notFound(u"Adisyon bulunamadı."_s);
                     Floor::Order &order = ops.b.orders[*table];
                     const QJsonObject body = request.json();
                     const QString type = body.value(u"payment_type"_s).toString();
                     if (type.isEmpty())
                         return invalid(u"Ödeme tipi zorunludur."_s);
                     // Also refuses an order without lines, whose remaining amount is 0 from the
                     // start.
                     if (order.remaining() <= 0)
                         return invalid(u"Ödenecek tutar kalmadı."_s);
                     double amount = 0;
                     // Two ways to pay: "item_units" maps line ids to the units paid and the
                     // prices decide the amount; otherwise the body's "amount" is taken. The first
                     // wins when both are sent.
                     if (body.value(u"item_units"_s).isObject()) {
                         const QJsonObject units = body.value(u"item_units"_s).toObject();
                         // Checked first, so a refused payment changes nothing.
                         for (auto it = units.begin(); it != units.end(); ++it) {
                             // The search covers all open orders, so the second test is needed to
                             // refuse a line that lies on another table.
                             const auto found = ops.line(it.key().toLongLong());
                             if (!found || found->first != *table)
                                 return notFound(u"Ürün satırı bulunamadı."_s);
                             const Floor::Line &line = order.lines[found->second];
                             // Anything that is not a whole number reads as 0 and fails the test
                             // below.
                             const qint64 count = it.value().toInteger();
                             if (line.paid || count < 1 || count > line.quantity)
                                 return invalid(u"Geçersiz ödeme adedi."_s);
                         }
                         for (auto it = units.begin(); it != units.end(); ++it) {
                             // Looked up again for each entry, because a split below inserts a
                             // line and moves the positions of those after it.
                             const int index = ops.line(it.key().toLongLong())->second;
                             Floor::Line &line = order.lines[index];
                             const qint64 count = it.value().toInteger();
                             amount += line.unitPrice * double(count);
                             // Paying part of a line splits it. With 3 units at 35 and 1 paid, the
                             // amount is 35, the old line keeps its id with 2 unpaid units, and a
                             // paid line of 1 unit with a new id follows it. The subtotal stays at
                             // 105.
                             if (count < line.quantity) {
                                 Floor::Line paidPart = line;
                                 paidPart.id = ops.b.nextId++;
                                 paidPart.quantity = count;
                                 paidPart.paid = true;
                                 line.quantity -= count;
                                 order.lines.insert(index + 1, paidPart);
                             } else {
                                 line.paid = true;
                             }
                         }
                     } else {
                         // A payment by amount marks no line as paid; it only lowers what remains.
                         // A missing amount reads as 0 and is refused like a negative one.
                         amount = body.value(u"amount"_s).toDouble();
                         if (!(amount > 0))
                             return invalid(u"Geçersiz tutar."_s);
                     }
                     // Added after the lines are marked, and before the test below, which needs
                     // the new payment in the sum.
                     order.payments.append({ops.b.nextId++, type, cents(amount), now()});
                     if (ops.closeOncePaid && order.remaining() <= 0) {
                         // From here on the order reference is dangling, since the order has moved
                         // to the closed tickets; the answer therefore goes by table id.
                         ops.closeOrder(*table);
                         return ops.ticketReply(*table, u"Ödeme alındı, adisyon kapandı."_s);
                     }
                     return ops.ticketReply(*table, u"Ödeme alındı."_s);
                 }));
    server.route("POST", u"orders/{id}/close"_s, withFloor([idOf](FloorOps &ops, const Request &request) {
                     const auto table = ops.tableOfOrder(idOf(request));
                     if (!table)
                         return notFound(u"Adisyon bulunamadı."_s);
                     // An order with no lines has nothing remaining and can be closed too.
                     if (ops.b.orders[*table].remaining() > 0)
                         return invalid(u"Kalan tutar ödenmeden adisyon kapatılamaz."_s);
                     ops.closeOrder(*table);
                     return ops.ticketReply(*table, u"Adisyon kapatıldı."_s);
                 }));
    server.route("PUT", u"orders/{id}/transfer"_s, withFloor([idOf](FloorOps &ops, const Request &request) {
                     const auto table = ops.tableOfOrder(idOf(request));
                     if (!table)
                         return notFound(u"Adisyon bulunamadı."_s);
                     const std::optional<qint64> target = integerIn(request.json(), u"target_table_id"_s);
                     // The order's own table counts as occupied, so moving an order to where it
                     // already is gets refused as well.
                     if (!target || !ops.table(*target) || ops.b.orders.contains(*target))
                         return invalid(u"Adisyon yalnızca boş bir masaya taşınabilir."_s);
                     // Only the key changes: the order keeps its id, lines and payments, and the
                     // old table is free at once.
                     ops.b.orders.insert(*target, ops.b.orders.take(*table));
                     return ops.ticketReply(*target, u"Adisyon taşındı."_s);
                 }));

    // Closed tickets, newest first, and the reports.
    server.route("GET", u"past-tickets"_s, withFloor([](FloorOps &ops, const Request &) {
                     QJsonArray list;
                     // closeOrder appends, so reading backwards gives the latest closing first
                     // without comparing the time texts.
                     for (auto it = ops.b.closed.crbegin(); it != ops.b.closed.crend(); ++it)
                         list.append(summaryJson(*it));
                     return Reply::ok(QJsonObject{{u"tickets"_s, list}});
                 }));
    server.route("GET", u"past-tickets/{id}"_s, withFloor([idOf](FloorOps &ops, const Request &request) {
                     for (const Floor::ClosedTicket &ticket : ops.b.closed) {
                         if (ticket.id != idOf(request))
                             continue;
                         QJsonArray items, payments;
                         for (const Floor::Line &line : ticket.order.lines)
                             items.append(lineJson(line));
                         for (const Floor::Payment &payment : ticket.order.payments)
                             payments.append(paymentJson(payment));
                         return Reply::ok(QJsonObject{{u"ticket"_s, summaryJson(ticket)}, {u"items"_s, items},
                                                      {u"payments"_s, payments}});
                     }
                     return notFound(u"Adisyon bulunamadı."_s);
                 }));
    server.route("GET", u"table-reports"_s, withFloor([](FloorOps &ops, const Request &request) {
                     const QString filter = request.query.queryItemValue(u"filter"_s, QUrl::FullyDecoded);
                     const QString start = request.query.queryItemValue(u"start_date"_s, QUrl::FullyDecoded);
                     const QString end = request.query.queryItemValue(u"end_date"_s, QUrl::FullyDecoded);
                     // These names must match the ones in periodRange and the titles in
                     // reportJson. A period added only here would get invalid dates and its raw
                     // name as title.
                     static const QSet<QString> periods{u"today"_s,      u"yesterday"_s,  u"last_7"_s,
                                                        u"last_30"_s,    u"this_month"_s, u"last_month"_s,
                                                        u"this_year"_s,  u"custom"_s};
                     if (!periods.contains(filter))
                         return invalid(u"Geçersiz rapor dönemi."_s);
                     // Only presence is checked; dates that can't be read still get a report, with
                     // an empty chart.
                     if (filter == u"custom" && (start.isEmpty() || end.isEmpty()))
                         return invalid(u"Özel aralık için başlangıç ve bitiş tarihi gerekir."_s);
                     // Sent raw because reportBody already includes the envelope; Reply::ok would
                     // wrap it a second time.
                     return Reply::raw(200, reportBody(reportJson(ops.b, filter, start, end)), "application/json");
                 }));
}

} // namespace velnora::standin
