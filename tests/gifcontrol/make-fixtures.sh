#!/usr/bin/env bash
# make-fixtures.sh OUTDIR: makes the table of small GIF files the GIF tests compare against giflib.
#
# Made by other programs: ImageMagick (im-*), gifsicle (gs-*) and giflib's gifbuild (gb-*), plus
# byte-exact oddities from craft_gifs.py and files cut short with head (trunc-*). The names read
# like a checklist. Deterministic: the same tools give the same files.
set -euo pipefail
out=$1
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
cd "$out"
rm -f ./*.gif ./*.txt

convert=${CONVERT:-$(command -v convert-im6.q16 || command -v convert)}
need() { command -v "$1" >/dev/null || { echo "make-fixtures: $1 is missing (scripts/setup installs it)" >&2; exit 1; }; }
need "$convert"; need gifsicle; need gifbuild; need python3

# rows W H SEED COLOURS: pseudo-random pixel rows for gifbuild (one digit per pixel, COLOURS <= 10).
rows() {
  awk -v w="$1" -v h="$2" -v s="$3" -v n="$4" 'BEGIN { x = s;
    for (y = 0; y < h; y++) { r = ""; for (i = 0; i < w; i++) { x = (x * 69069 + 1) % 4294967296; r = r int(x / 65536) % n }; print r } }'
}
# frame LEFT TOP W H SEED COLOURS [DISPOSAL DELAY TRANSPARENT [interlaced]]
frame() {
  local left=$1 top=$2 w=$3 h=$4 seed=$5 n=$6 disposal=${7:-} delay=${8:-0} transparent=${9:--1} mode=${10:-}
  if [[ -n "$disposal" ]]; then
    printf 'graphics control\n\tdisposal mode %s\n\tdelay %s\n\ttransparent index %s\nend\n\n' "$disposal" "$delay" "$transparent"
  fi
  printf 'image\nimage left %s\nimage top %s\n' "$left" "$top"
  [[ "$mode" == interlaced ]] && printf 'image interlaced\n'
  printf 'image bits %s by %s\n' "$w" "$h"
  rows "$w" "$h" "$seed" "$n"
  printf '\n'
}
screen() {  # screen W H: a logical screen with an 8-colour global table
  printf 'screen width %s\nscreen height %s\nscreen background 0\n\nscreen map\n' "$1" "$2"
  printf '\trgb 255 000 000 is 0\n\trgb 000 255 000 is 1\n\trgb 000 000 255 is 2\n\trgb 255 255 000 is 3\n'
  printf '\trgb 000 255 255 is 4\n\trgb 255 000 255 is 5\n\trgb 128 128 128 is 6\n\trgb 255 255 255 is 7\nend\n\n'
}
localmap() {  # localmap N SEED: an image map of N colours
  printf 'image map\n'
  awk -v n="$1" -v s="$2" 'BEGIN { for (i = 0; i < n; i++) printf "\trgb %03d %03d %03d is %d\n", (i*53+s*17)%256, (i*101+s*29)%256, (i*197+s*7)%256, i }'
  printf 'end\n'
}
build() { gifbuild "$1.txt" > "$1.gif"; rm "$1.txt"; }

# --- giflib's gifbuild: disposal modes, transparency, tables, positions -------------------------
{ screen 8 8; frame 0 0 8 8 1 8 0 3; frame 2 1 4 5 2 8 0 3 3; frame 1 4 6 3 3 8 0 3; } > gb-disposal-0-none.txt
{ screen 8 8; frame 0 0 8 8 1 8 1 3; frame 2 1 4 5 2 8 1 3 3; frame 1 4 6 3 3 8 1 3 5; } > gb-disposal-1-keep.txt
{ screen 9 7; frame 0 0 9 7 4 8 1 4; frame 1 1 5 4 5 8 2 4 2; frame 3 2 5 5 6 8 2 4; frame 0 0 3 3 7 8 1 4 0; } > gb-disposal-2-background.txt
{ screen 8 8; frame 0 0 8 8 1 8 2 3; frame 2 1 4 5 2 8 2 3 3; frame 1 4 6 3 3 8 2 3; } > gb-disposal-2-all-frames.txt
{ screen 10 6; frame 0 0 10 6 8 8 1 5; frame 1 1 4 4 9 8 3 5 1; frame 5 2 5 4 10 8 3 5; frame 2 0 3 6 11 8 1 5 6; } > gb-disposal-3-previous.txt
{ screen 12 9; frame 1 1 10 7 12 8 0 2 7; frame 0 0 12 9 13 8 1 2 0; frame 2 2 6 5 14 8 2 2 4; frame 4 3 7 6 15 8 3 2 1;
  frame 0 5 12 4 16 8 1 2; frame 3 0 5 9 17 8 3 2 2; frame 6 6 6 3 18 8 2 2; } > gb-disposal-mix-0-1-2-3.txt
{ screen 6 6; frame 0 0 6 6 19 8 1 0 7; frame 2 2 3 3 20 8 1 0; } > gb-transparent-first-frame.txt
{ screen 7 5; frame 0 0 7 5 21 8 0 0 2; } > gb-transparent-single.txt
# "screen colors 2" keeps gifbuild from setting the global-table flag without writing a table.
{ printf 'screen width 8\nscreen height 8\nscreen colors 2\nscreen background 0\n\n'
  printf 'image\nimage left 0\nimage top 0\n'; localmap 2 1; printf 'image bits 8 by 8\n'; rows 8 8 22 2; printf '\n'
  printf 'image\nimage left 1\nimage top 2\n'; localmap 4 2; printf 'image bits 5 by 3\n'; rows 5 3 23 4; printf '\n'
  printf 'image\nimage left 0\nimage top 0\n'; localmap 8 3; printf 'image bits 7 by 7\n'; rows 7 7 24 8; printf '\n'
  printf 'image\nimage left 3\nimage top 3\n'; localmap 16 4; printf 'image bits 4 by 5\n'; rows 4 5 25 10; printf '\n'
} > gb-local-tables-only.txt
{ screen 6 6; frame 0 0 6 6 26 8
  printf 'image\nimage left 1\nimage top 1\n'; localmap 4 5; printf 'image bits 4 by 4\n'; rows 4 4 27 4; printf '\n'
  frame 0 0 6 6 28 8; } > gb-local-and-global-tables.txt
{ screen 4 4; frame 0 0 4 4 29 8 1 2; frame 6 5 3 3 30 8 1 2; frame 2 9 5 2 31 8 0 2 1; } > gb-frames-outside-screen.txt
{ screen 9 17; frame 0 0 9 17 32 8 1 1 - interlaced; frame 0 0 5 1 33 8 1 1 -1 interlaced; frame 0 0 4 2 34 8 1 1 -1 interlaced
  frame 0 0 3 3 35 8 1 1 -1 interlaced; frame 0 0 2 4 36 8 1 1 -1 interlaced; frame 0 0 6 5 37 8 1 1 -1 interlaced
  frame 0 0 7 8 38 8 1 1 -1 interlaced; frame 0 0 8 9 39 8 1 1 -1 interlaced; } > gb-interlaced-heights.txt
sed -i 's/transparent index -$/transparent index -1/' gb-interlaced-heights.txt
{ screen 13 9; frame 0 0 1 1 40 8 1 0; frame 0 0 1 9 41 8 1 0; frame 0 0 13 1 42 8 1 0; frame 3 2 7 5 43 8 1 0; } > gb-odd-sizes.txt
{ screen 5 5; printf 'netscape loop 2\n\n'; frame 0 0 5 5 44 8 1 0; frame 0 0 5 5 45 8 1 3; frame 0 0 5 5 46 8 1 100; } > gb-loop-2-delays.txt
for f in gb-*.txt; do build "${f%.txt}"; done

# --- ImageMagick ---------------------------------------------------------------------------------
"$convert" -size 5x3 xc:red xc:blue -loop 0 im-two-frames-red-blue.gif
"$convert" -size 7x5 -seed 1 plasma:fractal im-odd-size-7x5.gif
"$convert" -size 1x1 xc:'#336699' im-odd-size-1x1.gif
"$convert" -size 37x23 -seed 3 plasma:fractal -interlace GIF im-interlaced-plasma-37x23.gif
"$convert" -delay 7 -seed 5 -size 31x19 plasma:fractal -size 31x19 plasma:fractal -size 31x19 plasma:fractal \
  -interlace GIF -loop 0 im-interlaced-anim-3-frames.gif
"$convert" -size 300x200 -seed 4 xc: +noise Random -colors 256 im-noise-full-code-table.gif
"$convert" -dispose Background -delay 10 -size 24x24 xc:none -fill red -draw 'circle 12,12 12,4' \
  \( -size 24x24 xc:none -fill blue -draw 'rectangle 2,2 10,20' \) \
  \( -size 24x24 xc:none -fill green -draw 'rectangle 8,8 22,14' \) -loop 0 im-transparent-dispose-background.gif
"$convert" -dispose Previous -delay 10 -size 24x24 xc:yellow \
  \( -size 24x24 xc:yellow -fill red -draw 'circle 12,12 12,4' \) \
  \( -size 24x24 xc:yellow -fill blue -draw 'rectangle 2,2 10,20' \) -layers OptimizePlus -loop 0 im-dispose-previous-optimized.gif
"$convert" -size 29x13 -seed 6 plasma:fractal -monochrome im-monochrome.gif
"$convert" -delay 5 -seed 8 -size 16x16 plasma:red-yellow -size 16x16 plasma:blue-green -loop 0 im-two-palettes.gif

# --- gifsicle ------------------------------------------------------------------------------------
gifsicle -w -O3 im-interlaced-anim-3-frames.gif > gs-optimized-O3.gif
gifsicle -w -O2 --colors 16 im-dispose-previous-optimized.gif > gs-optimized-colors-16.gif
gifsicle -w -i gb-disposal-mix-0-1-2-3.gif > gs-interlaced-disposal-mix.gif
gifsicle -w --loopcount=3 im-two-frames-red-blue.gif > gs-loop-3.gif
gifsicle -w --disposal=previous --position 2,3 gb-odd-sizes.gif '#0' --disposal=background --position 0,0 \
  gb-transparent-single.gif --disposal=none --position 5,1 im-odd-size-7x5.gif > gs-disposal-positions.gif
gifsicle -w --colors 4 im-interlaced-plasma-37x23.gif > gs-colors-4.gif

# --- byte-exact oddities -----------------------------------------------------------------------
python3 "$here/craft_gifs.py" .

# --- cut short -----------------------------------------------------------------------------------
cut() { local src=$1 n=$2; head -c "$n" "$src.gif" > "trunc-$src-at-$n.gif"; }
size=$(stat -c %s im-interlaced-anim-3-frames.gif)
for n in 5 11 40 $((size / 2)) $((size - 20)) $((size - 1)); do cut im-interlaced-anim-3-frames "$n"; done
size=$(stat -c %s gb-disposal-mix-0-1-2-3.gif)
for n in 30 $((size / 3)) $((size - 3)); do cut gb-disposal-mix-0-1-2-3 "$n"; done
ls ./*.gif | wc -l > count.txt
