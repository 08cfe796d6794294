/*
 * Shows the sidebar by building its content from the inputs: rebuild() deletes the old content
 * widget and makes the brand, the menu and the footer again, carrying the focus and the scroll
 * position over. What has to survive that stays in the sidebar itself, namely the set of open
 * groups and the animations, both keyed by a group's title. A running animation finds its widgets
 * by object name on each step, and a rebuild in the middle of it reads the current values back, so
 * the motion continues on the new widgets. Taps on a group are handled here; navigation and the
 * other commands leave through optional callbacks.
 */
#include "features/dashboard/presentation/panel_sidebar.h"

#include "core/theme/icon_font.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/scroll_position.h"
#include "core/widgets/spinner.h"
#include "features/dashboard/presentation/dashboard_menu.h"
#include "core/theme/panel_style.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

// The width of the menu's scroll bar (the panel's scroll bar style).
constexpr int menuScrollBarWidth = 10;

// Written as 0xAARRGGBB and read with QColor::fromRgba(), so here the alpha byte does count.
constexpr QRgb upToDateGreen = 0xFF00F7BF;
constexpr QRgb availableRed = 0xFFD92D20;
constexpr QRgb errorOrange = 0xFFF79009;
constexpr QRgb collapseArrow = 0xFF2D3436;

// The update line's controls ("Güncellemeyi Başlat", the retry line) take the focus back for each
// other from the dialogs they open.
const QString updateLinePlace = QStringLiteral("sidebarUpdateLine");

namespace Symbol {
constexpr char32_t expandMore = 0xe5cf; // Material
constexpr char32_t angleLeft = 0xF104;  // Font Awesome solid from here on
constexpr char32_t angleRight = 0xF105;
constexpr char32_t signOut = 0xF2F5;
constexpr char32_t check = 0xF00C;
constexpr char32_t exclamation = 0xF12A;
constexpr char32_t rotate = 0xF2F9;
} // namespace Symbol

// One entry of the menu: a section (48 high) or a page of a group (38 high, indented by 38).
class SidebarEntry : public QAbstractButton {
public:
    // What an entry needs to draw itself. Whether section is set decides between the two shapes; a
    // page leaves collapsed and arrowTurn at their defaults, because pages are not built in a
    // collapsed sidebar.
    struct Look {
        std::optional<DashboardMenuEntry> section; // none for a page
        bool selected = false;
        bool collapsed = false;
        qreal arrowTurn = 0; // 0 closed, 1 half a turn (open)
    };

    SidebarEntry(const QString &title, Look look, const PanelPalette &palette, std::chrono::milliseconds tooltipDelay,
                 QWidget *parent = nullptr)
        : QAbstractButton(parent), look_(std::move(look)), palette_(palette)
    {
        setText(title);
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFixedHeight(look_.section ? 48 : 38);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Mirrors the turn as a dynamic property, so it can be read from outside through QObject;
        // setArrowTurn() keeps the two equal.
        setProperty("arrowTurn", look_.arrowTurn);
        // A collapsed entry draws its symbol without the title, so the tooltip has to name it. The
        // timer exists in this case alone, and event() takes a null timer to mean that there is
        // nothing special to do.
        if (look_.collapsed) {
            setToolTip(title);
            // Its own delay instead of the style's.
            tooltipTimer_ = new QTimer(this);
            tooltipTimer_->setObjectName(u"sidebarTooltipTimer"_s);
            tooltipTimer_->setSingleShot(true);
            tooltipTimer_->setInterval(int(tooltipDelay.count()));
            connect(tooltipTimer_, &QTimer::timeout, this, [this] {
                // Shown at the entry's right edge, halfway down, instead of at the pointer.
                QToolTip::showText(mapToGlobal(QPoint(width(), height() / 2)), toolTip(), this);
            });
        }
    }

    bool isSelected() const { return look_.selected; }

    void setArrowTurn(qreal turn)
    {
        // Called on each step of the arrow's animation. It changes the drawing and nothing else,
        // so no rebuild is needed while the arrow turns.
        look_.arrowTurn = turn;
        setProperty("arrowTurn", turn);
        update();
    }

protected:
    bool event(QEvent *event) override
    {
        if (tooltipTimer_) {
            switch (event->type()) {
            case QEvent::ToolTip:
                // Consumes the style's own request; otherwise the tooltip would also come up after
                // the style's delay and at the pointer.
                return true; // shown by the timer
            case QEvent::Enter:
                tooltipTimer_->start();
                break;
            case QEvent::Leave:
            case QEvent::MouseButtonPress:
                // Stops a tooltip that is still waiting and hides one already shown. The event
                // then goes on to the base class, so a press still works as a click.
                tooltipTimer_->stop();
                QToolTip::hideText();
                break;
            default:
                break;
            }
        }
        return QAbstractButton::event(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A page's background starts 38 from the left, which makes the indent visible; the part
        // left of it stays unpainted but still belongs to the button.
        const QRectF area = QRectF(rect()).adjusted(look_.section ? 0 : 38, 0, 0, 0);
        QPainterPath shape;
        shape.addRoundedRect(area, 8, 8);
        // Selection wins over hover, so a selected entry does not change its fill under the
        // pointer.
        if (look_.selected)
            painter.fillPath(shape, palette_.selectedSurface());
        else if (underMouse())
            painter.fillPath(shape, palette_.hover());
        // A bar 2 wide at the right edge, 8 short of the top and the bottom: 32 high in a section,
        // 22 high in a page.
        if (look_.selected)
            painter.fillRect(QRectF(area.right() - 2, 8, 2, height() - 16), palette_.accent());

        const QColor ink = look_.selected ? palette_.text() : palette_.mutedText();
        painter.setPen(ink);
        if (look_.section) {
            painter.setFont(IconFont::font(look_.section->symbolStyle, 16));
            const QString glyph = IconFont::glyph(look_.section->symbol);
            // Collapsed, the symbol takes the middle of the whole entry, and the return skips the
            // title and the arrow.
            if (look_.collapsed) {
                painter.drawText(rect(), Qt::AlignCenter, glyph);
                return;
            }
            painter.drawText(QRectF(14, (height() - 20) / 2.0, 20, 20), Qt::AlignCenter, glyph);
        }
        // The title of a section starts at 48, after its symbol; that of a page at 38 + 14 = 52.
        const qreal textLeft = look_.section ? 14 + 20 + 14 : area.left() + 14;
        // The 30 matches the arrow drawn below: a box of 20 whose centre is 20 from the right
        // edge, so it reaches from 30 to 10. In a group entry 200 wide the title has 200 - 48 - 30
        // = 122.
        const qreal arrowSpace = look_.section && look_.section->isGroup() ? 30 : 12;
        const QFont font = look_.section ? panelFont(13, QFont::Medium) : panelFont(12.5, QFont::Normal);
        painter.setFont(font);
        const QRectF textRect(textLeft, 0, width() - textLeft - arrowSpace, height());
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetrics(font).elidedText(text(), Qt::ElideRight, int(textRect.width())));
        if (look_.section && look_.section->isGroup()) {
            painter.save();
            // The origin moves to the arrow's centre, so the rotation turns it in place. A turn of
            // 0.5 is 90 degrees, and 1 points the arrow the other way.
            painter.translate(width() - 20, height() / 2.0);
            painter.rotate(180 * look_.arrowTurn);
            painter.setFont(IconFont::materialFont(18));
            painter.drawText(QRectF(-10, -10, 20, 20), Qt::AlignCenter, IconFont::glyph(Symbol::expandMore));
            painter.restore();
        }
    }

private:
    Look look_;
    PanelPalette palette_;
    QTimer *tooltipTimer_ = nullptr;
};

// Shows the top of its one inner widget, which keeps its own height: a group's pages as they
// grow or shrink are cut off, not squeezed.
class ClipBox : public QWidget {
public:
    // Takes the widget over as a child without a layout, so its height does not become a minimum
    // for the box and the box can shrink to 0.
    explicit ClipBox(QWidget *inner) : inner_(inner) { inner_->setParent(this); }

protected:
    // The width follows the box and the height does not. With two pages, 38 + 2 + 38 = 78 high, a
    // box of 40 shows the first page and the gap and cuts the rest off.
    void resizeEvent(QResizeEvent *) override { inner_->setGeometry(0, 0, width(), inner_->sizeHint().height()); }

private:
    QWidget *inner_;
};

// The height of a group's pages: 38 each, 2 apart.
int pagesHeight(const DashboardMenuEntry &entry)
{
    // Three pages give 3 * 38 + 2 * 2 = 118, no pages give 0. The numbers must agree with the
    // height set in SidebarEntry and the spacing of the pages' layout in buildMenu(), or an open
    // group would be cut short or leave a gap.
    const int count = int(entry.children.size());
    return count > 0 ? count * 38 + (count - 1) * 2 : 0;
}

const DashboardMenuEntry *menuEntry(const QString &title)
{
    // Returns the first entry with the title, or null. Titles must differ from each other: they
    // are also the keys of openGroups_ and motions_ and part of the object names.
    for (const DashboardMenuEntry &entry : dashboardMenu()) {
        if (entry.title == title)
            return &entry;
    }
    return nullptr;
}

// The white round button that collapses and expands the sidebar.
class CollapseButton : public QAbstractButton {
public:
    CollapseButton(bool collapsed, QWidget *parent = nullptr) : QAbstractButton(parent), collapsed_(collapsed)
    {
        setObjectName(u"sidebarCollapseButton"_s);
        // The text names what a click will do, not the present state.
        setToolTip(collapsed ? u"Menüyü genişlet"_s : u"Menüyü daralt"_s);
        setAccessibleName(toolTip());
        setCursor(Qt::PointingHandCursor);
        setFixedSize(34, 34);
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(8);
        shadow->setOffset(0, 1);
        shadow->setColor(QColor(0, 0, 0, 40));
        setGraphicsEffect(shadow);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        // Drawn half a pixel inside the widget, so the smoothed edge of the circle is not cut off
        // at the border.
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setPen(QColor::fromRgba(collapseArrow));
        painter.setFont(IconFont::font(IconStyle::solid, 13));
        painter.drawText(rect(), Qt::AlignCenter, IconFont::glyph(collapsed_ ? Symbol::angleRight : Symbol::angleLeft));
    }

private:
    // Fixed for the life of the button; when the state changes, rebuild() creates a new one.
    bool collapsed_;
};

// The round avatar of the footer on its pale ground.
QLabel *footerAvatar(qreal ratio)
{
    const int side = 48;
    // Sized in device pixels and marked with the ratio, so at 2 the picture has 96 x 96 pixels and
    // takes up 48 x 48.
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, side, side));
    painter.setClipPath(circle);
    painter.fillRect(QRect(0, 0, side, side), QColor::fromRgba(0xFFEBFAFA));
    const QPixmap source(u":/assets/branding/default_avatar.png"_s);
    painter.drawPixmap(QRect(0, 0, side, side),
                       source.scaled(QSize(side, side) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Ends the painting before the label receives the pixmap, which shares its data with this one.
    painter.end();
    auto *label = new QLabel;
    label->setObjectName(u"sidebarUserAvatar"_s);
    label->setFixedSize(side, side);
    label->setPixmap(pixmap);
    return label;
}

QLabel *symbolLabel(char32_t symbol, int size, const QColor &color)
{
    auto *label = new QLabel;
    // Leaves 2 of room on each side of the symbol, so one of size 11 has a box of 15.
    label->setFixedSize(size + 4, size + 4);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(IconFont::pixmap(IconStyle::solid, symbol, size, color));
    return label;
}

} // namespace

PanelSidebar::PanelSidebar(Inputs inputs, Actions actions, QWidget *parent, std::chrono::milliseconds animation)
    : QWidget(parent), inputs_(std::move(inputs)), actions_(std::move(actions)), palette_(inputs_.isDark),
      animationDuration_(animation)
{
    setObjectName(u"panelSidebar"_s);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    layout_ = new QVBoxLayout(this);
    layout_->setSpacing(0);
    widthAnimation_ = new QVariantAnimation(this);
    widthAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    // Each step sets a fixed width, so the layout around the sidebar gives way along with it.
    connect(widthAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setFixedWidth(value.toInt()); });
    // The first width is set directly; the sidebar appears in its final size without an animation.
    setFixedWidth(targetWidth());
    rebuild();
}

void PanelSidebar::setInputs(const Inputs &inputs)
{
    // The width is taken before and after the inputs are replaced, so that just a change which
    // affects it starts the animation.
    const int before = targetWidth();
    inputs_ = inputs;
    const int after = targetWidth();
    if (before != after) {
        // An animation still running is heading for the old width and would overwrite the new one
        // on its next step.
        widthAnimation_->stop();
        if (animationDuration_.count() > 0 && isVisible()) {
            widthAnimation_->setDuration(int(animationDuration_.count()));
            // Starts from the present width, so a change in the middle of an animation turns round
            // from there without a jump.
            widthAnimation_->setStartValue(width());
            widthAnimation_->setEndValue(after);
            widthAnimation_->start();
        } else {
            setFixedWidth(after);
        }
    }
    // The content takes its new form at once, while the width may still be on its way.
    rebuild();
}

void PanelSidebar::setUpdateState(const SidebarUpdateState &update)
{
    // Replaces just the update part of the inputs, but still runs a whole rebuild(). A download
    // that reports its progress comes through here again and again, so the focus and the scroll
    // position have to survive it.
    inputs_.update = update;
    rebuild();
}

QString PanelSidebar::updateStatusText(const SidebarUpdateState &update)
{
    switch (update.status) {
    case UpdateStatus::idle:
    case UpdateStatus::checking:
        return u"Güncellemeler denetleniyor"_s;
    case UpdateStatus::upToDate:
        return u"Güncelsiniz"_s;
    case UpdateStatus::available:
        return u"Güncelleme mevcut"_s;
    case UpdateStatus::downloading:
        // Limited to the range from 0 to 1 before it is rounded: 0.456 gives 46, 1.2 gives 100 and
        // a negative value 0. Turkish writes the percent sign before the number.
        return u"İndiriliyor: %"_s + QString::number(std::lround(std::clamp(update.progress, 0.0, 1.0) * 100));
    case UpdateStatus::installing:
        return u"Kurulum hazırlanıyor..."_s;
    case UpdateStatus::error:
        return u"Denetlenemedi · Tekrar dene"_s;
    }
    // Reached just for a value outside the enumeration. The switch has no default, so a compiler
    // can warn about a status that was added and not handled.
    return {};
}

void PanelSidebar::rebuild()
{
    palette_ = PanelPalette(inputs_.isDark);
    const bool collapsed = isCollapsed();
    // The menu's scroll bar stands in the right padding, so that the entries keep their width
    // when the menu scrolls; the rest keeps the whole padding.
    const int rightPadding = collapsed ? 12 : 32;
    // The 10 of the scroll bar is taken off here and given back as a right margin to the brand,
    // the divider and the footer: 22 + 10 = 32 expanded, 2 + 10 = 12 collapsed.
    layout_->setContentsMargins(collapsed ? 12 : 14, 20, rightPadding - menuScrollBarWidth, 20);

    // The entry that has the focus is built anew under its name and keeps the focus.
    QWidget *focused = QApplication::focusWidget();
    // Kept as a string because the widget itself is deleted below. A control without an object
    // name gives an empty string and does not get the focus back.
    const QString focusedName =
        content_ && focused && content_->isAncestorOf(focused) ? focused->objectName() : QString();
    // The menu built anew stands where the old one stood, whatever rebuilds it (a shell update
    // comes every few seconds): nothing moves under the pointer by itself.
    ScrollPositionKeeper keepMenu(content_ ? content_->findChild<QScrollArea *>(u"sidebarMenu"_s) : nullptr,
                                  Qt::Vertical);
    // Deleted at once and not later, so that a search by object name cannot find an old widget
    // beside the new one. On the first run the pointer is null and nothing happens.
    delete content_;
    content_ = new QWidget;
    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QWidget *brand = buildBrand();
    brand->setContentsMargins(0, 0, menuScrollBarWidth, 0);
    column->addWidget(brand);
    column->addSpacing(26);
    QScrollArea *menu = buildMenu();
    keepMenu.keepOn(menu);
    // The stretch gives the menu the spare height, which keeps the footer at the bottom and lets
    // the menu scroll when the height is short.
    column->addWidget(menu, 1);
    auto *divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground, true);
    divider->setStyleSheet(u"background: %1;"_s.arg(cssColor(palette_.border())));
    // The margin needs a layout of its own: contents margins on the divider itself would not make
    // its painted background any shorter.
    auto *dividerRow = new QHBoxLayout;
    dividerRow->setContentsMargins(0, 0, menuScrollBarWidth, 0);
    dividerRow->addWidget(divider);
    column->addLayout(dividerRow);
    column->addSpacing(16);
    QWidget *footer = buildFooter();
    footer->setContentsMargins(0, 0, menuScrollBarWidth, 0);
    column->addWidget(footer);
    layout_->addWidget(content_);
    // The focus is restored just when the deletion has left none; if another widget has it by now,
    // it stays there.
    if (!focusedName.isEmpty() && !QApplication::focusWidget()) {
        if (QWidget *again = content_->findChild<QWidget *>(focusedName)) {
            // A widget added to the layout of a visible parent is shown a little later by Qt. It
            // is shown here first so that the control can take the focus straight away.
            content_->show();
            again->setFocus(Qt::OtherFocusReason);
        }
    }
    update();
}

QWidget *PanelSidebar::buildBrand()
{
    const bool collapsed = isCollapsed();
    auto *brand = new QWidget;
    brand->setObjectName(u"sidebarBrand"_s);
    const qreal ratio = devicePixelRatioF();
    auto logoPixmap = [ratio](const QString &path, QSize box) {
        // Scaled in device pixels: for a box of 47 at a ratio of 2 the picture is up to 94 pixels
        // and still measures 47 in the layout.
        QPixmap pixmap = QPixmap(path).scaled(box * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        pixmap.setDevicePixelRatio(ratio);
        return pixmap;
    };
    auto *logo = new QLabel;
    logo->setObjectName(u"sidebarLogo"_s);
    CollapseButton *toggle = nullptr;
    // The button needs both a callback and a sidebar outside the drawer. Otherwise toggle stays
    // null, and the layouts below leave it out.
    if (actions_.onToggleCollapse && !inputs_.isInDrawer) {
        toggle = new CollapseButton(collapsed);
        connect(toggle, &QAbstractButton::clicked, this, [this] {
            if (actions_.onToggleCollapse)
                actions_.onToggleCollapse();
        });
    }
    if (collapsed) {
        auto *layout = new QVBoxLayout(brand);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        logo->setFixedSize(47, 47);
        logo->setPixmap(logoPixmap(u":/assets/branding/velnora_favicon_square.png"_s, QSize(47, 47)));
        layout->addWidget(logo, 0, Qt::AlignHCenter);
        if (toggle)
            layout->addWidget(toggle, 0, Qt::AlignHCenter);
    } else {
        auto *layout = new QHBoxLayout(brand);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        const QString path = palette_.isDark() ? u":/assets/branding/velnora_logo_light.png"_s
                                               : u":/assets/branding/velnora_logo_dark.png"_s;
        // What is left beside the paddings of 14 and 32 that rebuild() sets and, with the button,
        // its 34 and the gap of 8: expandedWidth - 88 with it, expandedWidth - 46 without. The
        // numbers must follow any change in those places.
        const int maxLogoWidth = expandedWidth - 14 - 32 - (toggle ? 34 + 8 : 0);
        const QPixmap pixmap = logoPixmap(path, QSize(maxLogoWidth, 47));
        logo->setPixmap(pixmap);
        logo->setFixedHeight(47);
        layout->addWidget(logo, 0, Qt::AlignLeft | Qt::AlignVCenter);
        if (toggle)
            layout->addWidget(toggle, 0, Qt::AlignVCenter);
        layout->addStretch();
    }
    return brand;
}

QScrollArea *PanelSidebar::buildMenu()
{
    const bool collapsed = isCollapsed();
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"sidebarMenu"_s);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes to the controls it holds
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without these transparent grounds the scroll area would cover the background that
    // paintEvent() draws.
    scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s +
                          panelScrollBarStyleSheet(palette_));
    auto *body = new QWidget;
    auto *list = new QVBoxLayout(body);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(2);
    for (const DashboardMenuEntry &entry : dashboardMenu()) {
        SidebarEntry::Look look;
        look.section = entry;
        look.selected = entry.title == inputs_.selectedSection;
        look.collapsed = collapsed;
        // While the arrow is turning this is its current angle, so an entry built in the middle of
        // the motion goes on from there.
        look.arrowTurn = arrowTurn(entry.title);
        auto *button = new SidebarEntry(entry.title, look, palette_, tooltipDelay);
        // The name is how the rest of the class finds the entry again: the arrow's animation looks
        // it up on each step and rebuild() uses it to restore the focus.
        button->setObjectName(u"sidebarMenu-"_s + entry.title);
        const QString title = entry.title;
        const bool group = entry.isGroup();
        connect(button, &QAbstractButton::clicked, this, [this, title, group] { tapEntry(title, group); });
        list->addWidget(button);
        // The pages stand while the group is open or still closing.
        const qreal shown = pagesShown(entry.title);
        // Two conditions keep the pages. A group that starts to open has shown at 0 but is already
        // in openGroups_, so its box exists for the animation to enlarge. A group that is closing
        // has left openGroups_ but still has shown above 0, so its pages stay until they have
        // shrunk away.
        if (!group || collapsed || (shown <= 0 && !openGroups_.contains(entry.title)))
            continue;
        auto *inner = new QWidget;
        auto *pagesLayout = new QVBoxLayout(inner);
        pagesLayout->setContentsMargins(0, 0, 0, 0);
        pagesLayout->setSpacing(2);
        for (const QString &child : entry.children) {
            SidebarEntry::Look childLook;
            // The section is compared as well, so a page with the same title in another group is
            // not marked.
            childLook.selected = look.selected && inputs_.selectedPage == child;
            auto *childButton = new SidebarEntry(child, childLook, palette_, tooltipDelay);
            childButton->setObjectName(u"sidebarSubmenu-"_s + entry.title + u'-' + child);
            connect(childButton, &QAbstractButton::clicked, this, [this, title, child] {
                if (actions_.onNavigate)
                    actions_.onNavigate(title, child);
            });
            pagesLayout->addWidget(childButton);
        }
        auto *pages = new ClipBox(inner);
        pages->setObjectName(u"sidebarGroupPages-"_s + entry.title);
        // The height belonging to the current step: half shown, a group of three pages is 59 of
        // 118 high.
        pages->setFixedHeight(int(std::lround(shown * pagesHeight(entry))));
        list->addWidget(pages);
    }
    list->addStretch();
    scroll->setWidget(body);
    // Without its scroll bar the menu leaves the bar's room empty, so the entries stand where they
    // stand with it.
    QScrollBar *bar = scroll->verticalScrollBar();
    // A maximum above 0 means that the entries are taller than the view and the bar is visible.
    // The margin changes the width alone and the entries have fixed heights, so it cannot alter
    // the range and call itself again.
    const auto fitBar = [list, bar] { list->setContentsMargins(0, 0, bar->maximum() > 0 ? 0 : menuScrollBarWidth, 0); };
    // Tied to body, which owns the layout the function uses, so the connection ends when the menu
    // is deleted.
    connect(bar, &QScrollBar::rangeChanged, body, fitBar);
    // Sets the margin for the start; the signal comes just when the range changes later.
    fitBar();
    return scroll;
}

void PanelSidebar::tapEntry(const QString &title, bool isGroup)
{
    if (!isGroup) {
        // No page is named, so the receiver gets the section alone.
        if (actions_.onNavigate)
            actions_.onNavigate(title, std::nullopt);
        return;
    }
    // A group tapped while collapsed expands the sidebar and opens in the same tap.
    const bool expandFirst = isCollapsed();
    // remove() tells whether the title was in the set, so this one call closes an open group and
    // otherwise reports that it is to be opened.
    const bool open = !openGroups_.remove(title);
    if (open)
        openGroups_.insert(title);
    if (expandFirst) {
        // Nothing of the group was on screen: it stands open (or closed) at once.
        if (const auto motion = motions_.constFind(title); motion != motions_.cend()) {
            // Once stopped, the animations no longer count in arrowTurn() and pagesShown(), which
            // then answer from openGroups_. Both pointers are set whenever there is an entry,
            // since animateGroup() creates them together.
            motion->arrow->stop();
            motion->pages->stop();
        }
        if (actions_.onToggleCollapse)
            actions_.onToggleCollapse(); // the dashboard rebuilds the sidebar with its new state
    } else {
        // Must come before rebuild(), which reads the starting values. In the other order a
        // closing group would already count as 0, its pages would be left out at once, and there
        // would be nothing to shrink.
        animateGroup(title, open);
    }
    rebuild();
}

qreal PanelSidebar::arrowTurn(const QString &group) const
{
    // constFind() looks the group up without adding an entry. A running animation gives the value;
    // in all other cases the set of open groups does, as 1 or 0.
    const auto motion = motions_.constFind(group);
    if (motion != motions_.cend() && motion->arrow->state() != QAbstractAnimation::Stopped)
        return motion->arrow->currentValue().toReal();
    return openGroups_.contains(group) ? 1 : 0;
}

qreal PanelSidebar::pagesShown(const QString &group) const
{
    // Separate from arrowTurn() because the two animations have their own durations and curves:
    // one can have finished while the other is still running.
    const auto motion = motions_.constFind(group);
    if (motion != motions_.cend() && motion->pages->state() != QAbstractAnimation::Stopped)
        return motion->pages->currentValue().toReal();
    return openGroups_.contains(group) ? 1 : 0;
}

QVariantAnimation *PanelSidebar::arrowAnimation(const QString &group) const
{
    // A group that has not been animated yet has no entry, and the result is then taken from a
    // default one.
    return motions_.value(group).arrow;
}

QVariantAnimation *PanelSidebar::pagesAnimation(const QString &group) const
{
    return motions_.value(group).pages;
}

QWidget *PanelSidebar::groupPages(const QString &title) const
{
    // Null while the group's pages are not built, that is when it is closed or the sidebar is
    // collapsed; callers have to check.
    return content_ ? content_->findChild<QWidget *>(u"sidebarGroupPages-"_s + title) : nullptr;
}

void PanelSidebar::animateGroup(const QString &title, bool open)
{
    // Without an animation the state is already right: openGroups_ has changed, and the rebuild()
    // that follows draws the end position.
    if (animationDuration_.count() <= 0 || !isVisible())
        return;
    // From wherever a running animation stands (else from the old state), towards the new state.
    GroupMotion &motion = motions_[title];
    // A tap in the middle of a motion turns it round: a group that is closing and stands at 0.4
    // opens again from 0.4 to 1. From rest, opening starts at 0 and closing at 1.
    auto from = [open](const QVariantAnimation *animation) {
        if (animation && animation->state() != QAbstractAnimation::Stopped)
            return animation->currentValue().toReal();
        return open ? 0.0 : 1.0;
    };
    // Both values are read before the loop below stops the animations, after which they would no
    // longer count as running.
    const qreal turnFrom = from(motion.arrow);
    const qreal shownFrom = from(motion.pages);
    // Created once for a group and then reused. The functions capture the title and not a widget,
    // because rebuild() replaces the widgets while the animation lives on.
    if (!motion.arrow) {
        motion.arrow = new QVariantAnimation(this);
        motion.arrow->setDuration(int(arrowTurnDuration.count()));
        connect(motion.arrow, &QVariantAnimation::valueChanged, this, [this, title](const QVariant &value) {
            if (auto *entry = content_ ? content_->findChild<SidebarEntry *>(u"sidebarMenu-"_s + title) : nullptr)
                entry->setArrowTurn(value.toReal());
        });
        motion.pages = new QVariantAnimation(this);
        motion.pages->setDuration(int(groupResizeDuration.count()));
        motion.pages->setEasingCurve(QEasingCurve::InOutCubic);
        connect(motion.pages, &QVariantAnimation::valueChanged, this, [this, title](const QVariant &value) {
            const DashboardMenuEntry *entry = menuEntry(title);
            if (QWidget *pages = groupPages(title); pages && entry)
                pages->setFixedHeight(int(std::lround(value.toReal() * pagesHeight(*entry))));
        });
        // A closed group's pages go once they have shrunk away.
        connect(motion.pages, &QVariantAnimation::finished, this, [this, title] {
            // Checked again at the end, since the group may have been opened anew, or its pages
            // may already have gone through a rebuild for another reason.
            if (!openGroups_.contains(title) && groupPages(title))
                rebuild();
        });
    }
    for (auto [animation, from] : {std::pair{motion.arrow, turnFrom}, std::pair{motion.pages, shownFrom}}) {
        // stop() does not emit finished, so turning a motion round does not run the cleanup above.
        animation->stop();
        animation->setStartValue(from);
        animation->setEndValue(open ? 1.0 : 0.0);
        animation->start();
    }
}

QWidget *PanelSidebar::buildFooter()
{
    const bool collapsed = isCollapsed();
    const PanelPalette &p = palette_;
    auto *footer = new QWidget;
    footer->setObjectName(u"sidebarFooter"_s);
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *userRow = new QWidget;
    userRow->setObjectName(u"sidebarUserRow"_s);
    auto *row = new QHBoxLayout(userRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    QLabel *avatar = footerAvatar(devicePixelRatioF());
    if (collapsed) {
        // Equal stretches on both sides centre the avatar, which stands alone in a collapsed
        // footer.
        row->addStretch();
        row->addWidget(avatar);
        row->addStretch();
    } else {
        row->addWidget(avatar);
        auto *name = new ElidedLabel(inputs_.user.displayName());
        name->setObjectName(u"sidebarUserName"_s);
        setLabelStyle(*name, panelFont(14, QFont::Medium), p.text());
        // The name takes the spare width, which pushes the sign-out button to the right edge; a
        // name too long for it can shorten while the button keeps its size.
        row->addWidget(name, 1);
        auto *logout = new QToolButton;
        logout->setObjectName(u"sidebarLogoutButton"_s);
        logout->setToolTip(u"Çıkış yap"_s);
        logout->setAccessibleName(u"Çıkış yap"_s);
        logout->setCursor(Qt::PointingHandCursor);
        logout->setFixedSize(34, 34);
        logout->setIconSize(QSize(16, 16));
        logout->setIcon(IconFont::icon(IconStyle::solid, Symbol::signOut, p.mutedText()));
        logout->setStyleSheet(u"QToolButton { background: transparent; border: none; border-radius: 7px; }"
                              u"QToolButton:hover { background: %1; }"_s.arg(cssColor(p.hover())));
        connect(logout, &QToolButton::clicked, this, [this] {
            if (actions_.onLogout)
                actions_.onLogout();
        });
        row->addWidget(logout);
    }
    column->addWidget(userRow);
    // The version, the status line and the update controls need the full width, so a collapsed
    // sidebar ends with the avatar.
    if (collapsed)
        return footer;

    column->addSpacing(10);
    auto *version = new ElidedLabel(u"Sürüm: "_s + inputs_.update.currentVersion.value_or(u"—"_s));
    version->setObjectName(u"sidebarVersion"_s);
    setLabelStyle(*version, panelFont(12, QFont::Normal), p.mutedText());
    column->addWidget(version);
    column->addSpacing(2);

    const SidebarUpdateState &update = inputs_.update;
    const QString text = updateStatusText(update);
    auto *statusRow = new QWidget;
    auto *statusLayout = new QHBoxLayout(statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(6);
    // The colour for the states that do not choose their own below: idle, checking, downloading
    // and installing.
    QColor color = p.mutedText();
    switch (update.status) {
    case UpdateStatus::idle:
    case UpdateStatus::checking:
        statusLayout->addWidget(new Spinner(12, 1.5, p.mutedText()));
        break;
    case UpdateStatus::upToDate:
        color = QColor::fromRgba(upToDateGreen);
        statusLayout->addWidget(symbolLabel(Symbol::check, 11, color));
        break;
    case UpdateStatus::available:
        color = QColor::fromRgba(availableRed);
        statusLayout->addWidget(symbolLabel(Symbol::exclamation, 11, color));
        break;
    case UpdateStatus::error:
        color = QColor::fromRgba(errorOrange);
        statusLayout->addWidget(symbolLabel(Symbol::rotate, 11, color));
        break;
    case UpdateStatus::downloading:
    case UpdateStatus::installing:
        // These two have no symbol, so their text begins at the left edge; the percentage in it
        // shows the progress of a download.
        break;
    }
    auto *statusText = new ElidedLabel(text);
    statusText->setObjectName(u"sidebarUpdateStatus"_s);
    setLabelStyle(*statusText, panelFont(12, QFont::Normal), color);
    statusLayout->addWidget(statusText, 1);

    if (update.status == UpdateStatus::error) {
        // The whole line is the retry control.
        auto *retry = new QPushButton;
        retry->setObjectName(u"updateRetryButton"_s);
        ModalOverlay::setFocusPlace(retry, updateLinePlace);
        retry->setAccessibleName(u"Güncellemeleri yeniden denetle"_s);
        retry->setCursor(Qt::PointingHandCursor);
        retry->setFlat(true);
        retry->setStyleSheet(u"QPushButton { background: transparent; border: none; text-align: left; padding: 0; }"_s);
        auto *retryLayout = new QHBoxLayout(retry);
        retryLayout->setContentsMargins(0, 0, 0, 0);
        retryLayout->addWidget(statusRow);
        // A QPushButton works out its size from its own text, which is empty here, and not from
        // the layout inside it. The minimum height makes room for the status row.
        retry->setMinimumHeight(20);
        connect(retry, &QPushButton::clicked, this, [this] {
            if (actions_.onCheckForUpdates)
                actions_.onCheckForUpdates();
        });
        column->addWidget(retry);
    } else {
        column->addWidget(statusRow);
    }

    // The button exists in this one state. As soon as the status moves on, the next rebuild leaves
    // it out.
    if (update.status == UpdateStatus::available) {
        column->addSpacing(8);
        auto *start = new QPushButton(u"Güncellemeyi Başlat"_s);
        start->setObjectName(u"updateButton"_s);
        ModalOverlay::setFocusPlace(start, updateLinePlace);
        start->setCursor(Qt::PointingHandCursor);
        start->setMinimumHeight(38);
        // Dark on the light palette; on the dark one it is white so it does not sink into the column.
        start->setStyleSheet(u"QPushButton { background: %1; color: %2; border: none; border-radius: 7px;"
                             u" font-size: 13px; font-weight: 600; }"
                             u"QPushButton:hover { background: %3; }"_s.arg(
                                 p.isDark() ? u"#FFFFFF"_s : u"#111314"_s, p.isDark() ? u"#141414"_s : u"#FFFFFF"_s,
                                 p.isDark() ? u"#E7EBEE"_s : u"#2D3436"_s));
        connect(start, &QPushButton::clicked, this, [this] {
            if (actions_.onStartUpdate)
                actions_.onStartUpdate();
        });
        column->addWidget(start);
    }
    return footer;
}

void PanelSidebar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette_.background());
    // The dividing line is the last pixel column inside the sidebar's own width. The layout keeps
    // at least 2 free on the right, so neither the content nor the scroll bar covers it.
    painter.fillRect(QRect(width() - 1, 0, 1, height()), palette_.border());
}

} // namespace velnora
