#include "features/integrations/presentation/integrations_controller.h"

#include "core/network/api_exception.h"
#include "features/integrations/data/integrations_repository.h"

#include <QPointer>

namespace velnora {

IntegrationsController::IntegrationsController(IntegrationsRepository &repository, QObject *parent)
    : ListFeatureController(parent), repository_(repository)
{
}

QCoro::Task<void> IntegrationsController::load(bool)
{
    return loadList<IntegrationRecord>(items_, [this] { return repository_.list(); }, loadFailedText);
}

QCoro::Task<void> IntegrationsController::reread()
{
    QPointer<IntegrationsController> self(this);
    try {
        QList<IntegrationRecord> fresh = co_await repository_.list();
        if (self && !self->disposed_)
            items_ = std::move(fresh);
    } catch (...) {
        // The list stays as it was.
    }
}

void IntegrationsController::replace(const IntegrationRecord &record)
{
    QList<IntegrationRecord> next = items_;
    for (IntegrationRecord &item : next) {
        if (item.id == record.id)
            item = record;
    }
    items_ = std::move(next);
}

QCoro::Task<bool> IntegrationsController::save(IntegrationInput input, std::optional<int> id)
{
    if (disposed_)
        co_return false;
    if (!id) {
        if (isSaving_)
            co_return false;
        isSaving_ = true;
    } else {
        if (busyIds_.contains(*id))
            co_return false;
        busyIds_.insert(*id);
    }
    errorMessage_.reset();
    successMessage_.reset();
    notifyListeners();

    QPointer<IntegrationsController> self(this);
    std::optional<IntegrationResult> result;
    std::optional<QString> refusal;
    bool failed = false;
    try {
        if (id)
            result = co_await repository_.update(*id, std::move(input));
        else
            result = co_await repository_.create(std::move(input));
    } catch (const ApiException &error) {
        refusal = error.message;
    } catch (...) {
        failed = true;
    }
    input = {};
    if (!self || disposed_)
        co_return false;

    if (result) {
        if (result->integration) {
            if (id) {
                replace(*result->integration);
            } else {
                QList<IntegrationRecord> next = items_;
                next.append(*result->integration);
                items_ = std::move(next);
            }
        } else {
            // Stored, but the answer did not say as what: the server's list tells.
            co_await reread();
            if (!self || disposed_)
                co_return false;
        }
        successMessage_ = result->message;
    } else if (refusal) {
        co_await reread();
        if (!self || disposed_)
            co_return false;
        errorMessage_ = *refusal;
    } else if (failed) {
        errorMessage_ = saveFailedText;
    }
    isSaving_ = false;
    if (id)
        busyIds_.remove(*id);
    notifyListeners();
    co_return result.has_value();
}

QCoro::Task<bool> IntegrationsController::operate(int id, Action action)
{
    if (disposed_ || busyIds_.contains(id))
        co_return false;
    busyIds_.insert(id);
    errorMessage_.reset();
    successMessage_.reset();
    notifyListeners();

    QPointer<IntegrationsController> self(this);
    std::optional<ActionResult> result;
    std::optional<QString> refusal;
    try {
        result = co_await action();
    } catch (const ApiException &error) {
        refusal = error.message;
    } catch (...) {
    }
    if (!self || disposed_)
        co_return false;

    if (result) {
        if (result->removesId) {
            QList<IntegrationRecord> next;
            for (const IntegrationRecord &item : items_) {
                if (item.id != id)
                    next.append(item);
            }
            items_ = std::move(next);
        } else if (result->record) {
            replace(*result->record);
        } else {
            co_await reread();
            if (!self || disposed_)
                co_return false;
        }
        successMessage_ = result->message;
    } else if (refusal) {
        co_await reread();
        if (!self || disposed_)
            co_return false;
        errorMessage_ = *refusal;
    } else {
        errorMessage_ = operationFailedText;
    }
    busyIds_.remove(id);
    notifyListeners();
    co_return result.has_value();
}

QCoro::Task<bool> IntegrationsController::deleteIntegration(int id)
{
    IntegrationsRepository *repository = &repository_;
    return operate(id, [repository, id]() -> QCoro::Task<ActionResult> {
        co_await repository->remove(id);
        co_return ActionResult{deletedText, std::nullopt, true};
    });
}

QCoro::Task<bool> IntegrationsController::testConnection(int id)
{
    IntegrationsRepository *repository = &repository_;
    return operate(id, [repository, id]() -> QCoro::Task<ActionResult> {
        IntegrationResult result = co_await repository->test(id);
        co_return ActionResult{result.message, result.integration, false};
    });
}

QCoro::Task<bool> IntegrationsController::approve(int id, QString chainCode)
{
    IntegrationsRepository *repository = &repository_;
    return operate(id, [repository, id, chainCode]() -> QCoro::Task<ActionResult> {
        IntegrationResult result = co_await repository->approve(id, chainCode);
        co_return ActionResult{result.message, result.integration, false};
    });
}

} // namespace velnora
