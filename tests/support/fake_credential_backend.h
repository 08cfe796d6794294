#pragma once

// A credential back end for tests: a service that is present and keeps what is written, absent,
// or failing every call with a code.

#include "core/platform/credential_backend.h"

#include <QHash>
#include <QMutex>

#include <optional>

namespace velnora::test {

class FakeCredentialBackend : public CredentialBackend {
public:
    enum class Mode { present, absent, failing };

    void setMode(Mode mode)
    {
        QMutexLocker lock(&mutex_);
        mode_ = mode;
    }
    int removals() const
    {
        QMutexLocker lock(&mutex_);
        return removals_;
    }
    bool holds(const QString &target) const
    {
        QMutexLocker lock(&mutex_);
        return kept_.contains(target);
    }

    CredentialBackendResult read(const QString &target) override
    {
        QMutexLocker lock(&mutex_);
        if (auto refused = refusal())
            return *refused;
        return kept_.contains(target) ? CredentialBackendResult::found(kept_.value(target))
                                      : CredentialBackendResult::missing();
    }
    CredentialBackendResult write(const QString &target, const QString &, const QByteArray &blob) override
    {
        QMutexLocker lock(&mutex_);
        if (auto refused = refusal())
            return *refused;
        kept_.insert(target, blob);
        return CredentialBackendResult::done();
    }
    CredentialBackendResult remove(const QString &target) override
    {
        QMutexLocker lock(&mutex_);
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
        if (mode_ == Mode::failing)
            return CredentialBackendResult::failure(24, "Timeout was reached");
        return std::nullopt;
    }

    mutable QMutex mutex_;
    Mode mode_ = Mode::present;
    QHash<QString, QByteArray> kept_;
    int removals_ = 0;
};

} // namespace velnora::test
