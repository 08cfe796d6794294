#!/bin/sh
# Render every branding/platform SVG to the PNG of the same name (Debian: librsvg2-bin).
set -e
cd "$(dirname "$0")/.."
for svg in branding/*.svg platforms/*.svg; do
    rsvg-convert --format=png --output="${svg%.svg}.png" "$svg"
    echo "rendered ${svg%.svg}.png"
done
