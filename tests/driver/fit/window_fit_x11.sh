#!/usr/bin/env bash
# A 640x480 show in a window made 1200x700 (as a tiling desktop does), under
# Xvfb: the picture is the centred 933x700 rectangle, black bars beside it.
#   window_fit_x11.sh KESTREL DATA_DIR
# Exit 77 (skipped) only where Xvfb, xdotool or ffmpeg are missing.
set -euo pipefail
kestrel=$1 data=$2
here=$(cd "$(dirname "$0")" && pwd)
for tool in xvfb-run xdotool ffmpeg python3; do
  command -v $tool >/dev/null || { echo "skipped: needs $tool (scripts/install-deps.sh test)"; exit 77; }
done
work=$(mktemp -d)
# SHOT_DIR=DIR keeps the screenshot there.
trap '[ -n "${SHOT_DIR:-}" ] && cp "$work"/*.png "$SHOT_DIR"/ 2>/dev/null; rm -rf "$work"' EXIT
ln -s "$data" "$work/data"

cat > "$work/inside.sh" <<'INSIDE'
#!/usr/bin/env bash
set -euo pipefail
kestrel=$1 here=$2
cd "$(dirname "$0")"
unset WAYLAND_DISPLAY
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$kestrel" --no-dialog --window --size 640x480 \
  --mute --seed 1 --start 1000 >/dev/null 2>stderr.txt &
show=$!
# A show still loading may not take SIGTERM at once.
trap 'kill $show 2>/dev/null; sleep 1; kill -9 $show 2>/dev/null || true' EXIT
window=""
for _ in $(seq 600); do
  window=$(xdotool search --name '^Kestrel' 2>/dev/null | head -1) && [ -n "$window" ] && break
  kill -0 $show 2>/dev/null || { echo "the show ended: $(cat stderr.txt)"; exit 1; }
  sleep 0.1
done
[ -n "$window" ] || { echo "no window in 60 s"; exit 1; }
xdotool windowsize --sync "$window" 1200 700
sleep 1.5  # a few frames at the new size
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 1200 ] && [ "$HEIGHT" = 700 ] || { echo "window is ${WIDTH}x$HEIGHT"; exit 1; }
ffmpeg -v error -y -f x11grab -draw_mouse 0 -video_size 1200x700 -i "$DISPLAY+$X,$Y" \
  -frames:v 1 shot.png
python3 "$here/fit_check.py" shot.png 133 0 933 700
INSIDE
chmod +x "$work/inside.sh"
xvfb-run -a -s "-screen 0 1920x1080x24" "$work/inside.sh" "$kestrel" "$here"
