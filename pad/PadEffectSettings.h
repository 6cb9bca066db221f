#pragma once

// One block's snapshot of a pad's insert-effect settings.
struct PadEffectSettings
{
    bool distortionEnabled = false;
    float distortionDrive = 0.0f, distortionMix = 0.0f;

    bool eqEnabled = false;
    float eqLowGain = 0.0f, eqMidGain = 0.0f, eqHighGain = 0.0f; // dB

    bool compressorEnabled = false;
    float compressorThreshold = -12.0f, compressorRatio = 4.0f;

    bool reverbEnabled = false;
    float reverbSize = 0.3f, reverbDecay = 0.5f;
};
