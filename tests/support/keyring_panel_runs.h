#pragma once

// The panel's runs over a Secret Service whose prompts the test answers, for the keyring tests.

#include "features/auth/data/remote_auth_repository.h"

#include "standin_panel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <optional>

namespace velnora::test {

inline constexpr int keyringFlowTimeoutMs = 15000;

// What the dashboard says once when the session could not be kept in the keyring.
inline QString memoryOnlyNotice()
{
    return QStringLiteral("Oturum anahtarlığa kaydedilemedi. Bu oturum yalnızca uygulama açıkken geçerli; bir sonraki "
                          "açılışta yeniden giriş yapmanız gerekecek.");
}

// The files under `root` that hold `bytes`.
inline QStringList filesHolding(const QString &root, const QByteArray &bytes)
{
    QStringList holding;
    QDirIterator files(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(bytes))
            holding << file.fileName();
    }
    return holding;
}

// The panel's runs, one after the other, over one environment, stand-in server and offline
// database: each `start` is a new composition with the Secret Service store, as a new process
// of the panel makes.
struct PanelRuns {
    PanelRuns() { fixture.startServer(); }
    ~PanelRuns()
    {
        end();
        fixture.reset();
    }

    // A new run of the panel, shown at 1300 wide, once it left the start-up view.
    void start()
    {
        end();
        if (!fixture.database)
            fixture.database = std::make_unique<LocalDatabase>(fixture.env->root() + QStringLiteral("/velnora_offline.db"));
        auto services = VELNORA_AWAIT(createApplication(standinComposition(*fixture.database, fixture.server->baseUrl())));
        fixture.app = std::make_unique<VelnoraApp>(std::move(services));
        fixture.app->resize(1300, 820);
        fixture.app->show();
        QTRY_VERIFY_WITH_TIMEOUT(fixture.app->screen() != VelnoraApp::Screen::startup, keyringFlowTimeoutMs);
    }

    // Once the dashboard's loads and the work a run finishes before it ends have ended, the run ends.
    void end()
    {
        if (fixture.dashboard())
            QTRY_VERIFY_WITH_TIMEOUT(dashboardLoadsEnded(*fixture.dashboard()), keyringFlowTimeoutMs);
        if (fixture.app)
            QTRY_VERIFY_WITH_TIMEOUT(ExitWork::instance().isEmpty(), keyringFlowTimeoutMs);
        fixture.app.reset();
    }

    VelnoraApp::Screen screen() const { return fixture.app->screen(); }

    // Fills the sign-in page and presses "Giriş Yap" (and the confirmation, with remember-me).
    void signIn(bool rememberMe)
    {
        const standin::StandinAccount &account = standin::sampleAccounts().at(0);
        QWidget *page = fixture.app->currentPage();
        page->findChild<QLineEdit *>(QStringLiteral("emailField"))->setText(account.email);
        page->findChild<QLineEdit *>(QStringLiteral("passwordField"))->setText(account.password);
        page->findChild<QCheckBox *>(QStringLiteral("rememberMeCheckbox"))->setChecked(rememberMe);
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("loginButton")), Qt::LeftButton);
        if (rememberMe) {
            QPushButton *confirm = nullptr;
            QTRY_VERIFY((confirm = page->findChild<QPushButton *>(QStringLiteral("confirmRememberLoginButton"))));
            QTRY_VERIFY(confirm->isVisible());
            QTest::mouseClick(confirm, Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(screen() == VelnoraApp::Screen::signedIn ||
                                     fixture.app->authController().errorMessage().has_value(),
                                 keyringFlowTimeoutMs);
    }

    void signOut()
    {
        QTest::mouseClick(fixture.dashboard()->findChild<QAbstractButton *>(QStringLiteral("sidebarLogoutButton")),
                          Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(screen(), VelnoraApp::Screen::signIn, keyringFlowTimeoutMs);
    }

    std::optional<QString> sessionToken() const
    {
        return awaitResult(fixture.app->services().authRepository->accessToken()).value.value_or(std::nullopt);
    }

    StandinPanelFixture fixture;
};

} // namespace velnora::test
