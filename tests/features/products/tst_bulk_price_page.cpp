/*
 * Tests the bulk price page with a real controller over an in-memory repository. `Fixture` loads a
 * grid, shows the page and types, saves and sorts through mouse and key events. Typed text that
 * reads as a price becomes the draft of its "product:variant" key; a save sends the pairs through
 * the controller, and the grid in the answer refills the drafts. Answers come through the event
 * loop, so tests wait for saving and loading to end before they compare.
 */
#include "core/network/api_exception.h"
#include "core/theme/app_theme.h"
#include "core/widgets/data_table.h"
#include "core/widgets/error_retry_view.h"
#include "core/widgets/spinner.h"
#include "features/products/presentation/bulk_price_page.h"
#include "features/products/presentation/bulk_prices_controller.h"

#include "await_result.h"
#include "catalog_page_fakes.h"
#include "screenshot.h"
#include "test_main.h"

#include <QCoroTimer>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>

#include <deque>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

// Categories 1 (three variants), 2 (one) and 3 (none); product 1 has no price for variant 13.
BulkPricesSnapshot sampleGrid()
{
    BulkPricesSnapshot grid;
    // Variant 21 stands between those of category 1, so picking by category has to skip it and
    // still keep the order 11, 12, 13.
    grid.variants = {{11, 1, u"Küçük"_s}, {21, 2, u"Tek"_s}, {12, 1, u"Orta"_s}, {13, 1, u"Büyük"_s}};
    // The products are neither in id nor in title order, which tells the controller's order from
    // the shown one. The lower-case "ayran" would not come first if case counted. The pairs number
    // 3 + 3 + 1 + 0 = 7.
    grid.products = {{2, 1, u"Pizzalar"_s, u"Karışık Pizza"_s, {{11, 120}, {12, 170}, {13, 220}}},
                     {1, 1, u"Pizzalar"_s, u"Margarita"_s, {{11, 100}, {12, 150}}},
                     {3, 2, u"İçecekler"_s, u"ayran"_s, {{21, 15}}},
                     {4, 3, u"Çorbalar"_s, u"Mercimek Çorbası"_s, {}}};
    return grid;
}

// `count` products of one category with five variants, prices rising with the id.
BulkPricesSnapshot largeGrid(int count)
{
    BulkPricesSnapshot grid;
    for (int v = 1; v <= 5; ++v)
        grid.variants.append({v, 1, u"Boy %1"_s.arg(v)});
    for (int p = 1; p <= count; ++p) {
        // The number is padded to four digits, so title order equals id order: "Ürün 0010" follows
        // "Ürün 0009".
        BulkPriceProduct product{p, 1, u"Izgaralar"_s, u"Ürün %1"_s.arg(p, 4, 10, QChar(u'0')), {}};
        // Product 3 with variant 5 costs 35, so an expected price can be read off its key.
        for (int v = 1; v <= 5; ++v)
            product.prices.insert(v, p * 10 + v);
        grid.products.append(product);
    }
    return grid;
}

// Entries keep their order, and prices have no fixed decimals: 120 reads "2:11=120", 155.5 reads
// "1:12=155.5".
QString entriesText(const QList<BulkPriceEntry> &entries)
{
    QStringList parts;
    for (const BulkPriceEntry &entry : entries)
        parts << u"%1:%2=%3"_s.arg(entry.productId).arg(entry.variantId).arg(entry.price);
    return parts.join(u' ');
}

// A bulk prices repository over an in-memory grid; each call waits on a real timer first.
class FakeBulkPricesRepository : public BulkPricesRepository {
public:
    BulkPricesSnapshot stored;
    // One text per save call, refused saves included.
    QStringList saves;
    std::deque<std::optional<ApiException>> loadFailures;
    std::deque<std::optional<ApiException>> saveFailures;
    // When set, a save stores the prices but answers nullopt, as if the reply could not be read.
    bool unreadableAnswer = false;
    int delayMs = 5;

    QCoro::Task<BulkPricesSnapshot> list() override
    {
        // Taken from the queue before the wait, so outcomes follow the order of the calls.
        std::optional<ApiException> failure = next(loadFailures);
        co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
        if (failure)
            throw *failure;
        BulkPricesSnapshot copy = stored;
        co_return copy;
    }
    QCoro::Task<std::optional<BulkPricesSnapshot>> save(QList<BulkPriceEntry> entries) override
    {
        saves << entriesText(entries);
        std::optional<ApiException> failure = next(saveFailures);
        co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
        if (failure)
            throw *failure;
        // Reached only by a save that was not refused. A pair without a price gains one, and an
        // entry for an unknown product is ignored.
        for (const BulkPriceEntry &entry : entries) {
            for (BulkPriceProduct &product : stored.products) {
                if (product.id == entry.productId)
                    product.prices.insert(entry.variantId, entry.price);
            }
        }
        if (unreadableAnswer)
            co_return std::nullopt;
        BulkPricesSnapshot copy = stored;
        co_return copy;
    }

private:
    // An empty queue and a queued nullopt both mean success; the queued one uses up its place.
    static std::optional<ApiException> next(std::deque<std::optional<ApiException>> &queue)
    {
        if (queue.empty())
            return std::nullopt;
        std::optional<ApiException> failure = queue.front();
        queue.pop_front();
        return failure;
    }
};

// One page with its own repository, controller and window. By default the grid is loaded before
// the page is built; `load` false shows the page over a controller that has not loaded yet.
struct Fixture {
    explicit Fixture(BulkPricesSnapshot grid = sampleGrid(), bool load = true, int width = 1300)
        : host(width)
    {
        repository.stored = std::move(grid);
        if (load)
            VELNORA_AWAIT(controller.load());
        page = new BulkPricePage(
            PanelPalette(false), [this] { ++backCalls; }, &controller);
        host.show(page);
    }
    ~Fixture()
    {
        // Runs before the members are destroyed: a call still waiting would otherwise resume on a
        // repository and a controller that are gone.
        QVERIFY(QTest::qWaitFor([this] { return !controller.isSaving() && controller.status() != CatalogLoadStatus::loading; }));
    }
    QPushButton *saveButton() const { return page->findChild<QPushButton *>(u"saveBulkPricesButton"_s); }
    // Reaches rows without live fields too. Tests call `priceField` directly where they want null
    // for a row that carries none.
    BulkPriceField *field(const QString &key) const { return page->revealPriceField(key); }
    void type(const QString &key, const QString &text) const
    {
        BulkPriceField *target = field(key);
        QVERIFY(target);
        // Selected first, so the keys replace the old text instead of adding to it. An empty text
        // has no keys to send, hence the Backspace.
        target->selectAll();
        if (text.isEmpty())
            QTest::keyClick(target, Qt::Key_Backspace);
        else
            QTest::keyClicks(target, text);
    }
    void save() const
    {
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        // Waits for the load as well, because an unreadable answer makes the controller load the
        // grid anew. A save that is blocked starts nothing, and the wait ends at once.
        QVERIFY(QTest::qWaitFor([this] { return !controller.isSaving() && controller.status() != CatalogLoadStatus::loading; }));
    }
    // In the order of the rows on screen, which changes with the sorting.
    QList<qint64> shownIds() const
    {
        QList<qint64> ids;
        for (const QVariant &id : page->table()->rowIds())
            ids << id.toLongLong();
        return ids;
    }
    void sortBy(int column) const
    {
        QHeaderView *header = page->table()->header();
        // The middle of the header section, clear of its edges, where a press could start a
        // resize. A second click on the same column turns the direction round.
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }

    // The order of these members matters: they are destroyed from the bottom up, so the window
    // with its page goes first, then the controller, and last the repository it refers to.
    FakeBulkPricesRepository repository;
    BulkPricesController controller{repository};
    PageHost host;
    BulkPricePage *page = nullptr;
    int backCalls = 0;
};

} // namespace

class TestBulkPricePage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AppTheme::light().apply(*qApp); }

    void readsTypedPrices_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<double>("draft");
        QTest::newRow("comma") << u"12,5"_s << true << 12.5;
        QTest::newRow("spaces") << u" 7 "_s << true << 7.0;
        QTest::newRow("exponent") << u"1e3"_s << true << 1000.0;
        QTest::newRow("fraction only") << u".5"_s << true << 0.5;
        QTest::newRow("zero") << u"0"_s << true << 0.0;
        // The refused rows expect 100, the stored price of pair 1:11: text that does not read as a
        // price leaves the draft alone.
        QTest::newRow("negative") << u"-5"_s << false << 100.0;
        QTest::newRow("grouped") << u"1.234,50"_s << false << 100.0;
        QTest::newRow("letters") << u"abc"_s << false << 100.0;
        QTest::newRow("empty") << QString() << false << 100.0;
        QTest::newRow("infinity") << u"inf"_s << false << 100.0;
        QTest::newRow("not a number") << u"nan"_s << false << 100.0;
        // Beyond the range of a double, so it has to be refused rather than become infinity.
        QTest::newRow("too large") << u"1e400"_s << false << 100.0;
    }
    // The text is set in one step, not typed. Key by key, "1e400" would pass through "1", which is
    // a price, and the draft would no longer be the stored 100.
    void readsTypedPrices()
    {
        QFETCH(QString, text);
        QFETCH(bool, taken);
        QFETCH(double, draft);
        QCOMPARE(parseBulkPrice(text).has_value(), taken);
        Fixture f;
        // One change to the whole text.
        f.field(u"1:11"_s)->setText(text);
        QCOMPARE(f.page->drafts().value(u"1:11"_s), draft);
        QCOMPARE(f.page->isMarked(u"1:11"_s), !taken);
        QCOMPARE(f.field(u"1:11"_s)->isMarked(), !taken);
        QCOMPARE(f.field(u"1:11"_s)->text(), text);
    }

    void rowsHoldTheVariantsOfTheirCategory()
    {
        Fixture f;
        // Sorted by title at first, ignoring case.
        QCOMPARE(f.shownIds(), (QList<qint64>{3, 2, 1, 4}));
        QCOMPARE(f.page->table()->sortColumn(), 0);
        // Asks for each variant of the grid, also those of other categories, so a field in the
        // wrong row would show up in the list.
        const auto keysOf = [&](qint64 product) {
            QStringList keys;
            for (const QString &key : {u"11"_s, u"12"_s, u"13"_s, u"21"_s}) {
                const QString pair = BulkPricePage::draftKey(product, key.toLongLong());
                if (f.page->priceField(pair))
                    keys << pair;
            }
            return keys;
        };
        // Same category, same fields in the variants' order; another category's never shows.
        QCOMPARE(keysOf(1), (QStringList{u"1:11"_s, u"1:12"_s, u"1:13"_s}));
        QCOMPARE(keysOf(2), (QStringList{u"2:11"_s, u"2:12"_s, u"2:13"_s}));
        QCOMPARE(keysOf(3), QStringList{u"3:21"_s});
        QCOMPARE(keysOf(4), QStringList());
        QCOMPARE(f.page->priceField(u"1:12"_s)->label(), u"Orta"_s);
        QCOMPARE(f.page->priceField(u"1:12"_s)->width(), 168);
        // Two decimals; a pair without a stored price starts at 0.00.
        QCOMPARE(f.page->priceField(u"3:21"_s)->text(), u"15.00"_s);
        QCOMPARE(f.page->priceField(u"1:13"_s)->text(), u"0.00"_s);
        // Drafts exist for all seven pairs, including 1:13, which has no stored price.
        QCOMPARE(f.page->drafts().size(), 7);
        // Fields stand right-aligned in their cell, inside the row.
        QTableView *view = f.page->table()->view();
        // Row 1 shows product 2, as the order is 3, 2, 1, 4. Variant 13 is its last field, so its
        // right edge shows the alignment.
        BulkPriceField *last = f.page->priceField(u"2:13"_s);
        const QRect cell = view->visualRect(view->model()->index(1, 2));
        // `visualRect` is in viewport coordinates, while the field's geometry is relative to its
        // parent; both must be in one system to be compared.
        const QRect placed(last->parentWidget()->mapTo(view->viewport(), last->geometry().topLeft()), last->size());
        QVERIFY(cell.contains(placed));
        QVERIFY(cell.right() - placed.right() <= 20);
        const int height = view->rowHeight(1);
        QVERIFY(height >= 54 && height <= 108);

        QVERIFY(!saveScreenshot(f.host.window, 1300, u"bulk_price_page_1300"_s).isEmpty());
    }

    void savesEveryPairInTheControllersOrder()
    {
        Fixture f;
        f.type(u"1:12"_s, u"155,5"_s);
        f.sortBy(1); // the shown order does not matter
        f.save();
        // Products come as the controller holds them (2, 1, 3, 4), not by title. Pair 1:13 goes
        // out as 0 although nothing was typed there, and product 4 has no variants and so no
        // entry.
        QCOMPARE(f.repository.saves,
                 QStringList{u"2:11=120 2:12=170 2:13=220 1:11=100 1:12=155.5 1:13=0 3:21=15"_s});
        QCOMPARE(f.host.shownMessage(), u"Fiyatlar API sunucusuna başarıyla kaydedildi."_s);
        // The answer's grid is in place and refilled the drafts: typed texts give way to them.
        QCOMPARE(f.controller.products().at(1).prices.value(13), 0.0);
        // The draft keeps its value, while the field changes from the typed "155,5" to "155.50".
        QCOMPARE(f.page->drafts().value(u"1:12"_s), 155.5);
        QCOMPARE(f.page->priceField(u"1:12"_s)->text(), u"155.50"_s);
    }

    void saveMessagesHideTheShownOne_data()
    {
        QTest::addColumn<int>("grid");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        // Without variants there are no pairs, so the page answers by itself and the repository is
        // not called.
        QTest::newRow("no variants at all") << 1 << QString() << u"Kaydedilecek ürün fiyatı bulunamadı."_s;
        QTest::newRow("server refuses") << 0 << u"Fiyat 0 veya daha büyük olmalıdır."_s
                                        << u"Fiyat 0 veya daha büyük olmalıdır."_s;
        QTest::newRow("refused without a text") << 0 << u""_s << u"Fiyatlar kaydedilemedi."_s;
    }
    void saveMessagesHideTheShownOne()
    {
        QFETCH(int, grid);
        QFETCH(QString, failure);
        QFETCH(QString, message);
        BulkPricesSnapshot snapshot = sampleGrid();
        if (grid == 1)
            snapshot.variants.clear();
        Fixture f(snapshot);
        // Tests for null, not for empty: a refusal without a text is one of the cases and must be
        // scripted too.
        if (!failure.isNull()) {
            f.repository.saveFailures.push_back(ApiException(failure, 422));
            f.type(u"2:11"_s, u"125"_s);
        }
        // A bar is put up beforehand, so that the save's message has to take its place; a queued
        // message would leave "önceki" shown and one waiting.
        SnackBar::showMessage(&f.host.window, u"önceki"_s, SnackBarMode::hideShown);
        f.save();
        QCOMPARE(f.host.shownMessage(), message);
        QCOMPARE(SnackBar::waitingCount(&f.host.window), 0);
        QCOMPARE(f.repository.saves.size(), grid == 1 ? 0 : 1);
        if (!failure.isNull()) {
            // A refused save keeps what was typed, with a text or without one.
            QCOMPARE(f.page->drafts().value(u"2:11"_s), 125.0);
            QCOMPARE(f.page->fieldText(u"2:11"_s), u"125"_s);
            QCOMPARE(f.page->drafts().value(u"2:12"_s), 170.0);
        }
    }

    void failedSaveKeepsTheTypedPrices()
    {
        Fixture f;
        // Longer than the default, so the save is still running while its state is checked.
        f.repository.delayMs = 40;
        f.repository.saveFailures.push_back(ApiException(u"Sunucuya ulaşılamadı."_s, std::nullopt, true));
        f.type(u"2:11"_s, u"125"_s);
        // Clicked directly, because `save()` would return only after the end and the running state
        // would be missed.
        QTest::mouseClick(f.saveButton(), Qt::LeftButton);
        // While the save runs: fields are read-only, the button waits with its progress icon.
        QVERIFY(f.controller.isSaving());
        QVERIFY(f.page->priceField(u"2:11"_s)->isReadOnly());
        QVERIFY(!f.saveButton()->isEnabled());
        QVERIFY(f.page->findChild<Spinner *>(u"bulkPriceSaveProgress"_s)->isVisible());
        QTRY_VERIFY(!f.controller.isSaving());
        QCOMPARE(f.host.shownMessage(), u"Sunucuya ulaşılamadı."_s);
        QCOMPARE(f.page->drafts().value(u"2:11"_s), 125.0);
        QCOMPARE(f.page->priceField(u"2:11"_s)->text(), u"125"_s);
        QVERIFY(!f.page->priceField(u"2:11"_s)->isReadOnly());
        QVERIFY(f.saveButton()->isEnabled());
        // Saved again, the kept price is sent.
        f.save();
        // The space after 125 ends the price, so a text such as "2:11=125.5" would not pass.
        QVERIFY(f.repository.saves.last().contains(u"2:11=125 "_s));
        QCOMPARE(f.host.shownMessage(), u"Fiyatlar API sunucusuna başarıyla kaydedildi."_s);
    }

    void loadRefillsTheDraftsOnlyWhenItSucceeds()
    {
        Fixture f;
        f.type(u"2:11"_s, u"99"_s);
        f.repository.loadFailures.push_back(ApiException(u"Zaman aşımı."_s, 504));
        // The controller is already loaded, so the load is forced. It fails, and the typed 99 has
        // to survive it.
        VELNORA_AWAIT(f.controller.load(true));
        QCOMPARE(f.page->drafts().value(u"2:11"_s), 99.0);
        // A load that succeeds replaces the grid: every field shows its draft again.
        VELNORA_AWAIT(f.controller.load(true));
        QCOMPARE(f.page->drafts().value(u"2:11"_s), 120.0);
        QCOMPARE(f.page->priceField(u"2:11"_s)->text(), u"120.00"_s);
    }

    void invalidFieldsBlockTheSaveEvenOutOfView()
    {
        Fixture f(largeGrid(300));
        f.type(u"1:2"_s, u"1.234,50"_s);
        QVERIFY(f.page->priceField(u"1:2"_s)->isMarked());
        // Scrolled away, the row has no live field; the mark stays in the page.
        QScrollBar *bar = f.page->table()->view()->verticalScrollBar();
        // Takes the focus off the price field: a row with a focused field keeps its fields when
        // scrolled away, and the null check below would fail.
        f.page->table()->view()->setFocus();
        bar->setValue(bar->maximum());
        QVERIFY(!f.page->priceField(u"1:2"_s));
        QVERIFY(f.page->isMarked(u"1:2"_s));
        // The marked pair lies outside the view, so the block has to come from the page's own
        // record, not from the live fields.
        f.save();
        QVERIFY(f.repository.saves.isEmpty());
        QCOMPARE(f.host.shownMessage(), u"Geçersiz fiyatları düzeltin."_s);
        // Back in view: the typed text, still marked.
        bar->setValue(0);
        BulkPriceField *back = f.page->priceField(u"1:2"_s);
        QVERIFY(back);
        QCOMPARE(back->text(), u"1.234,50"_s);
        QVERIFY(back->isMarked());
        // Mended, the save goes.
        f.type(u"1:2"_s, u"1234.5"_s);
        QVERIFY(!f.page->isMarked(u"1:2"_s));
        f.save();
        QCOMPARE(f.repository.saves.size(), 1);
        // Only 1:2 differs from the stored 11, 12, 13; its neighbours go out with the prices they
        // were loaded with.
        QVERIFY(f.repository.saves.first().startsWith(u"1:1=11 1:2=1234.5 1:3=13"_s));
    }

    void onlyRowsInViewCarryFields()
    {
        Fixture f(largeGrid(1000));
        QTableView *view = f.page->table()->view();
        // Counts from the first to the last row that shows at all, cut-off ones included. The grid
        // is long enough to fill the viewport, so both lookups find a row.
        const int inView = view->rowAt(view->viewport()->height() - 1) - view->rowAt(0) + 1;
        QVERIFY(inView > 3);
        QCOMPARE(f.page->liveFieldCount(), inView * 5);
        // The grid has 5000 pairs; a field for each of them would break this limit.
        QVERIFY(f.page->liveFieldCount() < 150);
        // The row heights come from the variant count and the column width, before any field.
        QVERIFY(view->rowHeight(999) >= 54 && view->rowHeight(999) <= 108);
        f.type(u"3:4"_s, u"77"_s);
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
        QVERIFY(!f.page->priceField(u"3:4"_s));
        // At another scroll position the edges may cut two rows instead of one, which brings one
        // more row into view.
        QVERIFY(f.page->liveFieldCount() <= (inView + 1) * 5);
        view->verticalScrollBar()->setValue(0);
        // The field was made anew and shows the text as typed, "77". The untouched 3:5 is
        // formatted from its price, 3 * 10 + 5.
        QCOMPARE(f.page->priceField(u"3:4"_s)->text(), u"77"_s);
        QCOMPARE(f.page->priceField(u"3:5"_s)->text(), u"35.00"_s);
    }

    void focusedRowStaysAndTabGoesOn()
    {
        Fixture f(largeGrid(200));
        f.host.window.activateWindow();
        // Keyboard focus needs an active window; without it `focusWidget()` would not report the
        // field.
        QVERIFY(QTest::qWaitForWindowActive(&f.host.window));
        QTableView *view = f.page->table()->view();
        BulkPriceField *first = f.field(u"1:5"_s);
        first->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), first);
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        // The same object, not a new field with the same key: replacing it would lose the focus
        // and the cursor.
        QCOMPARE(f.page->priceField(u"1:5"_s), first);
        QCOMPARE(QApplication::focusWidget(), first);
        view->verticalScrollBar()->setValue(0);

        // Tab from the last field in view goes on to the next row, scrolling it in.
        const int lastRow = view->rowAt(view->viewport()->height() - 1);
        const qint64 lastId = f.page->table()->rows().at(lastRow).id.toLongLong();
        const qint64 nextId = f.page->table()->rows().at(lastRow + 1).id.toLongLong();
        BulkPriceField *lastInView = f.field(BulkPricePage::draftKey(lastId, 5));
        lastInView->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(lastInView, Qt::Key_Tab);
        const QString nextKey = BulkPricePage::draftKey(nextId, 1);
        QVERIFY(QApplication::focusWidget());
        // Fields carry their draft key as object name, which identifies the one that received the
        // focus.
        QCOMPARE(QApplication::focusWidget()->objectName(), nextKey);
        const QRect shown = view->visualRect(view->model()->index(lastRow + 1, 2));
        // The next row was at or below the lower edge, so Tab must have scrolled its price cell
        // fully into view.
        QVERIFY(view->viewport()->rect().contains(shown));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), BulkPricePage::draftKey(nextId, 2));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        // The second step back crosses from the next row's first field to the last field of the
        // row before.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget()->objectName(), BulkPricePage::draftKey(lastId, 5));
    }

    void sortsByTheLowestDraft()
    {
        Fixture f;
        // Column 2 holds the prices. The first click sorts upwards, and `mid(2)` skips products 1
        // and 4, which tie at 0 and whose order is left open.
        f.sortBy(2);
        // Lowest drafts: 1 → 0 (no price for 13), 4 → 0 (no variants), 3 → 15, 2 → 120.
        QCOMPARE(f.shownIds().mid(2), (QList<qint64>{3, 2}));
        // The lowest draft of product 2 falls from 120 to 5, below the 15 of product 3.
        f.type(u"2:11"_s, u"5"_s);
        // Typing does not reorder; the next sort reads the drafts of the moment.
        QCOMPARE(f.shownIds().mid(2), (QList<qint64>{3, 2}));
        f.sortBy(2);
        QCOMPARE(f.page->table()->isSortAscending(), false);
        // Downwards with the drafts of now: 15 for product 3, then 5 for product 2, then the two
        // zeros. With the old 120, product 2 would lead.
        QCOMPARE(f.shownIds().mid(0, 2), (QList<qint64>{3, 2}));
        f.sortBy(2);
        QCOMPARE(f.shownIds().mid(2), (QList<qint64>{2, 3}));
        f.sortBy(1);
        QCOMPARE(f.page->table()->isSortAscending(), true);
        // "İçecekler", the two "Pizzalar", then "Çorbalar" (texts compare by code units).
        QCOMPARE(f.shownIds().first(), 3);
        QCOMPARE(f.shownIds().last(), 4);
    }

    void themeSwitchKeepsDraftsSortAndScroll()
    {
        Fixture f(largeGrid(300), true, 1000);
        // This one sets a mark and the next sets a draft, so both kinds of typed state go through
        // the theme switch.
        f.type(u"2:3"_s, u"abc"_s);
        f.type(u"2:4"_s, u"44,4"_s);
        f.sortBy(2);
        // The second click sorts downwards, so a page that fell back to its first sorting would
        // show another order.
        f.sortBy(2);
        QScrollBar *bar = f.page->table()->view()->verticalScrollBar();
        bar->setValue(bar->maximum() / 3);
        const int scrolled = bar->value();
        const QList<qint64> order = f.shownIds();
        f.page->setPanelPalette(PanelPalette(true));
        QCOMPARE(bar->value(), scrolled);
        QCOMPARE(f.shownIds(), order);
        QCOMPARE(f.page->table()->sortColumn(), 2);
        QCOMPARE(f.page->drafts().value(u"2:4"_s), 44.4);
        QVERIFY(f.page->isMarked(u"2:3"_s));
        f.page->table()->view()->horizontalScrollBar()->setValue(0); // the product names in the picture
        QVERIFY(!saveScreenshot(f.host.window, 1000, u"bulk_price_page_dark_1000"_s).isEmpty());
        // Checked last, since `field()` may scroll to the row and would spoil the comparison of
        // the scroll position.
        QCOMPARE(f.field(u"2:3"_s)->text(), u"abc"_s);
        QVERIFY(f.field(u"2:3"_s)->isMarked());
    }

    void progressErrorAndEmptyStates()
    {
        {
            // Nothing has been loaded yet: the page shows its progress and keeps the table hidden.
            Fixture f(sampleGrid(), false);
            QVERIFY(f.page->findChild<Spinner *>(u"bulkPriceProgress"_s)->isVisible());
            QVERIFY(!f.page->table()->isVisible());
            // The failure has no text, so the page shows a message of its own; the later one with
            // a text is shown as it stands.
            f.repository.loadFailures.push_back(ApiException(QString(), 500));
            VELNORA_AWAIT(f.controller.load());
            auto *error = f.page->findChild<ErrorRetryView *>(u"bulkPriceErrorView"_s);
            QVERIFY(error->isVisible());
            QCOMPARE(error->text(), u"Toplu fiyat servisi kullanılamıyor."_s);
            // "Tekrar Dene" loads with force.
            QTest::mouseClick(error->retryButton(), Qt::LeftButton);
            // Can be seen right after the click, because the load waits on its timer before it
            // answers.
            QVERIFY(f.page->findChild<Spinner *>(u"bulkPriceProgress"_s)->isVisible());
            QTRY_VERIFY(f.page->table()->isVisible());
            QCOMPARE(f.page->drafts().value(u"2:13"_s), 220.0);
            f.repository.loadFailures.push_back(ApiException(u"Yetkiniz yok."_s, 403));
            VELNORA_AWAIT(f.controller.load(true));
            // A failed load changes the error text even when a grid was loaded before.
            QCOMPARE(error->text(), u"Yetkiniz yok."_s);
        }
        {
            // No products: nothing to save.
            Fixture f(BulkPricesSnapshot{});
            QVERIFY(f.page->table()->isVisible());
            QVERIFY(!f.saveButton()->isEnabled());
        }
        {
            PageHost host;
            int back = 0;
            // The page takes a null controller: the table is empty, saving is disabled and the way
            // back still works. `Fixture` always passes a controller, so the page is built by hand
            // here.
            auto *page = new BulkPricePage(PanelPalette(false), [&back] { ++back; }, nullptr);
            host.show(page);
            QCOMPARE(page->table()->rowCount(), 0);
            QVERIFY(!page->findChild<QPushButton *>(u"saveBulkPricesButton"_s)->isEnabled());
            QTest::mouseClick(page->findChild<QPushButton *>(u"backToProductsButton"_s), Qt::LeftButton);
            QCOMPARE(back, 1);
        }
    }

    void unreadableSaveAnswerCountsAsSaved()
    {
        Fixture f;
        // The price reaches the repository but no grid comes back, so the controller can show 17.5
        // only after listing again; `save()` waits for that load too.
        f.repository.unreadableAnswer = true;
        f.type(u"3:21"_s, u"17,5"_s);
        f.save();
        QCOMPARE(f.host.shownMessage(), u"Fiyatlar API sunucusuna başarıyla kaydedildi."_s);
        // The grid was loaded anew and refilled the drafts.
        QCOMPARE(f.controller.products().at(2).prices.value(21), 17.5);
        QCOMPARE(f.page->priceField(u"3:21"_s)->text(), u"17.50"_s);
    }

    void followsAnotherController()
    {
        Fixture f;
        FakeBulkPricesRepository other;
        other.stored = largeGrid(3);
        BulkPricesController second(other);
        VELNORA_AWAIT(second.load());
        f.type(u"1:11"_s, u"1"_s);
        f.page->setController(&second);
        // Three products with five variants each. The typed price of the old grid goes with its
        // key.
        QCOMPARE(f.page->drafts().size(), 15);
        QVERIFY(!f.page->drafts().contains(u"1:11"_s));
        QCOMPARE(f.page->priceField(u"1:1"_s)->text(), u"11.00"_s);
        // The old controller is no longer followed.
        VELNORA_AWAIT(f.controller.load(true));
        // Following the old controller would bring back the seven pairs of the sample grid.
        QCOMPARE(f.page->drafts().size(), 15);
    }

    void screenshotsAtNarrowWidths()
    {
        Fixture f(largeGrid(40), true, 650);
        // Neither "-" nor "-5" reads as a price, so the picture shows a marked field in the narrow
        // layout.
        f.type(u"1:2"_s, u"-5"_s);
        QVERIFY(!saveScreenshot(f.host.window, 650, u"bulk_price_page_650"_s).isEmpty());
    }
};

VELNORA_TEST_MAIN(TestBulkPricePage)
#include "tst_bulk_price_page.moc"
