#!/usr/bin/env bash
# The web build: the game for a phone's browser, from the same sources, into build-web/:
# the page (index.html), tapheap.js, tapheap.wasm, tapheap.data (content/ and the baked
# assets), the manifest, the icon and the service worker.
# Usage: web.sh [--build-only] [--host ADDRESS] [--port N] [-jN]
#   Without --build-only it then serves build-web/ on 127.0.0.1 (or ADDRESS; 0.0.0.0 for a
#   phone on the same network) at a free port (or N), printed when it starts.
# Installs the missing packages first (install-deps.sh --web). The baked assets come from
# the desktop's tools, built in build-web/host. Objects are rebuilt only when their source
# or a header it includes has changed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/build-web"
build_only=0
host=127.0.0.1
port=0
jobs="$(nproc)"
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) build_only=1 ;;
    --host) host="${2:?web.sh: --host needs an address}"; shift ;;
    --port) port="${2:?web.sh: --port needs a number}"; shift ;;
    -j[0-9]*) jobs="${1#-j}" ;;
    *) echo "web.sh: unknown argument '$1' (known: --build-only, --host ADDRESS, --port N, -jN)" >&2; exit 2 ;;
  esac
  shift
done

bash "$root/scripts/install-deps.sh" --web
# em++ runs JavaScript tools that need acorn from Debian's Node modules.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# The baked assets (sound cues, symbol pictures, icon) from the desktop's own tools.
mkdir -p "$out"
echo "web.sh: baking the assets with the desktop tools in build-web/host"
cmake -S "$root" -B "$out/host" -DCMAKE_BUILD_TYPE=Release -DTAPHEAP_TESTS=OFF -DTAPHEAP_BENCH=OFF \
  -DTAPHEAP_PCH=OFF > "$out/host.log" 2>&1 || { cat "$out/host.log" >&2; exit 1; }
cmake --build "$out/host" -j"$jobs" --target tapheap_sounds tapheap_symbols >> "$out/host.log" 2>&1 \
  || { cat "$out/host.log" >&2; exit 1; }

# Only the header-only libraries go on the include path, through links: the host's whole
# include folder would bring its C library headers.
mkdir -p "$out/include" "$out/obj"
for lib in glm nlohmann fmt CLI stb; do
  [ -d "/usr/include/$lib" ] || { echo "web.sh: /usr/include/$lib is missing (install the desktop packages: bash scripts/install-deps.sh)" >&2; exit 1; }
  ln -sfn "/usr/include/$lib" "$out/include/$lib"
done

# C++ exceptions are caught (the game reports bad content and failed writes through them).
flags=(-std=c++20 -O2 -Wall -Wextra -ffp-contract=off -fexceptions
       -DGLM_FORCE_XYZW_ONLY -DGLM_ENABLE_EXPERIMENTAL -DFMT_HEADER_ONLY -DTAPHEAP_DESKTOP_BACKENDS=0
       -I"$root" -isystem "$out/include"
       -Wno-deprecated-experimental-coroutine)  # the library has coroutines only as experimental

cd "$root"
# The desktop's own back ends stay out (files named sdl_*, the SQLite store, ImGui's painter,
# the desktop main); the browser's (files named web_*) come in.
mapfile -t sources < <(find engine toolkit game app -name '*.cpp' \
  | grep -Ev '(^|/)sdl_[^/]*$|^engine/storage/store\.cpp$|/gl/imgui_gui\.cpp$|^app/main\.cpp$' | sort)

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
objects=()
for src in "${sources[@]}"; do
  obj="$out/obj/${src%.cpp}.o"
  objects+=("$obj")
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

# The files the game reads: content/ and the baked assets, with the UI font it draws with.
bundle="$out/bundle"
rm -rf "$bundle"
mkdir -p "$bundle/assets"
cp -r "$root/content" "$bundle/content"
cp -r "$out/host/assets/." "$bundle/assets/"
if [ ! -f "$bundle/assets/ui-font.ttf" ]; then
  font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
  [ -f "$font" ] || { echo "web.sh: $font is missing (install fonts-dejavu-core)" >&2; exit 1; }
  cp "$font" "$bundle/assets/ui-font.ttf"
fi

echo "web.sh: linking build-web/tapheap.js"
link=(-O2 -fexceptions -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1
      -sINITIAL_MEMORY=67108864 -sENVIRONMENT=web -sFORCE_FILESYSTEM=1 -lidbfs.js
      "-sEXPORTED_FUNCTIONS=_main,_malloc,_free,_tapheap_dump,_tapheap_next_tap,_tapheap_control_point"
      "-sEXPORTED_RUNTIME_METHODS=UTF8ToString,stringToUTF8,lengthBytesUTF8,addRunDependency,removeRunDependency,FS"
      --pre-js "$root/app/web/pre.js"
      --preload-file "$bundle/content@/content" --preload-file "$bundle/assets@/assets")
if ! em++ "${objects[@]}" "${link[@]}" -o "$out/tapheap.js" 2>"$out/link.log"; then
  cat "$out/link.log" >&2
  echo "web.sh: the web build failed to link" >&2
  exit 1
fi

# The page, its manifest and icon, and the worker, versioned by what it caches.
cp "$root/app/web/index.html" "$root/app/web/manifest.webmanifest" "$out/"
cp "$bundle/assets/tapheap.png" "$out/icon-256.png"
version="$(cat "$out/index.html" "$out/tapheap.js" "$out/tapheap.wasm" "$out/tapheap.data" "$out/manifest.webmanifest" \
  "$out/icon-256.png" "$root/app/web/sw.js" | sha256sum | cut -c1-16)"
sed "s/@VERSION@/$version/" "$root/app/web/sw.js" > "$out/sw.js"

size() { stat -c %s "$1"; }
gz() { gzip -9 -c "$1" | wc -c; }
echo "web.sh: built build-web/ (version $version):" \
  "tapheap.wasm $(size "$out/tapheap.wasm") B ($(gz "$out/tapheap.wasm") gzipped)," \
  "tapheap.data $(size "$out/tapheap.data") B ($(gz "$out/tapheap.data") gzipped)," \
  "tapheap.js $(size "$out/tapheap.js") B ($(gz "$out/tapheap.js") gzipped)"
if [ "$build_only" -eq 1 ]; then
  exit 0
fi
exec python3 "$root/scripts/web_serve.py" "$out" --host "$host" --port "$port"
