#!/usr/bin/env bash
# Renders a 20-minute groove through the factory kit with kovalto-render (Release build) and
# prints its real-time factor (the renderer's own summary line) and its peak memory.
# Extra arguments go to kovalto-render, e.g. --stems or --rate 44100.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -x /usr/bin/time ]; then
  echo "render-groove: /usr/bin/time is missing; run scripts/setup.sh" >&2
  exit 1
fi

build_dir=${KOVALTO_BENCH_BUILD_DIR:-build-release}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOVALTO_BUILD_TESTS=OFF -DKOVALTO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" --target kovalto-render kovalto_factory_content >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build_dir/tools/kovalto-demo-groove" --out "$work/groove.mid" --minutes 20
/usr/bin/time -v -o "$work/time.txt" \
  "$build_dir/tools/kovalto-render" --midi "$work/groove.mid" --out "$work/groove.wav" "$@"

peak_kib=$(awk -F': *' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
echo "render-groove: 20-minute groove, peak memory $((peak_kib / 1024)) MiB"
