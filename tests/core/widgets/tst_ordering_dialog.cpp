/*
 * Drives the ordering dialog with simulated mouse input and checks the order it ends up with, the
 * gap it opens during a drag, its scrolling at the list's edge and the answer it gives its opener.
 * Entries are built with ids counting from 1, so an expected list such as 2, 3, 1, 4 says directly
 * which entry moved where. Drags go through one helper that can leave the button down, for checks
 * made before the drop. Tests that need the dialog over a page use a host window and find the
 * dialog through the topmost overlay.
 */
#include "core/theme/app_theme.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/ordering_dialog.h"

#include "await_result.h"
#include "screenshot.h"
#include "test_main.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;

namespace {

// Ids run from 1 to `count`, so before a drag the entry in slot i has id i + 1; a count of 0 gives
// an empty list.
QList<OrderingEntry> tableEntries(int count)
{
    QList<OrderingEntry> entries;
    for (int id = 1; id <= count; ++id)
        entries << OrderingEntry{id, QStringLiteral("MASA %1").arg(id)};
    return entries;
}

OrderingDialog::Options tableOptions()
{
    return {QStringLiteral("tableOrderingDialog"), QStringLiteral("Masa Sıralaması"),
            QStringLiteral("saveTableOrderingButton")};
}

QList<int> intIds(const QList<QVariant> &ids)
{
    QList<int> out;
    for (const QVariant &id : ids)
        out << id.toInt();
    return out;
}

// Presses `widget` at its centre, moves the pointer by `dy` in `steps` moves and, unless told
// otherwise, lets go there. Each event is addressed to the widget where it now is, as the grabbing
// widget gets it from the window system.
void dragBy(QWidget *widget, int dy, int steps, bool release = true)
{
    // The path is kept in screen coordinates because the handle travels with its entry: a local
    // point worked out once would drift as the widget moves. With `dy` 100 in 4 steps the pointer
    // stops at 25, 50, 75 and 100, the last one exactly on `dy`.
    const QPoint start = widget->mapToGlobal(widget->rect().center());
    QTest::mousePress(widget, Qt::LeftButton, {}, widget->mapFromGlobal(start));
    for (int step = 1; step <= steps; ++step)
        QTest::mouseMove(widget, widget->mapFromGlobal(start + QPoint(0, dy * step / steps)));
    if (release)
        QTest::mouseRelease(widget, Qt::LeftButton, {}, widget->mapFromGlobal(start + QPoint(0, dy)));
}

struct Host {
    Host()
    {
        window.resize(1000, 760);
        window.show();
    }
    OrderingDialog *dialog() const
    {
        // The overlay is looked up anew on each call. The result is null when no overlay is open
        // or when the topmost card is of another type.
        ModalOverlay *overlay = ModalOverlay::topmost(const_cast<QWidget *>(&window));
        return overlay ? qobject_cast<OrderingDialog *>(overlay->card()) : nullptr;
    }
    QWidget window;
};

// The distance between the tops of two neighbouring slots: slot i starts at i * pitch.
constexpr int pitch = OrderingDialog::entryHeight + OrderingDialog::entrySpacing;

} // namespace

class TestOrderingDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AppTheme::light().apply(*qApp); }

    void movesAnEntryToWhereItIsDropped_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("dy");
        QTest::addColumn<QList<int>>("expected");

        // Distances are measured in slots: from slot 1, a drag of pitch / 2 + 2 reaches slot 2 and
        // one of pitch / 2 - 4 falls back. Drags of 20 slots in a list of four check that the
        // target is held to the first or last slot.
        QTest::newRow("the first below the third") << 0 << 2 * pitch << QList<int>{2, 3, 1, 4};
        QTest::newRow("the last to the top") << 3 << -3 * pitch << QList<int>{4, 1, 2, 3};
        QTest::newRow("one down, just past half a slot") << 1 << pitch / 2 + 2 << QList<int>{1, 3, 2, 4};
        QTest::newRow("less than half a slot stays") << 1 << pitch / 2 - 4 << QList<int>{1, 2, 3, 4};
        QTest::newRow("back to its own place") << 2 << 0 << QList<int>{1, 2, 3, 4};
        QTest::newRow("far beyond the end lands last") << 0 << 20 * pitch << QList<int>{2, 3, 4, 1};
        QTest::newRow("far above the top lands first") << 2 << -20 * pitch << QList<int>{3, 1, 2, 4};
    }
    void movesAnEntryToWhereItIsDropped()
    {
        QFETCH(int, from);
        QFETCH(int, dy);
        QFETCH(QList<int>, expected);
        OrderingDialog dialog(PanelPalette(false), tableOptions(), tableEntries(4));
        dialog.show();
        QSignalSpy changed(&dialog, &OrderingDialog::orderChanged);

        dragBy(dialog.dragHandle(from), dy, 6);

        QCOMPARE(intIds(dialog.order()), expected);
        QVERIFY(!dialog.isDragging());
        // A drop that leaves the order as it was must emit no signal; one that changes it emits
        // exactly one.
        QCOMPARE(changed.size(), expected == QList<int>({1, 2, 3, 4}) ? 0 : 1);
        // The entries stand in their slots in the new order.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(dialog.entryWidget(i)->property("entryId").toInt(), expected.at(i));
            QCOMPARE(dialog.entryWidget(i)->y(), i * pitch);
        }
    }

    void opensAGapWhileDraggingAndMovesOnlyByTheHandle()
    {
        OrderingDialog dialog(PanelPalette(false), tableOptions(), tableEntries(4));
        dialog.show();
        QWidget *first = dialog.entryWidget(0);

        dragBy(dialog.dragHandle(0), pitch + 10, 3, false);
        QVERIFY(dialog.isDragging());
        QCOMPARE(first->y(), pitch + 10);                // follows the pointer
        QCOMPARE(dialog.entryWidget(1)->y(), 0);         // the second moved up into the first slot
        QCOMPARE(dialog.entryWidget(2)->y(), 2 * pitch); // the third stays below the gap
        QCOMPARE(intIds(dialog.order()), (QList<int>{1, 2, 3, 4})); // nothing moves before the drop
        // The handle has moved with its entry, so its own centre is where the pointer now is, and
        // the release drops the entry into the gap at slot 1.
        QTest::mouseRelease(dialog.dragHandle(0), Qt::LeftButton, {},
                            dialog.dragHandle(0)->rect().center());
        QCOMPARE(intIds(dialog.order()), (QList<int>{2, 1, 3, 4}));

        // The entry's title is no handle.
        dragBy(dialog.entryWidget(0)->findChild<QLabel *>(QStringLiteral("orderingEntryTitle")), 2 * pitch, 3);
        QCOMPARE(intIds(dialog.order()), (QList<int>{2, 1, 3, 4}));
        QCOMPARE(dialog.findChildren<QWidget *>(QStringLiteral("tableDragHandle")).size(), 4);
    }

    void scrollsTheListNearItsEdge()
    {
        OrderingDialog dialog(PanelPalette(false), tableOptions(), tableEntries(20));
        dialog.show();
        QScrollBar *scroll = dialog.list()->verticalScrollBar();
        // Without a range to scroll, the comparison with the maximum below would hold from the
        // start and prove nothing.
        QVERIFY(scroll->maximum() > 0);

        // Held at the bottom edge, each move scrolls further until the end.
        QWidget *handle = dialog.dragHandle(0);
        const QPoint start = handle->mapToGlobal(handle->rect().center());
        const QPoint edge(start.x(), dialog.list()->viewport()->mapToGlobal(QPoint(0, dialog.list()->viewport()->height() - 2)).y());
        QTest::mousePress(handle, Qt::LeftButton, {}, handle->mapFromGlobal(start));
        // The screen point stays the same while the list scrolls beneath it, so the local point is
        // worked out again for each event.
        for (int i = 0; i < 80; ++i)
            QTest::mouseMove(handle, handle->mapFromGlobal(edge));
        QCOMPARE(scroll->value(), scroll->maximum());
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(edge));
        QCOMPARE(intIds(dialog.order()).last(), 1);
    }

    void answersTheNewOrderOrNothing_data()
    {
        QTest::addColumn<QString>("closing");
        QTest::addColumn<int>("entries");
        QTest::addColumn<std::optional<QList<int>>>("expected");

        // An empty optional stands for a dialog left without saving; a list without entries is
        // still an answer.
        QTest::newRow("saved") << u"save"_qs << 4 << std::optional<QList<int>>(QList<int>{2, 3, 1, 4});
        QTest::newRow("saved empty") << u"save"_qs << 0 << std::optional<QList<int>>(QList<int>{});
        QTest::newRow("closed") << u"close"_qs << 4 << std::optional<QList<int>>();
        QTest::newRow("escape") << u"escape"_qs << 4 << std::optional<QList<int>>();
        QTest::newRow("beside the card") << u"beside"_qs << 4 << std::optional<QList<int>>();
    }
    void answersTheNewOrderOrNothing()
    {
        QFETCH(QString, closing);
        QFETCH(int, entries);
        QFETCH(std::optional<QList<int>>, expected);
        Host host;
        auto task = OrderingDialog::ask(&host.window, PanelPalette(false), tableOptions(), tableEntries(entries));
        // Looked up right after the call, so `ask` has to open the dialog before its task first
        // waits.
        OrderingDialog *dialog = host.dialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), u"tableOrderingDialog"_qs);
        QCOMPARE(dialog->findChild<QLabel *>(u"orderingDialogTitle"_qs)->text(), u"Masa Sıralaması"_qs);
        QCOMPARE(dialog->findChild<QPushButton *>(u"closeOrderingButton"_qs)->text(), u"Kapat"_qs);
        if (entries > 0)
            dragBy(dialog->dragHandle(0), 2 * pitch, 4);

        if (closing == u"save")
            QTest::mouseClick(dialog->findChild<QPushButton *>(u"saveTableOrderingButton"_qs), Qt::LeftButton);
        else if (closing == u"close")
            QTest::mouseClick(dialog->findChild<QPushButton *>(u"closeOrderingButton"_qs), Qt::LeftButton);
        else if (closing == u"escape")
            QTest::keyClick(ModalOverlay::topmost(&host.window), Qt::Key_Escape);
        else
            QTest::mouseClick(ModalOverlay::topmost(&host.window), Qt::LeftButton, {}, QPoint(5, 5));

        // Two layers: the outer optional tells whether the task ended with a value, the inner one
        // whether an order was saved.
        const Outcome<std::optional<QList<QVariant>>> outcome = awaitResult(std::move(task));
        QVERIFY(outcome.value);
        QCOMPARE(outcome.value->has_value(), expected.has_value());
        if (expected)
            QCOMPARE(intIds(**outcome.value), *expected);
        QTRY_VERIFY(!ModalOverlay::topmost(&host.window));
    }

    void rendersMidDrag_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::newRow("1300 light") << 1300 << false;
        QTest::newRow("650 dark") << 650 << true;
        QTest::newRow("650 light") << 650 << false;
    }
    void rendersMidDrag()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        (dark ? AppTheme::dark() : AppTheme::light()).apply(*qApp);
        Host host;
        QList<OrderingEntry> entries = tableEntries(9);
        entries[4].title = QStringLiteral("BAHÇE ÇARDAK İÇİ ŞEMSİYELİ UZUN MASA ADI 12");
        ModalOverlay *overlay = OrderingDialog::open(&host.window, PanelPalette(dark), tableOptions(), entries, {});
        // Resized once the dialog is open, so it has to fit a changed window. The events are run
        // before the drag, which needs the handles in their new places.
        host.window.resize(width, 760);
        QApplication::processEvents();
        auto *dialog = qobject_cast<OrderingDialog *>(overlay->card());
        dragBy(dialog->dragHandle(1), 2 * pitch + 20, 4, false);
        QVERIFY(dialog->isDragging());
        const QString name = QStringLiteral("ordering_dialog_drag_%1_%2").arg(width).arg(dark ? u"dark" : u"light");
        QVERIFY(!saveScreenshot(host.window, width, name).isEmpty());
        QTest::mouseRelease(dialog->dragHandle(1), Qt::LeftButton, {}, dialog->dragHandle(1)->rect().center());
        // Entry 2 starts in slot 1 and travels two slots; the 20 extra pixels do not carry it past
        // slot 3.
        QCOMPARE(intIds(dialog->order()).mid(0, 4), (QList<int>{1, 3, 4, 2}));
        // The theme is set on the whole application, so it goes back to the one `initTestCase`
        // chose.
        AppTheme::light().apply(*qApp);
    }
};

VELNORA_TEST_MAIN(TestOrderingDialog)
#include "tst_ordering_dialog.moc"
