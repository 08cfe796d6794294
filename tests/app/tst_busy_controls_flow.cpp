#include "standin_panel.h"
#include "core/widgets/data_table.h"
#include "core/widgets/modal_overlay.h"
#include "features/dashboard/domain/dashboard_routes.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "features/dashboard/presentation/panel_header.h"
#include "features/orders/presentation/active_orders_page.h"
#include "features/products/presentation/bulk_price_page.h"
#include "features/products/presentation/bulk_prices_controller.h"

#include "fake_print_service.h"
#include "hold_points.h"
#include "rejection_dialog.h"
#include "screenshot.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

#include <functional>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;
namespace T = velnora::DashboardTitles;

namespace {

// A widget that edits what is typed into it.
bool isField(const QWidget *widget)
{
    // The focus can sit on an inner child, such as the line edit inside a spin box, so the parents
    // are searched too. A null widget skips the loop and counts as no field.
    for (const QWidget *at = widget; at; at = at->parentWidget()) {
        if (qobject_cast<const QLineEdit *>(at) || qobject_cast<const QAbstractSpinBox *>(at)
            || qobject_cast<const QComboBox *>(at) || qobject_cast<const QTextEdit *>(at)
            || qobject_cast<const QPlainTextEdit *>(at))
            return true;
    }
    return false;
}

// Accepts null because failure messages pass it QApplication::focusWidget(), which is null when
// nothing has the focus.
QString describe(const QWidget *widget)
{
    if (!widget)
        return u"<none>"_s;
    return QString::fromLatin1(widget->metaObject()->className()) + u" '"_s + widget->objectName() + u"'"_s;
}

// The line edits of `window` with text selected, and the texts of all of them.
QStringList selectedFields(const QWidget &window)
{
    QStringList selected;
    // The search is recursive, so the editors inside spin boxes and editable combo boxes are
    // covered as well. Hidden pages are passed over, since a selection there is not what the user
    // sees.
    for (const QLineEdit *field : window.findChildren<QLineEdit *>()) {
        if (field->isVisible() && field->hasSelectedText())
            selected << describe(field) + u": "_s + field->selectedText();
    }
    return selected;
}

// A snapshot to compare before and after typing. Hidden fields are included, so a key that reaches
// a page out of view shows up too.
QStringList fieldTexts(const QWidget &window)
{
    QStringList texts;
    for (const QLineEdit *field : window.findChildren<QLineEdit *>())
        texts << field->objectName() + u"="_s + field->text();
    for (const QAbstractSpinBox *field : window.findChildren<QAbstractSpinBox *>())
        texts << field->objectName() + u"="_s + field->text();
    // The index, not the text, is taken, because a key pressed on a closed combo box can move its
    // selection.
    for (const QComboBox *field : window.findChildren<QComboBox *>())
        texts << field->objectName() + u"="_s + QString::number(field->currentIndex());
    return texts;
}

// Records every focus change of the application that lands in a field.
class FieldFocusWatch : public QObject {
public:
    QStringList landed;
    FieldFocusWatch()
    {
        // Connected with this object as context, so recording ends when the watch goes out of
        // scope. The new widget is null when the focus leaves the application, hence the test
        // before isField.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (now && isField(now))
                landed << describe(now);
        });
    }
};

} // namespace

// Buttons that are disabled while the call they start runs: the keyboard focus stays with the
// button, never lands in a field, and a key typed after the call changes no field.
class TestBusyControlsFlow : public QObject {
    Q_OBJECT
private:
    // One step of a row, on the signed-in panel (none for the sign-in).
    struct Row {
        std::function<QWidget *()> reach; // shows the page; answers the button
        // Called after reach and just before the click, so that the requests which load the page
        // are not caught by the hold.
        std::function<void()> hold;
        std::function<bool()> isHeld;
        std::function<void()> release;
        std::function<bool()> isDone; // the call has ended and the page shows its end
    };

    StandinPanelFixture panel_;
    // Per row; outlives the panel it prints for.
    std::unique_ptr<FakePrintService> printing_;
    std::unique_ptr<HoldPoints> printHolds_;
    std::unique_ptr<HoldPoints> listHolds_;

    DashboardPage *dashboard() const { return panel_.dashboard(); }
    // Null without a dashboard. qobject_cast accepts null, so the waits below can poll this at any
    // time.
    QWidget *current() const { return dashboard() ? dashboard()->currentPage() : nullptr; }

    // Looks the widget up afresh at each call instead of keeping a pointer, because a page may be
    // rebuilt while a call runs. The visibility test picks the one on show when several share a
    // name; the answer is null without an application or a match.
    template <typename W>
    W *visible(const QString &name) const
    {
        if (!panel_.app)
            return nullptr;
        for (W *widget : panel_.app->findChildren<W *>(name)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    // Steps for a button whose call goes to the server at `path`. The default isDone, a visible
    // and enabled button, is already true before the click, so it means something only after
    // isHeld has been seen and the answer released. Rows whose button changes or vanishes at the
    // end replace it.
    Row heldPath(const std::function<QWidget *()> &reach, const QString &path, const QString &button)
    {
        return {reach, [this, path] { panel_.server->holdAnswers(path); },
                [this, path] { return panel_.server->heldCount(path) > 0; },
                [this, path] { panel_.server->release(path); },
                [this, button] {
                    auto *shown = visible<QAbstractButton>(button);
                    return shown && shown->isEnabled();
                }};
    }
    // Steps for a button whose work is held in the print service instead of the server. `holds` is
    // captured by reference, so it must outlive the Row; the test creates it before asking for the
    // row, and cleanup() destroys it after the Row has gone.
    Row heldPrint(const QString &button, HoldPoints &holds, bool listing)
    {
        auto reach = [this, button]() -> QWidget * {
            // Waits for the button to be enabled as well as visible, because a click on a disabled
            // button does nothing and the hold would never be reached.
            dashboard()->state().handleNavigation(T::printerSettings);
            if (!QTest::qWaitFor([&] { return visible<QAbstractButton>(button)
                                              && visible<QAbstractButton>(button)->isEnabled(); }, 10000))
                return nullptr;
            return visible<QAbstractButton>(button);
        };
        return {reach,
                [this, &holds, listing] {
                    // Armed before the service is given the pointer. The conditional yields the
                    // chosen member itself, so the assignment sets either the listing hold or the
                    // printing hold and leaves the other alone.
                    holds.arm(0);
                    (listing ? printing_->listHolds : printing_->holds) = &holds;
                },
                [&holds] { return holds.isHolding(); }, [&holds] { holds.release(); },
                [this, button] {
                    auto *shown = visible<QAbstractButton>(button);
                    return shown && shown->isEnabled();
                }};
    }

    // The active order `id` shown in the pane; answers its button `button`.
    std::function<QWidget *()> activeOrder(const QString &button, qint64 id = 1001)
    {
        // Null at either timeout, which the test reports as a missing button. The card must be
        // there before the order is selected: for id 1001 the wait is for "activeOrderCard-1001".
        return [this, button, id]() -> QWidget * {
            const QString card = u"activeOrderCard-"_s + QString::number(id);
            dashboard()->state().handleNavigation(T::orders, T::activeOrders);
            if (!QTest::qWaitFor([&] {
                    return qobject_cast<ActiveOrdersPage *>(current()) && visible<QWidget>(card);
                }, 10000))
                return nullptr;
            qobject_cast<ActiveOrdersPage *>(current())->selectOrder(id);
            if (!QTest::qWaitFor([&] { return visible<QAbstractButton>(button); }, 10000))
                return nullptr;
            return visible<QAbstractButton>(button);
        };
    }

    // The names must match those in the data function. The sign-in has no branch here, since it
    // starts before there is a dashboard.
    Row row(const QString &name)
    {
        if (name == u"bulk price save"_s) {
            auto reach = [this]() -> QWidget * {
                // On failure QTRY_VERIFY expands to a plain return, which does not compile in a
                // lambda that returns a pointer; the inner void lambda gives it a place to return
                // from.
                [&] { QTRY_VERIFY(dashboardLoadsEnded(*dashboard())); }();
                dashboard()->state().handleNavigation(T::products, T::bulkPrices);
                BulkPricePage *page = nullptr;
                // All loading must be over, not just the first rows shown. The header refresh row
                // holds this same path, so a load still running could be taken for the save's
                // call.
                if (!QTest::qWaitFor([&] {
                        page = qobject_cast<BulkPricePage *>(current());
                        return page && page->table()->rowCount() > 0 && dashboardLoadsEnded(*dashboard())
                               && dashboard()->state().bulkPricesController()->status()
                                      == CatalogLoadStatus::loaded;
                    }, 10000))
                    return nullptr;
                return visible<QAbstractButton>(u"saveBulkPricesButton"_s);
            };
            return heldPath(reach, u"bulk-prices"_s, u"saveBulkPricesButton"_s);
        }
        if (name == u"table test print"_s)
            return heldPrint(u"tableTestPrintButton"_s, *printHolds_, false);
        if (name == u"online test print"_s)
            return heldPrint(u"onlineTestPrintButton"_s, *printHolds_, false);
        if (name == u"printer refresh"_s)
            return heldPrint(u"refreshPrintersButton"_s, *listHolds_, true);
        if (name == u"password change"_s) {
            auto reach = [this]() -> QWidget * {
                dashboard()->state().openAccountPage(T::changePassword);
                if (!QTest::qWaitFor([&] { return dashboard()->header()->inputs().title == T::changePassword; }, 10000))
                    return nullptr;
                // The refresh after the first frame builds the page anew.
                QCoreApplication::processEvents();
                QCoreApplication::processEvents();
                // The fields are looked up and filled only now; text set in the earlier page would
                // be lost with it.
                if (!QTest::qWaitFor([&] { return visible<QLineEdit>(u"confirmPasswordField"_s); }, 10000))
                    return nullptr;
                const QString next = u"Yeni-Lezzet-2025"_s;
                visible<QLineEdit>(u"currentPasswordField"_s)->setText(standin::sampleAccounts().at(0).password);
                visible<QLineEdit>(u"newPasswordField"_s)->setText(next);
                visible<QLineEdit>(u"confirmPasswordField"_s)->setText(next);
                return visible<QAbstractButton>(u"savePasswordButton"_s);
            };
            return heldPath(reach, u"account/password"_s, u"savePasswordButton"_s);
        }
        if (name == u"order accept"_s) {
            Row accept = heldPath(activeOrder(u"activeOrderStatusAction"_s), u"orders/1001/status"_s,
                                  u"activeOrderStatusAction"_s);
            // An enabled button is not proof enough here, because the same button stays for the
            // order's next step. Its new text shows that the answer has been applied.
            accept.isDone = [this] {
                auto *shown = visible<QAbstractButton>(u"activeOrderStatusAction"_s);
                return shown && shown->isEnabled() && shown->text() == u"Hazırlandı"_s;
            };
            return accept;
        }
        if (name == u"order rejection"_s) {
            // The dialog's send button; the dialog closes at the answer.
            auto reachOrder = activeOrder(u"activeOrderRejectAction"_s, 1005);
            auto reach = [this, reachOrder]() -> QWidget * {
                QWidget *reject = reachOrder();
                return reject ? filledRejection(dashboard(), reject) : nullptr;
            };
            // The button name goes unused, as isDone is replaced on the next line: the end is that
            // no dialog remains over the dashboard.
            Row rejection = heldPath(reach, u"orders/1005/reject"_s, QString());
            rejection.isDone = [this] { return !ModalOverlay::topmost(dashboard()); };
            return rejection;
        }
        if (name == u"header refresh"_s) {
            Row refresh = heldPath({}, u"bulk-prices"_s, u"panelRefreshButton"_s);
            // Borrows the way to the bulk price page from the other row. The button that function
            // answers serves only as a sign that the page was reached.
            refresh.reach = [this, reachPage = row(u"bulk price save"_s).reach]() -> QWidget * {
                return reachPage() ? visible<QAbstractButton>(u"panelRefreshButton"_s) : nullptr;
            };
            return refresh;
        }
        if (name == u"store status"_s) {
            // The switch's name is known only once reach has found it, so the steps share it
            // through this pointer. Copies taken by value now would stay empty.
            auto switchName = std::make_shared<QString>();
            auto reach = [this, switchName]() -> QWidget * {
                dashboard()->state().handleNavigation(T::stores);
                QAbstractButton *found = nullptr;
                const bool listed = QTest::qWaitFor([&] {
                    for (QAbstractButton *button : panel_.app->findChildren<QAbstractButton *>()) {
                        if (button->isVisible() && button->objectName().startsWith(u"storeStatusSwitch-"_s)) {
                            found = button;
                            return true;
                        }
                    }
                    return false;
                }, 10000);
                if (!listed)
                    return nullptr;
                *switchName = found->objectName();
                return found;
            };
            // A function, so that the path is built when it is used. A switch named
            // "storeStatusSwitch-7" gives "stores/7/status"; everything after the first hyphen is
            // kept, so an id with hyphens stays whole.
            auto path = [switchName] { return u"stores/"_s + switchName->section(u'-', 1) + u"/status"_s; };
            return {reach, [this, path] { panel_.server->holdAnswers(path()); },
                    [this, path] { return panel_.server->heldCount(path()) > 0; },
                    [this, path] { panel_.server->release(path()); },
                    [this, switchName] {
                        auto *shown = visible<QAbstractButton>(*switchName);
                        return shown && shown->isEnabled();
                    }};
        }
        // An unknown name gets empty functions, and calling one throws std::bad_function_call. A
        // new name in the data function therefore needs its own branch above.
        return {};
    }

private slots:
    // Qt Test calls this after each data row, failed ones included. The panel goes first because
    // it uses the print service, and the service goes before the hold points it points to.
    void cleanup()
    {
        panel_.reset();
        panel_.printService = nullptr;
        printing_.reset();
        printHolds_.reset();
        listHolds_.reset();
    }

    // Ten scenarios at the standard size, three narrow, two dark and four at each of two laptop
    // sizes make 23 rows. The tags must differ, since the screenshot's file name is made from
    // them.
    void focusStaysWithTheBusyButton_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("dark");
        for (const char *name : {"sign-in", "bulk price save", "table test print", "online test print",
                                 "printer refresh", "password change", "order accept", "order rejection", "store status",
                                 "header refresh"})
            QTest::newRow(name) << QString::fromLatin1(name) << 1300 << 820 << false;
        for (const char *name : {"bulk price save", "online test print", "password change"})
            QTest::addRow("%s, 700 wide", name) << QString::fromLatin1(name) << 700 << 820 << false;
        for (const char *name : {"bulk price save", "table test print"})
            QTest::addRow("%s, dark", name) << QString::fromLatin1(name) << 1300 << 820 << true;
        // What a laptop screen leaves: the buttons below the fold of a scrolled page.
        for (const QSize size : {QSize(1360, 680), QSize(1024, 680)}) {
            for (const char *name : {"bulk price save", "online test print", "password change", "order accept"})
                QTest::addRow("%s, %dx%d", name, size.width(), size.height())
                    << QString::fromLatin1(name) << size.width() << size.height() << false;
        }
    }

    void focusStaysWithTheBusyButton()
    {
        QFETCH(QString, name);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, dark);
        printing_ = std::make_unique<FakePrintService>();
        printHolds_ = std::make_unique<HoldPoints>();
        listHolds_ = std::make_unique<HoldPoints>();
        printing_->printers = {printerNamed(u"Kasa"_s, u"Kasa Yazıcısı"_s, true, true),
                               printerNamed(u"Mutfak"_s, u"Mutfak Yazıcısı"_s, false, true)};
        // The fixture gets a bare pointer while printing_ keeps the ownership, which is why
        // cleanup() clears it.
        panel_.printService = printing_.get();
        panel_.startServer();

        QAbstractButton *button = nullptr;
        Row steps;
        if (name == u"sign-in"_s) {
            // The sign-in page with the account typed in, the sign-in call held.
            panel_.database = std::make_unique<LocalDatabase>(panel_.env->root() + u"/velnora_offline.db"_s);
            TokenStorage tokens;
            // Waited for before the application is created, because this row needs it to open on
            // the sign-in page and not with a stored session.
            awaitResult(tokens.deleteToken());
            CompositionSettings settings = standinComposition(*panel_.database, panel_.server->baseUrl());
            settings.printService = printing_.get();
            auto services = VELNORA_AWAIT(createApplication(settings));
            panel_.app = std::make_unique<VelnoraApp>(std::move(services));
            panel_.app->resize(1300, 820);
            panel_.app->show();
            QTRY_VERIFY(panel_.app->screen() == VelnoraApp::Screen::signIn);
            QTRY_VERIFY(visible<QLineEdit>(u"passwordField"_s));
            visible<QLineEdit>(u"emailField"_s)->setText(standin::sampleAccounts().at(0).email);
            visible<QLineEdit>(u"passwordField"_s)->setText(standin::sampleAccounts().at(0).password);
            button = visible<QAbstractButton>(u"loginButton"_s);
            // The page is already on show, so no reach is needed. The login button goes with its
            // page, so the end is read from the screen instead.
            steps = heldPath({}, u"auth/login"_s, QString());
            steps.isDone = [this] { return panel_.app->screen() == VelnoraApp::Screen::signedIn; };
        } else {
            panel_.signIn();
            QVERIFY(dashboard());
            // Resized before the page is reached, so that the page is laid out at the row's size
            // from the start.
            panel_.app->resize(width, height);
            if (dark) {
                auto *theme = dashboard()->header()->findChild<QToolButton *>(u"themeToggleButton"_s);
                QVERIFY(theme);
                QTest::mouseClick(theme, Qt::LeftButton);
                QVERIFY(dashboard()->isDarkMode());
            }
            steps = row(name);
            button = qobject_cast<QAbstractButton *>(steps.reach());
        }
        QVERIFY(button);
        panel_.app->activateWindow();
        // A widget has the keyboard focus only in the active window; without this wait the
        // hasFocus check below could fail for no fault of the panel.
        QVERIFY(QTest::qWaitForWindowActive(panel_.app.get()));
        // Copied because the button may be deleted during the call. After the click it is looked
        // up by this name, and the old pointer is not used again.
        const QString buttonName = button->objectName();
        // Set by hand, so that the row also works for a button whose focus policy takes no focus
        // from a click.
        button->setFocus(Qt::MouseFocusReason);
        QVERIFY(button->hasFocus());

        // Created after the focus is set, so that filling in the form does not count. It also
        // catches a field that holds the focus only for a moment between two checks.
        FieldFocusWatch watch;
        steps.hold();
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(steps.isHeld());
        // While the call is held the button cannot be used again, and the focus is in no field.
        auto *shown = visible<QAbstractButton>(buttonName);
        // No button at all is accepted too, as the page may have taken it down for the duration of
        // the call.
        QVERIFY(!shown || !shown->isEnabled());
        // When the focused widget is disabled, Qt passes the focus to the next one in the tab
        // order, which may well be a field.
        QVERIFY2(!isField(QApplication::focusWidget()), qPrintable(describe(QApplication::focusWidget())));
        // A line edit that gets the focus by tab order selects its whole text, so the next key
        // would replace it. A selection is thus a trace of the focus having passed through.
        QVERIFY2(selectedFields(*panel_.app).isEmpty(), qPrintable(selectedFields(*panel_.app).join(u", "_s)));

        steps.release();
        QTRY_VERIFY_WITH_TIMEOUT(steps.isDone(), workEndsWithinMs);
        QVERIFY2(watch.landed.isEmpty(), qPrintable(watch.landed.join(u", "_s)));
        QVERIFY2(selectedFields(*panel_.app).isEmpty(), qPrintable(selectedFields(*panel_.app).join(u", "_s)));
        if (name != u"sign-in"_s && name != u"order rejection"_s) {
            // Back on the button (or the one built in its place).
            QWidget *focused = QApplication::focusWidget();
            // Compared by name and not by pointer, so a rebuilt button passes as long as it has
            // taken the focus over.
            QVERIFY2(focused && focused->objectName() == buttonName && focused->isVisible(),
                     qPrintable(describe(focused)));
        } else {
            // The sign-in page or the dialog has gone with its button.
            QVERIFY2(!isField(QApplication::focusWidget()), qPrintable(describe(QApplication::focusWidget())));
        }

        // A key typed now changes no field.
        const QStringList before = fieldTexts(*panel_.app);
        // With no focus widget the keys go to the window itself. A digit is typed because number
        // fields accept it as well as text fields.
        QWidget *receiver = QApplication::focusWidget() ? QApplication::focusWidget() : panel_.app.get();
        QTest::keyClick(receiver, Qt::Key_9);
        QTest::keyClick(receiver, Qt::Key_9);
        QCOMPARE(fieldTexts(*panel_.app), before);
        const QString shot = u"busy_control_after_"_s + QString::fromLatin1(QTest::currentDataTag());
        // Spaces become underscores and commas go: "bulk price save, 700 wide" ends as
        // "busy_control_after_bulk_price_save_700_wide". The copy is needed because replace and
        // remove change the string in place.
        QVERIFY(!saveScreenshot(*panel_.app, width, QString(shot).replace(u' ', u'_').remove(u','))
                     .isEmpty());
    }
};

// The .moc include that follows is required because a class with Q_OBJECT is defined in a source
// file and not in a header.
VELNORA_TEST_MAIN(TestBusyControlsFlow)
#include "tst_busy_controls_flow.moc"
