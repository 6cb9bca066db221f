#pragma once

#include "engine/KovaltoProcessor.h"

#include <cstddef>
#include <cstdint>

// What every fuzz target shares: JUCE set up once, the small samples the state and kit seeds
// refer to, and the checks that turn a silently wrong outcome into a reported crash.
namespace fuzz
{
    // Initialises JUCE (once) and writes the reference samples if they are missing.
    void initialise();

    // Samples the seeds name by absolute path: kick.wav and the velocity-layer folder layers/.
    juce::File referenceSampleFolder();

    // A scratch file private to this process, for inputs that must be read from disk.
    juce::File scratchFile (const juce::String& extension);

    // Aborts (so the fuzzer keeps the input) with a message when the check fails.
    void require (bool condition, const char* what);

    // numPads within range and every numeric setting of every pad finite.
    void checkPads (const KovaltoProcessor& processor);

    // Prepares, plays every active pad's note and renders a few blocks through all 14 outputs;
    // aborts on any non-finite output sample.
    void playEveryActivePad (KovaltoProcessor& processor);
}
