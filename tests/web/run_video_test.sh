#!/usr/bin/env bash
# Captures a short span at 1440x1080 to MP4 and to PNG frames, then has
# video_colour_test.mjs play the MP4 in headless Chromium's <video> and compare
# a frame with its PNG.
#   tests/web/run_video_test.sh KESTREL DATA_DIR [CHROMIUM]
# A missing chromium, node, npm or ffmpeg skips it (exit 77);
# KESTREL_WEB_TESTS=required makes every skip a failure.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
[ $# -ge 2 ] || { echo "usage: $0 KESTREL DATA_DIR [CHROMIUM]" >&2; exit 2; }
kestrel=$1 data=$2
browser="${3:-$(command -v chromium || true)}"
skip() {
  if [ "${KESTREL_WEB_TESTS:-}" = required ]; then
    echo "run_video_test.sh: $1" >&2
    exit 1
  fi
  echo "skipped: $1"
  exit 77
}
[ -n "$browser" ] && [ -x "$browser" ] || skip "chromium is not installed"
command -v node >/dev/null && command -v npm >/dev/null || skip "node and npm are not installed"
command -v ffmpeg >/dev/null || skip "ffmpeg is not installed"
if [ ! -d "$here/node_modules/playwright-core" ]; then
  (cd "$here" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$data" "$work/data"
# The spindle's greens, the colour a wrong matrix shifts most.
span=(--start 20000 --end 20100 --fps 30 --seed 7 --mute --size 1440x1080)
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY "$kestrel" --capture v.mp4 "${span[@]}" &&
  env -u DISPLAY -u WAYLAND_DISPLAY "$kestrel" --capture png/ "${span[@]}") >/dev/null
cd "$here"
VIDEO_DIR="$work" CHROMIUM="$browser" node --test --test-concurrency=1 video_colour_test.mjs
