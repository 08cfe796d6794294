/*
 * Asks a manifest address for a newer release, and downloads a release's package and checks it
 * before giving out its path. checkForUpdate turns the outcome of the exchange into a release,
 * nothing, or an exception with a text for the user. download prepares the folder and cleans up
 * after a failure; downloadTo, which it awaits, follows redirects, streams the body to disk and
 * compares its length and SHA-256. The tasks use network_ and options_ after they resume, so the
 * service must outlive them.
 */
#include "core/update/update_service.h"

#include "core/platform/app_paths.h"
#include "core/update/update_exception.h"
#include "core/update/update_http.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrlQuery>
#include <QtConcurrent>

#include <stdexcept>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

QString sha256OfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the package: " + path.toStdString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the file piece by piece up to its end, so a large package is not held in memory.
    if (!hash.addData(&file))
        throw std::runtime_error("cannot read the package: " + path.toStdString());
    return QString::fromLatin1(hash.result().toHex());
}

bool isRedirect(int status)
{
    // Other 3xx codes, such as 304, are not followed and end as a failed download, since they are
    // not 200 either.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QString storageRootIn(const QString &velnoraFolder)
{
    return QDir(velnoraFolder).filePath(u"updates"_s);
}

// A release's folder under the storage root: "2.10.3-57".
QString packageFolderName(const AppVersion &version)
{
    return version.toString() + u'-' + QString::number(version.build);
}

// Carries a failure out of the worker thread. QtConcurrent passes on only exceptions derived from
// QException as they are, so others travel as an exception_ptr.
struct DigestOutcome {
    QString digest;
    std::exception_ptr error;
};

} // namespace

UpdateService::UpdateService(QUrl manifestUri) : UpdateService(std::move(manifestUri), Options{}) {}

UpdateService::UpdateService(QUrl manifestUri, Options options)
    : manifestUri_(std::move(manifestUri)), options_(std::move(options)),
      network_(std::make_unique<QNetworkAccessManager>())
{
}

// Defined here, where QNetworkAccessManager is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete it.
UpdateService::~UpdateService() = default;

void UpdateService::dispose()
{
    // Drops the cached connections; the manager itself stays until the destructor.
    if (network_)
        network_->clearConnectionCache();
}

QString UpdateService::storageRoot()
{
    return storageRootIn(AppPaths::localFolder());
}

QString UpdateService::packagePathFor(const UpdateInfo &release)
{
    return QDir(QDir(storageRoot()).filePath(packageFolderName(release.version))).filePath(u"package.zip"_s);
}

void UpdateService::discardPackage(const AppVersion &version)
{
    QString folder;
    try {
        folder = QDir(storageRootIn(AppPaths::localFolderPath())).filePath(packageFolderName(version));
    } catch (const std::exception &) {
        // Without a local folder there is no stored package to remove.
        return;
    }
    QFile::remove(QDir(folder).filePath(u"package.zip"_s));
    // rmdir() removes an empty folder only, so any other file in it keeps it in place.
    QDir().rmdir(folder);
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::checkForUpdate(AppVersion running)
{
    QUrl url = manifestUri_;
    QUrlQuery query(url);
    // addQueryItem() appends and does not replace: a manifest address that already has "build=1"
    // would otherwise carry two build items. Its other items are kept.
    query.removeAllQueryItems(u"current"_s);
    query.removeAllQueryItems(u"build"_s);
    query.removeAllQueryItems(u"t"_s);
    query.addQueryItem(u"current"_s, running.toString());
    query.addQueryItem(u"build"_s, QString::number(running.build));
    // The time in milliseconds makes the address differ from check to check, so a cache keyed by
    // address finds no earlier answer.
    query.addQueryItem(u"t"_s, QString::number(QDateTime::currentMSecsSinceEpoch()));
    url.setQuery(query);

    const UpdateHttpAnswer answer =
        co_await fetchWithin(*network_, updateRequest(url, "application/json", options_.tls), options_.checkLimit);
    switch (answer.failure) {
    case UpdateHttpFailure::none:
        break;
    case UpdateHttpFailure::timeout:
        throw UpdateException(u"Güncelleme denetimi zaman aşımına uğradı."_s);
    case UpdateHttpFailure::socket:
        throw UpdateException(u"Güncelleme sunucusuna ulaşılamadı."_s);
    case UpdateHttpFailure::protocol:
        throw UpdateException(u"Güncelleme bağlantısı kurulamadı."_s);
    case UpdateHttpFailure::other:
        // Not an UpdateException, so that callers can tell it from the failures that have a text
        // of their own.
        throw std::runtime_error(answer.errorText.toStdString());
    }
    if (answer.status != 200)
        throw UpdateException(u"Güncelleme sunucusu yanıt vermedi."_s);

    try {
        const std::optional<QJsonObject> manifest = strictJsonObject(answer.body);
        if (!manifest)
            throw UpdateFormatError(u"Beklenmeyen manifest biçimi."_s);
        // The manifest's own host is passed on as one that packages may come from.
        const UpdateInfo release = UpdateInfo::fromJson(*manifest, manifestUri_.host());
        // The same version counts as nothing new, like an older one.
        if (release.version.compareTo(running) <= 0)
            co_return std::nullopt;
        co_return release;
    } catch (const UpdateFormatError &) {
        // The specific validation text is replaced by one general message.
        throw UpdateException(u"Güncelleme bilgisi doğrulanamadı."_s);
    }
}

QCoro::Task<QString> UpdateService::download(UpdateInfo release, std::function<void(double)> progress)
{
    QString file;
    try {
        file = packagePathFor(release);
        AppPaths::ensurePrivateFolder(QFileInfo(file).absolutePath());
    } catch (const std::exception &) {
        throw UpdateException(u"Uygulama güncelleme klasörü bulunamadı."_s);
    }
    QFile::remove(file);
    try {
        // Awaited inside the try on purpose: the task rethrows its exception at the co_await, so
        // the clean-up below sees it. Handing the task on without awaiting it would bypass the
        // catch.
        co_return co_await downloadTo(file, release, progress);
    } catch (...) {
        // A refused package goes with its release's folder, as a used one does.
        QFile::remove(file);
        QDir().rmdir(QFileInfo(file).absolutePath());
        throw;
    }
}

QCoro::Task<QString> UpdateService::downloadTo(QString file, UpdateInfo release, std::function<void(double)> progress)
{
    // Becomes null when the reply is deleted during a wait, which is why the loops test it after
    // they resume.
    QPointer<QNetworkReply> reply;
    // Ends the transfer however this coroutine is left, by a return, an exception or its
    // destruction while waiting. It refers to the pointer and not to one reply, so it acts on the
    // reply of the latest redirect.
    struct ReplyGuard {
        QPointer<QNetworkReply> &reply;
        ~ReplyGuard()
        {
            if (reply) {
                reply->abort();
                reply->deleteLater();
            }
        }
    } guard{reply};
    // Declared after the guard and so destroyed before it: the signals of the guard's abort() find
    // no waker.
    std::unique_ptr<ReplyWaker> waker;

    // The response head; redirects are followed here, to https only and at most `maxRedirects` times.
    QUrl address = release.downloadUrl;
    int redirects = 0;
    int status = 0;
    while (true) {
        QNetworkRequest request = updateRequest(address, "application/zip", options_.tls);
        // Qt would otherwise follow redirects by itself, and the checks on scheme and count below
        // would not see them.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        reply = network_->get(request);
        waker = std::make_unique<ReplyWaker>(reply);
        // Waits for a status, not for the end of the body. headLimit applies to each wait, so it
        // starts afresh with every redirect.
        while (reply && !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() &&
               !reply->isFinished()) {
            const bool woke = co_await waitForProgress(*waker, options_.headLimit);
            if (!woke)
                throw std::runtime_error("the package server did not answer in time");
        }
        if (!reply)
            throw std::runtime_error("the download was cancelled");
        // A missing status attribute converts to 0, which stands for a reply that failed before
        // its head.
        status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 0)
            throw std::runtime_error(reply->errorString().toStdString());
        if (!isRedirect(status))
            break;
        const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        const QUrl next = address.resolved(target);
        // The count goes up last, for a target that passed the other tests: the fifth redirect is
        // followed, the sixth throws.
        if (target.isEmpty() || next.scheme() != u"https"_s || ++redirects > maxRedirects)
            throw UpdateException(u"Güncelleme paketi indirilemedi."_s);
        // Dropped before abort(), which emits signals of its own.
        waker.reset();
        reply->abort();
        reply->deleteLater();
        address = next;
    }
    if (status != 200)
        throw UpdateException(u"Güncelleme paketi indirilemedi."_s);

    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the package: " + file.toStdString());
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    qint64 received = 0;
    bool reportedOnce = false;
    QElapsedTimer sinceReport;
    const auto report = [&] {
        // 512 of 2048 bytes gives 0.25. The size test avoids a division by zero.
        const double value = release.size > 0 ? std::clamp(double(received) / double(release.size), 0.0, 1.0) : 0.0;
        if (progress)
            progress(value);
        reportedOnce = true;
        sinceReport.restart();
    };

    while (true) {
        if (!reply)
            throw std::runtime_error("the download was cancelled");
        const QByteArray chunk = reply->readAll();
        if (!chunk.isEmpty()) {
            if (out.write(chunk) != chunk.size())
                throw std::runtime_error("cannot write the package: " + file.toStdString());
            received += chunk.size();
            // More than announced: stop at once rather than fill the disk.
            if (received > release.size)
                throw UpdateException(u"Güncelleme paketi eksik indirildi."_s);
            // Reports the first chunk, the last one and, in between, at most one per
            // progressInterval. reportedOnce comes first so that elapsed() is not asked of a timer
            // that was never started.
            if (!reportedOnce || received == release.size ||
                sinceReport.elapsed() >= options_.progressInterval.count())
                report();
            // Reads until the buffer is empty before looking at isFinished(), so bytes that arrive
            // together with the end are not lost.
            continue;
        }
        if (reply->isFinished())
            break;
        // The limit covers one wait without progress, not the whole transfer: a slow but steady
        // download may take as long as it needs.
        const bool woke = co_await waitForProgress(*waker, options_.stallLimit);
        if (!woke)
            throw std::runtime_error("the package download stalled");
    }
    // A connection cut in the middle of the body still has status 200; the break shows only here.
    if (reply->error() != QNetworkReply::NoError)
        throw std::runtime_error(reply->errorString().toStdString());
    // Flushes what is still buffered, so that the hash below reads the complete file.
    out.close();
    if (received != release.size)
        throw UpdateException(u"Güncelleme paketi eksik indirildi."_s);

    // Hashing runs on a pool thread to keep the event loop free; the path is captured by copy.
    QFuture<DigestOutcome> hashing = QtConcurrent::run([file]() {
        DigestOutcome outcome;
        try {
            outcome.digest = sha256OfFile(file);
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    const DigestOutcome digest = co_await hashing;
    if (digest.error)
        std::rethrow_exception(digest.error);
    // Both sides are lower-case hex, as fromJson lower-cases the manifest's digest.
    if (digest.digest != release.sha256)
        throw UpdateException(u"Güncelleme paketi doğrulanamadı."_s);
    if (progress)
        progress(1.0);
    co_return file;
}

} // namespace velnora
