#pragma once

#include "core/theme/panel_palette.h"
#include "core/widgets/panel_page.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;

namespace velnora {

class CatalogErrorLine;
class DataTable;
class ProgressLine;
class SearchField;
class OptionsController;

// The option categories and the options in two table cards, one above the other, each with its
// own search, sort and footer; editors for both, deletes at the first click and an ordering
// dialog for either list. Every change goes through the options controller.
class OptionsManagementPage : public PanelPage {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultEditorCloseDelay{300};
    // The least width of a table column.
    static constexpr int minimumColumnWidth = 175;

    OptionsManagementPage(const PanelPalette &palette, OptionsController *controller, QWidget *parent = nullptr);
    ~OptionsManagementPage() override;

    // Follows another controller from now on.
    void setController(OptionsController *controller);
    // Recolours the page in place; searches, sorts and scroll positions stay.
    void setPanelPalette(const PanelPalette &palette) override;
    const PanelPalette &panelPalette() const { return palette_; }
    void setEditorCloseDelay(std::chrono::milliseconds delay) { editorCloseDelay_ = delay; }

    DataTable *categoriesTable() const { return categoriesTable_; }
    DataTable *optionsTable() const { return optionsTable_; }

private:
    struct TableCard {
        QWidget *card = nullptr;
        QLabel *title = nullptr;
        SearchField *search = nullptr;
        DataTable *table = nullptr;
        QLabel *footer = nullptr;
    };

    TableCard makeTableCard(const QString &title, const QString &tableName, const QString &searchName,
                            const QString &footerName, bool options);
    void refresh();
    void refreshCategories();
    void refreshOptions();
    void fitTableHeight(DataTable *table);
    void applyPalette();
    void showMessage(const QString &text);
    QString errorOr(const QString &fallback) const;

    QCoro::Task<void> showCategoryEditor(std::optional<qint64> id);
    QCoro::Task<void> showOptionEditor(std::optional<qint64> id);
    QCoro::Task<void> deleteCategory(qint64 id);
    QCoro::Task<void> deleteOption(qint64 id);
    QCoro::Task<void> showOrdering(bool categories);

    PanelPalette palette_;
    QPointer<OptionsController> controller_;
    std::chrono::milliseconds editorCloseDelay_ = defaultEditorCloseDelay;

    QScrollArea *scroll_ = nullptr;
    QWidget *body_ = nullptr;
    ProgressLine *progress_ = nullptr;
    CatalogErrorLine *error_ = nullptr;
    QPushButton *categoryOrderButton_ = nullptr;
    QPushButton *optionOrderButton_ = nullptr;
    QPushButton *createCategoryButton_ = nullptr;
    QPushButton *createOptionButton_ = nullptr;
    TableCard categories_;
    TableCard options_;
    DataTable *categoriesTable_ = nullptr;
    DataTable *optionsTable_ = nullptr;
};

} // namespace velnora
