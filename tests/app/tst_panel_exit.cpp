// The end of a panel's run: after its window closed, a sign-out and a close, the update hand-off
// or an end signal, the process finishes what must finish (an automatic print with its ledger
// entry and printed call, a ticket change being saved) within its limit, and ends. The test runs
// itself as the panel: the child composes the real panel over the stand-in this process serves,
// prints through a service whose submission waits, on the global thread pool, for this process
// to let it answer, and ends through finishRun as main does.

#include "app/app_services.h"
#include "app/run_end.h"
#include "app/velnora_app.h"
#include "app/velnora_bootstrap.h"
#include "core/async/fire_and_forget.h"
#include "core/platform/credential_store.h"
#include "core/platform/process_end.h"
#include "core/storage/local_database.h"
#include "core/update/update_controller.h"
#include "core/update/update_installer.h"
#include "core/update/update_service.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/dashboard/presentation/dashboard_page.h"
#include "features/orders/data/order_automation_settings_store.h"
#include "features/orders/presentation/active_orders_controller.h"
#include "features/orders/services/order_automation_controller.h"
#include "features/printing/presentation/printer_controller.h"
#include "features/printing/services/print_service.h"
#include "features/tables/data/offline_first_tickets_repository.h"
#include "features/tables/domain/table_preview.h"
#include "features/tables/presentation/ticket_controller.h"
#include "features/tables/presentation/ticket_page.h"
#include "standin_controls.h"
#include "standin_orders.h"
#include "standin_routes.h"
#include "standin_server.h"

#include "await_result.h"
#include "dashboard_loads.h"
#include "fake_credential_backend.h"
#include "test_environment.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QCoroFuture>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QThread>
#include <QtConcurrent>
#include <QtTest>

#include <chrono>
#include <csignal>
#include <memory>

#include <unistd.h>

using namespace velnora;
using namespace velnora::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

constexpr int business = 7;
constexpr int processTimeoutMs = 60000;
constexpr int tableId = 2;
// A line of that table's ticket on the stand-in (three Ayran).
constexpr qint64 tappedLine = 902;
constexpr qint64 handPrintedOrder = 1003; // a preparing order of the sample data, not printed

const char *childMarker = "VELNORA_TEST_EXIT_CHILD";

bool isChild()
{
    return qEnvironmentVariableIsSet(childMarker);
}

// Where the child and this process leave their signs to each other.
QString sign(const QString &name)
{
    return qEnvironmentVariable("VELNORA_TEST_EXIT_FOLDER") + u'/' + name;
}

// Whole or not at all: the other process may look for it at any moment.
void leaveSign(const QString &name, const QByteArray &content = {})
{
    QSaveFile file(sign(name));
    if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size())
        file.commit();
}

bool hasSign(const QString &name)
{
    return QFile::exists(sign(name));
}

QByteArray readSign(const QString &name)
{
    QFile file(sign(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Prints on one virtual printer. Each submission runs on the global thread pool, as the CUPS
// one does: its paper comes out at once (a line in "papers"), its answer waits for "release".
class HeldPrintService : public QObject, public PrintService {
    Q_OBJECT
public:
    QCoro::Task<QList<InstalledPrinter>> listPrinters() override
    {
        InstalledPrinter printer;
        printer.url = u"receipts"_s;
        printer.name = u"Receipts"_s;
        printer.isDefault = true;
        printer.isAvailable = true;
        co_return QList<InstalledPrinter>{printer};
    }

    QCoro::Task<bool> directPrint(QString, PrintLayoutCallback onLayout, QString jobName, PageFormat format,
                                  std::shared_ptr<PrintAbort>) override
    {
        const QByteArray pdf = co_await onLayout(format);
        const QString papers = sign(u"papers"_s);
        const QString release = sign(u"release"_s);
        HeldPrintService *service = this; // lives as long as the child
        QFuture<void> submission = QtConcurrent::run([papers, release, jobName, service, bytes = pdf.size()] {
            QFile out(papers);
            if (out.open(QIODevice::Append))
                out.write(jobName.toUtf8() + ' ' + QByteArray::number(bytes) + '\n');
            out.close();
            QMetaObject::invokeMethod(
                service,
                [service] {
                    service->held_ = true;
                    emit service->held();
                },
                Qt::QueuedConnection);
            const QDeadlineTimer bound(120000); // never longer than a test may run
            while (!QFile::exists(release) && !bound.hasExpired())
                QThread::msleep(10);
        });
        co_await submission;
        co_return true;
    }

    bool isHeld() const { return held_; }

signals:
    void held();

private:
    bool held_ = false;
};

// An update service that finds nothing by itself and hands out a downloaded package at once.
class DownloadedUpdate : public UpdateService {
public:
    DownloadedUpdate() : UpdateService(QUrl(u"https://updates.example.test/latest.json"_s)) {}
    QCoro::Task<std::optional<UpdateInfo>> checkForUpdate(AppVersion) override { co_return std::nullopt; }
    QCoro::Task<QString> download(UpdateInfo, std::function<void(double)> progress) override
    {
        progress(1.0);
        co_return sign(u"package.zip"_s);
    }
};

class RunningVersion : public AppVersionProvider {
public:
    QCoro::Task<AppVersion> current() override { co_return AppVersion{1, 0, 0, 1}; }
};

// Takes over as the real updater does (nothing on the panel's pipes, then the signal), waits for
// the panel to end and records that it saw it end.
const QByteArray updaterScript = R"(#!/bin/sh
while [ $# -gt 0 ]; do
    case "$1" in
        -ReadySignalPath) SIGNAL=$2; shift ;;
        -ParentProcessId) PARENT=$2; shift ;;
    esac
    shift
done
exec >/dev/null 2>&1 </dev/null
: > "$SIGNAL"
waited=0
while kill -0 "$PARENT" 2>/dev/null && [ "$waited" -lt 1200 ]; do sleep 0.05; waited=$((waited + 1)); done
kill -0 "$PARENT" 2>/dev/null || : > "$VELNORA_TEST_EXIT_FOLDER/updater saw the panel end"
)";

UpdateInfo handedRelease()
{
    UpdateInfo release;
    release.version = AppVersion::parse(u"2.0.0"_s, 2);
    release.downloadUrl = QUrl(u"https://updates.example.test/velnora-2.0.0.zip"_s);
    release.sha256 = QString(64, u'e');
    release.size = 4;
    return release;
}

// The panel's composition over the stand-in, with the held printer and the update above.
CompositionSettings childComposition(HeldPrintService &prints)
{
    CompositionSettings settings; // the process's one database, in the test's profile
    settings.apiBaseUri = QUrl(qEnvironmentVariable("VELNORA_TEST_EXIT_API"));
    settings.internetProbe = []() -> QCoro::Task<bool> { co_return true; };
    settings.apiTiming.firstRetryWait = 1ms;
    settings.apiTiming.laterRetryWait = 1ms;
    settings.credentialStore = std::make_shared<CredentialStore>(std::make_shared<FakeCredentialBackend>());
    settings.printService = &prints;
    settings.updateController = [] {
        UpdateInstaller::Options handOff; // the panel's own end of the run
        handOff.scriptSource = sign(u"updater.sh"_s);
        handOff.exitDelay = 50ms;
        return std::make_unique<UpdateController>(std::make_unique<DownloadedUpdate>(),
                                                  std::make_unique<UpdateInstaller>(handOff),
                                                  std::make_unique<RunningVersion>());
    };
    return settings;
}

// The signal a quit of this name sends the panel; 0: none (the quit is a close or a sign-out).
int endSignal(const QString &quit)
{
    if (quit == u"SIGTERM")
        return SIGTERM;
    if (quit == u"SIGINT")
        return SIGINT;
    if (quit == u"SIGHUP")
        return SIGHUP;
    return 0;
}

DashboardPage *dashboardOf(VelnoraBootstrap &window)
{
    VelnoraApp *app = window.app();
    return app && app->screen() == VelnoraApp::Screen::signedIn ? qobject_cast<DashboardPage *>(app->currentPage())
                                                                : nullptr;
}

// Runs `step` once `name` is there (this process left it).
void onSign(QObject *context, const QString &name, std::function<void()> step)
{
    auto *poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll, name, step = std::move(step)] {
        if (!hasSign(name))
            return;
        poll->stop();
        poll->deleteLater();
        step();
    });
    poll->start(10);
}

} // namespace

class TestPanelExit : public QObject {
    Q_OBJECT

private:
    struct Run {
        std::unique_ptr<TestEnvironment> env;
        std::unique_ptr<standin::StandinServer> server;
        QString folder;
        qint64 orderId = 0;

        standin::StandinOrders &orders() { return standin::standinOrders(*server); }
        int papers() const { return int(readSign(u"papers"_s).count('\n')); }
        bool inLedger(qint64 id) const
        {
            return QCoro::waitFor(OrderAutomationSettingsStore().load()).locallyPrintedOrderIds().contains(id);
        }
        int printedCalls() const { return int(server->requestsTo(u"orders/%1/printed"_s.arg(orderId)).size()); }
        bool printedOnServer() { return orders().order(orderId).value(u"is_printed"_s).toBool(); }

        // The child panel of `mode`, ended by `quit`, its work cut after `limitMs`.
        std::unique_ptr<QProcess> start(const QString &mode, const QString &quit = {}, int limitMs = processTimeoutMs)
        {
            auto child = std::make_unique<QProcess>();
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QString::fromLatin1(childMarker), u"1"_s);
            environment.insert(u"VELNORA_TEST_EXIT_API"_s, server->baseUrl());
            environment.insert(u"VELNORA_TEST_EXIT_MODE"_s, mode);
            environment.insert(u"VELNORA_TEST_EXIT_QUIT"_s, quit);
            environment.insert(u"VELNORA_TEST_EXIT_LIMIT_MS"_s, QString::number(limitMs));
            child->setProcessEnvironment(environment);
            if (qEnvironmentVariableIsSet("VELNORA_TEST_EXIT_DEBUG"))
                child->setProcessChannelMode(QProcess::ForwardedChannels);
            child->start(QCoreApplication::applicationFilePath(), {u"runsAsThePanel"_s});
            return child->waitForStarted(10000) ? std::move(child) : nullptr;
        }
    };

    // A profile and a stand-in with no active order but, when `withOrder`, a new waiting one the
    // automation accepts and prints automatically.
    static std::unique_ptr<Run> prepare(bool withOrder)
    {
        auto run = std::make_unique<Run>();
        run->env = std::make_unique<TestEnvironment>();
        run->folder = run->env->root() + u"/signs"_s;
        QDir().mkpath(run->folder);
        run->env->setVariable("VELNORA_TEST_EXIT_FOLDER", run->folder.toUtf8());
        run->server = std::make_unique<standin::StandinServer>();
        standin::registerSampleApi(*run->server);
        if (run->server->start() == 0)
            return nullptr;
        QFile script(run->folder + u"/updater.sh"_s);
        if (!script.open(QIODevice::WriteOnly) || script.write(updaterScript) < 0)
            return nullptr;
        script.close();
        QFile package(run->folder + u"/package.zip"_s);
        if (!package.open(QIODevice::WriteOnly) || package.write("PK\x05\x06") < 0)
            return nullptr;
        package.close();
        if (!withOrder)
            return run;

        for (const QJsonObject &order : run->orders().ordersOf(business)) {
            QJsonObject done = order;
            done.insert(u"status"_s, 4);
            run->orders().replaceOrder(done);
        }
        const OrderAutomationSettings settings = OrderAutomationSettings().copyWith(
            {.alarmEnabled = false, .autoAcceptEnabled = true, .autoPrintEnabled = true,
             .lastSeenOrderId = run->orders().latestIdOf(business), .notificationsEnabled = false});
        awaitResult(OrderAutomationSettingsStore().save(settings));
        run->orderId = run->orders().addWaitingOrder(business);
        return run;
    }

    static bool endsWithin(QProcess &process, int timeoutMs = processTimeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
            QTest::qWait(20); // the stand-in answers from this loop
        return process.state() == QProcess::NotRunning;
    }

    // Whether `child` has left the sign `name` and still runs.
    static bool runsAfter(QProcess &child, const QString &name)
    {
        (void)QTest::qWaitFor([&] { return hasSign(name) || child.state() == QProcess::NotRunning; }, processTimeoutMs);
        return hasSign(name) && child.state() == QProcess::Running;
    }

    // What an ended panel left in the profile's database file: the queued operations of its
    // business, and whether the write-ahead log was left (the connection not closed).
    struct LeftOnDisk {
        QList<OfflineOperation> queued;
        bool logLeft = true;
    };
    static LeftOnDisk leftOnDisk()
    {
        LeftOnDisk left;
        const QString file = LocalDatabase::defaultFilePath();
        left.logLeft = QFile::exists(file + u"-wal"_s);
        LocalDatabase database(file);
        if (const std::optional<qint64> scope = VELNORA_AWAIT(database.activeScope()))
            left.queued = VELNORA_AWAIT(database.pendingOperations(*scope));
        return left;
    }

    // Everything the child has written so far.
    static QByteArray output(QProcess &process)
    {
        const QByteArray seen =
            process.property("seen").toByteArray() + process.readAllStandardOutput() + process.readAllStandardError();
        process.setProperty("seen", seen);
        return seen;
    }

    // The child's run ends with its paper out and the print's answer waiting: the process goes on
    // until the print is let answer, then ends well with nothing cut.
    static void endsOnceThePrintAnswers(Run &run, QProcess &child)
    {
        QVERIFY2(QTest::qWaitFor([&] { return hasSign(u"loop ended"_s) || child.state() == QProcess::NotRunning; },
                                 processTimeoutMs),
                 output(child).constData());
        // The run is over and its window gone; the process waits for the print it handed out.
        QVERIFY2(child.state() == QProcess::Running, output(child).constData());
        QCOMPARE(run.papers(), 1);
        leaveSign(u"release"_s);
        QVERIFY(endsWithin(child));
        const QByteArray said = output(child);
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, said.constData());
        QVERIFY2(!said.contains("ended before this work was done"), said.constData());
    }

    // The child's part: the panel until its loop ends, then the end main makes.
    void runPanel()
    {
        const QString mode = qEnvironmentVariable("VELNORA_TEST_EXIT_MODE");
        const QString quit = qEnvironmentVariable("VELNORA_TEST_EXIT_QUIT");
        const std::chrono::milliseconds limit(qEnvironmentVariableIntValue("VELNORA_TEST_EXIT_LIMIT_MS"));

        HeldPrintService prints;
        VelnoraBootstrap window([settings = childComposition(prints)] { return createApplication(settings); });
        endRunOnSignals(window);
        window.resize(1300, 820);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(window.app() && window.app()->screen() == VelnoraApp::Screen::signIn, 20000);
        VelnoraApp &app = *window.app();
        const standin::StandinAccount &account = standin::sampleAccounts().at(0);
        VELNORA_AWAIT(app.authController().login(account.email, account.password, false));
        QTRY_VERIFY_WITH_TIMEOUT(dashboardOf(window), 20000);
        DashboardPage &dashboard = *dashboardOf(window);

        if (mode == u"print") {
            QTRY_VERIFY_WITH_TIMEOUT(prints.isHeld(), 30000); // the paper is out, the answer waits
            QTimer::singleShot(0, &window, [&] {
                if (quit == u"close") {
                    window.close();
                } else if (const int signal = endSignal(quit)) {
                    ::kill(::getpid(), signal);
                } else if (quit == u"signOut") {
                    connect(&app, &VelnoraApp::screenChanged, &window, [&](VelnoraApp::Screen screen) {
                        if (screen == VelnoraApp::Screen::signIn)
                            window.close();
                    });
                    fireAndForget(app.authController().logout(), "sign-out");
                } else {
                    fireAndForget(dashboard.state().updateController()->installRelease(handedRelease()), "update");
                }
            });
        } else if (mode == u"handPrint") {
            PrinterController &printer = *dashboard.state().printerController();
            ActiveOrdersController &active = *dashboard.state().activeOrdersController();
            const auto listed = [&active]() -> std::optional<OrderPreview> {
                for (const OrderPreview &order : active.orders()) {
                    if (order.id == handPrintedOrder)
                        return order;
                }
                return std::nullopt;
            };
            QTRY_VERIFY_WITH_TIMEOUT(printer.effectiveOnlinePrinterUrl() && listed(), 20000);
            fireAndForget(active.printByHand(printer, *listed()), "print by hand");
            QTRY_VERIFY_WITH_TIMEOUT(prints.isHeld(), 30000); // the paper is out, the answer waits
            QTimer::singleShot(0, &window, [&window] { window.close(); });
        } else if (mode == u"restart") {
            onSign(&window, u"quit"_s, [&] { window.close(); });
        } else if (mode == u"tap") {
            QTRY_VERIFY_WITH_TIMEOUT(dashboard.state().isConnected(), 20000);
            QTRY_VERIFY_WITH_TIMEOUT(dashboardLoadsEnded(dashboard) && !dashboard.state().isSyncingOffline(), 20000);
            const QString card = u"restaurantTable-"_s + titleCase(u"İÇ-2"_s);
            QWidget *table = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((table = dashboard.findChild<QWidget *>(card)), 20000);
            QTest::mouseClick(table, Qt::LeftButton, {}, table->rect().center());
            const auto ticketShown = [&dashboard] {
                auto *page = qobject_cast<TicketPage *>(dashboard.currentPage());
                return page && page->controller() && page->controller()->status() == TicketLoadStatus::loaded
                       && !page->controller()->isBusy() ? page : nullptr;
            };
            QTRY_VERIFY_WITH_TIMEOUT(ticketShown(), 20000);
            QWidget *line = ticketShown()->findChild<QWidget *>(u"ticketItem-%1"_s.arg(tappedLine));
            QVERIFY(line);
            QAbstractButton *plus = line->findChild<QAbstractButton *>(u"increaseQuantityButton"_s);
            QVERIFY(plus);
            // After the screen's own handler: a tap the controller took has its change running.
            TicketController *controller = ticketShown()->controller();
            connect(plus, &QAbstractButton::clicked, &window, [controller = QPointer<TicketController>(controller)] {
                leaveSign(u"tapped"_s, controller && controller->isBusy() ? "taken" : "refused");
            });
            leaveSign(u"table open"_s);
            // The server is gone now. The press, the release and the window's close arrive
            // together at the window, as from the desktop a moment apart, and are handled in
            // their order.
            onSign(&window, u"go"_s, [&window, plus, quit] {
                QWindow *handle = window.windowHandle();
                const QPoint at = plus->mapTo(&window, plus->rect().center());
                const QPoint global = window.mapToGlobal(at);
                const auto button = [&](QEvent::Type type, Qt::MouseButtons held) {
                    QCoreApplication::postEvent(handle, new QMouseEvent(type, at, global, Qt::LeftButton, held, Qt::NoModifier));
                };
                button(QEvent::MouseButtonPress, Qt::LeftButton);
                if (quit == u"closeThenRelease")
                    QCoreApplication::postEvent(handle, new QCloseEvent);
                button(QEvent::MouseButtonRelease, Qt::NoButton);
                if (quit != u"closeThenRelease")
                    QCoreApplication::postEvent(handle, new QCloseEvent);
            });
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(dashboard.state().isConnected(), 20000);
            QTRY_VERIFY_WITH_TIMEOUT(dashboardLoadsEnded(dashboard) && !dashboard.state().isSyncingOffline(), 20000);
            OfflineFirstTicketsRepository &tickets = *app.services().offlineTicketsRepository;
            const TicketSnapshot shown = VELNORA_AWAIT(tickets.showTable(tableId));
            qint64 productId = 0;
            for (const TicketProduct &product : shown.catalog.products) {
                if (product.variants.isEmpty() && product.optionCategoryIds.isEmpty()) {
                    productId = product.id;
                    break;
                }
            }
            QVERIFY(productId > 0);
            leaveSign(u"table open"_s, QByteArray::number(productId));
            // The server is gone now: the change is made locally, and the window closes at once.
            onSign(&window, u"go"_s, [&window, &tickets, productId, quit] {
                fireAndForget(tickets.addItem(tableId, productId, std::nullopt, {}, QString(), 2), "ticket change");
                if (const int signal = endSignal(quit))
                    ::kill(::getpid(), signal);
                else
                    window.close();
            });
        }

        const int status = QApplication::exec();
        leaveSign(u"loop ended"_s);
        endProcess(finishRun(status, window, LocalDatabase::instance(), limit));
    }

private slots:
    // Child only.
    void runsAsThePanel()
    {
        if (!isChild())
            QSKIP("runs as the panel of the cases below");
        runPanel(); // returns only when one of its checks failed
    }

    void aQuitDuringAnAutomaticPrintLeavesOnePaper_data()
    {
        QTest::addColumn<QString>("quit");
        QTest::addColumn<bool>("refused");  // the server refuses the printed call once
        QTest::addColumn<int>("firstCalls"); // printed calls of the first run
        QTest::newRow("window closed") << u"close"_s << false << 1;
        QTest::newRow("signed out, then closed") << u"signOut"_s << false << 0; // no token for the call
        QTest::newRow("update hand-off") << u"handOff"_s << false << 1;
        QTest::newRow("window closed, printed call refused") << u"close"_s << true << 1;
        QTest::newRow("SIGTERM") << u"SIGTERM"_s << false << 1;
    }
    void aQuitDuringAnAutomaticPrintLeavesOnePaper()
    {
        if (isChild())
            QSKIP("the parent's case");
        QFETCH(QString, quit);
        QFETCH(bool, refused);
        QFETCH(int, firstCalls);
        std::unique_ptr<Run> run = prepare(true);
        QVERIFY(run);
        if (refused)
            run->orders().failPrintedNext(run->orderId, 1);

        std::unique_ptr<QProcess> first = run->start(u"print"_s, quit);
        QVERIFY(first);
        endsOnceThePrintAnswers(*run, *first);
        if (QTest::currentTestFailed())
            return;

        // One paper; its ledger entry is on disk and the server heard of it where it could.
        QCOMPARE(run->papers(), 1);
        QVERIFY(run->inLedger(run->orderId));
        QCOMPARE(run->printedCalls(), firstCalls);
        QCOMPARE(run->printedOnServer(), firstCalls > 0 && !refused);
        if (quit == u"handOff") // the updater outlived the panel and saw it end
            QTRY_VERIFY_WITH_TIMEOUT(hasSign(u"updater saw the panel end"_s), processTimeoutMs);

        // The next start on the same profile: no second paper, the print recorded, the entry gone.
        std::unique_ptr<QProcess> second = run->start(u"restart"_s);
        QVERIFY(second);
        const auto settled = [&] { return run->printedOnServer() && !run->inLedger(run->orderId); };
        QVERIFY2(QTest::qWaitFor([&] { return settled() || second->state() == QProcess::NotRunning; }, processTimeoutMs),
                 output(*second).constData());
        QVERIFY2(second->state() == QProcess::Running, output(*second).constData());
        leaveSign(u"quit"_s);
        QVERIFY(endsWithin(*second));
        QVERIFY2(second->exitCode() == 0, output(*second).constData());
        QCOMPARE(run->papers(), 1);
        QVERIFY(run->printedOnServer());
        QCOMPARE(run->printedCalls(), firstCalls + (firstCalls > 0 && !refused ? 0 : 1));
    }

    // A print by hand whose answer waits as the window closes: the process ends only after it
    // has returned and its printed call was made, so a later start finds the order printed.
    void aQuitDuringAPrintByHandRecordsThePrint()
    {
        if (isChild())
            QSKIP("the parent's case");
        std::unique_ptr<Run> run = prepare(false);
        QVERIFY(run);
        run->orderId = handPrintedOrder;
        QVERIFY(!run->printedOnServer());
        std::unique_ptr<QProcess> child = run->start(u"handPrint"_s);
        QVERIFY(child);
        endsOnceThePrintAnswers(*run, *child);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(run->papers(), 1);
        QCOMPARE(run->printedCalls(), 1);
        QVERIFY(run->printedOnServer());
    }

    // A submission that never answers: the run's end waits no longer than its limit, and the
    // process ends although the submission still holds a thread of the global pool.
    void aSubmissionThatNeverReturnsEndsAtTheLimit()
    {
        if (isChild())
            QSKIP("the parent's case");
        std::unique_ptr<Run> run = prepare(true);
        QVERIFY(run);
        std::unique_ptr<QProcess> child = run->start(u"print"_s, u"close"_s, 300);
        QVERIFY(child);
        QVERIFY2(endsWithin(*child), output(*child).constData());
        const QByteArray printed = output(*child);
        QVERIFY2(child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0, printed.constData());
        QVERIFY2(hasSign(u"loop ended"_s), printed.constData());
        QVERIFY2(printed.contains("VELNORA ended before this work was done: "), printed.constData());
        QVERIFY2(printed.contains("automatic print, its ledger entry and printed call"), printed.constData());
        QCOMPARE(run->papers(), 1);
    }

    // A second end signal while the end the first began waits for a print: the process ends at
    // once, and says what it cut.
    void aSecondSignalDuringTheEndEndsAtOnce()
    {
        if (isChild())
            QSKIP("the parent's case");
        std::unique_ptr<Run> run = prepare(true);
        QVERIFY(run);
        std::unique_ptr<QProcess> child = run->start(u"print"_s, u"SIGTERM"_s);
        QVERIFY(child);
        QVERIFY2(runsAfter(*child, u"loop ended"_s), output(*child).constData());
        child->terminate();
        // Long before the print would answer (never: it is not released) or the limit would cut it.
        QVERIFY2(endsWithin(*child, processTimeoutMs / 2), output(*child).constData());
        const QByteArray ended = output(*child);
        QVERIFY2(child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0, ended.constData());
        QVERIFY2(ended.contains("VELNORA ended before this work was done: "), ended.constData());
        QVERIFY2(ended.contains("automatic print, its ledger entry and printed call"), ended.constData());
        QCOMPARE(run->papers(), 1);
    }

    // A ticket change made locally just before the window closed or an end signal came is in the
    // database file, whose connection was closed (no write-ahead log is left).
    void aTicketChangeJustBeforeQuittingIsOnDisk_data()
    {
        QTest::addColumn<QString>("quit");
        QTest::newRow("window closed") << u"close"_s;
        QTest::newRow("SIGTERM") << u"SIGTERM"_s;
        QTest::newRow("SIGINT") << u"SIGINT"_s;
        QTest::newRow("SIGHUP") << u"SIGHUP"_s;
    }
    void aTicketChangeJustBeforeQuittingIsOnDisk()
    {
        if (isChild())
            QSKIP("the parent's case");
        QFETCH(QString, quit);
        std::unique_ptr<Run> run = prepare(false);
        QVERIFY(run);
        std::unique_ptr<QProcess> child = run->start(u"ticket"_s, quit);
        QVERIFY(child);
        QVERIFY2(runsAfter(*child, u"table open"_s), output(*child).constData());
        const qint64 productId = readSign(u"table open"_s).toLongLong();
        standin::standinHealth(*run->server).setDown();
        leaveSign(u"go"_s);
        QVERIFY(endsWithin(*child));
        QVERIFY2(child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0, output(*child).constData());

        const LeftOnDisk left = leftOnDisk();
        QCOMPARE(left.queued.size(), 1);
        QCOMPARE(left.queued.first().operationType, u"ticket_add"_s);
        QCOMPARE(left.queued.first().payload.value(u"table_id"_s).toInteger(), tableId);
        QCOMPARE(left.queued.first().payload.value(u"product_id"_s).toInteger(), productId);
        QVERIFY(!left.logLeft);
    }

    // A tap on a line's "+" whose press and release come with the window's close, in either
    // order, the server gone: the controller takes the tap, and its change is in the file.
    void aTapJustBeforeTheWindowClosesIsKept_data()
    {
        QTest::addColumn<QString>("order");
        QTest::newRow("released, then closed") << u"releaseThenClose"_s;
        QTest::newRow("closed, then released") << u"closeThenRelease"_s;
    }
    void aTapJustBeforeTheWindowClosesIsKept()
    {
        if (isChild())
            QSKIP("the parent's case");
        QFETCH(QString, order);
        std::unique_ptr<Run> run = prepare(false);
        QVERIFY(run);
        std::unique_ptr<QProcess> child = run->start(u"tap"_s, order);
        QVERIFY(child);
        QVERIFY2(runsAfter(*child, u"table open"_s), output(*child).constData());
        standin::standinHealth(*run->server).setDown();
        leaveSign(u"go"_s);
        QVERIFY(endsWithin(*child));
        const QByteArray ended = output(*child);
        QVERIFY2(child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0, ended.constData());
        QVERIFY2(!ended.contains("ended before this work was done"), ended.constData());
        QCOMPARE(readSign(u"tapped"_s), QByteArray("taken"));

        const LeftOnDisk left = leftOnDisk();
        QCOMPARE(left.queued.size(), 1);
        QCOMPARE(left.queued.first().operationType, u"ticket_quantity"_s);
        QCOMPARE(left.queued.first().payload.value(u"item_id"_s).toInteger(), tappedLine);
        QCOMPARE(left.queued.first().payload.value(u"quantity"_s).toInteger(), 4);
        QVERIFY(!left.logLeft);
    }
};

VELNORA_TEST_MAIN(TestPanelExit)
#include "tst_panel_exit.moc"
