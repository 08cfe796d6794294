#pragma once

#include "core/async/lifetime.h"
#include "core/update/update_controller.h"
#include "core/update/update_exception.h"
#include "core/update/update_history_service.h"
#include "core/update/update_installer.h"
#include "core/update/update_service.h"
#include "gate.h"

#include <QCoroTimer>
#include <QObject>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace velnora::test {

using namespace Qt::StringLiterals;

inline UpdateInfo packageRelease(const char *version, int build = 1)
{
    UpdateInfo info;
    info.version = AppVersion::parse(QString::fromLatin1(version), build);
    info.downloadUrl = QUrl(u"https://updates.example.test/velnora-"_s + QString::fromLatin1(version) + u".zip"_s);
    info.sha256 = QString(64, u'e');
    info.size = 4096;
    return info;
}

// Answers checks with `next` and downloads in three steps of progress; logs what it is asked.
// Like the real service, it never resumes a call once it is destroyed.
class ScriptedUpdateService : public UpdateService {
public:
    explicit ScriptedUpdateService(QStringList *log = nullptr)
        : UpdateService(QUrl(u"https://updates.example.test/latest.json"_s)), log_(log)
    {
    }

    std::optional<UpdateInfo> next;
    std::optional<QString> downloadFailure; // an UpdateException text
    Gate checkGate;                   // holds a check before it answers
    Gate downloadGate;                // holds the download before its first byte
    int stepMs = 5;                         // between two steps of progress
    // By hand: the download hands its progress callback to `report` instead of stepping, and
    // ends when `finishGate` opens.
    bool reportByHand = false;
    std::function<void(double)> report;
    Gate finishGate;
    QStringList downloads;                  // the versions asked for
    std::function<void()> onDownload;       // called as a download starts

    QCoro::Task<std::optional<UpdateInfo>> checkForUpdate(AppVersion) override
    {
        add(u"check for update"_s);
        const std::optional<UpdateInfo> answer = next;
        co_await lifetime_.guard(QCoro::sleepFor(std::chrono::milliseconds(2)));
        co_await lifetime_.guard(checkGate.pass());
        co_return answer;
    }
    QCoro::Task<QString> download(UpdateInfo release, std::function<void(double)> progress) override
    {
        downloads << release.version.toString();
        add(u"download "_s + release.version.toString());
        if (onDownload)
            onDownload();
        co_await lifetime_.guard(downloadGate.pass());
        if (reportByHand) {
            report = progress;
            co_await lifetime_.guard(finishGate.pass());
            report = nullptr;
        } else {
            const std::array<double, 3> steps{0.25, 0.5, 1.0};
            for (double value : steps) {
                co_await lifetime_.guard(QCoro::sleepFor(std::chrono::milliseconds(stepMs)));
                progress(value);
            }
        }
        if (downloadFailure)
            throw UpdateException(*downloadFailure);
        co_return u"/tmp/velnora-package.zip"_s;
    }
    void dispose() override { add(u"dispose update controller"_s); }
    // Stores nothing, so it leaves the disk alone.
    void discardPackage(const AppVersion &) override {}

private:
    void add(const QString &call)
    {
        if (log_)
            log_->append(call);
    }
    QStringList *log_;
    Lifetime lifetime_; // last: it goes first
};

// Records hand-offs instead of ending the process; `failure` makes them fail as the script would.
// Never resumes a hand-off once it is destroyed.
class RecordingInstaller : public UpdateInstaller {
public:
    QStringList launches; // "x.y.z package [rollback]"
    QStringList storeOpenings;
    std::function<void()> onOpenStore; // called as the store is asked for
    std::optional<QString> failure;
    Gate launchGate; // holds the hand-off while the panel shows "installing"

    QCoro::Task<void> launch(UpdateInfo release, QString packageFile, bool rollback) override
    {
        launches << release.version.toString() + u' ' + packageFile + (rollback ? u" rollback"_s : QString());
        co_await lifetime_.guard(launchGate.pass());
        co_await lifetime_.guard(QCoro::sleepFor(std::chrono::milliseconds(2)));
        if (failure)
            throw UpdateException(*failure);
    }
    QCoro::Task<void> openStore(UpdateInfo release) override
    {
        storeOpenings << release.version.toString();
        if (onOpenStore)
            onOpenStore();
        co_await lifetime_.guard(QCoro::sleepFor(std::chrono::milliseconds(2)));
        if (failure)
            throw UpdateException(*failure);
    }

private:
    Lifetime lifetime_; // last: it goes first
};

class FixedVersionProvider : public AppVersionProvider {
public:
    explicit FixedVersionProvider(AppVersion version) : version_(version) {}
    QCoro::Task<AppVersion> current() override { co_return version_; }

private:
    AppVersion version_;
};

// An update controller of fakes, with the fakes kept at hand.
struct UpdateRig {
    ScriptedUpdateService *service = nullptr;
    RecordingInstaller *installer = nullptr;
    AppVersion running{1, 4, 2, 10};

    std::unique_ptr<UpdateController> make(QStringList *log = nullptr)
    {
        auto ownService = std::make_unique<ScriptedUpdateService>(log);
        auto ownInstaller = std::make_unique<RecordingInstaller>();
        service = ownService.get();
        installer = ownInstaller.get();
        return std::make_unique<UpdateController>(std::move(ownService), std::move(ownInstaller),
                                                  std::make_unique<FixedVersionProvider>(running));
    }
};

} // namespace velnora::test
