#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace velnora {

struct RestaurantTable;

// A table as the table pages hand it to the dashboard to open its ticket screen.
struct TablePreview {
    qint64 id = 0;
    QString name{}; // the display name (title case)
    qint64 capacity = 0;
    qint64 personCount = 0;
    double total = 0; // the open ticket's total, unrounded
    bool occupied = false;
    std::optional<qint64> openOrderId{};

    QString displayName() const { return name; }
    bool operator==(const TablePreview &) const = default;
};

// Lower-cases the text, then upper-cases the first character of every piece between single
// spaces, both the Turkish way ("IHLAMUR İÇİ" reads "Ihlamur İçi"); the spacing stays as it was.
QString titleCase(const QString &text);

// The preview of a table: its name in title case and its ticket state.
TablePreview previewFrom(const RestaurantTable &table);

} // namespace velnora
