#include "features/orders/domain/order_money.h"

#include <QList>

#include <cmath>
#include <cstdint>

namespace velnora {

namespace {

// Decimal digits of m * 2^shift * 100 (shift >= 0), for amounts too large for 64 bits.
QString scaledIntegerDigits(std::uint64_t m, int shift)
{
    constexpr std::uint32_t base = 1000000000u; // limbs of nine decimal digits, lowest first
    QList<std::uint32_t> limbs;
    for (; m != 0; m /= base)
        limbs.append(std::uint32_t(m % base));
    const auto multiply = [&limbs](std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::uint32_t &limb : limbs) {
            const std::uint64_t product = std::uint64_t(limb) * factor + carry;
            limb = std::uint32_t(product % base);
            carry = product / base;
        }
        for (; carry != 0; carry /= base)
            limbs.append(std::uint32_t(carry % base));
    };
    for (; shift >= 30; shift -= 30)
        multiply(1u << 30);
    if (shift > 0)
        multiply(1u << shift);
    multiply(100);
    if (limbs.isEmpty())
        return QStringLiteral("0");
    QString digits = QString::number(limbs.last());
    for (qsizetype i = limbs.size() - 2; i >= 0; --i)
        digits += QStringLiteral("%1").arg(limbs.at(i), 9, 10, QLatin1Char('0'));
    return digits;
}

// The decimal digits of the number of hundredths nearest to `magnitude` (finite, not negative),
// decided on its exact binary value: an exact half goes up.
QString roundedHundredths(double magnitude)
{
    if (magnitude == 0)
        return QStringLiteral("0");
    int exponent = 0;
    const double fraction = std::frexp(magnitude, &exponent); // magnitude = fraction * 2^exponent
    // magnitude = mantissa * 2^shift exactly, mantissa below 2^53
    const auto mantissa = std::uint64_t(std::ldexp(fraction, 53));
    const int shift = exponent - 53;
    if (shift >= 0) {
        if (shift <= 4) // mantissa * 2^4 * 100 stays below 2^64
            return QString::number((mantissa << shift) * 100u);
        return scaledIntegerDigits(mantissa, shift);
    }
    const int k = -shift;
    const std::uint64_t scaled = mantissa * 100u; // below 2^60
    if (k >= 62)
        return QStringLiteral("0"); // below a quarter of a hundredth
    const std::uint64_t whole = scaled >> k;
    const std::uint64_t rest = scaled & ((std::uint64_t(1) << k) - 1);
    const bool up = (rest << 1) >= (std::uint64_t(1) << k);
    return QString::number(whole + (up ? 1 : 0));
}

} // namespace

QString formatOrderMoney(double amount)
{
    if (!std::isfinite(amount))
        amount = 0;
    QString digits = roundedHundredths(std::fabs(amount));
    if (digits.size() < 3)
        digits = QString(3 - digits.size(), QLatin1Char('0')) + digits;
    const QString decimals = digits.right(2);
    const QString integer = digits.left(digits.size() - 2);

    QString grouped;
    grouped.reserve(integer.size() + integer.size() / 3 + 1);
    for (qsizetype i = 0; i < integer.size(); ++i) {
        if (i > 0 && (integer.size() - i) % 3 == 0)
            grouped += QLatin1Char('.');
        grouped += integer.at(i);
    }
    // The sign follows the rounded amount: nothing rounds to "-0,00".
    const bool negative = amount < 0 && digits != u"000";
    return (negative ? QStringLiteral("-") : QString()) + grouped + QLatin1Char(',') + decimals + QStringLiteral(" TL");
}

} // namespace velnora
