# shellcheck shell=bash disable=SC2034,SC2154
# page_runner.sh - the checks every page test's runner makes before node runs,
# sourced by run_page_test.sh, run_studio_test.sh and run_jump_test.sh.
# A runner sets `runner` (its name for messages) and calls, in order:
#   TakeSkipUnbuilt "$@"; shift $shifted   --skip-unbuilt: a missing page skips
#   NeedPage DIR FILE                      DIR/FILE must be there
#   NeedBrowserAndNode BROWSER             and installs the pinned packages once
# A skip exits 77; KESTREL_WEB_TESTS=required (make test-web, CI) makes it a failure.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
skip_unbuilt=0
shifted=0

TakeSkipUnbuilt() {
  if [ "${1:-}" = --skip-unbuilt ]; then
    skip_unbuilt=1
    shifted=1
  fi
}

Skip() {
  if [ "${KESTREL_WEB_TESTS:-}" = required ]; then
    echo "$runner: $1" >&2
    exit 1
  fi
  echo "skipped: $1"
  exit 77
}

NeedPage() {
  if [ ! -f "$1/$2" ]; then
    [ $skip_unbuilt = 1 ] && Skip "no $2 in $1 (make web)"
    echo "$runner: $1 holds no $2 (make web builds build-web/)" >&2
    exit 1
  fi
}

NeedBrowserAndNode() {
  [ -n "$1" ] && [ -x "$1" ] || Skip "chromium is not installed"
  command -v node >/dev/null && command -v npm >/dev/null || Skip "node and npm are not installed"
  if [ ! -d "$here/node_modules/playwright-core" ]; then
    (cd "$here" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
  fi
}
