// The Optimized build type is what users run: its code must really be optimised and free of
// assertions, in this test's own translation unit and in the panel's.

#include "test_main.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// What a compile command leaves in force, as the compiler reads it: the last -O level, and
// whether NDEBUG is defined (the last of -DNDEBUG and -UNDEBUG).
struct Optimisation {
    // Stays empty when the command has no -O argument, which the check for -O2 then refuses.
    QString level;
    bool ndebug = false;
};

// Walks the arguments from left to right and lets each match overwrite the one before: "-O2
// -DNDEBUG -O0" first sets -O2, then ndebug, then -O0, and ends as level -O0 with ndebug true.
Optimisation optimisationOf(const QString &command)
{
    Optimisation flags;
    for (const QString &argument : command.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Keeps the whole argument, so -O, -O2 and -Os stay distinct for the exact comparison
        // later.
        if (argument.startsWith(QLatin1String("-O")))
            flags.level = argument;
        else if (argument == QLatin1String("-DNDEBUG"))
            flags.ndebug = true;
        else if (argument == QLatin1String("-UNDEBUG"))
            flags.ndebug = false;
    }
    return flags;
}

} // namespace

class TstBuildFlags : public QObject
{
    Q_OBJECT

private slots:
    void optimizedBuildsAreOptimisedWithoutAssertions()
    {
        // QSKIP returns from the method, so other build types do not reach the failures below,
        // which may well be compiled into them.
        if (QByteArrayLiteral(VELNORA_TEST_BUILD_TYPE) != "Optimized")
            QSKIP("not an Optimized build");
#ifndef __OPTIMIZE__
        // GCC and Clang predefine __OPTIMIZE__ when they optimise, so this line exists just in a
        // translation unit built without it.
        QFAIL("the Optimized build compiles without optimisation");
#endif
#ifndef NDEBUG
        QFAIL("the Optimized build compiles with assertions");
#endif
    }

    void readsTheFlagsInForce_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("ndebug");
        QTest::newRow("the build type's flags") << u"c++ -O2 -DNDEBUG -Wall -c a.cpp"_qs << u"-O2"_qs << true;
        QTest::newRow("a later level wins") << u"c++ -O2 -DNDEBUG -O0 -c a.cpp"_qs << u"-O0"_qs << true;
        QTest::newRow("an earlier level is overridden") << u"c++ -O0 -O2 -DNDEBUG -c a.cpp"_qs << u"-O2"_qs << true;
        QTest::newRow("NDEBUG undefined again") << u"c++ -O2 -DNDEBUG -UNDEBUG -c a.cpp"_qs << u"-O2"_qs << false;
    }
    void readsTheFlagsInForce()
    {
        QFETCH(QString, command);
        QFETCH(QString, level);
        QFETCH(bool, ndebug);
        const Optimisation flags = optimisationOf(command);
        QCOMPARE(flags.level, level);
        QCOMPARE(flags.ndebug, ndebug);
    }

    // Every compilation of the executable and of velnora_lib, as release.sh checks them.
    void thePanelIsCompiledWithTheBuildTypesFlags()
    {
        if (QByteArrayLiteral(VELNORA_TEST_BUILD_TYPE) != "Optimized")
            QSKIP("not an Optimized build");
        QFile file(QStringLiteral(VELNORA_TEST_COMPILE_COMMANDS));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        // The compile database is an array with one object per compilation. Text that does not
        // parse gives an empty array, and the two checks after the loop then fail.
        const QJsonArray commands = QJsonDocument::fromJson(file.readAll()).array();
        bool mainSeen = false;
        int libraryCommands = 0;
        for (const QJsonValue &entry : commands) {
            const QJsonObject compilation = entry.toObject();
            const QString command = compilation.value(QStringLiteral("command")).toString();
            // The target is told by the folder of its object file. The closing ".dir/" keeps
            // velnora and velnora_lib apart, and compilations of other targets, such as the tests,
            // are passed over.
            const bool library = command.contains(QLatin1String(" -o CMakeFiles/velnora_lib.dir/"));
            if (!library && !command.contains(QLatin1String(" -o CMakeFiles/velnora.dir/")))
                continue;
            if (compilation.value(QStringLiteral("file")).toString().endsWith(QLatin1String("/src/main.cpp")))
                mainSeen = true;
            if (library)
                ++libraryCommands;
            const Optimisation flags = optimisationOf(command);
            // Exact on purpose of the check: -O3 or a missing level fails just as -O0 does, and
            // the message shows the whole command.
            QVERIFY2(flags.level == QLatin1String("-O2"), qPrintable(command));
            QVERIFY2(flags.ndebug, qPrintable(command));
        }
        // Without these two checks the test would pass with nothing examined if the output folders
        // or the source path no longer matched.
        QVERIFY2(mainSeen, "no compile command for src/main.cpp");
        QVERIFY2(libraryCommands > 0, "no compile command of velnora_lib");
    }
};

VELNORA_TEST_GUILESS_MAIN(TstBuildFlags)
#include "tst_build_flags.moc"
