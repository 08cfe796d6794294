/*
 * Drives CatalogManagementPage through its own widgets, in its categories and variants forms, and
 * checks what the user sees and what reaches the repositories. Fixture loads two controllers from
 * fake repositories, puts the page in a PageHost and clears the call logs, so a log holds just
 * what a test caused. A typical test clicks a row or header button, waits for the host's card,
 * works the dialog's fields, then compares the logged call text and the snack bar message. Editors
 * and confirmations finish asynchronously, so their results are polled with the QTRY macros, while
 * search and sort are compared at once.
 */
#include "core/theme/app_theme.h"
#include "core/widgets/data_table.h"
#include "features/products/presentation/catalog_list_widgets.h"
#include "features/products/presentation/catalog_management_page.h"

#include "await_result.h"
#include "catalog_page_fakes.h"
#include "pixel_colours.h"
#include "screenshot.h"
#include "test_main.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

// Ids differ from the ranks' order, so that sorting by "İşlemler" (the id) shows.
QList<ProductCategory> sampleCategories()
{
    // The ranks 1, 2 and 7 leave a gap, so "largest rank plus one" (8) and "row count plus one"
    // (4) give different answers when a category is created. The last category is the hidden one.
    return {{5, u"SICAK İÇECEKLER"_s, 1, true}, {2, u"ÇORBALAR"_s, 2, true}, {9, u"TATLILAR"_s, 7, false}};
}

// Two variants share category 5, which lets the sort tests see how ties are ordered, and the
// hidden one sits in the middle. The category ids and names match sampleCategories().
QList<ProductVariant> sampleVariants()
{
    return {{10, 5, u"SICAK İÇECEKLER"_s, u"Küçük"_s, 1, true},
            {11, 5, u"SICAK İÇECEKLER"_s, u"Orta"_s, 2, false},
            {12, 2, u"ÇORBALAR"_s, u"Yarım"_s, 3, true}};
}

// Gives the ids in the order the table shows them, after search and sort, as plain numbers that
// compare directly with a QList in a test's data row.
QList<qint64> shownIds(const DataTable &table)
{
    QList<qint64> ids;
    for (const QVariant &id : table.rowIds())
        ids << id.toLongLong();
    return ids;
}

// One page on its own repositories and controllers, built anew for a test. Member order matters:
// the controllers are constructed from the repositories, so they are declared after them and
// destroyed before them. The helpers that go through page need it alive; those that go through
// host.card() return null while no dialog is open.
struct Fixture {
    explicit Fixture(CatalogManagementKind kind, int width = 1300, bool withRows = true) : host(width)
    {
        // With withRows false the repositories stay empty, but the loads still run, so the page
        // starts from a finished, empty list.
        if (withRows) {
            categoriesRepository.stored = sampleCategories();
            variantsRepository.stored = sampleVariants();
        }
        VELNORA_AWAIT(categories.load());
        VELNORA_AWAIT(variants.load());
        // The two loads above are forgotten before the page exists. A later check for an empty log
        // therefore also covers whatever the page calls while it is built and shown.
        categoriesRepository.log.calls.clear();
        variantsRepository.log.calls.clear();
        page = new CatalogManagementPage(PanelPalette(false), kind, &categories, &variants);
        // Removes the pause between closing an editor and going on with the save, so that tests
        // need not sit through it. The test of a page deleted during the pause sets a longer one
        // again.
        page->setEditorCloseDelay(std::chrono::milliseconds(0));
        host.show(page);
    }
    // The flows still running end before the repositories go.
    ~Fixture()
    {
        // qWaitFor keeps the event loop turning, which lets a pending save or load reach its end.
        // It asks the controllers and not the page, since some tests have already destroyed the
        // page by now.
        QVERIFY(QTest::qWaitFor([this] {
            return !categories.isSaving() && !variants.isSaving() &&
                   categories.status() != CatalogLoadStatus::loading && variants.status() != CatalogLoadStatus::loading;
        }));
    }
    DataTable *table() const { return page->findChild<DataTable *>(u"catalogDataTable"_s); }
    QString footer() const { return page->findChild<QLabel *>(u"catalogFooter"_s)->text(); }
    QLineEdit *search() const { return page->findChild<QLineEdit *>(u"catalogSearchField"_s); }
    // Finds a button in a row by the row's id, not its position, so it works under any sort. The
    // result is null when the row has no cell widget.
    QToolButton *rowButton(qint64 id, const QString &name) const
    {
        QWidget *cell = table()->cellWidget(id, table()->columnIndex(u"actions"_s));
        return cell ? cell->findChild<QToolButton *>(name) : nullptr;
    }
    void clickCreate() const
    {
        // The two kinds name their create button differently, so the page's own kind picks the
        // name to look for.
        auto *button = page->findChild<QPushButton *>(page->kind() == CatalogManagementKind::variants
                                                          ? u"createVariantButton"_s
                                                          : u"createCategoryButton"_s);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Looks inside the open dialog only, so a widget of the same name on the page itself is not
    // picked up. Null means that no card is open or that the card has no such widget; the category
    // editor test relies on the latter.
    template <typename T> T *field(const QString &name) const
    {
        QWidget *card = host.card();
        return card ? card->findChild<T *>(name) : nullptr;
    }
    void click(const QString &name) const { QTest::mouseClick(field<QPushButton>(name), Qt::LeftButton); }

    FakeCategoriesRepository categoriesRepository;
    FakeVariantsRepository variantsRepository;
    CategoriesController categories{categoriesRepository};
    VariantsController variants{variantsRepository};
    PageHost host;
    CatalogManagementPage *page = nullptr;
};

// Distance between the tops of two neighbouring entries in the ordering dialog. Dragging by one
// pitch moves an entry one place, by two pitches two places.
constexpr int pitch = OrderingDialog::entryHeight + OrderingDialog::entrySpacing;

} // namespace

// QtTest runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row, so the two names must stay in step, as must the
// addColumn and QFETCH names and types.
class TestCatalogManagementPage : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other slots. The colour checks compare with the light PanelPalette, so
    // the application gets the matching light theme first.
    void initTestCase() { AppTheme::light().apply(*qApp); }

    // Checks the formatting and parsing helpers alone, without a page.
    void listPieces()
    {
        QCOMPARE(catalogMoneyText(12.5), u"12.50 TL"_s);
        QCOMPARE(catalogMoneyText(1234.5), u"1234.50 TL"_s); // no grouping, a point
        QCOMPARE(catalogFooterText(3, 10), u"Gösterilen 1 ile 3 · toplam 10 kayıt"_s);
        // A shown count of 0 replaces the whole range text, even though the total passed is 10.
        QCOMPARE(catalogFooterText(0, 10), u"Kayıt bulunamadı"_s);
        // Surrounding blanks are dropped and a comma counts as the decimal sign, so " 12,5 " gives
        // 12.5.
        QCOMPARE(parseCatalogPrice(u" 12,5 "_s), std::optional<double>(12.5));
        // The parser lets a negative number through; a caller that needs a price of zero or more
        // has to check that itself.
        QCOMPARE(parseCatalogPrice(u"-5"_s), std::optional<double>(-5));
        // A point and a comma together are refused instead of being read as grouping, so
        // "1.234,50" does not turn into 1234.5.
        QCOMPARE(parseCatalogPrice(u"1.234,50"_s), std::nullopt);
        QCOMPARE(parseCatalogPrice(u"inf"_s), std::nullopt);
        QCOMPARE(parseCatalogPrice(u"nan"_s), std::nullopt);
        QCOMPARE(parseCatalogPrice(u""_s), std::nullopt);
    }

    void searchFiltersAndTheFooterCountsTheShownRows_data()
    {
        QTest::addColumn<bool>("variants");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<QString>("footer");
        // An empty query keeps the rows in rank order 1, 2, 7, which is ids 5, 2, 9.
        QTest::newRow("all categories") << false << u""_s << QList<qint64>{5, 2, 9}
                                        << u"Gösterilen 1 ile 3 · toplam 3 kayıt"_s;
        // The footer's total follows the filter as well: one match reads "toplam 1", not "toplam
        // 3".
        QTest::newRow("title, trimmed, any case") << false << u"  çor "_s << QList<qint64>{2}
                                                  << u"Gösterilen 1 ile 1 · toplam 1 kayıt"_s;
        QTest::newRow("nothing found") << false << u"pizza"_s << QList<qint64>{} << u"Kayıt bulunamadı"_s;
        // "SICAK" is spelt with a plain I, which lower-cases to "sicak" only without Turkish
        // rules; those would give a dotless "ı" and no match. The hit comes from the category
        // name, as neither variant title contains the word.
        QTest::newRow("variant by its category's name") << true << u"sicak"_s << QList<qint64>{10, 11}
                                                        << u"Gösterilen 1 ile 2 · toplam 2 kayıt"_s;
        QTest::newRow("variant by title") << true << u"ORTA"_s << QList<qint64>{11}
                                          << u"Gösterilen 1 ile 1 · toplam 1 kayıt"_s;
    }
    void searchFiltersAndTheFooterCountsTheShownRows()
    {
        QFETCH(bool, variants);
        QFETCH(QString, query);
        QFETCH(QList<qint64>, ids);
        QFETCH(QString, footer);
        Fixture f(variants ? CatalogManagementKind::variants : CatalogManagementKind::categories);
        (f.search())->insert(query);
        // Compared without waiting, so the filter has to be applied by the time the insert
        // returns.
        QCOMPARE(shownIds(*f.table()), ids);
        QCOMPARE(f.footer(), footer);
    }

    // Pins the column titles and their order, the texts of one row, the row buttons' tips and the
    // table's least width.
    void rowsShowTheirColumns()
    {
        Fixture f(CatalogManagementKind::variants);
        const QList<DataTableRow> rows = f.table()->rows();
        QCOMPARE(rows.size(), 3);
        QStringList titles;
        for (const DataTableColumn &column : f.table()->columns())
            titles << column.title;
        QCOMPARE(titles, (QStringList{u"Sıra"_s, u"Varyant"_s, u"Kategori"_s, u"Durum"_s, u"İşlemler"_s}));
        // The second row is variant 11 with rank 2. It is the hidden one, hence "Gizle". The
        // mid(0, 4) leaves out the fifth value, which belongs to the actions column.
        QCOMPARE(rows.at(1).values.mid(0, 4),
                 (QList<QVariant>{u"2"_s, u"Orta"_s, u"SICAK İÇECEKLER"_s, u"Gizle"_s}));
        QCOMPARE(f.rowButton(11, u"catalogEditButton"_s)->toolTip(), u"Düzenle"_s);
        QCOMPARE(f.rowButton(11, u"catalogDeleteButton"_s)->toolTip(), u"Sil"_s);
        // Hosts narrower than this make the table scroll sideways, which the theme change test
        // uses with its width of 650.
        QCOMPARE(f.table()->minimumTableWidth(), 940);
    }

    // The row buttons draw themselves, with no style sheet: the glyph in their middle, and the
    // hover ground over the whole button while one is held down.
    void rowButtonsShowTheirGlyphAndTheirGroundWhileHeld_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("edit") << u"catalogEditButton"_s;
        QTest::newRow("delete") << u"catalogDeleteButton"_s;
    }
    void rowButtonsShowTheirGlyphAndTheirGroundWhileHeld()
    {
        QFETCH(QString, name);
        Fixture f(CatalogManagementKind::variants);
        QToolButton *button = f.rowButton(11, name);
        QVERIFY(button);
        QTRY_VERIFY(button->isVisible());
        // A style sheet on the button or its cell would take over the drawing, and the pixel
        // checks below would no longer test the button's own painting.
        QVERIFY(button->styleSheet().isEmpty() && button->parentWidget()->styleSheet().isEmpty());
        QWidget *window = button->window();
        // Grabs from the window, not the button, so that the ground painted behind the button is
        // in the picture. Scaling back to the button's size undoes a high-density screen's extra
        // pixels, so the points below can be given in the button's own coordinates.
        const auto shown = [&] {
            const QImage image = window->grab(QRect(button->mapTo(window, QPoint()), button->size())).toImage();
            return image.scaled(button->size()).convertToFormat(QImage::Format_RGB32);
        };
        const QColor hover = PanelPalette(false).hover();
        // One pixel below the middle of the top edge: inside the button but clear of the glyph, so
        // it shows the ground colour. The glyph is looked for in the 18 by 18 square around the
        // centre.
        const QPoint edge(button->width() / 2, 1);
        const QRect middle(button->width() / 2 - 9, button->height() / 2 - 9, 18, 18);
        const QImage idle = shown();
        // The idle ground must differ from the hover colour, or finding that colour while the
        // button is held would prove nothing.
        QVERIFY(idle.pixelColor(edge) != hover);
        QVERIFY(contrastRatio(inkColour(idle, idle.pixelColor(edge), middle), idle.pixelColor(edge)) > 3);
        // setDown puts the button into its pressed look without a mouse event, so the state lasts
        // until it is taken back below.
        button->setDown(true);
        const QImage held = shown();
        QCOMPARE(held.pixelColor(edge).name(), hover.name());
        QVERIFY(contrastRatio(inkColour(held, hover, middle), hover) > 3);
        button->setDown(false);
        QCOMPARE(shown().pixelColor(edge), idle.pixelColor(edge));
    }

    // Column names are looked up in the table, and the number of header clicks sets the direction:
    // a first click on a new column sorts ascending, a second one descending.
    void sortsByEveryColumn_data()
    {
        QTest::addColumn<bool>("variants");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::newRow("rank at start") << false << u""_s << 0 << QList<qint64>{5, 2, 9};
        // The table starts out sorted by rank ascending, so a single click on that column already
        // turns it round.
        QTest::newRow("rank descending") << false << u"rank"_s << 1 << QList<qint64>{9, 2, 5};
        // Lower-cased UTF-16 order: "ç" comes after the latin letters.
        QTest::newRow("title") << false << u"title"_s << 1 << QList<qint64>{5, 9, 2};
        // Categories 5 and 2 are both visible and tie here; they keep their rank order behind the
        // hidden 9.
        QTest::newRow("status: hidden first") << false << u"status"_s << 1 << QList<qint64>{9, 5, 2};
        QTest::newRow("actions sort by id") << false << u"actions"_s << 1 << QList<qint64>{2, 5, 9};
        QTest::newRow("actions descending") << false << u"actions"_s << 2 << QList<qint64>{9, 5, 2};
        QTest::newRow("variant category") << true << u"category"_s << 1 << QList<qint64>{10, 11, 12};
        // Variants 10 and 11 share a category and stay in the order 10, 11 when descending too.
        // Simply reversing the ascending list would give 12, 11, 10 and fail.
        QTest::newRow("variant category descending") << true << u"category"_s << 2 << QList<qint64>{12, 10, 11};
        QTest::newRow("variant title") << true << u"title"_s << 1 << QList<qint64>{10, 11, 12};
        QTest::newRow("variant actions") << true << u"actions"_s << 2 << QList<qint64>{12, 11, 10};
    }
    void sortsByEveryColumn()
    {
        QFETCH(bool, variants);
        QFETCH(QString, column);
        QFETCH(int, clicks);
        QFETCH(QList<qint64>, ids);
        Fixture f(variants ? CatalogManagementKind::variants : CatalogManagementKind::categories);
        for (int i = 0; i < clicks; ++i) {
            // Looked up inside the loop, so the "rank at start" row, with zero clicks and an empty
            // name, never asks for a column.
            const int index = f.table()->columnIndex(column);
            QHeaderView *header = f.table()->headerOf(index);
            // A header receives its mouse events on its viewport. sectionViewportPosition takes
            // scrolling into account, and the 20 pixels put the click inside the section, away
            // from its border.
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(index) + 20, header->height() / 2));
        }
        QCOMPARE(shownIds(*f.table()), ids);
    }

    // The expected call reads as action, id when editing, title, rank and a final 1 for visible or
    // 0 for hidden. An editId of 0 stands for creating a new row.
    void categoryEditorSendsTheNextRankOrTheRowsOwn_data()
    {
        QTest::addColumn<bool>("withRows");
        QTest::addColumn<qint64>("editId");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("hide");
        QTest::addColumn<QString>("call");
        // The new rank is the largest one plus one, 7 + 1 = 8, although there are only three rows.
        // The blanks around the typed name are gone in the call.
        QTest::newRow("new after ranks 1, 2 and 7") << true << qint64(0) << u"  Pizzalar "_s << false
                                                    << u"create Pizzalar rank 8 1"_s;
        QTest::newRow("new on an empty page") << false << qint64(0) << u"Salatalar"_s << true
                                              << u"create Salatalar rank 1 0"_s;
        // Category 9 keeps both its rank 7 and its hidden state, since only the title is edited.
        QTest::newRow("edit keeps its rank") << true << qint64(9) << u"Tatlı"_s << false
                                             << u"update 9 Tatlı rank 7 0"_s;
    }
    void categoryEditorSendsTheNextRankOrTheRowsOwn()
    {
        QFETCH(bool, withRows);
        QFETCH(qint64, editId);
        QFETCH(QString, typed);
        QFETCH(bool, hide);
        QFETCH(QString, call);
        Fixture f(CatalogManagementKind::categories, 1300, withRows);
        if (editId)
            QTest::mouseClick(f.rowButton(editId, u"catalogEditButton"_s), Qt::LeftButton);
        else
            f.clickCreate();
        QTRY_VERIFY(f.host.card());
        QCOMPARE(f.host.card()->objectName(), u"categoryEditorDialog"_s);
        QCOMPARE(f.host.card()->findChild<QLabel *>(u"catalogDialogTitle"_s)->text(),
                 editId ? u"Kategori Düzenle"_s : u"Yeni Kategori Oluştur"_s);
        // The category editor must not offer a category choice; that field belongs to the variant
        // editor.
        QVERIFY(!f.field<QComboBox>(u"catalogCategoryField"_s));
        QLineEdit *title = f.field<QLineEdit>(u"catalogTitleField"_s);
        QCOMPARE(title->placeholderText(), u"Örn. SICAK İÇECEKLER"_s);
        // insert adds to what the field already holds, so the field is emptied first; otherwise an
        // old title would be mixed into the expected call.
        title->clear();
        (title)->insert(typed);
        if (hide)
            f.field<QComboBox>(u"catalogStatusField"_s)->setCurrentIndex(1);
        f.click(u"saveCatalogButton"_s);
        // Polled, because the call is made only after the editor has closed and its pause has
        // passed. The success message comes later still and is polled separately.
        QTRY_COMPARE(f.categoriesRepository.log.changes(), QStringList{call});
        QTRY_COMPARE(f.host.shownMessage(), u"Kategori başarıyla kaydedildi."_s);
        QVERIFY(!f.host.card());
    }

    // The editor's drop-downs end in the panel's chevron, in the muted colour, like the other
    // styled drop-downs: no toolkit arrow in the text colour.
    void editorDropDownsShowTheChevron_data()
    {
        QTest::addColumn<bool>("variants");
        QTest::addColumn<QString>("field");
        QTest::newRow("category status") << false << u"catalogStatusField"_s;
        QTest::newRow("variant category") << true << u"catalogCategoryField"_s;
    }
    // Finds the colour of the arrow from a picture of the window and compares it with the
    // palette's muted text colour.
    void editorDropDownsShowTheChevron()
    {
        QFETCH(bool, variants);
        QFETCH(QString, field);
        Fixture f(variants ? CatalogManagementKind::variants : CatalogManagementKind::categories);
        f.clickCreate();
        QTRY_VERIFY(f.host.card());
        auto *box = f.field<QComboBox>(field);
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        const QColor muted = PanelPalette(false).mutedText();
        QColor ink;
        QImage shown;
        // Takes a new picture on each call, so the retrying check below sees the box once it is
        // fully painted. The picture and the colour are kept outside the lambda for the failure
        // text and the saved image.
        auto arrowInk = [&] {
            shown = grabAsShown(f.host.window);
            const QRect boxArea(box->mapTo(&f.host.window, QPoint(0, 0)), box->size());
            // A strip 30 pixels wide at the right end of the box. It stops 3 pixels short of the
            // right, top and bottom edges, so the border's colour is not taken for the arrow's.
            const QRect arrowArea = QRect(boxArea.right() - 32, boxArea.top() + 3, 30, boxArea.height() - 6);
            ink = inkColour(shown, groundColour(shown, arrowArea), arrowArea);
            return ink;
        };
        // Smoothed edges shift a thin glyph's colour a little, so the three channel differences
        // may add up to at most 29. Nine off in each channel gives 27 and passes; ten gives 30 and
        // fails.
        auto near = [](const QColor &a, const QColor &b) {
            return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 30;
        };
        QTRY_VERIFY2(near(arrowInk(), muted), qPrintable(u"arrow drawn in %1, not %2"_s.arg(ink.name(), muted.name())));
        saveImage(shown, u"catalog_editor_drop_down_"_s + field);
    }

    void editorClosedOrBlankCallsNothing_data()
    {
        QTest::addColumn<QString>("closing");
        QTest::newRow("blank name") << u"blank"_s;
        QTest::newRow("Kapat") << u"close"_s;
        QTest::newRow("dismissed") << u"escape"_s;
    }
    // Three ways to leave the editor without saving. None may reach the repository or show a
    // message.
    void editorClosedOrBlankCallsNothing()
    {
        QFETCH(QString, closing);
        Fixture f(CatalogManagementKind::categories);
        f.clickCreate();
        QTRY_VERIFY(f.host.card());
        // A name of blanks only counts as empty. The save must leave the editor open, so this case
        // goes on to close it with the button and meets the same final checks as the others.
        if (closing == u"blank") {
            (f.field<QLineEdit>(u"catalogTitleField"_s))->insert(u"   "_s);
            f.click(u"saveCatalogButton"_s);
            QVERIFY(f.host.card()); // stays open, silently
            QVERIFY(f.host.shownMessage().isEmpty());
            f.click(u"closeCatalogEditorButton"_s);
        } else if (closing == u"close") {
            f.click(u"closeCatalogEditorButton"_s);
        } else {
            // The key goes to the topmost overlay, which is what handles dismissing the dialog,
            // and not to the card.
            QTest::keyClick(ModalOverlay::topmost(&f.host.window), Qt::Key_Escape);
        }
        QTRY_VERIFY(!f.host.card());
        QTest::qWait(30); // the flow ends after the (shortened) pause
        // Checks calls and not changes(), so even a plain "list" reload would fail here.
        QVERIFY(f.categoriesRepository.log.calls.isEmpty());
        QVERIFY(f.host.shownMessage().isEmpty());
    }

    // Deletes the page after the save is clicked but before the call is made; the waiting flow has
    // to notice and stop.
    void aPageGoneDuringThePauseCallsNothing()
    {
        Fixture f(CatalogManagementKind::categories);
        // Long enough for the page to be deleted while the pause still runs. The later wait of 100
        // ms outlasts these 40 ms, so a flow that wrongly went on would have made its call by
        // then.
        f.page->setEditorCloseDelay(std::chrono::milliseconds(40));
        f.clickCreate();
        QTRY_VERIFY(f.host.card());
        (f.field<QLineEdit>(u"catalogTitleField"_s))->insert(u"Pizzalar"_s);
        f.click(u"saveCatalogButton"_s);
        // After this, f.page and the helpers that go through it must not be used. The checks below
        // touch only the repository and the host, and the fixture's destructor only the
        // controllers.
        delete f.page;
        QTest::qWait(100);
        QVERIFY(f.categoriesRepository.log.calls.isEmpty());
        QVERIFY(f.host.shownMessage().isEmpty());
    }

    void aPageGoneUnderItsEditorCallsNothing_data()
    {
        QTest::addColumn<bool>("variants");
        QTest::addColumn<qint64>("editId"); // 0: a new row
        QTest::addColumn<bool>("saved");
        QTest::newRow("new category, dismissed") << false << qint64(0) << false;
        QTest::newRow("edited category, saved") << false << qint64(2) << true;
        QTest::newRow("new variant, dismissed") << true << qint64(0) << false;
        QTest::newRow("edited variant, dismissed") << true << qint64(10) << false;
        QTest::newRow("edited variant, saved") << true << qint64(10) << true;
    }
    // Here the page goes while its editor is still open, unlike the test above, where saving had
    // already begun to close it. Both logs are checked, since either kind of page could call the
    // wrong repository.
    void aPageGoneUnderItsEditorCallsNothing()
    {
        QFETCH(bool, variants);
        QFETCH(qint64, editId);
        QFETCH(bool, saved);
        Fixture f(variants ? CatalogManagementKind::variants : CatalogManagementKind::categories);
        if (editId)
            QTest::mouseClick(f.rowButton(editId, u"catalogEditButton"_s), Qt::LeftButton);
        else
            f.clickCreate();
        QTRY_VERIFY(f.field<QLineEdit>(u"catalogTitleField"_s));
        // The helper destroys the page itself and is told whether the editor is then saved or
        // dismissed. The pointer is cleared afterwards, as it no longer leads to a page.
        QVERIFY(destroyPageUnderItsEditor(f.host, f.page, u"saveCatalogButton"_s, saved));
        f.page = nullptr;
        QVERIFY(f.categoriesRepository.log.calls.isEmpty());
        QVERIFY(f.variantsRepository.log.calls.isEmpty());
        QVERIFY(f.host.shownMessage().isEmpty());
    }

    void variantEditorChoosesAmongTheCategories()
    {
        Fixture f(CatalogManagementKind::variants);
        f.clickCreate();
        QTRY_VERIFY(f.host.card());
        QCOMPARE(f.host.card()->objectName(), u"variantEditorDialog"_s);
        QComboBox *category = f.field<QComboBox>(u"catalogCategoryField"_s);
        // Every category, hidden ones too, the first one chosen.
        QCOMPARE(category->count(), 3);
        // TATLILAR is the hidden category of the samples, so finding it third shows that hidden
        // ones are offered, in rank order.
        QCOMPARE(category->itemText(2), u"TATLILAR"_s);
        QCOMPARE(category->currentIndex(), 0);
        (f.field<QLineEdit>(u"catalogTitleField"_s))->insert(u"Büyük"_s);
        f.click(u"saveCatalogButton"_s);
        // Index 0 is the category of rank 1, whose id is 5. For a new variant the call carries the
        // category and the visible flag, but no rank.
        QTRY_COMPARE(f.variantsRepository.log.changes(), QStringList{u"create Büyük category 5 1"_s});
        QTRY_COMPARE(f.host.shownMessage(), u"Varyant başarıyla kaydedildi."_s);
    }

    void variantOfAnUnlistedCategoryWaitsForAListedOne()
    {
        Fixture f(CatalogManagementKind::variants);
        // Category 77 is in no list. The forced load brings the new row into the controller
        // although its variants are already loaded, and the log is then cleared of that load.
        f.variantsRepository.stored.append(ProductVariant{13, 77, u"ESKİ"_s, u"Duble"_s, 4, true});
        VELNORA_AWAIT(f.variants.load(true));
        f.variantsRepository.log.calls.clear();
        QTest::mouseClick(f.rowButton(13, u"catalogEditButton"_s), Qt::LeftButton);
        QTRY_VERIFY(f.host.card());
        QComboBox *category = f.field<QComboBox>(u"catalogCategoryField"_s);
        // With no matching entry the box stays without a choice instead of falling back to the
        // first one, which would silently move the variant. Saving in that state leaves the editor
        // open.
        QCOMPARE(category->currentIndex(), -1);
        f.click(u"saveCatalogButton"_s);
        QVERIFY(f.host.card());
        // A choice by the user (an "activated" choice) replaces the category.
        category->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which QComboBox keeps for choices made by the
        // user, so the signal is sent by hand. Index 1 is ÇORBALAR, hence category 2 in the call.
        emit category->activated(1);
        f.click(u"saveCatalogButton"_s);
        QTRY_COMPARE(f.variantsRepository.log.changes(), QStringList{u"update 13 Duble category 2 1"_s});
    }

    void variantEditorNeedsACategory()
    {
        Fixture f(CatalogManagementKind::variants);
        // Empties the categories after the page was built, while the variant rows stay, so that
        // both the create button and a row's edit button can be tried.
        f.categoriesRepository.stored.clear();
        VELNORA_AWAIT(f.categories.load(true));
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (attempt == 0)
                f.clickCreate();
            else
                QTest::mouseClick(f.rowButton(10, u"catalogEditButton"_s), Qt::LeftButton);
            QTRY_COMPARE(f.host.shownMessage(), u"Varyant oluşturmak için önce bir kategori oluşturun."_s);
            QVERIFY(!f.host.card());
            QCOMPARE(SnackBar::shown(&f.host.window)->duration(), std::chrono::milliseconds(4000));
            // Takes the first attempt's message away. Left showing, it would satisfy the second
            // attempt's check before that click had done anything.
            SnackBar::hideShown(&f.host.window);
        }
    }

    // An empty message means that nothing may be shown or called. A refused delete still logs its
    // call, and the server's own text is shown in place of the page's.
    void deleteAsksFirst_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("message");
        QTest::newRow("confirmed") << u"yes"_s << QString() << QStringList{u"delete 2"_s}
                                   << u"Kategori başarıyla silindi."_s;
        QTest::newRow("refused by the server")
            << u"yes"_s << u"Bu kategoriye bağlı ürün veya varyant var."_s << QStringList{u"delete 2"_s}
            << u"Bu kategoriye bağlı ürün veya varyant var."_s;
        QTest::newRow("Vazgeç") << u"no"_s << QString() << QStringList{} << QString();
        QTest::newRow("dismissed") << u"escape"_s << QString() << QStringList{} << QString();
    }
    void deleteAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(QString, failure);
        QFETCH(QStringList, calls);
        QFETCH(QString, message);
        Fixture f(CatalogManagementKind::categories);
        // Arms the failure for the repository's next call, which has to be the delete itself; the
        // fixture's loads are already over.
        if (!failure.isEmpty())
            f.categoriesRepository.log.failNext(failure);
        QTest::mouseClick(f.rowButton(2, u"catalogDeleteButton"_s), Qt::LeftButton);
        QTRY_VERIFY(f.host.card());
        QCOMPARE(f.host.card()->findChild<QLabel *>(u"catalogDialogTitle"_s)->text(), u"Kategori Sil"_s);
        QCOMPARE(f.host.card()->findChild<QLabel *>(u"confirmationText"_s)->text(),
                 u"ÇORBALAR kategorisi sistemden kaldırılacak."_s);
        if (answer == u"yes")
            f.click(u"confirmConfirmationButton"_s);
        else if (answer == u"no")
            f.click(u"cancelConfirmationButton"_s);
        else
            QTest::keyClick(ModalOverlay::topmost(&f.host.window), Qt::Key_Escape);
        if (message.isEmpty()) {
            QTRY_VERIFY(!f.host.card());
            // When nothing is expected there is nothing to poll for, so a short wait gives a wrong
            // call time to turn up in the log.
            QTest::qWait(20);
        } else {
            QTRY_COMPARE(f.host.shownMessage(), message);
        }
        QCOMPARE(f.categoriesRepository.log.changes(), calls);
    }

    // The starting order is 5, 2, 9. One pitch down puts 5 behind 2, and two pitches put it last.
    // Saving without a move still sends the full order.
    void orderingSendsEveryIdInTheDroppedOrder_data()
    {
        QTest::addColumn<int>("dy");
        QTest::addColumn<QString>("call");
        QTest::newRow("first below the second") << pitch << u"reorder 2,5,9"_s;
        QTest::newRow("first at the end") << 2 * pitch << u"reorder 2,9,5"_s;
        QTest::newRow("nothing moved") << 0 << u"reorder 5,2,9"_s;
    }
    void orderingSendsEveryIdInTheDroppedOrder()
    {
        QFETCH(int, dy);
        QFETCH(QString, call);
        Fixture f(CatalogManagementKind::categories);
        // The dialog lists the controller's order, whatever the search and the sort.
        (f.search())->insert(u"tatl"_s);
        // Sorts by title descending, and the search above leaves only category 9 in the table. The
        // dialog must still list 5, 2, 9, or saving would send an incomplete order.
        f.table()->setSort(1, false);
        QTest::mouseClick(f.page->findChild<QPushButton *>(u"catalogOrderingButton"_s), Qt::LeftButton);
        QTRY_VERIFY(f.host.card());
        // The card is the ordering dialog itself, not a frame around it, so it can be cast and
        // asked for its order and drag handles.
        auto *dialog = qobject_cast<OrderingDialog *>(f.host.card());
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), u"catalogOrderingDialog"_s);
        QCOMPARE(dialog->findChild<QLabel *>(u"orderingDialogTitle"_s)->text(), u"Kategori Sıralaması"_s);
        QCOMPARE(dialog->list()->size(), QSize(470, 420));
        QCOMPARE(dialog->order(), (QList<QVariant>{qint64(5), qint64(2), qint64(9)}));
        // For a dy of 0 no drag is started at all, so this case covers saving an untouched dialog.
        if (dy)
            dragBy(dialog->dragHandle(0), dy);
        f.click(u"saveCatalogOrderingButton"_s);
        QTRY_COMPARE(f.categoriesRepository.log.changes(), QStringList{call});
        QTRY_COMPARE(f.host.shownMessage(), u"Kategori sıralaması güncellendi."_s);
    }

    void anEmptyPageOrdersNothingButStillSends()
    {
        Fixture f(CatalogManagementKind::variants, 1300, false);
        QCOMPARE(f.footer(), u"Kayıt bulunamadı"_s);
        QTest::mouseClick(f.page->findChild<QPushButton *>(u"catalogOrderingButton"_s), Qt::LeftButton);
        QTRY_VERIFY(f.host.card());
        QCOMPARE(f.host.card()->findChild<QLabel *>(u"orderingDialogTitle"_s)->text(), u"Varyant Sıralaması"_s);
        f.click(u"saveCatalogOrderingButton"_s);
        // With no rows the call is still made, with an empty id list; that is why the text ends in
        // a blank.
        QTRY_COMPARE(f.variantsRepository.log.changes(), QStringList{u"reorder "_s});
    }

    // Shows that the page's message queues behind one already on screen instead of replacing it.
    void messagesWaitBehindTheShownOne()
    {
        Fixture f(CatalogManagementKind::categories);
        SnackBar::showMessage(&f.host.window, u"Önceki"_s, SnackBarMode::hideShown);
        // A second change while one runs is refused by the controller: the page's fixed text.
        f.categoriesRepository.log.delayMs = 200;
        // The 200 ms delay keeps this change running while the delete is asked for and confirmed.
        // The result is held so that it can be awaited at the end.
        auto running = f.categories.reorder({5, 2, 9});
        QTest::mouseClick(f.rowButton(2, u"catalogDeleteButton"_s), Qt::LeftButton);
        QTRY_VERIFY(f.host.card());
        f.click(u"confirmConfirmationButton"_s);
        // The refusal's text waits in the queue while "Önceki" stays up. Hiding the shown message
        // brings it forward at once.
        QTRY_COMPARE(SnackBar::waitingCount(&f.host.window), 1);
        QCOMPARE(f.host.shownMessage(), u"Önceki"_s);
        SnackBar::hideShown(&f.host.window);
        QCOMPARE(f.host.shownMessage(), u"Kategori silinemedi."_s);
        QVERIFY(awaitResult(std::move(running)).value.value());
        // Only the reorder is logged: the refused delete never got as far as the repository.
        QCOMPARE(f.categoriesRepository.log.changes(), QStringList{u"reorder 5,2,9"_s});
    }

    void aFailedLoadShowsTheErrorLineAndRetries()
    {
        Fixture f(CatalogManagementKind::variants);
        // The error line exists from the start and is merely hidden, so the pointer stays good
        // through the failure and the retry.
        auto *line = f.page->findChild<CatalogErrorLine *>();
        QVERIFY(!line->isVisible());
        f.variantsRepository.log.failNext(u"Sunucuya ulaşılamadı."_s);
        VELNORA_AWAIT(f.variants.load(true));
        QVERIFY(line->isVisible());
        QCOMPARE(line->message(), u"Sunucuya ulaşılamadı."_s);
        QCOMPARE(f.table()->rowCount(), 3); // the rows held before stay
        // Only the variants controller matters on the variants page.
        f.categoriesRepository.log.failNext(u"Kategori hatası"_s);
        VELNORA_AWAIT(f.categories.load(true));
        QCOMPARE(line->message(), u"Sunucuya ulaşılamadı."_s);
        // Cleared so that the one "list" found afterwards can come only from the retry button. The
        // armed failure was used up by the earlier load, so this one succeeds and hides the line.
        f.variantsRepository.log.calls.clear();
        QTest::mouseClick(line->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(f.variantsRepository.log.calls, QStringList{u"list"_s});
        QTRY_VERIFY(!line->isVisible());
    }

    // With null for both controllers the page holds eight rows of its own and applies a new order
    // to them itself, so the result is read from the table and not from a repository log.
    void withoutAControllerItWorksOnItsOwnSamples()
    {
        PageHost host;
        auto *page = new CatalogManagementPage(PanelPalette(false), CatalogManagementKind::categories, nullptr, nullptr);
        page->setEditorCloseDelay(std::chrono::milliseconds(0));
        host.show(page);
        auto *table = page->findChild<DataTable *>(u"catalogDataTable"_s);
        QCOMPARE(table->rowCount(), 8);
        const QVariant first = table->rowIds().first();
        QTest::mouseClick(page->findChild<QPushButton *>(u"catalogOrderingButton"_s), Qt::LeftButton);
        QTRY_VERIFY(host.card());
        // Seven pitches carry the first of eight entries to the last place.
        dragBy(qobject_cast<OrderingDialog *>(host.card())->dragHandle(0), 7 * pitch);
        QTest::mouseClick(host.card()->findChild<QPushButton *>(u"saveCatalogOrderingButton"_s), Qt::LeftButton);
        QTRY_COMPARE(host.shownMessage(), u"Kategori sıralaması güncellendi."_s);
        // Ranks renumbered from 1: the moved row is now the eighth.
        QCOMPARE(table->rowIds().last(), first);
        QCOMPARE(table->rows().last().values.first().toString(), u"8"_s);
    }

    void aThemeChangeKeepsSearchSortAndScroll()
    {
        // A width of 650 is below the table's minimum of 940, so there is something to scroll. The
        // query "a" matches the three variants through their category names, so the table does not
        // run empty.
        Fixture f(CatalogManagementKind::variants, 650);
        (f.search())->insert(u"a"_s);
        f.table()->setSort(2, false);
        QScrollBar *bar = f.table()->view()->horizontalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // The bar's range depends on the layout, so the position is limited to its maximum;
        // setValue would otherwise clamp it and the later comparison with 120 would fail.
        const int scrolled = std::min(120, bar->maximum());
        bar->setValue(scrolled);
        f.page->setPanelPalette(PanelPalette(true));
        QCOMPARE(f.search()->text(), u"a"_s);
        QCOMPARE(f.table()->sortColumn(), 2);
        QVERIFY(!f.table()->isSortAscending());
        // A palette change that rebuilt the table would put the bar back to 0, and the search and
        // sort checks above would fail in the same way.
        QCOMPARE(bar->value(), scrolled);
        QCOMPARE(f.table()->panelPalette(), PanelPalette(true));
    }

    // The "editor" rows must be variants and the "delete" row categories, because the clicks below
    // use variant id 11 and category id 2, which the other kind does not have.
    void screenshots_data()
    {
        QTest::addColumn<bool>("variants");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("categories 1300") << false << 1300 << false << QString();
        QTest::newRow("variants 1000") << true << 1000 << false << QString();
        QTest::newRow("categories 650 dark") << false << 650 << true << QString();
        QTest::newRow("variant editor 1300") << true << 1300 << false << u"editor"_s;
        QTest::newRow("variant editor 650 dark") << true << 650 << true << u"editor"_s;
        QTest::newRow("ordering 1300") << false << 1300 << false << u"ordering"_s;
        QTest::newRow("ordering 650") << false << 650 << false << u"ordering"_s;
        QTest::newRow("delete 650") << false << 650 << false << u"delete"_s;
    }
    void screenshots()
    {
        QFETCH(bool, variants);
        QFETCH(int, width);
        QFETCH(bool, dark);
        QFETCH(QString, dialog);
        Fixture f(variants ? CatalogManagementKind::variants : CatalogManagementKind::categories, width);
        if (dark)
            f.page->setPanelPalette(PanelPalette(dark));
        // The fixture's page starts out light, so a dark case changes the page's palette first and
        // then gives the host window the matching background.
        f.host.window.setStyleSheet(u"background: %1;"_s.arg(PanelPalette(dark).background().name()));
        if (dialog == u"editor")
            QTest::mouseClick(f.rowButton(11, u"catalogEditButton"_s), Qt::LeftButton);
        else if (dialog == u"ordering")
            QTest::mouseClick(f.page->findChild<QPushButton *>(u"catalogOrderingButton"_s), Qt::LeftButton);
        else if (dialog == u"delete")
            QTest::mouseClick(f.rowButton(2, u"catalogDeleteButton"_s), Qt::LeftButton);
        if (!dialog.isEmpty())
            QTRY_VERIFY(f.host.card());
        // The file name comes from the data row's name with blanks made into underscores:
        // "ordering 650" becomes "catalog_page_ordering_650". Renaming a row therefore renames its
        // picture.
        const QString name = u"catalog_page_"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
        QVERIFY(!saveScreenshot(f.host.window, width, name).isEmpty());
    }
};

// The class with Q_OBJECT is defined in a source file, not a header, so moc's output has to be
// included here, after the class.
VELNORA_TEST_MAIN(TestCatalogManagementPage)
#include "tst_catalog_management_page.moc"
