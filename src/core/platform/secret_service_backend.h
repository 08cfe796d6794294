#pragma once

#include "core/platform/credential_backend.h"

#include <QtGlobal>

namespace velnora {

// Generic credentials by target name in the Secret Service of the session, through libsecret.
class SecretServiceBackend : public CredentialBackend {
public:
    CredentialBackendResult read(const QString &target) override;
    CredentialBackendResult write(const QString &target, const QString &userName, const QByteArray &blob) override;
    CredentialBackendResult remove(const QString &target) override;
};

// True when an error (its GLib domain quark and code) of a Secret Service call on a working
// session bus says that no Secret Service exists there: the name is unknown or has no owner, or
// starting the service failed. Time-outs and every other error come from a service that exists.
bool meansNoSecretService(quint32 domain, int code);

// True when an error of a present Secret Service says that its collection stays locked (its
// unlock prompt dismissed or not answered).
bool meansDeclinedBySecretService(quint32 domain, int code);

// The cause of any other error of a present Secret Service, as far as it can be told.
CredentialBackendResult::Cause causeOfSecretServiceError(quint32 domain, int code);

} // namespace velnora
