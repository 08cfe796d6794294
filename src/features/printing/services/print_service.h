#pragma once

#include "features/printing/domain/installed_printer.h"
#include "features/printing/domain/page_format.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace velnora {

// Asked by a direct print for the document laid out on the printer's page format; answers the PDF
// bytes or throws.
using PrintLayoutCallback = std::function<QCoro::Task<QByteArray>(PageFormat printerFormat)>;

// How the caller of a direct print gives it up (past its time limit): the service stops the
// submission where it stands and cancels a job it has created, so nothing of it comes out
// afterwards; a job that had come out already is reported as printed. Used on the UI thread only.
class PrintAbort {
public:
    bool isRequested() const { return requested_; }
    // `stop` runs once: when the abort is requested, or at once when it already was.
    void onRequest(std::function<void()> stop)
    {
        if (requested_)
            stop();
        else
            stops_.push_back(std::move(stop));
    }
    void request()
    {
        if (requested_)
            return;
        requested_ = true;
        std::vector<std::function<void()>> stops;
        stops.swap(stops_);
        for (const std::function<void()> &stop : stops)
            stop();
    }

private:
    bool requested_ = false;
    std::vector<std::function<void()>> stops_;
};

// The longest a direct print takes to end once its abort was requested: its waits on the printer
// end, and a job it had created is cancelled, with the printer's answer to the cancel read. Its
// caller waits for that outcome no longer.
inline constexpr std::chrono::milliseconds printAbortLimit{7000};

// The computer's printers: list them and print a PDF directly (no dialog) to one of them.
class PrintService {
public:
    virtual ~PrintService() = default;

    // The installed printers; throws PrintServiceError when they cannot be listed.
    virtual QCoro::Task<QList<InstalledPrinter>> listPrinters() = 0;

    // Prints one document on the printer with address `printerUrl`. The job asks for `format` as its
    // page; the printer's resulting page format goes to `onLayout`, whose PDF is submitted. True when
    // the printer accepted the job, false when it refused or cancelled it; throws PrintServiceError
    // (with the callback's own text when the layout failed). `abort` (may be null) gives it up: the
    // print then ends within printAbortLimit, with true when its job had already come out (it
    // could no longer be cancelled), and otherwise with a failure.
    virtual QCoro::Task<bool> directPrint(QString printerUrl, PrintLayoutCallback onLayout, QString jobName,
                                          PageFormat format, std::shared_ptr<PrintAbort> abort) = 0;
};

} // namespace velnora
