#!/usr/bin/env bash
# Renders the whole show offline (every 20 ms step to its end at 145.4 s, 160 x 120, the
# repository's data/) with the sanitizer build, sampling resident memory every few seconds.
# Prints the peak resident memory once show time reaches 10 s and 140 s, and
# fails when the show exits non-zero or a sanitizer says anything.
#   scripts/soak.sh          (builds build-asan/ first, as make test-sanitize does)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-asan -DKESTREL_SANITIZE=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-asan -j "$(nproc)" --target kestrel
source scripts/sanitize-env.sh
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
start=$(date +%s)
env -u DISPLAY -u WAYLAND_DISPLAY build-asan/kestrel --screenshot 10000,140000,145400 --out "$out" \
    --size 160x120 --seed 1 2>"$out/stderr.txt" &
pid=$!
peak10= peak140= last=0
while kill -0 $pid 2>/dev/null; do
  status=$(cat /proc/$pid/status 2>/dev/null) || break
  rss=$(awk '/^VmRSS/ {print $2}' <<<"$status")
  hwm=$(awk '/^VmHWM/ {print $2}' <<<"$status")
  now=$(( $(date +%s) - start ))
  if [ $((now - last)) -ge 5 ]; then
    echo "soak: ${now} s: resident ${rss:-?} kB"
    last=$now
  fi
  [ -z "$peak10" ] && [ -e "$out/frame_10000.png" ] && peak10=$hwm
  [ -z "$peak140" ] && [ -e "$out/frame_140000.png" ] && peak140=$hwm
  sleep 0.5
done
code=0
wait $pid || code=$?
echo "soak: show time 10 s: peak resident ${peak10:-?} kB"
echo "soak: show time 140 s: peak resident ${peak140:-?} kB"
echo "soak: $(( $(date +%s) - start )) s wall clock, exit status $code"
if [ $code -ne 0 ] || grep -qE 'Sanitizer|runtime error:' "$out/stderr.txt"; then
  cat "$out/stderr.txt"
  echo "soak: FAILED"
  exit 1
fi
[ -n "$peak10" ] && [ -n "$peak140" ] || { echo "soak: FAILED (frames missing)"; exit 1; }
echo "soak: clean"
