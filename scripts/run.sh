#!/usr/bin/env bash
# Builds the panel against the stand-in server on loopback, starts the server and then the panel.
# The stand-in speaks HTTPS (the panel takes its update feed over HTTPS only) with a certificate
# authority made for this run: the run build trusts the file named below, which exists only while
# the run lasts.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-run"
port="${VELNORA_STANDIN_PORT:-8787}"
tls="$build/run-tls"
authority="$tls/ca.crt"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELNORA_API_BASE="https://127.0.0.1:$port/velnora/v1" \
    -DVELNORA_EXTRA_CA_FILE="$authority" >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target velnora velnora_standin_server

# The run's authority may vouch for loopback names only; its key is gone once the server's
# certificate is signed, and its certificate when the run ends.
server=""
cleanup() {
    if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
    rm -rf "$tls"
}
trap cleanup EXIT
rm -rf "$tls"
"$root/scripts/make-run-certificates.sh" "$tls"

"$build/tools/standin_server/velnora_standin_server" --port "$port" \
    --tls-certificate "$tls/server.crt" --tls-key "$tls/server.key" &
server=$!
# Wait until the stand-in accepts connections (at most 10 s).
for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
    if ! kill -0 "$server" 2>/dev/null; then echo "the stand-in server did not start" >&2; exit 1; fi
    sleep 0.1
done

"$build/velnora"
