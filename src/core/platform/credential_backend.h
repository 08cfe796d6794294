#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>

namespace velnora {

// What one call of a credential back end gave.
struct CredentialBackendResult {
    enum class Kind {
        done,      // read: `blob` holds the credential; write and remove: done
        notFound,  // read or remove: there is no such credential
        noService, // no credential service exists (no session bus, nobody owns or can start it)
        declined,  // the service exists, but its prompt was dismissed or the collection stays locked
        failed,    // the service exists but the call failed (time-out, refusal...)
    };
    // What made a call fail, as far as the back end can tell.
    enum class Cause { other, timedOut, accessDenied };

    Kind kind = Kind::done;
    QByteArray blob;
    int code = 0;
    std::string message;
    Cause cause = Cause::other;

    static CredentialBackendResult found(QByteArray blob) { return {Kind::done, std::move(blob), 0, {}}; }
    static CredentialBackendResult done() { return {}; }
    static CredentialBackendResult missing() { return {Kind::notFound, {}, 0, {}}; }
    static CredentialBackendResult absent(int code, std::string message)
    {
        return {Kind::noService, {}, code, std::move(message)};
    }
    static CredentialBackendResult declined(int code, std::string message)
    {
        return {Kind::declined, {}, code, std::move(message)};
    }
    static CredentialBackendResult failure(int code, std::string message, Cause cause = Cause::other)
    {
        return {Kind::failed, {}, code, std::move(message), cause};
    }
};

// The synchronous calls of a platform credential service. The store runs them on one worker
// thread of its own, one at a time.
class CredentialBackend {
public:
    virtual ~CredentialBackend() = default;
    virtual CredentialBackendResult read(const QString &target) = 0;
    virtual CredentialBackendResult write(const QString &target, const QString &userName, const QByteArray &blob) = 0;
    virtual CredentialBackendResult remove(const QString &target) = 0;
};

} // namespace velnora
