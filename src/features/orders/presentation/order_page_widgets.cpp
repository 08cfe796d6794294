/*
 * Builds the small Qt pieces that order pages are put together from: labels, badges, platform
 * tiles, info sections, the item table and action buttons, plus a row that switches between side
 * by side and stacked. The builders return plain widgets owned by the given parent, and the caller
 * still has to place them in a layout. Colours and fonts are fixed when a piece is built, so a
 * palette change means building it again, with retire() taking the old piece away. The remaining
 * helpers keep no state between calls: they mix colours, paint a badge without a widget and turn
 * date text into a sortable time.
 */
#include "features/orders/presentation/order_page_widgets.h"

#include "core/theme/icon_font.h"
#include "core/theme/panel_style.h"
#include "features/orders/domain/order_money.h"

#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace velnora {

using namespace Qt::StringLiterals;

namespace orderui {

// Matches without regard to case. An unknown or empty code gives nullopt, which platformTile()
// answers by drawing a symbol instead.
std::optional<QString> platformLogoAsset(const QString &platformCode)
{
    const QString code = platformCode.toLower();
    if (code == u"trendyol" || code == u"getir" || code == u"yemeksepeti" || code == u"migros")
        return u":/assets/platforms/"_s + code + u".png"_s;
    if (code == u"masa_qr")
        return u":/assets/branding/velnora_favicon_square.png"_s;
    return std::nullopt;
}

// Takes a widget out of use while events may still be running in it, for instance a click on one
// of its own buttons. Deletion waits for the event loop, so the widget must already be hidden and
// unnamed by then. Null is accepted.
void retire(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    // Until the deferred deletion runs, the old widgets remain children of their parent. Without
    // clearing the names, a findChild() by name could return one of them instead of its
    // replacement.
    widget->setObjectName(QString());
    for (QObject *child : widget->findChildren<QObject *>())
        child->setObjectName(QString());
    widget->deleteLater();
}

// Mixes each channel linearly and returns an opaque colour: alpha 0 gives base, 1 gives color. A
// base channel of 1.0 and a color channel of 0.0 at alpha 0.25 give 0.75. Alpha is not clamped
// here, so keep it between 0 and 1.
QColor blend(const QColor &base, const QColor &color, qreal alpha)
{
    return QColor::fromRgbF(base.redF() + (color.redF() - base.redF()) * alpha,
                            base.greenF() + (color.greenF() - base.greenF()) * alpha,
                            base.blueF() + (color.blueF() - base.blueF()) * alpha);
}

QLabel *label(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *shown = new QLabel(text, parent);
    // Qt's default format guesses whether text is rich text; plain text shows any markup in order
    // data literally.
    shown->setTextFormat(Qt::PlainText);
    setLabelStyle(*shown, font, color);
    return shown;
}

QLabel *selectableLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    QLabel *shown = label(text, font, color, parent);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    shown->setCursor(Qt::IBeamCursor);
    return shown;
}

// The border argument is a whole style sheet value, inserted as it is after "border:".
QLabel *badge(const QString &text, const QColor &background, QWidget *parent, const QColor &textColor, int pixelSize,
              const QString &border)
{
    auto *shown = new QLabel(text, parent);
    shown->setTextFormat(Qt::PlainText);
    shown->setFont(panelFont(pixelSize, QFont::DemiBold));
    shown->setAlignment(Qt::AlignCenter);
    shown->setStyleSheet(u"QLabel { background: %1; color: %2; border: %3; border-radius: 6px; padding: 3px 8px; }"_s.arg(
        cssColor(background), cssColor(textColor), border));
    // Maximum keeps a layout from stretching the badge wider than its text and padding need.
    shown->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return shown;
}

QWidget *platformTile(const OrderPreview &order, int size, qreal tint, int radius, bool useLogo, QWidget *parent)
{
    auto *tile = new QLabel(parent);
    tile->setFixedSize(size, size);
    tile->setAlignment(Qt::AlignCenter);
    // The tint thins only the background; the fallback symbol is drawn in the full platform
    // colour.
    QColor fill = order.platformColor;
    fill.setAlphaF(tint);
    tile->setStyleSheet(u"QLabel { background: %1; border-radius: %2px; }"_s.arg(cssColor(fill)).arg(radius));
    QPixmap logo;
    if (useLogo) {
        if (const auto asset = platformLogoAsset(order.platformCode))
            logo.load(*asset);
    }
    const qreal ratio = tile->devicePixelRatioF();
    if (!logo.isNull()) {
        // Leaves 5 pixels free on each side. The logo is scaled in device pixels and then marked
        // with the ratio: a 44 pixel tile at ratio 2 gets a 68 pixel image shown at 34, which
        // stays sharp.
        const int inner = size - 10;
        logo = logo.scaled(QSize(inner, inner) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        logo.setDevicePixelRatio(ratio);
        tile->setPixmap(logo);
    } else {
        // Reached when no logo was asked for, the code is unknown or the image failed to load.
        tile->setPixmap(IconFont::materialPixmap(deliverySymbol, size * 6 / 10, order.platformColor));
    }
    return tile;
}

// Draws at the left edge of rect, centred vertically, and restores the painter's state afterwards.
// The width is capped at rect's, but the height follows the font and may exceed a low rect.
void paintBadge(QPainter &painter, const QRect &rect, const QString &text, const QColor &background,
                const QColor &textColor)
{
    painter.save();
    const QFont font = panelFont(12, QFont::DemiBold);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int width = std::min(rect.width(), metrics.horizontalAdvance(text) + 16);
    const int height = metrics.height() + 8;
    const QRect box(rect.left(), rect.center().y() - height / 2, width, height);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(box, 6, 6);
    painter.setPen(textColor);
    // The box adds 16 pixels to the text and eliding allows for 8, so text that fits is never cut.
    // A 50 pixel text gets a 66 pixel box with 58 usable; in a 40 pixel rect it is elided to 32.
    painter.drawText(box, Qt::AlignCenter, metrics.elidedText(text, Qt::ElideRight, box.width() - 8));
    painter.restore();
}

QFrame *infoSection(const QString &title, const QList<QPair<QString, QString>> &rows, const PanelPalette &palette,
                    int labelWidth, const QString &objectName, QWidget *parent)
{
    auto *section = new QFrame(parent);
    section->setObjectName(objectName);
    // The sheet is built from the same object name the frame carries, so the two must stay equal.
    section->setStyleSheet(panelCardStyleSheet(objectName, palette, 10));
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);
    layout->addWidget(label(title, panelFont(15, QFont::DemiBold), palette.text(), section));
    for (const auto &[name, value] : rows) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        QLabel *key = label(name, panelFont(13, QFont::Normal), palette.mutedText(), section);
        key->setFixedWidth(labelWidth);
        key->setWordWrap(true);
        key->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        row->addWidget(key);
        QLabel *shown = selectableLabel(value, panelFont(13, QFont::DemiBold), palette.text(), section);
        // The name is built from the row's title, so two rows with equal titles cannot be told
        // apart by name.
        shown->setObjectName(u"value-"_s + name);
        shown->setWordWrap(true);
        row->addWidget(shown, 1);
        layout->addLayout(row);
    }
    // Takes up spare height, so the rows stay at the top when the section is stretched beside a
    // taller one.
    layout->addStretch(1);
    return section;
}

// Each row has its own layout; the columns line up because quantity and price have fixed widths
// and the name takes the rest. An empty list leaves just the header.
QFrame *itemsGrid(const QList<ItemLine> &lines, const PanelPalette &palette, int quantityWidth, int priceWidth,
                  QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(u"orderItemsTable"_s);
    frame->setStyleSheet(u"QFrame#orderItemsTable { border: 1px solid %1; border-radius: 8px; background: %2; }"
                         u"QFrame#orderItemsHeader { background: %3; border: none; border-top-left-radius: 8px;"
                         u" border-top-right-radius: 8px; }"
                         u"QFrame#orderItemsRule { background: %1; border: none; }"_s.arg(
                             cssColor(palette.border()), cssColor(palette.surface()), cssColor(palette.hover())));
    auto *layout = new QVBoxLayout(frame);
    // One pixel on each side keeps the rows from covering the frame's border.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    auto makeRow = [&](QWidget *host, const QString &first, const QString &second, const QString &third, bool bold) {
        auto *row = new QHBoxLayout(host);
        row->setContentsMargins(12, 9, 12, 9);
        row->setSpacing(8);
        const QFont font = panelFont(13, bold ? QFont::DemiBold : QFont::Normal);
        QLabel *name = selectableLabel(first, font, palette.text(), host);
        name->setWordWrap(true);
        row->addWidget(name, 1);
        QLabel *quantity = selectableLabel(second, font, palette.text(), host);
        quantity->setFixedWidth(quantityWidth);
        quantity->setAlignment(Qt::AlignCenter);
        row->addWidget(quantity);
        QLabel *price = selectableLabel(third, font, palette.text(), host);
        price->setFixedWidth(priceWidth);
        price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(price);
    };
    auto *header = new QFrame(frame);
    header->setObjectName(u"orderItemsHeader"_s);
    makeRow(header, u"Ürün"_s, u"Adet"_s, u"Fiyat"_s, true);
    layout->addWidget(header);
    for (const ItemLine &line : lines) {
        auto *rule = new QFrame(frame);
        rule->setObjectName(u"orderItemsRule"_s);
        rule->setFixedHeight(1);
        layout->addWidget(rule);
        auto *row = new QWidget(frame);
        row->setObjectName(u"orderItemRow"_s);
        makeRow(row, line.description, QString::number(line.quantity), formatOrderMoney(line.amount), false);
        layout->addWidget(row);
    }
    return frame;
}

QPushButton *actionButton(const QString &text, char32_t symbol, const QColor &fill, const QColor &ink,
                          const QColor &border, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(42);
    // In a dialog, an auto-default button could be triggered by the Enter key.
    button->setAutoDefault(false);
    if (symbol)
        button->setIcon(IconFont::materialIcon(symbol, ink));
    QColor disabledInk = ink;
    disabledInk.setAlphaF(0.45);
    button->setStyleSheet(u"QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                          u" padding: 0 16px; font-size: 14px; font-weight: 600; }"
                          u"QPushButton:disabled { color: %4; }"_s.arg(
                              fill.alpha() == 0 ? u"transparent"_s : cssColor(fill), cssColor(ink),
                              cssColor(border), cssColor(disabledInk)));
    return button;
}

// Reads day, month, year, hour and minute in that order. "05.03.2024 14:30" gives five parts. With
// two spaces before the time, splitting at runs still reads 14:30, while single splitting yields
// an empty hour and takes 14 as the minutes: 00:14.
QDateTime sortDate(const QString &text, bool splitAtRuns)
{
    static const QRegularExpression single(u"[. :]"_s);
    static const QRegularExpression runs(u"[. :]+"_s);
    const QStringList parts = text.split(splitAtRuns ? runs : single);
    // Text with too few parts gets the epoch, so it sorts before later dates.
    if (parts.size() < 5)
        return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    auto number = [&parts](int index, int fallback) {
        bool ok = false;
        const int value = parts.at(index).toInt(&ok);
        return ok ? value : fallback;
    };
    const int day = number(0, 1);
    const int month = number(1, 1);
    int year = number(2, 0);
    // Qt counts no year 0: the year before 1 is -1.
    if (year <= 0)
        year -= 1;
    // Counting on from 1 January lets out-of-range values roll over instead of giving an invalid
    // date: 31.02.2024 becomes 2 March 2024, and month 13 the next January. Hours and minutes roll
    // over likewise.
    const QDate date = QDate(year, 1, 1).addMonths(month - 1).addDays(day - 1);
    return QDateTime(date, QTime(0, 0)).addSecs(qint64(number(3, 0)) * 3600 + qint64(number(4, 0)) * 60);
}

} // namespace orderui

// The row takes over both widgets, which must not be null. It starts stacked, and resizeEvent()
// picks the direction for the actual width.
SwitchingRow::SwitchingRow(QWidget *first, QWidget *second, int threshold, int spacing, QWidget *parent)
    : QWidget(parent), layout_(new QBoxLayout(QBoxLayout::TopToBottom, this)), first_(first), second_(second),
      threshold_(threshold)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(spacing);
    layout_->addWidget(first, 1);
    layout_->addWidget(second, 1);
}

// Works from the width asked about, not from the current direction, which may still belong to the
// previous size. With threshold 650 and spacing 12, a width of 700 gives the taller height at 344
// each; a width of 600 gives both heights plus 12.
int SwitchingRow::heightForWidth(int width) const
{
    auto heightOf = [](const QWidget *widget, int w) {
        // A widget without a usable height for this width falls back to its size hint.
        const int height = widget->hasHeightForWidth() ? widget->heightForWidth(w) : -1;
        return height >= 0 ? height : widget->sizeHint().height();
    };
    const int spacing = layout_->spacing();
    if (width >= threshold_) {
        const int half = (width - spacing) / 2;
        return std::max(heightOf(first_, half), heightOf(second_, half));
    }
    return heightOf(first_, width) + spacing + heightOf(second_, width);
}

QSize SwitchingRow::sizeHint() const
{
    const QSize hint = layout_->sizeHint();
    return {hint.width(), heightForWidth(width() > 0 ? width() : hint.width())};
}

void SwitchingRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Must use the same test as heightForWidth(), or the height would be worked out for the other
    // arrangement. A width equal to the threshold counts as side by side.
    const auto direction = width() >= threshold_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (layout_->direction() != direction)
        layout_->setDirection(direction);
}

} // namespace velnora
