#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velnora {

// Replaces the file at `path` atomically (the old or the new content, never none), readable and
// writable by the user only. Returns the file system's error, or none when the file was replaced.
// Blocking: call it on a worker.
std::optional<QString> replacePrivateFile(const QString &path, const QByteArray &bytes);

} // namespace velnora
