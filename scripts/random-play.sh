#!/usr/bin/env bash
# A long random-play session: random taps, drags, pinches and developer keys through the
# game's input path on every shipped level and on small random levels, checking the board
# and the tray after every frame. Usage: scripts/random-play.sh [ROUNDS] [FIRST_SEED]
# (default 20 rounds from seed 1; a round plays every shipped level, about 15 s). Builds build/ first.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-20}"
seed="${2:-1}"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target game_tests
echo "random play: $rounds rounds from seed $seed"
TAPHEAP_RANDOM_PLAY_ROUNDS="$rounds" TAPHEAP_RANDOM_PLAY_SEED="$seed" \
  "$root/build/tests/game_tests" --gtest_filter='RandomPlayTest.*' 2>&1 |
  grep -v -E '^(XXXLevel|Success$|Fail$|error: Block: no feature template)'
