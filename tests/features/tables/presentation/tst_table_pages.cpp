/*
 * Drives the table overview page and the table management page through their widgets, found by
 * object name, mostly over a fake repository behind a real controller. A test builds a page, sets
 * fields or clicks buttons, then reads back card properties, table cells, dialogs, the snack bar
 * text or the calls the repository recorded. Closing a gate of the repository holds a load or a
 * save half done, so that the states in between can be checked. What arrives through the event
 * loop is polled with the QTRY macros, while a plain compare marks what must hold at once.
 */
#include "../fake_tables_repository.h"
#include "await_result.h"
#include "pixel_colours.h"
#include "screenshot.h"

#include "core/async/fire_and_forget.h"
#include "core/theme/app_theme.h"
#include "core/widgets/data_table.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/ordering_dialog.h"
#include "core/widgets/progress_line.h"
#include "core/widgets/snack_bar.h"
#include "features/orders/domain/order_money.h"
#include "features/tables/domain/table_preview.h"
#include "features/tables/presentation/managed_tables_page.h"
#include "features/tables/presentation/table_management_page.h"
#include "features/tables/presentation/tables_controller.h"
#include "test_main.h"

#include <QBoxLayout>
#include <QGraphicsEffect>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

// Builds a row with four seats and its id as rank. An occupied table gets the order id 80 + id, so
// table 7 carries order 87; a free one keeps the order id it got from named(). Expected previews
// elsewhere spell that sum out, so changing the 80 breaks them.
RestaurantTable table(qint64 id, const QString &name, bool occupied, qint64 persons = 0, double total = 0)
{
    RestaurantTable t = named(id, name);
    t.capacity = 4;
    t.rank = id;
    t.occupied = occupied;
    t.personCount = persons;
    t.total = total;
    if (occupied)
        t.openOrderId = 80 + id;
    return t;
}

// The mix matters to the card tests: table 4 is occupied with no persons counted, table 2 is free,
// and table 6 has a lower-case name with two spaces in a row, which its display name has to keep.
QList<RestaurantTable> floorTables()
{
    return {table(1, u"İÇ-1"_s, true, 3, 845.5),  table(2, u"İÇ-2"_s, false), table(3, u"BAHÇE 1"_s, false, 0, 0),
            table(4, u"BAHÇE 2"_s, true, 0, 1250), table(5, u"MASA 8"_s, true, 2, 382.75),
            table(6, u"salon  üst kat"_s, false)};
}

// The key of a table's card: its display name.
QString cardKey(const QString &name)
{
    // The name goes through titleCase() here as well, so a caller may pass the stored name or the
    // display name: "BAHÇE 2" and "Bahçe 2" lead to the same card.
    return u"restaurantTable-"_s + titleCase(name);
}

// A card's shown text: "stateText", "personsText" or "totalText".
QString cardText(QWidget *card, const char *key)
{
    return card ? card->property(key).toString() : u"<none>"_s;
}

QString labelIn(QWidget *widget, const char *key)
{
    auto *label = widget ? widget->findChild<QLabel *>(QString::fromLatin1(key)) : nullptr;
    return label ? label->text() : u"<none>"_s;
}

// A loaded controller over a fake repository.
struct LoadedTables {
    // The tables are put into the repository before the load, and the load is awaited, so a test
    // that builds this fixture starts with a finished read.
    explicit LoadedTables(QList<RestaurantTable> tables = floorTables())
    {
        repository.tables = std::move(tables);
        VELNORA_AWAIT(controller.load());
    }
    // The repository is declared before the controller because the controller is built with a
    // reference to it. Members are destroyed in reverse, so the controller also goes first;
    // swapping the two lines would break both ends.
    FakeTablesRepository repository;
    TablesController controller{repository};
};

// Every fourth table is occupied: 4, 8 and 12, with the amounts 400, 800 and 1200. The first three
// are named BAHÇE and the other nine SALON, and each has as many seats as its number, so the
// expected counts and orders below can be worked out from the number alone.
QList<RestaurantTable> twelveTables()
{
    QList<RestaurantTable> tables;
    for (int i = 1; i <= 12; ++i) {
        const bool occupied = i % 4 == 0;
        RestaurantTable t = table(i, i <= 3 ? u"BAHÇE %1"_s.arg(i) : u"SALON %1"_s.arg(i), occupied, occupied ? 2 : 0,
                                  occupied ? 100.0 * i : 0);
        t.capacity = i;
        tables.append(t);
    }
    // A free table with an amount left over: shown as "-", sorted by the amount.
    tables[4].total = 999;
    // Index 4 is table 5, "SALON 5", which is free. Its 999 falls between the 800 of table 8 and
    // the 1200 of table 12, so it must come second when amounts are sorted downwards.
    return tables;
}

// Reads the names from the page's own filtered list, whereas tableColumn() reads what the table
// widget was given.
QStringList shownNames(const ManagedTablesPage &page)
{
    QStringList names;
    for (const ManagedTable &row : page.filteredTables())
        names << row.name;
    return names;
}

// Returns the cell values of one column from top to bottom. Columns by index: 0 name, 1 state, 2
// amount, 3 seats, 4 the row's actions. The table widget is used unchecked, so the page must
// already have built it.
QStringList tableColumn(const ManagedTablesPage &page, int column)
{
    QStringList values;
    for (const DataTableRow &row : page.findChild<DataTable *>(u"managedTablesDataTable"_s)->rows())
        values << row.value(column).toString();
    return values;
}

QString footerOf(const QWidget &page)
{
    // The cast is needed because labelIn() takes a non-const widget; it reads the label's text and
    // changes nothing.
    return labelIn(const_cast<QWidget *>(&page), "managedTablesFooter");
}

// Searches from the top-level window instead of the page, so a dialog is found whether it hangs
// below the page or elsewhere in the window. Without a template argument it looks for any QWidget;
// name a type to reach that type's own methods.
template <typename T = QWidget>
T *inWindow(QWidget &page, const QString &key)
{
    return page.window()->findChild<T *>(key);
}

// Presses `widget` at its centre, moves the pointer by `dy` and lets go there.
void dragBy(QWidget *widget, int dy, int steps)
{
    // The start is kept in global coordinates and mapped back for each event, because the widget
    // may move along with the drag; a fixed local point would then drift away from the intended
    // path.
    const QPoint start = widget->mapToGlobal(widget->rect().center());
    QTest::mousePress(widget, Qt::LeftButton, {}, widget->mapFromGlobal(start));
    // The product is formed before the integer division, so the last step lands exactly on dy.
    // With dy 10 and four steps the pointer stands at 2, 5, 7 and 10; dividing first would give 2,
    // 4, 6 and 8.
    for (int step = 1; step <= steps; ++step)
        QTest::mouseMove(widget, widget->mapFromGlobal(start + QPoint(0, dy * step / steps)));
    QTest::mouseRelease(widget, Qt::LeftButton, {}, widget->mapFromGlobal(start + QPoint(0, dy)));
}

// Starts a flow of the page without waiting for it (the test drives its dialog).
void fireAndForgetForTest(QCoro::Task<void> task)
{
    // A dialog flow ends when its dialog does, so awaiting it here would keep the test from
    // pressing the dialog's buttons. The text names the flow for fireAndForget().
    fireAndForget(std::move(task), "page flow");
}

// Gives an empty string while no snack bar is shown, so it can be polled with QTRY_COMPARE until
// the message appears.
QString snackText(QWidget &page)
{
    SnackBar *bar = SnackBar::shown(&page);
    return bar ? bar->message() : QString();
}

} // namespace

class TestTablePages : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the first test. The theme is applied to the whole application,
    // so all pages built below share it.
    void initTestCase() { AppTheme::light().apply(*qApp); }

    void titleCases_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("upper") << u"MASA 1"_s << u"Masa 1"_s;
        QTest::newRow("two spaces kept") << u"bahçe  masa 3"_s << u"Bahçe  Masa 3"_s;
        QTest::newRow("dotless i") << u"IŞIK"_s << u"Işık"_s;
        QTest::newRow("dotted i up") << u"ikinci kat"_s << u"İkinci Kat"_s;
        QTest::newRow("dotted capital I keeps its dot") << u"İÇ-3"_s << u"\u0130\u00e7-3"_s;
        // No combining dot after a lower-cased İ.
        QTest::newRow("both i in one name") << u"IHLAMUR İÇİ 9"_s << u"Ihlamur \u0130\u00e7i 9"_s;
        QTest::newRow("decomposed capital") << u"I\u0307\u00c7I\u0307"_s << u"\u0130\u00e7i"_s;
        QTest::newRow("hyphen is no break") << u"masa-b"_s << u"Masa-b"_s;
        QTest::newRow("edges") << u" a "_s << u" A "_s;
        QTest::newRow("tab is no break") << u"a\tb"_s << u"A\tb"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void titleCases()
    {
        QFETCH(QString, name);
        // QTEST compares with the named column of the current data row, so "shown" has to match
        // the column name given in the data function.
        QTEST(titleCase(name), "shown");
    }

    // Turkish style: a dot groups thousands, a comma starts the two decimals, and the minus sign
    // stands in front. The last row shows rounding instead of cutting: 1234.567 becomes 1.234,57.
    void formatsMoney_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << u"0,00 TL"_s;
        QTest::newRow("thousands") << 1550.0 << u"1.550,00 TL"_s;
        QTest::newRow("negative") << -1550.0 << u"-1.550,00 TL"_s;
        QTest::newRow("rounded") << 1234.567 << u"1.234,57 TL"_s;
    }
    void formatsMoney()
    {
        QFETCH(double, amount);
        QTEST(formatOrderMoney(amount), "text");
    }

    void columnsFollowTheGridWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // Each threshold is tried on both sides: a second column comes at 340, a third at 760 and
        // a fourth at 1120. An off-by-one in a comparison would fail one of each pair.
        for (auto [width, columns] : {std::pair{339, 1}, {340, 2}, {759, 2}, {760, 3}, {1119, 3}, {1120, 4}})
            QTest::addRow("%d", width) << width << columns;
    }
    void columnsFollowTheGridWidth()
    {
        QFETCH(int, width);
        QTEST(TableManagementPage::columnsFor(width), "columns");
    }

    void previewsCarryTheTicketState()
    {
        const RestaurantTable source = table(7, u"MASA 7"_s, true, 3, 240.5);
        const TablePreview preview = previewFrom(source);
        // The preview takes the display name "Masa 7" instead of the stored "MASA 7", and its last
        // field is the open order, 80 + 7 = 87. The free table below has to give no order at all
        // rather than 0.
        QCOMPARE(preview, (TablePreview{7, u"Masa 7"_s, 4, 3, 240.5, true, 87}));
        QCOMPARE(previewFrom(table(2, u"A"_s, false)).openOrderId, std::nullopt);
    }

    // The two callbacks not under test and the products button are left empty. The page is
    // declared after the list and the fixture it refers to, so it is destroyed before them.
    void cardsShowTheStateAndOpenTheTable()
    {
        LoadedTables f;
        QList<TablePreview> opened;
        TableManagementPage page(PanelPalette(false), [&](const TablePreview &t) { opened << t; }, {},
                                 &f.controller, {});
        page.resize(1200, 800);
        page.show();
        QWidget *occupied = page.findChild<QWidget *>(cardKey(u"İÇ-1"_s));
        QVERIFY(occupied);
        QCOMPARE(cardText(occupied, "stateText"), u"Dolu masa"_s);
        QCOMPARE(cardText(occupied, "personsText"), u"3 kişi"_s);
        QCOMPARE(cardText(occupied, "totalText"), u"845,50 TL"_s);
        // This table is occupied with a person count of 0 and shows "0 kişi", while the free table
        // below shows "Kişi yok". The text therefore depends on the state and not on the count
        // being zero.
        QCOMPARE(cardText(page.findChild<QWidget *>(cardKey(u"Bahçe 2"_s)), "personsText"), u"0 kişi"_s);
        QWidget *free = page.findChild<QWidget *>(cardKey(u"İÇ-2"_s));
        QCOMPARE(cardText(free, "personsText"), u"Kişi yok"_s);
        QCOMPARE(cardText(free, "totalText"), u"0,00 TL"_s);
        QVERIFY(page.findChild<QWidget *>(cardKey(u"Salon  Üst Kat"_s)));
        QCOMPARE(free->cursor().shape(), Qt::PointingHandCursor);

        // Hover raises the card with a shadow; leaving takes it back.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), free->mapToGlobal(QPointF(5, 5)));
        // The enter event is sent straight to the card, so the hover works without moving the real
        // pointer. The shadow is polled because it need not be there at once.
        QCoreApplication::sendEvent(free, &enter);
        QTRY_VERIFY(free->graphicsEffect() && free->graphicsEffect()->isEnabled());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(free, &leave);
        // The effect is used here without a null check: after leaving, the effect is expected to
        // stay on the card and just be disabled.
        QTRY_VERIFY(!free->graphicsEffect()->isEnabled());

        QTest::mouseClick(free, Qt::LeftButton);
        QCOMPARE(opened.size(), 1);
        // Index 1 in the repository is "İÇ-2", the clicked card. Comparing with previewFrom()
        // checks that all the preview's fields reach the callback, and the size check above that
        // one click opens one table.
        QCOMPARE(opened.first(), previewFrom(f.repository.tables.at(1)));
    }

    // The widths are those of the page, and the grid has what the margins leave: 1184 - 64 = 1120
    // gives four columns, 1183 - 64 = 1119 three, 699 - 28 = 671 two and 367 - 28 = 339 one. The
    // card height changes between the wide and the narrow layout, not with the number of columns.
    void theGridFollowsTheWidth_data()
    {
        QTest::addColumn<int>("pageWidth");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("cardHeight");
        // Side margins 32 (wide) or 14 (narrow) on each side.
        QTest::newRow("1184: four") << 1184 << 4 << 132;
        QTest::newRow("1183: three") << 1183 << 3 << 132;
        QTest::newRow("699: narrow, two") << 699 << 2 << 150;
        QTest::newRow("367: one") << 367 << 1 << 150;
    }
    void theGridFollowsTheWidth()
    {
        QFETCH(int, pageWidth);
        QFETCH(int, columns);
        QFETCH(int, cardHeight);
        LoadedTables f;
        TableManagementPage page(PanelPalette(false), {}, {}, &f.controller, {});
        page.resize(pageWidth, 700);
        page.show();
        QWidget *grid = page.findChild<QWidget *>(u"tableManagementGrid"_s);
        QVERIFY(grid);
        // Polled, as the grid gets its final width from the layout after the page is shown. The
        // card geometry below is read once this has settled.
        QTRY_COMPARE(TableManagementPage::columnsFor(grid->width()), columns);
        QWidget *first = page.findChild<QWidget *>(cardKey(u"İÇ-1"_s));
        QCOMPARE(first->height(), cardHeight);
        QWidget *second = page.findChild<QWidget *>(cardKey(u"İÇ-2"_s));
        // The first two cards share a row exactly when there is more than one column, so the same
        // line covers the single column case, where the second card must stand lower.
        QCOMPARE(second->y() == first->y(), columns > 1);
    }

    // Walks one page through its states in order: loading before any read, the error after a
    // failed one, loading again during the retry, and the content at the end. The manage button
    // doubles as the sign that the content is there.
    void showsTheLoadStates()
    {
        FakeTablesRepository repository;
        TablesController controller(repository);
        TableManagementPage page(PanelPalette(false), {}, {}, &controller, {});
        page.resize(900, 600);
        page.show();
        QVERIFY(page.findChild<QWidget *>(u"tableManagementLoading"_s));
        QVERIFY(!page.findChild<QPushButton *>(u"manageTablesButton"_s));

        repository.listFailure = ApiException(QString(), 500);
        VELNORA_AWAIT(controller.load());
        QTRY_VERIFY(page.findChild<QWidget *>(u"tableLoadError"_s));
        QCOMPARE(labelIn(&page, "tableLoadErrorText"), TablesController::loadFailedText);

        // An error without a text shows the fixed one; the retry loads with force.
        repository.listFailure.reset();
        // The gate is closed before the click so that the retry stays under way; otherwise it
        // could finish before the loading view is looked for. The count of 2 is the failed load
        // plus this retry.
        repository.listGate.close();
        page.findChild<QPushButton *>(u"tableLoadRetryButton"_s)->click();
        QCOMPARE(repository.lists, 2);
        QTRY_VERIFY(page.findChild<QWidget *>(u"tableManagementLoading"_s));
        repository.listGate.open();
        QTRY_VERIFY(page.findChild<QPushButton *>(u"manageTablesButton"_s));
        QCOMPARE(labelIn(&page, "tableManagementEmpty"), u"Henüz masa oluşturulmadı."_s);
        QVERIFY(page.findChild<QPushButton *>(u"manageProductsButton"_s));
    }

    // Without a controller the page shows ten sample cards and its buttons still work. One button
    // is clicked once and the other twice, so callbacks wired the wrong way round would give 2 and
    // 1 instead of 1 and 2.
    void theButtonsCallBack()
    {
        int tables = 0, products = 0;
        TableManagementPage page(PanelPalette(false), {}, [&] { ++tables; }, nullptr, [&] { ++products; });
        page.findChild<QPushButton *>(u"manageTablesButton"_s)->click();
        page.findChild<QPushButton *>(u"manageProductsButton"_s)->click();
        page.findChild<QPushButton *>(u"manageProductsButton"_s)->click();
        QCOMPARE(tables, 1);
        QCOMPARE(products, 2);
        QCOMPARE(page.findChildren<QWidget *>(QRegularExpression(u"^restaurantTable-"_s)).size(), 10);
    }

    void recoloursInPlace()
    {
        LoadedTables f;
        TableManagementPage page(PanelPalette(false), {}, {}, &f.controller, {});
        page.resize(1000, 700);
        page.show();
        QWidget *card = page.findChild<QWidget *>(cardKey(u"İÇ-2"_s));
        // A point near the card's left edge, meant to hit its plain background. It depends on the
        // card's layout: text or an icon moved there would change the colour read.
        const QPoint inside(6, 30);
        QCOMPARE(card->grab().toImage().pixelColor(inside), QColor::fromRgba(0xFFF1F3F5));
        page.setPanelPalette(PanelPalette(true));
        // The same pointer has to come back, which shows that the page recoloured the card it had
        // instead of building a new one. A rebuild would also leave `card` dangling for the grab
        // below.
        QCOMPARE(page.findChild<QWidget *>(cardKey(u"İÇ-2"_s)), card);
        QCOMPARE(card->grab().toImage().pixelColor(inside), QColor::fromRgba(0xFF242424));
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        for (int width : {1300, 1000, 650})
            for (bool dark : {false, true})
                QTest::addRow("%d-%s", width, dark ? "dark" : "light") << width << dark;
    }
    // The window is filled with the panel's background because the page is placed inside it as a
    // child. The layout hands the page to the window, and the window is declared after the
    // fixture, so the page is gone before its controller.
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        LoadedTables f;
        QWidget window;
        QPalette fill = window.palette();
        fill.setColor(QPalette::Window, PanelPalette(dark).background());
        window.setPalette(fill);
        window.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new TableManagementPage(PanelPalette(dark), {}, {}, &f.controller, {}));
        window.resize(width, 620);
        QVERIFY(!saveScreenshot(window, width, u"table_overview_%1_%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s)).isEmpty());
    }
    // Of the twelve tables nine are free and three occupied. The query "o" finds all of them by
    // two routes: the nine SALON tables by name, and the three BAHÇE tables, which have no o in
    // the name, by their free state "boş".
    void searchesNamesAndStates_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("footer");
        QTest::newRow("free, lower case") << u"boş"_s << 9 << u"Gösterilen 1 ile 9 · toplam 9 kayıt"_s;
        QTest::newRow("occupied, upper case") << u"DOLU"_s << 3 << u"Gösterilen 1 ile 3 · toplam 3 kayıt"_s;
        QTest::newRow("name, trimmed") << u"  bahçe "_s << 3 << u"Gösterilen 1 ile 3 · toplam 3 kayıt"_s;
        QTest::newRow("a name and a state match") << u"o"_s << 12 << u"Gösterilen 1 ile 12 · toplam 12 kayıt"_s;
        QTest::newRow("nothing") << u"teras"_s << 0 << u"Kayıt bulunamadı"_s;
    }
    void searchesNamesAndStates()
    {
        QFETCH(QString, query);
        QFETCH(int, count);
        LoadedTables f(twelveTables());
        ManagedTablesPage page(PanelPalette(false), {}, {}, &f.controller);
        // Setting the text filters at once, so the page's list, the table's row count and the
        // footer are compared without waiting. All three must agree.
        page.findChild<QLineEdit *>(u"managedTableSearchField"_s)->setText(query);
        QCOMPARE(page.filteredTables().size(), count);
        QCOMPARE(page.findChild<DataTable *>(u"managedTablesDataTable"_s)->rowCount(), count);
        QTEST(footerOf(page), "footer");
    }

    // Downwards by amount gives 1200 for table 12, 999 for the free table 5 and 800 for table 8.
    // The actions column sorts by name as text, so "SALON 9" comes before "SALON 12" in descending
    // order.
    void sortsByEachColumn_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("firstThree");
        QTest::newRow("state ascending: free first") << 1 << true << QStringList{u"BAHÇE 1"_s, u"BAHÇE 2"_s, u"BAHÇE 3"_s};
        QTest::newRow("state descending") << 1 << false << QStringList{u"SALON 12"_s, u"SALON 4"_s, u"SALON 8"_s};
        QTest::newRow("amount, a free table by its amount") << 2 << false << QStringList{u"SALON 12"_s, u"SALON 5"_s, u"SALON 8"_s};
        QTest::newRow("seats") << 3 << false << QStringList{u"SALON 12"_s, u"SALON 11"_s, u"SALON 10"_s};
        QTest::newRow("actions by name") << 4 << false << QStringList{u"SALON 9"_s, u"SALON 8"_s, u"SALON 7"_s};
    }
    void sortsByEachColumn()
    {
        QFETCH(int, column);
        QFETCH(bool, ascending);
        QFETCH(QStringList, firstThree);
        LoadedTables f(twelveTables());
        ManagedTablesPage page(PanelPalette(false), {}, {}, &f.controller);
        page.sortBy(column, ascending);
        // For the state column both lists of three are sorted before the compare: the order among
        // these three does not count, but which three tables come first does.
        QStringList shown = tableColumn(page, 0).mid(0, 3);
        if (column == 1) // equal states come in any order
            std::sort(shown.begin(), shown.end()), std::sort(firstThree.begin(), firstThree.end());
        QCOMPARE(shown, firstThree);
        QCOMPARE(shownNames(page).mid(0, 3).size(), 3);
    }

    // The positions are looked up by name, and the columns are read under the same sort, so index
    // i means the same table in each list. Table 5 has 999 stored and still shows "-", because it
    // is free.
    void showsAmountsOnlyForOccupiedTables()
    {
        LoadedTables f(twelveTables());
        ManagedTablesPage page(PanelPalette(false), {}, {}, &f.controller);
        page.sortBy(0, true);
        const QStringList names = tableColumn(page, 0);
        const QStringList amounts = tableColumn(page, 2);
        QCOMPARE(amounts.at(names.indexOf(u"SALON 5"_s)), u"-"_s);
        QCOMPARE(amounts.at(names.indexOf(u"SALON 8"_s)), u"800,00 TL"_s);
        QCOMPARE(tableColumn(page, 3).at(names.indexOf(u"SALON 8"_s)), u"8"_s);
    }

    // Before any read the page is usable in part: a table can be added, but there is nothing to
    // order yet. The test then follows one failing read and its retry.
    void beforeTheFirstLoad()
    {
        FakeTablesRepository repository;
        TablesController controller(repository);
        ManagedTablesPage page(PanelPalette(false), {}, {}, &controller);
        page.show();
        QVERIFY(page.findChild<ProgressLine *>(u"managedTablesProgress"_s)->isHidden());
        QCOMPARE(footerOf(page), u"Kayıt bulunamadı"_s);
        QVERIFY(!page.findChild<QPushButton *>(u"tableOrderingButton"_s)->isEnabled());
        QVERIFY(page.findChild<QPushButton *>(u"addTableButton"_s)->isEnabled());

        // With the gate closed the load starts and stops inside the repository, which leaves the
        // progress line running to be checked. The failure is set while the load waits and takes
        // effect once the gate opens.
        repository.listGate.close();
        auto load = controller.load();
        QVERIFY(page.findChild<ProgressLine *>(u"managedTablesProgress"_s)->isVisible());
        QVERIFY(page.findChild<ProgressLine *>(u"managedTablesProgress"_s)->isRunning());
        repository.listFailure = ApiException(u"Sunucuya ulaşılamadı."_s, std::nullopt, true);
        repository.listGate.open();
        VELNORA_AWAIT(std::move(load));
        QVERIFY(page.findChild<QWidget *>(u"managedTablesError"_s)->isVisible());
        QCOMPARE(labelIn(&page, "managedTablesErrorText"), u"Sunucuya ulaşılamadı."_s);
        repository.listFailure.reset();
        page.findChild<QPushButton *>(u"managedTablesRetryButton"_s)->click();
        // One failed load and one retry. The count is compared right after the click, so the retry
        // has to reach the repository without waiting for the event loop.
        QCOMPARE(repository.lists, 2);
    }

    void opensTheTicketWithTheDisplayName()
    {
        LoadedTables f({table(7, u"MASA 7"_s, true, 3, 240.5)});
        QList<TablePreview> opened;
        int floors = 0;
        ManagedTablesPage page(PanelPalette(false), [&] { ++floors; }, [&](const TablePreview &t) { opened << t; },
                               &f.controller);
        page.resize(1100, 700);
        page.show();
        // Column 4 holds the row's action widgets. The button's object name uses the stored name
        // "MASA 7", while the preview handed to the callback has the display name "Masa 7".
        auto *ticket = page.findChild<DataTable *>(u"managedTablesDataTable"_s)
                           ->cellWidget(0, 4)
                           ->findChild<QPushButton *>(u"managedTableTicket-MASA 7"_s);
        QVERIFY(ticket);
        ticket->click();
        QCOMPARE(opened, (QList<TablePreview>{{7, u"Masa 7"_s, 4, 3, 240.5, true, 87}}));
        page.findChild<QPushButton *>(u"openTableFloorButton"_s)->click();
        QCOMPARE(floors, 1);
    }

    // A recorded call reads: seats, a dash where an edit of table 4 has a 4, then the name. Names
    // are trimmed and upper-cased by Turkish rules, so i becomes İ and ı becomes I. The capacity
    // is trimmed too and must be a whole number above zero, with 250 still accepted.
    void theEditorChecksItsEntries_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("capacity");
        QTest::addColumn<QString>("saved"); // empty: the dialog stays open
        QTest::newRow("trimmed and upper-cased") << u"  bahçe 3 "_s << u"4"_s << u"save 4 - BAHÇE 3"_s;
        QTest::newRow("i in Turkish capitals") << u"iç-1"_s << u" 2 "_s << u"save 2 - İÇ-1"_s;
        QTest::newRow("dotless and dotted i") << u"ıhlamur içi 9"_s << u"4"_s << u"save 4 - IHLAMUR İÇİ 9"_s;
        QTest::newRow("no upper bound") << u"Teras"_s << u"250"_s << u"save 250 - TERAS"_s;
        QTest::newRow("zero") << u"A"_s << u"0"_s << QString();
        QTest::newRow("negative") << u"A"_s << u"-1"_s << QString();
        QTest::newRow("not a number") << u"A"_s << u"x"_s << QString();
        QTest::newRow("a fraction") << u"A"_s << u"2.5"_s << QString();
        QTest::newRow("spaces only") << u"   "_s << u"4"_s << QString();
    }
    void theEditorChecksItsEntries()
    {
        QFETCH(QString, name);
        QFETCH(QString, capacity);
        QFETCH(QString, saved);
        LoadedTables f;
        ManagedTablesPage page(PanelPalette(false), {}, {}, &f.controller);
        // Sets the editor's pause to zero so the test need not wait it out. It is set before the
        // dialog opens.
        page.setEditorPause(std::chrono::milliseconds(0));
        page.resize(1100, 700);
        page.show();
        page.findChild<QPushButton *>(u"addTableButton"_s)->click();
        auto *dialog = inWindow(page, u"addTableDialog"_s);
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLineEdit *>(u"tableCapacityField"_s)->text(), u"2"_s);
        // The focus is polled because it may arrive after the dialog is shown. The capacity field
        // already holds "2", so a user can type a name and save.
        QTRY_COMPARE(dialog->focusWidget(), dialog->findChild<QLineEdit *>(u"tableNameField"_s));
        dialog->findChild<QLineEdit *>(u"tableNameField"_s)->setText(name);
        dialog->findChild<QLineEdit *>(u"tableCapacityField"_s)->setText(capacity);
        dialog->findChild<QPushButton *>(u"saveTableButton"_s)->click();
        if (saved.isEmpty()) {
            // Gives queued work one turn before looking, so that a dialog about to close or a call
            // about to be made would show up. A refused entry leaves the dialog open and the
            // repository untouched.
            QCoreApplication::processEvents();
            QVERIFY(inWindow(page, u"addTableDialog"_s));
            QVERIFY(f.repository.calls.isEmpty());
            return;
        }
        QTRY_COMPARE(f.repository.calls, QStringList{saved});
        QTRY_COMPARE(snackText(page), u"Masa başarıyla oluşturuldu."_s);
    }

    void editingSavesTheRowAndReportsFailures()
    {
        LoadedTables f({table(4, u"Bahçe 4"_s, false)});
        ManagedTablesPage page(PanelPalette(false), {}, {}, &f.controller);
        page.setEditorPause(std::chrono::milliseconds(0));
        page.resize(1100, 700);
        page.show();
        auto *edit = page.findChild<DataTable *>(u"managedTablesDataTable"_s)
                         ->cellWidget(0, 4)
                         ->findChild<QToolButton *>(u"managedTableEdit-Bahçe 4"_s);
        QCOMPARE(edit->toolTip(), u"Düzenle"_s);
        edit->click();
        auto *dialog = inWindow(page, u"editTableDialog"_s);
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLineEdit *>(u"tableNameField"_s)->text(), u"Bahçe 4"_s);
        f.repository.saveFailure = ApiException(u"Bu isimde bir masa zaten var."_s, 422);
        dialog->findChild<QPushButton *>(u"saveTableButton"_s)->click();
        // The row keeps its own number in the call and the untouched name "Bahçe 4" is saved as
        // "BAHÇE 4". The call is recorded although it fails, and the server's text reaches the
        // snack bar as it is.
        QTRY_COMPARE(f.repository.calls, QStringList{u"save 4 4 BAHÇE 4"_s});
        QTRY_COMPARE(snackText(page), u"Bu isimde bir masa zaten var."_s);

        // A change while another runs is refused; the row actions stay enabled and show the fall-back.
        f.repository.saveFailure.reset();
        f.repository.saveGate.close();
        // The removal waits at the closed gate and keeps the controller busy. The table id need
        // not exist in the fixture, since it serves just to occupy the controller while the edit
        // is tried.
        auto running = f.controller.remove(9);
        QVERIFY(!page.findChild<QPushButton *>(u"addTableButton"_s)->isEnabled());
        QVERIFY(!page.findChild<QPushButton *>(u"tableOrderingButton"_s)->isEnabled());
        // The button is looked up again because the rows may have been rebuilt since the first
        // save, in which case the old pointer would be dangling.
        edit = page.findChild<DataTable *>(u"managedTablesDataTable"_s)
                   ->cellWidget(0, 4)
                   ->findChild<QToolButton *>(u"managedTableEdit-Bahçe 4"_s);
        QVERIFY(edit->isEnabled());
        edit->click();
        inWindow(page, u"editTableDialog"_s)->findChild<QPushButton *>(u"saveTableButton"_s)->click();
        QTRY_COMPARE(snackText(page), u"Masa kaydedilemedi."_s);
        f.repository.saveGate.open();
        // The held change has to end successfully once its gate opens, so the refused edit did not
        // disturb it. Awaiting it also ends the task before the fixture goes.
        QCOMPARE(VELNORA_AWAIT(std::move(running)), true);
    }

    // Under the pointer a row's edit button keeps its pencil, in both themes: the symbol contrasts
    // with the hover fill where it is drawn.
    void theHoveredEditButtonKeepsItsSymbol_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void theHoveredEditButtonKeepsItsSymbol()
    {
        QFETCH(bool, dark);
        LoadedTables f({table(4, u"Bahçe 4"_s, false)});
        ManagedTablesPage page(PanelPalette(dark), {}, {}, &f.controller);
        page.resize(1100, 700);
        page.show();
        // The window has to be on screen before the pointer is moved, otherwise the button would
        // not see itself as under the mouse.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QToolButton *edit = nullptr;
        QTRY_VERIFY((edit = page.findChild<QToolButton *>(u"managedTableEdit-Bahçe 4"_s)) && edit->isVisible());
        QTest::mouseMove(edit, edit->rect().center());
        QTRY_VERIFY(edit->underMouse());
        const QImage shown = grabAsShown(page);
        QVERIFY(!shown.isNull());
        // The button's place in the page's coordinates, which are those of the grabbed image. The
        // saved picture takes in ten pixels around it, while the measurement below looks at a box
        // of the icon's size in the middle, so the button's border does not count.
        const QRect area(edit->mapTo(&page, QPoint(0, 0)), edit->size());
        saveImage(shown.copy(area.adjusted(-10, -10, 10, 10)), u"managed_table_edit_hovered_%1"_s.arg(dark ? u"dark"_s : u"light"_s));
        QRect symbolArea(QPoint(0, 0), edit->iconSize());
        symbolArea.moveCenter(area.center());
        const QColor fill = groundColour(shown, symbolArea);
        const QColor symbol = inkColour(shown, fill, symbolArea);
        const qreal contrast = contrastRatio(symbol, fill);
        // At 3:1 this is the contrast WCAG asks of icons and other graphics. The message gives
        // both colours and the ratio, so a failure can be understood without opening the picture.
        QVERIFY2(contrast >= 3, qPrintable(u"symbol %1 on %2: %3:1"_s.arg(symbol.name(), fill.name()).arg(contrast, 0, 'f', 2)));
    }

    // The occupied table's dialog explains the refusal and has its confirm button disabled. That
    // path must leave no trace: the call list compared later contains the removal of table 2 and
    // nothing else.
    void deletingAnOccupiedTableIsRefused()
    {
        LoadedTables f({table(1, u"İÇ-1"_s, true, 2, 50), table(2, u"İÇ-2"_s, false)});
        ManagedTablesPage page(PanelPalette(false), {}, {}, &f.controller);
        page.resize(1100, 700);
        page.show();
        fireAndForgetForTest(page.confirmDelete(page.tables().at(0)));
        auto *dialog = inWindow(page, u"deleteTableDialog"_s);
        QVERIFY(dialog);
        QCOMPARE(labelIn(dialog, "tableDialogText"), u"İÇ-1 açık adisyona sahip olduğu için silinemez."_s);
        QVERIFY(!dialog->findChild<QPushButton *>(u"confirmDeleteTableButton"_s)->isEnabled());
        dialog->findChild<QPushButton *>(u"cancelDeleteTableButton"_s)->click();
        QTRY_VERIFY(!inWindow(page, u"deleteTableDialog"_s));

        fireAndForgetForTest(page.confirmDelete(page.tables().at(1)));
        dialog = inWindow(page, u"deleteTableDialog"_s);
        QCOMPARE(labelIn(dialog, "tableDialogText"), u"İÇ-2 masa listesinden kaldırılacak."_s);
        dialog->findChild<QPushButton *>(u"confirmDeleteTableButton"_s)->click();
        QTRY_COMPARE(f.repository.calls, QStringList{u"remove 2"_s});
        QTRY_COMPARE(snackText(page), u"Masa başarıyla silindi."_s);
    }

    void reordersInTheControllersOrder()
    {
        LoadedTables f({table(1, u"A"_s, false), table(2, u"B"_s, false), table(3, u"C"_s, false), table(4, u"D"_s, false)});
        ManagedTablesPage page(PanelPalette(false), {}, {}, &f.controller);
        page.resize(1100, 760);
        page.show();
        page.sortBy(0, false); // the page's sort does not count
        page.findChild<QPushButton *>(u"tableOrderingButton"_s)->click();
        auto *dialog = inWindow<OrderingDialog>(page, u"tableOrderingDialog"_s);
        QVERIFY(dialog);
        QCOMPARE(dialog->list()->size(), QSize(470, 430));
        QCOMPARE(dialog->entries().first().title, u"A"_s);
        // One place in the list is an entry's height plus the spacing, so the drag moves the first
        // entry, A, down by two places. A, B, C, D becomes B, C, A, D, which is saved as the ids
        // 2, 3, 1, 4.
        dragBy(dialog->dragHandle(0), 2 * (OrderingDialog::entryHeight + OrderingDialog::entrySpacing), 4);
        dialog->findChild<QPushButton *>(u"saveTableOrderingButton"_s)->click();
        QTRY_COMPARE(f.repository.calls, QStringList{u"reorder 2,3,1,4"_s});
        QTRY_COMPARE(snackText(page), u"Masa sıralaması başarıyla güncellendi."_s);

        page.findChild<QPushButton *>(u"tableOrderingButton"_s)->click();
        inWindow(page, u"tableOrderingDialog"_s)->findChild<QPushButton *>(u"closeOrderingButton"_s)->click();
        QTRY_VERIFY(!inWindow(page, u"tableOrderingDialog"_s));
        // Still the one call from the saved order: closing the dialog sends nothing.
        QCOMPARE(f.repository.calls.size(), 1);
    }

    // Without a controller the page works on ten samples and keeps changes to itself. The new
    // entry goes to the end with id 0, the name in Turkish capitals, "YENİ", the field's preset of
    // two seats, and no order.
    void samplesChangeLocally()
    {
        ManagedTablesPage page(PanelPalette(false), {}, {}, nullptr);
        page.setEditorPause(std::chrono::milliseconds(0));
        page.resize(1100, 700);
        page.show();
        QCOMPARE(page.tables().size(), 10);
        page.findChild<QPushButton *>(u"addTableButton"_s)->click();
        auto *dialog = inWindow(page, u"addTableDialog"_s);
        dialog->findChild<QLineEdit *>(u"tableNameField"_s)->setText(u"yeni"_s);
        dialog->findChild<QPushButton *>(u"saveTableButton"_s)->click();
        QTRY_COMPARE(page.tables().size(), 11);
        QCOMPARE(page.tables().last(), (ManagedTable{0, u"YENİ"_s, 2, 0, false, 0, std::nullopt}));
    }

    void recoloursInPlaceKeepingItsState()
    {
        LoadedTables f(twelveTables());
        ManagedTablesPage page(PanelPalette(false), {}, {}, &f.controller);
        page.resize(1100, 700);
        page.show();
        page.findChild<QLineEdit *>(u"managedTableSearchField"_s)->setText(u"salon"_s);
        page.sortBy(3, false);
        page.findChild<QPushButton *>(u"addTableButton"_s)->click();
        auto *dialog = inWindow(page, u"addTableDialog"_s);
        // Recolouring happens with a dialog open, a search typed and a sort chosen. The dialog
        // pointer must stay the same, and "SALON 12" with its twelve seats must still lead the
        // column sorted downwards.
        page.setPanelPalette(PanelPalette(true));
        QCOMPARE(inWindow(page, u"addTableDialog"_s), dialog);
        QCOMPARE(page.findChild<QLineEdit *>(u"managedTableSearchField"_s)->text(), u"salon"_s);
        QCOMPARE(page.sortColumn(), 3);
        QCOMPARE(page.findChild<DataTable *>(u"managedTablesDataTable"_s)->panelPalette(), PanelPalette(true));
        QCOMPARE(tableColumn(page, 0).first(), u"SALON 12"_s);
        ModalOverlay::closeTopmost(&page);
    }

    // Three widths in two themes. The dialogs are pictured just at width 1000, which saves
    // repeating them for each size.
    void managedScreenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        for (int width : {1300, 1000, 650})
            for (bool dark : {false, true})
                QTest::addRow("%d-%s", width, dark ? "dark" : "light") << width << dark;
    }
    void managedScreenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        LoadedTables f(twelveTables());
        QWidget window;
        QPalette fill = window.palette();
        fill.setColor(QPalette::Window, PanelPalette(dark).background());
        window.setPalette(fill);
        window.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 16, 0, 0);
        layout->addWidget(new ManagedTablesPage(PanelPalette(dark), {}, {}, &f.controller));
        window.resize(width, 720);
        const QString theme = dark ? u"dark"_s : u"light"_s;
        QVERIFY(!saveScreenshot(window, width, u"managed_tables_%1_%2"_s.arg(width).arg(theme)).isEmpty());
        if (width != 1000)
            return;
        auto *page = window.findChild<ManagedTablesPage *>();
        // Index 3 is "SALON 4", an occupied table, so the deletion picture further down shows the
        // refusing form of that dialog.
        fireAndForgetForTest(page->showTableForm(page->tables().at(3)));
        QVERIFY(!saveScreenshot(window, width, u"managed_tables_editor_%1"_s.arg(theme)).isEmpty());
        // Each dialog is closed and the event loop given a turn before the next opens; otherwise
        // two overlays could lie on top of each other in the next picture.
        ModalOverlay::closeTopmost(&window);
        QCoreApplication::processEvents();
        fireAndForgetForTest(page->confirmDelete(page->tables().at(3)));
        QVERIFY(!saveScreenshot(window, width, u"managed_tables_delete_%1"_s.arg(theme)).isEmpty());
        ModalOverlay::closeTopmost(&window);
        QCoreApplication::processEvents();
        fireAndForgetForTest(page->showOrdering());
        QVERIFY(!saveScreenshot(window, width, u"managed_tables_ordering_%1"_s.arg(theme)).isEmpty());
        ModalOverlay::closeTopmost(&window);
        QCoreApplication::processEvents();
    }
};

// The test class with its Q_OBJECT macro stands in a .cpp file, so the generated .moc has to be
// included here, after the class. Without it the meta-object code would be missing at link time.
VELNORA_TEST_MAIN(TestTablePages)
#include "tst_table_pages.moc"
