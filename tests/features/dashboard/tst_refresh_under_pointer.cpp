// What stands under a still pointer while a list of the dashboard rebuilds or refreshes by itself:
// the list keeps its place, the entry under the pointer stays the same, and that entry, no other,
// shows the hover.

#include "dashboard_walk.h"
#include "standin_controls.h"
#include "standin_orders.h"
#include "standin_panel.h"
#include "core/diagnostics/connectivity_diagnostics_service.h"
#include "core/network/api_connection_controller.h"
#include "features/dashboard/presentation/panel_sidebar.h"
#include "features/integrations/presentation/integrations_controller.h"
#include "features/orders/services/order_automation_controller.h"
#include "features/store/data/remote_store_repository.h"
#include "features/store/data/store_api_service.h"
#include "features/store/presentation/store_controller.h"
#include "features/tables/presentation/tables_controller.h"

#include "await_result.h"
#include "screenshot.h"
#include "test_main.h"
#include "wheel_notch.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScrollBar>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace T = DashboardTitles;

namespace {

// What refreshes the list by itself.
enum class Refresh {
    probe,        // the connection monitor's probe: a shell update, and a step of the connectivity log
    ordersPoll,   // the order automation's poll
    tablesReload, // a forced reload of the tables (the ticket screen's change notice, the offline replay)
    storesReload,
    integrationsReload,
};

struct Case {
    PageVisit visit;
    QSize window;
    QString list;            // the list's scroll area, or a widget holding it
    QStringList entryPrefixes; // the names of the list's entries begin so
    QStringList openGroups;  // sidebar groups opened first
    Refresh refresh;
};

bool isEntry(const QWidget *widget, const QStringList &prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [widget](const QString &prefix) { return widget->objectName().startsWith(prefix); });
}

// The entry under the pointer in `window`: the widget there, or the entry that holds it.
QWidget *entryUnderPointer(QWidget &window, const QStringList &prefixes)
{
    for (QWidget *widget = window.childAt(window.mapFromGlobal(QCursor::pos())); widget;
         widget = widget->parentWidget()) {
        if (isEntry(widget, prefixes))
            return widget;
    }
    return nullptr;
}

// The shown entries that show the hover.
QStringList hoveredEntries(QWidget &root, const QStringList &prefixes)
{
    QStringList hovered;
    for (QWidget *widget : root.findChildren<QWidget *>()) {
        if (widget->isVisible() && widget->underMouse() && isEntry(widget, prefixes))
            hovered << widget->objectName();
    }
    return hovered;
}

QAbstractScrollArea *shownList(QWidget &root, const QString &name)
{
    for (QWidget *widget : root.findChildren<QWidget *>(name)) {
        if (!widget->isVisible())
            continue;
        if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
            return area;
        for (QAbstractScrollArea *area : widget->findChildren<QAbstractScrollArea *>()) {
            if (area->isVisible())
                return area;
        }
    }
    return nullptr;
}

// An incident of another panel that the server holds, started `index` hours before the sample's.
QJsonObject serverIncident(int index)
{
    const QString started = QDateTime(QDate(2026, 12, 13), QTime(9, 0), Qt::UTC)
                                .addSecs(-3600 * index)
                                .toString(Qt::ISODateWithMs);
    return {{u"incident_id"_s, u"incident-17650000000000%1-0f0e0d0c0b0a"_s.arg(index, 2, 10, QLatin1Char('0'))},
            {u"device_id"_s, u"device-1765000000000000-0a0b0c0d0e0f"_s},
            {u"app_version"_s, u"1.0.0+1"_s},
            {u"platform"_s, u"windows"_s},
            {u"os_version"_s, u"Windows 11 Pro 23H2"_s},
            {u"started_at"_s, started},
            {u"ended_at"_s, QDateTime::fromString(started, Qt::ISODateWithMs).addSecs(95).toString(Qt::ISODateWithMs)},
            {u"duration_seconds"_s, 95},
            {u"initial_status"_s, u"api_unavailable"_s},
            {u"latest_status"_s, u"connected"_s},
            {u"first_http_status"_s, 503},
            {u"last_http_status"_s, 200},
            {u"first_latency_ms"_s, 3100},
            {u"last_latency_ms"_s, 92},
            {u"error_type"_s, u"http"_s},
            {u"error_message"_s, u"Service Unavailable"_s},
            {u"internet_available"_s, true},
            {u"recovery_cf_ray"_s, QJsonValue()},
            {u"client_timezone"_s, u"Europe/Istanbul"_s},
            {u"reported_ip"_s, u"85.105.12.34"_s}};
}

} // namespace

Q_DECLARE_METATYPE(Case)

class TestRefreshUnderPointer : public QObject {
    Q_OBJECT
private:
    StandinPanelFixture panel_;
    QNetworkAccessManager network_;

    DashboardPage *dashboard() const { return panel_.dashboard(); }

    void postNewOrder()
    {
        QNetworkRequest request(QUrl(panel_.server->origin() + standin::StandinOrders::newOrderControlPath()));
        QNetworkReply *reply = network_.post(request, QByteArray());
        QTRY_VERIFY(reply->isFinished());
        reply->deleteLater();
        QCOMPARE(reply->error(), QNetworkReply::NoError);
    }

    void pollOrders()
    {
        OrderAutomationController *automation = dashboard()->state().orderAutomationController();
        QVERIFY(automation);
        awaitResult(automation->checkNow());
    }

    // The refresh of `refresh`, to its end.
    void refreshByItself(Refresh refresh)
    {
        DashboardState &state = dashboard()->state();
        switch (refresh) {
        case Refresh::probe:
            awaitResult(panel_.app->services().connectionMonitor->checkNow());
            awaitResult(panel_.app->services().incidentService->whenIdle());
            break;
        case Refresh::ordersPoll:
            // A poll changes the list when it brings something new.
            postNewOrder();
            pollOrders();
            break;
        case Refresh::tablesReload:
            awaitResult(state.tablesController()->load(true));
            break;
        case Refresh::storesReload: {
            // A reload changes the list when a store changed meanwhile (here: closed or opened
            // from elsewhere, which leaves every card as high as it was).
            const StorePlatform changed = state.storeController()->platforms().constLast();
            const Outcome<StorePlatform> done = awaitResult(panel_.app->services().storeRepository->updateStatus(
                changed.id, changed.isOpen ? StoreApiService::statusClosed : StoreApiService::statusOpen,
                std::nullopt));
            QVERIFY(done.value);
            awaitResult(state.storeController()->load(true));
            break;
        }
        case Refresh::integrationsReload:
            awaitResult(state.integrationsController()->load(true));
            break;
        }
    }

    // Signs in, shows the page of `row` and fills its list until it scrolls; the list.
    QAbstractScrollArea *openScrollingList(const Case &row)
    {
        if (row.visit.item == T::connectivityLogs) {
            QJsonArray &events = standin::standinConnectivityLog(*panel_.server).events;
            for (int i = 1; i <= 10; ++i)
                events.append(serverIncident(i));
        }
        panel_.signIn();
        if (!dashboard())
            return nullptr;
        panel_.app->resize(row.window);
        DashboardWalk walk(panel_);
        walk.open(row.visit);
        if (QTest::currentTestFailed())
            return nullptr;
        for (const QString &group : row.openGroups) {
            auto *sidebar = dashboard()->findChild<PanelSidebar *>(u"panelSidebar"_s);
            auto *entry = sidebar ? sidebar->findChild<QWidget *>(u"sidebarMenu-"_s + group) : nullptr;
            if (!entry)
                return nullptr;
            QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
            if (!QTest::qWaitFor([&] { return sidebar->pagesShown(group) == 1; }, 5000))
                return nullptr;
        }
        for (int added = 0; row.refresh == Refresh::ordersPoll && added < 12; ++added) {
            QAbstractScrollArea *list = shownList(*dashboard(), row.list);
            if (grabAsShown(*panel_.app).isNull())
                return nullptr;
            if (list && list->verticalScrollBar()->maximum() > 0)
                break;
            postNewOrder();
            pollOrders();
            if (QTest::currentTestFailed())
                return nullptr;
        }
        QAbstractScrollArea *list = nullptr;
        // Laid out: the pending layouts are delivered before each look.
        (void)QTest::qWaitFor([&] {
            if (!dashboardLoadsEnded(*dashboard()) || !DashboardWalk::settled(dashboard()) ||
                grabAsShown(*panel_.app).isNull())
                return false;
            list = shownList(*dashboard(), row.list);
            return list && list->verticalScrollBar()->maximum() > 0;
        }, 10000);
        return list;
    }

    static void rows()
    {
        QTest::addColumn<Case>("row");
        const QStringList sidebarEntries{u"sidebarMenu-"_s, u"sidebarSubmenu-"_s};
        QTest::newRow("sidebar, shell update") << Case{
            {u"tables"_s, T::tables, {}, {}}, {1280, 680}, u"sidebarMenu"_s, sidebarEntries,
            {T::tableManagement, T::products}, Refresh::probe};
        QTest::newRow("active orders, poll") << Case{
            {u"active orders"_s, T::orders, T::activeOrders, {}}, {1280, 680}, u"activeOrdersList"_s,
            {u"activeOrderCard-"_s}, {}, Refresh::ordersPoll};
        QTest::newRow("tables overview, reload") << Case{
            {u"tables"_s, T::tables, {}, {}}, {690, 680}, u"tableManagementPage"_s, {u"restaurantTable-"_s}, {},
            Refresh::tablesReload};
        QTest::newRow("stores, reload") << Case{
            {u"stores"_s, T::stores, {}, {}}, {690, 680}, u"storeManagementMobileList"_s, {u"storeCard-"_s}, {},
            Refresh::storesReload};
        QTest::newRow("integrations, reload") << Case{
            {u"integrations"_s, T::integrations, {}, {}}, {690, 680}, u"integrationsList"_s,
            {u"integrationCard-"_s}, {}, Refresh::integrationsReload};
        QTest::newRow("connectivity log, probe") << Case{
            {u"connectivity logs"_s, T::connectivityLogs, {}, {}, true}, {1280, 680}, u"connectivityLogsList"_s,
            {u"connectivityIncident-"_s}, {}, Refresh::probe};
    }

    // Moves the pointer onto the middle of the entry nearest the middle of `list`'s view; the
    // entry's name (the entry itself may be rebuilt by the events of the move).
    static QString pointAtAnEntry(QAbstractScrollArea &list, const QStringList &prefixes)
    {
        const QRect view(list.viewport()->mapToGlobal(QPoint()), list.viewport()->size());
        QWidget *nearest = nullptr;
        int distance = INT_MAX;
        for (QWidget *widget : list.viewport()->findChildren<QWidget *>()) {
            if (!widget->isVisible() || !isEntry(widget, prefixes))
                continue;
            const QRect shown = QRect(widget->mapToGlobal(QPoint()), widget->size()) & view;
            if (shown.height() < widget->height() / 2)
                continue;
            const int off = std::abs(shown.center().y() - view.center().y());
            if (off < distance) {
                distance = off;
                nearest = widget;
            }
        }
        if (!nearest)
            return QString();
        const QString name = nearest->objectName();
        const QRect shown = QRect(nearest->mapToGlobal(QPoint()), nearest->size()) & view;
        QTest::mouseMove(nearest, nearest->mapFromGlobal(shown.center()));
        return name;
    }

private slots:
    void cleanup() { panel_.reset(); }

    void init() { panel_.startServer(); }

    // The list scrolled with the wheel and the pointer held over an entry: the refresh leaves the
    // list where it stood and the same entry under the pointer, and that entry is the hovered one.
    void aRefreshLeavesWhatIsUnderThePointer_data() { rows(); }
    void aRefreshLeavesWhatIsUnderThePointer()
    {
        QFETCH(Case, row);
        QVERIFY2(openScrollingList(row), "the list did not come up, or does not scroll");
        // The shell may rebuild the sidebar at any turn of the event loop: the list is looked up
        // at each use.
        const auto list = [&] { return shownList(*dashboard(), row.list); };
        QVERIFY(list());
        QTest::mouseMove(list()->viewport(), list()->viewport()->rect().center());
        for (int notch = 0; notch < 2; ++notch) {
            QVERIFY(list());
            turnWheelOver(list()->viewport(), true);
        }
        QVERIFY(list() && list()->verticalScrollBar()->value() > 0);
        QVERIFY(!grabAsShown(*panel_.app).isNull());
        QVERIFY(list());
        const QString under = pointAtAnEntry(*list(), row.entryPrefixes);
        QVERIFY2(!under.isEmpty(), "no entry in view");
        QVERIFY(list());
        const int scrolled = list()->verticalScrollBar()->value();
        const QPointer<QWidget> entry(entryUnderPointer(*panel_.app, row.entryPrefixes));
        QCOMPARE(entry ? entry->objectName() : QString(), under);
        QTRY_VERIFY2(hoveredEntries(*dashboard(), row.entryPrefixes) == QStringList{under},
                 qPrintable(u"hovered: "_s + hoveredEntries(*dashboard(), row.entryPrefixes).join(u", "_s)));

        const QPointer<QWidget> &before = entry;
        refreshByItself(row.refresh);
        QTRY_VERIFY2(!before || !before->isVisible(), "the list was not rebuilt");
        QTRY_VERIFY(DashboardWalk::settled(dashboard()));
        QVERIFY(!grabAsShown(*panel_.app).isNull());

        // The shell may rebuild the sidebar again meanwhile: the list is looked up at each look.
        const auto position = [&] {
            QAbstractScrollArea *shown = shownList(*dashboard(), row.list);
            return shown ? shown->verticalScrollBar()->value() : -1;
        };
        QTRY_COMPARE(position(), scrolled);
        QWidget *now = entryUnderPointer(*panel_.app, row.entryPrefixes);
        QCOMPARE(now ? now->objectName() : QString(), under);
        QTRY_VERIFY2(hoveredEntries(*dashboard(), row.entryPrefixes) == QStringList{under},
                 qPrintable(u"hovered: "_s + hoveredEntries(*dashboard(), row.entryPrefixes).join(u", "_s)));
        const QImage shown = grabAsShown(*panel_.app);
        QVERIFY(!shown.isNull());
        QVERIFY(!saveImage(shown, u"refreshed_under_pointer_"_s +
                                      QString::fromLatin1(QTest::currentDataTag()).replace(u", "_s, u"_"_s).replace(u' ', u'_'))
                     .isEmpty());
    }

    // A wheel turn under a still pointer moves the hover with the list: the entry that comes under
    // the pointer shows it, the one that went away no longer does.
    void theHoverFollowsTheWheel_data() { rows(); }
    void theHoverFollowsTheWheel()
    {
        QFETCH(Case, row);
        QVERIFY2(openScrollingList(row), "the list did not come up, or does not scroll");
        // Looked up at each use, as the shell may rebuild the sidebar meanwhile.
        const auto list = [&] { return shownList(*dashboard(), row.list); };
        QVERIFY(list());
        const QString first = pointAtAnEntry(*list(), row.entryPrefixes);
        QVERIFY2(!first.isEmpty(), "no entry in view");
        QTRY_VERIFY2(hoveredEntries(*dashboard(), row.entryPrefixes) == QStringList{first},
                 qPrintable(u"hovered: "_s + hoveredEntries(*dashboard(), row.entryPrefixes).join(u", "_s)));
        // Notch after notch until another entry is under the pointer or the list scrolls no
        // further: an entry may be taller than a few notches scroll (an integration card at 690
        // wide in the panel's font).
        QString now = first;
        for (int before = -1; now == first;) {
            QVERIFY(list());
            if (list()->verticalScrollBar()->value() == before)
                break;
            before = list()->verticalScrollBar()->value();
            turnWheelOver(list()->viewport(), true);
            QWidget *under = entryUnderPointer(*panel_.app, row.entryPrefixes);
            now = under ? under->objectName() : QString();
        }
        QVERIFY2(now != first, "the wheel did not move another entry under the pointer");
        const QStringList expected = now.isEmpty() ? QStringList{} : QStringList{now};
        QTRY_VERIFY2(hoveredEntries(*dashboard(), row.entryPrefixes) == expected,
                 qPrintable(u"hovered: "_s + hoveredEntries(*dashboard(), row.entryPrefixes).join(u", "_s)));
    }
};

VELNORA_TEST_MAIN(TestRefreshUnderPointer)
#include "tst_refresh_under_pointer.moc"
