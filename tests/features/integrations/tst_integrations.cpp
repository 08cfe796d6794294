#include "auth_flow_fixture.h"
#include "screenshot.h"

#include "core/json/json_format_error.h"
#include "core/network/api_exception.h"
#include "features/integrations/data/integrations_api_service.h"
#include "features/integrations/data/remote_integrations_repository.h"
#include "features/integrations/presentation/integration_view_model.h"
#include "features/integrations/presentation/integrations_controller.h"
#include "features/integrations/presentation/integrations_page.h"
#include "core/network/network_image_loader.h"
#include "core/theme/app_theme.h"
#include "core/widgets/error_retry_view.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/network_image.h"
#include "core/widgets/snack_bar.h"
#include "test_main.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <QCoroTimer>
#include <QTimer>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

// A real wait of 5 ms, so that an operation is still unfinished when its call returns. Without it
// the saving and testing states would be over before a test could look at them.
QCoro::Task<void> shortPause()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(5);
    co_await timer;
}

// Fills in just the id, the code and the name; flags, dates and identifiers keep their defaults
// until the caller sets them.
IntegrationRecord record(int id, const QString &code, const QString &name = QStringLiteral("Lezzet"))
{
    IntegrationRecord value;
    value.id = id;
    value.platformCode = code;
    value.restaurantName = name;
    return value;
}

// A repository whose answers come after a real suspension; `serverList` is what a list reads.
class FakeIntegrationsRepository : public IntegrationsRepository {
public:
    // Stands for the server's stored data. The other operations do not touch it, so a controller
    // whose items follow an operation has used the answer, and one whose items equal serverList
    // has read the list again.
    QList<IntegrationRecord> serverList;
    // Stays set until the test clears it, and comes before failPlain when both are set. list()
    // looks at neither, so the list can still be read after a refused operation.
    std::optional<ApiException> failWith;
    // An answer that arrives but cannot be read: JsonFormatError in place of ApiException, which
    // the controller treats differently.
    bool failPlain = false;
    // A success that carries a message but no record.
    bool answerWithoutIntegration = false;
    // Counted on entry, before the pause, so a refused or repeated read shows as a plain number.
    int lists = 0;
    int tests = 0;

    // serverList is read after the pause, so the answer shows the data as it stands when the
    // request ends.
    QCoro::Task<QList<IntegrationRecord>> list() override
    {
        ++lists;
        co_await shortPause();
        QList<IntegrationRecord> copy = serverList; // QCoro moves from a returned lvalue
        co_return copy;
    }
    // A created record gets the fixed id 50 and echoes the code and name from the input.
    QCoro::Task<IntegrationResult> create(IntegrationInput input) override
    {
        co_return co_await answer(record(50, input.platformCode, input.restaurantName));
    }
    // Echoes the input under the id that was asked for.
    QCoro::Task<IntegrationResult> update(int id, IntegrationInput input) override
    {
        co_return co_await answer(record(id, input.platformCode, input.restaurantName));
    }
    // There is no answer to hand back, so success is simply the absence of an exception.
    QCoro::Task<void> remove(int) override
    {
        co_await shortPause();
        fail();
    }
    // Answers with a new, connected getir record whatever code the id has in serverList. The count
    // goes up before the suspension, so a test can see that the call has begun.
    QCoro::Task<IntegrationResult> test(int id) override
    {
        ++tests;
        IntegrationRecord tested = record(id, QStringLiteral("getir"));
        tested.isConnected = true;
        co_return co_await answer(tested);
    }
    // The answer is not pending, since that flag keeps its default, and it carries the chain code
    // that was passed in.
    QCoro::Task<IntegrationResult> approve(int id, QString chainCode) override
    {
        IntegrationRecord approved = record(id, QStringLiteral("yemeksepeti"));
        approved.chainCode = chainCode;
        co_return co_await answer(approved);
    }

private:
    // Called after the pause, so a failure comes out of the event loop as a server's refusal
    // would. The exception is thrown as a copy, which leaves failWith in place for the next call.
    void fail() const
    {
        if (failWith)
            throw *failWith;
        if (failPlain)
            throw JsonFormatError("bad shape");
    }
    // Takes the record by value, so the coroutine has its own copy across the pause. Failure is
    // decided before a result is built, which keeps a refusal from carrying a record.
    QCoro::Task<IntegrationResult> answer(IntegrationRecord value)
    {
        co_await shortPause();
        fail();
        IntegrationResult result;
        result.message = QStringLiteral("Tamam.");
        if (!answerWithoutIntegration)
            result.integration = value;
        co_return result;
    }
};

// Signed in over the stand-in with the integrations feature on top.
struct IntegrationsFlow : AuthFlow {
    // The base is built first, so the client and the signed-in session's repository exist when the
    // members here take them. The member called repository hides the base's one of the same name,
    // hence the AuthFlow:: prefix.
    IntegrationsFlow() : api(*client), repository(api, *AuthFlow::repository)
    {
        // Awaited inside the constructor, so a test has its session as soon as the flow exists.
        VELNORA_AWAIT(AuthFlow::repository->login(ayse().email, ayse().password, true));
    }

    // Declared before repository, which is built from it.
    IntegrationsApiService api;
    RemoteIntegrationsRepository repository;
};

// The first item with this code, or null when there is none. The pointer leads into the
// controller's own list, so callers copy the id or the record at once and do not hold it across a
// change of the list.
const IntegrationRecord *byCode(const IntegrationsController &controller, const QString &code)
{
    for (const IntegrationRecord &each : controller.items()) {
        if (each.platformCode == code)
            return &each;
    }
    return nullptr;
}

// Sets the two fields every platform shares; identifiers and secrets stay empty until a test fills
// them in.
IntegrationInput input(const QString &code, const QString &name)
{
    IntegrationInput value;
    value.platformCode = code;
    value.restaurantName = name;
    return value;
}

// Four cards in four states: 1 is active and connected, 2 is a pending Yemeksepeti request with a
// chain code, 3 is pending without being Yemeksepeti, and 5 has a code the panel does not know and
// is shown as Masa Siparişleri. Tests refer to them by these ids.
QList<IntegrationRecord> sampleRecords()
{
    IntegrationRecord trendyol = record(1, u"trendyol"_s, u"Lezzet Durağı Kadıköy"_s);
    trendyol.isActive = trendyol.isConnected = true;
    trendyol.lastCheckAt = u"2026-08-22 23:48:00"_s;
    trendyol.externalId = u"784512"_s;
    trendyol.externalIdLabel = u"Supplier ID"_s;
    IntegrationRecord yemeksepeti = record(2, u"yemeksepeti"_s, u"Lezzet Durağı Moda"_s);
    yemeksepeti.isPending = true;
    yemeksepeti.chainCode = u"LZD-CHAIN-2291"_s;
    yemeksepeti.externalId = u"v7k2-moda"_s;
    IntegrationRecord getir = record(3, u"getir"_s, u"Lezzet Durağı Kadıköy"_s);
    getir.isActive = true;
    getir.isPending = true; // a pending card of another platform runs a plain test
    // An all-zero date counts as never checked and is shown as "Henüz test edilmedi".
    getir.lastCheckAt = u"0000-00-00 00:00:00"_s;
    IntegrationRecord migros = record(5, u"migros"_s, u"Lezzet Durağı Migros"_s);
    return {trendyol, yemeksepeti, getir, migros};
}

// A window holding the page as the dashboard would.
struct PageWindow {
    PageWindow(IntegrationsController *controller, int width, QUrl apiBase = QUrl(u"http://127.0.0.1:9/velnora/v1"_s),
               bool dark = false)
    {
        // The style rule selects by this name, so the background colour applies to the window
        // alone and is not inherited by the widgets in it.
        window.setObjectName(u"integrationsWindow"_s);
        window.setStyleSheet(u"#integrationsWindow { background: %1; }"_s.arg(PanelPalette(dark).background().name()));
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(24, 24, 24, 24);
        page = new IntegrationsPage(PanelPalette(dark), controller, &images, std::move(apiBase), &window);
        layout->addWidget(page);
        window.resize(width, 820);
        window.show();
        // Lets the pending show and layout events run, so that visibility and positions can be
        // read right after construction.
        QCoreApplication::processEvents();
    }

    // Returns null when there is no such widget; several tests rely on that to show that a card or
    // button is absent.
    template <typename W = QWidget>
    W *find(const QString &name) const
    {
        return window.findChild<W *>(name);
    }
    // For the prefix "integrationTest-" and id 3 this finds "integrationTest-3".
    QPushButton *button(const QString &prefix, int id) const { return find<QPushButton>(prefix + QString::number(id)); }
    // The card of the topmost overlay, or null when no dialog is open, so a test can wait for
    // opening and closing alike. The cast is needed because topmost() takes a non-const widget and
    // this method is const.
    QWidget *dialog() const
    {
        ModalOverlay *overlay = ModalOverlay::topmost(const_cast<QWidget *>(&window));
        return overlay ? overlay->card() : nullptr;
    }
    // An empty string stands for no message, which lets a test poll for a text before the snack
    // bar exists.
    QString snack() const
    {
        SnackBar *shown = SnackBar::shown(page);
        return shown ? shown->message() : QString();
    }

    // The page keeps a pointer to the loader. Declared above window, it is destroyed after the
    // window and the page in it.
    NetworkImageLoader images;
    QWidget window;
    // Owned by window through its parent, so it is not deleted here.
    IntegrationsPage *page = nullptr;
};

// The editor opened on its own, for the checks of its fields.
struct Editor {
    // Without an item the dialog creates a new integration, with one it edits that integration.
    // The dialog writes into draft, which the tests read after saving.
    explicit Editor(std::optional<IntegrationItem> item = std::nullopt)
    {
        window.resize(900, 800);
        window.show();
        overlay = IntegrationsPage::openEditor(&window, item, PanelPalette(false), draft);
        QCoreApplication::processEvents();
    }
    // A dialog that a test left open is answered with nothing before the window goes. The QPointer
    // is null if the overlay has already been deleted.
    ~Editor()
    {
        if (overlay && !overlay->isAnswered())
            overlay->finish(std::nullopt);
    }
    // Gives null for a name the dialog does not have. set() uses the result directly, so a name in
    // a data row has to be exact.
    QLineEdit *field(const QString &name) const { return overlay->card()->findChild<QLineEdit *>(name); }
    void set(const QString &name, const QString &text) const { field(name)->setText(text); }
    // Only a new integration offers these chips; the platform of an existing one is fixed.
    void choose(const QString &platform) const
    {
        overlay->card()->findChild<QPushButton *>(u"integrationPlatform-"_s + platform)->click();
    }
    // Returns whether the dialog was accepted. A refused save leaves the overlay unanswered, so
    // the same editor can be corrected and saved again.
    bool save() const
    {
        overlay->card()->findChild<QPushButton *>(u"saveIntegrationButton"_s)->click();
        return overlay && overlay->isAnswered();
    }

    QWidget window;
    // Created before the constructor's body opens the dialog, and shared with it, so the values
    // stay readable once the dialog has closed.
    std::shared_ptr<IntegrationDraft> draft = std::make_shared<IntegrationDraft>();
    // A QPointer turns null when the overlay is deleted, which the destructor and save() check
    // for.
    QPointer<ModalOverlay> overlay;
};

} // namespace

// Each slot builds its own repository, controller and window, so the tests can run alone or in
// another order.
class TestIntegrations : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AppTheme::light().apply(*qApp); }

    // Seconds and fractions are cut off, and a time without an offset is shown as it stands. With
    // an offset the UTC time is shown: 07:03 at +03:00 becomes 04:03. A text that is not a date is
    // passed through unchanged, so nothing the server sent is lost.
    void showsTheLastCheck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("blank between") << u"2026-08-22 23:48:00"_s << u"22.08.2026 23:48"_s;
        QTest::newRow("T and fraction") << u"2026-01-05T07:03:09.250"_s << u"05.01.2026 07:03"_s;
        QTest::newRow("UTC designator") << u"2026-01-05T07:03:00Z"_s << u"05.01.2026 07:03"_s;
        QTest::newRow("offset: by UTC") << u"2026-01-05T07:03:00+03:00"_s << u"05.01.2026 04:03"_s;
        QTest::newRow("zeros") << u"0000-00-00 00:00:00"_s << u"Henüz test edilmedi"_s;
        QTest::newRow("blank") << u"   "_s << u"Henüz test edilmedi"_s;
        QTest::newRow("unparsable") << u"dün akşam"_s << u"dün akşam"_s;
    }
    void showsTheLastCheck()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(displayIntegrationDate(text), shown);
    }

    // Rows combine the three flags and an identifier and give the expected status line, badge and
    // meta entries.
    void describesACard_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("statusLine");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QStringList>("meta");
        const QString notVerified = u"Ayarlar kayıtlı fakat bağlantı doğrulanmamış."_s;
        // Pending comes first: active and connected are set as well, yet all texts speak of the
        // waiting request. The identifier adds a fourth meta entry under the platform's own
        // caption.
        QTest::newRow("pending") << u"yemeksepeti"_s << true << true << true << u"v7"_s
                                 << u"Yemeksepeti talebi oluşturuldu, değerlendirme bekleniyor."_s << u"Talep Bekliyor"_s
                                 << QStringList{u"Platform=Yemeksepeti"_s, u"Durum=Talep bekliyor"_s,
                                                u"Son kontrol=Henüz test edilmedi"_s, u"Şube Vendor ID=v7"_s};
        // An empty identifier leaves out its meta entry, so three entries remain instead of four.
        QTest::newRow("connected") << u"trendyol"_s << true << true << false << QString() << u"Bağlantı başarılı."_s
                                   << u"Aktif"_s
                                   << QStringList{u"Platform=Trendyol Go"_s, u"Durum=Bağlantı başarılı"_s,
                                                  u"Son kontrol=Henüz test edilmedi"_s};
        // Being active is not enough for the active badge; without a connection it says "Bağlı
        // Değil" and the status line asks for a check of the link.
        QTest::newRow("active, not connected") << u"getir"_s << true << false << false << QString() << notVerified
                                               << u"Bağlı Değil"_s
                                               << QStringList{u"Platform=Getir"_s, u"Durum=Bağlantı bekliyor"_s,
                                                              u"Son kontrol=Henüz test edilmedi"_s};
        // The badge looks at the connected flag before the active one.
        QTest::newRow("connected, inactive") << u"getir"_s << false << true << false << QString()
                                             << u"Entegrasyon henüz aktif değil."_s << u"Aktif"_s
                                             << QStringList{u"Platform=Getir"_s, u"Durum=Pasif"_s,
                                                            u"Son kontrol=Henüz test edilmedi"_s};
        // A code the panel does not know takes Masa's platform name and Masa's caption for the
        // identifier.
        QTest::newRow("unknown code: Masa") << u"migros"_s << false << false << false << u"M-1"_s
                                            << u"Entegrasyon henüz aktif değil."_s << u"Pasif"_s
                                            << QStringList{u"Platform=Masa Siparişleri"_s, u"Durum=Pasif"_s,
                                                           u"Son kontrol=Henüz test edilmedi"_s,
                                                           u"Restoran Kodu=M-1"_s};
    }
    // QTEST compares a value with the column of that name in the current row, so the three
    // expected columns need no QFETCH.
    void describesACard()
    {
        QFETCH(QString, code);
        QFETCH(bool, active);
        QFETCH(bool, connected);
        QFETCH(bool, pending);
        QFETCH(QString, identifier);
        IntegrationRecord source = record(7, code);
        source.isActive = active;
        source.isConnected = connected;
        source.isPending = pending;
        source.externalId = identifier;
        const IntegrationItem item = IntegrationItem::fromRecord(source);
        QTEST(item.statusLine(), "statusLine");
        QTEST(item.badgeText(), "badge");
        // Caption and value are joined as "Durum=Pasif", which turns the pairs into a plain string
        // list and makes the order part of the comparison.
        QStringList meta;
        for (const auto &[caption, value] : item.metaItems())
            meta.append(caption + u'=' + value);
        QTEST(meta, "meta");
    }

    // A caption sent by the server replaces the platform's own one, and the identifier remains the
    // last entry.
    void aServerCaptionNamesTheIdentifier()
    {
        IntegrationRecord source = record(7, u"trendyol"_s);
        source.externalId = u"784512"_s;
        source.externalIdLabel = u"Tedarikçi No"_s;
        QCOMPARE(IntegrationItem::fromRecord(source).metaItems().last(),
                 std::make_pair(u"Tedarikçi No"_s, u"784512"_s));
    }

    // Each false row lacks one required field. A secret made of blanks counts as missing, and the
    // name and identifier are required next to the platform's own secrets. Yemeksepeti asks for no
    // secret at all.
    void theEditorAsksForThePlatformsFields_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QStringList>("filled"); // field=value
        QTest::addColumn<bool>("saves");
        const QString name = u"integrationRestaurantField=Kadıköy"_s;
        const QString id = u"integrationExternalIdField=ID-1"_s;
        QTest::newRow("trendyol complete")
            << u"trendyol"_s
            << QStringList{name, id, u"integrationApiKeyField=k"_s, u"integrationApiSecretField=s"_s} << true;
        QTest::newRow("trendyol without API Secret")
            << u"trendyol"_s << QStringList{name, id, u"integrationApiKeyField=k"_s} << false;
        QTest::newRow("trendyol secret only blanks")
            << u"trendyol"_s
            << QStringList{name, id, u"integrationApiKeyField=k"_s, u"integrationApiSecretField=   "_s} << false;
        QTest::newRow("trendyol without name")
            << u"trendyol"_s
            << QStringList{id, u"integrationApiKeyField=k"_s, u"integrationApiSecretField=s"_s} << false;
        QTest::newRow("getir without secret") << u"getir"_s << QStringList{name, id} << false;
        QTest::newRow("getir complete")
            << u"getir"_s << QStringList{name, id, u"integrationRestaurantSecretField=r"_s} << true;
        QTest::newRow("yemeksepeti without identifier") << u"yemeksepeti"_s << QStringList{name} << false;
        QTest::newRow("yemeksepeti complete") << u"yemeksepeti"_s << QStringList{name, id} << true;
    }
    void theEditorAsksForThePlatformsFields()
    {
        QFETCH(QString, platform);
        QFETCH(QStringList, filled);
        QFETCH(bool, saves);
        Editor editor;
        QCOMPARE(editor.overlay->card()->objectName(), u"integrationEditorDialog"_s);
        // Must come before the fields are filled, because a chip switch clears the identifier and
        // the secrets.
        editor.choose(platform);
        for (const QString &entry : filled)
            editor.set(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        QCOMPARE(editor.save(), saves);
        // Asked relative to the card: after an accepted save the overlay is already answered, and
        // a plain isVisible() could then be false for every field.
        QCOMPARE(editor.field(u"integrationApiKeyField"_s)->isVisibleTo(editor.overlay->card()),
                 platform == u"trendyol"_s);
        QCOMPARE(editor.field(u"integrationRestaurantSecretField"_s)->isVisibleTo(editor.overlay->card()),
                 platform == u"getir"_s);
        // Checked for every platform, because the field exists even while it is hidden.
        QCOMPARE(editor.field(u"integrationApiKeyField"_s)->echoMode(), QLineEdit::Password);
    }

    // Switching the chip clears the identifier and every secret: a Trendyol key never goes with Getir.
    void aChipSwitchForgetsTheOtherPlatformsSecrets()
    {
        // A new editor starts on Trendyol, so the key typed before the switch belongs to that
        // platform.
        Editor editor;
        editor.set(u"integrationRestaurantField"_s, u"Kadıköy"_s);
        editor.set(u"integrationExternalIdField"_s, u"99001"_s);
        editor.set(u"integrationApiKeyField"_s, u"trendyol-key"_s);
        editor.choose(u"getir"_s);
        // The restaurant name is common to all platforms and survives the switch.
        QCOMPARE(editor.field(u"integrationRestaurantField"_s)->text(), u"Kadıköy"_s);
        QVERIFY(editor.field(u"integrationExternalIdField"_s)->text().isEmpty());
        QVERIFY(editor.field(u"integrationApiKeyField"_s)->text().isEmpty());
        editor.set(u"integrationExternalIdField"_s, u"g-1"_s);
        editor.set(u"integrationRestaurantSecretField"_s, u"getir-secret"_s);
        QVERIFY(editor.save());
        // The one identifier field fills restaurant_id for Getir, and the keys of the other
        // platforms are sent as empty strings. Nothing of "99001" or "trendyol-key" is left.
        QCOMPARE(editor.draft->toInput().toJson().toJson(),
                 QByteArray(R"({"platform_code":"getir","restaurant_name":"Kadıköy","supplier_id":"","api_key":"",)"
                            R"("api_secret":"","restaurant_id":"g-1","restaurant_secret":"getir-secret",)"
                            R"("branch_vendor_id":""})"));
    }

    void anEditSavesWithTheSecretsLeftEmpty_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("trendyol") << u"trendyol"_s;
        QTest::newRow("masa qr needs its code too") << u"masa_qr"_s;
    }
    // In an edit an empty secret means "keep the stored one", so it must not stop the save. The
    // identifier gets no such exception.
    void anEditSavesWithTheSecretsLeftEmpty()
    {
        QFETCH(QString, code);
        IntegrationRecord source = record(1, code, u"Lezzet Durağı Kadıköy"_s);
        source.externalId = u"784512"_s;
        Editor editor(IntegrationItem::fromRecord(source));
        // No chips in an edit: an existing integration cannot move to another platform.
        QVERIFY(!editor.overlay->card()->findChild<QPushButton *>(u"integrationPlatform-trendyol"_s));
        QCOMPARE(editor.field(u"integrationRestaurantField"_s)->text(), u"Lezzet Durağı Kadıköy"_s);
        // Only Trendyol's fields include the API key, so its hint is checked for that row alone.
        if (code == u"trendyol"_s) {
            QCOMPARE(editor.field(u"integrationApiKeyField"_s)->placeholderText(), u"Değiştirmemek için boş bırakın"_s);
            QVERIFY(editor.field(u"integrationApiKeyField"_s)->text().isEmpty());
        }
        // Blanks count as empty, and the refused save leaves the dialog open for the corrected
        // value.
        editor.set(u"integrationExternalIdField"_s, u"  "_s);
        QVERIFY(!editor.save());
        editor.set(u"integrationExternalIdField"_s, u"784513"_s);
        QVERIFY(editor.save());
        // The record's own code is passed in, so the body names the integration's stored code and
        // not one derived from the chosen platform.
        const IntegrationInput input = editor.draft->toInput(source.platformCode);
        QCOMPARE(input.platformCode, code);
        QVERIFY(input.apiKey.isEmpty() && input.apiSecret.isEmpty() && input.restaurantSecret.isEmpty());
    }

    // Loads before the page is built, so the cards come from a controller that already has its
    // items.
    void showsTheCards()
    {
        FakeIntegrationsRepository repository;
        repository.serverList = sampleRecords();
        IntegrationsController controller(repository);
        awaitResult(controller.load());
        PageWindow shown(&controller, 1300);
        for (int id : {1, 2, 3, 5})
            QVERIFY(shown.find(u"integrationCard-"_s + QString::number(id)));
        // An unknown code is a Masa card: no test button.
        QVERIFY(!shown.button(u"integrationTest-"_s, 5));
        // Meta entries are numbered by card and position: 5-0 is the first entry, the platform, of
        // card 5.
        QCOMPARE(shown.find(u"integrationMeta-5-0"_s)->findChild<QLabel *>(u"integrationMetaValue"_s)->text(),
                 u"Masa Siparişleri"_s);
        // Index 3 is the identifier's entry. Card 1 has an identifier; card 3 has none and stops
        // at index 2.
        QVERIFY(shown.find(u"integrationMeta-1-3"_s));
        QVERIFY(!shown.find(u"integrationMeta-3-3"_s));
        // For a pending Yemeksepeti request the test button becomes the approval button, and the
        // settings button speaks of the request as well.
        QCOMPARE(shown.button(u"integrationTest-"_s, 2)->text(), u"Talebi Onayla"_s);
        QCOMPARE(shown.button(u"integrationSettings-"_s, 2)->text(), u"Talebi Düzenle"_s);
        QCOMPARE(shown.button(u"integrationSettings-"_s, 1)->text(), u"Ayarlar"_s);
        // Card 5 is neither active nor pending, so the button that opens its settings invites to
        // activate it.
        QCOMPARE(shown.button(u"integrationSettings-"_s, 5)->text(), u"Aktifleştir"_s);
        QCOMPARE(shown.find<QLabel>(u"integrationLastCheck-1"_s)->text(), u"Son kontrol: 22.08.2026 23:48"_s);
        // The badge follows the pending flag on any platform, although only Yemeksepeti has an
        // approval.
        QCOMPARE(shown.find<QLabel>(u"integrationBadge-3"_s)->text(), u"Talep Bekliyor"_s);
        QCOMPARE(shown.find<QPushButton>(u"deleteIntegration-1"_s)->toolTip(), u"Entegrasyonu sil"_s);

        // A running create disables the add button.
        auto creating = controller.save(input(u"getir"_s, u"Yeni"_s));
        // The create has run up to the fake's first pause and is still open, so the button has to
        // be disabled without any event being handled.
        QVERIFY(!shown.find<QPushButton>(u"addIntegrationButton"_s)->isEnabled());
        awaitResult(std::move(creating));
        QVERIFY(shown.find<QPushButton>(u"addIntegrationButton"_s)->isEnabled());

        // Wide: the logo beside the content; narrow: above it.
        auto below = [&](int id) {
            // Returns true when the logo's lower edge is at or above the title's upper edge. Both
            // are mapped to the window because their own coordinates are relative to their
            // parents.
            QWidget *logo = shown.find(u"integrationLogo-"_s + QString::number(id));
            QWidget *title = shown.find(u"integrationTitle-"_s + QString::number(id));
            return logo->mapTo(&shown.window, QPoint()).y() + logo->height() <= title->mapTo(&shown.window, QPoint()).y();
        };
        QVERIFY(!below(1));
        // The new arrangement follows from resize and layout events, hence the polling.
        shown.window.resize(650, 820);
        QTRY_VERIFY(below(1));
    }

    // The page has three faces here: an empty hint for a load without items, the error view for a
    // failed load without items, and the cards whenever there are some, even next to an error.
    void anErrorShowsOnlyWithoutCards()
    {
        FakeIntegrationsRepository repository;
        IntegrationsController controller(repository);
        awaitResult(controller.load());
        PageWindow shown(&controller, 1300);
        QVERIFY(shown.find(u"integrationsEmpty"_s)->isVisible());
        QCOMPARE(shown.find<QLabel>(u"integrationsEmpty"_s)->text(), u"Platform bulunamadı."_s);

        // The fake's list() ignores failWith, so a list that fails needs an override of its own.
        struct Failing : FakeIntegrationsRepository {
            QCoro::Task<QList<IntegrationRecord>> list() override
            {
                co_await shortPause();
                throw ApiException(u"Sunucuya ulaşılamadı."_s, std::nullopt, true);
            }
        } failing;
        IntegrationsController failed(failing);
        awaitResult(failed.load());
        // The page changes over to a controller that has already failed; it has to show that state
        // without a new notification.
        shown.page->setController(&failed);
        // Kept for the later check, which asks the same view to be hidden again.
        auto *error = shown.page->findChild<ErrorRetryView *>();
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), u"Sunucuya ulaşılamadı."_s);

        // Cards and an error: the cards.
        repository.serverList = sampleRecords();
        awaitResult(controller.load());
        repository.failWith = ApiException(u"Geçersiz."_s, 422);
        // The refused test sets the error and reads the list again, so this controller ends with
        // cards and an error at once.
        awaitResult(controller.testConnection(1));
        QVERIFY(controller.errorMessage());
        // Also takes the page off the failed controller, which is declared after the window and
        // therefore destroyed before it.
        shown.page->setController(&controller);
        QVERIFY(!error->isVisible());
        QTRY_VERIFY(shown.find(u"integrationCard-1"_s)->isVisible());
    }

    // The button acts once: a second press while the test runs is not a second test, nor a
    // failure shown for one.
    void aSecondTestPressWhileTestingIsIgnored()
    {
        FakeIntegrationsRepository repository;
        repository.serverList = sampleRecords();
        IntegrationsController controller(repository);
        awaitResult(controller.load());
        PageWindow shown(&controller, 1300);
        // Card 3 is pending, but as a Getir card it runs a plain test and opens no approval
        // dialog.
        shown.button(u"integrationTest-"_s, 3)->click();
        // The count goes up before the fake's pause, so this can be met while the first test is
        // still suspended; the second press then falls into that time.
        QTRY_COMPARE(repository.tests, 1);
        QStringList messages;
        // A zero timer fires on each turn of the event loop and records every change of the
        // message. A failure text that is soon replaced by the success would be missed by a check
        // at the end.
        QTimer watch;
        connect(&watch, &QTimer::timeout, &watch, [&] {
            if (!shown.snack().isEmpty() && (messages.isEmpty() || messages.last() != shown.snack()))
                messages << shown.snack();
        });
        watch.start(0);
        shown.button(u"integrationTest-"_s, 3)->click();
        // Waits for the first test's own message; the ignored press has to add none.
        QTRY_COMPARE(shown.snack(), u"Tamam."_s);
        QVERIFY2(!messages.contains(u"Bağlantı kurulamadı."_s), qPrintable(messages.join(u", "_s)));
        QCOMPARE(repository.tests, 1);
    }

    // A test on a lower card changes that card: the list stays where it was, the card in view.
    void aChangedCardKeepsTheListWhereItWas_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1300;
        QTest::newRow("narrow") << 690;
    }
    // Scrolls the last card into view, runs its test and compares the scroll position before and
    // after the cards were rebuilt.
    void aChangedCardKeepsTheListWhereItWas()
    {
        QFETCH(int, width);
        FakeIntegrationsRepository repository;
        repository.serverList = sampleRecords();
        // Adds four cards to the four samples so that the list is taller than the window. Odd ids
        // are Getir, so card 9 runs a plain test, and both kinds have a test button.
        for (int id = 6; id <= 9; ++id) {
            IntegrationRecord more = record(id, id % 2 ? u"getir"_s : u"trendyol"_s, u"Şube "_s + QString::number(id));
            more.isActive = true;
            repository.serverList.append(more);
        }
        IntegrationsController controller(repository);
        awaitResult(controller.load());
        PageWindow shown(&controller, width);
        auto *list = shown.find<QScrollArea>(u"integrationsList"_s);
        QScrollBar *bar = list->verticalScrollBar();
        // The scroll range is known only after the layout has run.
        QTRY_VERIFY(bar->maximum() > 0);
        // With margins of 0 the list scrolls no further than it must to show the card.
        list->ensureWidgetVisible(shown.find(u"integrationCard-9"_s), 0, 0);
        const int scrolled = bar->value();
        // At position 0 a list that jumps back to the top would go unnoticed.
        QVERIFY(scrolled > 0);
        QVERIFY(!grabAsShown(shown.window).isNull());

        shown.button(u"integrationTest-"_s, 9)->click();
        QTRY_COMPARE(shown.snack(), u"Tamam."_s); // the test is over and the cards are rebuilt
        const QImage after = grabAsShown(shown.window);
        QVERIFY(!after.isNull());
        QCOMPARE(bar->value(), scrolled);
        // Searched again, because the widget from before the test may have been replaced with the
        // rebuilt cards.
        QWidget *card = shown.find(u"integrationCard-9"_s);
        // Brings the card into the viewport's coordinates. Touching the visible area is enough, as
        // a card need not fit into it whole.
        const QRect onViewport(card->mapTo(list->viewport(), QPoint()), card->size());
        QVERIFY2(list->viewport()->rect().intersects(onViewport), "the changed card is out of view");
        QVERIFY(!saveImage(after, u"integrations_after_test_"_s + QString::number(width)).isEmpty());
    }

    // All rows start from the same filled draft and differ in the platform, which decides where
    // the identifier goes: supplier_id for Trendyol, restaurant_id for Getir and branch_vendor_id
    // for Yemeksepeti.
    void draftsBecomeBodies_data()
    {
        QTest::addColumn<int>("platform");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("trendyol") << int(IntegrationPlatform::trendyol) << QString()
                                  << QByteArray(R"({"platform_code":"trendyol","restaurant_name":"Kadıköy",)"
                                                R"("supplier_id":"ID-1","api_key":"k","api_secret":"s",)"
                                                R"("restaurant_id":"","restaurant_secret":"","branch_vendor_id":""})");
        // Only the chosen platform's secrets leave the panel.
        QTest::newRow("getir") << int(IntegrationPlatform::getir) << QString()
                               << QByteArray(R"({"platform_code":"getir","restaurant_name":"Kadıköy",)"
                                             R"("supplier_id":"","api_key":"","api_secret":"",)"
                                             R"("restaurant_id":"ID-1","restaurant_secret":"r","branch_vendor_id":""})");
        // Yemeksepeti has no secrets, so k, s and r must all be missing from the body.
        QTest::newRow("yemeksepeti") << int(IntegrationPlatform::yemeksepeti) << QString()
                                     << QByteArray(R"({"platform_code":"yemeksepeti","restaurant_name":"Kadıköy",)"
                                                   R"("supplier_id":"","api_key":"","api_secret":"",)"
                                                   R"("restaurant_id":"","restaurant_secret":"","branch_vendor_id":"ID-1"})");
        // An edited card keeps its own code, also one the page shows as Masa.
        QTest::newRow("edit of migros") << int(IntegrationPlatform::masaQr) << u"migros"_s
                                        << QByteArray(R"({"platform_code":"migros","restaurant_name":"Kadıköy",)"
                                                      R"("supplier_id":"","api_key":"","api_secret":"",)"
                                                      R"("restaurant_id":"","restaurant_secret":"","branch_vendor_id":""})");
    }
    void draftsBecomeBodies()
    {
        QFETCH(int, platform);
        QFETCH(QString, code);
        QFETCH(QByteArray, body);
        // Every field is filled in whatever the platform, so a value that goes to the wrong key
        // shows up in the comparison.
        IntegrationDraft draft;
        draft.platform = IntegrationPlatform(platform);
        // The blanks around the name have to be trimmed; the bodies expect "Kadıköy" without them.
        draft.restaurantName = u" Kadıköy "_s;
        draft.externalId = u"ID-1"_s;
        draft.apiKey = u"k"_s;
        draft.apiSecret = u"s"_s;
        draft.restaurantSecret = u"r"_s;
        // An empty code lets the platform supply its own, while a given one such as "migros" is
        // written as it is. The bytes are compared, so the order of the keys counts too.
        QCOMPARE(draft.toInput(code).toJson().toJson(), body);
    }

    // Missing keys take defaults and an id may be a number in a string. The active flag accepts
    // "1", "TRUE" and a number other than 0 or 1 such as 2, but not "yes".
    void readsARecord_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("isActive");
        QTest::addColumn<QString>("externalId");

        QTest::newRow("no flags, no id") << QByteArray(R"({})") << true << 0 << false << QString();
        QTest::newRow("id as text") << QByteArray(R"({"id":"15"})") << true << 15 << false << QString();
        QTest::newRow("active as text 1") << QByteArray(R"({"is_active":"1"})") << true << 0 << true << QString();
        QTest::newRow("active as TRUE") << QByteArray(R"({"is_active":"TRUE"})") << true << 0 << true << QString();
        QTest::newRow("active as 2") << QByteArray(R"({"is_active":2})") << true << 0 << true << QString();
        QTest::newRow("active as yes") << QByteArray(R"({"is_active":"yes"})") << true << 0 << false << QString();
        QTest::newRow("identifier null") << QByteArray(R"({"external_id":null})") << true << 0 << false << QString();
        QTest::newRow("identifier text") << QByteArray(R"({"external_id":"784512"})") << true << 0 << false
                                         << QStringLiteral("784512");
        // Identifiers must be text or null. A number is not converted but makes the whole record
        // unreadable, and the same goes for the related keys supplier_id and remote_id.
        QTest::newRow("identifier number") << QByteArray(R"({"external_id":123})") << false << 0 << false << QString();
        QTest::newRow("read-only key number") << QByteArray(R"({"supplier_id":9})") << false << 0 << false << QString();
        QTest::newRow("remote_id object") << QByteArray(R"({"remote_id":{}})") << false << 0 << false << QString();
    }
    void readsARecord()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        // Stays empty when fromJson throws. Only JsonFormatError is caught, so any other exception
        // still fails the test.
        std::optional<IntegrationRecord> read;
        try {
            read = IntegrationRecord::fromJson(QJsonDocument::fromJson(json).object());
        } catch (const JsonFormatError &) {
        }
        QCOMPARE(read.has_value(), valid);
        // For unreadable records the remaining columns are mere fillers and must not be compared.
        if (!valid)
            return;
        QFETCH(int, id);
        QFETCH(bool, isActive);
        QFETCH(QString, externalId);
        QCOMPARE(read->id, id);
        QCOMPARE(read->isActive, isActive);
        // No row sends these two flags, so they have to read as false.
        QVERIFY(!read->isConnected && !read->isPending);
        QCOMPARE(read->externalId, externalId);
    }

    // A null message and a missing one both give the default text. A missing or unreadable
    // integration is not an error either: the result keeps its message and leaves the record
    // empty.
    void readsAResult_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("hasIntegration");
        QTest::addColumn<QString>("message");
        QTest::newRow("message null")
            << QByteArray(R"({"data":{"integration":{"id":4}},"message":null})") << true
            << IntegrationResult::defaultMessage;
        QTest::newRow("no message") << QByteArray(R"({"data":{"integration":{"id":4}}})") << true
                                    << IntegrationResult::defaultMessage;
        QTest::newRow("server message") << QByteArray(R"({"data":{"integration":{"id":4}},"message":"Kaydedildi."})")
                                        << true << QStringLiteral("Kaydedildi.");
        QTest::newRow("no integration") << QByteArray(R"({"data":{},"message":"Kaydedildi."})") << false
                                        << QStringLiteral("Kaydedildi.");
        // The numeric external_id makes the record unreadable, as in readsARecord, but here the
        // failure is absorbed and not thrown on.
        QTest::newRow("unreadable integration")
            << QByteArray(R"({"data":{"integration":{"external_id":1}}})") << false << IntegrationResult::defaultMessage;
    }
    void readsAResult()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, hasIntegration);
        QFETCH(QString, message);
        const IntegrationResult result = IntegrationResult::fromAnswer(QJsonDocument::fromJson(json).object());
        QCOMPARE(result.integration.has_value(), hasIntegration);
        QCOMPARE(result.message, message);
    }

    // Keys without a value are still sent, as empty strings, and the byte comparison fixes their
    // order as well.
    void theBodyKeepsEveryKeyInOrder()
    {
        IntegrationInput body = input(QStringLiteral("yemeksepeti"), QStringLiteral("Moda"));
        body.branchVendorId = QStringLiteral("v7");
        QCOMPARE(body.toJson().toJson(),
                 QByteArray(R"({"platform_code":"yemeksepeti","restaurant_name":"Moda","supplier_id":"","api_key":"",)"
                            R"("api_secret":"","restaurant_id":"","restaurant_secret":"","branch_vendor_id":"v7"})"));
    }

    // Controller over a fake.
    void aSecondTestOfOneIdIsRefusedSilently()
    {
        // While a test of one id runs, another for the same id returns false and leaves no trace:
        // no notification, no error and no second call to the repository.
        FakeIntegrationsRepository repository;
        repository.serverList = {record(3, QStringLiteral("getir"))};
        IntegrationsController controller(repository);
        awaitResult(controller.load());
        // Kept without awaiting, so it is still suspended in the fake when the second call comes.
        auto first = controller.testConnection(3);
        // Set up after the first call has started, so its opening notification is not counted.
        QSignalSpy changes(&controller, &ChangeNotifier::changed);
        QCOMPARE(*awaitResult(controller.testConnection(3)).value, false);
        // Zero also shows that the first test was still running: its end would have notified.
        QCOMPARE(changes.size(), 0);
        QVERIFY(!controller.errorMessage());
        QVERIFY(*awaitResult(std::move(first)).value);
        QCOMPARE(repository.tests, 1);
        // The answer's record has taken the place of the loaded one, which was not connected.
        QVERIFY(controller.items().at(0).isConnected);
        QCOMPARE(controller.successMessage().value_or(QString()), QStringLiteral("Tamam."));
    }

    // While a save is open, the next one is refused with false, even for another platform and
    // name.
    void aCreateIsSingleFlightAndAppends()
    {
        FakeIntegrationsRepository repository;
        repository.serverList = {record(3, QStringLiteral("getir"))};
        IntegrationsController controller(repository);
        awaitResult(controller.load());
        // The saving state is set before the first suspension, so it can be read as soon as the
        // call returns.
        auto first = controller.save(input(QStringLiteral("trendyol"), QStringLiteral("Kadıköy")));
        QVERIFY(controller.isSaving());
        QCOMPARE(*awaitResult(controller.save(input(QStringLiteral("getir"), QStringLiteral("x")))).value, false);
        QVERIFY(*awaitResult(std::move(first)).value);
        QVERIFY(!controller.isSaving());
        // One loaded item plus the one from the answer. The fake never adds to serverList, so a
        // list read again would have had a single item.
        QCOMPARE(controller.items().size(), 2);
        QCOMPARE(controller.items().at(1).restaurantName, QStringLiteral("Kadıköy"));
    }

    // The three operations on an existing record share this behaviour, so each gets a row.
    void aRefusalReadsTheListAgain_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("update") << QStringLiteral("update");
        QTest::newRow("test") << QStringLiteral("test");
        QTest::newRow("delete") << QStringLiteral("delete");
    }
    void aRefusalReadsTheListAgain()
    {
        QFETCH(QString, operation);
        FakeIntegrationsRepository repository;
        repository.serverList = {record(3, QStringLiteral("getir"))};
        IntegrationsController controller(repository);
        awaitResult(controller.load());
        // The server's data changes after the first load: a new name and one more record. Only a
        // second read can bring both into the controller.
        repository.serverList = {record(3, QStringLiteral("getir"), QStringLiteral("Sunucudaki")),
                                 record(4, QStringLiteral("trendyol"))};
        repository.failWith = ApiException(QStringLiteral("Restoran adı zorunludur."), 422);
        // Created after the load, so it counts the notifications of the operation alone.
        QSignalSpy changes(&controller, &ChangeNotifier::changed);
        bool ok = true;
        // Passing an id makes save() an update; without one it would create.
        if (operation == QLatin1String("update"))
            ok = *awaitResult(controller.save(input(QStringLiteral("getir"), QString()), 3)).value;
        else if (operation == QLatin1String("test"))
            ok = *awaitResult(controller.testConnection(3)).value;
        else
            ok = *awaitResult(controller.deleteIntegration(3)).value;
        QVERIFY(!ok);
        // One read from the load above and one caused by the refusal.
        QCOMPARE(repository.lists, 2);
        QCOMPARE(controller.items(), repository.serverList);
        // The successful second read must not wipe out the reason for the refusal.
        QCOMPARE(controller.errorMessage().value_or(QString()), QStringLiteral("Restoran adı zorunludur."));
        QVERIFY(!controller.isLoading());
        // Start and end only: the re-read neither shows a loading state nor notifies.
        QCOMPARE(changes.size(), 2);
    }

    // A format error has no text meant for the user, so the controller shows its own fixed
    // sentence, which depends on the operation.
    void anUnreadableAnswerShowsTheFixedText_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("message");
        QTest::newRow("create") << QStringLiteral("create") << IntegrationsController::saveFailedText;
        QTest::newRow("approve") << QStringLiteral("approve") << IntegrationsController::operationFailedText;
        QTest::newRow("load") << QStringLiteral("load") << IntegrationsController::loadFailedText;
    }
    void anUnreadableAnswerShowsTheFixedText()
    {
        QFETCH(QString, operation);
        QFETCH(QString, message);
        // The fake loads properly first; failPlain is set afterwards and affects only the
        // operation.
        FakeIntegrationsRepository repository;
        repository.serverList = {record(2, QStringLiteral("yemeksepeti"))};
        IntegrationsController controller(repository);
        awaitResult(controller.load());
        repository.failPlain = true;
        if (operation == QLatin1String("create"))
            QVERIFY(!*awaitResult(controller.save(input(QStringLiteral("getir"), QStringLiteral("x")))).value);
        else if (operation == QLatin1String("approve"))
            QVERIFY(!*awaitResult(controller.approve(2, QStringLiteral("C-1"))).value);
        else {
            // A list that cannot be read.
            struct Failing : FakeIntegrationsRepository {
                // Needed because the fake's list() never looks at failPlain.
                QCoro::Task<QList<IntegrationRecord>> list() override
                {
                    co_await shortPause();
                    throw JsonFormatError("bad shape");
                }
            } failing;
            // A separate controller, so that its only load is the failing one.
            IntegrationsController other(failing);
            awaitResult(other.load());
            QCOMPARE(other.errorMessage().value_or(QString()), message);
            // The checks below concern the first controller, which has done nothing but load in
            // this row.
            return;
        }
        QCOMPARE(controller.errorMessage().value_or(QString()), message);
        // This differs from a refusal by ApiException, which makes the controller read the list a
        // second time.
        QCOMPARE(repository.lists, 1); // not read again
        QCOMPARE(controller.items().size(), 1);
    }

    // A success whose integration cannot be read still counts as done; the list is read again.
    void aStoredChangeWithoutItsRecordCountsAsDone()
    {
        // The controller is never loaded here, so whatever it holds at the end comes from the read
        // that follows the save.
        FakeIntegrationsRepository repository;
        IntegrationsController controller(repository);
        repository.answerWithoutIntegration = true;
        repository.serverList = {record(60, QStringLiteral("getir"), QStringLiteral("Yeni"))};
        QVERIFY(*awaitResult(controller.save(input(QStringLiteral("getir"), QStringLiteral("Yeni")))).value);
        // Id 60 is the server's and not the fake's fixed 50, which confirms where the item came
        // from.
        QCOMPARE(controller.items(), repository.serverList);
        QCOMPARE(controller.successMessage().value_or(QString()), QStringLiteral("Tamam."));
        QVERIFY(!controller.errorMessage());
    }

    // Two records share id 3 and both have to go. serverList still contains them, so the removal
    // takes place in the controller's own list and no read follows it.
    void aDeleteRemovesEveryRecordOfTheId()
    {
        FakeIntegrationsRepository repository;
        repository.serverList = {record(3, QStringLiteral("getir")), record(4, QStringLiteral("trendyol")),
                                 record(3, QStringLiteral("getir"), QStringLiteral("kopya"))};
        IntegrationsController controller(repository);
        awaitResult(controller.load());
        QVERIFY(*awaitResult(controller.deleteIntegration(3)).value);
        QCOMPARE(controller.items(), QList<IntegrationRecord>{record(4, QStringLiteral("trendyol"))});
        // remove() returns no message, so the controller uses a fixed text of its own.
        QCOMPARE(controller.successMessage().value_or(QString()), IntegrationsController::deletedText);
    }

    // The test works without a loaded list. The load afterwards must not clear its message, or a
    // refresh would take the result away from the user.
    void aLaterLoadKeepsTheSuccessMessage()
    {
        FakeIntegrationsRepository repository;
        repository.serverList = {record(3, QStringLiteral("getir"))};
        IntegrationsController controller(repository);
        QVERIFY(*awaitResult(controller.testConnection(3)).value);
        awaitResult(controller.load());
        QCOMPARE(controller.successMessage().value_or(QString()), QStringLiteral("Tamam."));
    }

    // Over the stand-in with the real client and database.
    void maintainsIntegrationsOverTheServer()
    {
        // Everything from the controller down is the real thing in this test, so its checks cover
        // both the stored data and the requests sent.
        IntegrationsFlow flow;
        IntegrationsController controller(flow.repository);
        awaitResult(controller.load());
        QCOMPARE(controller.items().size(), 5);
        QVERIFY(byCode(controller, QStringLiteral("yemeksepeti"))->isPending);
        // The controller passes the zero date on untouched. It is turned into words only when it
        // is displayed.
        QCOMPARE(byCode(controller, QStringLiteral("getir"))->lastCheckAt, QStringLiteral("0000-00-00 00:00:00"));

        // A Trendyol create without its secret is refused with the server's message.
        IntegrationInput trendyol = input(QStringLiteral("trendyol"), QStringLiteral("Lezzet Durağı Bostancı"));
        // For Trendyol the identifier travels as supplier_id and comes back from the server as
        // externalId.
        trendyol.supplierId = QStringLiteral("99001");
        trendyol.apiKey = QStringLiteral("key-1");
        QVERIFY(!*awaitResult(controller.save(trendyol)).value);
        QCOMPARE(controller.errorMessage().value_or(QString()),
                 QStringLiteral("Trendyol için API Key ve API Secret zorunludur."));
        trendyol.apiSecret = QStringLiteral("secret-1");
        QVERIFY(*awaitResult(controller.save(trendyol)).value);
        QCOMPARE(controller.items().size(), 6);
        // A copy, because the saves and tests below change the list it was taken from.
        const IntegrationRecord created = controller.items().last();
        QCOMPARE(created.restaurantName, QStringLiteral("Lezzet Durağı Bostancı"));
        QCOMPARE(created.externalId, QStringLiteral("99001"));

        IntegrationInput getir = input(QStringLiteral("getir"), QStringLiteral("Lezzet Durağı Ataşehir"));
        getir.restaurantId = QStringLiteral("g-77");
        getir.restaurantSecret = QStringLiteral("gs-1");
        QVERIFY(*awaitResult(controller.save(getir)).value);
        QCOMPARE(controller.items().size(), 7);

        // The test sets the connection flag and the last check.
        QVERIFY(*awaitResult(controller.testConnection(created.id)).value);
        QCOMPARE(controller.successMessage().value_or(QString()), QStringLiteral("Bağlantı başarılı."));
        // Index 5 is the sixth item, the created Trendyol one. Getir was added behind it and a
        // test replaces a record where it stands.
        const IntegrationRecord tested = controller.items().at(5);
        QVERIFY(tested.isConnected);
        QVERIFY(!tested.lastCheckAt.isEmpty());

        // The pending Yemeksepeti request approved with its chain code.
        const int pending = byCode(controller, QStringLiteral("yemeksepeti"))->id;
        QVERIFY(*awaitResult(controller.approve(pending, QStringLiteral("LZD-CHAIN-9000"))).value);
        const QList<standin::LoggedRequest> approvals =
            flow.server.requestsTo(QStringLiteral("integrations/%1/approve").arg(pending));
        // One request whose body holds nothing but the chain code.
        QCOMPARE(approvals.size(), 1);
        QCOMPARE(approvals.at(0).body, QByteArray(R"({"chain_code":"LZD-CHAIN-9000"})"));
        const IntegrationRecord approved = *byCode(controller, QStringLiteral("yemeksepeti"));
        // The approval ends the waiting and connects the integration in one step.
        QVERIFY(!approved.isPending && approved.isConnected);
        QCOMPARE(approved.chainCode, QStringLiteral("LZD-CHAIN-9000"));

        // An edit with the secrets left empty keeps the stored ones: the test still connects.
        IntegrationInput edit = input(QStringLiteral("trendyol"), QStringLiteral("Lezzet Durağı Bostancı 2"));
        // The key and secret stay empty, unlike in the create, where the server insisted on them.
        edit.supplierId = QStringLiteral("99001");
        // The id turns the save into a PUT on this record.
        QVERIFY(*awaitResult(controller.save(edit, created.id)).value);
        const QList<standin::LoggedRequest> puts =
            flow.server.requestsTo(QStringLiteral("integrations/%1").arg(created.id));
        QCOMPARE(puts.size(), 1);
        QCOMPARE(puts.at(0).method, QByteArray("PUT"));
        QCOMPARE(puts.at(0).body,
                 QByteArray(R"({"platform_code":"trendyol","restaurant_name":"Lezzet Durağı Bostancı 2",)"
                            R"("supplier_id":"99001","api_key":"","api_secret":"","restaurant_id":"",)"
                            R"("restaurant_secret":"","branch_vendor_id":""})"));
        QVERIFY(*awaitResult(controller.testConnection(created.id)).value);
        QVERIFY(controller.items().at(5).isConnected);

        // Delete.
        QVERIFY(*awaitResult(controller.deleteIntegration(created.id)).value);
        QCOMPARE(controller.items().size(), 6);
        // A second controller reads the stored list afresh. Equality with the first shows that its
        // local changes match the server's, order included.
        IntegrationsController fresh(flow.repository);
        awaitResult(fresh.load());
        QCOMPARE(fresh.items(), controller.items());
    }

    // The page over the stand-in: create, test, approve, edit, delete, and the logos.
    void maintainsIntegrationsFromThePage()
    {
        // Goes through the same steps as the test before, but with clicks and typed text, so the
        // dialogs and messages are covered too.
        IntegrationsFlow flow;
        IntegrationsController controller(flow.repository);
        awaitResult(controller.load());
        PageWindow shown(&controller, 1300, QUrl(flow.server.baseUrl()));

        // Logos from the stand-in without the bearer token; Getir's file is missing.
        const int trendyolId = byCode(controller, u"trendyol"_s)->id;
        const int getirId = byCode(controller, u"getir"_s)->id;
        const int masaId = byCode(controller, u"masa_qr"_s)->id;
        // Searches on each call and keeps no pointer, because cards can be rebuilt while the logos
        // are loading.
        auto logo = [&](int id) {
            return shown.find(u"integrationLogo-"_s + QString::number(id))->findChild<NetworkImage *>();
        };
        QTRY_COMPARE(logo(trendyolId)->state(), NetworkImage::State::loaded);
        QTRY_COMPARE(logo(masaId)->state(), NetworkImage::State::loaded);
        // A missing file has to end in the failed state, with the platform's name shown in place
        // of the picture.
        QTRY_COMPARE(logo(getirId)->state(), NetworkImage::State::failed);
        QCOMPARE(logo(getirId)->fallbackText(), u"Getir"_s);
        const QList<standin::LoggedRequest> logos = flow.server.requestsTo(u"/velnora/cdn/uploads/platforms/masa_qr.svg"_s);
        QVERIFY(!logos.isEmpty());
        // Header names are case-insensitive in HTTP, hence the conversion before the comparison.
        for (const auto &[name, value] : logos.first().headers)
            QVERIFY(name.toLower() != "authorization");

        // Create a Trendyol integration.
        shown.find<QPushButton>(u"addIntegrationButton"_s)->click();
        QTRY_VERIFY(shown.dialog());
        // Valid only while this dialog is open; it is fetched again for each one that follows.
        QWidget *editor = shown.dialog();
        // No chip is pressed first, as a new editor already stands on Trendyol.
        editor->findChild<QLineEdit *>(u"integrationRestaurantField"_s)->setText(u"Lezzet Durağı Bostancı"_s);
        editor->findChild<QLineEdit *>(u"integrationExternalIdField"_s)->setText(u"99001"_s);
        editor->findChild<QLineEdit *>(u"integrationApiKeyField"_s)->setText(u"key-1"_s);
        editor->findChild<QLineEdit *>(u"integrationApiSecretField"_s)->setText(u"secret-1"_s);
        editor->findChild<QPushButton *>(u"saveIntegrationButton"_s)->click();
        QTRY_COMPARE(shown.snack(), u"Entegrasyon oluşturuldu."_s);
        QCOMPARE(controller.items().size(), 6);
        const int created = controller.items().last().id;
        QVERIFY(shown.find(u"integrationCard-"_s + QString::number(created)));

        // And a Getir one.
        shown.find<QPushButton>(u"addIntegrationButton"_s)->click();
        QTRY_VERIFY(shown.dialog());
        editor = shown.dialog();
        // Pressed before the fields are filled, since the switch empties the identifier and the
        // secrets.
        editor->findChild<QPushButton *>(u"integrationPlatform-getir"_s)->click();
        editor->findChild<QLineEdit *>(u"integrationRestaurantField"_s)->setText(u"Lezzet Durağı Ataşehir"_s);
        editor->findChild<QLineEdit *>(u"integrationExternalIdField"_s)->setText(u"g-77"_s);
        editor->findChild<QLineEdit *>(u"integrationRestaurantSecretField"_s)->setText(u"gs-1"_s);
        editor->findChild<QPushButton *>(u"saveIntegrationButton"_s)->click();
        // Waits for the count and not for the message, because the text of the first create may
        // still be on screen and would match at once.
        QTRY_COMPARE(controller.items().size(), 7);

        // Test the new Trendyol integration.
        shown.button(u"integrationTest-"_s, created)->click();
        QTRY_COMPARE(shown.snack(), u"Bağlantı başarılı."_s);
        QTRY_COMPARE(shown.find<QLabel>(u"integrationBadge-"_s + QString::number(created))->text(), u"Aktif"_s);

        // Approve the pending Yemeksepeti request with its chain code.
        const int pending = byCode(controller, u"yemeksepeti"_s)->id;
        // On this card the button opens the approval dialog instead of starting a test.
        shown.button(u"integrationTest-"_s, pending)->click();
        QTRY_VERIFY(shown.dialog());
        QWidget *approval = shown.dialog();
        QCOMPARE(approval->objectName(), u"approveYemeksepetiDialog"_s);
        auto *code = approval->findChild<QLineEdit *>(u"yemeksepetiChainCodeField"_s);
        // The field starts with the chain code the record already has.
        QCOMPARE(code->text(), u"LZD-CHAIN-2291"_s);
        // Blanks do not count as a code: the dialog stays open and no request goes out, as the
        // single approval counted below confirms.
        code->setText(u"  "_s);
        approval->findChild<QPushButton *>(u"approveYemeksepetiButton"_s)->click();
        QVERIFY(shown.dialog()); // nothing without a code
        // The surrounding blanks must be trimmed; the logged body has the code without them.
        code->setText(u" LZD-CHAIN-9000 "_s);
        approval->findChild<QPushButton *>(u"approveYemeksepetiButton"_s)->click();
        QTRY_COMPARE(shown.snack(), u"Yemeksepeti talebi onaylandı. Bağlantı başarılı."_s);
        const auto approvals = flow.server.requestsTo(u"integrations/%1/approve"_s.arg(pending));
        QCOMPARE(approvals.size(), 1);
        QCOMPARE(approvals.at(0).body, QByteArray(R"({"chain_code":"LZD-CHAIN-9000"})"));

        // Edit with the secrets left empty.
        shown.button(u"integrationSettings-"_s, created)->click();
        QTRY_VERIFY(shown.dialog());
        editor = shown.dialog();
        // The identifier is filled in from the record. The secrets are not, and leaving them empty
        // sends empty strings, as the body below shows.
        QCOMPARE(editor->findChild<QLineEdit *>(u"integrationExternalIdField"_s)->text(), u"99001"_s);
        editor->findChild<QLineEdit *>(u"integrationRestaurantField"_s)->setText(u"Lezzet Durağı Bostancı 2"_s);
        editor->findChild<QPushButton *>(u"saveIntegrationButton"_s)->click();
        QTRY_COMPARE(shown.snack(), u"Entegrasyon güncellendi."_s);
        const auto puts = flow.server.requestsTo(u"integrations/%1"_s.arg(created));
        QCOMPARE(puts.size(), 1);
        QCOMPARE(puts.at(0).body,
                 QByteArray(R"({"platform_code":"trendyol","restaurant_name":"Lezzet Durağı Bostancı 2",)"
                            R"("supplier_id":"99001","api_key":"","api_secret":"","restaurant_id":"",)"
                            R"("restaurant_secret":"","branch_vendor_id":""})"));

        // Delete: a no keeps it, a yes removes it.
        shown.find<QPushButton>(u"deleteIntegration-"_s + QString::number(created))->click();
        QTRY_VERIFY(shown.dialog());
        QCOMPARE(shown.dialog()->objectName(), u"deleteIntegrationDialog"_s);
        shown.dialog()->findChild<QPushButton *>(u"cancelDeleteIntegrationButton"_s)->click();
        QTRY_VERIFY(!shown.dialog());
        // Still only the PUT from the edit: a cancelled deletion sends nothing.
        QCOMPARE(flow.server.requestsTo(u"integrations/%1"_s.arg(created)).size(), 1);
        shown.find<QPushButton>(u"deleteIntegration-"_s + QString::number(created))->click();
        QTRY_VERIFY(shown.dialog());
        shown.dialog()->findChild<QPushButton *>(u"confirmDeleteIntegrationButton"_s)->click();
        QTRY_COMPARE(shown.snack(), u"Entegrasyon silindi."_s);
        // The card is gone by the time the message appears, so no further wait is needed.
        QVERIFY(!shown.find(u"integrationCard-"_s + QString::number(created)));
        QCOMPARE(controller.items().size(), 6);
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1300") << 1300;
        QTest::newRow("650") << 650;
    }
    void screenshots()
    {
        QFETCH(int, width);
        IntegrationsFlow flow;
        IntegrationsController controller(flow.repository);
        awaitResult(controller.load());
        // One session and one loaded controller serve both themes; each pass opens a window of its
        // own.
        for (bool dark : {false, true}) {
            PageWindow shown(&controller, width, QUrl(flow.server.baseUrl()), dark);
            const QString suffix = QString::number(width) + (dark ? u"_dark"_s : u"_light"_s);
            const int trendyol = byCode(controller, u"trendyol"_s)->id;
            // Without this wait the picture could be taken while the logo is still loading.
            QTRY_COMPARE(shown.find(u"integrationLogo-"_s + QString::number(trendyol))
                             ->findChild<NetworkImage *>()->state(),
                         NetworkImage::State::loaded);
            QVERIFY(!saveScreenshot(shown.window, width, u"integrations_page_"_s + suffix).isEmpty());
            // The dialogs are captured in the light theme only.
            if (dark)
                continue;
            // An id of 0 stands for a button whose name has no number, such as the add button. The
            // dialog is closed and its end awaited, so the next one opens over a clear page.
            auto dialog = [&](const QString &button, int id, const QString &name) {
                shown.find<QPushButton>(button + (id ? QString::number(id) : QString()))->click();
                QTRY_VERIFY(shown.dialog());
                QVERIFY(!saveScreenshot(shown.window, width, name + u"_"_s + suffix).isEmpty());
                ModalOverlay::closeTopmost(&shown.window);
                QTRY_VERIFY(!shown.dialog());
            };
            dialog(u"addIntegrationButton"_s, 0, u"integration_editor_new"_s);
            dialog(u"integrationSettings-"_s, trendyol, u"integration_editor_edit"_s);
            dialog(u"integrationTest-"_s, byCode(controller, u"yemeksepeti"_s)->id, u"integration_approval"_s);
            dialog(u"deleteIntegration-"_s, trendyol, u"integration_delete"_s);
        }
    }

    // The first load, made while the server is up, fills the cache that the second one depends on.
    void theListComesFromTheReadCacheWhenTheServerIsGone()
    {
        IntegrationsFlow flow;
        IntegrationsController controller(flow.repository);
        awaitResult(controller.load());
        QCOMPARE(controller.items().size(), 5);
        flow.stopServer();
        // A new controller starts without items, so its list can only come through the repository.
        IntegrationsController offline(flow.repository);
        awaitResult(offline.load());
        QCOMPARE(offline.items(), controller.items());
        // An answer from the cache counts as a normal load and raises no error.
        QVERIFY(!offline.errorMessage());
        // A connection test needs the server itself: with no cached answer to fall back on, it
        // returns false and leaves an error.
        QVERIFY(!*awaitResult(offline.testConnection(controller.items().at(0).id)).value);
        QVERIFY(offline.errorMessage().has_value());
    }
};

VELNORA_TEST_MAIN(TestIntegrations)
#include "tst_integrations.moc"
