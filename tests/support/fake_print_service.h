#pragma once

#include "features/printing/domain/print_errors.h"
#include "features/printing/services/print_service.h"
#include "hold_points.h"

#include <QCoroTimer>
#include <QTimer>

#include <optional>

namespace velnora::test {

// A printing service with a real suspension, scripted answers and a record of every job.
class FakePrintService : public PrintService {
public:
    // What a direct print answers when its layout callback failed.
    enum class AfterLayoutFailure { fail, answerTrue, answerFalse };

    struct Job {
        QString url;
        QString jobName;
        PageFormat requested;
        QByteArray bytes;
        QString layoutError;
        bool aborted = false; // given up by its caller before it answered: it never comes out
    };

    QList<InstalledPrinter> printers;
    std::optional<QString> listFailure;
    QList<bool> answers;                     // per copy in order; true when none is left
    std::optional<PageFormat> printerFormat; // handed to the callback; the requested format when none
    AfterLayoutFailure afterLayoutFailure = AfterLayoutFailure::fail;
    QList<Job> jobs;
    int ended = 0; // direct prints that have answered or failed
    // Set: every direct print passes these points ("print <job name>") before it answers. A print
    // held there ends at its caller's abort, as a real submission does, unless `ignoresAborts`:
    // then it answers only when released.
    HoldPoints *holds = nullptr;
    bool ignoresAborts = false;
    // Set: every listing passes this point ("list printers") before it answers.
    HoldPoints *listHolds = nullptr;

    QCoro::Task<QList<InstalledPrinter>> listPrinters() override
    {
        co_await pause();
        if (listHolds)
            co_await listHolds->pass(u"list printers"_qs);
        if (listFailure)
            throw PrintServiceError(*listFailure);
        QList<InstalledPrinter> listed = printers; // g++ 12 moves from a member named in co_return
        co_return listed;
    }

    QCoro::Task<bool> directPrint(QString printerUrl, PrintLayoutCallback onLayout, QString jobName,
                                  PageFormat format, std::shared_ptr<PrintAbort> abort) override
    {
        co_await pause();
        Job job{printerUrl, jobName, format, {}, {}};
        const PageFormat handed = printerFormat.value_or(format);
        bool layoutFailed = false;
        try {
            job.bytes = co_await onLayout(handed);
        } catch (...) {
            layoutFailed = true;
            job.layoutError = printFailureText(std::current_exception());
        }
        jobs.append(job);
        const qsizetype index = jobs.size() - 1;
        if (holds) {
            const QString point = u"print "_qs + jobName;
            if (abort && !ignoresAborts) {
                HoldPoints *held = holds;
                abort->onRequest([held, point] {
                    if (held->heldAt == point)
                        held->release();
                });
            }
            co_await holds->pass(point);
        }
        ++ended;
        if (abort && abort->isRequested() && !ignoresAborts) {
            jobs[index].aborted = true;
            throw PrintServiceError(u"Yazdırma işi durduruldu."_qs);
        }
        if (layoutFailed) {
            if (afterLayoutFailure == AfterLayoutFailure::fail)
                throw PrintServiceError(job.layoutError);
            co_return afterLayoutFailure == AfterLayoutFailure::answerTrue;
        }
        const bool answer = answers.isEmpty() ? true : answers.takeFirst();
        co_return answer;
    }

private:
    static QCoro::Task<void> pause()
    {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(2);
        co_await timer;
    }
};

inline InstalledPrinter printerNamed(const QString &url, const QString &name, bool isDefault, bool isAvailable)
{
    InstalledPrinter printer;
    printer.url = url;
    printer.name = name;
    printer.isDefault = isDefault;
    printer.isAvailable = isAvailable;
    return printer;
}

} // namespace velnora::test
