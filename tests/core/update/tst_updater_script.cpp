/*
 * Runs the updater's shell script as a real process against a small installation in a test folder,
 * and checks exit code, files and log afterwards. The zips are built byte by byte, so they can
 * hold entry names and checksums an ordinary tool would not write. The fixture lays out
 * installation, script and package; the package has to be set before the start, because its digest
 * goes along as an argument. The tests divide at the ready signal: before it the script has to
 * refuse and change nothing, after it a failure has to bring the old version back and start it.
 */
#include "core/update/update_installer.h"

#include "test_environment.h"
#include "test_main.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;

using Entries = QList<QPair<QByteArray, QByteArray>>;
// Lets QtTest keep the type in a data column. The alias is needed, as a macro argument can't
// contain the comma of the pair type.
Q_DECLARE_METATYPE(Entries)

namespace {

// Bit-by-bit CRC-32 as zip archives use it. Empty data gives 0.
quint32 crc32Of(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        // Without the cast a byte of 0x80 or more could be sign-extended where char is signed and
        // would alter the upper 24 bits too.
        crc ^= quint8(byte);
        // The mask is all ones when the lowest bit is set and zero otherwise, so the polynomial is
        // applied only in the first case, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Appends the low byte first: 0x1234 in two bytes becomes 34 12. Bits beyond the given width are
// dropped silently.
void putLe(QByteArray &out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// A zip of stored entries with the names exactly as given (the zip tool would clean them);
// `badCrc` gives every entry a wrong checksum, so it lists well but does not unpack.
QByteArray storedZip(const Entries &entries, bool badCrc = false)
{
    // Each entry is written twice: as a local header with its data in `out`, and as a record in
    // `directory`, which is collected apart because it has to follow the last entry.
    QByteArray out;
    QByteArray directory;
    for (const auto &[name, data] : entries) {
        // XOR with a constant other than zero always changes the checksum, whatever the data.
        const quint32 crc = crc32Of(data) ^ (badCrc ? 0x5A5A5A5Au : 0u);
        // Taken before the local header is appended, since the directory record has to point at
        // the header's first byte.
        const quint32 offset = quint32(out.size());
        // The run of fields that local header and directory record share in the same order; what
        // differs is written around the calls.
        auto common = [&](QByteArray &record) {
            putLe(record, 20, 2); // version needed
            putLe(record, 0, 2);  // flags
            putLe(record, 0, 2);  // stored
            putLe(record, 0, 2);  // time
            putLe(record, 0x21, 2); // 1980-01-01
            putLe(record, crc, 4);
            // Stored data isn't compressed, so the compressed and the full size are the same
            // number.
            putLe(record, quint32(data.size()), 4);
            putLe(record, quint32(data.size()), 4);
            putLe(record, quint32(name.size()), 2);
            putLe(record, 0, 2); // extra
        };
        putLe(out, 0x04034b50, 4);
        common(out);
        out += name + data;
        putLe(directory, 0x02014b50, 4);
        putLe(directory, 0x031E, 2); // made by: unix
        common(directory);
        putLe(directory, 0, 2); // comment
        putLe(directory, 0, 2); // disk
        putLe(directory, 0, 2); // internal attributes
        // The upper 16 bits hold the Unix mode, here a regular file with rwxr-xr-x, so every entry
        // is marked executable. The unsigned suffix matters: 0x81ED shifted by 16 doesn't fit a
        // signed int.
        putLe(directory, 0100755u << 16, 4);
        putLe(directory, offset, 4);
        directory += name;
    }
    const quint32 directoryOffset = quint32(out.size());
    out += directory;
    putLe(out, 0x06054b50, 4);
    putLe(out, 0, 2);
    putLe(out, 0, 2);
    putLe(out, quint32(entries.size()), 2);
    putLe(out, quint32(entries.size()), 2);
    putLe(out, quint32(directory.size()), 4);
    putLe(out, directoryOffset, 4);
    putLe(out, 0, 2);
    return out;
}

void writeFile(const QString &path, const QByteArray &content, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(content);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// A missing file reads as empty, so a test can poll for a file that hasn't been written yet, but
// can't tell it from an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Appends "ran " and the VERSION beside it to a file named by the environment, so a test sees
// which version was started and how often. The two PANEL lines are there to show whether its
// output ends up in the updater's log.
const QByteArray installedProgram = "#!/bin/sh\n"
                                    "echo \"ran $(cat \"$(dirname \"$0\")/VERSION\")\" >> \"$VELNORA_TEST_RAN_FILE\"\n"
                                    "echo PANEL-OUTPUT; echo PANEL-ERROR >&2\n";

// An installation of version 1.0.0 and a package of 2.0.0, and the updater script written out
// as the panel writes it.
struct ScriptFixture {
    ScriptFixture()
    {
        writeFile(target + u"/velnora"_qs, installedProgram, true);
        writeFile(target + u"/VERSION"_qs, "1.0.0");
        writeFile(target + u"/.velnora-installation"_qs, "");
        QFile asset(u":/assets/updater/apply_update.sh"_qs);
        if (!asset.open(QIODevice::ReadOnly))
            qFatal("no updater script");
        writeFile(script, asset.readAll());
        QDir().mkpath(signalFolder);
    }

    // Keeps digest and package in step. A test that wants a wrong digest must set it after this
    // call.
    void setPackage(const QByteArray &zip)
    {
        writeFile(package, zip);
        digest = QString::fromLatin1(QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex());
    }
    Entries newVersion() const
    {
        return {{"velnora", installedProgram}, {"VERSION", "2.0.0"}};
    }

    // Starts the script for `parent`, with `targetFolder` (the installation by default).
    void start(qint64 parent, const QString &targetFolder = {}, const QProcessEnvironment &extra = {})
    {
        const QString folder = targetFolder.isEmpty() ? target : targetFolder;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"VELNORA_TEST_RAN_FILE"_qs, ranFile);
        // Inserted last, so a test's own variables win over the inherited ones and over the one
        // above.
        for (const QString &key : extra.keys())
            environment.insert(key, extra.value(key));
        process.setProcessEnvironment(environment);
        // Passed to sh as an argument, so the script file needs no executable bit, and the
        // arguments go as a list without any quoting.
        process.start(u"/bin/sh"_qs, {script, u"-PackagePath"_qs, package, u"-TargetDirectory"_qs, folder,
                                      u"-ApplicationPath"_qs, folder + u"/velnora"_qs, u"-ExpectedSha256"_qs, digest,
                                      u"-ReleaseVersion"_qs, u"2.0.0"_qs, u"-ParentProcessId"_qs,
                                      QString::number(parent), u"-LogoPath"_qs, env.root() + u"/logo.png"_qs,
                                      u"-ReadySignalPath"_qs, signalPath});
    }

    // Must stay the first member: the paths below are initialised in order of declaration and
    // start from its root, and two of them also need `signalFolder` before them.
    TestEnvironment env;
    QString target = env.root() + u"/apps/velnora"_qs;
    QString script = env.root() + u"/updater/apply_update.sh"_qs;
    QString signalFolder = env.root() + u"/updater"_qs;
    QString signalPath = signalFolder + u"/ready-1.signal"_qs;
    QString logPath = signalFolder + u"/apply_update.log"_qs;
    QString package = env.root() + u"/package.zip"_qs;
    QString ranFile = env.root() + u"/ran.txt"_qs;
    QString digest;
    // Declared last and so destroyed first: QProcess kills a script that is still running before
    // the folders it works in go away.
    QProcess process;
};

} // namespace

class TestUpdaterScript : public QObject {
    Q_OBJECT
private slots:
    // Before taking over the script refuses what it must not install, with the reason on its
    // standard error and without the signal; nothing is changed.
    void refusesBeforeTakingOver_data()
    {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        const QString unsafe = u"Güncelleme paketi güvenli olmayan dosya yolları içeriyor."_qs;
        // Nothing is wrong with this package, so in the rows that use it the refusal can come only
        // from the change named beside it.
        const Entries good{{"velnora", installedProgram}, {"VERSION", "2.0.0"}};
        // The first entry is harmless: one bad name among good ones has to be enough to refuse the
        // package.
        QTest::newRow("parent folder entry") << Entries{{"VERSION", "2"}, {"../evil.txt", "x"}} << "" << unsafe;
        QTest::newRow("parent folder inside") << Entries{{"lib/../../evil.txt", "x"}} << "" << unsafe;
        QTest::newRow("absolute entry") << Entries{{"/tmp/velnora-evil.txt", "x"}} << "" << unsafe;
        // On Unix a backslash is an ordinary character in a file name, yet the script has to
        // refuse it as well.
        QTest::newRow("backslash entry") << Entries{{"..\\evil.txt", "x"}} << "" << unsafe;
        QTest::newRow("digest differs") << good << "digest" << u"Güncelleme paketi doğrulanamadı."_qs;
        QTest::newRow("system-wide target") << good << "system"
                                            << u"Sistem genelindeki kurulumlar paket yöneticisiyle güncellenir."_qs;
        QTest::newRow("system-wide through a link") << good << "linked system"
                                                    << u"Sistem genelindeki kurulumlar paket yöneticisiyle güncellenir."_qs;
        QTest::newRow("the system's state folder itself") << good << "var lib"
                                                          << u"Sistem genelindeki kurulumlar paket yöneticisiyle güncellenir."_qs;
    }
    void refusesBeforeTakingOver()
    {
        QFETCH(Entries, entries);
        QFETCH(QString, change);
        QFETCH(QString, message);
        ScriptFixture f;
        f.setPackage(storedZip(entries));
        QString targetFolder;
        // Comes after setPackage(), which would otherwise overwrite it with the right digest.
        if (change == u"digest")
            f.digest = QString(64, u'a');
        if (change == u"system")
            targetFolder = u"/usr/lib"_qs;
        if (change == u"var lib")
            targetFolder = u"/var/lib"_qs;
        if (change == u"linked system") {
            // The link leads to /usr, so the target is really /usr/lib. Looking only at the text
            // of the path would miss that.
            QVERIFY(QFile::link(u"/usr"_qs, f.env.root() + u"/system"_qs));
            targetFolder = f.env.root() + u"/system/lib"_qs;
        }
        // The test's own process is given as the parent. It stays alive, so the script has to
        // refuse without waiting for it to end.
        f.start(QCoreApplication::applicationPid(), targetFolder);
        QVERIFY(f.process.waitForFinished(20000));
        QCOMPARE(f.process.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(f.process.readAllStandardError()).trimmed(), message);
        QVERIFY(!QFile::exists(f.signalPath));
        QCOMPARE(readFile(f.target + u"/VERSION"_qs), QByteArray("1.0.0"));
        QVERIFY(!QFile::exists(u"/tmp/velnora-evil.txt"_qs));
        // Where "../evil.txt" and "lib/../../evil.txt" would land if they were unpacked into the
        // installation folder.
        QVERIFY(!QFile::exists(f.env.root() + u"/apps/evil.txt"_qs));
    }

    // A failure after the signal puts back what was moved and starts the installed program
    // again, then writes the reason; the log does not collect the program's output.
    void aFailureAfterTheSignalRestoresAndRestarts_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QByteArray>("reason");
        QTest::addColumn<QByteArray>("ran");
        QTest::newRow("unpacking fails") << "unpack" << QByteArray("unpacking failed") << QByteArray("ran 1.0.0\n");
        QTest::newRow("the panel does not end") << "panel stays" << QByteArray("the panel did not end in time")
                                                << QByteArray("ran 1.0.0\n");
        QTest::newRow("the new version does not start")
            << "new fails" << QByteArray("the new version did not start") << QByteArray("ran 1.0.0\n");
    }
    void aFailureAfterTheSignalRestoresAndRestarts()
    {
        QFETCH(QString, failure);
        QFETCH(QByteArray, reason);
        QFETCH(QByteArray, ran);
        ScriptFixture f;
        Entries entries = f.newVersion();
        // A program that ends at once with an error and leaves no "ran" line, so only the
        // restarted old version can write one.
        if (failure == u"new fails")
            entries[0].second = "#!/bin/sh\nexit 5\n";
        // The digest is computed over the damaged zip and therefore matches. The package passes
        // the checks made before the signal and fails only when it is unpacked.
        f.setPackage(storedZip(entries, failure == u"unpack"));
        // An old log past its limit is cut down to its newer part.
        writeFile(f.logPath, "OLDEST-LINE\n" + QByteArray(600 * 1024, 'x') + "\nNEWEST-LINE\n");

        QProcess panel; // stands in for the panel the script waits for
        // Long enough to outlast the shortened wait set below, so in the row where the panel stays
        // it is still running when the script gives up.
        panel.start(u"/bin/sleep"_qs, {u"30"_qs});
        QVERIFY(panel.waitForStarted());
        QProcessEnvironment extra;
        extra.insert(u"VELNORA_UPDATER_PARENT_WAIT_TENTHS"_qs, u"5"_qs);
        f.start(panel.processId(), {}, extra);
        // The panel may be killed only once the signal is there, since that is the moment the
        // script has taken over.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(f.signalPath), 15000);
        if (failure != u"panel stays") {
            panel.kill();
            // Also collects the ended child; until then it would remain in the process table and
            // could still look alive to the script.
            QVERIFY(panel.waitForFinished(5000));
        }
        QVERIFY(f.process.waitForFinished(30000));
        // Needed for the row where the panel stays; in the others it has already ended and the
        // call does nothing. The result of the next wait is ignored for that reason.
        panel.kill();
        panel.waitForFinished(5000);

        QCOMPARE(f.process.exitCode(), 1);
        // Polled, because the restarted program may write its line after the script has exited.
        // The exact match also shows that it ran once, as version 1.0.0.
        QTRY_COMPARE_WITH_TIMEOUT(readFile(f.ranFile), ran, 15000);
        QCOMPARE(readFile(f.target + u"/VERSION"_qs), QByteArray("1.0.0"));
        // Neither of the working folders beside the installation may be left over after the old
        // version is back.
        QVERIFY(!QFile::exists(f.target + u".staging"_qs));
        QVERIFY(!QFile::exists(f.target + u".previous"_qs));
        const QByteArray log = readFile(f.logPath);
        QVERIFY2(log.contains(reason), log.right(400).constData());
        QVERIFY(log.indexOf(reason) > log.indexOf("update to 2.0.0"));
        QVERIFY(!log.contains("PANEL-OUTPUT") && !log.contains("PANEL-ERROR"));
        QVERIFY(!log.contains("OLDEST-LINE") && log.contains("NEWEST-LINE"));
        // The log began at over 600 KiB, so staying under this bound, new lines included, shows
        // that it was really cut.
        QVERIFY(log.size() <= 300 * 1024);
    }
};

VELNORA_TEST_GUILESS_MAIN(TestUpdaterScript)
#include "tst_updater_script.moc"
