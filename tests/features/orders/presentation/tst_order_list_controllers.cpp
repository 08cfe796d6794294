/*
 * Checks how the active, past and returned order lists load, change and fail, by driving their
 * controllers against a fake repository. The fake answers from lists that each test fills, records
 * its requests as strings in calls, and throws the exceptions put into failures under a request's
 * name. Between hold() and release() a request stays unanswered, which lets a test look at a
 * controller in the middle of a load or a status change. Cases shared by the three lists run once
 * per kind through AnyList; the others build one controller directly.
 */
#include "core/json/json_format_error.h"
#include "core/network/api_exception.h"
#include "features/orders/presentation/active_orders_controller.h"
#include "features/orders/presentation/past_orders_controller.h"
#include "features/orders/presentation/returns_controller.h"

#include "await_result.h"
#include "fake_orders_repository.h"
#include "test_main.h"

#include <QSignalSpy>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

// The code follows from the id, so order(7) carries "TY-7". Tests tell orders apart by id alone.
OrderPreview order(qint64 id, OrderPreviewStatus status = OrderPreviewStatus::waiting)
{
    OrderPreview o;
    o.id = id;
    o.code = u"TY-%1"_s.arg(id);
    o.status = status;
    return o;
}

// Keeps the sequence and any duplicates, so a comparison with the result also checks the order of
// the list.
QList<qint64> idsOf(const QList<OrderPreview> &orders)
{
    QList<qint64> ids;
    for (const OrderPreview &o : orders)
        ids.append(o.id);
    return ids;
}

// One of the three lists, for the cases they share.
struct AnyList {
    std::unique_ptr<FeatureController> controller;
    // Name of the list's request in repository.calls and its key in repository.failures. It can
    // differ from the kind: "past" goes with "history".
    QString source;
    QString failureText;
    // Points into the repository given to makeList and owns nothing, so the repository has to
    // outlive the AnyList. Tests fill it before they load.
    QList<OrderPreview> *answer = nullptr;

    const QList<OrderPreview> &orders() const
    {
        // The active controller is asked for first because the cast below is unchecked: it holds
        // for past and returns controllers alone, the other types makeList creates. A fourth kind
        // of another type would need its own branch here and in the two getters below.
        if (auto *active = qobject_cast<ActiveOrdersController *>(controller.get()))
            return active->orders();
        return static_cast<OrderListController *>(controller.get())->orders();
    }
    bool isLoading() const
    {
        if (auto *active = qobject_cast<ActiveOrdersController *>(controller.get()))
            return active->isLoading();
        return static_cast<OrderListController *>(controller.get())->isLoading();
    }
    std::optional<QString> errorMessage() const
    {
        if (auto *active = qobject_cast<ActiveOrdersController *>(controller.get()))
            return active->errorMessage();
        return static_cast<OrderListController *>(controller.get())->errorMessage();
    }
};

// Any kind other than "active" and "past" gives the returns list, so a misspelt kind is not
// reported. The controller works on the repository passed in, which must be declared before the
// AnyList in each test.
AnyList makeList(const QString &kind, FakeOrdersRepository &repository)
{
    if (kind == u"active")
        return {std::make_unique<ActiveOrdersController>(repository), u"active"_s,
                ActiveOrdersController::loadFailedText, &repository.activeOrders};
    if (kind == u"past")
        return {std::make_unique<PastOrdersController>(repository), u"history"_s, PastOrdersController::loadFailedText,
                &repository.historyOrders};
    return {std::make_unique<ReturnsController>(repository), u"returns"_s, ReturnsController::loadFailedText,
            &repository.returnOrders};
}

} // namespace

class TestOrderListControllers : public QObject {
    Q_OBJECT

private:
    // Not a slot, so Qt Test does not run it as a test of its own; the _data slots call it to get
    // one row per list.
    void kinds()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("active") << u"active"_s;
        QTest::newRow("past") << u"past"_s;
        QTest::newRow("returns") << u"returns"_s;
    }

private slots:
    void aSecondLoadReturnsAtOnce_data() { kinds(); }
    void aSecondLoadReturnsAtOnce()
    {
        QFETCH(QString, kind);
        FakeOrdersRepository repository;
        AnyList list = makeList(kind, repository);
        *list.answer = {order(1), order(2)};
        repository.hold();
        // The task runs up to its first wait as soon as it is created, so the controller is
        // already loading on the next line. The task is kept in a variable and awaited after
        // release().
        QCoro::Task<void> first = list.controller->load(true);
        QVERIFY(list.isLoading());
        awaitResult(list.controller->load()); // returns although the first one still waits
        QVERIFY(list.isLoading());
        // One recorded request for two loads: the second returned without asking the repository,
        // although the first was started with true and the second without an argument.
        QCOMPARE(repository.calls, QStringList{list.source});
        repository.release();
        awaitResult(std::move(first));
        QVERIFY(!list.isLoading());
        QCOMPARE(idsOf(list.orders()), (QList<qint64>{1, 2}));
    }

    void aFailedLoadKeepsTheList_data()
    {
        kinds();
    }
    void aFailedLoadKeepsTheList()
    {
        QFETCH(QString, kind);
        FakeOrdersRepository repository;
        AnyList list = makeList(kind, repository);
        *list.answer = {order(1)};
        awaitResult(list.controller->load());
        QVERIFY(!list.errorMessage());
        // A server message and a shape error alike give the fixed text.
        for (const std::exception_ptr &failure :
             {std::make_exception_ptr(ApiException(u"Sunucu mesajı"_s, 500)),
              std::make_exception_ptr(JsonFormatError("expected an object at data"))}) {
            repository.failures.insert(list.source, failure);
            // Made anew in each round, so the count of 2 further down belongs to a single failed
            // load and not to the rounds together.
            QSignalSpy changed(list.controller.get(), &ChangeNotifier::changed);
            awaitResult(list.controller->load());
            QCOMPARE(list.errorMessage(), std::optional<QString>(list.failureText));
            // Order 1 comes from the successful load before the loop; neither failure may empty
            // the list.
            QCOMPARE(idsOf(list.orders()), QList<qint64>{1});
            QVERIFY(!list.isLoading());
            QCOMPARE(changed.count(), 2);
        }
        repository.failures.clear();
        awaitResult(list.controller->load());
        // The next successful load takes the old error away, without a separate call to clear it.
        QVERIFY(!list.errorMessage());
    }

    void aLoadOvertakenByAReplacementIsDropped()
    {
        FakeOrdersRepository repository;
        repository.activeOrders = {order(1), order(2)};
        ActiveOrdersController controller(repository);
        repository.hold();
        QCoro::Task<void> load = controller.load();
        // Happens while the load is still held. The replacement raises the generation from 0 to 1,
        // and the answer with orders 1 and 2, which belongs to the older generation, must not
        // overwrite order 7.
        controller.replaceOrders({order(7)});
        QCOMPARE(controller.generation(), 1);
        // Created after the replacement so that its signal is not counted. The one signal left
        // comes from the overtaken load, which still has to end the loading state.
        QSignalSpy changed(&controller, &ChangeNotifier::changed);
        repository.release();
        awaitResult(std::move(load));
        QCOMPARE(idsOf(controller.orders()), QList<qint64>{7});
        QVERIFY(!controller.isLoading());
        QCOMPARE(changed.count(), 1);
    }

    // Statuses travel as int and are cast back in the test. sentCode is the code expected in the
    // request: 1 from waiting, 2 from preparing and also from ready.
    void statusChangeResults_data()
    {
        QTest::addColumn<int>("startStatus");
        QTest::addColumn<int>("answeredStatus");
        QTest::addColumn<bool>("removeFromActive");
        QTest::addColumn<int>("sentCode");
        QTest::addColumn<QList<qint64>>("remaining");
        using S = OrderPreviewStatus;
        QTest::newRow("accept keeps the order in place")
            << int(S::waiting) << int(S::preparing) << false << 1 << QList<qint64>{1, 2, 3};
        QTest::newRow("ready removes it") << int(S::preparing) << int(S::ready) << false << 2 << QList<qint64>{1, 3};
        // The answered status is the same as in the first row, where order 2 stays. Here
        // removeFromActive takes it out all the same.
        QTest::newRow("removal flag wins") << int(S::waiting) << int(S::preparing) << true << 1 << QList<qint64>{1, 3};
        QTest::newRow("a ready order asks for ready again")
            << int(S::ready) << int(S::completed) << false << 2 << QList<qint64>{1, 3};
    }
    void statusChangeResults()
    {
        QFETCH(int, startStatus);
        QFETCH(int, answeredStatus);
        QFETCH(bool, removeFromActive);
        QFETCH(int, sentCode);
        QFETCH(QList<qint64>, remaining);
        FakeOrdersRepository repository;
        // Order 2 sits between two others, so the result shows whether it kept its place, went
        // away, or moved.
        OrderPreview target = order(2, OrderPreviewStatus(startStatus));
        repository.activeOrders = {order(1), target, order(3)};
        OrderStatusResult result;
        result.order = target;
        result.order.status = OrderPreviewStatus(answeredStatus);
        // Differs from the listed order, so that the test can see the whole answered order
        // replacing the old one and not just its status.
        result.order.customer = u"Güncel Müşteri"_s;
        result.message = u"Sipariş kabul edildi."_s;
        result.removeFromActive = removeFromActive;
        repository.statusResult = result;
        ActiveOrdersController controller(repository);
        awaitResult(controller.load());

        QCOMPARE(*awaitResult(controller.updateStatus(target)).value, true);
        QCOMPARE(repository.calls.last(), u"status 2 %1 0"_s.arg(sentCode));
        QCOMPARE(idsOf(controller.orders()), remaining);
        QCOMPARE(controller.statusMessage(), std::optional<QString>(u"Sipariş kabul edildi."_s));
        // The status change raises the generation and the load before it does not, so a load
        // started before the change would count as outdated.
        QCOMPARE(controller.generation(), 1);
        QVERIFY(controller.busyOrderIds().isEmpty());
        if (remaining.contains(2)) {
            QCOMPARE(controller.orders().at(1).customer, u"Güncel Müşteri"_s);
            QCOMPARE(controller.orders().at(1).status, OrderPreviewStatus::preparing);
        }
    }

    void aBusyOrderRefusesASecondStatusChange()
    {
        FakeOrdersRepository repository;
        repository.activeOrders = {order(1), order(2)};
        ActiveOrdersController controller(repository);
        awaitResult(controller.load());
        repository.hold();
        QCoro::Task<bool> first = controller.updateStatus(order(1));
        QVERIFY(controller.isBusy(1));
        // Starts after the first change has marked order 1 as busy, so it measures the refused
        // call alone, which must return false without notifying.
        QSignalSpy changed(&controller, &ChangeNotifier::changed);
        QCOMPARE(*awaitResult(controller.updateStatus(order(1))).value, false);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(repository.calls.count(u"status 1 1 0"_s), 1);
        // The same order cannot be rejected meanwhile; another order can be changed.
        const auto busy = awaitResult(controller.reject(1, OrderRejection{u"x"_s, u"yoğun"_s, std::nullopt}));
        // A rejection hands its failure back to the caller as an exception in the result, whereas
        // a refused status change just gives false.
        const auto error = busy.errorAs<ApiException>();
        QVERIFY(error);
        QCOMPARE(error->message, u"Sipariş için başka bir işlem sürüyor."_s);
        // Neither a status code nor a network error: the controller made this refusal itself,
        // before any request went out.
        QVERIFY(!error->statusCode && !error->isNetworkError);
        QVERIFY(!repository.calls.contains(u"reject 1"_s));
        QCoro::Task<bool> other = controller.updateStatus(order(2));
        QVERIFY(controller.isBusy(2));
        // Lets both held changes go on. It has to come before the two awaits, which would
        // otherwise wait for answers that are still held.
        repository.release();
        QCOMPARE(*awaitResult(std::move(first)).value, true);
        QCOMPARE(*awaitResult(std::move(other)).value, true);
        QVERIFY(controller.busyOrderIds().isEmpty());
    }

    void aFailedStatusChangeSetsItsText_data()
    {
        QTest::addColumn<bool>("fromServer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("server message") << true << u"Sipariş bu duruma geçirilemez."_s;
        QTest::newRow("anything else") << false << u"Sipariş durumu güncellenemedi."_s;
    }
    void aFailedStatusChangeSetsItsText()
    {
        QFETCH(bool, fromServer);
        QFETCH(QString, expected);
        FakeOrdersRepository repository;
        repository.activeOrders = {order(1)};
        ActiveOrdersController controller(repository);
        awaitResult(controller.load());
        // In the server row the expected text is itself the exception's message, so the test shows
        // it passing through unchanged. The shape error has a different message, which must give
        // way to the fixed text.
        repository.failures.insert(u"status"_s, fromServer ? std::make_exception_ptr(ApiException(expected, 409))
                                                           : std::make_exception_ptr(JsonFormatError("no order")));
        QCOMPARE(*awaitResult(controller.updateStatus(order(1))).value, false);
        QCOMPARE(controller.errorMessage(), std::optional<QString>(expected));
        QVERIFY(!controller.statusMessage());
        QVERIFY(!controller.isBusy(1));
        QCOMPARE(idsOf(controller.orders()), QList<qint64>{1});
    }

    void rejectionDropsTheOrderOrPassesTheFailure()
    {
        FakeOrdersRepository repository;
        repository.activeOrders = {order(1), order(2)};
        ActiveOrdersController controller(repository);
        awaitResult(controller.load());
        const OrderRejection rejection{u"out_of_stock"_s, u"Künefe bitti"_s, u"64"_s};

        repository.fail(u"reject"_s, u"Eksik ürünü seçin."_s);
        const auto refused = awaitResult(controller.reject(2, rejection));
        QCOMPARE(refused.errorAs<ApiException>()->message, u"Eksik ürünü seçin."_s);
        QVERIFY(!controller.isBusy(2));
        // Unlike a failed status change, a failed rejection leaves the controller's own error text
        // unset; the caller gets it and has to show it.
        QVERIFY(!controller.errorMessage());
        QCOMPARE(idsOf(controller.orders()), (QList<qint64>{1, 2}));

        repository.failures.clear();
        QVERIFY(!awaitResult(controller.reject(2, rejection)).error);
        QCOMPARE(idsOf(controller.orders()), QList<qint64>{1});
        QCOMPARE(repository.rejections.last(), rejection);
        // Two attempts but one step: the refused rejection did not count as a change of the list.
        QCOMPARE(controller.generation(), 1);
    }

    // Rows may name "active" or "past" only, because the test casts any kind but "active" to
    // PastOrdersController.
    void markPrinted_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("fails");
        QTest::newRow("active recorded") << u"active"_s << false;
        QTest::newRow("active failing") << u"active"_s << true;
        QTest::newRow("past recorded") << u"past"_s << false;
        QTest::newRow("past failing") << u"past"_s << true;
    }
    void markPrinted()
    {
        QFETCH(QString, kind);
        QFETCH(bool, fails);
        FakeOrdersRepository repository;
        AnyList list = makeList(kind, repository);
        if (fails)
            repository.fail(u"printed"_s, u"Kaydedilemedi"_s);
        const auto done = kind == u"active"
                              ? awaitResult(static_cast<ActiveOrdersController *>(list.controller.get())->markPrinted(5))
                              : awaitResult(static_cast<PastOrdersController *>(list.controller.get())->markPrinted(5));
        // No error even in the failing rows. A failure to record the print ends up in
        // errorMessage() and does not reach the caller.
        QVERIFY(!done.error);
        if (fails) {
            QCOMPARE(repository.calls, QStringList{u"printed 5"_s});
            QCOMPARE(list.errorMessage(), std::optional<QString>(u"Fiş yazdırıldı bilgisi sunucuya kaydedilemedi."_s));
        } else {
            // Success reloads the list, so its own request follows the print record: "printed 5",
            // then "active" or "history". After a failure there is no reload.
            QCOMPARE(repository.calls, (QStringList{u"printed 5"_s, list.source}));
            QVERIFY(!list.errorMessage());
        }
    }

    void pastRejectionReloadsOnlyAfterSuccess()
    {
        FakeOrdersRepository repository;
        repository.historyOrders = {order(9, OrderPreviewStatus::completed)};
        PastOrdersController controller(repository);
        const OrderRejection rejection{u"restaurant_busy"_s, u"Yoğunuz"_s, std::nullopt};
        repository.fail(u"reject"_s, u"Bu sipariş artık reddedilemez."_s);
        const auto refused = awaitResult(controller.reject(9, rejection));
        QCOMPARE(refused.errorAs<ApiException>()->message, u"Bu sipariş artık reddedilemez."_s);
        QCOMPARE(repository.calls, QStringList{u"reject 9"_s});
        QVERIFY(!controller.errorMessage());
        repository.failures.clear();
        QVERIFY(!awaitResult(controller.reject(9, rejection)).error);
        // mid(1) skips the refused attempt, which was recorded as "reject 9" too. Order 9 is still
        // listed afterwards because the reload reads the unchanged historyOrders.
        QCOMPARE(repository.calls.mid(1), (QStringList{u"reject 9"_s, u"history"_s}));
        QCOMPARE(idsOf(controller.orders()), QList<qint64>{9});
    }
};

VELNORA_TEST_MAIN(TestOrderListControllers)
#include "tst_order_list_controllers.moc"
