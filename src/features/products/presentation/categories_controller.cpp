/*
 * Loads the product categories and changes them through a repository, keeping the last list
 * received in categories_. load() hands a fetch, a store step and a failure text to the base
 * class's runLoad(). The three changes each build an action that performs the change and lists
 * again, and send it through change() to mutate(). The list is thus replaced whole by the
 * repository's answer and is not patched locally.
 */
#include "features/products/presentation/categories_controller.h"

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

const QString loadFailure = u"Kategoriler alınamadı."_s;
const QString changeFailure = u"Kategori işlemi tamamlanamadı."_s;

} // namespace

QCoro::Task<void> CategoriesController::load(bool force)
{
    // Binds the repository object itself, so the fetch does not go through this controller; only
    // the store step below uses `this`.
    CategoriesRepository &repository = repository_;
    std::function<QCoro::Task<QList<ProductCategory>>()> fetch = [&repository]() { return repository.list(); };
    std::function<void(QList<ProductCategory> &)> apply = [this](QList<ProductCategory> &categories) {
        categories_ = std::move(categories);
    };
    co_await runLoad<QList<ProductCategory>>(force, std::move(fetch), std::move(apply), loadFailure);
}

QCoro::Task<bool> CategoriesController::save(std::optional<qint64> id, QString title, qint64 rank, bool isActive)
{
    CategoriesRepository &repository = repository_;
    // The captures of a coroutine lambda live in the function object, not in the coroutine's
    // frame, so that object has to stay alive until its task has finished.
    std::function<QCoro::Task<QList<ProductCategory>>()> action = [&repository, id, title, rank,
                                                                   isActive]() -> QCoro::Task<QList<ProductCategory>> {
        if (id)
            co_await repository.update(*id, title, rank, isActive);
        else
            co_await repository.create(title, rank, isActive);
        // Listed only once the change has completed; asking earlier could bring back the state
        // from before it.
        co_return co_await repository.list();
    };
    co_return co_await change(std::move(action));
}

QCoro::Task<bool> CategoriesController::remove(qint64 id)
{
    CategoriesRepository &repository = repository_;
    std::function<QCoro::Task<QList<ProductCategory>>()> action = [&repository,
                                                                   id]() -> QCoro::Task<QList<ProductCategory>> {
        co_await repository.remove(id);
        co_return co_await repository.list();
    };
    co_return co_await change(std::move(action));
}

QCoro::Task<bool> CategoriesController::reorder(QList<qint64> ids)
{
    CategoriesRepository &repository = repository_;
    std::function<QCoro::Task<QList<ProductCategory>>()> action = [&repository,
                                                                   ids]() -> QCoro::Task<QList<ProductCategory>> {
        co_await repository.reorder(ids);
        co_return co_await repository.list();
    };
    co_return co_await change(std::move(action));
}

QCoro::Task<bool> CategoriesController::change(std::function<QCoro::Task<QList<ProductCategory>>()> action)
{
    // Moves the list out of the answer, which is left without usable content afterwards.
    std::function<void(QList<ProductCategory> &)> apply = [this](QList<ProductCategory> &categories) {
        categories_ = std::move(categories);
    };
    co_return co_await mutate<QList<ProductCategory>>(std::move(action), std::move(apply), changeFailure);
}

} // namespace velnora
