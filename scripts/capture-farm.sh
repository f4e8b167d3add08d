#!/usr/bin/env bash
# Captures the show in segments (kestrel --frames) run by GNU parallel on this
# machine's cores or over ssh on other hosts, joins them without re-encoding
# and muxes the music once.
#   scripts/capture-farm.sh OUT.mkv|OUT.mp4 --size WxH --fps N [--seed N] [--lossless]
#       [--pad W:H] [--jobs J] [--hosts HOST,...] [--segment-frames K]
#   scripts/capture-farm.sh OUT.mp4 --upload 1080|1440|2160 [--seed N] [--jobs J] ...
# The segments wait in OUT.farm/ beside OUT: a run started again with the same
# settings keeps the finished ones. README.md, "Capture", says more.
set -uo pipefail

usage="usage: $0 OUT.mkv|OUT.mp4 {--size WxH --fps N [--pad W:H] [--lossless] | --upload 1080|1440|2160} [--seed N] [--jobs J] [--hosts HOST,...] [--segment-frames K]"
say() { echo "capture-farm: $*" >&2; }
die() { say "$*"; exit 1; }
bad() { say "$*"; echo "$usage" >&2; exit 2; }

tree=$(cd "$(dirname "$0")/.." && pwd)
kestrel=${KESTREL:-$tree/build/kestrel}
[[ $kestrel == /* ]] || kestrel=$PWD/$kestrel
# The show's length in ms, as kestrel counts it (kShowEnd).
show_end=145400

out="" size="" fps="" seed="" lossless=0 pad="" jobs="" hosts="" segment_frames="" upload=""
while [ $# -gt 0 ]; do
  case "$1" in
    --size|--fps|--seed|--pad|--jobs|--hosts|--segment-frames|--upload)
      [ $# -ge 2 ] || bad "$1 needs a value"
      case "$1" in
        --size) size=$2 ;; --fps) fps=$2 ;; --seed) seed=$2 ;; --pad) pad=$2 ;;
        --jobs) jobs=$2 ;; --hosts) hosts=$2 ;; --segment-frames) segment_frames=$2 ;;
        --upload) upload=$2 ;;
      esac
      shift 2 ;;
    --lossless) lossless=1; shift ;;
    -*) bad "$1: unknown option" ;;
    *) [ -z "$out" ] || bad "$1: one OUT only"; out=$1; shift ;;
  esac
done

# A whole number within [low, high]; read as decimal after it (bash takes 010 for 8).
number() { [[ $1 =~ ^[0-9]{1,10}$ ]] && [ "$1" -ge "$2" ] && [ "$1" -le "$3" ]; }
[ -n "$out" ] || bad "OUT is missing"
case "$out" in
  *.mkv) form=mkv ;;
  *.mp4) form=mp4 ;;
  *) bad "$out: OUT must end in .mkv or .mp4" ;;
esac
[ $lossless -eq 0 ] || [ $form = mkv ] || bad "$out: --lossless writes OUT.mkv only"
# --upload: kestrel's form for the video sites, its size, rate and padding
# its own; the segments take --upload, the join adds the music as it asks.
if [ -n "$upload" ]; then
  # shellcheck disable=SC2015  # either test failing is the error
  [ -z "$size$fps$pad" ] && [ $lossless -eq 0 ] ||
    bad "--upload sets the size, frame rate and padding: leave out --size, --fps, --pad and --lossless"
  [ $form = mp4 ] || bad "$out: --upload writes OUT.mp4"
  case "$upload" in
    1080) size=1440x1080 ;; 1440) size=1920x1440 ;; 2160) size=2880x2160 ;;
    *) bad "--upload expects 1080, 1440 or 2160" ;;
  esac
  fps=60 pad=16:9
fi
[[ $size =~ ^([0-9]{1,5})x([0-9]{1,5})$ ]] || bad "--size expects WxH, e.g. 1440x1080"
# shellcheck disable=SC2015  # either test failing is the error
[ $((10#${BASH_REMATCH[1]} % 2)) -eq 0 ] && [ $((10#${BASH_REMATCH[2]} % 2)) -eq 0 ] ||
  bad "--size $size: a video needs an even width and height"
number "$fps" 1 240 || bad "--fps expects a number from 1 to 240"
fps=$((10#$fps))
[ -z "$seed" ] || number "$seed" 0 4294967295 || bad "--seed expects a number from 0 to 4294967295"
[ -z "$seed" ] || seed=$((10#$seed))
[ -z "$pad" ] || [[ $pad =~ ^[0-9]{1,3}:[0-9]{1,3}$ ]] || bad "--pad expects W:H, e.g. 16:9"
[ -z "$jobs" ] || number "$jobs" 1 1024 || bad "--jobs expects a number from 1 to 1024"
[ -z "$jobs" ] || jobs=$((10#$jobs))
[ -z "$hosts" ] || [[ $hosts =~ ^[^,[:space:]]+(,[^,[:space:]]+)*$ ]] ||
  bad "--hosts expects HOST,HOST,... without spaces"
: "${segment_frames:=$((10 * fps))}"
number "$segment_frames" 1 1000000 || bad "--segment-frames expects a number from 1 to 1000000"
segment_frames=$((10#$segment_frames))
# Each segment opens a GOP of 30 frames: only whole GOPs keep that rhythm across joins.
[ -z "$upload" ] || [ $((segment_frames % 30)) -eq 0 ] ||
  bad "--segment-frames $segment_frames: with --upload a multiple of 30"

for program in parallel ffmpeg ffprobe; do
  command -v $program >/dev/null ||
    die "$program not found: install the ${program/ffprobe/ffmpeg} package (scripts/install-deps.sh run)"
done
[ -x "$kestrel" ] || die "$kestrel: no kestrel program there (make build, or set KESTREL)"
track=$tree/data/diravuder.mp3
[ -r "$track" ] || die "$track: cannot read the music"

# Frame k shows show time round(k * 1000 / fps), halves up; the show has the
# frames whose time is below its end.
frame_time() { echo $((($1 * 2000 + fps) / (2 * fps))); }
frames=$(((fps * (2 * show_end - 1) + 1999) / 2000))
seconds() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }
clock() {
  local s=$1
  if [ "$s" -ge 3600 ]; then printf '%d:%02d:%02d' $((s / 3600)) $((s / 60 % 60)) $((s % 60))
  else printf '%d:%02d' $((s / 60)) $((s % 60)); fi
}

farm=$out.farm
mkdir -p "$farm" || die "cannot make $farm"
farm=$(cd "$farm" && pwd)
settings="size $size fps $fps lossless $lossless pad ${pad:-none}${upload:+ upload $upload} segment-frames $segment_frames"
if [ -f "$farm/settings" ]; then
  read -r kept_settings < "$farm/settings"
  kept_seed=$(sed -n 's/^seed //p' "$farm/settings")
  # shellcheck disable=SC2015  # either test failing is the error
  [ "$kept_settings" = "$settings" ] && { [ -z "$seed" ] || [ "$seed" = "$kept_seed" ]; } ||
    die "$farm holds segments of another capture ($kept_settings, seed $kept_seed): remove it or give the same settings"
  seed=$kept_seed
fi
# One seed for every segment: the frames of one run.
[ -n "$seed" ] || seed=$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')
printf '%s\nseed %s\n' "$settings" "$seed" > "$farm/settings"

if [ -n "$upload" ]; then
  args="--upload $upload --seed $seed"
else
  args="--size $size --fps $fps --seed $seed"
  [ $lossless -eq 0 ] || args+=" --lossless"
  [ -z "$pad" ] || args+=" --pad $pad"
fi

# The segments, each checked if already there: a finished one holds all its frames.
: > "$farm/todo"
: > "$farm/list.txt"
segments=0 kept=0 kept_frames=0
for ((a = 0; a < frames; a += segment_frames)); do
  b=$((a + segment_frames > frames ? frames : a + segment_frames))
  name=$(printf 'seg_%06d.mkv' $a)
  segments=$((segments + 1))
  printf "file '%s'\nduration %s\n" "$name" "$(seconds $(($(frame_time $b) - $(frame_time $a))))" \
    >> "$farm/list.txt"
  if [ -f "$farm/$name" ] && [ "$(ffprobe -v error -count_packets -select_streams v:0 \
      -show_entries stream=nb_read_packets -of csv=p=0 "$farm/$name" 2>/dev/null)" = $((b - a)) ]; then
    kept=$((kept + 1)) kept_frames=$((kept_frames + b - a))
  else
    echo "$name $a $b" >> "$farm/todo"
  fi
done

where="on this machine, ${jobs:-one per core} at a time"
[ -z "$hosts" ] || where="on $hosts, ${jobs:-one per core} per host at a time"
say "$frames frames ($size at $fps fps, seed $seed) in $segments segments of up to $segment_frames;" \
  "$kept finished before; $((segments - kept)) to render $where"

# One segment, run by GNU parallel on the host it chose; one line on stdout.
farm_segment() {
  local name=$1 first=$2 end=$3 host=${PARALLEL_SSHLOGIN:-:} target status threads
  # A local job writes into the farm folder; a remote one into its work
  # folder, from which parallel returns the file.
  if [ "$host" = : ]; then target=$FARM_DIR/$name; host=$(hostname); else target=$PWD/$name; fi
  threads=${FARM_THREADS:-$(($(nproc) / ${FARM_JOBS:-$(nproc)}))}
  [ "$threads" -ge 1 ] || threads=1
  # shellcheck disable=SC2086  # the settings are words checked by the script
  (cd "$FARM_TREE" && LP_NUM_THREADS=$threads exec "$FARM_KESTREL" --capture "$target" \
    --frames "$first-$end" $FARM_ARGS) 2> "$target.log" < /dev/null
  status=$?
  if [ $status -eq 0 ]; then
    echo "done $name $first $end $host"
    rm -f "$target.log"
  else
    local reason
    reason=$(grep -v '^kestrel: [0-9]*/[0-9]* frames' "$target.log" | tail -n 1)
    [ -n "$reason" ] || reason="kestrel ended with status $status"
    [ $status -le 128 ] || [[ $reason == kestrel:* ]] || reason="kestrel ended by signal $((status - 128))"
    echo "failed $name $first $end $host $reason"
  fi
  return $status
}
export -f farm_segment
export FARM_TREE=$tree FARM_KESTREL=$kestrel FARM_DIR=$farm FARM_ARGS=$args
export FARM_JOBS=$jobs FARM_THREADS=${LP_NUM_THREADS:-}

# Reads parallel's lines: progress on stderr, failures kept for the end.
report() {
  local word name first end host rest done_segments=$kept done_frames=$kept_frames rendered=0
  local begin=$SECONDS
  : > "$farm/failed"
  while read -r word name first end host rest; do
    if [ "$word" = "done" ]; then
      done_segments=$((done_segments + 1))
      done_frames=$((done_frames + end - first))
      rendered=$((rendered + end - first))
      local elapsed=$((SECONDS - begin)) rate left
      [ $elapsed -gt 0 ] || elapsed=1
      rate=$(awk -v f=$rendered -v s=$elapsed 'BEGIN { printf "%.1f", f / s }')
      left=$(clock $(((frames - done_frames) * elapsed / rendered)))
      say "$done_segments/$segments segments, $done_frames/$frames frames, $rate fps, $left left"
    elif [ "$word" = failed ]; then
      echo "segment $name (frames $first to $((end - 1))) failed twice, last on $host: $rest" \
        >> "$farm/failed"
    fi
  done
}

begin=$SECONDS
if [ -s "$farm/todo" ]; then
  par=(parallel --will-cite --retries 2 --joblog "$farm/joblog" --colsep ' '
       --env farm_segment --env FARM_TREE --env FARM_KESTREL --env FARM_DIR --env FARM_ARGS
       --env FARM_JOBS --env FARM_THREADS)
  [ -z "$jobs" ] || par+=(-j "$jobs")
  [ -z "$hosts" ] || par+=(--sshlogin "$hosts" --wd ... --return '{1}' --cleanup)
  rm -f "$farm/events"
  mkfifo "$farm/events" || die "cannot make $farm/events"
  report < "$farm/events" &
  reporter=$!
  (cd "$farm" && exec "${par[@]}" farm_segment '{1}' '{2}' '{3}' :::: todo) > "$farm/events" &
  runner=$!
  interrupted=0
  trap 'interrupted=1; kill -INT $runner 2>/dev/null' INT TERM
  wait $runner
  while kill -0 $runner 2>/dev/null; do wait $runner; done
  wait $reporter
  rm -f "$farm/events"
  trap - INT TERM
  if [ $interrupted -eq 1 ]; then
    die "interrupted: the finished segments stay in $farm; the same command resumes"
  fi
  if [ -s "$farm/failed" ]; then
    while read -r line; do say "$line"; done < "$farm/failed"
    say "no $out written; the finished segments stay in $farm, the same command resumes"
    exit 1
  fi
fi

# The whole show's frames, copied; the music cut to the show, encoded once.
case "$form.$lossless" in
  mkv.1) audio=(-c:a flac); container=(-f matroska) ;;
  mkv.0) audio=(-c:a libopus -b:a 192k); container=(-f matroska) ;;
  mp4.0) audio=(-c:a aac -b:a 192k); container=(-movflags +faststart -f mp4) ;;
esac
[ -z "$upload" ] || audio=(-c:a aac -profile:a aac_low -b:a 384k -ar 48000 -ac 2)
joined=$farm/joined.$form
if ! problem=$(cd "$farm" && ffmpeg -hide_banner -nostdin -loglevel error -xerror -y \
    -f concat -safe 0 -i list.txt -t "$(seconds $show_end)" -i "$track" \
    -map 0:v -map 1:a -c:v copy "${audio[@]}" "${container[@]}" "$joined" 2>&1); then
  rm -f "$joined"
  die "ffmpeg failed joining the segments in $farm: $(echo "$problem" | tail -n 1)"
fi
counted=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
  -of csv=p=0 "$joined")
if [ "$counted" != "$frames" ]; then
  rm -f "$joined"
  die "the joined video has ${counted:-no} frames, not $frames: no $out written (segments kept in $farm)"
fi
mv -f "$joined" "$out" || die "cannot write $out"
rm -rf "$farm"
say "wrote $out: $frames frames, $size at $fps fps, $(seconds $show_end) s, seed $seed, in $(clock $((SECONDS - begin)))"
