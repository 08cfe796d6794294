#include "core/storage/private_file.h"

#include <QSaveFile>

namespace velnora {

std::optional<QString> replacePrivateFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // Unbuffered: a short write (full disk, size limit) shows in write()'s count; a buffered
    // flush would drop the error and commit the cut text.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) // flushes, syncs and renames over the old file in one step
        return file.errorString();
    return std::nullopt;
}

} // namespace velnora
