#pragma once

// How long a change of a continuous setting (a host's automation, a knob) takes to reach the
// sound: it ramps over this time from the frame it arrives on, so a step is a short fade and a
// slow ramp sent block by block has no stairs, instead of jumping at a block's start.
namespace SettingRamp
{
    constexpr double seconds = 0.005;

    // While a low-pass's cutoff or resonance ramps, it is redesigned this often.
    constexpr int filterFrames = 32;
}
