#include "standin_panel.h"
#include "core/widgets/click_once.h"
#include "core/widgets/data_table.h"
#include "core/widgets/modal_overlay.h"
#include "features/dashboard/domain/dashboard_routes.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "features/orders/presentation/active_orders_page.h"
#include "features/orders/presentation/past_orders_page.h"
#include "features/products/presentation/bulk_price_page.h"
#include "features/products/presentation/bulk_prices_controller.h"
#include "features/printing/presentation/printer_controller.h"
#include "features/tables/presentation/ticket_controller.h"
#include "features/tables/presentation/ticket_page.h"

#include "dashboard_walk.h"
#include "fake_print_service.h"
#include "hold_points.h"
#include "rejection_dialog.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStyleHints>
#include <QtTest>

#include <functional>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;
namespace T = velnora::DashboardTitles;

// Two clicks 100 ms apart on a button that calls the server or prints: the work is done once,
// whether the second click comes while the work runs or lands on the button that has taken the
// place of the first once it has ended. On a button that opens a dialog, the second click leaves
// the dialog open.
class TestClickOnceFlow : public QObject {
    Q_OBJECT
private:
    // What one named case needs, as closures that do nothing until called. `reach` has to run
    // first: for several rows it also finds the order, store or integration that the other
    // closures then build their request path from.
    struct Row {
        std::function<QWidget *()> reach;     // shows the button; answers it
        std::function<qsizetype()> done;      // how often the work was done: requests sent, jobs printed
        std::function<void()> hold;           // holds the work at its first step
        std::function<bool()> isHeld;
        std::function<void()> release;
        std::function<bool()> hasEnded;       // the work has ended and the page shows its end
    };

    // The three are tied by raw pointers: the panel is given the print service and the print
    // service is given the hold points. `cleanup()` therefore takes them down in that order, each
    // user before what it uses.
    StandinPanelFixture panel_;
    std::unique_ptr<FakePrintService> printing_;
    std::unique_ptr<HoldPoints> printHolds_;
    static constexpr int desktopDoubleClickInterval = 400; // the toolkit's default
    // The clock that `ClickOnce` reads, in milliseconds. It stands still unless a test adds to it,
    // so all the clicks made while reaching a button happen at one and the same moment.
    qint64 now_ = 1000000;
    QString name_; // of the button clicked first

    DashboardPage *dashboard() const { return panel_.dashboard(); }
    // Null while there is no dashboard, so the waits below can poll it at any time.
    QWidget *current() const { return dashboard() ? dashboard()->currentPage() : nullptr; }

    // Finds a widget by object name anywhere under the app. Several may carry the same name, on a
    // hidden page or before and after a rebuild, so the first one that is really visible is
    // answered, or null. The answer is looked up afresh each time and should not be kept across
    // event processing.
    template <typename W>
    W *visible(const QString &name) const
    {
        if (!panel_.app)
            return nullptr;
        for (W *widget : panel_.app->findChildren<W *>(name)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    // False for a button that is missing or hidden as well as for a disabled one, which makes it
    // usable as a wait condition while a page is still being built.
    bool enabled(const QString &button) const
    {
        auto *shown = visible<QAbstractButton>(button);
        return shown && shown->isEnabled();
    }

    // Requests of `method` to `path` (called when counted: the path may be found by the reach).
    std::function<qsizetype()> sent(const QByteArray &method, std::function<QString()> path)
    {
        // The log is searched at each call, so the count grows over the test and has to be
        // compared with one taken earlier. `path` must give its final value by then: a count taken
        // before the reach would look for the wrong path.
        return [this, method, path] { return panel_.sentBodies(method, path()).size(); };
    }

    // A row whose path is known beforehand. Its work counts as held once the server keeps at least
    // one answer back for that path, which means that the request has already arrived and only its
    // answer is missing.
    Row onServer(std::function<QWidget *()> reach, const QByteArray &method, const QString &path,
                 std::function<bool()> hasEnded)
    {
        return {std::move(reach), sent(method, [path] { return path; }),
                [this, path] { panel_.server->holdAnswers(path); },
                [this, path] { return panel_.server->heldCount(path) > 0; },
                [this, path] { panel_.server->release(path); }, std::move(hasEnded)};
    }

    // A row whose work is a print job, counted over all jobs of the fake service and not by
    // button. The closures go through the members, so they use the service and hold points that
    // `reachRow()` made for this test.
    Row printed(std::function<QWidget *()> reach, std::function<bool()> hasEnded)
    {
        return {std::move(reach), [this] { return printing_->jobs.size(); },
                [this] {
                    // Armed before the service gets to see the hold points, so that no job can
                    // pass them unheld.
                    printHolds_->arm(0);
                    printing_->holds = printHolds_.get();
                },
                [this] { return printHolds_->isHolding(); }, [this] { printHolds_->release(); },
                std::move(hasEnded)};
    }

    // The active order `id` shown in the pane; answers its button `button`.
    std::function<QWidget *()> activeOrder(const QString &button, qint64 id)
    {
        // The return type is spelled out because the branches return both `nullptr` and a button
        // pointer, from which no common type can be deduced. The same goes for the other reach
        // lambdas. Null means that a wait ran out, and `reachRow()` turns that into a failure.
        return [this, button, id]() -> QWidget * {
            const QString card = u"activeOrderCard-"_s + QString::number(id);
            dashboard()->state().handleNavigation(T::orders, T::activeOrders);
            if (!QTest::qWaitFor([&] {
                    return qobject_cast<ActiveOrdersPage *>(current()) && visible<QWidget>(card);
                }, 10000))
                return nullptr;
            // The cast cannot give null here: the wait above ended only when the current page was
            // of this type. Selecting comes after the card is visible, and the button is then
            // waited for separately since it belongs to the selected order.
            qobject_cast<ActiveOrdersPage *>(current())->selectOrder(id);
            if (!QTest::qWaitFor([&] { return enabled(button); }, 10000))
                return nullptr;
            return visible<QAbstractButton>(button);
        };
    }

    std::function<QWidget *()> pageButton(const QString &title, const QString &button,
                                          const QString &section = QString())
    {
        // Goes to the page and waits until the button is enabled and no load is under way. Without
        // the second condition a late load could build the page's content anew and leave the
        // caller with a pointer to a deleted button.
        return [this, title, section, button]() -> QWidget * {
            if (section.isEmpty())
                dashboard()->state().handleNavigation(title);
            else
                dashboard()->state().handleNavigation(title, section);
            if (!QTest::qWaitFor([&] { return enabled(button) && dashboardLoadsEnded(*dashboard()); }, 10000))
                return nullptr;
            return visible<QAbstractButton>(button);
        };
    }

    bool printingEnded() const
    {
        // No printer controller counts as not ended, so a wait on this cannot succeed before there
        // is something to ask.
        PrinterController *printer = dashboard() ? dashboard()->state().printerController() : nullptr;
        return printer && !printer->printing();
    }

    TicketPage *ticket() const { return qobject_cast<TicketPage *>(current()); }
    bool ticketReady() const
    {
        // Needs all of these together: a ticket page with a controller, a finished load, no action
        // under way and a snapshot to read the order from. A page that is still saving is loaded
        // but not ready.
        TicketPage *page = ticket();
        return page && page->controller() && page->controller()->status() == TicketLoadStatus::loaded
               && !page->controller()->isBusy() && page->controller()->snapshot();
    }
    qint64 ticketOrderId() const
    {
        // Answers 0 when there is no ticket page, no snapshot or no order in it. `openTicket()`
        // relies on that to tell a table with an open order from one without.
        TicketPage *page = ticket();
        return page && page->controller() && page->controller()->snapshot() && page->controller()->snapshot()->order
                   ? page->controller()->snapshot()->order->id
                   : 0;
    }

    // The ticket screen of the first table with an open order.
    bool openTicket()
    {
        // Goes by way of the tables page, as a user would, and waits in two steps: first for a
        // suitable card, then for the ticket behind it to be loaded and to have an order. False if
        // either takes longer than 10 seconds.
        dashboard()->state().handleNavigation(T::tables);
        QWidget *card = nullptr;
        if (!QTest::qWaitFor([&] {
                if (!current() || !dashboardLoadsEnded(*dashboard()))
                    return false;
                // Searches the current page only, so a card on another page cannot be taken. An
                // occupied table is recognised by the Turkish text in its `stateText` property; if
                // that wording changes, no card is found and the wait runs out.
                for (QWidget *candidate : current()->findChildren<QWidget *>()) {
                    if (candidate->objectName().startsWith(u"restaurantTable-"_s) && candidate->isVisible()
                        && candidate->property("stateText").toString() == u"Dolu masa"_s) {
                        card = candidate;
                        return true;
                    }
                }
                return false;
            }, 10000))
            return false;
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        return QTest::qWaitFor([this] { return ticketReady() && ticketOrderId() != 0; }, 10000);
    }

    // The ticket's dialog `dialog` opened by its button `opener`; answers the dialog's `button`.
    std::function<QWidget *()> ticketDialog(const QString &opener, const QString &dialog, const QString &button,
                                            std::shared_ptr<qint64> orderId)
    {
        // The order id is not known until the ticket is open, so it is written into the shared
        // `orderId` here, for the row's other closures to read later.
        return [this, opener, dialog, button, orderId]() -> QWidget * {
            if (!openTicket())
                return nullptr;
            *orderId = ticketOrderId();
            auto *open = ticket()->findChild<QAbstractButton *>(opener);
            if (!open || !open->isEnabled())
                return nullptr;
            QTest::mouseClick(open, Qt::LeftButton);
            // The card on top must be the expected one and its button enabled. Checking the button
            // alone would not tell which dialog had come up.
            if (!QTest::qWaitFor([&] {
                    QWidget *card = topDialogCard(ticket());
                    return card && card->objectName() == dialog && enabled(button);
                }, 10000))
                return nullptr;
            return visible<QAbstractButton>(button);
        };
    }

    Row onTicketOrder(std::function<QWidget *()> reach, std::shared_ptr<qint64> orderId, const QByteArray &method,
                      const QString &pathPattern, std::function<bool()> hasEnded)
    {
        // The path is put together at each call, from the id that the reach has stored: with 12 in
        // `orderId`, "orders/%1/payments" becomes "orders/12/payments". Before the reach the id is
        // still 0, so counting or holding too early would concern "orders/0/payments".
        auto path = [orderId, pathPattern] { return pathPattern.arg(*orderId); };
        return {std::move(reach), sent(method, path), [this, path] { panel_.server->holdAnswers(path()); },
                [this, path] { return panel_.server->heldCount(path()) > 0; },
                [this, path] { panel_.server->release(path()); }, std::move(hasEnded)};
    }

    // The editor `dialog` opened by `opener` on the page at `title`/`section`, its line edits
    // filled in; answers its `save` button.
    std::function<QWidget *()> editor(const QString &title, const QString &section, const QString &opener,
                                      const QString &dialog, QList<QPair<QString, QString>> fields, const QString &save)
    {
        return [this, title, section, opener, dialog, fields, save]() -> QWidget * {
            // `pageButton()` builds the function and the second pair of parentheses runs it at
            // once, so this already navigates and waits.
            QWidget *open = pageButton(title, opener, section)();
            if (!open)
                return nullptr;
            QTest::mouseClick(open, Qt::LeftButton);
            QWidget *card = nullptr;
            // An empty `dialog` accepts whatever card is on top, in which case the enabled save
            // button alone identifies the editor.
            if (!QTest::qWaitFor([&] {
                    card = topDialogCard(dashboard());
                    return card && (dialog.isEmpty() || card->objectName() == dialog) && enabled(save);
                }, 10000))
                return nullptr;
            // Fields are looked up inside the card, so a line edit of the same name elsewhere is
            // not touched. A missing one gives null, which fails the row early instead of saving a
            // half-filled form.
            for (const auto &[name, text] : fields) {
                auto *field = card->findChild<QLineEdit *>(name);
                if (!field)
                    return nullptr;
                field->setText(text);
            }
            return visible<QAbstractButton>(save);
        };
    }

    // Turns a name from the data tables into its closures. Nothing is clicked or sent here; that
    // starts when `reach` is called. Each branch must pick an end condition that cannot hold while
    // the work is still going on, or combine with the count of work done to rule that out.
    Row row(const QString &name)
    {
        if (name == u"accept"_s) {
            // Ended when "Hazırlandı" has taken its place, or when the order has left the list.
            return onServer(activeOrder(u"activeOrderStatusAction"_s, 1001), "PUT", u"orders/1001/status"_s, [this] {
                auto *shown = visible<QAbstractButton>(u"activeOrderStatusAction"_s);
                return (shown && shown->isEnabled() && shown->text() == u"Hazırlandı"_s)
                       || !visible<QWidget>(u"activeOrderCard-1001"_s);
            });
        }
        // This action takes the order off the list, so its card disappearing is the sign of the
        // end. There is no successor button to wait for as with "accept".
        if (name == u"ready"_s) {
            return onServer(activeOrder(u"activeOrderStatusAction"_s, 1003), "PUT", u"orders/1003/status"_s,
                            [this] { return !visible<QWidget>(u"activeOrderCard-1003"_s); });
        }
        // Opening and filling the dialog belongs to the reach; the button that `filledRejection()`
        // answers is the one clicked twice. The work has ended when no overlay is left.
        if (name == u"reject"_s) {
            auto reachOrder = activeOrder(u"activeOrderRejectAction"_s, 1005);
            auto reach = [this, reachOrder]() -> QWidget * {
                QWidget *reject = reachOrder();
                return reject ? filledRejection(dashboard(), reject) : nullptr;
            };
            return onServer(reach, "POST", u"orders/1005/reject"_s,
                            [this] { return !ModalOverlay::topmost(dashboard()); });
        }
        // The button stays in place here, so the end is a printer that is no longer printing
        // together with a button that can be pressed again.
        if (name == u"active order print"_s) {
            return printed(activeOrder(u"activeOrderPrintAction"_s, 1001),
                           [this] { return printingEnded() && enabled(u"activeOrderPrintAction"_s); });
        }
        // Printing starts from the detail of a past order, so the reach opens that first. The end
        // includes the overlay being gone, which means that a second click after the work finds
        // the page where the dialog had been.
        if (name == u"past order print"_s) {
            auto reach = [this]() -> QWidget * {
                dashboard()->state().handleNavigation(T::orders, T::pastOrders);
                PastOrdersPage *page = nullptr;
                if (!QTest::qWaitFor([&] {
                        page = qobject_cast<PastOrdersPage *>(current());
                        return page && dashboardLoadsEnded(*dashboard());
                    }, 10000))
                    return nullptr;
                // Asked again until it gives a detail: the page's loads having ended is not taken
                // as proof that order 901 can be opened at the first try.
                if (!QTest::qWaitFor([&] { return page->openDetail(901) != nullptr; }, 10000))
                    return nullptr;
                if (!QTest::qWaitFor([&] { return enabled(u"pastOrderPrintAction"_s); }, 10000))
                    return nullptr;
                return visible<QAbstractButton>(u"pastOrderPrintAction"_s);
            };
            return printed(reach, [this] { return printingEnded() && !ModalOverlay::topmost(dashboard()); });
        }
        // Both test prints are on the same page and differ in the button alone, so "table test
        // print" picks `tableTestPrintButton` and the other name `onlineTestPrintButton`.
        if (name == u"table test print"_s || name == u"online test print"_s) {
            const QString button = name == u"table test print"_s ? u"tableTestPrintButton"_s : u"onlineTestPrintButton"_s;
            return printed(pageButton(T::printerSettings, button),
                           [this, button] { return printingEnded() && enabled(button); });
        }
        if (name == u"bulk price save"_s) {
            auto reach = [this]() -> QWidget * {
                dashboard()->state().handleNavigation(T::products, T::bulkPrices);
                // An enabled save button is not enough here. The table must have rows and the
                // controller must report a finished load as well, so that the save starts from the
                // loaded prices.
                if (!QTest::qWaitFor([&] {
                        auto *page = qobject_cast<BulkPricePage *>(current());
                        return page && page->table()->rowCount() > 0 && dashboardLoadsEnded(*dashboard())
                               && dashboard()->state().bulkPricesController()->status() == CatalogLoadStatus::loaded
                               && enabled(u"saveBulkPricesButton"_s);
                    }, 10000))
                    return nullptr;
                return visible<QAbstractButton>(u"saveBulkPricesButton"_s);
            };
            // The save button is enabled before the work as well as after it, so this condition
            // says nothing by itself. `doubleClickActsOnce()` looks at it together with the count
            // of requests, or after the request has been held.
            return onServer(reach, "PUT", u"bulk-prices"_s, [this] { return enabled(u"saveBulkPricesButton"_s); });
        }
        if (name == u"password change"_s) {
            auto reach = [this]() -> QWidget * {
                dashboard()->state().openAccountPage(T::changePassword);
                if (!QTest::qWaitFor([&] { return visible<QLineEdit>(u"confirmPasswordField"_s); }, 10000))
                    return nullptr;
                // Runs the events queued by opening the page and then looks for the field again.
                // If they hide or replace it, the texts below go into the fields that are shown
                // afterwards.
                QCoreApplication::processEvents();
                if (!QTest::qWaitFor([&] { return visible<QLineEdit>(u"confirmPasswordField"_s); }, 10000))
                    return nullptr;
                const QString next = u"Yeni-Lezzet-2025"_s;
                // The new password is typed identically into both fields, so that the form has a
                // matching pair to send.
                visible<QLineEdit>(u"currentPasswordField"_s)->setText(standin::sampleAccounts().at(0).password);
                visible<QLineEdit>(u"newPasswordField"_s)->setText(next);
                visible<QLineEdit>(u"confirmPasswordField"_s)->setText(next);
                return visible<QAbstractButton>(u"savePasswordButton"_s);
            };
            return onServer(reach, "POST", u"account/password"_s, [this] { return enabled(u"savePasswordButton"_s); });
        }
        if (name == u"store status"_s) {
            // Filled in by the reach with the name of the switch it found, and shared with the
            // closures below. They need it for the path and for recognising the switch again after
            // a rebuild.
            auto switchName = std::make_shared<QString>();
            auto reach = [this, switchName]() -> QWidget * {
                dashboard()->state().handleNavigation(T::stores);
                QAbstractButton *found = nullptr;
                if (!QTest::qWaitFor([&] {
                        for (QAbstractButton *button : panel_.app->findChildren<QAbstractButton *>()) {
                            if (button->isVisible() && button->isEnabled()
                                && button->objectName().startsWith(u"storeStatusSwitch-"_s)) {
                                found = button;
                                return true;
                            }
                        }
                        return false;
                    }, 10000))
                    return nullptr;
                *switchName = found->objectName();
                return found;
            };
            // Takes everything after the first hyphen of the switch's name: "storeStatusSwitch-12"
            // gives "stores/12/status", and an id with hyphens of its own, as in
            // "storeStatusSwitch-a-b", stays whole as "a-b". The path depends on the reach, which
            // is why the row is put together by hand and not with `onServer()`.
            auto path = [switchName] { return u"stores/"_s + switchName->section(u'-', 1) + u"/status"_s; };
            return {reach, sent("PUT", path), [this, path] { panel_.server->holdAnswers(path()); },
                    [this, path] { return panel_.server->heldCount(path()) > 0; },
                    [this, path] { panel_.server->release(path()); },
                    [this, switchName] { return enabled(*switchName); }};
        }
        if (name == u"integration test"_s) {
            auto testName = std::make_shared<QString>();
            auto reach = [this, testName]() -> QWidget * {
                dashboard()->state().handleNavigation(T::integrations);
                QAbstractButton *found = nullptr;
                if (!QTest::qWaitFor([&] {
                        // The name prefix alone does not decide: the button must also carry the
                        // text that offers the connection test, so one showing any other text is
                        // passed over.
                        for (QAbstractButton *button : panel_.app->findChildren<QAbstractButton *>()) {
                            if (button->isVisible() && button->isEnabled()
                                && button->objectName().startsWith(u"integrationTest-"_s)
                                && button->text() == u"Bağlantıyı Test Et"_s) {
                                found = button;
                                return true;
                            }
                        }
                        return false;
                    }, 10000))
                    return nullptr;
                *testName = found->objectName();
                return found;
            };
            // Built like the store path: "integrationTest-a-b" gives "integrations/a-b/test". It
            // is valid once `testName` has been set by the reach.
            auto path = [testName] { return u"integrations/"_s + testName->section(u'-', 1) + u"/test"_s; };
            return {reach, sent("POST", path), [this, path] { panel_.server->holdAnswers(path()); },
                    [this, path] { return panel_.server->heldCount(path()) > 0; },
                    [this, path] { panel_.server->release(path()); },
                    [this, testName] { return enabled(*testName); }};
        }
        if (name == u"ticket print"_s) {
            auto reach = [this]() -> QWidget * {
                if (!openTicket())
                    return nullptr;
                // Waited for separately, since a ticket that is ready does not by itself show that
                // its print button is enabled.
                if (!QTest::qWaitFor([&] { return enabled(u"printCurrentTicketButton"_s); }, 10000))
                    return nullptr;
                return visible<QAbstractButton>(u"printCurrentTicketButton"_s);
            };
            return printed(reach, [this] { return printingEnded() && enabled(u"printCurrentTicketButton"_s); });
        }
        // After the payment the panel may stay on the ticket or leave it. Both count as the end
        // once the dialog is gone, but a ticket that is still shown must have finished reloading.
        if (name == u"payment"_s) {
            auto orderId = std::make_shared<qint64>(0);
            return onTicketOrder(ticketDialog(u"paymentButton"_s, u"paymentDialog"_s, u"completePaymentButton"_s, orderId),
                                 orderId, "POST", u"orders/%1/payments"_s,
                                 [this] { return !topDialogCard(current()) && (!ticket() || ticketReady()); });
        }
        if (name == u"table move"_s) {
            auto orderId = std::make_shared<qint64>(0);
            return onTicketOrder(
                ticketDialog(u"moveTableButton"_s, u"moveTableDialog"_s, u"confirmMoveTableButton"_s, orderId), orderId,
                "PUT", u"orders/%1/transfer"_s, [this] {
                    // Back on the tables (where the second click may open the table under it).
                    return !topDialogCard(current()) && dashboardLoadsEnded(*dashboard()) && (!ticket() || ticketReady());
                });
        }
        // The payment made on the way goes to "orders/%1/payments", so it does not count towards
        // the work of this row, which is the request to "orders/%1/close". `pay` stores the order
        // id that the closing path then uses.
        if (name == u"ticket close"_s) {
            auto orderId = std::make_shared<qint64>(0);
            auto pay = ticketDialog(u"paymentButton"_s, u"paymentDialog"_s, u"completePaymentButton"_s, orderId);
            auto reach = [this, pay]() -> QWidget * {
                // Paid in full first: only then may the ticket close.
                QWidget *complete = pay();
                if (!complete)
                    return nullptr;
                QTest::mouseClick(complete, Qt::LeftButton);
                if (!QTest::qWaitFor([&] { return ticketReady() && enabled(u"closeTicketButton"_s); }, 10000))
                    return nullptr;
                return visible<QAbstractButton>(u"closeTicketButton"_s);
            };
            return onTicketOrder(reach, orderId, "POST", u"orders/%1/close"_s,
                                 [this] { return !ticket() && dashboardLoadsEnded(*dashboard()); });
        }
        // Shared by the editor rows below: the dialog has closed and the loads of the page behind
        // it are over, so that no rebuild is still to come when the second click is made.
        const auto editorClosed = [this] { return !topDialogCard(dashboard()) && dashboardLoadsEnded(*dashboard()); };
        if (name == u"category save"_s) {
            return onServer(editor(T::products, T::categories, u"createCategoryButton"_s, u"categoryEditorDialog"_s,
                                   {{u"catalogTitleField"_s, u"TATLILAR"_s}}, u"saveCatalogButton"_s),
                            "POST", u"categories"_s, editorClosed);
        }
        if (name == u"variant save"_s) {
            return onServer(editor(T::products, T::variants, u"createVariantButton"_s, u"variantEditorDialog"_s,
                                   {{u"catalogTitleField"_s, u"Büyük"_s}}, u"saveCatalogButton"_s),
                            "POST", u"variants"_s, editorClosed);
        }
        if (name == u"option category save"_s) {
            return onServer(editor(T::products, T::options, u"createOptionCategoryButton"_s,
                                   u"optionCategoryEditorDialog"_s,
                                   {{u"optionCategoryTitleField"_s, u"Soslar"_s}, {u"optionMaxSelectionField"_s, u"2"_s}},
                                   u"saveOptionCategoryButton"_s),
                            "POST", u"option-categories"_s, editorClosed);
        }
        // The dialog's name is left empty, so `editor()` takes the card on top as long as
        // `saveTableButton` is enabled.
        if (name == u"table save"_s) {
            return onServer(editor(T::tableManagement, T::managedTables, u"addTableButton"_s, QString(),
                                   {{u"tableNameField"_s, u"Teras 9"_s}, {u"tableCapacityField"_s, u"4"_s}},
                                   u"saveTableButton"_s),
                            "POST", u"tables"_s, editorClosed);
        }
        // An unknown name gives a row with an empty `reach`, which `reachRow()` reports as a
        // failure. A name added to the data tables therefore needs a branch here too.
        return {};
    }

    // The first shown, enabled control named `name` on the dashboard ("a|b": a, else b; "name*":
    // whose name begins so; "scope/name": inside the widget named scope), scrolled into view.
    QWidget *shownControl(const QString &name) const
    {
        // The choices are tried from left to right, each starting again from the whole dashboard.
        // A choice whose scope does not exist leaves `root` null and is skipped, and null is
        // answered when none is shown.
        for (const QString &choice : name.split(u'|')) {
            QWidget *root = dashboard();
            QString stem = choice;
            // For "optionCategoriesTable/catalogEditButton" the slash is at 21: the 21 characters
            // before it name the scope, and "catalogEditButton" is looked for inside it. A slash
            // at the very start does not count as a scope.
            if (const qsizetype slash = choice.indexOf(u'/'); slash > 0) {
                root = dashboard()->findChild<QWidget *>(choice.left(slash));
                stem = choice.mid(slash + 1);
            }
            if (QWidget *found = root ? DashboardWalk::shownNamed(root, stem) : nullptr)
                return found;
        }
        return nullptr;
    }

    // A signed-in panel with two printers, and the button of the row `name` shown.
    void reachRow(const QString &name, Row *steps, QPointer<QWidget> *button)
    {
        // Hands its results back through pointers because `QVERIFY` leaves the function with a
        // plain `return`, which needs a void one. It leaves this helper only, so callers must ask
        // `currentTestFailed()` before they use the results.
        printing_ = std::make_unique<FakePrintService>();
        printHolds_ = std::make_unique<HoldPoints>();
        printing_->printers = {printerNamed(u"Kasa"_s, u"Kasa Yazıcısı"_s, true, true),
                               printerNamed(u"Mutfak"_s, u"Mutfak Yazıcısı"_s, false, true)};
        // Set before the server is started and the user signs in, so the panel has the fake
        // service from the start. The panel does not own it.
        panel_.printService = printing_.get();
        panel_.startServer();
        panel_.signIn();
        QVERIFY(dashboard());
        *steps = row(name);
        // Catches a name that `row()` does not know; calling an empty function would throw
        // instead.
        QVERIFY(steps->reach);
        *button = steps->reach();
        QVERIFY(*button);
    }

    // A click at `at` of `window`, on whatever is there now.
    static void clickAt(QWidget *window, QPoint at)
    {
        // `QTest` sends the click to the widget it is given, whatever may lie over it, so the
        // search for the widget at that point is done here. Without a child there the window
        // itself gets the click. The point is then mapped into the target's own coordinates.
        QWidget *target = window->childAt(at) ? window->childAt(at) : window;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, at));
    }

    // A round trip to the stand-in after the panel's own requests of the moment: what the last
    // click sent has reached it by the answer.
    void roundTrip()
    {
        // Uses a network manager of its own, so the request does not depend on the panel's state.
        // Only the reply being finished matters, not its status, so the path need not exist on the
        // server.
        QNetworkAccessManager network;
        QNetworkReply *reply = network.get(QNetworkRequest(QUrl(panel_.server->baseUrl() + u"/click-once-probe"_s)));
        QTRY_VERIFY(reply->isFinished());
        reply->deleteLater();
    }

private slots:
    void init()
    {
        // Starts each test from the same moment, so no click of an earlier test can count as
        // recent.
        now_ = 1000000;
        ClickOnce::setClock([this] { return now_; });
        // The second activation comes 100 ms after the first and so falls well inside these 400
        // ms. The dialog test later moves on by the full interval to get outside it.
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(desktopDoubleClickInterval);
    }

    void cleanup()
    {
        // The clock function captures this object, so it is taken out again once the test is over.
        ClickOnce::setClock({});
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
        // The panel goes first, while the print service it points to still exists. The service
        // follows, and the hold points it may point to go last.
        panel_.reset();
        panel_.printService = nullptr;
        printing_.reset();
        printHolds_.reset();
    }

    void doubleClickActsOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("whileRunning");
        // Each name must match a branch in `row()`. Every one of the 19 gives two tests, one for
        // each moment of the second click, so 38 in all.
        for (const char *name : {"accept", "ready", "reject", "active order print", "past order print",
                                 "table test print", "online test print", "bulk price save", "password change",
                                 "store status", "integration test", "ticket print", "payment",
                                 "table move", "ticket close", "category save", "variant save",
                                 "option category save", "table save"}) {
            QTest::addRow("%s, second click after the work", name) << QString::fromLatin1(name) << false;
            QTest::addRow("%s, second click while it runs", name) << QString::fromLatin1(name) << true;
        }
    }

    // Reaches the button, takes the count, clicks, waits until the work is either held or over,
    // clicks again 100 ms later and expects the count to have gone up by exactly one.
    void doubleClickActsOnce()
    {
        QFETCH(QString, name);
        QFETCH(bool, whileRunning);
        Row steps;
        QPointer<QWidget> button;
        reachRow(name, &steps, &button);
        // A failure in `reachRow()` ended only that function; going on would use a null button.
        if (QTest::currentTestFailed())
            return;
        now_ += 10000; // the clicks that led here are long past
        QWidget *window = button->window();
        // Kept as text because the button itself may be deleted and built anew by its own work.
        // The name is what finds its successor.
        name_ = button->objectName();
        // Laid out where it is shown.
        QPoint at;
        // Besides answering, this refreshes `button` and `at`, so the click below uses the
        // position of the last successful check. The widget at that point has to be the button or
        // something inside it, such as a label; anything else means that it is covered or not laid
        // out yet.
        const auto reachable = [&] {
            if (!button) // built anew meanwhile
                button = visible<QAbstractButton>(name_);
            if (!button)
                return false;
            at = button->mapTo(window, button->rect().center());
            QWidget *under = window->childAt(at);
            return under == button || button->isAncestorOf(under);
        };
        QTRY_VERIFY(reachable());
        // Taken after the reach, which may itself have sent requests, and before the click. From
        // here on the difference counts, not the total.
        const qsizetype before = steps.done();

        // The hold must be in place before the click, or the work could run to its end before the
        // second click is made. It cannot be set earlier than the reach, which settles the path
        // for some rows.
        if (whileRunning)
            steps.hold();
        clickAt(window, at);
        if (whileRunning)
            QTRY_VERIFY(steps.isHeld());
        else
            QTRY_VERIFY_WITH_TIMEOUT(steps.done() == before + 1 && steps.hasEnded(), workEndsWithinMs);
        // Applies to both timings: held work has to be in the count already, with its request
        // logged or its job listed, although it has not finished.
        QCOMPARE(steps.done(), before + 1);

        // The second half of the double click: on the button shown under the same name now (the
        // one built in its place, wherever the rebuild has put it), else on whatever is there.
        now_ += 100;
        if (QAbstractButton *again = visible<QAbstractButton>(name_))
            QTest::mouseClick(again, Qt::LeftButton);
        else
            clickAt(window, at);
        // Released after the second click, which has therefore certainly come while the work was
        // running.
        if (whileRunning)
            steps.release();
        // The end is awaited twice, with a round trip in between. A surplus request from the
        // second click may still be on its way at the first end; the round trip lets it reach the
        // log, and the second wait lets any work it started finish. Counting straight after the
        // first end could miss it.
        QTRY_VERIFY_WITH_TIMEOUT(steps.hasEnded(), workEndsWithinMs);
        roundTrip();
        QTRY_VERIFY_WITH_TIMEOUT(steps.hasEnded(), workEndsWithinMs);
        QCOMPARE(steps.done(), before + 1);
        // Rows that work on the server may print as well. If there is a job at all, it has to be
        // the only one; a row that prints nothing passes.
        if (printing_->jobs.size() > 0)
            QCOMPARE(printing_->jobs.size(), qsizetype(1));
    }

    // Space twice, 100 ms apart, on a button that another takes the place of once its work has
    // ended (keeping the focus): the work is done once, and the focus stays where it is.
    void spaceTwiceActsOnce_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"accept", "ready", "store status", "integration test"})
            QTest::addRow("%s", name) << QString::fromLatin1(name);
    }

    void spaceTwiceActsOnce()
    {
        // The same course as with the mouse, but with the second key press sent to whatever has
        // the focus after the work, which may be a newly built button.
        QFETCH(QString, name);
        Row steps;
        QPointer<QWidget> button;
        reachRow(name, &steps, &button);
        if (QTest::currentTestFailed())
            return;
        // A widget has the keyboard focus only in an active window, so the wait for `hasFocus()`
        // below would run out without this.
        panel_.app->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(panel_.app.get()));
        now_ += 10000; // the clicks that led here are long past
        button->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(button->hasFocus());
        // Any order's status change counts (the focus may go to another order's button).
        const auto statusChanges = [this] {
            // Counts across all orders and stores: "orders/1001/status" and "orders/1003/status"
            // both match. The row's own count knows a single path and would miss a second press
            // that changed a different order.
            return std::count_if(panel_.server->requests().begin(), panel_.server->requests().end(),
                                 [](const standin::LoggedRequest &request) {
                                     return request.method == "PUT" && request.path.endsWith(u"/status"_s);
                                 });
        };
        const qsizetype before = steps.done();
        const qsizetype changesBefore = statusChanges();

        QTest::keyClick(button, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(steps.done() == before + 1 && steps.hasEnded(), workEndsWithinMs);
        // Taken once the work has ended, so it is the widget the user would press next. The name
        // is kept beside it because the widget may be replaced before the final comparison.
        QPointer<QWidget> focused = QApplication::focusWidget();
        const QString focusedName = focused ? focused->objectName() : QString();
        now_ += 100;
        // With the focus nowhere there is nothing to press, and the test goes on to check that the
        // count is still right.
        if (focused)
            QTest::keyClick(focused, Qt::Key_Space);
        roundTrip();
        QTRY_VERIFY_WITH_TIMEOUT(steps.hasEnded(), workEndsWithinMs);
        QCOMPARE(steps.done(), before + 1);
        // The integration test posts to a path ending in "/test", so it causes no status change to
        // count.
        if (name != u"integration test"_s)
            QCOMPARE(statusChanges(), changesBefore + 1);
        // On the same control, or on the one built in its place.
        QWidget *now = QApplication::focusWidget();
        // Compared by name and not by pointer, so a control built anew in the same role passes. No
        // focus before and none after also count as equal.
        QCOMPARE(now ? now->objectName() : QString(), focusedName);
    }

    // Every button that opens a dialog, reached on its page (after the clicks that show it).
    void doubleClickLeavesTheDialogOpen_data()
    {
        QTest::addColumn<QString>("page"); // a page of the dashboard walk
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("opener"); // "@orderSettings": the floating order settings button
        // Keeps the order of the columns in one place: page, clicks made beforehand, opener.
        const auto add = [](const char *name, const QString &page, const QStringList &before, const QString &opener) {
            QTest::newRow(name) << page << before << opener;
        };
        add("payment", u"ticket"_s, {}, u"paymentButton"_s);
        add("ticket order info", u"ticket"_s, {}, u"ticketOrderInfoButton"_s);
        add("ticket line editor", u"ticket"_s, {}, u"editTicketItemButton*"_s);
        add("table move", u"ticket"_s, {}, u"moveTableButton"_s);
        add("qr orders", u"ticket"_s, {}, u"ticketQrOrdersButton"_s);
        // The reject button belongs to a selected order, so a card is clicked first.
        add("order rejection", u"active orders"_s, {u"activeOrderCard-*"_s}, u"activeOrderRejectAction"_s);
        add("order settings", u"active orders"_s, {}, u"@orderSettings"_s);
        // Two names for the same action in different layouts; `shownControl()` takes the first
        // that is shown.
        add("past order detail", u"past orders"_s, {}, u"viewPastOrder-*|mobilePastOrder-*"_s);
        add("store busy", u"stores"_s, {}, u"busyStoreButton-*"_s);
        add("table editor, new", u"managed tables"_s, {}, u"addTableButton"_s);
        add("table editor", u"managed tables"_s, {}, u"managedTableEdit-*"_s);
        add("table delete", u"managed tables"_s, {}, u"managedTableDelete-*"_s);
        add("table ordering", u"managed tables"_s, {}, u"tableOrderingButton"_s);
        add("past ticket detail", u"past tickets"_s, {}, u"pastTicketDetail-*"_s);
        add("category editor, new", u"categories"_s, {}, u"createCategoryButton"_s);
        add("category editor", u"categories"_s, {}, u"catalogEditButton"_s);
        add("category delete", u"categories"_s, {}, u"catalogDeleteButton"_s);
        add("category ordering", u"categories"_s, {}, u"catalogOrderingButton"_s);
        add("variant editor, new", u"variants"_s, {}, u"createVariantButton"_s);
        add("variant editor", u"variants"_s, {}, u"catalogEditButton"_s);
        add("variant delete", u"variants"_s, {}, u"catalogDeleteButton"_s);
        add("variant ordering", u"variants"_s, {}, u"catalogOrderingButton"_s);
        add("product editor, new", u"products"_s, {}, u"addProductButton"_s);
        add("product editor", u"products"_s, {}, u"catalogEditButton"_s);
        add("product delete", u"products"_s, {}, u"catalogDeleteButton"_s);
        add("product ordering", u"products"_s, {}, u"productOrderingButton"_s);
        add("option category editor, new", u"options"_s, {}, u"createOptionCategoryButton"_s);
        // The options page has two tables whose edit buttons share a name, so the table is given
        // as the scope here and for the option editor below.
        add("option category editor", u"options"_s, {}, u"optionCategoriesTable/catalogEditButton"_s);
        add("option category ordering", u"options"_s, {}, u"categoryOrderingButton"_s);
        add("option editor, new", u"options"_s, {}, u"createOptionButton"_s);
        add("option editor", u"options"_s, {}, u"productOptionsTable/catalogEditButton"_s);
        add("option ordering", u"options"_s, {}, u"optionOrderingButton"_s);
        add("integration editor, new", u"integrations"_s, {}, u"addIntegrationButton"_s);
        add("integration settings", u"integrations"_s, {}, u"integrationSettings-*"_s);
        add("integration delete", u"integrations"_s, {}, u"deleteIntegration-*"_s);
    }

    // The second half of the double click lands on what the first has put there (the dialog's
    // backdrop, mostly): the dialog stays open.
    void doubleClickLeavesTheDialogOpen()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, before);
        QFETCH(QString, opener);
        panel_.startServer();
        panel_.signIn();
        QVERIFY(dashboard());
        // Has to stay alive while `visit` is used, which points into this list. A page name in the
        // data that no visit carries fails below before anything is opened.
        const QList<PageVisit> visits = pageVisits();
        const auto visit = std::find_if(visits.begin(), visits.end(), [&](const PageVisit &v) { return v.name == page; });
        QVERIFY(visit != visits.end());
        DashboardWalk walk(panel_);
        walk.open(*visit);
        // The clicks are made one at a time, each waiting for its control and then for the loads
        // it causes, since the next control may appear only after them.
        for (const QString &name : std::as_const(before)) {
            QWidget *target = nullptr;
            QTRY_VERIFY2((target = shownControl(name)) != nullptr, qPrintable(name));
            QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(20, 20));
            QTRY_VERIFY(dashboardLoadsEnded(*dashboard()));
        }
        QPointer<QWidget> button;
        // Stores what it finds in `button` and tells whether it can be clicked, so it serves both
        // as the first search and as the renewed one below.
        const auto find = [&] {
            button = opener == u"@orderSettings"_s ? dashboard()->orderSettingsButton() : shownControl(opener);
            return button && button->isVisible() && button->isEnabled();
        };
        QTRY_VERIFY2(find(), qPrintable(opener));
        QWidget *window = button->window();
        QPoint at;
        // The lambda is called inside the macro so that each attempt runs it again and leaves the
        // current position in `at`.
        QTRY_VERIFY([&] {
            // A list rebuilt by a late load builds its button anew.
            if (!button && !find())
                return false;
            at = button->mapTo(window, button->rect().center());
            QWidget *under = window->childAt(at);
            return under == button || button->isAncestorOf(under);
        }());
        now_ += 10000; // the clicks that led here are long past

        clickAt(window, at);
        // Becomes null if the second click gets the dialog deleted, so the check below can tell
        // that without touching a dead object.
        QPointer<ModalOverlay> dialog;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = ModalOverlay::topmost(dashboard())) != nullptr, workEndsWithinMs);
        now_ += 100;
        // The same point as before, where the dialog or its backdrop may now lie over the button.
        clickAt(window, at);
        // Lets a closing that was merely queued by the click take effect before the checks.
        QCoreApplication::processEvents();
        // A dialog that has been answered may still exist for a while, so being alive is not
        // enough. The comparison after it also rules out a second dialog opened on top of the
        // first.
        QVERIFY2(dialog && !dialog->isAnswered(), qPrintable(opener + u": the second click closed the dialog"_s));
        QCOMPARE(ModalOverlay::topmost(dashboard()), dialog.data());

        // Later, a press on the backdrop closes it, as before.
        now_ += desktopDoubleClickInterval;
        // The clock began at 1000000, so the clicks came at 1010000 and 1010100 and this press
        // comes at 1010500, a full interval after the last one. It shows that the protection wears
        // off. The point near the corner hits the backdrop and not the card; dialogs that cannot
        // be dismissed this way leave the step out.
        if (dialog->isDismissible()) {
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(2, 2));
            QTRY_VERIFY(!dialog || dialog->isAnswered());
        }
        // Closes what is still open, as a dialog that is not dismissible would be, before
        // `cleanup()` takes the panel down.
        DashboardWalk::closeDialog(dashboard());
    }
};

// The class with `Q_OBJECT` is declared in this .cpp file, so the .moc file that belongs to it has
// to be included after the class.
VELNORA_TEST_MAIN(TestClickOnceFlow)
#include "tst_click_once_flow.moc"
