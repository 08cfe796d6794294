/*
 * Wraps the repository's list and save coroutines in the base class's runLoad and mutate, which
 * own the status, the saving flag, the error text and the notifications. Both hand a finished
 * snapshot to setSnapshot, so products and variants change together, before listeners are told. A
 * save answered without a grid counts as done and is followed by a forced load.
 */
#include "features/products/presentation/bulk_prices_controller.h"

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

const QString loadFailure = u"Toplu fiyat verileri alınamadı."_s;
const QString saveFailure = u"Fiyatlar kaydedilemedi."_s;

} // namespace

void BulkPricesController::setSnapshot(BulkPricesSnapshot &snapshot)
{
    products_ = std::move(snapshot.products);
    variants_ = std::move(snapshot.variants);
}

QCoro::Task<void> BulkPricesController::load(bool force)
{
    BulkPricesRepository &repository = repository_;
    std::function<QCoro::Task<BulkPricesSnapshot>()> fetch = [&repository]() { return repository.list(); };
    std::function<void(BulkPricesSnapshot &)> apply = [this](BulkPricesSnapshot &snapshot) { setSnapshot(snapshot); };
    co_await runLoad<BulkPricesSnapshot>(force, std::move(fetch), std::move(apply), loadFailure);
}

QCoro::Task<bool> BulkPricesController::save(QList<BulkPriceEntry> entries)
{
    // A 2xx answer without a readable grid still means the prices were stored: the grid is then
    // loaded anew.
    BulkPricesRepository &repository = repository_;
    QPointer<BulkPricesController> self(this);
    bool unreadableAnswer = false;
    // The flag is captured by reference: it lives in this coroutine's frame, which outlasts the
    // awaited mutate.
    std::function<QCoro::Task<BulkPricesSnapshot>()> action = [&repository, entries,
                                                               &unreadableAnswer]() -> QCoro::Task<BulkPricesSnapshot> {
        std::optional<BulkPricesSnapshot> grid = co_await repository.save(entries);
        if (!grid) {
            unreadableAnswer = true;
            // An empty snapshot, not an exception, lets mutate report success; the flag then stops
            // apply from emptying the lists.
            co_return BulkPricesSnapshot{};
        }
        co_return std::move(*grid);
    };
    std::function<void(BulkPricesSnapshot &)> apply = [this, &unreadableAnswer](BulkPricesSnapshot &snapshot) {
        if (!unreadableAnswer)
            setSnapshot(snapshot);
    };
    const bool saved = co_await mutate<BulkPricesSnapshot>(std::move(action), std::move(apply), saveFailure);
    // Force is needed because mutate has just set the status to loaded, which makes an unforced
    // load return at once.
    if (saved && unreadableAnswer && self)
        co_await load(true);
    co_return saved;
}

} // namespace velnora
