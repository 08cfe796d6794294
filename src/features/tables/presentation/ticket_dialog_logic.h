#pragma once

#include "features/tables/domain/ticket_models.h"

#include <QList>
#include <QString>

#include <optional>

namespace velnora {

struct OrderPreviewItem;

// How a payment of ticked lines is taken.
struct TicketPaymentPlan {
    enum class Kind { items, amount };
    Kind kind = Kind::items;
    // The share that is taken (and shown): the ticked lines' sum divided by the split count (a
    // split share rounded up to the cent), lowered to the remaining amount.
    double amount = 0;

    bool operator==(const TicketPaymentPlan &) const = default;
};

// Ticked lines are paid as lines only when they are not split and their sum is within the
// remaining amount (0.001 of tolerance); otherwise one share is taken as an amount.
TicketPaymentPlan planTicketPayment(double tickedSum, int splitCount, double remaining);

// A person count typed into the order information: a decimal integer of at least 1, spaces
// around it allowed; none for anything else.
std::optional<qint64> parsePersonCount(const QString &text);

// The product of a ticket line in the snapshot's catalogue (the first of its id), or none.
const TicketProduct *ticketProductOf(const TicketSnapshot &snapshot, qint64 productId);

// The option groups a product offers: the catalogue's groups among its option category ids, in
// the catalogue's order.
QList<TicketOptionCategory> offeredOptionCategories(const TicketCatalog &catalog, const TicketProduct &product);

// The variant a line is edited with: its own, else the product's first, else none.
std::optional<qint64> initialTicketVariant(const TicketItem &item, const TicketProduct &product);

// Whether `optionId` of `category` may be ticked beside `chosen`: the category has no maximum or
// fewer of its options are chosen than it allows.
bool canTickOption(const TicketOptionCategory &category, const QList<qint64> &chosen);

// An option's label: its title, with " · +" and its price when it costs anything.
QString ticketOptionLabel(const TicketOption &option);

// A variant's entry of the drop-down: its title, " · " and its price.
QString ticketVariantLabel(const TicketVariant &variant);

// A QR order's items as "2 × Türk Kahvesi, 1 × Şöbiyet".
QString qrOrderItemsText(const QList<OrderPreviewItem> &items);

} // namespace velnora
