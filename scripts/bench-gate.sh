#!/usr/bin/env bash
# Runs every benchmark of bench/ once at its full size in a built optimised tree (default
# build-optimized, or VELNORA_BUILD_DIR, or the first argument) and fails when one fails, prints
# no result, or has a measure over goalMargin times its goal. The margin catches a fall of ten
# times, not the noise of a loaded machine. CI runs this after the suite (.ci/run).
set -euo pipefail

readonly goalMargin=3
# A benchmark that runs longer than this is taken as hung.
readonly benchTimeoutSeconds=900

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-${VELNORA_BUILD_DIR:-$root/build-optimized}}"
# shellcheck source=scripts/bench-common.sh
source "$root/scripts/bench-common.sh"
bench_require_optimized "$build"

mapfile -t names < <(bench_names "$build")
if [ "${#names[@]}" -eq 0 ]; then
    echo "no benchmarks in $build" >&2
    exit 1
fi

failures=()
summary=()
started=$SECONDS
for name in "${names[@]}"; do
    executable="$(bench_executable "$build" "$name")"
    if [ -z "$executable" ]; then
        failures+=("$name: not built")
        continue
    fi
    echo "=== $name"
    output="$(mktemp)"
    began=$SECONDS
    status=0
    bench_run timeout "$benchTimeoutSeconds" "$executable" >"$output" 2>&1 || status=$?
    cat "$output"
    echo "--- $name: $((SECONDS - began)) s"
    if [ "$status" -ne 0 ]; then
        failures+=("$name: exit status $status")
    elif ! grep -q $'^bench-result\t' "$output"; then
        failures+=("$name: printed no result")
    fi
    # bench-result<TAB>measure<TAB>statistic<TAB>value<TAB>goal|none
    while IFS=$'\t' read -r measure statistic value goal; do
        if [ "$goal" = none ]; then
            summary+=("$(printf '%-24s %-60s %-6s %10.2f ms   no goal' "$name" "$measure" "$statistic" "$value")")
            continue
        fi
        verdict="$(awk -v v="$value" -v g="$goal" -v m="$goalMargin" \
            'BEGIN { print (v + 0 > m * g) ? "FAIL" : (v + 0 < g + 0 ? "ok" : "over the goal") }')"
        summary+=("$(printf '%-24s %-60s %-6s %10.2f ms   goal < %g ms, limit %g ms: %s' "$name" "$measure" \
            "$statistic" "$value" "$goal" "$(awk -v g="$goal" -v m="$goalMargin" 'BEGIN { print m * g }')" "$verdict")")
        if [ "$verdict" = FAIL ]; then
            failures+=("$name: $measure, $statistic $value ms is over $goalMargin times its goal of $goal ms")
        fi
    done < <(sed -n $'s/^bench-result\t//p' "$output")
    rm -f "$output"
done

echo
echo "Benchmarks, full size, once ($((SECONDS - started)) s in all; a measure fails over $goalMargin times its goal):"
printf '%s\n' "${summary[@]}"
failed=0
for name in "${names[@]}"; do
    for failure in "${failures[@]}"; do
        if [[ "$failure" == "$name:"* ]]; then failed=$((failed + 1)); break; fi
    done
done
if [ "${#failures[@]}" -gt 0 ]; then
    echo
    printf 'benchmark gate: %s\n' "${failures[@]}" >&2
fi
echo "benchmarks: $(( ${#names[@]} - failed )) passed, $failed failed"
[ "$failed" -eq 0 ]
