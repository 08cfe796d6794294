#pragma once

#include <QCoroTask>
#include <QString>

#include <compare>
#include <optional>

namespace velnora {

// A version of the panel: major.minor.patch and a build number (0 when unknown).
struct AppVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
    int build = 0;

    // Throws UpdateFormatError ("Sürüm numarası geçersiz." or a number's own error).
    static AppVersion parse(const QString &text, std::optional<int> build = std::nullopt);

    // "major.minor.patch"; the build is not part of it.
    QString toString() const;
    // "major.minor.patch+build": identifies a release.
    QString identity() const { return toString() + u'+' + QString::number(build); }
    int compareTo(const AppVersion &other) const;

    auto operator<=>(const AppVersion &) const = default;
};

// Where the running version comes from; tests replace it.
class AppVersionProvider {
public:
    virtual ~AppVersionProvider() = default;
    virtual QCoro::Task<AppVersion> current() = 0;
};

// The version and build number fixed into this build.
class PackageAppVersionProvider : public AppVersionProvider {
public:
    PackageAppVersionProvider();
    // For tests: the texts as the package would report them.
    PackageAppVersionProvider(QString versionText, QString buildText);
    QCoro::Task<AppVersion> current() override;

private:
    QString versionText_;
    QString buildText_;
};

} // namespace velnora
