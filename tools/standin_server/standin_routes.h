#pragma once

#include "standin_server.h"

namespace velnora::standin {

// One registration function per resource of the stand-in API.
void registerHealthRoutes(StandinServer &server);
void registerAuthRoutes(StandinServer &server);
void registerDiagnosticsRoutes(StandinServer &server);

// A sample account of the stand-in's sign-in resource.
struct StandinAccount {
    int id;
    int customerId;
    int role;
    QString email;
    QString password;
    QString name;
    QString surname;
};

// The sample accounts: two users of one business, one of another.
const QList<StandinAccount> &sampleAccounts();
void registerDiagnosticsRoutes(StandinServer &server);

} // namespace velnora::standin
