/*
 * Reads version texts into comparable AppVersion values and reports the version built into the
 * program. The provider keeps its two texts unparsed until current() is awaited, so a malformed
 * version text throws there and not in the constructor.
 */
#include "core/update/app_version.h"

#include "core/update/update_exception.h"

#include "build_config.h"

namespace velnora {

namespace {

int parseDecimal(const QString &part)
{
    // An empty part, a part with letters and a value too large for int all fail here.
    bool ok = false;
    const int value = part.toInt(&ok, 10);
    if (!ok)
        throw UpdateFormatError(QStringLiteral("Geçersiz sayı: ") + part);
    return value;
}

} // namespace

AppVersion AppVersion::parse(const QString &text, std::optional<int> build)
{
    QString trimmed = text.trimmed();
    if (trimmed.startsWith(u'v') || trimmed.startsWith(u'V'))
        trimmed.remove(0, 1);
    const qsizetype plus = trimmed.indexOf(u'+');
    const QString versionPart = plus < 0 ? trimmed : trimmed.left(plus);
    const QStringList parts = versionPart.split(u'.');
    if (parts.size() != 3)
        throw UpdateFormatError(QStringLiteral("Sürüm numarası geçersiz."));

    AppVersion version;
    version.major = parseDecimal(parts.at(0));
    version.minor = parseDecimal(parts.at(1));
    version.patch = parseDecimal(parts.at(2));
    // A build passed by the caller wins over one written after the plus sign.
    if (build) {
        version.build = *build;
    } else if (plus >= 0) {
        bool ok = false;
        // "1.4.2+7+x" gives build 7. An unreadable build becomes 0 instead of an error.
        const int fromText = trimmed.mid(plus + 1).split(u'+').first().toInt(&ok, 10);
        version.build = ok ? fromText : 0;
    }
    return version;
}

QString AppVersion::toString() const
{
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
}

int AppVersion::compareTo(const AppVersion &other) const
{
    // The defaulted operator compares major, minor, patch and then build, so 1.4.2+8 is newer than
    // 1.4.2+7.
    const auto order = *this <=> other;
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

PackageAppVersionProvider::PackageAppVersionProvider()
    : PackageAppVersionProvider(QStringLiteral(VELNORA_BUILD_VERSION), QStringLiteral(VELNORA_BUILD_NUMBER))
{
}

PackageAppVersionProvider::PackageAppVersionProvider(QString versionText, QString buildText)
    : versionText_(std::move(versionText)), buildText_(std::move(buildText))
{
}

QCoro::Task<AppVersion> PackageAppVersionProvider::current()
{
    bool ok = false;
    const int build = buildText_.trimmed().toInt(&ok, 10);
    // With an unreadable build text, parse falls back to a build inside the version text, or to 0.
    co_return AppVersion::parse(versionText_, ok ? std::optional<int>(build) : std::nullopt);
}

} // namespace velnora
