// Times of the bulk price page over 1,000 products in 20 categories of 5 variants, at 1300×820:
// construction to the end of the first paint, then sorts and scroll jumps to the end of the next
// paint. Run from an optimised tree: QT_QPA_PLATFORM=offscreen build-bench/bench/products/bench_bulk_price_page [--small]

#include "bench_arguments.h"
#include "bench_result.h"

#include "core/theme/app_theme.h"
#include "core/widgets/data_table.h"
#include "features/products/presentation/bulk_price_page.h"
#include "features/products/presentation/bulk_prices_controller.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

using namespace velnora;
using namespace Qt::StringLiterals;

namespace {

// Not constexpr, because main lowers it for a small run. That must happen before MemoryRepository
// is constructed, since its grid is built from this value once.
int productCount = 1000;
constexpr int categoryCount = 20;
constexpr int variantsPerCategory = 5;
int runs = 20;

BulkPricesSnapshot largeGrid()
{
    BulkPricesSnapshot grid;
    // Ids run on across the categories, so category c owns ids (c - 1) * 5 + 1 to c * 5: category
    // 3 has 11 to 15. The price keys below are computed from this order, so both loops must change
    // together.
    qint64 variantId = 1;
    for (int c = 1; c <= categoryCount; ++c) {
        for (int v = 1; v <= variantsPerCategory; ++v)
            grid.variants.append({variantId++, c, u"Boy %1"_s.arg(v)});
    }
    for (int p = 1; p <= productCount; ++p) {
        const int category = (p - 1) % categoryCount + 1;
        BulkPriceProduct product;
        product.id = p;
        product.categoryId = category;
        product.categoryName = u"Kategori %1"_s.arg(category);
        product.title = p % 20 == 0 ? u"Adana Kebap %1"_s.arg(p) : u"Ürün %1"_s.arg(p);
        // Product 3 is in category 3, so its first key is 2 * 5 + 0 + 1 = 11 and its first price
        // 40 + 21 % 400 = 61. Prices stay between 40 and 439.
        for (int v = 0; v < variantsPerCategory; ++v)
            product.prices.insert((category - 1) * variantsPerCategory + v + 1, 40.0 + (p * 7 + v * 13) % 400);
        grid.products.append(product);
    }
    return grid;
}

class MemoryRepository : public BulkPricesRepository {
public:
    QCoro::Task<BulkPricesSnapshot> list() override
    {
        BulkPricesSnapshot copy = grid;
        co_return copy;
    }
    // Ignores the entries and answers with the unchanged grid.
    QCoro::Task<std::optional<BulkPricesSnapshot>> save(QList<BulkPriceEntry>) override
    {
        std::optional<BulkPricesSnapshot> copy = grid;
        co_return copy;
    }
    BulkPricesSnapshot grid = largeGrid();
};

// Notes each paint event of the watched widget.
class PaintWatcher : public QObject {
public:
    // The filter runs before the widget gets the event, so the flag goes up before the painting is
    // done. Returning false lets the painting go ahead.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
    bool painted = false;
};

// Runs events until the page has been painted; the frame it belongs to is then complete.
void waitForPaint(PaintWatcher &watcher)
{
    // The flag is tested after processEvents returns, so the painting itself falls within the
    // measured time. Without a paint event the loop does not end, so callers must first cause one.
    while (!watcher.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    watcher.painted = false;
}

// Times are kept in nanoseconds, the goal in milliseconds; report converts.
struct Series {
    const char *what;
    double goalMs;
    QList<qint64> times;
};

void report(const Series &series)
{
    QList<qint64> times = series.times;
    std::sort(times.begin(), times.end());
    // With an even count this is the upper of the two middle values: index 10 of 20. The list must
    // not be empty.
    const double median = times.at(times.size() / 2) / 1e6;
    const double worst = times.last() / 1e6;
    std::printf("%-44s median %7.2f ms  worst %7.2f ms  goal < %3.0f ms  %s\n", series.what, median, worst,
                series.goalMs, median < series.goalMs ? "met" : "MISSED");
    bench::printResult(series.what, "median", median, series.goalMs);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    AppTheme::light().apply(app); // loads the app's fonts
    if (bench::smallRun()) {
        productCount = 40;
        runs = 1;
    }

    MemoryRepository repository;
    BulkPricesController controller(repository);
    // Loaded before any clock starts, so this load is not part of the construction times.
    QCoro::waitFor(controller.load());

    QWidget window;
    window.resize(1300, 820);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The empty window is shown first, which keeps its own creation out of the first run.
    window.show();
    QCoreApplication::processEvents();

    Series construction{"construction to the end of the first paint", 100, {}};
    Series sortOnce{"sort by \"Varyant Fiyatları\"", 30, {}};
    Series sortAgain{"sort by \"Varyant Fiyatları\" again", 30, {}};
    Series toMiddle{"scroll jump to the middle", 30, {}};
    Series toEnd{"scroll jump to the end", 30, {}};
    int liveFields = 0;
    for (int run = 0; run < runs; ++run) {
        PaintWatcher watcher;
        QElapsedTimer timer;
        timer.start();
        auto *page = new BulkPricePage(PanelPalette(false), {}, &controller);
        page->installEventFilter(&watcher);
        layout->addWidget(page);
        page->show();
        waitForPaint(watcher);
        construction.times.append(timer.nsecsElapsed());
        liveFields = page->liveFieldCount();

        QHeaderView *header = page->table()->header();
        for (Series *series : {&sortOnce, &sortAgain}) {
            timer.restart();
            emit header->sectionClicked(2);
            // The watcher is installed on the page alone, so a repaint of just the table inside it
            // would go unnoticed. This update makes sure the page gets a paint event too.
            page->update();
            waitForPaint(watcher);
            series->times.append(timer.nsecsElapsed());
        }
        QScrollBar *bar = page->table()->view()->verticalScrollBar();
        // Both targets are computed before the first jump, so the end position is the maximum as
        // it was then.
        for (auto [series, value] : {std::pair{&toMiddle, bar->maximum() / 2}, std::pair{&toEnd, bar->maximum()}}) {
            timer.restart();
            bar->setValue(value);
            page->update();
            waitForPaint(watcher);
            series->times.append(timer.nsecsElapsed());
        }
        // Deleting the page also takes it out of the layout, so the next run starts with an empty
        // window.
        delete page;
        QCoreApplication::processEvents();
    }

    std::printf("bulk price page, %d products × %d variants, 1300×820, %d runs, %d live fields in view\n",
                productCount, variantsPerCategory, runs, liveFields);
    for (const Series *series : {&construction, &sortOnce, &sortAgain, &toMiddle, &toEnd})
        report(*series);
    return 0;
}
