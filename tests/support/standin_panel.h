#pragma once

// The signed-in panel over the in-process stand-in server, for flow tests.

#include "app/app_services.h"
#include "app/qt_translation.h"
#include "app/velnora_app.h"
#include "core/async/exit_work.h"
#include "core/network/connection_availability.h"
#include "core/storage/local_database.h"
#include "core/storage/token_storage.h"
#include "core/theme/app_theme.h"
#include "core/widgets/field_wheel_guard.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "standin_routes.h"
#include "standin_server.h"

#include "await_result.h"
#include "dashboard_loads.h"
#include "test_environment.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QTranslator>
#include <QString>
#include <QUrl>
#include <QtTest>

#include <chrono>
#include <memory>

namespace velnora::test {

// How long a test waits for a panel's work to end (after its click or release, before the panel
// goes): a bound on a hang, not a speed. A password change derives the offline verifier's key, which takes seconds on a
// loaded machine.
inline constexpr int workEndsWithinMs = 30000;

// Composition settings for a panel on the stand-in at `baseUrl`: the internet probe always
// answers and REST retries wait 1 ms.
inline CompositionSettings standinComposition(LocalDatabase &database, const QString &baseUrl)
{
    CompositionSettings settings;
    settings.database = &database;
    settings.apiBaseUri = QUrl(baseUrl);
    settings.internetProbe = []() -> QCoro::Task<bool> { co_return true; };
    settings.apiTiming.firstRetryWait = std::chrono::milliseconds(1);
    settings.apiTiming.laterRetryWait = std::chrono::milliseconds(1);
    return settings;
}

// Shows the root view at `size`, signs in as `account` from the sign-in page and answers the
// dashboard; none when it was not reached in time.
inline DashboardPage *signInToDashboard(VelnoraApp &app, const standin::StandinAccount &account,
                                        bool rememberMe = false, QSize size = QSize(1300, 820))
{
    app.resize(size);
    app.show();
    if (!QTest::qWaitFor([&app] { return app.screen() == VelnoraApp::Screen::signIn; }, 10000))
        return nullptr;
    VELNORA_AWAIT(app.authController().login(account.email, account.password, rememberMe));
    if (!QTest::qWaitFor([&app] { return app.screen() == VelnoraApp::Screen::signedIn; }, 10000))
        return nullptr;
    return qobject_cast<DashboardPage *>(app.currentPage());
}

// What a real start sets on the application before it builds the window, and what it changes in
// how the panel looks and acts: the default locale, the light look (Fusion, the style sheet, Poppins
// 14 px), the toolkit's translation where installed and the wheel guard. Set while it lives; the
// look, locale and translation before it come back when it ends (the wheel guard is the
// application's for good, as at a real start).
class StartLook {
public:
    StartLook()
        : font_(QApplication::font()), palette_(QApplication::palette()), sheet_(qApp->styleSheet()),
          style_(QApplication::style()->name()), locale_(QLocale())
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        AppTheme::light().apply(*qApp);
        translator_ = installQtTranslation(*qApp);
        FieldWheelGuard::install(*qApp);
    }
    ~StartLook()
    {
        if (translator_) {
            QCoreApplication::removeTranslator(translator_);
            delete translator_;
        }
        qApp->setStyleSheet(sheet_);
        QApplication::setStyle(style_);
        QApplication::setPalette(palette_);
        QApplication::setFont(font_);
        QLocale::setDefault(locale_);
    }
    StartLook(const StartLook &) = delete;
    StartLook &operator=(const StartLook &) = delete;

private:
    QFont font_;
    QPalette palette_;
    QString sheet_;
    QString style_;
    QLocale locale_;
    QTranslator *translator_ = nullptr;
};

// A panel over a fresh in-process stand-in with the sample API, for one test case: its own
// environment, server, offline database and app.
struct StandinPanelFixture {
    // The application as a real start leaves it, from the start of each case on: a case that
    // switched the look leaves nothing of it to the next.
    std::unique_ptr<StartLook> look;
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<standin::StandinServer> server;
    std::unique_ptr<LocalDatabase> database;
    std::unique_ptr<VelnoraApp> app;
    // What the dashboards print through (not owned; outlives `app`). None: their own.
    PrintService *printService = nullptr;

    DashboardPage *dashboard() const { return app ? qobject_cast<DashboardPage *>(app->currentPage()) : nullptr; }

    // A fresh environment and the stand-in, started.
    void startServer()
    {
        look.reset();
        look = std::make_unique<StartLook>();
        env = std::make_unique<TestEnvironment>();
        ConnectionAvailability::instance().reset();
        server = std::make_unique<standin::StandinServer>();
        standin::registerSampleApi(*server);
        QVERIFY(server->start() != 0);
    }

    // The offline database, no remembered session, and the app signed in as the first sample account.
    void signIn()
    {
        database = std::make_unique<LocalDatabase>(env->root() + QStringLiteral("/velnora_offline.db"));
        TokenStorage tokens;
        awaitResult(tokens.deleteToken());
        CompositionSettings settings = standinComposition(*database, server->baseUrl());
        settings.printService = printService;
        auto services = VELNORA_AWAIT(createApplication(settings));
        app = std::make_unique<VelnoraApp>(std::move(services));
        QVERIFY(signInToDashboard(*app, standin::sampleAccounts().at(0)));
        QVERIFY(dashboard());
    }

    // The bodies of the requests of `method` to `path`, as JSON objects.
    QList<QJsonObject> sentBodies(const QByteArray &method, const QString &path) const
    {
        QList<QJsonObject> bodies;
        for (const standin::LoggedRequest &request : server->requestsTo(path)) {
            if (request.method == method)
                bodies << QJsonDocument::fromJson(request.body).object();
        }
        return bodies;
    }

    // Once the dashboard's loads and the work a run finishes before it ends (a print by hand's
    // ledger entry and printed call, queued writes) have ended, as at the end of a run: drops the
    // app, the database, the server and the environment.
    void reset()
    {
        if (dashboard())
            QTRY_VERIFY(dashboardLoadsEnded(*dashboard()));
        if (app)
            QTRY_VERIFY_WITH_TIMEOUT(ExitWork::instance().isEmpty(), workEndsWithinMs);
        app.reset();
        database.reset();
        server.reset();
        ConnectionAvailability::instance().reset();
        env.reset();
        look.reset();
    }
};

// The card of the topmost dialog over `page`, or none.
inline QWidget *topDialogCard(QWidget *page)
{
    ModalOverlay *overlay = ModalOverlay::topmost(page);
    return overlay ? overlay->card() : nullptr;
}

// Clicks the button `name` of the topmost dialog over `page`.
inline void clickInTopDialog(QWidget *page, const QString &name)
{
    QWidget *card = topDialogCard(page);
    QVERIFY(card);
    QPushButton *button = card->findChild<QPushButton *>(name);
    QVERIFY2(button, qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

// The text of the message shown over `page`, or none.
inline QString shownMessage(QWidget *page)
{
    SnackBar *bar = SnackBar::shown(page);
    return bar ? bar->message() : QString();
}

// Whether `text` is the message shown over `context`: a shown message that differs is hidden so
// that the next waiting one comes up (call it again, e.g. from QTRY_VERIFY).
inline bool snackShows(QWidget &context, const QString &text)
{
    SnackBar *shown = SnackBar::shown(&context);
    if (!shown)
        return false;
    if (shown->message() == text)
        return true;
    SnackBar::hideShown(&context);
    return false;
}

// Hides the message shown over `page` and every one waiting behind it.
inline void clearShownMessages(QWidget *page)
{
    while (SnackBar::shown(page))
        SnackBar::hideShown(page);
}

} // namespace velnora::test
