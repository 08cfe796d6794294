#pragma once

#include <QString>

namespace velnora {

// The money text of the order, table and ticket screens: "1.234,50 TL". Rounded to the hundredth
// nearest to the exact value of the double, an exact half away from zero; the minus sign is kept
// only when the rounded amount is not zero.
QString formatOrderMoney(double amount);

} // namespace velnora
