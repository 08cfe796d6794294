/*
 * Shows one table's ticket beside the product catalogue and turns taps into changes of that
 * ticket. What is drawn comes from ticket(): the controller's snapshot, or an in-memory one when
 * the table id is below 1. Edits run as coroutines on the controller, whose changed signal leads
 * to refresh(), which picks the spinner, the error or the content and builds the ticket panel
 * anew. The products and ticket panels are made once and moved by applyLayout() between tabs, a
 * stacked column and a row as the width changes. Because a rebuild can replace the very button
 * being clicked, old widgets are deleted later, focus and scroll position are carried over, and
 * leaving the screen is queued.
 */
#include "features/tables/presentation/ticket_page.h"

#include "core/async/fire_and_forget.h"
#include "core/theme/icon_font.h"
#include "core/theme/panel_style.h"
#include "core/widgets/click_control.h"
#include "core/widgets/click_once.h"
#include "core/widgets/busy_control.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/error_retry_view.h"
#include "core/widgets/keyboard_focus.h"
#include "core/widgets/network_image.h"
#include "core/widgets/progress_line.h"
#include "core/widgets/search_field.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/spinner.h"
#include "core/widgets/table_helpers.h"
#include "features/orders/domain/order_money.h"
#include "features/printing/presentation/printer_controller.h"
#include "features/tables/presentation/ticket_controller.h"
#include "features/tables/presentation/ticket_dialogs.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEasingCurve>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <chrono>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t backSymbol = 0xf060;    // arrow-left
constexpr char32_t undoSymbol = 0xf2ea;    // rotate-left
constexpr char32_t redoSymbol = 0xf2f9;    // rotate-right
constexpr char32_t leftSymbol = 0xf053;    // chevron-left
constexpr char32_t rightSymbol = 0xf054;   // chevron-right
constexpr char32_t deleteSymbol = 0xf2ed;  // trash-can
constexpr char32_t editSymbol = 0xf044;    // pen-to-square
constexpr char32_t minusSymbol = 0xf068;
constexpr char32_t plusSymbol = 0xf067;
constexpr char32_t qrSymbol = 0xf029;

// The QR orders button's text, and the one it shows while the orders load.
const QString qrIdleText = QStringLiteral("QR Siparişleri");
const QString qrLoadingText = QStringLiteral("Yükleniyor...");

const QColor dangerRed = QColor::fromRgba(0xFFE74C3C);
const QColor paidGreen = QColor::fromRgba(0xFF12B886);

constexpr int gridGap = 14;
// Of these 230 pixels the image takes 132, so 98 remain for category, title and price with their
// margins. ProductGrid computes its own height from this constant, so a card must not set another
// height for itself.
constexpr int tileHeight = 230;
constexpr int tileImageHeight = 132;
// Holds a 32-high chip with 2 above and below plus the 8-high scroll bar, 44 in total, and leaves
// 6 spare. Taller chips or a thicker bar need more room here.
constexpr int categoryBarHeight = 50;
// styleArrows() writes a corner radius of 17, half of this, to make the arrows round. The two
// numbers have to change together.
constexpr int arrowSize = 34;
constexpr int busyBarHeight = 3;
// Below the screen the dashboard keeps the band of its connection badge: the screen's own margin
// there is as small as the one above.
constexpr int bottomMargin = 8;
// The buttons of a ticket line.
constexpr int lineButtonSize = 24;

// Takes a widget out of the tree at once and deletes it later: it may be the one whose click is
// being handled.
void retire(QWidget *widget)
{
    // Null is accepted and does nothing, so a caller need not test for it.
    if (!widget)
        return;
    widget->hide();
    // Without a parent the widget leaves its layout and is no longer found by findChild(), so a
    // replacement can take over its object name in the same pass. The deletion itself waits for
    // the event loop, when a click handler of this widget has returned.
    widget->setParent(nullptr);
    widget->deleteLater();
}

QString money(double amount)
{
    return formatOrderMoney(amount);
}

// The key becomes the object name, and the style sheets of the ticket panel and the focus
// bookkeeping find a button by it. Renaming a key therefore also means changing the matching
// "#..." rule and any lookup by name.
QToolButton *iconButton(const QString &key, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(key);
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus); // Tab reaches it; a tap leaves the focus where it was
    button->setAutoRaise(true);
    return button;
}

// Icons of the icon font by symbol and colour, made once: a ticket may show hundreds of lines.
QIcon cachedIcon(char32_t symbol, const QColor &color)
{
    // Lives until the program ends and has no lock, so it belongs to the GUI thread, like the
    // widgets using it. The colour is part of the key: after a palette change the same symbol gets
    // a second entry and the old one stays.
    static QHash<QPair<quint32, QRgb>, QIcon> icons;
    const QPair<quint32, QRgb> key(quint32(symbol), color.rgba());
    auto found = icons.constFind(key);
    if (found == icons.constEnd())
        found = icons.insert(key, IconFont::icon(IconStyle::solid, symbol, color));
    return *found;
}

// The look of the ticket panel and of everything in it, set once on the panel: its children
// carry no style sheets of their own.
QString ticketPanelStyle(const PanelPalette &palette)
{
    QColor disabled = palette.mutedText();
    disabled.setAlphaF(0.45);
    const QString surface = cssColor(palette.surface());
    const QString border = cssColor(palette.border());
    const QString text = cssColor(palette.text());
    const QString hover = cssColor(palette.hover());
    const QString outline = cssColor(palette.isDark() ? controlEdge(palette) : QColor(0xFF111314));
    // The numbered places belong to the middle text alone, as `.arg` binds tighter than `+`; the
    // sheets joined before and after are not searched for them. All eight values are filled in by
    // one call, so their order must follow %1 to %8.
    return panelCardStyleSheet(u"ticketPanel"_s, palette, 12)
           + u" #ticketPanelBody, #ticketLinesColumn, #ticketLines { background: transparent; }"
             u" #ticketLineDivider { background: %2; border: none; }"
             u" QPushButton { background: %1; color: %3; border: 1px solid %5; border-radius: 7px; padding: 0 14px;"
             u" font-weight: 400; }"
             u" QPushButton:hover { background: %4; }"
             u" QPushButton:disabled { color: %6; border-color: %6; }"
             u" #paymentButton, #closeTicketButton { background: #111314; color: white; border: %7; }"
             u" #paymentButton:disabled, #closeTicketButton:disabled { background: rgba(17, 19, 20, 0.30);"
             u" color: rgba(255, 255, 255, 0.5); }"
             u" #editTicketItemButton { font-size: 12px; padding: 0 10px; }"
             u" #decreaseQuantityButton, #increaseQuantityButton { background: %1; border: 1px solid %8;"
             u" border-radius: 7px; }"
             u" #decreaseQuantityButton:hover, #increaseQuantityButton:hover { background: %4; }"
             u" #deleteTicketItemButton, #ticketOrderInfoButton { border: none; background: transparent;"
             u" border-radius: 14px; }"
             u" #deleteTicketItemButton:hover, #ticketOrderInfoButton:hover { background: rgba(127, 127, 127, 0.14); }"
             u" #ticketItemPaid { background: rgba(18, 184, 134, 0.14); color: #12B886; border-radius: 12px;"
             u" padding: 3px 12px; font-size: 12px; font-weight: 600; }"_s.arg(
                 surface, border, text, hover, outline, cssColor(disabled),
                 darkFillBorder(palette), cssColor(controlEdge(palette)))
           + panelScrollBarStyleSheet(palette);
}

void styleIconButton(QToolButton &button, char32_t symbol, const QColor &color, int size, int iconSize)
{
    button.setIcon(cachedIcon(symbol, color));
    button.setIconSize(QSize(iconSize, iconSize));
    button.setFixedSize(size, size);
    // Half the size as radius gives a round hover ground: 36 becomes 18. The sheet is the button's
    // own because the header buttons stand outside the ticket panel and its sheet does not reach
    // them.
    button.setStyleSheet(u"QToolButton { border: none; border-radius: %1px; background: transparent; }"
                         u" QToolButton:hover { background: rgba(127, 127, 127, 0.14); }"_s.arg(size / 2));
}

// The same look as the QPushButton rule of ticketPanelStyle(), for a button outside that panel. A
// change to one of them needs the same change in the other to keep the buttons alike.
QString outlinedButtonStyle(const PanelPalette &palette)
{
    QColor disabled = palette.mutedText();
    disabled.setAlphaF(0.45);
    return u"QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 7px; padding: 0 14px;"
           u" font-weight: 400; }"
           u" QPushButton:hover { background: %4; }"
           u" QPushButton:disabled { color: %5; border-color: %5; }"_s.arg(
               cssColor(palette.surface()), cssColor(palette.text()),
               cssColor(palette.isDark() ? controlEdge(palette) : QColor(0xFF111314)), cssColor(palette.hover()),
               cssColor(disabled));
}

QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // QLabel otherwise guesses whether its text is rich text. Product data and order codes pass
    // through here, and one containing markup characters has to appear as typed.
    label->setTextFormat(Qt::PlainText);
    setLabelStyle(*label, font, color);
    return label;
}

ElidedLabel *elidedLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new ElidedLabel(text, parent);
    setLabelStyle(*label, font, color);
    return label;
}

// The small built-in catalogue of the demonstration.
TicketSnapshot demoSnapshot(const TablePreview &table)
{
    // The snapshot starts with neither lines nor an order; demoTotals() creates the order once a
    // line exists. The two empty tables carry negative ids, which keeps them apart from tables
    // with an id of 1 or more.
    TicketSnapshot snapshot;
    snapshot.table = TicketTable{table.id, table.name, table.capacity, 0};
    snapshot.emptyTables = {EmptyRestaurantTable{-1, u"Masa 2"_s}, EmptyRestaurantTable{-2, u"Masa 3"_s}};
    snapshot.catalog.categories = {TicketCategory{1, u"Sıcak İçecekler"_s, 1}, TicketCategory{2, u"Tatlılar"_s, 2}};
    auto product = [](qint64 id, qint64 category, const QString &categoryName, const QString &title, double price) {
        TicketProduct item;
        item.id = id;
        item.categoryId = category;
        item.categoryName = categoryName;
        item.title = title;
        item.price = price;
        return item;
    };
    // The category name is repeated in each product because filteredProducts() compares that text
    // with the chip's title and does not look at categoryId. A spelling that differs from the
    // category list above would leave the product under the "all" chip alone.
    snapshot.catalog.products = {
        product(1, 1, u"Sıcak İçecekler"_s, u"Çay"_s, 20),
        product(2, 1, u"Sıcak İçecekler"_s, u"Türk Kahvesi"_s, 60),
        product(3, 2, u"Tatlılar"_s, u"Künefe"_s, 150),
        product(4, 2, u"Tatlılar"_s, u"Sütlaç"_s, 90),
    };
    return snapshot;
}

} // namespace

namespace ticket_page_detail {

// A product tile: the image over the full width, the category, the title and the price; a click
// anywhere on it adds the product.
class ProductCard : public QFrame {
public:
    // `onTap` may be empty, and the places that call it test for that. The loader is only handed
    // on to the image; no picture is asked for while the card is being constructed.
    ProductCard(const TicketProduct &product, const PanelPalette &palette, NetworkImageLoader *loader,
                std::function<void()> onTap, QWidget *parent)
        : QFrame(parent), onTap_(std::move(onTap))
    {
        setObjectName(u"productCard-"_s + QString::number(product.id));
        setAccessibleName(product.title + u", "_s + money(product.price));
        setAccessibleDescription(u"Adisyona ekler"_s);
        setCursor(Qt::PointingHandCursor);
        ClickControl::install(this, [this] {
            if (onTap_)
                onTap_();
        });
        setFixedHeight(tileHeight);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 12);
        layout->setSpacing(0);

        image_ = new NetworkImage(loader, this);
        image_->setObjectName(u"productImage"_s);
        image_->setFixedHeight(tileImageHeight);
        image_->setFit(NetworkImage::Fit::cover);
        // An automatically filled widget paints its Window colour first, so the palette's hover
        // colour stands behind the picture and its fallback glyph. Setting it through QPalette
        // avoids another style sheet per card.
        image_->setAutoFillBackground(true);
        QPalette imagePalette = image_->palette();
        imagePalette.setColor(QPalette::Window, palette.hover());
        image_->setPalette(imagePalette);
        // An address of blanks counts as none. Such a card shows the plain image glyph and gets an
        // empty QUrl, while the broken-image glyph is kept for cards that do have an address.
        const bool hasAddress = product.imageUrl && !product.imageUrl->trimmed().isEmpty();
        image_->setFallbackText(
            IconFont::glyph(hasAddress ? MaterialSymbol::brokenImage : MaterialSymbol::image), palette.mutedText(),
            IconFont::materialFont(36));
        layout->addWidget(image_);
        url_ = hasAddress ? QUrl(product.imageUrl->trimmed()) : QUrl();

        auto *text = new QVBoxLayout;
        text->setContentsMargins(12, 10, 12, 0);
        text->setSpacing(4);
        text->addWidget(elidedLabel(product.categoryName, panelFont(11, QFont::Normal), palette.mutedText(), this));
        auto *title = elidedLabel(product.title, panelFont(14, QFont::DemiBold), palette.text(), this);
        title->setObjectName(u"productTitle"_s);
        text->addWidget(title);
        // Takes up the spare height between title and price, so the prices of a row of cards line
        // up at the bottom.
        text->addStretch(1);
        text->addWidget(textLabel(money(product.price), panelFont(15, QFont::Bold), palette.text(), this));
        layout->addLayout(text, 1);
    }

    NetworkImage *image() const { return image_; }

protected:
    void showEvent(QShowEvent *event) override
    {
        QFrame::showEvent(event);
        // Asked for once the tile has its size, so the image comes at the size it is shown.
        if (!requested_) {
            // A card is shown again whenever its tab comes back, and this flag keeps that from
            // requesting the image a second time. ProductGrid does its part by placing new cards
            // before it shows them, so the size is known here.
            requested_ = true;
            image_->setUrl(url_);
        }
    }
    // An ignored press would travel on to the parent, and the release would then go there too.
    // Accepting it makes this card the receiver of the release below.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The click counts on release and inside the card: a press that is dragged off the card
        // before letting go adds nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
            onTap_();
    }

private:
    std::function<void()> onTap_;
    NetworkImage *image_ = nullptr;
    QUrl url_;
    bool requested_ = false;
};

// The tiles in 4, 3 or 2 columns by the grid's own width, 14 apart, each 230 high; its height
// follows its width.
class ProductGrid : public QWidget {
public:
    explicit ProductGrid(QWidget *parent) : QWidget(parent)
    {
        setObjectName(u"productGrid"_s);
        ClickControl::makeGroup(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Layouts ask heightForWidth() only of a widget whose size policy carries this flag.
        // Without it the grid would be given the height of its size hint, whatever number of
        // columns fits.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // `count` tiles made by `make`: the first rows now, the rest in batches after the first frame.
    void setTiles(int count, std::function<QWidget *(int)> make)
    {
        for (QWidget *tile : tiles_)
            retire(tile);
        tiles_.clear();
        count_ = count;
        make_ = std::move(make);
        // Invalidates the batches still queued for the previous tiles: addBatch() compares the
        // number it was started with and returns. `make` is stored because the later batches call
        // it after setTiles() has returned, so what it captures must remain valid until then.
        ++generation_;
        addBatch(generation_);
        updateGeometry();
    }
    const QList<QWidget *> &tiles() const { return tiles_; }

    int columns() const { return TicketPage::gridColumnsFor(width()); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // With no tiles the formula below would give 0 rows and a height of -14, the gap counted
        // once too few.
        if (count_ == 0)
            return 0;
        const int columns = TicketPage::gridColumnsFor(width);
        // Rounds up to whole rows. Nine tiles in 4 columns give (9 + 3) / 4 = 3 rows, hence 3 *
        // 230 + 2 * 14 = 718. arrange() uses the same gap and height, and the last row would be
        // cut off if the two disagreed.
        const int rows = (count_ + columns - 1) / columns;
        return rows * tileHeight + (rows - 1) * gridGap;
    }
    // Before the first layout the grid has no useful width, so 480 stands in, which means 2
    // columns.
    QSize sizeHint() const override { return {480, heightForWidth(width() > 0 ? width() : 480)}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        arrange();
    }

private:
    static constexpr int tileBatch = 16;

    void addBatch(quint64 generation)
    {
        if (generation != generation_)
            return;
        // The tiles already made mark where to go on. For 40 tiles the batches are 0 to 15, 16 to
        // 31 and 32 to 39; setTiles() empties the list first, so a new set starts at 0.
        const int from = int(tiles_.size());
        const int to = qMin(count_, from + tileBatch);
        for (int i = from; i < to; ++i) {
            QWidget *tile = make_(i);
            tile->setParent(this);
            tiles_.append(tile);
        }
        // Placed before they are shown: ProductCard asks for its image in its first show event and
        // needs its final size by then.
        arrange();
        for (int i = from; i < to; ++i)
            tiles_[i]->show();
        // The grid is the timer's context, so a batch still waiting is dropped when the grid is
        // destroyed.
        if (to < count_)
            QTimer::singleShot(0, this, [this, generation] { addBatch(generation); });
    }

    void arrange()
    {
        const int columns = TicketPage::gridColumnsFor(width());
        // What is left after the gaps is shared out in whole pixels. At a width of 700 with 4
        // columns this is (700 - 42) / 4 = 164, and the 2 pixels over stay empty at the right. A
        // grid narrower than its gaps would come out negative, hence the lower limit of 0.
        const int tileWidth = qMax(0, (width() - (columns - 1) * gridGap) / columns);
        for (int i = 0; i < tiles_.size(); ++i) {
            const int row = i / columns;
            const int column = i % columns;
            tiles_[i]->setGeometry(column * (tileWidth + gridGap), row * (tileHeight + gridGap), tileWidth,
                                   tileHeight);
        }
    }

    QList<QWidget *> tiles_;
    int count_ = 0;
    std::function<QWidget *(int)> make_;
    quint64 generation_ = 0;
};

// Arrows either side of a sideways scrolling row of category chips, with an always visible scroll
// bar; the mouse wheel over the bar scrolls it sideways.
class CategoryBar : public QWidget {
public:
    // The bar moves and selects nothing by itself. Both callbacks are called without a test, so
    // they must be set; TicketPage animates the scrolling in one and filters the products in the
    // other, then calls setCategories() with the new selection.
    CategoryBar(std::function<void(int)> scrollBy, std::function<void(const QString &)> choose, QWidget *parent)
        : QWidget(parent), scrollBy_(std::move(scrollBy)), choose_(std::move(choose))
    {
        setObjectName(u"categoryBar"_s);
        setFixedHeight(categoryBarHeight);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        left_ = iconButton(u"categoryScrollLeft"_s, QString(), this);
        right_ = iconButton(u"categoryScrollRight"_s, QString(), this);
        left_->setAccessibleName(u"Kategorileri sola kaydır"_s);
        right_->setAccessibleName(u"Kategorileri sağa kaydır"_s);
        scroll_ = new QScrollArea(this);
        scroll_->setObjectName(u"categoryScroll"_s);
        scroll_->setFocusPolicy(Qt::NoFocus); // Tab goes to the controls it holds
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setWidgetResizable(true);
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroll_->horizontalScrollBar()->setObjectName(u"categoryScrollbar"_s);
        // A wheel turn over a chip is passed up to the viewport, as buttons do not use it.
        // Filtering the viewport and the scroll bar therefore covers the whole row.
        scroll_->viewport()->installEventFilter(this);
        scroll_->horizontalScrollBar()->installEventFilter(this);
        row_ = new QWidget;
        row_->setObjectName(u"categoryChips"_s);
        rowLayout_ = new QHBoxLayout(row_);
        rowLayout_->setContentsMargins(0, 2, 0, 2);
        rowLayout_->setSpacing(8);
        rowLayout_->addStretch(1);
        scroll_->setWidget(row_);
        layout->addWidget(left_, 0, Qt::AlignTop);
        layout->addWidget(scroll_, 1);
        layout->addWidget(right_, 0, Qt::AlignTop);
        connect(left_, &QToolButton::clicked, this, [this] { scrollBy_(-TicketPage::categoryScrollStep); });
        connect(right_, &QToolButton::clicked, this, [this] { scrollBy_(TicketPage::categoryScrollStep); });
    }

    QScrollBar *scrollBar() const { return scroll_->horizontalScrollBar(); }

    void setCategories(const QStringList &categories, const QString &selected, const PanelPalette &palette)
    {
        const QString chipStyle = panelChipStyleSheet(palette);
        // The list handed in begins with the "all" entry and so differs from the empty initial
        // one, which makes the first call build the chips. Later calls rebuild them for other
        // names or another palette; a mere change of selection skips to the loop below and keeps
        // the chips.
        if (categories != categories_ || !(palette == palette_)) {
            categories_ = categories;
            palette_ = palette;
            const int offset = scrollBar()->value();
            for (QPushButton *chip : chips_)
                retire(chip);
            chips_.clear();
            for (const QString &category : categories) {
                auto *chip = new QPushButton(category, row_);
                chip->setObjectName(u"categoryChip"_s);
                chip->setCheckable(true);
                chip->setCursor(Qt::PointingHandCursor);
                chip->setFocusPolicy(Qt::TabFocus);
                chip->setFixedHeight(32);
                // Styled before it joins the row: a chip made while its tab is hidden has never been
                // shown, and a later restyle would not reach the row's layout, which then kept the
                // unstyled button's narrower width once the tab came back.
                chip->setStyleSheet(chipStyle);
                connect(chip, &QPushButton::clicked, this, [this, category] { choose_(category); });
                // The retired chips left the layout when they lost their parent, so the number of
                // new chips is the next free index. Inserting there keeps the stretch last and the
                // chips to the left.
                rowLayout_->insertWidget(int(chips_.size()), chip);
                chips_.append(chip);
            }
            styleArrows();
            // Gives the row its new width now, so the scroll position put back next has a range to
            // land in. A position beyond the new end is limited by the scroll bar.
            row_->adjustSize();
            scrollBar()->setValue(offset);
        }
        for (QPushButton *chip : chips_) {
            if (chip->styleSheet() != chipStyle)
                chip->setStyleSheet(chipStyle);
            // A checkable button flips its own state on a click, so pressing the selected chip
            // again would switch it off. Setting the state from `selected` on each call puts that
            // right and also clears the chip chosen before.
            chip->setChecked(chip->text() == selected);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Wheel) {
            auto *wheel = static_cast<QWheelEvent *>(event);
            // Touchpads report pixels, which are used when present; a plain wheel reports an
            // angle, commonly 120 per notch. One notch down gives -120 and scrolls the row 120 to
            // the right.
            const int delta = wheel->pixelDelta().isNull() ? wheel->angleDelta().y() : wheel->pixelDelta().y();
            // A turn towards the user (down) moves the row on to the right.
            scrollBy_(-delta);
            // Handled here for good: passed on, the scroll area would move the bar as well,
            // against the running animation.
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    // Also styles the scroll bar, and reads its colours from `palette_`, which must hold the new
    // palette before the call.
    void styleArrows()
    {
        QColor face = palette_.hover();
        for (QToolButton *arrow : {left_, right_}) {
            arrow->setIcon(IconFont::icon(IconStyle::solid, arrow == left_ ? leftSymbol : rightSymbol, palette_.text()));
            arrow->setIconSize(QSize(14, 14));
            arrow->setFixedSize(arrowSize, arrowSize);
            arrow->setStyleSheet(u"QToolButton { background: %1; border: 1px solid %2; border-radius: 17px; }"_s.arg(
                cssColor(face), cssColor(palette_.border())));
        }
        QColor handle = palette_.mutedText();
        handle.setAlphaF(palette_.isDark() ? 0.45 : 0.5);
        scroll_->setStyleSheet(
            u"QScrollArea, #categoryChips { background: transparent; }"
            u" QScrollBar:horizontal { background: transparent; height: 8px; margin: 0; border: none; }"
            u" QScrollBar::handle:horizontal { background: %1; border-radius: 3px; min-width: 32px; margin: 1px 0; }"
            u" QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
            u" QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: transparent; }"_s.arg(
                cssColor(handle)));
    }

    std::function<void(int)> scrollBy_;
    std::function<void(const QString &)> choose_;
    QToolButton *left_ = nullptr;
    QToolButton *right_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *row_ = nullptr;
    QHBoxLayout *rowLayout_ = nullptr;
    QList<QPushButton *> chips_;
    QStringList categories_;
    PanelPalette palette_{false};
};

// One ticket line: name, total and delete; variant and options; the note beside "−", quantity, "+"
// and "Ödendi" or "Seçenekler". The texts under the name take one line each, cut with an ellipsis.
class TicketItemView : public QWidget {
public:
    // The line calls these without testing them, so decrease, increase and remove have to be set,
    // and edit as well for an unpaid line. They are supplied by appendLineViews(), which guards
    // them against a page that is gone.
    struct Actions {
        std::function<void()> decrease;
        std::function<void()> increase;
        std::function<void()> remove;
        std::function<void()> edit;
    };

    TicketItemView(const TicketItem &item, const PanelPalette &palette, Actions actions, QWidget *parent)
        : QWidget(parent), actions_(std::move(actions))
    {
        // lineViews() and notePanelFocus() recognise a line by this prefix and read the id from
        // what follows its 11 characters. Changing the prefix means changing them too.
        setObjectName(u"ticketItem-"_s + QString::number(item.id));
        auto *layout = new QVBoxLayout(this);
        // Tight enough for two whole lines beside the totals and buttons on a 680-high window.
        layout->setContentsMargins(14, 4, 10, 4);
        layout->setSpacing(0);

        auto *top = new QHBoxLayout;
        top->setSpacing(8);
        auto *name = elidedLabel(item.productName, panelFont(14, QFont::DemiBold), palette.text(), this);
        name->setObjectName(u"ticketItemName"_s);
        top->addWidget(name, 1);
        auto *total = textLabel(money(item.total), panelFont(14, QFont::DemiBold), palette.text(), this);
        total->setObjectName(u"ticketItemTotal"_s);
        top->addWidget(total);
        auto *remove = iconButton(u"deleteTicketItemButton"_s, u"Sil"_s, this);
        remove->setIcon(cachedIcon(deleteSymbol, dangerRed));
        remove->setIconSize(QSize(14, 14));
        remove->setFixedSize(lineButtonSize, lineButtonSize);
        // Each line's buttons name its product, as a screen reader reads them one by one.
        remove->setAccessibleName(item.productName + u" satırını sil"_s);
        // The action may rebuild the panel and so retire this line while the handler still runs.
        // That works because retire() postpones the deletion; an immediate delete would destroy
        // `actions_` in the middle of the call.
        connect(remove, &QToolButton::clicked, this, [this] { actions_.remove(); });
        top->addWidget(remove);
        layout->addLayout(top);

        const QFont small = panelFont(12, QFont::Normal);
        // The variant leads the options.
        QString options = item.optionNames;
        // The Windows line ending goes first, as replacing the bare newline alone would leave its
        // carriage return behind. With the variant "Orta", the options "Sütlü" and "Şekersiz" on
        // two lines become "Orta · Sütlü · Şekersiz", which fits one elided label.
        options.replace(u"\r\n"_s, u" · "_s).replace(u'\n', u" · "_s);
        if (!item.variantName.isEmpty())
            options = options.isEmpty() ? item.variantName : item.variantName + u" · "_s + options;
        if (!options.isEmpty()) {
            auto *label = elidedLabel(options, small, palette.mutedText(), this);
            label->setObjectName(u"ticketItemOptions"_s);
            layout->addWidget(label);
        }

        auto *bottom = new QHBoxLayout;
        bottom->setSpacing(6);
        if (!item.note.isEmpty()) {
            auto *note = elidedLabel(u"Not: "_s + item.note, small, palette.mutedText(), this);
            note->setObjectName(u"ticketItemNote"_s);
            bottom->addWidget(note, 1);
        } else {
            // Stands in for the missing note, so the quantity buttons keep to the right edge with
            // or without one.
            bottom->addStretch(1);
        }
        auto *minus = stepButton(u"decreaseQuantityButton"_s, minusSymbol, palette);
        minus->setAccessibleName(item.productName + u" adedini azalt"_s);
        connect(minus, &QToolButton::clicked, this, [this] { actions_.decrease(); });
        auto *count = textLabel(QString::number(item.quantity), panelFont(14, QFont::DemiBold), palette.text(), this);
        count->setObjectName(u"ticketItemQuantity"_s);
        // Reserves at least 26 pixels, so a narrow one-digit quantity does not draw the two step
        // buttons together.
        count->setMinimumWidth(26);
        count->setAlignment(Qt::AlignCenter);
        auto *plus = stepButton(u"increaseQuantityButton"_s, plusSymbol, palette);
        plus->setAccessibleName(item.productName + u" adedini artır"_s);
        connect(plus, &QToolButton::clicked, this, [this] { actions_.increase(); });
        bottom->addWidget(minus);
        bottom->addWidget(count);
        bottom->addWidget(plus);
        if (item.isPaid) {
            auto *paid = new QLabel(u"Ödendi"_s, this);
            paid->setObjectName(u"ticketItemPaid"_s);
            bottom->addWidget(paid);
        } else {
            auto *edit = new QPushButton(u"Seçenekler"_s, this);
            edit->setObjectName(u"editTicketItemButton"_s);
            edit->setAccessibleName(item.productName + u" seçenekleri"_s);
            edit->setCursor(Qt::PointingHandCursor);
            edit->setFocusPolicy(Qt::TabFocus);
            edit->setFixedHeight(lineButtonSize);
            connect(edit, &QPushButton::clicked, this, [this] { actions_.edit(); });
            bottom->addWidget(edit);
        }
        layout->addLayout(bottom);
    }

private:
    QToolButton *stepButton(const QString &key, char32_t symbol, const PanelPalette &palette)
    {
        auto *button = iconButton(key, QString(), this);
        button->setIcon(cachedIcon(symbol, palette.text()));
        button->setIconSize(QSize(11, 11));
        button->setFixedSize(lineButtonSize, lineButtonSize);
        return button;
    }

    Actions actions_;
};

// The scrolling list of the ticket's lines: never lower than its tallest line, so one whole line
// with its buttons always shows however little room the panel leaves it.
class TicketLinesArea : public QScrollArea {
public:
    explicit TicketLinesArea(QWidget *parent) : QScrollArea(parent) {}

    QSize minimumSizeHint() const override
    {
        // The panel's layout takes its least height from this, and fitStackedPanel() in turn sizes
        // the panel by that. With a tallest line of 58 and no frame the list asks for at least 58.
        const QSize own = QScrollArea::minimumSizeHint();
        return {own.width(), std::max(own.height(), tallest_ + 2 * frameWidth())};
    }

protected:
    // The column of lines asks for a new layout whenever a line comes or changes its height.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // QScrollArea installs itself as event filter on the widget given to setWidget(), which is
        // why no installation is seen here.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            measureLines();
        return QScrollArea::eventFilter(watched, event);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        if (event->size().width() != event->oldSize().width())
            measureLines(); // a wrapped text may take another line at another width
    }

private:
    void measureLines()
    {
        const int tallest = tallestLine();
        // updateGeometry() makes the parent lay out again, which can resize the list and bring the
        // control back here. Reporting only a changed height lets that come to rest.
        if (tallest != tallest_) {
            tallest_ = tallest;
            updateGeometry();
        }
    }

    int tallestLine() const
    {
        if (!widget())
            return 0;
        const int lineWidth = viewport()->width();
        // Stays 0 for an empty column, in which case the scroll area's own minimum decides.
        int tallest = 0;
        // The lines and the dividers between them.
        for (const QWidget *line : widget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            tallest = std::max(tallest, line->hasHeightForWidth() ? line->heightForWidth(lineWidth)
                                                                  : line->sizeHint().height());
        return tallest;
    }

    int tallest_ = 0;
};

} // namespace ticket_page_detail

using ticket_page_detail::CategoryBar;
using ticket_page_detail::ProductCard;
using ticket_page_detail::ProductGrid;
using ticket_page_detail::TicketItemView;
using ticket_page_detail::TicketLinesArea;

// The order in here matters: applyPalette() and refresh() use both panels, the header widgets and
// the animation's bar, so they follow after these are made. The printer controller and the orders
// repository are kept as references and must outlive the page. Either callback may be empty.
TicketPage::TicketPage(const TablePreview &table, const PanelPalette &palette, std::function<void()> onBack,
                       OfflineFirstTicketsRepository &repository, std::function<void()> onChanged,
                       PrinterController &printerController, OrdersRepository &ordersRepository,
                       NetworkImageLoader *imageLoader, QWidget *parent)
    : PanelPage(parent), table_(table), palette_(palette), onBack_(std::move(onBack)), onChanged_(std::move(onChanged)),
      printerController_(printerController), ordersRepository_(ordersRepository), imageLoader_(imageLoader)
{
    setObjectName(u"ticketScreen"_s);
    // The screen picks a layout for any width it is given.
    setMinimumSize(1, 1);
    stack_ = new QStackedLayout(this);

    spinnerView_ = new QWidget(this);
    spinnerView_->setObjectName(u"ticketLoading"_s);
    auto *spinnerLayout = new QVBoxLayout(spinnerView_);
    spinnerLayout->addWidget(new Spinner(36, 3.5, palette_.text(), spinnerView_), 0, Qt::AlignCenter);
    stack_->addWidget(spinnerView_);

    errorView_ = new ErrorRetryView(palette_, ErrorRetryView::ButtonStyle::outlined, this);
    errorView_->setObjectName(u"ticketLoadError"_s);
    connect(errorView_, &ErrorRetryView::retryRequested, this, [this] {
        if (controller_)
            fireAndForget(controller_->load(), "ticket load");
    });
    stack_->addWidget(errorView_);

    content_ = new QWidget(this);
    content_->setObjectName(u"ticketPage"_s);
    content_->setFocusPolicy(Qt::ClickFocus);
    // It holds the focus only while its controls are built anew: read by a name, with no ring.
    content_->setAccessibleName(u"Adisyon ekranı"_s);
    KeyboardFocus::setRingless(content_);
    // applyLayout() casts this layout to QVBoxLayout without checking, so no other kind may be put
    // here.
    new QVBoxLayout(content_);
    stack_->addWidget(content_);

    // Shortcuts of this screen only: they act while the focus is inside it.
    auto *undoKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), content_);
    undoKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(undoKey, &QShortcut::activated, this, [this] { fireAndForget(undo(), "ticket undo"); });
    auto *redoKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), content_);
    redoKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(redoKey, &QShortcut::activated, this, [this] { fireAndForget(redo(), "ticket redo"); });

    buildProductsPanel();
    ticketPanel_ = new QFrame(content_);
    ticketPanel_->setObjectName(u"ticketPanel"_s);
    auto *panelLayout = new QVBoxLayout(ticketPanel_);
    panelLayout->setContentsMargins(0, 0, 0, 0);

    // Moves the scroll bar of the category row value by value; scrollCategories() sets its ends.
    // The bar is looked up on each step and exists already, because buildProductsPanel() ran
    // above.
    categoryAnimation_ = new QVariantAnimation(this);
    categoryAnimation_->setDuration(categoryScrollMs);
    categoryAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(categoryAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { categoryBar_->scrollBar()->setValue(value.toInt()); });

    // Exactly one source is set up: ids from 1 on get a controller, others the demonstration data.
    // Throughout the page an empty `controller_` is the sign for demonstration mode, where `demo_`
    // may then be dereferenced.
    if (table_.id >= 1) {
        controller_ = std::make_unique<TicketController>(repository, table_.id);
        connect(controller_.get(), &TicketController::changed, this, &TicketPage::onControllerChanged);
    } else {
        demo_ = demoSnapshot(table_);
    }
    applyPalette();
    refresh();
    // Loaded once the screen is styled: a ticket read from the cache at once is built a single time,
    // in its colours, rather than built, restyled whole and built again.
    if (controller_)
        fireAndForget(controller_->load(), "ticket load");
}

TicketPage::~TicketPage()
{
    if (controller_) {
        // Cut before dispose(), so a change reported during the shutdown cannot start a refresh of
        // a page that is being destroyed.
        disconnect(controller_.get(), nullptr, this, nullptr);
        controller_->dispose();
    }
}

// The narrow limit is compared with the full width, the side-by-side limit with what remains
// inside the two outer margins. A width equal to a limit belongs to the wider arrangement in both
// cases.
TicketPage::Layout TicketPage::layoutFor(int fullWidth)
{
    if (fullWidth < narrowBelow)
        return Layout::narrow;
    return fullWidth - 2 * outerMargin < sideBySideFrom ? Layout::stacked : Layout::sideBySide;
}

int TicketPage::gridColumnsFor(int gridWidth)
{
    // The limits are inclusive: 680 gives 4 columns, 679 and 500 give 3, and 499 gives 2. The
    // width is the grid's own, so the ticket panel beside it also affects the result.
    if (gridWidth >= 680)
        return 4;
    return gridWidth >= 500 ? 3 : 2;
}

QStringList TicketPage::categories(const TicketCatalog &catalog)
{
    // The "all" entry comes first and is always there, even for an empty catalogue. The titles
    // that follow serve as chip text and, unchanged, as the filter value.
    QStringList list{allCategories};
    for (const TicketCategory &category : catalog.categories)
        list.append(category.title);
    return list;
}

// A product has to pass both tests: its category name equals the chosen one exactly, and its title
// or category name matches the search. "All" and a blank search each switch their test off. In the
// demonstration catalogue "Tatlılar" without a search leaves two of four products.
// rebuildProducts() passes a query that is folded already, so folding twice must not alter it.
QList<TicketProduct> TicketPage::filteredProducts(const TicketCatalog &catalog, const QString &category,
                                                  const QString &search)
{
    // QString's case mapping is the default Unicode one, without Turkish rules.
    const QString query = searchFolded(search.trimmed());
    QList<TicketProduct> shown;
    for (const TicketProduct &product : catalog.products) {
        if (category != allCategories && product.categoryName != category)
            continue;
        if (!query.isEmpty() && !matchesSearch(product.title, query)
            && !matchesSearch(product.categoryName, query))
            continue;
        shown.append(product);
    }
    return shown;
}

// The result points into the controller's or the demonstration's own snapshot and holds just until
// that is replaced. Keep a copy for anything used after a wait or in a later batch. Null means
// that there is nothing to show yet.
const TicketSnapshot *TicketPage::ticket() const
{
    if (controller_)
        return controller_->snapshot() ? &*controller_->snapshot() : nullptr;
    return demo_ ? &*demo_ : nullptr;
}

bool TicketPage::isBusy() const
{
    return controller_ && controller_->isBusy();
}

void TicketPage::onControllerChanged()
{
    refresh();
}

void TicketPage::refresh()
{
    if (controller_) {
        const TicketLoadStatus status = controller_->status();
        // While loading, the spinner replaces the content even if an earlier snapshot exists. In
        // the initial state it shows only when there is no snapshot, and one that is already there
        // goes straight to the content.
        if (status == TicketLoadStatus::loading
            || (!controller_->snapshot() && status == TicketLoadStatus::initial)) {
            stack_->setCurrentWidget(spinnerView_);
            return;
        }
        // An error state hides the content too, with the controller's message or the general load
        // text when it has none. The retry button starts another load.
        if (status == TicketLoadStatus::error) {
            errorView_->setText(controller_->errorMessage().value_or(TicketController::loadFailedText));
            stack_->setCurrentWidget(errorView_);
            return;
        }
    }
    // Needed when data is there before the first resize event. The header and the tabs have to
    // stand before they are filled below.
    if (!layoutBuilt_)
        applyLayout();
    rebuildProducts();
    rebuildTicketPanel();
    updateHeader();
    // Read before the switch, as afterwards the content is the current page in any case.
    const bool wasShown = stack_->currentWidget() == content_;
    stack_->setCurrentWidget(content_);
    // Shown anew, or its focus lost with what was built anew (nowhere, or on the screen outside
    // its content); a control outside the screen (the header's, a dialog's) keeps it.
    QWidget *focused = QApplication::focusWidget();
    // The focus is taken over in three cases: the content has just replaced another page, no
    // widget has the focus, or it lies within the screen but not on a control of the content.
    if (!wasShown || !focused || ((focused == this || isAncestorOf(focused)) && !content_->isAncestorOf(focused)))
        takeFocus();
}

void TicketPage::takeFocus()
{
    // A refresh can come while the page is hidden or shows the spinner. Nothing is focused then;
    // showEvent() and the refresh that brings the content up call this again.
    if (!isVisible() || stack_->currentWidget() != content_)
        return;
    // On its first control, which the keys use at once; on the screen while it has none.
    for (QWidget *control : KeyboardFocus::tabOrder(content_)) {
        // Disabled controls are passed over, for instance the undo button of a ticket without
        // history.
        if (control->isVisible() && control->isEnabled()) {
            control->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    content_->setFocus(Qt::OtherFocusReason);
}

void TicketPage::showEvent(QShowEvent *event)
{
    PanelPage::showEvent(event);
    takeFocus();
}

void TicketPage::resizeEvent(QResizeEvent *event)
{
    PanelPage::resizeEvent(event);
    // The arrangement is rebuilt when a width limit is crossed, or when there is none yet, since
    // that moves both panels. Other resizes leave it alone, apart from the stacked form, where the
    // ticket panel's height depends on the screen's.
    if (!layoutBuilt_ || layoutFor(width()) != layout_)
        applyLayout();
    else if (layout_ == Layout::stacked)
        fitStackedPanel();
}

void TicketPage::fitStackedPanel()
{
    // Scrolled to, the whole panel is in view: its lines, totals and "Ödeme Al" together.
    const QMargins margins = content_->layout()->contentsMargins();
    const int shown = height() - margins.top() - margins.bottom();
    // The visible height and the usual panel height compete and the smaller wins, but never below
    // what the panel's contents need. A page 700 high with margins of 8 and 8 has 684 to offer.
    // minimumSizeHint() is asked because minimumHeight() would return the height fixed by the
    // previous call.
    ticketPanel_->setFixedHeight(std::max(ticketPanel_->minimumSizeHint().height(), std::min(shown, ticketPanelHeight)));
}

void TicketPage::applyLayout()
{
    // Runs the whole change of arrangement: free the panels, drop the old holder, build the new
    // one, then colour and fill it. Nothing of the ticket's data is touched, so the lines survive
    // a resize as they are.
    layout_ = layoutFor(width());
    layoutBuilt_ = true;
    auto *outer = static_cast<QVBoxLayout *>(content_->layout());
    if (layout_ == Layout::narrow)
        outer->setContentsMargins(10, 4, 10, 8);
    else
        outer->setContentsMargins(outerMargin, 8, outerMargin, bottomMargin);

    // The two panels outlive the arrangement that holds them. They go straight to the page: taking
    // the ticket panel out of its scroll area first would make it a window for a moment and restyle
    // every line twice. The scroll area only keeps a guarded pointer to it and goes right after.
    productsPanel_->setParent(content_);
    ticketPanel_->setParent(content_);
    productsPanel_->hide();
    ticketPanel_->hide();
    // The stacked form fixed the height and the side-by-side form the width. Left in place, either
    // would squeeze the panel in the next arrangement.
    ticketPanel_->setMinimumSize(0, 0);
    ticketPanel_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // In the narrow form this is the same object as `arrangement_`, so it is cleared before the
    // deletion; updateHeader() and applyPalette() test it to know whether tabs exist. The panels
    // were given to the page above, otherwise they would be deleted along with their holder.
    tabs_ = nullptr;
    delete arrangement_;

    switch (layout_) {
    case Layout::narrow: {
        setProductsForm(true, false);
        tabs_ = new QTabWidget(content_);
        tabs_->setObjectName(u"mobileTicketTabs"_s);
        tabs_->setDocumentMode(true);
        tabs_->tabBar()->setExpanding(true);
        tabs_->tabBar()->setFocusPolicy(Qt::TabFocus);
        auto *productsTab = new QWidget;
        productsTab->setObjectName(u"mobileProductsTab"_s);
        auto *productsLayout = new QVBoxLayout(productsTab);
        productsLayout->setContentsMargins(0, 8, 0, 0);
        productsLayout->addWidget(productsPanel_);
        auto *ticketTab = new QWidget;
        ticketTab->setObjectName(u"mobileTicketTab"_s);
        auto *ticketLayout = new QVBoxLayout(ticketTab);
        ticketLayout->setContentsMargins(0, 8, 0, 0);
        // The panel fills the tab; where the tab is lower than the panel's least height it scrolls.
        auto *ticketScroll = new QScrollArea(ticketTab);
        ticketScroll->setObjectName(u"mobileTicketScroll"_s);
        ticketScroll->setFrameShape(QFrame::NoFrame);
        ticketScroll->setWidgetResizable(true);
        ticketScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        ticketScroll->setWidget(ticketPanel_);
        ticketLayout->addWidget(ticketScroll);
        // The order counts: updateHeader() writes the number of units into the tab at index 1. The
        // zero in the second title is replaced at the end of this method.
        tabs_->addTab(productsTab, u"Ürünler"_s);
        tabs_->addTab(ticketTab, u"Adisyon (0)"_s);
        arrangement_ = tabs_;
        break;
    }
    case Layout::stacked: {
        // The grid stands at full height in the column here, so one scroll area moves products and
        // ticket together rather than one scrolling inside another.
        setProductsForm(false, true);
        auto *scroll = new QScrollArea(content_);
        scroll->setObjectName(u"ticketStackedScroll"_s);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *column = new QWidget;
        column->setObjectName(u"ticketStackedColumn"_s);
        auto *columnLayout = new QVBoxLayout(column);
        columnLayout->setContentsMargins(0, 0, 0, 0);
        columnLayout->setSpacing(18);
        columnLayout->addWidget(productsPanel_);
        // Uses the margins set at the top of this method, and comes after the old size limits were
        // lifted.
        fitStackedPanel();
        columnLayout->addWidget(ticketPanel_);
        columnLayout->addStretch(1);
        scroll->setWidget(column);
        arrangement_ = scroll;
        break;
    }
    case Layout::sideBySide: {
        setProductsForm(false, false);
        // The row fills the screen; on a screen lower than the ticket panel's least height (a
        // laptop's) it scrolls, so the panel's buttons are never pressed over each other.
        auto *scroll = new QScrollArea(content_);
        scroll->setObjectName(u"ticketSideBySideScroll"_s);
        scroll->setFocusPolicy(Qt::NoFocus); // Tab goes to the controls it holds
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *row = new QWidget;
        row->setObjectName(u"ticketSideBySide"_s);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(20);
        rowLayout->addWidget(productsPanel_, 1);
        // The ticket keeps its width and the products take the rest through their stretch of 1.
        ticketPanel_->setFixedWidth(ticketPanelWidth);
        rowLayout->addWidget(ticketPanel_);
        scroll->setWidget(row);
        arrangement_ = scroll;
        break;
    }
    }
    // Both were hidden explicitly for the move, and a layout does not show such a widget by
    // itself.
    productsPanel_->show();
    ticketPanel_->show();
    content_->layout()->addWidget(arrangement_);
    // The new holder has no style sheet yet, and the title's font size depends on the compact
    // form. updateHeader() then sets the matching title and, with tabs, the unit count.
    applyPalette();
    updateHeader();
}

// Runs once, from the constructor. The QR button and the grid are created here but get their place
// from setProductsForm(), which each arrangement calls before using the panel.
void TicketPage::buildProductsPanel()
{
    productsPanel_ = new QWidget(content_);
    productsPanel_->setObjectName(u"productsPanel"_s);
    productsLayout_ = new QVBoxLayout(productsPanel_);
    productsLayout_->setContentsMargins(0, 0, 0, 0);
    productsLayout_->setSpacing(12);

    headerRow_ = new QWidget(productsPanel_);
    auto *header = new QHBoxLayout(headerRow_);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(6);
    backButton_ = iconButton(u"backToTablesButton"_s, u"Masalara dön"_s, headerRow_);
    // Without a way back the button does nothing; otherwise it goes through leave(), which queues
    // the call.
    connect(backButton_, &QToolButton::clicked, this, [this] {
        if (onBack_)
            leave();
    });
    title_ = new ElidedLabel(QString(), headerRow_);
    title_->setObjectName(u"ticketTitle"_s);
    undoButton_ = iconButton(u"undoTicketButton"_s, u"Geri al (Ctrl+Z)"_s, headerRow_);
    connect(undoButton_, &QToolButton::clicked, this, [this] { fireAndForget(undo(), "ticket undo"); });
    redoButton_ = iconButton(u"redoTicketButton"_s, u"İleri al (Ctrl+Shift+Z)"_s, headerRow_);
    connect(redoButton_, &QToolButton::clicked, this, [this] { fireAndForget(redo(), "ticket redo"); });
    qrButton_ = new QPushButton(qrIdleText, productsPanel_);
    qrButton_->setObjectName(u"ticketQrOrdersButton"_s);
    qrButton_->setCursor(Qt::PointingHandCursor);
    qrButton_->setFocusPolicy(Qt::TabFocus);
    connect(qrButton_, &QPushButton::clicked, this, [this] { fireAndForget(showQrOrders(), "ticket qr orders"); });
    header->addWidget(backButton_);
    header->addWidget(title_, 1);
    header->addWidget(undoButton_);
    header->addWidget(redoButton_);
    productsLayout_->addWidget(headerRow_);

    search_ = new SearchField(u"Ürün adı yazın..."_s, palette_, productsPanel_);
    search_->setObjectName(u"productSearchField"_s);
    // Each keystroke ends up here, and rebuildProducts() drops those that leave the trimmed,
    // folded query as it was, such as a space at the end.
    connect(search_, &QLineEdit::textChanged, this, [this] { rebuildProducts(); });
    productsLayout_->addWidget(search_);

    categoryBar_ = new CategoryBar([this](int delta) { scrollCategories(delta); },
                                   [this](const QString &category) { selectCategory(category); }, productsPanel_);
    productsLayout_->addWidget(categoryBar_);

    grid_ = new ProductGrid(productsPanel_);
    gridScroll_ = new QScrollArea(productsPanel_);
    gridScroll_->setObjectName(u"productGridScroll"_s);
    gridScroll_->setFocusPolicy(Qt::NoFocus); // Tab goes to the controls it holds
    gridScroll_->setFrameShape(QFrame::NoFrame);
    gridScroll_->setWidgetResizable(true);
    gridScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    productsLayout_->addWidget(gridScroll_, 1);
}

void TicketPage::setProductsForm(bool compact, bool shrinkWrap)
{
    compact_ = compact;
    shrinkWrap_ = shrinkWrap;
    auto *header = static_cast<QHBoxLayout *>(headerRow_->layout());
    // One of the two layouts holds the button, or neither on the first call. Removing a widget
    // from a layout that does not hold it has no effect, so both are asked without a test.
    header->removeWidget(qrButton_);
    productsLayout_->removeWidget(qrButton_);
    if (compact) {
        // Index 1 lies between the header row and the search field, giving the button a row of its
        // own where the header is too narrow.
        productsLayout_->insertWidget(1, qrButton_);
    } else {
        header->addWidget(qrButton_);
    }

    if (shrinkWrap) {
        // The scroll area made the grid fill its ground (in the application's light window colour);
        // standing on the panel, it shows the page through.
        if (gridScroll_->widget() == grid_) {
            // Hands the grid back without deleting it. It has no parent for a moment, until the
            // layout below takes it into the products panel.
            gridScroll_->takeWidget();
            grid_->setAutoFillBackground(false);
        }
        gridScroll_->hide();
        productsLayout_->addWidget(grid_);
    } else {
        // Leaves the panel's layout before the scroll area becomes the owner. The following test
        // avoids giving the area a widget it already has, as happens between the narrow and the
        // side-by-side form.
        productsLayout_->removeWidget(grid_);
        if (gridScroll_->widget() != grid_)
            gridScroll_->setWidget(grid_);
        gridScroll_->show();
    }
    // Changing its parent hides a widget, so the grid is shown again in either form.
    grid_->show();
}

void TicketPage::rebuildProducts()
{
    const TicketSnapshot *shown = ticket();
    if (!shown)
        return;
    categoryBar_->setCategories(categories(shown->catalog), selectedCategory_, palette_);
    // Tiles are made again only when what they show changed.
    const QString query = searchFolded(search_->text().trimmed());
    // refresh() passes here after each ticket change, and most of those leave the catalogue as it
    // was. Stopping early keeps the tiles, their loaded images and the scroll position. The
    // palette is compared too, because a card takes its colours when it is made.
    if (productsBuilt_ && shownCatalog_ == shown->catalog && shownCategory_ == selectedCategory_
        && shownQuery_ == query && shownPalette_ == palette_)
        return;
    productsBuilt_ = true;
    shownCatalog_ = shown->catalog;
    shownCategory_ = selectedCategory_;
    shownQuery_ = query;
    shownPalette_ = palette_;
    const QList<TicketProduct> products = filteredProducts(shown->catalog, selectedCategory_, query);
    QPointer<TicketPage> self(this);
    // The grid keeps this function for its later batches, so the product list is captured by
    // value. It runs from a child of the page, which therefore still exists; a tap is guarded
    // separately. The cards are made without a parent, which addBatch() gives them.
    grid_->setTiles(int(products.size()), [self, products](int i) -> QWidget * {
        const TicketProduct product = products.at(i);
        return new ProductCard(product, self->palette_, self->imageLoader_, [self, product] {
            if (self)
                fireAndForget(self->addProduct(product), "ticket add");
        }, nullptr);
    });
}

void TicketPage::selectCategory(const QString &category)
{
    selectedCategory_ = category;
    rebuildProducts();
}

void TicketPage::scrollCategories(int delta)
{
    QScrollBar *bar = categoryBar_->scrollBar();
    if (!bar)
        return;
    // Starts from where the bar is now, even in the middle of an animation, and stops at the ends:
    // from 350 with a maximum of 400, a step of 120 leads to 400.
    const int target = qBound(bar->minimum(), bar->value() + delta, bar->maximum());
    // Stopped before the ends are changed, so the running animation does not jump to a value
    // computed from the new ones.
    categoryAnimation_->stop();
    categoryAnimation_->setStartValue(bar->value());
    categoryAnimation_->setEndValue(target);
    categoryAnimation_->start();
}

void TicketPage::updateHeader()
{
    const QString name = turkishUpper(table_.displayName());
    title_->setText(compact_ ? name : name + u" Adisyonu"_s);
    // In demonstration mode there is no controller, so undo, redo and the QR orders stay disabled.
    undoButton_->setEnabled(controller_ && controller_->canUndo());
    redoButton_->setEnabled(controller_ && controller_->canRedo());
    qrButton_->setText(loadingQrOrders_ ? qrLoadingText : qrIdleText);
    BusyControl::setEnabled(qrButton_, controller_ && !loadingQrOrders_ && !controller_->isBusy());
    if (tabs_) {
        qint64 units = 0;
        if (const TicketSnapshot *shown = ticket()) {
            // Counts units, not lines: two teas and one dessert are shown as 3, though they take
            // two lines.
            for (const TicketItem &line : shown->items)
                units += line.quantity;
        }
        tabs_->setTabText(1, u"Adisyon ("_s + QString::number(units) + u')');
    }
}

void TicketPage::rebuildTicketPanel()
{
    const TicketSnapshot *shown = ticket();
    if (!shown)
        return;
    // A copy, as the pointer refers to the controller's snapshot. `order` refers into the copy and
    // is valid to the end of the method, whatever the widgets built meanwhile set off.
    const TicketSnapshot snapshot = *shown;
    const std::optional<TicketOrder> &order = snapshot.order;

    // The lines' scroll position stays over a rebuild.
    int linesOffset = 0;
    // Has to come before the old body is retired: once that is hidden, Qt has passed the focus on,
    // and the control that had it can no longer be named.
    notePanelFocus();
    if (ticketBody_) {
        if (auto *old = ticketBody_->findChild<QScrollArea *>(u"ticketLines"_s))
            linesOffset = old->verticalScrollBar()->value();
        // The click that led to this rebuild may come from a button in the old body, which must
        // last until its handler returns.
        retire(ticketBody_);
    }

    auto *body = new QWidget(ticketPanel_);
    ticketBody_ = body;
    body->setObjectName(u"ticketPanelBody"_s);
    ticketPanel_->layout()->addWidget(body);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 10, 0, 8);
    layout->setSpacing(0);

    // Heading.
    auto *heading = new QHBoxLayout;
    heading->setContentsMargins(18, 0, 12, 6);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(textLabel(u"Adisyon Kalemleri"_s, panelFont(17, QFont::DemiBold), palette_.text(), body));
    auto *code = textLabel(order ? order->orderCode : u"Henüz açılmadı"_s, panelFont(12, QFont::Normal),
                           palette_.mutedText(), body);
    code->setObjectName(u"ticketOrderCode"_s);
    titles->addWidget(code);
    heading->addLayout(titles, 1);
    if (order && controller_) {
        auto *edit = iconButton(u"ticketOrderInfoButton"_s, u"Adisyon bilgileri"_s, body);
        edit->setIcon(cachedIcon(editSymbol, palette_.text()));
        edit->setIconSize(QSize(15, 15));
        edit->setFixedSize(34, 34);
        connect(edit, &QToolButton::clicked, this, [this] { openOrderInfo(); });
        heading->addWidget(edit, 0, Qt::AlignTop);
    }
    layout->addLayout(heading);
    auto divider = [&] {
        auto *line = new QFrame(body);
        line->setObjectName(u"ticketLineDivider"_s);
        line->setFixedHeight(1);
        return line;
    };
    layout->addWidget(divider());

    // Lines.
    linesComplete_ = true;
    if (snapshot.items.isEmpty()) {
        auto *hint = textLabel(u"Bir ürüne tıklayarak doğrudan ekleyin."_s, panelFont(13, QFont::Normal),
                               palette_.mutedText(), body);
        hint->setObjectName(u"emptyTicketHint"_s);
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
        layout->addWidget(hint, 1);
    } else {
        auto *scroll = new TicketLinesArea(body);
        scroll->setObjectName(u"ticketLines"_s);
        scroll->setFocusPolicy(Qt::NoFocus); // Tab goes to the controls it holds
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The column goes into the scroll area before its lines are made: moving a filled column
        // there would restyle every line again.
        auto *column = new QWidget;
        column->setObjectName(u"ticketLinesColumn"_s);
        scroll->setWidget(column);
        auto *lines = new QVBoxLayout(column);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(0);
        // Stays the last item and pushes a short list to the top; the lines are inserted in front
        // of it.
        lines->addStretch(1);
        layout->addWidget(scroll, 1);
        // The first lines now, the rest in batches after the first frame: a long ticket opens at once.
        appendLineViews(column, snapshot.items, 0, ++linesGeneration_, linesOffset);
    }
    layout->addWidget(divider());

    // Sums.
    auto *sums = new QVBoxLayout;
    sums->setContentsMargins(18, 6, 18, 6);
    sums->setSpacing(2);
    auto summary = [&](const QString &label, const QString &key, double amount, bool grand) {
        auto *row = new QHBoxLayout;
        const QFont font = panelFont(grand ? 17 : 13, grand ? QFont::Bold : QFont::Normal);
        row->addWidget(textLabel(label, font, grand ? palette_.text() : palette_.mutedText(), body));
        row->addStretch(1);
        auto *value = textLabel(money(amount), font, palette_.text(), body);
        value->setObjectName(key);
        SnackBar::keepClearOf(value); // staff read the amounts while a message shows
        row->addWidget(value);
        sums->addLayout(row);
    };
    // Without an order the five sums show zero rather than disappear, so the panel keeps its
    // height when the first product opens one.
    summary(u"Ara Toplam"_s, u"ticketSubtotal"_s, order ? order->subtotal : 0, false);
    summary(u"İndirim"_s, u"ticketDiscount"_s, order ? order->discountTotal : 0, false);
    summary(u"Ödenen"_s, u"ticketPaid"_s, order ? order->paidTotal : 0, false);
    summary(u"Kalan"_s, u"ticketRemaining"_s, order ? order->remaining : 0, false);
    summary(u"Genel Toplam"_s, u"ticketTotal"_s, order ? order->total : 0, true);
    layout->addLayout(sums);

    // Buttons.
    // "Ödeme Al" on a row of its own, the others two to a row, so the lines keep the room.
    auto *buttons = new QVBoxLayout;
    buttons->setContentsMargins(18, 0, 18, 0);
    buttons->setSpacing(6);
    // A button's look comes from its object name through the panel's style sheet, where
    // "paymentButton" and "closeTicketButton" have the dark ground. The lines created here carry
    // no colours of their own.
    auto makeButton = [&](const QString &text, const QString &key, bool filled) {
        auto *button = new QPushButton(text, body);
        if (!key.isEmpty())
            button->setObjectName(key);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::TabFocus);
        Q_UNUSED(filled);
        button->setFixedHeight(42);
        return button;
    };
    const bool hasLines = !snapshot.items.isEmpty();
    auto *pay = makeButton(!order && !hasLines ? u"Adisyonu Oluştur"_s : u"Ödeme Al"_s, u"paymentButton"_s, true);
    pay->setFixedHeight(46);
    // Payment needs something left to pay, and "Adisyonu Kapat" below needs the opposite. With 80
    // remaining the first is enabled, with 0 the second, and never both.
    pay->setEnabled(order && order->remaining > 0);
    ClickOnce::connectAction(pay, this, [this] { openPayment(); });
    buttons->addWidget(pay);
    auto *saveAndPrint = new QHBoxLayout;
    saveAndPrint->setSpacing(8);
    if (hasLines) {
        auto *save = makeButton(u"Adisyonu Kaydet"_s, u"saveTicketButton"_s, false);
        BusyControl::setEnabled(save, !isBusy());
        ClickOnce::connectAction(save, this, [this] { saveTicket(); });
        saveAndPrint->addWidget(save, 1);
    }
    if (order) {
        auto *print = makeButton(u"Fiş Yazdır"_s, u"printCurrentTicketButton"_s, false);
        BusyControl::setEnabled(print, !printerController_.printing());
        ClickOnce::connect(print, this, [this] { return printCurrentTicket(); }, "ticket print");
        saveAndPrint->addWidget(print, 1);
    }
    buttons->addLayout(saveAndPrint);
    if (order) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        auto *move = makeButton(u"Masayı Taşı"_s, u"moveTableButton"_s, false);
        move->setEnabled(!snapshot.emptyTables.isEmpty());
        ClickOnce::connectAction(move, this, [this] { openMoveTable(); });
        auto *close = makeButton(u"Adisyonu Kapat"_s, u"closeTicketButton"_s, true);
        close->setEnabled(order->remaining <= 0);
        ClickOnce::connect(close, this, [this] { return closeTicket(); }, "ticket close");
        row->addWidget(move, 1);
        row->addWidget(close, 1);
        buttons->addLayout(row);
    }
    // The busy bar's room is kept while no operation runs, so the buttons above never move.
    if (isBusy()) {
        auto *progress = new ProgressLine(busyBarHeight, body);
        progress->setObjectName(u"ticketBusyProgress"_s);
        progress->setColors(palette_.accent());
        buttons->addWidget(progress);
    } else {
        auto *room = new QWidget(body);
        room->setObjectName(u"ticketBusyRoom"_s);
        room->setFixedHeight(busyBarHeight);
        buttons->addWidget(room);
    }
    layout->addLayout(buttons);
    if (!panelFocus_.control.isEmpty() && ticketPanel_->isVisible()) {
        body->show(); // at once rather than from the layout's posted show, so it can take the focus
        // Covers the first batch of lines. If the wanted line comes in a later one, the note is
        // kept and appendLineViews() tries again.
        restorePanelFocus();
    }
}

namespace {

// The lines of the ticket panel `body`, in the order they are shown.
QList<QWidget *> lineViews(const QWidget *body)
{
    // Empty when the ticket has no lines, as the column then does not exist. Children are listed
    // in the order they were created, which is the shown order because lines are only appended;
    // the dividers are left out by name.
    QList<QWidget *> lines;
    const QWidget *column = body ? body->findChild<QWidget *>(u"ticketLinesColumn"_s) : nullptr;
    if (!column)
        return lines;
    for (QWidget *child : column->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->objectName().startsWith(u"ticketItem-"))
            lines << child;
    }
    return lines;
}

bool canTakeFocus(const QWidget *widget)
{
    // Visibility is part of the test because Qt does not give the focus to a hidden widget at
    // once. A line just added must have been shown before it is asked for.
    return widget && widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
}

} // namespace

void TicketPage::notePanelFocus()
{
    QWidget *focused = QApplication::focusWidget();
    if (!ticketBody_ || !focused || !ticketBody_->isAncestorOf(focused))
        return; // a focus still waiting from an earlier rebuild is kept
    // The control's name alone is enough outside the lines. Inside them each line has buttons of
    // the same names, so the loop adds the line's id and its position; -1 stands for "not in a
    // line".
    panelFocus_ = {focused->objectName(), -1, -1};
    const QList<QWidget *> lines = lineViews(ticketBody_);
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i)->isAncestorOf(focused)) {
            // Cuts off the 11 characters of "ticketItem-", so "ticketItem-42" yields 42.
            panelFocus_.line = lines.at(i)->objectName().mid(11).toLongLong();
            panelFocus_.index = i;
        }
    }
    // Held by the screen while the old panel goes: hidden, its control would pass the focus on.
    content_->setFocus(Qt::OtherFocusReason);
}

void TicketPage::restorePanelFocus()
{
    if (panelFocus_.control.isEmpty() || !ticketBody_)
        return;
    if (QApplication::focusWidget() != content_) {
        panelFocus_ = {}; // the user has moved the focus meanwhile: it stays there
        return;
    }
    QWidget *target = nullptr;
    // A control outside the lines, such as the payment button, is found again by its name, as the
    // new body uses the same names.
    if (panelFocus_.line < 0) {
        target = ticketBody_->findChild<QWidget *>(panelFocus_.control);
    } else {
        const QList<QWidget *> lines = lineViews(ticketBody_);
        QWidget *line = ticketBody_->findChild<QWidget *>(u"ticketItem-"_s + QString::number(panelFocus_.line));
        // The id is tried first, so a line keeps the focus wherever it now stands. If the second
        // of three lines was deleted, index 1 holds the former third and its button is taken. If
        // the last was deleted, the index is past the end and the new last line serves.
        if (!line && panelFocus_.index < lines.size())
            line = lines.at(panelFocus_.index); // the line that took its place
        else if (!line && linesComplete_ && !lines.isEmpty())
            line = lines.constLast();
        if (!line && !linesComplete_)
            return; // not built yet: a later batch gives it
        target = line ? line->findChild<QWidget *>(panelFocus_.control) : nullptr;
    }
    // The control may belong to a line still to be built, so the note is kept for the next batch.
    // Giving up here would send the focus to the panel's first control too early.
    if (!canTakeFocus(target) && !linesComplete_)
        return;
    if (!canTakeFocus(target)) {
        // Gone with nothing in its place (the last line, a button no longer offered): the panel's
        // first control.
        target = nullptr;
        for (QWidget *control : KeyboardFocus::tabOrder(ticketBody_)) {
            if (canTakeFocus(control)) {
                target = control;
                break;
            }
        }
    }
    // Cleared whether or not a target was found, so a later batch does not move the focus again.
    panelFocus_ = {};
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

void TicketPage::appendLineViews(QPointer<QWidget> column, QList<TicketItem> items, int from, quint64 generation,
                                 int offset)
{
    // Batches outlive the panel they were queued for. A deleted column or a newer generation ends
    // the chain here, and no later batch is scheduled.
    if (!column || generation != linesGeneration_)
        return;
    auto *lines = static_cast<QVBoxLayout *>(column->layout());
    // The end is exclusive and never beyond the list, so the last batch may be short.
    const int to = qMin(int(items.size()), from + lineBatch);
    QPointer<TicketPage> self(this);
    for (int i = from; i < to; ++i) {
        const TicketItem item = items.at(i);
        const int at = lines->count() - 1; // before the closing stretch
        // A divider goes before each line except the very first. Testing the index in the whole
        // list, not in the batch, also puts one between two batches.
        if (i > 0) {
            auto *line = new QFrame(column);
            line->setObjectName(u"ticketLineDivider"_s);
            line->setFixedHeight(1);
            lines->insertWidget(at, line);
        }
        TicketItemView::Actions actions;
        // The actions hold a copy of the item as it was when the line was built, so the quantity
        // asked for is relative to the number shown: a line showing 3 asks for 2 or 4. The rebuild
        // after a change makes new lines with new copies.
        actions.decrease = [self, item] {
            if (self)
                fireAndForget(self->changeQuantity(item, item.quantity - 1), "ticket quantity");
        };
        actions.increase = [self, item] {
            if (self)
                fireAndForget(self->changeQuantity(item, item.quantity + 1), "ticket quantity");
        };
        actions.remove = [self, item] {
            if (self)
                fireAndForget(self->deleteItem(item), "ticket delete");
        };
        actions.edit = [self, item] {
            if (self)
                self->editItem(item);
        };
        auto *view = new TicketItemView(item, palette_, std::move(actions), column);
        lines->insertWidget(lines->count() - 1, view);
        // Shown directly rather than by the layout's posted call, because restorePanelFocus()
        // below accepts only visible controls.
        if (column->isVisible())
            view->show();
    }
    // A scroll area puts its widget inside a viewport, so the area is the column's grandparent.
    auto *scroll = qobject_cast<QScrollArea *>(column->parentWidget() ? column->parentWidget()->parentWidget() : nullptr);
    linesComplete_ = to >= items.size();
    // The first batch is left out since its body is not shown yet; rebuildTicketPanel() restores
    // the focus itself after showing it.
    if (from > 0)
        restorePanelFocus();
    if (to < items.size()) {
        // The next batch begins where this one ended and carries the saved scroll offset along
        // until the last one uses it.
        QTimer::singleShot(0, this, [this, column, items, to, generation, offset] {
            appendLineViews(column, items, to, generation, offset);
        });
    } else if (offset > 0 && scroll) {
        // Done after the last batch, and posted so that the layout can first extend the bar's
        // range; with fewer lines the bar would cut the offset short. The scroll area is the
        // timer's context, which drops the call if the area is gone.
        QTimer::singleShot(0, scroll, [scroll, offset] { scroll->verticalScrollBar()->setValue(offset); });
    }
}

// Two steps are needed: applyPalette() recolours what stands, while cards and ticket lines take
// their colours at creation and are made anew by refresh().
void TicketPage::setPanelPalette(const PanelPalette &palette)
{
    palette_ = palette;
    applyPalette();
    refresh();
}

void TicketPage::applyPalette()
{
    errorView_->setPanelPalette(palette_);
    if (auto *spinner = spinnerView_->findChild<Spinner *>())
        spinner->setColor(palette_.text());
    search_->setPanelPalette(palette_);
    styleIconButton(*backButton_, backSymbol, palette_.text(), 36, 16);
    styleIconButton(*undoButton_, undoSymbol, palette_.text(), 36, 15);
    styleIconButton(*redoButton_, redoSymbol, palette_.text(), 36, 15);
    setLabelStyle(*title_, panelFont(compact_ ? 18 : 22, QFont::Bold), palette_.text());
    applyTableSecondaryActionButtonStyle(qrButton_);
    qrButton_->setIcon(IconFont::icon(IconStyle::solid, qrSymbol, palette_.text()));
    qrButton_->setStyleSheet(outlinedButtonStyle(palette_));
    // Given again: replacing the tables' style sheet, whose rule held the height, drops it.
    qrButton_->setFixedHeight(42);
    // As wide as its longer text, so the arrows beside it stay put while the orders load.
    const QString qrText = qrButton_->text();
    int qrWidth = 0;
    // The button measures its current text only, so both texts are set in turn and the larger
    // width is kept; the text it had is put back afterwards. The font and padding come from the
    // sheet set above, which is why the measuring comes after it.
    for (const QString &text : {qrIdleText, qrLoadingText}) {
        qrButton_->setText(text);
        qrWidth = std::max(qrWidth, qrButton_->sizeHint().width());
    }
    qrButton_->setText(qrText);
    qrButton_->setMinimumWidth(qrWidth);
    ticketPanel_->setStyleSheet(ticketPanelStyle(palette_));
    gridScroll_->setStyleSheet(u"QScrollArea, #productGrid { background: transparent; }"_s
                                + panelScrollBarStyleSheet(palette_));
    // The tiles, wherever the grid stands.
    productsPanel_->setStyleSheet(u"#productGrid > QFrame { background: %1; border: 1px solid %2; border-radius: 10px; }"_s.arg(
        cssColor(palette_.surface()), cssColor(palette_.border())));
    // Holds for the stacked and side-by-side forms. With tabs, or before the first arrangement,
    // the cast gives null and the block is skipped.
    if (auto *scrolled = qobject_cast<QScrollArea *>(arrangement_.data())) {
        scrolled->setStyleSheet(u"QScrollArea, #ticketStackedColumn, #ticketSideBySide { background: transparent; }"_s
                                + panelScrollBarStyleSheet(palette_));
    }
    if (tabs_) {
        // The ticket tab's scroll area is styled by the tabs' sheet: a sheet of its own would restyle
        // the whole ticket panel once more and stand between every line and the sheets above it.
        tabs_->setStyleSheet(
            u"QTabWidget::pane { border: none; } QTabBar { background: transparent; }"
            u" QTabBar::tab { height: 44px; background: transparent; color: %1; border: none;"
            u" border-bottom: 2px solid %2; font-size: 14px; font-weight: 600; padding: 0 12px; }"
            u" QTabBar::tab:selected { color: %3; border-bottom: 2px solid %3; }"
            u" #mobileTicketScroll { background: transparent; }"_s.arg(
                cssColor(palette_.mutedText()), cssColor(palette_.border()), cssColor(palette_.text()))
            + panelScrollBarStyleSheet(palette_));
    }
    QPalette own = palette();
    own.setColor(QPalette::Window, palette_.background());
    setPalette(own);
}

// Flows. After each wait they go on only while the screen still exists.

QCoro::Task<void> TicketPage::addProduct(TicketProduct product)
{
    // The product is taken by value: a coroutine keeps its parameters over a wait, while a
    // reference could point to a card deleted meanwhile.
    if (!controller_) {
        demoAdd(product);
        co_return;
    }
    // A tap asks no question: the first variant is taken, and none is sent for a product without
    // variants.
    const std::optional<qint64> variant =
        product.variants.isEmpty() ? std::nullopt : std::optional<qint64>(product.variants.first().id);
    // For a ticket not yet opened the table's capacity serves as person count, and at least 1. An
    // open order keeps its own: a table for 4 with an order for 2 people sends 2.
    qint64 personCount = table_.capacity < 1 ? 1 : table_.capacity;
    if (const TicketSnapshot *shown = ticket(); shown && shown->order)
        personCount = shown->order->personCount;
    QPointer<TicketPage> self(this);
    const QString success = product.title + u" adisyona eklendi."_s;
    auto adding = controller_->addItem(personCount, product.id, variant);
    const bool ok = co_await std::move(adding);
    // The page may have been deleted during the wait, and after that no member can be touched, not
    // even to report the result.
    if (!self)
        co_return;
    afterMutation(ok, success);
}

QCoro::Task<void> TicketPage::changeQuantity(TicketItem item, qint64 quantity)
{
    if (!controller_) {
        demoQuantity(item, quantity);
        co_return;
    }
    QPointer<TicketPage> self(this);
    auto changing = controller_->quantity(item, quantity);
    const bool ok = co_await std::move(changing);
    if (!self)
        co_return;
    afterMutation(ok, u"Ürün adedi güncellendi."_s);
    // Checked after the report, because lowering a quantity can take the last line off the ticket.
    returnToTablesWhenEmpty(ok);
}

QCoro::Task<void> TicketPage::deleteItem(TicketItem item)
{
    if (!controller_) {
        demoDelete(item);
        co_return;
    }
    QPointer<TicketPage> self(this);
    auto deleting = controller_->deleteItem(item);
    const bool ok = co_await std::move(deleting);
    if (!self)
        co_return;
    // The report comes first and the way back second. leave() is queued, so the snack bar and
    // `onChanged_` are dealt with before the screen goes.
    afterMutation(ok, u"Ürün adisyondan kaldırıldı."_s);
    returnToTablesWhenEmpty(ok);
}

QCoro::Task<void> TicketPage::undo()
{
    // The shortcut gets here without passing the button's enabled state, so the conditions are
    // tested again. After an undo the screen stays open even if no line is left.
    if (!controller_ || controller_->isBusy() || controller_->undoStack().isEmpty())
        co_return;
    QPointer<TicketPage> self(this);
    auto undoing = controller_->undo();
    const bool ok = co_await std::move(undoing);
    if (!self)
        co_return;
    afterMutation(ok, u"Son adisyon işlemi geri alındı."_s);
}

QCoro::Task<void> TicketPage::redo()
{
    // Same conditions as undo(), for the same reason: Ctrl+Shift+Z does not depend on the button.
    if (!controller_ || controller_->isBusy() || controller_->redoStack().isEmpty())
        co_return;
    QPointer<TicketPage> self(this);
    auto redoing = controller_->redo();
    const bool ok = co_await std::move(redoing);
    if (!self)
        co_return;
    afterMutation(ok, u"Geri alınan adisyon işlemi yeniden uygulandı."_s);
}

void TicketPage::saveTicket()
{
    if (controller_) {
        const std::optional<TicketSnapshot> &snapshot = controller_->snapshot();
        // Guards the case that the lines vanished after the button was built. In demonstration
        // mode this test does not apply and the method just leaves.
        if (!snapshot || snapshot->items.isEmpty())
            return;
    }
    // Every change is already stored: saving only leaves.
    if (onChanged_)
        onChanged_();
    leave();
}

QCoro::Task<void> TicketPage::printCurrentTicket()
{
    const TicketSnapshot *shown = ticket();
    // Nothing goes to the printer for an empty ticket, and no message appears either.
    if (!shown || shown->items.isEmpty())
        co_return;
    QPointer<TicketPage> self(this);
    PrinterController *printer = &printerController_;
    auto printing = printer->printTableSnapshot(*shown);
    const bool ok = co_await std::move(printing);
    if (!self)
        co_return;
    SnackBar::showMessage(this, ok ? u"Masa adisyon fişi yazıcıya gönderildi."_s
                                   : printer->lastError().value_or(u"Fiş yazdırılamadı."_s));
}

QCoro::Task<void> TicketPage::closeTicket()
{
    if (!controller_) {
        // Closing starts the demonstration over with an empty ticket; nothing is stored anywhere.
        demo_ = demoSnapshot(table_);
        leave();
        co_return;
    }
    QPointer<TicketPage> self(this);
    auto closing = controller_->close();
    const bool ok = co_await std::move(closing);
    if (!self)
        co_return;
    // Called for a failed attempt as well, so the tables get the chance to reload in either case.
    // Only a success leaves the screen; a failure stays and gives the controller's error text or
    // the general one.
    if (onChanged_)
        onChanged_();
    if (ok) {
        leave();
        co_return;
    }
    SnackBar::showMessage(this, controller_->errorMessage().value_or(u"Adisyon kapatılamadı."_s));
}

QCoro::Task<void> TicketPage::showQrOrders()
{
    // The flag is set before the first wait, so a second click during the flow returns here rather
    // than starting another one.
    if (!controller_ || loadingQrOrders_)
        co_return;
    loadingQrOrders_ = true;
    updateHeader();
    QPointer<TicketPage> self(this);
    std::function<void()> changed = changedCallback();
    std::function<void()> back = backCallback();
    auto flow = showTicketQrOrders(this, palette_, *controller_, ordersRepository_, changed, back);
    co_await std::move(flow);
    if (!self)
        co_return;
    // Cleared once the whole flow has ended, dialogs included, and not already when the orders are
    // loaded. Returning earlier is left to the case that the page itself is gone, which takes its
    // flag along.
    loadingQrOrders_ = false;
    updateHeader();
}

void TicketPage::afterMutation(bool ok, const QString &successText)
{
    if (controller_) {
        afterTicketMutation(this, ok, successText, *controller_, onChanged_);
        return;
    }
    if (onChanged_)
        onChanged_();
    SnackBar::showMessage(this, ok ? successText : u"İşlem tamamlanamadı."_s, SnackBarMode::hideShown);
}

void TicketPage::returnToTablesWhenEmpty(bool ok)
{
    // A failed operation keeps the screen open, so its error message can be read. After a success
    // the controller's snapshot decides, and it is the list of lines that counts, not whether an
    // order still exists.
    if (!ok || !controller_)
        return;
    const std::optional<TicketSnapshot> &snapshot = controller_->snapshot();
    if (snapshot && snapshot->items.isEmpty())
        leave();
}

void TicketPage::leave()
{
    // Queued: the dashboard removes this screen on the way back, which must not happen inside
    // the handler of one of its own buttons.
    QPointer<TicketPage> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            // Tested when the queued call runs, so flows may call leave() on a page that was given
            // no way back.
            if (self && self->onBack_)
                self->onBack_();
        },
        Qt::QueuedConnection);
}

std::function<void()> TicketPage::changedCallback()
{
    // The dialogs may hold this longer than the page lives. Once the page is gone, the guarded
    // pointer turns the call into nothing; a plain copy of `onChanged_` would still run.
    QPointer<TicketPage> self(this);
    return [self] {
        if (self && self->onChanged_)
            self->onChanged_();
    };
}

std::function<void()> TicketPage::backCallback()
{
    QPointer<TicketPage> self(this);
    return [self] {
        // Goes through leave() and is therefore queued, so a dialog can call it from its own
        // handler, above a screen that is about to be removed.
        if (self)
            self->leave();
    };
}

void TicketPage::openPayment()
{
    if (!controller_) {
        double localTotal = 0;
        if (const TicketSnapshot *shown = ticket()) {
            // Adds up the totals of the lines as demoTotals() left them: two teas at 20 and one
            // dessert at 150 make 190. An empty ticket gives 0.
            for (const TicketItem &item : shown->items)
                localTotal += item.total;
        }
        showLocalTicketPayment(this, palette_, localTotal);
        return;
    }
    showTicketPayment(this, palette_, *controller_, changedCallback(), backCallback());
}

void TicketPage::openMoveTable()
{
    if (!controller_) {
        showLocalTicketMoveTable(this, palette_);
        return;
    }
    showTicketMoveTable(this, palette_, *controller_, changedCallback(), backCallback());
}

void TicketPage::openOrderInfo()
{
    if (!controller_)
        return;
    showTicketOrderInfo(this, palette_, *controller_, changedCallback());
}

void TicketPage::editItem(const TicketItem &item)
{
    // The editor saves through the controller, so there is none in demonstration mode.
    if (!controller_)
        return;
    showTicketItemEditor(this, palette_, *controller_, item, changedCallback());
}

// Demonstration mode: lines in memory only.

void TicketPage::demoTotals()
{
    // To be called after each change of the lines and before refresh(), which only displays what
    // is computed here. `demo_` is dereferenced without a test, so the callers are limited to
    // demonstration mode.
    TicketSnapshot &demo = *demo_;
    // Without lines the order goes too, as if the ticket had not been opened. The panel then shows
    // zero sums and no button for moving or closing.
    if (demo.items.isEmpty()) {
        demo.order.reset();
        return;
    }
    if (!demo.order) {
        TicketOrder order;
        order.orderCode = u"DEMO"_s;
        order.personCount = table_.capacity < 1 ? 1 : table_.capacity;
        demo.order = order;
    }
    double subtotal = 0;
    for (TicketItem &line : demo.items) {
        // Line totals are worked out anew each time rather than adjusted. Three teas at 20 and one
        // dessert at 150 give 60 and 150, so 210 as subtotal and total, and the remaining sum is
        // that less what is paid.
        line.total = double(line.quantity) * line.unitPrice;
        subtotal += line.total;
    }
    demo.order->subtotal = subtotal;
    demo.order->total = subtotal;
    demo.order->remaining = subtotal - demo.order->paidTotal;
}

void TicketPage::demoAdd(const TicketProduct &product)
{
    TicketItem line;
    qint64 id = 1;
    for (const TicketItem &item : demo_->items)
        id = qMax(id, item.id + 1);
    line.id = id;
    line.productId = product.id;
    line.productName = product.title;
    line.quantity = 1;
    line.unitPrice = product.price;
    // Each tap adds a line of its own, even for a product already on the ticket. The line's total
    // is still unset here and is filled in by demoTotals().
    demo_->items.append(line);
    demoTotals();
    refresh();
    SnackBar::showMessage(this, product.title + u" adisyona eklendi."_s);
}

void TicketPage::demoQuantity(const TicketItem &item, qint64 quantity)
{
    for (int i = 0; i < demo_->items.size(); ++i) {
        if (demo_->items[i].id != item.id)
            continue;
        // Lowering a quantity of 1 asks for 0, which removes the line.
        if (quantity <= 0)
            demo_->items.removeAt(i);
        else
            demo_->items[i].quantity = quantity;
        // Ids are unique, so the search can stop. It also must not continue after a removal, which
        // shifts the following lines down by one index.
        break;
    }
    demoTotals();
    refresh();
}

void TicketPage::demoDelete(const TicketItem &item)
{
    // Compares by id because `item` is a copy taken when the line was drawn, and its quantity may
    // differ by now. Unlike with a real ticket, the screen stays open when the last line goes.
    demo_->items.removeIf([&](const TicketItem &line) { return line.id == item.id; });
    demoTotals();
    refresh();
}

} // namespace velnora
