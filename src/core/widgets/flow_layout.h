/*
 * One pass over the items serves both measuring and placing, so the height reported for a width
 * matches the rows later laid out at that width. Qt asks heightForWidth first, which runs the pass
 * without moving anything; setGeometry runs it again and applies the result. The item list holds
 * the order, and the layout owns its items.
 */
#pragma once

#include <QLayout>
#include <QList>
#include <QPair>
#include <QRect>

#include <algorithm>

namespace velnora {

// Children at their size hints, left to right, wrapping into rows.
class FlowLayout : public QLayout {
public:
    FlowLayout(int horizontalSpacing, int verticalSpacing, QWidget *parent = nullptr)
        : QLayout(parent), hSpace_(horizontalSpacing), vSpace_(verticalSpacing)
    {
        setContentsMargins(0, 0, 0, 0);
    }
    ~FlowLayout() override
    {
        // QLayout leaves its items to the subclass; takeAt returns null once the list is empty,
        // which ends the loop.
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }

    // Qt::AlignRight puts each row at the right edge; rows start at the left otherwise.
    void setRowAlignment(Qt::Alignment alignment)
    {
        rowAlignment_ = alignment;
        invalidate();
    }

    void addItem(QLayoutItem *item) override { items_.append(item); }
    int count() const override { return int(items_.size()); }
    QLayoutItem *itemAt(int index) const override { return items_.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override
    {
        QSize size;
        // Wide enough for the widest single item, since any others can wrap below it.
        for (QLayoutItem *item : items_)
            size = size.expandedTo(item->minimumSize());
        return size;
    }

private:
    int arrange(const QRect &rect, bool apply) const
    {
        int x = rect.x();
        int y = rect.y();
        int rowHeight = 0;
        QList<QPair<QLayoutItem *, QRect>> row;
        // A row is held back until it is complete, because its shift depends on where its last
        // item ends.
        const auto placeRow = [&] {
            // A right-aligned row moves by the room left at its end.
            const int shift = (rowAlignment_ & Qt::AlignRight) && !row.isEmpty()
                                  ? std::max(0, rect.right() + 1 - row.last().second.right() - 1)
                                  : 0;
            for (const auto &[item, geometry] : std::as_const(row))
                item->setGeometry(geometry.translated(shift, 0));
            row.clear();
        };
        for (QLayoutItem *item : items_) {
            const QSize hint = item->sizeHint();
            // The first item of a row never wraps, even when too wide, or an empty row would
            // precede it. With width 100, spacing 10 and three items 40 wide, x runs 0, 50, 100;
            // the third would end at 140, so it starts a new row.
            if (x > rect.x() && x + hint.width() > rect.right() + 1) {
                if (apply)
                    placeRow();
                x = rect.x();
                y += rowHeight + vSpace_;
                rowHeight = 0;
            }
            if (apply)
                row.append({item, QRect(QPoint(x, y), hint)});
            x += hint.width() + hSpace_;
            rowHeight = std::max(rowHeight, hint.height());
        }
        // The loop places a row only when the next one begins, so the last is still waiting here.
        if (apply)
            placeRow();
        return y + rowHeight - rect.y();
    }

    QList<QLayoutItem *> items_;
    Qt::Alignment rowAlignment_ = Qt::AlignLeft;
    int hSpace_;
    int vSpace_;
};

} // namespace velnora
