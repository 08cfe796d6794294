/*
 * Checks the order rejection dialog end to end against a fake repository: loading and refused
 * options, field checks on send, the payload that reaches the repository, failures, closing, and
 * its look on screen. Most tests build a Dialog, which shows a host widget, opens the card on it
 * and keeps the pending task. A test then waits for the options to load, drives the fields by
 * object name, and compares visible texts or the fake's recorded calls. Closing the card settles
 * the task, with true after an accepted rejection and false after cancel or Escape. Holding the
 * fake keeps a request pending, so the loading and sending states can be inspected.
 */
#include "core/json/json_format_error.h"
#include "core/network/api_exception.h"
#include "core/widgets/modal_overlay.h"
#include "features/orders/presentation/order_rejection_dialog.h"

#include "await_result.h"
#include "fake_orders_repository.h"
#include "pixel_colours.h"
#include "pixel_counts.h"
#include "screenshot.h"
#include "test_main.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

// Text that does not parse reaches fromJson as an empty object and not as an error, so a typo in a
// row's JSON shows up only as a wrong dialog state.
RejectionOptions optionsFrom(const QByteArray &json)
{
    return RejectionOptions::fromJson(QJsonDocument::fromJson(json).object());
}

// The tests address these entries by index. Reason 0 needs a product and reason 1 does not;
// product 0 has id 42 and product 1 has id 57. Reordering them changes what many rows below mean.
const QByteArray openOptions = R"({"allowed":true,"reasons":[
    {"code":"out_of_stock","label":"Ürün tükendi","requires_product":true},
    {"code":"restaurant_busy","label":"Restoran çok yoğun","requires_product":false}],
    "products":[{"id":42,"label":"Izgara Köfte"},{"id":57,"label":"Ayran"}]})";

OrderPreview sampleOrder(const QString &platformCode = u"trendyol"_s)
{
    OrderPreview order;
    order.id = 1001;
    order.code = u"TY-4821"_s;
    // Only masa_qr gets its own display name; every other code is shown as Trendyol Go.
    order.platform = platformCode == u"masa_qr" ? u"Masa QR"_s : u"Trendyol Go"_s;
    order.platformCode = platformCode;
    return order;
}

// The dialog over a shown host, on the fake repository's options and rejection.
struct Dialog {
    // `held`: the options stay loading until the repository is released.
    explicit Dialog(const QByteArray &options = openOptions, const QString &platformCode = u"trendyol"_s,
                    bool dark = false, bool held = false)
    {
        // The host is shown before the dialog opens because isVisible() on a child is true only
        // when its window is shown too.
        host.resize(900, 760);
        host.show();
        repository.options = optionsFrom(options);
        // The hold has to be in place before the dialog opens, since opening it is what requests
        // the options.
        if (held)
            repository.hold();
        // The lambdas reach the repository through this, so a Dialog has to stay at one address
        // for as long as the task runs. The optional lets the task be created here, after the host
        // and the options are set up, and moved out later by answer().
        result.emplace(showOrderRejectionDialog(
            &host, [this] { return repository.rejectionOptions(1001); }, sampleOrder(platformCode),
            [this](OrderRejection rejection) { return repository.reject(1001, std::move(rejection)); },
            PanelPalette(dark)));
        // The card can be looked up at once because the overlay is already open when the call
        // above returns its task.
        card = qobject_cast<OrderRejectionCard *>(ModalOverlay::topmost(&host)->card());
    }

    void waitLoaded() { QTRY_VERIFY(!card->isLoading()); }
    template <typename T>
    T *find(const QString &name) const
    {
        return card->findChild<T *>(name);
    }
    // The field getters search by object name on every call, so they return null once a field is
    // gone and do not keep a stale pointer.
    QComboBox *reason() const { return find<QComboBox>(u"rejectionReasonField"_s); }
    QPlainTextEdit *note() const { return find<QPlainTextEdit>(u"rejectionNoteField"_s); }
    QPushButton *sendButton() const { return find<QPushButton>(u"confirmOrderRejection"_s); }
    // A missing label and a hidden one both give an empty string, so comparing with QString()
    // means that the user sees no such text. Visibility is taken relative to the card, which
    // leaves the host's own state out of it.
    QString shownText(const QString &name) const
    {
        auto *label = find<QLabel>(name);
        return label && label->isVisibleTo(card) ? label->text() : QString();
    }
    // Moves the task out, so it can be called once per Dialog. Something must already have closed
    // the card, or be about to, for the wait to end.
    bool answer() { return *awaitResult(std::move(*result)).value; }
    // The const_cast is there because this method is const while topmost() takes a non-const
    // widget.
    bool isOpen() const { return ModalOverlay::topmost(const_cast<QWidget *>(&host)) != nullptr; }

    // The order of these members matters: they are destroyed from the bottom up, so the task goes
    // before the repository and the host that its callbacks and overlay rely on.
    QWidget host;
    FakeOrdersRepository repository;
    std::optional<QCoro::Task<bool>> result;
    // Turns null when the card is deleted, so it must not be dereferenced after the dialog has
    // closed.
    QPointer<OrderRejectionCard> card;
};

} // namespace

// Qt Test runs each private slot as a test and calls it once per row of the slot with the same
// name plus _data. Every test builds its own host and repository, so rows share no state.
class TestOrderRejectionDialog : public QObject {
    Q_OBJECT

private slots:
    void refusedOptionsShowNoFields_data()
    {
        QTest::addColumn<QByteArray>("options");
        QTest::addColumn<QString>("text");
        QTest::newRow("not allowed with a message")
            << QByteArray(R"({"allowed":false,"message":"Migros Yemek siparişleri reddedilemez."})")
            << u"Migros Yemek siparişleri reddedilemez."_s;
        // Reasons alone do not open the form: without the allowed key the order counts as refused,
        // and the card falls back to its own text because no message came.
        QTest::newRow("allowed absent") << QByteArray(R"({"reasons":[{"code":"a","label":"A"}]})")
                                        << u"Sipariş reddedilemiyor."_s;
        // Only a JSON boolean counts as permission; the number 1 is treated like a missing key.
        QTest::newRow("allowed as 1") << QByteArray(R"({"allowed":1})") << u"Sipariş reddedilemiyor."_s;
    }
    void refusedOptionsShowNoFields()
    {
        QFETCH(QByteArray, options);
        QFETCH(QString, text);
        Dialog dialog(options);
        // Checked before the event loop gets a chance to run, so the card is still loading even
        // though the repository is not held.
        QVERIFY(dialog.find<QWidget>(u"rejectionOptionsProgress"_s)->isVisibleTo(dialog.card));
        QVERIFY(!dialog.sendButton()->isEnabled());
        dialog.waitLoaded();
        QCOMPARE(dialog.shownText(u"rejectionNotAllowed"_s), text);
        QVERIFY(!dialog.find<QWidget>(u"rejectionFields"_s)->isVisibleTo(dialog.card));
        // Sending stays disabled after loading as well, which leaves cancel as the way out in this
        // state.
        QVERIFY(!dialog.sendButton()->isEnabled());
        dialog.find<QPushButton>(u"cancelOrderRejection"_s)->click();
        QCOMPARE(dialog.answer(), false);
    }

    // While the options load, the bar runs on the screen, through the card's shadow.
    void loadingBarMovesOnScreen()
    {
        Dialog dialog(openOptions, u"trendyol"_s, false, true);
        QWidget *bar = dialog.find<QWidget>(u"rejectionOptionsProgress"_s);
        QVERIFY(bar && bar->isVisible());
        // Grabs the whole host and cuts out the bar's area, so the picture holds what the window
        // really shows there and not what the bar would paint by itself.
        auto shownBar = [&] {
            const QImage shot = grabAsShown(dialog.host);
            return shot.copy(areaInWindow(*bar, shot));
        };
        const QImage first = shownBar();
        // One later frame may equal the first, so frames are taken until one differs; a bar that
        // stands still runs into the timeout.
        QTRY_VERIFY(shownBar() != first);
        // Movement alone could come from any repaint, so some pixels must also be near the light
        // theme's accent colour. The first crop's rectangle serves for later crops because the bar
        // keeps its size.
        QTRY_VERIFY(pixelsNear(shownBar(), first.rect(), PanelPalette(false).accent()) > 0);
        QVERIFY(!saveImage(grabAsShown(dialog.host), u"order_rejection_loading"_s).isEmpty());

        dialog.repository.release();
        dialog.waitLoaded();
        QVERIFY(!bar->isVisible());
        dialog.find<QPushButton>(u"cancelOrderRejection"_s)->click();
        QCOMPARE(dialog.answer(), false);
    }

    void checksRunOnSendOnly_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("product");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QStringList>("checks"); // reason, product, note
        // An index of -1 means no choice. No product text is expected here, because a product is
        // asked for only once a reason that needs one is chosen.
        QTest::newRow("nothing chosen") << -1 << -1 << QString()
                                        << QStringList{u"Ret nedeni seçin."_s, QString(),
                                                       u"En az 3 karakter açıklama yazın."_s};
        QTest::newRow("product missing") << 0 << -1 << u"Köfte bitti"_s
                                         << QStringList{QString(), u"Eksik ürünü seçin."_s, QString()};
        // The note is measured without its outer blanks: these 8 characters count as 2, below the
        // minimum of 3. Reason 1 needs no product, so the note is the only failing check.
        QTest::newRow("two letters in blanks") << 1 << -1 << u"   ab   "_s
                                               << QStringList{QString(), QString(),
                                                              u"En az 3 karakter açıklama yazın."_s};
    }
    void checksRunOnSendOnly()
    {
        QFETCH(int, reason);
        QFETCH(int, product);
        QFETCH(QString, note);
        QFETCH(QStringList, checks);
        Dialog dialog;
        dialog.waitLoaded();
        // The reason comes first because the product box exists only while a reason that needs a
        // product is selected.
        dialog.reason()->setCurrentIndex(reason);
        if (product >= 0)
            dialog.find<QComboBox>(u"rejectionProduct-out_of_stock"_s)->setCurrentIndex(product);
        dialog.note()->setPlainText(note);
        QCOMPARE(dialog.shownText(u"rejectionNoteCheck"_s), QString()); // not while typing
        dialog.sendButton()->click();
        QCOMPARE(dialog.shownText(u"rejectionReasonCheck"_s), checks.at(0));
        QCOMPARE(dialog.shownText(u"rejectionProductCheck"_s), checks.at(1));
        QCOMPARE(dialog.shownText(u"rejectionNoteCheck"_s), checks.at(2));
        // A failed check stops the send before the repository is called; the dialog staying open
        // alone would not prove that.
        QVERIFY(!dialog.repository.calls.contains(u"reject 1001"_s));
        QVERIFY(dialog.isOpen());
    }

    // A failed check's text goes as soon as its field is filled, the others' stay until the next
    // send; a field still too short keeps its text.
    void aCheckGoesOnceItsFieldIsFilled_data()
    {
        QTest::addColumn<int>("reason");    // chosen before the send, -1: none
        QTest::addColumn<QString>("field"); // the field filled after the failed send
        QTest::addColumn<QString>("value"); // an index for a drop-down, typed text for the note
        QTest::addColumn<QStringList>("checks"); // reason, product, note, once filled
        const QString product = u"Eksik ürünü seçin."_s;
        const QString note = u"En az 3 karakter açıklama yazın."_s;
        QTest::newRow("reason chosen") << -1 << u"rejectionReasonField"_s << u"1"_s
                                       << QStringList{QString(), QString(), note};
        // Choosing reason 0 brings up an empty product box, yet its check stays silent until the
        // next send.
        QTest::newRow("reason with a product chosen") << -1 << u"rejectionReasonField"_s << u"0"_s
                                                      << QStringList{QString(), QString(), note};
        QTest::newRow("product chosen") << 0 << u"rejectionProduct-out_of_stock"_s << u"1"_s
                                        << QStringList{QString(), QString(), note};
        // Five characters are typed and three remain after trimming, which just meets the minimum.
        // The next row also types five but keeps only two, so its text stays.
        QTest::newRow("note long enough") << 0 << u"rejectionNoteField"_s << u" abc "_s
                                          << QStringList{QString(), product, QString()};
        QTest::newRow("note still short") << 0 << u"rejectionNoteField"_s << u"ab   "_s
                                          << QStringList{QString(), product, note};
    }
    void aCheckGoesOnceItsFieldIsFilled()
    {
        QFETCH(int, reason);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QStringList, checks);
        Dialog dialog;
        dialog.waitLoaded();
        dialog.reason()->setCurrentIndex(reason);
        dialog.sendButton()->click();
        // The expected texts follow from the chosen reason: -1 fails the reason check, 0 fails the
        // product check, and the note is empty in every row and so always fails.
        QCOMPARE(dialog.shownText(u"rejectionReasonCheck"_s), reason < 0 ? u"Ret nedeni seçin."_s : QString());
        QCOMPARE(dialog.shownText(u"rejectionProductCheck"_s), reason == 0 ? u"Eksik ürünü seçin."_s : QString());
        QCOMPARE(dialog.shownText(u"rejectionNoteCheck"_s), u"En az 3 karakter açıklama yazın."_s);

        // The lookup is by type as well as name, so the note's name gives null here and leads to
        // the typing branch. Keys are sent one at a time, so the check sees each intermediate text
        // as it would with a real user.
        if (auto *box = dialog.find<QComboBox>(field))
            box->setCurrentIndex(value.toInt());
        else
            QTest::keyClicks(dialog.note(), value);
        QCOMPARE(dialog.shownText(u"rejectionReasonCheck"_s), checks.at(0));
        QCOMPARE(dialog.shownText(u"rejectionProductCheck"_s), checks.at(1));
        QCOMPARE(dialog.shownText(u"rejectionNoteCheck"_s), checks.at(2));
        QVERIFY(!dialog.repository.calls.contains(u"reject 1001"_s));
        QVERIFY(dialog.isOpen());
        if (field.startsWith(u"rejectionProduct"))
            QVERIFY(!saveImage(grabAsShown(dialog.host), u"order_rejection_product_check_gone"_s).isEmpty());
    }

    void aReasonChangeStartsTheProductAnew()
    {
        Dialog dialog;
        dialog.waitLoaded();
        dialog.reason()->setCurrentIndex(0);
        QComboBox *first = dialog.find<QComboBox>(u"rejectionProduct-out_of_stock"_s);
        QVERIFY(first);
        // Two products give two entries, so there is no blank placeholder row; nothing chosen is
        // index -1 and index 0 is already a real product.
        QCOMPARE(first->count(), 2);
        first->setCurrentIndex(0);
        dialog.reason()->setCurrentIndex(1);
        QVERIFY(!dialog.find<QComboBox>(u"rejectionProduct-out_of_stock"_s));
        dialog.reason()->setCurrentIndex(0);
        // The box is looked up again because the switch to reason 1 removed the first one; the old
        // pointer must not be used from here on. Coming back to the reason must not bring back the
        // earlier choice.
        QComboBox *again = dialog.find<QComboBox>(u"rejectionProduct-out_of_stock"_s);
        QCOMPARE(again->currentIndex(), -1);
        dialog.reason()->setCurrentIndex(1);
        dialog.note()->setPlainText(u"  Mutfak çok yoğun  "_s);
        dialog.sendButton()->click();
        QCOMPARE(dialog.answer(), true);
        // Comparing the whole list proves three things at once: exactly one rejection was sent,
        // the note lost its outer blanks, and the product picked under the other reason was not
        // carried along.
        QCOMPARE(dialog.repository.rejections,
                 (QList<OrderRejection>{{u"restaurant_busy"_s, u"Mutfak çok yoğun"_s, std::nullopt}}));
    }

    void sendsTheProductAsText()
    {
        Dialog dialog;
        dialog.waitLoaded();
        dialog.reason()->setCurrentIndex(0);
        dialog.find<QComboBox>(u"rejectionProduct-out_of_stock"_s)->setCurrentIndex(0);
        // Text set from code is cut like typed text: of 1200 characters 1000 stay, and the counter
        // shows the kept length.
        dialog.note()->setPlainText(QString(1200, u'a'));
        QCOMPARE(dialog.note()->toPlainText().size(), 1000);
        QCOMPARE(dialog.find<QLabel>(u"rejectionNoteCounter"_s)->text(), u"1000/1000"_s);
        dialog.sendButton()->click();
        QCOMPARE(dialog.answer(), true);
        // The id is the number 42 in the options but text in the rejection.
        QCOMPARE(dialog.repository.rejections.first().productId, std::optional<QString>(u"42"_s));
        // The comparison is byte for byte, so it also fixes the key order, the absence of spaces
        // and the quotes around the product id.
        QCOMPARE(dialog.repository.rejections.first().toJson().toJson(),
                 QByteArray("{\"reason_code\":\"out_of_stock\",\"note\":\"") + QByteArray(1000, 'a')
                     + "\",\"product_id\":\"42\"}");
    }

    void escapeClosesExceptWhileSending()
    {
        Dialog dialog;
        dialog.waitLoaded();
        dialog.reason()->setCurrentIndex(1);
        dialog.note()->setPlainText(u"Yoğunuz"_s);
        // Held only now, after the options have loaded, so that the reject call is what stays
        // pending.
        dialog.repository.hold();
        dialog.sendButton()->click();
        QVERIFY(dialog.card->isSending());
        QCOMPARE(dialog.sendButton()->text(), u"Reddediliyor..."_s);
        QVERIFY(!dialog.sendButton()->isEnabled());
        QVERIFY(!dialog.find<QPushButton>(u"cancelOrderRejection"_s)->isEnabled());
        QVERIFY(!dialog.reason()->isEnabled() && !dialog.note()->isEnabled());
        // While the request is pending, closing would report an answer before the outcome is
        // known, so Escape has to leave the dialog open.
        QTest::keyClick(dialog.note(), Qt::Key_Escape);
        QVERIFY(dialog.isOpen());
        dialog.repository.release();
        // The ignored Escape leaves no trace: once released, the rejection still ends with true.
        QCOMPARE(dialog.answer(), true);

        // With nothing being sent, the same key closes the dialog and counts as a cancel.
        Dialog idle;
        idle.waitLoaded();
        QTest::keyClick(idle.note(), Qt::Key_Escape);
        QCOMPARE(idle.answer(), false);
    }

    void failuresShowInside_data()
    {
        QTest::addColumn<bool>("serverMessage");
        QTest::addColumn<QString>("loadText");
        QTest::addColumn<QString>("sendText");
        // An ApiException's own text is shown to the user as it is. In the next row the
        // exception's text stays hidden, and a fixed sentence for the failed step appears in its
        // place.
        QTest::newRow("server messages") << true << u"Sipariş bulunamadı."_s << u"Eksik ürünü seçin."_s;
        QTest::newRow("other failures") << false << u"Ret seçenekleri yüklenemedi."_s
                                        << u"Ret işlemi tamamlanamadı. Siparişin güncel durumunu kontrol edin."_s;
    }
    void failuresShowInside()
    {
        QFETCH(bool, serverMessage);
        QFETCH(QString, loadText);
        QFETCH(QString, sendText);
        auto failure = [serverMessage](const QString &text) {
            return serverMessage ? std::make_exception_ptr(ApiException(text, 422))
                                 : std::make_exception_ptr(JsonFormatError("bad shape"));
        };
        // Dialog is not used here because it requests the options in its constructor, which leaves
        // no moment to register a failure first.
        QWidget host;
        host.resize(900, 760);
        host.show();
        FakeOrdersRepository repository;
        repository.options = optionsFrom(openOptions);
        // Failures are keyed by the step they hit: options for loading and reject for sending.
        repository.failures.insert(u"options"_s, failure(loadText));
        auto result = showOrderRejectionDialog(
            &host, [&] { return repository.rejectionOptions(1001); }, sampleOrder(),
            [&](OrderRejection r) { return repository.reject(1001, std::move(r)); });
        auto *card = qobject_cast<OrderRejectionCard *>(ModalOverlay::topmost(&host)->card());
        QTRY_VERIFY(!card->isLoading());
        QCOMPARE(card->findChild<QLabel *>(u"rejectionError"_s)->text(), loadText);
        auto *retry = card->findChild<QPushButton *>(u"retryRejectionOptions"_s);
        QVERIFY(retry->isVisibleTo(card));
        // Cleared before the click, or the second load would fail in the same way.
        repository.failures.clear();
        retry->click();
        // Waits for the options and not for the end of loading, since a failed load ends loading
        // too.
        QTRY_VERIFY(card->options().has_value());
        QVERIFY(!retry->isVisibleTo(card));
        QVERIFY(!card->findChild<QLabel *>(u"rejectionError"_s)->isVisibleTo(card));

        repository.failures.insert(u"reject"_s, failure(sendText));
        card->findChild<QComboBox *>(u"rejectionReasonField"_s)->setCurrentIndex(1);
        card->findChild<QPlainTextEdit *>(u"rejectionNoteField"_s)->setPlainText(u"Yoğunuz"_s);
        card->findChild<QPushButton *>(u"confirmOrderRejection"_s)->click();
        QTRY_VERIFY(!card->isSending());
        QCOMPARE(card->findChild<QLabel *>(u"rejectionError"_s)->text(), sendText);
        // A failed send keeps the dialog open with the chosen reason and an enabled send button,
        // so the user can try again without filling in the form anew.
        QVERIFY(ModalOverlay::topmost(&host));
        QCOMPARE(card->findChild<QComboBox *>(u"rejectionReasonField"_s)->currentIndex(), 1);
        QVERIFY(card->findChild<QPushButton *>(u"confirmOrderRejection"_s)->isEnabled());
        card->findChild<QPushButton *>(u"cancelOrderRejection"_s)->click();
        QCOMPARE(*awaitResult(std::move(result)).value, false);
    }

    // The open list of reasons lies on the card's colour from edge to edge in both themes: no
    // band of another colour above, below or between its rows.
    void theReasonListIsOneColour_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void theReasonListIsOneColour()
    {
        QFETCH(bool, dark);
        Dialog dialog(openOptions, u"trendyol"_s, dark);
        dialog.waitLoaded();
        // The popup is opened only once the host is really on screen, since it is a window of its
        // own placed relative to the host.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog.host));
        QComboBox *reason = dialog.reason();
        reason->showPopup();
        // The view sits inside the popup's top-level window; grabbing that window includes the
        // margins around the rows, where a stray band would show.
        QWidget *list = reason->view()->window();
        QTRY_VERIFY(list->isVisible());
        // Grabbed before hidePopup(), and saved before the loop below, so a failing line still
        // leaves a picture to look at.
        const QImage shown = grabAsShown(*list);
        reason->hidePopup();
        QVERIFY(!shown.isNull());
        saveImage(shown, dark ? u"order_rejection_reasons_dark"_s : u"order_rejection_reasons_light"_s);
        const QColor surface = PanelPalette(dark).surface();
        // Inside the list's 1-pixel frame every line is mostly the card's colour (or the row under
        // the pointer's hover tint, which is close to it).
        for (int y = 1; y < shown.height() - 1; ++y) {
            const QColor line = groundColour(shown, QRect(1, y, shown.width() - 2, 1));
            QVERIFY2(contrastRatio(line, surface) < 1.5,
                     qPrintable(u"line %1 of %2 is %3, the card %4"_s.arg(y).arg(shown.height()).arg(line.name(),
                                                                                             surface.name())));
        }
    }

    // Nothing here waits for an answer; the dialogs are still open when their Dialog is destroyed.
    // The inner block ends the first one before the second is built.
    void screenshots()
    {
        {
            Dialog loading;
            loading.repository.hold();
            QVERIFY(!saveScreenshot(loading.host, 900, u"order_rejection_loading"_s).isEmpty());
            loading.repository.release();
            loading.waitLoaded();
            loading.reason()->setCurrentIndex(0);
            loading.find<QComboBox>(u"rejectionProduct-out_of_stock"_s)->setCurrentIndex(0);
            loading.note()->setPlainText(u"Izgara köfte için kıyma kalmadı, üzgünüz."_s);
            QVERIFY(!saveScreenshot(loading.host, 900, u"order_rejection_product"_s).isEmpty());
        }
        Dialog refused(R"({"allowed":false,"message":"Migros Yemek siparişleri hazırlanmaya başlandıktan sonra reddedilemez."})",
                       u"masa_qr"_s);
        refused.waitLoaded();
        QVERIFY(!saveScreenshot(refused.host, 900, u"order_rejection_not_allowed"_s).isEmpty());
    }
};

// The include below it is needed because a class with Q_OBJECT is defined in this .cpp; the name
// must follow the source file's name, so renaming one means changing the other.
VELNORA_TEST_MAIN(TestOrderRejectionDialog)
#include "tst_order_rejection_dialog.moc"
