/*
 * Turns a stored table into the preview for the ticket screen, changing only the name's letter
 * case.
 */
#include "features/tables/domain/table_preview.h"

#include "core/widgets/table_helpers.h"
#include "features/tables/domain/restaurant_table.h"

#include <QStringList>

namespace velnora {

QString titleCase(const QString &text)
{
    QStringList pieces = turkishLower(text).split(u' ');
    for (QString &piece : pieces) {
        // Doubled or outer spaces give empty pieces, where at(0) would be invalid.
        if (!piece.isEmpty())
            piece = turkishUpper(QString(piece.at(0))) + piece.mid(1);
    }
    return pieces.join(u' ');
}

TablePreview previewFrom(const RestaurantTable &table)
{
    // Values are matched to TablePreview's fields by position.
    return TablePreview{table.id,         titleCase(table.name), table.capacity, table.personCount,
                        table.total,      table.occupied,        table.openOrderId};
}

} // namespace velnora
