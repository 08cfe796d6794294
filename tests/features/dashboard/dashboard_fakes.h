/*
 * Replaces the dashboard's host and feature controllers with fakes that append text to one CallLog
 * instead of doing the work, so a test can check which calls came and in what order.
 * FakeFeatures::make() returns factories, and a controller logs its creation when its factory
 * runs. Public fields steer the fakes: gates hold a step halfway, flags and stored exceptions make
 * it fail, and raw pointers reach controllers already handed away. The log, the FakeFeatures and
 * the host must outlive their users, which keep references or `this`.
 */
#pragma once

#include "core/async/fire_and_forget.h"
#include "core/network/api_exception.h"
#include "features/dashboard/domain/dashboard_features.h"
#include "features/dashboard/domain/dashboard_host.h"
#include "features/integrations/data/integrations_repository.h"
#include "features/store/data/store_repository.h"
#include "catalog_fakes.h"
#include "update_fakes.h"
#include "fake_orders_repository.h"
#include "fake_print_service.h"
#include "recording_notification_service.h"
#include "features/printing/presentation/printer_controller.h"

#include <QCoroSignal>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace velnora::test {

using namespace Qt::StringLiterals;

// Every call the fakes see, in order.
struct CallLog {
    // Public because FakeFeatures also passes the list itself to the update rig, which puts its
    // entries in the same sequence.
    QStringList calls;
    void add(const QString &call) { calls.append(call); }
    // Matches whole entries only: with "load tables" and "load tables force" in the log, counting
    // "load tables" gives 1.
    int count(const QString &call) const { return calls.count(call); }
    // Gives the first match, or -1 when there is none. In an order check a missing call therefore
    // sorts before every real one, so its presence needs a check of its own.
    int indexOf(const QString &call) const { return calls.indexOf(call); }
};

// The repository under the fake order lists, which never reach it.
inline OrdersRepository &unusedOrdersRepository()
{
    // One instance serves every order fake in the process. It is built on first use and lives
    // until the program ends, so no controller can outlive it.
    static FakeOrdersRepository repository;
    return repository;
}
// Repositories the logging store and integrations controllers are built on; never called.
struct UnusedStoreRepository : StoreRepository {
    // There is no co_await or co_return here, so this is a plain function: it throws straight at
    // the caller, before a task exists, unlike unusedCall().
    QCoro::Task<QList<StorePlatform>> list() override { throw std::logic_error("not used"); }
    QCoro::Task<StorePlatform> updateStatus(int, QString, std::optional<int>) override
    {
        throw std::logic_error("not used");
    }
};
struct UnusedIntegrationsRepository : IntegrationsRepository {
    QCoro::Task<QList<IntegrationRecord>> list() override { throw std::logic_error("not used"); }
    QCoro::Task<IntegrationResult> create(IntegrationInput) override { throw std::logic_error("not used"); }
    QCoro::Task<IntegrationResult> update(int, IntegrationInput) override { throw std::logic_error("not used"); }
    QCoro::Task<void> remove(int) override { throw std::logic_error("not used"); }
    QCoro::Task<IntegrationResult> test(int) override { throw std::logic_error("not used"); }
    QCoro::Task<IntegrationResult> approve(int, QString) override { throw std::logic_error("not used"); }
};

// Logs the dashboard's calls of the store and integrations controllers.
template <typename Controller, typename Repository>
class LoggingController : public Controller {
public:
    // repository() is static and so may be called before the base class exists. An ordinary member
    // passed here would not be constructed yet.
    LoggingController(CallLog &log, QString name) : Controller(repository()), log_(log), name_(std::move(name))
    {
        log_.add(u"create "_s + name_);
    }
    QCoro::Task<void> load(bool force) override
    {
        // Unlike the catalogue and tables fakes, this load has no gate and finishes within the
        // call.
        log_.add(u"load "_s + name_ + (force ? u" force"_s : QString()));
        co_return;
    }
    void dispose() override { log_.add(u"dispose "_s + name_); }

private:
    static Repository &repository()
    {
        // Each combination of controller and repository types gets its own instance, shared by all
        // controllers of that combination.
        static Repository unused;
        return unused;
    }
    CallLog &log_;
    QString name_;
};
using FakeStoreController = LoggingController<StoreController, UnusedStoreRepository>;
using FakeIntegrationsController = LoggingController<IntegrationsController, UnusedIntegrationsRepository>;

class FakeActiveOrdersController : public ActiveOrdersController {
    Q_OBJECT
public:
    explicit FakeActiveOrdersController(CallLog &log) : ActiveOrdersController(unusedOrdersRepository()), log_(log)
    {
        log_.add(u"create active orders"_s);
    }
    QCoro::Task<void> load(bool force) override
    {
        log_.add(u"load active orders"_s + (force ? u" force"_s : QString()));
        co_return;
    }
    void dispose() override { log_.add(u"dispose active orders"_s); }
    void replaceOrders(const QList<OrderPreview> &orders) override
    {
        // Only the number of orders is recorded, so two orders give "replace active orders 2". The
        // list is not passed to the base class, whose own orders stay as they were.
        log_.add(u"replace active orders "_s + QString::number(orders.size()));
    }

private:
    CallLog &log_;
};

inline RestaurantTable namedTable(qint64 id, const QString &name)
{
    RestaurantTable table;
    table.id = id;
    table.name = name;
    return table;
}
// A past orders or returns controller whose load and disposal are logged.
template <typename List>
class FakeOrderListController : public List {
public:
    FakeOrderListController(CallLog &log, QString name) : List(unusedOrdersRepository()), log_(log), name_(std::move(name))
    {
        log_.add(u"create "_s + name_);
    }
    QCoro::Task<void> load(bool force) override
    {
        log_.add(u"load "_s + name_ + (force ? u" force"_s : QString()));
        co_return;
    }
    void dispose() override { log_.add(u"dispose "_s + name_); }

private:
    CallLog &log_;
    QString name_;
};

class FakeTablesController : public TablesController {
    Q_OBJECT
public:
    explicit FakeTablesController(CallLog &log, QList<RestaurantTable> tables)
        : log_(log), tables_(std::move(tables))
    {
        log_.add(u"create tables"_s);
    }
    QCoro::Task<void> load(bool force) override
    {
        // The entry comes before the wait, so a test can see that a load has begun while the gate
        // still holds it.
        log_.add(force ? u"load tables force"_s : u"load tables"_s);
        co_await gate.pass();
    }
    // Returns the constructor's list whatever the state of the load, even while the gate is closed
    // or before any load.
    QList<RestaurantTable> tables() const override { return tables_; }
    void dispose() override { log_.add(u"dispose tables"_s); }
    Gate gate;

private:
    CallLog &log_;
    QList<RestaurantTable> tables_;
};

// The printer under the logging order automation, which never prints.
struct UnusedPrinting {
    FakePrintService printService;
    // Declared after the service because it is constructed from it, and members are built in
    // declaration order.
    PrinterController printer{printService};
};

inline OrderAutomationOptions quietAutomationOptions()
{
    OrderAutomationOptions options;
    // The notifications go to a recording service, which takes the place of the one the options
    // would otherwise carry.
    options.notificationService = std::make_unique<RecordingNotificationService>();
    return options;
}

// UnusedPrinting comes first among the bases so that `printer` exists when the controller's
// constructor takes it.
class FakeOrderAutomation : private UnusedPrinting, public OrderAutomationController {
public:
    // The base class gets empty values for its first two arguments. The actions supplied by the
    // dashboard are kept in `actions` instead, where a test can call them as a real automation
    // would.
    FakeOrderAutomation(CallLog &log, OrderAutomationActions actions)
        : OrderAutomationController({}, {}, printer, unusedOrdersRepository(), quietAutomationOptions()), log_(log),
          actions(std::move(actions))
    {
        log_.add(u"create order automation"_s);
    }
    QCoro::Task<void> initialize() override
    {
        log_.add(u"initialize order automation"_s);
        co_return;
    }
    QCoro::Task<void> checkNow() override
    {
        log_.add(u"check orders now"_s);
        co_return;
    }
    void markOrdersSeen() override { log_.add(u"mark orders seen"_s); }
    void markOrderAccepted(qint64 id) override { log_.add(u"mark order accepted "_s + QString::number(id)); }
    bool canSilenceAlarm() const override { return ringing; }
    // Leaves `ringing` as it is, so canSilenceAlarm() stays true until the test calls
    // setRinging(false).
    void silenceAlarms() override { log_.add(u"silence alarms"_s); }
    void dispose() override { log_.add(u"dispose order automation"_s); }
    void setRinging(bool value)
    {
        // Stored before listeners are told, so one that asks canSilenceAlarm() in response gets
        // the new value. They are told even if the value is unchanged.
        ringing = value;
        notifyListeners();
    }

    bool ringing = false;

private:
    CallLog &log_;

public:
    OrderAutomationActions actions;
};

class FakeTicketsRepository : public OfflineFirstTicketsRepository {
public:
    explicit FakeTicketsRepository(CallLog &log) : log_(log) {}
    QCoro::Task<int> syncPending() override
    {
        log_.add(u"sync pending"_s);
        // Clears the previous run's result first, so refusedCloses() is empty while this run waits
        // at the gate.
        reportedCloses_.clear();
        co_await syncGate.pass();
        // Read after the gate, so a test may still change `closesRefused` while the run is held.
        // It is set ahead of the throw, so a failed run reports its refused closes too.
        reportedCloses_ = closesRefused; // found before the run stopped, if it did
        // The exception is thrown as a copy and stays set, so each later run fails as well until
        // the test resets it.
        if (refuseWith)
            throw *refuseWith;
        co_return replayed;
    }
    QList<RefusedClose> refusedCloses() const override { return reportedCloses_; }
    QCoro::Task<void> prepareOfflineData(QList<qint64> ids) override
    {
        QStringList text;
        for (qint64 id : ids)
            text.append(QString::number(id));
        // The ids keep their order: 3 and 7 give "prepare offline data [3,7]", and an empty list
        // gives "[]".
        log_.add(u"prepare offline data ["_s + text.join(u',') + u']');
        co_return;
    }

    int replayed = 0;
    std::optional<ApiException> refuseWith;
    QList<RefusedClose> closesRefused;
    Gate syncGate;

private:
    CallLog &log_;
    QList<RefusedClose> reportedCloses_;
};

class FakeHost : public DashboardHost {
public:
    explicit FakeHost(CallLog &log) : log_(log) {}

    QCoro::Task<void> refreshCurrentUser() override
    {
        log_.add(u"refresh user"_s);
        co_return;
    }
    bool isConnected() const override { return connected; }
    void listenToConnection(std::function<void()> l) override
    {
        log_.add(u"listen to connection"_s);
        // There is room for one listener, so a second registration replaces the first.
        listener = std::move(l);
    }
    void stopListeningToConnection() override
    {
        log_.add(u"stop listening to connection"_s);
        listener = nullptr;
    }
    void startPeriodicProbe() override { log_.add(u"start probe"_s); }
    void stopPeriodicProbe() override { log_.add(u"stop probe"_s); }
    QCoro::Task<void> startDiagnostics() override
    {
        log_.add(u"start diagnostics"_s);
        co_await diagnosticsGate.pass();
        // Checked after the gate, so a test can hold the start, decide on the failure, and then
        // open the gate. initializePrinter() works the same way with its own gate and flag.
        if (failDiagnostics)
            throw std::runtime_error("incident file unreadable");
    }
    void stopDiagnostics() override { log_.add(u"stop diagnostics"_s); }
    QCoro::Task<void> refreshDiagnostics() override
    {
        log_.add(u"refresh diagnostics"_s);
        co_return;
    }
    void createPrinterController() override { log_.add(u"create printer"_s); }
    // Stays null even after createPrinterController(), which only logs. The automation fake does
    // not depend on it, as it brings its own printer.
    PrinterController *printerController() override { return nullptr; }
    QCoro::Task<void> initializePrinter() override
    {
        log_.add(u"initialize printer"_s);
        co_await printerGate.pass();
        if (failPrinter)
            throw std::runtime_error("printer list failed");
    }
    QCoro::Task<void> refreshPrinters() override
    {
        log_.add(u"refresh printers"_s);
        co_return;
    }
    void disposePrinterController(QCoro::Task<void> printInFlight) override
    {
        // The log entry waits for the print in flight, so "dispose printer" in the log shows that
        // the print had ended by then.
        fireAndForget(logAfter(std::move(printInFlight), u"dispose printer"_s), "printer disposal");
    }
    // Both parameters are taken by value so that they live in the coroutine while it is suspended;
    // references could dangle once the caller returns. If `step` throws, the entry is not written.
    QCoro::Task<void> logAfter(QCoro::Task<void> step, QString entry)
    {
        co_await std::move(step);
        log_.add(entry);
    }
    void createAccountController() override { log_.add(u"create account"_s); }
    QCoro::Task<void> reloadProfile() override
    {
        log_.add(u"load profile force"_s);
        co_return;
    }
    void disposeAccountController() override { log_.add(u"dispose account"_s); }

    // The monitor reports a new status.
    void setConnected(bool value)
    {
        // Updated before the listener runs, so isConnected() already gives the new status inside
        // it. With no listener registered, only the value changes.
        connected = value;
        if (listener)
            listener();
    }

    bool connected = false;
    bool failPrinter = false;
    bool failDiagnostics = false;
    Gate printerGate;
    Gate diagnosticsGate;
    std::function<void()> listener;

private:
    CallLog &log_;
};

// Features made of fakes that log into one call log.
struct FakeFeatures {
    // Must stay the first member, because `tickets` below is built from it.
    CallLog &log;
    FakeTicketsRepository tickets{log};
    // Each tables controller gets a copy when it is created, so later changes here reach only
    // controllers created afterwards.
    QList<RestaurantTable> tables{namedTable(3, u"Bahçe 1"_s), namedTable(7, u"Salon 2"_s)};
    // Null until the factory runs, then points to the newest controller without owning it. It must
    // not be used once that controller is destroyed; the same holds for `automation`.
    FakeTablesController *tablesController = nullptr;
    FakeOrderAutomation *automation = nullptr;
    // Read when the tables controller is created, so it has to be set before then. The held load
    // is released through `tablesController->gate.open()`.
    bool holdTablesLoad = false;
    QHash<QString, Gate *> gates{}; // the load gate of each plain and catalogue fake, by name
    UpdateRig update{};

    template <typename Controller, typename Repository>
    DashboardFeatures::Factory<Controller> catalog(const QString &name)
    {
        // `name` is captured by copy because the factory runs long after the caller's string is
        // gone. `this` is captured too, so the FakeFeatures must not be moved or copied away from
        // its factories.
        return [this, name]() {
            auto controller = std::make_unique<FakeCatalogController<Controller, Repository, CallLog, Gate>>(log, name);
            // Taken while the concrete type is still known, since the returned base pointer no
            // longer shows the gate. Creating the same controller again replaces the entry, and
            // the old pointer is lost.
            gates.insert(name, &controller->gate);
            return std::unique_ptr<Controller>(std::move(controller));
        };
    }

    DashboardFeatures make()
    {
        DashboardFeatures features;
        features.activeOrders = [this] { return std::make_unique<FakeActiveOrdersController>(log); };
        features.pastOrders = [this] {
            return std::make_unique<FakeOrderListController<PastOrdersController>>(log, u"past orders"_s);
        };
        features.returns = [this] {
            return std::make_unique<FakeOrderListController<ReturnsController>>(log, u"returns"_s);
        };
        features.stores = [this] { return std::make_unique<FakeStoreController>(log, u"stores"_s); };
        features.integrations = [this] {
            return std::make_unique<FakeIntegrationsController>(log, u"integrations"_s);
        };
        // The offered printer is ignored, because the fake is built over its own.
        features.orderAutomation = [this](OrderAutomationActions actions, PrinterController *) {
            auto controller = std::make_unique<FakeOrderAutomation>(log, std::move(actions));
            automation = controller.get();
            return std::unique_ptr<OrderAutomationController>(std::move(controller));
        };
        features.categories = catalog<CategoriesController, UnusedCategories>(u"categories"_s);
        features.variants = catalog<VariantsController, UnusedVariants>(u"variants"_s);
        features.products = catalog<ProductsController, UnusedProducts>(u"products"_s);
        features.options = catalog<OptionsController, UnusedOptions>(u"options"_s);
        features.bulkPrices = catalog<BulkPricesController, UnusedBulkPrices>(u"bulk prices"_s);
        features.tables = [this] {
            auto controller = std::make_unique<FakeTablesController>(log, tables);
            tablesController = controller.get();
            if (holdTablesLoad)
                controller->gate.close();
            return std::unique_ptr<TablesController>(std::move(controller));
        };
        features.ticketsRepository = &tickets;
        features.updateController = [this] {
            // Logged before the rig is called, so whatever the rig appends while building comes
            // after this entry.
            log.add(u"create update controller"_s);
            return update.make(&log.calls);
        };
        features.updateHistory = [this] {
            log.add(u"create update history"_s);
            // This is the real service, not a fake. Its URL uses the reserved .test domain, which
            // public DNS does not resolve.
            return std::make_unique<UpdateHistoryService>(QUrl(u"https://updates.example.test/history.json"_s));
        };
        return features;
    }
};

} // namespace velnora::test
