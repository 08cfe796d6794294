/*
 * Loads the Turkish catalogue of Qt's base library and installs it for the whole application.
 */
#include "app/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace velnora {

QTranslator *installQtTranslation(QCoreApplication &application, const QString &folder)
{
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    auto *translator = new QTranslator(&application);
    // The || skips the installation when loading failed; either failure deletes the translator at
    // once instead of leaving it with the application.
    if (!translator->load(QStringLiteral("qtbase_tr"), from) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

} // namespace velnora
