#pragma once

// A credential back end for tests: a service that is present and keeps what is written, absent,
// declining every call (its prompt dismissed, its collection locked), or failing every call with
// a code. Every call is counted.

#include "core/platform/credential_backend.h"

#include <QHash>
#include <QMutex>

#include <optional>

namespace velnora::test {

class FakeCredentialBackend : public CredentialBackend {
public:
    enum class Mode { present, absent, declining, failing };

    void setMode(Mode mode)
    {
        QMutexLocker lock(&mutex_);
        mode_ = mode;
    }
    // What a failing service answers (a time-out with code 24 unless set).
    void setFailure(int code, CredentialBackendResult::Cause cause)
    {
        QMutexLocker lock(&mutex_);
        failureCode_ = code;
        failureCause_ = cause;
    }
    int removals() const
    {
        QMutexLocker lock(&mutex_);
        return removals_;
    }
    // Every read, write and removal asked of the service.
    int calls() const
    {
        QMutexLocker lock(&mutex_);
        return calls_;
    }
    bool holds(const QString &target) const
    {
        QMutexLocker lock(&mutex_);
        return kept_.contains(target);
    }

    CredentialBackendResult read(const QString &target) override
    {
        QMutexLocker lock(&mutex_);
        ++calls_;
        if (auto refused = refusal())
            return *refused;
        return kept_.contains(target) ? CredentialBackendResult::found(kept_.value(target))
                                      : CredentialBackendResult::missing();
    }
    CredentialBackendResult write(const QString &target, const QString &, const QByteArray &blob) override
    {
        QMutexLocker lock(&mutex_);
        ++calls_;
        if (auto refused = refusal())
            return *refused;
        kept_.insert(target, blob);
        return CredentialBackendResult::done();
    }
    CredentialBackendResult remove(const QString &target) override
    {
        QMutexLocker lock(&mutex_);
        ++calls_;
        ++removals_;
        if (auto refused = refusal())
            return *refused;
        return kept_.remove(target) ? CredentialBackendResult::done() : CredentialBackendResult::missing();
    }

private:
    std::optional<CredentialBackendResult> refusal() const
    {
        if (mode_ == Mode::absent)
            return CredentialBackendResult::absent(2, "The name org.freedesktop.secrets was not provided");
        if (mode_ == Mode::declining)
            return CredentialBackendResult::declined(2, "Cannot create an item in a locked collection");
        if (mode_ == Mode::failing)
            return CredentialBackendResult::failure(failureCode_, "The call failed", failureCause_);
        return std::nullopt;
    }

    mutable QMutex mutex_;
    Mode mode_ = Mode::present;
    QHash<QString, QByteArray> kept_;
    int removals_ = 0;
    int calls_ = 0;
    int failureCode_ = 24;
    CredentialBackendResult::Cause failureCause_ = CredentialBackendResult::Cause::timedOut;
};

} // namespace velnora::test
