/*
 * Keeps the list of variants and changes it through the repository. Every change is one action
 * that writes and then lists again, and the list it brings back replaces variants_ whole, so ids
 * and order come from the repository and are not patched here. save, remove and reorder build such
 * an action and hand it to change, which passes it to mutate with the shared failure text; load
 * goes through runLoad instead.
 */
#include "features/products/presentation/variants_controller.h"

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

const QString loadFailure = u"Varyantlar alınamadı."_s;
const QString changeFailure = u"Varyant işlemi tamamlanamadı."_s;

} // namespace

QCoro::Task<void> VariantsController::load(bool force)
{
    // Captured as a local reference, so the fetch does not need this; only apply touches the
    // controller.
    VariantsRepository &repository = repository_;
    std::function<QCoro::Task<QList<ProductVariant>>()> fetch = [&repository]() { return repository.list(); };
    std::function<void(QList<ProductVariant> &)> apply = [this](QList<ProductVariant> &variants) {
        variants_ = std::move(variants);
    };
    co_await runLoad<QList<ProductVariant>>(force, std::move(fetch), std::move(apply), loadFailure);
}

QCoro::Task<bool> VariantsController::save(std::optional<qint64> id, qint64 categoryId, QString title, bool isActive)
{
    VariantsRepository &repository = repository_;
    // The captured values live in the function object, not in the frame of the coroutine it
    // starts, so the function must stay alive until its task has ended.
    std::function<QCoro::Task<QList<ProductVariant>>()> action = [&repository, id, categoryId, title,
                                                                  isActive]() -> QCoro::Task<QList<ProductVariant>> {
        if (id)
            co_await repository.update(*id, categoryId, title, isActive);
        else
            co_await repository.create(categoryId, title, isActive);
        // Reached only when the write did not throw.
        co_return co_await repository.list();
    };
    co_return co_await change(std::move(action));
}

QCoro::Task<bool> VariantsController::remove(qint64 id)
{
    VariantsRepository &repository = repository_;
    std::function<QCoro::Task<QList<ProductVariant>>()> action = [&repository,
                                                                  id]() -> QCoro::Task<QList<ProductVariant>> {
        co_await repository.remove(id);
        co_return co_await repository.list();
    };
    co_return co_await change(std::move(action));
}

QCoro::Task<bool> VariantsController::reorder(QList<qint64> ids)
{
    VariantsRepository &repository = repository_;
    std::function<QCoro::Task<QList<ProductVariant>>()> action = [&repository,
                                                                  ids]() -> QCoro::Task<QList<ProductVariant>> {
        co_await repository.reorder(ids);
        co_return co_await repository.list();
    };
    co_return co_await change(std::move(action));
}

QCoro::Task<bool> VariantsController::change(std::function<QCoro::Task<QList<ProductVariant>>()> action)
{
    std::function<void(QList<ProductVariant> &)> apply = [this](QList<ProductVariant> &variants) {
        variants_ = std::move(variants);
    };
    co_return co_await mutate<QList<ProductVariant>>(std::move(action), std::move(apply), changeFailure);
}

} // namespace velnora
