#include "core/platform/credential_store.h"

#include <QCoroFuture>
#include <QDebug>
#include <QHash>
#include <QThreadPool>
#include <QtConcurrent>

#include <atomic>

// glib names a struct member `signals`, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

namespace velnora {

namespace {

const SecretSchema *credentialSchema()
{
    static const SecretSchema schema = {
        "app.velnora.Credential",
        SECRET_SCHEMA_NONE,
        {
            {"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

struct ErrorGuard {
    GError *error = nullptr;
    ~ErrorGuard()
    {
        if (error)
            g_error_free(error);
    }
};

// Errors that mean no Secret Service can be reached at all (as opposed to one that refused).
bool meansUnreachable(const GError *error)
{
    if (error->domain == G_IO_ERROR)
        return true; // no session bus, or the connection to it failed
    if (error->domain != G_DBUS_ERROR)
        return false;
    switch (error->code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_NO_SERVER:
    case G_DBUS_ERROR_DISCONNECTED:
    case G_DBUS_ERROR_FILE_NOT_FOUND:
    case G_DBUS_ERROR_BAD_ADDRESS:
    case G_DBUS_ERROR_NO_NETWORK:
    case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
    case G_DBUS_ERROR_SPAWN_FORK_FAILED:
    case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
    case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
    case G_DBUS_ERROR_SPAWN_FAILED:
    case G_DBUS_ERROR_SPAWN_SETUP_FAILED:
    case G_DBUS_ERROR_SPAWN_CONFIG_INVALID:
    case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
    case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
    case G_DBUS_ERROR_SPAWN_PERMISSIONS_INVALID:
    case G_DBUS_ERROR_SPAWN_FILE_INVALID:
    case G_DBUS_ERROR_SPAWN_NO_MEMORY:
        return true;
    default:
        return false;
    }
}

template <typename T>
struct JobOutcome {
    T value{};
    std::exception_ptr error;
};

// Runs `work` on `pool`; its value or its exception in the outcome. Not a coroutine: the future
// is made here and awaited from a named local by the caller.
template <typename Work>
auto runJob(QThreadPool *pool, Work work) -> QFuture<JobOutcome<decltype(work())>>
{
    return QtConcurrent::run(pool, [work = std::move(work)] {
        JobOutcome<decltype(work())> outcome;
        try {
            outcome.value = work();
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
}

} // namespace

struct CredentialStore::State {
    using Operation = CredentialStoreError::Operation;

    std::atomic<bool> memoryOnly{false};
    QHash<QString, QByteArray> memory; // touched by the worker thread only

    // Switches to memory when `error` says the service cannot be reached; false otherwise.
    bool fallBackToMemory(const GError *error)
    {
        if (!meansUnreachable(error))
            return false;
        if (!memoryOnly.exchange(true))
            qWarning("No Secret Service reachable (%s); the session is kept in memory only", error->message);
        return true;
    }

    [[noreturn]] static void fail(Operation operation, const GError *error)
    {
        throw CredentialStoreError(operation, error->code, error->message ? error->message : "");
    }

    std::optional<QByteArray> read(const QString &target)
    {
        if (!memoryOnly) {
            const QByteArray targetUtf8 = target.toUtf8();
            ErrorGuard guard;
            SecretValue *value = secret_password_lookup_binary_sync(credentialSchema(), nullptr, &guard.error,
                                                                    "target", targetUtf8.constData(), nullptr);
            if (value) {
                gsize length = 0;
                const gchar *data = secret_value_get(value, &length);
                QByteArray blob(data, qsizetype(length));
                secret_value_unref(value);
                return blob;
            }
            if (!guard.error)
                return std::nullopt; // not found
            if (!fallBackToMemory(guard.error))
                fail(Operation::read, guard.error);
        }
        const auto found = memory.constFind(target);
        if (found == memory.constEnd())
            return std::nullopt;
        return *found;
    }

    void write(const QString &target, const QString &userName, const QByteArray &blob)
    {
        if (!memoryOnly) {
            const QByteArray targetUtf8 = target.toUtf8();
            const QByteArray userUtf8 = userName.toUtf8();
            SecretValue *value = secret_value_new(blob.constData(), gssize(blob.size()), "application/json");
            ErrorGuard guard;
            const gboolean stored = secret_password_store_binary_sync(
                credentialSchema(), SECRET_COLLECTION_DEFAULT, targetUtf8.constData(), value, nullptr, &guard.error,
                "target", targetUtf8.constData(), "user", userUtf8.constData(), nullptr);
            secret_value_unref(value);
            if (stored)
                return;
            if (!guard.error)
                throw CredentialStoreError(Operation::write, -1, "the Secret Service stored nothing");
            if (!fallBackToMemory(guard.error))
                fail(Operation::write, guard.error);
        }
        memory.insert(target, blob);
    }

    void remove(const QString &target)
    {
        if (!memoryOnly) {
            const QByteArray targetUtf8 = target.toUtf8();
            ErrorGuard guard;
            secret_password_clear_sync(credentialSchema(), nullptr, &guard.error, "target", targetUtf8.constData(),
                                       nullptr);
            if (!guard.error)
                return; // removed, or there was nothing to remove
            if (!fallBackToMemory(guard.error))
                fail(Operation::remove, guard.error);
        }
        memory.remove(target);
    }
};

CredentialStore::CredentialStore() : state_(std::make_shared<State>()), worker_(std::make_unique<QThreadPool>())
{
    worker_->setMaxThreadCount(1);
}

CredentialStore::~CredentialStore()
{
    worker_->waitForDone();
}

bool CredentialStore::isMemoryOnly() const
{
    return state_->memoryOnly;
}

QCoro::Task<std::optional<QByteArray>> CredentialStore::read(QString target)
{
    QFuture<JobOutcome<std::optional<QByteArray>>> job = runJob(worker_.get(), [state = state_, target] {
        return state->read(target);
    });
    auto outcome = co_await job;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return outcome.value;
}

QCoro::Task<void> CredentialStore::write(QString target, QString userName, QByteArray blob)
{
    QFuture<JobOutcome<bool>> job = runJob(worker_.get(), [state = state_, target, userName, blob] {
        state->write(target, userName, blob);
        return true;
    });
    auto outcome = co_await job;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
}

QCoro::Task<void> CredentialStore::remove(QString target)
{
    QFuture<JobOutcome<bool>> job = runJob(worker_.get(), [state = state_, target] {
        state->remove(target);
        return true;
    });
    auto outcome = co_await job;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
}

} // namespace velnora
