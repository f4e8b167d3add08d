#!/usr/bin/env bash
# Runs show_page_test.mjs against a web build, driving Debian's chromium with
# the pinned playwright-core (installed by npm ci on first use; it downloads
# no browser of its own).
#   tests/web/run_page_test.sh [--skip-unbuilt] BUILD_WEB_DIR [CHROMIUM]
# BUILD_WEB_DIR is taken from the caller's folder. One without index.html
# fails at once, naming it; with --skip-unbuilt (as CTest runs it) it is
# skipped (exit 77), as are a missing chromium, node or npm.
# KESTREL_WEB_TESTS=required (make test-web, CI) makes every skip a failure.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
skip_unbuilt=0
if [ "${1:-}" = --skip-unbuilt ]; then
  skip_unbuilt=1
  shift
fi
[ $# -ge 1 ] || { echo "usage: $0 [--skip-unbuilt] BUILD_WEB_DIR [CHROMIUM]" >&2; exit 2; }
build="$(realpath -m -- "$1")"
browser="${2:-$(command -v chromium || true)}"
skip() {
  if [ "${KESTREL_WEB_TESTS:-}" = required ]; then
    echo "run_page_test.sh: $1" >&2
    exit 1
  fi
  echo "skipped: $1"
  exit 77
}
if [ ! -f "$build/index.html" ]; then
  [ $skip_unbuilt = 1 ] && skip "no web build in $build (make web)"
  echo "run_page_test.sh: $build holds no index.html (make web builds build-web/)" >&2
  exit 1
fi
[ -n "$browser" ] && [ -x "$browser" ] || skip "chromium is not installed"
command -v node >/dev/null && command -v npm >/dev/null || skip "node and npm are not installed"
if [ ! -d "$here/node_modules/playwright-core" ]; then
  (cd "$here" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
fi
cd "$here"
WEB_BUILD_DIR="$build" CHROMIUM="$browser" exec node --test --test-concurrency=1 show_page_test.mjs
