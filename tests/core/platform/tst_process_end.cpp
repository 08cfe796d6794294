// How a test or panel process ends: the status it was given, and nothing it wrote left behind in
// a buffer. The test runs itself as the child process.

#include "core/platform/process_end.h"
#include "test_main.h"

#include <QProcess>

#include <cstdio>

namespace {

const char *childMarker = "VELNORA_PROCESS_END_CHILD";

bool isChild()
{
    return qEnvironmentVariableIsSet(childMarker);
}

} // namespace

class TestProcessEnd : public QObject {
    Q_OBJECT
private slots:
    // Child only: output still in the buffer, then a status of its own.
    void endsWithStatus()
    {
        if (!isChild())
            QSKIP("runs as the child of endsWithItsStatusAndKeepsItsOutput");
        std::fputs("half a line", stdout);
        velnora::endProcess(3);
    }

    // Child only: a failed check must make the test process fail.
    void failsAsTheChild()
    {
        if (!isChild())
            QSKIP("runs as the child of endsWithItsStatusAndKeepsItsOutput");
        QFAIL("failed in the child");
    }

    void endsWithItsStatusAndKeepsItsOutput_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("explicit status") << u"endsWithStatus"_qs << 3 << QByteArray("half a line");
        QTest::newRow("failed test") << u"failsAsTheChild"_qs << 1 << QByteArray("FAIL!  : TestProcessEnd::failsAsTheChild()");
    }

    void endsWithItsStatusAndKeepsItsOutput()
    {
        if (isChild())
            QSKIP("the parent's case");
        QFETCH(QString, function);
        QFETCH(int, status);
        QFETCH(QByteArray, output);

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childMarker), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {function});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray printed = child.readAll();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(printed.contains(output), printed.constData());
        QCOMPARE(child.exitCode(), status);
    }
};

VELNORA_TEST_GUILESS_MAIN(TestProcessEnd)
#include "tst_process_end.moc"
