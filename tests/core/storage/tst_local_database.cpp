/*
 * Exercises LocalDatabase through its asynchronous calls: schema and file rights, cache, offline
 * queue, accounts, transactions, opening and closing. VELNORA_AWAIT waits for a call's value,
 * while awaitResult is used where the failure itself is examined. Most tests never call
 * initialize(), because the first statement opens the file. The TestEnvironment is declared before
 * the database, so it outlives it and provides the folder for the default path. Raw SQL through
 * query() plants rows that the normal calls would not write and reads columns they do not return.
 */
#include "core/async/exit_work.h"
#include "core/network/api_exception.h"
#include "core/storage/local_database.h"

#include "await_result.h"
#include "test_environment.h"
#include "test_main.h"

#include <QFile>
#include <QJsonArray>
#include <QtTest>

#include <sys/stat.h>

using namespace velnora;
using namespace velnora::test;

namespace {

// Values keep the order of the rows, so a comparison with a fixed list needs an ORDER BY in the
// query when there is more than one row.
QStringList column(const QList<DbRow> &rows, const char *name)
{
    QStringList values;
    for (const DbRow &row : rows)
        values << row.value(QString::fromLatin1(name)).toString();
    return values;
}

} // namespace

class TestLocalDatabase : public QObject {
    Q_OBJECT
private slots:
    void createsTheSchemaInThePrivateFolder_data()
    {
        QTest::addColumn<bool>("appDataSet");
        QTest::newRow("APPDATA set") << true;
        QTest::newRow("APPDATA unset") << false;
    }
    void createsTheSchemaInThePrivateFolder()
    {
        QFETCH(bool, appDataSet);
        TestEnvironment env(appDataSet ? TestEnvironment::AppData::set : TestEnvironment::AppData::unset);
        const QString cwd = QDir::currentPath();
        // A folder created relative to the working directory would now land in env.root(), where
        // the check for VELNORA below would find it. The old directory is restored once the file
        // is open.
        QDir::setCurrent(env.root());
        LocalDatabase db;
        VELNORA_AWAIT(db.initialize());
        QDir::setCurrent(cwd);

        const QString file = env.velnoraFolder() + QStringLiteral("/velnora_offline.db");
        QVERIFY2(QFile::exists(file), qPrintable(file));
        QVERIFY(!QFile::exists(env.root() + QStringLiteral("/VELNORA")));
        if (!appDataSet) {
            struct stat info {};
            QCOMPARE(::stat(QFile::encodeName(env.velnoraFolder()).constData(), &info), 0);
            // The mask drops the file-type bits that st_mode also carries, leaving only the
            // permissions.
            QCOMPARE(info.st_mode & 0777, 0700u);
        }

        // Names beginning with sqlite_ belong to SQLite itself, such as the automatic indexes
        // behind unique columns, and are left out of the comparison.
        const auto tables = VELNORA_AWAIT(db.query(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','index') AND name NOT LIKE 'sqlite_%' "
                           "ORDER BY name"), {}));
        QCOMPARE(column(tables, "name"), (QStringList{"app_meta", "cache_entries", "offline_accounts", "offline_queue",
                                                       "offline_queue_scope_id"}));
        QCOMPARE(column(VELNORA_AWAIT(db.query(u"PRAGMA user_version"_qs, {})), "user_version"), QStringList{"1"});
        QCOMPARE(column(VELNORA_AWAIT(db.query(u"PRAGMA journal_mode"_qs, {})), "journal_mode"), QStringList{"wal"});
    }

    // The file holds offline verifiers and cached answers: it and its WAL companions are the
    // user's alone, whatever the process's umask.
    void theFilesArePrivate()
    {
        TestEnvironment env;
        // With this umask a file created with the usual 0666 would come out as 0644, so finding
        // 0600 shows that the rights were narrowed explicitly. The umask belongs to the whole
        // process and is put back at the end.
        const mode_t previous = ::umask(022);
        const QString file = env.root() + QStringLiteral("/velnora_offline.db");
        {
            LocalDatabase db(file);
            VELNORA_AWAIT(db.putCache(5, u"GET:tables"_qs, QJsonObject{{"data", QJsonArray{1}}}));
            // Checked while the database is open and after a write: SQLite creates the -wal and
            // -shm files on use and removes them when the last connection closes.
            for (const QString &path : {file, file + u"-wal"_qs, file + u"-shm"_qs}) {
                struct stat info {};
                QVERIFY2(::stat(QFile::encodeName(path).constData(), &info) == 0, qPrintable(path));
                QCOMPARE(info.st_mode & 0777, 0600u);
            }
        }
        ::umask(previous);
    }

    void keepsDataAcrossReopening()
    {
        TestEnvironment env;
        const QString file = env.root() + QStringLiteral("/db/velnora_offline.db");
        QDir().mkpath(env.root() + QStringLiteral("/db"));
        {
            // The inner block destroys this database before the next one opens the file, so the
            // values read below come from disk and not from memory.
            LocalDatabase db(file);
            VELNORA_AWAIT(db.putCache(5, u"GET:tables"_qs, QJsonObject{{"data", QJsonArray{1, 2}}}));
            VELNORA_AWAIT(db.setActiveScope(5));
            VELNORA_AWAIT(db.enqueue(u"op-1"_qs, QJsonObject{{"n", 1}}, 5, u"ticket_add"_qs));
        }
        LocalDatabase reopened(file);
        QCOMPARE(VELNORA_AWAIT(reopened.readCache(5, u"GET:tables"_qs)), QJsonObject({{"data", QJsonArray{1, 2}}}));
        QCOMPARE(VELNORA_AWAIT(reopened.activeScope()), std::optional<qint64>(5));
        QCOMPARE(VELNORA_AWAIT(reopened.pendingOperations(5)).size(), 1);
    }

    void keepsScopesApart()
    {
        TestEnvironment env;
        LocalDatabase db;
        VELNORA_AWAIT(db.putCache(1, u"GET:me"_qs, QJsonObject{{"who", "one"}}));
        VELNORA_AWAIT(db.putCache(2, u"GET:me"_qs, QJsonObject{{"who", "two"}}));
        // Writing the same scope and key again replaces the entry. Scope 2 uses the same key and
        // must keep its own value, and scope 3, never written, reads as empty.
        VELNORA_AWAIT(db.putCache(1, u"GET:me"_qs, QJsonObject{{"who", "one again"}}));
        QCOMPARE(VELNORA_AWAIT(db.readCache(1, u"GET:me"_qs))->value("who").toString(), u"one again"_qs);
        QCOMPARE(VELNORA_AWAIT(db.readCache(2, u"GET:me"_qs))->value("who").toString(), u"two"_qs);
        QVERIFY(!VELNORA_AWAIT(db.readCache(3, u"GET:me"_qs)));

        VELNORA_AWAIT(db.enqueue(u"a"_qs, {}, 1, u"ticket_a"_qs));
        VELNORA_AWAIT(db.enqueue(u"b"_qs, {}, 2, u"ticket_b"_qs));
        const auto scopeTwo = VELNORA_AWAIT(db.pendingOperations(2));
        QCOMPARE(scopeTwo.size(), 1);
        QCOMPARE(scopeTwo.first().operationType, u"ticket_b"_qs);
    }

    // A transaction keeps all of its writes, or none when its work throws.
    void transactionsCommitOrRollBackAsOne_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("returns") << false;
        QTest::newRow("throws") << true;
    }
    void transactionsCommitOrRollBackAsOne()
    {
        QFETCH(bool, throws);
        TestEnvironment env;
        LocalDatabase db;
        VELNORA_AWAIT(db.setActiveScope(5));
        // Committed before the transaction, so a rollback has an old value to return to.
        VELNORA_AWAIT(db.putCacheText(5, u"kept"_qs, R"({"v":0})"));
        // Inside the transaction the statements answer directly, without awaiting. The second
        // write copies what the first one just stored, so "new" holds {"v":1} only if the
        // transaction sees its own uncommitted writes.
        std::function<void(LocalDatabase::Transaction &)> work = [throws](LocalDatabase::Transaction &statements) {
            const std::optional<qint64> scope = statements.activeScope();
            statements.putCacheText(*scope, u"kept"_qs, R"({"v":1})");
            statements.putCacheText(*scope, u"new"_qs, *statements.cacheText(*scope, u"kept"_qs));
            // Thrown after both writes, so the rollback has to undo a changed row and an added
            // one.
            if (throws)
                throw std::runtime_error("stop");
        };
        // awaitResult keeps the exception in outcome.error, where the plain await would not let
        // the test go on to check the rollback.
        const auto outcome = awaitResult(db.transaction(std::move(work)));
        QCOMPARE(bool(outcome.error), throws);
        QCOMPARE(VELNORA_AWAIT(db.readCacheText(5, u"kept"_qs)), QByteArray(throws ? R"({"v":0})" : R"({"v":1})"));
        QCOMPARE(VELNORA_AWAIT(db.readCacheText(5, u"new"_qs)),
                 throws ? std::nullopt : std::optional<QByteArray>(R"({"v":1})"));
        // The connection is usable again, outside any transaction.
        VELNORA_AWAIT(db.putCacheText(5, u"after"_qs, "{}"));
        QVERIFY(VELNORA_AWAIT(db.readCacheText(5, u"after"_qs)));
    }

    void keepsTheQueueInOrder()
    {
        TestEnvironment env;
        LocalDatabase db;
        // The ids are deliberately unsorted: an order by operation id would give op-1 first, the
        // order of arrival gives op-3.
        for (const char *id : {"op-3", "op-1", "op-2"})
            VELNORA_AWAIT(db.enqueue(QString::fromLatin1(id), QJsonObject{{"id", QString::fromLatin1(id)}}, 9,
                                     u"ticket_change"_qs));
        // A known operation id is ignored: the queue stays at three rows, and op-1 keeps its first
        // payload, type and place.
        VELNORA_AWAIT(db.enqueue(u"op-1"_qs, QJsonObject{{"id", "replaced?"}}, 9, u"ticket_other"_qs));

        auto pending = VELNORA_AWAIT(db.pendingOperations(9));
        QCOMPARE(pending.size(), 3);
        QCOMPARE(pending.at(0).payload.value("id").toString(), u"op-3"_qs);
        QCOMPARE(pending.at(1).payload.value("id").toString(), u"op-1"_qs);
        QCOMPARE(pending.at(1).operationType, u"ticket_change"_qs);
        QVERIFY(pending.at(0).id < pending.at(1).id && pending.at(1).id < pending.at(2).id);

        // The row ids come from the list read above and stay valid while rows change. Updating
        // op-2 keeps its place, and removing op-3 moves op-1 to index 0 and op-2b to index 1 in
        // the next read.
        VELNORA_AWAIT(db.updateOperationPayload(pending.at(2).id, QJsonObject{{"id", "op-2b"}}));
        VELNORA_AWAIT(db.removeOperation(pending.at(0).id));
        VELNORA_AWAIT(db.markOperationFailed(pending.at(1).id, ApiException(QString(600, u'x'), 409)));
        VELNORA_AWAIT(db.markOperationFailed(pending.at(1).id, u"again"_qs));

        pending = VELNORA_AWAIT(db.pendingOperations(9));
        QCOMPARE(pending.size(), 2);
        QCOMPARE(pending.at(1).payload.value("id").toString(), u"op-2b"_qs);
        const auto row = VELNORA_AWAIT(db.query(u"SELECT attempts, length(last_error) AS len FROM offline_queue WHERE id = ?"_qs,
                                                {pending.at(0).id}));
        QCOMPARE(row.first().value("attempts").toLongLong(), 2);
        // The second failure replaces the first message and adds to the attempts: "again" has 5
        // characters, whatever the length of the one before.
        QCOMPARE(row.first().value("len").toLongLong(), 5);

        VELNORA_AWAIT(db.markOperationFailed(pending.at(0).id, QString(600, u'y')));
        const auto cut = VELNORA_AWAIT(db.query(u"SELECT length(last_error) AS len FROM offline_queue WHERE id = ?"_qs,
                                                {pending.at(0).id}));
        // Stored messages are cut at 500 characters; 600 went in.
        QCOMPARE(cut.first().value("len").toLongLong(), 500);
    }

    void storesHostileTextAsText()
    {
        TestEnvironment env;
        LocalDatabase db;
        // Quotes, a statement separator, a comment mark and non-ASCII letters: the text comes back
        // unchanged only if it is passed as a value and never becomes part of the SQL.
        const QString hostile = QStringLiteral("x'); DROP TABLE cache_entries; -- \"quoted\" ğüşiöç");
        VELNORA_AWAIT(db.putCache(1, hostile, QJsonObject{{"note", hostile}}));
        // The text also serves as the e-mail, which is stored trimmed and in lower case. The
        // lookup below finds it because it normalizes its argument the same way.
        VELNORA_AWAIT(db.saveOfflineAccount(1, hostile, hostile, true, hostile, QJsonObject{{"name", hostile}}));
        QCOMPARE(VELNORA_AWAIT(db.readCache(1, hostile))->value("note").toString(), hostile);
        const auto account = VELNORA_AWAIT(db.offlineAccount(hostile));
        QVERIFY(account);
        QCOMPARE(account->passwordHash, hostile);
        QCOMPARE(VELNORA_AWAIT(db.query(u"SELECT count(*) AS n FROM cache_entries"_qs, {})).first().value("n").toLongLong(), 1);
    }

    void readsOnlyObjectsAndIntegerScopes()
    {
        TestEnvironment env;
        LocalDatabase db;
        // Valid JSON but an array, and in the next row a text that does not parse. readCache
        // answers both with nothing instead of an error, as if the entry were absent.
        VELNORA_AWAIT(db.query(u"INSERT INTO cache_entries VALUES ('1', 'list', '[1,2]', 'now')"_qs, {}));
        VELNORA_AWAIT(db.query(u"INSERT INTO cache_entries VALUES ('1', 'broken', '{', 'now')"_qs, {}));
        QVERIFY(!VELNORA_AWAIT(db.readCache(1, u"list"_qs)));
        QVERIFY(!VELNORA_AWAIT(db.readCache(1, u"broken"_qs)));

        QVERIFY(!VELNORA_AWAIT(db.activeScope()));
        // A scope that is not an integer reads as no scope. Setting one afterwards must replace
        // this row, since it uses the same key.
        VELNORA_AWAIT(db.query(u"INSERT INTO app_meta VALUES ('active_scope', 'abc')"_qs, {}));
        QVERIFY(!VELNORA_AWAIT(db.activeScope()));
        VELNORA_AWAIT(db.setActiveScope(42));
        QCOMPARE(VELNORA_AWAIT(db.activeScope()), std::optional<qint64>(42));
        VELNORA_AWAIT(db.clearActiveScope());
        QVERIFY(!VELNORA_AWAIT(db.activeScope()));
    }

    void rejectsQueueRowsOfTheWrongShape()
    {
        TestEnvironment env;
        LocalDatabase db;
        VELNORA_AWAIT(db.query(u"INSERT INTO offline_queue (scope, operation_id, operation_type, payload, created_at) "
                               "VALUES ('1', 'x', 'ticket_a', 'not json', 'now')"_qs, {}));
        // Unlike a bad cache entry, a bad queue row is reported as an error. It must arrive as
        // another type than the std::invalid_argument that fromRow throws below.
        const auto outcome = awaitResult(db.pendingOperations(1));
        QVERIFY(outcome.error);
        QVERIFY(!outcome.errorAs<std::invalid_argument>());

        // Only the payload is wrong here, an array where an object is needed. The next step mends
        // it and makes attempts a text, so each check meets one wrong field: "0" is not accepted
        // for the number 0.
        DbRow row{{"id", qint64(1)}, {"operation_id", u"x"_qs}, {"operation_type", u"t"_qs},
                  {"payload", u"[1]"_qs}, {"attempts", qint64(0)}};
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, OfflineOperation::fromRow(row));
        row["payload"] = u"{}"_qs;
        row["attempts"] = u"0"_qs;
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, OfflineOperation::fromRow(row));
    }

    void findsOfflineAccounts()
    {
        TestEnvironment env;
        LocalDatabase db;
        VELNORA_AWAIT(db.saveOfflineAccount(7, u"  Ayse@Example.COM "_qs, u"hash"_qs, true, u"salt"_qs, QJsonObject{{"id", 1}}));
        // The pauses keep the saving times apart, so which account is the latest does not depend
        // on the clock's resolution.
        QTest::qWait(5);
        VELNORA_AWAIT(db.saveOfflineAccount(7, u"mehmet@example.com"_qs, u"hash2"_qs, true, u"salt2"_qs, QJsonObject{{"id", 2}}));
        QTest::qWait(5);
        VELNORA_AWAIT(db.saveOfflineAccount(7, u"zeynep@example.com"_qs, u"hash3"_qs, false, u"salt3"_qs, QJsonObject{{"id", 3}}));

        const auto ayse = VELNORA_AWAIT(db.offlineAccount(u"AYSE@example.com  "_qs));
        QVERIFY(ayse);
        QCOMPARE(ayse->email, u"ayse@example.com"_qs);
        QCOMPARE(ayse->customerId, 7);
        QCOMPARE(ayse->iterations, LocalDatabase::verifierIterations);
        QVERIFY(ayse->rememberMe);

        // The latest account saved with the remember flag wins: the third is newer but has the
        // flag off. Deleting the second brings back the first, and after that nothing is
        // remembered although the third is still stored.
        QCOMPARE(VELNORA_AWAIT(db.rememberedOfflineAccount())->email, u"mehmet@example.com"_qs);
        VELNORA_AWAIT(db.deleteOfflineAccount(u" MEHMET@example.com"_qs));
        QCOMPARE(VELNORA_AWAIT(db.rememberedOfflineAccount())->email, u"ayse@example.com"_qs);
        VELNORA_AWAIT(db.deleteOfflineAccount(u"ayse@example.com"_qs));
        QVERIFY(!VELNORA_AWAIT(db.rememberedOfflineAccount()));
    }

    void retriesAFailedOpening()
    {
        TestEnvironment env;
        // A plain file where the folder should be makes the opening fail (permissions block nothing as root).
        QFile blocker(env.velnoraFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        LocalDatabase db;
        QVERIFY(awaitResult(db.initialize()).error);
        QVERIFY(!db.isOpen());
        // A call other than initialize() also meets the failed opening and reports it to its
        // caller.
        QVERIFY(awaitResult(db.activeScope()).error);

        // With the obstacle gone the same object must open: an earlier failure is not kept as the
        // final answer.
        QVERIFY(QFile::remove(env.velnoraFolder()));
        VELNORA_AWAIT(db.initialize());
        QVERIFY(db.isOpen());
        VELNORA_AWAIT(db.setActiveScope(3));
        QCOMPARE(VELNORA_AWAIT(db.activeScope()), std::optional<qint64>(3));
    }

    void sharesOneOpeningBetweenConcurrentCallers()
    {
        TestEnvironment env;
        LocalDatabase db;
        // Neither call is awaited before the other is made, so both are issued while the database
        // is still closed. Both writes must succeed.
        auto first = db.setActiveScope(11);
        auto second = db.putCache(11, u"k"_qs, QJsonObject{{"v", 1}});
        VELNORA_AWAIT(std::move(first));
        VELNORA_AWAIT(std::move(second));
        QCOMPARE(VELNORA_AWAIT(db.activeScope()), std::optional<qint64>(11));
        QCOMPARE(VELNORA_AWAIT(db.readCache(11, u"k"_qs)), QJsonObject({{"v", 1}}));
    }

    // Each statement holds the process's end until its result is back, also when its caller
    // waits no more; the end closes the database once the worker has run what it was given.
    void closesAtTheEndOnceItsStatementsHaveRun()
    {
        TestEnvironment env;
        const QString file = LocalDatabase::defaultFilePath();
        LocalDatabase db;
        VELNORA_AWAIT(db.initialize());
        // Counts the entries that hold the process's end under this label. An awaited statement
        // has released its entry, so the count is 0 after initialize() and 2 with two calls under
        // way.
        const auto statements = [] {
            return ExitWork::instance().pending().count(QStringLiteral("local database statements"));
        };
        QCOMPARE(statements(), 0);
        auto queued = db.enqueue(u"op-1"_qs, QJsonObject{{"table_id", 4}}, 5, u"ticket_add"_qs);
        auto scoped = db.setActiveScope(5);
        QCOMPARE(statements(), 2);
        // close() must run the two queued statements before it closes; the reopened file below
        // shows that both were written.
        QVERIFY(db.close(-1));
        QVERIFY(!db.isOpen());
        QVERIFY(!QFile::exists(file + u"-wal"_qs)); // closed: the log is folded into the file
        // The entries are released as the results come back through the event loop, so this has to
        // wait, although nobody has awaited the two calls yet.
        QTRY_COMPARE(statements(), 0);
        VELNORA_AWAIT(std::move(queued));
        VELNORA_AWAIT(std::move(scoped));
        // Nothing is taken after the close, and nothing opens the file again.
        const auto late = awaitResult(db.activeScope());
        // Before the first use a statement would have opened the file; after close() it fails with
        // a DatabaseException instead.
        QVERIFY(late.errorAs<DatabaseException>());
        QVERIFY(!db.isOpen());

        LocalDatabase reopened(file);
        QCOMPARE(VELNORA_AWAIT(reopened.activeScope()), std::optional<qint64>(5));
        const QList<OfflineOperation> operations = VELNORA_AWAIT(reopened.pendingOperations(5));
        QCOMPARE(operations.size(), 1);
        QCOMPARE(operations.first().payload.value(u"table_id"_qs).toInt(), 4);
    }
};

VELNORA_TEST_GUILESS_MAIN(TestLocalDatabase)
#include "tst_local_database.moc"
