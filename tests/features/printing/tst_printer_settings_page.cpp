/*
 * Opens the printer settings page in a window and checks what it shows, what it edits and what it
 * saves. Each test builds a Fixture, which writes settings to the store, lets a controller load
 * them beside a fake service's printer list, and can put a page on that controller. Data runs from
 * store to controller to the page's draft; edits stay in the draft until the save button sends
 * them back. The controller finishes its work on the event loop, so results are polled for with
 * the QTRY macros. Later tests measure colours and ellipses in grabbed images.
 */
#include "core/theme/app_theme.h"
#include "core/widgets/field_wheel_guard.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/spinner.h"
#include "features/printing/data/printer_settings_store.h"
#include "features/printing/presentation/printer_controller.h"
#include "features/printing/presentation/printer_settings_page.h"

#include "await_result.h"
#include "drawn_text.h"
#include "fake_print_service.h"
#include "pixel_colours.h"
#include "pixel_counts.h"
#include "screenshot.h"
#include "test_environment.h"
#include "test_main.h"
#include "wheel_notch.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

// Searches the whole tree below the page, not just its direct children, and gives null when no
// widget has both this object name and type T. The object names are therefore a contract with the
// page: many callers use the result without checking it.
template <typename T>
T *child(QWidget &page, const QString &name)
{
    return page.findChild<T *>(name);
}

// Gives an empty string while no bar is up, so QTRY_COMPARE can poll it from before the message
// appears until the expected text is there.
QString shownSnack(QWidget &page)
{
    SnackBar *bar = SnackBar::shown(&page);
    return bar ? bar->message() : QString();
}

// Covers the three cases the page must tell apart: "Kasa" is the default and available, "Mutfak"
// is available only, "Bar" is neither. The first argument is the url, which the page uses as the
// data of a choice and in the name of a badge; the second is the text shown.
QList<InstalledPrinter> salonPrinters()
{
    return {printerNamed(QStringLiteral("Kasa"), QStringLiteral("Kasa Yazıcısı"), true, true),
            printerNamed(QStringLiteral("Mutfak"), QStringLiteral("Mutfak Yazıcısı"), false, true),
            printerNamed(QStringLiteral("Bar"), QStringLiteral("Bar Yazıcısı"), false, false)};
}

// The member order matters. The environment is built first, so it is in place when the constructor
// writes through the settings store, and it goes last. The controller is built on the service, and
// the page on the controller, so the page must be destroyed before both; members are destroyed in
// reverse order.
struct Fixture {
    TestEnvironment environment;
    FakePrintService service;
    PrinterController controller{service};
    std::unique_ptr<PrinterSettingsPage> page;

    // Pass false for `initialise` when the test has to see the controller before it has loaded, or
    // must change the service first.
    Fixture(const QList<InstalledPrinter> &printers, const PrinterSettings &stored, bool initialise = true)
    {
        // The list and the stored settings have to be in place before initialize(), which is what
        // brings them into the controller.
        service.printers = printers;
        VELNORA_AWAIT(PrinterSettingsStore().save(stored));
        if (initialise)
            VELNORA_AWAIT(controller.initialize());
    }

    // A second call replaces the page and destroys the earlier one, so references from the first
    // call are then dead.
    PrinterSettingsPage &open(int width = 1300)
    {
        page = std::make_unique<PrinterSettingsPage>(PanelPalette(false), controller);
        page->resize(width, 900);
        page->show();
        return *page;
    }
};

// The url is the table printer's; the online printer is left unset, which means automatic. The 2
// is the number of table copies, the value that "2 kopya" and the two jobs of the test print come
// from.
PrinterSettings stored(std::optional<QString> table = std::nullopt)
{
    return PrinterSettings(table, std::nullopt, QStringLiteral("Çınaraltı Kebap"), ReceiptPaperWidth::mm80,
                           ReceiptMarginSize::standard, ReceiptFontSize::normal, 2, 1);
}

// The page filling `host`, `width` wide, under the panel's own style in the theme asked for.
PrinterSettingsPage *underThePanelStyle(QWidget &host, PrinterController &controller, bool dark, int width)
{
    (dark ? AppTheme::dark() : AppTheme::light()).apply(host);
    // The layout and the page belong to `host` and are deleted with it. A caller must therefore
    // declare `host` after its Fixture, so that the page goes before the controller it uses.
    auto *layout = new QVBoxLayout(&host);
    // Without margins the page gets the full width of `host`, so `width` is the page's own width
    // as well.
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new PrinterSettingsPage(PanelPalette(dark), controller);
    layout->addWidget(page);
    host.resize(width, 900);
    return page;
}

} // namespace

class TestPrinterSettingsPage : public QObject {
    Q_OBJECT
private slots:
    void spinnerUntilLoadedThenHydratesOnce()
    {
        // The controller is not initialised here, because awaiting it in the constructor would end
        // the loading state before a page exists.
        Fixture fixture(salonPrinters(), stored(), false);
        fixture.controller.initialize(); // runs on
        PrinterSettingsPage &page = fixture.open();
        // No QTRY macro has run the event loop yet, so the load started above is still pending and
        // the spinner must be what shows.
        QVERIFY(fixture.controller.loading());
        QVERIFY(!child<QScrollArea>(page, QStringLiteral("printerSettingsPage"))->isVisible());
        QVERIFY(child<QWidget>(page, QStringLiteral("printerSettingsSpinner"))->isVisible());
        QTRY_VERIFY(!fixture.controller.loading());
        QVERIFY(child<QScrollArea>(page, QStringLiteral("printerSettingsPage"))->isVisible());
        QCOMPARE(child<QLineEdit>(page, QStringLiteral("businessNameField"))->text(), QStringLiteral("Çınaraltı Kebap"));
        QCOMPARE(child<QComboBox>(page, QStringLiteral("tableCopiesField"))->currentText(), QStringLiteral("2 kopya"));
        // Compares the settings as a whole, so a value that has no field of its own above is
        // covered too.
        QCOMPARE(page.draft(), fixture.controller.settings());

        // Later changes of the controller's settings never reach the working copy.
        PrinterSettingsChanges changes;
        // Only the name is set in the changes; copyWith() takes the other values from the settings
        // it is called on.
        changes.businessName = QStringLiteral("Başka Ad");
        QVERIFY(VELNORA_AWAIT(fixture.controller.save(fixture.controller.settings().copyWith(changes))));
        QCOMPARE(page.draft().businessName(), QStringLiteral("Çınaraltı Kebap"));
        QCOMPARE(child<QLineEdit>(page, QStringLiteral("businessNameField"))->text(), QStringLiteral("Çınaraltı Kebap"));
    }

    void saysSoWithoutPrinters_data()
    {
        QTest::addColumn<bool>("listFails");
        QTest::addColumn<QString>("message");
        QTest::newRow("no queue") << false
                                  << "Kurulu yazıcı bulunamadı. Sistem ayarlarının Yazıcılar bölümünden ya da "
                                     "http://localhost:631 adresinden bir yazıcı ekleyin.";
        QTest::newRow("list failed") << true << "Bilgisayara bağlı yazıcılar alınamadı: Scheduler is not running.";
    }
    // Both rows end with an empty list, but the message must tell them apart: a list that was read
    // and has no queue, and a list that could not be read, where the service's own reason is
    // appended.
    void saysSoWithoutPrinters()
    {
        QFETCH(bool, listFails);
        QFETCH(QString, message);
        // Loading waits until the failure is set below, since initialize() asks for the list.
        Fixture fixture({}, stored(), false);
        if (listFails)
            fixture.service.listFailure = QStringLiteral("Scheduler is not running.");
        VELNORA_AWAIT(fixture.controller.initialize());
        PrinterSettingsPage &page = fixture.open();
        QCOMPARE(child<QLabel>(page, QStringLiteral("printerListMessage"))->text(), message);
        // With no printer to send to, neither test button may be used and the drop-down offers
        // nothing.
        QVERIFY(!child<QPushButton>(page, QStringLiteral("tableTestPrintButton"))->isEnabled());
        QVERIFY(!child<QPushButton>(page, QStringLiteral("onlineTestPrintButton"))->isEnabled());
        QCOMPARE(child<QComboBox>(page, QStringLiteral("tablePrinterField"))->count(), 0);
    }

    // Follows one field through its states: automatic choice, save without a change, edit, and a
    // refresh that changes the number of printers. The settings hold no url while the choice is
    // automatic, although the field shows the default printer.
    void printerFieldsShowTheUsedPrinter()
    {
        Fixture fixture(salonPrinters(), stored());
        PrinterSettingsPage &page = fixture.open();
        // The badges cover all three printers, the unavailable one included; only the drop-down
        // leaves that one out.
        for (const InstalledPrinter &printer : salonPrinters())
            QVERIFY(child<QWidget>(page, QStringLiteral("printerBadge-") + printer.url));
        auto *table = child<QComboBox>(page, QStringLiteral("tablePrinterField"));
        QCOMPARE(table->count(), 2); // the unavailable one is no choice
        QCOMPARE(table->itemText(0), QStringLiteral("Kasa Yazıcısı (Varsayılan)"));
        QCOMPARE(table->currentData().toString(), QStringLiteral("Kasa")); // automatic: the default
        // Saving untouched keeps the choice automatic.
        QTest::mouseClick(child<QPushButton>(page, QStringLiteral("savePrinterSettingsButton")), Qt::LeftButton);
        QTRY_COMPARE(shownSnack(page), QStringLiteral("Yazıcı ayarları kaydedildi."));
        // The field shows "Kasa", yet the saved url must stay empty. Writing the shown printer
        // down would pin it, and a later change of the system's default would no longer be
        // followed.
        QVERIFY(!fixture.controller.settings().tablePrinterUrl());
        // Reads through a new store, so this checks what was written and not what the controller
        // holds in memory.
        QVERIFY(!VELNORA_AWAIT(PrinterSettingsStore().load()).tablePrinterUrl());

        // Choosing a printer edits the working copy only.
        table = child<QComboBox>(page, QStringLiteral("tablePrinterField"));
        // QComboBox emits activated() only for a choice made by the user, not for
        // setCurrentIndex(). The signal is emitted by hand to stand for the click; setting the
        // index alone would only change what the box shows.
        table->setCurrentIndex(1);
        emit table->activated(1);
        QCOMPARE(page.draft().tablePrinterUrl(), std::optional(QStringLiteral("Mutfak")));
        QVERIFY(!fixture.controller.settings().tablePrinterUrl());
        // A refresh with another printer count keeps the edit and rebuilds the field.
        fixture.service.printers.append(printerNamed(QStringLiteral("Teras"), QStringLiteral("Teras"), false, true));
        // Three choices are expected afterwards: "Kasa", "Mutfak" and the new "Teras", while "Bar"
        // is still left out.
        QTest::mouseClick(child<QPushButton>(page, QStringLiteral("refreshPrintersButton")), Qt::LeftButton);
        QTRY_VERIFY(!fixture.controller.refreshing());
        // The field is looked up anew on each try, as a pointer taken before the refresh may
        // belong to a box that the rebuild has replaced.
        QTRY_COMPARE(child<QComboBox>(page, QStringLiteral("tablePrinterField"))->count(), 3);
        QCOMPARE(child<QComboBox>(page, QStringLiteral("tablePrinterField"))->currentData().toString(),
                 QStringLiteral("Mutfak"));
    }

    // A stored printer that is not available must not be swapped silently for another one: the box
    // stays without a selection. The online field has no stored url and so falls back to the
    // default, which shows that the two choices are worked out separately.
    void storedUnavailablePrinterShowsNoChoice()
    {
        Fixture fixture(salonPrinters(), stored(QStringLiteral("Bar")));
        PrinterSettingsPage &page = fixture.open();
        QCOMPARE(child<QComboBox>(page, QStringLiteral("tablePrinterField"))->currentIndex(), -1);
        QCOMPARE(child<QComboBox>(page, QStringLiteral("onlinePrinterField"))->currentData().toString(),
                 QStringLiteral("Kasa"));
    }

    void savesTheWorkingCopy()
    {
        Fixture fixture(salonPrinters(), stored());
        PrinterSettingsPage &page = fixture.open();
        auto *margin = child<QComboBox>(page, QStringLiteral("marginField"));
        // Index 0 is the choice without margins, as the check for ReceiptMarginSize::none after
        // the save shows.
        margin->setCurrentIndex(0);
        emit margin->activated(0);
        auto *name = child<QLineEdit>(page, QStringLiteral("businessNameField"));
        name->clear();
        QTest::mouseClick(child<QPushButton>(page, QStringLiteral("savePrinterSettingsButton")), Qt::LeftButton);
        QTRY_COMPARE(shownSnack(page), QStringLiteral("Yazıcı ayarları kaydedildi."));
        // An empty name is replaced by "VELNORA" on its way into the settings, while the field
        // keeps what the user left in it.
        QCOMPARE(fixture.controller.settings().businessName(), QStringLiteral("VELNORA"));
        QVERIFY(fixture.controller.settings().margin() == ReceiptMarginSize::none);
        QCOMPARE(child<QLineEdit>(page, QStringLiteral("businessNameField"))->text(), QString()); // stays empty

        // A failed write shows the controller's text.
        const QString settingsFile = PrinterSettingsStore().file();
        // The file has to go first, because mkpath() cannot make a directory where a file of that
        // name exists.
        QFile::remove(settingsFile);
        // A directory with something in it now sits at the file's path, and another at the path
        // with ".tmp" added. Neither can be opened for writing as a file or replaced by a rename,
        // so the save fails whether it writes directly or through a temporary file.
        QVERIFY(QDir().mkpath(settingsFile + QStringLiteral("/keep")));
        QVERIFY(QDir().mkpath(settingsFile + QStringLiteral(".tmp/keep")));
        QTest::mouseClick(child<QPushButton>(page, QStringLiteral("savePrinterSettingsButton")), Qt::LeftButton);
        // Polls for the start of the text only, as the reason after the colon comes from the
        // system. The success message of the first save may still be up when polling begins; it
        // does not match.
        QTRY_VERIFY(shownSnack(page).startsWith(QStringLiteral("Yazıcı ayarları kaydedilemedi: ")));
    }

    // The draft is switched to 58 mm without saving, and the print must still go out at the stored
    // 80 mm. The second half has the printer turn down a job and checks the message for that.
    void testPrintUsesTheStoredSettings()
    {
        Fixture fixture(salonPrinters(), stored());
        PrinterSettingsPage &page = fixture.open();
        auto *paper = child<QComboBox>(page, QStringLiteral("paperWidthField"));
        paper->setCurrentIndex(0);
        emit paper->activated(0);
        QVERIFY(page.draft().paperWidth() == ReceiptPaperWidth::mm58);

        auto *test = child<QPushButton>(page, QStringLiteral("tableTestPrintButton"));
        QVERIFY(test->isEnabled());
        QTest::mouseClick(test, Qt::LeftButton);
        QTRY_VERIFY(fixture.controller.printing());
        // Both test buttons are off while any print runs.
        QVERIFY(!child<QPushButton>(page, QStringLiteral("tableTestPrintButton"))->isEnabled());
        QVERIFY(!child<QPushButton>(page, QStringLiteral("onlineTestPrintButton"))->isEnabled());
        QTRY_COMPARE(shownSnack(page), QStringLiteral("Test fişi yazıcıya gönderildi."));
        // One job is sent for each copy: the draft and the stored settings both ask for two.
        QCOMPARE(fixture.service.jobs.size(), 2); // two table copies stored
        // The job's width is in points, so 80 mm is about 226.8; a print from the draft would ask
        // for 58 mm, about 164.4.
        QVERIFY(std::abs(fixture.service.jobs.first().requested.width - millimetresToPoints(80)) < 1e-9);

        // The fake service answers the next print with false, which the page must report as
        // cancelled and not as sent.
        fixture.service.answers = {false};
        QTest::mouseClick(child<QPushButton>(page, QStringLiteral("onlineTestPrintButton")), Qt::LeftButton);
        QTRY_COMPARE(shownSnack(page), QStringLiteral("Yazdırma işlemi yazıcı tarafından iptal edildi."));
    }

    // A notification of the controller, or a new palette, leaves what the user is editing alone.
    void keepsWhatIsBeingEdited_data()
    {
        QTest::addColumn<int>("trigger");
        QTest::newRow("refresh") << 0;
        QTest::newRow("a print elsewhere") << 1;
        QTest::newRow("a save elsewhere") << 2;
        QTest::newRow("dark palette") << 3;
    }
    // The trigger runs twice: once while the name field has the focus and the draft holds unsaved
    // choices, and once with a drop-down's list open. Both times the widgets must be the same
    // objects as before, not new ones filled with equal values.
    void keepsWhatIsBeingEdited()
    {
        QFETCH(int, trigger);
        Fixture fixture(salonPrinters(), stored());
        PrinterSettingsPage &page = fixture.open();
        // Returns nothing, because a failing QVERIFY leaves the function it stands in with a plain
        // return. Such a failure ends only the lambda; the test is marked as failed but its body
        // goes on.
        auto happen = [&] {
            switch (trigger) {
            case 0:
                VELNORA_AWAIT(fixture.controller.refreshPrinters(false));
                break;
            case 1:
                QVERIFY(VELNORA_AWAIT(fixture.controller.printOnlineTest()));
                break;
            case 2: {
                PrinterSettingsChanges changes;
                // Saves a different name than the one being typed, so a page that read its fields
                // again from the controller would show "Başka Ad".
                changes.businessName = QStringLiteral("Başka Ad");
                QVERIFY(VELNORA_AWAIT(fixture.controller.save(fixture.controller.settings().copyWith(changes))));
                break;
            }
            case 3:
                page.setPanelPalette(PanelPalette(true));
                QCOMPARE(page.palette().color(QPalette::Window), PanelPalette(true).background());
                break;
            }
            // Lets the events that the trigger has queued reach the page before the checks look at
            // it.
            QCoreApplication::processEvents();
        };

        // Unsaved choices of the working copy.
        auto *margin = child<QComboBox>(page, QStringLiteral("marginField"));
        margin->setCurrentIndex(0);
        emit margin->activated(0);
        auto *copies = child<QComboBox>(page, QStringLiteral("tableCopiesField"));
        // The copies box starts at one, so index 3 is "4 kopya" and the draft must hold 4. The
        // stored value is 2, at index 1.
        copies->setCurrentIndex(3);
        emit copies->activated(3);

        // Typing in the business name.
        QApplication::setActiveWindow(&page);
        // A QPointer turns null when its widget is deleted, so the checks after the trigger can
        // tell a rebuilt field from one that was kept without touching freed memory.
        QPointer<QLineEdit> name = child<QLineEdit>(page, QStringLiteral("businessNameField"));
        name->setFocus();
        QTRY_VERIFY(name->hasFocus());
        // The cursor is at the end of the loaded name, so the typed text is appended and the name
        // becomes "Çınaraltı Kebap Merkez".
        QTest::keyClicks(name, QStringLiteral(" Merkez"));
        // A position in the middle of the text shows up a hidden setText(): that call moves the
        // cursor to the end, even when the text is the same.
        name->setCursorPosition(3);
        happen();
        QVERIFY(name);
        QCOMPARE(child<QLineEdit>(page, QStringLiteral("businessNameField")), name.data());
        QVERIFY(name->hasFocus());
        QCOMPARE(name->text(), QStringLiteral("Çınaraltı Kebap Merkez"));
        QCOMPARE(name->cursorPosition(), 3);
        // The draft is checked as well as the boxes: a page could keep its widgets and still have
        // its working copy overwritten.
        QVERIFY(page.draft().margin() == ReceiptMarginSize::none);
        QCOMPARE(page.draft().tableCopies(), 4);
        QCOMPARE(child<QComboBox>(page, QStringLiteral("marginField"))->currentIndex(), 0);
        QCOMPARE(child<QComboBox>(page, QStringLiteral("tableCopiesField"))->currentText(), QStringLiteral("4 kopya"));

        // An open list stays open.
        QPointer<QComboBox> fontSize = child<QComboBox>(page, QStringLiteral("fontSizeField"));
        fontSize->showPopup();
        QTRY_VERIFY(fontSize->view()->isVisible());
        // The first trigger has already made the page dark. Going back to light first makes the
        // second one a real change of palette again.
        if (trigger == 3)
            page.setPanelPalette(PanelPalette(false));
        happen();
        QVERIFY(fontSize);
        QVERIFY(fontSize->view()->isVisible());
        fontSize->hidePopup();
    }

    // "Yenile" and "Ayarları Kaydet" show a turning spinner in place of their icon while busy.
    void spinnersTurnWhileBusy()
    {
        Fixture fixture(salonPrinters(), stored());
        PrinterSettingsPage &page = fixture.open();
        auto *refresh = child<QPushButton>(page, QStringLiteral("refreshPrintersButton"));
        auto *refreshSpinner = child<Spinner>(page, QStringLiteral("refreshPrintersSpinner"));
        QVERIFY(refreshSpinner && !refreshSpinner->isVisible());
        QTest::mouseClick(refresh, Qt::LeftButton);
        // Checked without waiting, so the controller and the button must be in the busy state by
        // the time the click returns. The event loop has not run in between, which keeps the fake
        // service from finishing first.
        QVERIFY(fixture.controller.refreshing());
        QVERIFY(!refresh->isEnabled());
        QVERIFY(refreshSpinner->isVisible() && refreshSpinner->isSpinning());
        // The spinner's geometry is in its parent's coordinates and the button's rect in its own,
        // so this also expects the spinner to lie inside the button as its child.
        QVERIFY(refresh->rect().contains(refreshSpinner->geometry()));
        QTRY_VERIFY(!fixture.controller.refreshing());
        QVERIFY(!refreshSpinner->isVisible() && !refreshSpinner->isSpinning());
        QVERIFY(refresh->isEnabled());

        auto *save = child<QPushButton>(page, QStringLiteral("savePrinterSettingsButton"));
        auto *saveSpinner = child<Spinner>(page, QStringLiteral("savePrinterSettingsSpinner"));
        QVERIFY(saveSpinner && !saveSpinner->isVisible());
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(fixture.controller.saving());
        QVERIFY(!save->isEnabled());
        QVERIFY(saveSpinner->isVisible() && saveSpinner->isSpinning());
        QTRY_COMPARE(shownSnack(page), QStringLiteral("Yazıcı ayarları kaydedildi."));
        // No waiting here either: when the success message is up, the save must already be over
        // and the button usable again.
        QVERIFY(!saveSpinner->isVisible());
        QVERIFY(save->isEnabled());
    }

    // As the panel starts: the wheel over a drop-down scrolls the page and leaves the choice,
    // whether the drop-down has the focus (opened and closed, or reached by Tab) or not.
    void aWheelOverADropDownLeavesItsValue_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("focused");
        for (const char *field : {"tablePrinterField", "tableCopiesField", "paperWidthField", "fontSizeField"}) {
            QTest::addRow("%s unfocused", field) << QString::fromLatin1(field) << false;
            QTest::addRow("%s focused", field) << QString::fromLatin1(field) << true;
        }
    }
    // QComboBox normally changes its value on a wheel turn. The test compares index, draft, scroll
    // position and focus before and after one notch, as the guard must pass the turn on to the
    // page and not just swallow it.
    void aWheelOverADropDownLeavesItsValue()
    {
        QFETCH(QString, field);
        QFETCH(bool, focused);
        // Installed on the application, before the page is made, so the guard is active for the
        // page's fields from the start.
        FieldWheelGuard::install(*qApp);
        Fixture fixture(salonPrinters(), stored());
        PrinterSettingsPage &page = fixture.open(700);
        page.resize(700, 420); // the fields below the fold: the page scrolls
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *combo = child<QComboBox>(page, field);
        QVERIFY(combo);
        auto *scroll = child<QScrollArea>(page, QStringLiteral("printerSettingsPage"));
        QScrollBar *bar = scroll->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QVERIFY(combo->focusPolicy() != Qt::WheelFocus); // the wheel does not focus it
        if (focused) {
            page.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&page));
            combo->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(combo->hasFocus());
        }
        // At either end of its range the bar could not move one way, and the scroll check would
        // fail for a turn in that direction.
        bar->setValue(bar->maximum() / 2); // room to scroll either way
        const int index = combo->currentIndex();
        const PrinterSettings draft = page.draft();
        const int scrolled = bar->value();

        // Turns towards an entry that exists, so that a box which did take the wheel would really
        // change. The table printer field has two entries and stands at 0, so 0 < 1 and the wheel
        // goes down; a box on its last entry gets a turn upwards.
        const bool down = index < combo->count() - 1;
        turnWheelOver(combo, down);
        QCOMPARE(combo->currentIndex(), index);
        QCOMPARE(page.draft(), draft);
        QVERIFY2(down ? bar->value() > scrolled : bar->value() < scrolled, qPrintable(QStringLiteral("scrolled %1 -> %2").arg(scrolled).arg(bar->value())));
        // The wheel must neither give the focus to the field nor take it away.
        QCOMPARE(combo->hasFocus(), focused);
    }

    // The fields, and the drop-downs' open lists, lie on the page's surface with its text colour in
    // both themes: no white field on the dark page.
    void fieldsTakeThePagesColours_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("dark");
        for (const char *field :
             {"tablePrinterField", "onlineCopiesField", "paperWidthField", "marginField", "fontSizeField", "businessNameField"}) {
            QTest::addRow("%s light", field) << QString::fromLatin1(field) << false;
            QTest::addRow("%s dark", field) << QString::fromLatin1(field) << true;
        }
    }
    // Judges the colours by the pixels of a grabbed image and not by the widgets' palettes, as a
    // style may paint something else than the palette says. The field is measured first, then, for
    // a drop-down, its open list.
    void fieldsTakeThePagesColours()
    {
        QFETCH(QString, field);
        QFETCH(bool, dark);
        Fixture fixture(salonPrinters(), stored());
        PrinterSettingsPage &page = fixture.open(1300);
        page.setPanelPalette(PanelPalette(dark));
        const PanelPalette palette(dark);
        QWidget *input = child<QWidget>(page, field);
        QVERIFY(input);
        // Allows 24 of 255 steps in each of the three channels on its own: a red of 30 against 54
        // still passes, against 55 it does not.
        auto near = [](const QColor &a, const QColor &b) {
            return qAbs(a.red() - b.red()) <= 24 && qAbs(a.green() - b.green()) <= 24 && qAbs(a.blue() - b.blue()) <= 24;
        };
        auto describe = [](const QColor &ground, const QColor &ink) {
            return u"ground %1, ink %2 (%3:1)"_s.arg(ground.name(), ink.name()).arg(contrastRatio(ground, ink), 0, 'f', 2);
        };

        const QImage shown = grabAsShown(page);
        QVERIFY(!shown.isNull());
        // The field's place in the page's image, drawn in by 2 pixels on each side so that its
        // border is not counted as ground or ink.
        const QRect area = QRect(input->mapTo(&page, QPoint(0, 0)), input->size()).adjusted(2, 2, -2, -2);
        saveImage(shown.copy(area.adjusted(-12, -12, 12, 12)),
                  u"printer_drop_down_%1_%2"_s.arg(field, dark ? u"dark"_s : u"light"_s));
        const QColor ground = groundColour(shown, area);
        const QColor ink = inkColour(shown, ground, area);
        QVERIFY2(near(ground, palette.surface()), qPrintable(describe(ground, ink)));
        // A ratio of 4.5:1 is the least that WCAG level AA asks for between normal text and its
        // background.
        QVERIFY2(contrastRatio(ground, ink) >= 4.5, qPrintable(describe(ground, ink)));

        auto *combo = qobject_cast<QComboBox *>(input);
        // The business name is a line edit and has no list, so its rows end here.
        if (!combo)
            return;
        combo->showPopup();
        // The list opens in a window of its own. It is not part of the page's image and has to be
        // grabbed separately.
        QWidget *list = combo->view()->window();
        QTRY_VERIFY(list != &page && list->isVisible());
        const QImage open = grabAsShown(*list);
        // Closed as soon as the image is taken, before the checks, so that a failing check does
        // not leave the list open.
        combo->hidePopup();
        QVERIFY(!open.isNull());
        saveImage(open, u"printer_drop_down_list_%1_%2"_s.arg(field, dark ? u"dark"_s : u"light"_s));
        const QColor listGround = groundColour(open, open.rect().adjusted(2, 2, -2, -2));
        const QColor listInk = inkColour(open, listGround, open.rect().adjusted(2, 2, -2, -2));
        QVERIFY2(near(listGround, palette.surface()), qPrintable(describe(listGround, listInk)));
        QVERIFY2(contrastRatio(listGround, listInk) >= 4.5, qPrintable(describe(listGround, listInk)));
    }

    // The page as the screen shows it, wide and narrow, in both themes.
    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        // The widths 700 and 690 lie close together, which gives pictures of the narrow page at
        // two nearby sizes; each width comes in both themes.
        for (int width : {1300, 700, 690}) {
            QTest::addRow("%d light", width) << width << false;
            QTest::addRow("%d dark", width) << width << true;
        }
    }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        Fixture fixture(salonPrinters(), stored());
        PrinterSettingsPage &page = fixture.open(width);
        page.resize(width, 820);
        page.setPanelPalette(PanelPalette(dark));
        const QImage shown = grabAsShown(page);
        QVERIFY(!shown.isNull());
        // saveImage() gives back something that is empty when nothing was written, so a missing
        // picture fails the test.
        QVERIFY(!saveImage(shown, u"printer_settings_shown_%1_%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s)).isEmpty());
        // Narrow, the template's fields lie below the fold: scrolled to the end as well.
        QScrollBar *bar = child<QScrollArea>(page, QStringLiteral("printerSettingsPage"))->verticalScrollBar();
        if (bar->maximum() > 0) {
            bar->setValue(bar->maximum());
            const QImage end = grabAsShown(page);
            QVERIFY(!end.isNull());
            QVERIFY(!saveImage(end, u"printer_settings_shown_%1_%2_end"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s)).isEmpty());
        }
    }

    // Under the panel's own style, whose text fields are taller than a plain drop-down, the
    // template's four fields still line up as shown: one top and one height for the fields, one top
    // for their labels, and the receipt cards' drop-downs of the same height.
    void theTemplateFieldsLineUpUnderThePanelStyle_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // Measures the fields in the window's coordinates after the first grab, which is also what
    // brings the window up: `host` is never shown here directly, and the isVisible() check below
    // needs it on screen.
    void theTemplateFieldsLineUpUnderThePanelStyle()
    {
        QFETCH(bool, dark);
        Fixture fixture(salonPrinters(), stored());
        QWidget host;
        PrinterSettingsPage *page = underThePanelStyle(host, fixture.controller, dark, 1300);
        const QImage shown = grabAsShown(host);
        QVERIFY(!shown.isNull());
        saveImage(shown, u"printer_settings_panel_style_%1"_s.arg(dark ? u"dark"_s : u"light"_s));

        // The fields have different parents, so their own positions cannot be compared; mapping
        // them to `host` gives them one common origin.
        auto shownRect = [&](QWidget *widget) { return QRect(widget->mapTo(&host, QPoint(0, 0)), widget->size()); };
        QList<QRect> fields;
        QList<int> labelTops;
        for (const char *name : {"businessNameField", "paperWidthField", "marginField", "fontSizeField"}) {
            auto *field = child<QWidget>(*page, QString::fromLatin1(name));
            QVERIFY(field && field->isVisible());
            fields.append(shownRect(field));
            // Takes a label that is a direct child of the field's parent. This relies on the page
            // putting each of these fields in a container with its own label; with a shared
            // container, all four would find the same label and the check on their tops would
            // prove nothing.
            auto *label = field->parentWidget()->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
            QVERIFY(label);
            labelTops.append(shownRect(label).top());
        }
        // Starts at 1, since the business name at index 0 is the measure for the others. A failure
        // prints both positions and heights.
        for (int i = 1; i < fields.size(); ++i) {
            QVERIFY2(fields.at(i).top() == fields.first().top() && fields.at(i).height() == fields.first().height(),
                     qPrintable(u"field %1 at %2 high %3, the business name at %4 high %5"_s.arg(i)
                                    .arg(fields.at(i).top()).arg(fields.at(i).height())
                                    .arg(fields.first().top()).arg(fields.first().height())));
            QCOMPARE(labelTops.at(i), labelTops.first());
        }
        // These fields sit in the receipt cards, in another place on the page, so only their
        // height can be compared with the template's.
        for (const char *name : {"tablePrinterField", "tableCopiesField", "onlinePrinterField", "onlineCopiesField"})
            QCOMPARE(child<QWidget>(*page, QString::fromLatin1(name))->height(), fields.first().height());
    }

    // Under the panel's style, a drop-down whose value is longer than its field ends it with an
    // ellipsis inside the field; one that fits shows its value whole.
    void dropDownValuesFitOrEndWithAnEllipsis_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("cut");
        // The page's width in a window of 1300 beside the open sidebar, of 1000 beside the
        // collapsed one, and of 700 without it.
        QTest::newRow("paper size, 1000 window") << u"paperWidthField"_s << 920 << false << true;
        QTest::newRow("paper size, 1000 window, dark") << u"paperWidthField"_s << 920 << true << true;
        QTest::newRow("margin, 1000 window") << u"marginField"_s << 920 << false << false;
        QTest::newRow("paper size, page of 1300") << u"paperWidthField"_s << 1300 << false << false;
        QTest::newRow("paper size, 700 window") << u"paperWidthField"_s << 700 << false << false;
        QTest::newRow("font size, 1300 window") << u"fontSizeField"_s << 1055 << false << false;
        QTest::newRow("long printer name, 1300 window") << u"tablePrinterField"_s << 1055 << false << true;
        QTest::newRow("long printer name, 700 window, dark") << u"onlinePrinterField"_s << 700 << true << true;
        QTest::newRow("copies, 690 window") << u"tableCopiesField"_s << 690 << false << false;
    }
    void dropDownValuesFitOrEndWithAnEllipsis()
    {
        QFETCH(QString, field);
        QFETCH(int, width);
        QFETCH(bool, dark);
        QFETCH(bool, cut);
        QList<InstalledPrinter> printers = salonPrinters();
        // The first printer is the default, and both printer choices are unset, so this long name
        // is what the table and the online field show.
        printers.first().name = u"Kasa Termal Fiş Yazıcısı Ön Salon Girişi Ek Rulo Bölmeli Model"_s;
        Fixture fixture(printers, stored());
        QWidget host;
        PrinterSettingsPage *page = underThePanelStyle(host, fixture.controller, dark, width);
        auto *box = child<QComboBox>(*page, field);
        QVERIFY(box);
        QScrollArea *scroll = child<QScrollArea>(*page, QStringLiteral("printerSettingsPage"));
        // Grabbed once for the layout alone: scrolling to the box needs final positions and a
        // scroll range. The image that is measured is taken after the scroll.
        QVERIFY(!grabAsShown(host).isNull());
        scroll->ensureWidgetVisible(box);
        const QImage shown = grabAsShown(host);
        QVERIFY(!shown.isNull());
        const QRect area = comboTextArea(*box, shown);
        // Saves a picture with 8 pixels around the field, named after the data row with spaces
        // turned to underscores and commas dropped.
        saveImage(shown.copy(areaInWindow(*box, shown).adjusted(-8, -8, 8, 8)),
                  u"printer_value_%1"_s.arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_').remove(u',')));
        const QColor ground = groundColour(shown, area);
        QString found;
        // Compares with `cut`, so the test fails both when an ellipsis is missing and when one
        // appears on a value that should fit.
        QVERIFY2(endsWithEllipsis(shown, area, ground, &found) == cut,
                 qPrintable(u"\"%1\" in %2 pixels: %3"_s.arg(box->currentText()).arg(area.width()).arg(found)));
        const QRect ink = inkBounds(shown, area, ground);
        if (cut) {
            // The ellipsis has to end before the edge of the text area. With the area's right edge
            // at 200, the last inked column may be 198 at most; ink nearer to the edge suggests
            // text that was clipped.
            QVERIFY2(ink.right() < area.right() - 1, qPrintable(found));
        } else {
            // The advance includes the empty space at both sides of the letters, which leaves no
            // ink, hence the 4 pixels allowed: a text with an advance of 120 needs at least 116
            // inked pixels in width.
            const int advance = box->fontMetrics().horizontalAdvance(box->currentText());
            QVERIFY2(ink.width() >= advance - 4, qPrintable(u"%1 of %2"_s.arg(ink.width()).arg(advance)));
        }
    }

    // Goes from wide to narrow and back, as the page has to rearrange itself in both directions
    // while it is open.
    void arrangesByWidth()
    {
        Fixture fixture(salonPrinters(), stored());
        PrinterSettingsPage &page = fixture.open(1300);
        auto fieldTops = [&] {
            QList<int> tops;
            for (const char *name : {"businessNameField", "paperWidthField", "marginField", "fontSizeField"})
                tops.append(child<QWidget>(page, QString::fromLatin1(name))->mapTo(&page, QPoint(0, 0)).y());
            return tops;
        };
        auto cardsSideBySide = [&] {
            return child<QWidget>(page, QStringLiteral("tablePrinterField"))->mapTo(&page, QPoint(0, 0)).y()
                == child<QWidget>(page, QStringLiteral("onlinePrinterField"))->mapTo(&page, QPoint(0, 0)).y();
        };
        // A count of 4 means that all four tops are equal, so the fields form one row. After the
        // change to 700 the count of 1 says that no other field shares the business name's row.
        // Polled, since a layout settles only after its events have run.
        QTRY_VERIFY(fieldTops().count(fieldTops().first()) == 4);
        QVERIFY(cardsSideBySide());
        QVERIFY(!saveScreenshot(page, 1300, QStringLiteral("printer-settings-page")).isEmpty());
        page.resize(700, 900);
        QTRY_VERIFY(fieldTops().count(fieldTops().first()) == 1);
        QVERIFY(!cardsSideBySide());
        page.setPanelPalette(PanelPalette(true));
        QVERIFY(!saveScreenshot(page, 700, QStringLiteral("printer-settings-page-dark-700")).isEmpty());
        // Asks for 1300 while the page is still 700 wide. No resize() follows, so the checks below
        // rely on saveScreenshot() leaving the page at the width it was given.
        QVERIFY(!saveScreenshot(page, 1300, QStringLiteral("printer-settings-page-dark-1300")).isEmpty());
        QTRY_VERIFY(fieldTops().count(fieldTops().first()) == 4);
        QVERIFY(cardsSideBySide());
    }
};

// The class above has Q_OBJECT but is declared in a .cpp, so its moc output has to be included
// here, after the class, or the meta-object and the test slots would not link.
VELNORA_TEST_MAIN(TestPrinterSettingsPage)
#include "tst_printer_settings_page.moc"
