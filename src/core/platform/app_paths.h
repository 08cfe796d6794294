#pragma once

#include <QString>

namespace velnora {

// Where the panel keeps its files, decided here for every store. The roaming folder follows
// APPDATA and the local one LOCALAPPDATA: a value that is not blank after trimming is taken
// exactly as given, blanks around it included; otherwise both are the per-user data folder.
// The "VELNORA" folder is created with its parents; one made here is private (0700).
class AppPaths {
public:
    // The "VELNORA" folder under APPDATA (or the per-user data folder), created. Throws on failure.
    static QString roamingFolder();
    // The same folder's path, nothing created. Throws when there is no per-user data folder.
    static QString roamingFolderPath();
    // The "VELNORA" folder under LOCALAPPDATA (or the per-user data folder), created. Throws on failure.
    static QString localFolder();
    // The same folder's path, nothing created. Throws when there is no per-user data folder.
    static QString localFolderPath();
    // Creates `path` with its parents; folders made here are private. Throws on failure.
    static void ensurePrivateFolder(const QString &path);

private:
    static QString velnoraFolderPath(const char *variable);
};

} // namespace velnora
