// Times of the tables overview with 200 tables and of the offline table list read.
// Run: QT_QPA_PLATFORM=offscreen build/bench/bench_tables [--small]

#include "bench_arguments.h"
#include "bench_result.h"

#include "core/network/api_client.h"
#include "core/network/connection_availability.h"
#include "core/storage/local_database.h"
#include "features/tables/data/offline_first_tables_repository.h"
#include "features/tables/data/remote_tables_repository.h"
#include "features/tables/data/tables_api_service.h"
#include "features/tables/presentation/table_management_page.h"
#include "features/tables/presentation/tables_controller.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace velnora;
using namespace Qt::StringLiterals;

namespace {

// Times two things apart: building and repainting the overview page from a repository that answers
// from memory, then reading a cached list through the real offline repository and SQLite. The same
// generated tables feed both parts. The sizes are plain globals that main() lowers for a small
// run, which must happen before any table is generated.
int tableCount = 200;
int rounds = 15;

// Every third table is occupied: table 3 has two persons, a total of 376.5 and open order 1003,
// while tables 1 and 2 stay empty.
QList<RestaurantTable> manyTables()
{
    QList<RestaurantTable> tables;
    for (int i = 1; i <= tableCount; ++i) {
        RestaurantTable table;
        table.id = i;
        table.name = u"SALON %1"_s.arg(i);
        table.capacity = 4;
        table.rank = i;
        table.occupied = i % 3 == 0;
        table.personCount = table.occupied ? 2 : 0;
        table.total = table.occupied ? 125.5 * i : 0;
        if (table.occupied)
            table.openOrderId = 1000 + i;
        tables.append(table);
    }
    return tables;
}

// Answers without network or database, so the page's own work dominates the times. The tables are
// generated when the object is made, with the tableCount of that moment.
class ReadyRepository : public OfflineFirstTablesRepository {
public:
    QCoro::Task<QList<RestaurantTable>> list() override
    {
        QList<RestaurantTable> copy = tables;
        co_return copy;
    }
    QList<RestaurantTable> tables = manyTables();
};

// render() draws before it returns, so the timer can be read right after it, without waiting for a
// paint event from the window system.
void paint(QWidget &widget)
{
    QImage frame(widget.size(), QImage::Format_ARGB32_Premultiplied);
    widget.render(&frame);
}

// Takes the list by value to sort it. With 15 rounds the median is the sample at index 7. No goal
// is passed, so the script line says "none".
void report(const char *what, QList<qint64> times)
{
    std::sort(times.begin(), times.end());
    std::printf("%-52s median %6.2f ms  min %6.2f ms  max %6.2f ms\n", what, times.at(times.size() / 2) / 1e6,
                times.first() / 1e6, times.last() / 1e6);
    bench::printResult(what, "median", times.at(times.size() / 2) / 1e6);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (bench::smallRun()) {
        tableCount = 12;
        rounds = 1;
    }

    ReadyRepository repository;
    TablesController controller(repository);
    // Loaded before the first round, so each page is built on a controller that already has its
    // tables.
    QCoro::waitFor(controller.load());

    QList<qint64> construction, rebuild;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        TableManagementPage page(PanelPalette(false), {}, {}, &controller, {});
        page.resize(1300, 820);
        page.show();
        paint(page);
        construction.append(timer.nsecsElapsed());

        // Starts again from zero, so the reload does not include the construction. The page lives
        // on until the round ends.
        timer.restart();
        QCoro::waitFor(controller.load(true));
        paint(page);
        rebuild.append(timer.nsecsElapsed());
    }
    report("overview: construction to first painted frame", construction);
    report("overview: forced reload to the painted frame", rebuild);

    // The offline read: the internet flag is off, so the client fails at once and the list comes
    // from the scope's cache entry.
    QTemporaryDir dir;
    LocalDatabase database(dir.path() + u"/velnora_offline.db"_s);
    QCoro::waitFor(database.initialize());
    // The same scope as in putCache() below, so that the entry belongs to the active scope.
    QCoro::waitFor(database.setActiveScope(7));
    QJsonObject entry;
    entry.insert(u"tables"_s, [] {
        QJsonArray array;
        for (const RestaurantTable &table : manyTables())
            array.append(table.toJson());
        return array;
    }());
    QCoro::waitFor(database.putCache(7, OfflineFirstTablesRepository::cacheKey, entry));
    QNetworkAccessManager network;
    ApiClient client(QUrl(u"http://127.0.0.1:9/velnora/v1"_s), network, database);
    TablesApiService api(client);
    // The lambda captures nothing, so its coroutine does not depend on the lambda object staying
    // alive.
    RemoteTablesRepository remote(api, []() -> QCoro::Task<std::optional<QString>> {
        co_return std::optional<QString>(u"token"_s);
    });
    OfflineFirstTablesRepository offline(remote, database);
    ConnectionAvailability::instance().setInternetAvailable(false);
    QList<qint64> reads;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const QList<RestaurantTable> tables = QCoro::waitFor(offline.list());
        reads.append(timer.nsecsElapsed());
        // Stops with an error when the list is short, as the time of an empty or partial read
        // would look like a good result.
        if (tables.size() != tableCount) {
            std::fprintf(stderr, "the offline list has %lld tables\n", qlonglong(tables.size()));
            return 1;
        }
    }
    report(qPrintable(u"offline list of %1 cached tables"_s.arg(tableCount)), reads);
    return 0;
}
