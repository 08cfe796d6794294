/*
 * Registers five bundled font files with Qt's font database and keeps the family names that the
 * database reports for them. The first call to ensureLoaded() or to a family getter runs the
 * registration, and later calls read the stored names. A file that fails to load costs a warning
 * and leaves the preset name in place.
 */
#include "core/theme/app_fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace velnora {

namespace {

// The initial values double as the fallbacks handed to registerFont().
struct LoadedFamilies {
    QString text = QStringLiteral("Poppins");
    QString awesome = QStringLiteral("Font Awesome 6 Free");
    QString material = QStringLiteral("Material Icons");
};

// The first family a font file registered, or `fallback` when the file could not be loaded.
QString registerFont(const QString &resource, const QString &fallback)
{
    const int id = QFontDatabase::addApplicationFont(resource);
    if (id < 0) {
        qWarning("font %s could not be loaded", qPrintable(resource));
        return fallback;
    }
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? fallback : families.first();
}

const LoadedFamilies &families()
{
    // A function-local static runs its initialiser once, even when threads race for the first
    // call. The bold and solid files are registered for their extra weights, so their returned
    // names are dropped.
    static const LoadedFamilies loaded = [] {
        LoadedFamilies f;
        f.text = registerFont(QStringLiteral(":/assets/fonts/Poppins-SemiBold.ttf"), f.text);
        registerFont(QStringLiteral(":/assets/fonts/Poppins-Bold.ttf"), f.text);
        f.awesome = registerFont(QStringLiteral(":/assets/fonts/fa-regular-400.ttf"), f.awesome);
        registerFont(QStringLiteral(":/assets/fonts/fa-solid-900.ttf"), f.awesome);
        f.material = registerFont(QStringLiteral(":/assets/fonts/MaterialIcons-Regular.ttf"), f.material);
        return f;
    }();
    return loaded;
}

} // namespace

void AppFonts::ensureLoaded()
{
    families();
}

QString AppFonts::textFamily()
{
    return families().text;
}

QString AppFonts::awesomeFamily()
{
    return families().awesome;
}

QString AppFonts::materialFamily()
{
    return families().material;
}

} // namespace velnora
