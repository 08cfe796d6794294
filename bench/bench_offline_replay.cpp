// Time of replaying 1,000 offline ticket operations of every queued kind, made by the offline-first
// repository's own edits on 40 prefetched tables, against the stand-in server executable on
// loopback, over a real database file; and the share of that time spent in SQLite statements on
// the database worker (what the replay awaits of LocalDatabase, less the thread hand-over).
// Run: cmake --build build --target bench_offline_replay && build/bench/bench_offline_replay [TABLES | --small]

#include "bench_arguments.h"
#include "bench_result.h"

#include "await_result.h"
#include "fake_credential_backend.h"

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

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>

using namespace velnora;
using namespace Qt::StringLiterals;

namespace {

// Runs the same ticket edits twice over: first queued while the connection flag is off, then
// replayed against a separate server process, with both passes timed. SQLite reports each finished
// statement to a callback that adds to two process-wide counters, and measure() takes the
// difference of those counters around a step. run() has to keep its order: the trace is registered
// before the database opens, the tables are prefetched while online, and the queue is counted
// before the replay empties it. The exit code tells whether the replay was complete, not whether
// it was fast.
int tableCount = 40; // a smaller run (for a profiler): bench_offline_replay TABLES; --small: 2

// Statement time of every SQLite connection of the process (the database worker's).
std::atomic<qint64> statementNanoseconds{0};
// Atomic, like the time above, because SQLite calls back on the thread that runs the statement
// while measure() reads on the main thread.
std::atomic<qint64> statementCount{0};

// For SQLITE_TRACE_PROFILE the last argument points to the statement's run time in nanoseconds, as
// a 64-bit integer.
int profileStatement(unsigned, void *, void *, void *elapsed)
{
    statementNanoseconds += *static_cast<sqlite3_int64 *>(elapsed);
    ++statementCount;
    return 0;
}

// Has the signature of an extension entry point, which SQLite calls for each connection as it
// opens. Anything but SQLITE_OK would make that opening fail.
int traceConnection(sqlite3 *db, const char **, const sqlite3_api_routines *)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, profileStatement, nullptr);
    return SQLITE_OK;
}

// Turns a coroutine into a blocking call, so the steps below read in order. A stored exception is
// thrown again here and ends up in main(); only without one is the value there to be moved out.
template <typename T>
T await(QCoro::Task<T> task)
{
    test::Outcome<T> outcome = test::awaitResult(std::move(task));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return std::move(*outcome.value);
}

// A task without a result has nothing to unwrap, but its error still has to be passed on, or a
// failed step would go unnoticed.
void await(QCoro::Task<void> task)
{
    test::Outcome<test::Done> outcome = test::awaitResult(std::move(task));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
}

struct Phase {
    double milliseconds = 0;
    // Summed over the statements that ended during the step, on whatever thread they ran.
    double sqliteMilliseconds = 0;
    qint64 statements = 0;
};

// Runs the step once, blocking. The counters are never reset, so only their growth counts: from
// 5,000,000 to 12,000,000 ns gives 7 ms of SQLite time.
template <typename Step>
Phase measure(Step step)
{
    const qint64 nanosBefore = statementNanoseconds;
    const qint64 countBefore = statementCount;
    QElapsedTimer timer;
    timer.start();
    step();
    Phase phase;
    // The clock is read before the counters, so reading them is not part of the measured time.
    phase.milliseconds = double(timer.nsecsElapsed()) / 1e6;
    phase.sqliteMilliseconds = double(statementNanoseconds - nanosBefore) / 1e6;
    phase.statements = statementCount - countBefore;
    return phase;
}

int run()
{
    // An automatic extension reaches only connections opened after this call, so it stands before
    // the LocalDatabase. The cast is the form SQLite's interface asks for.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(traceConnection));

    // Destroyed in reverse order: the database goes before the server, and the folder with the
    // database file goes last.
    QTemporaryDir folder;
    QProcess server;
    server.setProgram(QStringLiteral(VELNORA_STANDIN_SERVER));
    // No fixed port is asked for; the address really used is read from the server's output below.
    server.setArguments({u"--port"_s, u"0"_s});
    server.start();
    if (!server.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the stand-in server did not start\n");
        return 1;
    }
    const QRegularExpressionMatch address =
        QRegularExpression(u"(http://\\S+)"_s).match(QString::fromUtf8(server.readAllStandardOutput()));
    const QUrl base(address.captured(1));

    LocalDatabase database(folder.filePath(u"velnora_offline.db"_s));
    QNetworkAccessManager network;
    ApiClient::Timing timing;
    // With waits of 1 ms, a retried request adds next to no idle time to the measure.
    timing.firstRetryWait = std::chrono::milliseconds(1);
    timing.laterRetryWait = std::chrono::milliseconds(1);
    ApiClient client(base, network, database, timing);
    TokenStorage tokens(std::make_shared<CredentialStore>(std::make_shared<test::FakeCredentialBackend>()));
    AuthApiService authApi(client);
    RemoteAuthRepository auth(authApi, tokens, database);
    TablesApiService tablesApi(client);
    TicketsApiService ticketsApi(client);
    RemoteTablesRepository tablesRemote(tablesApi, auth.accessTokenProvider());
    RemoteTicketsRepository remote(ticketsApi, auth.accessTokenProvider());
    OfflineFirstTablesRepository tables(tablesRemote, database);
    OfflineFirstTicketsRepository tickets(database, remote, tables);

    await(database.initialize());
    await(auth.login(u"ayse.yilmaz@lezzetduragi.com.tr"_s, u"Lezzet-Ayse-2024"_s, false));
    const QString token = *await(auth.accessToken());

    // The tables (40 in a full run), each with an open order of three server lines, prefetched.
    QList<RestaurantTable> list = await(tablesApi.list(token));
    // Fills up what the server already has: with 12 tables there, the loop adds "BENCH 13" to
    // "BENCH 40".
    for (qsizetype i = list.size(); i < tableCount; ++i)
        await(tablesApi.save(4, std::nullopt, u"BENCH %1"_s.arg(i + 1), token));
    // Read again because the new tables' ids are needed; the cut applies when the server has more
    // tables than asked for.
    list = await(tablesApi.list(token)).mid(0, tableCount);
    QList<qint64> ids;
    for (const RestaurantTable &table : list) {
        ids << table.id;
        TicketSnapshot snapshot = await(remote.showTable(table.id));
        // The edits below take the lines at 0, 1 and 2, so each table needs at least three. A
        // table that already has them gets no more.
        while (snapshot.items.size() < 3)
            snapshot = await(remote.addItem(table.id, 113, std::nullopt, {}, QString(), 2, 1));
    }
    await(tables.list()); // the cached table list that every saved ticket updates
    await(tickets.prepareOfflineData(ids));

    // 25 offline edits a table: adds, quantities, customizations, a delete, order information,
    // payments (the last one of all that remains) and the close.
    ConnectionAvailability::instance().setInternetAvailable(false);
    // Counts the calls made here, in the map's sorted order, while the queued total comes from the
    // database; the report shows both.
    std::map<QString, int> kinds;
    const Phase edits = measure([&] {
        for (qint64 tableId : ids) {
            TicketSnapshot snapshot = await(tickets.showTable(tableId));
            const qint64 a = snapshot.items.at(0).id, b = snapshot.items.at(1).id, c = snapshot.items.at(2).id;
            const qint64 order = snapshot.order->id;
            // Of the twelve adds, 3, 7 and 11 carry a variant and options. The other nine go
            // through three plain products, with a note from the fourth add on, such as "not 4".
            for (int i = 0; i < 12; ++i) {
                if (i % 4 == 3)
                    await(tickets.addItem(tableId, 104, 12, {34, 32}, u"az pişmiş"_s, 2));
                else
                    await(tickets.addItem(tableId, QList<qint64>{113, 115, 116}.at(i % 4), std::nullopt, {},
                                          i < 4 ? QString() : u"not %1"_s.arg(i), 2, 1 + i % 2));
                ++kinds[u"ticket_add"_s];
            }
            for (int q = 2; q <= 4; ++q, ++kinds[u"ticket_quantity"_s])
                await(tickets.updateQuantity(a, q));
            for (int n = 1; n <= 3; ++n, ++kinds[u"ticket_customize"_s])
                await(tickets.customizeItem(b, std::nullopt, {}, u"not %1"_s.arg(n)));
            await(tickets.deleteItem(c));
            ++kinds[u"ticket_delete"_s];
            for (int m = 3; m <= 4; ++m, ++kinds[u"ticket_meta"_s])
                await(tickets.updateMeta(order, m, u"Ali"_s, u"masa %1"_s.arg(tableId)));
            await(tickets.payAmount(order, u"cash"_s, 50));
            await(tickets.payAmount(order, u"cash"_s, 50));
            // The snapshot from the start of the loop is a copy without the edits made since, so
            // the rest is read anew after the two payments of 50.
            const double remaining = await(tickets.showTable(tableId)).order->remaining;
            await(tickets.payAmount(order, u"credit_card"_s, remaining));
            kinds[u"ticket_pay_amount"_s] += 3;
            await(tickets.close(order));
            ++kinds[u"ticket_close"_s];
        }
    });
    // Has to be read before syncPending(), as the exit code compares the replayed count with it.
    const qsizetype queued = await(database.pendingOperations(7)).size();

    ConnectionAvailability::instance().setInternetAvailable(true);
    int replayed = 0;
    const Phase sync = measure([&] { replayed = await(tickets.syncPending()); });
    const qsizetype left = await(database.pendingOperations(7)).size();

    // Asks the server through the remote repository, not the offline one, so this shows what
    // really arrived there.
    int stillOpen = 0;
    for (qint64 tableId : ids)
        stillOpen += await(remote.showTable(tableId)).order ? 1 : 0;

    std::printf("offline operations queued: %lld (", static_cast<long long>(queued));
    for (const auto &[kind, n] : kinds)
        std::printf(" %s %d", qPrintable(kind), n);
    std::printf(" )\n");
    // Both lines divide the whole time of the phase: 1,200 ms with 300 ms in SQLite prints 25%.
    std::printf("offline edits:  %8.1f ms, %.3f ms an operation, SQLite %.1f ms (%.0f%%, %lld statements)\n",
                edits.milliseconds, edits.milliseconds / double(queued), edits.sqliteMilliseconds,
                100 * edits.sqliteMilliseconds / edits.milliseconds, static_cast<long long>(edits.statements));
    std::printf("syncPending:    %8.1f ms, %.3f ms an operation, SQLite %.1f ms (%.0f%%, %lld statements)\n",
                sync.milliseconds, sync.milliseconds / double(replayed), sync.sqliteMilliseconds,
                100 * sync.sqliteMilliseconds / sync.milliseconds, static_cast<long long>(sync.statements));
    std::printf("replayed %d, left %lld, orders still open %d, goal under 5000 ms: %s\n", replayed,
                static_cast<long long>(left), stillOpen, sync.milliseconds < 5000 ? "met" : "missed");
    bench::printResult("offline edits", "time", edits.milliseconds);
    bench::printResult("syncPending", "time", sync.milliseconds, 5000);

    server.kill();
    server.waitForFinished();
    // 0 when the whole queue was replayed and no order is open, 2 when the counts disagree; 1
    // stands for a failed start or an exception. A missed time goal changes only the printed text.
    return replayed == queued && left == 0 && stillOpen == 0 ? 0 : 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // Needs the application object above, which holds the arguments. --small wins over a number,
    // and text that is no number reads as 0 and is raised to 1.
    const QStringList arguments = bench::positionalArguments();
    if (bench::smallRun())
        tableCount = 2;
    else if (!arguments.isEmpty())
        tableCount = std::max(1, arguments.first().toInt());
    // An exception skips the kill() in run(), but the QProcess destructor ends the server while
    // the stack unwinds.
    try {
        return run();
    } catch (const ApiException &error) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(error.message));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
    }
    return 1;
}
