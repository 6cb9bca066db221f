#!/usr/bin/env bash
# Exports an Ardour session with a MIDI track through Kovalto again and again, headless, and
# counts the exports that abort. Not part of the test suite: it needs Ardour 7
# (apt-get install -y ardour) and takes a few seconds per export.
#
#   tools/ardour-export-loop/export-loop.sh [RUNS] [ARTEFACTS]
#
#   RUNS        exports to run (default 40)
#   ARTEFACTS   the folder holding LV2/Kovalto.lv2 and VST3/Kovalto.vst3
#               (default: build/Kovalto_artefacts/RelWithDebInfo)
#
#   KOVALTO_INSTRUMENT      lv2 (default), vst3, seven-buses (the controls: a script instrument
#                           with Kovalto's seven stereo outputs) or none
#   KOVALTO_WITH_NOTES=0    no notes played into the track
#   KOVALTO_WITH_PLUGIN=0   the same as KOVALTO_INSTRUMENT=none
#   KOVALTO_LOOP_DIR        where the session and the logs go (default: a new temporary folder)
#
# glibc's checks make a damaged heap abort sooner: MALLOC_CHECK_=3 MALLOC_PERTURB_=165 are set
# unless given. Since glibc 2.34 MALLOC_CHECK_ acts only with glibc's debugging allocator loaded:
# KOVALTO_MALLOC_DEBUG=1 loads it, which also names the block written past its end when the
# export frees it (timings change with it, so rates are not comparable with runs without it).
# DISPLAY is pointed at no display: JUCE connects to ":0.0" when DISPLAY is unset.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

runs=${1:-40}
artefacts=$(cd "${2:-$root/build/Kovalto_artefacts/RelWithDebInfo}" && pwd)
work=${KOVALTO_LOOP_DIR:-$(mktemp -d /tmp/kovalto-export-loop.XXXXXX)}
mkdir -p "$work"

instrument=${KOVALTO_INSTRUMENT:-lv2}
[ "${KOVALTO_WITH_PLUGIN:-1}" = 1 ] || instrument=none
export KOVALTO_INSTRUMENT=$instrument KOVALTO_WITH_NOTES=${KOVALTO_WITH_NOTES:-1}
export MALLOC_CHECK_=${MALLOC_CHECK_:-3} MALLOC_PERTURB_=${MALLOC_PERTURB_:-165} DISPLAY=${KOVALTO_LOOP_DISPLAY:-:9999}

# Debian's wrappers in /usr/bin set Ardour's search paths; the note script needs ours added.
ardour_env=(LD_LIBRARY_PATH=/usr/lib/ardour7 ARDOUR_DATA_PATH="$here:/usr/share/ardour7" ARDOUR_CONFIG_PATH=/etc/ardour7
            ARDOUR_DLL_PATH=/usr/lib/ardour7 LV2_PATH="$artefacts/LV2" VST3_PATH="$artefacts/VST3")
if [ "${KOVALTO_MALLOC_DEBUG:-0}" = 1 ]; then
  ardour_env+=(LD_PRELOAD=/lib/x86_64-linux-gnu/libc_malloc_debug.so.0)
fi

# Ardour finds VST3 plug-ins through its scanner's cache, one entry per bundle path: forget every
# Kovalto scanned before and scan the bundle under test.
if [ "$instrument" = vst3 ]; then
  cache="${XDG_CACHE_HOME:-$HOME/.cache}/ardour7/vst"
  mkdir -p "$cache"
  grep -l 'name="Kovalto"' "$cache"/*.v3i 2>/dev/null | xargs -r rm -f
  LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f "$artefacts/VST3/Kovalto.vst3" >"$work/vst3-scan.log" 2>&1 || {
    echo "export-loop.sh: Ardour's scanner could not read $artefacts/VST3/Kovalto.vst3 (see $work/vst3-scan.log)" >&2
    exit 2
  }
fi

session="$work/session"
rm -rf "$session"
# luasession may crash on its way out once the session is saved (it did with any JUCE plug-in
# loaded): only a missing session stops the loop.
status=0
env "${ardour_env[@]}" KOVALTO_SESSION_DIR="$session" /usr/lib/ardour7/luasession "$here/make-session.lua" \
  >"$work/make-session.log" 2>&1 || status=$?
if [ ! -f "$session/export-loop.ardour" ] || grep -q '^Error:' "$work/make-session.log"; then
  echo "export-loop.sh: the session was not made (luasession exit $status, see $work/make-session.log)" >&2
  exit 2
fi
[ "$status" -eq 0 ] || echo "luasession exited with $status after saving the session"
# The Lua interface cannot set the session range, which the export renders: six seconds.
sed -i 's#<Locations/>#<Locations><Location id="1" name="session" start="a0" end="a1693440000" flags="IsSessionRange" locked="0" timestamp="0" cue="0"/></Locations>#' \
  "$session/export-loop.ardour"

failed=0
for run in $(seq "$runs"); do
  status=0
  env "${ardour_env[@]}" timeout 300 /usr/lib/ardour7/utils/ardour7-export -o "$work/out.wav" "$session" export-loop \
    >"$work/export-$run.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    failed=$((failed + 1))
    echo "export $run: exit $status: $(grep -m1 -E 'corruption|invalid pointer|free\(\)|Segmentation' "$work/export-$run.log" || true)"
  fi
done

echo "$failed of $runs exports failed (instrument: $instrument, notes: $KOVALTO_WITH_NOTES; logs in $work)"
[ "$failed" -eq 0 ]
