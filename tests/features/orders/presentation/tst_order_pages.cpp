/*
 * Drives the active orders, returns and past orders pages as real widgets and checks what they
 * show. Sample JSON is parsed into orders and put into a fake repository, a controller loads it,
 * and the page built on that controller is searched, clicked, resized or switched to the dark
 * theme. Results are read back through widgets found by object name, table row ids, geometry and
 * saved pictures. The pages use their controllers by reference, so each test declares repository,
 * controller and page in that order. Static helpers of the pages, such as titles, search and date
 * parsing, are tested without a window.
 */
#include "core/widgets/data_table.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/search_field.h"
#include "features/orders/presentation/active_orders_controller.h"
#include "features/orders/presentation/active_orders_page.h"
#include "features/orders/presentation/order_page_widgets.h"
#include "features/orders/presentation/past_orders_controller.h"
#include "features/orders/presentation/past_orders_page.h"
#include "features/orders/presentation/returns_controller.h"
#include "features/orders/presentation/returns_page.h"
#include "features/printing/presentation/printer_controller.h"

#include "fake_print_service.h"
#include "await_result.h"
#include "fake_orders_repository.h"
#include "pixel_colours.h"
#include "screenshot.h"
#include "test_main.h"

#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

// Malformed JSON is not reported here: Qt then gives a null document, whose object() is empty, and
// parsing goes on with that. A typing mistake in a sample therefore shows up as wrong values in a
// later check.
OrderPreview orderFrom(const QByteArray &json)
{
    return OrderPreview::fromJson(QJsonDocument::fromJson(json).object());
}

// The sample orders of a restaurant: platform and table QR orders in every state.
QList<OrderPreview> activeSample()
{
    // Orders 1001 and 1005 are waiting, 1003 is preparing and 1006 is ready, with a creation time
    // that is no date. Order 1001 has to stay first: the selection test changes it through index 0
    // and drops it with mid(1).
    return {
        orderFrom(R"({"id":1001,"number":"11001","code":"TY-4821","platform":"Trendyol Go","platform_code":"trendyol",
            "restaurant":"Lezzet Durağı","customer":"Şükrü Öztürk","phone":"+90 532 000 00 00",
            "address":"Bağdat Cad. No: 12 Kadıköy/İstanbul","total":420,"status":0,"created_at":"2026-12-15 12:04:10",
            "note":"Zile basmayın, kapıya bırakın.","can_reject":true,
            "items":[{"name":"Izgara Köfte","quantity":2,"price":185,"variant":"Porsiyon","options":["Acılı","Soğansız"]},
                     {"name":"Ayran","quantity":2,"price":25,"note":" soğuk olsun "}]})"),
        orderFrom(R"({"id":1003,"number":"11003","code":"GT-5512","platform":"Getir","platform_code":"getir",
            "restaurant":"Lezzet Durağı","customer":"Gökhan Işık","total":240,"status":1,
            "created_at":"2026-12-15 11:52:00","accepted_at":"2026-12-15 11:53:20",
            "items":[{"name":"Tavuk Dürüm","quantity":2,"price":120}]})"),
        orderFrom(R"({"id":1005,"number":"11005","code":"QR-1005","platform":"Masa QR","platform_code":"masa_qr",
            "restaurant":"Lezzet Durağı","customer":"Bahçe Misafiri","table_name":"Masa 8","total":270,"status":0,
            "created_at":"2026-12-15 12:11:05","can_reject":true,"note":"Şekerler ayrı gelsin.",
            "items":[{"name":"Türk Kahvesi","quantity":2,"price":60},{"name":"Şöbiyet","quantity":1,"price":150}]})"),
        orderFrom(R"({"id":1006,"code":"MG-2290","platform":"Migros Yemek","platform_code":"migros","customer":"Özlem Güneş",
            "total":340,"status":2,"created_at":"yarın"})"),
    };
}

// Built around the expectations of the past orders tests: 908 is still preparing and must be left
// out, 902 and 907 are the rejected ones with 280 and 360 adding up to 640, 906 has an unreadable
// time, and 903 can be rejected. A new or changed order here alters row ids, sums and the footer
// count below.
QList<OrderPreview> pastSample()
{
    return {
        orderFrom(R"({"id":901,"number":"10901","code":"TY-4701","platform":"Trendyol Go","platform_code":"trendyol",
            "customer":"Çiğdem Yıldız","total":185,"status":4,"created_at":"2026-12-14 19:22:00","is_printed":true,
            "items":[{"name":"Izgara Köfte","quantity":1,"price":185}]})"),
        orderFrom(R"({"id":902,"number":"10902","code":"YS-76002","platform":"Yemeksepeti","platform_code":"yemeksepeti",
            "customer":"Ümit Şahin","total":280,"status":5,"created_at":"2026-12-14 20:05:00",
            "rejection_reason":"Ürün tükendi (Lahmacun): Hamur bitti.","rejected_at":"2026-12-14 20:07:12",
            "rejected_by":"Ayşe Yılmaz","items":[{"name":"Lahmacun","quantity":4,"price":70}]})"),
        orderFrom(R"({"id":903,"code":"GT-5407","platform":"Getir","platform_code":"getir","total":120,"status":2,
            "created_at":"2026-12-15 10:30:00","can_reject":true})"),
        orderFrom(R"({"id":905,"code":"QR-905","platform":"Masa QR","platform_code":"masa_qr","table_name":"MASA 8",
            "total":240,"status":4,"created_at":"2026-12-14 13:15:00","is_printed":true})"),
        orderFrom(R"({"id":906,"code":"TY-4655","platform":"Trendyol Go","platform_code":"trendyol","total":280,"status":4,
            "created_at":"dün akşam"})"),
        orderFrom(R"({"id":907,"code":"GT-5390","platform":"Getir","platform_code":"getir","total":360,"status":6,
            "created_at":"2026-12-13 21:40:00","rejection_reason":"Restoran çok yoğun: Mutfak doldu.",
            "rejected_at":"2026-12-13 21:41:03","rejected_by":"Mehmet Kaya"})"),
        orderFrom(R"({"id":908,"code":"TY-9","platform":"Trendyol Go","platform_code":"trendyol","status":1,
            "rejection_reason":"yok"})"),
    };
}

// The totals add up to 370 + 140 + 290 + 420 + 65 + 420 = 1705, which the summary test expects.
// Order 805 has no code, state or reason, and 806 has an unreadable date.
QList<OrderPreview> returnSample()
{
    return {
        orderFrom(R"({"id":801,"code":"TY-4588","platform":"Trendyol Go","platform_code":"trendyol","total":370,
            "created_at":"2026-12-12 18:20:00","platform_status":"customer_return",
            "cancellation_reason":"Müşteri siparişin soğuk geldiğini bildirdi."})"),
        orderFrom(R"({"id":802,"code":"YS-75120","platform":"Yemeksepeti","platform_code":"yemeksepeti","total":140,
            "created_at":"2026-12-13 12:10:00","platform_status":"REFUNDED","rejection_reason":"Ödeme iade edildi."})"),
        orderFrom(R"({"id":803,"code":"GT-5311","platform":"Getir","platform_code":"getir","total":290,
            "created_at":"2026-12-13 19:45:00","platform_status":"partial_refund",
            "cancellation_reason":"Eksik içecek nedeniyle kısmi iade yapıldı."})"),
        orderFrom(R"({"id":804,"code":"TY-4601","platform":"Trendyol Go","platform_code":"trendyol","total":420,
            "created_at":"2026-12-14 14:05:00","platform_status":"unsupplied_item",
            "cancellation_reason":"Tedarik edilemeyen ürün: Künefe"})"),
        orderFrom(R"({"id":805,"number":"10805","platform":"Getir","platform_code":"getir","total":65,
            "created_at":"2026-12-14 21:30:00"})"),
        orderFrom(R"({"id":806,"code":"MG-2150","platform":"Migros Yemek","platform_code":"migros","total":420,
            "created_at":"bilinmiyor","platform_status":"cancelled_by_restaurant",
            "cancellation_reason":"Restoran yoğunluğu nedeniyle iptal edildi."})"),
    };
}

// Finds the first widget of this name that is not hidden, since a hidden one may carry the same
// name. isVisibleTo looks at the hidden state of the widget and its parents below root, so the
// answer does not depend on the window being on screen. Gives null when nothing matches; many
// callers use the result directly, so a missing widget crashes the test there.
template <typename T>
T *visible(QWidget &root, const QString &name)
{
    for (T *widget : root.findChildren<T *>(name)) {
        if (widget->isVisibleTo(&root))
            return widget;
    }
    return nullptr;
}

QString textOf(QWidget &root, const QString &name)
{
    auto *shown = visible<QLabel>(root, name);
    return shown ? shown->text() : u"<none>"_s;
}

// The constructor stands first but its body runs after the members below are initialised, so
// repository and controller are ready when the sample is loaded.
struct ActiveRig {
    ActiveRig()
    {
        repository.activeOrders = activeSample();
        awaitResult(controller.load());
    }
    // The order of these members matters. Each one is handed by reference to a later one, so
    // repository must come before controller and printService before printer; destruction then
    // runs the other way round.
    FakeOrdersRepository repository;
    FakePrintService printService;
    PrinterController printer{printService};
    ActiveOrdersController controller{repository};
    // Ids the page reported through its callback when an order was accepted, in the order of the
    // clicks.
    QList<qint64> accepted;
};

} // namespace

class TestOrderPages : public QObject {
    Q_OBJECT

private slots:
    // --- active orders ----------------------------------------------------------------

    void activeCardTitles_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("title");
        QTest::newRow("table qr order") << QByteArray(R"({"platform_code":"masa_qr","table_name":"Masa 8","code":"QR-1"})")
                                        << u"#MASA 8"_s;
        // The number is taken from the address when there is no table name. The matched piece is
        // put in capitals as it stands, so "masa12" gives "#MASA12" without a space.
        QTest::newRow("table number in the address")
            << QByteArray(R"({"platform_code":"masa_qr","address":"bahçe masa12 yanı","code":"QR-2"})") << u"#MASA12"_s;
        // Neither field holds a table number, and the 3 in the code is not used for one. The past
        // orders page differs here: it does fall back on the digits of the code.
        QTest::newRow("qr order without a table number")
            << QByteArray(R"({"platform_code":"masa_qr","table_name":"Bahçe","code":"QR-3"})") << u"#MASA"_s;
        // A code that already begins with MASA is shown without the leading "#", even for an order
        // that is not a table order.
        QTest::newRow("platform code starting with MASA") << QByteArray(R"({"platform_code":"getir","code":"MASA 12"})")
                                                          << u"MASA 12"_s;
        QTest::newRow("platform order") << QByteArray(R"({"platform_code":"trendyol","code":"TY-4821"})") << u"#TY-4821"_s;
    }
    void activeCardTitles()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, title);
        QCOMPARE(ActiveOrdersPage::cardTitle(orderFrom(json)), title);
    }

    void activeSearch_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<qint64>>("shown");
        // Blanks count as no search at all. The ready order 1006 is missing from the result
        // although nothing filters it by text.
        QTest::newRow("empty shows waiting and preparing") << u"  "_s << QList<qint64>{1001, 1003, 1005};
        QTest::newRow("code") << u"gt-55"_s << QList<qint64>{1003};
        QTest::newRow("number") << u"11005"_s << QList<qint64>{1005};
        QTest::newRow("customer in capitals") << u"GÖKHAN"_s << QList<qint64>{1003};
        // Dotted and dotless i count as the same letter in both directions: "işik" finds the name
        // written with two dotless ones. Plain lower-casing would keep them apart.
        QTest::newRow("dotless ı typed as i") << u"işik"_s << QList<qint64>{1003};
        QTest::newRow("dotless ı typed as I") << u"IŞIK"_s << QList<qint64>{1003};
        QTest::newRow("ş typed as Ş") << u"ŞÜKRÜ"_s << QList<qint64>{1001};
        QTest::newRow("platform") << u"masa qr"_s << QList<qint64>{1005};
        // Order 1001 does have this word in its note, and the one of the next row in its address,
        // so an empty result shows that these fields are not searched.
        QTest::newRow("note never matches") << u"zile"_s << QList<qint64>{};
        QTest::newRow("address never matches") << u"kadıköy"_s << QList<qint64>{};
        // The text is the exact code of order 1006; its status keeps it out whatever is typed.
        QTest::newRow("ready order never shown") << u"MG-2290"_s << QList<qint64>{};
    }
    void activeSearch()
    {
        QFETCH(QString, search);
        QFETCH(QList<qint64>, shown);
        QList<qint64> ids;
        for (const OrderPreview &order : ActiveOrdersPage::shownOrders(activeSample(), search))
            ids.append(order.id);
        QCOMPARE(ids, shown);
    }

    // What staff type finds the order on the page: "irem" shows İrem's card, "IŞIK" Işık's.
    void activePageSearchFindsTurkishCapitals()
    {
        ActiveRig rig;
        QList<OrderPreview> orders = activeSample();
        // Added here and not to the shared sample, whose ids the search rows above list in full.
        orders.append(orderFrom(R"({"id":1007,"code":"YS-7007","platform":"Yemeksepeti","platform_code":"yemeksepeti",
            "customer":"İrem Aydın","total":150,"status":0,"created_at":"2026-12-15 12:20:00"})"));
        rig.controller.replaceOrders(orders);
        ActiveOrdersPage page(PanelPalette(false), rig.printer, rig.controller, [](qint64) {});
        page.resize(1300, 820);
        page.show();
        // The page has to be on screen before the picture is taken further down.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *search = page.findChild<SearchField *>(u"activeOrderSearchField"_s);
        search->setText(u"irem"_s);
        // Waits for the card, then checks that another one has gone: a card that merely appears
        // would not prove that the list was narrowed.
        QTRY_VERIFY(visible<QWidget>(page, u"activeOrderCard-1007"_s));
        QVERIFY(!visible<QWidget>(page, u"activeOrderCard-1001"_s));
        // An empty return means that no picture was written, which fails the test.
        QVERIFY(!saveScreenshot(page, 1300, u"active_orders_search_irem"_s).isEmpty());
        search->setText(u"IŞIK"_s);
        QTRY_VERIFY(visible<QWidget>(page, u"activeOrderCard-1003"_s));
        QVERIFY(!visible<QWidget>(page, u"activeOrderCard-1007"_s));
    }

    void activeSelectionFollowsTheList()
    {
        ActiveRig rig;
        ActiveOrdersPage page(PanelPalette(false), rig.printer, rig.controller, [&](qint64 id) { rig.accepted << id; });
        page.resize(1300, 900);
        page.show();
        QVERIFY(visible<QWidget>(page, u"noActiveOrderSelected"_s));
        // Goes through a real mouse event on the card, while later tests call selectOrder
        // directly.
        QTest::mouseClick(visible<QWidget>(page, u"activeOrderCard-1001"_s), Qt::LeftButton);
        QCOMPARE(page.selectedOrder()->id, 1001);
        QCOMPARE(visible<QPushButton>(page, u"activeOrderStatusAction"_s)->text(), u"Siparişi Kabul Et"_s);
        // Hidden by the search, still selected.
        page.findChild<SearchField *>(u"activeOrderSearchField"_s)->setText(u"getir"_s);
        // The checks after setText and replaceOrders do not wait, so the page has to follow both
        // changes within the call.
        QVERIFY(!visible<QWidget>(page, u"activeOrderCard-1001"_s));
        QVERIFY(visible<QWidget>(page, u"activeOrderDetail"_s));
        // Accepted elsewhere: the pane shows the new state.
        QList<OrderPreview> accepted = activeSample();
        // Index 0 is order 1001, the selected one. The search still hides its card, so the new
        // button text can only come from the pane reading the controller's list.
        accepted[0].status = OrderPreviewStatus::preparing;
        rig.controller.replaceOrders(accepted);
        QCOMPARE(visible<QPushButton>(page, u"activeOrderStatusAction"_s)->text(), u"Hazırlandı"_s);
        // Ready elsewhere but still listed: no status button.
        accepted[0].status = OrderPreviewStatus::ready;
        rig.controller.replaceOrders(accepted);
        // A ready order has no card, but the pane goes by whether the controller still lists the
        // order, so the detail stays open without a status button.
        QVERIFY(visible<QWidget>(page, u"activeOrderDetail"_s));
        QVERIFY(!visible<QPushButton>(page, u"activeOrderStatusAction"_s));
        // Gone from the list: the empty pane.
        rig.controller.replaceOrders(activeSample().mid(1));
        QVERIFY(!page.selectedOrder());
        QVERIFY(visible<QWidget>(page, u"noActiveOrderSelected"_s));
    }

    void activeActionsWhileBusy()
    {
        ActiveRig rig;
        ActiveOrdersPage page(PanelPalette(false), rig.printer, rig.controller, [&](qint64 id) { rig.accepted << id; });
        page.resize(1300, 900);
        page.show();
        page.selectOrder(1001);
        QCOMPARE(visible<QPushButton>(page, u"activeOrderPrintAction"_s)->text(), u"Fiş Yazdır"_s);
        // Must come before the click. Otherwise the request could be answered at once and the busy
        // texts below would never be seen.
        rig.repository.hold();
        visible<QPushButton>(page, u"activeOrderStatusAction"_s)->click();
        QCOMPARE(rig.accepted, QList<qint64>{1001}); // the alarm stops before the request
        QCOMPARE(visible<QPushButton>(page, u"activeOrderStatusAction"_s)->text(), u"Güncelleniyor..."_s);
        QVERIFY(!visible<QPushButton>(page, u"activeOrderStatusAction"_s)->isEnabled());
        QVERIFY(!visible<QPushButton>(page, u"activeOrderRejectAction"_s)->isEnabled());
        // Busy belongs to one order: the pane of 1005 has working buttons while the request for
        // 1001 is still held.
        page.selectOrder(1005);
        QVERIFY(visible<QPushButton>(page, u"activeOrderStatusAction"_s)->isEnabled());
        QVERIFY(visible<QPushButton>(page, u"activeOrderRejectAction"_s)->isEnabled());
        // Goes back to the busy order before the release, so that the change of its button can be
        // seen when the answer arrives.
        page.selectOrder(1001);
        rig.repository.release();
        // Accepted with the preparing state: the pane stays on the order.
        QTRY_COMPARE(visible<QPushButton>(page, u"activeOrderStatusAction"_s)->text(), u"Hazırlandı"_s);
        QCOMPARE(page.selectedOrder()->id, 1001);
        QCOMPARE(rig.repository.calls.last(), u"status 1001 1 0"_s);
    }

    void activeLayoutsAndScreenshots_data()
    {
        // wide and sideBySide agree in these rows but are asked of two objects: the page reports
        // isWide(), and the row inside the detail pane reports isSideBySide().
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("1600") << 1600 << true << true;
        QTest::newRow("1300") << 1300 << true << true;
        QTest::newRow("650") << 650 << false << false;
    }
    void activeLayoutsAndScreenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        QFETCH(bool, sideBySide);
        ActiveRig rig;
        // An empty callback will do, as nothing is accepted in this test.
        ActiveOrdersPage page(PanelPalette(false), rig.printer, rig.controller, {});
        page.resize(width, 900);
        page.show();
        for (qint64 id : {qint64(1001), qint64(1005)}) {
            page.selectOrder(id);
            QVERIFY(!saveScreenshot(page, width, u"active_orders_%1_%2"_s.arg(width).arg(id)).isEmpty());
            QCOMPARE(page.isWide(), wide);
            auto *sections = visible<SwitchingRow>(page, u"activeOrderSections"_s);
            QCOMPARE(sections->isSideBySide(), sideBySide);
            QWidget *list = page.findChild<QWidget *>(u"activeOrdersList"_s);
            QWidget *detail = visible<QWidget>(page, u"activeOrderDetail"_s);
            // List and detail need not share a parent, so both corners are brought into page
            // coordinates before they are compared.
            const QPoint listAt = list->mapTo(&page, QPoint());
            const QPoint detailAt = detail->mapTo(&page, QPoint());
            if (wide) {
                // The list keeps its width of 360 at 1300 and at 1600 and stands to the right of
                // the detail, so extra width goes to the detail.
                QCOMPARE(list->width(), 360);
                QVERIFY(listAt.x() > detailAt.x());
            } else {
                // Stacked layout: the list keeps a fixed height of 390 above the detail, and the
                // page is 900 high.
                QCOMPARE(list->height(), 390);
                QVERIFY(listAt.y() < detailAt.y());
            }
        }
        QCOMPARE(textOf(page, u"activeOrderCardTitle-1005"_s), u"#MASA 8"_s);
        QCOMPARE(textOf(page, u"activeOrderCardSubtitle-1005"_s), u"Masadan Sipariş"_s);
    }

    void activeThemeSwitchKeepsSearchAndSelection()
    {
        ActiveRig rig;
        ActiveOrdersPage page(PanelPalette(false), rig.printer, rig.controller, {});
        page.resize(1300, 900);
        page.show();
        page.selectOrder(1003);
        // The pointer is fetched before the theme switch and used after it, so the switch must
        // restyle the existing field. A page that rebuilt the field would leave this pointer
        // dangling.
        auto *search = page.findChild<SearchField *>(u"activeOrderSearchField"_s);
        search->setText(u"Işık"_s);
        page.setPanelPalette(PanelPalette(true));
        QCOMPARE(search->text(), u"Işık"_s);
        // The search leaves just the card of 1003, which is the selected order too, so both kept
        // states are checked on the same order.
        QCOMPARE(page.selectedOrder()->id, 1003);
        QVERIFY(visible<QWidget>(page, u"activeOrderCard-1003"_s));
        QVERIFY(!saveScreenshot(page, 1300, u"active_orders_1300_dark"_s).isEmpty());
    }

    // --- returns ------------------------------------------------------------------------

    void returnTypes_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("type");
        QTest::newRow("customer_return") << u"customer_return"_s << u"İade"_s;
        // Capitals make no difference to the match.
        QTest::newRow("REFUNDED") << u"REFUNDED"_s << u"İade"_s;
        QTest::newRow("partial_refund") << u"partial_refund"_s << u"İade"_s;
        QTest::newRow("unsupplied_item") << u"unsupplied_item"_s << u"Tedarik Edilemedi"_s;
        // Contains the words for both types, "unsupplied" and "return"; the return is tested for
        // first and wins.
        QTest::newRow("both") << u"unsupplied_return"_s << u"İade"_s;
        // A missing state falls through to the same type as an unknown one, so every order gets a
        // type.
        QTest::newRow("empty") << QString() << u"İptal"_s;
        QTest::newRow("other") << u"cancelled"_s << u"İptal"_s;
    }
    void returnTypes()
    {
        QFETCH(QString, state);
        QFETCH(QString, type);
        // Nothing but the state is filled in, which shows that the type depends on no other field.
        OrderPreview order;
        order.platformStatus = state;
        QCOMPARE(ReturnsPage::typeOf(order), type);
    }

    void returnsFilterSearchAndSums()
    {
        FakeOrdersRepository repository;
        repository.returnOrders = returnSample();
        ReturnsController controller(repository);
        awaitResult(controller.load());
        ReturnsPage page(PanelPalette(false), controller);
        page.resize(1300, 820);
        page.show();
        DataTable *table = page.table();
        // Newest first; the unreadable date last.
        QCOMPARE(table->rowIds(), (QList<QVariant>{805, 804, 803, 802, 801, 806}));
        QCOMPARE(textOf(page, u"returnsSummary-count-value"_s), u"6"_s);
        // Sum of the six totals, 1705, written with a point for thousands and a comma for
        // decimals.
        QCOMPARE(textOf(page, u"returnsSummary-total-value"_s), u"1.705,00 TL"_s);
        QVERIFY(!saveScreenshot(page, 1300, u"returns_1300"_s).isEmpty());
        // The reason column shows the fixed text, which the search finds.
        auto *search = page.findChild<SearchField *>(u"returnsSearchField"_s);
        // Each İ is turned into a plain i before toLower(), because Unicode lower-casing gives an
        // i followed by a combining dot. What reaches the field is "bildirilmedi", the way a user
        // would type it.
        search->setText(u"BİLDİRİLMEDİ"_s.replace(u"İ"_s, u"i"_s).toLower());
        // Order 805 is the only sample without a reason, so it alone shows the fixed text. The
        // search therefore runs over what the table displays and not just over the stored fields.
        QCOMPARE(table->rowIds(), QList<QVariant>{805});
        QCOMPARE(table->rows().first().value(3).toString(), u"Platform tarafından gerekçe bildirilmedi."_s);
        // With no code of its own the order is shown by its number, 10805.
        QCOMPARE(table->rows().first().value(1).toString(), u"#10805"_s);
        // The search has to go before the next check, which would otherwise sort a single row.
        search->clear();
        // The code column sorts by the code: the empty one first.
        table->setSort(1, true);
        // The cell reads "#10805", but the sort uses the order's empty code, which comes before
        // any other text when ascending.
        QCOMPARE(table->rowIds().first(), QVariant(805));
        // A chip narrows to its platform; Migros shows under "Tümü" only.
        page.findChild<QPushButton *>(u"returnsFilter-getir"_s)->click();
        QCOMPARE(page.filter(), u"getir"_s);
        // Orders 803 and 805 remain, and the summary follows the filter: 290 + 65 = 355.
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(textOf(page, u"returnsSummary-count-value"_s), u"2"_s);
        QCOMPARE(textOf(page, u"returnsSummary-total-value"_s), u"355,00 TL"_s);
        page.findChild<QPushButton *>(u"returnsFilter-getir"_s)->click(); // the chosen chip stays chosen
        QCOMPARE(page.filter(), u"getir"_s);
        page.findChild<QPushButton *>(u"returnsFilter-all"_s)->click();
        QVERIFY(table->rowIds().contains(806));
        // A theme switch keeps search, filter and sort.
        search->setText(u"TY"_s);
        // The table and the search field were fetched at the start and are read again after the
        // switch, so they have to survive it.
        page.setPanelPalette(PanelPalette(true));
        QCOMPARE(search->text(), u"TY"_s);
        QCOMPARE(table->sortColumn(), 1);
        // By code TY-4588 comes before TY-4601, giving 801 and then 804. Newest first would give
        // the reverse, so this order proves that the sort was kept.
        QCOMPARE(table->rowIds(), (QList<QVariant>{801, 804}));
    }

    void returnsNarrowCards()
    {
        FakeOrdersRepository repository;
        repository.returnOrders = returnSample();
        ReturnsController controller(repository);
        awaitResult(controller.load());
        ReturnsPage page(PanelPalette(false), controller);
        // At this width the page shows cards in a scroll area in place of the table. The card
        // checked is that of 805, the order without code, state or reason.
        page.resize(650, 900);
        page.show();
        QVERIFY(page.isNarrow());
        QVERIFY(visible<QScrollArea>(page, u"mobileReturnsList"_s));
        QVERIFY(visible<QWidget>(page, u"mobileReturn-805"_s));
        QVERIFY(!saveScreenshot(page, 650, u"returns_650"_s).isEmpty());
    }

    void returnsLoadingAndError()
    {
        FakeOrdersRepository repository;
        ReturnsController controller(repository);
        ReturnsPage page(PanelPalette(false), controller);
        page.resize(1300, 820);
        page.show();
        // The page is built before the load starts, so it learns of the loading state from the
        // controller's signal. Holding the request keeps the spinner there long enough to be
        // checked.
        repository.hold();
        QCoro::Task<void> load = controller.load();
        QVERIFY(visible<QWidget>(page, u"returnsSpinner"_s));
        // Put in while the request is held and still effective, since the fake looks up failures
        // after the release. The text given here must not appear: the page shows the list's fixed
        // sentence.
        repository.fail(u"returns"_s, u"Sunucu"_s);
        repository.release();
        awaitResult(std::move(load));
        QCOMPARE(textOf(page, u"errorRetryText"_s), u"İade ve iptal kayıtları sunucudan alınamadı."_s);
        // Cleared before the click so that the retry succeeds. returnOrders was never filled, so
        // the successful answer is an empty list and the page shows its empty state.
        repository.failures.clear();
        visible<QPushButton>(page, u"retryButton"_s)->click();
        // Waits by polling because the page started this load itself and the test has no task to
        // await.
        QTRY_VERIFY(visible<QWidget>(page, u"returnsEmpty"_s));
    }

    // --- past orders --------------------------------------------------------------------

    void pastDisplayCodes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("code");
        // Table orders get "Masa" in mixed case and no "#", whereas the card title on the active
        // page puts the same table in capitals behind a "#".
        QTest::newRow("table name MASA 8") << QByteArray(R"({"platform_code":"masa_qr","table_name":"MASA 8","code":"QR-1"})")
                                           << u"Masa 8"_s;
        // The table name has no digit, so the digits of the code are used: QR-15 becomes "Masa
        // 15".
        QTest::newRow("digits of the code") << QByteArray(R"({"platform_code":"masa_qr","table_name":"Bahçe","code":"QR-15"})")
                                            << u"Masa 15"_s;
        QTest::newRow("no digit anywhere") << QByteArray(R"({"platform_code":"masa_qr","table_name":"Bahçe","code":"QR"})")
                                           << u"Masa"_s;
        QTest::newRow("platform order") << QByteArray(R"({"platform_code":"getir","code":"GT-5407"})") << u"#GT-5407"_s;
    }
    void pastDisplayCodes()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, code);
        QCOMPARE(PastOrdersPage::displayCode(orderFrom(json)), code);
    }

    void sortDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("runs");
        QTest::addColumn<QDateTime>("expected");
        // Result for a text with too few parts: the start of 1970, so such a row comes last when
        // the newest are first.
        const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
        QTest::newRow("a shown date") << u"19.08.2026 01:42"_s << false << QDateTime(QDate(2026, 8, 19), QTime(1, 42));
        QTest::newRow("too few parts") << u"dün akşam"_s << true << epoch;
        // February 2026 has 28 days, so day 31 runs three days into March instead of being
        // rejected.
        QTest::newRow("day overflow carries") << u"31.02.2026 10:00"_s << true << QDateTime(QDate(2026, 3, 3), QTime(10, 0));
        // With runs set, several separators in a row count as one, so the doubled point and space
        // leave the usual five parts.
        QTest::newRow("runs split once") << u"19..08.2026  01:42"_s << true << QDateTime(QDate(2026, 8, 19), QTime(1, 42));
        // With single splits the second point yields an empty part and shifts the rest: day 19,
        // empty month, year 8, hour 2026, minute 1. The empty month counts as January, and the
        // hours carry over into days. The expected value adds them as seconds because QTime
        // accepts no hour above 23.
        QTest::newRow("single splits see empty parts")
            << u"19..08.2026 01:42"_s << false << QDateTime(QDate(8, 1, 19), QTime(0, 0)).addSecs(2026 * 3600 + 60);
        // QDate has no year 0, so the unreadable year is expected as year -1, the one directly
        // before year 1.
        QTest::newRow("unreadable year") << u"01.01.xx 00:00"_s << true << QDateTime(QDate(-1, 1, 1), QTime(0, 0));
    }
    void sortDates()
    {
        QFETCH(QString, text);
        QFETCH(bool, runs);
        QFETCH(QDateTime, expected);
        QCOMPARE(orderui::sortDate(text, runs), expected);
        // An unreadable year must sort before the earliest readable one. The check does not depend
        // on the row and is repeated for each.
        QVERIFY(orderui::sortDate(u"01.01.xx 00:00"_s, true) < orderui::sortDate(u"01.01.0001 00:00"_s, true));
    }

    void pastListFilterAndFooter()
    {
        FakeOrdersRepository repository;
        repository.historyOrders = pastSample();
        FakePrintService printService;
        PrinterController printer(printService);
        PastOrdersController controller(repository);
        awaitResult(controller.load());
        PastOrdersPage page(PanelPalette(false), printer, controller);
        page.resize(1300, 820);
        page.show();
        DataTable *table = page.table();
        // No preparing order; newest first, the unreadable time last.
        QCOMPARE(table->rowIds(), (QList<QVariant>{903, 902, 901, 905, 907, 906}));
        // Row 3 is order 905. Its table name is stored in capitals, and the cell shows the display
        // code made from it.
        QCOMPARE(table->rows().at(3).value(1).toString(), u"Masa 8"_s);
        // Six of the seven samples: the preparing order 908 is left out of the count as well as of
        // the rows.
        QCOMPARE(textOf(page, u"pastOrdersFooter"_s), u"Gösterilen 1 ile 6 · toplam 6 kayıt"_s);
        QVERIFY(!visible<QPushButton>(page, u"pastOrdersPrevious"_s)->isEnabled());
        QVERIFY(!visible<QPushButton>(page, u"pastOrdersNext"_s)->isEnabled());
        QVERIFY(!saveScreenshot(page, 1300, u"past_orders_1300"_s).isEmpty());

        page.findChild<QPushButton *>(u"rejectedOrdersFilter"_s)->click();
        // Statuses 5 and 6 both count as rejected. Order 903 can still be rejected but is not, so
        // it stays out. The summary adds 280 + 360 = 640.
        QCOMPARE(table->rowIds(), (QList<QVariant>{902, 907}));
        QCOMPARE(textOf(page, u"rejectedOrdersSummary"_s), u"2 ret · 640,00 TL"_s);
        auto *search = page.findChild<SearchField *>(u"pastOrderSearchField"_s);
        // toLower() leaves a combining dot after the i, unlike the replacement used in the returns
        // test, and the search has to cope with it. No sample field contains the word, so the
        // match comes from the text shown for the status.
        search->setText(u"İPTAL"_s.toLower());
        QCOMPARE(table->rowIds(), (QList<QVariant>{902, 907}));
        // Found in the rejection reason of 907 alone, so the summary shrinks to one order with
        // 360.
        search->setText(u"mutfak"_s);
        QCOMPARE(textOf(page, u"rejectedOrdersSummary"_s), u"1 ret · 360,00 TL"_s);
        // The rejected filter is still on, and no rejected order is completed, so search and
        // filter together leave nothing.
        search->setText(u"tamamlandı"_s);
        QCOMPARE(textOf(page, u"pastOrdersFooter"_s), u"Kayıt bulunamadı"_s);
        // A second click switches this filter off, unlike the chips of the returns page, which
        // stay chosen. The search text remains and now finds the completed orders.
        page.findChild<QPushButton *>(u"rejectedOrdersFilter"_s)->click();
        QCOMPARE(table->rowIds(), (QList<QVariant>{901, 905, 906}));

        // Sorting by the amount, then a theme switch keeps search and sort.
        table->setSort(2, true);
        page.setPanelPalette(PanelPalette(true));
        QCOMPARE(search->text(), u"tamamlandı"_s);
        // The amounts 185, 240 and 280 happen to give the same order as newest first, so the kept
        // sort is seen in this column number and not in the row ids.
        QCOMPARE(table->sortColumn(), 2);
        QCOMPARE(table->rowIds(), (QList<QVariant>{901, 905, 906}));

        // Loading with rows visible keeps them; with nothing visible the spinner shows.
        repository.hold();
        QCoro::Task<void> load = controller.load();
        QVERIFY(visible<DataTable>(page, u"pastOrdersTable"_s));
        // Matches nothing, so no row is left on the page while the load is still held, and the
        // spinner takes the table's place.
        search->setText(u"eşleşmeyen"_s);
        QVERIFY(visible<QWidget>(page, u"pastOrdersSpinner"_s));
        repository.release();
        // Finishes the load before the function ends, as the task still uses the controller and
        // the repository declared above.
        awaitResult(std::move(load));
    }

    // The pager is always disabled, and shows it in both themes: its text and border are not
    // drawn as an enabled button's would be.
    void pastPagerLooksDisabled_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void pastPagerLooksDisabled()
    {
        QFETCH(bool, dark);
        FakeOrdersRepository repository;
        repository.historyOrders = pastSample();
        FakePrintService printService;
        PrinterController printer(printService);
        PastOrdersController controller(repository);
        awaitResult(controller.load());
        PastOrdersPage page(PanelPalette(dark), printer, controller);
        page.resize(1300, 820);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QPushButton *previous = nullptr;
        // The assignment is evaluated again on each try, so previous holds the button once it is
        // visible and can be used after the macro.
        QTRY_VERIFY((previous = visible<QPushButton>(page, u"pastOrdersPrevious"_s)));
        auto *next = visible<QPushButton>(page, u"pastOrdersNext"_s);
        QVERIFY(previous && next);
        QVERIFY(!previous->isEnabled() && !next->isEnabled());
        next->setEnabled(true); // an enabled one beside it, drawn by the same style
        // One picture for both buttons, taken after next was enabled, so they are compared under
        // the same theme and scale.
        const QImage shown = grabAsShown(page);
        QVERIFY(!shown.isNull());
        saveImage(shown, dark ? u"past_orders_pager_dark"_s : u"past_orders_pager_light"_s);
        // Works on the grabbed image, so the button's rectangle is given in page coordinates. The
        // ground colour is found first because the ink is picked out against it.
        auto inkOf = [&](QPushButton *button) {
            const QRect area(button->mapTo(&page, QPoint(0, 0)), button->size());
            return inkColour(shown, groundColour(shown, area), area);
        };
        const QColor disabledInk = inkOf(previous);
        const QColor enabledInk = inkOf(next);
        // Taken from the disabled button and used for both ratios, so the two results differ by
        // the ink alone.
        const QColor ground = groundColour(shown, QRect(previous->mapTo(&page, QPoint(0, 0)), previous->size()));
        const qreal disabledContrast = contrastRatio(disabledInk, ground);
        const qreal enabledContrast = contrastRatio(enabledInk, ground);
        // A relative limit, since the absolute contrasts depend on the theme: if the disabled text
        // had 3:1, the enabled one would need more than 4.8:1. On failure the message gives both
        // colours with their ratios.
        QVERIFY2(enabledContrast > 1.6 * disabledContrast,
                 qPrintable(u"disabled %1 (%2:1), enabled %3 (%4:1) on %5"_s.arg(disabledInk.name())
                                .arg(disabledContrast, 0, 'f', 2)
                                .arg(enabledInk.name())
                                .arg(enabledContrast, 0, 'f', 2)
                                .arg(ground.name())));
    }

    void pastDetailDialog()
    {
        FakeOrdersRepository repository;
        repository.historyOrders = pastSample();
        FakePrintService printService;
        PrinterController printer(printService);
        PastOrdersController controller(repository);
        awaitResult(controller.load());
        PastOrdersPage page(PanelPalette(false), printer, controller);
        page.resize(1300, 900);
        page.show();
        // The first argument of cellWidget is the row's id, not its position, and 6 is the column
        // with the buttons.
        auto *view = qobject_cast<QPushButton *>(
            page.table()->cellWidget(902, 6)->findChild<QPushButton *>(u"viewPastOrder-902"_s));
        QVERIFY(view);
        QCOMPARE(view->toolTip(), u"Görüntüle"_s);
        view->click();
        // Clicking opens the dialog within the page, so it is looked up from the page and can be
        // read right after the click.
        ModalOverlay *overlay = ModalOverlay::topmost(&page);
        QVERIFY(overlay);
        QWidget *dialog = overlay->card();
        QCOMPARE(dialog->objectName(), u"pastOrderDetailDialog"_s);
        // The value labels are named after their captions, "value-" plus the caption, so a changed
        // caption breaks these lookups. The order has both a number and a code, and the number is
        // what this line shows.
        QCOMPARE(textOf(*dialog, u"value-Sipariş No"_s), u"#10902"_s);
        QCOMPARE(textOf(*dialog, u"value-Ret gerekçesi"_s), u"Ürün tükendi (Lahmacun): Hamur bitti."_s);
        // The sample says 20:07:12; the dialog leaves the seconds out.
        QCOMPARE(textOf(*dialog, u"value-Reddedilme zamanı"_s), u"14.12.2026 20:07"_s);
        QCOMPARE(textOf(*dialog, u"value-İşlemi yapan"_s), u"Ayşe Yılmaz"_s);
        QCOMPARE(textOf(*dialog, u"pastOrderDetailTotal"_s), u"Toplam: 280,00 TL"_s);
        // This order was not printed before. Order 901 below has is_printed set and gets the text
        // for printing again.
        QCOMPARE(visible<QPushButton>(*dialog, u"pastOrderPrintAction"_s)->text(), u"Fiş Yazdır"_s);
        // The sample has no can_reject for 902. Order 903 has it, and its dialog is opened at the
        // end to show the button.
        QVERIFY(!visible<QPushButton>(*dialog, u"pastOrderRejectAction"_s));
        // Lets events that are already queued run, so the picture shows the finished dialog.
        QTest::qWait(0);
        QVERIFY(!saveScreenshot(page, 1300, u"past_order_detail"_s).isEmpty());
        visible<QPushButton>(*dialog, u"pastOrderCloseAction"_s)->click();
        QTRY_VERIFY(!ModalOverlay::topmost(&page));

        // overlay now points to a new dialog, while the variable dialog still refers to the closed
        // one and is not used again.
        overlay = page.openDetail(901);
        // Order 901 was never rejected, so the line for the reason is left out altogether instead
        // of being shown empty.
        QCOMPARE(textOf(*overlay->card(), u"value-Ret gerekçesi"_s), u"<none>"_s);
        QCOMPARE(visible<QPushButton>(*overlay->card(), u"pastOrderPrintAction"_s)->text(), u"Tekrar Fiş Yazdır"_s);
        overlay->finish(false);
        QTRY_VERIFY(!ModalOverlay::topmost(&page));
        overlay = page.openDetail(903);
        QVERIFY(visible<QPushButton>(*overlay->card(), u"pastOrderRejectAction"_s));
        overlay->finish(false);
    }

    // In a window narrower than the dialog, the dialog narrows to fit it: the card, its prices,
    // its total and its buttons all lie within the window.
    void pastDetailDialogFitsANarrowWindow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        // The two narrow widths are the cases of interest; 1300 checks that the same rules hold
        // where there is room to spare.
        QTest::newRow("690") << 690 << false;
        QTest::newRow("700") << 700 << false;
        QTest::newRow("690 dark") << 690 << true;
        QTest::newRow("1300") << 1300 << false;
    }
    void pastDetailDialogFitsANarrowWindow()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        FakeOrdersRepository repository;
        repository.historyOrders = pastSample();
        FakePrintService printService;
        PrinterController printer(printService);
        PastOrdersController controller(repository);
        awaitResult(controller.load());
        PastOrdersPage page(PanelPalette(dark), printer, controller);
        page.resize(width, 820);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Order 903 offers a rejection, so the row of buttons includes that one as well and needs
        // more width.
        ModalOverlay *overlay = page.openDetail(903);
        QVERIFY(overlay);
        QWidget *card = overlay->card();
        QVERIFY(visible<QPushButton>(*card, u"pastOrderRejectAction"_s));
        const QImage shown = grabAsShown(page);
        QVERIFY(!shown.isNull());
        QVERIFY(!saveImage(shown, u"past_order_detail_%1%2"_s.arg(width).arg(dark ? u"_dark"_s : QString())).isEmpty());

        // Window, card and the widgets below are all measured in global coordinates, so their
        // rectangles can be compared whatever their parents are.
        const QRect window(page.mapToGlobal(QPoint()), page.size());
        const QRect cardRect(card->mapToGlobal(QPoint()), card->size());
        QVERIFY2(window.contains(cardRect), qPrintable(u"card %1,%2 %3 wide in a window %4 wide"_s.arg(
                                                           cardRect.x() - window.x()).arg(cardRect.y() - window.y())
                                                           .arg(cardRect.width()).arg(width)));
        // Nothing of the card's content is wider than the card.
        QStringList cut;
        for (QWidget *widget : card->findChildren<QWidget *>()) {
            // Containers are passed over and hidden widgets too: what counts is the text a user
            // reads, which sits in labels and buttons.
            if (!widget->isVisible() || !(qobject_cast<QLabel *>(widget) || qobject_cast<QPushButton *>(widget)))
                continue;
            const QRect rect(widget->mapToGlobal(QPoint()), widget->size());
            // Checks the left and right edges only, as the question is width. Offenders are
            // collected with name and text, so one failure lists them all.
            if (rect.left() < cardRect.left() || rect.right() > cardRect.right())
                cut << widget->objectName() + u" "_s + (qobject_cast<QLabel *>(widget) ? qobject_cast<QLabel *>(widget)->text()
                                                                                      : qobject_cast<QPushButton *>(widget)->text());
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u"; "_s)));
        const QLabel *total = card->findChild<QLabel *>(u"pastOrderDetailTotal"_s);
        QVERIFY(total && total->isVisible());
        // The total shows whole: its text fits the label.
        QVERIFY(total->fontMetrics().horizontalAdvance(total->text()) <= total->width());
        overlay->finish(false);
        QTRY_VERIFY(!ModalOverlay::topmost(&page));
    }

    void pastNarrowCards()
    {
        FakeOrdersRepository repository;
        repository.historyOrders = pastSample();
        FakePrintService printService;
        PrinterController printer(printService);
        PastOrdersController controller(repository);
        awaitResult(controller.load());
        PastOrdersPage page(PanelPalette(false), printer, controller);
        page.resize(650, 900);
        page.show();
        QVERIFY(page.isNarrow());
        QVERIFY(visible<QScrollArea>(page, u"mobilePastOrdersList"_s));
        // The narrow layout has no pager at all, while the wide one shows it disabled.
        QVERIFY(!visible<QPushButton>(page, u"pastOrdersPrevious"_s));
        // A click anywhere on the card opens the detail dialog, as the view button does in the
        // table.
        QTest::mouseClick(visible<QWidget>(page, u"mobilePastOrder-905"_s), Qt::LeftButton);
        QVERIFY(ModalOverlay::topmost(&page));
        ModalOverlay::topmost(&page)->finish(false);
        // Waits until the dialog is gone, so the picture that follows shows the list of cards
        // alone.
        QTRY_VERIFY(!ModalOverlay::topmost(&page));
        QVERIFY(!saveScreenshot(page, 650, u"past_orders_650"_s).isEmpty());
    }
};

VELNORA_TEST_MAIN(TestOrderPages)
#include "tst_order_pages.moc"
