#!/usr/bin/env bash
# Makes the zip package the panel's updater applies and prints its entry for the update manifest.
#
#   scripts/release.sh [--build DIR] [--output DIR] BUILD_NUMBER
#
# Without --build it builds an optimised tree with BUILD_NUMBER in build-release; --build DIR
# builds the executable of a configured tree, whose build number must be BUILD_NUMBER, and
# packages it. Either tree must compile the panel with -O2 -DNDEBUG. The version is the project's.
# The package (velnora-VERSION-BUILD.zip, from the install rules) goes to --output, by default the
# build folder's "release" folder.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

die() {
    echo "release.sh: $*" >&2
    exit 1
}

build=""
output=""
while [ $# -gt 0 ]; do
    case "$1" in
        --build) [ $# -ge 2 ] || die "--build needs a build folder"; build=$2; shift 2 ;;
        --output) [ $# -ge 2 ] || die "--output needs a folder"; output=$2; shift 2 ;;
        --) shift; break ;;
        -*) die "unknown option: $1" ;;
        *) break ;;
    esac
done
[ $# -eq 1 ] || die "usage: release.sh [--build DIR] [--output DIR] BUILD_NUMBER"
number=$1
[[ "$number" =~ ^(0|[1-9][0-9]{0,8})$ ]] || die "BUILD_NUMBER must be a decimal number without leading zeros"

# Standard output carries the manifest entry only.
if [ -z "$build" ]; then
    "$root/scripts/install-deps.sh" >&2
    build="$root/build-release"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Optimized -DVELNORA_BUILD_NUMBER="$number" >/dev/null
    cmake --build "$build" --parallel "$(nproc)" --target velnora >&2
else
    # Built first: a tree configured anew since its last build would otherwise ship the
    # executable of the earlier configuration.
    [ -f "$build/CMakeCache.txt" ] && [ -f "$build/CPackConfig.cmake" ] || die "$build is not a configured build folder"
    cmake --build "$build" --parallel "$(nproc)" --target velnora >&2
fi

# What users run is optimised and without assertions: every compilation of the executable and
# of velnora_lib the build lists carries -O2 as its last optimisation level, and -DNDEBUG.
[ -f "$build/compile_commands.json" ] || die "$build has no compile_commands.json that shows how the panel is compiled"
unfit=$(awk '
    /^[[:space:]]*"command":/ {
        target = index($0, " -o CMakeFiles/velnora.dir/") ? "velnora" : index($0, " -o CMakeFiles/velnora_lib.dir/") ? "velnora_lib" : ""
        if (target == "")
            next
        seen[target] = 1
        level = ""; ndebug = 0; object = ""
        for (i = 1; i <= NF; i++) {
            if ($i ~ /^-O/) level = $i
            else if ($i == "-DNDEBUG") ndebug = 1
            else if ($i == "-UNDEBUG") ndebug = 0
            else if ($i == "-o" && i < NF) object = $(i + 1)
        }
        if (level != "-O2" || !ndebug) { print object " is compiled without -O2 and -DNDEBUG"; found = 1; exit }
    }
    END {
        if (!found && !seen["velnora"]) print "no compilation of the velnora executable is listed"
        else if (!found && !seen["velnora_lib"]) print "no compilation of velnora_lib is listed"
    }' "$build/compile_commands.json")
[ -z "$unfit" ] || die "$build cannot make a release: $unfit (make it from an Optimized tree)"

# The entry carries exactly what the executable carries, or the update would be offered again.
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
built_number=$(cache_value VELNORA_BUILD_NUMBER)
[ "$built_number" = "$number" ] || die "$build was built with build number '$built_number', not $number"
version=$(cache_value CMAKE_PROJECT_VERSION)
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || die "the project's version '$version' is not major.minor.patch"
build_type=$(cache_value CMAKE_BUILD_TYPE)
[ "$build_type" = Optimized ] || echo "release.sh: note: $build is a '$build_type' build, not Optimized" >&2

output=${output:-$build/release}
mkdir -p -- "$output"
output=$(cd "$output" && pwd -P)
package="$output/velnora-$version-$number.zip"
rm -f -- "$package"
cpack -G ZIP --config "$build/CPackConfig.cmake" -B "$output" >/dev/null
rm -rf -- "$output/_CPack_Packages"
[ -f "$package" ] || die "CPack wrote no $package"

# What the updater needs: the executable at the root, only plain relative entries, and neither
# the installation marker (the updater writes it) nor the updater script.
entries=$(unzip -Z1 "$package")
grep -qx 'velnora' <<<"$entries" || die "the package holds no velnora at its root"
while IFS= read -r name; do
    case "$name" in
        /*|*\\*|..|../*|*/..|*/../*) die "the package holds an unsafe entry: $name" ;;
        .velnora-installation|*/.velnora-installation|apply_update.sh|*/apply_update.sh)
            die "the package holds $name" ;;
    esac
done <<<"$entries"

sha256=$(sha256sum -- "$package" | cut -d' ' -f1)
size=$(stat -c %s -- "$package")
release_host=$(cache_value VELNORA_RELEASE_HOST)
release_path=$(cache_value VELNORA_RELEASE_PATH)
echo "package: $package" >&2
echo "downloadUrl is the publisher's: https on the manifest's own host, or" >&2
echo "  https://$release_host/$release_path/releases/download/<tag>/$(basename "$package")" >&2
printf '{\n  "version": "%s",\n  "build": %s,\n  "sha256": "%s",\n  "size": %s\n}\n' \
    "$version" "$number" "$sha256" "$size"
