#pragma once

#include "core/theme/panel_palette.h"
#include "core/widgets/panel_page.h"
#include "features/products/presentation/catalog_controller.h"
#include "features/products/domain/catalog_records.h"

#include <QCoroTask>
#include <QHash>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QPushButton;
class QStackedLayout;

namespace velnora {

class BulkPricesController;
class DataTable;
struct DataTableRow;
class ErrorRetryView;
class Spinner;

// A typed grid price: trimmed, every "," taken as ".", then an optional sign, digits with an
// optional fraction and an optional exponent; finite and not below 0. None otherwise.
std::optional<double> parseBulkPrice(const QString &text);

// The price field of one product × variant pair: the variant's title above the text, "TL" at its
// end, a red edge while its text is not a price. Its object name is the pair's key.
class BulkPriceField : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(bool invalid READ isMarked)
public:
    static constexpr int fieldWidth = 168;
    static constexpr int fieldHeight = 44;

    explicit BulkPriceField(QWidget *parent = nullptr);

    QString label() const { return label_; }
    void setLabel(const QString &label);
    bool isMarked() const { return marked_; }
    void setMarked(bool marked);
    void setColors(const QColor &label, const QColor &suffix);
    // Tab and Shift+Tab go to this handler first; true when it moved the focus.
    std::function<bool(BulkPriceField *field, bool next)> tabHandler;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString label_;
    bool marked_ = false;
    QColor labelColor_;
    QColor suffixColor_;
};

// The "Toplu Fiyat Düzenle" page: one row per product of the controller's grid with a price field
// for every variant of its category; the edited prices are drafts of the page until it saves them
// all at once. Only the rows in view (and the row holding the focus) carry live fields: drafts,
// typed texts and marks live in the page by key, so a row scrolled away and back shows what was
// typed. The drafts are refilled from the controller only when its grid was replaced (a load or a
// save that succeeded).
class BulkPricePage : public PanelPage {
    Q_OBJECT
public:
    BulkPricePage(const PanelPalette &palette, std::function<void()> onBackToProducts,
                  BulkPricesController *controller, QWidget *parent = nullptr);
    ~BulkPricePage() override;

    // Recolours the page in place; drafts, typed texts, sort and scroll stay.
    void setPanelPalette(const PanelPalette &palette) override;
    const PanelPalette &panelPalette() const { return palette_; }
    // Follows another controller (or none) and refills the drafts from it; the same one changes nothing.
    void setController(BulkPricesController *controller);
    BulkPricesController *controller() const { return controller_; }

    // "product:variant", e.g. "12:3".
    static QString draftKey(qint64 productId, qint64 variantId);
    // The edited price of every pair of the grid, by key.
    const QHash<QString, double> &drafts() const { return drafts_; }
    // The text the pair's field shows (typed, else its draft with two decimals).
    QString fieldText(const QString &key) const;
    // Whether the pair's text is not a price.
    bool isMarked(const QString &key) const { return marked_.contains(key); }
    // The live field of a pair; none while its row is out of view.
    BulkPriceField *priceField(const QString &key) const;
    // Scrolls the pair's row into view and gives its field (none for an unknown pair).
    BulkPriceField *revealPriceField(const QString &key);
    // How many live price fields the page holds now.
    int liveFieldCount() const;
    DataTable *table() const { return table_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct GridRow {
        qint64 productId = 0;
        QList<BulkPriceVariant> variants;
    };
    struct LiveRow {
        QWidget *cell = nullptr;
        QList<BulkPriceField *> fields;
        qint64 productId = -1;
    };

    QList<BulkPriceVariant> variantsFor(const BulkPriceProduct &product) const;
    void syncDrafts();
    bool gridReplaced() const;
    void onControllerChanged();
    void rebuild();
    int priceContentWidth(const DataTableRow &row) const;
    bool updatePriceWidthCap();
    void applyRowHeights();
    int rowHeight(int variantCount, int cellWidth) const;
    QRect fieldRect(int index, int count, const QSize &cell) const;
    void layoutLiveRows();
    void bindRow(LiveRow &live, const GridRow &row, bool force);
    void releaseRow(LiveRow *live);
    LiveRow *takeRow();
    void onFieldEdited(BulkPriceField *field, const QString &text);
    bool moveFocus(BulkPriceField *from, bool next);
    void updateSaveButton();
    void applyPalette();
    void showMessage(const QString &text);
    QCoro::Task<void> save();

    PanelPalette palette_;
    std::function<void()> onBackToProducts_;
    QPointer<BulkPricesController> controller_;

    QHash<QString, double> drafts_;
    QHash<QString, QString> texts_; // what was typed since the last refill
    QSet<QString> marked_;
    // The grid the drafts were last filled from (shared with the controller's lists).
    QList<BulkPriceProduct> syncedProducts_;
    QList<BulkPriceVariant> syncedVariants_;
    CatalogLoadStatus seenStatus_ = CatalogLoadStatus::initial;
    QHash<qint64, GridRow> gridRows_; // by product id
    bool fieldsRebindNeeded_ = false;
    int maxVariantCount_ = 0;
    int textColumnsWidth_ = 0;            // natural widths of "Ürün" and "Kategori"
    int priceWidthCap_ = 1 << 20;         // the widest the price column's content may ask for

    QPushButton *backButton_ = nullptr;
    QWidget *card_ = nullptr;
    QStackedLayout *stack_ = nullptr;
    QWidget *progressPane_ = nullptr;
    Spinner *spinner_ = nullptr;
    ErrorRetryView *errorView_ = nullptr;
    QWidget *contentPane_ = nullptr;
    DataTable *table_ = nullptr;
    QPushButton *saveButton_ = nullptr;
    Spinner *saveSpinner_ = nullptr;

    QHash<qint64, LiveRow *> live_; // by product id
    QList<LiveRow *> pool_;
};

} // namespace velnora
