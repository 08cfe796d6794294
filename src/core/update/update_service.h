#pragma once

#include "core/update/update_info.h"

#include <QCoroTask>
#include <QSslConfiguration>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace velnora {

// Asks the update manifest for a newer release and downloads its package to a per-version folder,
// checking its size and SHA-256. Talks to the update hosts with a client of its own.
class UpdateService {
public:
    struct Options {
        std::chrono::milliseconds checkLimit{15000};      // the whole manifest exchange
        std::chrono::milliseconds headLimit{30000};       // waiting for the package's response head
        std::chrono::milliseconds stallLimit{30000};      // between two chunks of the package
        std::chrono::milliseconds progressInterval{120};
        std::optional<QSslConfiguration> tls;             // tests trust their own authority only
    };

    // Redirects of a package download followed at most (release hosts redirect downloads).
    static constexpr int maxRedirects = 5;

    explicit UpdateService(QUrl manifestUri);
    UpdateService(QUrl manifestUri, Options options);
    virtual ~UpdateService();

    virtual QCoro::Task<std::optional<UpdateInfo>> checkForUpdate(AppVersion running);
    // Returns the verified package file; throws UpdateException (or a transfer error).
    virtual QCoro::Task<QString> download(UpdateInfo release, std::function<void(double)> progress);
    virtual void dispose();
    // Removes the stored package of `version` and its then empty folder; called once that version
    // runs, when the updater has unpacked it. Creates nothing; other versions' files stay.
    virtual void discardPackage(const AppVersion &version);

    // The folder packages are stored under ("VELNORA/updates" in the local data folder).
    static QString storageRoot();
    static QString packagePathFor(const UpdateInfo &release);

private:
    QCoro::Task<QString> downloadTo(QString file, UpdateInfo release, std::function<void(double)> progress);

    QUrl manifestUri_;
    Options options_;
    std::unique_ptr<QNetworkAccessManager> network_;
};

} // namespace velnora
