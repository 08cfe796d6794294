#include "core/async/exit_work.h"

#include "core/async/fire_and_forget.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace velnora {

namespace {

// How often a drain looks for work whose owner has gone without releasing it.
constexpr std::chrono::milliseconds ownerCheckInterval{100};

} // namespace

struct ExitWork::Entry {
    QString what;
    std::shared_ptr<const bool> owner;

    bool isLive() const { return !owner || *owner; }
};

ExitWork::Token::Token(Token &&other) noexcept
    : work_(std::move(other.work_)), entry_(std::move(other.entry_))
{
    other.work_.clear();
}

ExitWork::Token &ExitWork::Token::operator=(Token &&other) noexcept
{
    if (this != &other) {
        release();
        work_ = std::move(other.work_);
        entry_ = std::move(other.entry_);
        other.work_.clear();
    }
    return *this;
}

void ExitWork::Token::release()
{
    const std::shared_ptr<Entry> entry = std::move(entry_);
    entry_.reset();
    if (entry && work_)
        work_->finish(entry);
    work_.clear();
}

ExitWork &ExitWork::instance()
{
    static auto *work = new ExitWork; // never destroyed: tokens may end after static destructors
    return *work;
}

ExitWork::ExitWork(QObject *parent) : QObject(parent) {}

ExitWork::~ExitWork() = default;

ExitWork::Token ExitWork::hold(QString what, std::shared_ptr<const bool> owner)
{
    auto entry = std::make_shared<Entry>();
    entry->what = std::move(what);
    entry->owner = std::move(owner);
    entries_.push_back(entry);
    Token token;
    token.work_ = this;
    token.entry_ = std::move(entry);
    return token;
}

void ExitWork::track(QCoro::Task<void> task, QString what)
{
    auto runner = [](QCoro::Task<void> running, Token token, QString label) -> QCoro::Task<void> {
        try {
            co_await std::move(running);
        } catch (...) {
            reportDetachedFailure(qPrintable(label), std::current_exception());
        }
        token.release();
    };
    Token token = hold(what);
    runner(std::move(task), std::move(token), std::move(what));
}

void ExitWork::keepUntilDone(std::shared_ptr<void> object)
{
    if (ending_)
        kept_.push_back(std::move(object));
}

bool ExitWork::isEmpty() const
{
    return std::none_of(entries_.begin(), entries_.end(), [](const auto &entry) { return entry->isLive(); });
}

QStringList ExitWork::pending() const
{
    QStringList names;
    for (const std::shared_ptr<Entry> &entry : entries_) {
        if (entry->isLive())
            names.append(entry->what);
    }
    return names;
}

void ExitWork::finish(const std::shared_ptr<Entry> &entry)
{
    const auto found = std::find(entries_.begin(), entries_.end(), entry);
    if (found == entries_.end())
        return;
    entries_.erase(found);
    prune();
    if (isEmpty())
        emit drained();
}

void ExitWork::prune()
{
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const auto &entry) { return !entry->isLive(); }),
                   entries_.end());
}

QStringList ExitWork::drain(std::chrono::milliseconds limit)
{
    // The process ends after this: what is kept stays, so nothing is torn down beside work cut.
    beginEnd();
    const QDeadlineTimer deadline(limit);
    prune();
    // Work that the last events of a round start (a statement after the write it waited for)
    // keeps the drain going.
    while (!isEmpty() && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer limitTimer;
        limitTimer.setSingleShot(true);
        connect(&limitTimer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &ExitWork::drained, &loop, &QEventLoop::quit);
        QTimer ownerCheck;
        connect(&ownerCheck, &QTimer::timeout, &loop, [this, &loop] {
            prune();
            if (isEmpty())
                loop.quit();
        });
        ownerCheck.start(ownerCheckInterval);
        limitTimer.start(std::chrono::milliseconds(deadline.remainingTime()));
        if (loop.exec() < 0) {
            // QCoreApplication::exit() was called after the application's loop had returned:
            // from then on every event loop returns at once, so the events are handled here.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        prune();
    }
    return pending();
}

} // namespace velnora
