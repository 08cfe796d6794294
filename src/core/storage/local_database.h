#pragma once

#include "core/async/lifetime.h"

#include <QCoroTask>
#include <QFuture>
#include <QJsonObject>
#include <QString>
#include <QThreadPool>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

struct sqlite3;

namespace velnora {

class ApiException;

// A failure reported by SQLite (or by opening the file).
class DatabaseException : public std::runtime_error {
public:
    DatabaseException(const std::string &message, int code) : std::runtime_error(message), code(code) {}
    int code;
};

// One result row: column name to value (qint64, double, QString, QByteArray or null).
using DbRow = QVariantMap;

// One queued offline ticket operation.
struct OfflineOperation {
    qint64 id = 0;
    QString operationType;
    QJsonObject payload;

    // Throws std::invalid_argument for a column of the wrong type and
    // std::runtime_error for a payload that is not JSON.
    static OfflineOperation fromRow(const DbRow &row);
};

// One row of offline_accounts: the password verifier of an account that signed in on this device.
struct OfflineAccountRow {
    QString email;
    qint64 customerId = 0;
    QString passwordSalt;
    QString passwordHash;
    int iterations = 0;
    QString userJson;
    bool rememberMe = false;
    QString updatedAt;

    // Throws std::invalid_argument for a column of the wrong type.
    static OfflineAccountRow fromRow(const DbRow &row);
};

// The panel's one local SQLite database: response cache, offline accounts, active scope and the
// offline operation queue. One worker thread owns the connection; callers await the results.
class LocalDatabase {
public:
    static constexpr int schemaVersion = 1;
    static constexpr int verifierIterations = 120000;

    // The process-wide instance, at "velnora_offline.db" in the roaming "VELNORA" folder.
    static LocalDatabase &instance();

    // An instance on an explicit file (tests); an empty path means the standard location.
    explicit LocalDatabase(QString filePath = {});
    ~LocalDatabase();
    LocalDatabase(const LocalDatabase &) = delete;
    LocalDatabase &operator=(const LocalDatabase &) = delete;

    // Where the standard file lives (creates the folder). Throws when it cannot be made.
    static QString defaultFilePath();

    // Opens the database; a failed opening is forgotten, so the next call tries afresh.
    QCoro::Task<void> initialize();
    bool isOpen() const { return db_ != nullptr; }
    // At the end of the process: no statement is taken from now on; once the worker has run those
    // it holds (waiting at most `waitMs`, -1: as long as they take) the connection is closed.
    // False when statements were still running then: the connection is left as it is.
    bool close(int waitMs);

    QCoro::Task<std::optional<QJsonObject>> readCache(qint64 scope, QString cacheKey);
    QCoro::Task<void> putCache(qint64 scope, QString cacheKey, QJsonObject payload);
    // The payload's JSON text as stored (member order kept); none unless it holds one JSON object.
    QCoro::Task<std::optional<QByteArray>> readCacheText(qint64 scope, QString cacheKey);
    // Stores `jsonText` (one JSON object, as UTF-8) unchanged as the payload.
    QCoro::Task<void> putCacheText(qint64 scope, QString cacheKey, QByteArray jsonText);

    QCoro::Task<std::optional<qint64>> activeScope();
    QCoro::Task<void> setActiveScope(qint64 businessId);
    QCoro::Task<void> clearActiveScope();

    QCoro::Task<std::optional<OfflineAccountRow>> offlineAccount(QString email);
    QCoro::Task<void> saveOfflineAccount(qint64 businessId, QString email, QString passwordHash, bool rememberMe,
                                         QString salt, QJsonObject user);
    QCoro::Task<void> deleteOfflineAccount(QString email);
    QCoro::Task<std::optional<OfflineAccountRow>> rememberedOfflineAccount();

    QCoro::Task<void> enqueue(QString operationId, QJsonObject payload, qint64 scope, QString operationType);
    // The same with the payload's JSON text (one object, UTF-8) stored unchanged, member order kept.
    QCoro::Task<void> enqueueText(QString operationId, QByteArray payloadText, qint64 scope, QString operationType);
    QCoro::Task<void> updateOperationPayload(qint64 rowId, QJsonObject payload);
    QCoro::Task<void> removeOperation(qint64 rowId);
    QCoro::Task<QList<OfflineOperation>> pendingOperations(qint64 scope);
    QCoro::Task<void> markOperationFailed(qint64 rowId, QString message);
    QCoro::Task<void> markOperationFailed(qint64 rowId, const ApiException &error);

    // Runs `job` on the worker with the open connection and returns the rows it produced.
    // The one way statements reach SQLite; used by the operations above and by tests.
    QCoro::Task<QList<DbRow>> query(QString sql, QVariantList parameters);

    // Statements of one transaction, run on the worker thread.
    class Transaction {
    public:
        QList<DbRow> query(const QString &sql, const QVariantList &parameters);
        std::optional<qint64> activeScope();
        // The stored payload text of an entry, unchecked.
        std::optional<QByteArray> cacheText(qint64 scope, const QString &cacheKey);
        void putCacheText(qint64 scope, const QString &cacheKey, const QByteArray &jsonText);
        // As LocalDatabase::enqueueText.
        void enqueueText(const QString &operationId, const QByteArray &payloadText, qint64 scope,
                         const QString &operationType);

    private:
        friend class LocalDatabase;
        explicit Transaction(sqlite3 *db) : db_(db) {}
        sqlite3 *db_;
    };
    // Runs `work` on the worker inside one transaction, committed when it returns and rolled back
    // when it throws (the exception then passes on). `work` must not touch the caller's thread's
    // objects unguarded.
    QCoro::Task<void> transaction(std::function<void(Transaction &)> work);

private:
    struct JobOutcome {
        QList<DbRow> rows;
        std::exception_ptr error;
    };
    struct OpenOutcome {
        sqlite3 *db = nullptr;
        std::exception_ptr error;
    };

    QCoro::Task<sqlite3 *> database();
    static sqlite3 *openFile(const QString &filePath);

    QString filePath_;
    QThreadPool worker_;
    sqlite3 *db_ = nullptr;
    bool closed_ = false;
    std::shared_ptr<QFuture<OpenOutcome>> opening_;
    Lifetime lifetime_; // last: ends first, so no job's completion resumes a caller afterwards
};

} // namespace velnora
