#pragma once

#include "core/feature_controller.h"
#include "features/orders/domain/order_preview.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velnora {

// A read-only order list: its load and its failure text.
class OrderListController : public FeatureController {
    Q_OBJECT
public:
    const QList<OrderPreview> &orders() const { return orders_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString> &errorMessage() const { return errorMessage_; }

    // Reloads the list; a call while a load runs returns at once. The flag is not used.
    QCoro::Task<void> load(bool force = false) override;
    void dispose() override { disposed_ = true; }

protected:
    using Source = std::function<QCoro::Task<QList<OrderPreview>>()>;
    OrderListController(Source source, QString failureText, QObject *parent);

    bool isDisposed() const { return disposed_; }
    void setErrorMessage(std::optional<QString> text)
    {
        errorMessage_ = std::move(text);
        notifyListeners();
    }

private:
    Source source_;
    QString failureText_;
    QList<OrderPreview> orders_;
    bool isLoading_ = false;
    std::optional<QString> errorMessage_;
    bool disposed_ = false;
};

} // namespace velnora
