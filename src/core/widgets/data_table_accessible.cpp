/*
 * Presents a DataTable to assistive technology as one table, although two views draw it. Qt asks
 * the installed factory for a widget's interface: the scrolling view gets the table covering every
 * column, the pinned view an empty pane, and a plain widget on a viewport the holder of a cell's
 * controls. The table makes cells and headings on demand, registers them with Qt and keeps their
 * ids by child index until the model changes. A cell finds its widget through the view that shows
 * its column, and the holder finds its cell the opposite way, so the two searches must agree.
 */
#include "core/widgets/data_table_accessible.h"

#include "core/widgets/data_table.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>

#include <algorithm>
#include <utility>

namespace velnora {

namespace {

// The table that `view` shows (its scrolling view or the one of its pinned columns), if any.
DataTable *tableOfView(const QWidget *view)
{
    // The nearest DataTable above decides: the walk stops there even when `view` is neither of its
    // two views, so a table view placed inside a cell widget gets null and keeps its ordinary
    // interface.
    for (QWidget *parent = view->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto *table = qobject_cast<DataTable *>(parent))
            return table->view() == view || table->pinnedView() == view ? table : nullptr;
    }
    return nullptr;
}

// The view that shows `column` of `table`: the pinned one for a pinned column.
QTableView *viewShowing(const DataTable &table, int column)
{
    // A header's parent is the table view it belongs to, so the header that shows the column leads
    // to the view that shows it. Without such a header the scrolling view is used.
    QHeaderView *header = table.headerOf(column);
    auto *view = header ? qobject_cast<QTableView *>(header->parentWidget()) : nullptr;
    return view ? view : table.view();
}

class DataTableAccessible;

// One child of the table, laid out as the toolkit's own table lays out its children (and as its
// focus events count them): a heading row and a heading column before the cells, both counted
// even while hidden.
class DataTableCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    enum class Kind { corner, columnHeading, rowHeading, cell };

    // A heading passes -1 for the direction it has no place in: the heading of column 2 is (-1,
    // 2), the corner (-1, -1). A cell also takes a persistent index, which follows it when the
    // model moves rows and turns invalid when its row is removed; from then on index_, not row_
    // and column_, tells where the cell is.
    DataTableCellAccessible(DataTable *table, Kind kind, int row, int column)
        : table_(table), kind_(kind), row_(row), column_(column)
    {
        if (kind == Kind::cell)
            index_ = table->view()->model()->index(row, column);
    }

    Kind kind() const { return kind_; }
    // Whether it still stands where it was made: the same cell, or the same heading.
    bool isAt(Kind kind, int row, int column) const
    {
        if (kind != kind_ || !isValid())
            return false;
        // A cell made for row 4 whose index has since moved to row 1 fails here, so the table
        // makes a new one for row 4.
        if (kind_ == Kind::cell)
            return index_.row() == row && index_.column() == column;
        return row_ == row && column_ == column;
    }

    // The widget made for the cell (its switch, its buttons), if it has one now.
    QWidget *cellWidget() const
    {
        if (kind_ != Kind::cell || !isValid())
            return nullptr;
        // An index widget belongs to the one view it was set on, so the view that shows the column
        // has to be asked. isHidden() concerns the widget itself, not its parents: a widget in a
        // table that is off screen still counts as the cell's child.
        QWidget *widget = viewShowing(*table_, index_.column())->indexWidget(index_);
        return widget && !widget->isHidden() ? widget : nullptr;
    }

    bool isValid() const override
    {
        // A reader can hold this interface longer than the table lives, so the guarded pointer is
        // tested before the model. Headings have no index to watch; they stay valid while their
        // column or row lies within the model's counts.
        if (!table_ || !table_->view()->model())
            return false;
        const QAbstractItemModel *model = table_->view()->model();
        switch (kind_) {
        case Kind::cell:
            return index_.isValid();
        case Kind::columnHeading:
            return column_ < model->columnCount();
        case Kind::rowHeading:
            return row_ < model->rowCount();
        case Kind::corner:
            return true;
        }
        return false;
    }
    // No QObject stands behind a cell or heading, so its lifetime can't follow one; the table
    // deletes it by its registered id.
    QObject *object() const override { return nullptr; }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAccessibleInterface *widget = childCount() ? child(0) : nullptr;
        return widget && widget->rect().contains(x, y) ? widget : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        return table_ ? QAccessible::queryAccessibleInterface(table_->view()) : nullptr;
    }
    QAccessibleInterface *child(int index) const override
    {
        QWidget *widget = index == 0 ? cellWidget() : nullptr;
        return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    }
    int childCount() const override { return cellWidget() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        QWidget *widget = cellWidget();
        return widget && child && child->object() == widget ? 0 : -1;
    }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const QAbstractItemModel *model = table_->view()->model();
        if (kind_ == Kind::columnHeading && t == QAccessible::Name)
            return model->headerData(column_, Qt::Horizontal, Qt::DisplayRole).toString();
        if (kind_ != Kind::cell)
            return {};
        // The accessible text wins, so a cell can be read differently from what it displays. When
        // that is empty the display text is read: no accessible text and a displayed "12" give
        // "12".
        if (t == QAccessible::Name) {
            const QString read = model->data(index_, Qt::AccessibleTextRole).toString();
            return read.isEmpty() ? model->data(index_, Qt::DisplayRole).toString() : read;
        }
        if (t == QAccessible::Description)
            return model->data(index_, Qt::AccessibleDescriptionRole).toString();
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        if (kind_ == Kind::cell) {
            // visualRect() answers in the scrolling viewport's coordinates for pinned columns too,
            // so this viewport's origin is right for both views. Mapping a pinned cell from the
            // pinned viewport would add that view's offset twice.
            const QRect shown = table_->visualRect(index_);
            return shown.isEmpty() ? QRect() : shown.translated(table_->view()->viewport()->mapToGlobal(QPoint(0, 0)));
        }
        if (kind_ == Kind::columnHeading) {
            // Unlike a cell, a heading is measured in its own header's viewport, which for a
            // pinned column is the pinned view's. sectionViewportPosition() already takes the
            // sideways scrolling off.
            QHeaderView *header = table_->headerOf(column_);
            if (!header || header->isHidden() || header->isSectionHidden(column_))
                return {};
            const QRect section(header->sectionViewportPosition(column_), 0, header->sectionSize(column_),
                                header->height());
            return section.translated(header->viewport()->mapToGlobal(QPoint(0, 0)));
        }
        return {}; // the heading column is hidden
    }
    QAccessible::Role role() const override
    {
        switch (kind_) {
        case Kind::cell:
            return QAccessible::Cell;
        case Kind::columnHeading:
            return QAccessible::ColumnHeader;
        case Kind::rowHeading:
            return QAccessible::RowHeader;
        case Kind::corner:
            return QAccessible::Pane;
        }
        return QAccessible::NoRole;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        const QRect shown = rect();
        // Compared with the whole table rather than the scrolling viewport, because pinned cells
        // lie to the right of that viewport. With the table at x 100 and 800 wide, a cell starting
        // at x 950 misses the range 100 to 899 and is invisible.
        const QRect tableShown(table_ ? table_->mapToGlobal(QPoint(0, 0)) : QPoint(), table_ ? table_->size() : QSize());
        state.invisible = shown.isEmpty() || !shown.intersects(tableShown);
        if (kind_ != Kind::cell || !isValid())
            return state;
        const QTableView *view = table_->view();
        state.selectable = true;
        state.focusable = true;
        // Selection and focus are read from the scrolling view for pinned cells as well. While a
        // control inside a cell has the keyboard focus, the view doesn't, and no cell is marked as
        // focused.
        state.selected = view->selectionModel() && view->selectionModel()->isSelected(index_);
        state.focused = view->hasFocus() && view->currentIndex() == QModelIndex(index_);
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Cast to the second base before it becomes a void pointer, since that base sits at
        // another address than the first and the caller can't adjust it.
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this) : nullptr;
    }

    // As a cell of the table.
    bool isSelected() const override { return state().selected; }
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    // Read from the index for a cell, so a moved cell answers with its present place. A heading
    // returns the -1 of its missing direction, which DataTableAccessible::indexOfChild() relies
    // on.
    int columnIndex() const override { return kind_ == Kind::cell ? index_.column() : column_; }
    int rowIndex() const override { return kind_ == Kind::cell ? index_.row() : row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    QPointer<DataTable> table_;
    Kind kind_;
    int row_;
    int column_;
    QPersistentModelIndex index_;
};

// The table over the scrolling view, covering every column.
class DataTableAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    DataTableAccessible(QTableView *view, DataTable *table) : QAccessibleWidget(view, QAccessible::Table), table_(table)
    {
    }
    // The children are registered by id and tied to no object, so they have to go together with
    // the table's own interface.
    ~DataTableAccessible() override { dropChildren(); }

    QTableView *view() const { return static_cast<QTableView *>(widget()); }

    // The child at `index` in the toolkit's layout, made once and kept while it stands there.
    QAccessibleInterface *child(int index) const override
    {
        if (!table_ || index < 0 || index >= childCount())
            return nullptr;
        // With 3 columns each grid row holds 4 children. Index 6 gives row 6 / 4 - 1 = 0 and
        // column 6 % 4 - 1 = 1, a cell; index 2 gives (-1, 1), a column heading; index 4 gives (0,
        // -1), a row heading.
        const int columns = modelColumns() + 1;
        const int row = index / columns - 1;
        const int column = index % columns - 1;
        using Kind = DataTableCellAccessible::Kind;
        const Kind kind = row < 0 ? (column < 0 ? Kind::corner : Kind::columnHeading)
                                  : (column < 0 ? Kind::rowHeading : Kind::cell);
        // value() gives 0 for an index without a child, and 0 is no valid id. A child still at its
        // place is returned again, so repeated requests get the same interface. A stale one leaves
        // the hash before it is deleted.
        if (const QAccessible::Id id = children_.value(index)) {
            auto *kept = dynamic_cast<DataTableCellAccessible *>(QAccessible::accessibleInterface(id));
            if (kept && kept->isAt(kind, row, column))
                return kept;
            children_.remove(index);
            QAccessible::deleteAccessibleInterface(id);
        }
        auto *made = new DataTableCellAccessible(table_, kind, row, column);
        // Registering hands the interface to Qt's cache; the hash keeps just the id, by which the
        // interface is found and deleted later.
        children_.insert(index, QAccessible::registerAccessibleInterface(made));
        return made;
    }
    int childCount() const override
    {
        // The heading row and column add one each way: 10 rows of 3 columns make 11 * 4 = 44
        // children, and a model without rows still has the 4 of its heading row.
        const QAbstractItemModel *model = view()->model();
        return model ? (model->rowCount() + 1) * (model->columnCount() + 1) : 0;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Interfaces of another kind or another table give -1; comparing table() with this works
        // because Qt caches one interface per view. The sum below undoes child(): with 3 columns,
        // cell (0, 1) gives 1 * 4 + 1 + 1 = 6.
        const auto *cell = dynamic_cast<const DataTableCellAccessible *>(child);
        if (!cell || !cell->isValid() || cell->table() != this)
            return -1;
        // A heading's row or column is -1.
        return (cell->rowIndex() + 1) * (modelColumns() + 1) + cell->columnIndex() + 1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        if (!table_)
            return nullptr;
        const QPoint local = view()->viewport()->mapFromGlobal(QPoint(x, y));
        // DataTable::indexAt() also takes points right of the scrolling viewport, where the pinned
        // columns stand, so one mapping serves both views.
        const QModelIndex index = table_->indexAt(local);
        return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        // A view keeps its current index after losing the focus, so the index alone would name a
        // focused cell while the focus is elsewhere.
        if (!view()->hasFocus() || !current.isValid())
            return nullptr;
        return cellAt(current.row(), current.column());
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        // Without the column check a bad column would run into the next grid row: with 3 columns,
        // cell (0, 3) would become child 8, the heading of row 1.
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
            return nullptr;
        return child((row + 1) * (modelColumns() + 1) + column + 1);
    }
    // Selection is counted in whole rows: 2 selected rows of 3 columns make 6 cells, and no column
    // is ever reported as selected.
    int selectedCellCount() const override { return selectedRowCount() * columnCount(); }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> cells;
        for (int row : selectedRows()) {
            for (int column = 0; column < columnCount(); ++column)
                cells << cellAt(row, column);
        }
        return cells;
    }
    QString columnDescription(int column) const override
    {
        return view()->model() ? view()->model()->headerData(column, Qt::Horizontal).toString() : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    int columnCount() const override { return modelColumns(); }
    int rowCount() const override { return view()->model() ? view()->model()->rowCount() : 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        if (QItemSelectionModel *selection = view()->selectionModel()) {
            for (const QModelIndex &index : selection->selectedRows())
                rows << index.row();
        }
        // The selection model lists rows in the order of its ranges, so they are sorted to run
        // from top to bottom.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override
    {
        return view()->selectionModel() && view()->selectionModel()->isRowSelected(row, {});
    }
    bool selectRow(int row) override
    {
        if (row < 0 || row >= rowCount())
            return false;
        view()->selectRow(row);
        return true;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override
    {
        if (!view()->selectionModel() || row < 0 || row >= rowCount())
            return false;
        // The index names the first column alone; the Rows flag widens the deselection to the
        // whole row. QTableView has selectRow() but no counterpart to undo it, hence the selection
        // model.
        view()->selectionModel()->select(view()->model()->index(row, 0),
                                         QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        return true;
    }
    bool unselectColumn(int) override { return false; }
    // The rows or columns moved: the children are made anew as they are asked for.
    void modelChange(QAccessibleTableModelChangeEvent *) override { dropChildren(); }

private:
    int modelColumns() const { return view()->model() ? view()->model()->columnCount() : 0; }

    void dropChildren() const
    {
        // The hash is emptied before the first deletion, so a call that comes back in meanwhile
        // finds no id of an interface already gone.
        const QHash<int, QAccessible::Id> children = std::exchange(children_, {});
        for (const QAccessible::Id id : children)
            QAccessible::deleteAccessibleInterface(id);
    }

    QPointer<DataTable> table_;
    // Ids by child index. Mutable because the const child() fills it on request.
    mutable QHash<int, QAccessible::Id> children_;
};

QList<QAccessibleInterface *> DataTableCellAccessible::columnHeaderCells() const
{
    QAccessibleInterface *table = parent();
    if (kind_ != Kind::cell || !table)
        return {};
    // Column headings follow the corner at child 0, so the heading of column 2 is child 3.
    return {table->child(index_.column() + 1)};
}

// The view of the pinned columns: the table above already holds its cells and widgets, so it
// stands in the tree as nothing of its own.
class PinnedViewAccessible : public QAccessibleWidget {
public:
    explicit PinnedViewAccessible(QWidget *view) : QAccessibleWidget(view, QAccessible::Pane) {}

    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // The widget's own state could report a visible, focusable pane; both are overridden so
        // that readers pass it by.
        state.invisible = true;
        state.focusable = false;
        return state;
    }
};

// The holder of one cell's widgets, which the table's cell holds in turn.
class CellWidgetAccessible : public QAccessibleWidget {
public:
    CellWidgetAccessible(QWidget *holder, DataTable *table)
        : QAccessibleWidget(holder, QAccessible::Grouping), table_(table)
    {
    }

    QAccessibleInterface *parent() const override
    {
        // The default parent is the interface of the parent widget, while the cell names this
        // holder as its child. Answering with the cell makes the ways up and down agree; the
        // default remains for a holder that is in no cell, such as one taken off its view.
        if (QAccessibleInterface *cell = cellOf())
            return cell;
        return QAccessibleWidget::parent();
    }

private:
    QAccessibleInterface *cellOf() const
    {
        if (!table_)
            return nullptr;
        // Qt's cached interface is used, so the cell returned is the same object that a walk down
        // from the table gives.
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(table_->view());
        QAccessibleTableInterface *cells = face ? face->tableInterface() : nullptr;
        const QAbstractItemModel *model = table_->view()->model();
        if (!cells || !model)
            return nullptr;
        // Its row as placed last, else any row (a widget bound anew).
        const int placed = widget()->property("dataTableCellRow").toInt();
        // An unset property reads as 0, which merely puts row 0 first. A placed row of 7 in a
        // model of 5 rows gives the order 7, 0, 1, 2, 3, 4.
        QList<int> rows{placed};
        for (int row = 0; row < model->rowCount(); ++row) {
            if (row != placed)
                rows << row;
        }
        for (const int row : std::as_const(rows)) {
            for (int column = 0; column < model->columnCount(); ++column) {
                const QModelIndex index = model->index(row, column);
                // The recorded row is a hint and this comparison decides. A right hint ends the
                // search within one row; a wrong one can cost a lookup for every cell of the
                // table.
                if (index.isValid() && viewShowing(*table_, column)->indexWidget(index) == widget())
                    return cells->cellAt(row, column);
            }
        }
        return nullptr;
    }

    QPointer<DataTable> table_;
};

QAccessibleInterface *dataTableInterface(const QString &key, QObject *object)
{
    // Qt calls a factory with the object's class name and then those of its base classes until one
    // answers, so subclasses of QTableView arrive here too. Null leaves the object to the other
    // factories.
    if (key == QLatin1String("QTableView")) {
        auto *view = qobject_cast<QTableView *>(object);
        DataTable *table = view ? tableOfView(view) : nullptr;
        if (!table)
            return nullptr;
        // Qt's cache takes over the interface returned and deletes it with the view.
        if (view == table->view())
            return new DataTableAccessible(view, table);
        return new PinnedViewAccessible(view);
    }
    // A cell's holder: a plain widget placed on a table view's viewport.
    if (key == QLatin1String("QWidget") && object->isWidgetType() && object->metaObject() == &QWidget::staticMetaObject) {
        // Every widget class without an interface of its own ends up at the key "QWidget"; the
        // meta-object test above lets through just plain QWidgets.
        auto *holder = static_cast<QWidget *>(object);
        QWidget *viewport = holder->parentWidget();
        auto *view = viewport ? qobject_cast<QTableView *>(viewport->parentWidget()) : nullptr;
        // A plain widget elsewhere inside a table view isn't a cell's holder, so the parent has to
        // be the viewport itself.
        if (!view || view->viewport() != viewport)
            return nullptr;
        if (DataTable *table = tableOfView(view))
            return new CellWidgetAccessible(holder, table);
    }
    return nullptr;
}

} // namespace

void installDataTableAccessibility()
{
    static bool installed = false;
    // Without a QApplication nothing is installed and the flag stays false, so a call made too
    // early doesn't block a later one. Once installed, further calls do nothing and the factory
    // isn't added twice.
    if (installed || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    installed = true;
    QAccessible::installFactory(dataTableInterface);
}

} // namespace velnora
