/*
 * Answers the listing of an account's delivery stores and the change of a store's status. Both
 * handlers first turn the request into an account and answer 401 without one. The account's
 * customer id then picks a list in StandinStores, an object that hangs on the server as a child
 * and so is shared by the handlers. The status route edits the list entry in place, so the next
 * listing shows the change; storeJson writes the entry in both answers.
 */
#include "standin_routes.h"

#include <QDateTime>
#include <QJsonArray>

namespace velnora::standin {

namespace {

// One store row as the server keeps it. The two optional-like fields differ: an empty busyUntil is
// sent as null, while missing minutes leave their key out.
struct SampleStore {
    int id;
    QString code;
    QString name;
    QString restaurant;
    bool isOpen;
    bool isBusy;
    QString busyUntil;          // empty: null
    std::optional<int> minutes; // none: the key is left out; null while not busy
};

// Builds the rows a business starts with. Ids are the business id times 100 plus a position, so
// business 7 gets 701 to 705 and business 12 gets 1201 to 1205, and no id is shared between them.
QList<SampleStore> storesOf(int businessId)
{
    const QString place = businessId == 7 ? QStringLiteral("Lezzet Durağı") : QStringLiteral("Boğaziçi Kebap");
    const int base = businessId * 100;
    // The rows cover different states: one is closed, one is busy with an end time and 30 minutes,
    // and one is busy with neither, so its "busy_minutes" key is missing.
    return {
        {base + 1, QStringLiteral("trendyol"), QStringLiteral("Trendyol Go"), place + QStringLiteral(" Kadıköy"), true,
         false, {}, 0},
        {base + 2, QStringLiteral("yemeksepeti"), QStringLiteral("Yemeksepeti"), place + QStringLiteral(" Moda"), true,
         true, QStringLiteral("2026-08-22 21:30:00"), 30},
        {base + 3, QStringLiteral("getir"), QStringLiteral("Getir"), place + QStringLiteral(" Kadıköy"), false, false,
         {}, 0},
        {base + 4, QStringLiteral("migros"), QStringLiteral("Migros Yemek"), place + QStringLiteral(" Kadıköy"), true,
         true, {}, std::nullopt},
        {base + 5, QStringLiteral("masa_qr"), QStringLiteral("Masa QR"), place + QStringLiteral(" Salon"), true, false,
         {}, 0},
    };
}

QJsonObject storeJson(const SampleStore &store)
{
    QJsonObject json{{QStringLiteral("id"), store.id},
                     {QStringLiteral("code"), store.code},
                     {QStringLiteral("name"), store.name},
                     {QStringLiteral("restaurant"), store.restaurant},
                     {QStringLiteral("is_open"), store.isOpen},
                     {QStringLiteral("is_busy"), store.isBusy},
                     {QStringLiteral("busy_until"),
                      store.busyUntil.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(store.busyUntil)}};
    // Three outcomes: no key without minutes, null while the store is not busy, and the number
    // while it is.
    if (store.minutes)
        json.insert(QStringLiteral("busy_minutes"),
                    store.isBusy ? QJsonValue(*store.minutes) : QJsonValue(QJsonValue::Null));
    return json;
}

// The stores of every business, made on first use.
class StandinStores : public QObject {
public:
    // The class has no Q_OBJECT macro, so the object name identifies the child. The cast holds
    // only while no other child of the server uses that name.
    static StandinStores &of(StandinServer &server)
    {
        const QString name = QStringLiteral("standinStores");
        for (QObject *child : server.children()) {
            if (child->objectName() == name)
                return *static_cast<StandinStores *>(child);
        }
        auto *stores = new StandinStores(&server);
        stores->setObjectName(name);
        return *stores;
    }

    // Returns a reference into the hash, so edits last. Don't keep it across a call for another
    // business, whose insertion may move the entries.
    QList<SampleStore> &of(int businessId)
    {
        auto it = byBusiness_.find(businessId);
        if (it == byBusiness_.end())
            it = byBusiness_.insert(businessId, storesOf(businessId));
        return *it;
    }

private:
    using QObject::QObject;
    QHash<int, QList<SampleStore>> byBusiness_;
};

Reply sessionExpired()
{
    return Reply::error(401, QStringLiteral("Oturumunuzun süresi doldu. Lütfen yeniden giriş yapın."));
}

} // namespace

void registerStoreRoutes(StandinServer &server)
{
    // The handlers keep these pointers for as long as the server holds its routes.
    StandinSessions *sessions = &StandinSessions::of(server);
    StandinStores *stores = &StandinStores::of(server);

    server.route("GET", QStringLiteral("stores"), [sessions, stores](const Request &request) {
        const StandinAccount *account = sessions->accountOf(request);
        if (!account)
            return sessionExpired();
        QJsonArray platforms;
        for (const SampleStore &store : stores->of(account->customerId))
            platforms.append(storeJson(store));
        return Reply::ok(QJsonObject{{QStringLiteral("platforms"), platforms}});
    });

    server.route("PUT", QStringLiteral("stores/{id}/status"), [sessions, stores](const Request &request) {
        const StandinAccount *account = sessions->accountOf(request);
        if (!account)
            return sessionExpired();
        QList<SampleStore> &list = stores->of(account->customerId);
        // Text that is not a number becomes 0, which matches no row and ends in the 404 below.
        const int id = request.captures.value(0).toInt();
        auto store = std::find_if(list.begin(), list.end(), [id](const SampleStore &s) { return s.id == id; });
        if (store == list.end())
            return Reply::error(404, QStringLiteral("Mağaza bulunamadı."));

        const QJsonObject body = request.json();
        const QString status = body.value(QStringLiteral("status")).toString();
        if (status == QLatin1String("OPEN") || status == QLatin1String("CLOSED")) {
            store->isOpen = status == QLatin1String("OPEN");
            // Leaving the busy state sets minutes to 0 instead of removing them, so the key is
            // still sent, as null.
            store->isBusy = false;
            store->busyUntil.clear();
            store->minutes = 0;
        } else if (status == QLatin1String("BUSY")) {
            const QJsonValue minutes = body.value(QStringLiteral("busy_minutes"));
            // toInt gives 0 for a fraction, so 30.5 fails the comparison below and is refused like
            // 0 or 241.
            const int value = minutes.isDouble() ? minutes.toInt() : 0;
            if (!minutes.isDouble() || minutes.toDouble() != value || value < 1 || value > 240)
                return Reply::error(422, QStringLiteral("Yoğunluk süresi 1 ile 240 dakika arasında olmalıdır."));
            // Written only after the check, so a refused request changes nothing. A busy store
            // also counts as open.
            store->isOpen = true;
            store->isBusy = true;
            store->minutes = value;
            // The end is in UTC: 30 minutes set at 21:00:00 UTC give 21:30:00.
            store->busyUntil = QDateTime::currentDateTimeUtc().addSecs(qint64(value) * 60).toString(
                QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        } else {
            return Reply::error(422, QStringLiteral("Geçersiz mağaza durumu."));
        }
        return Reply::ok(QJsonObject{{QStringLiteral("platform"), storeJson(*store)}},
                         QStringLiteral("Mağaza durumu güncellendi."));
    });
}

} // namespace velnora::standin
