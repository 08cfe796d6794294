#!/usr/bin/env bash
# Compares the benchmarks of this tree with those of another revision:
#   scripts/bench-compare.sh REV [BENCHMARK...]
# Builds REV's benchmarks optimised in a tree of its own (build-compare/<commit>: the sources
# from git archive, never this tree's checkout), builds this tree's in build-optimized, then runs
# both trees' benchmarks alternately on one core, a round after another, and prints each
# median (each one-off time for a benchmark that measures once) side by side. The benchmarks are
# those both trees have, or the ones named.
#   VELNORA_BENCH_CORE   the core (default: the last one)
#   VELNORA_BENCH_ROUNDS rounds (default 3)
#   VELNORA_BUILD_JOBS   build jobs (default: the number of cores)
set -euo pipefail

if [ $# -lt 1 ]; then
    echo "usage: $0 REV [BENCHMARK...]" >&2
    exit 2
fi
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/bench-common.sh
source "$root/scripts/bench-common.sh"
rev="$1"
shift
commit="$(git -C "$root" rev-parse --verify "$rev^{commit}")"
short="$(git -C "$root" rev-parse --short "$commit")"
core="${VELNORA_BENCH_CORE:-$(($(nproc) - 1))}"
rounds="${VELNORA_BENCH_ROUNDS:-3}"
jobs="${VELNORA_BUILD_JOBS:-$(nproc)}"

other="$root/build-compare/$commit"
if [ ! -f "$other/source/CMakeLists.txt" ]; then
    rm -rf "$other/source"
    mkdir -p "$other/source"
    git -C "$root" archive "$commit" | tar -x -C "$other/source"
fi

# Configures and builds the benchmarks of the tree at $1 in $2.
build_benchmarks() {
    local launcher=()
    # ccache, where there is one, without precompiled headers, which it would not reuse.
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DVELNORA_PRECOMPILED_HEADERS=OFF)
    fi
    if [ ! -f "$2/CMakeCache.txt" ]; then
        cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Optimized "${launcher[@]}" >/dev/null
    fi
    bench_require_optimized "$2"
    local targets
    mapfile -t targets < <(bench_names "$2")
    echo "building ${#targets[@]} benchmarks in $2" >&2
    nice cmake --build "$2" --parallel "$jobs" --target "${targets[@]}" >/dev/null
}
build_benchmarks "$other/source" "$other/build-optimized"
build_benchmarks "$root" "$root/build-optimized"
trees=("$other/build-optimized" "$root/build-optimized")
here="$(git -C "$root" rev-parse --short HEAD)"
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then here="$here+changes"; fi
labels=("$short" "$here")

if [ $# -gt 0 ]; then
    names=("$@")
else
    mapfile -t names < <(comm -12 <(bench_names "${trees[0]}" | sort) <(bench_names "${trees[1]}" | sort))
fi

results="$(mktemp -d)"
trap 'rm -rf "$results"' EXIT
# "measure<TAB>value" for each median line of a benchmark's output ("... median 12.3 ms ...",
# "... median: 12.3 ms"), and for the one-off times ("syncPending:    1234.5 ms, ...").
medians() {
    awk '{
        line = $0
        sub(/^[ \t]+/, "", line)
        if (match(line, /[ \t:]+(n=[0-9]+[ \t]+)?median:?[ \t]+[0-9.]+ ms/)) {
            value = substr(line, RSTART, RLENGTH)
            sub(/ ms$/, "", value)
            sub(/.*[ \t]/, "", value)
            print substr(line, 1, RSTART - 1) "\t" value
        } else if (match(line, /^[^:\t]+:[ \t]+[0-9.]+ ms,/)) {
            value = substr(line, index(line, ":") + 1)
            sub(/^[ \t]+/, "", value)
            sub(/ ms,.*/, "", value)
            print substr(line, 1, index(line, ":") - 1) "\t" value
        }
    }' "$1"
}

for round in $(seq 1 "$rounds"); do
    for name in "${names[@]}"; do
        for side in 0 1; do
            executable="$(bench_executable "${trees[$side]}" "$name")"
            if [ -z "$executable" ]; then
                echo "$name is not built in ${trees[$side]}" >&2
                exit 1
            fi
            echo "round $round/$rounds: $name (${labels[$side]}) on core $core" >&2
            log="$results/$name.$side.$round"
            if ! bench_run taskset -c "$core" "$executable" >"$log" 2>&1; then
                cat "$log" >&2
                echo "$name (${labels[$side]}) failed" >&2
                exit 1
            fi
            medians "$log" >"$log.medians"
        done
    done
done

for name in "${names[@]}"; do
    echo
    printf '%s, core %s, %s rounds, ms\n' "$name" "$core" "$rounds"
    printf '  %-60s %-24s %s\n' "" "${labels[0]}" "${labels[1]}"
    while IFS= read -r measure; do
        line="$(printf '  %-60.60s' "$measure")"
        for side in 0 1; do
            values=""
            for round in $(seq 1 "$rounds"); do
                value="$(awk -F'\t' -v m="$measure" '$1 == m { print $2; exit }' "$results/$name.$side.$round.medians")"
                values+="$(printf '%8s' "${value:--}")"
            done
            line+="$(printf ' %-24s' "$values")"
        done
        echo "$line"
    done < <(cut -f1 "$results/$name.1.1.medians" "$results/$name.0.1.medians" | awk '!seen[$0]++')
done
