#pragma once

#include "core/platform/credential_backend.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

class QThreadPool;

namespace velnora {

// A failure of the platform credential store; `code` is the back end's error code.
class CredentialStoreError : public std::runtime_error {
public:
    enum class Operation { read, write, remove };
    using Cause = CredentialBackendResult::Cause;

    CredentialStoreError(Operation operation, int code, const std::string &detail, Cause cause = Cause::other)
        : std::runtime_error(detail), operation(operation), code(code), cause(cause)
    {
    }

    Operation operation;
    int code;
    Cause cause;
};

// Generic credentials by target name, kept by a credential back end: by default the Secret
// Service (libsecret) of the session. Every call runs the back end's synchronous functions on one
// worker thread of its own (so calls are done in the order they were made) and is awaited.
//
// When no Secret Service exists (no session bus, nobody owning the name or able to start the
// service), or the user dismisses its prompt, or its collection stays locked, the store switches
// to memory for the rest of its life: credentials then last only as long as the process, and the
// service is not asked again (so the user sees no second prompt). They are never written to a
// file. Any other failure of a present service (a time-out, a refusal) is a CredentialStoreError.
// Once a service has been seen, `remove` also clears it, so a token written there does not
// outlive a sign-out; after a dismissed prompt only what this run wrote there is cleared.
class CredentialStore {
public:
    explicit CredentialStore(std::shared_ptr<CredentialBackend> backend = {});
    ~CredentialStore();
    CredentialStore(const CredentialStore &) = delete;
    CredentialStore &operator=(const CredentialStore &) = delete;

    // The blob of the credential, or none when there is none.
    QCoro::Task<std::optional<QByteArray>> read(QString target);
    // Writes the credential, replacing one of the same target.
    QCoro::Task<void> write(QString target, QString userName, QByteArray blob);
    // Removes the credential; removing a missing one is no failure.
    QCoro::Task<void> remove(QString target);

    // True once the store found no Secret Service, or was declined by it, and keeps credentials
    // in memory.
    bool isMemoryOnly() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    std::unique_ptr<QThreadPool> worker_;
};

} // namespace velnora
