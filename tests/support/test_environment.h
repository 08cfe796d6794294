#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <optional>

namespace velnora::test {

// A private HOME, XDG folders and (optionally) APPDATA/LOCALAPPDATA for one test; the previous
// values come back when it ends.
class TestEnvironment {
public:
    enum class AppData { set, unset };

    explicit TestEnvironment(AppData appData = AppData::set);
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment &) = delete;
    TestEnvironment &operator=(const TestEnvironment &) = delete;

    QString root() const { return dir_.path(); }
    QString appData() const;          // APPDATA when set, else empty
    QString userDataFolder() const;   // XDG_DATA_HOME
    // The "VELNORA" folder the panel uses under the current settings.
    QString velnoraFolder() const;

    void setVariable(const char *name, const QByteArray &value);
    void unsetVariable(const char *name);

private:
    QTemporaryDir dir_;
    std::map<QByteArray, std::optional<QByteArray>> saved_;
};

} // namespace velnora::test
