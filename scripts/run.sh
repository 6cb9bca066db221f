#!/usr/bin/env bash
# Sets up the machine, builds Kovalto in Release, installs the VST3 and LV2 plug-ins and the
# factory kit for the current user, renders the demo groove through the kit to demo.wav (sound
# without a display or a DAW) and starts the Standalone app when a display is present.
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

# The factory kit, synthesized by the build; LOAD KIT opens FactoryKit.drumkit from here.
kit_home="$HOME/.local/share/Kovalto"
mkdir -p "$kit_home"
rm -rf "$kit_home/FactoryKit.new"
cp -r build-release/tools/FactoryKit "$kit_home/FactoryKit.new"
rm -rf "$kit_home/FactoryKit"
mv "$kit_home/FactoryKit.new" "$kit_home/FactoryKit"
echo "Installed the factory kit: $kit_home/FactoryKit/FactoryKit.drumkit"

demo="$PWD/demo.wav"
build-release/tools/kovalto-render --midi build-release/tools/demo-groove.mid \
  --kit "$kit_home/FactoryKit/FactoryKit.drumkit" --out "$demo"
echo "Demo groove rendered through the factory kit: $demo"

if [ -n "${DISPLAY:-}" ]; then
  echo "Starting the Kovalto Standalone app"
  exec "$artefacts/Standalone/Kovalto"
else
  echo "No display: load Kovalto in your DAW from $HOME/.vst3 (VST3) or $HOME/.lv2 (LV2)."
fi
