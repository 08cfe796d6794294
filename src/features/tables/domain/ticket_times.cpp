/*
 * Turns ticket time texts into comparable numbers and orders two such texts. Both functions go
 * through ticketTimeKey, which tries the day-first pattern, then ISO, and hands the captured parts
 * to keyOf; texts that give no key are ordered by compareTableValues.
 */
#include "features/tables/domain/ticket_times.h"

#include "core/widgets/table_helpers.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

std::optional<qint64> keyOf(int year, int month, int day, int hour, int minute, int second, int msec)
{
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    // A text can fit a pattern and still name no real time: 31.02.2026 or 25:10 stops here and
    // counts as unreadable.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
}

} // namespace

std::optional<qint64> ticketTimeKey(const QString &text)
{
    static const QRegularExpression dayFirst(u"^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4}) (\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"_s);
    static const QRegularExpression iso(
        u"^(\\d{4})-(\\d{2})-(\\d{2})[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d+))?)?(?:Z|[+-]\\d{2}(?::?\\d{2})?)?$"_s);
    const QString trimmed = text.trimmed();
    if (const QRegularExpressionMatch m = dayFirst.match(trimmed); m.hasMatch()) {
        return keyOf(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt(), m.captured(4).toInt(),
                     m.captured(5).toInt(), m.captured(6).toInt(), 0);
    }
    if (const QRegularExpressionMatch m = iso.match(trimmed); m.hasMatch()) {
        // Pads or cuts the fraction to three digits: "5" becomes "500", "1234567" becomes "123",
        // and a missing fraction becomes "00", which is 0.
        const int msec = (m.captured(7) + u"00"_s).left(3).toInt();
        return keyOf(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(),
                     m.captured(5).toInt(), m.captured(6).toInt(), msec);
    }
    return std::nullopt;
}

namespace {

std::optional<qint64> timeKeyOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return ticketTimeKey(value.toString());
}

} // namespace

int compareTicketTimes(const QVariant &left, const QVariant &right)
{
    const std::optional<qint64> a = timeKeyOf(left);
    const std::optional<qint64> b = timeKeyOf(right);
    if (a && b) {
        if (*a != *b)
            return *a < *b ? -1 : 1;
        // Equal instants written differently, such as with and without seconds, are still put in
        // order by text.
        return compareTableValues(left, right);
    }
    if (a)
        return 1;
    if (b)
        return -1;
    return compareTableValues(left, right);
}

} // namespace velnora
