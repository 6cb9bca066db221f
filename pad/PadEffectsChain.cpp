#include "PadEffectsChain.h"

void PadEffectsChain::prepare (double, int) {}

bool PadEffectsChain::anyStageOn (const PadEffectSettings& s) noexcept
{
    return s.distortionEnabled || s.eqEnabled || s.compressorEnabled || s.reverbEnabled;
}

void PadEffectsChain::process (juce::AudioBuffer<float>&, int, const PadEffectSettings&, std::atomic<float>&) noexcept {}
