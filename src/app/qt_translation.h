#pragma once

#include <QString>

class QCoreApplication;
class QTranslator;

namespace velnora {

// Gives the toolkit's own texts (file dialog, standard buttons, context menus) in Turkish by
// installing its "qtbase_tr" catalogue from `folder` (default: the toolkit's translations folder).
// Returns the installed translator (owned by `application`), or nullptr when the catalogue is
// missing or unreadable; the panel then runs with the toolkit's English texts. Number and date
// formatting keep the default locale.
QTranslator *installQtTranslation(QCoreApplication &application, const QString &folder = {});

} // namespace velnora
