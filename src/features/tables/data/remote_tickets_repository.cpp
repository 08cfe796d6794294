/*
 * Puts the token step in front of the ticket service: each public method awaits token(), then
 * awaits the service method of the same name with its own arguments and the bearer last. The token
 * is asked for anew on each call and kept only in that call's frame. Answers come back as the
 * service built them, and an exception from either await passes on to the caller.
 */
#include "features/tables/data/remote_tickets_repository.h"

namespace velnora {

QCoro::Task<QString> RemoteTicketsRepository::token()
{
    // Not a coroutine itself: it hands on the task of requireAccessToken, and the calling method
    // awaits it.
    return requireAccessToken(accessToken_);
}

QCoro::Task<TicketSnapshot> RemoteTicketsRepository::showTable(qint64 tableId)
{
    const QString bearer = co_await token();
    co_return co_await api_->showTable(tableId, bearer);
}

QCoro::Task<TicketSnapshot> RemoteTicketsRepository::openOrder(qint64 tableId, qint64 personCount)
{
    const QString bearer = co_await token();
    co_return co_await api_->openOrder(tableId, personCount, bearer);
}

QCoro::Task<TicketSnapshot> RemoteTicketsRepository::addItem(qint64 tableId, qint64 productId, std::optional<qint64> variantId, QList<qint64> optionIds, QString note, qint64 personCount, qint64 quantity)
{
    const QString bearer = co_await token();
    // optionIds and note are by-value parameters, held in the coroutine frame, so they survive the
    // suspension in the token step and can be moved from here.
    co_return co_await api_->addItem(tableId, productId, variantId, std::move(optionIds), std::move(note), personCount, quantity, bearer);
}

QCoro::Task<TicketSnapshot> RemoteTicketsRepository::customizeItem(qint64 lineId, std::optional<qint64> variantId, QList<qint64> optionIds, QString note)
{
    const QString bearer = co_await token();
    co_return co_await api_->customizeItem(lineId, variantId, std::move(optionIds), std::move(note), bearer);
}

QCoro::Task<TicketSnapshot> RemoteTicketsRepository::updateQuantity(qint64 lineId, qint64 quantity)
{
    const QString bearer = co_await token();
    co_return co_await api_->updateQuantity(lineId, quantity, bearer);
}

QCoro::Task<TicketSnapshot> RemoteTicketsRepository::deleteItem(qint64 lineId)
{
    const QString bearer = co_await token();
    co_return co_await api_->deleteItem(lineId, bearer);
}

QCoro::Task<TicketSnapshot> RemoteTicketsRepository::updateMeta(qint64 orderId, qint64 personCount, QString waiterName, QString note)
{
    const QString bearer = co_await token();
    co_return co_await api_->updateMeta(orderId, personCount, std::move(waiterName), std::move(note), bearer);
}

QCoro::Task<TicketSnapshot> RemoteTicketsRepository::payAmount(qint64 orderId, QString paymentType, double amount)
{
    const QString bearer = co_await token();
    co_return co_await api_->payAmount(orderId, std::move(paymentType), amount, bearer);
}

QCoro::Task<TicketSnapshot> RemoteTicketsRepository::payItems(qint64 orderId, QString paymentType, ItemUnits units)
{
    const QString bearer = co_await token();
    // Moving the list keeps its order, which is the order in which the lines are sent.
    co_return co_await api_->payItems(orderId, std::move(paymentType), std::move(units), bearer);
}

QCoro::Task<TicketSnapshot> RemoteTicketsRepository::close(qint64 orderId)
{
    const QString bearer = co_await token();
    co_return co_await api_->close(orderId, bearer);
}

QCoro::Task<TicketSnapshot> RemoteTicketsRepository::transfer(qint64 orderId, qint64 targetTableId)
{
    const QString bearer = co_await token();
    co_return co_await api_->transfer(orderId, targetTableId, bearer);
}

QCoro::Task<QList<PastTicketSummary>> RemoteTicketsRepository::history()
{
    const QString bearer = co_await token();
    // The token step comes first even where the read cache could answer, so without a token a
    // cached history is not reached either.
    co_return co_await api_->history(bearer);
}

QCoro::Task<TicketReceipt> RemoteTicketsRepository::receipt(qint64 ticketId)
{
    const QString bearer = co_await token();
    co_return co_await api_->receipt(ticketId, bearer);
}

QCoro::Task<TableReport> RemoteTicketsRepository::report(QString filter, std::optional<QString> startDate, std::optional<QString> endDate)
{
    const QString bearer = co_await token();
    // A date that is not set stays unset on the way through, and the service then leaves it out of
    // the query.
    co_return co_await api_->report(std::move(filter), std::move(startDate), std::move(endDate), bearer);
}

} // namespace velnora
