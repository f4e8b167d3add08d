#!/usr/bin/env bash
# Runs studio_page_test.mjs against a web build and the desktop texgen tool,
# with Debian's chromium and the pinned playwright-core of this folder.
#   tests/web/run_studio_test.sh [--skip-unbuilt] BUILD_WEB_DIR CHROMIUM TEXGEN DATA_DIR
# Paths are taken from the caller's folder. Skips as page_runner.sh says.
set -euo pipefail
runner=run_studio_test.sh
source "$(dirname "$0")/page_runner.sh"
TakeSkipUnbuilt "$@"; shift $shifted
[ $# -eq 4 ] || { echo "usage: $0 [--skip-unbuilt] BUILD_WEB_DIR CHROMIUM TEXGEN DATA_DIR" >&2; exit 2; }
build="$(realpath -m -- "$1")"
texgen="$(realpath -m -- "$3")"
data="$(realpath -m -- "$4")"
NeedPage "$build" studio.html
NeedBrowserAndNode "$2"
cd "$here"
WEB_BUILD_DIR="$build" CHROMIUM="$2" TEXGEN="$texgen" KESTREL_DATA="$data" \
  exec node --test --test-concurrency=1 studio_page_test.mjs
