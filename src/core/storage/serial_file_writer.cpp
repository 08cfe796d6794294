/*
 * Runs the reads and replacements of one file in queue order. Callers append an Operation, or
 * reserve a place for one, and await its future, while a single drain() coroutine takes operations
 * off the front, does the file work through QtConcurrent and finishes their promises. kick()
 * starts that coroutine whenever work may have become runnable. The queue, the flags and the
 * writer registry have no lock, so they must be touched from one thread only.
 */
#include "core/storage/serial_file_writer.h"

#include "core/async/exit_work.h"
#include "core/async/fire_and_forget.h"
#include "core/storage/private_file.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

struct OperationResult {
    // Set only by a failed write; a missing or unreadable file gives a read no error, just empty
    // `bytes`.
    std::optional<QString> error;
    std::optional<QByteArray> bytes;
};

std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // An existing empty file yields an empty array, not nullopt.
    return file.readAll();
}

// Weak pointers, so the registry keeps no writer alive.
QHash<QString, std::weak_ptr<SerialFileWriter>> &writers()
{
    static auto *all = new QHash<QString, std::weak_ptr<SerialFileWriter>>; // outlives every writer
    return *all;
}

} // namespace

// Shared by the queue, drain() and the waiting callers; merged writes await the same future.
struct SerialFileWriter::Operation {
    bool isWrite = true;
    std::optional<QByteArray> bytes;
    bool reserved = false; // a reservation not given its content yet
    bool dropped = false;
    QPromise<OperationResult> promise;
    // Must stay declared after `promise`, which initializes it.
    QFuture<OperationResult> future = promise.future();
};

SerialFileWriter::SerialFileWriter(QString path) : path_(std::move(path)) {}

SerialFileWriter::~SerialFileWriter()
{
    const auto entry = writers().constFind(path_);
    // By now this writer's own entry has expired. An entry still alive belongs to another writer
    // on the same path and must stay.
    if (entry != writers().constEnd() && entry->expired())
        writers().erase(entry);
}

std::shared_ptr<SerialFileWriter> SerialFileWriter::forFile(const QString &path)
{
    // An unknown path gives an empty weak pointer, so it locks to null just like an expired one.
    std::shared_ptr<SerialFileWriter> writer = writers().value(path).lock();
    if (!writer) {
        writer = std::make_shared<SerialFileWriter>(path);
        writers().insert(path, writer);
    }
    return writer;
}

QCoro::Task<void> SerialFileWriter::write(QByteArray bytes)
{
    std::shared_ptr<SerialFileWriter> self = shared_from_this(); // the queue outlives every caller
    std::shared_ptr<Operation> operation;
    // Only the last operation may be replaced. With write A and then a read queued, write B goes
    // behind them, so the read still returns A. A reservation is left alone because its holder
    // would overwrite the content, a dropped one because drain() skips it.
    if (!queue_.empty() && queue_.back()->isWrite && !queue_.back()->reserved && !queue_.back()->dropped) {
        operation = queue_.back(); // not started: it writes this newer content instead
    } else {
        operation = std::make_shared<Operation>();
        queue_.push_back(operation);
    }
    operation->bytes = std::move(bytes);
    QFuture<OperationResult> future = operation->future;
    kick();
    const OperationResult result = co_await future;
    if (result.error)
        throw std::runtime_error(result.error->toStdString());
}

QCoro::Task<std::optional<QByteArray>> SerialFileWriter::read()
{
    std::shared_ptr<SerialFileWriter> self = shared_from_this();
    auto operation = std::make_shared<Operation>();
    operation->isWrite = false;
    queue_.push_back(operation);
    QFuture<OperationResult> future = operation->future;
    kick();
    const OperationResult result = co_await future;
    co_return result.bytes;
}

SerialFileWriter::Reservation SerialFileWriter::reserve()
{
    Reservation reservation;
    reservation.writer_ = shared_from_this();
    reservation.operation_ = std::make_shared<Operation>();
    reservation.operation_->reserved = true;
    // No kick() here: a reservation at the front has nothing to run until write() or drop() clears
    // its flag.
    queue_.push_back(reservation.operation_);
    return reservation;
}

void SerialFileWriter::kick()
{
    if (running_ || queue_.empty() || queue_.front()->reserved)
        return;
    // Set before drain() starts, so a kick() during one of its suspensions cannot start a second
    // one.
    running_ = true;
    fireAndForget(drain(shared_from_this()), "file write");
}

QCoro::Task<void> SerialFileWriter::drain(std::shared_ptr<SerialFileWriter> self)
{
    // The queued writes reach the disk before the process ends.
    ExitWork::Token writing = ExitWork::instance().hold(u"writes of "_s + QFileInfo(self->path_).fileName());
    while (!self->queue_.empty() && !self->queue_.front()->reserved) {
        const std::shared_ptr<Operation> operation = self->queue_.front();
        // Popped before the first suspension, so a later write() cannot merge into an operation
        // already under way.
        self->queue_.pop_front();
        OperationResult result;
        if (operation->isWrite && !operation->dropped) {
            if (self->beforeWrite_) {
                // An exception from the hook is swallowed and the write goes ahead.
                try {
                    QCoro::Task<void> step = self->beforeWrite_();
                    co_await std::move(step);
                } catch (...) {
                }
            }
            // Copies for the lambda: the worker thread touches neither the writer nor the
            // operation.
            const QString path = self->path_;
            const QByteArray bytes = operation->bytes.value_or(QByteArray());
            QFuture<std::optional<QString>> written = QtConcurrent::run([path, bytes] { return replacePrivateFile(path, bytes); });
            result.error = co_await written;
        } else if (!operation->isWrite) {
            const QString path = self->path_;
            QFuture<std::optional<QByteArray>> read = QtConcurrent::run([path] { return readFile(path); });
            result.bytes = co_await read;
        }
        operation->promise.start();
        operation->promise.addResult(result);
        operation->promise.finish();
    }
    // Nothing suspends between the loop's last check and this line, so no operation can be queued
    // unnoticed in between.
    self->running_ = false;
    writing.release();
}

SerialFileWriter::Reservation &SerialFileWriter::Reservation::operator=(Reservation &&other) noexcept
{
    if (this != &other) {
        // The place held so far is given up first; otherwise its operation would stay reserved and
        // block the queue.
        drop();
        writer_ = std::move(other.writer_);
        operation_ = std::move(other.operation_);
    }
    return *this;
}

SerialFileWriter::Reservation::~Reservation()
{
    drop();
}

QCoro::Task<void> SerialFileWriter::Reservation::write(QByteArray bytes)
{
    // Taken out first: the reservation itself may be gone once this suspends.
    std::shared_ptr<SerialFileWriter> writer = std::move(writer_);
    std::shared_ptr<Operation> operation = std::move(operation_);
    // Null after an earlier write(), drop() or move, and for a default-constructed reservation.
    if (!writer)
        throw std::logic_error("the reservation was used already");
    operation->bytes = std::move(bytes);
    // Cleared before kick(), which refuses to start on a reserved front.
    operation->reserved = false;
    QFuture<OperationResult> future = operation->future;
    writer->kick();
    const OperationResult result = co_await future;
    if (result.error)
        throw std::runtime_error(result.error->toStdString());
}

void SerialFileWriter::Reservation::drop()
{
    if (!operation_)
        return;
    std::shared_ptr<SerialFileWriter> writer = std::move(writer_);
    std::shared_ptr<Operation> operation = std::move(operation_);
    // The operation stays queued until drain() pops it and skips the file work.
    operation->dropped = true;
    operation->reserved = false;
    writer->kick();
}

} // namespace velnora
