#pragma once

#include "core/list_feature_controller.h"
#include "features/integrations/domain/integration_record.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace velnora {

class IntegrationsRepository;

// The business's integration list for the integrations page, and every change to it.
// No operation throws: failures end in the error message and a false result.
class IntegrationsController : public ListFeatureController {
    Q_OBJECT
public:
    static inline const QString loadFailedText = QStringLiteral("Entegrasyonlar alınamadı.");
    static inline const QString saveFailedText = QStringLiteral("Entegrasyon kaydedilemedi.");
    static inline const QString operationFailedText = QStringLiteral("Entegrasyon işlemi tamamlanamadı.");
    static inline const QString deletedText = QStringLiteral("Entegrasyon silindi.");

    explicit IntegrationsController(IntegrationsRepository &repository, QObject *parent = nullptr);

    // Always fetches again, even while another load runs.
    QCoro::Task<void> load(bool force = false) override;

    // No id: a create (single-flight); with an id: an update of that integration.
    QCoro::Task<bool> save(IntegrationInput input, std::optional<int> id = std::nullopt);
    QCoro::Task<bool> deleteIntegration(int id);
    // True when the server answered; the record's flags tell whether the connection works.
    QCoro::Task<bool> testConnection(int id);
    QCoro::Task<bool> approve(int id, QString chainCode);

    const QList<IntegrationRecord> &items() const { return items_; }
    bool isSaving() const { return isSaving_; }
    const std::optional<QString> &successMessage() const { return successMessage_; }

private:
    enum class Outcome { done, refused, failed };
    // What an action leaves: the success message and, when the server sent one, the record.
    struct ActionResult {
        QString message;
        std::optional<IntegrationRecord> record;
        bool removesId = false;
    };
    using Action = std::function<QCoro::Task<ActionResult>()>;

    QCoro::Task<bool> operate(int id, Action action);
    // Reads the list again after a refused or unreadable change; a failure is ignored.
    QCoro::Task<void> reread();
    void replace(const IntegrationRecord &record);
    bool alive() const { return !disposed_; }

    IntegrationsRepository &repository_;
    QSet<int> busyIds_;
    QList<IntegrationRecord> items_;
    bool isSaving_ = false;
    std::optional<QString> successMessage_;
};

} // namespace velnora
