#pragma once

#include <QString>

namespace velnora {

// Where the panel keeps its files. The roaming folder follows APPDATA and the local one
// LOCALAPPDATA when those are set and not blank; otherwise both are the per-user data folder.
// The "VELNORA" folder is created with its parents; one made here is private (0700).
class AppPaths {
public:
    // The "VELNORA" folder under APPDATA (or the per-user data folder). Throws on failure.
    static QString roamingFolder();
    // The "VELNORA" folder under LOCALAPPDATA (or the per-user data folder). Throws on failure.
    static QString localFolder();
    // Creates `path` with its parents; folders made here are private. Throws on failure.
    static void ensurePrivateFolder(const QString &path);

private:
    static QString velnoraFolderUnder(const char *variable);
};

} // namespace velnora
