/*
 * Checks that a sign-in token survives in the desktop's Secret Service, and that it stays in
 * memory when there is none. Tests write through a TokenStorage and look at the result again
 * through the same storage, through the raw CredentialStore below it, or through a fresh store
 * that plays a restarted program. The stored entry outlives the process, so it is deleted before
 * and after the test functions. The memory fallback needs a session without the service, so the
 * executable starts itself again with a changed bus address and judges that child by its exit code
 * and output.
 */
#include "core/platform/credential_store.h"
#include "core/storage/token_storage.h"

#include "await_result.h"
#include "test_environment.h"
#include "test_main.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;

namespace {

// The presence of this environment variable tells the executable that it is the child run; its
// value is the folder the child searches for leaked tokens.
const char *childMarker = "VELNORA_TOKEN_STORAGE_CHILD";

QDateTime inOneHour()
{
    return QDateTime::currentDateTimeUtc().addSecs(3600);
}

// Reads the entry past TokenStorage, so a test can tell a token that is stored but refused
// (expired, say) from one that is gone.
std::optional<QByteArray> rawBlob(CredentialStore &store)
{
    return VELNORA_AWAIT(store.read(TokenStorage::targetName()));
}

// True when some file below `folder` holds `needle`.
bool anyFileContains(const QString &folder, const QByteArray &needle)
{
    // Hidden is needed for dot files and for entering dot folders such as .local, where a
    // program's data usually lies.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // The file is read whole, so a needle cannot be missed by falling across two chunks. A
        // file that cannot be opened counts as not holding it.
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            return true;
    }
    return false;
}

} // namespace

class TestTokenStorage : public QObject {
    Q_OBJECT

    std::shared_ptr<CredentialStore> store_;
    std::unique_ptr<TokenStorage> storage_;

private slots:
    // Decides once whether the run makes sense. The child leaves at once, because for it a missing
    // Secret Service is the case under test.
    void initTestCase()
    {
        if (qEnvironmentVariableIsSet(childMarker))
            return;
        CredentialStore probe;
        // The value read does not matter; the read comes first so that isMemoryOnly() is asked of
        // a store that has been used.
        VELNORA_AWAIT(probe.read(QStringLiteral("VELNORA.Probe")));
        if (probe.isMemoryOnly()) {
            // Inside the prepared test session a missing service is a broken setup and fails,
            // since a skip would hide it; elsewhere it merely skips.
            if (qEnvironmentVariableIsSet("VELNORA_IN_TEST_SESSION"))
                QFAIL("the test session has no Secret Service (scripts/test-services.d/keyring.sh)");
            QSKIP("no Secret Service in this session; run through scripts/with-test-services.sh");
        }
    }

    // QtTest calls this before each test function and data row. The deletion clears what an
    // interrupted earlier run may have left in the service, which a new store object alone would
    // not.
    void init()
    {
        store_ = std::make_shared<CredentialStore>();
        storage_ = std::make_unique<TokenStorage>(store_);
        VELNORA_AWAIT(storage_->deleteToken());
    }

    void cleanup()
    {
        // The deletion has to come before the resets, as it needs the storage and its store.
        // Without it the test's token would stay in the user's session.
        if (storage_)
            VELNORA_AWAIT(storage_->deleteToken());
        storage_.reset();
        store_.reset();
    }

    void writesTheBlobIntoTheSecretService()
    {
        if (qEnvironmentVariableIsSet(childMarker))
            QSKIP("parent only");
        // A fixed UTC time with milliseconds makes the stored text predictable to the last
        // character: 250 ms must appear as ".250Z".
        const QDateTime expiry(QDate(2031, 5, 6), QTime(7, 8, 9, 250), Qt::UTC);
        VELNORA_AWAIT(storage_->write(QStringLiteral("tok\"en-1"), expiry, QStringLiteral("  Ayse@Lezzet.com.TR ")));
        QVERIFY(!store_->isMemoryOnly());

        // A second store (a restart) reads what the first one wrote: it is in the Secret Service.
        CredentialStore other;
        const auto blob = rawBlob(other);
        QVERIFY(blob);
        // Compares bytes, not parsed JSON, which also pins the key order and the compact form. A
        // QJsonObject would sort the keys and put "email" first.
        QCOMPARE(*blob, QByteArray("{\"token\":\"tok\\\"en-1\",\"expiresAt\":\"2031-05-06T07:08:09.250Z\","
                                   "\"email\":\"ayse@lezzet.com.tr\"}"));
        // A third store behind its own TokenStorage undoes the escaping, and finds the token
        // without being told an account.
        QCOMPARE(*VELNORA_AWAIT(TokenStorage(std::make_shared<CredentialStore>()).read()),
                 QStringLiteral("tok\"en-1"));
    }

    void readsOnlyForTheAccountItWasWrittenFor_data()
    {
        QTest::addColumn<QString>("writtenFor");
        QTest::addColumn<std::optional<QString>>("readFor");
        QTest::addColumn<bool>("found");
        const QString ayse = QStringLiteral("ayse@lezzet.com.tr");
        QTest::newRow("no e-mail asked") << ayse << std::optional<QString>() << true;
        QTest::newRow("same account") << ayse << std::optional<QString>(ayse) << true;
        QTest::newRow("other case, blanks") << ayse << std::optional<QString>(QStringLiteral(" AYSE@Lezzet.com.tr ")) << true;
        QTest::newRow("another account") << ayse << std::optional<QString>(QStringLiteral("mehmet@lezzet.com.tr")) << false;
    }
    void readsOnlyForTheAccountItWasWrittenFor()
    {
        QFETCH(QString, writtenFor);
        QFETCH(std::optional<QString>, readFor);
        QFETCH(bool, found);
        VELNORA_AWAIT(storage_->write(QStringLiteral("T-1"), inOneHour(), writtenFor));
        const auto token = VELNORA_AWAIT(storage_->read(readFor));
        // Presence is compared first; a mismatch returns here, so the dereference below is reached
        // only with a token in hand.
        QCOMPARE(token.has_value(), found);
        if (found)
            QCOMPARE(*token, QStringLiteral("T-1"));
    }

    void aSecondWriteReplacesTheFirst()
    {
        VELNORA_AWAIT(storage_->write(QStringLiteral("first"), inOneHour(), QStringLiteral("a@x.tr")));
        VELNORA_AWAIT(storage_->write(QStringLiteral("second"), inOneHour(), QStringLiteral("b@x.tr")));
        QCOMPARE(VELNORA_AWAIT(storage_->read(QStringLiteral("a@x.tr"))), std::optional<QString>());
        QCOMPARE(*VELNORA_AWAIT(storage_->read(QStringLiteral("b@x.tr"))), QStringLiteral("second"));
    }

    void anExpiredTokenReadsAsNoneAndStays()
    {
        // Five seconds in the past, so the token has expired by the time it is first read.
        VELNORA_AWAIT(storage_->write(QStringLiteral("old"), QDateTime::currentDateTimeUtc().addSecs(-5),
                                      QStringLiteral("a@x.tr")));
        QCOMPARE(VELNORA_AWAIT(storage_->read()), std::optional<QString>());
        QCOMPARE(VELNORA_AWAIT(storage_->read(QStringLiteral("a@x.tr"))), std::optional<QString>());
        QVERIFY(rawBlob(*store_)); // not an error: left until deleted or overwritten
    }

    void anUnusableBlobReadsAsNone_data()
    {
        QTest::addColumn<QByteArray>("blob");
        QTest::addColumn<bool>("foundWithoutEmail");
        // One day ahead, so that in the rows using it a refusal comes from the defect named and
        // not from the expiry.
        const QByteArray future = QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::ISODateWithMs).toLatin1();
        QTest::newRow("not JSON") << QByteArray("token=abc") << false;
        // The byte 0xFF cannot occur in valid UTF-8, so the blob is refused although its structure
        // is otherwise correct JSON.
        QTest::newRow("bad UTF-8") << QByteArray("{\"token\":\"a\xff\",\"expiresAt\":\"" + future + "\"}") << false;
        QTest::newRow("a list") << QByteArray("[\"abc\"]") << false;
        QTest::newRow("empty token") << QByteArray("{\"token\":\"\",\"expiresAt\":\"" + future + "\"}") << false;
        QTest::newRow("token a number") << QByteArray("{\"token\":5,\"expiresAt\":\"" + future + "\"}") << false;
        QTest::newRow("no expiry") << QByteArray("{\"token\":\"abc\"}") << false;
        QTest::newRow("expiry not a date") << QByteArray("{\"token\":\"abc\",\"expiresAt\":\"yarın\"}") << false;
        QTest::newRow("no e-mail: no account's") << QByteArray("{\"token\":\"abc\",\"expiresAt\":\"" + future + "\"}")
                                                 << true;
        QTest::newRow("e-mail not text") << QByteArray("{\"token\":\"abc\",\"expiresAt\":\"" + future + "\",\"email\":1}")
                                         << true;
    }
    void anUnusableBlobReadsAsNone()
    {
        QFETCH(QByteArray, blob);
        QFETCH(bool, foundWithoutEmail);
        // Written through the store directly, because these blobs must reach the reader without
        // passing TokenStorage::write().
        VELNORA_AWAIT(store_->write(TokenStorage::targetName(), TokenStorage::userName(), blob));
        QCOMPARE(VELNORA_AWAIT(storage_->read()).has_value(), foundWithoutEmail);
        QCOMPARE(VELNORA_AWAIT(storage_->read(QStringLiteral("a@x.tr"))), std::optional<QString>());
    }

    void deleteRemovesAndMissingIsNoFailure()
    {
        VELNORA_AWAIT(storage_->write(QStringLiteral("T"), inOneHour(), QStringLiteral("a@x.tr")));
        VELNORA_AWAIT(storage_->deleteToken());
        QCOMPARE(VELNORA_AWAIT(storage_->read()), std::optional<QString>());
        QVERIFY(!rawBlob(*store_));
        // The entry is already gone here. Deleting again must succeed, as init() and cleanup()
        // also delete without knowing whether there is one.
        QVERIFY(!awaitResult(storage_->deleteToken()).error);
    }

    // Without a Secret Service (no session bus at all, or a bus on which nobody owns or can start
    // the service) sign-in still keeps its token, but only in memory: nothing reaches a file.
    void keepsTheTokenInMemoryWithoutSecretService_data()
    {
        QTest::addColumn<bool>("withBus");
        QTest::newRow("no session bus") << false;
        QTest::newRow("a bus without the service") << true;
    }
    void keepsTheTokenInMemoryWithoutSecretService()
    {
        if (qEnvironmentVariableIsSet(childMarker))
            QSKIP("parent only");
        QFETCH(bool, withBus);
        TestEnvironment env;
        // A path inside the test's own folder at which nothing listens, so a connection to the
        // session bus fails.
        QString address = QStringLiteral("unix:path=") + env.root() + QStringLiteral("/no-bus");
        QProcess bus;
        if (withBus) {
            // A bus of its own that knows no services to start.
            const QString config = env.root() + QStringLiteral("/bus.conf");
            // The configuration lists no service folders, so the bus accepts connections but has
            // nothing it could start for a client asking for the Secret Service.
            QFile file(config);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                       "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>session</type><listen>unix:path=" + QFile::encodeName(env.root()) +
                       "/bus</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                       "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                       "<allow own=\"*\"/></policy></busconfig>\n");
            // Closing flushes the text to disk before the daemon reads it.
            file.close();
            // --nofork keeps the daemon as this QProcess's own process, so that kill() below
            // reaches it; --print-address makes it report where it listens.
            bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config,
                                                       QStringLiteral("--nofork"), QStringLiteral("--print-address")});
            // The printed address also signals that the bus is up, so the child is not started too
            // early.
            QVERIFY(bus.waitForReadyRead(10000));
            address = QString::fromUtf8(bus.readLine()).trimmed();
            QVERIFY(address.startsWith(u"unix:"));
        }
        QProcess child;
        // Taken after TestEnvironment was made, so the child inherits the variables it set along
        // with the two inserted here.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childMarker), env.root());
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("memoryOnlyChild")});
        QVERIFY(child.waitForFinished(120000));
        // Ended before the checks, which may return early. In the row without a bus it was not
        // started, and both calls then do nothing.
        bus.kill();
        bus.waitForFinished(5000);
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        // A skipped test function also exits with 0, so the PASS line is what shows that the
        // child's checks really ran.
        QVERIFY2(output.contains("PASS   : TestTokenStorage::memoryOnlyChild()"), output.constData());
    }

    // The child's half of the test above; in an ordinary run it skips. init() and cleanup()
    // surround it as they do the others, here against the memory-only store.
    void memoryOnlyChild()
    {
        if (!qEnvironmentVariableIsSet(childMarker))
            QSKIP("runs in the sub-processes of keepsTheTokenInMemoryWithoutSecretService");
        const QString root = qEnvironmentVariable(childMarker);
        const QByteArray secret = "geheim-token-123456";
        VELNORA_AWAIT(storage_->write(QString::fromLatin1(secret), inOneHour(), QStringLiteral("a@x.tr")));
        QVERIFY(store_->isMemoryOnly());
        QCOMPARE(*VELNORA_AWAIT(storage_->read(QStringLiteral("A@x.tr"))), QString::fromLatin1(secret));
        QCOMPARE(VELNORA_AWAIT(storage_->read(QStringLiteral("b@x.tr"))), std::optional<QString>());

        // Kept for this store only, and in no file of the test's HOME or folders.
        QCOMPARE(VELNORA_AWAIT(TokenStorage(std::make_shared<CredentialStore>()).read()), std::optional<QString>());
        QVERIFY(!anyFileContains(root, secret));

        VELNORA_AWAIT(storage_->deleteToken());
        QCOMPARE(VELNORA_AWAIT(storage_->read()), std::optional<QString>());
    }
};

VELNORA_TEST_GUILESS_MAIN(TestTokenStorage)
#include "tst_token_storage.moc"
