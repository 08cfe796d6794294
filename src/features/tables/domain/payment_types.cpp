/*
 * Holds the fixed table of payment types and answers lookups on it by a linear search over the
 * codes. The label lookup builds on the code lookup, so a new entry in the table reaches both.
 */
#include "features/tables/domain/payment_types.h"

#include <array>

namespace velnora {

std::span<const PaymentMethodOption> paymentMethodOptions()
{
    // Static storage keeps the returned span, and the pointers findPaymentMethod takes from it,
    // valid after the call. The array size must follow the number of entries: a larger size would
    // leave blank options at the end. Colours are QRgb values whose leading FF is full opacity.
    static const std::array<PaymentMethodOption, 7> options{{
        {QStringLiteral("cash"), QStringLiteral("Nakit"), QStringLiteral("₺"), 0xFF12B886,
         PaymentBadgeIcon::Banknotes},
        {QStringLiteral("credit_card"), QStringLiteral("Kredi Kartı"), QStringLiteral("KART"),
         0xFF364FC7, PaymentBadgeIcon::CreditCard},
        {QStringLiteral("multinet"), QStringLiteral("MultiNet"), QStringLiteral("MULTINET"),
         0xFFE31B23, PaymentBadgeIcon::Text},
        {QStringLiteral("pluxee"), QStringLiteral("Pluxee"), QStringLiteral("PLUXEE"), 0xFF5B2EFF,
         PaymentBadgeIcon::Text},
        {QStringLiteral("ticket_restaurant"), QStringLiteral("Ticket Restaurant"),
         QStringLiteral("TICKET"), 0xFFFF5A1F, PaymentBadgeIcon::Text},
        {QStringLiteral("setcard"), QStringLiteral("Setcard"), QStringLiteral("SETCARD"),
         0xFFE21D2F, PaymentBadgeIcon::Text},
        {QStringLiteral("metropolcard"), QStringLiteral("MetropolCard"), QStringLiteral("METROPOL"),
         0xFFF4B400, PaymentBadgeIcon::Text},
    }};
    return options;
}

const PaymentMethodOption *findPaymentMethod(const QString &code)
{
    for (const PaymentMethodOption &option : paymentMethodOptions()) {
        // The match is exact and case-sensitive: "cash" is found, "Cash" is not.
        if (option.code == code)
            return &option;
    }
    return nullptr;
}

QString paymentLabel(const QString &code)
{
    const PaymentMethodOption *option = findPaymentMethod(code);
    return option ? option->label : QStringLiteral("Diğer");
}

} // namespace velnora
