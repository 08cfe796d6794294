#include "features/orders/data/orders_repository.h"
#include "features/orders/presentation/active_orders_controller.h"
#include "features/orders/presentation/past_orders_controller.h"
#include "features/orders/presentation/returns_controller.h"

#include "core/network/api_exception.h"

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

} // namespace

// --- active -------------------------------------------------------------------------------

ActiveOrdersController::ActiveOrdersController(OrdersRepository &repository, QObject *parent)
    : FeatureController(parent), repository_(repository)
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
        orders_ = std::move(*answer);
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
    QPointer<ActiveOrdersController> self(this);
    bool recorded = true;
    try {
        co_await repository_.markPrinted(orderId);
    } catch (...) {
        recorded = false;
    }
    if (!self || disposed_)
        co_return;
    if (!recorded) {
        errorMessage_ = printedFailedText;
        notifyListeners();
        co_return;
    }
    co_await load();
}

QCoro::Task<void> ActiveOrdersController::reject(qint64 orderId, OrderRejection rejection)
{
    if (busyOrderIds_.contains(orderId))
        throw ApiException(busyText);
    busyOrderIds_.insert(orderId);
    notifyListeners();

    QPointer<ActiveOrdersController> self(this);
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

PastOrdersController::PastOrdersController(OrdersRepository &repository, QObject *parent)
    : OrderListController([&repository] { return repository.history(); }, loadFailedText, parent),
      repository_(repository)
{
}

QCoro::Task<void> PastOrdersController::markPrinted(qint64 orderId)
{
    QPointer<PastOrdersController> self(this);
    bool recorded = true;
    try {
        co_await repository_.markPrinted(orderId);
    } catch (...) {
        recorded = false;
    }
    if (!self || isDisposed())
        co_return;
    if (!recorded) {
        setErrorMessage(ActiveOrdersController::printedFailedText);
        co_return;
    }
    co_await load();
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
