#pragma once

#include "standin_server.h"

#include <QByteArray>
#include <QJsonArray>
#include <QString>

#include <memory>

namespace velnora::standin {

// The release the stand-in publishes: the manifest, the release history and the package.
struct UpdateFeed {
    QString version = QStringLiteral("1.0.0");
    int build = 1;
    QByteArray package;             // the bytes served as the package
    qint64 announcedSize = -1;      // the manifest's size; -1: the package's size
    QString announcedSha256;        // the manifest's digest; empty: the package's own
    QJsonArray notes{QStringLiteral("Yazıcı ayarları yenilendi."), QStringLiteral("Masa ekranı hızlandı.")};
    QJsonArray history;             // the release history's "releases"
    int manifestStatus = 200;

    QString packageDigest() const;
};

// Registers "/velnora/update/desktop/windows/latest.json", ".../history.json" and the package
// download under "/velnora/update/packages/"; addresses use the server's own origin.
std::shared_ptr<UpdateFeed> registerUpdateRoutes(StandinServer &server);

} // namespace velnora::standin
