/*
 * Reads date-time text with Qt's millisecond ISO format first and its plain ISO format when that
 * fails.
 */
#include "core/json/iso_date_time.h"

namespace velnora {

QDateTime parseIsoDateTime(const QString &input)
{
    QString text = input.trimmed();
    if (text.size() > 10 && text.at(10) == u' ')
        text[10] = u'T';
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    return parsed;
}

} // namespace velnora
