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
#pragma pop_macro("signals")

using namespace velnora;
using namespace velnora::test;

Q_DECLARE_METATYPE(std::function<QCoro::Task<void>(TokenStorage &)>)

namespace {

QDateTime inOneHour()
{
    return QDateTime::currentDateTimeUtc().addSecs(3600);
}

} // namespace

class TestCredentialStore : public QObject {
    Q_OBJECT
private slots:
    // A present service that fails is an error with the fixed text and the service's code;
    // the store does not fall back to memory for it.
    void failuresOfAPresentServiceAreErrors_data()
    {
        using Step = std::function<QCoro::Task<void>(TokenStorage &)>;
        QTest::addColumn<Step>("step");
        QTest::addColumn<QString>("message");
        QTest::newRow("read") << Step([](TokenStorage &s) -> QCoro::Task<void> { co_await s.read(); })
                              << "Windows Credential Manager okunamadı: 24";
        QTest::newRow("write") << Step([](TokenStorage &s) -> QCoro::Task<void> {
            co_await s.write(QStringLiteral("T-1"), inOneHour(), QStringLiteral("a@x.tr"));
        }) << "Windows Credential Manager yazılamadı: 24";
        QTest::newRow("delete") << Step([](TokenStorage &s) -> QCoro::Task<void> { co_await s.deleteToken(); })
                                << "Windows Credential Manager silinemedi: 24";
    }
    void failuresOfAPresentServiceAreErrors()
    {
        QFETCH(std::function<QCoro::Task<void>(TokenStorage &)>, step);
        QFETCH(QString, message);
        auto backend = std::make_shared<FakeCredentialBackend>();
        backend->setMode(FakeCredentialBackend::Mode::failing);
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
        QVERIFY(backend->holds(TokenStorage::targetName()));
    }

    void withoutAServiceTheTokenLivesInMemory()
    {
        auto backend = std::make_shared<FakeCredentialBackend>();
        backend->setMode(FakeCredentialBackend::Mode::absent);
        auto store = std::make_shared<CredentialStore>(backend);
        TokenStorage storage(store);
        VELNORA_AWAIT(storage.write(QStringLiteral("T-1"), inOneHour(), QStringLiteral("a@x.tr")));
        QVERIFY(store->isMemoryOnly());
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
        QCOMPARE(VELNORA_AWAIT(storage.read()), std::optional<QString>());
        QVERIFY(store->isMemoryOnly());

        backend->setMode(FakeCredentialBackend::Mode::present);
        VELNORA_AWAIT(storage.deleteToken());
        QVERIFY(!backend->holds(TokenStorage::targetName()));

        // Still absent at sign-out: nothing reachable to clear, and no failure.
        backend->setMode(FakeCredentialBackend::Mode::absent);
        QVERIFY(!awaitResult(storage.deleteToken()).error);
    }

    void tellsAMissingServiceFromAFailingOne_data()
    {
        QTest::addColumn<quint32>("domain");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("missing");
        const quint32 dbus = G_DBUS_ERROR;
        const quint32 io = G_IO_ERROR;
        QTest::newRow("service unknown") << dbus << int(G_DBUS_ERROR_SERVICE_UNKNOWN) << true;
        QTest::newRow("name without owner") << dbus << int(G_DBUS_ERROR_NAME_HAS_NO_OWNER) << true;
        QTest::newRow("activation failed") << dbus << int(G_DBUS_ERROR_SPAWN_CHILD_EXITED) << true;
        QTest::newRow("no service file") << dbus << int(G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND) << true;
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
};

VELNORA_TEST_GUILESS_MAIN(TestCredentialStore)
#include "tst_credential_store.moc"
