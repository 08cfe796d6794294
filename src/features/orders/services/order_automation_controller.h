#pragma once

#include "core/async/lifetime.h"

#include "core/change_notifier.h"
#include "features/orders/data/order_automation_settings_store.h"
#include "features/orders/domain/order_automation_settings.h"
#include "features/orders/domain/order_change_tracker.h"
#include "features/orders/domain/order_preview.h"
#include "features/orders/domain/order_status_result.h"
#include "features/orders/domain/printed_orders_ledger.h"
#include "features/orders/services/order_notification_service.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace velnora {

class ActiveOrdersController;
class Clock;
class ClockTimer;
class OrdersRepository;
class PrinterController;

// The dashboard's actions handed to the order automation when it is made, and the active orders
// the staff work on.
struct OrderAutomationActions {
    std::function<void()> onNotificationActivated;
    std::function<void(const QList<OrderPreview> &)> onActiveOrdersChanged;
    ActiveOrdersController *activeOrders = nullptr;
};

// What the automation runs on besides its four inputs. None: the service of the notification
// plug-in with its own alarm layer, the system clock, and no active orders page (the automation
// then keeps its own record of local changes).
struct OrderAutomationOptions {
    std::unique_ptr<OrderNotificationService> notificationService;
    Clock *clock = nullptr; // not owned; outlives the controller
    // Not owned. Its list and its record of the staff's changes are the newest the panel knows.
    ActiveOrdersController *activeOrders = nullptr;
};

// The background order listener of the signed-in panel: polls the order-event feed from a stored
// cursor, announces new waiting orders (count, toast, alarm), keeps the alarms, automatic
// acceptance and printing, reminders and the returns watch in step with the active orders, and
// hands the active list to the dashboard whenever it changed. It owns the printed ledger, which
// the prints by hand of the order pages enter too (through the record of local changes it shares
// with the active orders). Everything runs on the UI loop; failures end in `statusMessage`.
class OrderAutomationController : public ChangeNotifier, public PrintedOrdersLedger {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds pollInterval{5000};
    static constexpr std::chrono::milliseconds retryDelay{30000};
    static constexpr std::chrono::milliseconds autoAcceptAlarmLength{10000};
    static constexpr std::chrono::milliseconds reminderThreshold{900000};
    static constexpr std::chrono::milliseconds returnsPollInterval{30000};
    static constexpr qint64 reminderToastIdOffset = 2000000;
    static constexpr qint64 returnsToastIdOffset = 3000000;
    static constexpr int printedLedgerLimit = 200;

    OrderAutomationController(std::function<void()> onNotificationActivated,
                              std::function<void(const QList<OrderPreview> &)> onActiveOrdersChanged,
                              PrinterController &printerController, OrdersRepository &ordersRepository,
                              OrderAutomationOptions options = {}, QObject *parent = nullptr);
    ~OrderAutomationController() override;

    // Loads and writes back the settings, prepares the notifications, runs the first check's feed
    // read and announcements (on a fresh device the bootstrap of the cursor) and starts the poll.
    // The reconcile that follows (on a fresh device one without alarms) runs beside the poll in a
    // flight of its own, as every later one does, and may still run when this completes:
    // `untilQuiet` waits for it.
    virtual QCoro::Task<void> initialize();
    // One check of the feed: reads the events after the cursor, announces the new waiting orders
    // and writes the cursor, then starts the reconcile of the active orders without awaiting it
    // (none starts while one runs). Returns at once while a check runs, before `initialize` has
    // loaded the settings, or after dispose.
    virtual QCoro::Task<void> checkNow();
    virtual void markOrdersSeen();
    // Stops the alarm of one order (the staff handle it on the active orders page).
    virtual void markOrderAccepted(qint64 orderId);
    virtual bool canSilenceAlarm() const { return !ringingIds_.isEmpty(); }
    virtual void silenceAlarms();
    // Stores the dialog's settings with the cursor and the ledger of the moment. True when stored;
    // false without any change before `initialize` has loaded the settings.
    virtual QCoro::Task<bool> saveSettings(OrderAutomationSettings settings);
    // Plays the toast and the alarm with settings not yet saved. A failing toast reaches the caller.
    virtual QCoro::Task<void> sendTestNotification(OrderAutomationSettings settings);
    // Stops the poll and every alarm; later completions notify nobody. A print already handed to
    // the printer (automatic or by hand) still ends, writes its ledger entry and its printed call
    // is answered, and a load of the settings file started later waits for that write.
    virtual void dispose();
    // Completes once no print handed to the printer (automatic or by hand) is running: it has
    // returned, its ledger entry is written and its printed call answered. The controller and its
    // printer must stand until then.
    QCoro::Task<void> finishPrintInFlight();
    bool hasPrintInFlight() const { return printsInFlight_ > 0; }

    // The prints by hand of the order pages. While one runs, the automation leaves its order
    // alone; an entry it leaves is handled as the automation's own: the next check repeats only
    // the printed call (not before the retry delay), whatever the automatic printing switch said
    // when it printed.
    bool beginHandPrint(qint64 orderId) override;
    void abandonHandPrint(qint64 orderId) override;
    QCoro::Task<void> enterHandPrint(qint64 orderId) override;
    QCoro::Task<void> settleHandPrint(qint64 orderId, bool recorded) override;

    const OrderAutomationSettings &settings() const { return settings_; }
    int unseenOrderCount() const { return unseenOrderCount_; }
    const std::optional<QString> &statusMessage() const { return statusMessage_; }
    bool isSaving() const { return saving_; }
    // `initialize` has loaded the settings: before, the defaults are shown and nothing is stored.
    bool isLoaded() const { return loaded_; }
    // A check's feed read and announcements run (ticks meanwhile are dropped).
    bool isChecking() const { return checking_; }
    // The reconcile of the active orders runs: alarms, reminders, returns, acceptance, printing.
    bool isReconciling() const { return reconciling_; }
    // Neither a check nor a reconcile runs.
    bool isQuiet() const { return !checking_ && !reconciling_; }
    // How many checks have begun. Taken after a change, it lets `isQuietAfter` tell when the
    // automation has caught up with that change.
    quint64 checksBegun() const { return checksBegun_; }
    // Quiet, and a check begun after `checksBegun()` answered `begun` has ended together with the
    // reconcile of the list it read.
    bool isQuietAfter(quint64 begun) const { return isQuiet() && settledCheck_ > begun; }
    // Completes once neither a check nor a reconcile runs.
    QCoro::Task<void> untilQuiet();
    bool isDisposed() const { return disposed_; }
    bool isRinging(qint64 orderId) const { return ringingIds_.contains(orderId); }

    // Printing is never in force without acceptance.
    static OrderAutomationSettings enforceSettings(const OrderAutomationSettings &settings);
    // "id:status:printed" per order, joined with "|".
    static QString changeSignature(const QList<OrderPreview> &orders);
    // The order whose toast the settings dialog's test shows.
    static OrderPreview testOrder();

signals:
    // A print handed to the printer (automatic or by hand) has ended.
    void printSettled();
    // The last running check or reconcile has ended (also after dispose).
    void becameQuiet();

private:
    // The acceptance and printing switches as a check began: switched on later, they wait for the
    // next check, whose list is read after the change; switched off, they stop at once.
    struct Switches {
        bool accept = false;
        bool print = false;
    };
    Switches currentSwitches() const { return {settings_.autoAcceptEnabled(), settings_.autoPrintEnabled()}; }
    struct AcceptOutcome {
        std::optional<OrderStatusResult> result;
        bool refused = false; // the server refused it (handled elsewhere or cancelled)
    };

    QCoro::Task<void> bootstrapCursor();
    QCoro::Task<void> process(OrderPreview order);
    void startOrderAlarm(qint64 orderId);
    // The reconcile as a task of its own, single-flight: returns at once while one runs. `check`
    // is the number of the check that started it (0: none); `failureText` ends in the status
    // when it fails.
    QCoro::Task<void> runReconcile(bool restoreAlarms, Switches switches, QString failureText, quint64 check);
    QCoro::Task<void> reconcileActiveOrders(bool restoreAlarms, Switches switches);
    // The check `check` has ended with everything it started.
    void settleCheck(quint64 check);
    void emitIfQuiet();
    // The staff changed the order after the request `requestNumber` was sent, or are changing it.
    bool changedByStaffSince(qint64 orderId, qint64 requestNumber) const;
    // Printed by hand in this session, or shown printed on the active orders page.
    bool printedElsewhere(qint64 orderId) const;
    QCoro::Task<void> checkOperationalNotifications(QList<OrderPreview> orders);
    QCoro::Task<AcceptOutcome> autoAccept(OrderPreview order);
    QCoro::Task<void> autoPrint(OrderPreview order);
    QCoro::Task<void> savePrintedLedger(QSet<qint64> ledger);
    QSet<qint64> printedLedger() const;
    // The ledger as stored: ascending, at most the 200 largest ids.
    static QList<qint64> ledgerIds(const QSet<qint64> &ledger);
    // A print by hand has ended in the ledger.
    void endHandPrint(qint64 orderId);
    // Forgets the preparing times and reminders of orders no longer in preparation.
    void forgetAllBut(const QSet<qint64> &preparingIds);
    // Puts `settings` in force, then writes them.
    QCoro::Task<void> storeSettings(OrderAutomationSettings settings);
    void clearAlarmEndTimers();
    // A print handed to the printer has ended and written its ledger entry (or failed).
    void settlePrint();
    // Made outside a coroutine: g++ 12 loses the captures of a lambda made in one.
    void startPoll();
    void notify();

    std::function<void()> onNotificationActivated_;
    std::function<void(const QList<OrderPreview> &)> onActiveOrdersChanged_;
    PrinterController &printerController_;
    OrdersRepository &ordersRepository_;
    std::unique_ptr<OrderNotificationService> notifications_;
    Clock &clock_;
    OrderAutomationSettingsStore store_;
    QPointer<ActiveOrdersController> activeOrders_;
    std::shared_ptr<OrderChangeTracker> changes_;
    QSet<qint64> ownChangeNumbers_; // the change numbers this automation took
    int printsInFlight_ = 0;        // prints handed to the printer, printed call not yet answered
    QHash<qint64, int> handPrints_; // prints by hand running, per order
    QSet<qint64> unloadedEntries_;  // entries of prints by hand made before the settings were loaded
    SerialFileWriter::Reservation retiringWrite_; // taken by dispose while a print runs

    OrderAutomationSettings settings_;
    std::unique_ptr<ClockTimer> pollTimer_;
    bool checking_ = false;
    bool reconciling_ = false;
    quint64 checksBegun_ = 0;
    quint64 settledCheck_ = 0; // the newest check whose reconcile (or the check itself) has ended
    bool saving_ = false;
    bool loaded_ = false;
    bool disposed_ = false;
    QHash<qint64, qint64> ringingIds_; // order id -> the number its alarm took from the change counter
    QSet<qint64> silencedIds_;
    std::map<qint64, std::unique_ptr<ClockTimer>> alarmEndTimers_;
    QSet<qint64> acceptingIds_;
    QSet<qint64> refusedIds_; // automatic acceptance refused by the server, while the lists show them waiting
    QSet<qint64> printingIds_;
    QHash<qint64, QDateTime> acceptRetryTimes_;
    QHash<qint64, QDateTime> printRetryTimes_;
    std::optional<QString> lastSignature_;
    int unseenOrderCount_ = 0;
    std::optional<QString> statusMessage_;
    std::optional<QDateTime> lastReturnsCheck_;
    bool returnsPrimed_ = false;
    QSet<qint64> knownReturnIds_;
    QHash<qint64, QDateTime> preparingSince_;
    QSet<qint64> remindedIds_;
    Lifetime lifetime_; // last: ends first, so no step resumes on a destroyed controller
};

} // namespace velnora
