#!/usr/bin/env bash
# Redraws the PNG sizes of the main icon with ImageMagick, shape for shape as in cpugauge.svg
# (this ImageMagick build reads no SVG; the half ring is drawn as short segments). Run after changing the SVG; the PNGs are committed.
set -euo pipefail
cd "$(dirname "$0")/../resources/icons"
arc=$(awk 'BEGIN { for (i = 0; i < 90; i++) { a = 3.14159265358979 * (1 + i / 90);
    b = 3.14159265358979 * (1 + (i + 1) / 90);
    printf "line %.2f,%.2f %.2f,%.2f ", 128 + 88 * cos(a), 148 + 88 * sin(a),
        128 + 88 * cos(b), 148 + 88 * sin(b) } }')
convert -size 256x256 xc:none \
    -fill '#23395d' -draw 'roundrectangle 8,8 247,247 40,40' \
    -fill none -stroke '#ffffff' -strokewidth 18 -draw "$arc" \
    -stroke '#ff5a36' -strokewidth 12 -draw 'stroke-linecap round line 128,148 186,86' \
    -stroke none -fill '#ffffff' -draw 'circle 128,148 144,148' \
    -fill '#7fb3ff' -draw 'roundrectangle 72,188 183,211 6,6' \
    -depth 8 cpugauge-256.png
for size in 16 24 32 48 64 128; do
    convert cpugauge-256.png -filter Lanczos -resize "${size}x${size}" -depth 8 "cpugauge-${size}.png"
done
