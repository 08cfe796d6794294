#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

namespace velnora::test {

// A certificate authority made at test time with openssl, and a server certificate it signed
// for 127.0.0.1 and localhost. Clients trust it through their own TLS configuration only.
struct TestCertificates {
    QSslCertificate authority;
    QSslCertificate server;
    QSslKey serverKey;

    // Creates the files in `folder`; throws std::runtime_error when openssl fails.
    static TestCertificates create(const QString &folder);
    // A client configuration trusting the test authority and nothing else.
    QSslConfiguration clientConfiguration() const;
};

} // namespace velnora::test
