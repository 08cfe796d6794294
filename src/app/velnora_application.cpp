#include "app/velnora_application.h"

#include "app/app_services.h"
#include "app/velnora_bootstrap.h"
#include "core/theme/app_theme.h"
#include "src/desktop/windows_desktop.h"

#include <QApplication>
#include <QLocale>

namespace velnora {

int runApplication(QApplication &application)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    application.setApplicationName(QStringLiteral("VELNORA"));
    application.setApplicationDisplayName(QStringLiteral("VELNORA"));
    application.setWindowIcon(QIcon(QStringLiteral(":/assets/branding/velnora_favicon_square.png")));
    AppTheme::light().apply(application);
    // The plug-ins register once, before any window.
    WindowsDesktopNotifications::registerWith();

    VelnoraBootstrap window([] { return createApplication(); });
    window.resize(1300, 820);
    window.show();
    return application.exec();
}

} // namespace velnora
