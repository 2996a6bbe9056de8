#!/usr/bin/env bash
# Fuzzes one reader of outside data for real: builds its harness with clang
# and libFuzzer (in build-fuzz/), then runs it for SECONDS on a working corpus
# that grows from the harness's seeds and regression inputs.
#
#   scripts/fuzz.sh NAME SECONDS [JOBS]
#
# NAME is a harness (tests/fuzz/NAME_fuzz.cpp); JOBS processes fuzz at once
# (default 1). Inputs that crash, hang (30 s) or take more than 2 GB land in
# build-fuzz/fuzz/crashes/NAME/; copy each into tests/fuzz/regressions/NAME/
# and mend the reader. Set KZ6_FUZZ_LOG=1 to see the engine's log of one input.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 2 ]; then
  echo "usage: scripts/fuzz.sh NAME SECONDS [JOBS]" >&2
  echo "harnesses: $(cd tests/fuzz && ls ./*_fuzz.cpp | sed 's|./||; s|_fuzz.cpp||' | tr '\n' ' ')" >&2
  exit 2
fi
name=$1
seconds=$2
jobs=${3:-1}
if [ ! -f "tests/fuzz/${name}_fuzz.cpp" ]; then
  echo "fuzz.sh: no harness '$name' (tests/fuzz/${name}_fuzz.cpp)" >&2
  exit 2
fi

dir=build-fuzz
if [ ! -f "$dir/CMakeCache.txt" ]; then
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKZ6_FUZZ=ON \
    -DKZ6_TESTS=OFF -DKZ6_BENCH=OFF -DKZ6_SDL=OFF "${launcher[@]}" >/dev/null
fi
cmake --build "$dir" -j "${KZ6_FUZZ_BUILD_JOBS:-4}" --target "fuzz_$name" fuzz_seed_corpora

corpus=$dir/fuzz/corpus/$name
crashes=$dir/fuzz/crashes/$name
mkdir -p "$corpus" "$crashes"
inputs=("$corpus" "$dir/fuzz/seeds/$name")
if [ -d "tests/fuzz/regressions/$name" ]; then inputs+=("tests/fuzz/regressions/$name"); fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048
  -artifact_prefix="$crashes/" -print_final_stats=1)
if [ "$jobs" -gt 1 ]; then options+=(-fork="$jobs" -ignore_crashes=1); fi
exec "$dir/tests/fuzz/fuzz_$name" "${options[@]}" "${inputs[@]}"
