#!/usr/bin/env bash
# Builds the libFuzzer targets with clang + AddressSanitizer and runs each one
# for a few seconds on its seed corpus (a copy, so runs leave the tree clean).
#   scripts/fuzz-smoke.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
secs="${1:-5}"
cmake -S . -B build-fuzz -DKESTREL_FUZZ=ON -DKESTREL_PARTS="hwl;texgen" \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$(nproc)"
status=0
for target in build-fuzz/fuzz/*/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  part=$(basename "$(dirname "$target")")
  work=$(mktemp -d)
  [ -d "fuzz/$part/corpus" ] && cp -r "fuzz/$part/corpus/." "$work/"
  echo "fuzz: $name for ${secs}s"
  if ! "$target" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 "$work" \
       >"$work.log" 2>&1; then
    tail -n 40 "$work.log"; status=1
  fi
  rm -rf "$work" "$work.log"
done
[ $status -eq 0 ] && echo "fuzz: clean"
exit $status
