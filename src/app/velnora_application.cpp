#include "app/velnora_application.h"

#include "app/app_services.h"
#include "app/qt_translation.h"
#include "app/run_end.h"
#include "app/single_instance.h"
#include "app/start_failure_window.h"
#include "app/velnora_bootstrap.h"
#include "core/async/fire_and_forget.h"
#include "core/config/app_config.h"
#include "core/storage/local_database.h"
#include "core/theme/app_theme.h"
#include "core/widgets/field_wheel_guard.h"
#include "desktop_notifications.h"
#include "src/desktop/windows_desktop.h"
#include "core/widgets/brand_logo.h"
#include "features/orders/services/windows_order_notification_service.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThreadPool>

#include <cstdio>

namespace velnora {

// A later start outwaits a first panel that finishes its work on the way out.
static_assert(SingleInstance::answerWait > ExitWork::drainLimit);

namespace {

// The certificate authority the build names, trusted beside the system's; a missing or unreadable
// file adds nothing.
void trustBuildCertificateAuthority()
{
    const QString file = AppConfig::extraCertificateAuthorityFile();
    if (file.isEmpty())
        return;
    const QList<QSslCertificate> authorities = QSslCertificate::fromPath(file, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    if (authorities.isEmpty())
        return;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + authorities);
    QSslConfiguration::setDefaultConfiguration(tls);
}

} // namespace

std::optional<int> claimStart(QApplication &application, SingleInstance &instance)
{
    StartFailure failure;
    switch (instance.claim()) {
    case SingleInstance::Start::first:
        return std::nullopt;
    case SingleInstance::Start::handedOver:
        return 0;
    case SingleInstance::Start::unanswered:
        std::fprintf(stderr, "VELNORA is already running for this user and did not answer.\n");
        failure = StartFailure::firstNotAnswering(instance.lockFilePath());
        break;
    case SingleInstance::Start::lockFailed: {
        const QString folder = QFileInfo(instance.lockFilePath()).absolutePath();
        std::fprintf(stderr, "VELNORA could not create its lock file in %s.\n", qPrintable(folder));
        failure = StartFailure::dataFolderNotWritable(folder);
        break;
    }
    }
    AppTheme::light().apply(application);
    return showStartFailure(failure);
}

int runApplication(QApplication &application)
{
    // One panel per user profile, decided before anything opens the database or the credential store.
    QString lockFile;
    QString socket;
    try {
        lockFile = SingleInstance::defaultLockFilePath();
        socket = SingleInstance::defaultSocketPath();
    } catch (const std::exception &error) {
        // No private folder: the panel reports that itself when it opens the database.
        std::fprintf(stderr, "VELNORA: %s\n", error.what());
    }
    SingleInstance instance(lockFile, socket);
    if (!lockFile.isEmpty()) {
        if (const std::optional<int> status = claimStart(application, instance))
            return *status;
    }
    // A later start's wish brings the window to the front, as a toast click does.
    QObject::connect(&instance, &SingleInstance::wishReceived, &application, [] {
        fireAndForget(WindowsNotification(QString()).bringAppToForeground(), "bring the window to the front");
    });

    // The TLS back end loads on a worker while the window is built; the first connection probe
    // would otherwise load it on this thread before the sign-in page can be shown.
    QThreadPool::globalInstance()->start([] { QSslSocket::supportsSsl(); });
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    application.setApplicationName(QStringLiteral("VELNORA"));
    application.setApplicationDisplayName(QStringLiteral("VELNORA"));
    application.setDesktopFileName(WindowsOrderNotificationService::applicationId); // the desktop entry's name
    application.setWindowIcon(QIcon(bundledPng(QStringLiteral(":/assets/branding/velnora_favicon_square.png"))));
    AppTheme::light().apply(application);
    installQtTranslation(application); // the toolkit's dialogs in Turkish, when installed
    FieldWheelGuard::install(application);
    // The plug-ins register once, before any window.
    WindowsDesktopNotifications::registerWith();
    trustBuildCertificateAuthority();

    VelnoraBootstrap window([] { return createApplication(); });
    endRunOnSignals(window);
    window.resize(1300, 820);
    window.show();
    const int status = application.exec();

    // The run is over; the process only finishes its work now. A later start no longer hands its
    // wish here: it waits for the lock, which this process holds until it ends.
    QObject::disconnect(&instance, &SingleInstance::wishReceived, nullptr, nullptr);
    instance.stopListening();
    return finishRun(status, window, LocalDatabase::instance());
}

} // namespace velnora
