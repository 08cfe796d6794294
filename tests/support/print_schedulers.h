#pragma once

// Print scheduler stand-ins for tests that print through CUPS: a scheduler that stalls, a stopped
// queue on the test cupsd, and CUPS on a given server with a fixed printer list.

#include "features/printing/services/cups_print_service.h"
#include "features/printing/services/print_service.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <memory>
#include <optional>

namespace velnora::test {

// A scheduler that stalls. Silent: it takes connections and requests and never answers. Holding:
// it passes everything on to the test cupsd until a client has sent a document, and from then on
// keeps the cupsd's answers to that client back.
class StalledScheduler : public QObject {
public:
    StalledScheduler(const QString &path, std::optional<QString> upstream) : upstream_(std::move(upstream))
    {
        QLocalServer::removeServer(path);
        QVERIFY2(server_.listen(path), qPrintable(server_.errorString()));
        connect(&server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *client = server_.nextPendingConnection())
                take(client);
        });
    }

    bool requestWaiting() const { return requestBytes_ > 0; }
    bool answerHeld() const { return answerHeld_; }
    int openClients() const { return openClients_; }

private:
    void take(QLocalSocket *client)
    {
        ++openClients_;
        QLocalSocket *scheduler = nullptr;
        if (upstream_) {
            scheduler = new QLocalSocket(client);
            scheduler->connectToServer(*upstream_);
            QVERIFY(scheduler->waitForConnected(5000));
        }
        auto document = std::make_shared<bool>(false);
        auto tail = std::make_shared<QByteArray>();
        connect(client, &QLocalSocket::readyRead, this, [this, client, scheduler, document, tail] {
            const QByteArray bytes = client->readAll();
            requestBytes_ += bytes.size();
            if ((*tail + bytes).contains("%PDF-"))
                *document = true;
            *tail = bytes.right(8);
            if (scheduler)
                scheduler->write(bytes);
        });
        if (scheduler) {
            connect(scheduler, &QLocalSocket::readyRead, this, [this, client, scheduler, document] {
                const QByteArray bytes = scheduler->readAll();
                if (*document)
                    answerHeld_ = true; // kept back: the client waits
                else
                    client->write(bytes);
            });
        }
        connect(client, &QLocalSocket::disconnected, this, [this, client] {
            --openClients_;
            client->deleteLater();
        });
    }

    QLocalServer server_;
    std::optional<QString> upstream_;
    qint64 requestBytes_ = 0;
    bool answerHeld_ = false;
    int openClients_ = 0;
};

inline QString adminTool(const QString &name)
{
    const QString found = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    return found.isEmpty() ? name : found;
}

inline bool runCupsTool(const QString &name, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.start(adminTool(name), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

// A queue of the test's own on the test cupsd, stopped: it takes jobs and holds them.
struct StoppedQueue {
    const QString name = QStringLiteral("VelnoraHeld%1").arg(QCoreApplication::applicationPid());
    bool ready = false;

    StoppedQueue()
    {
        ready = runCupsTool(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                                                        QStringLiteral("cups-pdf:/"), QStringLiteral("-P"),
                                                        QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd")})
            && runCupsTool(QStringLiteral("cupsdisable"), {name});
    }
    ~StoppedQueue() { runCupsTool(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name}); }

    // The ids of its jobs in `which` ("not-completed" or "completed").
    QStringList jobs(const QString &which) const
    {
        QByteArray listed;
        if (!runCupsTool(QStringLiteral("lpstat"), {QStringLiteral("-W"), which, QStringLiteral("-o"), name}, &listed))
            return {QStringLiteral("lpstat failed")};
        QStringList ids;
        for (const QString &line : QString::fromUtf8(listed).split(u'\n', Qt::SkipEmptyParts))
            ids << line.section(u' ', 0, 0);
        return ids;
    }
};

// CUPS on a given server, with a fixed printer list: a stalled scheduler lists nothing.
class CupsOn : public PrintService {
public:
    CupsOn(const QString &server, const QString &queue) : cups_(server), queue_(queue) {}
    QCoro::Task<QList<InstalledPrinter>> listPrinters() override
    {
        InstalledPrinter printer;
        printer.url = queue_;
        printer.name = queue_;
        printer.isDefault = true;
        printer.isAvailable = true;
        co_return QList<InstalledPrinter>{printer};
    }
    QCoro::Task<bool> directPrint(QString printerUrl, PrintLayoutCallback onLayout, QString jobName, PageFormat format,
                                  std::shared_ptr<PrintAbort> abort) override
    {
        return cups_.directPrint(std::move(printerUrl), std::move(onLayout), std::move(jobName), format,
                                 std::move(abort));
    }

private:
    CupsPrintService cups_;
    QString queue_;
};

} // namespace velnora::test
