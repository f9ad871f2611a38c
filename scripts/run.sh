#!/usr/bin/env bash
# Builds the game if needed and runs it. With a display and no arguments it opens the
# window at the player's next level; without a display the built-in player plays the first
# three levels headless. Arguments replace that and go to the game, e.g.
#   bash scripts/run.sh --script my.txt --trace /tmp/trace.jsonl
# The progress is kept in $TAPHEAP_DATA_DIR (default: the game's own data directory).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" -j"$(nproc)"
data_dir="${TAPHEAP_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/tapheap}"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build/tapheap" --data-dir "$data_dir" "$@"
fi
echo "run.sh: no display; playing headless. For a window run this where a display is, or: xvfb-run -s '-screen 0 600x1000x24' bash scripts/run.sh"
if [ $# -eq 0 ]; then set -- --autoplay --play-levels 3; fi
exec "$root/build/tapheap" --headless --data-dir "$data_dir" "$@"
