// kovalto-render --kit takes every kit format LOAD KIT takes.

#include "RenderFixtures.h"

#include "formats/HydrogenKitReader.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

using namespace renderfixtures;

namespace
{
    // Peak over all channels in frames start to end, end excluded. Both bounds are clamped to the
    // audio, start first because it is the lower limit for end. A range wholly outside becomes
    // empty and yields 0.
    float peakBetween (const juce::AudioBuffer<float>& audio, int start, int end)
    {
        float peak = 0.0f;
        start = juce::jlimit (0, audio.getNumSamples(), start);
        end = juce::jlimit (start, audio.getNumSamples(), end);
        for (int c = 0; c < audio.getNumChannels(); ++c)
            peak = juce::jmax (peak, audio.getMagnitude (c, start, end - start));
        return peak;
    }
}

// Takes the notes from the installed kit itself, so each pad is played by the note its reader
// assigned to it.
TEST (ForeignKitRender, OneNotePerPadOfAHydrogenKitSoundsOnEveryPad)
{
    const juce::File kit ("/usr/share/hydrogen/data/drumkits/HardElectro1/drumkit.xml");
    ASSERT_TRUE (kit.existsAsFile()) << "install Debian's hydrogen-drumkits (scripts/setup.sh)";
    const auto pads = HydrogenKitReader::read (kit).kit.pads;
    ASSERT_EQ (pads.size(), 16u);

    // One note a second, each pad in turn.
    std::vector<Note> notes;
    // Two quarters last one second at 120 BPM, so pad 3 plays at 3 s, which is frame 132300 at the
    // 44100 Hz requested below.
    for (size_t i = 0; i < pads.size(); ++i)
        notes.push_back ({ 1, (int) i * 2 * ticksPerQuarter, pads[i].midiNote, 110 });

    fixtures::TempFolder folder;
    const auto midi = writeMidi (folder.file ("pads.mid"), makeMidi (notes, { { 0, 120.0 } }));
    const auto out = folder.file ("pads.wav");
    const auto run = runRenderer ({ "--midi", midi.getFullPathName(), "--out", out.getFullPathName(), "--kit", kit.getFullPathName(),
                                    "--rate", "44100" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto audio = readWav (out);
    constexpr int second = 44100;
    for (size_t i = 0; i < pads.size(); ++i)
    {
        const int start = (int) i * second;
        // Compares the first 100 ms of the hit with the 10 ms before it. Pad 2 starts at frame
        // 88200, so frames 88200 to 92610 must peak at 1.5 times frames 87759 to 88200; the
        // ringing of pad 1 alone would not pass. For pad 0 the earlier range is empty and counts
        // as 0.
        const float hit = peakBetween (audio, start, start + second / 10);
        EXPECT_GT (hit, 1.0e-3f) << pads[i].name;
        EXPECT_GT (hit, 1.5f * peakBetween (audio, start - second / 100, start)) << pads[i].name << ": no new sound at its note";
    }
}

TEST (ForeignKitRender, EveryKitFormatRendersOrSaysWhyNot)
{
    fixtures::TempFolder folder;
    fixtures::writeWav (folder.file ("kick.wav"), fixtures::constant (1, 2000, 0.5f));
    // The instrument states no MIDI note, yet the render below plays note 36, so the reader has to
    // give the first instrument that note.
    const juce::String hydrogen = "<drumkit_info><name>H</name><instrumentList><instrument><name>Kick</name>"
                                  "<layer><filename>kick.wav</filename></layer></instrument></instrumentList></drumkit_info>";
    folder.file ("drumkit.xml").replaceWithText (hydrogen);
    folder.file ("kit.sfz").replaceWithText ("<region> key=36 sample=kick.wav\n");
    folder.file ("broken.sfz").replaceWithText ("<region> key=36 sample=kick.wav\n<regoin>\n");

    const auto midi = writeMidi (folder.file ("kick.mid"), makeMidi ({ { 1, 0, 36, 127 } }, { { 0, 120.0 } }));

    // Only the two failing cases check what is printed; the others are judged by exit code and
    // sound. The folder case has both SFZ files beside drumkit.xml and must still open.
    const struct
    {
        juce::File kit;
        int exitCode;
        juce::String messagePart;
    } cases[] = {
        { folder.file ("drumkit.xml"), 0, {} },
        { folder.path(), 0, {} }, // the Hydrogen kit's folder
        { folder.file ("kit.sfz"), 0, {} },
        { folder.file ("broken.sfz"), 1, "broken.sfz:2: unknown header <regoin>" },
        { folder.file ("kick.wav"), 1, "not a kit Kovalto opens" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kit.getFileName());
        const auto out = folder.file ("out.wav");
        // Removed so that the output of an earlier case cannot pass for this one's.
        out.deleteFile();
        const auto run = runRenderer ({ "--midi", midi.getFullPathName(), "--out", out.getFullPathName(), "--kit", c.kit.getFullPathName() });
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        EXPECT_TRUE (run.output.contains (c.messagePart)) << run.output;
        if (c.exitCode == 0)
        {
            EXPECT_GT (peakBetween (readWav (out), 0, 1000), 0.1f);
        }
    }
}
