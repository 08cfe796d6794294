// Times of the order automation against the in-process stand-in on loopback.
//   alarm: 200 rounds of one new waiting order each, from the stand-in writing the events answer
//          to the Notify reaching the fake notification daemon and to the play command reaching
//          the command layer (goal: p95 under 50 ms).
//   poll:  one check and the reconcile it starts, with 200 active orders of four items each,
//          unchanged and with one order changed, and the memory after 1,000 cycles against after
//          100 (goal: under 50 ms, no growth).
// Run on a session bus of its own:
//   dbus-run-session -- env QT_QPA_PLATFORM=offscreen build/bench/bench_order_automation [alarm|poll] [--small]

#include "bench_arguments.h"
#include "bench_result.h"

#include "core/async/clock.h"
#include "core/network/api_client.h"
#include "core/network/connection_availability.h"
#include "core/platform/credential_store.h"
#include "core/platform/mci_command_layer.h"
#include "core/storage/local_database.h"
#include "core/storage/token_storage.h"
#include "features/auth/data/auth_api_service.h"
#include "features/auth/data/remote_auth_repository.h"
#include "features/orders/data/orders_api_service.h"
#include "features/orders/data/remote_orders_repository.h"
#include "features/orders/services/order_automation_controller.h"
#include "features/orders/services/windows_order_notification_service.h"
#include "features/printing/presentation/printer_controller.h"
#include "src/desktop/windows_desktop.h"
#include "standin_orders.h"
#include "standin_routes.h"
#include "standin_server.h"

#include "await_result.h"
#include "fake_credential_backend.h"
#include "fake_notification_daemon.h"
#include "fake_print_service.h"
#include "test_environment.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QNetworkAccessManager>

#include <algorithm>
#include <cstdio>
#include <malloc.h>

using namespace velnora;
using namespace velnora::test;
using namespace Qt::StringLiterals;

namespace {

int alarmRounds = 200;
int activeOrderCount = 200;
int pollCycles = 1000; // the memory is compared after a tenth of them and after all
int changedCycles = 200;
constexpr int business = 7;

QElapsedTimer monotonic;

double ms(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

// `goalOn` names the statistic the goal is stated for: "median" or "p95".
void report(const char *what, QList<qint64> samples, const char *goalOn, double goalMs)
{
    std::sort(samples.begin(), samples.end());
    const qint64 median = samples.at(samples.size() / 2);
    const qint64 p95 = samples.at(std::min<qsizetype>(samples.size() - 1, (samples.size() * 95 + 99) / 100 - 1));
    std::printf("%-44s n=%lld median %.2f ms  p95 %.2f ms  max %.2f ms\n", what, qlonglong(samples.size()), ms(median),
                ms(p95), ms(samples.last()));
    bench::printResult(what, goalOn, ms(qstrcmp(goalOn, "p95") == 0 ? p95 : median), goalMs);
}

qint64 residentKb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

qint64 heapBytes()
{
    return qint64(mallinfo2().uordblks);
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The command layer's stand-in: it answers every command and notes when a play arrived.
class TimedCommandLayer : public MciCommandInterface {
public:
    int sendString(const QString &command) override
    {
        if (command.startsWith(u"play "_s)) {
            ++plays;
            lastPlayNs = monotonic.nsecsElapsed();
        }
        return 0;
    }
    int plays = 0;
    qint64 lastPlayNs = 0;
};

// A signed-in panel's order services over the stand-in, whose events answer is timed.
struct Rig {
    TestEnvironment environment;
    standin::StandinServer server;
    LocalDatabase database{environment.root() + u"/velnora_offline.db"_s};
    QNetworkAccessManager network;
    std::unique_ptr<ApiClient> client;
    std::unique_ptr<AuthApiService> authApi;
    TokenStorage tokens{std::make_shared<CredentialStore>(std::make_shared<FakeCredentialBackend>())};
    std::unique_ptr<RemoteAuthRepository> auth;
    std::unique_ptr<OrdersApiService> ordersApi;
    std::unique_ptr<RemoteOrdersRepository> orders;
    FakePrintService printService;
    std::unique_ptr<PrinterController> printer;
    TimedCommandLayer commands;
    std::unique_ptr<OrderAutomationController> controller;
    qint64 answeredNs = 0;
    int reports = 0;

    standin::StandinOrders &store() { return standin::standinOrders(server); }

    explicit Rig(const OrderAutomationSettings &settings)
    {
        // The events answer as the sample API gives it for the business, with the time it is written.
        server.route("GET", u"orders/events"_s, [this](const standin::Request &request) {
            const qint64 afterId = request.query.queryItemValue(u"after_id"_s).toLongLong();
            QJsonArray above;
            for (const QJsonObject &order : store().ordersOf(business)) {
                if (order.value(u"id"_s).toInteger() > afterId)
                    above.append(order);
            }
            standin::Reply reply = standin::Reply::ok(
                QJsonObject{{u"latest_id"_s, store().latestIdOf(business)}, {u"orders"_s, above}});
            answeredNs = monotonic.nsecsElapsed();
            return reply;
        });
        standin::registerSampleApi(server);
        if (server.start() == 0)
            qFatal("the stand-in did not start");
        ApiClient::Timing timing;
        timing.firstRetryWait = std::chrono::milliseconds(1);
        timing.laterRetryWait = std::chrono::milliseconds(1);
        client = std::make_unique<ApiClient>(QUrl(server.baseUrl()), network, database, timing);
        authApi = std::make_unique<AuthApiService>(*client);
        VELNORA_AWAIT(database.initialize());
        auth = std::make_unique<RemoteAuthRepository>(*authApi, tokens, database);
        const standin::StandinAccount &ayse = standin::sampleAccounts().at(0);
        VELNORA_AWAIT(auth->login(ayse.email, ayse.password, false));
        ordersApi = std::make_unique<OrdersApiService>(*client);
        orders = std::make_unique<RemoteOrdersRepository>(*ordersApi, *auth);
        printService.printers = {printerNamed(u"ipp://mutfak"_s, u"Mutfak"_s, true, true)};
        printer = std::make_unique<PrinterController>(printService);
        VELNORA_AWAIT(printer->initialize());

        // The sample orders leave the active list; the benchmark makes its own.
        for (const QJsonObject &order : store().ordersOf(business)) {
            QJsonObject done = order;
            done.insert(u"status"_s, 4);
            store().replaceOrder(done);
        }
        VELNORA_AWAIT(OrderAutomationSettingsStore().save(settings));

        OrderAutomationOptions options;
        options.notificationService =
            std::make_unique<WindowsOrderNotificationService>(Clock::system(), commands);
        controller = std::make_unique<OrderAutomationController>(
            [] {}, [this](const QList<OrderPreview> &) { ++reports; }, *printer, *orders, std::move(options));
        VELNORA_AWAIT(controller->initialize());
        VELNORA_AWAIT(controller->untilQuiet()); // the first reconcile may run on beside the poll
    }
    ~Rig() { controller->dispose(); }

    // One check with the reconcile it started beside it; the stand-in's request log is dropped,
    // so only the panel's memory is measured.
    void check()
    {
        VELNORA_AWAIT(controller->checkNow());
        VELNORA_AWAIT(controller->untilQuiet());
        server.clearLog();
    }

    void setStatus(qint64 id, int status)
    {
        QJsonObject order = store().order(id);
        order.insert(u"status"_s, status);
        store().replaceOrder(order);
    }
};

void benchAlarm()
{
    FakeNotificationDaemon daemon;
    if (!daemon.start())
        qFatal("no session bus for the fake notification daemon: run inside dbus-run-session");
    qint64 notifiedNs = 0;
    QObject::connect(&daemon, &FakeNotificationDaemon::notified, [&notifiedNs] { notifiedNs = monotonic.nsecsElapsed(); });

    // Acceptance off: each new order rings until it is handled.
    Rig rig(OrderAutomationSettings().copyWith({.lastSeenOrderId = 1}));
    QList<qint64> toasts, alarms;
    for (int round = 0; round < alarmRounds; ++round) {
        const qint64 id = rig.store().addWaitingOrder(business);
        const qsizetype notifyCalls = daemon.notifyCalls().size();
        const int plays = rig.commands.plays;
        rig.check();
        if (!waitUntil([&] { return daemon.notifyCalls().size() > notifyCalls && rig.commands.plays > plays; }))
            qFatal("round %d: no toast or no alarm", round);
        toasts.append(notifiedNs - rig.answeredNs);
        alarms.append(rig.commands.lastPlayNs - rig.answeredNs);
        // The staff take the order: its alarm stops and it leaves the waiting ones.
        rig.controller->markOrderAccepted(id);
        rig.setStatus(id, 1);
    }
    report("events answer -> Notify at the daemon", toasts, "p95", 50);
    report("events answer -> play at the command layer", alarms, "p95", 50);
}

void benchPoll()
{
    Rig rig(OrderAutomationSettings().copyWith(
        {.alarmEnabled = false, .lastSeenOrderId = 1, .notificationsEnabled = false}));
    // The active orders, in preparation, of four items each.
    QList<qint64> ids;
    for (int index = 0; index < activeOrderCount; ++index) {
        const qint64 id = rig.store().addWaitingOrder(business);
        QJsonObject order = rig.store().order(id);
        QJsonArray items = order.value(u"items"_s).toArray();
        for (const QJsonValue &item : order.value(u"items"_s).toArray())
            items.append(item);
        order.insert(u"items"_s, items);
        order.insert(u"status"_s, 1);
        rig.store().replaceOrder(order);
        ids.append(id);
    }
    rig.check(); // takes them in
    if (rig.controller->statusMessage())
        qFatal("check failed: %s", qPrintable(*rig.controller->statusMessage()));

    QList<qint64> unchanged;
    const int earlyCycle = std::max(1, pollCycles / 10);
    qint64 rssEarly = 0, heapEarly = 0;
    const int reportsBefore = rig.reports;
    for (int cycle = 1; cycle <= pollCycles; ++cycle) {
        const qint64 start = monotonic.nsecsElapsed();
        rig.check();
        unchanged.append(monotonic.nsecsElapsed() - start);
        if (cycle == earlyCycle) {
            malloc_trim(0);
            rssEarly = residentKb();
            heapEarly = heapBytes();
        }
    }
    malloc_trim(0);
    const qint64 rssLast = residentKb();
    const qint64 heapLast = heapBytes();
    if (rig.reports != reportsBefore)
        qFatal("an unchanged list was reported");

    QList<qint64> changed;
    for (int cycle = 0; cycle < changedCycles; ++cycle) {
        QJsonObject order = rig.store().order(ids.at(cycle % ids.size()));
        order.insert(u"is_printed"_s, !order.value(u"is_printed"_s).toBool());
        rig.store().replaceOrder(order);
        const int reports = rig.reports;
        const qint64 start = monotonic.nsecsElapsed();
        rig.check();
        changed.append(monotonic.nsecsElapsed() - start);
        if (rig.reports != reports + 1)
            qFatal("a changed list was not reported");
    }
    report(qPrintable(u"poll cycle, %1 active orders, unchanged"_s.arg(activeOrderCount)), unchanged, "median", 50);
    report(qPrintable(u"poll cycle, %1 active orders, one changed"_s.arg(activeOrderCount)), changed, "median", 50);
    std::printf("memory after %d cycles: RSS %lld kB, heap %lld kB\n", earlyCycle, qlonglong(rssEarly),
                qlonglong(heapEarly / 1024));
    std::printf("memory after %d cycles: RSS %lld kB, heap %lld kB (heap %+lld kB)\n", pollCycles,
                qlonglong(rssLast), qlonglong(heapLast / 1024), qlonglong((heapLast - heapEarly) / 1024));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    monotonic.start();
    WindowsDesktopNotifications::registerWith();
    ConnectionAvailability::instance().reset();
    if (bench::smallRun()) {
        alarmRounds = 5;
        activeOrderCount = 10;
        pollCycles = 20;
        changedCycles = 5;
    }
    const QString mode = bench::positionalArguments().value(0);
    if (mode.isEmpty() || mode == u"alarm")
        benchAlarm();
    if (mode.isEmpty() || mode == u"poll")
        benchPoll();
    return 0;
}
