#pragma once

#include "features/tables/domain/table_preview.h"

#include <QList>
#include <QString>

#include <optional>

namespace velnora {

// A place in the dashboard: a section, optionally a page of it, optionally an open table.
struct DashboardLocation {
    QString item;
    std::optional<QString> child;
    std::optional<TablePreview> table;

    static DashboardLocation root();

    bool isRoot() const;
    // Same section, same page (none equals none) and same table id (none equals none).
    bool sameAs(const DashboardLocation &other) const;
};

// The current location and the back history (oldest first, at most `historyLimit`).
class DashboardNavigator {
public:
    static constexpr int historyLimit = 30;

    const DashboardLocation &current() const { return current_; }
    const QList<DashboardLocation> &history() const { return history_; }

    // Moves to `target`; remembers the current place first when asked. Returns whether the
    // location changed (moving to the place already shown records nothing).
    bool moveTo(const DashboardLocation &target, bool remember = true);
    // One step back: the last history entry, else the root; false when already at the root
    // with an empty history.
    bool back();

private:
    DashboardLocation current_ = DashboardLocation::root();
    QList<DashboardLocation> history_;
};

} // namespace velnora
