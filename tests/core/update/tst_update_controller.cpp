/*
 * Runs UpdateController against a scripted service, installer and version source, and checks the
 * statuses, messages and package files that result. Each test builds a Rig, scripts the fakes
 * through its raw pointers, then awaits a controller task; the rig records each status change
 * signalled meanwhile. The fakes suspend on short timers, so a check and an install can really
 * overlap, and HoldPoints can stop a check before the version is known. Scripts must be set before
 * the fake reads them, and statuses of a set-up step are cleared before the step under test.
 */
#include "core/update/update_controller.h"
#include "core/update/update_exception.h"
#include "core/update/update_installer.h"
#include "core/update/update_service.h"

#include "await_result.h"
#include "hold_points.h"
#include "test_environment.h"
#include "test_main.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QtTest>

#include <array>

using namespace velnora;
using namespace velnora::test;
using namespace std::chrono_literals;

namespace {

// The timer lives in the coroutine frame, so it survives the suspension. The caller resumes from
// the event loop, which must be running for the wait to end.
QCoro::Task<void> pause(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

// The build number is fixed at 1, so release("1.0.0") carries the same version and build as
// FakeVersion reports. No store address is set, which the store delivery test relies on.
UpdateInfo release(const char *version, UpdateDelivery delivery = UpdateDelivery::package)
{
    UpdateInfo info;
    info.version = AppVersion::parse(QString::fromLatin1(version), 1);
    info.delivery = delivery;
    info.sha256 = QString(64, u'e');
    info.size = 4096;
    return info;
}

// Scripted answers with real suspensions.
class FakeService : public UpdateService {
public:
    FakeService() : UpdateService(QUrl(u"https://updates.example.test/latest.json"_qs)) {}

    std::optional<UpdateInfo> next;
    std::optional<QString> checkFailure;   // an UpdateException text
    bool checkThrowsOther = false;
    int checkDelayMs = 5;
    std::optional<QString> downloadFailure;
    int checks = 0;
    bool disposed = false;

    QCoro::Task<std::optional<UpdateInfo>> checkForUpdate(AppVersion) override
    {
        ++checks;
        // The script is read after this wait, so the answer is whatever the fields hold when the
        // check resumes, not when it began. checkFailure wins over checkThrowsOther, and an empty
        // next means no update.
        co_await pause(checkDelayMs);
        if (checkFailure)
            throw UpdateException(*checkFailure);
        if (checkThrowsOther)
            throw std::runtime_error("tls");
        co_return next;
    }
    QCoro::Task<QString> download(UpdateInfo, std::function<void(double)> progress) override
    {
        const std::array<double, 3> steps{0.25, 0.5, 1.0};
        // Takes about 30 ms in three steps. A scripted failure comes only after progress has
        // reached 1.0.
        for (double value : steps) {
            co_await pause(10);
            progress(value);
        }
        if (downloadFailure)
            throw UpdateException(*downloadFailure);
        co_return u"/tmp/package.zip"_qs;
    }
    void dispose() override { disposed = true; }
};

class FakeInstaller : public UpdateInstaller {
public:
    QStringList launches;
    QCoro::Task<void> launch(UpdateInfo info, QString package, bool rollback) override
    {
        // Records the call before suspending, so a test can see the hand-off although it then
        // fails. An example entry is "0.9.0 /tmp/package.zip rollback".
        launches << info.version.toString() + u' ' + package + (rollback ? u" rollback"_qs : QString());
        co_await pause(5);
        throw std::runtime_error("updater could not start");
    }
};

class FakeVersion : public AppVersionProvider {
public:
    bool fail = false;
    HoldPoints *holds = nullptr;
    QCoro::Task<AppVersion> current() override
    {
        // With no hold points set this completes without suspending, so a check goes straight on
        // to the service.
        if (holds)
            co_await holds->pass(u"version"_qs);
        if (fail)
            throw UpdateFormatError(u"Sürüm numarası geçersiz."_qs);
        co_return AppVersion::parse(u"1.0.0"_qs, 1);
    }
};

// The stores under a private HOME and LOCALAPPDATA: the service's own package handling runs.
struct Rig {
    // Members are built in declaration order: the environment comes before the controller, and the
    // three fakes must exist before the controller's initializer wraps them.
    TestEnvironment env;
    // The controller takes ownership of the fakes through unique_ptr. These raw pointers are for
    // scripting and inspection and must not be deleted here.
    FakeService *service = new FakeService;
    FakeInstaller *installer = new FakeInstaller;
    FakeVersion *version = new FakeVersion;
    UpdateController controller{std::unique_ptr<UpdateService>(service), std::unique_ptr<UpdateInstaller>(installer),
                                std::unique_ptr<AppVersionProvider>(version), 60ms};
    QList<UpdateStatus> seen;
    Rig()
    {
        QObject::connect(&controller, &UpdateController::changed, &controller, [this] {
            // Repeated signals with an unchanged status, such as download progress, collapse into
            // one entry, so tests compare transitions rather than signal counts.
            if (seen.isEmpty() || seen.last() != controller.status())
                seen << controller.status();
        });
    }
};

} // namespace

class TestUpdateController : public QObject {
    Q_OBJECT
private slots:
    void checksAndReportsTheOutcome_data()
    {
        QTest::addColumn<int>("scenario");
        QTest::addColumn<QList<UpdateStatus>>("statuses");
        QTest::addColumn<QString>("error");
        using S = UpdateStatus;
        QTest::newRow("update found") << 0 << QList<S>{S::checking, S::available} << "";
        QTest::newRow("up to date") << 1 << QList<S>{S::checking, S::upToDate} << "";
        // The text of an UpdateException reaches the user as it is, while other exceptions,
        // including a version that can't be read, give the general message of the next two rows.
        QTest::newRow("update failure") << 2 << QList<S>{S::checking, S::error} << "Güncelleme sunucusu yanıt vermedi.";
        QTest::newRow("other failure") << 3 << QList<S>{S::checking, S::error} << "Güncelleme denetimi tamamlanamadı.";
        QTest::newRow("version unreadable") << 4 << QList<S>{S::checking, S::error} << "Güncelleme denetimi tamamlanamadı.";
    }
    void checksAndReportsTheOutcome()
    {
        QFETCH(int, scenario);
        QFETCH(QList<UpdateStatus>, statuses);
        QFETCH(QString, error);
        Rig rig;
        if (scenario == 0)
            rig.service->next = release("1.1.0");
        if (scenario == 2)
            rig.service->checkFailure = u"Güncelleme sunucusu yanıt vermedi."_qs;
        if (scenario == 3)
            rig.service->checkThrowsOther = true;
        if (scenario == 4)
            rig.version->fail = true;
        VELNORA_AWAIT(rig.controller.check());
        QCOMPARE(rig.seen, statuses);
        QCOMPARE(rig.controller.errorMessage().value_or(QString()), error);
        // The version stays known when only the service fails; it is missing just when reading it
        // failed.
        QCOMPARE(rig.controller.currentVersion().has_value(), scenario != 4);
        QCOMPARE(rig.controller.availableUpdate().has_value(), scenario == 0);
    }

    void keepsTheReleaseOnASilentCheckAndAFailure()
    {
        Rig rig;
        rig.service->next = release("1.1.0");
        VELNORA_AWAIT(rig.controller.check());
        // Drops the statuses of the first check, so what follows belongs to the silent one.
        rig.seen.clear();
        VELNORA_AWAIT(rig.controller.check(true));
        // A silent check may signal again but must not show checking.
        QVERIFY(rig.seen.isEmpty() || rig.seen == QList<UpdateStatus>{UpdateStatus::available});
        QCOMPARE(rig.controller.status(), UpdateStatus::available);
        rig.service->checkFailure = u"Güncelleme sunucusuna ulaşılamadı."_qs;
        VELNORA_AWAIT(rig.controller.check(true));
        // Silence covers progress only: a failure still shows as an error, and the release found
        // earlier stays on offer.
        QCOMPARE(rig.controller.status(), UpdateStatus::error);
        QCOMPARE(rig.controller.availableUpdate()->version.toString(), u"1.1.0"_qs);
    }

    void checksEverySixHoursUntilDisposed()
    {
        Rig rig;
        VELNORA_AWAIT(rig.controller.initialize());
        QVERIFY(rig.controller.hasPeriodicCheck());
        // The rig's 60 ms interval replaces the long one, so repeated checks arrive quickly.
        QTRY_VERIFY(rig.service->checks >= 3);
        rig.controller.dispose();
        QVERIFY(rig.service->disposed);
        const int checks = rig.service->checks;
        // Spans more than three intervals, so a timer left running would raise the count.
        QTest::qWait(200);
        QCOMPARE(rig.service->checks, checks);
    }

    void installsAPackageAndReportsTheHandOffFailure()
    {
        Rig rig;
        rig.service->next = release("1.1.0");
        VELNORA_AWAIT(rig.controller.check());
        rig.seen.clear();
        QList<double> progress;
        QObject::connect(&rig.controller, &UpdateController::changed, &rig.controller,
                         [&] { if (rig.controller.status() == UpdateStatus::downloading) progress << rig.controller.progress(); });
        VELNORA_AWAIT(rig.controller.installAvailableUpdate());
        QCOMPARE(rig.seen, (QList<UpdateStatus>{UpdateStatus::downloading, UpdateStatus::installing, UpdateStatus::error}));
        // The leading 0 is the signal on entering the download; the rest are the fake's steps.
        // Compare before the second install below, which adds to the same list.
        QCOMPARE(progress, (QList<double>{0, 0.25, 0.5, 1.0}));
        QCOMPARE(rig.installer->launches, QStringList{u"1.1.0 /tmp/package.zip"_qs});
        QCOMPARE(*rig.controller.errorMessage(), u"Güncelleme kurulumu başlatılamadı."_qs);
        QCOMPARE(rig.controller.progress(), 1.0);
        QVERIFY(rig.controller.availableUpdate());

        // A failed install must not block the next one, and a version older than the running 1.0.0
        // is accepted as a rollback.
        VELNORA_AWAIT(rig.controller.installRelease(release("0.9.0"), true));
        QCOMPARE(rig.installer->launches.last(), u"0.9.0 /tmp/package.zip rollback"_qs);
    }

    void endsAStoreReleaseInAnError()
    {
        Rig rig;
        VELNORA_AWAIT(rig.controller.installRelease(release("1.1.0", UpdateDelivery::appStore)));
        QCOMPARE(rig.seen, (QList<UpdateStatus>{UpdateStatus::downloading, UpdateStatus::installing, UpdateStatus::error}));
        QCOMPARE(*rig.controller.errorMessage(), u"Mağaza güncelleme adresi geçersiz."_qs);
        // The store path fails before the installer is reached.
        QVERIFY(rig.installer->launches.isEmpty());
    }

    void keepsTheInstallStatusWhileACheckEnds()
    {
        Rig rig;
        rig.service->next = release("1.1.0");
        VELNORA_AWAIT(rig.controller.check());
        // 15 ms falls inside the 30 ms download, so the check ends while the install is still
        // downloading.
        rig.service->checkDelayMs = 15;
        rig.service->next = release("1.2.0");
        auto check = rig.controller.check(true);        // started before the install
        // The task runs at once up to its first suspension, so it has already taken 1.1.0 when the
        // check later brings 1.2.0.
        auto install = rig.controller.installAvailableUpdate();
        auto second = rig.controller.installAvailableUpdate(); // refused while one runs
        VELNORA_AWAIT(std::move(check));
        QCOMPARE(rig.controller.status(), UpdateStatus::downloading);
        QCOMPARE(rig.controller.availableUpdate()->version.toString(), u"1.2.0"_qs);
        VELNORA_AWAIT(std::move(second));
        VELNORA_AWAIT(std::move(install));
        // One entry proves both that the second call launched nothing and that the newer release
        // did not replace the one being installed.
        QCOMPARE(rig.installer->launches, QStringList{u"1.1.0 /tmp/package.zip"_qs});
        QCOMPARE(rig.controller.status(), UpdateStatus::error);
    }

    // Once the running version is known, its package has served (the updater unpacked it before
    // starting this version) and goes with its folder; other releases' packages stay, and so does
    // the one an install of that same release is handing over.
    void discardsThePackageOfTheRunningVersion_data()
    {
        QTest::addColumn<bool>("installingIt");
        QTest::newRow("no install") << false;
        QTest::newRow("an install of that release runs") << true;
    }
    void discardsThePackageOfTheRunningVersion()
    {
        QFETCH(bool, installingIt);
        Rig rig;
        const QString running = UpdateService::packagePathFor(release("1.0.0"));
        const QString other = UpdateService::packagePathFor(release("1.1.0"));
        for (const QString &path : {running, other}) {
            // The package folder does not exist yet in the private home, and opening the file
            // would fail without it.
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("zip");
        }
        HoldPoints holds;
        rig.version->holds = &holds;
        // Must be armed before the check starts, because the check runs into the hold during the
        // call itself.
        holds.armAt(u"version"_qs);
        auto check = rig.controller.check();
        QVERIFY(holds.isHolding());
        std::optional<QCoro::Task<void>> install;
        if (installingIt) {
            // Starts while the check is held, so the install is already under way when the running
            // version becomes known and the discard is decided.
            install.emplace(rig.controller.installRelease(release("1.0.0"), true));
            QCOMPARE(rig.controller.status(), UpdateStatus::downloading);
        }
        holds.release();
        VELNORA_AWAIT(std::move(check));
        QCOMPARE(rig.controller.currentVersion()->identity(), u"1.0.0+1"_qs);
        // Without an install both the file and its folder go; with one, both stay.
        QCOMPARE(QFile::exists(running), installingIt);
        QCOMPARE(QFileInfo::exists(QFileInfo(running).absolutePath()), installingIt);
        QVERIFY(QFile::exists(other));
        // The install still uses the rig's controller, so it has to finish before the rig is
        // destroyed.
        if (install)
            VELNORA_AWAIT(std::move(*install));
    }
};

VELNORA_TEST_GUILESS_MAIN(TestUpdateController)
#include "tst_update_controller.moc"
