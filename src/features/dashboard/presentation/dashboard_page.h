#pragma once

#include "features/auth/domain/auth_user.h"
#include "features/dashboard/domain/dashboard_features.h"
#include "features/dashboard/domain/dashboard_host.h"
#include "features/dashboard/domain/dashboard_state.h"
#include "core/theme/panel_palette.h"
#include "core/widgets/panel_page.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace velnora {

class AccountController;
class ApiConnectionController;
class ApiConnectionStatusView;
class OrderSettingsFloatingButton;
struct SidebarUpdateState;
class AuthController;
class BottomNavigationBar;
class ConnectivityDiagnosticsService;
class Drawer;
class PanelHeader;
class PanelSidebar;
class PrintService;
class RemoteAccountRepository;

// The screen of a signed-in user: the sidebar (in a drawer below 1200 pixels), the header, the
// page of the current location, a bottom bar below 700 pixels and the overlays. It owns the
// feature controllers through its state and disposes them when it goes.
class DashboardPage : public QWidget, private DashboardHost {
    Q_OBJECT
public:
    static constexpr int narrowWidth = 1200;
    static constexpr int compactWidth = 700;
    static constexpr int drawerWidth = 245;

    DashboardPage(AuthController &authController, AuthUser user, ApiConnectionController &apiConnectionController,
                  ConnectivityDiagnosticsService &diagnosticsService, RemoteAccountRepository &accountRepository,
                  DashboardFeatures features = {}, QWidget *parent = nullptr);
    ~DashboardPage() override;

    // The signed-in user as the root view hands it again.
    void setUser(const AuthUser &user);
    const AuthUser &user() const { return user_; }

    DashboardState &state() { return *state_; }
    PanelPalette palette() const { return PanelPalette(isDarkMode_); }
    bool isDarkMode() const { return isDarkMode_; }
    bool isSidebarCollapsed() const { return isSidebarCollapsed_; }
    bool isNarrow() const { return width() < narrowWidth; }
    bool isCompact() const { return width() < compactWidth; }

    // The widgets of the moment (tests find them by these too).
    PanelPage *currentPage() const { return page_; }
    PanelSidebar *sidebar() const { return sidebar_; }
    PanelSidebar *drawerSidebar() const;
    Drawer *drawer() const { return drawer_; }
    PanelHeader *header() const { return header_; }
    BottomNavigationBar *bottomBar() const { return bottomBar_; }
    ApiConnectionStatusView *connectionBadge() const { return badge_; }
    OrderSettingsFloatingButton *orderSettingsButton() const { return orderSettingsButton_; }

    // The order settings button's action: the order settings dialog on a palette of the moment.
    // Completes when the dialog has closed.
    QCoro::Task<void> showOrderSettings();

    // How long the progress dialog stands before the download starts.
    static constexpr std::chrono::milliseconds progressLeadTime{120};
    // The sidebar's update button: asks, then installs the release the user confirmed.
    QCoro::Task<void> startUpdate();
    // The release notes page's rollback button: asks, then installs that older release.
    QCoro::Task<void> startRollback(UpdateReleaseNotes release);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // DashboardHost
    QCoro::Task<void> refreshCurrentUser() override;
    bool isConnected() const override;
    void listenToConnection(std::function<void()> listener) override;
    void stopListeningToConnection() override;
    void startPeriodicProbe() override;
    void stopPeriodicProbe() override;
    QCoro::Task<void> startDiagnostics() override;
    void stopDiagnostics() override;
    QCoro::Task<void> refreshDiagnostics() override;
    void createPrinterController() override;
    PrinterController *printerController() override { return printerController_.get(); }
    QCoro::Task<void> initializePrinter() override;
    QCoro::Task<void> refreshPrinters() override;
    void disposePrinterController(QCoro::Task<void> printInFlight) override;
    void createAccountController() override;
    QCoro::Task<void> reloadProfile() override;
    void disposeAccountController() override;

    void rebuild();
    void rebuildChrome();
    void rebuildPage();
    void layoutContent();
    // How high the band at the bottom of the content area is that the shown floating controls take.
    int floatingBandHeight() const;
    void updateSilenceButton();
    void updateOrderSettingsButton();
    void openDrawer();
    void closeDrawer();
    void showSnackBar(const QString &text, bool hideCurrent, int durationMs);
    // Runs the window's back request: refused (and stepped back instead) off the root.
    bool handleBackRequest();
    // Every page it builds is a PanelPage: a theme change recolours it, never builds it anew.
    PanelPage *buildPage();
    // The order list pages, or none when their controller or the printer is missing.
    PanelPage *buildTicketPage(const PanelPalette &colors);
    PanelPage *buildOrdersPage(const PanelPalette &colors);
    QString builtPageKey() const;
    PanelSidebar *makeSidebar(bool inDrawer);
    SidebarUpdateState sidebarUpdateState() const;
    void showUpdateState();
    // After an install returned: closes its progress dialog and tells a failure.
    void endInstall(QPointer<QWidget> progress);

    AuthController &authController_;
    AuthUser user_;
    ApiConnectionController &apiConnectionController_;
    ConnectivityDiagnosticsService &diagnosticsService_;
    RemoteAccountRepository &accountRepository_;
    std::unique_ptr<PrintService> ownPrintService_;
    PrintService *printService_ = nullptr;
    std::optional<std::chrono::milliseconds> printLimit_;
    std::unique_ptr<PrinterController> printerController_;
    std::unique_ptr<AccountController> accountController_;
    std::unique_ptr<DashboardState> state_;
    QMetaObject::Connection connectionListener_;

    bool isDarkMode_ = false;
    bool isSidebarCollapsed_ = false;
    std::optional<bool> appliedDark_;

    QVBoxLayout *outer_ = nullptr;
    QHBoxLayout *row_ = nullptr;
    QVBoxLayout *column_ = nullptr;
    PanelSidebar *sidebar_ = nullptr;
    PanelHeader *header_ = nullptr;
    QWidget *content_ = nullptr;
    QPointer<PanelPage> page_;
    QString pageKey_;
    bool pageDark_ = false;
    QPushButton *silenceButton_ = nullptr;
    ApiConnectionStatusView *badge_ = nullptr;
    OrderSettingsFloatingButton *orderSettingsButton_ = nullptr;
    Drawer *drawer_ = nullptr;
    BottomNavigationBar *bottomBar_ = nullptr;
};

} // namespace velnora
