#pragma once

#include "features/tables/domain/table_report.h"
#include "features/tables/domain/ticket_models.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace velnora {

class ApiClient;

// Units to pay per ticket line, in the order they are sent.
using ItemUnits = QList<QPair<qint64, qint64>>;

// The ticket, past ticket and table report resources of the REST interface; each call takes the
// bearer token. Bodies keep their keys in the order the server documents; optional keys are left
// out, never sent as null. Ticket answers are the snapshot under "data".
class TicketsApiService {
public:
    explicit TicketsApiService(ApiClient &client) : client_(client) {}

    // Never from the read cache: a ticket comes from the server or the call fails.
    QCoro::Task<TicketSnapshot> showTable(qint64 tableId, QString token);
    QCoro::Task<TicketSnapshot> openOrder(qint64 tableId, qint64 personCount, QString token);
    QCoro::Task<TicketSnapshot> addItem(qint64 tableId, qint64 productId, std::optional<qint64> variantId,
                                        QList<qint64> optionIds, QString note, qint64 personCount, qint64 quantity,
                                        QString token);
    QCoro::Task<TicketSnapshot> customizeItem(qint64 lineId, std::optional<qint64> variantId, QList<qint64> optionIds,
                                              QString note, QString token);
    QCoro::Task<TicketSnapshot> updateQuantity(qint64 lineId, qint64 quantity, QString token);
    QCoro::Task<TicketSnapshot> deleteItem(qint64 lineId, QString token);
    QCoro::Task<TicketSnapshot> updateMeta(qint64 orderId, qint64 personCount, QString waiterName, QString note,
                                           QString token);
    QCoro::Task<TicketSnapshot> payAmount(qint64 orderId, QString paymentType, double amount, QString token);
    QCoro::Task<TicketSnapshot> payItems(qint64 orderId, QString paymentType, ItemUnits units, QString token);
    // A POST without a body.
    QCoro::Task<TicketSnapshot> close(qint64 orderId, QString token);
    QCoro::Task<TicketSnapshot> transfer(qint64 orderId, qint64 targetTableId, QString token);

    // These three use the read cache, so they can be shown offline once fetched.
    QCoro::Task<QList<PastTicketSummary>> history(QString token);
    QCoro::Task<TicketReceipt> receipt(qint64 ticketId, QString token);
    QCoro::Task<TableReport> report(QString filter, std::optional<QString> startDate, std::optional<QString> endDate,
                                    QString token);

    // "table-reports" with its query; one text per arguments, as the read cache keys it.
    static QString reportPath(const QString &filter, const std::optional<QString> &startDate,
                              const std::optional<QString> &endDate);

private:
    ApiClient &client_;
};

} // namespace velnora
