#!/usr/bin/env bash
# Sets up the machine, builds Kovalto with its tests and runs them, then runs the real-time tests
# again under ThreadSanitizer. Each stage is a function; the list at the bottom runs them in order.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${KOVALTO_TEST_JOBS:-$(nproc)}
build_dir=${KOVALTO_TEST_BUILD_DIR:-build}
tsan_build_dir=${KOVALTO_TSAN_BUILD_DIR:-build-tsan}

setup() {
  bash scripts/setup.sh
}

# Editor tests and the hosted editor need an X display; start a private one when there is none.
start_display() {
  if [ -z "${DISPLAY:-}" ]; then
    Xvfb :97 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
    export DISPLAY=:97
    sleep 1
  fi
}

# Runs a program with address-space randomisation off: newer kernels randomise more bits than
# the sanitizers' fixed memory layout allows.
without_aslr() {
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    setarch "$(uname -m)" -R "$@"
  else
    "$@"
  fi
}

build_and_test() {
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$build_dir" --parallel "$jobs"
  ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs"
}

# The sample hand-over and the audio thread under ThreadSanitizer: only the real-time test
# program is built, with one plug-in format configured and no benchmarks.
thread_sanitizer() {
  cmake -S . -B "$tsan_build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKOVALTO_SANITIZER=thread -DKOVALTO_BUILD_BENCH=OFF -DKOVALTO_FORMATS=VST3
  cmake --build "$tsan_build_dir" --parallel "$jobs" --target kovalto_realtime_tests
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
    without_aslr "$tsan_build_dir/tests/kovalto_realtime_tests"
}

setup
start_display
build_and_test
thread_sanitizer
