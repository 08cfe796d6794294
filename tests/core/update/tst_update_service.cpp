/*
 * Drives the update check, the package download and the release history against servers on the
 * local machine. One TLS server, started once for the class, plays the release host from a shared
 * feed; scripted responders play hosts that pause, stream without end or break off. A typical test
 * changes the feed, has the service read the manifest from it, and hands the release it got to the
 * download, so feed changes must come before the check. Server overrides, log and feed are reset
 * before each test. Expected failures are compared as text, so rewording a message breaks tests
 * here.
 */
#include "core/update/update_exception.h"
#include "core/update/update_history_service.h"
#include "core/update/update_service.h"

#include "await_result.h"
#include "scripted_http_responder.h"
#include "standin_server.h"
#include "standin_update.h"
#include "test_certificates.h"
#include "test_environment.h"
#include "test_main.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace std::chrono_literals;

namespace {

// The constant seed gives the same bytes for the same size on every call, so a failing test can be
// repeated exactly.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// Turns an outcome's error into one string, so a single comparison checks both its kind and its
// text. An UpdateException gives its bare message, another std::exception gets the prefix "other:
// ", and a null pointer gives "no error", which makes a missing failure readable in the test
// output.
QString messageOf(const std::exception_ptr &error)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so this must be tested first.
    if (!error)
        return QStringLiteral("no error");
    try {
        std::rethrow_exception(error);
    } catch (const UpdateException &e) {
        return e.message;
    } catch (const std::exception &e) {
        return QStringLiteral("other: ") + QString::fromStdString(e.what());
    }
    // Not reached: the rethrow ends in a handler that returns, or leaves the function with a type
    // that neither handler takes.
    return {};
}

// Gives 64 lower-case hex digits, the form in which a release carries its digest.
QString sha256Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A release whose package is served by `responder` at "/p.zip".
UpdateInfo releaseServedBy(const ScriptedHttpResponder &responder, const QByteArray &package)
{
    // Built by hand, so no manifest is read and the address can point at a responder instead of
    // the TLS server.
    UpdateInfo release;
    release.version = AppVersion::parse(u"2.0.0"_qs, 5);
    release.downloadUrl = responder.url(u"/p.zip"_qs);
    // Digest and size describe the package passed in, not what the responder really sends. The
    // endless-body test relies on that difference.
    release.sha256 = sha256Of(package);
    release.size = package.size();
    return release;
}

// A failed download keeps neither its package nor the release's folder.
bool leavesNothingOf(const UpdateInfo &release)
{
    const QFileInfo package(UpdateService::packagePathFor(release));
    return !package.exists() && !QFileInfo::exists(package.absolutePath());
}

// A minor of 30 gives version 1.30.0 with build 30. The note is padded with spaces so that a test
// can see them trimmed. With `valid` false the entry has no digest or size and points at another
// host, which must make the service refuse it.
QJsonObject historyEntry(const QString &origin, int minor, bool valid = true)
{
    QJsonObject entry{{"version", QStringLiteral("1.%1.0").arg(minor)}, {"build", minor},
                      {"notes", QJsonArray{QStringLiteral(" Sürüm %1 notu ").arg(minor)}}};
    if (valid) {
        entry.insert("downloadUrl", origin + QStringLiteral("/velnora/update/packages/%1.zip").arg(minor));
        // Only the form of the digest matters here, since no history entry is ever downloaded by
        // these tests.
        entry.insert("sha256", QString(64, u'b'));
        entry.insert("size", 4096);
    } else {
        entry.insert("downloadUrl", QStringLiteral("https://elsewhere.example.test/p.zip"));
    }
    return entry;
}

} // namespace

class TestUpdateService : public QObject {
    Q_OBJECT
private:
    // Declared first and therefore destroyed last, so the certificate folder outlasts the server.
    QTemporaryDir certificateFolder_;
    TestCertificates certificates_;
    std::unique_ptr<standin::StandinServer> server_;
    // Shared with the routes that serve it. Tests assign to the object and leave the pointer
    // alone; a new pointer here would cut the tests off from what the server reads.
    std::shared_ptr<standin::UpdateFeed> feed_;

    // Usable only after initTestCase() has created the server, because the origin comes from it.
    QUrl manifestUrl() const { return QUrl(server_->origin() + QStringLiteral("/velnora/update/desktop/windows/latest.json")); }
    QString insecureTarget_; // where "/velnora/update/insecure" sends its client

    QUrl historyUrl() const { return QUrl(server_->origin() + QStringLiteral("/velnora/update/desktop/windows/history.json")); }

    // Options that accept the test authority and give up after 400 ms without an answer or without
    // further data. That keeps the failure tests quick; a test whose server pauses on purpose
    // raises the limits it doesn't want to hit.
    UpdateService::Options trusted() const
    {
        UpdateService::Options options;
        options.tls = certificates_.clientConfiguration();
        options.headLimit = 400ms;
        options.stallLimit = 400ms;
        return options;
    }

    // Asks as 1.0.0 build 1, which is older than the feed's 2.0.0 build 5, so a release is due.
    // The QtTest macros return without a value and can't be used in a function that returns one,
    // hence qFatal.
    UpdateInfo checkedRelease(UpdateService &service)
    {
        auto outcome = awaitResult(service.checkForUpdate(AppVersion::parse(u"1.0.0"_qs, 1)));
        if (outcome.error)
            qFatal("check failed: %s", qPrintable(messageOf(outcome.error)));
        // The first star takes the result, the second the optional release inside it. A feed that
        // isn't newer than 1.0.0 build 1 would leave that optional empty, so callers must not
        // lower the feed's version that far.
        return **outcome.value;
    }

private slots:
    void initTestCase()
    {
        // The certificates have to exist before startTls() below takes them.
        certificates_ = TestCertificates::create(certificateFolder_.path());
        server_ = std::make_unique<standin::StandinServer>();
        feed_ = standin::registerUpdateRoutes(*server_);
        QVERIFY(server_->startTls(certificates_.server, certificates_.serverKey) != 0);

        // "/velnora/update/moved/<n>/<file>": n redirects, alternately absolute and relative,
        // before the package itself.
        server_->route("GET", u"/velnora/update/moved/{hops}/{file}"_qs, [this](const standin::Request &request) {
            // Each request counts down by one, and 0 leads to the package. From 2 the client is
            // sent to 1 by a relative address, from 1 to 0 by an absolute one, and from 0 to the
            // package by a relative one, which makes three redirects.
            const int hops = request.captures.value(0).toInt();
            const QString file = request.captures.value(1);
            QByteArray location = hops == 0
                                      ? ("/velnora/update/packages/" + file).toUtf8()
                                      : QStringLiteral("/velnora/update/moved/%1/%2").arg(hops - 1).arg(file).toUtf8();
            if (hops % 2 == 1)
                location = server_->origin().toUtf8() + location;
            standin::Reply reply = standin::Reply::raw(302, {}, "text/plain");
            reply.headers.append({"Location", location});
            return reply;
        });
        // The target is read when the request arrives, so a test can set it after the route is
        // registered, but has to do so before its download starts.
        server_->route("GET", u"/velnora/update/insecure"_qs, [this](const standin::Request &) {
            standin::Reply reply = standin::Reply::raw(302, {}, "text/plain");
            reply.headers.append({"Location", insecureTarget_.toUtf8()});
            return reply;
        });
    }

    // QtTest calls this before every test function and every data row, so no row sees another's
    // overrides, and tests that count requests start from an empty log.
    void init()
    {
        server_->clearControls();
        server_->clearLog();
        *feed_ = standin::UpdateFeed{};
        // Other tests depend on these two values: they expect the identity 2.0.0+5 and the package
        // folder 2.0.0-5.
        feed_->version = QStringLiteral("2.0.0");
        feed_->build = 5;
        feed_->package = randomBytes(300 * 1024);
    }

    void decidesWhetherTheReleaseIsNewer_data()
    {
        // The feed offers 2.0.0 build 5. The version decides first and the build only breaks a
        // tie: 1.9.9 is offered the release in spite of its build 99, while 2.0.1 is not, in spite
        // of its build 0.
        QTest::addColumn<QString>("running");
        QTest::addColumn<int>("build");
        QTest::addColumn<bool>("offered");
        QTest::newRow("older") << "1.9.9" << 99 << true;
        QTest::newRow("same version and build") << "2.0.0" << 5 << false;
        QTest::newRow("same version, lower build") << "2.0.0" << 4 << true;
        QTest::newRow("newer") << "2.0.1" << 0 << false;
    }
    void decidesWhetherTheReleaseIsNewer()
    {
        QFETCH(QString, running);
        QFETCH(int, build);
        QFETCH(bool, offered);
        UpdateService service(manifestUrl(), trusted());
        const auto found = VELNORA_AWAIT(service.checkForUpdate(AppVersion::parse(running, build)));
        QCOMPARE(found.has_value(), offered);
        // Without an offer the optional is empty and must not be dereferenced.
        if (offered) {
            QCOMPARE(found->version.identity(), u"2.0.0+5"_qs);
            QCOMPARE(found->size, feed_->package.size());
            QCOMPARE(found->notes.size(), 2);
        }
    }

    // The address already carries a channel and a `t`. The channel has to survive, and `t` has to
    // be replaced instead of added a second time.
    void sendsTheRunningVersionInTheQuery()
    {
        QUrl address = manifestUrl();
        address.setQuery(u"channel=stable&t=1"_qs);
        UpdateService service(address, trusted());
        VELNORA_AWAIT(service.checkForUpdate(AppVersion::parse(u"1.4.2"_qs, 31)));
        const auto requests = server_->requestsTo(u"/velnora/update/desktop/windows/latest.json"_qs);
        QCOMPARE(requests.size(), 1);
        const QUrlQuery query(requests.first().query);
        QCOMPARE(query.queryItemValue(u"channel"_qs), u"stable"_qs);
        QCOMPARE(query.queryItemValue(u"current"_qs), u"1.4.2"_qs);
        QCOMPARE(query.queryItemValue(u"build"_qs), u"31"_qs);
        QCOMPARE(query.allQueryItemValues(u"t"_qs).size(), 1);
        // The preset was 1, so a larger number shows that the service put in its own value.
        QVERIFY(query.queryItemValue(u"t"_qs).toLongLong() > 1);
        bool sawAccept = false;
        // Header names are case-insensitive, hence the lower-casing. The loop also makes sure that
        // no credentials go out with the check.
        for (const auto &[name, value] : requests.first().headers) {
            QVERIFY(name.toLower() != "authorization");
            sawAccept = sawAccept || (name.toLower() == "accept" && value == "application/json");
        }
        QVERIFY(sawAccept);
    }

    // A bad status gives one message and unusable content another. The last row is different: a
    // field of the wrong JSON type isn't turned into an UpdateException but reaches the caller as
    // it was thrown.
    void reportsManifestFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("server error") << 500 << QByteArray("{}") << "Güncelleme sunucusu yanıt vermedi.";
        QTest::newRow("not modified") << 304 << QByteArray() << "Güncelleme sunucusu yanıt vermedi.";
        QTest::newRow("HTML page") << 200 << QByteArray("<html>bakım</html>") << "Güncelleme bilgisi doğrulanamadı.";
        QTest::newRow("list") << 200 << QByteArray("[]") << "Güncelleme bilgisi doğrulanamadı.";
        // The byte 0xFF occurs in no valid UTF-8 text, so the body is refused although its JSON
        // structure is intact.
        QTest::newRow("invalid UTF-8") << 200 << QByteArray("{\"version\":\"\xff\"}") << "Güncelleme bilgisi doğrulanamadı.";
        // Version, digest and size are all well formed here, which leaves the foreign host as the
        // only reason to refuse.
        QTest::newRow("untrusted address")
            << 200 << QByteArray("{\"version\":\"9.0.0\",\"build\":1,\"downloadUrl\":\"https://elsewhere.example.test/p.zip\","
                                 "\"sha256\":\"" + QByteArray(64, 'a') + "\",\"size\":4096}")
            << "Güncelleme bilgisi doğrulanamadı.";
        QTest::newRow("wrong type passes on") << 200 << QByteArray("{\"version\":9,\"build\":1,\"downloadUrl\":\"x\",\"size\":1}")
                                              << "other: unexpected type of manifest field version";
    }
    void reportsManifestFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        server_->answerWith(u"/velnora/update/desktop/windows/latest.json"_qs, status, body.isEmpty() ? QByteArray(" ") : body);
        UpdateService service(manifestUrl(), trusted());
        const auto outcome = awaitResult(service.checkForUpdate(AppVersion::parse(u"1.0.0"_qs)));
        QVERIFY(outcome.error);
        QCOMPARE(messageOf(outcome.error), message);
    }

    void reportsUnreachableAndSlowHosts()
    {
        UpdateService::Options options = trusted();
        // Well below the 2000 ms the server waits, so the limit of the whole check is what ends
        // it.
        options.checkLimit = 300ms;
        server_->delay(u"/velnora/update/desktop/windows/latest.json"_qs, 2000);
        UpdateService slow(manifestUrl(), options);
        QCOMPARE(messageOf(awaitResult(slow.checkForUpdate(AppVersion::parse(u"1.0.0"_qs))).error),
                 u"Güncelleme denetimi zaman aşımına uğradı."_qs);

        // Nothing is expected to listen on port 1 of the local machine, so the connection fails at
        // once and gives a different message from the timeout.
        UpdateService closed(QUrl(u"https://127.0.0.1:1/velnora/update/desktop/windows/latest.json"_qs), trusted());
        QCOMPARE(messageOf(awaitResult(closed.checkForUpdate(AppVersion::parse(u"1.0.0"_qs))).error),
                 u"Güncelleme sunucusuna ulaşılamadı."_qs);
    }

    void refusesAServerItCannotVerify()
    {
        UpdateService service(manifestUrl()); // the system's authorities only: the test authority is unknown
        const auto outcome = awaitResult(service.checkForUpdate(AppVersion::parse(u"1.0.0"_qs)));
        QVERIFY(outcome.error);
        // A certificate failure passes through as its own type instead of being reported as an
        // unreachable server.
        QVERIFY(!outcome.errorAs<UpdateException>());
        // The handshake fails before any request is sent, so the server must have logged none.
        QVERIFY(server_->requestsTo(u"/velnora/update/desktop/windows/latest.json"_qs).isEmpty());
    }

    void downloadsAndVerifiesThePackage()
    {
        TestEnvironment env;
        UpdateService service(manifestUrl(), trusted());
        const UpdateInfo release = checkedRelease(service);
        // Filled by reference from the progress callback, so the list has to live until the
        // download has ended; the awaiting macro below sees to that.
        QList<double> reports;
        const QString file = VELNORA_AWAIT(service.download(release, [&](double value) { reports.append(value); }));
        // The folder name is made of version and build: 2.0.0 with build 5 gives "2.0.0-5".
        QCOMPARE(file, qEnvironmentVariable("LOCALAPPDATA") + u"/VELNORA/updates/2.0.0-5/package.zip"_qs);
        QFile package(file);
        QVERIFY(package.open(QIODevice::ReadOnly));
        QCOMPARE(package.readAll(), feed_->package);
        QVERIFY(reports.size() >= 2);
        QCOMPARE(reports.last(), 1.0);
        QVERIFY(std::is_sorted(reports.begin(), reports.end()));

        // A second download of the same release replaces the file.
        feed_->package = randomBytes(300 * 1024);
        const UpdateInfo again = checkedRelease(service);
        VELNORA_AWAIT(service.download(again, {}));
        // The path depends only on version and build, so the second download is found under the
        // name the first one returned.
        QFile replaced(file);
        QVERIFY(replaced.open(QIODevice::ReadOnly));
        QCOMPARE(replaced.readAll(), feed_->package);
    }

    // Once its version runs a package goes with its folder; other releases' packages stay, and
    // with none stored nothing is created.
    void discardsThePackageOfAVersion()
    {
        TestEnvironment env;
        UpdateService service(manifestUrl(), trusted());
        const QString velnora = qEnvironmentVariable("LOCALAPPDATA") + u"/VELNORA"_qs;
        // Nothing has been downloaded yet, so this call must neither fail nor create the folder it
        // looks in.
        service.discardPackage(AppVersion::parse(u"2.0.0"_qs, 5));
        QVERIFY(!QFileInfo::exists(velnora));

        const QString file = VELNORA_AWAIT(service.download(checkedRelease(service), {}));
        // Placed by hand as the package of another release. An empty file is enough, since only
        // its existence is checked.
        const QString older = velnora + u"/updates/1.9.0-4/package.zip"_qs;
        QVERIFY(QDir().mkpath(QFileInfo(older).absolutePath()));
        QFile olderFile(older);
        QVERIFY(olderFile.open(QIODevice::WriteOnly));
        olderFile.close();
        // Same version but another build: this names the folder 2.0.0-4, so the package in 2.0.0-5
        // has to stay.
        service.discardPackage(AppVersion::parse(u"2.0.0"_qs, 4));
        QVERIFY(QFile::exists(file));
        service.discardPackage(AppVersion::parse(u"2.0.0"_qs, 5));
        QVERIFY(!QFileInfo::exists(QFileInfo(file).absolutePath()));
        QVERIFY(QFile::exists(older));
    }

    void deletesAPackageThatFailsItsChecks_data()
    {
        // The number selects the fault. Cases 0 to 3 alter the feed before the manifest is read; 4
        // and 5 alter the server's answer afterwards, when the package's address is known.
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong digest") << 0 << "Güncelleme paketi doğrulanamadı.";
        QTest::newRow("one byte more") << 1 << "Güncelleme paketi eksik indirildi.";
        QTest::newRow("much more than announced") << 2 << "Güncelleme paketi eksik indirildi.";
        QTest::newRow("one byte less") << 3 << "Güncelleme paketi eksik indirildi.";
        QTest::newRow("package missing") << 4 << "Güncelleme paketi indirilemedi.";
        QTest::newRow("no answer in time") << 5 << "other: the package server did not answer in time";
    }
    void deletesAPackageThatFailsItsChecks()
    {
        QFETCH(int, change);
        QFETCH(QString, message);
        TestEnvironment env;
        // Keeps the original bytes, because cases 1 and 3 replace the feed's package while still
        // announcing the old size. With 307200 bytes announced, case 1 sends 307201 and case 3
        // sends 307199.
        const QByteArray announced = feed_->package;
        switch (change) {
        case 0: feed_->announcedSha256 = QString(64, u'c'); break;
        case 1: feed_->announcedSize = announced.size(); feed_->package = announced + "x"; break;
        // Announces 4096 bytes for a package of 307200, so the excess shows long before the body
        // ends.
        case 2: feed_->announcedSize = 4096; break;
        case 3: feed_->announcedSize = announced.size(); feed_->package = announced.chopped(1); break;
        default: break;
        }
        UpdateService service(manifestUrl(), trusted());
        UpdateInfo release = checkedRelease(service);
        if (change == 4)
            server_->answerWith(release.downloadUrl.path(), 404);
        if (change == 5)
            server_->delay(release.downloadUrl.path(), 2000);
        // For case 5 the server waits 2000 ms, against a limit of 400 ms for the start of the
        // answer.
        const auto outcome = awaitResult(service.download(release, {}));
        QVERIFY(outcome.error);
        QCOMPARE(messageOf(outcome.error), message);
        QVERIFY(leavesNothingOf(release));
    }

    // A release host that redirects its downloads is followed over https, at most five hops;
    // the size and digest checks still decide.
    void followsRedirectsOfThePackage_data()
    {
        QTest::addColumn<QString>("path"); // below the origin; %1: the package's file name
        QTest::addColumn<bool>("wrongDigest");
        QTest::addColumn<QString>("message"); // empty: success
        QTest::newRow("one hop") << "/velnora/update/moved/0/%1" << false << "";
        // The number in the path is one less than the redirects it causes: from 4 the client
        // passes 4, 3, 2, 1 and 0, which is five and still allowed. Starting at 5 makes six.
        QTest::newRow("five hops") << "/velnora/update/moved/4/%1" << false << "";
        QTest::newRow("six hops") << "/velnora/update/moved/5/%1" << false << "Güncelleme paketi indirilemedi.";
        QTest::newRow("digest still checked") << "/velnora/update/moved/2/%1" << true
                                              << "Güncelleme paketi doğrulanamadı.";
        QTest::newRow("to plain http") << "/velnora/update/insecure" << false << "Güncelleme paketi indirilemedi.";
    }
    void followsRedirectsOfThePackage()
    {
        QFETCH(QString, path);
        QFETCH(bool, wrongDigest);
        QFETCH(QString, message);
        TestEnvironment env;
        ScriptedHttpResponder insecure;
        // Serves the correct package, so a client that followed the redirect to plain http would
        // succeed. Only the refusal of the scheme can make that row fail as expected.
        insecure.setFallback(ScriptedAnswer::raw(200, feed_->package, "application/zip"));
        insecureTarget_ = insecure.url(u"/p.zip"_qs).toString();
        // Has to be set before the manifest is read, since the release takes its digest from
        // there.
        if (wrongDigest)
            feed_->announcedSha256 = QString(64, u'c');
        UpdateService service(manifestUrl(), trusted());
        UpdateInfo release = checkedRelease(service);
        // The address is swapped after the check, so the manifest itself stays acceptable. The
        // path without %1 is left unchanged by arg(), which merely logs a warning.
        release.downloadUrl = QUrl(server_->origin() + path.arg(release.downloadUrl.fileName()));

        const auto outcome = awaitResult(service.download(release, {}));
        // Checked for every row before the success branch returns: no download may reach the plain
        // http host.
        QVERIFY(insecure.requests().isEmpty());
        if (message.isEmpty()) {
            QVERIFY2(!outcome.error, qPrintable(messageOf(outcome.error)));
            QFile package(*outcome.value);
            QVERIFY(package.open(QIODevice::ReadOnly));
            QCOMPARE(package.readAll(), feed_->package);
            return;
        }
        QVERIFY(outcome.error);
        QCOMPARE(messageOf(outcome.error), message);
        QVERIFY(leavesNothingOf(release));
    }

    // A pause in the middle of the body longer than the stall limit ends the download; a
    // shorter one does not.
    void aStallInTheMiddleOfTheBody_data()
    {
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<bool>("completes");
        // Each pause is 1500 ms against a limit of 300 ms. In the other row the pauses are 100 ms
        // against 2000 ms, and the download has to run to its end.
        QTest::newRow("pause over the limit") << 1500 << 300 << false;
        QTest::newRow("pauses under the limit") << 100 << 2000 << true;
    }
    void aStallInTheMiddleOfTheBody()
    {
        QFETCH(int, pauseMs);
        QFETCH(int, limitMs);
        QFETCH(bool, completes);
        TestEnvironment env;
        const QByteArray package = randomBytes(96 * 1024);
        ScriptedHttpResponder responder;
        responder.enqueue(ScriptedAnswer::raw(200, package, "application/zip")
                              .trickled(3, std::chrono::milliseconds(pauseMs)));
        UpdateService::Options options = trusted();
        options.stallLimit = std::chrono::milliseconds(limitMs);
        // Raised far above the time the responder needs to start answering, so only the stall
        // limit can end the download.
        options.headLimit = 5000ms;
        UpdateService service(manifestUrl(), options);
        const UpdateInfo release = releaseServedBy(responder, package);
        const auto outcome = awaitResult(service.download(release, {}));
        if (completes) {
            QVERIFY2(!outcome.error, qPrintable(messageOf(outcome.error)));
            QCOMPARE(QFileInfo(*outcome.value).size(), package.size());
        } else {
            QCOMPARE(messageOf(outcome.error), u"other: the package download stalled"_qs);
            QVERIFY(leavesNothingOf(release));
        }
    }

    // Between two reports at least the interval passes, but the first chunk, the chunk that
    // completes the size and the final 1 are always reported.
    void throttlesProgressReports()
    {
        TestEnvironment env;
        const QByteArray package = randomBytes(64 * 1024);
        // With an interval of an hour no report can come due by time, which leaves the three that
        // are always made. With 0 ms every chunk is reported.
        for (const auto interval : {std::chrono::milliseconds(3600 * 1000), std::chrono::milliseconds(0)}) {
            ScriptedHttpResponder responder;
            // The 100 ms between the four pieces keep them from arriving as one chunk.
            responder.enqueue(ScriptedAnswer::raw(200, package, "application/zip").trickled(4, 100ms));
            UpdateService::Options options = trusted();
            options.stallLimit = 5000ms;
            options.headLimit = 5000ms;
            options.progressInterval = interval;
            UpdateService service(manifestUrl(), options);
            QList<double> reports;
            VELNORA_AWAIT(service.download(releaseServedBy(responder, package), [&](double v) { reports << v; }));
            if (interval.count() > 0) {
                // In order: the first chunk with a part of the size, the chunk that completes it
                // with 1, and the closing 1.
                QCOMPARE(reports.size(), 3);
                QVERIFY(reports.at(0) > 0.0 && reports.at(0) < 1.0);
                QCOMPARE(reports.at(1), 1.0);
                QCOMPARE(reports.at(2), 1.0);
            } else {
                // Four pieces and the closing report make at least five. There can be more,
                // because the network may split a piece into several chunks.
                QVERIFY2(reports.size() >= 5, qPrintable(QString::number(reports.size())));
                QVERIFY(std::is_sorted(reports.begin(), reports.end()));
                QCOMPARE(reports.last(), 1.0);
            }
        }
    }

    // A body that never ends is cut as soon as it passes the announced size.
    void abortsAnEndlessBody()
    {
        TestEnvironment env;
        const QByteArray piece = randomBytes(64 * 1024);
        ScriptedHttpResponder responder;
        responder.enqueue(ScriptedAnswer::endlessStream(piece, "application/zip"));
        UpdateService service(manifestUrl(), trusted());
        // Announces two pieces, 128 KiB, while the stream goes on past them.
        const UpdateInfo release = releaseServedBy(responder, piece + piece);
        const auto outcome = awaitResult(service.download(release, {}));
        QCOMPARE(messageOf(outcome.error), u"Güncelleme paketi eksik indirildi."_qs);
        QVERIFY(leavesNothingOf(release));
        // The responder counts what it has sent, including data still in socket buffers when the
        // client stops, so the bound is far above 128 KiB.
        QVERIFY(responder.endlessBytesSent() < qint64(32) * 1024 * 1024);
    }

    // Headers, then the connection closes before the announced body: a connection failure.
    void aBodyCutOffAfterItsHeadersIsAConnectionFailure()
    {
        const QByteArray start = R"({"version":"2.0.0","build":5,"releases":[)";
        ScriptedHttpResponder responder;
        // Set as the fallback so that it answers both services below, whatever path they ask for.
        responder.setFallback(ScriptedAnswer::json(200, start).cutOffAfter(4096));
        UpdateService manifest(responder.url(u"/latest.json"_qs), trusted());
        QCOMPARE(messageOf(awaitResult(manifest.checkForUpdate(AppVersion::parse(u"1.0.0"_qs))).error),
                 u"Güncelleme sunucusuna ulaşılamadı."_qs);
        UpdateHistoryService history(responder.url(u"/history.json"_qs));
        // The history reports a broken connection with the same text as the manifest check, unlike
        // its other failures, which have texts of their own.
        QCOMPARE(messageOf(awaitResult(history.load()).error), u"Güncelleme sunucusuna ulaşılamadı."_qs);
    }

    void readsTheReleaseHistory()
    {
        // A number and a string instead of objects: they must be skipped without counting towards
        // the twenty entries that are kept.
        QJsonArray releases{1, QStringLiteral("metin")};
        // Adds 25 valid entries, 1.30.0 down to 1.6.0. The first twenty end at 1.11.0, as checked
        // below.
        for (int minor = 30; minor > 5; --minor)
            releases.append(historyEntry(server_->origin(), minor));
        releases.append(historyEntry(server_->origin(), 1, false)); // after the twentieth: not read
        feed_->history = releases;
        UpdateHistoryService::Options options;
        options.tls = certificates_.clientConfiguration();
        UpdateHistoryService service(historyUrl(), options);
        const auto list = VELNORA_AWAIT(service.load());
        QCOMPARE(list.size(), 20);
        QCOMPARE(list.first().displayVersion(), u"1.30.0"_qs);
        QCOMPARE(list.last().displayVersion(), u"1.11.0"_qs);
        QCOMPARE(list.first().notes, QStringList{u"Sürüm 30 notu"_qs});
        const QUrlQuery query(server_->requestsTo(u"/velnora/update/desktop/windows/history.json"_qs).first().query);
        QCOMPARE(query.queryItemValue(u"limit"_qs), u"40"_qs);

        // Index 5 comes after the two non-objects and 1.30.0 to 1.28.0, well within the first
        // twenty. An object that fails its checks there spoils the whole list instead of being
        // skipped.
        releases.insert(5, historyEntry(server_->origin(), 99, false));
        feed_->history = releases;
        QCOMPARE(messageOf(awaitResult(service.load()).error), u"Güncelleme geçmişi doğrulanamadı."_qs);

        server_->answerWith(u"/velnora/update/desktop/windows/history.json"_qs, 503);
        QCOMPARE(messageOf(awaitResult(service.load()).error), u"Güncelleme geçmişi sunucusu yanıt vermedi."_qs);
        // Valid JSON, but "releases" is an object where a list is needed.
        server_->answerWith(u"/velnora/update/desktop/windows/history.json"_qs, 200, "{\"releases\":{}}");
        QCOMPARE(messageOf(awaitResult(service.load()).error), u"Güncelleme geçmişi doğrulanamadı."_qs);
    }
};

// The moc include that follows is needed because the Q_OBJECT class is declared in a source file
// and not in a header.
VELNORA_TEST_GUILESS_MAIN(TestUpdateService)
#include "tst_update_service.moc"
