#!/usr/bin/env bash
# Builds the libFuzzer targets with clang + AddressSanitizer and runs each one
# for a while on its seed corpus fuzz/corpus/<target>/ (a copy, so runs leave
# the tree clean).
#   scripts/fuzz-smoke.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
secs="${1:-20}"
shift || true
cmake -S . -B build-fuzz -DKESTREL_FUZZ=ON -DKESTREL_PARTS="imageio;hwl;texgen;platform" \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$(nproc)"
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=($(ls fuzz/corpus))
export SDL_AUDIODRIVER=dummy
status=0
for name in "${targets[@]}"; do
  target="build-fuzz/fuzz/$name"
  [ -x "$target" ] || { echo "fuzz: no target $name"; status=1; continue; }
  work=$(mktemp -d)
  cp -r "fuzz/corpus/$name/." "$work/"
  echo "fuzz: $name for ${secs}s"
  if ! "$target" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 "$work" \
       >"$work.log" 2>&1; then
    tail -n 40 "$work.log"; status=1
  fi
  rm -rf "$work" "$work.log"
done
[ $status -eq 0 ] && echo "fuzz: clean"
exit $status
