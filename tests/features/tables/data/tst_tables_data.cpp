/*
 * Tests the tables feature from the JSON record through the remote and offline-first repositories
 * up to the controller. Tests of requests and caching build a TablesStack, script the fixture
 * server's answers, await a call and then check the sent request, the cache entry or the resulting
 * error. The offline-first repository works on the entry of the active scope, while the helpers
 * here read and write scope 5 directly, so a test that wants both to meet activates scope 5 first.
 * The controller's guards are tested over FakeTablesRepository, whose gates hold one call open
 * while another is made.
 */
#include "../api_fixture.h"
#include "../fake_tables_repository.h"

#include "core/json/json_format_error.h"
#include "core/json/strict_json.h"
#include "core/network/api_exception.h"
#include "features/tables/data/offline_first_tables_repository.h"
#include "features/tables/data/remote_tables_repository.h"
#include "features/tables/data/tables_api_service.h"
#include "features/tables/presentation/tables_controller.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

// Compared as a whole with the exception's message, so a change of wording in the repository has
// to be repeated here.
const QString noSession = u"Oturum bilgisi bulunamadı. Lütfen yeniden giriş yapın."_s;

// Text that does not parse, or is not an object, gives an empty object. A slip in a test's JSON
// therefore shows up as missing fields and not as a parse error.
QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// The rank is set to the id, so tableJson(5, "B") has rank 5. Extra fields are spliced in right
// after the rank and must bring their own leading comma; the name goes in unescaped.
QByteArray tableJson(qint64 id, const QByteArray &name, const QByteArray &extra = {})
{
    return R"({"id":)" + QByteArray::number(id) + R"(,"name":")" + name + R"(","capacity":4,"rank":)"
        + QByteArray::number(id) + extra + "}";
}

// Wraps the tables the way the server answers. An empty list gives {"data":{"tables":[]}}, which
// is still a valid answer.
QByteArray listAnswer(const QList<QByteArray> &tables)
{
    QByteArray joined;
    // The comma is put in front of a table once something has been joined, so neither a single
    // table nor the last one leaves a stray comma.
    for (const QByteArray &table : tables)
        joined += (joined.isEmpty() ? "" : ",") + table;
    return R"({"data":{"tables":[)" + joined + "]}}";
}

QStringList names(const QList<RestaurantTable> &tables)
{
    QStringList list;
    for (const RestaurantTable &table : tables)
        list << table.name;
    return list;
}

// The tables stack over the fixture's client.
struct TablesStack : ApiFixture {
    // The members are built in the order of their declaration, each from the one before it, so
    // api, remote and repository must stay in that order. The client and the database belong to
    // the base and exist by then. The database is initialized before a test can touch the cache.
    TablesStack() : api(client), remote(api, tokenProvider()), repository(remote, database)
    {
        VELNORA_AWAIT(database.initialize());
    }
    // Writes to scope 5 by number, whether or not a scope is active. The repository finds the
    // entry only after setActiveScope(5), which lets a test have an entry without a scope.
    void cacheEntry(const QByteArray &json)
    {
        VELNORA_AWAIT(database.putCache(5, OfflineFirstTablesRepository::cacheKey, object(json)));
    }
    // Also reads scope 5 directly, so it shows what is stored there even when no scope is active.
    // Empty means there is no entry.
    std::optional<QJsonObject> entry() { return VELNORA_AWAIT(database.readCache(5, OfflineFirstTablesRepository::cacheKey)); }

    TablesApiService api;
    RemoteTablesRepository remote;
    OfflineFirstTablesRepository repository;
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is not a test itself: it fills
// the rows for the slot of the same name without the ending.
class TestTablesData : public QObject {
    Q_OBJECT
private slots:
    // Rows marked invalid still need a value in each column, but the test returns before comparing
    // them, so their zeros and empty strings mean nothing.
    void readsATable_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("personCount");
        QTest::addColumn<QString>("qrCode");
        QTest::addColumn<qint64>("capacity");

        QTest::newRow("minimal: defaults") << tableJson(1, "MASA 1") << true << qint64(0) << QString() << qint64(4);
        // A fractional person_count is cut, not rounded: 3.7 is read as 3.
        QTest::newRow("full") << tableJson(1, "MASA 1", R"(,"salon_id":2,"salon_name":"Bahçe","qr_code":"Q1","occupied":true,"open_order_id":81,"person_count":3.7,"total":240.5)")
                              << true << qint64(3) << u"Q1"_s << qint64(4);
        // An explicit null counts as a missing key and gives the same defaults as the minimal row.
        QTest::newRow("nulls are absent") << tableJson(1, "A", R"(,"salon_id":null,"qr_code":null,"occupied":null,"person_count":null,"total":null)")
                                          << true << qint64(0) << QString() << qint64(4);
        // Types are strict from here on: the text "4" is not turned into the number 4, and below,
        // the number 1 is not taken for true.
        QTest::newRow("capacity as text") << QByteArray(R"({"id":1,"name":"A","capacity":"4","rank":1})") << false
                                          << qint64(0) << QString() << qint64(0);
        QTest::newRow("no name") << QByteArray(R"({"id":1,"capacity":4,"rank":1})") << false << qint64(0) << QString() << qint64(0);
        QTest::newRow("no rank") << QByteArray(R"({"id":1,"name":"A","capacity":4})") << false << qint64(0) << QString() << qint64(0);
        QTest::newRow("occupied as 1") << tableJson(1, "A", R"(,"occupied":1)") << false << qint64(0) << QString() << qint64(0);
        QTest::newRow("total as text") << tableJson(1, "A", R"(,"total":"12.5")") << false << qint64(0) << QString() << qint64(0);
        QTest::newRow("salon name as number") << tableJson(1, "A", R"(,"salon_name":3)") << false << qint64(0) << QString() << qint64(0);
    }
    void readsATable()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        // Stays empty when fromJson throws, so the format error becomes a plain false to compare
        // with the valid column. Only JsonFormatError is caught; another exception would fail the
        // test.
        std::optional<RestaurantTable> table;
        try {
            table = RestaurantTable::fromJson(object(json));
        } catch (const JsonFormatError &) {
        }
        QCOMPARE(bool(table), valid);
        if (!valid)
            return;
        QTEST(table->personCount, "personCount");
        QTEST(table->qrCode, "qrCode");
        QTEST(table->capacity, "capacity");
    }

    void roundTrips()
    {
        // Sets all the optional fields, with a negative order id of 16 digits to show that sign
        // and digits survive the trip through JSON.
        RestaurantTable full = RestaurantTable::fromJson(object(tableJson(
            7, "İÇ-1", R"(,"salon_id":2,"salon_name":"Bahçe","qr_code":"Q7","occupied":true,"open_order_id":-1765800000000000,"person_count":3,"total":240.5)")));
        RestaurantTable bare = RestaurantTable::fromJson(object(tableJson(8, "Masa 8")));
        for (const RestaurantTable &table : {full, bare}) {
            const QJsonObject json = table.toJson();
            // The bare table also writes all 11 keys: a missing value is written as null or as its
            // default, and its key is not dropped.
            QCOMPARE(json.size(), 11);
            QCOMPARE(RestaurantTable::fromJson(json), table);
        }
        QVERIFY(bare.toJson().value("salon_id"_L1).isNull());
        QCOMPARE(full.openOrderId, std::optional<qint64>(-1765800000000000));
    }

    void copiesTheTicketState()
    {
        RestaurantTable table = RestaurantTable::fromJson(object(tableJson(5, "A", R"(,"open_order_id":9,"qr_code":"Q")")));
        // Without a fourth argument the order id is kept, here 9. The next line replaces it with
        // 81.
        QCOMPARE(table.copyWith(true, 2, 10).openOrderId, std::optional<qint64>(9));
        QCOMPARE(table.copyWith(true, 2, 10, 81).openOrderId, std::optional<qint64>(81));
        // The last flag clears the order id and wins over the 81 passed beside it. Without the
        // flag, an absent id could not be told from "keep the old one".
        const RestaurantTable cleared = table.copyWith(false, 0, 0, 81, true);
        QCOMPARE(cleared.openOrderId, std::nullopt);
        QCOMPARE(cleared.qrCode, u"Q"_s);
        QCOMPARE(cleared.rank, qint64(5));
    }

    // The operation column picks the repository call in the test; the other columns hold what the
    // server must have received.
    void sendsTheRequests_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("add") << u"add"_s << QByteArray("POST") << u"/velnora/v1/tables"_s
                             << QByteArray(R"({"name":"İÇ-1","capacity":4})");
        QTest::newRow("edit") << u"edit"_s << QByteArray("PUT") << u"/velnora/v1/tables/4"_s
                              << QByteArray(R"({"name":"İÇ-1","capacity":4})");
        QTest::newRow("delete") << u"delete"_s << QByteArray("DELETE") << u"/velnora/v1/tables/9"_s << QByteArray();
        // The ids are sent in the order given, 3, 1, 2, since that order is the content of the
        // request.
        QTest::newRow("reorder") << u"reorder"_s << QByteArray("PUT") << u"/velnora/v1/tables/order"_s
                                 << QByteArray(R"({"ids":[3,1,2]})");
        QTest::newRow("list") << u"list"_s << QByteArray("GET") << u"/velnora/v1/tables"_s << QByteArray();
    }
    void sendsTheRequests()
    {
        QFETCH(QString, operation);
        TablesStack f;
        // One fallback serves all rows: the empty list satisfies list(), and the changes accept it
        // as a success.
        f.server.setFallback(ScriptedAnswer::json(200, listAnswer({})));
        std::exception_ptr error;
        // The first argument of save is the capacity and the second the id. No id makes it a POST
        // to the collection, an id makes it a PUT to that table.
        if (operation == u"add")
            error = awaitResult(f.remote.save(4, std::nullopt, u"İÇ-1"_s)).error;
        else if (operation == u"edit")
            error = awaitResult(f.remote.save(4, 4, u"İÇ-1"_s)).error;
        else if (operation == u"delete")
            error = awaitResult(f.remote.remove(9)).error;
        else if (operation == u"reorder")
            error = awaitResult(f.remote.reorder({3, 1, 2})).error;
        else
            error = awaitResult(f.remote.list()).error;
        QVERIFY(!error);
        // Exactly one request also shows that a change in the remote repository does not reload
        // the list; reloading is left to the controller.
        QCOMPARE(f.server.requests().size(), 1);
        QTEST(f.last().method, "method");
        QTEST(f.last().path, "path");
        QTEST(f.last().body, "body");
        QCOMPARE(f.last().header("authorization"), QByteArray("Bearer tkn"));
    }

    void withoutATokenSendsNothing()
    {
        // A missing token and an empty one must behave alike. Both are turned away before the
        // network is used.
        for (const std::optional<QString> &token : {std::optional<QString>(), std::optional<QString>(QString())}) {
            TablesStack f;
            // Set after the repository got its token provider in the constructor, so this works
            // because the provider looks the token up at the time of the call.
            f.token = token;
            QList<std::exception_ptr> errors{awaitResult(f.remote.list()).error,
                                             awaitResult(f.remote.save(2, std::nullopt, u"A"_s)).error,
                                             awaitResult(f.remote.remove(1)).error,
                                             awaitResult(f.remote.reorder({1})).error};
            for (const std::exception_ptr &error : errors) {
                // The four calls have different result types, so just their errors are gathered.
                // The error is put into an empty Outcome to make use of errorAs.
                Outcome<Done> outcome;
                outcome.error = error;
                const auto failure = outcome.errorAs<ApiException>();
                QVERIFY(failure);
                QCOMPARE(failure->message, noSession);
                // The failure carries 401 as if the server had answered, and is not marked as a
                // network error, although nothing was sent.
                QCOMPARE(failure->statusCode, std::optional<int>(401));
                QVERIFY(!failure->isNetworkError);
            }
            QVERIFY(f.server.requests().isEmpty());
        }
    }

    void listsAndCaches()
    {
        TablesStack f;
        // Must come before list(), so that the answer is stored in the scope that entry() reads.
        VELNORA_AWAIT(f.database.setActiveScope(5));
        // Table 2 comes before table 1 on purpose: the answer's order has to be kept in the result
        // and in the cache, not sorted by id or rank.
        f.server.enqueue(ScriptedAnswer::json(200, listAnswer({tableJson(2, "B"), tableJson(1, "A")})));
        const QList<RestaurantTable> tables = VELNORA_AWAIT(f.repository.list());
        QCOMPARE(names(tables), (QStringList{u"B"_s, u"A"_s}));
        const auto entry = f.entry();
        QVERIFY(entry);
        QCOMPARE(recordList<RestaurantTable>(*entry, "tables"_L1), tables);
        // Each table's fields in their documented order.
        const QByteArray text = *VELNORA_AWAIT(f.database.readCacheText(5, OfflineFirstTablesRepository::cacheKey));
        // Checked on the raw text because a QJsonObject keeps its keys sorted and would hide the
        // written order. It also shows how absent values are stored: the ids and the salon name as
        // null, but qr_code as an empty string.
        QVERIFY2(text.startsWith(R"({"tables":[{"id":2,"salon_id":null,"salon_name":null,"name":"B","capacity":4,)"
                                 R"("rank":2,"qr_code":"","occupied":false,"open_order_id":null,"person_count":0,"total":0},)"),
                 text.constData());
        // The REST client's own read cache is not used for the list.
        QVERIFY(!VELNORA_AWAIT(f.database.readCache(5, u"GET:tables"_s)));
    }

    // Connection failures and 5xx answers may be replaced by the cached list; 4xx answers are the
    // server's decision and must reach the caller.
    void listFallsBackOnlyOnConnectionFailures_data()
    {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<bool>("scope");
        QTest::addColumn<QByteArray>("entry"); // empty: none
        QTest::addColumn<QStringList>("expected"); // empty: the call fails
        QTest::addColumn<int>("status"); // of the failure; 0 none, -1 a format error

        // Turns a server answer into a cache entry: mid(8) cuts the 8 characters {"data": from the
        // front, and the next line drops the closing brace that belonged to them. What remains is
        // {"tables":[...]}.
        const QByteArray cached = listAnswer({tableJson(3, "İÇ-1", R"(,"occupied":true)"), tableJson(4, "BAHÇE 2")}).mid(8);
        const QByteArray entry = cached.left(cached.size() - 1);
        const ScriptedAnswer dropped = ScriptedAnswer::dropConnection();
        const ScriptedAnswer failing = ScriptedAnswer::json(503, QByteArray(R"({"message":"bakım"})"));
        const QStringList both{u"İÇ-1"_s, u"BAHÇE 2"_s};
        QTest::newRow("network: the cache") << dropped << true << entry << both << 0;
        QTest::newRow("5xx: the cache") << failing << true << entry << both << 0;
        // An entry with no tables is a successful answer with an empty list, unlike the "no entry"
        // row, where the original 503 comes through.
        QTest::newRow("empty entry: no tables") << dropped << true << QByteArray(R"({"tables":[]})") << QStringList() << 0;
        QTest::newRow("404 passes on") << ScriptedAnswer::json(404, QByteArray(R"({"message":"yok"})")) << true << entry
                                       << QStringList() << 404;
        QTest::newRow("422 passes on") << ScriptedAnswer::json(422, QByteArray(R"({"message":"hatalı"})")) << true << entry
                                       << QStringList() << 422;
        // The entry exists in scope 5, but with no active scope it is out of reach, so the 503
        // passes on.
        QTest::newRow("no scope") << failing << false << entry << QStringList() << 503;
        QTest::newRow("no entry") << failing << true << QByteArray() << QStringList() << 503;
        // An entry whose tables is no array counts as no entry, and the 503 remains. In the next
        // row the array is there but an element is broken, and the format error takes the place of
        // the 503.
        QTest::newRow("tables not an array") << failing << true << QByteArray(R"({"tables":{}})") << QStringList() << 503;
        QTest::newRow("malformed element") << failing << true << QByteArray(R"({"tables":[{"id":"3"}]})") << QStringList() << -1;
    }
    void listFallsBackOnlyOnConnectionFailures()
    {
        QFETCH(ScriptedAnswer, answer);
        QFETCH(bool, scope);
        QFETCH(QByteArray, entry);
        QFETCH(QStringList, expected);
        QFETCH(int, status);
        TablesStack f;
        if (!entry.isEmpty())
            f.cacheEntry(entry);
        if (scope)
            VELNORA_AWAIT(f.database.setActiveScope(5));
        f.server.setFallback(answer);
        const auto outcome = awaitResult(f.repository.list());
        // Success is decided by status and not by expected, because an empty expected list also
        // belongs to the successful "empty entry" row.
        if (status == 0) {
            QVERIFY(!outcome.error);
            QCOMPARE(names(*outcome.value), expected);
            return;
        }
        QVERIFY(!outcome.value);
        if (status == -1) {
            QVERIFY(outcome.errorAs<JsonFormatError>());
            return;
        }
        const auto failure = outcome.errorAs<ApiException>();
        QVERIFY(failure);
        QCOMPARE(failure->statusCode, std::optional<int>(status));
    }

    // Without a scope there is no copy to fall back on, and the failure must arrive with its
    // network flag still set.
    void listFallsBackOnANetworkFailureWithoutScope()
    {
        TablesStack f;
        f.server.setFallback(ScriptedAnswer::dropConnection());
        const auto failure = awaitResult(f.repository.list()).errorAs<ApiException>();
        QVERIFY(failure && failure->isNetworkError);
    }

    void updatesTheTicketState()
    {
        TablesStack f;
        VELNORA_AWAIT(f.database.setActiveScope(5));
        // Table 4 has a total of its own, so that a change reaching the wrong table would be
        // noticed.
        f.cacheEntry(R"({"tables":[)" + tableJson(4, "A", R"(,"total":12)") + "," + tableJson(5, "B") + "]}");

        // The arguments are table id, order id, person count and total. The change goes into the
        // cached list, which keeps its order.
        VELNORA_AWAIT(f.repository.updateTicketState(5, 81, 3, 240.5));
        QList<RestaurantTable> tables = recordList<RestaurantTable>(*f.entry(), "tables"_L1);
        QCOMPARE(names(tables), (QStringList{u"A"_s, u"B"_s}));
        // Compares the whole record: the other table must come out exactly as it went in.
        QCOMPARE(tables[0], RestaurantTable::fromJson(object(tableJson(4, "A", R"(,"total":12)"))));
        QVERIFY(tables[1].occupied);
        QCOMPARE(tables[1].openOrderId, std::optional<qint64>(81));
        QCOMPARE(tables[1].personCount, qint64(3));
        QCOMPARE(tables[1].total, 240.5);

        // Without an order id the table becomes free, and the 3 and 99 passed along are ignored:
        // person count and total are stored as 0.
        VELNORA_AWAIT(f.repository.updateTicketState(5, std::nullopt, 3, 99));
        tables = recordList<RestaurantTable>(*f.entry(), "tables"_L1);
        QVERIFY(!tables[1].occupied);
        QCOMPARE(tables[1].openOrderId, std::nullopt);
        QCOMPARE(tables[1].personCount, qint64(0));
        QCOMPARE(tables[1].total, 0.0);
        QCOMPARE(tables[0].total, 12.0);
    }

    // With no cached list there is nothing to update. Making one from a single table would later
    // pass for the full list when the connection fails.
    void updateTicketStateNeverCreatesTheEntry()
    {
        TablesStack f;
        VELNORA_AWAIT(f.database.setActiveScope(5));
        VELNORA_AWAIT(f.repository.updateTicketState(5, 81, 3, 240.5));
        QVERIFY(!f.entry());
        QVERIFY(f.server.requests().isEmpty());
    }

    // The entry handed along is stored in the active scope whatever the list holds.
    void updateTicketStateStoresTheEntryAlongside_data()
    {
        // Scoped tells whether scope 5 is active, and malformed whether the call must end in a
        // format error.
        QTest::addColumn<bool>("scoped");
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QByteArray>("listAfter"); // empty: no entry
        QTest::addColumn<bool>("malformed");
        const QByteArray a = tableJson(4, "A"), b = tableJson(5, "B");
        // Its keys are in another order than the repository writes them, which does no harm
        // because the lists are compared as records.
        const QByteArray openB = R"({"id":5,"name":"B","capacity":4,"rank":5,"occupied":true,)"
                                 R"("person_count":3,"total":240.5,"open_order_id":81})";
        QTest::newRow("list") << true << R"({"tables":[)" + a + "," + b + "]}"
                              << R"({"tables":[)" + a + "," + openB + "]}" << false;
        QTest::newRow("no list") << true << QByteArray() << QByteArray() << false;
        QTest::newRow("not a list") << true << QByteArray(R"({"tables":3})") << QByteArray(R"({"tables":3})") << false;
        // The broken list makes the call fail and stays as it was, yet the ticket handed along
        // must still be stored.
        QTest::newRow("malformed list") << true << QByteArray(R"({"tables":[1]})") << QByteArray(R"({"tables":[1]})")
                                        << true;
        QTest::newRow("no scope") << false << QByteArray() << QByteArray() << false;
    }
    void updateTicketStateStoresTheEntryAlongside()
    {
        QFETCH(bool, scoped);
        QFETCH(QByteArray, list);
        QFETCH(QByteArray, listAfter);
        QFETCH(bool, malformed);
        TablesStack f;
        if (scoped)
            VELNORA_AWAIT(f.database.setActiveScope(5));
        if (!list.isEmpty())
            f.cacheEntry(list);
        const QByteArray ticket = R"({"table":{"id":5,"name":"Ş"},"catalog":{}})";

        // The outcome is taken apart instead of awaited directly, because one row expects an error
        // and the checks after it must still run.
        const auto outcome = awaitResult(
            f.repository.updateTicketState(5, 81, 3, 240.5, {u"ticket:5"_s, ticket}));
        // Together these two lines say that the malformed row fails with exactly a format error
        // and the other rows with no error at all.
        QCOMPARE(bool(outcome.errorAs<JsonFormatError>()), malformed);
        QCOMPARE(bool(outcome.error), malformed);
        // Read back as text, so the ticket must be stored byte for byte as it was handed over.
        // Without a scope nothing may be found under 5.
        QCOMPARE(VELNORA_AWAIT(f.database.readCacheText(5, u"ticket:5"_s)),
                 scoped ? std::optional<QByteArray>(ticket) : std::nullopt);
        const std::optional<QJsonObject> after = f.entry();
        QCOMPARE(bool(after), !listAfter.isEmpty());
        if (!after)
            return;
        const QJsonObject expected = object(listAfter);
        // A broken list cannot be read as records, so it is compared as plain JSON, which also
        // proves that it was left untouched.
        if (malformed || !expected.value("tables"_L1).isArray())
            QCOMPARE(*after, expected);
        else
            QCOMPARE(recordList<RestaurantTable>(*after, "tables"_L1), recordList<RestaurantTable>(expected, "tables"_L1));
    }

    void loadIsGuardedUnlessForced()
    {
        FakeTablesRepository repository;
        repository.tables = {named(1, u"A"_s)};
        TablesController controller(repository);
        QSignalSpy changes(&controller, &ChangeNotifier::changed);
        VELNORA_AWAIT(controller.load());
        QCOMPARE(controller.status(), TablesLoadStatus::loaded);
        // One load notifies twice: once on entering the loading state and once on the result. The
        // refused load further down adds nothing to that count.
        QCOMPARE(changes.size(), 2);
        VELNORA_AWAIT(controller.load());
        QCOMPARE(repository.lists, 1);
        QCOMPARE(changes.size(), 2);

        // A load in flight also turns the unforced one away; a forced one starts beside it.
        repository.listGate.close();
        // Not awaited yet: the task runs up to the closed gate and waits there, which leaves the
        // controller in the loading state for the next checks.
        auto forced = controller.load(true);
        QCOMPARE(controller.status(), TablesLoadStatus::loading);
        // Has to return at once. If it were not turned away, it would wait at the same closed
        // gate, which is opened only further down.
        VELNORA_AWAIT(controller.load());
        QCOMPARE(repository.lists, 2);
        // Changed before the gate opens, so that the list B at the end can come only from the
        // forced load.
        repository.tables = {named(2, u"B"_s)};
        repository.listGate.open();
        VELNORA_AWAIT(std::move(forced));
        QCOMPARE(names(controller.tables()), QStringList{u"B"_s});
    }

    void aFailedLoadKeepsTheListAndLoadsAgain()
    {
        FakeTablesRepository repository;
        repository.tables = {named(1, u"A"_s)};
        TablesController controller(repository);
        VELNORA_AWAIT(controller.load());
        // The text of an ApiException is shown as it is, while the list from the last good load
        // stays in place.
        repository.listFailure = ApiException(u"Masa bulunamadı."_s, 404);
        VELNORA_AWAIT(controller.load(true));
        QCOMPARE(controller.status(), TablesLoadStatus::error);
        QCOMPARE(controller.errorMessage(), std::optional<QString>(u"Masa bulunamadı."_s));
        QCOMPARE(names(controller.tables()), QStringList{u"A"_s});
        repository.listFailure.reset();
        // Not forced, and still carried out: the guard covers a load that is running or done, not
        // one that has failed. Success clears the error message.
        VELNORA_AWAIT(controller.load());
        QCOMPARE(controller.status(), TablesLoadStatus::loaded);
        QCOMPARE(controller.errorMessage(), std::nullopt);
    }

    void aMalformedCacheShowsTheFixedText()
    {
        TablesStack f;
        VELNORA_AWAIT(f.database.setActiveScope(5));
        // The capacity is text, so reading the fallback entry throws a format error. Its own text
        // is not meant for users, and the controller shows its fixed one.
        f.cacheEntry(R"({"tables":[{"id":1,"name":"A","capacity":"4","rank":1}]})");
        f.server.setFallback(ScriptedAnswer::dropConnection());
        TablesController controller(f.repository);
        VELNORA_AWAIT(controller.load());
        QCOMPARE(controller.status(), TablesLoadStatus::error);
        QCOMPARE(controller.errorMessage(), std::optional<QString>(TablesController::loadFailedText));
    }

    void aSecondChangeIsRefused()
    {
        FakeTablesRepository repository;
        TablesController controller(repository);
        // Holds the first save inside the repository, so that the controller is still saving when
        // the other changes arrive.
        repository.saveGate.close();
        auto first = controller.save(4, std::nullopt, u"A"_s);
        QVERIFY(controller.isSaving());
        // Attached after the first save has started, so it counts just what the two refused
        // changes send, which must be nothing.
        QSignalSpy changes(&controller, &ChangeNotifier::changed);
        QCOMPARE(VELNORA_AWAIT(controller.save(2, 3, u"B"_s)), false);
        QCOMPARE(VELNORA_AWAIT(controller.remove(3)), false);
        QCOMPARE(changes.size(), 0);
        // This is what the reload after the save will find. load() is not called in this test, so
        // the loaded status and the list A below come from that reload.
        repository.tables = {named(1, u"A"_s)};
        repository.saveGate.open();
        QCOMPARE(VELNORA_AWAIT(std::move(first)), true);
        // The refused save and remove did not reach the repository; the dash stands where a new
        // table has no id.
        QCOMPARE(repository.calls, QStringList{u"save 4 - A"_s});
        QVERIFY(!controller.isSaving());
        QCOMPARE(controller.status(), TablesLoadStatus::loaded);
        QCOMPARE(names(controller.tables()), QStringList{u"A"_s});
    }

    // A refusal by the server shows the server's message, whether it hits the change or the
    // reload. A reload that cannot be read gives the fixed mutationFailedText.
    void aFailedChangeOrReloadAnswersFalse_data()
    {
        QTest::addColumn<bool>("operationFails");
        QTest::addColumn<bool>("apiError");
        QTest::addColumn<QString>("message");
        QTest::newRow("operation refused") << true << true << u"Açık adisyonu olan masa silinemez."_s;
        QTest::newRow("reload fails") << false << true << u"Açık adisyonu olan masa silinemez."_s;
        QTest::newRow("reload unreadable") << false << false << TablesController::mutationFailedText;
    }
    void aFailedChangeOrReloadAnswersFalse()
    {
        QFETCH(bool, operationFails);
        QFETCH(bool, apiError);
        QFETCH(QString, message);
        TablesStack f;
        f.server.enqueue(ScriptedAnswer::json(200, listAnswer({tableJson(1, "A")})));
        TablesController controller(f.repository);
        VELNORA_AWAIT(controller.load());
        QCOMPARE(controller.errorMessage(), std::nullopt);
        const ScriptedAnswer refusal = ScriptedAnswer::json(422, (R"({"message":")" + message + R"("})").toUtf8());
        const ScriptedAnswer unreadable = ScriptedAnswer::json(200, QByteArray(R"({"data":{"tables":[{"id":"x"}]}})"));
        // Queued answers are used in order: the list for load(), then this one for the delete,
        // then, if the delete succeeds, one for the reload.
        f.server.enqueue(operationFails ? refusal : ScriptedAnswer::json(200, QByteArray("{}")));
        if (!operationFails)
            f.server.enqueue(apiError ? refusal : unreadable);
        // False also when the delete itself went through and just the reload failed, so false does
        // not prove that the server still has the table.
        QCOMPARE(VELNORA_AWAIT(controller.remove(1)), false);
        QCOMPARE(controller.errorMessage().value_or(u"<none>"_s), message);
        // A failed change sets the message but not the error status, and the old list remains on
        // show.
        QCOMPARE(controller.status(), TablesLoadStatus::loaded);
        QCOMPARE(names(controller.tables()), QStringList{u"A"_s});
        QVERIFY(!controller.isSaving());
    }
};

// The moc include after this is needed because the class with Q_OBJECT is defined in a .cpp file.
VELNORA_TEST_MAIN(TestTablesData)
#include "tst_tables_data.moc"
