#pragma once

// Printing on the test cupsd (scripts/with-test-services.sh) with a copy of what is sent.

#include "features/printing/services/cups_print_service.h"
#include "features/printing/services/print_service.h"
#include "hold_points.h"

#include <QDir>
#include <QStringList>

namespace velnora::test {

// The real CUPS service, keeping a copy of every document it submits (the virtual printer's
// own output holds its text as outlines only).
class RecordingCups : public PrintService {
public:
    QList<QByteArray> documents;
    // Set: every direct print passes these points ("print <job name>") before it goes to CUPS.
    HoldPoints *holds = nullptr;

    QCoro::Task<QList<InstalledPrinter>> listPrinters() override { return cups_.listPrinters(); }
    QCoro::Task<bool> directPrint(QString printerUrl, PrintLayoutCallback onLayout, QString jobName,
                                  PageFormat format, std::shared_ptr<PrintAbort> abort) override
    {
        if (holds)
            co_await holds->pass(u"print "_qs + jobName);
        QList<QByteArray> *documents = &this->documents;
        PrintLayoutCallback recording = [onLayout, documents](PageFormat printerFormat) -> QCoro::Task<QByteArray> {
            QByteArray bytes = co_await onLayout(printerFormat);
            documents->append(bytes);
            co_return bytes;
        };
        const bool accepted = co_await cups_.directPrint(std::move(printerUrl), std::move(recording),
                                                         std::move(jobName), format, std::move(abort));
        co_return accepted;
    }

private:
    CupsPrintService cups_;
};

// The virtual printer's PDF files whose names hold `code`, the oldest first. The folder lives as
// long as the test services, so it may hold files of earlier tests.
inline QStringList virtualPrinterFiles(const QString &code)
{
    const QDir folder(qEnvironmentVariable("VELNORA_TEST_PDF_OUT"));
    QStringList found;
    for (const QString &name :
         folder.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time | QDir::Reversed)) {
        if (name.contains(code, Qt::CaseInsensitive))
            found << folder.filePath(name);
    }
    return found;
}

} // namespace velnora::test
