#include "standin_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in REST server for trying the panel (loopback only)."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port to listen on (127.0.0.1)."), QStringLiteral("port"),
                      QStringLiteral("8787")});
    parser.process(application);

    velnora::standin::StandinServer server;
    velnora::standin::registerSampleApi(server);
    const quint16 port = server.start(parser.value(QStringLiteral("port")).toUShort());
    if (port == 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%s\n", qPrintable(parser.value(QStringLiteral("port"))));
        return 1;
    }
    std::printf("stand-in server at %s\n", qPrintable(server.baseUrl()));
    std::fflush(stdout);
    return application.exec();
}
