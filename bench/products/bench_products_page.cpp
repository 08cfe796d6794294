// Times of the products page at 1300 by 820 over 1,000 products whose images live on the
// in-process stand-in: construction to the end of the first paint, then a search typed at once,
// the search cleared and a sort by price, each to the end of the next paint.
// Run: QT_QPA_PLATFORM=offscreen build/bench/products/bench_products_page [--small]

#include "bench_arguments.h"
#include "bench_result.h"

#include "core/network/network_image_loader.h"
#include "core/theme/app_fonts.h"
#include "core/widgets/data_table.h"
#include "features/products/presentation/categories_controller.h"
#include "features/products/presentation/products_controller.h"
#include "features/products/presentation/products_management_page.h"
#include "standin_catalog.h"
#include "standin_routes.h"
#include "standin_server.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QPaintEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace velnora;
using namespace Qt::StringLiterals;

namespace {

int productCount = 1000; // every twentieth is found by the search
constexpr int categoryCount = 20;
int runs = 20;

// Serves the list from memory without suspending. The writing calls change nothing, as the
// benchmark just reads.
class MemoryCategories : public CategoriesRepository {
public:
    QList<ProductCategory> categories;
    QCoro::Task<QList<ProductCategory>> list() override
    {
        QList<ProductCategory> copy = categories;
        co_return copy;
    }
    QCoro::Task<std::optional<ProductCategory>> create(QString, qint64, bool) override { co_return std::nullopt; }
    QCoro::Task<std::optional<ProductCategory>> update(qint64, QString, qint64, bool) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<void> remove(qint64) override { co_return; }
    QCoro::Task<void> reorder(QList<qint64>) override { co_return; }
};

// The counterpart for products: main fills the snapshot before the controller loads it, and each
// list() hands out a copy.
class MemoryProducts : public ProductsRepository {
public:
    ProductsSnapshot snapshot;
    QCoro::Task<ProductsSnapshot> list() override
    {
        ProductsSnapshot copy = snapshot;
        co_return copy;
    }
    QCoro::Task<std::optional<ProductItem>> create(qint64, QString, QString, double, bool, QList<qint64>,
                                                   std::optional<QByteArray>) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<ProductItem>> update(qint64, qint64, QString, QString, double, bool, QList<qint64>,
                                                   std::optional<QByteArray>) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<void> remove(qint64) override { co_return; }
    QCoro::Task<void> reorder(QList<qint64>) override { co_return; }
};

// Ends a measurement once a widget of the page has been painted and the frame has gone out.
class PaintWatch : public QObject {
public:
    // While this is null no paint counts, even when armed.
    QWidget *page = nullptr;
    bool armed = false;
    bool done = false;

    // Call this before the action to be measured. A paint that arrives unarmed is ignored, and a
    // done flag left from the previous step would end the next wait at once.
    void arm()
    {
        armed = true;
        done = false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter is installed on the application and so sees the events of all its objects,
        // the outer window included. Hence the checks for a widget and for its place in the page.
        if (armed && event->type() == QEvent::Paint && page && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            // A child's paint counts as well, since a search or a sort may repaint just a part of
            // the page.
            if (widget == page || page->isAncestorOf(widget)) {
                // Disarming at the first paint means one timer per measurement, however many
                // widgets the frame paints.
                armed = false;
                // The rest of this frame is painted and flushed before the next turn of the loop.
                QTimer::singleShot(0, this, [this] { done = true; });
            }
        }
        return false;
    }
};

// The clock must have been started by the caller before the action; the result is in milliseconds.
// The loop sleeps between events and is ended by the timer that the filter queues, so a step that
// paints nothing would wait without end.
double waitForPaint(PaintWatch &watch, const QElapsedTimer &clock)
{
    while (!watch.done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return clock.nsecsElapsed() / 1e6;
}

// Lets image downloads and the repaints they bring end before the next measurement.
void settle(NetworkImageLoader &loader)
{
    QElapsedTimer quiet;
    quiet.start();
    // Ends after 60 ms in which no download was seen in flight. If the last one is seen 200 ms
    // after the start, the loop runs until about 260 ms, which leaves time for the repaint that
    // the image brings.
    while (loader.downloadsInFlight() > 0 || quiet.elapsed() < 60) {
        if (loader.downloadsInFlight() > 0)
            quiet.restart();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

void report(const char *what, QList<double> times, double goal)
{
    std::sort(times.begin(), times.end());
    // Averages the two middle values: indexes 10 and 9 for 20 runs, and index 0 twice for a single
    // run. The list must not be empty.
    const double median = (times.at(times.size() / 2) + times.at((times.size() - 1) / 2)) / 2;
    std::printf("%-44s median %7.2f ms   worst %7.2f ms   goal < %.0f ms   %s\n", what, median, times.last(), goal,
                median < goal ? "ok" : "OVER");
    bench::printResult(what, "median", median, goal);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    AppFonts::ensureLoaded();
    if (bench::smallRun()) {
        productCount = 40;
        runs = 1;
    }

    // Declared before the image loader and therefore destroyed after it, so the server outlives
    // its client.
    standin::StandinServer server;
    standin::registerSampleApi(server);
    if (server.start() == 0) {
        std::fputs("the stand-in did not start\n", stderr);
        return 1;
    }
    static const char *const files[] = {"mercimek.jpg", "ezogelin.png", "adana.webp", "urfa.jpg", "iskender.png",
                                        "kiymali.webp", "karisik.jpg", "ayran.png", "kunefe.webp", "baklava.jpg"};
    // Built after the server has started, because the image addresses depend on its origin.
    const QString images = server.origin() + standin::StandinCatalog::uploadsPath();

    MemoryCategories categories;
    for (int c = 1; c <= categoryCount; ++c)
        categories.categories.append(ProductCategory{c, u"KATEGORİ %1"_s.arg(c), c, true});
    MemoryProducts products;
    for (int id = 1; id <= productCount; ++id) {
        ProductItem item;
        item.id = id;
        // Deals the products out in turn: id 20 goes to category 20, id 21 to category 1 again.
        item.categoryId = 1 + (id - 1) % categoryCount;
        item.categoryName = u"KATEGORİ %1"_s.arg(item.categoryId);
        // The search for "kebap" and the row check after it depend on this pattern: 1,000 products
        // give 50 matches, a small run of 40 gives 2.
        item.title = id % 20 == 0 ? u"Adana Kebap %1"_s.arg(id) : u"Ürün %1 Porsiyon"_s.arg(id);
        item.description = u"Açıklama"_s;
        item.rank = id;
        // Spreads the prices from 20.5 to 519.5 out of id order, so that sorting has to move rows.
        // Id 1 costs 57.5, as does id 501, since the pattern repeats after 500 products.
        item.price = 20 + (id * 37) % 500 + 0.5;
        item.isActive = id % 7 != 0;
        item.optionCategoryIds = {1, 2};
        // The ten files are shared, but the query makes each product's address different, so
        // products do not share an image by address.
        item.imageUrl = images + QString::fromLatin1(files[id % 10]) + u"?p=%1"_s.arg(id);
        products.snapshot.products.append(item);
    }
    products.snapshot.optionGroups = {{1, u"Acı Seviyesi"_s}, {2, u"Soslar"_s}};
    CategoriesController categoriesController(categories);
    ProductsController productsController(products);
    QCoro::waitFor(categoriesController.load());
    QCoro::waitFor(productsController.load());
    NetworkImageLoader loader;

    QWidget window;
    window.resize(1300, 820);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.show();
    QCoreApplication::processEvents();

    PaintWatch watch;
    app.installEventFilter(&watch);
    QList<double> construction, search, cleared, sorted;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        // Arming comes before construction, and the pointer is set before show(), so the first
        // paint of the finished page is the one that counts.
        watch.page = nullptr;
        watch.arm();
        clock.start();
        auto *page = new ProductsManagementPage(PanelPalette(false), &categoriesController, &productsController,
                                                &loader);
        watch.page = page;
        layout->addWidget(page);
        page->show();
        construction << waitForPaint(watch, clock);
        // Images requested by the first paint are still arriving here. Their repaints would
        // otherwise end the search measurement before the search result is drawn.
        settle(loader);

        // Found by object name, so this string must match the name that the page gives the field.
        auto *field = page->findChild<QLineEdit *>(u"productManagementSearchField"_s);
        watch.arm();
        clock.restart();
        // The whole word arrives as a single text change, not as five keystrokes.
        field->setText(u"kebap"_s);
        search << waitForPaint(watch, clock);
        // Checked after the clock has been read, so it costs no measured time. It stops the
        // benchmark when the search did not filter as expected, since its times would mean
        // nothing.
        if (page->table()->rowCount() != productCount / 20) {
            std::fprintf(stderr, "the search found %d rows\n", page->table()->rowCount());
            return 1;
        }
        settle(loader);

        watch.arm();
        clock.restart();
        field->clear();
        cleared << waitForPaint(watch, clock);
        settle(loader);

        watch.arm();
        clock.restart();
        // The column is looked up by key, so moving columns does not break this step. The search
        // is already cleared, so the sort covers all products.
        emit page->table()->header()->sectionClicked(page->table()->columnIndex(u"price"_s));
        sorted << waitForPaint(watch, clock);
        settle(loader);

        // Cleared before the delete so that the filter holds no pointer to a destroyed page.
        watch.page = nullptr;
        delete page;
        QCoreApplication::processEvents();
    }

    std::printf("products page, %d products in %d categories, 1300x820, %d runs\n", productCount, categoryCount,
                runs);
    report("construction to first paint", construction, 100);
    report("search \"kebap\" to next paint", search, 30);
    report("search cleared to next paint", cleared, 30);
    report("sort by \"Fiyatlar\" to next paint", sorted, 30);
    return 0;
}
