/*
 * Checks the auth repository from the outside: what it returns or throws, and what it leaves in
 * the credential store, the database and the server's request log. A typical test signs in online
 * to create a token and a verifier row, changes one condition such as the server, the token or the
 * row, and then continues with a new repository, which has nothing in memory. Because the server
 * logs its requests, the tests can also prove that none was made; they clear the log after the
 * setup for that reason. The first tests cover the parts beneath: key derivation, salts and strict
 * reading of users.
 */
#include "auth_flow_fixture.h"

#include "core/json/json_format_error.h"
#include "core/network/api_exception.h"
#include "core/platform/credential_store.h"
#include "fake_credential_backend.h"
#include "features/auth/data/password_verifier.h"
#include "features/auth/domain/auth_session.h"
#include "test_main.h"

#include <QJsonDocument>

#include <atomic>

using namespace velnora;
using namespace velnora::test;

namespace {

// Reads the raw credential and not TokenStorage::read, so the test learns whose token is stored
// without asking for a particular account. Gives a null string when no credential is stored.
QString storedEmailOfCredential(AuthFlow &flow)
{
    const auto blob = VELNORA_AWAIT(flow.tokens.credentialStore().read(TokenStorage::targetName()));
    if (!blob)
        return {};
    return QJsonDocument::fromJson(*blob).object().value(QStringLiteral("email")).toString();
}

// Header names are compared without regard to case, as HTTP requires, and the first match wins. A
// missing header and an empty one both give an empty result, so isEmpty() covers both.
QByteArray headerOf(const standin::LoggedRequest &request, const QByteArray &name)
{
    for (const auto &[key, value] : request.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// The fixed part begins with a blank, so the reason is passed in as a complete sentence without
// one at its end.
QString offlineMessage(const QString &reason)
{
    return reason + QStringLiteral(" Bu cihazda çevrimdışı giriş de doğrulanamadı. Şifrenizi kontrol edin veya başka "
                                   "bir internet bağlantısıyla tekrar deneyin.");
}

// Keeps what is written; once armed, refuses every call after the next write.
class RefusingAfterWriteBackend : public FakeCredentialBackend {
public:
    // The test sets it and write() reads it; being atomic, it needs no lock even when the store
    // calls from another thread.
    std::atomic<bool> armed = false;

    // The base class stores the blob first and the mode changes afterwards, so this write still
    // succeeds and its result is reported unchanged. The next call, the delete that cleans up a
    // failed sign-in, is the first to be refused.
    CredentialBackendResult write(const QString &target, const QString &userName, const QByteArray &blob) override
    {
        CredentialBackendResult result = FakeCredentialBackend::write(target, userName, blob);
        if (armed)
            setMode(Mode::failing);
        return result;
    }
};

} // namespace

class TestAuthRepository : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before the other slots and skips them all if it fails. The probe read
    // makes the store try its keyring before it is asked whether it works in memory. Outside the
    // prepared test session a store in memory is accepted, so the tests also run on a machine
    // without a keyring.
    void initTestCase()
    {
        CredentialStore probe;
        VELNORA_AWAIT(probe.read(QStringLiteral("VELNORA.Probe")));
        if (probe.isMemoryOnly() && qEnvironmentVariableIsSet("VELNORA_IN_TEST_SESSION"))
            QFAIL("the test session has no Secret Service (scripts/test-services.d/keyring.sh)");
    }

    // --- records and the verifier ---------------------------------------------------------

    void derivesTheStandardPbkdf2Key_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<int>("iterations");
        QTest::addColumn<QByteArray>("expectedHex");
        // The expected values have 64 hex digits, so the derived key is 32 bytes long. The first
        // two rows differ in nothing but the iteration count, which shows that the count is really
        // used.
        QTest::newRow("1 iteration") << QStringLiteral("password") << QByteArray("salt") << 1
                                     << QByteArray("120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
        QTest::newRow("4096 iterations") << QStringLiteral("password") << QByteArray("salt") << 4096
                                         << QByteArray("c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
        // The UTF-8 bytes of the password as typed; value from `openssl kdf ... PBKDF2`.
        QTest::newRow("Turkish letters, 120000") << QStringLiteral("Şifre-ğ") << QByteArray("tuz") << 120000
                                                 << QByteArray("5e875c97a7e9c5f5d3f2b41a428ac1e8929971d14b847c4053ca41289f635ae1");
    }
    void derivesTheStandardPbkdf2Key()
    {
        QFETCH(QString, password);
        QFETCH(QByteArray, salt);
        QFETCH(int, iterations);
        QFETCH(QByteArray, expectedHex);
        // Goes through the background variant; onlineSignInStoresTokenAndVerifier calls deriveKey
        // directly, so both ways are covered.
        const QByteArray key = VELNORA_AWAIT(PasswordVerifier::deriveKeyInBackground(password, salt, iterations));
        QCOMPARE(key.toHex(), expectedHex);
    }

    void comparesKeysOverAllBytes_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<bool>("equal");
        // A difference in the first and in the last byte catches a comparison that skips either
        // end. The prefix row, 3 bytes against 4, catches one that looks no further than the
        // shorter key. The results are checked, not the time taken.
        QTest::newRow("same") << QByteArray("abcd") << QByteArray("abcd") << true;
        QTest::newRow("last byte differs") << QByteArray("abcd") << QByteArray("abce") << false;
        QTest::newRow("first byte differs") << QByteArray("abcd") << QByteArray("xbcd") << false;
        QTest::newRow("prefix") << QByteArray("abc") << QByteArray("abcd") << false;
    }
    void comparesKeysOverAllBytes()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(bool, equal);
        QCOMPARE(PasswordVerifier::constantTimeEquals(a, b), equal);
    }

    void saltsAreEightFreshBytes()
    {
        const QByteArray first = PasswordVerifier::newSalt();
        QCOMPARE(first.size(), 8);
        // Two random 8-byte salts are equal with a chance of 1 in 2^64, so this comparison does
        // not make the test flaky.
        QVERIFY(first != PasswordVerifier::newSalt());
    }

    void readsUsersStrictly_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("displayName");
        // The id 3.9 is accepted because it is a JSON number, even though it is not whole. The
        // blank before the name and the one after the surname must not show up: " Ayşe" and
        // "Yılmaz " give "Ayşe Yılmaz".
        QTest::newRow("full") << QByteArray(R"({"id":3.9,"customer_id":7,"role":1,"email":"a@b.tr","name":" Ayşe","surname":"Yılmaz "})")
                              << true << QStringLiteral("Ayşe Yılmaz");
        // A null name counts as absent and is no type error; with no surname either, the e-mail
        // takes the place of the name.
        QTest::newRow("no names: e-mail") << QByteArray(R"({"id":3,"customer_id":7,"role":1,"email":"a@b.tr","name":null})")
                                          << true << QStringLiteral("a@b.tr");
        // The e-mail may be missing altogether, and the missing name leaves no blank before
        // "Kaya".
        QTest::newRow("surname only") << QByteArray(R"({"id":3,"customer_id":7,"role":1,"surname":"Kaya"})") << true
                                      << QStringLiteral("Kaya");
        QTest::newRow("id as text") << QByteArray(R"({"id":"3","customer_id":7,"role":1})") << false << QString();
        QTest::newRow("no role") << QByteArray(R"({"id":3,"customer_id":7})") << false << QString();
        // Optional means that the e-mail may be absent, not that it may have the wrong type: a
        // number is refused.
        QTest::newRow("e-mail a number") << QByteArray(R"({"id":3,"customer_id":7,"role":1,"email":5})") << false
                                         << QString();
    }
    void readsUsersStrictly()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        QFETCH(QString, displayName);
        // Both outcomes are checked: an invalid row that is read without an exception fails at
        // QVERIFY(valid), and a valid row that throws fails in the catch. Another exception type
        // is not caught here.
        try {
            const AuthUser user = AuthUser::fromJson(QJsonDocument::fromJson(json).object());
            QVERIFY(valid);
            QCOMPARE(user.displayName(), displayName);
            // The user is stored as JSON in the offline row and read back from it later, so
            // writing and reading must give an equal user.
            QCOMPARE(AuthUser::fromJson(user.toJson()), user);
        } catch (const JsonFormatError &) {
            QVERIFY(!valid);
        }
    }

    void rejectsAnInvalidSignInAnswer_data()
    {
        QTest::addColumn<QByteArray>("data");
        // This user is complete, so each row below is wrong in one place: the token missing, the
        // expiry not a date, or the user missing.
        const QByteArray user = R"({"id":1,"customer_id":7,"role":1})";
        QTest::newRow("no token") << QByteArray(R"({"expires_at":"2030-01-01T00:00:00Z","user":)" + user + "}");
        QTest::newRow("expiry not a date") << QByteArray(R"({"token":"t","expires_at":"yakında","user":)" + user + "}");
        QTest::newRow("no user") << QByteArray(R"({"token":"t","expires_at":"2030-01-01T00:00:00Z"})");
    }
    void rejectsAnInvalidSignInAnswer()
    {
        QFETCH(QByteArray, data);
        AuthFlow flow;
        flow.server.answerWith(QStringLiteral("auth/login"), 200, R"({"success":true,"data":)" + data + "}");
        // awaitResult hands back the exception as part of the result, so the test can look at its
        // type.
        const auto result = awaitResult(flow.repository->login(flow.ayse().email, flow.ayse().password, true));
        QVERIFY(result.error);
        // The server did accept the request, so the failure must not look like a refusal. The
        // controller depends on the difference: it shows an ApiException's text and the fixed text
        // for this.
        QVERIFY(!result.errorAs<ApiException>());
        QVERIFY(result.errorAs<std::exception>());
        // A broken answer must not leave a verifier behind, or the account could later sign in
        // offline on the strength of it.
        QVERIFY(!VELNORA_AWAIT(flow.database.offlineAccount(flow.ayse().email)));
    }

    // --- online sign-in ----------------------------------------------------------------------

    void onlineSignInStoresTokenAndVerifier_data()
    {
        QTest::addColumn<bool>("rememberMe");
        QTest::newRow("remember me") << true;
        QTest::newRow("not remembered") << false;
    }
    // Follows one accepted sign-in through its traces: the request sent, the token and its expiry,
    // the verifier row and the active scope. The last step starts a new repository to see what the
    // flag changes.
    void onlineSignInStoresTokenAndVerifier()
    {
        QFETCH(bool, rememberMe);
        AuthFlow flow;
        const auto &ayse = flow.ayse();
        const AuthUser user = VELNORA_AWAIT(flow.repository->login(ayse.email, ayse.password, rememberMe));
        QCOMPARE(user.id, qint64(ayse.id));
        QCOMPARE(user.customerId, qint64(ayse.customerId));
        QCOMPARE(user.displayName(), QStringLiteral("Ayşe Yılmaz"));

        const auto login = flow.server.requestsTo(QStringLiteral("auth/login"));
        QCOMPARE(login.size(), 1);
        QVERIFY(headerOf(login.first(), "authorization").isEmpty());
        // The whole body is compared, so an additional field, for example the remember-me flag,
        // would fail the test.
        QCOMPARE(QJsonDocument::fromJson(login.first().body).object(),
                 (QJsonObject{{QStringLiteral("email"), ayse.email}, {QStringLiteral("password"), ayse.password}}));

        // The token is stored for 30 days for this account, whatever the remember-me flag.
        const auto token = VELNORA_AWAIT(flow.tokens.read(ayse.email));
        QVERIFY(token && !token->isEmpty());
        QCOMPARE(VELNORA_AWAIT(flow.repository->accessToken()), token);
        // The expiry is read from the raw credential because TokenStorage::read returns just the
        // token.
        const auto blob = VELNORA_AWAIT(flow.tokens.credentialStore().read(TokenStorage::targetName()));
        const QDateTime expiry = QDateTime::fromString(
            QJsonDocument::fromJson(*blob).object().value(QStringLiteral("expiresAt")).toString(), Qt::ISODateWithMs);
        // 30 days of 86400 seconds are 2592000. The minute of tolerance covers the time between
        // the sign-in and this check.
        QVERIFY(qAbs(QDateTime::currentDateTimeUtc().addSecs(2592000).secsTo(expiry)) < 60);

        // The verifier: 8-byte salt, PBKDF2 of the password, the user, the flag.
        const auto row = VELNORA_AWAIT(flow.database.offlineAccount(ayse.email));
        QVERIFY(row);
        QCOMPARE(row->rememberMe, rememberMe);
        QCOMPARE(row->iterations, 120000);
        // Salt and hash are stored as Base64 text. The salt is new at each sign-in, so the
        // expected hash has to be derived again from the stored salt.
        const QByteArray salt = QByteArray::fromBase64(row->passwordSalt.toLatin1());
        QCOMPARE(salt.size(), 8);
        QCOMPARE(QByteArray::fromBase64(row->passwordHash.toLatin1()),
                 PasswordVerifier::deriveKey(ayse.password, salt, 120000));
        QCOMPARE(AuthUser::fromJson(QJsonDocument::fromJson(row->userJson.toUtf8()).object()), user);
        // The sign-in also makes the user's business the active scope, identified by its customer
        // id.
        QCOMPARE(VELNORA_AWAIT(flow.database.activeScope()), std::optional<qint64>(ayse.customerId));

        // Only a remembered account is restored at the next start.
        const auto restored = VELNORA_AWAIT(flow.newRepository()->restoreSession());
        QCOMPARE(restored.has_value(), rememberMe);
    }

    void aRefusedSignInReachesTheCallerUnchanged()
    {
        AuthFlow flow;
        // The refusal is a 401 from a server that could be reached. Its message comes through
        // without the sentence that offlineMessage adds when the server is down or answers 503.
        const auto result = awaitResult(flow.repository->login(flow.ayse().email, QStringLiteral("yanlış"), true));
        const auto error = result.errorAs<ApiException>();
        QVERIFY(error);
        QCOMPARE(error->message, QStringLiteral("E-posta adresi veya şifre hatalı."));
        QCOMPARE(error->statusCode, std::optional<int>(401));
        QVERIFY(!VELNORA_AWAIT(flow.database.offlineAccount(flow.ayse().email)));
        QCOMPARE(VELNORA_AWAIT(flow.tokens.read()), std::optional<QString>());
    }

    // The server accepted the sign-in but its verifier could not be saved: the token written for
    // it leaves the credential store again, so no later start restores it from an older row.
    void aSignInFailingAfterItsTokenWasWrittenDeletesIt_data()
    {
        QTest::addColumn<bool>("deleteRefused");
        QTest::newRow("token deleted") << false;
        QTest::newRow("the delete refused") << true;
    }
    // The order of the setup carries the test: an earlier sign-in leaves a remembered row, its
    // token is deleted, and only then are the trigger and the refusing delete put in place. The
    // second sign-in thus gets its token written and fails at the verifier.
    void aSignInFailingAfterItsTokenWasWrittenDeletesIt()
    {
        QFETCH(bool, deleteRefused);
        AuthFlow flow;
        const auto &ayse = flow.ayse();
        auto backend = std::make_shared<RefusingAfterWriteBackend>();
        TokenStorage tokens(std::make_shared<CredentialStore>(backend));
        // A remembered row of an earlier sign-in, its token gone.
        RemoteAuthRepository earlier(*flow.api, tokens, flow.database);
        VELNORA_AWAIT(earlier.login(ayse.email, ayse.password, true));
        VELNORA_AWAIT(tokens.deleteToken());
        // Without this remembered row the restore at the end would find nothing anyway and prove
        // nothing about the token.
        QVERIFY(VELNORA_AWAIT(flow.database.rememberedOfflineAccount()));
        // Created after the earlier sign-in, whose own row it would have refused.
        VELNORA_AWAIT(flow.database.query(
            QStringLiteral("CREATE TRIGGER refuse_verifier BEFORE INSERT ON offline_accounts "
                           "BEGIN SELECT RAISE(ABORT, 'disk full'); END"),
            QVariantList{}));
        // Armed this late because the earlier sign-in also writes a token; armed before it, the
        // backend would refuse everything from then on.
        backend->armed = deleteRefused;
        // The refused delete is reported as a warning and not thrown. An expected message that
        // never arrives fails the test, so the warning itself is checked here too.
        if (deleteRefused)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^token of a failed sign-in not deleted: .+")));

        RemoteAuthRepository repository(*flow.api, tokens, flow.database);
        const auto result = awaitResult(repository.login(ayse.email, ayse.password, true));

        // The sign-in's own failure reaches the caller, also when the delete failed.
        const auto error = result.errorAs<DatabaseException>();
        QVERIFY(error);
        QVERIFY(QString::fromUtf8(error->what()).contains(QStringLiteral("disk full")));
        QCOMPARE(repository.currentUser(), std::optional<AuthUser>());
        // The token is still in the backend exactly when its delete was refused.
        QCOMPARE(backend->holds(TokenStorage::targetName()), deleteRefused);
        if (!deleteRefused) {
            // The old remembered row is still there, but it finds no token, so the accepted but
            // failed sign-in does not come back at the next start.
            RemoteAuthRepository restarted(*flow.api, tokens, flow.database);
            QCOMPARE(VELNORA_AWAIT(restarted.restoreSession()), std::optional<AuthUser>());
        }
    }

    // --- offline sign-in ---------------------------------------------------------------------

    void signsInOfflineWithTheVerifier_data()
    {
        QTest::addColumn<bool>("serverDown");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("rightPassword");
        QTest::addColumn<QString>("expectedMessage");
        const QString email = AuthFlow::ayse().email;
        // The first sentence tells the two causes apart, no connection or HTTP 503; the rest of
        // the text is the same.
        const QString unreachable = offlineMessage(QStringLiteral("VELNORA sunucusuna ulaşılamadı."));
        const QString failing = offlineMessage(QStringLiteral("VELNORA sunucusu hata verdi (HTTP 503)."));
        QTest::newRow("unreachable, right password") << true << email << true << QString();
        QTest::newRow("503, right password") << false << email << true << QString();
        // Two leading blanks and capital letters must still find the row saved under the plain
        // address.
        QTest::newRow("case and blanks of the e-mail") << true << (QStringLiteral("  ") + email.toUpper()) << true
                                                       << QString();
        QTest::newRow("unreachable, wrong password") << true << email << false << unreachable;
        QTest::newRow("503, wrong password") << false << email << false << failing;
        // An account without a verifier row gives the same text as a wrong password.
        QTest::newRow("unknown account") << true << QStringLiteral("biri@lezzetduragi.com.tr") << true << unreachable;
    }
    // Signs in online once to create the verifier, takes the server away or makes it answer 503,
    // and signs in again with a new repository. A row with an empty expectedMessage expects
    // success.
    void signsInOfflineWithTheVerifier()
    {
        QFETCH(bool, serverDown);
        QFETCH(QString, email);
        QFETCH(bool, rightPassword);
        QFETCH(QString, expectedMessage);
        AuthFlow flow;
        const auto &ayse = flow.ayse();
        // Remember-me is off here and on in the offline attempt, so the final check can tell
        // whether that attempt changed the row.
        VELNORA_AWAIT(flow.repository->login(ayse.email, ayse.password, false));
        const auto onlineToken = VELNORA_AWAIT(flow.tokens.read(ayse.email));
        // The online sign-in has set the scope. Clearing it means that a scope found later was set
        // by the offline sign-in.
        VELNORA_AWAIT(flow.database.clearActiveScope());
        const auto rowBefore = VELNORA_AWAIT(flow.database.offlineAccount(ayse.email));

        if (serverDown)
            flow.stopServer();
        else
            flow.server.answerWith(QStringLiteral("auth/login"), 503);
        auto repository = flow.newRepository();
        // The wrong password is the right one with a blank at its end: unlike the e-mail, a
        // password is not trimmed.
        const QString password = rightPassword ? ayse.password : ayse.password + QStringLiteral(" ");
        const auto result = awaitResult(repository->login(email, password, true));

        if (expectedMessage.isEmpty()) {
            QVERIFY(result.value);
            QCOMPARE(result.value->id, qint64(ayse.id));
            // The offline sign-in creates no token; it takes up the one stored for the same
            // account by the online sign-in.
            QCOMPARE(VELNORA_AWAIT(repository->accessToken()), onlineToken);
            QCOMPARE(VELNORA_AWAIT(flow.database.activeScope()), std::optional<qint64>(ayse.customerId));
        } else {
            const auto error = result.errorAs<ApiException>();
            QVERIFY(error);
            QCOMPARE(error->message, expectedMessage);
            // Without a connection there is no HTTP status at all, while a 503 keeps its status
            // and is not a network error, even though both lead to the offline check.
            QCOMPARE(error->statusCode, serverDown ? std::optional<int>() : std::optional<int>(503));
            QCOMPARE(error->isNetworkError, serverDown);
            QCOMPARE(VELNORA_AWAIT(flow.database.activeScope()), std::optional<qint64>());
        }
        // The row is not rewritten by an offline sign-in (its remember-me flag stays off).
        const auto rowAfter = VELNORA_AWAIT(flow.database.offlineAccount(ayse.email));
        QVERIFY(rowBefore && rowAfter);
        QCOMPARE(rowAfter->updatedAt, rowBefore->updatedAt);
        QCOMPARE(rowAfter->passwordHash, rowBefore->passwordHash);
        QVERIFY(!rowAfter->rememberMe);
    }

    // The credential store has one place for a token, so Mehmet's sign-in replaces Ayşe's token
    // while both verifier rows stay. Ayşe can then sign in offline but must do without a token.
    void signsInOfflineWithoutAnotherAccountsToken()
    {
        AuthFlow flow;
        VELNORA_AWAIT(flow.repository->login(flow.ayse().email, flow.ayse().password, true));
        VELNORA_AWAIT(flow.repository->login(flow.mehmet().email, flow.mehmet().password, false));
        QCOMPARE(storedEmailOfCredential(flow), flow.mehmet().email);

        flow.stopServer();
        auto repository = flow.newRepository();
        const AuthUser user = VELNORA_AWAIT(repository->login(flow.ayse().email, flow.ayse().password, true));
        QCOMPARE(user.id, qint64(flow.ayse().id));
        // There is a token in the store, but it belongs to Mehmet, so the repository reports none.
        QCOMPARE(VELNORA_AWAIT(repository->accessToken()), std::optional<QString>());

        // The token step then refuses every server call before a request is made.
        flow.restartServer();
        // From here on the server would answer, so an empty log proves that nothing was sent.
        flow.server.clearLog();
        // The 401 is made locally, with the text for a missing session. It is not a network error,
        // because a better connection would not help.
        const auto step = awaitResult(requireAccessToken(*repository));
        const auto error = step.errorAs<ApiException>();
        QVERIFY(error);
        QCOMPARE(error->message, QStringLiteral("Oturum bilgisi bulunamadı. Lütfen yeniden giriş yapın."));
        QCOMPARE(error->statusCode, std::optional<int>(401));
        QVERIFY(!error->isNetworkError);

        // Fault mended: refresh and sign-out use only this account's token, never Mehmet's.
        QCOMPARE(VELNORA_AWAIT(repository->refreshCurrentUser()), std::optional<AuthUser>(user));
        VELNORA_AWAIT(repository->logout());
        // Checked after both calls: neither the refresh nor the sign-out may present Mehmet's
        // token to the server.
        QVERIFY(flow.server.requestsTo(QStringLiteral("auth/me")).isEmpty());
        QVERIFY(flow.server.requestsTo(QStringLiteral("auth/logout")).isEmpty());
    }

    // --- restore -------------------------------------------------------------------------------

    void restoresTheRememberedSession_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<bool>("tokenKept");
        // The rows fall into two groups. When the server cannot judge the token, being unreachable
        // or answering 500, the session is restored and the token kept. When the token is known to
        // be useless, through a 401, another owner or its expiry, nothing is restored and the
        // token is removed.
        QTest::newRow("valid token") << QStringLiteral("valid") << true << true;
        QTest::newRow("server answers 401") << QStringLiteral("revoked") << false << false;
        QTest::newRow("server unreachable") << QStringLiteral("down") << true << true;
        QTest::newRow("server answers 500") << QStringLiteral("500") << true << true;
        QTest::newRow("token of another account") << QStringLiteral("other account") << false << false;
        QTest::newRow("token expired") << QStringLiteral("expired") << false << false;
    }
    // Signs in with remember-me, changes one thing for the situation and restores with a new
    // repository. What is left afterwards is read from the store and the database, not just from
    // the repository.
    void restoresTheRememberedSession()
    {
        QFETCH(QString, situation);
        QFETCH(bool, restored);
        QFETCH(bool, tokenKept);
        AuthFlow flow;
        const auto &ayse = flow.ayse();
        VELNORA_AWAIT(flow.repository->login(ayse.email, ayse.password, true));
        std::optional<QString> token = VELNORA_AWAIT(flow.tokens.read(ayse.email));
        const QDateTime later = QDateTime::currentDateTimeUtc().addDays(1);
        if (situation == u"revoked") {
            // The invented token has the right owner and a day left, so it passes the local checks
            // and it takes the server to refuse it.
            token = QStringLiteral("iptal-edilmis-token");
            VELNORA_AWAIT(flow.tokens.write(*token, later, ayse.email));
        } else if (situation == u"down") {
            flow.stopServer();
        } else if (situation == u"500") {
            flow.server.answerWith(QStringLiteral("auth/me"), 500);
        } else if (situation == u"other account") {
            // Mehmet's sign-in takes over the stored token, while Ayşe remains the remembered
            // account.
            VELNORA_AWAIT(flow.repository->login(flow.mehmet().email, flow.mehmet().password, false));
        } else if (situation == u"expired") {
            // The same token is written again with an expiry one second in the past, so it has
            // already expired when it is read.
            VELNORA_AWAIT(flow.tokens.write(*token, QDateTime::currentDateTimeUtc().addSecs(-1), ayse.email));
        }
        flow.server.clearLog();

        auto repository = flow.newRepository();
        const auto result = awaitResult(repository->restoreSession());
        // None of the six situations is an error for the caller: a session that cannot be restored
        // is an empty user, not an exception.
        QVERIFY(!result.error);
        QCOMPARE(result.value->has_value(), restored);
        if (restored) {
            QCOMPARE(result.value->value().id, qint64(ayse.id));
            QCOMPARE(VELNORA_AWAIT(repository->accessToken()), token);
            QCOMPARE(VELNORA_AWAIT(flow.database.activeScope()), std::optional<qint64>(ayse.customerId));
        } else {
            QCOMPARE(VELNORA_AWAIT(repository->accessToken()), std::optional<QString>());
        }
        // Reads the raw credential, because the repository reporting no token does not yet show
        // that the stored one was deleted.
        const auto blob = VELNORA_AWAIT(flow.tokens.credentialStore().read(TokenStorage::targetName()));
        QCOMPARE(blob.has_value(), tokenKept);
        // The verifier row stays in every case.
        QVERIFY(VELNORA_AWAIT(flow.database.offlineAccount(ayse.email)));
        // Owner and expiry are checked locally, so the server is not asked about such a token.
        if (situation == u"other account" || situation == u"expired")
            QVERIFY(flow.server.requestsTo(QStringLiteral("auth/me")).isEmpty());
        if (situation == u"valid") {
            const auto me = flow.server.requestsTo(QStringLiteral("auth/me"));
            QCOMPARE(me.size(), 1);
            QVERIFY(headerOf(me.first(), "authorization") == "Bearer " + token->toUtf8());
        }
    }

    // A token is stored, but the account did not ask to be remembered, and that alone stops the
    // restore before any request.
    void restoresNothingWithoutARememberedAccount()
    {
        AuthFlow flow;
        VELNORA_AWAIT(flow.repository->login(flow.ayse().email, flow.ayse().password, false));
        flow.server.clearLog();
        auto repository = flow.newRepository();
        QCOMPARE(VELNORA_AWAIT(repository->restoreSession()), std::optional<AuthUser>());
        QVERIFY(flow.server.requests().isEmpty());
        QVERIFY(VELNORA_AWAIT(flow.tokens.read(flow.ayse().email))); // nothing else changes
    }

    void restorePassesOnOtherFailures()
    {
        AuthFlow flow;
        VELNORA_AWAIT(flow.repository->login(flow.ayse().email, flow.ayse().password, true));
        // A 403 lies between the two groups of restoresTheRememberedSession: it is neither a 401,
        // which ends the session, nor a 500, which is bridged with local data. It goes to the
        // caller with the server's text.
        flow.server.answerWith(QStringLiteral("auth/me"), 403,
                               R"({"success":false,"message":"Hesabınız askıya alındı."})");
        const auto result = awaitResult(flow.newRepository()->restoreSession());
        QCOMPARE(result.errorAs<ApiException>()->message, QStringLiteral("Hesabınız askıya alındı."));
        // The token stays, so a later start can try again once the server accepts the account.
        QVERIFY(VELNORA_AWAIT(flow.tokens.read(flow.ayse().email)));
    }

    // Fault mended: "auth/me" never comes from the read cache, which is kept per business: here it
    // holds Mehmet's answer, and Ayşe (same business) must not be restored or refreshed as him.
    void neverTakesTheUserFromTheReadCache()
    {
        AuthFlow flow;
        const auto &ayse = flow.ayse();
        const auto &mehmet = flow.mehmet();
        VELNORA_AWAIT(flow.repository->login(ayse.email, ayse.password, true));
        // Built like a real answer, with the user under data, so reading it from the cache would
        // succeed and show up as the wrong user.
        const QJsonObject mehmetsAnswer{
            {QStringLiteral("data"),
             QJsonObject{{QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), mehmet.id},
                                                              {QStringLiteral("customer_id"), mehmet.customerId},
                                                              {QStringLiteral("role"), mehmet.role},
                                                              {QStringLiteral("email"), mehmet.email}}}}}};
        // Cache entries are found by business and request. Both accounts have the same customer
        // id, so this entry would also match a request made by Ayşe.
        VELNORA_AWAIT(flow.database.putCache(ayse.customerId, QStringLiteral("GET:auth/me"), mehmetsAnswer));

        // A successful refresh does not replace the planted entry either.
        QCOMPARE(VELNORA_AWAIT(flow.repository->refreshCurrentUser())->id, qint64(ayse.id));
        QCOMPARE(VELNORA_AWAIT(flow.database.readCache(ayse.customerId, QStringLiteral("GET:auth/me"))),
                 std::optional<QJsonObject>(mehmetsAnswer));

        flow.stopServer();
        // Offline is when a cached answer would be tempting. The refresh has to fail with a
        // network error and leave the current user as she was.
        const auto refreshed = awaitResult(flow.repository->refreshCurrentUser());
        QVERIFY(refreshed.errorAs<ApiException>() && refreshed.errorAs<ApiException>()->isNetworkError);
        QCOMPARE(flow.repository->currentUser()->id, qint64(ayse.id));

        // Restore can still succeed without the server, but with the user saved in Ayşe's own
        // remembered row.
        const auto restored = VELNORA_AWAIT(flow.newRepository()->restoreSession());
        QVERIFY(restored);
        QCOMPARE(restored->id, qint64(ayse.id));
    }

    // --- refresh and sign-out ------------------------------------------------------------------

    void refreshesTheUserWithTheSessionToken()
    {
        AuthFlow flow;
        // Before a sign-in there is neither a user nor a token: the refresh returns nothing and
        // sends nothing.
        QCOMPARE(VELNORA_AWAIT(flow.repository->refreshCurrentUser()), std::optional<AuthUser>());
        QVERIFY(flow.server.requests().isEmpty());

        const AuthUser user = VELNORA_AWAIT(flow.repository->login(flow.zeynep().email, flow.zeynep().password, false));
        const auto token = VELNORA_AWAIT(flow.repository->accessToken());
        flow.server.clearLog();
        // The server's data has not changed since the sign-in, so the refreshed user must be equal
        // in every compared field.
        QCOMPARE(VELNORA_AWAIT(flow.repository->refreshCurrentUser()), std::optional<AuthUser>(user));
        const auto me = flow.server.requestsTo(QStringLiteral("auth/me"));
        QCOMPARE(me.size(), 1);
        QVERIFY(headerOf(me.first(), "authorization") == "Bearer " + token->toUtf8());
    }

    void signOutClearsEverythingEvenWhenTheServerFails_data()
    {
        QTest::addColumn<QString>("server");
        QTest::newRow("server answers") << QStringLiteral("up");
        QTest::newRow("server unreachable") << QStringLiteral("down");
        QTest::newRow("device known offline") << QStringLiteral("offline flag");
    }
    // The three rows differ in whether sign-out reports an error. The checks after the branch are
    // the same for all, since the local data must go whatever the server does.
    void signOutClearsEverythingEvenWhenTheServerFails()
    {
        QFETCH(QString, server);
        AuthFlow flow;
        const auto &ayse = flow.ayse();
        VELNORA_AWAIT(flow.repository->login(ayse.email, ayse.password, true));
        // Fetched before the sign-out, which removes it; the header check below still needs the
        // value.
        const auto token = VELNORA_AWAIT(flow.repository->accessToken());
        if (server == u"down")
            flow.stopServer();
        else if (server == u"offline flag")
            ConnectionAvailability::instance().setInternetAvailable(false);
        flow.server.clearLog();

        // In the failing rows the error is the outcome of the server call and does not mean that
        // the user is still signed in.
        const auto result = awaitResult(flow.repository->logout());
        if (server == u"up") {
            QVERIFY(!result.error);
            const auto logout = flow.server.requestsTo(QStringLiteral("auth/logout"));
            QCOMPARE(logout.size(), 1);
            QVERIFY(headerOf(logout.first(), "authorization") == "Bearer " + token->toUtf8());
        } else {
            const auto error = result.errorAs<ApiException>();
            QVERIFY(error && error->isNetworkError);
            if (server == u"offline flag") {
                // With the flag off the call is given up before it is sent, hence the other
                // message and the empty log. With a stopped server the connection is tried and
                // fails.
                QCOMPARE(error->message, QStringLiteral("Sunucu bağlantısı yok. Yerel veriler kullanılacak."));
                QVERIFY(flow.server.requests().isEmpty());
            }
        }
        QCOMPARE(flow.repository->currentUser(), std::optional<AuthUser>());
        QCOMPARE(VELNORA_AWAIT(flow.repository->accessToken()), std::optional<QString>());
        QVERIFY(!VELNORA_AWAIT(flow.tokens.credentialStore().read(TokenStorage::targetName())));
        QVERIFY(!VELNORA_AWAIT(flow.database.offlineAccount(ayse.email)));
        QCOMPARE(VELNORA_AWAIT(flow.database.activeScope()), std::optional<qint64>());
        // Without its verifier the account no longer signs in offline.
        ConnectionAvailability::instance().reset();
        // The flag is shared by the whole process. With it reset and the server stopped, the
        // sign-in below fails for want of a connection and a verifier, and the flag does not carry
        // over into later tests.
        flow.stopServer();
        QVERIFY(awaitResult(flow.repository->login(ayse.email, ayse.password, true)).errorAs<ApiException>());
    }

    void theTokenStepPassesTheSessionToken()
    {
        AuthFlow flow;
        // Covers both forms of the call: the provider here, before a sign-in, and the repository
        // itself below. Without a token the step throws a 401 and does not pass on an empty one.
        const auto none = awaitResult(requireAccessToken(flow.repository->accessTokenProvider()));
        QCOMPARE(none.errorAs<ApiException>()->statusCode, std::optional<int>(401));
        VELNORA_AWAIT(flow.repository->login(flow.ayse().email, flow.ayse().password, false));
        // The session token must be the stored one, although the sign-in was not remembered.
        QCOMPARE(VELNORA_AWAIT(requireAccessToken(*flow.repository)), *VELNORA_AWAIT(flow.tokens.read()));
    }
};

VELNORA_TEST_GUILESS_MAIN(TestAuthRepository)
#include "tst_auth_repository.moc"
