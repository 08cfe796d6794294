# Sourced by with-test-services.sh: a Secret Service (gnome-keyring) on the private session bus.
# The daemon gets its own HOME, data and runtime folders under $VELNORA_TEST_RUNTIME, so the real
# user's keyring is never touched. Its "login" collection is created unlocked with a throw-away
# test password (gnome-keyring creates no login keyring for an empty one) and is the default.

keyring_home="$VELNORA_TEST_RUNTIME/keyring-home"
keyring_runtime="$VELNORA_TEST_RUNTIME/keyring-run"
keyring_pid=""

keyring_env() {
    env HOME="$keyring_home" XDG_DATA_HOME="$keyring_home/.local/share" XDG_CONFIG_HOME="$keyring_home/.config" \
        XDG_RUNTIME_DIR="$keyring_runtime" "$@"
}

keyring_has_owner() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'
}

if command -v gnome-keyring-daemon >/dev/null 2>&1; then
    mkdir -p "$keyring_home/.local/share" "$keyring_runtime"
    chmod 700 "$keyring_home" "$keyring_runtime"
    printf '%s' "velnora-test" | keyring_env gnome-keyring-daemon --login >"$VELNORA_TEST_RUNTIME/keyring.log" 2>&1 || true
    keyring_env gnome-keyring-daemon --start --components=secrets >>"$VELNORA_TEST_RUNTIME/keyring.log" 2>&1 || true
    for _ in $(seq 1 50); do
        keyring_has_owner && break
        sleep 0.1
    done
    if keyring_has_owner; then
        keyring_pid="$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null |
            sed -n 's/^ *uint32 //p' || true)"
        dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
            org.freedesktop.Secret.Service.SetAlias string:default \
            objpath:/org/freedesktop/secrets/collection/login >/dev/null 2>&1 || true
    else
        echo "keyring.sh: the Secret Service did not start (see $VELNORA_TEST_RUNTIME/keyring.log)" >&2
    fi
else
    echo "keyring.sh: gnome-keyring-daemon is not installed" >&2
fi

stop_keyring() {
    if [ -n "$keyring_pid" ]; then
        kill "$keyring_pid" 2>/dev/null || true
    fi
}
