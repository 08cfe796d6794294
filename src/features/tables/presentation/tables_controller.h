#pragma once

#include "core/change_notifier.h"
#include "features/tables/domain/restaurant_table.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velnora {

class OfflineFirstTablesRepository;

enum class TablesLoadStatus { initial, loading, loaded, error };

// The table list the table pages show, and its changes, one at a time.
class TablesController : public ChangeNotifier {
    Q_OBJECT
public:
    static inline const QString loadFailedText = QStringLiteral("Masalar alınamadı.");
    static inline const QString mutationFailedText = QStringLiteral("Masa işlemi tamamlanamadı.");

    explicit TablesController(OfflineFirstTablesRepository &repository, QObject *parent = nullptr);

    // Without force it returns at once while loading or loaded. Never throws.
    virtual QCoro::Task<void> load(bool force = false);
    // Each is refused (false, nobody notified) while another change runs; true when the change
    // and the reload after it succeeded.
    QCoro::Task<bool> save(qint64 capacity, std::optional<qint64> id, QString name);
    QCoro::Task<bool> remove(qint64 id);
    QCoro::Task<bool> reorder(QList<qint64> ids);
    // Late completions after it change nothing.
    virtual void dispose();

    TablesLoadStatus status() const { return status_; }
    virtual QList<RestaurantTable> tables() const { return tables_; }
    bool isSaving() const { return isSaving_; }
    const std::optional<QString> &errorMessage() const { return errorMessage_; }

protected:
    TablesController() = default; // fakes that override the virtual members

private:
    QCoro::Task<bool> mutate(std::function<QCoro::Task<void>()> operation);

    OfflineFirstTablesRepository *repository_ = nullptr;
    TablesLoadStatus status_ = TablesLoadStatus::initial;
    QList<RestaurantTable> tables_;
    bool isSaving_ = false;
    std::optional<QString> errorMessage_;
    bool disposed_ = false;
};

} // namespace velnora
