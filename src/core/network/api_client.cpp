/*
 * Sends JSON requests over HTTP and returns the answer object, with retries and a stored copy for
 * reads. The public calls lead to sendOutcome, which runs one exchange per attempt and turns its
 * failures into a stored exception; get and getWithText pass through getOutcome, which adds the
 * cache around it. Errors travel as values inside an AnswerOutcome and are raised again only in
 * the outermost coroutine, so `error` must be checked before `answer` is used. Work that is
 * awaited between those steps is wrapped by lifetime_.guard.
 */
#include "core/network/api_client.h"

#include "core/config/app_config.h"
#include "core/network/api_exception.h"
#include "core/json/strict_json.h"
#include "core/network/connection_availability.h"
#include "core/storage/local_database.h"

#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>

#include <memory>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

// Why an attempt gave no usable answer; the order is that of the message table.
enum class FailureKind { timeout, socket, inputOutput, format, client };

// The result of one attempt: either `failure` is set, or `status` and `body` hold the HTTP answer.
// sendOutcome may still set `failure` afterwards, when a 2xx body is not a JSON object.
struct AttemptOutcome {
    std::optional<FailureKind> failure; // set when no HTTP answer was read
    bool written = false;               // the request was handed to the connection
    int status = 0;
    QByteArray body;
};

// Gives the text for a call whose last attempt brought no usable answer. The client kind leaves
// the switch and shares its wording with inputOutput.
QString exhaustedMessage(FailureKind kind)
{
    switch (kind) {
    case FailureKind::timeout:
        return u"Sunucu yanıt vermedi. Yerel veriler kullanılacak."_s;
    case FailureKind::socket:
        return u"Sunucuya ulaşılamadı. Yerel veriler kullanılacak."_s;
    case FailureKind::inputOutput:
        return u"Sunucu bağlantısı kurulamadı. Yerel veriler kullanılacak."_s;
    case FailureKind::format:
        return u"Sunucudan geçersiz bir yanıt alındı. Yerel veriler kullanılacak."_s;
    case FailureKind::client:
        break;
    }
    return u"Sunucu bağlantısı kurulamadı. Yerel veriler kullanılacak."_s;
}

// The kind of a failure below HTTP (connection, socket, proxy); none for the client's own
// errors and for errors that come with an HTTP answer.
std::optional<FailureKind> transportFailure(QNetworkReply::NetworkError error)
{
    // HTTP error answers such as 404 land in the default branch, so exchange goes on to read their
    // status and body.
    switch (error) {
    case QNetworkReply::TimeoutError:
        return FailureKind::timeout;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyConnectionRefusedError:
        return FailureKind::socket;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return FailureKind::inputOutput;
    default:
        return std::nullopt;
    }
}

QUrl resolvedAddress(const QUrl &baseUri, const QString &path)
{
    // Resolving replaces everything after the last slash. With the base path /api and the path
    // items, the result would be /items; the added slash gives /api/items. A path that starts with
    // a slash still replaces the whole base path.
    QString base = baseUri.toString();
    if (!base.endsWith(u'/'))
        base += u'/';
    return QUrl(base).resolved(QUrl(path));
}

QNetworkRequest buildRequest(const QUrl &address, const std::optional<QString> &token)
{
    QNetworkRequest request(address);
    request.setRawHeader("accept", "application/json");
    request.setRawHeader("content-type", "application/json; charset=utf-8");
    request.setRawHeader("user-agent", AppPlatform::apiUserAgent().toUtf8());
    // Without a token the header is left out altogether rather than sent empty.
    if (token)
        request.setRawHeader("authorization", "Bearer " + token->toUtf8());
    // The bearer token must not follow a redirect to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

// The answer as a JSON object: strict UTF-8, trimmed text not empty, an object at the top.
std::optional<QJsonObject> decodeObject(const QByteArray &bytes)
{
    // A blank body counts as no object, so a 2xx answer without content becomes a format failure
    // in sendOutcome.
    if (bytes.trimmed().isEmpty())
        return std::nullopt;
    return jsonObjectFromUtf8(bytes);
}

// The envelope's "message" when it is a text, else the fixed text.
QString errorMessage(const QJsonObject &envelope)
{
    const QJsonValue message = envelope.value(u"message"_s);
    if (message.isString())
        return message.toString();
    return u"İşlem tamamlanamadı."_s;
}

// Deletion waits for the event loop because the coroutine may resume from within a signal of the
// reply, where deleting the sender directly would break Qt's signal delivery.
struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

QNetworkReply *start(QNetworkAccessManager &network, const QByteArray &method, const QNetworkRequest &request,
                     const std::optional<QByteArray> &payload)
{
    // A missing payload becomes an empty body for POST and PUT.
    const QByteArray body = payload.value_or(QByteArray());
    if (method == "GET")
        return network.get(request);
    if (method == "POST")
        return network.post(request, body);
    if (method == "PUT")
        return network.put(request, body);
    // deleteResource takes no body, so a DELETE that has one goes out as a custom request, as does
    // any other method.
    if (method == "DELETE" && !payload)
        return network.deleteResource(request);
    return network.sendCustomRequest(request, method, body);
}

// One exchange: send the request and read the whole answer within `deadline`.
QCoro::Task<AttemptOutcome> exchange(QNetworkAccessManager &network, QByteArray method, QNetworkRequest request,
                                     std::optional<QByteArray> payload, std::chrono::milliseconds deadline)
{
    std::unique_ptr<QNetworkReply, DeleteLater> reply(start(network, method, request, payload));
    QNetworkReply *const raw = reply.get();
    bool timedOut = false;
    bool written = false;
    QObject::connect(raw, &QNetworkReply::requestSent, raw, [&written] { written = true; });
    QTimer timer;
    timer.setSingleShot(true);
    // abort finishes the reply, which wakes the wait below. The flag is needed because the reply
    // then reports a cancellation, which transportFailure does not map to a time-out.
    QObject::connect(&timer, &QTimer::timeout, raw, [&timedOut, raw] {
        timedOut = true;
        raw->abort();
    });
    // One timer covers the whole exchange, from connecting to the end of the body, and is not
    // restarted by progress.
    timer.start(deadline);
    if (!raw->isFinished())
        co_await qCoro(raw).waitForFinished();
    // Stopped before the result is judged, so a late time-out cannot abort a finished reply.
    timer.stop();

    AttemptOutcome outcome;
    // Kept for failed attempts as well, since sendOutcome uses it to judge whether the server may
    // have got the request.
    outcome.written = written;
    // Checked before the reply's own error, which after an abort would end up as a client failure.
    if (timedOut) {
        outcome.failure = FailureKind::timeout;
        co_return outcome;
    }
    if (const auto transport = transportFailure(raw->error())) {
        outcome.failure = *transport;
        co_return outcome;
    }
    // Error answers (4xx, 5xx) are reported as reply errors too; their status and body are read.
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Neither a known transport error nor an HTTP status: the request failed on the client's side.
    if (!status.isValid() || status.toInt() <= 0) {
        outcome.failure = FailureKind::client;
        co_return outcome;
    }
    outcome.status = status.toInt();
    outcome.body = raw->readAll();
    co_return outcome;
}

} // namespace

ApiClient::ApiClient(QUrl baseUri, QNetworkAccessManager &network, LocalDatabase &database)
    : ApiClient(std::move(baseUri), network, database, Timing())
{
}

// The network manager and the database are held by reference and must outlive the client.
ApiClient::ApiClient(QUrl baseUri, QNetworkAccessManager &network, LocalDatabase &database, Timing timing)
    : baseUri_(std::move(baseUri)), network_(network), database_(database), timing_(timing)
{
}

// Serves the object only; getWithText also hands out the bytes it was read from.
QCoro::Task<QJsonObject> ApiClient::get(QString path, std::optional<QString> token, bool allowOfflineCache)
{
    QCoro::Task<AnswerOutcome> reading = getOutcome(std::move(path), std::move(token), allowOfflineCache);
    AnswerOutcome outcome = co_await std::move(reading);
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    QJsonObject object = std::move(outcome.answer.object);
    co_return object;
}

QCoro::Task<ApiClient::TextAnswer> ApiClient::getWithText(QString path, std::optional<QString> token,
                                                          bool allowOfflineCache)
{
    QCoro::Task<AnswerOutcome> reading = getOutcome(std::move(path), std::move(token), allowOfflineCache);
    AnswerOutcome outcome = co_await std::move(reading);
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    TextAnswer answer = std::move(outcome.answer);
    co_return answer;
}

QCoro::Task<ApiClient::AnswerOutcome> ApiClient::getOutcome(QString path, std::optional<QString> token,
                                                            bool allowOfflineCache)
{
    // The key is the path as the caller gave it, so paths that differ in their query have separate
    // copies. Neither the base address nor the token is part of it; copies are kept apart by the
    // database scope.
    const QString cacheKey = u"GET:"_s + path;
    AnswerOutcome result;
    QCoro::Task<AnswerOutcome> sending = lifetime_.guard(sendOutcome(QByteArrayLiteral("GET"), path, token, std::nullopt));
    AnswerOutcome sent = co_await std::move(sending);
    // Set only when the stored copy may stand in for the answer: the caller allows it and the
    // server's error does too. Other errors are returned unchanged.
    std::optional<ApiException> failure;
    if (sent.error) {
        // Raising the stored exception again is the way to learn its type. The empty handler
        // leaves `failure` unset, so a foreign exception takes the plain error path.
        try {
            std::rethrow_exception(sent.error);
        } catch (const ApiException &serverError) {
            if (allowOfflineCache && serverError.allowsLocalData())
                failure = serverError;
        } catch (...) {
        }
        if (!failure) {
            result.error = sent.error;
            co_return result;
        }
    }

    if (!failure) {
        result.answer = std::move(sent.answer);
        if (allowOfflineCache) {
            // The fresh answer counts more than its copy: a failed write is reported, not raised.
            try {
                QCoro::Task<std::optional<qint64>> writeScoping = lifetime_.guard(database_.activeScope());
                const std::optional<qint64> writeScope = co_await std::move(writeScoping);
                // Without an active scope nothing is stored, and the answer is returned all the
                // same.
                if (writeScope) {
                    // The received bytes are stored, not a rewritten object, so the text keeps its
                    // member order.
                    QCoro::Task<void> writing = lifetime_.guard(database_.putCacheText(*writeScope, cacheKey, result.answer.text));
                    co_await std::move(writing);
                }
            } catch (const std::exception &writeError) {
                qWarning("read cache not written for %s: %s", qUtf8Printable(cacheKey), writeError.what());
            } catch (...) {
                qWarning("read cache not written for %s", qUtf8Printable(cacheKey));
            }
        }
        co_return result;
    }

    // Reached only after a failure that allows local data.
    std::optional<QByteArray> cached;
    try {
        QCoro::Task<std::optional<qint64>> readScoping = lifetime_.guard(database_.activeScope());
        const std::optional<qint64> readScope = co_await std::move(readScoping);
        if (readScope) {
            QCoro::Task<std::optional<QByteArray>> reading = lifetime_.guard(database_.readCacheText(*readScope, cacheKey));
            cached = co_await std::move(reading);
        }
    } catch (const std::exception &readError) {
        // The server's failure stays the one reported, so callers still apply the local-data rule.
        qWarning("read cache not read for %s: %s", qUtf8Printable(cacheKey), readError.what());
    } catch (...) {
        qWarning("read cache not read for %s", qUtf8Printable(cacheKey));
    }
    if (cached) {
        // The copy is parsed by the same strict rule as any text; one that no longer gives an
        // object is passed over, and the server's failure is returned below.
        if (std::optional<QJsonObject> object = jsonObjectFromUtf8(*cached)) {
            result.answer.object = std::move(*object);
            result.answer.text = std::move(*cached);
            co_return result;
        }
    }
    result.error = sent.error;
    co_return result;
}

QCoro::Task<QJsonObject> ApiClient::post(QString path, std::optional<QString> token, std::optional<QJsonObject> body)
{
    return send("POST", std::move(path), std::move(token), encoded(body));
}

QCoro::Task<QJsonObject> ApiClient::postOrdered(QString path, std::optional<QString> token, OrderedJson body)
{
    // Written compactly with the keys in insertion order, which a QJsonObject would have sorted.
    return send("POST", std::move(path), std::move(token), body.toJson());
}

QCoro::Task<QJsonObject> ApiClient::put(QString path, QJsonObject body, QString token)
{
    // The object always becomes a payload here, so an empty one is sent as {}.
    return send("PUT", std::move(path), std::move(token), encoded(body));
}

QCoro::Task<QJsonObject> ApiClient::putOrdered(QString path, OrderedJson body, QString token)
{
    return send("PUT", std::move(path), std::move(token), body.toJson());
}

QCoro::Task<QJsonObject> ApiClient::deleteRequest(QString path, QString token)
{
    // No payload at all, which makes start choose deleteResource.
    return send("DELETE", std::move(path), std::move(token), std::nullopt);
}

std::optional<QByteArray> ApiClient::encoded(const std::optional<QJsonObject> &body)
{
    // No body and an empty object stay different: the first gives no payload, the second the text
    // {}.
    if (!body)
        return std::nullopt;
    return QJsonDocument(*body).toJson(QJsonDocument::Compact);
}

// The common end of the writing calls; it neither reads nor fills the cache.
QCoro::Task<QJsonObject> ApiClient::send(QByteArray method, QString path, std::optional<QString> token,
                                         std::optional<QByteArray> payload)
{
    QCoro::Task<AnswerOutcome> sending =
        sendOutcome(std::move(method), std::move(path), std::move(token), std::move(payload));
    AnswerOutcome outcome = co_await std::move(sending);
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    QJsonObject object = std::move(outcome.answer.object);
    co_return object;
}

QCoro::Task<ApiClient::AnswerOutcome> ApiClient::sendOutcome(QByteArray method, QString path,
                                                             std::optional<QString> token,
                                                             std::optional<QByteArray> payload)
{
    AnswerOutcome result;
    // Everything thrown inside, the ApiExceptions below included, is caught at the end and
    // returned in `result.error`.
    try {
        // Only calls with a token are refused here, before an attempt is made; those without one
        // are tried in any case.
        if (token && ConnectionAvailability::instance().internetAvailable() == false)
            throw ApiException(u"Sunucu bağlantısı yok. Yerel veriler kullanılacak."_s, std::nullopt, true);

        const QNetworkRequest request = buildRequest(resolvedAddress(baseUri_, path), token);
        // Only reads are repeated: a second POST, PUT or DELETE could apply a change twice when
        // the first had arrived but its answer was lost.
        const int attempts = method == "GET" ? 3 : 1;
        const Timing timing = timing_;
        QNetworkAccessManager &network = network_;

        FailureKind lastFailure = FailureKind::client;
        bool mayHaveArrived = false;
        for (int attempt = 1; attempt <= attempts; ++attempt) {
            const bool lastAttempt = attempt == attempts;
            QCoro::Task<AttemptOutcome> attemptTask =
                lifetime_.guard(exchange(network, method, request, payload, timing.attemptDeadline));
            AttemptOutcome outcome = co_await std::move(attemptTask);
            if (!outcome.failure) {
                const bool success = outcome.status >= 200 && outcome.status <= 299;
                std::optional<QJsonObject> envelope = decodeObject(outcome.body);
                // A 2xx answer that is not a JSON object counts as a failed attempt, so a GET
                // tries again.
                if (!envelope && success) {
                    outcome.failure = FailureKind::format;
                } else {
                    // An error answer with an unreadable body still gets an envelope, so
                    // errorMessage finds a text that names the status.
                    if (!envelope) {
                        QJsonObject fallback;
                        fallback.insert(u"message"_s, u"Sunucu isteği tamamlayamadı (HTTP %1)."_s.arg(outcome.status));
                        envelope = fallback;
                    }
                    if (success) {
                        result.answer.object = std::move(*envelope);
                        result.answer.text = std::move(outcome.body);
                        co_return result;
                    }
                    // Statuses 502 to 504 are worth another attempt; others are final at once. A
                    // GET that meets 503 three times waits twice and then throws with status 503,
                    // while a POST throws at its first 503 because that is also its last attempt.
                    const bool gateway = outcome.status >= 502 && outcome.status <= 504;
                    if (!gateway || lastAttempt)
                        throw ApiException(errorMessage(*envelope), outcome.status, false);
                }
            }
            // Skipped for a gateway answer that will be retried, so `lastFailure` keeps its
            // earlier value.
            if (outcome.failure) {
                lastFailure = *outcome.failure;
                // A time-out may leave the request in the connection, to be delivered later; a
                // broken connection only when it was written; a 2xx answer was applied.
                if (*outcome.failure == FailureKind::timeout || *outcome.failure == FailureKind::format
                    || outcome.written)
                    mayHaveArrived = true;
            }
            // Three attempts have two pauses: firstRetryWait after the first and laterRetryWait
            // after the second. The last attempt is not followed by one.
            if (!lastAttempt) {
                const std::chrono::milliseconds wait = attempt == 1 ? timing.firstRetryWait : timing.laterRetryWait;
                QCoro::Task<void> waiting = lifetime_.guard(QCoro::sleepFor(wait));
                co_await std::move(waiting);
            }
        }
        // Reached only when the last attempt failed without a usable answer, since HTTP errors
        // have thrown by then. The text follows that last failure, and there is no status to
        // report.
        ApiException exhausted(exhaustedMessage(lastFailure), std::nullopt, true);
        exhausted.mayHaveArrived = mayHaveArrived;
        throw exhausted;
    } catch (...) {
        result.error = std::current_exception();
    }
    co_return result;
}

} // namespace velnora
