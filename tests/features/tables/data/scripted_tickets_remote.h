/*
 * Runs an OfflineFirstTicketsRepository against a server kept in memory, so that a test can decide
 * when each ticket call fails, waits or loses its answer. A ticket call passes through begin,
 * which logs it and may hold or refuse it, then changes the in-memory tables, then passes through
 * finish, which may hold or drop the answer. The rig joins this server to a real database file and
 * a tables repository that records the states it is told. Rebuilding the rig replaces only the
 * tickets repository, so the file, the server and the records carry over.
 */
#pragma once

#include "../../dashboard/gate.h"
#include "await_result.h"
#include "test_environment.h"

#include "core/network/api_exception.h"
#include "core/storage/local_database.h"
#include "features/tables/data/offline_first_tables_repository.h"
#include "features/tables/data/offline_first_tickets_repository.h"
#include "features/tables/data/remote_tickets_repository.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace velnora::test {

using namespace Qt::StringLiterals;

// The variant and option prices here are catalog data only: addItem charges 30 for product 2 and
// 10 for any other, so tea with variant 11 still costs 10 on the scripted server.
inline TicketCatalog sampleCatalog()
{
    TicketCatalog catalog;
    TicketProduct tea;
    tea.id = 1;
    tea.title = u"Çay"_s;
    tea.price = 10;
    tea.variants = {TicketVariant{11, u"Büyük"_s, 15}};
    TicketProduct coffee;
    coffee.id = 2;
    coffee.title = u"Türk Kahvesi"_s;
    coffee.price = 30;
    catalog.products = {tea, coffee};
    TicketOptionCategory extras;
    extras.id = 1;
    extras.title = u"Ekstralar"_s;
    extras.options = {TicketOption{21, u"Şeker"_s, 1}, TicketOption{22, u"Süt"_s, 2}};
    catalog.optionCategories = {extras};
    return catalog;
}

// A ticket server in memory: applies each call to its tables, logs it, and fails as scripted.
class ScriptedTicketsRemote : public RemoteTicketsRepository {
public:
    // Every call throws this while set (the server out of reach, or refusing everything).
    std::optional<ApiException> failAll;
    // Throws for that call name, before it is applied; `always` keeps it, else it is used once.
    struct Failure {
        ApiException error;
        bool always = true;
    };
    // Keyed by method name such as "addItem", not by log text such as "add 4 1 q2". The same names
    // go into holdBefore, holdCall and loseAnswerOf.
    std::map<QString, Failure> failOn;
    // Asked before each call with its log text; an error returned is thrown.
    std::function<std::optional<ApiException>(const QString &call)> before;
    // Applies that call, then loses its answer (a network error), once.
    QStringList loseAnswerOf;
    // Holds that call after applying it until the gate opens.
    QString holdCall;
    // One gate serves both holdBefore and holdCall.
    Gate hold;
    // Holds that call before applying it until the gate opens; then throws `heldFailure` when set
    // (a request that never reached the server), else applies it.
    QString holdBefore;
    std::optional<ApiException> heldFailure;

    QStringList calls;
    // A std::map keeps its elements in place when others are inserted, so the references handed
    // out by table and owner survive the creation of further tables.
    std::map<qint64, TicketSnapshot> tables;
    // One counter for both, so a line and a payment never get the same number from it: a first
    // line gets 100 and a payment after it 101.
    qint64 nextId = 100;      // lines and payments
    qint64 nextOrderId = 500; // orders

    // Creates the table on first use, free and with the sample catalog, so asking for an unknown
    // table is not an error. A test can also call this to arrange or inspect the server's state
    // directly, without a log entry.
    TicketSnapshot &table(qint64 id)
    {
        auto found = tables.find(id);
        if (found == tables.end()) {
            TicketSnapshot snapshot;
            snapshot.table = TicketTable{id, u"Masa "_s + QString::number(id), 4, id};
            snapshot.catalog = sampleCatalog();
            found = tables.emplace(id, snapshot).first;
        }
        return found->second;
    }
    // Matches by prefix, so "pay" also counts "pay items", and "add 1" also counts "add 12 1 q1".
    // End the prefix with a space to pin down a number.
    int count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &call : calls)
            n += call.startsWith(prefix) ? 1 : 0;
        return n;
    }

    // The shape shared by the ticket calls: the answer is copied right after the change and before
    // finish, so a call held there still returns the state of its own moment, whatever other calls
    // do meanwhile.
    QCoro::Task<TicketSnapshot> showTable(qint64 tableId) override
    {
        co_await begin(u"show %1"_s.arg(tableId), u"showTable"_s);
        auto apply = [&]() -> TicketSnapshot { return table(tableId); };
        TicketSnapshot result = apply();
        co_await finish(u"showTable"_s);
        co_return result;
    }
    // An order already on the table is kept and personCount is then ignored, so repeating the call
    // does not make a second order.
    QCoro::Task<TicketSnapshot> openOrder(qint64 tableId, qint64 personCount) override
    {
        co_await begin(u"open %1"_s.arg(tableId), u"openOrder"_s);
        auto apply = [&]() -> TicketSnapshot {
            TicketSnapshot &t = table(tableId);
            if (!t.order)
                t.order = newOrder(tableId, personCount);
            return t;
        };
        TicketSnapshot result = apply();
        co_await finish(u"openOrder"_s);
        co_return result;
    }
    // Opens an order when the table has none. Each call appends a line of its own, even for the
    // same product, so a request applied twice shows up as two lines with different ids. Two
    // coffees (product 2) give a unit price of 30 and a line total of 60.
    QCoro::Task<TicketSnapshot> addItem(qint64 tableId, qint64 productId, std::optional<qint64> variantId,
                                        QList<qint64> optionIds, QString note, qint64 personCount,
                                        qint64 quantity) override
    {
        co_await begin(u"add %1 %2 q%3"_s.arg(tableId).arg(productId).arg(quantity), u"addItem"_s);
        auto apply = [&]() -> TicketSnapshot {
            TicketSnapshot &t = table(tableId);
            if (!t.order)
                t.order = newOrder(tableId, personCount);
            TicketItem item;
            item.id = nextId++;
            item.productId = productId;
            item.variantId = variantId;
            item.optionIds = optionIds;
            item.note = note;
            item.quantity = quantity;
            item.unitPrice = productId == 2 ? 30 : 10;
            t.items.append(item);
            return totals(t);
        };
        TicketSnapshot result = apply();
        co_await finish(u"addItem"_s);
        co_return result;
    }
    // An unknown line throws 404 from the lookup before anything is changed. The call is in the
    // log by then, but finish is not reached, so an entry in loseAnswerOf stays for a later call.
    QCoro::Task<TicketSnapshot> customizeItem(qint64 lineId, std::optional<qint64> variantId, QList<qint64> optionIds,
                                              QString note) override
    {
        co_await begin(u"customize %1"_s.arg(lineId), u"customizeItem"_s);
        auto apply = [&]() -> TicketSnapshot {
            TicketItem &item = line(lineId);
            item.variantId = variantId;
            item.optionIds = optionIds;
            item.note = note;
            return totals(owner(lineId));
        };
        TicketSnapshot result = apply();
        co_await finish(u"customizeItem"_s);
        co_return result;
    }
    // Stores the quantity as given: with 0 the line stays on the ticket with a total of 0.
    QCoro::Task<TicketSnapshot> updateQuantity(qint64 lineId, qint64 quantity) override
    {
        co_await begin(u"quantity %1 %2"_s.arg(lineId).arg(quantity), u"updateQuantity"_s);
        auto apply = [&]() -> TicketSnapshot {
            line(lineId).quantity = quantity;
            return totals(owner(lineId));
        };
        TicketSnapshot result = apply();
        co_await finish(u"updateQuantity"_s);
        co_return result;
    }
    // Refuses a paid line with 422 and leaves the ticket as it was. No method here sets isPaid, so
    // a test marks the line through table first. Removing the last line keeps the order open, with
    // its totals at 0.
    QCoro::Task<TicketSnapshot> deleteItem(qint64 lineId) override
    {
        co_await begin(u"delete %1"_s.arg(lineId), u"deleteItem"_s);
        auto apply = [&]() -> TicketSnapshot {
            if (line(lineId).isPaid)
                throw ApiException(u"Ödenmiş kalem silinemez."_s, 422);
            TicketSnapshot &t = owner(lineId);
            t.items.removeIf([&](const TicketItem &item) { return item.id == lineId; });
            return totals(t);
        };
        TicketSnapshot result = apply();
        co_await finish(u"deleteItem"_s);
        co_return result;
    }
    // Leaves the totals alone, since none of these fields enters them.
    QCoro::Task<TicketSnapshot> updateMeta(qint64 orderId, qint64 personCount, QString waiterName,
                                           QString note) override
    {
        co_await begin(u"meta %1"_s.arg(orderId), u"updateMeta"_s);
        auto apply = [&]() -> TicketSnapshot {
            TicketSnapshot &t = ownerOfOrder(orderId);
            t.order->personCount = personCount;
            t.order->waiterName = waiterName;
            t.order->note = note;
            return t;
        };
        TicketSnapshot result = apply();
        co_await finish(u"updateMeta"_s);
        co_return result;
    }
    // Records the payment without comparing it with what is due; totals keeps the remainder from
    // going below zero.
    QCoro::Task<TicketSnapshot> payAmount(qint64 orderId, QString paymentType, double amount) override
    {
        co_await begin(u"pay %1 %2 %3"_s.arg(orderId).arg(paymentType).arg(amount), u"payAmount"_s);
        auto apply = [&]() -> TicketSnapshot {
            TicketSnapshot &t = ownerOfOrder(orderId);
            t.payments.append(TicketPayment{nextId++, paymentType, amount, u"2026-12-15T10:00:00Z"_s});
            return totals(t);
        };
        TicketSnapshot result = apply();
        co_await finish(u"payAmount"_s);
        co_return result;
    }
    // Looks up the order and returns its ticket unchanged: no payment is added and no line is
    // marked paid. The units are not looked at, so a test can check only the log and the scripted
    // failures.
    QCoro::Task<TicketSnapshot> payItems(qint64 orderId, QString paymentType, ItemUnits) override
    {
        co_await begin(u"pay items %1 %2"_s.arg(orderId).arg(paymentType), u"payItems"_s);
        auto apply = [&]() -> TicketSnapshot { return ownerOfOrder(orderId); };
        TicketSnapshot result = apply();
        co_await finish(u"payItems"_s);
        co_return result;
    }
    // Accepts a remainder of up to 0.009, so rounding noise in the doubles does not block closing,
    // while a whole cent (0.01) does. The check comes before the clearing, so a refused ticket
    // stays whole. Closing the same order again ends in 404, because the table no longer holds it.
    QCoro::Task<TicketSnapshot> close(qint64 orderId) override
    {
        co_await begin(u"close %1"_s.arg(orderId), u"close"_s);
        auto apply = [&]() -> TicketSnapshot {
            TicketSnapshot &t = ownerOfOrder(orderId);
            if (t.order->remaining > 0.009)
                throw ApiException(u"Ödenmemiş adisyon kapatılamaz."_s, 422);
            t.order.reset();
            t.items.clear();
            t.payments.clear();
            return t;
        };
        TicketSnapshot result = apply();
        co_await finish(u"close"_s);
        co_return result;
    }
    // Returns the target table's ticket as it stands and moves nothing. The order id goes only
    // into the log, so an unknown order raises no error here.
    QCoro::Task<TicketSnapshot> transfer(qint64 orderId, qint64 targetTableId) override
    {
        co_await begin(u"transfer %1 %2"_s.arg(orderId).arg(targetTableId), u"transfer"_s);
        auto apply = [&]() -> TicketSnapshot { return table(targetTableId); };
        TicketSnapshot result = apply();
        co_await finish(u"transfer"_s);
        co_return result;
    }
    // Like report, this skips begin and finish: only failAll applies, not the holds, failOn,
    // before or loseAnswerOf.
    QCoro::Task<QList<PastTicketSummary>> history() override
    {
        calls << u"history"_s;
        if (failAll)
            throw *failAll;
        co_return QList<PastTicketSummary>{};
    }
    QCoro::Task<TableReport> report(QString filter, std::optional<QString>, std::optional<QString>) override
    {
        calls << u"report "_s + filter;
        if (failAll)
            throw *failAll;
        co_return TableReport{};
    }

private:
    // The checks run in a fixed order: hold, heldFailure, failAll, before, failOn. The first one
    // that throws ends the call, so a once-only entry in failOn is not used up by a call that
    // failAll already refused.
    QCoro::Task<void> begin(QString call, QString name)
    {
        // Logged before anything can throw or wait, so calls also lists the requests that failed
        // or are still held.
        calls << call;
        if (holdBefore == name) {
            // Cleared before waiting, so a second call of the same name made meanwhile is not held
            // by this setting.
            holdBefore.clear();
            co_await hold.pass();
            // Taken out as it is read, so it fails only the held call. Read after the gate opens,
            // so a test may set it while the call waits.
            if (std::optional<ApiException> failure = std::exchange(heldFailure, std::nullopt))
                throw *failure;
        }
        // Checked after the hold, so setting failAll while a call waits makes that call fail once
        // released.
        if (failAll)
            throw *failAll;
        if (before) {
            if (std::optional<ApiException> error = before(call))
                throw *error;
        }
        if (auto failure = failOn.find(name); failure != failOn.end()) {
            // A copy, because the erase below destroys the entry that holds the error.
            const ApiException error = failure->second.error;
            if (!failure->second.always)
                failOn.erase(failure);
            throw error;
        }
    }
    // Runs after the change is made, so a lost answer leaves the server changed while the caller
    // sees a network error. That is the case where a blind repeat would apply the request twice.
    QCoro::Task<void> finish(QString name)
    {
        if (holdCall == name) {
            holdCall.clear();
            co_await hold.pass();
        }
        // Removes one entry per lost answer, so listing a name twice loses the answers of two
        // calls. The wait comes first, so a call can be held and then lose its answer.
        if (loseAnswerOf.removeOne(name))
            throw ApiException(u"Sunucuya ulaşılamadı."_s, std::nullopt, true);
    }

    // The first order gets id 500 and code "A-500".
    TicketOrder newOrder(qint64 tableId, qint64 personCount)
    {
        TicketOrder order;
        order.id = nextOrderId++;
        order.tableId = tableId;
        order.orderCode = u"A-"_s + QString::number(order.id);
        order.personCount = personCount;
        return order;
    }
    // Recomputes the money from the lines and payments, so it has to follow each change to either.
    // Two coffees at 30 and one tea at 10 give a subtotal of 70; with 50 paid, 20 remain, and with
    // 80 paid the remainder is 0, not -10. Without an order only the line totals are set.
    TicketSnapshot &totals(TicketSnapshot &t)
    {
        double subtotal = 0;
        double paid = 0;
        for (TicketItem &item : t.items) {
            item.total = item.unitPrice * double(item.quantity);
            subtotal += item.total;
        }
        for (const TicketPayment &payment : t.payments)
            paid += payment.amount;
        if (t.order) {
            t.order->subtotal = t.order->total = subtotal;
            t.order->paidTotal = paid;
            t.order->remaining = std::max(0.0, subtotal - paid);
        }
        return t;
    }
    // Searches the lines of the tables and throws 404 when none has the id. The reference is to
    // the stored ticket, so changes through it are changes on the server.
    TicketSnapshot &owner(qint64 lineId)
    {
        for (auto &[id, t] : tables)
            for (const TicketItem &item : t.items)
                if (item.id == lineId)
                    return t;
        throw ApiException(u"Kalem bulunamadı."_s, 404);
    }
    // The lookup above has already found the line or thrown, so the last throw only closes the
    // path after the loop. The reference holds until the table's list of lines changes.
    TicketItem &line(qint64 lineId)
    {
        TicketSnapshot &t = owner(lineId);
        for (TicketItem &item : t.items)
            if (item.id == lineId)
                return item;
        throw ApiException(u"Kalem bulunamadı."_s, 404);
    }
    // Only a table with an order can match, so callers may use t.order without checking it.
    TicketSnapshot &ownerOfOrder(qint64 orderId)
    {
        for (auto &[id, t] : tables)
            if (t.order && t.order->id == orderId)
                return t;
        throw ApiException(u"Adisyon bulunamadı."_s, 404);
    }
};

// Records the ticket states it is told; stores the entries handed along with them.
class RecordingTablesRepository : public OfflineFirstTablesRepository {
public:
    explicit RecordingTablesRepository(LocalDatabase &database) : database_(&database) {}

    // Writes one text per call, for example "4 500 2 60" for table, order, persons and total, with
    // "-" in place of the order when the table has none.
    QCoro::Task<void> updateTicketState(qint64 tableId, std::optional<qint64> orderId, qint64 personCount,
                                        double total) override
    {
        states << u"%1 %2 %3 %4"_s.arg(tableId).arg(orderId ? QString::number(*orderId) : u"-"_s).arg(personCount).arg(total);
        co_return;
    }
    QCoro::Task<void> updateTicketState(qint64 tableId, std::optional<qint64> orderId, qint64 personCount,
                                        double total, CacheText alongside) override
    {
        // The queue statements and the entry in one transaction, as the real repository does.
        // Named: g++ 12 destroys a temporary in a co_await expression twice.
        std::function<void(LocalDatabase::Transaction &)> work = [alongside](LocalDatabase::Transaction &statements) {
            // The function is optional; a caller with no queue statements leaves it empty.
            if (alongside.first)
                alongside.first(statements);
            // Without an active scope the entry is skipped, but the queue statements above still
            // take effect.
            if (const std::optional<qint64> scope = statements.activeScope())
                statements.putCacheText(*scope, alongside.key, alongside.text);
        };
        // The state is recorded only after the transaction is done, so one that throws leaves
        // nothing in states.
        co_await database_->transaction(std::move(work));
        co_await updateTicketState(tableId, orderId, personCount, total);
    }
    QStringList states;

private:
    LocalDatabase *database_;
};

// The same kind of error as a lost answer: no status code, marked as a network failure. Meant for
// failAll, failOn, heldFailure or before.
inline ApiException networkFailure()
{
    return ApiException(u"İnternet bağlantısı yok."_s, std::nullopt, true);
}

// A real database file with an active scope, the scripted server and the repository over them.
struct TicketsRig {
    static constexpr qint64 scope = 5;

    explicit TicketsRig(OfflineFirstTicketsRepository::MicrosecondClock clock = {})
        : database(env.root() + u"/velnora_offline.db"_s)
    {
        // Set before a repository exists, because cache entries are stored only under an active
        // scope.
        VELNORA_AWAIT(database.setActiveScope(scope));
        rebuild(std::move(clock));
    }
    // A new repository on the same file, as after a restart.
    void rebuild(OfflineFirstTicketsRepository::MicrosecondClock clock = {})
    {
        // The old repository goes first, so two never work on the same file at once.
        repository.reset();
        // No wait for late requests: the scripted server has none.
        repository = std::make_unique<OfflineFirstTicketsRepository>(database, remote, tables, std::move(clock),
                                                                     std::chrono::milliseconds::zero());
    }

    struct Row {
        qint64 id;
        QString type;
        QByteArray payload;
        qint64 attempts;
        QString lastError;
    };
    // Reads the table anew on each call, in id order, so the result is a copy that later queue
    // changes do not touch.
    QList<Row> queue()
    {
        QList<Row> rows;
        for (const DbRow &row : VELNORA_AWAIT(database.query(u"SELECT * FROM offline_queue ORDER BY id"_s, {})))
            rows.append(Row{row.value(u"id"_s).toLongLong(), row.value(u"operation_type"_s).toString(),
                            row.value(u"payload"_s).toString().toUtf8(), row.value(u"attempts"_s).toLongLong(),
                            row.value(u"last_error"_s).toString()});
        return rows;
    }
    QStringList queueTypes()
    {
        QStringList types;
        for (const Row &row : queue())
            types << row.type;
        return types;
    }
    // Reads the whole queue again for one row. The index must be within it; a payload that is not
    // a JSON object comes back empty.
    QJsonObject payload(int index) { return QJsonDocument::fromJson(queue().at(index).payload).object(); }

    // Members are built in this order and destroyed in reverse: the folder outlives the database
    // in it, and the repository goes before the database, remote and tables it was given.
    TestEnvironment env;
    LocalDatabase database;
    ScriptedTicketsRemote remote;
    RecordingTablesRepository tables{database};
    std::unique_ptr<OfflineFirstTicketsRepository> repository;
};

} // namespace velnora::test
