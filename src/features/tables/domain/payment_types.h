#pragma once

#include <QRgb>
#include <QString>

#include <span>

namespace velnora {

// What the badge of a payment button shows.
enum class PaymentBadgeIcon { Text, Banknotes, CreditCard };

// One payment type the ticket screen offers.
struct PaymentMethodOption {
    QString code;  // sent to the server as the payment's type
    QString label; // the button's name
    QString badge; // the short text of the coloured badge
    QRgb color = 0;
    PaymentBadgeIcon icon = PaymentBadgeIcon::Text;
};

// The seven payment types in the order they are offered.
std::span<const PaymentMethodOption> paymentMethodOptions();

// The option of a code, or none for a code the panel does not offer.
const PaymentMethodOption *findPaymentMethod(const QString &code);

// The name a receipt shows for a payment type: "Diğer" for any code not offered.
QString paymentLabel(const QString &code);

} // namespace velnora
