#pragma once

#include "core/feature_controller.h"
#include "core/network/api_exception.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace velnora {

// A feature controller whose page shows one list loaded in full: the loading flag, the error
// text, the disposal and the load that fills the list.
class ListFeatureController : public FeatureController {
    Q_OBJECT
public:
    using FeatureController::FeatureController;

    void dispose() override { disposed_ = true; }

    bool isLoading() const { return isLoading_; }
    const std::optional<QString> &errorMessage() const { return errorMessage_; }
    bool isDisposed() const { return disposed_; }

protected:
    // Fetches `list` again: loading and no error while `fetch` runs, then the new list, or the
    // failure's text (an ApiException's message, anything else `failedText`) with the list kept.
    // Loads may overlap: each one ends the loading flag. Nothing happens after disposal.
    template <typename T>
    QCoro::Task<void> loadList(QList<T> &list, std::function<QCoro::Task<QList<T>>()> fetch, QString failedText);

    bool isLoading_ = false;
    std::optional<QString> errorMessage_;
    bool disposed_ = false;
};

template <typename T>
QCoro::Task<void> ListFeatureController::loadList(QList<T> &list, std::function<QCoro::Task<QList<T>>()> fetch,
                                                  QString failedText)
{
    if (disposed_)
        co_return;
    isLoading_ = true;
    errorMessage_.reset();
    notifyListeners();

    QPointer<ListFeatureController> self(this);
    std::optional<QList<T>> loaded;
    QString failure;
    try {
        loaded = co_await fetch();
    } catch (const ApiException &error) {
        failure = error.message;
    } catch (...) {
        failure = failedText;
    }
    if (!self || disposed_)
        co_return;
    if (loaded)
        list = std::move(*loaded);
    else
        errorMessage_ = failure;
    isLoading_ = false;
    notifyListeners();
}

} // namespace velnora
