#pragma once

#include <QString>
#include <QtGlobal>

namespace velnora {

// A table as the table pages hand it to the dashboard to open its ticket screen.
struct TablePreview {
    qint64 id = 0;
    QString name;

    QString displayName() const { return name; }
};

} // namespace velnora
