#include "standin_panel.h"
#include "app/app_services.h"
#include "app/velnora_app.h"
#include "core/network/connection_availability.h"
#include "core/storage/local_database.h"
#include "core/storage/token_storage.h"
#include "features/auth/presentation/auth_controller.h"
#include "core/widgets/bottom_navigation_bar.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "features/dashboard/presentation/api_connection_status_view.h"
#include "features/dashboard/presentation/panel_header.h"
#include "features/dashboard/presentation/panel_sidebar.h"
#include "features/orders/presentation/order_settings_floating_button.h"
#include "features/orders/services/order_automation_controller.h"
#include "core/widgets/data_table.h"
#include "core/widgets/drawer.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/spinner.h"
#include "features/tables/presentation/ticket_controller.h"
#include "features/tables/presentation/ticket_page.h"
#include "standin_orders.h"
#include "features/tables/presentation/tables_controller.h"
#include "standin_routes.h"
#include "standin_server.h"

#include "await_result.h"
#include "dashboard_loads.h"
#include "described_widget.h"
#include "ringing_alarm.h"
#include "screenshot.h"
#include "test_environment.h"
#include "test_main.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace T = DashboardTitles;

namespace {

// The mean lightness of what the window shows where the widget stands.
double meanLightness(QWidget &window, QWidget &widget)
{
    const QRect area(widget.mapTo(&window, QPoint()), widget.size());
    const QImage image = window.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); y += 2) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 2, ++count)
            sum += qGray(line[x]);
    }
    return count ? sum / count : 0;
}

// What of `widget` the window shows, in global coordinates: its rectangle clipped by every
// parent's.
QRect shownRect(const QWidget &widget)
{
    QRect shown(widget.mapToGlobal(QPoint()), widget.size());
    for (const QWidget *parent = widget.parentWidget(); parent; parent = parent->parentWidget())
        shown &= QRect(parent->mapToGlobal(QPoint()), parent->size());
    return shown;
}

// A control the staff can click or type into.
bool isControl(const QWidget &widget)
{
    if (widget.testAttribute(Qt::WA_TransparentForMouseEvents))
        return false;
    return qobject_cast<const QAbstractButton *>(&widget) || qobject_cast<const QLineEdit *>(&widget) ||
           qobject_cast<const QComboBox *>(&widget) || qobject_cast<const QAbstractSpinBox *>(&widget) ||
           qobject_cast<const QAbstractSlider *>(&widget) || qobject_cast<const QPlainTextEdit *>(&widget) ||
           qobject_cast<const QTextEdit *>(&widget) ||
           (widget.testAttribute(Qt::WA_SetCursor) && widget.cursor().shape() == Qt::PointingHandCursor);
}

} // namespace

// The signed-in dashboard over the stand-in server (the internet probe always answers yes).
class TestDashboardPage : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<StartLook> look_; // the panel's look, as at a real start, for the whole run
    std::unique_ptr<TestEnvironment> env_;
    std::unique_ptr<standin::StandinServer> server_;
    std::unique_ptr<LocalDatabase> database_;
    std::unique_ptr<VelnoraApp> app_;
    QNetworkAccessManager network_;

    DashboardPage *dashboard() const { return qobject_cast<DashboardPage *>(app_->currentPage()); }

    // A new dashboard for each case, on one panel whose services outlive every case: work the
    // services started in one case still ends on them in the next.
    void signIn(int width = 1300)
    {
        if (!app_) {
            CompositionSettings settings = standinComposition(*database_, server_->baseUrl());
            auto services = VELNORA_AWAIT(createApplication(settings));
            app_ = std::make_unique<VelnoraApp>(std::move(services));
            app_->show();
        }
        app_->resize(width, 820);
        QTRY_COMPARE(app_->screen(), VelnoraApp::Screen::signIn);
        const standin::StandinAccount &ayse = standin::sampleAccounts().at(0);
        VELNORA_AWAIT(app_->authController().login(ayse.email, ayse.password, false));
        QTRY_COMPARE(app_->screen(), VelnoraApp::Screen::signedIn);
        QVERIFY(dashboard());
    }

    void waitForStartLoads()
    {
        if (app_ && dashboard())
            QTRY_VERIFY(dashboardLoadsEnded(*dashboard()));
    }

    // A new waiting order through the stand-in's control path, and its alarm ringing.
    void ringAnAlarm() { velnora::test::ringAnAlarm(network_, *server_, *dashboard()); }

    void clickThemeButton()
    {
        auto *theme = dashboard()->header()->findChild<QToolButton *>(u"themeToggleButton"_s);
        QVERIFY(theme);
        QTest::mouseClick(theme, Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        look_ = std::make_unique<StartLook>();
        env_ = std::make_unique<TestEnvironment>();
        ConnectionAvailability::instance().reset();
        server_ = std::make_unique<standin::StandinServer>();
        standin::registerSampleApi(*server_);
        QVERIFY(server_->start() != 0);
        database_ = std::make_unique<LocalDatabase>(env_->root() + u"/velnora_offline.db"_s);
        TokenStorage tokens;
        awaitResult(tokens.deleteToken()); // no remembered session from an earlier run
    }

    // Sign-out ends the case's dashboard.
    void cleanup()
    {
        waitForStartLoads();
        if (app_ && app_->screen() == VelnoraApp::Screen::signedIn) {
            awaitResult(app_->authController().logout());
            QTRY_COMPARE(app_->screen(), VelnoraApp::Screen::signIn);
        }
        server_->clearControls();
    }

    void cleanupTestCase()
    {
        app_.reset();
        ConnectionAvailability::instance().reset();
        look_.reset();
    }

    // A theme change hands every page the new palette and keeps the page itself, with what was
    // typed into it.
    void themeChangeRecoloursThePageInPlace_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("child");
        QTest::addColumn<QString>("busyKey"); // shown while the page loads
        QTest::addColumn<QStringList>("typedFields");
        QTest::newRow("printer settings") << T::printerSettings << QString() << u"printerSettingsSpinner"_s
                                          << QStringList{u"businessNameField"_s};
        QTest::newRow("change password") << T::changePassword << QString() << QString()
                                         << QStringList{u"currentPasswordField"_s, u"newPasswordField"_s,
                                                        u"confirmPasswordField"_s};
        QTest::newRow("account info") << T::accountInfo << QString() << u"accountInfoLoading"_s << QStringList();
        QTest::newRow("update notes") << T::updateNotes << QString() << u"updateNotesLoading"_s << QStringList();
        QTest::newRow("connectivity logs") << T::connectivityLogs << QString() << u"connectivityLogsLoading"_s
                                           << QStringList();
        QTest::newRow("tables") << T::tables << QString() << QString() << QStringList();
        QTest::newRow("store management") << T::stores << QString() << QString() << QStringList();
    }
    void themeChangeRecoloursThePageInPlace()
    {
        QFETCH(QString, item);
        QFETCH(QString, child);
        QFETCH(QString, busyKey);
        QFETCH(QStringList, typedFields);
        signIn();
        DashboardState &state = dashboard()->state();
        if (item == T::accountInfo || item == T::changePassword || item == T::updateNotes ||
            item == T::connectivityLogs)
            state.openAccountPage(item);
        else
            state.handleNavigation(item, child.isEmpty() ? std::nullopt : std::optional<QString>(child));
        QTRY_COMPARE(dashboard()->header()->inputs().title, item);
        // The refresh after the first frame runs (and builds the keyed pages anew), then the page loads.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const QPointer<PanelPage> page = dashboard()->currentPage();
        QVERIFY(page);
        if (!busyKey.isEmpty())
            QTRY_VERIFY(!page->findChild<QWidget *>(busyKey)->isVisible());

        QHash<QString, QString> typed;
        for (const QString &key : typedFields) {
            QLineEdit *field = nullptr;
            QTRY_VERIFY((field = page->findChild<QLineEdit *>(key)) && field->isVisible());
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, u"Lezzet Duragi "_s + key.left(3));
            typed.insert(key, field->text());
        }
        // The header's search field keeps its text too.
        QTest::mouseClick(dashboard()->header()->findChild<QToolButton *>(u"panelSearchButton"_s), Qt::LeftButton);
        auto *search = dashboard()->header()->findChild<QLineEdit *>(u"panelSearchField"_s);
        QTest::keyClicks(search, u"masa"_s);
        typed.insert(u"panelSearchField"_s, search->text());
        const double light = meanLightness(*app_, *page);

        clickThemeButton();
        QVERIFY(dashboard()->isDarkMode());
        QCOMPARE(dashboard()->currentPage(), page.data());
        for (auto it = typed.cbegin(); it != typed.cend(); ++it)
            QCOMPARE(app_->findChild<QLineEdit *>(it.key())->text(), it.value());
        const double dark = meanLightness(*app_, *page);
        // Light surfaces left in the dark theme would keep the mean high.
        QVERIFY2(light > 200 && dark < 80, qPrintable(u"light %1, dark %2"_s.arg(light).arg(dark)));
        QCoreApplication::processEvents(); // the sidebar shows its rebuilt content
        QString name = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
        QVERIFY(!saveScreenshot(*app_, 1300, u"dashboard_dark_"_s + name).isEmpty());

        clickThemeButton();
        QVERIFY(!dashboard()->isDarkMode());
        QCOMPARE(dashboard()->currentPage(), page.data());
        for (auto it = typed.cbegin(); it != typed.cend(); ++it)
            QCOMPARE(app_->findChild<QLineEdit *>(it.key())->text(), it.value());
        QVERIFY(meanLightness(*app_, *page) > 200);
    }

    // Off the root a back request steps back inside the dashboard; at the root it goes through to
    // the window, also when the history holds earlier locations.
    void windowBackGoesThroughOnlyAtTheRoot()
    {
        signIn();
        DashboardState &state = dashboard()->state();
        state.handleNavigation(T::printerSettings);
        state.handleNavigation(T::tableManagement, T::pastTickets);
        QCOMPARE(state.history().size(), 2);

        auto sendBack = [this] {
            QKeyEvent event(QEvent::KeyPress, Qt::Key_Left, Qt::AltModifier);
            QCoreApplication::sendEvent(dashboard(), &event);
            return event.isAccepted();
        };
        QVERIFY(sendBack());
        QCOMPARE(state.location().item, T::printerSettings);
        QVERIFY(sendBack());
        QVERIFY(state.location().isRoot());
        QVERIFY(state.history().isEmpty());

        state.handleNavigation(T::printerSettings);
        state.handleNavigation(T::tables);
        QVERIFY(state.location().isRoot());
        QCOMPARE(state.history().size(), 2);
        QVERIFY(!sendBack());
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::BackButton, Qt::BackButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(dashboard(), &press);
        QVERIFY(!press.isAccepted());
        QVERIFY(state.location().isRoot());
        QCOMPARE(state.history().size(), 2);
    }

    // The page's own first load and the refresh after the move meet in one request; a later
    // opening shows the loaded profile at once and refreshes it once.
    void accountPageLoadsTheProfileOnceOnItsFirstOpening()
    {
        signIn();
        // An answer held back, so that a second request would reach the server before it.
        server_->delay(u"account/profile"_s, 150);
        server_->clearLog();
        DashboardState &state = dashboard()->state();
        state.openAccountPage(T::accountInfo);
        QTRY_COMPARE(dashboard()->currentPage()->findChild<QLabel *>(u"accountPhone"_s)->text(),
                     u"+90 532 418 27 63"_s);
        QCOMPARE(server_->requestsTo(u"account/profile"_s).size(), 1);

        state.handleNavigation(T::printerSettings);
        QCoreApplication::processEvents(); // its refresh runs while it is shown
        state.openAccountPage(T::accountInfo);
        QCOMPARE(dashboard()->currentPage()->findChild<QLabel *>(u"accountPhone"_s)->text(), u"+90 532 418 27 63"_s);
        QTRY_COMPARE(server_->requestsTo(u"account/profile"_s).size(), 2);
    }

    // At 700 wide the menu button opens the drawer; Escape closes it wherever the focus stands in
    // it, also after the menu entry holding it was rebuilt, and the focus goes back to the menu
    // button that opened it.
    void escapeClosesTheDrawer_data()
    {
        QTest::addColumn<QString>("focus"); // what holds the focus when Escape is pressed
        QTest::newRow("the drawer as opened") << u"drawer"_s;
        QTest::newRow("a menu entry") << u"entry"_s;
        QTest::newRow("a group opened") << u"group"_s;
    }
    void escapeClosesTheDrawer()
    {
        QFETCH(QString, focus);
        signIn(700);
        waitForStartLoads();
        app_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app_.get()));
        auto *menu = dashboard()->header()->findChild<QToolButton *>(u"panelMenuButton"_s);
        QVERIFY(menu && menu->isVisible());
        menu->setFocus(Qt::TabFocusReason);
        QTest::keyClick(menu, Qt::Key_Space);
        Drawer *drawer = dashboard()->drawer();
        QVERIFY(drawer);
        QTRY_VERIFY(drawer->isOpen() && drawer->panelOffset() == drawer->panelWidth());
        PanelSidebar *sidebar = dashboard()->drawerSidebar();
        if (focus == u"entry") {
            auto *entry = sidebar->findChild<QAbstractButton *>(u"sidebarMenu-"_s + T::tables);
            QVERIFY(entry);
            entry->setFocus(Qt::TabFocusReason);
        } else if (focus == u"group") {
            QTest::mouseClick(sidebar->findChild<QAbstractButton *>(u"sidebarMenu-"_s + T::orders), Qt::LeftButton);
            QTRY_VERIFY(sidebar->findChild<QWidget *>(u"sidebarGroupPages-"_s + T::orders));
        }
        QWidget *focused = QApplication::focusWidget();
        const QString focusName = focused ? describe(*focused) : u"no focus"_s;
        // A group opened rebuilds the entries: the one built in place of the clicked one keeps the focus.
        QVERIFY2(focused && (focused == drawer || drawer->isAncestorOf(focused)), qPrintable(focusName));

        if (focus == u"entry")
            QVERIFY(!saveImage(grabAsShown(*app_), u"dashboard_drawer_open_700"_s).isEmpty());
        QTest::keyClick(app_->windowHandle(), Qt::Key_Escape);
        QVERIFY(!drawer->isOpen());
        QTRY_VERIFY(!drawer->isVisible());
        QCOMPARE(QApplication::focusWidget(), menu);
        if (focus == u"entry")
            QVERIFY(!saveImage(grabAsShown(*app_), u"dashboard_drawer_closed_700"_s).isEmpty());
    }

    // Narrow below 1200 (the sidebar in the drawer, the header's menu button), compact below 700
    // (the bottom bar, no description line).
    void widthThresholds_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<bool>("compact");
        QTest::newRow("1200") << 1200 << false << false;
        QTest::newRow("1199") << 1199 << true << false;
        QTest::newRow("700") << 700 << true << false;
        QTest::newRow("699") << 699 << true << true;
    }
    void widthThresholds()
    {
        QFETCH(int, width);
        QFETCH(bool, narrow);
        QFETCH(bool, compact);
        signIn(1300);
        app_->resize(width, 820);
        QTRY_COMPARE(dashboard()->width(), width);
        QCOMPARE(dashboard()->sidebar() != nullptr, !narrow);
        QCOMPARE(dashboard()->drawerSidebar() != nullptr, narrow);
        QCOMPARE(dashboard()->header()->inputs().showMenuButton, narrow);
        QCOMPARE(dashboard()->header()->inputs().isCompact, compact);
        QCOMPARE(dashboard()->bottomBar()->isVisible(), compact);
        auto *description = dashboard()->header()->findChild<QWidget *>(u"panelPageDescription"_s);
        QCOMPARE(description->isVisible(), !compact);
    }

    // A page's cards stand 20 px inside its edges: the strips along its left, top and right show
    // only the dashboard's ground, at a wide and a narrow width.
    void pagesKeepTheirOuterMargin_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("item");
        for (int width : {1300, 700}) {
            for (const QString &item : {T::stores, T::integrations})
                QTest::addRow("%d %s", width, qPrintable(item)) << width << item;
        }
    }
    void pagesKeepTheirOuterMargin()
    {
        QFETCH(int, width);
        QFETCH(QString, item);
        signIn(width);
        QTRY_COMPARE(dashboard()->width(), width);
        waitForStartLoads();
        dashboard()->state().handleNavigation(item);
        QTRY_VERIFY([&] {
            PanelPage *page = dashboard()->currentPage();
            if (!page)
                return false;
            const QList<Spinner *> spinners = page->findChildren<Spinner *>();
            return std::none_of(spinners.begin(), spinners.end(), [](Spinner *s) { return s->isVisible(); });
        }());
        PanelPage *page = dashboard()->currentPage();
        const QImage shown = grabAsShown(*app_);
        QVERIFY(!shown.isNull());
        const qreal ratio = shown.devicePixelRatio();
        const QRect area(page->mapTo(app_.get(), QPoint()) * ratio, page->size() * ratio);
        const QColor ground = dashboard()->palette().background();
        const int margin = qRound(20 * ratio);
        const QList<std::pair<const char *, QRect>> strips{
            {"left", QRect(area.left(), area.top(), margin, area.height() / 2)},
            {"top", QRect(area.left(), area.top(), area.width(), margin)},
            {"right", QRect(area.right() - margin + 1, area.top(), margin, area.height() / 2)},
        };
        for (const auto &[side, strip] : strips) {
            for (int y = strip.top(); y <= strip.bottom(); ++y) {
                for (int x = strip.left(); x <= strip.right(); ++x) {
                    const QColor pixel = shown.pixelColor(x, y);
                    const int distance = std::abs(pixel.red() - ground.red()) +
                                         std::abs(pixel.green() - ground.green()) +
                                         std::abs(pixel.blue() - ground.blue());
                    QVERIFY2(distance <= 12, qPrintable(u"%1 strip: %2 at (%3, %4) of the page, the ground %5"_s.arg(
                                                 QString::fromLatin1(side), pixel.name(), QString::number(x - area.left()),
                                                 QString::number(y - area.top()), ground.name())));
                }
            }
        }
    }

    // A message shown while an alarm rings stands clear of the floating controls: the silence
    // button and the order settings stay visible, and a click on the silence button reaches it.
    void aMessageLeavesTheFloatingControlsFree_data()
    {
        QTest::addColumn<int>("width");
        for (int width : {1300, 700, 690})
            QTest::addRow("%d", width) << width;
    }
    void aMessageLeavesTheFloatingControlsFree()
    {
        QFETCH(int, width);
        signIn(width);
        QTRY_COMPARE(dashboard()->width(), width);
        waitForStartLoads();
        ringAnAlarm();
        dashboard()->state().handleNavigation(T::orders, T::activeOrders);
        QTRY_VERIFY(dashboard()->orderSettingsButton() && dashboard()->orderSettingsButton()->isVisible());
        auto *silence = dashboard()->findChild<QPushButton *>(u"silenceOrderAlarmButton"_s);
        QVERIFY(silence && silence->isVisible());

        SnackBar::showMessage(dashboard(), u"Ayarlar kaydedildi."_s);
        SnackBar *bar = SnackBar::shown(dashboard());
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible());
        QVERIFY(!grabAsShown(*app_).isNull());
        const QRect message = shownRect(*bar);
        OrderSettingsFloatingButton *settings = dashboard()->orderSettingsButton();
        const QRect gear(settings->mapToGlobal(settings->buttonRect().topLeft()), settings->buttonRect().size());
        QVERIFY2(!message.intersects(shownRect(*silence)), qPrintable(u"message %1,%2 %3x%4"_s.arg(message.x()).arg(message.y()).arg(message.width()).arg(message.height())));
        QVERIFY2(!message.intersects(gear), qPrintable(u"message top %1, gear top %2"_s.arg(message.top()).arg(gear.top())));
        // What the window has under the silence button's middle is the button.
        const QPoint middle = silence->mapTo(app_.get(), silence->rect().center());
        QCOMPARE(app_->childAt(middle), silence);
        QVERIFY(!saveImage(grabAsShown(*app_), u"message_over_floating_%1"_s.arg(width)).isEmpty());
    }

    // The floating controls keep their places over the content area, and the page leaves them
    // room: scrolled to its end, no control of the page lies under one at any width.
    void noControlLiesUnderAFloatingOne_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("child");
        const QList<std::pair<const char *, std::pair<QString, QString>>> pages{
            {"active orders", {T::orders, T::activeOrders}},
            {"past orders", {T::orders, T::pastOrders}},
            {"printer settings", {T::printerSettings, QString()}},
            {"stores", {T::stores, QString()}},
            {"integrations", {T::integrations, QString()}},
            {"managed tables", {T::tableManagement, T::managedTables}},
            {"account info", {T::accountInfo, QString()}},
            {"ticket", {T::tables, u"ticket"_s}},
        };
        for (int width : {1300, 700, 690}) {
            for (const auto &[name, location] : pages)
                QTest::addRow("%d %s", width, name) << width << location.first << location.second;
        }
    }
    void noControlLiesUnderAFloatingOne()
    {
        QFETCH(int, width);
        QFETCH(QString, item);
        QFETCH(QString, child);
        signIn(width);
        QTRY_COMPARE(dashboard()->width(), width);
        waitForStartLoads();
        ringAnAlarm();
        DashboardState &state = dashboard()->state();
        if (item == T::accountInfo)
            state.openAccountPage(item);
        else if (child == u"ticket"_s)
            state.handleNavigation(item);
        else
            state.handleNavigation(item, child.isEmpty() ? std::nullopt : std::optional<QString>(child));
        if (child == u"ticket"_s) {
            // The first table's ticket, in its ticket tab where the window is narrow.
            QWidget *card = nullptr;
            QTRY_VERIFY([&] {
                const QList<QWidget *> cards = dashboard()->currentPage()->findChildren<QWidget *>();
                for (QWidget *candidate : cards) {
                    if (candidate->objectName().startsWith(u"restaurantTable-"_s) && candidate->isVisible())
                        return (card = candidate) != nullptr;
                }
                return false;
            }());
            QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
            QTRY_VERIFY([&] {
                auto *ticket = qobject_cast<TicketPage *>(dashboard()->currentPage());
                return ticket && ticket->controller() && ticket->controller()->status() == TicketLoadStatus::loaded &&
                       !ticket->controller()->isBusy();
            }());
            if (auto *tabs = dashboard()->currentPage()->findChild<QTabWidget *>(u"mobileTicketTabs"_s))
                tabs->setCurrentIndex(tabs->count() - 1);
        }
        // Loaded: no spinner turns on the page.
        const QPointer<PanelPage> page = dashboard()->currentPage();
        QVERIFY(page);
        QTRY_VERIFY([&] {
            const QList<Spinner *> spinners = page->findChildren<Spinner *>();
            return std::none_of(spinners.begin(), spinners.end(), [](Spinner *s) { return s->isVisible(); });
        }());
        QVERIFY(dashboard()->findChild<QPushButton *>(u"silenceOrderAlarmButton"_s)->isVisible());
        if (child == T::activeOrders) {
            QVERIFY(dashboard()->orderSettingsButton()->isVisible());
            // The first order chosen, so that its actions show.
            const QList<QWidget *> cards = page->findChildren<QWidget *>();
            const auto first = std::find_if(cards.begin(), cards.end(), [](QWidget *card) {
                return card->objectName().startsWith(u"activeOrderCard-"_s) && card->isVisible();
            });
            QVERIFY(first != cards.end());
            QTest::mouseClick(*first, Qt::LeftButton, {}, QPoint(20, 20));
            QTRY_VERIFY(page->findChild<QPushButton *>(u"activeOrderStatusAction"_s));
        }

        // Every list scrolled to its end once laid out (an outer one again after the inner ones),
        // and what the screen shows then.
        for (int round = 0; round < 2; ++round) {
            QVERIFY(!grabAsShown(*app_).isNull());
            for (QAbstractScrollArea *area : page->findChildren<QAbstractScrollArea *>()) {
                if (area->isVisible())
                    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            }
        }
        const QImage shown = grabAsShown(*app_);
        QVERIFY(!shown.isNull());
        QString name = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
        QVERIFY(!saveImage(shown, u"floating_"_s + name).isEmpty());

        QList<const QWidget *> floating{dashboard()->findChild<QPushButton *>(u"silenceOrderAlarmButton"_s),
                                        dashboard()->connectionBadge()};
        if (dashboard()->orderSettingsButton())
            floating << dashboard()->orderSettingsButton();
        QStringList hidden;
        for (const QWidget *control : page->findChildren<QWidget *>()) {
            if (!control->isVisible() || !isControl(*control))
                continue;
            const QRect rect = shownRect(*control);
            if (rect.isEmpty())
                continue;
            for (const QWidget *over : floating) {
                if (over->isVisible() && rect.intersects(shownRect(*over)))
                    hidden << describe(*control) + u" under "_s + over->objectName();
            }
        }
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(u"; "_s)));
        if (child == T::managedTables && width == 1300) {
            // The table fits its card beside its own scroll bar: its sideways bar (always shown) has
            // nothing to scroll.
            auto *table = page->findChild<DataTable *>(u"managedTablesDataTable"_s);
            QVERIFY(table);
            // The rows' scroll bar stands beside the pinned columns.
            QVERIFY((table->pinnedView()->isVisible() ? table->pinnedView() : table->view())->verticalScrollBar()->isVisible());
            QCOMPARE(table->view()->horizontalScrollBar()->maximum(), 0);
        }
    }
};

VELNORA_TEST_MAIN(TestDashboardPage)
#include "tst_dashboard_page.moc"
