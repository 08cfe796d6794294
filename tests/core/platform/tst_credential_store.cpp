/*
 * Checks how the token storage behaves when the system keyring is present, fails, declines or is
 * missing. Calls go from TokenStorage through CredentialStore to a fake backend, whose mode is
 * switched during a test to play a service that changes its mind. A failure is reported and the
 * service stays in use, while a declined or missing one moves the store to memory for the rest of
 * the run. The last two tests leave the store aside and check how D-Bus, GIO and libsecret error
 * codes are sorted into these cases.
 */
#include "core/platform/credential_backend.h"
#include "core/platform/credential_store.h"
#include "core/platform/secret_service_backend.h"
#include "core/storage/token_storage.h"

#include "await_result.h"
#include "fake_credential_backend.h"
#include "test_main.h"

#include <QtTest>

// glib names a struct member `signals`, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#include <libsecret/secret.h>
#pragma pop_macro("signals")

using namespace velnora;
using namespace velnora::test;

// Needed because test columns carry both types in a QVariant. The tests spell the function type
// out in QFETCH, since the commas-free alias exists just inside the _data function.
Q_DECLARE_METATYPE(std::function<QCoro::Task<void>(TokenStorage &)>)
Q_DECLARE_METATYPE(CredentialBackendResult::Cause)

namespace {

// Far enough ahead that a token written in a test cannot expire before it is read back.
QDateTime inOneHour()
{
    return QDateTime::currentDateTimeUtc().addSecs(3600);
}

} // namespace

class TestCredentialStore : public QObject {
    Q_OBJECT
private slots:
    // A present service that fails is an error that names the keyring, the cause and the
    // service's code; the store does not fall back to memory for it.
    void failuresOfAPresentServiceAreErrors_data()
    {
        using Step = std::function<QCoro::Task<void>(TokenStorage &)>;
        // The step is stored as a function so that one test body can run a read, a write and a
        // delete. It takes the storage by reference, so the storage must live until the returned
        // task has finished.
        QTest::addColumn<Step>("step");
        QTest::addColumn<QString>("message");
        QTest::newRow("read") << Step([](TokenStorage &s) -> QCoro::Task<void> { co_await s.read(); })
                              << "Anahtarlık (Secret Service) okunamadı: yanıt zaman aşımına uğradı (kod 24).";
        QTest::newRow("write") << Step([](TokenStorage &s) -> QCoro::Task<void> {
            co_await s.write(QStringLiteral("T-1"), inOneHour(), QStringLiteral("a@x.tr"));
        }) << "Anahtarlık (Secret Service) yazılamadı: yanıt zaman aşımına uğradı (kod 24).";
        QTest::newRow("delete") << Step([](TokenStorage &s) -> QCoro::Task<void> { co_await s.deleteToken(); })
                                << "Anahtarlık (Secret Service) silinemedi: yanıt zaman aşımına uğradı (kod 24).";
    }
    void failuresOfAPresentServiceAreErrors()
    {
        QFETCH(std::function<QCoro::Task<void>(TokenStorage &)>, step);
        QFETCH(QString, message);
        auto backend = std::make_shared<FakeCredentialBackend>();
        // No failure is set here, so the fake reports its own default one, the time-out with code
        // 24 that the messages of the rows expect.
        backend->setMode(FakeCredentialBackend::Mode::failing);
        // The test keeps its own pointer to the store, because the storage does not tell whether
        // the store has moved to memory.
        auto store = std::make_shared<CredentialStore>(backend);
        TokenStorage storage(store);
        const auto outcome = awaitResult(step(storage));
        const auto error = outcome.errorAs<TokenStorageError>();
        QVERIFY(error);
        QCOMPARE(error->message, message);
        QVERIFY(!store->isMemoryOnly());

        // The service answers again: the store still uses it.
        backend->setMode(FakeCredentialBackend::Mode::present);
        VELNORA_AWAIT(storage.write(QStringLiteral("T-2"), inOneHour(), QStringLiteral("a@x.tr")));
        // Asks the backend itself: a read through the storage would also succeed if the token were
        // held in memory.
        QVERIFY(backend->holds(TokenStorage::targetName()));
    }

    void eachFailureNamesItsCause_data()
    {
        using Cause = CredentialBackendResult::Cause;
        // Code and cause are set separately, as the wording of the message follows the cause while
        // the code is just printed after it.
        QTest::addColumn<int>("code");
        QTest::addColumn<Cause>("cause");
        QTest::addColumn<QString>("message");
        QTest::newRow("time-out") << 24 << Cause::timedOut
                                  << "Anahtarlık (Secret Service) yazılamadı: yanıt zaman aşımına uğradı (kod 24).";
        QTest::newRow("access denied") << 9 << Cause::accessDenied
                                       << "Anahtarlık (Secret Service) yazılamadı: erişim reddedildi (kod 9).";
        QTest::newRow("other") << 1 << Cause::other
                               << "Anahtarlık (Secret Service) yazılamadı: hizmet bir hata bildirdi (kod 1).";
    }
    void eachFailureNamesItsCause()
    {
        QFETCH(int, code);
        QFETCH(CredentialBackendResult::Cause, cause);
        QFETCH(QString, message);
        auto backend = std::make_shared<FakeCredentialBackend>();
        backend->setMode(FakeCredentialBackend::Mode::failing);
        backend->setFailure(code, cause);
        TokenStorage storage(std::make_shared<CredentialStore>(backend));
        // A recognisable text, so that the last check can tell whether the token slipped into the
        // error, which may end up in a log.
        const QString token = QStringLiteral("T-secret-1");
        const auto outcome = awaitResult(storage.write(token, inOneHour(), QStringLiteral("a@x.tr")));
        const auto error = outcome.errorAs<TokenStorageError>();
        QVERIFY(error);
        QCOMPARE(error->message, message);
        QVERIFY(!QString::fromUtf8(error->what()).contains(token));
    }

    // A dismissed prompt or a collection that stays locked is no store for the run: the token
    // lives in memory, and the service is not asked again (no second prompt), not even to clear
    // a token it never got.
    void aDeclinedServiceIsNoStoreForTheRun()
    {
        auto backend = std::make_shared<FakeCredentialBackend>();
        backend->setMode(FakeCredentialBackend::Mode::declining);
        auto store = std::make_shared<CredentialStore>(backend);
        TokenStorage storage(store);
        // A declined read is reported as no token and not as an error, so a start without the
        // keyring goes on like one without a saved sign-in.
        QCOMPARE(VELNORA_AWAIT(storage.read()), std::optional<QString>());
        QVERIFY(store->isMemoryOnly());
        // This one call is where the service declined. The count must still be 1 after the write,
        // reads and delete below, which shows that they stayed in memory.
        QCOMPARE(backend->calls(), 1);

        backend->setMode(FakeCredentialBackend::Mode::present); // a prompt answered later is not shown
        VELNORA_AWAIT(storage.write(QStringLiteral("T-1"), inOneHour(), QStringLiteral("a@x.tr")));
        QCOMPARE(VELNORA_AWAIT(storage.read(QStringLiteral("a@x.tr"))), std::optional<QString>(QStringLiteral("T-1")));
        VELNORA_AWAIT(storage.deleteToken());
        QCOMPARE(VELNORA_AWAIT(storage.read()), std::optional<QString>());
        QCOMPARE(backend->calls(), 1);
        QVERIFY(!backend->holds(TokenStorage::targetName()));
    }

    // A token this run wrote to the service before it declined is still cleared at sign-out.
    void aDeclinedServiceStillLosesTheTokenItGot()
    {
        auto backend = std::make_shared<FakeCredentialBackend>();
        auto store = std::make_shared<CredentialStore>(backend);
        TokenStorage storage(store);
        // A new fake works as a present service, so this token really reaches the backend, and the
        // store has to remember that it did.
        VELNORA_AWAIT(storage.write(QStringLiteral("T-1"), inOneHour(), QStringLiteral("a@x.tr")));
        backend->setMode(FakeCredentialBackend::Mode::declining);
        VELNORA_AWAIT(storage.write(QStringLiteral("T-2"), inOneHour(), QStringLiteral("a@x.tr")));
        QVERIFY(store->isMemoryOnly());
        // The service still holds T-1 at this point; the answer must be the newer token from
        // memory and not the stale one.
        QCOMPARE(VELNORA_AWAIT(storage.read()), std::optional<QString>(QStringLiteral("T-2")));

        backend->setMode(FakeCredentialBackend::Mode::present);
        VELNORA_AWAIT(storage.deleteToken());
        QVERIFY(!backend->holds(TokenStorage::targetName()));
        // Once memory-only, the store still makes this one removal, because it knows that a token
        // of this run lies there.
        QCOMPARE(backend->removals(), 1);
        VELNORA_AWAIT(storage.deleteToken()); // cleared there once: not asked again
        QCOMPARE(backend->removals(), 1);
    }

    void withoutAServiceTheTokenLivesInMemory()
    {
        auto backend = std::make_shared<FakeCredentialBackend>();
        backend->setMode(FakeCredentialBackend::Mode::absent);
        auto store = std::make_shared<CredentialStore>(backend);
        TokenStorage storage(store);
        VELNORA_AWAIT(storage.write(QStringLiteral("T-1"), inOneHour(), QStringLiteral("a@x.tr")));
        QVERIFY(store->isMemoryOnly());
        // The address is written with another case than at the write and still matches, so the
        // account is compared without regard to case.
        QCOMPARE(VELNORA_AWAIT(storage.read(QStringLiteral("A@x.tr"))), std::optional<QString>(QStringLiteral("T-1")));
        VELNORA_AWAIT(storage.deleteToken());
        QCOMPARE(VELNORA_AWAIT(storage.read()), std::optional<QString>());
        QCOMPARE(backend->removals(), 0); // never seen: nothing to clear there
    }

    // The service vanished after the token was written there; it may come back with it, so a
    // sign-out still clears it.
    void removeClearsAServiceOnceSeen()
    {
        auto backend = std::make_shared<FakeCredentialBackend>();
        auto store = std::make_shared<CredentialStore>(backend);
        TokenStorage storage(store);
        VELNORA_AWAIT(storage.write(QStringLiteral("T-1"), inOneHour(), QStringLiteral("a@x.tr")));
        backend->setMode(FakeCredentialBackend::Mode::absent);
        // The token is still in the service but cannot be reached, and it was not copied to memory
        // when it was written, so the read finds nothing.
        QCOMPARE(VELNORA_AWAIT(storage.read()), std::optional<QString>());
        QVERIFY(store->isMemoryOnly());

        backend->setMode(FakeCredentialBackend::Mode::present);
        // The store is memory-only by now. Were the removal to stop at memory, the token would be
        // back at the next start.
        VELNORA_AWAIT(storage.deleteToken());
        QVERIFY(!backend->holds(TokenStorage::targetName()));

        // Still absent at sign-out: nothing reachable to clear, and no failure.
        backend->setMode(FakeCredentialBackend::Mode::absent);
        QVERIFY(!awaitResult(storage.deleteToken()).error);
    }

    // A missing service means that the store may use memory; a failing one must surface as an
    // error. A code sorted to the wrong side would either hide a fault or block sign-in on systems
    // without a keyring.
    void tellsAMissingServiceFromAFailingOne_data()
    {
        QTest::addColumn<quint32>("domain");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("missing");
        // GLib registers error domains while the program runs, so their numbers are fetched here
        // and are not constants. Codes repeat from one domain to the next, which is why the
        // function under test needs both.
        const quint32 dbus = G_DBUS_ERROR;
        const quint32 io = G_IO_ERROR;
        QTest::newRow("service unknown") << dbus << int(G_DBUS_ERROR_SERVICE_UNKNOWN) << true;
        QTest::newRow("name without owner") << dbus << int(G_DBUS_ERROR_NAME_HAS_NO_OWNER) << true;
        // The bus knew the service but could not start it, which comes to the same as not having
        // one.
        QTest::newRow("activation failed") << dbus << int(G_DBUS_ERROR_SPAWN_CHILD_EXITED) << true;
        QTest::newRow("no service file") << dbus << int(G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND) << true;
        // A time-out says that something was there to ask, so it counts as a failure and not as a
        // missing service. The same goes for the rows below.
        QTest::newRow("time-out") << io << int(G_IO_ERROR_TIMED_OUT) << false;
        QTest::newRow("D-Bus time-out") << dbus << int(G_DBUS_ERROR_TIMEOUT) << false;
        QTest::newRow("no reply") << dbus << int(G_DBUS_ERROR_NO_REPLY) << false;
        QTest::newRow("access denied") << dbus << int(G_DBUS_ERROR_ACCESS_DENIED) << false;
        QTest::newRow("remote error") << io << int(G_IO_ERROR_DBUS_ERROR) << false;
    }
    void tellsAMissingServiceFromAFailingOne()
    {
        QFETCH(quint32, domain);
        QFETCH(int, code);
        QFETCH(bool, missing);
        QCOMPARE(meansNoSecretService(domain, code), missing);
    }

    void tellsADeclinedServiceAndTheCauseOfAFailure_data()
    {
        using Cause = CredentialBackendResult::Cause;
        QTest::addColumn<quint32>("domain");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("declined");
        QTest::addColumn<Cause>("cause");
        const quint32 dbus = G_DBUS_ERROR;
        const quint32 io = G_IO_ERROR;
        const quint32 secret = SECRET_ERROR;
        // The cause in this row is a filler: the test does not compare it for a declined service,
        // because no error message is made from it.
        QTest::newRow("stays locked") << secret << int(SECRET_ERROR_IS_LOCKED) << true << Cause::other;
        QTest::newRow("time-out") << io << int(G_IO_ERROR_TIMED_OUT) << false << Cause::timedOut;
        QTest::newRow("D-Bus time-out") << dbus << int(G_DBUS_ERROR_TIMEOUT) << false << Cause::timedOut;
        // A reply that never came is told to the user as a time-out, though D-Bus has a separate
        // code for it.
        QTest::newRow("no reply") << dbus << int(G_DBUS_ERROR_NO_REPLY) << false << Cause::timedOut;
        QTest::newRow("access denied") << dbus << int(G_DBUS_ERROR_ACCESS_DENIED) << false << Cause::accessDenied;
        // An error of libsecret alone does not mean declined; it is the locked state that does.
        QTest::newRow("no such item") << secret << int(SECRET_ERROR_NO_SUCH_OBJECT) << false << Cause::other;
        QTest::newRow("remote error") << io << int(G_IO_ERROR_DBUS_ERROR) << false << Cause::other;
    }
    void tellsADeclinedServiceAndTheCauseOfAFailure()
    {
        QFETCH(quint32, domain);
        QFETCH(int, code);
        QFETCH(bool, declined);
        QFETCH(CredentialBackendResult::Cause, cause);
        QCOMPARE(meansDeclinedBySecretService(domain, code), declined);
        // Declined and missing must not overlap: the rows here describe a service that exists, so
        // none of them may count as missing.
        QVERIFY(!meansNoSecretService(domain, code));
        if (!declined)
            QCOMPARE(causeOfSecretServiceError(domain, code), cause);
    }
};

VELNORA_TEST_GUILESS_MAIN(TestCredentialStore)
#include "tst_credential_store.moc"
