#include "core/widgets/panel_combo_box.h"

#include "core/theme/icon_font.h"
#include "core/theme/panel_style.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace velnora {

namespace {
constexpr char32_t chevronDown = 0xf078; // chevron-down (solid)
constexpr int chevronBox = 30;           // the drop-down's width at the right end
constexpr int rowHeight = 32;            // a row of the open list
constexpr int rowInset = 12;             // where every row's text starts, from the list's left edge
} // namespace

// The rows of the open list: each text at one column, the current (hovered) row in the palette's
// accent. The toolkit's menu rows keep a column for a check mark on the current row only, so
// the texts of the other rows stood left of it, and the hovered row's text moved.
class PanelComboRowDelegate : public QStyledItemDelegate {
public:
    explicit PanelComboRowDelegate(PanelComboBox &box) : QStyledItemDelegate(&box), box_(box) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString text = index.data(Qt::DisplayRole).toString();
        return {option.fontMetrics.horizontalAdvance(text) + 2 * rowInset,
                std::max(rowHeight, option.fontMetrics.height() + 8)};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const PanelPalette &p = box_.panelPalette();
        const bool current = option.state & QStyle::State_Selected;
        const bool enabled = (option.state & QStyle::State_Enabled) && (index.flags() & Qt::ItemIsEnabled);
        painter->save();
        if (current && enabled)
            painter->fillRect(option.rect, p.accent());
        QColor colour = current && enabled ? p.surface() : p.text();
        if (!enabled)
            colour = p.mutedText();
        painter->setPen(colour);
        painter->setFont(option.font);
        const QRect text = option.rect.adjusted(rowInset, 0, -rowInset, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                        text.width()));
        painter->restore();
    }

private:
    const PanelComboBox &box_;
};

void paintComboBoxElided(QComboBox &box, QStyleOptionComboBox option)
{
    QStylePainter painter(&box);
    painter.setPen(box.palette().color(QPalette::Text));
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (box.currentIndex() < 0 && !box.placeholderText().isEmpty()) {
        option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
        option.currentText = box.placeholderText();
    }
    if (!option.editable) {
        const QRect field =
            box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box);
        int room = field.width() - 2; // the styles inset the text by a pixel on each side
        if (!option.currentIcon.isNull())
            room -= option.iconSize.width() + 4;
        option.currentText = box.fontMetrics().elidedText(option.currentText, Qt::ElideRight, std::max(0, room));
    }
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void sizeComboBoxByItsField(QComboBox &box)
{
    box.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box.setMinimumContentsLength(6);
}

PanelComboBox::PanelComboBox(const PanelPalette &palette, QWidget *parent) : QComboBox(parent), palette_(palette)
{
    setCursor(Qt::PointingHandCursor);
    sizeComboBoxByItsField(*this);
    setItemDelegate(new PanelComboRowDelegate(*this));
}

void PanelComboBox::setPanelPalette(const PanelPalette &palette)
{
    if (palette == palette_)
        return;
    palette_ = palette;
    update();
}

namespace {

// The open list: an edge that stands out from the page under it, and the current (hovered) row in
// the palette's accent with the surface colour as its text, so it is told from the others at once.
QString listRules(const PanelPalette &p, const QString &scope)
{
    const QColor edge = p.isDark() ? controlEdge(p) : p.mutedText();
    return QStringLiteral("%1QFrame { background: %2; border: 1px solid %3; }"
                          " %1QAbstractItemView { background: %2; color: %4; border: none; outline: 0;"
                          " selection-background-color: %5; selection-color: %2; }")
        .arg(scope, cssColor(p.surface()), cssColor(edge), cssColor(p.text()), cssColor(p.accent()));
}

} // namespace

QString PanelComboBox::panelComboBoxRules(const PanelPalette &p)
{
    return QStringLiteral("QComboBox::drop-down { border: none; width: %1px; background: transparent; }"
                          " QComboBox::down-arrow { image: none; width: 0; height: 0; border: none; }")
               .arg(chevronBox)
           + u' ' + listRules(p, QStringLiteral("QComboBox "));
}

void PanelComboBox::showPopup()
{
    // The list's own sheet outweighs whatever the page's sheets say about lists of drop-downs.
    if (QWidget *frame = view() ? view()->parentWidget() : nullptr) {
        const QString sheet = listRules(palette_, QString());
        if (frame->styleSheet() != sheet)
            frame->setStyleSheet(sheet);
    }
    // Under a style sheet the rows are drawn as items of the drop-down itself, by its rules: its own
    // sheet (after what the caller put there) holds the current row's, so no page's sheet outweighs it.
    const QString rows = QStringLiteral(" QComboBox::item:selected { background: %1; color: %2; }")
                             .arg(cssColor(palette_.accent()), cssColor(palette_.surface()));
    QString own = styleSheet();
    if (!rowsRule_.isEmpty() && own.endsWith(rowsRule_))
        own.chop(rowsRule_.size());
    rowsRule_ = rows;
    if (styleSheet() != own + rows)
        setStyleSheet(own + rows);
    QComboBox::showPopup();
    if (QWidget *frame = view() ? view()->window() : nullptr; frame && frame != window()) {
        QPalette colours = frame->palette();
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
            colours.setColor(role, palette_.surface());
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            colours.setColor(role, palette_.text());
        frame->setPalette(colours);
    }
}

void PanelComboBox::paintEvent(QPaintEvent *)
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    paintComboBoxElided(*this, option);
    QPainter painter(this);
    QColor colour = palette_.mutedText();
    if (!isEnabled())
        colour.setAlphaF(0.4);
    painter.setPen(colour);
    painter.setFont(IconFont::font(IconStyle::solid, 11));
    painter.drawText(QRect(width() - chevronBox, 0, chevronBox - 8, height()), Qt::AlignCenter,
                     IconFont::glyph(chevronDown));
}

} // namespace velnora
