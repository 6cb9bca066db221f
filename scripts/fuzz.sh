#!/usr/bin/env bash
# Runs every fuzz target for SECONDS (default 600) on all cores, from the generated seeds and the
# committed corpus (tests/data/fuzz/corpus/<target>), and prints per target: inputs run, inputs
# per second, new coverage (edges beyond what the seeds and corpus reached) and crashes. A crash,
# leak, hang, sanitizer report or failed check keeps the input in <build>/fuzz/artifacts and
# makes the run fail.
#
#   scripts/fuzz.sh [SECONDS]
#
#   KOVALTO_ASAN_BUILD_DIR  the ASan build that holds the fuzz targets (default: build-asan; make it
#                           with KOVALTO_TEST_STAGES=address_sanitizer bash scripts/test.sh)
#   KOVALTO_FUZZ_JOBS       fuzzer processes at once (default: all cores)
#   KOVALTO_FUZZ_TARGETS    the targets to run (default: all)
#   KOVALTO_FUZZ_MINIMISE   1: afterwards, replace each committed corpus by the smallest set of
#                           inputs that keeps all the coverage it and this run reached
set -euo pipefail
cd "$(dirname "$0")/.."

# One function, read whole before it runs: editing this file during a long run cannot derail it.
main() {
  seconds=${1:-600}
  build=${KOVALTO_ASAN_BUILD_DIR:-build-asan}
  jobs=${KOVALTO_FUZZ_JOBS:-$(nproc)}
  targets=(${KOVALTO_FUZZ_TARGETS:-state kit wav aiff flac ogg mp3 resampler hydrogen h2drumkit sfz kitfolders folderkit midi})
  bin="$build/tests/fuzz" out="$build/fuzz" committed=tests/data/fuzz/corpus

  export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0}

  if [ ! -x "$bin/kovalto_fuzz_seeds" ]; then
    echo "fuzz.sh: no fuzz targets in $bin; build them with KOVALTO_TEST_STAGES=address_sanitizer bash scripts/test.sh" >&2
    exit 2
  fi

  # The sanitizers' fixed memory layout needs address-space randomisation off on newer kernels.
  without_aslr() {
    if setarch "$(uname -m)" -R true 2>/dev/null; then setarch "$(uname -m)" -R "$@"; else "$@"; fi
  }

  # The kit documents are text: their dictionaries get mutations to the pad readers.
  options_for() {
    case $1 in
      state | kit) echo "-dict=tests/fuzz/kovalto.dict" ;;
      hydrogen | sfz | kitfolders | folderkit) echo "-dict=tests/fuzz/$1.dict" ;;
    esac
  }

  # The kit readers cap what any text may grow to (definitions, includes, regions): an input
  # that still takes seconds, or one allocation of hundreds of megabytes, is a finding.
  limits_for() {
    case $1 in
      state | kit | hydrogen | h2drumkit | sfz | kitfolders | folderkit | midi) echo "-timeout=5 -malloc_limit_mb=256" ;;
      *) echo "-timeout=20" ;;
    esac
  }

  rm -rf "$out"
  mkdir -p "$out/artifacts" "$out/logs"
  "$bin/kovalto_fuzz_seeds" "$out/seeds" >/dev/null

  # With at least as many cores as targets, every target runs at once with its share of the
  # processes (sharing its corpus folder); with fewer, `jobs` targets at a time, one process each.
  workers=$((jobs / ${#targets[@]}))
  [ "$workers" -ge 1 ] || workers=1

  pids=()
  wait_for_room() {
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  }

  for target in "${targets[@]}"; do
    mkdir -p "$out/corpus/$target" "$committed/$target"
    for worker in $(seq "$workers"); do
      wait_for_room
      # The subshell's `times` gives the processor time the fuzzer used: on a shared machine
      # inputs per processor second are the fair measure of a target's speed.
      (
        status=0
        # shellcheck disable=SC2046
        without_aslr "$bin/kovalto_fuzz_$target" "$out/corpus/$target" "$committed/$target" "$out/seeds/$target" \
          $(options_for "$target") -max_total_time="$seconds" $(limits_for "$target") -rss_limit_mb=2048 -reload=1 \
          -print_final_stats=1 -artifact_prefix="$out/artifacts/$target-" >"$out/logs/$target.$worker.log" 2>&1 || status=$?
        times >"$out/logs/$target.$worker.times"
        exit $status
      ) &
      pids+=($!)
    done
  done

  failed=0
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done

  # Coverage counts libFuzzer's edges: "INITED" once seeds and corpus are in, the last report at the end.
  # `times` writes the shell's own user and system time, then its children's ("1m2.500s 0m0.250s").
  cpu_seconds() {
    awk 'NR % 2 == 0 { for (i = 1; i <= 2; ++i) { split($i, t, /[ms]/); s += 60 * t[1] + t[2] } } END { printf "%.1f", s }' "$@"
  }

  printf '%-10s %12s %10s %14s %13s %8s %5s\n' target inputs inputs/s "per cpu second" new-coverage crashes slow
  for target in "${targets[@]}"; do
    logs=("$out"/logs/"$target".*.log)
    inputs=$(cat "${logs[@]}" | awk '/stat::number_of_executed_units/ {n += $2} END {print n + 0}')
    inited=$(cat "${logs[@]}" | awk '/INITED/ {for (i = 1; i < NF; ++i) if ($i == "cov:" && $(i + 1) > m) m = $(i + 1)} END {print m + 0}')
    final=$(cat "${logs[@]}" | awk '/ cov: / {for (i = 1; i < NF; ++i) if ($i == "cov:" && $(i + 1) > m) m = $(i + 1)} END {print m + 0}')
    # Slow units (over 10 s) are kept to look at, but only crashes, leaks, hangs and running out of
    # memory fail the run.
    crashes=$(find "$out/artifacts" -name "$target-*" ! -name "$target-slow-unit-*" | wc -l)
    slow=$(find "$out/artifacts" -name "$target-slow-unit-*" | wc -l)
    cpu=$(cat "$out"/logs/"$target".*.times | cpu_seconds)
    printf '%-10s %12d %10d %14d %13s %8d %5d\n' "$target" "$inputs" $((inputs / seconds)) \
      "$(awk -v n="$inputs" -v t="$cpu" 'BEGIN { print (t > 0 ? int(n / t) : 0) }')" "+$((final - inited))" "$crashes" "$slow"
    if [ "$crashes" -gt 0 ]; then
      failed=1
      for log in "${logs[@]}"; do
        if grep -q "Test unit written" "$log"; then
          echo "--- $log"
          sed -n '/ERROR:\|kovalto fuzz check failed/,/Test unit written/p' "$log" | grep -v "^    #[2-9][0-9]" | head -60
        fi
      done
    fi
  done

  if [ "${KOVALTO_FUZZ_MINIMISE:-0}" = 1 ]; then
    for target in "${targets[@]}"; do
      rm -rf "$out/minimised/$target" "$out/candidates/$target"
      mkdir -p "$out/minimised/$target" "$out/candidates/$target"
      # Inputs up to 4 kB keep the committed corpus to a few MB; the seeds, written afresh for
      # every run, hold the whole documents.
      # Inputs are named by their hash: one found again in this run is the committed one, so skip it.
      find "$committed/$target" "$out/corpus/$target" -type f -size -4097c -exec cp -n -t "$out/candidates/$target" {} +
      # shellcheck disable=SC2046
      without_aslr "$bin/kovalto_fuzz_$target" -merge=1 $(options_for "$target") $(limits_for "$target") -rss_limit_mb=2048 \
        "$out/minimised/$target" "$out/seeds/$target" "$out/candidates/$target" >"$out/logs/$target.merge.log" 2>&1
      rm -rf "${committed:?}/$target"
      cp -r "$out/minimised/$target" "$committed/$target"
      echo "corpus $target: $(find "$committed/$target" -type f | wc -l) inputs, $(du -sk "$committed/$target" | cut -f1) kB"
    done
  fi

  exit $failed
}

main "$@"
