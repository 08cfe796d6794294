#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <vector>

namespace velnora {

// The one list of work that must finish before the process ends: an automatic print with its
// ledger entry and printed call, queued settings writes, repository steps that still have
// statements to submit, the local database's pending statements. Each piece is held by a token
// while it runs. Once the application's loop has returned, `drain` runs the loop until no piece
// is left or the limit has passed; the process then ends without waiting for anything else.
// Everything here runs on the UI thread.
class ExitWork : public QObject {
    Q_OBJECT

    struct Entry;

public:
    // Longer than a print submission's own limit (15 s) and the end of its abort past it (7 s),
    // with the ledger write and the printed call after them (10 s); well within the updater's
    // wait for the panel to end (60 s).
    static constexpr std::chrono::milliseconds drainLimit{32000};

    // One piece of work, registered until the token is released or destroyed.
    class Token {
    public:
        Token() = default;
        Token(Token &&other) noexcept;
        Token &operator=(Token &&other) noexcept;
        Token(const Token &) = delete;
        Token &operator=(const Token &) = delete;
        ~Token() { release(); }

        void release();
        explicit operator bool() const { return entry_ != nullptr; }

    private:
        friend class ExitWork;
        QPointer<ExitWork> work_;
        std::shared_ptr<Entry> entry_;
    };

    // The process's list.
    static ExitWork &instance();

    explicit ExitWork(QObject *parent = nullptr);
    ~ExitWork() override;

    // Registers one piece of work; `what` names it when it is cut. `owner`: the life of the
    // object whose steps do the work (Lifetime::token); once it has ended the piece counts as
    // done, since those steps never resume.
    Token hold(QString what, std::shared_ptr<const bool> owner = {});
    // Runs `task` to its end as one piece of work; a failure is reported, not passed on.
    void track(QCoro::Task<void> task, QString what);
    // The run is ending: what its work still uses is kept from now on (keepUntilDone).
    void beginEnd() { ending_ = true; }
    // Whether the end of the run has begun (beginEnd, or a drain).
    bool endHasBegun() const { return ending_; }
    // Once the end has begun, keeps `object` (what the work left may still use) until the process
    // ends; before that, lets it go at once: a run that goes on, or a test, still owns what it uses.
    void keepUntilDone(std::shared_ptr<void> object);

    bool isEmpty() const;
    // The pieces left, in the order they were registered.
    QStringList pending() const;
    // Runs the event loop until no work is left or `limit` has passed; returns what was left.
    // A QCoreApplication::exit() meanwhile does not stop it.
    QStringList drain(std::chrono::milliseconds limit = drainLimit);

signals:
    // The last piece of work has ended.
    void drained();

private:
    void finish(const std::shared_ptr<Entry> &entry);
    void prune();

    std::vector<std::shared_ptr<Entry>> entries_;
    std::vector<std::shared_ptr<void>> kept_;
    bool ending_ = false;
};

} // namespace velnora
