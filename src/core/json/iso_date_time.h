#pragma once

#include <QDateTime>
#include <QString>

namespace velnora {

// An ISO-8601 date-time read leniently (a blank in place of "T", with or without a zone and
// fractional seconds); an invalid QDateTime when the text is none.
QDateTime parseIsoDateTime(const QString &text);

} // namespace velnora
