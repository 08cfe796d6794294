#pragma once

#include "core/change_notifier.h"
#include "features/tables/domain/ticket_models.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace velnora {

class OfflineFirstTicketsRepository;

// The closed tickets of the past tickets page and the details read so far. Reads are not
// serialised: each one sets and clears `loading` and applies its own result.
class PastTicketsController : public ChangeNotifier {
    Q_OBJECT
public:
    static inline const QString loadFailedText = QStringLiteral("Geçmiş adisyonlar alınamadı.");
    static inline const QString receiptFailedText = QStringLiteral("Adisyon detayı alınamadı.");

    explicit PastTicketsController(OfflineFirstTicketsRepository &repository, QObject *parent = nullptr);

    // Reads the closed-ticket list; on failure the list stays and `error` says why. Never throws.
    QCoro::Task<void> load();
    // A ticket's detail: the one read before at once (nobody notified), else a read; none when
    // it fails. Never throws.
    QCoro::Task<std::optional<TicketReceipt>> receipt(qint64 ticketId);

    // Late completions after it change nothing and notify nobody.
    void dispose() { disposed_ = true; }

    bool loading() const { return loading_; }
    const std::optional<QString> &error() const { return error_; }
    const QList<PastTicketSummary> &tickets() const { return tickets_; }
    // Whether the detail of a ticket has been read.
    bool hasReceipt(qint64 ticketId) const { return receipts_.contains(ticketId); }

private:
    OfflineFirstTicketsRepository &repository_;
    bool loading_ = false;
    std::optional<QString> error_;
    QList<PastTicketSummary> tickets_;
    QHash<qint64, TicketReceipt> receipts_;
    bool disposed_ = false;
};

} // namespace velnora
