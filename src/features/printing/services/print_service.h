#pragma once

#include "features/printing/domain/installed_printer.h"
#include "features/printing/domain/page_format.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>

namespace velnora {

// Asked by a direct print for the document laid out on the printer's page format; answers the PDF
// bytes or throws.
using PrintLayoutCallback = std::function<QCoro::Task<QByteArray>(PageFormat printerFormat)>;

// The computer's printers: list them and print a PDF directly (no dialog) to one of them.
class PrintService {
public:
    virtual ~PrintService() = default;

    // The installed printers; throws PrintServiceError when they cannot be listed.
    virtual QCoro::Task<QList<InstalledPrinter>> listPrinters() = 0;

    // Prints one document on the printer with address `printerUrl`. The job asks for `format` as its
    // page; the printer's resulting page format goes to `onLayout`, whose PDF is submitted. True when
    // the printer accepted the job, false when it refused or cancelled it; throws PrintServiceError
    // (with the callback's own text when the layout failed).
    virtual QCoro::Task<bool> directPrint(QString printerUrl, PrintLayoutCallback onLayout, QString jobName,
                                          PageFormat format) = 0;
};

} // namespace velnora
