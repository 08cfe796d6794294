/*
 * Opens each ticket dialog on a real host window, works it by clicks and keys, and checks what
 * reaches the data side. A test builds a Fixture, shows one dialog over the fixture's controller,
 * finds widgets by object name in the topmost card, and then compares the fake repository's call
 * log, the counts of the two callbacks and the snack bar's text. Saving runs through coroutines,
 * so results are awaited with the QTRY macros, while "nothing happened" is checked after the
 * pending events have run. Data-driven tests cover the pure payment and person-count rules, and
 * some tests read pixels or save screenshots. Theme and snack bars can outlast a test, so setup
 * and cleanup reset them.
 */
#include "await_result.h"
#include "drawn_text.h"
#include "fake_orders_repository.h"
#include "pixel_colours.h"
#include "screenshot.h"
#include "test_environment.h"

#include "core/async/fire_and_forget.h"
#include "core/network/api_exception.h"
#include "core/theme/app_theme.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/snack_bar.h"
#include "features/orders/presentation/order_rejection_dialog.h"
#include "features/tables/data/offline_first_tickets_repository.h"
#include "features/tables/presentation/ticket_controller.h"
#include "features/tables/presentation/ticket_dialog_logic.h"
#include "features/tables/presentation/ticket_dialogs.h"
#include "features/tables/domain/payment_types.h"
#include "features/tables/presentation/ticket_payment_method_button.h"
#include "test_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

// A tickets repository in memory: logs every call and answers `answer` (else the snapshot it holds).
class FakeTicketsRepository : public OfflineFirstTicketsRepository {
public:
    // What showTable answers, and what the writing calls answer while `answer` is unset. A test
    // that wants a reload to bring different data replaces this one before the reload.
    TicketSnapshot snapshot;
    // Used by the writing calls alone; showTable ignores it. A controller can thus be loaded with
    // an open ticket and still get a closed one back from a payment.
    std::optional<TicketSnapshot> answer;
    // When set, each writing call throws this message, after it has been logged. showTable keeps
    // answering, so a fixture can always load.
    std::optional<QString> failWith;
    QStringList calls;

    // The log line is written before the answer, and the snapshot goes out as a copy, so later
    // changes to the field don't alter an answer already given.
    QCoro::Task<TicketSnapshot> showTable(qint64 tableId) override
    {
        calls << u"show %1"_s.arg(tableId);
        co_return TicketSnapshot(snapshot);
    }
    QCoro::Task<TicketSnapshot> customizeItem(qint64 lineId, std::optional<qint64> variantId, QList<qint64> optionIds,
                                              QString note) override
    {
        // Ids are joined in the order received, without sorting, so the log also proves the order
        // in which options were chosen.
        QStringList ids;
        for (qint64 id : optionIds)
            ids << QString::number(id);
        // The texts go into one arg() call, which replaces its markers in a single pass: a note
        // that itself contains "%1" stays as typed. A missing variant is logged as "none",
        // distinct from any id.
        calls << u"customize %1 %2 [%3] '%4'"_s.arg(lineId)
                     .arg(variantId ? QString::number(*variantId) : u"none"_s, ids.join(u','), note);
        co_return reply();
    }
    QCoro::Task<TicketSnapshot> updateMeta(qint64 orderId, qint64 personCount, QString waiterName,
                                           QString note) override
    {
        // The quotes make an empty or untrimmed text visible in the log, as in "meta 801 4 ''
        // 'Doğum günü'".
        calls << u"meta %1 %2 '%3' '%4'"_s.arg(orderId).arg(personCount).arg(waiterName, note);
        co_return reply();
    }
    QCoro::Task<TicketSnapshot> payAmount(qint64 orderId, QString paymentType, double amount) override
    {
        // Four decimals show an amount that was not brought to whole cents: a third of 85 would
        // appear as 28.3333 instead of 28.3400.
        calls << u"amount %1 %2 %3"_s.arg(orderId).arg(paymentType).arg(amount, 0, 'f', 4);
        co_return reply();
    }
    QCoro::Task<TicketSnapshot> payItems(qint64 orderId, QString paymentType, ItemUnits units) override
    {
        QStringList parts;
        for (const auto &[line, count] : units)
            parts << u"%1:%2"_s.arg(line).arg(count);
        calls << u"items %1 %2 %3"_s.arg(orderId).arg(paymentType, parts.join(u','));
        co_return reply();
    }
    QCoro::Task<TicketSnapshot> transfer(qint64 orderId, qint64 targetTableId) override
    {
        calls << u"transfer %1 %2"_s.arg(orderId).arg(targetTableId);
        co_return reply();
    }

private:
    // The common end of the writing calls. The failure is looked at first and so wins over a set
    // `answer`; thrown inside a coroutine, it reaches the caller when the task is awaited.
    TicketSnapshot reply()
    {
        if (failWith)
            throw ApiException(*failWith, 422);
        return answer.value_or(snapshot);
    }
};

// Builds a ticket line from its total and derives the unit price, for example 640 / 2 = 320. The
// quantity must not be zero, since the price is divided by it.
TicketItem line(qint64 id, qint64 productId, const QString &name, qint64 quantity, double total, bool paid = false)
{
    TicketItem item;
    item.id = id;
    item.productId = productId;
    item.productName = name;
    item.quantity = quantity;
    item.total = total;
    item.unitPrice = total / double(quantity);
    item.isPaid = paid;
    return item;
}

TicketOption option(qint64 id, const QString &title, double price)
{
    return TicketOption{id, title, price};
}

// The ticket most tests start from. Its figures agree with each other: 640 + 105 + 150 = 895 in
// total, 150 of it on the paid line, which leaves 745 for the two unpaid ones. Tests compare these
// sums literally, so changing a line means changing the totals and the expected texts too.
TicketSnapshot sampleSnapshot()
{
    TicketSnapshot s;
    s.table = {8, u"Masa 8"_s, 4, 8};
    TicketOrder order;
    order.id = 801;
    order.tableId = 8;
    order.orderCode = u"LD-801"_s;
    order.personCount = 3;
    order.waiterName = u"Ayşe"_s;
    order.note = u"Cam kenarı"_s;
    order.subtotal = order.total = 895;
    order.paidTotal = 150;
    order.remaining = 745;
    s.order = order;
    TicketItem adana = line(901, 104, u"Adana Kebap"_s, 2, 640);
    adana.note = u"Soğansız"_s;
    // Option 32 belongs to group 21 below, while 99 is in no group. The second lets a test see
    // that saving keeps an id the editor has no box for.
    adana.optionIds = {32, 99};
    s.items = {adana, line(902, 113, u"Ayran"_s, 3, 105), line(903, 117, u"Künefe"_s, 1, 150, true)};
    // The move dialog preselects the first entry, so this order decides which table a plain
    // confirmation sends.
    s.emptyTables = {{3, u"İÇ-3"_s}, {5, u"BAHÇE 2"_s}};
    TicketProduct kebap;
    kebap.id = 104;
    kebap.categoryName = u"Kebaplar"_s;
    kebap.title = u"Adana Kebap"_s;
    kebap.price = 320;
    // Listed against the catalogue's order and without group 23, so that a test can tell the
    // catalogue's order from the product's and see an unoffered group left out.
    kebap.optionCategoryIds = {22, 21};
    kebap.variants = {{12, u"Tam"_s, 320}, {13, u"Yarım"_s, 192}};
    TicketProduct ayran;
    ayran.id = 113;
    ayran.title = u"Ayran"_s;
    ayran.price = 35;
    // Product 117 of the paid line is not in the catalogue; the two unpaid lines have theirs here.
    s.catalog.products = {kebap, ayran};
    // The number after the title is the most options that may be chosen: 2 in group 21, and 0 for
    // no limit in group 22. Free and priced options are mixed because only the priced ones show a
    // surcharge.
    s.catalog.optionCategories = {
        {21, u"Acı seviyesi"_s, 2, {option(31, u"Az acılı"_s, 0), option(32, u"Acılı"_s, 0), option(33, u"Çok acılı"_s, 12.5)}},
        {22, u"Ekstralar"_s, 0, {option(34, u"Sarımsaklı yoğurt"_s, 12.5), option(35, u"Lavaş"_s, 0)}},
        {23, u"Pide"_s, 1, {option(36, u"Ekstra kaşar"_s, 25)}},
    };
    return s;
}

// One QR order with two items. The cake's quantity is left at its default, which the list is
// expected to show as "1 ×"; `canReject` decides whether the order gets a reject button.
OrderPreview qrOrder(qint64 id, const QString &code, double total, bool canReject)
{
    OrderPreview order;
    order.id = id;
    order.code = code;
    order.total = total;
    order.createdAt = u"15.12.2026 12:11"_s;
    order.canReject = canReject;
    OrderPreviewItem coffee;
    coffee.name = u"Türk Kahvesi"_s;
    coffee.quantity = 2;
    OrderPreviewItem cake;
    cake.name = u"Şöbiyet"_s;
    order.items = {coffee, cake};
    return order;
}

// One ticket screen's stand-in: a host window, a controller over the fake repository and what
// the callbacks heard.
struct Fixture {
    // The repository is declared before the controller that is built on it, so it is constructed
    // first and destroyed after it. Members are initialised in that declared order, whatever the
    // order of this list.
    explicit Fixture(TicketSnapshot snapshot = sampleSnapshot(), bool dark = false)
        : palette(dark), controller(repository, snapshot.table.id)
    {
        // Must come before load(), which reads the ticket through the repository.
        repository.snapshot = snapshot;
        host.resize(1300, 860);
        // Fills the host with the panel's own background, so that dark screenshots and pixel
        // comparisons don't sit on the default window colour.
        host.setAutoFillBackground(true);
        QPalette colours = host.palette();
        colours.setColor(QPalette::Window, palette.background());
        host.setPalette(colours);
        host.show();
        VELNORA_AWAIT(controller.load());
        // Drops what loading logged. A test can then compare the whole log with just the calls its
        // dialog caused.
        repository.calls.clear();
    }

    // The returned callback holds a pointer to this fixture, so a dialog or a running flow must
    // not call it after the fixture is gone.
    std::function<void()> changed()
    {
        return [this] { ++changedCount; };
    }
    std::function<void()> back()
    {
        return [this] { ++backCount; };
    }
    // Looks at the topmost overlay only: a dialog covered by another one, or one with another
    // name, gives null. The cast is needed because the overlay lookup takes a non-const widget.
    QWidget *card(const QString &key) const
    {
        ModalOverlay *overlay = ModalOverlay::topmost(const_cast<QWidget *>(&host));
        return overlay && overlay->card()->objectName() == key ? overlay->card() : nullptr;
    }
    // Finds a child of the named dialog by type and object name, or gives null when the dialog is
    // not on top or has no such child. Tests use the null to prove a control absent; where they
    // dereference directly, the dialog has to be open.
    template <typename T>
    T *in(const QString &cardKey, const QString &key) const
    {
        QWidget *dialog = card(cardKey);
        return dialog ? dialog->findChild<T *>(key) : nullptr;
    }
    // An empty text stands for "no bar shown", which is how tests check that a cancelled dialog
    // stayed silent.
    QString shownMessage() const
    {
        SnackBar *bar = SnackBar::shown(const_cast<QWidget *>(&host));
        return bar ? bar->message() : QString();
    }

    QWidget host;
    PanelPalette palette;
    FakeTicketsRepository repository;
    TicketController controller;
    int changedCount = 0;
    int backCount = 0;
};

// QVERIFY returns from this helper only. A failed save marks the test as failed, but the calling
// test runs on.
void screenshot(QWidget &host, const QString &name)
{
    QVERIFY(!saveScreenshot(host, host.width(), name).isEmpty());
}

} // namespace

// Qt Test runs the private slots in their order here. A slot ending in `_data` fills the table for
// the slot of the same name, which then runs once per row, with a new Fixture each time where it
// uses one.
class TestTicketDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AppTheme::light().apply(*qApp); }
    // Runs after each test and after each data row, so a message still on show in a remaining
    // top-level window can't be taken for the next test's.
    void cleanup()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            SnackBar::hideShown(widget);
    }

    // Pure rules ---------------------------------------------------------------------------

    void paymentPlans_data()
    {
        // The rule under test: the selected lines are paid as lines when the bill is not split and
        // their sum fits into what remains; otherwise an amount is paid. Either way the amount is
        // no more than the remaining sum.
        QTest::addColumn<double>("sum");
        QTest::addColumn<int>("split");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<bool>("asLines");
        QTest::addColumn<double>("amount");
        QTest::newRow("all of it as lines") << 90.0 << 1 << 100.0 << true << 90.0;
        QTest::newRow("a third as an amount") << 90.0 << 3 << 100.0 << false << 30.0;
        // 100 / 2 would be 50, but only 30 is left, so 30 is taken.
        QTest::newRow("a half lowered to the remaining") << 100.0 << 2 << 30.0 << false << 30.0;
        // Two rows around the tolerance: 0.0005 over the remaining 50 still counts as the lines
        // themselves, 0.002 over no longer does. Both amounts are lowered to 50.
        QTest::newRow("within the tolerance") << 50.0005 << 1 << 50.0 << true << 50.0;
        QTest::newRow("above the tolerance") << 50.002 << 1 << 50.0 << false << 50.0;
        QTest::newRow("more than is left") << 60.0 << 1 << 50.0 << false << 50.0;
        // Shares in whole cents that add up to the sum: 28,34 + 28,34 + 28,32.
        QTest::newRow("a third up to the cent") << 85.0 << 3 << 85.0 << false << 28.34;
        // After a first share of 28.34, 85 leaves 56.66. The next share is again 28.34, and the
        // last takes the 28.32 that is left instead of rounding up past it.
        QTest::newRow("the second third") << 85.0 << 3 << 56.66 << false << 28.34;
        QTest::newRow("the last third is what is left") << 85.0 << 3 << 28.32 << false << 28.32;
        // The quotient is already in whole cents. Rounding up must not turn floating-point noise
        // into one cent more, so 73.9 must not become 73.91.
        QTest::newRow("a fifth of whole cents") << 369.5 << 5 << 369.5 << false << 73.9;
        QTest::newRow("a half of a sum in quarters") << 369.5 << 2 << 369.5 << false << 184.75;
    }
    void paymentPlans()
    {
        QFETCH(double, sum);
        QFETCH(int, split);
        QFETCH(double, remaining);
        QFETCH(bool, asLines);
        QFETCH(double, amount);
        const TicketPaymentPlan plan = planTicketPayment(sum, split, remaining);
        QCOMPARE(plan.kind == TicketPaymentPlan::Kind::items, asLines);
        // For doubles QCOMPARE allows a tiny relative difference, far below a cent, so a share
        // that is one cent off still fails.
        QCOMPARE(plan.amount, amount);
    }

    void personCounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("count"); // 0: refused
        QTest::newRow("plain") << u"4"_s << qint64(4);
        QTest::newRow("spaces around") << u"  4 "_s << qint64(4);
        QTest::newRow("zero") << u"0"_s << qint64(0);
        QTest::newRow("negative") << u"-2"_s << qint64(0);
        QTest::newRow("letters") << u"dört"_s << qint64(0);
        QTest::newRow("decimal") << u"2.5"_s << qint64(0);
        QTest::newRow("empty") << QString() << qint64(0);
    }
    void personCounts()
    {
        QFETCH(QString, text);
        QFETCH(qint64, count);
        // The table's 0 is turned into "no value" here. A parser that returned 0 for the text "0"
        // would therefore fail, as it should give nothing.
        QCOMPARE(parsePersonCount(text), count > 0 ? std::optional<qint64>(count) : std::nullopt);
    }

    // Line editor --------------------------------------------------------------------------

    void lineEditorShowsGroupsAndKeepsTheMaximum()
    {
        Fixture f;
        showTicketItemEditor(&f.host, f.palette, f.controller, f.controller.snapshot()->items.at(0), f.changed());
        QVERIFY(f.card(u"editOptionsDialog"_s));
        // A missing label gives a marker text, so the comparison fails with a readable message
        // instead of dereferencing null.
        const auto text = [&](const QString &key) {
            QLabel *label = f.in<QLabel>(u"editOptionsDialog"_s, key);
            return label ? label->text() : u"<none>"_s;
        };
        const auto box = [&](qint64 id) { return f.in<QCheckBox>(u"editOptionsDialog"_s, u"optionCheck-"_s + QString::number(id)); };
        // The catalogue's order of the offered groups; the one not offered is left out.
        QCOMPARE(text(u"optionGroupLimit-21"_s), u"En fazla 2 seçim"_s);
        QCOMPARE(text(u"optionGroupLimit-22"_s), u"Sınırsız seçim"_s);
        // Option 36 belongs to group 23, which the product does not offer, so there must be no box
        // for it.
        QVERIFY(!box(36));
        // A price above zero is appended to the option's title; the free option 31 below shows its
        // title alone.
        QCOMPARE(box(33)->text(), u"Çok acılı · +12,50 TL"_s);
        QCOMPARE(box(31)->text(), u"Az acılı"_s);
        auto *variants = f.in<QComboBox>(u"editOptionsDialog"_s, u"variantField"_s);
        QCOMPARE(variants->itemText(1), u"Yarım · 192,00 TL"_s);
        QCOMPARE(variants->currentIndex(), 0); // no variant on the line: the product's first

        QVERIFY(box(32)->isChecked());
        // Group 21 allows two. With 32 already ticked, 31 fills it and the click on 33 is refused;
        // once 31 is unticked, there is room and 33 is accepted.
        box(31)->click();
        QVERIFY(box(31)->isChecked());
        box(33)->click(); // a third of at most two
        QVERIFY(!box(33)->isChecked());
        box(31)->click();
        box(33)->click();
        QVERIFY(box(33)->isChecked());
        // Group 22 has the limit 0, so both of its options can be ticked together.
        box(34)->click();
        box(35)->click();
        QVERIFY(box(34)->isChecked() && box(35)->isChecked());
        screenshot(f.host, u"ticket_line_editor_light"_s);

        // Changing the index from code does not emit `activated`, which Qt keeps for a user's
        // choice. The signal is emitted by hand so that code listening for it sees the choice.
        variants->setCurrentIndex(1);
        emit variants->activated(1);
        f.in<QPlainTextEdit>(u"editOptionsDialog"_s, u"itemNoteField"_s)->setPlainText(u"  Az pişmiş\n "_s);
        f.in<QPushButton>(u"editOptionsDialog"_s, u"saveEditOptionsButton"_s)->click();
        // Chosen in order, the id no group offers kept; the note trimmed.
        QTRY_COMPARE(f.repository.calls, QStringList{u"customize 901 13 [32,99,33,34,35] 'Az pişmiş'"_s});
        QTRY_COMPARE(f.changedCount, 1);
        QCOMPARE(f.shownMessage(), u"Ürün seçenekleri güncellendi."_s);
    }

    // The dialogs' drop-downs end a value longer than their field with an ellipsis inside it.
    void dialogDropDownsEndALongValueWithAnEllipsis_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("dark");
        // The standard and the narrow window, and what a laptop screen leaves.
        for (const QSize size : {QSize(1300, 860), QSize(690, 860), QSize(1360, 680), QSize(1024, 680)}) {
            // Variants are tried in the light palette and tables in the dark one, at each size.
            // The row's name also ends up in the saved picture's file name.
            QTest::addRow("variant, %dx%d", size.width(), size.height())
                << u"editOptionsDialog"_s << size.width() << size.height() << false;
            QTest::addRow("target table, %dx%d, dark", size.width(), size.height())
                << u"moveTableDialog"_s << size.width() << size.height() << true;
        }
    }
    void dialogDropDownsEndALongValueWithAnEllipsis()
    {
        QFETCH(QString, dialog);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, dark);
        const QString longName = u"Bahçe Katı Şömineli Uzun Aile Masası Pencere Kenarı Sol Köşe, Bahçe Katı"_s;
        TicketSnapshot snapshot = sampleSnapshot();
        // The long name goes to the first variant and the first empty table because the dialogs
        // preselect those; nothing has to be picked to make it show.
        snapshot.catalog.products.first().variants.first().title = longName;
        snapshot.emptyTables.first().name = longName;
        Fixture f(snapshot, dark);
        // Resized before the dialog opens, so that its first layout is already for this window.
        f.host.resize(width, height);
        const bool editor = dialog == u"editOptionsDialog"_s;
        if (editor)
            showTicketItemEditor(&f.host, f.palette, f.controller, f.controller.snapshot()->items.at(0), f.changed());
        else
            showTicketMoveTable(&f.host, f.palette, f.controller, f.changed(), f.back());
        auto *box = f.in<QComboBox>(dialog, editor ? u"variantField"_s : u"moveTargetField"_s);
        QVERIFY(box);
        // The box still holds the full name; shortening it is a matter of painting, which is why
        // the test has to look at pixels.
        QVERIFY(box->currentText().startsWith(longName));
        const QImage shown = grabAsShown(f.host);
        QVERIFY(!shown.isNull());
        const QRect area = comboTextArea(*box, shown);
        // The crop is wider than the text area, most of all on the right, to show the surroundings
        // of the text. "variant, 1300x860" becomes "variant_1300x860" in the file name.
        saveImage(shown.copy(area.adjusted(-16, -12, 48, 12)),
                  u"ticket_dialog_drop_down_%1"_s.arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_').remove(u',')));
        // The ellipsis and the extent of the text are both judged against this background colour,
        // taken from the same picture.
        const QColor ground = groundColour(shown, area);
        QString found;
        QVERIFY2(endsWithEllipsis(shown, area, ground, &found), qPrintable(found));
        // The last painted column must stay at least two pixels inside the area. With a right edge
        // at 200, text may reach 198 but not 199.
        QVERIFY2(inkBounds(shown, area, ground).right() < area.right() - 1, qPrintable(found));
    }

    void lineEditorSendsNothingUnlessConfirmed_data()
    {
        QTest::addColumn<bool>("outsideTap");
        QTest::newRow("Vazgeç") << false;
        QTest::newRow("a tap outside") << true;
    }
    void lineEditorSendsNothingUnlessConfirmed()
    {
        QFETCH(bool, outsideTap);
        Fixture f;
        showTicketItemEditor(&f.host, f.palette, f.controller, f.controller.snapshot()->items.at(0), f.changed());
        // Makes a change first, so there is something that closing without saving could wrongly
        // send.
        f.in<QCheckBox>(u"editOptionsDialog"_s, u"optionCheck-31"_s)->click();
        // The overlay covers the host, and its corner at 5,5 lies outside the card, so the click
        // lands on the backdrop.
        if (outsideTap)
            QTest::mouseClick(ModalOverlay::topmost(&f.host), Qt::LeftButton, {}, QPoint(5, 5));
        else
            f.in<QPushButton>(u"editOptionsDialog"_s, u"cancelEditOptionsButton"_s)->click();
        QTRY_VERIFY(!ModalOverlay::topmost(&f.host));
        // Lets anything queued by the closing run, so that a call made late would be seen by the
        // checks below.
        QCoreApplication::processEvents();
        QVERIFY(f.repository.calls.isEmpty());
        QCOMPARE(f.changedCount, 0);
        QVERIFY(f.shownMessage().isEmpty());
    }

    void lineEditorKeepsAVariantTheCatalogueLost()
    {
        Fixture f;
        // A copy is altered, so the line handed to the editor differs from the one in the
        // controller's snapshot.
        TicketItem item = f.controller.snapshot()->items.at(0);
        // The product has variants 12 and 13 only. An unknown variant selects no entry, unlike a
        // missing one, which selects the first; saving untouched then sends 77 back instead of
        // replacing it.
        item.variantId = 77;
        showTicketItemEditor(&f.host, f.palette, f.controller, item, f.changed());
        QCOMPARE(f.in<QComboBox>(u"editOptionsDialog"_s, u"variantField"_s)->currentIndex(), -1);
        f.in<QPushButton>(u"editOptionsDialog"_s, u"saveEditOptionsButton"_s)->click();
        QTRY_COMPARE(f.repository.calls, QStringList{u"customize 901 77 [32,99] 'Soğansız'"_s});
    }

    void lineEditorWithoutItsProductOpensNothing()
    {
        Fixture f;
        TicketItem gone = f.controller.snapshot()->items.at(0);
        // No catalogue product has this id, so the editor has no variants or options to offer and
        // does not open at all.
        gone.productId = 555;
        showTicketItemEditor(&f.host, f.palette, f.controller, gone, f.changed());
        QVERIFY(!ModalOverlay::topmost(&f.host));
    }

    // Payment ------------------------------------------------------------------------------

    void paymentTakesLinesOrAShare_data()
    {
        QTest::addColumn<QList<double>>("totals");
        QTest::addColumn<int>("split");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("call");
        // The lines add up to 60 + 30 = 90, and a third of that is 30. A share can't be tied to
        // lines, so it goes out as an amount.
        QTest::newRow("90 in three of 100") << QList<double>{60, 30} << 3 << 100.0 << u"30,00 TL"_s
                                            << u"amount 801 cash 30.0000"_s;
        QTest::newRow("100 in two of 30") << QList<double>{100} << 2 << 30.0 << u"30,00 TL"_s
                                          << u"amount 801 cash 30.0000"_s;
        QTest::newRow("50.0005 of 50") << QList<double>{50.0005} << 1 << 50.0 << u"50,00 TL"_s
                                       << u"items 801 cash 1:1"_s;
        QTest::newRow("60 of 50") << QList<double>{40, 20} << 1 << 50.0 << u"50,00 TL"_s
                                  << u"amount 801 cash 50.0000"_s;
    }
    void paymentTakesLinesOrAShare()
    {
        QFETCH(QList<double>, totals);
        QFETCH(int, split);
        QFETCH(double, remaining);
        QFETCH(QString, shown);
        QFETCH(QString, call);
        TicketSnapshot snapshot = sampleSnapshot();
        // The sample lines give way to ones numbered from 1. The order's remaining sum is set on
        // its own and need not match them, as happens after a partial payment.
        snapshot.items.clear();
        for (int i = 0; i < totals.size(); ++i)
            snapshot.items.append(line(i + 1, 113, u"Ayran"_s, 1, totals[i]));
        snapshot.order->remaining = remaining;
        Fixture f(snapshot);
        showTicketPayment(&f.host, f.palette, f.controller, f.changed(), f.back());
        QVERIFY(f.card(u"paymentDialog"_s));
        f.in<QPushButton>(u"paymentDialog"_s, u"splitChip-"_s + QString::number(split))->click();
        QCOMPARE(f.in<QLabel>(u"paymentDialog"_s, u"paymentAmountText"_s)->text(), u"Ödenecek: "_s + shown);
        f.in<QPushButton>(u"paymentDialog"_s, u"completePaymentButton"_s)->click();
        QTRY_COMPARE(f.repository.calls, QStringList{call});
        QTRY_COMPARE(f.changedCount, 1);
        QCOMPARE(f.shownMessage(), u"Ödeme başarıyla alındı."_s);
        // The reply still carries an order, so the ticket stays open and the screen is not left.
        QCOMPARE(f.backCount, 0);
    }

    void paymentDialogChoices()
    {
        Fixture f;
        showTicketPayment(&f.host, f.palette, f.controller, f.changed(), f.back());
        const auto amount = [&] { return f.in<QLabel>(u"paymentDialog"_s, u"paymentAmountText"_s)->text(); };
        auto *complete = f.in<QPushButton>(u"paymentDialog"_s, u"completePaymentButton"_s);
        // The paid line is not offered; the others start ticked.
        QVERIFY(!f.in<QCheckBox>(u"paymentDialog"_s, u"paymentItemCheck-903"_s));
        QCOMPARE(f.in<QCheckBox>(u"paymentDialog"_s, u"paymentItemCheck-901"_s)->text(), u"2 × Adana Kebap"_s);
        // The two unpaid lines: 640 + 105. The paid 150 is not counted.
        QCOMPARE(amount(), u"Ödenecek: 745,00 TL"_s);
        QCOMPARE(f.in<QPushButton>(u"paymentDialog"_s, u"splitChip-1"_s)->text(), u"Bölme"_s);
        auto *method = f.in<PaymentMethodButton>(u"paymentDialog"_s, u"paymentMethod-credit_card"_s);
        // The tile's size is fixed, and the label tests further down rely on the room it gives.
        QCOMPARE(method->size(), QSize(136, 72));
        QVERIFY(f.in<PaymentMethodButton>(u"paymentDialog"_s, u"paymentMethod-cash"_s)->isSelected());
        method->click();
        QVERIFY(method->isSelected());
        QVERIFY(!f.in<PaymentMethodButton>(u"paymentDialog"_s, u"paymentMethod-cash"_s)->isSelected());
        // Half of 745 is 372.50, and the label follows at once, without a confirmation.
        f.in<QPushButton>(u"paymentDialog"_s, u"splitChip-2"_s)->click();
        QCOMPARE(amount(), u"Ödenecek: 372,50 TL"_s);
        QTest::qWait(200); // the selection's fade
        screenshot(f.host, u"ticket_payment_light"_s);

        // With both lines unticked there is nothing to pay, so the button is disabled. Ticking one
        // again must bring it back.
        f.in<QCheckBox>(u"paymentDialog"_s, u"paymentItemCheck-901"_s)->click();
        f.in<QCheckBox>(u"paymentDialog"_s, u"paymentItemCheck-902"_s)->click();
        QVERIFY(!complete->isEnabled());
        QCOMPARE(amount(), u"Ödenecek: 0,00 TL"_s);
        f.in<QCheckBox>(u"paymentDialog"_s, u"paymentItemCheck-902"_s)->click();
        QVERIFY(complete->isEnabled());
        f.in<QPushButton>(u"paymentDialog"_s, u"splitChip-1"_s)->click();
        complete->click();
        QTRY_COMPARE(f.repository.calls, QStringList{u"items 801 credit_card 902:3"_s});
    }

    // The split chips and the payment types from the keyboard: Tab reaches each of them, Space
    // and Enter choose the focused one; a tap chooses it and leaves the focus where it was.
    void paymentChoicesFromTheKeyboard_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("press"); // a key, or 0 for a tap
        for (const QString &control : {u"splitChip-3"_s, u"paymentMethod-credit_card"_s}) {
            QTest::addRow("%s, Space", qPrintable(control)) << control << int(Qt::Key_Space);
            QTest::addRow("%s, Enter", qPrintable(control)) << control << int(Qt::Key_Return);
            QTest::addRow("%s, tap", qPrintable(control)) << control << 0;
        }
    }
    void paymentChoicesFromTheKeyboard()
    {
        QFETCH(QString, control);
        QFETCH(int, press);
        Fixture f;
        f.host.activateWindow();
        // Keyboard focus exists only in an active window; without this wait the focus checks below
        // would depend on timing.
        QVERIFY(QTest::qWaitForWindowActive(&f.host));
        showTicketPayment(&f.host, f.palette, f.controller, f.changed(), f.back());
        QWidget *card = f.card(u"paymentDialog"_s);
        QVERIFY(card);
        auto *target = card->findChild<QAbstractButton *>(control);
        QVERIFY(target);
        auto *first = card->findChild<QCheckBox *>(u"paymentItemCheck-901"_s);
        // A known starting point, before the chips and tiles in the tab order. In the tap rows it
        // is also the widget that must keep the focus.
        first->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), first);
        if (press) {
            // Tab alone brings the focus there.
            for (int i = 0; i < 20 && QApplication::focusWidget() != target; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), target);
            QTest::keyClick(target, Qt::Key(press));
        } else {
            QTest::mouseClick(target, Qt::LeftButton);
            QCOMPARE(QApplication::focusWidget(), first);
        }
        auto *tile = card->findChild<PaymentMethodButton *>(u"paymentMethod-credit_card"_s);
        const bool split = control.startsWith(u"splitChip");
        // 745 / 3 is 248.333…, rounded up to 248.34. Choosing a payment type leaves the full 745.
        QCOMPARE(f.in<QLabel>(u"paymentDialog"_s, u"paymentAmountText"_s)->text(),
                 split ? u"Ödenecek: 248,34 TL"_s : u"Ödenecek: 745,00 TL"_s);
        QCOMPARE(tile->isSelected(), !split);
        // One chip checked at a time.
        for (int count = 1; count <= 5; ++count) {
            // Only the pressed chip may be checked. In the payment-type rows that is chip 1, the
            // undivided bill chosen at the start.
            auto *chip = card->findChild<QPushButton *>(u"splitChip-"_s + QString::number(count));
            QCOMPARE(chip->isChecked(), count == (split ? 3 : 1));
        }
        f.in<QPushButton>(u"paymentDialog"_s, u"completePaymentButton"_s)->click();
        // The untouched choice keeps its default: a split pays in cash, and a card payment stays
        // undivided and takes both lines whole.
        QTRY_COMPARE(f.repository.calls, QStringList{split ? u"amount 801 cash 248.3400"_s
                                                             : u"items 801 credit_card 901:2,902:3"_s});
    }

    void paymentDialogFitsANarrowWindow()
    {
        Fixture f;
        f.host.resize(650, 860);
        showTicketPayment(&f.host, f.palette, f.controller, f.changed(), f.back());
        QWidget *card = f.card(u"paymentDialog"_s);
        QVERIFY(card);
        // Keeps a margin of 24 on both sides of a 650-pixel window: the left edge at 24 or more,
        // the inclusive right edge at 626 or less. The condition is retried until the layout has
        // settled.
        QTRY_VERIFY(card->geometry().left() >= 24 && card->geometry().right() < 650 - 24 + 1);
        screenshot(f.host, u"ticket_payment_650_light"_s);
    }

    // Every payment type's name shows whole inside its tile, in up to two lines, clear of the
    // tile's right edge: no pixel of the text in the strip before the border.
    void paymentMethodNamesFitTheirTiles_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("dark");
        // The rows come from the application's own list, so a payment type added there is tested
        // here without a change.
        for (const PaymentMethodOption &option : paymentMethodOptions()) {
            QTest::addRow("%s", qPrintable(option.code)) << option.code << false;
            QTest::addRow("%s dark", qPrintable(option.code)) << option.code << true;
        }
    }
    void paymentMethodNamesFitTheirTiles()
    {
        QFETCH(QString, code);
        QFETCH(bool, dark);
        const PaymentMethodOption *option = findPaymentMethod(code);
        QVERIFY(option);
        // The fit is computed for the width of the label's area alone, before any tile exists. The
        // pixels below then check that the painting keeps to it.
        const PaymentMethodButton::LabelFit fit =
            PaymentMethodButton::fitLabel(option->label, PaymentMethodButton::labelRect().width());
        QVERIFY2(!fit.cut, qPrintable(fit.lines.join(u" / "_s)));
        QVERIFY(fit.lines.size() <= 2);
        // Every letter shows, in order (a long word may break before an inner capital).
        QCOMPARE(fit.lines.join(QString()).remove(u' '), QString(option->label).remove(u' '));

        const PanelPalette palette(dark);
        PaymentMethodButton tile(*option, palette);
        tile.setFocusPolicy(Qt::NoFocus); // no focus ring along the border
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        // A format without alpha, so the colour sums below compare plain red, green and blue.
        const QImage shot = tile.grab().toImage().convertToFormat(QImage::Format_RGB32);
        saveImage(shot, u"payment_tile_"_s + code + (dark ? u"_dark"_s : QString()));
        // Between the label's end and the border (its 1-pixel line and the antialiasing beside
        // it), only the tile's fill.
        const QColor fill = shot.pixelColor(PaymentMethodButton::tileWidth - 6, PaymentMethodButton::tileHeight / 2);
        // The top and bottom 12 rows are left out. On a 136 x 72 tile this checks rows 12 to 59,
        // up to column 131.
        for (int y = 12; y < PaymentMethodButton::tileHeight - 12; ++y) {
            for (int x = PaymentMethodButton::tileWidth - PaymentMethodButton::labelEndMargin + 2;
                 x < PaymentMethodButton::tileWidth - 4; ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                // The three channel differences are added up. Nine in each channel give 27 and
                // pass as a faint shade, ten give 30 and fail as text.
                const int difference = std::abs(pixel.red() - fill.red()) + std::abs(pixel.green() - fill.green()) +
                                       std::abs(pixel.blue() - fill.blue());
                QVERIFY2(difference < 30, qPrintable(u"text at %1,%2"_s.arg(x).arg(y)));
            }
        }
    }

    // Every tile draws its name at one size, the largest at which each name fits; a name too
    // long for one line at that size wraps.
    void paymentMethodNamesShareOneSize()
    {
        const PanelPalette palette(false);
        QStringList sizes;
        QList<qreal> drawn;
        for (const PaymentMethodOption &option : paymentMethodOptions()) {
            const PaymentMethodButton tile(option, palette);
            // Asks the tile for the fit it draws with, unlike the test above, which computes one
            // for a given width.
            const PaymentMethodButton::LabelFit fit = tile.labelFit();
            QVERIFY2(!fit.cut && fit.lines.size() <= 2, qPrintable(option.label));
            QCOMPARE(fit.lines.join(QString()).remove(u' '), QString(option.label).remove(u' '));
            // Collected for the failure message, which then lists each name with its size instead
            // of just saying that they differ.
            sizes << u"%1 %2"_s.arg(option.label).arg(fit.pixelSize);
            drawn << fit.pixelSize;
            // These two names must need a second line at the shared size; otherwise the wrapping
            // would go untested here.
            if (option.code == u"ticket_restaurant"_s || option.code == u"metropolcard"_s)
                QCOMPARE(fit.lines.size(), 2);
        }
        QVERIFY2(std::all_of(drawn.begin(), drawn.end(), [&](qreal size) { return size == drawn.first(); }),
                 qPrintable(sizes.join(u", "_s)));
    }

    void paymentVazgecSendsNothing()
    {
        Fixture f;
        showTicketPayment(&f.host, f.palette, f.controller, f.changed(), f.back());
        f.in<QPushButton>(u"paymentDialog"_s, u"cancelPaymentButton"_s)->click();
        QTRY_VERIFY(!ModalOverlay::topmost(&f.host));
        QCoreApplication::processEvents();
        QVERIFY(f.repository.calls.isEmpty());
        QCOMPARE(f.changedCount, 0);
        QVERIFY(f.shownMessage().isEmpty());
    }

    void paymentThatEndsTheTicketLeaves()
    {
        Fixture f;
        // A ticket without an order or lines is what the payment's reply looks like when it
        // settles the bill.
        TicketSnapshot closed = sampleSnapshot();
        closed.order.reset();
        closed.items.clear();
        // Set as the reply, not as the snapshot: the controller keeps the open ticket it loaded,
        // so the dialog has something to pay.
        f.repository.answer = closed;
        showTicketPayment(&f.host, f.palette, f.controller, f.changed(), f.back());
        f.in<QPushButton>(u"paymentDialog"_s, u"completePaymentButton"_s)->click();
        // An ended ticket calls both callbacks, once each, and the success message is still shown
        // on the host.
        QTRY_COMPARE(f.backCount, 1);
        QCOMPARE(f.changedCount, 1);
        QCOMPARE(f.shownMessage(), u"Ödeme başarıyla alındı."_s);
    }

    void paymentFailureShowsTheMessage()
    {
        Fixture f;
        f.repository.failWith = u"Ödenecek tutar kalmadı."_s;
        showTicketPayment(&f.host, f.palette, f.controller, f.changed(), f.back());
        f.in<QPushButton>(u"paymentDialog"_s, u"completePaymentButton"_s)->click();
        // The changed callback is also called after a failure; only the way back is withheld. The
        // repository's own message is shown word for word.
        QTRY_COMPARE(f.changedCount, 1);
        QCOMPARE(f.shownMessage(), u"Ödenecek tutar kalmadı."_s);
        QCOMPARE(f.backCount, 0);
    }

    void paymentShowsNothingWithoutUnpaidLines()
    {
        TicketSnapshot paid = sampleSnapshot();
        // With each line paid there is nothing to offer, so no dialog opens, although the order
        // itself is still there.
        for (TicketItem &item : paid.items)
            item.isPaid = true;
        Fixture f(paid);
        showTicketPayment(&f.host, f.palette, f.controller, f.changed(), f.back());
        QVERIFY(!ModalOverlay::topmost(&f.host));
    }

    // Order information ------------------------------------------------------------------------

    void orderInfoCounts_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("waiter");
        QTest::addColumn<QString>("call"); // empty: nothing sent
        // A waiter name made only of spaces is accepted and sent as an empty text. Only the person
        // count can stop the saving.
        QTest::newRow("spaces around 4") << u" 4 "_s << u"   "_s << u"meta 801 4 '' 'Doğum günü'"_s;
        QTest::newRow("zero") << u"0"_s << u"Ali"_s << QString();
        QTest::newRow("negative") << u"-2"_s << u"Ali"_s << QString();
        QTest::newRow("letters") << u"iki"_s << u"Ali"_s << QString();
        QTest::newRow("none") << QString() << u"Ali"_s << QString();
    }
    void orderInfoCounts()
    {
        QFETCH(QString, count);
        QFETCH(QString, waiter);
        QFETCH(QString, call);
        Fixture f;
        showTicketOrderInfo(&f.host, f.palette, f.controller, f.changed());
        auto *persons = f.in<QLineEdit>(u"orderInfoDialog"_s, u"orderPersonCountField"_s);
        QCOMPARE(persons->text(), u"3"_s);
        QCOMPARE(f.in<QLineEdit>(u"orderInfoDialog"_s, u"orderWaiterField"_s)->text(), u"Ayşe"_s);
        QCOMPARE(f.in<QPlainTextEdit>(u"orderInfoDialog"_s, u"orderNoteField"_s)->toPlainText(), u"Cam kenarı"_s);
        // Taken in the accepted row alone, and before the fields are edited, so the picture shows
        // the ticket's stored values.
        if (call.startsWith(u"meta"))
            screenshot(f.host, u"ticket_order_info_light"_s);
        persons->setText(count);
        f.in<QLineEdit>(u"orderInfoDialog"_s, u"orderWaiterField"_s)->setText(waiter);
        f.in<QPlainTextEdit>(u"orderInfoDialog"_s, u"orderNoteField"_s)->setPlainText(u" Doğum günü  "_s);
        f.in<QPushButton>(u"orderInfoDialog"_s, u"saveOrderInfoButton"_s)->click();
        // The dialog closes on Save whether or not the count is valid, so its closing says nothing
        // about what was sent; the branches below check that.
        QTRY_VERIFY(!ModalOverlay::topmost(&f.host));
        if (call.isEmpty()) {
            // Gives a call that was wrongly queued the chance to show up before the log is found
            // empty.
            QCoreApplication::processEvents();
            QVERIFY(f.repository.calls.isEmpty());
            QCOMPARE(f.changedCount, 0);
            QVERIFY(f.shownMessage().isEmpty());
            return;
        }
        QTRY_COMPARE(f.repository.calls, QStringList{call});
        QTRY_COMPARE(f.changedCount, 1);
        QCOMPARE(f.shownMessage(), u"Adisyon bilgileri güncellendi."_s);
    }

    // Table move ---------------------------------------------------------------------------

    void moveTakesThePreselectedTable()
    {
        Fixture f;
        showTicketMoveTable(&f.host, f.palette, f.controller, f.changed(), f.back());
        auto *target = f.in<QComboBox>(u"moveTableDialog"_s, u"moveTargetField"_s);
        // One entry for each empty table of the snapshot, in its order, with the first one
        // selected.
        QCOMPARE(target->count(), 2);
        QCOMPARE(target->currentText(), u"İÇ-3"_s);
        screenshot(f.host, u"ticket_move_table_light"_s);
        f.in<QPushButton>(u"moveTableDialog"_s, u"confirmMoveTableButton"_s)->click();
        // 3 is the id of the preselected table "İÇ-3", not its position in the list.
        QTRY_COMPARE(f.repository.calls, QStringList{u"transfer 801 3"_s});
        QTRY_COMPARE(f.backCount, 1);
        QCOMPARE(f.changedCount, 1);
        QCOMPARE(f.shownMessage(), u"Adisyon hedef masaya taşındı."_s);
    }

    void moveRefusedOfflineShowsTheRefusal()
    {
        Fixture f;
        f.repository.failWith = u"Masa taşıma için internet bağlantısı gerekir."_s;
        showTicketMoveTable(&f.host, f.palette, f.controller, f.changed(), f.back());
        // The confirmation reads the current entry, so setting the index is enough. The second
        // entry has the id 5, as the log shows.
        f.in<QComboBox>(u"moveTableDialog"_s, u"moveTargetField"_s)->setCurrentIndex(1);
        f.in<QPushButton>(u"moveTableDialog"_s, u"confirmMoveTableButton"_s)->click();
        // As with a refused payment, the screen is told of a change and the refusal is shown, but
        // the ticket stays open.
        QTRY_COMPARE(f.changedCount, 1);
        QCOMPARE(f.repository.calls, QStringList{u"transfer 801 5"_s});
        QCOMPARE(f.shownMessage(), u"Masa taşıma için internet bağlantısı gerekir."_s);
        QCOMPARE(f.backCount, 0);
    }

    void moveWithoutEmptyTablesDoesNotStart()
    {
        TicketSnapshot full = sampleSnapshot();
        // A move needs a target. With no empty table there is nothing to choose, and the dialog is
        // not opened.
        full.emptyTables.clear();
        Fixture f(full);
        showTicketMoveTable(&f.host, f.palette, f.controller, f.changed(), f.back());
        QVERIFY(!ModalOverlay::topmost(&f.host));
    }

    // QR orders ----------------------------------------------------------------------------

    void qrOrdersListAndRejectOnlyWhenAllowed()
    {
        Fixture f;
        FakeOrdersRepository orders;
        orders.tableOrderList = {qrOrder(1005, u"QR-1005"_s, 270, true), qrOrder(1006, u"QR-1006"_s, 60, false)};
        orders.options.allowed = true;
        orders.options.reasons = {{u"restaurant_busy"_s, u"Restoran çok yoğun"_s, false}};
        bool ended = false;
        // Named, so its captures outlive the flow.
        auto firstPress = [&]() -> QCoro::Task<void> {
            co_await showTicketQrOrders(&f.host, f.palette, f.controller, orders, f.changed(), f.back());
            ended = true;
        };
        fireAndForget(firstPress());
        // A second press while the first flow runs opens nothing more.
        fireAndForget(showTicketQrOrders(&f.host, f.palette, f.controller, orders, f.changed(), f.back()));
        // The flow counts as loading from its start, before any dialog is visible, until it has
        // ended. This is what keeps the second press from starting another one.
        QVERIFY(isTicketQrOrdersLoading(&f.host));
        QTRY_VERIFY(f.card(u"qrOrdersDialog"_s));
        // A single request and a single overlay prove that the second press did nothing.
        QCOMPARE(orders.calls, QStringList{u"table 8"_s});
        QCOMPARE(ModalOverlay::overlays(&f.host).size(), 1);
        QCOMPARE(f.in<QLabel>(u"qrOrdersDialog"_s, u"qrOrderTitle-1005"_s)->text(), u"#QR-1005 · 270,00 TL"_s);
        QCOMPARE(f.in<QLabel>(u"qrOrdersDialog"_s, u"qrOrderSubtitle-1005"_s)->text(),
                 u"15.12.2026 12:11\n2 × Türk Kahvesi, 1 × Şöbiyet"_s);
        QVERIFY(f.in<QPushButton>(u"qrOrdersDialog"_s, u"rejectQrOrder-1005"_s));
        // Order 1006 may not be rejected, so it is listed without a button.
        QVERIFY(!f.in<QPushButton>(u"qrOrdersDialog"_s, u"rejectQrOrder-1006"_s));
        screenshot(f.host, u"ticket_qr_orders_light"_s);

        // Rejecting the ticket's only content: reload, the message behind the shown one, back.
        SnackBar::showMessage(&f.host, u"Önceki mesaj"_s);
        TicketSnapshot emptied = sampleSnapshot();
        emptied.order.reset();
        emptied.items.clear();
        // Has to be in place before the rejection, since the flow reloads the ticket through
        // showTable afterwards. The reload finds no order, and that sends the screen back.
        f.repository.snapshot = emptied;
        f.in<QPushButton>(u"qrOrdersDialog"_s, u"rejectQrOrder-1005"_s)->click();
        // The type is checked together with the overlay, so the cast below can't give null for
        // another dialog that is still on top.
        QTRY_VERIFY(ModalOverlay::topmost(&f.host)
                    && qobject_cast<OrderRejectionCard *>(ModalOverlay::topmost(&f.host)->card()));
        auto *rejection = qobject_cast<OrderRejectionCard *>(ModalOverlay::topmost(&f.host)->card());
        // The reasons are fetched after the card appears. The drop-down can't be used before they
        // have arrived.
        QTRY_VERIFY(!rejection->isLoading());
        QCOMPARE(orders.calls.last(), u"options 1005"_s);
        rejection->findChild<QComboBox *>(u"rejectionReasonField"_s)->setCurrentIndex(0);
        rejection->findChild<QPlainTextEdit *>(u"rejectionNoteField"_s)->setPlainText(u"Mutfak doldu"_s);
        rejection->findChild<QPushButton *>(u"confirmOrderRejection"_s)->click();
        QTRY_COMPARE(orders.rejections.size(), 1);
        QCOMPARE(orders.calls.last(), u"reject 1005"_s);
        QCOMPARE(orders.rejections.first().reasonCode, u"restaurant_busy"_s);
        QTRY_COMPARE(f.backCount, 1);
        QCOMPARE(f.changedCount, 1);
        // The reload is the only thing asked of the tickets repository; the rejection itself goes
        // to the orders repository.
        QCOMPARE(f.repository.calls, QStringList{u"show 8"_s});
        QCOMPARE(f.shownMessage(), u"Önceki mesaj"_s);
        QCOMPARE(SnackBar::waitingCount(&f.host), 1);
        QVERIFY(!isTicketQrOrdersLoading(&f.host));
        // Set after the awaited flow returns, so the first coroutine has finished with the fixture
        // and the orders repository before both are destroyed.
        QVERIFY(ended);
    }

    void qrRejectionCancelledChangesNothing()
    {
        Fixture f;
        FakeOrdersRepository orders;
        orders.tableOrderList = {qrOrder(1005, u"QR-1005"_s, 270, true)};
        orders.options.allowed = true;
        fireAndForget(showTicketQrOrders(&f.host, f.palette, f.controller, orders, f.changed(), f.back()));
        QTRY_VERIFY(f.card(u"qrOrdersDialog"_s));
        f.in<QPushButton>(u"qrOrdersDialog"_s, u"rejectQrOrder-1005"_s)->click();
        // The rejection card replaces the list as the topmost dialog, so it is looked up under its
        // own name.
        QTRY_VERIFY(f.card(u"orderRejectionDialog"_s));
        f.in<QPushButton>(u"orderRejectionDialog"_s, u"cancelOrderRejection"_s)->click();
        // Cancelling the rejection ends the whole flow: no list comes back, no reload is made and
        // no message appears.
        QTRY_VERIFY(!isTicketQrOrdersLoading(&f.host));
        QVERIFY(!ModalOverlay::topmost(&f.host));
        QVERIFY(f.repository.calls.isEmpty());
        QCOMPARE(f.changedCount, 0);
        QVERIFY(f.shownMessage().isEmpty());
    }

    void qrOrdersEmptyListAndFailure()
    {
        Fixture f;
        FakeOrdersRepository orders;
        fireAndForget(showTicketQrOrders(&f.host, f.palette, f.controller, orders, f.changed(), f.back()));
        QTRY_VERIFY(f.card(u"qrOrdersDialog"_s));
        QCOMPARE(f.in<QLabel>(u"qrOrdersDialog"_s, u"qrOrdersEmptyText"_s)->text(),
                 u"Bu açık adisyona aktarılmış QR siparişi yok."_s);
        QCOMPARE(f.card(u"qrOrdersDialog"_s)->findChildren<QPushButton *>().size(), 1); // "Kapat" only
        f.in<QPushButton>(u"qrOrdersDialog"_s, u"closeQrOrdersButton"_s)->click();
        // Wait for the first flow to end. Until then another call for the same host would be
        // ignored, and the failure below would never be reached.
        QTRY_VERIFY(!isTicketQrOrdersLoading(&f.host));
        QVERIFY(f.shownMessage().isEmpty());
        QCOMPARE(f.changedCount, 0);

        // This detailed text must not reach the user. The flow shows its own general message
        // instead, opens no dialog and clears its loading state.
        orders.fail(u"table"_s, u"Oturum bilgisi bulunamadı. Lütfen yeniden giriş yapın."_s);
        fireAndForget(showTicketQrOrders(&f.host, f.palette, f.controller, orders, f.changed(), f.back()));
        QTRY_VERIFY(!isTicketQrOrdersLoading(&f.host));
        QCOMPARE(f.shownMessage(), u"QR siparişleri yüklenemedi. Lütfen tekrar deneyin."_s);
        QVERIFY(!ModalOverlay::topmost(&f.host));
    }

    // Demonstration mode and the dark palette ---------------------------------------------------------

    void localDialogsOnlyClose()
    {
        Fixture f;
        // Takes just a sum, with no controller and no callbacks, so confirming can do nothing but
        // close the dialog.
        showLocalTicketPayment(&f.host, f.palette, 415);
        QCOMPARE(f.in<QLabel>(u"paymentDialog"_s, u"paymentAmountText"_s)->text(), u"Ödenecek: 415,00 TL"_s);
        QCOMPARE(f.card(u"paymentDialog"_s)->width(), 420);
        f.in<QPushButton>(u"paymentDialog"_s, u"completePaymentButton"_s)->click();
        QTRY_VERIFY(!ModalOverlay::topmost(&f.host));
        showLocalTicketMoveTable(&f.host, f.palette);
        QVERIFY(f.card(u"moveTableDialog"_s));
        f.in<QPushButton>(u"moveTableDialog"_s, u"confirmMoveTableButton"_s)->click();
        QTRY_VERIFY(!ModalOverlay::topmost(&f.host));
        // The fixture's repository is not passed to these dialogs; an empty log and no message
        // confirm that nothing else was set off.
        QVERIFY(f.repository.calls.isEmpty());
        QVERIFY(f.shownMessage().isEmpty());
    }

    void darkScreenshots()
    {
        // The application's theme and the fixture's palette are set separately and must both be
        // dark, or the pictures would mix the two.
        AppTheme::dark().apply(*qApp);
        Fixture f(sampleSnapshot(), true);
        showTicketItemEditor(&f.host, f.palette, f.controller, f.controller.snapshot()->items.at(0), f.changed());
        screenshot(f.host, u"ticket_line_editor_dark"_s);
        // Each dialog is closed before the next opens, because the lookups see only the topmost
        // card and a leftover would show in the picture.
        ModalOverlay::closeTopmost(&f.host);
        showTicketPayment(&f.host, f.palette, f.controller, f.changed(), f.back());
        f.in<PaymentMethodButton>(u"paymentDialog"_s, u"paymentMethod-multinet"_s)->click();
        // Time for the tile's selection to fade in, so the picture shows its final state.
        QTest::qWait(200);
        screenshot(f.host, u"ticket_payment_dark"_s);
        ModalOverlay::closeTopmost(&f.host);
        showTicketOrderInfo(&f.host, f.palette, f.controller, f.changed());
        screenshot(f.host, u"ticket_order_info_dark"_s);
        ModalOverlay::closeTopmost(&f.host);
        showTicketMoveTable(&f.host, f.palette, f.controller, f.changed(), f.back());
        screenshot(f.host, u"ticket_move_table_dark"_s);
        ModalOverlay::closeTopmost(&f.host);
        FakeOrdersRepository orders;
        orders.tableOrderList = {qrOrder(1005, u"QR-1005"_s, 270, true), qrOrder(1006, u"QR-1006"_s, 60, false)};
        fireAndForget(showTicketQrOrders(&f.host, f.palette, f.controller, orders, f.changed(), f.back()));
        QTRY_VERIFY(f.card(u"qrOrdersDialog"_s));
        screenshot(f.host, u"ticket_qr_orders_dark"_s);
        ModalOverlay::closeTopmost(&f.host);
        // The flow refers to the local orders repository, so it has to end before this test
        // returns.
        QTRY_VERIFY(!isTicketQrOrdersLoading(&f.host));
        QVERIFY(f.repository.calls.isEmpty());
        // The theme belongs to the application, not to the fixture, so the light one set by
        // initTestCase is put back.
        AppTheme::light().apply(*qApp);
    }
};

// The test class is declared in a .cpp file, so the code that moc makes for its Q_OBJECT has to be
// included here.
VELNORA_TEST_MAIN(TestTicketDialogs)
#include "tst_ticket_dialogs.moc"
