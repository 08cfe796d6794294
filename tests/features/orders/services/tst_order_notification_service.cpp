#include "features/orders/services/windows_order_notification_service.h"

#include "await_result.h"
#include "core/platform/app_paths.h"
#include "core/platform/mci_command_layer.h"
#include "manual_clock.h"
#include "method_channel.h"
#include "test_environment.h"
#include "windows_notification_method_channel.h"
#include "test_main.h"

#include <QFile>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace std::chrono_literals;

namespace {

// Records every command string; "open" answers `openResult`, everything else 0.
class RecordingMci : public MciCommandInterface {
public:
    // The command is noted before it is answered, so an open that fails still shows in the list.
    // The failed-open row counts on this to see each new attempt.
    int sendString(const QString &command) override
    {
        commands.append(command);
        return command.startsWith(u"open ") ? openResult : 0;
    }
    QStringList commands;
    // Zero is success for MCI; a case sets another value to make the device refuse to open, and
    // can set it back midway.
    int openResult = 0;
};

// The native end of the plug-in channel: records the calls and answers them, failing the methods
// named in `failing` once each.
class FakeNativeSide {
public:
    // The handler captures `this` and writes into the lists of this object, so it must not stay
    // installed once the object is gone; the destructor takes it out.
    FakeNativeSide()
    {
        channel_.setMethodCallHandler([this](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
            // Recorded before the failure check, so a call that fails is also part of methods().
            // The expected lists of the retry case include it.
            calls.append({method, arguments});
            log.append(method);
            // removeOne() drops a single entry, so a method fails once and then works again;
            // naming it twice would fail two calls. The exception leaves through the coroutine's
            // task and reaches whoever awaits the call.
            if (failing.removeOne(method))
                throw MethodChannelError(QStringLiteral("failed"), method + QStringLiteral(" failed"));
            co_return QVariant();
        });
    }
    ~FakeNativeSide() { channel_.setMethodCallHandler({}); }

    QStringList methods() const
    {
        QStringList names;
        for (const auto &call : calls)
            names.append(call.first);
        return names;
    }
    QVariantMap lastToast() const
    {
        // Searches from the newest call back, so after several toasts the latest one counts.
        // Without a toast the map is empty and its values are invalid QVariants.
        for (auto it = calls.crbegin(); it != calls.crend(); ++it) {
            if (it->first == u"show_toast")
                return it->second.toMap();
        }
        return {};
    }
    // Calls the application side as the notification system would.
    void send(const QString &method, const QVariant &arguments)
    {
        // Waits until the application side has handled the event, so a test can check the effects
        // on the next line. The result is dropped.
        awaitResult(channel_.invokeMethod(method, arguments));
    }

    // Kept apart from `log`: a test may clear the log to watch only what follows and still read
    // the payload of an earlier toast from here.
    QList<std::pair<QString, QVariant>> calls;
    QStringList failing;
    QStringList log; // shared order of native calls and application callbacks

private:
    // Declared after the lists, so it is destroyed before them.
    MethodChannel channel_{QString::fromLatin1(kWindowsNotificationChannel), MethodChannel::Side::native};
};

// The %1 stays open here, because the path is known only once a service has made its copy;
// sendsTheAlarmCommands() fills it in.
const QString kOpen = QStringLiteral("open \"%1\" type mpegvideo alias velnoraOrderAlarm");
const QString kClose = QStringLiteral("close velnoraOrderAlarm");
const QString kSeek = QStringLiteral("seek velnoraOrderAlarm to start");
const QString kPlay = QStringLiteral("play velnoraOrderAlarm");
const QString kPlayRepeat = QStringLiteral("play velnoraOrderAlarm repeat");
const QString kStop = QStringLiteral("stop velnoraOrderAlarm");
// The value is in thousandths of full volume: a volume of 0.5 is expected as 500, and 1 as 1000.
QString volumeTo(int value)
{
    return QStringLiteral("setaudio velnoraOrderAlarm volume to %1").arg(value);
}

// Platform code and table name may be left out, which gives the toast cases an order without a
// table.
OrderPreview order(qint64 id, QString platform, QString customer, QString platformCode = {}, QString tableName = {})
{
    OrderPreview preview;
    preview.id = id;
    preview.platform = std::move(platform);
    preview.customer = std::move(customer);
    preview.platformCode = std::move(platformCode);
    preview.tableName = std::move(tableName);
    return preview;
}

} // namespace

// Each case declares the clock and the recorder before the service that refers to them, so the
// service is destroyed first.
class TestOrderNotificationService : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each case and each data row. The environment comes first, so that
    // whatever follows already works inside the test's own folders.
    void init()
    {
        environment_ = std::make_unique<TestEnvironment>();
        // Replaces the shared platform object, so a case does not go on with the one an earlier
        // case has used.
        WindowsNotificationPlatform::setInstance(std::make_unique<MethodChannelWindowsNotification>());
        native_ = std::make_unique<FakeNativeSide>();
    }
    // Runs after a failed case too, and takes things down in the reverse order of init().
    void cleanup()
    {
        native_.reset();
        environment_.reset();
    }

    // Steps: "init", "volume V", "start ID [MS]", "stop [ID]", "advance MS", "preview",
    // "open fails", "open works", and "mark", after which the recording starts afresh.
    void sendsTheAlarmCommands_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");
        const QString open = kOpen; // %1: the copy's path

        // No volume step comes first, so the 500 is the volume the service starts with, 0.5.
        QTest::newRow("open with a file") << QStringList{"init"} << QStringList{kClose, open, volumeTo(500)};
        // The volume goes out twice: once as the device opens and once more before the play.
        // Setting it before "init" sends nothing by itself.
        QTest::newRow("volume 0.5") << QStringList{"volume 0.5", "init", "start 1"}
                                    << QStringList{kClose, open, volumeTo(500), volumeTo(500), kSeek, kPlayRepeat};
        // The mark drops the opening commands, leaving those of the play: 0.123 × 1000 = 123.
        QTest::newRow("volume 0.123") << QStringList{"volume 0.123", "init", "mark", "start 1"}
                                      << QStringList{volumeTo(123), kSeek, kPlayRepeat};
        // 0.0025 × 1000 = 2.5, which goes away from zero to 3; rounding half to even would give 2.
        QTest::newRow("volume 0.0025 rounds up") << QStringList{"volume 0.0025", "init", "mark", "start 1"}
                                                 << QStringList{volumeTo(3), kSeek, kPlayRepeat};
        // A change on an open device is sent at once, without waiting for a play: 7 is limited to
        // 1, hence 1000.
        QTest::newRow("volume above 1 is clamped") << QStringList{"init", "mark", "volume 7"}
                                                   << QStringList{volumeTo(1000)};
        // Turning the volume to 0 does send a command, so a sound that is playing falls silent.
        QTest::newRow("a change to 0 while open") << QStringList{"init", "mark", "volume 0"} << QStringList{volumeTo(0)};
        // At 0 neither an alarm nor a preview sends anything, not even the seek.
        QTest::newRow("no play at 0") << QStringList{"init", "volume 0", "mark", "start 1", "preview"} << QStringList{};
        // The volume is remembered while no device is open and goes out right after the open.
        QTest::newRow("volume set before the device opens") << QStringList{"volume 0.3", "init"}
                                                         << QStringList{kClose, open, volumeTo(300)};
        // Order 2 still rings, so the sound is begun again from the start and repeats; no stop
        // command comes in between.
        QTest::newRow("two repeating orders, one stopped")
            << QStringList{"init", "start 1", "start 2", "mark", "stop 1"}
            << QStringList{volumeTo(500), kSeek, kPlayRepeat};
        QTest::newRow("the last one stopped") << QStringList{"init", "start 1", "start 2", "stop 1", "mark", "stop 2"}
                                              << QStringList{kStop};
        // Nothing may happen at 9999 ms. A stop sent too early would be wiped by the second mark,
        // and the list would then lack the stop expected at 10000 ms.
        QTest::newRow("a 10-s length ends by itself")
            << QStringList{"init", "mark", "start 1 10000", "advance 9999", "mark", "advance 1"}
            << QStringList{kStop};
        // An alarm with a length is played without "repeat"; the length only sets when the stop
        // comes.
        QTest::newRow("a length plays once") << QStringList{"init", "mark", "start 1 10000"}
                                             << QStringList{volumeTo(500), kSeek, kPlay};
        // The end of a length acts like a stop of that id: order 1 remains, so the repeating sound
        // is begun again.
        QTest::newRow("a length ending while another repeats")
            << QStringList{"init", "start 1", "start 2 10000", "mark", "advance 10000"}
            << QStringList{volumeTo(500), kSeek, kPlayRepeat};
        // Without this a repeated start would jump the sound back to its beginning.
        QTest::newRow("a second start of a ringing id") << QStringList{"init", "start 1", "mark", "start 1"}
                                                        << QStringList{};
        // The stop goes out even though nothing rings.
        QTest::newRow("a stop of an id that does not ring") << QStringList{"init", "mark", "stop 5"}
                                                            << QStringList{kStop};
        // An unknown id is handled like a known one: whatever still rings decides, and here the
        // repeating sound starts over.
        QTest::newRow("a stop of an id that does not ring beside a repeating one")
            << QStringList{"init", "start 1", "mark", "stop 5"} << QStringList{volumeTo(500), kSeek, kPlayRepeat};
        // If the timer of order 2 outlived the stop, the advance would bring a second command.
        QTest::newRow("stop all cancels the end timers")
            << QStringList{"init", "start 1", "start 2 5000", "mark", "stop", "advance 5000"} << QStringList{kStop};
        QTest::newRow("preview plays once") << QStringList{"init", "mark", "preview"}
                                            << QStringList{volumeTo(500), kSeek, kPlay};
        // Three attempts make three close and open pairs. "init" and "start 1" fail and play
        // nothing; "start 2" opens the device, sets the volume for the open and again for the
        // play, then repeats.
        QTest::newRow("a failed open is tried again at the next play")
            << QStringList{"open fails", "init", "start 1", "open works", "start 2"}
            << QStringList{kClose, open, kClose, open, kClose, open, volumeTo(500), volumeTo(500), kSeek, kPlayRepeat};
        // The checked part follows the mark: the two plays and the stop between them send neither
        // close nor open.
        QTest::newRow("the device is opened once") << QStringList{"init", "init", "mark", "start 1", "stop 1", "start 2"}
                                                   << QStringList{volumeTo(500), kSeek, kPlayRepeat, kStop,
                                                                  volumeTo(500), kSeek, kPlayRepeat};
    }
    // Reads the steps of a row as a small script, runs them in order on one service, and compares
    // all commands since the last mark.
    void sendsTheAlarmCommands()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        ManualClock clock;
        RecordingMci mci;
        WindowsOrderNotificationService service(clock, mci);
        for (const QString &step : steps) {
            // Steps with a parameter are told by their first word, the fixed ones by the whole
            // step, so "open fails" and "open works" stay apart.
            const QStringList parts = step.split(u' ');
            if (step == u"init") {
                VELNORA_AWAIT(service.initialize());
            } else if (parts[0] == u"volume") {
                service.setAlarmVolume(parts[1].toDouble());
            } else if (parts[0] == u"start") {
                // Left empty when the step names no length, which means ringing until stopped.
                std::optional<std::chrono::milliseconds> length;
                if (parts.size() > 2)
                    length = std::chrono::milliseconds(parts[2].toLongLong());
                service.startAlarm(parts[1].toLongLong(), length);
            } else if (parts[0] == u"stop") {
                // A bare "stop" passes no id and ends every alarm.
                service.stopAlarm(parts.size() > 1 ? std::optional<qint64>(parts[1].toLongLong()) : std::nullopt);
            } else if (parts[0] == u"advance") {
                // Only this moves the service's time, so a 10-second alarm takes no real waiting.
                clock.advance(std::chrono::milliseconds(parts[1].toLongLong()));
            } else if (step == u"preview") {
                service.playAlarmPreview();
            } else if (step == u"open fails") {
                mci.openResult = 263;
            } else if (step == u"open works") {
                mci.openResult = 0;
            } else if (step == u"mark") {
                mci.commands.clear();
            } else {
                // A mistyped step fails the row instead of being passed over.
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            }
        }
        // Must come before the loop, which dereferences the path; a failed QVERIFY leaves the
        // function here.
        QVERIFY(service.alarmFilePath());
        for (QString &line : expected) {
            // Only the open command has a marker; QString::arg() would print a warning for a line
            // without one.
            if (line.contains(u"%1"))
                line = line.arg(*service.alarmFilePath());
        }
        QCOMPARE(mci.commands, expected);
    }

    void channelVolumes_data()
    {
        QTest::addColumn<double>("volume");
        // The function returns an optional; -1 stands in for its empty state, as no real volume is
        // negative.
        QTest::addColumn<int>("expected"); // -1: none
        QTest::newRow("0.5") << 0.5 << 500;
        QTest::newRow("0.123") << 0.123 << 123;
        QTest::newRow("0.0025 half away from zero") << 0.0025 << 3;
        // 0.5 goes up to 1, so this very low volume stays above silence.
        QTest::newRow("0.0005 half away from zero") << 0.0005 << 1;
        // No value at 0, unlike the "volume to 0" command that a change on an open device sends.
        QTest::newRow("0") << 0.0 << -1;
        QTest::newRow("below 0") << -0.2 << -1;
        QTest::newRow("above 1") << 1.5 << 1000;
    }
    void channelVolumes()
    {
        QFETCH(double, volume);
        QFETCH(int, expected);
        QCOMPARE(alarmChannelVolumes(volume).value_or(-1), expected);
    }

    void keepsThePrivateCopyOfTheSound()
    {
        ManualClock clock;
        RecordingMci mci;
        WindowsOrderNotificationService service(clock, mci);
        VELNORA_AWAIT(service.initialize());
        QVERIFY(service.alarmFilePath());
        const QString path = *service.alarmFilePath();
        QCOMPARE(path, AppPaths::localFolder() + QStringLiteral("/new-order-alert-v7.mp3"));
        // Makes sure the copy lands in the test's folder and not in the user's real one.
        QVERIFY(path.startsWith(environment_->root()));
        // An exact comparison: a right for the group or for others would fail it. Qt reports the
        // current user's rights beside the owner's, hence the pairs.
        QCOMPARE(QFile::permissions(path),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        QFile copy(path), asset(WindowsOrderNotificationService::alarmAsset);
        QVERIFY(copy.open(QIODevice::ReadOnly) && asset.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), asset.readAll());
    }

    void withoutTheSoundOnlyToastsWork()
    {
        ManualClock clock;
        RecordingMci mci;
        // A sound that does not exist must not make initialize() fail; the alarm calls then do
        // nothing.
        WindowsOrderNotificationService service(clock, mci, QStringLiteral(":/assets/audio/missing.mp3"));
        VELNORA_AWAIT(service.initialize());
        service.startAlarm(1);
        service.playAlarmPreview();
        QVERIFY(!service.alarmFilePath());
        QVERIFY(!service.isRinging(1));
        // Not even a close or an open is tried without a file to play.
        QCOMPARE(mci.commands, QStringList{});
        VELNORA_AWAIT(service.showOrder(order(3, QStringLiteral("Getir"), QStringLiteral("Ali"))));
        QCOMPARE(native_->methods().count(u"show_toast"_qs), 1);
    }

    void showsTheOrderToast_data()
    {
        QTest::addColumn<OrderPreview>("preview");
        QTest::addColumn<QString>("body");
        QTest::newRow("platform order") << order(42, QStringLiteral("Trendyol Go"), QStringLiteral("Elif Şahin"), QStringLiteral("trendyol"))
                                        << QStringLiteral("Trendyol Go · Elif Şahin");
        // For a table order the table replaces the customer, so "Misafir" does not appear.
        QTest::newRow("table QR order with a table")
            << order(43, QStringLiteral("Masa QR"), QStringLiteral("Misafir"), QStringLiteral("masa_qr"), QStringLiteral("Bahçe 4"))
            << QStringLiteral("Masa QR · Bahçe 4");
        // With no table name the customer is used again.
        QTest::newRow("table QR order without a table")
            << order(44, QStringLiteral("Masa QR"), QStringLiteral("Misafir"), QStringLiteral("masa_qr"))
            << QStringLiteral("Masa QR · Misafir");
        // The platform code decides: with a code other than "masa_qr" the table name is ignored.
        QTest::newRow("a table name on another platform")
            << order(45, QStringLiteral("Getir"), QStringLiteral("Ali"), QStringLiteral("getir"), QStringLiteral("Bahçe 4"))
            << QStringLiteral("Getir · Ali");
    }
    void showsTheOrderToast()
    {
        QFETCH(OrderPreview, preview);
        QFETCH(QString, body);
        ManualClock clock;
        RecordingMci mci;
        WindowsOrderNotificationService service(clock, mci);
        // No initialize() before this, so showing the toast has to set up the plug-in by itself.
        VELNORA_AWAIT(service.showOrder(preview));

        // The plug-in is set up first, then the toast goes out.
        QCOMPARE(native_->methods(), (QStringList{"register_aumid", "init", "init", "show_toast"}));
        // The list of methods was compared first, so there is a first call to look at.
        QCOMPARE(native_->calls[0].second.toMap(),
                 (QVariantMap{{"aumid", "Tresmont.VELNORA.Desktop"}, {"display_name", "VELNORA"}}));
        // For id 42 the tag is "velnora-order-42" and the launch text "orders:42".
        const QString id = QString::number(preview.id);
        const QVariantMap toast = native_->lastToast();
        QCOMPARE(toast.value("tag").toString(), "velnora-order-" + id);
        QCOMPARE(toast.value("group").toString(), "velnora-orders");
        QCOMPARE(toast.value("launch").toString(), "orders:" + id);
        QCOMPARE(toast.value("application_id").toString(), "Tresmont.VELNORA.Desktop");
        // Compared as one text, so line breaks and indentation count as well. The toast is silent
        // because the sound goes through the MCI commands.
        QCOMPARE(toast.value("template").toString(),
                 QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                "<toast activationType=\"foreground\" duration=\"long\">\n"
                                "  <visual>\n"
                                "    <binding template=\"ToastGeneric\">\n"
                                "      <text>Yeni siparişiniz var!</text>\n"
                                "      <text>%1</text>\n"
                                "    </binding>\n"
                                "  </visual>\n"
                                "  <audio silent=\"true\"/>\n"
                                "</toast>\n")
                     .arg(body));
        // Key order and nulls count too, as this is a text comparison. Passing both values to one
        // arg() call fills them in a single pass, so a percent sign in the body could not be taken
        // for a marker; %2 is filled in both places.
        QCOMPARE(toast.value("payload").toString(),
                 QStringLiteral(R"({"title":"Yeni siparişiniz var!","body":"%1","tag":"velnora-order-%2","image":null,)"
                                R"("largeImage":null,"heroImage":null,"attribution":null,"group":"velnora-orders",)"
                                R"("launch":"orders:%2","templateType":"plugin","payload":{}})")
                     .arg(body, id));
    }

    void showsAMessageToast()
    {
        ManualClock clock;
        RecordingMci mci;
        WindowsOrderNotificationService service(clock, mci);
        VELNORA_AWAIT(service.initialize());
        VELNORA_AWAIT(service.showMessage(QStringLiteral("Siparişi hazır olarak işaretlemeyi unutmayın"),
                                          QStringLiteral("Getir · #A12"), 2000042));
        // One set-up only: showMessage() does not repeat what initialize() has done.
        QCOMPARE(native_->methods(), (QStringList{"register_aumid", "init", "init", "show_toast"}));
        const QVariantMap toast = native_->lastToast();
        QCOMPARE(toast.value("tag").toString(), "velnora-message-2000042");
        // A message belongs to no single order, so the launch text carries no id; the number
        // appears only in the tag.
        QCOMPARE(toast.value("launch").toString(), "orders");
        QCOMPARE(toast.value("group").toString(), "velnora-orders");
        QVERIFY(toast.value("template").toString().contains(
            "      <text>Siparişi hazır olarak işaretlemeyi unutmayın</text>\n      <text>Getir · #A12</text>\n"));
    }

    void aFailedSetupIsTriedAgainAtTheNextToast()
    {
        ManualClock clock;
        RecordingMci mci;
        WindowsOrderNotificationService service(clock, mci);
        // Only the first "init" fails; the entry is used up by it.
        native_->failing = {"init"};
        bool activated = false;
        const auto failed = awaitResult(service.initialize([&] { activated = true; }));
        QVERIFY(failed.error);
        QVERIFY(!service.isInitialized());
        // The sound does not depend on the plug-in.
        QVERIFY(service.alarmFilePath());

        VELNORA_AWAIT(service.showOrder(order(7, QStringLiteral("Getir"), QStringLiteral("Ali"))));
        QVERIFY(service.isInitialized());
        // The failed attempt ends at its "init". The next one starts over from "register_aumid"
        // instead of going on where the first stopped.
        QCOMPARE(native_->methods(),
                 (QStringList{"register_aumid", "init", "register_aumid", "init", "init", "show_toast"}));

        // Set up by the toast, without the activation callback: a click only brings the window up.
        native_->send("activated", QVariantMap{{"payload", native_->lastToast().value("payload")}});
        QCOMPARE(native_->methods().last(), "bring_to_front");
        QVERIFY(!activated);
    }

    void aToastFailureReachesTheCaller()
    {
        ManualClock clock;
        RecordingMci mci;
        WindowsOrderNotificationService service(clock, mci);
        VELNORA_AWAIT(service.initialize());
        native_->failing = {"show_toast"};
        const auto result = awaitResult(service.showOrder(order(7, QStringLiteral("Getir"), QStringLiteral("Ali"))));
        // The error keeps its type on the way through showOrder().
        QVERIFY(result.errorAs<MethodChannelError>());
        // The service is still usable: the failure was used up, and the next order goes through
        // without an error.
        VELNORA_AWAIT(service.showOrder(order(8, QStringLiteral("Getir"), QStringLiteral("Ali"))));
    }

    void anActivationBringsTheWindowUpBeforeTheCallback_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("activated") << "activated" << QStringList{"bring_to_front", "onActivated"};
        // The three dismissals expect an empty log: neither the window nor the callback is
        // touched.
        QTest::newRow("dismissed by the user") << "dismissedByUser" << QStringList{};
        QTest::newRow("dismissed by the application") << "dismissedByApp" << QStringList{};
        QTest::newRow("dismissed by time-out") << "dismissedByTimeout" << QStringList{};
    }
    void anActivationBringsTheWindowUpBeforeTheCallback()
    {
        QFETCH(QString, event);
        QFETCH(QStringList, expected);
        ManualClock clock;
        RecordingMci mci;
        WindowsOrderNotificationService service(clock, mci);
        // The callback writes into the same log as the native calls, which makes their order
        // visible.
        VELNORA_AWAIT(service.initialize([this] { native_->log.append("onActivated"); }));
        VELNORA_AWAIT(service.showOrder(order(7, QStringLiteral("Getir"), QStringLiteral("Ali"))));
        // Drops the calls of the set-up and of the toast. The payload below comes from `calls`,
        // which is left alone.
        native_->log.clear();
        native_->send(event, QVariantMap{{"payload", native_->lastToast().value("payload")},
                                         {"arguments", "orders:7"}});
        QCOMPARE(native_->log, expected);
    }

    void aGoneServiceLeavesTheWindowButNotTheCallback()
    {
        ManualClock clock;
        RecordingMci mci;
        bool activated = false;
        // Declared outside the block, since it is needed after the service has gone.
        QVariant payload;
        {
            WindowsOrderNotificationService service(clock, mci);
            VELNORA_AWAIT(service.initialize([&] { activated = true; }));
            VELNORA_AWAIT(service.showOrder(order(7, QStringLiteral("Getir"), QStringLiteral("Ali"))));
            payload = native_->lastToast().value("payload");
        }
        // The toast outlives the service that showed it. Its click still raises the window, but a
        // callback handed to the service must not run any more.
        native_->send("activated", QVariantMap{{"payload", payload}});
        QCOMPARE(native_->methods().last(), "bring_to_front");
        QVERIFY(!activated);
    }

private:
    std::unique_ptr<TestEnvironment> environment_;
    std::unique_ptr<FakeNativeSide> native_;
};

// Supplies main(). The moc output is included below because the Q_OBJECT class is defined in a
// .cpp file.
VELNORA_TEST_MAIN(TestOrderNotificationService)
#include "tst_order_notification_service.moc"
