#pragma once

#include "core/theme/panel_palette.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

class QHeaderView;
class QPainter;
class QTableView;

namespace velnora {

// One column of a DataTable. A column with a `width` above 0 keeps it; the others share what is
// left of the table's width by their `flex` shares. A `fitContent` column first takes the width of
// its widest cell (and heading), then its shares of what is left after that.
struct DataTableColumn {
    QString title;
    QString key;                   // names the column for columnIndex()
    int width = 0;                 // fixed width in pixels; 0: a share of the rest
    int flex = 1;                  // shares of the rest, for columns without a fixed width
    Qt::Alignment alignment = Qt::AlignLeft;
    bool sortable = true;
    int maxLines = 1;              // plain text cells wrap up to this many lines, then elide
    QFont::Weight weight = QFont::Normal;
    bool fitContent = false;       // without a fixed width: its content's width plus its shares
};

// One row: its id, the value shown in each column and, when any column sorts by something other
// than what it shows, the sort value of every column in `sortValues` (there a missing or invalid
// entry is none, which sorts first). An empty `sortValues` sorts by the shown values.
struct DataTableRow {
    QVariant id;
    QList<QVariant> values;
    QList<QVariant> sortValues;

    QVariant value(int column) const { return column < values.size() ? values.at(column) : QVariant(); }
    QVariant sortValue(int column) const;
};

// What a cell painter gets: the row, the cell's content rectangle (padding taken off) and its state.
struct DataTableCell {
    const DataTableRow &row;
    int column;
    QRect rect;
    const PanelPalette &palette;
    bool hovered;
    bool selected;
};

using DataTableCellPainter = std::function<void(QPainter &painter, const DataTableCell &cell)>;
// The content width (padding not counted) of a fitContent column's cell that is painted or a widget.
using DataTableContentWidth = std::function<int(const DataTableRow &row)>;
// Makes the widget of one cell (buttons, say). It is made again after every palette change, and
// after every setRows unless the column has a binder.
using DataTableCellWidgetFactory =
    std::function<QWidget *(const DataTableRow &row, const PanelPalette &palette, QWidget *parent)>;
// Binds a widget the column's factory made to another row (or to new values of its own), so that
// setRows(), a sort and a scroll reuse the widgets of the rows that leave the view; false: make it anew.
using DataTableCellWidgetBinder = std::function<bool(QWidget *widget, const DataTableRow &row)>;
// Orders two sort values of one column: negative, zero or positive; it must be a total order.
using DataTableComparison = std::function<int(const QVariant &left, const QVariant &right)>;

class DataTableModel;

// A sortable table of rows over a model (one painted view, no widget per cell):
//
//     auto *table = new DataTable(palette, {{u"Platform"_s, u"platform"_s, 240},
//                                           {u"Tutar"_s, u"total"_s, 160, 0, Qt::AlignRight},
//                                           {u"Not"_s, u"note"_s, 0, 2}}, this);
//     table->setMinimumTableWidth(1250);
//     table->setHeaderBackground(&PanelPalette::hover);
//     table->setSort(4, false);                           // the page's start order
//     table->setCellPainter(3, paintStatusBadge);         // a custom painted cell
//     table->setCellWidgetFactory(6, makeRowActions);     // buttons, only for the rows in view
//     connect(table, &DataTable::rowActivated, this, &Page::openDetail);
//     table->setRows(rows);                               // sorted by the table's sort order
//
// A click on a sortable heading sorts by it: a new column ascending, the sorted one in the other
// direction; sortChanged() reports it, and the view shows the top of the rows. setRows() and
// setPanelPalette() keep the sort, the scroll position, the selected row and the keyboard focus (on
// the same row id while it is there). The table is as wide as its view, at least the minimum table
// width where the view is that wide; in a narrower view the columns first give up their spare width
// (down to their content and heading), and only then does the table scroll sideways. The horizontal
// scroll bar is always shown. The pinned trailing columns (by default the last one when it holds
// cell widgets: the row's actions) stand beside the scrolling part at the right edge: the scrolling
// part ends where they begin, so nothing is drawn under them.
//
// The keyboard: the table is one Tab stop. Up, Down, Page Up/Down, Home and End move the current
// row, which is marked while the table has the focus; Enter activates it. Right moves into the
// current row's controls (the focusable widgets of its cells), Left and Right move among them,
// Enter or Space uses one, and Escape, Up or Down go back to the rows (Up and Down moving on); a
// control of the scrolling part that the keys focus is scrolled into view. A mouse press never
// scrolls the table.
// Tab and Shift+Tab leave the table from the rows and from a control alike.
class DataTable : public QWidget {
    Q_OBJECT
public:
    DataTable(const PanelPalette &palette, QList<DataTableColumn> columns, QWidget *parent = nullptr);
    ~DataTable() override;

    const QList<DataTableColumn> &columns() const { return columns_; }
    int columnIndex(const QString &key) const; // -1 when no column has that key

    // Replaces the rows; they are shown in the table's sort order.
    void setRows(QList<DataTableRow> rows);
    int rowCount() const;
    // The shown rows, in their shown order.
    const QList<DataTableRow> &rows() const;
    QList<QVariant> rowIds() const;

    // Sorts by `column` (no signal); a column below 0 shows the rows as given.
    void setSort(int column, bool ascending);
    int sortColumn() const { return sortColumn_; }
    bool isSortAscending() const { return sortAscending_; }

    void setPanelPalette(const PanelPalette &palette);
    const PanelPalette &panelPalette() const { return palette_; }
    // The heading row's colour, picked from the palette (surface by default).
    void setHeaderBackground(std::function<QColor(const PanelPalette &)> pick);
    void setMinimumTableWidth(int width);
    int minimumTableWidth() const { return minimumTableWidth_; }
    void setRowHeight(int height);
    void setHeaderHeight(int height);

    void setCellPainter(int column, DataTableCellPainter painter);
    void setCellWidgetFactory(int column, DataTableCellWidgetFactory factory);
    void setCellWidgetBinder(int column, DataTableCellWidgetBinder bind);
    // Sorts `column` by `compare` in place of compareTableValues.
    void setColumnComparison(int column, DataTableComparison compare);
    // How wide a fitContent column's cells are; by default their shown text in the cell font.
    void setContentWidth(int column, DataTableContentWidth measure);
    // The widget of a cell, made now when its row is out of view; null without a factory or row.
    QWidget *cellWidget(const QVariant &rowId, int column);

    // How many trailing columns stay in view at the right edge; below 0: the last column when it
    // has a cell widget factory, none otherwise.
    void setPinnedColumns(int count);
    int pinnedColumnCount() const;
    // The index at `point` and the shown rectangle of `index`, both in view()->viewport()'s
    // coordinates, with the pinned columns where they are shown (right of that viewport).
    QModelIndex indexAt(const QPoint &point) const;
    QRect visualRect(const QModelIndex &index) const;
    // The focusable widgets of a shown row's cells, in column order.
    QList<QWidget *> rowControls(int row) const;

    // The selected row's id (invalid when none); selecting an unknown id clears the selection.
    QVariant selectedRowId() const;
    void selectRow(const QVariant &rowId);

    QTableView *view() const { return view_; }
    // What assistive technology reads as the table's name ("Ürünler"); its cells read what they show.
    void setTableName(const QString &name);
    // The view over the pinned columns, right of view(); hidden without pinned columns. view() hides
    // those columns, so the width of a column is read from the header of the view that shows it.
    QTableView *pinnedView() const { return pinnedView_; }
    QHeaderView *header() const;
    // The heading row that shows `column`: the pinned view's for a pinned one.
    QHeaderView *headerOf(int column) const;

signals:
    void sortChanged(int column, bool ascending);
    void rowClicked(const QVariant &rowId);
    // A double click or Enter on a row.
    void rowActivated(const QVariant &rowId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class DataTableDelegate;
    friend class DataTableHeader;

    void headingClicked(int column);
    void applySort(QList<DataTableRow> rows);
    void layoutColumns();
    void measureContent();
    // The least width of each column: its heading and its content, padding included; a painted
    // column without a content measure keeps the width it is given.
    int leastWidth(int column, int given);
    // The widest shown text of a column's rows, in its cell font.
    int widestText(int column);
    void applyStyle();
    void refreshCellWidgets();
    // The first and last shown row in view; false while the table is hidden or has no rows.
    bool widgetRowsInView(int &first, int &last) const;
    QWidget *ensureCellWidget(int row, int column);
    // A spare cell widget of `column` bound to `row` (one that showed the same row first), if any.
    QWidget *reuseCellWidget(int row, int column);
    // Takes the cell widget off its view and keeps it for reuse; deletes it when it cannot be.
    void spareCellWidget(int row, int column, QWidget *cell);
    void dropSpareCellWidgets();
    void clearCellWidgets();
    void hoverRow(int row);
    // The current row while the keyboard focus is in the table, else -1.
    int markedRow() const;
    bool isPinned(int column) const;
    QTableView *viewOf(int column) const;
    void placePinnedView();
    void updateRows();
    int rowOfControl(const QWidget *widget) const;
    // Scrolls sideways until a row control in the scrolling part is whole in view.
    void scrollIntoView(QWidget *control);
    // The width the vertical scroll bar of the pinned view takes while shown, else 0.
    int rowsBarWidth() const;
    QList<QWidget *> controlsOf(int row, bool withDisabled) const;
    bool rowControlKey(QWidget *control, QKeyEvent *event);
    bool forwardToView(QEvent *event);
    // The text a cell shows (a painted one's drawn texts; none for a cell of widgets).
    QString shownText(int row, int column) const;

    // Where the keyboard focus was inside the table before its cell widgets are made anew.
    struct KeptFocus {
        bool inTable = false;
        QVariant rowId;
        int row = -1;
        int control = -1;
        QString controlName;
    };
    KeptFocus keepFocus();
    void restoreFocus(const KeptFocus &kept);

    PanelPalette palette_;
    QList<DataTableColumn> columns_;
    QList<DataTableRow> given_;
    DataTableModel *model_;
    QTableView *view_;
    QTableView *pinnedView_ = nullptr;
    // Holds the pinned view over the room of view()'s horizontal scroll bar.
    QWidget *pinnedArea_ = nullptr;
    QWidget *pinnedFoot_ = nullptr;
    QWidget *pinnedEdge_ = nullptr;
    int pinnedColumns_ = -1;
    int sortColumn_ = -1;
    bool sortAscending_ = true;
    int minimumTableWidth_ = 0;
    int hoveredRow_ = -1;
    std::function<QColor(const PanelPalette &)> headerBackground_;
    QHash<int, DataTableCellPainter> painters_;
    QHash<int, DataTableCellWidgetFactory> factories_;
    QHash<int, DataTableCellWidgetBinder> binders_;
    QHash<int, DataTableComparison> comparisons_;
    QHash<int, DataTableContentWidth> contentMeasures_;
    // The widest cell of each fitContent column, padding and heading included.
    QHash<int, int> contentWidths_;
    // The least widths of the text columns for the rows given (empty until asked for), and the
    // widest cell widget made so far of each widget column.
    QHash<int, int> textWidths_;
    QHash<int, int> widestTexts_;
    QHash<int, int> widgetWidths_;
    bool widgetsWidened_ = false;
    // A cell widget was given to a view since the views were last laid out.
    bool cellsPlaced_ = false;
    // The width of each column as last laid out.
    QList<int> columnWidths_;
    // Cell widgets by (shown row, column); only the rows near the view have one.
    QHash<QPair<int, int>, QPointer<QWidget>> cellWidgets_;
    // Cell widgets off their views while the rows change, to be bound to the rows then in view.
    struct SpareCell {
        QPointer<QWidget> cell;
        QVariant rowId;
        int column = -1;
    };
    QList<SpareCell> spareCells_;
};

} // namespace velnora
