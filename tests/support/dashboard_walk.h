#pragma once

// A walk over every page of the signed-in stand-in dashboard and the dialogs each page opens, for
// the audits of what the panel shows.

#include "standin_panel.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/progress_line.h"
#include "core/widgets/spinner.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "features/dashboard/presentation/update_dialogs.h"
#include "features/orders/presentation/order_settings_floating_button.h"
#include "features/tables/presentation/ticket_controller.h"
#include "features/tables/presentation/ticket_page.h"

#include "dashboard_loads.h"
#include "pixel_counts.h"

#include <QAbstractItemView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QtTest>

#include <functional>

namespace velnora::test {

// One way into a dialog: the controls clicked in turn, by object name ("name*": the first shown
// one whose name begins so; "a|b": a, else b; "@orderSettings": the dashboard's floating order
// settings button; "@updatePrompt", "@rollbackPrompt": those dialogs for a release; "@scrollEnd":
// every list of the page scrolled to its end, a pane of the page).
struct DialogVisit {
    QString name;
    QStringList clicks;
};

// One page of the dashboard and the dialogs it opens.
struct PageVisit {
    QString name;
    QString item;
    QString child;
    QList<DialogVisit> dialogs;
    bool account = false; // opened from the header's account menu
    bool ticket = false;  // the ticket of an occupied table, opened from the tables page
};

inline QList<PageVisit> pageVisits()
{
    namespace T = DashboardTitles;
    using namespace Qt::StringLiterals;
    return {
        {u"tables"_s, T::tables, {}, {}},
        {u"ticket"_s, T::tables, {}, {{u"payment"_s, {u"paymentButton"_s}},
                                      {u"order info"_s, {u"ticketOrderInfoButton"_s}},
                                      {u"line editor"_s, {u"editTicketItemButton*"_s}},
                                      {u"move table"_s, {u"moveTableButton"_s}},
                                      {u"qr orders"_s, {u"ticketQrOrdersButton"_s}}},
         false, true},
        {u"active orders"_s, T::orders, T::activeOrders,
         {{u"order detail"_s, {u"activeOrderCard-*"_s, u"@scrollEnd"_s}},
          {u"rejection"_s, {u"activeOrderCard-*"_s, u"activeOrderRejectAction"_s}},
          {u"order settings"_s, {u"@orderSettings"_s}}}},
        {u"past orders"_s, T::orders, T::pastOrders, {{u"order detail"_s, {u"viewPastOrder-*|mobilePastOrder-*"_s}}}},
        {u"returns"_s, T::orders, T::returns, {}},
        {u"stores"_s, T::stores, {}, {{u"busy"_s, {u"busyStoreButton-*"_s}}}},
        {u"managed tables"_s, T::tableManagement, T::managedTables,
         {{u"table editor"_s, {u"addTableButton"_s}},
          {u"delete table"_s, {u"managedTableDelete-*"_s}},
          {u"table ordering"_s, {u"tableOrderingButton"_s}}}},
        {u"past tickets"_s, T::tableManagement, T::pastTickets, {{u"ticket detail"_s, {u"pastTicketDetail-*"_s}}}},
        {u"table reports"_s, T::tableManagement, T::tableReports, {}},
        {u"categories"_s, T::products, T::categories,
         {{u"category editor"_s, {u"createCategoryButton"_s}},
          {u"delete category"_s, {u"catalogDeleteButton"_s}},
          {u"category ordering"_s, {u"catalogOrderingButton"_s}}}},
        {u"variants"_s, T::products, T::variants, {{u"variant editor"_s, {u"createVariantButton"_s}}}},
        {u"products"_s, T::products, T::productList, {{u"product editor"_s, {u"addProductButton"_s}}}},
        {u"options"_s, T::products, T::options, {}},
        {u"bulk prices"_s, T::products, T::bulkPrices, {}},
        {u"integrations"_s, T::integrations, {},
         {{u"integration editor"_s, {u"addIntegrationButton"_s}},
          {u"delete integration"_s, {u"deleteIntegration-*"_s}}}},
        {u"printer settings"_s, T::printerSettings, {}, {}},
        {u"account info"_s, T::accountInfo, {}, {}, true},
        {u"change password"_s, T::changePassword, {}, {}, true},
        {u"update notes"_s, T::updateNotes, {},
         {{u"update prompt"_s, {u"@updatePrompt"_s}}, {u"rollback prompt"_s, {u"@rollbackPrompt"_s}}}, true},
        {u"connectivity logs"_s, T::connectivityLogs, {}, {}, true},
    };
}

// The window sizes the audits walk: the standard width and the narrower ones at 820 high, and
// what a 1366×768 laptop screen leaves beside its taskbar.
inline QList<QSize> auditedWindowSizes()
{
    return {{1300, 820}, {1000, 820}, {700, 820}, {690, 820}, {1360, 680}, {1024, 680}};
}

inline bool isShown(const QWidget &widget)
{
    return widget.isVisible() && !visibleInWindow(widget).isEmpty();
}

// Opens the pages of the signed-in dashboard of `panel` and the dialogs they open.
class DashboardWalk {
public:
    explicit DashboardWalk(StandinPanelFixture &panel) : panel_(panel) {}

    DashboardPage *dashboard() const { return panel_.dashboard(); }

    // Nothing under `root` shows that it loads: no spinner and no running busy bar (a dialog that
    // loads its choices, such as the rejection reasons, shows a bar and then lays itself out anew).
    static bool settled(QWidget *root)
    {
        const QList<Spinner *> spinners = root->findChildren<Spinner *>();
        const QList<ProgressLine *> bars = root->findChildren<ProgressLine *>();
        return std::none_of(spinners.begin(), spinners.end(), [](Spinner *s) { return s->isVisible(); }) &&
               std::none_of(bars.begin(), bars.end(), [](ProgressLine *bar) { return bar->isVisible() && bar->isBusy(); });
    }

    // Shows the page of `visit` once it has loaded (a failed check ends the test function).
    void open(const PageVisit &visit)
    {
        using namespace Qt::StringLiterals;
        DashboardState &state = dashboard()->state();
        if (visit.account)
            state.openAccountPage(visit.item);
        else if (visit.ticket)
            state.handleNavigation(visit.item);
        else
            state.handleNavigation(visit.item, visit.child.isEmpty() ? std::nullopt : std::optional<QString>(visit.child));
        QTRY_VERIFY(dashboard()->currentPage());
        // The refresh after the first frame runs (and builds the keyed pages anew), then the page loads.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        if (visit.ticket) {
            // The first table with an open ticket.
            QWidget *card = nullptr;
            QTRY_VERIFY([&] {
                const QList<QWidget *> cards = dashboard()->currentPage()->findChildren<QWidget *>();
                for (QWidget *candidate : cards) {
                    if (candidate->objectName().startsWith(u"restaurantTable-"_s) && candidate->isVisible() &&
                        candidate->property("stateText").toString() == u"Dolu masa"_s)
                        return (card = candidate) != nullptr;
                }
                return false;
            }());
            QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
            // Opening the ticket reloads the tables and then builds the ticket page anew.
            QTRY_VERIFY([&] {
                auto *ticket = qobject_cast<TicketPage *>(dashboard()->currentPage());
                return ticket && ticket->controller() && ticket->controller()->status() == TicketLoadStatus::loaded &&
                       !ticket->controller()->isBusy() && ticket->controller()->snapshot();
            }());
        }
        QTRY_VERIFY(settled(dashboard()->currentPage()));
        QTRY_VERIFY(dashboardLoadsEnded(*dashboard()));
    }

    // Opens every page in turn and hands `check` each shown part: the page (each tab of the narrow
    // ticket screen in turn) and, with `dialogs`, the card of each dialog it opens, named after
    // `prefix`, the page and the dialog. The dialogs that would not open are named in `missing`.
    // Returns false when a check failed the test function.
    bool walkPages(const QString &prefix, const std::function<void(QWidget *root, const QString &where)> &check,
                   QStringList &missing, bool dialogs = true)
    {
        using namespace Qt::StringLiterals;
        for (const PageVisit &visit : pageVisits()) {
            open(visit);
            if (QTest::currentTestFailed())
                return false;
            const QString where = prefix + u' ' + visit.name;
            PanelPage *page = dashboard()->currentPage();
            if (!page) {
                QTest::qFail(qPrintable(where + u": no page"_s), __FILE__, __LINE__);
                return false;
            }
            check(page, where);
            if (auto *tabs = page->findChild<QTabWidget *>(u"mobileTicketTabs"_s)) {
                for (int tab = 1; tab < tabs->count(); ++tab) {
                    tabs->setCurrentIndex(tab);
                    check(page, where + u" tab "_s + QString::number(tab));
                }
                tabs->setCurrentIndex(0);
            }
            if (QTest::currentTestFailed())
                return false;
            for (const DialogVisit &dialog : dialogs ? visit.dialogs : QList<DialogVisit>()) {
                QWidget *card = openDialog(dialog);
                if (card)
                    check(card, where + u" / "_s + dialog.name);
                else
                    missing << where + u" / "_s + dialog.name;
                closeDialog(page);
                if (QTest::currentTestFailed())
                    return false;
            }
        }
        return true;
    }

    // Scrolls `widget` into view where a list, a table or a scrolled page under `root` holds it.
    static void scrollIntoView(QWidget *widget, QWidget *root)
    {
        for (QWidget *parent = widget->parentWidget(); parent && parent != root; parent = parent->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(parent); scroll && scroll->widget() &&
                                                                    scroll->widget()->isAncestorOf(widget)) {
                // The whole widget: ensureWidgetVisible() brings a field's text cursor alone.
                const QRect rect(widget->mapTo(scroll->widget(), QPoint()), widget->size());
                scroll->ensureVisible(rect.center().x(), rect.center().y(), rect.width() / 2 + 8, rect.height() / 2 + 8);
            }
            else if (auto *view = qobject_cast<QAbstractItemView *>(parent);
                     view && view->viewport()->isAncestorOf(widget)) // not a view laid over another's
                view->scrollTo(view->indexAt(widget->mapTo(view->viewport(), widget->rect().center())));
        }
    }

    // Whether a list, a table or a scrolled page under `root` holds `widget`.
    static bool scrolls(const QWidget *widget, const QWidget *root)
    {
        for (const QWidget *parent = widget->parentWidget(); parent && parent != root; parent = parent->parentWidget()) {
            if (qobject_cast<const QAbstractScrollArea *>(parent))
                return true;
        }
        return false;
    }

    // The first shown widget under `root` named `name` ("prefix*": whose name begins so).
    static QWidget *shownNamed(QWidget *root, const QString &name)
    {
        const bool prefix = name.endsWith(u'*');
        const QString stem = prefix ? name.chopped(1) : name;
        const QList<QWidget *> widgets = root->findChildren<QWidget *>();
        for (QWidget *widget : widgets) {
            const bool matches = prefix ? widget->objectName().startsWith(stem) : widget->objectName() == stem;
            if (!matches || !widget->isVisible() || !widget->isEnabled())
                continue;
            scrollIntoView(widget, root);
            if (isShown(*widget))
                return widget;
        }
        return nullptr;
    }

    // Opens a dialog of the shown page; the dialog's card (the page for a pane of the page), or none.
    QWidget *openDialog(const DialogVisit &dialog)
    {
        using namespace Qt::StringLiterals;
        PanelPage *page = dashboard()->currentPage();
        for (const QString &click : dialog.clicks) {
            QWidget *target = nullptr;
            auto find = [&] {
                for (const QString &name : click.split(u'|')) {
                    if ((target = shownNamed(dashboard(), name)))
                        return true;
                }
                return false;
            };
            if (click == u"@scrollEnd"_s) {
                // Every list of the page at its end, so that the buttons below show.
                for (QAbstractScrollArea *area : page->findChildren<QAbstractScrollArea *>()) {
                    if (area->isVisible())
                        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                }
                continue;
            }
            if (click == u"@updatePrompt"_s || click == u"@rollbackPrompt"_s) {
                // The update dialogs, as the dashboard opens them for a release.
                UpdateInfo release;
                release.version = AppVersion::parse(u"1.1.0"_s);
                release.notes = {u"Adisyon ekranı hızlandı."_s, u"Yazıcı seçimi kolaylaştı."_s};
                if (click == u"@updatePrompt"_s)
                    openUpdatePrompt(page, dashboard()->isDarkMode(), release);
                else
                    openRollbackPrompt(page, dashboard()->isDarkMode(), release);
                continue;
            }
            if (click == u"@orderSettings"_s) {
                target = dashboard()->orderSettingsButton();
            } else if (!QTest::qWaitFor(find, 5000)) {
                // On the other tab of the narrow ticket screen.
                if (auto *tabs = page->findChild<QTabWidget *>(u"mobileTicketTabs"_s)) {
                    tabs->setCurrentIndex(1 - tabs->currentIndex());
                    (void)QTest::qWaitFor(find, 5000);
                }
            }
            if (!target)
                return nullptr;
            if (qobject_cast<QAbstractButton *>(target))
                QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
            else
                QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(20, 20));
            QCoreApplication::processEvents();
        }
        if (dialog.clicks.last() == u"@scrollEnd"_s)
            return page; // the detail pane: no dialog
        QWidget *card = nullptr;
        if (!QTest::qWaitFor([&] { return (card = topDialogCard(page)) != nullptr; }, 5000))
            return nullptr;
        (void)QTest::qWaitFor([&] { return settled(card); }, 5000);
        return card;
    }

    static void closeDialog(QWidget *page)
    {
        while (ModalOverlay *overlay = ModalOverlay::topmost(page)) {
            overlay->finish(std::nullopt);
            QCoreApplication::processEvents();
        }
    }

    // Lays `root` out as it will be shown: each round of posted layout requests can ask the next
    // level up for one more (a dialog that has just built its fields grows), so rounds run until
    // one moves nothing.
    static void settleLayout(QWidget *root)
    {
        auto geometries = [root] {
            QList<QRect> rects{root->geometry()};
            for (QWidget *widget : root->findChildren<QWidget *>())
                rects << widget->geometry();
            return rects;
        };
        QList<QRect> before = geometries();
        for (int round = 0; round < 30; ++round) {
            QCoreApplication::processEvents();
            const QList<QRect> after = geometries();
            if (round >= 2 && after == before)
                break;
            before = after;
        }
    }

private:
    StandinPanelFixture &panel_;
};

} // namespace velnora::test
