#!/usr/bin/env bash
# Builds everything and runs every test twice: a normal build in build/ and an
# AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/; the fuzzers; the web
# build in headless Chromium (scripts/test-web.sh); and the arm64 cross build. The arm64
# tests under qemu take long and run by hand: bash scripts/test-arm64.sh.
# Exits non-zero if a build or any test fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
bash "$root/scripts/install-deps.sh" --web

status=0
# Line tables only (-g1): stack traces keep file and line, and the builds take half the time.
flags="-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"

# The four builds take about 3 GB; a full disk otherwise shows up as a compiler error.
free_kb="$(df -Pk "$root" | awk 'NR==2 {print $4}')"
if [ "${free_kb:-0}" -lt $((3 * 1024 * 1024)) ]; then
  echo "warning: only $((free_kb / 1024)) MB free on the disk of $root; the builds need about 3 GB"
fi

# Each step's heading says how long the run has taken so far.
started="$(date +%s)"
step() { echo "== $* (at $(( $(date +%s) - started )) s)"; }

step "engine include order (engine/README.md)"
bash "$root/scripts/check-engine-order.sh" || status=1

step "build/ (RelWithDebInfo)"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$flags"
cmake --build "$root/build" -j"$jobs"
summary="$(mktemp)"
trap 'rm -f "$summary"' EXIT
# Two tests at a time: each is one process, and none depends on the machine's speed.
(cd "$root/build" && ctest -j2 --output-on-failure | tee -a "$summary") || status=1

step "levelcheck: every shipped level proven winnable"
"$root/build/levelcheck" "$root/content/levels" > "$root/build/levelcheck.txt" || { cat "$root/build/levelcheck.txt"; status=1; }
grep -c " winnable in " "$root/build/levelcheck.txt" | sed "s/$/ levels proven winnable/" || true

step "build-asan/ (AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$flags" -DTAPHEAP_SANITIZE=ON -DTAPHEAP_BENCH=OFF
cmake --build "$root/build-asan" -j"$jobs"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=1:strict_init_order=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
(cd "$root/build-asan" && ctest -j2 --output-on-failure | tee -a "$summary") || status=1

step "fuzzers: save files, level files, scripts (clang, libFuzzer)"
TOOLKIT_FUZZ_BUILD="$root/build-fuzz" bash "$root/tests/toolkit/fuzz/run.sh" "${TAPHEAP_FUZZ_SECONDS:-30}" || status=1

step "build-web/ (the web build, played in headless Chromium)"
web_log="$(mktemp)"
trap 'rm -f "$summary" "$web_log"' EXIT
bash "$root/scripts/test-web.sh" | tee "$web_log" || status=1

step "build-arm64/ (cross build; its tests under qemu: bash scripts/test-arm64.sh)"
bash "$root/scripts/test-arm64.sh" --build-only || status=1

# One closing line over all builds: "N passed, N failed".
total=0
failed=0
while read -r f t; do
  total=$((total + t))
  failed=$((failed + f))
done < <(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$summary")
web_counts="$(sed -n 's/^web tests: \([0-9]*\) passed, \([0-9]*\) failed$/\1 \2/p' "$web_log" | tail -1)"
if [ -n "$web_counts" ]; then
  read -r p f <<<"$web_counts"
  total=$((total + p + f))
  failed=$((failed + f))
else
  status=1
fi
if [ "$status" -ne 0 ]; then
  echo "tests FAILED"
fi
echo "== done in $(( $(date +%s) - started )) s"
echo "tests: $((total - failed)) passed, $failed failed"

exit "$status"
