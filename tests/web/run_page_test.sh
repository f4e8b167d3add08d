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
runner=run_page_test.sh
source "$(dirname "$0")/page_runner.sh"
TakeSkipUnbuilt "$@"; shift $shifted
[ $# -ge 1 ] || { echo "usage: $0 [--skip-unbuilt] BUILD_WEB_DIR [CHROMIUM]" >&2; exit 2; }
build="$(realpath -m -- "$1")"
browser="${2:-$(command -v chromium || true)}"
NeedPage "$build" index.html
NeedBrowserAndNode "$browser"
cd "$here"
WEB_BUILD_DIR="$build" CHROMIUM="$browser" exec node --test --test-concurrency=1 show_page_test.mjs
