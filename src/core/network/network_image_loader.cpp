/*
 * Loads images over HTTP and keeps them in two caches: received bytes by address, and decoded
 * images by address and size. load() looks among the decoded images, then the bytes, then the
 * running downloads, and starts a download only when all three fail. A Download follows redirects
 * itself under one deadline and one size limit, then stores its bytes, leaves the table of running
 * downloads and resumes its waiters from the event loop. Nothing is locked, so calls belong on the
 * loader's own thread. A wait may outlast the loader, so load() checks a QPointer before it
 * touches the caches afterwards.
 */
#include "core/network/network_image_loader.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <array>
#include <coroutine>
#include <optional>
#include <utility>
#include <vector>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

const char *reasonName(NetworkImageException::Reason reason)
{
    switch (reason) {
    case NetworkImageException::Reason::unsupportedAddress:
        return "address not fetched";
    case NetworkImageException::Reason::redirect:
        return "redirect refused";
    case NetworkImageException::Reason::status:
        return "HTTP status";
    case NetworkImageException::Reason::tooLarge:
        return "image too large";
    case NetworkImageException::Reason::timeout:
        return "deadline passed";
    case NetworkImageException::Reason::network:
        return "network failure";
    case NetworkImageException::Reason::decode:
        return "image not decoded";
    }
    return "image failure";
}

} // namespace

// Builds the text once from up to three parts, for example "HTTP status: 404 (address)"; empty
// parts are left out. The body reads this->detail because the parameter of that name has been
// moved from.
NetworkImageException::NetworkImageException(Reason reason, QString detail, const QUrl &address)
    : reason(reason), detail(std::move(detail)), address(loggedAddress(address))
{
    what_ = reasonName(reason);
    if (!this->detail.isEmpty())
        what_ += ": " + this->detail.toStdString();
    if (!this->address.isEmpty())
        what_ += " (" + this->address.toStdString() + ")";
}

QString NetworkImageException::loggedAddress(const QUrl &url)
{
    constexpr qsizetype longest = 300;
    // User info and query can carry passwords or tokens, so they are removed before the address
    // reaches an error text.
    QString shown = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
    if (shown.size() > longest)
        shown = shown.left(longest) + u'…';
    return shown;
}

// One download of one address, shared by everyone who asks for it while it runs. It resumes its
// waiters from the event loop once it has ended.
class NetworkImageLoader::Download {
public:
    Download(NetworkImageLoader &loader, QUrl url) : loader_(&loader), asked_(std::move(url)), current_(asked_)
    {
        deadline_.setSingleShot(true);
        QObject::connect(&deadline_, &QTimer::timeout, &deadline_, [this] {
            // The current address is named only after a redirect, because the exception already
            // carries the asked one.
            fail(NetworkImageException::Reason::timeout,
                 current_ == asked_ ? QString() : u"at "_s + NetworkImageException::loggedAddress(current_));
        });
    }

    ~Download() { dropReply(); }

    void begin()
    {
        // Started once for the whole chain: a redirect does not extend the time.
        deadline_.start(loader_->limits_.deadline);
        request(current_);
    }

    // Ends the download with a failure; later calls do nothing.
    void fail(NetworkImageException::Reason reason, const QString &detail)
    {
        if (done_)
            return;
        // Must be set before finish(), which takes an empty error as success and caches the body.
        error = NetworkImageException(reason, detail, asked_);
        finish();
    }

    bool isDone() const { return done_; }
    void addWaiter(std::coroutine_handle<> waiter) { waiters_.push_back(waiter); }

    std::optional<NetworkImageException> error;
    QByteArray body;

private:
    void request(const QUrl &url)
    {
        QNetworkRequest request(url);
        // Redirects are left to replyFinished(), which counts them and checks each target before
        // it is asked.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        reply_ = loader_->network_->get(request);
        QNetworkReply *reply = reply_;
        // The network thread reads no further ahead than this while the UI thread is busy, so
        // an endless body is never taken far past the size limit.
        reply->setReadBufferSize(readAhead);
        // Refuses a declared size before the body is read. A body of exactly maxBytes still
        // passes.
        replyConnections_[0] = QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this, reply] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > loader_->limits_.maxBytes)
                fail(NetworkImageException::Reason::tooLarge, u"Content-Length %1"_s.arg(length.toLongLong()));
        });
        // Content-Length can be absent or wrong, so the bytes received are counted as well.
        // Reading here also empties the bounded buffer; left full, it would stall the transfer.
        replyConnections_[1] = QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, reply] {
            take(reply);
            if (body.size() > loader_->limits_.maxBytes)
                fail(NetworkImageException::Reason::tooLarge, u"more than %1 bytes"_s.arg(loader_->limits_.maxBytes));
        });
        replyConnections_[2] =
            QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] { replyFinished(reply); });
    }

    void replyFinished(QNetworkReply *reply)
    {
        if (done_ || reply != reply_)
            return;
        // The end of the body may still lie in the reply, so it is read and the limit tested once
        // more.
        take(reply);
        if (body.size() > loader_->limits_.maxBytes) {
            fail(NetworkImageException::Reason::tooLarge, u"more than %1 bytes"_s.arg(loader_->limits_.maxBytes));
            return;
        }
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Without a status no HTTP answer came at all, as when the host lookup, the connection or
        // the TLS handshake failed.
        if (!status.isValid()) {
            fail(NetworkImageException::Reason::network, reply->errorString());
            return;
        }
        const int code = status.toInt();
        const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        // A 3xx without a target, such as a 304, falls through to the status failure below.
        if (code >= 300 && code <= 399 && target.isValid()) {
            // The target may be relative: "/b.png" keeps the scheme and host of the current
            // address, not of the one first asked.
            const QUrl next = current_.resolved(target);
            // With a limit of 5, the fifth redirect is followed and the sixth refused.
            if (++redirects_ > loader_->limits_.maxRedirects) {
                fail(NetworkImageException::Reason::redirect, u"more than %1 redirects"_s.arg(loader_->limits_.maxRedirects));
                return;
            }
            if (!NetworkImageLoader::isFetchable(next)) {
                fail(NetworkImageException::Reason::redirect, u"to "_s + NetworkImageException::loggedAddress(next));
                return;
            }
            // The old reply goes first, since request() overwrites reply_ and its connections.
            // Clearing the body keeps the redirect's own page out of the image and out of the size
            // count.
            dropReply();
            body.clear();
            current_ = next;
            request(current_);
            return;
        }
        if (code < 200 || code > 299) {
            fail(NetworkImageException::Reason::status, QString::number(code));
            return;
        }
        finish();
    }

    // Moves what the reply has read so far into the body.
    void take(QNetworkReply *reply)
    {
        const QByteArray read = reply->readAll();
        // Counts all bytes read, including those of redirect pages and of downloads that fail
        // later.
        loader_->bytesReceived_ += read.size();
        body += read;
    }

    void dropReply()
    {
        if (!reply_)
            return;
        QNetworkReply *reply = reply_;
        reply_ = nullptr;
        // Only this download's own links: cutting every link of the reply would also cut the one
        // that carries the abort to the HTTP layer, which would then read the body to its end.
        for (QMetaObject::Connection &connection : replyConnections_)
            QObject::disconnect(std::exchange(connection, {}));
        if (reply->isRunning())
            reply->abort();
        // Deferred, because this often runs inside one of the reply's own signals.
        reply->deleteLater();
    }

    void finish()
    {
        done_ = true;
        deadline_.stop();
        dropReply();
        if (loader_) {
            // Only a success is cached. The cost is the size in bytes, at least 1 so that an empty
            // body still counts.
            if (!error)
                loader_->bytes_.insert(asked_, new QByteArray(body), std::max<qsizetype>(1, body.size()));
            // The loader lets go; this object ends from the event loop at the earliest, never
            // inside its own reply's or timer's signal.
            std::shared_ptr<Download> keep = loader_->downloads_.take(asked_);
            loader_ = nullptr;
            if (keep)
                QTimer::singleShot(0, [keep] {});
        }
        resumeWaiters();
    }

    void resumeWaiters()
    {
        std::vector<std::coroutine_handle<>> waiters;
        // The list is emptied first, so no handle can be resumed twice. Each waiter then gets its
        // own event, and its code cannot run in the middle of finish().
        waiters.swap(waiters_);
        for (std::coroutine_handle<> waiter : waiters)
            QTimer::singleShot(0, [waiter] { waiter.resume(); });
    }

    // Null once the download has ended or the loader is closing; used without a check only while
    // the download runs.
    NetworkImageLoader *loader_;
    // The key in the loader's tables and the address given in errors; current_ moves along with
    // the redirects instead.
    QUrl asked_;
    QUrl current_;
    QPointer<QNetworkReply> reply_;
    std::array<QMetaObject::Connection, 3> replyConnections_; // made on reply_, undone with it
    QTimer deadline_;
    int redirects_ = 0;
    bool done_ = false;
    std::vector<std::coroutine_handle<>> waiters_;

    friend class NetworkImageLoader;
};

// Waits for a shared download to end.
struct NetworkImageLoader::DownloadAwaiter {
    // Keeps the download, with its body and error, alive until the waiting coroutine has read
    // them.
    std::shared_ptr<Download> download;
    bool await_ready() const { return download->isDone(); }
    void await_suspend(std::coroutine_handle<> waiting) { download->addWaiter(waiting); }
    void await_resume() const {}
};

NetworkImageLoader::NetworkImageLoader(QObject *parent) : NetworkImageLoader(Limits(), parent) {}

NetworkImageLoader::NetworkImageLoader(Limits limits, QObject *parent)
    : QObject(parent), limits_(limits), network_(new QNetworkAccessManager(this))
{
    // Each cache gets the whole limit, so with 10 MB the bytes and the decoded images together may
    // hold 20 MB.
    const auto cost = qsizetype(std::max<qint64>(1, limits_.cacheBytes));
    bytes_.setMaxCost(cost);
    images_.setMaxCost(cost);
}

NetworkImageLoader::~NetworkImageLoader()
{
    QHash<QUrl, std::shared_ptr<Download>> running;
    // Emptied before the loop, so nothing can change the table being walked. With loader_ null,
    // finish() skips caches and table but still wakes the waiters, which then throw this failure.
    running.swap(downloads_);
    for (const std::shared_ptr<Download> &download : std::as_const(running)) {
        download->loader_ = nullptr; // no cache to fill any more
        download->fail(NetworkImageException::Reason::network, u"the image loader closed"_s);
    }
}

bool NetworkImageLoader::isFetchable(const QUrl &url)
{
    // The address must be absolute and name a host, which shuts out file paths and data addresses.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

QSize NetworkImageLoader::coverSize(QSize size, qreal devicePixelRatio)
{
    // An empty size is returned as it is, and decode() then applies no bound. Otherwise the box
    // becomes a square of twice its longer side: 100 by 50 at ratio 1.5 gives 150 by 75, then 300
    // by 300. A 1000 by 500 image fitted into that square is 300 by 150 and still covers the box,
    // as do larger images up to a 2:1 shape.
    const QSize pixels = (QSizeF(size) * devicePixelRatio).toSize();
    if (pixels.isEmpty())
        return pixels;
    const int side = 2 * std::max(pixels.width(), pixels.height());
    return {side, side};
}

QString NetworkImageLoader::imageKey(const QUrl &url, QSize size)
{
    return url.toString(QUrl::FullyEncoded) + u'|' + QString::number(size.width()) + u'x'
           + QString::number(size.height());
}

std::shared_ptr<NetworkImageLoader::Download> NetworkImageLoader::start(const QUrl &url)
{
    auto download = std::make_shared<Download>(*this, url);
    // Entered before begin(), so that finish() finds the entry to remove whenever the download
    // ends.
    downloads_.insert(url, download);
    download->begin();
    return download;
}

QCoro::Task<QImage> NetworkImageLoader::load(QUrl url, QSize size)
{
    if (!isFetchable(url))
        throw NetworkImageException(NetworkImageException::Reason::unsupportedAddress, QString(), url);
    const QString key = imageKey(url, size);
    if (const QImage *cached = images_.object(key))
        co_return *cached;

    // Copied before the wait, because the loader may be gone when it ends.
    const int allocationLimit = limits_.decodeAllocationLimitMb;
    QPointer<NetworkImageLoader> self(this);
    QByteArray bytes;
    if (const QByteArray *stored = bytes_.object(url)) {
        bytes = *stored;
    } else {
        std::shared_ptr<Download> download = downloads_.value(url);
        if (!download)
            download = start(url);
        // A named awaiter: g++ 12 destroys a temporary one twice.
        DownloadAwaiter awaiter{download};
        co_await awaiter;
        if (download->error)
            throw *download->error;
        // Taken from the download rather than from bytes_, since QCache drops at once an entry
        // that costs more than its whole limit.
        bytes = download->body;
    }

    QImage image = decode(bytes, size, allocationLimit);
    if (image.isNull()) {
        if (self)
            bytes_.remove(url); // the next ask fetches again
        throw NetworkImageException(NetworkImageException::Reason::decode, QString(), url);
    }
    // The cache owns the new QImage; its pixels are shared with the returned one until either is
    // changed.
    if (self)
        images_.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes()));
    co_return image;
}

QImage NetworkImageLoader::decode(const QByteArray &bytes, QSize size, int allocationLimitMb)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    // The download limit bounds only the compressed bytes; this one bounds the pixel memory, and a
    // larger image reads as null. It is a static setting of QImageReader, so it applies to other
    // readers in the process too.
    reader.setAllocationLimit(allocationLimitMb);
    reader.setAutoTransform(true);
    const bool bounded = size.isValid() && !size.isEmpty();
    const QSize source = reader.size();
    // Lets the reader scale while decoding, and only downwards. A 10000 by 1 image fitted into 300
    // by 300 would get height 0, so each side is kept at 1 or more.
    if (bounded && source.isValid() && (source.width() > size.width() || source.height() > size.height()))
        reader.setScaledSize(source.scaled(size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Catches formats that cannot tell their size in advance, and turned photos, because the
    // rotation follows the scaling: 4000 by 3000 bounded to 400 by 300 turns into 300 by 400 and
    // is reduced here to 225 by 300.
    if (bounded && (image.width() > size.width() || image.height() > size.height()))
        image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace velnora
