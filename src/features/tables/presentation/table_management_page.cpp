/*
 * Shows the restaurant's tables as a scrollable grid of clickable cards, with a spinner while they
 * load and an error with a retry button when loading fails. rebuild() runs at construction and on
 * each change the controller reports: it builds the widget for the current load status, swaps it
 * into the stacked layout and restores the scroll position. applyWidth() then fits margins, button
 * row and grid to the width, and runs again on resize. A palette change recolours the existing
 * widgets instead of rebuilding them. Cards hold copies of their table, and clicks leave the page
 * through the callbacks given to the constructor.
 */
#include "features/tables/presentation/table_management_page.h"

#include "core/theme/panel_style.h"
#include "core/widgets/scroll_position.h"
#include "core/widgets/click_control.h"
#include "core/widgets/spinner.h"
#include "core/widgets/table_helpers.h"
#include "features/orders/domain/order_money.h"
#include "features/tables/presentation/tables_controller.h"

#include <QBoxLayout>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVariantAnimation>

#include <cmath>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

// Fixed for light and dark palettes alike. It serves as fill and border of an occupied card and as
// the text colour on that card's white badge.
const QColor occupiedGreen = QColor::fromRgba(0xFF12B886);
// Milliseconds for one rise or fall. A movement turned round halfway still takes this long for the
// shorter distance left.
constexpr int riseMs = 180;

// paintEvent() asks for this on each paint, so a free card follows a palette change without
// storing a colour of its own.
QColor freeCardColor(const PanelPalette &palette)
{
    return QColor::fromRgba(palette.isDark() ? 0xFF242424 : 0xFFF1F3F5);
}

// Takes the colour by value, so the caller's copy keeps its alpha. The alpha runs from 0 to 1; the
// raised card's shadow uses black at 0.08.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

} // namespace

// One table, painted as one widget (a floor has hundreds): the name and its state on top, the
// badge of persons at the right, the total at the bottom. Its texts are also its properties
// "nameText", "stateText", "personsText" and "totalText". Rises 2 px with a shadow while hovered;
// a click ripples from the pointer.
class RestaurantTableCard : public QWidget {
public:
    // Table and palette are copied, so a card doesn't follow later changes of the table: rebuild()
    // makes new cards for those. That is why the text properties and the accessible name can be
    // set once here. onTap may be empty; both callers test it first.
    RestaurantTableCard(const TablePreview &table, const PanelPalette &palette, bool wideWindow,
                        std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), table_(table), palette_(palette), onTap_(std::move(onTap))
    {
        setObjectName(u"restaurantTable-"_s + table.name);
        setAccessibleDescription(u"Masanın adisyonunu açar"_s);
        setCursor(Qt::PointingHandCursor);
        ClickControl::install(this, [this] {
            if (onTap_)
                onTap_();
        });
        setAttribute(Qt::WA_Hover);
        setWideWindow(wideWindow);
        setProperty("nameText", table.name);
        setProperty("stateText", stateText());
        setAccessibleName(table.name + u", "_s + stateText());
        setProperty("personsText", personsText());
        setProperty("totalText", formatOrderMoney(table.total));

        rise_.setDuration(riseMs);
        // Each tick stores the progress in lift_, which paintEvent() turns into a shift of up to 2
        // px and this handler into shadow strength: at 0.5 the shadow's alpha is 0.04. The effect
        // is created on the first tick, so cards that were not hovered carry none.
        QObject::connect(&rise_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            lift_ = value.toReal();
            if (!shadow_) {
                shadow_ = new QGraphicsDropShadowEffect(this);
                shadow_->setBlurRadius(26);
                shadow_->setOffset(0, 12);
                setGraphicsEffect(shadow_);
            }
            // At rest the effect is disabled and not merely transparent, so the card paints
            // directly again instead of through the effect's offscreen picture.
            shadow_->setEnabled(lift_ > 0);
            shadow_->setColor(withAlpha(Qt::black, 0.08 * lift_));
            update();
        });
        // Both ends are fixed, unlike those of rise_, so each press starts a fresh circle. The
        // handler stores nothing; paintEvent() reads the animation's current value itself.
        ripple_.setDuration(350);
        ripple_.setStartValue(0.0);
        ripple_.setEndValue(1.0);
        QObject::connect(&ripple_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

    bool isHovered() const { return hovered_; }
    // Inner spacing 18 in a window at least 700 wide, else 12.
    void setWideWindow(bool wide)
    {
        inset_ = wide ? 18 : 12;
        update();
    }
    void setPanelPalette(const PanelPalette &palette)
    {
        palette_ = palette;
        update();
    }

protected:
    void enterEvent(QEnterEvent *) override { setHovered(true); }
    void leaveEvent(QEvent *) override { setHovered(false); }
    // A press starts the ripple and nothing else; the tap waits for the release. The base handler
    // isn't called, so the press stays accepted and the matching release comes to this card.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        rippleAt_ = event->position();
        // start() does nothing on an animation that is already running, so without stop() a quick
        // second press would continue the old circle at the new point.
        ripple_.stop();
        ripple_.start();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The card keeps the mouse while the button is down, so a release can arrive from outside
        // its bounds. The rectangle test makes sliding off the card cancel the tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
            onTap_();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // The face keeps 2 px above it for the rise.
        const QRectF face(0, 2 - 2 * lift_, width(), height() - 2);
        const bool occupied = table_.occupied;
        const QColor fill = occupied ? occupiedGreen : freeCardColor(palette_);
        const QColor border = occupied ? occupiedGreen : palette_.border();
        const QColor text = occupied ? QColor(Qt::white) : palette_.text();
        QPainterPath shape;
        // The half-pixel inset puts the middle of the 1 px border on pixel centres, so the line
        // stays sharp and inside the widget.
        shape.addRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(shape, fill);
        painter.setPen(QPen(border, 1));
        painter.drawPath(shape);

        // Derived from face, so badge and texts rise together with the card. With inset_ 18 a card
        // 260 wide leaves 224 for its contents.
        const QRectF inner = face.adjusted(inset_, inset_, -inset_, -inset_);
        // Badge at the top right.
        const QFont badgeFont = panelFont(10, QFont::Medium);
        const QFontMetricsF badgeMetrics(badgeFont);
        const QString persons = personsText();
        // The badge grows leftwards from the inner edge: text width plus 8 px on either side, text
        // height plus 3 px above and below. A radius of half its height gives it round ends.
        const QRectF badge(inner.right() - badgeMetrics.horizontalAdvance(persons) - 16, inner.top(),
                           badgeMetrics.horizontalAdvance(persons) + 16, badgeMetrics.height() + 6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(occupied ? QColor(Qt::white) : QColor::fromRgba(palette_.isDark() ? 0xFF3A3A3A : 0xFFE3E7EA));
        painter.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
        painter.setFont(badgeFont);
        painter.setPen(occupied ? occupiedGreen : palette_.text());
        painter.drawText(badge, Qt::AlignCenter, persons);

        // Name (one line, elided) and state at the top left.
        const QFont nameFont = panelFont(16, QFont::Medium);
        const QFontMetricsF nameMetrics(nameFont);
        // The name gets what the badge leaves, less a gap of 8. On a very narrow card this falls
        // below zero, so the rectangle is clamped to 0 and the name is elided against the clamped
        // width.
        const qreal nameWidth = badge.left() - 8 - inner.left();
        painter.setFont(nameFont);
        painter.setPen(text);
        const QRectF nameRect(inner.left(), inner.top(), std::max<qreal>(0, nameWidth), nameMetrics.height());
        painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                         nameMetrics.elidedText(table_.name, Qt::ElideRight, nameRect.width()));
        const QFont stateFont = panelFont(12);
        painter.setFont(stateFont);
        painter.setPen(withAlpha(text, 0.86));
        painter.drawText(QRectF(inner.left(), nameRect.bottom() + 2, inner.width(), QFontMetricsF(stateFont).height()),
                         Qt::AlignLeft | Qt::AlignVCenter, stateText());

        // The total at the bottom, also for free tables.
        const QFont totalFont = panelFont(18, QFont::Bold);
        const qreal totalHeight = QFontMetricsF(totalFont).height();
        painter.setFont(totalFont);
        painter.setPen(text);
        // Anchored to the bottom edge, so the taller cards of the narrow layout put the extra
        // height between state and total.
        painter.drawText(QRectF(inner.left(), inner.bottom() - totalHeight, inner.width(), totalHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, formatOrderMoney(table_.total));

        // A finished animation keeps its end value of 1, so the state is checked before the value
        // is used. Progress 0 would have no radius and 1 no opacity, so neither is drawn.
        const qreal progress = ripple_.state() == QAbstractAnimation::Running ? ripple_.currentValue().toReal() : 0;
        if (progress > 0 && progress < 1) {
            painter.setClipPath(shape);
            // The diagonal reaches the farthest corner from any point in the card. A card of 300
            // by 132 has a full radius of about 328; halfway through, the circle has 164 and an
            // alpha of 0.07. The clip keeps it inside the rounded shape.
            const qreal radius = std::hypot(width(), height()) * progress;
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(occupied ? QColor(Qt::white) : palette_.text(), 0.14 * (1 - progress)));
            painter.drawEllipse(rippleAt_, radius, radius);
        }
    }

private:
    QString stateText() const { return table_.occupied ? u"Dolu masa"_s : u"Boş masa"_s; }
    QString personsText() const
    {
        return table_.occupied ? QString::number(table_.personCount) + u" kişi"_s : u"Kişi yok"_s;
    }

    // The new movement starts from the present lift_ and not from an end, so a pointer leaving at
    // 0.4 lets the card sink from 0.4 to 0 without a jump. A repeated equal state returns early
    // and leaves the running animation alone.
    void setHovered(bool hovered)
    {
        if (hovered_ == hovered)
            return;
        hovered_ = hovered;
        rise_.stop();
        rise_.setStartValue(lift_);
        rise_.setEndValue(hovered ? 1.0 : 0.0);
        rise_.start();
    }

    TablePreview table_;
    PanelPalette palette_;
    std::function<void()> onTap_;
    int inset_ = 18;
    QPointer<QGraphicsDropShadowEffect> shadow_; // made on the first hover
    QVariantAnimation rise_;
    QVariantAnimation ripple_;
    QPointF rippleAt_;
    bool hovered_ = false;
    // Progress of the rise, from 0 at rest to 1 fully raised. It outlives a stopped animation,
    // which lets setHovered() resume from it.
    qreal lift_ = 0;
};

// The cards in rows of a column count set by its own width; its height follows from the rows.
class TableCardGrid : public QWidget {
public:
    explicit TableCardGrid(QWidget *parent) : QWidget(parent)
    {
        setObjectName(u"tableManagementGrid"_s);
        ClickControl::makeGroup(this);
        // With a fixed vertical policy the layout gives the grid no spare height; that goes to the
        // stretch content() adds below it.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Stores the pointers without placing anything, as the grid has no final size yet. Cards get
    // their places at the next resize or setNarrow(). The grid owns them as their parent widget,
    // not through this list.
    void setCards(QList<RestaurantTableCard *> cards) { cards_ = std::move(cards); }
    const QList<RestaurantTableCard *> &cards() const { return cards_; }
    // The flag changes card height and gap, so the layout is told that the height differs and the
    // cards are placed at once. A change that leaves the grid's size alone brings no resize event
    // to do it.
    void setNarrow(bool narrow)
    {
        narrow_ = narrow;
        updateGeometry();
        place();
    }
    int columns() const { return TableManagementPage::columnsFor(width()); }

    bool hasHeightForWidth() const override { return true; }
    // Rounds the number of rows up and counts the gaps between them. Ten cards at width 800 take 3
    // columns and (10 + 2) / 3 = 4 rows, so 4 * 132 + 3 * 16 = 576. Without cards the formula
    // would give a negative height, hence the early return.
    int heightForWidth(int width) const override
    {
        if (cards_.isEmpty())
            return 0;
        const int columns = TableManagementPage::columnsFor(width);
        const int rows = int((cards_.size() + columns - 1) / columns);
        return rows * cardHeight() + (rows - 1) * gap();
    }
    QSize sizeHint() const override { return {width(), heightForWidth(width())}; }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    int cardHeight() const { return narrow_ ? 150 : 132; }
    int gap() const { return narrow_ ? 10 : 16; }
    // Shares the width left after the gaps evenly. At 800 with 3 columns and a gap of 16 a card is
    // (800 - 32) / 3 = 256 wide, and the columns start at 0, 272 and 544. The division may leave a
    // few pixels free at the right.
    void place()
    {
        const int columns = this->columns();
        const int cardWidth = (width() - (columns - 1) * gap()) / columns;
        for (int i = 0; i < cards_.size(); ++i) {
            const int row = i / columns, column = i % columns;
            cards_[i]->setGeometry(column * (cardWidth + gap()), row * (cardHeight() + gap()), cardWidth,
                                   cardHeight());
        }
    }

    QList<RestaurantTableCard *> cards_;
    bool narrow_ = false;
};

// The stack has to exist before rebuild() puts a widget into it. controller may be null: nothing
// is connected then, and the sample tables stay.
TableManagementPage::TableManagementPage(const PanelPalette &palette,
                                         std::function<void(const TablePreview &)> onOpenTable,
                                         std::function<void()> onManageTables, TablesController *controller,
                                         std::function<void()> onManageProducts, QWidget *parent)
    : PanelPage(parent), palette_(palette), onOpenTable_(std::move(onOpenTable)),
      onManageTables_(std::move(onManageTables)), controller_(controller),
      onManageProducts_(std::move(onManageProducts))
{
    stack_ = new QStackedLayout(this);
    if (controller)
        connect(controller, &ChangeNotifier::changed, this, &TableManagementPage::rebuild);
    rebuild();
}

// Tested from the widest down, so the first match decides. The result is at least 1, which the
// divisions in TableCardGrid depend on.
int TableManagementPage::columnsFor(int gridWidth)
{
    if (gridWidth >= 1120)
        return 4;
    if (gridWidth >= 760)
        return 3;
    if (gridWidth >= 340)
        return 2;
    return 1;
}

// The two arrays run in parallel, and a positive total is what makes a table occupied. Index 1
// gives "Masa 2" with 3 persons, a total of 845.5 and 9001 in the last field; a free table has no
// value there. Both arrays need as many entries as the loop has rounds.
QList<TablePreview> TableManagementPage::sampleTables()
{
    QList<TablePreview> tables;
    const double totals[] = {0, 845.5, 0, 1250, 0, 0, 382.75, 0, 2190, 0};
    const int persons[] = {0, 3, 0, 4, 0, 0, 2, 0, 6, 0};
    for (int i = 0; i < 10; ++i) {
        const bool occupied = totals[i] > 0;
        tables.append(TablePreview{i + 1, u"Masa %1"_s.arg(i + 1), i < 8 ? 4 : 6, persons[i], totals[i], occupied,
                                   occupied ? std::optional<qint64>(9000 + i) : std::nullopt});
    }
    return tables;
}

void TableManagementPage::rebuild()
{
    // A reload shows the indicator in place of the tables; the tables that come back stand where
    // the last ones stood.
    if (scroll_ && shown_ == scroll_)
        keptScroll_ = scroll_->verticalScrollBar()->value();
    QWidget *next = nullptr;
    if (!controller_) {
        next = content(sampleTables());
    } else {
        switch (controller_->status()) {
        case TablesLoadStatus::initial:
        case TablesLoadStatus::loading: {
            next = new QWidget;
            next->setObjectName(u"tableManagementLoading"_s);
            auto *layout = new QVBoxLayout(next);
            layout->addWidget(new Spinner(36, 3, palette_.text()), 0, Qt::AlignCenter);
            break;
        }
        case TablesLoadStatus::error:
        {
            // A missing message and an empty one are treated alike, so the error view isn't left
            // without text.
            const QString message = controller_->errorMessage().value_or(QString());
            next = loadError(message.isEmpty() ? TablesController::loadFailedText : message);
        }
            break;
        case TablesLoadStatus::loaded: {
            QList<TablePreview> previews;
            for (const RestaurantTable &table : controller_->tables())
                previews.append(previewFrom(table));
            next = content(previews);
            break;
        }
        }
    }
    if (shown_) {
        stack_->removeWidget(shown_);
        // Deletion is put off to the event loop, because rebuild() can be running inside a signal
        // of the widget being replaced, such as the click on its retry button.
        shown_->deleteLater();
    }
    shown_ = next;
    stack_->addWidget(next);
    stack_->setCurrentWidget(next);
    applyWidth();
    // Comes after applyWidth(), since margins and card heights decide how far the area can scroll.
    // For a spinner or an error this is skipped, and keptScroll_ waits for the next tables.
    if (scroll_ && next == scroll_)
        ScrollPositionKeeper::holdVertical(scroll_, keptScroll_);
}

// The two equal stretches centre message and button vertically. No member points at the button;
// setPanelPalette() finds it again by its object name.
QWidget *TableManagementPage::loadError(const QString &message)
{
    auto *box = new QWidget;
    box->setObjectName(u"tableLoadError"_s);
    auto *layout = new QVBoxLayout(box);
    layout->addStretch(1);
    auto *text = new QLabel(message);
    text->setObjectName(u"tableLoadErrorText"_s);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    setLabelStyle(*text, panelFont(14, QFont::Medium), QColor::fromRgba(0xFFE74C3C));
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    auto *retry = new QPushButton(u"Tekrar Dene"_s);
    retry->setObjectName(u"tableLoadRetryButton"_s);
    applyTablePrimaryActionButtonStyle(retry, palette_);
    retry->setCursor(Qt::PointingHandCursor);
    // The guarded pointer lets the button outlive the controller: a click after the controller's
    // deletion does nothing.
    QPointer<TablesController> controller = controller_;
    connect(retry, &QPushButton::clicked, this, [controller] {
        if (controller)
            controller->load(true);
    });
    layout->addWidget(retry, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return box;
}

// applyWidth() depends on the order built here: item 0 of the column is the button row and item 1
// the spacer it resizes. The object names matter as well, as applyWidth() and setPanelPalette()
// look widgets up by them.
QWidget *TableManagementPage::content(const QList<TablePreview> &tables)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"tableManagementPage"_s);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes to the controls it holds
    // The body takes the viewport's width, which in turn sets the grid's column count, while its
    // height may exceed the viewport and scroll.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The style sheet goes on the scroll bar alone: on the area it would reach every card.
    scroll->verticalScrollBar()->setStyleSheet(panelScrollBarStyleSheet(palette_));
    auto *body = new QWidget;
    body->setObjectName(u"tableManagementBody"_s);
    body->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    column->setSpacing(0);

    // The two buttons at the right edge, wrapping when the width is short.
    auto *introduction = new QWidget;
    introduction->setObjectName(u"tablePageIntroduction"_s);
    // Side by side at the right edge; one under the other when they do not fit.
    auto *row = new QBoxLayout(QBoxLayout::LeftToRight, introduction);
    row->setObjectName(u"tablePageIntroductionRow"_s);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addStretch(1);
    auto *manage = new QPushButton(u"Masaları Yönet"_s);
    manage->setObjectName(u"manageTablesButton"_s);
    applyTablePrimaryActionButtonStyle(manage, palette_);
    auto *products = new QPushButton(u"Ürünleri Yönet"_s);
    products->setObjectName(u"manageProductsButton"_s);
    applyTableSecondaryActionButtonStyle(products);
    for (QPushButton *button : {manage, products}) {
        button->setMinimumSize(142, 42);
        button->setCursor(Qt::PointingHandCursor);
        row->addWidget(button, 0, Qt::AlignRight);
    }
    connect(manage, &QPushButton::clicked, this, [this] {
        if (onManageTables_)
            onManageTables_();
    });
    connect(products, &QPushButton::clicked, this, [this] {
        if (onManageProducts_)
            onManageProducts_();
    });
    column->addWidget(introduction);
    column->addSpacing(24);

    if (tables.isEmpty()) {
        auto *empty = new QLabel(u"Henüz masa oluşturulmadı."_s);
        empty->setObjectName(u"tableManagementEmpty"_s);
        empty->setAlignment(Qt::AlignCenter);
        setLabelStyle(*empty, panelFont(15, QFont::Medium), palette_.mutedText());
        column->addWidget(empty, 0, Qt::AlignHCenter);
    } else {
        auto *grid = new TableCardGrid(body);
        QList<RestaurantTableCard *> cards;
        const bool wideWindow = isWideWindow();
        for (const TablePreview &table : tables) {
            // The lambda holds its own copy of the table, so the callback receives what the card
            // shows even if the controller's list has changed since.
            cards.append(new RestaurantTableCard(table, palette_, wideWindow, [this, table] {
                if (onOpenTable_)
                    onOpenTable_(table);
            }, grid));
        }
        grid->setCards(std::move(cards));
        column->addWidget(grid);
        grid_ = grid;
    }
    column->addStretch(1);
    // The body has its layout before setWidget(), as Qt asks for; from here on the area owns the
    // body.
    scroll->setWidget(body);
    scroll_ = scroll;
    return scroll;
}

// Margins and card height go by the page's width, the cards' inner spacing by the window's. A page
// 650 wide in a window of 900 thus gets side margins of 14 and cards 150 high, but an inset of 18.
void TableManagementPage::applyWidth()
{
    narrow_ = width() < narrowBelow;
    if (!scroll_ || !scroll_->widget())
        return;
    QWidget *body = scroll_->widget();
    const int side = narrow_ ? 14 : 32;
    if (auto *column = qobject_cast<QVBoxLayout *>(body->layout())) {
        column->setContentsMargins(side, narrow_ ? 14 : 24, side, 24);
        // Item 1 is the spacer content() puts under the buttons. A resized spacer takes effect
        // once the layout is invalidated.
        if (QLayoutItem *gap = column->itemAt(1); gap && gap->spacerItem()) {
            gap->spacerItem()->changeSize(0, narrow_ ? 16 : 24, QSizePolicy::Minimum, QSizePolicy::Fixed);
            column->invalidate();
        }
    }
    if (auto *row = body->findChild<QBoxLayout *>(u"tablePageIntroductionRow"_s)) {
        // Adds up what the buttons need in one row: the gap plus each one's hint or minimum,
        // whichever is larger. Two of 142 need 16 + 284 = 300; a page 320 wide leaves 320 - 28 =
        // 292, so they are stacked. Any further push button inside the body would enter this sum.
        int needed = row->spacing();
        for (QPushButton *button : body->findChildren<QPushButton *>())
            needed += button->sizeHint().expandedTo(button->minimumSize()).width();
        row->setDirection(width() - 2 * side < needed ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    }
    if (grid_) {
        grid_->setNarrow(narrow_);
        const bool wide = isWideWindow();
        for (RestaurantTableCard *card : grid_->cards())
            card->setWideWindow(wide);
    }
}

// Asks the top-level window. While the page has no parent, window() is the page itself.
bool TableManagementPage::isWideWindow() const
{
    return window()->width() >= narrowBelow;
}

void TableManagementPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth();
}

// palette_ is replaced first, because content() and loadError() build later views from it. The
// searches by name or type simply find nothing for views that aren't shown, so no load status has
// to be checked here.
void TableManagementPage::setPanelPalette(const PanelPalette &palette)
{
    if (palette == palette_)
        return;
    palette_ = palette;
    if (scroll_)
        scroll_->verticalScrollBar()->setStyleSheet(panelScrollBarStyleSheet(palette_));
    if (grid_) {
        for (RestaurantTableCard *card : grid_->cards())
            card->setPanelPalette(palette);
    }
    for (QLabel *empty : findChildren<QLabel *>(u"tableManagementEmpty"_s))
        setLabelStyle(*empty, panelFont(15, QFont::Medium), palette.mutedText());
    for (Spinner *spinner : findChildren<Spinner *>())
        spinner->setColor(palette.text());
    for (const QString &name : {u"tableLoadRetryButton"_s, u"manageTablesButton"_s}) {
        for (QPushButton *button : findChildren<QPushButton *>(name))
            applyTablePrimaryActionButtonStyle(button, palette_);
    }
}

} // namespace velnora
