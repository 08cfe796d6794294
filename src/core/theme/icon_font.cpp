/*
 * Turns icon font code points into text, fonts, pixmaps and icons. Pixmaps are drawn at once in a
 * fixed size and colour, while icons carry an engine that draws the glyph when a size is asked for
 * and shares the result through QPixmapCache. Both routes get their fonts from one helper, which
 * makes sure that the font files are registered first.
 */
#include "core/theme/icon_font.h"

#include "core/theme/app_fonts.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>

namespace velnora {

namespace {

// The style name is set only when given, which the Material font does without. Sizes below 1 are
// raised to 1, since QFont rejects a pixel size of zero or less.
QFont glyphFont(const QString &family, const QString &styleName, int weight, int pixelSize)
{
    AppFonts::ensureLoaded();
    QFont font(family);
    if (!styleName.isEmpty())
        font.setStyleName(styleName);
    font.setWeight(QFont::Weight(weight));
    font.setPixelSize(qMax(1, pixelSize));
    // A glyph missing from the icon font must not be borrowed from a text font.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferAntialias));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Paints one glyph centred in the requested rectangle, at the rectangle's height.
class GlyphIconEngine : public QIconEngine {
public:
    GlyphIconEngine(QFont font, QString text, QColor color)
        : font_(std::move(font)), text_(std::move(text)), color_(std::move(color))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        QFont font = font_;
        // The rectangle's height replaces whatever size the stored font had. The width is not
        // considered, so a glyph suits a rectangle at least as wide as it is high.
        font.setPixelSize(qMax(1, rect.height()));
        painter->setFont(font);
        QColor color = color_;
        // Multiplying keeps a translucent colour in proportion: an alpha of 0.5 becomes 0.2.
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.4);
        painter->setPen(color);
        painter->setRenderHint(QPainter::TextAntialiasing);
        painter->drawText(rect, Qt::AlignCenter, text_);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // Drawn once for each glyph, colour, look and size, then shared through the pixmap cache: the
    // buttons of a table's rows paint the same few icons at every frame.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // Everything that affects the drawing has to be in the key, or two different icons would
        // share one cached pixmap. The scale is included so that pixmaps for different pixel
        // densities stay apart.
        const QString key = QStringLiteral("velnora-glyph:%1:%2:%3:%4:%5:%6x%7@%8")
                                .arg(font_.key(), text_, QString::number(color_.rgba(), 16))
                                .arg(int(mode))
                                .arg(int(state))
                                .arg(size.width())
                                .arg(size.height())
                                .arg(scale);
        QPixmap pixmap;
        if (QPixmapCache::find(key, &pixmap))
            return pixmap;
        // The pixmap holds size times scale real pixels, while painting uses the unscaled
        // coordinates: 16x16 at scale 2 gives 32x32 pixels, painted as a 16x16 rectangle.
        pixmap = QPixmap(size * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        // Painting has to finish before the pixmap is shared with the cache.
        painter.end();
        QPixmapCache::insert(key, pixmap);
        return pixmap;
    }

    QIconEngine *clone() const override { return new GlyphIconEngine(font_, text_, color_); }

private:
    QFont font_;
    QString text_;
    QColor color_;
};

// Expects a font already set to pixelSize. The result is drawn afresh on each call, without the
// cache.
QPixmap glyphPixmap(const QFont &font, char32_t codePoint, int pixelSize, const QColor &color)
{
    // Without an application object the ratio is 1. At a ratio of 1.5, a 20 pixel glyph gets a
    // 30x30 pixmap.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(pixelSize, pixelSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, IconFont::glyph(codePoint));
    return pixmap;
}

} // namespace

QString IconFont::glyph(char32_t codePoint)
{
    // Converting from UCS-4 also handles code points above 0xFFFF, which take two QChars.
    return QString::fromUcs4(&codePoint, 1);
}

QFont IconFont::font(IconStyle style, int pixelSize)
{
    // Both styles share one family name, so the style name and weight select the font file.
    return style == IconStyle::solid
               ? glyphFont(AppFonts::awesomeFamily(), QStringLiteral("Solid"), QFont::Black, pixelSize)
               : glyphFont(AppFonts::awesomeFamily(), QStringLiteral("Regular"), QFont::Normal, pixelSize);
}

QFont IconFont::materialFont(int pixelSize)
{
    return glyphFont(AppFonts::materialFamily(), {}, QFont::Normal, pixelSize);
}

QPixmap IconFont::pixmap(IconStyle style, char32_t codePoint, int pixelSize, const QColor &color)
{
    return glyphPixmap(font(style, pixelSize), codePoint, pixelSize, color);
}

QIcon IconFont::icon(IconStyle style, char32_t codePoint, const QColor &color)
{
    // The 16 is only a starting size, which the engine replaces when painting. The QIcon owns the
    // engine.
    return QIcon(new GlyphIconEngine(font(style, 16), glyph(codePoint), color));
}

QPixmap IconFont::materialPixmap(char32_t symbol, int pixelSize, const QColor &color)
{
    return glyphPixmap(materialFont(pixelSize), symbol, pixelSize, color);
}

QIcon IconFont::materialIcon(char32_t symbol, const QColor &color)
{
    return QIcon(new GlyphIconEngine(materialFont(16), glyph(symbol), color));
}

} // namespace velnora
