#include "standin_panel.h"
#include "app/velnora_app.h"
#include "core/theme/panel_style.h"
#include "core/widgets/click_once.h"
#include "core/widgets/data_table.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/progress_line.h"
#include "core/widgets/spinner.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "features/dashboard/presentation/panel_header.h"
#include "features/dashboard/presentation/panel_sidebar.h"
#include "features/integrations/presentation/integrations_controller.h"
#include "features/orders/presentation/active_orders_controller.h"
#include "features/orders/presentation/past_orders_controller.h"
#include "features/orders/presentation/returns_controller.h"
#include "features/store/presentation/store_controller.h"

#include "await_result.h"
#include "dashboard_loads.h"
#include "dashboard_walk.h"
#include "drawn_text.h"
#include "described_widget.h"
#include "pixel_counts.h"
#include "screenshot.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include "core/async/exit_work.h"

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace T = DashboardTitles;

namespace {

// One page of the dashboard that shows a data table.
struct TablePage {
    QString name;
    QString item;
    QString child;
};

QList<TablePage> tablePages()
{
    return {
        {u"managed tables"_s, T::tableManagement, T::managedTables},
        {u"past tickets"_s, T::tableManagement, T::pastTickets},
        {u"past orders"_s, T::orders, T::pastOrders},
        {u"returns"_s, T::orders, T::returns},
        {u"stores"_s, T::stores, {}},
        {u"categories"_s, T::products, T::categories},
        {u"variants"_s, T::products, T::variants},
        {u"products"_s, T::products, T::productList},
        {u"options"_s, T::products, T::options},
    };
}

// The columns of the rows' actions, and of the state shown beside them, by key.
const QStringList actionKeys{u"actions"_s, u"printer"_s};
// The columns that show money as text.
const QStringList moneyKeys{u"total"_s, u"revenue"_s, u"price"_s};

// The view that shows `column` of `table`: the pinned one where it holds the column.
QTableView *viewShowing(DataTable &table, int column)
{
    auto *pinned = table.findChild<QTableView *>(u"dataTablePinnedView"_s);
    if (pinned && pinned->isVisible() && !pinned->isColumnHidden(column))
        return pinned;
    return table.view();
}

// Where the window shows the cell (`row`, `column`) of `table`, in the window's coordinates.
QRect cellInWindow(DataTable &table, int row, int column)
{
    QTableView *view = viewShowing(table, column);
    const QRect cell = view->visualRect(view->model()->index(row, column));
    return QRect(view->viewport()->mapTo(view->window(), cell.topLeft()), cell.size());
}

// The shown data tables of a page that have rows.
QList<DataTable *> shownTables(QWidget *page)
{
    QList<DataTable *> tables;
    for (DataTable *table : page->findChildren<DataTable *>()) {
        if (table->isVisible() && table->rowCount() > 0 && !visibleInWindow(*table->view()->viewport()).isEmpty())
            tables << table;
    }
    return tables;
}

bool inTable(DataTable &table, const QWidget *widget)
{
    return widget && (widget == &table || table.isAncestorOf(widget));
}

// The catalogue's pages, whose tables fit a 1300 wide window with the sidebar open.
const QStringList catalogPages{u"categories"_s, u"variants"_s, u"products"_s, u"options"_s};

bool isPinnedColumn(DataTable &table, int column)
{
    return column >= table.columns().size() - table.pinnedColumnCount();
}

QRect inWindow(const QWidget &widget, const QRect &rect)
{
    return rect.translated(widget.mapTo(widget.window(), QPoint()));
}

// What of the scrolling part of `table` is drawn under its pinned columns, and which column does
// not come whole into view by a sideways scroll.
QStringList drawnUnderThePinnedColumns(DataTable &table, const QString &name)
{
    QStringList faults;
    QTableView *view = table.view();
    QTableView *pinned = table.pinnedView();
    const QRect shown = visibleInWindow(*view->viewport());
    const QRect headerShown = visibleInWindow(*view->horizontalHeader()->viewport());
    const QRect pinnedShown = pinned->isVisible() ? visibleInWindow(*pinned) : QRect();
    const int columns = int(table.columns().size());
    const int firstRow = std::max(0, view->rowAt(0));
    const int lastRow = std::min(table.rowCount() - 1, firstRow + 5);
    for (int column = 0; column < columns; ++column) {
        const QString title = table.columns().at(column).title;
        if (isPinnedColumn(table, column)) {
            const QRect heading(pinned->horizontalHeader()->sectionViewportPosition(column), 0,
                                pinned->horizontalHeader()->sectionSize(column), pinned->horizontalHeader()->height());
            if (!pinnedShown.contains(inWindow(*pinned->horizontalHeader()->viewport(), heading)))
                faults << u"%1: the pinned '%2' is not whole in view"_s.arg(name, title);
            continue;
        }
        QHeaderView *header = view->horizontalHeader();
        if (header->sectionSize(column) > shown.width())
            faults << u"%1: '%2' is %3 wide, the scrolling part shows %4"_s.arg(name, title)
                          .arg(header->sectionSize(column))
                          .arg(shown.width());
        if (pinnedShown.isEmpty())
            continue;
        const QRect heading = inWindow(*header->viewport(),
                                       QRect(header->sectionViewportPosition(column), 0, header->sectionSize(column),
                                             header->height()))
                              & headerShown;
        if (heading.intersects(pinnedShown))
            faults << u"%1: the heading '%2' is drawn under the pinned columns"_s.arg(name, title);
        for (int row = firstRow; row <= lastRow; ++row) {
            const QRect cell = inWindow(*view->viewport(), view->visualRect(view->model()->index(row, column))) & shown;
            if (cell.intersects(pinnedShown)) {
                faults << u"%1: '%2' of row %3 is drawn under the pinned columns (%4..%5, they begin at %6)"_s
                              .arg(name, title)
                              .arg(row)
                              .arg(cell.left())
                              .arg(cell.right())
                              .arg(pinnedShown.left());
                break;
            }
            QWidget *widget = table.cellWidget(table.rowIds().at(row), column);
            for (QWidget *control : table.rowControls(row)) {
                if (widget && widget->isAncestorOf(control) && control->isVisible()
                    && visibleInWindow(*control).intersects(pinnedShown))
                    faults << u"%1: %2 of row %3 is drawn under the pinned columns"_s.arg(name, describe(*control)).arg(row);
            }
        }
    }
    return faults;
}

// The money columns of `table` that show their amount in some rows in view and none in others.
QStringList moneyBlankInSomeRows(DataTable &table, const QImage &shot, const QString &name)
{
    QStringList faults;
    QTableView *pinned = table.pinnedView();
    const QRect pinnedShown = pinned->isVisible() ? visibleInWindow(*pinned) : QRect();
    for (int column = 0; column < table.columns().size(); ++column) {
        if (!moneyKeys.contains(table.columns().at(column).key))
            continue;
        QTableView *view = isPinnedColumn(table, column) && pinned->isVisible() ? pinned : table.view();
        const QRect shown = visibleInWindow(*view->viewport());
        const int firstRow = std::max(0, view->rowAt(0));
        QStringList drawn;
        QStringList blank;
        for (int row = firstRow; row < std::min(table.rowCount(), firstRow + 6); ++row) {
            const QRect full = inWindow(*view->viewport(), view->visualRect(view->model()->index(row, column)));
            QRect cell = full & shown;
            if (cell.height() < full.height())
                continue; // cut at the bottom of the list
            if (view == table.view() && cell.intersects(pinnedShown))
                cell.setRight(pinnedShown.left() - 1); // what shows of it
            if (cell.width() < 4)
                continue;
            const QColor ground = shot.pixelColor(cell.left() + 1, cell.top() + 3);
            const bool inked = !inkBounds(shot, cell.adjusted(1, 4, -1, -4), ground).isEmpty();
            (inked ? drawn : blank) << table.rows().at(row).value(column).toString();
        }
        if (!drawn.isEmpty() && !blank.isEmpty())
            faults << u"%1: '%2' shows %3 and leaves %4 blank"_s.arg(name, table.columns().at(column).title,
                                                                   drawn.join(u", "_s), blank.join(u", "_s));
    }
    return faults;
}

QString focusName()
{
    const QWidget *focus = QApplication::focusWidget();
    return focus ? describe(*focus) : u"none"_s;
}

// The widget before the table's view in the focus chain that Tab stops at.
QWidget *tabStopBefore(DataTable &table)
{
    for (QWidget *widget = table.view()->previousInFocusChain(); widget && widget != table.view();
         widget = widget->previousInFocusChain()) {
        if (inTable(table, widget))
            continue;
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled())
            return widget;
    }
    return nullptr;
}

// Whether every load of the dashboard's lists has ended, the orders', stores' and integrations'
// with the catalogue's and the tables'.
bool listLoadsEnded(DashboardPage &dashboard)
{
    DashboardState &state = dashboard.state();
    const auto ended = [](const auto *controller) { return !controller || !controller->isLoading(); };
    return dashboardLoadsEnded(dashboard) && ended(state.activeOrdersController()) &&
           ended(state.pastOrdersController()) && ended(state.returnsController()) &&
           ended(state.storeController()) && ended(state.integrationsController());
}

} // namespace

// The data tables of the signed-in dashboard (on the stand-in server): the rows' actions stay in
// the card's visible part and money is shown whole at the standard widths; a table is one Tab
// stop whose rows the arrow keys move through and whose row buttons the keys reach and use; the
// focus stays in a list that is built anew.
class TestDataTablePages : public QObject {
    Q_OBJECT
private:
    StandinPanelFixture panel_;

    DashboardPage *dashboard() const { return panel_.dashboard(); }

    void signIn(int width)
    {
        panel_.signIn();
        panel_.app->resize(width, 820);
        QTRY_COMPARE(dashboard()->width(), width);
        QTRY_VERIFY(dashboardLoadsEnded(*dashboard()));
    }

    static bool settled(QWidget *root)
    {
        const QList<Spinner *> spinners = root->findChildren<Spinner *>();
        const QList<ProgressLine *> bars = root->findChildren<ProgressLine *>();
        return std::none_of(spinners.begin(), spinners.end(), [](Spinner *s) { return s->isVisible(); }) &&
               std::none_of(bars.begin(), bars.end(), [](ProgressLine *bar) { return bar->isVisible() && bar->isBusy(); });
    }

    // Opens `visit` and waits until its table has rows and a round of layout moves nothing more.
    QWidget *open(const TablePage &visit)
    {
        DashboardState &state = dashboard()->state();
        state.handleNavigation(visit.item, visit.child.isEmpty() ? std::nullopt : std::optional<QString>(visit.child));
        if (!QTest::qWaitFor([this] { return dashboard()->currentPage() != nullptr; }, 5000))
            return nullptr;
        (void)QTest::qWaitFor([this] { return settled(dashboard()->currentPage()) && dashboardLoadsEnded(*dashboard()); },
                              10000);
        (void)QTest::qWaitFor([this] { return !shownTables(dashboard()->currentPage()).isEmpty(); }, 10000);
        auto geometries = [this] {
            QWidget *page = dashboard()->currentPage();
            if (!page)
                return QList<QRect>();
            QList<QRect> rects{page->geometry()};
            for (QWidget *widget : page->findChildren<QWidget *>())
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
        return dashboard()->currentPage(); // the dashboard may have built the page anew meanwhile
    }

    static void closeDialogs(QWidget *page)
    {
        while (ModalOverlay *overlay = ModalOverlay::topmost(page)) {
            overlay->finish(std::nullopt);
            QCoreApplication::processEvents();
        }
    }

    // What is out of view or cut in the tables of `page`, as first shown.
    static QStringList auditTables(QWidget *page, const QString &where)
    {
        QStringList faults;
        const QList<DataTable *> tables = shownTables(page);
        for (DataTable *table : tables) {
            table->view()->verticalScrollBar()->setValue(0);
            table->view()->horizontalScrollBar()->setValue(0);
            QCoreApplication::processEvents();
            const QString name = where + u" "_s + table->objectName();
            const int rows = std::min(table->rowCount(), 3);
            for (int column = 0; column < table->columns().size(); ++column) {
                const DataTableColumn &spec = table->columns().at(column);
                const QRect shown = visibleInWindow(*viewShowing(*table, column)->viewport());
                const bool action = actionKeys.contains(spec.key);
                const bool money = moneyKeys.contains(spec.key);
                if (!action && !money)
                    continue;
                for (int row = 0; row < rows; ++row) {
                    const QRect cell = cellInWindow(*table, row, column);
                    if (cell.top() < shown.top() || cell.bottom() > shown.bottom())
                        break; // below the list's visible height: scrolled to, not cut sideways
                    const QRect inView = cell & shown;
                    // An action cell lies whole in view; a money cell whole or (scrolled away) not at all.
                    if ((action && inView != cell) || (money && !inView.isEmpty() && inView != cell)) {
                        faults << u"%1: '%2' of row %3 at %4..%5 shown only at %6..%7 (view %8..%9)"_s
                                      .arg(name, spec.title)
                                      .arg(row)
                                      .arg(cell.left())
                                      .arg(cell.right())
                                      .arg(inView.left())
                                      .arg(inView.right())
                                      .arg(shown.left())
                                      .arg(shown.right());
                        break;
                    }
                    if (!action)
                        continue;
                    // Its buttons whole in the window, where a click reaches them.
                    QWidget *cellWidget = table->cellWidget(table->rowIds().at(row), column);
                    const QList<QAbstractButton *> buttons =
                        cellWidget ? cellWidget->findChildren<QAbstractButton *>() : QList<QAbstractButton *>();
                    for (QAbstractButton *button : buttons) {
                        if (!button->isVisible())
                            continue;
                        const QRect full(button->mapTo(button->window(), QPoint()), button->size());
                        QWidget *hit = button->window()->childAt(full.center());
                        if (visibleInWindow(*button) != full || (hit != button && !button->isAncestorOf(hit)))
                            faults << u"%1: %2 of row %3 is not whole in view"_s.arg(name, describe(*button)).arg(row);
                    }
                }
                if (!money)
                    continue;
                // Wide enough for every money text of the column.
                const QFontMetrics metrics(panelFont(14, spec.weight));
                const int room = viewShowing(*table, column)->horizontalHeader()->sectionSize(column) - 32;
                for (const DataTableRow &row : table->rows()) {
                    const QString text = row.value(column).toString();
                    if (metrics.horizontalAdvance(text) > room) {
                        faults << u"%1: '%2' needs %3 px for \"%4\", has %5"_s.arg(name, spec.title)
                                      .arg(metrics.horizontalAdvance(text))
                                      .arg(text)
                                      .arg(room);
                        break;
                    }
                }
            }
        }
        return faults;
    }

private slots:
    void init() { panel_.startServer(); }
    void cleanup() { panel_.reset(); }

    // At the standard width with the sidebar open and collapsed, and in the narrow layout.
    void rowActionsAndMoneyStayInView_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("collapsed");
        QTest::newRow("1300 sidebar open") << 1300 << false;
        QTest::newRow("1300 sidebar collapsed") << 1300 << true;
        QTest::newRow("1000") << 1000 << false;
    }
    void rowActionsAndMoneyStayInView()
    {
        QFETCH(int, width);
        QFETCH(bool, collapsed);
        signIn(width);
        if (collapsed) {
            auto *collapse = dashboard()->sidebar()->findChild<QAbstractButton *>(u"sidebarCollapseButton"_s);
            QVERIFY(collapse);
            QTest::mouseClick(collapse, Qt::LeftButton);
            QTRY_VERIFY(dashboard()->isSidebarCollapsed());
            QTRY_COMPARE(dashboard()->sidebar()->width(), PanelSidebar::collapsedWidth);
        }
        QStringList faults;
        QStringList empty;
        for (const TablePage &visit : tablePages()) {
            QWidget *page = open(visit);
            QVERIFY2(page, qPrintable(visit.name));
            if (shownTables(page).isEmpty()) {
                empty << visit.name;
                continue;
            }
            const QString where = u"%1%2 %3"_s.arg(width).arg(collapsed ? u" collapsed"_s : QString(), visit.name);
            faults << auditTables(page, where);
            QString file = u"table_page_"_s + where;
            for (QChar &c : file) {
                if (!c.isLetterOrNumber())
                    c = u'_';
            }
            saveImage(grabAsShown(*panel_.app), file);
        }
        QVERIFY2(empty.isEmpty(), qPrintable(u"no rows shown: "_s + empty.join(u", "_s)));
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(u"%1 faults, the first: %2"_s.arg(faults.size()).arg(faults.value(0))));
    }

    // Every table of the panel, at the window sizes it is used at, in both themes: nothing of the
    // scrolling part is drawn under the pinned columns, at the start and scrolled to the end;
    // every column comes whole into view; the catalogue's tables fit a 1300 wide window with the
    // sidebar open; a money column shows its amounts in all rows in view or in none.
    void tablesShowEveryColumnBesideThePinnedOnes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("collapsed");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            const char *theme = dark ? "dark" : "light";
            QTest::addRow("1300x820 sidebar open %s", theme) << QSize(1300, 820) << false << dark;
            QTest::addRow("1300x820 sidebar collapsed %s", theme) << QSize(1300, 820) << true << dark;
            QTest::addRow("1360x680 %s", theme) << QSize(1360, 680) << false << dark;
            QTest::addRow("1024x680 %s", theme) << QSize(1024, 680) << false << dark;
            QTest::addRow("690x820 %s", theme) << QSize(690, 820) << false << dark;
        }
    }
    void tablesShowEveryColumnBesideThePinnedOnes()
    {
        QFETCH(QSize, size);
        QFETCH(bool, collapsed);
        QFETCH(bool, dark);
        signIn(size.width());
        panel_.app->resize(size);
        QTRY_COMPARE(panel_.app->size(), size);
        if (collapsed) {
            auto *collapse = dashboard()->sidebar()->findChild<QAbstractButton *>(u"sidebarCollapseButton"_s);
            QVERIFY(collapse);
            QTest::mouseClick(collapse, Qt::LeftButton);
            QTRY_COMPARE(dashboard()->sidebar()->width(), PanelSidebar::collapsedWidth);
        }
        if (dark) {
            auto *theme = dashboard()->header()->findChild<QToolButton *>(u"themeToggleButton"_s);
            QVERIFY(theme);
            theme->click();
            QTRY_VERIFY(dashboard()->isDarkMode());
        }
        const bool fitsCatalog = size == QSize(1300, 820) && !collapsed;
        QStringList faults;
        int audited = 0;
        for (const TablePage &visit : tablePages()) {
            QWidget *page = open(visit);
            QVERIFY2(page, qPrintable(visit.name));
            for (DataTable *table : shownTables(page)) {
                ++audited;
                const QString name = u"%1x%2 %3 %4"_s.arg(size.width()).arg(size.height()).arg(visit.name,
                                                                                              table->objectName());
                QScrollBar *sideways = table->view()->horizontalScrollBar();
                if (fitsCatalog && catalogPages.contains(visit.name) && sideways->maximum() > 0)
                    faults << u"%1: scrolls sideways by %2"_s.arg(name).arg(sideways->maximum());
                for (const bool end : {false, true}) {
                    table->view()->verticalScrollBar()->setValue(0);
                    sideways->setValue(end ? sideways->maximum() : 0);
                    DashboardWalk::settleLayout(page);
                    const QString where = name + (end ? u" at the end"_s : u" at the start"_s);
                    faults << drawnUnderThePinnedColumns(*table, where);
                    faults << moneyBlankInSomeRows(*table, grabAsShown(*panel_.app), where);
                }
                sideways->setValue(0);
            }
        }
        // The narrow layout shows some lists as cards.
        QVERIFY2(audited >= (size.width() < 700 ? 4 : 9), qPrintable(QString::number(audited)));
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(u"%1 faults, the first: %2"_s.arg(faults.size()).arg(faults.value(0))));
    }

    // Every row control of every table, scrolled sideways into view: a press and a release of the
    // mouse on it act once, and the press does not move the table.
    void aPressAndReleaseOnARowControlActsOnce_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("pageName");
        // A row for each page, so that each stays well inside the test function's time limit.
        for (const QSize size : {QSize(1300, 820), QSize(1024, 680)}) {
            for (const TablePage &visit : tablePages()) {
                QTest::addRow("%dx%d %s", size.width(), size.height(), qPrintable(visit.name))
                    << size << visit.name;
            }
        }
    }
    void aPressAndReleaseOnARowControlActsOnce()
    {
        QFETCH(QSize, size);
        QFETCH(QString, pageName);
        signIn(size.width());
        panel_.app->resize(size);
        QTRY_COMPARE(panel_.app->size(), size);
        QWindow *window = panel_.app->windowHandle();
        QVERIFY(window);
        // Each press comes long after the last one and after its button appeared, as a user's do.
        qint64 now = 0;
        ClickOnce::setClock([&now] { return now; });
        auto systemClock = qScopeGuard([] { ClickOnce::setClock({}); });
        QStringList faults;
        int tried = 0;
        for (const TablePage &visit : tablePages()) {
            if (visit.name != pageName)
                continue;
            for (int index = 0;; ++index) {
                QPointer<QWidget> page = open(visit);
                QVERIFY2(page, qPrintable(visit.name));
                // The page's loads have ended (a reload of the same rows leaves them as they are).
                QTRY_VERIFY_WITH_TIMEOUT(ExitWork::instance().isEmpty() && listLoadsEnded(*dashboard()),
                                         workEndsWithinMs);
                const QList<DataTable *> tables = shownTables(page);
                if (tables.isEmpty())
                    break;
                DataTable *table = tables.first();
                const int row = std::min(1, table->rowCount() - 1);
                const QList<QWidget *> controls = table->rowControls(row);
                if (index >= controls.size())
                    break;
                const QPointer<QAbstractButton> control = qobject_cast<QAbstractButton *>(controls.at(index));
                if (!control)
                    continue;
                const QString name = u"%1x%2 %3: %4"_s.arg(size.width()).arg(size.height()).arg(visit.name,
                                                                                              describe(*control));
                // Scrolled sideways, by the least that shows it whole.
                QScrollBar *sideways = table->view()->horizontalScrollBar();
                table->view()->verticalScrollBar()->setValue(0);
                sideways->setValue(0);
                DashboardWalk::settleLayout(page);
                if (table->view()->viewport()->isAncestorOf(control)) {
                    const QRect shown = visibleInWindow(*table->view()->viewport());
                    const QRect at = inWindow(*control, control->rect());
                    if (at.right() > shown.right())
                        sideways->setValue(sideways->value() + at.right() - shown.right());
                    DashboardWalk::settleLayout(page);
                }
                QVERIFY2(control, qPrintable(name + u": its row was built anew while nothing changed"_s));
                const QPoint point = inWindow(*control, control->rect()).center();
                QWidget *hit = panel_.app->childAt(point);
                if (hit != control.data() && !control->isAncestorOf(hit)) {
                    faults << u"%1: %2 lies over it"_s.arg(name, hit ? describe(*hit) : u"nothing"_s);
                    continue;
                }
                const QString controlName = control->objectName(); // the click may rebuild the row
                const int scroll = sideways->value();
                const qsizetype puts = panel_.server->requests().size();
                QSignalSpy clicked(control.data(), &QAbstractButton::clicked);
                QSignalSpy released(control.data(), &QAbstractButton::released);
                now += 60000;
                QTest::mousePress(window, Qt::LeftButton, {}, point);
                if (sideways->value() != scroll)
                    faults << u"%1: the press scrolls the table from %2 to %3"_s.arg(name).arg(scroll).arg(sideways->value());
                QTest::mouseRelease(window, Qt::LeftButton, {}, point);
                ++tried;
                // A button that its own click takes away (to a ticket, say) goes before the spy hears
                // the click: what it opened tells that it acted.
                auto opened = [&] {
                    return !control || !page || dashboard()->currentPage() != page
                           || ModalOverlay::topmost(page) != nullptr;
                };
                if (clicked.isEmpty() && released.size() == 1)
                    (void)QTest::qWaitFor(opened, workEndsWithinMs); // a dialog the work opens at its end
                const qsizetype acted = clicked.size() + (clicked.isEmpty() && released.size() == 1 && opened() ? 1 : 0);
                if (acted != 1)
                    faults << u"%1: acts %2 times"_s.arg(name).arg(acted);
                // The products' switch saves the product once.
                if (controlName == u"productShownSwitch"_s) {
                    const auto saves = [&] {
                        int sent = 0;
                        for (const standin::LoggedRequest &request : panel_.server->requests().mid(puts))
                            sent += request.method == "PUT" && request.path.contains(u"products/"_s) ? 1 : 0;
                        return sent;
                    };
                    // Other requests (a poll, a probe) may come first: wait for the save itself.
                    (void)QTest::qWaitFor([&] { return saves() > 0; }, workEndsWithinMs);
                    QTRY_VERIFY_WITH_TIMEOUT(ExitWork::instance().isEmpty() && listLoadsEnded(*dashboard()),
                                             workEndsWithinMs);
                    const int sent = saves();
                    if (sent != 1)
                        faults << u"%1: sends %2 saves"_s.arg(name).arg(sent);
                }
                QTRY_VERIFY_WITH_TIMEOUT(ExitWork::instance().isEmpty() && listLoadsEnded(*dashboard()),
                                         workEndsWithinMs);
                if (page)
                    closeDialogs(page);
                // The click's work has ended (a dialog's with it), and with it the rebuild of the rows it changed.
                QTRY_VERIFY_WITH_TIMEOUT(!page || !ClickOnce::isRunning(page, controlName), workEndsWithinMs);
            }
        }
        if (tried == 0 && faults.isEmpty())
            QSKIP("the rows of this page's tables have no controls");
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(u"%1 faults, the first: %2"_s.arg(faults.size()).arg(faults.value(0))));
    }

    // Every table page: a reload that brings the same rows (the page's refresh, as each visit
    // makes) leaves the rows' controls as they are, so nothing is built anew under the pointer or
    // the focus.
    void anEqualReloadLeavesTheRowControlsAlone_data()
    {
        QTest::addColumn<QString>("pageName");
        for (const TablePage &visit : tablePages())
            QTest::newRow(qPrintable(visit.name)) << visit.name;
    }
    void anEqualReloadLeavesTheRowControlsAlone()
    {
        QFETCH(QString, pageName);
        signIn(1300);
        const QList<TablePage> pages = tablePages();
        const auto visit = std::ranges::find(pages, pageName, &TablePage::name);
        QVERIFY(visit != pages.end());
        QPointer<QWidget> page = open(*visit);
        QVERIFY(page);
        if (refreshPlan(dashboard()->state().location()).contains(RefreshOperation::rebuildKeyedPage))
            QSKIP("the refresh of this page builds it anew, by design; nothing else reloads its rows");
        QTRY_VERIFY_WITH_TIMEOUT(listLoadsEnded(*dashboard()) && settled(page), workEndsWithinMs);
        // The controls of the rows in view.
        QList<QPointer<QWidget>> controls;
        QStringList names;
        for (DataTable *table : shownTables(page)) {
            const int first = std::max(0, table->view()->rowAt(0));
            int last = table->view()->rowAt(table->view()->viewport()->height() - 1);
            if (last < 0)
                last = table->rowCount() - 1;
            for (int row = first; row <= last; ++row) {
                for (QWidget *control : table->rowControls(row)) {
                    controls << control;
                    names << describe(*control);
                }
            }
        }
        if (controls.isEmpty())
            QSKIP("the rows of this page's tables have no controls");
        const Outcome<Done> refreshed = awaitResult([](DashboardState &state) -> QCoro::Task<Done> {
            co_await state.refreshCurrentPage();
            co_return Done{};
        }(dashboard()->state()));
        QVERIFY(!refreshed.error);
        QTRY_VERIFY_WITH_TIMEOUT(listLoadsEnded(*dashboard()), workEndsWithinMs);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(page && dashboard()->currentPage() == page, "the refresh built the page anew");
        QStringList rebuilt;
        for (int i = 0; i < controls.size(); ++i) {
            if (!controls.at(i))
                rebuilt << names.at(i);
        }
        QVERIFY2(rebuilt.isEmpty(), qPrintable(u"%1 of %2 row controls built anew, the first: %3"_s.arg(rebuilt.size())
                                                   .arg(controls.size())
                                                   .arg(rebuilt.value(0))));
    }

    // Every table: one Tab in and one out either way, Down moves the current row; where the rows
    // have actions, Right reaches the current row's first button and Space uses it, and a refresh
    // that sets the rows again keeps the focus on that row's button.
    void keyboardReachesTablesAndTheirRowButtons()
    {
        signIn(1300);
        QStringList faults;
        for (const TablePage &visit : tablePages()) {
            const QPointer<QWidget> page = open(visit);
            QVERIFY2(page, qPrintable(visit.name));
            QList<QPointer<DataTable>> tables; // a button may take the page's tables away
            for (DataTable *shown : shownTables(page))
                tables << shown;
            for (const QPointer<DataTable> &table : std::as_const(tables)) {
                if (!table)
                    break;
                const QString name = visit.name + u" "_s + table->objectName();
                panel_.app->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(panel_.app.get()));

                // One Tab in, from the stop before the table.
                if (QWidget *before = tabStopBefore(*table)) {
                    const QString from = describe(*before);
                    before->setFocus(Qt::TabFocusReason);
                    QTest::keyClick(before, Qt::Key_Tab);
                    if (QApplication::focusWidget() != table->view())
                        faults << u"%1: Tab from %2 reaches %3, not the table"_s.arg(name, from, focusName());
                }
                // One Tab out, either way.
                for (const bool back : {false, true}) {
                    table->view()->setFocus(Qt::TabFocusReason);
                    QTest::keyClick(table->view(), back ? Qt::Key_Backtab : Qt::Key_Tab);
                    if (inTable(*table, QApplication::focusWidget()))
                        faults << u"%1: %2 leaves focus in the table, on %3"_s.arg(name, back ? u"Shift+Tab"_s : u"Tab"_s,
                                                                                     focusName());
                }

                // Down moves the current row.
                table->view()->setFocus(Qt::TabFocusReason);
                table->selectRow(table->rowIds().first());
                QTest::keyClick(table->view(), Qt::Key_Down);
                const int expectedRow = std::min(1, table->rowCount() - 1);
                if (table->view()->currentIndex().row() != expectedRow)
                    faults << u"%1: Down moves to row %2"_s.arg(name).arg(table->view()->currentIndex().row());

                bool hasButtons = false;
                for (int column = 0; column < table->columns().size(); ++column) {
                    QWidget *cell = table->cellWidget(table->rowIds().at(expectedRow), column);
                    hasButtons = hasButtons || (cell && !cell->findChildren<QAbstractButton *>().isEmpty());
                }
                if (!hasButtons) {
                    // Row actions the mouse alone can use (painted ones, say).
                    if (table->columnIndex(u"actions"_s) >= 0)
                        faults << u"%1: the rows' actions are no buttons the keys reach"_s.arg(name);
                    continue;
                }
                // Right reaches the current row's buttons.
                QTest::keyClick(table->view(), Qt::Key_Right);
                auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
                QWidget *rowCell = nullptr;
                for (int column = 0; column < table->columns().size() && button; ++column) {
                    QWidget *cell = table->cellWidget(table->rowIds().at(expectedRow), column);
                    if (cell && cell->isAncestorOf(button))
                        rowCell = cell;
                }
                if (!button || !rowCell) {
                    faults << u"%1: Right from the rows reaches %2, no button of the current row"_s.arg(name, focusName());
                    continue;
                }
                const QString buttonName = button->objectName();

                // A refresh sets the rows again: the focus stays on that row's button.
                auto *refresh = dashboard()->header()->findChild<QToolButton *>(u"panelRefreshButton"_s);
                QVERIFY(refresh);
                refresh->click();
                QTRY_VERIFY(dashboardLoadsEnded(*dashboard()) && (!page || settled(page)));
                QCoreApplication::processEvents();
                if (!page || dashboard()->currentPage() != page) {
                    // A page the dashboard builds anew on a refresh (its tables with it).
                    qInfo().noquote() << name << u": the refresh built the page anew"_s;
                    break;
                }
                QWidget *focus = QApplication::focusWidget();
                if (!inTable(*table, focus))
                    faults << u"%1: after a refresh the focus is on %2, out of the table"_s.arg(name, focusName());
                else if (focus->objectName() != buttonName)
                    faults << u"%1: after a refresh the focus is on %2, not %3"_s.arg(name, focusName(), buttonName);

                // Space uses the focused button.
                if (auto *focused = qobject_cast<QAbstractButton *>(QApplication::focusWidget()); focused && inTable(*table, focused)) {
                    const QString used = describe(*focused);
                    const QPointer<QAbstractButton> guard(focused);
                    QSignalSpy clicked(focused, &QAbstractButton::clicked);
                    QTest::keyClick(focused, Qt::Key_Space);
                    // What the button opens: a dialog, or another page (which takes the button
                    // with it before the spy hears the click).
                    auto opened = [&] {
                        return !page || dashboard()->currentPage() != page || ModalOverlay::topmost(page) != nullptr;
                    };
                    (void)QTest::qWaitFor(opened, 3000);
                    if (clicked.size() != 1 && !opened())
                        faults << u"%1: Space does not use %2"_s.arg(name, used);
                }
                if (!page || dashboard()->currentPage() != page)
                    break; // the button left the page (a ticket): its tables are gone
                closeDialogs(page);
            }
        }
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(u"%1 faults, the first: %2"_s.arg(faults.size()).arg(faults.value(0))));
    }
};

VELNORA_TEST_MAIN(TestDataTablePages)
#include "tst_data_table_pages.moc"
