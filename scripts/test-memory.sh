#!/usr/bin/env bash
# Runs the hwl and texgen test binaries under valgrind memcheck: any read of
# uninitialised memory, bad access or leak fails the run. Valgrind's simulated
# processor has no AVX-512, so the libraries' own dispatch (which asks the
# processor) runs their plain and AVX2 kernels. Slow: not part of make test.
#   scripts/test-memory.sh [BUILD] [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
jobs="${2:-$(nproc)}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs" --target hwl_tests texgen_tests
status=0
for tests in "$build/tests/hwl/hwl_tests" "$build/tests/texgen/texgen_tests"; do
  echo "memcheck: $tests"
  valgrind -q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
           "$tests" --gtest_brief=1 || status=1
done
[ $status -eq 0 ] && echo "memcheck: clean"
exit $status
