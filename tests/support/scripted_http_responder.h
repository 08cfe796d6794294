#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <chrono>
#include <deque>
#include <optional>

class QTcpSocket;

namespace velnora::test {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// One scripted answer of the responder.
struct ScriptedAnswer {
    int status = 200;
    HeaderList headers;                 // written as given, before Content-Length
    QByteArray body;                    // raw bytes, sent as they are
    std::chrono::milliseconds delay{0}; // wait after the whole request arrived
    bool drop = false;                  // close the connection without answering
    // Send the body in `chunks` pieces, one every `chunkInterval` (a slow answer).
    int chunks = 1;
    std::chrono::milliseconds chunkInterval{0};
    // False: no Content-Length header; the body ends when the connection closes.
    bool sendContentLength = true;
    // The Content-Length announced; by default the body's size. A larger one and a body that
    // ends early give an answer cut off after its headers.
    std::optional<qint64> announcedLength;
    // Without Content-Length, `body` sent again and again until the client closes the connection
    // (or `endlessLimit` bytes went out).
    bool endless = false;
    qint64 endlessLimit = qint64(256) * 1024 * 1024;

    static ScriptedAnswer json(int status, const QJsonObject &object);
    static ScriptedAnswer json(int status, const QByteArray &jsonText);
    static ScriptedAnswer raw(int status, QByteArray body, QByteArray contentType);
    static ScriptedAnswer dropConnection();

    ScriptedAnswer delayedBy(std::chrono::milliseconds wait) const;
    ScriptedAnswer trickled(int pieces, std::chrono::milliseconds interval) const;
    ScriptedAnswer withHeader(QByteArray name, QByteArray value) const;
    ScriptedAnswer withoutContentLength() const;
    ScriptedAnswer cutOffAfter(qint64 announced) const; // announces `announced` bytes, sends the body, closes
    static ScriptedAnswer endlessStream(QByteArray piece, QByteArray contentType);
};

// One request as it arrived.
struct RecordedRequest {
    QByteArray method;
    QByteArray target; // the request target as sent, e.g. "/velnora/v1/tables?page=2"
    QString path;      // the target before "?", still percent-encoded
    QString query;     // the target after "?", still percent-encoded; empty without one
    HeaderList headers; // in the order received, names as written by the client
    QByteArray body;
    qint64 receivedAtMs = 0; // when it was whole, in ms since the responder started

    // The value of the first header of that name (case-insensitive), or empty.
    QByteArray header(const QByteArray &name) const;
    // How many headers have that name (case-insensitive).
    int headerCount(const QByteArray &name) const;
    QJsonObject json() const; // the body as a JSON object ({} when it is not one)
};

// An HTTP/1.1 server on loopback that answers each request with the next scripted answer
// (or the fallback once the queue is empty) and records every request. One request per
// connection: answers carry "Connection: close".
class ScriptedHttpResponder : public QObject {
    Q_OBJECT
public:
    explicit ScriptedHttpResponder(QObject *parent = nullptr);
    ~ScriptedHttpResponder() override;

    quint16 port() const { return server_.serverPort(); }
    // "http://127.0.0.1:<port>" followed by `path`.
    QUrl url(const QString &path = QStringLiteral("/")) const;

    void enqueue(ScriptedAnswer answer);
    void enqueue(const QList<ScriptedAnswer> &answers);
    // What requests get once the queue is empty; by default a 500 JSON answer.
    void setFallback(ScriptedAnswer answer) { fallback_ = std::move(answer); }
    int pendingAnswers() const { return int(queue_.size()); }

    const QList<RecordedRequest> &requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }

    // Bytes of endless bodies written so far.
    qint64 endlessBytesSent() const { return endlessBytesSent_; }

    // A loopback port on which nothing listens (a refused connection).
    static quint16 closedPort();

signals:
    void requestReceived(const velnora::test::RecordedRequest &request);
    // An endless body stopped after `bytesSent` bytes: the client closed the connection
    // (`byClient`) or the responder did at `endlessLimit`.
    void endlessStreamEnded(qint64 bytesSent, bool byClient);

private:

    void accept();
    void readFrom(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const ScriptedAnswer &answer);
    void sendEndlessly(QTcpSocket *socket, const ScriptedAnswer &answer);
    ScriptedAnswer nextAnswer();

    QTcpServer server_;
    QElapsedTimer clock_;
    std::deque<ScriptedAnswer> queue_;
    ScriptedAnswer fallback_;
    QList<RecordedRequest> requests_;
    qint64 endlessBytesSent_ = 0;
};

} // namespace velnora::test
