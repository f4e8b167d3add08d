#!/usr/bin/env bash
# Builds every target with clang under AddressSanitizer + UndefinedBehaviorSanitizer
# into build-asan/ (no benchmarks) and runs the whole test suite there.
#   scripts/test-sanitize.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${1:-$(nproc)}"
cmake -S . -B build-asan -DKESTREL_SANITIZE=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-asan -j "$jobs"
source scripts/sanitize-env.sh
# The page's tests (label web) run once, in make test-web; label av only in make test-av.
cd build-asan && ctest --output-on-failure -j "$jobs" -LE 'web|av'
