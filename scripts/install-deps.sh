#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the panel need. Safe to run again.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config lld
    qt6-base-dev qt6-base-dev-tools qt6-httpserver-dev qt6-multimedia-dev qt6-svg-dev qt6-image-formats-plugins
    qt6-translations-l10n qcoro-qt6-dev libgl-dev
    libsqlite3-dev sqlite3
    libcups2-dev cups cups-client cups-bsd printer-driver-cups-pdf
    libsecret-1-dev gnome-keyring libsecret-tools libgcr-3-dev dbus dbus-x11
    libmpg123-dev pulseaudio pulseaudio-utils
    fonts-dejavu-core
    poppler-utils unzip zip openssl desktop-file-utils
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
