#include "standin_server.h"
#include "standin_update.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

// A file that cannot be opened gives empty bytes, which parse to a null certificate or key, so
// main needs one check for both missing and malformed files.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in REST server for trying the panel (loopback only)."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port to listen on (127.0.0.1)."), QStringLiteral("port"),
                      QStringLiteral("8787")});
    parser.addOption({QStringLiteral("tls-certificate"),
                      QStringLiteral("Serve over HTTPS with this PEM certificate (with --tls-key)."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("tls-key"), QStringLiteral("The PEM private key of --tls-certificate."),
                      QStringLiteral("file")});
    // Ends the process itself after --help or on an unknown option, so the code below sees parsed
    // options only.
    parser.process(application);

    velnora::standin::StandinServer server;
    // The published release: the one a fresh run build is (1.0.0, build 1), with a package of a
    // valid size, so the panel's update check finds it up to date. Routes answer in the order they
    // were registered, so this feed answers before the sample API's own.
    const std::shared_ptr<velnora::standin::UpdateFeed> feed = velnora::standin::registerUpdateRoutes(server);
    // The line is 25 bytes long, so 200 copies make a package of 5000 bytes.
    feed->package = QByteArray("VELNORA stand-in package\n").repeated(200);
    velnora::standin::registerSampleApi(server);

    const QString certificatePath = parser.value(QStringLiteral("tls-certificate"));
    const QString keyPath = parser.value(QStringLiteral("tls-key"));
    const quint16 wanted = parser.value(QStringLiteral("port")).toUShort();
    quint16 port = 0;
    // Either TLS option alone selects the HTTPS branch, where the missing half is null and stops
    // the program; it never falls back to plain HTTP.
    if (certificatePath.isEmpty() && keyPath.isEmpty()) {
        port = server.start(wanted);
    } else {
        const QSslCertificate certificate(readFile(certificatePath), QSsl::Pem);
        const QSslKey key(readFile(keyPath), QSsl::Rsa, QSsl::Pem);
        if (certificate.isNull() || key.isNull()) {
            std::fprintf(stderr, "cannot read the TLS certificate or key\n");
            return 1;
        }
        port = server.startTls(certificate, key, wanted);
    }
    if (port == 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%s\n", qPrintable(parser.value(QStringLiteral("port"))));
        return 1;
    }
    std::printf("stand-in server at %s\n", qPrintable(server.baseUrl()));
    // Output to a pipe is usually buffered, so without the flush a script waiting for the address
    // could wait while exec() runs.
    std::fflush(stdout);
    return application.exec();
}
