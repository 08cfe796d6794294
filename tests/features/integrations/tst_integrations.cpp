#include "auth_flow_fixture.h"

#include "core/json/json_format_error.h"
#include "core/network/api_exception.h"
#include "features/integrations/data/integrations_api_service.h"
#include "features/integrations/data/remote_integrations_repository.h"
#include "features/integrations/presentation/integration_view_model.h"
#include "features/integrations/presentation/integrations_controller.h"

#include <QCoroTimer>
#include <QTimer>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

QCoro::Task<void> shortPause()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(5);
    co_await timer;
}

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
    QList<IntegrationRecord> serverList;
    std::optional<ApiException> failWith;
    bool failPlain = false;
    bool answerWithoutIntegration = false;
    int lists = 0;
    int tests = 0;

    QCoro::Task<QList<IntegrationRecord>> list() override
    {
        ++lists;
        co_await shortPause();
        QList<IntegrationRecord> copy = serverList; // QCoro moves from a returned lvalue
        co_return copy;
    }
    QCoro::Task<IntegrationResult> create(IntegrationInput input) override
    {
        co_return co_await answer(record(50, input.platformCode, input.restaurantName));
    }
    QCoro::Task<IntegrationResult> update(int id, IntegrationInput input) override
    {
        co_return co_await answer(record(id, input.platformCode, input.restaurantName));
    }
    QCoro::Task<void> remove(int) override
    {
        co_await shortPause();
        fail();
    }
    QCoro::Task<IntegrationResult> test(int id) override
    {
        ++tests;
        IntegrationRecord tested = record(id, QStringLiteral("getir"));
        tested.isConnected = true;
        co_return co_await answer(tested);
    }
    QCoro::Task<IntegrationResult> approve(int id, QString chainCode) override
    {
        IntegrationRecord approved = record(id, QStringLiteral("yemeksepeti"));
        approved.chainCode = chainCode;
        co_return co_await answer(approved);
    }

private:
    void fail() const
    {
        if (failWith)
            throw *failWith;
        if (failPlain)
            throw JsonFormatError("bad shape");
    }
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
    IntegrationsFlow() : api(*client), repository(api, *AuthFlow::repository)
    {
        VELNORA_AWAIT(AuthFlow::repository->login(ayse().email, ayse().password, true));
    }

    IntegrationsApiService api;
    RemoteIntegrationsRepository repository;
};

const IntegrationRecord *byCode(const IntegrationsController &controller, const QString &code)
{
    for (const IntegrationRecord &each : controller.items()) {
        if (each.platformCode == code)
            return &each;
    }
    return nullptr;
}

IntegrationInput input(const QString &code, const QString &name)
{
    IntegrationInput value;
    value.platformCode = code;
    value.restaurantName = name;
    return value;
}

} // namespace

class TestIntegrations : public QObject {
    Q_OBJECT
private slots:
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
        QTest::newRow("pending") << u"yemeksepeti"_s << true << true << true << u"v7"_s
                                 << u"Yemeksepeti talebi oluşturuldu, değerlendirme bekleniyor."_s << u"Talep Bekliyor"_s
                                 << QStringList{u"Platform=Yemeksepeti"_s, u"Durum=Talep bekliyor"_s,
                                                u"Son kontrol=Henüz test edilmedi"_s, u"Şube Vendor ID=v7"_s};
        QTest::newRow("connected") << u"trendyol"_s << true << true << false << QString() << u"Bağlantı başarılı."_s
                                   << u"Aktif"_s
                                   << QStringList{u"Platform=Trendyol Go"_s, u"Durum=Bağlantı başarılı"_s,
                                                  u"Son kontrol=Henüz test edilmedi"_s};
        QTest::newRow("active, not connected") << u"getir"_s << true << false << false << QString() << notVerified
                                               << u"Bağlı Değil"_s
                                               << QStringList{u"Platform=Getir"_s, u"Durum=Bağlantı bekliyor"_s,
                                                              u"Son kontrol=Henüz test edilmedi"_s};
        // The badge looks at the connected flag before the active one.
        QTest::newRow("connected, inactive") << u"getir"_s << false << true << false << QString()
                                             << u"Entegrasyon henüz aktif değil."_s << u"Aktif"_s
                                             << QStringList{u"Platform=Getir"_s, u"Durum=Pasif"_s,
                                                            u"Son kontrol=Henüz test edilmedi"_s};
        QTest::newRow("unknown code: Masa") << u"migros"_s << false << false << false << u"M-1"_s
                                            << u"Entegrasyon henüz aktif değil."_s << u"Pasif"_s
                                            << QStringList{u"Platform=Masa Siparişleri"_s, u"Durum=Pasif"_s,
                                                           u"Son kontrol=Henüz test edilmedi"_s,
                                                           u"Restoran Kodu=M-1"_s};
    }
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
        QStringList meta;
        for (const auto &[caption, value] : item.metaItems())
            meta.append(caption + u'=' + value);
        QTEST(meta, "meta");
    }

    void aServerCaptionNamesTheIdentifier()
    {
        IntegrationRecord source = record(7, u"trendyol"_s);
        source.externalId = u"784512"_s;
        source.externalIdLabel = u"Tedarikçi No"_s;
        QCOMPARE(IntegrationItem::fromRecord(source).metaItems().last(),
                 std::make_pair(u"Tedarikçi No"_s, u"784512"_s));
    }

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
        IntegrationDraft draft;
        draft.platform = IntegrationPlatform(platform);
        draft.restaurantName = u" Kadıköy "_s;
        draft.externalId = u"ID-1"_s;
        draft.apiKey = u"k"_s;
        draft.apiSecret = u"s"_s;
        draft.restaurantSecret = u"r"_s;
        QCOMPARE(draft.toInput(code).toJson().toJson(), body);
    }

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
        QTest::newRow("identifier number") << QByteArray(R"({"external_id":123})") << false << 0 << false << QString();
        QTest::newRow("read-only key number") << QByteArray(R"({"supplier_id":9})") << false << 0 << false << QString();
        QTest::newRow("remote_id object") << QByteArray(R"({"remote_id":{}})") << false << 0 << false << QString();
    }
    void readsARecord()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        std::optional<IntegrationRecord> read;
        try {
            read = IntegrationRecord::fromJson(QJsonDocument::fromJson(json).object());
        } catch (const JsonFormatError &) {
        }
        QCOMPARE(read.has_value(), valid);
        if (!valid)
            return;
        QFETCH(int, id);
        QFETCH(bool, isActive);
        QFETCH(QString, externalId);
        QCOMPARE(read->id, id);
        QCOMPARE(read->isActive, isActive);
        QVERIFY(!read->isConnected && !read->isPending);
        QCOMPARE(read->externalId, externalId);
    }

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
        FakeIntegrationsRepository repository;
        repository.serverList = {record(3, QStringLiteral("getir"))};
        IntegrationsController controller(repository);
        awaitResult(controller.load());
        auto first = controller.testConnection(3);
        QSignalSpy changes(&controller, &ChangeNotifier::changed);
        QCOMPARE(*awaitResult(controller.testConnection(3)).value, false);
        QCOMPARE(changes.size(), 0);
        QVERIFY(!controller.errorMessage());
        QVERIFY(*awaitResult(std::move(first)).value);
        QCOMPARE(repository.tests, 1);
        QVERIFY(controller.items().at(0).isConnected);
        QCOMPARE(controller.successMessage().value_or(QString()), QStringLiteral("Tamam."));
    }

    void aCreateIsSingleFlightAndAppends()
    {
        FakeIntegrationsRepository repository;
        repository.serverList = {record(3, QStringLiteral("getir"))};
        IntegrationsController controller(repository);
        awaitResult(controller.load());
        auto first = controller.save(input(QStringLiteral("trendyol"), QStringLiteral("Kadıköy")));
        QVERIFY(controller.isSaving());
        QCOMPARE(*awaitResult(controller.save(input(QStringLiteral("getir"), QStringLiteral("x")))).value, false);
        QVERIFY(*awaitResult(std::move(first)).value);
        QVERIFY(!controller.isSaving());
        QCOMPARE(controller.items().size(), 2);
        QCOMPARE(controller.items().at(1).restaurantName, QStringLiteral("Kadıköy"));
    }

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
        repository.serverList = {record(3, QStringLiteral("getir"), QStringLiteral("Sunucudaki")),
                                 record(4, QStringLiteral("trendyol"))};
        repository.failWith = ApiException(QStringLiteral("Restoran adı zorunludur."), 422);
        QSignalSpy changes(&controller, &ChangeNotifier::changed);
        bool ok = true;
        if (operation == QLatin1String("update"))
            ok = *awaitResult(controller.save(input(QStringLiteral("getir"), QString()), 3)).value;
        else if (operation == QLatin1String("test"))
            ok = *awaitResult(controller.testConnection(3)).value;
        else
            ok = *awaitResult(controller.deleteIntegration(3)).value;
        QVERIFY(!ok);
        QCOMPARE(repository.lists, 2);
        QCOMPARE(controller.items(), repository.serverList);
        QCOMPARE(controller.errorMessage().value_or(QString()), QStringLiteral("Restoran adı zorunludur."));
        QVERIFY(!controller.isLoading());
        // Start and end only: the re-read neither shows a loading state nor notifies.
        QCOMPARE(changes.size(), 2);
    }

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
                QCoro::Task<QList<IntegrationRecord>> list() override
                {
                    co_await shortPause();
                    throw JsonFormatError("bad shape");
                }
            } failing;
            IntegrationsController other(failing);
            awaitResult(other.load());
            QCOMPARE(other.errorMessage().value_or(QString()), message);
            return;
        }
        QCOMPARE(controller.errorMessage().value_or(QString()), message);
        QCOMPARE(repository.lists, 1); // not read again
        QCOMPARE(controller.items().size(), 1);
    }

    // A success whose integration cannot be read still counts as done; the list is read again.
    void aStoredChangeWithoutItsRecordCountsAsDone()
    {
        FakeIntegrationsRepository repository;
        IntegrationsController controller(repository);
        repository.answerWithoutIntegration = true;
        repository.serverList = {record(60, QStringLiteral("getir"), QStringLiteral("Yeni"))};
        QVERIFY(*awaitResult(controller.save(input(QStringLiteral("getir"), QStringLiteral("Yeni")))).value);
        QCOMPARE(controller.items(), repository.serverList);
        QCOMPARE(controller.successMessage().value_or(QString()), QStringLiteral("Tamam."));
        QVERIFY(!controller.errorMessage());
    }

    void aDeleteRemovesEveryRecordOfTheId()
    {
        FakeIntegrationsRepository repository;
        repository.serverList = {record(3, QStringLiteral("getir")), record(4, QStringLiteral("trendyol")),
                                 record(3, QStringLiteral("getir"), QStringLiteral("kopya"))};
        IntegrationsController controller(repository);
        awaitResult(controller.load());
        QVERIFY(*awaitResult(controller.deleteIntegration(3)).value);
        QCOMPARE(controller.items(), QList<IntegrationRecord>{record(4, QStringLiteral("trendyol"))});
        QCOMPARE(controller.successMessage().value_or(QString()), IntegrationsController::deletedText);
    }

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
        IntegrationsFlow flow;
        IntegrationsController controller(flow.repository);
        awaitResult(controller.load());
        QCOMPARE(controller.items().size(), 5);
        QVERIFY(byCode(controller, QStringLiteral("yemeksepeti"))->isPending);
        QCOMPARE(byCode(controller, QStringLiteral("getir"))->lastCheckAt, QStringLiteral("0000-00-00 00:00:00"));

        // A Trendyol create without its secret is refused with the server's message.
        IntegrationInput trendyol = input(QStringLiteral("trendyol"), QStringLiteral("Lezzet Durağı Bostancı"));
        trendyol.supplierId = QStringLiteral("99001");
        trendyol.apiKey = QStringLiteral("key-1");
        QVERIFY(!*awaitResult(controller.save(trendyol)).value);
        QCOMPARE(controller.errorMessage().value_or(QString()),
                 QStringLiteral("Trendyol için API Key ve API Secret zorunludur."));
        trendyol.apiSecret = QStringLiteral("secret-1");
        QVERIFY(*awaitResult(controller.save(trendyol)).value);
        QCOMPARE(controller.items().size(), 6);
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
        const IntegrationRecord tested = controller.items().at(5);
        QVERIFY(tested.isConnected);
        QVERIFY(!tested.lastCheckAt.isEmpty());

        // The pending Yemeksepeti request approved with its chain code.
        const int pending = byCode(controller, QStringLiteral("yemeksepeti"))->id;
        QVERIFY(*awaitResult(controller.approve(pending, QStringLiteral("LZD-CHAIN-9000"))).value);
        const QList<standin::LoggedRequest> approvals =
            flow.server.requestsTo(QStringLiteral("integrations/%1/approve").arg(pending));
        QCOMPARE(approvals.size(), 1);
        QCOMPARE(approvals.at(0).body, QByteArray(R"({"chain_code":"LZD-CHAIN-9000"})"));
        const IntegrationRecord approved = *byCode(controller, QStringLiteral("yemeksepeti"));
        QVERIFY(!approved.isPending && approved.isConnected);
        QCOMPARE(approved.chainCode, QStringLiteral("LZD-CHAIN-9000"));

        // An edit with the secrets left empty keeps the stored ones: the test still connects.
        IntegrationInput edit = input(QStringLiteral("trendyol"), QStringLiteral("Lezzet Durağı Bostancı 2"));
        edit.supplierId = QStringLiteral("99001");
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
        IntegrationsController fresh(flow.repository);
        awaitResult(fresh.load());
        QCOMPARE(fresh.items(), controller.items());
    }

    void theListComesFromTheReadCacheWhenTheServerIsGone()
    {
        IntegrationsFlow flow;
        IntegrationsController controller(flow.repository);
        awaitResult(controller.load());
        QCOMPARE(controller.items().size(), 5);
        flow.stopServer();
        IntegrationsController offline(flow.repository);
        awaitResult(offline.load());
        QCOMPARE(offline.items(), controller.items());
        QVERIFY(!offline.errorMessage());
        QVERIFY(!*awaitResult(offline.testConnection(controller.items().at(0).id)).value);
        QVERIFY(offline.errorMessage().has_value());
    }
};

QTEST_MAIN(TestIntegrations)
#include "tst_integrations.moc"
