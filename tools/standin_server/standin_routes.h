#pragma once

#include "standin_server.h"

namespace velnora::standin {

// One registration function per resource of the stand-in API.
void registerHealthRoutes(StandinServer &server);
void registerAuthRoutes(StandinServer &server);
void registerAccountRoutes(StandinServer &server);
void registerDiagnosticsRoutes(StandinServer &server);
void registerOrderRoutes(StandinServer &server);

// Platform stores, integrations and the platform logos of the CDN.
void registerStoreRoutes(StandinServer &server);
void registerIntegrationRoutes(StandinServer &server);
void registerPlatformImageRoutes(StandinServer &server);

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

// The sign-in state of one server: the tokens it issued and every sample account's password as
// it stands (the account resource changes them). Made on first use; the server owns it.
class StandinSessions : public QObject {
public:
    static StandinSessions &of(StandinServer &server);

    // The index in sampleAccounts() of the request's bearer token, or -1.
    int accountIndexOf(const Request &request) const;
    const StandinAccount *accountOf(const Request &request) const;
    QString passwordOf(int accountIndex) const;
    void setPassword(int accountIndex, const QString &password);

    QHash<QString, int> accountByToken;

private:
    using QObject::QObject;
    QHash<int, QString> changedPasswords_;
};

} // namespace velnora::standin
