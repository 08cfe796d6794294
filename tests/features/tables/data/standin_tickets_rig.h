/*
 * Runs the full ticket stack of a signed-in panel against a server inside the test process, so
 * that offline work and its replay can be compared with what the server ends up holding. Calls go
 * from the tickets repository through the remote repository and the REST client to the server,
 * while the queue and cache live in a database file. A rebuild drops all the services and signs in
 * again; the file and the server's state stay. Tests then inspect the queue rows, the server's
 * request log, or both copies of a ticket reduced to comparable text.
 */
#pragma once

// The ticket stack of one process over a database file and the in-process stand-in server:
// the real REST client, a sign-in whose token stays in memory, the remote and offline-first
// repositories. `rebuild` makes the process anew on the same file (nothing in memory).

#include "await_result.h"
#include "fake_credential_backend.h"
#include "test_environment.h"

#include "core/network/api_client.h"
#include "core/network/api_exception.h"
#include "core/network/connection_availability.h"
#include "core/platform/credential_store.h"
#include "core/storage/local_database.h"
#include "core/storage/token_storage.h"
#include "features/auth/data/auth_api_service.h"
#include "features/auth/data/remote_auth_repository.h"
#include "features/tables/data/offline_first_tables_repository.h"
#include "features/tables/data/offline_first_tickets_repository.h"
#include "features/tables/data/remote_tables_repository.h"
#include "features/tables/data/remote_tickets_repository.h"
#include "features/tables/data/tables_api_service.h"
#include "features/tables/data/tickets_api_service.h"
#include "standin_routes.h"
#include "standin_server.h"
#include "standin_tables.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QtTest>

#include <cmath>
#include <memory>

namespace velnora::test {

using namespace Qt::StringLiterals;

// One process's services over the file.
// The panel's time-out of one request, and how long the replay waits for late requests (none by
// default).
struct ServiceTiming {
    std::chrono::milliseconds deadline{5000};
    std::chrono::milliseconds lateRequests{0};
};

// Each service is built on the ones before it, so the order of construction follows the
// dependencies from the client up to the tickets repository.
struct TicketServices {
    // The credential backend is new for each instance, so no stored sign-in passes from one to the
    // next.
    TicketServices(const QString &file, const QUrl &base, ServiceTiming serviceTiming = {})
        : database(file), tokens(std::make_shared<CredentialStore>(std::make_shared<FakeCredentialBackend>()))
    {
        ApiClient::Timing timing;
        // The deadline comes from the test, so a short one can make a slow answer time out; the
        // retry waits stay at 1 ms to keep the tests quick.
        timing.attemptDeadline = serviceTiming.deadline;
        timing.firstRetryWait = std::chrono::milliseconds(1);
        timing.laterRetryWait = std::chrono::milliseconds(1);
        client = std::make_unique<ApiClient>(base, network, database, timing);
        authApi = std::make_unique<AuthApiService>(*client);
        auth = std::make_unique<RemoteAuthRepository>(*authApi, tokens, database);
        tablesApi = std::make_unique<TablesApiService>(*client);
        ticketsApi = std::make_unique<TicketsApiService>(*client);
        // Both remote repositories take their token from the same auth object, so one login serves
        // tables and tickets.
        tablesRemote = std::make_unique<RemoteTablesRepository>(*tablesApi, auth->accessTokenProvider());
        ticketsRemote = std::make_unique<RemoteTicketsRepository>(*ticketsApi, auth->accessTokenProvider());
        tables = std::make_unique<OfflineFirstTablesRepository>(*tablesRemote, database);
        tickets = std::make_unique<OfflineFirstTicketsRepository>(database, *ticketsRemote, *tables,
                                                                  OfflineFirstTicketsRepository::MicrosecondClock(),
                                                                  serviceTiming.lateRequests);
    }
    // The tickets repository refers to the tables one, so it goes first. Both go while the
    // database and the client still exist, since members are destroyed only after this body.
    ~TicketServices()
    {
        tickets.reset();
        tables.reset();
    }

    // Declared ahead of the services that are given a reference to it, so it is opened before them
    // and closed after them.
    LocalDatabase database;
    TokenStorage tokens;
    QNetworkAccessManager network;
    std::unique_ptr<ApiClient> client;
    std::unique_ptr<AuthApiService> authApi;
    std::unique_ptr<RemoteAuthRepository> auth;
    std::unique_ptr<TablesApiService> tablesApi;
    std::unique_ptr<TicketsApiService> ticketsApi;
    std::unique_ptr<RemoteTablesRepository> tablesRemote;
    std::unique_ptr<RemoteTicketsRepository> ticketsRemote;
    std::unique_ptr<OfflineFirstTablesRepository> tables;
    std::unique_ptr<OfflineFirstTicketsRepository> tickets;
};

struct StandinTicketsRig {
    // "Lezzet Durağı": table 2 holds order 801 (lines 901, 902), table 4 order 802 (line 903).
    static constexpr int business = 7;

    StandinTicketsRig()
    {
        // The availability object is shared by the whole process, so a test that switched the
        // internet off would otherwise affect the next one. It is reset here and again in the
        // destructor.
        ConnectionAvailability::instance().reset();
        // The routes are in place before the server starts to take requests.
        standin::registerSampleApi(server);
        port = server.start();
        // QVERIFY returns from the constructor on failure, so without a port no services are
        // built.
        QVERIFY(port != 0);
        rebuild();
    }
    ~StandinTicketsRig()
    {
        // The services end while the server they talk to still exists.
        services.reset();
        ConnectionAvailability::instance().reset();
    }

    QString file() const { return env.root() + u"/velnora_offline.db"_s; }

    // A new process on the same file, signed in again.
    void rebuild(ServiceTiming timing = {})
    {
        // Released before the new set is made; a plain assignment would open the file a second
        // time while the old services still had it.
        services.reset();
        services = std::make_unique<TicketServices>(file(), QUrl(server.baseUrl()), timing);
        // The file is made ready before the login, whose repository works on the same database.
        VELNORA_AWAIT(services->database.initialize());
        const standin::StandinAccount &ayse = standin::sampleAccounts().at(0);
        VELNORA_AWAIT(services->auth->login(ayse.email, ayse.password, false));
    }

    // This reference and the one from database are valid only until the next rebuild, so fetch
    // them again afterwards.
    OfflineFirstTicketsRepository &tickets() { return *services->tickets; }
    LocalDatabase &database() { return services->database; }
    standin::StandinTables &floor() { return standin::StandinTables::of(server); }
    standin::StandinTables::Business &onServer() { return floor().business(business); }

    // The REST client's view of the internet (off: every call fails at once as unreachable).
    static void setInternet(bool available) { ConnectionAvailability::instance().setInternetAvailable(available); }

    // The result is the number of rows replayed.
    int sync() { return VELNORA_AWAIT(tickets().syncPending()); }

    // The server's ticket of a table, as another device would read it.
    TicketSnapshot serverTicket(qint64 tableId)
    {
        // Reads the server's state directly, past the REST client, so it also works while the
        // internet is switched off.
        return TicketSnapshot::fromJson(floor().ticketOf(business, tableId));
    }
    // Method and path must match exactly; the path is written as the server logs it, without a
    // leading slash, as in "auth/login".
    int requestsTo(const QByteArray &method, const QString &path) const
    {
        int n = 0;
        for (const standin::LoggedRequest &request : server.requests())
            n += request.method == method && request.path == path ? 1 : 0;
        return n;
    }
    // Requests that change something (not GET).
    QStringList changes() const
    {
        // Each rebuild signs in again, so the login is left out; otherwise a restart would look
        // like a change to a ticket. Entries are in the order of the log, as method, space and
        // path.
        QStringList list;
        for (const standin::LoggedRequest &request : server.requests())
            if (request.method != "GET" && request.path != u"auth/login"_s)
                list << QString::fromLatin1(request.method) + u' ' + request.path;
        return list;
    }

    struct Row {
        qint64 id;
        QString type;
        QJsonObject payload;
        qint64 attempts;
        QString lastError;
    };
    // Reads through the current services, so after a rebuild it shows what the file kept. A
    // payload that is not a JSON object comes back empty.
    QList<Row> queue()
    {
        QList<Row> rows;
        for (const DbRow &row : VELNORA_AWAIT(database().query(u"SELECT * FROM offline_queue ORDER BY id"_s, {})))
            rows.append(Row{row.value(u"id"_s).toLongLong(), row.value(u"operation_type"_s).toString(),
                            QJsonDocument::fromJson(row.value(u"payload"_s).toString().toUtf8()).object(),
                            row.value(u"attempts"_s).toLongLong(), row.value(u"last_error"_s).toString()});
        return rows;
    }

    // Destroyed in reverse order, so the services close the database before its folder goes.
    TestEnvironment env;
    standin::StandinServer server;
    quint16 port = 0;
    std::unique_ptr<TicketServices> services;
};

// A ticket without what differs between a local and a server copy (ids, codes, times, and the
// option names, which the server joins its own way), money in cents: equal texts mean the same
// ticket.
inline QString ticketContent(const TicketSnapshot &snapshot)
{
    // Rounding hides noise from different ways of adding up: 0.1 + 0.2 and 0.3 both give 30.
    const auto cents = [](double amount) { return qint64(std::llround(amount * 100)); };
    QJsonObject content;
    content.insert(u"table"_s, snapshot.table.id);
    // A ticket without an order gets no such key, so it never equals one with an empty order.
    if (snapshot.order) {
        const TicketOrder &o = *snapshot.order;
        content.insert(u"order"_s, QJsonObject{{u"person_count"_s, o.personCount},
                                               {u"waiter_name"_s, o.waiterName},
                                               {u"note"_s, o.note},
                                               {u"subtotal"_s, cents(o.subtotal)},
                                               {u"paid"_s, cents(o.paidTotal)},
                                               {u"total"_s, cents(o.total)},
                                               {u"remaining"_s, cents(o.remaining)}});
    }
    // Lines keep their order, so the same lines in another sequence count as a different ticket.
    QJsonArray items;
    for (const TicketItem &item : snapshot.items) {
        // Sorts a copy: options 22, 21 and 21, 22 give the same text, and the snapshot itself is
        // not changed.
        QList<qint64> options = item.optionIds;
        std::sort(options.begin(), options.end());
        QJsonArray optionArray;
        for (qint64 id : options)
            optionArray.append(id);
        // A missing variant is written as null, which keeps it apart from any real id.
        items.append(QJsonObject{{u"product"_s, item.productId},
                                 {u"name"_s, item.productName},
                                 {u"variant"_s, item.variantId ? QJsonValue(*item.variantId) : QJsonValue()},
                                 {u"variant_name"_s, item.variantName},
                                 {u"options"_s, optionArray},
                                 {u"quantity"_s, item.quantity},
                                 {u"unit"_s, cents(item.unitPrice)},
                                 {u"total"_s, cents(item.total)},
                                 {u"note"_s, item.note},
                                 {u"paid"_s, item.isPaid}});
    }
    content.insert(u"items"_s, items);
    // Payments are compared in sequence as well, by type and amount alone.
    QJsonArray payments;
    for (const TicketPayment &payment : snapshot.payments)
        payments.append(QJsonObject{{u"type"_s, payment.paymentType}, {u"amount"_s, cents(payment.amount)}});
    content.insert(u"payments"_s, payments);
    // QJsonObject keeps its keys sorted, so the text does not depend on the order of the inserts
    // above.
    return QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact));
}

} // namespace velnora::test
