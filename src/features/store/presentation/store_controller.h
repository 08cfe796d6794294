#pragma once

#include "core/list_feature_controller.h"
#include "features/store/domain/store_platform.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace velnora {

class StoreRepository;

// The business's stores for the store page: loads them and changes one store's status at a time.
class StoreController : public ListFeatureController {
    Q_OBJECT
public:
    static inline const QString loadFailedText = QStringLiteral("Mağaza durumları alınamadı.");
    static inline const QString updateFailedText = QStringLiteral("Mağaza durumu güncellenemedi.");

    explicit StoreController(StoreRepository &repository, QObject *parent = nullptr);

    // Always fetches again; overlapping loads are allowed and the last to end decides.
    QCoro::Task<void> load(bool force = false) override;

    // False at once while a change of the same store runs; nothing is queued.
    QCoro::Task<bool> updateStatus(int storeId, QString status, std::optional<int> busyMinutes = std::nullopt);
    bool isUpdating(int storeId) const { return updatingIds_.contains(storeId); }

    const QList<StorePlatform> &platforms() const { return platforms_; }

private:
    StoreRepository &repository_;
    QList<StorePlatform> platforms_;
    QSet<int> updatingIds_;
};

} // namespace velnora
