// Sign-in over a Secret Service whose prompt the user dismisses, or whose collection stays
// locked. The test runs on a session bus of its own without gnome-keyring (see tests.cmake) and
// owns the Secret Service's name there itself: libsecret keeps its connection for the process,
// so this is a test executable of its own.

#include "core/platform/secret_service_backend.h"
#include "core/storage/token_storage.h"
#include "core/theme/app_theme.h"
#include "features/auth/data/remote_auth_repository.h"

#include "screenshot.h"
#include "secret_service_standin.h"
#include "keyring_panel_runs.h"
#include "standin_panel.h"
#include "test_main.h"

#include <QFutureWatcher>
#include <QLabel>
#include <QtConcurrent>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using Keyring = SecretServiceStandin::Keyring;
using PromptAnswer = SecretServiceStandin::PromptAnswer;
using Kind = CredentialBackendResult::Kind;

Q_DECLARE_METATYPE(Keyring)
Q_DECLARE_METATYPE(PromptAnswer)
Q_DECLARE_METATYPE(Kind)

namespace {

// One call of `backend` on a thread of its own, as the store makes it: the stand-in serves it
// from this thread's event loop meanwhile.
template <typename Call>
CredentialBackendResult offTheLoop(Call call)
{
    QFuture<CredentialBackendResult> future = QtConcurrent::run(call);
    QFutureWatcher<CredentialBackendResult> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
    return future.result();
}

} // namespace

class TestKeyringPrompt : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        AppTheme::light().apply(*qApp);
        QVERIFY2(standin_.start(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS")),
                 "the Secret Service's name is taken on this bus");
    }

    // What libsecret makes of each answer of the service, as the back end tells it.
    void theBackendTellsADeclinedPrompt_data()
    {
        QTest::addColumn<Keyring>("keyring");
        QTest::addColumn<PromptAnswer>("answer");
        QTest::addColumn<Kind>("written");
        QTest::addColumn<int>("prompts");
        QTest::newRow("open keyring") << Keyring::unlocked << PromptAnswer::dismiss << Kind::done << 0;
        QTest::newRow("new keyring created") << Keyring::none << PromptAnswer::accept << Kind::done << 1;
        QTest::newRow("new keyring dismissed") << Keyring::none << PromptAnswer::dismiss << Kind::declined << 1;
        QTest::newRow("locked, unlocked") << Keyring::locked << PromptAnswer::accept << Kind::done << 1;
        QTest::newRow("locked, unlock dismissed") << Keyring::locked << PromptAnswer::dismiss << Kind::declined << 1;
        QTest::newRow("stays locked") << Keyring::locked << PromptAnswer::leaveLocked << Kind::declined << 1;
    }
    void theBackendTellsADeclinedPrompt()
    {
        QFETCH(Keyring, keyring);
        QFETCH(PromptAnswer, answer);
        QFETCH(Kind, written);
        QFETCH(int, prompts);
        standin_.reset(keyring, answer);
        SecretServiceBackend backend;
        const QString target = TokenStorage::targetName();
        const QByteArray blob("{\"token\":\"T-1\"}");
        QCOMPARE(offTheLoop([&] { return backend.read(target); }).kind, Kind::notFound);
        const CredentialBackendResult write =
            offTheLoop([&] { return backend.write(target, TokenStorage::userName(), blob); });
        QVERIFY2(write.kind == written, write.message.c_str());
        QCOMPARE(standin_.promptsPerformed(), prompts);
        if (written == Kind::done) {
            QCOMPARE(standin_.secrets(), QList<QByteArray>{blob});
            const CredentialBackendResult read = offTheLoop([&] { return backend.read(target); });
            QCOMPARE(read.kind, Kind::done);
            QCOMPARE(read.blob, blob);
            QCOMPARE(offTheLoop([&] { return backend.remove(target); }).kind, Kind::done);
        }
        QVERIFY(standin_.secrets().isEmpty());
    }

    // A credential in a collection whose unlock prompt is dismissed reads as declined, also where
    // the service then lists none of that collection's items; the credential stays.
    void aLockedCredentialReadsAsDeclined_data()
    {
        QTest::addColumn<bool>("hidden");
        QTest::newRow("still listed") << false;
        QTest::newRow("no longer listed") << true;
    }
    void aLockedCredentialReadsAsDeclined()
    {
        QFETCH(bool, hidden);
        standin_.reset(Keyring::unlocked, PromptAnswer::accept);
        SecretServiceBackend backend;
        const QString target = TokenStorage::targetName();
        const QByteArray blob("{\"token\":\"T-1\"}");
        QCOMPARE(offTheLoop([&] { return backend.write(target, TokenStorage::userName(), blob); }).kind, Kind::done);
        standin_.lock(PromptAnswer::dismiss);
        standin_.hideItemsAfterADismissedUnlock(hidden);
        const CredentialBackendResult read = offTheLoop([&] { return backend.read(target); });
        QVERIFY2(read.kind == Kind::declined, qPrintable(QStringLiteral("kind %1").arg(int(read.kind))));
        QVERIFY(read.blob.isEmpty());
        QCOMPARE(standin_.promptsPerformed(), 1);
        QCOMPARE(standin_.secrets(), QList<QByteArray>{blob});
    }

    // A dismissed prompt or a collection that stays locked is no keyring for the run: the
    // sign-in goes on with the token in memory only, the dashboard says so once, the service is
    // not asked again, and the next start shows the sign-in page.
    void signsInPastADeclinedKeyring_data()
    {
        QTest::addColumn<Keyring>("keyring");
        QTest::addColumn<PromptAnswer>("answer");
        QTest::addColumn<bool>("rememberMe");
        QTest::newRow("new keyring dismissed") << Keyring::none << PromptAnswer::dismiss << false;
        QTest::newRow("new keyring dismissed, remembered") << Keyring::none << PromptAnswer::dismiss << true;
        QTest::newRow("unlock dismissed, remembered") << Keyring::locked << PromptAnswer::dismiss << true;
        QTest::newRow("stays locked") << Keyring::locked << PromptAnswer::leaveLocked << false;
    }
    void signsInPastADeclinedKeyring()
    {
        QFETCH(Keyring, keyring);
        QFETCH(PromptAnswer, answer);
        QFETCH(bool, rememberMe);
        standin_.reset(keyring, answer);
        PanelRuns runs;
        runs.start();
        QCOMPARE(runs.screen(), VelnoraApp::Screen::signIn);
        runs.signIn(rememberMe);
        QCOMPARE(runs.fixture.app->authController().errorMessage().value_or(QString()), QString());
        QCOMPARE(runs.screen(), VelnoraApp::Screen::signedIn);
        QCOMPARE(standin_.promptsPerformed(), 1);
        QTRY_COMPARE(shownMessage(runs.fixture.dashboard()), memoryOnlyNotice());
        saveScreenshot(*runs.fixture.app, 1300, QStringLiteral("keyring_declined_notice_1300"));
        saveScreenshot(*runs.fixture.app, 700, QStringLiteral("keyring_declined_notice_700"));
        if (keyring == Keyring::none && !rememberMe) {
            QTest::mouseClick(runs.fixture.dashboard()->findChild<QAbstractButton *>(QStringLiteral("themeToggleButton")),
                              Qt::LeftButton);
            saveScreenshot(*runs.fixture.app, 1000, QStringLiteral("keyring_declined_notice_1000_dark"));
        }

        // The token lives in memory only: in no file of the test's home and data folders, and
        // not in the service.
        const std::optional<QString> token = runs.sessionToken();
        QVERIFY(token && !token->isEmpty());
        QCOMPARE(filesHolding(runs.fixture.env->root(), token->toUtf8()), QStringList());
        QVERIFY(standin_.secrets().isEmpty());

        // Signed out and in again in the same run: no second prompt, no second notice.
        runs.signOut();
        runs.signIn(rememberMe);
        QCOMPARE(runs.screen(), VelnoraApp::Screen::signedIn);
        QCOMPARE(standin_.promptsPerformed(), 1);
        QVERIFY(shownMessage(runs.fixture.dashboard()) != memoryOnlyNotice());
        QCOMPARE(SnackBar::waitingCount(runs.fixture.dashboard()), 0);

        // The session is not remembered: the next start asks for the sign-in again.
        runs.start();
        QCOMPARE(runs.screen(), VelnoraApp::Screen::signIn);
        QCOMPARE(runs.fixture.app->authController().errorMessage().value_or(QString()), QString());
    }

    // A remembered session in a keyring found locked at the next start (a till that signs in
    // to the desktop by itself), whose unlock prompt is dismissed: the sign-in page, and the
    // sign-in then goes on without a second prompt.
    void aLockedKeyringAtStartAsksOnce()
    {
        standin_.reset(Keyring::unlocked, PromptAnswer::accept);
        PanelRuns runs;
        runs.start();
        runs.signIn(true);
        QCOMPARE(runs.screen(), VelnoraApp::Screen::signedIn);
        QCOMPARE(standin_.secrets().size(), 1);

        runs.end();
        standin_.lock(PromptAnswer::dismiss);
        runs.start();
        QCOMPARE(runs.screen(), VelnoraApp::Screen::signIn);
        QCOMPARE(runs.fixture.app->authController().errorMessage().value_or(QString()), QString());
        QCOMPARE(standin_.promptsPerformed(), 1);
        runs.signIn(false);
        QCOMPARE(runs.fixture.app->authController().errorMessage().value_or(QString()), QString());
        QCOMPARE(runs.screen(), VelnoraApp::Screen::signedIn);
        QCOMPARE(standin_.promptsPerformed(), 1);
        QTRY_COMPARE(shownMessage(runs.fixture.dashboard()), memoryOnlyNotice());
    }

    // Any other failure of a present keyring keeps the sign-in from going on, with a Turkish text
    // that names the keyring and the cause on the sign-in page.
    void anotherKeyringFailureNamesItsCause()
    {
        standin_.reset(Keyring::refusing, PromptAnswer::accept);
        PanelRuns runs;
        runs.start();
        runs.signIn(false);
        QCOMPARE(runs.screen(), VelnoraApp::Screen::signIn);
        const QString expected = QStringLiteral("Anahtarlık (Secret Service) yazılamadı: erişim reddedildi (kod 9).");
        QCOMPARE(runs.fixture.app->authController().errorMessage().value_or(QString()), expected);
        auto *banner = runs.fixture.app->currentPage()->findChild<QWidget *>(QStringLiteral("loginErrorBanner"));
        auto *text = runs.fixture.app->currentPage()->findChild<QLabel *>(QStringLiteral("loginErrorMessage"));
        QVERIFY(banner && text);
        QTRY_VERIFY(banner->isVisible());
        QCOMPARE(text->text(), expected);
        QCOMPARE(standin_.promptsPerformed(), 0);
        saveScreenshot(*runs.fixture.app, 1300, QStringLiteral("keyring_failure_sign_in_1300"));
        saveScreenshot(*runs.fixture.app, 690, QStringLiteral("keyring_failure_sign_in_690"));
    }

    // The same flow over a keyring that the user creates at the prompt: the token is kept there,
    // nothing is said, and a remembered session comes back at the next start.
    void aCreatedKeyringKeepsTheRememberedSession()
    {
        standin_.reset(Keyring::none, PromptAnswer::accept);
        PanelRuns runs;
        runs.start();
        runs.signIn(true);
        QCOMPARE(runs.screen(), VelnoraApp::Screen::signedIn);
        QCOMPARE(standin_.promptsPerformed(), 1);
        QCOMPARE(standin_.secrets().size(), 1);
        QVERIFY(standin_.secrets().constFirst().contains(runs.sessionToken().value_or(QString()).toUtf8()));
        QVERIFY(shownMessage(runs.fixture.dashboard()) != memoryOnlyNotice());

        runs.start();
        QCOMPARE(runs.screen(), VelnoraApp::Screen::signedIn);
        runs.signOut();
        QVERIFY(standin_.secrets().isEmpty());
    }

private:
    SecretServiceStandin standin_;
};

VELNORA_TEST_MAIN(TestKeyringPrompt)
#include "tst_keyring_prompt.moc"
