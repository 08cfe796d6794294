// The order pages of the signed-in panel over the in-process stand-in server: a real SQLite
// file, the real REST client and the dashboard's real printer controller on the test cupsd.

#include "standin_panel.h"
#include "app/app_services.h"
#include "app/velnora_app.h"
#include "core/network/api_connection_controller.h"
#include "core/network/connection_availability.h"
#include "core/storage/local_database.h"
#include "core/storage/token_storage.h"
#include "core/widgets/data_table.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/search_field.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "features/dashboard/presentation/dashboard_pages.h"
#include "features/orders/presentation/active_orders_page.h"
#include "features/orders/presentation/order_rejection_dialog.h"
#include "features/orders/presentation/past_orders_page.h"
#include "features/orders/presentation/returns_page.h"
#include "features/printing/presentation/printer_controller.h"
#include "standin_orders.h"
#include "standin_routes.h"
#include "standin_server.h"

#include "await_result.h"
#include "test_environment.h"
#include "test_main.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace T = DashboardTitles;

namespace {

template <typename W>
W *visible(QWidget &root, const QString &name)
{
    for (W *widget : root.findChildren<W *>(name)) {
        if (widget->isVisibleTo(&root))
            return widget;
    }
    return nullptr;
}

QString snackText(QWidget &dashboard)
{
    SnackBar *shown = SnackBar::shown(&dashboard);
    return shown ? shown->message() : QString();
}

// The PDF files the virtual printer wrote for an order code.
int receiptsFor(const QString &code)
{
    const QDir folder(qEnvironmentVariable("VELNORA_TEST_PDF_OUT"));
    int count = 0;
    for (const QString &name : folder.entryList({u"*.pdf"_s}, QDir::Files))
        count += name.contains(code, Qt::CaseInsensitive) ? 1 : 0;
    return count;
}

QList<QVariant> idsIn(DataTable *table)
{
    return table ? table->rowIds() : QList<QVariant>();
}

} // namespace

class TestOrdersFlow : public QObject {
    Q_OBJECT

private slots:
    void ordersByHand()
    {
        if (qEnvironmentVariableIsEmpty("VELNORA_TEST_PDF_OUT"))
            QSKIP("needs the test cupsd (scripts/with-test-services.sh)");
        TestEnvironment env;
        ConnectionAvailability::instance().reset();
        standin::StandinServer server;
        standin::registerSampleApi(server);
        const quint16 port = server.start();
        QVERIFY(port != 0);
        LocalDatabase database(env.root() + u"/velnora_offline.db"_s);
        {
            TokenStorage tokens;
            awaitResult(tokens.deleteToken());
        }
        CompositionSettings settings = standinComposition(database, server.baseUrl());
        settings.connectionTiming.attemptTimeout = std::chrono::milliseconds(8000);
        settings.connectionTiming.retryPause = std::chrono::milliseconds(10);
        settings.connectionTiming.period = std::chrono::milliseconds(300);
        auto services = VELNORA_AWAIT(createApplication(settings));
        ApiConnectionController &monitor = *services->connectionMonitor;
        VelnoraApp app(std::move(services));
        auto *dashboard = signInToDashboard(app, standin::sampleAccounts().at(0), false, QSize(1600, 900));
        QVERIFY(dashboard);
        QTRY_COMPARE(monitor.status(), ApiConnectionStatus::connected);
        QTRY_VERIFY(!dashboard->state().printerController()
                    || dashboard->state().printerController()->effectiveOnlinePrinterUrl().has_value());

        // "Aktif Siparişler" lists the waiting and preparing orders.
        dashboard->state().handleNavigation(T::orders, T::activeOrders);
        QTRY_VERIFY(qobject_cast<ActiveOrdersPage *>(dashboard->currentPage()));
        auto *active = qobject_cast<ActiveOrdersPage *>(dashboard->currentPage());
        for (const char *id : {"1001", "1002", "1003", "1004", "1005"})
            QTRY_VERIFY2(visible<QWidget>(*active, u"activeOrderCard-"_s + QLatin1String(id)), id);

        // Accept: the server's message, the exact body, and the pane stays on the order with
        // "Hazırlandı". The message comes with the answer; the button may be set back by a poll
        // read before the change (the next poll, after the message has gone, mends it), so it
        // is not the sign that the answer came.
        server.clearLog();
        active->selectOrder(1001);
        visible<QPushButton>(*active, u"activeOrderStatusAction"_s)->click();
        QTRY_VERIFY(snackShows(*dashboard, u"Sipariş kabul edildi."_s));
        QCOMPARE(server.requestsTo(u"orders/1001/status"_s).size(), 1);
        QCOMPARE(server.requestsTo(u"orders/1001/status"_s).first().body, QByteArray(R"({"status":1,"auto_accept":false})"));
        QTRY_COMPARE_WITH_TIMEOUT(visible<QPushButton>(*active, u"activeOrderStatusAction"_s)->text(), u"Hazırlandı"_s,
                                  15000);
        // Ready: the order leaves the list and the pane empties.
        visible<QPushButton>(*active, u"activeOrderStatusAction"_s)->click();
        QTRY_VERIFY(visible<QWidget>(*active, u"noActiveOrderSelected"_s));
        // A poll answered just before the change may bring the card back until the next one.
        QTRY_VERIFY_WITH_TIMEOUT(!visible<QWidget>(*active, u"activeOrderCard-1001"_s), 15000);

        // Print from the active page: one receipt, the server told, then "Tekrar Fiş Yazdır".
        const int before = receiptsFor(u"YS-77310"_s);
        active->selectOrder(1002);
        visible<QPushButton>(*active, u"activeOrderPrintAction"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(snackText(*dashboard), u"Sipariş fişi yazıcıya gönderildi."_s, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(receiptsFor(u"YS-77310"_s), before + 1, 60000);
        QCOMPARE(server.requestsTo(u"orders/1002/printed"_s).size(), 1);
        QTRY_COMPARE(visible<QPushButton>(*active, u"activeOrderPrintAction"_s)->text(), u"Tekrar Fiş Yazdır"_s);

        // Reject the table QR order for a missing product.
        active->selectOrder(1005);
        visible<QPushButton>(*active, u"activeOrderRejectAction"_s)->click();
        QTRY_VERIFY(ModalOverlay::topmost(dashboard));
        auto *dialog = qobject_cast<OrderRejectionCard *>(ModalOverlay::topmost(dashboard)->card());
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->options().has_value());
        dialog->findChild<QComboBox *>(u"rejectionReasonField"_s)->setCurrentIndex(0);
        dialog->findChild<QComboBox *>(u"rejectionProduct-out_of_stock"_s)->setCurrentIndex(1);
        dialog->findChild<QPlainTextEdit *>(u"rejectionNoteField"_s)->setPlainText(u"  Şöbiyet kalmadı  "_s);
        dialog->findChild<QPushButton *>(u"confirmOrderRejection"_s)->click();
        QTRY_COMPARE(snackText(*dashboard), u"Sipariş reddedildi ve gerekçesi geçmiş siparişlere kaydedildi."_s);
        QCOMPARE(server.requestsTo(u"orders/1005/reject"_s).first().body,
                 QByteArray(R"({"reason_code":"out_of_stock","note":"Şöbiyet kalmadı","product_id":"94"})"));
        QVERIFY(!visible<QWidget>(*active, u"activeOrderCard-1005"_s));

        // "Geçmiş Siparişler": the ready order is there, the rejected one under "Reddedilenler".
        dashboard->state().handleNavigation(T::orders, T::pastOrders);
        QTRY_VERIFY(qobject_cast<PastOrdersPage *>(dashboard->currentPage()));
        auto *past = qobject_cast<PastOrdersPage *>(dashboard->currentPage());
        QTRY_VERIFY(idsIn(past->table()).contains(1001) && idsIn(past->table()).contains(1005));
        past->findChild<QPushButton *>(u"rejectedOrdersFilter"_s)->click();
        QVERIFY(idsIn(past->table()).contains(1005));
        QVERIFY(!idsIn(past->table()).contains(1001));
        ModalOverlay *detail = past->openDetail(1005);
        QCOMPARE(visible<QLabel>(*detail->card(), u"value-Ret gerekçesi"_s)->text(),
                 u"Ürün tükendi (Şöbiyet): Şöbiyet kalmadı"_s);
        QVERIFY(!visible<QLabel>(*detail->card(), u"value-Reddedilme zamanı"_s)->text().isEmpty());
        QCOMPARE(visible<QLabel>(*detail->card(), u"value-İşlemi yapan"_s)->text(), u"Ayşe Yılmaz"_s);
        detail->finish(false);
        past->findChild<QPushButton *>(u"rejectedOrdersFilter"_s)->click();

        // Print from the past detail: one receipt, the server told, then "Tekrar Fiş Yazdır".
        const int pastBefore = receiptsFor(u"GT-5407"_s);
        detail = past->openDetail(903);
        visible<QPushButton>(*detail->card(), u"pastOrderPrintAction"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(snackText(*dashboard), u"Online sipariş fişi yazıcıya gönderildi."_s, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(receiptsFor(u"GT-5407"_s), pastBefore + 1, 60000);
        QCOMPARE(server.requestsTo(u"orders/903/printed"_s).size(), 1);
        QTRY_VERIFY(ModalOverlay::topmost(dashboard) == nullptr);
        detail = past->openDetail(903);
        QTRY_COMPARE(visible<QPushButton>(*detail->card(), u"pastOrderPrintAction"_s)->text(), u"Tekrar Fiş Yazdır"_s);
        detail->finish(false);

        // "İadeler": chips, search, "Kayıt" and "Toplam".
        dashboard->state().handleNavigation(T::orders, T::returns);
        QTRY_VERIFY(qobject_cast<ReturnsPage *>(dashboard->currentPage()));
        auto *returns = qobject_cast<ReturnsPage *>(dashboard->currentPage());
        QTRY_COMPARE(returns->table()->rowCount(), 6);
        returns->findChild<QPushButton *>(u"returnsFilter-trendyol"_s)->click();
        QCOMPARE(idsIn(returns->table()), (QList<QVariant>{804, 801}));
        QCOMPARE(returns->findChild<QLabel *>(u"returnsSummary-count-value"_s)->text(), u"2"_s);
        QCOMPARE(returns->findChild<QLabel *>(u"returnsSummary-total-value"_s)->text(), u"790,00 TL"_s);
        returns->findChild<SearchField *>(u"returnsSearchField"_s)->setText(u"künefe"_s);
        QCOMPARE(idsIn(returns->table()), QList<QVariant>{804});

        // The server stops: the past orders come from the read cache, the live pages go offline.
        server.stop();
        QTRY_COMPARE_WITH_TIMEOUT(monitor.status(), ApiConnectionStatus::apiUnavailable, 10000);
        QTRY_VERIFY(qobject_cast<OfflineOrdersPage *>(dashboard->currentPage()));
        dashboard->state().handleNavigation(T::orders, T::pastOrders);
        QTRY_VERIFY(qobject_cast<PastOrdersPage *>(dashboard->currentPage()));
        past = qobject_cast<PastOrdersPage *>(dashboard->currentPage());
        const int historyReads = int(server.requestsTo(u"orders/history"_s).size());
        VELNORA_AWAIT(dashboard->state().refreshCurrentPage());
        QVERIFY(!dashboard->state().pastOrdersController()->errorMessage());
        QVERIFY(idsIn(past->table()).contains(1005));
        QCOMPARE(int(server.requestsTo(u"orders/history"_s).size()), historyReads); // nothing reached the server

        VELNORA_AWAIT(app.authController().logout());
        QTRY_COMPARE(app.screen(), VelnoraApp::Screen::signIn);
        ConnectionAvailability::instance().reset();
    }
};

VELNORA_TEST_MAIN(TestOrdersFlow)
#include "tst_orders_flow.moc"
