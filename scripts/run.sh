#!/usr/bin/env bash
# Builds the panel against the stand-in server on loopback, starts the server and then the panel.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-run"
port="${VELNORA_STANDIN_PORT:-8787}"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELNORA_API_BASE="http://127.0.0.1:$port/velnora/v1" >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target velnora velnora_standin_server

"$build/tools/standin_server/velnora_standin_server" --port "$port" &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
# Wait until the stand-in answers its health address (at most 10 s).
for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
    if ! kill -0 "$server" 2>/dev/null; then echo "the stand-in server did not start" >&2; exit 1; fi
    sleep 0.1
done

"$build/velnora"
