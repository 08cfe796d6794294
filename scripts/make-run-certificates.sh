#!/usr/bin/env bash
# Makes the loopback TLS files of a run in a new private folder:
#   make-run-certificates.sh FOLDER
# FOLDER/ca.crt      a one-day certificate authority that may vouch for 127.0.0.1 and localhost only
# FOLDER/server.crt  the server certificate it signed for those two names
# FOLDER/server.key  the server certificate's key
# The authority's key exists only until the server certificate is signed, and is removed even when
# a step fails. FOLDER must not exist yet.
#
# VELNORA_RUN_TLS_PROBE_NAMES (for tests only): subject names ("DNS:example.com IP:10.0.0.1") for
# which probe-1.crt, probe-2.crt... are also signed before the key goes, so that a test can see
# the authority's name constraints refuse them.
set -euo pipefail

if [ "$#" -ne 1 ] || [ -z "$1" ]; then
    echo "usage: $0 FOLDER" >&2
    exit 2
fi
folder="$1"

umask 077
mkdir -m 700 -- "$folder"
cd -- "$folder"
trap 'rm -f ca.key ca.srl server.csr server.ext probe.csr probe.key probe.ext' EXIT

openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.crt -days 1 \
    -subj "/CN=VELNORA run authority" \
    -addext "basicConstraints=critical,CA:TRUE,pathlen:0" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -addext "nameConstraints=critical,permitted;IP:127.0.0.1/255.255.255.255,permitted;DNS:localhost" \
    2>/dev/null

# sign STEM COMMON_NAME SUBJECT_NAMES CERTIFICATE: a key in STEM.key and a certificate signed for it.
sign() {
    openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=$2" 2>/dev/null
    printf '%s\n' "subjectAltName=$3" "basicConstraints=CA:FALSE" \
        "keyUsage=digitalSignature,keyEncipherment" "extendedKeyUsage=serverAuth" >"$1.ext"
    openssl x509 -req -in "$1.csr" -CA ca.crt -CAkey ca.key -CAcreateserial -out "$4" -days 1 \
        -extfile "$1.ext" 2>/dev/null
    rm -f "$1.csr" "$1.ext"
}

sign server 127.0.0.1 "IP:127.0.0.1,DNS:localhost" server.crt

read -r -a probes <<<"${VELNORA_RUN_TLS_PROBE_NAMES:-}"
for index in "${!probes[@]}"; do
    sign probe localhost "${probes[$index]}" "probe-$((index + 1)).crt"
    rm -f probe.key
done

rm -f ca.key ca.srl
