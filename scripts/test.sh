#!/usr/bin/env bash
# Sets up the machine, builds Kovalto with its tests and runs them; builds the Debian package from
# that build and checks it as a user would get it; runs the whole suite again
# under AddressSanitizer + UndefinedBehaviorSanitizer and the real-time tests under
# ThreadSanitizer; then fuzzes the state, kit and sample readers. Each stage is a function; the
# list at the bottom runs them in order and prints how long each took.
#
#   KOVALTO_TEST_JOBS     build and test parallelism (default: all cores)
#   KOVALTO_TEST_STAGES   the stages to run (default: all, in the order below)
#   KOVALTO_FUZZ_SECONDS  time per fuzz target (default: 60)
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${KOVALTO_TEST_JOBS:-$(nproc)}
build_dir=${KOVALTO_TEST_BUILD_DIR:-build}
tsan_build_dir=${KOVALTO_TSAN_BUILD_DIR:-build-tsan}
asan_build_dir=${KOVALTO_ASAN_BUILD_DIR:-build-asan}
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

setup() {
  bash scripts/setup.sh
}

# Editor tests and the hosted editor need an X display; start a private one when there is none.
# Xvfb picks a free display number itself, so runs side by side on one machine never share one.
start_display() {
  if [ -z "${DISPLAY:-}" ]; then
    local display_file
    display_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
    for _ in $(seq 100); do
      [ -s "$display_file" ] && break
      sleep 0.1
    done
    if [ ! -s "$display_file" ]; then
      echo "test.sh: Xvfb did not start" >&2
      return 1
    fi
    export DISPLAY=":$(head -n 1 "$display_file")"
    rm -f "$display_file"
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

# Optimised as shipped; line tables only (-g1) keep backtraces readable at a fraction of the
# build time of full debug information.
build_and_test() {
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
  cmake --build "$build_dir" --parallel "$jobs"
  start_display
  ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs"
}

# The Debian package of the test build: its files against the install rules' list, the unpacked
# renderer's version and a render through the unpacked factory kit (the same audio as the build's
# renderer makes), the unpacked plug-ins playing that kit, and lintian with no error (its
# warnings are printed).
package() {
  local package_dir="$build_dir/package" unpacked
  rm -rf "$package_dir"
  (cd "$build_dir" && cpack -G DEB -B "$PWD/package" >/dev/null)
  local deb
  deb=$(ls "$package_dir"/kovalto_*.deb)
  echo "package: $deb"
  unpacked="$package_dir/unpacked"
  dpkg-deb -x "$deb" "$unpacked"
  "$build_dir/tools/kovalto-render" --midi "$build_dir/tools/demo-groove.mid" \
    --kit "$build_dir/tools/FactoryKit/FactoryKit.drumkit" --out "$package_dir/reference.wav" --strict >/dev/null
  cmake -DPREFIX="$unpacked/usr" -DBUILT_KIT="$build_dir/tools/FactoryKit" \
    -DVERSION="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")" -DARCH="$(uname -m)" \
    -DMIDI="$build_dir/tools/demo-groove.mid" -DREFERENCE_WAV="$package_dir/reference.wav" -DSCRATCH="$package_dir/scratch" \
    -P tests/install/CheckInstalledTree.cmake
  KOVALTO_INSTALLED_PREFIX="$(cd "$unpacked" && pwd)/usr" "$build_dir/tests/host/kovalto_host_tests" \
    --gtest_filter='Bundles/InstalledBundle.*' --gtest_brief=1
  local status=0
  lintian --fail-on error --tag-display-limit 0 "$deb" >"$package_dir/lintian.txt" 2>&1 || status=$?
  echo "lintian (exit $status):"
  grep -v '^running with root privileges' "$package_dir/lintian.txt" || true
  return $status
}

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"

# The whole suite under ASan + UBSan: clang at -O1 (much quicker to build than -O2 and still
# quick to run), lld, only the VST3 format (JUCE's LV2 helper cannot load an instrumented
# plug-in), no benchmarks. The same build carries the fuzz targets.
address_sanitizer() {
  CC=clang CXX=clang++ cmake -S . -B "$asan_build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
    -DKOVALTO_SANITIZER=address,undefined -DKOVALTO_FORMATS=VST3 -DKOVALTO_BUILD_BENCH=OFF -DKOVALTO_BUILD_FUZZERS=ON
  cmake --build "$asan_build_dir" --parallel "$jobs"
  start_display
  without_aslr ctest --test-dir "$asan_build_dir" --output-on-failure --parallel "$jobs"
}

# The sample hand-over and the audio thread under ThreadSanitizer: only the real-time test
# program is built (clang at -O1 like the ASan stage, one plug-in format, no benchmarks).
thread_sanitizer() {
  CC=clang CXX=clang++ cmake -S . -B "$tsan_build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
    -DKOVALTO_SANITIZER=thread -DKOVALTO_BUILD_BENCH=OFF -DKOVALTO_FORMATS=VST3
  cmake --build "$tsan_build_dir" --parallel "$jobs" --target kovalto_realtime_tests
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
    without_aslr "$tsan_build_dir/tests/kovalto_realtime_tests"
}

# Each fuzz target for a bounded time from the seeds and the committed corpus, as many at once as
# there are jobs; prints each target's inputs per second. A crash, hang, sanitizer report or
# failed check keeps the input in <asan build>/fuzz/artifacts and fails the run.
fuzz() {
  KOVALTO_ASAN_BUILD_DIR="$asan_build_dir" KOVALTO_FUZZ_JOBS="$jobs" bash scripts/fuzz.sh "${KOVALTO_FUZZ_SECONDS:-60}"
}

for stage in ${KOVALTO_TEST_STAGES:-setup build_and_test package address_sanitizer thread_sanitizer fuzz}; do
  start=$SECONDS
  "$stage"
  echo "== $stage: $((SECONDS - start)) s"
done
