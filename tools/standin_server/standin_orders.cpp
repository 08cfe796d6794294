/*
 * Simulates the order feed of each business: seeded orders and returns, the routes that read and
 * change them, and test controls that add orders or raise the latest id. Orders are kept as JSON
 * objects, in lists by business, and are handed out as copies. A handler that changes an order
 * first gets its copy through an ownership check, edits it, and must write it back with
 * replaceOrder. Status moves from waiting to preparing to ready, or to cancelled by a rejection,
 * and that status alone decides whether an order is listed as active or as history.
 */
#include "standin_orders.h"

#include "standin_routes.h"
#include "standin_tables.h"

#include <QDateTime>

namespace velnora::standin {

namespace {

using namespace Qt::StringLiterals;

// The values travel in the JSON "status" field, and the status route accepts 1 and 2 as targets.
// The samples also use 3, 4 and 6, which have no constant here and count as history like every
// status other than waiting and preparing.
constexpr int waiting = 0;
constexpr int preparing = 1;
constexpr int ready = 2;
constexpr int cancelled = 5;

// One order line in the short form the samples use. The defaults let a sample stop after the
// price, but to give a note it must also fill in options and variant, since the fields are set by
// position.
struct Line {
    qint64 productId;
    QString name;
    int quantity;
    double price;
    QStringList options = {};
    QString variant = {};
    QString note = {};
};

// Leaves out options, variant and note when they are empty, so a plain line has just four keys and
// clients must cope with the others being absent.
QJsonArray linesJson(const QList<Line> &lines)
{
    QJsonArray items;
    for (const Line &line : lines) {
        QJsonObject item{{u"product_id"_s, line.productId},
                         {u"name"_s, line.name},
                         {u"quantity"_s, line.quantity},
                         {u"price"_s, line.price}};
        if (!line.options.isEmpty())
            item.insert(u"options"_s, QJsonArray::fromStringList(line.options));
        if (!line.variant.isEmpty())
            item.insert(u"variant"_s, line.variant);
        if (!line.note.isEmpty())
            item.insert(u"note"_s, line.note);
        items.append(item);
    }
    return items;
}

// Prices are per unit. Order 1001 has 2 × 185 and 2 × 25, which gives 420.
double totalOf(const QList<Line> &lines)
{
    double total = 0;
    for (const Line &line : lines)
        total += line.price * line.quantity;
    return total;
}

struct Platform {
    QString code;
    QString name;
};

// The code is what the handlers compare; the name is only for display.
const Platform trendyol{u"trendyol"_s, u"Trendyol Go"_s};
const Platform yemeksepeti{u"yemeksepeti"_s, u"Yemeksepeti"_s};
const Platform getir{u"getir"_s, u"Getir"_s};
const Platform migros{u"migros"_s, u"Migros Yemek"_s};
const Platform masaQr{u"masa_qr"_s, u"Masa QR"_s};

// Builds a complete order with neutral defaults, which callers then override through with(). The
// number derives from the id, so 1001 becomes "11001", and the total is computed from the lines.
// Rejection starts out allowed for waiting and preparing orders only. The restaurant is that of
// business 7, so orders of another business must replace it.
QJsonObject makeOrder(qint64 id, const Platform &platform, const QString &code, const QString &customer, int status,
                      const QString &createdAt, const QList<Line> &lines)
{
    return QJsonObject{
        {u"id"_s, id},
        {u"number"_s, QString::number(10000 + id)},
        {u"code"_s, code},
        {u"platform"_s, platform.name},
        {u"platform_code"_s, platform.code},
        {u"restaurant"_s, u"Lezzet Durağı"_s},
        {u"customer"_s, customer},
        {u"phone"_s, u"+90 532 000 00 00"_s},
        {u"address"_s, QString()},
        {u"total"_s, totalOf(lines)},
        {u"status"_s, status},
        {u"created_at"_s, createdAt},
        {u"is_printed"_s, false},
        {u"items"_s, linesJson(lines)},
        {u"note"_s, QString()},
        {u"delivery_type"_s, 0},
        {u"can_reject"_s, status == waiting || status == preparing},
    };
}

// Works on its own copy and returns it. A field that makeOrder has already set is replaced, and a
// new one is added.
QJsonObject with(QJsonObject order, std::initializer_list<std::pair<QString, QJsonValue>> fields)
{
    for (const auto &[key, value] : fields)
        order.insert(key, value);
    return order;
}

// Local time without a zone mark, in the format most of the samples use.
QString now()
{
    return QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

int statusOf(const QJsonObject &order)
{
    return order.value(u"status"_s).toInt();
}

// Active and history are exact complements, so each order of a business appears in one of the two
// lists and never in both.
bool isActive(const QJsonObject &order)
{
    const int status = statusOf(order);
    return status == waiting || status == preparing;
}

QJsonArray toArray(const QList<QJsonObject> &orders)
{
    QJsonArray array;
    for (const QJsonObject &order : orders)
        array.append(order);
    return array;
}

QJsonObject listData(const QList<QJsonObject> &orders)
{
    return QJsonObject{{u"orders"_s, toArray(orders)}};
}

Reply sessionExpired()
{
    return Reply::error(401, u"Oturumunuzun süresi doldu. Lütfen yeniden giriş yapın."_s);
}

Reply orderNotFound()
{
    return Reply::error(404, u"Sipariş bulunamadı."_s);
}

// The reasons every order offers; the first one names a missing product.
QJsonArray reasonsJson()
{
    // Both the options route and the reject route read this list, so a reason offered to the
    // client is also one that is accepted.
    return QJsonArray{
        QJsonObject{{u"code"_s, u"out_of_stock"_s}, {u"label"_s, u"Ürün tükendi"_s}, {u"requires_product"_s, true}},
        QJsonObject{{u"code"_s, u"restaurant_busy"_s}, {u"label"_s, u"Restoran çok yoğun"_s},
                    {u"requires_product"_s, false}},
        QJsonObject{{u"code"_s, u"closing_soon"_s}, {u"label"_s, u"Kapanış saati yaklaştı"_s},
                    {u"requires_product"_s, false}},
        QJsonObject{{u"code"_s, u"address_out_of_area"_s}, {u"label"_s, u"Adres teslimat bölgesi dışında"_s},
                    {u"requires_product"_s, false}},
    };
}

// Renames the keys of the order lines for the rejection choice: "product_id" becomes "id" and
// "name" becomes "label". The reject route looks up the missing product in the same result.
QJsonArray productsOf(const QJsonObject &order)
{
    QJsonArray products;
    for (const QJsonValue &item : order.value(u"items"_s).toArray()) {
        const QJsonObject line = item.toObject();
        products.append(QJsonObject{{u"id"_s, line.value(u"product_id"_s)}, {u"label"_s, line.value(u"name"_s)}});
    }
    return products;
}

} // namespace

// The name set here is the one standinOrders looks for. Seeding in the constructor means the
// samples are in place before the store is first used.
StandinOrders::StandinOrders(StandinServer &server) : QObject(&server)
{
    setObjectName(u"standinOrders"_s);
    seed();
}

// Fills both businesses with fixed data that covers the cases a client has to display. Each list
// reference is last used before another business is added to the same container.
void StandinOrders::seed()
{
    // "Lezzet Durağı" (business 7): the active orders.
    QList<QJsonObject> &lezzet = orders_[7];
    lezzet.append(with(makeOrder(1001, trendyol, u"TY-4821"_s, u"Şükrü Öztürk"_s, waiting, u"2026-12-15 12:04:10"_s,
                                 {{42, u"Izgara Köfte"_s, 2, 185, {u"Acılı"_s, u"Soğansız"_s}, u"Porsiyon"_s},
                                  {57, u"Ayran"_s, 2, 25}}),
                       {{u"address"_s, u"Bağdat Cad. No: 12 D: 4 Kadıköy/İstanbul"_s},
                        {u"note"_s, u"Zile basmayın, kapıya bırakın."_s}}));
    lezzet.append(with(makeOrder(1002, yemeksepeti, u"YS-77310"_s, u"İrem Çağlar"_s, waiting, u"2026-12-15 12:09:45"_s,
                                 {{61, u"Lahmacun"_s, 3, 70, {}, QString(), u"Bol limonlu"_s},
                                  {64, u"Künefe"_s, 1, 140}}),
                       {{u"address"_s, u"Şişli Meydanı Sk. No: 3 Şişli/İstanbul"_s}}));
    // Preparing would normally still allow a rejection, so the flag is switched off explicitly.
    lezzet.append(with(makeOrder(1003, getir, u"GT-5512"_s, u"Gökhan Işık"_s, preparing, u"2026-12-15 11:52:00"_s,
                                 {{71, u"Tavuk Dürüm"_s, 2, 120, {u"Ekstra sos"_s}}}),
                       {{u"accepted_at"_s, u"2026-12-15 11:53:20"_s},
                        {u"address"_s, u"Moda Cad. No: 40 Kadıköy/İstanbul"_s},
                        {u"can_reject"_s, false}}));
    // Keeps its rejection flag on, unlike the order before it, and has its times in ISO form with
    // a zone offset.
    lezzet.append(with(makeOrder(1004, migros, u"MG-2290"_s, u"Özlem Güneş"_s, preparing, u"2026-12-15T11:40:00+03:00"_s,
                                 {{81, u"Mercimek Çorbası"_s, 2, 65}, {84, u"Pide (Kıymalı)"_s, 1, 210}}),
                       {{u"accepted_at"_s, u"2026-12-15T11:41:30+03:00"_s},
                        {u"address"_s, u"Ataşehir Bulvarı No: 8 Ataşehir/İstanbul"_s}}));
    // A refusal text overrules the order's own flag: the options route answers that 1004 cannot be
    // rejected and gives this sentence as the message.
    rejectRefusals_.insert(1004, u"Migros Yemek siparişleri hazırlanmaya başlandıktan sonra reddedilemez."_s);
    lezzet.append(with(makeOrder(1005, masaQr, u"QR-1005"_s, u"Bahçe Misafiri"_s, waiting, u"2026-12-15 12:11:05"_s,
                                 {{91, u"Türk Kahvesi"_s, 2, 60, {u"Orta şekerli"_s}}, {94, u"Şöbiyet"_s, 1, 150}}),
                       {{u"table_name"_s, u"Masa 8"_s}, {u"table_id"_s, 8}, {u"note"_s, u"Şekerler ayrı gelsin."_s}}));

    // Its history: every later status, rejected orders and one unreadable time.
    lezzet.append(with(makeOrder(901, trendyol, u"TY-4701"_s, u"Çiğdem Yıldız"_s, 4, u"2026-12-14 19:22:00"_s,
                                 {{42, u"Izgara Köfte"_s, 1, 185}}),
                       {{u"is_printed"_s, true}}));
    lezzet.append(with(makeOrder(902, yemeksepeti, u"YS-76002"_s, u"Ümit Şahin"_s, cancelled, u"2026-12-14 20:05:00"_s,
                                 {{61, u"Lahmacun"_s, 4, 70}}),
                       {{u"rejection_reason"_s, u"Ürün tükendi (Lahmacun): Hamur bitti, gün sonu."_s},
                        {u"rejected_at"_s, u"2026-12-14 20:07:12"_s},
                        {u"rejected_by"_s, u"Ayşe Yılmaz"_s}}));
    lezzet.append(makeOrder(903, getir, u"GT-5407"_s, u"Barış Ünal"_s, ready, u"2026-12-15 10:30:00"_s,
                            {{71, u"Tavuk Dürüm"_s, 1, 120}}));
    lezzet.append(makeOrder(904, migros, u"MG-2201"_s, u"Gülşen Aydın"_s, 3, u"2026-12-15 10:45:00"_s,
                            {{81, u"Mercimek Çorbası"_s, 3, 65}}));
    lezzet.append(with(makeOrder(905, masaQr, u"QR-905"_s, u"Salon Misafiri"_s, 4, u"2026-12-14 13:15:00"_s,
                                 {{91, u"Türk Kahvesi"_s, 4, 60}}),
                       {{u"table_name"_s, u"Masa 3"_s}, {u"table_id"_s, 3}, {u"is_printed"_s, true}}));
    // The creation time is plain words, so a client has to handle a time it cannot parse.
    lezzet.append(makeOrder(906, trendyol, u"TY-4655"_s, u"Şebnem İnce"_s, 4, u"dün akşam"_s,
                            {{64, u"Künefe"_s, 2, 140}}));
    lezzet.append(with(makeOrder(907, getir, u"GT-5390"_s, u"Ozan Kılıç"_s, 6, u"2026-12-13 21:40:00"_s,
                                 {{71, u"Tavuk Dürüm"_s, 3, 120}}),
                       {{u"rejection_reason"_s, u"Restoran çok yoğun: Mutfak kapasitesi doldu."_s},
                        {u"rejected_at"_s, u"2026-12-13 21:41:03"_s},
                        {u"rejected_by"_s, u"Mehmet Kaya"_s}}));

    // Its returns and cancellations.
    QList<QJsonObject> &lezzetReturns = returns_[7];
    lezzetReturns.append(with(makeOrder(801, trendyol, u"TY-4588"_s, u"Gizem Öz"_s, cancelled, u"2026-12-12 18:20:00"_s,
                                        {{42, u"Izgara Köfte"_s, 2, 185}}),
                              {{u"platform_status"_s, u"customer_return"_s},
                               {u"cancellation_reason"_s, u"Müşteri siparişin soğuk geldiğini bildirdi."_s}}));
    lezzetReturns.append(with(makeOrder(802, yemeksepeti, u"YS-75120"_s, u"Şule Akgün"_s, cancelled,
                                        u"2026-12-13 12:10:00"_s, {{64, u"Künefe"_s, 1, 140}}),
                              {{u"platform_status"_s, u"REFUNDED"_s},
                               {u"rejection_reason"_s, u"Ödeme müşteriye iade edildi."_s}}));
    lezzetReturns.append(with(makeOrder(803, getir, u"GT-5311"_s, u"Çağan Erdoğan"_s, cancelled, u"2026-12-13 19:45:00"_s,
                                        {{71, u"Tavuk Dürüm"_s, 2, 120}, {57, u"Ayran"_s, 2, 25}}),
                              {{u"platform_status"_s, u"partial_refund"_s},
                               {u"cancellation_reason"_s, u"Eksik içecek nedeniyle kısmi iade yapıldı."_s}}));
    lezzetReturns.append(with(makeOrder(804, trendyol, u"TY-4601"_s, u"Işıl Doğan"_s, cancelled, u"2026-12-14 14:05:00"_s,
                                        {{64, u"Künefe"_s, 3, 140}}),
                              {{u"platform_status"_s, u"unsupplied_item"_s},
                               {u"cancellation_reason"_s, u"Tedarik edilemeyen ürün: Künefe"_s}}));
    // The empty code that makeOrder stores is replaced by an explicit null. This return also
    // carries neither a platform status nor a reason, so it is the sparsest of the samples.
    lezzetReturns.append(with(makeOrder(805, getir, QString(), u"Ömer Çelik"_s, cancelled, u"2026-12-14 21:30:00"_s,
                                        {{81, u"Mercimek Çorbası"_s, 1, 65}}),
                              {{u"code"_s, QJsonValue(QJsonValue::Null)}}));
    lezzetReturns.append(with(makeOrder(806, migros, u"MG-2150"_s, u"Nur Şimşek"_s, cancelled, u"2026-12-15 09:15:00"_s,
                                        {{84, u"Pide (Kıymalı)"_s, 2, 210}}),
                              {{u"platform_status"_s, u"cancelled_by_restaurant"_s},
                               {u"cancellation_reason"_s, u"Restoran yoğunluğu nedeniyle iptal edildi."_s}}));

    // "Boğaziçi Kebap" (business 12): orders of its own.
    QList<QJsonObject> &kebap = orders_[12];
    // Sets the restaurant explicitly, because makeOrder fills in the name used for business 7.
    kebap.append(with(makeOrder(2001, getir, u"GT-9001"_s, u"Deniz Aksoy"_s, waiting, u"2026-12-15 12:00:00"_s,
                                {{301, u"Adana Kebap"_s, 1, 260}}),
                      {{u"restaurant"_s, u"Boğaziçi Kebap"_s}}));
    kebap.append(with(makeOrder(2002, trendyol, u"TY-9002"_s, u"Selin Koç"_s, 4, u"2026-12-14 20:00:00"_s,
                                {{302, u"Urfa Kebap"_s, 2, 250}}),
                      {{u"restaurant"_s, u"Boğaziçi Kebap"_s}}));
    returns_[12].append(with(makeOrder(2101, getir, u"GT-8990"_s, u"Kaan Yücel"_s, cancelled, u"2026-12-13 18:00:00"_s,
                                       {{301, u"Adana Kebap"_s, 1, 260}}),
                             {{u"restaurant"_s, u"Boğaziçi Kebap"_s}, {u"platform_status"_s, u"customer_return"_s}}));
    // The highest id used above, which belongs to a return. raiseLatestId scans only the orders,
    // whose highest id is 2002, so this value keeps it from handing out ids that the returns
    // already use. Update it when adding a sample with a higher id.
    lastId_ = 2101;
}

// Makes a business report a latest id for which no order exists. The value must exceed every order
// id of all businesses as well as lastId_: right after seeding that limit is 2101, so no value
// gives 2102, while an explicit 2101 is refused with nullopt and changes nothing.
std::optional<qint64> StandinOrders::raiseLatestId(int businessId, std::optional<qint64> value)
{
    qint64 largest = lastId_;
    for (const QList<QJsonObject> &orders : std::as_const(orders_)) {
        for (const QJsonObject &order : orders)
            largest = std::max(largest, order.value(u"id"_s).toInteger());
    }
    const qint64 raised = value.value_or(largest + 1);
    if (raised <= largest)
        return std::nullopt;
    raisedLatestIds_.insert(businessId, raised);
    lastId_ = std::max(lastId_, raised); // new orders come above it, as on the real feed
    return raised;
}

// Takes the larger of the raised id and the highest real order id. After seeding, business 7
// reports 1005 and business 12 reports 2002; a business with neither orders nor a raised id
// reports 0.
qint64 StandinOrders::latestIdOf(int businessId) const
{
    qint64 latest = raisedLatestIds_.value(businessId, 0);
    for (const QJsonObject &order : ordersOf(businessId))
        latest = std::max(latest, order.value(u"id"_s).toInteger());
    return latest;
}

// Adds an order that the events route will deliver to a client polling with an older id. The
// platform code derives from the id, so 2102 would give "TY-7102". The total is 185 + 25 = 210.
qint64 StandinOrders::addWaitingOrder(int businessId)
{
    const qint64 id = nextId();
    QJsonObject order = makeOrder(id, trendyol, u"TY-"_s + QString::number(5000 + id), u"Ceren Uğur"_s, waiting,
                                  now(), {{42, u"Izgara Köfte"_s, 1, 185}, {57, u"Ayran"_s, 1, 25}});
    order.insert(u"address"_s, u"Caferağa Mah. Güneşli Bahçe Sk. No: 5 Kadıköy/İstanbul"_s);
    if (businessId != 7)
        order.insert(u"restaurant"_s, u"Boğaziçi Kebap"_s);
    // Creates the list if the business has none yet.
    orders_[businessId].append(order);
    return id;
}

// Searches the orders of all businesses but not the returns, and gives an empty object for an
// unknown id. Ownership is not considered here; the handlers settle it beforehand through
// businessOf.
QJsonObject StandinOrders::order(qint64 id) const
{
    for (const QList<QJsonObject> &orders : orders_) {
        for (const QJsonObject &order : orders) {
            if (order.value(u"id"_s).toInteger() == id)
                return order;
        }
    }
    return {};
}

QList<QJsonObject> StandinOrders::ordersOf(int businessId) const
{
    return orders_.value(businessId);
}

// Returns -1 for an unknown id. Returns are not searched either, so the order routes answer 404
// for the id of a return.
int StandinOrders::businessOf(qint64 orderId) const
{
    for (auto it = orders_.begin(); it != orders_.end(); ++it) {
        for (const QJsonObject &order : it.value()) {
            if (order.value(u"id"_s).toInteger() == orderId)
                return it.key();
        }
    }
    return -1;
}

// Finds the order by the id inside the changed object and overwrites it where it stands, so the
// list order is kept. The whole object is replaced: pass an edited full copy, not just the changed
// fields. An unknown id changes nothing.
void StandinOrders::replaceOrder(const QJsonObject &changed)
{
    const qint64 id = changed.value(u"id"_s).toInteger();
    for (QList<QJsonObject> &orders : orders_) {
        for (QJsonObject &order : orders) {
            if (order.value(u"id"_s).toInteger() == id)
                order = changed;
        }
    }
}

// Uses up one planned failure per call, so with a count of 2 the next two status updates fail and
// the third goes through.
bool StandinOrders::takeStatusFailure()
{
    if (failStatus_ <= 0)
        return false;
    --failStatus_;
    return true;
}

// Counts down per order, so other orders keep printing normally. The entry is removed once its
// count is used up: a count of 1 fails one request, and the next one succeeds.
bool StandinOrders::takePrintedFailure(qint64 orderId)
{
    const auto it = failPrinted_.find(orderId);
    if (it == failPrinted_.end())
        return false;
    if (--*it <= 0)
        failPrinted_.erase(it);
    return true;
}

// Returns the same store on every call. It is a child of the server, which is why the routes can
// keep a plain pointer to it.
StandinOrders &standinOrders(StandinServer &server)
{
    auto *orders = server.findChild<StandinOrders *>(u"standinOrders"_s, Qt::FindDirectChildrenOnly);
    if (!orders)
        orders = new StandinOrders(server);
    return *orders;
}

// The small lambdas below are copied into the handlers, since they have to live on after this
// function returns.
void registerOrderRoutes(StandinServer &server)
{
    StandinSessions *sessions = &StandinSessions::of(server);
    StandinOrders *store = &standinOrders(server);

    // The signed-in business of a request, or -1.
    auto businessOf = [sessions](const Request &request) {
        const StandinAccount *account = sessions->accountOf(request);
        return account ? account->customerId : -1;
    };
    // The order of the path's id when it belongs to the request's business.
    auto ownOrder = [store, businessOf](const Request &request, QJsonObject &order) -> std::optional<Reply> {
        // Returns the reply to send when the request is refused, or nullopt once the order is
        // filled in. An id of another business and an unknown id both end in the same 404. The
        // caller receives a copy, so an error return after later edits leaves the store as it was.
        const int business = businessOf(request);
        if (business < 0)
            return sessionExpired();
        const qint64 id = request.captures.value(0).toLongLong();
        if (store->businessOf(id) != business)
            return orderNotFound();
        order = store->order(id);
        return std::nullopt;
    };

    server.route("GET", u"orders/events"_s, [store, businessOf](const Request &request) {
        const int business = businessOf(request);
        if (business < 0)
            return sessionExpired();
        // An absent or non-numeric value reads as 0, which returns every order with a positive id.
        // The result is not filtered by status, so history orders are included.
        const qint64 afterId = request.query.queryItemValue(u"after_id"_s).toLongLong();
        const qint64 latest = store->latestIdOf(business);
        QList<QJsonObject> above;
        for (const QJsonObject &order : store->ordersOf(business)) {
            const qint64 id = order.value(u"id"_s).toInteger();
            if (id > afterId)
                above.append(order);
        }
        // Ascending ids let a client process new orders in sequence. The latest id is sent
        // separately and can be higher than the last order when a test has raised it.
        std::sort(above.begin(), above.end(), [](const QJsonObject &a, const QJsonObject &b) {
            return a.value(u"id"_s).toInteger() < b.value(u"id"_s).toInteger();
        });
        return Reply::ok(QJsonObject{{u"latest_id"_s, latest}, {u"orders"_s, toArray(above)}});
    });

    server.route("GET", u"orders/active"_s, [store, businessOf](const Request &request) {
        const int business = businessOf(request);
        if (business < 0)
            return sessionExpired();
        QList<QJsonObject> active;
        for (const QJsonObject &order : store->ordersOf(business)) {
            if (isActive(order))
                active.append(order);
        }
        return Reply::ok(listData(active));
    });

    server.route("GET", u"orders/history"_s, [store, businessOf](const Request &request) {
        const int business = businessOf(request);
        if (business < 0)
            return sessionExpired();
        QList<QJsonObject> past;
        for (const QJsonObject &order : store->ordersOf(business)) {
            // The inverse of the active route's test; samples with an unreadable time are listed
            // like the rest.
            if (!isActive(order))
                past.append(order);
        }
        return Reply::ok(listData(past));
    });

    server.route("GET", u"orders/returns"_s, [store, businessOf](const Request &request) {
        const int business = businessOf(request);
        if (business < 0)
            return sessionExpired();
        // Returns live in a list of their own, and no route here moves an order into it.
        return Reply::ok(listData(store->returnsOf(business)));
    });

    StandinServer *host = &server;
    server.route("PUT", u"orders/{id}/status"_s, [store, ownOrder, host](const Request &request) {
        QJsonObject order;
        if (auto refused = ownOrder(request, order))
            return *refused;
        // Checked after ownership, so a request refused with 401 or 404 does not use up a planned
        // failure.
        if (store->takeStatusFailure())
            return Reply::error(500, u"Sipariş durumu şu an güncellenemiyor (test)."_s);
        const QJsonValue status = request.json().value(u"status"_s);
        const int current = statusOf(order);
        bool remove = false;
        QString message;
        // Only two moves are possible: waiting to preparing, and preparing to ready. The target
        // must be a JSON number, so the text "1" gets a 409, as does repeating a move that is
        // already done. Accepting leaves the order in the active list and does not touch its
        // rejection flag.
        if (status.isDouble() && status.toInt() == 1 && current == waiting) {
            order.insert(u"status"_s, preparing);
            order.insert(u"accepted_at"_s, now());
            message = u"Sipariş kabul edildi."_s;
            // An accepted table QR order is transferred into its table's ticket.
            if (order.value(u"platform_code"_s).toString() == u"masa_qr" && order.value(u"table_id"_s).isDouble())
                StandinTables::of(*host).addQrOrder(store->businessOf(order.value(u"id"_s).toInteger()), order);
        } else if (status.isDouble() && status.toInt() == 2 && current == preparing) {
            // Ready takes the order out of the active list, which the reply signals with
            // "remove_from_active", and closes the way to a rejection.
            order.insert(u"status"_s, ready);
            order.insert(u"prepared_at"_s, now());
            order.insert(u"can_reject"_s, false);
            message = u"Sipariş hazır olarak işaretlendi."_s;
            remove = true;
        } else {
            return Reply::error(409, u"Sipariş bu duruma geçirilemez."_s);
        }
        // Until this call the edits exist only in the handler's copy.
        store->replaceOrder(order);
        return Reply::ok(QJsonObject{{u"order"_s, order}, {u"remove_from_active"_s, remove}}, message);
    });

    server.route("POST", u"orders/{id}/printed"_s, [store, ownOrder](const Request &request) {
        QJsonObject order;
        if (auto refused = ownOrder(request, order))
            return *refused;
        // A planned failure leaves the printed flag unset, so the client can try again. Once it
        // succeeds, repeating the request has no further effect.
        if (store->takePrintedFailure(order.value(u"id"_s).toInteger()))
            return Reply::error(500, u"Yazdırma bilgisi şu an kaydedilemiyor (test)."_s);
        order.insert(u"is_printed"_s, true);
        store->replaceOrder(order);
        return Reply::ok(QJsonObject{{u"id"_s, order.value(u"id"_s)}, {u"is_printed"_s, true}},
                         u"Fiş yazdırıldı olarak kaydedildi."_s);
    });

    server.route("GET", u"orders/{id}/rejection-options"_s, [store, ownOrder](const Request &request) {
        QJsonObject order;
        if (auto refused = ownOrder(request, order))
            return *refused;
        // Both conditions must hold: the order's own flag and the absence of a refusal text. If
        // the rejection is not allowed, the message is the specific refusal or else a general
        // sentence, and both lists are empty; if it is, the message is null.
        const QString refusal = store->rejectRefusal(order.value(u"id"_s).toInteger());
        const bool allowed = order.value(u"can_reject"_s).toBool() && refusal.isEmpty();
        QJsonObject data{{u"allowed"_s, allowed},
                         {u"message"_s, allowed ? QJsonValue(QJsonValue::Null)
                                                : QJsonValue(refusal.isEmpty() ? u"Bu sipariş artık reddedilemez."_s
                                                                               : refusal)},
                         {u"reasons"_s, allowed ? reasonsJson() : QJsonArray()},
                         {u"products"_s, allowed ? productsOf(order) : QJsonArray()}};
        return Reply::ok(data);
    });

    server.route("POST", u"orders/{id}/reject"_s, [store, sessions, ownOrder, host](const Request &request) {
        QJsonObject order;
        if (auto refused = ownOrder(request, order))
            return *refused;
        const qint64 id = order.value(u"id"_s).toInteger();
        // Repeats the test of the options route, because the order may have changed since the
        // client fetched its options.
        if (!order.value(u"can_reject"_s).toBool() || !store->rejectRefusal(id).isEmpty())
            return Reply::error(422, u"Bu sipariş artık reddedilemez."_s);
        const QJsonObject body = request.json();
        const QString code = body.value(u"reason_code"_s).toString();
        QJsonObject reason;
        // An unknown or absent code leaves the reason empty, which the next check turns into a
        // 422.
        for (const QJsonValue &candidate : reasonsJson()) {
            if (candidate.toObject().value(u"code"_s).toString() == code)
                reason = candidate.toObject();
        }
        if (reason.isEmpty())
            return Reply::error(422, u"Geçerli bir ret nedeni seçin."_s);
        // Trimmed before measuring, so a note of blanks does not reach the minimum length.
        const QString note = body.value(u"note"_s).toString().trimmed();
        if (note.size() < 3)
            return Reply::error(422, u"Açıklama en az 3 karakter olmalıdır."_s);
        QString reasonText = reason.value(u"label"_s).toString();
        if (reason.value(u"requires_product"_s).toBool()) {
            const QJsonValue productId = body.value(u"product_id"_s);
            QString productName;
            // The product id is expected as text and compared in decimal form: "57" matches the
            // line with id 57, while the JSON number 57 matches none. The product must be among
            // the order's own lines.
            for (const QJsonValue &product : productsOf(order)) {
                const QJsonObject entry = product.toObject();
                if (productId.isString() && QString::number(entry.value(u"id"_s).toInteger()) == productId.toString())
                    productName = entry.value(u"label"_s).toString();
            }
            if (productName.isEmpty())
                return Reply::error(422, u"Eksik ürünü seçin."_s);
            // With the note added below, this yields text such as "Ürün tükendi (Ayran): stok
            // bitti", the same shape as the seeded order 902.
            reasonText += u" ("_s + productName + u')';
        }
        // Can be used without a null check below, because ownOrder has already refused requests
        // that have no account.
        const StandinAccount *account = sessions->accountOf(request);
        order.insert(u"status"_s, cancelled);
        order.insert(u"can_reject"_s, false);
        order.insert(u"rejection_reason"_s, reasonText + u": "_s + note);
        order.insert(u"rejected_at"_s, now());
        order.insert(u"rejected_by"_s, account->name + u' ' + account->surname);
        store->replaceOrder(order);
        // A table QR order was part of its table's ticket.
        if (order.value(u"platform_code"_s).toString() == u"masa_qr")
            StandinTables::of(*host).removeQrOrder(store->businessOf(id), id);
        return Reply::ok(QJsonObject{{u"id"_s, id}}, u"Sipariş reddedildi."_s);
    });

    server.route("GET", u"tables/{id}/qr-orders"_s, [store, businessOf](const Request &request) {
        const int business = businessOf(request);
        if (business < 0)
            return sessionExpired();
        const qint64 tableId = request.captures.value(0).toLongLong();
        QList<QJsonObject> orders;
        // Table orders leave this list once they are ready or rejected, since only active ones are
        // included.
        for (const QJsonObject &order : store->ordersOf(business)) {
            if (order.value(u"platform_code"_s).toString() == u"masa_qr" && isActive(order)
                && order.value(u"table_id"_s).toInteger() == tableId)
                orders.append(order);
        }
        return Reply::ok(listData(orders));
    });

    // Test control of a separately started server (loopback only, outside the API base).
    server.route("POST", StandinOrders::newOrderControlPath(), [store](const Request &request) {
        const QString business = request.query.queryItemValue(u"business"_s);
        // Without a business parameter the order goes to business 7.
        const qint64 id = store->addWaitingOrder(business.isEmpty() ? 7 : business.toInt());
        return Reply::ok(QJsonObject{{u"id"_s, id}}, u"Yeni sipariş eklendi."_s);
    });

    server.route("POST", StandinOrders::latestIdControlPath(), [store](const Request &request) {
        const QString business = request.query.queryItemValue(u"business"_s);
        const QString value = request.query.queryItemValue(u"value"_s);
        bool valid = true;
        // No value means the next free id is chosen. A value that is not a number clears the valid
        // flag, so raiseLatestId is not called and the answer is the same 422 as for a number that
        // is too low.
        const std::optional<qint64> wanted = value.isEmpty() ? std::nullopt : std::optional(value.toLongLong(&valid));
        const std::optional<qint64> raised =
            valid ? store->raiseLatestId(business.isEmpty() ? 7 : business.toInt(), wanted) : std::nullopt;
        if (!raised)
            return Reply::error(422, u"latest_id her sipariş numarasından büyük olmalıdır."_s);
        return Reply::ok(QJsonObject{{u"latest_id"_s, *raised}});
    });
}

} // namespace velnora::standin
