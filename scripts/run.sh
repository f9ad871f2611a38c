#!/usr/bin/env bash
# Builds the game if needed and runs it headless. Extra arguments go to the game, e.g.
#   bash scripts/run.sh --frames 600 --trace /tmp/trace.jsonl
# The progress is kept in $TAPHEAP_DATA_DIR (default: the game's own data directory).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" -j"$(nproc)"
data_dir="${TAPHEAP_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/tapheap}"
exec "$root/build/tapheap" --headless --data-dir "$data_dir" "$@"
