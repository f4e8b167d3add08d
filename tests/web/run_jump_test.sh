#!/usr/bin/env bash
# Runs jump_page_test.mjs against a web build and the desktop kestrel, with
# Debian's chromium and the pinned playwright-core of this folder.
#   tests/web/run_jump_test.sh [--skip-unbuilt] BUILD_WEB_DIR CHROMIUM KESTREL DATA_DIR
# Paths are taken from the caller's folder.
# A missing index.html, chromium, node or npm skips (exit 77) with
# --skip-unbuilt, as CTest runs it; KESTREL_WEB_TESTS=required fails instead.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
skip_unbuilt=0
if [ "${1:-}" = --skip-unbuilt ]; then
  skip_unbuilt=1
  shift
fi
[ $# -eq 4 ] || { echo "usage: $0 [--skip-unbuilt] BUILD_WEB_DIR CHROMIUM KESTREL DATA_DIR" >&2; exit 2; }
build="$(realpath -m -- "$1")"
kestrel="$(realpath -m -- "$3")"
data="$(realpath -m -- "$4")"
skip() {
  if [ "${KESTREL_WEB_TESTS:-}" = required ]; then
    echo "run_jump_test.sh: $1" >&2
    exit 1
  fi
  echo "skipped: $1"
  exit 77
}
if [ ! -f "$build/index.html" ]; then
  [ $skip_unbuilt = 1 ] && skip "no web build in $build (make web)"
  echo "run_jump_test.sh: $build holds no index.html (make web builds build-web/)" >&2
  exit 1
fi
[ -n "$2" ] && [ -x "$2" ] || skip "chromium is not installed"
command -v node >/dev/null && command -v npm >/dev/null || skip "node and npm are not installed"
if [ ! -d "$here/node_modules/playwright-core" ]; then
  (cd "$here" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
fi
cd "$here"
WEB_BUILD_DIR="$build" CHROMIUM="$2" KESTREL="$kestrel" KESTREL_DATA="$data" \
  exec node --test --test-concurrency=1 jump_page_test.mjs
