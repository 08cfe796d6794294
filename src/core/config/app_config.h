#pragma once

#include <QString>
#include <QUrl>

namespace velnora {

// The addresses fixed for this build; all share the API host.
class AppConfig {
public:
    static const QUrl &apiBaseUri();
    static const QUrl &apiHealthUri();
    static const QUrl &updateManifestUri();
    static const QUrl &updateHistoryUri();
    // The public host looked up by the internet probe.
    static QString internetProbeHost();
    // A certificate authority file trusted besides the system's, or empty: only a build against
    // the loopback stand-in names one.
    static QString extraCertificateAuthorityFile();

    // Derivations, exposed for tests.
    static QUrl healthUriFor(const QUrl &apiBase);
    static QUrl updateManifestUriFor(const QUrl &apiBase);
    static QUrl updateHistoryUriFor(const QUrl &apiBase);
    static QUrl onApiHost(const QUrl &apiBase, const QString &path);
};

class AppPlatform {
public:
    static QString apiUserAgent() { return QStringLiteral("VELNORA-Windows"); }
};

} // namespace velnora
