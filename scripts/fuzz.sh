#!/usr/bin/env bash
# Fuzzes the readers of outside data for real: builds the harnesses with clang
# and libFuzzer (in build-fuzz/), then runs one on a working corpus that grows
# from the harness's seeds and regression inputs.
#
#   scripts/fuzz.sh NAME SECONDS [JOBS]
#   scripts/fuzz.sh --all SECONDS
#
# NAME is a harness (tests/fuzz/NAME_fuzz.cpp); JOBS processes fuzz at once
# (default 1). Inputs that crash, hang (30 s) or take more than 2 GB land in
# build-fuzz/fuzz/crashes/NAME/; copy each into tests/fuzz/regressions/NAME/
# and mend the reader. Set KZ6_FUZZ_LOG=1 to see the engine's log of one input.
#
# --all (what CI runs) builds the whole fuzz configuration, the program, the
# tools and the demo disc too, so that code this compiler and its standard
# library cannot build shows at once; then it fuzzes every harness for SECONDS
# in turn and fails on any finding. KZ6_FUZZ_DIR names the build folder
# (default build-fuzz), KZ6_FUZZ_BUILD_JOBS the build's jobs (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."

harnesses() { (cd tests/fuzz && ls ./*_fuzz.cpp | sed 's|./||; s|_fuzz.cpp||'); }

if [ $# -lt 2 ]; then
  echo "usage: scripts/fuzz.sh NAME SECONDS [JOBS] | --all SECONDS" >&2
  echo "harnesses: $(harnesses | tr '\n' ' ')" >&2
  exit 2
fi
name=$1
seconds=$2
jobs=${3:-1}
if [ "$name" != --all ] && [ ! -f "tests/fuzz/${name}_fuzz.cpp" ]; then
  echo "fuzz.sh: no harness '$name' (tests/fuzz/${name}_fuzz.cpp)" >&2
  exit 2
fi

dir=${KZ6_FUZZ_DIR:-build-fuzz}
if [ ! -f "$dir/CMakeCache.txt" ]; then
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKZ6_FUZZ=ON \
    -DKZ6_TESTS=OFF -DKZ6_BENCH=OFF -DKZ6_SDL=OFF "${launcher[@]}" >/dev/null
fi
build_jobs=${KZ6_FUZZ_BUILD_JOBS:-4}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Runs harness $1 for $2 seconds; extra arguments go to libFuzzer.
fuzz() {
  local harness=$1 time=$2
  shift 2
  local corpus=$dir/fuzz/corpus/$harness crashes=$dir/fuzz/crashes/$harness
  mkdir -p "$corpus" "$crashes"
  local inputs=("$corpus" "$dir/fuzz/seeds/$harness")
  if [ -d "tests/fuzz/regressions/$harness" ]; then inputs+=("tests/fuzz/regressions/$harness"); fi
  "$dir/tests/fuzz/fuzz_$harness" -max_total_time="$time" -timeout=30 -rss_limit_mb=2048 \
    -artifact_prefix="$crashes/" -print_final_stats=1 "$@" "${inputs[@]}"
}

if [ "$name" != --all ]; then
  cmake --build "$dir" -j "$build_jobs" --target "fuzz_$name" fuzz_seed_corpora
  options=()
  if [ "$jobs" -gt 1 ]; then options+=(-fork="$jobs" -ignore_crashes=1); fi
  fuzz "$name" "$seconds" "${options[@]}"
  exit
fi

cmake --build "$dir" -j "$build_jobs"
mkdir -p "$dir/fuzz/logs"
failed=()
for harness in $(harnesses); do
  log=$dir/fuzz/logs/$harness.log
  if fuzz "$harness" "$seconds" >"$log" 2>&1; then
    echo "fuzz $harness: $(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1) inputs, no finding"
  else
    echo "fuzz $harness: a finding (in $dir/fuzz/crashes/$harness/); the end of its log:"
    tail -n 40 "$log"
    failed+=("$harness")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: findings in ${failed[*]}" >&2
  exit 1
fi
