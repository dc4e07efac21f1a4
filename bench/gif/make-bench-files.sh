#!/usr/bin/env bash
# make-bench-files.sh OUTDIR: larger GIF files for the decoding benchmark, made by ImageMagick.
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
convert=${CONVERT:-$(command -v convert-im6.q16 || command -v convert)}
# A photo-like animation: 8 frames of 320 x 240 plasma, 256 colours each.
"$convert" -seed 11 -delay 5 $(for i in 1 2 3 4 5 6 7 8; do echo "-size 320x240 plasma:fractal"; done) -loop 0 bench-photo-anim.gif
# Noise: the code table fills and clears over and over.
"$convert" -size 640x480 -seed 12 xc: +noise Random -colors 256 bench-noise-256.gif
# Interlaced photo-like still.
"$convert" -size 800x600 -seed 13 plasma:fractal -interlace GIF bench-interlaced.gif
# Flat colours with long runs, as the game's own artwork has.
"$convert" -size 640x480 xc:skyblue -fill red -draw 'circle 200,200 200,60' -fill green -draw 'rectangle 300,50 600,400' \
  -fill yellow -draw 'polygon 50,450 300,300 600,470' -colors 16 bench-flat-cartoon.gif
# An animation optimised by gifsicle: sub-rectangles, transparency, local tables.
"$convert" -seed 14 -delay 7 $(for i in 1 2 3 4 5 6; do echo "-size 240x180 plasma:fractal"; done) -loop 0 plasma-anim.gif
gifsicle -w -O3 plasma-anim.gif > bench-gifsicle-O3.gif
rm plasma-anim.gif
touch stamp
