#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need; only the missing ones.
# Usage: install-deps.sh [--web]   (--web: also what the web build and its browser tests need)
set -euo pipefail
packages=(
  build-essential cmake pkg-config clang libclang-rt-dev
  libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libgles-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  libstb-dev fonts-dejavu-core fonts-noto-color-emoji xvfb xauth xdotool
  libglm-dev nlohmann-json3-dev libsqlite3-dev libimgui-dev libfmt-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev libtweeny-dev
  mono-mcs mono-runtime
  python3
)
if [ "${1:-}" = "--web" ]; then
  packages+=(emscripten node-acorn chromium)
  # npm (for the browser tests' driver) may come with a Node.js of another origin.
  command -v npm > /dev/null || packages+=(npm)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
