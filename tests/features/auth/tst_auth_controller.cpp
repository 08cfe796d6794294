/*
 * Runs AuthController against a repository, a test server and a local database, and checks what a
 * page would see: the status at each notification, the error text, the user and the sign-in
 * notice. Most tests put the server, database and stored credential of an AuthFlow into the wanted
 * state first and build the controller afterwards, because it works on the repository it is given.
 * Tests of keyring and database failures build their own token storage over a fake credential
 * backend, whose answers they can switch. Where order matters, the recorded statuses are compared
 * as a whole sequence.
 */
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
    // The second controller argument is the work to do before sign-out; here it logs one step and
    // finishes at once, so signsInAndOut can tell that it ran. Both lambdas capture this, so a
    // Session has to stay at the address where it was built.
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
    // Declared last on purpose: the two lists exist before the controller can notify, and the
    // controller is destroyed before them, so its lambdas never touch a dead list.
    AuthController controller;
};

} // namespace

class TestAuthController : public QObject {
    Q_OBJECT
private slots:
    // An empty error column means no message at all, since the test reads the message with
    // value_or(QString()). An unreachable server still ends in authenticated, because the
    // remembered user is kept locally; a 403 does not, and its own text is shown.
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
        // Signing in with remember-me leaves the row and the token that restore works from. For
        // "none" the database stays empty.
        if (situation != u"none")
            VELNORA_AWAIT(flow.repository->login(flow.ayse().email, flow.ayse().password, true));
        if (situation == u"down")
            flow.stopServer();
        if (situation == u"403")
            flow.server.answerWith(QStringLiteral("auth/me"), 403,
                                   R"({"success":false,"message":"Hesabınız askıya alındı."})");
        if (situation == u"broken row") {
            // The JSON parses but has no role, which AuthUser::fromJson rejects. The failure is
            // therefore not a server answer, and the controller shows its fixed text for the
            // session check.
            QVariantList parameters{QStringLiteral("{\"name\":\"Ayşe\"}")};
            VELNORA_AWAIT(flow.database.query(QStringLiteral("UPDATE offline_accounts SET user_json = ?"), parameters));
        }
        // A new repository over the same database and credential plays the part of a restart,
        // leaving behind what the first one held in memory. It has to be in place before Session
        // is built, which takes the repository the flow holds at that moment.
        flow.repository = flow.newRepository();

        Session session(flow);
        QCOMPARE(session.controller.status(), AuthStatus::initializing);
        VELNORA_AWAIT(session.controller.restoreSession());
        // The list has exactly one entry: restore notifies once, with its final status, and a
        // failure notifies just like a success.
        QCOMPARE(session.statuses, QList<AuthStatus>{status});
        QCOMPARE(session.controller.errorMessage().value_or(QString()), error);
        QCOMPARE(session.controller.user().has_value(), status == AuthStatus::authenticated);
        if (session.controller.user())
            QCOMPARE(session.controller.user()->displayName(), QStringLiteral("Ayşe Yılmaz"));
    }

    // One controller goes through restore, a refused and an accepted sign-in, two refreshes and a
    // sign-out. Each part starts from the state the part before it left, so the order cannot be
    // changed freely.
    void signsInAndOut()
    {
        AuthFlow flow;
        Session session(flow);
        VELNORA_AWAIT(session.controller.restoreSession());

        // A refused sign-in keeps its text until the next sign-in starts.
        VELNORA_AWAIT(session.controller.login(flow.mehmet().email, QStringLiteral("yanlış"), false));
        QCOMPARE(session.controller.errorMessage(), std::optional<QString>(QStringLiteral("E-posta adresi veya şifre hatalı.")));
        // The task starts running when it is called and stops at its first suspension. Holding it
        // without awaiting lets the test look at the state in between: already authenticating,
        // with the old error cleared.
        auto running = session.controller.login(flow.mehmet().email, flow.mehmet().password, false);
        QCOMPARE(session.controller.status(), AuthStatus::authenticating);
        QCOMPARE(session.controller.errorMessage(), std::optional<QString>());
        VELNORA_AWAIT(std::move(running));
        // One entry from the restore, two from the refused sign-in and two from the accepted one
        // make five.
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
        // The same 403 that ends a restore in unauthenticated leaves a running session alone: the
        // user from the sign-in stays.
        flow.server.answerWith(QStringLiteral("auth/me"), 403);
        VELNORA_AWAIT(session.controller.refreshCurrentUser());
        QVERIFY(session.statuses.isEmpty());
        QCOMPARE(session.controller.user()->id, qint64(flow.mehmet().id));

        // Sign-out: the device is unregistered first; the page then shows the network message.
        ConnectionAvailability::instance().setInternetAvailable(false);
        // With the connection flag off the server part of the sign-out fails, but the local part
        // is still completed: user and token are gone, and the failure remains as a message.
        VELNORA_AWAIT(session.controller.logout());
        QCOMPARE(session.steps, QStringList{QStringLiteral("unregister")});
        // Compares the last status and not the list, so the number of notifications during a
        // sign-out is left open.
        QCOMPARE(session.statuses.last(), AuthStatus::unauthenticated);
        QCOMPARE(session.controller.user(), std::optional<AuthUser>());
        QCOMPARE(session.controller.errorMessage(),
                 std::optional<QString>(QStringLiteral("Sunucu bağlantısı yok. Yerel veriler kullanılacak.")));
        QCOMPARE(VELNORA_AWAIT(flow.tokens.read()), std::optional<QString>());
    }

    void anUnexpectedSignInFailureShowsTheFixedText()
    {
        AuthFlow flow;
        // Status 200 with success true, but without a token and with an empty user: the request
        // succeeds and reading the answer fails. The user sees the general text, not the parser's.
        flow.server.answerWith(QStringLiteral("auth/login"), 200, R"({"success":true,"data":{"user":{}}})");
        Session session(flow);
        VELNORA_AWAIT(session.controller.login(flow.ayse().email, flow.ayse().password, true));
        QCOMPARE(session.controller.status(), AuthStatus::unauthenticated);
        QCOMPARE(session.controller.errorMessage(),
                 std::optional<QString>(QStringLiteral("Beklenmeyen bir hata oluştu. Lütfen tekrar deneyin.")));
    }

    // The server accepted the sign-in but a local step failed: the page shows the keyring's own
    // cause, or the fixed text for anything else, and the repository holds no token or user of
    // that attempt.
    void aFailedLocalStepAfterSignInKeepsNothing_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("message");
        // The keyring's cause is meant for the user and passes through unchanged, whereas the
        // database's "disk full" from the trigger below is replaced by the fixed text.
        QTest::newRow("credential write refused")
            << QStringLiteral("credential")
            << QStringLiteral("Anahtarlık (Secret Service) yazılamadı: yanıt zaman aşımına uğradı (kod 24).");
        QTest::newRow("verifier not saved") << QStringLiteral("verifier")
                                            << QStringLiteral("Beklenmeyen bir hata oluştu. Lütfen tekrar deneyin.");
    }
    void aFailedLocalStepAfterSignInKeepsNothing()
    {
        QFETCH(QString, step);
        QFETCH(QString, message);
        AuthFlow flow;
        // The test keeps its own pointer to the backend, so it can change the mode after the store
        // has taken it.
        auto backend = std::make_shared<FakeCredentialBackend>();
        TokenStorage tokens(std::make_shared<CredentialStore>(backend));
        RemoteAuthRepository repository(*flow.api, tokens, flow.database);
        if (step == u"credential") {
            backend->setMode(FakeCredentialBackend::Mode::failing);
        } else {
            // The trigger aborts inserts into offline_accounts, so the token is already written
            // when saving the verifier fails.
            VELNORA_AWAIT(flow.database.query(
                QStringLiteral("CREATE TRIGGER refuse_verifier BEFORE INSERT ON offline_accounts "
                               "BEGIN SELECT RAISE(ABORT, 'disk full'); END"),
                QVariantList{}));
        }
        AuthController controller(repository, []() -> QCoro::Task<void> { co_return; });
        VELNORA_AWAIT(controller.login(flow.ayse().email, flow.ayse().password, true));
        QCOMPARE(controller.status(), AuthStatus::unauthenticated);
        QCOMPARE(controller.errorMessage(), std::optional<QString>(message));
        // The notice belongs to a sign-in that went through without a stored token; a failed one
        // must not leave it behind for the page.
        QCOMPARE(controller.takeSignInNotice(), std::optional<QString>());
        QCOMPARE(repository.currentUser(), std::optional<AuthUser>());

        // Nothing in memory: with the stored credential gone there is no token at all.
        backend->setMode(FakeCredentialBackend::Mode::present);
        VELNORA_AWAIT(tokens.deleteToken());
        QCOMPARE(VELNORA_AWAIT(repository.accessToken()), std::optional<QString>());
        QCOMPARE(VELNORA_AWAIT(repository.refreshCurrentUser()), std::optional<AuthUser>());
    }

    // A keyring that declined (its prompt dismissed, its collection locked) is no store for the
    // run: the sign-in goes on with the token in memory, is not remembered, and is announced
    // once; the keyring is not asked again.
    void aDeclinedKeyringSignsInForThisRunOnly_data()
    {
        // Both rows expect the same outcome: asking to be remembered cannot help when the token is
        // not stored.
        QTest::addColumn<bool>("rememberMe");
        QTest::newRow("remembered") << true;
        QTest::newRow("not remembered") << false;
    }
    void aDeclinedKeyringSignsInForThisRunOnly()
    {
        QFETCH(bool, rememberMe);
        AuthFlow flow;
        auto backend = std::make_shared<FakeCredentialBackend>();
        backend->setMode(FakeCredentialBackend::Mode::declining);
        TokenStorage tokens(std::make_shared<CredentialStore>(backend));
        RemoteAuthRepository repository(*flow.api, tokens, flow.database);
        AuthController controller(repository, []() -> QCoro::Task<void> { co_return; });
        VELNORA_AWAIT(controller.restoreSession());

        VELNORA_AWAIT(controller.login(flow.ayse().email, flow.ayse().password, rememberMe));
        QCOMPARE(controller.errorMessage(), std::optional<QString>());
        QCOMPARE(controller.status(), AuthStatus::authenticated);
        QVERIFY(repository.tokenKeptForThisRunOnly());
        QCOMPARE(controller.takeSignInNotice(),
                 std::optional<QString>(QStringLiteral(
                     "Oturum anahtarlığa kaydedilemedi. Bu oturum yalnızca uygulama açıkken geçerli; bir sonraki "
                     "açılışta yeniden giriş yapmanız gerekecek.")));
        // Taking the notice empties it, so a page that asks twice shows it once.
        QCOMPARE(controller.takeSignInNotice(), std::optional<QString>());
        const std::optional<QString> token = VELNORA_AWAIT(repository.accessToken());
        QVERIFY(token && !token->isEmpty());
        // Holds for rememberMe true as well. A remembered row without a stored token would promise
        // the next start a session that it could not restore.
        const std::optional<OfflineAccountRow> remembered = VELNORA_AWAIT(flow.database.rememberedOfflineAccount());
        QVERIFY(!remembered);
        QVERIFY(VELNORA_AWAIT(flow.database.offlineAccount(flow.ayse().email)).has_value()); // offline sign-in stays

        // Out and in again: the keyring is not asked, nothing is announced twice.
        VELNORA_AWAIT(controller.logout());
        VELNORA_AWAIT(controller.login(flow.ayse().email, flow.ayse().password, rememberMe));
        QCOMPARE(controller.status(), AuthStatus::authenticated);
        QCOMPARE(controller.takeSignInNotice(), std::optional<QString>());
        // One call covers the restore, both sign-ins and the sign-out, so the first refusal is
        // kept for the whole run.
        QCOMPARE(backend->calls(), 1);
        QVERIFY(!backend->holds(TokenStorage::targetName()));
    }

    // Signed in offline without a token: the repository hands back the current user without a
    // request; nothing changed, so nobody is notified (no device registration either).
    void refreshWithoutTokenKeepsTheUser()
    {
        // The order of the setup matters: the online sign-in saves the verifier, then the token is
        // deleted, the server stopped and the repository replaced. The controller's sign-in can
        // then succeed through the verifier alone and has no token to pick up.
        AuthFlow flow;
        VELNORA_AWAIT(flow.repository->login(flow.ayse().email, flow.ayse().password, false));
        VELNORA_AWAIT(flow.tokens.deleteToken());
        flow.stopServer();
        flow.repository = flow.newRepository();
        Session session(flow);
        VELNORA_AWAIT(session.controller.login(flow.ayse().email, flow.ayse().password, false));
        QCOMPARE(session.controller.status(), AuthStatus::authenticated);
        session.statuses.clear();
        // The server is reachable again before the refresh, so an empty request log means that no
        // request was tried, not that one failed.
        flow.restartServer();
        flow.server.clearLog();
        VELNORA_AWAIT(session.controller.refreshCurrentUser());
        QVERIFY(session.statuses.isEmpty());
        QCOMPARE(session.controller.status(), AuthStatus::authenticated);
        QCOMPARE(session.controller.user()->id, qint64(flow.ayse().id));
        QVERIFY(flow.server.requests().isEmpty());
    }
};

// The Q_OBJECT class is defined in this .cpp, so the moc output must be included after it; without
// that its meta-object would be missing at link time.
VELNORA_TEST_GUILESS_MAIN(TestAuthController)
#include "tst_auth_controller.moc"
