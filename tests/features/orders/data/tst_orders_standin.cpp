/*
 * Signs a test account in and drives the orders repository over HTTP against the test server, then
 * compares the parsed result or the API error with expected values. An OrdersFlow holds both ends:
 * orders is the client side, while control() reaches the server's order state directly to inject
 * failures, add orders or read back what was stored. Each test function builds its own flow and
 * signs in before its first repository call. Refused calls go through apiError, which turns the
 * failure into one comparable text.
 */
#include "auth_flow_fixture.h"

#include "core/network/api_exception.h"
#include "features/orders/data/orders_api_service.h"
#include "features/orders/data/remote_orders_repository.h"
#include "standin_orders.h"
#include "standin_tables.h"
#include "test_main.h"

#include <QJsonArray>

#include <QNetworkReply>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

// The base class is constructed before the initialiser list runs, which is why client and
// repository can be dereferenced there.
struct OrdersFlow : AuthFlow {
    OrdersFlow() : ordersApi(*client), orders(ordersApi, *repository) {}

    // Can be called again on the same flow: the later sign-in switches the account, and the
    // existing orders object then sees the other business.
    void signIn(const standin::StandinAccount &account)
    {
        VELNORA_AWAIT(repository->login(account.email, account.password, false));
    }

    // Looks the state up by this flow's server, so a failure or order set here shows up in the
    // flow's next repository call.
    standin::StandinOrders &control() { return standin::standinOrders(server); }

    // Has to stay declared above orders: members are initialised in declaration order, and orders
    // is built from it.
    OrdersApiService ordersApi;
    RemoteOrdersRepository orders;
};

// Keeps the order of the list, so comparing the ids checks the sorting as well as the content.
QList<qint64> idsOf(const QList<OrderPreview> &orders)
{
    QList<qint64> ids;
    for (const OrderPreview &order : orders)
        ids.append(order.id);
    return ids;
}

// Runs a task that is expected to fail and gives status and message as one text, such as "404
// Sipariş bulunamadı.". A success and an error of another kind both give "no api error", so a test
// comparing with a status fails in either case. An ApiException without a status shows as 0.
template <typename T>
QString apiError(QCoro::Task<T> task)
{
    // A QCoro task cannot be copied, so it is moved into the wait.
    const auto outcome = awaitResult(std::move(task));
    const auto error = outcome.template errorAs<ApiException>();
    // The message is filled in last; a percent sign followed by a digit inside it is therefore not
    // taken for a placeholder.
    return error ? u"%1 %2"_s.arg(error->statusCode.value_or(0)).arg(error->message) : u"no api error"_s;
}

} // namespace

// The stand-in's order resources as the panel's repository sees them.
class TestOrdersStandin : public QObject {
    Q_OBJECT

private slots:
    void eachBusinessSeesItsOwnOrders()
    {
        OrdersFlow flow;
        flow.signIn(OrdersFlow::ayse());
        QCOMPARE(idsOf(VELNORA_AWAIT(flow.orders.active())), (QList<qint64>{1001, 1002, 1003, 1004, 1005}));
        const QList<OrderPreview> history = VELNORA_AWAIT(flow.orders.history());
        QCOMPARE(idsOf(history), (QList<qint64>{901, 902, 903, 904, 905, 906, 907}));
        // Index 5 is order 906. Its creation text is words instead of a timestamp and has to
        // arrive as such.
        QCOMPARE(history.at(5).createdAt, u"dün akşam"_s);
        QCOMPARE(VELNORA_AWAIT(flow.orders.returns()).size(), 6);
        // Order 1005 is in the active list above as well: a table's order appears in both lists.
        QCOMPARE(idsOf(VELNORA_AWAIT(flow.orders.tableOrders(8))), (QList<qint64>{1005}));
        // An order of another business is answered like one that does not exist, for reading here
        // and for changing a status below.
        QCOMPARE(apiError(flow.orders.rejectionOptions(2001)), u"404 Sipariş bulunamadı."_s);

        flow.signIn(OrdersFlow::zeynep());
        QCOMPARE(idsOf(VELNORA_AWAIT(flow.orders.active())), (QList<qint64>{2001}));
        QCOMPARE(apiError(flow.orders.updateStatus(1001, 1)), u"404 Sipariş bulunamadı."_s);
    }

    void statusChangesFollowTheOrder()
    {
        OrdersFlow flow;
        flow.signIn(OrdersFlow::ayse());
        // Fails one status call. The retry with the same arguments then succeeds, which shows that
        // the failed call left the order as it was; had it been accepted already, the retry would
        // give 409.
        flow.control().failStatusNext(1);
        QVERIFY(apiError(flow.orders.updateStatus(1001, 1)).startsWith(u"500 "_s));
        OrderStatusResult accepted = VELNORA_AWAIT(flow.orders.updateStatus(1001, 1));
        QCOMPARE(accepted.order.status, OrderPreviewStatus::preparing);
        QCOMPARE(accepted.message, u"Sipariş kabul edildi."_s);
        QVERIFY(!accepted.removeFromActive);
        QCOMPARE(apiError(flow.orders.updateStatus(1001, 1)), u"409 Sipariş bu duruma geçirilemez."_s);
        // 1002 has not been accepted in this flow, so going straight to status 2 is refused: an
        // order has to pass through 1 first.
        QCOMPARE(apiError(flow.orders.updateStatus(1002, 2)), u"409 Sipariş bu duruma geçirilemez."_s);
        OrderStatusResult ready = VELNORA_AWAIT(flow.orders.updateStatus(1001, 2));
        QCOMPARE(ready.order.status, OrderPreviewStatus::ready);
        // Ready is the point where the order changes lists; the two checks below confirm that the
        // server agrees with the flag.
        QVERIFY(ready.removeFromActive);
        QVERIFY(!idsOf(VELNORA_AWAIT(flow.orders.active())).contains(1001));
        QVERIFY(idsOf(VELNORA_AWAIT(flow.orders.history())).contains(1001));

        flow.control().failPrintedNext(1002, 1);
        VELNORA_AWAIT(flow.orders.markPrinted(1003)); // another order's report leaves the budget alone
        QVERIFY(apiError(flow.orders.markPrinted(1002)).startsWith(u"500 "_s));
        VELNORA_AWAIT(flow.orders.markPrinted(1002));
        // Read from the server's own state, because the repository call finishing does not prove
        // that the flag was stored.
        QVERIFY(OrderPreview::fromJson(flow.control().order(1002)).isPrinted);
    }

    // The expected column has two meanings: a text starting with 422 is the error of a refused
    // rejection, anything else is the reason stored with the cancelled order.
    void rejectionIsChecked_data()
    {
        QTest::addColumn<qint64>("orderId");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unknown reason") << qint64(1002) << u"bored"_s << u"Neden yok"_s << QString()
                                        << u"422 Geçerli bir ret nedeni seçin."_s;
        // Six characters as typed but two without the blanks, so the minimum of three applies to
        // the trimmed note.
        QTest::newRow("short note") << qint64(1002) << u"restaurant_busy"_s << u"  ab  "_s << QString()
                                    << u"422 Açıklama en az 3 karakter olmalıdır."_s;
        QTest::newRow("product missing") << qint64(1002) << u"out_of_stock"_s << u"Bitti"_s << QString()
                                         << u"422 Eksik ürünü seçin."_s;
        // Product 42 belongs to order 1001, as rejectionOptionsOfTheSampleOrders shows; naming it
        // for 1002 counts as naming none.
        QTest::newRow("product of another order") << qint64(1002) << u"out_of_stock"_s << u"Bitti"_s << u"42"_s
                                                  << u"422 Eksik ürünü seçin."_s;
        QTest::newRow("cannot be rejected") << qint64(1003) << u"restaurant_busy"_s << u"Yoğunuz"_s << QString()
                                            << u"422 Bu sipariş artık reddedilemez."_s;
        // The stored reason is put together from the label of the reason, the product's name in
        // brackets and the trimmed note.
        QTest::newRow("with its product") << qint64(1002) << u"out_of_stock"_s << u" Künefe kalmadı "_s << u"64"_s
                                          << u"Ürün tükendi (Künefe): Künefe kalmadı"_s;
    }
    void rejectionIsChecked()
    {
        QFETCH(qint64, orderId);
        QFETCH(QString, reason);
        QFETCH(QString, note);
        QFETCH(QString, product);
        QFETCH(QString, expected);
        // A new flow per row keeps the rows independent, since several of them use order 1002 and
        // the last one cancels it.
        OrdersFlow flow;
        flow.signIn(OrdersFlow::ayse());
        // An empty product column becomes an absent value, so the "product missing" row sends no
        // product instead of an empty one.
        const OrderRejection rejection{reason, note,
                                       product.isEmpty() ? std::nullopt : std::optional<QString>(product)};
        if (expected.startsWith(u"422"_s)) {
            QCOMPARE(apiError(flow.orders.reject(orderId, rejection)), expected);
            // A refused rejection must leave the order uncancelled. The rows start from different
            // statuses, so the check is for "not cancelled" and not for one fixed status.
            QCOMPARE(OrderPreview::fromJson(flow.control().order(orderId)).status == OrderPreviewStatus::cancelled,
                     false);
            return;
        }
        VELNORA_AWAIT(flow.orders.reject(orderId, rejection));
        const QList<OrderPreview> history = VELNORA_AWAIT(flow.orders.history());
        const auto rejected = std::find_if(history.begin(), history.end(),
                                           [orderId](const OrderPreview &o) { return o.id == orderId; });
        QVERIFY(rejected != history.end());
        QCOMPARE(rejected->status, OrderPreviewStatus::cancelled);
        QCOMPARE(rejected->rejectionReason, expected);
        QCOMPARE(rejected->rejectedBy, u"Ayşe Yılmaz"_s);
        QVERIFY(!rejected->rejectedAt.isEmpty());
    }

    // An accepted table QR order is part of its ticket; rejecting it takes its lines off again.
    void rejectingATableQrOrderTakesItsLinesOffTheTicket_data()
    {
        QTest::addColumn<bool>("staffLine");
        QTest::newRow("the ticket's only content") << false;
        QTest::newRow("beside a line of the staff") << true;
    }
    void rejectingATableQrOrderTakesItsLinesOffTheTicket()
    {
        QFETCH(bool, staffLine);
        OrdersFlow flow;
        flow.signIn(OrdersFlow::ayse());
        standin::StandinTables &floor = standin::StandinTables::of(flow.server);
        // Asks for the ticket again at each call, so the same lambda shows the lines before
        // acceptance, after it and after the rejection.
        const auto productsOf = [&] {
            QStringList names;
            for (const QJsonValue &item : floor.ticketOf(7, 8).value(u"items"_s).toArray())
                names << item.toObject().value(u"product_name"_s).toString();
            return names;
        };
        QCOMPARE(productsOf(), QStringList{});
        // Accepted, the table's QR order is transferred into its ticket.
        VELNORA_AWAIT(flow.orders.updateStatus(1005, 1));
        QCOMPARE(productsOf(), (QStringList{u"Türk Kahvesi"_s, u"Şöbiyet"_s}));
        QCOMPARE(floor.ticketOf(7, 8).value(u"order"_s).toObject().value(u"total"_s).toDouble(), 270.0);
        // The line is added straight to the server's ticket after the transfer, so it does not
        // come from order 1005 and has to survive the rejection.
        if (staffLine) {
            standin::StandinTables::Line tea;
            tea.id = 4999;
            tea.productId = 116;
            tea.productName = u"Çay"_s;
            tea.unitPrice = 20;
            floor.business(7).orders[8].lines.append(tea);
        }

        VELNORA_AWAIT(flow.orders.reject(1005, OrderRejection{u"restaurant_busy"_s, u"Mutfak doldu"_s, std::nullopt}));

        const QJsonObject ticket = floor.ticketOf(7, 8);
        QCOMPARE(productsOf(), staffLine ? QStringList{u"Çay"_s} : QStringList{});
        // A ticket left without lines loses its order altogether, while the remaining tea keeps it
        // open.
        QCOMPARE(ticket.value(u"order"_s).isNull(), !staffLine);
        QVERIFY(VELNORA_AWAIT(flow.orders.tableOrders(8)).isEmpty());
    }

    void rejectionOptionsOfTheSampleOrders()
    {
        OrdersFlow flow;
        flow.signIn(OrdersFlow::ayse());
        const RejectionOptions open = VELNORA_AWAIT(flow.orders.rejectionOptions(1001));
        QVERIFY(open.allowed);
        QVERIFY(open.reasons.first().requiresProduct);
        QCOMPARE(open.products.first(), (QPair<QString, QString>(u"42"_s, u"Izgara Köfte"_s)));
        const RejectionOptions refused = VELNORA_AWAIT(flow.orders.rejectionOptions(1004));
        QVERIFY(!refused.allowed);
        // The message is optional, so its presence is tested before it is dereferenced.
        QVERIFY(refused.message && refused.message->contains(u"Migros Yemek"_s));
    }

    void newOrdersReachTheFeed()
    {
        OrdersFlow flow;
        flow.signIn(OrdersFlow::ayse());
        // Used for its latestId: the later call asks for what came after that point, which leaves
        // the sample orders out.
        const OrderEventBatch start = VELNORA_AWAIT(flow.orders.events(0, true));
        const qint64 added = flow.control().addWaitingOrder();
        // The control path of a separately started server, outside the API base.
        QNetworkRequest request(QUrl(flow.server.origin() + standin::StandinOrders::newOrderControlPath()));
        QNetworkReply *reply = flow.network.post(request, QByteArray());
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        reply->deleteLater();
        const OrderEventBatch next = VELNORA_AWAIT(flow.orders.events(start.latestId));
        QCOMPARE(idsOf(next.orders), (QList<qint64>{added, added + 1}));
        QCOMPARE(next.latestId, added + 1);
        QCOMPARE(next.orders.first().status, OrderPreviewStatus::waiting);
        // Counts the two events calls of the repository; the control request does not add to them.
        QCOMPARE(flow.server.requestsTo(u"orders/events"_s).size(), 2);
    }

    void latestIdRisesAboveEveryOrder()
    {
        OrdersFlow flow;
        flow.signIn(OrdersFlow::ayse());
        const OrderEventBatch start = VELNORA_AWAIT(flow.orders.events(0, true));
        // Posts to the control path and returns the HTTP status. QTRY_VERIFY cannot be used here
        // because it leaves the function with a plain return, which a lambda returning int does
        // not allow.
        auto raise = [&flow](const QString &query) -> int {
            QNetworkRequest request(
                QUrl(flow.server.origin() + standin::StandinOrders::latestIdControlPath() + query));
            QNetworkReply *reply = flow.network.post(request, QByteArray());
            // Waiting for a signal that has already been sent would use up the whole five seconds.
            if (!reply->isFinished())
                QSignalSpy(reply, &QNetworkReply::finished).wait(5000);
            // Deletion is deferred to the event loop, so the attribute can still be read on the
            // next line.
            reply->deleteLater();
            return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        };
        QCOMPARE(raise(u"?value=%1"_s.arg(start.latestId)), 422); // not above every order
        QCOMPARE(raise(u"?value=9000"_s), 200);
        const OrderEventBatch raised = VELNORA_AWAIT(flow.orders.events(start.latestId));
        QCOMPARE(raised.latestId, 9000);
        QVERIFY(raised.orders.isEmpty());
        // Other businesses keep their own latest id; later orders come above the raised one.
        QCOMPARE(flow.control().latestIdOf(12), 2002);
        QCOMPARE(flow.control().addWaitingOrder(), 9001);
        // Without a value the latest id moves up by one, from 9001 to 9002, and no order is
        // created for it; the feed after 9000 therefore holds 9001 alone.
        QCOMPARE(raise(QString()), 200);
        QCOMPARE(VELNORA_AWAIT(flow.orders.events(9000)).latestId, 9002);
        QCOMPARE(idsOf(VELNORA_AWAIT(flow.orders.events(9000)).orders), QList<qint64>{9001});
    }
};

VELNORA_TEST_MAIN(TestOrdersStandin)
#include "tst_orders_standin.moc"
