#include "features/tables/presentation/ticket_payment_method_button.h"

#include "core/theme/icon_font.h"
#include "core/theme/panel_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVariantAnimation>

#include <algorithm>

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

// `text` broken at its spaces (and, with `atCapitals`, inside a word before a capital that
// follows a small letter: "Metropol" "Card") into lines no wider than `width` in `font`; empty
// when a piece alone is wider or it takes more than `maxLines` lines.
QStringList wrapped(const QString &text, const QFont &font, qreal width, int maxLines, bool atCapitals)
{
    const QFontMetricsF metrics(font);
    QStringList lines;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        QStringList pieces{QString()};
        for (qsizetype i = 0; i < word.size(); ++i) {
            if (atCapitals && i > 0 && word.at(i).isUpper() && word.at(i - 1).isLower())
                pieces << QString();
            pieces.last() += word.at(i);
        }
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const QString &piece = pieces.at(i);
            if (metrics.horizontalAdvance(piece) > width)
                return {};
            // The pieces of one word join without a space.
            const QString joined = lines.isEmpty() ? QString() : lines.constLast() + (i == 0 ? u" "_s : QString()) + piece;
            if (!lines.isEmpty() && metrics.horizontalAdvance(joined) <= width)
                lines.last() = joined;
            else
                lines << piece;
            if (lines.size() > maxLines)
                return {};
        }
    }
    return lines;
}

} // namespace

PaymentMethodButton::LabelFit PaymentMethodButton::fitLabel(const QString &text, qreal width, qreal largest)
{
    // Measured in bold, so that selecting the tile never changes the size.
    for (bool atCapitals : {false, true}) {
        for (qreal size = largest; size >= smallestLabelSize; size -= 0.5) {
            const QStringList lines = wrapped(text, panelFont(size, QFont::Bold), width, 2, atCapitals);
            if (!lines.isEmpty())
                return {size, lines, false};
        }
    }
    // Too long even at the smallest size: two lines, each cut with an ellipsis.
    const QFont font = panelFont(smallestLabelSize, QFont::Bold);
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(width);
    const QString head = text.mid(first.textStart(), first.textLength()).trimmed();
    const QString rest = text.mid(first.textStart() + first.textLength()).trimmed();
    layout.endLayout();
    const QFontMetricsF metrics(font);
    QStringList lines{metrics.elidedText(head, Qt::ElideRight, width)};
    if (!rest.isEmpty())
        lines << metrics.elidedText(rest, Qt::ElideRight, width);
    return {smallestLabelSize, lines, true};
}

qreal PaymentMethodButton::sharedLabelSize()
{
    static const qreal shared = [] {
        qreal size = largestLabelSize;
        for (const PaymentMethodOption &option : paymentMethodOptions())
            size = std::min(size, fitLabel(option.label, labelRect().width()).pixelSize);
        return size;
    }();
    return shared;
}

PaymentMethodButton::LabelFit PaymentMethodButton::labelFit() const
{
    return fitLabel(option_.label, labelRect().width(), sharedLabelSize());
}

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
    // The control edge: the plain border would melt into the dark dialog.
    painter.setPen(QPen(mix(controlEdge(palette_), colour, progress_), borderWidth));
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

    // The label: up to two whole lines, centred beside the badge.
    const QRectF label = labelRect();
    const LabelFit fit = labelFit();
    const QFont font = panelFont(fit.pixelSize, selected_ ? QFont::Bold : QFont::Medium);
    const qreal lineHeight = QFontMetricsF(font).height();
    qreal y = label.top() + (label.height() - lineHeight * fit.lines.size()) / 2;
    painter.setPen(palette_.text());
    painter.setFont(font);
    for (const QString &line : fit.lines) {
        painter.drawText(QRectF(label.left(), y, label.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }

    if (progress_ > 0) {
        QColor mark = colour;
        mark.setAlphaF(progress_);
        painter.setPen(mark);
        painter.setFont(IconFont::font(IconStyle::solid, 13));
        painter.drawText(QRectF(tileWidth - 22, 5, 16, 16), Qt::AlignCenter, IconFont::glyph(checkCircleSymbol));
    }
    if (hasFocus()) {
        // In the text colour, inside the tile's edge and clear of the panel's focus ring over it:
        // the chosen tile's coloured edge can be as light as the ring's outer band.
        painter.setPen(QPen(palette_.text(), focusMarkWidth));
        painter.setBrush(Qt::NoBrush);
        const qreal inset = focusMarkInset + focusMarkWidth / 2;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 6, 6);
    }
}

} // namespace velnora
