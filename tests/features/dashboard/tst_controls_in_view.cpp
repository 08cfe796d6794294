#include "standin_panel.h"
#include "app/velnora_app.h"
#include "core/widgets/snack_bar.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "features/dashboard/presentation/panel_sidebar.h"
#include "features/orders/presentation/order_settings_floating_button.h"
#include "features/tables/presentation/ticket_controller.h"
#include "features/tables/presentation/ticket_dialog_logic.h"
#include "features/tables/presentation/ticket_page.h"

#include "await_result.h"
#include "dashboard_walk.h"
#include "described_widget.h"
#include "ringing_alarm.h"
#include "pixel_counts.h"
#include "screenshot.h"
#include "shown_controls.h"
#include "test_main.h"

#include <QNetworkAccessManager>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace T = DashboardTitles;

namespace {

// What the user clicks: a control, or a tile that takes clicks (a product card, a table card).
bool isClickable(const QWidget &widget)
{
    if (widget.testAttribute(Qt::WA_TransparentForMouseEvents))
        return false;
    return isControl(widget) ||
           (widget.testAttribute(Qt::WA_SetCursor) && widget.cursor().shape() == Qt::PointingHandCursor);
}

// The whole of `widget` in window coordinates.
QRect inWindow(const QWidget &widget)
{
    return {widget.mapTo(widget.window(), QPoint()), widget.size()};
}

void scrollEveryListToItsEnd(QWidget *root)
{
    for (QAbstractScrollArea *area : root->findChildren<QAbstractScrollArea *>()) {
        if (area->isVisible())
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    }
}

QString fileName(QString name)
{
    for (QChar &c : name) {
        if (!c.isLetterOrNumber())
            c = u'_';
    }
    return name;
}

// The shown controls under `root` that the window shows only in part.
QList<QPointer<QWidget>> cutControls(QWidget *root)
{
    QList<QPointer<QWidget>> cut;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (isControl(*widget) && isShown(*widget) && !isPartOfControl(*widget, root) &&
            visibleInWindow(*widget) != inWindow(*widget))
            cut << widget;
    }
    return cut;
}

} // namespace

// Every page of the signed-in dashboard (on the stand-in server) at every window size the panel
// is used at: a message covers no control, no control stays under a floating button, and what a
// page or a dialog shows of a control it shows whole.
class TestControlsInView : public QObject {
    Q_OBJECT
private:
    StandinPanelFixture panel_;
    DashboardWalk walk_{panel_};
    QNetworkAccessManager network_;

    DashboardPage *dashboard() const { return panel_.dashboard(); }

    void signIn(QSize size, bool collapsed = false)
    {
        panel_.signIn();
        panel_.app->resize(size);
        QTRY_COMPARE(panel_.app->size(), size);
        QTRY_COMPARE(dashboard()->width(), size.width());
        QTRY_VERIFY(dashboardLoadsEnded(*dashboard()));
        if (collapsed) {
            QVERIFY(dashboard()->sidebar());
            auto *collapse = dashboard()->sidebar()->findChild<QAbstractButton *>(u"sidebarCollapseButton"_s);
            QVERIFY(collapse);
            QTest::mouseClick(collapse, Qt::LeftButton);
            QTRY_VERIFY(dashboard()->sidebar()->width() < 100);
        }
    }

    // An alarm ringing: the silence button floats over every page.
    void ringAnAlarm() { velnora::test::ringAnAlarm(network_, *panel_.server, *dashboard()); }

    // The floating buttons over the content, each as the part that takes clicks.
    QList<QPair<QString, QRect>> floatingButtons() const
    {
        QList<QPair<QString, QRect>> buttons;
        if (auto *silence = dashboard()->findChild<QPushButton *>(u"silenceOrderAlarmButton"_s); silence && isShown(*silence))
            buttons.append({u"silence button"_s, inWindow(*silence)});
        if (OrderSettingsFloatingButton *settings = dashboard()->orderSettingsButton(); settings && isShown(*settings))
            buttons.append({u"order settings button"_s,
                            QRect(settings->mapTo(settings->window(), settings->buttonRect().topLeft()),
                                  settings->buttonRect().size())});
        return buttons;
    }

    // The clickable widgets of the page under a floating button.
    QStringList underFloatingButtons(QWidget *page, const QString &where) const
    {
        QStringList faults;
        const QList<QPair<QString, QRect>> buttons = floatingButtons();
        for (QWidget *widget : page->findChildren<QWidget *>()) {
            if (!isClickable(*widget) || !isShown(*widget) || isPartOfControl(*widget, page))
                continue;
            const QRect shown = visibleInWindow(*widget);
            for (const auto &[name, rect] : buttons) {
                if (shown.intersects(rect))
                    faults << u"%1: %2 at %3 lies under the %4"_s.arg(where, describe(*widget), describeRect(shown), name);
            }
        }
        return faults;
    }

    // What is wrong with the shown message over the page: where it stands, what it covers.
    QStringList messageFaults(QWidget *page, const QString &where) const
    {
        QStringList faults;
        SnackBar *bar = SnackBar::shown(dashboard());
        if (!bar || !isShown(*bar))
            return {where + u": the message is not shown"_s};
        const QRect message = visibleInWindow(*bar);
        for (QWidget *sidebar : {static_cast<QWidget *>(dashboard()->sidebar())}) {
            if (sidebar && isShown(*sidebar) && message.intersects(visibleInWindow(*sidebar)))
                faults << u"%1: the message at %2 stands over the sidebar at %3"_s.arg(where, describeRect(message),
                                                                                      describeRect(visibleInWindow(*sidebar)));
        }
        QWidget *focused = QApplication::focusWidget();
        for (QWidget *widget : dashboard()->findChildren<QWidget *>()) {
            if (bar->isAncestorOf(widget) || !isShown(*widget) || !(isClickable(*widget) || (widget == focused && isControl(*widget))) ||
                isPartOfControl(*widget, dashboard()))
                continue;
            if (widget->isAncestorOf(bar) || qobject_cast<QAbstractScrollArea *>(widget))
                continue;
            const QRect shown = visibleInWindow(*widget);
            if (shown.intersects(message))
                faults << u"%1: the message at %2 covers %3 at %4%5"_s.arg(where, describeRect(message), describe(*widget),
                                                                          describeRect(shown),
                                                                          widget == focused ? u" (focused)"_s : QString());
        }
        // The ticket's amounts stay readable while staff take a payment.
        for (const char *amount : {"ticketSubtotal", "ticketDiscount", "ticketPaid", "ticketRemaining", "ticketTotal"}) {
            for (QWidget *label : dashboard()->findChildren<QWidget *>(QString::fromLatin1(amount))) {
                if (isShown(*label) && visibleInWindow(*label).intersects(message))
                    faults << u"%1: the message at %2 covers the amount %3 at %4"_s.arg(
                        where, describeRect(message), describe(*label), describeRect(visibleInWindow(*label)));
            }
        }
        (void)page;
        return faults;
    }

private slots:
    void init() { panel_.startServer(); }
    void cleanup() { panel_.reset(); }

    // With an alarm ringing and a message shown, on every page: the message stands over the
    // content column only and covers no control; every control under a floating button can be
    // scrolled clear of it.
    void aMessageAndTheFloatingButtonsCoverNoControl_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("collapsed");
        for (const QSize size : auditedWindowSizes()) {
            QTest::addRow("%dx%d", size.width(), size.height()) << size << false;
            if (size.width() >= 1200)
                QTest::addRow("%dx%d collapsed", size.width(), size.height()) << size << true;
        }
    }
    void aMessageAndTheFloatingButtonsCoverNoControl()
    {
        QFETCH(QSize, size);
        QFETCH(bool, collapsed);
        signIn(size, collapsed);
        if (QTest::currentTestFailed())
            return;
        ringAnAlarm();
        if (QTest::currentTestFailed())
            return;

        QStringList faults;
        QStringList missing;
        const auto check = [&](QWidget *page, const QString &at) {
            DashboardWalk::settleLayout(page);
            SnackBar::showMessage(dashboard(), u"Değişiklikler kaydedildi ve sunucuya gönderildi."_s);
            DashboardWalk::settleLayout(dashboard());
            faults << messageFaults(page, at);
            saveImage(grabAsShown(*panel_.app), fileName(u"in_view_"_s + at));
            // At the end of every list: the controls there, and the ones that were under a
            // floating button, are clear of the message and of the floating buttons.
            scrollEveryListToItsEnd(page);
            DashboardWalk::settleLayout(dashboard());
            faults << messageFaults(page, at + u" at the end"_s);
            faults << underFloatingButtons(page, at + u" at the end"_s);
            saveImage(grabAsShown(*panel_.app), fileName(u"in_view_"_s + at + u" end"_s));
            clearShownMessages(dashboard());
        };
        if (!walk_.walkPages(QString::fromLatin1(QTest::currentDataTag()), check, missing, false))
            return;
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(u"%1 faults, the first: %2"_s.arg(faults.size()).arg(faults.value(0))));
    }

    // What is wrong with the controls shown under `root`: each is whole inside what holds it, or
    // its list or page brings it whole into view.
    QStringList clipped(QWidget *root, const QString &where)
    {
        DashboardWalk::settleLayout(root);
        saveImage(grabAsShown(*panel_.app), fileName(u"whole_"_s + where));
        QStringList faults;
        for (const QPointer<QWidget> &widget : cutControls(root)) {
            if (!widget || !isShown(*widget) || visibleInWindow(*widget) == inWindow(*widget))
                continue; // brought into view with an earlier one, or gone
            const QRect before = visibleInWindow(*widget);
            if (DashboardWalk::scrolls(widget, root)) {
                DashboardWalk::scrollIntoView(widget, root);
                DashboardWalk::settleLayout(root);
                if (!widget || visibleInWindow(*widget) == inWindow(*widget))
                    continue;
            }
            faults << u"%1: %2 at %3 shows only %4"_s.arg(where, describe(*widget), describeRect(inWindow(*widget)),
                                                        describeRect(before));
        }
        return faults;
    }

    // Every page and dialog at the audited sizes and on a 1280×680 screen (1920×1080 at 150 %):
    // every control shown is shown whole, or can be scrolled whole into view.
    void everyControlShowsWhole_data()
    {
        QTest::addColumn<QSize>("size");
        for (const QSize size : {QSize(1300, 820), QSize(1360, 680), QSize(1024, 680), QSize(690, 820), QSize(1280, 680)})
            QTest::addRow("%dx%d", size.width(), size.height()) << size;
    }
    void everyControlShowsWhole()
    {
        QFETCH(QSize, size);
        signIn(size);
        if (QTest::currentTestFailed())
            return;
        QStringList faults;
        QStringList missing;
        const QString prefix = QString::fromLatin1(QTest::currentDataTag());
        if (!walk_.walkPages(prefix, [&](QWidget *root, const QString &where) { faults << clipped(root, where); }, missing))
            return;
        if (!missing.isEmpty())
            faults << u"not opened: "_s + missing.join(u"; "_s);
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(u"%1 faults, the first: %2"_s.arg(faults.size()).arg(faults.value(0))));
    }

    // With lines that carry a variant, options and a note, the ticket shows enough of them whole
    // beside its totals, and "Ödeme Al" in view, with the page as it opens.
    void theTicketShowsItsLinesWhole_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("lines");
        QTest::addRow("1300x820") << QSize(1300, 820) << 3;
        QTest::addRow("1360x680") << QSize(1360, 680) << 2;
        QTest::addRow("1024x680") << QSize(1024, 680) << 2;
    }
    void theTicketShowsItsLinesWhole()
    {
        QFETCH(QSize, size);
        QFETCH(int, lines);
        signIn(size);
        if (QTest::currentTestFailed())
            return;
        const QList<PageVisit> visits = pageVisits();
        const auto ticketVisit = std::find_if(visits.begin(), visits.end(), [](const PageVisit &v) { return v.ticket; });
        QVERIFY(ticketVisit != visits.end());
        walk_.open(*ticketVisit);
        if (QTest::currentTestFailed())
            return;
        auto *ticket = qobject_cast<TicketPage *>(dashboard()->currentPage());
        QVERIFY(ticket);
        TicketController *controller = ticket->controller();
        // The first line with a variant and options, and more of its kind, each with a note.
        const auto model = std::find_if(controller->snapshot()->items.begin(), controller->snapshot()->items.end(),
                                        [](const TicketItem &item) { return item.variantId && !item.optionIds.isEmpty(); });
        QVERIFY(model != controller->snapshot()->items.end());
        const TicketItem first = *model;
        // Only lines of that kind: a shorter one would make room for more.
        for (const TicketItem &item : QList<TicketItem>(controller->snapshot()->items)) {
            if (item.id != first.id)
                QVERIFY(VELNORA_AWAIT(controller->deleteItem(item)));
        }
        if (first.note.isEmpty())
            QVERIFY(VELNORA_AWAIT(controller->customize(first, u"Az pişmiş"_s, first.optionIds, first.variantId)));
        while (controller->snapshot()->items.size() < lines + 1) {
            QVERIFY(VELNORA_AWAIT(controller->addItem(1, first.productId, first.variantId)));
            const TicketItem added = controller->snapshot()->items.constLast();
            QVERIFY(VELNORA_AWAIT(controller->customize(added, u"Az pişmiş, ayrı tabakta"_s, first.optionIds, first.variantId)));
        }
        for (const TicketItem &item : controller->snapshot()->items) {
            QVERIFY(item.variantId && !item.variantName.isEmpty());
            QVERIFY(!item.optionNames.isEmpty() && !item.note.isEmpty());
        }
        QTRY_VERIFY(ticket->findChildren<QWidget *>().size() > 0 && DashboardWalk::settled(ticket));
        QTRY_COMPARE([&] {
            int views = 0;
            for (QWidget *widget : ticket->findChildren<QWidget *>()) {
                if (widget->objectName().startsWith(u"ticketItem-"_s) && widget->isVisible())
                    ++views;
            }
            return views;
        }(), int(controller->snapshot()->items.size()));
        // Where the panel stands below the products, the page is scrolled to it.
        auto *panel = ticket->findChild<QWidget *>(u"ticketPanel"_s);
        QVERIFY(panel);
        DashboardWalk::scrollIntoView(panel, ticket);
        DashboardWalk::settleLayout(dashboard());
        saveImage(grabAsShown(*panel_.app), fileName(u"ticket_lines_"_s + QString::fromLatin1(QTest::currentDataTag())));

        int whole = 0;
        for (QWidget *widget : ticket->findChildren<QWidget *>()) {
            if (widget->objectName().startsWith(u"ticketItem-"_s) && isShown(*widget) &&
                visibleInWindow(*widget) == inWindow(*widget))
                ++whole;
        }
        auto *lineList = ticket->findChild<QWidget *>(u"ticketLines"_s);
        QVERIFY(lineList);
        QVERIFY2(whole >= lines, qPrintable(u"%1 whole lines in a list %2 high"_s.arg(whole).arg(lineList->height())));
        auto *pay = ticket->findChild<QWidget *>(u"paymentButton"_s);
        QVERIFY(pay);
        QVERIFY2(isShown(*pay) && visibleInWindow(*pay) == inWindow(*pay),
                 qPrintable(u"\"Ödeme Al\" at %1, shown %2"_s.arg(describeRect(inWindow(*pay)),
                                                                   describeRect(visibleInWindow(*pay)))));
        for (const char *total : {"ticketSubtotal", "ticketDiscount", "ticketPaid", "ticketRemaining", "ticketTotal"}) {
            auto *label = ticket->findChild<QWidget *>(QString::fromLatin1(total));
            QVERIFY2(label && isShown(*label) && visibleInWindow(*label) == inWindow(*label), total);
        }
    }
};

VELNORA_TEST_MAIN(TestControlsInView)
#include "tst_controls_in_view.moc"
