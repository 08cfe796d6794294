#pragma once

#include "core/theme/panel_palette.h"
#include "core/widgets/panel_page.h"
#include "features/orders/domain/order_preview.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class QBoxLayout;

namespace velnora {

class DataTable;
class ErrorRetryView;
class ReturnsController;
class SearchField;
class Spinner;

// "İadeler": returned, cancelled and unsupplied orders with platform chips, a search, a count, a
// sum and a sortable table (cards below a 700 window). It only reads.
class ReturnsPage : public PanelPage {
    Q_OBJECT
public:
    static constexpr int narrowWindowWidth = 700;
    static constexpr int tableWidth = 1380;

    ReturnsPage(const PanelPalette &palette, ReturnsController &controller, QWidget *parent = nullptr);

    void setPanelPalette(const PanelPalette &palette) override;

    // "İade", "Tedarik Edilemedi" or "İptal", from the platform's state word.
    static QString typeOf(const OrderPreview &order);
    // The cancellation reason, else the rejection reason, else the fixed text.
    static QString reasonOf(const OrderPreview &order);
    // The orders shown for a platform filter ("all" or a code) and a search text, unsorted.
    static QList<OrderPreview> shownOrders(const QList<OrderPreview> &orders, const QString &filter,
                                           const QString &search);

    QString filter() const { return filter_; }
    void setFilter(const QString &key);
    bool isNarrow() const { return narrow_; }
    DataTable *table() const { return table_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void restyle();
    void placeSummary();
    void fillRows(const QList<OrderPreview> &shown);
    void fillCards(const QList<OrderPreview> &shown);

    PanelPalette palette_;
    QPointer<ReturnsController> controller_;
    QString filter_ = QStringLiteral("all");
    bool narrow_ = false;
    QPointer<QWidget> watchedWindow_;

    QStackedLayout *stack_ = nullptr;
    Spinner *spinner_ = nullptr;
    ErrorRetryView *error_ = nullptr;
    QWidget *content_ = nullptr;
    QList<QPushButton *> chips_;
    SearchField *search_ = nullptr;
    QBoxLayout *topRow_ = nullptr;
    QWidget *summary_ = nullptr;
    QLabel *countValue_ = nullptr;
    QLabel *sumValue_ = nullptr;
    QList<QWidget *> summaryBoxes_;
    QWidget *rowsBox_ = nullptr;
    QStackedLayout *rowsStack_ = nullptr;
    DataTable *table_ = nullptr;
    QScrollArea *cards_ = nullptr;
    QLabel *empty_ = nullptr;
};

} // namespace velnora
