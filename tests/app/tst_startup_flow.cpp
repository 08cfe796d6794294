// The panel from its start to the signed-in home and back, over the in-process stand-in server,
// a real SQLite file in a private APPDATA and the session's Secret Service.

#include "app/app_services.h"
#include "app/qt_translation.h"
#include "app/velnora_app.h"
#include "app/velnora_bootstrap.h"
#include "core/diagnostics/connectivity_diagnostics_service.h"
#include "core/network/api_connection_controller.h"
#include "core/network/connection_availability.h"
#include "core/storage/local_database.h"
#include "core/storage/token_storage.h"
#include "core/theme/app_theme.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/products/presentation/image_file_picker.h"
#include "standin_routes.h"
#include "standin_server.h"

#include "await_result.h"
#include "screenshot.h"
#include "test_environment.h"
#include "test_main.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QTranslator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace velnora;
using Screen = VelnoraApp::Screen;

namespace {

// Upper limit for waits that depend on start-up, sign-in or the server. A wait ends as soon as its
// condition holds, so only a failing case spends the full 15 seconds. It leaves room for repeated
// request attempts: five that each run into the 3000 ms deadline set in `settings` would just fill
// it.
constexpr int flowTimeoutMs = 15000;

// Stands in for the probe of the internet and answers false without any network access, so the
// result of a case does not depend on the machine it runs on.
QCoro::Task<bool> noInternet()
{
    co_return false;
}

// One panel process at a time over the same files and the same server; `restart` ends the
// running one and starts a new composition on the same files.
struct StartupFlow {
    // The token lives in the session's Secret Service, outside the private folder, so one left by
    // an earlier run would still be there. It is deleted here and again in the destructor. The
    // connection state is a process-wide singleton and is reset for the same reason. The sample
    // routes are registered before the server starts to listen.
    StartupFlow()
    {
        ConnectionAvailability::instance().reset();
        standin::registerSampleApi(server);
        port = server.start();
        test::awaitResult(tokens.deleteToken());
    }

    // Ends the views first, while server, database and token store still exist, and only then
    // clears the state that outlives this object.
    ~StartupFlow()
    {
        shutDown();
        test::awaitResult(tokens.deleteToken());
        ConnectionAvailability::instance().reset();
    }

    // Built anew for each composition, also when the bootstrap retries. The database is passed as
    // a raw pointer and stays owned by this struct, so it has to exist before the call and outlive
    // the composition.
    CompositionSettings settings()
    {
        CompositionSettings s;
        s.database = database.get();
        s.apiBaseUri = QUrl(server.baseUrl());
        s.internetProbe = [] { return noInternet(); };
        s.apiTiming.attemptDeadline = std::chrono::milliseconds(3000);
        // Waits of 1 ms between attempts keep the retries in play without slowing the cases in
        // which the server is stopped.
        s.apiTiming.firstRetryWait = std::chrono::milliseconds(1);
        s.apiTiming.laterRetryWait = std::chrono::milliseconds(1);
        s.connectionTiming.attemptTimeout = std::chrono::milliseconds(2000);
        s.connectionTiming.retryPause = std::chrono::milliseconds(1);
        return s;
    }

    // Needs `shutDown` first when a window is already running: replacing `database` destroys the
    // old object, to which the old composition was given a raw pointer. `screens` is emptied, so
    // it lists the screens of this launch only.
    void launch()
    {
        screens.clear();
        // The standard file under the private APPDATA, as the panel finds it.
        database = std::make_unique<LocalDatabase>();
        // The factory may run more than once, as each retry after a failed start asks for a new
        // application. It then reads the same `database` object again.
        window = std::make_unique<VelnoraBootstrap>([this] { return createApplication(settings()); });
        // Records the screen the application is already on, then each later change, so a start
        // without a remembered account gives startup, signIn. The connection has the application
        // as its context and ends with it.
        auto follow = [this] {
            screens.append(app()->screen());
            QObject::connect(app(), &VelnoraApp::screenChanged, app(),
                             [this](Screen screen) { screens.append(screen); });
        };
        // A composition whose awaits were all done already has ended inside the constructor.
        if (window->phase() == VelnoraBootstrap::Phase::ready)
            follow();
        // Covers the usual case, where the application becomes ready after the constructor has
        // returned, and also one that becomes ready only after a retry. `follow` is copied into
        // the connection because the local one is gone by then.
        QObject::connect(window.get(), &VelnoraBootstrap::phaseChanged, window.get(), [follow](auto phase) {
            if (phase == VelnoraBootstrap::Phase::ready)
                follow();
        });
        window->resize(1300, 820);
        window->show();
    }

    // Lets started work (probes, session restore, push) finish, then ends the process's views.
    void shutDown()
    {
        if (!window)
            return;
        // A start that failed or has not finished has no application, and so nothing to wait for
        // here.
        if (app()) {
            ApiConnectionController &monitor = *app()->services().connectionMonitor;
            QTRY_VERIFY_WITH_TIMEOUT(!monitor.isProbing(), flowTimeoutMs);
            QTRY_VERIFY_WITH_TIMEOUT(app()->authController().status() != AuthStatus::authenticating, flowTimeoutMs);
        }
        // Gives the event loop a short time for remaining work that has no state to ask for.
        QTest::qWait(50);
        // The order matters: the window owns the views and the composition that use the database,
        // so it goes before the database does. The singleton is reset last, when the old views can
        // no longer change it.
        window.reset();
        database.reset();
        ConnectionAvailability::instance().reset();
    }

    void restart()
    {
        shutDown();
        launch();
    }

    // Null before the first launch, after `shutDown`, and as long as the bootstrap has no
    // application to show, so callers check it or wait with `reached` first.
    VelnoraApp *app() const { return window ? window->app() : nullptr; }

    // Returns true at once when the screen is already the current one. It therefore cannot show
    // that a refused sign-in has finished, since the page stays the same; the offline case waits
    // for the banner instead.
    bool reached(Screen screen)
    {
        if (!QTest::qWaitFor([&] { return app() && app()->screen() == screen; }, flowTimeoutMs))
            return false;
        // One more turn of the event loop handles what the screen change has queued, before the
        // caller looks up widgets on the new page.
        QTest::qWait(1);
        return true;
    }

    // Needs a launched window. A missing widget ends the whole test process through `qFatal`, so
    // callers can use the result without a null check; a wrong type counts as missing too.
    template <typename T>
    T *find(const char *name) const
    {
        T *found = window->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no %s", name);
        return found;
    }

    // Fills the sign-in page and presses its button (and the confirmation, with remember-me).
    void signIn(const QString &email, const QString &password, bool rememberMe = false)
    {
        find<QLineEdit>("emailField")->setText(email);
        find<QLineEdit>("passwordField")->setText(password);
        find<QCheckBox>("rememberMeCheckbox")->setChecked(rememberMe);
        QTest::mouseClick(find<QPushButton>("loginButton"), Qt::LeftButton);
        if (rememberMe) {
            QPushButton *confirm = nullptr;
            // The confirmation may appear some time after the click, so each try searches again
            // and keeps the latest result. Visibility is waited for separately, because the button
            // can exist before it is shown.
            QTRY_VERIFY((confirm = window->findChild<QPushButton *>(QStringLiteral("confirmRememberLoginButton"))));
            QTRY_VERIFY(confirm->isVisible());
            QTest::mouseClick(confirm, Qt::LeftButton);
        }
    }

    // Flattens two levels into one: a read without a value and a read that found no token both
    // give nullopt.
    std::optional<QString> storedToken() { return test::awaitResult(tokens.read()).value.value_or(std::nullopt); }

    static const standin::StandinAccount &ayse() { return standin::sampleAccounts().at(0); }

    // Declared first, so the private environment is in place before the other members are built
    // and goes away after them.
    test::TestEnvironment env;
    standin::StandinServer server;
    quint16 port = 0;
    TokenStorage tokens;
    std::unique_ptr<LocalDatabase> database;
    std::unique_ptr<VelnoraBootstrap> window;
    QList<Screen> screens;
};

// A hidden banner gives an empty string whatever its label still holds. Works on the sign-in page
// only, as `find` ends the process where there is no banner.
QString bannerText(const StartupFlow &flow)
{
    auto *banner = flow.find<QWidget>("loginErrorBanner");
    return banner->isVisible() ? flow.find<QLabel>("loginErrorMessage")->text() : QString();
}

} // namespace

// The cases share no flow: each builds its own `StartupFlow`, which clears the stored token and
// the connection state at both ends, so they can run alone or in another order.
class TestStartupFlow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AppTheme::light().apply(*qApp); }

    // The toolkit's own dialogs speak Turkish once its catalogue is installed; without the
    // catalogue they stay English and nothing fails.
    void qtDialogsSpeakTurkish()
    {
        const QString lookIn = QStringLiteral("Look in:");
        // The failing attempt comes first, because the check for the English text below only means
        // something while no catalogue is installed.
        QVERIFY(!installQtTranslation(*qApp, QDir::current().filePath(QStringLiteral("no-translations-here"))));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), lookIn);

        QTranslator *translator = installQtTranslation(*qApp);
        QVERIFY(translator);
        // The translator applies to the whole application, so it is taken out again even when a
        // check returns early; otherwise the later cases would run with it.
        auto cleanup = qScopeGuard([translator] {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        });
        QFileDialog dialog(nullptr, QString(), QDir::currentPath(), productImageFileFilter());
        // A native dialog has no Qt child widgets, and the lookups of `lookInLabel` and
        // `buttonBox` below would find nothing.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.resize(900, 560);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *lookInLabel = dialog.findChild<QLabel *>(QStringLiteral("lookInLabel"));
        QVERIFY(lookInLabel);
        QVERIFY2(lookInLabel->text() != lookIn, qPrintable(lookInLabel->text()));
        auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QVERIFY(buttons);
        QStringList texts;
        // The mnemonic mark is removed first: an untranslated "&Open" would not equal "Open", and
        // the check below would pass by mistake.
        for (QAbstractButton *button : buttons->buttons())
            texts << button->text().remove(u'&');
        QVERIFY2(!texts.contains(QStringLiteral("Open")) && !texts.contains(QStringLiteral("Cancel")),
                 qPrintable(texts.join(u", ")));
        QVERIFY(!test::saveScreenshot(dialog, 900, QStringLiteral("image_file_dialog_tr")).isEmpty());
    }

    void startsOnTheSignInPageWithoutARememberedAccount()
    {
        StartupFlow flow;
        QVERIFY(flow.port != 0);
        flow.launch();
        QVERIFY(flow.reached(Screen::signIn));
        // The exact list also shows that the signed-in screen did not flash by in between.
        QCOMPARE(flow.screens, (QList<Screen>{Screen::startup, Screen::signIn}));
        // the composition's first probe ran; the periodic one waits for a signed-in user
        ApiConnectionController &monitor = *flow.app()->services().connectionMonitor;
        QTRY_COMPARE(monitor.status(), ApiConnectionStatus::connected);
        QVERIFY(!monitor.isStarted());
        QVERIFY(!test::saveScreenshot(*flow.window, 1300, QStringLiteral("sign_in_1300")).isEmpty());
        QVERIFY(!test::saveScreenshot(*flow.window, 1000, QStringLiteral("sign_in_1000")).isEmpty());
        QVERIFY(!test::saveScreenshot(*flow.window, 650, QStringLiteral("sign_in_650")).isEmpty());
    }

    void signsInAndOut()
    {
        StartupFlow flow;
        flow.launch();
        QVERIFY(flow.reached(Screen::signIn));
        // The spaces around the address are deliberate: the sign-in has to succeed in spite of
        // them.
        flow.signIn(QStringLiteral("  ") + flow.ayse().email + QStringLiteral(" "), flow.ayse().password);
        QVERIFY(flow.reached(Screen::signedIn));
        QCOMPARE(flow.find<QLabel>("sidebarUserName")->text(), QStringLiteral("Ayşe Yılmaz"));
        ApiConnectionController &monitor = *flow.app()->services().connectionMonitor;
        ConnectivityDiagnosticsService &incidents = *flow.app()->services().incidentService;
        // Both services may start only after the screen has changed, so they are waited for rather
        // than checked at once.
        QTRY_VERIFY(incidents.isAttached());
        QTRY_VERIFY(monitor.isStarted());
        // Remember-me was off, yet a token is stored during the session; the check after signing
        // out shows that it is removed.
        QVERIFY(flow.storedToken().has_value());
        test::saveScreenshot(*flow.window, 1000, QStringLiteral("dashboard_signed_in_1000"));

        QTest::mouseClick(flow.find<QAbstractButton>("sidebarLogoutButton"), Qt::LeftButton);
        QVERIFY(flow.reached(Screen::signIn));
        QCOMPARE(flow.server.requestsTo(QStringLiteral("auth/logout")).size(), 1);
        QVERIFY(!flow.storedToken());
        QTRY_VERIFY(!monitor.isStarted());
        QVERIFY(!incidents.isAttached());
        QCOMPARE(bannerText(flow), QString());
        // the new sign-in page starts empty
        QCOMPARE(flow.find<QLineEdit>("emailField")->text(), QString());
        // no push device is registered in this build
        QVERIFY(flow.server.requestsTo(QStringLiteral("push/devices")).isEmpty());
    }

    void restoresARememberedSessionWithoutTheSignInPage()
    {
        StartupFlow flow;
        flow.launch();
        QVERIFY(flow.reached(Screen::signIn));
        flow.signIn(flow.ayse().email, flow.ayse().password, true);
        QVERIFY(flow.reached(Screen::signedIn));

        // Drops the requests of the first sign-in, so the counts below belong to the restart
        // alone: one `auth/me` and no `auth/login`.
        flow.server.clearLog();
        flow.restart();
        QVERIFY(flow.reached(Screen::signedIn));
        QCOMPARE(flow.screens, (QList<Screen>{Screen::startup, Screen::signedIn}));
        QCOMPARE(flow.find<QLabel>("sidebarUserName")->text(), QStringLiteral("Ayşe Yılmaz"));
        QCOMPARE(flow.server.requestsTo(QStringLiteral("auth/me")).size(), 1);
        QVERIFY(flow.server.requestsTo(QStringLiteral("auth/login")).isEmpty());
    }

    void signsInOfflineWithThePasswordUsedOnline()
    {
        StartupFlow flow;
        flow.launch();
        QVERIFY(flow.reached(Screen::signIn));
        flow.signIn(flow.ayse().email, flow.ayse().password);
        QVERIFY(flow.reached(Screen::signedIn));

        // Not remembered: the next start asks again, now without the server.
        flow.server.stop();
        flow.restart();
        QVERIFY(flow.reached(Screen::signIn));
        // A different password must be refused without the server as well; the stored data of the
        // online sign-in does not let just anything through.
        flow.signIn(flow.ayse().email, QStringLiteral("Lezzet-Ayse-2025"));
        QTRY_VERIFY_WITH_TIMEOUT(!bannerText(flow).isEmpty(), flowTimeoutMs);
        QCOMPARE(bannerText(flow),
                 QStringLiteral("VELNORA sunucusuna ulaşılamadı. Bu cihazda çevrimdışı giriş de doğrulanamadı. "
                                "Şifrenizi kontrol edin veya başka bir internet bağlantısıyla tekrar deneyin."));
        QCOMPARE(flow.app()->screen(), Screen::signIn);
        test::saveScreenshot(*flow.window, 650, QStringLiteral("sign_in_650_offline_error"));

        // The right password with the address in capitals: the offline check must not depend on
        // the case of the address. The server is still stopped.
        flow.signIn(flow.ayse().email.toUpper(), flow.ayse().password);
        QVERIFY(flow.reached(Screen::signedIn));
        QCOMPARE(flow.find<QLabel>("sidebarUserName")->text(), QStringLiteral("Ayşe Yılmaz"));
    }

    void unauthorizedRestoreDeletesTheToken()
    {
        StartupFlow flow;
        flow.launch();
        QVERIFY(flow.reached(Screen::signIn));
        flow.signIn(flow.ayse().email, flow.ayse().password, true);
        QVERIFY(flow.reached(Screen::signedIn));
        QVERIFY(flow.storedToken().has_value());

        // Set only after the online sign-in, so that the restore at the next start is what meets
        // the 401.
        flow.server.answerWith(QStringLiteral("auth/me"), 401,
                               R"({"success":false,"message":"Oturumunuzun süresi doldu."})");
        flow.restart();
        QVERIFY(flow.reached(Screen::signIn));
        QCOMPARE(flow.screens, (QList<Screen>{Screen::startup, Screen::signIn}));
        QVERIFY(!flow.storedToken());
        // The expired session leads to a plain sign-in page; the server's message is not shown
        // there.
        QCOMPARE(bannerText(flow), QString());
    }

    void aDatabaseThatCannotBeOpenedCanBeRetried()
    {
        StartupFlow flow;
        // A plain file where the "VELNORA" folder belongs.
        QFile blocker(flow.env.velnoraFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        flow.launch();
        QTRY_COMPARE_WITH_TIMEOUT(flow.window->phase(), VelnoraBootstrap::Phase::failed, flowTimeoutMs);
        QVERIFY(!flow.app());
        QVERIFY(flow.find<QWidget>("bootstrapFailureView")->isVisible());
        QCOMPARE(flow.find<QLabel>("bootstrapFailureTitle")->text(), QStringLiteral("VELNORA başlatılamadı."));
        QVERIFY(flow.find<QLabel>("bootstrapFailureText")
                    ->text()
                    .contains(QStringLiteral("Lütfen tekrar deneyin. Sorun devam ederse destek ekibine bildirin.")));
        // The same button is clicked for both retries below, so the failure view has to keep it
        // between attempts.
        auto *retry = flow.find<QPushButton>("bootstrapRetryButton");
        QCOMPARE(retry->text(), QStringLiteral("Tekrar Dene"));
        QVERIFY(!test::saveScreenshot(*flow.window, 1000, QStringLiteral("bootstrap_failure")).isEmpty());

        // Still blocked: failing again.
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(flow.window->phase(), VelnoraBootstrap::Phase::failed, flowTimeoutMs);

        // With the plain file gone, the folder can be created. The next click succeeds in the same
        // window and with the same `LocalDatabase` object, without a restart.
        QVERIFY(QFile::remove(flow.env.velnoraFolder()));
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(flow.window->phase(), VelnoraBootstrap::Phase::ready, flowTimeoutMs);
        QVERIFY(flow.reached(Screen::signIn));
        QVERIFY(QFile::exists(flow.env.velnoraFolder() + QStringLiteral("/velnora_offline.db")));
    }
};

VELNORA_TEST_MAIN(TestStartupFlow)
#include "tst_startup_flow.moc"
