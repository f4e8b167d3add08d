#!/usr/bin/env bash
# Makes docs/contact-sheet.png: the seven scenes at telling moments, each
# rendered by kestrel --screenshot from the start of its block, tiled by ffmpeg.
#   scripts/contact-sheet.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# block start, moment: S1 captions, S2 spindle, S5 glare burst, S3 spiral web,
# S4 light volume rings, S6 square vortex, S7 closing picture
shots=("0 9000" "14151 26000" "35831 38500" "49490 56000" "68511 74000" "98883 106000"
       "140008 143000")
i=0
for shot in "${shots[@]}"; do
  read -r start at <<<"$shot"
  "$build"/kestrel --size 320x240 --seed 1 --start "$start" --screenshot "$at" --out "$tmp"
  mv "$tmp/frame_$at.png" "$tmp/shot_$i.png"
  i=$((i + 1))
done
# Seven tiles in a 4 x 2 grid; the eighth place stays the page colour.
ffmpeg -v error -y -start_number 0 -i "$tmp/shot_%d.png" \
  -vf "pad=328:248:4:4:white,tile=4x2:padding=0:color=white" -frames:v 1 docs/contact-sheet.png
echo "docs/contact-sheet.png"
