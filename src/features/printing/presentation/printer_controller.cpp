#include "features/printing/presentation/printer_controller.h"

#include "core/async/exit_work.h"
#include "core/async/fire_and_forget.h"
#include "features/printing/domain/print_errors.h"
#include "features/printing/domain/receipt_sources.h"
#include "features/printing/services/receipt_pdf_builder.h"

#include <QCoroSignal>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace velnora {

using namespace Qt::StringLiterals;

// A print in flight at the end of a run is waited for: its limit and its abort's, with the ledger
// entry and the printed call after it.
static_assert(printSubmissionLimit + printAbortLimit + std::chrono::seconds(10) <= ExitWork::drainLimit);

namespace {

const QString onePageText = u"Fiş tek sayfaya hazırlanamadı."_s;
using print_texts::timedOutText;

// The copy being sent and the print's time limits, shared by the print procedure, its timers and
// the copy's direct print. Past the print's limit the copy on its way is aborted, and its answer
// is still taken until the abort has had its own limit: the procedure goes on with whichever of
// the answer and that limit comes first.
class SubmissionWatch : public QObject, public std::enable_shared_from_this<SubmissionWatch> {
    Q_OBJECT
public:
    SubmissionWatch(Clock &clock, std::chrono::milliseconds abortLimit) : clock_(clock), abortLimit_(abortLimit) {}

    bool expired = false;               // the print's limit has passed
    bool givenUp = false;               // ...and the copy's abort has not ended within its own
    int copy = -1;                      // the copy being sent
    std::shared_ptr<PrintAbort> abort;  // its abort
    bool answered = false;              // its direct print has ended...
    bool accepted = false;              // ...with this answer
    std::exception_ptr failure;         // ...or this failure

    void startCopy(int index)
    {
        copy = index;
        abort = std::make_shared<PrintAbort>();
        answered = false;
        accepted = false;
        failure = nullptr;
    }
    // The limit has passed: a copy still on its way is aborted.
    void expire()
    {
        if (expired)
            return;
        expired = true;
        if (abort && !answered) {
            abortTimer_ = clock_.startOneShot(abortLimit_, [watching = weak_from_this()] {
                if (const std::shared_ptr<SubmissionWatch> watched = watching.lock())
                    watched->giveUp();
            });
            abort->request(); // a service may end at once
        }
        emit changed();
    }
    void answer(int index, bool printed, std::exception_ptr error)
    {
        if (givenUp || index != copy || answered)
            return; // given up for good: a later answer changes nothing
        answered = true;
        accepted = printed;
        failure = error;
        abortTimer_.reset();
        emit changed();
    }
    // The print has ended: no limit of it runs on.
    void close()
    {
        givenUp = true;
        abortTimer_.reset();
    }

signals:
    void changed();

private:
    void giveUp()
    {
        givenUp = true;
        emit changed();
    }

    Clock &clock_;
    const std::chrono::milliseconds abortLimit_;
    std::unique_ptr<ClockTimer> abortTimer_;
};

// One copy's direct print, reporting its end to `watch`. It may outlive the print that gave it up:
// it holds what it uses, and it is work the process finishes before it ends, so the cancel of a
// given-up job reaches the printer.
QCoro::Task<void> sendCopy(PrintService &service, QString address, PrintLayoutCallback callback, QString jobName,
                           PageFormat format, std::shared_ptr<SubmissionWatch> watch, int copy)
{
    const ExitWork::Token sending = ExitWork::instance().hold(u"receipt copy on its way to the printer"_s);
    bool accepted = false;
    std::exception_ptr failure;
    try {
        std::shared_ptr<PrintAbort> abort = watch->abort;
        accepted = co_await service.directPrint(std::move(address), std::move(callback), std::move(jobName), format,
                                                std::move(abort));
    } catch (...) {
        failure = std::current_exception();
    }
    watch->answer(copy, accepted, failure);
}

// Prints one copy's document again on the printer's page format. A failure is kept in `failure`
// too, so a copy whose layout failed never counts as printed, whatever the service answers.
QCoro::Task<QByteArray> layoutForPrinter(std::function<QCoro::Task<ReceiptPdfJob>(PrinterSettings, std::optional<PageFormat>)> build,
                                         PrinterSettings settings, PageFormat printerFormat, int fittedLengthMm,
                                         std::shared_ptr<std::optional<QString>> failure)
{
    try {
        ReceiptPdfJob job = co_await build(settings, printerFormat);
        if (job.pageCount != 1) {
            throw ReceiptStateError(u"Yazıcı sürücüsü "_s + QString::number(fittedLengthMm)
                                    + u" mm uzunluğundaki tek parça fişi desteklemiyor."_s);
        }
        co_return job.bytes;
    } catch (...) {
        *failure = printFailureText(std::current_exception());
        throw;
    }
}

QString currentDateText(const QDateTime &now) { return now.toString(u"dd.MM.yyyy HH:mm"_s); }

} // namespace

PrinterController::PrinterController(PrintService &printService, PrinterControllerOptions options, QObject *parent)
    : ChangeNotifier(parent), printService_(printService), clock_(options.clock ? *options.clock : Clock::system()),
      submissionLimit_(options.submissionLimit), abortLimit_(options.abortLimit)
{
}

void PrinterController::notify()
{
    if (!disposed_)
        notifyListeners();
}

void PrinterController::dispose()
{
    disposed_ = true;
    emit initializeEnded(); // a print waiting for it gives up
}

QCoro::Task<void> PrinterController::initialize()
{
    QPointer<PrinterController> self(this);
    loading_ = true;
    initializing_ = true;
    notify();
    PrinterSettings loaded = co_await store_.load();
    if (!self)
        co_return;
    settings_ = loaded;
    co_await refreshPrinters(true);
    if (!self)
        co_return;
    loading_ = false;
    initializing_ = false;
    notify();
    emit initializeEnded();
}

QCoro::Task<void> PrinterController::untilInitialized()
{
    while (initializing_ && !disposed_)
        co_await qCoro(this, &PrinterController::initializeEnded);
}

QCoro::Task<void> PrinterController::refreshPrinters(bool initial)
{
    QPointer<PrinterController> self(this);
    if (!initial) {
        ++userListings_;
        refreshing_ = true;
        lastError_.reset();
        notify();
    }
    QList<InstalledPrinter> listed;
    std::optional<QString> failure;
    try {
        listed = co_await printService_.listPrinters();
    } catch (...) {
        failure = printFailureText(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure) {
        lastError_ = u"Bilgisayara bağlı yazıcılar alınamadı: "_s + *failure;
        printers_.clear();
    } else {
        std::stable_sort(listed.begin(), listed.end(), [](const InstalledPrinter &a, const InstalledPrinter &b) {
            if (a.isDefault != b.isDefault)
                return a.isDefault;
            return a.name.toLower() < b.name.toLower();
        });
        printers_ = listed;
    }
    // Listings may overlap (the page's refresh beside a click on its button, the first listing):
    // the list stays busy until the last user refresh has ended.
    if (!initial) {
        refreshing_ = --userListings_ > 0;
        notify();
    }
}

std::optional<QString> PrinterController::effectivePrinter(const std::optional<QString> &stored) const
{
    if (stored) {
        for (const InstalledPrinter &printer : printers_) {
            if (printer.url == *stored)
                return stored;
        }
    }
    for (const InstalledPrinter &printer : printers_) {
        if (printer.isDefault)
            return printer.url;
    }
    for (const InstalledPrinter &printer : printers_) {
        if (printer.isAvailable)
            return printer.url;
    }
    return std::nullopt;
}

std::optional<QString> PrinterController::effectiveTablePrinterUrl() const
{
    return effectivePrinter(settings_.tablePrinterUrl());
}

std::optional<QString> PrinterController::effectiveOnlinePrinterUrl() const
{
    return effectivePrinter(settings_.onlinePrinterUrl());
}

ReceiptLine PrinterController::orderReceiptLine(const OrderPreviewItem &item)
{
    return receipt_sources::orderReceiptLine(item);
}

QCoro::Task<bool> PrinterController::printIncomingOrder(OrderPreview order)
{
    if (initializing_) {
        // Printed with the stored settings on a listed printer: the listing's limit bounds the wait.
        QPointer<PrinterController> self(this);
        co_await untilInitialized();
        if (!self || disposed_)
            co_return false;
    }
    if (order.platformCode == receipt_sources::tableQrPlatformCode) {
        TableReceiptData data = receipt_sources::tableReceiptFromOrder(order, settings_);
        const bool printed = co_await printTable(std::move(data));
        co_return printed;
    }
    const bool printed = co_await printOnlineOrder(std::move(order));
    co_return printed;
}

QCoro::Task<bool> PrinterController::printOnlineOrder(OrderPreview order)
{
    OnlineReceiptData data = receipt_sources::onlineReceiptFromOrder(order, settings_);
    const bool printed = co_await printOnline(std::move(data));
    co_return printed;
}

QCoro::Task<bool> PrinterController::printTableSnapshot(TicketSnapshot snapshot)
{
    if (!snapshot.order || snapshot.items.isEmpty()) {
        lastError_ = u"Yazdırılacak açık adisyon bulunamadı."_s;
        notify();
        co_return false;
    }
    TableReceiptData data = receipt_sources::tableReceiptFromSnapshot(snapshot, settings_);
    const bool printed = co_await printTable(std::move(data));
    co_return printed;
}

QCoro::Task<bool> PrinterController::printTableReceipt(TicketReceipt receipt)
{
    TableReceiptData data = receipt_sources::tableReceiptFromClosedTicket(receipt, settings_);
    const bool printed = co_await printTable(std::move(data));
    co_return printed;
}

TableReceiptData PrinterController::tableTestReceipt(const PrinterSettings &settings, const QDateTime &now)
{
    TableReceiptData data;
    data.businessName = settings.businessName();
    data.tableName = u"MASA 5"_s;
    data.orderCode = u"MS-TEST-001"_s;
    data.dateText = currentDateText(now);
    data.note = u"Test masa adisyonu"_s;
    data.lines = {
        ReceiptLine{u"Double Waffle"_s, 1, 450.0, u"Standart"_s, {u"Beyaz Çikolata"_s, u"Çilek"_s, u"Muz"_s}, {}},
        ReceiptLine{u"Ev Yapımı Limonata"_s, 2, 220.0, {}, {}, {}},
    };
    data.subtotal = 670.0;
    data.total = 650.0;
    return data;
}

OnlineReceiptData PrinterController::onlineTestReceipt(const PrinterSettings &settings, const QDateTime &now)
{
    OnlineReceiptData data;
    data.businessName = settings.businessName();
    data.platformName = u"Trendyol Yemek"_s;
    data.platformCode = u"trendyol"_s;
    data.orderCode = u"T9K4"_s;
    data.orderNumber = u"10482"_s;
    data.dateText = currentDateText(now);
    data.customerName = u"Test Müşteri"_s;
    data.phone = u"0555 555 55 55"_s;
    data.note = u"Zili çalmayın, geldiğinizde arayın."_s;
    data.deliveryText = u"Platform kuryesi"_s;
    data.lines = {
        ReceiptLine{u"Double Waffle"_s, 1, 450.0, {}, {u"Beyaz Çikolata"_s, u"Çilek"_s, u"Muz"_s}, {}},
        ReceiptLine{u"Çilekli Magnolia"_s, 1, 190.0, {}, {}, {}},
    };
    data.total = 640.0;
    return data;
}

QCoro::Task<bool> PrinterController::printTableTest()
{
    TableReceiptData data = tableTestReceipt(settings_, QDateTime::currentDateTime());
    const bool printed = co_await printTable(std::move(data));
    co_return printed;
}

QCoro::Task<bool> PrinterController::printOnlineTest()
{
    OnlineReceiptData data = onlineTestReceipt(settings_, QDateTime::currentDateTime());
    const bool printed = co_await printOnline(std::move(data));
    co_return printed;
}

QCoro::Task<bool> PrinterController::printTable(TableReceiptData data)
{
    const QString jobName = data.orderCode + u".pdf"_s;
    const std::optional<QString> printer = effectiveTablePrinterUrl();
    const int copies = settings_.tableCopies();
    BuildStep build = [data = std::move(data)](PrinterSettings settings, std::optional<PageFormat> format) {
        return ReceiptPdfBuilder::tableJob(data, std::move(settings), format);
    };
    const bool printed = co_await print(std::move(build), copies, jobName, printer);
    co_return printed;
}

QCoro::Task<bool> PrinterController::printOnline(OnlineReceiptData data)
{
    const QString jobName = u"online-"_s + data.orderCode + u".pdf"_s;
    const std::optional<QString> printer = effectiveOnlinePrinterUrl();
    const int copies = settings_.onlineCopies();
    BuildStep build = [data = std::move(data)](PrinterSettings settings, std::optional<PageFormat> format) {
        return ReceiptPdfBuilder::onlineJob(data, std::move(settings), format);
    };
    const bool printed = co_await print(std::move(build), copies, jobName, printer);
    co_return printed;
}

QCoro::Task<bool> PrinterController::print(BuildStep build, int copies, QString jobName,
                                           std::optional<QString> printerUrl)
{
    if (printing_)
        co_return false;
    QPointer<PrinterController> self(this);
    printing_ = true;
    lastError_.reset();
    notify();
    const PrinterSettings settings = settings_;

    const InstalledPrinter *printer = nullptr;
    if (printerUrl) {
        for (const InstalledPrinter &candidate : printers_) {
            if (candidate.url == *printerUrl) {
                printer = &candidate;
                break;
            }
        }
    }
    if (!printer) {
        lastError_ = printers_.isEmpty() ? u"Bilgisayarda kullanılabilir yazıcı bulunamadı."_s
                                         : u"Bu fiş türü için Yazıcı Ayarları sayfasından bir yazıcı seçin."_s;
        endPrint();
        co_return false;
    }
    const QString address = printer->url;

    // One limit for the whole print, every copy together; past it, the copy on its way has the
    // abort's limit to end.
    auto watch = std::make_shared<SubmissionWatch>(clock_, abortLimit_);
    const std::unique_ptr<ClockTimer> limit =
        clock_.startOneShot(submissionLimit_, [expiring = std::weak_ptr<SubmissionWatch>(watch)] {
            if (const std::shared_ptr<SubmissionWatch> watched = expiring.lock())
                watched->expire();
        });

    bool allAccepted = true;
    std::optional<QString> failure;
    try {
        const ReceiptPdfJob job = co_await build(settings, std::nullopt);
        if (!self)
            co_return false;
        if (job.pageCount != 1)
            throw ReceiptStateError(onePageText);
        const int fittedLengthMm = int(std::floor(pointsToMillimetres(job.format.height) + 0.5));
        for (int copy = 0; copy < copies; ++copy) {
            if (watch->expired)
                throw PrintServiceError(timedOutText);
            auto layoutFailure = std::make_shared<std::optional<QString>>();
            PrintLayoutCallback callback = [build, settings, fittedLengthMm, layoutFailure](PageFormat printerFormat) {
                return layoutForPrinter(build, settings, printerFormat, fittedLengthMm, layoutFailure);
            };
            watch->startCopy(copy);
            fireAndForget(sendCopy(printService_, address, std::move(callback), jobName, job.format, watch, copy),
                          "receipt copy");
            while (!watch->answered && !watch->givenUp)
                co_await qCoro(watch.get(), &SubmissionWatch::changed);
            if (!self)
                co_return false;
            if (!watch->answered)
                throw PrintServiceError(timedOutText); // its abort did not end in time
            if (*layoutFailure)
                throw PrintServiceError(**layoutFailure); // a copy without its document is no print
            if (watch->expired) {
                // Given up on its way: only a job that had come out (it could not be cancelled) is
                // a print; no copy follows it.
                if (watch->failure || !watch->accepted)
                    throw PrintServiceError(timedOutText);
                break;
            }
            if (watch->failure)
                std::rethrow_exception(watch->failure);
            if (!watch->accepted)
                allAccepted = false;
        }
    } catch (...) {
        failure = u"Fiş yazdırılamadı: "_s + printFailureText(std::current_exception());
    }
    watch->close();
    if (!self)
        co_return false;
    if (failure) {
        lastError_ = failure;
        endPrint();
        co_return false;
    }
    if (!allAccepted)
        lastError_ = u"Yazdırma işlemi yazıcı tarafından iptal edildi."_s;
    endPrint();
    co_return allAccepted;
}

void PrinterController::endPrint()
{
    printing_ = false;
    notify();
    // Queued: whoever waits for the end resumes once this print's steps have returned.
    QMetaObject::invokeMethod(this, &PrinterController::printEnded, Qt::QueuedConnection);
}

QCoro::Task<void> PrinterController::finishPrint()
{
    while (printing_)
        co_await qCoro(this, &PrinterController::printEnded);
}

QCoro::Task<bool> PrinterController::save(PrinterSettings settings)
{
    QPointer<PrinterController> self(this);
    saving_ = true;
    lastError_.reset();
    notify();
    const QString trimmed = settings.businessName().trimmed();
    PrinterSettingsChanges changes;
    changes.businessName = trimmed.isEmpty() ? u"VELNORA"_s : trimmed;
    settings_ = settings.copyWith(changes);
    std::optional<QString> failure;
    try {
        co_await store_.save(settings_);
    } catch (...) {
        failure = printFailureText(std::current_exception());
    }
    if (!self)
        co_return false;
    saving_ = false;
    if (failure) {
        lastError_ = u"Yazıcı ayarları kaydedilemedi: "_s + *failure;
        notify();
        co_return false;
    }
    notify();
    co_return true;
}

} // namespace velnora

#include "printer_controller.moc"
