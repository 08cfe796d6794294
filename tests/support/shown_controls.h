#pragma once

// The controls a window shows, for the audits of where they stand.

#include "dashboard_walk.h"
#include "pixel_counts.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTextEdit>

namespace velnora::test {

// A control the user clicks or types into. A scroll bar is the frame of a list, not a control
// laid out beside the others.
inline bool isControl(const QWidget &widget)
{
    if (qobject_cast<const QScrollBar *>(&widget))
        return false;
    return qobject_cast<const QAbstractButton *>(&widget) || qobject_cast<const QLineEdit *>(&widget) ||
           qobject_cast<const QComboBox *>(&widget) || qobject_cast<const QAbstractSpinBox *>(&widget) ||
           qobject_cast<const QTextEdit *>(&widget) || qobject_cast<const QPlainTextEdit *>(&widget) ||
           qobject_cast<const QAbstractSlider *>(&widget);
}

// Whether `widget` is a part of a control under `root` (the field of a spin box, the clear button
// of a search field): it belongs to that control.
inline bool isPartOfControl(const QWidget &widget, const QWidget *root)
{
    for (const QWidget *parent = widget.parentWidget(); parent && parent != root; parent = parent->parentWidget()) {
        if (isControl(*parent))
            return true;
    }
    return false;
}

// The shown controls under `root` with the part of each the window shows.
inline QList<QPair<QWidget *, QRect>> shownControls(QWidget *root)
{
    QList<QPair<QWidget *, QRect>> controls;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (!isControl(*widget) || !isShown(*widget) || isPartOfControl(*widget, root))
            continue;
        const QRect shown = visibleInWindow(*widget);
        if (!shown.isEmpty())
            controls.append({widget, shown});
    }
    return controls;
}

// `rect` for a failure message.
inline QString describeRect(const QRect &rect)
{
    return QStringLiteral("(%1, %2) %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

} // namespace velnora::test
