#!/usr/bin/env bash
# Builds the fuzzers with clang (the toolkit's two save-file readers, the level file reader and
# the script reader) and runs each for the given number of seconds.
#   tests/toolkit/fuzz/run.sh [seconds]        (default 60)
# The build folder is $TOOLKIT_FUZZ_BUILD, else build-fuzz in the repository. Crashing inputs
# are kept in <build>/fuzz-artifacts/. Exits non-zero when a fuzzer finds anything.
set -euo pipefail
seconds="${1:-60}"
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
build="${TOOLKIT_FUZZ_BUILD:-$repo/build-fuzz}"
targets=(toolkit_data_bin_fuzz toolkit_data_json_fuzz level_file_fuzz script_fuzz)

# The library is instrumented too, so the fuzzers see coverage inside the readers.
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
  -DTAPHEAP_FUZZ=ON -DTAPHEAP_TESTS=ON -DTAPHEAP_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" >/dev/null
cmake --build "$build" --target "${targets[@]}" -j"$(nproc)"

export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
mkdir -p "$build/fuzz-artifacts"
status=0
for t in "${targets[@]}"; do
  exe="$(find "$build" -type f -name "$t" -perm -u+x | head -n 1)"
  corpus="$build/fuzz-corpus/$t"
  mkdir -p "$corpus"
  echo "== $t for ${seconds}s"
  if ! TOOLKIT_FUZZ_SEEDS="$corpus" "$exe" "$corpus" -max_total_time="$seconds" -rss_limit_mb=512 \
    -malloc_limit_mb=64 -max_len=8192 -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$t-"; then
    echo "== $t found a problem; see $build/fuzz-artifacts/" >&2
    status=1
  fi
done
exit $status
