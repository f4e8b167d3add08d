#!/usr/bin/env bash
# Runs jump_page_test.mjs against a web build and the desktop kestrel, with
# Debian's chromium and the pinned playwright-core of this folder.
#   tests/web/run_jump_test.sh [--skip-unbuilt] BUILD_WEB_DIR CHROMIUM KESTREL DATA_DIR
# Paths are taken from the caller's folder. Skips as page_runner.sh says.
set -euo pipefail
runner=run_jump_test.sh
source "$(dirname "$0")/page_runner.sh"
TakeSkipUnbuilt "$@"; shift $shifted
[ $# -eq 4 ] || { echo "usage: $0 [--skip-unbuilt] BUILD_WEB_DIR CHROMIUM KESTREL DATA_DIR" >&2; exit 2; }
build="$(realpath -m -- "$1")"
kestrel="$(realpath -m -- "$3")"
data="$(realpath -m -- "$4")"
NeedPage "$build" index.html
NeedBrowserAndNode "$2"
cd "$here"
WEB_BUILD_DIR="$build" CHROMIUM="$2" KESTREL="$kestrel" KESTREL_DATA="$data" \
  exec node --test --test-concurrency=1 jump_page_test.mjs
