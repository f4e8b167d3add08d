#!/usr/bin/env bash
# Plays the show; on a machine without a display (no DISPLAY, no
# WAYLAND_DISPLAY) it says so and captures the show to kestrel.mp4 instead.
#   scripts/run.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$build"/kestrel
fi
echo "kestrel: no display (DISPLAY and WAYLAND_DISPLAY are unset): capturing the show to kestrel.mp4 at 640x480, 30 fps" >&2
exec "$build"/kestrel --capture kestrel.mp4 --size 640x480 --fps 30
