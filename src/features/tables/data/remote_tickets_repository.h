/*
 * Declares the ticket operations as virtual methods over a service pointer and a token provider,
 * so that a subclass can stand in for the remote calls. The normal path goes through the public
 * constructor, and each operation then gets its bearer through the private token() before it uses
 * the service.
 */
#pragma once

#include "features/auth/data/auth_repository.h"
#include "features/tables/data/tickets_api_service.h"

namespace velnora {

// The ticket resources with the session's bearer token; no token: the 401 ApiException of the
// token step, before any request. Neither caches, retries nor catches.
class RemoteTicketsRepository {
public:
    // The service is taken by reference but kept as a pointer without ownership, so it must
    // outlive this object and its pending calls.
    RemoteTicketsRepository(TicketsApiService &api, AccessTokenProvider accessToken)
        : api_(&api), accessToken_(std::move(accessToken))
    {
    }
    virtual ~RemoteTicketsRepository() = default;

    virtual QCoro::Task<TicketSnapshot> showTable(qint64 tableId);
    // Only the replay of a queued opening calls it.
    virtual QCoro::Task<TicketSnapshot> openOrder(qint64 tableId, qint64 personCount);
    // The default quantity follows the static type of the caller's object, so an override should
    // repeat the same value.
    virtual QCoro::Task<TicketSnapshot> addItem(qint64 tableId, qint64 productId, std::optional<qint64> variantId,
                                                QList<qint64> optionIds, QString note, qint64 personCount,
                                                qint64 quantity = 1);
    virtual QCoro::Task<TicketSnapshot> customizeItem(qint64 lineId, std::optional<qint64> variantId,
                                                      QList<qint64> optionIds, QString note);
    virtual QCoro::Task<TicketSnapshot> updateQuantity(qint64 lineId, qint64 quantity);
    virtual QCoro::Task<TicketSnapshot> deleteItem(qint64 lineId);
    virtual QCoro::Task<TicketSnapshot> updateMeta(qint64 orderId, qint64 personCount, QString waiterName,
                                                   QString note);
    virtual QCoro::Task<TicketSnapshot> payAmount(qint64 orderId, QString paymentType, double amount);
    virtual QCoro::Task<TicketSnapshot> payItems(qint64 orderId, QString paymentType, ItemUnits units);
    virtual QCoro::Task<TicketSnapshot> close(qint64 orderId);
    virtual QCoro::Task<TicketSnapshot> transfer(qint64 orderId, qint64 targetTableId);
    virtual QCoro::Task<QList<PastTicketSummary>> history();
    virtual QCoro::Task<TicketReceipt> receipt(qint64 ticketId);
    virtual QCoro::Task<TableReport> report(QString filter, std::optional<QString> startDate = std::nullopt,
                                            std::optional<QString> endDate = std::nullopt);

protected:
    // Leaves api_ null and the provider default-constructed, so a subclass built this way must
    // override each operation that is called on it.
    RemoteTicketsRepository() = default; // fakes

private:
    QCoro::Task<QString> token();


    // Null only after the protected constructor; the methods here use it without a check.
    TicketsApiService *api_ = nullptr;
    AccessTokenProvider accessToken_;
};

} // namespace velnora
