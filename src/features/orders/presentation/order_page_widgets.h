#pragma once

#include "core/theme/panel_palette.h"
#include "features/orders/domain/order_preview.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

class QPainter;
class QPushButton;

namespace velnora {

// Pieces the order pages share.
namespace orderui {

inline constexpr QRgb green = 0xFF12B886;
inline constexpr QRgb dark = 0xFF111314;
inline constexpr QRgb grey = 0xFF636E72;
inline constexpr QRgb amber = 0xFFF59F00;
inline constexpr char32_t deliverySymbol = 0xea72; // delivery scooter
inline constexpr char32_t receiptSymbol = 0xe8b0;
inline constexpr char32_t printSymbol = 0xe8ad;
inline constexpr char32_t cancelSymbol = 0xe5c9;
inline constexpr char32_t eyeSymbol = 0xe8f4;
inline constexpr char32_t chevronSymbol = 0xe5cc;

// The logo resource of a platform code (lower-cased first), or none.
std::optional<QString> platformLogoAsset(const QString &platformCode);

// Hides a replaced widget, clears its names (so lookups find its successor) and deletes it
// later: a widget inside it may be handling the event that replaced it.
void retire(QWidget *widget);

// `color` at `alpha` (0..1) over `base`, opaque.
QColor blend(const QColor &base, const QColor &color, qreal alpha);

QLabel *label(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);
// A label whose text can be selected and copied.
QLabel *selectableLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);
// A rounded badge: white (or `textColor`) text on `background`, with the border rule `border`
// (a dark fill on a dark card needs an edge to show its shape).
QLabel *badge(const QString &text, const QColor &background, QWidget *parent = nullptr,
              const QColor &textColor = Qt::white, int pixelSize = 12, const QString &border = QStringLiteral("none"));
// The tile of a platform: its logo in a square tinted with the platform colour, or the scooter.
QWidget *platformTile(const OrderPreview &order, int size, qreal tint, int radius, bool useLogo, QWidget *parent);

// Paints a badge at the left of `rect`, vertically centred.
void paintBadge(QPainter &painter, const QRect &rect, const QString &text, const QColor &background,
                const QColor &textColor = Qt::white);

// A bordered block with a title and label/value rows (labels `labelWidth` wide).
QFrame *infoSection(const QString &title, const QList<QPair<QString, QString>> &rows, const PanelPalette &palette,
                    int labelWidth, const QString &objectName, QWidget *parent = nullptr);

// The order lines as a plain grid: "Ürün" (left, the rest), "Adet" (centred), "Fiyat" (right).
struct ItemLine {
    QString description;
    int quantity;
    double amount;
};
QFrame *itemsGrid(const QList<ItemLine> &lines, const PanelPalette &palette, int quantityWidth, int priceWidth,
                  QWidget *parent = nullptr);

// An outlined or filled action button of the order pages.
QPushButton *actionButton(const QString &text, char32_t symbol, const QColor &fill, const QColor &ink,
                          const QColor &border, const QString &objectName, QWidget *parent = nullptr);

// The calendar instant of a shown "dd.MM.yyyy HH:mm" text for sorting: split at every single
// separator or at runs of them; fewer than five parts give the epoch. Unreadable parts give year 0,
// month and day 1, hour and minute 0; an overflowing day or month carries forward.
QDateTime sortDate(const QString &text, bool splitAtRuns);

} // namespace orderui

// Two blocks side by side from `threshold` pixels of its own width, else one above the other.
class SwitchingRow : public QWidget {
    Q_OBJECT
public:
    SwitchingRow(QWidget *first, QWidget *second, int threshold, int spacing, QWidget *parent = nullptr);
    bool isSideBySide() const { return layout_->direction() == QBoxLayout::LeftToRight; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QBoxLayout *layout_;
    QWidget *first_;
    QWidget *second_;
    int threshold_;
};

} // namespace velnora
