#pragma once

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>

namespace velnora {

// One panel per user profile. The first start holds a lock file beside the local database (only
// the lock of a dead process is ever taken over) and listens on a local socket in the private
// VELNORA folder; a later start hands its wish, the window to the front, to it and ends without
// touching anything else.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Start {
        first,      // this process holds the lock and listens
        handedOver, // the first one took the wish: end with 0
        unanswered, // another process holds the lock and did not answer in time
        lockFailed, // the lock file could not be created (a folder not writable, a full disk)
    };
    // How long a later start keeps trying. It must exceed the exit drain of a first panel on its
    // way out, which has closed its server but holds its lock until the drain ends: a start
    // meanwhile keeps trying the lock and becomes the first once it is free.
    static constexpr std::chrono::milliseconds answerWait{37000};

    // `socketPath` is a full path in a folder only the user can enter.
    SingleInstance(QString lockFilePath, QString socketPath, std::chrono::milliseconds wait = answerWait,
                   QObject *parent = nullptr);
    ~SingleInstance() override;

    // The lock beside the local database and the socket in the same private folder.
    static QString defaultLockFilePath();
    static QString defaultSocketPath();

    // Takes the lock, or hands the wish to the panel that holds it. A connection that drops
    // before an answer (that panel closing) goes back to the lock until the wait is over.
    Start claim();

    QString lockFilePath() const { return lock_.fileName(); }

    // The run is over while the process still finishes its work: later starts no longer reach
    // this one and wait for the lock, which stays held until the process ends.
    void stopListening();

signals:
    // The first instance: a later start asked for the window.
    void wishReceived();

private:
    enum class HandOver { taken, unanswered, gone };
    HandOver handOver(const QDeadlineTimer &deadline);
    bool listen();
    void answer(class QLocalSocket *socket);

    QString socketPath_;
    std::chrono::milliseconds wait_;
    QLockFile lock_;
    QLocalServer server_;
};

} // namespace velnora
