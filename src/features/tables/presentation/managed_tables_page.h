#pragma once

#include "core/theme/panel_palette.h"
#include "core/widgets/panel_page.h"
#include "features/tables/domain/table_preview.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velnora {

class DataTable;
class ProgressLine;
class TablesController;
struct RestaurantTable;

// One row of the managed tables list.
struct ManagedTable {
    qint64 id = 0;
    QString name;
    qint64 capacity = 0;
    qint64 personCount = 0;
    bool occupied = false;
    double total = 0;
    std::optional<qint64> openOrderId;

    static ManagedTable fromDomain(const RestaurantTable &table);
    bool operator==(const ManagedTable &) const = default;
};

// "Masa Yönetimi" / "Masalar": the searchable, sortable list of the tables with their occupancy
// and open amount; tables are added, edited, deleted and put in order here, and a row opens its
// ticket. Without a controller it works on ten sample rows, changed locally.
class ManagedTablesPage : public PanelPage {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds editorPause{300};

    ManagedTablesPage(const PanelPalette &palette, std::function<void()> onOpenTableFloor,
                      std::function<void(const TablePreview &)> onOpenTable, TablesController *controller,
                      QWidget *parent = nullptr);
    ~ManagedTablesPage() override;

    // Recolours the page and its open dialogs in place; search, sort and dialogs stay.
    void setPanelPalette(const PanelPalette &palette) override;
    // The wait between an editor closing and the save (tests shorten it).
    void setEditorPause(std::chrono::milliseconds pause) { pause_ = pause; }

    // The rows in the controller's order (the sample rows without one).
    QList<ManagedTable> tables() const;
    // The rows shown: searched by name and state text, in the sort order.
    QList<ManagedTable> filteredTables() const;
    int sortColumn() const { return sortColumn_; }
    bool isSortAscending() const { return sortAscending_; }

    // The page's flows; each ends silently when the page goes meanwhile.
    QCoro::Task<void> showTableForm(std::optional<ManagedTable> table = std::nullopt);
    QCoro::Task<void> confirmDelete(ManagedTable table);
    QCoro::Task<void> showOrdering();
    void openTicket(const ManagedTable &table);
    void sortBy(int column, bool ascending);

    static QList<ManagedTable> sampleRows();

private:
    struct FormResult {
        qint64 capacity = 0;
        QString name;
    };

    void refresh();
    void refreshRows();
    void applyPalette();
    QWidget *rowActions(const ManagedTable &table, QWidget *parent);
    void showOutcome(bool ok, const QString &success, const QString &fallback);
    std::optional<ManagedTable> rowAt(const QVariant &id) const;

    PanelPalette palette_;
    std::function<void()> onOpenTableFloor_;
    std::function<void(const TablePreview &)> onOpenTable_;
    QPointer<TablesController> controller_;
    QList<ManagedTable> samples_;
    int sortColumn_ = 0;
    bool sortAscending_ = true;
    std::chrono::milliseconds pause_ = editorPause;

    ProgressLine *progress_ = nullptr;
    QWidget *errorLine_ = nullptr;
    QLabel *errorText_ = nullptr;
    QPushButton *retry_ = nullptr;
    QPushButton *floor_ = nullptr;
    QPushButton *ordering_ = nullptr;
    QPushButton *add_ = nullptr;
    QFrame *container_ = nullptr;
    QLineEdit *search_ = nullptr;
    QAction *searchIcon_ = nullptr;
    DataTable *table_ = nullptr;
    QLabel *footer_ = nullptr;
    QList<ManagedTable> shownRows_;
    bool rowsBuilt_ = false;
    QPointer<QFrame> openDialog_;
};

} // namespace velnora
