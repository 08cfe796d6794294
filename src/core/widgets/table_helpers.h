#pragma once

#include "core/theme/panel_palette.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <functional>

class QPushButton;
class QWidget;

namespace velnora {

// Orders two cell values: none first, numbers numerically, false before true, date-times in time
// order, everything else by the lower-cased text forms. Negative, zero or positive.
int compareTableValues(const QVariant &a, const QVariant &b);

// A sorted copy of `rows` by the values `valueOf(row, column)` of the sort column.
template <typename Row>
QList<Row> sortedTableRows(const QList<Row> &rows, bool ascending, int column,
                           const std::function<QVariant(const Row &, int)> &valueOf)
{
    QList<Row> sorted = rows;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Row &left, const Row &right) {
        const int order = compareTableValues(valueOf(left, column), valueOf(right, column));
        return ascending ? order < 0 : order > 0;
    });
    return sorted;
}

// The form of a text that searches compare, as Turkish users type: the four letters İ, I, ı and i
// all become "i" (someone typing "irem" looks for "İrem", "IŞIK" for "Işık", either way round),
// a combining dot above an i goes, and everything else is case-folded. Only for matching: what
// is stored, shown or sent stays as it was.
QString searchFolded(const QString &text);

// Capitals as Turkish writes them: "i" becomes "İ" and "ı" becomes "I" ("ıhlamur içi" reads
// "IHLAMUR İÇİ"), every other letter as the default mapping has it; composed, so that an "İ" is
// one letter.
QString turkishUpper(const QString &text);
// Small letters as Turkish writes them: "İ" becomes "i" and "I" becomes "ı" ("IHLAMUR İÇİ" reads
// "ıhlamur içi", never an "i" with a combining dot), every other letter as the default mapping has
// it; composed. Every change of case of a text the panel shows goes through these two.
QString turkishLower(const QString &text);

// Whether `text` holds `foldedQuery` (a query already passed through searchFolded) under the
// search folding; an empty query matches everything.
bool matchesSearch(const QString &text, const QString &foldedQuery);

// Wraps `content` so that it sits at the right edge of its cell, vertically centred.
QWidget *rightAlignedTableCell(QWidget *content, QWidget *parent = nullptr);

// The drag handle of reorder lists: a 22x18 box with three bars (20 long, 1.5 thick, radius 2).
QWidget *tableDragHandle(const QColor &color, QWidget *parent = nullptr);

// Style sheets of table action buttons; the apply functions also fix the height at 42. The primary
// (dark) one takes a light rim on a dark palette, so it stands out from the dark card.
QString tablePrimaryActionButtonStyle(const PanelPalette &palette);
QString tableSecondaryActionButtonStyle();
void applyTablePrimaryActionButtonStyle(QPushButton *button, const PanelPalette &palette);
void applyTableSecondaryActionButtonStyle(QPushButton *button);

} // namespace velnora
