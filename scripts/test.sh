#!/usr/bin/env bash
# Sets up, checks the includes against the layering, then builds and runs every test twice: an
# optimised build with assertions (GCC), and an AddressSanitizer + UndefinedBehaviorSanitizer
# build (clang, with the fuzz targets); then the threaded tests under ThreadSanitizer. Build
# folders are reused between runs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup.sh --test

# Includes that break the layering fail the run before anything is built.
echo "== layer check"
python3 scripts/check_layers.py

jobs=$(nproc)
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
logdir="$root/build/logs"
mkdir -p "$logdir"

configure() { # folder, then cmake options
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja -DQUILLON_WERROR=$werror "$@" >/dev/null
}

run_ctest() { # folder, log name, then ctest options
  local dir=$1 name=$2; shift 2
  # Tests that need a display get a virtual one; all others use the headless backends.
  set +e
  (cd "$dir" && xvfb-run -a -s "-screen 0 1920x1080x24" \
      ctest --output-on-failure -j "$jobs" "$@") 2>&1 | tee "$logdir/$name.log"
  local rc=${PIPESTATUS[0]}
  set -e
  return $rc
}

status=0
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

echo "== optimised build (GCC, assertions on)"
configure build/release -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DQUILLON_BENCH=ON
cmake --build build/release -j "$jobs"
run_ctest build/release release || status=1

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build (clang, fuzz targets)"
configure build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_SANITIZE=address \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQUILLON_FUZZ=ON -DQUILLON_BENCH=OFF
cmake --build build/asan -j "$jobs"
run_ctest build/asan asan || status=1

echo "== ThreadSanitizer build (clang, threaded tests)"
configure build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_SANITIZE=thread \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQUILLON_BENCH=OFF
targets=$(cat build/tsan/threaded_targets.txt)
if [ -n "$targets" ]; then
  # shellcheck disable=SC2086
  cmake --build build/tsan -j "$jobs" --target $targets
fi
run_ctest build/tsan tsan -L "$(cat build/tsan/threaded_labels.txt)" || status=1

passed=0 failed=0
for log in "$logdir"/release.log "$logdir"/asan.log "$logdir"/tsan.log; do
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)
  [ -n "$line" ] || continue
  f=$(echo "$line" | sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/')
  t=$(echo "$line" | sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/')
  passed=$((passed + t - f)); failed=$((failed + f))
done
echo "all: $passed passed, $failed failed"
exit $status
