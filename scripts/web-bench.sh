#!/usr/bin/env bash
# Frames per second of each scene in headless Chromium (SwiftShader) beside
# the desktop's `kestrel --bench`, the test mode's time to its first show
# frame, and how soon the page answers a viewer: the dialog after navigation
# and the first show frame after Go! (web-page-times.mjs), beside the
# desktop's load time (--bench's "load time, dialog end to first frame").
#   scripts/web-bench.sh [BUILD]     (needs BUILD/kestrel and build-web/: make build web)
# Each scene: 40 frames 20 ms of show time apart from its set-up, at 640x480,
# in real time (no virtual time); the page reports its figures as a request
# for done?fps=..&first=.. in the server's log.
set -euo pipefail
build=${1:-build}
[ -f build-web/index.html ] || { echo "no build-web/index.html: make web" >&2; exit 1; }
work=$(mktemp -d)
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -u -m http.server "$port" --bind 127.0.0.1 --directory build-web >"$work/server.log" 2>&1 &
server=$!
browser=""
cleanup() {
  [ -n "$browser" ] && kill "$browser" 2>/dev/null || true
  kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
sleep 1

scenes=("S1 opening captions:50" "S2 particle spindle:14200" "S5 glare burst:35880"
        "S3 spiral web:49540" "S4 light volume rings:68560" "S6 square vortex:98930"
        "S7 closing picture:140058")
printf '%-22s %14s %20s\n' scene "browser fps" "first frame (ms)"
for entry in "${scenes[@]}"; do
  name=${entry%%:*}
  start=${entry##*:}
  : >"$work/server.log"
  chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$work/profile" --use-angle=swiftshader --enable-unsafe-swiftshader \
    --window-size=640,480 --remote-debugging-port=0 \
    "http://127.0.0.1:$port/index.html?t=$((start + 780))&start=$start&seed=1&size=640x480" \
    >/dev/null 2>&1 &
  browser=$!
  line=""
  for _ in $(seq 240); do
    line=$(grep -ao 'done?fps=[0-9.]*&first=[0-9]*' "$work/server.log" || true)
    [ -n "$line" ] && break
    sleep 0.5
  done
  kill "$browser" 2>/dev/null || true
  wait "$browser" 2>/dev/null || true
  browser=""
  fps=${line#done?fps=}; fps=${fps%%&*}
  first=${line##*first=}
  printf '%-22s %14s %20s\n' "$name" "${fps:-?}" "${first:-?}"
done
echo
if [ ! -d tests/web/node_modules/playwright-core ]; then
  (cd tests/web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund >/dev/null)
fi
node "$(dirname "$0")/web-page-times.mjs" build-web 5
echo
echo "desktop (Mesa llvmpipe, offscreen):"
"$build/kestrel" --bench
