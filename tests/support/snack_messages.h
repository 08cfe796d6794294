#pragma once

#include "core/widgets/snack_bar.h"

#include <QWidget>

namespace velnora::test {

// Whether `text` is the snack bar message of `context`'s host: a shown message that differs is
// dismissed so that the next waiting one comes up (call it again, e.g. from QTRY_VERIFY).
inline bool snackShows(QWidget &context, const QString &text)
{
    SnackBar *shown = SnackBar::shown(&context);
    if (!shown)
        return false;
    if (shown->message() == text)
        return true;
    SnackBar::hideShown(&context);
    return false;
}

} // namespace velnora::test
