#include "await_result.h"
#include "screenshot.h"
#include "standin_server.h"
#include "standin_update.h"
#include "test_certificates.h"

#include "core/async/fire_and_forget.h"
#include "core/theme/app_theme.h"
#include "core/update/update_controller.h"
#include "core/update/update_exception.h"
#include "core/update/update_history_service.h"
#include "core/update/update_installer.h"
#include "core/update/update_service.h"
#include "features/dashboard/presentation/update_notes_page.h"
#include "test_main.h"

#include <QCoroTimer>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <ctime>

using namespace velnora;
using namespace velnora::test;
using namespace std::chrono_literals;

namespace {

// Used for the service's address as well as for the server's forced answers, delays and request
// log; these act on the page's request only while the paths are the same.
const QString historyPath = QStringLiteral("/velnora/update/desktop/windows/history.json");

// Suspends on a real timer, so the awaiting coroutine goes on from the event loop and not inside
// the original call. The timer lives in the coroutine frame and so survives the suspension.
QCoro::Task<void> pause(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

// No newer release; a download that reports progress until the test lets it end.
class FakeService : public UpdateService {
public:
    // The base class wants an address, but check and download are both overridden below without
    // sending a request to it.
    FakeService() : UpdateService(QUrl(QStringLiteral("https://updates.example.test/latest.json"))) {}

    // Read once per step of the download. When it is set during a pause, that step still reports
    // its progress before the loop ends.
    bool finishDownload = false;

    // Suspends once before answering, so the controller goes through a truly asynchronous check.
    // The empty answer leaves nothing to install, which means that an installation is started by
    // the test or by a button.
    QCoro::Task<std::optional<UpdateInfo>> checkForUpdate(AppVersion) override
    {
        co_await pause(1);
        co_return std::nullopt;
    }
    // Climbs by 0.05 every 5 ms and stops at 0.9, however long the test waits: 0.05, 0.10 and so
    // on, with 0.25 at the fifth step. The full 1.0 is reported only after finishDownload is set.
    QCoro::Task<QString> download(UpdateInfo, std::function<void(double)> progress) override
    {
        double done = 0;
        while (!finishDownload) {
            co_await pause(5);
            done = std::min(0.9, done + 0.05);
            progress(done);
        }
        progress(1.0);
        // FakeInstaller ignores the path, so no file is written for it.
        co_return QStringLiteral("/tmp/velnora-package.zip");
    }
    void dispose() override {}
};

// Records the hand-off and fails it, so the controller ends in `error` and the page stays.
class FakeInstaller : public UpdateInstaller {
public:
    // One entry per hand-off, such as "1.5.0+11" for an update or "1.4.0+8 rollback" for a return
    // to an older release.
    QStringList launches;
    // The entry is logged before the pause, so it is there although the call ends in an exception.
    QCoro::Task<void> launch(UpdateInfo info, QString, bool rollback) override
    {
        launches << info.version.identity() + (rollback ? QStringLiteral(" rollback") : QString());
        co_await pause(1);
        throw UpdateException(QStringLiteral("Güncelleme kurulumu başlatılamadı."));
    }
};

// The running version, or a version that cannot be read.
class FakeVersion : public AppVersionProvider {
public:
    // Left empty, current() throws and the controller's check ends without a current version.
    std::optional<AppVersion> running;
    // The co_return makes this a coroutine, so the exception travels in the task and is thrown at
    // whoever awaits it.
    QCoro::Task<AppVersion> current() override
    {
        if (!running)
            throw UpdateFormatError(QStringLiteral("Sürüm numarası geçersiz."));
        co_return *running;
    }
};

// The raw pointers let a test steer the fakes, while the unique_ptrs passed on carry the
// ownership. Members are initialised in the order of declaration, so controller must stay below
// the three pointers it is built from.
struct ControllerRig {
    FakeService *service = new FakeService;
    FakeInstaller *installer = new FakeInstaller;
    FakeVersion *version = new FakeVersion;
    UpdateController controller{std::unique_ptr<UpdateService>(service), std::unique_ptr<UpdateInstaller>(installer),
                                std::unique_ptr<AppVersionProvider>(version)};
};

// "1.4.1+9" with a package; "1.4.1+9 bare" without any package data.
QJsonObject releaseJson(const QString &origin, const QString &spec, const QJsonArray &notes = {},
                        const QString &publishedAt = {})
{
    // "1.4.1+9 bare" becomes the words "1.4.1+9" and "bare", and the first word the parts "1.4.1"
    // and "9". The plus and a build number are required, because parts.at(1) is read
    // unconditionally.
    const QStringList words = spec.split(u' ');
    const QStringList parts = words.first().split(u'+');
    QJsonObject entry{{"version", parts.at(0)}, {"build", parts.at(1).toInt()}, {"notes", notes}};
    // The three package keys come or go together. Without them the page still shows the release's
    // card but offers no rollback to it.
    if (!words.contains(QStringLiteral("bare"))) {
        entry.insert("downloadUrl", origin + QStringLiteral("/velnora/update/packages/") + parts.at(0) + ".zip");
        // A SHA-256 in hexadecimal has 64 digits. The value matches no real package, and none is
        // fetched because the download is faked.
        entry.insert("sha256", QString(64, u'c'));
        entry.insert("size", 48 * 1024 * 1024);
    }
    // Without a date the key is left out, not sent as an empty string.
    if (!publishedAt.isEmpty())
        entry.insert("publishedAt", publishedAt);
    return entry;
}

// Returns the key of the first view that is shown, or an empty string when none is. isVisibleTo
// asks about visibility relative to the page, so the result doesn't depend on the page itself
// being on screen.
QString shownState(const QWidget &page)
{
    for (const char *key : {"updateNotesLoading", "updateNotesError", "updateNotesPage"}) {
        const auto *view = page.findChild<QWidget *>(QString::fromLatin1(key));
        if (view && view->isVisibleTo(&page))
            return QString::fromLatin1(key);
    }
    return {};
}

// The page's cards or buttons whose key starts with `prefix`, in list order.
template <typename W>
QList<W *> shown(const QWidget &page, const QString &prefix)
{
    // Searches the whole subtree and keeps the order in which findChildren returns the widgets.
    QList<W *> found;
    for (W *widget : page.findChildren<W *>()) {
        // The hyphen in a prefix such as "updateRelease-" matters: without it, labels like
        // "updateReleaseTitle" would be counted as cards.
        if (widget->objectName().startsWith(prefix))
            found.append(widget);
    }
    return found;
}

// "rollback-1.4.1" becomes "1.4.1". The object names hold no build number, which is why the
// expected lists have none either.
QStringList versionsOf(const QList<QPushButton *> &buttons)
{
    QStringList versions;
    for (const QPushButton *button : buttons)
        versions << button->objectName().mid(QStringLiteral("rollback-").size());
    return versions;
}

// Matches the exact object name, so an empty list says that the card has no such label at all. A
// hidden label would still be listed.
QStringList textsIn(const QWidget &card, const QString &key)
{
    QStringList texts;
    for (const QLabel *label : card.findChildren<QLabel *>(key))
        texts << label->text();
    return texts;
}

// Newest first. With 1.4.2+10 running, four releases are older, one more than the page offers, so
// the limit of three becomes visible.
const QStringList sixReleases{QStringLiteral("1.5.0+11"), QStringLiteral("1.4.2+10"), QStringLiteral("1.4.1+9"),
                              QStringLiteral("1.4.0+8"),  QStringLiteral("1.3.9+7"),  QStringLiteral("1.3.8+6")};

} // namespace

// Qt Test runs the private slots: initTestCase once, init before each test and data row, and a
// slot ending in _data to fill the rows of the slot with the same stem.
class TestUpdateNotesPage : public QObject {
    Q_OBJECT
private:
    // Declared first and so destroyed last, after the server that was started with certificates
    // created under this path.
    QTemporaryDir certificateFolder_;
    TestCertificates certificates_;
    std::unique_ptr<standin::StandinServer> server_;
    // Shared with the routes on the server: a change to the object shows in the next answer.
    std::shared_ptr<standin::UpdateFeed> feed_;

    // Needs a started server, because the address is built from its origin. The page takes the
    // service by reference, so the returned pointer has to be declared before the page and outlive
    // it.
    std::unique_ptr<UpdateHistoryService> history(std::chrono::milliseconds limit = 15000ms) const
    {
        UpdateHistoryService::Options options;
        options.tls = certificates_.clientConfiguration();
        options.limit = limit;
        return std::make_unique<UpdateHistoryService>(QUrl(server_->origin() + historyPath), options);
    }

    // Gives every release the same single note and no date, in the order of specs. Call it before
    // building a page, since a page asks for the history without waiting to be shown.
    void publish(const QStringList &specs)
    {
        QJsonArray releases;
        for (const QString &spec : specs)
            releases.append(releaseJson(server_->origin(), spec, QJsonArray{QStringLiteral("Sürüm notu")}));
        feed_->history = releases;
    }

    // Releases as a restaurant would see them: notes, dates, the newest on top.
    void publishSample()
    {
        // Covers the variants of a card: several notes with a long one among them, a single note,
        // no notes (1.4.0) and no date (1.3.9).
        const QString origin = server_->origin();
        feed_->history = QJsonArray{
            releaseJson(origin, QStringLiteral("1.5.0+11"),
                        QJsonArray{QStringLiteral("Masa ekranında siparişler artık bekleme süresine göre sıralanıyor."),
                                   QStringLiteral("Yazıcı seçimi fiş ve mutfak çıktısı için ayrı ayrı yapılabiliyor."),
                                   QStringLiteral("Çevrimdışı kuyrukta bekleyen siparişler için yeni bir uyarı "
                                                  "eklendi; bağlantı geri geldiğinde siparişler sırayla "
                                                  "gönderiliyor ve gönderilemeyenler ayrıca listeleniyor.")},
                        QStringLiteral("2026-12-10T08:00:00Z")),
            releaseJson(origin, QStringLiteral("1.4.2+10"),
                        QJsonArray{QStringLiteral("Paket servis adreslerinde semt bilgisi gösteriliyor.")},
                        QStringLiteral("2026-11-21T10:15:00Z")),
            releaseJson(origin, QStringLiteral("1.4.1+9"),
                        QJsonArray{QStringLiteral("Gün sonu raporu daha hızlı hazırlanıyor."),
                                   QStringLiteral("Ürün fotoğrafları menüde daha net görünüyor.")},
                        QStringLiteral("2026-11-02T07:30:00Z")),
            releaseJson(origin, QStringLiteral("1.4.0+8"), QJsonArray{}, QStringLiteral("2026-10-14T12:00:00Z")),
            releaseJson(origin, QStringLiteral("1.3.9+7"), QJsonArray{QStringLiteral("Hata düzeltmeleri.")}),
        };
    }

private slots:
    void initTestCase()
    {
        // Three hours ahead of UTC, without relying on a zone database.
        qputenv("TZ", "<+03>-3");
        // The sign in a POSIX TZ value is reversed, so "-3" lies three hours east of UTC. tzset
        // makes the C library read the changed variable.
        tzset();
        AppTheme::light().apply(*qApp);
        certificates_ = TestCertificates::create(certificateFolder_.path());
        server_ = std::make_unique<standin::StandinServer>();
        feed_ = standin::registerUpdateRoutes(*server_);
        // Zero means that the server did not start. A failure here stops the run, as Qt Test skips
        // the test functions when initTestCase fails.
        QVERIFY(server_->startTls(certificates_.server, certificates_.serverKey) != 0);
    }

    // Forced answers, delays and logged requests would otherwise leak into the next row. The feed
    // is overwritten in place, because a new pointer would leave the routes with the old object.
    void init()
    {
        server_->clearControls();
        server_->clearLog();
        *feed_ = standin::UpdateFeed{};
    }

    // Each row names the running version, the published releases and the versions that must get a
    // button. A release without a package does not use up one of the three places, so 1.3.8 moves
    // up in that row. With the same version text the build decides: 1.4.2+9 is older than
    // 1.4.2+10.
    void offersRollbackToTheFirstThreeOlderInstallableReleases_data()
    {
        QTest::addColumn<QString>("running"); // empty: the version cannot be read
        QTest::addColumn<QStringList>("releases");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("running 1.4.2 build 10")
            << "1.4.2+10" << sixReleases << QStringList{"1.4.1", "1.4.0", "1.3.9"};
        QTest::newRow("running version not known") << "" << sixReleases << QStringList{};
        QTest::newRow("release without package data keeps its place free")
            << "1.4.2+10"
            << QStringList{"1.5.0+11", "1.4.2+10", "1.4.1+9 bare", "1.4.0+8", "1.3.9+7", "1.3.8+6"}
            << QStringList{"1.4.0", "1.3.9", "1.3.8"};
        QTest::newRow("a lower build of the running version is older")
            << "1.4.2+10" << QStringList{"1.4.3+12", "1.4.2+9", "1.4.1+8"} << QStringList{"1.4.2", "1.4.1"};
        QTest::newRow("running the oldest") << "1.3.8+6" << sixReleases << QStringList{};
    }
    void offersRollbackToTheFirstThreeOlderInstallableReleases()
    {
        QFETCH(QString, running);
        QFETCH(QStringList, releases);
        QFETCH(QStringList, buttons);
        publish(releases);
        ControllerRig rig;
        // For an empty string the fake keeps no version, and the later check runs into its
        // exception.
        if (!running.isEmpty()) {
            const QStringList parts = running.split(u'+');
            rig.version->running = AppVersion::parse(parts.at(0), parts.at(1).toInt());
        }
        auto service = history();
        UpdateNotesPage page(PanelPalette(false), *service, rig.controller, {});
        page.resize(1000, 800);
        page.show();
        // The answer can arrive only through the event loop, which has not run since the page was
        // built, so the loading view must still be there.
        QCOMPARE(shownState(page), QStringLiteral("updateNotesLoading"));
        QTRY_COMPARE(shownState(page), QStringLiteral("updateNotesPage"));

        // Cards in the history's order; only the first is the newest.
        const QList<QWidget *> cards = shown<QWidget>(page, QStringLiteral("updateRelease-"));
        QCOMPARE(cards.size(), releases.size());
        for (int i = 0; i < cards.size(); ++i) {
            // The section before the plus is the bare version: "1.4.1+9 bare" gives "1.4.1".
            QCOMPARE(cards[i]->objectName(), QStringLiteral("updateRelease-") + releases[i].section(u'+', 0, 0));
            QCOMPARE(textsIn(*cards[i], QStringLiteral("updateReleaseTitle")),
                     QStringList{QStringLiteral("Sürüm ") + releases[i].section(u'+', 0, 0)});
            QCOMPARE(textsIn(*cards[i], QStringLiteral("updateReleaseLatest")),
                     i == 0 ? QStringList{QStringLiteral("En güncel")} : QStringList{});
        }
        // Before the controller's first check the running version is unknown: nothing offered.
        QVERIFY(shown<QPushButton>(page, QStringLiteral("rollback-")).isEmpty());

        // The list follows the controller's check.
        VELNORA_AWAIT(rig.controller.check());
        // A version that cannot be read does not make check() throw; it only leaves
        // currentVersion() empty, and with it the list of buttons.
        QCOMPARE(rig.controller.currentVersion().has_value(), !running.isEmpty());
        // Read without a further wait: by the time check() has finished, the page must already
        // have redrawn its buttons.
        const QList<QPushButton *> offered = shown<QPushButton>(page, QStringLiteral("rollback-"));
        QCOMPARE(versionsOf(offered), buttons);
        for (const QPushButton *button : offered) {
            QVERIFY(button->isEnabled());
            QCOMPARE(button->text(), QStringLiteral("Eski Güncellemeye Dön"));
        }
    }

    void showsNotesAndLocalDates()
    {
        const QString origin = server_->origin();
        // Three notes are published but two are expected: the page trims the padded one and drops
        // the one made of blanks. The second release has no notes, no date and no package.
        feed_->history = QJsonArray{
            releaseJson(origin, QStringLiteral("1.5.0+11"),
                        QJsonArray{QStringLiteral("  Masa ekranı hızlandı. "), QStringLiteral("   "),
                                   QStringLiteral("Yazıcı ayarları yenilendi.")},
                        QStringLiteral("2026-11-30T22:30:00Z")),
            releaseJson(origin, QStringLiteral("1.4.9+10 bare")),
        };
        ControllerRig rig;
        auto service = history();
        UpdateNotesPage page(PanelPalette(false), *service, rig.controller, {});
        page.show();
        QTRY_COMPARE(shownState(page), QStringLiteral("updateNotesPage"));

        const QList<QWidget *> cards = shown<QWidget>(page, QStringLiteral("updateRelease-"));
        QCOMPARE(cards.size(), 2);
        QCOMPARE(textsIn(*cards[0], QStringLiteral("updateReleaseNote")),
                 (QStringList{QStringLiteral("Masa ekranı hızlandı."), QStringLiteral("Yazıcı ayarları yenilendi.")}));
        QCOMPARE(textsIn(*cards[0], QStringLiteral("updateReleaseNoNotes")), QStringList{});
        // 22:30 UTC is the next day three hours ahead.
        QCOMPARE(textsIn(*cards[0], QStringLiteral("updateReleaseDate")), QStringList{QStringLiteral("01.12.2026")});

        // A release without notes gets the fallback sentence in place of note labels, and a
        // missing date gives no date label instead of an empty one.
        QCOMPARE(textsIn(*cards[1], QStringLiteral("updateReleaseNote")), QStringList{});
        QCOMPARE(textsIn(*cards[1], QStringLiteral("updateReleaseNoNotes")),
                 QStringList{QStringLiteral("Bu sürüm için not bulunmuyor.")});
        QCOMPARE(textsIn(*cards[1], QStringLiteral("updateReleaseDate")), QStringList{});
    }

    void showsTheHistoryErrorAndRetries()
    {
        // The answer is an error status with a body that is not JSON.
        server_->answerWith(historyPath, 503, "<html>bakım</html>");
        ControllerRig rig;
        auto service = history();
        UpdateNotesPage page(PanelPalette(false), *service, rig.controller, {});
        page.resize(1000, 640);
        page.show();
        QTRY_COMPARE(shownState(page), QStringLiteral("updateNotesError"));
        // The reader sees the fixed sentence and nothing of the server's HTML.
        QCOMPARE(page.errorText(), std::optional<QString>(QStringLiteral("Güncelleme geçmişi sunucusu yanıt vermedi.")));
        auto *error = page.findChild<QWidget *>(QStringLiteral("updateNotesError"));
        QCOMPARE(textsIn(*error, QStringLiteral("updateNotesErrorText")),
                 QStringList{QStringLiteral("Güncelleme geçmişi sunucusu yanıt vermedi.")});
        auto *retry = error->findChild<QPushButton *>();
        QVERIFY(retry);
        QCOMPARE(retry->text(), QStringLiteral("Tekrar Dene"));
        QVERIFY(!saveScreenshot(page, 1000, QStringLiteral("update_notes_page_error")).isEmpty());

        // The forced 503 has to be lifted and the feed filled before the click, because the click
        // sends the next request.
        server_->clearControls();
        publish(sixReleases);
        retry->click();
        // The click itself switches to the loading view, before the event loop runs again.
        QCOMPARE(shownState(page), QStringLiteral("updateNotesLoading"));
        QTRY_COMPARE(shownState(page), QStringLiteral("updateNotesPage"));
        QCOMPARE(page.errorText(), std::nullopt);
        QCOMPARE(shown<QWidget>(page, QStringLiteral("updateRelease-")).size(), 6);
        // One request for the failed load and one for the click, so the page did not retry by
        // itself.
        QCOMPARE(server_->requestsTo(historyPath).size(), 2);
    }

    void closedWhileLoadingStopsQuietly()
    {
        publish(sixReleases);
        // Keeps the answer back for 100 ms, which leaves time to destroy the page while its
        // request is open.
        server_->delay(historyPath, 100);
        ControllerRig rig;
        auto service = history();
        auto page = std::make_unique<UpdateNotesPage>(PanelPalette(false), *service, rig.controller,
                                                      UpdateNotesPage::RollbackAction{});
        // Without this wait the page could be gone before its request had reached the server, and
        // nothing would be interrupted.
        QTRY_COMPARE(server_->requestsTo(historyPath).size(), 1);
        page.reset();
        // A later load through the same service ends after the page's own one.
        const auto releases = VELNORA_AWAIT(service->load());
        // A full answer shows that the service stays usable after one of its callers has been
        // destroyed in mid-load.
        QCOMPARE(releases.size(), 6);
        VELNORA_AWAIT(rig.controller.check()); // nothing listens any more
    }

    void rollbackButtonsWaitForARunningInstallation_data()
    {
        QTest::addColumn<bool>("fromRollbackButton");
        QTest::newRow("update started from the sidebar") << false;
        QTest::newRow("rollback button pressed") << true;
    }
    void rollbackButtonsWaitForARunningInstallation()
    {
        QFETCH(bool, fromRollbackButton);
        publish(sixReleases);
        ControllerRig rig;
        rig.version->running = AppVersion::parse(QStringLiteral("1.4.2"), 10);
        // The running version is known before the page exists, so the buttons are there as soon as
        // the history has been drawn.
        VELNORA_AWAIT(rig.controller.check());
        auto service = history();
        // Captured by reference in the page's action, so it is declared before the page.
        QList<UpdateReleaseNotes> pressed;
        // The action only starts the installation and returns; the task runs on by itself. The
        // argument true marks a rollback and comes back as the suffix in launches.
        UpdateNotesPage page(PanelPalette(false), *service, rig.controller, [&](const UpdateReleaseNotes &release) {
            pressed.append(release);
            fireAndForget(rig.controller.installRelease(*release.installInfo(), true), "rollback");
        });
        page.resize(1000, 420);
        page.show();
        QTRY_COMPARE(shownState(page), QStringLiteral("updateNotesPage"));
        QCOMPARE(versionsOf(shown<QPushButton>(page, QStringLiteral("rollback-"))),
                 (QStringList{"1.4.1", "1.4.0", "1.3.9"}));

        if (fromRollbackButton) {
            auto *button = page.findChild<QPushButton *>(QStringLiteral("rollback-1.4.0"));
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(pressed.size(), 1);
            QCOMPARE(pressed.first().version.identity(), QStringLiteral("1.4.0+8"));
        } else {
            // The first release is 1.5.0+11, newer than the running version. installInfo() can be
            // dereferenced because publish() gave the release package data.
            UpdateInfo update = *page.releases().first().installInfo();
            fireAndForget(rig.controller.installRelease(update), "update");
        }
        // Holds at once, without a wait: installRelease sets the status before its first
        // suspension.
        QCOMPARE(rig.controller.status(), UpdateStatus::downloading);
        // Above 0.2 means that at least five steps were reported, so the buttons are checked in
        // the middle of a download and not only at its start.
        QTRY_VERIFY(rig.controller.progress() > 0.2);
        // Looked up again, so the checks do not rest on button pointers taken before the
        // installation.
        const QList<QPushButton *> during = shown<QPushButton>(page, QStringLiteral("rollback-"));
        QCOMPARE(versionsOf(during), (QStringList{"1.4.1", "1.4.0", "1.3.9"}));
        for (QPushButton *button : during)
            QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
        if (fromRollbackButton)
            QVERIFY(!saveScreenshot(page, 1000, QStringLiteral("update_notes_page_busy")).isEmpty());
        // A press on a disabled button does nothing.
        QTest::mouseClick(during.first(), Qt::LeftButton);
        QCOMPARE(pressed.size(), fromRollbackButton ? 1 : 0);

        // Ends the download. The installer then throws, the controller settles in error, and with
        // no installation running the buttons must work again.
        rig.service->finishDownload = true;
        QTRY_COMPARE(rig.controller.status(), UpdateStatus::error);
        // Exactly one hand-off: the press on the disabled button started no second one.
        QCOMPARE(rig.installer->launches,
                 QStringList{fromRollbackButton ? QStringLiteral("1.4.0+8 rollback") : QStringLiteral("1.5.0+11")});
        const QList<QPushButton *> after = shown<QPushButton>(page, QStringLiteral("rollback-"));
        QCOMPARE(versionsOf(after), (QStringList{"1.4.1", "1.4.0", "1.3.9"}));
        for (QPushButton *button : after)
            QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
    }

    void screenshotsInBothThemes()
    {
        publishSample();
        ControllerRig rig;
        rig.version->running = AppVersion::parse(QStringLiteral("1.4.2"), 10);
        VELNORA_AWAIT(rig.controller.check());
        auto service = history();

        QWidget frame;
        auto *layout = new QVBoxLayout(&frame);
        layout->setContentsMargins(0, 24, 0, 0);
        // The layout hands the page to the frame, which deletes it. The frame is declared after
        // rig and service, so the page goes before both.
        auto *page = new UpdateNotesPage(PanelPalette(false), *service, rig.controller, {});
        layout->addWidget(page);
        // Gives the frame the page's background colour. Without autoFillBackground a child-like
        // plain widget would not be sure to paint it.
        const auto paintFrame = [&frame](const PanelPalette &palette) {
            (palette.isDark() ? AppTheme::dark() : AppTheme::light()).apply(frame);
            // Taken after the theme has been applied, so only the window colour differs from it.
            QPalette colours = frame.palette();
            colours.setColor(QPalette::Window, palette.background());
            frame.setPalette(colours);
            frame.setAutoFillBackground(true);
        };
        paintFrame(PanelPalette(false));
        frame.resize(1000, 900);
        frame.show();
        QTRY_COMPARE(shownState(*page), QStringLiteral("updateNotesPage"));
        QCOMPARE(versionsOf(shown<QPushButton>(*page, QStringLiteral("rollback-"))),
                 (QStringList{"1.4.1", "1.4.0", "1.3.9"}));
        QVERIFY(!saveScreenshot(frame, 1000, QStringLiteral("update_notes_page")).isEmpty());

        // A theme switch recolours the open page without loading it again.
        paintFrame(PanelPalette(true));
        page->setPanelPalette(PanelPalette(true));
        QCOMPARE(shownState(*page), QStringLiteral("updateNotesPage"));
        QCOMPARE(shown<QWidget>(*page, QStringLiteral("updateRelease-")).size(), 5);
        // Still the single request from the first load, so the five cards were recoloured from
        // data the page already had.
        QCOMPARE(server_->requestsTo(historyPath).size(), 1);
        QVERIFY(!saveScreenshot(frame, 1000, QStringLiteral("update_notes_page_dark")).isEmpty());

        auto *bar = page->findChild<QScrollBar *>(QStringLiteral("updateNotesScrollbar"));
        QVERIFY(bar && bar->isVisibleTo(page));
    }
};

VELNORA_TEST_MAIN(TestUpdateNotesPage)
#include "tst_update_notes_page.moc"
