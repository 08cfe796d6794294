/*
 * Exercises the settings record and its JSON store against real files. The store tests write text
 * or save a record, load it again and compare the result as compact JSON or as a whole record.
 * Where the file lies depends on APPDATA, so tests that change the variable do so before they
 * create a store. One more test checks the record alone, without touching the disk.
 */
#include "await_result.h"
#include "features/orders/data/order_automation_settings_store.h"
#include "test_environment.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

// The folder is made first because QFile creates a file but not its parents. A failed QVERIFY
// leaves only this helper: the failure is recorded, yet the calling test goes on.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A file that cannot be opened and an empty file both give an empty array, so a caller that must
// tell them apart needs another check.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Turning records into text lets expected values sit in a plain QByteArray column, and a mismatch
// then prints both records.
QByteArray compact(const OrderAutomationSettings &settings)
{
    return QJsonDocument(settings.toJson()).toJson(QJsonDocument::Compact);
}


// The ledger 17, 4, 250 is deliberately out of numeric order, so a save or load that sorted it
// would fail the comparisons.
OrderAutomationSettings sample()
{
    return OrderAutomationSettings(false, false, true, true, true, 0.35, 9123, {17, 4, 250});
}

// Qt's "user" bits repeat the owner's for the file's own user.
constexpr QFileDevice::Permissions kUserBits = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;

} // namespace

class TestOrderAutomationSettings : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every data row as well as every plain test, so no two rows share
    // an environment object.
    void init() { environment_ = std::make_unique<TestEnvironment>(); }
    // Runs after a failed test too, so the old environment is destroyed before the next init
    // builds another.
    void cleanup() { environment_.reset(); }

    // `content` empty: no file. `expected`: the record read, as compact JSON of toJson.
    void loadsTheFile_data()
    {
        const QByteArray kDefaults = compact(OrderAutomationSettings());
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("expected");
        // Starts from the defaults and changes the named fields only, so each row also checks that
        // the remaining fields kept their defaults.
        auto defaultsWith = [](OrderAutomationSettingsChanges changes) {
            return compact(OrderAutomationSettings().copyWith(changes));
        };

        QTest::newRow("no file") << QByteArray() << kDefaults;
        QTest::newRow("every field") << OrderAutomationSettingsStore::fileText(sample()) << compact(sample());
        // Volumes outside 0 to 1 are pulled to the nearer end instead of being rejected: 2 becomes
        // 1.0 and, in the next row, -1 becomes 0.0.
        QTest::newRow("volume 2") << R"({"notification_volume":2})"_ba << defaultsWith({.notificationVolume = 1.0});
        QTest::newRow("volume -1") << R"({"notification_volume":-1})"_ba << defaultsWith({.notificationVolume = 0.0});
        QTest::newRow("volume text 0.25") << R"({"notification_volume":"0.25"})"_ba
                                          << defaultsWith({.notificationVolume = 0.25});
        QTest::newRow("volume text not a number") << R"({"notification_volume":"yüksek"})"_ba << kDefaults;
        // Qt's number parsing accepts "inf", so being numeric is not enough: the volume must also
        // be finite. The alarm flag beside it shows that a bad volume costs only its own field.
        QTest::newRow("volume text infinite") << R"({"notification_volume":"inf","alarm_enabled":false})"_ba
                                              << defaultsWith({.alarmEnabled = false});
        QTest::newRow("volume true") << R"({"notification_volume":true,"notifications_enabled":false})"_ba
                                     << defaultsWith({.notificationsEnabled = false});
        // A fractional number is cut to 12, not rounded to 13. As text the rule is stricter: "7.5"
        // below is no whole number and leaves the cursor at its default.
        QTest::newRow("cursor 12.9") << R"({"last_seen_order_id":12.9})"_ba << defaultsWith({.lastSeenOrderId = 12});
        QTest::newRow("cursor text 77") << R"({"last_seen_order_id":"77"})"_ba << defaultsWith({.lastSeenOrderId = 77});
        QTest::newRow("cursor text 7.5") << R"({"last_seen_order_id":"7.5","auto_accept_enabled":true})"_ba
                                         << defaultsWith({.autoAcceptEnabled = true});
        // The first 3 stays and "4" is converted to 4. The second 3 is a duplicate, 0 and -2 are
        // not positive, and "x" is no number, so those four are dropped and [3,4] remains.
        QTest::newRow("ledger mixed") << R"({"locally_printed_order_ids":[3,"4",3,0,-2,"x"]})"_ba
                                      << defaultsWith({.locallyPrintedOrderIds = QList<qint64>{3, 4}});
        QTest::newRow("ledger null") << R"({"locally_printed_order_ids":null,"last_seen_order_id":5})"_ba
                                     << defaultsWith({.lastSeenOrderId = 5});
        // Null counts as absent, so the other flag in the text is still read.
        QTest::newRow("boolean null takes its default")
            << R"({"alarm_enabled":null,"auto_print_enabled":true})"_ba << defaultsWith({.autoPrintEnabled = true});
        // Unlike null, a boolean of the wrong type discards the whole record: the valid cursor 40
        // is lost as well. The number 1 and a ledger given as text do the same in the rows below.
        QTest::newRow("boolean as text") << R"({"alarm_enabled":"true","last_seen_order_id":40})"_ba << kDefaults;
        QTest::newRow("boolean as number") << R"({"alarm_enabled":1,"last_seen_order_id":40})"_ba << kDefaults;
        QTest::newRow("ledger as text") << R"({"locally_printed_order_ids":"3","last_seen_order_id":40})"_ba
                                        << kDefaults;
        QTest::newRow("a JSON array") << R"([{"last_seen_order_id":40}])"_ba << kDefaults;
        // The closing brace is missing, so the parser rejects the text and even the complete
        // cursor field is not used.
        QTest::newRow("not JSON") << "{\"last_seen_order_id\":40"_ba << kDefaults;
    }
    void loadsTheFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, expected);
        OrderAutomationSettingsStore store;
        if (!content.isEmpty())
            writeFile(store.file(), content);
        const OrderAutomationSettings loaded = VELNORA_AWAIT(store.load());
        QCOMPARE(compact(loaded), expected);
    }

    void writesTheKeysInOrderPrivately()
    {
        OrderAutomationSettingsStore store;
        QVERIFY(awaitResult(store.save(sample())).value);
        const QString path = store.file();
        // Compares exact bytes, including indentation and the final newline. QJsonObject orders
        // its keys alphabetically, which would put alarm_enabled first, so plain QJsonDocument
        // output does not match this text.
        QCOMPARE(readFile(path), QByteArray("{\n"
                                            "  \"notifications_enabled\": false,\n"
                                            "  \"sound_enabled\": false,\n"
                                            "  \"alarm_enabled\": true,\n"
                                            "  \"auto_accept_enabled\": true,\n"
                                            "  \"auto_print_enabled\": true,\n"
                                            "  \"notification_volume\": 0.35,\n"
                                            "  \"last_seen_order_id\": 9123,\n"
                                            "  \"locally_printed_order_ids\": [\n"
                                            "    17,\n"
                                            "    4,\n"
                                            "    250\n"
                                            "  ]\n"
                                            "}\n"));
        // Leaves owner read and write as the only permitted bits; any group or other access fails
        // here.
        QCOMPARE(QFile::permissions(path) & ~kUserBits, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The settings file must be alone in its folder, so a temporary file left over from saving
        // would show up.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{store.fileName});
        QCOMPARE(VELNORA_AWAIT(store.load()), sample());
        // A second save replaces the first.
        QVERIFY(awaitResult(store.save(OrderAutomationSettings())).value);
        QCOMPARE(VELNORA_AWAIT(store.load()), OrderAutomationSettings());
    }

    void liesInTheRoamingFolder_data()
    {
        QTest::addColumn<QByteArray>("appData"); // "-": unset
        QTest::addColumn<bool>("underAppData");
        QTest::newRow("APPDATA set") << "set"_ba << true;
        // Whitespace alone counts as no folder, just like an empty or unset variable.
        QTest::newRow("APPDATA blank") << "  \t "_ba << false;
        QTest::newRow("APPDATA empty") << ""_ba << false;
        QTest::newRow("APPDATA unset") << "-"_ba << false;
    }
    void liesInTheRoamingFolder()
    {
        QFETCH(QByteArray, appData);
        QFETCH(bool, underAppData);
        // Fetched before APPDATA changes below, so it holds the folder the environment started
        // with.
        const QString roaming = environment_->appData();
        if (appData == "-")
            environment_->unsetVariable("APPDATA");
        else if (appData != "set")
            environment_->setVariable("APPDATA", appData);
        const QString base = underAppData ? roaming : environment_->userDataFolder();
        OrderAutomationSettingsStore store;
        QCOMPARE(store.file(), QDir(base).filePath(u"VELNORA/order_automation_settings.json"_s));
        QVERIFY(awaitResult(store.save(sample())).value);
        QCOMPARE(VELNORA_AWAIT(store.load()), sample());
        // The mask 0x0077 covers the group and other bits. A folder with mode 0700 gives zero and
        // passes; 0750 does not.
        QCOMPARE(QFile::permissions(QFileInfo(store.file()).absolutePath()) & 0x0077, QFileDevice::Permissions());
    }

    // By default SIGXFSZ ends the process when a write passes the size limit. With the signal
    // ignored, the write fails with an error instead, which the store can report.
    void anInterruptedSaveLeavesTheOldFile()
    {
        OrderAutomationSettingsStore store;
        QVERIFY(awaitResult(store.save(sample())).value);
        const QByteArray before = readFile(store.file());

        // No file of this process may grow beyond 64 bytes: the new text breaks off while it is
        // written, before the new file could take the old one's place.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again afterwards.
        small.rlim_cur = 64;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        // The outcome is kept and checked only once the limit is restored: a failing check returns
        // at once and would leave later tests with the 64-byte limit.
        const Outcome<Done> outcome = awaitResult(store.save(OrderAutomationSettings()));
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &saved), 0);

        QVERIFY(outcome.errorAs<std::runtime_error>());
        QCOMPARE(readFile(store.file()), before);
        QCOMPARE(QDir(QFileInfo(store.file()).absolutePath()).entryList(QDir::Files), QStringList{store.fileName});
        QCOMPARE(VELNORA_AWAIT(store.load()), sample());
    }

    // An ordinary file stands where the base folder should be, so no folder can be created below
    // it. Saving must report that, while loading treats it like a missing file and gives the
    // defaults.
    void aFolderThatCannotBeMadeFailsTheSave()
    {
        const QString blocker = QDir(environment_->root()).filePath(u"not-a-folder"_s);
        writeFile(blocker, "x");
        environment_->setVariable("APPDATA", QFile::encodeName(blocker));
        OrderAutomationSettingsStore store;
        QVERIFY(awaitResult(store.save(sample())).errorAs<std::runtime_error>());
        QCOMPARE(VELNORA_AWAIT(store.load()), OrderAutomationSettings());
    }

    void copiesWithClampedVolumeAndTheSoundFlag()
    {
        const OrderAutomationSettings quiet(true, false, true, false, false, 0.5, 3, {1});
        // Volume 1.5 is clamped to 1.0. Sound was off and is not named in the change, so raising
        // the volume must not switch it on.
        const OrderAutomationSettings loud = quiet.copyWith({.autoAcceptEnabled = true, .notificationVolume = 1.5});
        QCOMPARE(loud.notificationVolume(), 1.0);
        QCOMPARE(loud.soundEnabled(), false);
        QCOMPARE(loud.autoAcceptEnabled(), true);
        QCOMPARE(loud.lastSeenOrderId(), 3);
        QCOMPARE(loud.locallyPrintedOrderIds(), QList<qint64>{1});
        QCOMPARE(quiet.copyWith({.notificationVolume = -0.2}).notificationVolume(), 0.0);
        // The constructor clamps too, so a record built directly with volume 7 holds 1.0.
        QCOMPARE(OrderAutomationSettings(true, true, true, false, false, 7, 0, {}).notificationVolume(), 1.0);
    }

private:
    std::unique_ptr<TestEnvironment> environment_;
};

VELNORA_TEST_GUILESS_MAIN(TestOrderAutomationSettings)
#include "tst_order_automation_settings.moc"
