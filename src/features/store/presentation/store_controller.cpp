/*
 * Loads the stores into platforms_ and sends status changes, with updatingIds_ marking the stores
 * whose change still runs. Listeners are told twice per change: once when it starts and once when
 * its result or error is in place.
 */
#include "features/store/presentation/store_controller.h"

#include "core/network/api_exception.h"
#include "features/store/data/store_repository.h"

#include <QPointer>

namespace velnora {

StoreController::StoreController(StoreRepository &repository, QObject *parent)
    : ListFeatureController(parent), repository_(repository)
{
}

QCoro::Task<void> StoreController::load(bool)
{
    return loadList<StorePlatform>(platforms_, [this] { return repository_.list(); }, loadFailedText);
}

QCoro::Task<bool> StoreController::updateStatus(int storeId, QString status, std::optional<int> busyMinutes)
{
    if (disposed_ || updatingIds_.contains(storeId))
        co_return false;
    updatingIds_.insert(storeId);
    errorMessage_.reset();
    notifyListeners();

    // The controller may be destroyed during the wait, so no member is touched afterwards before
    // this pointer has been checked.
    QPointer<StoreController> self(this);
    std::optional<StorePlatform> updated;
    QString failure;
    try {
        updated = co_await repository_.updateStatus(storeId, status, busyMinutes);
    } catch (const ApiException &error) {
        failure = error.message;
    } catch (...) {
        failure = updateFailedText;
    }
    if (!self || disposed_)
        co_return false;
    if (updated) {
        // Matched by id, not by position, because a load may have replaced the list meanwhile; if
        // the id is gone, nothing is patched.
        QList<StorePlatform> patched = platforms_;
        for (StorePlatform &store : patched) {
            if (store.id == storeId)
                store = *updated;
        }
        platforms_ = std::move(patched);
    } else {
        errorMessage_ = failure;
    }
    updatingIds_.remove(storeId);
    notifyListeners();
    co_return updated.has_value();
}

} // namespace velnora
