#pragma once

#include "core/async/clock.h"
#include "core/change_notifier.h"
#include "features/orders/domain/order_preview.h"
#include "features/printing/data/printer_settings_store.h"
#include "features/printing/domain/installed_printer.h"
#include "features/printing/domain/printer_settings.h"
#include "features/printing/domain/receipt_data.h"
#include "features/printing/domain/receipt_pdf_job.h"
#include "features/printing/services/print_service.h"
#include "features/tables/domain/ticket_models.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>

#include <chrono>
#include <functional>
#include <optional>

namespace velnora {

// The longest a print may take, all its copies together, from its first document on: past it the
// copy on its way is given up (aborted, its job cancelled) and the print ends once the abort has
// (printAbortLimit at most). It fails, unless the job had come out before it could be cancelled:
// then it is printed. Work waiting for a print in flight (a sign-out, the exit) waits no longer.
inline constexpr std::chrono::milliseconds printSubmissionLimit{15000};

struct PrinterControllerOptions {
    Clock *clock = nullptr; // not owned, outlives the controller; the system clock when none
    std::chrono::milliseconds submissionLimit = printSubmissionLimit;
    std::chrono::milliseconds abortLimit = printAbortLimit;
};

// The one place through which the panel prints: settings, printer list, printer choice, and the
// single-flight print of receipts, one direct print per copy.
class PrinterController : public ChangeNotifier {
    Q_OBJECT
public:
    explicit PrinterController(PrintService &printService, PrinterControllerOptions options = {},
                               QObject *parent = nullptr);

    const PrinterSettings &settings() const { return settings_; }
    const QList<InstalledPrinter> &printers() const { return printers_; }
    bool loading() const { return loading_; }
    bool refreshing() const { return refreshing_; }
    bool saving() const { return saving_; }
    bool printing() const { return printing_; }
    const std::optional<QString> &lastError() const { return lastError_; }

    // Loads the settings and lists the printers. An incoming order's print started meanwhile
    // waits for its end.
    QCoro::Task<void> initialize();
    QCoro::Task<void> refreshPrinters(bool initial = false);

    std::optional<QString> effectiveTablePrinterUrl() const;
    std::optional<QString> effectiveOnlinePrinterUrl() const;

    // A "masa_qr" order as a table receipt, every other order as an online-order receipt. Before
    // `initialize` has ended it waits for it; disposed meanwhile, it prints nothing (false).
    QCoro::Task<bool> printIncomingOrder(OrderPreview order);
    QCoro::Task<bool> printOnlineOrder(OrderPreview order);
    QCoro::Task<bool> printTableSnapshot(TicketSnapshot snapshot);
    QCoro::Task<bool> printTableReceipt(TicketReceipt receipt);
    QCoro::Task<bool> printTableTest();
    QCoro::Task<bool> printOnlineTest();

    QCoro::Task<bool> save(PrinterSettings settings);

    // Late completions after disposal change nothing and notify nobody. A print in flight still
    // ends as it would have.
    void dispose();
    // Ends once no print runs, after the print's own steps have returned.
    QCoro::Task<void> finishPrint();

    static ReceiptLine orderReceiptLine(const OrderPreviewItem &item);
    // The fixed test samples, dated `now` (local time, "dd.MM.yyyy HH:mm").
    static TableReceiptData tableTestReceipt(const PrinterSettings &settings, const QDateTime &now);
    static OnlineReceiptData onlineTestReceipt(const PrinterSettings &settings, const QDateTime &now);

signals:
    // `initialize` has ended, or the controller was disposed.
    void initializeEnded();
    // A print has ended (queued after its end).
    void printEnded();

private:
    using BuildStep = std::function<QCoro::Task<ReceiptPdfJob>(PrinterSettings, std::optional<PageFormat>)>;

    QCoro::Task<bool> printTable(TableReceiptData data);
    QCoro::Task<bool> printOnline(OnlineReceiptData data);
    QCoro::Task<bool> print(BuildStep build, int copies, QString jobName, std::optional<QString> printerUrl);
    std::optional<QString> effectivePrinter(const std::optional<QString> &stored) const;
    QCoro::Task<void> untilInitialized();
    void notify();
    void endPrint();

    PrintService &printService_;
    Clock &clock_;
    const std::chrono::milliseconds submissionLimit_;
    const std::chrono::milliseconds abortLimit_;
    PrinterSettingsStore store_;
    PrinterSettings settings_ = PrinterSettings::defaults();
    QList<InstalledPrinter> printers_;
    bool loading_ = true;
    bool initializing_ = false; // an `initialize` runs
    bool refreshing_ = false;
    int userListings_ = 0; // user refreshes in flight
    bool saving_ = false;
    bool printing_ = false;
    bool disposed_ = false;
    std::optional<QString> lastError_;
};

} // namespace velnora
