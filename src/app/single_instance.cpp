/*
 * Lets one process per lock file run and has later ones ask it to show itself. A lock file decides
 * who is first; a local socket carries the request. claim() either takes the lock and listens, or
 * sends a line to the holder and waits for the reply, trying again while nobody answers the socket
 * and time remains.
 */
#include "app/single_instance.h"

#include "core/platform/app_paths.h"
#include "core/storage/local_database.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QtDebug>

namespace velnora {

namespace {

// Both messages end in a newline because each side waits for a whole line, and readLine() keeps
// the newline in the comparison.
const QByteArray wish = QByteArrayLiteral("show\n");
const QByteArray taken = QByteArrayLiteral("ok\n");

} // namespace

SingleInstance::SingleInstance(QString lockFilePath, QString socketPath, std::chrono::milliseconds wait,
                               QObject *parent)
    : QObject(parent), socketPath_(std::move(socketPath)), wait_(wait), lock_(lockFilePath)
{
    // Never stale by age: a living panel keeps its lock however long it runs.
    lock_.setStaleLockTime(0);
    // Limits the socket to processes of the same user.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = server_.nextPendingConnection())
            answer(socket);
    });
}

SingleInstance::~SingleInstance()
{
    server_.close();
}

// Leaves the lock held: a newcomer then finds no socket and keeps trying until the lock is free or
// its time is up.
void SingleInstance::stopListening()
{
    if (!server_.isListening())
        return;
    server_.close();
    QLocalServer::removeServer(socketPath_);
}

QString SingleInstance::defaultLockFilePath()
{
    return LocalDatabase::defaultFilePath() + QStringLiteral(".lock");
}

QString SingleInstance::defaultSocketPath()
{
    return QDir(AppPaths::roamingFolder()).filePath(QStringLiteral("velnora.socket"));
}

SingleInstance::Start SingleInstance::claim()
{
    const QDeadlineTimer deadline(wait_);
    for (;;) {
        // Does not wait, so the loop itself paces the attempts. The result of listen() is not
        // used: the lock alone makes this process the first, even without a socket.
        if (lock_.tryLock(0)) {
            listen();
            return Start::first;
        }
        // Only a lock held by a living process is another panel's.
        if (lock_.error() != QLockFile::LockFailedError)
            return Start::lockFailed;
        switch (handOver(deadline)) {
        case HandOver::taken:
            return Start::handedOver;
        case HandOver::unanswered:
            return Start::unanswered;
        case HandOver::gone:
            break;
        }
        // Not listening yet, or no more: its lock is free soon, or taken over above once it has died.
        if (deadline.hasExpired())
            return Start::unanswered;
        // With a wait of 200 ms, for example, refused connections allow about four pauses before
        // the result is unanswered.
        QThread::msleep(50);
    }
}

// The connection, the write and the reply share one deadline, so the steps together cannot each
// use up the full wait.
SingleInstance::HandOver SingleInstance::handOver(const QDeadlineTimer &deadline)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return HandOver::gone;
    socket.write(wish);
    socket.waitForBytesWritten(int(deadline.remainingTime()));
    while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired())
        socket.waitForReadyRead(int(deadline.remainingTime()));
    if (socket.canReadLine())
        return socket.readLine() == taken ? HandOver::taken : HandOver::unanswered;
    // Without a reply, an open connection means a holder that is not responding, while a closed
    // one means it went away and claim() may try again.
    return socket.state() == QLocalSocket::ConnectedState ? HandOver::unanswered : HandOver::gone;
}

bool SingleInstance::listen()
{
    // The lock is ours: a socket file left there belongs to a panel that has ended.
    QLocalServer::removeServer(socketPath_);
    if (server_.listen(socketPath_))
        return true;
    qWarning("VELNORA: no hand-over socket at %s: %s", qPrintable(socketPath_), qPrintable(server_.errorString()));
    return false;
}

void SingleInstance::answer(QLocalSocket *socket)
{
    // Takes the socket over from the server; it is deleted once disconnected.
    socket->setParent(this);
    QPointer<QLocalSocket> guarded(socket);
    auto read = [this, guarded] {
        if (!guarded || !guarded->canReadLine())
            return;
        if (guarded->readLine() == wish) {
            emit wishReceived();
            guarded->write(taken);
            guarded->flush();
        }
        guarded->disconnectFromServer();
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // The line may have arrived before readyRead was connected, so it is looked for once directly.
    read();
}

} // namespace velnora
