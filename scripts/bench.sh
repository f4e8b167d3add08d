#!/usr/bin/env bash
# Runs every benchmark binary of a build folder, then the show's own frame-rate
# report (which reads data/ from the repository root).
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
