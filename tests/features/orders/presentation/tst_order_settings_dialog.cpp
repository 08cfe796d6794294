/*
 * Drives the order settings dialog and its floating button through simulated clicks and key
 * presses, over a real automation controller whose repository, printer, notifications and clock
 * are fakes. A test builds a Rig, which saves settings to file, starts the controller from them
 * and shows a host window; open() then puts the dialog on that host. Expected results are read
 * from three places that may differ on purpose: the card's working copy, the controller's settings
 * and the stored file. A test that closes the dialog must call waitClosed() before it opens
 * another, since that call ends the dialog's coroutine. The last test saves pictures for the eye
 * and checks little else.
 */
#include "core/theme/app_theme.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/snack_bar.h"
#include "features/orders/presentation/order_settings_dialog.h"
#include "features/orders/presentation/order_settings_floating_button.h"
#include "features/orders/services/order_automation_controller.h"
#include "features/printing/presentation/printer_controller.h"

#include "await_result.h"
#include "fake_orders_repository.h"
#include "fake_print_service.h"
#include "manual_clock.h"
#include "recording_notification_service.h"
#include "screenshot.h"
#include "test_environment.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

// The code is built from the id, so order 12 reads C12. The status is waiting because the feed
// announces only new orders that wait.
OrderPreview waitingOrder(qint64 id)
{
    OrderPreview order;
    order.id = id;
    order.code = u"C"_s + QString::number(id);
    order.platform = u"Getir"_s;
    order.platformCode = u"getir"_s;
    order.status = OrderPreviewStatus::waiting;
    return order;
}

// A real automation controller on the fake repository, a recording notification service and a
// clock that never moves on its own, in a private APPDATA; a host with the overlay and snack bar.
struct Rig {
    // Members are destroyed in reverse order, so the environment, declared first, is in place
    // before the others are built and outlives them.
    TestEnvironment environment;
    ManualClock clock;
    FakeOrdersRepository repository;
    FakePrintService printService;
    PrinterController printer{printService};
    // Not owned: the service belongs to the controller, and the pointer is good only as long as
    // that controller lives.
    RecordingNotificationService *notifications = nullptr;
    // Declared after the clock, the repository and the printer it refers to, so it is destroyed
    // before them.
    std::unique_ptr<OrderAutomationController> controller;
    QWidget host;
    // The running dialog coroutine. It is empty until open() and again after waitClosed().
    std::optional<QCoro::Task<void>> dialog;
    int printerLinks = 0;

    // Whatever cursor `stored` carries is replaced by 10, the value that `cursor` starts from, so
    // the first announced order has id 11.
    explicit Rig(const OrderAutomationSettings &stored = {}, int width = 900)
    {
        QVERIFY(awaitResult(OrderAutomationSettingsStore().save(stored.copyWith({.lastSeenOrderId = 10}))).value);
        OrderAutomationOptions options;
        auto service = std::make_unique<RecordingNotificationService>();
        // The raw pointer is taken before the move, because the unique_ptr is empty afterwards.
        notifications = service.get();
        options.notificationService = std::move(service);
        options.clock = &clock;
        controller = std::make_unique<OrderAutomationController>([] {}, [](const QList<OrderPreview> &) {}, printer,
                                                                 repository, std::move(options));
        // The feed's latest id equals the stored cursor and it lists no orders, so the start
        // announces nothing and the unseen count begins at 0.
        repository.eventBatch = {10, {}};
        VELNORA_AWAIT(controller->initialize());
        VELNORA_AWAIT(controller->untilQuiet()); // the first check's reconcile
        SnackBar::installHost(&host);
        ModalOverlay::installHost(&host);
        // The height of 820 is used again in screenshots() to place the floating button, so the
        // two numbers must change together.
        host.resize(width, 820);
        host.show();
    }

    // `count` new waiting orders above the cursor, taken by one check.
    void announce(int count)
    {
        // With the cursor at 10 and a count of 7 the batch has latest id 17 and holds orders 11 to
        // 17.
        OrderEventBatch batch{cursor + count, {}};
        for (int index = 1; index <= count; ++index)
            batch.orders.append(waitingOrder(cursor + index));
        // Moved on before the check so that a second call continues above the first: after the 7
        // orders above, the next one begins at 18.
        cursor += count;
        repository.eventBatch = batch;
        VELNORA_AWAIT(controller->checkNow());
        VELNORA_AWAIT(controller->untilQuiet()); // the reconcile it started
    }
    // The rig's own copy of the highest id handed out so far. It must start at the cursor the
    // constructor stores, or new orders would fall at or below it and be ignored.
    qint64 cursor = 10;

    // Needs no dialog to be open. The recorded calls are cleared first, so a test sees those made
    // from here on and not the ones of the start.
    void open(bool dark = false)
    {
        notifications->calls.clear();
        // The dashboard's printer step: closes the dialog, then navigates.
        std::function<void()> toPrinter = [this] {
            ModalOverlay::closeTopmost(&host);
            ++printerLinks;
        };
        // The task is kept and not awaited here, because it ends only when the dialog closes and
        // waiting would block the test.
        dialog.emplace(showOrderSettingsDialog(PanelPalette(dark), &host, *controller, toPrinter));
        // The card has to be there as soon as the call returns, without a turn of the event loop.
        QVERIFY(card());
    }
    // Gives null when no overlay is open or the topmost one carries another kind of card. find()
    // and text() use the result unchecked, so they need an open dialog.
    OrderSettingsCard *card() const
    {
        ModalOverlay *overlay = ModalOverlay::topmost(const_cast<QWidget *>(&host));
        return overlay ? qobject_cast<OrderSettingsCard *>(overlay->card()) : nullptr;
    }
    bool isOpen() const { return card() != nullptr; }
    template <typename W>
    W *find(const QString &name) const
    {
        return card()->findChild<W *>(name);
    }
    QAbstractButton *toggle(const QString &name) const { return find<QAbstractButton>(name); }
    void click(const QString &name) const
    {
        // The button is checked before the click, so a misspelt object name is reported by name
        // instead of crashing the run.
        QAbstractButton *button = toggle(name);
        QVERIFY2(button, qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QString text(const QString &name) const { return find<QLabel>(name)->text(); }
    // Reads the file through a new store, so the result shows what is on disk and not what the
    // controller remembers.
    OrderAutomationSettings stored() const { return QCoro::waitFor(OrderAutomationSettingsStore().load()); }
    void waitClosed()
    {
        // First the overlay has to go, which takes turns of the event loop; then the coroutine is
        // run to its end, so work it does after closing, such as showing a message, has happened
        // when the test goes on.
        QTRY_VERIFY(!isOpen());
        VELNORA_AWAIT(std::move(*dialog));
        dialog.reset();
    }
};

// The whole host, and the button's corner three times enlarged beside it ("<name>_zoom.png").
void saveButtonShots(QWidget &host, QWidget &button, int width, const QString &name)
{
    // An empty path means the picture was not saved; the zoom is written to the same folder.
    const QString path = saveScreenshot(host, width, name);
    QVERIFY(!path.isEmpty());
    // The cut reaches 40 pixels beyond the button to the left and top and 10 to the right and
    // bottom. A 60 by 60 widget thus gives 110 by 110, saved as 330 by 330.
    const QRect corner = button.geometry().adjusted(-40, -40, 10, 10);
    const QPixmap zoom = host.grab(corner).scaled(corner.size() * 3, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QVERIFY(zoom.save(QFileInfo(path).absolutePath() + u"/"_s + name + u"_zoom.png"_s));
}

} // namespace

// QtTest runs the private slots. One whose name ends in _data fills the table for the slot of the
// same name, which then runs once for each row.
class TestOrderSettingsDialog : public QObject {
    Q_OBJECT
private slots:
    void volumeMovesInStepsOfFivePercent_data()
    {
        QTest::addColumn<double>("storedVolume");
        QTest::addColumn<QString>("openingText");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("text");
        // A step is worth 5 points: the dialog opens at the stored 0.5 as %50, and slider position
        // 1 reads %5. The other rows cover both ends, 20 for %100 and 0 for %0.
        QTest::newRow("normal") << 0.5 << u"%50"_s << 1 << u"%5"_s;
        QTest::newRow("full") << 0.35 << u"%35"_s << 20 << u"%100"_s;
        QTest::newRow("silent") << 1.0 << u"%100"_s << 0 << u"%0"_s;
        QTest::newRow("half again") << 0.05 << u"%5"_s << 10 << u"%50"_s;
    }
    void volumeMovesInStepsOfFivePercent()
    {
        QFETCH(double, storedVolume);
        QFETCH(QString, openingText);
        QFETCH(int, step);
        QFETCH(QString, text);
        Rig rig(OrderAutomationSettings().copyWith({.notificationVolume = storedVolume}));
        rig.open();
        QSlider *slider = rig.find<QSlider>(u"notificationVolumeSlider"_s);
        QCOMPARE(rig.text(u"notificationVolumeValue"_s), openingText);
        QCOMPARE(slider->toolTip(), openingText);
        QCOMPARE(slider->minimum(), 0);
        // The expected texts assume 20 divisions; with another number the "full" row would no
        // longer reach %100.
        QCOMPARE(slider->maximum(), OrderSettingsCard::volumeDivisions);
        slider->setValue(step);
        QCOMPARE(rig.text(u"notificationVolumeValue"_s), text);
        QCOMPARE(slider->toolTip(), text);
        // QCOMPARE compares doubles with a tolerance, so the rounding in step * 0.05 does no harm.
        QCOMPARE(rig.card()->workingCopy().notificationVolume(), step * 0.05);
        // A key press moves one step of 5 points.
        slider->setFocus();
        // At 20 the slider is at its end and a key to the right would change nothing, so that row
        // goes left, from 20 to 19 or 0.95. The others go right, for example from 0 to 1 or 0.05.
        QTest::keyClick(slider, step == 20 ? Qt::Key_Left : Qt::Key_Right);
        QCOMPARE(rig.card()->workingCopy().notificationVolume(), (step == 20 ? 19 : step + 1) * 0.05);
        // Neither the drag nor the key reaches the controller; its volume is still the stored one.
        QCOMPARE(rig.controller->settings().notificationVolume(), storedVolume);
    }

    void closingWithoutSavingDropsTheWorkingCopy_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("tap beside") << u"beside"_s;
        QTest::newRow("escape") << u"escape"_s;
        QTest::newRow("printer link") << u"printer"_s;
    }
    void closingWithoutSavingDropsTheWorkingCopy()
    {
        QFETCH(QString, how);
        Rig rig;
        const OrderAutomationSettings before = rig.controller->settings();
        rig.open();
        // Two switches and the slider are changed, so a close that kept even one of them would
        // make the comparisons with `before` fail.
        rig.click(u"orderAlarmSetting"_s);
        rig.click(u"autoAcceptOrderSetting"_s);
        rig.find<QSlider>(u"notificationVolumeSlider"_s)->setValue(20);
        QVERIFY(!rig.card()->workingCopy().alarmEnabled());
        // The point lies near the overlay's corner, away from the card, so the click counts as one
        // beside the dialog.
        if (how == u"beside")
            QTest::mouseClick(ModalOverlay::topmost(&rig.host), Qt::LeftButton, {}, QPoint(4, 4));
        else if (how == u"escape")
            QTest::keyClick(rig.card(), Qt::Key_Escape);
        else
            rig.click(u"openPrinterSettingsButton"_s);
        rig.waitClosed();
        QCOMPARE(rig.printerLinks, how == u"printer" ? 1 : 0);
        QCOMPARE(rig.controller->settings(), before);
        // The file is compared as well as the memory, since a write without a change in force
        // would also be wrong.
        QCOMPARE(rig.stored(), before);
        QVERIFY(!SnackBar::shown(&rig.host));
        // The next opening starts from the controller's settings again.
        rig.open();
        QVERIFY(rig.card()->workingCopy().alarmEnabled());
        QCOMPARE(rig.text(u"notificationVolumeValue"_s), u"%50"_s);
    }

    void printingFollowsAcceptance()
    {
        Rig rig;
        rig.open();
        // Both pointers are used across several clicks, so the card has to update its switches in
        // place and not replace them.
        QAbstractButton *accept = rig.toggle(u"autoAcceptOrderSetting"_s);
        QAbstractButton *print = rig.toggle(u"autoPrintOrderSetting"_s);
        QVERIFY(!accept->isChecked());
        QVERIFY(!print->isEnabled());
        QTest::mouseClick(print, Qt::LeftButton); // refused while acceptance is off
        QVERIFY(!rig.card()->workingCopy().autoPrintEnabled());

        rig.click(u"autoAcceptOrderSetting"_s);
        QVERIFY(print->isEnabled());
        QVERIFY(!print->isChecked());
        rig.click(u"autoPrintOrderSetting"_s);
        QVERIFY(rig.card()->workingCopy().autoPrintEnabled());
        // Acceptance off takes printing with it at once; on again leaves printing off.
        rig.click(u"autoAcceptOrderSetting"_s);
        QVERIFY(!rig.card()->workingCopy().autoPrintEnabled());
        QVERIFY(!print->isChecked() && !print->isEnabled());
        rig.click(u"autoAcceptOrderSetting"_s);
        QVERIFY(rig.card()->workingCopy().autoAcceptEnabled());
        QVERIFY(!rig.card()->workingCopy().autoPrintEnabled());
    }

    void theTestPlaysTheWorkingCopy_data()
    {
        QTest::addColumn<bool>("toast");
        QTest::addColumn<bool>("alarm");
        QTest::addColumn<QStringList>("calls");
        // Slider position 4 is 4 * 0.05 = 0.2, which is set before the sounds; the final "volume
        // 0.5" gives back the volume in force. With both switches off the button is disabled and
        // no call is made.
        QTest::newRow("both") << true << true << QStringList{u"volume 0.2"_s, u"toast 0"_s, u"preview"_s, u"volume 0.5"_s};
        QTest::newRow("toast only") << true << false << QStringList{u"volume 0.2"_s, u"toast 0"_s, u"volume 0.5"_s};
        QTest::newRow("alarm only") << false << true << QStringList{u"volume 0.2"_s, u"preview"_s, u"volume 0.5"_s};
        QTest::newRow("neither") << false << false << QStringList{};
    }
    void theTestPlaysTheWorkingCopy()
    {
        QFETCH(bool, toast);
        QFETCH(bool, alarm);
        QFETCH(QStringList, calls);
        Rig rig;
        rig.open();
        rig.find<QSlider>(u"notificationVolumeSlider"_s)->setValue(4);
        // Both switches start on, so one click turns a switch off.
        if (!toast)
            rig.click(u"orderToastSetting"_s);
        if (!alarm)
            rig.click(u"orderAlarmSetting"_s);
        QPushButton *test = rig.find<QPushButton>(u"testOrderNotificationButton"_s);
        QCOMPARE(test->isEnabled(), toast || alarm);
        QTest::mouseClick(test, Qt::LeftButton);
        QTRY_COMPARE(rig.notifications->calls, calls);
        QCOMPARE(rig.stored().notificationVolume(), 0.5);
        QVERIFY(rig.isOpen());
    }

    void aFailingTestToastShowsNothing()
    {
        Rig rig;
        rig.notifications->failToasts = true;
        rig.open();
        rig.click(u"testOrderNotificationButton"_s);
        // Giving the volume back is the last step of the test play, so waiting for this call means
        // the failed toast has already been dealt with.
        QTRY_COMPARE(rig.notifications->calls.count(u"volume 0.5"_s), 1);
        QVERIFY(rig.isOpen());
        QCOMPARE(rig.text(u"orderSettingsStatusText"_s), OrderSettingsCard::idleStatusText);
    }

    // The dialog speaks of this desktop's notifications and printers, never of another platform.
    void textsNameThisDesktop_data()
    {
        QTest::addColumn<bool>("failingToast"); // a new order's toast failed before the dialog opened
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::newRow("toast switch") << false << u"orderToastSettingBox"_s << u"Masaüstü bildirimi"_s;
        QTest::newRow("print switch") << false << u"autoPrintOrderSettingBox"_s
                                      << u"Sipariş gelir gelmez türüne uygun fiş seçili yazıcıdan çıksın."_s;
        QTest::newRow("failed toast") << true << u"orderSettingsStatus"_s
                                      << u"Masaüstü sipariş bildirimi gösterilemedi."_s;
    }
    void textsNameThisDesktop()
    {
        QFETCH(bool, failingToast);
        QFETCH(QString, box);
        QFETCH(QString, text);
        // Acceptance is stored on so that the print switch is enabled when the dialog opens.
        Rig rig(OrderAutomationSettings().copyWith({.autoAcceptEnabled = true}));
        rig.notifications->failToasts = failingToast;
        // The order is announced before the dialog opens, because the status line shows the
        // controller as it was when the card was built.
        if (failingToast) {
            rig.announce(1);
            QTRY_VERIFY(rig.controller->statusMessage().has_value());
        }
        rig.open();
        QStringList boxTexts;
        // Hidden labels are left out here: the expected text must be one that the user can see in
        // this box.
        for (const QLabel *label : rig.find<QWidget>(box)->findChildren<QLabel *>())
            if (label->isVisibleTo(rig.card()))
                boxTexts << label->text();
        QVERIFY2(boxTexts.contains(text), qPrintable(boxTexts.join(u" | "_s)));

        QStringList shown;
        // This pass takes hidden labels too, with the buttons' texts, tool tips and accessible
        // names, since a wrong word in one of them could show later.
        for (const QLabel *label : rig.card()->findChildren<QLabel *>())
            shown << label->text();
        for (const QAbstractButton *button : rig.card()->findChildren<QAbstractButton *>())
            shown << button->text() << button->toolTip() << button->accessibleName();
        for (const QString &name : {u"Windows"_s, u"PowerShell"_s, u"Credential"_s, u"APPDATA"_s})
            QVERIFY2(!shown.join(u'\n').contains(name, Qt::CaseInsensitive), qPrintable(name));
    }

    void aSaveClosesWithItsMessage()
    {
        Rig rig;
        rig.open();
        rig.click(u"autoAcceptOrderSetting"_s);
        rig.click(u"autoPrintOrderSetting"_s);
        rig.click(u"orderToastSetting"_s);
        rig.find<QSlider>(u"notificationVolumeSlider"_s)->setValue(15);
        QPushButton *save = rig.find<QPushButton>(u"saveOrderSettingsButton"_s);
        QVERIFY(save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        // The save runs on a worker meanwhile: its button is disabled until it returns.
        QVERIFY(rig.controller->isSaving());
        QVERIFY(!save->isEnabled());
        // This second click meets a disabled button and must not start another save.
        QTest::mouseClick(save, Qt::LeftButton);
        rig.waitClosed();
        SnackBar *shown = SnackBar::shown(&rig.host);
        QVERIFY(shown);
        QCOMPARE(shown->message(), u"Sipariş ayarları kaydedildi."_s);
        QCOMPARE(shown->duration().count(), 4000);
        const OrderAutomationSettings stored = rig.stored();
        QVERIFY(stored.autoAcceptEnabled() && stored.autoPrintEnabled() && !stored.notificationsEnabled());
        // Slider position 15 is 15 * 0.05 = 0.75.
        QCOMPARE(stored.notificationVolume(), 0.75);
        QCOMPARE(stored.lastSeenOrderId(), 10); // the cursor of the moment
        QCOMPARE(rig.controller->settings(), stored);
    }

    void aFailedSaveKeepsTheDialogOpen()
    {
        Rig rig;
        rig.open();
        QCOMPARE(rig.text(u"orderSettingsStatusText"_s), OrderSettingsCard::idleStatusText);
        rig.click(u"orderAlarmSetting"_s);
        // With the file gone and a folder of the same name in its place, the write must fail.
        QFile::remove(OrderAutomationSettingsStore().file());
        QVERIFY(QDir().mkpath(OrderAutomationSettingsStore().file())); // a folder where the file should be
        rig.click(u"saveOrderSettingsButton"_s);
        QTRY_VERIFY(!rig.controller->isSaving());
        QVERIFY(rig.isOpen());
        QVERIFY(!SnackBar::shown(&rig.host));
        // The unsaved choice stays in the working copy and on the switch, and the button is
        // enabled again, so the user can simply try once more.
        QVERIFY(!rig.card()->workingCopy().alarmEnabled());
        QVERIFY(!rig.toggle(u"orderAlarmSetting"_s)->isChecked());
        QCOMPARE(rig.text(u"orderSettingsStatusText"_s), u"Sipariş ayarları kaydedilemedi."_s);
        QVERIFY(rig.find<QPushButton>(u"saveOrderSettingsButton"_s)->isEnabled());
    }

    // The dialog does not listen: the status shows the controller as of the last rebuild.
    void theStatusIsThatOfTheLastRebuild()
    {
        Rig rig;
        rig.open();
        rig.repository.fail(u"events"_s, u"Sunucu hatası"_s);
        VELNORA_AWAIT(rig.controller->checkNow());
        QCOMPARE(rig.controller->statusMessage(), std::optional(u"Yeni siparişler denetlenemedi."_s));
        QCOMPARE(rig.text(u"orderSettingsStatusText"_s), OrderSettingsCard::idleStatusText);
        // The click itself does not matter; it makes the card rebuild, and the rebuild reads the
        // controller's message.
        rig.click(u"orderToastSetting"_s);
        QCOMPARE(rig.text(u"orderSettingsStatusText"_s), u"Yeni siparişler denetlenemedi."_s);
    }

    void floatingButtonBadge_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("badge");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("seven") << 7 << u"7"_s;
        QTest::newRow("ninety-nine") << 99 << u"99"_s;
        // 99 is the last number shown as it is; from 100 on the badge reads "99+".
        QTest::newRow("a hundred") << 100 << u"99+"_s;
    }
    void floatingButtonBadge()
    {
        QFETCH(int, count);
        QFETCH(QString, badge);
        Rig rig;
        int presses = 0;
        OrderSettingsFloatingButton button(PanelPalette(false), *rig.controller, [&presses] { ++presses; }, &rig.host);
        button.show();
        QCOMPARE(button.objectName(), u"orderSettingsButton"_s);
        QCOMPARE(button.toolTip(), u"Sipariş ayarları"_s);
        QCOMPARE(button.buttonRect().size(), QSize(48, 48));
        if (count > 0)
            rig.announce(count);
        QCOMPARE(rig.controller->unseenOrderCount(), count);
        QCOMPARE(button.badgeText(), badge);
        // Unlike the dialog, the button follows the controller: its badge empties without a call
        // from the test.
        rig.controller->markOrdersSeen();
        QCOMPARE(button.badgeText(), QString());
        // Only the 48-pixel button takes the click, not the room around it.
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(presses, 0);
        QTest::mouseClick(&button, Qt::LeftButton, {}, button.buttonRect().center());
        QCOMPARE(presses, 1);
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::newRow("1300 light") << 1300 << false;
        QTest::newRow("1300 dark") << 1300 << true;
        QTest::newRow("650 light") << 650 << false;
        QTest::newRow("650 dark") << 650 << true;
    }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        const PanelPalette palette(dark);
        Rig rig(OrderAutomationSettings().copyWith({.autoAcceptEnabled = true}), width);
        (dark ? AppTheme::dark() : AppTheme::light()).apply(rig.host);
        // The host has to paint its own background, or the palette colour set below would not show
        // behind the widgets.
        rig.host.setAutoFillBackground(true);
        QPalette fill = rig.host.palette();
        fill.setColor(QPalette::Window, palette.background());
        rig.host.setPalette(fill);
        const QString name = u"order_settings_%1_%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s);

        OrderSettingsFloatingButton button(palette, *rig.controller, [] {}, &rig.host);
        const QRect box = button.buttonRect();
        // QRect::right() is one less than the real edge, hence the extra 1. If the visible square
        // ends at pixel 59 in a 1300 wide host, x is 1300 - 30 - 59 - 1 = 1210 and the square ends
        // 30 pixels from the border.
        button.move(width - 30 - box.right() - 1, 820 - 30 - box.bottom() - 1);
        button.show();
        rig.announce(7);
        QCOMPARE(button.badgeText(), u"7"_s);
        saveButtonShots(rig.host, button, width, name + u"_button_7"_s);
        // Clearing the count first makes the second picture stand for 100 unseen orders and not
        // 107.
        rig.controller->markOrdersSeen();
        rig.announce(100);
        QCOMPARE(button.badgeText(), u"99+"_s);
        saveButtonShots(rig.host, button, width, name + u"_button_99plus"_s);

        rig.open(dark);
        // The card keeps its width of 520 in the narrow host as in the wide one.
        QCOMPARE(rig.card()->width(), 520);
        QVERIFY(!saveScreenshot(rig.host, width, name + u"_dialog"_s).isEmpty());
    }
};

VELNORA_TEST_MAIN(TestOrderSettingsDialog)
#include "tst_order_settings_dialog.moc"
