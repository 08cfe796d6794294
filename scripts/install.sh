#!/usr/bin/env bash
# Installs the panel for the current user into one self-contained folder, the kind the panel's
# updater replaces, with a desktop entry and icon; --remove takes it away again.
#
#   scripts/install.sh [--build DIR] [FOLDER]    FOLDER defaults to ~/.local/opt/velnora
#   scripts/install.sh --remove [FOLDER]
#
# Without --build it builds an optimised tree in build-install; --build DIR installs from a tree
# that is already built, without writing into it. FOLDER holds the executable and the
# installation marker, nothing else: every update replaces the whole folder. It must be new,
# empty or an earlier installation, and apart from the panel's data and the desktop's folders.
# --remove leaves the panel's own data (the "VELNORA" data folder, the credential store) alone,
# and the desktop entry and icons when the entry starts another installation.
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

# Every check comes before anything is created or removed.
# The folder: an absolute, resolved path the updater can later replace as a whole.
[ -n "$folder" ] || die "the installation folder is empty"
case "$folder" in
    "~"*) die "$folder starts with ~, which only the shell expands, and only unquoted; give the folder's full path" ;;
    *[[:cntrl:]]*) die "the installation folder's name holds control characters" ;;
    *\\*) die "the installation folder's name holds a backslash, which CMake cannot install to" ;;
esac
case "$folder" in /*) ;; *) folder="$PWD/$folder" ;; esac
while [ "$folder" != / ] && [ "${folder%/}" != "$folder" ]; do folder=${folder%/}; done
[ ! -L "$folder" ] || die "$folder is a symbolic link; give the folder itself"
folder=$(realpath -m -- "$folder")
# Desktop launchers look the program up before they expand the Exec field's % codes, so no
# way of writing a % in it lets them start the panel.
if [ "$remove" -eq 0 ]; then
    case "$folder" in *%*) die "$folder holds a %, which desktop launchers cannot start a program from; choose another folder" ;; esac
fi
case "$folder" in
    /|/usr|/usr/*|/bin|/bin/*|/sbin|/sbin/*|/lib|/lib/*|/lib64|/lib64/*|/etc|/etc/*|/boot|/boot/*|/var/lib|/var/lib/*)
        die "$folder is a system folder; system-wide installations are left to the package manager" ;;
esac
# The panel's data folders, found as the panel finds them: "VELNORA" under APPDATA and under
# LOCALAPPDATA, each taken as given unless blank, else under the data home (XDG_DATA_HOME as
# given, else ~/.local/share).
panel_home=${XDG_DATA_HOME:-$HOME/.local/share}
panel_folder() {
    local base=$1
    [ -n "${base//[[:space:]]/}" ] || base=$panel_home
    printf '%s/VELNORA\n' "$base"
}
data_folders=("$(panel_folder "${APPDATA:-}")" "$(panel_folder "${LOCALAPPDATA:-}")")
# An update moves the folder aside and --remove deletes it: it must not lie in the panel's data
# or the desktop's own folders, nor hold them, the home folder or the data home.
refuse_within() {
    local within
    within=$(realpath -m -- "$1")
    [ "$folder" != "$within" ] || die "$folder is $2; choose a folder of its own"
    case "$folder" in "$within"/*) die "$folder is in $2 $1; choose a folder of its own" ;; esac
}
for kept in "${data_folders[@]}"; do refuse_within "$kept" "the panel's data folder"; done
refuse_within "$applications" "the desktop's applications folder"
refuse_within "$data_home/icons" "the desktop's icons folder"
for kept in "$HOME" "$data_home" "${APPDATA:-}" "${LOCALAPPDATA:-}" "${data_folders[@]}" "$applications" "$data_home/icons"; do
    [ -n "${kept//[[:space:]]/}" ] || continue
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
# The parent, or the nearest folder above it that exists, must take the updater's copies.
parent=$(dirname "$folder")
existing=$parent
while [ ! -e "$existing" ]; do existing=$(dirname "$existing"); done
[ -d "$existing" ] || die "$existing is not a folder"
[ -w "$existing" ] || die "$existing is not writable: the updater keeps its copies beside $folder"

# cmake --install writes its manifest into the build folder. A copy of the folder's install
# script that writes it beside itself installs from a build folder that is read-only as well.
manifest_step='^\([[:space:]]*file(WRITE "\).*\(/\${CMAKE_INSTALL_MANIFEST}"\)$'
installable() {
    [ -f "$1/cmake_install.cmake" ] || die "$1 is not a configured build folder"
    [ "$(grep -c -- "$manifest_step" "$1/cmake_install.cmake")" = 1 ] || [ -w "$1" ] ||
        die "$1 is not writable, and cmake --install writes its manifest there"
}
[ -z "$build" ] || installable "$build"

# Exec: quoted by the desktop entry format's rules when the path needs it (inside the
# quotes ", `, $ and \ take a backslash), then written as a string value (\ doubled); a literal
# % is doubled (only an earlier installation's entry can hold one).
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

refresh_caches() {
    if command -v gtk-update-icon-cache >/dev/null 2>&1 && [ -d "$icons" ]; then
        gtk-update-icon-cache -q -f -t "$icons" >/dev/null 2>&1 || true
    fi
    if command -v update-desktop-database >/dev/null 2>&1 && [ -d "$applications" ]; then
        update-desktop-database -q "$applications" >/dev/null 2>&1 || true
    fi
}

# The desktop entry and icons are shared by every installation: they go with the one the entry
# starts.
entry_is_ours() {
    [ -f "$entry" ] || return 1
    [ "$(awk '/^\[/ { group = $0 } group == "[Desktop Entry]" && /^Exec=/ { sub(/^Exec=/, ""); print; exit }' "$entry")" = "$exec_path" ]
}

if [ "$remove" -eq 1 ]; then
    rm -rf -- "$folder" "$folder.previous" "$folder.failed" "$folder.staging"
    if entry_is_ours; then
        rm -f -- "$entry" "${icon_files[@]}"
        refresh_caches
    elif [ -f "$entry" ]; then
        echo "the desktop entry $entry starts another installation and was kept"
    fi
    echo "removed $folder; the panel's data and stored sign-in were kept"
    exit 0
fi

if [ -z "$build" ]; then
    "$root/scripts/install-deps.sh"
    build="$root/build-install"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Optimized >/dev/null
    cmake --build "$build" --parallel "$(nproc)" --target velnora
    installable "$build"
fi

# The new files are put together beside the folder and then take its place whole.
mkdir -p -- "$parent"
staging="$folder.staging"
scratch=""
trap 'rm -rf -- "$staging" ${scratch:+"$scratch"}' EXIT
rm -rf -- "$staging"
if grep -q -- "$manifest_step" "$build/cmake_install.cmake"; then
    scratch=$(mktemp -d)
    sed "s|$manifest_step|\\1\${CMAKE_CURRENT_LIST_DIR}\\2|" "$build/cmake_install.cmake" >"$scratch/cmake_install.cmake"
    cmake -DCMAKE_INSTALL_PREFIX="$staging" -DCMAKE_INSTALL_DO_STRIP=1 -P "$scratch/cmake_install.cmake" >/dev/null
else
    cmake --install "$build" --prefix "$staging" --strip >/dev/null
fi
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
