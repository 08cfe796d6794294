/*
 * Derives the service addresses from the API base set at build time. The health address extends
 * the base's path, while the update addresses keep only its scheme, host and port. The addresses
 * returned by reference are built on first use and kept for the process.
 */
#include "core/config/app_config.h"

#include "build_config.h"

namespace velnora {

// Joins with a single slash: a base path of /api or /api/ gives /api/health.
QUrl AppConfig::healthUriFor(const QUrl &apiBase)
{
    QUrl uri = apiBase;
    QString path = uri.path();
    if (!path.endsWith(u'/'))
        path += u'/';
    uri.setPath(path + QStringLiteral("health"));
    return uri;
}

QUrl AppConfig::onApiHost(const QUrl &apiBase, const QString &path)
{
    QUrl uri;
    uri.setScheme(apiBase.scheme());
    uri.setHost(apiBase.host());
    // A base without a port yields -1, which setPort takes as unset, so the scheme's default
    // applies.
    uri.setPort(apiBase.port());
    uri.setPath(path);
    return uri;
}

const QUrl &AppConfig::apiBaseUri()
{
    static const QUrl uri = [] {
        QUrl base(QStringLiteral(VELNORA_BUILD_API_BASE));
        QString path = base.path();
        // Removes repeated slashes too: /api// becomes /api, and a lone / becomes empty.
        while (path.endsWith(u'/'))
            path.chop(1);
        base.setPath(path);
        return base;
    }();
    return uri;
}

const QUrl &AppConfig::apiHealthUri()
{
    static const QUrl uri = healthUriFor(apiBaseUri());
    return uri;
}

const QUrl &AppConfig::updateManifestUri()
{
    static const QUrl uri = updateManifestUriFor(apiBaseUri());
    return uri;
}

const QUrl &AppConfig::updateHistoryUri()
{
    static const QUrl uri = updateHistoryUriFor(apiBaseUri());
    return uri;
}

QUrl AppConfig::updateManifestUriFor(const QUrl &apiBase)
{
    return onApiHost(apiBase, QStringLiteral("/velnora/update/desktop/windows/latest.json"));
}

QUrl AppConfig::updateHistoryUriFor(const QUrl &apiBase)
{
    return onApiHost(apiBase, QStringLiteral("/velnora/update/desktop/windows/history.json"));
}

QString AppConfig::internetProbeHost()
{
    return QStringLiteral(VELNORA_BUILD_INTERNET_PROBE_HOST);
}

QString AppConfig::extraCertificateAuthorityFile()
{
    return QStringLiteral(VELNORA_BUILD_EXTRA_CA_FILE);
}

} // namespace velnora
