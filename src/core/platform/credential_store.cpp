/*
 * Keeps credentials in a back end and falls back to a memory map once that back end is absent or
 * declines. Each public call queues a job on a single-thread pool and awaits its outcome; the job
 * works on a shared `State`, which asks the back end, lets `settle` judge the result and then uses
 * the service's answer or the map. The single thread is what lets `State` go without a lock, so
 * its non-atomic fields must not be touched from elsewhere.
 */
#include "core/platform/credential_store.h"

#include "core/platform/secret_service_backend.h"

#include <QCoroFuture>
#include <QDebug>
#include <QHash>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent>

#include <atomic>

namespace velnora {

namespace {

// Carries an exception as plain data: QtConcurrent would turn one not derived from QException into
// QUnhandledException, and the caller would lose its type. `T` must be default-constructible and
// cannot be void.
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

// Touched by the worker thread only, but for the flag.
struct CredentialStore::State {
    using Operation = CredentialStoreError::Operation;
    using Kind = CredentialBackendResult::Kind;

    explicit State(std::shared_ptr<CredentialBackend> backend) : backend(std::move(backend)) {}

    std::shared_ptr<CredentialBackend> backend;
    std::atomic<bool> memoryOnly{false};
    bool serviceSeen = false;
    bool declined = false;
    QSet<QString> writtenThere; // targets this run wrote to the service
    QHash<QString, QByteArray> memory;

    // Throws for a failure of a present service; switches to memory when there is none or it
    // declined.
    void settle(Operation operation, const CredentialBackendResult &result)
    {
        switch (result.kind) {
        case Kind::done:
        case Kind::notFound:
            // "Not found" counts too, since only a service that answered can say so.
            serviceSeen = true;
            return;
        case Kind::noService:
            // `exchange` gives the old value, so the warning appears only on the first switch to
            // memory.
            if (!memoryOnly.exchange(true))
                qWarning("No Secret Service (%s); the session is kept in memory only", result.message.c_str());
            return;
        case Kind::declined:
            declined = true;
            if (!memoryOnly.exchange(true))
                qWarning("The Secret Service's prompt was dismissed or its collection stays locked (%s); the session "
                         "is kept in memory only",
                         result.message.c_str());
            return;
        case Kind::failed:
            // `memoryOnly` stays as it was, so after a time-out, for example, the next call asks
            // the service again.
            throw CredentialStoreError(operation, result.code, result.message, result.cause);
        }
    }

    std::optional<QByteArray> read(const QString &target)
    {
        if (!memoryOnly) {
            const CredentialBackendResult result = backend->read(target);
            settle(Operation::read, result);
            if (result.kind == Kind::done)
                return result.blob;
            if (result.kind == Kind::notFound)
                return std::nullopt;
        }
        // Reached in memory mode, including when the call above has just switched to it. Earlier
        // writes to the service are not copied here, so such a target reads as none.
        const auto found = memory.constFind(target);
        if (found == memory.constEnd())
            return std::nullopt;
        return *found;
    }

    void write(const QString &target, const QString &userName, const QByteArray &blob)
    {
        if (!memoryOnly) {
            const CredentialBackendResult result = backend->write(target, userName, blob);
            settle(Operation::write, result);
            if (result.kind == Kind::done) {
                writtenThere.insert(target);
                return;
            }
        }
        // A write that finds no service or is declined lands here and still succeeds; a failed one
        // has thrown and leaves nothing in memory.
        memory.insert(target, blob);
    }

    void remove(const QString &target)
    {
        // Done before the service is asked, so the memory copy is gone even if `settle` throws.
        memory.remove(target);
        // Without a service nothing is reachable unless one was seen; after a dismissed prompt
        // the service is asked only to clear what this run put there.
        if (memoryOnly && (declined ? !writtenThere.contains(target) : !serviceSeen))
            return;
        // Example: this run wrote "a" to the service and a later read was declined. Removing "a"
        // still gets here, while removing "b" has returned above.
        const CredentialBackendResult result = backend->remove(target);
        // Throws on failure before `writtenThere` is changed, so the target stays listed and a
        // later remove can ask again.
        settle(Operation::remove, result);
        if (result.kind == Kind::done || result.kind == Kind::notFound)
            writtenThere.remove(target);
    }
};

CredentialStore::CredentialStore(std::shared_ptr<CredentialBackend> backend)
    : state_(std::make_shared<State>(backend ? std::move(backend) : std::make_shared<SecretServiceBackend>())),
      worker_(std::make_unique<QThreadPool>())
{
    worker_->setMaxThreadCount(1);
}

CredentialStore::~CredentialStore()
{
    // Blocks until the queued jobs have run, so a write already asked for is still carried out.
    worker_->waitForDone();
}

bool CredentialStore::isMemoryOnly() const
{
    // Atomic because callers read it while the worker may be changing it; jobs still queued are
    // not reflected yet.
    return state_->memoryOnly;
}

QCoro::Task<std::optional<QByteArray>> CredentialStore::read(QString target)
{
    QFuture<JobOutcome<std::optional<QByteArray>>> job = runJob(worker_.get(), [state = state_, target] {
        return state->read(target);
    });
    auto outcome = co_await job;
    // Rethrown in the awaiting coroutine, so the caller catches the worker's CredentialStoreError
    // as if it were thrown here.
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return outcome.value;
}

QCoro::Task<void> CredentialStore::write(QString target, QString userName, QByteArray blob)
{
    QFuture<JobOutcome<bool>> job = runJob(worker_.get(), [state = state_, target, userName, blob] {
        state->write(target, userName, blob);
        // A dummy value, because `JobOutcome` has to hold something.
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
