#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <optional>

namespace velnora {

// The instant a ticket's time text names, as written (no zone conversion), in milliseconds on a
// UTC clock: the day-first "31.07.2026 23:29" form (seconds optional) or ISO-8601 with a time
// ("2026-07-31T23:29:00", a space for the "T", fractions and a zone allowed, the zone ignored).
// None for any other text.
std::optional<qint64> ticketTimeKey(const QString &text);

// One total order of two time texts: both readable by time (then by text); an unreadable text
// before every readable one; two unreadable ones as compareTableValues orders them.
int compareTicketTimes(const QVariant &left, const QVariant &right);

} // namespace velnora
