/*
 * Declares the controller that the options page reads its two lists from and sends its changes to.
 * The page redraws on the inherited change signal, reads the lists through the accessors, and
 * awaits the tasks below for a yes or no on which it picks its message.
 */
#pragma once

#include "features/products/data/remote_options_repository.h"
#include "features/products/presentation/catalog_controller.h"

#include <QList>

#include <optional>

namespace velnora {

using OptionsLoadStatus = CatalogLoadStatus;

// Option categories and options; both lists come from one answer and every change re-lists both.
class OptionsController : public CatalogController {
    Q_OBJECT
public:
    explicit OptionsController(OptionsRepository &repository, QObject *parent = nullptr)
        : CatalogController(parent), repository_(repository)
    {
    }

    // Refers to the live list, which the next load or change replaces; copy what is needed before
    // awaiting anything.
    const QList<OptionCategoryItem> &categories() const { return categories_; }
    const QList<ProductOptionItem> &options() const { return options_; }

    QCoro::Task<void> load(bool force = false) override;
    // The page passes no `id` for a new option and the option's own id for an edit.
    QCoro::Task<bool> saveOption(std::optional<qint64> id, qint64 categoryId, QString title, double price,
                                 bool isActive);
    QCoro::Task<bool> saveCategory(std::optional<qint64> id, QString title, qint64 maxSelection, bool isActive);
    QCoro::Task<bool> deleteOption(qint64 id);
    QCoro::Task<bool> deleteCategory(qint64 id);
    QCoro::Task<bool> reorderOptions(QList<qint64> ids);
    QCoro::Task<bool> reorderCategories(QList<qint64> ids);

private:
    // Runs `action`, then the re-list of both lists.
    QCoro::Task<bool> change(std::function<QCoro::Task<void>()> action);
    void setSnapshot(OptionsSnapshot &snapshot);

    OptionsRepository &repository_;
    QList<OptionCategoryItem> categories_;
    QList<ProductOptionItem> options_;
};

} // namespace velnora
