#!/usr/bin/env bash
# Checks the formatting and the layers (scripts/check_layers.sh), then builds
# kz6 twice (plain, and with AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs every test in both builds; then builds the fuzz configuration as
# scripts/fuzz.sh does (clang), and fuzzes each harness briefly. Fails when
# any test fails, the plain build warns or a harness finds anything.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

if command -v clang-format >/dev/null; then
  files=$(git ls-files '*.cpp' '*.h' 2>/dev/null || true)
  if [ -n "$files" ]; then
    echo "== formatting"
    # shellcheck disable=SC2086
    clang-format --dry-run --Werror $files
  fi
fi

echo "== opening comments"
# Every source file opens with the one line that says what it holds.
bare=$(git ls-files '*.cpp' '*.h' | while read -r f; do
  awk 'NF { if ($0 !~ /^(\/\/|\/\*)/) print FILENAME; exit }' "$f"
done)
if [ -n "$bare" ]; then
  echo "these files do not open with a comment:" >&2
  echo "$bare" >&2
  exit 1
fi

echo "== layers"
scripts/check_layers.sh

for kind in plain asan; do
  dir=build-test-$kind
  # Line tables only: enough for the sanitizers' and debuggers' stacks, and
  # the full debug information took about a third of the build. The plain
  # build optimises as a packager's Release build does (-O3), where GCC 12's
  # optimiser warns where -O2 does not, and any warning is an error there.
  # The sanitized build compiles at -O1, which halves its compile time.
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O3 -g1 -DNDEBUG"
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O3 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS=-Werror" "-DCMAKE_C_FLAGS=-Werror")
  if [ "$kind" = asan ]; then
    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
      "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" -DKZ6_SANITIZE=ON -DKZ6_BENCH=OFF)
  fi
  echo "== $kind build"
  cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== $kind tests"
  export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # The fuzz tests go on past their fixed seeds for this long under the sanitizers.
  if [ "$kind" = asan ]; then export KZ6_FUZZ_SECONDS=60; else unset KZ6_FUZZ_SECONDS; fi
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 300
done

# The fuzz configuration is another compiler over the same standard library:
# built whole here so that nothing it cannot compile lands unseen.
if echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
  clang++ -x c++ -fsanitize=fuzzer -o /dev/null - 2>/dev/null; then
  echo "== fuzz build and a short fuzzing of each harness"
  KZ6_FUZZ_DIR=build-test-fuzz KZ6_FUZZ_BUILD_JOBS=$jobs scripts/fuzz.sh --all 3
else
  echo "== fuzz build skipped: it needs clang and its libFuzzer runtime (packages clang, libclang-rt-dev)"
fi
