#!/usr/bin/env bash
# Runs show_page_test.mjs against build-web/; exits 77 (skipped) with the reason
# when chromium, node/npm or the web build are missing. Installs the pinned
# playwright-core (no browser of its own: Debian's chromium is driven) on first use.
#   tests/web/run_page_test.sh BUILD_WEB_DIR [CHROMIUM]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$1"
browser="${2:-$(command -v chromium || true)}"
skip() { echo "skipped: $1"; exit 77; }
[ -n "$browser" ] && [ -x "$browser" ] || skip "chromium is not installed"
command -v node >/dev/null && command -v npm >/dev/null || skip "node and npm are not installed"
[ -f "$build/index.html" ] || skip "no web build in $build (make web)"
if [ ! -d "$here/node_modules/playwright-core" ]; then
  (cd "$here" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
fi
cd "$here"
WEB_BUILD_DIR="$build" CHROMIUM="$browser" exec node --test --test-concurrency=1 show_page_test.mjs
