/*
 * Runs the openssl command line in one folder to make a short-lived authority and a server
 * certificate signed by it, then reads the PEM files back into Qt objects. The steps depend on
 * their order: the signing run needs the authority's key, the server's request and the extensions
 * file from before it. A failed run, an unreadable file or a null result throws, so a caller never
 * gets a half-filled value.
 */
#include "test_certificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <stdexcept>

namespace velnora::test {

namespace {

// Blocks until the program ends. A failed start, a run over 60 seconds, a crash and a non-zero
// exit code all end in the same exception, which carries what openssl wrote to its error output.
void openssl(const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("/usr/bin/openssl"), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error("openssl failed: " + process.readAllStandardError().toStdString());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

} // namespace

TestCertificates TestCertificates::create(const QString &folder)
{
    QDir().mkpath(folder);
    QFile extensions(QDir(folder).filePath(QStringLiteral("server.ext")));
    if (!extensions.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the certificate extensions");
    extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                     "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n");
    // Closing flushes the text to disk; openssl is a separate process and reads the file by name
    // in the third run.
    extensions.close();

    openssl(folder, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.crt",
                     "-days", "2", "-subj", "/CN=Velnora Test Authority"});
    openssl(folder, {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
                     "-subj", "/CN=127.0.0.1"});
    // Signing a request does not copy extensions from it by default, so the address and host name
    // that clients match come from server.ext.
    openssl(folder, {"x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-CAcreateserial",
                     "-out", "server.crt", "-days", "2", "-extfile", "server.ext"});

    TestCertificates certificates;
    certificates.authority = QSslCertificate(readFile(QDir(folder).filePath(QStringLiteral("ca.crt"))));
    certificates.server = QSslCertificate(readFile(QDir(folder).filePath(QStringLiteral("server.crt"))));
    certificates.serverKey = QSslKey(readFile(QDir(folder).filePath(QStringLiteral("server.key"))), QSsl::Rsa);
    // Qt's classes turn unparsable PEM data into null objects without an error, so this check is
    // what reports it.
    if (certificates.authority.isNull() || certificates.server.isNull() || certificates.serverKey.isNull())
        throw std::runtime_error("the test certificates could not be read");
    return certificates;
}

QSslConfiguration TestCertificates::clientConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // This changes a copy, so the process-wide default configuration keeps its own authorities.
    configuration.setCaCertificates({authority});
    return configuration;
}

} // namespace velnora::test
