#!/usr/bin/env bash
# Runs audio_clock_test.mjs against a web build in Chromium and in Firefox
# ESR (driven over WebDriver BiDi), both with the pinned puppeteer-core, under
# a sound server of the test's own: PulseAudio with a null sink, whose monitor
# the test records. Firefox runs with a window (headless Firefox has no
# WebGL 2), so the whole run is under Xvfb.
#   tests/web/run_audio_test.sh [--skip-unbuilt] BUILD_WEB_DIR [chromium|firefox ...]
# Without an index.html in BUILD_WEB_DIR, or without a browser, node,
# pulseaudio or Xvfb, it is skipped (exit 77) under --skip-unbuilt, a failure
# otherwise and under KESTREL_WEB_TESTS=required.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
skip_unbuilt=0
if [ "${1:-}" = --skip-unbuilt ]; then
  skip_unbuilt=1
  shift
fi
[ $# -ge 1 ] || { echo "usage: $0 [--skip-unbuilt] BUILD_WEB_DIR [chromium|firefox ...]" >&2; exit 2; }
build="$(realpath -m -- "$1")"
shift
browsers=("$@")
[ ${#browsers[@]} -gt 0 ] || browsers=(chromium firefox)
skip() {
  if [ $skip_unbuilt = 0 ] || [ "${KESTREL_WEB_TESTS:-}" = required ]; then
    echo "run_audio_test.sh: $1" >&2
    exit 1
  fi
  echo "skipped: $1"
  exit 77
}
[ -f "$build/index.html" ] || skip "no web build in $build (make web)"
for tool in node npm pulseaudio parec pactl xvfb-run ffmpeg; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
chromium="$(command -v chromium || true)"
firefox="$(command -v firefox-esr || true)"
for b in "${browsers[@]}"; do
  case "$b" in
    chromium) [ -n "$chromium" ] || skip "chromium is not installed" ;;
    firefox) [ -n "$firefox" ] || skip "firefox-esr is not installed" ;;
    *) echo "run_audio_test.sh: unknown browser $b" >&2; exit 2 ;;
  esac
done
if [ ! -d "$here/node_modules/puppeteer-core" ]; then
  (cd "$here" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
fi

# The sound server lives in a folder of its own and answers only this run.
work="$(mktemp -d "${TMPDIR:-/tmp}/kestrel-audio.XXXXXX")"
pulse=""
cleanup() {
  if [ -n "$pulse" ]; then kill "$pulse" 2>/dev/null || true; wait "$pulse" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
HOME="$work" XDG_RUNTIME_DIR="$work" pulseaudio --daemonize=no --exit-idle-time=-1 -n \
  --disable-shm=true --load="module-native-protocol-unix auth-anonymous=1 socket=$work/native" \
  --load="module-null-sink sink_name=kestrel rate=48000" >"$work/pulse.log" 2>&1 &
pulse=$!
export PULSE_SERVER="unix:$work/native"
for _ in $(seq 100); do
  pactl info >/dev/null 2>&1 && break
  kill -0 "$pulse" 2>/dev/null || { cat "$work/pulse.log" >&2; skip "pulseaudio did not start"; }
  sleep 0.1
done
pactl set-default-sink kestrel

cd "$here"
status=0
for b in "${browsers[@]}"; do
  program="$chromium"
  [ "$b" = firefox ] && program="$firefox"
  WEB_BUILD_DIR="$build" BROWSER="$b" BROWSER_PROGRAM="$program" MONITOR=kestrel.monitor \
    xvfb-run -a -s "-screen 0 1400x1100x24" node --test --test-concurrency=1 audio_clock_test.mjs ||
    status=1
done
exit $status
