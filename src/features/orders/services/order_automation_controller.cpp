#include "features/orders/services/order_automation_controller.h"

#include "core/async/clock.h"
#include "core/async/fire_and_forget.h"
#include "core/network/api_exception.h"
#include "features/orders/data/orders_repository.h"
#include "features/orders/presentation/active_orders_controller.h"
#include "features/orders/services/order_notification_service.h"
#include "features/printing/presentation/printer_controller.h"

#include <QCoroSignal>
#include <QPointer>

#include <algorithm>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

const QString kToastFailedText = u"Masaüstü sipariş bildirimi gösterilemedi."_s;
const QString kBootstrapFailedText = u"Sipariş bildirim bağlantısı başlatılamadı."_s;
const QString kFirstReconcileFailedText = u"Aktif siparişler başlangıçta eşitlenemedi."_s;
const QString kCheckFailedText = u"Yeni siparişler denetlenemedi."_s;
const QString kSaveFailedText = u"Sipariş ayarları kaydedilemedi."_s;
const QString kReminderTitle = u"Siparişi hazır olarak işaretlemeyi unutmayın"_s;
const QString kReturnTitle = u"Yeni iade veya iptal kaydı"_s;
const QString kMasaQr = u"masa_qr"_s;
constexpr int kAcceptStatus = 1; // preparing: the accepted state

QString acceptFailedText(const OrderPreview &order)
{
    return u"Sipariş #"_s + order.code + u" otomatik kabul edilemedi; yeniden denenecek."_s;
}

QString printFailedText(const OrderPreview &order)
{
    return u"Sipariş #"_s + order.code + u" otomatik yazdırılamadı; yeniden denenecek."_s;
}

QString printedCallFailedText(const OrderPreview &order)
{
    return u"Sipariş #"_s + order.code + u" yazdırıldı; sunucu kaydı yeniden denenecek."_s;
}

QString toastBody(const OrderPreview &order)
{
    return order.platform + u" · #"_s + order.code;
}

bool isBefore(const QDateTime &now, const QHash<qint64, QDateTime> &times, qint64 id)
{
    const auto it = times.constFind(id);
    return it != times.constEnd() && now < *it;
}

QDateTime after(const QDateTime &time, std::chrono::milliseconds delay)
{
    return time.addMSecs(delay.count());
}

// The server decided about the order itself (handled elsewhere, cancelled): a 4xx other than a
// lost session, a time-out or a rate limit.
bool isRefusal(const ApiException &error)
{
    if (error.isNetworkError || !error.statusCode)
        return false;
    const int status = *error.statusCode;
    return status >= 400 && status < 500 && status != 401 && status != 408 && status != 429;
}

// Runs `callback` only while the controller stands and is not disposed.
std::function<void()> whileAlive(QPointer<OrderAutomationController> self, std::function<void()> callback)
{
    return [self, callback] {
        if (self && !self->isDisposed() && callback)
            callback();
    };
}

} // namespace

OrderAutomationController::OrderAutomationController(
    std::function<void()> onNotificationActivated,
    std::function<void(const QList<OrderPreview> &)> onActiveOrdersChanged, PrinterController &printerController,
    OrdersRepository &ordersRepository, OrderAutomationOptions options, QObject *parent)
    : ChangeNotifier(parent), onNotificationActivated_(std::move(onNotificationActivated)),
      onActiveOrdersChanged_(std::move(onActiveOrdersChanged)), printerController_(printerController),
      ordersRepository_(ordersRepository), notifications_(std::move(options.notificationService)),
      clock_(options.clock ? *options.clock : Clock::system()), activeOrders_(options.activeOrders),
      changes_(options.activeOrders ? options.activeOrders->orderChanges() : std::make_shared<OrderChangeTracker>())
{
    if (!notifications_)
        notifications_ = createOrderNotificationService();
    changes_->setPrintedLedger(PrintedLedgerHandle(this, this));
}

OrderAutomationController::~OrderAutomationController()
{
    alarmEndTimers_.clear();
    pollTimer_.reset();
}

OrderAutomationSettings OrderAutomationController::enforceSettings(const OrderAutomationSettings &settings)
{
    if (settings.autoPrintEnabled() && !settings.autoAcceptEnabled())
        return settings.copyWith({.autoPrintEnabled = false});
    return settings;
}

QString OrderAutomationController::changeSignature(const QList<OrderPreview> &orders)
{
    QStringList entries;
    entries.reserve(orders.size());
    for (const OrderPreview &order : orders) {
        entries.append(QString::number(order.id) + u':' + valueName(order.status) + u':' +
                       (order.isPrinted ? u"true"_s : u"false"_s));
    }
    return entries.join(u'|');
}

OrderPreview OrderAutomationController::testOrder()
{
    OrderPreview order;
    order.id = 0;
    order.number = u"TEST"_s;
    order.code = u"TEST"_s;
    order.platform = u"VELNORA"_s;
    order.restaurant = u"VELNORA"_s;
    order.customer = u"Bildirim sistemi hazır"_s;
    order.status = OrderPreviewStatus::waiting;
    order.note = u"Müşteri notu bulunmuyor."_s;
    order.platformCode = u"test"_s;
    order.ageLabel.clear();
    return order;
}

void OrderAutomationController::notify()
{
    if (!disposed_)
        notifyListeners();
}

QCoro::Task<void> OrderAutomationController::storeSettings(OrderAutomationSettings settings)
{
    settings_ = settings;
    if (retiringWrite_) {
        // The write that dispose promised to the next sign-in's load.
        SerialFileWriter::Reservation reserved = std::move(retiringWrite_);
        co_await lifetime_.guard(reserved.write(OrderAutomationSettingsStore::fileText(settings)));
        co_return;
    }
    co_await lifetime_.guard(store_.save(settings));
}

// --- start ----------------------------------------------------------------------------------

QCoro::Task<void> OrderAutomationController::initialize()
{
    QPointer<OrderAutomationController> self(this);
    const OrderAutomationSettings loaded = co_await lifetime_.guard(store_.load());
    if (!self || disposed_)
        co_return;
    settings_ = enforceSettings(loaded);
    if (!unloadedEntries_.isEmpty()) {
        // Papers printed by hand while the file was being read: written back with the rest.
        QSet<qint64> held = printedLedger();
        held.unite(unloadedEntries_);
        unloadedEntries_.clear();
        settings_ = settings_.copyWith({.locallyPrintedOrderIds = ledgerIds(held)});
    }
    loaded_ = true;
    try {
        co_await lifetime_.guard(store_.save(settings_));
    } catch (...) {
        // The settings stay in force in memory; the automation runs on them.
        if (self) {
            statusMessage_ = kSaveFailedText;
            notify();
        }
    }
    if (!self || disposed_)
        co_return;

    notifications_->setAlarmVolume(settings_.notificationVolume());
    try {
        std::function<void()> onActivated = whileAlive(self, onNotificationActivated_);
        co_await lifetime_.guard(notifications_->initialize(std::move(onActivated)));
    } catch (...) {
        // The toasts stay unavailable; the alarm and the rest go on.
    }
    if (!self || disposed_)
        co_return;

    // The first reconcile runs beside the poll, as every later one does: prints that hang at the
    // printer hold back no announcement.
    if (settings_.lastSeenOrderId() > 0) {
        co_await checkNow();
    } else {
        co_await bootstrapCursor();
        if (!self || disposed_)
            co_return;
        if (!reconciling_) {
            fireAndForget(runReconcile(false, currentSwitches(), kFirstReconcileFailedText, 0),
                          "first order reconcile");
        }
    }
    if (!self || disposed_)
        co_return;
    notify();
    startPoll();
}

QCoro::Task<void> OrderAutomationController::untilQuiet()
{
    while (!isQuiet())
        co_await qCoro(this, &OrderAutomationController::becameQuiet);
}

void OrderAutomationController::emitIfQuiet()
{
    if (isQuiet())
        emit becameQuiet();
}

void OrderAutomationController::settleCheck(quint64 check)
{
    settledCheck_ = std::max(settledCheck_, check);
}

void OrderAutomationController::startPoll()
{
    QPointer<OrderAutomationController> self(this);
    pollTimer_ = clock_.startPeriodic(pollInterval, [self] {
        if (self && !self->isDisposed())
            fireAndForget(self->checkNow(), "order check");
    });
}

QCoro::Task<void> OrderAutomationController::bootstrapCursor()
{
    QPointer<OrderAutomationController> self(this);
    try {
        const OrderEventBatch batch = co_await lifetime_.guard(ordersRepository_.events(0, true));
        if (!self || disposed_)
            co_return;
        const OrderAutomationSettings next = settings_.copyWith({.lastSeenOrderId = batch.latestId});
        co_await storeSettings(next);
        if (!self || disposed_)
            co_return;
        statusMessage_.reset();
    } catch (...) {
        if (self && !disposed_)
            statusMessage_ = kBootstrapFailedText;
    }
}

// --- check ----------------------------------------------------------------------------------

QCoro::Task<void> OrderAutomationController::checkNow()
{
    // Before the load the cursor is the default 0: a bootstrap now would replace the stored file.
    if (checking_ || disposed_ || !loaded_)
        co_return;
    checking_ = true;
    const quint64 number = ++checksBegun_;
    const Switches switches = currentSwitches();
    statusMessage_.reset();
    notify();

    QPointer<OrderAutomationController> self(this);
    bool reconcile = false;
    try {
        const qint64 cursor = settings_.lastSeenOrderId();
        if (cursor <= 0) {
            co_await bootstrapCursor();
        } else {
            const qint64 request = changes_->takeRequestNumber();
            const OrderEventBatch batch = co_await lifetime_.guard(ordersRepository_.events(cursor, false));
            if (!self)
                co_return;
            QList<OrderPreview> fresh;
            for (const OrderPreview &order : batch.orders) {
                if (order.id > cursor)
                    fresh.append(order);
            }
            std::stable_sort(fresh.begin(), fresh.end(),
                             [](const OrderPreview &a, const OrderPreview &b) { return a.id < b.id; });
            qint64 newCursor = std::max(cursor, batch.latestId);
            if (!fresh.isEmpty())
                newCursor = std::max(newCursor, fresh.constLast().id);
            for (const OrderPreview &order : fresh) {
                if (!self || disposed_)
                    break;
                if (changedByStaffSince(order.id, request))
                    continue; // the staff handled it after the feed was read: nothing to announce
                co_await process(order);
            }
            if (self && !disposed_ && newCursor != cursor) {
                const OrderAutomationSettings next = settings_.copyWith({.lastSeenOrderId = newCursor});
                co_await storeSettings(next);
            }
            reconcile = self && !disposed_;
        }
    } catch (...) {
        if (self && !disposed_)
            statusMessage_ = kCheckFailedText;
    }
    if (!self)
        co_return;
    // Accepting and printing run beside the next checks: a slow printer, server or disk never
    // holds back the announcement of a later order. A reconcile still running keeps its place;
    // a later check reconciles again.
    if (!reconcile)
        settleCheck(number);
    else if (!reconciling_)
        fireAndForget(runReconcile(true, switches, kCheckFailedText, number), "order reconcile");
    checking_ = false;
    notify();
    emitIfQuiet();
}

QCoro::Task<void> OrderAutomationController::runReconcile(bool restoreAlarms, Switches switches,
                                                          QString failureText, quint64 check)
{
    if (reconciling_)
        co_return;
    reconciling_ = true;
    QPointer<OrderAutomationController> self(this);
    try {
        co_await reconcileActiveOrders(restoreAlarms, switches);
    } catch (...) {
        if (self && !disposed_)
            statusMessage_ = failureText;
    }
    if (!self)
        co_return;
    reconciling_ = false;
    settleCheck(check);
    notify();
    emitIfQuiet();
}

QCoro::Task<void> OrderAutomationController::process(OrderPreview order)
{
    if (order.status != OrderPreviewStatus::waiting)
        co_return;
    QPointer<OrderAutomationController> self(this);
    ++unseenOrderCount_;
    notify();
    if (settings_.notificationsEnabled()) {
        try {
            co_await lifetime_.guard(notifications_->showOrder(order));
        } catch (...) {
            if (self && !disposed_)
                statusMessage_ = kToastFailedText;
        }
        if (!self || disposed_)
            co_return;
    }
    if (settings_.alarmEnabled())
        startOrderAlarm(order.id);
}

void OrderAutomationController::startOrderAlarm(qint64 orderId)
{
    if (ringingIds_.contains(orderId))
        return;
    // Numbered from the counter of the list requests: a list requested before now cannot show it.
    ringingIds_.insert(orderId, changes_->takeRequestNumber());
    const bool once = settings_.autoAcceptEnabled();
    notifications_->startAlarm(orderId, once ? std::optional(autoAcceptAlarmLength) : std::nullopt);
    if (once) {
        alarmEndTimers_.erase(orderId);
        QPointer<OrderAutomationController> self(this);
        alarmEndTimers_[orderId] = clock_.startOneShot(autoAcceptAlarmLength, [self, orderId] {
            if (!self)
                return;
            self->alarmEndTimers_.erase(orderId);
            self->ringingIds_.remove(orderId);
            self->notify();
        });
    }
    notify();
}

QCoro::Task<void> OrderAutomationController::reconcileActiveOrders(bool restoreAlarms, Switches switches)
{
    QPointer<OrderAutomationController> self(this);
    const qint64 request = changes_->takeRequestNumber();
    const QList<OrderPreview> active = co_await lifetime_.guard(ordersRepository_.active());
    if (!self || disposed_)
        co_return;
    co_await checkOperationalNotifications(active);
    if (!self || disposed_)
        co_return;

    QList<OrderPreview> waiting;
    QSet<qint64> waitingIds;
    for (const OrderPreview &order : active) {
        if (order.status == OrderPreviewStatus::waiting) {
            waiting.append(order);
            waitingIds.insert(order.id);
        }
    }
    // A refused acceptance holds while the lists show the order waiting.
    refusedIds_.intersect(waitingIds);
    // An alarm that began after the request is newer than the list: the next list decides.
    const QHash<qint64, qint64> ringing = ringingIds_;
    bool stopped = false;
    for (auto it = ringing.cbegin(); it != ringing.cend(); ++it) {
        const qint64 id = it.key();
        if (it.value() < request && !waitingIds.contains(id) && !alarmEndTimers_.count(id)) {
            notifications_->stopAlarm(id);
            ringingIds_.remove(id);
            stopped = true;
        }
    }
    if (stopped)
        notify();
    if (restoreAlarms && settings_.alarmEnabled()) {
        for (const OrderPreview &order : waiting) {
            if (!silencedIds_.contains(order.id) && !ringingIds_.contains(order.id) &&
                !changedByStaffSince(order.id, request))
                startOrderAlarm(order.id);
        }
    }

    // Each switch is read again before every order: switched off, it stops at once. It acts only
    // when it was on as the check began too, since the list may be older than switching it on.
    QHash<qint64, OrderStatusResult> results;
    for (const OrderPreview &order : waiting) {
        if (!switches.accept || !settings_.autoAcceptEnabled())
            break;
        if (changedByStaffSince(order.id, request))
            continue; // read before the staff's change: the next check's list decides
        const AcceptOutcome outcome = co_await autoAccept(order);
        if (!self || disposed_)
            co_return;
        if (outcome.result) {
            results.insert(order.id, *outcome.result);
            refusedIds_.remove(order.id);
        }
        if (outcome.refused)
            refusedIds_.insert(order.id);
    }
    for (const OrderPreview &order : active) {
        if (!switches.print || !settings_.autoPrintEnabled())
            break;
        // A refused acceptance: handled elsewhere or cancelled. A list without it waiting decides.
        if (refusedIds_.contains(order.id) || changedByStaffSince(order.id, request))
            continue;
        co_await autoPrint(order);
        if (!self || disposed_)
            co_return;
    }

    QList<OrderPreview> reconciled;
    reconciled.reserve(active.size());
    for (const OrderPreview &order : active) {
        const auto it = results.constFind(order.id);
        if (it == results.constEnd())
            reconciled.append(order);
        else if (!it->removeFromActive)
            reconciled.append(it->order);
    }
    // Orders the staff changed after the request keep the state the page shows.
    const QList<OrderPreview> shown = activeOrders_ ? activeOrders_->orders() : QList<OrderPreview>();
    reconciled = changes_->keepNewerChanges(reconciled, request, shown, ownChangeNumbers_);
    const QString signature = changeSignature(reconciled);
    if (signature != lastSignature_) {
        lastSignature_ = signature;
        if (onActiveOrdersChanged_)
            onActiveOrdersChanged_(reconciled);
    }
}

QCoro::Task<void> OrderAutomationController::checkOperationalNotifications(QList<OrderPreview> orders)
{
    QPointer<OrderAutomationController> self(this);
    const QDateTime now = clock_.now();

    QList<OrderPreview> preparing;
    QSet<qint64> preparingIds;
    for (const OrderPreview &order : orders) {
        if (order.status == OrderPreviewStatus::preparing && order.platformCode != kMasaQr) {
            preparing.append(order);
            preparingIds.insert(order.id);
        }
    }
    forgetAllBut(preparingIds);

    for (const OrderPreview &order : preparing) {
        if (!preparingSince_.contains(order.id))
            preparingSince_.insert(order.id, now);
        if (!settings_.notificationsEnabled())
            continue;
        if (remindedIds_.contains(order.id) || after(preparingSince_.value(order.id), reminderThreshold) > now)
            continue;
        // A toast that cannot be shown is tried again at the next check; the check goes on.
        bool shown = false;
        try {
            const QString body = toastBody(order);
            co_await lifetime_.guard(notifications_->showMessage(kReminderTitle, body, order.id + reminderToastIdOffset));
            shown = true;
        } catch (...) {
        }
        if (!self || disposed_)
            co_return;
        if (shown)
            remindedIds_.insert(order.id);
        else
            statusMessage_ = kToastFailedText;
    }

    if (lastReturnsCheck_ && after(*lastReturnsCheck_, returnsPollInterval) > now)
        co_return;
    lastReturnsCheck_ = now;
    try {
        const QList<OrderPreview> returns = co_await lifetime_.guard(ordersRepository_.returns());
        if (!self || disposed_)
            co_return;
        if (returnsPrimed_ && settings_.notificationsEnabled()) {
            for (const OrderPreview &order : returns) {
                if (knownReturnIds_.contains(order.id))
                    continue;
                const QString body = toastBody(order);
                co_await lifetime_.guard(notifications_->showMessage(kReturnTitle, body, order.id + returnsToastIdOffset));
                if (!self || disposed_)
                    co_return;
            }
        }
        QSet<qint64> ids;
        for (const OrderPreview &order : returns)
            ids.insert(order.id);
        knownReturnIds_ = ids;
        returnsPrimed_ = true;
    } catch (...) {
        // The watch tries again at its next turn; the known ids stay.
    }
}

QCoro::Task<OrderAutomationController::AcceptOutcome> OrderAutomationController::autoAccept(OrderPreview order)
{
    AcceptOutcome outcome;
    if (isBefore(clock_.now(), acceptRetryTimes_, order.id) || acceptingIds_.contains(order.id))
        co_return outcome;
    acceptingIds_.insert(order.id);
    QPointer<OrderAutomationController> self(this);
    try {
        outcome.result = co_await lifetime_.guard(ordersRepository_.updateStatus(order.id, kAcceptStatus, true));
    } catch (const ApiException &error) {
        outcome.refused = isRefusal(error);
    } catch (...) {
    }
    if (!self)
        co_return AcceptOutcome();
    acceptingIds_.remove(order.id);
    if (outcome.result) {
        acceptRetryTimes_.remove(order.id);
        ownChangeNumbers_.insert(changes_->recordChange(order.id));
    } else {
        acceptRetryTimes_.insert(order.id, after(clock_.now(), retryDelay));
        statusMessage_ = acceptFailedText(order);
    }
    co_return outcome;
}

QList<qint64> OrderAutomationController::ledgerIds(const QSet<qint64> &ledger)
{
    QList<qint64> ids(ledger.begin(), ledger.end());
    std::sort(ids.begin(), ids.end());
    if (ids.size() > printedLedgerLimit)
        ids = ids.mid(ids.size() - printedLedgerLimit);
    return ids;
}

QCoro::Task<void> OrderAutomationController::savePrintedLedger(QSet<qint64> ledger)
{
    const OrderAutomationSettings next = settings_.copyWith({.locallyPrintedOrderIds = ledgerIds(ledger)});
    co_await storeSettings(next);
}

QSet<qint64> OrderAutomationController::printedLedger() const
{
    const QList<qint64> &ids = settings_.locallyPrintedOrderIds();
    return QSet<qint64>(ids.begin(), ids.end());
}

QCoro::Task<void> OrderAutomationController::autoPrint(OrderPreview order)
{
    const qint64 id = order.id;
    if (isBefore(clock_.now(), printRetryTimes_, id))
        co_return;
    if (handPrints_.contains(id))
        co_return; // a print by hand runs: it writes its entry and makes the call
    if (order.isPrinted) {
        QSet<qint64> held = printedLedger();
        printRetryTimes_.remove(id);
        if (held.remove(id))
            co_await savePrintedLedger(held);
        co_return;
    }
    if (printingIds_.contains(id))
        co_return;
    printingIds_.insert(id);

    QPointer<OrderAutomationController> self(this);
    std::exception_ptr failure;
    bool handedToPrinter = false;
    if (!printedLedger().contains(id)) {
        // The newest knowledge of the panel, checked right before the job: a print by hand that
        // started meanwhile, or the page's list showing the order printed, leaves it alone.
        if (printedElsewhere(id)) {
            printingIds_.remove(id);
            co_return;
        }
        ownChangeNumbers_.insert(changes_->recordChange(id));
        ++printsInFlight_;
        handedToPrinter = true;
        const bool printed = co_await lifetime_.guard(printerController_.printIncomingOrder(order));
        if (!self)
            co_return;
        if (!printed) {
            printRetryTimes_.insert(id, after(clock_.now(), retryDelay));
            statusMessage_ = printerController_.lastError().value_or(printFailedText(order));
            printingIds_.remove(id);
            settlePrint();
            co_return;
        }
        // Recorded also when the controller was disposed meanwhile: a paper that came out
        // must never come out twice.
        QSet<qint64> held = printedLedger();
        held.insert(id);
        try {
            co_await savePrintedLedger(held);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            printingIds_.remove(id);
            settlePrint();
            std::rethrow_exception(failure);
        }
    }
    // Also once disposed: the server hears of a paper that came out.
    bool recorded = false;
    try {
        co_await lifetime_.guard(ordersRepository_.markPrinted(id));
        recorded = true;
    } catch (...) {
    }
    if (!self)
        co_return;
    if (disposed_) {
        // The entry stays in the ledger: the next start finds the order printed, or repeats the call.
        printingIds_.remove(id);
        if (handedToPrinter)
            settlePrint();
        co_return;
    }
    if (recorded) {
        printRetryTimes_.remove(id);
        QSet<qint64> held = printedLedger();
        held.remove(id);
        try {
            co_await savePrintedLedger(held);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
    } else {
        // The id stays in the ledger: the next attempt repeats only the printed call.
        printRetryTimes_.insert(id, after(clock_.now(), retryDelay));
        statusMessage_ = printedCallFailedText(order);
    }
    printingIds_.remove(id);
    if (handedToPrinter)
        settlePrint();
    if (failure)
        std::rethrow_exception(failure);
}

void OrderAutomationController::settlePrint()
{
    if (--printsInFlight_ > 0)
        return;
    retiringWrite_.drop(); // nothing to write: the print failed
    emit printSettled();
}

QCoro::Task<void> OrderAutomationController::finishPrintInFlight()
{
    while (printsInFlight_ > 0)
        co_await qCoro(this, &OrderAutomationController::printSettled);
}

// --- prints by hand -------------------------------------------------------------------------

bool OrderAutomationController::beginHandPrint(qint64 orderId)
{
    if (disposed_)
        return false;
    ++handPrints_[orderId];
    ++printsInFlight_;
    return true;
}

void OrderAutomationController::abandonHandPrint(qint64 orderId)
{
    endHandPrint(orderId);
}

QCoro::Task<void> OrderAutomationController::enterHandPrint(qint64 orderId)
{
    // Written also when the controller was disposed meanwhile: a paper that came out must never
    // come out twice.
    if (!loaded_) {
        unloadedEntries_.insert(orderId); // the load puts it in the ledger it writes back
        co_return;
    }
    QSet<qint64> held = printedLedger();
    held.insert(orderId);
    try {
        co_await savePrintedLedger(held);
    } catch (...) {
        // The entry is in force in memory; the printed call goes on.
    }
}

QCoro::Task<void> OrderAutomationController::settleHandPrint(qint64 orderId, bool recorded)
{
    QPointer<OrderAutomationController> self(this);
    // Once disposed the entry stays, as for the automation's own prints: the next start finds
    // the order printed, or repeats the call.
    if (!disposed_) {
        if (!recorded) {
            printRetryTimes_.insert(orderId, after(clock_.now(), retryDelay));
        } else if (!loaded_) {
            printRetryTimes_.remove(orderId);
            unloadedEntries_.remove(orderId);
        } else {
            printRetryTimes_.remove(orderId);
            QSet<qint64> held = printedLedger();
            if (held.remove(orderId)) {
                try {
                    co_await savePrintedLedger(held);
                } catch (...) {
                    // The next check finds the order printed and removes the entry then.
                }
            }
        }
    }
    if (self)
        endHandPrint(orderId);
}

void OrderAutomationController::endHandPrint(qint64 orderId)
{
    auto it = handPrints_.find(orderId);
    if (it != handPrints_.end() && --*it <= 0)
        handPrints_.erase(it);
    settlePrint();
}

bool OrderAutomationController::changedByStaffSince(qint64 orderId, qint64 requestNumber) const
{
    if (activeOrders_ && activeOrders_->isBusy(orderId))
        return true; // the staff's own request is in flight
    const qint64 last = changes_->lastChange(orderId);
    return last > requestNumber && !ownChangeNumbers_.contains(last);
}

bool OrderAutomationController::printedElsewhere(qint64 orderId) const
{
    if (changes_->isPrintedByHand(orderId))
        return true;
    if (activeOrders_) {
        for (const OrderPreview &shown : activeOrders_->orders()) {
            if (shown.id == orderId && shown.isPrinted)
                return true;
        }
    }
    return false;
}

void OrderAutomationController::forgetAllBut(const QSet<qint64> &preparingIds)
{
    preparingSince_.removeIf([&](const auto &entry) { return !preparingIds.contains(entry.key()); });
    remindedIds_.removeIf([&](qint64 id) { return !preparingIds.contains(id); });
}

// --- the staff's actions ----------------------------------------------------------------------

void OrderAutomationController::markOrdersSeen()
{
    if (unseenOrderCount_ == 0)
        return;
    unseenOrderCount_ = 0;
    notify();
}

void OrderAutomationController::markOrderAccepted(qint64 orderId)
{
    notifications_->stopAlarm(orderId);
    ringingIds_.remove(orderId);
    alarmEndTimers_.erase(orderId);
    notify();
}

void OrderAutomationController::silenceAlarms()
{
    notifications_->stopAlarm();
    for (auto it = ringingIds_.cbegin(); it != ringingIds_.cend(); ++it)
        silencedIds_.insert(it.key());
    ringingIds_.clear();
    clearAlarmEndTimers();
    notify();
}

void OrderAutomationController::clearAlarmEndTimers()
{
    // Taken out first: a timer's callback may be what runs this.
    std::map<qint64, std::unique_ptr<ClockTimer>> timers;
    timers.swap(alarmEndTimers_);
}

QCoro::Task<bool> OrderAutomationController::saveSettings(OrderAutomationSettings settings)
{
    if (!loaded_)
        co_return false; // the cursor and the ledger of the moment are not known yet
    saving_ = true;
    notify();
    const OrderAutomationSettings next = enforceSettings(settings.copyWith(
        {.lastSeenOrderId = settings_.lastSeenOrderId(), .locallyPrintedOrderIds = settings_.locallyPrintedOrderIds()}));
    settings_ = next;
    notifications_->setAlarmVolume(next.notificationVolume());

    QPointer<OrderAutomationController> self(this);
    bool stored = false;
    try {
        co_await lifetime_.guard(store_.save(next));
        stored = true;
    } catch (...) {
    }
    if (!self)
        co_return false;
    if (stored) {
        if (!settings_.alarmEnabled()) {
            notifications_->stopAlarm();
            ringingIds_.clear();
            clearAlarmEndTimers();
        }
        statusMessage_.reset();
    } else {
        statusMessage_ = kSaveFailedText;
    }
    saving_ = false;
    notify();
    co_return stored;
}

QCoro::Task<void> OrderAutomationController::sendTestNotification(OrderAutomationSettings settings)
{
    notifications_->setAlarmVolume(settings.notificationVolume());
    QPointer<OrderAutomationController> self(this);
    std::exception_ptr failure;
    if (settings.notificationsEnabled()) {
        try {
            const OrderPreview sample = testOrder();
            co_await lifetime_.guard(notifications_->showOrder(sample));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
    }
    if (!failure && settings.alarmEnabled())
        notifications_->playAlarmPreview();
    // The saved volume comes back at once, also after a failed toast.
    notifications_->setAlarmVolume(settings_.notificationVolume());
    if (failure)
        std::rethrow_exception(failure);
}

void OrderAutomationController::dispose()
{
    if (disposed_)
        return;
    disposed_ = true;
    pollTimer_.reset();
    clearAlarmEndTimers();
    notifications_->stopAlarm();
    if (printsInFlight_ > 0) {
        // The print's ledger entry goes through this slot; a next sign-in's load waits for it.
        try {
            retiringWrite_ = store_.reserveWrite();
        } catch (const std::exception &) {
            // No settings folder: the write fails as well, and there is nothing to wait for.
        }
    }
}

} // namespace velnora
