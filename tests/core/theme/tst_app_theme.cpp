/*
 * Checks that the theme reaches the screen: fonts, icon glyphs, cursors, field outlines and
 * tooltips. The light theme is applied to the application once at the start and stays for the
 * tests; those about the dark theme apply it to a window of their own or just inspect its values.
 * Most checks render something and count or compare pixels, because a missing glyph or an
 * overridden style shows there and not in a property. The widget tests wait until their window is
 * exposed before they look.
 */
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/theme/icon_font.h"
#include "core/theme/panel_style.h"
#include "pixel_colours.h"
#include "screenshot.h"
#include "test_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;

namespace {

// How many pixels of an image are not fully transparent.
int paintedPixels(const QImage &image)
{
    // Antialiased edge pixels count too, so the figure is meant for comparison with a threshold or
    // with another drawing of the same size.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return count;
}

// The tooltip window on screen, if one is shown.
QWidget *shownToolTip()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // QTipLabel is a private class of Qt, so it can be recognised only by its class name.
        if (top->inherits("QTipLabel") && top->isVisible())
            return top;
    }
    return nullptr;
}

// QToolTip::hideText() hides after a short delay. Hiding the window directly as well keeps this
// row's tip from being found by the next one.
void hideToolTipNow()
{
    QToolTip::hideText();
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->inherits("QTipLabel"))
            top->hide();
    }
}

} // namespace

class TestAppTheme : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AppTheme::light().apply(*qApp); }

    void registersTheResourceFonts()
    {
        const QStringList families = QFontDatabase::families();
        QVERIFY(families.contains(QStringLiteral("Poppins")));
        QVERIFY(families.contains(AppFonts::awesomeFamily()));
        QVERIFY(families.contains(AppFonts::materialFamily()));
        // QFontInfo reports the font really chosen after matching. QFont::family() would repeat
        // the requested name even if the font were missing.
        QCOMPARE(QFontInfo(qApp->font()).family(), QStringLiteral("Poppins"));
    }

    void drawsSymbolsByCodePoint_data()
    {
        QTest::addColumn<int>("kind"); // 0 regular, 1 solid, 2 material
        QTest::addColumn<uint>("codePoint");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("regular clock") << 0 << 0xf017u << true;
        QTest::newRow("solid house") << 1 << 0xf015u << true;
        QTest::newRow("solid right-from-bracket") << 1 << 0xf2f5u << true;
        QTest::newRow("material mail") << 2 << uint(MaterialSymbol::mail) << true;
        QTest::newRow("material visibility off") << 2 << uint(MaterialSymbol::visibilityOff) << true;
        QTest::newRow("material refresh") << 2 << uint(MaterialSymbol::refresh) << true;
    }
    void drawsSymbolsByCodePoint()
    {
        QFETCH(int, kind);
        QFETCH(uint, codePoint);
        QFETCH(bool, drawn);
        // The material symbols have functions of their own; the other two kinds differ only in the
        // IconStyle.
        const QPixmap pixmap = kind == 2 ? IconFont::materialPixmap(codePoint, 32, Qt::black)
                                         : IconFont::pixmap(kind == 1 ? IconStyle::solid : IconStyle::regular,
                                                            codePoint, 32, Qt::black);
        const int painted = paintedPixels(pixmap.toImage());
        // A blank drawing has 0 painted pixels. The threshold of 20, against 1024 for a full 32 by
        // 32 square, asks for more than stray specks.
        QCOMPARE(painted > 20, drawn);

        const QIcon icon = kind == 2 ? IconFont::materialIcon(codePoint, Qt::black)
                                     : IconFont::icon(kind == 1 ? IconStyle::solid : IconStyle::regular, codePoint,
                                                      Qt::black);
        // The same glyph by way of QIcon, at 24 by 24 and so with a lower threshold.
        QCOMPARE(paintedPixels(icon.pixmap(24, 24).toImage()) > 10, drawn);
    }

    // An icon's drawings are shared by every icon of the same look: after a black regular clock
    // was drawn, another colour, face, size or state still draws its own.
    void iconsOfOneGlyphKeepTheirOwnLooks_data()
    {
        QTest::addColumn<bool>("solid");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<int>("size");
        QTest::newRow("the same look") << false << QColor(Qt::black) << false << 24;
        QTest::newRow("another colour") << false << QColor(0xc62828) << false << 24;
        QTest::newRow("the solid face") << true << QColor(Qt::black) << false << 24;
        QTest::newRow("disabled") << false << QColor(Qt::black) << true << 24;
        QTest::newRow("another size") << false << QColor(Qt::black) << false << 40;
    }
    void iconsOfOneGlyphKeepTheirOwnLooks()
    {
        QFETCH(bool, solid);
        QFETCH(QColor, colour);
        QFETCH(bool, disabled);
        QFETCH(int, size);
        // Has to be drawn before the icon under test: it fills the shared drawings with the black
        // regular clock that a wrong match would return.
        const QImage first = IconFont::icon(IconStyle::regular, 0xf017, Qt::black).pixmap(24, 24).toImage();
        const QIcon icon = IconFont::icon(solid ? IconStyle::solid : IconStyle::regular, 0xf017, colour);
        // ARGB32 is not premultiplied, so a half transparent pixel still carries its full colour
        // for the comparison below.
        const QImage drawn = icon.pixmap(QSize(size, size), disabled ? QIcon::Disabled : QIcon::Normal)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        // The image is measured in device pixels: an icon of 24 on a screen with ratio 2 gives 48
        // by 48.
        QCOMPARE(drawn.size(), QSize(size, size) * drawn.devicePixelRatio());
        // Finds the most opaque pixel, which lies inside a stroke and not on its softened edge.
        // The start value is fully transparent, so a painted pixel replaces it.
        QRgb strongest = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (qAlpha(drawn.pixel(x, y)) > qAlpha(strongest))
                    strongest = drawn.pixel(x, y);
            }
        }
        // Both sides drop the alpha here, so colour and opacity are judged separately. A disabled
        // icon keeps its colour.
        QCOMPARE(QColor(strongest).rgb(), colour.rgb());
        // Disabled icons are drawn at 40 percent: 255 * 0.4 gives an alpha of 102.
        QCOMPARE(qAlpha(strongest), disabled ? qRound(255 * 0.4) : 255);
        // The solid clock covers more than the outlined one. At size 24 the regular face must
        // cover exactly as much as the first drawing, whatever its colour or state; size 40 has no
        // such partner.
        if (solid)
            QVERIFY(paintedPixels(drawn) > paintedPixels(first));
        else if (size == 24)
            QCOMPARE(paintedPixels(drawn), paintedPixels(first));
    }

    void solidAndRegularAreDifferentFaces()
    {
        // house-chimney-medical is in the free solid style only
        QVERIFY(QFontMetrics(IconFont::font(IconStyle::solid, 20)).inFontUcs4(0xf7f2));
        QVERIFY(!QFontMetrics(IconFont::font(IconStyle::regular, 20)).inFontUcs4(0xf7f2));
        QVERIFY(QFontMetrics(IconFont::materialFont(20)).inFontUcs4(MaterialSymbol::schedule));
        // The clock exists in both faces, so differing pixel counts show that two fonts are in use
        // and not one under two names.
        const QImage solid = IconFont::pixmap(IconStyle::solid, 0xf017, 48, Qt::black).toImage();
        const QImage regular = IconFont::pixmap(IconStyle::regular, 0xf017, 48, Qt::black).toImage();
        QVERIFY(paintedPixels(solid) > paintedPixels(regular));
    }

    void buttonsAndCheckBoxesGetTheHandCursor()
    {
        QWidget window;
        auto *button = new QPushButton(QStringLiteral("Giriş Yap"), &window);
        auto *box = new QCheckBox(&window);
        auto *field = new QLineEdit(&window);
        window.show();
        // Widgets are polished by the time they are shown, so the cursors are read after that.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(box->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(field->cursor().shape() != Qt::PointingHandCursor);
    }

    void invalidFieldsAreOutlinedInRed()
    {
        QLineEdit field;
        field.resize(240, 56);
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        // Grabs the field anew at each call and takes the middle of its top row, (120, 0) for a
        // width of 240, away from the rounded or joined corners.
        auto borderPixel = [&] { return field.grab().toImage().pixelColor(field.width() / 2, 0); };
        const QColor normal = borderPixel();
        // Set after the normal colour was taken, on a field already shown, so the restyling has to
        // take effect at once.
        AppTheme::setStyleHook(field, "invalid", true);
        const QColor invalid = borderPixel();
        QVERIFY2(invalid.red() > 180 && invalid.green() < 120, qPrintable(invalid.name()));
        // the field has the focus: outlined in the primary colour until it is marked invalid
        QVERIFY2(normal.blue() > normal.red() + 80, qPrintable(normal.name()));
    }

    // A tooltip is a window of the widget it explains; whatever style sheets that widget sits
    // under, its text reads on its box, in both themes.
    void tooltipTextContrastsWithItsBox_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("under");
        // Two themes with three surroundings each give six rows. The theme's name leads the row
        // name, which later also names the saved image.
        for (bool dark : {false, true}) {
            const char *theme = dark ? "dark" : "light";
            QTest::addRow("%s, icon button", theme) << dark << QString();
            QTest::addRow("%s, styled label", theme) << dark << QStringLiteral("label");
            QTest::addRow("%s, dialog with transparent labels", theme)
                << dark << QStringLiteral("QLabel { background: transparent; }");
        }
    }
    void tooltipTextContrastsWithItsBox()
    {
        QFETCH(bool, dark);
        QFETCH(QString, under);
        // As the dashboard does: the application light, the panel's subtree in its mode.
        QWidget window;
        (dark ? AppTheme::dark() : AppTheme::light()).apply(window);
        window.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&window);
        auto *card = new QWidget(&window);
        auto *cardLayout = new QVBoxLayout(card);
        layout->addWidget(card);
        QWidget *explained = nullptr;
        // "label" is a keyword for the styled label. Other values are a style sheet for the card,
        // and the empty one leaves the card unstyled.
        if (under == QStringLiteral("label")) {
            auto *label = new QLabel(QStringLiteral("Masa 4"), card);
            setLabelStyle(*label, panelFont(14), dark ? QColor(Qt::white) : QColor(0x2D, 0x34, 0x36));
            explained = label;
        } else {
            card->setStyleSheet(under);
            auto *button = new QToolButton(card);
            button->setIcon(IconFont::icon(IconStyle::solid, 0xf2f1, dark ? QColor(Qt::white) : QColor(Qt::black)));
            explained = button;
        }
        cardLayout->addWidget(explained);
        window.resize(320, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QToolTip::showText(explained->mapToGlobal(explained->rect().center()), QStringLiteral("Verileri yenile"),
                           explained);
        QWidget *tip = nullptr;
        // The inner parentheses hold an assignment: the macro polls until a tip is visible and
        // leaves the window in tip.
        QTRY_VERIFY((tip = shownToolTip()));
        const QImage shown = grabAsShown(*tip);
        // Hidden right after the grab and before the checks, so that a failing row leaves no tip
        // behind.
        hideToolTipNow();
        QVERIFY(!shown.isNull());
        // The row "dark, icon button" is saved as "tooltip_dark_icon_button".
        saveImage(shown, QStringLiteral("tooltip_") + QString::fromLatin1(QTest::currentDataTag()).remove(u',').replace(u' ', u'_'));
        const QColor box = groundColour(shown);
        const QColor text = inkColour(shown, box);
        const qreal ratio = contrastRatio(text, box);
        // 4.5 to 1 is the minimum contrast that WCAG level AA asks for normal text.
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("text %1 on box %2: contrast %3")
                                               .arg(text.name(), box.name()).arg(ratio, 0, 'f', 2)));
        // The theme's own tooltip box, whatever the explained widget's ground.
        QCOMPARE(box, (dark ? AppTheme::dark() : AppTheme::light()).toolTipBackground());
    }

    void darkThemeTurnsTextWhite()
    {
        const AppTheme dark = AppTheme::dark();
        QVERIFY(dark.isDark);
        QCOMPARE(dark.palette().color(QPalette::WindowText), QColor(Qt::white));
        QCOMPARE(dark.headline.color, QColor(Qt::white));
        QCOMPARE(dark.pageBackground, QColor(0x1F, 0x1F, 0x1F));
        QVERIFY(!AppTheme::light().isDark);
    }
};

VELNORA_TEST_MAIN(TestAppTheme)
#include "tst_app_theme.moc"
