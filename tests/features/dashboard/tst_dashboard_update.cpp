/*
 * Drives the dashboard's update and rollback flows by clicking real widgets, then checks the
 * topmost dialog, the snack bar and what the fakes recorded. The update controller comes from
 * UpdateRig, whose fake service and installer have gates and callbacks, so a test can hold a
 * download or read the screen at the moment it begins. Servers, certificates and database are made
 * once for the class; the app, the rig and the log are renewed for each test. Signing in is what
 * builds the controller, so the offered release is chosen before signIn(), while failures, gates
 * and callbacks are set after it.
 */
#include "standin_panel.h"
#include "app/app_services.h"
#include "app/velnora_app.h"
#include "core/async/fire_and_forget.h"
#include "core/network/connection_availability.h"
#include "core/storage/local_database.h"
#include "core/storage/token_storage.h"
#include "core/widgets/click_once.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "features/dashboard/presentation/panel_sidebar.h"
#include "features/dashboard/presentation/update_dialogs.h"
#include "features/dashboard/presentation/update_notes_page.h"
#include "core/widgets/elided_label.h"
#include "standin_routes.h"
#include "standin_server.h"
#include "standin_update.h"
#include "update_fakes.h"

#include "await_result.h"
#include "screenshot.h"
#include "test_certificates.h"
#include "test_environment.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace T = DashboardTitles;

namespace {

const QString historyPath = u"/velnora/update/desktop/windows/history.json"_s;

// The release on offer unless a test replaces it before signIn(). Its build 11 lies above the
// running build 10, so the sidebar reports an update.
UpdateInfo releaseWithNotes()
{
    UpdateInfo release = packageRelease("1.5.0", 11);
    release.notes = {u"Masa ekranında siparişler bekleme süresine göre sıralanıyor."_s,
                     u"Yazıcı bağlantısı koptuğunda fişler kuyrukta bekliyor."_s};
    return release;
}

// Turns a release into the type startRollback() takes. Fields not copied here keep their defaults,
// so one that the rollback comes to depend on has to be added.
UpdateReleaseNotes notesFor(const UpdateInfo &release)
{
    UpdateReleaseNotes notes;
    notes.version = release.version;
    notes.downloadUrl = release.downloadUrl;
    notes.sha256 = release.sha256;
    notes.size = release.size;
    notes.delivery = release.delivery;
    return notes;
}

// What is on top of the dashboard: the key of the open dialog, or empty.
QString topDialog(DashboardPage *dashboard)
{
    // Looked up anew at each call, so QTRY_COMPARE can poll it while dialogs open and close. The
    // key sits on the card, not on the overlay around it.
    ModalOverlay *overlay = ModalOverlay::topmost(dashboard);
    return overlay ? overlay->card()->objectName() : QString();
}

} // namespace

// The signed-in panel over the stand-in server, with an update controller of fakes (running
// 1.4.2 build 10) and the release history on a loopback HTTPS stand-in.
class TestDashboardUpdate : public QObject {
    Q_OBJECT
private:
    // Members are destroyed in reverse order, so app_, declared last, goes before the rig, the
    // database and the servers it works with.
    std::unique_ptr<TestEnvironment> env_;
    std::unique_ptr<standin::StandinServer> api_;
    QTemporaryDir certificateFolder_;
    TestCertificates certificates_;
    std::unique_ptr<standin::StandinServer> updates_;
    // The handle through which publishHistory() changes what the running history server answers.
    std::shared_ptr<standin::UpdateFeed> feed_;
    std::unique_ptr<LocalDatabase> database_;
    UpdateRig rig_;
    QStringList updateLog_; // outlives the dashboard's fakes
    // Copied into the fake service when the controller is made, inside signIn(); a later change
    // does not reach that service.
    std::optional<UpdateInfo> firstRelease_;
    std::unique_ptr<VelnoraApp> app_;

    // Null while another page, such as the sign-in, is shown. controller() and sidebarButton()
    // dereference it unchecked, so they need a finished signIn().
    DashboardPage *dashboard() const { return qobject_cast<DashboardPage *>(app_->currentPage()); }
    UpdateController &controller() const { return *dashboard()->state().updateController(); }
    // Null while the sidebar has no button of that key. The key changes with the update's state
    // (updateButton, then updateRetryButton after a failure), so look the button up again rather
    // than keep the pointer.
    QPushButton *sidebarButton(const QString &key) const
    {
        return dashboard()->sidebar()->findChild<QPushButton *>(key);
    }
    // Searches the topmost overlay alone, because keys repeat between dialogs: both the update and
    // the rollback prompt have a declineButton.
    QPushButton *dialogButton(const QString &key) const
    {
        ModalOverlay *overlay = ModalOverlay::topmost(dashboard());
        return overlay ? overlay->findChild<QPushButton *>(key) : nullptr;
    }
    QString snackBarText() const
    {
        SnackBar *shown = SnackBar::shown(dashboard());
        return shown ? shown->message() : QString();
    }

    // The release history on the stand-in: 1.5.0, the running 1.4.2 and the older 1.4.1.
    void publishHistory()
    {
        const QString origin = updates_->origin();
        // The checksum is a filler with the length of a SHA-256 digest in hex, 64 characters.
        auto entry = [&](const char *version, int build, const char *note, const char *date) {
            return QJsonObject{{"version", QString::fromLatin1(version)},
                               {"build", build},
                               {"downloadUrl", origin + u"/velnora/update/packages/"_s + QString::fromLatin1(version)},
                               {"sha256", QString(64, u'c')},
                               {"size", 48 * 1024 * 1024},
                               {"notes", QJsonArray{QString::fromUtf8(note)}},
                               {"publishedAt", QString::fromLatin1(date)}};
        };
        // Build 10 is the running one, so 1.4.1 with build 9 is the entry that gets a rollback
        // button.
        feed_->history = QJsonArray{
            entry("1.5.0", 11, "Masa ekranında siparişler bekleme süresine göre sıralanıyor.", "2026-12-10T08:00:00Z"),
            entry("1.4.2", 10, "Paket servis adreslerinde semt bilgisi gösteriliyor.", "2026-11-21T10:15:00Z"),
            entry("1.4.1", 9, "Gün sonu raporu daha hızlı hazırlanıyor.", "2026-11-02T07:30:00Z"),
        };
    }

    // The update notes page's rollback button for `version` (the page is built again by the
    // refresh after its first frame: looked up each time).
    QPushButton *rollbackButton(const QString &version) const
    {
        // Null both while another page is current and while the notes page offers no rollback to
        // this version, so a test can also use it to show that none is offered.
        auto *page = qobject_cast<UpdateNotesPage *>(dashboard()->currentPage());
        return page ? page->findChild<QPushButton *>(u"rollback-"_s + version) : nullptr;
    }

    // The control that starts `flow` ("update": the sidebar's, "rollback": to 1.4.1 on the update
    // notes), shown and usable; the window active.
    QPushButton *starter(const QString &flow)
    {
        // QApplication::focusWidget() gives nothing useful while the window is inactive, and the
        // focus test relies on it after using this helper.
        app_->activateWindow();
        if (!QTest::qWaitForWindowActive(app_.get()))
            return nullptr;
        // The wait's result is dropped on purpose: after a timeout the lookup below returns null,
        // and the caller's QVERIFY reports it. QVERIFY itself cannot be used here, as it returns
        // without a value.
        if (flow == u"update"_s) {
            (void)QTest::qWaitFor([this] { return sidebarButton(u"updateButton"_s) != nullptr; }, 10000);
            return sidebarButton(u"updateButton"_s);
        }
        // The wait asks for a finished refresh as well as a usable button, since a button taken
        // before the refresh would be deleted with the first build of the page.
        dashboard()->state().openAccountPage(T::updateNotes);
        (void)QTest::qWaitFor([this] {
            QPushButton *button = rollbackButton(u"1.4.1"_s);
            return dashboard()->state().pageRefreshCounter() > 0 && button && button->isVisible() &&
                   button->isEnabled();
        }, 10000);
        return rollbackButton(u"1.4.1"_s);
    }

    void signIn()
    {
        CompositionSettings settings = standinComposition(*database_, api_->baseUrl());
        // Called later, when the application needs its controller. rig_.make() has to come first
        // because it provides the service, and the release is set before the controller is handed
        // over, so the first check already finds it.
        settings.updateController = [this] {
            std::unique_ptr<UpdateController> controller = rig_.make(&updateLog_);
            rig_.service->next = firstRelease_;
            return controller;
        };
        settings.updateHistory = [this] {
            UpdateHistoryService::Options options;
            options.tls = certificates_.clientConfiguration();
            return std::make_unique<UpdateHistoryService>(QUrl(updates_->origin() + historyPath), options);
        };
        auto services = VELNORA_AWAIT(createApplication(settings));
        app_ = std::make_unique<VelnoraApp>(std::move(services));
        QVERIFY(signInToDashboard(*app_, standin::sampleAccounts().at(0)));
        QVERIFY(dashboard());
        // Tests start from a settled state: the running version is known and no check is in
        // progress that could swap the sidebar's button under a click.
        QTRY_VERIFY(controller().currentVersion().has_value());
        QTRY_VERIFY(controller().status() != UpdateStatus::checking);
    }

    // Presses the sidebar's button and answers the prompt with `button`.
    void startUpdateAnswering(const QString &button)
    {
        QTRY_VERIFY(sidebarButton(u"updateButton"_s));
        QTest::mouseClick(sidebarButton(u"updateButton"_s), Qt::LeftButton);
        QTRY_COMPARE(topDialog(dashboard()), u"updatePrompt"_s);
        // Returns right after the click, so the caller has to wait for whatever the answer sets
        // off.
        QTest::mouseClick(dialogButton(button), Qt::LeftButton);
    }

private slots:
    // Qt Test calls this once, before the first test. What a test changes in these servers, such
    // as the published history, is still there for the next one.
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        api_ = std::make_unique<standin::StandinServer>();
        standin::registerSampleApi(*api_);
        QVERIFY(api_->start() != 0);
        certificates_ = TestCertificates::create(certificateFolder_.path());
        updates_ = std::make_unique<standin::StandinServer>();
        // The routes are registered before the server starts, and the certificates above must
        // exist by then, as startTls() takes them.
        feed_ = standin::registerUpdateRoutes(*updates_);
        QVERIFY(updates_->startTls(certificates_.server, certificates_.serverKey) != 0);
        database_ = std::make_unique<LocalDatabase>(env_->root() + u"/velnora_offline.db"_s);
    }

    void init()
    {
        // Shared by the whole process, so the state the last test left has to go before a new app
        // is built.
        ConnectionAvailability::instance().reset();
        TokenStorage tokens;
        awaitResult(tokens.deleteToken()); // no remembered session from an earlier run
        // Set again before each test because the store test puts another release here.
        firstRelease_ = releaseWithNotes();
    }

    // Qt Test runs this after a failed test too. The app goes first: disposing its controller
    // still writes to updateLog_, which is therefore cleared last.
    void cleanup()
    {
        app_.reset();
        rig_ = UpdateRig{};
        updateLog_.clear();
    }

    // One session goes through a declined prompt and then a confirmed one whose download fails, so
    // the second part also shows that declining leaves the update on offer.
    void sidebarUpdateRunsTheConfirmedReleaseAndAFailureClosesTheDialog()
    {
        signIn();
        QCOMPARE(dashboard()->sidebar()->findChild<ElidedLabel *>(u"sidebarVersion"_s)->text(), u"Sürüm: 1.4.2"_s);
        QCOMPARE(dashboard()->sidebar()->findChild<ElidedLabel *>(u"sidebarUpdateStatus"_s)->text(),
                 u"Güncelleme mevcut"_s);

        // "Daha Sonra" starts nothing.
        startUpdateAnswering(u"declineButton"_s);
        QTRY_COMPARE(topDialog(dashboard()), QString());
        // Checked at once, the list would be empty in any case. Twice the lead time before a
        // download gives one started by mistake the time to show up.
        QTest::qWait(DashboardPage::progressLeadTime.count() * 2);
        QVERIFY(rig_.service->downloads.isEmpty());

        // Confirmed: the progress dialog is on screen, at 0 per cent, before the download starts.
        QTRY_VERIFY(sidebarButton(u"updateButton"_s));
        QTest::mouseClick(sidebarButton(u"updateButton"_s), Qt::LeftButton);
        QTRY_COMPARE(topDialog(dashboard()), u"updatePrompt"_s);
        QVERIFY(!saveScreenshot(*app_, 1300, u"dashboard_update_prompt"_s).isEmpty());
        // Filled by the callback when the fake service is asked for the download, because the
        // failing download closes the dialog before the test could look.
        QString shownAtDownload;
        QString percentAtDownload;
        QString sidebarAtDownload;
        rig_.service->onDownload = [&] {
            shownAtDownload = topDialog(dashboard());
            sidebarAtDownload = dashboard()->sidebar()->findChild<ElidedLabel *>(u"sidebarUpdateStatus"_s)->text();
            // With a card of another type the text stays empty, and the comparison below fails.
            if (auto *card = qobject_cast<UpdateProgressCard *>(ModalOverlay::topmost(dashboard())->card()))
                percentAtDownload = card->line();
        };
        // Set before the confirming click, as the fake download ends at once with this message.
        rig_.service->downloadFailure = u"Güncelleme paketi doğrulanamadı."_s;
        QTest::mouseClick(dialogButton(u"confirmUpdateButton"_s), Qt::LeftButton);
        // Exactly one entry: the confirmed run asked once, and the declined one added nothing.
        QTRY_COMPARE(rig_.service->downloads, QStringList{u"1.5.0"_s});
        QCOMPARE(shownAtDownload, u"updateProgressDialog"_s);
        QCOMPARE(percentAtDownload, u"%0 tamamlandı"_s);
        // The failing download ends at once: the sidebar is read while it runs.
        QCOMPARE(sidebarAtDownload.left(13), u"İndiriliyor: "_s);

        // The failure closes the dialog, then tells why; the sidebar offers a new check.
        QTRY_COMPARE(topDialog(dashboard()), QString());
        QTRY_COMPARE(snackBarText(), u"Güncelleme paketi doğrulanamadı."_s);
        QVERIFY(sidebarButton(u"updateRetryButton"_s));
        // A package that failed to download must not reach the installer.
        QVERIFY(rig_.installer->launches.isEmpty());
        QVERIFY(!saveScreenshot(*app_, 1300, u"dashboard_update_failed"_s).isEmpty());
    }

    void aCheckEndingDuringTheDownloadChangesNeitherTheReleaseNorTheDialog()
    {
        signIn();
        // A periodic check is under way when the user starts the update; it finds a newer release
        // only once the download runs.
        rig_.service->next = packageRelease("1.6.0", 12);
        // Closed before the check starts, so that the check stays pending until the test opens the
        // gate.
        rig_.service->checkGate.close();
        // Not awaited: with the gate closed the check cannot end, and waiting here would block the
        // test.
        fireAndForget(controller().check(true), "periodic check");
        // Holds the download open, so the check can end in the middle of it.
        rig_.service->downloadGate.close();
        startUpdateAnswering(u"confirmUpdateButton"_s);
        QTRY_COMPARE(rig_.service->downloads, QStringList{u"1.5.0"_s});
        QCOMPARE(topDialog(dashboard()), u"updateProgressDialog"_s);

        rig_.service->checkGate.open();
        // The controller now offers 1.6.0 while its status is still that of the running download;
        // the newer find must not reset it.
        QTRY_COMPARE(controller().availableUpdate()->displayVersion(), u"1.6.0"_s);
        QCOMPARE(controller().status(), UpdateStatus::downloading);

        rig_.service->downloadGate.open();
        // The recorded launch names 1.5.0, the release the user confirmed, although 1.6.0 is the
        // available one by now.
        QTRY_COMPARE(rig_.installer->launches, QStringList{u"1.5.0 /tmp/velnora-package.zip"_s});
        // The install returned (the hand-off stands in for the end of the process): the dialog goes.
        QTRY_COMPARE(topDialog(dashboard()), QString());
        QCOMPARE(snackBarText(), QString());
    }

    void aStoreReleaseOpensTheStoreWithoutAProgressDialog()
    {
        UpdateInfo store = packageRelease("1.5.0", 11);
        store.delivery = UpdateDelivery::appStore;
        store.downloadUrl = QUrl(u"https://apps.microsoft.com/detail/velnora"_s);
        firstRelease_ = store;
        signIn();
        rig_.installer->failure = u"Mağaza sayfası açılamadı."_s;
        // Starts as text that no dialog has as its key. The expected result is an empty string, so
        // an empty start would pass even if the callback did not run.
        QString shownAtStore = u"not asked"_s;
        rig_.installer->onOpenStore = [&] { shownAtStore = topDialog(dashboard()); };

        QTRY_VERIFY(sidebarButton(u"updateButton"_s));
        QTest::mouseClick(sidebarButton(u"updateButton"_s), Qt::LeftButton);
        QTRY_COMPARE(topDialog(dashboard()), u"updatePrompt"_s);
        // The prompt's button text follows the release's delivery, here appStore.
        QCOMPARE(dialogButton(u"confirmUpdateButton"_s)->text(), u"App Store’da Güncelle"_s);
        QTest::mouseClick(dialogButton(u"confirmUpdateButton"_s), Qt::LeftButton);
        QTRY_COMPARE(rig_.installer->storeOpenings, QStringList{u"1.5.0"_s});
        QCOMPARE(shownAtStore, QString());
        QTRY_COMPARE(snackBarText(), u"Mağaza sayfası açılamadı."_s);
        QVERIFY(rig_.service->downloads.isEmpty());
    }

    void rollbackGoesOnlyToAnOlderReleaseTheUserConfirmed_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("build");
        QTest::addColumn<QString>("answer"); // the prompt's button; empty: no prompt expected
        QTest::addColumn<QStringList>("launches");
        QTest::newRow("the running release") << u"1.4.2"_s << 10 << QString() << QStringList{};
        QTest::newRow("a newer release") << u"1.5.0"_s << 11 << QString() << QStringList{};
        QTest::newRow("older, declined") << u"1.4.1"_s << 9 << u"declineButton"_s << QStringList{};
        QTest::newRow("older, confirmed") << u"1.4.1"_s << 9 << u"confirmRollbackButton"_s
                                          << QStringList{u"1.4.1 /tmp/velnora-package.zip rollback"_s};
        // Differs from the first row in the build alone: 1.4.2 build 10 is the running release and
        // is refused, while build 9 is older and may be installed.
        QTest::newRow("an older build of the running version")
            << u"1.4.2"_s << 9 << u"confirmRollbackButton"_s
            << QStringList{u"1.4.2 /tmp/velnora-package.zip rollback"_s};
    }
    void rollbackGoesOnlyToAnOlderReleaseTheUserConfirmed()
    {
        QFETCH(QString, version);
        QFETCH(int, build);
        QFETCH(QString, answer);
        QFETCH(QStringList, launches);
        signIn();
        // The temporary byte array lives until the end of this full expression, so the pointer
        // into it is valid during the call.
        const UpdateReleaseNotes release = notesFor(packageRelease(version.toLatin1().constData(), build));
        if (answer.isEmpty()) {
            // Can be awaited, as a refused release opens no prompt and the run ends by itself. A
            // later check then needs no extra wait.
            awaitResult(dashboard()->startRollback(release));
            QCOMPARE(topDialog(dashboard()), QString());
            QVERIFY(rig_.service->downloads.isEmpty());
            return;
        }
        QString headingAtDownload;
        rig_.service->onDownload = [&] {
            if (auto *card = qobject_cast<UpdateProgressCard *>(ModalOverlay::topmost(dashboard())->card()))
                headingAtDownload = card->heading();
        };
        // Not awaited, unlike above: the run now pauses at the prompt until the click below
        // answers it.
        fireAndForget(dashboard()->startRollback(release), "rollback");
        QTRY_COMPARE(topDialog(dashboard()), u"rollbackPrompt"_s);
        QTest::mouseClick(dialogButton(answer), Qt::LeftButton);
        // The declined row: the prompt closes, and the wait shows that no download follows.
        if (launches.isEmpty()) {
            QTRY_COMPARE(topDialog(dashboard()), QString());
            QTest::qWait(DashboardPage::progressLeadTime.count() * 2);
            QVERIFY(rig_.service->downloads.isEmpty());
            return;
        }
        QTRY_COMPARE(rig_.installer->launches, launches);
        QCOMPARE(headingAtDownload, u"Eski sürüm indiriliyor"_s);
        QTRY_COMPARE(topDialog(dashboard()), QString());
    }

    void releaseNotesPageOffersTheRollback()
    {
        publishHistory();
        signIn();
        dashboard()->state().openAccountPage(T::updateNotes);
        QTRY_VERIFY(dashboard()->state().pageRefreshCounter() > 0);
        QTRY_VERIFY(rollbackButton(u"1.4.1"_s));
        // Checked after the button for 1.4.1 has appeared, so its absence is not just that of a
        // page still being built.
        QVERIFY(!rollbackButton(u"1.4.2"_s));
        QVERIFY(!saveScreenshot(*app_, 1300, u"dashboard_update_notes"_s).isEmpty());

        QTest::mouseClick(rollbackButton(u"1.4.1"_s), Qt::LeftButton);
        QTRY_COMPARE(topDialog(dashboard()), u"rollbackPrompt"_s);
        QCOMPARE(ModalOverlay::topmost(dashboard())->findChild<QLabel *>(u"updateDialogTitle"_s)->text(),
                 u"VELNORA 1.4.1 sürümüne dönülsün mü?"_s);
        QVERIFY(!saveScreenshot(*app_, 1300, u"dashboard_rollback_prompt"_s).isEmpty());
        QTest::mouseClick(dialogButton(u"declineButton"_s), Qt::LeftButton);
        QTRY_COMPARE(topDialog(dashboard()), QString());
        QVERIFY(rig_.service->downloads.isEmpty());
    }

    // The buttons that open an update dialog, double-clicked 100 ms apart: the second click lands
    // on the dialog's backdrop and leaves it open.
    void doubleClickLeavesTheUpdateDialogOpen_data()
    {
        QTest::addColumn<QString>("flow");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("Güncellemeyi Başlat") << u"update"_s << u"updatePrompt"_s;
        QTest::newRow("Eski Güncellemeye Dön") << u"rollback"_s << u"rollbackPrompt"_s;
    }
    void doubleClickLeavesTheUpdateDialogOpen()
    {
        QFETCH(QString, flow);
        QFETCH(QString, dialog);
        constexpr int interval = 400; // the toolkit's default
        qint64 now = 1000000;
        // ClickOnce takes its time from this variable, so the gap between the clicks is exact,
        // however slow the machine is.
        ClickOnce::setClock([&now] { return now; });
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(interval);
        // Runs on every way out, including the early return of a failed check. The clock refers to
        // the local variable above and must not stay installed after this function.
        auto restore = qScopeGuard([] {
            ClickOnce::setClock({});
            QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
        });
        publishHistory();
        signIn();
        QPointer<QPushButton> button = starter(flow);
        QVERIFY(button);
        QWidget *window = button->window();
        QPoint at;
        QWidget *under = nullptr;
        // Waits until the button's centre is really on top. childAt() returns the innermost
        // widget, so a child of the button counts as well; the point and the widget found are used
        // again for the clicks.
        QTRY_VERIFY2([&] {
            at = button->mapTo(window, button->rect().center());
            under = window->childAt(at);
            return under == button || button->isAncestorOf(under);
        }(), qPrintable(u"under the button: %1"_s.arg(under ? under->objectName() : u"nothing"_s)));

        // Sent to the widget under the point, as a real mouse would do. A click sent straight to
        // the button would ignore anything lying over it.
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(window, at));
        QTRY_COMPARE(topDialog(dashboard()), dialog);
        QPointer<ModalOverlay> shown = ModalOverlay::topmost(dashboard());
        // 100 ms after the first click, well within the interval of 400.
        now += 100;
        // Looked up again, because the dialog's overlay now covers the same point.
        under = window->childAt(at);
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(window, at));
        QCoreApplication::processEvents();
        // Covers both ways of closing: the pointer is null if the overlay is deleted, and
        // isAnswered() catches one that is closed but still exists.
        QVERIFY2(shown && !shown->isAnswered(), "the second click closed the dialog");
        QCOMPARE(topDialog(dashboard()), dialog);

        // The clock now stands 500 ms after the first click and 400 after the second, so the next
        // click counts as one of its own.
        now += interval;
        // A point in the overlay's corner, on the backdrop. This click does close the dialog,
        // which shows that the earlier one was held back for its timing and not because the
        // backdrop ignores clicks.
        QTest::mouseClick(shown, Qt::LeftButton, {}, QPoint(2, 2));
        QTRY_COMPARE(topDialog(dashboard()), QString());
        QVERIFY(rig_.service->downloads.isEmpty());
    }

    // A package refused after the user confirmed it: the dialogs close, and the focus goes back
    // to the control that started the install, or to the one built in its place.
    void aRefusedPackageGivesTheFocusBack_data()
    {
        QTest::addColumn<QString>("flow");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QStringList>("focused"); // one of these
        // Two keys are accepted, since after a failure the sidebar may show a retry button in
        // place of the one that was pressed.
        QTest::newRow("update") << u"update"_s << u"updatePrompt"_s << u"confirmUpdateButton"_s
                                << QStringList{u"updateRetryButton"_s, u"updateButton"_s};
        QTest::newRow("rollback") << u"rollback"_s << u"rollbackPrompt"_s << u"confirmRollbackButton"_s
                                  << QStringList{u"rollback-1.4.1"_s};
    }
    void aRefusedPackageGivesTheFocusBack()
    {
        QFETCH(QString, flow);
        QFETCH(QString, dialog);
        QFETCH(QString, confirm);
        QFETCH(QStringList, focused);
        publishHistory();
        signIn();
        QPushButton *button = starter(flow);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(topDialog(dashboard()), dialog);
        rig_.service->downloadFailure = u"Güncelleme paketi doğrulanamadı."_s;
        QTest::mouseClick(dialogButton(confirm), Qt::LeftButton);
        QTRY_VERIFY(!rig_.service->downloads.isEmpty());
        QTRY_COMPARE(topDialog(dashboard()), QString());
        QTRY_COMPARE(snackBarText(), u"Güncelleme paketi doğrulanamadı."_s);
        // Compares keys, not pointers, because the control that started the run may have been
        // deleted and built anew.
        const auto focusBack = [&] {
            QWidget *now = QApplication::focusWidget();
            return now && now->isVisible() && focused.contains(now->objectName());
        };
        QTRY_VERIFY2(focusBack(), qPrintable(u"the focus is on '%1'"_s.arg(
                                      QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                                  : u"nothing"_s)));
        QVERIFY(rig_.installer->launches.isEmpty());
    }

    void signingOutWithADialogOpenEndsTheRun()
    {
        signIn();
        QTRY_VERIFY(sidebarButton(u"updateButton"_s));
        QTest::mouseClick(sidebarButton(u"updateButton"_s), Qt::LeftButton);
        QTRY_COMPARE(topDialog(dashboard()), u"updatePrompt"_s);
        // Signs out while the prompt is still unanswered, so the run is left waiting on a dialog
        // that goes away with the dashboard.
        VELNORA_AWAIT(app_->authController().logout());
        QTRY_COMPARE(app_->screen(), VelnoraApp::Screen::signIn);
        // Time for an abandoned run to start a download, if it wrongly went on.
        QTest::qWait(DashboardPage::progressLeadTime.count() * 2);
        // Read from the log rather than from rig_.service, because the fakes go with the
        // dashboard.
        QVERIFY(updateLog_.contains(u"dispose update controller"_s));
        QVERIFY(!updateLog_.contains(u"download 1.5.0"_s));
    }
};

// The include that follows is needed because the Q_OBJECT class is defined in a source file, so
// its moc output has to be compiled here, after the class.
VELNORA_TEST_MAIN(TestDashboardUpdate)
#include "tst_dashboard_update.moc"
