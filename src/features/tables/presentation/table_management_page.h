#pragma once

#include "core/theme/panel_palette.h"
#include "core/widgets/panel_page.h"
#include "features/tables/domain/table_preview.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;
class QStackedLayout;

namespace velnora {

class TablesController;
class TableCardGrid;

// The home page "Masalar": one card per table of the controller, occupied ones in green with
// their persons and total; a click opens the table's ticket. Rebuilds on every change of the
// controller; without one it shows ten sample tables.
class TableManagementPage : public PanelPage {
    Q_OBJECT
public:
    static constexpr int narrowBelow = 700;

    TableManagementPage(const PanelPalette &palette, std::function<void(const TablePreview &)> onOpenTable,
                        std::function<void()> onManageTables, TablesController *controller,
                        std::function<void()> onManageProducts, QWidget *parent = nullptr);

    // Recolours the page in place.
    void setPanelPalette(const PanelPalette &palette) override;

    // Grid columns for the width left to the grid: 4 from 1120, 3 from 760, 2 from 340, else 1.
    static int columnsFor(int gridWidth);
    // The ten tables shown without a controller.
    static QList<TablePreview> sampleTables();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QWidget *content(const QList<TablePreview> &tables);
    QWidget *loadError(const QString &message);
    void applyWidth();
    bool isWideWindow() const;

    PanelPalette palette_;
    std::function<void(const TablePreview &)> onOpenTable_;
    std::function<void()> onManageTables_;
    QPointer<TablesController> controller_;
    std::function<void()> onManageProducts_;
    QStackedLayout *stack_ = nullptr;
    QPointer<QWidget> shown_;
    QPointer<QScrollArea> scroll_;
    int keptScroll_ = 0; // the tables' scroll position at the last rebuild
    QPointer<TableCardGrid> grid_;
    bool narrow_ = false;
};

} // namespace velnora
