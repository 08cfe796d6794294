// The user installation and the release package, made by the project's own scripts from the
// build tree these tests run in, and updated by the real updater script.
#include "core/update/app_version.h"
#include "core/update/update_info.h"
#include "core/update/update_installer.h"
#include "core/update/update_service.h"

#include "await_result.h"
#include "build_config.h"
#include "standin_server.h"
#include "standin_update.h"
#include "test_certificates.h"
#include "test_environment.h"
#include "test_main.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velnora;
using namespace velnora::test;

namespace {

// Both paths are compiled in, so the scripts and the build tree are found whatever folder the
// tests are started from.
const QString sourceDir = QStringLiteral(VELNORA_SOURCE_DIR);
const QString treeDir = QStringLiteral(VELNORA_TREE_DIR);
// The file by which the scripts recognise a folder as an installation; a folder with other content
// and without it is refused.
const QString marker = QStringLiteral(".velnora-installation");
const QString appId = QStringLiteral("Tresmont.VELNORA.Desktop");

// The outcome of a program. exitCode stays -1 unless the program ended normally, so a timeout or a
// crash cannot pass for an ordinary failure with code 1.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QString error;
};

// Runs a program to its end and collects its output. Standard output and error stay apart because
// the release script's output is parsed as JSON while its messages go to error.
Run runProgram(const QString &program, const QStringList &arguments, int timeoutMs = 120000,
               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
               const QString &workingDirectory = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    Run run;
    // A program that could not start, ran too long or crashed ends up here alike. The kill and the
    // second wait leave no process behind when the QProcess is destroyed.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        run.error = u"did not finish: "_qs + program;
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.error = QString::fromUtf8(process.readAllStandardError());
    return run;
}

Run installScript(const QStringList &arguments, const QString &workingDirectory = {})
{
    return runProgram(sourceDir + u"/scripts/install.sh"_qs, arguments, 120000,
                      QProcessEnvironment::systemEnvironment(), workingDirectory);
}

Run releaseScript(const QStringList &arguments)
{
    return runProgram(sourceDir + u"/scripts/release.sh"_qs, arguments);
}

// Gives an empty array for a missing or unreadable file, so a comparison with QByteArray() also
// serves as a check that a file is gone.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entriesOf(const QString &folder)
{
    // Hidden is needed to see the marker, whose name starts with a dot, and System to see broken
    // links.
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Sorted so that the list can be compared with a literal one.
    entries.sort();
    return entries;
}

// Everything under `folder` (links not followed) with its size and modification time, the
// folder's own time included: any file made, changed or removed in it shows.
QStringList snapshotOf(const QString &folder)
{
    // The folder's own time catches a file that was made and removed again between two snapshots,
    // which no entry would show.
    QStringList entries{u". "_qs + QString::number(QFileInfo(folder).lastModified().toMSecsSinceEpoch())};
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // An entry reads like "build.ninja 5120 1700000000000": relative path, size and time in
        // milliseconds. Changes of permissions alone do not show.
        entries << QDir(folder).relativeFilePath(info.filePath()) + u' ' + QString::number(info.size()) + u' '
                       + QString::number(info.lastModified().toMSecsSinceEpoch());
    }
    entries.sort();
    return entries;
}

// Makes missing parent folders and replaces an existing file. A failure aborts the run, since the
// test would go on with a wrong setup.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Tells the same file from another with equal content: moving a file within a file system keeps
// its inode, writing a new one beside it does not. 0 stands for a file that cannot be examined.
ino_t inodeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

QString sha256Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The processes whose executable lies under `prefix` (a file path matches itself only).
QList<qint64> processesRunning(const QString &prefix)
{
    QList<qint64> found;
    const QStringList entries = QDir(u"/proc"_qs).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        // Process folders have numbers for names; the other entries of /proc, such as "sys", fail
        // the conversion and are passed over.
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        // The link resolves to the path of the running executable. It is empty for a process that
        // has just ended or may not be examined.
        const QString executable = QFileInfo(u"/proc/"_qs + entry + u"/exe"_qs).symLinkTarget();
        // The slash keeps neighbours apart: the prefix "/t/velnora" matches itself and
        // "/t/velnora/x", but not "/t/velnora.previous/velnora".
        if (!executable.isEmpty() && (executable == prefix || executable.startsWith(prefix + u'/')))
            found.append(pid);
    }
    return found;
}

QByteArray environmentValue(qint64 pid, const QByteArray &name)
{
    // The kernel lists the variables the process was started with, separated by null bytes.
    for (const QByteArray &pair : readFile(u"/proc/%1/environ"_qs.arg(pid)).split('\0')) {
        // The equals sign belongs to the match, so that asking for HOME does not return the value
        // of a longer name such as HOMEPAGE.
        if (pair.startsWith(name + '='))
            return pair.mid(name.size() + 1);
    }
    return {};
}

QMap<QString, QString> desktopEntryKeys(const QString &path)
{
    QMap<QString, QString> keys;
    const QList<QByteArray> lines = readFile(path).split('\n');
    for (const QByteArray &line : lines) {
        // Splits at the first equals sign, so a value may hold more of them. Lines without one,
        // such as the group header, are left out.
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            keys.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    return keys;
}

// A CMake tree of a moment with the panel's install and package rules; its "velnora" is a
// script that prints the build number it was built with.
struct FakeTree {
    // The stamp gets its number when the tree is configured, and out/velnora is copied from it
    // when the tree is built. A tree configured anew but not rebuilt therefore still holds the old
    // executable. LANGUAGES NONE spares the search for a compiler.
    FakeTree()
    {
        writeFile(source + u"/CMakeLists.txt"_qs, R"(cmake_minimum_required(VERSION 3.25)
project(velnora VERSION 3.4.5 LANGUAGES NONE)
set(VELNORA_BUILD_NUMBER "1" CACHE STRING "")
set(VELNORA_RELEASE_HOST "releases.example.test" CACHE STRING "")
set(VELNORA_RELEASE_PATH "owner/releases" CACHE STRING "")
file(CONFIGURE OUTPUT stamp CONTENT "#!/bin/sh
echo build @VELNORA_BUILD_NUMBER@
" @ONLY)
add_custom_command(OUTPUT out/velnora COMMAND ${CMAKE_COMMAND} -E make_directory out
    COMMAND ${CMAKE_COMMAND} -E copy stamp out/velnora DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/stamp)
add_custom_target(velnora ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/out/velnora)
install(PROGRAMS ${CMAKE_CURRENT_BINARY_DIR}/out/velnora DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME "velnora-${PROJECT_VERSION}-${VELNORA_BUILD_NUMBER}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)
)");
    }
    // May be called again on the same tree: the number on the command line replaces the cached
    // one, while what was built stays as it is.
    bool configure(int number)
    {
        const Run run = runProgram(u"cmake"_qs, {u"-S"_qs, source, u"-B"_qs, build, u"-G"_qs, u"Ninja"_qs,
                                                 u"-DCMAKE_BUILD_TYPE=Optimized"_qs,
                                                 u"-DVELNORA_BUILD_NUMBER=%1"_qs.arg(number)});
        if (run.exitCode != 0)
            qWarning("configuring the fake tree failed: %s", qPrintable(run.error));
        return run.exitCode == 0;
    }
    bool buildIt()
    {
        const Run run = runProgram(u"cmake"_qs, {u"--build"_qs, build});
        return run.exitCode == 0;
    }
    // The tree's compile_commands.json, with the executable's and the library's compilations
    // under the given flags (none listed for empty flags).
    void listCompilations(const QString &mainFlags, const QString &libraryFlags)
    {
        // Adds one entry per compilation. Empty flags add none, which is how a row leaves out the
        // library.
        QJsonArray commands;
        const auto add = [&](const QString &flags, const QString &object, const QString &file) {
            if (flags.isEmpty())
                return;
            // The flags stand in the middle of a realistic command, so the script has to find them
            // among others.
            commands.append(QJsonObject{{u"directory"_qs, build},
                                        {u"command"_qs, u"/usr/bin/c++ -DQT_NO_DEBUG -Isrc -fcoroutines %1 -Wall -o %2 -c %3"_qs
                                                            .arg(flags, object, source + file)},
                                        {u"file"_qs, source + file}});
        };
        // Only the panel's own compilations count.
        add(u"-O0"_qs, u"CMakeFiles/velnora_standin.dir/tools/standin_server/standin_server.cpp.o"_qs,
            u"/tools/standin_server/standin_server.cpp"_qs);
        add(mainFlags, u"CMakeFiles/velnora.dir/src/main.cpp.o"_qs, u"/src/main.cpp"_qs);
        add(libraryFlags, u"CMakeFiles/velnora_lib.dir/src/core/update/update_service.cpp.o"_qs,
            u"/src/core/update/update_service.cpp"_qs);
        writeFile(build + u"/compile_commands.json"_qs, QJsonDocument(commands).toJson(QJsonDocument::Indented));
    }

    // The order of the three members matters: the two paths are initialised from dir, which must
    // exist by then.
    QTemporaryDir dir;
    QString source = dir.filePath(u"source"_qs);
    QString build = dir.filePath(u"build"_qs);
};

// A private HOME (the panel's data in the XDG data folder, as users have it) with one
// installation folder in it; whatever still runs from it is ended when the test ends.
struct InstallFixture {
    InstallFixture() : env(TestEnvironment::AppData::unset) {}
    ~InstallFixture()
    {
        // Runs before env is destroyed, so the folder still exists and its path can be resolved.
        // /proc shows resolved paths, so an unresolved prefix could match nothing.
        for (const qint64 pid : processesRunning(QFileInfo(env.root()).canonicalFilePath()))
            ::kill(pid_t(pid), SIGKILL);
    }

    // Read from the environment at each call, so it follows a test that sets another HOME.
    QString home() const { return qEnvironmentVariable("HOME"); }
    QString entry() const { return env.userDataFolder() + u"/applications/"_qs + appId + u".desktop"_qs; }
    // The scalable icon comes first and the 192 pixel one second; the tests pick them by position.
    QStringList icons() const
    {
        const QString hicolor = env.userDataFolder() + u"/icons/hicolor/"_qs;
        return {hicolor + u"scalable/apps/"_qs + appId + u".svg"_qs, hicolor + u"192x192/apps/"_qs + appId + u".png"_qs};
    }
    bool install()
    {
        const Run run = installScript({u"--build"_qs, treeDir, folder});
        if (run.exitCode != 0)
            qWarning("install.sh failed: %s", qPrintable(run.error));
        return run.exitCode == 0;
    }

    // Must stay ahead of folder, whose initial value is built from env.root().
    TestEnvironment env;
    // A blank in the name: the desktop entry must quote it.
    QString folder = env.root() + u"/home/Uygulamalar/VELNORA Panel"_qs;
};

} // namespace

// Runs the project's shell scripts against temporary folders and judges them by exit code, message
// and what lies on disk. The release package is made once in initTestCase() and shared by the
// tests that apply or inspect it; the tests of refusals and of the release build use small trees
// of their own. A test that installs has its own InstallFixture, so no installation carries over
// to the next.
class TestInstallation : public QObject {
    Q_OBJECT
private:
    QTemporaryDir releaseFolder_;
    // Stays empty when the tree is not an Optimized one; the tests that need the package test for
    // that and skip.
    QString package_;
    // The JSON that release.sh printed for the package: version, build number, checksum and size.
    QJsonObject manifestEntry_;
    QTemporaryDir certificateFolder_;

private slots:
    void initTestCase()
    {
        // The forced failure below makes the panel abort: no core files.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        // Checked first, so that an unbuilt tree gives one clear message instead of a failure in
        // each test.
        QVERIFY2(QFileInfo(treeDir + u"/velnora"_qs).isExecutable(), "the tree's velnora is not built");
        // release.sh packages only a tree that compiles the panel as users get it.
        if (QStringLiteral(VELNORA_TREE_BUILD_TYPE) != u"Optimized")
            return;

        const Run run = releaseScript({u"--build"_qs, treeDir, u"--output"_qs, releaseFolder_.path(),
                                       QStringLiteral(VELNORA_BUILD_NUMBER)});
        QVERIFY2(run.exitCode == 0, qPrintable(run.error));
        QJsonParseError parseError;
        manifestEntry_ = QJsonDocument::fromJson(run.out, &parseError).object();
        // The whole of standard output must be one JSON document. A stray line of build output
        // there would break whoever reads the entry.
        QVERIFY2(parseError.error == QJsonParseError::NoError, run.out.constData());
        // The name follows from version and number: 3.4.5 with build 6 gives velnora-3.4.5-6.zip.
        package_ = releaseFolder_.path() + u"/velnora-%1-%2.zip"_qs.arg(QStringLiteral(VELNORA_BUILD_VERSION),
                                                                         QStringLiteral(VELNORA_BUILD_NUMBER));
        QVERIFY(QFile::exists(package_));
    }

    // The folder holds the executable and the marker only; the desktop entry and the icons are
    // the user's. A second install into the same folder replaces it whole.
    void installsForTheUser()
    {
        InstallFixture f;
        QVERIFY(f.install());
        QCOMPARE(entriesOf(f.folder), (QStringList{marker, u"velnora"_qs}));
        // Qt gives each class of user one hexadecimal digit: owner, current user, group, others.
        // 0x7755 is thus the usual rwxr-xr-x.
        QCOMPARE(QFile::permissions(f.folder + u"/velnora"_qs) & 0x7777, QFileDevice::Permissions(0x7755));
        // A stripped executable has no .symtab section; readelf lists the sections that are there.
        const Run sections = runProgram(u"readelf"_qs, {u"-S"_qs, u"-W"_qs, f.folder + u"/velnora"_qs});
        QCOMPARE(sections.exitCode, 0);
        QVERIFY2(!sections.out.contains(".symtab"), "the installed executable is not stripped");
        // The new content is collected beside the target first; the helper folder must not remain
        // after success.
        QVERIFY(!QFile::exists(f.folder + u".staging"_qs));

        // The whole map is compared, so an additional or a missing key fails too. The quotes
        // around the Exec path are there for the blank in the folder's name.
        QCOMPARE(desktopEntryKeys(f.entry()),
                 (QMap<QString, QString>{{u"Type"_qs, u"Application"_qs},
                                         {u"Name"_qs, u"VELNORA"_qs},
                                         {u"Exec"_qs, u"\""_qs + f.folder + u"/velnora\""_qs},
                                         {u"Icon"_qs, appId},
                                         {u"Categories"_qs, u"Office;"_qs},
                                         {u"StartupWMClass"_qs, u"VELNORA"_qs},
                                         {u"Terminal"_qs, u"false"_qs}}));
        // The validator can print warnings and still exit with 0, so silence is asked for as well.
        const Run validation = runProgram(u"desktop-file-validate"_qs, {f.entry()});
        QVERIFY2(validation.exitCode == 0 && validation.out.trimmed().isEmpty(),
                 (validation.out + validation.error.toUtf8()).constData());
        QCOMPARE(readFile(f.icons().at(0)), readFile(sourceDir + u"/assets/branding/velnora_favicon_square.svg"_qs));
        QCOMPARE(readFile(f.icons().at(1)), readFile(sourceDir + u"/assets/branding/velnora_favicon_square.png"_qs));

        // Stands for a library that an older version shipped. A copy over the existing folder
        // would leave it; a replacement of the folder does not.
        QFile stale(f.folder + u"/libold.so"_qs);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        QVERIFY(f.install());
        QCOMPARE(entriesOf(f.folder), (QStringList{marker, u"velnora"_qs}));
        QVERIFY(!QFile::exists(f.folder + u".previous"_qs));
    }

    // What an update would move aside or could not replace, the panel's data and the desktop's
    // folders are refused before anything is created anywhere.
    void refusesFolders_data()
    {
        // The kind picks a branch of the setup below, and the reason is a part of the message the
        // script must give. A wrong refusal would exit with the same code, so the text is what
        // tells them apart.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not empty, no marker") << "unmarked" << "is not empty and is not a VELNORA installation";
        QTest::newRow("symbolic link") << "link" << "is a symbolic link";
        QTest::newRow("the empty home folder") << "home" << "choose a folder of its own";
        QTest::newRow("holds the data folder") << "data parent" << "choose a folder of its own";
        QTest::newRow("the panel's data folder, not made yet") << "data" << "is the panel's data folder";
        QTest::newRow("in the panel's data folder") << "in data" << "is in the panel's data folder";
        QTest::newRow("in APPDATA's data folder") << "in roaming" << "is in the panel's data folder";
        QTest::newRow("LOCALAPPDATA's data folder") << "local" << "is the panel's data folder";
        QTest::newRow("removing from the panel's data folder") << "remove in data" << "is in the panel's data folder";
        QTest::newRow("the applications folder, not made yet") << "applications" << "is the desktop's applications folder";
        QTest::newRow("in the icons folder") << "icons" << "is in the desktop's icons folder";
        QTest::newRow("a quoted tilde") << "tilde" << "starts with ~";
        QTest::newRow("a % in the name") << "percent" << "holds a %";
        QTest::newRow("system folder through a link") << "system" << "is a system folder";
        QTest::newRow("a file") << "file" << "is not a folder";
        QTest::newRow("parent not writable") << "read-only parent" << "is not writable";
        QTest::newRow("a build folder not configured, new parents") << "unconfigured" << "is not a configured build folder";
        QTest::newRow("removing an unmarked folder") << "remove unmarked" << "is not a VELNORA installation";
    }
    void refusesFolders()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        InstallFixture f;
        const QString root = f.env.root();
        const QString data = f.env.userDataFolder() + u"/VELNORA"_qs;
        QString folder = root + u"/target"_qs;
        QStringList arguments{u"--build"_qs, treeDir};
        // Made for each row, since several kinds need a folder that is acceptable but for the one
        // thing they test.
        QDir().mkpath(root + u"/empty"_qs);
        // Not made for "data", which checks that the script knows the folder by its path before it
        // exists.
        if (kind != u"data")
            QDir().mkpath(data);
        if (kind == u"data") {
            folder = data;
        } else if (kind == u"in data" || kind == u"remove in data") {
            folder = data + u"/Kurulum"_qs;
            if (kind == u"remove in data") {
                // An installation an earlier script made there.
                writeFile(folder + u"/"_qs + marker, {});
                arguments = QStringList{u"--remove"_qs};
            }
        } else if (kind == u"in roaming") {
            // With APPDATA set, the data folder lies below it, so the script must refuse a folder
            // there too and not just the one in the XDG folder.
            f.env.setVariable("APPDATA", QFile::encodeName(root + u"/AppData/Roaming"_qs));
            folder = root + u"/AppData/Roaming/VELNORA/Kurulum"_qs;
        } else if (kind == u"local") {
            f.env.setVariable("LOCALAPPDATA", QFile::encodeName(root + u"/AppData/Local"_qs));
            folder = root + u"/AppData/Local/VELNORA"_qs;
        } else if (kind == u"applications") {
            // Not made beforehand either; the path alone must be enough for the refusal.
            folder = f.env.userDataFolder() + u"/applications"_qs;
        } else if (kind == u"icons") {
            folder = f.env.userDataFolder() + u"/icons/VELNORA"_qs;
        } else if (kind == u"tilde") {
            // Passed quoted: no shell expanded it, and it is relative to the working folder.
            folder = u"~/velnora"_qs;
        } else if (kind == u"percent") {
            // In the Exec line of a desktop entry a % starts a field code, so such a path could
            // not be started as written.
            folder = root + u"/Uygulamalar %41"_qs;
        } else if (kind == u"unconfigured") {
            // The target's parents do not exist, so the snapshot shows whether the script made
            // them before it looked at the build folder.
            arguments = QStringList{u"--build"_qs, root + u"/empty"_qs};
            folder = root + u"/yeni/klasor/velnora"_qs;
        } else if (kind == u"unmarked" || kind == u"remove unmarked") {
            // One foreign file is enough to make the folder somebody else's, for installing as
            // well as for removing.
            QDir().mkpath(folder);
            QFile note(folder + u"/notlar.txt"_qs);
            QVERIFY(note.open(QIODevice::WriteOnly));
            note.close();
            if (kind == u"remove unmarked")
                arguments = QStringList{u"--remove"_qs};
        } else if (kind == u"link") {
            // The link leads to an empty folder that would be accepted, so being a link is the
            // sole reason left.
            QVERIFY(QFile::link(root + u"/empty"_qs, folder));
        } else if (kind == u"home") {
            // Even an empty home folder: an update would move it aside.
            folder = root + u"/empty"_qs;
            f.env.setVariable("HOME", QFile::encodeName(folder));
        } else if (kind == u"data parent") {
            // The data folder lies further down in .local, so moving this folder aside would take
            // the data with it.
            folder = f.home() + u"/.local"_qs;
        } else if (kind == u"system") {
            // The path does not look like a system folder until the link is resolved:
            // root/system/velnora-install-test is really /usr/velnora-install-test.
            QVERIFY(QFile::link(u"/usr"_qs, root + u"/system"_qs));
            folder = root + u"/system/velnora-install-test"_qs;
        } else if (kind == u"file") {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
        } else if (kind == u"read-only parent") {
            // Permission bits do not stop root, so the refusal could not be provoked.
            if (::geteuid() == 0)
                QSKIP("root may write to every folder");
            QVERIFY(QFile::setPermissions(root + u"/empty"_qs, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            folder = root + u"/empty/velnora"_qs;
        }
        // Taken after the setup and before the script, so that a difference can come from the
        // script alone.
        const QStringList before = snapshotOf(root);
        // The working folder matters for the quoted tilde: a script that took it literally would
        // make a folder "~" in root, where the snapshot sees it.
        const Run run = installScript(arguments << folder, root);
        // Given back before the first check can return, for every row, since the temporary folder
        // could not be cleared otherwise.
        QFile::setPermissions(root + u"/empty"_qs, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.error.contains(reason), qPrintable(run.error));
        // One line and no more: the refusal is a single message without output of failed commands
        // around it.
        QCOMPARE(run.error.count(u'\n'), 1);
        QCOMPARE(snapshotOf(root), before);
        // The one target that lies outside root, where the snapshots do not reach.
        QVERIFY(!QFile::exists(u"/usr/velnora-install-test"_qs));
    }

    // Removal takes the folder, the updater's copies beside it, and the entry and the icons
    // when the entry starts this installation; it leaves the panel's own data.
    void removalKeepsThePanelsData_data()
    {
        QTest::addColumn<bool>("entryOfAnother");
        QTest::newRow("the entry starts this installation") << false;
        QTest::newRow("the entry starts another installation") << true;
    }
    void removalKeepsThePanelsData()
    {
        QFETCH(bool, entryOfAnother);
        InstallFixture f;
        QVERIFY(f.install());
        QByteArray entry = readFile(f.entry());
        if (entryOfAnother) {
            // As an installation into another folder leaves it.
            const QByteArray exec = "Exec=" + desktopEntryKeys(f.entry()).value(u"Exec"_qs).toUtf8() + '\n';
            QVERIFY(entry.contains(exec));
            entry.replace(exec, "Exec=" + QFile::encodeName(f.env.root()) + "/home/velnora/velnora\n");
            writeFile(f.entry(), entry);
        }
        const QString data = f.env.userDataFolder() + u"/VELNORA"_qs;
        QDir().mkpath(data);
        QFile settings(data + u"/settings.json"_qs);
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("{}");
        settings.close();
        // The folders an update can leave beside an installation, each with something in it, so
        // removing an empty folder would not do.
        for (const QString &suffix : {u".previous"_qs, u".failed"_qs, u".staging"_qs})
            QVERIFY(QDir().mkpath(f.folder + suffix + u"/eski"_qs));

        const Run run = installScript({u"--remove"_qs, f.folder});
        QVERIFY2(run.exitCode == 0, qPrintable(run.error));
        for (const QString &suffix : {QString(), u".previous"_qs, u".failed"_qs, u".staging"_qs})
            QVERIFY2(!QFile::exists(f.folder + suffix), qPrintable(suffix));
        // An entry of another installation must survive byte for byte. In the other row the
        // expected empty array means that the file is gone.
        QCOMPARE(readFile(f.entry()), entryOfAnother ? entry : QByteArray());
        // The icons are shared by the installations, so they go or stay together with the entry.
        for (const QString &icon : f.icons())
            QCOMPARE(QFile::exists(icon), entryOfAnother);
        QCOMPARE(readFile(data + u"/settings.json"_qs), QByteArray("{}"));
    }

    // A build folder is installed from without being written to, so a read-only one serves as
    // well. Root writes through the permissions: what counts is that nothing in the tree
    // changed, not that a write failed.
    void installsFromATreeItCannotWriteTo()
    {
        InstallFixture f;
        FakeTree tree;
        QVERIFY(tree.configure(7));
        QVERIFY(tree.buildIt());
        // The tree loses its write permission after the build and before the snapshot, so the
        // snapshot describes exactly what the script meets.
        QCOMPARE(runProgram(u"chmod"_qs, {u"-R"_qs, u"a-w"_qs, tree.build}).exitCode, 0);
        const QStringList before = snapshotOf(tree.build);
        const Run run = installScript({u"--build"_qs, tree.build, f.folder});
        // Restored before the checks, so the tree can be deleted even if one fails. Changing
        // permissions does not touch modification times, which lets the last comparison hold.
        QCOMPARE(runProgram(u"chmod"_qs, {u"-R"_qs, u"u+w"_qs, tree.build}).exitCode, 0);
        QVERIFY2(run.exitCode == 0, qPrintable(run.error));
        QCOMPARE(entriesOf(f.folder), (QStringList{marker, u"velnora"_qs}));
        // The fake executable prints its number, so its text proves which build was installed.
        QCOMPARE(readFile(f.folder + u"/velnora"_qs), QByteArray("#!/bin/sh\necho build 7\n"));
        QVERIFY(QFile::exists(f.entry()));
        QCOMPARE(snapshotOf(tree.build), before);
    }

    // A configured tree is built before it is packaged: one configured anew with another build
    // number since its last build ships what the new configuration builds.
    void releaseBuildsTheTreeItPackages()
    {
        FakeTree tree;
        QVERIFY(tree.configure(5));
        QVERIFY(tree.buildIt());
        // From here the stamp says 6 while the built executable still says 5. Packaging without a
        // build would ship the 5.
        QVERIFY(tree.configure(6));
        // Supplies the list release.sh checks; the fake tree compiles nothing and so gets none
        // from its own rules.
        tree.listCompilations(u"-O2 -DNDEBUG"_qs, u"-O2 -DNDEBUG"_qs);
        QTemporaryDir output;
        const Run run = releaseScript({u"--build"_qs, tree.build, u"--output"_qs, output.path(), u"6"_qs});
        QVERIFY2(run.exitCode == 0, qPrintable(run.error));
        // The version comes from the fake project and not from the panel's sources, which shows
        // that the script asks the tree.
        const QJsonObject entry = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(entry.value(u"version"_qs).toString(), u"3.4.5"_qs);
        QCOMPARE(entry.value(u"build"_qs).toInt(), 6);
        // With -p, unzip writes the file to standard output, so nothing has to be unpacked to
        // disk.
        const Run unpacked = runProgram(u"unzip"_qs, {u"-p"_qs, output.path() + u"/velnora-3.4.5-6.zip"_qs, u"velnora"_qs});
        QCOMPARE(unpacked.out, QByteArray("#!/bin/sh\necho build 6\n"));
    }

    // A tree whose build does not compile the panel as users get it makes no package; the
    // reason is the last line.
    void releaseRefusesAnUnoptimisedTree_data()
    {
        QTest::addColumn<QString>("mainFlags");
        QTest::addColumn<QString>("libraryFlags");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("reason");
        // Each row breaks one condition and keeps the others, and the reason names the compilation
        // at fault.
        QTest::newRow("the executable at -O0") << "-O0 -DNDEBUG" << "-O2 -DNDEBUG" << true
                                               << "CMakeFiles/velnora.dir/src/main.cpp.o is compiled without -O2 and -DNDEBUG";
        QTest::newRow("the library with assertions")
            << "-O2 -DNDEBUG" << "-O2" << true
            << "CMakeFiles/velnora_lib.dir/src/core/update/update_service.cpp.o is compiled without -O2 and -DNDEBUG";
        // Compilers take the last optimisation level given, so "-O2 -DNDEBUG -O0" means -O0.
        // Looking for -O2 somewhere in the line is not enough.
        QTest::newRow("a later level overrides -O2") << "-O2 -DNDEBUG -O0" << "-O2 -DNDEBUG" << true
                                                     << "main.cpp.o is compiled without -O2 and -DNDEBUG";
        // The empty flags leave out the library's entry; a compilation that is not listed must not
        // count as a good one.
        QTest::newRow("no library compilation listed") << "-O2 -DNDEBUG" << "" << true
                                                       << "no compilation of velnora_lib is listed";
        QTest::newRow("no compile_commands.json") << "" << "" << false << "has no compile_commands.json";
    }
    void releaseRefusesAnUnoptimisedTree()
    {
        QFETCH(QString, mainFlags);
        QFETCH(QString, libraryFlags);
        QFETCH(bool, listed);
        QFETCH(QString, reason);
        FakeTree tree;
        QVERIFY(tree.configure(5));
        QVERIFY(tree.buildIt());
        // Without this call the build folder has no list at all, which is the last row's case.
        if (listed)
            tree.listCompilations(mainFlags, libraryFlags);
        QTemporaryDir output;
        const Run run = releaseScript({u"--build"_qs, tree.build, u"--output"_qs, output.path(), u"5"_qs});
        QCOMPARE(run.exitCode, 1);
        // The script may print other lines first, such as those of the build, so the last one is
        // judged. The prefix shows that it is the script's own message.
        const QString last = run.error.trimmed().split(u'\n').last();
        QVERIFY2(last.startsWith(u"release.sh: "_qs) && last.contains(reason), qPrintable(run.error));
        // No package may be left behind, not even a partial one, as it could be taken for a
        // release.
        QCOMPARE(entriesOf(output.path()), QStringList());
    }

    // The zip the updater applies: the executable alone at its root, executable, and the entry
    // for the manifest with what the executable carries.
    void makesTheReleasePackage()
    {
        if (package_.isEmpty())
            QSKIP("the release package is made from an Optimized tree only");
        // With -Z, unzip prints the archive's listing with the stored permissions.
        const Run listing = runProgram(u"unzip"_qs, {u"-Z"_qs, package_});
        QCOMPARE(listing.exitCode, 0);
        QStringList files;
        for (const QByteArray &line : listing.out.split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            // An entry has nine fields: mode, version, system, size, type, method, date, time and
            // name. The first character tells files, folders and links from the header and the
            // summary line.
            if (fields.size() >= 9 && (line.startsWith('-') || line.startsWith('d') || line.startsWith('l'))) {
                files << QString::fromUtf8(fields.last());
                QCOMPARE(fields.first(), QByteArray("-rwxr-xr-x"));
            }
        }
        // Also rules out a folder around the executable, since folders would be listed as well.
        QCOMPARE(files, QStringList{u"velnora"_qs});

        const QByteArray bytes = readFile(package_);
        QCOMPARE(manifestEntry_.value(u"version"_qs).toString(), QStringLiteral(VELNORA_BUILD_VERSION));
        QCOMPARE(manifestEntry_.value(u"build"_qs).toInteger(), QByteArray(VELNORA_BUILD_NUMBER).toLongLong());
        // Computed here from the zip's bytes, independently of the script, because the updater
        // compares the download with this value.
        QCOMPARE(manifestEntry_.value(u"sha256"_qs).toString(), sha256Of(bytes));
        QCOMPARE(manifestEntry_.value(u"size"_qs).toInteger(), qint64(bytes.size()));
        // QJsonObject returns its keys sorted. The list is complete, so the download address is
        // known to be absent and is added below.
        QCOMPARE(manifestEntry_.keys(), (QStringList{u"build"_qs, u"sha256"_qs, u"size"_qs, u"version"_qs}));

        // With a download address it is a release the panel accepts, of exactly its own version.
        QJsonObject manifest = manifestEntry_;
        // The host of the address is the same as the one passed to fromJson().
        manifest.insert(u"downloadUrl"_qs, u"https://updates.example.test/velnora.zip"_qs);
        const UpdateInfo release = UpdateInfo::fromJson(manifest, u"updates.example.test"_qs);
        QCOMPARE(release.version.compareTo(AppVersion::parse(QStringLiteral(VELNORA_BUILD_VERSION),
                                                             QByteArray(VELNORA_BUILD_NUMBER).toInt())),
                 0);

        // A number one higher than the tree's must be refused: the executable carries its own
        // number, and the manifest would otherwise promise another.
        const Run otherNumber = releaseScript({u"--build"_qs, treeDir, u"--output"_qs, releaseFolder_.path() + u"/x"_qs,
                                               QString::number(QByteArray(VELNORA_BUILD_NUMBER).toInt() + 1)});
        QCOMPARE(otherNumber.exitCode, 1);
        QVERIFY2(otherNumber.error.contains(u"was built with build number"_qs), qPrintable(otherNumber.error));
    }

    // The release applied by the real updater script to an installation, handed over as the
    // panel hands it over, with a stand-in for the panel that the test ends itself.
    void appliesTheReleaseToTheInstallation_data()
    {
        QTest::addColumn<bool>("newStarts");
        QTest::newRow("the new version starts") << true;
        QTest::newRow("the new version does not start") << false;
    }
    void appliesTheReleaseToTheInstallation()
    {
        QFETCH(bool, newStarts);
        if (package_.isEmpty())
            QSKIP("the release package is made from an Optimized tree only");
        InstallFixture f;
        QVERIFY(f.install());
        // Resolved because the path is later compared with the executables in /proc.
        const QString folder = QFileInfo(f.folder).canonicalFilePath();
        const QString application = folder + u"/velnora"_qs;
        // Remembered so that the checks below can tell the old executable from the new one even
        // where their contents are equal, as they may be here.
        const ino_t installed = inodeOf(application);

        const QString updater = UpdateInstaller::updaterFolder();
        QDir().mkpath(updater);
        const QString script = updater + u"/apply_update.sh"_qs;
        QVERIFY(QFile::copy(u":/assets/updater/apply_update.sh"_qs, script));
        // A file copied out of the Qt resources arrives read-only, so the usual permissions are
        // set explicitly.
        QVERIFY(QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        // The file by which the script reports that it has accepted the hand-over and waits for
        // the panel to end.
        const QString signal = updater + u"/ready-test.signal"_qs;

        QProcess panel;
        // A plain sleep is enough for the panel: the script needs a process id that exists and
        // then goes away.
        panel.start(u"/bin/sleep"_qs, {u"600"_qs});
        QVERIFY(panel.waitForStarted());
        UpdateInfo release;
        release.version = AppVersion::parse(manifestEntry_.value(u"version"_qs).toString(),
                                            manifestEntry_.value(u"build"_qs).toInt());
        release.sha256 = manifestEntry_.value(u"sha256"_qs).toString();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The script passes its environment on to the version it starts. Qt aborts when the named
        // platform plugin does not exist, which makes that start fail; "offscreen" needs no
        // display.
        environment.insert(u"QT_QPA_PLATFORM"_qs, newStarts ? u"offscreen"_qs : u"velnora-no-such-platform"_qs);
        QProcess handOff;
        handOff.setProcessEnvironment(environment);
        handOff.start(u"/bin/sh"_qs, QStringList{script} + UpdateInstaller::scriptArguments(
                                                               release, package_, application, updater + u"/logo.png"_qs,
                                                               signal, panel.processId(), false));
        // Waits for either outcome, so a script that refuses ends the wait at once and its message
        // can be shown.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(signal) || handOff.state() == QProcess::NotRunning, 20000);
        QVERIFY2(QFile::exists(signal), handOff.readAllStandardError().constData());
        // Only after the signal may the panel end, as with the real one. The wait then collects
        // the ended child, whose process id would otherwise linger.
        panel.kill();
        QVERIFY(panel.waitForFinished());
        QVERIFY(handOff.waitForFinished(60000));
        const QByteArray log = readFile(updater + u"/apply_update.log"_qs);

        // Holds for both rows: the update and the way back each leave a complete installation and
        // no half-made one beside it.
        QCOMPARE(entriesOf(folder), (QStringList{marker, u"velnora"_qs}));
        QVERIFY(!QFile::exists(folder + u".staging"_qs));
        if (!newStarts) {
            QCOMPARE(handOff.exitCode(), 1);
            QVERIFY2(log.contains("the new version did not start; the previous one is back"), log.constData());
            // The same inode means that the old folder was moved back, not copied or installed
            // again.
            QCOMPARE(inodeOf(application), installed);
            // The version that failed is kept beside the installation.
            QVERIFY(QFile::exists(folder + u".failed/velnora"_qs));
            QVERIFY(processesRunning(application).isEmpty());
            return;
        }
        QCOMPARE(handOff.exitCode(), 0);
        QVERIFY2(log.contains("started " + release.version.toString().toUtf8()), log.constData());
        // Together the two checks show an exchange of folders: another file is in place, and the
        // old one lies untouched in ".previous".
        QVERIFY(inodeOf(application) != installed);
        QCOMPARE(inodeOf(folder + u".previous/velnora"_qs), installed);
        const Run unpacked = runProgram(u"unzip"_qs, {u"-p"_qs, package_, u"velnora"_qs});
        // Compares with the executable taken from the zip, since the checksum in the manifest is
        // that of the zip itself.
        QCOMPARE(sha256Of(readFile(application)), sha256Of(unpacked.out));
        QCOMPARE(QFile::permissions(application) & 0x7777, QFileDevice::Permissions(0x7755));

        // The panel now runs from the folder, in the test's HOME; it is ended by its process id.
        const QList<qint64> running = processesRunning(application);
        // Exactly one: the script must not start the new version twice or leave a trial run
        // behind.
        QCOMPARE(running.size(), 1);
        const qint64 pid = running.first();
        // The process inherits the private HOME, so the started panel does not work on the data of
        // the user running the tests.
        QCOMPARE(QString::fromLocal8Bit(environmentValue(pid, "HOME")), f.home());
        QCOMPARE(environmentValue(pid, "QT_QPA_PLATFORM"), QByteArray("offscreen"));
        QCOMPARE(::kill(pid_t(pid), SIGTERM), 0);
        // The wait keeps the process from outliving the folder it runs from.
        QTRY_VERIFY_WITH_TIMEOUT(processesRunning(application).isEmpty(), 20000);
    }

    // The panel's own update service takes the release from the stand-in's feed over loopback
    // HTTPS and hands it to the real updater script, which accepts the installation.
    void updatesThroughTheUpdateService()
    {
        if (package_.isEmpty())
            QSKIP("the release package is made from an Optimized tree only");
        InstallFixture f;
        QVERIFY(f.install());
        const QString application = QFileInfo(f.folder).canonicalFilePath() + u"/velnora"_qs;
        const ino_t installed = inodeOf(application);

        const TestCertificates certificates = TestCertificates::create(certificateFolder_.path());
        standin::StandinServer server;
        const auto feed = standin::registerUpdateRoutes(server);
        // The feed is filled before the server starts, so no request can meet an incomplete
        // release.
        feed->version = manifestEntry_.value(u"version"_qs).toString();
        feed->build = manifestEntry_.value(u"build"_qs).toInt();
        feed->package = readFile(package_);
        QVERIFY(server.startTls(certificates.server, certificates.serverKey) != 0);

        UpdateService::Options options;
        // Client and server are set up from the same set of test certificates, made for this run.
        options.tls = certificates.clientConfiguration();
        UpdateService service(QUrl(server.origin() + u"/velnora/update/desktop/windows/latest.json"_qs), options);
        // Asks as version 0.0.0 with build 0, which is older than the release, so that the feed's
        // version counts as an update.
        const auto found = VELNORA_AWAIT(service.checkForUpdate(AppVersion::parse(u"0.0.0"_qs, 0)));
        QVERIFY(found.has_value());
        QCOMPARE(found->sha256, manifestEntry_.value(u"sha256"_qs).toString());
        const QString file = VELNORA_AWAIT(service.download(*found, {}));
        // The downloaded file must be the package byte for byte, as it is what the installer
        // passes to the script.
        QCOMPARE(readFile(file), feed->package);

        // Starts at -1 so that the later comparison with 0 also proves that endRun was called.
        int ended = -1;
        UpdateInstaller::Options handOff;
        handOff.applicationPath = application;
        // Replaces the end of the application by a note of the code. The test process has to live
        // on to look at the result.
        handOff.endRun = [&ended](int code) { ended = code; };
        UpdateInstaller installer(handOff);
        // The real script runs here and waits for this process to end, so an outcome without an
        // error means it accepted the package and the folder.
        const auto outcome = awaitResult(installer.launch(*found, file, false));
        QVERIFY(!outcome.error);
        QCOMPARE(ended, 0);
        // This process never ended, so the updater changed nothing.
        QCOMPARE(inodeOf(application), installed);
        QVERIFY(processesRunning(application).isEmpty());
    }
};

VELNORA_TEST_GUILESS_MAIN(TestInstallation)
#include "tst_installation.moc"
