/*
 * Works out the two per-user folders from an environment variable or, when that is blank, from
 * Qt's generic data location. The path methods only compute; the folder methods also create,
 * through `ensurePrivateFolder`.
 */
#include "core/platform/app_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>

#include <sys/stat.h>

namespace velnora {

void AppPaths::ensurePrivateFolder(const QString &path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    QFileInfo info(clean);
    if (info.isDir())
        return;
    if (info.exists())
        throw std::runtime_error("not a folder: " + clean.toStdString());
    const QString parent = info.absolutePath();
    // Parents come first: with only /a present, /a/b/c makes /a/b and then itself. The root is its
    // own parent, which ends the recursion.
    if (parent != clean)
        ensurePrivateFolder(parent);
    // A failed mkdir is accepted when the folder exists by now, as when another process made it
    // after the check above.
    if (::mkdir(QFile::encodeName(clean).constData(), 0700) != 0 && !QFileInfo(clean).isDir())
        throw std::runtime_error("cannot create folder: " + clean.toStdString());
}

QString AppPaths::velnoraFolderPath(const char *variable)
{
    QString base = qEnvironmentVariable(variable);
    if (base.trimmed().isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        throw std::runtime_error("no per-user data folder");
    return QDir(base).filePath(QStringLiteral("VELNORA"));
}

QString AppPaths::roamingFolderPath()
{
    return velnoraFolderPath("APPDATA");
}

QString AppPaths::roamingFolder()
{
    const QString folder = roamingFolderPath();
    ensurePrivateFolder(folder);
    return folder;
}

QString AppPaths::localFolderPath()
{
    return velnoraFolderPath("LOCALAPPDATA");
}

QString AppPaths::localFolder()
{
    const QString folder = localFolderPath();
    ensurePrivateFolder(folder);
    return folder;
}

} // namespace velnora
