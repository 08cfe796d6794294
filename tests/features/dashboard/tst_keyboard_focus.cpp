#include "standin_panel.h"
#include "core/theme/app_theme.h"
#include "core/widgets/click_control.h"
#include "core/widgets/data_table.h"
#include "core/widgets/keyboard_focus.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/progress_line.h"
#include "core/widgets/spinner.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "features/dashboard/presentation/panel_header.h"
#include "features/dashboard/presentation/panel_sidebar.h"
#include "features/orders/presentation/active_orders_controller.h"
#include "features/orders/presentation/active_orders_page.h"
#include "features/orders/presentation/order_settings_floating_button.h"

#include "await_result.h"
#include "dashboard_loads.h"
#include "dashboard_walk.h"
#include "described_widget.h"
#include "pixel_colours.h"
#include "pixel_counts.h"
#include "screenshot.h"
#include "test_main.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAbstractSlider>
#include <QHeaderView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <tuple>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace T = DashboardTitles;

namespace {

// What a focus mark must reach against the unfocused picture, on at least half the control's
// outline worth of pixels.
constexpr qreal markContrast = 3.0;

// One dialog of a page: the control that opens it, by object name ("prefix*": the first shown one
// whose name begins so; "a>b": b, once a has been clicked; "@orderSettings": the dashboard's
// floating order settings button).
struct DialogOpener {
    QString name;
    QString opener;
};

struct FocusVisit {
    QString name;
    QString item;
    QString child;
    QList<DialogOpener> dialogs;
    bool account = false; // opened from the header's account menu
    bool ticket = false;  // the ticket of an occupied table, opened from the tables page
};

QList<FocusVisit> focusVisits()
{
    return {
        {u"tables"_s, T::tables, {}, {}},
        {u"ticket"_s, T::tables, {},
         {{u"payment"_s, u"paymentButton"_s},
          {u"order info"_s, u"ticketOrderInfoButton"_s},
          {u"line editor"_s, u"editTicketItemButton"_s},
          {u"move table"_s, u"moveTableButton"_s},
          {u"qr orders"_s, u"ticketQrOrdersButton"_s}},
         false, true},
        {u"active orders"_s, T::orders, T::activeOrders,
         {{u"rejection"_s, u"activeOrderCard-*>activeOrderRejectAction"_s}, {u"order settings"_s, u"@orderSettings"_s}}},
        {u"past orders"_s, T::orders, T::pastOrders, {{u"order detail"_s, u"viewPastOrder-*"_s}}},
        {u"returns"_s, T::orders, T::returns, {}},
        {u"stores"_s, T::stores, {}, {{u"busy"_s, u"busyStoreButton-*"_s}}},
        {u"managed tables"_s, T::tableManagement, T::managedTables,
         {{u"table editor"_s, u"addTableButton"_s},
          {u"row's table editor"_s, u"managedTableEdit-*"_s},
          {u"delete table"_s, u"managedTableDelete-*"_s},
          {u"table ordering"_s, u"tableOrderingButton"_s}}},
        {u"past tickets"_s, T::tableManagement, T::pastTickets, {{u"ticket detail"_s, u"pastTicketDetail-*"_s}}},
        {u"table reports"_s, T::tableManagement, T::tableReports, {}},
        {u"categories"_s, T::products, T::categories,
         {{u"category editor"_s, u"createCategoryButton"_s}, {u"category ordering"_s, u"catalogOrderingButton"_s}}},
        {u"variants"_s, T::products, T::variants,
         {{u"variant editor"_s, u"createVariantButton"_s}, {u"delete variant"_s, u"catalogDeleteButton"_s}}},
        {u"products"_s, T::products, T::productList, {{u"product editor"_s, u"addProductButton"_s}}},
        {u"options"_s, T::products, T::options, {}},
        {u"bulk prices"_s, T::products, T::bulkPrices, {}},
        {u"integrations"_s, T::integrations, {},
         {{u"integration editor"_s, u"addIntegrationButton"_s}, {u"delete integration"_s, u"deleteIntegration-*"_s}}},
        {u"printer settings"_s, T::printerSettings, {}, {}},
        {u"account info"_s, T::accountInfo, {}, {}, true},
        {u"change password"_s, T::changePassword, {}, {}, true},
        {u"update notes"_s, T::updateNotes, {}, {}, true},
        {u"connectivity logs"_s, T::connectivityLogs, {}, {}, true},
    };
}

bool isRing(const QWidget *widget)
{
    return widget->objectName() == u"keyboardFocusRing"_s;
}

// Whether `widget` is a control the keyboard must reach: whatever takes the focus by Tab, and every
// button, field, list or slider, whatever its focus policy says.
bool isControl(const QWidget *widget)
{
    if (isRing(widget) || qobject_cast<const QScrollBar *>(widget) || widget->focusProxy())
        return false;
    // The buttons a line edit draws inside itself (its clear button) go with the field.
    if (widget->inherits("QLineEditIconButton"))
        return false;
    if (widget->focusPolicy() & Qt::TabFocus)
        return true;
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QLineEdit *>(widget) ||
           qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSlider *>(widget) ||
           qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QTextEdit *>(widget) ||
           qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QTabBar *>(widget);
}

// The table that holds `widget` (itself, a cell's button, its view), if any.
DataTable *tableOf(QWidget *widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (auto *table = qobject_cast<DataTable *>(widget))
            return table;
    }
    return nullptr;
}

// Whether `widget` lies in the cells of an item view: reached by the arrows, not by Tab.
bool inCells(const QWidget *widget)
{
    for (const QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto *view = qobject_cast<const QAbstractItemView *>(parent); view && view->viewport()->isAncestorOf(widget))
            return true;
    }
    return false;
}

// The enabled, shown controls under `root` Tab must reach; a table counts once.
QList<QWidget *> controlsUnder(QWidget *root)
{
    QList<QWidget *> controls;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisible() || !widget->isEnabled() || !isControl(widget) || inCells(widget))
            continue;
        if (qobject_cast<ModalOverlay *>(widget) || widget->window() != root->window())
            continue;
        DataTable *table = tableOf(widget);
        if (table && table != widget && !qobject_cast<QAbstractItemView *>(widget))
            continue; // the table's own header and scroll bars
        if (ModalOverlay *overlay = ModalOverlay::topmost(root); overlay && !overlay->isAncestorOf(widget))
            continue;
        controls << widget;
    }
    return controls;
}

// A scrolling pane (not a list, a table or a text field): read through what it holds, it needs
// no name of its own.
bool isPane(const QWidget *widget)
{
    return qobject_cast<const QAbstractScrollArea *>(widget) && !qobject_cast<const QAbstractItemView *>(widget) &&
           !qobject_cast<const QTextEdit *>(widget) && !qobject_cast<const QPlainTextEdit *>(widget);
}

// What assistive technology reads as the name of `widget`.
QString accessibleName(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name).trimmed() : QString();
}

// What is wrong with the name assistive technology reads for `control`, if anything: none, or one
// that says nothing of what it does (a value, a number). A frame reads no name of its own, so it
// must be no Tab stop.
QString nameFault(QWidget *control)
{
    const QString name = accessibleName(control);
    if (name.isEmpty())
        return u"has no accessible name"_s;
    if (std::none_of(name.begin(), name.end(), [](QChar c) { return c.isLetter(); }))
        return u"is named by a value only (\"%1\")"_s.arg(name);
    // A slider or spin box reads its value apart from its name. (A drop-down on Linux reads its
    // choice as its name by design; its caption comes by its label.)
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(control);
    if ((qobject_cast<QAbstractSlider *>(control) || qobject_cast<QAbstractSpinBox *>(control)) &&
        face->text(QAccessible::Value).trimmed() == name)
        return u"is named by its value (\"%1\")"_s.arg(name);
    return {};
}

// Whether Tab stops at `widget` though it only frames controls of its own: a pane, or a plain
// widget, that holds shown controls which take Tab themselves.
bool framesControls(QWidget *widget)
{
    if (!(widget->focusPolicy() & Qt::TabFocus) || qobject_cast<QAbstractItemView *>(widget) ||
        qobject_cast<QTextEdit *>(widget) || qobject_cast<QPlainTextEdit *>(widget) ||
        qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget) ||
        qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractSpinBox *>(widget) ||
        qobject_cast<QAbstractSlider *>(widget) || qobject_cast<QTabBar *>(widget) ||
        ClickControl::isClickControl(widget) || widget->objectName() == u"focusParking"_s)
        return false;
    const QList<QWidget *> inner = widget->findChildren<QWidget *>();
    return std::any_of(inner.begin(), inner.end(), [widget](QWidget *child) {
        return child->isVisibleTo(widget) && child->isEnabled() && !isRing(child) &&
               (child->focusPolicy() & Qt::TabFocus) && !qobject_cast<QScrollBar *>(child);
    });
}

// The shown, enabled controls under `root` that assistive technology offers: the ones Tab must
// reach, the controls in a table's rows, and the buttons a field draws inside itself.
QList<QWidget *> offeredControls(QWidget *root)
{
    QList<QWidget *> offered = controlsUnder(root);
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (offered.contains(widget) || !widget->isVisible() || !widget->isEnabled() || widget->window() != root->window())
            continue;
        if (ModalOverlay *overlay = ModalOverlay::topmost(root); overlay && !overlay->isAncestorOf(widget))
            continue;
        const bool fieldButton = widget->inherits("QLineEditIconButton");
        if (fieldButton || (inCells(widget) && isControl(widget)))
            offered << widget;
    }
    return offered;
}

// The control `focused` counts as: the table it lies in, else itself.
QWidget *stopOf(QWidget *focused)
{
    if (!focused)
        return nullptr;
    if (DataTable *table = tableOf(focused)) {
        if (auto *view = table->findChild<QAbstractItemView *>())
            return view;
    }
    return focused;
}

// The pixels of `area` whose colour in `focused` stands `markContrast` apart from `unfocused`.
int markedPixels(const QImage &focused, const QImage &unfocused, const QRect &area)
{
    int count = 0;
    const QRect clipped = area & focused.rect() & unfocused.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QRgb a = focused.pixel(x, y);
            const QRgb b = unfocused.pixel(x, y);
            if (a != b && contrastRatio(QColor::fromRgb(a), QColor::fromRgb(b)) >= markContrast)
                ++count;
        }
    }
    return count;
}

// How far in from a control's corner a round ring may reach: its largest radius and a pixel.
constexpr int ringCornerRoom = 13;

// Where the ring of `control` is to lie, in its window's coordinates: around its outline.
QRect outlineInWindow(const QWidget &control)
{
    return KeyboardFocus::outline(&control).translated(control.mapTo(control.window(), QPoint()));
}

// Whether `colour` is within `tolerance` of `band` in each channel.
bool near(QRgb colour, const QColor &band, int tolerance = 24)
{
    return std::abs(qRed(colour) - band.red()) <= tolerance && std::abs(qGreen(colour) - band.green()) <= tolerance &&
           std::abs(qBlue(colour) - band.blue()) <= tolerance;
}

// The sides of `control` the window shows along which its ring is open (cut by a parent, covered
// by a neighbour, or not drawn): on fewer than half the middle of that side does a pixel within
// the ring's reach of the outline, inside or outside, take a band's colour with the focus. A side
// scrolled out of view is not counted.
QStringList openSides(const QImage &focused, const QImage &unfocused, const QWidget &control)
{
    const QRect full = outlineInWindow(control);
    const QRect area = visibleInWindow(control) & full;
    const int reach = KeyboardFocus::ringReach;
    const QRect image = focused.rect() & unfocused.rect();
    const auto [outer, inner] = KeyboardFocus::ringColours(&control);
    auto drawn = [&](const QPoint &at) {
        if (!image.contains(at))
            return false;
        const QRgb now = focused.pixel(at);
        return now != unfocused.pixel(at) && (near(now, outer) || near(now, inner));
    };
    // Along one side, over the middle half from `from` to `to`, across `edge` ± reach.
    auto closed = [&](bool horizontal, int edge, int from, int to) {
        int marked = 0;
        for (int along = from; along <= to; ++along) {
            for (int across = edge - reach; across <= edge + reach; ++across) {
                if (drawn(horizontal ? QPoint(along, across) : QPoint(across, along))) {
                    ++marked;
                    break;
                }
            }
        }
        return 2 * marked >= to - from + 1;
    };
    const int left = area.left() + area.width() / 4, right = area.right() - area.width() / 4;
    const int top = area.top() + area.height() / 4, bottom = area.bottom() - area.height() / 4;
    QStringList open;
    if (area.top() == full.top() && !closed(true, full.top(), left, right))
        open << u"top"_s;
    if (area.bottom() == full.bottom() && !closed(true, full.bottom(), left, right))
        open << u"bottom"_s;
    if (area.left() == full.left() && !closed(false, full.left(), top, bottom))
        open << u"left"_s;
    if (area.right() == full.right() && !closed(false, full.right(), top, bottom))
        open << u"right"_s;
    return open;
}

// The sides of `control` where its ring stands off its face: the colour its top edge shows in the
// middle (its face, or its border) shows nowhere along the middle of that side, and begins further
// in than the ring's reach along the middle row (a page's entry drawn in from the left, inside a
// ring from the edge). A control whose top edge shows the ground has no face to follow.
QStringList offFace(const QImage &unfocused, const QWidget &control)
{
    const QRect full = outlineInWindow(control);
    const QRect shown = visibleInWindow(control) & full & unfocused.rect();
    const int reach = KeyboardFocus::ringReach;
    if (!shown.contains(full.center().x(), full.top()) || !shown.contains(full.left(), full.top()))
        return {};
    const QRgb face = unfocused.pixel(full.center().x(), full.top());
    const QRgb ground = unfocused.pixel(full.topLeft());
    if (near(face, QColor::fromRgb(ground), 3))
        return {};
    const int row = full.center().y();
    QStringList off;
    const std::tuple<QString, int, int> sides[] = {{u"left"_s, full.left(), 1}, {u"right"_s, full.right(), -1}};
    for (const auto &[name, from, step] : sides) {
        if (!shown.contains(from, row))
            continue;
        // Its edge there is drawn somewhere (a dashed one too): the ring stands on it.
        bool drawn = false;
        for (int y = full.top() + full.height() / 4; y <= full.bottom() - full.height() / 4 && !drawn; ++y)
            drawn = shown.contains(from, y) && near(unfocused.pixel(from, y), QColor::fromRgb(face), 8);
        if (drawn)
            continue;
        int in = 0;
        while (in < full.width() / 2 && !near(unfocused.pixel(from + step * in, row), QColor::fromRgb(face), 8))
            ++in;
        if (in < full.width() / 2 && in > reach + 1)
            off << name;
    }
    return off;
}

// Whether more than a twentieth of the window, away from `around`, changed between the two
// pictures (sampled every 16 pixels).
bool changedElsewhere(const QImage &focused, const QImage &unfocused, const QRect &around)
{
    const QRect image = focused.rect() & unfocused.rect();
    int sampled = 0, changed = 0;
    for (int y = image.top(); y <= image.bottom(); y += 16) {
        for (int x = image.left(); x <= image.right(); x += 16) {
            if (around.contains(x, y))
                continue;
            ++sampled;
            changed += focused.pixel(x, y) != unfocused.pixel(x, y);
        }
    }
    return 20 * changed > sampled;
}

// The corners of `control` that are round where its ring is not: along the diagonal in from the
// corner of its outline, the ground behind the control shows for more pixels (it is round there)
// than the focus leaves unchanged in from the corner of the ring's reach. A control drawn only as
// a thin line on the ground (its face is the ground's colour) is not measured.
QStringList squareCorners(const QImage &focused, const QImage &unfocused, const QWidget &control)
{
    const QRect full = outlineInWindow(control);
    const QRect image = focused.rect() & unfocused.rect();
    const int reach = KeyboardFocus::ringReach;
    constexpr int deepest = 12;
    // Nearly the same colour: an edge's smoothed pixel is not the ground.
    auto same = [](QRgb a, QRgb b) { return near(a, QColor::fromRgb(b), 3); };
    struct Corner {
        const char *name;
        QPoint at;
        QPoint in; // one step along the diagonal, inwards
    };
    const Corner corners[] = {{"top left", full.topLeft(), {1, 1}},
                              {"top right", full.topRight(), {-1, 1}},
                              {"bottom left", full.bottomLeft(), {1, -1}},
                              {"bottom right", full.bottomRight(), {-1, -1}}};
    QStringList square;
    for (const Corner &corner : corners) {
        const QPoint ringCorner = corner.at - corner.in * reach;
        const QPoint face(full.center().x(), corner.at.y() + corner.in.y() * ringCornerRoom);
        if (!visibleInWindow(control).contains(corner.at) || !image.contains(ringCorner) || !image.contains(face))
            continue;
        const QRgb ground = unfocused.pixel(corner.at);
        const QPoint alongTop(full.center().x(), corner.at.y()), alongSide(corner.at.x(), full.center().y());
        if (same(ground, unfocused.pixel(alongTop)) || same(ground, unfocused.pixel(alongSide)) ||
            same(ground, unfocused.pixel(face)))
            continue; // square, or no face of its own
        int controlDepth = 0;
        while (controlDepth < deepest && same(unfocused.pixel(corner.at + corner.in * (controlDepth + 1)), ground))
            ++controlDepth;
        int ringDepth = 0;
        for (QPoint at = ringCorner;
             ringDepth < deepest + reach && image.contains(at) && focused.pixel(at) == unfocused.pixel(at);
             at += corner.in)
            ++ringDepth;
        // (A pixel apart is the smoothing of two curves alike.)
        if (ringDepth + 1 < controlDepth)
            square << QString::fromLatin1(corner.name);
    }
    return square;
}

// Whether the focus may change what `control` shows inside its ring: a text field's cursor and an
// item view's current cell are where the keyboard is in them.
bool marksItsInside(const QWidget *control)
{
    if (auto *combo = qobject_cast<const QComboBox *>(control))
        return combo->isEditable();
    return qobject_cast<const QLineEdit *>(control) || qobject_cast<const QTextEdit *>(control) ||
           qobject_cast<const QPlainTextEdit *>(control) || qobject_cast<const QAbstractSpinBox *>(control) ||
           qobject_cast<const QAbstractItemView *>(control);
}

// The pixels of the text (or the icon) of `control` that the focus changes: those further in
// than its ring's reach that stand at least 3:1 from its face (the colour most of its inside
// shows) without the focus. A mark drawn over them hides what the control says.
int textChanged(const QImage &focused, const QImage &unfocused, const QWidget &control)
{
    const int reach = KeyboardFocus::ringReach;
    const QRect full = outlineInWindow(control);
    const QRect shown = visibleInWindow(control) & focused.rect() & unfocused.rect();
    // A round ring's corners come further in than its reach; they are left out.
    const int corner = ringCornerRoom;
    const QRect across = full.adjusted(corner, reach, -corner, -reach) & shown;
    const QRect down = full.adjusted(reach, corner, -reach, -corner) & shown;
    const QRect bounds = across | down;
    auto inside = [&](int x, int y) { return across.contains(x, y) || down.contains(x, y); };
    QHash<QRgb, int> shares;
    for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
        for (int x = bounds.left(); x <= bounds.right(); ++x) {
            if (inside(x, y))
                ++shares[unfocused.pixel(x, y)];
        }
    }
    if (shares.isEmpty())
        return 0;
    const QColor face = QColor::fromRgb(std::max_element(shares.keyValueBegin(), shares.keyValueEnd(), [](auto a, auto b) {
                                            return a.second < b.second;
                                        })->first);
    int count = 0;
    for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
        for (int x = bounds.left(); x <= bounds.right(); ++x) {
            const QRgb was = unfocused.pixel(x, y);
            if (inside(x, y) && focused.pixel(x, y) != was && contrastRatio(QColor::fromRgb(was), face) >= markContrast)
                ++count;
        }
    }
    return count;
}

// Whether `widget` reacts to a click, whatever its class: a button, a widget that shows the
// pointing hand over itself, or one made a click control. An item view's own surface (its cells
// are reached by the view's keys) and the buttons a line edit draws inside itself are not counted.
bool isClickable(const QWidget *widget)
{
    if (isRing(widget) || qobject_cast<const QScrollBar *>(widget) || widget->inherits("QLineEditIconButton"))
        return false;
    if (auto *view = qobject_cast<const QAbstractItemView *>(widget->parentWidget()); view && view->viewport() == widget)
        return false;
    return qobject_cast<const QAbstractButton *>(widget) || ClickControl::isClickControl(widget) ||
           (widget->testAttribute(Qt::WA_SetCursor) && widget->cursor().shape() == Qt::PointingHandCursor);
}

// The widget that takes the keyboard for `widget`: the end of its focus proxies.
QWidget *keyboardTarget(QWidget *widget)
{
    while (widget->focusProxy())
        widget = widget->focusProxy();
    return widget;
}

// The arrow that goes from `from` towards `to` among the members of one list or grid.
Qt::Key arrowTowards(const QWidget *from, const QWidget *to)
{
    const QRect a = from->geometry(), b = to->geometry();
    if (b.top() > a.top() && b.top() >= a.bottom() - 1)
        return Qt::Key_Down;
    if (b.top() < a.top() && b.bottom() <= a.top() + 1)
        return Qt::Key_Up;
    return b.left() > a.left() ? Qt::Key_Right : Qt::Key_Left;
}

QString fileName(QString text)
{
    for (QChar &c : text) {
        if (!c.isLetterOrNumber())
            c = u'_';
    }
    return text;
}

} // namespace

// The keyboard over every page and dialog of the signed-in dashboard, light and dark: Tab reaches
// every enabled control, each one shows that it has the focus, a table is one Tab stop, and a
// dialog that closes gives the focus back to the control that opened it.
class TestKeyboardFocus : public QObject {
    Q_OBJECT
private:
    StandinPanelFixture panel_;

    DashboardPage *dashboard() const { return panel_.dashboard(); }

    void signIn(bool dark)
    {
        panel_.signIn();
        panel_.app->resize(1300, 820);
        QTRY_COMPARE(dashboard()->width(), 1300);
        QTRY_VERIFY(dashboardLoadsEnded(*dashboard()));
        if (dark) {
            auto *theme = dashboard()->header()->findChild<QToolButton *>(u"themeToggleButton"_s);
            QVERIFY(theme);
            QTest::mouseClick(theme, Qt::LeftButton);
            QVERIFY(dashboard()->isDarkMode());
        }
        panel_.app->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(panel_.app.get()));
    }

    static bool settled(QWidget *root)
    {
        const QList<Spinner *> spinners = root->findChildren<Spinner *>();
        const QList<ProgressLine *> bars = root->findChildren<ProgressLine *>();
        return std::none_of(spinners.begin(), spinners.end(), [](Spinner *s) { return s->isVisible(); }) &&
               std::none_of(bars.begin(), bars.end(), [](ProgressLine *bar) { return bar->isVisible() && bar->isBusy(); });
    }

    void open(const FocusVisit &visit)
    {
        PageVisit page;
        page.name = visit.name;
        page.item = visit.item;
        page.child = visit.child;
        page.account = visit.account;
        page.ticket = visit.ticket;
        DashboardWalk(panel_).open(page);
        // The posted layout and show requests of a page built anew.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // The first shown, enabled widget under the dashboard named `name` ("prefix*"), scrolled into view.
    QWidget *shownNamed(const QString &name) const
    {
        if (name == u"@orderSettings"_s)
            return dashboard()->orderSettingsButton();
        const bool prefix = name.endsWith(u'*');
        const QString stem = prefix ? name.chopped(1) : name;
        for (QWidget *widget : dashboard()->findChildren<QWidget *>()) {
            const bool matches = prefix ? widget->objectName().startsWith(stem) : widget->objectName() == stem;
            if (!matches || !widget->isVisible() || !widget->isEnabled())
                continue;
            for (QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
                if (auto *scroll = qobject_cast<QScrollArea *>(parent))
                    scroll->ensureWidgetVisible(widget);
            }
            return widget;
        }
        return nullptr;
    }

    // A one-pixel control at the corner of `root` (the dashboard, or a dialog's card, which keeps
    // the keyboard) that takes the focus while a control is grabbed without it.
    static QWidget *parking(QWidget *root)
    {
        auto *parked = root->findChild<QWidget *>(u"focusParking"_s, Qt::FindDirectChildrenOnly);
        if (!parked) {
            parked = new QWidget(root);
            parked->setObjectName(u"focusParking"_s);
            parked->setFocusPolicy(Qt::StrongFocus);
            parked->setGeometry(0, 0, 1, 1);
            parked->show();
        }
        return parked;
    }

    // Walks `root` (the dashboard, or a dialog's card) with Tab from its first control, checking
    // on the way that each control shows the focus; what is wrong, one line each.
    QStringList walk(QWidget *root, const QString &where)
    {
        QStringList faults;
        // A control may go while the walk runs (a list built anew): those are not counted.
        QList<QPointer<QWidget>> controls;
        for (QWidget *control : controlsUnder(root))
            controls << control;
        if (controls.isEmpty())
            return {where + u": no controls"_s};
        // Each control names what it does; one repeated for each line or item names its own
        // (a table's row controls are read with their row).
        QHash<QString, QWidget *> named;
        for (QWidget *control : offeredControls(root)) {
            if (control->objectName() == u"focusParking"_s)
                continue;
            if (framesControls(control)) {
                faults << u"%1: %2 is a Tab stop round controls of its own"_s.arg(where, describe(*control));
                continue;
            }
            if (const QString fault = nameFault(control); !fault.isEmpty()) {
                faults << u"%1: %2 %3"_s.arg(where, describe(*control), fault);
                continue;
            }
            if (inCells(control) || control->inherits("QLineEditIconButton") || qobject_cast<QComboBox *>(control))
                continue;
            // Two of a kind (two fields, two buttons) under one name read alike.
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(control);
            const QString name = u"%1 %2"_s.arg(int(face->role())).arg(accessibleName(control));
            if (QWidget *other = named.value(name); other && other != control)
                faults << u"%1: %2 and %3 are both named \"%4\""_s.arg(where, describe(*other), describe(*control),
                                                                       accessibleName(control));
            else
                named.insert(name, control);
        }
        QList<QPointer<QWidget>> reached;
        QStringList reachedNames;
        QWidget *first = nullptr;
        for (QWidget *control : std::as_const(controls)) {
            if (control->focusPolicy() & Qt::TabFocus) {
                first = control;
                break;
            }
        }
        if (!first)
            return {where + u": no control takes the focus"_s};
        parking(root)->setFocus(Qt::TabFocusReason);
        first->setFocus(Qt::TabFocusReason);
        if (!QTest::qWaitFor([first] { return QApplication::focusWidget() == first; }, 5000))
            return {u"%1: %2 takes no focus (on %3)"_s.arg(where, describe(*first), focusedNow())};
        // An entry grid (a table whose cells are fields, such as the bulk prices) takes Tab from
        // field to field, as a price list is typed in; the walk goes through its fields.
        auto entryGrid = [](const DataTable *table) {
            return table && !table->findChildren<QLineEdit *>().isEmpty();
        };
        int gridFields = 0;
        for (const DataTable *table : root->findChildren<DataTable *>()) {
            if (table->isVisible() && entryGrid(table))
                gridFields += int(table->findChildren<QLineEdit *>().size());
        }
        const int limit = int(controls.size()) * 3 + gridFields + 60;
        QPointer<QWidget> previous;
        bool savedInPage = false;
        int pressesHere = 0;
        for (int press = 0; press < limit; ++press) {
            QWidget *focused = QApplication::focusWidget();
            QWidget *stop = stopOf(focused);
            if (!focused)
                break;
            // A table is one stop: the Tab that leaves it is the first one pressed in it.
            pressesHere = stop == previous ? pressesHere + 1 : 0;
            if (pressesHere == 1 && tableOf(stop) && !entryGrid(tableOf(stop)))
                faults << u"%1: Tab stays in %2"_s.arg(where, describe(*tableOf(stop)));
            previous = stop;
            if (pressesHere == 3 && !tableOf(stop)) {
                faults << u"%1: Tab stays on %2"_s.arg(where, describe(*stop));
                break;
            }
            if (!reached.contains(stop)) {
                reached << stop;
                reachedNames << describe(*stop);
                // One picture of each walk with the focus in the header, one with it in the page.
                QString saveAs;
                PanelPage *page = dashboard()->currentPage();
                if (reached.size() == 1)
                    saveAs = u"focus_walk_"_s + where + u"_first"_s;
                else if (page && page->isAncestorOf(stop) && !savedInPage) {
                    saveAs = u"focus_walk_"_s + where + u"_page"_s;
                    savedInPage = true;
                }
                // A dialog's scrim holds the keyboard only while the dialog has no control yet.
                const QPointer<QWidget> stopAlive = stop;
                if (QString why; !qobject_cast<ModalOverlay *>(stop) && !showsFocus(root, focused, &why, saveAs))
                    faults << u"%1: %2 shows no focus: %3"_s.arg(where, stopAlive ? describe(*stopAlive) : u"?"_s, why);
                // A table's row controls, which Right reaches: the first one shows the focus too.
                const QPointer<DataTable> table = stopAlive ? tableOf(stopAlive) : nullptr;
                if (table && !entryGrid(table) && QApplication::focusWidget() == stopAlive) {
                    QTest::keyClick(stopAlive, Qt::Key_Right);
                    QWidget *control = QApplication::focusWidget();
                    if (control && control != stopAlive && tableOf(control) == table) {
                        const QString name = describe(*control);
                        if (QString why; !showsFocus(root, control, &why, {}, control))
                            faults << u"%1: %2's row control %3 shows no focus: %4"_s.arg(where, describe(*table),
                                                                                         name, why);
                        if (QWidget *now = QApplication::focusWidget(); now && table && tableOf(now) == table)
                            QTest::keyClick(now, Qt::Key_Escape);
                    }
                }
            }
            if (QWidget *now = QApplication::focusWidget())
                QTest::keyClick(now, Qt::Key_Tab);
            if (QApplication::focusWidget() == first)
                break;
        }
        if (!QApplication::focusWidget())
            faults << u"%1: the focus went nowhere after %2"_s.arg(where, reachedNames.constLast());
        QStringList missed;
        for (QWidget *control : std::as_const(controls)) {
            if (control && control->isVisible() && !reached.contains(stopOf(control)))
                missed << describe(*control);
        }
        if (!missed.isEmpty())
            faults << u"%1: Tab never reaches %2"_s.arg(where, missed.join(u", "_s));
        return faults;
    }

    // Whether `focused` is drawn differently from its unfocused self by a mark of `markContrast`,
    // within `markedOn` (by default the Tab stop it counts as).
    bool showsFocus(QWidget *root, QWidget *control, QString *why, const QString &saveAs = {},
                    QWidget *markedOn = nullptr)
    {
        const QPointer<QWidget> focused = control;
        const QPointer<QWidget> shown = markedOn ? markedOn : stopOf(control);
        const QRect area = visibleInWindow(*shown);
        if (area.width() < 4 || area.height() < 4)
            return true; // scrolled out: nothing to compare
        const QImage withFocus = grabAsShown(*panel_.app).convertToFormat(QImage::Format_RGB32);
        if (!focused || QApplication::focusWidget() != focused)
            return true; // built anew meanwhile: the walk goes on from where the focus is
        if (!saveAs.isEmpty())
            saveImage(withFocus, fileName(saveAs));
        // Not cleared: a control that loses the focus to nothing may take it back (as one built anew
        // would); a one-pixel stand-in takes it instead.
        parking(root)->setFocus(Qt::TabFocusReason);
        const QString name = control->objectName();
        const QImage without = grabAsShown(*panel_.app).convertToFormat(QImage::Format_RGB32);
        if (!focused) {
            // Built anew while the stand-in held the focus (the sidebar, as its inputs change): the
            // walk goes on from the control built in its place, which would have kept the focus.
            QWidget *again = nullptr;
            (void)QTest::qWaitFor([&] {
                for (QWidget *widget : root->findChildren<QWidget *>(name)) {
                    if (!name.isEmpty() && widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus))
                        again = widget;
                }
                return again != nullptr;
            }, 2000);
            if (again)
                again->setFocus(Qt::TabFocusReason);
            return true;
        }
        focused->setFocus(Qt::TabFocusReason);
        if (!QTest::qWaitFor([focused] { return QApplication::focusWidget() == focused; }, 2000)) {
            QWidget *active = QApplication::activeWindow();
            *why = u"it does not take the focus back (%1shown, %2enabled; the focus on %3, the active window %4)"_s
                       .arg(focused && focused->isVisible() ? u""_s : u"not "_s,
                            focused && focused->isEnabled() ? u""_s : u"not "_s, focusedNow(),
                            active ? describe(*active) : u"none"_s);
            return false;
        }
        if (!shown || visibleInWindow(*shown) != area)
            return true; // moved meanwhile: the two pictures do not compare
        // The ring lies over the control's edge, or around it where its content comes up to that edge.
        const int reach = KeyboardFocus::ringReach;
        if (changedElsewhere(withFocus, without, outlineInWindow(*shown).adjusted(-reach, -reach, reach, reach)))
            return true; // a dialog or its scrim came or went meanwhile: the pictures do not compare
        const int marked = markedPixels(withFocus, without, area.adjusted(-reach, -reach, reach, reach));
        const int wanted = area.width() + area.height();
        // The ring is whole, on or outside the control's edge, round where the control is, and
        // leaves its text as it was.
        const QStringList open = marked >= wanted ? openSides(withFocus, without, *shown) : QStringList();
        const int inside = marked >= wanted && !marksItsInside(shown) ? textChanged(withFocus, without, *shown) : 0;
        // (A pane is square: the round corners at its edge are those of what it holds.)
        const QStringList square =
            marked >= wanted && !isPane(shown) ? squareCorners(withFocus, without, *shown) : QStringList();
        const QStringList off = marked >= wanted && !isPane(shown) ? offFace(without, *shown) : QStringList();
        if (marked >= wanted && open.isEmpty() && inside == 0 && square.isEmpty() && off.isEmpty())
            return true;
        if (!open.isEmpty())
            *why = u"its ring is open at the %1"_s.arg(open.join(u", "_s));
        else if (!off.isEmpty())
            *why = u"its ring stands off its face at the %1"_s.arg(off.join(u", "_s));
        else if (!square.isEmpty())
            *why = u"its ring is square at its round %1 corners"_s.arg(square.join(u", "_s));
        else if (inside > 0)
            *why = u"the focus changes %1 pixels of its text"_s.arg(inside);
        else
            *why = u"%1 of %2 pixels changed by %3:1 (%4 wanted)"_s.arg(marked)
                       .arg(area.width() * area.height())
                       .arg(markContrast)
                       .arg(wanted);
        const QRect around = area.adjusted(-2 * reach, -2 * reach, 2 * reach, 2 * reach);
        saveImage(withFocus.copy(around), fileName(u"focus_"_s + describe(*shown)));
        saveImage(without.copy(around), fileName(u"focus_"_s + describe(*shown) + u"_without"_s));
        return false;
    }

    // Opens a dialog of the shown page from the keyboard: its opener focused, then Space. The
    // opener and the dialog's card, or a fault.
    QString openFromKeyboard(const QString &openerPath, QPointer<QWidget> *opener, QString *openerName, QWidget **card)
    {
        QStringList path = openerPath.split(u'>');
        const QString last = path.takeLast();
        for (const QString &step : std::as_const(path)) {
            if (QWidget *target = shownNamed(step))
                QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(20, 20));
            QCoreApplication::processEvents();
        }
        QWidget *found = nullptr;
        if (!QTest::qWaitFor([&] { return (found = shownNamed(last)) != nullptr; }, 5000))
            return u"no opener"_s;
        *opener = found;
        *openerName = found->objectName();
        found->setFocus(Qt::TabFocusReason);
        QTest::keyClick(found, Qt::Key_Space);
        if (!QTest::qWaitFor([&] { return (*card = topDialogCard(dashboard()->currentPage())) != nullptr; }, 5000))
            return u"the opener's Space opens nothing"_s;
        (void)QTest::qWaitFor([&] { return settled(*card); }, 5000);
        return {};
    }

    // Whether the focus is on `opener` (a row's button: on its table), or on the control built in
    // its place under `name`.
    static bool focusBackOn(const QPointer<QWidget> &opener, const QString &name)
    {
        QWidget *focused = QApplication::focusWidget();
        if (!focused)
            return false;
        if (opener && opener->isVisible())
            return focused == opener || (tableOf(opener) && stopOf(focused) == stopOf(opener));
        return focused->objectName() == name;
    }

    static QString focusedNow()
    {
        QWidget *focused = QApplication::focusWidget();
        return focused ? describe(*focused) : u"nothing"_s;
    }

    // Where the focus is on a dialog just opened, if not on its first control in reading order
    // (a pane of it does not count), on its default button, or on a field the dialog asks to be
    // typed in first.
    static QString openingFocusFault(QWidget *card)
    {
        QWidget *first = nullptr;
        for (QWidget *control : KeyboardFocus::tabOrder(card)) {
            if (control != card && control->isVisible() && control->isEnabled() && isControl(control) &&
                !isPane(control)) {
                first = control;
                break;
            }
        }
        QWidget *focused = QApplication::focusWidget();
        auto *button = qobject_cast<QPushButton *>(focused);
        const bool isDefault = button && button->isDefault() && card->isAncestorOf(button);
        const bool typedIn = focused && card->isAncestorOf(focused) &&
                             (qobject_cast<QLineEdit *>(focused) || qobject_cast<QTextEdit *>(focused) ||
                              qobject_cast<QPlainTextEdit *>(focused) || qobject_cast<QAbstractSpinBox *>(focused));
        if (!first || focused == first || isDefault || typedIn)
            return {};
        return u"the focus is on %1, not on its first control %2"_s.arg(focusedNow(), describe(*first));
    }

    // The sidebar group of the page of `visit` stands open, its pages laid out whole, so that the
    // walk reaches them too.
    void openGroupOf(const FocusVisit &visit)
    {
        auto *sidebar = dashboard()->findChild<PanelSidebar *>();
        if (visit.child.isEmpty() || visit.account || !sidebar || sidebar->isCollapsed())
            return; // a collapsed sidebar shows no pages
        auto open = [&] {
            auto *pages = dashboard()->findChild<QWidget *>(u"sidebarGroupPages-"_s + visit.item);
            if (!pages || !pages->isVisible())
                return false;
            const QList<QWidget *> entries = pages->findChildren<QWidget *>(QRegularExpression(u"^sidebarSubmenu-"_s));
            return !entries.isEmpty() && std::all_of(entries.begin(), entries.end(), [pages](QWidget *entry) {
                return pages->rect().contains(QRect(entry->mapTo(pages, QPoint()), entry->size()));
            });
        };
        if (open())
            return;
        auto *entry = dashboard()->findChild<QWidget *>(u"sidebarMenu-"_s + visit.item);
        if (!entry || !entry->isVisible())
            return; // in the narrow window's closed drawer
        QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
        QTRY_VERIFY(open());
    }

    void everyControl(bool dark, bool dialogs, QSize size = QSize(1300, 820))
    {
        signIn(dark);
        if (size != panel_.app->size()) {
            panel_.app->resize(size);
            QTRY_COMPARE(dashboard()->size(), size);
            QTRY_VERIFY(dashboardLoadsEnded(*dashboard()));
        }
        QStringList faults;
        const QString theme = dark ? u"dark"_s : u"light"_s;
        for (const FocusVisit &visit : focusVisits()) {
            open(visit);
            const QString where = u"%1 %2"_s.arg(theme, visit.name);
            if (!dialogs) {
                openGroupOf(visit);
                if (QTest::currentTestFailed())
                    return;
                faults << walk(dashboard(), where);
                if (visit.name != u"tables"_s)
                    continue;
                // Once more with the header's page search open, which shows its field (once the
                // title has faded out).
                auto *search = dashboard()->header()->findChild<QToolButton *>(u"panelSearchButton"_s);
                auto *field = dashboard()->header()->findChild<QLineEdit *>(u"panelSearchField"_s);
                QVERIFY(search && field);
                search->setFocus(Qt::TabFocusReason);
                QTest::keyClick(search, Qt::Key_Space);
                QTRY_VERIFY(field->isVisible() && field->parentWidget() && !field->parentWidget()->graphicsEffect());
                faults << walk(dashboard(), where + u", page search open"_s);
                search->setFocus(Qt::TabFocusReason);
                QTest::keyClick(search, Qt::Key_Space);
                QTRY_VERIFY(!field->isVisible());
                continue;
            }
            for (const DialogOpener &dialog : visit.dialogs) {
                const QString at = where + u" / "_s + dialog.name;
                QPointer<QWidget> opener;
                QWidget *card = nullptr;
                QString openerName; // the opener may be rebuilt while its dialog is open
                if (const QString fault = openFromKeyboard(dialog.opener, &opener, &openerName, &card); !fault.isEmpty()) {
                    faults << at + u": "_s + fault;
                    ModalOverlay::closeTopmost(dashboard()->currentPage());
                    continue;
                }
                // (A dialog that loads its choices lays itself out anew once they are in.)
                const QPointer<QWidget> shown = card;
                if (!QTest::qWaitFor([shown] { return !shown || openingFocusFault(shown).isEmpty(); }, 3000))
                    faults << at + u": opened, "_s + openingFocusFault(shown);
                faults << walk(card, at);
                ModalOverlay::closeTopmost(dashboard()->currentPage());
                if (!QTest::qWaitFor([&] { return focusBackOn(opener, openerName); }, 5000))
                    faults << u"%1: closed, the focus is on %2, not on its opener '%3'"_s.arg(at, focusedNow(), openerName);
            }
        }
        saveImage(grabAsShown(*panel_.app), u"focus_last_"_s + theme);
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(u"%1 faults, the first: %2"_s.arg(faults.size()).arg(faults.value(0))));
    }

    // The controls of `page` that Tab stops at, walked once round the dashboard from its first one.
    QList<QPointer<QWidget>> tabStopsOf(PanelPage *page)
    {
        QList<QPointer<QWidget>> stops;
        QWidget *first = nullptr;
        for (QWidget *widget : KeyboardFocus::tabOrder(page)) {
            if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && widget->isVisible()) {
                first = widget;
                break;
            }
        }
        if (!first)
            return stops;
        first->setFocus(Qt::TabFocusReason);
        if (!QTest::qWaitFor([first] { return QApplication::focusWidget() == first; }, 2000))
            return stops;
        for (int press = 0; press < 400; ++press) {
            QWidget *focused = QApplication::focusWidget();
            if (!focused)
                break;
            if (page->isAncestorOf(focused) && !stops.contains(focused))
                stops << focused;
            QTest::keyClick(focused, Qt::Key_Tab);
            if (QApplication::focusWidget() == first)
                break;
        }
        return stops;
    }

    // Brings the focus to `target` by keys alone: Tab reaches it, or the stop of its table (then
    // the rows by Down and their controls by Right) or of its list or grid (then the arrows).
    static bool reachByKeys(QWidget *target, const QList<QPointer<QWidget>> &stops)
    {
        auto at = [target] { return QApplication::focusWidget() == target; };
        if (stops.contains(target) && (target->focusPolicy() & Qt::TabFocus)) {
            target->setFocus(Qt::TabFocusReason);
            return QTest::qWaitFor(at, 2000);
        }
        if (DataTable *table = tableOf(target)) {
            auto *view = qobject_cast<QAbstractItemView *>(stopOf(target));
            if (!view || !stops.contains(view))
                return false;
            view->setFocus(Qt::TabFocusReason);
            QTest::keyClick(view, Qt::Key_Home);
            for (int row = 0; row < view->model()->rowCount(); ++row) {
                QTest::keyClick(view, Qt::Key_Right);
                for (int step = 0; step < 8 && !at(); ++step) {
                    QWidget *focused = QApplication::focusWidget();
                    if (!focused || focused == view || tableOf(focused) != table)
                        break;
                    QTest::keyClick(focused, Qt::Key_Right);
                    if (QApplication::focusWidget() == focused)
                        break;
                }
                if (at())
                    return true;
                if (QWidget *focused = QApplication::focusWidget(); focused && focused != view)
                    QTest::keyClick(focused, Qt::Key_Escape);
                view->setFocus(Qt::TabFocusReason);
                QTest::keyClick(view, Qt::Key_Down);
            }
            return false;
        }
        // A member of a list or grid: the arrows from the member Tab stops at.
        QWidget *stop = nullptr;
        for (const QPointer<QWidget> &candidate : stops) {
            if (candidate && candidate->parentWidget() == target->parentWidget())
                stop = candidate;
        }
        if (!stop)
            return false;
        stop->setFocus(Qt::TabFocusReason);
        const int members = int(target->parentWidget()->children().size());
        for (int press = 0; press < 2 * members && !at(); ++press) {
            QWidget *focused = QApplication::focusWidget();
            if (!focused || focused->parentWidget() != target->parentWidget())
                return false;
            QTest::keyClick(focused, arrowTowards(focused, target));
            if (QApplication::focusWidget() == focused)
                return false;
        }
        return at();
    }

    // Presses and releases `key` on `target`, which the press may close.
    static void pressKey(const QPointer<QWidget> &target, Qt::Key key)
    {
        QTest::keyPress(target, key);
        if (target)
            QTest::keyRelease(target, key);
    }

    // Whether `use` on `target` (focused for a key) does something: its click, a dialog, a popup or
    // another page opened, or a change drawn outside the control itself.
    bool acts(const QPointer<QWidget> &target, const std::function<void()> &use)
    {
        PanelPage *page = dashboard()->currentPage();
        bool clicked = false;
        QMetaObject::Connection spy;
        if (auto *button = qobject_cast<QAbstractButton *>(target))
            spy = connect(button, &QAbstractButton::clicked, this, [&clicked] { clicked = true; });
        // A message left by earlier work goes when its time is up: gone now, its going is not
        // taken for the doing of `use`.
        if (page)
            clearShownMessages(page);
        const qsizetype requests = panel_.server->requests().size();
        const QRect own = visibleInWindow(*target).adjusted(-4, -4, 4, 4);
        const QImage before = grabAsShown(*panel_.app).convertToFormat(QImage::Format_RGB32);
        if (!target)
            return true; // built anew meanwhile: not this key's doing
        use();
        // A poll may call the server at any time: a call alone proves nothing.
        auto seen = [&] {
            return clicked || dashboard()->currentPage() != page || ModalOverlay::topmost(page) ||
                   QApplication::activePopupWidget() || QApplication::activeWindow() != panel_.app.get();
        };
        QCoreApplication::processEvents();
        (void)QTest::qWaitFor([&] { return dashboard()->currentPage() && settled(dashboard()->currentPage()); }, 5000);
        bool acted = seen();
        if (!acted) {
            const QImage after = grabAsShown(*panel_.app).convertToFormat(QImage::Format_RGB32);
            int changed = 0;
            for (int y = 0; y < std::min(before.height(), after.height()); ++y) {
                for (int x = 0; x < std::min(before.width(), after.width()); ++x) {
                    if (!own.contains(x, y) && before.pixel(x, y) != after.pixel(x, y))
                        ++changed;
                }
            }
            acted = changed > 20;
        }
        // What comes once a call it made has been answered (a dialog that loads its content first).
        acted = acted || (panel_.server->requests().size() != requests && QTest::qWaitFor(seen, 5000));
        disconnect(spy);
        return acted;
    }

    // Back to the page of `visit` as it was opened, with no dialog or popup over it.
    void restore(const FocusVisit &visit, PanelPage *page)
    {
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        if (QWidget *active = QApplication::activeWindow(); active && active != panel_.app.get())
            active->close();
        if (PanelPage *current = dashboard()->currentPage())
            DashboardWalk::closeDialog(current);
        if (dashboard()->currentPage() != page)
            open(visit);
        panel_.app->activateWindow();
        (void)QTest::qWaitForWindowActive(panel_.app.get());
    }

    // Every clickable of every page: the keyboard brings the focus to it, it shows the ring, and
    // Enter and Space each act on it; what is wrong, one line each.
    QStringList everyClickable(const QString &theme, qsizetype from, qsizetype to)
    {
        QStringList faults;
        // The Tab stops of the page as last walked, walked anew when a way through them fails.
        QList<QPointer<QWidget>> walked;
        auto reach = [&](QWidget *target) {
            const QPointer<QWidget> kept = target;
            if (!walked.isEmpty() && reachByKeys(target, walked))
                return true;
            walked = tabStopsOf(dashboard()->currentPage());
            return kept && reachByKeys(kept, walked);
        };
        for (const FocusVisit &visit : focusVisits().mid(from, to - from)) {
            open(visit);
            walked.clear();
            const QString where = u"%1 %2"_s.arg(theme, visit.name);
            PanelPage *page = dashboard()->currentPage();
            // By name too: an earlier one's action may have built the page anew.
            QStringList names;
            QList<QPointer<QWidget>> clickables;
            for (QWidget *widget : page->findChildren<QWidget *>()) {
                if (widget->isVisible() && widget->isEnabled() && widget->window() == panel_.app.get() &&
                    isClickable(widget) && !ModalOverlay::topmost(page)) {
                    clickables << widget;
                    names << widget->objectName();
                }
            }
            for (int i = 0; i < clickables.size(); ++i) {
                const QString name = names.at(i);
                // The one listed, or one built anew in its place (after an earlier one acted) under the same name.
                auto find = [&]() -> QPointer<QWidget> {
                    if (clickables.at(i))
                        return clickables.at(i);
                    return name.isEmpty() ? nullptr : dashboard()->currentPage()->findChild<QWidget *>(name);
                };
                QPointer<QWidget> clickable = find();
                if (!clickable || !clickable->isVisible() || !clickable->isEnabled())
                    continue;
                const QString what = u"%1: %2"_s.arg(where, describe(*clickable));
                QPointer<QWidget> target = keyboardTarget(clickable);
                if (target->focusPolicy() == Qt::NoFocus || !reach(target)) {
                    faults << what + u" is not reached by the keyboard (the focus on %1)"_s.arg(focusedNow());
                    continue;
                }
                if (QString why; !showsFocus(dashboard(), target, &why, {}, target))
                    faults << what + u" shows no focus: "_s + why;
                // Back to the page as opened; then, once the work of the last key or click has
                // ended (a control is disabled while its own runs), the control's target as it is now.
                auto back = [&] {
                    restore(visit, page);
                    page = dashboard()->currentPage();
                };
                auto settled = [&]() -> QPointer<QWidget> {
                    (void)QTest::qWaitFor([&] {
                        clickable = find();
                        return clickable && clickable->isVisible() && clickable->isEnabled() &&
                               dashboardLoadsEnded(*dashboard());
                    }, workEndsWithinMs);
                    clickable = find();
                    return clickable ? keyboardTarget(clickable) : nullptr;
                };
                for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
                    const QString keyName = key == Qt::Key_Return ? u"Enter"_s : u"Space"_s;
                    // A dialog that came up only after its load is closed, and the way tried again.
                    bool reached = false;
                    for (int attempt = 0; attempt < 3 && !reached; ++attempt) {
                        if (attempt > 0)
                            back();
                        target = settled();
                        reached = target && target->isVisible() && reach(target) && target;
                    }
                    if (!reached) {
                        QStringList stopNames;
                        for (const QPointer<QWidget> &stop : std::as_const(walked))
                            stopNames << (stop ? describe(*stop) : u"?"_s);
                        faults << what + u" is not reached again for %1 (the focus on %2; Tab stops at %3)"_s.arg(keyName, focusedNow(), stopNames.join(u", "_s));
                        break;
                    }
                    if (!acts(target, [&] { pressKey(target, key); })) {
                        // What a click does not change either (a card chosen already) is no fault of
                        // the key; where the click acts, the key is tried once more after it (the
                        // page may have been busy with the work of the last key).
                        auto clickActs = [&] {
                            back();
                            clickable = find();
                            return clickable && acts(clickable, [&] {
                                QTest::mouseClick(clickable, Qt::LeftButton, {}, clickable->rect().center());
                            });
                        };
                        bool keyActs = !clickActs();
                        if (!keyActs) {
                            back();
                            target = settled();
                            keyActs = target && reach(target) && acts(target, [&] { pressKey(target, key); });
                        }
                        // A click judged by what changed on screen may have been judged by a change
                        // of the page's own (a poll, a timer): the click must act again, from where
                        // the key did not.
                        if (!keyActs)
                            keyActs = !clickActs();
                        if (!keyActs)
                            faults << what + u": %1 does nothing, where a click acts"_s.arg(keyName);
                    }
                    back();
                }
            }
        }
        return faults;
    }

private slots:
    // The panel's own look, as a start applies it: the rings are measured on what users see.
    void initTestCase() { AppTheme::light().apply(*qApp); }
    void init() { panel_.startServer(); }
    void cleanup() { panel_.reset(); }

    // Every page: Tab from the first control reaches all the others, each one marked while focused.
    void tabReachesAndMarksEveryControl_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        QTest::newRow("light") << false << QSize(1300, 820);
        QTest::newRow("dark") << true << QSize(1300, 820);
        // The narrow window shows lists of cards where the wide one has tables.
        QTest::newRow("light 690x820") << false << QSize(690, 820);
    }
    void tabReachesAndMarksEveryControl()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        everyControl(dark, false, size);
    }

    // Everything that reacts to a click, whatever its class, answers the keyboard as a button:
    // found by what it does (a button, the pointing hand, a click control), reached by Tab or by
    // the arrows within its list or table, marked while focused, and used by Enter and by Space.
    void everyClickableAnswersTheKeyboard_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("from"); // the pages, in two parts that each end in time
        QTest::addColumn<int>("to");
        const int pages = int(focusVisits().size());
        // The narrow window shows lists of cards where the wide one has tables.
        for (const QSize size : {QSize(1300, 820), QSize(690, 820)}) {
            const QString name = u"%1x%2"_s.arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable(name + u" tables to returns"_s)) << size << 0 << 5;
            QTest::newRow(qPrintable(name + u" stores to the end"_s)) << size << 5 << pages;
        }
    }
    void everyClickableAnswersTheKeyboard()
    {
        QFETCH(QSize, size);
        QFETCH(int, from);
        QFETCH(int, to);
        signIn(false);
        panel_.app->resize(size);
        QTRY_COMPARE(dashboard()->size(), size);
        QTRY_VERIFY(dashboardLoadsEnded(*dashboard()));
        const QStringList faults = everyClickable(QTest::currentDataTag(), from, to);
        for (const QString &fault : faults)
            qInfo().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(u"%1 faults, the first: %2"_s.arg(faults.size()).arg(faults.value(0))));
    }

    // The active orders reloaded between the focus on a card and a key on it (while the load
    // runs, the list built at its start; and after it, built again at its end): the focus is on
    // the card built in its place, and the key there selects the order.
    void aKeyAfterAListReloadActsOnTheCardBuiltInPlace()
    {
        signIn(false);
        const QList<FocusVisit> visits = focusVisits();
        const auto visit = std::ranges::find(visits, u"active orders"_s, &FocusVisit::name);
        QVERIFY(visit != visits.end());
        open(*visit);
        auto *page = qobject_cast<ActiveOrdersPage *>(dashboard()->currentPage());
        QVERIFY(page);
        ActiveOrdersController *controller = dashboard()->state().activeOrdersController();
        QVERIFY(controller);
        const QString name = u"activeOrderCard-1002"_s;
        for (const bool whileLoading : {true, false}) {
            const QString when = whileLoading ? u"while the load runs"_s : u"after the load"_s;
            page->selectOrder(1001);
            QTRY_VERIFY(!controller->isLoading());
            const QPointer<QWidget> card = page->findChild<QWidget *>(name);
            QVERIFY(card);
            card->setFocus(Qt::TabFocusReason);
            QTRY_COMPARE(QApplication::focusWidget(), card.data());
            QCoro::Task<void> load = controller->load();
            if (!whileLoading)
                awaitResult(std::move(load));
            QVERIFY2(controller->isLoading() == whileLoading, qPrintable(when));
            QWidget *focused = QApplication::focusWidget();
            QVERIFY2(focused && focused != card && focused->objectName() == name,
                     qPrintable(u"%1: the focus is on %2"_s.arg(when, focused ? describe(*focused) : u"nothing"_s)));
            QTest::keyClick(focused, Qt::Key_Space);
            QVERIFY2(page->selectedOrder() && page->selectedOrder()->id == 1002, qPrintable(when));
            if (whileLoading)
                awaitResult(std::move(load));
            QVERIFY2(page->selectedOrder() && page->selectedOrder()->id == 1002, qPrintable(when));
        }
    }

    // Every dialog, opened from the keyboard: Tab reaches and marks its controls, and once it
    // closes the focus is back on its opener.
    void dialogsWalkAndGiveTheFocusBack_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void dialogsWalkAndGiveTheFocusBack()
    {
        QFETCH(bool, dark);
        everyControl(dark, true);
    }

    // A dialog answered by its own button, from the keyboard, after which the page reloads and
    // builds its list anew: the focus is back on the opener or on the one built in its place.
    void focusComesBackAfterTheDialogsWork_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("child");
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QStringList>("typed");   // "field=text"
        QTest::addColumn<QStringList>("pressed"); // the dialog's buttons, in turn
        QTest::newRow("table editor") << T::tableManagement << T::managedTables << u"addTableButton"_s
                                      << QStringList{u"tableNameField=BAHÇE 9"_s} << QStringList{u"saveTableButton"_s};
        QTest::newRow("category editor") << T::products << T::categories << u"createCategoryButton"_s
                                         << QStringList{u"catalogTitleField=Tatlilar"_s}
                                         << QStringList{u"saveCatalogButton"_s};
        QTest::newRow("store busy") << T::stores << QString() << u"busyStoreButton-*"_s << QStringList{}
                                    << QStringList{u"busyPreset-*"_s, u"confirmBusyStoreButton"_s};
    }
    void focusComesBackAfterTheDialogsWork()
    {
        QFETCH(QString, item);
        QFETCH(QString, child);
        QFETCH(QString, opener);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, pressed);
        signIn(false);
        open({u"page"_s, item, child, {}});
        QPointer<QWidget> openerWidget;
        QWidget *card = nullptr;
        QString openerName;
        const QString fault = openFromKeyboard(opener, &openerWidget, &openerName, &card);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        for (const QString &entry : std::as_const(typed)) {
            const QString name = entry.section(u'=', 0, 0);
            auto *field = card->findChild<QLineEdit *>(name);
            QVERIFY2(field, qPrintable(name));
            field->setFocus(Qt::TabFocusReason);
            field->selectAll();
            QTest::keyClicks(field, entry.section(u'=', 1));
        }
        for (const QString &name : std::as_const(pressed)) {
            QPushButton *button = nullptr;
            const QString stem = name.endsWith(u'*') ? name.chopped(1) : name;
            for (QPushButton *candidate : card->findChildren<QPushButton *>()) {
                if (candidate->isVisible() && (name.endsWith(u'*') ? candidate->objectName().startsWith(stem)
                                                                    : candidate->objectName() == stem)) {
                    button = candidate;
                    break;
                }
            }
            QVERIFY2(button, qPrintable(name));
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, Qt::Key_Space);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!ModalOverlay::topmost(dashboard()->currentPage()), 10000);
        QTRY_VERIFY(dashboardLoadsEnded(*dashboard()));
        QTRY_VERIFY2(focusBackOn(openerWidget, openerName),
                     qPrintable(u"the focus is on %1, not on '%2'"_s.arg(focusedNow(), openerName)));
    }

    // The sidebar and a page's lists are built anew as they change: Tab still goes once round
    // through the header, the sidebar, the page and then the floating buttons, in that order.
    void tabKeepsTheReadingOrder_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("as opened") << QString();
        QTest::newRow("sidebar built anew") << u"sidebar"_s;
        QTest::newRow("page reloaded") << u"refresh"_s;
    }
    void tabKeepsTheReadingOrder()
    {
        QFETCH(QString, change);
        signIn(false);
        open({u"page"_s, T::tableManagement, T::managedTables, {}});
        PanelHeader *header = dashboard()->header();
        PanelSidebar *sidebar = dashboard()->sidebar();
        PanelPage *page = dashboard()->currentPage();
        QVERIFY(header && sidebar && page);
        if (change == u"sidebar"_s) {
            sidebar->setInputs(sidebar->inputs());
            QTRY_VERIFY(sidebar->findChild<QWidget *>(u"sidebarMenu-Masalar"_s) &&
                        sidebar->findChild<QWidget *>(u"sidebarMenu-Masalar"_s)->isVisible());
        } else if (change == u"refresh"_s) {
            auto *refresh = header->findChild<QToolButton *>(u"panelRefreshButton"_s);
            QVERIFY(refresh);
            QTest::mouseClick(refresh, Qt::LeftButton);
            QTRY_VERIFY(settled(page));
            QTRY_VERIFY(dashboardLoadsEnded(*dashboard()));
        }
        QWidget *start = nullptr;
        for (QWidget *control : controlsUnder(header)) {
            if (control->focusPolicy() & Qt::TabFocus) {
                start = control;
                break;
            }
        }
        QVERIFY(start);
        start->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), start);
        const QList<QWidget *> regions = {header, sidebar, page};
        auto regionOf = [&](QWidget *widget) {
            for (int i = 0; i < regions.size(); ++i) {
                if (regions.at(i)->isAncestorOf(widget))
                    return i;
            }
            return int(regions.size());
        };
        QList<int> order;
        QStringList walked;
        QList<QWidget *> reached;
        for (int press = 0; press < 300; ++press) {
            QWidget *focused = QApplication::focusWidget();
            QVERIFY2(focused, qPrintable(u"the focus went nowhere after "_s + walked.join(u", "_s)));
            if (!reached.contains(stopOf(focused))) {
                reached << stopOf(focused);
                order << regionOf(focused);
                walked << describe(*stopOf(focused));
            }
            QTest::keyClick(focused, Qt::Key_Tab);
            if (QApplication::focusWidget() == start)
                break;
        }
        QVERIFY2(std::is_sorted(order.begin(), order.end()), qPrintable(walked.join(u", "_s)));
        QStringList missed;
        for (QWidget *control : controlsUnder(dashboard())) {
            if (!reached.contains(stopOf(control)))
                missed << describe(*control);
        }
        QVERIFY2(missed.isEmpty(), qPrintable(u"never reached: "_s + missed.join(u", "_s)));
    }

    // The header's refresh, from the keyboard, reloads the page and builds it anew: the focus
    // stays on the refresh button.
    void refreshKeepsTheFocus_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("child");
        QTest::addColumn<int>("key");
        QTest::newRow("managed tables") << T::tableManagement << T::managedTables << int(Qt::Key_Space);
        QTest::newRow("categories") << T::products << T::categories << int(Qt::Key_Space);
        QTest::newRow("categories, Enter") << T::products << T::categories << int(Qt::Key_Return);
    }
    void refreshKeepsTheFocus()
    {
        QFETCH(QString, item);
        QFETCH(QString, child);
        QFETCH(int, key);
        signIn(false);
        open({u"page"_s, item, child, {}});
        auto *refresh = dashboard()->header()->findChild<QToolButton *>(u"panelRefreshButton"_s);
        QVERIFY(refresh);
        refresh->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), refresh);
        QTest::keyClick(refresh, Qt::Key(key));
        QVERIFY2(dashboard()->header()->isRefreshing(), "the key started no refresh");
        QTRY_VERIFY(settled(dashboard()->currentPage()));
        QTRY_VERIFY(dashboardLoadsEnded(*dashboard()));
        QTRY_VERIFY2(QApplication::focusWidget() == refresh, qPrintable(u"the focus is on "_s + focusedNow()));
    }

    // The theme switch restyles, or builds anew, the whole of the shown page: from the keyboard,
    // to dark and back, the focus stays on the header's theme button.
    void themeSwitchKeepsTheFocus_data()
    {
        QTest::addColumn<int>("page"); // in focusVisits()
        const QList<FocusVisit> visits = focusVisits();
        for (int i = 0; i < visits.size(); ++i)
            QTest::newRow(qPrintable(visits.at(i).name)) << i;
    }
    void themeSwitchKeepsTheFocus()
    {
        QFETCH(int, page);
        signIn(false);
        open(focusVisits().at(page));
        for (const bool dark : {true, false}) {
            const QString now = dark ? u"to dark"_s : u"back to light"_s;
            auto *theme = dashboard()->header()->findChild<QToolButton *>(u"themeToggleButton"_s);
            QVERIFY(theme);
            theme->setFocus(Qt::TabFocusReason);
            QTRY_COMPARE(QApplication::focusWidget(), theme);
            QTest::keyClick(theme, Qt::Key_Space);
            QCOMPARE(dashboard()->isDarkMode(), dark);
            QTRY_VERIFY(dashboard()->currentPage() && settled(dashboard()->currentPage()));
            QTRY_VERIFY(dashboardLoadsEnded(*dashboard()));
            // The posted requests of a page restyled or built anew.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            QTRY_VERIFY2(QApplication::focusWidget() &&
                             QApplication::focusWidget()->objectName() == u"themeToggleButton"_s &&
                             dashboard()->header()->isAncestorOf(QApplication::focusWidget()),
                         qPrintable(u"%1: the focus is on %2"_s.arg(now, focusedNow())));
        }
    }

    // The sidebar is built anew when a group opens or its inputs change: the focus stays on the
    // entry of the same name.
    void sidebarKeepsTheFocus_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("key"); // pressed on the entry; none: new inputs from the dashboard
        QTest::newRow("group opened by Space") << u"sidebarMenu-Masa Yönetimi"_s << int(Qt::Key_Space);
        QTest::newRow("group opened by Enter") << u"sidebarMenu-Masa Yönetimi"_s << int(Qt::Key_Return);
        QTest::newRow("inputs again") << u"sidebarMenu-Entegrasyonlar"_s << 0;
    }
    void sidebarKeepsTheFocus()
    {
        QFETCH(QString, entry);
        QFETCH(int, key);
        signIn(false);
        auto *sidebar = dashboard()->findChild<PanelSidebar *>();
        QVERIFY(sidebar);
        QPointer<QWidget> button = sidebar->findChild<QWidget *>(entry);
        QVERIFY2(button, qPrintable(entry));
        button->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), button.data());
        if (key)
            QTest::keyClick(button, Qt::Key(key));
        else
            sidebar->setInputs(sidebar->inputs());
        if (key)
            QTRY_VERIFY(sidebar->findChild<QWidget *>(u"sidebarGroupPages-Masa Yönetimi"_s));
        QTRY_VERIFY2(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == entry,
                     qPrintable(u"the focus is on "_s + focusedNow()));
    }
};

VELNORA_TEST_MAIN(TestKeyboardFocus)
#include "tst_keyboard_focus.moc"
