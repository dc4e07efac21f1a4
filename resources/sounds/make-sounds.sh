#!/usr/bin/env bash
# Makes the client's sound files with sox: short tones and chords of our own, one per name the
# client plays, in the layout of the common folder beside the program's folder.
# Usage: make-sounds.sh OUTPUT_FOLDER
set -euo pipefail
out=${1:?output folder}
rate=22050
mkdir -p "$out/music" "$out/voices" "$out/pk" "$out/halsted" "$out/dovanel"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# chord FILE SECONDS NOTE...: plucked notes sounding together, faded out, mixed to one channel.
chord() {
  local file=$1 len=$2
  shift 2
  local voices=()
  for n in "$@"; do voices+=(pluck "$n"); done
  sox -V1 -n -r $rate -b 16 -c $# "$tmp/chord.wav" synth "$len" "${voices[@]}"
  sox -V1 "$tmp/chord.wav" -c 1 "$file" remix - fade q 0.01 "$len" 0.25 gain -n -4
}
# tone FILE SECONDS SHAPE NOTE [EFFECT...]: one tone, softly shaped.
tone() {
  local file=$1 len=$2 shape=$3 note=$4
  shift 4
  sox -V1 -n -r $rate -b 16 -c 1 "$file" synth "$len" "$shape" "$note" fade q 0.005 "$len" 0.05 "$@" gain -n -6
}

# The background loop: a slow round of four chords, about eight seconds.
chord "$tmp/m1.wav" 2 C3 G3 C4 E4
chord "$tmp/m2.wav" 2 A2 E3 A3 C4
chord "$tmp/m3.wav" 2 F2 C3 F3 A3
chord "$tmp/m4.wav" 2 G2 D3 G3 B3
sox -V1 "$tmp/m1.wav" "$tmp/m2.wav" "$tmp/m3.wav" "$tmp/m4.wav" "$out/music/majiang.wav"

# The countdown warning: a short high beep.
tone "$out/music/tishi.wav" 0.15 sine A5
# The other entries of the sound table.
tone "$out/music/dapai.wav" 0.12 triangle E5
tone "$out/music/qupai.wav" 0.12 triangle C5
chord "$out/music/xipai.wav" 0.5 D4 F#4 A4
chord "$out/music/zhise.wav" 0.4 E4 G#4 B4

# The deal: a rising arpeggio.
tone "$tmp/d1.wav" 0.09 sine C5
tone "$tmp/d2.wav" 0.09 sine E5
tone "$tmp/d3.wav" 0.16 sine G5
sox -V1 "$tmp/d1.wav" "$tmp/d2.wav" "$tmp/d3.wav" "$out/voices/sys010.wav"
# Raising and lowering a card: a tick up and a tick down.
tone "$out/pk/sys020.wav" 0.06 sine 1320
tone "$out/pk/sys030.wav" 0.06 sine 880
# A card laid on the table: a soft knock.
tone "$out/pk/sys070.wav" 0.1 triangle 294
# A card given: two notes down.
tone "$tmp/g1.wav" 0.08 triangle A4
tone "$tmp/g2.wav" 0.12 triangle E4
sox -V1 "$tmp/g1.wav" "$tmp/g2.wav" "$out/pk/sys110.wav"
# The hand won: a bright major chord; the hand lost: a low minor one.
chord "$out/pk/sys121.wav" 1.2 C4 E4 G4 C5
chord "$out/pk/sys150.wav" 1.2 A2 C3 E3 A3

# Quick-phrase voices "v" group slot sex kind letter number ".wav": a short tone each, its pitch
# (in semitones from A4) by the voice and the phrase so that each sounds apart.
for slot in 10 20 30 40; do
  for sex in 0 1; do
    for kind in 2 3; do
      for phrase in 0 1 2 3 4 5 6 7 8 9; do
        semitones=$(( phrase - 9 + slot / 10 + sex * 3 + (kind - 2) * 2 ))
        tone "$out/halsted/v27${slot}${sex}${kind}a${phrase}.wav" 0.25 sine "%$semitones"
      done
    done
  done
done
