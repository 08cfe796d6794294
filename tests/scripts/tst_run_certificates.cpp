// The loopback TLS files of the run script: made by scripts/make-run-certificates.sh into a
// temporary folder, checked with openssl and with the stand-in server executable serving them.

#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// An exit code of -1 stands for a run with no normal end: the program did not start, ran past the
// time limit or crashed. It differs from 0, so a check for success fails on it.
struct Result {
    int exitCode = -1;
    QByteArray output;
};

// Runs a program to its end and gives back its exit code with everything it printed. The probe
// names travel through the environment, not the arguments, and only when there are any.
Result run(const QString &program, const QStringList &arguments, const QByteArray &probeNames = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child inherits the caller's environment, so a value already set there is dropped first.
    // Otherwise a plain run could sign probe certificates too, and the exact folder listings would
    // no longer match.
    environment.remove(QStringLiteral("VELNORA_RUN_TLS_PROBE_NAMES"));
    if (!probeNames.isEmpty())
        environment.insert(QStringLiteral("VELNORA_RUN_TLS_PROBE_NAMES"), QString::fromUtf8(probeNames));
    process.setProcessEnvironment(environment);
    // Error output joins the normal output, so failure messages show the script's own words and
    // the search for openssl's verification error finds it on either channel.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // The wait also ends with false when the program could not be started. A program still running
    // after two minutes is killed as the local QProcess is destroyed.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAll()};
}

Result makeCertificates(const QString &folder, const QByteArray &probeNames = {})
{
    return run(QStringLiteral(VELNORA_MAKE_RUN_CERTIFICATES), {folder}, probeNames);
}

QStringList entries(const QString &folder)
{
    // Hidden and system entries are listed too, so a leftover dot file or dangling link cannot go
    // unnoticed. Sorting lets callers compare with a fixed list.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// The owner, group and other permission bits of a file as in chmod (0700).
int mode(const QString &path)
{
    // Qt keeps one hex digit per class: owner at bit 12, current user at bit 8, group at bit 4,
    // others at bit 0. The user digit is skipped. For example 0x6600 gives 6 for the owner and 0
    // for group and others, which makes 0600.
    const int permissions = int(QFileInfo(path).permissions());
    return ((permissions >> 12) & 07) << 6 | ((permissions >> 4) & 07) << 3 | (permissions & 07);
}

// The lines of openssl's view of some of a certificate's extensions, without their indentation.
QStringList extensionLines(const QString &certificate, const QString &extensions)
{
    const Result result = run(QStringLiteral("/usr/bin/openssl"),
                              {"x509", "-in", certificate, "-noout", "-ext", extensions});
    // An empty list matches no expected extensions, so a failed openssl call fails the comparison
    // in the test.
    if (result.exitCode != 0)
        return {};
    QStringList lines;
    for (const QByteArray &line : result.output.split('\n')) {
        if (!line.trimmed().isEmpty())
            lines.append(QString::fromUtf8(line.trimmed()));
    }
    return lines;
}

// The stand-in server executable serving HTTPS on a free loopback port until it is destroyed.
class Standin {
public:
    // Port 0 lets the system pick a free port, so the real one is known only from the server's
    // first line, read by waitForPort(). Errors go straight to the test's own error output and
    // cannot mix with that line.
    Standin(const QString &certificate, const QString &key)
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(VELNORA_STANDIN_SERVER),
                       {"--port", "0", "--tls-certificate", certificate, "--tls-key", key});
    }
    ~Standin()
    {
        // The wait after the kill lets the process end before its QProcess is destroyed.
        process_.kill();
        process_.waitForFinished();
    }

    // The port from the line "stand-in server at https://127.0.0.1:<port>/velnora/v1"; 0 when the
    // server did not start.
    quint16 waitForPort()
    {
        // Output may arrive in pieces, so it loops until a whole line is there. The 30 seconds
        // apply to each wait, and a server that exits early ends the wait with 0.
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(30000))
                return 0;
        }
        const QByteArray line = process_.readLine().trimmed();
        const QByteArray prefix = "stand-in server at ";
        if (!line.startsWith(prefix))
            return 0;
        const QUrl url(QString::fromUtf8(line.mid(prefix.size())));
        return url.scheme() == QStringLiteral("https") && url.host() == QStringLiteral("127.0.0.1") ? url.port(0) : 0;
    }

private:
    QProcess process_;
};

} // namespace

// initTestCase() runs the script once, and the tests of the normal result only read that folder.
// Tests that need probe names, a failure or an existing folder make a temporary folder of their
// own, so they do not depend on each other.
class TestRunCertificates : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void leavesTheServerFilesOnlyAndPrivate();
    void authorityIsConstrainedToLoopback();
    void authorityVouchesForLoopbackNamesOnly_data();
    void authorityVouchesForLoopbackNamesOnly();
    void standinIsTrustedThroughTheAuthorityOnly_data();
    void standinIsTrustedThroughTheAuthorityOnly();
    void failedSigningStillRemovesTheAuthorityKey();
    void refusesAnExistingFolder();

private:
    QTemporaryDir root_;
    // A path inside root_ that must not exist before the script runs, since the script refuses an
    // existing folder.
    QString folder_;
};

void TestRunCertificates::initTestCase()
{
    QVERIFY(root_.isValid());
    folder_ = root_.filePath(QStringLiteral("run-tls"));
    const Result result = makeCertificates(folder_);
    QVERIFY2(result.exitCode == 0, result.output.constData());
}

void TestRunCertificates::leavesTheServerFilesOnlyAndPrivate()
{
    // No authority key, serial, request or extension file is left behind.
    QCOMPARE(entries(folder_), (QStringList{"ca.crt", "server.crt", "server.key"}));
    QCOMPARE(mode(folder_), 0700);
    QCOMPARE(mode(QDir(folder_).filePath("server.key")), 0600);
}

void TestRunCertificates::authorityIsConstrainedToLoopback()
{
    // Critical name constraints permitting exactly 127.0.0.1 and localhost, and no authority below it.
    QCOMPARE(extensionLines(QDir(folder_).filePath("ca.crt"), QStringLiteral("basicConstraints,nameConstraints")),
             (QStringList{"X509v3 Basic Constraints: critical", "CA:TRUE, pathlen:0",
                          "X509v3 Name Constraints: critical", "Permitted:", "IP:127.0.0.1/255.255.255.255",
                          "DNS:localhost"}));
}

void TestRunCertificates::authorityVouchesForLoopbackNamesOnly_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("trusted");
    QTest::newRow("localhost") << QByteArray("DNS:localhost") << true;
    QTest::newRow("127.0.0.1") << QByteArray("IP:127.0.0.1") << true;
    QTest::newRow("another host") << QByteArray("DNS:api.velnora.app") << false;
    // Name constraints match from the right-hand end of a name, so a leading localhost label does
    // not help.
    QTest::newRow("localhost as a label of another domain") << QByteArray("DNS:localhost.example.com") << false;
    QTest::newRow("another loopback address") << QByteArray("IP:127.0.0.2") << false;
    QTest::newRow("a private network address") << QByteArray("IP:10.0.0.1") << false;
    // The text after "IP:" is the address ::1. The permitted IPv4 entry does not cover an IPv6
    // address.
    QTest::newRow("IPv6 loopback") << QByteArray("IP:::1") << false;
}

void TestRunCertificates::authorityVouchesForLoopbackNamesOnly()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, trusted);

    // A run of the script that also signs a probe certificate for the name before the key goes.
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("run-tls"));
    const Result made = makeCertificates(folder, name);
    QVERIFY2(made.exitCode == 0, made.output.constData());
    QCOMPARE(entries(folder), (QStringList{"ca.crt", "probe-1.crt", "server.crt", "server.key"}));

    const Result verified = run(QStringLiteral("/usr/bin/openssl"),
                                {"verify", "-CAfile", QDir(folder).filePath("ca.crt"),
                                 QDir(folder).filePath("probe-1.crt")});
    QVERIFY2((verified.exitCode == 0) == trusted, verified.output.constData());
    // Failing alone is not enough, as an unreadable file would fail too. The message ties the
    // refusal to the name constraints.
    if (!trusted)
        QVERIFY2(verified.output.contains("permitted subtree violation"), verified.output.constData());
}

void TestRunCertificates::standinIsTrustedThroughTheAuthorityOnly_data()
{
    QTest::addColumn<QString>("peerName");
    QTest::addColumn<bool>("withAuthority");
    QTest::addColumn<bool>("trusted");
    QTest::newRow("127.0.0.1, the authority") << QStringLiteral("127.0.0.1") << true << true;
    QTest::newRow("localhost, the authority") << QStringLiteral("localhost") << true << true;
    QTest::newRow("127.0.0.1, the system's authorities") << QStringLiteral("127.0.0.1") << false << false;
    QTest::newRow("another name, the authority") << QStringLiteral("api.velnora.app") << true << false;
}

void TestRunCertificates::standinIsTrustedThroughTheAuthorityOnly()
{
    QFETCH(QString, peerName);
    QFETCH(bool, withAuthority);
    QFETCH(bool, trusted);

    Standin standin(QDir(folder_).filePath("server.crt"), QDir(folder_).filePath("server.key"));
    const quint16 port = standin.waitForPort();
    QVERIFY(port != 0);

    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    if (withAuthority) {
        const QList<QSslCertificate> authority = QSslCertificate::fromPath(QDir(folder_).filePath("ca.crt"));
        QCOMPARE(authority.size(), 1);
        // This replaces the default authorities, so in these rows only ca.crt can vouch for the
        // server.
        configuration.setCaCertificates(authority);
    }
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    QSslSocket socket;
    socket.setSslConfiguration(configuration);
    QList<QSslError> errors;
    connect(&socket, &QSslSocket::sslErrors, this, [&](const QList<QSslError> &reported) { errors = reported; });
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port, peerName);
    // Success, a certificate error or a dropped connection each end the wait, so a refusal does
    // not use up the 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(socket.isEncrypted() || !errors.isEmpty()
                                 || socket.state() == QAbstractSocket::UnconnectedState,
                             30000);
    QCOMPARE(socket.isEncrypted(), trusted);
    // In an untrusted row errors must have been reported, so a connection that merely broke does
    // not pass as a refusal.
    QCOMPARE(errors.isEmpty(), trusted);
}

void TestRunCertificates::failedSigningStillRemovesTheAuthorityKey()
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("run-tls"));
    // This probe name lacks the DNS: or IP: type the other probes carry, which makes the script
    // fail partway.
    const Result made = makeCertificates(folder, "NOT-A-NAME");
    QVERIFY(made.exitCode != 0);
    QVERIFY(!entries(folder).contains(QStringLiteral("ca.key")));
    QVERIFY(!entries(folder).contains(QStringLiteral("ca.srl")));
}

void TestRunCertificates::refusesAnExistingFolder()
{
    // A folder made by someone else (and what it holds) is not reused.
    QTemporaryDir root;
    QFile planted(root.filePath(QStringLiteral("ca.crt")));
    QVERIFY(planted.open(QIODevice::WriteOnly));
    planted.write("planted");
    planted.close();
    // QTemporaryDir has already created this folder. The script must fail, add no entry and leave
    // the planted file's bytes as they were.
    const Result made = makeCertificates(root.path());
    QVERIFY(made.exitCode != 0);
    QCOMPARE(entries(root.path()), QStringList{"ca.crt"});
    QVERIFY(planted.open(QIODevice::ReadOnly));
    QCOMPARE(planted.readAll(), QByteArray("planted"));
}

VELNORA_TEST_GUILESS_MAIN(TestRunCertificates)
#include "tst_run_certificates.moc"
