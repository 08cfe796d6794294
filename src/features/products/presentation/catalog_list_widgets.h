#pragma once

#include "core/theme/panel_palette.h"
#include "core/widgets/data_table.h"

#include <QCoroTask>
#include <QFrame>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QLabel;
class QPainter;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace velnora {

class ModalOverlay;

// The pieces the catalogue's list pages share: texts, the status badge, the row actions, the
// error line, the header buttons and the editor dialog card.

// Money of the catalogue: two decimals, a point, no grouping, then " TL" ("12.50 TL").
QString catalogMoneyText(double amount);
// A price as an editor shows it: "12.50".
QString catalogPriceText(double amount);
// A typed price: trimmed, every "," taken as ".", a finite number (negative ones too); none otherwise.
std::optional<double> parseCatalogPrice(const QString &text);

// "Gösterilen 1 ile <shown> · toplam <total> kayıt", or "Kayıt bulunamadı" when nothing is shown.
QString catalogFooterText(int shown, int total);

// "Göster" for a shown entry, "Gizle" for a hidden one.
QString catalogStatusText(bool isActive);
// Paints a status badge for a cell whose value is catalogStatusText: green for "Göster", red
// otherwise, on a light tint of the same colour.
void paintCatalogStatusBadge(QPainter &painter, const DataTableCell &cell);

inline constexpr QRgb catalogGreen = 0xFF00B884;
inline constexpr QRgb catalogRed = 0xFFE3342F;
inline constexpr int catalogSearchFieldWidth = 430;

// An edit button ("Düzenle", objectName "catalogEditButton") and a red delete button ("Sil",
// "catalogDeleteButton") for a right-aligned table cell, acting on the row of `key`. The actions
// run queued on `receiver`, so that a table rebuilt by them does not delete the button while it is
// still being clicked.
QWidget *catalogRowActions(const PanelPalette &palette, QObject *receiver, qint64 key,
                           std::function<void(qint64)> edit, std::function<void(qint64)> remove, QWidget *parent);
// Lets `table` reuse the catalogRowActions() of its `column` for other rows, pointed at theirs.
void reuseCatalogRowActions(DataTable *table, int column);

// A header button in the table pages' filled or outlined style, with an optional Material symbol.
QPushButton *catalogHeaderButton(const QString &objectName, const QString &text, char32_t symbol, bool filled,
                                 QWidget *parent = nullptr);

// Recolours a header button: its style stays, a filled one gets an edge on a dark page.
void setCatalogHeaderButtonPalette(QPushButton *button, const PanelPalette &palette);

// The red error text of a failed load with a "Tekrar Dene" text button; as a panel it stands on a
// light red tint over the full width.
class CatalogErrorLine : public QFrame {
    Q_OBJECT
public:
    CatalogErrorLine(const PanelPalette &palette, bool asPanel, QWidget *parent = nullptr);
    void setMessage(const QString &message);
    QString message() const;
    void setPanelPalette(const PanelPalette &palette);
    QPushButton *retryButton() const { return retry_; }

signals:
    void retryRequested();

private:
    void applyPalette();

    PanelPalette palette_;
    bool asPanel_;
    QLabel *text_ = nullptr;
    QPushButton *retry_ = nullptr;
};

// The card of an editor or confirmation dialog: a title, content that scrolls when tall, and the
// actions stacked over the full width. Narrower windows narrow it.
class CatalogDialogCard : public QFrame {
    Q_OBJECT
public:
    CatalogDialogCard(const PanelPalette &palette, const QString &objectName, const QString &title, int width,
                      QWidget *parent = nullptr);

    QSize sizeHint() const override;

    // Content, top to bottom.
    QLabel *addLabel(const QString &text);
    QLabel *addNote(const QString &text);
    void addField(QWidget *field, int spacingAfter = 16);
    QLineEdit *addLineEdit(const QString &objectName, const QString &text, const QString &hint = QString());
    QComboBox *addComboBox(const QString &objectName);
    // A "Göster" / "Gizle" choice, starting at `isActive`.
    QComboBox *addStatusChoice(const QString &objectName, bool isActive);
    // The actions under the content; `danger` fills the main one in red.
    QPushButton *addAction(const QString &objectName, const QString &text, bool filled, bool danger = false);

    QWidget *content() const { return content_; }
    QScrollArea *scrollArea() const { return scroll_; }

private:
    void styleInput(QWidget *input);

    PanelPalette palette_;
    int width_;
    QLabel *title_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *content_ = nullptr;
    QVBoxLayout *fields_ = nullptr;
    QVBoxLayout *actions_ = nullptr;
    QLabel *caption_ = nullptr; // the last caption, until the field it names follows
};

// Opens `card` on the overlay host of `context`, dismissible. The buttons named `closeName`
// answer false; `saveName` answers true when `accept` (if given) says so, else nothing happens.
ModalOverlay *openCatalogDialog(QWidget *context, CatalogDialogCard *card, const QString &closeName,
                                const QString &saveName, std::function<bool()> accept = {});

struct CatalogConfirmation {
    QString objectName;
    QString title;
    QString text;
    QString cancelText = QStringLiteral("Vazgeç");
    QString confirmText = QStringLiteral("Sil");
    int width = 430;
};

// A confirmation dialog: the cancel button ("cancelConfirmationButton") above the red confirm
// button ("confirmConfirmationButton"). True only for the confirm button; dismissing answers no.
QCoro::Task<bool> askCatalogConfirmation(QWidget *context, PanelPalette palette, CatalogConfirmation confirmation);

} // namespace velnora
