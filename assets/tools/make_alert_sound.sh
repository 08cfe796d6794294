#!/bin/sh
# New-order alert: rising three-note bell chime (G5, B5, D6), about 1.7 s, mono.
# Debian: sox, libsox-fmt-mp3 (or lame).
set -e
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rate=44100
note() { # name freq octave-freq delay
    # fundamental + soft octave partial, soft 12 ms attack, logarithmic decay
    sox -n -r $rate -c 1 "$tmp/$1a.wav" synth 1.15 sine "$2" gain -3
    sox -n -r $rate -c 1 "$tmp/$1b.wav" synth 1.15 sine "$3" gain -15
    sox -m "$tmp/$1a.wav" "$tmp/$1b.wav" "$tmp/$1.wav" fade h 0.012 fade l 0 1.15 1.1 pad "$4" 0.3
}
note n1 783.99 1567.98 0
note n2 987.77 1975.53 0.22
note n3 1174.66 2349.32 0.44
sox -V1 -m "$tmp/n1.wav" "$tmp/n2.wav" "$tmp/n3.wav" "$tmp/chime.wav" \
    reverb 25 50 40 highpass 200 trim 0 1.7 fade t 0 1.7 0.15 gain -n -2
lame --quiet -m m -b 96 --resample 44.1 "$tmp/chime.wav" audio/new-order-alert-v7.mp3
echo "wrote audio/new-order-alert-v7.mp3"
