#!/usr/bin/env bash
# Checks that every include between engine files keeps the engine's inner order: a file
# may include files of its own layer and of the layers below it, never above. The layers
# are read from engine/README.md (its "layer N name: paths" lines), so the order is
# written in one place. Usage: check-engine-order.sh [ROOT] (default: the repository).
# Prints each include that breaks the order, or a path that no layer names, and exits 1.
# It also fails on a line of a file under engine/ that names a thing of the game: one of
# the words below as a whole word, in any case, once the everyday phrases are taken out.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
readme="$root/engine/README.md"
[ -f "$readme" ] || { echo "check-engine-order: $readme is missing" >&2; exit 2; }

declare -a paths=() levels=() names=()
while IFS= read -r line; do
  if [[ "$line" =~ ^layer\ ([0-9]+)\ ([a-z]+):\ (.*)$ ]]; then
    for p in ${BASH_REMATCH[3]//,/ }; do
      paths+=("$p")
      levels+=("${BASH_REMATCH[1]}")
      names+=("${BASH_REMATCH[2]}")
    done
  fi
done <"$readme"
[ "${#paths[@]}" -gt 0 ] || { echo "check-engine-order: $readme names no layer" >&2; exit 2; }

# The layer of an engine path (relative to engine/, without extension): the longest
# entry that is the path itself or a folder above it. Sets `level` and `name`.
layer_of() {
  local key="$1" best=-1 i
  level=-1
  name=""
  for i in "${!paths[@]}"; do
    local p="${paths[$i]}"
    if [[ "$key" == "$p" || "$key" == "$p"/* ]] && [ "${#p}" -gt "$best" ]; then
      best="${#p}"
      level="${levels[$i]}"
      name="${names[$i]}"
    fi
  done
}

status=0
while IFS= read -r file; do
  rel="${file#"$root"/engine/}"
  layer_of "${rel%.*}"
  if [ "$level" -lt 0 ]; then
    echo "engine/$rel: no layer in engine/README.md names this path"
    status=1
    continue
  fi
  own_level="$level" own_name="$name"
  while IFS= read -r hit; do
    lineno="${hit%%:*}"
    inc="${hit#*:}"
    inc="${inc#*\"engine/}"
    inc="${inc%%\"*}"
    layer_of "${inc%.*}"
    if [ "$level" -lt 0 ]; then
      echo "engine/$rel:$lineno: includes engine/$inc, which no layer in engine/README.md names"
      status=1
    elif [ "$level" -gt "$own_level" ]; then
      echo "engine/$rel:$lineno: includes engine/$inc (layer $level $name) from layer $own_level $own_name"
      status=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"engine/' "$file" || true)
done < <(find "$root/engine" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
# The game's features, pictures, board and symbol names.
words="barrel, barrels, strand, strands, goo, gum, slime, coin, coins, wood, wooden, hand, heap, heaps, tray"
words+=", clover, crown, dropwater, heart, hearts, moon, paw, rocket, seashell, shield, star, sun"
# Everyday phrases that hold one of the words.
phrases="hand over, hand out, hand on, heap block"
if [ -n "$words" ]; then
  word_re="(${words//, /|})"
  phrase_re="(${phrases//, /|})"
  while IFS= read -r hit; do
    file="${hit%%:*}"
    rest="${hit#*:}"
    lineno="${rest%%:*}"
    text="${rest#*:}"
    [ -n "$phrases" ] && text="$(printf '%s\n' "$text" | sed -E "s/$phrase_re//Ig")"
    word="$(printf '%s\n' "$text" | grep -o -i -w -E "$word_re" | head -n 1)" || continue
    [ -n "$word" ] || continue
    echo "engine/${file#"$root"/engine/}:$lineno: names the game's \"$word\" (a game word: see scripts/check-engine-order.sh)"
    status=1
  done < <(grep -r -n -i -w -E "$word_re" "$root/engine" | sort || true)
fi
exit "$status"
