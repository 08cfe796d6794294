#include "standin_routes.h"

namespace velnora::standin {

void registerHealthRoutes(StandinServer &server)
{
    server.route("GET", QStringLiteral("health"), [](const Request &) {
        return Reply::ok(QJsonObject{{QStringLiteral("service"), QStringLiteral("velnora-api")},
                                     {QStringLiteral("database"), QStringLiteral("ready")}});
    });
}

} // namespace velnora::standin
