#!/usr/bin/env bash
# Runs a command with the services the tests need: a D-Bus session bus of its own, and whatever
# each script in test-services.d/ starts (each may define a stop_<name> function, called at the
# end). VELNORA_TEST_SERVICES, when set, names the scripts to use (default: all of them).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

if [ "${1:-}" != "--on-own-bus" ]; then
    exec dbus-run-session -- "$0" --on-own-bus "$@"
fi
shift
export VELNORA_IN_TEST_SESSION=1

export VELNORA_TEST_RUNTIME="$(mktemp -d /tmp/velnora-test-services.XXXXXX)"
stops=()
cleanup() {
    for stop in "${stops[@]}"; do "$stop" || true; done
    rm -rf "$VELNORA_TEST_RUNTIME"
}
trap cleanup EXIT

for service in "$here"/test-services.d/*.sh; do
    [ -e "$service" ] || continue
    if [ -n "${VELNORA_TEST_SERVICES:-}" ] && [[ " $VELNORA_TEST_SERVICES " != *" $(basename "$service" .sh) "* ]]; then
        continue
    fi
    # shellcheck source=/dev/null
    source "$service"
    name="$(basename "$service" .sh)"
    if declare -F "stop_${name//-/_}" >/dev/null; then stops+=("stop_${name//-/_}"); fi
done

set +e
"$@"
status=$?
set -e
exit $status
