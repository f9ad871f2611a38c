#!/usr/bin/env bash
# Checks the web build's store under Node: builds tests/web/store_node_check.cpp to wasm
# with the objects of scripts/web.sh, then runs it on one folder as a page would start
# again and again (write, read back, a damaged file, the mount's call back).
# Usage: bash tests/web/run-store-node-check.sh   (run by hand; needs emscripten and node)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
out="$root/build-web/store-node-check"
bash "$root/scripts/web.sh" --build-only >/dev/null
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
mkdir -p "$out"
rm -f "$out/libtapheap.a"
# The engine's and toolkit's objects as one archive: the link takes only what it needs.
find "$root/build-web/obj/engine" "$root/build-web/obj/toolkit" -name '*.o' -print0 | xargs -0 emar rcs "$out/libtapheap.a"
em++ -std=c++20 -O2 -Wall -Wextra -DGLM_FORCE_XYZW_ONLY -DGLM_ENABLE_EXPERIMENTAL -DFMT_HEADER_ONLY \
  -I"$root" -isystem "$root/build-web/include" -Wno-deprecated-experimental-coroutine \
  "$root/tests/web/store_node_check.cpp" "$out/libtapheap.a" -lidbfs.js \
  -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0 -sSINGLE_FILE=1 -sNODERAWFS=1 \
  -o "$out/store_node_check.js"

data="$(mktemp -d "${TMPDIR:-/tmp}/tapheap-web-store-XXXXXX")"
trap 'rm -rf "$data"' EXIT
run() { echo "== $1"; node "$out/store_node_check.js" "$1" "$data"; }
run first
echo "   store.keys after the first start:"; sed 's/^/   | /' "$data/store.keys" | cat -A | sed 's/\$$//'
run second
printf 'tapheap-keys 1\nLevelKey\tfive\nend 1\n' >"$data/store.keys"
run damaged
mount_out="$(run mount)"
echo "$mount_out"
grep -q "the mount called back" <<<"$mount_out" || { echo "FAILED: the mount never called back" >&2; exit 1; }
echo "store node check: all passed"
