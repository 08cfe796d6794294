#pragma once

#include "core/change_notifier.h"
#include "features/tables/domain/table_report.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace velnora {

class OfflineFirstTicketsRepository;

// The table sales report of one period. Reads may overlap: each completion ends `loading`, but
// only the read asked for last puts its report or error in place.
class TableReportsController : public ChangeNotifier {
    Q_OBJECT
public:
    static inline const QString defaultFilter = QStringLiteral("last_7");
    static inline const QString loadFailedText = QStringLiteral("Rapor verileri alınamadı.");

    explicit TableReportsController(OfflineFirstTicketsRepository &repository, QObject *parent = nullptr);

    // Never throws; the report stays as it was on failure.
    QCoro::Task<void> load(QString filter = defaultFilter, std::optional<QString> startDate = std::nullopt,
                           std::optional<QString> endDate = std::nullopt);
    // Late completions after it change nothing and notify nobody.
    void dispose();

    bool isLoading() const { return loading_; }
    const std::optional<QString> &error() const { return error_; }
    const std::optional<TableReport> &report() const { return report_; }

private:
    OfflineFirstTicketsRepository &repository_;
    bool loading_ = false;
    std::optional<QString> error_;
    std::optional<TableReport> report_;
    quint64 lastRead_ = 0;
    bool disposed_ = false;
};

} // namespace velnora
