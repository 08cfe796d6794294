/*
 * Pins the nine colour roles of PanelPalette for the dark and the light theme. Each row holds the
 * expected colours of one theme, and the test builds a palette from the flag and compares the two
 * lists in one go.
 */
#include "core/theme/panel_palette.h"
#include "test_main.h"

#include <QtTest>

using namespace velnora;

class TestPanelPalette : public QObject {
    Q_OBJECT
private slots:
    void givesOneColumnPerTheme_data()
    {
        QTest::addColumn<bool>("isDark");
        QTest::addColumn<QList<QRgb>>("expected");
        // background, surface, border, text, mutedText, hover, selectedSurface, accent, hint
        QTest::newRow("dark") << true
                              << QList<QRgb>{0xFF1F1F1F, 0xFF141414, 0xFF333333, 0xFFFFFFFF, 0xFFFFFFFF,
                                             0xFF292929, 0xFF111314, 0xFFFFFFFF, 0xFFE7EBEE};
        QTest::newRow("light") << false
                               << QList<QRgb>{0xFFF0F3F5, 0xFFFFFFFF, 0xFFDFE6E9, 0xFF2D3436, 0xFF636E72,
                                              0xFFF7FAFC, 0xFFFFFFFF, 0xFF0010F7, 0xFFB2BEC3};
    }
    void givesOneColumnPerTheme()
    {
        QFETCH(bool, isDark);
        QFETCH(QList<QRgb>, expected);
        const PanelPalette palette(isDark);
        QCOMPARE(palette.isDark(), isDark);
        // The order has to match the expected lists, because roles are told apart by position
        // alone. rgba() includes the alpha, so a colour that is not fully opaque fails as well.
        const QList<QRgb> roles{palette.background().rgba(), palette.surface().rgba(), palette.border().rgba(),
                                palette.text().rgba(),       palette.mutedText().rgba(), palette.hover().rgba(),
                                palette.selectedSurface().rgba(), palette.accent().rgba(), palette.hint().rgba()};
        QCOMPARE(roles, expected);
    }
};

VELNORA_TEST_GUILESS_MAIN(TestPanelPalette)
#include "tst_panel_palette.moc"
