#pragma once

#include "core/feature_controller.h"
#include "core/network/api_exception.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace velnora {

// The load status of every catalogue controller.
enum class CatalogLoadStatus { initial, loading, loaded, error };

// The common pattern of the catalogue controllers: a load status, a saving flag that lets one
// change run at a time, and the text of the last failure. Loads are not guarded: two forced loads
// may overlap and the one that ends last decides. A refused load or change notifies nobody;
// every transition notifies once. Completions after `dispose` change nothing.
class CatalogController : public FeatureController {
    Q_OBJECT
public:
    using FeatureController::FeatureController;

    CatalogLoadStatus status() const { return status_; }
    bool isSaving() const { return isSaving_; }
    const std::optional<QString> &errorMessage() const { return errorMessage_; }

    void dispose() override { disposed_ = true; }

protected:
    // Loads through `fetch` and hands its result to `apply`; `failureText` stands for failures
    // that are not ApiExceptions.
    template <typename T>
    QCoro::Task<void> runLoad(bool force, std::function<QCoro::Task<T>()> fetch, std::function<void(T &)> apply,
                              QString failureText)
    {
        if (disposed_ || (!force && (status_ == CatalogLoadStatus::loading || status_ == CatalogLoadStatus::loaded)))
            co_return;
        status_ = CatalogLoadStatus::loading;
        errorMessage_.reset();
        notifyListeners();

        QPointer<CatalogController> self(this);
        std::optional<T> value;
        QString failure;
        try {
            value = co_await fetch();
        } catch (const ApiException &e) {
            failure = e.message;
        } catch (const std::exception &) {
            failure = failureText;
        }
        if (!self || disposed_)
            co_return;
        if (value) {
            apply(*value);
            status_ = CatalogLoadStatus::loaded;
        } else {
            errorMessage_ = failure;
            status_ = CatalogLoadStatus::error;
        }
        notifyListeners();
    }

    // One change at a time: `action` runs the repository operation and gives the re-listed data,
    // which `apply` puts in place.
    template <typename T>
    QCoro::Task<bool> mutate(std::function<QCoro::Task<T>()> action, std::function<void(T &)> apply,
                             QString failureText)
    {
        if (disposed_ || isSaving_)
            co_return false;
        isSaving_ = true;
        errorMessage_.reset();
        notifyListeners();

        QPointer<CatalogController> self(this);
        std::optional<T> value;
        QString failure;
        try {
            value = co_await action();
        } catch (const ApiException &e) {
            failure = e.message;
        } catch (const std::exception &) {
            failure = failureText;
        }
        if (!self || disposed_)
            co_return false;
        isSaving_ = false;
        if (value) {
            apply(*value);
            status_ = CatalogLoadStatus::loaded;
        } else {
            errorMessage_ = failure;
        }
        notifyListeners();
        co_return value.has_value();
    }

    CatalogLoadStatus status_ = CatalogLoadStatus::initial;
    bool isSaving_ = false;
    std::optional<QString> errorMessage_;
    bool disposed_ = false;
};

} // namespace velnora
