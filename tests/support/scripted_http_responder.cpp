/*
 * Listens on a free localhost port and answers HTTP requests from a queue of prepared answers, so
 * client code can be run against chosen statuses, delays and broken transfers. Tests build each
 * answer with the static makers and the copying modifiers, then enqueue it before the request that
 * should get it. Bytes of a connection are gathered until a request is complete; it is then
 * recorded, paired with the front of the queue, announced by a signal and answered from a timer.
 * All of this runs on the event loop, so a test has to keep that loop turning while it waits.
 */
#include "scripted_http_responder.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace velnora::test {

namespace {

// The unfinished request is kept as a dynamic property of its socket, so parallel connections
// don't mix their bytes and the buffer goes when the socket does.
constexpr char connectionBuffer[] = "velnoraResponderBuffer";

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 422: return "Unprocessable Entity";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

// A whole request parsed from the front of `buffer` (removed from it), or none while incomplete.
std::optional<RecordedRequest> takeRequest(QByteArray &buffer)
{
    // Until the blank line has come the buffer stays untouched, and the next read parses it again
    // from the start.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    RecordedRequest request;
    // value() gives an empty array for a missing part, so a malformed request line yields empty
    // fields instead of an out-of-range access.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    // The target "/orders?page=2" gives path "/orders" and query "page=2"; percent escapes stay as
    // they were sent.
    const qsizetype mark = request.target.indexOf('?');
    request.path = QString::fromUtf8(mark < 0 ? request.target : request.target.left(mark));
    request.query = mark < 0 ? QString() : QString::fromUtf8(request.target.mid(mark + 1));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).endsWith('\r') ? lines.at(i).chopped(1) : lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    // A missing or unreadable length converts to 0, and the request then counts as complete
    // without a body.
    const qsizetype length = request.header("content-length").toLongLong();
    const qsizetype bodyStart = headEnd + 4;
    // With the body starting at byte 64 and a length of 20, nothing is taken before the buffer
    // holds 84 bytes.
    if (buffer.size() - bodyStart < length)
        return std::nullopt;
    request.body = buffer.mid(bodyStart, length);
    buffer.remove(0, bodyStart + length);
    return request;
}

} // namespace

ScriptedAnswer ScriptedAnswer::json(int status, const QJsonObject &object)
{
    return json(status, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

ScriptedAnswer ScriptedAnswer::json(int status, const QByteArray &jsonText)
{
    return raw(status, jsonText, "application/json; charset=utf-8");
}

ScriptedAnswer ScriptedAnswer::raw(int status, QByteArray body, QByteArray contentType)
{
    ScriptedAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    // An empty content type leaves the header out altogether, for answers that should not declare
    // one.
    if (!contentType.isEmpty())
        answer.headers.append({"Content-Type", std::move(contentType)});
    return answer;
}

ScriptedAnswer ScriptedAnswer::dropConnection()
{
    ScriptedAnswer answer;
    answer.drop = true;
    return answer;
}

ScriptedAnswer ScriptedAnswer::delayedBy(std::chrono::milliseconds wait) const
{
    ScriptedAnswer copy = *this;
    copy.delay = wait;
    return copy;
}

// Zero or negative counts become one piece, which answer() sends at once without using the
// interval.
ScriptedAnswer ScriptedAnswer::trickled(int pieces, std::chrono::milliseconds interval) const
{
    ScriptedAnswer copy = *this;
    copy.chunks = qMax(1, pieces);
    copy.chunkInterval = interval;
    return copy;
}

// The client can then tell the end of the body only by the connection closing.
ScriptedAnswer ScriptedAnswer::withoutContentLength() const
{
    ScriptedAnswer copy = *this;
    copy.sendContentLength = false;
    return copy;
}

// Appends without replacing, so a name given twice is sent twice.
ScriptedAnswer ScriptedAnswer::withHeader(QByteArray name, QByteArray value) const
{
    ScriptedAnswer copy = *this;
    copy.headers.append({std::move(name), std::move(value)});
    return copy;
}

// Changes just the announced length; the whole body is still sent. A 10-byte body announced as 100
// therefore ends 90 bytes early for the client.
ScriptedAnswer ScriptedAnswer::cutOffAfter(qint64 announced) const
{
    ScriptedAnswer copy = *this;
    copy.announcedLength = announced;
    return copy;
}

ScriptedAnswer ScriptedAnswer::endlessStream(QByteArray piece, QByteArray contentType)
{
    ScriptedAnswer answer = raw(200, std::move(piece), std::move(contentType));
    answer.endless = true;
    return answer;
}

// Returns the first match, and an empty array both for a missing header and for an empty one;
// headerCount() tells these apart.
QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

int RecordedRequest::headerCount(const QByteArray &name) const
{
    int count = 0;
    for (const auto &entry : headers)
        count += entry.first.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    return count;
}

// A body that is not valid JSON, or is not an object at its top level, gives an empty object.
QJsonObject RecordedRequest::json() const
{
    return QJsonDocument::fromJson(body).object();
}

ScriptedHttpResponder::ScriptedHttpResponder(QObject *parent) : QObject(parent)
{
    clock_.start();
    fallback_ = ScriptedAnswer::json(500, QByteArray(R"({"message":"no scripted answer left"})"));
    connect(&server_, &QTcpServer::newConnection, this, &ScriptedHttpResponder::accept);
    if (!server_.listen(QHostAddress::LocalHost, 0))
        qFatal("scripted responder cannot listen: %s", qPrintable(server_.errorString()));
}

ScriptedHttpResponder::~ScriptedHttpResponder()
{
    server_.close();
}

QUrl ScriptedHttpResponder::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void ScriptedHttpResponder::enqueue(ScriptedAnswer answer)
{
    queue_.push_back(std::move(answer));
}

void ScriptedHttpResponder::enqueue(const QList<ScriptedAnswer> &answers)
{
    for (const ScriptedAnswer &answer : answers)
        queue_.push_back(answer);
}

// Binding to port 0 lets the system pick a free port; closing the probe leaves no listener of its
// own there, for tests of refused connections.
quint16 ScriptedHttpResponder::closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

ScriptedAnswer ScriptedHttpResponder::nextAnswer()
{
    // The fallback is copied and not used up, so further requests keep getting it until something
    // is enqueued.
    if (queue_.empty())
        return fallback_;
    ScriptedAnswer answer = std::move(queue_.front());
    queue_.pop_front();
    return answer;
}

void ScriptedHttpResponder::accept()
{
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void ScriptedHttpResponder::readFrom(QTcpSocket *socket)
{
    // One request per connection: bytes after an answered request are not read.
    if (socket->property("velnoraAnswered").toBool())
        return;
    QByteArray buffer = socket->property(connectionBuffer).toByteArray() + socket->readAll();
    std::optional<RecordedRequest> request = takeRequest(buffer);
    socket->setProperty(connectionBuffer, buffer);
    if (!request)
        return;
    socket->setProperty("velnoraAnswered", true);
    request->receivedAtMs = clock_.elapsed();
    requests_.append(*request);
    // Taken before the signal, so an answer enqueued by a directly connected slot serves a later
    // request, not this one.
    const ScriptedAnswer scripted = nextAnswer();
    emit requestReceived(requests_.constLast());

    // The client may leave during the delay and its socket be deleted, hence the guarded pointer.
    // Even a zero delay goes through the event loop, so the signal comes before the answer.
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(scripted.delay, this, [this, guard, scripted] {
        if (guard && guard->state() == QAbstractSocket::ConnectedState)
            answer(guard, scripted);
    });
}

void ScriptedHttpResponder::answer(QTcpSocket *socket, const ScriptedAnswer &scripted)
{
    if (scripted.drop) {
        socket->abort();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(scripted.status) + ' ' + reasonPhrase(scripted.status) + "\r\n";
    for (const auto &[name, value] : scripted.headers)
        head += name + ": " + value + "\r\n";
    if (scripted.endless) {
        head += "Connection: close\r\n\r\n";
        socket->write(head);
        sendEndlessly(socket, scripted);
        return;
    }
    if (scripted.sendContentLength)
        head += "Content-Length: " + QByteArray::number(scripted.announcedLength.value_or(scripted.body.size())) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);

    // Rounds up: 10 bytes in 3 chunks give 4, 4 and 2. Short bodies may make fewer pieces than
    // asked, as 5 bytes in 4 chunks give 2, 2 and 1. An empty body gives size 0, which must not
    // reach the loop below because it would never advance.
    const qsizetype pieceSize = (scripted.body.size() + scripted.chunks - 1) / qMax(1, scripted.chunks);
    if (scripted.chunks <= 1 || pieceSize == 0) {
        socket->write(scripted.body);
        socket->disconnectFromHost();
        return;
    }
    // A slow answer: one piece now, the others one interval apart.
    auto pieces = std::make_shared<QList<QByteArray>>();
    for (qsizetype at = 0; at < scripted.body.size(); at += pieceSize)
        pieces->append(scripted.body.mid(at, pieceSize));
    QPointer<QTcpSocket> guard(socket);
    auto timer = new QTimer(socket);
    timer->setInterval(scripted.chunkInterval);
    auto sendPiece = [guard, pieces, timer] {
        if (!guard || guard->state() != QAbstractSocket::ConnectedState) {
            timer->stop();
            return;
        }
        guard->write(pieces->takeFirst());
        if (pieces->isEmpty()) {
            timer->stop();
            guard->disconnectFromHost();
        }
    };
    connect(timer, &QTimer::timeout, socket, sendPiece);
    sendPiece();
    // The first call may have sent the sole piece; a timer started then would call takeFirst() on
    // an empty list.
    if (!pieces->isEmpty())
        timer->start();
}

void ScriptedHttpResponder::sendEndlessly(QTcpSocket *socket, const ScriptedAnswer &scripted)
{
    // An empty piece would never raise the byte counts, so the connection is closed here, without
    // an endlessStreamEnded signal.
    if (scripted.body.isEmpty()) {
        socket->disconnectFromHost();
        return;
    }
    // Keeps a little in the socket's buffer and adds more as it drains, until the client goes.
    struct Stream {
        qint64 sent = 0;
        bool reachedLimit = false;
    };
    auto stream = std::make_shared<Stream>();
    QPointer<QTcpSocket> guard(socket);
    const QByteArray piece = scripted.body;
    const qint64 limit = scripted.endlessLimit;
    auto topUp = [this, guard, piece, limit, stream] {
        if (!guard || guard->state() != QAbstractSocket::ConnectedState)
            return;
        // With 1000-byte pieces it writes until 4000 bytes are pending, then waits for
        // bytesWritten to call it again. This keeps memory bounded when the client reads slowly.
        while (guard->bytesToWrite() < 4 * piece.size()) {
            // Compares the responder's running total, not this stream's own count. The check comes
            // before each piece, so from zero a limit of 2500 with 1000-byte pieces lets 3000
            // bytes out.
            if (endlessBytesSent_ >= limit) {
                stream->reachedLimit = true;
                guard->disconnectFromHost();
                return;
            }
            guard->write(piece);
            endlessBytesSent_ += piece.size();
            stream->sent += piece.size();
        }
    };
    // The responder as context: nothing is reported while it is being destroyed.
    connect(socket, &QTcpSocket::disconnected, this,
            [this, stream] { emit endlessStreamEnded(stream->sent, !stream->reachedLimit); });
    connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
    topUp();
}

} // namespace velnora::test
