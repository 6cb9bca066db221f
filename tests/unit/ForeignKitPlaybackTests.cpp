// Hydrogen and SFZ kits loaded through LOAD KIT's path play as their files say.

#include "engine/KovaltoProcessor.h"
#include "support/EngineHarness.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // The default 300-frame samples of writeLevel fit inside one block of this size, so a single
    // rendered block holds the whole hit.
    constexpr int blockSize = 512;

    // Each sample is one constant level, which makes the peak of the output tell which file was
    // played.
    void writeLevel (const fixtures::TempFolder& folder, const juce::String& name, float level, int frames = 300)
    {
        // A name may carry a subfolder, as "samples/kick hard.wav" does, so the parent directory
        // is made before the file is written.
        folder.file (name).getParentDirectory().createDirectory();
        fixtures::writeWav (folder.file (name), fixtures::constant (1, frames, level));
    }

    // The loudest frame of the block that plays `note` at `velocity`, the pad's level taken out:
    // the level of the sample the hit chose.
    float hitLevel (KovaltoProcessor& processor, int note, int velocity)
    {
        // Velocity must be 1 to 127: a note-on with velocity 0 counts as a note-off in MIDI, and
        // the division at the end would be by zero.
        auto midi = harness::midi ({ { 0, juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity) } });
        const auto block = harness::renderBlock (processor, 2, blockSize, midi);
        harness::renderBlock (processor, 2, blockSize); // lets the hit end before the next
        const auto peaks = harness::channelPeaks (block);
        // A hit at velocity 38 on a 0.1 sample peaks at 0.1 * 38/127 times the pan gain; dividing
        // by 38/127 leaves 0.1 times the pan gain, which callers compare with their own measure of
        // that gain.
        return juce::jmax (peaks[0], peaks[1]) / ((float) velocity / 127.0f);
    }

    // Renders without MIDI, so it also moves playback forward; some callers drop the result and
    // use it just to let time pass. Frames round up to whole blocks: 4096 is 8 blocks of 512.
    float peakOf (KovaltoProcessor& processor, int frames)
    {
        float peak = 0.0f;
        for (int done = 0; done < frames; done += blockSize)
            for (const float p : harness::channelPeaks (harness::renderBlock (processor, 2, blockSize)))
                peak = juce::jmax (peak, p);
        return peak;
    }

    // The instruments are pasted in as raw XML, so callers pass complete, well-formed elements.
    // The file name is fixed: a second call for the same folder replaces the first kit.
    juce::File writeHydrogenKit (const fixtures::TempFolder& folder, const juce::String& instruments)
    {
        const auto xml = folder.file ("drumkit.xml");
        xml.replaceWithText ("<drumkit_info><name>T</name><instrumentList>" + instruments + "</instrumentList></drumkit_info>");
        return xml;
    }
}

TEST (ForeignKitPlayback, VelocityPicksTheLayerOfAHydrogenInstrument)
{
    fixtures::TempFolder folder;
    // The levels lie at least 0.1 apart while the comparison allows 0.01, both scaled by the same
    // gain, so a neighbouring layer cannot pass for the right one.
    writeLevel (folder, "soft.wav", 0.1f);
    writeLevel (folder, "mid.wav", 0.2f);
    writeLevel (folder, "hard.wav", 0.4f);
    // The three ranges meet at 0.3 and 0.7, which are the edges the hits below test from both
    // sides. Equal pan_L and pan_R put the pad in the centre. The second instrument's layer gives
    // no range.
    const auto kit = writeHydrogenKit (folder, "<instrument><name>Snare</name><midiOutNote>38</midiOutNote><pan_L>1</pan_L><pan_R>1</pan_R>"
        "<layer><filename>soft.wav</filename><min>0</min><max>0.3</max></layer>"
        "<layer><filename>mid.wav</filename><min>0.3</min><max>0.7</max></layer>"
        "<layer><filename>hard.wav</filename><min>0.7</min><max>1</max></layer></instrument>"
        "<instrument><name>Other</name><midiOutNote>40</midiOutNote><layer><filename>soft.wav</filename></layer></instrument>");

    KovaltoProcessor processor;
    ASSERT_TRUE (processor.loadKit (kit));
    ASSERT_EQ (processor.getNumPads(), 2);
    processor.prepareToPlay (44100.0, blockSize);

    // Velocity v chooses by v / 127: 38 of 127 is 0.299, 39 is 0.307.
    const std::pair<int, float> hits[] = { { 1, 0.1f }, { 38, 0.1f }, { 39, 0.2f }, { 88, 0.2f }, { 89, 0.4f }, { 127, 0.4f } };
    // This takes for granted that velocity 127 plays the 0.4 layer. If it played the 0.1 one, the
    // gain would come out at a quarter of its true value and the checks of the softer hits would
    // fail.
    const float centre = hitLevel (processor, 38, 127) / 0.4f; // the centre pan law's gain

    // The upper edge works like the lower one: 88 / 127 is 0.693 and stays in the middle layer, 89
    // / 127 is 0.701 and reaches the hard one.
    for (const auto& [velocity, layerLevel] : hits)
        EXPECT_NEAR (hitLevel (processor, 38, velocity), layerLevel * centre, 0.01f * centre) << "velocity " << velocity;
}

TEST (ForeignKitPlayback, AHydrogenMuteGroupChokes)
{
    // The first instrument is in group 1 throughout. The second one shares that group, has -1, or
    // is in another group; the first case alone may choke.
    const struct
    {
        const char* groupOfTheSecond;
        bool firstChoked;
    } cases[] = { { "1", true }, { "-1", false }, { "2", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.groupOfTheSecond);
        fixtures::TempFolder folder;
        // The open hat has 44100 frames and the test renders 5632 in all (512 + 512 + 4096 + 512),
        // so silence at the end comes from the choke and not from the sample running out.
        writeLevel (folder, "open.wav", 0.5f, 44100);
        // The choking sample is silent, so whatever is still heard afterwards belongs to the open
        // hat.
        writeLevel (folder, "closed.wav", 0.0f, 64);
        const auto kit = writeHydrogenKit (folder,
            "<instrument><name>Open Hat</name><muteGroup>1</muteGroup><Release>441</Release><layer><filename>open.wav</filename></layer></instrument>"
            "<instrument><name>Closed Hat</name><muteGroup>" + juce::String (c.groupOfTheSecond)
                + "</muteGroup><layer><filename>closed.wav</filename></layer></instrument>");

        KovaltoProcessor processor;
        ASSERT_TRUE (processor.loadKit (kit));
        processor.prepareToPlay (44100.0, blockSize);
        // These instruments name no midiOutNote, so the notes to play are read from the pads after
        // loading.
        const int open = processor.pads[0].midiNote.load(), closed = processor.pads[1].midiNote.load();

        auto hit = harness::midi ({ { 0, juce::MidiMessage::noteOn (1, open, (juce::uint8) 127) } });
        harness::renderBlock (processor, 2, blockSize, hit);
        auto choke = harness::midi ({ { 0, juce::MidiMessage::noteOn (1, closed, (juce::uint8) 127) } });
        harness::renderBlock (processor, 2, blockSize, choke);

        // A release of 441 frames (10 ms) has long ended 100 ms later.
        peakOf (processor, 4096);
        const float after = peakOf (processor, blockSize);
        // An open hat that rings on plays a 0.5 sample at full velocity, well above 0.1 even after
        // the pan gain; a choked one has to be practically silent.
        if (c.firstChoked)
            EXPECT_LT (after, 1.0e-3f);
        else
            EXPECT_GT (after, 0.1f);
    }
}

TEST (ForeignKitPlayback, AnSfzKitPlaysAsWritten)
{
    fixtures::TempFolder folder;
    // All the kick levels differ, so the measured level names the region that sounded.
    writeLevel (folder, "samples/kick soft 1.wav", 0.1f);
    writeLevel (folder, "samples/kick soft 2.wav", 0.2f);
    writeLevel (folder, "samples/kick hard.wav", 0.5f);
    writeLevel (folder, "samples/hat open.wav", 0.3f, 44100);
    writeLevel (folder, "samples/hat closed.wav", 0.0f, 64);
    folder.file ("parts").createDirectory();

    // Includes resolve from the top file's folder, and so do the samples they name.
    folder.file ("parts/kick.sfz").replaceWithText (
        "<group> key=$KICK loop_mode=one_shot seq_length=2\n"
        "<region> lovel=1 hivel=80 seq_position=2 sample=kick soft 2.wav\n"
        "<region> lovel=1 hivel=80 seq_position=1 sample=kick soft 1.wav\n"
        "<region> lovel=81 sample=kick hard.wav\n");
    const auto kit = folder.file ("kit.sfz");
    // $KICK is defined ahead of the #include because the included group uses it as its key. The
    // escapes after "samples" yield one backslash and then the line break, so the kit also covers
    // a backslash as path separator and sample names with spaces.
    kit.replaceWithText ("#define $KICK c2\n<control> default_path=samples\\\n#include \"parts/kick.sfz\"\n"
                         "<group> group=1 off_by=2 loop_mode=one_shot ampeg_release=0.01 <region> key=46 sample=hat open.wav\n"
                         "<group> group=2 off_by=1 loop_mode=one_shot <region> key=42 sample=hat closed.wav\n");

    KovaltoProcessor processor;
    ASSERT_TRUE (processor.loadKit (kit));
    // Five regions make three pads, since the three kick regions share one key.
    ASSERT_EQ (processor.getNumPads(), 3); // keys 36, 42, 46
    processor.prepareToPlay (44100.0, blockSize);

    // The key counts every hit; each region sounds on its step of the group's two (the hard
    // one, at the default position 1, on every other hit), at velocity squared.
    const float centre = hitLevel (processor, 36, 127) / 0.5f; // hit 0: the hard sample
    // hitLevel takes out one factor of velocity / 127: velocity squared leaves the other.
    auto otherFactor = [] (int velocity) { return (float) velocity / 127.0f; };
    // The counter goes on from hit 0 above, so the order matters. Hits 1 to 4 alternate between
    // positions 2 and 1, giving 0.2, 0.1, 0.2, 0.1. Hit 5 falls on position 2, where no region
    // takes velocity 81, and is silent; hit 6 is back on position 1 and plays the hard sample. One
    // more hit on this key before the loop would swap the expected levels.
    const std::pair<int, float> hits[] = { { 60, 0.2f }, { 60, 0.1f }, { 60, 0.2f }, { 80, 0.1f }, { 81, 0.0f }, { 81, 0.5f } };
    for (const auto& [velocity, level] : hits)
        EXPECT_NEAR (hitLevel (processor, 36, velocity), level * otherFactor (velocity) * centre, 0.01f * centre) << "velocity " << velocity;

    // The closed hat stops the open one (off_by), at once as off_mode's default says.
    auto open = harness::midi ({ { 0, juce::MidiMessage::noteOn (1, 46, (juce::uint8) 127) } });
    harness::renderBlock (processor, 2, blockSize, open);
    // Shows that the open hat rings past its first block; without this, the silence checked at the
    // end could come from a hat that never sounded.
    EXPECT_GT (peakOf (processor, blockSize), 0.1f);
    auto closed = harness::midi ({ { 0, juce::MidiMessage::noteOn (1, 42, (juce::uint8) 127) } });
    harness::renderBlock (processor, 2, blockSize, closed);
    peakOf (processor, 4096);
    // By the end of this call 6144 of the open hat's 44100 frames have gone by, so the sample
    // itself would still be sounding.
    EXPECT_LT (peakOf (processor, blockSize), 1.0e-3f);
}

TEST (ForeignKitPlayback, AStateOrKitFileHoldingAnImportedKitRestoresAndRendersTheSame)
{
    fixtures::TempFolder folder;
    // Waves rather than constant levels: here a wrong pitch or start position changes the samples,
    // which a flat level would hide. One file is mono and the other stereo.
    fixtures::writeWav (folder.file ("a.wav"), fixtures::makeBuffer (1, 400, [] (int i) { return 0.5f * std::sin (0.05f * (float) i); }));
    fixtures::writeWav (folder.file ("b.wav"), fixtures::makeBuffer (2, 300, [] (int i) { return 0.3f * std::cos (0.11f * (float) i); }));
    // Volume, unequal pans, pitch offsets, layer gain and a mute group give the round trip
    // settings that it could lose.
    const auto kit = writeHydrogenKit (folder,
        "<instrument><name>Kick</name><volume>0.8</volume><pan_L>1</pan_L><pan_R>0.6</pan_R><pitchOffset>2</pitchOffset>"
        "<layer><filename>a.wav</filename><min>0</min><max>0.5</max><gain>0.7</gain><pitch>-1</pitch></layer>"
        "<layer><filename>b.wav</filename><min>0.5</min><max>1</max></layer></instrument>"
        "<instrument><name>Snare</name><muteGroup>3</muteGroup><layer><filename>b.wav</filename></layer></instrument>");

    KovaltoProcessor original;
    ASSERT_TRUE (original.loadKit (kit));
    juce::MemoryBlock state;
    original.getStateInformation (state);

    KovaltoProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.describeKit(), original.describeKit());

    // Saved with SAVE KIT, the imported kit reopens the same without the Hydrogen file.
    const auto saved = folder.file ("imported.drumkit");
    ASSERT_TRUE (original.saveKit (saved));
    // Just drumkit.xml goes; a.wav and b.wav stay in the folder. The state was restored before
    // this, and the saved kit is opened after it.
    kit.deleteFile();
    KovaltoProcessor reopened;
    ASSERT_TRUE (reopened.loadKit (saved));
    EXPECT_EQ (reopened.describeKit().pads[0], original.describeKit().pads[0]);
    EXPECT_EQ (reopened.describeKit().pads[1], original.describeKit().pads[1]);

    for (auto* processor : { &original, &restored })
        processor->prepareToPlay (44100.0, blockSize);

    // With the Kick split at 0.5, velocity 30 (0.236) plays a.wav and 100 (0.787) plays b.wav, so
    // both layers are compared.
    for (const int velocity : { 30, 100 })
        for (const int pad : { 0, 1 })
        {
            const int note = original.pads[(size_t) pad].midiNote.load();
            // The note starts at frame 3, so the place of a hit inside the block has to match as
            // well.
            auto first = harness::midi ({ { 3, juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity) } });
            auto second = first;
            const auto a = harness::renderBlock (original, 2, blockSize, first);
            const auto b = harness::renderBlock (restored, 2, blockSize, second);
            // Samples must be equal to the bit, with no tolerance. Both processors get the same
            // notes and the same number of blocks, so whatever one hit leaves behind is the same
            // on both sides at the next.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "pad " << pad << " velocity " << velocity;
        }
}

// Debian's hydrogen-drumkits package, as scripts/setup.sh installs it: each instrument that has
// samples sounds when played alone.
TEST (ForeignKitPlayback, EveryInstrumentOfEveryInstalledDebianKitSounds)
{
    const juce::File installed ("/usr/share/hydrogen/data/drumkits");
    // A machine without the package fails here instead of skipping the test.
    ASSERT_TRUE (installed.isDirectory()) << "install Debian's hydrogen-drumkits (scripts/setup.sh)";

    // The search is not recursive: each direct subfolder is taken as one kit, with its drumkit.xml
    // inside.
    for (const auto& entry : juce::RangedDirectoryIterator (installed, false, "*", juce::File::findDirectories))
    {
        SCOPED_TRACE (entry.getFile().getFileName().toStdString());
        KovaltoProcessor processor;
        ASSERT_TRUE (processor.loadKit (entry.getFile().getChildFile ("drumkit.xml")));

        for (int pad = 0; pad < processor.getNumPads(); ++pad)
        {
            if (! processor.pads[(size_t) pad].hasSample())
                continue;

            processor.prepareToPlay (44100.0, blockSize); // silences the pad played before
            auto hit = harness::midi ({ { 0, juce::MidiMessage::noteOn (1, processor.pads[(size_t) pad].midiNote.load(), (juce::uint8) 110) } });
            harness::renderBlock (processor, 2, blockSize, hit);
            // The block with the hit itself is not measured. The sound has to exceed the threshold
            // somewhere in the 16 blocks that follow, so a pad must last beyond its first 512
            // frames.
            EXPECT_GT (peakOf (processor, 8192), 1.0e-3f) << processor.pads[(size_t) pad].name;
            processor.releaseResources();
        }
    }
}
