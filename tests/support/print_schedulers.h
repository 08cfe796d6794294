#pragma once

// Print scheduler stand-ins for tests that print through CUPS: a scheduler that stalls, queues of
// the test's own on the test cupsd (running or stopped), and CUPS on a given server with a fixed
// printer list.

#include "features/printing/services/cups_print_service.h"
#include "features/printing/services/print_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace velnora::test {

// A scheduler that stalls. Silent: it takes connections and requests and never answers. Holding:
// it passes everything on to the test cupsd until a client has sent a document, and from then on
// keeps the cupsd's answers to that client back. With `holdsCancels`, it also keeps every cancel
// request back (on any connection, with what follows it there) until releaseCancels(), which
// passes them on to the cupsd, also when their client has gone meanwhile.
class StalledScheduler : public QObject {
public:
    StalledScheduler(const QString &path, std::optional<QString> upstream, bool holdsCancels = false)
        : upstream_(std::move(upstream)), holdsCancels_(holdsCancels)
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
    bool cancelHeld() const { return cancelsHeld_ > 0; }

    void releaseCancels()
    {
        for (const std::shared_ptr<Link> &link : links_) {
            if (!link->holding)
                continue;
            link->holding = false;
            link->scheduler->write(link->held);
            link->held.clear();
        }
        cancelsHeld_ = 0;
    }

private:
    // One client's connection and, when passing on, its own connection to the cupsd.
    struct Link {
        QLocalSocket *scheduler = nullptr; // a child of this object: it outlives its client
        bool document = false;             // the client has sent a document
        QByteArray tail;                   // the last bytes it sent, for patterns across reads
        bool holding = false;              // a cancel request of it is kept back...
        QByteArray held;                   // ...with what followed it
    };

    // Where in `bytes` an IPP Cancel-Job request begins: right after an HTTP head, version 1.x
    // or 2.x, operation 0x0008.
    static qsizetype cancelRequestAt(const QByteArray &bytes)
    {
        for (qsizetype at = bytes.indexOf("\r\n\r\n"); at >= 0; at = bytes.indexOf("\r\n\r\n", at + 1)) {
            const qsizetype ipp = at + 4;
            if (ipp + 4 <= bytes.size() && (bytes[ipp] == 1 || bytes[ipp] == 2) && bytes[ipp + 2] == 0
                && bytes[ipp + 3] == 8)
                return ipp;
        }
        return -1;
    }

    void take(QLocalSocket *client)
    {
        ++openClients_;
        auto link = std::make_shared<Link>();
        links_.push_back(link);
        if (upstream_) {
            link->scheduler = new QLocalSocket(this);
            link->scheduler->connectToServer(*upstream_);
            QVERIFY(link->scheduler->waitForConnected(5000));
        }
        connect(client, &QLocalSocket::readyRead, this, [this, client, link] {
            QByteArray bytes = client->readAll();
            requestBytes_ += bytes.size();
            const QByteArray joined = link->tail + bytes;
            if (joined.contains("%PDF-"))
                link->document = true;
            link->tail = bytes.right(8);
            if (!link->scheduler)
                return;
            if (holdsCancels_ && !link->holding) {
                const qsizetype cancel = cancelRequestAt(joined);
                if (cancel >= 0) {
                    const qsizetype from = std::max<qsizetype>(0, cancel - (joined.size() - bytes.size()));
                    link->scheduler->write(bytes.left(from));
                    bytes = bytes.mid(from);
                    link->holding = true;
                    ++cancelsHeld_;
                }
            }
            if (link->holding)
                link->held += bytes;
            else
                link->scheduler->write(bytes);
        });
        if (link->scheduler) {
            connect(link->scheduler, &QLocalSocket::readyRead, client, [this, client, link] {
                const QByteArray bytes = link->scheduler->readAll();
                if (link->document)
                    answerHeld_ = true; // kept back: the client waits
                else
                    client->write(bytes);
            });
        }
        connect(client, &QLocalSocket::disconnected, this, [this, client, link] {
            --openClients_;
            client->deleteLater();
            if (link->scheduler && !link->holding)
                link->scheduler->disconnectFromServer();
        });
    }

    QLocalServer server_;
    std::optional<QString> upstream_;
    const bool holdsCancels_;
    std::vector<std::shared_ptr<Link>> links_;
    qint64 requestBytes_ = 0;
    bool answerHeld_ = false;
    int openClients_ = 0;
    int cancelsHeld_ = 0;
};

inline QString adminTool(const QString &name)
{
    const QString found = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    return found.isEmpty() ? name : found;
}

inline bool runAdminTool(const QString &name, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.start(adminTool(name), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

// A queue of the test's own on the test cupsd, printing through the virtual PDF printer's backend;
// stopped, it takes jobs and holds them.
struct OwnQueue {
    const QString name;
    bool ready = false;

    explicit OwnQueue(bool stopped = false)
        : name(QStringLiteral("Velnora%1%2").arg(stopped ? QStringLiteral("Held") : QStringLiteral("Own"))
                   .arg(QCoreApplication::applicationPid()))
    {
        ready = runAdminTool(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                                                    QStringLiteral("cups-pdf:/"), QStringLiteral("-P"),
                                                    QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd")})
            && (!stopped || runAdminTool(QStringLiteral("cupsdisable"), {name}));
    }
    ~OwnQueue() { runAdminTool(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name}); }
    OwnQueue(const OwnQueue &) = delete;
    OwnQueue &operator=(const OwnQueue &) = delete;

    // The ids of its jobs in `which` ("not-completed" or "completed", which holds the cancelled).
    QStringList jobs(const QString &which) const
    {
        QByteArray listed;
        if (!runAdminTool(QStringLiteral("lpstat"), {QStringLiteral("-W"), which, QStringLiteral("-o"), name}, &listed))
            return {QStringLiteral("lpstat failed")};
        QStringList ids;
        for (const QString &line : QString::fromUtf8(listed).split(u'\n', Qt::SkipEmptyParts))
            ids << line.section(u' ', 0, 0);
        return ids;
    }
};

struct StoppedQueue : OwnQueue {
    StoppedQueue() : OwnQueue(true) {}
};

// A cupsd of the test's own without any queue, listening on a socket in `folder` only. Skipped
// (not ready) where cupsd is not installed.
class EmptyScheduler {
public:
    explicit EmptyScheduler(const QString &folder) : folder_(folder)
    {
        const QString cupsd = adminTool(QStringLiteral("cupsd"));
        if (!QFileInfo(cupsd).isExecutable())
            return;
        const QDir dir(folder_);
        for (const char *sub : {"spool/tmp", "cache", "state", "log"})
            dir.mkpath(QString::fromLatin1(sub));
        QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                           | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        write(QStringLiteral("cupsd.conf"), QStringLiteral("LogLevel warn\nListen %1\nBrowsing No\nDefaultAuthType None\n"
                                                           "WebInterface No\n<Location />\n  Order allow,deny\n"
                                                           "  Allow all\n</Location>\n")
                                                .arg(socket()));
        write(QStringLiteral("cups-files.conf"),
              QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/spool/tmp\nCacheDir %1/cache\n"
                             "StateDir %1/state\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                             "PageLog %1/log/page_log\n")
                  .arg(folder_));
        process_.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), dir.filePath(QStringLiteral("cupsd.conf")),
                               QStringLiteral("-s"), dir.filePath(QStringLiteral("cups-files.conf"))});
        if (!process_.waitForStarted(10000))
            return;
        // Ready once it answers; a scheduler without queues lists none.
        QTRY_VERIFY_WITH_TIMEOUT(runAdminTool(QStringLiteral("lpstat"), {QStringLiteral("-h"), socket(), QStringLiteral("-r")})
                                     || process_.state() != QProcess::Running,
                                 20000);
        ready_ = process_.state() == QProcess::Running;
    }
    ~EmptyScheduler()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(10000))
                process_.kill();
            process_.waitForFinished(5000);
        }
    }
    EmptyScheduler(const EmptyScheduler &) = delete;
    EmptyScheduler &operator=(const EmptyScheduler &) = delete;

    bool ready() const { return ready_; }
    QString socket() const { return QDir(folder_).filePath(QStringLiteral("cups.sock")); }

private:
    void write(const QString &name, const QString &text)
    {
        QFile file(QDir(folder_).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

    QString folder_;
    QProcess process_;
    bool ready_ = false;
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
