#!/usr/bin/env bash
# Jump latency on the desktop (bench_dev, 640x480 headless) and on the page
# (jump-bench.mjs, 640x480 in headless Chromium), side by side, with the
# machine's load before and after.
#   scripts/jump-bench.sh [BUILD]   (needs BUILD/ and build-web/: make bench-jumps)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
[ -x "$build/bench/driver/bench_dev" ] || { echo "jump-bench.sh: no $build/bench/driver/bench_dev (make build)" >&2; exit 1; }
[ -f build-web/index.html ] || { echo "jump-bench.sh: no build-web/index.html (make web)" >&2; exit 1; }
echo "== uptime: $(uptime)"
echo "== desktop: $build/bench/driver/bench_dev"
"$build/bench/driver/bench_dev"
echo "== page: scripts/jump-bench.mjs"
node scripts/jump-bench.mjs build-web "$(command -v chromium)"
echo "== uptime: $(uptime)"
