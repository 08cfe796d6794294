#include "standin_panel.h"
#include "core/network/network_image_loader.h"
#include "core/widgets/network_image.h"
#include "core/widgets/click_once.h"
#include "core/widgets/data_table.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/ordering_dialog.h"
#include "features/dashboard/domain/dashboard_routes.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "features/products/presentation/product_image_view.h"
#include "features/products/presentation/products_management_page.h"
#include "standin_catalog.h"
#include "standin_routes.h"
#include "standin_server.h"

#include "await_result.h"
#include "products_page_fakes.h"
#include "scripted_http_responder.h"
#include "screenshot.h"
#include "test_main.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QToolTip>
#include <QHelpEvent>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;
namespace T = velnora::DashboardTitles;

namespace {

// A real PNG of a plate, padded after its end to `size` bytes when asked.
QByteArray platePng(qint64 size = 0)
{
    QImage image(640, 420, QImage::Format_RGB32);
    image.fill(QColor(0xF4, 0xE1, 0xC1));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0xB0, 0x3A, 0x2E));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(170, 60, 300, 300));
    painter.setBrush(QColor(0x5B, 0x8C, 0x3A));
    painter.drawEllipse(QRect(250, 150, 90, 60));
    // The painter must let go of the image before it is encoded, so it is ended here and not left
    // to its destructor.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // PNG readers stop at the end chunk, so the zeros after it change the byte count but not the
    // picture. With the default size of 0 the condition is false and the plain encoding is
    // returned; a size below the encoded length never cuts it.
    if (size > bytes.size())
        bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

// Counts product image requests whose whole query equals `query`, written without the question
// mark. Equality matters: a search for "row=2" within the text would also count row=20 to row=29.
int imageRequests(const standin::StandinServer &server, const QString &query)
{
    int count = 0;
    for (const standin::LoggedRequest &request : server.requests()) {
        if (request.path.contains(u"uploads/products/"_s) && request.query == query)
            ++count;
    }
    return count;
}

} // namespace

// The products page against the in-process stand-in: its images, and the signed-in dashboard.
class TestProductsPageFlow : public QObject {
    Q_OBJECT
private:
    // Empty until a test calls startServer(), and signIn() after it where the dashboard is needed.
    // The helpers below read through it, so they are of use only after those calls.
    StandinPanelFixture panel_;

    DashboardPage *dashboard() const { return panel_.dashboard(); }
    QWidget *card() const { return topDialogCard(dashboard()); }
    QString message() const { return shownMessage(dashboard()); }
    void clearMessages() const { clearShownMessages(dashboard()); }
    void clickInCard(const QString &name) const { clickInTopDialog(dashboard(), name); }
    // Filters by method as well as path, because reading and writing can share one path: the price
    // edit and the switch are both looked up as PUT on the product's own address. The result is a
    // copy, so clearing the server's log later does not change it.
    QList<standin::LoggedRequest> sent(const QByteArray &method, const QString &path) const
    {
        QList<standin::LoggedRequest> found;
        for (const standin::LoggedRequest &request : panel_.server->requestsTo(path)) {
            if (request.method == method)
                found << request;
        }
        return found;
    }
    // A body that does not parse as a JSON object comes back as an empty object, so a caller that
    // compares expected values fails on them and does not crash.
    static QJsonObject json(const standin::LoggedRequest &request)
    {
        return QJsonDocument::fromJson(request.body).object();
    }
    // Returns the id of the first row with this exact title, or -1 when there is none. The
    // dashboard flow relies on both: a positive id after adding the product, -1 after deleting it.
    static qint64 idWithTitle(const DataTable &table, const QString &title)
    {
        for (const DataTableRow &row : table.rows()) {
            if (row.value(table.columnIndex(u"title"_s)).toString() == title)
                return row.id.toLongLong();
        }
        return -1;
    }
    static void clickAction(ProductsManagementPage *page, qint64 id, ProductsManagementPage::RowAction action)
    {
        // The row is found by its place among the current row ids, not by the id itself. Scrolling
        // to its first cell can also move the table sideways, so the move to the right end has to
        // come after this; in the other order the action buttons could be out of view when
        // clicked.
        page->table()->view()->scrollTo(page->table()->view()->model()->index(
            int(page->table()->rowIds().indexOf(QVariant(id))), 0));
        QScrollBar *sideways = page->table()->view()->horizontalScrollBar();
        sideways->setValue(sideways->maximum()); // the actions stand at the right end
        QTest::mouseClick(page->actionButton(id, action), Qt::LeftButton);
    }

private slots:
    // QtTest calls this after every test function and after every data row, also when a check has
    // failed and left the test early.
    void cleanup() { panel_.reset(); }

    // Sixty products are far more than fit in view, so requests show which rows the page asks for.
    // The server's log is never cleared here: each count below is a running total since the start.
    void asksImagesOnlyForRowsInViewAtTheCellsSize()
    {
        panel_.startServer();
        const QString base = panel_.server->origin() + standin::StandinCatalog::uploadsPath();
        static const char *const files[] = {"adana.webp", "mercimek.jpg", "beyti-eksik.jpg", "ezogelin.png"};
        FakeProductsRepository repository;
        // The four files repeat by id: (1 - 1) % 4 = 0 gives product 1 the WebP, 3 gets the file
        // that fails, 4 and 60 get the PNG. The row number in the query makes each address
        // different, so a repeated file is still a separate request and can be counted per row.
        for (int id = 1; id <= 60; ++id) {
            repository.stored.products << productItem(
                id, 1, u"Izgaralar"_s, u"Ürün %1"_s.arg(id, 2, 10, QLatin1Char('0')), id, 100 + id, true, {},
                base + QString::fromLatin1(files[(id - 1) % 4]) + u"?row=%1"_s.arg(id));
        }
        // Index 1 is the product with id 2. Its address is replaced after the loop, so it is the
        // one row that has a file in the cycle but must not ask for it.
        repository.stored.products[1].imageUrl = u"   "_s; // blank: no address
        ProductsController controller(repository);
        awaitResult(controller.load());
        NetworkImageLoader loader;
        // Locals are destroyed in reverse order, so the host goes before the loader, controller
        // and repository, whose addresses are handed on above and below. Keep it declared after
        // them.
        PageHost host;
        auto *page = new ProductsManagementPage(PanelPalette(false), nullptr, &controller, &loader);
        host.show(page);
        // These waits let the first images settle, one of each outcome, before anything is
        // counted. The blank row 2 lies between them, so a request for it would have had its
        // chance by then.
        QTRY_COMPARE(page->imageState(1), ProductsManagementPage::ImageState::loaded);
        QTRY_COMPARE(page->imageState(3), ProductsManagementPage::ImageState::failed);
        QTRY_COMPARE(page->imageState(4), ProductsManagementPage::ImageState::loaded);

        // Tooltips: an address can be enlarged, a blank one has no image; the row actions name themselves.
        auto tooltipAt = [&](qint64 id) {
            QWidget *viewport = page->table()->view()->viewport();
            const QPoint at = page->imageTileRect(id).center();
            // The event is sent straight to the viewport and handled before sendEvent returns, so
            // the text can be read at once without hovering or waiting for the tooltip delay.
            QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
            QCoreApplication::sendEvent(viewport, &help);
            return QToolTip::text();
        };
        QCOMPARE(tooltipAt(3), u"Görseli büyüt"_s);
        QCOMPARE(tooltipAt(2), u"Görsel yok"_s);
        for (const auto &[action, text] : {std::pair{ProductsManagementPage::RowAction::edit, u"Düzenle"_s},
                                           std::pair{ProductsManagementPage::RowAction::remove, u"Sil"_s}}) {
            QCOMPARE(page->actionButton(1, action)->toolTip(), text);
        }
        // The tooltip is shared by the whole application, so it is put away here and not left over
        // the later clicks.
        QToolTip::hideText();

        // A WebP image, decoded as a square of twice the tile's side (the 160-pixel sample is
        // never enlarged).
        const qreal ratio = page->table()->view()->viewport()->devicePixelRatioF();
        // At a pixel ratio of 1 this expects 116 by 116. At a ratio of 2 the wanted 232 by 232 is
        // more than the sample holds, so the bound makes it 160 by 160.
        QCOMPARE(page->cellImage(1).size(), (QSizeF(116, 116) * ratio).toSize().boundedTo(QSize(160, 160)));
        QCOMPARE(page->imageState(2), ProductsManagementPage::ImageState::none);
        QCOMPARE(imageRequests(*panel_.server, u"row=2"_s), 0);
        // Rows in view asked, rows far below not.
        QCOMPARE(imageRequests(*panel_.server, u"row=5"_s), 1);
        QCOMPARE(imageRequests(*panel_.server, u"row=30"_s), 0);
        QCOMPARE(imageRequests(*panel_.server, u"row=60"_s), 0);
        QCOMPARE(page->imageState(60), ProductsManagementPage::ImageState::none);

        // A failed image is not asked again on repaint; a reload asks it again.
        page->table()->view()->viewport()->repaint();
        QCOMPARE(imageRequests(*panel_.server, u"row=3"_s), 1);
        awaitResult(controller.load(true));
        page->table()->view()->viewport()->repaint();
        // The total of 2 is the first failed request plus one from the forced reload.
        QTRY_COMPARE(imageRequests(*panel_.server, u"row=3"_s), 2);

        // Scrolled to the end, the last rows ask.
        page->table()->view()->verticalScrollBar()->setValue(page->table()->view()->verticalScrollBar()->maximum());
        QTRY_COMPARE(page->imageState(60), ProductsManagementPage::ImageState::loaded);
        QCOMPARE(imageRequests(*panel_.server, u"row=60"_s), 1);
        // Setting the scroll bar jumps to the end without stopping in between, so a row that was
        // in view neither before nor after must not have asked.
        QCOMPARE(imageRequests(*panel_.server, u"row=20"_s), 0);

        // The 404 address: the tile in the table, the broken-image icon in the zoom view.
        page->table()->view()->verticalScrollBar()->setValue(0);
        // Lets the pending work of the scroll run first, so that the tile's rectangle and the
        // click after it refer to the table as it now stands.
        QCoreApplication::processEvents();
        QTest::mouseClick(page->table()->view()->viewport(), Qt::LeftButton, {}, page->imageTileRect(3).center());
        QTRY_VERIFY(host.card());
        auto *zoom = qobject_cast<ProductImageZoomCard *>(host.card());
        QVERIFY(zoom);
        QTRY_COMPARE(zoom->viewer()->state(), ProductImageViewer::State::failed);
        QVERIFY(!saveScreenshot(host.window, 1000, u"products_zoom_broken_1000"_s).isEmpty());
        QTest::mouseClick(zoom->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!host.card());
        // The blank address opens nothing.
        QTest::mouseClick(page->table()->view()->viewport(), Qt::LeftButton, {}, page->imageTileRect(2).center());
        // There is no event to wait for when nothing should happen, so a short fixed wait gives a
        // wrongly opened card time to appear before its absence is checked.
        QTest::qWait(30);
        QVERIFY(!host.card());
    }

    // A photo that is not square fills the tile without being enlarged: the tile asks the loader
    // as an image in cover mode of the tile's size does.
    void thumbnailsOfOblongPhotosAreNotEnlarged_data()
    {
        // Both shapes are wider than the square tile, which is where fitting and covering differ.
        // Fitted inside 58 by 58, the 4:3 photo would be only 43.5 high and the 16:9 one about
        // 32.6, and drawing either over the whole tile would stretch it up.
        QTest::addColumn<QSize>("photo");
        QTest::newRow("4:3") << QSize(800, 600);
        QTest::newRow("16:9") << QSize(1600, 900);
    }
    // Loads one photo twice through the same loader, first by the table's tile and then by a
    // separate image widget in cover mode. Equal decoded sizes and a single request on the server
    // show that both asked for the same thing.
    void thumbnailsOfOblongPhotosAreNotEnlarged()
    {
        QFETCH(QSize, photo);
        QImage source(photo, QImage::Format_RGB32);
        source.fill(QColor(0xB0, 0x3A, 0x2E));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(source.save(&buffer, "PNG"));
        ScriptedHttpResponder server;
        server.setFallback(ScriptedAnswer::raw(200, bytes, "image/png"));
        const QUrl address = server.url(u"/uploads/products/adana.png"_s);
        FakeProductsRepository repository;
        repository.stored.products << productItem(1, 1, u"Izgaralar"_s, u"Adana Kebap"_s, 1, 320, true, {},
                                                  address.toString());
        ProductsController controller(repository);
        awaitResult(controller.load());
        NetworkImageLoader loader;
        PageHost host;
        auto *page = new ProductsManagementPage(PanelPalette(false), nullptr, &controller, &loader);
        host.show(page);
        QTRY_COMPARE(page->imageState(1), ProductsManagementPage::ImageState::loaded);

        const qreal ratio = page->table()->view()->viewport()->devicePixelRatioF();
        const QSize tile = (QSizeF(58, 58) * ratio).toSize();
        const QImage image = page->cellImage(1);
        // Both sides have to reach the tile's size in device pixels, not just the longer one; the
        // message prints the real size when one falls short.
        QVERIFY2(image.width() >= tile.width() && image.height() >= tile.height(),
                 qPrintable(u"%1x%2"_s.arg(image.width()).arg(image.height())));
        // The sides are whole pixels, so the proportions can only be close: 77 by 58 gives 1.328
        // against 1.333 for 4:3. The cast to double keeps the division from dropping the fraction.
        QVERIFY(qAbs(double(image.width()) / image.height() - double(photo.width()) / photo.height()) < 0.05);

        NetworkImage cover(&loader);
        cover.setFit(NetworkImage::Fit::cover);
        cover.resize(58, 58);
        cover.setUrl(address);
        QTRY_COMPARE(cover.state(), NetworkImage::State::loaded);
        // The sizes compared next are in device pixels, so they can only match if this widget,
        // which is not placed in the page, has the same ratio as the table.
        QCOMPARE(cover.devicePixelRatioF(), ratio);
        QCOMPARE(cover.image().size(), image.size());
        QCOMPARE(server.requests().size(), 1); // the second ask was answered from memory
    }

    // Opens the zoom view over a bare widget, with no products page, and sends wheel and mouse
    // events straight to the viewer. The steps depend on each other: the pan starts from the
    // largest scale that the wheel loop has reached.
    void zoomViewFitsZoomsAboutThePointerAndPans()
    {
        panel_.startServer();
        NetworkImageLoader loader;
        PageHost host(1300, 820);
        auto *anchor = new QWidget;
        host.show(anchor);
        ModalOverlay *overlay = openProductImageZoom(anchor, PanelPalette(false), u"Adana Kebap"_s, &loader,
                                                     QUrl(panel_.server->origin() + standin::StandinCatalog::uploadsPath()
                                                          + u"adana.webp"_s));
        auto *zoom = qobject_cast<ProductImageZoomCard *>(overlay->card());
        QVERIFY(zoom->width() <= 900 && zoom->height() <= 760);
        ProductImageViewer *viewer = zoom->viewer();
        QTRY_COMPARE(viewer->state(), ProductImageViewer::State::loaded);
        const QRectF fitted = viewer->imageRect();
        // The image rectangle has fractional edges, so one pixel of slack on each side keeps
        // rounding from failing the check. The next check adds that the image fills the viewer in
        // at least one direction, so it is not merely small enough to fit.
        QVERIFY(QRectF(viewer->rect()).contains(fitted.adjusted(1, 1, -1, -1)));
        QVERIFY(qFuzzyCompare(fitted.height(), qreal(viewer->height())) || qFuzzyCompare(fitted.width(), qreal(viewer->width())));

        // The image point under the pointer stays there; the zoom stops at four times.
        const QPointF pointer = fitted.topLeft() + QPointF(fitted.width() * 0.25, fitted.height() * 0.25);
        // Where the pointer lies as a share of the image, here 0.25 both ways. For an image from
        // 100 with width 400 the pointer is at 200; if the width grew to 600, the left edge would
        // have to move to 50, since 50 + 0.25 * 600 is 200 again.
        const QPointF share((pointer.x() - fitted.left()) / fitted.width(), (pointer.y() - fitted.top()) / fitted.height());
        for (int turn = 0; turn < 40; ++turn) {
            // An ordinary wheel notch is 120, so the first turn is three notches in one event and
            // the other 39 are one each. That adds up to 42 notches, meant to run well into the
            // upper limit; the anchor point is checked only after the first turn, before the limit
            // can matter.
            QWheelEvent wheel(pointer, viewer->mapToGlobal(pointer), QPoint(), QPoint(0, turn == 0 ? 360 : 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewer, &wheel);
            if (turn == 0) {
                const QRectF zoomed = viewer->imageRect();
                QVERIFY(viewer->scale() > 1.0);
                QCOMPARE(qRound(zoomed.left() + share.x() * zoomed.width()), qRound(pointer.x()));
                QCOMPARE(qRound(zoomed.top() + share.y() * zoomed.height()), qRound(pointer.y()));
            }
        }
        QCOMPARE(viewer->scale(), 4.0);
        const QPointF before = viewer->offset();
        QTest::mousePress(viewer, Qt::LeftButton, {}, QPoint(300, 300));
        QTest::mouseMove(viewer, QPoint(340, 320));
        QTest::mouseRelease(viewer, Qt::LeftButton, {}, QPoint(340, 320));
        // The drag goes from (300, 300) to (340, 320), so the offset must grow by exactly that
        // (40, 20), unscaled by the zoom.
        QCOMPARE(viewer->offset(), before + QPointF(40, 20));
        overlay->finish(false);
    }

    // One product goes through every step, each building on the last: add, view, change the price,
    // hide, reorder, delete. Messages and the request log are cleared between steps, since several
    // steps wait for the same text or count requests to the same path.
    void productsFlowThroughTheDashboard()
    {
        panel_.startServer();
        panel_.signIn();
        QTemporaryDir dir;
        const QString imagePath = dir.filePath(u"IMG_0412.JPG"_s);
        // Four times 1024 times 1024 bytes, reached by padding the small plate picture, so that a
        // large upload is tested with an image that still decodes.
        const QByteArray imageBytes = platePng(4194304);
        QCOMPARE(imageBytes.size(), 4194304);
        {
            // The inner block closes the file at its end, which flushes the buffered bytes to disk
            // before the page reads it by path.
            QFile file(imagePath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(imageBytes);
        }

        dashboard()->state().handleNavigation(T::products, T::productList);
        ProductsManagementPage *page = nullptr;
        // The cast is repeated until the dashboard shows the products page, and `page` keeps the
        // result of the last try, so it is not null once this line has passed.
        QTRY_VERIFY((page = qobject_cast<ProductsManagementPage *>(dashboard()->currentPage())));
        page->setEditorCloseDelay(std::chrono::milliseconds(0));
        FakeImageFilePicker picker;
        page->setImageFilePicker(&picker);
        DataTable *table = page->table();
        QTRY_COMPARE(table->rowCount(), 20);
        QTRY_COMPARE(page->imageState(101), ProductsManagementPage::ImageState::loaded);
        QVERIFY(!saveScreenshot(*panel_.app, 1300, u"products_page_1300"_s).isEmpty());
        // Drops the requests of sign-in and first load, so that the log holds only what the
        // following steps cause.
        panel_.server->clearLog();

        // Add with an image and two option groups.
        QTest::mouseClick(page->findChild<QPushButton *>(u"addProductButton"_s), Qt::LeftButton);
        QTRY_VERIFY(card() && card()->objectName() == u"productEditorDialog"_s);
        card()->findChild<QLineEdit *>(u"productNameField"_s)->setText(u"Kuzu Şiş"_s);
        // The comma is typed as the decimal sign. The request must carry the number 340.5, and the
        // editor opened later shows the same price as 340.50.
        card()->findChild<QLineEdit *>(u"productPriceField"_s)->setText(u"340,5"_s);
        // Group 22 is clicked before 21 on purpose: the request must keep the order of choice,
        // [22, 21], where a sorted list would give [21, 22].
        QTest::mouseClick(card()->findChild<QPushButton *>(u"optionGroupChip-22"_s), Qt::LeftButton);
        QTest::mouseClick(card()->findChild<QPushButton *>(u"optionGroupChip-21"_s), Qt::LeftButton);
        picker.answers = {imagePath};
        QPushButton *imageButton = card()->findChild<QPushButton *>(u"productImageButton"_s);
        QTest::mouseClick(imageButton, Qt::LeftButton);
        // The picked file shows by its name on the button; waiting for it keeps the save from
        // being pressed before the picture is in the form.
        QTRY_COMPARE(imageButton->text(), u"IMG_0412.JPG"_s);
        QScrollBar *editorScroll = card()->findChild<QScrollArea *>(u"catalogDialogScroll"_s)->verticalScrollBar();
        editorScroll->setValue(editorScroll->maximum());
        QVERIFY(!saveScreenshot(*panel_.app, 1300, u"products_editor_1300"_s).isEmpty());
        clickInCard(u"saveProductButton"_s);
        QTRY_COMPARE(message(), u"Ürün başarıyla kaydedildi."_s);
        const QList<standin::LoggedRequest> created = sent("POST", u"products"_s);
        QCOMPARE(created.size(), 1);
        const QJsonObject createdBody = json(created.first());
        QCOMPARE(createdBody.value(u"option_category_ids"_s).toArray(), (QJsonArray{22, 21}));
        QCOMPARE(createdBody.value(u"price"_s).toDouble(), 340.5);
        // The image goes Base64 as the body's last key, unchanged.
        const QByteArray raw = created.first().body;
        // Compared with the end of the raw body, since a parsed object would not tell where the
        // key stood. The 4194304 bytes become 5592408 Base64 characters, and every one of them has
        // to match.
        const QByteArray tail = "\"image_base64\":\"" + imageBytes.toBase64() + "\"}";
        QVERIFY(raw.endsWith(tail));
        QTRY_COMPARE(table->rowCount(), 21);
        const qint64 id = idWithTitle(*table, u"Kuzu Şiş"_s);
        QVERIFY(id > 0);

        // The row shows the image fetched from the stand-in; its zoom view opens.
        table->view()->scrollToBottom();
        QTRY_COMPARE(page->imageState(id), ProductsManagementPage::ImageState::loaded);
        QVERIFY(!page->cellImage(id).isNull());
        // The price change below ends with the same success text as the save above. Were the old
        // message left, that later wait would pass at once, before the new request was answered.
        clearMessages();
        table->view()->horizontalScrollBar()->setValue(0);
        QTest::mouseClick(table->view()->viewport(), Qt::LeftButton, {}, page->imageTileRect(id).center());
        QTRY_VERIFY(qobject_cast<ProductImageZoomCard *>(card()));
        auto *zoom = qobject_cast<ProductImageZoomCard *>(card());
        QTRY_COMPARE(zoom->viewer()->state(), ProductImageViewer::State::loaded);
        QVERIFY(std::max(zoom->viewer()->image().width(), zoom->viewer()->image().height()) <= 2048);
        QVERIFY(!saveScreenshot(*panel_.app, 1300, u"products_zoom_1300"_s).isEmpty());
        QVERIFY(!saveScreenshot(*panel_.app, 650, u"products_zoom_650"_s).isEmpty());
        // The last screenshot was taken at a width of 650, so the window is put back to the wide
        // size for the clicks that follow.
        panel_.app->resize(1300, 820);
        QTest::mouseClick(zoom->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!card());

        // Change its price; the stored image stays.
        panel_.server->clearLog();
        clickAction(page, id, ProductsManagementPage::RowAction::edit);
        QTRY_VERIFY(card() && card()->objectName() == u"productEditorDialog"_s);
        QCOMPARE(card()->findChild<QLineEdit *>(u"productPriceField"_s)->text(), u"340.50"_s);
        card()->findChild<QLineEdit *>(u"productPriceField"_s)->setText(u"349,90"_s);
        clickInCard(u"saveProductButton"_s);
        QTRY_COMPARE(message(), u"Ürün başarıyla kaydedildi."_s);
        QList<standin::LoggedRequest> changed = sent("PUT", u"products/%1"_s.arg(id));
        QCOMPARE(changed.size(), 1);
        // An untouched image must be left out of the request entirely; an empty value under the
        // key would fail here too.
        QVERIFY(!json(changed.first()).contains(u"image_base64"_s));
        QCOMPARE(json(changed.first()).value(u"option_category_ids"_s).toArray(), (QJsonArray{22, 21}));
        // The whole expression is evaluated again on each try, so the row is looked up afresh
        // while the table takes in the new data and no old position is kept.
        QTRY_COMPARE(table->rows().at(table->rowIds().indexOf(QVariant(id))).value(table->columnIndex(u"price"_s)),
                     QVariant(u"349.90 TL"_s));

        // Hide it by the switch: the exact values, no image.
        clearMessages();
        // The switch sends its PUT to the same address as the price change, so without this the
        // count of 1 would already be met by the older request.
        panel_.server->clearLog();
        // Not the second half of a double click on the editor's save, which was pressed where the
        // switch may stand now.
        ClickOnce::setClock([] { return qint64(0); });
        // The fixed clock stays in force to the end of the test, and the guard takes it away even
        // when a failed check returns early, so it cannot reach other tests.
        auto restoreClock = qScopeGuard([] { ClickOnce::setClock({}); });
        QTest::mouseClick(page->shownSwitch(id), Qt::LeftButton);
        QTRY_COMPARE(sent("PUT", u"products/%1"_s.arg(id)).size(), 1);
        const QJsonObject hidden = json(sent("PUT", u"products/%1"_s.arg(id)).first());
        QCOMPARE(hidden.value(u"status"_s).toInt(), 0);
        // The switch sends the price along with the status, so this must be the edited 349.9 and
        // not the 340.5 first saved.
        QCOMPARE(hidden.value(u"price"_s).toDouble(), 349.9);
        QCOMPARE(hidden.value(u"title"_s).toString(), u"Kuzu Şiş"_s);
        QVERIFY(!hidden.contains(u"image_base64"_s));
        const int status = table->columnIndex(u"status"_s);
        QTRY_VERIFY(!table->rows().at(table->rowIds().indexOf(QVariant(id))).sortValue(status).toBool());
        QCOMPARE(page->imageState(id), ProductsManagementPage::ImageState::loaded);

        // A theme switch keeps the page, its search and sort.
        auto *search = page->findChild<QLineEdit *>(u"productManagementSearchField"_s);
        search->setText(u"şiş"_s);
        QTest::mouseClick(dashboard()->findChild<QToolButton *>(u"themeToggleButton"_s), Qt::LeftButton);
        QTRY_COMPARE(page->panelPalette().isDark(), true);
        // Comparing the pointer shows that the page was recoloured in place and not built anew.
        // The steps below go on using `page`, `table` and `search`, which would dangle otherwise.
        QCOMPARE(dashboard()->currentPage(), page);
        QCOMPARE(search->text(), u"şiş"_s);
        QVERIFY(!saveScreenshot(*panel_.app, 1000, u"products_page_dark_1000"_s).isEmpty());
        search->clear();

        // Reorder: the first to the end.
        clearMessages();
        panel_.server->clearLog();
        QTest::mouseClick(page->findChild<QPushButton *>(u"productOrderingButton"_s), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<OrderingDialog *>(card()));
        auto *dialog = qobject_cast<OrderingDialog *>(card());
        const QList<QVariant> before = dialog->order();
        // The table holds 21 products at this point, so a drag of thirty entries goes past the
        // last one and has to end in the last place.
        dragBy(dialog->dragHandle(0), 30 * (OrderingDialog::entryHeight + OrderingDialog::entrySpacing), 30);
        // The rest in their old order, then the former first: [a, b, c] becomes [b, c, a].
        QList<QVariant> expected = before.mid(1);
        expected << before.first();
        QCOMPARE(dialog->order(), expected);
        clickInCard(u"saveProductOrderingButton"_s);
        QTRY_COMPARE(message(), u"Ürün sıralaması güncellendi."_s);
        QJsonArray ids;
        for (const QVariant &v : expected)
            ids << v.toLongLong();
        // The whole body is compared, so an extra key fails as well as a wrong order, and the ids
        // have to be JSON numbers, not strings.
        QCOMPARE(json(sent("PUT", u"products/order"_s).first()), (QJsonObject{{u"ids"_s, ids}}));

        // Delete it.
        clearMessages();
        clickAction(page, id, ProductsManagementPage::RowAction::remove);
        QTRY_VERIFY(card() && card()->objectName() == u"productDeleteDialog"_s);
        clickInCard(u"confirmConfirmationButton"_s);
        QTRY_COMPARE(message(), u"Ürün başarıyla silindi."_s);
        // Back to the count from before the product was added.
        QTRY_COMPARE(table->rowCount(), 20);
        QCOMPARE(idWithTitle(*table, u"Kuzu Şiş"_s), -1);

        QVERIFY(!saveScreenshot(*panel_.app, 650, u"products_page_650"_s).isEmpty());
        panel_.app->resize(1000, 820);
        // The theme has not been switched back, so the editor of an existing product is now
        // pictured in dark colours. It is closed without saving, and no other card may remain.
        clickAction(page, 104, ProductsManagementPage::RowAction::edit);
        QTRY_VERIFY(card() && card()->objectName() == u"productEditorDialog"_s);
        QVERIFY(!saveScreenshot(*panel_.app, 1000, u"products_editor_dark_1000"_s).isEmpty());
        QVERIFY(!saveScreenshot(*panel_.app, 650, u"products_editor_dark_650"_s).isEmpty());
        clickInCard(u"closeProductEditorButton"_s);
        QTRY_VERIFY(!card());
    }
};

// The class with Q_OBJECT is declared in a source file and not in a header, so its generated moc
// code is included after it; without that the meta-object, through which QtTest finds the slots,
// would not be defined.
VELNORA_TEST_MAIN(TestProductsPageFlow)
#include "tst_products_page_flow.moc"
