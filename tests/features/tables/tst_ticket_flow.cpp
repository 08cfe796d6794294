// The ticket screen of the signed-in panel against the stand-in: a table from its first product to
// its closing (line editor, a payment in two shares, the receipt on the test cupsd), and the
// rejection of a table QR order from the screen.

#include "standin_panel.h"
#include "core/async/fire_and_forget.h"
#include "core/theme/app_theme.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/network_image.h"
#include "features/orders/data/remote_orders_repository.h"
#include "features/orders/presentation/order_rejection_dialog.h"
#include "features/orders/services/order_automation_controller.h"
#include "features/printing/presentation/printer_controller.h"
#include "features/tables/presentation/table_management_page.h"
#include "features/tables/data/offline_first_tickets_repository.h"
#include "features/tables/presentation/tables_controller.h"
#include "features/tables/presentation/ticket_controller.h"
#include "features/tables/presentation/ticket_page.h"
#include "features/tables/presentation/ticket_payment_method_button.h"
#include "standin_orders.h"
#include "standin_tables.h"

#include "../printing/pdf_tools.h"
#include "pixel_colours.h"
#include "pixel_counts.h"
#include "recording_cups.h"
#include "screenshot.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVariantAnimation>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

// The account the fixture signs in with.
const standin::StandinAccount &account()
{
    return standin::sampleAccounts().at(0);
}

QString cardText(QWidget &page, const QString &name, const char *key)
{
    QWidget *card = page.findChild<QWidget *>(u"restaurantTable-"_s + titleCase(name));
    return card ? card->property(key).toString() : u"<none>"_s;
}

// The whole panel signed in against the stand-in server, printing on the test cupsd.
struct Panel : StandinPanelFixture {
    RecordingCups printing;
    DashboardPage *dashboard = nullptr;

    Panel()
    {
        printService = &printing;
        startServer();
        signIn();
        dashboard = StandinPanelFixture::dashboard();
    }
    ~Panel() { reset(); } // the app goes before the printing it was given

    QWidget *tablesPage() const
    {
        return dashboard ? qobject_cast<TableManagementPage *>(dashboard->currentPage()) : nullptr;
    }
    TicketPage *ticket() const { return dashboard ? qobject_cast<TicketPage *>(dashboard->currentPage()) : nullptr; }
    // The ticket screen once its ticket is loaded and no change runs.
    bool ticketReady() const
    {
        TicketPage *page = ticket();
        return page && page->controller() && page->controller()->status() == TicketLoadStatus::loaded
               && !page->controller()->isBusy();
    }
    // Opens the table's card from the tables page and answers its loaded ticket screen.
    TicketPage *openTable(const QString &name)
    {
        const QString key = u"restaurantTable-"_s + titleCase(name);
        if (!QTest::qWaitFor([&] { return tablesPage() && tablesPage()->findChild<QWidget *>(key); }, 10000))
            return nullptr;
        QWidget *card = tablesPage()->findChild<QWidget *>(key);
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        if (!QTest::qWaitFor([this] { return ticketReady(); }, 10000))
            return nullptr;
        return ticket();
    }
    // Taps a product tile and waits for the change to end.
    bool addProduct(qint64 productId)
    {
        QWidget *tile = ticket()->findChild<QWidget *>(u"productCard-"_s + QString::number(productId));
        if (!tile)
            return false;
        QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(30, 30));
        return QTest::qWaitFor([this] { return ticketReady(); }, 10000);
    }
    QAbstractButton *lineButton(int index, const QString &name) const
    {
        const TicketItem &line = ticket()->controller()->snapshot()->items.at(index);
        QWidget *view = ticket()->findChild<QWidget *>(u"ticketItem-"_s + QString::number(line.id));
        return view ? view->findChild<QAbstractButton *>(name) : nullptr;
    }
    QList<qint64> quantities() const
    {
        QList<qint64> list;
        for (const TicketItem &line : ticket()->controller()->snapshot()->items)
            list << line.quantity;
        return list;
    }
    QStringList lineNames() const
    {
        QStringList names;
        for (const TicketItem &line : ticket()->controller()->snapshot()->items)
            names << line.productName;
        return names;
    }
    QString shownText(const QString &key) const
    {
        auto *label = ticket()->findChild<QLabel *>(key);
        return label ? label->text() : u"<none>"_s;
    }
    // The card of the topmost dialog over the ticket screen when it has `key`.
    QWidget *dialog(const QString &key) const
    {
        QWidget *card = ticket() ? topDialogCard(ticket()) : nullptr;
        return card && card->objectName() == key ? card : nullptr;
    }
    // What the server holds of the table's ticket.
    QJsonObject serverTicket(qint64 tableId)
    {
        return standin::StandinTables::of(*server).ticketOf(account().customerId, tableId);
    }
};

// A left click in the middle of `widget`; false when there is none.
[[nodiscard]] bool click(QWidget *widget)
{
    if (!widget)
        return false;
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    return true;
}

} // namespace

class TestTicketFlow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("VELNORA_TEST_PDF_OUT"))
            QSKIP("needs the test cupsd (scripts/with-test-services.sh)");
        AppTheme::light().apply(*qApp);
    }

    void aTableFromFirstProductToClosing()
    {
        Panel panel;
        QVERIFY(panel.dashboard);
        QTRY_COMPARE(cardText(*panel.dashboard->currentPage(), u"İÇ-3"_s, "stateText"), u"Boş masa"_s);
        TicketPage *page = panel.openTable(u"İÇ-3"_s);
        QVERIFY(page);
        QCOMPARE(page->findChild<QLabel *>(u"ticketTitle"_s)->text(), u"İÇ-3 Adisyonu"_s);
        QVERIFY(page->controller()->snapshot()->items.isEmpty());

        // Two products, one of them with a variant: its first one.
        QVERIFY(panel.addProduct(101));
        QVERIFY(panel.addProduct(104));
        const TicketSnapshot added = *page->controller()->snapshot();
        QCOMPARE(panel.lineNames(), (QStringList{u"Mercimek Çorbası"_s, u"Adana Kebap"_s}));
        QCOMPARE(added.items.at(1).variantName, u"Yarım"_s);
        QCOMPARE(added.order->personCount, qint64(2)); // the table's two seats
        const qint64 orderId = added.order->id;
        const QString orderCode = added.order->orderCode;
        QTRY_COMPARE(page->findChild<QWidget *>(u"productCard-101"_s)->findChild<NetworkImage *>()->state(),
                     NetworkImage::State::loaded);

        // The table list was reloaded after each change: the table is taken now.
        auto occupied = [&] {
            for (const RestaurantTable &table : panel.dashboard->state().tablesController()->tables()) {
                if (table.id == 3)
                    return table.occupied;
            }
            return false;
        };
        QTRY_VERIFY(occupied());

        // +, then −, then both undone and done again.
        panel.lineButton(0, u"increaseQuantityButton"_s)->click();
        QTRY_VERIFY(panel.ticketReady());
        QCOMPARE(panel.quantities(), (QList<qint64>{2, 1}));
        panel.lineButton(1, u"increaseQuantityButton"_s)->click();
        QTRY_VERIFY(panel.ticketReady());
        panel.lineButton(1, u"decreaseQuantityButton"_s)->click();
        QTRY_VERIFY(panel.ticketReady());
        QCOMPARE(panel.quantities(), (QList<qint64>{2, 1}));
        QVERIFY(!saveScreenshot(*panel.app, 1300, u"ticket_flow_standin_1300_light"_s).isEmpty());

        auto *undo = page->findChild<QAbstractButton *>(u"undoTicketButton"_s);
        auto *redo = page->findChild<QAbstractButton *>(u"redoTicketButton"_s);
        undo->click();
        QTRY_VERIFY(panel.ticketReady());
        QCOMPARE(panel.quantities(), (QList<qint64>{2, 2}));
        undo->click();
        QTRY_VERIFY(panel.ticketReady());
        QCOMPARE(panel.quantities(), (QList<qint64>{2, 1}));
        redo->click();
        QTRY_VERIFY(panel.ticketReady());
        QCOMPARE(panel.quantities(), (QList<qint64>{2, 2}));
        redo->click();
        QTRY_VERIFY(panel.ticketReady());
        QCOMPARE(panel.quantities(), (QList<qint64>{2, 1}));
        QVERIFY(!redo->isEnabled());

        // The kebab's options and note through the line editor: a second pick of the one-choice
        // heat group is refused, the note is trimmed.
        QVERIFY(click(panel.lineButton(1, u"editTicketItemButton"_s)));
        QTRY_VERIFY(panel.dialog(u"editOptionsDialog"_s));
        QWidget *editor = panel.dialog(u"editOptionsDialog"_s);
        QVERIFY(click(editor->findChild<QWidget *>(u"optionCheck-32"_s)));
        QVERIFY(click(editor->findChild<QWidget *>(u"optionCheck-33"_s)));
        QVERIFY(click(editor->findChild<QWidget *>(u"optionCheck-34"_s)));
        QVERIFY(!editor->findChild<QAbstractButton *>(u"optionCheck-33"_s)->isChecked());
        editor->findChild<QPlainTextEdit *>(u"itemNoteField"_s)->setPlainText(u"  Soğansız olsun \n"_s);
        const QString customization = u"table-items/%1/customization"_s.arg(added.items.at(1).id);
        clearShownMessages(page);
        QVERIFY(click(editor->findChild<QWidget *>(u"saveEditOptionsButton"_s)));
        QTRY_COMPARE(shownMessage(page), u"Ürün seçenekleri güncellendi."_s);
        QVERIFY(panel.ticketReady());
        QVERIFY(!panel.dialog(u"editOptionsDialog"_s));
        QCOMPARE(panel.server->requestsTo(customization).size(), 1);
        const QJsonObject kebab = panel.serverTicket(3).value(u"items"_s).toArray().at(1).toObject();
        QCOMPARE(kebab.value(u"option_ids"_s).toArray(), (QJsonArray{32, 34}));
        QCOMPARE(kebab.value(u"note"_s).toString(), u"Soğansız olsun"_s);
        QCOMPARE(kebab.value(u"variant_id"_s).toInteger(), qint64(11)); // kept
        QWidget *kebabView = page->findChild<QWidget *>(u"ticketItem-"_s + QString::number(kebab.value(u"id"_s).toInteger()));
        QCOMPARE(kebabView->findChild<QLabel *>(u"ticketItemOptions"_s)->text(), u"Yarım · Az acılı, Sarımsaklı yoğurt"_s); // the variant leads the options
        QCOMPARE(kebabView->findChild<QLabel *>(u"ticketItemNote"_s)->text(), u"Not: Soğansız olsun"_s);
        QCOMPARE(panel.shownText(u"ticketTotal"_s), u"369,50 TL"_s); // 2 × 85 + 192 + 7,50

        // Two shares through the payment dialog: half in cash, the rest by card in the dark theme.
        // Unsplit, the dialog shows what it would take: the whole ticket, then only what is left.
        struct Share {
            const char *method;
            const char *shot;
            QString unsplit;
            QString remaining;
        };
        const QList<Share> shares{
            {"cash", "ticket_flow_payment_share_1300_light", u"Ödenecek: 369,50 TL"_s, u"184,75 TL"_s},
            {"credit_card", "ticket_flow_payment_share_1300_dark", u"Ödenecek: 184,75 TL"_s, u"0,00 TL"_s}};
        for (int i = 0; i < shares.size(); ++i) {
            const Share &share = shares.at(i);
            if (i == 1) {
                panel.dashboard->findChild<QToolButton *>(u"themeToggleButton"_s)->click();
                QTRY_VERIFY(panel.dashboard->isDarkMode());
                QCOMPARE(panel.ticket(), page); // recoloured in place
            }
            QVERIFY(click(page->findChild<QWidget *>(u"paymentButton"_s)));
            QTRY_VERIFY(panel.dialog(u"paymentDialog"_s));
            QWidget *payment = panel.dialog(u"paymentDialog"_s);
            auto *amount = payment->findChild<QLabel *>(u"paymentAmountText"_s);
            QCOMPARE(amount->text(), share.unsplit);
            QVERIFY(click(payment->findChild<QWidget *>(u"splitChip-2"_s)));
            QCOMPARE(amount->text(), u"Ödenecek: 184,75 TL"_s);
            auto *method = payment->findChild<PaymentMethodButton *>(u"paymentMethod-"_s + QLatin1String(share.method));
            QVERIFY(click(method));
            QVERIFY(method->isSelected());
            QTRY_VERIFY(method->findChild<QVariantAnimation *>()->state() == QAbstractAnimation::Stopped);
            QVERIFY(!saveScreenshot(*panel.app, 1300, QLatin1String(share.shot)).isEmpty());
            const QString payments = u"orders/%1/payments"_s.arg(orderId);
            clearShownMessages(page);
            QVERIFY(click(payment->findChild<QWidget *>(u"completePaymentButton"_s)));
            QTRY_COMPARE(shownMessage(page), u"Ödeme başarıyla alındı."_s);
            QVERIFY(panel.ticketReady());
            QVERIFY(!panel.dialog(u"paymentDialog"_s));
            const QList<QJsonObject> sent = panel.sentBodies("POST", payments);
            QCOMPARE(sent.size(), i + 1);
            const QJsonObject &body = sent.last();
            QCOMPARE(body.value(u"payment_type"_s).toString(), QLatin1String(share.method));
            QCOMPARE(body.value(u"amount"_s).toDouble(), 184.75);
            QVERIFY(!body.contains(u"item_units"_s));
            QCOMPARE(panel.shownText(u"ticketRemaining"_s), share.remaining);
            QCOMPARE(panel.ticket(), page); // an order with nothing left to pay stays open
        }
        QCOMPARE(panel.serverTicket(3).value(u"order"_s).toObject().value(u"remaining"_s).toDouble(), 0.0);
        QVERIFY(!page->findChild<QWidget *>(u"paymentButton"_s)->isEnabled());
        panel.dashboard->findChild<QToolButton *>(u"themeToggleButton"_s)->click();
        QTRY_VERIFY(!panel.dashboard->isDarkMode());

        // "Fiş Yazdır" on the test queue: the receipt of the ticket as stored.
        QTRY_VERIFY(panel.dashboard->state().printerController()->effectiveTablePrinterUrl().has_value());
        const qsizetype filesBefore = virtualPrinterFiles(orderCode).size();
        QVERIFY(click(page->findChild<QWidget *>(u"printCurrentTicketButton"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(snackShows(*page, u"Masa adisyon fişi yazıcıya gönderildi."_s), 30000);
        QCOMPARE(panel.printing.documents.size(), 1);
        const PdfFacts facts = inspectPdf(panel.printing.documents.first());
        QVERIFY(facts.ok);
        const QString text = facts.text.simplified();
        for (const QString &expected : {u"İÇ-3"_s, u"2 x Mercimek Çorbası 170.00 TL"_s,
                                        u"1 x Adana Kebap (Yarım) 199.50 TL"_s, u"Not: Soğansız olsun"_s,
                                        u"- Az acılı - Sarımsaklı yoğurt"_s, u"Toplam 369.50 TL"_s})
            QVERIFY2(text.contains(expected), qPrintable(u"no \"%1\" in\n%2"_s.arg(expected, facts.text)));
        QTRY_VERIFY_WITH_TIMEOUT(virtualPrinterFiles(orderCode).size() > filesBefore, 30000);
        QTRY_VERIFY(inspectPdfFile(virtualPrinterFiles(orderCode).last()).ok);

        // Closing: back to the tables, the card free again.
        QAbstractButton *close = page->findChild<QAbstractButton *>(u"closeTicketButton"_s);
        QVERIFY(close && close->isEnabled());
        QVERIFY(click(close));
        QTRY_VERIFY(panel.tablesPage());
        QTRY_COMPARE(cardText(*panel.dashboard->currentPage(), u"İÇ-3"_s, "stateText"), u"Boş masa"_s);
        QVERIFY(panel.serverTicket(3).value(u"order"_s).isNull());
    }

    // A page refresh that overlaps a change of the ticket never hides the change: a refresh
    // queued on the tables page leaves the ticket opened before it ran alone, and a ticket
    // screen built anew by its own refresh shows the line whose add was under way.
    void aRefreshNeverHidesAChangeUnderWay_data()
    {
        QTest::addColumn<bool>("queuedOnTheTablesPage");
        QTest::newRow("queued on the tables page, the table opened before it ran") << true;
        QTest::newRow("the ticket screen's own refresh") << false;
    }
    void aRefreshNeverHidesAChangeUnderWay()
    {
        QFETCH(bool, queuedOnTheTablesPage);
        Panel panel;
        QVERIFY(panel.dashboard);
        QTRY_VERIFY(dashboardLoadsEnded(*panel.dashboard));
        DashboardState &state = panel.dashboard->state();
        const QString tables = u"tables"_s;
        const QString items = u"tables/3/items"_s;
        if (queuedOnTheTablesPage) {
            QVERIFY(panel.tablesPage());
            panel.server->holdRequests(tables);
            // The user opens the table before the queued refresh had its turn.
            state.schedulePageRefresh();
            state.openTable(TablePreview{.id = 3, .name = u"İç-3"_s, .capacity = 2});
            QTRY_VERIFY(panel.ticketReady());
        } else {
            QVERIFY(panel.openTable(u"İÇ-3"_s));
            panel.server->holdRequests(tables);
            fireAndForget(state.refreshCurrentPage(), "refresh");
            QTRY_COMPARE(panel.server->heldRequestCount(tables), 1);
        }
        QVERIFY(panel.ticket()->controller()->snapshot()->items.isEmpty());

        // The add reaches the server only once the refresh has reloaded the tables and a screen
        // built anew has read its ticket (answered late) or waits to read it.
        const QPointer<TicketPage> opened = panel.ticket();
        const QString ticketPath = u"tables/3/ticket"_s;
        panel.server->holdRequests(items);
        panel.server->holdAnswers(ticketPath);
        QWidget *tile = opened->findChild<QWidget *>(u"productCard-101"_s);
        QVERIFY(tile);
        QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(30, 30));
        QTRY_COMPARE(panel.server->heldRequestCount(items), 1);
        panel.server->releaseRequests(tables);
        QTRY_VERIFY(state.tablesController()->status() == TablesLoadStatus::loaded);
        QTRY_VERIFY(panel.ticket() == opened.data() || panel.server->heldCount(ticketPath) == 1
                    || state.ticketsRepository()->readWaitsForChanges(3));
        panel.server->releaseRequests(items);
        QTRY_VERIFY(!state.ticketsRepository()->readWaitsForChanges(3));
        panel.server->release(ticketPath);

        QTRY_COMPARE(panel.serverTicket(3).value(u"items"_s).toArray().size(), qsizetype(1));
        QTRY_VERIFY(panel.ticketReady());
        QTRY_COMPARE(panel.lineNames(), QStringList{u"Mercimek Çorbası"_s});
        QTRY_VERIFY(dashboardLoadsEnded(*panel.dashboard));
        QCOMPARE(panel.lineNames(), QStringList{u"Mercimek Çorbası"_s});
    }

    // Split shares are whole cents that add up to the ticket: after the third of three nothing
    // is left on the server and the ticket closes.
    void threeSharesEndTheTicket()
    {
        Panel panel;
        TicketPage *page = panel.openTable(u"İÇ-1"_s);
        QVERIFY(page);
        QVERIFY(panel.addProduct(101)); // 85,00 TL
        const QString payments = u"orders/%1/payments"_s.arg(page->controller()->snapshot()->order->id);
        const QStringList shares{u"28,34 TL"_s, u"28,34 TL"_s, u"28,32 TL"_s};
        for (int i = 0; i < shares.size(); ++i) {
            QVERIFY(click(page->findChild<QWidget *>(u"paymentButton"_s)));
            QTRY_VERIFY(panel.dialog(u"paymentDialog"_s));
            QWidget *payment = panel.dialog(u"paymentDialog"_s);
            QVERIFY(click(payment->findChild<QWidget *>(u"splitChip-3"_s)));
            QCOMPARE(payment->findChild<QLabel *>(u"paymentAmountText"_s)->text(), u"Ödenecek: "_s + shares.at(i));
            QVERIFY(click(payment->findChild<QWidget *>(u"completePaymentButton"_s)));
            QTRY_COMPARE(panel.server->requestsTo(payments).size(), i + 1);
            QTRY_VERIFY(panel.ticketReady());
        }
        QCOMPARE(panel.serverTicket(1).value(u"order"_s).toObject().value(u"remaining"_s).toDouble(), 0.0);
        QCOMPARE(panel.shownText(u"ticketRemaining"_s), u"0,00 TL"_s);
        QAbstractButton *close = page->findChild<QAbstractButton *>(u"closeTicketButton"_s);
        QVERIFY(close && close->isEnabled());
        QVERIFY(click(close));
        QTRY_VERIFY(panel.tablesPage());
        QTRY_COMPARE(cardText(*panel.dashboard->currentPage(), u"İÇ-1"_s, "stateText"), u"Boş masa"_s);
    }

    // The ticket's first line shows whole, with its quantity buttons and "Seçenekler", without
    // scrolling, in every layout of an 820 high window.
    void theFirstLineShowsWholeWithItsControls_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("table");
        QTest::addColumn<qint64>("added"); // 0: none, the table's ticket as it is
        QTest::addColumn<bool>("alarm");   // its silence button takes a band under the page
        for (int width : {690, 700, 1300}) {
            QTest::addRow("%d, a line with a variant", width) << width << u"İÇ-3"_s << qint64(104) << false;
            QTest::addRow("%d, a line with a variant, an alarm ringing", width)
                << width << u"İÇ-3"_s << qint64(104) << true;
            QTest::addRow("%d, a variant, options and a note", width) << width << u"İÇ-2"_s << qint64(0) << false;
            QTest::addRow("%d, a variant, options and a note, an alarm ringing", width)
                << width << u"İÇ-2"_s << qint64(0) << true;
        }
    }
    void theFirstLineShowsWholeWithItsControls()
    {
        QFETCH(int, width);
        QFETCH(QString, table);
        QFETCH(qint64, added);
        QFETCH(bool, alarm);
        Panel panel;
        QVERIFY(panel.dashboard);
        panel.app->resize(width, 820);
        QTRY_COMPARE(panel.dashboard->width(), width);
        if (alarm) {
            QNetworkAccessManager network;
            QNetworkReply *reply = network.post(
                QNetworkRequest(QUrl(panel.server->origin() + standin::StandinOrders::newOrderControlPath())), QByteArray());
            QTRY_VERIFY(reply->isFinished());
            reply->deleteLater();
            QCOMPARE(reply->error(), QNetworkReply::NoError);
            OrderAutomationController *automation = panel.dashboard->state().orderAutomationController();
            QVERIFY(automation);
            QTRY_VERIFY_WITH_TIMEOUT((awaitResult(automation->checkNow()), automation->canSilenceAlarm()), 15000);
        }
        TicketPage *page = panel.openTable(table);
        QVERIFY(page);
        if (added)
            QVERIFY(panel.addProduct(added));
        QVERIFY(!panel.ticket()->controller()->snapshot()->items.first().variantName.isEmpty());
        if (auto *tabs = page->findChild<QTabWidget *>(u"mobileTicketTabs"_s)) {
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
            QCOMPARE(tabs->currentIndex(), 1);
        }
        if (auto *stacked = page->findChild<QScrollArea *>(u"ticketStackedScroll"_s)) {
            // The ticket panel stands under the products: scrolled to it, as the staff do.
            stacked->ensureWidgetVisible(page->findChild<QWidget *>(u"ticketPanel"_s), 0, 0);
        }
        const QImage shown = grabAsShown(*panel.app);
        QVERIFY(!shown.isNull());
        const QString tag = QString::fromUtf8(QTest::currentDataTag()).replace(u", "_s, u"_"_s).replace(u' ', u'_');
        QVERIFY(!saveImage(shown, u"ticket_flow_first_line_"_s + tag).isEmpty());

        auto *lines = page->findChild<QScrollArea *>(u"ticketLines"_s);
        QVERIFY(lines);
        const QRect viewport = visibleInWindow(*lines->viewport());
        const TicketItem &first = page->controller()->snapshot()->items.first();
        QWidget *line = page->findChild<QWidget *>(u"ticketItem-"_s + QString::number(first.id));
        QVERIFY(line);
        for (const QString &name : {u"decreaseQuantityButton"_s, u"ticketItemQuantity"_s, u"increaseQuantityButton"_s,
                                    u"editTicketItemButton"_s}) {
            auto *control = line->findChild<QWidget *>(name);
            QVERIFY2(control && control->isVisible(), qPrintable(name));
            const QRect whole(control->mapTo(control->window(), QPoint(0, 0)), control->size());
            QVERIFY2(viewport.contains(whole) && visibleInWindow(*control) == whole,
                     qPrintable(u"%1 at %2,%3 %4×%5; the list shows %6,%7 %8×%9"_s.arg(name)
                                    .arg(whole.x()).arg(whole.y()).arg(whole.width()).arg(whole.height())
                                    .arg(viewport.x()).arg(viewport.y()).arg(viewport.width())
                                    .arg(viewport.height())));
            // Drawn there: its symbol or text stands out from its ground.
            const QRect area = areaInWindow(*control, shown).adjusted(2, 2, -2, -2);
            const QColor ground = groundColour(shown, area);
            QVERIFY2(contrastRatio(inkColour(shown, ground, area), ground) >= 3, qPrintable(name));
        }
    }

    void rejectingATableQrOrder_data()
    {
        QTest::addColumn<bool>("ownLine");
        QTest::newRow("beside a line of the table") << true;
        QTest::newRow("the ticket's only content") << false;
    }

    void rejectingATableQrOrder()
    {
        QFETCH(bool, ownLine);
        Panel panel;
        QVERIFY(panel.dashboard);
        // The guest's QR order at "Masa 8" is accepted elsewhere: its lines join the table's ticket.
        VELNORA_AWAIT(panel.app->services().ordersRepository->updateStatus(1005, 1));
        TicketPage *page = panel.openTable(u"Masa 8"_s);
        QVERIFY(page);
        QCOMPARE(panel.lineNames(), (QStringList{u"Türk Kahvesi"_s, u"Şöbiyet"_s}));
        if (ownLine)
            QVERIFY(panel.addProduct(101));

        QVERIFY(click(page->findChild<QWidget *>(u"ticketQrOrdersButton"_s)));
        QTRY_VERIFY(panel.dialog(u"qrOrdersDialog"_s));
        QWidget *list = panel.dialog(u"qrOrdersDialog"_s);
        QCOMPARE(list->findChild<QLabel *>(u"qrOrderTitle-1005"_s)->text(), u"#QR-1005 · 270,00 TL"_s);
        auto *qrButton = page->findChild<QAbstractButton *>(u"ticketQrOrdersButton"_s);
        QVERIFY(!qrButton->isEnabled()); // until the flow ends
        QCOMPARE(qrButton->text(), u"Yükleniyor..."_s);
        if (ownLine)
            QVERIFY(!saveScreenshot(*panel.app, 1300, u"ticket_flow_qr_orders_1300"_s).isEmpty());
        QVERIFY(click(list->findChild<QWidget *>(u"rejectQrOrder-1005"_s)));

        // The shared rejection dialog: a reason without a product and the required note.
        QTRY_VERIFY(ModalOverlay::topmost(page)
                    && qobject_cast<OrderRejectionCard *>(ModalOverlay::topmost(page)->card()));
        auto *rejection = qobject_cast<OrderRejectionCard *>(ModalOverlay::topmost(page)->card());
        QTRY_VERIFY(rejection->options().has_value());
        rejection->findChild<QComboBox *>(u"rejectionReasonField"_s)->setCurrentIndex(1);
        rejection->findChild<QPlainTextEdit *>(u"rejectionNoteField"_s)->setPlainText(u"Mutfak kapasitesi doldu."_s);
        const QPointer<TicketPage> screen(page);
        QVERIFY(click(rejection->findChild<QWidget *>(u"confirmOrderRejection"_s)));
        QTRY_COMPARE(panel.server->requestsTo(u"orders/1005/reject"_s).size(), 1);

        if (ownLine) {
            // The ticket reloads without the order's lines; the screen stays.
            QTRY_VERIFY(panel.ticketReady() && panel.lineNames() == QStringList{u"Mercimek Çorbası"_s});
            QCOMPARE(panel.ticket(), screen.data());
            QVERIFY(!ModalOverlay::topmost(page));
            QCOMPARE(panel.shownText(u"ticketTotal"_s), u"85,00 TL"_s);
            QTRY_VERIFY(snackShows(*page, u"Sipariş reddedildi; gerekçesi geçmiş siparişlere kaydedildi."_s));
            QTRY_VERIFY(qrButton->isEnabled());
            QCOMPARE(qrButton->text(), u"QR Siparişleri"_s);
        } else {
            // Nothing is left of the ticket: back to the tables, the card free.
            QTRY_VERIFY(panel.tablesPage());
            QTRY_VERIFY(!screen);
            QTRY_COMPARE(cardText(*panel.dashboard->currentPage(), u"Masa 8"_s, "stateText"), u"Boş masa"_s);
            QVERIFY(panel.serverTicket(8).value(u"order"_s).isNull());
        }
    }
};

VELNORA_TEST_MAIN(TestTicketFlow)
#include "tst_ticket_flow.moc"
