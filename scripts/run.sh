#!/usr/bin/env bash
# Sets up the machine, builds Kovalto in Release, installs the VST3 and LV2 plug-ins for the
# current user and starts the Standalone app when a display is present.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOVALTO_BUILD_TESTS=OFF -DKOVALTO_BUILD_BENCH=OFF
cmake --build build-release --parallel "$(nproc)"

artefacts=build-release/Kovalto_artefacts/Release
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Kovalto.vst3" "$HOME/.lv2/Kovalto.lv2"
cp -r "$artefacts/VST3/Kovalto.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Kovalto.lv2" "$HOME/.lv2/"
echo "Installed $HOME/.vst3/Kovalto.vst3 and $HOME/.lv2/Kovalto.lv2"

if [ -n "${DISPLAY:-}" ]; then
  echo "Starting the Kovalto Standalone app"
  exec "$artefacts/Standalone/Kovalto"
else
  echo "No display: load Kovalto in your DAW from $HOME/.vst3 (VST3) or $HOME/.lv2 (LV2)."
fi
