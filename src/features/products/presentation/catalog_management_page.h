#pragma once

#include "core/theme/panel_palette.h"
#include "features/products/presentation/catalog_table_page.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>

namespace velnora {

class CategoriesController;
class DataTable;
class VariantsController;

enum class CatalogManagementKind { categories, variants };

// The categories or the variants of the catalogue in a searchable table sortable by every column,
// with an editor, a confirmed delete and an ordering dialog. Every change goes through the
// controller of the page's kind; the rows follow that controller's list. Without that controller
// the page works on eight sample rows of its own.
class CatalogManagementPage : public CatalogTablePage {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds noCategoryMessageDuration{4000};

    CatalogManagementPage(const PanelPalette &palette, CatalogManagementKind kind,
                          CategoriesController *categoriesController, VariantsController *variantsController,
                          QWidget *parent = nullptr);
    ~CatalogManagementPage() override;

    CatalogManagementKind kind() const { return kind_; }
private:
    struct Row {
        qint64 key = 0; // the table's row id
        std::optional<qint64> id;
        qint64 rank = 0;
        QString title;
        std::optional<QString> categoryName;
        std::optional<qint64> categoryId;
        bool isActive = true;
    };

    QString entityLabel() const;
    bool isVariants() const { return kind_ == CatalogManagementKind::variants; }
    bool hasController() const;
    QList<QPair<qint64, QString>> categoryChoices() const;
    std::optional<Row> rowByKey(qint64 key) const;
    QList<Row> filteredRows() const;
    void syncRows();
    void refresh();
    std::optional<QString> controllerError() const;

    QCoro::Task<void> showEditor(std::optional<qint64> key);
    QCoro::Task<void> removeRow(qint64 key);
    QCoro::Task<void> showOrdering();

    CatalogManagementKind kind_;
    QPointer<CategoriesController> categoriesController_;
    QPointer<VariantsController> variantsController_;
    QList<Row> rows_;
    qint64 nextLocalKey_ = 1;
};

} // namespace velnora
