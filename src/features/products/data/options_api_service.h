#pragma once

#include "features/products/domain/catalog_records.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace velnora {

class ApiClient;

// Option categories and options. A save without an id creates (POST), with one changes (PUT);
// the answers of saves, deletes and reorders are not read.
class OptionsApiService {
public:
    explicit OptionsApiService(ApiClient &client) : client_(client) {}

    QCoro::Task<OptionsSnapshot> list(QString token);
    QCoro::Task<void> saveOption(std::optional<qint64> id, qint64 categoryId, QString title, double price,
                                 bool isActive, QString token);
    QCoro::Task<void> saveCategory(std::optional<qint64> id, QString title, qint64 maxSelection, bool isActive,
                                   QString token);
    QCoro::Task<void> deleteOption(qint64 id, QString token);
    QCoro::Task<void> deleteCategory(qint64 id, QString token);
    QCoro::Task<void> reorderOptions(QList<qint64> ids, QString token);
    QCoro::Task<void> reorderCategories(QList<qint64> ids, QString token);

private:
    QCoro::Task<void> save(QString collection, std::optional<qint64> id, OrderedJson body, QString token);

    ApiClient &client_;
};

} // namespace velnora
