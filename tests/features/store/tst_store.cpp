#include "auth_flow_fixture.h"

#include "core/json/json_format_error.h"
#include "core/network/api_exception.h"
#include "features/store/data/remote_store_repository.h"
#include "features/store/data/store_api_service.h"
#include "features/store/presentation/store_controller.h"

#include <QCoroTimer>
#include <QTimer>
#include <QtTest>

using namespace velnora;
using namespace velnora::test;

namespace {

// A repository whose answers come after a real suspension.
class FakeStoreRepository : public StoreRepository {
public:
    QList<StorePlatform> stores;
    std::optional<ApiException> failWith;
    bool failPlain = false;
    int updates = 0;

    QCoro::Task<QList<StorePlatform>> list() override
    {
        co_await pause();
        if (failWith)
            throw *failWith;
        if (failPlain)
            throw JsonFormatError("bad shape");
        QList<StorePlatform> copy = stores; // QCoro moves from a returned lvalue
        co_return copy;
    }
    QCoro::Task<StorePlatform> updateStatus(int storeId, QString status, std::optional<int> minutes) override
    {
        ++updates;
        co_await pause();
        if (failWith)
            throw *failWith;
        if (failPlain)
            throw JsonFormatError("bad shape");
        StorePlatform store;
        store.id = storeId;
        store.name = QStringLiteral("Getir");
        store.isOpen = status != QLatin1String("CLOSED");
        store.isBusy = status == QLatin1String("BUSY");
        store.busyMinutes = minutes;
        co_return store;
    }

private:
    static QCoro::Task<void> pause()
    {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(5);
        co_await timer;
    }
};

StorePlatform store(int id, const QString &name)
{
    StorePlatform value;
    value.id = id;
    value.name = name;
    return value;
}

// Signed in over the stand-in with the store feature on top.
struct StoreFlow : AuthFlow {
    StoreFlow() : api(*client), repository(api, *AuthFlow::repository)
    {
        VELNORA_AWAIT(AuthFlow::repository->login(ayse().email, ayse().password, true));
    }

    StoreApiService api;
    RemoteStoreRepository repository;
};

const StorePlatform *byCode(const StoreController &controller, const QString &code)
{
    for (const StorePlatform &each : controller.platforms()) {
        if (each.code == code)
            return &each;
    }
    return nullptr;
}

} // namespace

class TestStore : public QObject {
    Q_OBJECT
private slots:
    void readsAStore_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isOpen");
        QTest::addColumn<int>("minutes"); // -1: none

        QTest::newRow("full") << QByteArray(R"({"id":3,"code":"getir","name":"Getir","is_open":true,"busy_minutes":20})")
                              << true << 3 << QStringLiteral("Getir") << true << 20;
        QTest::newRow("no name, open as 1") << QByteArray(R"({"id":"15","is_open":1})") << true << 15
                                            << QStringLiteral("Platform") << true << -1;
        QTest::newRow("open as text 1") << QByteArray(R"({"is_open":"1"})") << true << 0 << QStringLiteral("Platform")
                                        << true << -1;
        QTest::newRow("open as TRUE") << QByteArray(R"({"is_open":"TRUE"})") << true << 0
                                      << QStringLiteral("Platform") << true << -1;
        QTest::newRow("open as yes") << QByteArray(R"({"is_open":"yes"})") << true << 0 << QStringLiteral("Platform")
                                     << false << -1;
        QTest::newRow("minutes as text") << QByteArray(R"({"busy_minutes":"15"})") << true << 0
                                         << QStringLiteral("Platform") << false << 15;
        QTest::newRow("minutes as letters") << QByteArray(R"({"busy_minutes":"x"})") << true << 0
                                            << QStringLiteral("Platform") << false << 0;
        QTest::newRow("minutes null") << QByteArray(R"({"is_busy":true,"busy_minutes":null})") << true << 0
                                      << QStringLiteral("Platform") << false << -1;
        QTest::newRow("name as number") << QByteArray(R"({"name":5})") << false << 0 << QString() << false << -1;
        QTest::newRow("busy_until as number") << QByteArray(R"({"busy_until":5})") << false << 0 << QString() << false
                                              << -1;
    }
    void readsAStore()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        std::optional<StorePlatform> read;
        try {
            read = StorePlatform::fromJson(QJsonDocument::fromJson(json).object());
        } catch (const JsonFormatError &) {
        }
        QCOMPARE(read.has_value(), valid);
        if (!valid)
            return;
        QFETCH(int, id);
        QFETCH(QString, name);
        QFETCH(bool, isOpen);
        QFETCH(int, minutes);
        QCOMPARE(read->id, id);
        QCOMPARE(read->name, name);
        QCOMPARE(read->isOpen, isOpen);
        QCOMPARE(read->busyMinutes, minutes < 0 ? std::nullopt : std::optional<int>(minutes));
    }

    void aFailedLoadKeepsTheRows_data()
    {
        QTest::addColumn<bool>("apiError");
        QTest::addColumn<QString>("message");
        QTest::newRow("api") << true << QStringLiteral("Sunucuya ulaşılamadı.");
        QTest::newRow("shape") << false << StoreController::loadFailedText;
    }
    void aFailedLoadKeepsTheRows()
    {
        QFETCH(bool, apiError);
        QFETCH(QString, message);
        FakeStoreRepository repository;
        repository.stores = {store(1, QStringLiteral("Getir"))};
        StoreController controller(repository);
        QVERIFY(awaitResult(controller.load()).value);
        QCOMPARE(controller.platforms().size(), 1);
        QVERIFY(!controller.errorMessage());

        if (apiError)
            repository.failWith = ApiException(message, 503);
        else
            repository.failPlain = true;
        awaitResult(controller.load());
        QCOMPARE(controller.platforms().size(), 1);
        QCOMPARE(controller.errorMessage().value_or(QString()), message);
        QVERIFY(!controller.isLoading());
    }

    void aSecondChangeOfOneStoreIsRefused()
    {
        FakeStoreRepository repository;
        repository.stores = {store(1, QStringLiteral("Getir")), store(2, QStringLiteral("Yemeksepeti"))};
        StoreController controller(repository);
        awaitResult(controller.load());

        auto first = controller.updateStatus(1, StoreApiService::statusOpen);
        QVERIFY(controller.isUpdating(1));
        QVERIFY(!controller.isUpdating(2));
        QCOMPARE(*awaitResult(controller.updateStatus(1, StoreApiService::statusClosed)).value, false);
        QCOMPARE(*awaitResult(std::move(first)).value, true);
        QCOMPARE(repository.updates, 1);
        QVERIFY(!controller.isUpdating(1));
        QVERIFY(controller.platforms().at(0).isOpen);
        QCOMPARE(controller.platforms().at(1).name, QStringLiteral("Yemeksepeti"));
    }

    void aFailedChangeKeepsTheRow_data()
    {
        QTest::addColumn<bool>("apiError");
        QTest::addColumn<QString>("message");
        QTest::newRow("api") << true << QStringLiteral("Mağaza bulunamadı.");
        QTest::newRow("shape") << false << StoreController::updateFailedText;
    }
    void aFailedChangeKeepsTheRow()
    {
        QFETCH(bool, apiError);
        QFETCH(QString, message);
        FakeStoreRepository repository;
        StorePlatform open = store(1, QStringLiteral("Getir"));
        open.isOpen = true;
        repository.stores = {open};
        StoreController controller(repository);
        awaitResult(controller.load());
        if (apiError)
            repository.failWith = ApiException(message, 404);
        else
            repository.failPlain = true;
        QCOMPARE(*awaitResult(controller.updateStatus(1, StoreApiService::statusClosed)).value, false);
        QCOMPARE(controller.platforms(), QList<StorePlatform>{open});
        QCOMPARE(controller.errorMessage().value_or(QString()), message);
        QVERIFY(!controller.isUpdating(1));
    }

    void aDisposedControllerIgnoresLateAnswers()
    {
        FakeStoreRepository repository;
        repository.stores = {store(1, QStringLiteral("Getir"))};
        auto controller = std::make_unique<StoreController>(repository);
        auto load = controller->load();
        QSignalSpy changes(controller.get(), &ChangeNotifier::changed);
        controller->dispose();
        awaitResult(std::move(load));
        QCOMPARE(changes.size(), 0);
        QVERIFY(controller->platforms().isEmpty());
    }

    // Over the stand-in with the real client and database.
    void closesOpensAndSetsBusy()
    {
        StoreFlow flow;
        StoreController controller(flow.repository);
        awaitResult(controller.load());
        QCOMPARE(controller.platforms().size(), 5);
        const StorePlatform *yemeksepeti = byCode(controller, QStringLiteral("yemeksepeti"));
        QVERIFY(yemeksepeti && yemeksepeti->isBusy && yemeksepeti->busyMinutes == 30);
        const StorePlatform *migros = byCode(controller, QStringLiteral("migros"));
        QVERIFY(migros && migros->isBusy && !migros->busyMinutes);
        QCOMPARE(byCode(controller, QStringLiteral("trendyol"))->restaurant, QStringLiteral("Lezzet Durağı Kadıköy"));

        const int id = byCode(controller, QStringLiteral("trendyol"))->id;
        const QString path = QStringLiteral("stores/%1/status").arg(id);
        QVERIFY(*awaitResult(controller.updateStatus(id, StoreApiService::statusClosed)).value);
        QVERIFY(!byCode(controller, QStringLiteral("trendyol"))->isOpen);
        QVERIFY(*awaitResult(controller.updateStatus(id, StoreApiService::statusOpen)).value);
        QVERIFY(*awaitResult(controller.updateStatus(id, StoreApiService::statusBusy, 20)).value);
        const StorePlatform *busy = byCode(controller, QStringLiteral("trendyol"));
        QVERIFY(busy->isBusy);
        QCOMPARE(busy->busyMinutes, std::optional<int>(20));

        const QList<standin::LoggedRequest> sent = flow.server.requestsTo(path);
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent.at(0).method, QByteArray("PUT"));
        QCOMPARE(sent.at(0).body, QByteArray(R"({"status":"CLOSED"})"));
        QCOMPARE(sent.at(1).body, QByteArray(R"({"status":"OPEN"})"));
        QCOMPARE(sent.at(2).body, QByteArray(R"({"status":"BUSY","busy_minutes":20})"));
    }

    void aRefusedChangeKeepsTheServersMessage()
    {
        StoreFlow flow;
        StoreController controller(flow.repository);
        awaitResult(controller.load());
        const StorePlatform before = *byCode(controller, QStringLiteral("getir"));
        QVERIFY(!*awaitResult(controller.updateStatus(before.id, StoreApiService::statusBusy, 241)).value);
        QCOMPARE(*byCode(controller, QStringLiteral("getir")), before);
        QCOMPARE(controller.errorMessage().value_or(QString()),
                 QStringLiteral("Yoğunluk süresi 1 ile 240 dakika arasında olmalıdır."));
    }

    void theListComesFromTheReadCacheWhenTheServerIsGone()
    {
        StoreFlow flow;
        StoreController controller(flow.repository);
        awaitResult(controller.load());
        const QList<StorePlatform> online = controller.platforms();
        QCOMPARE(online.size(), 5);
        flow.stopServer();
        StoreController offline(flow.repository);
        awaitResult(offline.load());
        QCOMPARE(offline.platforms(), online);
        QVERIFY(!offline.errorMessage());
    }
};

QTEST_MAIN(TestStore)
#include "tst_store.moc"
