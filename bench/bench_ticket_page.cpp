// Opening a ticket of 200 lines from the local cache with the internet flag off: from the ticket
// screen's construction to the first painted frame of the loaded screen (goal: under 50 ms).
// Each round uses a new tickets repository, so the ticket is read from SQLite every time.
// Run: QT_QPA_PLATFORM=offscreen build/bench/bench_ticket_page [--small]

#include "bench_arguments.h"
#include "bench_result.h"

#include "core/network/api_client.h"
#include "core/network/connection_availability.h"
#include "core/storage/local_database.h"
#include "features/orders/data/orders_repository.h"
#include "features/printing/presentation/printer_controller.h"
#include "features/printing/services/print_service.h"
#include "features/tables/data/offline_first_tables_repository.h"
#include "features/tables/data/offline_first_tickets_repository.h"
#include "features/tables/data/remote_tables_repository.h"
#include "features/tables/data/remote_tickets_repository.h"
#include "features/tables/data/tables_api_service.h"
#include "features/tables/data/tickets_api_service.h"
#include "features/tables/presentation/ticket_controller.h"
#include "features/tables/presentation/ticket_page.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

using namespace velnora;
using namespace Qt::StringLiterals;

namespace {

// Writes one generated ticket into a fresh database, then opens the ticket page on it again and
// again at two window widths. Each round drives the event loop itself until the page's controller
// says the ticket is loaded, draws the page into an image and takes the time. The printing and
// orders services are stubs that the page needs only to be constructed. A load error or a wrong
// number of lines ends the run with 1, so no time is reported for a page that did not show the
// whole ticket.
int lineCount = 200;
int rounds = 15;
// Ties three places together: the ticket itself, its cache key and the preview the page is opened
// with. If one differed, the page would look for a ticket that was never stored.
constexpr qint64 tableId = 12;
// Used both to activate the scope and to store the entry, which have to agree.
constexpr qint64 scope = 7;

// Builds the ticket in memory with sums that agree with its lines. It reads lineCount, so main()
// has to set the size first.
TicketSnapshot bigTicket()
{
    TicketSnapshot snapshot;
    snapshot.table = TicketTable{tableId, u"SALON 12"_s, 6, 12};
    snapshot.emptyTables = {EmptyRestaurantTable{13, u"SALON 13"_s}};
    for (int c = 1; c <= 8; ++c)
        snapshot.catalog.categories.append(TicketCategory{c, u"Kategori %1"_s.arg(c), c});
    // The categories go round from 1 to 8: product 7 falls in category 8, product 8 in category 1
    // again.
    for (int p = 1; p <= 60; ++p) {
        TicketProduct product;
        product.id = p;
        product.categoryId = 1 + p % 8;
        product.categoryName = u"Kategori %1"_s.arg(product.categoryId);
        product.title = u"Ürün %1"_s.arg(p);
        product.price = 40 + p;
        snapshot.catalog.products.append(product);
    }
    TicketOrder order;
    order.id = 900;
    order.tableId = tableId;
    order.orderCode = u"ORD-900"_s;
    order.personCount = 6;
    order.openedAt = u"15.12.2026 12:00"_s;
    for (int i = 1; i <= lineCount; ++i) {
        TicketItem line;
        line.id = 10000 + i;
        line.productId = 1 + i % 60;
        line.productName = u"Ürün %1"_s.arg(line.productId);
        line.quantity = 1 + i % 3;
        line.unitPrice = 40 + line.productId;
        line.total = double(line.quantity) * line.unitPrice;
        // One line in four has a variant, two options on lines of their own and a note, so the
        // page lays out both short and long rows: 50 long ones of 200.
        if (i % 4 == 0) {
            line.variantName = u"Büyük"_s;
            line.optionNames = u"Şekersiz\nSütlü"_s;
            line.note = u"Az pişmiş"_s;
        }
        line.isPaid = i % 10 == 0;
        order.subtotal += line.total;
        snapshot.items.append(line);
    }
    order.total = order.subtotal;
    order.remaining = order.subtotal;
    snapshot.order = order;
    return snapshot;
}

// Reports no printers and prints nothing; both calls finish at once, so they add no waiting to the
// load.
class NoPrinting : public PrintService {
public:
    QCoro::Task<QList<InstalledPrinter>> listPrinters() override { co_return QList<InstalledPrinter>{}; }
    QCoro::Task<bool> directPrint(QString, PrintLayoutCallback, QString, PageFormat, std::shared_ptr<PrintAbort>) override
    {
        co_return false;
    }
};

// These methods are no coroutines, as they have no co_return, so a call throws on the spot instead
// of returning a task that holds the error. A page that began to use orders while opening would
// show up at once.
class NoOrders : public OrdersRepository {
public:
    QCoro::Task<QList<OrderPreview>> active() override { throw std::logic_error("unused"); }
    QCoro::Task<OrderEventBatch> events(qint64, bool) override { throw std::logic_error("unused"); }
    QCoro::Task<QList<OrderPreview>> history() override { throw std::logic_error("unused"); }
    QCoro::Task<QList<OrderPreview>> returns() override { throw std::logic_error("unused"); }
    QCoro::Task<OrderStatusResult> updateStatus(qint64, int, bool) override { throw std::logic_error("unused"); }
    QCoro::Task<void> markPrinted(qint64) override { throw std::logic_error("unused"); }
    QCoro::Task<RejectionOptions> rejectionOptions(qint64) override { throw std::logic_error("unused"); }
    QCoro::Task<void> reject(qint64, OrderRejection) override { throw std::logic_error("unused"); }
    QCoro::Task<QList<OrderPreview>> tableOrders(qint64) override { throw std::logic_error("unused"); }
};

// Goes only into the printed result line; a slower median does not change the exit code.
constexpr double goalMs = 50; // to the first frame

// Samples are nanoseconds, divided by 1e6 for milliseconds. The copy is sorted, and the middle one
// of 15 is at index 7.
void report(const char *what, QList<qint64> times)
{
    std::sort(times.begin(), times.end());
    std::printf("%-60s median %6.2f ms  min %6.2f ms  max %6.2f ms\n", what, times.at(times.size() / 2) / 1e6,
                times.first() / 1e6, times.last() / 1e6);
    bench::printResult(what, "median", times.at(times.size() / 2) / 1e6, goalMs);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (bench::smallRun()) {
        lineCount = 20;
        rounds = 1;
    }

    QTemporaryDir dir;
    LocalDatabase database(dir.path() + u"/velnora_offline.db"_s);
    QCoro::waitFor(database.initialize());
    QCoro::waitFor(database.setActiveScope(scope));
    // Stored as JSON, so each round also pays for parsing the ticket back, as a real offline start
    // would.
    QCoro::waitFor(database.putCache(scope, OfflineFirstTicketsRepository::cacheKey(tableId), bigTicket().toJson()));

    // A port nobody listens on; with the internet flag off no request is even tried.
    QNetworkAccessManager network;
    ApiClient client(QUrl(u"http://127.0.0.1:9/velnora/v1"_s), network, database);
    // Shared by both remote repositories. It captures nothing, so the coroutine needs nothing from
    // the lambda object.
    auto token = []() -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(u"token"_s); };
    TablesApiService tablesApi(client);
    TicketsApiService ticketsApi(client);
    RemoteTablesRepository tablesRemote(tablesApi, token);
    RemoteTicketsRepository ticketsRemote(ticketsApi, token);
    OfflineFirstTablesRepository tables(tablesRemote, database);
    // Set before the first page is built, as opening a page starts its load.
    ConnectionAvailability::instance().setInternetAvailable(false);

    NoPrinting printing;
    PrinterController printer(printing);
    NoOrders orders;
    TablePreview table;
    table.id = tableId;
    table.name = u"Salon 12"_s;
    table.capacity = 6;

    // Each width collects its own samples and gets its own report.
    for (const int width : {1300, 650}) {
        QList<qint64> times;
        for (int round = 0; round < rounds; ++round) {
            // Made before the timer starts, so its construction is not counted, and declared
            // before the page, so it outlives the page that refers to it.
            OfflineFirstTicketsRepository repository(database, ticketsRemote, tables);
            QElapsedTimer timer;
            timer.start();
            TicketPage page(table, PanelPalette(false), {}, repository, {}, printer, orders);
            page.resize(width, 860);
            page.show();
            // The load goes on only while events are processed. processEvents() returns as soon as
            // nothing is pending, and after about 5 ms at the latest, so the end of the load is
            // noticed quickly.
            while (page.controller()->status() != TicketLoadStatus::loaded) {
                // Without this check a failed load would never reach the loaded state and the loop
                // would not end.
                if (page.controller()->status() == TicketLoadStatus::error) {
                    std::fprintf(stderr, "the ticket did not load: %s\n",
                                 qPrintable(page.controller()->errorMessage().value_or(QString())));
                    return 1;
                }
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            // This line is printed inside the timed span, so with BENCH_SPLIT set the samples
            // include the cost of printing it.
            if (qEnvironmentVariableIsSet("BENCH_SPLIT"))
                std::printf("loaded after %.2f ms\n", timer.nsecsElapsed() / 1e6);
            QImage frame(page.size(), QImage::Format_ARGB32_Premultiplied);
            // Draws the page at once and in full; the sample is taken right after it.
            page.render(&frame);
            times.append(timer.nsecsElapsed());
            // The sample is already stored, so the second drawing does not count. The printed
            // times all run from the start of the round: 30 ms and then 36 ms mean that drawing
            // again took 6 ms.
            if (qEnvironmentVariableIsSet("BENCH_SPLIT")) {
                std::printf("painted after %.2f ms\n", timer.nsecsElapsed() / 1e6);
                page.render(&frame);
                std::printf("painted again after %.2f ms\n", timer.nsecsElapsed() / 1e6);
            }
            // Checked after the timing, so the check costs the sample nothing.
            if (page.controller()->snapshot()->items.size() != lineCount) {
                std::fprintf(stderr, "the ticket has %lld lines\n",
                             qlonglong(page.controller()->snapshot()->items.size()));
                return 1;
            }
        }
        // The measure's name holds the line count and the width, so a small run reports as
        // "20-line ticket" and does not mix with the full one. The temporary text lives until
        // report() returns.
        report(qPrintable(u"%1-line ticket from the cache, %2 wide: to first frame"_s.arg(lineCount).arg(width)),
               times);
    }
    ConnectionAvailability::instance().reset();
    return 0;
}
