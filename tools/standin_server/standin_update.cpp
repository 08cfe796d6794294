/*
 * Publishes an update manifest, a release history and a package, all built from one shared
 * UpdateFeed. The handlers read the feed on each request, so what the caller changes through the
 * returned pointer shows in the next reply.
 */
#include "standin_update.h"

#include "standin_routes.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace velnora::standin {

QString UpdateFeed::packageDigest() const
{
    // 64 lowercase hex digits, hashed anew on each call; an empty package still yields a digest.
    return QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex());
}

std::shared_ptr<UpdateFeed> registerUpdateRoutes(StandinServer &server)
{
    auto feed = std::make_shared<UpdateFeed>();
    // Captured as a raw pointer, so the server must outlive this handler.
    StandinServer *host = &server;
    server.route("GET", QStringLiteral("/velnora/update/desktop/windows/latest.json"), [feed, host](const Request &) {
        // Other statuses send HTML instead of JSON; the history and package routes ignore this
        // setting.
        if (feed->manifestStatus != 200)
            return Reply::raw(feed->manifestStatus, "<html>hata</html>", "text/html");
        const QString file = QStringLiteral("velnora-%1-%2.zip").arg(feed->version).arg(feed->build);
        // Size 0 is announced as 0, since only a negative value falls back to the package's size.
        const QJsonObject manifest{
            {QStringLiteral("version"), feed->version},
            {QStringLiteral("build"), feed->build},
            {QStringLiteral("downloadUrl"), host->origin() + QStringLiteral("/velnora/update/packages/") + file},
            {QStringLiteral("sha256"), feed->announcedSha256.isEmpty() ? feed->packageDigest() : feed->announcedSha256},
            {QStringLiteral("size"), feed->announcedSize >= 0 ? feed->announcedSize : qint64(feed->package.size())},
            {QStringLiteral("notes"), feed->notes},
            {QStringLiteral("publishedAt"), QStringLiteral("2026-12-01T09:00:00Z")},
            {QStringLiteral("mandatory"), false},
        };
        return Reply::raw(200, QJsonDocument(manifest).toJson(), "application/json");
    });
    server.route("GET", QStringLiteral("/velnora/update/desktop/windows/history.json"), [feed](const Request &) {
        return Reply::raw(200, QJsonDocument(QJsonObject{{QStringLiteral("releases"), feed->history}}).toJson(),
                          "application/json");
    });
    // The handler ignores the requested name: velnora-1.0.0-1.zip gets the current bytes even
    // after the version changes.
    server.route("GET", QStringLiteral("/velnora/update/packages/{file}"), [feed](const Request &) {
        return Reply::raw(200, feed->package, "application/zip");
    });
    return feed;
}

} // namespace velnora::standin
