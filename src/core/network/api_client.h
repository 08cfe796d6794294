#pragma once

#include "core/async/lifetime.h"

#include "core/json/ordered_json.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <exception>
#include <optional>

class QNetworkAccessManager;

namespace velnora {

class LocalDatabase;

// The one client of the server's REST interface: forms the address, adds the headers and the
// bearer token, retries failed reads, decodes the JSON object answer and turns every failure into
// an ApiException; keeps the answers of reads in the local database's response cache.
class ApiClient {
public:
    struct Timing {
        std::chrono::milliseconds attemptDeadline{15000};  // sending and reading one answer
        std::chrono::milliseconds firstRetryWait{350};
        std::chrono::milliseconds laterRetryWait{900};
    };

    ApiClient(QUrl baseUri, QNetworkAccessManager &network, LocalDatabase &database);
    // `timing` shortens the fixed delays (tests).
    ApiClient(QUrl baseUri, QNetworkAccessManager &network, LocalDatabase &database, Timing timing);

    QCoro::Task<QJsonObject> get(QString path, std::optional<QString> token = std::nullopt,
                                 bool allowOfflineCache = true);
    // An answer with the text it was decoded from (for readers that need the member order).
    struct TextAnswer {
        QJsonObject object;
        QByteArray text;
    };
    // `get`, also giving the answer's text; the read cache keeps and returns the text as received.
    QCoro::Task<TextAnswer> getWithText(QString path, std::optional<QString> token = std::nullopt,
                                        bool allowOfflineCache = true);
    QCoro::Task<QJsonObject> post(QString path, std::optional<QString> token = std::nullopt,
                                  std::optional<QJsonObject> body = std::nullopt);
    // A POST whose body keeps the key order of `body` (QJsonObject would sort the keys).
    QCoro::Task<QJsonObject> postOrdered(QString path, std::optional<QString> token, OrderedJson body);
    QCoro::Task<QJsonObject> put(QString path, QJsonObject body, QString token);
    // A PUT whose body keeps the key order of `body`.
    QCoro::Task<QJsonObject> putOrdered(QString path, OrderedJson body, QString token);
    QCoro::Task<QJsonObject> deleteRequest(QString path, QString token);

    const QUrl &baseUri() const { return baseUri_; }

private:
    // An answer or the failure that ended the request. The coroutines that make one never throw:
    // g++ 12 at -O2 unwinds a never-built result when an awaited task throws.
    struct AnswerOutcome {
        TextAnswer answer;
        std::exception_ptr error;
    };
    QCoro::Task<AnswerOutcome> getOutcome(QString path, std::optional<QString> token, bool allowOfflineCache);
    QCoro::Task<AnswerOutcome> sendOutcome(QByteArray method, QString path, std::optional<QString> token,
                                           std::optional<QByteArray> payload);
    QCoro::Task<QJsonObject> send(QByteArray method, QString path, std::optional<QString> token,
                                  std::optional<QByteArray> payload);
    static std::optional<QByteArray> encoded(const std::optional<QJsonObject> &body);

    QUrl baseUri_;
    QNetworkAccessManager &network_;
    LocalDatabase &database_;
    Timing timing_;
    Lifetime lifetime_; // last: ends first
};

} // namespace velnora
