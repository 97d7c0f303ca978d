#!/usr/bin/env bash
# Turns the HAND cursor's 1-bit drawing (hand.xbm, with hand-mask.xbm for what is opaque) into the
# ARGB images the program loads, at 1x and, pixel for pixel doubled, at 2x. Run after changing the
# drawing; the PNGs are committed.
set -euo pipefail
cd "$(dirname "$0")/../resources/cursors"
convert hand.xbm \( hand-mask.xbm -negate \) -alpha off -compose CopyOpacity -composite \
    -define png:exclude-chunks=date,time PNG32:hand.png
convert hand.png -filter point -resize 200% -define png:exclude-chunks=date,time PNG32:hand@2x.png
