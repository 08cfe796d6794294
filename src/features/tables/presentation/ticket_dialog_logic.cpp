/*
 * Works out what the ticket dialogs show and send, with no widgets and no state of its own: the
 * share to pay, the typed person count, a line's product, option groups and starting variant, the
 * option limit and the label texts. Each function depends on its arguments, so the payment dialog
 * can plan once for the display and again on confirmation and get the same result.
 */
#include "features/tables/presentation/ticket_dialog_logic.h"

#include "features/orders/domain/order_money.h"
#include "features/orders/domain/order_preview.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {
// A tenth of a cent, so that noise from adding doubles (30.0000001 ticked, 30 remaining) does not
// turn a full payment into an amount.
constexpr double paymentTolerance = 0.001;
// Below this, a share counted in cents is taken as whole (a quotient's floating-point noise).
constexpr double centTolerance = 1e-6;
} // namespace

TicketPaymentPlan planTicketPayment(double tickedSum, int splitCount, double remaining)
{
    // Zero or a negative count means no split, which also rules out a division by zero.
    const int shares = std::max(1, splitCount);
    // A split share is rounded up to the cent, so that the shares together cover the sum and the
    // last one, lowered to what is left, ends the ticket (85,00 in three: 28,34 + 28,34 + 28,32).
    const double split = shares > 1 ? std::ceil(tickedSum / shares * 100.0 - centTolerance) / 100.0 : tickedSum;
    const double share = std::min(split, remaining);
    if (shares == 1 && tickedSum <= remaining + paymentTolerance)
        return {TicketPaymentPlan::Kind::items, share};
    return {TicketPaymentPlan::Kind::amount, share};
}

std::optional<qint64> parsePersonCount(const QString &text)
{
    bool parsed = false;
    const qint64 count = text.trimmed().toLongLong(&parsed, 10);
    if (!parsed || count < 1)
        return std::nullopt;
    return count;
}

// The result points into `snapshot` and is valid only as long as that object is; copy the product
// to keep it.
const TicketProduct *ticketProductOf(const TicketSnapshot &snapshot, qint64 productId)
{
    for (const TicketProduct &product : snapshot.catalog.products) {
        if (product.id == productId)
            return &product;
    }
    return nullptr;
}

QList<TicketOptionCategory> offeredOptionCategories(const TicketCatalog &catalog, const TicketProduct &product)
{
    QList<TicketOptionCategory> offered;
    for (const TicketOptionCategory &category : catalog.optionCategories) {
        if (product.optionCategoryIds.contains(category.id))
            offered.append(category);
    }
    return offered;
}

std::optional<qint64> initialTicketVariant(const TicketItem &item, const TicketProduct &product)
{
    if (item.variantId)
        return item.variantId;
    if (!product.variants.isEmpty())
        return product.variants.first().id;
    return std::nullopt;
}

bool canTickOption(const TicketOptionCategory &category, const QList<qint64> &chosen)
{
    if (category.maxSelection <= 0)
        return true;
    // Ids chosen in other categories are not counted: with a maximum of 2, one own and three
    // foreign ids still leave room.
    qint64 count = 0;
    for (const TicketOption &option : category.options) {
        if (chosen.contains(option.id))
            ++count;
    }
    return count < category.maxSelection;
}

QString ticketOptionLabel(const TicketOption &option)
{
    return option.price > 0 ? option.title + u" · +"_s + formatOrderMoney(option.price) : option.title;
}

QString ticketVariantLabel(const TicketVariant &variant)
{
    return variant.title + u" · "_s + formatOrderMoney(variant.price);
}

QString qrOrderItemsText(const QList<OrderPreviewItem> &items)
{
    QStringList parts;
    for (const OrderPreviewItem &item : items)
        parts << QString::number(item.quantity) + u" × "_s + item.name;
    return parts.join(u", "_s);
}

} // namespace velnora
