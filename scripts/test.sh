#!/usr/bin/env bash
# Sets up the machine, builds Kovalto with its tests and runs them; then builds the tests again
# under AddressSanitizer and UndefinedBehaviorSanitizer, runs them, and fuzzes the state, kit and
# sample readers. Any failure or sanitizer report fails the run.
#
#   KOVALTO_TEST_STAGES   stages to run, in order (default: "setup main asan")
#   KOVALTO_FUZZ_SECONDS  time per fuzz target (default: 60)
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

# Editor tests and the hosted editor need an X display; start a private one when there is none.
ensure_display() {
  if [ -z "${DISPLAY:-}" ]; then
    Xvfb :97 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
    export DISPLAY=:97
    sleep 1
  fi
}

timed() {
  local name=$1
  shift
  local start=$SECONDS
  "$@"
  echo "== stage $name: $((SECONDS - start)) s"
}

stage_setup() {
  bash scripts/setup.sh
}

stage_main() {
  local dir=${KOVALTO_TEST_BUILD_DIR:-build}
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$dir" --parallel "$jobs"
  ensure_display
  ctest --test-dir "$dir" --output-on-failure --parallel "$jobs"
}

# Sanitizer builds: clang at -O1 (much quicker to build than -O2 and still fast to run), only the
# VST3 format (JUCE's LV2 helper cannot load an instrumented plug-in), no benchmarks.
sanitizer_configure() {
  local dir=$1 sanitizer=$2
  shift 2
  CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
    -DKOVALTO_SANITIZER="$sanitizer" -DKOVALTO_FORMATS=VST3 -DKOVALTO_BUILD_BENCH=OFF "$@"
}

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"

# The whole suite under ASan + UBSan. The same build carries the fuzz targets.
stage_asan() {
  sanitizer_configure build-asan address,undefined -DKOVALTO_BUILD_FUZZERS=ON
  cmake --build build-asan --parallel "$jobs"
  ensure_display
  ctest --test-dir build-asan --output-on-failure --parallel "$jobs"
}

# Each fuzz target for a bounded time from the seeds; a crash, hang, sanitizer report or failed
# check keeps the input in build-asan/fuzz/artifacts and fails the run.
stage_fuzz() {
  local seconds=${KOVALTO_FUZZ_SECONDS:-60}
  local fuzz=build-asan/fuzz
  local bin=build-asan/tests/fuzz
  rm -rf "$fuzz"
  mkdir -p "$fuzz/artifacts"
  "$bin/kovalto_fuzz_seeds" "$fuzz/seeds"

  local pids=() names=() failed=0
  for target in state kit wav aiff flac ogg mp3; do
    mkdir -p "$fuzz/corpus/$target"
    local dict=()
    if [ "$target" = state ] || [ "$target" = kit ]; then dict=(-dict=tests/fuzz/kovalto.dict); fi
    "$bin/kovalto_fuzz_$target" "$fuzz/corpus/$target" "$fuzz/seeds/$target" "${dict[@]}" \
      -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$fuzz/artifacts/$target-" >"$fuzz/$target.log" 2>&1 &
    pids+=($!)
    names+=("$target")

    if [ ${#pids[@]} -ge "$jobs" ]; then
      wait "${pids[0]}" || { echo "fuzz target ${names[0]} failed:"; tail -40 "$fuzz/${names[0]}.log"; failed=1; }
      pids=("${pids[@]:1}")
      names=("${names[@]:1}")
    fi
  done

  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || { echo "fuzz target ${names[$i]} failed:"; tail -40 "$fuzz/${names[$i]}.log"; failed=1; }
  done

  for target in state kit wav aiff flac ogg mp3; do
    echo "fuzz $target: $(grep -E 'stat::number_of_executed_units' "$fuzz/$target.log" | awk '{print $2}') runs"
  done
  return $failed
}

for stage in ${KOVALTO_TEST_STAGES:-setup main asan}; do
  timed "$stage" "stage_$stage"
done
