/*
 * Reads the closed tickets and single ticket details from the repository, keeps the last good
 * results, and notifies listeners when a read starts and when it ends. Both coroutines take the
 * same path: flag and notify, await, turn an exception into a text, check that the controller
 * still lives, then store the result or the error.
 */
#include "features/tables/presentation/past_tickets_controller.h"

#include "core/network/api_exception.h"
#include "features/tables/data/offline_first_tickets_repository.h"

#include <QPointer>

namespace velnora {

PastTicketsController::PastTicketsController(OfflineFirstTicketsRepository &repository, QObject *parent)
    : ChangeNotifier(parent), repository_(repository)
{
}

QCoro::Task<void> PastTicketsController::load()
{
    if (disposed_)
        co_return;
    loading_ = true;
    error_.reset();
    notifyListeners();

    // The suspended coroutine does not keep the controller alive, so this guard is tested after
    // the await before a member is touched.
    QPointer<PastTicketsController> self(this);
    OfflineFirstTicketsRepository *repository = &repository_;
    std::optional<QList<PastTicketSummary>> answered;
    std::optional<QString> failure;
    try {
        answered = co_await repository->history();
    } catch (const ApiException &e) {
        failure = e.message;
    } catch (...) {
        failure = loadFailedText;
    }
    if (!self || disposed_)
        co_return;
    if (answered)
        tickets_ = std::move(*answered);
    else
        error_ = failure;
    loading_ = false;
    notifyListeners();
}

QCoro::Task<std::optional<TicketReceipt>> PastTicketsController::receipt(qint64 ticketId)
{
    if (const auto known = receipts_.constFind(ticketId); known != receipts_.cend()) {
        std::optional<TicketReceipt> cached = known.value();
        co_return cached;
    }
    if (disposed_)
        co_return std::nullopt;
    loading_ = true;
    error_.reset();
    notifyListeners();

    QPointer<PastTicketsController> self(this);
    OfflineFirstTicketsRepository *repository = &repository_;
    std::optional<TicketReceipt> answered;
    std::optional<QString> failure;
    try {
        answered = co_await repository->receipt(ticketId);
    } catch (const ApiException &e) {
        failure = e.message;
    } catch (...) {
        failure = receiptFailedText;
    }
    if (!self || disposed_)
        co_return std::nullopt;
    // Only a successful detail is cached, so a ticket whose read failed is read again on the next
    // call.
    if (answered)
        receipts_.insert(ticketId, *answered);
    else
        error_ = failure;
    loading_ = false;
    notifyListeners();
    co_return answered;
}

} // namespace velnora
