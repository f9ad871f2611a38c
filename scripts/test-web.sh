#!/usr/bin/env bash
# Builds the web build (scripts/web.sh --build-only) and plays it in headless Chromium with
# touches (tests/web/browser_test.mjs, driven by puppeteer-core from npm, kept in
# build-web/node). Screenshots go to build-web/screenshots/. Ends with "web tests: N passed,
# N failed"; exits non-zero if the build or a check failed. TAPHEAP_JOBS sets the build jobs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/build-web"
jobs="${TAPHEAP_JOBS:-$(nproc)}"

if ! bash "$root/scripts/web.sh" --build-only -j"$jobs"; then
  echo "web tests: 0 passed, 1 failed"
  exit 1
fi

# The driver, from npm at the version the test names (a module resolves beside its script).
node_dir="$out/node"
mkdir -p "$node_dir"
cp "$root/tests/web/package.json" "$root/tests/web/browser_test.mjs" "$node_dir/"
want="$(sed -n 's/.*"puppeteer-core": "\([^"]*\)".*/\1/p' "$root/tests/web/package.json")"
have=""
if [ -f "$node_dir/node_modules/puppeteer-core/package.json" ]; then
  have="$(sed -n 's/.*"version": "\([^"]*\)".*/\1/p' "$node_dir/node_modules/puppeteer-core/package.json" | head -1)"
fi
if [ "$have" != "$want" ]; then
  echo "test-web.sh: installing puppeteer-core $want from npm"
  (cd "$node_dir" && npm install --no-audit --no-fund --loglevel=error) || {
    echo "web tests: 0 passed, 1 failed"
    exit 1
  }
fi

cd "$node_dir"
TAPHEAP_ROOT="$root" node browser_test.mjs "$out" "$out/screenshots"
