/*
 * Decides when two dashboard places count as the same and keeps the way back: a move first pushes
 * the place being left, and going back pops it, or falls to the root once nothing is left.
 */
#include "features/dashboard/domain/dashboard_location.h"

#include "features/dashboard/domain/dashboard_routes.h"

namespace velnora {

DashboardLocation DashboardLocation::root()
{
    return DashboardLocation{DashboardTitles::tables, std::nullopt, std::nullopt};
}

bool DashboardLocation::isRoot() const
{
    return !table && !child && item == DashboardTitles::tables;
}

bool DashboardLocation::sameAs(const DashboardLocation &other) const
{
    // An absent page equals only another absent page, so a section and one of its pages are
    // different places.
    if (item != other.item || child != other.child)
        return false;
    if (table.has_value() != other.table.has_value())
        return false;
    // Only the id counts, so moving to the open table with newer preview data changes nothing and
    // `current_` keeps the older preview.
    return !table || table->id == other.table->id;
}

bool DashboardNavigator::moveTo(const DashboardLocation &target, bool remember)
{
    if (target.sameAs(current_))
        return false;
    if (remember) {
        history_.append(current_);
        // With 30 entries stored, the append makes 31 and the oldest one is dropped.
        while (history_.size() > historyLimit)
            history_.removeFirst();
    }
    current_ = target;
    return true;
}

bool DashboardNavigator::back()
{
    if (!history_.isEmpty()) {
        current_ = history_.takeLast();
        return true;
    }
    if (!current_.isRoot()) {
        current_ = DashboardLocation::root();
        return true;
    }
    return false;
}

} // namespace velnora
