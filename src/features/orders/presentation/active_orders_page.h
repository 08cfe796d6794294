#pragma once

#include "core/theme/panel_palette.h"
#include "core/widgets/panel_page.h"
#include "features/orders/domain/order_preview.h"

#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace velnora {

class ActiveOrdersController;
class PrinterController;
class SearchField;

// "Aktif Siparişler": the waiting and preparing orders as cards beside (from 920 pixels of its
// own width) or above the detail pane, where an order is accepted, marked ready, printed or rejected.
class ActiveOrdersPage : public PanelPage {
    Q_OBJECT
public:
    static constexpr int wideWidth = 920;
    static constexpr int sectionsWidth = 650;

    ActiveOrdersPage(const PanelPalette &palette, PrinterController &printerController,
                     ActiveOrdersController &controller, std::function<void(qint64)> onOrderAccepted,
                     QWidget *parent = nullptr);

    void setPanelPalette(const PanelPalette &palette) override;

    const std::optional<OrderPreview> &selectedOrder() const { return selected_; }
    void selectOrder(qint64 orderId);
    bool isWide() const { return wide_; }

    // The card title: "#MASA 8" for a table QR order, the code as it is when it starts with "MASA".
    static QString cardTitle(const OrderPreview &order);
    // The orders shown for a search text: waiting and preparing ones in the given order.
    static QList<OrderPreview> shownOrders(const QList<OrderPreview> &orders, const QString &search);

    // The pane's actions.
    QCoro::Task<void> changeStatus(OrderPreview order);
    QCoro::Task<void> print(OrderPreview order);
    QCoro::Task<void> reject(OrderPreview order);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void controllerChanged();
    void applyLayout();
    void restyle();
    void rebuildList();
    void rebuildDetail();
    QWidget *buildCard(const OrderPreview &order, QWidget *parent);
    QWidget *buildDetail(const OrderPreview &order);
    QWidget *buildEmptyDetail();

    PanelPalette palette_;
    PrinterController &printer_;
    QPointer<ActiveOrdersController> controller_;
    std::function<void(qint64)> onOrderAccepted_;
    std::optional<OrderPreview> selected_;
    bool wide_ = true;
    bool layoutMade_ = false;

    QStackedLayout *stack_ = nullptr;
    QWidget *wideHost_ = nullptr;
    QScrollArea *narrowScroll_ = nullptr;
    QVBoxLayout *narrowColumn_ = nullptr;
    QFrame *listPanel_ = nullptr;
    SearchField *search_ = nullptr;
    QScrollArea *listScroll_ = nullptr;
    QScrollArea *detailScroll_ = nullptr;
    QFrame *detailPanel_ = nullptr;
    QVBoxLayout *detailLayout_ = nullptr;
    QWidget *detailContent_ = nullptr;
};

} // namespace velnora
