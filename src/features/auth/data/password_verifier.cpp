/*
 * Derives and compares the password keys of offline sign-in. The key is reproducible only from the
 * same password, salt and iteration count, so salt and count have to be stored beside it.
 */
#include "features/auth/data/password_verifier.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QtConcurrent>

namespace velnora {

QByteArray PasswordVerifier::newSalt()
{
    QByteArray salt(saltLength, Qt::Uninitialized);
    QRandomGenerator *random = QRandomGenerator::system();
    for (char &byte : salt)
        byte = char(random->bounded(256));
    return salt;
}

QByteArray PasswordVerifier::deriveKey(const QString &password, const QByteArray &salt, int iterations)
{
    // The empty key given here would equal another empty one, so verifyOffline refuses an empty
    // stored key.
    if (iterations <= 0)
        return {};
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              keyLength);
}

QCoro::Task<QByteArray> PasswordVerifier::deriveKeyInBackground(QString password, QByteArray salt, int iterations)
{
    // The lambda holds copies, so the worker uses nothing of the coroutine's frame.
    QFuture<QByteArray> job =
        QtConcurrent::run([password, salt, iterations] { return deriveKey(password, salt, iterations); });
    const QByteArray key = co_await job;
    co_return key;
}

bool PasswordVerifier::constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    // Differing bits pile up: 0x41 against 0x43 leaves 0x02, which later equal bytes cannot clear.
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

} // namespace velnora
