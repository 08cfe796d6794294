/*
 * Sends text commands to a MultimediaCommandLayer and checks the codes it answers and, where a
 * test sound server is set, the sound that comes out. The command tests hand the layer their own
 * list of outputs; the playback tests build it without one and listen through SinkMonitor, which
 * records the sink from a child process. Positions in that recording serve as the clock: a test
 * notes the sample count, sends a command, waits for enough new samples and looks for loudness
 * after the noted position. The recording grows only while events are processed, hence the QTRY
 * waits.
 */
#include "core/platform/mci_command_layer.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>

using namespace velnora;

namespace {

constexpr int kRate = 8000; // samples a second on the monitor
// Compared strictly, against a 16-bit full scale of 32768: about one percent, so faint noise does
// not count as the alarm.
constexpr qint16 kLoud = 300;

// Listens on the test sink's monitor (parec) and keeps every sample it heard.
class SinkMonitor {
public:
    explicit SinkMonitor(const QString &sink)
    {
        // Connected before the start so that the first output is not missed. The handler writes to
        // bytes_, which is destroyed before process_, so the destructor must end the process while
        // both still exist.
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
            bytes_ += process_.readAllStandardOutput();
        });
        // Mono and two bytes a sample, so 16000 bytes are one second; samples(), sample() and the
        // time windows of the tests depend on this format.
        process_.start(QStringLiteral("parec"),
                       {QStringLiteral("--device=") + sink + QStringLiteral(".monitor"), QStringLiteral("--format=s16le"),
                        QStringLiteral("--rate=%1").arg(kRate), QStringLiteral("--channels=1"),
                        QStringLiteral("--latency-msec=20")});
    }
    ~SinkMonitor()
    {
        process_.kill();
        process_.waitForFinished();
    }
    bool started() { return process_.waitForStarted(); }
    // A half-received sample is left out: 5 bytes give 2 samples.
    qint64 samples() const { return bytes_.size() / 2; }
    qint16 sample(qint64 index) const
    {
        // Low byte first. The unsigned casts keep a low byte of 0x80 or more from spreading its
        // sign into the high one: D4 FE becomes 0xFED4, which is -300. The index must be below
        // samples().
        return qint16(quint8(bytes_[2 * index]) | (quint8(bytes_[2 * index + 1]) << 8));
    }
    // The first loud sample at or after `from`, or -1.
    qint64 firstLoud(qint64 from) const
    {
        for (qint64 i = std::max<qint64>(0, from); i < samples(); ++i) {
            if (std::abs(sample(i)) > kLoud)
                return i;
        }
        return -1;
    }
    // The loudest sample of every tenth of a second from `from`, for failure messages.
    QByteArray profile(qint64 from) const
    {
        QByteArray text;
        for (qint64 i = std::max<qint64>(0, from); i < samples(); i += kRate / 10) {
            int peak = 0;
            for (qint64 j = i; j < std::min(samples(), i + kRate / 10); ++j)
                peak = std::max(peak, std::abs(int(sample(j))));
            text += QByteArray::number(peak) + ' ';
        }
        return text;
    }
    // The end is exclusive. Samples not yet recorded count as silence, so wait until the recording
    // has passed `to` before relying on a false answer.
    bool loudBetween(qint64 from, qint64 to) const
    {
        const qint64 found = firstLoud(from);
        return found >= 0 && found < to;
    }

private:
    QProcess process_;
    QByteArray bytes_;
};

// QFile::copy does not overwrite, so an earlier file of that name is removed first. Files copied
// out of Qt resources are read-only, hence the permissions set afterwards.
QString copyAlarm(const QTemporaryDir &dir, const QString &name = QStringLiteral("alarm.mp3"))
{
    const QString path = dir.filePath(name);
    QFile::remove(path);
    QFile::copy(QStringLiteral(":/assets/audio/new-order-alert-v7.mp3"), path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

QString openCommand(const QString &path)
{
    return QStringLiteral("open \"%1\" type mpegvideo alias a").arg(path);
}

} // namespace

class TestMultimediaCommandLayer : public QObject {
    Q_OBJECT
private slots:
    // The bare word "open" in a row is replaced by the full open command for the copied file. Each
    // row starts with a fresh layer, which is why the leading "close a" fails.
    void answersTheCommands_data()
    {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QList<int>>("results"); // 0, or 1 for any failure
        QTest::newRow("the alarm's sequence")
            << QStringList{"close a", "open", "setaudio a volume to 500", "seek a to start", "play a repeat", "play a",
                           "stop a", "close a"}
            << QList<int>{1, 0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("an alias not open")
            << QStringList{"play a", "stop a", "seek a to start", "setaudio a volume to 3", "open", "play b"}
            << QList<int>{1, 1, 1, 1, 0, 1};
        QTest::newRow("closed is not open") << QStringList{"open", "close a", "play a", "open"} << QList<int>{0, 0, 1, 0};
        // After the good open each text must be refused: volume 1001 and -1 lie just outside the
        // range, the command word is case-sensitive, and a missing file does not open.
        QTest::newRow("other texts")
            << QStringList{"open", "pause a", "play a loop", "setaudio a volume to 1001", "setaudio a volume to -1",
                           "PLAY a", "", "open \"/nonexistent/alarm.mp3\" type mpegvideo alias b"}
            << QList<int>{0, 1, 1, 1, 1, 1, 1, 1};
    }
    void answersTheCommands()
    {
        QFETCH(QStringList, commands);
        QFETCH(QList<int>, results);
        QTemporaryDir dir;
        const QString path = copyAlarm(dir);
        // One default-constructed device makes the list non-empty, which is enough for open to
        // succeed on a machine without sound.
        MultimediaCommandLayer layer([] { return QList<QAudioDevice>{QAudioDevice()}; });
        QList<int> answered;
        for (const QString &command : commands) {
            const int result = layer.sendString(command == u"open" ? openCommand(path) : command);
            answered.append(result == 0 ? 0 : 1);
        }
        QCOMPARE(answered, results);
    }

    void withoutAnAudioOutputOpenFailsAndIsTriedAgain()
    {
        QTemporaryDir dir;
        const QString path = copyAlarm(dir);
        // Captured by reference, so the device appended later is seen by the same layer at its
        // next open.
        QList<QAudioDevice> outputs;
        MultimediaCommandLayer layer([&outputs] { return outputs; });
        QVERIFY(layer.sendString(openCommand(path)) != 0);
        QVERIFY(layer.sendString(QStringLiteral("play a")) != 0);
        outputs.append(QAudioDevice());
        // The failed open must not have left the alias behind, even now that an output exists.
        QCOMPARE(layer.sendString(QStringLiteral("close a")) == 0, false);
        QCOMPARE(layer.sendString(openCommand(path)), 0);
        QCOMPARE(layer.sendString(QStringLiteral("play a")), 0);
    }

    void anUnreadableFileFailsToOpen()
    {
        QTemporaryDir dir;
        const QString path = copyAlarm(dir);
        QFile::setPermissions(path, {});
        MultimediaCommandLayer layer([] { return QList<QAudioDevice>{QAudioDevice()}; });
        // Root can read the file in spite of its permissions, so the test tries a real open
        // instead of checking the user.
        if (QFile(path).open(QIODevice::ReadOnly))
            QSKIP("running with rights that read any file");
        QVERIFY(layer.sendString(openCommand(path)) != 0);
        QVERIFY(layer.sendString(openCommand(dir.path())) != 0); // a folder
    }

    // Real playback into the null sink of scripts/test-services.d/pulseaudio.sh.
    void playsRepeatsAndStops()
    {
        const QString sink = qEnvironmentVariable("VELNORA_TEST_PULSE_SINK");
        if (sink.isEmpty())
            QSKIP("no test sound server (run under scripts/with-test-services.sh)");
        QVERIFY2(!QMediaDevices::audioOutputs().isEmpty(), "Qt lists no audio output on the test sound server");
        QTemporaryDir dir;
        const QString path = copyAlarm(dir);
        SinkMonitor monitor(sink);
        QVERIFY(monitor.started());
        MultimediaCommandLayer layer;
        QCOMPARE(layer.sendString(openCommand(path)), 0);
        QCOMPARE(layer.sendString(QStringLiteral("setaudio a volume to 1000")), 0);

        // One play: sound, and silence once the 1.7-s sound is over.
        QTRY_VERIFY_WITH_TIMEOUT(monitor.samples() > kRate / 4, 10000);
        // Over a quarter of a second has been recorded by now, so the monitor is known to deliver
        // before anything is played. Taking the position before the command keeps earlier samples
        // out of the search.
        qint64 from = monitor.samples();
        QCOMPARE(layer.sendString(QStringLiteral("seek a to start")), 0);
        QCOMPARE(layer.sendString(QStringLiteral("play a")), 0);
        QTRY_VERIFY2_WITH_TIMEOUT(monitor.firstLoud(from) >= 0,
                                  (monitor.profile(from) + " err=" + layer.lastError(QStringLiteral("a")).toUtf8()).constData(), 15000);
        qint64 start = monitor.firstLoud(from);
        QTRY_VERIFY_WITH_TIMEOUT(monitor.samples() > start + 3 * kRate, 15000);
        // The window runs from 2.2 s to 3 s after the first loud sample, samples 17600 to 24000.
        // The sound ends near 13600, which leaves half a second for its tail.
        QVERIFY(!monitor.loudBetween(start + kRate * 22 / 10, start + 3 * kRate));

        // Repeating: still sounding after the sound's length.
        from = monitor.samples();
        layer.sendString(QStringLiteral("seek a to start"));
        QCOMPARE(layer.sendString(QStringLiteral("play a repeat")), 0);
        QTRY_VERIFY2_WITH_TIMEOUT(monitor.firstLoud(from) >= 0, monitor.profile(from - 4 * kRate).constData(), 15000);
        start = monitor.firstLoud(from);
        QTRY_VERIFY_WITH_TIMEOUT(monitor.samples() > start + 4 * kRate, 15000);
        // A single play would be silent from 2.2 s on, as checked above, so loudness here can only
        // come from the repeat.
        QVERIFY2(monitor.loudBetween(start + kRate * 22 / 10, start + 4 * kRate), monitor.profile(start).constData());

        // The alarm rings from memory: no media pipeline runs for it, whose streaming threads could
        // hold the UI thread inside the sound back end while a source is set. GStreamer names
        // each of them after its element or pad ("mpegaudioparse4", "audioQueue:src").
        static const QRegularExpression streaming(QStringLiteral(R"((:src|:sink)$|parse\d*$|^typefind)"));
        QStringList pipelineThreads;
        const QDir tasks(QStringLiteral("/proc/self/task"));
        // Linux lists one folder per thread here, with the thread's name in comm. This has to run
        // before the stop, while the alarm is still repeating.
        for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
            // A thread may end between the listing and the read; its name is then empty and
            // matches nothing.
            const QString name = comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QString();
            if (streaming.match(name).hasMatch())
                pipelineThreads.append(name);
        }
        QVERIFY2(pipelineThreads.isEmpty(), qPrintable(pipelineThreads.join(u", ")));

        // Stopped: silence.
        QCOMPARE(layer.sendString(QStringLiteral("stop a")), 0);
        const qint64 stopped = monitor.samples();
        QTRY_VERIFY_WITH_TIMEOUT(monitor.samples() > stopped + 2 * kRate, 15000);
        // Half a second is allowed for sound already buffered; the next 1.5 s must be silent.
        QVERIFY(!monitor.loudBetween(stopped + kRate / 2, stopped + 2 * kRate));
        QCOMPARE(layer.sendString(QStringLiteral("close a")), 0);
    }

    void aPlayerErrorIsMendedAtTheNextPlay()
    {
        const QString sink = qEnvironmentVariable("VELNORA_TEST_PULSE_SINK");
        if (sink.isEmpty())
            QSKIP("no test sound server (run under scripts/with-test-services.sh)");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("alarm.mp3"));
        {
            QFile broken(path);
            QVERIFY(broken.open(QIODevice::WriteOnly));
            // The file can be read but holds no audio, so open and play both answer 0 and the
            // failure only shows later, in lastError().
            broken.write(QByteArray(4096, '\x5a'));
        }
        SinkMonitor monitor(sink);
        QVERIFY(monitor.started());
        MultimediaCommandLayer layer;
        QCOMPARE(layer.sendString(openCommand(path)), 0); // readable, and an output exists
        QCOMPARE(layer.sendString(QStringLiteral("play a")), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!layer.lastError(QStringLiteral("a")).isEmpty(), 15000);

        // Same name, so the good file takes the broken one's place under the path already opened.
        // The alias is neither closed nor opened again: the next play alone must recover.
        copyAlarm(dir); // the file is good again
        QTRY_VERIFY_WITH_TIMEOUT(monitor.samples() > kRate / 4, 10000);
        const qint64 from = monitor.samples();
        layer.sendString(QStringLiteral("setaudio a volume to 1000"));
        layer.sendString(QStringLiteral("seek a to start"));
        QCOMPARE(layer.sendString(QStringLiteral("play a")), 0);
        QTRY_VERIFY_WITH_TIMEOUT(monitor.firstLoud(from) >= 0, 15000);
    }
};

VELNORA_TEST_MAIN(TestMultimediaCommandLayer)
#include "tst_multimedia_command_layer.moc"
