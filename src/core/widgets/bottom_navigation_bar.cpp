/*
 * Draws a row of destination buttons and reports taps without changing the selection itself. A
 * click emits destinationSelected with the button's position; the owner answers with
 * setSelectedIndex, which sets the checked state that the buttons read when they paint. The
 * buttons hold a reference to the bar and fetch its colours at each paint, so new colours need a
 * repaint and no copying.
 */
#include "bottom_navigation_bar.h"

#include "core/theme/panel_style.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace velnora {

namespace {

// The selected symbol's least contrast with its indicator.
constexpr qreal symbolContrast = 3.0;

// The indicator under the selected symbol, as drawn over `background`: the selected colour at 12 %.
QColor indicatorOver(const QColor &selected, const QColor &background)
{
    // Has to equal the alpha of the selected pill in DestinationButton::paintEvent, or the
    // contrast is measured against a colour that is not on screen. A channel of 0 over a
    // background of 1 gives 0.88.
    constexpr qreal share = 0.12;
    return QColor::fromRgbF(background.redF() + (selected.redF() - background.redF()) * share,
                            background.greenF() + (selected.greenF() - background.greenF()) * share,
                            background.blueF() + (selected.blueF() - background.blueF()) * share);
}

// The selected colour, taken lighter on a dark bar (darker on a light one) until the symbol
// stands out from its indicator: the brand blue sinks into its own tint on a dark ground.
QColor selectedSymbol(const BottomNavigationColors &colors)
{
    // Worked out once from the unchanged selected colour, because the pill is painted with that
    // colour and not with the adjusted symbol.
    const QColor indicator = indicatorOver(colors.selected, colors.background);
    const QColor towards = colors.background.lightnessF() < 0.5 ? QColor(Qt::white) : QColor(Qt::black);
    QColor symbol = colors.selected;
    // The first test is on the selected colour itself, which stays when its contrast is enough.
    // Each step mixes afresh from that colour, 5 %, 10 % and so on, so rounding does not add up in
    // the channels. The limit on share ends the loop even if the wanted contrast is out of reach.
    for (qreal share = 0.05; contrastBetween(symbol, indicator) < symbolContrast && share <= 1.0; share += 0.05) {
        symbol = QColor::fromRgbF(colors.selected.redF() + (towards.redF() - colors.selected.redF()) * share,
                                  colors.selected.greenF() + (towards.greenF() - colors.selected.greenF()) * share,
                                  colors.selected.blueF() + (towards.blueF() - colors.selected.blueF()) * share);
    }
    return symbol;
}

// One destination of the bar, painted as pill, symbol and label. Its checked state is set from
// outside, by the bar.
class DestinationButton : public QAbstractButton {
public:
    DestinationButton(const BottomNavigationDestination &destination, const BottomNavigationBar &bar, QWidget *parent)
        : QAbstractButton(parent), destination_(destination), bar_(bar)
    {
        setObjectName(destination.key);
        setText(destination.label);
        setAccessibleName(destination.label);
        setCursor(Qt::PointingHandCursor);
        setCheckable(true);
        // Exclusivity is left to setSelectedIndex, which sets each button's state itself.
        setAutoExclusive(false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    QSize sizeHint() const override { return {80, BottomNavigationBar::defaultHeight}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const BottomNavigationColors &colors = bar_.colors();
        const bool selected = isChecked();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);

        const int indicatorWidth = 58;
        const int indicatorHeight = 30;
        // Centred across the button, 8 pixels from the top: at a width of 80 the pill spans x 11
        // to 69 and y 8 to 38.
        const QRectF indicator((width() - indicatorWidth) / 2.0, 8, indicatorWidth, indicatorHeight);
        if (selected) {
            QColor fill = colors.selected;
            fill.setAlphaF(0.12);
            QPainterPath pill;
            // A radius of half the height makes the ends full half circles.
            pill.addRoundedRect(indicator, indicatorHeight / 2.0, indicatorHeight / 2.0);
            painter.fillPath(pill, fill);
        } else if (underMouse()) {
            QColor fill = colors.muted;
            fill.setAlphaF(0.08);
            QPainterPath pill;
            pill.addRoundedRect(indicator, indicatorHeight / 2.0, indicatorHeight / 2.0);
            painter.fillPath(pill, fill);
        }

        // A copy, since the pixel size is set here and destination_ keeps its font unchanged.
        QFont symbolFont = destination_.symbolFont;
        symbolFont.setPixelSize(BottomNavigationBar::symbolPixelSize);
        painter.setFont(symbolFont);
        painter.setPen(selected ? selectedSymbol(colors) : colors.muted);
        painter.drawText(indicator, Qt::AlignCenter, destination_.symbol);

        QFont labelFont = font();
        labelFont.setPixelSize(BottomNavigationBar::labelPixelSize);
        labelFont.setWeight(selected ? QFont::DemiBold : QFont::Normal);
        painter.setFont(labelFont);
        painter.setPen(selected ? colors.text : colors.muted);
        // Starts 4 pixels below the pill, at y 42, and is 16 high. At a width of 80 the label has
        // 76 pixels, and a longer text is cut with an ellipsis.
        const QRectF labelRect(2, indicator.bottom() + 4, width() - 4, 16);
        painter.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop,
                         painter.fontMetrics().elidedText(destination_.label, Qt::ElideRight, int(labelRect.width())));
    }

    void enterEvent(QEnterEvent *event) override
    {
        // The hover pill depends on underMouse(), so entering has to ask for a repaint, as leaving
        // does.
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        update();
        QAbstractButton::leaveEvent(event);
    }
    // The owner decides the selection; a tap only reports itself.
    void nextCheckState() override {}

private:
    BottomNavigationDestination destination_;
    // The bar is also the button's parent and deletes it, so the reference stays valid whenever
    // the button paints.
    const BottomNavigationBar &bar_;
};

} // namespace

BottomNavigationBar::BottomNavigationBar(QList<BottomNavigationDestination> destinations, QWidget *parent)
    : QWidget(parent), destinations_(std::move(destinations))
{
    setFixedHeight(defaultHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < destinations_.size(); ++i) {
        auto *button = new DestinationButton(destinations_[i], *this, this);
        // The position is captured by value and equals the index in destinations_ and buttons_.
        connect(button, &QAbstractButton::clicked, this, [this, i] { emit destinationSelected(i); });
        layout->addWidget(button);
        buttons_.append(button);
    }
    setSelectedIndex(0);
}

void BottomNavigationBar::setColors(const BottomNavigationColors &colors)
{
    colors_ = colors;
    update();
    for (QAbstractButton *button : std::as_const(buttons_))
        button->update();
}

void BottomNavigationBar::setSelectedIndex(int index)
{
    selected_ = index;
    // Emits no destinationSelected, which comes from clicks alone, so an owner may call this from
    // its handler without a loop. An index outside the list, such as -1, leaves no button checked.
    for (int i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setChecked(i == index);
}

void BottomNavigationBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), colors_.background);
    QColor line = colors_.muted;
    line.setAlphaF(0.15);
    // A line one pixel high along the top edge, the muted colour at 15 % over the background just
    // filled.
    painter.fillRect(QRect(0, 0, width(), 1), line);
}

} // namespace velnora
