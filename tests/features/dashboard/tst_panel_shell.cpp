/*
 * Drives the panel header, the sidebar, the connection badge and the connectivity log page through
 * synthetic events, then reads back their texts, sizes, colours and focus. Each test slot builds
 * its own widgets, feeds them a whole inputs struct, and records callbacks in local counters or
 * string lists. Widgets are looked up by object name, so those names are a contract with the
 * widgets. Time is handled in two ways: delays are shortened and polled, or an animation is paused
 * and set to an exact moment. The first slot sets the time zone and theme that the later ones rely
 * on.
 */
#include "await_result.h"
#include "pixel_colours.h"
#include "screenshot.h"
#include "test_environment.h"

#include "core/diagnostics/connectivity_diagnostics_service.h"
#include "core/network/api_client.h"
#include "core/network/api_connection_controller.h"
#include "core/network/api_exception.h"
#include "core/storage/local_database.h"
#include "core/theme/app_theme.h"
#include "core/theme/panel_style.h"
#include "core/widgets/elided_label.h"
#include "features/dashboard/presentation/api_connection_status_view.h"
#include "features/dashboard/presentation/connectivity_logs_page.h"
#include "features/dashboard/presentation/dashboard_menu.h"
#include "features/dashboard/presentation/panel_header.h"
#include "features/dashboard/presentation/panel_sidebar.h"
#include "standin_routes.h"
#include "standin_server.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <QtTest>

#include <ctime>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Builds the signed-in user that the widgets show. The sidebar and the profile menu join name and
// surname with a space, and the drawer test clears both to get the email shown instead.
AuthUser sampleUser()
{
    AuthUser user;
    user.id = 101;
    user.customerId = 7;
    user.role = 1;
    user.email = QStringLiteral("ayse.yilmaz@lezzetduragi.com.tr");
    user.name = QStringLiteral("Ayşe");
    user.surname = QStringLiteral("Yılmaz");
    return user;
}

// Suspends the calling coroutine until the timer fires, without blocking the thread. The timer
// lives in the coroutine frame, so it stays alive while suspended. The event loop must be running
// for it to resume.
QCoro::Task<void> sleepFor(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

// Delivers a pointer entry straight to the widget. sendEvent is synchronous, so the widget's
// handler has finished on return and the next line can check its effect. The real cursor doesn't
// move.
void enter(QWidget *widget)
{
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)));
    QCoreApplication::sendEvent(widget, &event);
}

// Counterpart of enter(), equally synchronous. Anything the widget does after a delay, such as
// closing a menu, still needs the event loop to run afterwards.
void leave(QWidget *widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

// The tooltip window on screen, if one is shown.
QWidget *shownToolTip()
{
    // Qt's tooltip window is a private class, so it can be recognised by its class name alone. The
    // visibility check matters because a hidden tooltip window can still be among the top-level
    // widgets.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->inherits("QTipLabel") && top->isVisible())
            return top;
    }
    return nullptr;
}

// What the pointer resting on `widget` asks for.
void askToolTip(QWidget *widget)
{
    // A help event is what Qt sends once the pointer has rested. Sending it directly skips the
    // resting time, and the global position is where a tooltip would be placed.
    QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), widget->mapToGlobal(QPoint(4, 4)));
    QCoreApplication::sendEvent(widget, &help);
}

// Searches all descendants of the parent by object name and returns null when none has both that
// name and the type W. Many checks use the null result to prove that a widget doesn't exist, as
// opposed to being hidden.
template <typename W = QWidget>
W *child(const QWidget &parent, const QString &key)
{
    return parent.findChild<W *>(key);
}

// A header above a page in a window of its own, shown and active.
struct HeaderWindow {
    // Owns the header and the page below it: adding them to the layout makes them its children, so
    // they go when it is destroyed and the two raw pointers must not outlive this struct.
    QWidget window;
    // Kept as a member so that a test can change one field and pass the whole struct to
    // setInputs() again. It must stay declared before the constructor body uses it to build the
    // header.
    PanelHeader::Inputs inputs{QStringLiteral("Masalar"), QStringLiteral("Masa durumlarını takip edin."), sampleUser(),
                               false, false, false};
    PanelHeader *header = nullptr;
    QLabel *page = nullptr;

    // Shows the window at once, but a test still has to wait until it is exposed or active before
    // it relies on geometry or keyboard focus.
    explicit HeaderWindow(PanelHeader::Actions actions = {})
    {
        window.resize(1100, 500);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Created without a parent, as the layout takes it over on the next line. The 40ms keeps
        // the wait for the menu to close short.
        header = new PanelHeader(inputs, std::move(actions), nullptr, 40ms);
        layout->addWidget(header);
        page = new QLabel(QStringLiteral("sayfa"));
        // The stretch of 1 gives the page all height the header leaves. That provides a real area
        // outside the header to click on.
        layout->addWidget(page, 1);
        window.show();
        // Keyboard focus belongs to the active window. Without this, QApplication::focusWidget()
        // could stay null and the keyboard tests would have no widget to send keys to.
        QApplication::setActiveWindow(&window);
    }
    QWidget *control(const QString &key) const { return header->findChild<QWidget *>(key); }
};

// The server's incident list, as the test sets it.
class FakeDiagnosticsApi : public ConnectivityDiagnosticsApiService {
public:
    using ConnectivityDiagnosticsApiService::ConnectivityDiagnosticsApiService;
    // Both fields are read when the delayed answer is produced, not when the request starts. The
    // logs test sets them before the object is handed to the service.
    QList<ConnectivityIncident> serverList;
    bool fail = false;

    // Answers after 20 ms so that the caller is really suspended and the page can be seen loading.
    // The failure is thrown after the same wait, so it reaches the service through the awaited
    // task, as a late network error would.
    QCoro::Task<QList<ConnectivityIncident>> recent(QString) override
    {
        co_await sleepFor(20ms);
        if (fail)
            throw ApiException(QStringLiteral("Sunucuya ulaşılamadı."), std::nullopt, true);
        co_return serverList;
    }
    // Finishes at once and drops the list, so an upload by the service succeeds without any
    // network traffic.
    QCoro::Task<void> submit(QString, QList<ConnectivityIncident>) override { co_return; }
};

// Fills in one log entry. The latest status is set equal to the first one, and an incident without
// an end time counts as still open on the page.
ConnectivityIncident incident(const QString &id, const QDateTime &startedAt, std::optional<QDateTime> endedAt,
                              const QString &initialStatus, std::optional<int> httpStatus, const QString &error)
{
    ConnectivityIncident incident;
    incident.incidentId = id;
    incident.startedAt = startedAt;
    incident.endedAt = endedAt;
    incident.initialStatus = initialStatus;
    incident.latestStatus = initialStatus;
    incident.firstHttpStatus = httpStatus;
    // An empty text leaves the optional unset instead of storing an empty string. The page then
    // creates no error label for that incident, which the logs test checks.
    if (!error.isEmpty())
        incident.errorMessage = error;
    incident.synced = true;
    return incident;
}

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot named like a test with
// "_data" added supplies the rows, and the test runs once for each row with QFETCH reading the
// columns.
class TestPanelShell : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Three hours ahead of UTC, without relying on a zone database.
        qputenv("TZ", "<+03>-3");
        // The C library reads TZ again when this is called, so it has to follow the qputenv. The
        // sign in a POSIX zone is inverted: -3 means three hours east, which turns 09:05:07 UTC
        // into 12:05:07 on the logs page.
        tzset();
        // Applied to the whole application before any widget exists, so every later test starts
        // from the light theme.
        AppTheme::light().apply(*qApp);
    }

    // Walks one header through the whole life of its menu: opened by hovering, kept open while the
    // pointer moves between avatar and menu, closed after the delay, then used by clicks on its
    // rows.
    void headerProfileMenuOpensAndClosesByPointer()
    {
        QWidget window;
        window.resize(1100, 500);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Each action appends its own word, so the last entry tells which row was run.
        QStringList ran;
        PanelHeader::Actions actions;
        actions.onOpenAccountInfo = [&] { ran << QStringLiteral("account"); };
        actions.onOpenChangePassword = [&] { ran << QStringLiteral("password"); };
        actions.onLogout = [&] { ran << QStringLiteral("logout"); };
        PanelHeader::Inputs inputs{QStringLiteral("Masalar"),
                                   QStringLiteral("Masa durumlarını takip edin ve tek tıkla adisyon ekranına geçin."),
                                   sampleUser(), false, false, false};
        auto *header = new PanelHeader(inputs, actions, nullptr, 40ms);
        layout->addWidget(header);
        // Takes up the height below the header, so that the header isn't stretched over the window
        // and the menu has room to drop down.
        layout->addStretch();
        window.show();
        // Positions are compared further down with mapTo(), which gives final values only once the
        // window has been laid out and shown.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *avatar = child(*header, QStringLiteral("profileMenuButton"));
        QCOMPARE(avatar->toolTip(), QStringLiteral("Kullanıcı menüsü"));

        enter(avatar);
        QVERIFY(header->isProfileMenuOpen());
        // Looked up through profileMenu() and not through the header itself, and only after the
        // menu is open. The rows below are found the same way.
        QWidget *dropdown = child(*header->profileMenu(), QStringLiteral("profileDropdown"));
        QVERIFY(dropdown);
        QCOMPARE(dropdown->width(), 260);
        QCOMPARE(child<ElidedLabel>(*dropdown, QStringLiteral("profileDisplayName"))->text(),
                 QStringLiteral("Ayşe Yılmaz"));
        // Under the avatar, 210 to the left and 8 down.
        const QPoint avatarCorner = avatar->mapTo(&window, QPoint(0, avatar->height()));
        // The parent of the dropdown is the frame that gets positioned, so its corner is the one
        // measured. With the lower left corner of the avatar at (1000, 90), for instance, the
        // frame has to start at (790, 98).
        const QPoint frameCorner = dropdown->parentWidget()->mapTo(&window, QPoint());
        QCOMPARE(frameCorner, avatarCorner + QPoint(-210, 8));
        // An empty result from saveScreenshot() counts as a failure, here and in the other tests.
        QVERIFY(!saveScreenshot(window, 1100, QStringLiteral("panel_header_profile_menu")).isEmpty());

        // From the avatar into the menu within the delay: it stays open.
        leave(avatar);
        enter(dropdown);
        // Three times the 40 ms delay. Had entering the menu not cancelled the pending close, it
        // would have happened within this wait.
        QTest::qWait(120);
        QVERIFY(header->isProfileMenuOpen());
        // Leaving and coming back within the delay cancels the close.
        leave(dropdown);
        // The menu itself takes part in the hover tracking: coming back to it must cancel the
        // close just as moving over from the avatar did.
        enter(dropdown);
        QTest::qWait(120);
        QVERIFY(header->isProfileMenuOpen());
        // Leaving both closes it after the delay.
        leave(dropdown);
        // Polls instead of checking at once, since the close comes from a timer in the event loop.
        QTRY_VERIFY(!header->isProfileMenuOpen());

        // A click on the avatar opens it.
        QTest::mouseClick(avatar, Qt::LeftButton);
        // The menu had just closed, so this covers opening by a click alone. It is left open for
        // the loop below.
        QVERIFY(header->isProfileMenuOpen());

        // Each row closes the menu first and then runs its action.
        const QList<QPair<QString, QString>> rows{{QStringLiteral("openAccountInfoButton"), QStringLiteral("account")},
                                                  {QStringLiteral("openChangePasswordButton"), QStringLiteral("password")},
                                                  {QStringLiteral("profileLogoutButton"), QStringLiteral("logout")}};
        // In the first round the click on the avatar finds the menu open and leaves it so; in
        // later rounds it opens the menu that the previous row closed. The row is looked up again
        // after each click on the avatar, so no pointer is kept across a close.
        for (const auto &[key, action] : rows) {
            QTest::mouseClick(avatar, Qt::LeftButton);
            auto *row = child<QAbstractButton>(*header->profileMenu(), key);
            QVERIFY2(row, qPrintable(key));
            QTest::mouseClick(row, Qt::LeftButton);
            QVERIFY(!header->isProfileMenuOpen());
            QCOMPARE(ran.last(), action);
        }
        // These two rows are only checked for being there. The menu isn't closed in between, so
        // the second click again depends on an open menu staying open.
        for (const QString &key : {QStringLiteral("openUpdateNotesButton"), QStringLiteral("openConnectivityLogsButton")}) {
            QTest::mouseClick(avatar, Qt::LeftButton);
            QVERIFY(child(*header->profileMenu(), key));
        }
    }

    // The pointer on the avatar opens the menu before any click: a click, whenever it comes,
    // leaves the menu open (a closed one opens, an open one stays).
    void aClickOnTheAvatarLeavesTheMenuOpen_data()
    {
        // Holds the steps to perform before the click under test, separated by a comma and a
        // space. An empty string means no steps.
        QTest::addColumn<QString>("before");
        QTest::newRow("right after the pointer enters") << u"enter"_s;
        QTest::newRow("the pointer out and back in") << u"enter, leave, enter"_s;
        QTest::newRow("a second click") << u"enter, click"_s;
        QTest::newRow("after a press outside") << u"enter, click, press outside, enter"_s;
        QTest::newRow("without the pointer (keyboard)") << QString();
    }
    void aClickOnTheAvatarLeavesTheMenuOpen()
    {
        QFETCH(QString, before);
        HeaderWindow f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QWidget *avatar = f.control(u"profileMenuButton"_s);
        // Skipping empty parts turns the empty string into zero steps; otherwise it would give one
        // empty step. "enter, click, press outside, enter" becomes four steps, the third of which
        // closes the menu and the fourth opens it again.
        for (const QString &step : before.split(u", "_s, Qt::SkipEmptyParts)) {
            if (step == u"enter"_s)
                enter(avatar);
            else if (step == u"leave"_s)
                leave(avatar);
            else if (step == u"click"_s)
                QTest::mouseClick(avatar, Qt::LeftButton);
            else if (step == u"press outside"_s) {
                // The point lies near the left edge of the page, well away from the menu under the
                // avatar at the other end of the header. The close is checked here at once, so the
                // next step is known to start from a closed menu.
                QTest::mouseClick(f.page, Qt::LeftButton, {}, QPoint(20, 20));
                QVERIFY(!f.header->isProfileMenuOpen());
            }
        }
        // The click under test. A plain toggle would fail most rows, as hovering has already
        // opened the menu by now.
        QTest::mouseClick(avatar, Qt::LeftButton);
        QVERIFY2(f.header->isProfileMenuOpen(), qPrintable(u"closed by a click after: "_s + before));
    }

    // Opened from the keyboard, the profile menu takes the focus on its first row; Tab and the
    // arrows go round its rows, Enter or Space runs one (the menu closing first).
    void theProfileMenuTakesTheKeyboard_data()
    {
        // Key codes are stored as plain integers and turned back into Qt::Key when they are sent.
        QTest::addColumn<QList<int>>("keys"); // after Space on the avatar
        QTest::addColumn<QString>("focused");
        QTest::newRow("opened") << QList<int>{} << u"openAccountInfoButton"_s;
        QTest::newRow("Down") << QList<int>{Qt::Key_Down} << u"openUpdateNotesButton"_s;
        // The expected names follow the order of the rows: account, notes, logs, password, logout.
        // Two steps on from the first row lead to the third, the logs.
        QTest::newRow("Tab, Tab") << QList<int>{Qt::Key_Tab, Qt::Key_Tab} << u"openConnectivityLogsButton"_s;
        // One step back from the first row wraps to the fifth and last, the logout.
        QTest::newRow("Up round the top") << QList<int>{Qt::Key_Up} << u"profileLogoutButton"_s;
        // Down goes from the first row to the second, and Backtab, the key Qt reports for
        // Shift+Tab, returns to the first.
        QTest::newRow("Shift+Tab back") << QList<int>{Qt::Key_Down, Qt::Key_Backtab} << u"openAccountInfoButton"_s;
    }
    void theProfileMenuTakesTheKeyboard()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, focused);
        QStringList ran;
        PanelHeader::Actions actions;
        actions.onOpenAccountInfo = [&] { ran << u"account"_s; };
        actions.onOpenUpdateNotes = [&] { ran << u"notes"_s; };
        actions.onOpenConnectivityLogs = [&] { ran << u"logs"_s; };
        actions.onOpenChangePassword = [&] { ran << u"password"_s; };
        actions.onLogout = [&] { ran << u"logout"_s; };
        HeaderWindow f(actions);
        PanelHeader *header = f.header;
        // Exposed isn't enough here: focusWidget() is used right after the keys, so the window
        // must be the active one.
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QWidget *avatar = f.control(u"profileMenuButton"_s);
        avatar->setFocus(Qt::TabFocusReason);
        QTest::keyClick(avatar, Qt::Key_Space);
        QVERIFY(header->isProfileMenuOpen());
        // The focused widget is asked for again before each key, because the previous key has
        // moved the focus to another row. Sending every key to the avatar would not follow the
        // menu.
        for (int key : keys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QWidget *row = QApplication::focusWidget();
        QVERIFY(row);
        // Compared by object name so that a failure prints which row had the focus.
        QCOMPARE(row->objectName(), focused);
        QTest::keyClick(row, Qt::Key_Return);
        QVERIFY(!header->isProfileMenuOpen());
        // All five rows have an action, so one entry means that the key ran its row once and
        // triggered nothing else along the way.
        QCOMPARE(ran.size(), 1);
    }

    // Escape closes the page search or the profile menu, and the focus goes back to what opened
    // it; a menu the pointer opened while the focus was elsewhere leaves the focus there.
    void escapeClosesWhatItOpened_data()
    {
        // The text carries the whole scenario: a leading "search" selects the search button over
        // the avatar, a trailing "compact" adds the change of layout, and the two longer forms
        // choose Enter or the pointer as the way of opening.
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("focusAfter");
        QTest::newRow("search, by Space") << u"search"_s << u"panelSearchButton"_s;
        QTest::newRow("search, by Enter") << u"search by Enter"_s << u"panelSearchButton"_s;
        // The compact header hides its search button, so the focus can't return to the opener and
        // is expected on the refresh button instead.
        QTest::newRow("search, window made compact") << u"search, compact"_s << u"panelRefreshButton"_s;
        QTest::newRow("profile menu, by Space") << u"menu"_s << u"profileMenuButton"_s;
        QTest::newRow("profile menu, by the pointer") << u"menu by pointer"_s << u"themeToggleButton"_s;
    }
    void escapeClosesWhatItOpened()
    {
        QFETCH(QString, opened);
        QFETCH(QString, focusAfter);
        HeaderWindow f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        PanelHeader *header = f.header;
        const bool search = opened.startsWith(u"search"_s);
        QWidget *opener = f.control(search ? u"panelSearchButton"_s : u"profileMenuButton"_s);
        if (opened == u"menu by pointer"_s) {
            // The focus is put on an unrelated button first. Opening by the pointer must leave it
            // there, and Escape must then not pull it to the avatar.
            f.control(u"themeToggleButton"_s)->setFocus(Qt::TabFocusReason);
            enter(opener);
        } else {
            opener->setFocus(Qt::TabFocusReason);
            // Enter is used for the one row that names it. The rows "search", "search, compact"
            // and "menu" all open with Space.
            QTest::keyClick(opener, opened == u"search by Enter"_s ? Qt::Key_Return : Qt::Key_Space);
        }
        if (search) {
            QVERIFY(header->isSearchOpen());
            // Polled, so the field may take the focus a little after the search opens. Escape is
            // sent to the focused widget below, so this has to be settled first.
            QTRY_COMPARE(QApplication::focusWidget(), f.control(u"panelSearchField"_s));
            if (opened.endsWith(u"compact"_s)) {
                // Changing the layout while the search is open covers the case where the opener
                // disappears between opening and closing.
                f.inputs.isCompact = true;
                header->setInputs(f.inputs);
                QVERIFY(header->isSearchOpen()); // stays in place of the title
            }
        } else {
            QVERIFY(header->isProfileMenuOpen());
        }
        // Escape goes to wherever the focus really is: the search field, a row of the menu, or the
        // theme button in the pointer case.
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QTest::keyClick(focused, Qt::Key_Escape);
        // Both states are checked whichever was opened, so closing one may not leave or bring up
        // the other.
        QVERIFY(!header->isSearchOpen());
        QVERIFY(!header->isProfileMenuOpen());
        // Waits for some widget to hold the focus before its name is read, as the pointer may be
        // null for a moment while the focus moves.
        QTRY_VERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), focusAfter);
    }

    // "Kullanıcı menüsü" names the menu: it never lies over it. A tooltip shown before the menu
    // opens goes when it opens; while the menu is open the avatar shows none.
    void avatarTooltipNeverCoversTheProfileMenu()
    {
        QWidget window;
        window.resize(1100, 500);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        PanelHeader::Inputs inputs{QStringLiteral("Masalar"), QStringLiteral("Masa durumlarını takip edin."),
                                   sampleUser(), false, false, false};
        auto *header = new PanelHeader(inputs, PanelHeader::Actions{}, nullptr, 40ms);
        layout->addWidget(header);
        layout->addStretch();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *avatar = child(*header, QStringLiteral("profileMenuButton"));
        // The tooltip is a window of its own and can outlast this test's window. The guard hides
        // it even when a check fails and returns early, so no later test finds it on screen.
        auto cleanup = qScopeGuard([] {
            if (QWidget *tip = shownToolTip())
                tip->hide();
        });

        askToolTip(avatar);
        // Confirms that a tooltip really is up before the menu opens. Without it, the check that
        // the tooltip has gone would also pass when none had ever been shown.
        QTRY_VERIFY(shownToolTip());
        enter(avatar);
        QVERIFY(header->isProfileMenuOpen());
        // Gone as the menu opens, not after the tooltip's own hide timer.
        QVERIFY(!shownToolTip());

        // Asks again with the menu open. Pending events are processed before the check, so that a
        // tooltip shown slightly later would still be noticed.
        askToolTip(avatar);
        QCoreApplication::processEvents();
        QVERIFY(!shownToolTip());
        QVERIFY(header->isProfileMenuOpen());

        // Once the menu is closed, the avatar explains itself again, and the tooltip still goes
        // at once when the menu opens anew.
        leave(avatar);
        // Waits for the delayed close, because the avatar shows no tooltip as long as the menu is
        // open.
        QTRY_VERIFY(!header->isProfileMenuOpen());
        // Two rounds show that opening and closing the menu leaves nothing behind that would block
        // the tooltip or keep it up the next time.
        for (int round = 0; round < 2; ++round) {
            askToolTip(avatar);
            QTRY_VERIFY(shownToolTip());
            enter(avatar);
            QVERIFY(header->isProfileMenuOpen());
            QVERIFY(!shownToolTip());
            leave(avatar);
            QTRY_VERIFY(!header->isProfileMenuOpen());
        }
    }

    // Takes one header through refresh, theme, search and layout in turn. The order matters: the
    // search field left open by one part is the starting point of the next.
    void headerControlsFollowTheirInputs()
    {
        int refreshes = 0;
        int themeFlips = 0;
        int menuOpens = 0;
        PanelHeader::Actions actions;
        // Stays pending for 60 ms, long enough for a second click to arrive meanwhile, and then
        // ends with an exception. The header has to leave its refreshing state after a failure
        // too, or the button would stay disabled.
        actions.onRefresh = [&]() -> QCoro::Task<void> {
            ++refreshes;
            co_await sleepFor(60ms);
            throw std::runtime_error("sayfa yenilenemedi"); // the header shows nothing for it
        };
        actions.onToggleTheme = [&] { ++themeFlips; };
        actions.onOpenMenu = [&] { ++menuOpens; };
        PanelHeader::Inputs inputs{QStringLiteral("Hesap Bilgilerim"),
                                   QStringLiteral("Profil ve son oturum bilgilerinizi görüntüleyin."), sampleUser(),
                                   false, false, false};
        PanelHeader header(inputs, actions);
        header.resize(1000, 120);
        header.show();
        QCOMPARE(header.height(), 120);

        auto *refresh = child<QToolButton>(header, QStringLiteral("panelRefreshButton"));
        QCOMPARE(refresh->toolTip(), QStringLiteral("Verileri yenile"));
        QTest::mouseClick(refresh, Qt::LeftButton);
        // The click runs the action up to its first suspension before it returns, so the tooltip
        // and the disabled state can be checked without waiting.
        QCOMPARE(refresh->toolTip(), QStringLiteral("Veriler yenileniyor"));
        QVERIFY(!refresh->isEnabled());
        // The button is disabled now, so this click must not start a second refresh. The count of
        // 1 below proves it.
        QTest::mouseClick(refresh, Qt::LeftButton);
        QTRY_VERIFY(!header.isRefreshing());
        QCOMPARE(refreshes, 1);
        QVERIFY(refresh->isEnabled());
        QCOMPARE(refresh->toolTip(), QStringLiteral("Verileri yenile"));

        auto *theme = child<QToolButton>(header, QStringLiteral("themeToggleButton"));
        QCOMPARE(theme->toolTip(), QStringLiteral("Gece modu"));
        QTest::mouseClick(theme, Qt::LeftButton);
        QCOMPARE(themeFlips, 1);
        // The click has only reported the wish through the action. The header changes its own look
        // when the owner passes new inputs, so the tooltip follows setInputs() and not the click.
        inputs.isDark = true;
        header.setInputs(inputs);
        QCOMPARE(theme->toolTip(), QStringLiteral("Gündüz modu"));

        // The search field replaces the title, keeps its text and filters nothing.
        auto *search = child<QToolButton>(header, QStringLiteral("panelSearchButton"));
        QCOMPARE(search->toolTip(), QStringLiteral("Sayfa ara"));
        QTest::mouseClick(search, Qt::LeftButton);
        auto *field = child<QLineEdit>(header, QStringLiteral("panelSearchField"));
        QVERIFY(field->isVisible());
        QCOMPARE(field->placeholderText(), QStringLiteral("Sayfa arayın..."));
        QCOMPARE(search->toolTip(), QStringLiteral("Aramayı kapat"));
        QTest::keyClicks(field, QStringLiteral("masa"));
        QTest::mouseClick(search, Qt::LeftButton);
        // Closing fades the field out, so it remains visible for a while and is polled.
        QTRY_VERIFY(!field->isVisible());
        QTest::mouseClick(search, Qt::LeftButton);
        // Read after closing and opening again: the text typed before has survived. The search is
        // open from here on.
        QCOMPARE(field->text(), QStringLiteral("masa"));

        // Compact: no search button, no description; an open field stays; narrow: the menu button.
        QVERIFY(child(header, QStringLiteral("panelMenuButton"))->isHidden());
        // Set while the search is open. The button that would close it is hidden, yet the field
        // has to stay usable in place of the title.
        inputs.isCompact = true;
        inputs.showMenuButton = true;
        header.setInputs(inputs);
        // The compact height is 82, against 120 in the wide layout above.
        QCOMPARE(header.height(), 82);
        QVERIFY(search->isHidden());
        QVERIFY(field->isVisible());
        auto *menu = child<QToolButton>(header, QStringLiteral("panelMenuButton"));
        QVERIFY(!menu->isHidden());
        QCOMPARE(menu->toolTip(), QStringLiteral("Menüyü aç"));
        QTest::mouseClick(menu, Qt::LeftButton);
        QCOMPARE(menuOpens, 1);
        // Back in the wide layout the search button is available again, and the click closes the
        // search. The title and its description have to be showing before their compact form can
        // be checked.
        inputs.isCompact = false;
        header.setInputs(inputs);
        QTest::mouseClick(search, Qt::LeftButton);
        auto *description = child<ElidedLabel>(header, QStringLiteral("panelPageDescription"));
        QVERIFY(description->isVisible());
        QCOMPARE(description->text(), QStringLiteral("Profil ve son oturum bilgilerinizi görüntüleyin."));
        inputs.isCompact = true;
        header.setInputs(inputs);
        QVERIFY(!description->isVisible());
        QCOMPARE(child<ElidedLabel>(header, QStringLiteral("panelPageTitle"))->text(), QStringLiteral("Hesap Bilgilerim"));
    }

    // The title and the search field swap with a cross-fade: the old form fades out under the new one.
    void headerTitleAndSearchCrossFade()
    {
        // Steps through the fade by hand instead of waiting for it, so the values at a chosen
        // moment are exact.
        PanelHeader::Inputs inputs{QStringLiteral("Masalar"), QStringLiteral("Masa durumlarını takip edin."),
                                   sampleUser(), false, false, false};
        PanelHeader header(inputs, PanelHeader::Actions{});
        header.resize(1000, 120);
        header.show();
        QWidget *title = child(header, QStringLiteral("title"));
        QWidget *search = child(header, QStringLiteral("search"));
        QVERIFY(title->isVisible() && !search->isVisible());
        // The animation object exists before the first swap, so it can be queried without a null
        // check.
        QVERIFY(header.titleFade()->state() == QAbstractAnimation::Stopped);
        // Returns -1 for a form that has no opacity effect, a value no real opacity can have. A
        // form without an effect therefore can't pass for a transparent or an opaque one.
        auto opacity = [](QWidget *form) {
            auto *effect = qobject_cast<QGraphicsOpacityEffect *>(form->graphicsEffect());
            return effect ? effect->opacity() : -1.0;
        };

        // The first round opens the search and the second closes it, with the incoming and
        // outgoing forms exchanged, so both directions meet the same checks.
        for (bool opening : {true, false}) {
            QTest::mouseClick(child<QToolButton>(header, QStringLiteral("panelSearchButton")), Qt::LeftButton);
            QCOMPARE(header.isSearchOpen(), opening);
            QAbstractAnimation *fade = header.titleFade();
            QCOMPARE(fade->state(), QAbstractAnimation::Running);
            QCOMPARE(fade->duration(), 220);
            QWidget *incoming = opening ? search : title;
            QWidget *outgoing = opening ? title : search;
            // Paused first, so that real time can't move the animation between setting its time
            // and reading the opacities.
            fade->pause();
            // A quarter of the duration: 55 / 220 = 0.25. The incoming form stands at 0.25 and the
            // outgoing one at 1 - 0.25 = 0.75.
            fade->setCurrentTime(55);
            QVERIFY(incoming->isVisible() && outgoing->isVisible());
            QCOMPARE(opacity(incoming), 0.25);
            QCOMPARE(opacity(outgoing), 0.75);
            // Moving to the end finishes the animation at once. The outgoing form is hidden and
            // both effects are removed, so the forms are drawn directly again.
            fade->setCurrentTime(fade->duration());
            QCOMPARE(fade->state(), QAbstractAnimation::Stopped);
            QVERIFY(incoming->isVisible() && !outgoing->isVisible());
            QVERIFY(!incoming->graphicsEffect() && !outgoing->graphicsEffect());
        }

        // A swap during a fade ends that fade at once and fades back.
        QTest::mouseClick(child<QToolButton>(header, QStringLiteral("panelSearchButton")), Qt::LeftButton);
        // Comes right after the click that opened the search, while that fade is still running.
        QTest::mouseClick(child<QToolButton>(header, QStringLiteral("panelSearchButton")), Qt::LeftButton);
        QVERIFY(!header.isSearchOpen());
        QCOMPARE(header.titleFade()->state(), QAbstractAnimation::Running);
        // The search form is now the outgoing one. As the first fade was ended and not broken off,
        // it starts from full opacity: either it has no effect or the effect still stands at 1.
        QVERIFY(!search->graphicsEffect() || opacity(search) == 1.0);
        QTRY_VERIFY(!search->isVisible());
        QVERIFY(title->isVisible() && !title->graphicsEffect());
    }

    void sidebarExpandedAndCollapsed()
    {
        // The second part is empty for an entry without pages, and holds the page title for one
        // inside a group.
        QList<QPair<QString, std::optional<QString>>> navigations;
        int collapseToggles = 0;
        int signOuts = 0;
        // The collapse action needs the sidebar, which can only be built once the actions exist.
        // The pointer breaks this circle and is set before the first click.
        PanelSidebar *sidebarRef = nullptr;
        PanelSidebar::Inputs inputs;
        inputs.user = sampleUser();
        inputs.selectedSection = QStringLiteral("Masa Yönetimi");
        inputs.selectedPage = QStringLiteral("Raporlar");
        PanelSidebar::Actions actions;
        actions.onNavigate = [&](const QString &section, const std::optional<QString> &page) {
            navigations.append({section, page});
        };
        actions.onLogout = [&] { ++signOuts; };
        // Plays the part of the owner: the sidebar doesn't collapse by itself but reports the
        // click and waits for new inputs. Starting from its current inputs keeps the other fields
        // as they are.
        actions.onToggleCollapse = [&] {
            ++collapseToggles;
            PanelSidebar::Inputs next = sidebarRef->inputs();
            next.isCollapsed = !next.isCollapsed;
            sidebarRef->setInputs(next);
        };
        // The last argument is 0ms here, while the tests that step through the animations of 180
        // and 220 ms leave it at its default.
        PanelSidebar sidebar(inputs, actions, nullptr, 0ms);
        sidebarRef = &sidebar;
        sidebar.resize(PanelSidebar::expandedWidth, 820);
        sidebar.show();
        QCOMPARE(sidebar.width(), 245);

        QCOMPARE(child<ElidedLabel>(sidebar, QStringLiteral("sidebarUserName"))->text(), QStringLiteral("Ayşe Yılmaz"));
        // No version has been set in the inputs, so a dash stands in its place.
        QCOMPARE(child<ElidedLabel>(sidebar, QStringLiteral("sidebarVersion"))->text(), QStringLiteral("Sürüm: —"));
        QCOMPARE(child<ElidedLabel>(sidebar, QStringLiteral("sidebarUpdateStatus"))->text(),
                 QStringLiteral("Güncellemeler denetleniyor"));
        QTest::mouseClick(child<QToolButton>(sidebar, QStringLiteral("sidebarLogoutButton")), Qt::LeftButton);
        QCOMPARE(signOuts, 1);
        QCOMPARE(child<QAbstractButton>(sidebar, QStringLiteral("sidebarCollapseButton"))->toolTip(),
                 QStringLiteral("Menüyü daralt"));

        // Every menu entry, in order; a page-less one navigates at once.
        for (const DashboardMenuEntry &entry : dashboardMenu())
            QVERIFY2(child(sidebar, QStringLiteral("sidebarMenu-") + entry.title), qPrintable(entry.title));
        QTest::mouseClick(child<QAbstractButton>(sidebar, QStringLiteral("sidebarMenu-Mağaza Yönetimi")), Qt::LeftButton);
        QCOMPARE(navigations.last(), qMakePair(QStringLiteral("Mağaza Yönetimi"), std::optional<QString>()));

        // A group opens and shows its pages; a page navigates with its group.
        QVERIFY(!child(sidebar, QStringLiteral("sidebarSubmenu-Masa Yönetimi-Raporlar")));
        // The selected page belongs to this group, yet its entry did not exist before this click:
        // a selection alone doesn't open the group.
        QTest::mouseClick(child<QAbstractButton>(sidebar, QStringLiteral("sidebarMenu-Masa Yönetimi")), Qt::LeftButton);
        QVERIFY(sidebar.isGroupOpen(QStringLiteral("Masa Yönetimi")));
        auto *reports = child<QAbstractButton>(sidebar, QStringLiteral("sidebarSubmenu-Masa Yönetimi-Raporlar"));
        QVERIFY(reports);
        QTest::mouseClick(reports, Qt::LeftButton);
        QCOMPARE(navigations.last(), qMakePair(QStringLiteral("Masa Yönetimi"), std::optional<QString>(QStringLiteral("Raporlar"))));
        QVERIFY(!saveScreenshot(sidebar, 245, QStringLiteral("panel_sidebar_expanded")).isEmpty());

        // Collapsed: symbols and the avatar only.
        QTest::mouseClick(child<QAbstractButton>(sidebar, QStringLiteral("sidebarCollapseButton")), Qt::LeftButton);
        QCOMPARE(collapseToggles, 1);
        QVERIFY(sidebar.isCollapsed());
        QCOMPARE(sidebar.width(), 80);
        QVERIFY(child(sidebar, QStringLiteral("sidebarUserRow")));
        QVERIFY(child(sidebar, QStringLiteral("sidebarUserAvatar")));
        // All of these have to be absent from the widget tree, not just hidden. The names are
        // decoded as UTF-8 because one of them contains letters beyond ASCII.
        for (const char *gone : {"sidebarUserName", "sidebarLogoutButton", "sidebarVersion", "sidebarUpdateStatus",
                                 "sidebarSubmenu-Masa Yönetimi-Raporlar"})
            QVERIFY2(!child(sidebar, QString::fromUtf8(gone)), gone);
        // The title is no longer drawn in the narrow form, so the tooltip has to carry it.
        QCOMPARE(child<QAbstractButton>(sidebar, QStringLiteral("sidebarMenu-Masalar"))->toolTip(), QStringLiteral("Masalar"));
        QCOMPARE(child<QAbstractButton>(sidebar, QStringLiteral("sidebarCollapseButton"))->toolTip(),
                 QStringLiteral("Menüyü genişlet"));
        QVERIFY(!saveScreenshot(sidebar, 80, QStringLiteral("panel_sidebar_collapsed")).isEmpty());

        // A group tapped while collapsed expands the sidebar and opens in one tap.
        QTest::mouseClick(child<QAbstractButton>(sidebar, QStringLiteral("sidebarMenu-Ürün Yönetimi")), Qt::LeftButton);
        // The second toggle came from the click on the group, not on the collapse button. The
        // sidebar asks its owner to expand and opens the group within the same click.
        QCOMPARE(collapseToggles, 2);
        QVERIFY(!sidebar.isCollapsed());
        QCOMPARE(sidebar.width(), 245);
        QVERIFY(sidebar.isGroupOpen(QStringLiteral("Ürün Yönetimi")));
        QVERIFY(sidebar.isGroupOpen(QStringLiteral("Masa Yönetimi"))); // open groups stay
        QVERIFY(child(sidebar, QStringLiteral("sidebarSubmenu-Ürün Yönetimi-Toplu Fiyat Düzenle")));
    }

    // With both groups open the menu scrolls; its scroll bar takes none of the entries' width, so
    // every title, "Toplu Fiyat Düzenle" too, shows whole.
    void sidebarEntriesKeepTheirWidthWhenTheMenuScrolls()
    {
        PanelSidebar::Inputs inputs;
        inputs.user = sampleUser();
        inputs.selectedSection = QStringLiteral("Masalar");
        PanelSidebar sidebar(inputs, PanelSidebar::Actions{});
        sidebar.resize(PanelSidebar::expandedWidth, 820);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        // Measured while both groups are closed and taken as the reference for all entries below.
        // With the expanded width of 245 it is 245 - 14 - 32 = 199.
        const int width = child(sidebar, QStringLiteral("sidebarMenu-Masalar"))->width();
        // Inside the 14 and 32 of the sidebar's padding.
        QCOMPARE(width, PanelSidebar::expandedWidth - 14 - 32);
        for (const QString &group : {QStringLiteral("Masa Yönetimi"), QStringLiteral("Ürün Yönetimi")}) {
            QTest::mouseClick(child<QAbstractButton>(sidebar, QStringLiteral("sidebarMenu-") + group), Qt::LeftButton);
            // Each group is left to grow to its full height before going on, so the menu reaches
            // its final length and needs its scroll bar.
            QTRY_COMPARE(sidebar.pagesAnimation(group)->state(), QAbstractAnimation::Stopped);
        }
        auto *menu = child<QScrollArea>(sidebar, QStringLiteral("sidebarMenu"));
        QTRY_VERIFY(menu->verticalScrollBar()->isVisible());
        // Scrolled to the end, so the screenshot shows the last entries next to the scroll bar.
        menu->verticalScrollBar()->setValue(menu->verticalScrollBar()->maximum());
        QVERIFY(!saveScreenshot(sidebar, 245, QStringLiteral("panel_sidebar_both_groups_open")).isEmpty());
        // The page titles are measured with this font to find the room they need.
        const QFont childFont = panelFont(12.5, QFont::Normal);
        for (const DashboardMenuEntry &entry : dashboardMenu()) {
            // Polled because the layout may still have to settle after the scroll bar appeared. A
            // bar that took up space would make the entries narrower than the reference.
            QTRY_COMPARE(child(sidebar, QStringLiteral("sidebarMenu-") + entry.title)->width(), width);
            // Entries without pages have no submenu to look up, so they are done once their own
            // width is checked.
            if (!sidebar.isGroupOpen(entry.title))
                continue;
            for (const QString &page : entry.children) {
                QWidget *pageEntry = child(sidebar, QStringLiteral("sidebarSubmenu-") + entry.title + u'-' + page);
                QVERIFY2(pageEntry, qPrintable(page));
                // With an entry 199 wide, 199 - 38 - 14 - 12 = 135 remain for the title. A longer
                // one would be cut off.
                QCOMPARE(pageEntry->width(), width);
                // The title from 38 + 14 to 12 before the end.
                QVERIFY2(QFontMetrics(childFont).horizontalAdvance(page) <= pageEntry->width() - 38 - 14 - 12,
                         qPrintable(page));
            }
        }
    }

    // Opening a group turns its arrow half a turn and grows its pages to their height; closing
    // runs both back and removes the pages. A rebuild meanwhile keeps them where they stand.
    void sidebarGroupOpensAndClosesWithAnimations()
    {
        PanelSidebar::Inputs inputs;
        inputs.user = sampleUser();
        inputs.selectedSection = QStringLiteral("Masalar");
        PanelSidebar sidebar(inputs, PanelSidebar::Actions{});
        sidebar.resize(PanelSidebar::expandedWidth, 820);
        sidebar.show();
        const QString group = QStringLiteral("Masa Yönetimi");
        const QString entryKey = QStringLiteral("sidebarMenu-") + group;
        const QString pagesKey = QStringLiteral("sidebarGroupPages-") + group;
        const QString pageKey = QStringLiteral("sidebarSubmenu-Masa Yönetimi-Raporlar");
        // Three pages of 38 with two gaps of 2 between them: 114 + 4 = 118, so half open is 59.
        // The sum has to change along with the number of pages in this group.
        const int fullHeight = 3 * 38 + 2 * 2;
        // Looks the entry up on each call, since a rebuild may have replaced the widget. The value
        // runs from 0 for a closed group to 1 for an open one.
        auto turn = [&] { return child(sidebar, entryKey)->property("arrowTurn").toReal(); };
        // Delivers the pending layout requests before reading the height, so that it is current
        // without running the event loop. Returns -1 when the pages don't exist.
        auto pagesHeight = [&] {
            QWidget *pages = child(sidebar, pagesKey);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            return pages ? pages->height() : -1;
        };
        QCOMPARE(turn(), 0.0);
        QVERIFY(!child(sidebar, pagesKey));

        QTest::mouseClick(child<QAbstractButton>(sidebar, entryKey), Qt::LeftButton);
        QVERIFY(sidebar.isGroupOpen(group));
        // Both pointers are used again after the rebuild further down, so the animations must
        // belong to something that survives it.
        QVariantAnimation *arrow = sidebar.arrowAnimation(group);
        QVariantAnimation *pages = sidebar.pagesAnimation(group);
        QCOMPARE(arrow->state(), QAbstractAnimation::Running);
        QCOMPARE(pages->state(), QAbstractAnimation::Running);
        QCOMPARE(arrow->duration(), 180);
        QCOMPARE(pages->duration(), 220);
        // Both are stopped in time before they are set to the middle, as they would otherwise run
        // on between the checks.
        arrow->pause();
        pages->pause();
        // Half of 180 for the arrow and, on the next line, half of 220 for the pages, so both
        // stand at one half: a turn of 0.5 and a height of 59.
        arrow->setCurrentTime(90);
        pages->setCurrentTime(110);
        QCOMPARE(turn(), 0.5);
        QCOMPARE(pagesHeight(), fullHeight / 2);
        QVERIFY(child(sidebar, pageKey));
        QVERIFY(!saveScreenshot(sidebar, PanelSidebar::expandedWidth, QStringLiteral("panel_sidebar_group_opening")).isEmpty());

        // A new update state rebuilds the sidebar in the middle of the animation. Turn and height
        // must read the same afterwards, neither jumping to the end nor starting over.
        sidebar.setUpdateState({QStringLiteral("1.4.2"), UpdateStatus::upToDate, 0});
        QCOMPARE(turn(), 0.5);
        QCOMPARE(pagesHeight(), fullHeight / 2);

        arrow->setCurrentTime(arrow->duration());
        pages->setCurrentTime(pages->duration());
        QCOMPARE(turn(), 1.0);
        QCOMPARE(pagesHeight(), fullHeight);

        QTest::mouseClick(child<QAbstractButton>(sidebar, entryKey), Qt::LeftButton);
        QVERIFY(!sidebar.isGroupOpen(group));
        // The group already counts as closed, but its pages stay in place until the animation is
        // over.
        QCOMPARE(pages->state(), QAbstractAnimation::Running);
        pages->pause();
        // The middle again, so the height is 59 while shrinking as it was while growing.
        pages->setCurrentTime(110);
        QCOMPARE(pagesHeight(), fullHeight / 2);
        QVERIFY(child(sidebar, pageKey));
        // The end of the closing run is at the full duration and gives a turn of 0. The way back
        // is therefore a forward run from 1 to 0, not the first animation played in reverse.
        arrow->setCurrentTime(arrow->duration());
        pages->setCurrentTime(pages->duration());
        QCOMPARE(turn(), 0.0);
        QVERIFY(!child(sidebar, pageKey));
        QVERIFY(!child(sidebar, pagesKey));
    }

    // Collapsed entries show their title after their own delay; expanded ones have no tooltip.
    void collapsedSidebarShowsTitlesAfterADelay()
    {
        PanelSidebar::Inputs inputs;
        inputs.user = sampleUser();
        inputs.isCollapsed = true;
        PanelSidebar sidebar(inputs, PanelSidebar::Actions{});
        sidebar.show();
        QWidget *entry = child(sidebar, QStringLiteral("sidebarMenu-Mağaza Yönetimi"));
        // The delay is a named timer that belongs to the entry, which lets the test read its
        // interval and see whether it is running.
        auto *delay = entry->findChild<QTimer *>(QStringLiteral("sidebarTooltipTimer"));
        QVERIFY(delay);
        QCOMPARE(delay->interval(), 450);
        enter(entry);
        QVERIFY(delay->isActive());
        QVERIFY(!QToolTip::isVisible());
        // The default limit of QTRY_VERIFY is several seconds, well above the 450 ms delay.
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("Mağaza Yönetimi"));
        leave(entry);
        // Leaving has to stop the timer too, otherwise a title could appear after the pointer had
        // gone.
        QVERIFY(!delay->isActive());
        QTRY_VERIFY(!QToolTip::isVisible());

        inputs.isCollapsed = false;
        sidebar.setInputs(inputs);
        // Looked up again after the change of form instead of using the earlier pointer, which may
        // belong to an entry that has been replaced.
        entry = child(sidebar, QStringLiteral("sidebarMenu-Mağaza Yönetimi"));
        QVERIFY(entry->toolTip().isEmpty());
        QVERIFY(!entry->findChild<QTimer *>(QStringLiteral("sidebarTooltipTimer")));
    }

    // Sets the collapsed and the drawer flag together to show that the drawer wins: the full
    // width, no collapse button, and isCollapsed() false despite the input.
    void sidebarInTheDrawerNeverCollapses()
    {
        PanelSidebar::Inputs inputs;
        inputs.user = sampleUser();
        // With both parts of the name empty the sidebar has no display name to build and falls
        // back to the email address.
        inputs.user.name.clear();
        inputs.user.surname.clear();
        inputs.isDark = true;
        inputs.isCollapsed = true;
        inputs.isInDrawer = true;
        inputs.selectedSection = QStringLiteral("Masalar");
        inputs.update = {QStringLiteral("1.4.2"), UpdateStatus::available, 0};
        int updates = 0;
        PanelSidebar::Actions actions;
        actions.onStartUpdate = [&] { ++updates; };
        PanelSidebar sidebar(inputs, actions, nullptr, 0ms);
        sidebar.show();
        QCOMPARE(sidebar.width(), 245);
        QVERIFY(!sidebar.isCollapsed());
        QVERIFY(!child(sidebar, QStringLiteral("sidebarCollapseButton")));
        QCOMPARE(child<ElidedLabel>(sidebar, QStringLiteral("sidebarUserName"))->text(), inputs.user.email);
        QCOMPARE(child<ElidedLabel>(sidebar, QStringLiteral("sidebarVersion"))->text(), QStringLiteral("Sürüm: 1.4.2"));
        auto *start = child<QPushButton>(sidebar, QStringLiteral("updateButton"));
        QCOMPARE(start->text(), QStringLiteral("Güncellemeyi Başlat"));
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(updates, 1);
        QVERIFY(!saveScreenshot(sidebar, 245, QStringLiteral("panel_sidebar_drawer_dark")).isEmpty());
    }

    void sidebarUpdateLines_data()
    {
        // The status is carried as a plain integer and cast back in the test, so the enum needs no
        // registration as a meta type.
        QTest::addColumn<int>("status");
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("text");
        QTest::newRow("idle") << int(UpdateStatus::idle) << 0.0 << QStringLiteral("Güncellemeler denetleniyor");
        QTest::newRow("up to date") << int(UpdateStatus::upToDate) << 0.0 << QStringLiteral("Güncelsiniz");
        QTest::newRow("available") << int(UpdateStatus::available) << 0.0 << QStringLiteral("Güncelleme mevcut");
        QTest::newRow("download start") << int(UpdateStatus::downloading) << 0.0 << QStringLiteral("İndiriliyor: %0");
        // 0.426 is 42.6 percent and must appear as 43, so the value is rounded and not cut off.
        QTest::newRow("download rounds") << int(UpdateStatus::downloading) << 0.426 << QStringLiteral("İndiriliyor: %43");
        QTest::newRow("download end") << int(UpdateStatus::downloading) << 1.0 << QStringLiteral("İndiriliyor: %100");
        QTest::newRow("installing") << int(UpdateStatus::installing) << 1.0 << QStringLiteral("Kurulum hazırlanıyor...");
        QTest::newRow("error") << int(UpdateStatus::error) << 0.0 << QStringLiteral("Denetlenemedi · Tekrar dene");
    }
    void sidebarUpdateLines()
    {
        QFETCH(int, status);
        QFETCH(double, progress);
        QFETCH(QString, text);
        int checks = 0;
        PanelSidebar::Actions actions;
        actions.onCheckForUpdates = [&] { ++checks; };
        // Only the user is given; the other inputs keep their defaults. The update state arrives
        // afterwards through its own setter, as it would while the sidebar is in use.
        PanelSidebar sidebar(PanelSidebar::Inputs{sampleUser()}, actions, nullptr, 0ms);
        sidebar.setUpdateState({QStringLiteral("1.4.2"), UpdateStatus(status), progress});
        sidebar.resize(PanelSidebar::expandedWidth, 560);
        sidebar.show();
        QCOMPARE(child<ElidedLabel>(sidebar, QStringLiteral("sidebarVersion"))->text(), QStringLiteral("Sürüm: 1.4.2"));
        QCOMPARE(child<ElidedLabel>(sidebar, QStringLiteral("sidebarUpdateStatus"))->text(), text);
        auto *retry = child<QPushButton>(sidebar, QStringLiteral("updateRetryButton"));
        // Compares two conditions, so each row checks both that the retry button exists for an
        // error and that it doesn't for every other status. The next line does the same for the
        // update button.
        QCOMPARE(retry != nullptr, UpdateStatus(status) == UpdateStatus::error);
        QCOMPARE(child(sidebar, QStringLiteral("updateButton")) != nullptr, UpdateStatus(status) == UpdateStatus::available);
        // Turns the row's name into part of a file name, for example "up to date" into
        // "up_to_date", which keeps the screenshots of the rows apart.
        QString name = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
        QVERIFY(!saveScreenshot(sidebar, PanelSidebar::expandedWidth, u"panel_sidebar_update_"_s + name).isEmpty());
        if (retry) {
            QTest::mouseClick(retry, Qt::LeftButton);
            QCOMPARE(checks, 1);
        }
    }

    // Leads the monitor through its states: not yet checked, all well, a server that answers with
    // an error, and no connection at all. After each check the badge must show the matching texts
    // and colours.
    void connectionBadgeFollowsTheMonitor()
    {
        TestEnvironment env;
        standin::StandinServer server;
        standin::registerSampleApi(server);
        QVERIFY(server.start() != 0);
        // Captured by reference in the monitor's internet check, so changing it later decides the
        // outcome of the next check.
        bool internet = true;
        ApiConnectionController::Timing timing;
        timing.attemptTimeout = 2000ms;
        // Keeps the failing checks short, as the pause between attempts would otherwise add to the
        // test's running time.
        timing.retryPause = 1ms;
        ApiConnectionController monitor(QUrl(server.baseUrl() + QStringLiteral("/health")),
                                        [&]() -> QCoro::Task<bool> { co_return internet; }, timing);
        ApiConnectionStatusView view(&monitor, PanelPalette(false));
        view.show();
        // The badge must let clicks through to whatever lies beneath it.
        QVERIFY(view.testAttribute(Qt::WA_TransparentForMouseEvents));
        const QColor muted = PanelPalette(false).mutedText();
        const QColor green = QColor::fromRgba(0xFF00B884);
        const QColor red = QColor::fromRgba(0xFFE3342F);
        auto label = [&](const char *key) { return child<QLabel>(view, QString::fromLatin1(key))->text(); };

        // No check has run yet, so both labels show the neutral state in the muted colour, neither
        // good nor bad.
        QCOMPARE(label("internetConnectionStatus"), QStringLiteral("İnternet kontrol ediliyor"));
        QCOMPARE(label("apiConnectionStatus"), QStringLiteral("Sunucu kontrol ediliyor"));
        QCOMPARE(view.internetLabel().color, muted);
        QCOMPARE(view.accessibleName(), QStringLiteral("İnternet kontrol ediliyor, Sunucu kontrol ediliyor"));

        // Waits for the whole check, retries included, so the badge can be read right after it.
        VELNORA_AWAIT(monitor.checkNow());
        QCOMPARE(label("internetConnectionStatus"), QStringLiteral("İnternet bağlantınız var"));
        QCOMPARE(label("apiConnectionStatus"), QStringLiteral("Sunucu bağlantısı başarılı"));
        QCOMPARE(view.serverLabel().color, green);

        // The server can still be reached but reports 503. That must count against the server
        // alone, and the internet label has to stay green.
        server.answerWith(QStringLiteral("health"), 503, R"({"success":false,"message":"Bakım"})");
        VELNORA_AWAIT(monitor.checkNow());
        QCOMPARE(label("internetConnectionStatus"), QStringLiteral("İnternet bağlantınız var"));
        QCOMPARE(view.internetLabel().color, green);
        QCOMPARE(label("apiConnectionStatus"), QStringLiteral("Sunucu bağlantısı başarısız"));
        QCOMPARE(view.serverLabel().color, red);

        // Now nothing answers and the internet check fails as well, so both labels turn red.
        server.stop();
        internet = false;
        VELNORA_AWAIT(monitor.checkNow());
        QCOMPARE(label("internetConnectionStatus"), QStringLiteral("İnternet bağlantınız yok"));
        QCOMPARE(view.internetLabel().color, red);
        QCOMPARE(view.accessibleName(), QStringLiteral("İnternet bağlantınız yok, Sunucu bağlantısı başarısız"));

        // The dark palette changes the fill and the muted colour only.
        view.setPanelPalette(PanelPalette(true));
        QCOMPARE(view.serverLabel().color, red);
        monitor.dispose();
    }

    // While the offline changes are sent, the badge carries a third label in the muted colour
    // of its palette, and its accessible label says it too; it goes when the run ends.
    void connectionBadgeShowsAnOfflineSync_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void connectionBadgeShowsAnOfflineSync()
    {
        QFETCH(bool, dark);
        const PanelPalette palette(dark);
        QWidget page;
        // The badge is drawn on a page filled with the palette's own background, so that the
        // colours measured below are those of the real pairing in each theme.
        QPalette fill = page.palette();
        fill.setColor(QPalette::Window, palette.background());
        page.setPalette(fill);
        page.setAutoFillBackground(true);
        page.resize(900, 60);
        // Without a monitor the first two labels stay in their checking state, so any change in
        // text or width comes from the sync label.
        auto *view = new ApiConnectionStatusView(nullptr, palette, &page);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QString twoLabels = QStringLiteral("İnternet kontrol ediliyor, Sunucu kontrol ediliyor");
        QCOMPARE(view->accessibleName(), twoLabels);
        QVERIFY(!child(*view, QStringLiteral("offlineSyncStatus"))->isVisible());
        // Taken before the third label appears and compared again at the end, to show that the
        // badge shrinks back fully.
        const int width = view->width();

        view->setOfflineSyncing(true);
        auto *text = child<QLabel>(*view, QStringLiteral("offlineSyncStatus"));
        QVERIFY(text->isVisible());
        QVERIFY(child(*view, QStringLiteral("offlineSyncStatusDot"))->isVisible());
        QCOMPARE(text->text(), QStringLiteral("Çevrimdışı işlemler eşitleniyor"));
        QCOMPARE(view->accessibleName(), twoLabels + QStringLiteral(", Çevrimdışı işlemler eşitleniyor"));
        QVERIFY(view->width() > width);
        // In the form of the other labels, whenever it is first shown.
        QCOMPARE(text->font(), child<QLabel>(*view, QStringLiteral("apiConnectionStatus"))->font());
        // The label's geometry is relative to its parent, so it is shifted by the parent's
        // position to get it in the badge's coordinates. The whole text has to lie inside the
        // badge, not cut off at its edge.
        QVERIFY(view->rect().contains(text->geometry().translated(text->parentWidget()->pos())));
        // The colours are read from the rendered pixels and not from the widget's properties, so a
        // colour that is set but not drawn would be noticed.
        const QImage image = page.grab().toImage();
        const QRect area(text->mapTo(&page, QPoint()), text->size());
        const QColor ground = groundColour(image, area);
        const QColor ink = inkColour(image, ground, area);
        // Two equal colours have a contrast ratio of 1. The limit of 1.1 leaves a little room for
        // smoothed edges of the letters.
        QVERIFY2(contrastRatio(ink, palette.mutedText()) < 1.1,
                 qPrintable(ink.name() + u" drawn for "_s + palette.mutedText().name()));
        // The other side of the check: the text must also stand out from its background, not just
        // match the palette.
        QVERIFY(contrastRatio(ink, ground) > 2);
        QString name = QString::fromLatin1(QTest::currentDataTag());
        QVERIFY(!saveScreenshot(page, 900, u"connection_badge_sync_"_s + name).isEmpty());

        view->setOfflineSyncing(false);
        QVERIFY(!text->isVisible());
        QCOMPARE(view->accessibleName(), twoLabels);
        QCOMPARE(view->width(), width);
    }

    void logsPageListsTheIncidents_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::addColumn<bool>("withIncidents");
        QTest::newRow("empty server list") << false << false;
        QTest::newRow("server list unreachable") << true << false;
        QTest::newRow("incidents") << false << true;
    }
    void logsPageListsTheIncidents()
    {
        QFETCH(bool, fail);
        QFETCH(bool, withIncidents);
        TestEnvironment env;
        // The database file lies in the test environment's own directory, so no records from
        // elsewhere show up in the list.
        LocalDatabase database(env.root() + QStringLiteral("/velnora_offline.db"));
        QNetworkAccessManager network;
        // Needed to construct the API object. Listing and submitting are both overridden in the
        // fake, so neither sends a request to this address.
        ApiClient client(QUrl(QStringLiteral("http://127.0.0.1:9/velnora/v1")), network, database);
        auto api = std::make_unique<FakeDiagnosticsApi>(client);
        api->fail = fail;
        const QDateTime start(QDate(2025, 3, 1), QTime(9, 5, 7), Qt::UTC);
        if (withIncidents) {
            // The first incident started a day later and has no end; the second lasted 42 seconds
            // and has neither an HTTP status nor an error text. Together they cover both forms of
            // a row.
            api->serverList = {
                incident(QStringLiteral("b"), start.addDays(1), std::nullopt, QStringLiteral("api_unavailable"),
                         503, QStringLiteral("HTTP 503: Bakım çalışması")),
                incident(QStringLiteral("a"), start, start.addSecs(42), QStringLiteral("device_offline"),
                         std::nullopt, QString()),
            };
        }
        FakeDiagnosticsApi *fake = api.get();
        Q_UNUSED(fake);
        // Takes over the API object, so its list and its failure flag have to be set before this
        // point.
        ConnectivityDiagnosticsService service(std::move(api),
                                               []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
        ConnectivityLogsPage page(&service, PanelPalette(false));
        page.resize(1000, 600);
        page.show();
        // The fake answers after 20 ms, so the page is still loading when it is first shown.
        QVERIFY(child(page, QStringLiteral("connectivityLogsLoading"))->isVisible());
        QTRY_VERIFY(!service.isLoading());
        QVERIFY(!child(page, QStringLiteral("connectivityLogsLoading"))->isVisible());

        auto *error = child<QLabel>(page, QStringLiteral("connectivityLogsError"));
        QCOMPARE(error->isVisible(), fail);
        if (fail)
            QCOMPARE(error->text(), QStringLiteral("Sunucu logları alınamadı. Bu cihazdaki yerel kayıtlar gösteriliyor."));
        auto *empty = child<QLabel>(page, QStringLiteral("connectivityLogsEmpty"));
        // The empty message depends on the incidents alone. In the failing row it appears together
        // with the error, because no local records exist either.
        QCOMPARE(empty->isVisible(), !withIncidents);
        QCOMPARE(empty->text(), QStringLiteral("Henüz bağlantı kesintisi kaydedilmedi."));
        // The checks that follow need the two rows of the last data set.
        if (!withIncidents)
            return;

        auto *open = child(page, QStringLiteral("connectivityIncident-b"));
        auto *ended = child(page, QStringLiteral("connectivityIncident-a"));
        QVERIFY(open && ended);
        // Newest first, once the list has been laid out (it is from the event loop).
        QTRY_VERIFY(open->mapTo(&page, QPoint()).y() < ended->mapTo(&page, QPoint()).y());
        QCOMPARE(child<QLabel>(*ended, QStringLiteral("connectivityIncidentTitle"))->text(),
                 QStringLiteral("Cihaz internete bağlı değildi"));
        // The start was given in UTC and is shown in the zone set at the beginning: 09:05:07
        // becomes 12:05:07. The duration is the difference of the two times, 42 seconds.
        QCOMPARE(child<QLabel>(*ended, QStringLiteral("connectivityIncidentDetail"))->text(),
                 QStringLiteral("01.03.2025 12:05:07 · 42 sn"));
        QVERIFY(!child(*ended, QStringLiteral("connectivityIncidentError")));
        QCOMPARE(child(*ended, QStringLiteral("connectivityIncidentIcon"))->property("open").toBool(), false);
        QCOMPARE(child<QLabel>(*open, QStringLiteral("connectivityIncidentTitle"))->text(),
                 QStringLiteral("API bağlantısı kesildi"));
        // An open incident is measured up to the present moment, so its number of seconds differs
        // from run to run. Only the text before and after that number is compared.
        const QString detail = child<QLabel>(*open, QStringLiteral("connectivityIncidentDetail"))->text();
        QVERIFY2(detail.startsWith(QStringLiteral("02.03.2025 12:05:07 · ")) && detail.endsWith(QStringLiteral(" sn · HTTP 503")),
                 qPrintable(detail));
        // The icon carries the open state as a property, which tells the two kinds of row apart
        // without comparing pixels.
        QCOMPARE(child(*open, QStringLiteral("connectivityIncidentIcon"))->property("open").toBool(), true);
        QCOMPARE(child<QLabel>(*open, QStringLiteral("connectivityIncidentError"))->text(),
                 QStringLiteral("HTTP 503: Bakım çalışması"));
        QVERIFY(!saveScreenshot(page, 1000, QStringLiteral("connectivity_logs_page")).isEmpty());
    }
};

// Provides the program's entry point for this class. The moc output is included after it because
// the class with Q_OBJECT is defined in a source file and not in a header.
VELNORA_TEST_MAIN(TestPanelShell)
#include "tst_panel_shell.moc"
