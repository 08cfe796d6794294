#include "scripted_tickets_remote.h"

#include "core/json/json_format_error.h"
#include "core/json/ordered_json.h"

#include <QtTest>

using namespace velnora;
using namespace velnora::test;

namespace {

// Goes offline with table 3 loaded (and its server ticket as it stands).
TicketSnapshot goOffline(TicketsRig &rig, qint64 tableId = 3)
{
    const TicketSnapshot loaded = VELNORA_AWAIT(rig.repository->showTable(tableId));
    rig.remote.failAll = networkFailure();
    return loaded;
}

void goOnline(TicketsRig &rig)
{
    rig.remote.failAll.reset();
    rig.remote.calls.clear();
}

int sync(TicketsRig &rig)
{
    return VELNORA_AWAIT(rig.repository->syncPending());
}

void queueRaw(TicketsRig &rig, const QString &type, const QByteArray &payload)
{
    static int next = 0;
    VELNORA_AWAIT(rig.database.enqueueText(u"raw-"_s + QString::number(++next), payload, TicketsRig::scope, type));
}

QList<qint64> productsOn(const TicketSnapshot &snapshot)
{
    QList<qint64> ids;
    for (const TicketItem &item : snapshot.items)
        ids << item.productId;
    return ids;
}

} // namespace

class TestOfflineTicketReplay : public QObject {
    Q_OBJECT
private slots:
    void nothingToReplay()
    {
        TicketsRig rig;
        QCOMPARE(sync(rig), 0);
        queueRaw(rig, u"ticket_close"_s, R"({"table_id":3})");
        VELNORA_AWAIT(rig.database.clearActiveScope());
        QCOMPARE(sync(rig), 0);
        QVERIFY(rig.remote.calls.isEmpty());
        QVERIFY(!rig.repository->isSyncing());
    }

    void twoEqualAddsBothArrive()
    {
        TicketsRig rig;
        goOffline(rig);
        VELNORA_AWAIT(rig.repository->addItem(3, 1, std::nullopt, {21}, u"x"_s, 2));
        VELNORA_AWAIT(rig.repository->addItem(3, 1, std::nullopt, {21}, u"x"_s, 2));
        goOnline(rig);
        QCOMPARE(sync(rig), 2);
        QCOMPARE(rig.remote.count(u"add "_s), 2);
        QCOMPARE(rig.remote.table(3).items.size(), 2);
        QVERIFY(rig.queue().isEmpty());
        // The replay's answer replaced the local snapshot everywhere.
        QCOMPARE(VELNORA_AWAIT(rig.repository->showTable(3)).items.at(0).id, 100);
        const auto cached = VELNORA_AWAIT(rig.database.readCache(TicketsRig::scope, u"ticket:3"_s));
        QCOMPARE(TicketSnapshot::fromJson(*cached).items.size(), 2);
    }

    void anAppliedAddIsNotSentAgain()
    {
        TicketsRig rig;
        goOffline(rig);
        VELNORA_AWAIT(rig.repository->addItem(3, 1, std::nullopt, {21, 22}, u"x"_s, 2));
        goOnline(rig);
        // The server already holds it (options in another order), not among the known lines.
        VELNORA_AWAIT(rig.remote.addItem(3, 1, std::nullopt, {22, 21}, u"x"_s, 2, 1));
        rig.remote.calls.clear();
        QCOMPARE(sync(rig), 1);
        QCOMPARE(rig.remote.calls, QStringList{u"show 3"_s});
        QCOMPARE(rig.remote.table(3).items.size(), 1);
    }

    void anAppliedPaymentIsNotSentAgain_data()
    {
        QTest::addColumn<double>("onServer");
        QTest::addColumn<bool>("sent");
        QTest::newRow("50.0005 already there") << 50.0005 << false;
        QTest::newRow("50.002 is another") << 50.002 << true;
    }
    void anAppliedPaymentIsNotSentAgain()
    {
        QFETCH(double, onServer);
        QFETCH(bool, sent);
        TicketsRig rig;
        VELNORA_AWAIT(rig.remote.addItem(3, 2, std::nullopt, {}, QString(), 2, 4)); // 120
        const TicketSnapshot loaded = goOffline(rig);
        VELNORA_AWAIT(rig.repository->payAmount(loaded.order->id, u"cash"_s, 50));
        goOnline(rig);
        VELNORA_AWAIT(rig.remote.payAmount(loaded.order->id, u"cash"_s, onServer));
        rig.remote.calls.clear();
        QCOMPARE(sync(rig), 1);
        QCOMPARE(rig.remote.count(u"pay "_s), sent ? 1 : 0);
        QCOMPARE(rig.remote.table(3).payments.size(), sent ? 2 : 1);
    }

    void twoEqualPaymentsBothArrive()
    {
        TicketsRig rig;
        VELNORA_AWAIT(rig.remote.addItem(3, 2, std::nullopt, {}, QString(), 2, 4));
        const TicketSnapshot loaded = goOffline(rig);
        VELNORA_AWAIT(rig.repository->payAmount(loaded.order->id, u"cash"_s, 50));
        VELNORA_AWAIT(rig.repository->payAmount(loaded.order->id, u"cash"_s, 50));
        goOnline(rig);
        QCOMPARE(sync(rig), 2);
        QCOMPARE(rig.remote.table(3).payments.size(), 2);
    }

    void rowsForATableWithoutAnOrderCountUnsent_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("payment") << u"ticket_pay_amount"_s
                                 << QByteArray(R"({"table_id":3,"payment_type":"cash","amount":5,"known_payment_ids":[]})");
        QTest::newRow("close") << u"ticket_close"_s << QByteArray(R"({"table_id":3})");
        QTest::newRow("meta") << u"ticket_meta"_s
                              << QByteArray(R"({"table_id":3,"person_count":2,"waiter_name":"Ali","note":""})");
    }
    void rowsForATableWithoutAnOrderCountUnsent()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, payload);
        TicketsRig rig;
        queueRaw(rig, type, payload);
        QCOMPARE(sync(rig), 1);
        QCOMPARE(rig.remote.calls, QStringList{u"show 3"_s});
        QVERIFY(rig.queue().isEmpty());
        QCOMPARE(rig.tables.states, QStringList{u"3 - 0 0"_s});
    }

    void aRefusalStopsEveryRunAtTheSameRow()
    {
        TicketsRig rig;
        VELNORA_AWAIT(rig.remote.addItem(3, 1, std::nullopt, {}, QString(), 2, 1));
        goOffline(rig);
        VELNORA_AWAIT(rig.repository->updateQuantity(100, 3));
        VELNORA_AWAIT(rig.repository->addItem(3, 2, std::nullopt, {}, QString(), 2));
        goOnline(rig);
        rig.remote.failOn.emplace(u"updateQuantity"_s,
                                  ScriptedTicketsRemote::Failure{ApiException(u"Miktar geçersiz."_s, 422)});
        for (int run = 1; run <= 2; ++run) {
            const auto outcome = awaitResult(rig.repository->syncPending());
            QCOMPARE(outcome.errorAs<ApiException>()->message, u"Miktar geçersiz."_s);
            QVERIFY(!rig.repository->isSyncing());
            const auto rows = rig.queue();
            QCOMPARE(rows.size(), 2);
            QCOMPARE(rows.at(0).attempts, run);
            QCOMPARE(rows.at(0).lastError, u"Miktar geçersiz."_s);
            QCOMPARE(rows.at(1).attempts, 0);
        }
        QCOMPARE(rig.remote.count(u"add "_s), 0);
    }

    void aConnectionFailureMidRunAnswersTheCountSoFar()
    {
        TicketsRig rig;
        VELNORA_AWAIT(rig.remote.addItem(3, 1, std::nullopt, {}, QString(), 2, 1));
        goOffline(rig);
        VELNORA_AWAIT(rig.repository->updateQuantity(100, 3));
        VELNORA_AWAIT(rig.repository->customizeItem(100, 11, {}, u"n"_s));
        VELNORA_AWAIT(rig.repository->updateQuantity(100, 4));
        goOnline(rig);
        rig.remote.failOn.emplace(u"customizeItem"_s,
                                  ScriptedTicketsRemote::Failure{ApiException(u"Bakımda"_s, 503), false});
        QCOMPARE(sync(rig), 1);
        auto rows = rig.queue();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).type, u"ticket_customize"_s);
        QCOMPARE(rows.at(0).attempts, 1);
        QCOMPARE(rig.remote.count(u"quantity "_s), 1);
        QCOMPARE(sync(rig), 2);
        QCOMPARE(rig.remote.table(3).items.at(0).quantity, 4);
        QCOMPARE(rig.remote.table(3).items.at(0).variantId, std::optional<qint64>(11));
    }

    void otherTypesAreLeftAlone()
    {
        TicketsRig rig;
        queueRaw(rig, u"print_job"_s, R"({"table_id":3})");
        queueRaw(rig, u"ticket_close"_s, R"({"table_id":3})");
        QCOMPARE(sync(rig), 1);
        QCOMPARE(rig.queueTypes(), QStringList{u"print_job"_s});
        QCOMPARE(rig.queue().at(0).attempts, 0);
    }

    void anUnknownTicketTypeIsARefusal()
    {
        TicketsRig rig;
        queueRaw(rig, u"ticket_split"_s, R"({"table_id":3})");
        const auto outcome = awaitResult(rig.repository->syncPending());
        QCOMPARE(outcome.errorAs<ApiException>()->message, u"Bilinmeyen çevrimdışı işlem: ticket_split"_s);
        QCOMPARE(rig.queue().at(0).attempts, 1);
    }

    void aMistypedPayloadFailsWithoutMarking()
    {
        TicketsRig rig;
        queueRaw(rig, u"ticket_close"_s, R"({"table_id":"3"})");
        const auto outcome = awaitResult(rig.repository->syncPending());
        QVERIFY(outcome.errorAs<JsonFormatError>());
        QCOMPARE(rig.queue().at(0).attempts, 0);
        QVERIFY(!rig.repository->isSyncing());
    }

    void aRefusedDeleteOfALineAlreadyGoneCounts_data()
    {
        QTest::addColumn<bool>("paid");
        QTest::newRow("gone") << false;
        QTest::newRow("paid line still there") << true;
    }
    void aRefusedDeleteOfALineAlreadyGoneCounts()
    {
        QFETCH(bool, paid);
        TicketsRig rig;
        VELNORA_AWAIT(rig.remote.addItem(3, 1, std::nullopt, {}, QString(), 2, 1));
        VELNORA_AWAIT(rig.remote.addItem(3, 2, std::nullopt, {}, QString(), 2, 1));
        goOffline(rig);
        VELNORA_AWAIT(rig.repository->deleteItem(100));
        goOnline(rig);
        if (paid)
            rig.remote.table(3).items[0].isPaid = true;
        else
            rig.remote.table(3).items.removeFirst(); // deleted before, its answer lost
        const auto outcome = awaitResult(rig.repository->syncPending());
        if (paid) {
            QCOMPARE(outcome.errorAs<ApiException>()->statusCode, std::optional<int>(422));
            QCOMPARE(rig.queue().size(), 1);
        } else {
            QCOMPARE(*outcome.value, 1);
            QVERIFY(rig.queue().isEmpty());
            QCOMPARE(productsOn(VELNORA_AWAIT(rig.repository->showTable(3))), QList<qint64>{2});
        }
    }

    void aRefusedDeleteWhoseCheckCannotReachTheServerEndsTheRun()
    {
        TicketsRig rig;
        VELNORA_AWAIT(rig.remote.addItem(3, 1, std::nullopt, {}, QString(), 2, 1));
        VELNORA_AWAIT(rig.remote.addItem(3, 2, std::nullopt, {}, QString(), 2, 1));
        goOffline(rig);
        VELNORA_AWAIT(rig.repository->deleteItem(100));
        goOnline(rig);
        rig.remote.table(3).items.removeFirst();
        rig.remote.failOn.emplace(u"showTable"_s, ScriptedTicketsRemote::Failure{networkFailure()});
        QCOMPARE(sync(rig), 0);
        QCOMPARE(rig.queue().at(0).attempts, 1);
    }

    // The add was applied but its answer lost; offline the line then changes or goes.
    void aLostAddAnswerThenAnOfflineChange_data()
    {
        QTest::addColumn<int>("change"); // 0 none, 1 quantity, 2 customization, 3 delete
        QTest::newRow("unchanged") << 0;
        QTest::newRow("quantity") << 1;
        QTest::newRow("customized") << 2;
        QTest::newRow("deleted") << 3;
    }
    void aLostAddAnswerThenAnOfflineChange()
    {
        QFETCH(int, change);
        TicketsRig rig;
        VELNORA_AWAIT(rig.remote.addItem(3, 2, std::nullopt, {}, QString(), 2, 1));
        goOffline(rig);
        const TicketSnapshot added = VELNORA_AWAIT(rig.repository->addItem(3, 1, std::nullopt, {21}, u"x"_s, 2));
        const qint64 localId = added.items.last().id;
        goOnline(rig);
        rig.remote.loseAnswerOf << u"addItem"_s;
        QCOMPARE(sync(rig), 0);
        QCOMPARE(rig.remote.table(3).items.size(), 2);
        QCOMPARE(objectMemberOrder(rig.queue().at(0).payload, {}).last(), u"sent"_s);

        rig.remote.failAll = networkFailure();
        if (change == 1)
            VELNORA_AWAIT(rig.repository->updateQuantity(localId, 3));
        else if (change == 2)
            VELNORA_AWAIT(rig.repository->customizeItem(localId, 11, {}, u"y"_s));
        else if (change == 3)
            VELNORA_AWAIT(rig.repository->deleteItem(localId));
        goOnline(rig);

        QCOMPARE(sync(rig), 1);
        QVERIFY(rig.queue().isEmpty());
        QCOMPARE(rig.remote.count(u"add "_s), 0);
        const QList<TicketItem> items = rig.remote.table(3).items;
        if (change == 3) {
            QCOMPARE(items.size(), 1);
            return;
        }
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(1).quantity, change == 1 ? 3 : 1);
        QCOMPARE(items.at(1).variantId, change == 2 ? std::optional<qint64>(11) : std::nullopt);
        QCOMPARE(items.at(1).note, change == 2 ? u"y"_s : u"x"_s);
    }

    // A change while the add is in flight keeps the row for the next run.
    void anOfflineChangeDuringASentAddIsReplayedNext()
    {
        TicketsRig rig;
        goOffline(rig);
        const TicketSnapshot added = VELNORA_AWAIT(rig.repository->addItem(3, 1, std::nullopt, {}, QString(), 2));
        goOnline(rig);
        rig.remote.holdCall = u"addItem"_s;
        rig.remote.hold.close();
        auto run = rig.repository->syncPending();
        QTRY_COMPARE(rig.remote.count(u"add "_s), 1);
        QCOMPARE(VELNORA_AWAIT(rig.repository->syncPending()), 0); // one run at a time

        rig.remote.failAll = networkFailure();
        VELNORA_AWAIT(rig.repository->updateQuantity(added.items.last().id, 2));
        goOnline(rig);
        rig.remote.hold.open();
        QCOMPARE(*awaitResult(std::move(run)).value, 0);
        QCOMPARE(rig.queue().size(), 1);
        QCOMPARE(sync(rig), 1);
        QCOMPARE(rig.remote.table(3).items.size(), 1);
        QCOMPARE(rig.remote.table(3).items.at(0).quantity, 2);
    }

    // A run held on an applied add; meanwhile, offline: the same add again, the same payment again,
    // the deletion of a line whose add is listed, a change of another.
    void editsDuringARunReachTheServerOnce()
    {
        TicketsRig rig;
        VELNORA_AWAIT(rig.remote.addItem(3, 2, std::nullopt, {}, QString(), 2, 4)); // line 100, 120
        const TicketSnapshot loaded = goOffline(rig);
        VELNORA_AWAIT(rig.repository->addItem(3, 1, std::nullopt, {}, QString(), 2));      // A
        const TicketSnapshot withB = VELNORA_AWAIT(rig.repository->addItem(3, 1, 11, {}, QString(), 2)); // B
        VELNORA_AWAIT(rig.repository->payAmount(loaded.order->id, u"cash"_s, 20));
        const qint64 lineB = withB.items.last().id;
        goOnline(rig);

        rig.remote.holdCall = u"addItem"_s;
        rig.remote.hold.close();
        auto run = rig.repository->syncPending();
        QTRY_COMPARE(rig.remote.count(u"add "_s), 1);

        rig.remote.failAll = networkFailure();
        VELNORA_AWAIT(rig.repository->addItem(3, 1, std::nullopt, {}, QString(), 2)); // same as A
        VELNORA_AWAIT(rig.repository->payAmount(loaded.order->id, u"cash"_s, 20));   // same payment
        VELNORA_AWAIT(rig.repository->deleteItem(lineB));                             // B's add still listed
        VELNORA_AWAIT(rig.repository->updateQuantity(100, 5));                        // another line
        goOnline(rig);
        rig.remote.hold.open();
        const auto first = awaitResult(std::move(run));
        QVERIFY(first.value);
        QCOMPARE(sync(rig) + *first.value, 5);
        QVERIFY(rig.queue().isEmpty());

        const TicketSnapshot server = rig.remote.table(3);
        QCOMPARE(productsOn(server), (QList<qint64>{2, 1, 1}));
        QCOMPARE(server.items.at(0).quantity, 5);
        QCOMPARE(server.payments.size(), 2);
    }

    void theNewIdsReachLaterAddsOfTheTableOnly()
    {
        TicketsRig rig;
        goOffline(rig);
        serveOpenTicket(rig, 4); // line 100 on table 4
        VELNORA_AWAIT(rig.repository->addItem(3, 1, std::nullopt, {}, QString(), 2));
        VELNORA_AWAIT(rig.repository->addItem(4, 1, std::nullopt, {}, QString(), 2));
        VELNORA_AWAIT(rig.repository->addItem(3, 1, std::nullopt, {}, QString(), 2));
        goOnline(rig);
        rig.remote.before = [](const QString &call) -> std::optional<ApiException> {
            if (call.startsWith(u"add 4"_s))
                return ApiException(u"Ürün satışta değil."_s, 422);
            return std::nullopt;
        };
        QVERIFY(awaitResult(rig.repository->syncPending()).errorAs<ApiException>());
        const auto rows = rig.queue();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rig.payload(0).value(u"known_item_ids"_s).toArray(), QJsonArray{100});
        QCOMPARE(rig.payload(1).value(u"known_item_ids"_s).toArray(), QJsonArray{101});
        QCOMPARE(objectMemberOrder(rows.at(1).payload, {}).last(), u"known_item_ids"_s);
    }

    void prepareStopsAtAConnectionFailure()
    {
        struct FailingSecond : ScriptedTicketsRemote {
            QCoro::Task<TicketSnapshot> showTable(qint64 tableId) override
            {
                if (tableId == 12)
                    throw networkFailure();
                if (tableId == 11 && refuseFirst)
                    throw ApiException(u"Masa yok."_s, 404);
                co_return co_await ScriptedTicketsRemote::showTable(tableId);
            }
            bool refuseFirst = false;
        };
        TestEnvironment env;
        LocalDatabase database(env.root() + u"/db.sqlite"_s);
        VELNORA_AWAIT(database.setActiveScope(5));
        FailingSecond remote;
        RecordingTablesRepository tables(database);
        OfflineFirstTicketsRepository repository(database, remote, tables);

        VELNORA_AWAIT(repository.prepareOfflineData({11, 12, 13, 14, 15}));
        QCOMPARE(remote.calls, QStringList{u"show 11"_s});
        QVERIFY(VELNORA_AWAIT(database.readCache(5, u"ticket:11"_s)));

        remote.calls.clear();
        remote.refuseFirst = true;
        VELNORA_AWAIT(repository.prepareOfflineData({11, 13}));
        QCOMPARE(remote.calls, (QStringList{u"show 13"_s, u"history"_s, u"report last_7"_s}));
    }

private:
    static void serveOpenTicket(TicketsRig &rig, qint64 tableId)
    {
        const bool offline = rig.remote.failAll.has_value();
        rig.remote.failAll.reset();
        VELNORA_AWAIT(rig.remote.addItem(tableId, 2, std::nullopt, {}, QString(), 2, 1));
        VELNORA_AWAIT(rig.repository->showTable(tableId));
        if (offline)
            rig.remote.failAll = networkFailure();
    }
};

QTEST_MAIN(TestOfflineTicketReplay)
#include "tst_offline_ticket_replay.moc"
