#!/usr/bin/env bash
# Runs every benchmark binary of a build folder, then the show's own frame-rate
# report and its capture speed (both read data/ from the repository root).
#   scripts/bench.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
for b in "$build"/bench/*/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
echo "== kestrel --bench"
"$build"/kestrel --bench
# The whole show captured and encoded, as show seconds per wall second; each
# run takes minutes on a machine with software GL.
echo "== kestrel --capture, whole show, encoding included"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
for run in "640x480 30" "1280x960 60"; do
  read -r size fps <<<"$run"
  "$build"/kestrel --capture "$tmp/bench.mp4" --size "$size" --fps "$fps" --seed 1 2>&1 | tail -n 1
done
