/*
 * Checks the update and rollback prompts and the progress dialog by opening them over a real
 * window, clicking and typing at them, and reading back their widgets, answers and rendered
 * pixels. Prompts are opened either directly as an overlay or through an awaitable call, and their
 * answer reaches the test through a small coroutine that stores it in a local. The progress tests
 * drive an update controller over fakes whose gates are closed before the install starts and
 * opened one by one, so that each state holds still while it is examined. They close the dialog
 * before opening the launch gate, then wait for the single launch so that the install has got that
 * far before the locals go.
 */
#include "core/async/fire_and_forget.h"
#include "core/theme/app_theme.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/progress_line.h"
#include "features/dashboard/presentation/update_dialogs.h"
#include "update_fakes.h"

#include "await_result.h"
#include "pixel_counts.h"
#include "screenshot.h"
#include "test_main.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <algorithm>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

// A window-sized stand-in for the dashboard that hosts the dialogs.
struct Host {
    QWidget window;
    // The fixed size and flat background keep the screenshots and the pixel counts comparable
    // between runs. Tests for the dark look replace the style sheet afterwards.
    Host()
    {
        window.resize(1000, 720);
        window.setStyleSheet(u"background: #F0F3F5;"_s);
        ModalOverlay::installHost(&window);
        window.show();
    }
    // Looked up afresh on each call, so the result follows dialogs as they open and close; it is
    // null once none is left.
    ModalOverlay *top() { return ModalOverlay::topmost(&window); }
    // Searches the topmost dialog only, so a widget of a dialog further down is not found. Null
    // means either that no dialog is open or that it has no such child, which lets tests check
    // that a button or heading is absent.
    template <typename T = QWidget>
    T *find(const QString &name)
    {
        return top() ? top()->findChild<T *>(name) : nullptr;
    }
    // Needs an open dialog. The point is in the overlay's own coordinates, near its top left
    // corner and away from the card, so the overlay itself receives the click.
    void clickBeside()
    {
        QTest::mouseClick(top(), Qt::LeftButton, {}, QPoint(10, 10));
    }
};

// Works on its own copy, so the caller's release changes only if the result is assigned back. The
// test that counts note labels relies on there being exactly two notes.
UpdateInfo withNotes(UpdateInfo release)
{
    release.notes = {u"Masa transferinde adisyon notları korunuyor."_s, u"Yazıcı bağlantısı koptuğunda fiş kuyruğa alınıyor."_s};
    return release;
}

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one it is named after. Tests that open dialogs build their own Host, so no overlay carries over
// from one row to the next.
class TestUpdateDialogs : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this once before the first test, so all the dialogs are built with the theme
    // already applied to the application.
    void initTestCase() { AppTheme::light().apply(*qApp); }

    // The names and types of these columns must match the QFETCH lines of the test. Only the store
    // row expects a different button text, and only the mandatory row expects no decline button.
    void updatePromptShowsTheRelease_data()
    {
        QTest::addColumn<bool>("mandatory");
        QTest::addColumn<bool>("store");
        QTest::addColumn<bool>("notes");
        QTest::addColumn<QString>("confirmText");
        QTest::newRow("package with notes") << false << false << true << u"Şimdi Güncelle"_s;
        QTest::newRow("package without notes") << false << false << false << u"Şimdi Güncelle"_s;
        QTest::newRow("mandatory") << true << false << true << u"Şimdi Güncelle"_s;
        QTest::newRow("store") << false << true << false << u"App Store’da Güncelle"_s;
    }
    void updatePromptShowsTheRelease()
    {
        QFETCH(bool, mandatory);
        QFETCH(bool, store);
        QFETCH(bool, notes);
        QFETCH(QString, confirmText);
        Host host;
        UpdateInfo release = packageRelease("1.5.0", 12);
        if (notes)
            release = withNotes(release);
        release.mandatory = mandatory;
        // The way of delivery alone decides the confirm text here: the store row differs from the
        // plain package row in nothing else.
        if (store)
            release.delivery = UpdateDelivery::appStore;
        // The guarded pointer turns null when the overlay is destroyed, which is how the end of
        // this test sees that a dismissed dialog is really gone.
        QPointer<ModalOverlay> overlay(openUpdatePrompt(&host.window, false, release));

        QCOMPARE(host.top(), overlay.data());
        QCOMPARE(overlay->card()->objectName(), u"updatePrompt"_s);
        QCOMPARE(overlay->card()->width(), 430);
        QCOMPARE(host.find<QLabel>(u"updateDialogTitle"_s)->text(), u"VELNORA 1.5.0 hazır"_s);
        QVERIFY(host.find<QLabel>(u"updateDialogText"_s)->text().startsWith(u"Güncelleme indirildikten sonra"_s));
        // Compares presence with the flag, so the row without notes fails if an empty heading is
        // left standing.
        QCOMPARE(host.find(u"updateDialogNotesHeading"_s) != nullptr, notes);
        if (notes) {
            const QList<QLabel *> lines = overlay->findChildren<QLabel *>(u"updateDialogNote"_s);
            QCOMPARE(lines.size(), 2);
            QCOMPARE(lines.at(0)->text(), release.notes.at(0));
        }
        QCOMPARE(host.find(u"declineButton"_s) != nullptr, !mandatory);
        QCOMPARE(host.find<QPushButton>(u"confirmUpdateButton"_s)->text(), confirmText);
        if (QString(QTest::currentDataTag()) == u"package with notes"_s)
            QVERIFY(!saveScreenshot(host.window, 1000, u"update_prompt"_s).isEmpty());

        // A mandatory release ignores a click beside the dialog and Escape; the others close with none.
        std::optional<std::optional<bool>> answer;
        // The outer optional says whether the wait has ended, the inner one what was answered: an
        // empty outer value means still open, an outer value holding none means dismissed, and
        // true means confirmed. The lambda is a named local because the suspended coroutine
        // reaches its captures through it, so it must outlive the wait.
        auto waiting = [&]() -> QCoro::Task<void> { answer = co_await ModalOverlay::answer(overlay); };
        fireAndForget(waiting(), "waiting for the answer");
        host.clickBeside();
        QTest::keyClick(overlay, Qt::Key_Escape);
        if (mandatory) {
            // Checked at once, after both attempts to dismiss. The confirm click that follows
            // shows that the dialog still works and that the refused attempts left no answer
            // behind.
            QVERIFY(!answer);
            QVERIFY(overlay && !overlay->isAnswered());
            QTest::mouseClick(host.find<QPushButton>(u"confirmUpdateButton"_s), Qt::LeftButton);
            QTRY_VERIFY(answer);
            QCOMPARE(*answer, std::optional<bool>(true));
        } else {
            QTRY_VERIFY(answer);
            QCOMPARE(*answer, std::optional<bool>());
            // The overlay may outlive its answer by a turn of the event loop, so its destruction
            // is polled for.
            QTRY_VERIFY(!overlay);
        }
    }

    void promptsAnswerByTheirButtons_data()
    {
        QTest::addColumn<bool>("rollback");
        QTest::addColumn<QString>("button");
        QTest::addColumn<std::optional<bool>>("expected");
        QTest::newRow("update later") << false << u"declineButton"_s << std::optional<bool>(false);
        QTest::newRow("update now") << false << u"confirmUpdateButton"_s << std::optional<bool>(true);
        QTest::newRow("rollback cancelled") << true << u"declineButton"_s << std::optional<bool>(false);
        QTest::newRow("rollback confirmed") << true << u"confirmRollbackButton"_s << std::optional<bool>(true);
        // The empty button name stands for a click beside the dialog. Its expected value is none,
        // which is distinct from the false given by the decline button.
        QTest::newRow("rollback dismissed") << true << QString() << std::optional<bool>();
    }
    void promptsAnswerByTheirButtons()
    {
        QFETCH(bool, rollback);
        QFETCH(QString, button);
        QFETCH(std::optional<bool>, expected);
        Host host;
        const UpdateInfo release = packageRelease("1.4.1", 9);
        std::optional<std::optional<bool>> answer;
        // One coroutine covers both prompts, as each yields an optional bool: true for confirm,
        // false for decline, none for dismissal.
        auto asking = [&]() -> QCoro::Task<void> {
            if (rollback)
                answer = co_await showRollbackPrompt(&host.window, false, release);
            else
                answer = co_await showUpdatePrompt(&host.window, false, release);
        };
        fireAndForget(asking(), "asking");
        // No waiting here: the prompt has to be open by the time the coroutine first suspends and
        // control returns to the test.
        QVERIFY(host.top());
        if (rollback) {
            QCOMPARE(host.top()->card()->objectName(), u"rollbackPrompt"_s);
            QCOMPARE(host.find<QLabel>(u"updateDialogTitle"_s)->text(), u"VELNORA 1.4.1 sürümüne dönülsün mü?"_s);
            QCOMPARE(host.find<QPushButton>(u"declineButton"_s)->text(), u"Vazgeç"_s);
            QCOMPARE(host.find<QPushButton>(u"confirmRollbackButton"_s)->text(), u"Eski Sürüme Dön"_s);
            // Only the dismissed row has no button name, so the picture is taken once and not
            // again for the other rollback rows.
            if (button.isEmpty())
                QVERIFY(!saveScreenshot(host.window, 1000, u"rollback_prompt"_s).isEmpty());
        } else {
            QCOMPARE(host.find<QPushButton>(u"declineButton"_s)->text(), u"Daha Sonra"_s);
        }
        if (button.isEmpty())
            host.clickBeside();
        else
            QTest::mouseClick(host.find<QPushButton>(button), Qt::LeftButton);
        QTRY_VERIFY(answer);
        QCOMPARE(*answer, expected);
        // Whichever way it was answered, the prompt must also leave the window.
        QTRY_VERIFY(!host.top());
    }

    void progressFollowsTheController_data()
    {
        QTest::addColumn<bool>("rollback");
        QTest::addColumn<QString>("downloading");
        QTest::addColumn<QString>("installing");
        QTest::addColumn<QString>("installingLine");
        QTest::newRow("update") << false << u"Güncelleme indiriliyor"_s << u"Kurulum hazırlanıyor"_s
                                << u"VELNORA birazdan kapanacak ve güncellenmiş olarak yeniden açılacak."_s;
        QTest::newRow("rollback") << true << u"Eski sürüm indiriliyor"_s << u"Geri dönüş hazırlanıyor"_s
                                  << u"VELNORA birazdan kapanacak ve seçilen sürüm kurulacak."_s;
    }
    void progressFollowsTheController()
    {
        QFETCH(bool, rollback);
        QFETCH(QString, downloading);
        QFETCH(QString, installing);
        QFETCH(QString, installingLine);
        Host host;
        UpdateRig rig;
        // Declared after the rig and therefore destroyed before it, so the fakes outlive the
        // controller that was made from them.
        std::unique_ptr<UpdateController> controller = rig.make();
        VELNORA_AWAIT(controller->check());
        // Closed before the install is started, so the card can be examined at its starting state
        // for as long as needed.
        rig.service->downloadGate.close();
        // The test polls for the 50 per cent text; a much shorter step could come and go between
        // two polls.
        rig.service->stepMs = 300; // each step stays on screen long enough to be seen
        // Holds the install at its launch, which keeps the status at installing while the texts
        // and the bar are compared.
        rig.installer->launchGate.close();

        bool closed = false;
        auto showing = [&]() -> QCoro::Task<void> {
            // Resumes only when the dialog goes away, so the flag tells whether the dialog is
            // still being shown.
            co_await showUpdateProgress(&host.window, *controller, false, rollback);
            closed = true;
        };
        fireAndForget(showing(), "showing the progress");
        auto *card = qobject_cast<UpdateProgressCard *>(host.top()->card());
        QVERIFY(card);
        QCOMPARE(card->width(), 410);
        // Before the download has started: 0 per cent and an empty bar.
        QCOMPARE(card->heading(), downloading);
        QCOMPARE(card->line(), u"%0 tamamlandı"_s);
        QCOMPARE(card->bar()->value(), 0.0);
        QVERIFY(!card->bar()->isBusy());
        QCOMPARE(host.find<QLabel>(u"updateProgressFootnote"_s)->text(), u"Lütfen uygulamayı veya bilgisayarınızı kapatmayın."_s);

        // The user cannot close it.
        host.clickBeside();
        QTest::keyClick(host.top(), Qt::Key_Escape);
        QTest::keyClick(host.top(), Qt::Key_Back);
        QVERIFY(host.top());

        // Started without waiting, because it cannot finish while the gates are closed; awaiting
        // it here would block the test.
        fireAndForget(controller->installRelease(packageRelease("1.4.1", 9), rollback), "install");
        rig.service->downloadGate.open();
        QTRY_COMPARE(card->line(), u"%50 tamamlandı"_s);
        QCOMPARE(card->heading(), downloading);
        if (!rollback)
            QVERIFY(!saveScreenshot(host.window, 1000, u"update_progress"_s).isEmpty());
        QTRY_COMPARE(controller->status(), UpdateStatus::installing);
        QCOMPARE(card->heading(), installing);
        QCOMPARE(card->line(), installingLine);
        QVERIFY(card->bar()->isBusy()); // runs without a value
        if (rollback)
            QVERIFY(!saveScreenshot(host.window, 1000, u"rollback_progress_installing"_s).isEmpty());

        // Reaching the install state does not end the dialog. Code can still close it although
        // clicks and keys could not, and only then does the awaiting coroutine go on.
        QVERIFY(!closed);
        QVERIFY(ModalOverlay::closeTopmost(&host.window));
        QTRY_VERIFY(closed);
        // Lets the held install run on, and the next line waits for its launch so that it is not
        // left suspended when the controller and the rig are destroyed.
        rig.installer->launchGate.open();
        QTRY_COMPARE(rig.installer->launches.size(), 1);
    }

    // What the screen shows: the bar fills as the download goes on and runs while the install is
    // prepared, through the card's shadow.
    void progressBarMovesOnScreen_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void progressBarMovesOnScreen()
    {
        QFETCH(bool, dark);
        Host host;
        if (dark)
            host.window.setStyleSheet(u"background: #1F1F1F;"_s);
        UpdateRig rig;
        std::unique_ptr<UpdateController> controller = rig.make();
        VELNORA_AWAIT(controller->check());
        // The fake reports nothing by itself; the test calls its report function with the values
        // it wants.
        rig.service->reportByHand = true;
        // Keeps the download from completing, so the status cannot move on to installing while the
        // filled part is measured.
        rig.service->finishGate.close();
        rig.installer->launchGate.close();
        openUpdateProgress(&host.window, *controller, dark);
        auto *card = qobject_cast<UpdateProgressCard *>(host.top()->card());
        QVERIFY(card);
        QWidget *bar = card->findChild<QWidget *>(u"updateProgressBar"_s);
        QVERIFY(bar);
        const QColor accent = QColor::fromRgba(updateAccentBlue);
        // The bar's middle row as the screen shows it.
        auto shownRow = [&] {
            // Grabs the whole window instead of rendering the bar alone, so whatever the card's
            // shadow does to the shown picture is included. The bar's area is then worked out for
            // that grab, and one row of pixels is cut from it.
            const QImage shot = grabAsShown(host.window);
            const QRect area = areaInWindow(*bar, shot);
            return shot.copy(area.left(), area.center().y(), area.width(), 1);
        };
        auto filled = [&] { return pixelsNear(shownRow(), QRect(0, 0, bar->width(), 1), accent); };
        // With no accent pixels in the empty bar, those counted later must come from the fill.
        QCOMPARE(filled(), 0);

        fireAndForget(controller->installRelease(packageRelease("1.4.1", 9)), "install");
        // The report function is empty until the download has begun, and calling it before then
        // would fail.
        QTRY_VERIFY(rig.service->report);
        int before = 0;
        double reported = 0;
        for (int percent : {7, 20, 33}) {
            // A download reports many small steps, one per chunk that arrives.
            while (reported < percent / 100.0 - 1e-9) {
                // The value carries over between targets and never passes one. For 7 per cent, 23
                // steps reach 0.069 and the next is cut from 0.072 to 0.07; the climb to 0.20 then
                // starts from there. The small tolerance in the loop condition keeps a rounding
                // error from causing an extra step.
                reported = std::min(reported + 0.003, percent / 100.0);
                rig.service->report(reported);
                // Gives the card a chance to handle and paint each small step, as it would between
                // the chunks of a real download.
                QCoreApplication::processEvents();
            }
            QCOMPARE(card->line(), u"%"_s + QString::number(percent) + u" tamamlandı"_s);
            const int now = filled();
            // In a bar 300 pixels wide, 20 per cent would be 60 pixels, and counts from 57 to 63
            // pass. The count must also exceed the previous one, so a bar stuck at an earlier
            // value fails.
            const int expected = qRound(percent / 100.0 * bar->width());
            // The rounded ends blend their edge pixels.
            QVERIFY2(now > before && std::abs(now - expected) <= 3,
                     qPrintable(u"%%1: %2 accent pixels shown after %3, %4 expected"_s.arg(percent).arg(now).arg(before).arg(
                         expected)));
            before = now;
        }
        if (!dark)
            QVERIFY(!saveImage(grabAsShown(host.window), u"update_progress_33"_s).isEmpty());

        // Preparing the install: the bar runs without a value, and the screen shows it moving.
        rig.service->finishGate.open();
        QTRY_COMPARE(controller->status(), UpdateStatus::installing);
        QCOMPARE(card->heading(), u"Kurulum hazırlanıyor"_s);
        // The macro below evaluates its expression anew on each poll, so every try grabs a fresh
        // row and compares it with this one.
        const QImage first = shownRow();
        QTRY_VERIFY(shownRow() != first);
        // Polled as well, so a single frame without accent pixels does not fail the test. It rules
        // out a change that consists only of the fill disappearing.
        QTRY_VERIFY(pixelsNear(shownRow(), first.rect(), accent) > 0);
        QVERIFY(!saveImage(grabAsShown(host.window), dark ? u"update_progress_installing_dark"_s
                                                          : u"update_progress_installing"_s).isEmpty());

        QVERIFY(ModalOverlay::closeTopmost(&host.window));
        rig.installer->launchGate.open();
        QTRY_COMPARE(rig.installer->launches.size(), 1);
    }

    // The progress card stays where it stands when its text changes to the install's, which takes
    // two lines: neither the card nor its bar moves.
    void progressCardStaysPutWhenItsTextWraps_data()
    {
        QTest::addColumn<bool>("rollback");
        QTest::newRow("update") << false;
        QTest::newRow("rollback") << true;
    }
    void progressCardStaysPutWhenItsTextWraps()
    {
        QFETCH(bool, rollback);
        Host host;
        UpdateRig rig;
        std::unique_ptr<UpdateController> controller = rig.make();
        VELNORA_AWAIT(controller->check());
        rig.service->reportByHand = true;
        // Holds the download at its end, so the one-line percentage text stays up while the
        // positions are recorded.
        rig.service->finishGate.close();
        rig.installer->launchGate.close();
        openUpdateProgress(&host.window, *controller, false, rollback);
        auto *card = qobject_cast<UpdateProgressCard *>(host.top()->card());
        QVERIFY(card);
        QWidget *bar = card->findChild<QWidget *>(u"updateProgressBar"_s);
        QWidget *line = card->findChild<QWidget *>(u"updateProgressText"_s);
        QVERIFY(bar && line);
        fireAndForget(controller->installRelease(packageRelease("1.4.1", 9)), "install");
        QTRY_VERIFY(rig.service->report);
        rig.service->report(0.5);
        QTRY_COMPARE(card->line(), u"%50 tamamlandı"_s);
        QVERIFY(!grabAsShown(host.window).isNull());
        const QRect cardBefore = card->geometry();
        // Taken relative to the window, since the bar's position within its parent would stay the
        // same if the whole card moved.
        const QPoint barBefore = bar->mapTo(&host.window, QPoint());

        rig.service->finishGate.open();
        QTRY_COMPARE(controller->status(), UpdateStatus::installing);
        // Grabbed before reading the geometry, just as for the first measurement. The width check
        // that follows guards the test itself: if the text fitted on one line, unchanged positions
        // would prove nothing about wrapping.
        QVERIFY(!grabAsShown(host.window).isNull());
        // The install's text does take more than one line here.
        QVERIFY2(line->fontMetrics().horizontalAdvance(card->line()) > line->width(), qPrintable(card->line()));
        QCOMPARE(card->geometry(), cardBefore);
        QCOMPARE(bar->mapTo(&host.window, QPoint()), barBefore);

        QVERIFY(ModalOverlay::closeTopmost(&host.window));
        rig.installer->launchGate.open();
        QTRY_COMPARE(rig.installer->launches.size(), 1);
    }

    // 0.125 and 0.375 are exact in binary, so they give exactly 12.5 and 37.5 per cent and test
    // true halves. Rounding halves to even would turn 12.5 into 12, so the 13 tells the two rules
    // apart.
    void percentRoundsHalvesAway_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<int>("percent");
        QTest::newRow("none") << 0.0 << 0;
        QTest::newRow("below a half") << 0.004 << 0;
        QTest::newRow("an eighth") << 0.125 << 13;
        QTest::newRow("three eighths") << 0.375 << 38;
        QTest::newRow("all") << 1.0 << 100;
    }
    // Checks the number and the finished text together, so the line shown to the user cannot round
    // differently from the number.
    void percentRoundsHalvesAway()
    {
        QFETCH(double, progress);
        QFETCH(int, percent);
        QCOMPARE(UpdateProgressCard::percentFor(progress), percent);
        QCOMPARE(UpdateProgressCard::lineFor(UpdateStatus::downloading, false, progress),
                 u"%"_s + QString::number(percent) + u" tamamlandı"_s);
    }

    void darkDialogsLookRight()
    {
        Host host;
        host.window.setStyleSheet(u"background: #1F1F1F;"_s);
        openUpdatePrompt(&host.window, true, withNotes(packageRelease("1.5.0", 12)));
        QVERIFY(!saveScreenshot(host.window, 1000, u"update_prompt_dark"_s).isEmpty());
        // Answers with none, as a dismissal would, before the progress dialog is opened on the
        // same window.
        host.top()->finish(std::nullopt);
        UpdateRig rig;
        // Neither a check nor an install is started, so the picture shows the card as it first
        // appears.
        std::unique_ptr<UpdateController> controller = rig.make();
        openUpdateProgress(&host.window, *controller, true);
        QVERIFY(!saveScreenshot(host.window, 1000, u"update_progress_dark"_s).isEmpty());
    }

    void overlaysStackAndCloseFromTheTop()
    {
        Host host;
        // Opened first, so it lies below; the dialog opened after it becomes the topmost.
        QPointer<ModalOverlay> lower(openRollbackPrompt(&host.window, false, packageRelease("1.4.0")));
        QPointer<ModalOverlay> upper(openUpdatePrompt(&host.window, false, packageRelease("1.5.0")));
        QCOMPARE(ModalOverlay::overlays(&host.window).size(), 2);
        QCOMPARE(host.top(), upper.data());
        QVERIFY(ModalOverlay::closeTopmost(&host.window));
        // The lower dialog is on top again at once, without waiting for the event loop.
        QCOMPARE(host.top(), lower.data());
        std::optional<std::optional<bool>> answer;
        // The wait begins before the overlay is deleted, so the destruction itself has to wake the
        // coroutine.
        auto waiting = [&]() -> QCoro::Task<void> { answer = co_await ModalOverlay::answer(lower); };
        fireAndForget(waiting(), "waiting for the answer");
        delete lower.data(); // a host that goes takes its dialogs along: they answer none
        QTRY_VERIFY(answer);
        QCOMPARE(*answer, std::optional<bool>());
        // With no dialog left, closing reports false instead of true.
        QVERIFY(!ModalOverlay::closeTopmost(&host.window));

        // An answer given before anyone waits for it is kept.
        QPointer<ModalOverlay> answeredEarly(openUpdatePrompt(&host.window, false, packageRelease("1.5.0")));
        answeredEarly->finish(true);
        const auto early = awaitResult(ModalOverlay::answer(answeredEarly));
        // The outer value says that the wait ended with a result; it is checked first because the
        // next line dereferences it.
        QVERIFY(early.value);
        QCOMPARE(*early.value, std::optional<bool>(true));
    }
};

// The class with Q_OBJECT is defined in a source file, so the moc output has to be included after
// it for its slots to be known to QtTest.
VELNORA_TEST_MAIN(TestUpdateDialogs)
#include "tst_update_dialogs.moc"
