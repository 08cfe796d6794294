/*
 * Forwards option and option category work to the service once a session token is at hand. The two
 * kinds have matching save, delete and reorder operations, while a single list() fetches both
 * together. The token is asked for in every operation and not kept here.
 */
#include "features/products/data/remote_options_repository.h"

#include "features/auth/data/auth_repository.h"
#include "features/products/data/options_api_service.h"

namespace velnora {

QCoro::Task<OptionsSnapshot> RemoteOptionsRepository::list()
{
    const QString token = co_await requireAccessToken(auth_);
    co_return co_await api_.list(token);
}

// id is passed on as it came: none makes the service create an option, a value such as 12 makes it
// change option 12. The task yields nothing, so the id of a new option has to come from a later
// list().
QCoro::Task<void> RemoteOptionsRepository::saveOption(std::optional<qint64> id, qint64 categoryId, QString title,
                                                      double price, bool isActive)
{
    const QString token = co_await requireAccessToken(auth_);
    co_await api_.saveOption(id, categoryId, title, price, isActive, token);
}

QCoro::Task<void> RemoteOptionsRepository::saveCategory(std::optional<qint64> id, QString title, qint64 maxSelection,
                                                        bool isActive)
{
    const QString token = co_await requireAccessToken(auth_);
    co_await api_.saveCategory(id, title, maxSelection, isActive, token);
}

QCoro::Task<void> RemoteOptionsRepository::deleteOption(qint64 id)
{
    const QString token = co_await requireAccessToken(auth_);
    co_await api_.deleteOption(id, token);
}

QCoro::Task<void> RemoteOptionsRepository::deleteCategory(qint64 id)
{
    const QString token = co_await requireAccessToken(auth_);
    co_await api_.deleteCategory(id, token);
}

// ids is a by-value parameter because it must survive the wait for the token.
QCoro::Task<void> RemoteOptionsRepository::reorderOptions(QList<qint64> ids)
{
    const QString token = co_await requireAccessToken(auth_);
    co_await api_.reorderOptions(ids, token);
}

QCoro::Task<void> RemoteOptionsRepository::reorderCategories(QList<qint64> ids)
{
    const QString token = co_await requireAccessToken(auth_);
    co_await api_.reorderCategories(ids, token);
}

} // namespace velnora
