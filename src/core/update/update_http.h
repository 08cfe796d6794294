#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkRequest>
#include <QObject>
#include <QSslConfiguration>
#include <QString>

#include <chrono>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace velnora {

// How an exchange with an update host failed, for the callers' own texts.
enum class UpdateHttpFailure { none, timeout, socket, protocol, other };

struct UpdateHttpAnswer {
    int status = 0;
    QByteArray body;
    UpdateHttpFailure failure = UpdateHttpFailure::none;
    QString errorText;
};

// The failure kind of a finished reply that gave no HTTP status.
UpdateHttpFailure classifyUpdateReplyError(int networkError);

// True when a reply that had its status and headers failed afterwards (cut off, reset, broken):
// its body is not the server's answer.
bool brokeAfterTheHead(int networkError);

// A request to an update host: the one Accept header and, when given, the TLS configuration.
QNetworkRequest updateRequest(const QUrl &url, const QByteArray &accept,
                              const std::optional<QSslConfiguration> &tls);

// GET with a limit on the whole exchange, up to the last byte of the body.
QCoro::Task<UpdateHttpAnswer> fetchWithin(QNetworkAccessManager &network, QNetworkRequest request,
                                          std::chrono::milliseconds limit);

// Decodes strict UTF-8 JSON into an object; nullopt when it is not valid UTF-8, not JSON or not an object.
std::optional<QJsonObject> strictJsonObject(const QByteArray &body);

// Wakes a waiting coroutine on any progress of a reply.
class ReplyWaker : public QObject {
    Q_OBJECT
public:
    explicit ReplyWaker(QNetworkReply *reply);
signals:
    void woke();
};

// Waits until the reply makes progress (true) or `limit` passes without any (false).
QCoro::Task<bool> waitForProgress(ReplyWaker &waker, std::chrono::milliseconds limit);

} // namespace velnora
