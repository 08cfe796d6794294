#pragma once

// The signed-in panel over the in-process stand-in server, for flow tests.

#include "app/app_services.h"
#include "app/velnora_app.h"
#include "core/storage/local_database.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "standin_routes.h"

#include "await_result.h"

#include <QUrl>
#include <QtTest>

#include <chrono>

namespace velnora::test {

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

} // namespace velnora::test
