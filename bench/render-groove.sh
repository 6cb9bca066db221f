#!/usr/bin/env bash
# Renders a 20-minute groove through the factory kit with kovalto-render (Release build) and
# prints its real-time factor (the renderer's own summary line) and its peak memory.
# Extra arguments go to kovalto-render, e.g. --stems or --rate 44100.
# KOVALTO_BASELINE_RENDER names another build's kovalto-render (with its factory kit beside it,
# e.g. an older checkout's build/tools/kovalto-render): the groove is rendered by both, turn about,
# and the ratio of their times is printed.
# KOVALTO_GROOVE_HYDROGEN_KIT names a Hydrogen kit folder (e.g. one from hydrogen-drumkits): the
# groove is rendered through it instead, turned into a kit folder any build reads
# (bench/hydrogen-groove-kit.py); add --rate 48000 to render its 44.1 kHz files converted.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -x /usr/bin/time ]; then
  echo "render-groove: /usr/bin/time is missing; run scripts/setup.sh" >&2
  exit 1
fi

build_dir=${KOVALTO_BENCH_BUILD_DIR:-build-release}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOVALTO_BUILD_TESTS=OFF -DKOVALTO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" --parallel "${KOVALTO_BENCH_JOBS:-6}" --target kovalto-render kovalto_factory_content >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build_dir/tools/kovalto-demo-groove" --out "$work/groove.mid" --minutes 20

kit_arguments=()
if [ -n "${KOVALTO_GROOVE_HYDROGEN_KIT:-}" ]; then
  kit_arguments=(--kit "$(python3 bench/hydrogen-groove-kit.py "$KOVALTO_GROOVE_HYDROGEN_KIT" "$work/kit")")
fi

# Renders with the given kovalto-render; prints its summary line and leaves its user+system CPU
# seconds and wall seconds in $work/<name>.cpu and $work/<name>.wall.
render() {
  local name=$1 program=$2
  shift 2
  /usr/bin/time -f "%U %S %e %M" -o "$work/$name.time" \
    "$program" --midi "$work/groove.mid" --out "$work/$name.wav" "${kit_arguments[@]}" "$@"
  awk '{ print $1 + $2 > "'"$work/$name.cpu"'"; print $3 > "'"$work/$name.wall"'" }' "$work/$name.time"
}

render current "$build_dir/tools/kovalto-render" "$@"
peak_kib=$(awk '{ print $4 }' "$work/current.time")
echo "render-groove: 20-minute groove, peak memory $((peak_kib / 1024)) MiB"

if [ -n "${KOVALTO_BASELINE_RENDER:-}" ]; then
  render baseline "$KOVALTO_BASELINE_RENDER" "$@"
  render current "$build_dir/tools/kovalto-render" "$@"
  awk -v bc="$(cat "$work/baseline.cpu")" -v bw="$(cat "$work/baseline.wall")" \
      -v cc="$(cat "$work/current.cpu")" -v cw="$(cat "$work/current.wall")" \
      'BEGIN { printf "render-groove: %.2fx faster than the baseline in wall time, %.2fx in CPU time\n", bw / cw, bc / cc }'
fi
