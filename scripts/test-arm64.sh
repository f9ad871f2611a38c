#!/usr/bin/env bash
# Cross-builds the game, its libraries and their tests for arm64 (build-arm64/) and runs them
# under qemu-aarch64, then checks that the two processors agree:
#   - the tests of build-arm64/, through ctest (which starts every test program through qemu);
#   - one shipped level autoplayed, and one fixture level played by a script (tests/crossarch/),
#     with the same seed on x86-64 (build/) and arm64: printed lines, dumps and traces must match;
#   - "data.bin" written on each is read on the other field for field, and both are the same bytes.
# Installs what is missing first: the native packages, Debian's aarch64 cross compiler, qemu-user
# and the arm64 libraries through multiarch. Ends with "tests: N passed, N failed"; exits non-zero
# if anything failed. TAPHEAP_JOBS sets the build jobs (default: nproc).
# With --build-only it only makes the cross build (what CI does: the emulated run takes long).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${TAPHEAP_JOBS:-$(nproc)}"
build_only=0
case "${1:-}" in
  "") ;;
  --build-only) build_only=1 ;;
  *) echo "test-arm64.sh: unknown argument '$1' (known: --build-only)" >&2; exit 2 ;;
esac

bash "$root/scripts/install-deps.sh"

# The desktop back ends (SDL window, GL ES, imgui, SDL audio) are left out of the cross build:
# SDL2_mixer's arm64 development package cannot be installed beside the x86-64 one.
cross_packages=(g++-aarch64-linux-gnu libsqlite3-dev:arm64 libfmt-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64)
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
missing=()
for p in "${cross_packages[@]}"; do installed "$p" || missing+=("$p"); done
have_qemu=0
if command -v qemu-aarch64-static >/dev/null || command -v qemu-aarch64 >/dev/null; then have_qemu=1; fi
if [ ${#missing[@]} -gt 0 ] || [ "$have_qemu" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then $sudo dpkg --add-architecture arm64; fi
  $sudo apt-get update -qq
  if [ "$have_qemu" -eq 0 ]; then
    # Either package gives qemu-aarch64; the static one needs no binfmt set-up.
    if apt-cache show qemu-user-static >/dev/null 2>&1; then missing+=(qemu-user-static); else missing+=(qemu-user); fi
  fi
  echo "installing: ${missing[*]}"
  # The arm64 libraries must match the installed x86-64 ones' versions; apt upgrades those within the release.
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "$build_only" -eq 0 ]; then
  echo "== build/ (x86-64, for the comparison)"
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$root/build" -j"$jobs" --target tapheap toolkit_tests
fi

echo "== build-arm64/ (cross build, run under qemu-aarch64)"
# The same optimisation as build/, without debug information and benchmarks, to save compile time.
cmake -S "$root" -B "$root/build-arm64" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DTAPHEAP_BENCH=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" >/dev/null
cmake --build "$root/build-arm64" -j"$jobs"
if [ "$build_only" -eq 1 ]; then
  echo "arm64 cross build: built (its tests run under qemu with: bash scripts/test-arm64.sh)"
  exit 0
fi

status=0
summary="$(mktemp)"
work="$(mktemp -d)"
trap 'rm -rf "$summary" "$work"' EXIT
(cd "$root/build-arm64" && ctest -j"$jobs" --output-on-failure | tee "$summary") || status=1

echo "== x86-64 against arm64"
qemu="$(command -v qemu-aarch64-static || command -v qemu-aarch64)"
native="$root/build/tapheap"
cross="$root/build-arm64/tapheap"
compare="$root/tests/crossarch/compare_json.py"
checks_passed=0
checks_failed=0
check() {  # NAME COMMAND...: one cross-processor check, counted in the closing line
  local name="$1"
  shift
  if "$@"; then
    echo "check $name: ok"
    checks_passed=$((checks_passed + 1))
  else
    echo "check $name: FAILED"
    checks_failed=$((checks_failed + 1))
    status=1
  fi
}

# play NAME ARGS...: runs the game with ARGS on both processors into $work/NAME/{x86-64,arm64}.
play() {
  local name="$1" arch
  shift
  for arch in x86-64 arm64; do
    local out="$work/$name/$arch"
    mkdir -p "$out"
    local run=("$native")
    [ "$arch" = arm64 ] && run=("$qemu" "$cross")
    if ! "${run[@]}" --headless "$@" --data-dir "$out/data" --dump "$out/dump.json" --trace "$out/trace.jsonl" \
      >"$out/stdout.txt" 2>"$out/stderr.txt"; then
      echo "$name: the $arch run failed:"
      cat "$out/stderr.txt"
      return 1
    fi
  done
}
same_run() {  # NAME: the two runs printed, dumped and traced the same
  local name="$1" a="$work/$1/x86-64" b="$work/$1/arm64" ok=0
  diff -u --label "x86-64 stdout" --label "arm64 stdout" "$a/stdout.txt" "$b/stdout.txt" || ok=1
  python3 "$compare" x86-64 "$a/dump.json" arm64 "$b/dump.json" || ok=1
  python3 "$compare" x86-64 "$a/trace.jsonl" arm64 "$b/trace.jsonl" || ok=1
  return $ok
}
played() { play "$@" && same_run "$1"; }

check "autoplayed level 12 gives the same dump" \
  played autoplay --autoplay --play-levels 1 --seed 11 --level "$root/content/levels/012.json"
check "scripted level gives the same dump" \
  played script --seed 7 --level "$root/tests/crossarch/level.json" --script "$root/tests/crossarch/script.txt"

toolkit_tests() {  # ARCH ARGS...: the toolkit test program of that build
  local arch="$1"
  shift
  if [ "$arch" = arm64 ]; then "$qemu" "$root/build-arm64/tests/toolkit_tests" "$@"; else "$root/build/tests/toolkit_tests" "$@"; fi
}
exchange() {  # WRITER READER: "data.bin" saved by one build's toolkit tests, loaded by the other's
  local filter="--gtest_filter=ToolkitSaveExchange.*" dir="$work/exchange" log="$work/exchange-$1-$2.log"
  TAPHEAP_EXCHANGE_WRITE="$dir/$1" toolkit_tests "$1" "$filter" >"$log" 2>&1 &&
    TAPHEAP_EXCHANGE_READ="$dir/$1" toolkit_tests "$2" "$filter" >>"$log" 2>&1 &&
    grep -q "1 test.*PASSED\|PASSED.*1 test" "$log" || { cat "$log"; return 1; }
}
check "data.bin written on x86-64 is read on arm64" exchange x86-64 arm64
check "data.bin written on arm64 is read on x86-64" exchange arm64 x86-64
check "data.bin is the same bytes on both" cmp "$work/exchange/x86-64/data.bin" "$work/exchange/arm64/data.bin"

# One closing line over ctest and the checks: "N passed, N failed".
read -r failed total < <(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$summary" | tail -1) ||
  { failed=0; total=0; status=1; echo "ctest printed no summary"; }
if [ "$status" -ne 0 ]; then
  echo "arm64 tests FAILED"
fi
echo "tests: $((total - failed + checks_passed)) passed, $((failed + checks_failed)) failed"
exit "$status"
