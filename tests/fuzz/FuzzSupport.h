#pragma once

#include "engine/KovaltoProcessor.h"

#include <cstddef>
#include <cstdint>

// libFuzzer's entry points, which every target defines.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

// What every fuzz target shares: JUCE set up once, the small samples the state and kit seeds
// refer to, one processor for the whole run, and the checks that turn a silently wrong outcome
// into a reported crash.
namespace fuzz
{
    // Initialises JUCE (once) and writes the reference samples if they are missing.
    void initialise();

    // Samples the seeds name by absolute path: kick.wav and the velocity-layer folder layers/.
    juce::File referenceSampleFolder();

    // A scratch file private to this process, for inputs that must be read from disk.
    juce::File scratchFile (const juce::String& extension);

    // A folder private to this process (name-pid, created), on the memory file system /dev/shm
    // where there is one: targets that write files for every input then wait for no disk.
    juce::File privateFolder (const juce::String& name);

    // Aborts (so the fuzzer keeps the input) with a message when the check fails.
    void require (bool condition, const char* what);

    // A processor built and prepared once for the whole run. reset() gives it back as a new
    // instance has it before each input (every pad's settings and samples, the pad count, the
    // master section), with every voice silent.
    class ReusedProcessor
    {
    public:
        static constexpr int blockSize = 64;

        ReusedProcessor();

        KovaltoProcessor& reset();

        // True while the processor's kit is still what reset() left.
        bool unchangedSinceReset() const;

        // The kit reset() gives back: a new instance's.
        const KitDescription& initialKit() const noexcept { return newInstanceKit; }

    private:
        KovaltoProcessor processor;
        const KitDescription newInstanceKit = processor.describeKit();
    };

    // numPads within range and every numeric setting of every pad finite.
    void checkPads (const KovaltoProcessor& processor);

    // Plays every active pad's note and renders a few blocks through all 14 outputs of a
    // processor prepared for ReusedProcessor::blockSize; aborts on any non-finite output sample.
    void playEveryActivePad (KovaltoProcessor& processor);

    // Every channel's first numSamples values finite.
    bool allFinite (const juce::AudioBuffer<float>& buffer, int numSamples);
}
