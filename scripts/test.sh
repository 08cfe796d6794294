#!/usr/bin/env bash
# The one test command: installs what is missing, configures, builds, and runs every test.
# VELNORA_BUILD_TYPE picks the build type (default Optimized, what users run; Check for quick
# local loops); each type has a build folder of its own, build-<type in lower case>, unless
# VELNORA_BUILD_DIR names one.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
type="${VELNORA_BUILD_TYPE:-Optimized}"
build="${VELNORA_BUILD_DIR:-$root/build-${type,,}}"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" >/dev/null
cmake --build "$build" --parallel "$(nproc)"

# Session services the tests use run inside their own private session bus.
cd "$build"
exec "$root/scripts/with-test-services.sh" ctest --output-on-failure --parallel "$(nproc)" "$@"
