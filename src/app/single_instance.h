#pragma once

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
    };
    static constexpr std::chrono::milliseconds answerWait{3000};

    // `socketPath` is a full path in a folder only the user can enter.
    SingleInstance(QString lockFilePath, QString socketPath, std::chrono::milliseconds wait = answerWait,
                   QObject *parent = nullptr);
    ~SingleInstance() override;

    // The lock beside the local database and the socket in the same private folder.
    static QString defaultLockFilePath();
    static QString defaultSocketPath();

    Start claim();

signals:
    // The first instance: a later start asked for the window.
    void wishReceived();

private:
    bool listen();
    void answer(class QLocalSocket *socket);

    QString socketPath_;
    std::chrono::milliseconds wait_;
    QLockFile lock_;
    QLocalServer server_;
};

} // namespace velnora
