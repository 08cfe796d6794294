/*
 * Exercises the options page through real clicks and typed text, with a fake repository behind a
 * real controller. Input goes from the page to the controller and on to the repository, whose log
 * records each call as text; tests compare that log, the message shown and the table rows. The
 * fixture loads the data before it builds the page and then clears the log, so a test sees only
 * the calls it causes. Saves and reloads finish later on the event loop, which is why results are
 * mostly polled with the QTRY macros.
 */
#include "core/theme/app_theme.h"
#include "core/widgets/data_table.h"
#include "core/widgets/progress_line.h"
#include "features/products/presentation/catalog_list_widgets.h"
#include "features/products/presentation/options_management_page.h"

#include "await_result.h"
#include "catalog_page_fakes.h"
#include "screenshot.h"
#include "test_main.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

// The ranks differ from the list order on purpose: option 12 has rank 1 and option 11 rank 2, so
// the table starts with 12, 11, 13 while the controller holds 11, 12, 13. Tests rely on these
// exact ids, prices and titles.
OptionsSnapshot sampleOptions()
{
    OptionsSnapshot snapshot;
    // Two categories share the maximum 1 and two share 2, which gives the sort tests ties; 0 means
    // no limit.
    snapshot.categories = {{1, u"Acı Seviyesi"_s, 1, 1, true},
                           {2, u"Soslar"_s, 2, 2, true},
                           {3, u"Ekstralar"_s, 0, 3, false},
                           {4, u"Soğuk Soslar"_s, 2, 4, true},
                           {5, u"İçecek Boyu"_s, 1, 5, true}};
    snapshot.options = {{11, 2, u"Soslar"_s, u"Ketçap"_s, 0, 2, true},
                        {12, 2, u"Soslar"_s, u"Mayonez"_s, 2.5, 1, true},
                        {13, 3, u"Ekstralar"_s, u"Kaşar"_s, 12.5, 3, false}};
    return snapshot;
}

// Gives the ids in the order shown, after search and sort, so one comparison covers both.
QList<qint64> shownIds(const DataTable &table)
{
    QList<qint64> ids;
    for (const QVariant &id : table.rowIds())
        ids << id.toLongLong();
    return ids;
}

// Holds the whole chain from repository to page for one test, with helpers that find widgets by
// object name.
struct Fixture {
    // The stored data must be set before the load, and the load must finish before the page is
    // built. Without data the load still runs and gives empty lists; without a controller the page
    // gets a null pointer while the controller itself still exists.
    explicit Fixture(bool withData = true, int width = 1300, bool withController = true) : host(width)
    {
        if (withData)
            repository.stored = sampleOptions();
        VELNORA_AWAIT(controller.load());
        // Drops the "list" call of the load above, so tests can check that the log is empty.
        repository.log.calls.clear();
        page = new OptionsManagementPage(PanelPalette(false), withController ? &controller : nullptr);
        // An editor that closes after a save does so without a pause, which keeps the tests short.
        page->setEditorCloseDelay(std::chrono::milliseconds(0));
        host.show(page);
    }
    ~Fixture()
    {
        // A change or load may still be running when a test ends or fails early. The members are
        // destroyed right after this body, so the wait keeps a running task from resuming on a
        // controller or repository that is gone.
        QVERIFY(QTest::qWaitFor([this] { return !controller.isSaving() && controller.status() != CatalogLoadStatus::loading; }));
    }
    QPushButton *button(const QString &name) const { return page->findChild<QPushButton *>(name); }
    QString footer(const QString &name) const { return page->findChild<QLabel *>(name)->text(); }
    // Finds the cell by row id and column name, so it works under any sort. Gives null when the
    // row has no such cell.
    QToolButton *rowButton(DataTable *table, qint64 id, const QString &name) const
    {
        QWidget *cell = table->cellWidget(id, table->columnIndex(u"actions"_s));
        return cell ? cell->findChild<QToolButton *>(name) : nullptr;
    }
    // Searches only the open dialog, never the page behind it; null when no dialog is open.
    template <typename T> T *field(const QString &name) const
    {
        QWidget *card = host.card();
        return card ? card->findChild<T *>(name) : nullptr;
    }
    // Needs an open dialog that contains the button, since the result of field is not checked.
    void click(const QString &name) const { QTest::mouseClick(field<QPushButton>(name), Qt::LeftButton); }
    // Closes the open dialog with its save button and says whether it stayed open.
    bool saveStaysOpen(const QString &saveName) const
    {
        click(saveName);
        // The close delay is 0, so handling the pending events gives an accepted save its chance
        // to close the dialog before the card is looked at.
        QCoreApplication::processEvents();
        return host.card() != nullptr;
    }

    // The repository comes before the controller built on it. Destruction runs in reverse, so the
    // controller goes first.
    FakeOptionsRepository repository;
    OptionsController controller{repository};
    PageHost host;
    // Set to null by the test that destroys the page early, so nothing uses the old address.
    OptionsManagementPage *page = nullptr;
};

const QStringList headerButtons{u"categoryOrderingButton"_s, u"optionOrderingButton"_s,
                                u"createOptionCategoryButton"_s, u"createOptionButton"_s};

} // namespace

class TestOptionsManagementPage : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests, so all pages are built under the same theme.
    void initTestCase() { AppTheme::light().apply(*qApp); }

    void searchesAndFootersPerTable()
    {
        Fixture f;
        // Cells: the price as money, the maximum as an integer.
        QCOMPARE(f.page->optionsTable()->rows().at(2).values.at(3).toString(), u"12.50 TL"_s);
        // Row 2 is Ekstralar, whose maximum of 0 must not appear as "0.00".
        QCOMPARE(f.page->categoriesTable()->rows().at(2).values.at(2).toString(), u"0"_s);
        QCOMPARE(f.footer(u"optionCategoriesFooter"_s), u"Gösterilen 1 ile 5 · toplam 5 kayıt"_s);
        // The leading blank and the case are ignored: " SOS" finds Soslar and Soğuk Soslar. The
        // footer then counts 2 shown but still 5 in total.
        f.page->findChild<QLineEdit *>(u"optionCategorySearchField"_s)->setText(u" SOS"_s);
        QCOMPARE(shownIds(*f.page->categoriesTable()), (QList<qint64>{2, 4}));
        QCOMPARE(f.footer(u"optionCategoriesFooter"_s), u"Gösterilen 1 ile 2 · toplam 5 kayıt"_s);
        // The options search also matches the category name; each table keeps its own.
        auto *optionSearch = f.page->findChild<QLineEdit *>(u"optionSearchField"_s);
        optionSearch->setText(u"ekstra"_s);
        QCOMPARE(shownIds(*f.page->optionsTable()), QList<qint64>{13});
        QCOMPARE(f.footer(u"productOptionsFooter"_s), u"Gösterilen 1 ile 1 · toplam 3 kayıt"_s);
        QCOMPARE(shownIds(*f.page->categoriesTable()), (QList<qint64>{2, 4}));
        optionSearch->setText(u"yok"_s);
        // With no match the footer drops the range and the total altogether.
        QCOMPARE(f.footer(u"productOptionsFooter"_s), u"Kayıt bulunamadı"_s);
        QCOMPARE(f.page->categoriesTable()->minimumTableWidth(), 875);
        QCOMPARE(f.page->optionsTable()->minimumTableWidth(), 1050);
    }

    // The ids are the rows expected from top to bottom after the given number of header clicks.
    void sortsEitherTable_data()
    {
        QTest::addColumn<bool>("options");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QList<qint64>>("ids");
        // No click: ranks 1, 2, 3 belong to 12, 11, 13.
        QTest::newRow("options by rank at start") << true << u""_s << 0 << QList<qint64>{12, 11, 13};
        // The first click sorts ascending and the second turns it round: 12.5, 2.5, 0.
        QTest::newRow("options by price descending") << true << u"price"_s << 2 << QList<qint64>{13, 12, 11};
        QTest::newRow("options by title") << true << u"title"_s << 1 << QList<qint64>{13, 11, 12};
        // The actions column has no value to compare, so it sorts by rank.
        QTest::newRow("options' actions by rank") << true << u"actions"_s << 1 << QList<qint64>{12, 11, 13};
        // The inactive option 13 comes first; 11 and 12 are equal and stay in the loaded order,
        // not in rank order.
        QTest::newRow("options by status") << true << u"status"_s << 1 << QList<qint64>{13, 11, 12};
        // The maxima run 0, 1, 1, 2, 2, and within a tie the loaded order stays: 1 before 5, 2
        // before 4.
        QTest::newRow("categories by maximum") << false << u"maxSelection"_s << 1 << QList<qint64>{3, 1, 5, 2, 4};
        // The letter ğ sorts after s here, so Soğuk Soslar stands above Soslar when descending,
        // while İçecek Boyu falls between Soslar and Ekstralar.
        QTest::newRow("categories by title descending")
            << false << u"title"_s << 2 << QList<qint64>{4, 2, 5, 3, 1};
    }
    void sortsEitherTable()
    {
        QFETCH(bool, options);
        QFETCH(QString, column);
        QFETCH(int, clicks);
        QFETCH(QList<qint64>, ids);
        Fixture f;
        DataTable *table = options ? f.page->optionsTable() : f.page->categoriesTable();
        QHeaderView *header = table->header();
        for (int i = 0; i < clicks; ++i) {
            const int index = table->columnIndex(column);
            // Clicks 20 pixels inside the section, clear of its edge, where a header can take a
            // press as the start of a resize.
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(index) + 20, header->height() / 2));
        }
        QCOMPARE(shownIds(*table), ids);
        // The other table keeps its own sort.
        DataTable *other = options ? f.page->categoriesTable() : f.page->optionsTable();
        // Both tables start on column 0, so the clicks above must not have moved this one.
        QCOMPARE(other->sortColumn(), 0);
    }

    void categoryEditorReadsTheMaximum_data()
    {
        QTest::addColumn<QString>("maximum");
        QTest::addColumn<QString>("call"); // empty: the editor stays open
        // The expected call reads: action, id or "new", title, the word max, the maximum, then 1
        // for active.
        QTest::newRow("0: no limit") << u"0"_s << u"saveCategory new Peynirler max 0 1"_s;
        QTest::newRow("3, trimmed") << u" 3 "_s << u"saveCategory new Peynirler max 3 1"_s;
        QTest::newRow("not a number") << u"abc"_s << QString();
        QTest::newRow("negative") << u"-1"_s << QString();
        QTest::newRow("a decimal") << u"1.5"_s << QString();
        QTest::newRow("empty") << u""_s << QString();
    }
    void categoryEditorReadsTheMaximum()
    {
        QFETCH(QString, maximum);
        QFETCH(QString, call);
        Fixture f;
        QTest::mouseClick(f.button(u"createOptionCategoryButton"_s), Qt::LeftButton);
        // Polled, because the dialog may appear only after the click has been handled.
        QTRY_VERIFY(f.host.card());
        QCOMPARE(f.host.card()->objectName(), u"optionCategoryEditorDialog"_s);
        QCOMPARE(f.host.card()->findChild<QLabel *>(u"catalogDialogTitle"_s)->text(), u"Seçenek Kategorisi Oluştur"_s);
        QLineEdit *maxField = f.field<QLineEdit>(u"optionMaxSelectionField"_s);
        QCOMPARE(maxField->text(), u"0"_s);
        f.field<QLineEdit>(u"optionCategoryTitleField"_s)->setText(u"Peynirler"_s);
        maxField->setText(maximum);
        if (call.isEmpty()) {
            QVERIFY(f.saveStaysOpen(u"saveOptionCategoryButton"_s));
            // A refused number gives no message; the dialog just stays open. Returning here avoids
            // waiting for a call that never comes.
            QVERIFY(f.host.shownMessage().isEmpty());
            return;
        }
        f.click(u"saveOptionCategoryButton"_s);
        QTRY_COMPARE(f.repository.log.changes(), QStringList{call});
        QTRY_COMPARE(f.host.shownMessage(), u"Seçenek kategorisi başarıyla oluşturuldu."_s);
        // Both lists are re-listed; the new maximum shows as an integer.
        QTRY_COMPARE(f.page->categoriesTable()->rowCount(), 6);
        // Takes the fifth word of the call: "saveCategory new Peynirler max 3 1" gives "3". This
        // works only while the title is a single word.
        QCOMPARE(f.page->categoriesTable()->rows().last().values.at(2).toString(), call.section(u' ', 4, 4));
    }

    void optionEditorReadsThePrice_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("call");
        // A comma counts as the decimal sign, so "12,5" is sent as 12.5. Category 1 is the one
        // preselected in the editor.
        QTest::newRow("a comma") << u"12,5"_s << u"saveOption new Acı Sos category 1 price 12.5 1"_s;
        // Unlike the maximum of a category, a price may be below zero, and blanks around it are
        // dropped.
        QTest::newRow("negative") << u" -5 "_s << u"saveOption new Acı Sos category 1 price -5 1"_s;
        QTest::newRow("infinite") << u"inf"_s << QString();
        // Both a dot and a comma are present, so this is refused rather than guessed at.
        QTest::newRow("grouped") << u"1.234,50"_s << QString();
        QTest::newRow("empty") << u""_s << QString();
    }
    void optionEditorReadsThePrice()
    {
        QFETCH(QString, price);
        QFETCH(QString, call);
        Fixture f;
        QTest::mouseClick(f.button(u"createOptionButton"_s), Qt::LeftButton);
        QTRY_VERIFY(f.host.card());
        QCOMPARE(f.host.card()->objectName(), u"optionEditorDialog"_s);
        // A new option starts with the first option category and "0.00".
        QCOMPARE(f.field<QComboBox>(u"optionCategoryField"_s)->currentText(), u"Acı Seviyesi"_s);
        QLineEdit *priceField = f.field<QLineEdit>(u"optionPriceField"_s);
        QCOMPARE(priceField->text(), u"0.00"_s);
        f.field<QLineEdit>(u"optionTitleField"_s)->setText(u"Acı Sos"_s);
        priceField->setText(price);
        if (call.isEmpty()) {
            // The title is already filled in, so only the price can be holding the dialog open.
            QVERIFY(f.saveStaysOpen(u"saveOptionButton"_s));
            return;
        }
        f.click(u"saveOptionButton"_s);
        QTRY_COMPARE(f.repository.log.changes(), QStringList{call});
        QTRY_COMPARE(f.host.shownMessage(), u"Seçenek başarıyla oluşturuldu."_s);
    }

    void editingKeepsAnUnlistedCategoryUnlessOneIsChosen_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("call");
        // -1 leaves the combo box alone, and the save must send the old category 99 back.
        QTest::newRow("kept") << -1 << u"saveOption 14 Sucuk category 99 price 7.25 0"_s;
        // Index 1 is the second category, Soslar, with id 2.
        QTest::newRow("replaced") << 1 << u"saveOption 14 Sucuk category 2 price 7.25 0"_s;
    }
    void editingKeepsAnUnlistedCategoryUnlessOneIsChosen()
    {
        QFETCH(int, choice);
        QFETCH(QString, call);
        Fixture f;
        // Category 99 is not among the five listed, as happens when an option outlives its
        // category.
        f.repository.stored.options.append({14, 99, u"Silinmiş"_s, u"Sucuk"_s, 7.25, 4, false});
        // The data is already loaded, so true is passed to fetch it again with the added option.
        VELNORA_AWAIT(f.controller.load(true));
        f.repository.log.calls.clear();
        QTest::mouseClick(f.rowButton(f.page->optionsTable(), 14, u"catalogEditButton"_s), Qt::LeftButton);
        QTRY_VERIFY(f.host.card());
        QCOMPARE(f.host.card()->findChild<QLabel *>(u"catalogDialogTitle"_s)->text(), u"Seçeneği Düzenle"_s);
        QComboBox *category = f.field<QComboBox>(u"optionCategoryField"_s);
        // Nothing is selected, instead of silently falling back to the first category, which a
        // save would then store.
        QCOMPARE(category->currentIndex(), -1);
        QCOMPARE(f.field<QLineEdit>(u"optionPriceField"_s)->text(), u"7.25"_s);
        if (choice >= 0) {
            category->setCurrentIndex(choice);
            // setCurrentIndex does not emit activated, which Qt sends only for a choice by the
            // user, so the test emits it itself.
            emit category->activated(choice);
        }
        f.click(u"saveOptionButton"_s);
        QTRY_COMPARE(f.repository.log.changes(), QStringList{call});
        QTRY_COMPARE(f.host.shownMessage(), u"Seçenek başarıyla güncellendi."_s);
    }

    void headerButtonsFollowTheController()
    {
        // No option category: no option, no category ordering.
        Fixture empty(false);
        // With nothing stored, only creating an option category is possible; the other three
        // buttons need existing entries.
        QCOMPARE(empty.button(u"categoryOrderingButton"_s)->isEnabled(), false);
        QCOMPARE(empty.button(u"optionOrderingButton"_s)->isEnabled(), false);
        QCOMPARE(empty.button(u"createOptionCategoryButton"_s)->isEnabled(), true);
        QCOMPARE(empty.button(u"createOptionButton"_s)->isEnabled(), false);

        // Without a controller every button is off.
        Fixture none(true, 1300, false);
        for (const QString &name : headerButtons)
            QVERIFY2(!none.button(name)->isEnabled(), qPrintable(name));

        // While a change runs all four are off; a delete clicked meanwhile is refused.
        Fixture f;
        for (const QString &name : headerButtons)
            QVERIFY2(f.button(name)->isEnabled(), qPrintable(name));
        // Holds the next change open for 200 ms, long enough to check the buttons while it runs.
        f.repository.log.delayMs = 200;
        // Keeping the task instead of awaiting it leaves the controller saving during the checks
        // below.
        auto running = f.controller.reorderOptions({12, 11, 13});
        for (const QString &name : headerButtons)
            QVERIFY2(!f.button(name)->isEnabled(), qPrintable(name));
        QTest::mouseClick(f.rowButton(f.page->categoriesTable(), 3, u"catalogDeleteButton"_s), Qt::LeftButton);
        QTRY_COMPARE(f.host.shownMessage(), u"Kategori silinemedi."_s);
        // The delayed reorder must finish before the buttons are expected to be on again, and the
        // refused delete must not have disturbed it.
        QVERIFY(awaitResult(std::move(running)).value.value());
        for (const QString &name : headerButtons)
            QVERIFY2(f.button(name)->isEnabled(), qPrintable(name));
        // Only the reorder reached the repository; the delete was stopped before it.
        QCOMPARE(f.repository.log.changes(), QStringList{u"reorderOptions 12,11,13"_s});
    }

    void anOptionNeedsACategoryAlsoForEditing()
    {
        Fixture f;
        // Clears the categories but keeps the options, so row 11 and its edit button are still
        // there.
        f.repository.stored.categories.clear();
        VELNORA_AWAIT(f.controller.load(true));
        QVERIFY(!f.button(u"createOptionButton"_s)->isEnabled());
        QTest::mouseClick(f.rowButton(f.page->optionsTable(), 11, u"catalogEditButton"_s), Qt::LeftButton);
        // The edit button can still be clicked, so the page answers with a message in place of the
        // editor.
        QTRY_COMPARE(f.host.shownMessage(), u"Önce bir seçenek kategorisi oluşturmalısınız."_s);
        QVERIFY(!f.host.card());
    }

    void deletesAtTheFirstClick_data()
    {
        QTest::addColumn<bool>("options");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("message");
        QTest::newRow("option") << true << QString() << u"deleteOption 13"_s << u"Seçenek başarıyla silindi."_s;
        QTest::newRow("category") << false << QString() << u"deleteCategory 3"_s
                                  << u"Seçenek kategorisi başarıyla silindi."_s;
        // The reason given by the repository is shown as it is, and the refused call is still in
        // the log.
        QTest::newRow("refused") << false << u"Kategoride seçenek var."_s << u"deleteCategory 3"_s
                                 << u"Kategoride seçenek var."_s;
    }
    void deletesAtTheFirstClick()
    {
        QFETCH(bool, options);
        QFETCH(QString, failure);
        QFETCH(QString, call);
        QFETCH(QString, message);
        Fixture f;
        // Must be set before the click, since it applies to the next call.
        if (!failure.isEmpty())
            f.repository.log.failNext(failure);
        DataTable *table = options ? f.page->optionsTable() : f.page->categoriesTable();
        QTest::mouseClick(f.rowButton(table, options ? 13 : 3, u"catalogDeleteButton"_s), Qt::LeftButton);
        QTRY_COMPARE(f.host.shownMessage(), message);
        QVERIFY(!f.host.card()); // no question asked
        QCOMPARE(f.repository.log.changes(), QStringList{call});
    }

    void ordersEitherListAndSendsEveryId_data()
    {
        QTest::addColumn<bool>("options");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QString>("call");
        // The steps say how many places the first entry is dragged down: one turns 11, 12, 13 into
        // 12, 11, 13, and two into 12, 13, 11.
        QTest::newRow("options: first below the second") << true << 1 << u"reorderOptions 12,11,13"_s;
        QTest::newRow("options: first at the end") << true << 2 << u"reorderOptions 12,13,11"_s;
        // Saving without a drag still sends the complete list.
        QTest::newRow("categories unchanged") << false << 0 << u"reorderCategories 1,2,3,4,5"_s;
    }
    void ordersEitherListAndSendsEveryId()
    {
        QFETCH(bool, options);
        QFETCH(int, steps);
        QFETCH(QString, call);
        Fixture f;
        // The controller's order (11 before 12), whatever the table shows.
        QTest::mouseClick(f.button(options ? u"optionOrderingButton"_s : u"categoryOrderingButton"_s), Qt::LeftButton);
        QTRY_VERIFY(f.host.card());
        // The cast also proves that the open card is the ordering dialog and not an editor.
        auto *dialog = qobject_cast<OrderingDialog *>(f.host.card());
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>(u"orderingDialogTitle"_s)->text(),
                 options ? u"Seçenek Sıralaması"_s : u"Kategori Sıralaması"_s);
        QCOMPARE(dialog->list()->size(), QSize(480, 390));
        // The distance from one entry to the next: its height plus a gap of 7. The check on entry
        // 1 confirms this before the drag relies on it.
        const int pitch = OrderingDialog::entryHeight + 7;
        if (steps) {
            QCOMPARE(dialog->entryWidget(1)->y(), pitch);
            dragBy(dialog->dragHandle(0), steps * pitch);
        }
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"saveOrderingButton"_s), Qt::LeftButton);
        QTRY_COMPARE(f.repository.log.changes(), QStringList{call});
        QTRY_COMPARE(f.host.shownMessage(), u"Sıralama başarıyla güncellendi."_s);
    }

    // Covers new and edited entries, dismissed or saved, because each way out of the editor could
    // reach back to the page that opened it.
    void aPageGoneUnderItsEditorCallsNothing_data()
    {
        QTest::addColumn<bool>("option"); // else an option category
        QTest::addColumn<qint64>("editId"); // 0: a new one
        QTest::addColumn<bool>("saved");
        QTest::newRow("new category, dismissed") << false << qint64(0) << false;
        QTest::newRow("edited category, saved") << false << qint64(1) << true;
        QTest::newRow("new option, dismissed") << true << qint64(0) << false;
        QTest::newRow("edited option, dismissed") << true << qint64(12) << false;
        QTest::newRow("edited option, saved") << true << qint64(12) << true;
    }
    void aPageGoneUnderItsEditorCallsNothing()
    {
        QFETCH(bool, option);
        QFETCH(qint64, editId);
        QFETCH(bool, saved);
        Fixture f;
        if (editId) {
            DataTable *table = option ? f.page->optionsTable() : f.page->categoriesTable();
            QTest::mouseClick(f.rowButton(table, editId, u"catalogEditButton"_s), Qt::LeftButton);
        } else {
            QTest::mouseClick(f.button(option ? u"createOptionButton"_s : u"createOptionCategoryButton"_s),
                              Qt::LeftButton);
        }
        QTRY_VERIFY(f.host.card());
        // The page goes while its dialog is still open; what happens to the dialog afterwards must
        // neither reach the repository nor show a message.
        QVERIFY(destroyPageUnderItsEditor(f.host, f.page,
                                          option ? u"saveOptionButton"_s : u"saveOptionCategoryButton"_s, saved));
        // The page no longer exists, so the pointer must not be used again.
        f.page = nullptr;
        QVERIFY(f.repository.log.calls.isEmpty());
        QVERIFY(f.host.shownMessage().isEmpty());
    }

    void closingTheDialogsCallsNothing()
    {
        Fixture f;
        QTest::mouseClick(f.button(u"createOptionButton"_s), Qt::LeftButton);
        QTRY_VERIFY(f.host.card());
        f.click(u"closeOptionEditorButton"_s);
        QTRY_VERIFY(!f.host.card());
        QTest::mouseClick(f.button(u"optionOrderingButton"_s), Qt::LeftButton);
        QTRY_VERIFY(f.host.card());
        // Escape goes to the topmost overlay, the one holding the dialog, and closes it without
        // saving.
        QTest::keyClick(ModalOverlay::topmost(&f.host.window), Qt::Key_Escape);
        QTRY_VERIFY(!f.host.card());
        // Gives a late call time to arrive before the log is checked for being empty.
        QTest::qWait(30);
        QVERIFY(f.repository.log.calls.isEmpty());
    }

    void messagesHideTheShownOne()
    {
        Fixture f;
        SnackBar::showMessage(&f.host.window, u"Önceki"_s, SnackBarMode::afterShown);
        QTest::mouseClick(f.rowButton(f.page->optionsTable(), 11, u"catalogDeleteButton"_s), Qt::LeftButton);
        QTRY_COMPARE(f.host.shownMessage(), u"Seçenek başarıyla silindi."_s);
        // None waiting means that the new message replaced the old one instead of queueing behind
        // it.
        QCOMPARE(SnackBar::waitingCount(&f.host.window), 0);
    }

    void progressAndErrorPanel()
    {
        Fixture f;
        auto *bar = f.page->findChild<ProgressLine *>(u"optionsLoadingBar"_s);
        auto *panel = f.page->findChild<CatalogErrorLine *>();
        QVERIFY(!bar->isVisible() && !panel->isVisible());
        f.repository.log.failNext(u"Sunucu yanıt vermedi."_s);
        // The bar is checked before the task is awaited, so it has to appear as soon as the load
        // starts.
        auto loading = f.controller.load(true);
        QVERIFY(bar->isVisible() && bar->isRunning());
        // Takes the expected failure as a result that the test does not need to read.
        awaitResult(std::move(loading));
        QVERIFY(!bar->isVisible() && !bar->isRunning());
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->message(), u"Sunucu yanıt vermedi."_s);
        QCOMPARE(f.page->optionsTable()->rowCount(), 3); // the lists held before stay
        QTest::mouseClick(panel->retryButton(), Qt::LeftButton);
        QTRY_VERIFY(!panel->isVisible());
        // One entry for the failed load and one for the retry; the failure was set for a single
        // call.
        QCOMPARE(f.repository.log.calls, (QStringList{u"list"_s, u"list"_s}));
    }

    void aThemeChangeKeepsSearchesAndSorts()
    {
        Fixture f(true, 650);
        auto *search = f.page->findChild<QLineEdit *>(u"optionSearchField"_s);
        search->setText(u"sos"_s);
        // Column 3 is the price and false means descending. The search leaves the two options in
        // Soslar, so 12 at 2.5 comes before 11 at 0.
        f.page->optionsTable()->setSort(3, false);
        // The palette changes after the search and the sort are set, since the page has to carry
        // both over.
        f.page->setPanelPalette(PanelPalette(true));
        QCOMPARE(search->text(), u"sos"_s);
        QCOMPARE(f.page->optionsTable()->sortColumn(), 3);
        QCOMPARE(f.page->optionsTable()->panelPalette(), PanelPalette(true));
        QCOMPARE(shownIds(*f.page->optionsTable()), (QList<qint64>{12, 11}));
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("1300") << 1300 << false << QString();
        QTest::newRow("1000 dark") << 1000 << true << QString();
        QTest::newRow("650") << 650 << false << QString();
        QTest::newRow("category editor 1300") << 1300 << false << u"category"_s;
        QTest::newRow("option editor 650") << 650 << false << u"option"_s;
        QTest::newRow("option editor 650 dark") << 650 << true << u"option"_s;
        QTest::newRow("ordering 1300 dark") << 1300 << true << u"ordering"_s;
        QTest::newRow("ordering 650") << 650 << false << u"ordering"_s;
    }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        QFETCH(QString, dialog);
        Fixture f(true, width);
        f.page->setPanelPalette(PanelPalette(dark));
        // Gives the window the background of the palette, so the area around the page matches in
        // the picture.
        f.host.window.setStyleSheet(u"background: %1;"_s.arg(PanelPalette(dark).background().name()));
        if (dialog == u"category")
            QTest::mouseClick(f.rowButton(f.page->categoriesTable(), 2, u"catalogEditButton"_s), Qt::LeftButton);
        else if (dialog == u"option")
            QTest::mouseClick(f.button(u"createOptionButton"_s), Qt::LeftButton);
        else if (dialog == u"ordering")
            QTest::mouseClick(f.button(u"categoryOrderingButton"_s), Qt::LeftButton);
        // The picture must not be taken before the dialog is up.
        if (!dialog.isEmpty())
            QTRY_VERIFY(f.host.card());
        // The row name becomes part of the file name, for example "options_page_1000_dark", so row
        // names must stay unique.
        const QString name = u"options_page_"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
        QVERIFY(!saveScreenshot(f.host.window, width, name).isEmpty());
    }
};

// The test class is declared in a source file, so its moc output is included right after this
// line; without it the Q_OBJECT parts would have no definition.
VELNORA_TEST_MAIN(TestOptionsManagementPage)
#include "tst_options_management_page.moc"
