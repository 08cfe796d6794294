#include "features/orders/data/orders_repository.h"
#include "features/orders/presentation/active_orders_controller.h"
#include "features/orders/presentation/past_orders_controller.h"
#include "features/orders/presentation/returns_controller.h"

#include "core/async/exit_work.h"
#include "core/network/api_exception.h"
#include "features/printing/presentation/printer_controller.h"

#include <QPointer>

namespace velnora {

namespace {

bool staysActive(OrderPreviewStatus status)
{
    return status == OrderPreviewStatus::waiting || status == OrderPreviewStatus::preparing;
}

void removeOrder(QList<OrderPreview> &orders, qint64 orderId)
{
    orders.removeIf([orderId](const OrderPreview &order) { return order.id == orderId; });
}

// Tells the server that the receipt was printed; true when it recorded it. The call is work the
// process finishes before it ends.
QCoro::Task<bool> callPrinted(OrdersRepository &repository, qint64 orderId)
{
    const ExitWork::Token calling = ExitWork::instance().hold(QStringLiteral("printed call"));
    try {
        co_await repository.markPrinted(orderId);
    } catch (...) {
        co_return false;
    }
    co_return true;
}

} // namespace

// After the printed call: a call that failed shows the fixed text and reloads nothing; one
// that succeeded reloads the list, which brings the printed flag.
template <typename Controller>
QCoro::Task<void> showPrintedCall(Controller *controller, bool recorded)
{
    if (controller->isDisposed())
        co_return;
    if (!recorded) {
        controller->setErrorMessage(ActiveOrdersController::printedFailedText);
        co_return;
    }
    co_await controller->load();
}

// Tells the server that the receipt was printed, then reloads the list.
template <typename Controller>
QCoro::Task<void> markPrintedThenReload(Controller *controller, qint64 orderId)
{
    QPointer<Controller> self(controller);
    const bool recorded = co_await callPrinted(controller->repository_, orderId);
    if (self)
        co_await showPrintedCall(self.data(), recorded);
}

// Both order pages print through here: the order counts as printed by hand from before its job
// reaches the printer, so an automatic print in between leaves it alone; a failed print forgets it.
// A paper that came out enters the printed ledger before its printed call and leaves it once the
// call succeeds, so a later start that finds the call unanswered repeats only the call. The print,
// its entry and its call are work the process finishes before it ends, and the call is made also
// once the list is disposed or gone: a paper that came out is never printed again.
template <typename Controller>
QCoro::Task<bool> printOrderByHand(Controller *controller, PrinterController &printer, OrderPreview order)
{
    const ExitWork::Token printing = ExitWork::instance().hold(QStringLiteral("print by hand and its printed call"));
    QPointer<Controller> self(controller);
    OrdersRepository &repository = controller->repository_; // the composition's: outlives the list
    const std::shared_ptr<OrderChangeTracker> changes = controller->changes_;
    const qint64 id = order.id;
    changes->beginHandPrint(id);
    // The ledger's owner stands until this print has ended in it.
    PrintedLedgerHandle ledger = changes->printedLedger();
    if (ledger && !ledger.get()->beginHandPrint(id))
        ledger = {};
    const bool printed = co_await printer.printIncomingOrder(std::move(order));
    if (!printed) {
        changes->forgetHandPrint(id);
        if (ledger)
            ledger.get()->abandonHandPrint(id);
        co_return false;
    }
    if (ledger)
        co_await ledger.get()->enterHandPrint(id);
    bool recorded = false;
    try {
        co_await repository.markPrinted(id);
        recorded = true;
    } catch (...) {
        // The entry stays: the ledger's owner repeats the call.
    }
    if (ledger)
        co_await ledger.get()->settleHandPrint(id, recorded);
    if (self)
        co_await showPrintedCall(self.data(), recorded);
    co_return true;
}

// --- active -------------------------------------------------------------------------------

ActiveOrdersController::ActiveOrdersController(OrdersRepository &repository,
                                               std::shared_ptr<OrderChangeTracker> changes, QObject *parent)
    : FeatureController(parent), repository_(repository),
      changes_(changes ? std::move(changes) : std::make_shared<OrderChangeTracker>())
{
}

QCoro::Task<void> ActiveOrdersController::load(bool)
{
    if (isLoading_ || disposed_)
        co_return;
    const int startedAt = generation_;
    isLoading_ = true;
    errorMessage_.reset();
    notifyListeners();

    QPointer<ActiveOrdersController> self(this);
    const std::shared_ptr<OrderChangeTracker> changes = changes_;
    const qint64 request = changes->takeRequestNumber();
    std::optional<QList<OrderPreview>> answer;
    try {
        answer = co_await repository_.active();
    } catch (...) {
        // Loads show their own text whatever failed.
    }
    if (!self || disposed_)
        co_return;
    if (!answer)
        errorMessage_ = loadFailedText;
    else if (generation_ == startedAt)
        orders_ = changes->keepNewerChanges(*answer, request, orders_);
    isLoading_ = false;
    notifyListeners();
}

void ActiveOrdersController::replaceOrders(const QList<OrderPreview> &orders)
{
    ++generation_;
    orders_ = orders;
    errorMessage_.reset();
    notifyListeners();
}

QCoro::Task<bool> ActiveOrdersController::updateStatus(OrderPreview order)
{
    const qint64 id = order.id;
    if (busyOrderIds_.contains(id) || disposed_)
        co_return false;
    const int code = order.status == OrderPreviewStatus::waiting ? 1 : 2;
    busyOrderIds_.insert(id);
    errorMessage_.reset();
    statusMessage_.reset();
    changes_->recordChange(id);
    notifyListeners();

    QPointer<ActiveOrdersController> self(this);
    std::optional<OrderStatusResult> result;
    QString failure;
    try {
        result = co_await repository_.updateStatus(id, code, false);
    } catch (const ApiException &e) {
        failure = e.message;
    } catch (...) {
        failure = statusFailedText;
    }
    if (!self || disposed_)
        co_return false;
    busyOrderIds_.remove(id);
    if (!result) {
        errorMessage_ = failure;
        notifyListeners();
        co_return false;
    }
    ++generation_;
    changes_->recordChange(id); // a list requested before this answer still shows the old state
    statusMessage_ = result->message;
    if (result->removeFromActive || !staysActive(result->order.status)) {
        removeOrder(orders_, id);
    } else {
        for (OrderPreview &shown : orders_) {
            if (shown.id == id)
                shown = result->order;
        }
    }
    notifyListeners();
    co_return true;
}

QCoro::Task<void> ActiveOrdersController::markPrinted(qint64 orderId)
{
    return markPrintedThenReload(this, orderId);
}

QCoro::Task<bool> ActiveOrdersController::printByHand(PrinterController &printer, OrderPreview order)
{
    return printOrderByHand(this, printer, std::move(order));
}

QCoro::Task<void> ActiveOrdersController::reject(qint64 orderId, OrderRejection rejection)
{
    if (busyOrderIds_.contains(orderId))
        throw ApiException(busyText);
    busyOrderIds_.insert(orderId);
    changes_->recordChange(orderId);
    notifyListeners();

    QPointer<ActiveOrdersController> self(this);
    const std::shared_ptr<OrderChangeTracker> changes = changes_;
    std::exception_ptr failure;
    try {
        co_await repository_.reject(orderId, std::move(rejection));
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && !disposed_) {
        busyOrderIds_.remove(orderId);
        if (!failure) {
            ++generation_;
            changes->recordChange(orderId);
            removeOrder(orders_, orderId);
        }
        notifyListeners();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<RejectionOptions> ActiveOrdersController::rejectionOptions(qint64 orderId)
{
    co_return co_await repository_.rejectionOptions(orderId);
}

// --- read-only lists ----------------------------------------------------------------------

OrderListController::OrderListController(Source source, QString failureText, QObject *parent)
    : FeatureController(parent), source_(std::move(source)), failureText_(std::move(failureText))
{
}

QCoro::Task<void> OrderListController::load(bool)
{
    if (isLoading_ || disposed_)
        co_return;
    isLoading_ = true;
    errorMessage_.reset();
    notifyListeners();

    QPointer<OrderListController> self(this);
    std::optional<QList<OrderPreview>> answer;
    try {
        answer = co_await source_();
    } catch (...) {
        // Loads show their own text whatever failed.
    }
    if (!self || disposed_)
        co_return;
    if (answer)
        orders_ = std::move(*answer);
    else
        errorMessage_ = failureText_;
    isLoading_ = false;
    notifyListeners();
}

PastOrdersController::PastOrdersController(OrdersRepository &repository, std::shared_ptr<OrderChangeTracker> changes,
                                           QObject *parent)
    : OrderListController([&repository] { return repository.history(); }, loadFailedText, parent),
      repository_(repository), changes_(changes ? std::move(changes) : std::make_shared<OrderChangeTracker>())
{
}

QCoro::Task<void> PastOrdersController::markPrinted(qint64 orderId)
{
    return markPrintedThenReload(this, orderId);
}

QCoro::Task<bool> PastOrdersController::printByHand(PrinterController &printer, OrderPreview order)
{
    return printOrderByHand(this, printer, std::move(order));
}

QCoro::Task<void> PastOrdersController::reject(qint64 orderId, OrderRejection rejection)
{
    QPointer<PastOrdersController> self(this);
    co_await repository_.reject(orderId, std::move(rejection));
    if (self && !isDisposed())
        co_await load();
}

QCoro::Task<RejectionOptions> PastOrdersController::rejectionOptions(qint64 orderId)
{
    co_return co_await repository_.rejectionOptions(orderId);
}

ReturnsController::ReturnsController(OrdersRepository &repository, QObject *parent)
    : OrderListController([&repository] { return repository.returns(); }, loadFailedText, parent)
{
}

} // namespace velnora
