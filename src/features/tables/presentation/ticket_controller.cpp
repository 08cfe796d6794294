/*
 * Holds the ticket snapshot of one table and replaces it with the one the repository answers after
 * each operation. Line edits run through a shared coroutine that saves the earlier snapshot for
 * undo; order operations use the same coroutine without recording history. Undo and redo take a
 * snapshot from one stack, replay repository calls until the ticket matches it, and push the
 * snapshot they started from onto the other stack. A busy flag keeps changes and restores from
 * overlapping, and after each wait the controller's existence is checked before its members are
 * touched.
 */
#include "features/tables/presentation/ticket_controller.h"

#include "core/network/api_exception.h"
#include "features/tables/data/offline_first_tickets_repository.h"

#include <QPointer>
#include <QSet>

namespace velnora {

namespace {

// The pointer refers into the snapshot's own list, so it must not be used after that snapshot is
// reassigned; callers copy the line first.
const TicketItem *findLine(const TicketSnapshot &snapshot, qint64 id)
{
    for (const TicketItem &line : snapshot.items) {
        if (line.id == id)
            return &line;
    }
    return nullptr;
}

// Drops the oldest entries from the front once the limit is passed: with 30 stored, a further push
// removes the first and leaves 30.
void pushBounded(QList<TicketSnapshot> &stack, TicketSnapshot snapshot)
{
    stack.append(std::move(snapshot));
    while (stack.size() > TicketController::historyLimit)
        stack.removeFirst();
}

// Brings the table's ticket to the lines and order information of the target, one repository
// operation at a time. `working` starts as the current snapshot and always holds the last one the
// repository answered, also when a step throws.
QCoro::Task<void> restoreItems(OfflineFirstTicketsRepository *repository, qint64 tableId, TicketSnapshot target,
                               TicketSnapshot &working)
{
    QSet<qint64> targetIds;
    for (const TicketItem &line : target.items)
        targetIds.insert(line.id);

    // Deletions, from the last line to the first, over the lines held before the walk.
    const QList<TicketItem> current = working.items;
    for (auto line = current.crbegin(); line != current.crend(); ++line) {
        if (targetIds.contains(line->id))
            continue;
        // A paid line missing from the target stops the whole restore. Unpaid lines behind it have
        // already been deleted by then, and working reflects that.
        if (line->isPaid)
            throw ApiException(TicketController::paidLineRestoreText);
        working = co_await repository->deleteItem(line->id);
    }

    // Passed along with each added line; a target without an order falls back to one person.
    const qint64 personCount = target.order ? target.order->personCount : 1;
    for (const TicketItem &wanted : target.items) {
        std::optional<TicketItem> line;
        if (const TicketItem *found = findLine(working, wanted.id))
            line = *found;
        // An added line is taken to be the last one in the answer, and the later steps go by its
        // id there, not by wanted.id.
        if (!line) {
            auto adding = repository->addItem(tableId, wanted.productId, wanted.variantId, wanted.optionIds,
                                              wanted.note, personCount, wanted.quantity);
            working = co_await std::move(adding);
            if (!working.items.isEmpty())
                line = working.items.last();
        }
        if (!line)
            continue;
        // Reached by kept and newly added lines alike, so a quantity is sent only if the stored
        // one still differs.
        if (line->quantity != wanted.quantity) {
            const qint64 lineId = line->id;
            working = co_await repository->updateQuantity(lineId, wanted.quantity);
            const TicketItem *found = findLine(working, lineId);
            // The line may be absent from the answer after the quantity change; there is then
            // nothing left to customize.
            if (!found)
                continue;
            line = *found;
        }
        // Skips the call when variant, options and note already match, which spares untouched
        // lines a repository operation.
        if (line->variantId == wanted.variantId && sameIds(line->optionIds, wanted.optionIds)
            && line->note == wanted.note)
            continue;
        auto customizing = repository->customizeItem(line->id, wanted.variantId, wanted.optionIds, wanted.note);
        working = co_await std::move(customizing);
    }

    // Order details come last, using the order id of the latest answer, since the calls above may
    // have replaced working. Without an order on both sides this step is skipped.
    if (target.order && working.order) {
        const TicketOrder &want = *target.order;
        const TicketOrder &have = *working.order;
        if (have.personCount != want.personCount || have.waiterName != want.waiterName || have.note != want.note)
        {
            auto updating = repository->updateMeta(have.id, want.personCount, want.waiterName, want.note);
            working = co_await std::move(updating);
        }
    }
}

} // namespace

TicketController::TicketController(OfflineFirstTicketsRepository &repository, qint64 tableId, QObject *parent)
    : ChangeNotifier(parent), repository_(&repository), tableId_(tableId)
{
}

void TicketController::dispose()
{
    disposed_ = true;
}

QCoro::Task<void> TicketController::load()
{
    if (disposed_)
        co_return;
    status_ = TicketLoadStatus::loading;
    errorMessage_.reset();
    notifyListeners();

    QPointer<TicketController> self(this);
    OfflineFirstTicketsRepository *repository = repository_;
    const qint64 tableId = tableId_;
    std::optional<TicketSnapshot> answer;
    std::optional<QString> failure;
    try {
        answer = co_await repository->showTable(tableId);
    } catch (const ApiException &error) {
        failure = error.message;
    } catch (...) {
        failure = loadFailedText;
    }
    if (!self || disposed_)
        co_return;
    // On failure the earlier snapshot stays in place; only the status and error text change.
    if (answer) {
        snapshot_ = std::move(answer);
        status_ = TicketLoadStatus::loaded;
    } else {
        errorMessage_ = failure;
        status_ = TicketLoadStatus::error;
    }
    notifyListeners();
}

// Shared path of all single changes. The action is a by-value parameter, so it and its captures
// live in the coroutine frame until the call completes.
QCoro::Task<bool> TicketController::mutate(Action action, bool recordHistory)
{
    if (isBusy_ || disposed_)
        co_return false;
    // Copied before the call, because the answer overwrites snapshot_ and history needs the state
    // from before.
    std::optional<TicketSnapshot> previous = snapshot_;
    isBusy_ = true;
    errorMessage_.reset();
    notifyListeners();

    QPointer<TicketController> self(this);
    OfflineFirstTicketsRepository *repository = repository_;
    std::optional<TicketSnapshot> answer;
    std::optional<QString> failure;
    try {
        answer = co_await action(*repository);
    } catch (const ApiException &error) {
        failure = error.message;
    } catch (...) {
        failure = mutationFailedText;
    }
    // The caller still learns whether the repository made the change, although nothing is stored
    // or notified any more.
    if (!self || disposed_)
        co_return answer.has_value();
    isBusy_ = false;
    if (!answer) {
        errorMessage_ = failure;
        notifyListeners();
        co_return false;
    }
    snapshot_ = std::move(answer);
    // History changes only after success. A new edit clears redo, whose snapshots belong to the
    // path that was left; with no earlier snapshot, both stacks stay as they are.
    if (recordHistory && previous) {
        pushBounded(undoStack_, std::move(*previous));
        redoStack_.clear();
    }
    status_ = TicketLoadStatus::loaded;
    notifyListeners();
    co_return true;
}

QCoro::Task<bool> TicketController::addItem(qint64 personCount, qint64 productId, std::optional<qint64> variantId)
{
    const qint64 tableId = tableId_;
    return mutate(
        [=](OfflineFirstTicketsRepository &repository) {
            return repository.addItem(tableId, productId, variantId, {}, QString(), personCount);
        },
        true);
}

QCoro::Task<bool> TicketController::quantity(const TicketItem &item, qint64 quantity)
{
    // The id is copied out now, since the item is a reference that may not outlive the wait.
    const qint64 lineId = item.id;
    return mutate(
        [=](OfflineFirstTicketsRepository &repository) { return repository.updateQuantity(lineId, quantity); }, true);
}

QCoro::Task<bool> TicketController::customize(const TicketItem &item, QString note, QList<qint64> optionIds,
                                              std::optional<qint64> variantId)
{
    const qint64 lineId = item.id;
    return mutate(
        [=](OfflineFirstTicketsRepository &repository) {
            return repository.customizeItem(lineId, variantId, optionIds, note);
        },
        true);
}

QCoro::Task<bool> TicketController::deleteItem(const TicketItem &item)
{
    const qint64 lineId = item.id;
    return mutate([=](OfflineFirstTicketsRepository &repository) { return repository.deleteItem(lineId); }, true);
}

// Takes a factory instead of an action so that the order id can be bound before any waiting
// starts. Without an order the result is an immediate false and the factory is not called.
QCoro::Task<bool> TicketController::orderBound(std::function<Action(qint64 orderId)> makeAction)
{
    // The order is fixed when the operation is called.
    if (!snapshot_ || !snapshot_->order)
        return []() -> QCoro::Task<bool> { co_return false; }();
    // History recording is left off, so payments, closing, transfers and order details add no undo
    // step and leave redo untouched.
    return mutate(makeAction(snapshot_->order->id));
}

QCoro::Task<bool> TicketController::updateMeta(QString note, qint64 personCount, QString waiterName)
{
    return orderBound([=](qint64 orderId) -> Action {
        return [=](OfflineFirstTicketsRepository &repository) {
            return repository.updateMeta(orderId, personCount, waiterName, note);
        };
    });
}

QCoro::Task<bool> TicketController::payAmount(QString paymentType, double amount)
{
    return orderBound([=](qint64 orderId) -> Action {
        return [=](OfflineFirstTicketsRepository &repository) {
            return repository.payAmount(orderId, paymentType, amount);
        };
    });
}

QCoro::Task<bool> TicketController::payItems(QString paymentType, ItemUnits units)
{
    return orderBound([=](qint64 orderId) -> Action {
        return [=](OfflineFirstTicketsRepository &repository) {
            return repository.payItems(orderId, paymentType, units);
        };
    });
}

QCoro::Task<bool> TicketController::close()
{
    return orderBound([](qint64 orderId) -> Action {
        return [=](OfflineFirstTicketsRepository &repository) { return repository.close(orderId); };
    });
}

QCoro::Task<bool> TicketController::transfer(qint64 targetTableId)
{
    return orderBound([=](qint64 orderId) -> Action {
        return [=](OfflineFirstTicketsRepository &repository) {
            return repository.transfer(orderId, targetTableId);
        };
    });
}

QCoro::Task<bool> TicketController::undo()
{
    return restoreHistory(Direction::undo);
}

QCoro::Task<bool> TicketController::redo()
{
    return restoreHistory(Direction::redo);
}

// Undo and redo differ only in which stack is read and which is filled. With A and B on the undo
// stack and C current, undo restores B, leaves A there and puts C on the redo stack.
QCoro::Task<bool> TicketController::restoreHistory(Direction direction)
{
    QList<TicketSnapshot> &source = direction == Direction::undo ? undoStack_ : redoStack_;
    // Checked before takeLast, so a refused call leaves the history intact and an empty stack is
    // not read.
    if (isBusy_ || disposed_ || !snapshot_ || source.isEmpty())
        co_return false;
    TicketSnapshot target = source.takeLast();
    const TicketSnapshot before = *snapshot_;
    isBusy_ = true;
    errorMessage_.reset();
    notifyListeners();

    QPointer<TicketController> self(this);
    OfflineFirstTicketsRepository *repository = repository_;
    const qint64 tableId = tableId_;
    // Passed by reference and updated after each step, so it holds the last answer even when the
    // replay throws midway.
    TicketSnapshot working = before;
    std::optional<QString> failure;
    try {
        co_await restoreItems(repository, tableId, target, working);
    } catch (const ApiException &error) {
        failure = error.message;
    } catch (...) {
        failure = restoreFailedText;
    }
    if (!self || disposed_)
        co_return !failure;
    // Chosen again only after the check above, because the stacks are members and may be gone once
    // the wait ends.
    QList<TicketSnapshot> &from = direction == Direction::undo ? undoStack_ : redoStack_;
    QList<TicketSnapshot> &to = direction == Direction::undo ? redoStack_ : undoStack_;
    // The ticket as stored now, also after a failure part-way: steps already made are not undone.
    snapshot_ = working;
    isBusy_ = false;
    if (failure) {
        // The target goes back on top of its stack, so the same undo or redo can be tried again
        // from the ticket as it now stands.
        from.append(std::move(target));
        errorMessage_ = failure;
        notifyListeners();
        co_return false;
    }
    // Stores the snapshot from before the replay, which lets the opposite direction return to it.
    pushBounded(to, before);
    status_ = TicketLoadStatus::loaded;
    notifyListeners();
    co_return true;
}

} // namespace velnora
