/*
 * Derives test fakes from the real catalogue controllers and overrides only load() and dispose(),
 * so the rest of each controller still runs its own code. Every fake carries a repository whose
 * methods fail, which turns an unexpected data request into an error instead of a plausible empty
 * result. Creation, load and disposal are written to a log held by reference, which must outlive
 * the controllers. After logging, a load waits at the controller's own gate, so a test can hold it
 * halfway.
 */
#pragma once

#include "features/products/presentation/bulk_prices_controller.h"
#include "features/products/presentation/categories_controller.h"
#include "features/products/presentation/options_controller.h"
#include "features/products/presentation/products_controller.h"
#include "features/products/presentation/variants_controller.h"

#include <stdexcept>
#include <type_traits>

namespace velnora::test {

// Repositories the fake catalogue controllers are built over; the fakes never call them.
[[noreturn]] inline void unusedRepository()
{
    throw std::logic_error("the fake controller called its repository");
}

// The task of a repository call the fakes never make: it fails.
template <typename T> QCoro::Task<T> unusedCall()
{
    // The co_return below makes this function a coroutine, so the exception does not leave the
    // call itself: QCoro stores it in the task and rethrows it when the task is awaited. A caller
    // that drops the task sees no error.
    unusedRepository();
    // Neither branch is reached, yet without a co_return this would be an ordinary function that
    // throws at the call. Void needs its own branch because a void task cannot return a value.
    if constexpr (std::is_void_v<T>)
        co_return;
    else
        co_return T{};
}

struct UnusedCategories : CategoriesRepository {
    // The type is spelled out because unusedCall() takes no arguments from which it could be
    // deduced.
    QCoro::Task<QList<ProductCategory>> list() override { return unusedCall<QList<ProductCategory>>(); }
    QCoro::Task<std::optional<ProductCategory>> create(QString, qint64, bool) override
    {
        return unusedCall<std::optional<ProductCategory>>();
    }
    QCoro::Task<std::optional<ProductCategory>> update(qint64, QString, qint64, bool) override
    {
        return unusedCall<std::optional<ProductCategory>>();
    }
    QCoro::Task<void> remove(qint64) override { return unusedCall<void>(); }
    QCoro::Task<void> reorder(QList<qint64>) override { return unusedCall<void>(); }
};

struct UnusedVariants : VariantsRepository {
    QCoro::Task<QList<ProductVariant>> list() override { return unusedCall<QList<ProductVariant>>(); }
    QCoro::Task<std::optional<ProductVariant>> create(qint64, QString, bool) override
    {
        return unusedCall<std::optional<ProductVariant>>();
    }
    QCoro::Task<std::optional<ProductVariant>> update(qint64, qint64, QString, bool) override
    {
        return unusedCall<std::optional<ProductVariant>>();
    }
    QCoro::Task<void> remove(qint64) override { return unusedCall<void>(); }
    QCoro::Task<void> reorder(QList<qint64>) override { return unusedCall<void>(); }
};

struct UnusedProducts : ProductsRepository {
    QCoro::Task<ProductsSnapshot> list() override { return unusedCall<ProductsSnapshot>(); }
    QCoro::Task<std::optional<ProductItem>> create(qint64, QString, QString, double, bool, QList<qint64>,
                                                   std::optional<QByteArray>) override
    {
        return unusedCall<std::optional<ProductItem>>();
    }
    QCoro::Task<std::optional<ProductItem>> update(qint64, qint64, QString, QString, double, bool, QList<qint64>,
                                                   std::optional<QByteArray>) override
    {
        return unusedCall<std::optional<ProductItem>>();
    }
    QCoro::Task<void> remove(qint64) override { return unusedCall<void>(); }
    QCoro::Task<void> reorder(QList<qint64>) override { return unusedCall<void>(); }
};

struct UnusedOptions : OptionsRepository {
    QCoro::Task<OptionsSnapshot> list() override { return unusedCall<OptionsSnapshot>(); }
    QCoro::Task<void> saveOption(std::optional<qint64>, qint64, QString, double, bool) override
    {
        return unusedCall<void>();
    }
    QCoro::Task<void> saveCategory(std::optional<qint64>, QString, qint64, bool) override { return unusedCall<void>(); }
    QCoro::Task<void> deleteOption(qint64) override { return unusedCall<void>(); }
    QCoro::Task<void> deleteCategory(qint64) override { return unusedCall<void>(); }
    QCoro::Task<void> reorderOptions(QList<qint64>) override { return unusedCall<void>(); }
    QCoro::Task<void> reorderCategories(QList<qint64>) override { return unusedCall<void>(); }
};

struct UnusedBulkPrices : BulkPricesRepository {
    QCoro::Task<BulkPricesSnapshot> list() override { return unusedCall<BulkPricesSnapshot>(); }
    QCoro::Task<std::optional<BulkPricesSnapshot>> save(QList<BulkPriceEntry>) override
    {
        return unusedCall<std::optional<BulkPricesSnapshot>>();
    }
};

// Holds the unused repository so that it exists before the controller built over it.
template <typename Repository> struct RepositoryHolder {
    // A member of the fake would be built after its base classes, too late for the controller's
    // constructor, so the repository sits in a base listed first. Destruction runs in reverse, so
    // it also outlives the controller.
    Repository unused;
};

// A real catalogue controller whose load and disposal only report themselves to `Log`.
template <typename Controller, typename Repository, typename Log, typename Gate>
class FakeCatalogController : private RepositoryHolder<Repository>, public Controller {
public:
    FakeCatalogController(Log &log, QString name)
        : Controller(RepositoryHolder<Repository>::unused), log_(log), name_(std::move(name))
    {
        // Uses `name_` because `name` was moved from above. The entry follows the real
        // controller's constructor, so anything that constructor logs would come earlier.
        log_.add(QStringLiteral("create ") + name_);
    }
    QCoro::Task<void> load(bool force) override
    {
        // Written before the gate, so it proves that the load was requested, not that it ended. A
        // forced load of "options" gives "load options force".
        log_.add(QStringLiteral("load ") + name_ + (force ? QStringLiteral(" force") : QString()));
        co_await gate.pass();
    }
    void dispose() override { log_.add(QStringLiteral("dispose ") + name_); }
    Gate gate;

private:
    Log &log_;
    QString name_;
};

} // namespace velnora::test
