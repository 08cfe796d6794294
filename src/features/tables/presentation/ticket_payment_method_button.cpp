#include "features/tables/presentation/ticket_payment_method_button.h"

#include "core/theme/icon_font.h"
#include "core/theme/panel_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVariantAnimation>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t banknotesSymbol = 0xf0d6;   // money-bill
constexpr char32_t creditCardSymbol = 0xf09d;  // credit-card
constexpr char32_t checkCircleSymbol = 0xf058; // circle-check

QColor mix(const QColor &from, const QColor &to, qreal t)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t, from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t,
                            from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

// Up to two lines of `text` centred in `rect`, each cut with an ellipsis when too long.
void drawTwoLines(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font)
{
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(rect.width());
    const QString head = text.mid(first.textStart(), first.textLength()).trimmed();
    const QString rest = text.mid(first.textStart() + first.textLength()).trimmed();
    layout.endLayout();
    QStringList lines{metrics.elidedText(head, Qt::ElideRight, rect.width())};
    if (!rest.isEmpty())
        lines << metrics.elidedText(rest, Qt::ElideRight, rect.width());
    qreal y = rect.top() + (rect.height() - metrics.height() * lines.size()) / 2;
    painter.setFont(font);
    for (const QString &line : lines) {
        painter.drawText(QRectF(rect.left(), y, rect.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += metrics.height();
    }
}

} // namespace

PaymentMethodButton::PaymentMethodButton(const PaymentMethodOption &option, const PanelPalette &palette, QWidget *parent)
    : QAbstractButton(parent), option_(option), palette_(palette), animation_(new QVariantAnimation(this))
{
    setObjectName(u"paymentMethod-"_s + option.code);
    setFixedSize(tileWidth, tileHeight);
    setCursor(Qt::PointingHandCursor);
    setText(option.label);
    setAccessibleName(option.label);
    animation_->setDuration(150);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        progress_ = value.toReal();
        update();
    });
}

void PaymentMethodButton::setSelected(bool selected, bool animate)
{
    if (selected == selected_ && (animate || progress_ == (selected ? 1 : 0)))
        return;
    selected_ = selected;
    animation_->stop();
    if (!animate) {
        progress_ = selected ? 1 : 0;
        update();
        return;
    }
    animation_->setStartValue(progress_);
    animation_->setEndValue(selected ? 1.0 : 0.0);
    animation_->start();
}

void PaymentMethodButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = QColor::fromRgba(option_.color);
    const QColor surface = palette_.surface();
    // The tint laid over the surface, so the tile stays opaque.
    const QColor tinted = mix(surface, QColor::fromRgbF(colour.redF(), colour.greenF(), colour.blueF()), 0.11);
    const qreal borderWidth = 1 + progress_;
    const QRectF frame = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    painter.setPen(QPen(mix(palette_.border(), colour, progress_), borderWidth));
    painter.setBrush(mix(surface, tinted, progress_));
    painter.drawRoundedRect(frame, 10, 10);

    const QRectF badge(10, (tileHeight - 38) / 2.0, 46, 38);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(badge, 8, 8);
    painter.setPen(Qt::white);
    if (option_.icon == PaymentBadgeIcon::Text) {
        const qreal size = option_.badge.size() < 8 ? 7.5 : 6.3;
        QFont font = panelFont(size, QFont::ExtraBold);
        painter.setFont(font);
        painter.drawText(badge, Qt::AlignCenter, option_.badge);
    } else {
        painter.setFont(IconFont::font(IconStyle::solid, 18));
        painter.drawText(badge, Qt::AlignCenter,
                         IconFont::glyph(option_.icon == PaymentBadgeIcon::Banknotes ? banknotesSymbol : creditCardSymbol));
    }

    const QRectF label(badge.right() + 8, 14, tileWidth - badge.right() - 8 - 8, tileHeight - 28);
    painter.setPen(palette_.text());
    drawTwoLines(painter, label, option_.label, panelFont(12, selected_ ? QFont::Bold : QFont::Medium));

    if (progress_ > 0) {
        QColor mark = colour;
        mark.setAlphaF(progress_);
        painter.setPen(mark);
        painter.setFont(IconFont::font(IconStyle::solid, 13));
        painter.drawText(QRectF(tileWidth - 22, 5, 16, 16), Qt::AlignCenter, IconFont::glyph(checkCircleSymbol));
    }
    if (hasFocus()) {
        painter.setPen(QPen(mix(palette_.border(), colour, 0.6), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 8, 8);
    }
}

} // namespace velnora
