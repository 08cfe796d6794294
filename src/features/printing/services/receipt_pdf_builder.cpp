/*
 * Turns the data of a table or online order into a one-column receipt PDF. A template builds a
 * list of unbreakable items for a given width and font scale, paginate gives each item a page and
 * a top, and the same list serves both for counting pages and for painting. Without a printer
 * format the page height is searched until the receipt fits one page; with one, the receipt flows
 * over pages of the printer's height. Fonts and images come from a single load per process, which
 * has no lock, so jobs and page counts must be started from one thread. Only the final painting
 * runs on a pool thread.
 */
#include "features/printing/services/receipt_pdf_builder.h"

#include "features/printing/domain/print_errors.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <QtConcurrent>

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace velnora {

namespace {

const QString invalidFormatText =
    QStringLiteral("Yazıcı geçerli bir baskı alanı bildirmedi. Kağıt ayarlarını kontrol edin.");
const QString tooSmallText = QStringLiteral(
    "Yazıcının baskı alanı fiş için çok küçük. Kağıt boyutunu ve kenar boşluklarını kontrol edin.");
const QString tooLongText = QStringLiteral("Fiş 3000 mm sınırını aşıyor. Siparişi bölmeden yazdırmak mümkün değil.");

// Both constants are in points. The column width is a minimum that does not grow with the font
// scale, while the body size is multiplied by it in FlowBuilder::font.
constexpr double amountColumnWidth = 55;
constexpr double bodySize = 8;

// ---------------------------------------------------------------------------------------------
// Assets, loaded once per process; a failed load stays failed.

struct ReceiptAssets {
    QFont regular; // Poppins SemiBold: the base font
    QFont bold;    // Poppins Bold
    // Images are kept as QImage because they are painted on a pool thread, where QPixmap is not
    // generally usable.
    QImage logo;
    QHash<QString, QImage> platformLogos; // by lower-case code
};

// Registers the font data with the application and selects the face by family name plus weight,
// since the family name alone does not say which weight is meant. Throws when the file cannot be
// read or yields no family.
QFont loadFont(const QString &path, QFont::Weight weight)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Fiş yazı tipi okunamadı: %1").arg(path).toStdString());
    const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (id < 0 || families.isEmpty())
        throw std::runtime_error(QStringLiteral("Fiş yazı tipi yüklenemedi: %1").arg(path).toStdString());
    QFont font(families.first());
    font.setWeight(weight);
    // Without font merging, a character the font lacks is not borrowed from another installed
    // font, so the result does not depend on the fonts of the machine.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::NoFontMerging));
    // Hinting would round glyph shapes and advances to the pixel grid, which is coarse at 72 dots
    // to the inch; unhinted text keeps the widths used for line breaking true in the PDF.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

QImage loadImage(const QString &path)
{
    QImage image(path);
    if (image.isNull())
        throw std::runtime_error(QStringLiteral("Fiş görseli yüklenemedi: %1").arg(path).toStdString());
    return image;
}

// Any missing font or image throws and drops the whole set, so a ReceiptAssets that is handed out
// has all its fonts and logos.
std::shared_ptr<const ReceiptAssets> loadAssetsNow()
{
    auto assets = std::make_shared<ReceiptAssets>();
    assets->regular = loadFont(QStringLiteral(":/assets/fonts/Poppins-SemiBold.ttf"), QFont::DemiBold);
    assets->bold = loadFont(QStringLiteral(":/assets/fonts/Poppins-Bold.ttf"), QFont::Bold);
    assets->logo = loadImage(QStringLiteral(":/assets/branding/velnora_logo_dark.png"));
    for (const char *code : {"trendyol", "getir", "yemeksepeti", "migros"}) {
        const QString key = QString::fromLatin1(code);
        assets->platformLogos.insert(key, loadImage(QStringLiteral(":/assets/platforms/%1.png").arg(key)));
    }
    return assets;
}

// Once `started` is set, exactly one of `assets` and `failure` is filled, because both are written
// within the same call of receiptAssets.
struct AssetLoad {
    bool started = false;
    std::shared_ptr<const ReceiptAssets> assets;
    std::exception_ptr failure;
};

AssetLoad &assetLoad()
{
    static AssetLoad load;
    return load;
}

// Every build takes the one load of the process; it completes within the first call, on the event
// loop, so no build can see it pending.
std::shared_ptr<const ReceiptAssets> receiptAssets()
{
    AssetLoad &load = assetLoad();
    if (!load.started) {
        // Set before the attempt, so that a load that throws is not tried again by the next
        // receipt.
        load.started = true;
        try {
            load.assets = loadAssetsNow();
        } catch (...) {
            load.failure = std::current_exception();
        }
    }
    // Every later call rethrows the stored exception, so each receipt fails with the text that
    // names the asset.
    if (load.failure)
        std::rethrow_exception(load.failure);
    return load.assets;
}

// ---------------------------------------------------------------------------------------------
// Measuring: a paint device of 72 dots to the inch, so one unit is one point.

class PointDevice : public QPaintDevice {
public:
    // There is no engine because nothing is painted on this device; it only tells QTextLayout
    // which resolution to measure fonts at.
    QPaintEngine *paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 72;
        // A nominal size, far larger than a receipt is wide; text is broken by the line widths set
        // in layoutText, not by the device.
        case PdmWidth:
        case PdmHeight:
            return 100000;
        case PdmWidthMM:
        case PdmHeightMM:
            return int(100000 / pointsPerMillimetre);
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }
};

// One device per thread, as text is laid out on the calling thread while pages are counted and on
// a pool thread for the final rendering.
PointDevice &pointDevice()
{
    thread_local PointDevice device;
    return device;
}

// One unbreakable piece of the flow: a height and how to paint it at a top-left corner.
struct FlowItem {
    double height = 0;
    // Left null for blank space. The item outlives the FlowBuilder that made it, so the callable
    // must own what it draws: shared layouts, images and numbers, never the builder's members.
    std::function<void(QPainter &, QPointF)> paint;
};

using TextLayoutPtr = std::shared_ptr<QTextLayout>;

// A paragraph laid out within `width`; forced line breaks come from line feeds. An unwrapped
// text stays on one line (money), aligned within `width`.
TextLayoutPtr layoutText(const QString &text, const QFont &font, double width, Qt::Alignment alignment,
                         bool wrap = true)
{
    QString prepared = text;
    // The pair is replaced first; otherwise its two characters would each become a line break and
    // leave an empty line between.
    prepared.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    prepared.replace(u'\r', u'\n');
    // QTextLayout does not break at a line feed, but it does at the Unicode line separator.
    prepared.replace(u'\n', QChar::LineSeparator);
    auto layout = std::make_shared<QTextLayout>(prepared, font, &pointDevice());
    QTextOption option(alignment);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->beginLayout();
    double y = 0;
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1.0, width));
        // Each line remembers its top within the paragraph. Drawing a line adds this position
        // again, which is why the painters below subtract line.y().
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

// The block list of one rendering, built afresh each time.
class FlowBuilder {
public:
    FlowBuilder(const ReceiptAssets &assets, double contentWidth, double scale)
        : assets_(assets), width_(contentWidth), scale_(scale) {}

    // Empties the builder, so it is the last call made on it.
    std::vector<FlowItem> take() { return std::move(items_); }

    // The amount column of the item header and the item lines: 55 points, or as wide as the
    // widest line amount when that is wider, so that no amount breaks and the columns line up.
    void fitAmountColumn(const QList<ReceiptLine> &lines)
    {
        const QFont plain = font(false, bodySize);
        amountColumn_ = amountColumnWidth;
        // Measures the same money text in the same plain font that receiptLine prints. With a
        // widest amount of 61.2 points the column becomes 62; with 40 it stays at 55.
        for (const ReceiptLine &line : lines)
            amountColumn_ = std::max(amountColumn_, naturalWidth(ReceiptPdfBuilder::money(line.amount), plain));
        // The column never exceeds the content width, or its left edge would fall outside the
        // printable area.
        amountColumn_ = std::min(amountColumn_, width_);
    }

    // The only place where the font scale enters: text grows with it, while gaps, rules and logo
    // boxes keep their size in points.
    QFont font(bool boldFace, double size) const
    {
        QFont font = boldFace ? assets_.bold : assets_.regular;
        font.setPointSizeF(size * scale_);
        return font;
    }

    // Blank space is an ordinary item, so it counts towards the page height and is kept even when
    // it lands at the top of a page.
    void space(double height)
    {
        if (height > 0)
            items_.push_back({height, nullptr});
    }

    // Body text at 8 points, left-aligned, wrapped; optionally indented.
    void text(const QString &text, bool bold, double indent = 0)
    {
        paragraph(text, font(bold, bodySize), Qt::AlignLeft, indent);
    }

    void center(const QString &text, double size, bool boldFace)
    {
        paragraph(text, font(boldFace, size), Qt::AlignHCenter, 0);
    }

    void sectionGap(bool compact) { space(compact ? 3 : 6); }

    void rule()
    {
        const double width = width_;
        items_.push_back({7, [width](QPainter &painter, QPointF at) {
                              QPen pen(Qt::black, 0.7);
                              pen.setCapStyle(Qt::FlatCap);
                              // Qt counts dash lengths in pen widths, so dividing by 0.7 gives
                              // dashes and gaps of 3 points. The flat cap matters here, as the
                              // default square cap would lengthen each dash and shrink the gaps.
                              pen.setDashPattern({3 / 0.7, 3 / 0.7});
                              painter.setPen(pen);
                              // The middle of the 7-point item, leaving equal room above and below
                              // the line.
                              const double y = at.y() + 3.5;
                              painter.drawLine(QPointF(at.x(), y), QPointF(at.x() + width, y));
                          }});
    }

    void centeredLogo()
    {
        const QImage logo = assets_.logo;
        const double width = width_;
        items_.push_back({30, [logo, width](QPainter &painter, QPointF at) {
                              const QRectF box(at.x() + (width - 94) / 2, at.y(), 94, 30);
                              drawFitted(painter, logo, box);
                          }});
    }

    // Column titles between two solid lines, kept as one item so that a page break cannot part the
    // lines from the text. It reads the amount column, so fitAmountColumn has to run first.
    void itemHeader()
    {
        const QFont bold = font(true, bodySize);
        const double width = width_;
        const double column = amountColumn_;
        const TextLayoutPtr left = layoutText(QStringLiteral("Ürün"), bold, std::max(1.0, width - column), Qt::AlignLeft);
        const TextLayoutPtr right = layoutText(QStringLiteral("Tutar"), bold, column, Qt::AlignRight);
        const double rowHeight = std::max(left->boundingRect().height(), right->boundingRect().height());
        const double height = 2 + 0.5 + 2 + rowHeight + 2 + 0.5 + 2;
        items_.push_back({height, [=](QPainter &painter, QPointF at) {
                              QPen pen(Qt::black, 0.5);
                              pen.setCapStyle(Qt::FlatCap);
                              painter.setPen(pen);
                              // A line is drawn around its centre, hence half the 0.5 pen width.
                              // With a text row of 12 the item is 21 high: lines at 2.25 and
                              // 18.75, text from 4.5 to 16.5.
                              const double top = at.y() + 2 + 0.25;
                              const double bottom = at.y() + height - 2 - 0.25;
                              painter.drawLine(QPointF(at.x(), top), QPointF(at.x() + width, top));
                              painter.drawLine(QPointF(at.x(), bottom), QPointF(at.x() + width, bottom));
                              const double rowTop = at.y() + 4.5;
                              const double leftY = rowTop + (rowHeight - left->boundingRect().height()) / 2;
                              const double rightY = rowTop + (rowHeight - right->boundingRect().height()) / 2;
                              painter.setPen(Qt::black);
                              left->draw(&painter, QPointF(at.x(), leftY));
                              right->draw(&painter, QPointF(at.x() + width - column, rightY));
                          }});
    }

    void receiptLines(const QList<ReceiptLine> &lines)
    {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                space(7.5);
            receiptLine(lines.at(i));
        }
    }

    // A total: the amount is measured first and never wraps, and the label wraps in what remains
    // less a 4-point gap. At a width of 200 and an amount of 48.6 wide, the label gets 147.4.
    void amount(const QString &label, double value, bool strong)
    {
        const QFont face = font(strong, bodySize);
        const TextLayoutPtr money = layoutText(ReceiptPdfBuilder::money(value), face, width_, Qt::AlignRight, false);
        const double moneyWidth = money->lineCount() > 0 ? money->lineAt(0).naturalTextWidth() : 0;
        const double labelWidth = std::max(1.0, width_ - moneyWidth - 4);
        const TextLayoutPtr left = layoutText(label, face, labelWidth, Qt::AlignLeft);
        // Both sides start at 0, because the amount was laid out right-aligned over the full width
        // and so already sits at the right edge.
        twoSided(left, 0, money, 0);
    }

    void twoColumn(const QString &left, const QString &right, bool bold)
    {
        const QFont face = font(bold, bodySize);
        // Two equal columns with 5 points between them: a width of 205 gives 100 each, the right
        // one starting at 105.
        const double column = (width_ - 5) / 2;
        twoSided(layoutText(left, face, column, Qt::AlignLeft), 0, layoutText(right, face, column, Qt::AlignRight),
                 width_ - column);
    }

    // The product logo on the left and the platform's on the right. A platform code without a logo
    // falls back to the platform name in capitals, and to an empty right side when the name is
    // empty too.
    void onlineLogos(const QString &platformCode, const QString &platformName)
    {
        // 152 is the sum of the two box widths, 94 and 58, and 4 the least gap between them. At a
        // width of 118 the factor is 0.75, giving 70.5 and 43.5, which with the gap fill the line.
        const double a = std::min(1.0, (width_ - 4) / 152);
        const double productWidth = 94 * a;
        const double platformWidth = 58 * a;
        const double width = width_;
        const QImage productLogo = assets_.logo;
        const QImage platformLogo = assets_.platformLogos.value(platformCode.toLower());
        TextLayoutPtr name;
        if (platformLogo.isNull() && !platformName.isEmpty())
            name = layoutText(platformName.toUpper(), font(true, bodySize), platformWidth, Qt::AlignRight);
        const double nameHeight = name ? name->boundingRect().height() : 0;
        // A long name can wrap to more than the 30 points of the logos; the row then grows and the
        // logo is centred in it.
        const double height = std::max(30.0, nameHeight);
        items_.push_back({height, [=](QPainter &painter, QPointF at) {
                              drawFitted(painter, productLogo,
                                         QRectF(at.x(), at.y() + (height - 30) / 2, productWidth, 30));
                              const double platformLeft = at.x() + width - platformWidth;
                              if (!platformLogo.isNull()) {
                                  drawFitted(painter, platformLogo,
                                             QRectF(platformLeft, at.y() + (height - 30) / 2, platformWidth, 30));
                              } else if (name) {
                                  painter.setPen(Qt::black);
                                  name->draw(&painter, QPointF(platformLeft, at.y() + (height - nameHeight) / 2));
                              }
                          }});
    }

private:
    // The width a text takes on one line, found by laying it out in a space too wide to matter. It
    // is rounded up so that a column of this width is not a fraction too narrow.
    static double naturalWidth(const QString &text, const QFont &face)
    {
        const TextLayoutPtr layout = layoutText(text, face, 1e6, Qt::AlignLeft, false);
        return layout->lineCount() > 0 ? std::ceil(layout->lineAt(0).naturalTextWidth()) : 0;
    }

    static void drawFitted(QPainter &painter, const QImage &image, const QRectF &box)
    {
        if (image.isNull() || image.width() <= 0 || image.height() <= 0)
            return;
        // The smaller factor keeps the proportions and stays inside the box. An image of 300 by 60
        // in a box of 94 by 30 becomes 94 by 18.8, with 5.6 points free above and below.
        const double factor = std::min(box.width() / image.width(), box.height() / image.height());
        const QSizeF size(image.width() * factor, image.height() * factor);
        const QRectF target(box.x() + (box.width() - size.width()) / 2, box.y() + (box.height() - size.height()) / 2,
                            size.width(), size.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image);
    }

    // Every line of a paragraph becomes an item of its own, so a page can break between lines.
    void paragraph(const QString &text, const QFont &face, Qt::Alignment alignment, double indent)
    {
        const TextLayoutPtr layout = layoutText(text, face, width_ - indent, alignment);
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const double top = line.y();
            // The items of one paragraph share its layout, which lives until the last of them is
            // gone.
            items_.push_back({line.height(), [layout, i, top, indent](QPainter &painter, QPointF at) {
                                  painter.setPen(Qt::black);
                                  // Moves the layout up by the line's own top, so that this line
                                  // lands exactly at the item's corner whatever page it is on.
                                  layout->lineAt(i).draw(&painter, QPointF(at.x() + indent, at.y() - top));
                              }});
        }
    }

    // Two texts side by side, lines paired by index, the row's columns aligned at the top.
    void twoSided(const TextLayoutPtr &left, double leftX, const TextLayoutPtr &right, double rightX)
    {
        // The side with fewer lines stays empty in the remaining rows: a title of three lines
        // beside one amount gives three items, with the amount in the first.
        const int rows = std::max(left->lineCount(), right->lineCount());
        for (int i = 0; i < rows; ++i) {
            const double leftHeight = i < left->lineCount() ? left->lineAt(i).height() : 0;
            const double rightHeight = i < right->lineCount() ? right->lineAt(i).height() : 0;
            // The row takes the taller of its two lines, and the painter centres the lower one
            // within it.
            const double height = std::max(leftHeight, rightHeight);
            items_.push_back({height, [=](QPainter &painter, QPointF at) {
                                  painter.setPen(Qt::black);
                                  if (i < left->lineCount()) {
                                      const QTextLine line = left->lineAt(i);
                                      line.draw(&painter, QPointF(at.x() + leftX, at.y() - line.y() + (height - leftHeight) / 2));
                                  }
                                  if (i < right->lineCount()) {
                                      const QTextLine line = right->lineAt(i);
                                      line.draw(&painter,
                                                QPointF(at.x() + rightX, at.y() - line.y() + (height - rightHeight) / 2));
                                  }
                              }});
        }
    }

    // One ordered product: quantity, name and variant beside the amount, then the note and the
    // options indented below. Blank variants, notes and options leave no trace.
    void receiptLine(const ReceiptLine &line)
    {
        // Added to the 7.5 points that receiptLines puts between products, so neighbours are 9.5
        // apart, while the first one stands 2 below the header.
        space(2);
        QString title = QString::number(line.quantity) + QStringLiteral(" x ") + line.name;
        if (!line.variant.trimmed().isEmpty())
            title += QStringLiteral(" (") + line.variant + u')';
        const QFont plain = font(false, bodySize);
        const double column = amountColumn_;
        twoSided(layoutText(title, plain, std::max(1.0, width_ - column), Qt::AlignLeft), 0,
                 layoutText(ReceiptPdfBuilder::money(line.amount), plain, column, Qt::AlignRight, false),
                 width_ - column);
        if (!line.note.trimmed().isEmpty()) {
            space(1);
            text(QStringLiteral("Not: ") + line.note, false, 7);
        }
        // Blank options are filtered out before the heading is printed, so a list of nothing but
        // blanks does not leave a heading with no entries.
        QStringList shown;
        for (const QString &option : line.options) {
            if (!option.trimmed().isEmpty())
                shown.append(option);
        }
        if (!shown.isEmpty()) {
            space(1);
            text(QStringLiteral("Seçenekler:"), false, 7);
            for (const QString &option : shown)
                text(QStringLiteral("- ") + option, false, 13);
        }
    }

    // Only a reference, so the assets must outlive the builder; the items copy the images they
    // need and do not depend on it.
    const ReceiptAssets &assets_;
    double width_;
    double scale_;
    double amountColumn_ = amountColumnWidth;
    std::vector<FlowItem> items_;
};

using Template = std::function<std::vector<FlowItem>(const ReceiptAssets &, double contentWidth, double scale)>;

// The content depends on the data, width and scale alone, never on the page height. The height
// search relies on that, since it builds this list again for every height it tries and once more
// for painting.
std::vector<FlowItem> tableBlocks(const TableReceiptData &data, const ReceiptAssets &assets, double width, double scale)
{
    FlowBuilder flow(assets, width, scale);
    flow.centeredLogo();
    flow.sectionGap(true);
    flow.center(data.businessName, 10, true);
    flow.center(data.dateText, 8, false);
    flow.sectionGap(false);
    flow.rule();
    flow.center(data.tableName, 18, true);
    flow.rule();
    if (!data.note.trimmed().isEmpty()) {
        flow.sectionGap(true);
        flow.text(QStringLiteral("Sipariş Notu"), true);
        flow.text(data.note.trimmed(), false);
        flow.sectionGap(true);
    }
    flow.sectionGap(true);
    flow.text(QStringLiteral("Ürünler"), true);
    // Must come before itemHeader and receiptLines, which both read the column width it sets;
    // otherwise titles and amounts would use the 55-point default.
    flow.fitAmountColumn(data.lines);
    flow.itemHeader();
    flow.receiptLines(data.lines);
    flow.rule();
    flow.amount(QStringLiteral("Ara Toplam"), data.subtotal, false);
    flow.sectionGap(true);
    flow.amount(QStringLiteral("Toplam"), data.total, true);
    return flow.take();
}

std::vector<FlowItem> onlineBlocks(const OnlineReceiptData &data, const ReceiptAssets &assets, double width, double scale)
{
    FlowBuilder flow(assets, width, scale);
    flow.onlineLogos(data.platformCode, data.platformName);
    flow.sectionGap(true);
    flow.center(data.businessName, 10, true);
    flow.center(data.platformName, 8, false);
    flow.sectionGap(false);
    flow.rule();
    flow.center(QStringLiteral("#") + data.orderCode, 18, true);
    flow.rule();
    flow.text(data.dateText, false);
    flow.sectionGap(false);
    flow.twoColumn(QStringLiteral("Müşteri:"), QStringLiteral("Sipariş No:"), true);
    flow.twoColumn(data.customerName, data.orderNumber, false);
    // A lone dash stands for no phone number and is skipped like an empty one.
    const QString phone = data.phone.trimmed();
    if (!phone.isEmpty() && phone != QLatin1String("-"))
        flow.text(data.phone, false);
    flow.sectionGap(false);
    flow.text(QStringLiteral("Müşteri Notu"), true);
    // Unlike the table receipt, which drops the section, an online receipt states that there is no
    // note.
    flow.text(data.note.trimmed().isEmpty() ? QStringLiteral("Yok") : data.note, false);
    flow.sectionGap(false);
    flow.text(QStringLiteral("Teslimat Tipi"), true);
    flow.text(data.deliveryText, false);
    flow.rule();
    flow.text(QStringLiteral("Sipariş"), true);
    flow.fitAmountColumn(data.lines);
    flow.itemHeader();
    flow.receiptLines(data.lines);
    flow.rule();
    flow.amount(QStringLiteral("Toplam"), data.total, true);
    return flow.take();
}

// Where each item goes: its page and its top within the content area.
struct Placement {
    int page = 0;
    double top = 0;
};

// Items fill a page top to bottom and move to the next page when they do not fit. Every item is
// far shorter than the smallest printable area, so this greedy flow uses the fewest pages there
// are for a height, and a taller page never needs more.
int paginate(const std::vector<FlowItem> &items, double contentHeight, std::vector<Placement> *placements = nullptr)
{
    // Absorbs rounding in the running sum, so that items which exactly fill a page are not pushed
    // to the next one.
    constexpr double tolerance = 1e-6;
    int page = 0;
    double y = 0;
    for (const FlowItem &item : items) {
        // With a content height of 100, items of 60 and 50 go to pages 0 and 1, as 110 does not
        // fit. An item already at the top of a page stays there, since moving it would only leave
        // an empty page.
        if (y > 0 && y + item.height > contentHeight + tolerance) {
            ++page;
            y = 0;
        }
        if (placements)
            placements->push_back({page, y});
        y += item.height;
        // The content height must be above zero for this loop to end. An item of 250 on pages of
        // 100 moves the flow on by two pages and leaves y at 50, where the next item starts.
        while (y > contentHeight + tolerance) { // an item taller than a page runs over
            ++page;
            y -= contentHeight;
        }
    }
    // An empty list still counts as one page.
    return page + 1;
}

// Lays the whole receipt out anew and discards it, so a count costs as much layout work as a
// rendering without the painting.
int countPages(const Template &blocks, const ReceiptAssets &assets, const PageFormat &format, double scale)
{
    return paginate(blocks(assets, format.contentWidth(), scale), format.contentHeight());
}

struct RenderResult {
    QByteArray bytes;
    int pageCount = 0;
    // Empty on success. Carries a failure back from the pool thread as text, which buildJob then
    // throws.
    QString error;
};

// The final rendering: the block list laid out again and painted into a PDF document.
RenderResult renderPdf(const Template &blocks, const ReceiptAssets &assets, const PageFormat &format, double scale,
                       const QString &title)
{
    RenderResult result;
    const std::vector<FlowItem> items = blocks(assets, format.contentWidth(), scale);
    std::vector<Placement> placements;
    result.pageCount = paginate(items, format.contentHeight(), &placements);

    QBuffer buffer(&result.bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Makes one painter unit one point, the same as PointDevice, so measured positions can be used
    // for painting unchanged.
    writer.setResolution(72);
    writer.setCreator(QStringLiteral("VELNORA"));
    writer.setTitle(title);
    // An exact match keeps the given size from being replaced by a standard paper size close to
    // it.
    const QPageSize size(QSizeF(format.width, format.height), QPageSize::Point, QString(), QPageSize::ExactMatch);
    // Zero margins put the painter's origin at the corner of the paper; the format's margins are
    // added to each item's position instead.
    writer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    QPainter painter;
    if (!painter.begin(&writer)) {
        result.error = QStringLiteral("PDF belgesi oluşturulamadı.");
        return result;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    int page = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        // Several pages may have to be started at once when the item before ran over more than
        // one.
        while (placements[i].page > page) {
            writer.newPage();
            ++page;
        }
        if (items[i].paint)
            items[i].paint(painter, QPointF(format.marginLeft, format.marginTop + placements[i].top));
    }
    while (page + 1 < result.pageCount) { // pages an oversize item ran over
        writer.newPage();
        ++page;
    }
    // Ending the painter completes the PDF in the buffer, so it has to come before the buffer is
    // closed and the bytes are returned.
    painter.end();
    buffer.close();
    return result;
}

// Settles the page format, counting pages on the calling thread where needed, then paints on a
// pool thread and resumes with the result. Parameters are taken by value because the coroutine
// uses them beyond the caller's call.
QCoro::Task<ReceiptPdfJob> buildJob(Template blocks, PrinterSettings settings, std::optional<PageFormat> printerFormat,
                                    QString title)
{
    const std::shared_ptr<const ReceiptAssets> assets = receiptAssets();
    const double fontScale = scale(settings.fontSize());
    PageFormat format = ReceiptPdfBuilder::layoutFormat(settings, printerFormat);
    if (printerFormat) {
        // layoutFormat caps the height at the paper of the settings; a taller page of the printer
        // is restored here, so the pages have the printer's height.
        if (printerFormat->height > format.height)
            format.height = printerFormat->height;
    } else {
        // A fixed copy for the counts: each trial changes only the height, while width and margins
        // stay as layoutFormat set them.
        const PageFormat base = format;
        format.height = ReceiptPdfBuilder::fittedHeight(base, [&](double height) {
            return countPages(blocks, *assets, base.withHeight(height), fontScale);
        });
    }
    // The callable and its future are named locals: g++ 12 mishandles temporaries with captures
    // inside a co_await expression.
    auto render = [blocks, assets, format, fontScale, title] {
        return renderPdf(blocks, *assets, format, fontScale, title);
    };
    // The callable owns copies of the template and format and a share of the assets, so the pool
    // thread reads nothing from this coroutine while it is suspended.
    QFuture<RenderResult> renderJob = QtConcurrent::run(std::move(render));
    RenderResult rendered = co_await renderJob;
    if (!rendered.error.isEmpty())
        throw ReceiptStateError(rendered.error);
    co_return ReceiptPdfJob{std::move(rendered.bytes), format, rendered.pageCount};
}

Template tableTemplate(TableReceiptData data)
{
    return [data = std::move(data)](const ReceiptAssets &assets, double width, double scale) {
        return tableBlocks(data, assets, width, scale);
    };
}

Template onlineTemplate(OnlineReceiptData data)
{
    return [data = std::move(data)](const ReceiptAssets &assets, double width, double scale) {
        return onlineBlocks(data, assets, width, scale);
    };
}

} // namespace

// The bare paper of the settings with no margins; layoutFormat adds those.
PageFormat ReceiptPdfBuilder::pageFormat(const PrinterSettings &settings)
{
    return PageFormat{millimetresToPoints(widthMm(settings.paperWidth())),
                      millimetresToPoints(heightMm(settings.paperWidth())), 0, 0, 0, 0};
}

// Combines the paper of the settings with the printer's page: the smaller size and the larger
// margin win on each side. Without a printer format the paper itself is used and all four margins
// are those of the settings.
PageFormat ReceiptPdfBuilder::layoutFormat(const PrinterSettings &settings, const std::optional<PageFormat> &printerFormat)
{
    const PageFormat given = printerFormat.value_or(pageFormat(settings));
    // Checked before any arithmetic, as a NaN or infinity would pass unnoticed through the minimum
    // and maximum below.
    for (double value : {given.width, given.height, given.marginTop, given.marginBottom, given.marginLeft,
                         given.marginRight}) {
        if (!std::isfinite(value))
            throw ReceiptStateError(invalidFormatText);
    }
    if (!(given.width > 0) || !(given.height > 0))
        throw ReceiptStateError(invalidFormatText);

    const PageFormat paper = pageFormat(settings);
    const double m = millimetresToPoints(millimeters(settings.margin()));
    PageFormat format;
    format.width = std::min(paper.width, given.width);
    format.height = std::min(paper.height, given.height);
    format.marginLeft = std::max(m, given.marginLeft);
    format.marginTop = std::max(m, given.marginTop);
    // The printer's right margin is measured from its own page edge, so it is shifted to the
    // narrower page. For a page 82 wide with margin 6 and paper 80 wide it becomes 4: the
    // printable edge stays at 76. The bottom works alike.
    format.marginRight = std::max(m, format.width - given.width + given.marginRight);
    format.marginBottom = std::max(m, format.height - given.height + given.marginBottom);
    // At least 28 by 50 mm must remain, which also gives paginate the positive content height it
    // needs.
    if (format.contentWidth() < millimetresToPoints(28) || format.contentHeight() < millimetresToPoints(50))
        throw ReceiptStateError(tooSmallText);
    return format;
}

// Finds a height at which the receipt takes one page: grow until it fits, then halve the interval
// between a low and a high bound. It needs a count that does not rise with the height, which
// paginate provides.
double ReceiptPdfBuilder::fittedHeight(const PageFormat &format, const std::function<int(double)> &pageCountAt)
{
    const double limit = millimetresToPoints(maximumLengthMm);
    // The shortest page considered: 60 mm, room for 45 mm of content between the margins, and 5 mm
    // more than the width so that the page stays portrait.
    double low = std::max({millimetresToPoints(60), format.marginTop + format.marginBottom + millimetresToPoints(45),
                           format.width + millimetresToPoints(5)});
    double high = format.height;
    int pages = pageCountAt(high);
    while (pages >= 2) {
        // Pages put end to end hold all the content, with the inner margins to spare: 3 pages at
        // 297 mm lead to a trial at 891 mm.
        const double next = pages * high;
        if (next > limit)
            throw ReceiptStateError(tooLongText);
        // The height just tried needed more than one page, so it becomes the new lower bound.
        low = high;
        high = next;
        pages = pageCountAt(high);
    }
    // Throughout the halving `high` is a height known to give one page, so the result is valid
    // after any number of steps; more steps only bring it closer to the shortest.
    for (int step = 0; step < halvingSteps; ++step) {
        const double mid = (low + high) / 2;
        if (pageCountAt(mid) == 1)
            high = mid;
        else
            low = mid;
    }
    // The allowance leaves a little room below the last line, but never takes the page beyond the
    // length limit.
    return std::min(high + millimetresToPoints(finalAllowanceMm), limit);
}

QCoro::Task<ReceiptPdfJob> ReceiptPdfBuilder::tableJob(TableReceiptData data, PrinterSettings settings,
                                                       std::optional<PageFormat> printerFormat)
{
    // Copied before the data is moved into the template on the next line; the order code becomes
    // the title of the PDF.
    const QString title = data.orderCode;
    Template blocks = tableTemplate(std::move(data));
    ReceiptPdfJob job = co_await buildJob(std::move(blocks), std::move(settings), printerFormat, title);
    co_return job;
}

QCoro::Task<ReceiptPdfJob> ReceiptPdfBuilder::onlineJob(OnlineReceiptData data, PrinterSettings settings,
                                                        std::optional<PageFormat> printerFormat)
{
    const QString title = data.orderCode;
    Template blocks = onlineTemplate(std::move(data));
    ReceiptPdfJob job = co_await buildJob(std::move(blocks), std::move(settings), printerFormat, title);
    co_return job;
}

// Counts pages for exactly the format given: it is not passed through layoutFormat, so its content
// area must already be positive. Nothing is painted and no pool thread is used.
QCoro::Task<int> ReceiptPdfBuilder::tablePageCount(TableReceiptData data, PrinterSettings settings, PageFormat format)
{
    const std::shared_ptr<const ReceiptAssets> assets = receiptAssets();
    const Template blocks = tableTemplate(std::move(data));
    co_return countPages(blocks, *assets, format, scale(settings.fontSize()));
}

QCoro::Task<int> ReceiptPdfBuilder::onlinePageCount(OnlineReceiptData data, PrinterSettings settings, PageFormat format)
{
    const std::shared_ptr<const ReceiptAssets> assets = receiptAssets();
    const Template blocks = onlineTemplate(std::move(data));
    co_return countPages(blocks, *assets, format, scale(settings.fontSize()));
}

// Formats an amount with two decimals and the currency, rounding on the exact value of the double:
// 0.125 gives 0.13 TL, but 2.675, stored slightly below that, gives 2.67 TL. NaN and infinity
// print as 0.00 TL.
QString ReceiptPdfBuilder::money(double amount)
{
    if (!std::isfinite(amount))
        amount = 0;
    // The exact decimal expansion of the double (glibc prints it exactly), rounded by hand: a third
    // decimal of 5 or more goes away from zero.
    static thread_local char buffer[1500];
    // A double has at most 1074 decimals, so 1100 show it without rounding. The largest has 309
    // digits before the point, 1410 characters in all, which the buffer holds.
    std::snprintf(buffer, sizeof buffer, "%.1100f", std::fabs(amount));
    const QByteArray text(buffer);
    const qsizetype point = text.indexOf('.');
    // The digits without the point, the last two being the decimals.
    QByteArray digits = text.left(point) + text.mid(point + 1, 2);
    if (text.size() > point + 3 && text.at(point + 3) >= '5') {
        // Carries the rounding leftwards through nines: 9.999 has the digits 999, which become
        // 000, and the 1 put in front makes 10.00.
        qsizetype i = digits.size() - 1;
        for (; i >= 0; --i) {
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                digits[i] = char(digits[i] + 1);
                break;
            }
        }
        if (i < 0)
            digits.prepend('1');
    }
    // Decided after rounding, so that -0.001 prints as 0.00 TL without a minus sign.
    const bool zero = digits.count('0') == digits.size();
    QString result = (amount < 0 && !zero) ? QStringLiteral("-") : QString();
    result += QString::fromLatin1(digits.left(digits.size() - 2)) + u'.' + QString::fromLatin1(digits.right(2));
    return result + QStringLiteral(" TL");
}

} // namespace velnora
