/*
 * Drives a TicketController against a fake repository and checks which calls it sends, which
 * snapshot it shows and how its undo and redo stacks move. Tests mostly start from a Rig, which is
 * already loaded and has an empty call log, then wait for each operation to finish and compare
 * snapshot, stacks, error text and logged calls. The fake is steered in three ways: its ticket is
 * edited directly, its before hook throws, and its gate holds calls open. A held call has to be
 * started after the gate closes and awaited after it opens again.
 */
#include "../fake_tickets_repository.h"
#include "await_result.h"

#include "features/tables/presentation/ticket_controller.h"
#include "test_main.h"

#include <QSignalSpy>
#include <QtTest>

#include <stdexcept>

using namespace velnora;
using namespace velnora::test;

namespace {

// Takes over the task, waits for it to finish and hands back its bool. The result is dereferenced,
// so the task has to produce a value.
bool run(QCoro::Task<bool> task)
{
    return *awaitResult(std::move(task)).value;
}

// Keeps the order of the snapshot's lines, so comparing two results also checks their order.
QList<qint64> lineIds(const TicketSnapshot &snapshot)
{
    QList<qint64> ids;
    for (const TicketItem &line : snapshot.items)
        ids << line.id;
    return ids;
}

// A loaded controller over an open order with one line (id 100, product 1, two units).
struct Rig {
    // The repository is declared before the controller because the controller is constructed with
    // it; members are destroyed in reverse, so the controller goes first.
    FakeTicketsRepository repository;
    // The 3 comes back as t3 in the logged add calls.
    TicketController controller{repository, 3};

    explicit Rig(bool withLine = true)
    {
        // This 2 is the pc2 that restores later send, since the snapshots they go back to hold it.
        repository.openOrder(2);
        if (withLine)
            repository.appendLine(1, 2);
        repository.total();
        awaitResult(controller.load());
        // Setup calls are dropped from the log, so a test can compare the whole list with what it
        // triggered itself.
        repository.calls.clear();
    }
};

using Operation = std::function<QCoro::Task<bool>(TicketController &)>;

} // namespace

// Lets a std::function travel through a test data column and QFETCH. The macro specializes a Qt
// template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Operation)

class TestTicketController : public QObject {
    Q_OBJECT
private slots:
    // An ApiException shows its own text to the user, while another exception is replaced by a
    // fixed message.
    void loadKeepsTheEarlierSnapshotOnFailure_data()
    {
        QTest::addColumn<bool>("apiError");
        QTest::addColumn<QString>("message");
        QTest::newRow("server refusal") << true << u"Masa bulunamadı."_s;
        QTest::newRow("other error") << false << u"Adisyon alınamadı."_s;
    }
    void loadKeepsTheEarlierSnapshotOnFailure()
    {
        QFETCH(bool, apiError);
        QFETCH(QString, message);
        Rig rig;
        // A copy, not a reference, so that the comparison after the failed load is against the old
        // content.
        const TicketSnapshot before = *rig.controller.snapshot();
        rig.repository.before = [&](const QString &) {
            if (apiError)
                throw ApiException(u"Masa bulunamadı."_s, 404);
            throw std::runtime_error("broken");
        };
        QSignalSpy changed(&rig.controller, &TicketController::changed);
        awaitResult(rig.controller.load());
        QCOMPARE(rig.controller.status(), TicketLoadStatus::error);
        QCOMPARE(rig.controller.errorMessage(), std::optional<QString>(message));
        QCOMPARE(*rig.controller.snapshot(), before);
        QCOMPARE(changed.count(), 2); // loading, then error
        // With the hook empty the next load succeeds, which must also clear the error text left by
        // the failed one.
        rig.repository.before = {};
        awaitResult(rig.controller.load());
        QCOMPARE(rig.controller.status(), TicketLoadStatus::loaded);
        QVERIFY(!rig.controller.errorMessage());
    }

    // A load is not refused while a change is running: both calls are held at the gate and both
    // finish once it opens.
    void loadRunsWhileBusy()
    {
        Rig rig;
        // Closed before the add starts, so the add stays unfinished and the controller stays busy.
        rig.repository.gate.close();
        auto adding = rig.controller.addItem(2, 1, std::nullopt);
        QVERIFY(rig.controller.isBusy());
        QVERIFY(!rig.controller.canUndo() && !rig.controller.canRedo());
        auto loading = rig.controller.load();
        QCOMPARE(rig.controller.status(), TicketLoadStatus::loading);
        // Calls are logged when they are made, not when they are answered, so the held add and the
        // held load both count.
        QCOMPARE(rig.repository.calls.size(), 2);
        rig.repository.gate.open();
        QVERIFY(run(std::move(adding)));
        awaitResult(std::move(loading));
        // One line from the Rig plus the one added.
        QCOMPARE(rig.controller.snapshot()->items.size(), 2);
    }

    // Each add pushes the snapshot it replaces. The 31 adds push seen[0] to seen[30]; with a limit
    // of 30 the oldest, seen[0], drops out, so the stack runs from seen[1] to seen[30]. The
    // current state, seen[31], is not on it.
    void thirtyOneChangesKeepTheThirtyNewest()
    {
        Rig rig(false);
        QList<TicketSnapshot> seen{*rig.controller.snapshot()};
        for (int i = 0; i < 31; ++i) {
            QVERIFY(run(rig.controller.addItem(2, 1, std::nullopt)));
            seen << *rig.controller.snapshot();
        }
        QCOMPARE(rig.controller.undoStack().size(), 30);
        QCOMPARE(rig.controller.undoStack().first(), seen.at(1));
        QCOMPARE(rig.controller.undoStack().last(), seen.at(30));
    }

    // The first four rows change lines and must record a step; order information, payments,
    // closing and transfer must leave both stacks alone.
    void onlyLineChangesRecordHistory_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<bool>("records");
        // The explicit Operation wrapper is needed because a data cell must have exactly the type
        // of its column, and a lambda has its own type.
        QTest::newRow("add") << Operation([](TicketController &c) { return c.addItem(2, 2, 7); }) << true;
        QTest::newRow("quantity") << Operation([](TicketController &c) {
            return c.quantity(c.snapshot()->items.first(), 5);
        }) << true;
        QTest::newRow("customize") << Operation([](TicketController &c) {
            return c.customize(c.snapshot()->items.first(), u"az"_s, {21}, std::nullopt);
        }) << true;
        QTest::newRow("delete") << Operation([](TicketController &c) {
            return c.deleteItem(c.snapshot()->items.first());
        }) << true;
        QTest::newRow("meta") << Operation([](TicketController &c) { return c.updateMeta(u"pencere"_s, 3, u"Ayşe"_s); })
                              << false;
        QTest::newRow("pay amount") << Operation([](TicketController &c) { return c.payAmount(u"cash"_s, 5); })
                                    << false;
        QTest::newRow("pay items") << Operation([](TicketController &c) {
            return c.payItems(u"credit_card"_s, {{c.snapshot()->items.first().id, 1}});
        }) << false;
        QTest::newRow("close") << Operation([](TicketController &c) { return c.close(); }) << false;
        QTest::newRow("transfer") << Operation([](TicketController &c) { return c.transfer(9); }) << false;
    }
    void onlyLineChangesRecordHistory()
    {
        QFETCH(Operation, operation);
        QFETCH(bool, records);
        Rig rig;
        // One entry on each stack: add, add, undo.
        QVERIFY(run(rig.controller.addItem(2, 2, std::nullopt)));
        QVERIFY(run(rig.controller.addItem(2, 2, std::nullopt)));
        QVERIFY(run(rig.controller.undo()));
        const QList<TicketSnapshot> undoBefore = rig.controller.undoStack();
        const QList<TicketSnapshot> redoBefore = rig.controller.redoStack();
        QCOMPARE(undoBefore.size(), 1);
        QCOMPARE(redoBefore.size(), 1);
        // With S0 as the loaded ticket, the two adds give S1 and S2, and the undo returns to S1,
        // leaving undo [S0] and redo [S2]. A recording operation must push S1 and empty redo.
        const TicketSnapshot previous = *rig.controller.snapshot();

        QVERIFY(run(operation(rig.controller)));
        if (records) {
            QCOMPARE(rig.controller.undoStack().size(), 2);
            QCOMPARE(rig.controller.undoStack().last(), previous);
            QVERIFY(rig.controller.redoStack().isEmpty());
        } else {
            // An operation that records nothing must not drop redo steps either, so both stacks
            // are compared in full, not just by size.
            QCOMPARE(rig.controller.undoStack(), undoBefore);
            QCOMPARE(rig.controller.redoStack(), redoBefore);
        }
    }

    // Without a loaded snapshot there is no earlier state to go back to, so the add succeeds but
    // pushes nothing. Its answer alone brings the controller to loaded.
    void aChangeBeforeTheFirstLoadRecordsNothing()
    {
        FakeTicketsRepository repository;
        TicketController controller(repository, 3);
        QVERIFY(run(controller.addItem(4, 1, std::nullopt)));
        QVERIFY(controller.undoStack().isEmpty());
        QCOMPARE(controller.status(), TicketLoadStatus::loaded);
        // The log shows the first argument as pc4 and the second as p1; the absent third one
        // becomes v-.
        QCOMPARE(repository.calls, QStringList{u"add t3 p1 v- o[] n'' pc4 q1"_s});
    }

    void refusalsNotifyNobody_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<bool>("whileBusy"); // else without an order
        const QList<std::pair<const char *, Operation>> orderBound{
            {"meta", [](TicketController &c) { return c.updateMeta(u"x"_s, 2, u"y"_s); }},
            {"pay amount", [](TicketController &c) { return c.payAmount(u"cash"_s, 5); }},
            {"pay items", [](TicketController &c) { return c.payItems(u"cash"_s, {{100, 1}}); }},
            {"close", [](TicketController &c) { return c.close(); }},
            {"transfer", [](TicketController &c) { return c.transfer(9); }},
        };
        // Each of these five gives two rows, one with a change in progress and one without an
        // order, because both conditions must refuse it.
        for (const auto &[name, operation] : orderBound) {
            QTest::addRow("busy: %s", name) << operation << true;
            QTest::addRow("no order: %s", name) << operation << false;
        }
        QTest::newRow("busy: add") << Operation([](TicketController &c) { return c.addItem(2, 1, std::nullopt); })
                                   << true;
        // Reads the first line of the snapshot, which the setup without an order leaves empty, so
        // this row exists for the busy case alone.
        QTest::newRow("busy: delete") << Operation([](TicketController &c) {
            return c.deleteItem(c.snapshot()->items.first());
        }) << true;
        QTest::newRow("busy: undo") << Operation([](TicketController &c) { return c.undo(); }) << true;
        QTest::newRow("busy: redo") << Operation([](TicketController &c) { return c.redo(); }) << true;
    }
    void refusalsNotifyNobody()
    {
        QFETCH(Operation, operation);
        QFETCH(bool, whileBusy);
        Rig rig;
        // Declared outside the branch so that the held task lives until the gate is opened at the
        // end.
        std::optional<QCoro::Task<bool>> running;
        if (whileBusy) {
            // Stacks on both sides, an error text left by a failure, then a change held open.
            QVERIFY(run(rig.controller.addItem(2, 1, std::nullopt)));
            QVERIFY(run(rig.controller.addItem(2, 1, std::nullopt)));
            QVERIFY(run(rig.controller.undo()));
            rig.repository.gate.close();
            running = rig.controller.quantity(rig.controller.snapshot()->items.first(), 4);
            QVERIFY(rig.controller.isBusy());
        } else {
            // The order and lines are removed on the fake's side; the controller learns of it
            // through the load that follows.
            rig.repository.ticket.order.reset();
            rig.repository.ticket.items.clear();
            awaitResult(rig.controller.load());
            // Makes one add fail so that an error text is present, which the refused operation
            // must then leave unchanged.
            rig.repository.before = [](const QString &) { throw ApiException(u"Reddedildi."_s, 422); };
            QVERIFY(!run(rig.controller.addItem(2, 1, std::nullopt)));
            // Removed again, so that a false result below comes from the controller's own refusal
            // and not from a throwing repository.
            rig.repository.before = {};
        }
        const std::optional<QString> error = rig.controller.errorMessage();
        const int callsBefore = int(rig.repository.calls.size());
        // Created after the setup, so signals from the preparing operations are not counted.
        QSignalSpy changed(&rig.controller, &TicketController::changed);

        // In the busy rows the gate is still closed, so the refusal has to be decided before the
        // repository is reached.
        QVERIFY(!run(operation(rig.controller)));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(rig.controller.errorMessage(), error);
        QCOMPARE(rig.repository.calls.size(), callsBefore);
        if (running) {
            // The held change must still succeed, which shows that the refused operation did not
            // disturb it.
            rig.repository.gate.open();
            QVERIFY(run(std::move(*running)));
        }
    }

    void orderBoundOperationsSendTheOrderAndUnitsInOrder()
    {
        Rig rig;
        rig.repository.appendLine(2, 1);
        awaitResult(rig.controller.load());
        // The lines are given as 101 then 100, against their order on the ticket, to show that the
        // pairs are sent as the caller lists them.
        QVERIFY(run(rig.controller.payItems(u"multinet"_s, {{101, 1}, {100, 2}})));
        QVERIFY(run(rig.controller.updateMeta(u"cam kenarı"_s, 5, u"Mehmet"_s)));
        // The first logged call belongs to the load above, so the comparison starts at index 1.
        QCOMPARE(rig.repository.calls.mid(1), (QStringList{u"pay items 500 multinet 101:1,100:2"_s,
                                                           u"meta 500 pc5 w'Mehmet' n'cam kenarı'"_s}));
    }

    void aFailedChangeKeepsEverything_data()
    {
        QTest::addColumn<bool>("apiError");
        QTest::addColumn<QString>("message");
        QTest::newRow("server refusal") << true << u"Ürün bulunamadı."_s;
        QTest::newRow("other error") << false << u"Adisyon işlemi tamamlanamadı."_s;
    }
    void aFailedChangeKeepsEverything()
    {
        QFETCH(bool, apiError);
        QFETCH(QString, message);
        Rig rig;
        QVERIFY(run(rig.controller.addItem(2, 1, std::nullopt)));
        awaitResult(rig.controller.load());
        // Changes the fake's ticket without the controller knowing. If a failed change took over
        // the server's state, the snapshot comparison below would show the new note.
        rig.repository.ticket.order->note = u"sunucuda değişti"_s;
        rig.repository.before = [&](const QString &) {
            if (apiError)
                throw ApiException(u"Ürün bulunamadı."_s, 404);
            throw std::runtime_error("broken");
        };
        const TicketSnapshot before = *rig.controller.snapshot();
        const QList<TicketSnapshot> undo = rig.controller.undoStack();
        QVERIFY(!run(rig.controller.quantity(before.items.first(), 9)));
        QCOMPARE(rig.controller.errorMessage(), std::optional<QString>(message));
        QCOMPARE(*rig.controller.snapshot(), before);
        QCOMPARE(rig.controller.undoStack(), undo);
        QVERIFY(!rig.controller.isBusy());
    }

    // The undo goes back to an empty ticket by deleting the line. The redo cannot revive it, so it
    // adds an equal line, which gets a new id.
    void undoOfTheOnlyAddDeletesItAndRedoAddsItAgain()
    {
        Rig rig(false);
        QVERIFY(run(rig.controller.addItem(2, 1, std::nullopt)));
        const qint64 added = rig.controller.snapshot()->items.first().id;
        rig.repository.calls.clear();

        QVERIFY(run(rig.controller.undo()));
        QVERIFY(rig.controller.snapshot()->items.isEmpty());
        QVERIFY(!rig.controller.canUndo());
        QVERIFY(rig.controller.canRedo());
        QVERIFY(run(rig.controller.redo()));
        QCOMPARE(rig.repository.calls,
                 (QStringList{u"delete %1"_s.arg(added), u"add t3 p1 v- o[] n'' pc2 q1"_s}));
        QCOMPARE(rig.controller.snapshot()->items.size(), 1);
        QVERIFY(rig.controller.snapshot()->items.first().id != added);
        QVERIFY(rig.controller.canUndo());
        QVERIFY(!rig.controller.canRedo());
    }

    void restoreAddsALineAgainWithItsFields()
    {
        Rig rig;
        QVERIFY(run(rig.controller.customize(rig.controller.snapshot()->items.first(), u"buzlu"_s, {22, 21}, 11)));
        QVERIFY(run(rig.controller.quantity(rig.controller.snapshot()->items.first(), 3)));
        QVERIFY(run(rig.controller.deleteItem(rig.controller.snapshot()->items.first())));
        // Records no step of its own, yet the next undo must reverse it: the target snapshot still
        // holds pc2 and empty texts, so a meta call follows the add.
        QVERIFY(run(rig.controller.updateMeta(u"kapı yanı"_s, 6, u"Ali"_s)));
        rig.repository.calls.clear();

        // Back before the deletion: the line comes again, whole, and the order information goes back.
        QVERIFY(run(rig.controller.undo()));
        QCOMPARE(rig.repository.calls,
                 (QStringList{u"add t3 p1 v11 o[22,21] n'buzlu' pc2 q3"_s, u"meta 500 pc2 w'' n''"_s}));
        const TicketItem line = rig.controller.snapshot()->items.first();
        QCOMPARE(line.quantity, 3);
        QCOMPARE(line.note, u"buzlu"_s);
        QCOMPARE(line.variantId, std::optional<qint64>(11));
        QCOMPARE(line.optionIds, (QList<qint64>{22, 21}));

        // Back before the quantity change: the line held then had another id, so it comes again.
        rig.repository.calls.clear();
        QVERIFY(run(rig.controller.undo()));
        QCOMPARE(rig.repository.calls,
                 (QStringList{u"delete %1"_s.arg(line.id), u"add t3 p1 v11 o[22,21] n'buzlu' pc2 q2"_s}));

        // Forward again twice: three units, then no line.
        QVERIFY(run(rig.controller.redo()));
        QCOMPARE(rig.controller.snapshot()->items.size(), 1);
        QCOMPARE(rig.controller.snapshot()->items.first().quantity, 3);
        QVERIFY(run(rig.controller.redo()));
        QVERIFY(rig.controller.snapshot()->items.isEmpty());
    }

    void optionsInAnotherOrderNeedNoCustomization()
    {
        Rig rig;
        QVERIFY(run(rig.controller.customize(rig.controller.snapshot()->items.first(), QString(), {22, 21}, std::nullopt)));
        QVERIFY(run(rig.controller.quantity(rig.controller.snapshot()->items.first(), 5)));
        rig.repository.ticket.items.first().optionIds = {21, 22}; // the server keeps them sorted
        awaitResult(rig.controller.load());
        rig.repository.calls.clear();
        QVERIFY(run(rig.controller.undo()));
        QCOMPARE(rig.repository.calls, QStringList{u"quantity 100 2"_s});
    }

    void restoreWithoutAnOrderAddsForOnePerson()
    {
        // A snapshot with lines but no order, as a cache may hold it.
        Rig rig;
        // The lines stay while the order goes, so the snapshot recorded by the deletion has no
        // person count to take over. The add then falls back to pc1, and no meta call is sent.
        rig.repository.ticket.order.reset();
        awaitResult(rig.controller.load());
        QVERIFY(run(rig.controller.deleteItem(rig.controller.snapshot()->items.first())));
        rig.repository.calls.clear();
        QVERIFY(run(rig.controller.undo()));
        QCOMPARE(rig.repository.calls, QStringList{u"add t3 p1 v- o[] n'' pc1 q2"_s});
    }

    // The undo target is the empty ticket, so all three lines would have to go. Deletion runs from
    // the last line to the first: ids[2] and ids[1] are deleted, then the paid ids[0] stops the
    // restore without a call for it.
    void restoreStopsAtAPaidLine()
    {
        Rig rig(false);
        QVERIFY(run(rig.controller.addItem(2, 1, std::nullopt)));
        const qint64 paid = rig.controller.snapshot()->items.first().id;
        // Another terminal adds two lines and takes the first one's payment.
        rig.repository.appendLine(2);
        rig.repository.appendLine(1);
        rig.repository.line(paid)->isPaid = true;
        awaitResult(rig.controller.load());
        const QList<qint64> ids = lineIds(*rig.controller.snapshot());
        const TicketSnapshot target = rig.controller.undoStack().last();
        rig.repository.calls.clear();

        QSignalSpy changed(&rig.controller, &TicketController::changed);
        QVERIFY(!run(rig.controller.undo()));
        QCOMPARE(rig.controller.errorMessage(), std::optional<QString>(u"Ödenmiş ürünlerde geri alma yapılamaz."_s));
        QCOMPARE(rig.repository.calls, (QStringList{u"delete %1"_s.arg(ids[2]), u"delete %1"_s.arg(ids[1])}));
        // A restore that did not finish keeps its step on the undo stack and puts nothing on the
        // redo stack.
        QCOMPARE(rig.controller.undoStack(), QList<TicketSnapshot>{target});
        QVERIFY(rig.controller.redoStack().isEmpty());
        QVERIFY(!rig.controller.isBusy());
        // Two signals cover the whole undo; the two answered deletions do not add signals of their
        // own.
        QCOMPARE(changed.count(), 2);
        // The lines already deleted are gone from the shown ticket too.
        QCOMPARE(lineIds(*rig.controller.snapshot()), QList<qint64>{paid});
        QCOMPARE(*rig.controller.snapshot(), rig.repository.ticket);
    }

    // A restore consists of several calls and is not rolled back when one fails. The snapshot must
    // then match the last answer received, or stay as loaded if the first call already failed.
    void aFailedRestoreShowsTheLastAnsweredTicket_data()
    {
        QTest::addColumn<int>("failingCall"); // index among the restore's calls
        QTest::addColumn<bool>("apiError");
        QTest::addColumn<QString>("message");
        QTest::newRow("first step, refusal") << 0 << true << u"Sunucu meşgul."_s;
        QTest::newRow("second step, refusal") << 1 << true << u"Sunucu meşgul."_s;
        QTest::newRow("second step, other error") << 1 << false << u"Geri alma işlemi tamamlanamadı."_s;
    }
    void aFailedRestoreShowsTheLastAnsweredTicket()
    {
        QFETCH(int, failingCall);
        QFETCH(bool, apiError);
        QFETCH(QString, message);
        Rig rig;
        TicketController &controller = rig.controller;
        QVERIFY(run(controller.addItem(2, 2, std::nullopt)));
        // Two lines more from another terminal: the undo needs three deletions.
        rig.repository.appendLine(2);
        rig.repository.appendLine(2);
        awaitResult(controller.load());
        const TicketSnapshot loaded = *controller.snapshot();
        // Counting starts after the load, so index 0 is the first deletion of the undo.
        int seen = 0;
        rig.repository.before = [&](const QString &) {
            // Just the call with the chosen index throws; the others pass through to the fake and
            // are answered.
            if (seen++ != failingCall)
                return;
            if (apiError)
                throw ApiException(u"Sunucu meşgul."_s, 503);
            throw std::runtime_error("broken");
        };
        const TicketSnapshot target = controller.undoStack().last();

        QVERIFY(!run(controller.undo()));
        QCOMPARE(controller.errorMessage(), std::optional<QString>(message));
        QCOMPARE(controller.undoStack().last(), target);
        QVERIFY(controller.redoStack().isEmpty());
        if (failingCall == 0) {
            QCOMPARE(*controller.snapshot(), loaded);
        } else {
            // Four lines were loaded: one from the Rig, one added and two from elsewhere. Failing
            // at index 1 means one deletion was answered, so three remain.
            QCOMPARE(controller.snapshot()->items.size(), loaded.items.size() - 1);
            QCOMPARE(*controller.snapshot(), rig.repository.ticket);
        }
    }

    // The controller neither refuses zero nor turns it into a delete call; what it means is left
    // to the repository.
    void quantityZeroIsPassedOn()
    {
        Rig rig;
        QVERIFY(run(rig.controller.quantity(rig.controller.snapshot()->items.first(), 0)));
        QCOMPARE(rig.repository.calls, QStringList{u"quantity 100 0"_s});
    }
};

// The moc include comes after the class because a Q_OBJECT class defined in a source file needs
// its generated code compiled where the full definition is visible.
VELNORA_TEST_MAIN(TestTicketController)
#include "tst_ticket_controller.moc"
