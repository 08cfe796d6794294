#pragma once

#include "features/printing/domain/page_format.h"
#include "features/printing/domain/printer_settings.h"
#include "features/printing/domain/receipt_data.h"
#include "features/printing/domain/receipt_pdf_job.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace velnora {

// Lays a receipt out as a PDF document of one page, as wide as the paper and as long as the
// content needs. Holds no state but the receipt assets, loaded once per process.
class ReceiptPdfBuilder {
public:
    static constexpr double maximumLengthMm = 3000;
    static constexpr int halvingSteps = 8;
    static constexpr double finalAllowanceMm = 4;

    // The paper of the settings: its width and starting height, no margins.
    static PageFormat pageFormat(const PrinterSettings &settings);
    // The format a receipt is laid out on; throws ReceiptStateError for an unusable format.
    static PageFormat layoutFormat(const PrinterSettings &settings, const std::optional<PageFormat> &printerFormat);

    static QCoro::Task<ReceiptPdfJob> tableJob(TableReceiptData data, PrinterSettings settings,
                                               std::optional<PageFormat> printerFormat = std::nullopt);
    static QCoro::Task<ReceiptPdfJob> onlineJob(OnlineReceiptData data, PrinterSettings settings,
                                                std::optional<PageFormat> printerFormat = std::nullopt);

    // The length search on `format` (no printer format): `pageCountAt` gives the pages a rendering
    // at a height uses. Returns the final height in points; throws past the maximum length.
    static double fittedHeight(const PageFormat &format, const std::function<int(double height)> &pageCountAt);

    // Money as receipts print it: "12.50 TL", "-3.00 TL", no thousands separator.
    static QString money(double amount);

    // Pages a receipt uses on `format`, measured without writing a document (loads the assets).
    static QCoro::Task<int> tablePageCount(TableReceiptData data, PrinterSettings settings, PageFormat format);
    static QCoro::Task<int> onlinePageCount(OnlineReceiptData data, PrinterSettings settings, PageFormat format);
};

} // namespace velnora
