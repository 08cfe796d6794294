/*
 * Runs product loads and changes against the repository and keeps the resulting snapshot in the
 * two lists its getters expose. Saving, removing and reordering each finish by listing everything
 * again, so the stored lists are replaced from the repository's answer and not patched in place.
 * The work is handed to the base class as two callables, one that fetches the snapshot and one
 * that applies it, together with a failure text.
 */
#include "features/products/presentation/products_controller.h"

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

const QString loadFailure = u"Ürünler alınamadı."_s;
const QString changeFailure = u"Ürün işlemi tamamlanamadı."_s;

} // namespace

// Moves both lists out of the argument, so the caller must not read the snapshot afterwards.
// Elements taken by reference from the getters are gone once this has run.
void ProductsController::setSnapshot(ProductsSnapshot &snapshot)
{
    products_ = std::move(snapshot.products);
    optionGroups_ = std::move(snapshot.optionGroups);
}

QCoro::Task<void> ProductsController::load(bool force)
{
    ProductsRepository &repository = repository_;
    std::function<QCoro::Task<ProductsSnapshot>()> fetch = [&repository]() { return repository.list(); };
    std::function<void(ProductsSnapshot &)> apply = [this](ProductsSnapshot &snapshot) { setSnapshot(snapshot); };
    co_await runLoad<ProductsSnapshot>(force, std::move(fetch), std::move(apply), loadFailure);
}

QCoro::Task<bool> ProductsController::save(std::optional<qint64> id, qint64 categoryId, QString title,
                                           QString description, double price, bool isActive,
                                           QList<qint64> optionCategoryIds, std::optional<QByteArray> imageBytes)
{
    ProductsRepository &repository = repository_;
    // The captures live in this closure and not in the coroutine frame, so the std::function must
    // stay alive until its task has finished.
    std::function<QCoro::Task<ProductsSnapshot>()> action = [&repository, id, categoryId, title, description, price,
                                                             isActive, optionCategoryIds,
                                                             imageBytes]() -> QCoro::Task<ProductsSnapshot> {
        if (id)
            co_await repository.update(*id, categoryId, title, description, price, isActive, optionCategoryIds,
                                       imageBytes);
        else
            co_await repository.create(categoryId, title, description, price, isActive, optionCategoryIds, imageBytes);
        // Reached only when the write did not throw; a failed write therefore yields no snapshot
        // to apply.
        co_return co_await repository.list();
    };
    co_return co_await change(std::move(action));
}

QCoro::Task<bool> ProductsController::remove(qint64 id)
{
    ProductsRepository &repository = repository_;
    std::function<QCoro::Task<ProductsSnapshot>()> action = [&repository, id]() -> QCoro::Task<ProductsSnapshot> {
        co_await repository.remove(id);
        co_return co_await repository.list();
    };
    co_return co_await change(std::move(action));
}

QCoro::Task<bool> ProductsController::reorder(QList<qint64> ids)
{
    ProductsRepository &repository = repository_;
    std::function<QCoro::Task<ProductsSnapshot>()> action = [&repository, ids]() -> QCoro::Task<ProductsSnapshot> {
        co_await repository.reorder(ids);
        co_return co_await repository.list();
    };
    co_return co_await change(std::move(action));
}

QCoro::Task<bool> ProductsController::change(std::function<QCoro::Task<ProductsSnapshot>()> action)
{
    std::function<void(ProductsSnapshot &)> apply = [this](ProductsSnapshot &snapshot) { setSnapshot(snapshot); };
    co_return co_await mutate<ProductsSnapshot>(std::move(action), std::move(apply), changeFailure);
}

} // namespace velnora
