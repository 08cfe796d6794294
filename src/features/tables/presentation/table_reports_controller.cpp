/*
 * Fetches the sales report through the repository and notifies listeners when a read starts and
 * when it ends. Each read takes the next number from lastRead_, so among overlapping reads the
 * newest decides what report and error hold. A failure leaves the earlier report in place.
 */
#include "features/tables/presentation/table_reports_controller.h"

#include "core/network/api_exception.h"
#include "features/tables/data/offline_first_tickets_repository.h"

#include <QPointer>

namespace velnora {

TableReportsController::TableReportsController(OfflineFirstTicketsRepository &repository, QObject *parent)
    : ChangeNotifier(parent), repository_(repository)
{
}

QCoro::Task<void> TableReportsController::load(QString filter, std::optional<QString> startDate,
                                               std::optional<QString> endDate)
{
    if (disposed_)
        co_return;
    const quint64 read = ++lastRead_;
    loading_ = true;
    error_.reset();
    notifyListeners();

    QPointer<TableReportsController> self(this);
    std::optional<TableReport> answer;
    std::optional<QString> failure;
    try {
        answer = co_await repository_.report(std::move(filter), std::move(startDate), std::move(endDate));
    } catch (const ApiException &e) {
        failure = e.message;
    } catch (...) {
        failure = loadFailedText;
    }
    // The controller may be deleted while the read is awaited, so self is tested before any member
    // is touched.
    if (!self || disposed_)
        co_return;
    // An older read answering after a newer one was asked for is dropped.
    if (read == lastRead_) {
        if (answer)
            report_ = std::move(answer);
        else
            error_ = failure;
    }
    loading_ = false;
    notifyListeners();
}

void TableReportsController::dispose()
{
    disposed_ = true;
}

} // namespace velnora
