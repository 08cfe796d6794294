#!/usr/bin/env bash
# The one test command: installs what is missing, configures, builds, and runs every test.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELNORA_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Check >/dev/null
cmake --build "$build" --parallel "$(nproc)"

# Session services the tests use run inside their own private session bus.
cd "$build"
exec "$root/scripts/with-test-services.sh" ctest --output-on-failure --parallel "$(nproc)" "$@"
