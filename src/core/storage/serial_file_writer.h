#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace velnora {

// The one writer of a file in this process. Its operations run one after the other in the
// order they were queued: a write queued behind one that has not started yet takes its place
// (only the newest content is written), and a read waits for every write queued before it. The
// file work runs on a worker; everything else on the UI thread.
class SerialFileWriter : public std::enable_shared_from_this<SerialFileWriter> {
    struct Operation;

public:
    // A write promised before its content is known: every operation queued after it waits until
    // it is written or dropped. Dropped when destroyed unused.
    class Reservation {
    public:
        Reservation() = default;
        Reservation(Reservation &&other) noexcept = default;
        Reservation &operator=(Reservation &&other) noexcept;
        ~Reservation();

        explicit operator bool() const { return operation_ != nullptr; }
        // Gives the reserved write its content; as `SerialFileWriter::write` from then on.
        QCoro::Task<void> write(QByteArray bytes);
        // Lets the operations queued after it go on without writing.
        void drop();

    private:
        friend class SerialFileWriter;
        std::shared_ptr<SerialFileWriter> writer_;
        std::shared_ptr<Operation> operation_;
    };

    // The writer of `path` (an absolute path), made on first use.
    static std::shared_ptr<SerialFileWriter> forFile(const QString &path);

    // Replaces the file atomically (the old or the new content, never none), private to the user.
    // Completes once the newest content queued with or after this one is on disk; throws
    // std::runtime_error with the file system's error when that write failed.
    QCoro::Task<void> write(QByteArray bytes);
    // The file's content once the writes queued before have ended; none when it is missing or
    // cannot be read.
    QCoro::Task<std::optional<QByteArray>> read();
    Reservation reserve();

    // Awaited before each write reaches the disk (tests hold the write there).
    void setBeforeWrite(std::function<QCoro::Task<void>()> step) { beforeWrite_ = std::move(step); }

    const QString &path() const { return path_; }
    // Operations waiting behind the one that runs.
    int queuedOperations() const { return int(queue_.size()); }

    explicit SerialFileWriter(QString path);
    ~SerialFileWriter();

private:
    void kick();
    static QCoro::Task<void> drain(std::shared_ptr<SerialFileWriter> self);

    QString path_;
    std::deque<std::shared_ptr<Operation>> queue_;
    bool running_ = false;
    std::function<QCoro::Task<void>()> beforeWrite_;
};

} // namespace velnora
