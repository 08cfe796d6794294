#pragma once

#include "core/theme/icon_font.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velnora {

// One top-level entry of the dashboard menu: a section, its symbol and its pages (none for a
// section that is one page).
struct DashboardMenuEntry {
    QString title;
    IconStyle symbolStyle;
    char32_t symbol;
    QStringList children;

    bool isGroup() const { return !children.isEmpty(); }
};

// The menu, in the order the sidebar shows it.
const QList<DashboardMenuEntry> &dashboardMenu();

} // namespace velnora
