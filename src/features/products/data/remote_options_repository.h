/*
 * Defines an abstract way to read and change options, and an implementation that goes through the
 * API service and the session. Callers that hold the abstract type deal with neither tokens nor
 * HTTP. Saves return no record, so a caller that needs the stored state has to call list()
 * afterwards.
 */
#pragma once

#include "features/products/domain/catalog_records.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace velnora {

// Forward declarations are enough because only references are held here; the source file includes
// the full headers.
class AuthRepository;
class OptionsApiService;

// The option categories and options of the signed-in business.
class OptionsRepository {
public:
    // Lets an implementation be destroyed through a pointer to this interface.
    virtual ~OptionsRepository() = default;

    virtual QCoro::Task<OptionsSnapshot> list() = 0;
    // Without an id this creates an option; with one it changes that option.
    virtual QCoro::Task<void> saveOption(std::optional<qint64> id, qint64 categoryId, QString title, double price,
                                         bool isActive) = 0;
    // The id chooses between create and change in the same way as for saveOption.
    virtual QCoro::Task<void> saveCategory(std::optional<qint64> id, QString title, qint64 maxSelection,
                                           bool isActive) = 0;
    virtual QCoro::Task<void> deleteOption(qint64 id) = 0;
    virtual QCoro::Task<void> deleteCategory(qint64 id) = 0;
    virtual QCoro::Task<void> reorderOptions(QList<qint64> ids) = 0;
    virtual QCoro::Task<void> reorderCategories(QList<qint64> ids) = 0;
};

// Each operation takes the session's token first (no token: the 401 ApiException, nothing sent),
// then passes the service's result or failure through unchanged.
class RemoteOptionsRepository : public OptionsRepository {
public:
    // Neither argument is owned: both must outlive this object and its unfinished tasks.
    RemoteOptionsRepository(OptionsApiService &api, AuthRepository &auth) : api_(api), auth_(auth) {}

    QCoro::Task<OptionsSnapshot> list() override;
    QCoro::Task<void> saveOption(std::optional<qint64> id, qint64 categoryId, QString title, double price,
                                 bool isActive) override;
    QCoro::Task<void> saveCategory(std::optional<qint64> id, QString title, qint64 maxSelection,
                                   bool isActive) override;
    QCoro::Task<void> deleteOption(qint64 id) override;
    QCoro::Task<void> deleteCategory(qint64 id) override;
    QCoro::Task<void> reorderOptions(QList<qint64> ids) override;
    QCoro::Task<void> reorderCategories(QList<qint64> ids) override;

private:
    OptionsApiService &api_;
    AuthRepository &auth_;
};

} // namespace velnora
