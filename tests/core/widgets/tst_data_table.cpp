/*
 * Drives a table widget from outside, with synthetic clicks, keys and scrolling, and compares what
 * follows: row order, column widths, cell widgets, focus, accessibility and painted pixels. The
 * builders below make rows whose order under each sort is known in advance, and two fixtures put a
 * table in the surroundings of a page. Each test builds a table of its own, shows it where
 * geometry or focus matters, and gives it rows before it acts. Rows are named in two ways:
 * `selectRow()` and `cellWidget()` take a row's id, while `rowControls()` and the Qt views take
 * its position in the current order.
 */
#include "core/widgets/data_table.h"
#include "core/widgets/table_helpers.h"
#include "core/theme/app_theme.h"
#include "core/theme/panel_style.h"

#include "drawn_text.h"
#include "pixel_colours.h"
#include "pixel_counts.h"
#include "screenshot.h"
#include "test_main.h"

#include <QAccessible>
#include <QHeaderView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

#include <functional>

using namespace velnora;
using namespace Qt::StringLiterals;

namespace {

// After title and key come the fixed width and the share. Width 0 with share 1 makes the first
// column take what the fixed 160 + 120 + 100 = 380 leave of a wide view. The `false` at the end of
// the third column keeps its heading from sorting, which the click test relies on with column 2.
// The tests address columns by position, so an insertion here shifts their expected values.
QList<DataTableColumn> tableColumns()
{
    return {
        {QStringLiteral("Masa"), QStringLiteral("name"), 0, 1},
        {QStringLiteral("Tutar"), QStringLiteral("total"), 160, 0, Qt::AlignRight},
        {QStringLiteral("Not"), QStringLiteral("note"), 120, 0, Qt::AlignLeft, false},
        {QStringLiteral("Durum"), QStringLiteral("occupied"), 100},
    };
}

// Builds a row with two parallel lists, the values shown and the values sorted by, both in the
// order of `tableColumns()`. A total of 1234.5 shows as "1234.50 TL" and sorts as the number
// 1234.5. An invalid total shows "-" and stays invalid as a sort value, which puts the row first
// in ascending order.
DataTableRow tableRow(int id, const QString &name, const QVariant &total, bool occupied)
{
    const QString shown = total.isValid() ? QString::number(total.toDouble(), 'f', 2) + QStringLiteral(" TL")
                                          : QStringLiteral("-");
    return {id, {name, shown, QStringLiteral("not"), occupied}, {name, total, QStringLiteral("not"), occupied}};
}

// Names sort differently by code unit than by eye (Ç after s); shown totals differently from their numbers.
QList<DataTableRow> sampleRows()
{
    // Ascending totals give ids 3, 4, 2, 1 (none, 10.5, 99, 1234.5). Sorting the shown texts would
    // swap the last two, since "1234.50 TL" comes before "99.00 TL". Ascending names are expected
    // as 2, 1, 3, 4: "avlu" before "Bahçe" although its first letter is lower case, and "Çatı"
    // after "Salon".
    return {tableRow(1, QStringLiteral("Bahçe 2"), 1234.5, true), tableRow(2, QStringLiteral("avlu 1"), 99, false),
            tableRow(3, QStringLiteral("Salon 10"), QVariant(), true), tableRow(4, QStringLiteral("Çatı"), 10.5, false)};
}

// Ids run from 1 to `count` in the given order, so without a sort the row at position p has id p +
// 1. The totals wrap at 1000: id 1 has 37, id 28 has 1036 % 1000 = 36. As 37 and 1000 share no
// factor, up to a thousand rows have no two equal totals, and a sort by total has one possible
// result whatever order the rows came in.
QList<DataTableRow> manyRows(int count)
{
    QList<DataTableRow> rows;
    for (int id = 1; id <= count; ++id)
        rows << tableRow(id, QStringLiteral("Masa %1").arg(id), double((id * 37) % 1000), id % 2 == 0);
    return rows;
}

// Notes wider than a note column of 400: the table does not fit a narrower view.
QList<DataTableRow> withLongNotes(QList<DataTableRow> rows)
{
    // The list came by value, so the caller's rows keep their short notes. The shown and the sort
    // value change together, as in `tableRow()`, where the two notes are equal.
    for (DataTableRow &row : rows) {
        row.values[2] = QStringLiteral("Pencere kenarı, dört kişilik; doğum günü pastası mutfakta, tatlıdan önce servis");
        row.sortValues[2] = row.values[2];
    }
    return rows;
}

// Gives the ids in the order the table holds its rows now, that is after sorting, as plain
// integers that compare with a literal list.
QList<int> intIds(const DataTable &table)
{
    QList<int> ids;
    for (const QVariant &id : table.rowIds())
        ids << id.toInt();
    return ids;
}

// Clicks the middle of a heading. The position comes from the header's viewport, which takes
// sideways scrolling into account, and the click goes to that viewport because it is the widget
// that receives the mouse in a Qt scroll area. The heading's middle has to be in view for the
// click to reach it.
void clickHeading(DataTable &table, int column)
{
    QHeaderView *header = table.header();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// A point in the viewport of the main view, 20 pixels from its left edge and half way down the
// row. `row` is a position in the current order and not an id, so after a sort the caller has to
// know which row stands there.
QPoint rowPoint(DataTable &table, int row)
{
    return {20, table.view()->rowViewportPosition(row) + table.view()->rowHeight(row) / 2};
}


// A past-orders-like table of a thousand rows in a bordered card, as a page would build it.
struct OrdersCard {
    // Builds the whole page under `frame` without showing it. The card, its layout and the table
    // all hang below the frame in the Qt parent tree and are deleted with it.
    explicit OrdersCard(const PanelPalette &palette)
    {
        frame.setObjectName(QStringLiteral("ordersFrame"));
        frame.setAutoFillBackground(true);
        QPalette background = frame.palette();
        background.setColor(QPalette::Window, palette.background());
        frame.setPalette(background);
        auto *outer = new QVBoxLayout(&frame);
        outer->setContentsMargins(24, 24, 24, 24);
        auto *card = new QWidget(&frame);
        card->setObjectName(QStringLiteral("ordersCard"));
        card->setAttribute(Qt::WA_StyledBackground);
        card->setStyleSheet(panelCardStyleSheet(QStringLiteral("ordersCard"), palette));
        outer->addWidget(card);
        auto *layout = new QVBoxLayout(card);
        layout->setContentsMargins(16, 16, 16, 16);
        table = new DataTable(palette,
                              {{QStringLiteral("Platform"), QStringLiteral("platform"), 190},
                               {QStringLiteral("Sipariş Kodu"), QStringLiteral("code"), 150},
                               {QStringLiteral("Tutar"), QStringLiteral("total"), 140, 0, Qt::AlignRight},
                               {QStringLiteral("Durum"), QStringLiteral("status"), 150},
                               {QStringLiteral("Saat"), QStringLiteral("time"), 170},
                               {QStringLiteral("Gerekçe"), QStringLiteral("reason"), 0, 1, Qt::AlignLeft, true, 2},
                               {QStringLiteral("İşlemler"), QStringLiteral("actions"), 170, 0, Qt::AlignRight}},
                              card);
        // The fixed columns add up to 190 + 150 + 140 + 150 + 170 + 170 = 970, which leaves 280 of
        // these 1250 to the column with a share. A frame 1300 wide offers the table at most 1300 -
        // 48 - 32 = 1220 between the two pairs of margins, so both widths the rendering test uses
        // are narrower than this minimum.
        table->setMinimumTableWidth(1250);
        table->setHeaderBackground(&PanelPalette::hover);
        table->setCellPainter(0, [](QPainter &painter, const DataTableCell &cell) {
            // The same `id % 3` rule picks the platform's name when the rows are built below; the
            // two have to change together or the dot and the text beside it disagree.
            const QColor colour = QColor::fromRgb(cell.row.id.toInt() % 3 == 0 ? 0xF27A1A : 0x5D3EBC);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            // A radius of 4 around left + 4 fills the cell's first 8 pixels. The text starts at
            // 16, which leaves a gap of 8.
            painter.drawEllipse(QPointF(cell.rect.left() + 4, cell.rect.center().y() + 0.5), 4, 4);
            painter.setPen(cell.palette.text());
            painter.drawText(cell.rect.adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             cell.row.value(0).toString());
        });
        table->setCellPainter(3, [](QPainter &painter, const DataTableCell &cell) {
            const QString text = cell.row.value(3).toString();
            const QFontMetrics metrics(painter.font());
            // The text is measured in the painter's own font, the one it is drawn with afterwards,
            // so the badge has 10 pixels on each side of it. The corner radius of 13 below is half
            // the height of 26 and makes the ends full half circles.
            const QRect badge(cell.rect.left(), cell.rect.center().y() - 13, metrics.horizontalAdvance(text) + 20, 26);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0x12B886));
            painter.drawRoundedRect(badge, 13, 13);
            painter.setPen(Qt::white);
            painter.drawText(badge, Qt::AlignCenter, text);
        });
        // The button is created under the parent the table hands in, which ties its lifetime to
        // the table's cell. The id in its object name lets a test find the button of one row.
        table->setCellWidgetFactory(6, [](const DataTableRow &row, const PanelPalette &, QWidget *parent) {
            auto *button = new QPushButton(QStringLiteral("Görüntüle"), parent);
            button->setObjectName(QStringLiteral("viewOrder-%1").arg(row.id.toInt()));
            applyTableSecondaryActionButtonStyle(button);
            return button;
        });
        layout->addWidget(table);
        QList<DataTableRow> rows;
        for (int id = 1; id <= 1000; ++id) {
            // The remainder is taken in whole numbers before the division: id 1 gives 7919, so
            // 79.19, and id 32 gives 253408 % 250000 = 3408, so 34.08. The largest product,
            // 7919000, fits an `int`. The shown text uses a decimal comma, so the order has to
            // come from the number given as the sort value.
            const double total = (id * 7919) % 250000 / 100.0;
            // The date parts stay valid for every id: the day is 1 + id % 28, so 1 to 28, the hour
            // 0 to 23 and the minute 0 to 59. Id 61 reads "06.12.2026 13:01". The list of sort
            // values ends after the third entry, the column the table is sorted by below.
            rows << DataTableRow{id,
                                 {id % 3 == 0 ? QStringLiteral("Trendyol Go") : QStringLiteral("Getir"),
                                  QStringLiteral("#%1").arg(100000 + id * 13),
                                  QString::number(total, 'f', 2).replace(u'.', u',') + QStringLiteral(" TL"),
                                  QStringLiteral("Tamamlandı"),
                                  QStringLiteral("%1.12.2026 %2:%3").arg(1 + id % 28, 2, 10, QLatin1Char('0'))
                                      .arg(id % 24, 2, 10, QLatin1Char('0')).arg(id % 60, 2, 10, QLatin1Char('0')),
                                  id % 4 == 0 ? QStringLiteral("Müşteri siparişi iptal etti, ürün stokta kalmadığı için "
                                                               "restoran tarafından onaylanmadı.")
                                              : QStringLiteral("Yok"),
                                  QVariant()},
                                 {QVariant(), QVariant(), total}};
        }
        table->setRows(rows);
        table->setSort(2, false);
    }

    // Owns all widgets of the page; `table` is a plain pointer into this tree and is valid as long
    // as the struct lives.
    QWidget frame;
    DataTable *table = nullptr;
};


// A table between two fields, as a page holds it: a wide table of names, totals and notes, with
// an "Aç" and a "Sil" button per row in its last column.
struct KeyboardTable {
    // Builds and shows the window at once, with the table as the second of three fields in the Tab
    // order. The factory and the click handlers capture `this`, so the struct has to stay where it
    // was built; its `QWidget` member already rules out copies. Tests wait for the window to be
    // exposed or active before they send input.
    KeyboardTable()
    {
        window.setObjectName(QStringLiteral("keyboardWindow"));
        auto *layout = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        before->setObjectName(QStringLiteral("before"));
        layout->addWidget(before);
        table = new DataTable(PanelPalette(false),
                              {{QStringLiteral("Masa"), QStringLiteral("name"), 300},
                               {QStringLiteral("Tutar"), QStringLiteral("total"), 300, 0, Qt::AlignRight},
                               {QStringLiteral("Not"), QStringLiteral("note"), 400},
                               {QStringLiteral("İşlemler"), QStringLiteral("actions"), 200, 0, Qt::AlignRight, false}},
                              &window);
        // The columns ask for 300 + 300 + 400 + 200 = 1200 in a window 700 wide, so there is a
        // sideways range to scroll. No pinned columns are set here, and the tests still expect the
        // last column in the pinned view.
        table->setMinimumTableWidth(1200);
        table->setCellWidgetFactory(3, [this](const DataTableRow &row, const PanelPalette &, QWidget *parent) {
            auto *box = new QWidget(parent);
            auto *buttons = new QHBoxLayout(box);
            buttons->setContentsMargins(0, 0, 0, 0);
            // The order of this list is the order in the layout and also the one the arrow keys
            // are expected to follow: Right reaches "open" first and "delete" next.
            for (const QString &action : {QStringLiteral("open"), QStringLiteral("delete")}) {
                auto *button = new QPushButton(action == u"open" ? QStringLiteral("Aç") : QStringLiteral("Sil"), box);
                button->setObjectName(QStringLiteral("%1-%2").arg(action).arg(row.id.toInt()));
                // The handler captures the name by value and appends it to `used`, so a test can
                // compare the buttons pressed, and how often, with a list such as {"open-2"}.
                const QString name = button->objectName();
                QObject::connect(button, &QPushButton::clicked, &window, [this, name] { used << name; });
                buttons->addWidget(button);
            }
            return box;
        });
        layout->addWidget(table, 1);
        after = new QLineEdit(&window);
        after->setObjectName(QStringLiteral("after"));
        layout->addWidget(after);
        // Six rows without a sort, so position 0 has id 1 and position 5 has id 6. The long notes
        // make the third column need its room, which keeps the table wider than the window.
        table->setRows(withLongNotes(manyRows(6)));
        window.resize(700, 520);
        window.show();
    }

    // The focused widget's name: "view" for the table's rows, "none" without a focus.
    QString focused() const
    {
        // The application has no focus widget while none of its windows is active, so "none" can
        // also mean that the window was not activated yet. Buttons and line edits answer with
        // their object names, which is what the tests compare.
        const QWidget *focus = QApplication::focusWidget();
        if (!focus)
            return QStringLiteral("none");
        return focus == table->view() ? QStringLiteral("view") : focus->objectName();
    }

    QWidget window;
    QLineEdit *before = nullptr;
    DataTable *table = nullptr;
    QLineEdit *after = nullptr;
    QStringList used;
};
} // namespace

// Counts the paints of a window's widgets.
class PaintCounter : public QObject {
public:
    // The filter sits on the application object, through which the events of all widgets pass, so
    // widgets created after the counter are counted too. It holds a reference to the window and
    // therefore has to be destroyed first, as a local declared after the window is.
    explicit PaintCounter(QWidget &window) : window_(window) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The type is checked before the cast, because the application filter also sees objects
        // that are no widgets. `isAncestorOf()` does not count the window itself, which is why it
        // is compared separately.
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && (watched == &window_ || window_.isAncestorOf(static_cast<QWidget *>(watched))))
            ++paints;
        // False passes the event on, so counting does not keep a widget from painting.
        return false;
    }

private:
    QWidget &window_;
};

// Calls `painted` at each paint of `viewport`, before it paints.
class ViewPaintWatch : public QObject {
public:
    // Installed on a single viewport. An event filter runs before the widget handles the event, so
    // the callback sees the geometry exactly as this paint is about to use it. The callback may
    // refer to locals of the test, which then have to outlive the watch.
    ViewPaintWatch(QWidget *viewport, std::function<void()> painted) : painted_(std::move(painted))
    {
        viewport->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted_();
        return false;
    }

private:
    std::function<void()> painted_;
};

// Runs `turns` turns of the event loop, each with what was posted before it.
void runLoopTurns(int turns)
{
    // The number of turns is fixed on purpose of the check that uses it: a table that asks for a
    // repaint at every turn would never become idle, so waiting for quiet would not end.
    // `processEvents()` returns when nothing is pending, so a turn takes no set time.
    for (int turn = 0; turn < turns; ++turn) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// QtTest runs the private slots in the order they are declared. A slot ending in `_data` is not a
// test itself: it fills the table of parameters for the slot of the same name, which then runs
// once for each `newRow`, and `QFETCH` reads the current one by the column's name. The class needs
// `Q_OBJECT` for this, and as it is declared in a .cpp file, the generated .moc is included at the
// end.
class TestDataTable : public QObject {
    Q_OBJECT
private slots:
    // Assistive technology reads each cell as it shows: a plain cell its text, a painted one the
    // texts its painter draws (a pill's label, not the code behind it; no icon symbols), a cell
    // of widgets nothing of its own (the widgets are read themselves, not the row's code).
    void cellsReadWhatTheyShow_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("read"); // row by row
        QTest::newRow("plain") << 0 << QStringList{QStringLiteral("Getir"), QStringLiteral("Masa QR")};
        QTest::newRow("painted") << 1 << QStringList{QStringLiteral("Açık"), QStringLiteral("Kapalı")};
        QTest::newRow("widgets") << 2 << QStringList{QString(), QString()};
    }
    void cellsReadWhatTheyShow()
    {
        QFETCH(int, column);
        QFETCH(QStringList, read);
        DataTable table(PanelPalette(false), {{QStringLiteral("Platform"), QStringLiteral("platform"), 0, 1},
                                              {QStringLiteral("Durum"), QStringLiteral("state"), 160},
                                              {QStringLiteral("İşlemler"), QStringLiteral("actions"), 200}});
        table.setTableName(QStringLiteral("Mağazalar"));
        // Draws two texts into one cell. The first is a code point from Unicode's private use
        // area, which has no meaning as text, and the expected name has the second one alone.
        table.setCellPainter(1, [](QPainter &painter, const DataTableCell &cell) {
            painter.drawText(cell.rect, Qt::AlignLeft | Qt::AlignVCenter, QString(QChar(0xE5CA))); // a symbol
            painter.drawText(cell.rect.adjusted(24, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             cell.row.value(1).toBool() ? QStringLiteral("Açık") : QStringLiteral("Kapalı"));
        });
        table.setCellWidgetFactory(2, [](const DataTableRow &, const PanelPalette &, QWidget *parent) {
            return new QPushButton(QStringLiteral("Yoğuna Al"), parent);
        });
        table.resize(800, 300);
        table.show();
        // The third value of each row stands under the column of widgets and is a code such as
        // "masa_qr". The expected name of those cells is empty, so this value must not come
        // through. The rows are not sorted, so `read` lists them in the order given here.
        table.setRows({{1, {QStringLiteral("Getir"), true, QStringLiteral("getir")}},
                       {2, {QStringLiteral("Masa QR"), false, QStringLiteral("masa_qr")}}});
        // Qt keeps the returned interface in its own cache and owns it; the test must not delete
        // it.
        QAccessibleInterface *view = QAccessible::queryAccessibleInterface(table.view());
        QVERIFY(view && view->tableInterface());
        QCOMPARE(view->text(QAccessible::Name), QStringLiteral("Mağazalar"));
        QStringList cells;
        for (int row = 0; row < read.size(); ++row) {
            QAccessibleInterface *cell = view->tableInterface()->cellAt(row, column);
            QVERIFY(cell);
            cells << cell->text(QAccessible::Name);
        }
        QCOMPARE(cells, read);
    }

    // The controls of a row (its switch, its buttons) are reached by assistive technology through
    // the table: each widget cell holds them as its child, their parents lead back to that cell
    // and the table, and a walk down from the table reaches each once, pinned columns included.
    void cellsHoldTheirControlsForAssistiveTechnology_data()
    {
        QTest::addColumn<int>("pinned");
        QTest::addColumn<bool>("anew"); // the rows given again in another order, once read
        QTest::newRow("the actions pinned") << -1 << false;
        QTest::newRow("nothing pinned") << 0 << false;
        QTest::newRow("rows given anew") << -1 << true;
    }
    void cellsHoldTheirControlsForAssistiveTechnology()
    {
        QFETCH(int, pinned);
        QFETCH(bool, anew);
        DataTable table(PanelPalette(false), {{QStringLiteral("Mağaza"), QStringLiteral("name"), 0, 1},
                                              {QStringLiteral("Açık"), QStringLiteral("open"), 120},
                                              {QStringLiteral("İşlemler"), QStringLiteral("actions"), 200}});
        table.setTableName(QStringLiteral("Mağazalar"));
        table.setPinnedColumns(pinned);
        // Makes a factory for one label. The text is copied into the inner lambda because the
        // table keeps that one after this call has returned. The accessible name joins the shop's
        // name and the label, so a fault reported below tells which row it belongs to.
        auto named = [](const QString &text) {
            return [text](const DataTableRow &row, const PanelPalette &, QWidget *parent) -> QWidget * {
                auto *button = new QPushButton(text, parent);
                button->setAccessibleName(row.value(0).toString() + u' ' + text);
                return button;
            };
        };
        table.setCellWidgetFactory(1, named(QStringLiteral("açık")));
        table.setCellWidgetFactory(2, named(QStringLiteral("yoğuna al")));
        table.resize(800, 300);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        table.setRows({{1, {QStringLiteral("Merkez"), true, 0}},
                       {2, {QStringLiteral("Kadıköy"), false, 0}},
                       {3, {QStringLiteral("Bahçe"), true, 0}}});
        // `cellWidget()` takes the row's id, here 3, and not its position. Waiting until that
        // widget is visible means the rows have been laid out before the accessible tree is read.
        QTRY_VERIFY(table.cellWidget(3, 2) && table.cellWidget(3, 2)->isVisible());
        QAccessibleInterface *view = QAccessible::queryAccessibleInterface(table.view());
        QVERIFY(view && view->tableInterface());
        QCOMPARE(view->tableInterface()->columnCount(), 3);
        // Reading the last column first makes the interfaces of its cells exist before the rows
        // change. After the new order and the sort, the same positions have to lead to the widgets
        // of the rows that stand there now. The checks below look up the id at each position, so
        // they do not depend on what the resulting order is.
        if (anew) {
            for (int row = 0; row < 3; ++row)
                QVERIFY(view->tableInterface()->cellAt(row, 2));
            table.setRows({{3, {QStringLiteral("Bahçe"), true, 0}},
                           {1, {QStringLiteral("Merkez"), true, 0}},
                           {2, {QStringLiteral("Kadıköy"), false, 0}}});
            table.setSort(0, false);
            QTRY_VERIFY(table.cellWidget(3, 2) && table.cellWidget(3, 2)->isVisible());
        }

        // Every interface a walk down from the table reaches, by its object.
        QHash<QObject *, int> reached;
        // Counts visits per object and not just whether it was reached, so a control offered by
        // two views would show up with 2. Interfaces without an object are not counted, but the
        // walk still goes through them to their children. The depth limit ends the recursion if a
        // child ever led back to its parent.
        std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *face, int depth) {
            if (!face || depth > 12)
                return;
            if (QObject *object = face->object())
                reached[object] += 1;
            for (int i = 0; i < face->childCount(); ++i)
                walk(face->child(i), depth + 1);
        };
        walk(QAccessible::queryAccessibleInterface(&table), 0);

        // Faults are collected and reported in one message at the end, so a single run shows all
        // the rows and columns concerned.
        QStringList faults;
        for (int row = 0; row < 3; ++row) {
            QAccessibleInterface *plain = view->tableInterface()->cellAt(row, 0);
            QVERIFY(plain);
            if (plain->childCount() != 0)
                faults << u"row %1: the plain cell holds %2 children"_s.arg(row).arg(plain->childCount());
            for (int column : {1, 2}) {
                const QString where = u"row %1, column %2"_s.arg(row).arg(column);
                QAccessibleInterface *cell = view->tableInterface()->cellAt(row, column);
                QVERIFY(cell);
                // `findChild()` looks below the widget it is called on. The table therefore has to
                // return a holder around the factory's button, and that holder is what the cell
                // must have as its child.
                QWidget *holder = table.cellWidget(table.rowIds().at(row), column);
                auto *button = holder ? holder->findChild<QPushButton *>() : nullptr;
                QVERIFY2(button, qPrintable(where));
                if (cell->childCount() != 1 || !cell->child(0) || cell->child(0)->object() != holder) {
                    faults << u"%1: the cell holds %2 children, not its widget"_s.arg(where).arg(cell->childCount());
                    continue;
                }
                // Up from the button: its holder, the cell, the table.
                QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
                // The way up is checked by identity at each step. The view must also return the
                // very same cell for the index it reports for it, as a reader that goes from a
                // cell to its neighbours depends on that round trip.
                QAccessibleInterface *up = face->parent();
                if (!up || up->object() != holder || up->parent() != cell || cell->parent() != view ||
                    view->indexOfChild(cell) < 0 || view->child(view->indexOfChild(cell)) != cell)
                    faults << u"%1: the way up from %2 does not lead through its cell"_s.arg(where, face->text(QAccessible::Name));
                if (reached.value(button) != 1)
                    faults << u"%1: a walk from the table reaches %2 %3 times"_s.arg(where, face->text(QAccessible::Name))
                                  .arg(reached.value(button));
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
    }

    void sortsByHeadingClicks_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QList<int>>("expectedIds");
        QTest::addColumn<int>("expectedColumn");
        QTest::addColumn<bool>("expectedAscending");
        QTest::addColumn<int>("signalCount");

        // The two clicks on column 1 in the next case reverse 3, 4, 2, 1 to 1, 2, 4, 3, so the row
        // without a total moves from first to last. Each accepted click emits one signal.
        QTest::newRow("a new column sorts ascending by its sort values, none first")
            << QList<int>{1} << QList<int>{3, 4, 2, 1} << 1 << true << 1;
        QTest::newRow("the sorted column again flips") << QList<int>{1, 1} << QList<int>{1, 2, 4, 3} << 1 << false << 2;
        QTest::newRow("another column starts ascending again")
            << QList<int>{1, 1, 0} << QList<int>{2, 1, 3, 4} << 0 << true << 3;
        QTest::newRow("three clicks end ascending") << QList<int>{0, 0, 0} << QList<int>{2, 1, 3, 4} << 0 << true << 3;
        // Rows 2 and 4 are both false, and rows 1 and 3 both true. Within each pair the order they
        // were given in is kept, so the expected list also needs a stable sort.
        QTest::newRow("false before true") << QList<int>{3} << QList<int>{2, 4, 1, 3} << 3 << true << 1;
        // Without an accepted click the table reports column -1 and ascending, sends no signal and
        // leaves the rows as they were given.
        QTest::newRow("a column that does not sort ignores clicks")
            << QList<int>{2} << QList<int>{1, 2, 3, 4} << -1 << true << 0;
    }
    void sortsByHeadingClicks()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(QList<int>, expectedIds);
        QFETCH(int, expectedColumn);
        QFETCH(bool, expectedAscending);
        QFETCH(int, signalCount);

        DataTable table(PanelPalette(false), tableColumns());
        table.resize(900, 400);
        table.show();
        table.setRows(sampleRows());
        // The spy starts after the rows are set, so it counts the signals of the clicks alone.
        QSignalSpy sorted(&table, &DataTable::sortChanged);

        for (int column : clicks)
            clickHeading(table, column);

        QCOMPARE(intIds(table), expectedIds);
        QCOMPARE(table.sortColumn(), expectedColumn);
        QCOMPARE(table.isSortAscending(), expectedAscending);
        QCOMPARE(sorted.size(), signalCount);
        if (signalCount > 0) {
            QCOMPARE(sorted.last().at(0).toInt(), expectedColumn);
            QCOMPARE(sorted.last().at(1).toBool(), expectedAscending);
        }
        // New rows, given in another order, keep the order chosen.
        QList<DataTableRow> again = sampleRows();
        std::reverse(again.begin(), again.end());
        table.setRows(again);
        // Compares neighbours with the shared comparison, so equal values may stand in either
        // order: they can differ from the first run, since the rows now come in reverse. With an
        // expected column of -1 the loop does not run, because there is no chosen order to keep.
        for (int i = 1; expectedColumn >= 0 && i < table.rowCount(); ++i) {
            const int order = compareTableValues(table.rows().at(i - 1).sortValue(expectedColumn),
                                                 table.rows().at(i).sortValue(expectedColumn));
            QVERIFY(expectedAscending ? order <= 0 : order >= 0);
        }
    }

    // A heading click shows the new order from its top, the selected row still marked; rows set
    // again keep where the list stands.
    void aNewSortShowsTheTopOfTheList_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::newRow("a new column") << QList<int>{0};
        // The table is sorted by column 1 before the click, so this click keeps the column and
        // turns the direction round.
        QTest::newRow("the sorted column again") << QList<int>{1};
    }
    void aNewSortShowsTheTopOfTheList()
    {
        QFETCH(QList<int>, clicks);
        DataTable table(PanelPalette(false), tableColumns());
        table.resize(900, 500);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        table.setRows(manyRows(200));
        table.setSort(1, true);
        table.selectRow(120);
        QScrollBar *rows = table.view()->verticalScrollBar();
        // Set after `selectRow()`, so that nothing the selection may scroll decides where the list
        // stands. The check that follows makes sure there is something to scroll; without a range,
        // the later comparison with 0 would hold even if the click did not move the list.
        rows->setValue(rows->maximum());
        QVERIFY(rows->value() > 0);
        for (int column : clicks)
            clickHeading(table, column);
        QCOMPARE(rows->value(), 0);
        QCOMPARE(table.view()->rowAt(0), 0);
        QCOMPARE(table.selectedRowId(), QVariant(120));
        // Half way is neither end of the range, so a list that jumped to the top or the bottom on
        // new rows would be noticed.
        rows->setValue(rows->maximum() / 2);
        table.setRows(manyRows(200));
        QCOMPARE(rows->value(), rows->maximum() / 2);
    }

    // A column's own comparison replaces the shared one, in both directions, until it is taken off.
    void sortsAColumnByItsOwnComparison()
    {
        DataTable table(PanelPalette(false), tableColumns());
        table.resize(900, 400);
        table.show();
        table.setRows(sampleRows());
        // Compares the lengths of the names: "Çatı" 4, "avlu 1" 6, "Bahçe 2" 7 and "Salon 10" 8,
        // so ids 4, 2, 1, 3 ascending. No two are equal, so the descending order is the exact
        // reverse. The difference is narrowed to `int`, the type a comparison returns here.
        table.setColumnComparison(0, [](const QVariant &left, const QVariant &right) {
            return int(left.toString().size() - right.toString().size());
        });
        clickHeading(table, 0);
        QCOMPARE(intIds(table), (QList<int>{4, 2, 1, 3}));
        clickHeading(table, 0);
        QCOMPARE(intIds(table), (QList<int>{3, 1, 2, 4}));
        // An empty function takes the comparison off, and the rows are expected in their new order
        // at once, without a click. The direction is still descending, so the shared order 2, 1,
        // 3, 4 shows reversed.
        table.setColumnComparison(0, {});
        QCOMPARE(intIds(table), (QList<int>{4, 3, 1, 2}));
    }

    void sharesTheWidthAmongColumns_data()
    {
        QTest::addColumn<QList<int>>("fixedWidths"); // 0: a flex column of share 2, -1: of share 1
        QTest::addColumn<int>("viewWidth");
        QTest::addColumn<int>("minimumWidth");
        QTest::addColumn<QList<int>>("expectedWidths");
        QTest::addColumn<int>("expectedScroll");
        QTest::addColumn<bool>("painted"); // painted cells of no known width keep the width they are given

        // The fixed columns take 160 + 100 = 260. Of a view 860 wide, 600 are left in three shares
        // of 200, so 400 and 200. At 861 the rest is 601, and 601 * 2 / 3 is rounded down to 400,
        // so the last shared column takes 201. At 1160 the rest of 900 gives 600 and 300.
        const QList<int> mixed{0, 160, -1, 100};
        QTest::newRow("the view's width, shared 2 to 1")
            << mixed << 860 << 0 << QList<int>{400, 160, 200, 100} << 0 << false;
        QTest::newRow("the rounding's rest goes to the last shared column")
            << mixed << 861 << 0 << QList<int>{400, 160, 201, 100} << 0 << false;
        // The table keeps its minimum of 860 in a view of 500, which leaves 860 - 500 = 360 to
        // scroll.
        QTest::newRow("a narrower view scrolls the minimum width of painted columns")
            << mixed << 500 << 860 << QList<int>{400, 160, 200, 100} << 360 << true;
        QTest::newRow("a wider view than the minimum fills the view")
            << mixed << 1160 << 860 << QList<int>{600, 160, 300, 100} << 0 << false;
        // No column has a share here, so the 400 the columns ask for are stretched by the factor
        // 800 / 400 = 2.
        QTest::newRow("fixed columns only widen in proportion")
            << QList<int>{100, 300} << 800 << 0 << QList<int>{200, 600} << 0 << false;
        QTest::newRow("fixed painted columns wider than the view scroll")
            << QList<int>{300, 300} << 400 << 0 << QList<int>{300, 300} << 200 << true;
    }
    void sharesTheWidthAmongColumns()
    {
        QFETCH(QList<int>, fixedWidths);
        QFETCH(int, viewWidth);
        QFETCH(int, minimumWidth);
        QFETCH(QList<int>, expectedWidths);
        QFETCH(int, expectedScroll);
        QFETCH(bool, painted);

        QList<DataTableColumn> columns;
        // Turns the codes of the data into columns: 0 gives width 0 with share 2, and -1 is raised
        // to width 0 with share 1. A column with a real width gets share 1 as well, and the
        // expected 160 and 100 show that its width wins over the share.
        for (int width : fixedWidths)
            columns.append({QStringLiteral("Sütun"), QString(), std::max(0, width), width == 0 ? 2 : 1});
        DataTable table(PanelPalette(false), columns);
        // The painters draw nothing; having one is what makes the width of a cell's content
        // unknown to the table. Without `painted` the loop ends before its first turn.
        for (int column = 0; painted && column < columns.size(); ++column)
            table.setCellPainter(column, [](QPainter &, const DataTableCell &) {});
        table.setMinimumTableWidth(minimumWidth);
        table.resize(viewWidth, 300);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        table.setRows(sampleRows());

        // The expected widths are worked out from the whole width of the table, so the viewport
        // has to have it all, with nothing lost to a frame or a vertical scroll bar.
        QCOMPARE(table.view()->viewport()->width(), viewWidth);
        QList<int> widths;
        for (int i = 0; i < columns.size(); ++i)
            widths << table.header()->sectionSize(i);
        QCOMPARE(widths, expectedWidths);
        // The sideways scroll bar has to be visible in every case, also where its maximum is 0 and
        // there is nothing to scroll.
        QVERIFY(table.view()->horizontalScrollBar()->isVisible());
        QCOMPARE(table.view()->horizontalScrollBar()->maximum(), expectedScroll);
    }

    void givesFitContentColumnsTheirContentAndShares_data()
    {
        QTest::addColumn<int>("viewWidth");
        QTest::addColumn<int>("measuredWidth"); // 0: the shown text is measured
        QTest::addColumn<bool>("shorterRows");

        QTest::newRow("a wide view adds 3 and 2 shares of the rest") << 1400 << 0 << false;
        QTest::newRow("a narrow view keeps the content widths, narrows the others to theirs and scrolls")
            << 420 << 0 << false;
        QTest::newRow("a measured painted cell") << 1400 << 520 << false;
        QTest::newRow("shorter rows narrow the content again") << 1400 << 0 << true;
    }
    void givesFitContentColumnsTheirContentAndShares()
    {
        QFETCH(int, viewWidth);
        QFETCH(int, measuredWidth);
        QFETCH(bool, shorterRows);

        QList<DataTableColumn> columns{{QStringLiteral("Sıra"), QString(), 100},
                                       {QStringLiteral("Başlık"), QString(), 0, 3},
                                       {QStringLiteral("Kategori"), QString(), 0, 2},
                                       {QStringLiteral("Fiyatlar"), QString(), 160, 0, Qt::AlignRight}};
        columns[1].fitContent = true;
        columns[2].fitContent = true;
        DataTable table(PanelPalette(false), columns);
        // Row 2 reports the width under test and the other row 10, so the column has to follow the
        // widest of its rows and not the first or the last.
        if (measuredWidth > 0)
            table.setContentWidth(2, [measuredWidth](const DataTableRow &row) { return row.id == 2 ? measuredWidth : 10; });
        table.resize(viewWidth, 300);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        const QString longTitle = QStringLiteral("Çıtır Tavuklu Büyük Boy Dürüm Menü, İçecekli");
        table.setRows({{1, {1, QStringLiteral("Ayran"), QStringLiteral("İçecekler"), QStringLiteral("5.00 TL")}, {}},
                       {2, {2, longTitle, QStringLiteral("Dürümler"), QStringLiteral("190.00 TL")}, {}}});
        // Replaces both rows with one that has short texts. The columns must be measured anew and
        // become narrower, not keep the widest content they have had.
        if (shorterRows)
            table.setRows({{1, {1, QStringLiteral("Ayran"), QStringLiteral("Et"), QStringLiteral("5.00 TL")}, {}}});

        const QFontMetrics cell(panelFont(14));
        const QFontMetrics heading(panelFont(13, QFont::DemiBold));
        // Works out the expected width of a column from its content: the title in the heading's
        // font plus 20, or the widest cell text if that is more, plus 32. A column of short texts
        // is therefore as wide as its title needs. The fonts above have to match those the table
        // draws with.
        auto contentOf = [&](int column, const QStringList &texts) {
            int widest = heading.horizontalAdvance(columns.at(column).title) + 20;
            for (const QString &text : texts)
                widest = std::max(widest, cell.horizontalAdvance(text));
            return widest + 32;
        };
        const int title = contentOf(1, shorterRows ? QStringList{QStringLiteral("Ayran")}
                                                   : QStringList{QStringLiteral("Ayran"), longTitle});
        // A measured width takes the place of the texts, but the title still sets the lower limit
        // and the 32 are still added: 520 gives 552 unless the title is wider.
        const int category = measuredWidth > 0 ? std::max(measuredWidth, heading.horizontalAdvance(QStringLiteral("Kategori")) + 20) + 32
                                               : contentOf(2, shorterRows ? QStringList{QStringLiteral("Et")}
                                                                          : QStringList{QStringLiteral("İçecekler"),
                                                                                        QStringLiteral("Dürümler")});
        const int viewport = table.view()->viewport()->width();
        // 260 are the two fixed columns, 100 + 160. What remains after the content is divided 3 to
        // 2, and the second column gets the remainder so that no pixel is lost: a rest of 501
        // gives 501 * 3 / 5 = 300 and 201. In a narrow view the rest is 0 and both columns have
        // just their content.
        const int rest = std::max(0, viewport - 260 - title - category);
        // Too narrow for all: the fixed columns give up their spare width down to their content.
        const bool narrow = 260 + title + category > viewport;
        const int rank = narrow ? contentOf(0, {QStringLiteral("1"), QStringLiteral("2")}) : 100;
        const int price = narrow ? contentOf(3, {QStringLiteral("5.00 TL"), QStringLiteral("190.00 TL")}) : 160;
        // Makes sure the narrow case still overflows after the fixed columns have given up their
        // spare width. Otherwise the expected scroll range would be 0, and the check at the end
        // would say nothing about scrolling.
        QVERIFY(!narrow || rank + title + category + price > viewport);
        QCOMPARE(table.header()->sectionSize(0), rank);
        QCOMPARE(table.header()->sectionSize(1), title + rest * 3 / 5);
        QCOMPARE(table.header()->sectionSize(2), category + rest - rest * 3 / 5);
        QCOMPARE(table.header()->sectionSize(3), price);
        QCOMPARE(table.view()->horizontalScrollBar()->maximum(), std::max(0, rank + title + category + price - viewport));
    }

    void keepsSortScrollAndSelectionAcrossNewRowsAndRecolouring()
    {
        DataTable table(PanelPalette(false), tableColumns());
        // Passes a member function of the palette and not a colour, so the heading can ask the new
        // palette after a change of theme. The pixel check below, in the dark palette, depends on
        // that.
        table.setHeaderBackground(&PanelPalette::hover);
        table.resize(900, 500);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        table.setRows(manyRows(1000));
        clickHeading(table, 1);
        clickHeading(table, 1);
        table.selectRow(500);
        // Comes after `selectRow()`, so the position compared later is the one set here. The sort
        // and the selection were made before it, so all three are in place when the rows are
        // replaced.
        table.view()->verticalScrollBar()->setValue(20000);
        const QList<QVariant> order = table.rowIds();

        // The same ids and totals in reverse order. The totals of a thousand rows are all
        // different, so the previous order is the one correct result, and comparing the complete
        // lists of ids is fair.
        QList<DataTableRow> rows = manyRows(1000);
        std::reverse(rows.begin(), rows.end());
        table.setRows(rows);
        table.setPanelPalette(PanelPalette(true));

        QCOMPARE(table.sortColumn(), 1);
        QCOMPARE(table.isSortAscending(), false);
        QCOMPARE(table.rowIds(), order);
        QCOMPARE(table.view()->verticalScrollBar()->value(), 20000);
        QCOMPARE(table.selectedRowId(), QVariant(500));

        // The heading takes the picked palette colour, the rows the surface.
        const QImage shot = table.grab().toImage();
        QCOMPARE(shot.pixelColor(4, 4), PanelPalette(true).hover());
        // The image is of the whole table, while the row's position is relative to the viewport
        // below the heading, so the heading's height is added. The sample lies 4 pixels inside the
        // row, away from the text, as the one in the heading does.
        const int rowTop = table.header()->height() + table.view()->rowViewportPosition(table.view()->rowAt(100));
        QCOMPARE(shot.pixelColor(4, rowTop + 4), PanelPalette(true).surface());

        // No row has this id. Selecting it clears the selection instead of keeping the earlier
        // one.
        table.selectRow(-7);
        QVERIFY(!table.selectedRowId().isValid());
    }

    void makesCellWidgetsOnlyForRowsNearTheView()
    {
        DataTable table(PanelPalette(false), tableColumns());
        QList<int> opened;
        int made = 0;
        // `made` counts the calls of the factory, and the id in each object name tells which rows
        // have a widget. The click handler captures the id by value, because the row it comes from
        // is a reference given for this one call.
        table.setCellWidgetFactory(2, [&](const DataTableRow &row, const PanelPalette &, QWidget *parent) {
            ++made;
            auto *button = new QPushButton(QStringLiteral("Aç"), parent);
            button->setObjectName(QStringLiteral("open-%1").arg(row.id.toInt()));
            const int id = row.id.toInt();
            QObject::connect(button, &QPushButton::clicked, &table, [&opened, id] { opened << id; });
            return button;
        });
        table.resize(900, 500);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        table.setRows(manyRows(1000));

        // A thousand rows may lead to a few dozen buttons at most. The lower limit of 8 makes sure
        // that the rows in view did get theirs.
        const int visibleAtStart = int(table.findChildren<QPushButton *>().size());
        QVERIFY2(visibleAtStart >= 8 && visibleAtStart <= 80, qPrintable(QString::number(visibleAtStart)));
        auto *first = table.findChild<QPushButton *>(QStringLiteral("open-1"));
        QVERIFY(first);
        QTest::mouseClick(first, Qt::LeftButton);
        QCOMPARE(opened, QList<int>{1});

        // The checks follow without a turn of the event loop, so the widgets of the last rows have
        // to exist, and that of the first row has to be gone from the table's children, as soon as
        // the scroll bar has moved.
        table.view()->verticalScrollBar()->setValue(table.view()->verticalScrollBar()->maximum());
        QVERIFY(table.findChild<QPushButton *>(QStringLiteral("open-1000")));
        QVERIFY(!table.findChild<QPushButton *>(QStringLiteral("open-1")));
        QVERIFY(table.findChildren<QPushButton *>().size() <= 80);

        // A far row's widget on demand; new rows leave no stale widget of the same name.
        QVERIFY(table.cellWidget(3, 2)->findChild<QPushButton *>(QStringLiteral("open-3")));
        // Column 0 has no factory, so there is no widget to return and the result is null.
        QVERIFY(!table.cellWidget(3, 0));
        // The new rows have the ids of the old ones, so a leftover button would have the same name
        // as its replacement. Finding exactly one rules that out.
        table.setRows(manyRows(1000));
        QCOMPARE(table.findChildren<QPushButton *>(QStringLiteral("open-1000")).size(), 1);
        made = 0;
        table.setPanelPalette(PanelPalette(true));
        QVERIFY(made > 0); // remade in the new colours
        QCOMPARE(table.findChildren<QPushButton *>(QStringLiteral("open-1000")).size(), 1);
    }

    // With a binder, new rows, a sort or a scroll bind the widgets of the rows that went to the
    // rows then in view: each shows and acts for its new row, a press on it before does not click
    // it, and the keys reach it. A binder that declines has the widget made anew.
    void reusesCellWidgetsForTheRowsThenInView_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("binds");
        QTest::newRow("new rows") << u"rows"_qs << true;
        QTest::newRow("a sort") << u"sort"_qs << true;
        QTest::newRow("a scroll") << u"scroll"_qs << true;
        QTest::newRow("new rows, the binder declines") << u"rows"_qs << false;
    }
    void reusesCellWidgetsForTheRowsThenInView()
    {
        QFETCH(QString, change);
        QFETCH(bool, binds);
        DataTable table(PanelPalette(false), tableColumns());
        QList<int> opened;
        int made = 0;
        // The handler reads the id from the button's text at the moment of the click. The binder
        // below changes that text and nothing else, so a reused button acts for its new row
        // without a new connection.
        table.setCellWidgetFactory(3, [&](const DataTableRow &row, const PanelPalette &, QWidget *parent) {
            ++made;
            auto *button = new QPushButton(QString::number(row.id.toInt()), parent);
            button->setObjectName(QStringLiteral("open"));
            QObject::connect(button, &QPushButton::clicked, &table, [&opened, button] { opened << button->text().toInt(); });
            return button;
        });
        // True tells the table that the widget now stands for the given row; false declines, and
        // the table has to call the factory instead.
        table.setCellWidgetBinder(3, [binds](QWidget *widget, const DataTableRow &row) {
            auto *button = qobject_cast<QPushButton *>(widget);
            if (!binds || !button)
                return false;
            button->setText(QString::number(row.id.toInt()));
            return true;
        });
        table.resize(900, 500);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        table.setRows(manyRows(200));
        const int firstId = table.rowIds().first().toInt();
        auto *held = table.cellWidget(firstId, 3)->findChild<QPushButton *>(QStringLiteral("open"));
        // The point is kept in the table's coordinates because the button may be moved, bound to
        // another row or deleted by the change. The press stays down while that happens, and the
        // release below goes to the table at this same point.
        const QPoint heldAt = held->mapTo(&table, held->rect().center());
        QTest::mousePress(held, Qt::LeftButton);

        made = 0;
        if (change == u"rows") {
            // Leaves ids 101 to 200, none of which was in view before, so every widget that is
            // kept has to be bound to a different row.
            QList<DataTableRow> later = manyRows(200).mid(100);
            table.setRows(later);
        } else if (change == u"sort") {
            table.setSort(0, false);
        } else {
            table.view()->verticalScrollBar()->setValue(table.view()->verticalScrollBar()->maximum());
        }
        // Widgets given up with `deleteLater()` wait for this event. Delivering it now removes
        // them from the children counted below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTableView *view = table.view();
        const int first = view->rowAt(0);
        const int last = view->rowAt(view->viewport()->height() - 1);
        QVERIFY(first >= 0 && last > first);
        // With a binder, new rows and a sort call the factory not once. When the binder declines,
        // the factory is called exactly once for each row in view, so none is made twice.
        if (binds && change != u"scroll")
            QCOMPARE(made, 0);
        else if (!binds)
            QCOMPARE(made, last - first + 1);
        QVERIFY(table.findChildren<QPushButton *>().size() <= 80);
        QTest::mouseRelease(&table, Qt::LeftButton, {}, heldAt);
        QCOMPARE(opened, QList<int>{});

        // Each row in view must have a single control, and it must show that row's own id. A
        // widget that kept its former row would fail here.
        for (int row = first; row <= last; ++row) {
            const int id = table.rows().at(row).id.toInt();
            const QList<QWidget *> controls = table.rowControls(row);
            QCOMPARE(controls.size(), 1);
            QCOMPARE(qobject_cast<QPushButton *>(controls.first())->text(), QString::number(id));
        }
        const int clickedRow = (first + last) / 2;
        QTest::mouseClick(table.rowControls(clickedRow).first(), Qt::LeftButton);
        QCOMPARE(opened, QList<int>{table.rows().at(clickedRow).id.toInt()});

        // The keys: the first row in view, into its control, and Space uses it.
        opened.clear();
        view->setFocus(Qt::TabFocusReason);
        // Makes the first row in view current without touching the selection. Right then has to
        // move the focus into that row's control, and Space has to press it for the row it stands
        // for now.
        view->selectionModel()->setCurrentIndex(view->model()->index(first, 0), QItemSelectionModel::NoUpdate);
        QTest::keyClick(view, Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), table.rowControls(first).first());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(opened, QList<int>{table.rows().at(first).id.toInt()});
    }

    // A table still makes no cell widget while it is hidden (a page built or refilled off screen):
    // once shown it makes those of the rows in view, each once.
    void makesCellWidgetsOnlyOnceShown_data()
    {
        QTest::addColumn<bool>("shownBefore");
        QTest::newRow("built hidden") << false;
        QTest::newRow("hidden again") << true;
    }
    void makesCellWidgetsOnlyOnceShown()
    {
        QFETCH(bool, shownBefore);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *table = new DataTable(PanelPalette(false), tableColumns(), &window);
        layout->addWidget(table);
        window.resize(900, 500);
        // The two cases differ in what is hidden. In the first the window was never shown; in the
        // second the window is on screen and the table alone is hidden.
        if (shownBefore) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            table->hide();
        }
        int made = 0;
        table->setCellWidgetFactory(3, [&made](const DataTableRow &row, const PanelPalette &, QWidget *parent) {
            ++made;
            auto *button = new QPushButton(QStringLiteral("Aç"), parent);
            button->setObjectName(QStringLiteral("open-%1").arg(row.id.toInt()));
            return button;
        });
        // New rows, another palette, a sort and new rows again: each of them could create widgets,
        // and none may do so while the table is hidden.
        table->setRows(manyRows(1000));
        table->setPanelPalette(PanelPalette(true));
        table->setSort(0, false);
        table->setRows(manyRows(1000));
        QCOMPARE(made, 0);
        // Asked for, a hidden table's widget is made at once.
        QVERIFY(table->cellWidget(5, 3)->findChild<QPushButton *>(QStringLiteral("open-5")));
        QCOMPARE(made, 1);

        made = 0;
        // Both calls are needed: the second case has hidden the table itself, and the first has
        // not shown the window yet.
        table->show();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTableView *view = table->view();
        const int first = view->rowAt(0);
        const int last = view->rowAt(view->viewport()->height() - 1);
        QVERIFY(first == 0 && last > 0);
        QCOMPARE(made, last - first + 1);
        for (int row = first; row <= last; ++row)
            QVERIFY(!table->rowControls(row).isEmpty());
        // The same count again, after the controls of all rows in view were asked for: they were
        // there already, and asking made no further ones.
        QCOMPARE(made, last - first + 1);
    }

    // Once shown and painted, a table paints nothing more while nothing changes, also with
    // pinned columns and widgets in them (they and the cells under them repainted each other at
    // every turn of the event loop).
    void paintsNothingMoreWhileNothingChanges_data()
    {
        QTest::addColumn<int>("pinned");
        QTest::addColumn<bool>("widgets");
        QTest::newRow("no pinned column") << 0 << true;
        QTest::newRow("pinned painted column") << 1 << false;
        QTest::newRow("pinned column of widgets") << 1 << true;
        QTest::newRow("two pinned columns, widgets in the last") << 2 << true;
    }
    void paintsNothingMoreWhileNothingChanges()
    {
        QFETCH(int, pinned);
        QFETCH(bool, widgets);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *table = new DataTable(PanelPalette(false), tableColumns(), &window);
        layout->addWidget(table);
        // Wider than the window of 600 set below, so the columns scroll beside the pinned ones.
        table->setMinimumTableWidth(900);
        if (widgets) {
            table->setCellWidgetFactory(3, [](const DataTableRow &, const PanelPalette &, QWidget *parent) {
                return new QPushButton(QStringLiteral("Aç"), parent);
            });
        }
        table->setPinnedColumns(pinned);
        table->setRows(manyRows(40));
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(table->pinnedView()->isVisible(), pinned > 0);
        PaintCounter counter(window);
        // Lets the paints that belong to showing the window pass before the count is set back to
        // 0. From then on a paint of any widget in the window counts as a fault.
        runLoopTurns(5); // the frames the showing asked for
        counter.paints = 0;
        runLoopTurns(20);
        QCOMPARE(counter.paints, 0);

        // A change is still painted, on the pinned columns too.
        table->setRows(manyRows(41));
        runLoopTurns(5);
        QVERIFY(counter.paints > 0);
    }

    // New rows, a sort and a scroll are painted once, with the row widgets where their cells are
    // (the views laid the widgets given to them out at a layout left for later, which painted
    // them all a second time).
    void aChangeIsPaintedOnceWithTheWidgetsInPlace_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("pinned");
        QTest::newRow("new rows") << u"rows"_qs << 0;
        QTest::newRow("a sort") << u"sort"_qs << 0;
        QTest::newRow("a scroll") << u"scroll"_qs << 0;
        QTest::newRow("new rows, widgets pinned") << u"rows"_qs << 1;
        QTest::newRow("a sort, widgets pinned") << u"sort"_qs << 1;
        QTest::newRow("a scroll, widgets pinned") << u"scroll"_qs << 1;
    }
    void aChangeIsPaintedOnceWithTheWidgetsInPlace()
    {
        QFETCH(QString, change);
        QFETCH(int, pinned);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *table = new DataTable(PanelPalette(false), tableColumns(), &window);
        layout->addWidget(table);
        table->setCellWidgetFactory(3, [](const DataTableRow &row, const PanelPalette &, QWidget *parent) {
            return new QPushButton(QString::number(row.id.toInt()), parent);
        });
        table->setCellWidgetBinder(3, [](QWidget *widget, const DataTableRow &row) {
            auto *button = qobject_cast<QPushButton *>(widget);
            if (button)
                button->setText(QString::number(row.id.toInt()));
            return button != nullptr;
        });
        table->setPinnedColumns(pinned);
        table->setRows(manyRows(200));
        window.resize(900, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        runLoopTurns(5);

        // The watched view is the one that shows the widgets of column 3: the pinned view as soon
        // as one column is pinned, the main view otherwise.
        QTableView *shown = pinned > 0 ? table->pinnedView() : table->view();
        int paints = 0;
        QStringList misplaced;
        // Checks at the start of each paint that every row in view has its widget and that the
        // widget lies exactly on its cell. Looking after the paint would miss a widget that was
        // moved into place too late. Both views number the columns alike, so 3 is the same column
        // in either.
        ViewPaintWatch watch(shown->viewport(), [&] {
            ++paints;
            for (int row = shown->rowAt(0); row >= 0 && row <= shown->rowAt(shown->viewport()->height() - 1); ++row) {
                const QModelIndex index = shown->model()->index(row, 3);
                const QWidget *cell = shown->indexWidget(index);
                if (!cell || cell->geometry() != shown->visualRect(index))
                    misplaced << QStringLiteral("row %1 at paint %2").arg(row).arg(paints);
            }
        });
        // Dropping the first 37 rows puts other rows at each position. The scroll moves by 7 * 56
        // = 392 pixels, always on the main view, and the pinned view has to follow within the same
        // paint.
        if (change == u"rows")
            table->setRows(manyRows(200).mid(37));
        else if (change == u"sort")
            table->setSort(0, false);
        else
            table->view()->verticalScrollBar()->setValue(table->view()->verticalScrollBar()->value() + 7 * 56);
        runLoopTurns(10);
        QCOMPARE(misplaced, QStringList{});
        // Counted over all ten turns, so a second paint caused by a layout left for later would be
        // seen.
        QCOMPARE(paints, 1);
    }

    // The view goes before the rest of the table: what reaches its filter on the way must not
    // call into the half-destroyed view (the sanitizer build reports that call).
    void goesWithAShownViewAndItsCellWidgets()
    {
        // Made with `new` and without a parent so that the test can delete it at a chosen moment,
        // while it is shown and has cell widgets.
        auto *table = new DataTable(PanelPalette(false), tableColumns());
        table->setCellWidgetFactory(2, [](const DataTableRow &row, const PanelPalette &, QWidget *parent) {
            auto *button = new QPushButton(QStringLiteral("Aç"), parent);
            button->setObjectName(QStringLiteral("open-%1").arg(row.id.toInt()));
            return button;
        });
        table->resize(900, 500);
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table));
        table->setRows(manyRows(50));
        // Puts the mouse over a row, so the view has a hovered row when it is destroyed.
        QTest::mouseMove(table->view()->viewport(), QPoint(100, 60));
        QVERIFY(table->findChild<QPushButton *>(QStringLiteral("open-1")));
        QSignalSpy activated(table, &DataTable::rowActivated);
        // The guarded pointer turns null when the viewport is destroyed, which can be checked
        // after the delete without touching the object. The spy is an object of its own and can
        // still be read as well.
        QPointer<QWidget> viewport = table->view()->viewport();
        delete table;
        QVERIFY(viewport.isNull());
        QCOMPARE(activated.size(), 0);
    }

    void reportsClicksAndActivations()
    {
        DataTable table(PanelPalette(false), tableColumns());
        table.resize(900, 400);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        table.setRows(sampleRows());
        table.setSort(0, true); // 2, 1, 3, 4
        QSignalSpy clicked(&table, &DataTable::rowClicked);
        QSignalSpy activated(&table, &DataTable::rowActivated);

        // Position 1 in this order has id 1 and position 2 has id 3, which are the ids expected
        // below. A single click selects and reports the row but does not activate it.
        QTest::mouseClick(table.view()->viewport(), Qt::LeftButton, {}, rowPoint(table, 1));
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.last().at(0), QVariant(1));
        QCOMPARE(activated.size(), 0);
        QCOMPARE(table.selectedRowId(), QVariant(1));

        // A real double click: a click, then the double click event.
        QTest::mouseClick(table.view()->viewport(), Qt::LeftButton, {}, rowPoint(table, 2));
        QTest::mouseDClick(table.view()->viewport(), Qt::LeftButton, {}, rowPoint(table, 2));
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.last().at(0), QVariant(3));

        table.selectRow(4);
        // Return goes to the view and has to activate the row that `selectRow()` chose, id 4, and
        // not the one clicked last.
        QTest::keyClick(table.view(), Qt::Key_Return);
        QCOMPARE(activated.size(), 2);
        QCOMPARE(activated.last().at(0), QVariant(4));
    }

    // A table is one Tab stop; the arrows move its current row and reach the current row's
    // buttons, Enter and Space use them, Escape goes back to the rows, and Tab leaves from either.
    void keysMoveThroughRowsAndTheirButtons_data()
    {
        QTest::addColumn<QList<int>>("keys"); // after a Tab from the field before the table
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("currentRow");
        QTest::addColumn<QStringList>("used");
        const QStringList none;
        QTest::newRow("Tab in") << QList<int>{} << u"view"_qs << 0 << none;
        QTest::newRow("Tab out") << QList<int>{Qt::Key_Tab} << u"after"_qs << 0 << none;
        QTest::newRow("Shift+Tab out") << QList<int>{Qt::Key_Backtab} << u"before"_qs << 0 << none;
        // Entering by Tab makes row 0 current, so two steps down lead to row 2. In the next case
        // End goes to row 5 of the six and Up to row 4.
        QTest::newRow("Down moves the row") << QList<int>{Qt::Key_Down, Qt::Key_Down} << u"view"_qs << 2 << none;
        QTest::newRow("End and Up") << QList<int>{Qt::Key_End, Qt::Key_Up} << u"view"_qs << 4 << none;
        QTest::newRow("Right reaches the row's first button")
            << QList<int>{Qt::Key_Down, Qt::Key_Right} << u"open-2"_qs << 1 << none;
        QTest::newRow("Right again the next, and stays at the last")
            << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right} << u"delete-1"_qs << 0 << none;
        QTest::newRow("Left back to the first") << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}
                                                 << u"open-1"_qs << 0 << none;
        QTest::newRow("Left from the first to the rows") << QList<int>{Qt::Key_Right, Qt::Key_Left} << u"view"_qs << 0
                                                          << none;
        QTest::newRow("Escape to the rows") << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Escape} << u"view"_qs
                                            << 0 << none;
        // Right moves to "open-1"; the first Down returns the focus to the rows and moves to row
        // 1, and the second moves to row 2.
        QTest::newRow("Down from a button moves the row")
            << QList<int>{Qt::Key_Right, Qt::Key_Down, Qt::Key_Down} << u"view"_qs << 2 << none;
        QTest::newRow("Enter uses the button") << QList<int>{Qt::Key_Down, Qt::Key_Right, Qt::Key_Return}
                                               << u"open-2"_qs << 1 << QStringList{u"open-2"_qs};
        QTest::newRow("Space uses the button") << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Space}
                                               << u"delete-1"_qs << 0 << QStringList{u"delete-1"_qs};
        // The focus leaves from "open-1" to the field after the table and not to "delete-1" beside
        // it, so the buttons are no Tab stops of their own. The case below checks the same
        // backwards from "delete-1".
        QTest::newRow("Tab out from a button") << QList<int>{Qt::Key_Right, Qt::Key_Tab} << u"after"_qs << 0 << none;
        QTest::newRow("Shift+Tab out from a button")
            << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Backtab} << u"before"_qs << 0 << none;
    }
    void keysMoveThroughRowsAndTheirButtons()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, focus);
        QFETCH(int, currentRow);
        QFETCH(QStringList, used);
        KeyboardTable f;
        // Keyboard focus needs an active window; being exposed is not enough for `focusWidget()`
        // to return anything.
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(f.before, Qt::Key_Tab);
        QCOMPARE(f.focused(), u"view"_qs);
        // Each key goes to the widget that has the focus at that moment, because the key before it
        // may have moved the focus into a button or out of the table.
        for (int key : keys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(f.focused(), focus);
        QCOMPARE(f.table->view()->currentIndex().row(), currentRow);
        QCOMPARE(f.used, used);
    }

    // A row control of the scrolling part that takes the focus from the keys is scrolled clear of
    // the pinned columns, which would hide it and its focus mark.
    void aFocusedControlIsScrolledClearOfThePinnedColumns_data()
    {
        QTest::addColumn<int>("scroll"); // per cent of the sideways range, before the keys
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("rescroll"); // per cent, after the keys; -1: none
        QTest::addColumn<QList<int>>("moreKeys");
        QTest::newRow("Right from the rows, at the start") << 0 << QList<int>{Qt::Key_Right} << -1 << QList<int>{};
        QTest::newRow("Right from the rows, at the end") << 100 << QList<int>{Qt::Key_Right} << -1 << QList<int>{};
        // The first Right reaches the control in the scrolling part and the second the pinned one.
        // Scrolling back to the start then takes the first out of view, so Left has to bring it
        // back as it gives it the focus.
        QTest::newRow("Left back from the pinned buttons")
            << 100 << QList<int>{Qt::Key_Right, Qt::Key_Right} << 0 << QList<int>{Qt::Key_Left};
    }
    void aFocusedControlIsScrolledClearOfThePinnedColumns()
    {
        QFETCH(int, scroll);
        QFETCH(QList<int>, keys);
        QFETCH(int, rescroll);
        QFETCH(QList<int>, moreKeys);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *before = new QLineEdit(&window);
        layout->addWidget(before);
        auto *table = new DataTable(PanelPalette(false),
                                    {{QStringLiteral("Masa"), QStringLiteral("name"), 300},
                                     {QStringLiteral("Tutar"), QStringLiteral("total"), 300, 0, Qt::AlignRight},
                                     {QStringLiteral("Not"), QStringLiteral("note"), 250},
                                     {QStringLiteral("İşlemler"), QStringLiteral("actions"), 200, 0, Qt::AlignRight}},
                                    &window);
        table->setMinimumTableWidth(1050);
        // Column 2 scrolls and column 3 is the pinned one. Both have a button, so the arrow keys
        // have to cross from one view into the other.
        for (int column : {2, 3}) {
            table->setCellWidgetFactory(column, [column](const DataTableRow &row, const PanelPalette &, QWidget *parent) {
                auto *button = new QPushButton(column == 2 ? QStringLiteral("Not") : QStringLiteral("Aç"), parent);
                button->setObjectName(QStringLiteral("%1-%2").arg(column == 2 ? u"note"_qs : u"open"_qs).arg(row.id.toInt()));
                return button;
            });
        }
        layout->addWidget(table, 1);
        // The long names keep the first column wide, so the button in the third lies far enough to
        // the right to be out of view at the start of the range.
        QList<DataTableRow> rows = manyRows(4);
        for (DataTableRow &row : rows)
            row.values[0] = QStringLiteral("Bahçe kenarı, çınarın altındaki uzun masa %1").arg(row.id.toInt());
        table->setRows(rows);
        window.resize(520, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTableView *view = table->view();
        QScrollBar *sideways = view->horizontalScrollBar();
        QTRY_VERIFY(sideways->maximum() > 0);
        sideways->setValue(sideways->maximum() * scroll / 100);
        before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), view);
        for (int key : keys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        if (rescroll >= 0)
            sideways->setValue(sideways->maximum() * rescroll / 100);
        for (int key : moreKeys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));

        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QCOMPARE(focused->objectName(), u"note-1"_qs);
        auto *pinned = table->findChild<QTableView *>(QStringLiteral("dataTablePinnedView"));
        QVERIFY(pinned && pinned->isVisible());
        // The pinned view and the main view have separate coordinates, so all edges are turned
        // into those of the window. `right()` is the last pixel inside the rectangle, so a button
        // that ends just before the pinned part satisfies `<`.
        const int pinnedLeft = pinned->mapTo(&window, QPoint()).x();
        const int viewLeft = view->viewport()->mapTo(&window, QPoint()).x();
        const QRect shown(focused->mapTo(&window, QPoint()), focused->size());
        QVERIFY2(shown.left() >= viewLeft && shown.right() < pinnedLeft,
                 qPrintable(QStringLiteral("the button at %1..%2, the view shows %3..%4")
                                .arg(shown.left()).arg(shown.right()).arg(viewLeft).arg(pinnedLeft - 1)));
    }

    // The current row bears a mark while the table has the focus, in both themes: at least 3:1
    // against the row, and gone when the focus leaves.
    void marksTheCurrentRowWhileFocused_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void marksTheCurrentRowWhileFocused()
    {
        QFETCH(bool, dark);
        KeyboardTable f;
        const PanelPalette palette(dark);
        f.table->setPanelPalette(palette);
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.table->view()->setFocus(Qt::TabFocusReason);
        // Moves from row 0 to row 1, the row measured below.
        QTest::keyClick(f.table->view(), Qt::Key_Down);
        QTableView *view = f.table->view();
        const QRect row(0, view->rowViewportPosition(1), view->viewport()->width(), view->rowHeight(1));
        auto markPixels = [&] {
            const QImage shown = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            // The row's top edge, away from the text.
            int count = 0;
            // Looks along the single line of pixels at the row's top edge and counts those with a
            // contrast of at least 3 to the palette's surface. Four pixels are left out at each
            // end.
            for (int x = 4; x < row.width() - 4; ++x) {
                if (test::contrastRatio(QColor::fromRgb(shown.pixel(x, row.top())), palette.surface()) >= 3.0)
                    ++count;
            }
            return count;
        };
        const int focused = markPixels();
        // Three quarters of the width must be marked, so a short dash or a spot in a corner does
        // not pass. The later count of 0 on the same line shows that no border or grid line was
        // counted as the mark.
        QVERIFY2(focused > row.width() * 3 / 4, qPrintable(QString::number(focused)));
        QVERIFY(!test::saveScreenshot(f.window, 800, dark ? u"data_table_focus_dark"_qs : u"data_table_focus_light"_qs)
                     .isEmpty());
        f.after->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(markPixels(), 0);
    }

    // Rows set again keep the focus in the table: on the same row id, or where that row was when
    // it went; a focused row button is focused again in the new row.
    void keepsTheFocusWhenTheRowsAreSetAgain_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QList<int>>("newIds"); // empty: only recoloured
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("currentId");
        // Two steps down make id 3 current. In the new order 6, 5, 4, 3, 2, 1 it stands at
        // position 3, and the current row has to follow it there.
        QTest::newRow("the rows' focus follows its row")
            << QList<int>{Qt::Key_Down, Qt::Key_Down} << QList<int>{6, 5, 4, 3, 2, 1} << u"view"_qs << 3;
        QTest::newRow("a button's focus follows its row")
            << QList<int>{Qt::Key_Down, Qt::Key_Right, Qt::Key_Right} << QList<int>{4, 2, 1} << u"delete-2"_qs << 2;
        // The focus was on "open-2" at position 1. Id 2 is gone and position 1 now has id 3, so
        // that row becomes current and the focus goes back to the rows, not into another row's
        // button.
        QTest::newRow("the row gone: the row now at its place")
            << QList<int>{Qt::Key_Down, Qt::Key_Right} << QList<int>{1, 3, 4} << u"view"_qs << 3;
        // End makes position 5 current. Two rows remain, so the position is limited to the last of
        // them, id 2.
        QTest::newRow("the last row gone: the new last")
            << QList<int>{Qt::Key_End} << QList<int>{1, 2} << u"view"_qs << 2;
        QTest::newRow("no rows left") << QList<int>{Qt::Key_Right} << QList<int>{} << u"view"_qs << -1;
        QTest::newRow("recoloured") << QList<int>{Qt::Key_Down, Qt::Key_Right, Qt::Key_Right} << QList<int>{-1}
                                    << u"delete-2"_qs << 2;
    }
    void keepsTheFocusWhenTheRowsAreSetAgain()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QList<int>, newIds);
        QFETCH(QString, focus);
        QFETCH(int, currentId);
        KeyboardTable f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.table->view()->setFocus(Qt::TabFocusReason);
        for (int key : keys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        // The list with the single entry -1 asks for a change of palette with the same rows. An
        // empty list takes the other branch and sets no rows at all.
        if (newIds == QList<int>{-1}) {
            f.table->setPanelPalette(PanelPalette(true));
        } else {
            QList<DataTableRow> rows;
            for (int id : newIds)
                rows << tableRow(id, QStringLiteral("Masa %1").arg(id), double(id), false);
            f.table->setRows(rows);
        }
        QCOMPARE(f.focused(), focus);
        // The model gives the row's id under `Qt::UserRole`. Without rows there is no valid index,
        // and -1 stands for that.
        const QModelIndex current = f.table->view()->currentIndex();
        QCOMPARE(current.isValid() ? current.data(Qt::UserRole).toInt() : -1, currentId);
    }

    // The row's actions column stays at the table's right edge, beside the columns that scroll,
    // which end where it begins; a click there acts on its row as anywhere else on it.
    void keepsTheActionsColumnAtTheRightEdge_data()
    {
        QTest::addColumn<int>("scroll"); // per cent of the sideways range
        QTest::newRow("start") << 0;
        QTest::newRow("middle") << 50;
        QTest::newRow("end") << 100;
    }
    void keepsTheActionsColumnAtTheRightEdge()
    {
        QFETCH(int, scroll);
        KeyboardTable f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QTableView *view = f.table->view();
        QScrollBar *sideways = view->horizontalScrollBar();
        QTRY_VERIFY(sideways->maximum() > 0);
        sideways->setValue(sideways->maximum() * scroll / 100);
        QCoreApplication::processEvents();
        const QRect viewport(view->viewport()->mapTo(&f.window, QPoint()), view->viewport()->size());
        auto *pinned = f.table->findChild<QTableView *>(QStringLiteral("dataTablePinnedView"));
        QVERIFY(pinned && pinned->isVisible());
        auto pinnedShown = [&] {
            return QRect(pinned->viewport()->mapTo(&f.window, QPoint()), pinned->viewport()->size());
        };
        // The first and the last row, each with both buttons.
        for (int id : {1, 6}) {
            for (const QString &action : {u"open"_qs, u"delete"_qs}) {
                auto *button = f.table->findChild<QPushButton *>(QStringLiteral("%1-%2").arg(action).arg(id));
                QVERIFY(button && button->isVisible());
                const QRect shown(button->mapTo(&f.window, QPoint()), button->size());
                QVERIFY2(pinnedShown().contains(shown), qPrintable(action));
                // The visible part equals the whole button, so nothing cuts it off, and the child
                // found at its centre is the button itself, so nothing lies over it.
                QCOMPARE(test::visibleInWindow(*button), shown);
                QCOMPARE(f.window.childAt(shown.center()), button);
            }
        }
        // Beside the scrolling part, at the table's right edge, its heading too.
        QCOMPARE(pinned->mapTo(&f.window, QPoint()).x(), viewport.right() + 1);
        QCOMPARE(pinned->mapTo(&f.window, QPoint(pinned->width(), 0)).x(),
                 f.table->mapTo(&f.window, QPoint(f.table->width(), 0)).x());
        QCOMPARE(pinned->horizontalHeader()->height(), view->horizontalHeader()->height());
        QCOMPARE(pinned->mapTo(&f.window, QPoint()).y(), view->horizontalHeader()->mapTo(&f.window, QPoint()).y());

        // A click beside the buttons, on the pinned part, selects that row and reports it.
        QSignalSpy clicked(f.table, &DataTable::rowClicked);
        QSignalSpy activated(f.table, &DataTable::rowActivated);
        // Four pixels from the pinned view's left edge, beside the buttons. Position 2 has id 3
        // because these rows are not sorted.
        const QPoint beside(4, pinned->rowViewportPosition(2) + pinned->rowHeight(2) / 2);
        QTest::mouseClick(pinned->viewport(), Qt::LeftButton, {}, beside);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.last().at(0), QVariant(3));
        QCOMPARE(f.table->selectedRowId(), QVariant(3));
        QTest::mouseDClick(pinned->viewport(), Qt::LeftButton, {}, beside);
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.last().at(0), QVariant(3));
        QCOMPARE(sideways->value(), sideways->maximum() * scroll / 100); // clicks do not scroll sideways

        // The rows scroll down together.
        f.table->setRows(manyRows(60));
        // At the very end of the range both views must agree. With viewports of different heights
        // their ranges would differ and the last rows would stand at different heights, which is
        // why the heights are compared as well.
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        QTRY_COMPARE(pinned->verticalScrollBar()->value(), view->verticalScrollBar()->value());
        auto *last = f.table->findChild<QPushButton *>(QStringLiteral("open-60"));
        QVERIFY(last && last->isVisible());
        QVERIFY(pinnedShown().contains(QRect(last->mapTo(&f.window, QPoint()), last->size())));
        QCOMPARE(pinned->viewport()->height(), view->viewport()->height()); // the rows line up
        QVERIFY(!test::saveScreenshot(f.window, 800, QStringLiteral("data_table_pinned_%1").arg(scroll)).isEmpty());
    }
    // Nothing of the scrolling part goes under the pinned columns. An amount whose cell is cut at
    // their edge stands at that edge, whole in every row, or in none where the column's widest
    // amount does not fit: never cut to digits that read as another amount, never blank in some
    // rows only.
    void anAmountCutAtThePinnedColumnsIsWholeInEveryRowOrNone_data()
    {
        QTest::addColumn<int>("beside"); // how much of the amount's cell shows left of the pinned columns; 0: all
        QTest::newRow("cell whole") << 0;
        // The amount has 16 pixels of padding on each side, so 150 visible pixels leave 118 for
        // it, 100 leave 68 and 80 leave 48. An uncut cell of 260 leaves 228.
        QTest::newRow("cell cut, room for the widest amount") << 150;
        QTest::newRow("cell cut, too little room for the widest amount") << 100;
        QTest::newRow("cell cut, room for the short amounts only") << 80;
    }
    void anAmountCutAtThePinnedColumnsIsWholeInEveryRowOrNone()
    {
        QFETCH(int, beside);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // A heading wider than the amounts: the column keeps room beside them.
        auto *table = new DataTable(PanelPalette(false),
                                    {{QStringLiteral("Masa"), QStringLiteral("name"), 300},
                                     {QStringLiteral("Not"), QStringLiteral("note"), 400},
                                     {QStringLiteral("Toplam Tutar (KDV dahil)"), QStringLiteral("total"), 260, 0,
                                      Qt::AlignRight},
                                     {QStringLiteral("İşlemler"), QStringLiteral("actions"), 200, 0, Qt::AlignRight, false}},
                                    &window);
        // Painted cells of no known width keep their widths: the table is wider than the window.
        for (int column : {0, 1})
            table->setCellPainter(column, [](QPainter &, const DataTableCell &) {});
        table->setCellWidgetFactory(3, [](const DataTableRow &, const PanelPalette &, QWidget *parent) {
            return new QPushButton(QStringLiteral("Aç"), parent);
        });
        // The widest amount has to stay first, since the measurement below takes `amounts.first()`
        // as the widest. The short ones show that a row with enough room still stays blank where
        // the widest does not fit.
        const QStringList amounts{QStringLiteral("1234567.50 TL"), QStringLiteral("5.00 TL"), QStringLiteral("99.00 TL")};
        QList<DataTableRow> rows;
        for (int row = 0; row < amounts.size(); ++row)
            rows << DataTableRow{row + 1, {QString(), QString(), amounts.at(row)}, {}};
        table->setRows(rows);
        layout->addWidget(table);
        window.resize(800, 320);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTableView *view = table->view();
        auto *pinned = table->findChild<QTableView *>(QStringLiteral("dataTablePinnedView"));
        QVERIFY(pinned);
        QTRY_VERIFY(pinned->isVisible());
        auto cellNow = [&](int row) {
            return view->visualRect(view->model()->index(row, 2)).translated(view->viewport()->mapTo(&window, QPoint()));
        };
        const int pinnedLeft = pinned->mapTo(&window, QPoint()).x();
        // The scrolling part ends where the pinned columns begin.
        QCOMPARE(view->viewport()->mapTo(&window, QPoint(view->viewport()->width(), 0)).x(), pinnedLeft);
        QScrollBar *sideways = view->horizontalScrollBar();
        // Scrolls by the distance that puts the cell's left edge `beside` pixels before the pinned
        // view. With the cell at 700, the pinned view at 590 and 150 to show, the value grows by
        // 700 + 150 - 590 = 260 and the cell moves to 440. A scroll bar limits its value to its
        // range, so the next line checks that the position was reached.
        sideways->setValue(sideways->value() + cellNow(0).left() + (beside > 0 ? beside : cellNow(0).width()) - pinnedLeft);
        QTRY_COMPARE(pinnedLeft - cellNow(0).left(), beside > 0 ? beside : cellNow(0).width());
        const QColor ground = PanelPalette(false).surface();
        const QImage image = test::grabAsShown(window);
        test::saveImage(image, QStringLiteral("data_table_amount_%1").arg(beside));
        const QFontMetrics metrics(panelFont(14, QFont::Normal));
        const int widest = metrics.horizontalAdvance(amounts.first());
        const QRect cell = cellNow(0);
        // The last pixel an amount may use: 16 before the pinned view if the cell is cut, or 16
        // before the cell's own end. The room is counted from the padding on the left, and the + 1
        // makes both end pixels count.
        const int right = (beside > 0 ? pinnedLeft - 1 : cell.right()) - 16;
        const bool whole = right - (cell.left() + 16) + 1 >= widest;
        for (int row = 0; row < amounts.size(); ++row) {
            const QRect at = cellNow(row);
            // Searches the part of the cell left of the pinned view. One pixel at the sides and
            // four at the top and bottom are left out, so lines at the cell's edges are not taken
            // for text.
            const QRect ink = test::inkBounds(
                image, QRect(at.left(), at.top(), std::min(at.right() + 1, pinnedLeft) - at.left(), at.height())
                           .adjusted(1, 4, -1, -4),
                ground);
            const QString where = QStringLiteral("row %1 '%2': ink %3..%4, the amounts end at %5")
                                      .arg(row).arg(amounts.at(row)).arg(ink.left()).arg(ink.right()).arg(right);
            // One decision for the whole column: if the widest amount does not fit, no row may
            // show any ink, not even "5.00 TL".
            if (!whole) {
                QVERIFY2(ink.isEmpty(), qPrintable(where));
                continue;
            }
            const int width = metrics.horizontalAdvance(amounts.at(row));
            // A cut amount would have too little ink, and a shifted one would end elsewhere. The 3
            // pixels allow for the space around the glyphs, which belongs to the advance width but
            // has no ink.
            QVERIFY2(!ink.isEmpty() && ink.width() >= width - 3 && std::abs(ink.right() - right) <= 3, qPrintable(where));
        }
    }

    void rendersAThousandSortedRows_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::newRow("1300 light") << 1300 << false;
        QTest::newRow("1300 dark") << 1300 << true;
        QTest::newRow("650 light") << 650 << false;
        QTest::newRow("650 dark") << 650 << true;
    }
    void rendersAThousandSortedRows()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        (dark ? AppTheme::dark() : AppTheme::light()).apply(*qApp);
        // Built after the theme has been applied to the application, with a palette of the same
        // brightness. The theme stays on the application when the test ends.
        OrdersCard page{PanelPalette(dark)};
        page.frame.resize(width, 720);
        const QString name = QStringLiteral("data_table_%1_%2").arg(width).arg(dark ? u"dark" : u"light");
        QVERIFY(!test::saveScreenshot(page.frame, width, name).isEmpty());
        QCOMPARE(page.table->rowCount(), 1000);
        // A thousand rows have a button column, but fewer than 100 buttons may exist after
        // rendering.
        QVERIFY(page.table->findChildren<QPushButton *>().size() < 100);
    }
};

VELNORA_TEST_MAIN(TestDataTable)
#include "tst_data_table.moc"
