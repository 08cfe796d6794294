#pragma once

#include <QByteArray>
#include <QCache>
#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>

#include <chrono>
#include <exception>
#include <memory>
#include <string>

class QNetworkAccessManager;

namespace velnora {

// Why an image could not be shown, and of which address. `what()` names the address without
// what may carry a secret (user info, query, fragment), so it can be logged.
class NetworkImageException : public std::exception {
public:
    enum class Reason { unsupportedAddress, redirect, status, tooLarge, timeout, network, decode };

    NetworkImageException(Reason reason, QString detail, const QUrl &address = {});
    const char *what() const noexcept override { return what_.c_str(); }

    // `url` as it may be logged: scheme, host, port and path only, at most 300 characters.
    static QString loggedAddress(const QUrl &url);

    Reason reason;
    QString detail;
    QString address; // loggedAddress of the asked address

private:
    std::string what_;
};

// Images of remote addresses (platform logos, product photos), for the image widgets. Only
// absolute http(s) addresses are fetched, by a plain GET on the loader's own HTTP client (no token,
// none of the REST client's headers), following at most five redirects to http(s) addresses,
// within one deadline and a size limit. Each address is downloaded once however many ask at the
// same time; the bytes and the decoded images stay in a bounded memory cache (least recently used
// first out), never on disk.
class NetworkImageLoader : public QObject {
    Q_OBJECT
public:
    struct Limits {
        std::chrono::milliseconds deadline{15000}; // the whole download, redirects included
        qint64 maxBytes = 8388608;
        int maxRedirects = 5;
        int decodeAllocationLimitMb = 128; // QImageReader's limit for one decoded image
        qint64 cacheBytes = 48LL * 1024 * 1024; // the downloaded bytes and the decoded images, each
    };
    // The most the HTTP layer reads of a body ahead of the loader.
    static constexpr qint64 readAhead = 256 * 1024;

    explicit NetworkImageLoader(QObject *parent = nullptr);
    explicit NetworkImageLoader(Limits limits, QObject *parent = nullptr);
    ~NetworkImageLoader() override;

    // The image at `url`, decoded to fit inside `size` (its own size when that is smaller or
    // `size` is empty). Throws NetworkImageException.
    QCoro::Task<QImage> load(QUrl url, QSize size);

    // What to ask `load` for so that the image can fill a box of `size` (device-independent
    // pixels) at `devicePixelRatio`, cropped: a square of twice the box's longer side in device
    // pixels, which covers the box for images up to twice as wide as they are high (or the
    // reverse) without enlarging them. An empty box asks for the image's own size.
    static QSize coverSize(QSize size, qreal devicePixelRatio);
    // Whether `url` may be requested: absolute, http or https, with a host.
    static bool isFetchable(const QUrl &url);
    // Decodes `bytes` to fit inside `size` under `allocationLimitMb`; a null image when it cannot.
    static QImage decode(const QByteArray &bytes, QSize size, int allocationLimitMb);

    const Limits &limits() const { return limits_; }
    int downloadsInFlight() const { return int(downloads_.size()); }
    // The body bytes all downloads have taken so far, redirects' included. A download past the
    // size limit ends having taken at most the limit and `readAhead` more.
    qint64 bytesReceived() const { return bytesReceived_; }

private:
    class Download;
    struct DownloadAwaiter;

    std::shared_ptr<Download> start(const QUrl &url);
    static QString imageKey(const QUrl &url, QSize size);

    Limits limits_;
    QNetworkAccessManager *network_;
    QHash<QUrl, std::shared_ptr<Download>> downloads_;
    QCache<QUrl, QByteArray> bytes_;
    QCache<QString, QImage> images_;
    qint64 bytesReceived_ = 0;
};

} // namespace velnora
