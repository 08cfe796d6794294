// The keyring's prompts on the real Secret Service: a gnome-keyring-daemon of each case's own on
// the test's session bus (see tests.cmake: no other keyring there), whose prompts go to gcr's mock
// prompter in this process, which answers each as the case queued it. libsecret keeps its
// connection for the process, so this is a test executable of its own.

#include "core/platform/secret_service_backend.h"
#include "core/storage/token_storage.h"
#include "core/theme/app_theme.h"

#include "keyring_panel_runs.h"
#include "screenshot.h"
#include "standin_panel.h"
#include "test_main.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// glib names a struct member `signals`, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#define GCR_API_SUBJECT_TO_CHANGE
#include <gcr/gcr-base.h>
#include <libsecret/secret.h>
#pragma pop_macro("signals")

using namespace velnora;
using namespace velnora::test;
using Kind = CredentialBackendResult::Kind;

namespace {

const QString secretsName = QStringLiteral("org.freedesktop.secrets");

// The keyring as the case finds it.
enum class Keyring {
    none,         // no keyring yet: storing asks for the password of a new one
    lockedEmpty,  // a locked default keyring, nothing of the panel's in it
    lockedHolding // a locked default keyring holding the panel's credential
};
// What the backend is asked.
enum class Call { read, write, remove };

const SecretSchema *credentialSchema()
{
    static const SecretSchema schema = {
        "app.velnora.Credential",
        SECRET_SCHEMA_NONE,
        {
            {"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

QString describe(const GError *error)
{
    return error ? QStringLiteral("%1 %2: %3")
                       .arg(QString::fromUtf8(g_quark_to_string(error->domain)))
                       .arg(error->code)
                       .arg(QString::fromUtf8(error->message))
                 : QStringLiteral("no error");
}

} // namespace

Q_DECLARE_METATYPE(Keyring)
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(Kind)

class TestGnomeKeyringPrompt : public QObject {
    Q_OBJECT
private:
    QProcess daemon_;
    std::unique_ptr<QTemporaryDir> daemonHome_;

    static bool serviceOwned()
    {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(secretsName).value();
    }

    // The items of the panel's credential in the service, locked ones too.
    static int storedCredentials()
    {
        GError *error = nullptr;
        const QByteArray target = TokenStorage::targetName().toUtf8();
        GList *items = secret_password_search_sync(credentialSchema(), SECRET_SEARCH_ALL, nullptr, &error, "target",
                                                   target.constData(), nullptr);
        if (error) {
            qWarning().noquote() << "search:" << describe(error);
            g_error_free(error);
            return -1;
        }
        const int count = int(g_list_length(items));
        g_list_free_full(items, g_object_unref);
        return count;
    }

    // How many bytes the daemon's keyring files hold.
    qint64 keyringBytes() const
    {
        qint64 bytes = 0;
        const QDir keyrings(daemonHome_->path() + QStringLiteral("/data/keyrings"));
        for (const QFileInfo &file : keyrings.entryInfoList({QStringLiteral("*.keyring")}, QDir::Files))
            bytes += file.size();
        return bytes;
    }

    // A default keyring, made through a prompt the mock accepts, holding `blob` as the panel's
    // credential when given, then locked.
    void lockedKeyring(const std::optional<QByteArray> &blob)
    {
        GError *error = nullptr;
        SecretService *service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
        QVERIFY2(service, qPrintable(describe(error)));
        gcr_mock_prompter_expect_password_ok("velnora-test", nullptr);
        SecretCollection *collection = secret_collection_create_sync(service, "Login", SECRET_COLLECTION_DEFAULT,
                                                                     SECRET_COLLECTION_CREATE_NONE, nullptr, &error);
        QVERIFY2(collection, qPrintable(describe(error)));
        QVERIFY(!gcr_mock_prompter_is_expecting());
        if (blob) {
            const qint64 emptyBytes = keyringBytes();
            SecretServiceBackend backend;
            const CredentialBackendResult written =
                backend.write(TokenStorage::targetName(), TokenStorage::userName(), *blob);
            QVERIFY2(written.kind == Kind::done, written.message.c_str());
            // Locked once the item is in the keyring's file, which the cases compare.
            QTRY_VERIFY_WITH_TIMEOUT(keyringBytes() > emptyBytes, keyringFlowTimeoutMs);
        }
        GList *collections = g_list_append(nullptr, collection);
        const gint locked = secret_service_lock_sync(service, collections, nullptr, nullptr, &error);
        g_list_free(collections);
        g_object_unref(collection);
        g_object_unref(service);
        QVERIFY2(locked == 1, qPrintable(describe(error)));
    }

    void setUp(Keyring keyring)
    {
        if (keyring == Keyring::lockedEmpty)
            lockedKeyring(std::nullopt);
        else if (keyring == Keyring::lockedHolding)
            lockedKeyring(QByteArray("{\"token\":\"T-old\"}"));
    }

private slots:
    void initTestCase() { AppTheme::light().apply(*qApp); }

    // A mock prompter and a daemon of the case's own, with a home that holds no keyring; the
    // mock's name goes to the daemon as its prompter.
    void init()
    {
        QVERIFY2(!serviceOwned(), "a Secret Service already runs on this bus");
        const QString program = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        QVERIFY2(!program.isEmpty(), "gnome-keyring-daemon is not installed");
        const QString prompter = QString::fromUtf8(gcr_mock_prompter_start());
        QVERIFY(!prompter.isEmpty());
        daemonHome_ = std::make_unique<QTemporaryDir>();
        QVERIFY(daemonHome_->isValid());
        const QString home = daemonHome_->path();
        QVERIFY(QDir(home).mkpath(QStringLiteral("data")) && QDir(home).mkpath(QStringLiteral("run")));
        QFile::setPermissions(home + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                QFileDevice::ExeOwner);
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
        environment.insert(QStringLiteral("GNOME_KEYRING_TEST_PROMPTER"), prompter);
        daemon_.setProcessEnvironment(environment);
        daemon_.setStandardOutputFile(QProcess::nullDevice());
        daemon_.setStandardErrorFile(home + QStringLiteral("/daemon.log"));
        daemon_.start(program, {QStringLiteral("--start"), QStringLiteral("--foreground"),
                                QStringLiteral("--components=secrets")});
        QVERIFY2(daemon_.waitForStarted(), qPrintable(daemon_.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(serviceOwned() || daemon_.state() == QProcess::NotRunning, keyringFlowTimeoutMs);
        QVERIFY2(daemon_.state() == QProcess::Running,
                 qPrintable(QStringLiteral("gnome-keyring-daemon ended before it took the service's name (see %1)")
                                .arg(home + QStringLiteral("/daemon.log"))));
    }

    // The daemon and the mock end; libsecret forgets its session with that daemon.
    void cleanup()
    {
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.terminate();
            if (!daemon_.waitForFinished(keyringFlowTimeoutMs)) {
                daemon_.kill();
                daemon_.waitForFinished();
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(!serviceOwned(), keyringFlowTimeoutMs);
        if (QTest::currentTestFailed()) {
            QFile log(daemonHome_->path() + QStringLiteral("/daemon.log"));
            if (log.open(QIODevice::ReadOnly))
                qInfo().noquote() << "gnome-keyring-daemon said:" << QString::fromUtf8(log.readAll());
        }
        secret_service_disconnect();
        gcr_mock_prompter_stop();
        daemonHome_.reset();
    }

    // What the back end makes of each call that can meet a prompt, the prompt cancelled: a
    // dismissed prompt is a declined keyring, a read finds no token, a removal nothing to remove;
    // a prompt the user answers lets the write through.
    void theBackendTellsTheRealPrompt_data()
    {
        QTest::addColumn<Keyring>("keyring");
        QTest::addColumn<Call>("call");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("prompted");
        QTest::newRow("write, new keyring dismissed") << Keyring::none << Call::write << false << Kind::declined << true;
        QTest::newRow("write, new keyring created") << Keyring::none << Call::write << true << Kind::done << true;
        QTest::newRow("read, no keyring") << Keyring::none << Call::read << false << Kind::notFound << false;
        QTest::newRow("remove, no keyring") << Keyring::none << Call::remove << false << Kind::notFound << false;
        QTest::newRow("write, unlock dismissed") << Keyring::lockedEmpty << Call::write << false << Kind::declined << true;
        QTest::newRow("write, unlocked") << Keyring::lockedEmpty << Call::write << true << Kind::done << true;
        QTest::newRow("read, unlock dismissed") << Keyring::lockedHolding << Call::read << false << Kind::declined << true;
        QTest::newRow("remove, locked") << Keyring::lockedHolding << Call::remove << false << Kind::notFound << false;
    }
    void theBackendTellsTheRealPrompt()
    {
        QFETCH(Keyring, keyring);
        QFETCH(Call, call);
        QFETCH(bool, accept);
        QFETCH(Kind, kind);
        QFETCH(bool, prompted);
        setUp(keyring);
        if (QTest::currentTestFailed())
            return;
        const int storedBefore = storedCredentials();
        const qint64 bytesBefore = keyringBytes();
        if (accept)
            gcr_mock_prompter_expect_password_ok("velnora-test", nullptr);
        else
            gcr_mock_prompter_expect_password_cancel();

        SecretServiceBackend backend;
        const QString target = TokenStorage::targetName();
        const QByteArray blob("{\"token\":\"T-1\"}");
        CredentialBackendResult result;
        switch (call) {
        case Call::read:
            result = backend.read(target);
            break;
        case Call::write:
            result = backend.write(target, TokenStorage::userName(), blob);
            break;
        case Call::remove:
            result = backend.remove(target);
            break;
        }
        QVERIFY2(result.kind == kind, qPrintable(QStringLiteral("kind %1, code %2: %3")
                                                     .arg(int(result.kind))
                                                     .arg(result.code)
                                                     .arg(QString::fromStdString(result.message))));
        QCOMPARE(!gcr_mock_prompter_is_expecting(), prompted);
        if (call == Call::write && kind == Kind::done) {
            QCOMPARE(storedCredentials(), storedBefore + 1);
            const CredentialBackendResult read = backend.read(target);
            QCOMPARE(read.kind, Kind::done);
            QCOMPARE(read.blob, blob);
        } else if (call == Call::read) {
            // Right after its unlock prompt was dismissed, gnome-keyring may list no items of the
            // collection; its file tells that the read changed nothing.
            QCOMPARE(keyringBytes(), bytesBefore);
        } else {
            QCOMPARE(storedCredentials(), storedBefore);
        }
        if (call == Call::read)
            QVERIFY(result.blob.isEmpty());
    }

    // Dismissing the real keyring's prompt at "Giriş Yap" signs in with the session in memory
    // only: no error on the sign-in page, the dashboard says so once, the token is nowhere on
    // disk nor in the service, and signing in again in the run asks nothing more.
    void signsInPastTheRealDismissedPrompt_data()
    {
        QTest::addColumn<Keyring>("keyring");
        QTest::addColumn<bool>("rememberMe");
        QTest::newRow("new keyring dismissed") << Keyring::none << false;
        QTest::newRow("new keyring dismissed, remembered") << Keyring::none << true;
        QTest::newRow("unlock dismissed, remembered") << Keyring::lockedEmpty << true;
    }
    void signsInPastTheRealDismissedPrompt()
    {
        QFETCH(Keyring, keyring);
        QFETCH(bool, rememberMe);
        setUp(keyring);
        if (QTest::currentTestFailed())
            return;
        PanelRuns runs;
        runs.start();
        QCOMPARE(runs.screen(), VelnoraApp::Screen::signIn);
        gcr_mock_prompter_expect_password_cancel();
        runs.signIn(rememberMe);
        QCOMPARE(runs.fixture.app->authController().errorMessage().value_or(QString()), QString());
        QCOMPARE(runs.screen(), VelnoraApp::Screen::signedIn);
        QVERIFY(!gcr_mock_prompter_is_expecting()); // the prompt was shown, and dismissed
        QTRY_COMPARE(shownMessage(runs.fixture.dashboard()), memoryOnlyNotice());
        if (keyring == Keyring::none && !rememberMe)
            saveScreenshot(*runs.fixture.app, 1300, QStringLiteral("gnome_keyring_dismissed_notice_1300"));

        const std::optional<QString> token = runs.sessionToken();
        QVERIFY(token && !token->isEmpty());
        QCOMPARE(filesHolding(runs.fixture.env->root(), token->toUtf8()), QStringList());
        QCOMPARE(filesHolding(daemonHome_->path(), token->toUtf8()), QStringList());
        QCOMPARE(storedCredentials(), 0);

        // Signed out and in again in the same run: the keyring is not asked again.
        gcr_mock_prompter_expect_password_cancel();
        runs.signOut();
        runs.signIn(rememberMe);
        QCOMPARE(runs.screen(), VelnoraApp::Screen::signedIn);
        QVERIFY(gcr_mock_prompter_is_expecting());
        QCOMPARE(SnackBar::waitingCount(runs.fixture.dashboard()), 0);
        runs.end();
    }
};

VELNORA_TEST_MAIN(TestGnomeKeyringPrompt)
#include "tst_gnome_keyring_prompt.moc"
