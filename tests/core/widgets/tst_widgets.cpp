/*
 * Checks the shared widgets and the focus and click helpers around them as a user meets them: by
 * clicks, keys, resizes and the pixels a window shows. Small structs build a window for a group of
 * tests, and the test then acts on it and compares geometry, focus, counters or grabbed images.
 * Tests about the double-click interval put a variable in place of the click guard's clock, so
 * time moves when the test says so. That clock, the interval and the application's style sheet
 * belong to the whole process; scope guards put them back, also when a check fails halfway.
 */
#include "core/theme/app_theme.h"
#include "core/widgets/bottom_navigation_bar.h"
#include "core/widgets/busy_control.h"
#include "core/widgets/click_once.h"
#include "core/widgets/dialog_style.h"
#include "core/widgets/keyboard_focus.h"
#include "core/widgets/drawer.h"
#include "core/theme/panel_style.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/panel_combo_box.h"
#include "core/widgets/panel_switch.h"
#include "core/widgets/popup_placement.h"
#include "core/widgets/progress_line.h"
#include "core/widgets/snack_bar.h"
#include "drawn_text.h"
#include "hold_points.h"
#include "pixel_colours.h"
#include "pixel_counts.h"
#include "screenshot.h"
#include "test_main.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyleHints>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

using namespace velnora;
using namespace velnora::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// A bar in a dialog card that casts the dialogs' shadow, in a window of its own.
struct ShadowedBar {
    // The two colours differ by 221 in red and 208 in green, so a pixel of the track is not
    // mistaken for a filled one when pixels near `fill` are counted.
    static inline const QColor fill = QColor::fromRgb(0x0010F7);
    static inline const QColor track = QColor::fromRgb(0xDDE0FE);
    QWidget window;
    QFrame *card = nullptr;
    ProgressLine *bar = nullptr;

    // Leaves the window hidden, so that a test can look at the bar or set a value before the first
    // paint. The card keeps 60 pixels free at its sides, 50 above and 80 below for the shadow. Its
    // layout gives the bar 400 - 2 * 28 = 344 pixels of width, so a half-full bar has 172 filled
    // pixels.
    ShadowedBar()
    {
        window.resize(520, 240);
        card = new QFrame(&window);
        card->setObjectName(u"testCard"_s);
        card->setStyleSheet(u"QFrame#testCard { background: white; border-radius: 18px; }"_s);
        card->setGeometry(60, 50, 400, 110);
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(28, 28, 28, 28);
        column->addWidget(new QLabel(u"İndiriliyor"_s, card));
        bar = new ProgressLine(8, card);
        bar->setColors(fill, track);
        bar->setCornerRadius(4);
        column->addWidget(bar);
        applyDialogCardShadow(card);
    }
    // The bar's middle row as the screen shows it.
    QImage shownRow()
    {
        // Taken from the window and not from the bar alone, so the row shows what has come through
        // the card and its shadow. The bar's place is asked for in terms of the image, and the
        // copy is one pixel high.
        const QImage shot = test::grabAsShown(window);
        const QRect area = test::areaInWindow(*bar, shot);
        return shot.copy(area.left(), area.center().y(), area.width(), 1);
    }
    // Counts over the bar's whole width, so the result can be compared directly with a share of
    // `bar->width()`.
    int filledPixels() { return test::pixelsNear(shownRow(), QRect(0, 0, bar->width(), 1), fill); }
};

// A field, a control that disables itself while it works and a second field, in that order of
// the focus chain, in a window of their own or in a dialog over it.
struct BusyForm {
    QWidget window;
    QWidget *form = nullptr;
    QLineEdit *name = nullptr;
    QPushButton *button = nullptr;
    QLineEdit *other = nullptr;
    QVBoxLayout *column = nullptr;

    // The order of creation matters: Qt appends new widgets to the focus chain, so `name`,
    // `button` and `other` follow each other when Tab is pressed. The field behind gives a focus
    // that escapes from the dialog somewhere to land, where `touchedField` can see it.
    explicit BusyForm(bool inDialog)
    {
        window.resize(480, 320);
        auto *behind = new QLineEdit(u"arkadaki"_s, &window); // a field of the page under the dialog
        behind->setGeometry(10, 10, 200, 30);
        form = new QFrame;
        column = new QVBoxLayout(form);
        name = new QLineEdit(u"VELNORA"_s, form);
        button = newButton();
        other = new QLineEdit(u"21.00"_s, form);
        column->addWidget(name);
        column->addWidget(button);
        column->addWidget(other);
        // On the page, the form gets its parent before the window is shown and appears together
        // with it. For the dialog it stays without a parent until the overlay takes it as its
        // card, over a window that is already shown.
        if (!inDialog) {
            form->setParent(&window);
            form->setGeometry(0, 50, 480, 200);
        }
        window.show();
        if (inDialog)
            new ModalOverlay(&window, form, false);
    }
    // A button built later gets the same object name as the first one, so a rebuilt control looks
    // like its predecessor to code that goes by name. It is not put into the layout here; the
    // caller chooses the place.
    QPushButton *newButton()
    {
        auto *created = new QPushButton(u"Kaydet"_s, form);
        created->setObjectName(u"saveButton"_s);
        return created;
    }
    QList<QLineEdit *> fields() const { return window.findChildren<QLineEdit *>(); }
    // The field that has the focus or selected text, if any.
    QString touchedField() const
    {
        // The field's text serves as its name. That works because the texts of the form's three
        // fields differ and none is empty, so an empty result means that no field was touched.
        for (QLineEdit *field : fields()) {
            if (field->hasFocus() || field->hasSelectedText())
                return field->text();
        }
        return {};
    }
};

// The double-click interval of the click guard's tests (the toolkit's default).
constexpr int clickInterval = 400;

// A window with one button that starts held work through the click guard, and what it did.
struct ClickOnceForm {
    QWidget window;
    // Tests delete this button or let another take its place; the pointer then turns null instead
    // of dangling.
    QPointer<QPushButton> button;
    // The place where `work` can be made to wait. Armed before the click, it keeps the work
    // running until `release`; left alone, the work passes straight through and ends within the
    // click.
    velnora::test::HoldPoints holds;
    int started = 0;
    int ended = 0;

    ClickOnceForm()
    {
        window.resize(400, 300);
        button = newButton(QRect(40, 40, 160, 40));
        window.show();
    }

    // Counts before and after the point where it can be held, so `started` 1 with `ended` 0 means
    // that the work is still running. The counters live in the form, which has to outlive the
    // coroutine.
    QCoro::Task<void> work()
    {
        ++started;
        co_await holds.pass(QStringLiteral("work"));
        ++ended;
    }

    // Each button made here starts the same work for the same owner under the same object name,
    // which lets the tests ask whether a rebuilt button is treated as the old one. The name is set
    // before the guard is connected.
    QPushButton *newButton(const QRect &place)
    {
        auto *made = new QPushButton(QStringLiteral("Kaydet"), &window);
        made->setObjectName(QStringLiteral("saveButton"));
        made->setGeometry(place);
        ClickOnce::connect(made, &window, [this] { return work(); }, "test work");
        // A child added to a window that is already shown stays hidden until it is shown itself.
        // For the first button, made before the window appears, the call does no harm.
        made->show();
        return made;
    }

    // Worked out from the fixed rectangle, (119, 59), and not from the button, so it still holds
    // after the button has been deleted.
    QPoint centre() const { return QRect(40, 40, 160, 40).center(); }
    // A click at `at` of the window, on whatever is there.
    void click(QPoint at)
    {
        // The target is looked up at the moment of the click, as the window system would do it: a
        // button that has just appeared at that point receives it, and bare ground sends it to the
        // window. The point is then translated into the target's own coordinates.
        QWidget *target = window.childAt(at) ? window.childAt(at) : &window;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&window, at));
    }
};


// A button drawn by hand, as the panel's menu entries and rows are.
class PaintedButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    // The base class leaves painting pure virtual, so a body is needed; the tests with this button
    // send keys and count clicks, and nothing has to be drawn.
    void paintEvent(QPaintEvent *) override {}
};

// A button of each kind, alone in a window, focused from the keyboard, counting its clicks.
struct FocusedButton {
    QWidget window;
    QAbstractButton *button = nullptr;
    int clicks = 0;

    // `kind` picks the class of button, and a name that matches none of the cases gives the
    // hand-painted one. The kind also becomes the object name.
    explicit FocusedButton(const QString &kind)
    {
        // Runs for each form built, so it is called many times in one process and has to bear
        // repetition.
        KeyboardFocus::install();
        if (kind == u"push"_s)
            button = new QPushButton(u"Kaydet"_s, &window);
        else if (kind == u"chip"_s) {
            button = new QPushButton(u"Tatlılar"_s, &window);
            button->setCheckable(true);
        } else if (kind == u"tool"_s) {
            auto *tool = new QToolButton(&window);
            tool->setAutoRaise(true);
            button = tool;
        } else if (kind == u"check"_s)
            button = new QCheckBox(u"Beni hatırla"_s, &window);
        else
            button = new PaintedButton(&window);
        button->setObjectName(kind);
        // Set for each kind alike, because the default focus policy differs between button classes
        // and platforms.
        button->setFocusPolicy(Qt::TabFocus);
        button->setGeometry(20, 20, 120, 40);
        // Counts the `clicked` signal and not key events, so a key that presses the button without
        // completing a click adds nothing.
        QObject::connect(button, &QAbstractButton::clicked, &window, [this] { ++clicks; });
        window.resize(200, 100);
        window.show();
    }
};

} // namespace

namespace {

QString describeRect(const QRect &rect)
{
    return QStringLiteral("(%1, %2) %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name ending in `_data` adds; the
// column names there and in `QFETCH` have to agree, as do their types. A failed check returns from
// the slot at once, which is why changes to process-wide state are undone by scope guards and not
// by lines at the end.
class TestWidgets : public QObject {
    Q_OBJECT
private slots:
    void snackBarSitsAtTheHostsBottomEdge()
    {
        QWidget window;
        window.resize(800, 500);
        window.show();
        SnackBar *bar = SnackBar::showMessage(&window, QStringLiteral("Kaydedildi."));
        QVERIFY(bar);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->message(), QStringLiteral("Kaydedildi."));
        // A QRect's bottom is its last row, top + height - 1, hence the 1 taken off. With an inset
        // of 68 in a window 500 high, the bar's last row is 500 - 69 = 431, and after the resize
        // to 400 it is 331. The checks follow without a turn of the event loop, so the bar has to
        // move within the calls themselves.
        QCOMPARE(bar->geometry().bottom(), window.height() - 1);
        QCOMPARE(bar->width(), window.width());

        SnackBar::setBottomInset(&window, 68);
        QCOMPARE(bar->geometry().bottom(), window.height() - 69);
        window.resize(600, 400);
        QCOMPARE(bar->geometry().bottom(), 400 - 69);
        QCOMPARE(bar->width(), 600);
    }

    // Over an area (the content beside a sidebar), the bar stands inside it and over none of its
    // controls: above a row of buttons along its bottom, beside a small one, and clear of one
    // that moves under it while it shows.
    void snackBarOverAnAreaCoversNoControl_data()
    {
        QTest::addColumn<QRect>("control"); // in the area
        QTest::addColumn<bool>("amount");   // a label kept clear of, in place of a button
        // Controls are given in the area's coordinates, in a space of 600 by 400. The first leaves
        // room above y 350; the second leaves the strip right of x 109; the tall column takes x
        // 330 to 589 and leaves the part at its left. The last has the same rectangle as the
        // first, but as a label.
        QTest::addRow("buttons along the bottom") << QRect(0, 350, 600, 40) << false;
        QTest::addRow("a button in the corner") << QRect(10, 340, 100, 40) << false;
        QTest::addRow("a tall column of buttons at the right") << QRect(330, 20, 260, 370) << false;
        QTest::addRow("an amount along the bottom") << QRect(0, 350, 600, 40) << true;
    }
    void snackBarOverAnAreaCoversNoControl()
    {
        QFETCH(QRect, control);
        QFETCH(bool, amount);
        QWidget window;
        window.resize(800, 400);
        auto *sidebar = new QWidget(&window);
        sidebar->setGeometry(0, 0, 200, 400);
        // Lies in the sidebar, outside the area, so a bar laid out across the whole window would
        // run into it.
        auto *sidebarButton = new QPushButton(u"Çıkış yap"_s, sidebar);
        sidebarButton->setGeometry(10, 350, 180, 40);
        auto *area = new QWidget(&window);
        area->setGeometry(200, 0, 600, 400);
        QWidget *button = nullptr;
        // A label is no control, so it has to be registered to be avoided; the button in the other
        // case is avoided without a call.
        if (amount) {
            button = new QLabel(u"1.390,00 TL"_s, area);
            SnackBar::keepClearOf(button);
        } else {
            button = new QPushButton(u"Kaydet"_s, area);
        }
        button->setGeometry(control);
        auto *other = new QPushButton(u"Diğer"_s, area);
        other->setGeometry(0, 0, 120, 40);
        SnackBar::setArea(&window, {area});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Lasts 60 seconds, far longer than the test, so the bar cannot go by itself between the
        // checks.
        SnackBar *bar = SnackBar::showMessage(&window, u"Değişiklikler kaydedildi."_s, SnackBarMode::hideShown, 60s);
        QVERIFY(bar && bar->isVisible());
        // The bar's geometry is in the window's coordinates, while the buttons sit in the area or
        // the sidebar. Mapping them to the window makes the rectangles comparable.
        const auto inWindow = [&window](QWidget *widget) { return QRect(widget->mapTo(&window, QPoint()), widget->size()); };
        QVERIFY2(area->geometry().contains(bar->geometry()), qPrintable(describeRect(bar->geometry())));
        QVERIFY(!bar->geometry().intersects(inWindow(button)));
        QVERIFY(!bar->geometry().intersects(inWindow(other)));
        QVERIFY(!bar->geometry().intersects(inWindow(sidebarButton)));

        // The other button moved to where the bar stands: the bar moves clear of it.
        other->move(bar->geometry().topLeft() - area->pos());
        // The bar follows the move at some later turn of the event loop, so this check waits; the
        // two after it then look at the place the bar has settled on.
        QTRY_VERIFY(!bar->geometry().intersects(inWindow(other)));
        QVERIFY(!bar->geometry().intersects(inWindow(button)));
        QVERIFY(area->geometry().contains(bar->geometry()));
    }

    // The bar stands out from the page it covers: its top edge, where it meets the ground, is at
    // least 3:1 from that ground in both themes, also when the theme changes while it is shown.
    void snackBarStandsOutFromTheGround_data()
    {
        QTest::addColumn<bool>("darkFirst");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false << false;
        QTest::newRow("dark") << true << true;
        QTest::newRow("light, then dark while shown") << false << true;
        QTest::newRow("dark, then light while shown") << true << false;
    }
    void snackBarStandsOutFromTheGround()
    {
        QFETCH(bool, darkFirst);
        QFETCH(bool, dark);
        QWidget window;
        window.resize(700, 400);
        auto *page = new QWidget(&window);
        page->setGeometry(window.rect());
        page->setProperty("surface", u"page"_s);
        // Makes Qt draw the style sheet's background on this plain QWidget, which is the ground
        // that the colours are measured against.
        page->setAttribute(Qt::WA_StyledBackground);
        (darkFirst ? AppTheme::dark() : AppTheme::light()).apply(window);
        SnackBar::installHost(&window);
        window.show();
        SnackBar *bar = SnackBar::showMessage(&window, u"Oturum anahtarlığa kaydedilemedi."_s, SnackBarMode::hideShown, 60s);
        QVERIFY(bar && bar->isVisible());
        // In the rows with two themes the sheet changes under a bar that is already shown, so
        // colours taken once at its creation would be the wrong ones here.
        if (dark != darkFirst)
            (dark ? AppTheme::dark() : AppTheme::light()).apply(window);
        const QImage shown = grabAsShown(window);
        QVERIFY(!shown.isNull());
        // Geometry is in logical pixels and the image in device pixels. At a ratio of 2, a bar
        // whose top is at y 350 is read at row 700 for its edge and at row 692 for the ground.
        const qreal scale = shown.devicePixelRatio();
        const QRect area = bar->geometry();
        const int x = int((area.left() + area.width() / 2) * scale);
        const QColor ground = QColor::fromRgb(shown.pixel(x, int((area.top() - 4) * scale)));
        // Confirms that the page really has the theme of the row before the contrast is judged; a
        // page left in the first theme could pass the ratio for the wrong reason.
        QCOMPARE(ground.lightnessF() < 0.5, dark);
        const QColor edge = QColor::fromRgb(shown.pixel(x, int(area.top() * scale)));
        const qreal ratio = contrastRatio(edge, ground);
        QVERIFY2(ratio >= 3, qPrintable(u"edge %1 on %2: %3:1"_s.arg(edge.name(), ground.name()).arg(ratio, 0, 'f', 2)));
        // The message stays white on the bar's own grey.
        const QColor face = QColor::fromRgb(shown.pixel(x, int((area.top() + 4) * scale)));
        QCOMPARE(face.name(), u"#323232"_s);
    }

    void snackBarModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("shownAfterSecond");
        QTest::addColumn<int>("waiting");
        // The mode travels through the table as an int and is cast back in the test. With
        // `hideShown` the second message replaces the first and nothing waits; with `afterShown`
        // the first stays and one waits.
        QTest::newRow("hide the shown one") << int(SnackBarMode::hideShown) << QStringLiteral("ikinci") << 0;
        QTest::newRow("wait behind it") << int(SnackBarMode::afterShown) << QStringLiteral("birinci") << 1;
    }
    void snackBarModes()
    {
        QFETCH(int, mode);
        QFETCH(QString, shownAfterSecond);
        QFETCH(int, waiting);
        QWidget window;
        window.resize(400, 300);
        window.show();
        SnackBar::showMessage(&window, QStringLiteral("birinci"), SnackBarMode::hideShown, 60s);
        SnackBar::showMessage(&window, QStringLiteral("ikinci"), SnackBarMode(mode), 60s);
        QCOMPARE(SnackBar::shown(&window)->message(), shownAfterSecond);
        QCOMPARE(SnackBar::waitingCount(&window), waiting);
        // Two bars exist in both rows. Behind a shown one, the second is waiting and is taken off,
        // which leaves 2 - 1 = 1. When the second replaces the first, nothing waits, and the
        // replaced bar is still a child of the window at this point, which leaves 2.
        QCOMPARE(window.findChildren<SnackBar *>().size() - waiting, mode == int(SnackBarMode::hideShown) ? 2 : 1);

        // Hiding the shown one lets the next one in; the last hide leaves none.
        SnackBar::hideShown(&window);
        if (waiting)
            QCOMPARE(SnackBar::shown(&window)->message(), QStringLiteral("ikinci"));
        else
            QVERIFY(!SnackBar::shown(&window));
        // In the row where nothing waited, the bar is already gone, so this call also covers
        // hiding when none is shown.
        SnackBar::hideShown(&window);
        QVERIFY(!SnackBar::shown(&window));
    }

    void hidingTheShownSnackBarKeepsTheWaitingOnes()
    {
        QWidget window;
        window.resize(400, 300);
        window.show();
        SnackBar::showMessage(&window, QStringLiteral("birinci"), SnackBarMode::hideShown, 60s);
        SnackBar::showMessage(&window, QStringLiteral("ikinci"), SnackBarMode::afterShown, 60s);
        // `hideShown` takes away the first message but does not jump the queue: the second was
        // already waiting and comes in, and the third waits behind it.
        SnackBar::showMessage(&window, QStringLiteral("üçüncü"), SnackBarMode::hideShown, 60s);
        QCOMPARE(SnackBar::shown(&window)->message(), QStringLiteral("ikinci"));
        QCOMPARE(SnackBar::waitingCount(&window), 1);
        SnackBar::hideShown(&window);
        QCOMPARE(SnackBar::shown(&window)->message(), QStringLiteral("üçüncü"));
        QCOMPARE(SnackBar::waitingCount(&window), 0);
    }

    void snackBarGoesAfterItsDurationAndTheNextFollows()
    {
        QWidget window;
        window.resize(400, 300);
        window.show();
        // Held by a QPointer, because the bar deletes itself some time after its 20 milliseconds
        // and the test waits for exactly that.
        QPointer<SnackBar> first = SnackBar::showMessage(&window, QStringLiteral("birinci"), SnackBarMode::hideShown, 20ms);
        SnackBar::showMessage(&window, QStringLiteral("ikinci"), SnackBarMode::afterShown, 60s);
        // The null check comes first because there may be a moment between the two bars when none
        // is shown.
        QTRY_VERIFY(SnackBar::shown(&window) && SnackBar::shown(&window)->message() == QStringLiteral("ikinci"));
        QTRY_VERIFY(!first);
        QCOMPARE(SnackBar::waitingCount(&window), 0);
    }

    void snackBarFindsTheNearestInstalledHost()
    {
        QWidget window;
        window.resize(800, 600);
        auto *layout = new QVBoxLayout(&window);
        auto *frame = new QWidget;
        auto *page = new QLabel(QStringLiteral("sayfa"));
        layout->addWidget(frame);
        (new QVBoxLayout(frame))->addWidget(page);
        window.show();

        // No host is installed yet, so the message goes to the window that contains the label.
        // Once the frame is installed, the search up from the label ends there, and `shown(page)`
        // reports the frame's bar while the window still holds its own.
        SnackBar::showMessage(page, QStringLiteral("pencerede"), SnackBarMode::hideShown, 60s);
        QCOMPARE(SnackBar::shown(page)->parentWidget(), &window);

        SnackBar::installHost(frame);
        SnackBar::showMessage(page, QStringLiteral("çerçevede"), SnackBarMode::hideShown, 60s);
        QCOMPARE(SnackBar::shown(page)->parentWidget(), frame);
        // The window's own snack bar is not touched by the frame's.
        QCOMPARE(SnackBar::shown(&window)->message(), QStringLiteral("pencerede"));
    }

    void drawerOpensOverTheContentAndClosesOnTheScrim()
    {
        QWidget host;
        host.resize(1000, 700);
        host.show();
        // With a duration of zero, opening and closing are complete when the call returns, so the
        // checks need not wait. The drawer is declared after its host and is therefore destroyed
        // before it.
        Drawer drawer(&host, 0ms);
        drawer.setPanelWidth(245);
        auto *content = new QLabel(QStringLiteral("menü"));
        drawer.setContent(content);
        QSignalSpy opened(&drawer, &Drawer::opened);
        QSignalSpy closed(&drawer, &Drawer::closed);
        QVERIFY(!drawer.isVisible());

        drawer.open();
        QVERIFY(drawer.isOpen());
        QVERIFY(drawer.isVisible());
        QCOMPARE(opened.size(), 1);
        QCOMPARE(drawer.geometry(), host.rect());
        QCOMPARE(drawer.panel()->geometry(), QRect(0, 0, 245, 700));
        QVERIFY(content->isVisible());

        // A click inside the panel keeps it open, one on the scrim closes it.
        QTest::mouseClick(&drawer, Qt::LeftButton, {}, QPoint(100, 300));
        QVERIFY(drawer.isOpen());
        QTest::mouseClick(&drawer, Qt::LeftButton, {}, QPoint(600, 300));
        QVERIFY(!drawer.isOpen());
        QVERIFY(!drawer.isVisible());
        QCOMPARE(closed.size(), 1);

        drawer.open();
        QTest::keyClick(&drawer, Qt::Key_Escape);
        QVERIFY(!drawer.isOpen());
        QCOMPARE(closed.size(), 2);
    }

    void drawerSlidesAndFollowsItsHost()
    {
        QWidget host;
        host.resize(800, 600);
        host.show();
        // The slide is watched in a window that is really on the screen, so the test waits until
        // it is exposed before opening the drawer.
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        Drawer drawer(&host, 30ms);
        drawer.setPanelWidth(245);
        QSignalSpy opened(&drawer, &Drawer::opened);
        drawer.open();
        // The drawer counts as open from the call on, while `opened` is emitted at the end of the
        // slide; the wait below is for that signal.
        QVERIFY(drawer.isOpen());
        QVERIFY(drawer.panelOffset() < 245); // starts hidden and slides in
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(drawer.panel()->x(), 0);

        // The drawer has to take the host's new size within the resize, since the two comparisons
        // follow without a wait.
        host.resize(900, 500);
        QCOMPARE(drawer.geometry(), host.rect());
        QCOMPARE(drawer.panel()->height(), 500);

        // Closing in the middle of the slide reverses it.
        drawer.close();
        drawer.open();
        // The second `opened` shows that the slide ran to its end again after being turned round;
        // a close that still took effect would leave the drawer hidden.
        QTRY_COMPARE(opened.size(), 2);
        QVERIFY(drawer.isVisible());
    }

    // Escape that reaches the window unhandled closes the drawer, and the field focused before it
    // opened gets the focus back, its text left unselected; an overlay over the drawer keeps its
    // Escape.
    void drawerEscapeFromTheWindow_data()
    {
        QTest::addColumn<bool>("overlay");
        QTest::newRow("focus nowhere") << false;
        QTest::newRow("a fixed overlay on top") << true;
    }
    void drawerEscapeFromTheWindow()
    {
        QFETCH(bool, overlay);
        QWidget window;
        window.resize(800, 600);
        auto *layout = new QVBoxLayout(&window);
        auto *field = new QLineEdit(QStringLiteral("Ayran"), &window);
        auto *host = new QWidget(&window);
        layout->addWidget(field);
        layout->addWidget(host, 1);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Keyboard focus can be checked only in the active window, hence the wait before. The
        // selection is cleared so that text found selected at the end must come from the way the
        // focus was given back.
        field->setFocus(Qt::MouseFocusReason);
        field->deselect();
        Drawer drawer(host, 0ms);
        auto *entry = new QPushButton(QStringLiteral("Masalar"));
        drawer.setContent(entry);
        drawer.open();
        entry->setFocus(Qt::TabFocusReason);
        delete entry; // the content replaced its focused control: the focus is nowhere
        QCOMPARE(QApplication::focusWidget(), nullptr);
        QPointer<ModalOverlay> cover;
        if (overlay) {
            // Built as not dismissible, so Escape must neither close the overlay nor pass through
            // it to the drawer below.
            cover = new ModalOverlay(host, new QLabel(QStringLiteral("Güncelleniyor")), false);
            if (QWidget *focused = QApplication::focusWidget())
                focused->clearFocus(); // the key reaches the window itself
        }

        // Sent to the native window and not to a widget: with no focused widget, the key arrives
        // at the top-level window, which is the path this test is about.
        QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
        // Covered by the overlay, the drawer stays open; uncovered, it closes. The checks on the
        // restored focus make sense only in the second case, so the first one ends here.
        QCOMPARE(drawer.isOpen(), overlay);
        if (overlay)
            return;
        QVERIFY(!drawer.isVisible());
        QCOMPARE(QApplication::focusWidget(), field);
        QVERIFY(!field->hasSelectedText());
    }

    void bottomBarReportsTapsAndShowsTheOwnersSelection()
    {
        const QList<BottomNavigationDestination> destinations{
            {QStringLiteral("navA"), QStringLiteral("A"), QStringLiteral("a"), QFont()},
            {QStringLiteral("navB"), QStringLiteral("B"), QStringLiteral("b"), QFont()},
            {QStringLiteral("navC"), QStringLiteral("C"), QStringLiteral("c"), QFont()},
        };
        BottomNavigationBar bar(destinations);
        bar.resize(600, BottomNavigationBar::defaultHeight);
        bar.show();
        QSignalSpy selected(&bar, &BottomNavigationBar::destinationSelected);
        // The snack bar test uses the same 68 as its bottom inset, the room such a bar takes.
        QCOMPARE(bar.height(), 68);

        auto *b = bar.findChild<QAbstractButton *>(QStringLiteral("navB"));
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(selected.size(), 1);
        // The first argument of the first emission is the index of the tapped destination: `navB`
        // stands second, so 1.
        QCOMPARE(selected.first().first().toInt(), 1);
        // The tap alone does not move the selection.
        QCOMPARE(bar.selectedIndex(), 0);
        QVERIFY(!b->isChecked());

        // The owner's call is what moves the selection. The old button has to be unchecked with
        // it, so that one destination is marked at a time.
        bar.setSelectedIndex(2);
        QVERIFY(bar.button(2)->isChecked());
        QVERIFY(!bar.button(0)->isChecked());
    }

    void dialogButtonsTakeTheColoursOfTheirRole_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("pageColours"); // the chip colour, the dimmed confirm and the danger role
        QTest::addColumn<QColor>("expected");
        const QColor yellow = QColor::fromRgb(0xffc107);
        const QColor darkFill = QColor::fromRgb(0x111314);
        const PanelPalette light(false);
        const PanelPalette dark(true);
        // Confirm turns round with the theme, dark on light and white on dark. Disabled, it keeps
        // that fill by default and takes the border colour with the dimming option. A checked chip
        // looks like confirm unless a colour is given for it, and an unchecked one stays at the
        // surface colour even then.
        QTest::newRow("confirm light") << false << u"confirm"_s << false << true << false << darkFill;
        QTest::newRow("confirm dark") << true << u"confirm"_s << false << true << false << QColor(Qt::white);
        QTest::newRow("disabled confirm keeps its fill") << false << u"confirm"_s << false << false << false << darkFill;
        QTest::newRow("disabled confirm dimmed") << false << u"confirm"_s << false << false << true << light.border();
        QTest::newRow("disabled confirm dimmed, dark") << true << u"confirm"_s << false << false << true << dark.border();
        QTest::newRow("decline") << false << u"decline"_s << false << true << false << light.surface();
        QTest::newRow("danger") << false << u"danger"_s << false << true << true << QColor::fromRgb(0xe74c3c);
        QTest::newRow("chip") << true << u"chip"_s << false << true << true << dark.surface();
        QTest::newRow("checked chip as confirm, light") << false << u"chip"_s << true << true << false << darkFill;
        QTest::newRow("checked chip as confirm, dark") << true << u"chip"_s << true << true << false
                                                       << QColor(Qt::white);
        QTest::newRow("checked chip in its colour") << true << u"chip"_s << true << true << true << yellow;
    }
    void dialogButtonsTakeTheColoursOfTheirRole()
    {
        QFETCH(bool, dark);
        QFETCH(QString, role);
        QFETCH(bool, checked);
        QFETCH(bool, enabled);
        QFETCH(bool, pageColours);
        QFETCH(QColor, expected);
        DialogStyleOptions options;
        if (pageColours) {
            options.checkedChip = QColor::fromRgb(0xffc107);
            options.dimmedDisabledConfirm = true;
            options.dangerButton = true;
        }
        QFrame card;
        card.setObjectName(u"testDialog"_s);
        // The rules are written for the card's object name, so the name has to be set before this
        // line reads it.
        card.setStyleSheet(dialogStyleSheet(card.objectName(), PanelPalette(dark), options));
        auto *column = new QVBoxLayout(&card);
        // The byte array behind `role` is a temporary that lives until the end of this statement,
        // so the pointer holds for the call and no longer.
        QPushButton *button = dialogButton(u"testButton"_s, role.toLatin1().constData(), u"Tamam"_s, &card);
        // Wide enough that column 24, where the colour is read below, lies left of the centred
        // text and right of the rounded corner.
        button->setFixedWidth(240);
        button->setCheckable(true);
        button->setChecked(checked);
        button->setEnabled(enabled);
        column->addWidget(button);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        // The card behind shows through a button without a fill. Beside the text, clear of the corners.
        const QImage shot = card.grab(button->geometry()).toImage();
        QCOMPARE(shot.pixelColor(24, shot.height() / 2), expected);
    }

    // An open drop-down list has an edge that stands out from the card under it, and its current
    // row stands out from the other rows, in both themes, also under a page sheet of its own for lists.
    void openDropDownShowsItsEdgeAndCurrentRow_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("pageListRule");
        QTest::addColumn<bool>("ownSheet"); // the box styled by a sheet of its own, as the dialogs' fields are
        QTest::newRow("light") << false << false << false;
        QTest::newRow("dark") << true << false << false;
        QTest::newRow("light, the page's list rule") << false << true << false;
        QTest::newRow("dark, the page's list rule") << true << true << false;
        QTest::newRow("light, a sheet of its own") << false << false << true;
        QTest::newRow("dark, a sheet of its own") << true << false << true;
    }
    void openDropDownShowsItsEdgeAndCurrentRow()
    {
        QFETCH(bool, dark);
        QFETCH(bool, pageListRule);
        QFETCH(bool, ownSheet);
        // Under the application's sheet, as in the panel (its rows are drawn by the sheet's rules).
        const QString applicationSheet = qApp->styleSheet();
        const auto restore = qScopeGuard([&] { qApp->setStyleSheet(applicationSheet); });
        qApp->setStyleSheet(AppTheme::light().styleSheet());
        const PanelPalette palette(dark);
        QFrame card;
        card.setObjectName(u"testCard"_s);
        QString sheet = u"QFrame#testCard { background: %1; }"_s.arg(palette.surface().name())
                        + PanelComboBox::panelComboBoxRules(palette);
        // Stands after the combo box's own rules in the same sheet, where it wins against an
        // earlier rule of equal weight. The edge and the current row have to stand out in spite of
        // it.
        if (pageListRule) // as the dialogs' field rules have it
            sheet += u" QComboBox QAbstractItemView { background: %1; selection-background-color: %2; }"_s.arg(
                palette.surface().name(), palette.hover().name());
        card.setStyleSheet(sheet);
        card.resize(360, 320);
        auto *combo = new PanelComboBox(palette, &card);
        combo->addItems({u"Aktif"_s, u"Pasif"_s, u"Taslak"_s});
        // Row 1 of three is the current one, which leaves row 2 as a plain row to compare it with.
        combo->setCurrentIndex(1);
        combo->setGeometry(40, 40, 240, 44);
        if (ownSheet)
            combo->setStyleSheet(u"QComboBox { background: %1; color: %2; border: 1px solid %3; padding: 0 12px; }"_s.arg(
                palette.surface().name(), palette.text().name(), palette.border().name()));
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        combo->showPopup();
        // The open list is a window of its own, apart from the card, so it is that window that has
        // to be waited for and grabbed.
        QWidget *list = combo->view()->window();
        QVERIFY(list != &card);
        QTRY_VERIFY(list->isVisible());
        const QImage shown = test::grabAsShown(*list).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!shown.isNull());
        // Each option adds a part to the name, for example `drop_down_list_dark_page_rule`, so the
        // pictures of the six rows do not overwrite one another.
        QVERIFY(!test::saveImage(shown, u"drop_down_list_"_s + (dark ? u"dark"_s : u"light"_s)
                                            + (pageListRule ? u"_page_rule"_s : QString())
                                            + (ownSheet ? u"_own_sheet"_s : QString())).isEmpty());

        // The outermost column at half height is the list's left edge, away from the corners. It
        // is compared with the card's surface colour, on which the list lies.
        const QColor edge = shown.pixelColor(0, shown.height() / 2);
        QVERIFY2(test::contrastRatio(edge, palette.surface()) >= 3.0,
                 qPrintable(u"edge %1 on %2"_s.arg(edge.name(), palette.surface().name())));
        // The view gives a row's rectangle in its viewport, which is moved here to the list window
        // that the image shows. Two pixels are cut off on each side so that a border or a
        // neighbouring row does not count towards the ground colour.
        auto rowGround = [&](int row) {
            QAbstractItemView *view = combo->view();
            const QRect rect = view->visualRect(view->model()->index(row, 0));
            const QRect inList(view->viewport()->mapTo(list, rect.topLeft()), rect.size());
            return test::groundColour(shown, inList.adjusted(2, 2, -2, -2));
        };
        QCOMPARE(combo->view()->currentIndex().row(), 1);
        const QColor current = rowGround(1);
        const QColor other = rowGround(2);
        QVERIFY2(test::contrastRatio(current, other) >= 3.0,
                 qPrintable(u"current row %1, another %2"_s.arg(current.name(), other.name())));
        combo->hidePopup();
    }

    // The rows of an open drop-down list start their texts at one column, the current row's as
    // the others', and a row's text stays where it is when the pointer moves onto it.
    void openDropDownRowsKeepOneTextColumn_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void openDropDownRowsKeepOneTextColumn()
    {
        QFETCH(bool, dark);
        const QString applicationSheet = qApp->styleSheet();
        const auto restore = qScopeGuard([&] { qApp->setStyleSheet(applicationSheet); });
        qApp->setStyleSheet(AppTheme::light().styleSheet());
        const PanelPalette palette(dark);
        QFrame card;
        card.setObjectName(u"testCard"_s);
        card.setStyleSheet(u"QFrame#testCard { background: %1; }"_s.arg(palette.surface().name())
                           + PanelComboBox::panelComboBoxRules(palette));
        card.resize(360, 320);
        auto *combo = new PanelComboBox(palette, &card);
        combo->addItems({u"Göster"_s, u"Gizle"_s, u"Taslak"_s});
        combo->setCurrentIndex(0);
        combo->setGeometry(40, 40, 240, 44);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        combo->showPopup();
        QWidget *list = combo->view()->window();
        QTRY_VERIFY(list->isVisible());
        QAbstractItemView *view = combo->view();
        // Where each row's text starts in the list as shown.
        auto textStarts = [&] {
            // Grabbed anew on each call, so the same lambda measures the list before and after the
            // pointer has moved.
            const QImage shown = test::grabAsShown(*list).convertToFormat(QImage::Format_RGB32);
            QList<int> starts;
            for (int row = 0; row < 3; ++row) {
                const QRect rect = view->visualRect(view->model()->index(row, 0));
                const QRect inList = QRect(view->viewport()->mapTo(list, rect.topLeft()), rect.size()).adjusted(2, 2, -2, -2);
                // The ground is measured for each row by itself: the current row has another
                // background, and a colour taken from a different row would make its whole surface
                // count as ink.
                const QColor ground = test::groundColour(shown, inList);
                starts << test::inkBounds(shown, inList, ground).left();
            }
            return starts;
        };
        const QList<int> first = textStarts();
        QCOMPARE(first.size(), 3);
        for (int row = 1; row < 3; ++row)
            QVERIFY2(std::abs(first[row] - first[0]) <= 1, qPrintable(u"row %1 starts at %2, row 0 at %3"_s.arg(row).arg(first[row]).arg(first[0])));
        // The pointer onto the second row (from the third) makes it the current one.
        QTest::mouseMove(view->viewport(), view->visualRect(view->model()->index(2, 0)).center());
        QTest::mouseMove(view->viewport(), view->visualRect(view->model()->index(1, 0)).center());
        QTRY_COMPARE(view->currentIndex().row(), 1);
        const QList<int> hovered = textStarts();
        // Exact this time: each row is compared with itself, so the letters are the same and a
        // shift of a single pixel is a real one.
        QCOMPARE(hovered, first);
        combo->hidePopup();
    }

    // A dialog card never runs past its window: a card of a fixed width (or a minimum one) wider
    // than the window less its margins narrows to fit, and takes its own width again when the
    // window has room.
    void dialogCardFitsItsWindow_data()
    {
        QTest::addColumn<bool>("fixed");
        QTest::newRow("fixed width") << true;
        QTest::newRow("minimum width") << false;
    }
    void dialogCardFitsItsWindow()
    {
        QFETCH(bool, fixed);
        QWidget window;
        window.resize(420, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *card = new QFrame;
        // Both ways set a minimum width of 600, which a plain layout would not go below; the fixed
        // width sets a maximum as well. The overlay has to get below the minimum for a while and
        // still know the 600 afterwards.
        if (fixed)
            card->setFixedWidth(600);
        else
            card->setMinimumWidth(600);
        auto *column = new QVBoxLayout(card);
        auto *text = new QLabel(u"Sipariş Detayı (Geçmiş) Sipariş Detayı (Geçmiş) Sipariş Detayı"_s, card);
        text->setWordWrap(true);
        column->addWidget(text);
        column->addWidget(new QPushButton(u"Kapat"_s, card));
        QPointer<ModalOverlay> overlay = new ModalOverlay(&window, card, true);
        // The margins are 24 pixels on each side: a window of 420 leaves 420 - 48 = 372. The
        // card's own y and height are put into the expected rectangle, so this line checks the
        // left edge and the width alone; the height depends on how the text wraps.
        QTRY_COMPARE(card->geometry(), QRect(24, card->y(), 420 - 48, card->height()));
        QVERIFY(card->y() >= 24 && card->geometry().bottom() < 500 - 24);

        window.resize(900, 500);
        // With 900 pixels there is room for the full 600, centred at (900 - 600) / 2 = 150. Back
        // at 500 the card narrows to 452, so fitting has to work again after the width was
        // restored.
        QTRY_COMPARE(card->width(), 600);
        QCOMPARE(card->x(), (900 - 600) / 2);
        window.resize(500, 500);
        QTRY_COMPARE(card->width(), 500 - 48);
        overlay->finish(std::nullopt);
    }

    // A press beside the card closes a dismissible dialog only once it has been shown for the
    // double-click interval: the second half of the double click that opened it leaves it open.
    // A dialog opened from the keyboard starts on its first control: not on a pane that scrolls
    // its text, and on a control built above it later (choices loaded) while the focus has not
    // been moved.
    void overlayFocusesItsFirstControl_data()
    {
        QTest::addColumn<bool>("pane");       // the text in a scroll area above the buttons
        QTest::addColumn<bool>("builtLater"); // a field built above the buttons once open
        QTest::addColumn<bool>("moved");      // Tab pressed before that
        QTest::addColumn<QString>("focused");
        // The pane stands first in the layout and is passed over, so Cancel has the focus. A field
        // built later above it takes the focus over, unless Tab has already moved it on to
        // Confirm, where it then stays.
        QTest::newRow("pane above the buttons") << true << false << false << u"cancelButton"_s;
        QTest::newRow("field built later") << true << true << false << u"laterField"_s;
        QTest::newRow("field built after Tab") << true << true << true << u"confirmButton"_s;
    }
    void overlayFocusesItsFirstControl()
    {
        QFETCH(bool, pane);
        QFETCH(bool, builtLater);
        QFETCH(bool, moved);
        QFETCH(QString, focused);
        QWidget window;
        window.resize(500, 400);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *card = new QFrame;
        auto *layout = new QVBoxLayout(card);
        if (pane) {
            auto *scroll = new QScrollArea;
            scroll->setWidget(new QLabel(u"Çorba sistemden kaldırılacak."_s));
            layout->addWidget(scroll);
        }
        for (const QString &name : {u"cancelButton"_s, u"confirmButton"_s}) {
            auto *button = new QPushButton(name);
            button->setObjectName(name);
            layout->addWidget(button);
        }
        QPointer<ModalOverlay> overlay = new ModalOverlay(&window, card, true);
        // Runs at each way out of the test, a failed check included; the pointer is tested because
        // the overlay may be gone by then.
        auto close = qScopeGuard([&overlay] {
            if (overlay)
                overlay->finish(std::nullopt);
        });
        // The overlay gives the focus after it is shown. Tab must not be sent before that, or it
        // would not start from Cancel.
        QTRY_VERIFY(QApplication::focusWidget());
        if (moved)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (builtLater) {
            auto *field = new QLineEdit;
            field->setObjectName(u"laterField"_s);
            layout->insertWidget(0, field);
            // These waits matter most in the row with Tab: there the expected control has the
            // focus already, and the last comparison would pass at once, before the new field had
            // a chance to take the focus away.
            QTRY_VERIFY(field->isVisible());
            QTRY_VERIFY(!card->layout()->geometry().isEmpty());
            // The posted layout requests of the card.
            QCoreApplication::processEvents();
        }
        // While nothing has the focus the name reads as empty, so the comparison goes on waiting
        // instead of following a null pointer.
        QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focused);
    }

    void backdropPressClosesOnlyAfterTheDoubleClickInterval_data()
    {
        QTest::addColumn<bool>("dismissible");
        QTest::addColumn<int>("after");   // milliseconds after the dialog was shown
        QTest::addColumn<bool>("onCard");
        QTest::addColumn<bool>("doubleClick"); // the press comes as the double click's second one
        QTest::addColumn<bool>("closes");
        // With the interval at 400, a press 399 milliseconds after the dialog was shown leaves it
        // open and one at 400 closes it. On the card a press closes nothing however late it comes,
        // and a dialog that is not dismissible still stands at 4000.
        const int interval = clickInterval;
        QTest::newRow("at once") << true << 0 << false << false << false;
        QTest::newRow("100 ms later") << true << 100 << false << false << false;
        QTest::newRow("100 ms later, as a double click") << true << 100 << false << true << false;
        QTest::newRow("just before the interval") << true << interval - 1 << false << false << false;
        QTest::newRow("after the interval") << true << interval << false << false << true;
        QTest::newRow("after the interval, as a double click") << true << interval << false << true << true;
        QTest::newRow("on the card, after the interval") << true << interval << true << false << false;
        QTest::newRow("not dismissible, after the interval") << false << 10 * interval << false << false << false;
    }
    void backdropPressClosesOnlyAfterTheDoubleClickInterval()
    {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(clickInterval);
        // Outside these tests the interval is 0, so clicks that follow each other quickly
        // elsewhere count as separate ones and not as double clicks.
        auto separate = qScopeGuard([] { QGuiApplication::styleHints()->setMouseDoubleClickInterval(0); });
        QFETCH(bool, dismissible);
        QFETCH(int, after);
        QFETCH(bool, onCard);
        QFETCH(bool, doubleClick);
        QFETCH(bool, closes);
        // The time that the guard's clock reports, in milliseconds. The clock refers to this
        // variable, so `restore`, declared after it and therefore run before it goes, has to
        // detach the clock first. The clock is in place before the overlay is built, so the
        // overlay's time of showing is 5000.
        qint64 now = 5000;
        ClickOnce::setClock([&now] { return now; });
        auto restore = qScopeGuard([] { ClickOnce::setClock({}); });
        QWidget window;
        window.resize(500, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *card = new QFrame;
        card->setFixedSize(200, 120);
        QPointer<ModalOverlay> overlay = new ModalOverlay(&window, card, dismissible);
        QTRY_VERIFY(card->isVisible());

        now += after;
        // The card is 200 by 120 in the middle of a window of 500 by 400, so (10, 10) is well
        // beside it.
        const QPoint at = onCard ? card->geometry().center() : QPoint(10, 10);
        if (doubleClick)
            QTest::mouseDClick(overlay, Qt::LeftButton, {}, at);
        else
            QTest::mouseClick(overlay, Qt::LeftButton, {}, at);
        // The answer is known as soon as the press returns, while the overlay object may still
        // exist; that is why its state is asked for and not whether it has gone.
        QCOMPARE(overlay->isAnswered(), closes);
        if (overlay && !overlay->isAnswered())
            overlay->finish(std::nullopt);
    }

    // A box wanted anywhere ends inside the bounds, moved no further than it takes; one larger
    // than the bounds starts at their start.
    void placeInsideKeepsTheBoxInside_data()
    {
        QTest::addColumn<QPoint>("preferred");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("placed");
        // The bounds run from x 0 to 1400 and from y 20 to 820. A box of 300 by 200 can therefore
        // start at 1400 - 300 = 1100 and 820 - 200 = 620 at most, and at 0 and 20 at least; a
        // coordinate that is already within these limits is left as it is.
        const QSize box(300, 200);
        QTest::newRow("inside") << QPoint(150, 120) << box << QPoint(150, 120);
        QTest::newRow("past the right edge") << QPoint(1250, 120) << box << QPoint(1100, 120);
        QTest::newRow("past the bottom") << QPoint(150, 750) << box << QPoint(150, 620);
        QTest::newRow("past both") << QPoint(1390, 810) << box << QPoint(1100, 620);
        QTest::newRow("before the left and top") << QPoint(-40, 0) << box << QPoint(0, 20);
        QTest::newRow("wider than the bounds") << QPoint(700, 120) << QSize(1500, 200) << QPoint(0, 120);
        QTest::newRow("exactly as wide") << QPoint(700, 120) << QSize(1400, 200) << QPoint(0, 120);
    }
    void placeInsideKeepsTheBoxInside()
    {
        QFETCH(QPoint, preferred);
        QFETCH(QSize, size);
        QFETCH(QPoint, placed);
        // The top is 20 and not 0, so a placement that used the size of the bounds and forgot
        // their origin would give a wrong y.
        const QRect bounds(0, 20, 1400, 800);
        QCOMPARE(placeInside(bounds, size, preferred), placed);
    }

    // A popup placed under a field of a window stays inside the window: under the field while it
    // fits there, else moved left, and above the field when there is no room below.
    void popupsStayInsideTheirWindow_data()
    {
        QTest::addColumn<QRect>("field"); // in the window
        QTest::addColumn<QString>("where");
        // The window is 700 by 480, the popup 290 by 210, the gap 4. Under a field that ends at y
        // 80 the popup takes 84 to 294 and fits. At x 500 it would reach 790, so it moves left to
        // 410. Under a field at y 420 it would end at 674, so it goes above and starts at 206.
        QTest::newRow("room below") << QRect(40, 40, 190, 40) << u"under"_s;
        QTest::newRow("at the right edge") << QRect(500, 40, 190, 40) << u"under, moved left"_s;
        QTest::newRow("at the bottom") << QRect(40, 420, 190, 40) << u"above"_s;
        QTest::newRow("at the bottom right") << QRect(500, 420, 190, 40) << u"above, moved left"_s;
    }
    void popupsStayInsideTheirWindow()
    {
        QFETCH(QRect, field);
        QFETCH(QString, where);
        QWidget window;
        window.resize(700, 480);
        auto *anchor = new QWidget(&window);
        anchor->setGeometry(field);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A window of its own although the main window is its parent, so the rectangles below are
        // compared in screen coordinates. It stands on the stack after its parent and is destroyed
        // first.
        QFrame popup(&window, Qt::Popup);
        popup.resize(290, 210);
        placePopupUnder(popup, *anchor, 4);
        popup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        const QRect shown(popup.mapToGlobal(QPoint(0, 0)), popup.size());
        const QRect inside(window.mapToGlobal(QPoint(0, 0)), window.size());
        QVERIFY2(inside.contains(shown), qPrintable(u"%1,%2 in %3,%4 %5×%6"_s.arg(shown.x()).arg(shown.y())
                                                         .arg(inside.x()).arg(inside.y()).arg(inside.width())
                                                         .arg(inside.height())));
        const QRect anchorShown(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
        if (where.startsWith(u"under"))
            QCOMPARE(shown.top(), anchorShown.bottom() + 1 + 4);
        else
            QCOMPARE(shown.bottom(), anchorShown.top() - 1 - 4);
        if (where.endsWith(u"moved left"))
            QCOMPARE(shown.right(), inside.right());
        else
            QCOMPARE(shown.left(), anchorShown.left());
    }

    // A drop-down whose current text does not fit ends it with an ellipsis inside its text
    // area; one that fits shows it whole.
    void dropDownsCutTheirTextWithAnEllipsis_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("placeholder");
        QTest::addColumn<bool>("cut");
        // The cut rows pair a long text with a narrow box, and the two that fit use short ones, in
        // both themes. One row shows its text as a placeholder, which has to be shortened in the
        // same way as an item.
        QTest::newRow("paper size, narrow") << u"80 mm · Otomatik uzunluk"_s << 180 << false << false << true;
        QTest::newRow("paper size, dark") << u"80 mm · Otomatik uzunluk"_s << 150 << true << false << true;
        QTest::newRow("printer name") << u"Mutfak Termal Yazıcısı (Varsayılan)"_s << 220 << false << false << true;
        QTest::newRow("placeholder") << u"Kategori seçin, ardından ürünü"_s << 150 << false << true << true;
        QTest::newRow("fits") << u"58 mm"_s << 180 << false << false << false;
        QTest::newRow("fits, dark") << u"Aktif"_s << 150 << true << false << false;
    }
    void dropDownsCutTheirTextWithAnEllipsis()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(bool, dark);
        QFETCH(bool, placeholder);
        QFETCH(bool, cut);
        const PanelPalette palette(dark);
        QWidget window;
        window.setStyleSheet(u"QWidget { background: %1; }"
                             u" QComboBox { background: %2; color: %3; border: 1px solid %4; border-radius: 8px;"
                             u" padding: 0 10px; font-size: 13px; }"_s.arg(cssColor(palette.background()),
                                                                           cssColor(palette.surface()),
                                                                           cssColor(palette.text()),
                                                                           cssColor(palette.border()))
                             + PanelComboBox::panelComboBoxRules(palette));
        auto *box = new PanelComboBox(palette, &window);
        if (placeholder)
            box->setPlaceholderText(text);
        else
            box->addItem(text);
        // With index -1 no item is current, which is when a combo box shows its placeholder.
        box->setCurrentIndex(placeholder ? -1 : 0);
        box->setGeometry(20, 20, width, 40);
        window.resize(width + 40, 80);
        const QImage shown = grabAsShown(window);
        QVERIFY(!shown.isNull());
        // The row's name becomes a file name: spaces turn into underscores and commas go, so
        // `paper size, dark` gives `drop_down_paper_size_dark`.
        saveImage(shown, u"drop_down_%1"_s.arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_').remove(u',')));
        const QRect area = comboTextArea(*box, shown);
        // A text area that was found wrongly, or that is nearly empty, would make the checks on
        // its ink meaningless.
        QVERIFY(area.width() > 40);
        const QColor ground = groundColour(shown, area);
        QString found;
        QCOMPARE(endsWithEllipsis(shown, area, ground, &found), cut);
        const QRect ink = inkBounds(shown, area, ground);
        if (cut) {
            QVERIFY2(ink.right() < area.right() - 1, qPrintable(found)); // ends inside, not clipped at the edge
        } else {
            // A text shown whole covers about its full advance width. Four pixels are allowed,
            // since the advance includes a little blank space beside the first and last letters.
            const int advance = box->fontMetrics().horizontalAdvance(text);
            QVERIFY2(ink.width() >= advance - 4, qPrintable(u"%1 of %2"_s.arg(ink.width()).arg(advance)));
        }
    }

    void progressLineFillsItsShareOnScreen_data()
    {
        QTest::addColumn<double>("share");
        QTest::addColumn<double>("shown");
        // Shares outside 0 to 1 are held to the nearer end: 1.6 is kept as 1.0 and -0.3 as 0.0,
        // both in the value and on the screen.
        QTest::newRow("none") << 0.0 << 0.0;
        QTest::newRow("seven per cent") << 0.07 << 0.07;
        QTest::newRow("a half") << 0.5 << 0.5;
        QTest::newRow("all") << 1.0 << 1.0;
        QTest::newRow("above all") << 1.6 << 1.0;
        QTest::newRow("below none") << -0.3 << 0.0;
    }
    void progressLineFillsItsShareOnScreen()
    {
        QFETCH(double, share);
        QFETCH(double, shown);
        ShadowedBar shadowed;
        // A first value is set and painted before the real one, so the row then tests a change. Of
        // a bar 344 pixels wide, 0.33 is about 114 pixels; a bar that kept this picture would fail
        // each row, since 0.07 means 24 and a half means 172.
        shadowed.bar->setValue(0.33);
        shadowed.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shadowed.window));
        QVERIFY(std::abs(shadowed.filledPixels() - qRound(0.33 * shadowed.bar->width())) <= 3);

        // A change after the first paint reaches the screen through the card's shadow.
        shadowed.bar->setValue(share);
        QCOMPARE(shadowed.bar->value(), shown);
        // Setting a value ends the busy state that a new bar starts in, and the animation with it.
        QVERIFY(!shadowed.bar->isBusy() && !shadowed.bar->isRunning());
        const int expected = qRound(shown * shadowed.bar->width());
        const int filled = shadowed.filledPixels();
        // The rounded ends blend their edge pixels.
        QVERIFY2(std::abs(filled - expected) <= 3,
                 qPrintable(u"%1 pixels filled, %2 expected"_s.arg(filled).arg(expected)));
    }

    void progressLineRunsWhileBusyAndShown()
    {
        ShadowedBar shadowed;
        QVERIFY(shadowed.bar->isBusy()); // a new bar has no value
        // Busy, but not yet shown: the animation is tied to both, so a hidden bar does not run.
        QVERIFY(!shadowed.bar->isRunning());
        shadowed.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shadowed.window));
        QVERIFY(shadowed.bar->isRunning());
        // The segment moves on the screen, not only in the widget.
        const QImage first = shadowed.shownRow();
        QTRY_VERIFY(shadowed.shownRow() != first);
        // A segment that had left the bar would also count as a change, so the fill colour has to
        // be found on the screen once more.
        QTRY_VERIFY(test::pixelsNear(shadowed.shownRow(), first.rect(), ShadowedBar::fill) > 0);

        shadowed.bar->setValue(0.4);
        QVERIFY(!shadowed.bar->isRunning());
        shadowed.bar->setBusy();
        QVERIFY(shadowed.bar->isRunning());
        // Hiding the card hides the bar along with it, without a call on the bar itself. The
        // animation has to stop then and start again when the card returns, while the bar stays
        // busy throughout.
        shadowed.card->hide();
        QVERIFY(!shadowed.bar->isRunning());
        shadowed.card->show();
        QVERIFY(shadowed.bar->isRunning());
    }
    void clickStartsWorkOnce_data()
    {
        QTest::addColumn<QString>("second"); // what follows the click that starts the work
        QTest::addColumn<bool>("held");      // the work is still running then
        QTest::addColumn<int>("after");      // milliseconds after the first click
        QTest::addColumn<int>("starts");     // how often the work has started at the end
        const int interval = clickInterval;
        // Two rules meet here. While the work runs, further clicks are dropped however late they
        // come, even at 4000 milliseconds. Once it has ended, they are dropped until the interval
        // since the first click is over: at 100 the count stays 1, at 400 it becomes 2.
        QTest::newRow("click while it runs") << u"click"_s << true << 100 << 1;
        QTest::newRow("click while it runs, long after") << u"click"_s << true << 10 * interval << 1;
        QTest::newRow("space key while it runs") << u"space"_s << true << 100 << 1;
        QTest::newRow("rebuilt button clicked while it runs") << u"rebuilt"_s << true << 10 * interval << 1;
        QTest::newRow("double click, the work quick") << u"double"_s << false << 0 << 1;
        QTest::newRow("click 100 ms later, the work quick") << u"click"_s << false << 100 << 1;
        QTest::newRow("click after the double-click interval") << u"click"_s << false << interval << 2;
        QTest::newRow("space key after the double-click interval") << u"space"_s << false << interval << 2;
    }

    void clickStartsWorkOnce()
    {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(clickInterval);
        auto separate = qScopeGuard([] { QGuiApplication::styleHints()->setMouseDoubleClickInterval(0); });
        QFETCH(QString, second);
        QFETCH(bool, held);
        QFETCH(int, after);
        QFETCH(int, starts);
        qint64 now = 5000;
        ClickOnce::setClock([&now] { return now; });
        auto restore = qScopeGuard([] { ClickOnce::setClock({}); });
        // Declared after the guards for clock and interval, so it is destroyed while both are
        // still in place.
        ClickOnceForm f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        // Has to come before the first click: the work reaches its holding point inside that click
        // and would otherwise run through.
        if (held)
            f.holds.arm(0);
        f.click(f.centre());
        QCOMPARE(f.started, 1);
        QCOMPARE(f.ended, held ? 0 : 1);
        // Asked by owner and object name, with no button involved, so the answer does not depend
        // on which button object exists.
        QVERIFY(ClickOnce::isRunning(&f.window, u"saveButton"_s) == held);

        now += after;
        if (second == u"click"_s) {
            f.click(f.centre());
        } else if (second == u"space"_s) {
            f.button->setFocus();
            QTest::keyClick(f.button, Qt::Key_Space);
        } else if (second == u"rebuilt"_s) {
            // The button goes while its work is still running. Its successor is a new object with
            // the same name and owner, and a click on it must not start the work a second time.
            delete f.button;
            f.button = f.newButton(QRect(40, 40, 160, 40));
            f.click(f.centre());
        } else if (second == u"double"_s) {
            QTest::mouseDClick(f.button, Qt::LeftButton);
        }
        if (held) {
            // The work continues and ends from here, perhaps at a later turn of the event loop,
            // hence the wait.
            f.holds.release();
            QTRY_COMPARE(f.ended, 1);
            QVERIFY(!ClickOnce::isRunning(&f.window, u"saveButton"_s));
        }
        // Compared after the held work has ended, so a click that was kept back and carried out at
        // that moment would count as a second start.
        QCOMPARE(f.started, starts);
    }

    void buttonAppearingUnderTheClickWaits_data()
    {
        QTest::addColumn<QPoint>("shift");     // where the new button is, from where the old one was
        QTest::addColumn<int>("after");        // milliseconds after it appeared, the click on it
        QTest::addColumn<int>("appearsAfter"); // milliseconds after the press on the old one, it appears
        QTest::addColumn<bool>("acts");
        QTest::addColumn<bool>("laidOutLater"); // shown elsewhere first, then put in its place
        const int interval = clickInterval;
        // What counts is a button that appears under a point pressed less than an interval ago;
        // its own wait then runs from its appearance. Appearing at 50 milliseconds, it ignores a
        // click 399 later and takes one 400 later. One that appears 400 after the press, or at
        // another place, takes a click after 100.
        QTest::newRow("in its place, 100 ms later") << QPoint() << 100 << 0 << false << false;
        QTest::newRow("in its place once laid out, 100 ms later") << QPoint() << 100 << 0 << false << true;
        QTest::newRow("in its place, just before the interval") << QPoint() << interval - 1 << 50 << false << false;
        QTest::newRow("in its place, after the interval") << QPoint() << interval << 50 << true << false;
        QTest::newRow("elsewhere, 100 ms later") << QPoint(0, 120) << 100 << 0 << true << false;
        QTest::newRow("in its place, long after the press") << QPoint() << 100 << interval << true << false;
    }

    void buttonAppearingUnderTheClickWaits()
    {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(clickInterval);
        auto separate = qScopeGuard([] { QGuiApplication::styleHints()->setMouseDoubleClickInterval(0); });
        QFETCH(QPoint, shift);
        QFETCH(int, after);
        QFETCH(int, appearsAfter);
        QFETCH(bool, acts);
        QFETCH(bool, laidOutLater);
        qint64 now = 5000;
        ClickOnce::setClock([&now] { return now; });
        auto restore = qScopeGuard([] { ClickOnce::setClock({}); });
        ClickOnceForm f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        // A plain button that goes when clicked; the guarded one comes in its place (or beside).
        delete f.button;
        auto *first = new QPushButton(u"Kabul Et"_s, &f.window);
        first->setGeometry(40, 40, 160, 40);
        first->show();
        QPointer<QPushButton> next;
        // Runs inside the click on the old button, so that button may only be marked for deletion
        // here. The clock moves on before the new one is built, which makes `appearsAfter` the
        // time between the press and its appearance.
        connect(first, &QPushButton::clicked, &f.window, [&] {
            first->deleteLater();
            now += appearsAfter;
            // In the row laid out later, the button is first shown 200 pixels lower, away from the
            // pointer, and moves to its place in a later turn of the event loop. The guard has to
            // judge it by where it ends up and not by where it was first shown.
            next = f.newButton(QRect(QPoint(40, 40) + (laidOutLater ? QPoint(0, 200) : shift), QSize(160, 40)));
            if (laidOutLater) // as a layout does, after the button has been shown
                QTimer::singleShot(0, next, [&] { next->move(QPoint(40, 40) + shift); });
        });
        f.click(f.centre());
        // The click is sent once the button covers the point, which in the laid-out row takes a
        // turn of the event loop.
        QTRY_VERIFY(next && next->isVisible() && next->geometry().contains(f.centre() + shift));
        QCOMPARE(f.started, 0);

        now += after;
        // The new button lies above its older sibling, so it gets the click even while the old one
        // still waits to be deleted.
        f.click(f.centre() + shift);
        QCOMPARE(f.started, acts ? 1 : 0);
        // A press that is ignored must not leave the button looking pressed.
        QVERIFY(!next->isDown());
    }

    // A guarded button built in place of the one a key press used, which takes the focus: a second
    // press of the key within the double-click interval of the first is ignored, and the focus stays.
    void buttonBuiltInPlaceByAKeyWaits_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("appearsAfter"); // milliseconds after the first press, it appears
        QTest::addColumn<int>("after");        // milliseconds after the first press, the second
        QTest::addColumn<bool>("acts");
        const int interval = clickInterval;
        // Both times count from the first press here. Built at 50, the button ignores a second
        // press at 399 and takes one at 400, just 350 after it appeared; the mouse test above
        // counts from the appearance instead. Built 400 after the press, it takes one at 500.
        QTest::newRow("space, 100 ms later") << int(Qt::Key_Space) << 0 << 100 << false;
        QTest::newRow("space, just before the interval") << int(Qt::Key_Space) << 50 << interval - 1 << false;
        QTest::newRow("space, after the interval") << int(Qt::Key_Space) << 50 << interval << true;
        QTest::newRow("space, built long after the press") << int(Qt::Key_Space) << interval << interval + 100
                                                           << true;
        QTest::newRow("enter, 100 ms later") << int(Qt::Key_Enter) << 0 << 100 << false;
    }

    void buttonBuiltInPlaceByAKeyWaits()
    {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(clickInterval);
        auto separate = qScopeGuard([] { QGuiApplication::styleHints()->setMouseDoubleClickInterval(0); });
        QFETCH(int, key);
        QFETCH(int, appearsAfter);
        QFETCH(int, after);
        QFETCH(bool, acts);
        qint64 now = 5000;
        ClickOnce::setClock([&now] { return now; });
        auto restore = qScopeGuard([] { ClickOnce::setClock({}); });
        ClickOnceForm f;
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        // A plain button that goes when used; the guarded one is built in its place and takes the focus.
        delete f.button;
        auto *first = new QPushButton(u"Kabul Et"_s, &f.window);
        first->setGeometry(40, 40, 160, 40);
        first->show();
        QPointer<QPushButton> next;
        // Called from within the first button's click. The new button takes the focus there, so
        // the next key press goes to it without a step by the user.
        const auto replace = [&] {
            first->deleteLater();
            now += appearsAfter;
            next = f.newButton(QRect(40, 40, 160, 40));
            next->setDefault(true); // Enter uses it too
            next->setFocus(Qt::OtherFocusReason);
        };
        connect(first, &QPushButton::clicked, &f.window, replace);
        first->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(first->hasFocus());
        QTest::keyClick(first, Qt::Key_Space);
        QTRY_VERIFY(next && next->hasFocus());
        QCOMPARE(f.started, 0);

        // Set from the start time and not added to `now`, which `replace` has already moved on by
        // `appearsAfter`.
        now = 5000 + after;
        // Sent to whatever has the focus, as a real key would be; the wait above has made sure
        // that this is the new button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(f.started, acts ? 1 : 0);
        QVERIFY(next->hasFocus());
        QVERIFY(!next->isDown());
    }

    void busyControlKeepsTheFocus_data()
    {
        QTest::addColumn<bool>("inDialog");
        QTest::addColumn<QString>("way"); // how the control goes while it works
        QTest::addColumn<bool>("userMoves"); // the user clicks into a field meanwhile
        // Two places, four ways to go and two kinds of user give 16 rows, with names such as
        // `dialog, hidden, user moves`.
        for (const bool inDialog : {false, true}) {
            for (const QString &way :
                 {u"disabled"_s, u"hidden"_s, u"hidden and rebuilt"_s, u"deleted and rebuilt"_s}) {
                for (const bool userMoves : {false, true}) {
                    const QString tag = (inDialog ? u"dialog, "_s : u"page, "_s) + way
                                        + (userMoves ? u", user moves"_s : QString());
                    QTest::newRow(qPrintable(tag)) << inDialog << way << userMoves;
                }
            }
        }
    }

    void busyControlKeepsTheFocus()
    {
        QFETCH(bool, inDialog);
        QFETCH(QString, way);
        QFETCH(bool, userMoves);
        BusyForm f(inDialog);
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        // The control has to be known to the helper before it goes out of reach. Enabling it
        // through the helper does that; a control that is merely hidden is never enabled or
        // disabled through it and is watched explicitly.
        if (way == u"hidden"_s)
            BusyControl::watch(f.button);
        else
            BusyControl::setEnabled(f.button, true);
        f.button->setFocus(Qt::MouseFocusReason);
        QVERIFY(f.button->hasFocus());

        // The work starts: the control goes out of reach.
        QPushButton *working = f.button;
        if (way == u"disabled"_s) {
            BusyControl::setEnabled(working, false);
        } else if (way == u"hidden"_s) {
            working->hide();
        } else if (way == u"hidden and rebuilt"_s) {
            working->hide();
            // The old button lives on until its deferred deletion. Without its name it cannot be
            // found in place of the new one, which carries the same name.
            working->setObjectName(QString());
            working->deleteLater();
            working = f.newButton();
            BusyControl::setEnabled(working, false);
            // Index 1 puts the new button where the old one was, between the two fields.
            f.column->insertWidget(1, working);
            working->show();
        } else {
            delete working;
            working = f.newButton();
            BusyControl::setEnabled(working, false);
            f.column->insertWidget(1, working);
            working->show();
        }
        // Lets the posted events of hiding, showing and layout run, so that the focus is judged
        // after the dust has settled.
        QCoreApplication::processEvents();
        QVERIFY2(f.touchedField().isEmpty(), qPrintable(f.touchedField()));
        // The focus must rest on something that is no text field: with none at all the next key
        // would go nowhere, and in a field it would change the text.
        QVERIFY(QApplication::focusWidget());
        QVERIFY(!qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        // Typed keys edit nothing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_9);
        for (QLineEdit *field : f.fields())
            QVERIFY2(!field->text().contains(u'9'), qPrintable(field->text()));
        if (userMoves)
            QTest::mouseClick(f.other, Qt::LeftButton);

        // The work ends.
        if (way == u"disabled"_s) {
            BusyControl::setEnabled(working, true);
        } else if (way == u"hidden"_s) {
            working->show();
        } else {
            // The outgoing button keeps its name this time, so until it is deleted two buttons are
            // called `saveButton`; the focus has to reach the enabled one that was built last.
            working->hide();
            working->deleteLater();
            QPushButton *rebuilt = f.newButton();
            BusyControl::setEnabled(rebuilt, true);
            f.column->insertWidget(1, rebuilt);
            rebuilt->show();
            working = rebuilt;
        }
        QCoreApplication::processEvents();
        // The focus returns to the control when the user left it alone. Once the user has clicked
        // into a field, that choice stands and the end of the work takes nothing away.
        if (userMoves) {
            QCOMPARE(QApplication::focusWidget(), f.other);
        } else {
            QCOMPARE(QApplication::focusWidget(), working);
            QVERIFY2(f.touchedField().isEmpty(), qPrintable(f.touchedField()));
        }
        QCOMPARE(f.name->text(), u"VELNORA"_s);
    }

    // What a grab of the shown window holds agrees with the widgets at the grab: a widget that a
    // chain of queued steps shows while the grab waits for the window is drawn in it.
    void aGrabShowsWhatTheWindowHoldsAtTheGrab_data()
    {
        QTest::addColumn<int>("steps");
        for (int steps : {1, 2, 3, 4, 6})
            QTest::addRow("shown after %d queued steps", steps) << steps;
    }
    void aGrabShowsWhatTheWindowHoldsAtTheGrab()
    {
        QFETCH(int, steps);
        QWidget window;
        window.setStyleSheet(u"QWidget { background: white; }"_s);
        window.resize(200, 100);
        // The button covers x 20 to 79 and y 20 to 59, so the pixel at (25, 25) is red when it is
        // drawn and white when it is not.
        auto *late = new QPushButton(u"Geç"_s, &window);
        late->setStyleSheet(u"background: #C62828; border: none;"_s);
        late->setGeometry(20, 20, 60, 40);
        late->hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Waits until the empty window is really shown, so that red found later comes from the
        // chain of steps.
        QTRY_COMPARE(grabAsShown(window).pixelColor(25, 25), QColor(Qt::white));

        // Each step queues the next; the last shows the button.
        auto remaining = std::make_shared<int>(steps);
        // The function holds a shared pointer to itself, which keeps it alive for calls that are
        // still queued. The empty function assigned after the grab breaks this circle, and it also
        // turns a call still waiting into one that does nothing.
        auto step = std::make_shared<std::function<void()>>();
        *step = [late, remaining, step] {
            // With 3 steps the count goes 3, 2, 1, 0 and the third call shows the button. Going
            // through the queue each time spreads the steps over separate deliveries instead of
            // one.
            if (--*remaining == 0)
                late->show();
            else
                QMetaObject::invokeMethod(late, [step] { (*step)(); }, Qt::QueuedConnection);
        };
        QMetaObject::invokeMethod(late, [step] { (*step)(); }, Qt::QueuedConnection);
        const QImage shown = grabAsShown(window);
        QVERIFY(!shown.isNull());
        const QColor drawn = shown.pixelColor(25, 25); // the button's face, clear of its text
        *step = [] {};
        // How many steps run during the grab is left open, so both results are accepted; the
        // picture has to agree with the widget's state, whichever it is.
        if (late->isVisible())
            QCOMPARE(drawn.name(), u"#c62828"_s);
        else
            QCOMPARE(drawn, QColor(Qt::white));
    }

    // Covers the other side of the rule above: focus is handed back to a control if it was lost
    // because that control went out of reach, and not merely because it is enabled again. The form
    // is used on the page, with no dialog involved.
    void busyControlLeavesTheFocusOfOthersAlone()
    {
        // A control disabled while another widget has the focus moves nothing, and enabled
        // again takes nothing.
        BusyForm f(false);
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.name->setFocus(Qt::MouseFocusReason);
        BusyControl::setEnabled(f.button, false);
        QCOMPARE(QApplication::focusWidget(), f.name);
        BusyControl::setEnabled(f.button, true);
        QCOMPARE(QApplication::focusWidget(), f.name);
        // Nor does one that lost the focus to the user's Tab before.
        f.button->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(f.button, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.other);
        BusyControl::setEnabled(f.button, false);
        BusyControl::setEnabled(f.button, true);
        QCOMPARE(QApplication::focusWidget(), f.other);
    }

    // Enter acts on every kind of button as Space does, once per press, held down or not; with
    // a modifier it is no click.
    void enterActsOnButtonsAsSpace_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("repeats"); // auto-repeated presses before the release
        QTest::addColumn<int>("clicks");
        // Five kinds of button with three keys each give 15 rows. The keypad's Enter carries a
        // modifier of its own, which must not make it count as a combination the way Ctrl does.
        for (const QString kind : {u"push"_s, u"chip"_s, u"tool"_s, u"check"_s, u"painted"_s}) {
            QTest::addRow("%s, Return", qPrintable(kind)) << kind << int(Qt::Key_Return) << 0 << 0 << 1;
            QTest::addRow("%s, keypad Enter", qPrintable(kind))
                << kind << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 0 << 1;
            QTest::addRow("%s, Space", qPrintable(kind)) << kind << int(Qt::Key_Space) << 0 << 0 << 1;
        }
        QTest::newRow("Return held down") << u"painted"_s << int(Qt::Key_Return) << 0 << 3 << 1;
        QTest::newRow("Ctrl+Return") << u"push"_s << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0 << 0;
    }
    void enterActsOnButtonsAsSpace()
    {
        QFETCH(QString, kind);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, repeats);
        QFETCH(int, clicks);
        FocusedButton f(kind);
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.button->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), f.button);
        const auto mods = Qt::KeyboardModifiers(modifiers);
        // The text that a real press of the key would carry: a blank for Space, a carriage return
        // for Return and Enter.
        const QString text = key == Qt::Key_Space ? u" "_s : u"\r"_s;
        // Built by hand because the test library's key functions cannot mark a press as repeated.
        // `sendEvent` delivers at once and passes the application's event filters on the way.
        auto send = [&](QEvent::Type type, bool repeat) {
            QKeyEvent event(type, key, mods, text, repeat);
            QApplication::sendEvent(f.button, &event);
        };
        // One press, the repeats and one release make a single stroke. With three repeats the
        // button sees four presses and must still click once.
        send(QEvent::KeyPress, false);
        for (int i = 0; i < repeats; ++i)
            send(QEvent::KeyPress, true);
        send(QEvent::KeyRelease, false);
        QCOMPARE(f.clicks, clicks);
        // The key must not move the focus on to another widget.
        QCOMPARE(QApplication::focusWidget(), f.button);
    }

    // The keyboard's ring never covers a text: not a label at the edge of a scrolled page (a
    // dialog's form) nor one that fills a button, nor a button's own centred text; and it shows.
    // A switch draws each state and look once and copies it after: what it shows follows its own
    // state, look and enabled state, whatever another switch showed before it.
    void switchShowsItsStateAndLook_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void switchShowsItsStateAndLook()
    {
        QFETCH(bool, dark);
        const PanelPalette palette(dark);
        QWidget window;
        window.setStyleSheet(u"QWidget { background: %1; }"_s.arg(palette.surface().name()));
        // Three switches that tell mix-ups apart: `twin` has the look of `shown` but changes at
        // other times, and `otherLook` has the opposite theme. A picture stored under too few of
        // these properties would turn up on the wrong one.
        auto *shown = new PanelSwitch(palette, &window);
        auto *twin = new PanelSwitch(palette, &window);
        auto *otherLook = new PanelSwitch(PanelPalette(!dark), &window);
        twin->move(60, 0);
        otherLook->move(120, 0);
        window.resize(200, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QColor on(0x12B886);
        const auto offThumb = [](bool darkLook) { return darkLook ? QColor(0xBDBDBD) : QColor(Qt::white); };
        // The middle of the thumb: at the left while off, at the right while on.
        const auto thumb = [&](PanelSwitch *which) {
            const QImage image = window.grab().toImage();
            // The thumb's centre travels 20 pixels, from x 13 to x 33. The point is taken from the
            // switch's real state and scaled to the image's device pixels.
            const QPoint middle = which->mapTo(&window, which->isChecked() ? QPoint(33, 13) : QPoint(13, 13));
            return image.pixelColor(middle * image.devicePixelRatio()).rgb();
        };
        QCOMPARE(thumb(shown), offThumb(dark).rgb());
        QCOMPARE(thumb(otherLook), offThumb(!dark).rgb());
        shown->setChecked(true);
        QCOMPARE(thumb(shown), on.rgb());
        // The first switch has just drawn the on state; its twin is still off and must go on
        // showing that.
        QCOMPARE(thumb(twin), offThumb(dark).rgb());
        twin->setChecked(true);
        QCOMPARE(thumb(twin), on.rgb());
        // Back to a state that was drawn before, which must not show the picture drawn last.
        shown->setChecked(false);
        QCOMPARE(thumb(shown), offThumb(dark).rgb());
        // Disabled, it is faded towards the ground.
        twin->setEnabled(false);
        const QColor faded = QColor::fromRgb(thumb(twin));
        const int ground = palette.surface().green();
        // Green alone is compared: the on colour has 184 there, and a faded thumb has to lie
        // nearer to the surface's green than that.
        QVERIFY2(std::abs(faded.green() - ground) < std::abs(on.green() - ground), qPrintable(faded.name()));
        twin->setEnabled(true);
        // Enabled again, it shows the full colour, so the faded picture did not take the place of
        // the normal one.
        QCOMPARE(thumb(twin), on.rgb());
    }

    void theRingCoversNoText_data()
    {
        QTest::addColumn<QString>("kind");
        // Each row leaves the ring little room: a caption in the very corner of a scroll area, a
        // label that fills its button to the edge, and a text in a button with a border of its
        // own.
        QTest::newRow("a scrolled form's caption at its edge") << u"scroll"_s;
        QTest::newRow("a label filling a button") << u"label button"_s;
        QTest::newRow("a button's own text") << u"push"_s;
    }
    void theRingCoversNoText()
    {
        QFETCH(QString, kind);
        KeyboardFocus::install();
        QWidget window;
        window.setStyleSheet(u"QWidget { background: white; color: black; }"_s);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(24, 24, 24, 24);
        // Something else has to hold the focus for the first picture, so that the two pictures
        // differ by the control gaining it.
        auto *before = new QPushButton(u"Önce"_s, &window); // holds the focus first
        before->setFocusPolicy(Qt::TabFocus);
        column->addWidget(before);
        QWidget *control = nullptr;
        QLabel *text = nullptr;
        if (kind == u"scroll"_s) {
            auto *scroll = new QScrollArea(&window);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidgetResizable(true);
            auto *form = new QWidget;
            auto *fields = new QVBoxLayout(form);
            // Without margins the caption touches the edge of the scroll area, so a ring drawn
            // inward from there would run over it.
            fields->setContentsMargins(0, 0, 0, 0);
            text = new QLabel(u"Fiyat"_s);
            fields->addWidget(text);
            fields->addStretch();
            scroll->setWidget(form);
            scroll->setFocusPolicy(Qt::StrongFocus);
            control = scroll;
        } else if (kind == u"label button"_s) {
            auto *button = new QPushButton(&window);
            button->setFlat(true);
            button->setStyleSheet(u"QPushButton { border: none; padding: 0; }"_s);
            auto *row = new QHBoxLayout(button);
            row->setContentsMargins(0, 0, 0, 0);
            text = new QLabel(u"Denetlenemedi · Tekrar dene"_s);
            row->addWidget(text);
            button->setMinimumHeight(20);
            control = button;
        } else {
            control = new QPushButton(u"Kaydet"_s, &window);
            control->setStyleSheet(u"QPushButton { border: 1px solid gray; border-radius: 7px; outline: none; }"_s);
            control->setMinimumHeight(40);
        }
        control->setFocusPolicy(Qt::StrongFocus);
        column->addWidget(control);
        window.resize(320, 220);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        before->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), before);
        // Polishing and layout can still move things after the window is exposed. Run now, they
        // cannot show up later as a difference between the two pictures.
        QCoreApplication::sendPostedEvents(); // the pending polish and layout
        const QRect placed(control->mapTo(&window, QPoint()), control->size());
        // The text's own rectangle: the label's, or the button's text centred in it.
        QRect textArea;
        if (text) {
            textArea = QRect(text->mapTo(&window, QPoint()), text->size());
        } else {
            // The button paints this text itself, so there is no label to ask; the rectangle comes
            // from the font's measure of it, centred in the button.
            const QSize drawn = control->fontMetrics().boundingRect(u"Kaydet"_s).size();
            textArea = QRect(control->mapTo(&window, control->rect().center() - QPoint(drawn.width(), drawn.height()) / 2),
                             drawn);
        }
        const QImage without = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        control->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), control);
        const QImage with = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The focus must not move or resize the control, or the two pictures could not be compared
        // pixel by pixel.
        QCOMPARE(QRect(control->mapTo(&window, QPoint()), control->size()), placed);
        const qreal ratio = with.devicePixelRatio();
        const QRect pixels(textArea.topLeft() * ratio, textArea.size() * ratio);
        // Counts the pixels in the text's rectangle that changed when the control got the focus;
        // true adds 1. A single one means that something was drawn over the text.
        int covered = 0;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x)
                covered += with.pixel(x, y) != without.pixel(x, y);
        }
        QCOMPARE(covered, 0);
        // The ring is there, within its reach of the control's outline.
        const QRect outline(control->mapTo(&window, QPoint()), control->size());
        const QRect reach = outline.adjusted(-KeyboardFocus::ringReach, -KeyboardFocus::ringReach,
                                             KeyboardFocus::ringReach, KeyboardFocus::ringReach);
        // Without this count a ring that is not drawn at all would pass. The changed pixels have
        // to number at least the control's width plus its height, half of its outline: a control
        // of 272 by 40 needs 312.
        int marked = 0;
        for (int y = int(reach.top() * ratio); y < int((reach.bottom() + 1) * ratio); ++y) {
            for (int x = int(reach.left() * ratio); x < int((reach.right() + 1) * ratio); ++x)
                marked += with.pixel(x, y) != without.pixel(x, y);
        }
        QVERIFY2(marked >= outline.width() + outline.height(), qPrintable(QString::number(marked)));
    }

    // Tab's order is the reading order of the layouts, the regions first, whatever was built late
    // or raised; hidden, disabled and click-only controls are passed over, and it goes round.
    void tabOrderReadsTheLayouts_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("order");
        // The regions are read first, the menu before the page, and what lies outside them comes
        // last. `floating` is built before everything else and is in no layout, and still ends the
        // list.
        const QStringList asBuilt = {u"menuA"_s, u"menuB"_s, u"search"_s, u"row1"_s, u"row2"_s, u"save"_s, u"floating"_s};
        QTest::newRow("as built") << QString() << asBuilt;
        QTest::newRow("list built anew") << u"rows"_s
                                         << QStringList{u"menuA"_s, u"menuB"_s, u"search"_s, u"row3"_s, u"save"_s,
                                                        u"floating"_s};
        QTest::newRow("menu built anew") << u"menu"_s
                                         << QStringList{u"menuC"_s, u"search"_s, u"row1"_s, u"row2"_s, u"save"_s,
                                                        u"floating"_s};
        QTest::newRow("a control raised") << u"raise"_s << asBuilt;
        // Search is hidden, row2 disabled and save takes focus by click alone, which leaves four
        // of the seven.
        QTest::newRow("hidden, disabled, click only")
            << u"pass"_s << QStringList{u"menuA"_s, u"menuB"_s, u"row1"_s, u"floating"_s};
    }
    void tabOrderReadsTheLayouts()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, order);
        QWidget root;
        auto *floating = new QPushButton(u"floating"_s, &root); // built first, read last
        floating->setObjectName(u"floating"_s);
        auto *row = new QHBoxLayout(&root);
        auto *menu = new QWidget;
        auto *page = new QWidget;
        row->addWidget(menu);
        row->addWidget(page);
        auto *menuColumn = new QVBoxLayout(menu);
        auto button = [](const QString &name) {
            auto *made = new QPushButton(name);
            made->setObjectName(name);
            return made;
        };
        // A box around the menu's buttons, so that a row of the test can delete them together and
        // build others in their stead.
        auto *menuBox = new QWidget;
        menuColumn->addWidget(menuBox);
        auto *menuItems = new QVBoxLayout(menuBox);
        menuItems->addWidget(button(u"menuA"_s));
        menuItems->addWidget(button(u"menuB"_s));
        auto *pageColumn = new QVBoxLayout(page);
        pageColumn->addWidget(new QLineEdit);
        page->findChild<QLineEdit *>()->setObjectName(u"search"_s);
        auto *list = new QWidget;
        auto *rows = new QVBoxLayout(list);
        rows->addWidget(button(u"row1"_s));
        rows->addWidget(button(u"row2"_s));
        pageColumn->addWidget(list);
        pageColumn->addWidget(button(u"save"_s));
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        if (change == u"rows"_s) {
            // Deleting the old list and inserting the new one at index 1 puts row3 between search
            // and save on the page, although it was built last and so stands at the end of Qt's
            // own focus chain.
            delete list;
            auto *again = new QWidget;
            (new QVBoxLayout(again))->addWidget(button(u"row3"_s));
            pageColumn->insertWidget(1, again);
        } else if (change == u"menu"_s) {
            delete menuBox;
            auto *again = new QWidget;
            (new QVBoxLayout(again))->addWidget(button(u"menuC"_s));
            menuColumn->addWidget(again);
        } else if (change == u"raise"_s) {
            // Raising a widget changes its place among its siblings, while its place in the layout
            // stays; the expected order is the one as built.
            root.findChild<QWidget *>(u"search"_s)->raise();
            root.findChild<QWidget *>(u"row1"_s)->raise();
        } else if (change == u"pass"_s) {
            root.findChild<QWidget *>(u"search"_s)->hide();
            root.findChild<QWidget *>(u"row2"_s)->setEnabled(false);
            root.findChild<QWidget *>(u"save"_s)->setFocusPolicy(Qt::ClickFocus);
        }
        // A widget added to a shown layout is shown by a posted event.
        QTRY_VERIFY(std::all_of(order.begin(), order.end(),
                                [&](const QString &name) { return root.findChild<QWidget *>(name)->isVisible(); }));
        QStringList names;
        for (QWidget *widget : KeyboardFocus::tabOrder(&root, {menu, page}))
            names << widget->objectName();
        QCOMPARE(names, order);
        // Round the end both ways, and from a click-only control that holds the focus.
        QWidget *first = root.findChild<QWidget *>(order.constFirst());
        QWidget *last = root.findChild<QWidget *>(order.constLast());
        // `true` steps forwards and `false` backwards: from the last control on to the first, and
        // from the first back to the last.
        QCOMPARE(KeyboardFocus::tabStep(&root, {menu, page}, last, true), first);
        QCOMPARE(KeyboardFocus::tabStep(&root, {menu, page}, first, false), last);
        if (change == u"pass"_s) {
            QWidget *save = root.findChild<QWidget *>(u"save"_s);
            // Save is not in the order itself, but its place in the layout still counts as a
            // starting point: forwards comes `floating`, and backwards `row1`, since row2 is
            // disabled.
            QCOMPARE(KeyboardFocus::tabStep(&root, {menu, page}, save, true), floating);
            QCOMPARE(KeyboardFocus::tabStep(&root, {menu, page}, save, false)->objectName(), u"row1"_s);
        }
    }
};

VELNORA_TEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
