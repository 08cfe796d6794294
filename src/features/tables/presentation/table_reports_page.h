#pragma once

#include "core/theme/panel_palette.h"
#include "core/widgets/panel_page.h"
#include "features/tables/domain/table_report.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class QWidget;

namespace velnora {

class DataTable;
class ErrorRetryView;
class OfflineFirstTicketsRepository;
class ReportScrollArea;
class SearchField;
class Spinner;
class TableReportsController;

// "Masa Yönetimi" / "Raporlar": the tables' sales report of a period chosen by chip or by two
// picked dates, as cards arranged by the page's width, with a revenue chart and a searchable,
// sortable product table. The page owns its controller and starts at "last_7".
class TableReportsPage : public PanelPage {
    Q_OBJECT
public:
    struct Period {
        QString value;
        QString label;
    };
    // The chips in their order; "custom" has none.
    static const QList<Period> &periods();
    static inline const QString customFilter = QStringLiteral("custom");
    static inline const QString emptyText = QStringLiteral("Veri bulunamadı.");

    // Width rules of the report column.
    static constexpr int pairBreakpoint = 820;
    static constexpr int fourSummariesBreakpoint = 1100;
    static constexpr int twoSummariesBreakpoint = 620;
    // How far the report view is dragged down past its top before it reloads.
    static constexpr int pullDistance = 72;

    TableReportsPage(const PanelPalette &palette, OfflineFirstTicketsRepository &repository,
                     QWidget *parent = nullptr);
    ~TableReportsPage() override;

    // Recolours the page in place; period, dates, search, sort and scrolling stay.
    void setPanelPalette(const PanelPalette &palette) override;

    TableReportsController &controller() const { return *controller_; }
    const QString &filter() const { return filter_; }
    int sortColumn() const { return sortColumn_; }
    bool isSortAscending() const { return sortAscending_; }
    // The product rows shown: searched by name and sorted.
    QList<ReportProduct> shownProducts() const;

    // The page's flows; each ends silently when the page goes meanwhile.
    QCoro::Task<void> selectFilter(QString filter);
    // Opens the date picker for "Başlangıç" (true) or "Bitiş" (false).
    QCoro::Task<void> selectDate(bool start);
    QCoro::Task<void> refresh();
    void sortBy(int column, bool ascending);

    // A calendar date as sent: the year with at least four digits, month and day with two.
    static QString isoDate(QDate date);
    // The date of an ISO-8601 date or date-time text; none when it does not read as one.
    static std::optional<QDate> readIsoDate(const QString &text);
    // The date the picker opens on for a field's text, held within its span.
    static QDate pickerStartDate(const QString &text, QDate today);
    static QDate firstPickableDate() { return QDate(2020, 1, 1); }
    // The revenue chart's bar height for a value when the largest value is `largest`.
    static double barHeight(double value, double largest);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<void> applyCustom();
    void changed();
    void rebuild();
    void rebuildCards(const TableReport &report);
    void refreshProducts();
    void applyPalette();
    QWidget *buildFilterCard();
    QWidget *buildProductsCard();
    QWidget *dateField(bool start);

    PanelPalette palette_;
    TableReportsController *controller_ = nullptr;
    QString filter_;
    int sortColumn_ = 1;
    bool sortAscending_ = false;
    std::optional<TableReport> shownReport_;

    QStackedLayout *stack_ = nullptr;
    QWidget *spinnerHost_ = nullptr;
    Spinner *spinner_ = nullptr;
    ErrorRetryView *error_ = nullptr;
    QWidget *blank_ = nullptr;
    ReportScrollArea *scroll_ = nullptr;
    QWidget *column_ = nullptr;
    QWidget *filterCard_ = nullptr;
    QScrollArea *filterRow_ = nullptr;
    QList<QPushButton *> chips_;
    QLineEdit *startField_ = nullptr;
    QLineEdit *endField_ = nullptr;
    QList<QWidget *> dateFrames_;
    Spinner *loadingSpinner_ = nullptr;
    QLabel *readError_ = nullptr;
    QWidget *cards_ = nullptr;
    QVBoxLayout *cardsLayout_ = nullptr;
    QWidget *productsCard_ = nullptr;
    SearchField *productSearch_ = nullptr;
    DataTable *productTable_ = nullptr;
    QPointer<QWidget> picker_;
};

} // namespace velnora
