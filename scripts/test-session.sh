#!/usr/bin/env bash
# Runs one test on a session bus of its own, with a Secret Service and a sound server of its own:
# tests run side by side never share a stored credential, a notification daemon's name or a
# sink. The printer server is the run's own, started once by with-test-services.sh.
# VELNORA_TEST_SESSION_SERVICES, when set, names the session's services instead (a test that
# serves the Secret Service itself leaves out "keyring").
set -euo pipefail
export VELNORA_TEST_SERVICES="${VELNORA_TEST_SESSION_SERVICES:-keyring pulseaudio}"
exec "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/with-test-services.sh" "$@"
