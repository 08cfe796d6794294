/*
 * Keeps the list of tables, a load status and an error text for listeners, and fills them from the
 * repository. Each change method wraps one repository call in a lambda and hands it to a shared
 * coroutine, which runs it and then reads the whole list again. State is written before and after
 * the waits, and after a wait only once the controller is known to still exist and not be
 * disposed.
 */
#include "features/tables/presentation/tables_controller.h"

#include "core/network/api_exception.h"
#include "features/tables/data/offline_first_tables_repository.h"

#include <QPointer>

namespace velnora {

TablesController::TablesController(OfflineFirstTablesRepository &repository, QObject *parent)
    : ChangeNotifier(parent), repository_(&repository)
{
}

QCoro::Task<void> TablesController::load(bool force)
{
    if (disposed_)
        co_return;
    // A forced call gets through even while another load is waiting; whichever finishes last then
    // sets the list and status.
    if (!force && (status_ == TablesLoadStatus::loading || status_ == TablesLoadStatus::loaded))
        co_return;
    status_ = TablesLoadStatus::loading;
    errorMessage_.reset();
    notifyListeners();

    // The controller can be deleted during the wait. The repository pointer therefore lives in the
    // coroutine frame, and self becomes null on deletion.
    QPointer<TablesController> self(this);
    OfflineFirstTablesRepository *repository = repository_;
    std::optional<QString> failure;
    QList<RestaurantTable> tables;
    try {
        tables = co_await repository->list();
    } catch (const ApiException &error) {
        failure = error.message;
    } catch (...) {
        failure = loadFailedText;
    }
    if (!self || disposed_)
        co_return;
    // A failure leaves tables_ alone, so the previous list stays readable beside the error.
    if (failure) {
        errorMessage_ = failure;
        status_ = TablesLoadStatus::error;
    } else {
        tables_ = std::move(tables);
        status_ = TablesLoadStatus::loaded;
    }
    notifyListeners();
}

QCoro::Task<bool> TablesController::save(qint64 capacity, std::optional<qint64> id, QString name)
{
    OfflineFirstTablesRepository *repository = repository_;
    return mutate([repository, capacity, id, name] { return repository->save(capacity, id, name); });
}

QCoro::Task<bool> TablesController::remove(qint64 id)
{
    OfflineFirstTablesRepository *repository = repository_;
    return mutate([repository, id] { return repository->remove(id); });
}

QCoro::Task<bool> TablesController::reorder(QList<qint64> ids)
{
    OfflineFirstTablesRepository *repository = repository_;
    return mutate([repository, ids] { return repository->reorder(ids); });
}

void TablesController::dispose()
{
    disposed_ = true;
}

QCoro::Task<bool> TablesController::mutate(std::function<QCoro::Task<void>()> operation)
{
    if (isSaving_ || disposed_)
        co_return false;
    isSaving_ = true;
    errorMessage_.reset();
    notifyListeners();

    QPointer<TablesController> self(this);
    OfflineFirstTablesRepository *repository = repository_;
    std::optional<QString> failure;
    QList<RestaurantTable> tables;
    try {
        co_await operation();
        // The reload shares the try with the change: if the change succeeds but list() throws, the
        // result is still false and the old list stays.
        tables = co_await repository->list();
    } catch (const ApiException &error) {
        failure = error.message;
    } catch (...) {
        failure = mutationFailedText;
    }
    if (!self || disposed_)
        co_return false;
    isSaving_ = false;
    if (failure) {
        errorMessage_ = failure;
        notifyListeners();
        co_return false;
    }
    tables_ = std::move(tables);
    status_ = TablesLoadStatus::loaded;
    notifyListeners();
    co_return true;
}

} // namespace velnora
