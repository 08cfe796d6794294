#include "features/tables/domain/table_preview.h"

#include "features/tables/domain/restaurant_table.h"

#include <QStringList>

namespace velnora {

QString titleCase(const QString &text)
{
    QStringList pieces = text.toLower().split(u' ');
    for (QString &piece : pieces) {
        if (!piece.isEmpty())
            piece = QString(piece.at(0)).toUpper() + piece.mid(1);
    }
    // Lower-casing "İ" leaves "i" and a combining dot; composed again, the dot is drawn.
    return pieces.join(u' ').normalized(QString::NormalizationForm_C);
}

TablePreview previewFrom(const RestaurantTable &table)
{
    return TablePreview{table.id,         titleCase(table.name), table.capacity, table.personCount,
                        table.total,      table.occupied,        table.openOrderId};
}

} // namespace velnora
