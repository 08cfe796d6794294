/*
 * The dashboard screen puts a header, a sidebar or drawer, a bottom bar and floating controls
 * around one page at a time. DashboardState holds the location and most feature controllers; its
 * change signal leads to rebuild(), which refreshes the chrome, swaps the page when its key
 * differs and lays out the content. The class is also the state's host: it creates and retires the
 * printer and account controllers and passes on connection, probe and diagnostics calls. Widgets
 * are built before the state, and the destructor disposes of the state before it deletes the
 * widgets.
 */
#include "features/dashboard/presentation/dashboard_page.h"

#include "core/async/exit_work.h"
#include "core/async/fire_and_forget.h"
#include "core/diagnostics/connectivity_diagnostics_service.h"
#include "core/network/api_connection_controller.h"
#include "core/theme/app_theme.h"
#include "core/theme/icon_font.h"
#include "core/widgets/bottom_navigation_bar.h"
#include "core/widgets/drawer.h"
#include "core/widgets/keyboard_focus.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/snack_bar.h"
#include "features/account/presentation/account_controller.h"
#include "features/account/presentation/account_info_page.h"
#include "features/account/presentation/change_password_page.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/dashboard/presentation/api_connection_status_view.h"
#include "features/dashboard/presentation/connectivity_logs_page.h"
#include "features/dashboard/presentation/dashboard_pages.h"
#include "features/dashboard/presentation/panel_header.h"
#include "features/dashboard/presentation/panel_sidebar.h"
#include "features/dashboard/presentation/update_dialogs.h"
#include "features/dashboard/presentation/update_notes_page.h"
#include "features/orders/presentation/active_orders_page.h"
#include "features/orders/presentation/order_settings_dialog.h"
#include "features/orders/presentation/order_settings_floating_button.h"
#include "features/orders/presentation/past_orders_page.h"
#include "features/orders/presentation/returns_page.h"
#include "features/printing/presentation/printer_controller.h"
#include "features/printing/presentation/printer_settings_page.h"
#include "features/printing/services/cups_print_service.h"
#include "features/tables/presentation/managed_tables_page.h"
#include "features/tables/presentation/past_tickets_page.h"
#include "features/tables/presentation/table_management_page.h"
#include "features/tables/presentation/table_reports_page.h"
#include "features/tables/presentation/ticket_page.h"
#include "features/integrations/presentation/integrations_page.h"
#include "features/store/presentation/store_management_page.h"
#include "features/products/presentation/catalog_management_page.h"
#include "features/products/presentation/options_management_page.h"
#include "features/products/presentation/products_management_page.h"
#include "features/products/presentation/bulk_price_page.h"

#include <QApplication>
#include <QCoroTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velnora {

using namespace Qt::StringLiterals;
namespace T = DashboardTitles;

namespace {

constexpr char32_t tableSymbol = 0xeac6;   // table_restaurant
constexpr char32_t receiptSymbol = 0xe8b0; // receipt
constexpr char32_t gridSymbol = 0xe9b0;    // grid_view
constexpr char32_t bellOffSymbol = 0xe7f6; // notifications_off
constexpr int silenceButtonHeight = 42;
// Distance in pixels of the silence button and the order settings button from the edges of the
// content area; the badge has its own, smaller distances in layoutContent().
constexpr int overlayInset = 30;

} // namespace

DashboardPage::DashboardPage(AuthController &authController, AuthUser user,
                             ApiConnectionController &apiConnectionController,
                             ConnectivityDiagnosticsService &diagnosticsService,
                             RemoteAccountRepository &accountRepository, DashboardFeatures features, QWidget *parent)
    : QWidget(parent), authController_(authController), user_(std::move(user)),
      apiConnectionController_(apiConnectionController), diagnosticsService_(diagnosticsService),
      accountRepository_(accountRepository)
{
    setObjectName(u"dashboardPage"_s);
    // The print settings are read here because features is moved into the state further down.
    printService_ = features.printService;
    printLimit_ = features.printLimit;
    // Without a service handed in, the page makes its own and owns it. printService_ is a plain
    // pointer in both cases; ownership lies only in ownPrintService_, which
    // disposePrinterController() may hand on.
    if (!printService_) {
        ownPrintService_ = std::make_unique<CupsPrintService>();
        printService_ = ownPrintService_.get();
    }
    SnackBar::installHost(this);
    ModalOverlay::installHost(this);

    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(0, 0, 0, 0);
    outer_->setSpacing(0);
    row_ = new QHBoxLayout;
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
    outer_->addLayout(row_, 1);
    column_ = new QVBoxLayout;
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    row_->addLayout(column_, 1);

    // These actions reach through state_, which does not exist yet at this point. That works
    // because they run only when the header calls them, so nothing before the state is created may
    // trigger one. The header starts with empty inputs and gets its real ones from
    // rebuildChrome().
    PanelHeader::Actions headerActions;
    headerActions.onOpenMenu = [this] { openDrawer(); };
    headerActions.onRefresh = [this] { return state_->refreshCurrentPage(); };
    // Only the flag changes here; rebuild() notices that it differs from the theme last applied
    // and restyles the widgets.
    headerActions.onToggleTheme = [this] {
        isDarkMode_ = !isDarkMode_;
        rebuild();
    };
    headerActions.onOpenAccountInfo = [this] { state_->openAccountPage(T::accountInfo); };
    headerActions.onOpenUpdateNotes = [this] { state_->openAccountPage(T::updateNotes); };
    headerActions.onOpenConnectivityLogs = [this] { state_->openAccountPage(T::connectivityLogs); };
    headerActions.onOpenChangePassword = [this] { state_->openAccountPage(T::changePassword); };
    headerActions.onLogout = [this] { fireAndForget(authController_.logout(), "sign-out"); };
    header_ = new PanelHeader(PanelHeader::Inputs{}, std::move(headerActions), this);
    column_->addWidget(header_);

    content_ = new QWidget(this);
    content_->setObjectName(u"dashboardContent"_s);
    // The content area can change size while the page itself does not, for example when the
    // sidebar collapses or the bottom bar appears. The filter catches those resizes and lays out
    // the floating controls again.
    content_->installEventFilter(this);
    column_->addWidget(content_, 1);
    // Messages stand over the content column, never over the sidebar.
    SnackBar::setArea(this, {header_, content_});

    silenceButton_ = new QPushButton(u"Bildirimi Sustur"_s, content_);
    silenceButton_->setObjectName(u"silenceOrderAlarmButton"_s);
    silenceButton_->setFixedHeight(silenceButtonHeight);
    silenceButton_->setCursor(Qt::PointingHandCursor);
    silenceButton_->hide();
    connect(silenceButton_, &QPushButton::clicked, this, [this] {
        if (OrderAutomationController *automation = state_->orderAutomationController())
            automation->silenceAlarms();
    });

    // The badge follows the connection controller by itself, so its texts and colours do not wait
    // for a rebuild of the dashboard.
    badge_ = new ApiConnectionStatusView(&apiConnectionController_, palette(), content_);
    badge_->setAttribute(Qt::WA_TransparentForMouseEvents);

    QList<BottomNavigationDestination> destinations = {
        {u"mobileNavTables"_s, u"Masalar"_s, IconFont::glyph(tableSymbol), IconFont::materialFont(23)},
        {u"mobileNavOrders"_s, u"Siparişler"_s, IconFont::glyph(receiptSymbol), IconFont::materialFont(23)},
        {u"mobileNavMore"_s, u"Tüm Menü"_s, IconFont::glyph(gridSymbol), IconFont::materialFont(23)},
    };
    bottomBar_ = new BottomNavigationBar(std::move(destinations), this);
    bottomBar_->setObjectName(u"mobileNavigationBar"_s);
    bottomBar_->setFixedHeight(BottomNavigationBar::defaultHeight);
    bottomBar_->hide();
    outer_->addWidget(bottomBar_);
    connect(bottomBar_, &BottomNavigationBar::destinationSelected, this,
            [this](int index) { state_->handleMobileNavigation(index); });

    // The user the session re-reads replaces the one handed in.
    connect(&authController_, &AuthController::changed, this, [this] {
        // The comparison spares the chrome a rebuild when a change left the user as it was. When
        // the session has no user, the last one stays on show.
        if (authController_.user() && !(*authController_.user() == user_))
            setUser(*authController_.user());
    });

    // Created after the chrome, since its signals lead to functions that use the header, content,
    // badge and bottom bar. The signals are connected before start(), so what start() emits is not
    // lost.
    state_ = std::make_unique<DashboardState>(static_cast<DashboardHost &>(*this), std::move(features));
    connect(state_.get(), &DashboardState::changed, this, &DashboardPage::rebuild);
    connect(state_.get(), &DashboardState::snackBarRequested, this, &DashboardPage::showSnackBar);
    connect(state_.get(), &DashboardState::openDrawerRequested, this, &DashboardPage::openDrawer);
    connect(state_.get(), &DashboardState::closeDrawerRequested, this, &DashboardPage::closeDrawer);
    state_->start();
    // The controllers are asked for after start(). Update changes signalled before this connection
    // are not missed, because the rebuild() at the end reads the current update state. Without
    // order automation the settings button is never made, so orderSettingsButton_ has to be tested
    // for null wherever it is used.
    connect(state_->updateController(), &UpdateController::changed, this, &DashboardPage::showUpdateState);
    if (OrderAutomationController *automation = state_->orderAutomationController()) {
        connect(automation, &OrderAutomationController::changed, this, &DashboardPage::updateSilenceButton);
        orderSettingsButton_ = new OrderSettingsFloatingButton(
            palette(), *automation, [this] { fireAndForget(showOrderSettings(), "order settings"); }, content_);
        orderSettingsButton_->hide();
    }
    rebuild();
}

DashboardPage::~DashboardPage()
{
    // Has to come first: from here on isDisposed() stops rebuild() and the update coroutines,
    // while the widgets and controllers still exist.
    state_->dispose();
    // Open dialogs answer none now, while everything their runs look at still stands.
    const QList<ModalOverlay *> overlays = ModalOverlay::overlays(this);
    // The loop runs over a list fetched beforehand, so the deletions do not disturb it.
    for (ModalOverlay *overlay : overlays)
        delete overlay;
    // The pages and chrome go before the controllers they show.
    delete drawer_;
    // Left to the base class, these children would be deleted only after the members, and pages
    // would outlive controllers they hold by reference. On a narrow window sidebar_ is null, which
    // delete accepts.
    delete page_;
    delete header_;
    delete sidebar_;
}

void DashboardPage::setUser(const AuthUser &user)
{
    // An open account page takes the new user in place, so it is not built anew and keeps its
    // state. Pages of other kinds are left alone, and the chrome is refreshed in every case.
    user_ = user;
    if (auto *account = qobject_cast<AccountInfoPage *>(page_.data()))
        account->setUser(user_);
    rebuildChrome();
}

PanelSidebar *DashboardPage::drawerSidebar() const
{
    // The drawer's sidebar has no field of its own and is found through the drawer's content. The
    // result is null on wide windows, where there is no drawer.
    return drawer_ ? qobject_cast<PanelSidebar *>(drawer_->content()) : nullptr;
}

// --- host -------------------------------------------------------------------------------

QCoro::Task<void> DashboardPage::refreshCurrentUser()
{
    return authController_.refreshCurrentUser();
}

bool DashboardPage::isConnected() const
{
    return apiConnectionController_.status() == ApiConnectionStatus::connected;
}

void DashboardPage::listenToConnection(std::function<void()> listener)
{
    // The handle is kept so that stopListeningToConnection() ends just this connection and leaves
    // the badge's own in place. With the page as context, the connection also ends when the page
    // is destroyed.
    connectionListener_ = connect(&apiConnectionController_, &ApiConnectionController::changed, this,
                                  [listener = std::move(listener)] { listener(); });
}

void DashboardPage::stopListeningToConnection()
{
    disconnect(connectionListener_);
}

void DashboardPage::startPeriodicProbe()
{
    apiConnectionController_.start();
}

void DashboardPage::stopPeriodicProbe()
{
    apiConnectionController_.stop();
}

QCoro::Task<void> DashboardPage::startDiagnostics()
{
    return diagnosticsService_.start(apiConnectionController_);
}

void DashboardPage::stopDiagnostics()
{
    diagnosticsService_.stop();
}

QCoro::Task<void> DashboardPage::refreshDiagnostics()
{
    return diagnosticsService_.refresh();
}

// Has to run before initializePrinter() and refreshPrinters(), which use the controller without a
// test. The default submission limit is replaced only when the features brought one.
void DashboardPage::createPrinterController()
{
    PrinterControllerOptions options;
    if (printLimit_)
        options.submissionLimit = *printLimit_;
    printerController_ = std::make_unique<PrinterController>(*printService_, options);
}

QCoro::Task<void> DashboardPage::initializePrinter()
{
    return printerController_->initialize();
}

QCoro::Task<void> DashboardPage::refreshPrinters()
{
    return printerController_->refreshPrinters(false);
}

void DashboardPage::disposePrinterController(QCoro::Task<void> printInFlight)
{
    // With no print running, the controller is disposed of but stays owned here, so pages that
    // refer to it remain valid until the destructor has deleted them.
    if (printInFlight.isReady()) {
        printerController_->dispose(); // it goes with the page, after the pages that show it
        return;
    }
    // Owned by the step from now on, with the service it prints through: the dashboard may go
    // before the print has returned. The process does not end before the step has.
    auto retire = [](std::unique_ptr<PrinterController> printer, std::unique_ptr<PrintService> ownService,
                     QCoro::Task<void> print) -> QCoro::Task<void> {
        // The three arguments are taken by value and so live in the coroutine's own frame, which
        // does not depend on the page or on the lambda object. After the print returns, the
        // controller goes first and the service last, because the controller prints through it.
        co_await std::move(print);
        printer->dispose();
        printer.reset();
        ownService.reset();
    };
    // Both pointers are empty after the move. Code that runs later has to test printerController_
    // before using it. ownPrintService_ was already empty if the service was handed in, and
    // resetting it in the step then does nothing.
    ExitWork::instance().track(retire(std::move(printerController_), std::move(ownPrintService_), std::move(printInFlight)),
                               u"automatic print, its ledger entry and printed call"_s);
}

// Has to run before reloadProfile(), which uses the controller without a test.
void DashboardPage::createAccountController()
{
    accountController_ = std::make_unique<AccountController>(accountRepository_);
}

QCoro::Task<void> DashboardPage::reloadProfile()
{
    return accountController_->loadProfile(true);
}

// Without arguments, disconnect() cuts everything connected to the controller's signals. The
// object itself stays, since the account and password pages hold a plain pointer to it.
void DashboardPage::disposeAccountController()
{
    // Its page goes with the dashboard; its loads end on their own and notify nobody by then.
    accountController_->disconnect();
}

// --- screen -----------------------------------------------------------------------------

void DashboardPage::rebuild()
{
    // A late signal after disposal must not build a page from a state that has been shut down.
    if (state_->isDisposed())
        return;
    // The theme is applied only when the flag differs from the one last applied, so an ordinary
    // change of location does not restyle the whole widget tree.
    if (appliedDark_ != isDarkMode_) {
        appliedDark_ = isDarkMode_;
        (isDarkMode_ ? AppTheme::dark() : AppTheme::light()).apply(*this);
        setAutoFillBackground(true);
    }
    // The base class has to be named here, because the page's own palette() returns the panel
    // colours and hides QWidget's function.
    QPalette fill = QWidget::palette();
    fill.setColor(QPalette::Window, palette().background());
    QWidget::setPalette(fill);
    // The order matters: the chrome settles the sidebar and the bottom bar, the page is then made
    // for the current key, the two buttons settle their visibility, and the layout last measures
    // what is really showing.
    rebuildChrome();
    rebuildPage();
    updateSilenceButton();
    updateOrderSettingsButton();
    layoutContent();
}

PanelSidebar *DashboardPage::makeSidebar(bool inDrawer)
{
    PanelSidebar::Actions actions;
    // Only the sidebar in the row can be collapsed; the one in the drawer gets no such action and
    // is always given isCollapsed as false.
    if (!inDrawer) {
        actions.onToggleCollapse = [this] {
            isSidebarCollapsed_ = !isSidebarCollapsed_;
            rebuild();
        };
    }
    actions.onLogout = [this] { fireAndForget(authController_.logout(), "sign-out"); };
    actions.onStartUpdate = [this] { fireAndForget(startUpdate(), "update"); };
    actions.onCheckForUpdates = [this] { fireAndForget(state_->updateController()->check(), "update check"); };
    actions.onNavigate = [this](const QString &section, const std::optional<QString> &page) {
        state_->handleNavigation(section, page);
    };
    // These inputs only fill the widget until rebuildChrome(), which creates the sidebar, sets the
    // real location and collapse state in the same pass.
    auto *sidebar = new PanelSidebar(
        PanelSidebar::Inputs{user_, isDarkMode_, false, inDrawer, T::tables, {}, sidebarUpdateState()},
        std::move(actions));
    sidebar->setObjectName(inDrawer ? u"drawerSidebar"_s : u"panelSidebar"_s);
    return sidebar;
}

SidebarUpdateState DashboardPage::sidebarUpdateState() const
{
    const UpdateController &controller = *state_->updateController();
    SidebarUpdateState update;
    // Before the running version is known the field keeps its default, so a reader has to allow
    // for a missing version.
    if (controller.currentVersion())
        update.currentVersion = controller.currentVersion()->toString();
    update.status = controller.status();
    update.progress = controller.progress();
    return update;
}

void DashboardPage::showUpdateState()
{
    if (state_->isDisposed())
        return;
    // Update changes go straight to whichever sidebar exists, so a step in the progress touches
    // neither the page nor the rest of the chrome.
    const SidebarUpdateState update = sidebarUpdateState();
    if (sidebar_)
        sidebar_->setUpdateState(update);
    if (PanelSidebar *inDrawer = drawerSidebar())
        inDrawer->setUpdateState(update);
}

// --- update and rollback ----------------------------------------------------------------

QCoro::Task<void> DashboardPage::startUpdate()
{
    UpdateController *controller = state_->updateController();
    // Nothing is asked when no update is on offer, for example when the sidebar's button is
    // pressed after the offer has gone.
    if (!controller || !controller->availableUpdate())
        co_return;
    // The release asked about is the one installed, whatever a later check finds meanwhile.
    const UpdateInfo release = *controller->availableUpdate();
    // The page can be destroyed during any wait below. After each one self is tested first, and
    // state_ is read only if the page still stands.
    QPointer<DashboardPage> self(this);
    const std::optional<bool> answer = co_await showUpdatePrompt(this, isDarkMode_, release);
    // The answer has three forms: yes, no, and none when the dialog closed without one. Only a
    // clear yes goes on.
    if (!self || state_->isDisposed() || answer != true)
        co_return;

    // A release delivered by the app store gets no progress dialog and no lead time, so there is
    // no dialog for endInstall() to close.
    if (release.delivery == UpdateDelivery::appStore) {
        co_await controller->installRelease(release);
        if (self && !state_->isDisposed())
            endInstall(nullptr);
        co_return;
    }
    // Held weakly, because the dialog may be gone before the install returns; endInstall() then
    // has nothing to close.
    QPointer<QWidget> progress(openUpdateProgress(this, *controller, isDarkMode_));
    // The wait returns to the event loop, which lets the progress dialog appear before the install
    // begins.
    co_await QCoro::sleepFor(progressLeadTime);
    if (!self || state_->isDisposed())
        co_return;
    co_await controller->installRelease(release);
    if (self && !state_->isDisposed())
        endInstall(progress);
}

QCoro::Task<void> DashboardPage::startRollback(UpdateReleaseNotes release)
{
    // The release is a parameter by value because a coroutine outlives the call that started it; a
    // reference from the notes page could be invalid after the first wait.
    UpdateController *controller = state_->updateController();
    const std::optional<UpdateInfo> info = release.installInfo();
    if (!controller || !info)
        co_return;
    const std::optional<AppVersion> running = controller->currentVersion();
    // Only an older release goes on. With 2.3.0 running, 2.2.0 compares below zero and is offered,
    // while 2.3.0 itself and 2.4.0 end here, as does an unknown running version.
    if (!running || release.version.compareTo(*running) >= 0)
        co_return;
    QPointer<DashboardPage> self(this);
    const std::optional<bool> answer = co_await showRollbackPrompt(this, isDarkMode_, *info);
    if (!self || state_->isDisposed() || answer != true)
        co_return;

    // From here the steps are those of startUpdate(): show the dialog, give it time to appear,
    // install, then close it. The dialog and the install are both passed true, which startUpdate()
    // leaves at the default.
    QPointer<QWidget> progress(openUpdateProgress(this, *controller, isDarkMode_, true));
    co_await QCoro::sleepFor(progressLeadTime);
    if (!self || state_->isDisposed())
        co_return;
    co_await controller->installRelease(*info, true);
    if (self && !state_->isDisposed())
        endInstall(progress);
}

void DashboardPage::endInstall(QPointer<QWidget> progress)
{
    // The dialog goes whenever the install returns: also when a check changed the release meanwhile.
    if (auto *overlay = qobject_cast<ModalOverlay *>(progress.data()))
        overlay->finish(std::nullopt);
    // The controller is read after the install has returned, so its status describes the outcome.
    // Only an error produces a message; any other status just closes the dialog. Callers have to
    // make sure first that the page and its state still stand.
    const UpdateController &controller = *state_->updateController();
    if (controller.status() == UpdateStatus::error)
        showSnackBar(controller.errorMessage().value_or(QString()), false, DashboardState::defaultSnackBarDurationMs);
}

void DashboardPage::rebuildChrome()
{
    const DashboardLocation &location = state_->location();
    // Two separate width tests are used: narrow moves the sidebar into the drawer, and compact
    // shows the bottom bar.
    const bool narrow = isNarrow();
    const bool compact = isCompact();
    const PanelPalette colors = palette();

    // The sidebar lives in the row on wide windows and in the drawer on narrow ones; moving it
    // builds it anew.
    if (narrow && sidebar_) {
        // The pointer is cleared along with the deletion, because resizeEvent() and the code below
        // take a null sidebar_ to mean that the narrow layout is in place.
        delete sidebar_;
        sidebar_ = nullptr;
    }
    if (!narrow && drawer_) {
        delete drawer_;
        drawer_ = nullptr;
    }
    if (!narrow && !sidebar_) {
        sidebar_ = makeSidebar(false);
        // Position 0 puts the sidebar to the left of the content column, which the constructor has
        // already added to the row.
        row_->insertWidget(0, sidebar_);
    }
    if (narrow && !drawer_) {
        drawer_ = new Drawer(this);
        drawer_->setObjectName(u"dashboardDrawer"_s);
        drawer_->setPanelWidth(drawerWidth);
        drawer_->setElevation(12);
        drawer_->setContent(makeSidebar(true));
    }
    PanelSidebar::Inputs sidebarInputs{user_,          isDarkMode_,         isSidebarCollapsed_, false,
                                       location.item, location.child, sidebarUpdateState()};
    if (sidebar_)
        sidebar_->setInputs(sidebarInputs);
    if (PanelSidebar *inDrawer = drawerSidebar()) {
        // The same inputs serve both sidebars. For the drawer they are changed to open and
        // in-drawer, so a collapse chosen on a wide window does not carry over.
        sidebarInputs.isCollapsed = false;
        sidebarInputs.isInDrawer = true;
        inDrawer->setInputs(sidebarInputs);
        drawer_->setPanelColor(colors.background());
    }

    header_->setInputs(PanelHeader::Inputs{state_->title(), state_->description(), user_, isDarkMode_, narrow,
                                           compact});

    bottomBar_->setVisible(compact);
    BottomNavigationColors barColors;
    barColors.background = colors.surface();
    barColors.text = colors.text();
    barColors.muted = colors.mutedText();
    bottomBar_->setColors(barColors);
    bottomBar_->setSelectedIndex(state_->mobileNavigationIndex());
    // A message stands above the floating controls (see layoutContent).
    SnackBar::setBottomInset(this, floatingBandHeight());

    // Both setters can change the badge's size but not its place, which layoutContent() works out
    // from the edges of the content area.
    badge_->setPanelPalette(colors);
    badge_->setOfflineSyncing(state_->isSyncingOffline());
}

QString DashboardPage::builtPageKey() const
{
    // The suffix gives these two routes a different key when the connection is lost, so
    // rebuildPage() swaps the live page for the offline one and back again. Any other key stays as
    // it was, and its page survives the loss.
    QString key = state_->pageKey();
    const DashboardRoute route = state_->route();
    if ((route == DashboardRoute::activeOrders || route == DashboardRoute::returns) && !isConnected())
        key += u"-offline"_s;
    return key;
}

void DashboardPage::rebuildPage()
{
    const QString key = builtPageKey();
    // An equal key means the page on show is the right one. Keeping it preserves its scroll
    // position, inputs and loaded data.
    if (page_ && key == pageKey_) {
        // Same page: a new palette recolours it in place, so its state stays.
        if (pageDark_ != isDarkMode_) {
            page_->setPanelPalette(palette());
            pageDark_ = isDarkMode_;
        }
        return;
    }
    // The old page is gone before the new one is built, so two pages never work on the same
    // controllers at once. On the first call page_ is null, which is harmless here.
    delete page_;
    page_ = buildPage();
    // A new child lands above its siblings, so the page is lowered beneath the badge and the
    // buttons. Setting a parent also leaves a widget hidden, hence the show(). Its geometry comes
    // from layoutContent().
    page_->setParent(content_);
    page_->lower();
    page_->show();
    pageKey_ = key;
    pageDark_ = isDarkMode_;
}

PanelPage *DashboardPage::buildOrdersPage(const PanelPalette &colors)
{
    // Each page is built only when the controllers it needs exist. A null result tells buildPage()
    // to fall back to the placeholder page.
    switch (state_->route()) {
    case DashboardRoute::activeOrders:
        if (ActiveOrdersController *active = state_->activeOrdersController(); active && printerController_) {
            // The callback holds the state weakly, because an order can be accepted in the page
            // after the state has gone.
            QPointer<DashboardState> state = state_.get();
            return new ActiveOrdersPage(colors, *printerController_, *active, [state](qint64 orderId) {
                if (state && state->orderAutomationController())
                    state->orderAutomationController()->markOrderAccepted(orderId);
            });
        }
        break;
    case DashboardRoute::pastOrders:
        if (PastOrdersController *past = state_->pastOrdersController(); past && printerController_)
            return new PastOrdersPage(colors, *printerController_, *past);
        break;
    case DashboardRoute::returns:
        if (ReturnsController *returns = state_->returnsController())
            return new ReturnsPage(colors, *returns);
        break;
    default:
        break;
    }
    return nullptr;
}

PanelPage *DashboardPage::buildTicketPage(const PanelPalette &colors)
{
    const std::optional<TablePreview> &table = state_->location().table;
    OfflineFirstTicketsRepository *tickets = state_->ticketsRepository();
    OrdersRepository *orders = state_->ordersRepository();
    // A ticket needs an open table, both repositories and the printer. When one is missing the
    // result is null, and buildPage() shows the placeholder instead.
    if (!table || !tickets || !orders || !printerController_)
        return nullptr;
    // Both callbacks below share this weak pointer and do nothing once the state is gone.
    QPointer<DashboardState> state = state_.get();
    return new TicketPage(
        *table, colors,
        [state] {
            if (state)
                state->navigateBack();
        },
        *tickets,
        [state] {
            // The table list reloads; nobody waits for it.
            if (state && state->tablesController())
                fireAndForget(state->tablesController()->load(true), "tables reload");
        },
        *printerController_, *orders, state_->imageLoader());
}

PanelPage *DashboardPage::buildPage()
{
    const PanelPalette colors = palette();
    switch (state_->route()) {
    case DashboardRoute::activeOrders:
    case DashboardRoute::returns:
        // This test has to match the one in builtPageKey(). If only one of them changed, the key
        // could stay the same while a different page was due, and the wrong page would remain.
        if (!isConnected())
            return new OfflineOrdersPage(colors);
        if (PanelPage *orders = buildOrdersPage(colors))
            return orders;
        break;
    case DashboardRoute::pastOrders:
        if (PanelPage *orders = buildOrdersPage(colors))
            return orders;
        break;
    case DashboardRoute::printerSettings:
        // No test stands before this use, so createPrinterController() has to have run before this
        // route is shown.
        return new PrinterSettingsPage(colors, *printerController_);
    case DashboardRoute::accountInfo:
        return new AccountInfoPage(colors, user_, accountController_.get());
    case DashboardRoute::changePassword:
        return new ChangePasswordPage(colors, accountController_.get());
    case DashboardRoute::connectivityLogs:
        // The page gets the service only to read and refresh it; starting and stopping the
        // diagnostics stays with the host functions above.
        return new ConnectivityLogsPage(&diagnosticsService_, colors);
    case DashboardRoute::updateNotes:
        return new UpdateNotesPage(colors, *state_->updateHistoryService(), *state_->updateController(),
                                   [this](const UpdateReleaseNotes &release) {
                                       fireAndForget(startRollback(release), "rollback");
                                   });
    // Tables feature.
    case DashboardRoute::tables:
        return new TableManagementPage(
            colors, [this](const TablePreview &table) { state_->openTable(table); },
            [this] { state_->handleNavigation(T::tableManagement, T::managedTables); }, state_->tablesController(),
            [this] { state_->handleNavigation(T::products, T::productList); });
    case DashboardRoute::managedTables:
        return new ManagedTablesPage(
            colors, [this] { state_->handleNavigation(T::tables); },
            [this](const TablePreview &table) { state_->openTable(table); }, state_->tablesController());
    case DashboardRoute::pastTickets:
        // Past tickets can be printed again only through the printer controller, so the page needs
        // it as well as the repository; table reports need the repository alone.
        if (OfflineFirstTicketsRepository *tickets = state_->ticketsRepository(); tickets && printerController_)
            return new PastTicketsPage(
                colors, [this] { state_->handleNavigation(T::tables); }, *printerController_, *tickets);
        break;
    // Table reports: a page of its own under a key with the refresh counter.
    case DashboardRoute::tableReports:
        if (OfflineFirstTicketsRepository *tickets = state_->ticketsRepository())
            return new TableReportsPage(colors, *tickets);
        break;
    case DashboardRoute::ticket:
        if (PanelPage *ticket = buildTicketPage(colors))
            return ticket;
        break;
    case DashboardRoute::stores:
        if (state_->storeController())
            return new StoreManagementPage(colors, state_->storeController());
        break;
    case DashboardRoute::integrations:
        if (state_->integrationsController())
            return new IntegrationsPage(colors, state_->integrationsController(), state_->imageLoader(),
                                        state_->apiBaseUri());
        break;
    // Catalogue pages.
    case DashboardRoute::categories:
        // Categories and variants share one page class with the same controllers, and the kind
        // alone tells them apart.
        return new CatalogManagementPage(colors, CatalogManagementKind::categories, state_->categoriesController(),
                                         state_->variantsController());
    case DashboardRoute::variants:
        return new CatalogManagementPage(colors, CatalogManagementKind::variants, state_->categoriesController(),
                                         state_->variantsController());
    case DashboardRoute::products:
        return new ProductsManagementPage(colors, state_->categoriesController(), state_->productsController(),
                                          state_->imageLoader());
    case DashboardRoute::options:
        return new OptionsManagementPage(colors, state_->optionsController());
    case DashboardRoute::bulkPrices:
        return new BulkPricePage(
            colors, [this] { state_->handleNavigation(T::products, T::productList); },
            state_->bulkPricesController());
    default:
        break;
    }
    // The pages of the tables, orders, stores, integrations and catalogue features are not part
    // of this build yet.
    return new PendingFeaturePage(state_->title(), colors);
}

void DashboardPage::layoutContent()
{
    const QRect area = content_->rect();
    // isVisibleTo() asks whether the button would show once its parent does, so the layout is also
    // right before the window first appears; isVisible() would say no until then.
    if (silenceButton_->isVisibleTo(content_)) {
        silenceButton_->adjustSize();
        const int width = silenceButton_->sizeHint().width();
        // In a content area 800 pixels high the button's top lands at 800 - 30 - 42 = 728, which
        // leaves 30 pixels below it.
        silenceButton_->setGeometry(overlayInset, area.height() - overlayInset - silenceButtonHeight, width,
                                    silenceButtonHeight);
        silenceButton_->raise();
    }
    if (orderSettingsButton_ && orderSettingsButton_->isVisibleTo(content_)) {
        // The 48-pixel button itself stands 30 from the right and the bottom.
        const QRect button = orderSettingsButton_->buttonRect();
        const QSize size = orderSettingsButton_->size();
        // The widget is placed by the button inside it. QRect's right() is the last pixel, hence
        // the extra 1: with right() at 57 in an area 1000 wide, x is 1000 - 30 - 57 - 1 = 912, the
        // button ends at pixel 969 and 30 pixels remain.
        orderSettingsButton_->move(area.width() - overlayInset - button.right() - 1,
                                   area.height() - overlayInset - button.bottom() - 1);
        orderSettingsButton_->resize(size);
        orderSettingsButton_->raise();
    }
    // The badge's size follows its texts, so it is measured anew on each pass and then set 16
    // pixels from the right edge and 4 from the bottom.
    badge_->adjustSize();
    const QSize badgeSize = badge_->sizeHint();
    badge_->setGeometry(area.width() - 16 - badgeSize.width(), area.height() - 4 - badgeSize.height(),
                        badgeSize.width(), badgeSize.height());
    badge_->raise();
    // The page ends above the band the floating controls take, so none of its controls (and no
    // row it scrolls to) ever lies under one of them.
    const int band = floatingBandHeight();
    // The band is measured after the controls are placed, since it is read from their geometry.
    // The cap keeps the page's height from going below zero when the content area is lower than
    // the band.
    if (page_)
        page_->setGeometry(area.adjusted(0, 0, 0, -std::min(band, area.height())));
    // A message stands above the floating controls: the alarm's silence button and the order
    // settings stay visible and usable while it shows.
    SnackBar::setBottomInset(this, band);
}

int DashboardPage::floatingBandHeight() const
{
    // Starting from the full height makes the band 0 when no control shows. In an area 800 high
    // with tops at 728 and 770, the smaller one counts and the band is 800 - 728 = 72.
    int top = content_->height();
    for (const QWidget *control : {static_cast<const QWidget *>(silenceButton_),
                                   static_cast<const QWidget *>(orderSettingsButton_),
                                   static_cast<const QWidget *>(badge_)}) {
        // orderSettingsButton_ can be null here, and a hidden control takes no space.
        if (control && control->isVisibleTo(content_))
            top = std::min(top, control->geometry().top());
    }
    return content_->height() - top;
}

void DashboardPage::updateSilenceButton()
{
    OrderAutomationController *automation = state_->orderAutomationController();
    // The tests run from left to right, so canSilenceAlarm() is asked only of an existing
    // controller whose state has not been disposed of.
    const bool show = automation && !state_->isDisposed() && automation->canSilenceAlarm();
    if (show) {
        const bool dark = isDarkMode_;
        // The button takes the reverse of the theme, dark on light and light on dark. Its colours
        // are set each time it is shown, so a theme change reaches it through rebuild().
        silenceButton_->setIcon(IconFont::materialIcon(bellOffSymbol, dark ? QColor(0xFF141414) : QColor(Qt::white)));
        silenceButton_->setStyleSheet(
            u"QPushButton { background: %1; color: %2; border: none; border-radius: 8px; padding: 0 16px; }"_s.arg(
                dark ? u"#ffffff"_s : u"#2d3436"_s, dark ? u"#141414"_s : u"#ffffff"_s));
    }
    silenceButton_->setVisible(show);
    // The layout runs even when the visibility did not change, and so the page and the message
    // inset follow the band in either case.
    layoutContent();
}

// --- order settings ---------------------------------------------------------------------

void DashboardPage::updateOrderSettingsButton()
{
    // There is no button when the dashboard runs without order automation.
    if (!orderSettingsButton_)
        return;
    const DashboardLocation &location = state_->location();
    // Over the live page and the offline page alike, never over an open table.
    const bool show = !state_->isDisposed() && location.item == T::orders && location.child == T::activeOrders &&
                      !location.table;
    // The palette is set before the early return, because a theme change has to reach the button
    // even when its visibility stays the same.
    orderSettingsButton_->setPanelPalette(palette());
    if (show == orderSettingsButton_->isVisibleTo(content_))
        return;
    orderSettingsButton_->setVisible(show);
    layoutContent();
}

QCoro::Task<void> DashboardPage::showOrderSettings()
{
    // Not a coroutine itself: the printer step's captures must outlive this frame.
    OrderAutomationController *automation = state_->orderAutomationController();
    // The caller always expects a task, so this case returns one that finishes at once. The lambda
    // has no captures, and nothing it needs can vanish with this frame.
    if (!automation || state_->isDisposed())
        return []() -> QCoro::Task<void> { co_return; }();
    QPointer<DashboardPage> self(this);
    // The step is handed to the dialog and may be called after the page has gone, so it holds the
    // page weakly and tests it before state_.
    std::function<void()> openPrinterSettings = [self] {
        if (!self || self->state_->isDisposed())
            return;
        // The dialog is closed before the navigation, so that the printer settings are not left
        // covered by it.
        ModalOverlay::closeTopmost(self);
        self->state_->handleNavigation(T::printerSettings);
    };
    return showOrderSettingsDialog(PanelPalette(isDarkMode_), this, *automation, std::move(openPrinterSettings));
}

void DashboardPage::openDrawer()
{
    // On a wide window there is no drawer, and the request has no effect.
    if (drawer_)
        drawer_->open();
}

void DashboardPage::closeDrawer()
{
    if (drawer_ && drawer_->isOpen())
        drawer_->close();
}

void DashboardPage::showSnackBar(const QString &text, bool hideCurrent, int durationMs)
{
    SnackBar::showMessage(this, text, hideCurrent ? SnackBarMode::hideShown : SnackBarMode::afterShown,
                          std::chrono::milliseconds(durationMs));
}

// The result tells the key and mouse handlers whether the request was used. When it is false they
// pass the event to the base class, so a parent can still act on it.
bool DashboardPage::handleBackRequest()
{
    if (state_->location().isRoot())
        return false; // the window's own back goes through, whatever the history holds
    state_->navigateBack();
    return true;
}

void DashboardPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A null sidebar_ records that the last chrome was built narrow. When a wide window shrinks
    // past the threshold, narrow is true while sidebar_ still exists, the two disagree, and the
    // chrome is rebuilt.
    const bool narrow = isNarrow();
    const bool compact = isCompact();
    // Crossing a width threshold moves the sidebar and the bottom bar; the location stays.
    if (narrow != (sidebar_ == nullptr) || compact != bottomBar_->isVisible())
        rebuildChrome();
    // The layout runs on every resize, also when no threshold was crossed, because the floating
    // controls hang on the right and bottom edges.
    layoutContent();
}

void DashboardPage::keyPressEvent(QKeyEvent *event)
{
    // Besides the Back key, Left counts only with Alt as the sole modifier; Alt+Shift+Left does
    // not match and goes on as an ordinary key.
    const bool back = event->key() == Qt::Key_Back ||
                      (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier);
    if (back && handleBackRequest()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DashboardPage::mousePressEvent(QMouseEvent *event)
{
    // The mouse's back button follows the same path as the key, and at the root it is passed on in
    // the same way.
    if (event->button() == Qt::BackButton && handleBackRequest()) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

bool DashboardPage::focusNextPrevChild(bool next)
{
    // Tab goes through the header, the sidebar, the page and then the rest in that order, however
    // late each part was built: the sidebar and the pages' lists are built anew as they change.
    QWidget *focused = QApplication::focusWidget();
    // Focus inside the drawer is left to Qt's own order, since the drawer is not among the parts
    // listed here.
    if (focused && !(drawer_ && drawer_->isAncestorOf(focused))) {
        if (QWidget *to = KeyboardFocus::tabStep(this, {header_, sidebar_, page_}, focused, next)) {
            // The reason tells the widget which way the focus came, as Qt does for its own Tab
            // steps. If tabStep() finds no target, the base class decides below.
            to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

bool DashboardPage::eventFilter(QObject *watched, QEvent *event)
{
    // The filter only watches: it lays out the controls and then returns the base class's answer,
    // so the content widget still gets its resize event.
    if (watched == content_ && event->type() == QEvent::Resize)
        layoutContent();
    return QWidget::eventFilter(watched, event);
}

} // namespace velnora
