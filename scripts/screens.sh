#!/usr/bin/env bash
# Screenshots of every screen of the game at three portrait shapes, drawn offscreen (no
# display needed), for a person to look at: the first level, a deep level, barrels, gum,
# each hint screen, the tray with blocks, the debug panel (--dev), the success and the
# failure panel, the pause panel, the home screen of a new player and the level map of one
# 32 levels on, and the rescues (the HUD row, a hint, the extra slot, the failure panel,
# the replay, no line left, the map of a lost level), each at 9:16, 9:21 and 3:4.
#
#   bash scripts/screens.sh [OUT_DIR]      (default build/screens)
#
# Needs the build in build/ (or the binary in $TAPHEAP_BIN). $TAPHEAP_SCREEN_SIZES picks
# the sizes (default "540x960 540x1260 540x720"). Every level is checked before the first
# picture, and a picture that is not written stops the script with status 1.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/build/screens}"
bin="${TAPHEAP_BIN:-$root/build/tapheap}"
sizes="${TAPHEAP_SCREEN_SIZES:-540x960 540x1260 540x720}"
[ -x "$bin" ] || { echo "screens.sh: no game binary at $bin (build first, or set TAPHEAP_BIN)" >&2; exit 1; }
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
levels="$root/content/levels"

row() {  # a one-row level of these symbols, objective: three hearts
  local i=0 cells=""
  for s in "$@"; do
    cells+="${cells:+,}{\"levelBlockData\":{\"blockType\":\"$s\",\"featureType\":\"None\"},\"gridIndex\":{\"x\":$i,\"y\":0,\"z\":0}}"
    i=$((i + 1))
  done
  echo "{\"levelObjectiveList\":[{\"blockType\":\"Heart\",\"count\":3}],\"gridLength\":{\"x\":$i,\"y\":1,\"z\":1},\"levelDataList\":[$cells]}"
}
row Heart Heart Heart >"$work/win.json"
row Heart Star Moon Sun Leaf Fire Paw >"$work/lose.json"
row Star Moon Sun Leaf Fire Paw >"$work/tray.json"
: >"$work/tray.txt"
for i in 0 1 2 3 4 5; do echo "0.$((i + 2)) tapcell $i 0 0" >>"$work/tray.txt"; done
printf '0.3 keydown D\n0.4 keyup D\n' >"$work/debug.txt"
printf '0.5 tapcell 0 0 0\n0.8 tapcell 1 0 0\n1.1 tapcell 2 0 0\n' >"$work/win.txt"
: >"$work/lose.txt"
for i in 0 1 2 3 4 5 6; do echo "0.$((i + 2)) tapcell $i 0 0" >>"$work/lose.txt"; done
printf '0.5 tapcell 0 0 0\n' >"$work/hint.txt"
printf '0.5 tapcell 0 0 0\n0.7 keydown Escape\n0.8 keyup Escape\n' >"$work/pause.txt"
# 32 levels skipped with the testers' key, a fifth of a second apart.
: >"$work/skip.txt"
for i in $(seq 1 32); do echo "$((i / 5)).$((i % 5 * 2)) keydown N" >>"$work/skip.txt"; echo "$((i / 5)).$((i % 5 * 2 + 1)) keyup N" >>"$work/skip.txt"; done

# name  level  script  time
shots=(
  "level01 $levels/001.json - 1"
  "hint-tap $levels/001.json - 1"
  "hint-turn $levels/001.json $work/hint.txt 1.5"
  "hint-zoom $levels/004.json - 1"
  "tray $work/tray.json $work/tray.txt 2"
  "debug $levels/001.json $work/debug.txt 1"
  "level12-deep $levels/012.json - 1"
  "level13-barrels $levels/013.json - 1"
  "level16-gum $levels/016.json - 1"
  "level20-both $levels/020.json - 1"
  "success $work/win.json $work/win.txt 3.5"
  "failure $work/lose.json $work/lose.txt 3.5"
  "pause $levels/001.json $work/pause.txt 0.7"
)
for entry in "${shots[@]}"; do
  read -r name level _ <<<"$entry"
  [ -f "$level" ] || { echo "screens.sh: $name: level file $level does not exist" >&2; exit 1; }
done
for size in $sizes; do
  for entry in "${shots[@]}"; do
    read -r name level script at <<<"$entry"
    args=(--headless --data-dir "$work/data-$name-$size" --level "$level" --screen "$size"
          --screenshot "$out/$name-$size.png" --at "$at" --frames "$(awk "BEGIN{print int($at*60)+2}")")
    [ "$script" != "-" ] && args+=(--script "$script")
    [ "$name" = debug ] && args+=(--dev)
    SDL_VIDEODRIVER=offscreen "$bin" "${args[@]}" >/dev/null
    [ -s "$out/$name-$size.png" ] || { echo "screens.sh: $out/$name-$size.png was not written" >&2; exit 1; }
    echo "$out/$name-$size.png"
  done
done

# The home screen: a new player's, and the map of one who has gone 32 levels on.
for size in $sizes; do
  progressed="$work/data-map-$size"
  "$bin" --headless --dev --data-dir "$progressed" --script "$work/skip.txt" --frames 420 >/dev/null
  for entry in "home $work/data-home-$size" "map $progressed"; do
    read -r name data <<<"$entry"
    SDL_VIDEODRIVER=offscreen "$bin" --headless --home --data-dir "$data" --screen "$size" \
      --screenshot "$out/$name-$size.png" --at 0.5 --frames 32 >/dev/null
    [ -s "$out/$name-$size.png" ] || { echo "screens.sh: $out/$name-$size.png was not written" >&2; exit 1; }
    echo "$out/$name-$size.png"
  done
done

# The rescues, with coins to buy them: earned by winning the three Hearts ten times.
: >"$work/earn.txt"
for i in $(seq 0 9); do
  t=$((i * 4))
  printf '%s tapcell 0 0 0\n%s.3 tapcell 1 0 0\n%s.6 tapcell 2 0 0\n%s.5 click ContinueButton\n' \
    "$t.5" "$t" "$t" "$((t + 2))" >>"$work/earn.txt"
done
rich="$work/data-rich"
"$bin" --headless --data-dir "$rich" --level "$work/win.json" --script "$work/earn.txt" --frames 2500 >/dev/null
row Heart Heart Star >"$work/noline.json"
# Seven symbols and three Hearts on a 4 x 3 floor, narrow enough for every shape: the
# seven lose, and the Hearts give the replay its line.
floor() {
  local i=0 cells=""
  for s in Clover Star Sun Moon Crown Leaf Fire Heart Heart Heart; do
    cells+="${cells:+,}{\"levelBlockData\":{\"blockType\":\"$s\",\"featureType\":\"None\"},\"gridIndex\":{\"x\":$((i % 4)),\"y\":0,\"z\":$((i / 4))}}"
    i=$((i + 1))
  done
  echo "{\"levelObjectiveList\":[{\"blockType\":\"Heart\",\"count\":3}],\"gridLength\":{\"x\":4,\"y\":1,\"z\":3},\"levelDataList\":[$cells]}"
}
floor >"$work/floor.json"
: >"$work/floor-lose.txt"
for i in 0 1 2 3 4 5 6; do echo "0.$((i + 2)) tapcell $((i % 4)) 0 $((i / 4))" >>"$work/floor-lose.txt"; done
printf '0.5 tapcell 0 0 0\n' >"$work/rescue-hud.txt"
printf '0.3 click HintButton\n' >"$work/rescue-hint.txt"
{ echo "0.1 click ExtraSlotButton"; sed 's/^0\.8 .*//' "$work/floor-lose.txt"; } >"$work/rescue-extra.txt"
{ cat "$work/floor-lose.txt"; echo "3.0 click ShowMeButton"; } >"$work/rescue-showme.txt"
mkdir -p "$work/lost-levels"
cp "$work/floor.json" "$work/lost-levels/001.json"
# name  level  script  time
rescue_shots=(
  "rescue-hud $levels/001.json $work/rescue-hud.txt 1.2"
  "rescue-hint $levels/012.json $work/rescue-hint.txt 1.5"
  "rescue-extra-slot $work/floor.json $work/rescue-extra.txt 2.0"
  "rescue-failure $work/floor.json $work/floor-lose.txt 3.5"
  "rescue-show-me $work/floor.json $work/rescue-showme.txt 4.6"
  "rescue-no-line $work/noline.json $work/rescue-hint.txt 1.0"
)
for size in $sizes; do
  for entry in "${rescue_shots[@]}"; do
    read -r name level script at <<<"$entry"
    data="$work/data-$name-$size"
    cp -r "$rich" "$data"
    SDL_VIDEODRIVER=offscreen "$bin" --headless --data-dir "$data" --level "$level" --screen "$size" --script "$script" \
      --screenshot "$out/$name-$size.png" --at "$at" --frames "$(awk "BEGIN{print int($at*60)+2}")" >/dev/null
    [ -s "$out/$name-$size.png" ] || { echo "screens.sh: $out/$name-$size.png was not written" >&2; exit 1; }
    echo "$out/$name-$size.png"
  done
  # The map offers the replay of a level once it was lost.
  data="$work/data-map-lost-$size"
  "$bin" --headless --data-dir "$data" --levels "$work/lost-levels" --script "$work/floor-lose.txt" --frames 240 >/dev/null
  SDL_VIDEODRIVER=offscreen "$bin" --headless --home --data-dir "$data" --levels "$work/lost-levels" --screen "$size" \
    --screenshot "$out/map-lost-$size.png" --at 0.5 --frames 32 >/dev/null
  [ -s "$out/map-lost-$size.png" ] || { echo "screens.sh: $out/map-lost-$size.png was not written" >&2; exit 1; }
  echo "$out/map-lost-$size.png"
done
