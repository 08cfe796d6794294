#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer in a tree of their own
# (build-sanitize) and runs the whole suite with the test services; any report stops the test.
# Not part of CI: it takes several times as long as the normal suite. Arguments go to ctest
# (e.g. -R tst_data_table). Leak detection is off (an owner destroyed with work in flight leaves
# that work's coroutine frames unfreed, by design); set ASAN_OPTIONS to change that.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELNORA_SANITIZE_BUILD_DIR:-$root/build-sanitize}"
jobs="${VELNORA_SANITIZE_JOBS:-4}"

# Check: -O0, with debug information so that a report names file and line. The flags go through CMAKE_CXX_FLAGS so that the precompiled headers and every file
# that uses them are compiled alike.
flags="-g -fsanitize=address,undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Check \
    -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" --parallel "$jobs"

export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=0}"
# The audits walk every page and dialog at every window size in one test function, several times
# slower here: Qt's guard against a hung test function gets 20 minutes instead of 5.
export QTEST_FUNCTION_TIMEOUT="${QTEST_FUNCTION_TIMEOUT:-1200000}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

cd "$build"
exec "$root/scripts/with-test-services.sh" ctest --output-on-failure --parallel "$jobs" "$@"
