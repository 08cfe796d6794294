/*
 * Drives the products management page with real mouse clicks and typed text, then checks what
 * reached the fake repository, what the table shows and which snack bar message appears. Most
 * tests build a Fixture, which loads two controllers from in-memory fakes, shows the page in a
 * host window and empties the call log, so that changes() holds just what the test itself caused.
 * Saving is asynchronous, so expectations that follow a save mostly poll with the QTRY macros. The
 * image dialog tests work on temporary files instead and need neither page nor controllers.
 */
#include "app/qt_translation.h"
#include "core/widgets/click_once.h"
#include "core/widgets/data_table.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/ordering_dialog.h"
#include "core/widgets/snack_bar.h"
#include "features/products/presentation/categories_controller.h"
#include "features/products/presentation/image_file_picker.h"
#include "features/products/presentation/product_image_view.h"
#include "features/products/presentation/products_management_page.h"

#include "await_result.h"
#include "products_page_fakes.h"
#include "screenshot.h"
#include "test_main.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <memory>

#include <utime.h>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

// Ranks are deliberately out of step with ids: sorted by the fifth argument the rows read 3, 4, 2,
// 5, 1, 7, 9, 10, 8, 6, the order many tests expect. Product 3 names option group 99, which the
// fixture does not list, and product 9 costs 180.125, so rounding to two decimals would show.
// Products 4 and 6 are the hidden ones. Changing a row here shifts the expected ids in the search
// and sort tables.
QList<ProductItem> tenProducts()
{
    const QString soups = u"Çorbalar"_s, grill = u"Izgaralar"_s, sweets = u"Tatlılar"_s;
    return {productItem(1, 1, soups, u"Mercimek Çorbası"_s, 5, 85, true),
            productItem(2, 1, soups, u"Ezogelin Çorbası"_s, 3, 80, true),
            productItem(3, 2, grill, u"Adana Kebap"_s, 1, 320, true, {3, 99, 1}),
            productItem(4, 2, grill, u"Urfa Kebap"_s, 2, 310, false),
            productItem(5, 2, grill, u"Beyti Kebap"_s, 4, 360, true),
            productItem(6, 2, grill, u"Tavuk Şiş"_s, 10, 260, false),
            productItem(7, 3, sweets, u"Künefe"_s, 6, 150, true),
            productItem(8, 3, sweets, u"Sütlaç"_s, 9, 95, true),
            productItem(9, 3, sweets, u"Baklava"_s, 7, 180.125, true),
            productItem(10, 3, sweets, u"Kazandibi"_s, 8, 90, true)};
}

// Forty products, ranked by id and priced the other way round; the last ten are sweets.
QList<ProductItem> fortyProducts()
{
    QList<ProductItem> products;
    // Prices run from 499 for id 1 down to 460 for id 40, so an ascending price sort brings id 40
    // to the top, far from the rows first in view. Each id divisible by 3 is hidden, which mixes
    // both switch states into any three neighbouring rows.
    for (int id = 1; id <= 40; ++id) {
        const bool sweet = id > 30;
        products << productItem(id, sweet ? 3 : 1, sweet ? u"Tatlılar"_s : u"Çorbalar"_s,
                                sweet ? u"Tatlı %1"_s.arg(id) : u"Ürün %1"_s.arg(id), id, 500 - id, id % 3 != 0);
    }
    return products;
}

QList<int> intIds(const DataTable &table)
{
    QList<int> ids;
    for (const QVariant &id : table.rowIds())
        ids << id.toInt();
    return ids;
}

// The click goes to the header's viewport, because a QHeaderView receives its mouse events there.
// Thirty pixels in from the section's left edge keeps clear of the border, where a press would
// start a resize instead of a sort.
void clickHeading(DataTable &table, int column)
{
    QHeaderView *header = table.headerOf(column);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 30, header->height() / 2));
}

// A page over fake controllers in a 1300 by 820 window.
struct Fixture {
    // The order matters: the fakes are filled before the controllers load, and both loads end
    // before the page is built, so it starts with its data. The log is cleared after loading,
    // which leaves it empty for the test. Passing false for withCategories leaves the fake's
    // category list as it was constructed.
    explicit Fixture(QList<ProductItem> products = tenProducts(), bool withCategories = true)
    {
        products_.stored.products = std::move(products);
        products_.stored.optionGroups = {{1, u"Acı Seviyesi"_s}, {2, u"Soslar"_s}, {3, u"Ekstralar"_s},
                                         {4, u"İçecek Seçimi"_s}};
        if (withCategories)
            categories_.stored = {{1, u"Çorbalar"_s, 1, true}, {2, u"Izgaralar"_s, 2, true}, {3, u"Tatlılar"_s, 3, false}};
        awaitResult(categoriesController.load());
        awaitResult(productsController.load());
        products_.log.calls.clear();
        page = new ProductsManagementPage(PanelPalette(false), &categoriesController, &productsController);
        page->setEditorCloseDelay(std::chrono::milliseconds(0));
        page->setImageFilePicker(&picker);
        host.show(page);
        table = page->table();
        // Each click comes well after the one before: none is the second half of a double click.
        ClickOnce::setClock([this] { return clickTime; });
    }

    // A change still on its way would resume on the fakes once they are gone.
    ~Fixture()
    {
        // The clock set by the constructor captures this, so it has to be taken back before the
        // fixture is gone. The guard runs at the end of this body, after the wait, and the members
        // are destroyed later still. The wait's result is dropped because a destructor has nothing
        // to report it to.
        auto restore = qScopeGuard([] { ClickOnce::setClock({}); });
        [[maybe_unused]] const bool ended = QTest::qWaitFor([&] {
            return !productsController.isSaving() && productsController.status() != CatalogLoadStatus::loading;
        });
    }

    QWidget *card() const { return host.card(); }
    // Gives null both when no card is open and when the card holds no child of that type and name.
    // clickInCard passes the result straight on, so a test makes sure that the editor is open
    // first.
    template <typename T> T *inCard(const QString &name) const { return card() ? card()->findChild<T *>(name) : nullptr; }
    void clickInCard(const QString &name) const { QTest::mouseClick(inCard<QPushButton>(name), Qt::LeftButton); }
    // Without an id the add button is clicked, with one that row's edit action. The editor does
    // not have to be there at once, so the name field is awaited, and false means that it did not
    // appear in time.
    bool openEditor(std::optional<qint64> id)
    {
        if (id) {
            clickAction(*id, ProductsManagementPage::RowAction::edit);
        } else {
            QTest::mouseClick(page->findChild<QPushButton *>(u"addProductButton"_s), Qt::LeftButton);
        }
        return QTest::qWaitFor([&] { return inCard<QLineEdit>(u"productNameField"_s) != nullptr; });
    }
    void clickAction(qint64 id, ProductsManagementPage::RowAction action)
    {
        // Moves the fake clock by 10000 before the click, so the first click happens at 10000 and
        // the second at 20000. Clicking an action or a switch without this step would leave the
        // time standing still between two clicks.
        clickTime += 10000;
        QTest::mouseClick(page->actionButton(id, action), Qt::LeftButton);
    }
    void clickSwitch(qint64 id)
    {
        clickTime += 10000;
        QTest::mouseClick(page->shownSwitch(id), Qt::LeftButton);
    }
    QString footer() const { return page->findChild<QLabel *>(u"productsFooter"_s)->text(); }
    QStringList changes() const { return products_.log.changes(); }
    void clearMessages()
    {
        // Hiding one message brings up the next one waiting, so a single call would not be enough:
        // the loop runs until nothing is shown.
        while (SnackBar::shown(&host.window))
            SnackBar::hideShown(&host.window);
    }

    // Declaration order carries the lifetimes. The controllers hold on to the repositories, and
    // the page uses the controllers and the picker, so members are destroyed in the reverse order:
    // the host first, then the picker, the controllers and finally the fakes. Moving a repository
    // below its controller would break this.
    FakeCategoriesRepository categories_;
    FakeProductsRepository products_;
    CategoriesController categoriesController{categories_};
    ProductsController productsController{products_};
    FakeImageFilePicker picker;
    PageHost host;
    ProductsManagementPage *page = nullptr;
    DataTable *table = nullptr;
    qint64 clickTime = 0;
};

// Makes a file of exactly the given size that starts with the PNG signature, whatever its name
// says. For 286 bytes that is 8 signature bytes and 278 fillers; for fewer than 8 the signature
// itself is cut. An empty name is returned when the file cannot be opened, which callers can
// check.
QString writeFile(const QTemporaryDir &dir, const QString &name, qint64 size)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    bytes.append(QByteArray(size - bytes.size(), 'x'));
    file.write(bytes.left(size));
    return file.fileName();
}

} // namespace

// Each slot ending in _data feeds its rows to the slot of the same name without the suffix, which
// runs once per row. Tests share no state through members: each one builds what it needs and drops
// it at the end.
class TestProductsManagementPage : public QObject {
    Q_OBJECT
private slots:
    void readsTypedPrices_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sentPrice"); // empty: refused, the editor stays

        // The price is sent as a number, not as the typed text, so the expected values are in
        // plain form: a comma becomes a point and 1e3 arrives as 1000. A negative price is
        // accepted here.
        QTest::newRow("a comma") << u"12,5"_s << u"12.5"_s;
        QTest::newRow("spaces around") << u" 7 "_s << u"7"_s;
        QTest::newRow("an exponent") << u"1e3"_s << u"1000"_s;
        QTest::newRow("a negative price") << u"-5"_s << u"-5"_s;
        QTest::newRow("thousands grouping") << u"1.234,50"_s << QString();
        QTest::newRow("letters") << u"abc"_s << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("infinity") << u"inf"_s << QString();
        QTest::newRow("not a number") << u"nan"_s << QString();
    }
    void readsTypedPrices()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sentPrice);
        Fixture f;
        QVERIFY(f.openEditor(std::nullopt));
        QCOMPARE(f.inCard<QLineEdit>(u"productPriceField"_s)->text(), u"0.00"_s);
        // The title and the description are padded with spaces on purpose: the expected call holds
        // both trimmed.
        f.inCard<QLineEdit>(u"productNameField"_s)->setText(u"  Lahmacun "_s);
        f.inCard<QPlainTextEdit>(u"productDescriptionField"_s)->setPlainText(u" İnce hamur. "_s);
        f.inCard<QLineEdit>(u"productPriceField"_s)->setText(typed);
        f.clickInCard(u"saveProductButton"_s);
        if (sentPrice.isEmpty()) {
            // A refusal gives no signal to wait for. The short wait lets a wrongly started save
            // reach the log and a wrongly closed editor disappear before both are checked.
            QTest::qWait(30);
            QVERIFY(f.card());
            QCOMPARE(f.changes(), QStringList());
            return;
        }
        QTRY_COMPARE(f.host.shownMessage(), u"Ürün başarıyla kaydedildi."_s);
        // No category was chosen, so category 1 shows that a new product starts with the first one
        // in the list; status 1 shows that it starts out visible. With no option groups picked the
        // list between "options" and "image" is empty, which explains the two spaces there.
        QCOMPARE(f.changes(), QStringList{u"create Lahmacun category 1 desc 'İnce hamur.' price %1 status 1 options  "
                                          u"image none"_s.arg(sentPrice)});
        QTRY_COMPARE(f.table->rowCount(), 11);
    }

    void editorWaitsForATitleAndAListedCategory()
    {
        QList<ProductItem> products = tenProducts();
        products[0].categoryId = 77; // no longer listed
        Fixture f(products);
        QVERIFY(f.openEditor(1));
        // Category 77 matches none of the three entries, so the box has no selection instead of
        // quietly falling back to the first. Saving then has to be refused, or the product would
        // move to a category nobody chose.
        QComboBox *category = f.inCard<QComboBox>(u"productCategoryField"_s);
        QCOMPARE(category->currentIndex(), -1);
        QCOMPARE(category->count(), 3); // hidden categories too
        QCOMPARE(f.inCard<QLineEdit>(u"productPriceField"_s)->text(), u"85.00"_s);
        f.clickInCard(u"saveProductButton"_s);
        QTest::qWait(30);
        QVERIFY(f.card());

        category->setCurrentIndex(1);
        // Setting the index from code does not emit activated, which QComboBox keeps for a choice
        // made by the user, so the test emits it itself. Index 1 is the second entry, the category
        // with id 2 that the update is later expected to carry.
        emit category->activated(1);
        // The category is valid by now, so a title of spaces alone is the one reason left for the
        // second refusal. The third attempt mends the title and is the first to reach the
        // repository.
        f.inCard<QLineEdit>(u"productNameField"_s)->setText(u"   "_s);
        f.clickInCard(u"saveProductButton"_s);
        QTest::qWait(30);
        QVERIFY(f.card());
        QCOMPARE(f.changes(), QStringList());

        f.inCard<QLineEdit>(u"productNameField"_s)->setText(u"Mercimek"_s);
        f.clickInCard(u"saveProductButton"_s);
        QTRY_COMPARE(f.changes(), QStringList{u"update 1 Mercimek category 2 desc '' price 85 status 1 options  "
                                              u"image none"_s});
    }

    void aPageGoneUnderItsEditorSavesNothing_data()
    {
        QTest::addColumn<int>("productId"); // 0: a new product
        QTest::addColumn<bool>("saved");
        QTest::newRow("new product, dismissed") << 0 << false;
        QTest::newRow("edited product, dismissed") << 1 << false;
        QTest::newRow("edited product, saved") << 1 << true;
    }
    void aPageGoneUnderItsEditorSavesNothing()
    {
        QFETCH(int, productId);
        QFETCH(bool, saved);
        Fixture f;
        // A productId of 0 stands for "no id" and becomes nullopt, since a test data column needs
        // a plain value.
        QVERIFY(f.openEditor(productId ? std::optional<qint64>(productId) : std::nullopt));
        QVERIFY(destroyPageUnderItsEditor(f.host, f.page, u"saveProductButton"_s, saved));
        // The table goes with the page, so both pointers would dangle from here on. What follows
        // asks just the log and the host, which outlive the page.
        f.page = nullptr;
        f.table = nullptr;
        QCOMPARE(f.changes(), QStringList());
        QVERIFY(f.host.shownMessage().isEmpty());
    }

    void asksForACategoryFirst()
    {
        Fixture f(tenProducts(), false);
        QTest::mouseClick(f.page->findChild<QPushButton *>(u"addProductButton"_s), Qt::LeftButton);
        QTRY_COMPARE(f.host.shownMessage(), u"Ürün oluşturmak için önce bir kategori oluşturun."_s);
        QCOMPARE(SnackBar::shown(&f.host.window)->duration(), std::chrono::milliseconds(4000));
        // The edit action is expected to give the same text as the add button. Without clearing in
        // between, the second wait would succeed at once on the message left by the first click.
        f.clearMessages();
        f.clickAction(3, ProductsManagementPage::RowAction::edit);
        QTRY_COMPARE(f.host.shownMessage(), u"Ürün oluşturmak için önce bir kategori oluşturun."_s);
        QVERIFY(!f.card());
    }

    void searchesTitlesAndCategoryNames_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QString>("footer");

        // Ids are expected in rank order, also within a filtered list. The footer's range follows
        // the matches while its total stays at all 10 products, so three hits read "1 ile 3" of
        // 10.
        QTest::newRow("nothing typed") << QString() << QList<int>{3, 4, 2, 5, 1, 7, 9, 10, 8, 6}
                                       << u"Gösterilen 1 ile 10 · toplam 10 kayıt"_s;
        QTest::newRow("titles, trimmed, any case")
            << u"  KEBAP "_s << QList<int>{3, 4, 5} << u"Gösterilen 1 ile 3 · toplam 10 kayıt"_s;
        // None of the four titles contains the typed text; they are found through their category
        // "Tatlılar" alone.
        QTest::newRow("part of a category's name lists its products")
            << u"tatlı"_s << QList<int>{7, 9, 10, 8} << u"Gösterilen 1 ile 4 · toplam 10 kayıt"_s;
        QTest::newRow("nothing found") << u"pizza"_s << QList<int>{} << u"Kayıt bulunamadı"_s;
    }
    void searchesTitlesAndCategoryNames()
    {
        QFETCH(QString, query);
        QFETCH(QList<int>, ids);
        QFETCH(QString, footer);
        Fixture f;
        // The result is compared without waiting, so the filter has to be applied as soon as the
        // text changes. A delay added to the search would make this test fail.
        f.page->findChild<QLineEdit *>(u"productManagementSearchField"_s)->setText(query);
        QCOMPARE(intIds(*f.table), ids);
        QCOMPARE(f.footer(), footer);
    }

    void sortsByEveryColumn_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<int>("comparedFirst"); // only so many leading ids are compared as a set

        QTest::newRow("by rank at start") << QList<int>{} << QList<int>{3, 4, 2, 5, 1, 7, 9, 10, 8, 6} << 0;
        QTest::newRow("Görsel sorts by title")
            << QList<int>{1} << QList<int>{3, 9, 5, 2, 10, 7, 1, 8, 6, 4} << 0;
        // Clicking column 1 first moves the rows out of rank order. Column 6 alone would prove
        // nothing, because the table already starts sorted by rank.
        QTest::newRow("İşlemler sorts by rank")
            << QList<int>{1, 6} << QList<int>{3, 4, 2, 5, 1, 7, 9, 10, 8, 6} << 0;
        // As text, "150" would come before "80". The expected order starts with 80, 85, 90, 95 and
        // only then 150, which a numeric comparison alone gives.
        QTest::newRow("Fiyatlar by the number") << QList<int>{4} << QList<int>{2, 1, 10, 8, 7, 9, 6, 4, 3, 5} << 0;
        QTest::newRow("Fiyatlar again, descending")
            << QList<int>{4, 4} << QList<int>{5, 3, 4, 6, 9, 7, 8, 10, 1, 2} << 0;
        // Only the hidden products 4 and 6 are fixed as the first two. Their order among
        // themselves is left open, as is that of the visible rows behind them.
        QTest::newRow("Durum: hidden first") << QList<int>{5} << QList<int>{4, 6} << 2;
        // The four products of "Izgaralar" lead, ahead of "Çorbalar". That fits a comparison by
        // character code, where I (U+0049) comes before T and Ç (U+00C7); an alphabetical one
        // would put Ç first.
        QTest::newRow("Kategori by name") << QList<int>{3} << QList<int>{3, 4, 5, 6} << 4;
    }
    void sortsByEveryColumn()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(QList<int>, ids);
        QFETCH(int, comparedFirst);
        Fixture f;
        for (int column : clicks)
            clickHeading(*f.table, column);
        QList<int> shown = intIds(*f.table);
        // Rows with equal sort values may come in any order, so just the leading ones are taken
        // and sorted by id before comparing. With 0 the whole order has to match exactly.
        if (comparedFirst > 0) {
            shown = shown.mid(0, comparedFirst);
            std::sort(shown.begin(), shown.end());
        }
        QCOMPARE(shown, ids);
    }

    void keepsOptionGroupIdsInStoredOrderThenPicks_data()
    {
        QTest::addColumn<QList<int>>("toggles"); // chip ids clicked in turn
        QTest::addColumn<QString>("sent");

        // Product 3 is stored with the groups 3, 99, 1. Group 99 is not among the fixture's groups
        // 1 to 4, yet it has to survive a save, or editing a product would silently drop it.
        QTest::newRow("untouched: unlisted 99 stays") << QList<int>{} << u"3,99,1"_s;
        QTest::newRow("new picks in the order chosen") << QList<int>{4, 2} << u"3,99,1,4,2"_s;
        QTest::newRow("an own group dropped") << QList<int>{1, 2} << u"3,99,2"_s;
        // Group 3 is dropped, 4 picked, then 3 taken back. It returns to its stored place in front
        // of 99, and 4 stays behind the stored ones: 3, 99, 1, 4.
        QTest::newRow("an own group dropped and taken again keeps its place") << QList<int>{3, 4, 3} << u"3,99,1,4"_s;
        // Group 2 is picked, then 4, then 2 is dropped and picked again. Only the order of the
        // last picks counts for groups the product did not have, so 4 now comes before 2.
        QTest::newRow("a pick dropped and taken again moves last") << QList<int>{2, 4, 2, 2} << u"3,99,1,4,2"_s;
    }
    void keepsOptionGroupIdsInStoredOrderThenPicks()
    {
        QFETCH(QList<int>, toggles);
        QFETCH(QString, sent);
        Fixture f;
        QVERIFY(f.openEditor(3));
        QVERIFY(f.inCard<QPushButton>(u"optionGroupChip-3"_s)->isChecked());
        QVERIFY(!f.inCard<QPushButton>(u"optionGroupChip-2"_s)->isChecked());
        for (int id : toggles)
            QTest::mouseClick(f.inCard<QPushButton>(u"optionGroupChip-%1"_s.arg(id)), Qt::LeftButton);
        f.clickInCard(u"saveProductButton"_s);
        QTRY_COMPARE(f.changes().size(), 1);
        // Matching from " options " through " image none" pins the whole list: an id too many at
        // either end would break the match.
        QVERIFY2(f.changes().first().contains(u" options "_s + sent + u" image none"_s), qPrintable(f.changes().first()));
    }

    void switchSendsTheRowsExactValuesAndFollowsTheReload()
    {
        Fixture f;
        // The delay opens a gap between a change being logged and its reload. The checks in that
        // gap depend on it, both for the flag not yet moved and for a second click while the first
        // change runs.
        f.products_.log.delayMs = 60;
        const int status = f.table->columnIndex(u"status"_s);
        // Looks the row up by product id, not by position, and reads the table's data instead of
        // the switch. An id that is not listed gives false.
        auto shownFlag = [&](qint64 id) {
            for (const DataTableRow &row : f.table->rows()) {
                if (row.id.toLongLong() == id)
                    return row.sortValue(status).toBool();
            }
            return false;
        };
        f.clickSwitch(9);
        QTRY_COMPARE(f.changes().size(), 1);
        QVERIFY(shownFlag(9)); // not moved before the reload
        // The switch sends the whole product with only the status turned from 1 to 0. The price
        // has to leave as 180.125; a value taken from a two-decimal display would change it on
        // every click.
        QCOMPARE(f.changes().first(), u"update 9 Baklava category 3 desc '' price 180.125 status 0 options  image none"_s);
        QTRY_VERIFY(!shownFlag(9));
        QCOMPARE(f.host.shownMessage(), QString());

        // A failure shows the controller's text, behind a snack bar already shown.
        SnackBar::showMessage(&f.host.window, u"Önceki mesaj"_s);
        // The failure is queued before the click so that this very change meets it. Its message
        // then waits behind the one already shown, which is why the waiting count is checked first
        // and the text only after hiding the earlier message.
        f.products_.log.failNext(u"Ürün güncellenemedi: sunucu meşgul."_s);
        f.clickSwitch(3);
        QTRY_COMPARE(SnackBar::waitingCount(&f.host.window), 1);
        QCOMPARE(f.host.shownMessage(), u"Önceki mesaj"_s);
        SnackBar::hideShown(&f.host.window);
        QCOMPARE(f.host.shownMessage(), u"Ürün güncellenemedi: sunucu meşgul."_s);
        QVERIFY(shownFlag(3));
        // A click flips a checkable button by itself, so after a failed save the page has to set
        // it back. The table's data can be right while the switch is still wrong, hence both
        // checks.
        QVERIFY2(f.page->shownSwitch(3)->isChecked(), "the switch shows a change that was not saved");

        // Asked again while a change runs: refused, with the page's own text.
        f.clearMessages();
        f.clickSwitch(3);
        QTRY_VERIFY(f.productsController.isSaving());
        // This click has to fall inside the running change of product 3, which is why saving is
        // awaited first. The final wait lets that change finish before the test ends.
        f.clickSwitch(4);
        QTRY_COMPARE(f.host.shownMessage(), u"Durum güncellenemedi."_s);
        QTRY_VERIFY(!f.productsController.isSaving());
    }

    // The switches and actions of the rows in view are reused for the rows a search or a sort
    // brings into view: each shows its new row's state and acts on that row's product, once.
    void aReusedRowControlActsOnItsNewRow_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("sortColumn"); // -1: none
        QTest::newRow("sorted by price") << QString() << 4;
        QTest::newRow("searched") << u"tatlı"_s << -1;
        QTest::newRow("searched and sorted") << u"tatlı"_s << 4;
    }
    void aReusedRowControlActsOnItsNewRow()
    {
        QFETCH(QString, query);
        QFETCH(int, sortColumn);
        Fixture f(fortyProducts());
        // Taken before the search or sort, so that the later check can tell a reused switch from a
        // newly made one by its pointer.
        const QList<QAbstractButton *> before = f.page->findChildren<QAbstractButton *>(u"productShownSwitch"_s);
        if (!query.isEmpty())
            f.page->findChild<QLineEdit *>(u"productManagementSearchField"_s)->setText(query);
        if (sortColumn >= 0)
            clickHeading(*f.table, sortColumn);
        const qint64 id = f.table->rowIds().first().toLongLong();
        // Sorting by price puts 40 first, searching alone puts 31 first, and both together give 40
        // again. An id of 20 or less would mean that the table had not been rearranged, and the
        // rest would test nothing.
        QVERIFY(id > 20);
        QAbstractButton *shown = f.page->shownSwitch(id);
        QVERIFY2(before.contains(shown), "the case reuses a switch made for another row");
        const int status = f.table->columnIndex(u"status"_s);
        // Six neighbouring ids hold exactly two multiples of 3, the hidden ones, so both switch
        // states are compared: rows 31 to 36 include 33 and 36.
        for (int row = 0; row < 6; ++row) {
            const DataTableRow &shownRow = f.table->rows().at(row);
            QCOMPARE(f.page->shownSwitch(shownRow.id)->isChecked(), shownRow.sortValue(status).toBool());
        }

        const bool wasActive = shown->isChecked();
        f.clickSwitch(id);
        QTRY_COMPARE(f.changes().size(), 1);
        const QString title = u"Ürün %1"_s.arg(id);
        // The space after the title ends the match, so a longer title with the same beginning does
        // not pass. Ids above 30 are the sweets and carry "Tatlı" in their titles.
        QVERIFY2(f.changes().first().startsWith(u"update %1 %2 "_s.arg(id).arg(id > 30 ? u"Tatlı %1"_s.arg(id) : title)),
                 qPrintable(f.changes().first()));
        QVERIFY2(f.changes().first().contains(u" status %1 "_s.arg(wasActive ? 0 : 1)), qPrintable(f.changes().first()));
        QTRY_VERIFY(!f.productsController.isSaving());
        QTRY_COMPARE(f.page->shownSwitch(id)->isChecked(), !wasActive);
        // Counted again after the save and reload: a reused switch still connected to its former
        // row would have sent a second change by now.
        QCOMPARE(f.changes().size(), 1);

        QVERIFY(f.openEditor(id));
        QCOMPARE(f.inCard<QLineEdit>(u"productNameField"_s)->text(), id > 30 ? u"Tatlı %1"_s.arg(id) : title);
    }

    void choosesImagesThroughThePicker()
    {
        QTemporaryDir dir;
        // The limit of 4 MB is 4 x 1024 x 1024 = 4194304 bytes, and a file of exactly that size is
        // still accepted. The second file is one byte larger and has to be refused.
        const QString exact = writeFile(dir, u"IMG_0412.JPG"_s, 4194304);
        const QString over = writeFile(dir, u"buyuk.png"_s, 4194305);
        QFile exactFile(exact);
        QVERIFY(exactFile.open(QIODevice::ReadOnly));
        const QByteArray exactBytes = exactFile.readAll();
        Fixture f;
        QVERIFY(f.openEditor(std::nullopt));
        QPushButton *button = f.inCard<QPushButton>(u"productImageButton"_s);
        QCOMPARE(button->text(), u"Görsel Seç"_s);

        // The fake picker hands these out in turn, one per click: a good file, one too large, one
        // that does not exist and an empty name for a cancelled dialog.
        f.picker.answers = {exact, over, dir.filePath(u"yok.png"_s), QString()};
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(button->text(), u"IMG_0412.JPG"_s);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(f.host.shownMessage(), u"Görsel en fazla 4 MB olabilir."_s);
        QCOMPARE(SnackBar::shown(&f.host.window)->duration(), std::chrono::milliseconds(4000));
        f.clearMessages();
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(f.host.shownMessage(), u"Görsel okunamadı."_s);
        f.clearMessages();
        QTest::mouseClick(button, Qt::LeftButton); // cancelled
        // The picker was asked on each of the four clicks, and the three that gave no usable file
        // leave the first pick in place, ready to be saved.
        QCOMPARE(f.picker.asked, 4);
        QCOMPARE(button->text(), u"IMG_0412.JPG"_s);

        f.inCard<QLineEdit>(u"productNameField"_s)->setText(u"Kuzu Şiş"_s);
        f.clickInCard(u"saveProductButton"_s);
        QTRY_COMPARE(f.changes().size(), 1);
        // The log carries just the number of bytes; the content is compared separately through
        // lastImage.
        QVERIFY2(f.changes().first().endsWith(u" image 4194304"_s), qPrintable(f.changes().first()));
        QTRY_COMPARE(f.products_.lastImage, std::optional<QByteArray>(exactBytes)); // the call is logged before it ends

        // An edit without a pick keeps the stored image.
        f.products_.log.calls.clear();
        // The earlier save may still be on its way although its call is logged, so its end is
        // awaited before the next edit starts.
        QTRY_VERIFY(!f.productsController.isSaving());
        QVERIFY(f.openEditor(3));
        f.clickInCard(u"saveProductButton"_s);
        QTRY_COMPARE(f.changes().size(), 1);
        QVERIFY(f.changes().first().endsWith(u" image none"_s));
    }

    void defaultDialogListsUpperCaseExtensions()
    {
        QTemporaryDir dir;
        for (const QString &name : {u"FOTO.JPG"_s, u"menu.webp"_s, u"Kapak.PNG"_s, u"notlar.txt"_s, u"liste.pdf"_s})
            QVERIFY(!writeFile(dir, name, 16).isEmpty());
        QFileDialog dialog(nullptr, QString(), dir.path(), productImageFileFilter());
        // With Qt's own dialog the entries sit in a QFileSystemModel that can be found as a child;
        // a native dialog would offer nothing to inspect.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        QVERIFY(productImageFileFilter().startsWith(u"Ürün görselleri (*.jpg *.jpeg *.png *.webp"_s));
        dialog.show();
        auto *model = dialog.findChild<QFileSystemModel *>();
        QVERIFY(model);
        QStringList listed;
        // The file system model fills in the background, so the list is built anew on each try.
        // Waiting for at least three entries lets the exact comparison afterwards report the text
        // or PDF file, should one slip through.
        QTRY_VERIFY([&] {
            listed.clear();
            const QModelIndex root = model->index(dir.path());
            for (int i = 0; i < model->rowCount(root); ++i)
                listed << model->index(i, 0, root).data().toString();
            listed.sort();
            return listed.size() >= 3;
        }());
        QCOMPARE(listed, (QStringList{u"FOTO.JPG"_s, u"Kapak.PNG"_s, u"menu.webp"_s}));

        // Native dialogs (GTK, the desktop portal) match the patterns case-sensitively.
        const QString filter = productImageFileFilter();
        // Takes the text behind the opening bracket, drops the closing one and splits at the
        // spaces, which leaves the bare patterns such as "*.jpg" and "*.png".
        const QStringList patterns =
            filter.mid(filter.indexOf(u'(') + 1).chopped(1).split(u' ', Qt::SkipEmptyParts);
        // With a case-sensitive match "Kapak.PNG" is found only if the filter itself lists an
        // upper-case pattern, so this fails if the filter relies on the dialog to ignore case.
        QStringList matched = QDir(dir.path()).entryList(patterns, QDir::Files | QDir::CaseSensitive);
        matched.sort();
        QCOMPARE(matched, (QStringList{u"FOTO.JPG"_s, u"Kapak.PNG"_s, u"menu.webp"_s}));
    }

    // Qt's own image dialog lists sizes, dates and types in Turkish, while the panel's own
    // numbers keep the default locale's point.
    void imageDialogListsInTurkish_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("shown"); // size, type, modified
        const QString modified = u"17.12.2026 07:05"_s;
        QTest::newRow("folder") << u"Görseller"_s << QStringList{QString(), u"Klasör"_s, modified};
        QTest::newRow("small JPEG") << u"kofte.jpg"_s << QStringList{u"756 bayt"_s, u"JPEG görüntüsü"_s, modified};
        // The file has 1300 bytes, and 1300 / 1024 is 1,27 when rounded. The next row works the
        // same way: 1500000 / 1048576 gives 1,43.
        QTest::newRow("PNG in capitals") << u"KAPAK.PNG"_s
                                         << QStringList{u"1,27 KB"_s, u"PNG görüntüsü"_s, modified};
        QTest::newRow("megabytes") << u"menu.webp"_s << QStringList{u"1,43 MB"_s, u"WebP görüntüsü"_s, modified};
    }
    void imageDialogListsInTurkish()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, shown);
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // as the panel runs
        // Runs on every way out, also when a failed check returns early, so the English default
        // does not leak into later tests.
        auto restore = qScopeGuard([before] { QLocale::setDefault(before); });

        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"Görseller"_s));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkRed);
        QVERIFY(picture.save(&buffer, "JPG"));
        // The padding below is 756 minus this size, so a larger encoding has to stop the test here
        // and not turn into a negative count.
        QVERIFY(jpeg.size() <= 756);
        QFile small(dir.filePath(u"kofte.jpg"_s));
        QVERIFY(small.open(QIODevice::WriteOnly));
        small.write(jpeg + QByteArray(756 - jpeg.size(), '\0')); // a reader stops at the end marker
        small.close();
        QVERIFY(!writeFile(dir, u"KAPAK.PNG"_s, 1300).isEmpty());
        QVERIFY(!writeFile(dir, u"menu.webp"_s, 1500000).isEmpty());
        const QDateTime stamp(QDate(2026, 12, 17), QTime(7, 5, 33));
        // The times are set after all files are written, because writing would renew them. Each
        // entry gets the same moment, 07:05:33, and the list is expected to show it without the
        // seconds.
        for (const QString &entry : {u"Görseller"_s, u"kofte.jpg"_s, u"KAPAK.PNG"_s, u"menu.webp"_s}) {
            const struct utimbuf times{stamp.toSecsSinceEpoch(), stamp.toSecsSinceEpoch()};
            QCOMPARE(::utime(QFile::encodeName(dir.filePath(entry)).constData(), &times), 0);
        }

        QTranslator *translator = installQtTranslation(*qApp); // as the panel runs, when installed
        // Declared before the dialog, so it runs after the dialog is destroyed: the translation
        // stays installed for as long as the dialog lives. The translator may be null, and then
        // there is nothing to remove.
        auto untranslate = qScopeGuard([translator] {
            if (translator)
                QCoreApplication::removeTranslator(translator);
            delete translator;
        });
        const std::unique_ptr<QFileDialog> dialog(FileDialogImageFilePicker::createDialog(nullptr));
        dialog->setDirectory(dir.path());
        dialog->resize(900, 560);
        dialog->show();
        auto *view = dialog->findChild<QTreeView *>(u"treeView"_s);
        QVERIFY(view && view->isVisible());
        const QAbstractItemModel *model = view->model();
        QStringList listed;
        // Collects size, type and date of the one row with the wanted name, trying again until
        // type and date are filled in. The size is not waited for, because a folder keeps it
        // empty.
        QTRY_VERIFY([&] {
            listed.clear();
            for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
                const QModelIndex first = model->index(row, 0, view->rootIndex());
                if (first.data().toString() != name)
                    continue;
                for (int column = 1; column <= 3; ++column)
                    listed << first.siblingAtColumn(column).data().toString();
            }
            return !listed.isEmpty() && !listed.at(1).isEmpty() && !listed.at(2).isEmpty();
        }());
        QCOMPARE(listed, shown);
        // The expected text alone would also match in a column too narrow to show it, so the type
        // column has to be wider than its text.
        QVERIFY(view->header()->sectionSize(2) > view->fontMetrics().horizontalAdvance(listed.at(1)));
        // The dialog's Turkish numbers must not come from a changed default locale: 1.5 still has
        // to print with a point.
        QCOMPARE(QLocale().toString(1.5), u"1.5"_s);
        QVERIFY(!saveScreenshot(*dialog, 900, u"image_file_dialog_list"_s).isEmpty());
    }

    // At the size it opens with, the image dialog shows every column of its detail list whole:
    // each one as wide as its widest shown text and its heading, and all of them inside the list.
    void imageDialogColumnsFitWhenItOpens()
    {
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // as the panel runs
        auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"Kampanya görselleri"_s));
        QVERIFY(!writeFile(dir, u"kofte.jpg"_s, 286).isEmpty());
        QVERIFY(!writeFile(dir, u"adana-kebap-buyuk.png"_s, 135700).isEmpty());
        QVERIFY(!writeFile(dir, u"menu.webp"_s, 2621440).isEmpty());

        QTranslator *translator = installQtTranslation(*qApp); // the headings as the panel shows them
        auto untranslate = qScopeGuard([translator] {
            if (translator)
                QCoreApplication::removeTranslator(translator);
            delete translator;
        });
        const std::unique_ptr<QFileDialog> dialog(FileDialogImageFilePicker::createDialog(nullptr));
        dialog->setDirectory(dir.path());
        dialog->show(); // at its own opening size
        auto *view = dialog->findChild<QTreeView *>(u"treeView"_s);
        QVERIFY(view && view->isVisible());
        QHeaderView *header = view->header();
        const QAbstractItemModel *model = view->model();
        // Every entry listed with its size and date.
        QTRY_VERIFY([&] {
            // One folder and three files make four entries. Measuring earlier would judge the
            // columns by texts that are not there yet.
            if (model->rowCount(view->rootIndex()) != 4)
                return false;
            for (int row = 0; row < 4; ++row) {
                const QModelIndex first = model->index(row, 0, view->rootIndex());
                if (first.siblingAtColumn(3).data().toString().isEmpty())
                    return false;
            }
            return true;
        }());
        // What each column needs: its widest text with the room the list keeps beside a text
        // before it elides it, and its heading.
        const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        // Starts from the width the heading asks for and grows to the widest text of the column,
        // margins included, so an empty list still needs room for its headings.
        auto need = [&](int column) {
            int widest = header->sectionSizeHint(column);
            for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
                const QString text = model->index(row, column, view->rootIndex()).data().toString();
                widest = std::max(widest, view->fontMetrics().horizontalAdvance(text) + margins);
            }
            return widest;
        };
        auto fits = [&](QString *why) {
            for (int column = 1; column < header->count(); ++column) {
                const bool last = column == header->count() - 1;
                const int width = header->sectionSize(column);
                // The last column may be stretched past what it needs, so its right end is counted
                // from its need, not its width. One at 500 that is 200 wide but needs 120 ends at
                // 620. The other columns count in full, because the next one starts where they
                // end.
                const int right = header->sectionViewportPosition(column) + (last ? need(column) : width);
                if (width < need(column) || right > view->viewport()->width()) {
                    *why = u"column %1 '%2': %3 px wide at %4, needs %5, the list shows %6"_s.arg(column)
                               .arg(model->headerData(column, Qt::Horizontal).toString())
                               .arg(width)
                               .arg(header->sectionViewportPosition(column))
                               .arg(need(column))
                               .arg(view->viewport()->width());
                    return false;
                }
            }
            return true;
        };
        QString why;
        // Laid out once the entries are in.
        (void)QTest::qWaitFor([&] { return fits(&why); }, 2000);
        // The wait's own result is dropped; this second call decides, and on failure fills in the
        // numbers of the first column that does not fit.
        QVERIFY2(fits(&why), qPrintable(why));
        QStringList sizes;
        for (int row = 0; row < 4; ++row)
            sizes << model->index(row, 1, view->rootIndex()).data().toString();
        // Sorted as text, not by size: the folder's empty string comes first, then "132,52 KB",
        // and "2,50 MB" before "286 bayt" because a comma sorts ahead of a digit.
        sizes.sort();
        QCOMPARE(sizes, (QStringList{QString(), u"132,52 KB"_s, u"2,50 MB"_s, u"286 bayt"_s}));
        QVERIFY(!saveScreenshot(*dialog, dialog->width(), u"image_file_dialog_opening_size"_s).isEmpty());
    }

    void deletesAfterConfirmationAndOrdersAllProducts()
    {
        Fixture f;
        f.clickAction(5, ProductsManagementPage::RowAction::remove);
        QTRY_VERIFY(f.card());
        QCOMPARE(f.card()->objectName(), u"productDeleteDialog"_s);
        QCOMPARE(f.inCard<QLabel>(u"confirmationText"_s)->text(), u"Beyti Kebap ürünü sistemden kaldırılacak."_s);
        QCOMPARE(f.inCard<QPushButton>(u"confirmConfirmationButton"_s)->text(), u"Ürünü Sil"_s);
        f.clickInCard(u"confirmConfirmationButton"_s);
        QTRY_COMPARE(f.host.shownMessage(), u"Ürün başarıyla silindi."_s);
        QCOMPARE(f.changes(), QStringList{u"delete 5"_s});
        QCOMPARE(f.table->rowCount(), 9);

        // The ordering lists every product in the controller's order, whatever the search and sort.
        f.clearMessages();
        f.products_.log.calls.clear();
        // The search would leave only products 3 and 4, since 5 was just deleted, and the sort
        // would rearrange them. The dialog still has to offer all nine, or saving the order would
        // leave products out.
        f.page->findChild<QLineEdit *>(u"productManagementSearchField"_s)->setText(u"kebap"_s);
        clickHeading(*f.table, 4);
        QTest::mouseClick(f.page->findChild<QPushButton *>(u"productOrderingButton"_s), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<OrderingDialog *>(f.card()));
        auto *dialog = qobject_cast<OrderingDialog *>(f.card());
        QCOMPARE(dialog->list()->size(), QSize(520, 450));
        QCOMPARE(dialog->order(), (QList<QVariant>{1, 2, 3, 4, 6, 7, 8, 9, 10}));
        // One step is an entry's height plus the gap below it, so three steps carry product 1 past
        // 2, 3 and 4. The save then sends the complete new order, not just the moved entry.
        dragBy(dialog->dragHandle(0), 3 * (OrderingDialog::entryHeight + OrderingDialog::entrySpacing));
        f.clickInCard(u"saveProductOrderingButton"_s);
        QTRY_COMPARE(f.host.shownMessage(), u"Ürün sıralaması güncellendi."_s);
        QCOMPARE(f.changes(), QStringList{u"reorder 2,3,4,1,6,7,8,9,10"_s});
    }

    void worksOnSampleRowsWithoutControllers()
    {
        PageHost host;
        // Without controllers the page works on sample rows of its own: adding and switching
        // change the table directly, with no repository behind them.
        auto *page = new ProductsManagementPage(PanelPalette(false), nullptr, nullptr);
        page->setEditorCloseDelay(std::chrono::milliseconds(0));
        host.show(page);
        DataTable *table = page->table();
        QCOMPARE(table->rowCount(), 8);
        QVERIFY(!saveScreenshot(host.window, 1300, u"products_sample_rows_1300"_s).isEmpty());
        // Remembered before the new product is added, so that the switch clicked later is known to
        // belong to this row.
        const QVariant first = table->rowIds().first();
        QTest::mouseClick(page->findChild<QPushButton *>(u"addProductButton"_s), Qt::LeftButton);
        QTRY_VERIFY(host.card());
        QCOMPARE(host.card()->findChild<QComboBox *>(u"productCategoryField"_s)->count(), 5);
        QVERIFY(host.card()->findChild<QPushButton *>(u"optionGroupChip-2"_s));
        host.card()->findChild<QLineEdit *>(u"productNameField"_s)->setText(u"Çoban Salata"_s);
        QTest::mouseClick(host.card()->findChild<QPushButton *>(u"saveProductButton"_s), Qt::LeftButton);
        QTRY_COMPARE(table->rowCount(), 9);
        QCOMPARE(host.shownMessage(), u"Ürün başarıyla kaydedildi."_s);

        const int status = table->columnIndex(u"status"_s);
        QVERIFY(table->rows().first().sortValue(status).toBool());
        QTest::mouseClick(page->shownSwitch(first), Qt::LeftButton);
        QTRY_VERIFY(!table->rows().first().sortValue(status).toBool());
    }

    void themeSwitchKeepsSearchSortScrollAndEditor()
    {
        QList<ProductItem> many;
        for (int id = 1; id <= 1000; ++id)
            many << productItem(id, 1 + id % 3, u"Kategori %1"_s.arg(1 + id % 3), u"Ürün %1"_s.arg(id), id,
                                double(id % 97), id % 5 != 0);
        Fixture f(many);
        // No widget per row: images are painted, switches and actions are made for the rows near the view.
        const qsizetype switches = f.page->findChildren<QAbstractButton *>(u"productShownSwitch"_s).size();
        QVERIFY2(switches > 0 && switches <= 100, qPrintable(QString::number(switches)));
        auto *search = f.page->findChild<QLineEdit *>(u"productManagementSearchField"_s);
        // The search matches 112 titles: 1, 10 to 19, 100 to 199 and 1000. That leaves a list long
        // enough to be scrolled to 900, which is compared again after the palette change.
        search->setText(u"ürün 1"_s);
        clickHeading(*f.table, 4);
        clickHeading(*f.table, 4);
        f.table->view()->verticalScrollBar()->setValue(900);
        // Prices repeat after 97 ids, so "Ürün 10" and "Ürün 107" both cost 10. Comparing the full
        // id list also catches equal-priced rows that swap places.
        const QList<QVariant> order = f.table->rowIds();
        QVERIFY(f.openEditor(std::nullopt));
        f.inCard<QLineEdit>(u"productNameField"_s)->setText(u"Yarım kalan"_s);

        // Changed while the editor is open and half filled in: a page that rebuilt its widgets for
        // the new palette would lose the typed name, the search, the sort or the scroll position.
        f.page->setPanelPalette(PanelPalette(true));
        QCOMPARE(search->text(), u"ürün 1"_s);
        QCOMPARE(f.table->sortColumn(), 4);
        QVERIFY(!f.table->isSortAscending());
        QCOMPARE(f.table->rowIds(), order);
        QCOMPARE(f.table->view()->verticalScrollBar()->value(), 900);
        QCOMPARE(f.inCard<QLineEdit>(u"productNameField"_s)->text(), u"Yarım kalan"_s);
        QCOMPARE(f.table->panelPalette(), PanelPalette(true));
    }
};

// The class carries Q_OBJECT inside a .cpp file, so the moc output for it has to be included here
// at the end, after the class is defined.
VELNORA_TEST_MAIN(TestProductsManagementPage)
#include "tst_products_management_page.moc"
