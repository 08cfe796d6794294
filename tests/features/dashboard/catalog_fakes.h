#pragma once

#include "features/products/presentation/bulk_prices_controller.h"
#include "features/products/presentation/categories_controller.h"
#include "features/products/presentation/options_controller.h"
#include "features/products/presentation/products_controller.h"
#include "features/products/presentation/variants_controller.h"

#include <stdexcept>

namespace velnora::test {

// Repositories the fake catalogue controllers are built over; the fakes never call them.
[[noreturn]] inline void unusedRepository()
{
    throw std::logic_error("the fake controller called its repository");
}

struct UnusedCategories : CategoriesRepository {
    QCoro::Task<QList<ProductCategory>> list() override
    {
        unusedRepository();
        co_return {};
    }
    QCoro::Task<std::optional<ProductCategory>> create(QString, qint64, bool) override
    {
        unusedRepository();
        co_return {};
    }
    QCoro::Task<std::optional<ProductCategory>> update(qint64, QString, qint64, bool) override
    {
        unusedRepository();
        co_return {};
    }
    QCoro::Task<void> remove(qint64) override
    {
        unusedRepository();
        co_return;
    }
    QCoro::Task<void> reorder(QList<qint64>) override
    {
        unusedRepository();
        co_return;
    }
};

struct UnusedVariants : VariantsRepository {
    QCoro::Task<QList<ProductVariant>> list() override
    {
        unusedRepository();
        co_return {};
    }
    QCoro::Task<std::optional<ProductVariant>> create(qint64, QString, bool) override
    {
        unusedRepository();
        co_return {};
    }
    QCoro::Task<std::optional<ProductVariant>> update(qint64, qint64, QString, bool) override
    {
        unusedRepository();
        co_return {};
    }
    QCoro::Task<void> remove(qint64) override
    {
        unusedRepository();
        co_return;
    }
    QCoro::Task<void> reorder(QList<qint64>) override
    {
        unusedRepository();
        co_return;
    }
};

struct UnusedProducts : ProductsRepository {
    QCoro::Task<ProductsSnapshot> list() override
    {
        unusedRepository();
        co_return {};
    }
    QCoro::Task<std::optional<ProductItem>> create(qint64, QString, QString, double, bool, QList<qint64>,
                                                   std::optional<QByteArray>) override
    {
        unusedRepository();
        co_return {};
    }
    QCoro::Task<std::optional<ProductItem>> update(qint64, qint64, QString, QString, double, bool, QList<qint64>,
                                                   std::optional<QByteArray>) override
    {
        unusedRepository();
        co_return {};
    }
    QCoro::Task<void> remove(qint64) override
    {
        unusedRepository();
        co_return;
    }
    QCoro::Task<void> reorder(QList<qint64>) override
    {
        unusedRepository();
        co_return;
    }
};

struct UnusedOptions : OptionsRepository {
    QCoro::Task<OptionsSnapshot> list() override
    {
        unusedRepository();
        co_return {};
    }
    QCoro::Task<void> saveOption(std::optional<qint64>, qint64, QString, double, bool) override
    {
        unusedRepository();
        co_return;
    }
    QCoro::Task<void> saveCategory(std::optional<qint64>, QString, qint64, bool) override
    {
        unusedRepository();
        co_return;
    }
    QCoro::Task<void> deleteOption(qint64) override
    {
        unusedRepository();
        co_return;
    }
    QCoro::Task<void> deleteCategory(qint64) override
    {
        unusedRepository();
        co_return;
    }
    QCoro::Task<void> reorderOptions(QList<qint64>) override
    {
        unusedRepository();
        co_return;
    }
    QCoro::Task<void> reorderCategories(QList<qint64>) override
    {
        unusedRepository();
        co_return;
    }
};

struct UnusedBulkPrices : BulkPricesRepository {
    QCoro::Task<BulkPricesSnapshot> list() override
    {
        unusedRepository();
        co_return {};
    }
    QCoro::Task<std::optional<BulkPricesSnapshot>> save(QList<BulkPriceEntry>) override
    {
        unusedRepository();
        co_return {};
    }
};

// Holds the unused repository so that it exists before the controller built over it.
template <typename Repository> struct RepositoryHolder {
    Repository unused;
};

// A real catalogue controller whose load and disposal only report themselves to `Log`.
template <typename Controller, typename Repository, typename Log, typename Gate>
class FakeCatalogController : private RepositoryHolder<Repository>, public Controller {
public:
    FakeCatalogController(Log &log, QString name)
        : Controller(RepositoryHolder<Repository>::unused), log_(log), name_(std::move(name))
    {
        log_.add(QStringLiteral("create ") + name_);
    }
    QCoro::Task<void> load(bool force) override
    {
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
