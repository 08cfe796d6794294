# shellcheck shell=bash
# Shared by bench-gate.sh and bench-compare.sh (sourced, not run).

# The benchmarks of an optimised build tree, one name a line: the tests labelled "bench", each
# named after its executable.
bench_names() {
    ctest --test-dir "$1" -N -L bench | sed -n 's/^ *Test *#[0-9]*: *\([^ ]*\).*/\1/p'
}

# The executable of benchmark $2 in build tree $1.
bench_executable() {
    find "$1/bench" -type f -name "$2" -perm -u+x -print -quit
}

# Runs a command (a benchmark at its full size, or a wrapper such as timeout or taskset and then
# the benchmark) offscreen on a session bus of its own, which the order automation's
# notifications need.
bench_run() {
    dbus-run-session -- env QT_QPA_PLATFORM=offscreen QT_FATAL_WARNINGS=0 "$@"
}

# Fails unless build tree $1 is of the Optimized type: times mean nothing elsewhere.
bench_require_optimized() {
    local type
    type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$1/CMakeCache.txt" 2>/dev/null)"
    if [ "$type" != Optimized ]; then
        echo "$1 is not an Optimized build tree (CMAKE_BUILD_TYPE: ${type:-none})" >&2
        return 1
    fi
}
