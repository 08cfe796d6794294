/*
 * Carries the HTTP side of the self-update: building requests, fetching a whole answer within a
 * time limit, and waiting for progress on a reply that is read in pieces. fetchWithin() reports
 * transport trouble as a failure kind in its answer and an HTTP error as a plain status, so
 * callers must look at both. For reading in pieces, a ReplyWaker merges the reply's signals into
 * one, and waitForProgress() suspends until that signal or the limit.
 */
#include "core/update/update_http.h"

#include "core/json/strict_json.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>

#include <coroutine>
#include <memory>

namespace velnora {

UpdateHttpFailure classifyUpdateReplyError(int networkError)
{
    switch (QNetworkReply::NetworkError(networkError)) {
    case QNetworkReply::NoError:
        return UpdateHttpFailure::none;
    case QNetworkReply::TimeoutError:
    // Qt reports an aborted reply as cancelled, so a cancelled request counts as a timeout.
    case QNetworkReply::OperationCanceledError:
        return UpdateHttpFailure::timeout;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
        return UpdateHttpFailure::socket;
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
        return UpdateHttpFailure::protocol;
    // TLS handshake and HTTP content errors end up here, among others.
    default:
        return UpdateHttpFailure::other;
    }
}

// Tells a reply cut off after its status line from a complete one. A 200 whose connection closed
// halfway must not pass as an answer, while a 404, which Qt also reports as an error, must.
bool brokeAfterTheHead(int networkError)
{
    // Transport errors and a broken exchange; the errors Qt derives from an HTTP status (and
    // from a redirect it would not follow) are not among them.
    switch (QNetworkReply::NetworkError(networkError)) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProtocolFailure:
        return true;
    default:
        return false;
    }
}

QNetworkRequest updateRequest(const QUrl &url, const QByteArray &accept, const std::optional<QSslConfiguration> &tls)
{
    QNetworkRequest request(url);
    request.setRawHeader("Accept", accept);
    // Redirects are followed, except from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (tls)
        request.setSslConfiguration(*tls);
    return request;
}

QCoro::Task<UpdateHttpAnswer> fetchWithin(QNetworkAccessManager &network, QNetworkRequest request,
                                          std::chrono::milliseconds limit)
{
    QPointer<QNetworkReply> reply = network.get(request);
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    // The lambda refers to a local of this coroutine. That holds because the timer is a local too
    // and cannot fire after the frame is gone.
    QObject::connect(&deadline, &QTimer::timeout, reply, [&timedOut, reply] {
        timedOut = true;
        if (reply)
            reply->abort();
    });
    // The limit covers the whole exchange, not the pause between two pieces of data.
    deadline.start(limit);
    // An abort by the deadline also finishes the reply, so this wait ends in either case.
    co_await reply.get();
    deadline.stop();

    UpdateHttpAnswer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Tested first because an aborted reply may already carry a status and part of a body.
    if (timedOut) {
        answer.failure = UpdateHttpFailure::timeout;
    } else if (status.isValid() && status.toInt() > 0 && !brokeAfterTheHead(reply->error())) {
        answer.status = status.toInt();
        answer.body = reply->readAll();
    } else {
        answer.failure = classifyUpdateReplyError(reply->error());
        answer.errorText = reply->errorString();
    }
    // Deleted later because this code may be running inside the reply's own finished signal.
    reply->deleteLater();
    co_return answer;
}

std::optional<QJsonObject> strictJsonObject(const QByteArray &body)
{
    return jsonObjectFromUtf8(body);
}

namespace {

// Resumes once, on the first wake or at the limit, from the event loop (never inside the
// reply's own signal emission).
class ProgressAwaiter {
public:
    ProgressAwaiter(ReplyWaker &waker, std::chrono::milliseconds limit) : waker_(waker), limit_(limit) {}

    // A wake sent before the wait began is not remembered, so the caller has to look at the
    // reply's state before waiting.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        handle_ = handle;
        timer_ = std::make_unique<QTimer>();
        timer_->setSingleShot(true);
        // The waker is the context of both connections and of the final resume, so it must outlive
        // the wait; without it the coroutine would not be resumed.
        wake_ = QObject::connect(&waker_, &ReplyWaker::woke, &waker_, [this] { finish(true); });
        QObject::connect(timer_.get(), &QTimer::timeout, &waker_, [this] { finish(false); });
        timer_->start(limit_);
    }
    bool await_resume() const noexcept { return woke_; }

private:
    void finish(bool woke)
    {
        // Whichever of wake and limit comes first decides the result; a later one is ignored, so
        // the handle is resumed once.
        if (done_)
            return;
        done_ = true;
        woke_ = woke;
        QObject::disconnect(wake_);
        timer_->stop();
        // Copied because resuming can destroy this awaiter, which lives in the coroutine's frame;
        // the queued call must not reach back into it.
        const std::coroutine_handle<> handle = handle_;
        QTimer::singleShot(0, &waker_, [handle] { handle.resume(); });
    }

    ReplyWaker &waker_;
    std::chrono::milliseconds limit_;
    std::coroutine_handle<> handle_;
    QMetaObject::Connection wake_;
    std::unique_ptr<QTimer> timer_;
    bool done_ = false;
    bool woke_ = false;
};

} // namespace

QCoro::Task<bool> waitForProgress(ReplyWaker &waker, std::chrono::milliseconds limit)
{
    co_return co_await ProgressAwaiter(waker, limit);
}

ReplyWaker::ReplyWaker(QNetworkReply *reply)
{
    connect(reply, &QNetworkReply::readyRead, this, &ReplyWaker::woke);
    connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyWaker::woke);
    // The end of the reply wakes the waiter too, so a transfer that finishes or fails without new
    // data does not wait out the limit.
    connect(reply, &QNetworkReply::finished, this, &ReplyWaker::woke);
}

} // namespace velnora
