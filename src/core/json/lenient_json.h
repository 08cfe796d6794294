#pragma once

#include <QJsonValue>
#include <QString>

namespace velnora {

// Lenient readers for loosely typed JSON: they never fail.
// An integer: a number truncated toward zero, integer text (decimal or "0x" hexadecimal,
// optional sign, blanks around ignored), anything else 0.
qint64 intValue(const QJsonValue &value);
// A real number: a number, numeric text with a decimal point (optional exponent), anything else 0.
double number(const QJsonValue &value);
// A boolean: true, a non-zero number, or the text "1" or "true" in any letter case.
bool boolValue(const QJsonValue &value);
// The text form of a JSON value: a string as it is, an integer in decimal, another number in its
// shortest form, true/false, an array or object as compact JSON, an absent value or null "null".
QString jsonTextForm(const QJsonValue &value);

} // namespace velnora
