#!/usr/bin/env bash
# Installs the panel for the current user into one self-contained folder, the kind the panel's
# updater replaces, with a desktop entry and icon; --remove takes it away again.
#
#   scripts/install.sh [--build DIR] [FOLDER]    FOLDER defaults to ~/.local/opt/velnora
#   scripts/install.sh --remove [FOLDER]
#
# Without --build it builds an optimised tree in build-install; --build DIR installs from a tree
# that is already built. FOLDER holds the executable and the installation marker, nothing else:
# every update replaces the whole folder. It must be new, empty or an earlier installation.
# --remove leaves the panel's own data (the "VELNORA" data folder, the credential store) alone.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
marker=".velnora-installation"
app_id="Tresmont.VELNORA.Desktop"

die() {
    echo "install.sh: $*" >&2
    exit 1
}

remove=0
build=""
while [ $# -gt 0 ]; do
    case "$1" in
        --remove) remove=1; shift ;;
        --build) [ $# -ge 2 ] || die "--build needs a build folder"; build=$2; shift 2 ;;
        --) shift; break ;;
        -*) die "unknown option: $1" ;;
        *) break ;;
    esac
done
[ $# -le 1 ] || die "usage: install.sh [--build DIR] [FOLDER] | install.sh --remove [FOLDER]"
[ "$remove" -eq 0 ] || [ -z "$build" ] || die "--remove takes no build"
[ -n "${HOME:-}" ] || die "HOME is not set"

folder=${1:-$HOME/.local/opt/velnora}
data_home=${XDG_DATA_HOME:-}
case "$data_home" in /*) ;; *) data_home=$HOME/.local/share ;; esac
applications="$data_home/applications"
icons="$data_home/icons/hicolor"
entry="$applications/$app_id.desktop"
icon_files=("$icons/scalable/apps/$app_id.svg" "$icons/192x192/apps/$app_id.png")

# The folder: an absolute, resolved path the updater can later replace as a whole.
[ -n "$folder" ] || die "the installation folder is empty"
case "$folder" in
    *[[:cntrl:]]*) die "the installation folder's name holds control characters" ;;
    *\\*) die "the installation folder's name holds a backslash, which CMake cannot install to" ;;
esac
case "$folder" in /*) ;; *) folder="$PWD/$folder" ;; esac
while [ "$folder" != / ] && [ "${folder%/}" != "$folder" ]; do folder=${folder%/}; done
[ ! -L "$folder" ] || die "$folder is a symbolic link; give the folder itself"
folder=$(realpath -m -- "$folder")
case "$folder" in
    /|/usr|/usr/*|/bin|/bin/*|/sbin|/sbin/*|/lib|/lib/*|/lib64|/lib64/*|/etc|/etc/*|/boot|/boot/*|/var/lib|/var/lib/*)
        die "$folder is a system folder; system-wide installations are left to the package manager" ;;
esac
# An update moves the folder aside: it must not hold the home folder or the panel's data.
for kept in "$HOME" "$data_home" "${APPDATA:-}" "${LOCALAPPDATA:-}"; do
    [ -n "${kept// /}" ] || continue
    case "$(realpath -m -- "$kept")/" in
        "$folder"/*) die "$folder holds $kept; choose a folder of its own" ;;
    esac
done
if [ -e "$folder" ] && [ ! -d "$folder" ]; then
    die "$folder is not a folder"
fi
installed=0
[ -f "$folder/$marker" ] && installed=1
if [ "$remove" -eq 1 ]; then
    [ "$installed" -eq 1 ] || die "$folder is not a VELNORA installation (no $marker in it)"
elif [ -d "$folder" ] && [ "$installed" -eq 0 ] && [ -n "$(ls -A -- "$folder")" ]; then
    die "$folder is not empty and is not a VELNORA installation; choose a new or empty folder"
fi
parent=$(dirname "$folder")
[ "$remove" -eq 1 ] || mkdir -p -- "$parent"
[ -w "$parent" ] || die "$parent is not writable: the updater keeps its copies beside $folder"

refresh_caches() {
    if command -v gtk-update-icon-cache >/dev/null 2>&1 && [ -d "$icons" ]; then
        gtk-update-icon-cache -q -f -t "$icons" >/dev/null 2>&1 || true
    fi
    if command -v update-desktop-database >/dev/null 2>&1 && [ -d "$applications" ]; then
        update-desktop-database -q "$applications" >/dev/null 2>&1 || true
    fi
}

if [ "$remove" -eq 1 ]; then
    rm -rf -- "$folder" "$folder.previous" "$folder.failed" "$folder.staging"
    rm -f -- "$entry" "${icon_files[@]}"
    refresh_caches
    echo "removed $folder; the panel's data and stored sign-in were kept"
    exit 0
fi

if [ -z "$build" ]; then
    "$root/scripts/install-deps.sh"
    build="$root/build-install"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Optimized >/dev/null
    cmake --build "$build" --parallel "$(nproc)" --target velnora
fi
[ -f "$build/cmake_install.cmake" ] || die "$build is not a configured build folder"

# The new files are put together beside the folder and then take its place whole.
staging="$folder.staging"
rm -rf -- "$staging"
trap 'rm -rf -- "$staging"' EXIT
cmake --install "$build" --prefix "$staging" --strip >/dev/null
[ -x "$staging/velnora" ] || die "the build installed no velnora executable"
: >"$staging/$marker"
if [ -d "$folder" ]; then
    rm -rf -- "$folder.previous"
    mv -T -- "$folder" "$folder.previous"
    mv -T -- "$staging" "$folder"
    rm -rf -- "$folder.previous"
else
    mv -T -- "$staging" "$folder"
fi
trap - EXIT

# Exec: quoted by the desktop entry format's rules when the path needs it (inside the
# quotes ", `, $ and \ take a backslash), then written as a string value (\ doubled); a literal
# % is always doubled.
exec_path="$folder/velnora"
case "$exec_path" in
    *[[:space:]\"\'\\\>\<~\|\&\;\$\*\?\#\(\)\`]*)
        quoted=${exec_path//\\/\\\\}
        quoted=${quoted//\"/\\\"}
        quoted=${quoted//\`/\\\`}
        quoted=${quoted//\$/\\\$}
        exec_path="\"$quoted\"" ;;
esac
exec_path=${exec_path//\\/\\\\}
exec_path=${exec_path//%/%%}

mkdir -p -- "$applications" "$(dirname "${icon_files[0]}")" "$(dirname "${icon_files[1]}")"
install -m 0644 -- "$root/assets/branding/velnora_favicon_square.svg" "${icon_files[0]}"
install -m 0644 -- "$root/assets/branding/velnora_favicon_square.png" "${icon_files[1]}"
entry_new="$entry.new"
cat >"$entry_new" <<EOF
[Desktop Entry]
Type=Application
Name=VELNORA
Exec=$exec_path
Icon=$app_id
Categories=Office;
StartupWMClass=VELNORA
Terminal=false
EOF
chmod 0644 "$entry_new"
mv -f -- "$entry_new" "$entry"
refresh_caches

echo "installed into $folder"
echo "desktop entry: $entry"
