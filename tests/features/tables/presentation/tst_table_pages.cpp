#include "../fake_tables_repository.h"
#include "await_result.h"
#include "screenshot.h"

#include "core/theme/app_theme.h"
#include "features/orders/domain/order_money.h"
#include "features/tables/domain/table_preview.h"
#include "features/tables/presentation/table_management_page.h"
#include "features/tables/presentation/tables_controller.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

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

QList<RestaurantTable> floorTables()
{
    return {table(1, u"İÇ-1"_s, true, 3, 845.5),  table(2, u"İÇ-2"_s, false), table(3, u"BAHÇE 1"_s, false, 0, 0),
            table(4, u"BAHÇE 2"_s, true, 0, 1250), table(5, u"MASA 8"_s, true, 2, 382.75),
            table(6, u"salon  üst kat"_s, false)};
}

// The key of a table's card: its display name.
QString cardKey(const QString &name)
{
    return u"restaurantTable-"_s + titleCase(name);
}

QString labelIn(QWidget *widget, const char *key)
{
    auto *label = widget ? widget->findChild<QLabel *>(QString::fromLatin1(key)) : nullptr;
    return label ? label->text() : u"<none>"_s;
}

// A loaded controller over a fake repository.
struct LoadedTables {
    explicit LoadedTables(QList<RestaurantTable> tables = floorTables())
    {
        repository.tables = std::move(tables);
        VELNORA_AWAIT(controller.load());
    }
    FakeTablesRepository repository;
    TablesController controller{repository};
};

} // namespace

class TestTablePages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AppTheme::light().apply(*qApp); }

    void titleCases_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("upper") << u"MASA 1"_s << u"Masa 1"_s;
        QTest::newRow("two spaces kept") << u"bahçe  masa 3"_s << u"Bahçe  Masa 3"_s;
        QTest::newRow("no Turkish casing") << u"IŞIK"_s << u"Işik"_s;
        QTest::newRow("dotted i up") << u"ikinci kat"_s << u"Ikinci Kat"_s;
        QTest::newRow("hyphen is no break") << u"masa-b"_s << u"Masa-b"_s;
        QTest::newRow("edges") << u" a "_s << u" A "_s;
        QTest::newRow("tab is no break") << u"a\tb"_s << u"A\tb"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void titleCases()
    {
        QFETCH(QString, name);
        QTEST(titleCase(name), "shown");
    }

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
        QCOMPARE(preview, (TablePreview{7, u"Masa 7"_s, 4, 3, 240.5, true, 87}));
        QCOMPARE(previewFrom(table(2, u"A"_s, false)).openOrderId, std::nullopt);
    }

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
        QCOMPARE(labelIn(occupied, "tableCardState"), u"Dolu masa"_s);
        QCOMPARE(labelIn(occupied, "tableCardPersons"), u"3 kişi"_s);
        QCOMPARE(labelIn(occupied, "tableCardTotal"), u"845,50 TL"_s);
        QCOMPARE(labelIn(page.findChild<QWidget *>(cardKey(u"Bahçe 2"_s)), "tableCardPersons"), u"0 kişi"_s);
        QWidget *free = page.findChild<QWidget *>(cardKey(u"İÇ-2"_s));
        QCOMPARE(labelIn(free, "tableCardPersons"), u"Kişi yok"_s);
        QCOMPARE(labelIn(free, "tableCardTotal"), u"0,00 TL"_s);
        QVERIFY(page.findChild<QWidget *>(cardKey(u"Salon  Üst Kat"_s)));
        QCOMPARE(free->cursor().shape(), Qt::PointingHandCursor);

        QTest::mouseClick(free, Qt::LeftButton);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first(), previewFrom(f.repository.tables.at(1)));
    }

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
        QTRY_COMPARE(TableManagementPage::columnsFor(grid->width()), columns);
        QWidget *first = page.findChild<QWidget *>(cardKey(u"İÇ-1"_s));
        QCOMPARE(first->height(), cardHeight);
        QWidget *second = page.findChild<QWidget *>(cardKey(u"İÇ-2"_s));
        QCOMPARE(second->y() == first->y(), columns > 1);
    }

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
        repository.listGate.close();
        page.findChild<QPushButton *>(u"tableLoadRetryButton"_s)->click();
        QCOMPARE(repository.lists, 2);
        QTRY_VERIFY(page.findChild<QWidget *>(u"tableManagementLoading"_s));
        repository.listGate.open();
        QTRY_VERIFY(page.findChild<QPushButton *>(u"manageTablesButton"_s));
        QCOMPARE(labelIn(&page, "tableManagementEmpty"), u"Henüz masa oluşturulmadı."_s);
        QVERIFY(page.findChild<QPushButton *>(u"manageProductsButton"_s));
    }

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
        auto *name = card->findChild<QLabel *>(u"tableCardName"_s);
        QCOMPARE(name->palette().color(QPalette::WindowText), PanelPalette(false).text());
        page.setPanelPalette(PanelPalette(true));
        QCOMPARE(page.findChild<QWidget *>(cardKey(u"İÇ-2"_s)), card);
        QCOMPARE(name->palette().color(QPalette::WindowText), PanelPalette(true).text());
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        for (int width : {1300, 1000, 650})
            for (bool dark : {false, true})
                QTest::addRow("%d-%s", width, dark ? "dark" : "light") << width << dark;
    }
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
};

QTEST_MAIN(TestTablePages)
#include "tst_table_pages.moc"
