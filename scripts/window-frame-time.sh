#!/usr/bin/env bash
# Frame times of the window build on the largest shipped level, under a virtual X display
# with Mesa's software renderer: prints the game's --stats lines (draw calls, triangles,
# mean and worst frame time once a second) and the last frame's draw calls from the dump.
#
#   bash scripts/window-frame-time.sh [SECONDS] [LEVEL.json]
#
# Needs the build in build/ and the packages of scripts/install-deps.sh (xvfb).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-5}"
level="${2:-}"
if [ -z "$level" ]; then
  # The level with the most blocks.
  level="$(for f in "$root"/content/levels/*.json; do echo "$(grep -c gridIndex "$f") $f"; done | sort -n | tail -1 | cut -d' ' -f2)"
fi
case "$seconds" in ''|*[!0-9]*) echo "window-frame-time: SECONDS must be a whole number, not '$seconds'" >&2; exit 2;; esac
if [ "$seconds" -lt 1 ] || [ "$seconds" -gt 600 ]; then
  echo "window-frame-time: SECONDS must be 1 to 600, not $seconds" >&2
  exit 2
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
echo "level: $level ($(grep -c gridIndex "$level") blocks), ${seconds} s, Mesa software renderer"
LIBGL_ALWAYS_SOFTWARE=1 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
  xvfb-run -a -s "-screen 0 720x1280x24 -nolisten tcp" \
  "$root/build/tapheap" --data-dir "$work/data" --level "$level" --stats \
  --frames "$((seconds * 60))" --dump "$work/dump.json" | grep '^stats:'
python3 - "$work/dump.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["render"]
print("last frame: %d draw calls, %d triangles" % (r["drawCalls"], r["triangles"]))
PY
