// The Optimized build type is what users run: its code must really be optimised and free of
// assertions, in this test's own translation unit and in the panel's.

#include "test_main.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

class TstBuildFlags : public QObject
{
    Q_OBJECT

private slots:
    void optimizedBuildsAreOptimisedWithoutAssertions()
    {
        if (QByteArrayLiteral(VELNORA_TEST_BUILD_TYPE) != "Optimized")
            QSKIP("not an Optimized build");
#ifndef __OPTIMIZE__
        QFAIL("the Optimized build compiles without optimisation");
#endif
#ifndef NDEBUG
        QFAIL("the Optimized build compiles with assertions");
#endif
    }

    void thePanelIsCompiledWithTheBuildTypesFlags()
    {
        if (QByteArrayLiteral(VELNORA_TEST_BUILD_TYPE) != "Optimized")
            QSKIP("not an Optimized build");
        QFile file(QStringLiteral(VELNORA_TEST_COMPILE_COMMANDS));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QJsonArray commands = QJsonDocument::fromJson(file.readAll()).array();
        QString mainCommand;
        for (const QJsonValue &entry : commands) {
            if (entry.toObject().value(QStringLiteral("file")).toString().endsWith(QStringLiteral("/src/main.cpp")))
                mainCommand = entry.toObject().value(QStringLiteral("command")).toString();
        }
        QVERIFY2(!mainCommand.isEmpty(), "no compile command for src/main.cpp");
        const QStringList arguments = mainCommand.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QVERIFY2(arguments.contains(QStringLiteral("-O2")), qPrintable(mainCommand));
        QVERIFY2(arguments.contains(QStringLiteral("-DNDEBUG")), qPrintable(mainCommand));
    }
};

VELNORA_TEST_GUILESS_MAIN(TstBuildFlags)
#include "tst_build_flags.moc"
