# Sourced by with-test-services.sh: a PulseAudio server with one null sink, so that the alarm's
# playback can be heard on the sink's monitor without a sound card. Its own HOME and runtime
# folder under $VELNORA_TEST_RUNTIME; the tests reach it through PULSE_SERVER.

pulse_home="$VELNORA_TEST_RUNTIME/pulse-home"
pulse_runtime="$VELNORA_TEST_RUNTIME/pulse-run"
pulse_pid=""

if command -v pulseaudio >/dev/null 2>&1; then
    mkdir -p "$pulse_home" "$pulse_runtime"
    chmod 700 "$pulse_home" "$pulse_runtime"
    env HOME="$pulse_home" XDG_RUNTIME_DIR="$pulse_runtime" PULSE_RUNTIME_PATH="$pulse_runtime" \
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
        -L "module-null-sink sink_name=velnora_test_sink" \
        -L "module-native-protocol-unix socket=$pulse_runtime/native auth-anonymous=1" \
        >"$VELNORA_TEST_RUNTIME/pulseaudio.log" 2>&1 &
    pulse_pid=$!
    for _ in $(seq 1 50); do
        [ -S "$pulse_runtime/native" ] && break
        sleep 0.1
    done
    if [ -S "$pulse_runtime/native" ]; then
        export PULSE_SERVER="unix:$pulse_runtime/native"
        export VELNORA_TEST_PULSE_SINK="velnora_test_sink"
    else
        echo "pulseaudio.sh: the sound server did not start (see $VELNORA_TEST_RUNTIME/pulseaudio.log)" >&2
    fi
else
    echo "pulseaudio.sh: pulseaudio is not installed" >&2
fi

stop_pulseaudio() {
    if [ -n "$pulse_pid" ]; then
        kill "$pulse_pid" 2>/dev/null || true
    fi
}
