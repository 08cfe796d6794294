/*
 * Builds the header's widgets once in build() and then restyles those same widgets in rebuild(),
 * which writes the inputs, the palette and the view state into them after a change. Clicks either
 * go out through optional callbacks or change the view state and call rebuild(). The profile menu
 * works differently: it is a child of the window, made anew for an opening and deleted on closing.
 * While it is open, an application-wide event filter handles its keys and the presses outside it,
 * and a single-shot timer gives the pointer time to travel from the avatar to the menu.
 */
#include "features/dashboard/presentation/panel_header.h"

#include "core/async/fire_and_forget.h"
#include "core/theme/icon_font.h"
#include "core/widgets/busy_control.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/popup_placement.h"
#include "core/widgets/spinner.h"
#include "core/theme/panel_style.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEnterEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QTimerEvent>
#include <QToolTip>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <utility>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

// Hides the shown tooltip at once. QToolTip::hideText() lets it go on a short timer of the
// tooltip's own; that timer's event is delivered now, so the tooltip closes through its own path
// (never hidden behind its back) before anything opens where it was.
void hideToolTipNow()
{
    QToolTip::hideText();
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // QTipLabel is a class private to Qt, so it can be recognised only by its class name at
        // run time.
        if (!top->inherits("QTipLabel") || !top->isVisible())
            continue;
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(top->thread());
        if (!dispatcher)
            continue;
        // The list is a copy, so a timer that is killed while its event is handled does not
        // disturb the loop. The label may have more than one timer running; the ids are tried in
        // turn until the label is hidden.
        for (const QAbstractEventDispatcher::TimerInfo &timer : dispatcher->registeredTimers(top)) {
            QTimerEvent expired(timer.timerId);
            QCoreApplication::sendEvent(top, &expired);
            if (!top->isVisible())
                break;
        }
    }
}

// Written as 0xAARRGGBB. rebuild() turns it into a colour with QColor(QRgb), which ignores the
// alpha byte, so a translucent value here would still give an opaque border.
constexpr QRgb focusBlue = 0xFF0010F7;
// Transparent room round the menu's frame in which its shadow is drawn. buildMenu() adds it as a
// margin and placeMenu() takes it off the position again, so both must use the same value.
constexpr int menuShadowMargin = 14;

namespace Symbol {
// A code point has its meaning only together with its font. The ones down to the Font Awesome note
// go through the material functions of IconFont, the ones after it are drawn by ProfileRow in the
// solid style.
constexpr char32_t menu = 0xe5d2;
constexpr char32_t refresh = 0xe5d5;
constexpr char32_t search = 0xe8b6;
constexpr char32_t close = 0xe5cd;
constexpr char32_t moon = 0xe51c; // dark_mode
constexpr char32_t sun = 0xe518;  // light_mode
constexpr char32_t info = 0xe88f; // info_outline
// Font Awesome, solid style
constexpr char32_t history = 0xF1DA;
constexpr char32_t signal = 0xF012;
constexpr char32_t key = 0xF084;
constexpr char32_t signOut = 0xF2F5;
} // namespace Symbol

// A row of the profile menu: an optional symbol in a 22-wide slot, 8 of space and a one-line
// label; 10 of space left and right, 9 above and below, hover fill with corners of 7.
class ProfileRow : public QAbstractButton {
public:
    ProfileRow(const QString &label, std::optional<char32_t> symbol, const PanelPalette &palette, QWidget *parent)
        : QAbstractButton(parent), symbol_(symbol), palette_(palette)
    {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the row when the pointer enters or leaves; paintEvent() reads
        // underMouse() and would otherwise keep an old fill.
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(labelFont());
        // The taller of the text line and the 16 high symbol, plus 9 above and below: a line of 17
        // gives a row of 35. The 200 is just a hint, since the row expands to the width its layout
        // has.
        return {200, std::max(metrics.height(), 16) + 18};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 7, 7);
            painter.fillPath(path, palette_.hover());
        }
        // The running left edge. With a symbol the label starts at 10 + 22 + 8 = 40, without one
        // at 10, so a row without a symbol is not indented to line up with the others.
        int x = 10;
        if (symbol_) {
            painter.setFont(IconFont::font(IconStyle::solid, 16));
            painter.setPen(palette_.mutedText());
            painter.drawText(QRect(x, 0, 22, height()), Qt::AlignCenter, IconFont::glyph(*symbol_));
            x += 22 + 8;
        }
        painter.setFont(labelFont());
        painter.setPen(palette_.text());
        const QRect textRect(x, 0, width() - x - 10, height());
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetrics(labelFont()).elidedText(text(), Qt::ElideRight, textRect.width()));
    }

private:
    // Shared by sizeHint() and paintEvent(), so the text is measured, shortened and drawn in the
    // same font.
    static QFont labelFont() { return panelFont(14, QFont::Medium); }

    std::optional<char32_t> symbol_;
    // A copy that keeps the colours the row was built with. A change of theme reaches an open menu
    // by building the menu again in rebuild(), not by recolouring its rows.
    PanelPalette palette_;
};

// A divider line in the middle of a band of the given height.
QWidget *divider(int height, const PanelPalette &palette)
{
    // Made without a parent; the layout the caller adds it to takes ownership.
    auto *band = new QWidget;
    band->setFixedHeight(height);
    auto *layout = new QVBoxLayout(band);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *line = new QWidget;
    line->setFixedHeight(1);
    // A plain QWidget paints a style sheet background just when this attribute is set; without it
    // the line would be invisible.
    line->setAttribute(Qt::WA_StyledBackground, true);
    line->setStyleSheet(u"background: %1;"_s.arg(cssColor(palette.border())));
    layout->addWidget(line, 0, Qt::AlignVCenter);
    return band;
}

// Gives the button its fixed shape and no icon. Icon, tooltip and accessible name depend on theme
// and state, so setHeaderIcon() supplies them on rebuild. The button has no parent until it is
// added to a layout.
QToolButton *headerIconButton(const QString &key)
{
    auto *button = new QToolButton;
    button->setObjectName(key);
    button->setFixedSize(40, 40);
    button->setIconSize(QSize(24, 24));
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    return button;
}

void setHeaderIcon(QToolButton &button, const QString &label, char32_t symbol, const PanelPalette &palette)
{
    button.setToolTip(label);
    button.setAccessibleName(label);
    // The icon is a picture already drawn in the palette's colour and does not follow the style
    // sheet, so it has to be made again after a change of theme.
    button.setIcon(IconFont::materialIcon(symbol, palette.mutedText()));
}

// The avatar image, covering a 34 square with corners of 7, on its pale ground (the header's
// own ground in the dark theme).
QPixmap avatarPixmap(qreal ratio, const PanelPalette &palette)
{
    const int side = 34;
    // The pixmap is allocated in device pixels and then marked with the ratio, so the drawing
    // below stays in logical units: at a ratio of 2 it holds 68 x 68 pixels and is still painted
    // as 34 x 34.
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, and the clip below leaves the corners untouched; without
    // this fill they could show garbage.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), 7, 7);
    painter.setClipPath(clip);
    painter.fillRect(QRect(0, 0, side, side), palette.isDark() ? palette.background() : QColor::fromRgba(0xFFEAFCFF));
    const QPixmap source(u":/assets/branding/default_avatar.png"_s);
    // Scaled until the shorter side fills the square, so the longer one sticks out: at a ratio of
    // 1 a 100 x 200 image becomes 34 x 68.
    const QPixmap cover = source.scaled(QSize(side, side) * ratio, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRectF target(0, 0, side, side);
    // Cuts the middle square out of the scaled image. For 34 x 68 the cut starts at x = 0 and y =
    // (68 - 34) / 2 = 17, so equal strips are lost above and below.
    QRectF sourceRect((cover.width() - side * ratio) / 2, (cover.height() - side * ratio) / 2, side * ratio, side * ratio);
    painter.drawPixmap(target, cover, sourceRect);
    return pixmap;
}

} // namespace

// The palette is read from the member inputs_, because the parameter has been moved from by then.
// This relies on inputs_ being declared before palette_ in the class, as members are initialised
// in that order.
PanelHeader::PanelHeader(Inputs inputs, Actions actions, QWidget *parent, std::chrono::milliseconds closeDelay)
    : QWidget(parent), inputs_(std::move(inputs)), actions_(std::move(actions)), palette_(inputs_.isDark),
      closeDelay_(closeDelay)
{
    setObjectName(u"panelHeader"_s);
    setAttribute(Qt::WA_StyledBackground, true);
    profileCloseTimer_.setSingleShot(true);
    connect(&profileCloseTimer_, &QTimer::timeout, this, [this] {
        if (isProfileMenuOpen())
            closeMenu();
    });
    // build() must come first: rebuild() dereferences the widgets it creates without checking
    // them.
    build();
    rebuild();
}

// The menu is a child of the window and not of the header, so it has to be deleted here. If the
// window has destroyed it already, the QPointer is null and the delete does nothing.
PanelHeader::~PanelHeader()
{
    profileCloseTimer_.stop();
    qApp->removeEventFilter(this);
    // The menu's children still reach eventFilter while it is deleted: it must not see the menu.
    delete std::exchange(menu_, nullptr);
}

// Runs once, from the constructor. Connections and event filters are made here so that they are
// not doubled by later rebuilds; what depends on the inputs or on view state belongs in rebuild().
void PanelHeader::build()
{
    row_ = new QHBoxLayout(this);
    row_->setSpacing(0);

    menuButton_ = headerIconButton(u"panelMenuButton"_s);
    // The callbacks may be left empty, and calling an empty std::function throws, hence the test
    // here and before the other actions.
    connect(menuButton_, &QToolButton::clicked, this, [this] {
        if (actions_.onOpenMenu)
            actions_.onOpenMenu();
    });
    row_->addWidget(menuButton_);
    // The gap is a widget rather than layout spacing, because rebuild() hides it together with the
    // button and changes its width.
    menuGap_ = new QWidget;
    row_->addWidget(menuGap_);

    titleArea_ = new QStackedWidget;
    titleArea_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    titlePage_ = new QWidget;
    titlePage_->setObjectName(u"title"_s);
    auto *titleLayout = new QVBoxLayout(titlePage_);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(5);
    // This stretch and the one after the description centre the text vertically. When the
    // description row is hidden, the title alone ends up in the middle.
    titleLayout->addStretch();
    title_ = new ElidedLabel;
    title_->setObjectName(u"panelPageTitle"_s);
    titleLayout->addWidget(title_);
    descriptionRow_ = new QWidget;
    auto *descriptionLayout = new QHBoxLayout(descriptionRow_);
    descriptionLayout->setContentsMargins(0, 0, 0, 0);
    descriptionLayout->setSpacing(6);
    descriptionIcon_ = new QLabel;
    descriptionIcon_->setFixedSize(14, 14);
    description_ = new ElidedLabel;
    description_->setObjectName(u"panelPageDescription"_s);
    descriptionLayout->addWidget(descriptionIcon_);
    descriptionLayout->addWidget(description_, 1);
    titleLayout->addWidget(descriptionRow_);
    titleLayout->addStretch();
    // The order of adding fixes the page numbers that showTitleForm() takes: the title is 0 and
    // the search field is 1.
    titleArea_->addWidget(titlePage_);

    auto *searchPage = new QWidget;
    searchPage->setObjectName(u"search"_s);
    auto *searchLayout = new QVBoxLayout(searchPage);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchField_ = new QLineEdit;
    searchField_->setObjectName(u"panelSearchField"_s);
    searchField_->setPlaceholderText(u"Sayfa arayın..."_s);
    searchField_->setAccessibleName(u"Aranacak sayfa"_s);
    searchField_->setFixedHeight(44);
    // Lets eventFilter() see Escape before the line edit handles the key itself.
    searchField_->installEventFilter(this);
    searchLayout->addStretch();
    searchLayout->addWidget(searchField_);
    searchLayout->addStretch();
    titleArea_->addWidget(searchPage);
    row_->addWidget(titleArea_, 1);
    // Both forms stand in one place: during the cross-fade the old one fades out under the new one.
    static_cast<QStackedLayout *>(titleArea_->layout())->setStackingMode(QStackedLayout::StackAll);
    titleArea_->setCurrentWidget(titlePage_);
    // With StackAll the stack no longer hides the pages that are not current. The page at rest is
    // therefore hidden by hand, here, in showTitleForm() and in endTitleFade().
    searchPage->hide();
    titleFade_ = new QVariantAnimation(this);
    titleFade_->setDuration(int(titleFadeDuration.count()));
    titleFade_->setStartValue(0.0);
    titleFade_->setEndValue(1.0);
    // One value drives both pages in opposite directions: at 0.25 the incoming page has an opacity
    // of 0.25 and the outgoing one 0.75. A page without an effect is skipped, since the cast of a
    // null pointer gives null.
    connect(titleFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const qreal shown = value.toReal();
        if (auto *in = qobject_cast<QGraphicsOpacityEffect *>(titleArea_->currentWidget()->graphicsEffect()))
            in->setOpacity(shown);
        if (fadingOut_) {
            if (auto *out = qobject_cast<QGraphicsOpacityEffect *>(fadingOut_->graphicsEffect()))
                out->setOpacity(1 - shown);
        }
    });
    connect(titleFade_, &QVariantAnimation::finished, this, &PanelHeader::endTitleFade);

    titleGap_ = new QWidget;
    row_->addWidget(titleGap_);

    refreshButton_ = headerIconButton(u"panelRefreshButton"_s);
    // The spinner lies in a layout inside the button, in the place of the icon. rebuild() shows
    // one or the other, so the button keeps its size during a refresh.
    auto *spinnerLayout = new QHBoxLayout(refreshButton_);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    refreshSpinner_ = new Spinner(18, 2);
    refreshSpinner_->hide();
    spinnerLayout->addWidget(refreshSpinner_, 0, Qt::AlignCenter);
    connect(refreshButton_, &QToolButton::clicked, this, [this] { fireAndForget(refresh(), "header refresh"); });
    row_->addWidget(refreshButton_);

    searchGap_ = new QWidget;
    searchGap_->setFixedWidth(6);
    row_->addWidget(searchGap_);
    searchButton_ = headerIconButton(u"panelSearchButton"_s);
    connect(searchButton_, &QToolButton::clicked, this, [this] {
        isSearchOpen_ = !isSearchOpen_;
        rebuild();
    });
    row_->addWidget(searchButton_);

    row_->addSpacing(6);
    themeButton_ = headerIconButton(u"themeToggleButton"_s);
    connect(themeButton_, &QToolButton::clicked, this, [this] {
        if (actions_.onToggleTheme)
            actions_.onToggleTheme();
    });
    row_->addWidget(themeButton_);

    row_->addSpacing(6);
    avatarButton_ = new QToolButton;
    avatarButton_->setObjectName(u"profileMenuButton"_s);
    avatarButton_->setToolTip(u"Kullanıcı menüsü"_s);
    avatarButton_->setAccessibleName(u"Kullanıcı menüsü"_s);
    // Room for the 34 icon plus the 3 of padding and 1 of border on both sides that the style
    // sheet in rebuild() gives this button: 34 + 6 + 2 = 42.
    avatarButton_->setFixedSize(42, 42);
    avatarButton_->setIconSize(QSize(34, 34));
    avatarButton_->setCursor(Qt::PointingHandCursor);
    avatarButton_->installEventFilter(this);
    // The pointer resting on the avatar has opened the menu already: a click opens it or keeps it
    // open, never closes it. From the keyboard (the avatar has the focus) the menu takes the focus.
    connect(avatarButton_, &QToolButton::clicked, this, [this] {
        // A QToolButton takes the focus from Tab but not from a mouse click, so having it suggests
        // that the click came from the keyboard.
        const bool byKeyboard = avatarButton_->hasFocus();
        openProfile();
        if (byKeyboard)
            focusMenuRow(0, Qt::TabFocusReason);
    });
    row_->addWidget(avatarButton_);
}

void PanelHeader::showTitleForm(int index)
{
    QWidget *outgoing = titleArea_->currentWidget();
    QWidget *incoming = titleArea_->widget(index);
    // rebuild() comes here on each run, mostly with the form already shown. Returning early also
    // lets a fade towards that form run on undisturbed.
    if (incoming == outgoing)
        return;
    // stop() does not emit finished, so the interrupted fade is tidied up by hand. Otherwise
    // fadingOut_ would be overwritten below while the page it named still carried a
    // half-transparent effect.
    if (titleFade_->state() != QAbstractAnimation::Stopped) {
        titleFade_->stop();
        endTitleFade();
    }
    titleArea_->setCurrentWidget(incoming); // raised over the outgoing one and shown
    // Nobody would see a fade in a header that is not visible, so the pages are swapped at once
    // and no effects are created.
    if (!isVisible()) {
        outgoing->hide();
        return;
    }
    auto *in = new QGraphicsOpacityEffect(incoming);
    // Set before the effect is attached, so the incoming page cannot flash at full opacity before
    // the first animation value.
    in->setOpacity(0);
    incoming->setGraphicsEffect(in);
    auto *out = new QGraphicsOpacityEffect(outgoing);
    out->setOpacity(1);
    outgoing->setGraphicsEffect(out);
    fadingOut_ = outgoing;
    titleFade_->start();
}

void PanelHeader::endTitleFade()
{
    if (fadingOut_) {
        fadingOut_->hide();
        // Passing null deletes the effect, which the widget owns. At rest neither page has one, so
        // both are painted directly.
        fadingOut_->setGraphicsEffect(nullptr);
        fadingOut_ = nullptr;
    }
    titleArea_->currentWidget()->setGraphicsEffect(nullptr);
}

void PanelHeader::setInputs(const Inputs &inputs)
{
    inputs_ = inputs;
    rebuild();
}

void PanelHeader::rebuild()
{
    const bool compact = inputs_.isCompact;
    // Must be read before the next line replaces palette_; the answer decides at the end whether
    // an open menu has to be built again.
    const bool paletteChanged = palette_.isDark() != inputs_.isDark;
    palette_ = PanelPalette(inputs_.isDark);
    const PanelPalette &p = palette_;

    // With the margins below, the content has 120 - 14 - 24 = 82 of height in the wide form and 82
    // - 18 - 4 = 60 in the compact one.
    setFixedHeight(compact ? 82 : 120);
    if (compact)
        row_->setContentsMargins(10, 18, 10, 4);
    else
        row_->setContentsMargins(32, 14, 32, 24);

    // The rules with an object name are more specific than the QToolButton rules, so the avatar
    // keeps its border and padding although it is a QToolButton too. The colours are filled in by
    // one arg() call, and a numbered place may occur several times.
    setStyleSheet(u"#panelHeader { background: %1; }"
                  u"QToolButton { background: transparent; border: none; border-radius: 7px; }"
                  u"QToolButton:hover, QToolButton:pressed { background: %2; }"
                  u"#profileMenuButton { background: transparent; border: 1px solid %3; border-radius: 10px; padding: 3px; }"
                  u"#profileMenuButton:hover { background: %2; }"
                  u"#panelSearchField { background: %4; color: %5; border: 1px solid %3; border-radius: 7px;"
                  u" padding: 0 12px; font-size: 14px; }"
                  u"#panelSearchField:focus { border: 1.4px solid %6; }"_s.arg(
                      cssColor(p.background()), cssColor(p.hover()), cssColor(p.border()), cssColor(p.surface()),
                      cssColor(p.text()), cssColor(QColor(focusBlue))));
    QPalette fieldPalette = searchField_->palette();
    fieldPalette.setColor(QPalette::PlaceholderText, p.hint());
    searchField_->setPalette(fieldPalette);

    menuButton_->setVisible(inputs_.showMenuButton);
    menuGap_->setVisible(inputs_.showMenuButton);
    menuGap_->setFixedWidth(compact ? 8 : 20);
    setHeaderIcon(*menuButton_, u"Menüyü aç"_s, Symbol::menu, p);

    title_->setText(inputs_.title);
    setLabelStyle(*title_, panelFont(compact ? 19 : 24, QFont::Medium), p.text());
    description_->setText(inputs_.description);
    setLabelStyle(*description_, panelFont(11.5, QFont::Normal), p.accent());
    descriptionIcon_->setPixmap(IconFont::materialPixmap(Symbol::info, 14, p.accent()));
    descriptionRow_->setVisible(!compact);

    // Remembered so that the focus moves to the field just when this rebuild has opened it.
    // Without the comparison, new inputs arriving while the search is open would pull the focus
    // back into the field.
    const QWidget *before = titleArea_->currentWidget();
    showTitleForm(isSearchOpen_ ? 1 : 0);
    if (isSearchOpen_ && before != titleArea_->currentWidget())
        searchField_->setFocus(Qt::OtherFocusReason);
    titleGap_->setFixedWidth(compact ? 4 : 18);

    setHeaderIcon(*refreshButton_, isRefreshing_ ? u"Veriler yenileniyor"_s : u"Verileri yenile"_s, Symbol::refresh, p);
    // Has to follow setHeaderIcon(), which has just set the icon again; the empty icon clears the
    // place for the spinner.
    if (isRefreshing_)
        refreshButton_->setIcon(QIcon());
    BusyControl::setEnabled(refreshButton_, !isRefreshing_);
    refreshSpinner_->setColor(p.mutedText());
    refreshSpinner_->setVisible(isRefreshing_);

    // A compact header loses the search button, but isSearchOpen_ is not reset: a field that was
    // open stays, and Escape still closes it.
    searchGap_->setVisible(!compact);
    searchButton_->setVisible(!compact);
    setHeaderIcon(*searchButton_, isSearchOpen_ ? u"Aramayı kapat"_s : u"Sayfa ara"_s,
                  isSearchOpen_ ? Symbol::close : Symbol::search, p);

    setHeaderIcon(*themeButton_, inputs_.isDark ? u"Gündüz modu"_s : u"Gece modu"_s,
                  inputs_.isDark ? Symbol::sun : Symbol::moon, p);

    avatarButton_->setIcon(QIcon(avatarPixmap(devicePixelRatioF(), p)));

    // An open menu follows the new colours and user.
    if (isProfileMenuOpen() && (paletteChanged || menu_->property("userName").toString() != inputs_.user.displayName())) {
        // Deleted directly rather than through closeMenu(), so the focus is not sent to the avatar
        // and the event filters stay. openMenu() installs them again, which in Qt moves a filter
        // to the front and does not add a second one.
        delete menu_;
        openMenu();
    }
}

QCoro::Task<void> PanelHeader::refresh()
{
    // A second call while one is running ends here, so onRefresh is not started twice at the same
    // time.
    if (isRefreshing_)
        co_return;
    isRefreshing_ = true;
    rebuild();
    // The header can be destroyed while the coroutine is suspended. This guard lives in the
    // coroutine's own frame and must be checked before a member is touched again.
    QPointer<PanelHeader> self(this);
    try {
        if (actions_.onRefresh)
            co_await actions_.onRefresh();
    } catch (...) {
        // The header shows nothing for a failed refresh; the pages show their own errors.
    }
    if (!self)
        co_return;
    isRefreshing_ = false;
    rebuild();
}

bool PanelHeader::isProfileMenuOpen() const
{
    // Both parts matter: a menu can exist without being visible, for example while its window is
    // hidden, and then counts as closed.
    return menu_ && menu_->isVisible();
}

QWidget *PanelHeader::profileMenu() const
{
    return isProfileMenuOpen() ? menu_.data() : nullptr;
}

void PanelHeader::openProfile()
{
    // Cancels the close that leaving the avatar has started. With the default delay of 260 ms, a
    // pointer that reaches the menu after 100 ms finds it still open and keeps it so.
    profileCloseTimer_.stop();
    if (!isProfileMenuOpen())
        openMenu();
}

void PanelHeader::scheduleProfileClose()
{
    // Starting a running timer restarts it, so the delay counts from the latest leave.
    profileCloseTimer_.start(closeDelay_);
}

void PanelHeader::openMenu()
{
    if (isProfileMenuOpen())
        return;
    // Removes a menu that still exists but is not visible; deleting null does nothing.
    delete menu_;
    menu_ = buildMenu();
    // The menu is placed before it is shown, so that it does not appear at the window's corner
    // first. This works because buildMenu() has already given it its size.
    placeMenu();
    hideToolTipNow(); // the avatar's tooltip would cover the menu
    menu_->show();
    menu_->raise();
    // Reports the window's moves and size changes to placeMenu(). closeMenu() does not take this
    // filter off; placeMenu() returns early when there is no menu.
    window()->installEventFilter(this);
    // Installed on the application because presses and keys meant for other widgets must be seen
    // as well. It sees the events of the whole program, so closeMenu() removes it.
    qApp->installEventFilter(this);
}

void PanelHeader::closeMenu()
{
    profileCloseTimer_.stop();
    qApp->removeEventFilter(this);
    // A focus in the menu goes back to the avatar rather than on to wherever the toolkit sends it.
    if (QWidget *focused = QApplication::focusWidget(); menu_ && focused && menu_->isAncestorOf(focused))
        avatarButton_->setFocus(Qt::OtherFocusReason);
    if (menu_) {
        menu_->hide();
        // A row's click can be what closes the menu, through runFromMenu(). Deleting later keeps
        // the row alive until its signal has returned, while the cleared pointer already lets a
        // new menu be built.
        menu_->deleteLater();
        menu_ = nullptr;
    }
}

QList<QAbstractButton *> PanelHeader::menuRows() const
{
    // Direct children suffice because addRow() in buildMenu() creates the rows with this widget as
    // their parent. They come in the order of creation, which is also their order on screen.
    QWidget *content = menu_ ? menu_->findChild<QWidget *>(u"profileDropdown"_s) : nullptr;
    return content ? content->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly) : QList<QAbstractButton *>{};
}

void PanelHeader::focusMenuRow(int index, Qt::FocusReason reason)
{
    // The double remainder wraps negative numbers too, since % keeps the sign in C++: with 5 rows,
    // -1 gives (-1 + 5) % 5 = 4, the last row, and 5 gives 0. The test for an empty list prevents
    // a division by zero.
    const QList<QAbstractButton *> rows = menuRows();
    if (!rows.isEmpty())
        rows.at((index % rows.size() + rows.size()) % rows.size())->setFocus(reason);
}

void PanelHeader::closeProfileByKey()
{
    // The focus in the menu goes back to the avatar that opened it; elsewhere it stays.
    QWidget *focused = QApplication::focusWidget();
    // Worked out before closeMenu(), which clears menu_. The menu must be open when this method is
    // called, as the pointer is not checked. No focus at all counts as a focus in the menu.
    const bool inMenu = !focused || focused == avatarButton_ || menu_->isAncestorOf(focused);
    closeMenu();
    if (inMenu && avatarButton_->isVisible())
        avatarButton_->setFocus(Qt::OtherFocusReason);
}

void PanelHeader::closeSearchByKey()
{
    isSearchOpen_ = false;
    // Back to the search button that opened the field (in a compact window, where it is not
    // offered, to the refresh button beside it).
    QWidget *back = inputs_.isCompact ? static_cast<QWidget *>(refreshButton_) : searchButton_;
    // The focus leaves the field before rebuild() hides it or fades it out; a focused widget that
    // is hidden would pass the focus on to a place of Qt's choosing.
    back->setFocus(Qt::OtherFocusReason);
    rebuild();
}

void PanelHeader::runFromMenu(const std::function<void()> &action)
{
    // The menu goes first, so the action starts with the focus and the filters already restored.
    // The reference points into actions_ and not into the menu, so it outlives the closing.
    closeMenu();
    if (action)
        action();
}

QWidget *PanelHeader::buildMenu()
{
    const PanelPalette &p = palette_;
    // Parented to the window, so the menu can hang down below the header instead of being cut off
    // at its edge.
    auto *container = new QWidget(window());
    container->setObjectName(u"profileMenu"_s);
    // Records the name this menu was built with; rebuild() compares it with the current one to see
    // whether the menu is out of date.
    container->setProperty("userName", inputs_.user.displayName());
    container->setAttribute(Qt::WA_TranslucentBackground);
    auto *containerLayout = new QVBoxLayout(container);
    containerLayout->setContentsMargins(menuShadowMargin, menuShadowMargin, menuShadowMargin, menuShadowMargin);

    auto *frame = new QWidget;
    frame->setObjectName(u"profileMenuFrame"_s);
    frame->setAttribute(Qt::WA_StyledBackground, true);
    frame->setStyleSheet(u"#profileMenuFrame { background: %1; border: 1px solid %2; border-radius: 7px; }"_s.arg(
        cssColor(p.surface()), cssColor(p.border())));
    auto *shadow = new QGraphicsDropShadowEffect(frame);
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 4);
    // The alpha is out of 255: about 45% on the dark palette and 12% on the light one.
    shadow->setColor(QColor(0, 0, 0, p.isDark() ? 115 : 31));
    frame->setGraphicsEffect(shadow);
    containerLayout->addWidget(frame);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);

    auto *content = new QWidget;
    content->setObjectName(u"profileDropdown"_s);
    content->setFixedWidth(260);
    content->setAttribute(Qt::WA_Hover);
    // Enter and Leave are watched on this inner widget, so the transparent shadow margin of the
    // container does not count as being on the menu.
    content->installEventFilter(this);
    frameLayout->addWidget(content);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(18, 24, 18, 18);
    layout->setSpacing(0);

    auto *name = new ElidedLabel(inputs_.user.displayName());
    name->setObjectName(u"profileDisplayName"_s);
    setLabelStyle(*name, panelFont(16, QFont::Medium), p.text());
    layout->addWidget(name);
    layout->addSpacing(8);

    // Takes a pointer to the member of Actions, so the callback is looked up in actions_ at the
    // time of the click and not copied into the row.
    auto addRow = [&](const QString &key, const QString &label, std::optional<char32_t> symbol,
                      std::function<void()> PanelHeader::Actions::*action) {
        auto *row = new ProfileRow(label, symbol, p, content);
        row->setObjectName(key);
        connect(row, &QAbstractButton::clicked, this, [this, action] { runFromMenu(actions_.*action); });
        layout->addWidget(row);
    };
    addRow(u"openAccountInfoButton"_s, u"Hesap Bilgilerim"_s, std::nullopt, &Actions::onOpenAccountInfo);
    layout->addWidget(divider(34, p));
    addRow(u"openUpdateNotesButton"_s, u"Güncelleme Notları"_s, Symbol::history, &Actions::onOpenUpdateNotes);
    layout->addSpacing(8);
    addRow(u"openConnectivityLogsButton"_s, u"Bağlantı Logları"_s, Symbol::signal, &Actions::onOpenConnectivityLogs);
    layout->addSpacing(8);
    addRow(u"openChangePasswordButton"_s, u"Şifre Değiştirme"_s, Symbol::key, &Actions::onOpenChangePassword);
    layout->addWidget(divider(28, p));
    addRow(u"profileLogoutButton"_s, u"Çıkış Yap"_s, Symbol::signOut, &Actions::onLogout);

    // Gives the container its final size before it is shown; placeMenu() needs it to keep the menu
    // inside the window.
    container->adjustSize();
    return container;
}

// Under the avatar, 210 to the left and 8 down, inside the window.
void PanelHeader::placeMenu()
{
    if (!menu_)
        return;
    QWidget *host = menu_->parentWidget();
    const QPoint anchor = avatarButton_->mapTo(host, QPoint(0, avatarButton_->height()));
    // The margin is subtracted so that the visible frame, not the transparent container, has the
    // intended offset. For an avatar whose lower left corner is at (900, 80), the container goes
    // to (676, 74) and the frame stands at (690, 88), unless placeInside() has to shift it.
    const QPoint topLeft = anchor + QPoint(-210, 8) - QPoint(menuShadowMargin, menuShadowMargin);
    menu_->move(placeInside(host->rect(), menu_->size(), topLeft));
}

bool PanelHeader::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == avatarButton_ && type == QEvent::ToolTip && isProfileMenuOpen())
        return true; // the menu it names is open: no tooltip over it
    if (type == QEvent::KeyPress && isProfileMenuOpen()) {
        // Tab and the arrows go round the menu's rows while one of them has the focus.
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Shift+Tab can arrive as its own key, Backtab, or as Tab with the Shift modifier; both
        // count as going back.
        const bool back = key == Qt::Key_Backtab || key == Qt::Key_Up ||
                          (key == Qt::Key_Tab && (static_cast<QKeyEvent *>(event)->modifiers() & Qt::ShiftModifier));
        // Gives -1 when the focus is not on a row. The keys then pass through and keep their usual
        // meaning.
        const int at = int(menuRows().indexOf(qobject_cast<QAbstractButton *>(QApplication::focusWidget())));
        if (at >= 0 && (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Up || key == Qt::Key_Down)) {
            focusMenuRow(at + (back ? -1 : 1), back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return true;
        }
    }
    if (type == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // The menu is asked before the search field, so with both open the first Escape closes the
        // menu and the next one the search.
        if (isProfileMenuOpen()) {
            closeProfileByKey();
            return true;
        }
        if (watched == searchField_ && isSearchOpen_) {
            closeSearchByKey();
            return true;
        }
    }
    if (watched == avatarButton_ || (menu_ && watched == menu_->findChild<QWidget *>(u"profileDropdown"_s))) {
        // Enter and Leave are not consumed: the avatar and the menu still get them for their own
        // hover drawing.
        if (type == QEvent::Enter)
            openProfile();
        else if (type == QEvent::Leave)
            scheduleProfileClose();
    } else if (watched == window() && (type == QEvent::Resize || type == QEvent::Move)) {
        placeMenu();
    } else if (type == QEvent::MouseButtonPress && isProfileMenuOpen()) {
        // A press anywhere but on the menu or the avatar closes the menu.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->isWidgetType() && widget != avatarButton_ && !menu_->isAncestorOf(widget) &&
            widget != menu_ && !avatarButton_->isAncestorOf(widget)) {
            closeMenu();
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velnora
