/*
 * Shows the signed-in user with a sign-out button and ties the connection monitoring to the page's
 * lifetime. The constructor builds the card, follows the authentication controller's changes and
 * starts the monitoring coroutine; the destructor stops both services. That coroutine can outlast
 * the page, so the services are held through QPointer and checked again after the wait.
 */
#include "app/signed_in_home_page.h"

#include "core/async/fire_and_forget.h"
#include "core/diagnostics/connectivity_diagnostics_service.h"
#include "core/network/api_connection_controller.h"
#include "core/theme/app_theme.h"
#include "core/theme/icon_font.h"
#include "core/widgets/brand_logo.h"
#include "features/auth/presentation/auth_controller.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velnora {

// The controller is kept as a plain reference and must outlive the page, while the two services
// may go first.
SignedInHomePage::SignedInHomePage(AuthController &controller, ApiConnectionController &connectionMonitor,
                                   ConnectivityDiagnosticsService &incidentService, QWidget *parent)
    : QWidget(parent), controller_(controller), connectionMonitor_(&connectionMonitor),
      incidentService_(&incidentService)
{
    setObjectName(QStringLiteral("signedInHome"));
    setProperty("surface", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme theme = AppTheme::light();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 32, 24, 32);
    outer->addStretch(1);
    auto *card = new QFrame(this);
    card->setProperty("surface", QStringLiteral("card"));
    card->setMaximumWidth(480);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(0);
    layout->addWidget(brandLogoLabel(QString::fromLatin1(darkLogoResource), QSize(190, 56), card));
    layout->addSpacing(28);

    userName_ = new QLabel(card);
    userName_->setObjectName(QStringLiteral("signedInUserName"));
    userName_->setWordWrap(true);
    AppTheme::applyTextStyle(*userName_, theme.headline);
    layout->addWidget(userName_);
    layout->addSpacing(6);
    userEmail_ = new QLabel(card);
    userEmail_->setObjectName(QStringLiteral("signedInUserEmail"));
    AppTheme::applyTextStyle(*userEmail_, {theme.body.color, 14, QFont::Normal, 0, 0});
    layout->addWidget(userEmail_);
    layout->addSpacing(28);

    signOut_ = new QPushButton(QStringLiteral("Çıkış Yap"), card);
    signOut_->setObjectName(QStringLiteral("signOutButton"));
    signOut_->setProperty("variant", QStringLiteral("filled"));
    signOut_->setIcon(IconFont::materialIcon(MaterialSymbol::logout, theme.onPrimary));
    signOut_->setIconSize(QSize(20, 20));
    layout->addWidget(signOut_);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    // Disabling the button before the logout starts keeps a second click from starting another
    // one.
    connect(signOut_, &QPushButton::clicked, this, [this] {
        signOut_->setEnabled(false);
        fireAndForget(controller_.logout(), "signing out");
    });
    connect(&controller_, &ChangeNotifier::changed, this, &SignedInHomePage::updateFromController);
    // The signal reports later changes only, so the labels are filled once by hand.
    updateFromController();
    fireAndForget(startMonitoring(), "starting the connection monitoring");
}

// Covers the services already running. If the recording is still starting, startMonitoring finds
// the page gone and stops it itself. The null checks allow for a service destroyed before the
// page.
SignedInHomePage::~SignedInHomePage()
{
    if (incidentService_)
        incidentService_->stop();
    if (connectionMonitor_)
        connectionMonitor_->stop();
}

QCoro::Task<void> SignedInHomePage::startMonitoring()
{
    // The incident recording starts first; the periodic probe follows once it has.
    QPointer<SignedInHomePage> self(this);
    // Local copies, because the members may not be touched after the await if the page has been
    // deleted meanwhile.
    QPointer<ConnectivityDiagnosticsService> incidents = incidentService_;
    QPointer<ApiConnectionController> monitor = connectionMonitor_;
    if (!incidents || !monitor)
        co_return;
    // The monitor must still exist here, as it is passed by reference; that is why both pointers
    // are checked just above.
    co_await incidents->start(*monitor);
    if (!self) {
        // Signed out while the recording started: it must not stay attached.
        if (incidents)
            incidents->stop();
        co_return;
    }
    // Checked again, since the monitor may have been destroyed during the wait.
    if (monitor)
        monitor->start();
}

// Without a user, as after a sign-out, both labels are emptied so that no earlier name or address
// stays on screen.
void SignedInHomePage::updateFromController()
{
    const std::optional<AuthUser> &user = controller_.user();
    userName_->setText(user ? user->displayName() : QString());
    userEmail_->setText(user ? user->email : QString());
}

} // namespace velnora
