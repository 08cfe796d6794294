/*
 * Points the home, XDG and application data variables of the whole process into a temporary
 * folder, and puts the earlier values back at the end. Both setters record a variable in saved_
 * before changing it, and the destructor replays that map. The path getters read the live
 * environment, so they follow later changes made through the setters. Instances that overlap must
 * end in reverse order, or an outer value is restored too early.
 */
#include "test_environment.h"

#include <QDir>
#include <QStandardPaths>

namespace velnora::test {

TestEnvironment::TestEnvironment(AppData appData)
{
    const QString home = dir_.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    setVariable("HOME", QFile::encodeName(home));
    setVariable("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
    setVariable("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    setVariable("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/.cache")));
    if (appData == AppData::set) {
        const QString roaming = dir_.filePath(QStringLiteral("AppData/Roaming"));
        const QString local = dir_.filePath(QStringLiteral("AppData/Local"));
        QDir().mkpath(roaming);
        QDir().mkpath(local);
        setVariable("APPDATA", QFile::encodeName(roaming));
        setVariable("LOCALAPPDATA", QFile::encodeName(local));
    } else {
        // Removed even where the machine defines them, so velnoraFolder falls back to the XDG data
        // folder.
        unsetVariable("APPDATA");
        unsetVariable("LOCALAPPDATA");
    }
}

TestEnvironment::~TestEnvironment()
{
    for (const auto &[name, value] : saved_) {
        // An empty optional means the variable did not exist, which differs from one set to empty
        // text.
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}

void TestEnvironment::setVariable(const char *name, const QByteArray &value)
{
    // Just the first change saves: going from A to B to C keeps A as the value to restore.
    if (!saved_.count(name))
        saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
    qputenv(name, value);
}

void TestEnvironment::unsetVariable(const char *name)
{
    if (!saved_.count(name))
        saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
    qunsetenv(name);
}

QString TestEnvironment::appData() const
{
    return qEnvironmentVariable("APPDATA");
}

QString TestEnvironment::userDataFolder() const
{
    return qEnvironmentVariable("XDG_DATA_HOME");
}

QString TestEnvironment::velnoraFolder() const
{
    // A blank APPDATA, spaces included, counts as unset here.
    const QString base = appData().trimmed().isEmpty() ? userDataFolder() : appData();
    return QDir(base).filePath(QStringLiteral("VELNORA"));
}

} // namespace velnora::test
