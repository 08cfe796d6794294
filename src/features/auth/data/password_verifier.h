#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace velnora {

// The salted password verifier of offline sign-in: PBKDF2 with HMAC-SHA256 over the UTF-8 bytes
// of the password, one 32-byte block.
class PasswordVerifier {
public:
    static constexpr int saltLength = 8;
    static constexpr int keyLength = 32;

    // Eight bytes from the system's cryptographically secure random source.
    static QByteArray newSalt();
    // The derived key, computed here (blocking).
    static QByteArray deriveKey(const QString &password, const QByteArray &salt, int iterations);
    // The derived key, computed on a worker thread and awaited.
    static QCoro::Task<QByteArray> deriveKeyInBackground(QString password, QByteArray salt, int iterations);
    // Equal lengths and every byte equal, looked at over all bytes without stopping early.
    static bool constantTimeEquals(const QByteArray &a, const QByteArray &b);
};

} // namespace velnora
