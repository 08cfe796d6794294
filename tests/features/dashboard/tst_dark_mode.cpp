#include "standin_panel.h"
#include "app/velnora_app.h"
#include "core/widgets/bottom_navigation_bar.h"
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
#include "dashboard_walk.h"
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
#include <QPointer>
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
// What a filled badge's face or edge must reach: below it only its text shows.
constexpr qreal badgeContrast = 1.5;

// Buttons drawn as links, without a face or an edge in either theme: their text is their shape.
const QStringList linkButtons{u"testOrderNotificationButton"_s, u"retryRejectionOptions"_s};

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

// The shapes an audit checks: push buttons, the payment dialog's method tiles (buttons drawn by
// hand) and filled badges (white texts on a rounded face of their own, whose face is their shape;
// a tinted badge shows by its coloured text), enabled and large enough to have sides.
bool isAudited(const QWidget &widget)
{
    if (!widget.isEnabled() || widget.width() < 16 || widget.height() < 16)
        return false;
    if (auto *label = qobject_cast<const QLabel *>(&widget)) {
        const QString rules = label->styleSheet();
        // A badge hugs its text; a message box of a page takes its line.
        return !label->text().isEmpty() && label->pixmap().isNull() && !label->wordWrap() &&
               label->sizePolicy().horizontalPolicy() == QSizePolicy::Maximum && rules.contains(u"border-radius"_s) &&
               rules.contains(u"background: #"_s) && rules.contains(u"color: #ffffff"_s);
    }
    auto *button = qobject_cast<const QAbstractButton *>(&widget);
    if (!button || (!qobject_cast<const QPushButton *>(button) && !button->inherits("velnora::PaymentMethodButton")))
        return false;
    return !linkButtons.contains(button->objectName());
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

// Whether the button drawn in `rect` of `image` has a face or an edge that stands out (by `needed`) from what
// surrounds it; `why` tells the colours when not.
bool standsOut(const QImage &image, const QRect &rect, QString *why, qreal needed = controlContrast)
{
    const QColor around = ringGround(image, rect.adjusted(-5, -5, 5, 5), rect.adjusted(-2, -2, 2, 2));
    const QColor face = groundColour(image, rect.adjusted(3, 3, -3, -3));
    const qreal faceContrast = contrastRatio(face, around);
    if (faceContrast >= needed)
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
            strong += best >= needed ? 1 : 0;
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
            if (image.rect().contains(p) && contrastRatio(QColor::fromRgb(image.pixel(p)), around) >= needed)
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

} // namespace

// Dark mode over every page of the signed-in dashboard (on the stand-in server) and the dialogs
// the pages open: no light ground is left inside them, every enabled button has a face or an edge
// that stands out from what surrounds it, and the open list of a dialog's drop-down has an edge and
// a current row that show.
class TestDarkMode : public QObject {
    Q_OBJECT
private:
    StandinPanelFixture panel_;
    DashboardWalk walk_{panel_};

    DashboardPage *dashboard() const { return panel_.dashboard(); }

    void signIn(QSize size)
    {
        panel_.signIn();
        panel_.app->resize(size);
        QTRY_COMPARE(dashboard()->width(), size.width());
        QTRY_COMPARE(panel_.app->height(), size.height());
        QTRY_VERIFY(dashboardLoadsEnded(*dashboard()));
    }

    // What is wrong with what the window shows inside `root` (the page, or the top dialog's card).
    QStringList audit(QWidget *root, const QString &name)
    {
        DashboardWalk::settleLayout(root);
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

        // Returns false when `widget` is not wholly in view in `image`.
        auto check = [&](const QImage &image, QWidget *widget) {
            const QRect rect(widget->mapTo(widget->window(), QPoint()), widget->size());
            if (visibleInWindow(*widget) != rect)
                return false;
            QString why;
            // A coloured badge tells its state by its colour: it is only to show its shape at all.
            const bool badge = qobject_cast<QLabel *>(widget) != nullptr;
            if (!standsOut(image, rect, &why, badge ? badgeContrast : controlContrast))
                faults << u"%1: %2 blends in: %3"_s.arg(name, describe(*widget), why);
            return true;
        };
        QList<QPointer<QWidget>> scrolledOut;
        for (QWidget *widget : widgets) {
            if (!isAudited(*widget) || !widget->isVisible())
                continue;
            if (!check(shown, widget) && DashboardWalk::scrolls(widget, root))
                scrolledOut << widget; // its surroundings are not in view
        }
        // The controls in the scrolled part of a list or of the page, brought into view in turn: a
        // button below the fold stands on the ground there, not on what it shows in the first view.
        while (!scrolledOut.isEmpty()) {
            const QPointer<QWidget> next = scrolledOut.takeFirst();
            if (!next || !next->isVisible())
                continue;
            DashboardWalk::scrollIntoView(next, root);
            DashboardWalk::settleLayout(root);
            const QImage image = grabAsShown(*panel_.app).convertToFormat(QImage::Format_RGB32);
            // A list rebuilt meanwhile has new controls: the ones still waiting are checked.
            if (image.isNull() || !next || !check(image, next))
                continue; // gone, or cannot be brought wholly into view
            scrolledOut.removeIf([&](const QPointer<QWidget> &other) {
                return !other || !other->isVisible() || check(image, other);
            });
        }
        return faults;
    }

    // What is wrong with the bottom bar of a narrow window: the selected destination's symbol must
    // stand out from its indicator.
    QStringList auditBottomBar(const QString &name)
    {
        BottomNavigationBar *bar = dashboard()->bottomBar();
        if (!bar || !isShown(*bar))
            return {};
        QAbstractButton *button = bar->button(bar->selectedIndex());
        if (!button)
            return {name + u": the bottom bar shows no selected destination"_s};
        const QImage image = grabAsShown(*panel_.app).convertToFormat(QImage::Format_RGB32);
        // The indicator, 58 × 30, 8 below the button's top; the symbol, 23 high, in its middle.
        const QPoint origin = button->mapTo(button->window(), QPoint());
        const QRect indicator(origin + QPoint((button->width() - 58) / 2, 8), QSize(58, 30));
        const QColor pill = image.pixelColor(indicator.left() + 8, indicator.center().y());
        const QRect symbol(indicator.center() - QPoint(12, 12), QSize(25, 25));
        qreal best = 1;
        for (int y = symbol.top(); y <= symbol.bottom(); ++y) {
            for (int x = symbol.left(); x <= symbol.right(); ++x)
                best = std::max(best, contrastRatio(image.pixelColor(x, y), pill));
        }
        if (best >= controlContrast)
            return {};
        return {u"%1: the bottom bar's selected '%2' blends into its indicator: %3:1 at best on %4"_s.arg(
            name, button->objectName(), QString::number(best, 'f', 2), pill.name())};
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

private slots:
    // A fresh stand-in, environment and panel for each width.
    void init() { panel_.startServer(); }
    void cleanup() { panel_.reset(); }

    // The header's avatar, in the dark theme, stands on a dark ground: the corners of its square
    // (outside the picture's round face, inside the square's rounded corners) are not light.
    void theHeaderAvatarHasADarkGround()
    {
        signIn(QSize(1300, 820));
        auto *theme = dashboard()->header()->findChild<QToolButton *>(u"themeToggleButton"_s);
        QVERIFY(theme);
        QTest::mouseClick(theme, Qt::LeftButton);
        QVERIFY(dashboard()->isDarkMode());
        auto *avatar = dashboard()->header()->findChild<QToolButton *>(u"profileMenuButton"_s);
        QVERIFY(avatar && isShown(*avatar));
        DashboardWalk::settleLayout(dashboard());
        const QImage shown = grabAsShown(*panel_.app).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!shown.isNull());
        saveImage(shown, u"dark_header_avatar"_s);
        // The 34-pixel picture in the middle of the 42-pixel button.
        const QSize picture = avatar->iconSize();
        const QPoint square = avatar->mapTo(avatar->window(), QPoint((avatar->width() - picture.width()) / 2,
                                                                     (avatar->height() - picture.height()) / 2));
        const int far = picture.width() - 5;
        for (const QPoint corner : {QPoint(3, 3), QPoint(far, 3), QPoint(3, far), QPoint(far, far)}) {
            const QColor ground = groundColour(shown, QRect(square + corner, QSize(2, 2)));
            const int lightness = (std::max({ground.red(), ground.green(), ground.blue()}) +
                                   std::min({ground.red(), ground.green(), ground.blue()})) / 2;
            QVERIFY2(lightness < lightFrom, qPrintable(u"%1 at %2, %3 of the avatar"_s.arg(ground.name())
                                                           .arg(corner.x())
                                                           .arg(corner.y())));
        }
    }

    // One signed-in dashboard per width, dark, walked through every page and the dialogs it opens.
    void everyPageAndDialogIsDark_data()
    {
        QTest::addColumn<QSize>("size");
        for (const QSize size : auditedWindowSizes())
            QTest::addRow("%dx%d", size.width(), size.height()) << size;
    }
    void everyPageAndDialogIsDark()
    {
        QFETCH(QSize, size);
        signIn(size);
        auto *theme = dashboard()->header()->findChild<QToolButton *>(u"themeToggleButton"_s);
        QVERIFY(theme);
        QTest::mouseClick(theme, Qt::LeftButton);
        QVERIFY(dashboard()->isDarkMode());

        QStringList faults;
        QStringList missing;
        for (const PageVisit &visit : pageVisits()) {
            walk_.open(visit);
            if (QTest::currentTestFailed())
                return;
            const QString where = u"%1x%2 %3"_s.arg(size.width()).arg(size.height()).arg(visit.name);
            PanelPage *page = dashboard()->currentPage();
            QVERIFY2(page, qPrintable(where));
            auto *tabs = page->findChild<QTabWidget *>(u"mobileTicketTabs"_s);
            faults << audit(page, where);
            faults << auditBottomBar(where);
            if (tabs) {
                tabs->setCurrentIndex(tabs->count() - 1);
                faults << audit(page, where + u" ticket tab"_s);
            }
            for (const DialogVisit &dialog : visit.dialogs) {
                QWidget *card = walk_.openDialog(dialog);
                if (!card) {
                    missing << where + u" / "_s + dialog.name;
                    DashboardWalk::closeDialog(page);
                    continue;
                }
                faults << audit(card, where + u" / "_s + dialog.name);
                faults << auditOpenLists(card, where + u" / "_s + dialog.name);
                DashboardWalk::closeDialog(page);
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
