#pragma once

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

    CredentialStoreError(Operation operation, int code, const std::string &detail)
        : std::runtime_error(detail), operation(operation), code(code)
    {
    }

    Operation operation;
    int code;
};

// Generic credentials by target name, kept in the Secret Service (libsecret) of the session.
// Every call runs the synchronous libsecret functions on one worker thread of its own (so calls
// are done in the order they were made) and is awaited by the caller.
//
// When no Secret Service can be reached (no session bus, nobody owning or able to start the
// service), the store switches to memory for the rest of its life: credentials then last only as
// long as the process. They are never written to a file.
class CredentialStore {
public:
    CredentialStore();
    ~CredentialStore();
    CredentialStore(const CredentialStore &) = delete;
    CredentialStore &operator=(const CredentialStore &) = delete;

    // The blob of the credential, or none when there is none.
    QCoro::Task<std::optional<QByteArray>> read(QString target);
    // Writes the credential, replacing one of the same target.
    QCoro::Task<void> write(QString target, QString userName, QByteArray blob);
    // Removes the credential; removing a missing one is no failure.
    QCoro::Task<void> remove(QString target);

    // True once the store found no Secret Service and keeps credentials in memory.
    bool isMemoryOnly() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    std::unique_ptr<QThreadPool> worker_;
};

} // namespace velnora
