/*
 * Keeps cached JSON, offline accounts, a queue of offline operations and the active scope in an
 * SQLite file, with its statements run on one worker thread. An asynchronous call awaits
 * database(), which opens the file on first use and creates its tables, then queues a job on the
 * worker and resumes with the job's rows or rethrows its exception. With a single thread, jobs run
 * in the order they were queued, and a transaction, being one job, is not interleaved with others.
 * The connection, the pending opening and the closed flag are shared by these calls and close
 * without a lock, so they belong to the calling side's one thread.
 */
#include "core/storage/local_database.h"

#include "core/async/exit_work.h"
#include "core/network/api_exception.h"
#include "core/platform/app_paths.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QtConcurrent>

#include <sqlite3.h>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

// UTC with milliseconds gives text of equal length whose alphabetical order is its time order.
// rememberedOfflineAccount relies on this when it sorts by updated_at.
QString nowText()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// Scopes are kept in TEXT columns, so 42 is stored as "42"; scopeOf turns the active one back into
// a number.
QString scopeText(qint64 scope)
{
    return QString::number(scope);
}

QString jsonText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Saving, finding and deleting an account all pass through here, so " A@B " and "a@b" name the
// same row. A statement that skipped it could miss the row.
QString normalizedEmail(const QString &email)
{
    return email.trimmed().toLower();
}

// With a connection, the text describes its most recent error, so this has to run before any other
// call on that connection. Without one, only the general text for the code is available.
[[noreturn]] void fail(sqlite3 *db, int code, const char *during)
{
    const char *detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw DatabaseException(std::string(during) + ": " + detail, code);
}

// SQLite numbers parameters from 1, so index 0 is not valid here.
void bind(sqlite3 *db, sqlite3_stmt *statement, int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        rc = sqlite3_bind_null(statement, index);
        break;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        rc = sqlite3_bind_int64(statement, index, value.toLongLong());
        break;
    case QMetaType::Double:
        rc = sqlite3_bind_double(statement, index, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // SQLITE_TRANSIENT makes SQLite take its own copy, needed because bytes is destroyed at
        // the end of this block, before the statement runs. The text case below does the same.
        rc = sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        // A variant that has a type but holds no value is stored as NULL, like an untyped one.
        if (value.isNull()) {
            rc = sqlite3_bind_null(statement, index);
            break;
        }
        const QByteArray text = value.toString().toUtf8();
        rc = sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        break;
    }
    }
    if (rc != SQLITE_OK)
        fail(db, rc, "bind");
}

// Integers come back as qint64 and text as QString, the exact types isInteger and isText test for.
// NULL becomes an invalid variant, which both of them reject.
QVariant columnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return QVariant::fromValue(sqlite3_column_double(statement, column));
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                                 sqlite3_column_bytes(statement, column));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, column)),
                          sqlite3_column_bytes(statement, column));
    default:
        return QVariant();
    }
}

// Runs one statement with bound parameters and collects its rows.
QList<DbRow> runStatement(sqlite3 *db, const QString &sql, const QVariantList &parameters)
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    // Only the first statement in the text is compiled and the rest would be ignored, which is why
    // the schema below is created with one call per statement.
    int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, nullptr);
    if (rc != SQLITE_OK)
        fail(db, rc, "prepare");
    // Declared straight after the prepare, so the statement is also released when a bind or step
    // throws. fail has copied the error text by then, before the finalizer runs.
    struct Finalizer {
        sqlite3_stmt *s;
        ~Finalizer() { sqlite3_finalize(s); }
    } finalizer{statement};

    for (int i = 0; i < parameters.size(); ++i)
        bind(db, statement, i + 1, parameters.at(i));

    QList<DbRow> rows;
    // The rows are read into memory completely, so no statement is still open on the connection
    // when this returns.
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        DbRow row;
        const int columns = sqlite3_column_count(statement);
        for (int c = 0; c < columns; ++c)
            row.insert(QString::fromUtf8(sqlite3_column_name(statement, c)), columnValue(statement, c));
        rows.append(row);
    }
    // Any end other than SQLITE_DONE throws, and the rows gathered so far are dropped.
    if (rc != SQLITE_DONE)
        fail(db, rc, "step");
    return rows;
}

void execute(sqlite3 *db, const char *sql)
{
    runStatement(db, QString::fromUtf8(sql), {});
}

bool isInteger(const QVariant &value)
{
    return value.typeId() == QMetaType::LongLong;
}

bool isText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

[[noreturn]] void typeError(const char *column)
{
    throw std::invalid_argument(std::string("unexpected type in column ") + column);
}

// A column missing from the row yields an invalid variant, so it is refused in the same way as a
// NULL or a wrong type.
QVariant requireColumn(const DbRow &row, const char *column, bool (*check)(const QVariant &))
{
    const QVariant value = row.value(QString::fromLatin1(column));
    if (!check(value))
        typeError(column);
    return value;
}

} // namespace

OfflineOperation OfflineOperation::fromRow(const DbRow &row)
{
    OfflineOperation operation;
    operation.id = requireColumn(row, "id", isInteger).toLongLong();
    // operation_id and attempts are checked but not copied into the result; a row where either has
    // the wrong type is still refused.
    requireColumn(row, "operation_id", isText);
    operation.operationType = requireColumn(row, "operation_type", isText).toString();
    const QString payload = requireColumn(row, "payload", isText).toString();
    requireColumn(row, "attempts", isInteger);

    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(payload.toUtf8(), &error);
    // Text that cannot be parsed throws here, while valid JSON that is no object, such as [1], is
    // reported as a type error of the payload column.
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error("offline operation payload is not JSON");
    if (!document.isObject())
        typeError("payload");
    operation.payload = document.object();
    return operation;
}

OfflineAccountRow OfflineAccountRow::fromRow(const DbRow &row)
{
    OfflineAccountRow account;
    account.email = requireColumn(row, "email", isText).toString();
    account.customerId = requireColumn(row, "customer_id", isInteger).toLongLong();
    account.passwordSalt = requireColumn(row, "password_salt", isText).toString();
    account.passwordHash = requireColumn(row, "password_hash", isText).toString();
    account.iterations = int(requireColumn(row, "iterations", isInteger).toLongLong());
    account.userJson = requireColumn(row, "user_json", isText).toString();
    // Only exactly 1 counts as remembered, matching the condition in rememberedOfflineAccount.
    account.rememberMe = requireColumn(row, "remember_me", isInteger).toLongLong() == 1;
    account.updatedAt = requireColumn(row, "updated_at", isText).toString();
    return account;
}

// Built on the first call. A process that leaves through endProcess runs no static destructors, so
// the destructor's close does not happen then.
LocalDatabase &LocalDatabase::instance()
{
    static LocalDatabase database;
    return database;
}

LocalDatabase::LocalDatabase(QString filePath) : filePath_(std::move(filePath))
{
    // One long-lived worker thread owns the connection.
    worker_.setMaxThreadCount(1);
    // A negative expiry keeps the idle thread alive instead of letting the pool replace it later.
    worker_.setExpiryTimeout(-1);
}

namespace {

// The result of a worker job, as a task that a lifetime can guard. The job is work that must
// finish before the process ends until its result is back, whoever still waits for it.
template <typename T>
QCoro::Task<T> finished(QFuture<T> job, ExitWork::Token statement)
{
    const T result = co_await job;
    statement.release(); // here: a frame its caller abandons keeps its parameters
    co_return result;
}

// The token marks a queued job as work the process must wait for; finished gives it back once the
// result has arrived.
ExitWork::Token pendingStatement()
{
    return ExitWork::instance().hold(u"local database statements"_s);
}

} // namespace

LocalDatabase::~LocalDatabase()
{
    // A negative wait has no limit, so jobs already queued are completed before the connection
    // goes.
    close(-1);
}

// Returns false when jobs are still running after waitMs milliseconds; the connection is then
// untouched and close can be called again. A repeated call after success finds nothing left to
// close.
bool LocalDatabase::close(int waitMs)
{
    // Set before the wait, so that database() refuses new callers while the queued jobs drain.
    closed_ = true;
    if (!worker_.waitForDone(waitMs))
        return false; // a statement still runs: the connection stays as it is
    // An opening can be complete on the worker while its waiting coroutine has not resumed to
    // store the handle. It is fetched here so that it gets closed; result() does not block, since
    // the worker is idle.
    if (opening_) {
        if (!db_)
            db_ = opening_->result().db;
        opening_.reset();
    }
    if (db_) {
        sqlite3 *db = db_;
        db_ = nullptr;
        // The handle is closed on the thread that used it, and the caller blocks until that is
        // done.
        QtConcurrent::run(&worker_, [db] { sqlite3_close_v2(db); }).waitForFinished();
    }
    return true;
}

QString LocalDatabase::defaultFilePath()
{
    return QDir(AppPaths::roamingFolder()).filePath(u"velnora_offline.db"_s);
}

sqlite3 *LocalDatabase::openFile(const QString &requestedPath)
{
    const QString filePath = requestedPath.isEmpty() ? defaultFilePath() : requestedPath;
    // Has to be asked before the open, which creates a missing file.
    const bool existed = QFile::exists(filePath);
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(filePath).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        // SQLite usually hands out a connection even when opening fails, and it must be closed;
        // for a null pointer the call does nothing. The error text was copied first because it
        // belongs to the connection.
        sqlite3_close_v2(db);
        throw DatabaseException("open " + filePath.toStdString() + ": " + detail, rc);
    }
    try {
        // Makes later errors carry the detailed code, which then ends up in DatabaseException.
        sqlite3_extended_result_codes(db, 1);
        // Waits up to 5000 ms for a lock held by another connection before a statement fails as
        // busy.
        sqlite3_busy_timeout(db, 5000);
        execute(db, "PRAGMA journal_mode=WAL");
        // This setting belongs to the connection and has no effect inside a transaction, so it is
        // made on every open, before the BEGIN below.
        execute(db, "PRAGMA foreign_keys=ON");
        // In WAL mode this syncs the log at each commit, so a committed change survives a power
        // loss.
        execute(db, "PRAGMA synchronous=FULL");
        // Only a file created by this call is restricted to its owner; one that was already there
        // keeps its permissions.
        if (!existed)
            QFile::setPermissions(filePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        const QList<DbRow> version = runStatement(db, u"PRAGMA user_version"_s, {});
        // A new file has version 0. The version decides and not existed, so a file left without
        // tables by an earlier failed attempt is still set up.
        if (version.value(0).value(u"user_version"_s).toLongLong() == 0) {
            execute(db, "BEGIN IMMEDIATE");
            try {
                // The primary key over scope and cache_key is what makes INSERT OR REPLACE
                // overwrite an entry instead of adding a second one.
                execute(db, "CREATE TABLE cache_entries ("
                            "scope TEXT NOT NULL, cache_key TEXT NOT NULL, payload TEXT NOT NULL, "
                            "updated_at TEXT NOT NULL, PRIMARY KEY (scope, cache_key))");
                execute(db, "CREATE TABLE offline_accounts ("
                            "email TEXT PRIMARY KEY, customer_id INTEGER NOT NULL, password_salt TEXT NOT NULL, "
                            "password_hash TEXT NOT NULL, iterations INTEGER NOT NULL, user_json TEXT NOT NULL, "
                            "remember_me INTEGER NOT NULL DEFAULT 0, updated_at TEXT NOT NULL)");
                // AUTOINCREMENT never reuses an id, so ascending ids give the order of queuing
                // even after deletions. The unique operation_id lets a repeated insert be ignored.
                execute(db, "CREATE TABLE offline_queue ("
                            "id INTEGER PRIMARY KEY AUTOINCREMENT, scope TEXT NOT NULL, "
                            "operation_id TEXT NOT NULL UNIQUE, operation_type TEXT NOT NULL, payload TEXT NOT NULL, "
                            "created_at TEXT NOT NULL, attempts INTEGER NOT NULL DEFAULT 0, last_error TEXT)");
                // Serves pendingOperations, which selects one scope and sorts by id.
                execute(db, "CREATE INDEX offline_queue_scope_id ON offline_queue(scope, id)");
                execute(db, "CREATE TABLE app_meta (meta_key TEXT PRIMARY KEY, meta_value TEXT NOT NULL)");
                // The version is part of the same transaction, so the file holds either all tables
                // and version 1, or none of them and version 0.
                execute(db, "PRAGMA user_version = 1");
                execute(db, "COMMIT");
            } catch (...) {
                // Called directly with its result ignored, so a failing rollback cannot replace
                // the exception being rethrown.
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
        }
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    return db;
}

QCoro::Task<sqlite3 *> LocalDatabase::database()
{
    if (closed_)
        throw DatabaseException("the local database is closed", SQLITE_MISUSE);
    if (db_)
        co_return db_;
    // Callers arriving while the file is being opened share the one pending job, so the file is
    // not opened twice.
    if (!opening_) {
        const QString path = filePath_;
        opening_ = std::make_shared<QFuture<OpenOutcome>>(QtConcurrent::run(&worker_, [path]() -> OpenOutcome {
            OpenOutcome outcome;
            try {
                outcome.db = openFile(path);
            } catch (...) {
                // The exception travels inside the result, so each caller waiting on the shared
                // opening can rethrow it.
                outcome.error = std::current_exception();
            }
            return outcome;
        }));
    }
    // The local copy keeps the future alive across the wait and identifies it afterwards, when
    // opening_ may have been cleared or may already hold a newer attempt.
    const std::shared_ptr<QFuture<OpenOutcome>> pending = opening_;
    ExitWork::Token opening = pendingStatement();
    const OpenOutcome outcome = co_await lifetime_.guard(finished(*pending, std::move(opening)));
    if (db_)
        co_return db_; // another caller finished the same opening first
    if (opening_ == pending)
        opening_.reset(); // forget this opening, so a failed one is tried afresh next time
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    db_ = outcome.db;
    co_return db_;
}

// Opens the file ahead of time and passes on any failure. Calling it is optional, because query
// and transaction open the file themselves.
QCoro::Task<void> LocalDatabase::initialize()
{
    co_await database();
}

// The arguments are taken by value because the coroutine may suspend before using them, and
// references to a caller's temporaries could dangle by then.
QCoro::Task<QList<DbRow>> LocalDatabase::query(QString sql, QVariantList parameters)
{
    sqlite3 *db = co_await database();
    // The job captures the handle and its own copies but not this object. Once queued, it runs
    // whether or not the caller is still waiting.
    QFuture<JobOutcome> job = QtConcurrent::run(&worker_, [db, sql, parameters]() -> JobOutcome {
        JobOutcome outcome;
        try {
            outcome.rows = runStatement(db, sql, parameters);
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    // Nothing suspends between queuing the job and taking the token, so the caller's thread gets
    // no chance to give up the coroutine in between.
    ExitWork::Token statement = pendingStatement();
    JobOutcome outcome = co_await lifetime_.guard(finished(std::move(job), std::move(statement)));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return outcome.rows;
}

namespace {

const QString selectCachePayload = u"SELECT payload FROM cache_entries WHERE scope = ? AND cache_key = ? LIMIT 1"_s;
const QString replaceCacheEntry =
    u"INSERT OR REPLACE INTO cache_entries (scope, cache_key, payload, updated_at) VALUES (?, ?, ?, ?)"_s;
const QString insertOperation = u"INSERT OR IGNORE INTO offline_queue (scope, operation_id, operation_type, payload, "
                                u"created_at) VALUES (?, ?, ?, ?, ?)"_s;
const QString selectActiveScope = u"SELECT meta_value FROM app_meta WHERE meta_key = ? LIMIT 1"_s;

// No row and text that is not a number both give an empty result, which differs from a stored "0",
// read as scope 0.
std::optional<qint64> scopeOf(const QList<DbRow> &rows)
{
    if (rows.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 scope = rows.first().value(u"meta_value"_s).toString().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return scope;
}

} // namespace

// Runs at once, since the caller is already on the worker. The statement belongs to the
// surrounding transaction, and an exception that leaves the work function rolls all of it back.
QList<DbRow> LocalDatabase::Transaction::query(const QString &sql, const QVariantList &parameters)
{
    return runStatement(db_, sql, parameters);
}

std::optional<qint64> LocalDatabase::Transaction::activeScope()
{
    return scopeOf(query(selectActiveScope, {u"active_scope"_s}));
}

// Returns the stored text without checking that it is JSON, unlike readCacheText.
std::optional<QByteArray> LocalDatabase::Transaction::cacheText(qint64 scope, const QString &cacheKey)
{
    const QList<DbRow> rows = query(selectCachePayload, {scopeText(scope), cacheKey});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().value(u"payload"_s).toString().toUtf8();
}

void LocalDatabase::Transaction::putCacheText(qint64 scope, const QString &cacheKey, const QByteArray &jsonText)
{
    query(replaceCacheEntry, {scopeText(scope), cacheKey, QString::fromUtf8(jsonText), nowText()});
}

void LocalDatabase::Transaction::enqueueText(const QString &operationId, const QByteArray &payloadText, qint64 scope,
                                             const QString &operationType)
{
    query(insertOperation, {scopeText(scope), operationId, operationType, QString::fromUtf8(payloadText), nowText()});
}

// The work function runs on the worker thread, so what it captures must be usable there, and its
// Transaction is valid only during the call. It must not block on this class's asynchronous
// methods: their jobs would wait for the very thread it occupies.
QCoro::Task<void> LocalDatabase::transaction(std::function<void(Transaction &)> work)
{
    sqlite3 *db = co_await database();
    QFuture<JobOutcome> job = QtConcurrent::run(&worker_, [db, work = std::move(work)]() -> JobOutcome {
        JobOutcome outcome;
        try {
            // Takes the write lock at the start, so a competing writer is met here and not halfway
            // through the work. If this fails, no rollback is attempted because no transaction was
            // begun.
            execute(db, "BEGIN IMMEDIATE");
            try {
                Transaction statements(db);
                work(statements);
                // A commit that fails is handled like an exception from the work: rollback, then
                // rethrow to the waiting caller.
                execute(db, "COMMIT");
            } catch (...) {
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    ExitWork::Token statement = pendingStatement();
    JobOutcome outcome = co_await lifetime_.guard(finished(std::move(job), std::move(statement)));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
}

QCoro::Task<std::optional<QJsonObject>> LocalDatabase::readCache(qint64 scope, QString cacheKey)
{
    QVariantList parameters{scopeText(scope), cacheKey};
    const QList<DbRow> rows = co_await query(u"SELECT payload FROM cache_entries WHERE scope = ? AND cache_key = ? LIMIT 1"_s, std::move(parameters));
    if (rows.isEmpty())
        co_return std::nullopt;
    // Damaged JSON and values such as [1] are treated as a missing entry, so callers need no
    // separate error path for a bad cache.
    const QJsonDocument document = QJsonDocument::fromJson(rows.first().value(u"payload"_s).toString().toUtf8());
    if (!document.isObject())
        co_return std::nullopt;
    co_return document.object();
}

QCoro::Task<void> LocalDatabase::putCache(qint64 scope, QString cacheKey, QJsonObject payload)
{
    QVariantList parameters{scopeText(scope), cacheKey, jsonText(payload), nowText()};
    co_await query(u"INSERT OR REPLACE INTO cache_entries (scope, cache_key, payload, updated_at) "
                                  u"VALUES (?, ?, ?, ?)"_s, std::move(parameters));
}

QCoro::Task<std::optional<QByteArray>> LocalDatabase::readCacheText(qint64 scope, QString cacheKey)
{
    QVariantList parameters{scopeText(scope), cacheKey};
    const QList<DbRow> rows = co_await query(u"SELECT payload FROM cache_entries WHERE scope = ? AND cache_key = ? LIMIT 1"_s, std::move(parameters));
    if (rows.isEmpty())
        co_return std::nullopt;
    QByteArray text = rows.first().value(u"payload"_s).toString().toUtf8();
    // Parsed only as a check; the caller receives the stored text itself, with its formatting
    // unchanged.
    if (!QJsonDocument::fromJson(text).isObject())
        co_return std::nullopt;
    co_return text;
}

// The text is not validated on writing. If it is no JSON object, readCacheText later reports the
// entry as missing.
QCoro::Task<void> LocalDatabase::putCacheText(qint64 scope, QString cacheKey, QByteArray jsonText)
{
    QVariantList parameters{scopeText(scope), cacheKey, QString::fromUtf8(jsonText), nowText()};
    co_await query(u"INSERT OR REPLACE INTO cache_entries (scope, cache_key, payload, updated_at) "
                                  u"VALUES (?, ?, ?, ?)"_s, std::move(parameters));
}

QCoro::Task<std::optional<qint64>> LocalDatabase::activeScope()
{
    QVariantList parameters{u"active_scope"_s};
    const QList<DbRow> rows = co_await query(selectActiveScope, std::move(parameters));
    const std::optional<qint64> scope = scopeOf(rows);
    co_return scope;
}

// meta_key is the primary key, so the new value replaces the old one and there is at most one
// active scope.
QCoro::Task<void> LocalDatabase::setActiveScope(qint64 businessId)
{
    QVariantList parameters{u"active_scope"_s, scopeText(businessId)};
    co_await query(u"INSERT OR REPLACE INTO app_meta (meta_key, meta_value) VALUES (?, ?)"_s, std::move(parameters));
}

// Removes the row, so activeScope answers with an empty optional afterwards.
QCoro::Task<void> LocalDatabase::clearActiveScope()
{
    QVariantList parameters{u"active_scope"_s};
    co_await query(u"DELETE FROM app_meta WHERE meta_key = ?"_s, std::move(parameters));
}

QCoro::Task<std::optional<OfflineAccountRow>> LocalDatabase::offlineAccount(QString email)
{
    QVariantList parameters{normalizedEmail(email)};
    const QList<DbRow> rows = co_await query(u"SELECT * FROM offline_accounts WHERE email = ? LIMIT 1"_s, std::move(parameters));
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return OfflineAccountRow::fromRow(rows.first());
}

// The hash comes before the salt in the arguments but after it in the column list. Both are
// strings, so a swap would compile unnoticed.
QCoro::Task<void> LocalDatabase::saveOfflineAccount(qint64 businessId, QString email, QString passwordHash,
                                                    bool rememberMe, QString salt, QJsonObject user)
{
    // The iteration count is saved with each account, so a row still tells how its hash was made
    // if the constant changes later.
    QVariantList parameters{normalizedEmail(email), businessId, salt, passwordHash, verifierIterations, jsonText(user),
                    rememberMe ? 1 : 0, nowText()};
    co_await query(u"INSERT OR REPLACE INTO offline_accounts (email, customer_id, password_salt, "
                                  u"password_hash, iterations, user_json, remember_me, updated_at) "
                                  u"VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s, std::move(parameters));
}

QCoro::Task<void> LocalDatabase::deleteOfflineAccount(QString email)
{
    QVariantList parameters{normalizedEmail(email)};
    co_await query(u"DELETE FROM offline_accounts WHERE email = ?"_s, std::move(parameters));
}

// Saving an account does not clear the flag on others, so several rows can have it; the one
// updated last is chosen.
QCoro::Task<std::optional<OfflineAccountRow>> LocalDatabase::rememberedOfflineAccount()
{
    QVariantList parameters{};
    const QList<DbRow> rows = co_await query(u"SELECT * FROM offline_accounts WHERE remember_me = 1 ORDER BY updated_at DESC LIMIT 1"_s, std::move(parameters));
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return OfflineAccountRow::fromRow(rows.first());
}

// An operation_id that is already queued is skipped without an error, and the first payload stays.
// Queuing the same operation twice therefore leaves one row.
QCoro::Task<void> LocalDatabase::enqueue(QString operationId, QJsonObject payload, qint64 scope, QString operationType)
{
    QVariantList parameters{scopeText(scope), operationId, operationType, jsonText(payload), nowText()};
    co_await query(u"INSERT OR IGNORE INTO offline_queue (scope, operation_id, operation_type, payload, "
                                  u"created_at) VALUES (?, ?, ?, ?, ?)"_s, std::move(parameters));
}

QCoro::Task<void> LocalDatabase::enqueueText(QString operationId, QByteArray payloadText, qint64 scope,
                                             QString operationType)
{
    QVariantList parameters{scopeText(scope), operationId, operationType, QString::fromUtf8(payloadText), nowText()};
    co_await query(insertOperation, std::move(parameters));
}

// rowId is the id of an OfflineOperation from pendingOperations. If that row is gone, the
// statement changes nothing and still succeeds; removal and failure marking behave alike.
QCoro::Task<void> LocalDatabase::updateOperationPayload(qint64 rowId, QJsonObject payload)
{
    QVariantList parameters{jsonText(payload), rowId};
    co_await query(u"UPDATE offline_queue SET payload = ? WHERE id = ?"_s, std::move(parameters));
}

QCoro::Task<void> LocalDatabase::removeOperation(qint64 rowId)
{
    QVariantList parameters{rowId};
    co_await query(u"DELETE FROM offline_queue WHERE id = ?"_s, std::move(parameters));
}

QCoro::Task<QList<OfflineOperation>> LocalDatabase::pendingOperations(qint64 scope)
{
    QVariantList parameters{scopeText(scope)};
    const QList<DbRow> rows = co_await query(u"SELECT * FROM offline_queue WHERE scope = ? ORDER BY id ASC"_s, std::move(parameters));
    QList<OfflineOperation> operations;
    operations.reserve(rows.size());
    // One malformed row throws and fails the whole call, so no partial list is returned.
    for (const DbRow &row : rows)
        operations.append(OfflineOperation::fromRow(row));
    co_return operations;
}

// The row stays in the queue, so pendingOperations keeps returning it; a third failure takes
// attempts from 2 to 3. The message is cut to its first 500 UTF-16 units.
QCoro::Task<void> LocalDatabase::markOperationFailed(qint64 rowId, QString message)
{
    QVariantList parameters{message.left(500), rowId};
    co_await query(u"UPDATE offline_queue SET attempts = attempts + 1, last_error = ? WHERE id = ?"_s, std::move(parameters));
}

// An ordinary function, not a coroutine: the message is copied into the other overload's parameter
// before this returns, so the exception need not outlive the call.
QCoro::Task<void> LocalDatabase::markOperationFailed(qint64 rowId, const ApiException &error)
{
    return markOperationFailed(rowId, error.message);
}

} // namespace velnora
