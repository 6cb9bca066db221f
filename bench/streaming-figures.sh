#!/usr/bin/env bash
# Prints the streaming figures: each case of BM_KitLoad (ForzeeStereo and the synthetic kit,
# streamed and held whole, at 44.1 and 48 kHz) and of BM_StreamingVoices in a process of its own,
# so that no case's resident and peak memory include pages an earlier one touched.
# KOVALTO_BENCH_STREAM_LAYERS=8 makes the synthetic kit the 750 MiB one (see StreamingBench.cpp).
set -euo pipefail
cd "$(dirname "$0")/.."

bench=${KOVALTO_BENCH:-build/bench/kovalto_bench}
for kit in 1 0; do
  for stream in 1 0; do
    for rate in 48000 44100; do
      "$bench" --benchmark_filter="^BM_KitLoad/kit:$kit/stream:$stream/rate:$rate/" 2>/dev/null | grep '^BM_'
    done
  done
done
for rate in 48000 44100; do
  for stream in 0 1; do
    "$bench" --benchmark_filter="^BM_StreamingVoices/stream:$stream/rate:$rate/" 2>/dev/null | grep '^BM_'
  done
done
