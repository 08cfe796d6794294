// The two main flows of the signed-in panel over the stand-in, by the keyboard alone: a table
// from its first product to its closing, and the active orders accepted, printed and rejected.
// Once signed in, nothing is clicked: Tab, Shift+Tab, the arrows, Enter and Space only.

#include "standin_panel.h"
#include "core/widgets/modal_overlay.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "features/orders/presentation/active_orders_page.h"
#include "features/printing/presentation/printer_controller.h"
#include "features/tables/presentation/table_management_page.h"
#include "features/tables/presentation/ticket_controller.h"
#include "features/tables/presentation/ticket_page.h"

#include "described_widget.h"
#include "recording_cups.h"
#include "test_main.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

QString focusedNow()
{
    QWidget *focused = QApplication::focusWidget();
    return focused ? describe(*focused) : u"nothing"_s;
}

// Whether the focused widget is named `name` ("prefix*": its name begins so).
bool focusIsOn(const QString &name)
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused || !focused->isVisible())
        return false;
    return name.endsWith(u'*') ? focused->objectName().startsWith(name.chopped(1)) : focused->objectName() == name;
}

// Presses `key` on the focused widget (what it closes may go with the press).
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QPointer<QWidget> focused = QApplication::focusWidget();
    QVERIFY2(focused, "the focus is on nothing");
    QTest::keyPress(focused, key, modifiers);
    if (focused)
        QTest::keyRelease(focused, key, modifiers);
}

// Presses Tab (or Shift+Tab) until the focus is on `name`; false after a round without it. A
// control disabled while the panel's work runs is waited for first.
[[nodiscard]] bool tabTo(const QString &name, bool back = false)
{
    (void)QTest::qWaitFor([&name] {
        const QString stem = name.endsWith(u'*') ? name.chopped(1) : name;
        for (QWidget *widget : QApplication::activeWindow()->findChildren<QWidget *>()) {
            const bool named = name.endsWith(u'*') ? widget->objectName().startsWith(stem) : widget->objectName() == stem;
            if (named && widget->isVisible() && widget->isEnabled())
                return true;
        }
        return false;
    }, workEndsWithinMs);
    for (int presses = 0; presses < 200; ++presses) {
        if (focusIsOn(name))
            return true;
        QWidget *focused = QApplication::focusWidget();
        if (!focused)
            return false;
        QTest::keyClick(focused, back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    }
    return focusIsOn(name);
}

// Within a list or grid that has the focus: the arrow `key` until the focus is on `name`.
[[nodiscard]] bool arrowTo(const QString &name, Qt::Key key)
{
    for (int presses = 0; presses < 40; ++presses) {
        if (focusIsOn(name))
            return true;
        QWidget *focused = QApplication::focusWidget();
        if (!focused)
            return false;
        QTest::keyClick(focused, key);
        if (QApplication::focusWidget() == focused)
            return false; // the end of the list
    }
    return focusIsOn(name);
}

} // namespace

class TestKeyboardFlows : public QObject {
    Q_OBJECT
private:
    RecordingCups printing_;
    StandinPanelFixture panel_;

    DashboardPage *dashboard() const { return panel_.dashboard(); }
    TicketPage *ticket() const { return qobject_cast<TicketPage *>(dashboard()->currentPage()); }
    bool ticketReady() const
    {
        TicketPage *page = ticket();
        return page && page->controller() && page->controller()->status() == TicketLoadStatus::loaded &&
               !page->controller()->isBusy() && page->controller()->snapshot();
    }
    QList<qint64> quantities() const
    {
        QList<qint64> list;
        for (const TicketItem &line : ticket()->controller()->snapshot()->items)
            list << line.quantity;
        return list;
    }
    QString shown(const QString &name) const
    {
        auto *label = dashboard()->currentPage()->findChild<QLabel *>(name);
        return label ? label->text() : u"<none>"_s;
    }

    void signIn()
    {
        panel_.printService = &printing_;
        panel_.signIn();
        QTRY_VERIFY(dashboardLoadsEnded(*dashboard()));
        panel_.app->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(panel_.app.get()));
        // The keyboard starts in the header, as after a sign-in by Enter.
        QWidget *start = dashboard()->findChild<QWidget *>(u"panelRefreshButton"_s);
        QVERIFY(start);
        start->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(QApplication::focusWidget() == start);
    }

    // Opens a sidebar page by Tab and Space (a group first, then its entry).
    void openFromSidebar(const QString &group, const QString &entry = {})
    {
        QVERIFY2(tabTo(u"sidebarMenu-"_s + group), qPrintable(focusedNow()));
        press(Qt::Key_Space);
        if (!entry.isEmpty()) {
            QVERIFY2(tabTo(u"sidebarSubmenu-"_s + group + u'-' + entry), qPrintable(focusedNow()));
            press(Qt::Key_Space);
        }
        QTRY_VERIFY(dashboard()->currentPage());
        QTRY_VERIFY(dashboardLoadsEnded(*dashboard()));
    }

    // The dialog over the shown page, once its card `name` is up.
    QWidget *dialog(const QString &name) const
    {
        QWidget *card = topDialogCard(dashboard()->currentPage());
        return card && card->objectName() == name ? card : nullptr;
    }

    // "Ödeme Al" by `key`, then Space on each of `choices` in the dialog, then Enter on "Ödemeyi Tamamla".
    void pay(Qt::Key key, const QStringList &choices)
    {
        QVERIFY2(tabTo(u"paymentButton"_s), qPrintable(focusedNow()));
        press(key);
        QTRY_VERIFY(dialog(u"paymentDialog"_s));
        for (const QString &choice : choices) {
            QVERIFY2(tabTo(choice), qPrintable(focusedNow()));
            press(Qt::Key_Space);
        }
        QVERIFY2(tabTo(u"completePaymentButton"_s), qPrintable(focusedNow()));
        press(Qt::Key_Return);
    }

private slots:
    void init() { panel_.startServer(); }
    void cleanup() { panel_.reset(); }

    void aTableFromItsFirstProductToItsClosing()
    {
        signIn();
        if (QTest::currentTestFailed())
            return;
        openFromSidebar(u"Masalar"_s);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(qobject_cast<TableManagementPage *>(dashboard()->currentPage()));
        QTRY_VERIFY(dashboard()->currentPage()->findChild<QWidget *>(u"restaurantTable-İç-3"_s));

        // The tiles are one Tab stop; the arrows go to the free table, Enter opens it.
        QVERIFY2(tabTo(u"restaurantTable-*"_s), qPrintable(focusedNow()));
        QVERIFY2(arrowTo(u"restaurantTable-İç-3"_s, Qt::Key_Right), qPrintable(focusedNow()));
        press(Qt::Key_Return);
        QTRY_VERIFY(ticketReady());
        QVERIFY(ticket()->controller()->snapshot()->items.isEmpty());
        // The screen starts on a control of its own that reads a name, not on its frame.
        auto onANamedControl = [this] {
            QWidget *focused = QApplication::focusWidget();
            QAccessibleInterface *face = focused ? QAccessible::queryAccessibleInterface(focused) : nullptr;
            return focused && ticket()->isAncestorOf(focused) && (focused->focusPolicy() & Qt::TabFocus) &&
                   face && !face->text(QAccessible::Name).trimmed().isEmpty();
        };
        QTRY_VERIFY2(onANamedControl(), qPrintable(focusedNow()));

        // Two products: Enter on the first tile, Space on the fourth.
        QTRY_VERIFY(ticket()->findChild<QWidget *>(u"productCard-104"_s));
        QVERIFY2(tabTo(u"productCard-*"_s), qPrintable(focusedNow()));
        QVERIFY2(arrowTo(u"productCard-101"_s, Qt::Key_Left), qPrintable(focusedNow()));
        press(Qt::Key_Return);
        QTRY_VERIFY(ticketReady() && ticket()->controller()->snapshot()->items.size() == 1);
        QVERIFY2(focusIsOn(u"productCard-101"_s), qPrintable(focusedNow())); // the tile that acted keeps it
        QVERIFY2(arrowTo(u"productCard-104"_s, Qt::Key_Right), qPrintable(focusedNow()));
        press(Qt::Key_Space);
        QTRY_VERIFY(ticketReady() && ticket()->controller()->snapshot()->items.size() == 2);
        QCOMPARE(quantities(), (QList<qint64>{1, 1}));

        // One more of the first line.
        QVERIFY2(tabTo(u"increaseQuantityButton"_s), qPrintable(focusedNow()));
        press(Qt::Key_Space);
        QTRY_VERIFY(ticketReady() && quantities() == (QList<qint64>{2, 1}));
        const qint64 orderId = ticket()->controller()->snapshot()->order->id;
        const QString payments = u"orders/%1/payments"_s.arg(orderId);
        QCOMPARE(shown(u"ticketTotal"_s), u"362,00 TL"_s); // 2 × 85 + 192

        // Half by cash through the split chips, then the rest by card.
        pay(Qt::Key_Return, {u"splitChip-2"_s, u"paymentMethod-cash"_s});
        QTRY_COMPARE(panel_.sentBodies("POST", payments).size(), 1);
        QTRY_VERIFY(!dialog(u"paymentDialog"_s) && ticketReady());
        QCOMPARE(panel_.sentBodies("POST", payments).first().value(u"amount"_s).toDouble(), 181.0);
        QTRY_COMPARE(shown(u"ticketRemaining"_s), u"181,00 TL"_s);

        pay(Qt::Key_Space, {u"paymentMethod-credit_card"_s});
        QTRY_COMPARE(panel_.sentBodies("POST", payments).size(), 2);
        QTRY_VERIFY(!dialog(u"paymentDialog"_s) && ticketReady());
        const QJsonObject last = panel_.sentBodies("POST", payments).last();
        QCOMPARE(last.value(u"payment_type"_s).toString(), u"credit_card"_s);
        QCOMPARE(last.value(u"amount"_s).toDouble(), 181.0);
        QTRY_COMPARE(shown(u"ticketRemaining"_s), u"0,00 TL"_s);

        // Closed: back on the tables, the table free again.
        QVERIFY2(tabTo(u"closeTicketButton"_s), qPrintable(focusedNow()));
        press(Qt::Key_Return);
        QTRY_VERIFY(qobject_cast<TableManagementPage *>(dashboard()->currentPage()));
        auto state = [this] {
            QWidget *tile = dashboard()->currentPage()->findChild<QWidget *>(u"restaurantTable-İç-3"_s);
            return tile ? tile->property("stateText").toString() : QString();
        };
        QTRY_COMPARE(state(), u"Boş masa"_s);
    }

    // A tile or card that has the focus keeps it, with its ring, when a reload builds its list anew.
    void aListBuiltAnewKeepsTheFocus_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("control");
        QTest::newRow("table tiles") << u"Masalar"_s << QString() << u"restaurantTable-Bahçe 1"_s;
        QTest::newRow("order cards") << u"Sipariş Yönetimi"_s << u"Aktif Siparişler"_s << u"activeOrderCard-1003"_s;
    }
    void aListBuiltAnewKeepsTheFocus()
    {
        QFETCH(QString, group);
        QFETCH(QString, entry);
        QFETCH(QString, control);
        signIn();
        if (QTest::currentTestFailed())
            return;
        openFromSidebar(group, entry);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(dashboard()->currentPage()->findChild<QWidget *>(control));
        const QString stem = control.section(u'-', 0, 0) + u"-*"_s;
        QVERIFY2(tabTo(stem), qPrintable(focusedNow()));
        QVERIFY2(arrowTo(control, Qt::Key_Right), qPrintable(focusedNow()));
        const QPointer<QWidget> before = QApplication::focusWidget();
        VELNORA_AWAIT(dashboard()->state().refreshCurrentPage());
        QTRY_VERIFY(!before); // built anew
        QTRY_VERIFY2(focusIsOn(control), qPrintable(focusedNow()));
        QVERIFY(QApplication::focusWidget()->findChild<QWidget *>(u"keyboardFocusRing"_s));
        // Still one Tab stop: Shift+Tab leaves the list from it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY2(!focusIsOn(stem), qPrintable(focusedNow()));
    }

    // A control whose work rebuilds what holds it keeps the focus, or hands it to the one built in
    // its place: reached by Tab (and Right into a table's row), used by Space.
    void anActionInPlaceKeepsTheFocus_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("stop");
        QTest::addColumn<int>("rights");
        QTest::addColumn<QString>("control");
        QTest::newRow("integration test") << u"Entegrasyonlar"_s << u"integrationTest-701"_s << 0
                                          << u"integrationTest-701"_s;
        QTest::newRow("store switch") << u"Mağaza Yönetimi"_s << u"storeHorizontalScroll"_s << 1
                                      << u"storeStatusSwitch-*"_s;
    }
    void anActionInPlaceKeepsTheFocus()
    {
        QFETCH(QString, group);
        QFETCH(QString, stop);
        QFETCH(int, rights);
        QFETCH(QString, control);
        signIn();
        if (QTest::currentTestFailed())
            return;
        openFromSidebar(group);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(dashboard()->currentPage()->findChild<QWidget *>(stop));
        QVERIFY2(tabTo(stop), qPrintable(focusedNow()));
        for (int i = 0; i < rights; ++i)
            press(Qt::Key_Right);
        QVERIFY2(focusIsOn(control), qPrintable(focusedNow()));
        const QString name = QApplication::focusWidget()->objectName();
        const qsizetype calls = panel_.server->requests().size();
        press(Qt::Key_Space);
        QTRY_VERIFY(panel_.server->requests().size() > calls);
        QTRY_VERIFY2_WITH_TIMEOUT(dashboardLoadsEnded(*dashboard()) && focusIsOn(name),
                                  qPrintable(u"the focus is on "_s + focusedNow()), workEndsWithinMs);
    }

    void activeOrdersAcceptedPrintedAndRejected()
    {
        signIn();
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(dashboard()->state().printerController() &&
                    dashboard()->state().printerController()->effectiveOnlinePrinterUrl().has_value());
        openFromSidebar(u"Sipariş Yönetimi"_s, u"Aktif Siparişler"_s);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(qobject_cast<ActiveOrdersPage *>(dashboard()->currentPage()));
        QTRY_VERIFY(dashboard()->currentPage()->findChild<QWidget *>(u"activeOrderCard-1005"_s));

        // The new order: its card chosen by the arrows and Enter, then accepted.
        QVERIFY2(tabTo(u"activeOrderCard-*"_s), qPrintable(focusedNow()));
        QVERIFY2(arrowTo(u"activeOrderCard-1001"_s, Qt::Key_Up), qPrintable(focusedNow()));
        press(Qt::Key_Return);
        QTRY_VERIFY(dashboard()->currentPage()->findChild<QWidget *>(u"activeOrderStatusAction"_s));
        // The card built anew as chosen keeps the focus.
        QTRY_VERIFY2(focusIsOn(u"activeOrderCard-1001"_s), qPrintable(focusedNow()));
        panel_.server->clearLog();
        QVERIFY2(tabTo(u"activeOrderStatusAction"_s), qPrintable(focusedNow()));
        press(Qt::Key_Return);
        QTRY_COMPARE(panel_.server->requestsTo(u"orders/1001/status"_s).size(), 1);
        QCOMPARE(panel_.server->requestsTo(u"orders/1001/status"_s).first().body,
                 QByteArray(R"({"status":1,"auto_accept":false})"));

        // Printed from the keyboard: one receipt, the server told.
        QTRY_VERIFY(dashboardLoadsEnded(*dashboard()));
        QVERIFY2(tabTo(u"activeOrderPrintAction"_s), qPrintable(focusedNow()));
        press(Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(printing_.documents.size(), 1, workEndsWithinMs);
        QTRY_COMPARE(panel_.server->requestsTo(u"orders/1001/printed"_s).size(), 1);

        // Another one rejected: back to the cards, down to it, its reason and product by the arrows.
        QVERIFY2(tabTo(u"activeOrderCard-*"_s, true), qPrintable(focusedNow()));
        QVERIFY2(arrowTo(u"activeOrderCard-1005"_s, Qt::Key_Down), qPrintable(focusedNow()));
        press(Qt::Key_Space);
        QTRY_VERIFY2(focusIsOn(u"activeOrderCard-1005"_s), qPrintable(focusedNow()));
        QVERIFY2(tabTo(u"activeOrderRejectAction"_s), qPrintable(focusedNow()));
        press(Qt::Key_Return);
        QTRY_VERIFY(ModalOverlay::topmost(dashboard()->currentPage()));
        QWidget *card = topDialogCard(dashboard()->currentPage());
        QTRY_VERIFY(card->findChild<QComboBox *>(u"rejectionReasonField"_s) &&
                    card->findChild<QComboBox *>(u"rejectionReasonField"_s)->count() > 0);
        QVERIFY2(tabTo(u"rejectionReasonField"_s), qPrintable(focusedNow()));
        press(Qt::Key_Down);
        QCOMPARE(card->findChild<QComboBox *>(u"rejectionReasonField"_s)->currentIndex(), 0);
        QTRY_VERIFY(card->findChild<QComboBox *>(u"rejectionProduct-out_of_stock"_s));
        QVERIFY2(tabTo(u"rejectionProduct-out_of_stock"_s), qPrintable(focusedNow()));
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        QCOMPARE(card->findChild<QComboBox *>(u"rejectionProduct-out_of_stock"_s)->currentIndex(), 1);
        QVERIFY2(tabTo(u"rejectionNoteField"_s), qPrintable(focusedNow()));
        QTest::keyClicks(QApplication::focusWidget(), "Stokta kalmadi");
        QVERIFY2(tabTo(u"confirmOrderRejection"_s), qPrintable(focusedNow()));
        press(Qt::Key_Return);
        QTRY_COMPARE(panel_.server->requestsTo(u"orders/1005/reject"_s).size(), 1);
        QCOMPARE(panel_.server->requestsTo(u"orders/1005/reject"_s).first().body,
                 QByteArray(R"({"reason_code":"out_of_stock","note":"Stokta kalmadi","product_id":"94"})"));
        QTRY_VERIFY(!dashboard()->currentPage()->findChild<QWidget *>(u"activeOrderCard-1005"_s));
    }
};

VELNORA_TEST_MAIN(TestKeyboardFlows)
#include "tst_keyboard_flows.moc"
