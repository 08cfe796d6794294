/*
 * Checks how versions, update manifests and release history entries are read from text and JSON,
 * which addresses are trusted, and which older releases are offered for rollback. The inputs are
 * built in memory, mostly by taking a valid object and changing one point. Failures are turned
 * into text, so a single column can hold an expected message, "type error" or an empty string for
 * success. Manifests and history entries share many rules but differ in strictness, and the rows
 * pin down those differences.
 */
#include "core/update/app_version.h"
#include "core/update/update_exception.h"
#include "core/update/update_history_service.h"
#include "core/update/update_info.h"

#include "await_result.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;

namespace {

// Lower case on purpose: it is also the expected form after a digest of 64 upper-case 'A'
// characters has been read.
const QString digest = QString(64, u'a');

// Starts from a manifest that passes, so a row that changes one field fails for that field alone.
// Changes are applied before removals, so a key named in both ends up absent.
QJsonObject manifest(std::initializer_list<std::pair<QString, QJsonValue>> changes, std::initializer_list<QString> removed = {})
{
    // The digest is in upper case and the notes mix one usable text with blanks and a number, so
    // the unchanged manifest already tests how both are cleaned up.
    QJsonObject json{{"version", "2.10.3"},
                     {"build", 57},
                     {"downloadUrl", "https://updates.example.test/files/package.zip"},
                     {"sha256", QString(64, u'A')},
                     {"size", 2048},
                     {"notes", QJsonArray{"Yeni yazıcı ayarları", "  ", 5, ""}},
                     {"publishedAt", "2026-12-01T10:00:00Z"}};
    // Inserting under an existing key replaces its value, and a new key such as "delivery" or
    // "mandatory" is added.
    for (const auto &[key, value] : changes)
        json.insert(key, value);
    for (const QString &key : removed)
        json.remove(key);
    return json;
}

// Gives the message of a format error, a fixed text for a type error and an empty string when
// nothing was thrown. Other exceptions are not caught here and escape to the caller.
QString failureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const UpdateFormatError &e) {
        return e.message;
    } catch (const UpdateTypeError &) {
        return QStringLiteral("type error");
    }
    return QString();
}

// With `package` false the address, digest and size are all left out. Such an entry is still valid
// history but cannot be installed. The address has to be on the host passed to fromJson, or
// reading the entry would fail.
UpdateReleaseNotes release(const char *version, int build, bool package = true)
{
    QJsonObject json{{"version", version}, {"build", build}};
    if (package) {
        json.insert("downloadUrl", "https://updates.example.test/p.zip");
        json.insert("sha256", digest);
        json.insert("size", 4096);
    }
    return UpdateReleaseNotes::fromJson(json, QStringLiteral("updates.example.test"));
}

} // namespace

class TestUpdateModel : public QObject {
    Q_OBJECT
private slots:
    void parsesVersions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("build"); // -1: none given
        QTest::addColumn<QString>("expected"); // identity, or the failure text
        // Surrounding blanks and a leading "v" of either case are dropped, and a version without
        // any build counts as build 0.
        QTest::newRow("blanks and v") << " V2.10.3 " << -1 << "2.10.3+0";
        QTest::newRow("build after plus") << "2.10.3+57" << -1 << "2.10.3+57";
        // A build given as argument takes precedence over the one after the plus sign: 60 replaces
        // 57.
        QTest::newRow("argument wins") << "2.10.3+57" << 60 << "2.10.3+60";
        // An unreadable build falls back to 0 instead of failing, whereas an unreadable part of
        // the version itself is an error.
        QTest::newRow("bad build text") << "2.10.3+x" << -1 << "2.10.3+0";
        QTest::newRow("two parts") << "2.10" << -1 << "Sürüm numarası geçersiz.";
        QTest::newRow("four parts") << "2.10.3.1" << -1 << "Sürüm numarası geçersiz.";
        // Has the right number of parts, so it gets past the check for exactly three and fails on
        // the number, with the offending part in the message.
        QTest::newRow("letter") << "2.a.3" << -1 << "Geçersiz sayı: a";
    }
    void parsesVersions()
    {
        QFETCH(QString, text);
        QFETCH(int, build);
        QFETCH(QString, expected);
        QString result;
        try {
            // Column values are plain ints, so -1 stands for an absent build and becomes nullopt;
            // 0 would be passed on as a real build.
            result = AppVersion::parse(text, build < 0 ? std::nullopt : std::optional<int>(build)).identity();
        } catch (const UpdateFormatError &e) {
            result = e.message;
        }
        QCOMPARE(result, expected);
    }

    void ordersVersionsByAllFourNumbers()
    {
        // These two differ in the build alone, so 57 against 58 decides the order.
        const AppVersion a = AppVersion::parse(u"2.10.3"_qs, 57), b = AppVersion::parse(u"2.10.3"_qs, 58);
        QCOMPARE(a.compareTo(b), -1);
        // The second number decides before the build is looked at: 10 is below 11 although build
        // 99 is above build 1.
        QCOMPARE(AppVersion::parse(u"2.10.3"_qs, 99).compareTo(AppVersion::parse(u"2.11.0"_qs, 1)), -1);
        // The parts are compared as numbers. As text, "9" would sort after "10" and the result
        // would be reversed.
        QCOMPARE(AppVersion::parse(u"2.9.0"_qs, 1).compareTo(AppVersion::parse(u"2.10.0"_qs, 0)), -1);
        QCOMPARE(a.compareTo(a), 0);
        // toString leaves the build out, so two different releases can read the same; identity()
        // is the form that tells them apart.
        QCOMPARE(a.toString(), b.toString());
    }

    void readsTheRunningVersion()
    {
        PackageAppVersionProvider provider(u"1.4.2"_qs, u"31"_qs);
        QCOMPARE(VELNORA_AWAIT(provider.current()).identity(), u"1.4.2+31"_qs);
        // "none" is not a number, so the build within the version text, 7, is used instead.
        PackageAppVersionProvider noBuild(u"1.4.2+7"_qs, u"none"_qs);
        QCOMPARE(VELNORA_AWAIT(noBuild.current()).identity(), u"1.4.2+7"_qs);
    }

    void validatesManifests_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("failure");
        QTest::newRow("valid, upper-case digest") << manifest({}) << "";
        // Absent fields give the "missing" text, while a field that is present with the wrong JSON
        // type gives a type error in the rows further down.
        QTest::newRow("version missing") << manifest({}, {"version"}) << "Güncelleme manifesti eksik.";
        QTest::newRow("build missing") << manifest({}, {"build"}) << "Güncelleme manifesti eksik.";
        QTest::newRow("address missing") << manifest({}, {"downloadUrl"}) << "Güncelleme manifesti eksik.";
        QTest::newRow("package without size") << manifest({}, {"size"}) << "Güncelleme manifesti eksik.";
        QTest::newRow("numeric version") << manifest({{"version", 2}}) << "type error";
        QTest::newRow("text build") << manifest({{"build", "57"}}) << "type error";
        // A fraction is refused here, unlike in history entries, where 57.9 is read as 57.
        QTest::newRow("fractional build") << manifest({{"build", 5.5}}) << "type error";
        QTest::newRow("numeric address") << manifest({{"downloadUrl", 1}}) << "type error";
        QTest::newRow("text size") << manifest({{"size", "2048"}}) << "type error";
        QTest::newRow("numeric digest") << manifest({{"sha256", 1}}) << "type error";
        QTest::newRow("numeric delivery") << manifest({{"delivery", 1}}) << "type error";
        QTest::newRow("numeric date") << manifest({{"publishedAt", 1}}) << "type error";
        QTest::newRow("text mandatory") << manifest({{"mandatory", "yes"}}) << "type error";
        QTest::newRow("plain http") << manifest({{"downloadUrl", "http://updates.example.test/p.zip"}}) << "Güncelleme adresi güvenilir değil.";
        QTest::newRow("other host") << manifest({{"downloadUrl", "https://evil.example.test/p.zip"}}) << "Güncelleme adresi güvenilir değil.";
        QTest::newRow("not an address") << manifest({{"downloadUrl", "::"}}) << "Güncelleme adresi güvenilir değil.";
        // The digest must have exactly 64 digits, so the rows sit one below and one above. Leaving
        // it out gives this same text, not the one for missing fields.
        QTest::newRow("63 digits") << manifest({{"sha256", QString(63, u'a')}}) << "Güncelleme özeti geçersiz.";
        QTest::newRow("65 digits") << manifest({{"sha256", QString(65, u'a')}}) << "Güncelleme özeti geçersiz.";
        QTest::newRow("digest missing") << manifest({}, {"sha256"}) << "Güncelleme özeti geçersiz.";
        // The smallest accepted size is 1024 bytes: 1023 fails and the next row, at the limit,
        // passes.
        QTest::newRow("size 1023") << manifest({{"size", 1023}}) << "Güncelleme paketi boyutu geçersiz.";
        QTest::newRow("size 1024") << manifest({{"size", 1024}}) << "";
        QTest::newRow("bad version text") << manifest({{"version", "2.10"}}) << "Sürüm numarası geçersiz.";
        // A store delivery needs neither digest nor size, but its address must be on a store host;
        // the manifest's own host does not do.
        QTest::newRow("store without digest and size")
            << manifest({{"delivery", "app_store"}, {"downloadUrl", "https://apps.microsoft.com/detail/velnora"}}, {"sha256", "size"}) << "";
        QTest::newRow("store on another host")
            << manifest({{"delivery", "app_store"}, {"downloadUrl", "https://updates.example.test/store"}}) << "Güncelleme adresi güvenilir değil.";
        // The delivery value is matched with its letter case. This spelling is treated as a
        // package, so the missing size becomes an error, which it would not be for a store
        // release.
        QTest::newRow("App_Store is a package")
            << manifest({{"delivery", "App_Store"}}, {"size"}) << "Güncelleme manifesti eksik.";
    }
    void validatesManifests()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QString, failure);
        QCOMPARE(failureOf([&] { UpdateInfo::fromJson(json, u"updates.example.test"_qs); }), failure);
    }

    void keepsManifestFields()
    {
        const UpdateInfo info = UpdateInfo::fromJson(manifest({}), u"updates.example.test"_qs);
        QCOMPARE(info.version.identity(), u"2.10.3+57"_qs);
        QCOMPARE(info.sha256, QString(64, u'a'));
        QCOMPARE(info.size, 2048);
        // Of the four notes, the blank one, the empty one and the number are dropped without an
        // error.
        QCOMPARE(info.notes, QStringList{u"Yeni yazıcı ayarları"_qs});
        QVERIFY(!info.mandatory);
        QCOMPARE(info.delivery, UpdateDelivery::package);
        // Notes given as a single text instead of an array are ignored and leave the list empty;
        // the manifest is still accepted.
        const UpdateInfo single = UpdateInfo::fromJson(manifest({{"notes", "tek not"}, {"mandatory", true}}), u"updates.example.test"_qs);
        QVERIFY(single.notes.isEmpty());
        QVERIFY(single.mandatory);
    }

    void trustsOnlyKnownAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("store");
        QTest::addColumn<bool>("trusted");
        // Trust depends on scheme, host and delivery kind together. On the manifest's own host the
        // path is free, but https is required.
        QTest::newRow("manifest host, any path") << "https://updates.example.test/a/b/c.zip" << false << true;
        QTest::newRow("manifest host over http") << "http://updates.example.test/a.zip" << false << false;
        QTest::newRow("host letter case") << "https://UPDATES.example.test/a.zip" << false << true;
        // This host is not the manifest's, so the path matters as well: account, repository and a
        // tag folder before the file name all have to fit, and each of the next three rows breaks
        // one of them.
        QTest::newRow("release path") << "https://github.com/Pelwarth31/VELNORA-Releases/releases/download/v2.10.3/p.zip" << false << true;
        QTest::newRow("release path without tag") << "https://github.com/Pelwarth31/VELNORA-Releases/releases/download/p.zip" << false << false;
        QTest::newRow("other account") << "https://github.com/someone/VELNORA-Releases/releases/download/v1/p.zip" << false << false;
        QTest::newRow("other repository") << "https://github.com/Pelwarth31/Other/releases/download/v1/p.zip" << false << false;
        QTest::newRow("store host") << "https://www.microsoft.com/store/velnora" << true << true;
        // The two kinds do not mix: a store host is refused for a package, and the manifest host
        // is refused for the store.
        QTest::newRow("store host for a package") << "https://www.microsoft.com/p.zip" << false << false;
        QTest::newRow("manifest host for the store") << "https://updates.example.test/store" << true << false;
        QTest::newRow("store over http") << "http://apps.microsoft.com/x" << true << false;
    }
    void trustsOnlyKnownAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, store);
        QFETCH(bool, trusted);
        QCOMPARE(isTrustedUpdateUri(QUrl(address), store ? UpdateDelivery::appStore : UpdateDelivery::package,
                                    u"updates.example.test"_qs),
                 trusted);
    }

    void readsHistoryEntries_data()
    {
        // The smallest valid entry. The helper below copies it for each row, so the rows do not
        // affect one another.
        const QJsonObject base{{"version", "1.0.0"}, {"build", 3}};
        const auto with = [&](std::initializer_list<std::pair<QString, QJsonValue>> fields) {
            QJsonObject json = base;
            for (const auto &[key, value] : fields)
                json.insert(key, value);
            return json;
        };
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("failure");
        QTest::newRow("version and build only") << base << "";
        QTest::newRow("build missing") << QJsonObject{{"version", "1.0.0"}} << "Sürüm geçmişi kaydı eksik.";
        // A build of the wrong type counts as missing here, while the manifest reports a type
        // error for the same value.
        QTest::newRow("text build") << with({{"build", "3"}}) << "Sürüm geçmişi kaydı eksik.";
        QTest::newRow("numeric version") << with({{"version", 1}}) << "type error";
        QTest::newRow("untrusted host")
            << with({{"downloadUrl", "https://evil.test/p.zip"}, {"sha256", digest}, {"size", 2048}}) << "Sürüm paketi doğrulanamadı.";
        // The package fields stand or fall together: once one of them is given, an incomplete set
        // is an error, though an entry with none of them is fine.
        QTest::newRow("digest without address") << with({{"sha256", digest}, {"size", 2048}}) << "Sürüm paketi doğrulanamadı.";
        QTest::newRow("package without size")
            << with({{"downloadUrl", "https://updates.example.test/p.zip"}, {"sha256", digest}}) << "Sürüm paketi doğrulanamadı.";
        QTest::newRow("store without digest")
            << with({{"delivery", "app_store"}, {"downloadUrl", "https://apps.microsoft.com/x"}}) << "";
        QTest::newRow("numeric date") << with({{"publishedAt", 5}}) << "type error";
        QTest::newRow("text mandatory") << with({{"mandatory", "no"}}) << "type error";
    }
    void readsHistoryEntries()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QString, failure);
        QCOMPARE(failureOf([&] { UpdateReleaseNotes::fromJson(json, u"updates.example.test"_qs); }), failure);
    }

    void keepsHistoryFields()
    {
        // Values that a history entry tolerates: 57.9 and 4096.7 lose their fractions, notes are
        // trimmed and then dropped when empty, and a date text that cannot be read leaves the date
        // unset. A numeric date is still a type error.
        const UpdateReleaseNotes notes = UpdateReleaseNotes::fromJson(
            QJsonObject{{"version", "1.2.3"}, {"build", 57.9}, {"size", 4096.7},
                        {"notes", QJsonArray{"  ilk  ", "", " ", 7}},
                        {"downloadUrl", "https://updates.example.test/p.zip"},
                        {"sha256", QString(64, u'A')}, {"publishedAt", "yesterday"}},
            u"updates.example.test"_qs);
        QCOMPARE(notes.version.identity(), u"1.2.3+57"_qs);
        QCOMPARE(notes.size, std::optional<qint64>(4096));
        QCOMPARE(notes.notes, QStringList{u"ilk"_qs});
        QVERIFY(!notes.publishedAt);
        // An entry with a complete package can be turned into an installable release, and its
        // digest arrives there in lower case.
        QVERIFY(notes.installInfo());
        QCOMPARE(notes.installInfo()->sha256, digest);
        QVERIFY(!release("1.0.0", 1, false).installInfo());
    }

    void offersThreeOlderReleasesForRollback()
    {
        // Seen from 1.4.2+10, 1.5.0 is newer and 1.4.2+10 is the running version, so both are
        // passed over. 1.4.1+9 is listed twice and takes two of the three places, 1.4.0+8 has no
        // package, and 1.3.9+7 takes the last place. 1.3.8 and 1.3.7 would qualify but come after
        // the limit.
        const QList<UpdateReleaseNotes> releases{release("1.5.0", 1), release("1.4.2", 10), release("1.4.1", 9),
                                                 release("1.4.1", 9), release("1.4.0", 8, false), release("1.3.9", 7),
                                                 release("1.3.8", 6), release("1.3.7", 5)};
        QCOMPARE(rollbackCandidateIdentities(releases, AppVersion::parse(u"1.4.2"_qs, 10)),
                 (QStringList{u"1.4.1+9"_qs, u"1.4.1+9"_qs, u"1.3.9+7"_qs}));
        // Without a known running version nothing can be called older, so no release is offered.
        QVERIFY(rollbackCandidateIdentities(releases, std::nullopt).isEmpty());
    }
};

VELNORA_TEST_GUILESS_MAIN(TestUpdateModel)
#include "tst_update_model.moc"
