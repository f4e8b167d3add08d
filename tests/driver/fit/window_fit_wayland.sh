#!/usr/bin/env bash
# The show on a Wayland desktop: sway, headless, one 1920x1080 output, with
# Xwayland. The dialog comes up; a 640x480 show in full screen, through
# Xwayland and through SDL's Wayland driver, is the centred 1440x1080
# picture with black bars; a window tiled at 1200x700 holds the centred 933x700.
#   window_fit_wayland.sh KESTREL DATA_DIR
# sway refuses to run as root: as root the test runs as an unprivileged user
# of its own (made once). Exit 77 (skipped) only where sway, Xwayland, grim,
# ffmpeg or python3 are missing.
set -euo pipefail
kestrel=$1 data=$2
here=$(cd "$(dirname "$0")" && pwd)
for tool in sway swaymsg Xwayland grim ffmpeg python3; do
  command -v $tool >/dev/null || { echo "skipped: needs $tool (scripts/install-deps.sh test)"; exit 77; }
done
user=kestrel-test
work=$(mktemp -d)
# SHOT_DIR=DIR keeps the screenshots there.
trap '[ -n "${SHOT_DIR:-}" ] && cp "$work"/*.png "$SHOT_DIR"/ 2>/dev/null; rm -rf "$work"' EXIT
ln -s "$data" "$work/data"
cp "$here/fit_check.py" "$work/"
as_user=()
if [ "$(id -u)" = 0 ]; then
  id -u $user >/dev/null 2>&1 ||
    useradd --system --user-group --no-create-home --home-dir /nonexistent \
      --shell /usr/sbin/nologin $user
  chown -R $user: "$work"
  chmod 755 "$work"
  as_user=(runuser -u $user --)
fi

cat > "$work/inside.sh" <<'INSIDE'
#!/usr/bin/env bash
set -euo pipefail
kestrel=$1
cd "$(dirname "$0")"
export HOME=$PWD XDG_RUNTIME_DIR=$PWD/run
mkdir -m 700 run
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
cat > sway.conf <<CONF
output HEADLESS-1 mode 1920x1080 position 0 0
default_border none
default_floating_border none
xwayland force
exec env > sway-env.txt
CONF
WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway -c sway.conf \
  > sway.log 2>&1 &
sway=$!
show=""
trap 'kill $show $sway 2>/dev/null || true' EXIT
for _ in $(seq 300); do
  grep -q '^DISPLAY=' sway-env.txt 2>/dev/null && grep -q '^SWAYSOCK=' sway-env.txt && break
  sleep 0.1
done
grep -q '^DISPLAY=' sway-env.txt || { echo "sway did not start: $(tail -3 sway.log)"; exit 1; }
export WAYLAND_DISPLAY=$(sed -n 's/^WAYLAND_DISPLAY=//p' sway-env.txt)
export SWAYSOCK=$(sed -n 's/^SWAYSOCK=//p' sway-env.txt)
xdisplay=$(sed -n 's/^DISPLAY=//p' sway-env.txt)

# Waits for a window named $1 (a regular expression) and prints its rectangle.
window_rect() {
  for _ in $(seq 600); do
    rect=$(swaymsg -t get_tree | python3 -c '
import json, re, sys
def walk(node):
    if node.get("pid") and re.search(sys.argv[1], node.get("name") or ""):
        r = node["rect"]
        print(r["x"], r["y"], r["width"], r["height"])
        sys.exit(0)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))' "$1") && [ -n "$rect" ] && { echo "$rect"; return 0; }
    kill -0 $show 2>/dev/null || { echo "the show ended: $(cat stderr.txt)" >&2; return 1; }
    sleep 0.1
  done
  echo "no window named $1 in 60 s" >&2
  return 1
}

start() {  # start VIDEO_DRIVER ARGS...
  local driver=$1
  shift
  SDL_VIDEODRIVER=$driver GDK_BACKEND=wayland DISPLAY=$xdisplay SDL_AUDIODRIVER=dummy \
    "$kestrel" "$@" >/dev/null 2>stderr.txt &
  show=$!
}
# A show still loading may not take SIGTERM at once.
stop() {
  kill $show 2>/dev/null || true
  for _ in $(seq 20); do kill -0 $show 2>/dev/null || break; sleep 0.1; done
  kill -9 $show 2>/dev/null || true
  wait $show 2>/dev/null || true
}

echo "-- the dialog"
start wayland --mute
window_rect '^Config$' >/dev/null
stop

for driver in x11 wayland; do
  echo "-- full screen, SDL_VIDEODRIVER=$driver"
  start $driver --no-dialog --size 640x480 --mute --seed 1 --start 1000
  window_rect '^Kestrel' >/dev/null
  sleep 2  # past the loading screen, a few frames of the show
  grim -o HEADLESS-1 full-$driver.png
  python3 fit_check.py full-$driver.png 240 0 1440 1080
  stop
done

echo "-- a window tiled at 1200x700, SDL_VIDEODRIVER=wayland"
swaymsg -q 'gaps top all set 190, gaps bottom all set 190, gaps left all set 360, gaps right all set 360'
start wayland --no-dialog --window --size 640x480 --mute --seed 1 --start 1000
read -r x y w h < <(window_rect '^Kestrel')
[ "$w $h" = "1200 700" ] || { echo "the window is ${w}x$h, not 1200x700"; exit 1; }
sleep 2
grim -g "$x,$y ${w}x$h" window.png
python3 fit_check.py window.png 133 0 933 700
stop
INSIDE
chmod 755 "$work/inside.sh"
"${as_user[@]}" "$work/inside.sh" "$kestrel"
