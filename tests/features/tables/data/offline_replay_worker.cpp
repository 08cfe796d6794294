// A small panel process for the durability test, over a database file and a server address:
//   offline_replay_worker sync <base url> <database file>
//       reads an e-mail and a password on stdin, signs in (the token stays in memory), replays
//       the offline queue and prints "replayed <n> left <rows>"; exit 0, 3 when the server
//       refused a row, 4 on another error.
//       With VELNORA_KILL_AFTER_SAVE set it kills itself (SIGKILL) once the first replayed row's
//       snapshot is saved, before the row leaves the queue.
//   offline_replay_worker edit <base url> <database file> <table id> quantity <n> | delete
//       reads a bearer token on stdin, opens the table (from the cache while the server is
//       unreachable) and changes the quantity of, or deletes, its last line made offline.

#include "await_result.h"
#include "fake_credential_backend.h"

#include "core/network/api_client.h"
#include "core/network/api_exception.h"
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

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTextStream>

#include <csignal>
#include <memory>
#include <cstdio>

using namespace velnora;
using namespace Qt::StringLiterals;

namespace {

// The tables repository of a process killed right after a snapshot save.
class KilledAfterSave : public OfflineFirstTablesRepository {
public:
    using OfflineFirstTablesRepository::OfflineFirstTablesRepository;
    QCoro::Task<void> updateTicketState(qint64 tableId, std::optional<qint64> orderId, qint64 personCount,
                                        double total, CacheText alongside) override
    {
        co_await OfflineFirstTablesRepository::updateTicketState(tableId, orderId, personCount, total,
                                                                 std::move(alongside));
        std::raise(SIGKILL);
    }
};

int fail(const QString &message, int code)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    return code;
}

template <typename T>
T valueOrThrow(test::Outcome<T> outcome)
{
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return *outcome.value;
}

int run(const QStringList &args)
{
    if (args.size() < 4)
        return fail(u"usage: sync|edit <base url> <database file> ..."_s, 2);
    const QString mode = args.at(1);
    QTextStream input(stdin);

    LocalDatabase database(args.at(3));
    QNetworkAccessManager network;
    ApiClient::Timing timing;
    timing.attemptDeadline = std::chrono::milliseconds(5000);
    timing.firstRetryWait = std::chrono::milliseconds(1);
    timing.laterRetryWait = std::chrono::milliseconds(1);
    ApiClient client(QUrl(args.at(2)), network, database, timing);
    TokenStorage tokens(std::make_shared<CredentialStore>(std::make_shared<test::FakeCredentialBackend>()));
    AuthApiService authApi(client);
    RemoteAuthRepository auth(authApi, tokens, database);

    std::optional<QString> handedToken;
    AccessTokenProvider token = auth.accessTokenProvider();
    if (mode == u"edit") {
        handedToken = input.readLine().trimmed();
        token = [&handedToken]() -> QCoro::Task<std::optional<QString>> {
            std::optional<QString> copy = handedToken; // co_return would move the captured one
            co_return copy;
        };
    }
    TablesApiService tablesApi(client);
    TicketsApiService ticketsApi(client);
    RemoteTablesRepository tablesRemote(tablesApi, token);
    RemoteTicketsRepository ticketsRemote(ticketsApi, token);
    std::unique_ptr<OfflineFirstTablesRepository> tables =
        mode == u"sync" && qEnvironmentVariableIsSet("VELNORA_KILL_AFTER_SAVE")
            ? std::make_unique<KilledAfterSave>(tablesRemote, database)
            : std::make_unique<OfflineFirstTablesRepository>(tablesRemote, database);
    // A short wait for late requests, so that a killed run's possibly sent rows wait for it too.
    OfflineFirstTicketsRepository tickets(database, ticketsRemote, *tables, OfflineFirstTicketsRepository::MicrosecondClock(),
                                          std::chrono::milliseconds(20));

    try {
        valueOrThrow(test::awaitResult(database.initialize()));
        if (mode == u"sync") {
            const QString email = input.readLine().trimmed();
            const QString password = input.readLine();
            valueOrThrow(test::awaitResult(auth.login(email, password, false)));
            const int replayed = valueOrThrow(test::awaitResult(tickets.syncPending()));
            const QList<DbRow> left = valueOrThrow(test::awaitResult(database.query(
                u"SELECT COUNT(*) AS n FROM offline_queue WHERE operation_type LIKE 'ticket_%'"_s, {})));
            std::printf("replayed %d left %lld\n", replayed, left.first().value(u"n"_s).toLongLong());
            return 0;
        }
        if (mode == u"edit" && args.size() >= 6) {
            const qint64 tableId = args.at(4).toLongLong();
            const TicketSnapshot snapshot = valueOrThrow(test::awaitResult(tickets.showTable(tableId)));
            std::optional<qint64> line;
            for (const TicketItem &item : snapshot.items)
                if (item.id < 0)
                    line = item.id;
            if (!line)
                return fail(u"no line made offline on the table"_s, 4);
            if (args.at(5) == u"delete")
                valueOrThrow(test::awaitResult(tickets.deleteItem(*line)));
            else
                valueOrThrow(test::awaitResult(tickets.updateQuantity(*line, args.value(6).toLongLong())));
            std::printf("edited %lld\n", *line);
            return 0;
        }
        return fail(u"unknown mode"_s, 2);
    } catch (const ApiException &error) {
        return fail(error.message, error.allowsLocalData() ? 4 : 3);
    } catch (const std::exception &error) {
        return fail(QString::fromUtf8(error.what()), 4);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int code = run(application.arguments());
    std::fflush(stdout);
    return code;
}
