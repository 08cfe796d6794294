/*
 * Probes the health address and turns each outcome into one recorded status. The timer made by
 * start(), or a direct call, enters checkNow(), which fetches with at most one repeat, judges
 * status, UTF-8, JSON and content in that order, and asks the internet probe only when no HTTP
 * answer came. Outcomes end in recordProbe(), which updates the shared availability flag, the
 * stored probe and the listeners. The probing_ flag keeps probes from overlapping. The controller
 * can be disposed or destroyed during a wait, so checkNow() and fetchHealth() test a QPointer and
 * disposed_ before they go on.
 */
#include "core/network/api_connection_controller.h"

#include "core/async/fire_and_forget.h"
#include "core/config/app_config.h"
#include "core/network/connection_availability.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace velnora {

// What one health attempt gave: an answer (status, body, "cf-ray"), or a failure of the request.
struct ApiConnectionController::Attempt {
    // When true, failureKind and failureText say why and the other fields keep their defaults;
    // when false, status holds a real code and both failure texts stay empty.
    bool failed = false;
    QString failureKind;
    QString failureText;
    int status = 0;
    QByteArray body;
    std::optional<QString> cfRay;
};

namespace {

// Kinds of request failure, stored as the probe's error type.
const QString timeoutKind = u"timeout"_s;
const QString socketKind = u"socket"_s;
const QString tlsKind = u"tls"_s;
const QString clientKind = u"http_client"_s;

// Errors not named below, such as a protocol failure or a cancelled operation, count as client
// failures. The controller's own deadline is not classified here: it ends in abort(), which Qt
// reports as cancelled, so fetchOnce() sets the timeout kind itself.
QString failureKindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
        return tlsKind;
    case QNetworkReply::TimeoutError:
        return timeoutKind;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return socketKind;
    default:
        return clientKind;
    }
}

// An answer arrived when the reply carries an HTTP status, whatever error the client reports
// for it (a 400, 407 or 418 and an unexpected 1xx or 3xx come with errors of their own).
bool isHttpAnswer(const QNetworkReply &reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() && status.toInt() > 0;
}

struct DecodedBody {
    bool ok = false;
    QJsonValue value;
    QString error;
};

// Strict UTF-8, then any JSON value (also a bare scalar).
DecodedBody decodeBody(const QByteArray &body)
{
    DecodedBody decoded;
    // Decoded only to find bad bytes, which get a message of their own; the parser below works on
    // the raw body.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(body);
    Q_UNUSED(text);
    if (decoder.hasError()) {
        decoded.error = u"FormatException: the health answer is not valid UTF-8"_s;
        return decoded;
    }
    QJsonParseError parseError;
    // QJsonDocument takes only an object or an array at the top, so the body is wrapped in
    // brackets to admit a scalar. The array must then hold exactly one value: an empty body gives
    // size 0 and the body 1,2 gives size 2, and both are refused.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + body + QByteArray("]"), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1) {
        decoded.error = u"FormatException: the health answer is not JSON ("_s
                        + (parseError.error != QJsonParseError::NoError ? parseError.errorString() : u"no single value"_s)
                        + u')';
        return decoded;
    }
    decoded.ok = true;
    decoded.value = document.array().at(0);
    return decoded;
}

// A missing key reads as undefined and fails its type test, so presence needs no check of its own.
// The types are strict: success must be the boolean true, not the text "true" or the number 1.
bool isHealthy(const QJsonValue &value)
{
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    const QJsonValue success = object.value(u"success"_s);
    const QJsonValue data = object.value(u"data"_s);
    if (!success.isBool() || !success.toBool() || !data.isObject())
        return false;
    const QJsonObject payload = data.toObject();
    const QJsonValue service = payload.value(u"service"_s);
    const QJsonValue database = payload.value(u"database"_s);
    return service.isString() && service.toString() == u"velnora-api"_s && database.isString()
           && database.toString() == u"ready"_s;
}

// Picks the outcomes that may pass by themselves: 503, 408 and 429 are asked again, while a 404,
// or a 200 whose body turns out bad, is final for this probe.
bool needsSecondAttempt(bool failed, int status)
{
    return failed || status >= 500 || status == 408 || status == 429;
}

// Reports whether the internet probe answered in time, and what.
class ProbeRace : public QObject {
    Q_OBJECT
public:
    bool done = false;
    bool value = false;

    void settle(bool result)
    {
        if (done)
            return;
        done = true;
        value = result;
        emit settled();
    }

signals:
    void settled();
};

// Takes both arguments by value, so the coroutine frame keeps the probe and the race alive even
// after probeInternet() has stopped waiting. A probe that throws counts as no internet.
QCoro::Task<void> runInternetProbe(InternetProbe probe, std::shared_ptr<ProbeRace> race)
{
    bool result = false;
    try {
        result = co_await probe();
    } catch (...) {
        result = false;
    }
    race->settle(result);
}

} // namespace

ApiConnectionController::ApiConnectionController(QUrl healthUri, InternetProbe internetProbe, Timing timing,
                                                 QObject *parent)
    : ChangeNotifier(parent), healthUri_(std::move(healthUri)), internetProbe_(std::move(internetProbe)),
      timing_(timing), network_(std::make_unique<QNetworkAccessManager>())
{
}

ApiConnectionController::~ApiConnectionController()
{
    // After dispose() the flag has been reset already, and a second reset here could wipe what a
    // newer monitor has written since.
    if (!disposed_)
        ConnectionAvailability::instance().reset();
}

QString ApiConnectionController::safeError(const QString &text)
{
    static const QRegularExpression whiteSpace(u"\\s+"_s);
    QString cleaned = text;
    cleaned.replace(whiteSpace, u" "_s);
    cleaned = cleaned.trimmed();
    // Cut last, so the limit counts the cleaned text: 600 characters that shrink to 400 are kept
    // whole.
    if (cleaned.size() > maxErrorLength)
        cleaned.truncate(maxErrorLength);
    return cleaned;
}

QCoro::Task<ApiConnectionController::Attempt> ApiConnectionController::fetchOnce()
{
    Attempt attempt;
    QNetworkRequest request(healthUri_);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("User-Agent", AppPlatform::apiUserAgent().toUtf8());
    QNetworkReply *reply = network_->get(request);
    // Lets dispose() abort this request; the QPointer turns null once the reply is deleted.
    inFlight_ = reply;

    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    // With the reply as context object the link ends when the reply does. abort() makes the reply
    // finish, which resumes the wait below.
    QObject::connect(&deadline, &QTimer::timeout, reply, [reply, &timedOut] {
        timedOut = true;
        reply->abort();
    });
    deadline.start(timing_.attemptTimeout);
    co_await reply;
    deadline.stop();
    reply->deleteLater();

    // Tested before the HTTP status: the headers may have come in time while the body had not, and
    // such a reply has a valid status but an incomplete body.
    if (timedOut) {
        attempt.failed = true;
        attempt.failureKind = timeoutKind;
        attempt.failureText = u"TimeoutException: no complete health answer within %1 ms"_s.arg(
            timing_.attemptTimeout.count());
    } else if (isHttpAnswer(*reply)) {
        attempt.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        attempt.body = reply->readAll();
        if (reply->hasRawHeader("cf-ray"))
            attempt.cfRay = QString::fromLatin1(reply->rawHeader("cf-ray"));
    } else {
        attempt.failed = true;
        attempt.failureKind = failureKindOf(reply->error());
        attempt.failureText = reply->errorString();
    }
    co_return attempt;
}

QCoro::Task<ApiConnectionController::Attempt> ApiConnectionController::fetchHealth()
{
    QPointer<ApiConnectionController> self(this);
    Attempt first = co_await fetchOnce();
    // This frame can outlive the controller, so self is tested before any member is read.
    if (!self || disposed_ || !needsSecondAttempt(first.failed, first.status))
        co_return first;
    QTimer pause;
    pause.setSingleShot(true);
    pause.setTimerType(Qt::PreciseTimer);
    pause.start(timing_.retryPause);
    co_await pause;
    if (!self || disposed_)
        co_return first;
    // The second outcome stands, good or bad, and the first is dropped.
    co_return co_await fetchOnce();
}

QCoro::Task<bool> ApiConnectionController::probeInternet()
{
    auto race = std::make_shared<ProbeRace>();
    runInternetProbe(internetProbe_, race);
    // A QCoro task starts running when called, so a probe that never suspends has settled the race
    // by now. Its signal is then already gone, and waiting for it would only use up the full
    // lookupTimeout.
    if (!race->done) {
        const auto settled = co_await qCoro(race.get(), &ProbeRace::settled, timing_.lookupTimeout);
        if (!settled)
            race->settle(false); // too late: a later answer is ignored
    }
    co_return race->value;
}

QCoro::Task<void> ApiConnectionController::checkNow()
{
    if (probing_ || disposed_)
        co_return;
    // Set before the first wait, so a call made meanwhile returns at the top.
    probing_ = true;
    QPointer<ApiConnectionController> self(this);
    QElapsedTimer stopwatch;
    // Covers both attempts, the pause and, after a failed request, the internet probe. The latency
    // is therefore not that of one request: with the default delays it can reach about 5000 + 350
    // + 5000 + 3000 = 13350 ms.
    stopwatch.start();
    try {
        const Attempt answer = co_await fetchHealth();
        if (!self)
            co_return;
        if (disposed_) {
            probing_ = false;
            co_return;
        }
        // An HTTP answer is taken as proof of a working connection, so internet is recorded as
        // true without a lookup. Only a 200 has its body judged; even a 204 counts as unavailable.
        if (!answer.failed && answer.status != 200) {
            QString message = u"HTTP "_s + QString::number(answer.status);
            if (answer.cfRay)
                message += u"; CF-Ray: "_s + *answer.cfRay;
            recordProbe(ApiConnectionStatus::apiUnavailable, stopwatch.elapsed(), true, u"http_status"_s, message,
                        answer.status, answer.cfRay);
        } else if (!answer.failed) {
            const DecodedBody decoded = decodeBody(answer.body);
            if (!decoded.ok) {
                recordProbe(ApiConnectionStatus::apiUnavailable, stopwatch.elapsed(), true, u"invalid_response"_s,
                            safeError(decoded.error), answer.status, answer.cfRay);
            } else if (isHealthy(decoded.value)) {
                recordProbe(ApiConnectionStatus::connected, stopwatch.elapsed(), true, std::nullopt, std::nullopt,
                            answer.status, answer.cfRay);
            } else {
                recordProbe(ApiConnectionStatus::apiUnavailable, stopwatch.elapsed(), true, u"health_not_ready"_s,
                            u"API veya veritabanı hazır değil."_s, answer.status, answer.cfRay);
            }
        } else {
            // Without an answer, a dead connection and a dead server look alike; the lookup
            // decides between them.
            const bool internet = co_await probeInternet();
            if (!self)
                co_return;
            recordProbe(internet ? ApiConnectionStatus::apiUnavailable : ApiConnectionStatus::deviceOffline,
                        stopwatch.elapsed(), internet, answer.failureKind, safeError(answer.failureText), std::nullopt,
                        std::nullopt);
        }
    } catch (...) {
        // A probe never fails outwards; the flag below frees the next one.
    }
    if (self)
        probing_ = false;
}

void ApiConnectionController::recordProbe(ApiConnectionStatus status, qint64 elapsedMs, bool internet,
                                          std::optional<QString> errorType, std::optional<QString> errorMessage,
                                          std::optional<int> httpStatus, std::optional<QString> cfRay)
{
    // Also covers a dispose during the internet probe, after which checkNow() tests only self.
    // Without this the disposed monitor would write the shared flag again.
    if (disposed_)
        return;
    ConnectionAvailability::instance().setInternetAvailable(internet);
    status_ = status;
    ApiConnectionProbe probe;
    probe.checkedAt = QDateTime::currentDateTimeUtc();
    probe.status = status;
    probe.latencyMs = elapsedMs;
    probe.httpStatus = httpStatus;
    probe.errorType = std::move(errorType);
    probe.errorMessage = std::move(errorMessage);
    probe.internetAvailable = internet;
    probe.cfRay = std::move(cfRay);
    lastProbe_ = std::move(probe);
    // Comes last, so that listeners find the flag, the status and the probe already updated.
    notifyListeners();
}

void ApiConnectionController::start()
{
    if (timer_ || disposed_)
        return;
    // Runs up to its first wait before it returns, so probing_ is set before the timer starts. If
    // a probe is already in flight, this one ends at once.
    fireAndForget(checkNow(), "connection probe");
    timer_ = new QTimer(this);
    timer_->setInterval(timing_.period);
    connect(timer_, &QTimer::timeout, this, [this] {
        // Ticks during a long probe are skipped, not queued: with a probe of 13350 ms the tick at
        // 10000 does nothing and the next probe begins at 20000.
        if (!probing_)
            fireAndForget(checkNow(), "connection probe");
    });
    timer_->start();
}

void ApiConnectionController::stop()
{
    if (!timer_)
        return;
    timer_->stop();
    // Deferred deletion lets stop() run even inside the timer's own signal. The null pointer then
    // makes isStarted() false and allows a new start().
    timer_->deleteLater();
    timer_ = nullptr;
}

void ApiConnectionController::dispose()
{
    if (disposed_)
        return;
    // Set first, so that a probe resumed from here on sees it and records nothing.
    disposed_ = true;
    stop();
    if (inFlight_) {
        // Abort later, outside the caller's stack; the probe then ends without a record.
        QMetaObject::invokeMethod(inFlight_.data(), &QNetworkReply::abort, Qt::QueuedConnection);
    }
    // The manager belongs to this controller alone, so no other client loses its connections.
    network_->clearConnectionCache();
    ConnectionAvailability::instance().reset();
    disconnect(this, &ChangeNotifier::changed, nullptr, nullptr);
}

} // namespace velnora

#include "api_connection_controller.moc"
