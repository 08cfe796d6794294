/*
 * Drives a real ticket screen inside a small window and checks what a waiter would see and what
 * reaches the repository. The data sits in an in-memory ticket that a test changes before the
 * screen is opened; from then on it goes through the widgets, found by object name, and reads back
 * the recorded calls, the snack bar text and the two callback counters. A closed gate in the fake
 * repository keeps an operation running, which is how the busy state is held still for inspection.
 * The ticket panel is rebuilt on changes of the controller, so widgets are looked up again after
 * an action instead of being kept. Layout, focus and painting are measured on the shown window,
 * after the event queue has been drained.
 */
#include "../fake_tickets_repository.h"
#include "await_result.h"
#include "fake_orders_repository.h"
#include "fake_print_service.h"
#include "pixel_counts.h"
#include "scripted_http_responder.h"
#include "screenshot.h"

#include "core/network/network_image_loader.h"
#include "core/theme/app_theme.h"
#include "core/theme/icon_font.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/network_image.h"
#include "core/widgets/snack_bar.h"
#include "features/printing/presentation/printer_controller.h"
#include "features/tables/presentation/ticket_controller.h"
#include "features/tables/presentation/ticket_page.h"
#include "test_main.h"

#include <QBuffer>
#include <QAbstractButton>
#include <QBoxLayout>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QWheelEvent>
#include <QScopeGuard>
#include <QtTest>

#include <set>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

// Fills just the fields these tests read. A product without an image keeps an empty optional,
// which is a different case from an address that fails to load.
TicketProduct product(qint64 id, const QString &category, const QString &title, double price,
                      std::optional<QString> image = std::nullopt)
{
    TicketProduct item;
    item.id = id;
    // The id has to agree with the two categories in catalog(): "Tatlılar" gives 2, and whatever
    // other name is passed gives 1. A third category would need its own case here.
    item.categoryId = category == u"Tatlılar" ? 2 : 1;
    item.categoryName = category;
    item.title = title;
    item.price = price;
    item.imageUrl = image;
    return item;
}

// The ids run from 1 in list order, so product n stands at index n - 1; the tests rely on both
// numbers. "Künefe" and "Sütlaç" each occur in more than one title, which gives the search
// something to tell apart. Eight products also fill two rows of the widest grid tested, which has
// four columns.
TicketCatalog catalog()
{
    TicketCatalog catalog;
    catalog.categories = {TicketCategory{1, u"İçecekler"_s, 1}, TicketCategory{2, u"Tatlılar"_s, 2}};
    catalog.products = {
        product(1, u"İçecekler"_s, u"Çay"_s, 20),
        product(2, u"İçecekler"_s, u"Türk Kahvesi"_s, 60),
        product(3, u"İçecekler"_s, u"Künefe Shake"_s, 110),
        product(4, u"Tatlılar"_s, u"Künefe"_s, 150),
        product(5, u"Tatlılar"_s, u"Sütlaç"_s, 90),
        product(6, u"Tatlılar"_s, u"Fırın Sütlaç"_s, 95),
        product(7, u"İçecekler"_s, u"Ayran"_s, 25),
        product(8, u"İçecekler"_s, u"Limonata"_s, 45),
    };
    // Index 1 is product 2, the only one with a variant. Its variant id 21 comes back as "v21" in
    // the recorded call when the product is tapped.
    catalog.products[1].variants = {TicketVariant{21, u"Duble"_s, 80}};
    return catalog;
}

// The table as it is known before its ticket is loaded. An id of 0 makes the page a demonstration
// without a controller; the header tests use that too.
TablePreview preview(qint64 id, const QString &name, qint64 capacity)
{
    TablePreview table;
    table.id = id;
    table.name = name;
    table.capacity = capacity;
    return table;
}

// An encoded picture in one flat colour. PNG loses nothing, so a pixel of the shown image can be
// compared with exactly this colour, wherever the picture was cropped or scaled.
QByteArray pngBytes(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0xD35400));
    QByteArray bytes;
    // The buffer writes straight into the byte array, which therefore has to be declared first and
    // outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A ticket screen over an in-memory ticket of table 3 ("Bahçe 3", 4 seats), in a window with a
// button outside the screen.
struct Screen {
    FakeTicketsRepository repository;
    FakePrintService printService;
    PrinterController printer{printService};
    FakeOrdersRepository orders;
    // Null unless a test sets it before open(). The loader stays the test's own, and is declared
    // ahead of the Screen there so that it outlives the page.
    NetworkImageLoader *images = nullptr;
    // Members are destroyed from the last to the first, so the window and the page inside it go
    // before the repository, the printer and the orders that the page was given by reference.
    // Moving the window above them would turn that round.
    QWidget window;
    QPushButton *outside = nullptr;
    // Turns null when the page is deleted, so find() can be asked at any time.
    QPointer<TicketPage> page;
    // How often the page asked to leave.
    int backs = 0;
    // How often the page reported a change. A refused or failed operation counts as well, as the
    // busy and the closing tests show.
    int changes = 0;
    // Handed to the page in open(); a test that wants another name, capacity or id has to change
    // it before that.
    TablePreview table = preview(3, u"Bahçe 3"_s, 4);

    Screen()
    {
        // The same id and name as in the preview above, so the screen shows one table before and
        // after the load.
        repository.ticket.table = TicketTable{3, u"Bahçe 3"_s, 4, 3};
        repository.ticket.catalog = catalog();
        // One free table is enough to enable the move button; a test clears the list to see it
        // disabled.
        repository.ticket.emptyTables = {EmptyRestaurantTable{7, u"Masa 7"_s}};
    }
    // An open order with lines of these quantities (products 1, 2, ...).
    Screen &withLines(QList<qint64> quantities, qint64 personCount = 2)
    {
        // The order has to exist before lines are appended. Without this call the ticket has no
        // order at all, which is a case of its own in several tests.
        repository.openOrder(personCount);
        qint64 productId = 1;
        for (qint64 quantity : quantities)
            repository.appendLine(productId++, quantity);
        // The sums are worked out once, after the last line. A test that changes payments or lines
        // afterwards has to call total() again.
        repository.total();
        return *this;
    }
    // To be called once per Screen, since it gives the window its layout, and after the ticket has
    // been prepared. The sizes are those wished for the page, not for the window.
    TicketPage &open(int width = 1300, int height = 860, const PanelPalette &palette = PanelPalette(false))
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        outside = new QPushButton(u"Dışarıda"_s, &window);
        outside->setObjectName(u"outsideButton"_s);
        layout->addWidget(outside);
        // Both callbacks only count. The page stays in the window after asking to leave, so a test
        // can still look at it.
        page = new TicketPage(
            table, palette, [this] { ++backs; }, repository, [this] { ++changes; }, printer, orders, images,
            &window);
        layout->addWidget(page, 1);
        // The window is higher by the outside button, which leaves the page the height asked for.
        // With no margins, the page is as wide as the window.
        window.resize(width, height + outside->sizeHint().height());
        window.show();
        // Layouts, posted rebuilds and the first show are done when open() returns, so geometry
        // can be read at once.
        settle();
        return *page;
    }
    // Keeps the height and changes the width, which is what the layout depends on. The page may
    // end up wider than asked if its contents need more room; tests that need the exact width
    // check it.
    void resizePage(int width)
    {
        window.resize(width, window.height());
        settle();
    }
    // Brings the screen to rest without waiting for time to pass. Animations, timers and network
    // answers are not covered by it; tests that need those use the QTRY macros or a wait.
    void settle()
    {
        // Several rounds, because handling one event can post the next: a rebuild posts layout
        // requests and deletions, and those may post more. The fixed number keeps a running
        // animation from holding the loop for ever.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            // processEvents() alone does not carry out deleteLater(). Without this line the
            // widgets of a replaced panel would still be found by name beside the new ones.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Gives null for a missing widget, for one of another type and for a page that is gone. Hidden
    // widgets are found too, so a test that means "on screen" has to ask isVisible() as well.
    template <typename W = QWidget>
    W *find(const QString &name) const
    {
        return page ? page->findChild<W *>(name) : nullptr;
    }
    QPushButton *button(const QString &name) const { return find<QPushButton>(name); }
    // The whole row of one ticket line. Its pointer is good only until the next rebuild of the
    // panel.
    QWidget *line(qint64 id) const { return find(u"ticketItem-"_s + QString::number(id)); }
    void click(QAbstractButton *target)
    {
        // A failing check leaves this helper alone: the test is marked as failed, but by default
        // its own body runs on after the call.
        QVERIFY2(target, "no such button");
        QVERIFY2(target->isEnabled(), qPrintable(target->objectName() + u" is disabled"_s));
        // The button may be gone once the click has been handled and the queue drained, so it is
        // not touched after this.
        target->click();
        settle();
    }
    // Button names repeat from line to line, hence the search inside the row of this id. A missing
    // button comes to click() as null and is reported there.
    void clickLine(qint64 id, const QString &button)
    {
        QWidget *view = line(id);
        QVERIFY2(view, qPrintable(u"no line "_s + QString::number(id)));
        click(view->findChild<QAbstractButton *>(button));
    }
    void tapProduct(qint64 id)
    {
        QWidget *tile = find(u"productCard-"_s + QString::number(id));
        QVERIFY2(tile, qPrintable(u"no tile "_s + QString::number(id)));
        // A tile is a plain widget without click(), so it gets a real press and release. The point
        // near the top left corner lies on its image.
        QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(20, 20));
        settle();
    }
    QStringList shownTiles() const
    {
        QStringList ids;
        QList<QWidget *> tiles;
        for (QWidget *widget : page->findChildren<QWidget *>()) {
            // Being visible to the page also holds when an ancestor above the page is hidden. It
            // drops the tiles that the filter or a closed tab hides.
            if (widget->objectName().startsWith(u"productCard-") && widget->isVisibleTo(page))
                tiles.append(widget);
        }
        // findChildren() follows the order of creation and stacking. Sorting by top edge and then
        // by left edge gives the reading order; the positions can be compared because the tiles
        // share the grid as parent.
        std::sort(tiles.begin(), tiles.end(), [](QWidget *a, QWidget *b) {
            return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
        });
        // "productCard-" has 12 characters, so "productCard-4" gives "4".
        for (QWidget *tile : tiles)
            ids << tile->objectName().mid(12);
        return ids;
    }
    // An empty text means that no snack bar is shown, so a test waiting for a message can wait
    // until this is no longer empty.
    QString snack() const
    {
        SnackBar *shown = SnackBar::shown(page);
        return shown ? shown->message() : QString();
    }
    QString label(const QString &name) const
    {
        auto *found = find<QLabel>(name);
        return found ? found->text() : u"<none>"_s;
    }
    void chooseCategory(const QString &text)
    {
        // The chips share one object name and differ only by their text.
        for (QPushButton *chip : page->findChildren<QPushButton *>(u"categoryChip"_s)) {
            if (chip->text() == text) {
                // Returns straight after the click. It drains deletions, so the other pointers in
                // the list may no longer be good.
                click(chip);
                return;
            }
        }
        QFAIL(qPrintable(u"no chip "_s + text));
    }
};

} // namespace

// Lets the layout be a column of a data table. It has to stand outside the namespaces and before
// the first use of the type there.
Q_DECLARE_METATYPE(velnora::TicketPage::Layout)

class TestTicketPage : public QObject {
    Q_OBJECT
private slots:
    // One common starting theme for the whole application. A test that puts another theme on the
    // application has to put this one back.
    void initTestCase() { AppTheme::light().apply(*qApp); }

    // On a screen lower than the ticket panel needs, its buttons keep their heights and stand
    // one under the other; the screen scrolls to the last of them.
    void bottomButtonsStayApartOnALowScreen_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // 1300 is laid out side by side and 1000 stacked; each is tried at a comfortable height
        // and at two lower than the panel needs.
        for (int width : {1300, 1000}) {
            for (int height : {860, 560, 440})
                QTest::addRow("%dx%d", width, height) << width << height;
        }
    }
    void bottomButtonsStayApartOnALowScreen()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        Screen screen;
        screen.withLines({1, 2, 1});
        screen.open(width, height);
        const QStringList names{u"paymentButton"_s, u"saveTicketButton"_s, u"printCurrentTicketButton"_s,
                                u"moveTableButton"_s, u"closeTicketButton"_s};
        QList<QRect> rects;
        for (const QString &name : names) {
            QPushButton *button = screen.button(name);
            QVERIFY2(button && button->isVisible(), qPrintable(name));
            // Squeezed buttons would still pass the overlap check below, so the height is checked
            // on its own.
            QVERIFY2(button->height() >= 42, qPrintable(name));
            // In window coordinates, because the buttons may have different parents. This is the
            // full rectangle, also where a scroll area cuts it off.
            rects << QRect(button->mapTo(&screen.window, QPoint()), button->size());
        }
        // Starting j after i compares each pair once: ten pairs for the five buttons.
        for (int i = 0; i < rects.size(); ++i) {
            for (int j = i + 1; j < rects.size(); ++j)
                QVERIFY2(!rects[i].intersects(rects[j]), qPrintable(names[i] + u" over "_s + names[j]));
        }
        // The last one brought wholly into view.
        QPushButton *close = screen.button(u"closeTicketButton"_s);
        // Goes up to the page and scrolls each scroll area on the way, from the inside out. Which
        // one does the scrolling depends on the layout, so none is named here.
        for (QWidget *parent = close->parentWidget(); parent && parent != screen.page; parent = parent->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(parent))
                scroll->ensureWidgetVisible(close, 0, 0);
        }
        screen.settle();
        // The visible part has to equal the whole rectangle. Merely touching the view would give a
        // smaller one.
        QCOMPARE(visibleInWindow(*close), QRect(close->mapTo(&screen.window, QPoint()), close->size()));
    }

    // The QR orders button keeps its width while it reads "Yükleniyor...": the undo and redo
    // arrows beside it stay where they are.
    void qrOrdersButtonKeepsItsWidthWhileLoading_data()
    {
        QTest::addColumn<int>("width");
        // One width for each of the three layouts, as the button stands among different neighbours
        // in each.
        QTest::newRow("side by side") << 1300;
        QTest::newRow("stacked") << 1000;
        QTest::newRow("tabs") << 690;
    }
    void qrOrdersButtonKeepsItsWidthWhileLoading()
    {
        QFETCH(int, width);
        Screen screen;
        screen.withLines({1});
        screen.open(width);
        QPushButton *qr = screen.button(u"ticketQrOrdersButton"_s);
        QWidget *redo = screen.find(u"redoTicketButton"_s);
        QVERIFY(qr && redo && qr->isVisible());
        QCOMPARE(qr->text(), u"QR Siparişleri"_s);
        // Taken before the click, as the places that must not change. The second arrow would shift
        // with the slightest change of the button's width.
        const QRect button(qr->mapTo(&screen.window, QPoint()), qr->size());
        const QPoint arrow = redo->mapTo(&screen.window, QPoint());

        // Held before the click; otherwise the answer could come at once and the loading text
        // would never be seen.
        screen.orders.hold();
        qr->click();
        QTRY_COMPARE(qr->text(), u"Yükleniyor..."_s);
        screen.settle();
        QCOMPARE(QRect(qr->mapTo(&screen.window, QPoint()), qr->size()), button);
        QCOMPARE(redo->mapTo(&screen.window, QPoint()), arrow);

        // The orders' dialog opens at the answer; once it is closed the button reads its text again.
        screen.orders.release();
        QTRY_VERIFY(ModalOverlay::topmost(&screen.window));
        // Closes whatever dialogs are on top, one after the other. The loop ends only because
        // settle() lets a finished overlay go before the next look.
        while (ModalOverlay *overlay = ModalOverlay::topmost(&screen.window)) {
            overlay->finish(std::nullopt);
            screen.settle();
        }
        QTRY_COMPARE(qr->text(), u"QR Siparişleri"_s);
        QCOMPARE(QRect(qr->mapTo(&screen.window, QPoint()), qr->size()), button);
    }

    void layoutFollowsTheFullWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<TicketPage::Layout>("layout");
        // The last width of one layout and the first of the next: narrow ends at 699, stacked runs
        // from 700 to 1035, and side by side starts at 1036.
        QTest::newRow("699") << 699 << TicketPage::Layout::narrow;
        QTest::newRow("700") << 700 << TicketPage::Layout::stacked;
        QTest::newRow("1035") << 1035 << TicketPage::Layout::stacked;
        QTest::newRow("1036") << 1036 << TicketPage::Layout::sideBySide;
    }
    void layoutFollowsTheFullWidth()
    {
        QFETCH(int, width);
        QFETCH(TicketPage::Layout, layout);
        Screen screen;
        screen.withLines({1});
        // Opened wide and then resized, so the page has to change its layout while running and not
        // merely pick the right one at the start.
        TicketPage &page = screen.open(1300);
        screen.resizePage(width);
        // A minimum width somewhere in the contents would keep the page wider than asked, and the
        // layout below would be judged for the wrong width.
        QCOMPARE(page.width(), width);
        QCOMPARE(page.currentLayout(), layout);
        auto *tabs = screen.find<QTabWidget>(u"mobileTicketTabs"_s);
        QWidget *panel = screen.find(u"ticketPanel"_s);
        QWidget *content = screen.find(u"ticketPage"_s);
        // The content must survive the change of layout; in the tabs it is still found under the
        // same name.
        QVERIFY(panel && content && content->isVisible());
        // The QR orders button as high as the tables' other action buttons, in every layout.
        QPushButton *qr = screen.button(u"ticketQrOrdersButton"_s);
        QVERIFY(qr && qr->isVisible());
        QCOMPARE(qr->height(), 42);
        switch (layout) {
        case TicketPage::Layout::narrow:
            QVERIFY(tabs && tabs->isVisible());
            QCOMPARE(tabs->tabText(0), u"Ürünler"_s);
            QCOMPARE(tabs->tabBar()->height(), 46);
            QCOMPARE(tabs->geometry().left(), 10);
            QVERIFY(screen.find(u"mobileProductsTab"_s) && screen.find(u"mobileTicketTab"_s));
            // The narrow header drops the word after the name, so the title alone shows which
            // header was built.
            QCOMPARE(screen.label(u"ticketTitle"_s), u"BAHÇE 3"_s);
            break;
        case TicketPage::Layout::stacked:
            QVERIFY(!tabs);
            QCOMPARE(panel->height(), TicketPage::ticketPanelHeight);
            QCOMPARE(screen.label(u"ticketTitle"_s), u"BAHÇE 3 Adisyonu"_s);
            break;
        case TicketPage::Layout::sideBySide:
            QVERIFY(!tabs);
            QCOMPARE(panel->width(), TicketPage::ticketPanelWidth);
            // The panel ends one outer margin before the page's right edge, whatever the products
            // beside it need.
            QCOMPARE(panel->mapTo(&page, QPoint(0, 0)).x() + panel->width(), width - TicketPage::outerMargin);
            QCOMPARE(screen.find(u"productsPanel"_s)->x(), 0);
            break;
        }
    }

    void gridColumnsFollowTheGridsWidth_data()
    {
        QTest::addColumn<int>("gridWidth");
        QTest::addColumn<int>("columns");
        // Two columns up to 499, three from 500 to 679, four from 680. The grid's own width
        // decides, not that of the page.
        QTest::newRow("499") << 499 << 2;
        QTest::newRow("500") << 500 << 3;
        QTest::newRow("679") << 679 << 3;
        QTest::newRow("680") << 680 << 4;
    }
    void gridColumnsFollowTheGridsWidth()
    {
        QFETCH(int, gridWidth);
        QFETCH(int, columns);
        Screen screen;
        screen.withLines({1});
        // Starts near the wanted width: 600 for the first pair of rows and 800 for the second, so
        // the correction below has little to do.
        screen.open(gridWidth < 600 ? 600 : 800);
        QWidget *grid = screen.find(u"productGrid"_s);
        QVERIFY(grid);
        // The page width that gives the grid this width, found by correcting the difference.
        for (int i = 0; i < 4 && grid->width() != gridWidth; ++i)
            screen.resizePage(screen.page->width() + gridWidth - grid->width());
        // If the rounds above did not reach the width, the column count would say nothing about
        // the limit, so the test stops here.
        QCOMPARE(grid->width(), gridWidth);
        // The left edges in the first row; a set, so their number is the number of columns and its
        // second element is the second column.
        std::set<int> lefts;
        int rowTop = -1;
        for (QWidget *tile : grid->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            // The grid may hold other children; only tiles count.
            if (!tile->objectName().startsWith(u"productCard-"))
                continue;
            QCOMPARE(tile->height(), 230);
            // The first row starts at 0. Of the tiles further down, the smallest top edge is that
            // of the second row.
            if (tile->y() == 0)
                lefts.insert(tile->x());
            else if (rowTop < 0 || tile->y() < rowTop)
                rowTop = tile->y();
        }
        // With eight products, even four columns leave a second row, so the row top checked next
        // has been found.
        QCOMPARE(int(lefts.size()), columns);
        QCOMPARE(rowTop, 230 + 14);
        // The gaps go off first and the rest is divided in whole pixels: at 499 with 2 columns
        // (499 - 14) / 2 = 242, so the second column starts at 256. At 680 with 4 columns (680 -
        // 42) / 4 = 159, and it starts at 173.
        const int tileWidth = (gridWidth - (columns - 1) * 14) / columns;
        QCOMPARE(*std::next(lefts.begin()), tileWidth + 14);
    }

    void buttonsFollowTheTicket_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("paymentText");
        QTest::addColumn<bool>("payEnabled");
        QTest::addColumn<bool>("closeEnabled");
        QTest::addColumn<bool>("moveEnabled");
        // 0 empty without an order, 1 fully paid, 2 0,01 left, 3 no empty table
        QTest::newRow("empty") << 0 << u"Adisyonu Oluştur"_s << false << false << false;
        // Closing needs a remainder of zero and paying needs one above it, so the two are never
        // enabled together. Moving needs an order and at least one empty table.
        QTest::newRow("fully paid") << 1 << u"Ödeme Al"_s << false << true << true;
        QTest::newRow("0,01 left") << 2 << u"Ödeme Al"_s << true << false << true;
        QTest::newRow("no empty table") << 3 << u"Ödeme Al"_s << true << false << false;
    }
    void buttonsFollowTheTicket()
    {
        QFETCH(int, kind);
        QFETCH(QString, paymentText);
        QFETCH(bool, payEnabled);
        QFETCH(bool, closeEnabled);
        QFETCH(bool, moveEnabled);
        Screen screen;
        if (kind > 0) {
            // Two units of product 1 at 20 make 40. A payment of 40 settles it; 39.99 leaves the
            // smallest possible remainder, which must not be rounded away.
            screen.withLines({2});
            screen.repository.ticket.payments = {TicketPayment{9, u"cash"_s, kind == 1 ? 40 : 39.99, QString()}};
            // Worked out again, as withLines() did it before the payment was there.
            screen.repository.total();
        }
        // This row also has 0,01 left, which is why closing is disabled in it as well.
        if (kind == 3)
            screen.repository.ticket.emptyTables.clear();
        screen.open();
        QPushButton *pay = screen.button(u"paymentButton"_s);
        QVERIFY(pay);
        QCOMPARE(pay->text(), paymentText);
        QCOMPARE(pay->isEnabled(), payEnabled);
        QCOMPARE(pay->height(), 46);
        // Without an order the buttons that need one are not built at all, rather than disabled,
        // and the sums read zero. The checks after this block need an order, hence the return.
        if (kind == 0) {
            QCOMPARE(screen.label(u"ticketOrderCode"_s), u"Henüz açılmadı"_s);
            for (const QString &key : {u"saveTicketButton"_s, u"printCurrentTicketButton"_s, u"moveTableButton"_s,
                                       u"closeTicketButton"_s})
                QVERIFY2(!screen.button(key), qPrintable(key));
            QVERIFY(!screen.find(u"ticketOrderInfoButton"_s));
            for (const QString &key : {u"ticketSubtotal"_s, u"ticketDiscount"_s, u"ticketPaid"_s,
                                       u"ticketRemaining"_s, u"ticketTotal"_s})
                QCOMPARE(screen.label(key), u"0,00 TL"_s);
            QCOMPARE(screen.label(u"emptyTicketHint"_s), u"Bir ürüne tıklayarak doğrudan ekleyin."_s);
            return;
        }
        QCOMPARE(screen.label(u"ticketOrderCode"_s), u"ADS-500"_s);
        QVERIFY(screen.find(u"ticketOrderInfoButton"_s));
        // The total of the fake has to arrive as Turkish text with a decimal comma.
        QCOMPARE(screen.label(u"ticketRemaining"_s), kind == 1 ? u"0,00 TL"_s : u"0,01 TL"_s);
        QCOMPARE(screen.button(u"closeTicketButton"_s)->isEnabled(), closeEnabled);
        QCOMPARE(screen.button(u"moveTableButton"_s)->isEnabled(), moveEnabled);
        QVERIFY(screen.button(u"saveTicketButton"_s)->isEnabled());
        QVERIFY(screen.button(u"printCurrentTicketButton"_s)->isEnabled());
    }

    void whileBusyOnlyTheBusyControlsWait()
    {
        Screen screen;
        screen.withLines({1, 1});
        screen.open();
        // From here on the repository accepts a call but does not answer it, so the controller
        // stays busy until the gate opens.
        screen.repository.gate.close();
        screen.clickLine(100, u"increaseQuantityButton"_s);
        QVERIFY(screen.page->controller()->isBusy());
        QVERIFY(!screen.button(u"saveTicketButton"_s)->isEnabled());
        QVERIFY(!screen.button(u"ticketQrOrdersButton"_s)->isEnabled());
        QVERIFY(!screen.find<QToolButton>(u"undoTicketButton"_s)->isEnabled());
        QVERIFY(screen.find(u"ticketBusyProgress"_s));
        // Payment and moving stay enabled while busy, unlike saving, the QR orders and undo.
        QVERIFY(screen.button(u"paymentButton"_s)->isEnabled());
        QVERIFY(screen.button(u"moveTableButton"_s)->isEnabled());
        // A second tap is refused by the controller and reported with the fall-back text.
        screen.clickLine(101, u"increaseQuantityButton"_s);
        QCOMPARE(screen.snack(), u"İşlem tamamlanamadı."_s);
        // Still the first line's call: the refused tap never reached the repository.
        QCOMPARE(screen.repository.calls.last(), u"quantity 100 2"_s);
        screen.repository.gate.open();
        screen.settle();
        QCOMPARE(screen.snack(), u"Ürün adedi güncellendi."_s);
        QVERIFY(!screen.find(u"ticketBusyProgress"_s));
        QVERIFY(screen.button(u"saveTicketButton"_s)->isEnabled());
        // Two taps, two reports: the refused one counts beside the one that went through.
        QCOMPARE(screen.changes, 2);
    }

    // The busy bar under the buttons moves on the screen for as long as the operation runs.
    void busyBarMovesOnScreen_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("add"); // else a quantity change
        QTest::newRow("add") << false << true;
        QTest::newRow("quantity change") << false << false;
        QTest::newRow("quantity change, dark") << true << false;
    }
    void busyBarMovesOnScreen()
    {
        QFETCH(bool, dark);
        QFETCH(bool, add);
        Screen screen;
        screen.withLines({1, 1});
        screen.open(1300, 860, PanelPalette(dark));
        screen.repository.gate.close();
        // The two ways into the busy state: adding from a tile and changing a line. Both have to
        // show the bar.
        if (add)
            screen.tapProduct(3);
        else
            screen.clickLine(100, u"increaseQuantityButton"_s);
        QVERIFY(screen.page->controller()->isBusy());
        QWidget *bar = screen.find(u"ticketBusyProgress"_s);
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(bar->height(), 3);
        // Wide enough for a movement to be seen; a bar of the right height but no width would
        // otherwise pass as visible.
        QVERIFY(bar->width() > 200);
        // Found again for each frame: the ticket panel is rebuilt on each change of the controller.
        auto shownBar = [&] {
            // The bar is looked up after the shot, and its area is cut out of that same shot. A
            // bar that is gone gives an empty image instead of a crash.
            const QImage shot = grabAsShown(screen.window);
            QWidget *shown = screen.find(u"ticketBusyProgress"_s);
            return shown ? shot.copy(areaInWindow(*shown, shot)) : QImage();
        };
        const QImage first = shownBar();
        // Retried until a later frame differs from the first; two frames taken close together may
        // look alike.
        QTRY_VERIFY(shownBar() != first);
        const QColor accent = PanelPalette(dark).accent();
        // A difference alone could be any repaint. The accent colour of this palette has to appear
        // in the strip, and it is retried as the moving part may be out of sight in a single
        // frame.
        QTRY_VERIFY(pixelsNear(shownBar(), first.rect(), accent) > 0);
        // One picture is kept, of the light screen while adding.
        if (add && !dark)
            QVERIFY(!saveImage(grabAsShown(screen.window), u"ticket_page_busy"_s).isEmpty());

        screen.repository.gate.open();
        screen.settle();
        QVERIFY(!screen.page->controller()->isBusy());
        QVERIFY(!screen.find(u"ticketBusyProgress"_s));
    }

    // The busy bar's room is kept: no button of the ticket panel moves while it shows, nor when it goes.
    void theButtonsKeepTheirPlaceWhileBusy_data()
    {
        QTest::addColumn<int>("width");
        // Side by side at 1300, stacked at 1000 and at its narrowest, 700, and tabs at 690.
        for (int width : {1300, 1000, 700, 690})
            QTest::addRow("%d", width) << width;
    }
    void theButtonsKeepTheirPlaceWhileBusy()
    {
        QFETCH(int, width);
        Screen screen;
        screen.withLines({1, 1});
        screen.open(width, 820);
        if (auto *tabs = screen.find<QTabWidget>(u"mobileTicketTabs"_s)) {
            // The buttons are on the second tab, and hidden ones have no place to compare.
            tabs->setCurrentIndex(1);
            screen.settle();
        }
        if (auto *stacked = screen.find<QScrollArea>(u"ticketStackedScroll"_s)) {
            // In the stacked layout the panel lies below the products, so the page is scrolled
            // down to it. The scroll position then has to survive the rebuilds too, as the places
            // are measured in the window.
            stacked->verticalScrollBar()->setValue(stacked->verticalScrollBar()->maximum());
            screen.settle();
        }
        const QStringList names{u"paymentButton"_s, u"saveTicketButton"_s, u"printCurrentTicketButton"_s,
                                u"moveTableButton"_s, u"closeTicketButton"_s};
        // Found anew each time: the panel is rebuilt on every change of the controller.
        auto places = [&] {
            QStringList shown;
            for (const QString &name : names) {
                QPushButton *button = screen.button(name);
                // Only the part that can be seen. A missing button gives an empty rectangle and so
                // reads "0×0".
                const QRect rect = button ? visibleInWindow(*button) : QRect();
                // As text, so a failed comparison names the button and shows both places.
                shown << u"%1 %2,%3 %4×%5"_s.arg(name).arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
            }
            return shown;
        };
        QVERIFY(!grabAsShown(screen.window).isNull());
        const QStringList idle = places();
        // Five hidden buttons would compare equal throughout and prove nothing, so each must be in
        // view to begin with.
        for (const QString &place : std::as_const(idle))
            QVERIFY2(!place.endsWith(u" 0×0"_s), qPrintable(place));

        screen.repository.gate.close();
        screen.clickLine(100, u"increaseQuantityButton"_s);
        QVERIFY(screen.page->controller()->isBusy());
        QWidget *bar = screen.find(u"ticketBusyProgress"_s);
        QVERIFY(bar && bar->isVisible());
        QVERIFY(!grabAsShown(screen.window).isNull());
        // Measured with the bar on screen. If it took room of its own only now, the buttons would
        // have moved by its height.
        QCOMPARE(places(), idle);

        screen.repository.gate.open();
        QTRY_VERIFY(!screen.page->controller()->isBusy());
        screen.settle();
        QVERIFY(!screen.find(u"ticketBusyProgress"_s));
        QVERIFY(!grabAsShown(screen.window).isNull());
        QCOMPARE(places(), idle);
    }

    // A ticket the repository gives at once (as the local cache does) is built a single time while
    // the screen is made: no panel is built, restyled and thrown away before the first frame.
    void aTicketGivenAtOnceIsBuiltOnce_data()
    {
        QTest::addColumn<QList<qint64>>("quantities"); // none: no order yet
        QTest::addRow("an open order") << QList<qint64>{1, 2, 3};
        QTest::addRow("no order yet") << QList<qint64>{};
    }
    void aTicketGivenAtOnceIsBuiltOnce()
    {
        QFETCH(QList<qint64>, quantities);
        Screen screen;
        if (!quantities.isEmpty())
            screen.withLines(quantities);
        // Built directly and not by open(), because settle() would carry out the deletions and
        // wipe out the trace of a discarded panel. Declared after the Screen, it is destroyed
        // first and takes itself out of the window.
        TicketPage page(screen.table, PanelPalette(false), {}, screen.repository, {}, screen.printer, screen.orders,
                        nullptr, &screen.window);
        // Already loaded when the constructor returns, with no event processed in between. A
        // ticket that came later would make the count below meaningless.
        QCOMPARE(page.controller()->status(), TicketLoadStatus::loaded);
        // A rebuilt panel leaves its old body waiting for deletion outside the screen.
        QStringList bodies;
        for (QWidget *widget : QApplication::allWidgets()) {
            if (widget->objectName() == u"ticketPanelBody"_s)
                bodies << (page.isAncestorOf(widget) ? u"shown"_s : u"thrown away"_s);
        }
        // One entry, and inside the page. A second build would add "thrown away" to the list.
        QCOMPARE(bodies, QStringList{u"shown"_s});
    }

    // A change of layout moves the ticket panel with its lines straight to its new place: it never
    // stands alone as a window on the way, which would restyle every line once more.
    void aLayoutChangeKeepsTheTicketPanelInTheScreen_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        // Each row crosses the 700 limit in one direction, so the panel goes into the tabs or
        // comes out of them.
        QTest::addRow("tabs to side by side") << 690 << 1300;
        QTest::addRow("tabs to stacked") << 690 << 1000;
        QTest::addRow("side by side to tabs") << 1300 << 690;
        QTest::addRow("stacked to tabs") << 1000 << 690;
    }
    void aLayoutChangeKeepsTheTicketPanelInTheScreen()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        Screen screen;
        screen.withLines({1, 2, 3});
        screen.open(from, 820);
        auto *panel = screen.find(u"ticketPanel"_s);
        QVERIFY(panel);
        const bool tabsBefore = screen.find(u"mobileTicketTabs"_s) != nullptr;

        // The parent the panel has after each move.
        struct Parents : QObject {
            QStringList seen;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                // Qt sends this event after the parent has changed, so the parent read here is the
                // new one. None at all means that the panel stood as a window of its own for a
                // moment.
                if (event->type() == QEvent::ParentChange) {
                    const QWidget *parent = static_cast<QWidget *>(watched)->parentWidget();
                    seen << (parent ? parent->objectName() : u"(none)"_s);
                }
                // Only listens; the event goes on to the panel.
                return false;
            }
        } parents;
        // Installed after open(), so the moves made while the screen was first built are not
        // recorded.
        panel->installEventFilter(&parents);
        screen.resizePage(to);
        panel->removeEventFilter(&parents);

        // Tabs must have come or gone, otherwise the widths chosen did not change the layout as
        // meant.
        QCOMPARE(screen.find(u"mobileTicketTabs"_s) != nullptr, !tabsBefore);
        // The same widget, not a new one of that name.
        QCOMPARE(screen.find(u"ticketPanel"_s), panel);
        // Without a recorded move the next check would pass on an empty list.
        QVERIFY2(!parents.seen.isEmpty(), "the panel did not move");
        QVERIFY2(!parents.seen.contains(u"(none)"_s), qPrintable(parents.seen.join(u" → "_s)));
        QVERIFY(screen.page->isAncestorOf(panel));
    }

    void aLongTicketShowsEveryLine()
    {
        Screen screen;
        screen.withLines(QList<qint64>(60, 1));
        screen.open();
        QTRY_VERIFY(screen.line(159));
        // A change near the end: the whole list is built again and must be complete once more, not
        // only up to the first batch.
        screen.clickLine(158, u"increaseQuantityButton"_s);
        QCOMPARE(screen.repository.calls.last(), u"quantity 158 2"_s);
        QTRY_VERIFY(screen.line(159));
        // Exactly 60: fewer would be a batch left out, more would be old rows left beside the new
        // ones.
        QCOMPARE(screen.page->findChildren<QWidget *>(QRegularExpression(u"^ticketItem-"_s)).size(), 60);
    }

    void theTicketTabCountsUnits()
    {
        Screen screen;
        screen.withLines({2, 3});
        screen.open(650);
        auto *tabs = screen.find<QTabWidget>(u"mobileTicketTabs"_s);
        QVERIFY(tabs);
        // Units, not lines: 2 + 3 = 5 in two lines.
        QCOMPARE(tabs->tabText(1), u"Adisyon (5)"_s);
        // The line is on the tab that is not shown. click() works on it all the same, as it needs
        // an enabled button but not a visible one.
        screen.clickLine(100, u"increaseQuantityButton"_s);
        QCOMPARE(screen.find<QTabWidget>(u"mobileTicketTabs"_s)->tabText(1), u"Adisyon (6)"_s);
    }

    void searchStaysWithinTheCategory_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("all, no search") << u"Tümü"_s << QString()
                                        << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s};
        // The spaces around the text are ignored, and the letters match in any case, including Ü.
        // Products 3 and 4 have the word in their titles.
        QTest::newRow("all, any case") << u"Tümü"_s << u"  kÜNEfe "_s << QStringList{u"3"_s, u"4"_s};
        // The same word finds only product 4 here, as product 3 is in the other category.
        QTest::newRow("category, any case") << u"Tatlılar"_s << u"KÜNEFE"_s << QStringList{u"4"_s};
        // None of these three titles contains the text; they are found by the name of their
        // category.
        QTest::newRow("category name") << u"Tatlılar"_s << u"tatlı"_s << QStringList{u"4"_s, u"5"_s, u"6"_s};
        QTest::newRow("other category") << u"İçecekler"_s << u"sütlaç"_s << QStringList{};
    }
    void searchStaysWithinTheCategory()
    {
        QFETCH(QString, category);
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        Screen screen;
        screen.open();
        // This category is chosen from the start, so its row also checks the default.
        if (category != TicketPage::allCategories)
            screen.chooseCategory(category);
        QCOMPARE(screen.page->selectedCategory(), category);
        auto *field = screen.find<QLineEdit>(u"productSearchField"_s);
        QVERIFY(field);
        QCOMPARE(field->placeholderText(), u"Ürün adı yazın..."_s);
        field->setText(search);
        screen.settle();
        QCOMPARE(screen.shownTiles(), shown);
        // The field keeps the text as typed, spaces included; trimming is a matter of the search
        // alone.
        QCOMPARE(field->text(), search);
        QStringList chips;
        for (QPushButton *chip : screen.page->findChildren<QPushButton *>(u"categoryChip"_s)) {
            chips << chip->text();
            QCOMPARE(chip->isChecked(), chip->text() == category);
        }
        // The chip for everything comes first, then the categories in the order of the catalog.
        QCOMPARE(chips, (QStringList{u"Tümü"_s, u"İçecekler"_s, u"Tatlılar"_s}));
    }

    // A theme switched while the products tab is hidden: once it is shown, each category chip is
    // as wide as its text in its own font, with the chip's padding either side.
    void categoryChipsFitTheirTextsAfterAThemeSwitchOnTheHiddenTab_data()
    {
        QTest::addColumn<bool>("toDark");
        QTest::addColumn<bool>("switched");
        QTest::newRow("light to dark") << true << true;
        QTest::newRow("dark to light") << false << true;
        QTest::newRow("dark, no switch") << true << false; // the measure itself
    }
    void categoryChipsFitTheirTextsAfterAThemeSwitchOnTheHiddenTab()
    {
        QFETCH(bool, toDark);
        QFETCH(bool, switched);
        Screen screen;
        // Two more categories make five chips with the one for everything.
        screen.repository.ticket.catalog.categories.append(TicketCategory{3, u"Çorbalar"_s, 3});
        screen.repository.ticket.catalog.categories.append(TicketCategory{4, u"Kebaplar"_s, 4});
        // The theme at the start, worked out from the two flags: with a switch it is the opposite
        // of the target, without one the target itself. The third row (dark, no switch) therefore
        // starts dark and stays dark.
        const AppTheme from = toDark == switched ? AppTheme::light() : AppTheme::dark();
        const AppTheme to = toDark ? AppTheme::dark() : AppTheme::light();
        from.apply(screen.window);
        // The page's own palette has to match that starting theme, so this is the same condition
        // turned round: true means dark.
        screen.open(690, 860, PanelPalette(toDark != switched));
        auto *tabs = screen.find<QTabWidget>(u"mobileTicketTabs"_s);
        QVERIFY(tabs);
        // The products are hidden before the switch. Their chips get the new font while they are
        // not on screen, which is the case tested here.
        tabs->setCurrentIndex(1);
        screen.settle();
        if (switched) {
            // As the dashboard switches it: the theme on the window, then the screen's own palette.
            to.apply(screen.window);
            screen.page->setPanelPalette(PanelPalette(toDark));
            screen.settle();
        }
        tabs->setCurrentIndex(0);
        screen.settle();
        // The row's name becomes part of the file name: "dark, no switch" ends as
        // "dark_no_switch".
        saveImage(screen.window.grab().toImage(),
                  u"ticket_page_690_chips_"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_').remove(u','));
        const QList<QPushButton *> chips = screen.page->findChildren<QPushButton *>(u"categoryChip"_s);
        QCOMPARE(chips.size(), 5);
        for (QPushButton *chip : chips) {
            QVERIFY(chip->isVisible());
            // Measured in the font the chip has now, with 14 on either side. A width left over
            // from the old theme's font would cut the text off where the new font is wider.
            const int wanted = chip->fontMetrics().horizontalAdvance(chip->text()) + 2 * 14;
            QVERIFY2(chip->width() >= wanted, qPrintable(u"'%1' is %2 wide, its text wants %3"_s.arg(chip->text())
                                                              .arg(chip->width())
                                                              .arg(wanted)));
        }
    }

    void theCategoryBarScrollsByArrowsAndWheel()
    {
        // Twelve more categories make the row far longer than the screen is wide; the maximum
        // checked below leaves room for two steps of an arrow.
        Screen screen;
        for (int i = 0; i < 12; ++i)
            screen.repository.ticket.catalog.categories.append(TicketCategory{10 + i, u"Kategori %1"_s.arg(i), 10 + i});
        screen.open(1300);
        auto *bar = screen.find<QScrollBar>(u"categoryScrollbar"_s);
        QVERIFY(bar && bar->isVisible());
        QVERIFY(bar->maximum() > 700);
        QCOMPARE(bar->value(), 0);
        screen.click(screen.find<QToolButton>(u"categoryScrollRight"_s));
        // One press moves the row by 320, and it gets there gradually. Being there at once would
        // mean a jump.
        QVERIFY(bar->value() < 320); // on its way
        QTRY_COMPARE(bar->value(), 320);
        screen.click(screen.find<QToolButton>(u"categoryScrollLeft"_s));
        QTRY_COMPARE(bar->value(), 0);
        screen.click(screen.find<QToolButton>(u"categoryScrollLeft"_s));
        // A retried comparison would succeed at once, as the value is 0 already. The wait gives a
        // wrong movement time to show.
        QTest::qWait(300);
        QCOMPARE(bar->value(), 0); // clamped
        // The wheel turned towards the user moves the row on sideways.
        QWidget *viewport = screen.find(u"categoryScroll"_s)->findChild<QWidget *>(u"qt_scrollarea_viewport"_s);
        QVERIFY(viewport);
        // A turn of -120 up and down, with nothing sideways. A plain scroll area would not move
        // its row for that; here it has to go on by 120.
        QWheelEvent wheel(QPointF(20, 10), viewport->mapToGlobal(QPointF(20, 10)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
        QTRY_COMPARE(bar->value(), 120);
    }

    void addingSendsTheFirstVariantAndThePersonCount_data()
    {
        QTest::addColumn<bool>("withOrder");
        QTest::addColumn<qint64>("capacity");
        QTest::addColumn<qint64>("productId");
        QTest::addColumn<QString>("call");
        // Without an order the table's capacity is taken as the number of persons (pc4). A
        // capacity of 0 still gives 1, and an open order keeps its own number, 6, although the
        // table seats 4.
        QTest::newRow("no order: capacity") << false << qint64(4) << qint64(1) << u"add t3 p1 v- o[] n'' pc4 q1"_s;
        QTest::newRow("no order, no capacity: 1") << false << qint64(0) << qint64(1) << u"add t3 p1 v- o[] n'' pc1 q1"_s;
        QTest::newRow("order: its persons, first variant")
            << true << qint64(4) << qint64(2) << u"add t3 p2 v21 o[] n'' pc6 q1"_s;
    }
    void addingSendsTheFirstVariantAndThePersonCount()
    {
        QFETCH(bool, withOrder);
        QFETCH(qint64, capacity);
        QFETCH(qint64, productId);
        QFETCH(QString, call);
        Screen screen;
        // Before open(), which hands this table to the page.
        screen.table.capacity = capacity;
        if (withOrder)
            screen.withLines({1}, 6);
        screen.open();
        // Drops the calls made by the load, so that the list compared below holds only what the
        // tap sent.
        screen.repository.calls.clear();
        screen.tapProduct(productId);
        QCOMPARE(screen.repository.calls, QStringList{call});
        QCOMPARE(screen.snack(), screen.repository.product(productId)->title + u" adisyona eklendi."_s);
        QCOMPARE(screen.changes, 1);
        // The new line has to appear in the list, not only in the repository.
        QVERIFY(screen.line(screen.repository.ticket.items.last().id));
    }

    // A line changed from the keyboard (+, −, Sil, Seçenekler) is built anew with the whole list:
    // the focus stays on the control that acted, on the same line, or on the one that took its
    // place when its line went; also when the answer comes after a rebuild of its own (busy).
    void aLineActionKeepsTheFocus_data()
    {
        QTest::addColumn<QList<qint64>>("quantities"); // of lines 100, 101, ...
        QTest::addColumn<qint64>("line");
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("held"); // the answer held until the busy screen is shown
        QTest::addColumn<qint64>("focusLine");
        const QList<qint64> three{1, 4, 2};
        QTest::newRow("+") << three << qint64(101) << u"increaseQuantityButton"_s << false << qint64(101);
        QTest::newRow("+, answered late") << three << qint64(101) << u"increaseQuantityButton"_s << true << qint64(101);
        QTest::newRow("−") << three << qint64(101) << u"decreaseQuantityButton"_s << false << qint64(101);
        QTest::newRow("− to none: the next line") << QList<qint64>{1, 1, 2} << qint64(101)
                                                  << u"decreaseQuantityButton"_s << false << qint64(102);
        QTest::newRow("Sil: the next line") << three << qint64(101) << u"deleteTicketItemButton"_s << false
                                            << qint64(102);
        QTest::newRow("Sil, answered late") << three << qint64(101) << u"deleteTicketItemButton"_s << true
                                            << qint64(102);
        QTest::newRow("Sil on the last line: the one before") << three << qint64(102) << u"deleteTicketItemButton"_s
                                                              << false << qint64(101);
        QTest::newRow("+ on a line built in a later batch")
            << QList<qint64>(30, 1) << qint64(127) << u"increaseQuantityButton"_s << false << qint64(127);
        QTest::newRow("Seçenekler, saved") << three << qint64(101) << u"editTicketItemButton"_s << false
                                           << qint64(101);
    }
    void aLineActionKeepsTheFocus()
    {
        QFETCH(QList<qint64>, quantities);
        QFETCH(qint64, line);
        QFETCH(QString, control);
        QFETCH(bool, held);
        QFETCH(qint64, focusLine);
        Screen screen;
        screen.withLines(quantities);
        screen.open();
        // Qt gives the keyboard focus only to widgets of the active window, and focusWidget()
        // would be null without this.
        QApplication::setActiveWindow(&screen.window);
        QVERIFY(QTest::qWaitForWindowActive(&screen.window));
        QWidget *view = screen.line(line);
        QVERIFY(view);
        auto *acting = view->findChild<QAbstractButton *>(control);
        QVERIFY(acting);
        // As if reached by Tab, since this is about working from the keyboard.
        acting->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), acting);
        if (held)
            screen.repository.gate.close();
        // The space bar presses the focused button. The row and its button may be gone afterwards,
        // so from here on both are known only by their names.
        QTest::keyClick(acting, Qt::Key_Space);
        if (control == u"editTicketItemButton"_s) {
            QPushButton *save = nullptr;
            // Looked up from the window, as the dialog lies over the page. The pointer is set anew
            // at each try.
            QTRY_VERIFY((save = screen.window.findChild<QPushButton *>(u"saveEditOptionsButton"_s)) && save->isVisible());
            save->setFocus(Qt::TabFocusReason);
            QTest::keyClick(save, Qt::Key_Space);
        }
        if (held) {
            // The bar shows that the rebuild for the busy state has happened. Only then is the
            // answer let through, which brings a second rebuild.
            QTRY_VERIFY(screen.page->findChild<QWidget *>(u"ticketBusyProgress"_s));
            screen.repository.gate.open();
        }
        const QString wanted = u"ticketItem-"_s + QString::number(focusLine);
        auto onWanted = [&] {
            QWidget *focused = QApplication::focusWidget();
            // The control's name alone is not enough, as each line has one of the same name; its
            // parent has to be the wanted row.
            return focused && focused->objectName() == control && focused->parentWidget()
                   && focused->parentWidget()->objectName() == wanted;
        };
        QTRY_VERIFY2(onWanted(), qPrintable(u"the focus is on "_s
                                            + (QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                                           : u"nothing"_s)));
        // Once the work has ended and the screen has settled, it is still there.
        QTRY_VERIFY(!screen.page->findChild<QWidget *>(u"ticketBusyProgress"_s));
        // A late rebuild or another batch of lines could still take the focus away, so it is
        // checked once more at rest.
        screen.settle();
        QVERIFY(onWanted());
    }

    void minusOnTheOnlyLineLeavesTheScreen()
    {
        Screen screen;
        screen.withLines({1});
        screen.open();
        screen.clickLine(100, u"decreaseQuantityButton"_s);
        // The last unit goes as a change of the quantity to 0, not as a deletion.
        QCOMPARE(screen.repository.calls.last(), u"quantity 100 0"_s);
        // Waited for, as the page may leave only after the change has been handled. Nothing is
        // left on the ticket, so it does leave.
        QTRY_COMPARE(screen.backs, 1);
        QCOMPARE(screen.changes, 1);
    }

    void deletingOneOfTwoLinesStays()
    {
        Screen screen;
        screen.withLines({1, 4});
        screen.open();
        screen.clickLine(101, u"deleteTicketItemButton"_s);
        QCOMPARE(screen.repository.calls.last(), u"delete 101"_s);
        QCOMPARE(screen.snack(), u"Ürün adisyondan kaldırıldı."_s);
        QVERIFY(!screen.line(101));
        // Gives a wish to leave time to come through before the counter is read.
        screen.settle();
        QCOMPARE(screen.backs, 0);
    }

    void anUndoOfTheLastLineStays()
    {
        Screen screen;
        // An order without lines, so that undoing the one addition empties the ticket again.
        screen.repository.openOrder(2);
        screen.open();
        screen.tapProduct(5);
        QVERIFY(screen.find<QToolButton>(u"undoTicketButton"_s)->isEnabled());
        QVERIFY(!screen.find<QToolButton>(u"redoTicketButton"_s)->isEnabled());
        screen.click(screen.find<QToolButton>(u"undoTicketButton"_s));
        QCOMPARE(screen.snack(), u"Son adisyon işlemi geri alındı."_s);
        QVERIFY(screen.repository.ticket.items.isEmpty());
        QVERIFY(screen.find(u"emptyTicketHint"_s));
        QVERIFY(screen.find<QToolButton>(u"redoTicketButton"_s)->isEnabled());
        screen.settle();
        // An empty ticket makes the page leave after a minus but not after an undo. The short wait
        // would catch a leave that comes with a delay.
        QTest::qWait(20);
        QCOMPARE(screen.backs, 0);
        screen.click(screen.find<QToolButton>(u"redoTicketButton"_s));
        QCOMPARE(screen.snack(), u"Geri alınan adisyon işlemi yeniden uygulandı."_s);
        QCOMPARE(screen.repository.ticket.items.size(), 1);
    }

    void undoKeysActOnlyInsideTheScreen()
    {
        Screen screen;
        screen.repository.openOrder(2);
        screen.open();
        // Key shortcuts and focus both depend on an active window.
        QApplication::setActiveWindow(&screen.window);
        QVERIFY(QTest::qWaitForWindowActive(&screen.window));
        screen.tapProduct(1);
        // The tap has brought the focus into the page, which is where the keys have to work.
        QVERIFY(screen.page->isAncestorOf(QApplication::focusWidget()));

        screen.outside->setFocus();
        QCOMPARE(QApplication::focusWidget(), screen.outside);
        // Inside the same window but outside the page. A shortcut valid for the whole window would
        // undo the line here.
        QTest::keyClick(screen.outside, Qt::Key_Z, Qt::ControlModifier);
        screen.settle();
        QCOMPARE(screen.repository.ticket.items.size(), 1);

        screen.find(u"ticketPage"_s)->setFocus();
        // The focused widget is asked for again before each key, as the rebuild after the last one
        // may have replaced it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        screen.settle();
        QVERIFY(screen.repository.ticket.items.isEmpty());
        // With Shift the same key applies the undone change again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        screen.settle();
        QCOMPARE(screen.repository.ticket.items.size(), 1);
        // The focus stays inside through the rebuilds.
        QVERIFY(screen.page->isAncestorOf(QApplication::focusWidget()));
    }

    void tileImagesAreServedMissingOrFailing()
    {
        ScriptedHttpResponder served;
        // The path does not matter: each request gets this answer. Its 4:3 shape differs from the
        // tile's image area, so the picture has to be cropped.
        served.setFallback(ScriptedAnswer::raw(200, pngBytes(QSize(400, 300)), "image/png"));
        ScriptedHttpResponder failing;
        // An answer that arrives but is no picture. Product 3 has no address at all; both end as
        // failed, with different signs.
        failing.setFallback(ScriptedAnswer::raw(404, "yok", "text/plain"));
        NetworkImageLoader loader;
        Screen screen;
        screen.images = &loader;
        screen.repository.ticket.catalog.products[0].imageUrl = served.url(u"/img/cay.png"_s).toString();
        screen.repository.ticket.catalog.products[1].imageUrl = failing.url(u"/img/kahve.png"_s).toString();
        screen.open();
        // Looked up at each call, so a rebuilt grid does no harm.
        auto image = [&](qint64 id) {
            QWidget *tile = screen.find(u"productCard-"_s + QString::number(id));
            return tile ? tile->findChild<NetworkImage *>(u"productImage"_s) : nullptr;
        };
        QVERIFY(image(1) && image(2) && image(3));
        QTRY_COMPARE(image(1)->state(), NetworkImage::State::loaded);
        QTRY_COMPARE(image(2)->state(), NetworkImage::State::failed);
        // Not waited for: without an address there is nothing to load.
        QCOMPARE(image(3)->state(), NetworkImage::State::failed);
        QCOMPARE(image(1)->height(), 132);
        // Two pixels narrower than its tile, which leaves one on each side for the border.
        QCOMPARE(image(1)->width(), screen.find(u"productCard-1"_s)->width() - 2);
        QCOMPARE(image(2)->fallbackText(), IconFont::glyph(MaterialSymbol::brokenImage));
        QCOMPARE(image(3)->fallbackText(), IconFont::glyph(MaterialSymbol::image));
        // Cropped to fill: the image covers the whole area.
        const QSizeF size = image(1)->image().deviceIndependentSize();
        // The picture reaches at least one full side of the area. A picture scaled to fit would
        // pass this as well, so the corners are looked at next.
        QVERIFY(size.width() >= image(1)->width() || size.height() >= image(1)->height());
        const QImage shown = image(1)->grab().toImage();
        // Near two opposite corners, a little inside. Strips left free beside or above the picture
        // would show another colour there.
        QCOMPARE(shown.pixelColor(2, 2), QColor(0xD35400));
        QCOMPARE(shown.pixelColor(shown.width() - 3, shown.height() - 3), QColor(0xD35400));
    }

    void aPaletteChangeKeepsTheController()
    {
        Screen screen;
        screen.repository.openOrder(2);
        screen.open();
        screen.tapProduct(1);
        // Kept to compare the pointer afterwards. A new controller would have lost the undo steps,
        // even if the ticket looked the same.
        TicketController *controller = screen.page->controller();
        screen.page->setPanelPalette(PanelPalette(true));
        screen.settle();
        QCOMPARE(screen.page->controller(), controller);
        // The step of the tap above is still there, so it can be undone in the new colours too.
        QCOMPARE(controller->undoStack().size(), 1);
        QVERIFY(screen.find<QToolButton>(u"undoTicketButton"_s)->isEnabled());
    }

    void aFailedLoadOffersARetry()
    {
        Screen screen;
        // Runs ahead of the repository's calls, so the very first load fails. The text of the
        // exception is what the screen has to show.
        screen.repository.before = [](const QString &) { throw ApiException(u"Masa bulunamadı."_s, 404); };
        screen.open();
        auto *retry = screen.button(u"retryButton"_s);
        QVERIFY(retry && retry->isVisible());
        QCOMPARE(screen.label(u"errorRetryText"_s), u"Masa bulunamadı."_s);
        // Removed before the click, so the second attempt succeeds on the same page.
        screen.repository.before = {};
        screen.click(retry);
        QVERIFY(screen.find(u"ticketPage"_s)->isVisible());
    }

    void closingLeavesAndReportsAFailure()
    {
        Screen screen;
        screen.withLines({1, 1});
        // One unit of product 1 at 20 and one of product 2 at 60 make 80. With this payment
        // nothing is left, which is what enables the close button.
        screen.repository.ticket.payments = {TicketPayment{9, u"cash"_s, 80, QString()}};
        screen.repository.total();
        screen.open();
        // Only closing fails; loading and changes of lines go through as usual.
        screen.repository.before = [](const QString &call) {
            if (call.startsWith(u"close"))
                throw ApiException(u"Açık ödeme var."_s, 422);
        };
        screen.click(screen.button(u"closeTicketButton"_s));
        QCOMPARE(screen.snack(), u"Açık ödeme var."_s);
        // A failed attempt is reported as a change too, while the page stays.
        QCOMPARE(screen.changes, 1);
        // Refused while another change runs: the controller holds no text then.
        screen.repository.before = {};
        screen.repository.gate.close();
        // Keeps the controller busy. The sums do not change until the answer comes, so the close
        // button is still enabled and can be clicked.
        screen.clickLine(101, u"increaseQuantityButton"_s);
        screen.click(screen.button(u"closeTicketButton"_s));
        QCOMPARE(screen.snack(), u"Adisyon kapatılamadı."_s);
        screen.repository.gate.open();
        screen.settle();
        // The second unit that went through has left 60 to pay. Taking it off brings the remainder
        // back to 0 and the button back to life.
        screen.clickLine(101, u"decreaseQuantityButton"_s);
        screen.click(screen.button(u"closeTicketButton"_s));
        QCOMPARE(screen.repository.calls.last(), u"close 500"_s);
        // Exactly one: the failed attempt and the refused one did not leave.
        QTRY_COMPARE(screen.backs, 1);
    }

    void savingLeaves()
    {
        Screen screen;
        screen.withLines({1});
        screen.open();
        // No line was changed; saving leaves the page and reports a change all the same.
        screen.click(screen.button(u"saveTicketButton"_s));
        QCOMPARE(screen.changes, 1);
        QTRY_COMPARE(screen.backs, 1);
    }

    void printingReportsThePrintersError()
    {
        Screen screen;
        screen.withLines({1});
        screen.open();
        screen.click(screen.button(u"printCurrentTicketButton"_s));
        QTRY_VERIFY(!screen.snack().isEmpty());
        // The printer's own text where it has one, else the general text. The test holds either
        // way and does not depend on how the fake printer fails.
        QCOMPARE(screen.snack(), screen.printer.lastError().value_or(u"Fiş yazdırılamadı."_s));
    }

    // The header writes the table's name in Turkish capitals (i: İ, ı: I), whatever the default locale.
    void headerWritesTheNameInTurkishCapitals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("both i letters") << u"ıhlamur içi 9"_s << u"IHLAMUR İÇİ 9 Adisyonu"_s;
        QTest::newRow("already in capitals") << u"İÇ-3"_s << u"İÇ-3 Adisyonu"_s;
        QTest::newRow("decomposed dotted I") << u"I\u0307ç 2"_s << u"İÇ 2 Adisyonu"_s;
    }
    void headerWritesTheNameInTurkishCapitals()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        // Holds the default locale of this moment. The guard below brings it back also when a
        // check ends the test early.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // as the panel runs
        auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        Screen screen;
        // An id of 0 needs no repository, so the title comes straight from this name and not from
        // the ticket of "Bahçe 3".
        screen.table = preview(0, name, 2);
        screen.open();
        QCOMPARE(screen.label(u"ticketTitle"_s), title);
    }

    void demonstrationKeepsLinesInMemory()
    {
        Screen screen;
        screen.table = preview(0, u"Deneme iç"_s, 2);
        screen.open();
        QVERIFY(!screen.page->controller());
        QCOMPARE(screen.label(u"ticketTitle"_s), u"DENEME İÇ Adisyonu"_s);
        // The demonstration has four products of its own. The catalog of the repository, with
        // eight, is not used.
        QCOMPARE(screen.shownTiles().size(), 4);
        screen.tapProduct(1);
        screen.tapProduct(3);
        // The prices are its own too: products 1 and 3 of the catalog would make 20 + 110 = 130.
        QCOMPARE(screen.label(u"ticketTotal"_s), u"170,00 TL"_s);
        QVERIFY(screen.repository.calls.isEmpty());
        // Disabled even after two additions, as the undo steps are kept by the controller and
        // there is none here.
        QVERIFY(!screen.find<QToolButton>(u"undoTicketButton"_s)->isEnabled());
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("tab");
        // Four pictures for each theme: the two wide layouts and both tabs of the narrow one.
        for (bool dark : {false, true}) {
            const char *theme = dark ? "dark" : "light";
            QTest::addRow("1300 %s", theme) << 1300 << dark << 0;
            QTest::addRow("1000 %s", theme) << 1000 << dark << 0;
            QTest::addRow("650 products %s", theme) << 650 << dark << 0;
            QTest::addRow("650 ticket %s", theme) << 650 << dark << 1;
        }
    }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        QFETCH(int, tab);
        (dark ? AppTheme::dark() : AppTheme::light()).apply(*qApp);
        ScriptedHttpResponder served;
        served.setFallback(ScriptedAnswer::raw(200, pngBytes(QSize(400, 300)), "image/png"));
        NetworkImageLoader loader;
        Screen screen;
        screen.images = &loader;
        screen.repository.ticket.catalog.products[0].imageUrl = served.url(u"/cay.png"_s).toString();
        // An address on this machine where nothing is expected to answer, so the tile of product 4
        // shows the sign for a broken image beside one that loads.
        screen.repository.ticket.catalog.products[3].imageUrl = u"http://127.0.0.1:1/yok.png"_s;
        screen.withLines({2, 1, 3});
        // The second line gets everything a line can show below its title: a variant, three
        // options on lines of their own and a note.
        TicketItem &line = screen.repository.ticket.items[1];
        line.variantName = u"Duble"_s;
        line.optionNames = u"Şekersiz\nSütlü\nKöpüklü"_s;
        line.note = u"Az sıcak olsun"_s;
        screen.repository.ticket.items[0].isPaid = true;
        // 40 is the price of the first line, 2 × 20, which is marked as paid above.
        screen.repository.ticket.payments = {TicketPayment{9, u"cash"_s, 40, QString()}};
        screen.repository.total();
        TicketPage &page = screen.open(width, 860, PanelPalette(dark));
        page.setAutoFillBackground(true);
        // Only in the rows with a width of 650, where the tabs exist.
        if (tab == 1)
            screen.find<QTabWidget>(u"mobileTicketTabs"_s)->setCurrentIndex(1);
        // Time for the image to arrive and for the animations to end. Nothing is checked here, so
        // a fixed wait is enough.
        QTest::qWait(150);
        // For example "ticket_page_650_ticket_dark", or "ticket_page_1300_light" where the first
        // tab or no tab is shown.
        const QString name = u"ticket_page_%1%2_%3"_s.arg(width).arg(tab == 1 ? u"_ticket"_s : QString(),
                                                            dark ? u"dark"_s : u"light"_s);
        QVERIFY(!saveScreenshot(screen.window, width, name).isEmpty());
        AppTheme::light().apply(*qApp);
    }
};

// The class with Q_OBJECT stands in this source file and not in a header, so the output of moc has
// to be included after it.
VELNORA_TEST_MAIN(TestTicketPage)
#include "tst_ticket_page.moc"
