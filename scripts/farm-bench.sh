#!/usr/bin/env bash
# The capture farm's figures, measured side by side in one run (a quiet
# machine, please: the load average is printed first).
#   (a) replaying the whole show at 60 fps (the passes before a segment)
#   (b) the whole show at 1440x1080, 60 fps: one process against the farm with
#       one job per core, one rasteriser thread each
#   (c) the speed of one segment job (one rasteriser thread) at 1440x1080 and
#       2880x2160, 60 fps, and the machines of this kind that capture the show
#       in its own length
# (b) and (c) take about 1 h 40 min on a 2-core machine with Mesa's software
# rasteriser.
#   scripts/farm-bench.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
kestrel=$build/kestrel
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cores=$(nproc)
show_seconds=145.4

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }
# The whole show's frames at fps, as kestrel counts them.
frames() { echo $((($1 * 290799 + 1999) / 2000)); }

echo "== $(uptime)"
echo "== $cores cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"

echo "== (a) replaying the whole show at 60 fps (goal: under 2 s)"
for size in 640x480 1440x1080; do
  line=$("$kestrel" --capture "$tmp/last.mkv" --frames 8723-8724 --size $size --fps 60 --seed 1 2>&1 |
    tail -n 1)
  replay=$(sed -n 's/.*; \([0-9]*\) passes replayed in \([0-9.]*\) s$/\1 passes in \2 s/p' <<<"$line")
  seconds=$(sed -n 's/.* in \([0-9.]*\) s$/\1/p' <<<"$line")
  verdict=$(awk -v s="$seconds" 'BEGIN { print (s < 2 ? "goal met" : "GOAL MISSED") }')
  echo "$size: $replay ($verdict)"
done

echo "== (b) the whole show at 1440x1080, 60 fps, encoding included"
start=$(now)
"$kestrel" --capture "$tmp/one.mkv" --size 1440x1080 --fps 60 --seed 1 2>&1 | tail -n 1
one=$(since "$start")
start=$(now)
scripts/capture-farm.sh "$tmp/farm.mkv" --size 1440x1080 --fps 60 --seed 1 --jobs "$cores" 2>&1 |
  tail -n 1
farm=$(since "$start")
echo "one process ($cores rasteriser threads): $one s; $cores jobs of one thread: $farm s;" \
  "the farm is $(awk -v a="$farm" -v b="$one" 'BEGIN { printf "%.2f", b / a }') x as fast"

echo "== (c) one segment job, one rasteriser thread, 60 fps: ten half-second pieces across the show"
for size in 1440x1080 2880x2160; do
  total=0
  start=$(now)
  for at in 5 15 25 35 45 55 65 75 85 95; do
    first=$(($(frames 60) * at / 100))
    LP_NUM_THREADS=1 "$kestrel" --capture "$tmp/seg.mkv" --frames $first-$((first + 30)) \
      --size $size --fps 60 --seed 1 2>/dev/null
    total=$((total + 30))
  done
  seconds=$(since "$start")
  awk -v size=$size -v f=$total -v s="$seconds" -v cores="$cores" -v show=$show_seconds \
    -v all="$(frames 60)" 'BEGIN {
      job = f / s; machine = job * cores
      printf "%s: %.2f fps a job, %.2f fps a machine of %d cores (%.3f x real time);", size, job, machine, cores, machine / 60
      printf " the show in %.0f min on one machine, in its own length on %d machines\n", all / machine / 60, int(60 / machine) + (60 / machine > int(60 / machine))
    }'
done
