/*
 * Supplies the load for the realtime tests: noise samples on disk, a full kit made from them, and
 * per-block MIDI, knob and automation changes. The noise is seeded and each block's changes follow
 * from its index alone, so those inputs repeat from run to run; only the thread timing differs.
 * setUpBusyKit comes first, since the MIDI notes and choke hits match the notes and groups it
 * assigns. The background classes wrap one repeating thread and hold references to the processor
 * and files, which must therefore outlive them.
 */
#include "RealtimeHarness.h"

#include <chrono>

namespace realtime
{
    BusyKitFiles::BusyKitFiles()
    {
        auto noise = [] (int channels, int frames, int seed) {
            juce::Random random (seed);
            return fixtures::makeBuffer (channels, frames, [&random] (int) { return random.nextFloat() * 1.6f - 0.8f; });
        };

        sources.add (fixtures::writeWav (root.file ("stereo-long.wav"), noise (2, 30000, 1)));
        sources.add (fixtures::writeWav (root.file ("mono-48k.wav"), noise (1, 4000, 2), 48000.0));
        sources.add (fixtures::writeWav (root.file ("stereo-short.wav"), noise (2, 300, 3), 96000.0));

        for (int f = 0; f < 2; ++f)
        {
            const auto folder = root.file ("layers" + juce::String (f));
            folder.createDirectory();
            // The name's hash seeds the noise, so the layers differ from each other. Folder 0 gets
            // mono files of 2000 frames, folder 1 stereo ones of 2700.
            for (const auto* name : { "Hit_PP_1.wav", "Hit_PP_2.wav", "Hit_F_1.wav", "Hit_F_2.wav", "Hit_F_3.wav", "Hit.wav" })
                fixtures::writeWav (folder.getChildFile (name), noise (1 + f, 2000 + 700 * f, (int) juce::String (name).hashCode()));
            // The folder itself is one source, so a single load takes in its whole set of layers.
            sources.add (folder);
        }
    }

    juce::File BusyKitFiles::pick (int index) const
    {
        // Wraps round the five sources: index 8 gives source 3, the first layer folder. Callers
        // count up from zero.
        return sources[index % sources.size()];
    }

    void setUpBusyKit (KovaltoProcessor& processor, const BusyKitFiles& files, double sampleRate, int maxBlockSize)
    {
        processor.setNumPads (KovaltoProcessor::maxPads);
        // Prepared before the loads below, so that they already know the host's rate.
        processor.prepareToPlay (sampleRate, maxBlockSize);

        for (int i = 0; i < KovaltoProcessor::maxPads; ++i)
        {
            auto& pad = processor.pads[(size_t) i];
            processor.loadSampleIntoPad (i, files.pick (i));
            // Pad i answers note 30 + i, the mapping fillBusyMidi relies on.
            pad.midiNote = 30 + i;
            pad.outputBus = i % KovaltoProcessor::numOutputBuses;
            pad.oneShot = i % 3 != 0;
            // Pads 0, 8, ... 56 form group 1 and pads 1, 9, ... 57 group 2; the rest are in none.
            pad.chokeGroup = i % 8 == 0 ? 1 : (i % 8 == 1 ? 2 : -1);
            pad.filterCutoff = i % 2 == 0 ? 20000.0f : 800.0f + 100.0f * (float) i;
            pad.attack = 0.0005f * (float) (i % 4);
            pad.release = 0.01f + 0.01f * (float) (i % 5);
            pad.voices = 1 + i % 3; // few, so that hits keep making room for each other
        }
    }

    void fillBusyMidi (juce::MidiBuffer& midi, int blockIndex, int blockSize)
    {
        midi.clear();
        // Wraps frames into the block, so blockSize must be at least 1. Order may flip: in a
        // 64-frame block, k = 5 puts its hit at 185 % 64 = 57 but its note-off at 205 % 64 = 13.
        auto at = [blockSize] (int frame) { return frame % blockSize; };

        for (int k = 0; k < 12; ++k)
        {
            const int note = 30 + (blockIndex * 5 + k * 11) % KovaltoProcessor::maxPads;
            // Velocity stays within 1 to 127, because a note-on of velocity 0 means note-off.
            midi.addEvent (juce::MidiMessage::noteOn (1 + k % 16, note, (juce::uint8) (1 + (blockIndex + k * 9) % 127)), at (k * 37));
            if (k % 3 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), at (k * 37 + 5)); // retrigger
            if (k % 4 == 1)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), at (k * 37 + 20));
            if (k % 5 == 2)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 0), at (k * 37 + 30));
        }

        // Every few blocks, every pad hit three times over: overlapping hits, the oldest fading
        // out under the newest.
        if (blockIndex % 4 == 0)
            for (int pad = 0; pad < KovaltoProcessor::maxPads; ++pad)
                for (int hit = 0; hit < 3; ++hit)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 30 + pad, (juce::uint8) 100), at (pad + hit * 61));

        // Now and then a host's panic: all notes off, all sound off.
        if (blockIndex % 7 == 3)
            midi.addEvent (juce::MidiMessage::allNotesOff (2), at (blockIndex * 13));
        if (blockIndex % 23 == 11)
            midi.addEvent (juce::MidiMessage::allSoundOff (9), at (blockIndex * 17));

        // Chokes: the groups' members in turn.
        midi.addEvent (juce::MidiMessage::noteOn (1, 30 + (blockIndex % 8) * 8, (juce::uint8) 100), at (blockIndex));
        // Block 2 hits pad 16 above and pad 17 here, one from each choke group.
        midi.addEvent (juce::MidiMessage::noteOn (1, 31 + (blockIndex % 8) * 8, (juce::uint8) 100), at (blockIndex + 3));

        // createSysExMessage adds the start and end bytes itself, so they are left out here.
        const juce::uint8 sysex[] = { 0x7e, 0x7f, 0x06, 0x01, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
        midi.addEvent (juce::MidiMessage::createSysExMessage (sysex, (int) sizeof (sysex)), at (blockIndex * 3));
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, blockIndex % 128), at (11));
        midi.addEvent (juce::MidiMessage::pitchWheel (2, (blockIndex * 97) % 16384), at (13));
    }

    void moveKnobs (KovaltoProcessor& processor, int blockIndex)
    {
        // Runs from 0 to 1 inclusive over 13 blocks, so the settings below reach both ends of
        // their ranges.
        const float wobble = (float) (blockIndex % 13) / 12.0f;

        for (int i = 1; i < KovaltoProcessor::maxPads; i += 2)
        {
            auto& pad = processor.pads[(size_t) i];
            // Pads with i % 7 == 0 stay at 30, while pad 13 sweeps from 30 up to 18030.
            pad.filterCutoff = 30.0f + 18000.0f * wobble * (float) (i % 7) / 6.0f;
            pad.filterResonance = 0.1f + 9.9f * (1.0f - wobble);
            pad.pitch = -24.0f + 48.0f * wobble;
            pad.pan = 2.0f * wobble - 1.0f;
            pad.volume = 0.5f + wobble;
            pad.sustain = wobble;
            pad.decay = 0.01f * (float) (i % 3);
        }

        processor.masterTune = 24.0f * wobble - 12.0f;
        processor.masterPan = 1.0f - 2.0f * wobble;
        processor.masterVolume = 2.0f * wobble;
        processor.limiterEnabled = blockIndex % 2 == 0;
        processor.multiOut = blockIndex % 3 != 0; // pads on their own buses, then all on main
    }

    // The allocation test counts heap calls around this function too, so an allocation added here
    // would fail it.
    void changeHostParameters (KovaltoProcessor& processor, int blockIndex)
    {
        const auto& parameters = processor.hostParameters;
        const float wobble = (float) (blockIndex % 17) / 16.0f;

        for (int n = 0; n < 18; ++n)
        {
            // Steps of 5 never meet the same pad twice within the 18 changes: block 0 takes pads
            // 0, 5, ... 60, then 1, 6 and so on.
            const int pad = (blockIndex + 5 * n) % KovaltoProcessor::maxPads;
            const auto setting = (HostParameters::PadSetting) ((blockIndex + n) % HostParameters::numPadSettings);
            // Host values are normalised, hence the wrap below 1: wobble 0.5 with n = 7 gives 1.2,
            // set as 0.2.
            parameters.forPad (pad)[(size_t) setting]->setValueNotifyingHost (std::fmod (wobble + 0.1f * (float) n, 1.0f));
        }

        parameters.masterVolume().setValueNotifyingHost (0.5f * wobble);
        parameters.limiter().setValueNotifyingHost (blockIndex % 2 == 0 ? 1.0f : 0.0f);
    }

    // Infinities fail as well as NaNs; an empty buffer passes.
    bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    return false;
        return true;
    }

    // The thread starts during construction and uses both atomics through `this`, so `thread` must
    // stay the last member declared.
    BackgroundRepeat::BackgroundRepeat (std::function<void (int)> work)
        : thread ([this, work = std::move (work)] {
              for (int n = 0; keepGoing.load(); ++n)
              {
                  work (n);
                  // Counted after the work returns, so timesDone() covers finished runs only.
                  done.fetch_add (1);
              }
          })
    {
    }

    BackgroundRepeat::~BackgroundRepeat()
    {
        // Cleared before the join, which would otherwise never return. The run in progress still
        // finishes first, so destruction can take as long as one load.
        keepGoing = false;
        thread.join();
    }

    // 7 shares no factor with 64, so 64 loads in a row reach every pad: 0, 7, ... 63, then 6.
    BackgroundLoader::BackgroundLoader (KovaltoProcessor& processor, const BusyKitFiles& files)
        : repeat ([&processor, &files] (int n) { processor.loadSampleIntoPad ((n * 7) % KovaltoProcessor::maxPads, files.pick (n)); })
    {
    }

    BackgroundCopyMaker::BackgroundCopyMaker (KovaltoProcessor& processor)
        : repeat ([&processor] (int n) {
              // A pad at a time, so that copies keep arriving even where making them is slow.
              processor.pads[(size_t) (n % KovaltoProcessor::maxPads)].makePitchedCopies (processor.masterTune.load(),
                                                                                           std::int64_t (1) << 32);
              // With this pause a round of all 64 pads takes at least 12.8 ms.
              std::this_thread::sleep_for (std::chrono::microseconds (200));
          })
    {
    }
}
