/*
 * Drives a KovaltoProcessor through benchmark loops, one processBlock call per iteration, and
 * turns the iteration count into a real-time factor. One loop repeats a fixed MIDI buffer and
 * moves parameters through changeParameters; the other has a callback write each block's MIDI with
 * the timer paused. The remaining functions make repeatable noise and read thread CPU time and
 * memory figures from Linux.
 */
#include "BenchSupport.h"

#include <cmath>
#include <fstream>
#include <string>
#include <ctime>

namespace benchsupport
{
    namespace
    {
        // Stands in for the host's wrapper, which hears of every parameter change.
        struct WrapperListener : juce::AudioProcessorListener
        {
            void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
            void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        };
    }

    void changeParameters (KovaltoProcessor& processor, int changes, int automatedPads, int block)
    {
        const auto& parameters = processor.hostParameters;
        // At least one pad, since the count divides and takes remainders below.
        automatedPads = juce::jmax (1, automatedPads);

        for (int n = 0; n < changes; ++n)
        {
            // Each parameter glides along a slow triangle in the middle of its range, as an
            // automation lane does: a small step every block.
            const int phase = (block + 7 * n) % 64;
            // Phase 0 gives 0.45, phase 32 the peak of 0.55 and phase 48 gives 0.5, so a step is
            // 0.1 / 32 and the lane repeats after 64 blocks.
            const float value = 0.45f + 0.1f * (float) (phase < 32 ? phase : 64 - phase) / 32.0f;
            const int pad = n % automatedPads;
            // With 12 pads, n = 0 is setting 0 of pad 0 and n = 12 returns to pad 0 with 13 %
            // numPadSettings.
            const int setting = (n / automatedPads + n) % HostParameters::numPadSettings;
            parameters.forPad (pad)[(size_t) setting]->setValueNotifyingHost (value);
        }
    }

    juce::AudioBuffer<float> noise (int channels, int frames, double sampleRate, int seed, float level, double decayPerSecond)
    {
        juce::AudioBuffer<float> buffer (channels, frames);
        juce::Random random (seed);

        for (int i = 0; i < frames; ++i)
        {
            // Time is i / sampleRate in seconds: a decay of 3 leaves about 5% of the level after
            // one second.
            const auto envelope = decayPerSecond > 0.0 ? std::exp (-decayPerSecond * i / sampleRate) : 1.0;
            const auto value = (float) (level * envelope * (2.0 * random.nextDouble() - 1.0));
            for (int c = 0; c < channels; ++c)
                buffer.setSample (c, i, value);
        }

        return buffer;
    }

    void renderBlocks (benchmark::State& state, KovaltoProcessor& processor, const juce::MidiBuffer& hits,
                       int blockSize, double sampleRate, int retriggerEveryBlocks,
                       int parameterChanges, int automatedPads)
    {
        juce::AudioBuffer<float> buffer (2 * KovaltoProcessor::numOutputBuses, blockSize);
        juce::MidiBuffer noMidi;
        WrapperListener wrapper;
        processor.addListener (&wrapper);
        int block = 0;

        for (auto _ : state)
        {
            // Block 0 already hits; the test for above 0 comes first so that 0 never reaches the
            // remainder.
            const bool hit = retriggerEveryBlocks > 0 && block % retriggerEveryBlocks == 0;
            changeParameters (processor, parameterChanges, automatedPads, block);
            processor.processBlock (buffer, hit ? const_cast<juce::MidiBuffer&> (hits) : noMidi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            ++block;
        }

        // The listener lives on this stack frame, so it must be detached before returning.
        processor.removeListener (&wrapper);

        // kIsRate divides by the measured CPU time: 1000 blocks of 512 at 44100 are 11.6 s of
        // audio, which in 0.5 s of CPU gives about 23.
        state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                         benchmark::Counter::kIsRate);
    }

    void renderBlocks (benchmark::State& state, KovaltoProcessor& processor, int blockSize, double sampleRate,
                       const std::function<void (int, juce::MidiBuffer&)>& fill)
    {
        juce::AudioBuffer<float> buffer (2 * KovaltoProcessor::numOutputBuses, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (16384);
        int block = 0;

        for (auto _ : state)
        {
            state.PauseTiming();
            midi.clear();
            fill (block++, midi);
            state.ResumeTiming();

            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                         benchmark::Counter::kIsRate);
    }

    double threadSeconds()
    {
        timespec t {};
        // Counts only this thread's CPU time, so just the difference between two calls on the same
        // thread means anything.
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
    }

    double statusKilobytes (const char* field)
    {
        std::ifstream status ("/proc/self/status");
        std::string line;
        while (std::getline (status, line))
            if (line.rfind (field, 0) == 0)
                return std::stod (line.substr (std::string (field).size()));
        return 0.0;
    }

    void restartPeakMemory()
    {
        // The temporary stream closes at the end of the statement, which flushes the write before
        // returning.
        std::ofstream ("/proc/self/clear_refs") << "5";
    }
}
