/*
 * Simulates the delivery-platform integrations of each business, with routes to list, create,
 * update, delete, test and approve them. A request is first resolved to an account, whose customer
 * id selects a list that is seeded on first use and then changed in place. Writes validate the
 * body before they copy it into an integration. Testing decides from the stored fields alone
 * whether an integration is connected, and approval turns a pending request into an active
 * integration before running that same test. A separate route serves a fixed set of platform
 * images from disk.
 */
#include "standin_routes.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>

namespace velnora::standin {

namespace {

// One integration as the stand-in keeps it; the secrets never leave the server.
struct SampleIntegration {
    // The identifiers are platform-specific: identifierOf picks the one that counts for the
    // platform code. The last three fields are credentials, which integrationJson leaves out and
    // connects reads.
    int id = 0;
    QString platformCode;
    QString restaurantName;
    bool isActive = false;
    bool isConnected = false;
    bool isPending = false;
    QString lastCheckAt;
    QString supplierId;
    QString restaurantId;
    QString branchVendorId;
    QString remoteId;
    QString chainCode;
    QString apiKey;
    QString apiSecret;
    QString restaurantSecret;
};

// An unlisted code is returned as it is, so the name in the answer is never blank for a non-empty
// code.
QString platformName(const QString &code)
{
    if (code == QLatin1String("trendyol"))
        return QStringLiteral("Trendyol Go");
    if (code == QLatin1String("yemeksepeti"))
        return QStringLiteral("Yemeksepeti");
    if (code == QLatin1String("getir"))
        return QStringLiteral("Getir");
    if (code == QLatin1String("masa_qr"))
        return QStringLiteral("Masa QR");
    if (code == QLatin1String("migros"))
        return QStringLiteral("Migros Yemek");
    return code;
}

// Migros and unlisted codes have no label; integrationJson turns the empty text into null.
QString identifierLabel(const QString &code)
{
    if (code == QLatin1String("trendyol"))
        return QStringLiteral("Supplier ID");
    if (code == QLatin1String("yemeksepeti"))
        return QStringLiteral("Şube Vendor ID");
    if (code == QLatin1String("getir"))
        return QStringLiteral("Restaurant ID");
    if (code == QLatin1String("masa_qr"))
        return QStringLiteral("Restoran Kodu");
    return {};
}

// Platforms without a branch of their own, such as masa_qr and migros, use the remote id.
QString identifierOf(const SampleIntegration &item)
{
    if (item.platformCode == QLatin1String("trendyol"))
        return item.supplierId;
    if (item.platformCode == QLatin1String("yemeksepeti"))
        return item.branchVendorId;
    if (item.platformCode == QLatin1String("getir"))
        return item.restaurantId;
    return item.remoteId;
}

// Lets clients tell an unset field by null instead of by an empty string. Non-empty text passes
// unchanged, so the all-zero check time of the getir sample reaches the client as text.
QJsonValue textOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// The one place where an integration becomes JSON, used by the list and by every answer that
// returns an item. Label and identifier go together: the migros sample has no identifier, so both
// are null. A credential added to the struct must stay out of here.
QJsonObject integrationJson(const SampleIntegration &item)
{
    const QString identifier = identifierOf(item);
    return QJsonObject{{QStringLiteral("id"), item.id},
                       {QStringLiteral("platform_code"), item.platformCode},
                       {QStringLiteral("platform_name"), platformName(item.platformCode)},
                       {QStringLiteral("restaurant_name"), item.restaurantName},
                       {QStringLiteral("is_active"), item.isActive},
                       {QStringLiteral("is_connected"), item.isConnected},
                       {QStringLiteral("is_pending"), item.isPending},
                       {QStringLiteral("last_check_at"), textOrNull(item.lastCheckAt)},
                       {QStringLiteral("external_id_label"), textOrNull(identifier.isEmpty() ? QString()
                                                                                           : identifierLabel(item.platformCode))},
                       {QStringLiteral("external_id"), textOrNull(identifier)},
                       {QStringLiteral("supplier_id"), textOrNull(item.supplierId)},
                       {QStringLiteral("restaurant_id"), textOrNull(item.restaurantId)},
                       {QStringLiteral("branch_vendor_id"), textOrNull(item.branchVendorId)},
                       {QStringLiteral("remote_id"), textOrNull(item.remoteId)},
                       {QStringLiteral("chain_code"), textOrNull(item.chainCode)}};
}

// Builds five samples in different states: connected, pending, active but not connected, connected
// without credentials, and a blank one. Ids derive from the business, so business 7 gets 701 to
// 705 and business 12 gets 1201 to 1205. Every business other than 7 shares the second restaurant
// name.
QList<SampleIntegration> integrationsOf(int businessId)
{
    const QString place = businessId == 7 ? QStringLiteral("Lezzet Durağı") : QStringLiteral("Boğaziçi Kebap");
    const int base = businessId * 100;
    SampleIntegration trendyol;
    trendyol.id = base + 1;
    trendyol.platformCode = QStringLiteral("trendyol");
    trendyol.restaurantName = place + QStringLiteral(" Kadıköy");
    trendyol.isActive = trendyol.isConnected = true;
    trendyol.lastCheckAt = QStringLiteral("2026-08-22 23:48:00");
    trendyol.supplierId = QStringLiteral("784512");
    trendyol.apiKey = QStringLiteral("stand-in-key");
    trendyol.apiSecret = QStringLiteral("stand-in-secret");

    // Already has a chain code, but stays unconnected in a test while it is pending.
    SampleIntegration yemeksepeti;
    yemeksepeti.id = base + 2;
    yemeksepeti.platformCode = QStringLiteral("yemeksepeti");
    yemeksepeti.restaurantName = place + QStringLiteral(" Moda");
    yemeksepeti.isPending = true;
    yemeksepeti.branchVendorId = QStringLiteral("v7k2-moda");
    yemeksepeti.chainCode = QStringLiteral("LZD-CHAIN-2291");

    // Has both fields that connects asks for, so the first test turns it from unconnected to
    // connected.
    SampleIntegration getir;
    getir.id = base + 3;
    getir.platformCode = QStringLiteral("getir");
    getir.restaurantName = place + QStringLiteral(" Kadıköy");
    getir.isActive = true;
    getir.lastCheckAt = QStringLiteral("0000-00-00 00:00:00");
    getir.restaurantId = QStringLiteral("5f3a9c21");
    getir.restaurantSecret = QStringLiteral("stand-in-getir-secret");

    SampleIntegration masaQr;
    masaQr.id = base + 4;
    masaQr.platformCode = QStringLiteral("masa_qr");
    masaQr.restaurantName = place + QStringLiteral(" Salon");
    masaQr.isActive = masaQr.isConnected = true;
    masaQr.lastCheckAt = QStringLiteral("2026-08-21 10:05:00");
    masaQr.remoteId = QStringLiteral("LZD-SALON");

    SampleIntegration migros;
    migros.id = base + 5;
    migros.platformCode = QStringLiteral("migros");
    migros.restaurantName = place + QStringLiteral(" Migros");

    return {trendyol, yemeksepeti, getir, masaQr, migros};
}

// The integrations of every business, made on first use.
class StandinIntegrations : public QObject {
public:
    // The class has no Q_OBJECT macro, so the lookup goes by object name over the server's
    // children instead of by type. The cast is unchecked, which means no other child of the server
    // may use this name.
    static StandinIntegrations &of(StandinServer &server)
    {
        const QString name = QStringLiteral("standinIntegrations");
        for (QObject *child : server.children()) {
            if (child->objectName() == name)
                return *static_cast<StandinIntegrations *>(child);
        }
        auto *integrations = new StandinIntegrations(&server);
        integrations->setObjectName(name);
        return *integrations;
    }

    // Seeds the list on first access and returns a reference to the stored one, so callers change
    // the real data. Don't hold the reference across a call for another business, because
    // inserting into a QHash can move its entries.
    QList<SampleIntegration> &of(int businessId)
    {
        auto it = byBusiness_.find(businessId);
        if (it == byBusiness_.end())
            it = byBusiness_.insert(businessId, integrationsOf(businessId));
        return *it;
    }

    // Shared by all businesses and incremented before use, so the first created integration gets
    // 9001.
    int nextId = 9000;

private:
    using QObject::QObject;
    QHash<int, QList<SampleIntegration>> byBusiness_;
};

Reply sessionExpired()
{
    return Reply::error(401, QStringLiteral("Oturumunuzun süresi doldu. Lütfen yeniden giriş yapın."));
}

// A missing key and a value that is not a string both read as empty, and surrounding blanks are
// dropped. A supplier id sent as a JSON number therefore counts as missing.
QString text(const QJsonObject &body, const char *key)
{
    return body.value(QLatin1String(key)).toString().trimmed();
}

// Narrower than the platforms in the samples: migros can be listed, but a create or update naming
// it is refused.
bool knownPlatform(const QString &code)
{
    return code == QLatin1String("trendyol") || code == QLatin1String("yemeksepeti") ||
           code == QLatin1String("getir") || code == QLatin1String("masa_qr");
}

// The first missing required field of a body, as the message of a 422; empty when complete.
QString missingField(const QJsonObject &body, bool creating)
{
    // The checks run in a fixed order and the first failure decides the message: platform,
    // restaurant name, then the platform's own fields. Credentials are demanded only on creation,
    // because an update may leave them blank to keep the stored ones.
    const QString code = text(body, "platform_code");
    if (!knownPlatform(code))
        return QStringLiteral("Geçersiz platform.");
    if (text(body, "restaurant_name").isEmpty())
        return QStringLiteral("Restoran adı zorunludur.");
    if (code == QLatin1String("trendyol")) {
        if (text(body, "supplier_id").isEmpty())
            return QStringLiteral("Supplier ID zorunludur.");
        if (creating && (text(body, "api_key").isEmpty() || text(body, "api_secret").isEmpty()))
            return QStringLiteral("Trendyol için API Key ve API Secret zorunludur.");
    } else if (code == QLatin1String("getir")) {
        if (text(body, "restaurant_id").isEmpty())
            return QStringLiteral("Restaurant ID zorunludur.");
        if (creating && text(body, "restaurant_secret").isEmpty())
            return QStringLiteral("Getir için Restaurant Secret zorunludur.");
    } else if (code == QLatin1String("yemeksepeti")) {
        if (text(body, "branch_vendor_id").isEmpty())
            return QStringLiteral("Şube Vendor ID zorunludur.");
    } else if (creating) {
        // This branch is left for masa_qr alone, since the other known codes are handled above.
        // Updating such an integration passes with just a restaurant name.
        return QStringLiteral("Masa QR entegrasyonu panelden oluşturulamaz.");
    }
    return {};
}

// Takes the body's fields; an empty secret keeps the stored one.
void apply(SampleIntegration &item, const QJsonObject &body)
{
    // Unlike the credentials, these fields are overwritten even by empty text. Remote id, chain
    // code, check time and connection state are not touched, so the state from the last test
    // remains until the next one.
    item.platformCode = text(body, "platform_code");
    item.restaurantName = text(body, "restaurant_name");
    item.supplierId = text(body, "supplier_id");
    item.restaurantId = text(body, "restaurant_id");
    item.branchVendorId = text(body, "branch_vendor_id");
    // Pairs each body key with a pointer to the member it fills, so one loop applies the
    // keep-if-blank rule to all three.
    for (auto [key, secret] : {std::pair{"api_key", &item.apiKey}, std::pair{"api_secret", &item.apiSecret},
                               std::pair{"restaurant_secret", &item.restaurantSecret}}) {
        const QString value = text(body, key);
        if (!value.isEmpty())
            *secret = value;
    }
}

// Decides from stored fields only; no platform is contacted. A masa_qr integration connects
// without conditions, while a platform not named here, such as migros, never does.
bool connects(const SampleIntegration &item)
{
    if (item.platformCode == QLatin1String("trendyol"))
        return !item.supplierId.isEmpty() && !item.apiKey.isEmpty() && !item.apiSecret.isEmpty();
    if (item.platformCode == QLatin1String("getir"))
        return !item.restaurantId.isEmpty() && !item.restaurantSecret.isEmpty();
    if (item.platformCode == QLatin1String("yemeksepeti"))
        return !item.isPending && !item.chainCode.isEmpty();
    return item.platformCode == QLatin1String("masa_qr");
}

// Records the outcome and the time of the check, whether or not it connected. The time is UTC
// without a zone mark, in the format of the samples.
void runTest(SampleIntegration &item)
{
    item.isConnected = connects(item);
    item.lastCheckAt = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

Reply itemReply(const SampleIntegration &item, const QString &message)
{
    return Reply::ok(QJsonObject{{QStringLiteral("integration"), integrationJson(item)}}, message);
}

} // namespace

// The handlers outlive this function, so they capture pointers and copies, not references to its
// locals. Each one checks the account before anything else.
void registerIntegrationRoutes(StandinServer &server)
{
    StandinSessions *sessions = &StandinSessions::of(server);
    StandinIntegrations *store = &StandinIntegrations::of(server);

    // The integration of the request's business named by the path, or none.
    auto find = [sessions, store](const Request &request) -> SampleIntegration * {
        // Returns null both for a missing account and for an unknown id. The handlers therefore
        // check the account themselves first, which keeps 401 apart from 404. The pointer leads
        // into the business's list and is valid only until that list changes.
        const StandinAccount *account = sessions->accountOf(request);
        if (!account)
            return nullptr;
        // Searches only the caller's own list, so an id of another business is answered as not
        // found.
        QList<SampleIntegration> &list = store->of(account->customerId);
        const int id = request.captures.value(0).toInt();
        for (SampleIntegration &item : list) {
            if (item.id == id)
                return &item;
        }
        return nullptr;
    };
    const Reply notFound = Reply::error(404, QStringLiteral("Entegrasyon bulunamadı."));

    server.route("GET", QStringLiteral("integrations"), [sessions, store](const Request &request) {
        const StandinAccount *account = sessions->accountOf(request);
        if (!account)
            return sessionExpired();
        QJsonArray integrations;
        for (const SampleIntegration &item : store->of(account->customerId))
            integrations.append(integrationJson(item));
        return Reply::ok(QJsonObject{{QStringLiteral("integrations"), integrations}});
    });

    server.route("POST", QStringLiteral("integrations"), [sessions, store](const Request &request) {
        const StandinAccount *account = sessions->accountOf(request);
        if (!account)
            return sessionExpired();
        const QJsonObject body = request.json();
        const QString missing = missingField(body, true);
        if (!missing.isEmpty())
            return Reply::error(422, missing);
        // Validation has passed by now, so a refused body neither uses up an id nor adds an entry.
        SampleIntegration item;
        item.id = ++store->nextId;
        apply(item, body);
        // Yemeksepeti integrations start as requests: pending and inactive until the approve route
        // is called. Other platforms are active at once but count as unconnected until tested.
        const bool pending = item.platformCode == QLatin1String("yemeksepeti");
        item.isPending = pending;
        item.isActive = !pending;
        store->of(account->customerId).append(item);
        return itemReply(item, pending ? QStringLiteral("Yemeksepeti talebi oluşturuldu.")
                                       : QStringLiteral("Entegrasyon oluşturuldu."));
    });

    server.route("PUT", QStringLiteral("integrations/{id}"), [sessions, find, notFound](const Request &request) {
        if (!sessions->accountOf(request))
            return sessionExpired();
        SampleIntegration *item = find(request);
        if (!item)
            return notFound;
        const QJsonObject body = request.json();
        const QString missing = missingField(body, false);
        if (!missing.isEmpty())
            return Reply::error(422, missing);
        // The item is changed in place, so nothing has to be written back. A pending request stays
        // inactive after an update, while any other integration becomes active.
        apply(*item, body);
        item->isActive = !item->isPending;
        return itemReply(*item, QStringLiteral("Entegrasyon güncellendi."));
    });

    server.route("DELETE", QStringLiteral("integrations/{id}"), [sessions, store, find, notFound](const Request &request) {
        const StandinAccount *account = sessions->accountOf(request);
        if (!account)
            return sessionExpired();
        SampleIntegration *item = find(request);
        if (!item)
            return notFound;
        // The id is copied first because the item lies inside the list that removeIf is about to
        // rearrange.
        const int id = item->id;
        QList<SampleIntegration> &list = store->of(account->customerId);
        list.removeIf([id](const SampleIntegration &each) { return each.id == id; });
        return Reply::ok(QJsonValue::Null, QStringLiteral("Entegrasyon silindi."));
    });

    server.route("POST", QStringLiteral("integrations/{id}/test"), [sessions, find, notFound](const Request &request) {
        if (!sessions->accountOf(request))
            return sessionExpired();
        SampleIntegration *item = find(request);
        if (!item)
            return notFound;
        // A failed check is still a successful request: the answer is 200, and the connection flag
        // and message carry the result.
        runTest(*item);
        return itemReply(*item, item->isConnected ? QStringLiteral("Bağlantı başarılı.")
                                                  : QStringLiteral("Bağlantı doğrulanamadı. Bilgileri kontrol edin."));
    });

    server.route("POST", QStringLiteral("integrations/{id}/approve"), [sessions, find, notFound](const Request &request) {
        if (!sessions->accountOf(request))
            return sessionExpired();
        SampleIntegration *item = find(request);
        if (!item)
            return notFound;
        // The code is checked before the pending state, so a blank code gets its own message even
        // when nothing is waiting for approval.
        const QString chainCode = text(request.json(), "chain_code");
        if (chainCode.isEmpty())
            return Reply::error(422, QStringLiteral("Chain Code zorunludur."));
        if (!item->isPending)
            return Reply::error(422, QStringLiteral("Bu entegrasyon için bekleyen bir talep yok."));
        // These fields must be set before the test, because connects refuses a Yemeksepeti
        // integration that is still pending or has no chain code.
        item->chainCode = chainCode;
        item->isPending = false;
        item->isActive = true;
        runTest(*item);
        return itemReply(*item, QStringLiteral("Yemeksepeti talebi onaylandı. Bağlantı başarılı."));
    });
}

void registerPlatformImageRoutes(StandinServer &server)
{
    // getir.png is left out on purpose: the panel then shows its fallback text.
    server.route("GET", QStringLiteral("/velnora/cdn/uploads/platforms/{file}"), [](const Request &request) {
        // Maps each served name to its content type. A name outside the map gets a 404 before the
        // disk is touched.
        static const QHash<QString, QByteArray> served{{QStringLiteral("trendyol.png"), "image/png"},
                                                      {QStringLiteral("yemeksepeti.png"), "image/png"},
                                                      {QStringLiteral("masa_qr.svg"), "image/svg+xml"}};
        const QString file = request.captures.value(0);
        const auto type = served.constFind(file);
        if (type == served.cend())
            return Reply::error(404, QStringLiteral("Dosya bulunamadı."));
        // The macro has to expand to a string literal, since it is joined with the slash at
        // compile time. A listed image that is missing on disk also ends in a 404.
        QFile image(QStringLiteral(VELNORA_STANDIN_PLATFORM_IMAGES "/") + file);
        if (!image.open(QIODevice::ReadOnly))
            return Reply::error(404, QStringLiteral("Dosya bulunamadı."));
        return Reply::raw(200, image.readAll(), *type);
    });
}

} // namespace velnora::standin
