#!/usr/bin/env bash
# Runs a command with the session services the tests need.
set -euo pipefail
exec "$@"
