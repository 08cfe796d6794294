/*
 * Keeps table tickets usable without a connection. A change is tried on the server first; when
 * that fails in a way that allows local data, a local variant computes the new ticket, and
 * saveLocal stores it together with its queue row in one transaction. syncPending later replays
 * the rows in id order and looks at the server's ticket where a repeated request would do harm.
 * Ids made here are negative, so the sign of an id tells whether the server knows it. Rows can be
 * edited while a replay waits, so one is removed only while its payload is still the text that was
 * replayed. Most local variants read the tickets held in memory, so a line or order must have been
 * loaded before it can be changed offline.
 */
#include "features/tables/data/offline_first_tickets_repository.h"

#include "core/async/exit_work.h"
#include "core/change_notifier.h"
#include "core/json/ordered_json.h"
#include "core/json/strict_json.h"
#include "core/network/api_exception.h"
#include "core/storage/local_database.h"
#include "features/tables/data/offline_first_tables_repository.h"
#include "features/tables/data/remote_tickets_repository.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QDateTime>
#include <QHash>
#include <QScopeGuard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <functional>
#include <chrono>
#include <cmath>
#include <stdexcept>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

// These texts are stored in the queue and spelled again inside SQL, as in firstPendingAdd and
// deleteLocalItem, so a new spelling has to be made in both places and strands rows queued under
// the old one. The shared prefix "ticket_" matters too: heldBack and syncPending select rows by
// it.
const QString addType = u"ticket_add"_s;
const QString quantityType = u"ticket_quantity"_s;
const QString customizeType = u"ticket_customize"_s;
const QString deleteType = u"ticket_delete"_s;
const QString metaType = u"ticket_meta"_s;
const QString payType = u"ticket_pay_amount"_s;
const QString closeType = u"ticket_close"_s;
const QString openType = u"ticket_open"_s;

const QString noScopeMessage = u"Yerel müşteri oturumu bulunamadı."_s;

// The first matching ticket_add of a scope for a local line id (row id; none when there is none).
const QString firstPendingAdd =
    u"(SELECT id FROM offline_queue WHERE scope = ? AND operation_type = 'ticket_add' AND "
    u"(CASE WHEN json_valid(payload) THEN json_extract(payload, '$.local_item_id') END) = ? "
    u"ORDER BY id LIMIT 1)"_s;

// Local ids of orders, lines and payments, shared by every repository of the process.
qint64 lastLocalId = 0;

// Clears a flag on every way out of a scope.
class FlagReset {
public:
    // Holds a plain pointer, so the flag must outlive the guard. The guard does not set the flag;
    // its users do that themselves.
    explicit FlagReset(bool &flag) : flag_(&flag) {}
    ~FlagReset() { *flag_ = false; }
    // A copy would clear the flag when it dies, while the original scope is still running.
    FlagReset(const FlagReset &) = delete;
    FlagReset &operator=(const FlagReset &) = delete;

private:
    bool *flag_;
};

// A change the staff made is saved, on the server or in the local queue, before the process
// ends; a repository that is gone takes its steps with it.
ExitWork::Token savingBeforeExit(const Lifetime &lifetime, const char *what)
{
    // The hold lasts as long as the returned token, so callers keep it in a local variable for the
    // whole change. Dropping the result would end the hold at once.
    return ExitWork::instance().hold(QString::fromLatin1(what), lifetime.token());
}

} // namespace

// How many changes of each table's ticket are under way; `changed` fires when a table's last
// one ends.
class TableChanges : public ChangeNotifier {
public:
    // value() answers 0 for a table without an entry and does not insert one.
    bool running(qint64 tableId) const { return counts_.value(tableId) > 0; }
    // Reads of a table waiting for its changes.
    QHash<qint64, int> waiting;
    void begin(qint64 tableId) { ++counts_[tableId]; }
    void end(qint64 tableId)
    {
        // With two overlapping changes the count goes from 2 to 1 and nobody is told; the second
        // end takes it to 0. Each end must follow a begin of the same table, which TableChange
        // takes care of.
        if (--counts_[tableId] > 0)
            return;
        // Removed before the signal, so a listener that asks running() at once gets false.
        counts_.remove(tableId);
        notifyListeners();
    }

private:
    // Holds a table only while at least one change of it is under way.
    QHash<qint64, int> counts_;
};

namespace {

// One change of a table's ticket, from its start to its end (none: a table not known yet).
class TableChange {
public:
    // Counting starts in the constructor, so the object has to be created before the first wait of
    // a change; a showTable call arriving during that wait then sees the change.
    TableChange(std::shared_ptr<TableChanges> changes, std::optional<qint64> tableId)
        : changes_(std::move(changes)), tableId_(tableId)
    {
        if (tableId_)
            changes_->begin(*tableId_);
    }
    // A copy would end the same change twice and release waiting reads too early.
    TableChange(const TableChange &) = delete;
    TableChange &operator=(const TableChange &) = delete;
    ~TableChange()
    {
        if (tableId_)
            changes_->end(*tableId_);
    }

private:
    // Shared with the repository, so the destructor still has valid counts when the repository is
    // gone first.
    std::shared_ptr<TableChanges> changes_;
    std::optional<qint64> tableId_;
};

// Takes the pointer by value so that the coroutine keeps the notifier alive while it waits. The
// signal does not say which table ended, so the caller has to check its own table again and, if
// need be, wait once more.
QCoro::Task<void> nextChangeEnd(std::shared_ptr<TableChanges> changes)
{
    co_await qCoro(changes.get(), &ChangeNotifier::changed);
}

// Statement parameters; built without an initializer list, which g++ 12 mishandles in a
// co_await expression.
QVariant toVariant(const QVariant &value)
{
    // A value that already is a QVariant passes through unchanged, so the null made by
    // optionalIdParameter stays null.
    return value;
}

template <typename T>
QVariant toVariant(const T &value)
{
    return QVariant::fromValue(value);
}

template <typename... Values>
QVariantList parameters(const Values &...values)
{
    // Appends in argument order, which therefore has to follow the question marks of the
    // statement.
    QVariantList list;
    (list.append(toVariant(values)), ...);
    return list;
}

qint64 systemMicroseconds()
{
    using namespace std::chrono;
    // Wall-clock time and not a steady clock, because nowText turns the same value into a date.
    // newLocalId copes with a clock that stands still or goes back.
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

OrderedJson idArray(const QList<qint64> &ids)
{
    OrderedJson array = OrderedJson::array();
    for (qint64 id : ids)
        array.append(QJsonValue(id));
    return array;
}

QString idArrayText(const QList<qint64> &ids)
{
    // Meant for a json(?) placeholder. Bound without json(), SQLite would store the list as a
    // quoted string, and integerList could not read it back as an array.
    return QString::fromUtf8(idArray(ids).toJson());
}

OrderedJson optionalId(std::optional<qint64> id)
{
    return id ? OrderedJson(QJsonValue(*id)) : OrderedJson();
}

QVariant optionalIdParameter(std::optional<qint64> id)
{
    // A null value given to json_set becomes a JSON null, which optionalInteger reads as no id,
    // just like a missing member.
    return id ? QVariant::fromValue(*id) : QVariant();
}

// Strict payload readers: another JSON type is a JsonFormatError.
std::optional<qint64> optionalInteger(const QJsonObject &payload, QLatin1StringView key)
{
    const QJsonValue value = payload.value(key);
    // A missing member and an explicit null mean the same here; anything else has to be an
    // integer.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return integerValue(value, key);
}

QList<qint64> integerList(const QJsonObject &payload, QLatin1StringView key)
{
    QList<qint64> ids;
    for (const QJsonValue &element : arrayOrEmpty(payload, key))
        ids.append(integerValue(element, key));
    return ids;
}

QList<qint64> serverIds(const QList<qint64> &ids)
{
    // Local ids are dropped because the result is compared with ids from the server. For example
    // 12, -1700, 15 becomes 12, 15.
    QList<qint64> result;
    for (qint64 id : ids)
        if (id > 0)
            result.append(id);
    return result;
}

template <typename Record>
QList<qint64> idsOf(const QList<Record> &records)
{
    QList<qint64> ids;
    for (const Record &record : records)
        ids.append(record.id);
    return ids;
}

TicketSnapshot recalculate(const TicketSnapshot &snapshot)
{
    // Totals live in the order, so a ticket without one has nothing to recompute.
    if (!snapshot.order)
        return snapshot;
    double subtotal = 0;
    for (const TicketItem &item : snapshot.items)
        subtotal += item.total;
    double paid = 0;
    for (const TicketPayment &payment : snapshot.payments)
        paid += payment.amount;
    TicketOrder order = *snapshot.order;
    order.subtotal = subtotal;
    order.paidTotal = paid;
    // With lines of 120 and 80, a discount of 50 and payments of 100, the subtotal is 200, the
    // total 150 and the remainder 50. A discount above the subtotal or payments above the total
    // give 0 and not a negative amount.
    order.total = std::max(0.0, subtotal - order.discountTotal);
    order.remaining = std::max(0.0, order.total - paid);
    TicketSnapshot result = snapshot;
    result.order = order;
    return result;
}

TicketSnapshot ended(const TicketSnapshot &snapshot)
{
    // Only the order, the lines and the payments are cleared. The table and its catalogue are not
    // among the changes, so the next offline add can start a new ticket from the same snapshot.
    TicketSnapshotChanges changes;
    changes.clearOrder = true;
    changes.items = QList<TicketItem>{};
    changes.payments = QList<TicketPayment>{};
    return snapshot.copyWith(changes);
}

struct Resolution {
    // Points into the catalogue given to resolve, as does the variant below. Both are valid only
    // while that catalogue lives unchanged, so callers keep their snapshot in a local variable for
    // as long as they use the result.
    const TicketProduct *product = nullptr;
    const TicketVariant *variant = nullptr;
    double optionTotal = 0;
    QString optionNames;
    double unitPrice = 0;
};

std::optional<Resolution> resolve(const TicketCatalog &catalog, qint64 productId, std::optional<qint64> variantId,
                                  const QList<qint64> &optionIds)
{
    Resolution resolution;
    for (const TicketProduct &product : catalog.products) {
        if (product.id == productId) {
            resolution.product = &product;
            break;
        }
    }
    // The product is the one part that must exist. An unknown variant falls back to the product's
    // own price, and an unknown option adds nothing.
    if (!resolution.product)
        return std::nullopt;
    if (variantId) {
        for (const TicketVariant &variant : resolution.product->variants) {
            if (variant.id == *variantId) {
                resolution.variant = &variant;
                break;
            }
        }
    }
    // The catalogue is walked and the wanted ids are looked up, so names come out in catalogue
    // order whatever the order of the request, and an id given twice does not add its price twice.
    const QSet<qint64> wanted(optionIds.begin(), optionIds.end());
    QStringList names;
    for (const TicketOptionCategory &category : catalog.optionCategories) {
        for (const TicketOption &option : category.options) {
            if (!wanted.contains(option.id))
                continue;
            resolution.optionTotal += option.price;
            names.append(option.title);
        }
    }
    resolution.optionNames = names.join(u'\n');
    // The variant's price replaces the product's and is not added to it. A product at 100 with a
    // variant at 120 and options at 10 and 5 gives 135; without the variant it would be 115.
    resolution.unitPrice =
        (resolution.variant ? resolution.variant->price : resolution.product->price) + resolution.optionTotal;
    return resolution;
}

// A line's fields from the resolution; id, product, quantity and paid flag are the caller's.
void applyResolution(TicketItem &line, const Resolution &resolution, std::optional<qint64> variantId,
                     const QList<qint64> &optionIds, const QString &note)
{
    line.variantId = variantId;
    line.variantName = resolution.variant ? resolution.variant->title : QString();
    line.optionIds = optionIds;
    line.optionNames = resolution.optionNames;
    line.optionTotal = resolution.optionTotal;
    line.unitPrice = resolution.unitPrice;
    // Uses the quantity already in the line, so the caller has to set it before this call, as
    // localAdd does.
    line.total = double(line.quantity) * line.unitPrice;
    line.note = note;
}

// Marks of the replay in a queue row's payload.
const auto sentKey = "sent"_L1;               // what went to the server (adds), or true (payments)
// Spelled again as the path '$.server_item_id' in storeLineId and dropPendingAdd, just as the key
// above appears as '$.sent'. The spellings have to stay the same, or the replay no longer sees the
// marks.
const auto lineIdKey = "server_item_id"_L1;   // the server line of a sent add, once known
const QString sentMarkKey = u"marks_sent"_s;  // a payment row whose replay marks it before sending

using QueueWrite = std::function<void(LocalDatabase::Transaction &)>;

// Runs `sql` when there is an active scope, its decimal text bound at position `scopeAt`.
QueueWrite inScope(QString sql, QVariantList values, qsizetype scopeAt = 0)
{
    return [sql = std::move(sql), values = std::move(values), scopeAt](LocalDatabase::Transaction &statements) {
        const std::optional<qint64> scope = statements.activeScope();
        // Without an active scope the statement is silently left out. enqueue throws in the same
        // case, so a write built only from inScope does not report a missing scope.
        if (!scope)
            return;
        // The captured list is const inside the lambda, so the scope goes into a copy.
        QVariantList bound = values;
        bound.insert(scopeAt, QString::number(*scope));
        statements.query(sql, bound);
    };
}

// `assignments` are json_set's path and value pairs; one statement rewrites the first pending add
// of the line in place, keeping its other members (a stored server line id too) and their order.
QueueWrite updatePendingAdd(qint64 localLineId, const QString &assignments, QVariantList values)
{
    // The assignments' placeholders come first in the statement, then the scope, then the line id.
    // For a new quantity of 3 on line -1700 the values are 3 and -1700 with the scope position 1,
    // which binds 3, scope, -1700.
    const qsizetype scopeAt = values.size();
    values << localLineId;
    return inScope(u"UPDATE offline_queue SET payload = json_set(payload, "_s + assignments + u") WHERE id = "_s
                       + firstPendingAdd,
                   std::move(values), scopeAt);
}

// An add not yet sent leaves the queue; one that was sent may have made its line on the server, so
// it stays with quantity 0, which the replay turns into the deletion of that line.
QueueWrite dropPendingAdd(qint64 localLineId)
{
    // json_type gives SQL NULL only when the path is missing; a stored JSON null would count as
    // present. Both marks must be missing before the add may simply disappear.
    const QString unsent = u" AND json_type(payload, '$.sent') IS NULL AND json_type(payload, '$.server_item_id') IS NULL"_s;
    const QueueWrite drop = inScope(u"DELETE FROM offline_queue WHERE id = "_s + firstPendingAdd + unsent,
                                    parameters(localLineId), 0);
    // mid(5) cuts the leading " AND " so that the same test can be negated. The two statements
    // therefore cover opposite cases: a pending add is either deleted or set to quantity 0.
    const QueueWrite zero = inScope(u"UPDATE offline_queue SET payload = json_set(payload, '$.quantity', 0) WHERE id = "_s
                                        + firstPendingAdd + u" AND NOT ("_s + unsent.mid(5) + u')',
                                    parameters(localLineId), 0);
    return [drop, zero](LocalDatabase::Transaction &statements) {
        drop(statements);
        zero(statements);
    };
}

// Marks the first row that `write` queues as possibly sent ("sent" set to `sent`, a JSON text),
// in the same transaction.
QueueWrite markedSent(QueueWrite write, QByteArray sent)
{
    return [write = std::move(write), sent = QString::fromUtf8(sent)](LocalDatabase::Transaction &statements) {
        // The highest id before the write separates old rows from new ones; an empty queue gives
        // 0. When a deletion also ends the ticket, the write queues a delete and then a close, and
        // only the delete, the request that was really tried, gets the mark. A write that queues
        // no row leaves MIN(id) null, and nothing is marked.
        const QList<DbRow> top = statements.query(u"SELECT COALESCE(MAX(id), 0) AS last_id FROM offline_queue"_s, {});
        write(statements);
        statements.query(u"UPDATE offline_queue SET payload = json_set(payload, '$.sent', json(?)) "
                         u"WHERE id = (SELECT MIN(id) FROM offline_queue WHERE id > ?)"_s,
                         parameters(sent, top.value(0).value(u"last_id"_s).toLongLong()));
    };
}

const QByteArray sentTrue = QByteArrayLiteral("true");

std::optional<QByteArray> sentMark(bool sent)
{
    // None makes saveLocal leave the write as it is. Adds do not use this: their mark is the
    // request itself.
    return sent ? std::optional<QByteArray>(sentTrue) : std::nullopt;
}

} // namespace

bool sameIds(const QList<qint64> &left, const QList<qint64> &right)
{
    // Order does not matter but repetition does: 1, 2 equals 2, 1, while 1, 1, 2 differs from 1,
    // 2.
    if (left.size() != right.size())
        return false;
    QList<qint64> a = left;
    QList<qint64> b = right;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

// One queue row as stored: its payload decoded and as text.
struct OfflineFirstTicketsRepository::QueueRow {
    qint64 id = 0;
    QString type;
    QJsonObject payload;
    // The exact stored text, which the statements compare with the column to see whether the row
    // was edited. It cannot be rebuilt from the decoded payload, since QJsonObject does not keep
    // the order of the members.
    QString text;
};

struct OfflineFirstTicketsRepository::ReplayOutcome {
    // The ticket as last answered by the server during this replay. syncPending saves it unless
    // the row is passed over.
    TicketSnapshot snapshot;
    QueueRow row;      // the row as replayed
    QString sentFrom;  // the stored payload the replay acted on; the row is removed only while unchanged
    bool passOver = false; // the row left the queue meanwhile
    std::optional<QString> refusedClose; // the server's message for a close refused on an open ticket
};

// The line a queued add asks for.
struct OfflineFirstTicketsRepository::AddRequest {
    // Used in two roles by the replay: what the row wants now, including offline edits, and what
    // an earlier request asked for. The second is stored under the "sent" mark.
    qint64 productId = 0;
    std::optional<qint64> variantId;
    QList<qint64> optionIds;
    QString note;
    qint64 quantity = 1;

    static AddRequest fromJson(const QJsonObject &json)
    {
        AddRequest request;
        request.productId = requiredInteger(json, "product_id"_L1);
        request.variantId = optionalInteger(json, "variant_id"_L1);
        request.optionIds = integerList(json, "option_ids"_L1);
        request.note = requiredText(json, "note"_L1);
        // A payload without a quantity counts as one piece.
        if (json.contains("quantity"_L1))
            request.quantity = requiredInteger(json, "quantity"_L1);
        return request;
    }

    bool operator==(const AddRequest &) const = default;

    OrderedJson toJson() const
    {
        // Writes the members that fromJson reads, so a stored "sent" mark can be read back as an
        // equal request.
        OrderedJson json = OrderedJson::object();
        json.insert(u"product_id"_s, QJsonValue(productId));
        json.insert(u"variant_id"_s, optionalId(variantId));
        json.insert(u"option_ids"_s, idArray(optionIds));
        json.insert(u"note"_s, QJsonValue(note));
        json.insert(u"quantity"_s, QJsonValue(quantity));
        return json;
    }

    // The first line not among the known ids that this add made.
    std::optional<TicketItem> match(const TicketSnapshot &snapshot, const QSet<qint64> &known) const
    {
        // A line counts only when everything agrees: two pieces of a product with the same note do
        // not match a line of three. Ids in the known set are skipped first, so an equal line that
        // was on the ticket before is not taken for the new one.
        for (const TicketItem &item : snapshot.items) {
            if (!known.contains(item.id) && item.productId == productId && item.variantId == variantId
                && item.note == note && item.quantity == quantity && sameIds(item.optionIds, optionIds))
                return item;
        }
        return std::nullopt;
    }
};

QString OfflineFirstTicketsRepository::cacheKey(qint64 tableId)
{
    return u"ticket:"_s + QString::number(tableId);
}

// Keeps pointers to the database and both repositories without owning them, so they have to
// outlive this object. An empty clock falls back to the system time, and a lateRequests of zero or
// less switches off the waiting in syncPending.
OfflineFirstTicketsRepository::OfflineFirstTicketsRepository(LocalDatabase &database, RemoteTicketsRepository &remote,
                                                             OfflineFirstTablesRepository &tablesRepository,
                                                             MicrosecondClock clock,
                                                             std::chrono::milliseconds lateRequests)
    : database_(&database), remote_(&remote), tablesRepository_(&tablesRepository),
      clock_(clock ? std::move(clock) : MicrosecondClock(systemMicroseconds)), lateRequests_(lateRequests),
      changes_(std::make_shared<TableChanges>())
{
}

// ---- online or local ----

template <typename T>
QCoro::Task<T> OfflineFirstTicketsRepository::server(QCoro::Task<T> call)
{
    try {
        T answer = co_await lifetime_.guard(std::move(call));
        // Only the first answer after a failure sets the time, and later ones leave it, so it
        // tells since when the connection has held without a break. waitForLateRequests measures
        // its window from here.
        if (!reachableSince_)
            reachableSince_ = std::chrono::steady_clock::now();
        co_return answer;
    } catch (const ApiException &error) {
        // A refusal by the server is no loss of connection and leaves the time alone.
        if (error.isNetworkError)
            reachableSince_.reset();
        throw;
    }
}

// The server's answer, saved; none on a connection failure (the caller then works locally).
QCoro::Task<OfflineFirstTicketsRepository::OnlineAnswer>
OfflineFirstTicketsRepository::online(QCoro::Task<TicketSnapshot> call)
{
    OnlineAnswer result;
    try {
        TicketSnapshot snapshot = co_await server(std::move(call));
        // Stored before it is handed on, so a following change that falls back to local work
        // starts from the ticket the caller was given.
        co_await save(snapshot);
        result.snapshot = std::move(snapshot);
        co_return result;
    } catch (const ApiException &error) {
        // A refusal goes to the caller and nothing is queued, since repeating the request later
        // would not make it a local change.
        if (!error.allowsLocalData())
            throw;
        // Tells the caller that the lost request may still take effect, so the queue row has to be
        // marked as possibly sent.
        result.mayHaveArrived = error.mayHaveArrived;
    }
    co_return result;
}

QCoro::Task<void> OfflineFirstTicketsRepository::save(TicketSnapshot snapshot)
{
    // Memory comes first here because the server has already made the change, which stays true
    // even if storing it fails. saveLocal does it the other way round.
    keepInMemory(snapshot);
    co_await store(snapshot, {});
}

QCoro::Task<TicketSnapshot> OfflineFirstTicketsRepository::saveLocal(LocalChange change, std::optional<QByteArray> sent)
{
    // A change without a write, such as a payment of nothing, has no row to mark.
    if (sent && change.write)
        change.write = markedSent(std::move(change.write), *sent);
    // Stored before it reaches memory: if the transaction fails, the ticket shown must not contain
    // a change that is not in the queue.
    co_await store(change.snapshot, std::move(change.write));
    keepInMemory(change.snapshot);
    co_return change.snapshot;
}

void OfflineFirstTicketsRepository::keepInMemory(const TicketSnapshot &snapshot)
{
    const qint64 tableId = snapshot.table.id;
    // Searches by table, so a later snapshot replaces the earlier one of the same table and does
    // not stand beside it.
    auto kept = std::find_if(snapshots_.begin(), snapshots_.end(), [&](const auto &entry) { return entry.first == tableId; });
    if (kept != snapshots_.end())
        kept->second = snapshot;
    else
        snapshots_.emplace_back(tableId, snapshot);
}

// The queue statements, the snapshot's cache entry and the table list's ticket state, in one
// transaction.
QCoro::Task<void> OfflineFirstTicketsRepository::store(const TicketSnapshot &snapshot, QueueWrite write)
{
    const qint64 tableId = snapshot.table.id;
    // The queue write travels as `first` and so runs before the ticket's cache entry is written.
    // When enqueue throws for a missing scope, the new ticket has not been stored yet.
    OfflineFirstTablesRepository::CacheText entry{cacheKey(tableId), cacheText(snapshot), std::move(write)};
    // An ended ticket has no order, and the table list then gets no order id, no persons and a
    // total of 0.
    const std::optional<TicketOrder> &order = snapshot.order;
    co_await lifetime_.guard(tablesRepository_->updateTicketState(tableId, order ? std::optional<qint64>(order->id) : std::nullopt,
                                                  order ? order->personCount : 0, order ? order->total : 0,
                                                  std::move(entry)));
}

QByteArray OfflineFirstTicketsRepository::cacheText(const TicketSnapshot &snapshot)
{
    // Each ticket entry contains the full catalogue, so its text is encoded once and reused for as
    // long as the catalogue compares equal. Text and catalogue have to be replaced together, or
    // tickets would be stored with an outdated catalogue.
    if (!savedCatalog_ || !(*savedCatalog_ == snapshot.catalog)) {
        savedCatalogText_ = QJsonDocument(snapshot.catalog.toJson()).toJson(QJsonDocument::Compact);
        savedCatalog_ = snapshot.catalog;
    }
    return snapshot.toJsonText(savedCatalogText_);
}

QCoro::Task<TicketSnapshot> OfflineFirstTicketsRepository::requireSnapshot(qint64 tableId)
{
    // The ticket in memory wins over the cache entry, and a table already held needs neither a
    // database read nor an active scope.
    for (const auto &[id, snapshot] : snapshots_)
        if (id == tableId)
            co_return snapshot;
    const std::optional<qint64> scope = co_await lifetime_.guard(database_->activeScope());
    if (!scope)
        throw ApiException(noScopeMessage);
    const std::optional<QJsonObject> entry = co_await lifetime_.guard(database_->readCache(*scope, cacheKey(tableId)));
    if (!entry)
        throw ApiException(u"Bu masa henüz çevrimdışı kullanım için indirilmedi. İnternet geldiğinde bir kez açın."_s,
                           std::nullopt, true);
    TicketSnapshot snapshot = TicketSnapshot::fromJson(*entry);
    // Remembered so that the next change of one of its lines finds the ticket: snapshotWithItem
    // and snapshotWithOrder look in memory only.
    snapshots_.emplace_back(tableId, snapshot);
    co_return snapshot;
}

TicketSnapshot OfflineFirstTicketsRepository::snapshotWithOrder(qint64 orderId) const
{
    // Returns a copy, so the caller can go on working with it while the stored ticket is replaced.
    // An order that has not been loaded into memory ends in the exception below.
    for (const auto &entry : snapshots_)
        if (entry.second.order && entry.second.order->id == orderId)
            return entry.second;
    throw ApiException(u"Adisyon yerelde bulunamadı."_s);
}

TicketSnapshot OfflineFirstTicketsRepository::snapshotWithItem(qint64 lineId) const
{
    for (const auto &entry : snapshots_)
        for (const TicketItem &item : entry.second.items)
            if (item.id == lineId)
                return entry.second;
    throw ApiException(u"Adisyon kalemi yerelde bulunamadı."_s);
}

// While a run waits for a late request and the rows behind it, a table with queued rows shows
// and changes its local ticket; its changes queue behind them, in order.
QCoro::Task<bool> OfflineFirstTicketsRepository::heldBack(std::optional<qint64> tableId)
{
    // Outside such a wait this answers without a database read, so ordinary changes cost nothing
    // extra. A table that is not known is not held back.
    if (!holdingBack_ || !tableId)
        co_return false;
    const std::optional<qint64> scope = co_await lifetime_.guard(database_->activeScope());
    if (!scope)
        co_return false;
    // substr compares the seven characters of the prefix literally, while LIKE would take the
    // underscore for any character. The json_valid test keeps one malformed payload from failing
    // the whole statement, because json_extract raises an error on invalid JSON.
    const QList<DbRow> queued = co_await lifetime_.guard(database_->query(
        u"SELECT id FROM offline_queue WHERE scope = ? AND substr(operation_type, 1, 7) = 'ticket_' AND "
        u"(CASE WHEN json_valid(payload) THEN json_extract(payload, '$.table_id') END) = ? LIMIT 1"_s,
        parameters(QString::number(*scope), *tableId)));
    co_return !queued.isEmpty();
}

std::optional<qint64> OfflineFirstTicketsRepository::tableOfLine(qint64 lineId) const
{
    // A line that is on no ticket in memory gives none. The change then counts for no table, and
    // heldBack answers false.
    for (const auto &[tableId, snapshot] : snapshots_)
        for (const TicketItem &item : snapshot.items)
            if (item.id == lineId)
                return tableId;
    return std::nullopt;
}

std::optional<qint64> OfflineFirstTicketsRepository::tableOfOrder(qint64 orderId) const
{
    for (const auto &[tableId, snapshot] : snapshots_)
        if (snapshot.order && snapshot.order->id == orderId)
            return tableId;
    return std::nullopt;
}

bool OfflineFirstTicketsRepository::readWaitsForChanges(qint64 tableId) const
{
    // True from the moment the first showTable call starts waiting until the last one of that
    // table has stopped.
    return changes_->waiting.value(tableId) > 0;
}

QCoro::Task<TicketSnapshot> OfflineFirstTicketsRepository::showTable(qint64 tableId)
{
    // A screen built anew while a change of its ticket runs shows the change's outcome, never
    // the ticket before it.
    if (changes_->running(tableId)) {
        ++changes_->waiting[tableId];
        const std::shared_ptr<TableChanges> changes = changes_;
        // Captures the shared counts and not the repository, so the number is taken back correctly
        // on every way out of this function, an exception included.
        const auto waited = qScopeGuard([changes, tableId] {
            if (--changes->waiting[tableId] == 0)
                changes->waiting.remove(tableId);
        });
        // A loop, because the signal may belong to another table and a further change of this one
        // may have begun since.
        while (changes->running(tableId))
            co_await lifetime_.guard(nextChangeEnd(changes));
    }
    // The server's ticket does not contain the queued rows yet. Fetching and saving it now would
    // make the staff's own changes vanish from the screen and from the cache.
    const bool heldLocal = co_await heldBack(tableId);
    if (heldLocal)
        co_return co_await requireSnapshot(tableId);
    try {
        TicketSnapshot snapshot = co_await server(remote_->showTable(tableId));
        co_await save(snapshot);
        co_return snapshot;
    } catch (const ApiException &error) {
        // A refusal goes to the caller; only a failure that allows local data leads on to the
        // stored ticket below, outside the handler because co_await is not allowed in it.
        if (!error.allowsLocalData())
            throw;
    }
    co_return co_await requireSnapshot(tableId);
}

// A local (negative) id of a line or an order never goes to the server: such a call is local.

QCoro::Task<TicketSnapshot> OfflineFirstTicketsRepository::addItem(qint64 tableId, qint64 productId,
                                                                   std::optional<qint64> variantId,
                                                                   QList<qint64> optionIds, QString note,
                                                                   qint64 personCount, qint64 quantity)
{
    // This token and the table's change below live until the function returns, so they cover the
    // request as well as the local fallback. Locals are destroyed in reverse order: the waiting
    // reads are released first, then the hold on the process end.
    const ExitWork::Token saving = savingBeforeExit(lifetime_, "ticket change");
    const TableChange changing(changes_, tableId);
    const bool heldLocal = co_await heldBack(tableId);
    OnlineAnswer answer;
    // When the table is held back no request is made, the answer stays empty and the add goes
    // straight into the queue behind the earlier rows.
    if (!heldLocal)
        answer = co_await online(remote_->addItem(tableId, productId, variantId, optionIds, note, personCount, quantity));
    if (answer.snapshot)
        co_return *answer.snapshot;
    LocalChange local = co_await localAdd(tableId, productId, variantId, optionIds, note, personCount, quantity);
    // A possibly sent add carries the request, which the replay looks for on the ticket.
    std::optional<QByteArray> sent;
    // Kept apart from the row's own fields because those can be edited offline: if two pieces were
    // sent and the row is then changed to three, the replay can still find the line of two and
    // bring it to three.
    if (answer.mayHaveArrived)
        sent = AddRequest{productId, variantId, optionIds, note, quantity}.toJson().toJson();
    co_return co_await saveLocal(std::move(local), sent);
}

QCoro::Task<TicketSnapshot> OfflineFirstTicketsRepository::customizeItem(qint64 lineId, std::optional<qint64> variantId,
                                                                         QList<qint64> optionIds, QString note)
{
    const ExitWork::Token saving = savingBeforeExit(lifetime_, "ticket change");
    const TableChange changing(changes_, tableOfLine(lineId));
    bool sent = false;
    const bool heldLocal = co_await heldBack(tableOfLine(lineId));
    // Both tests lead to the same local path. For a negative id the local variant rewrites the
    // pending add, and the mark stays false because nothing was sent.
    if (lineId >= 0 && !heldLocal) {
        const OnlineAnswer answer = co_await online(remote_->customizeItem(lineId, variantId, optionIds, note));
        if (answer.snapshot)
            co_return *answer.snapshot;
        // Carried into the queue row as its "sent" mark, which later makes syncPending wait for
        // the lost request before it repeats this one.
        sent = answer.mayHaveArrived;
    }
    co_return co_await saveLocal(localCustomize(lineId, variantId, optionIds, note), sentMark(sent));
}

QCoro::Task<TicketSnapshot> OfflineFirstTicketsRepository::updateQuantity(qint64 lineId, qint64 quantity)
{
    const ExitWork::Token saving = savingBeforeExit(lifetime_, "ticket change");
    const TableChange changing(changes_, tableOfLine(lineId));
    bool sent = false;
    const bool heldLocal = co_await heldBack(tableOfLine(lineId));
    if (lineId >= 0 && !heldLocal) {
        const OnlineAnswer answer = co_await online(remote_->updateQuantity(lineId, quantity));
        if (answer.snapshot)
            co_return *answer.snapshot;
        sent = answer.mayHaveArrived;
    }
    // localQuantity looks the ticket up only now, after the request, so it builds on the ticket as
    // it stands in memory at this moment and not as it was before the wait.
    co_return co_await saveLocal(localQuantity(lineId, quantity), sentMark(sent));
}

QCoro::Task<TicketSnapshot> OfflineFirstTicketsRepository::deleteItem(qint64 lineId)
{
    const ExitWork::Token saving = savingBeforeExit(lifetime_, "ticket change");
    const TableChange changing(changes_, tableOfLine(lineId));
    bool sent = false;
    const bool heldLocal = co_await heldBack(tableOfLine(lineId));
    if (lineId >= 0 && !heldLocal) {
        const OnlineAnswer answer = co_await online(remote_->deleteItem(lineId));
        if (answer.snapshot)
            co_return *answer.snapshot;
        sent = answer.mayHaveArrived;
    }
    // deleteLocalItem takes the ticket as an argument because localQuantity calls it too, with the
    // ticket it has already looked up.
    co_return co_await saveLocal(deleteLocalItem(snapshotWithItem(lineId), lineId), sentMark(sent));
}

QCoro::Task<TicketSnapshot> OfflineFirstTicketsRepository::updateMeta(qint64 orderId, qint64 personCount,
                                                                      QString waiterName, QString note)
{
    const ExitWork::Token saving = savingBeforeExit(lifetime_, "ticket change");
    const TableChange changing(changes_, tableOfOrder(orderId));
    bool sent = false;
    const bool heldLocal = co_await heldBack(tableOfOrder(orderId));
    // A negative order id belongs to an order opened offline. The local variant then queues the
    // change under the table, from which the replay finds the order the server has made.
    if (orderId >= 0 && !heldLocal) {
        const OnlineAnswer answer = co_await online(remote_->updateMeta(orderId, personCount, waiterName, note));
        if (answer.snapshot)
            co_return *answer.snapshot;
        sent = answer.mayHaveArrived;
    }
    co_return co_await saveLocal(localMeta(orderId, personCount, waiterName, note), sentMark(sent));
}

QCoro::Task<TicketSnapshot> OfflineFirstTicketsRepository::payAmount(qint64 orderId, QString paymentType, double amount)
{
    const ExitWork::Token saving = savingBeforeExit(lifetime_, "ticket change");
    const TableChange changing(changes_, tableOfOrder(orderId));
    bool sent = false;
    const bool heldLocal = co_await heldBack(tableOfOrder(orderId));
    if (orderId >= 0 && !heldLocal) {
        const OnlineAnswer answer = co_await online(remote_->payAmount(orderId, paymentType, amount));
        if (answer.snapshot)
            co_return *answer.snapshot;
        sent = answer.mayHaveArrived;
    }
    // payLocal limits the amount to what is left, so the queued amount can be smaller than the one
    // tried on the server.
    co_return co_await saveLocal(payLocal(snapshotWithOrder(orderId), paymentType, amount), sentMark(sent));
}

QCoro::Task<TicketSnapshot> OfflineFirstTicketsRepository::payItems(qint64 orderId, QString paymentType, ItemUnits units)
{
    const ExitWork::Token saving = savingBeforeExit(lifetime_, "ticket change");
    const TableChange changing(changes_, tableOfOrder(orderId));
    bool sent = false;
    // One local line is enough to make the whole payment local, since the server does not know its
    // id. It is then queued as a plain amount.
    const bool localLine = std::any_of(units.begin(), units.end(), [](const auto &entry) { return entry.first < 0; });
    const bool heldLocal = co_await heldBack(tableOfOrder(orderId));
    if (orderId >= 0 && !localLine && !heldLocal) {
        const OnlineAnswer answer = co_await online(remote_->payItems(orderId, paymentType, units));
        if (answer.snapshot)
            co_return *answer.snapshot;
        sent = answer.mayHaveArrived;
    }
    co_return co_await saveLocal(localPayItems(orderId, paymentType, units), sentMark(sent));
}

QCoro::Task<TicketSnapshot> OfflineFirstTicketsRepository::close(qint64 orderId)
{
    const ExitWork::Token saving = savingBeforeExit(lifetime_, "ticket change");
    const TableChange changing(changes_, tableOfOrder(orderId));
    bool sent = false;
    const bool heldLocal = co_await heldBack(tableOfOrder(orderId));
    if (orderId >= 0 && !heldLocal) {
        const OnlineAnswer answer = co_await online(remote_->close(orderId));
        if (answer.snapshot)
            co_return *answer.snapshot;
        sent = answer.mayHaveArrived;
    }
    // localClose throws on an unpaid ticket before anything is stored, so in that case the caller
    // sees its message and the queue stays as it was.
    co_return co_await saveLocal(localClose(orderId), sentMark(sent));
}

QCoro::Task<TicketSnapshot> OfflineFirstTicketsRepository::transfer(qint64 orderId, qint64 targetTableId)
{
    const ExitWork::Token saving = savingBeforeExit(lifetime_, "ticket change");
    const TableChange changing(changes_, tableOfOrder(orderId));
    // Moving a ticket has no local variant. An order opened offline goes straight to the exception
    // below, and a failed request that would allow local work ends there too, so no row is queued.
    if (orderId >= 0) {
        const OnlineAnswer answer = co_await online(remote_->transfer(orderId, targetTableId));
        if (answer.snapshot)
            co_return *answer.snapshot;
    }
    throw ApiException(u"Çakışmayı önlemek için masa taşıma işlemi internet bağlantısı gerektirir."_s, std::nullopt,
                       true);
}

QCoro::Task<QList<PastTicketSummary>> OfflineFirstTicketsRepository::history()
{
    // Handed on directly, like the receipt and the report below. These reads do not pass through
    // server(), so they have no effect on the time since which the connection has held.
    return remote_->history();
}

QCoro::Task<TicketReceipt> OfflineFirstTicketsRepository::receipt(qint64 ticketId)
{
    return remote_->receipt(ticketId);
}

QCoro::Task<TableReport> OfflineFirstTicketsRepository::report(QString filter, std::optional<QString> startDate,
                                                               std::optional<QString> endDate)
{
    return remote_->report(std::move(filter), std::move(startDate), std::move(endDate));
}

// ---- local variants: each answers its snapshot and its queue statements ----

QCoro::Task<OfflineFirstTicketsRepository::LocalChange>
OfflineFirstTicketsRepository::localAdd(qint64 tableId, qint64 productId, std::optional<qint64> variantId,
                                        QList<qint64> optionIds, QString note, qint64 personCount, qint64 quantity)
{
    // This can read the ticket from the cache and is a coroutine for that reason. The other local
    // variants start from a line or an order that has to be in memory.
    const TicketSnapshot snapshot = co_await requireSnapshot(tableId);
    const std::optional<Resolution> resolution = resolve(snapshot.catalog, productId, variantId, optionIds);
    if (!resolution)
        throw ApiException(u"Ürün çevrimdışı önbellekte bulunamadı."_s);

    TicketItem line;
    // The same id goes into the payload as "local_item_id". This is the link by which later
    // offline edits of the line find their queue row.
    line.id = newLocalId();
    line.productId = productId;
    line.productName = resolution->product->title;
    line.quantity = quantity;
    applyResolution(line, *resolution, variantId, optionIds, note);

    TicketOrder order;
    // A ticket that is already open keeps its own person count; the given one is used only for an
    // order started here. Both cases put it into the payload.
    if (snapshot.order) {
        order = *snapshot.order;
    } else {
        order.id = newLocalId();
        order.tableId = snapshot.table.id;
        // Table 5 gives the code YEREL-5, which stands in the local order until a snapshot from
        // the server replaces it.
        order.orderCode = u"YEREL-"_s + QString::number(snapshot.table.id);
        order.personCount = personCount;
        order.openedAt = nowText();
    }

    OrderedJson payload = OrderedJson::object();
    payload.insert(u"table_id"_s, QJsonValue(tableId));
    payload.insert(u"local_item_id"_s, QJsonValue(line.id));
    payload.insert(u"product_id"_s, QJsonValue(productId));
    payload.insert(u"variant_id"_s, optionalId(variantId));
    payload.insert(u"option_ids"_s, idArray(optionIds));
    payload.insert(u"note"_s, QJsonValue(note));
    payload.insert(u"person_count"_s, QJsonValue(personCount));
    payload.insert(u"quantity"_s, QJsonValue(quantity));
    // The server lines present now, so that the replay can tell the line made by this add from
    // equal ones that were there before. Lines of adds still in the queue have no server id yet;
    // markKnownForLater adds those ids once the earlier rows have been replayed.
    payload.insert(u"known_item_ids"_s, idArray(serverIds(idsOf(snapshot.items))));

    TicketSnapshotChanges changes;
    changes.order = order;
    changes.items = snapshot.items + QList<TicketItem>{line};
    co_return LocalChange{recalculate(snapshot.copyWith(changes)), enqueue(addType, std::move(payload))};
}

OfflineFirstTicketsRepository::LocalChange OfflineFirstTicketsRepository::localCustomize(qint64 lineId,
                                                                                       std::optional<qint64> variantId,
                                                                                       QList<qint64> optionIds,
                                                                                       QString note)
{
    const TicketSnapshot snapshot = snapshotWithItem(lineId);
    QList<TicketItem> items = snapshot.items;
    // Needs no test for the end of the list: snapshotWithItem has just found this id on the same
    // ticket.
    auto line = std::find_if(items.begin(), items.end(), [&](const TicketItem &item) { return item.id == lineId; });
    const std::optional<Resolution> resolution = resolve(snapshot.catalog, line->productId, variantId, optionIds);
    if (!resolution)
        throw std::runtime_error("the line's product is no longer in the offline catalogue");
    applyResolution(*line, *resolution, variantId, optionIds, note);

    TicketSnapshotChanges changes;
    changes.items = items;
    LocalChange change{recalculate(snapshot.copyWith(changes)), {}};
    // The server has no id for such a line, so there is nothing a separate change could name. The
    // pending add is rewritten and will be replayed in its latest form, in its old place in the
    // queue.
    if (lineId < 0) {
        // The parameters follow the order of the assignments. The option list goes through json(?)
        // to stay an array.
        change.write = updatePendingAdd(lineId, u"'$.variant_id', ?, '$.option_ids', json(?), '$.note', ?"_s,
                                        parameters(optionalIdParameter(variantId), idArrayText(optionIds), note));
    } else {
        OrderedJson payload = OrderedJson::object();
        payload.insert(u"table_id"_s, QJsonValue(snapshot.table.id));
        payload.insert(u"item_id"_s, QJsonValue(lineId));
        payload.insert(u"variant_id"_s, optionalId(variantId));
        payload.insert(u"option_ids"_s, idArray(optionIds));
        payload.insert(u"note"_s, QJsonValue(note));
        change.write = enqueue(customizeType, std::move(payload));
    }
    return change;
}

OfflineFirstTicketsRepository::LocalChange OfflineFirstTicketsRepository::localQuantity(qint64 lineId, qint64 quantity)
{
    const TicketSnapshot snapshot = snapshotWithItem(lineId);
    // A quantity of 0 or less means removal, so a quantity row queued here carries at least 1.
    if (quantity < 1)
        return deleteLocalItem(snapshot, lineId);

    QList<TicketItem> items = snapshot.items;
    for (TicketItem &item : items) {
        if (item.id == lineId) {
            item.quantity = quantity;
            // Only the line's own sum is updated here; recalculate then carries it into the order.
            item.total = item.unitPrice * double(quantity);
        }
    }
    TicketSnapshotChanges changes;
    changes.items = items;
    LocalChange change{recalculate(snapshot.copyWith(changes)), {}};
    if (lineId < 0) {
        // A pending add takes the new quantity in place: an add of 1 that is raised to 4 offline
        // reaches the server as one add of 4.
        change.write = updatePendingAdd(lineId, u"'$.quantity', ?"_s, parameters(quantity));
    } else {
        OrderedJson payload = OrderedJson::object();
        payload.insert(u"table_id"_s, QJsonValue(snapshot.table.id));
        payload.insert(u"item_id"_s, QJsonValue(lineId));
        payload.insert(u"quantity"_s, QJsonValue(quantity));
        change.write = enqueue(quantityType, std::move(payload));
    }
    return change;
}

OfflineFirstTicketsRepository::LocalChange OfflineFirstTicketsRepository::deleteLocalItem(const TicketSnapshot &snapshot,
                                                                                        qint64 lineId)
{
    const qint64 tableId = snapshot.table.id;

    QList<TicketItem> remaining;
    for (const TicketItem &item : snapshot.items)
        if (item.id != lineId)
            remaining.append(item);
    // Taking away the last line ends the whole ticket, and ended() clears its payments with it.
    const bool ticketEnds = remaining.isEmpty();
    LocalChange change;
    if (ticketEnds) {
        change.snapshot = ended(snapshot);
    } else {
        TicketSnapshotChanges changes;
        changes.items = remaining;
        change.snapshot = recalculate(snapshot.copyWith(changes));
    }

    // The order of this list becomes the order of the rows. The deletion has to come before the
    // close, both for the replay and because markedSent marks the first new row.
    QList<QueueWrite> writes;
    if (lineId >= 0) {
        OrderedJson payload = OrderedJson::object();
        payload.insert(u"table_id"_s, QJsonValue(tableId));
        payload.insert(u"item_id"_s, QJsonValue(lineId));
        writes << enqueue(deleteType, std::move(payload));
    } else {
        writes << dropPendingAdd(lineId);
    }
    if (ticketEnds) {
        // An order the server knows has to be closed there as well. A local order exists only in
        // the queue, so the other branch removes the rows that would open it or change its
        // details.
        if (snapshot.order && snapshot.order->id > 0) {
            OrderedJson payload = OrderedJson::object();
            payload.insert(u"table_id"_s, QJsonValue(tableId));
            writes << enqueue(closeType, std::move(payload));
        } else {
            writes << inScope(u"DELETE FROM offline_queue WHERE scope = ? AND operation_type IN ('ticket_open', 'ticket_meta') "
                              u"AND (CASE WHEN json_valid(payload) THEN json_extract(payload, '$.table_id') END) = ?"_s,
                              parameters(tableId));
        }
    }
    // The writes are captured by value because they run later, inside the transaction, when this
    // function has long returned.
    change.write = [writes](LocalDatabase::Transaction &statements) {
        for (const QueueWrite &write : writes)
            write(statements);
    };
    return change;
}

OfflineFirstTicketsRepository::LocalChange OfflineFirstTicketsRepository::localMeta(qint64 orderId, qint64 personCount,
                                                                                  QString waiterName, QString note)
{
    const TicketSnapshot snapshot = snapshotWithOrder(orderId);
    TicketOrder order = *snapshot.order;
    order.personCount = personCount;
    order.waiterName = waiterName;
    order.note = note;
    TicketSnapshotChanges changes;
    changes.order = order;

    // Names the table and not the order, whose id may still be a local one. The replay takes the
    // order id from the ticket it fetches.
    OrderedJson payload = OrderedJson::object();
    payload.insert(u"table_id"_s, QJsonValue(snapshot.table.id));
    payload.insert(u"person_count"_s, QJsonValue(personCount));
    payload.insert(u"waiter_name"_s, QJsonValue(waiterName));
    payload.insert(u"note"_s, QJsonValue(note));
    // Needs no recalculation, because neither persons nor waiter nor note enters the totals.
    return LocalChange{snapshot.copyWith(changes), enqueue(metaType, std::move(payload))};
}

OfflineFirstTicketsRepository::LocalChange OfflineFirstTicketsRepository::payLocal(const TicketSnapshot &snapshot,
                                                                                 QString paymentType, double amount)
{
    const double remaining = snapshot.order ? snapshot.order->remaining : 0;
    // Paying 100 on a ticket with 60 left takes 60. Without an order nothing is left, and nothing
    // is taken.
    const double taken = std::min(amount, remaining);
    // Written as a negation so that an amount that is not a number ends here too. The unchanged
    // ticket goes back without a queue write.
    if (!(taken > 0))
        return LocalChange{snapshot, {}};

    TicketPayment payment;
    payment.id = newLocalId();
    payment.paymentType = paymentType;
    payment.amount = taken;
    payment.createdAt = nowText();

    OrderedJson payload = OrderedJson::object();
    payload.insert(u"table_id"_s, QJsonValue(snapshot.table.id));
    payload.insert(u"payment_type"_s, QJsonValue(paymentType));
    payload.insert(u"amount"_s, QJsonValue(taken));
    // Serves the same purpose as the known lines of an add: the replay must not take an older
    // equal payment for this one.
    payload.insert(u"known_payment_ids"_s, idArray(serverIds(idsOf(snapshot.payments))));
    // The replay marks the row "sent" before it sends it; rows without this key may have been
    // sent unmarked.
    payload.insert(sentMarkKey, QJsonValue(true));

    TicketSnapshotChanges changes;
    changes.payments = snapshot.payments + QList<TicketPayment>{payment};
    return LocalChange{recalculate(snapshot.copyWith(changes)), enqueue(payType, std::move(payload))};
}

OfflineFirstTicketsRepository::LocalChange OfflineFirstTicketsRepository::localPayItems(qint64 orderId,
                                                                                      QString paymentType,
                                                                                      ItemUnits units)
{
    const TicketSnapshot snapshot = snapshotWithOrder(orderId);
    // The lines are turned into a sum at their current unit prices: two pieces at 45 and one at 30
    // give 120. Only this sum is queued, and the lines themselves are not changed.
    double amount = 0;
    for (const auto &[lineId, count] : units) {
        auto line = std::find_if(snapshot.items.begin(), snapshot.items.end(),
                                 [&](const TicketItem &item) { return item.id == lineId; });
        // Thrown before anything is built, so a wrong line id leaves both the ticket and the queue
        // as they were.
        if (line == snapshot.items.end())
            throw std::invalid_argument("a paid line is not on the ticket");
        amount += line->unitPrice * double(count);
    }
    return payLocal(snapshot, paymentType, amount);
}

OfflineFirstTicketsRepository::LocalChange OfflineFirstTicketsRepository::localClose(qint64 orderId)
{
    const TicketSnapshot snapshot = snapshotWithOrder(orderId);
    // The small tolerance absorbs rounding leftovers of floating-point sums. A remainder of 0.005
    // can be closed, while 0.01 is refused.
    if (snapshot.order->remaining > 0.009)
        throw ApiException(u"Ödenmemiş adisyon çevrimdışıyken kapatılamaz."_s);
    OrderedJson payload = OrderedJson::object();
    payload.insert(u"table_id"_s, QJsonValue(snapshot.table.id));
    return LocalChange{ended(snapshot), enqueue(closeType, std::move(payload))};
}

// ---- queue writes ----

qint64 OfflineFirstTicketsRepository::newLocalId()
{
    qint64 id = -clock_();
    // Ids fall strictly within the process, even when the clock stands still or goes back. After
    // -1000, a clock of 1000 or 990 gives -1001, while a clock of 1005 gives -1005.
    if (lastLocalId != 0 && id >= lastLocalId)
        id = lastLocalId - 1;
    lastLocalId = id;
    return id;
}

QString OfflineFirstTicketsRepository::nowText()
{
    // The clock counts microseconds and Qt expects milliseconds, hence the division.
    return QDateTime::fromMSecsSinceEpoch(clock_() / 1000, Qt::UTC).toString(Qt::ISODateWithMs);
}

QString OfflineFirstTicketsRepository::operationId()
{
    // The random part keeps two operations of the same microsecond apart.
    return QString::number(clock_()) + u'-' + QString::number(QRandomGenerator::system()->generate());
}

// Without an active scope the change fails and nothing of it is stored.
OfflineFirstTicketsRepository::QueueWrite OfflineFirstTicketsRepository::enqueue(QString operationType,
                                                                                 OrderedJson payload)
{
    // Id and text are fixed when the change is made, before the lambda is handed to the
    // transaction. Neither the clock nor the payload is touched when it runs later.
    return [id = operationId(), text = payload.toJson(), operationType](LocalDatabase::Transaction &statements) {
        const std::optional<qint64> scope = statements.activeScope();
        if (!scope)
            throw ApiException(noScopeMessage);
        statements.enqueueText(id, text, *scope, operationType);
    };
}

// ---- replay ----

QCoro::Task<std::optional<OfflineFirstTicketsRepository::QueueRow>> OfflineFirstTicketsRepository::readRow(qint64 rowId)
{
    // Reads by row id alone, so a row that was edited meanwhile is found in its new form, and none
    // means that it has left the queue.
    const QList<DbRow> rows = co_await lifetime_.guard(database_->query(
        u"SELECT id, operation_id, operation_type, payload, attempts FROM offline_queue WHERE id = ?"_s, parameters(rowId)));
    if (rows.isEmpty())
        co_return std::nullopt;
    const OfflineOperation operation = OfflineOperation::fromRow(rows.first());
    QueueRow row;
    row.id = operation.id;
    row.type = operation.operationType;
    row.payload = operation.payload;
    row.text = rows.first().value(u"payload"_s).toString();
    co_return row;
}

QCoro::Task<int> OfflineFirstTicketsRepository::syncPending()
{
    // A second call answers 0 at once. This says nothing about the queue, only that another run is
    // busy with it.
    if (syncing_)
        co_return 0;
    // A replayed operation leaves the queue before the process ends, so it is not sent twice.
    ExitWork::Token replaying = savingBeforeExit(lifetime_, "offline queue replay");
    // Set before the first wait, so that a second call never starts a second run.
    syncing_ = true;
    // Created only after the test above. Placed before it, a refused second call would clear the
    // flag of the run still under way.
    const FlagReset reset(syncing_);
    // The list belongs to a single run, so refusals of the previous one are dropped here.
    refusedCloses_.clear();

    const std::optional<qint64> scope = co_await lifetime_.guard(database_->activeScope());
    if (!scope)
        co_return 0;
    // The flag is set further down, if at all. The guard stands here so that it is cleared however
    // the run ends.
    const FlagReset holdingBack(holdingBack_);
    // Only ids are listed. What a row contains is read when its turn comes, so edits made during
    // the run are respected.
    QList<DbRow> listed = co_await lifetime_.guard(database_->query(
        u"SELECT id FROM offline_queue WHERE scope = ? ORDER BY id ASC"_s, parameters(QString::number(*scope))));

    int count = 0;
    bool stopped = false;
    while (!listed.isEmpty() && !stopped) {
        qint64 lastListed = 0;
        for (const DbRow &entry : listed) {
            lastListed = entry.value(u"id"_s).toLongLong();
            // Each row is replayed as it is stored when its turn comes.
            std::optional<QueueRow> row = co_await readRow(lastListed);
            // Rows of other operation types share the queue and are left alone here.
            if (!row || !row->type.startsWith(u"ticket_"_s))
                continue;
            std::optional<ApiException> failure;
            try {
                // Its original must not land after it; the rows behind it wait in order.
                if (lateRequests_ > std::chrono::milliseconds::zero() && mayMeetItsOriginal(*row)) {
                    // Nothing is in flight while it waits: the panel may end meanwhile.
                    replaying.release();
                    // Set before the wait and kept until the run ends. From now on changes of a
                    // table with queued rows join the queue and cannot overtake them.
                    holdingBack_ = true;
                    co_await waitForLateRequests(requiredInteger(row->payload, "table_id"_L1));
                    // The token was given back for the wait, so the process may be ending by now.
                    // No new request may start then, and the row stays queued.
                    if (ExitWork::instance().endHasBegun()) {
                        stopped = true; // left for the next run
                        break;
                    }
                    replaying = savingBeforeExit(lifetime_, "offline queue replay");
                    // Read again because the staff may have edited or deleted the row during the
                    // wait.
                    row = co_await readRow(row->id);
                    if (!row)
                        continue; // deleted offline meanwhile
                }
                const ReplayOutcome outcome = co_await replay(*row, *scope);
                if (!outcome.passOver) {
                    // Saved before the row is removed. If this fails, the row is still in the
                    // queue and nothing is lost.
                    co_await save(outcome.snapshot);
                    // Must come before the next row is replayed. Otherwise a second equal add or
                    // payment that is marked as sent could find the result of this one and be
                    // taken for done.
                    if (row->type == addType || row->type == payType)
                        co_await markKnownForLater(outcome.row, *scope, outcome.snapshot);
                    // Comparing the payload protects an edit made while the request was running:
                    // the text then differs, nothing is deleted and the row waits for another run.
                    // RETURNING shows which of the two happened.
                    const QList<DbRow> removed = co_await lifetime_.guard(database_->query(
                        u"DELETE FROM offline_queue WHERE id = ? AND payload = ? RETURNING id"_s,
                        parameters(row->id, outcome.sentFrom)));
                    if (!removed.isEmpty()) {
                        ++count;
                        // Reported only once the row is really gone, so the same refusal does not
                        // appear again in the next run.
                        if (outcome.refusedClose)
                            refusedCloses_.append(RefusedClose{outcome.snapshot.table.name, *outcome.refusedClose});
                    }
                }
            } catch (const ApiException &error) {
                // Only remembered here, because the steps that follow need co_await, which a
                // handler does not allow.
                failure = error;
            }
            if (failure) {
                co_await lifetime_.guard(database_->markOperationFailed(row->id, *failure));
                // A replayed request that may have reached the server is possibly sent too (an add
                // carries its own mark, set before it is sent).
                if (failure->mayHaveArrived && row->type != addType)
                    co_await lifetime_.guard(database_->query(
                        u"UPDATE offline_queue SET payload = json_set(payload, '$.sent', json('true')) "
                        u"WHERE id = ? AND json_type(payload, '$.sent') IS NULL"_s,
                        parameters(row->id)));
                // Without a connection the rows behind would fail as well, so the run ends quietly
                // with what it has done, and the order is kept. Any other failure is thrown to the
                // caller.
                if (failure->allowsLocalData()) {
                    stopped = true;
                    break;
                }
                throw *failure;
            }
        }
        // The changes queued behind while it held them back follow in the same run.
        if (stopped || !holdingBack_)
            break;
        // Asks only for ids above the last one handled, so a row that stayed in the queue is not
        // tried twice in one run. An empty result ends the outer loop.
        listed = co_await lifetime_.guard(database_->query(
            u"SELECT id FROM offline_queue WHERE scope = ? AND id > ? ORDER BY id ASC"_s,
            parameters(QString::number(*scope), lastListed)));
    }
    co_return count;
}

bool OfflineFirstTicketsRepository::mayMeetItsOriginal(const QueueRow &row)
{
    // A row without the mark had no earlier request that could still arrive. Offline work that was
    // queued without trying the server is therefore replayed without delay.
    if (!row.payload.contains(sentKey))
        return false;
    // An add whose server line is known is matched by that id.
    return !(row.type == addType && row.payload.contains(lineIdKey));
}

// Until the server has answered for the whole window without a connection failure: what the
// kernel still held of a given-up request has arrived by then. The ticket is read anew after it.
QCoro::Task<void> OfflineFirstTicketsRepository::waitForLateRequests(qint64 tableId)
{
    waitingForLateRequests_ = true;
    const FlagReset reset(waitingForLateRequests_);
    for (;;) {
        // Checked again after each sleep, because another request may have failed meanwhile and
        // taken the time back. The window then starts over with the next answer.
        if (!reachableSince_) {
            // The window runs from this answer; it is not saved, the local state stays shown.
            co_await server(remote_->showTable(tableId));
            continue;
        }
        // With a window of 30 seconds and an answer at second 0, the wait ends at 30. If a request
        // fails at 10 and the next answer comes at 15, it ends at 45.
        const auto due = *reachableSince_ + lateRequests_;
        const auto now = std::chrono::steady_clock::now();
        if (now >= due)
            co_return;
        // Rounded up, so that the sleep does not end a fraction early and the loop does not spin
        // with waits of zero milliseconds.
        co_await lifetime_.guard(QCoro::sleepFor(std::chrono::ceil<std::chrono::milliseconds>(due - now)));
    }
}

QCoro::Task<OfflineFirstTicketsRepository::ReplayOutcome> OfflineFirstTicketsRepository::replay(QueueRow row,
                                                                                                qint64 scope)
{
    Q_UNUSED(scope);
    const QJsonObject &payload = row.payload;
    const qint64 tableId = requiredInteger(payload, "table_id"_L1);
    const QString &type = row.type;
    ReplayOutcome outcome;
    outcome.row = row;
    // The default for rows that are not rewritten during their replay. Adds and payments replace
    // it once they have marked the row.
    outcome.sentFrom = row.text;

    if (type == openType) {
        outcome.snapshot = co_await server(remote_->openOrder(tableId, requiredInteger(payload, "person_count"_L1)));
    } else if (type == addType) {
        co_return co_await replayAdd(row);
    } else if (type == quantityType) {
        // Sends the final quantity and not a difference, so repeating a request that did arrive
        // asks for the same result.
        outcome.snapshot = co_await server(remote_->updateQuantity(requiredInteger(payload, "item_id"_L1),
                                                            requiredInteger(payload, "quantity"_L1)));
    } else if (type == customizeType) {
        outcome.snapshot = co_await server(remote_->customizeItem(
            requiredInteger(payload, "item_id"_L1), optionalInteger(payload, "variant_id"_L1),
            integerList(payload, "option_ids"_L1), requiredText(payload, "note"_L1)));
    } else if (type == deleteType) {
        outcome.snapshot = co_await replayDelete(tableId, requiredInteger(payload, "item_id"_L1));
    } else if (type == metaType) {
        const qint64 personCount = requiredInteger(payload, "person_count"_L1);
        const QString waiterName = requiredText(payload, "waiter_name"_L1);
        const QString note = requiredText(payload, "note"_L1);
        // The payload holds only the table, so the order id comes from the server's current
        // ticket.
        const TicketSnapshot fetched = co_await server(remote_->showTable(tableId));
        // No open order: nothing to change; counted like a payment or a close.
        outcome.snapshot = fetched;
        if (fetched.order)
            outcome.snapshot = co_await server(remote_->updateMeta(fetched.order->id, personCount, waiterName, note));
    } else if (type == payType) {
        co_return co_await replayPayment(row);
    } else if (type == closeType) {
        co_return co_await replayClose(row);
    } else {
        // Ends the run through the failure path of syncPending, so a row that cannot be understood
        // is not silently dropped.
        throw ApiException(u"Bilinmeyen çevrimdışı işlem: "_s + type);
    }
    co_return outcome;
}

// The server line of an add: found by the id stored in the row once known, else (only when the
// add may have reached the server, marked "sent") by its content. A found line is first stored
// by id, then brought to the payload's current values, or deleted for quantity 0.
QCoro::Task<OfflineFirstTicketsRepository::ReplayOutcome> OfflineFirstTicketsRepository::replayAdd(QueueRow row)
{
    // Kept across the passes of the loop: when the row has to be read again, the ticket is not
    // fetched a second time.
    std::optional<TicketSnapshot> fetched;
    for (;;) {
        const QJsonObject &payload = row.payload;
        const qint64 tableId = requiredInteger(payload, "table_id"_L1);
        const QList<qint64> knownList = integerList(payload, "known_item_ids"_L1);
        const QSet<qint64> known(knownList.begin(), knownList.end());
        // The row's values as they are now, offline edits included, while `sent` below holds what
        // an earlier attempt asked for. They differ when the line was edited after that attempt.
        const AddRequest wanted = AddRequest::fromJson(payload);
        const qint64 personCount = requiredInteger(payload, "person_count"_L1);
        std::optional<AddRequest> sent;
        if (payload.contains(sentKey))
            sent = AddRequest::fromJson(requiredObject(payload, sentKey));
        const std::optional<qint64> storedLine = optionalInteger(payload, lineIdKey);

        ReplayOutcome outcome;
        outcome.row = row;
        outcome.sentFrom = row.text;
        if (!fetched)
            fetched = co_await server(remote_->showTable(tableId));
        outcome.snapshot = *fetched;

        // Once the id is known, content no longer matters for finding the line, and no second add
        // can follow.
        if (storedLine) {
            auto onServer = std::find_if(fetched->items.begin(), fetched->items.end(),
                                         [&](const TicketItem &item) { return item.id == *storedLine; });
            // Gone from the ticket: removed on the server, like the line of a refused delete.
            if (onServer == fetched->items.end())
                co_return outcome;
            // The 0 was written by dropPendingAdd: the line was deleted offline after its add had
            // possibly reached the server.
            if (wanted.quantity < 1) {
                outcome.snapshot = co_await server(remote_->deleteItem(*storedLine));
                co_return outcome;
            }
            TicketItem line = *onServer;
            // The steps compare first and send only what differs. If two pieces arrived and the
            // row now wants three with a new note, the quantity is sent and then the note; if the
            // line already fits, no request is made.
            if (line.quantity != wanted.quantity) {
                outcome.snapshot = co_await server(remote_->updateQuantity(line.id, wanted.quantity));
                auto again = std::find_if(outcome.snapshot.items.begin(), outcome.snapshot.items.end(),
                                          [&](const TicketItem &item) { return item.id == line.id; });
                if (again == outcome.snapshot.items.end())
                    co_return outcome;
                // Continues with the line as the server now has it, so the comparison below does
                // not use old values.
                line = *again;
            }
            if (line.variantId != wanted.variantId || !sameIds(line.optionIds, wanted.optionIds)
                || line.note != wanted.note)
                outcome.snapshot =
                    co_await server(remote_->customizeItem(line.id, wanted.variantId, wanted.optionIds, wanted.note));
            co_return outcome;
        }

        if (sent) {
            // The current values are tried first and the earlier request second, which finds a
            // line that was edited offline after it had been sent.
            std::optional<TicketItem> found = wanted.match(*fetched, known);
            if (!found)
                found = sent->match(*fetched, known);
            if (found) {
                const std::optional<QueueRow> stored = co_await storeLineId(row.id, found->id);
                if (!stored) {
                    outcome.passOver = true; // deleted offline meanwhile
                    co_return outcome;
                }
                row = *stored;
                // The next pass enters the branch for a stored id, so adjusting and deleting the
                // line is written only once.
                continue; // acts on the stored id, with the ticket already fetched
            }
        }
        // Reached only when no line of this add was found, so there is nothing to delete on the
        // server.
        if (wanted.quantity < 1)
            co_return outcome; // deleted offline after it was sent, and no line was made

        // Mark what is sent, only while the row is still the one read.
        const QList<DbRow> marked = co_await lifetime_.guard(database_->query(
            u"UPDATE offline_queue SET payload = json_set(payload, '$.sent', json(?)) "
            u"WHERE id = ? AND payload = ? RETURNING payload"_s,
            parameters(QString::fromUtf8(wanted.toJson().toJson()), row.id, row.text)));
        // An edit slipped in between reading and marking. Sending the old values now would leave a
        // mark that does not describe the row, so the loop starts again with the new text.
        if (marked.isEmpty()) {
            const std::optional<QueueRow> fresh = co_await readRow(row.id);
            if (!fresh) {
                outcome.passOver = true; // deleted offline meanwhile
                co_return outcome;
            }
            row = *fresh;
            continue;
        }
        // The mark has changed the stored text. With the old one, the deletion in syncPending
        // would find no row, and the add would stay queued after it had succeeded.
        outcome.sentFrom = marked.first().value(u"payload"_s).toString();
        outcome.snapshot = co_await server(remote_->addItem(tableId, wanted.productId, wanted.variantId, wanted.optionIds,
                                                     wanted.note, personCount, wanted.quantity));

        // The line the answer names: new on the ticket, and the one asked for when several are.
        QSet<qint64> before = known;
        // Adds the lines just fetched to the known ones, so a line made by somebody else since the
        // row was queued is not taken for the answer to this request.
        for (const TicketItem &item : fetched->items)
            before.insert(item.id);
        std::optional<TicketItem> made = wanted.match(outcome.snapshot, before);
        if (!made) {
            // Covers an answer whose line does not match in every field. A single new line can
            // only be the one asked for; with several unmatched ones no id is stored.
            QList<TicketItem> fresh;
            for (const TicketItem &item : outcome.snapshot.items)
                if (!before.contains(item.id))
                    fresh.append(item);
            if (fresh.size() == 1)
                made = fresh.first();
        }
        if (made) {
            const std::optional<QueueRow> stored = co_await storeLineId(row.id, made->id);
            if (!stored) {
                outcome.passOver = true;
                co_return outcome;
            }
            // Removed only while nothing but the id changed since the mark: an offline edit made
            // meanwhile keeps the row, and the next run brings the stored line to it.
            QJsonObject unchanged = stored->payload;
            unchanged.remove(lineIdKey);
            // Compared as objects, because storing the id has changed the text. When an edit came
            // in between, sentFrom keeps the older text, which the row no longer has, and the row
            // stays queued with its line id.
            if (unchanged == QJsonDocument::fromJson(outcome.sentFrom.toUtf8()).object())
                outcome.sentFrom = stored->text;
        }
        co_return outcome;
    }
}

// Stores the server line of an add once: guarded by the row's id and by no line id being stored
// yet, not by the payload, which an offline edit may change meanwhile. Answers the row as stored
// afterwards (none when it left the queue).
QCoro::Task<std::optional<OfflineFirstTicketsRepository::QueueRow>>
OfflineFirstTicketsRepository::storeLineId(qint64 rowId, qint64 lineId)
{
    // The first stored id stays: a second call for the same row changes nothing and just reads
    // back what is there.
    co_await lifetime_.guard(database_->query(
        u"UPDATE offline_queue SET payload = json_set(payload, '$.server_item_id', ?) "
        u"WHERE id = ? AND json_type(payload, '$.server_item_id') IS NULL"_s,
        parameters(lineId, rowId)));
    co_return co_await readRow(rowId);
}

// A payment row carrying the mark key is marked "sent" before it is sent; the already-paid test
// applies to a marked row and to a row queued without the key (it may have been sent unmarked).
QCoro::Task<OfflineFirstTicketsRepository::ReplayOutcome> OfflineFirstTicketsRepository::replayPayment(QueueRow row)
{
    std::optional<TicketSnapshot> fetched;
    for (;;) {
        const QJsonObject &payload = row.payload;
        const qint64 tableId = requiredInteger(payload, "table_id"_L1);
        ReplayOutcome outcome;
        outcome.row = row;
        outcome.sentFrom = row.text;
        if (!fetched)
            fetched = co_await server(remote_->showTable(tableId));
        outcome.snapshot = *fetched;
        // Without an open order there is nothing to pay. The fetched ticket is the outcome, and
        // the row leaves the queue.
        if (!fetched->order)
            co_return outcome;

        const QList<qint64> knownList = integerList(payload, "known_payment_ids"_L1);
        const QSet<qint64> known(knownList.begin(), knownList.end());
        const double amount = requiredReal(payload, "amount"_L1);
        const QString paymentType = requiredText(payload, "payment_type"_L1);
        const bool carriesMark = payload.contains(sentMarkKey);
        const bool maySent = !carriesMark || payload.contains(sentKey);
        // Looks for a payment that was unknown when the row was queued and has the same type and
        // amount. Amounts are doubles and so compared with a tolerance: 50.0004 counts as 50,
        // while 50.01 does not.
        const bool alreadyPaid =
            maySent && std::any_of(fetched->payments.begin(), fetched->payments.end(), [&](const TicketPayment &p) {
                return !known.contains(p.id) && p.paymentType == paymentType && std::abs(p.amount - amount) < 0.001;
            });
        if (alreadyPaid)
            co_return outcome;
        // The mark is written before the request, so an end of the process in the middle leaves a
        // row that the next run checks against the ticket before it pays again.
        if (carriesMark && !payload.contains(sentKey)) {
            const QList<DbRow> marked = co_await lifetime_.guard(database_->query(
                u"UPDATE offline_queue SET payload = json_set(payload, '$.sent', json('true')) "
                u"WHERE id = ? AND payload = ? RETURNING payload"_s,
                parameters(row.id, row.text)));
            if (marked.isEmpty()) {
                const std::optional<QueueRow> fresh = co_await readRow(row.id);
                if (!fresh) {
                    outcome.passOver = true;
                    co_return outcome;
                }
                row = *fresh;
                // The row was changed since it was read. The next pass takes its new values,
                // including a mark that may be there by now.
                continue;
            }
            // The text including the mark is what the queue holds now, and the removal has to
            // compare with it.
            outcome.sentFrom = marked.first().value(u"payload"_s).toString();
        }
        outcome.snapshot = co_await server(remote_->payAmount(fetched->order->id, paymentType, amount));
        co_return outcome;
    }
}

// A close the server refuses (a 4xx other than 401, 408 and 429) is checked against the ticket:
// without an open order it was applied before; with one, the row leaves the queue, the ticket
// stays open with what is left and the refusal is reported. Every other failure passes on.
QCoro::Task<OfflineFirstTicketsRepository::ReplayOutcome> OfflineFirstTicketsRepository::replayClose(QueueRow row)
{
    const qint64 tableId = requiredInteger(row.payload, "table_id"_L1);
    ReplayOutcome outcome;
    outcome.row = row;
    outcome.sentFrom = row.text;
    const TicketSnapshot fetched = co_await server(remote_->showTable(tableId));
    outcome.snapshot = fetched;
    // Already closed, perhaps by an earlier attempt whose answer was lost, so the row is done
    // without a request.
    if (!fetched.order)
        co_return outcome;

    std::optional<ApiException> refusal;
    try {
        outcome.snapshot = co_await server(remote_->close(fetched.order->id));
        co_return outcome;
    } catch (const ApiException &error) {
        const std::optional<int> status = error.statusCode;
        if (error.isNetworkError || !status || *status < 400 || *status >= 500 || *status == 401 || *status == 408
            || *status == 429)
            throw;
        // Kept because the answer depends on a second look at the ticket, which has to happen
        // outside this handler.
        refusal = error;
    }
    std::optional<TicketSnapshot> checked;
    try {
        checked = co_await server(remote_->showTable(tableId));
    } catch (const ApiException &) {
    }
    // Without that second look nothing is known about the ticket, so the first refusal is reported
    // and not the failure of the check.
    if (!checked)
        throw *refusal;
    outcome.snapshot = *checked;
    // Set only for a ticket that is still open. If the order is gone, the close counts as done and
    // there is nothing to report.
    if (checked->order)
        outcome.refusedClose = refusal->message;
    co_return outcome;
}

// A refused delete whose line is no longer on the ticket was applied before (a lost answer).
QCoro::Task<TicketSnapshot> OfflineFirstTicketsRepository::replayDelete(qint64 tableId, qint64 lineId)
{
    std::optional<ApiException> refusal;
    try {
        co_return co_await server(remote_->deleteItem(lineId));
    } catch (const ApiException &error) {
        // A lost connection says nothing about the line, so the row has to wait for a later run.
        if (error.allowsLocalData())
            throw;
        refusal = error;
    }
    std::optional<TicketSnapshot> fetched;
    try {
        fetched = co_await server(remote_->showTable(tableId));
    } catch (const ApiException &error) {
        if (error.allowsLocalData())
            throw;
    }
    // The ticket could not be read for another reason, so the refusal of the deletion stands.
    if (!fetched)
        throw *refusal;
    // The line is still there, which means that the refusal was a real one and the caller has to
    // hear of it.
    for (const TicketItem &item : fetched->items)
        if (item.id == lineId)
            throw *refusal;
    co_return *fetched;
}

// The server lines (payments) that a replayed add (payment) answered with and that it did not know
// become known to the table's later rows of the same type, also those queued during this run.
QCoro::Task<void> OfflineFirstTicketsRepository::markKnownForLater(const QueueRow &row, qint64 scope,
                                                                   const TicketSnapshot &answered)
{
    const bool isAdd = row.type == addType;
    const QLatin1StringView key = isAdd ? "known_item_ids"_L1 : "known_payment_ids"_L1;
    const QList<qint64> knownList = integerList(row.payload, key);
    const QSet<qint64> known(knownList.begin(), knownList.end());
    QList<qint64> newIds;
    for (qint64 id : isAdd ? idsOf(answered.items) : idsOf(answered.payments))
        if (id > 0 && !known.contains(id) && !newIds.contains(id))
            newIds.append(id);
    if (newIds.isEmpty())
        co_return;

    const qint64 tableId = requiredInteger(row.payload, "table_id"_L1);
    // With two equal payments of 50 in the queue, the first may come back as payment 9. The second
    // row learns that 9 is known, so its already-paid test does not mistake 9 for itself.
    const QList<DbRow> later = co_await lifetime_.guard(database_->query(
        u"SELECT id, payload FROM offline_queue WHERE scope = ? AND operation_type = ? AND id > ? AND "
        u"(CASE WHEN json_valid(payload) THEN json_extract(payload, '$.table_id') END) = ? ORDER BY id ASC"_s,
        parameters(QString::number(scope), row.type, row.id, tableId)));
    // One statement for all of them; only the known ids change, so a local rewrite of a row
    // meanwhile is kept (nothing but this pass-on writes known ids).
    QString cases;
    QVariantList values;
    QList<qint64> rowIds;
    // The values follow the statement from left to right: the path, then an id and a list for each
    // row, and the list of row ids last. Rows 12 and 14 give path, 12, list, 14, list, [12,14].
    values << QString(u"$."_s + key);
    for (const DbRow &entry : later) {
        const QJsonDocument document = QJsonDocument::fromJson(entry.value(u"payload"_s).toString().toUtf8());
        if (!document.isObject())
            continue;
        const QJsonObject payload = document.object();
        const QJsonValue table = payload.value("table_id"_L1);
        if (!table.isDouble() || integerValue(table, "table_id"_L1) != tableId)
            continue;
        QList<qint64> merged = integerList(payload, key);
        const qsizetype before = merged.size();
        for (qint64 id : newIds)
            if (!merged.contains(id))
                merged.append(id);
        // This row already knows all the new ids and needs no rewrite.
        if (merged.size() == before)
            continue;
        cases += u" WHEN ? THEN json(?)"_s;
        values << entry.value(u"id"_s) << idArrayText(merged);
        rowIds << entry.value(u"id"_s).toLongLong();
    }
    // Without a single WHEN branch the CASE expression would not be valid SQL.
    if (rowIds.isEmpty())
        co_return;
    values << idArrayText(rowIds);
    // The WHERE clause limits the update to rows that have a branch. A row without one would get
    // the CASE's null in place of its list.
    co_await lifetime_.guard(database_->query(u"UPDATE offline_queue SET payload = json_set(payload, ?, CASE id"_s + cases
                                  + u" END) WHERE id IN (SELECT value FROM json_each(?))"_s,
                              std::move(values)));
}

QCoro::Task<void> OfflineFirstTicketsRepository::prepareOfflineData(QList<qint64> tableIds)
{
    // Tables are fetched one after another. A table the server refuses is skipped, while the first
    // failure that allows local data ends the whole preparation, since the following requests
    // would meet the same connection.
    for (qint64 tableId : tableIds) {
        bool unreachable = false;
        try {
            TicketSnapshot snapshot = co_await server(remote_->showTable(tableId));
            co_await save(snapshot);
        } catch (const ApiException &error) {
            unreachable = error.allowsLocalData();
        }
        if (unreachable)
            co_return;
    }
    try {
        // The answers are not used here. Passing them through server() also keeps the record of
        // the connection up to date.
        co_await server(remote_->history());
        co_await server(remote_->report(u"last_7"_s));
    } catch (const ApiException &) {
        // read requests fill the REST client's cache; a failure only ends this step
    }
}

} // namespace velnora
