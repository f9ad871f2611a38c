#!/usr/bin/env bash
# The web build: compiles the game's sources with Debian's emscripten into build-web/.
# Usage: web.sh [--build-only] [-jN]
# Installs the missing web packages first (emscripten, node-acorn; uses sudo when not root).
# So far it compiles every source of engine/, toolkit/, game/ and app/ except the desktop
# back ends (SDL window and audio, GL renderer, SQLite store, SDL window session) into
# objects; the store is engine/storage/web_store.cpp there (a key file that the browser
# keeps through IDBFS: link with -lidbfs.js). The web back end, the page and the service
# worker come next.
# Objects are rebuilt only when their source or a header it includes has changed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/build-web"
build_only=0
jobs="$(nproc)"
for arg in "$@"; do
  case "$arg" in
    --build-only) build_only=1 ;;
    -j[0-9]*) jobs="${arg#-j}" ;;
    *) echo "web.sh: unknown argument '$arg' (known: --build-only, -jN)" >&2; exit 2 ;;
  esac
done

packages=(emscripten node-acorn)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# em++ runs JavaScript tools that need acorn from Debian's Node modules.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# Only the header-only libraries go on the include path, through links: the host's whole
# include folder would bring its C library headers.
mkdir -p "$out/include" "$out/obj"
for lib in glm nlohmann fmt CLI; do
  [ -d "/usr/include/$lib" ] || { echo "web.sh: /usr/include/$lib is missing (install the desktop packages: bash scripts/install-deps.sh)" >&2; exit 1; }
  ln -sfn "/usr/include/$lib" "$out/include/$lib"
done

flags=(-std=c++20 -O2 -Wall -Wextra -ffp-contract=off
       -DGLM_FORCE_XYZW_ONLY -DGLM_ENABLE_EXPERIMENTAL -DFMT_HEADER_ONLY -DTAPHEAP_DESKTOP_BACKENDS=0
       -I"$root" -isystem "$out/include"
       -Wno-deprecated-experimental-coroutine)  # the library has coroutines only as experimental

cd "$root"
# The desktop back ends stay out: files named sdl_*, the gl/ folders, the SQLite store
# (web_store.cpp takes its place; the desktop builds compile that one to nothing).
mapfile -t sources < <(find engine toolkit game app -name '*.cpp' \
  | grep -Ev '(^|/)sdl_[^/]*$|/gl/|^engine/storage/store\.cpp$' | sort)

# True when the object is older than its source or one of the headers it included.
stale() {
  local obj="$1" dep="$1.d" f
  [ -f "$obj" ] && [ -f "$dep" ] || return 0
  for f in $(sed -e 's/^[^:]*://' -e 's/\\$//' "$dep"); do
    [ "$f" -nt "$obj" ] && return 0
  done
  return 1
}
todo=()
for src in "${sources[@]}"; do
  obj="$out/obj/${src%.cpp}.o"
  if stale "$obj"; then todo+=("$src"); fi
done

echo "web.sh: compiling ${#todo[@]} of ${#sources[@]} sources with emscripten $(em++ --version | head -1 | grep -Eo "[0-9]+\.[0-9]+\.[0-9]+" | head -1) (-j$jobs)"
compile() {
  local src="$1" obj="$2/obj/${1%.cpp}.o"
  shift 2
  mkdir -p "$(dirname "$obj")"
  if ! em++ "$@" -MMD -MF "$obj.d" -c "$src" -o "$obj.tmp" 2>"$obj.log"; then
    echo "web.sh: $src does not compile:" >&2
    cat "$obj.log" >&2
    rm -f "$obj.tmp"
    return 1
  fi
  mv "$obj.tmp" "$obj"
}
export -f compile
failed=0
if [ ${#todo[@]} -gt 0 ]; then
  printf '%s\0' "${todo[@]}" | xargs -0 -P "$jobs" -I{} bash -c 'compile "$@"' _ {} "$out" "${flags[@]}" || failed=1
fi
if [ "$failed" -ne 0 ]; then
  echo "web.sh: the web build failed (see the errors above)" >&2
  exit 1
fi

echo "web.sh: built ${#sources[@]} objects of engine/, toolkit/, game/ and app/ in build-web/obj;" \
  "not built yet: the web back end, the page and the service worker"
if [ "$build_only" -eq 0 ]; then
  echo "web.sh: nothing to serve yet (there is no page); use --build-only" >&2
  exit 1
fi
