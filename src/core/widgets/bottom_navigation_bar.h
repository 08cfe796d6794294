#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

namespace velnora {

// One destination of a bottom navigation bar: a symbol drawn from an icon font and a label.
struct BottomNavigationDestination {
    QString key;    // objectName of its button
    QString label;
    QString symbol; // the glyph, e.g. QChar(0xE8B0)
    QFont symbolFont;
};

// The colours of a bottom navigation bar.
struct BottomNavigationColors {
    QColor background{Qt::white};
    QColor text{0x2D, 0x34, 0x36};
    QColor muted{0x63, 0x6E, 0x72};
    // The selected symbol, and its indicator at 12 %; the symbol is drawn lighter (on a dark bar)
    // or darker where it would not stand 3:1 from its indicator.
    QColor selected{0x00, 0x10, 0xF7};
};

// A bar of destinations for narrow windows: one button a destination in equal widths; the
// selected one shows its symbol in the selected colour on a pill-shaped indicator and a
// semi-bold label. It only reports taps; the owner sets the selected index.
class BottomNavigationBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int defaultHeight = 68;
    static constexpr int labelPixelSize = 11;
    static constexpr int symbolPixelSize = 23;

    explicit BottomNavigationBar(QList<BottomNavigationDestination> destinations, QWidget *parent = nullptr);

    void setColors(const BottomNavigationColors &colors);
    const BottomNavigationColors &colors() const { return colors_; }

    void setSelectedIndex(int index);
    int selectedIndex() const { return selected_; }
    int count() const { return int(buttons_.size()); }
    QAbstractButton *button(int index) const { return buttons_.value(index); }

signals:
    void destinationSelected(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<BottomNavigationDestination> destinations_;
    QList<QAbstractButton *> buttons_;
    BottomNavigationColors colors_;
    int selected_ = 0;
};

} // namespace velnora
