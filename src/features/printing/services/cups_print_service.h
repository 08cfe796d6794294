#pragma once

#include "features/printing/services/print_service.h"

#include <chrono>
#include <optional>

namespace velnora {

// How long a listing of the printers may run, its connection included, before it is given up and
// fails with print_texts::timedOutText.
inline constexpr std::chrono::milliseconds printerListLimit{10000};

// The printing service over CUPS. A printer's address is its destination name ("queue" or
// "queue/instance"). Every CUPS call runs on a worker of a pool kept for them (never the global
// pool), each on a connection of its own. A listing is given up at printerListLimit; an aborted
// print ends its scheduler waits within a quarter second and has its job cancelled; a job the
// scheduler had completed by then can no longer be, and the print counts as printed.
class CupsPrintService : public PrintService {
public:
    // `server`: a CUPS server (host[:port] or socket path) instead of libcups's own choice
    // (CUPS_SERVER, client.conf, the local scheduler).
    explicit CupsPrintService(std::optional<QString> server = std::nullopt);

    QCoro::Task<QList<InstalledPrinter>> listPrinters() override;
    QCoro::Task<bool> directPrint(QString printerUrl, PrintLayoutCallback onLayout, QString jobName,
                                  PageFormat format, std::shared_ptr<PrintAbort> abort) override;

private:
    std::optional<QString> server_;
};

} // namespace velnora
