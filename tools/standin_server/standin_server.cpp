/*
 * Answers HTTP requests on the loopback interface from a table of routes, with controls per path
 * that can replace, delay, hold or hang an answer. handleRequest builds a Request, logs it, reads
 * the controls of its path, then either parks it or takes a Reply from the control or from
 * dispatch. The log, the controls and the parked queues share one key, the path with the API base
 * cut off, so callers must pass that short form. Held entries wait for their release call; hung
 * ones stay until clearControls or stop.
 */
#include "standin_server.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace velnora::standin {

// Names compare without case, as HTTP requires, and the first match wins. A missing header looks
// the same as an empty one.
QByteArray Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QJsonObject Request::json() const
{
    // A body that is not valid JSON, or is an array at the top, gives an empty object, which
    // handlers cannot tell from "{}".
    return QJsonDocument::fromJson(body).object();
}

QString Request::bearerToken() const
{
    const QByteArray value = header("authorization");
    if (!value.startsWith("Bearer "))
        return {};
    // 7 is the length of "Bearer " with its space, so "Bearer abc" gives "abc".
    return QString::fromUtf8(value.mid(7));
}

Reply Reply::ok(const QJsonValue &data, const QString &message)
{
    QJsonObject envelope{{QStringLiteral("success"), true}, {QStringLiteral("data"), data}};
    if (!message.isEmpty())
        envelope.insert(QStringLiteral("message"), message);
    return Reply{200, QJsonDocument(envelope).toJson(QJsonDocument::Compact), "application/json", {}};
}

Reply Reply::error(int status, const QString &message)
{
    const QJsonObject envelope{{QStringLiteral("success"), false}, {QStringLiteral("message"), message}};
    return Reply{status, QJsonDocument(envelope).toJson(QJsonDocument::Compact), "application/json", {}};
}

Reply Reply::raw(int status, QByteArray body, QByteArray contentType)
{
    return Reply{status, std::move(body), std::move(contentType), {}};
}

StandinServer::StandinServer(QObject *parent) : QAbstractHttpServer(parent) {}

StandinServer::~StandinServer() = default;

quint16 StandinServer::start(quint16 port)
{
    // Port 0 lets the system pick a free port; the result is the port really bound, or 0 on
    // failure, and origin() builds its address from it.
    port_ = listen(QHostAddress::LocalHost, port);
    return port_;
}

void StandinServer::stop()
{
    hanging_.clear();
    held_.clear();
    heldRequests_.clear();
    for (QTcpServer *server : servers()) {
        server->close();
        // Drop the connections that are still open, so clients see the server go away.
        for (QTcpSocket *socket : server->findChildren<QTcpSocket *>())
            socket->abort();
        server->deleteLater();
    }
}

bool StandinServer::isRunning() const
{
    // A stopped server stays a child until the event loop deletes it, so finding one in the list
    // is not enough; it must be listening.
    for (QTcpServer *server : servers()) {
        if (server->isListening())
            return true;
    }
    return false;
}

quint16 StandinServer::startTls(const QSslCertificate &certificate, const QSslKey &key, quint16 port)
{
    // The TLS setup has to come before start(), because it must be in place when listening begins.
    sslSetup(certificate, key);
    tls_ = true;
    return start(port);
}

QString StandinServer::origin() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(tls_ ? QStringLiteral("https") : QStringLiteral("http")).arg(port_);
}

QString StandinServer::baseUrl() const
{
    return origin() + QStringLiteral("/velnora/v1");
}

void StandinServer::route(const QByteArray &method, const QString &pattern, Handler handler)
{
    // Escaping comes first, so the placeholder search looks for braces that already carry
    // backslashes. "/orders/{id}" then matches "/orders/12" with the capture "12", but not
    // "/orders/12/lines". Placeholder names are dropped; handlers get captures by position.
    QString expression = QRegularExpression::escape(pattern);
    expression.replace(QRegularExpression(QStringLiteral(R"(\\\{[a-z_]+\\\})")), QStringLiteral("([^/]+)"));
    routes_.push_back(Route{method, QRegularExpression(u'^' + expression + u'$'), std::move(handler)});
}

void StandinServer::answerWith(const QString &path, int status, const QByteArray &body)
{
    Control &control = controls_[path];
    // A fixed answer ends a hang, but a delay or hold already set on the path stays and applies to
    // it.
    control.hang = false;
    control.reply = body.isEmpty() ? Reply::error(status, QStringLiteral("Sunucu hatası (test)."))
                                   : Reply::raw(status, body, "application/json");
}

void StandinServer::hang(const QString &path)
{
    controls_[path].hang = true;
}

void StandinServer::delay(const QString &path, int milliseconds)
{
    controls_[path].delayMs = milliseconds;
}

void StandinServer::clearControls()
{
    controls_.clear();
    hanging_.clear();
    held_.clear();
    heldRequests_.clear();
}

void StandinServer::holdAnswers(const QString &path)
{
    controls_[path].holdAnswer = true;
}

void StandinServer::release(const QString &path)
{
    if (controls_.contains(path))
        controls_[path].holdAnswer = false;
    // The queue is moved out and its entry removed before sending, so heldCount() is already 0
    // while the answers go out.
    std::vector<HeldAnswer> answers = std::move(held_[path]);
    held_.remove(path);
    for (HeldAnswer &answer : answers) {
        if (answer.connection)
            send(*answer.responder, answer.reply);
    }
}

void StandinServer::holdRequests(const QString &path)
{
    controls_[path].holdRequest = true;
}

void StandinServer::releaseRequests(const QString &path)
{
    if (controls_.contains(path))
        controls_[path].holdRequest = false;
    std::vector<HeldRequest> requests = std::move(heldRequests_[path]);
    heldRequests_.remove(path);
    for (HeldRequest &held : requests) {
        // The handler runs even when the client has gone, so its state changes still happen. Only
        // dispatch is used here: a fixed reply, delay or answer hold on the path has no effect.
        const Reply reply = dispatch(held.request);
        if (held.connection)
            send(*held.responder, reply);
    }
}

void StandinServer::stopHoldingRequests(const QString &path)
{
    // Only later requests pass; those already queued wait for releaseRequests().
    if (controls_.contains(path))
        controls_[path].holdRequest = false;
}

int StandinServer::heldRequestCount(const QString &path) const
{
    const auto found = heldRequests_.constFind(path);
    return found == heldRequests_.constEnd() ? 0 : int(found->size());
}

int StandinServer::heldCount(const QString &path) const
{
    const auto found = held_.constFind(path);
    return found == held_.constEnd() ? 0 : int(found->size());
}

QList<LoggedRequest> StandinServer::requestsTo(const QString &path) const
{
    QList<LoggedRequest> matching;
    for (const LoggedRequest &request : log_) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

Reply StandinServer::dispatch(const Request &request) const
{
    bool pathKnown = false;
    for (const Route &route : routes_) {
        const QRegularExpressionMatch match = route.pattern.match(request.path);
        if (!match.hasMatch())
            continue;
        // Remembered across the loop so that a known path with the wrong method answers 405
        // instead of 404.
        pathKnown = true;
        if (route.method != request.method)
            continue;
        Request routed = request;
        // The first captured text is the whole match, so it is skipped.
        routed.captures = match.capturedTexts().mid(1);
        return route.handler(routed);
    }
    return pathKnown ? Reply::error(405, QStringLiteral("Bu işlem desteklenmiyor."))
                     : Reply::error(404, QStringLiteral("Kaynak bulunamadı."));
}

void StandinServer::send(QHttpServerResponder &responder, const Reply &reply)
{
    responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
    responder.writeHeader("Content-Type", reply.contentType);
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    for (const auto &[name, value] : reply.headers)
        responder.writeHeader(name, value);
    responder.writeBody(reply.body);
}

bool StandinServer::handleRequest(const QHttpServerRequest &httpRequest, QTcpSocket *socket)
{
    const QString fullPath = httpRequest.url().path();
    Request request;
    switch (httpRequest.method()) {
    case QHttpServerRequest::Method::Get: request.method = "GET"; break;
    case QHttpServerRequest::Method::Post: request.method = "POST"; break;
    case QHttpServerRequest::Method::Put: request.method = "PUT"; break;
    case QHttpServerRequest::Method::Delete: request.method = "DELETE"; break;
    case QHttpServerRequest::Method::Patch: request.method = "PATCH"; break;
    default: request.method = "OTHER"; break;
    }
    // A path outside the API base, such as "/standin/orders/new", is kept whole.
    request.path = fullPath.startsWith(apiBasePath()) ? fullPath.mid(apiBasePath().size()) : fullPath;
    request.query = httpRequest.query();
    request.headers = httpRequest.headers();
    request.body = httpRequest.body();
    // Logged before the controls are read, so hung and held requests show up in requestsTo() as
    // well.
    log_.append(LoggedRequest{request.method, request.path, httpRequest.url().query(), request.headers, request.body});

    auto responder = std::make_unique<QHttpServerResponder>(makeResponder(httpRequest, socket));
    // Working on a copy keeps this request on the settings it arrived with, even if a handler
    // changes the controls. Hang is checked first, then the request hold, the answer hold and the
    // delay.
    const Control control = controls_.value(request.path);
    if (control.hang) {
        hanging_.push_back(std::move(responder));
        return true;
    }
    if (control.holdRequest) {
        // Parked before dispatch, so the handler's effects wait too; with holdAnswer they have
        // already happened.
        heldRequests_[request.path].push_back(
            HeldRequest{request, std::shared_ptr<QHttpServerResponder>(std::move(responder)), QPointer<QTcpSocket>(socket)});
        return true;
    }
    // A fixed reply skips the handler, so the request changes no state.
    const Reply reply = control.reply ? *control.reply : dispatch(request);
    // Called after the reply is made but before it is sent, held or delayed, so the client is
    // still waiting at this point.
    if (answered)
        answered(log_.last());
    if (control.holdAnswer) {
        held_[request.path].push_back(HeldAnswer{std::shared_ptr<QHttpServerResponder>(std::move(responder)), QPointer<QTcpSocket>(socket), reply});
        return true;
    }
    if (control.delayMs > 0) {
        // Ownership passes to the timer callback, which deletes the responder whether or not the
        // client is still connected.
        auto *held = responder.release();
        const QPointer<QTcpSocket> connection(socket); // the client may have gone meanwhile
        QTimer::singleShot(control.delayMs, this, [held, reply, connection] {
            if (connection)
                send(*held, reply);
            delete held;
        });
        return true;
    }
    send(*responder, reply);
    return true;
}

void StandinServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    auto responder = makeResponder(request, socket);
    send(responder, Reply::error(404, QStringLiteral("Kaynak bulunamadı.")));
}

} // namespace velnora::standin
