#include "standin_panel.h"
#include "app/velnora_app.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/network_image.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/progress_line.h"
#include "core/widgets/spinner.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "features/dashboard/presentation/panel_header.h"
#include "features/dashboard/presentation/update_dialogs.h"
#include "features/orders/presentation/order_settings_floating_button.h"
#include "features/tables/presentation/ticket_controller.h"
#include "features/tables/presentation/ticket_page.h"

#include "dashboard_loads.h"
#include "described_widget.h"
#include "pixel_colours.h"
#include "pixel_counts.h"
#include "screenshot.h"
#include "test_main.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <vector>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace T = DashboardTitles;

namespace {

// A ground counts as light from this lightness (the mean of the largest and smallest channel) on:
// the light theme's grounds (white, 0xF0F3F5, 0xF8FAFC) and pale tints all lie above it.
constexpr int lightFrom = 190;
// A light block this large (either way round) is ground, not a stroke of a glyph or an icon.
constexpr int blockLong = 24;
constexpr int blockShort = 8;
// What a control's face or edge must reach against what surrounds it.
constexpr qreal controlContrast = 3.0;

// Buttons drawn as links, without a face or an edge in either theme: their text is their shape.
const QStringList linkButtons{u"testOrderNotificationButton"_s, u"retryRejectionOptions"_s};

bool isShown(const QWidget &widget)
{
    return widget.isVisible() && !visibleInWindow(widget).isEmpty();
}

// Whether `widget` shows a picture (a product image, a logo, a platform badge): its pixels are
// the picture's, not ground.
bool showsPicture(const QWidget &widget)
{
    if (qobject_cast<const NetworkImage *>(&widget))
        return true;
    if (auto *label = qobject_cast<const QLabel *>(&widget))
        return !label->pixmap().isNull();
    return false;
}

// The light pixels of an image, with a summed-area table to count them in any rectangle.
class LightMask {
public:
    explicit LightMask(const QImage &image) : width_(image.width()), height_(image.height())
    {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        sums_.assign(size_t(width_ + 1) * size_t(height_ + 1), 0);
        for (int y = 0; y < height_; ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
            int row = 0;
            for (int x = 0; x < width_; ++x) {
                const int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
                const int lightness = (std::max({r, g, b}) + std::min({r, g, b})) / 2;
                row += lightness >= lightFrom ? 1 : 0;
                at(x + 1, y + 1) = at(x + 1, y) + row;
            }
        }
    }

    int count(const QRect &r) const
    {
        return at(r.right() + 1, r.bottom() + 1) - at(r.left(), r.bottom() + 1) - at(r.right() + 1, r.top()) +
               at(r.left(), r.top());
    }

    // The first all-light block of `size` inside `area` that does not touch `excluded`, or an empty rect.
    QRect lightBlock(const QRect &area, QSize size, const QList<QRect> &excluded) const
    {
        const QRect clipped = area & QRect(0, 0, width_, height_);
        const int full = size.width() * size.height();
        for (int y = clipped.top(); y + size.height() - 1 <= clipped.bottom(); y += 2) {
            for (int x = clipped.left(); x + size.width() - 1 <= clipped.right(); x += 2) {
                const QRect block(QPoint(x, y), size);
                if (count(block) != full)
                    continue;
                if (std::none_of(excluded.begin(), excluded.end(), [&](const QRect &r) { return r.intersects(block); }))
                    return block;
            }
        }
        return {};
    }

private:
    int &at(int x, int y) { return sums_[size_t(y) * size_t(width_ + 1) + size_t(x)]; }
    int at(int x, int y) const { return sums_[size_t(y) * size_t(width_ + 1) + size_t(x)]; }

    int width_;
    int height_;
    std::vector<int> sums_;
};

// The most frequent colour of the pixels of `image` inside `area` and outside `hole`.
QColor ringGround(const QImage &image, const QRect &area, const QRect &hole)
{
    QHash<QRgb, int> counts;
    QRgb best = 0;
    int bestCount = 0;
    const QRect clipped = area & image.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            if (hole.contains(x, y))
                continue;
            const int count = ++counts[line[x] | 0xFF000000u];
            if (count > bestCount) {
                best = line[x] | 0xFF000000u;
                bestCount = count;
            }
        }
    }
    return QColor::fromRgb(best);
}

// Whether the button drawn in `rect` of `image` has a face or an edge that stands out from what
// surrounds it; `why` tells the colours when not.
bool standsOut(const QImage &image, const QRect &rect, QString *why)
{
    const QColor around = ringGround(image, rect.adjusted(-5, -5, 5, 5), rect.adjusted(-2, -2, 2, 2));
    const QColor face = groundColour(image, rect.adjusted(3, 3, -3, -3));
    const qreal faceContrast = contrastRatio(face, around);
    if (faceContrast >= controlContrast)
        return true;
    // The edge: along each side, away from the rounded corners, the strongest of its four
    // outermost pixels (a round end curves in by a few).
    int positions = 0;
    int strong = 0;
    qreal edgeContrast = 1;
    auto probe = [&](QPoint start, QPoint along, QPoint inward, int length) {
        const int skip = std::min(14, length / 4);
        for (int i = skip; i < length - skip; ++i) {
            qreal best = 1;
            for (int depth = 0; depth < 4; ++depth) {
                const QPoint p = start + along * i + inward * depth;
                if (image.rect().contains(p))
                    best = std::max(best, contrastRatio(QColor::fromRgb(image.pixel(p)), around));
            }
            ++positions;
            strong += best >= controlContrast ? 1 : 0;
            edgeContrast = std::max(edgeContrast, best);
        }
    };
    probe(rect.topLeft(), {1, 0}, {0, 1}, rect.width());
    probe(rect.bottomLeft(), {1, 0}, {0, -1}, rect.width());
    probe(rect.topLeft(), {0, 1}, {1, 0}, rect.height());
    probe(rect.topRight(), {0, 1}, {-1, 0}, rect.height());
    if (positions > 0 && strong * 4 >= positions * 3)
        return true;
    // A round button (a chip, a circle) has no straight sides: its edge crosses the middle lines
    // within a few pixels of each end.
    auto edgeNear = [&](QPoint end, QPoint inward) {
        for (int depth = 0; depth < 5; ++depth) {
            const QPoint p = end + inward * depth;
            if (image.rect().contains(p) && contrastRatio(QColor::fromRgb(image.pixel(p)), around) >= controlContrast)
                return true;
        }
        return false;
    };
    const QPoint middle = rect.center();
    if (edgeNear({rect.left(), middle.y()}, {1, 0}) && edgeNear({rect.right(), middle.y()}, {-1, 0}) &&
        edgeNear({middle.x(), rect.top()}, {0, 1}) && edgeNear({middle.x(), rect.bottom()}, {0, -1}))
        return true;
    *why = u"face %1 (%2:1), edge up to %3:1 on %4 of %5 places, around %6"_s.arg(
        face.name(), QString::number(faceContrast, 'f', 2), QString::number(edgeContrast, 'f', 2),
        QString::number(strong), QString::number(positions), around.name());
    return false;
}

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

QList<PageVisit> pageVisits()
{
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

} // namespace

// Dark mode over every page of the signed-in dashboard (on the stand-in server) and the dialogs
// the pages open: no light ground is left inside them, every enabled button has a face or an edge
// that stands out from what surrounds it, and the open list of a dialog's drop-down has an edge and
// a current row that show.
class TestDarkMode : public QObject {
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

    // Nothing under `root` shows that it loads: no spinner and no running busy bar (a dialog that
    // loads its choices, such as the rejection reasons, shows a bar and then lays itself out anew).
    static bool settled(QWidget *root)
    {
        const QList<Spinner *> spinners = root->findChildren<Spinner *>();
        const QList<ProgressLine *> bars = root->findChildren<ProgressLine *>();
        return std::none_of(spinners.begin(), spinners.end(), [](Spinner *s) { return s->isVisible(); }) &&
               std::none_of(bars.begin(), bars.end(), [](ProgressLine *bar) { return bar->isVisible() && bar->isBusy(); });
    }

    void open(const PageVisit &visit)
    {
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
            // Scrolled into view where a list or a table holds it.
            for (QWidget *parent = widget->parentWidget(); parent && parent != root; parent = parent->parentWidget()) {
                if (auto *scroll = qobject_cast<QScrollArea *>(parent))
                    scroll->ensureWidgetVisible(widget);
                else if (auto *view = qobject_cast<QAbstractItemView *>(parent);
                         view && view->viewport()->isAncestorOf(widget)) // not a view laid over another's
                    view->scrollTo(view->indexAt(widget->mapTo(view->viewport(), widget->rect().center())));
            }
            if (isShown(*widget))
                return widget;
        }
        return nullptr;
    }

    // What is wrong with what the window shows inside `root` (the page, or the top dialog's card).
    QStringList audit(QWidget *root, const QString &name)
    {
        // Laid out as it will be shown: each round of posted layout requests can ask the next
        // level up for one more (a dialog that has just built its fields grows), so rounds run
        // until one moves nothing.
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
        if (SnackBar::shown(dashboard()))
            clearShownMessages(dashboard());
        // Pictures and buttons where they stand before and after the grab: a list that rebuilds
        // meanwhile (a reload) shows the old or the new ones.
        auto excluded = [root] {
            QList<QRect> rects;
            for (QWidget *widget : root->findChildren<QWidget *>()) {
                if (isShown(*widget) && (showsPicture(*widget) || qobject_cast<QAbstractButton *>(widget)))
                    rects << visibleInWindow(*widget);
            }
            return rects;
        };
        QList<QRect> pictures = excluded();
        const QImage shown = grabAsShown(*panel_.app).convertToFormat(QImage::Format_RGB32);
        if (shown.isNull())
            return {name + u": not shown"_s};
        pictures << excluded();
        QString file = u"dark_"_s + name;
        for (QChar &c : file) {
            if (!c.isLetterOrNumber())
                c = u'_';
        }
        saveImage(shown, file);
        QStringList faults;

        const QList<QWidget *> widgets = root->findChildren<QWidget *>();
        const LightMask mask(shown);
        const QRect area = visibleInWindow(*root);
        for (const QSize block : {QSize(blockShort, blockLong), QSize(blockLong, blockShort)}) {
            const QRect light = mask.lightBlock(area, block, pictures);
            if (!light.isEmpty()) {
                QString under;
                for (QWidget *w = panel_.app->childAt(light.center()); w; w = w->parentWidget()) {
                    under += u" < "_s + QString::fromLatin1(w->metaObject()->className()) + u" '"_s + w->objectName() + u"'"_s;
                    if (w == root)
                        break;
                }
                faults << u"%1: light ground at (%2, %3) %4x%5 on%6"_s.arg(name)
                              .arg(light.x())
                              .arg(light.y())
                              .arg(block.width())
                              .arg(block.height())
                              .arg(under);
                break;
            }
        }

        for (QWidget *widget : widgets) {
            // Push buttons, and the payment dialog's method tiles, which are buttons drawn by hand.
            auto *button = qobject_cast<QAbstractButton *>(widget);
            if (button && !qobject_cast<QPushButton *>(button) && !button->inherits("velnora::PaymentMethodButton"))
                button = nullptr;
            if (!button || !button->isEnabled() || !isShown(*button) || linkButtons.contains(button->objectName()))
                continue;
            const QRect rect(button->mapTo(button->window(), QPoint()), button->size());
            if (visibleInWindow(*button) != rect || rect.width() < 16 || rect.height() < 16)
                continue; // cut by a scrolled list: its surroundings are not in view
            QString why;
            if (!standsOut(shown, rect, &why))
                faults << u"%1: %2 blends in: %3"_s.arg(name, describe(*button), why);
        }
        return faults;
    }

    // What is wrong with the open lists of the drop-downs inside `root`: each needs an edge that
    // stands out from the ground beside the drop-down, and a current row told from the others.
    QStringList auditOpenLists(QWidget *root, const QString &name)
    {
        QStringList faults;
        const QImage window = grabAsShown(*panel_.app).convertToFormat(QImage::Format_RGB32);
        for (QComboBox *combo : root->findChildren<QComboBox *>()) {
            if (!isShown(*combo) || !combo->isEnabled() || combo->count() < 2)
                continue;
            const QRect rect(combo->mapTo(combo->window(), QPoint()), combo->size());
            const QColor ground = ringGround(window, rect.adjusted(-6, -6, 6, 6), rect.adjusted(-2, -2, 2, 2));
            combo->setCurrentIndex(0);
            combo->showPopup();
            QWidget *list = combo->view()->window();
            if (!QTest::qWaitFor([list] { return list->isVisible(); }, 5000)) {
                faults << u"%1: the list of '%2' does not open"_s.arg(name, combo->objectName());
                continue;
            }
            const QImage shown = grabAsShown(*list).convertToFormat(QImage::Format_RGB32);
            QString file = u"dark_list_"_s + name + u'_' + combo->objectName();
            for (QChar &c : file) {
                if (!c.isLetterOrNumber())
                    c = u'_';
            }
            saveImage(shown, file);
            const QColor edge = shown.pixelColor(0, shown.height() / 2);
            if (contrastRatio(edge, ground) < controlContrast)
                faults << u"%1: the list of '%2' has no edge: %3 beside %4"_s.arg(name, combo->objectName(), edge.name(),
                                                                                  ground.name());
            QAbstractItemView *view = combo->view();
            auto rowGround = [&](int row) {
                const QRect r = view->visualRect(view->model()->index(row, 0));
                return groundColour(shown, QRect(view->viewport()->mapTo(list, r.topLeft()), r.size()).adjusted(2, 2, -2, -2));
            };
            const QColor current = rowGround(view->currentIndex().row());
            const QColor other = rowGround(view->currentIndex().row() == 0 ? 1 : 0);
            if (contrastRatio(current, other) < controlContrast)
                faults << u"%1: the current row of '%2' is not told apart: %3 among %4"_s.arg(
                    name, combo->objectName(), current.name(), other.name());
            combo->hidePopup();
        }
        return faults;
    }

    // Opens a dialog of the shown page; the dialog's card, or none.
    QWidget *openDialog(const DialogVisit &dialog)
    {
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

private slots:
    // A fresh stand-in, environment and panel for each width.
    void init() { panel_.startServer(); }
    void cleanup() { panel_.reset(); }

    // One signed-in dashboard per width, dark, walked through every page and the dialogs it opens.
    void everyPageAndDialogIsDark_data()
    {
        QTest::addColumn<int>("width");
        for (int width : {1300, 1000, 700, 690})
            QTest::addRow("%d", width) << width;
    }
    void everyPageAndDialogIsDark()
    {
        QFETCH(int, width);
        signIn(width);
        auto *theme = dashboard()->header()->findChild<QToolButton *>(u"themeToggleButton"_s);
        QVERIFY(theme);
        QTest::mouseClick(theme, Qt::LeftButton);
        QVERIFY(dashboard()->isDarkMode());

        QStringList faults;
        QStringList missing;
        for (const PageVisit &visit : pageVisits()) {
            open(visit);
            const QString where = u"%1 %2"_s.arg(width).arg(visit.name);
            PanelPage *page = dashboard()->currentPage();
            QVERIFY2(page, qPrintable(where));
            auto *tabs = page->findChild<QTabWidget *>(u"mobileTicketTabs"_s);
            faults << audit(page, where);
            if (tabs) {
                tabs->setCurrentIndex(tabs->count() - 1);
                faults << audit(page, where + u" ticket tab"_s);
            }
            for (const DialogVisit &dialog : visit.dialogs) {
                QWidget *card = openDialog(dialog);
                if (!card) {
                    missing << where + u" / "_s + dialog.name;
                    closeDialog(page);
                    continue;
                }
                faults << audit(card, where + u" / "_s + dialog.name);
                faults << auditOpenLists(card, where + u" / "_s + dialog.name);
                closeDialog(page);
            }
        }
        if (!missing.isEmpty())
            faults << u"not opened: "_s + missing.join(u"; "_s);
        // One line each: a failure message is cut short.
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(u"%1 faults, the first: %2"_s.arg(faults.size()).arg(faults.value(0))));
    }
};

VELNORA_TEST_MAIN(TestDarkMode)
#include "tst_dark_mode.moc"
