#pragma once

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QHash>
#include <QHttpServerResponder>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpSocket>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velnora::standin {

// One request as a route handler sees it.
struct Request {
    QByteArray method;
    QString path;                     // below the API base, without a leading slash
    QStringList captures;             // the {…} parts of the route pattern, in order
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const;
    QJsonObject json() const;         // the body as a JSON object ({} when it is not one)
    QString bearerToken() const;      // the token of "authorization: Bearer …", or empty
};

// What a route answers.
struct Reply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;

    // {"success": true, "data": data[, "message": message]}
    static Reply ok(const QJsonValue &data, const QString &message = {});
    // {"success": false, "message": message}
    static Reply error(int status, const QString &message);
    static Reply raw(int status, QByteArray body, QByteArray contentType);
};

// One logged request, for tests.
struct LoggedRequest {
    QByteArray method;
    QString path;
    QString query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

// The stand-in REST server: the API under "/velnora/v1/" on loopback, with sample data of a
// small restaurant, and controls for tests (answer a path with a status, stop answering it,
// delay it). Resources register themselves through `route`.
class StandinServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    using Handler = std::function<Reply(const Request &)>;

    explicit StandinServer(QObject *parent = nullptr);
    ~StandinServer() override;

    static QString apiBasePath() { return QStringLiteral("/velnora/v1/"); }

    // Listens on 127.0.0.1; port 0 picks a free one. Returns the port, 0 on failure.
    quint16 start(quint16 port = 0);
    // Closes the listening socket and every open connection (the server is unreachable).
    void stop();
    bool isRunning() const;
    quint16 port() const { return port_; }
    // Listens with TLS on 127.0.0.1 (tests: a certificate of their own authority).
    quint16 startTls(const QSslCertificate &certificate, const QSslKey &key, quint16 port = 0);
    QString origin() const;  // "http(s)://127.0.0.1:<port>"
    QString baseUrl() const; // origin + "/velnora/v1"

    // Registers a handler for a method and a path pattern below the API base ("tables/{id}").
    void route(const QByteArray &method, const QString &pattern, Handler handler);

    // Test controls, by path below the API base (no query). Overrides win over routes.
    void answerWith(const QString &path, int status, const QByteArray &body = {});
    void hang(const QString &path);                  // accept, never answer
    void delay(const QString &path, int milliseconds); // answer normally after a delay
    void clearControls();

    // The request is applied at once but its answer waits until `release` (a lost or late
    // answer of a change the server made).
    void holdAnswers(const QString &path);
    // Sends the held answers of the path (to clients still connected) and stops holding it.
    void release(const QString &path);
    int heldCount(const QString &path) const;
    // The request itself waits, unapplied, until `releaseRequests` (a request that lingers in the
    // network and reaches the server late).
    void holdRequests(const QString &path);
    // Applies the held requests of the path now, answers those whose client is still connected,
    // and stops holding it.
    void releaseRequests(const QString &path);
    int heldRequestCount(const QString &path) const;
    // Requests to the path that come from now on are applied; those held stay held.
    void stopHoldingRequests(const QString &path);
    // Called with each request once its answer is made (the change applied), before it is sent.
    std::function<void(const LoggedRequest &)> answered;

    const QList<LoggedRequest> &requests() const { return log_; }
    QList<LoggedRequest> requestsTo(const QString &path) const;
    void clearLog() { log_.clear(); }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route {
        QByteArray method;
        QRegularExpression pattern;
        Handler handler;
    };
    struct Control {
        std::optional<Reply> reply;
        bool hang = false;
        int delayMs = 0;
        bool holdAnswer = false;
        bool holdRequest = false;
    };
    struct HeldRequest {
        Request request;
        std::shared_ptr<QHttpServerResponder> responder;
        QPointer<QTcpSocket> connection;
    };
    struct HeldAnswer {
        std::shared_ptr<QHttpServerResponder> responder;
        QPointer<QTcpSocket> connection;
        Reply reply;
    };

    Reply dispatch(const Request &request) const;
    static void send(QHttpServerResponder &responder, const Reply &reply);

    std::vector<Route> routes_;
    QHash<QString, Control> controls_;
    QList<LoggedRequest> log_;
    std::vector<std::unique_ptr<QHttpServerResponder>> hanging_;
    QHash<QString, std::vector<HeldAnswer>> held_;
    QHash<QString, std::vector<HeldRequest>> heldRequests_;
    quint16 port_ = 0;
    bool tls_ = false;
};

// Registers every resource of the stand-in API with its sample data.
void registerSampleApi(StandinServer &server);

} // namespace velnora::standin
