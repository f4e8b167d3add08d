#!/usr/bin/env bash
# How long after its sound the show's picture reaches the screen, as a viewer
# would measure it: the show plays windowed on an Xvfb display into a
# PulseAudio null sink; one ffmpeg records the display (x11grab, 60 fps) and
# the sink's monitor on one clock. The show's own capture of the same span
# (picture and sound aligned to the sample) is the reference: the recorded
# sound is matched to the capture's sound, the recorded picture's brightness
# to the capture's, and the difference of the two offsets is printed, with
# the machine's load beside it.
#   scripts/av-offset.sh [--start MS] [--seconds S] [--runs N] [KESTREL]
# Default: from 12000 ms (the opening's last seconds and the cut into the
# spindle), 6 s, one run, build/kestrel. Positive: the picture comes late.
set -euo pipefail
cd "$(dirname "$0")/.."
start=12000 seconds=6 runs=1 kestrel=build/kestrel
while [ $# -gt 0 ]; do
  case $1 in
    --start) start=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    -*) echo "av-offset.sh: $1: unknown option" >&2; exit 2 ;;
    *) kestrel=$1; shift ;;
  esac
done
[[ $start =~ ^[0-9]+$ && $seconds =~ ^[0-9]+$ && $runs =~ ^[0-9]+$ ]] ||
  { echo "av-offset.sh: --start, --seconds and --runs take whole numbers" >&2; exit 2; }
for tool in Xvfb xvfb-run xdotool pulseaudio pactl ffmpeg /usr/bin/python3; do
  command -v $tool >/dev/null ||
    { echo "av-offset.sh: needs $tool (scripts/install-deps.sh test)" >&2; exit 1; }
done
/usr/bin/python3 -c 'import numpy' 2>/dev/null ||
  { echo "av-offset.sh: needs python3-numpy (scripts/install-deps.sh test)" >&2; exit 1; }
[ -x "$kestrel" ] || { echo "av-offset.sh: $kestrel: not built (make build)" >&2; exit 1; }
kestrel=$(realpath "$kestrel")
tree=$PWD
work=$(mktemp -d)
trap 'kill $(cat "$work"/pids 2>/dev/null) 2>/dev/null || true; rm -rf "$work"' EXIT
ln -s "$tree/data" "$work/data"
end=$((start + seconds * 1000))

# The reference: the show's own frames and music for the span, 60 fps.
echo "capturing the reference, $start to $((end + 1000)) ms ..." >&2
(cd "$work" && "$kestrel" --capture ref.mkv --size 640x480 --fps 60 --seed 7 \
  --start "$start" --end $((end + 1000)) 2>capture.txt) ||
  { echo "av-offset.sh: the reference capture failed: $(tail -1 "$work/capture.txt")" >&2; exit 1; }

# A sound server of our own, with a null sink as its only output.
export XDG_RUNTIME_DIR=$work/run HOME=$work
mkdir -m 700 "$work/run"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
  --load="module-null-sink sink_name=show rate=44100" \
  --load="module-native-protocol-unix" >"$work/pulse.log" 2>&1 &
echo $! >>"$work/pids"
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || { echo "av-offset.sh: pulseaudio did not start" >&2; exit 1; }

cat >"$work/record.sh" <<'RECORD'
#!/usr/bin/env bash
set -euo pipefail
kestrel=$1 start=$2 seconds=$3 run=$4
cd "$(dirname "$0")"
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=pulseaudio PULSE_SINK=show "$kestrel" --no-dialog --window \
  --size 640x480 --seed 7 --start $((start - 2000)) 2>show.txt &
show=$!
trap 'kill $show 2>/dev/null; sleep 1; kill -9 $show 2>/dev/null || true' EXIT
window=""
for _ in $(seq 600); do
  window=$(xdotool search --name '^Kestrel' 2>/dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.05
done
[ -n "$window" ] || { echo "av-offset.sh: no window: $(cat show.txt)" >&2; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$window")"
# Both inputs stamped by the wall clock, kept as they are (-copyts).
span=$((seconds + 2))
ffmpeg -v error -y -copyts -thread_queue_size 1024 -t $span -f x11grab -draw_mouse 0 \
  -framerate 60 -video_size 640x480 -i "$DISPLAY+$X,$Y" -thread_queue_size 1024 -t $span \
  -f pulse -sample_rate 44100 -channels 2 -i show.monitor \
  -map 0:v -vf scale=160:120,format=gray -c:v rawvideo rec_video.nut \
  -map 1:a -c:a pcm_s16le rec_audio.nut
RECORD
chmod +x "$work/record.sh"

for run in $(seq "$runs"); do
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  xvfb-run -a -s "-screen 0 800x600x24" "$work/record.sh" "$kestrel" "$start" "$seconds" "$run"
  /usr/bin/python3 "$tree/scripts/av_offset.py" "$work" "$start" |
    sed "s/\$/   (load average $load)/"
done
