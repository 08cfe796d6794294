#include "auth_flow_fixture.h"

#include "core/platform/credential_store.h"
#include "fake_credential_backend.h"
#include "features/auth/presentation/auth_controller.h"
#include "test_main.h"

using namespace velnora;
using namespace velnora::test;

Q_DECLARE_METATYPE(QList<AuthStatus>)

namespace {

// The controller over the flow's repository, with the status seen at every notification.
struct Session {
    explicit Session(AuthFlow &flow)
        : controller(*flow.repository, [this]() -> QCoro::Task<void> {
              steps << QStringLiteral("unregister");
              co_return;
          })
    {
        QObject::connect(&controller, &AuthController::changed, [this] { statuses << controller.status(); });
    }

    QList<AuthStatus> statuses;
    QStringList steps;
    AuthController controller;
};

} // namespace

class TestAuthController : public QObject {
    Q_OBJECT
private slots:
    void restoresAtStartUp_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<AuthStatus>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("no remembered account") << QStringLiteral("none") << AuthStatus::unauthenticated << QString();
        QTest::newRow("remembered, valid token") << QStringLiteral("valid") << AuthStatus::authenticated << QString();
        QTest::newRow("remembered, server unreachable") << QStringLiteral("down") << AuthStatus::authenticated
                                                        << QString();
        QTest::newRow("server refuses") << QStringLiteral("403") << AuthStatus::unauthenticated
                                        << QStringLiteral("Hesabınız askıya alındı.");
        QTest::newRow("unreadable remembered user") << QStringLiteral("broken row") << AuthStatus::unauthenticated
                                                    << QStringLiteral("Oturum kontrolü tamamlanamadı.");
    }
    void restoresAtStartUp()
    {
        QFETCH(QString, situation);
        QFETCH(AuthStatus, status);
        QFETCH(QString, error);
        AuthFlow flow;
        if (situation != u"none")
            VELNORA_AWAIT(flow.repository->login(flow.ayse().email, flow.ayse().password, true));
        if (situation == u"down")
            flow.stopServer();
        if (situation == u"403")
            flow.server.answerWith(QStringLiteral("auth/me"), 403,
                                   R"({"success":false,"message":"Hesabınız askıya alındı."})");
        if (situation == u"broken row") {
            QVariantList parameters{QStringLiteral("{\"name\":\"Ayşe\"}")};
            VELNORA_AWAIT(flow.database.query(QStringLiteral("UPDATE offline_accounts SET user_json = ?"), parameters));
        }
        flow.repository = flow.newRepository();

        Session session(flow);
        QCOMPARE(session.controller.status(), AuthStatus::initializing);
        VELNORA_AWAIT(session.controller.restoreSession());
        QCOMPARE(session.statuses, QList<AuthStatus>{status});
        QCOMPARE(session.controller.errorMessage().value_or(QString()), error);
        QCOMPARE(session.controller.user().has_value(), status == AuthStatus::authenticated);
        if (session.controller.user())
            QCOMPARE(session.controller.user()->displayName(), QStringLiteral("Ayşe Yılmaz"));
    }

    void signsInAndOut()
    {
        AuthFlow flow;
        Session session(flow);
        VELNORA_AWAIT(session.controller.restoreSession());

        // A refused sign-in keeps its text until the next sign-in starts.
        VELNORA_AWAIT(session.controller.login(flow.mehmet().email, QStringLiteral("yanlış"), false));
        QCOMPARE(session.controller.errorMessage(), std::optional<QString>(QStringLiteral("E-posta adresi veya şifre hatalı.")));
        auto running = session.controller.login(flow.mehmet().email, flow.mehmet().password, false);
        QCOMPARE(session.controller.status(), AuthStatus::authenticating);
        QCOMPARE(session.controller.errorMessage(), std::optional<QString>());
        VELNORA_AWAIT(std::move(running));
        QCOMPARE(session.statuses, (QList<AuthStatus>{AuthStatus::unauthenticated, AuthStatus::authenticating,
                                                      AuthStatus::unauthenticated, AuthStatus::authenticating,
                                                      AuthStatus::authenticated}));
        QCOMPARE(session.controller.user()->id, qint64(flow.mehmet().id));

        // A refresh that returns a user notifies.
        session.statuses.clear();
        VELNORA_AWAIT(session.controller.refreshCurrentUser());
        QCOMPARE(session.statuses, QList<AuthStatus>{AuthStatus::authenticated});

        // Refresh errors are ignored.
        session.statuses.clear();
        flow.server.answerWith(QStringLiteral("auth/me"), 403);
        VELNORA_AWAIT(session.controller.refreshCurrentUser());
        QVERIFY(session.statuses.isEmpty());
        QCOMPARE(session.controller.user()->id, qint64(flow.mehmet().id));

        // Sign-out: the device is unregistered first; the page then shows the network message.
        ConnectionAvailability::instance().setInternetAvailable(false);
        VELNORA_AWAIT(session.controller.logout());
        QCOMPARE(session.steps, QStringList{QStringLiteral("unregister")});
        QCOMPARE(session.statuses.last(), AuthStatus::unauthenticated);
        QCOMPARE(session.controller.user(), std::optional<AuthUser>());
        QCOMPARE(session.controller.errorMessage(),
                 std::optional<QString>(QStringLiteral("Sunucu bağlantısı yok. Yerel veriler kullanılacak.")));
        QCOMPARE(VELNORA_AWAIT(flow.tokens.read()), std::optional<QString>());
    }

    void anUnexpectedSignInFailureShowsTheFixedText()
    {
        AuthFlow flow;
        flow.server.answerWith(QStringLiteral("auth/login"), 200, R"({"success":true,"data":{"user":{}}})");
        Session session(flow);
        VELNORA_AWAIT(session.controller.login(flow.ayse().email, flow.ayse().password, true));
        QCOMPARE(session.controller.status(), AuthStatus::unauthenticated);
        QCOMPARE(session.controller.errorMessage(),
                 std::optional<QString>(QStringLiteral("Beklenmeyen bir hata oluştu. Lütfen tekrar deneyin.")));
    }

    // The server accepted the sign-in but a local step failed: the page shows the fixed text, and
    // the repository holds no token or user of that attempt.
    void aFailedLocalStepAfterSignInKeepsNothing_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("credential write refused") << QStringLiteral("credential");
        QTest::newRow("verifier not saved") << QStringLiteral("verifier");
    }
    void aFailedLocalStepAfterSignInKeepsNothing()
    {
        QFETCH(QString, step);
        AuthFlow flow;
        auto backend = std::make_shared<FakeCredentialBackend>();
        TokenStorage tokens(std::make_shared<CredentialStore>(backend));
        RemoteAuthRepository repository(*flow.api, tokens, flow.database);
        if (step == u"credential") {
            backend->setMode(FakeCredentialBackend::Mode::failing);
        } else {
            VELNORA_AWAIT(flow.database.query(
                QStringLiteral("CREATE TRIGGER refuse_verifier BEFORE INSERT ON offline_accounts "
                               "BEGIN SELECT RAISE(ABORT, 'disk full'); END"),
                QVariantList{}));
        }
        AuthController controller(repository, []() -> QCoro::Task<void> { co_return; });
        VELNORA_AWAIT(controller.login(flow.ayse().email, flow.ayse().password, true));
        QCOMPARE(controller.status(), AuthStatus::unauthenticated);
        QCOMPARE(controller.errorMessage(),
                 std::optional<QString>(QStringLiteral("Beklenmeyen bir hata oluştu. Lütfen tekrar deneyin.")));
        QCOMPARE(repository.currentUser(), std::optional<AuthUser>());

        // Nothing in memory: with the stored credential gone there is no token at all.
        backend->setMode(FakeCredentialBackend::Mode::present);
        VELNORA_AWAIT(tokens.deleteToken());
        QCOMPARE(VELNORA_AWAIT(repository.accessToken()), std::optional<QString>());
        QCOMPARE(VELNORA_AWAIT(repository.refreshCurrentUser()), std::optional<AuthUser>());
    }

    // Signed in offline without a token: the repository hands back the current user without a
    // request; nothing changed, so nobody is notified (no device registration either).
    void refreshWithoutTokenKeepsTheUser()
    {
        AuthFlow flow;
        VELNORA_AWAIT(flow.repository->login(flow.ayse().email, flow.ayse().password, false));
        VELNORA_AWAIT(flow.tokens.deleteToken());
        flow.stopServer();
        flow.repository = flow.newRepository();
        Session session(flow);
        VELNORA_AWAIT(session.controller.login(flow.ayse().email, flow.ayse().password, false));
        QCOMPARE(session.controller.status(), AuthStatus::authenticated);
        session.statuses.clear();
        flow.restartServer();
        flow.server.clearLog();
        VELNORA_AWAIT(session.controller.refreshCurrentUser());
        QVERIFY(session.statuses.isEmpty());
        QCOMPARE(session.controller.status(), AuthStatus::authenticated);
        QCOMPARE(session.controller.user()->id, qint64(flow.ayse().id));
        QVERIFY(flow.server.requests().isEmpty());
    }
};

VELNORA_TEST_GUILESS_MAIN(TestAuthController)
#include "tst_auth_controller.moc"
