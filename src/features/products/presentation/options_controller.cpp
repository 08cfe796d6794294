/*
 * Keeps the option categories and options of a repository in step by storing them together from
 * one snapshot. load() fetches a snapshot through the base class's runLoad(). Each save, delete
 * and reorder wraps a single repository call in an action and passes it to change(), which appends
 * the new listing and runs both through mutate(). Either path ends in setSnapshot(), the one place
 * here that writes the two lists.
 */
#include "features/products/presentation/options_controller.h"

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

const QString loadFailure = u"Seçenekler alınamadı."_s;
const QString changeFailure = u"Seçenek işlemi tamamlanamadı."_s;

} // namespace

// Moves both lists out of `snapshot`, so the caller must not read them afterwards. Setting them in
// one call keeps an option's category id from being paired with the category list of a different
// answer.
void OptionsController::setSnapshot(OptionsSnapshot &snapshot)
{
    categories_ = std::move(snapshot.categories);
    options_ = std::move(snapshot.options);
}

QCoro::Task<void> OptionsController::load(bool force)
{
    OptionsRepository &repository = repository_;
    std::function<QCoro::Task<OptionsSnapshot>()> fetch = [&repository]() { return repository.list(); };
    std::function<void(OptionsSnapshot &)> apply = [this](OptionsSnapshot &snapshot) { setSnapshot(snapshot); };
    co_await runLoad<OptionsSnapshot>(force, std::move(fetch), std::move(apply), loadFailure);
}

// Turns an action without a result into one that yields the fresh snapshot. The callers therefore
// never list for themselves, and a new kind of change needs only its own repository call.
QCoro::Task<bool> OptionsController::change(std::function<QCoro::Task<void>()> action)
{
    OptionsRepository &repository = repository_;
    // Holds its own copy of `action`, since the captures have to last across both awaits below.
    std::function<QCoro::Task<OptionsSnapshot>()> actionAndList = [&repository,
                                                                   action]() -> QCoro::Task<OptionsSnapshot> {
        co_await action();
        co_return co_await repository.list();
    };
    std::function<void(OptionsSnapshot &)> apply = [this](OptionsSnapshot &snapshot) { setSnapshot(snapshot); };
    co_return co_await mutate<OptionsSnapshot>(std::move(actionAndList), std::move(apply), changeFailure);
}

QCoro::Task<bool> OptionsController::saveOption(std::optional<qint64> id, qint64 categoryId, QString title,
                                                double price, bool isActive)
{
    OptionsRepository &repository = repository_;
    // This lambda is not a coroutine: it just returns the repository's task, which change() awaits
    // before it lists again. The values are captured by copy because the call happens later,
    // inside that chain.
    std::function<QCoro::Task<void>()> action = [&repository, id, categoryId, title, price, isActive]() {
        return repository.saveOption(id, categoryId, title, price, isActive);
    };
    co_return co_await change(std::move(action));
}

QCoro::Task<bool> OptionsController::saveCategory(std::optional<qint64> id, QString title, qint64 maxSelection,
                                                  bool isActive)
{
    OptionsRepository &repository = repository_;
    std::function<QCoro::Task<void>()> action = [&repository, id, title, maxSelection, isActive]() {
        return repository.saveCategory(id, title, maxSelection, isActive);
    };
    co_return co_await change(std::move(action));
}

QCoro::Task<bool> OptionsController::deleteOption(qint64 id)
{
    OptionsRepository &repository = repository_;
    std::function<QCoro::Task<void>()> action = [&repository, id]() { return repository.deleteOption(id); };
    co_return co_await change(std::move(action));
}

QCoro::Task<bool> OptionsController::deleteCategory(qint64 id)
{
    OptionsRepository &repository = repository_;
    std::function<QCoro::Task<void>()> action = [&repository, id]() { return repository.deleteCategory(id); };
    co_return co_await change(std::move(action));
}

QCoro::Task<bool> OptionsController::reorderOptions(QList<qint64> ids)
{
    OptionsRepository &repository = repository_;
    // The ids are handed on in the order given; nothing here checks them against options_.
    std::function<QCoro::Task<void>()> action = [&repository, ids]() { return repository.reorderOptions(ids); };
    co_return co_await change(std::move(action));
}

QCoro::Task<bool> OptionsController::reorderCategories(QList<qint64> ids)
{
    OptionsRepository &repository = repository_;
    std::function<QCoro::Task<void>()> action = [&repository, ids]() { return repository.reorderCategories(ids); };
    co_return co_await change(std::move(action));
}

} // namespace velnora
