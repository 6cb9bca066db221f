/*
 * Takes kits through the forms they are stored in and checks what comes back. KitDescription is
 * what the parts exchange: StateChunk turns it into the host's binary state, DrumkitFile into a
 * kit file, and KovaltoProcessor applies it to playing pads and describes them again. Both readers
 * take a current kit that supplies some of what a document leaves out, so the tests pass an empty
 * one where a value has to come from the document. Hand-written and damaged XML, missing samples
 * and a rendered block of audio cover what a plain round trip cannot show.
 */
#include "engine/KovaltoProcessor.h"
#include "formats/DrumkitFile.h"
#include "formats/FolderKit.h"
#include "formats/NameWords.h"
#include "formats/StateChunk.h"
#include "engine/PadDescription.h"
#include "kit/PadSettingFields.h"
#include "kit/PadSettingRanges.h"
#include "pad/DrumPad.h"
#include "support/KitSnapshot.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    // Packs the XML text into the binary form a host stores, then reads it like any other state.
    // What the document does not say may come from current, which is an empty kit unless a test
    // passes one.
    KitReadResult readState (const juce::String& xmlText, const KitDescription& current = {})
    {
        const auto block = fixtures::chunkFromText (xmlText);
        return StateChunk::read (block.getData(), (int) block.getSize(), current);
    }

    // Creates the parent folder first, so callers can name files in folders that do not exist yet.
    // The default of 64 frames turns up again as the "/64" in the pad description that the sample
    // set test expects.
    juce::File writeTone (const juce::File& file, float value = 0.5f, int frames = 64)
    {
        file.getParentDirectory().createDirectory();
        return fixtures::writeWav (file, fixtures::constant (2, frames, value));
    }

    // The remainders keep both values inside the ranges that the readers enforce, 0 to 6 for the
    // bus and 1 to 16 for the voices; otherwise a round trip would change them. Seed 4 gives bus 4
    // and 5 voices, seed 9 would give bus 2 and 10 voices.
    KitPadDescription padWithEverySetting (int seed)
    {
        auto pad = fixtures::padWithEverySetting (seed);
        pad.outputBus = seed % 7;
        pad.voices = 1 + seed % 16;
        return pad;
    }

    // Samples in a folder of their own: explicit layers, a single file and a level-word folder.
    struct SampleFolder
    {
        // Writes the files while the members are initialised, which happens in the order of their
        // declaration. levels is a folder and not a sample, so its two files follow in the body,
        // once its path is set.
        explicit SampleFolder (const juce::File& root)
            : soft (writeTone (root.getChildFile ("samples/Kick-Soft.wav"), 0.2f)),
              hardA (writeTone (root.getChildFile ("samples/Kick-Hard-1.wav"), 0.8f)),
              hardB (writeTone (root.getChildFile ("samples/Kick-Hard-2.wav"), 0.9f)),
              single (writeTone (root.getChildFile ("samples/Snare.wav"))),
              levels (root.getChildFile ("samples/Tom"))
        {
            writeTone (levels.getChildFile ("Tom_PP.wav"), 0.1f);
            writeTone (levels.getChildFile ("Tom_FF.wav"), 0.9f);
        }

        // Pads 0, 1 and 2 each name their samples in a different way; pads 3 and 4 have settings
        // but no sample. The tests count on this when they expect three loaded pads and none
        // missing.
        KitDescription kit() const
        {
            KitDescription kit;
            kit.numPads = 5;
            // The values go to the master's members by position. Members after the fourth keep
            // their defaults, and a new member placed before them would shift the values without a
            // compile error wherever the types still convert.
            kit.master = { 0.7f, -0.25f, 3.5f, false };
            kit.multiOut = true;
            for (int i = 0; i < 5; ++i)
                kit.pads.push_back (padWithEverySetting (i));

            // The braces of a sample hold the file, the gain in decibels and the pitch offset. The
            // two velocity ranges meet at 0.37, which no float holds exactly, so a writer that
            // rounds too hard is caught by the exact comparison.
            kit.pads[0].sample.layers = { { 0.0f, 0.37f, { { soft, -6.5f, 0.25f } } },
                                          { 0.37f, 1.0f, { { hardA, 0.0f, 0.0f }, { hardB, 1.5f, -2.0f } } } };
            kit.pads[1].sample.path = single;
            kit.pads[2].sample.path = levels;
            return kit;
        }

        juce::File soft, hardA, hardB, single, levels;
    };
}

TEST (KitCodecs, NativeFormatsWriteAndReadTheSameDescription)
{
    fixtures::TempFolder folder;
    const SampleFolder samples (folder.path());
    const auto kit = samples.kit();

    juce::MemoryBlock chunk;
    StateChunk::write (kit, chunk);
    // The empty current kit makes sure that whatever matches afterwards was really in the chunk.
    const auto fromState = StateChunk::read (chunk.getData(), (int) chunk.getSize(), {});
    ASSERT_TRUE (fromState.succeeded()) << fromState.error;
    EXPECT_TRUE (fromState.warnings.isEmpty()) << fromState.warnings.joinIntoString ("\n");
    auto expected = kit;
    expected.pads.resize (5);
    EXPECT_TRUE (fromState.kit == expected);

    // A kit file leaves the master section and the switch to the project.
    const auto file = folder.file ("kit.drumkit");
    ASSERT_TRUE (DrumkitFile::write (kit, file));
    // The volume of 0.1 differs from the 0.7 in the kit, so a reader that took the master section
    // from the file would be noticed.
    KitDescription current;
    current.master.volume = 0.1f;
    const auto fromFile = DrumkitFile::read (file, current);
    ASSERT_TRUE (fromFile.succeeded()) << fromFile.error;
    auto expectedFromFile = kit;
    expectedFromFile.master = current.master;
    expectedFromFile.multiOut = current.multiOut;
    EXPECT_TRUE (fromFile.kit == expectedFromFile);

    // Explicit layers are child elements; single files and level-word folders keep samplePath.
    const auto xml = juce::parseXML (file);
    // Parsed directly instead of through DrumkitFile, because a writer and a reader that shared a
    // mistake would still agree with each other.
    ASSERT_NE (xml, nullptr);
    const auto* layered = xml->getChildElement (0);
    EXPECT_FALSE (layered->hasAttribute ("samplePath"));
    ASSERT_EQ (layered->getNumChildElements(), 2);
    // The first sample of the first layer. Its path is relative to the folder of the kit file,
    // which lies next to the samples folder, so the whole folder can be moved together.
    const auto* sample = layered->getChildElement (0)->getChildElement (0);
    EXPECT_EQ (sample->getTagName(), "Sample");
    EXPECT_EQ (sample->getStringAttribute ("relativePath"), "samples/Kick-Soft.wav");
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("sampleRelativePath"), "samples/Snare.wav");
    // Pad 2 points to a folder of level-word files. The layers found in it are not written out, so
    // the folder is looked through again when the kit is loaded.
    EXPECT_EQ (xml->getChildElement (2)->getNumChildElements(), 0);
}

namespace
{
    // A value of the setting that a new pad does not have, within the setting's range.
    juce::String changed (const juce::String& value, PadSettingFields::Unranged) { return value + " changed"; }
    // The overloads are chosen by the type of the setting and of its range, so a setting of a new
    // type or range does not compile in the test below until it has an overload here.
    int changed (int value, PadSettingFields::Unranged) { return value + 5; }
    bool changed (bool value, PadSettingFields::Unranged) { return ! value; }
    juce::uint32 changed (juce::uint32 value, PadSettingFields::Unranged) { return value ^ 0x00ffffffu; }
    // Goes to the minimum, or to the maximum if the value is already there. In a range of 0 to 6,
    // a 3 becomes 0 and a 0 becomes 6. The range needs two different ends for the result to
    // differ.
    int changed (int value, const IntSettingRange& range) { return value == range.minimum ? range.maximum : range.minimum; }

    // Picks a value inside the range, since an end could also come from clamping a wrong one. In a
    // range of 0 to 1 this is 0.3, or 0.6 if the setting already stands at 0.3.
    float changed (float value, const FloatSettingRange& range)
    {
        const float inside = range.minimum + 0.3f * (range.maximum - range.minimum);
        return inside != value ? inside : range.minimum + 0.6f * (range.maximum - range.minimum);
    }
}

// Changes one setting at a time, so that a setting missing from a writer, a reader or the pad
// fails under its own name. A kit with all of them changed would show a failure but not its cause.
TEST (KitCodecs, EachStoredSettingAloneSurvivesTheDocumentsAndThePad)
{
    fixtures::TempFolder folder;

    PadSettingFields::forEach ([&] (const char* name, auto field, const auto& range) {
        SCOPED_TRACE (name);
        KitPadDescription pad;
        pad.*field = changed (pad.*field, range);
        // The checks below rest on this comparison. If it overlooked the setting, a document that
        // lost the value would still seem to match.
        EXPECT_TRUE (pad != KitPadDescription()) << "the comparison sees it";

        KitDescription kit;
        kit.numPads = 1;
        kit.pads = { pad };

        juce::MemoryBlock chunk;
        StateChunk::write (kit, chunk);
        const auto fromState = StateChunk::read (chunk.getData(), (int) chunk.getSize(), {});
        ASSERT_TRUE (fromState.succeeded()) << fromState.error;
        EXPECT_TRUE (fromState.kit.pads.at (0) == pad) << "the state";

        // A file name per setting, so that a failed write cannot be hidden by the file of the
        // setting before.
        const auto file = folder.file (juce::String (name) + ".drumkit");
        ASSERT_TRUE (DrumkitFile::write (kit, file));
        const auto fromFile = DrumkitFile::read (file, {});
        ASSERT_TRUE (fromFile.succeeded()) << fromFile.error;
        EXPECT_TRUE (fromFile.kit.pads.at (0) == pad) << "the kit file";

        // A fresh pad each time: a value left over from the setting before would otherwise spoil
        // the comparison of the whole description.
        DrumPad drumPad;
        PadDescription::applySettings (pad, drumPad);
        EXPECT_TRUE (PadDescription::of (drumPad) == pad) << "the playing pad";
    });
}

TEST (KitCodecs, ANewPlayingPadHasANewDescriptionsSettings)
{
    // The pad keeps its own copy of each default in its atomics; it must be a new pad's. Only the
    // name differs: a pad is named by the kit it is in.
    auto described = PadDescription::of (DrumPad());
    described.name = KitPadDescription().name;
    EXPECT_TRUE (described == KitPadDescription());
}

// Reads each small document on top of the same current kit. The expected result is a copy of that
// kit with the case's own change applied, so whatever a case does not mention must come through
// unchanged.
TEST (KitCodecs, DocumentsParseToTheExpectedDescription)
{
    fixtures::TempFolder folder;
    const auto kick = writeTone (folder.file ("kick.wav"));
    const auto kitFolder = folder.path().getFullPathName();

    // Pad 0 has values unlike a new pad's, which shows what a Pad element resets and what it
    // leaves. Pad 1 has just a name of its own, so a reset there needs nothing but the name put
    // back.
    KitDescription current;
    current.numPads = 2;
    current.pads.resize (2);
    current.pads[0].name = "Current";
    current.pads[0].midiNote = 50;
    current.pads[0].outputBus = 4;
    current.pads[0].velocityTracking = 0.3f; // a document without the attribute reads it as 1
    current.pads[0].sample.path = folder.file ("current.wav");
    current.pads[1].name = "Other";
    current.multiOut = false;

    struct Case
    {
        const char* what;
        bool isState;
        juce::String xml;
        std::function<void (KitDescription&)> expectedChange; // applied to `current`
    };

    const Case cases[] = {
        { "a state without the switch played multi-out", true, R"(<KovaltoState numPads="2"/>)",
          [] (KitDescription& k) { k.multiOut = true; } },
        { "a state switching multi-out off", true, R"(<KovaltoState numPads="2" multiOut="0"/>)",
          [] (KitDescription&) {} },
        { "a state pad element takes the state's defaults, keeps the bus and the sample", true,
          R"(<KovaltoState numPads="2" multiOut="0"><Pad index="0"/></KovaltoState>)",
          [] (KitDescription& k) {
              // Bus and sample are copied before the pad is reset, as the reset would wipe them.
              // The name, the note 50 and the tracking of 0.3 are not brought back: the state's
              // defaults replace them, with 36 as the note.
              auto bus = k.pads[0].outputBus;
              auto sample = k.pads[0].sample;
              k.pads[0] = {};
              k.pads[0].midiNote = 36;
              k.pads[0].outputBus = bus;
              k.pads[0].sample = sample;
          } },
        { "a kit pad element keeps the pad's identity", false,
          R"(<KovaltoKit numPads="2"><Pad index="0" voices="3" outputBus="2"/></KovaltoKit>)",
          [] (KitDescription& k) {
              // Unlike in a state, the name, the note 50, the colour and the sample stay as they
              // were. The bus does not count as identity here: it comes from the attribute, 2 in
              // place of 4.
              auto identity = k.pads[0];
              k.pads[0] = {};
              k.pads[0].name = identity.name;
              k.pads[0].midiNote = identity.midiNote;
              k.pads[0].colour = identity.colour;
              k.pads[0].sample = identity.sample;
              k.pads[0].voices = 3;
              k.pads[0].outputBus = 2;
          } },
        { "a kit's relative samplePath resolves against the kit's folder", false,
          R"(<KovaltoKit numPads="2"><Pad index="1" samplePath="kick.wav"/></KovaltoKit>)",
          [&] (KitDescription& k) {
              k.pads[1] = {};
              k.pads[1].name = "Other";
              k.pads[1].sample.path = kick;
          } },
        { "a state refuses a relative samplePath", true,
          R"(<KovaltoState numPads="2" multiOut="0"><Pad index="1" name="Other" midiNote="36" samplePath="kick.wav"/></KovaltoState>)",
          [] (KitDescription&) {} },
        { "explicit layers in a kit, relative to its folder", false,
          R"(<KovaltoKit numPads="2"><Pad index="1"><Layer low="0.2" high="0.6"><Sample path="kick.wav" gain="-3" pitch="1.5"/>)"
          R"(<Sample path="missing.wav"/></Layer><Layer low="0.6"/></Pad></KovaltoKit>)",
          [&] (KitDescription& k) {
              // The second layer has no samples and is left out of the result. The missing file
              // stays in the first one with its path resolved, and the gain and pitch that its
              // element omits are read as 0.
              k.pads[1] = {};
              k.pads[1].name = "Other";
              k.pads[1].sample.layers = { { 0.2f, 0.6f, { { kick, -3.0f, 1.5f }, { kick.getSiblingFile ("missing.wav"), 0.0f, 0.0f } } } };
          } },
        { "a larger numPads adds new pads", true, R"(<KovaltoState numPads="3" multiOut="0"/>)",
          [] (KitDescription& k) { k.numPads = 3; k.pads.resize (3); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Lies in the same folder as kick.wav, against which the relative paths of the kit cases
        // are resolved. The state cases write it too but read their text through readState.
        const auto kitFile = folder.file ("case.drumkit");
        kitFile.replaceWithText (c.xml);
        const auto result = c.isState ? readState (c.xml, current) : DrumkitFile::read (kitFile, current);

        ASSERT_TRUE (result.succeeded()) << result.error;
        auto expected = current;
        if (c.isState)
        {
            // None of these states stores them: written before they existed.
            expected.master.volumeOnEveryBus = false;
            expected.master.panLaw = 0; // constant power, as before the master's balance
            expected.master.streamSamples = false; // every sample held whole, as before streaming
        }
        // Comes after the adjustments for states, so a case has the last word on any value.
        c.expectedChange (expected);
        EXPECT_TRUE (result.kit == expected) << kitFolder;
    }
}

// Gives one setting at a time a bad or a good text and expects the same outcome from the state
// reader and the kit file reader. The comparisons are exact, because a clamped value is the very
// end of the range and not a result of arithmetic.
TEST (KitCodecs, EverySettingReadIsHeldToItsRange)
{
    namespace R = PadSettingRanges;

    struct Case
    {
        const char* attribute;
        const char* text;
        // Returns floats and integers alike as a float, so one table serves both. The integers in
        // it are small enough to convert without loss.
        std::function<float (const KitPadDescription&)> field;
        float expected;
    };

    // Most numbers outside a range go to the nearer end, as 99 voices become 16. A bus is
    // different: 7 is beyond the last one, 6, but reads as 0, since the nearest bus would be an
    // arbitrary choice. Text that is no number gives the default, 8 voices for "many" and a
    // tracking of 1 for "loud" or "nan".
    const Case cases[] = {
        { "pitch", "-1e38", [] (auto& p) { return p.pitch; }, R::pitch.minimum },
        { "pitch", "99", [] (auto& p) { return p.pitch; }, R::pitch.maximum },
        { "volume", "-2", [] (auto& p) { return p.volume; }, 0.0f },
        { "volume", "1e30", [] (auto& p) { return p.volume; }, R::volume.maximum },
        { "pan", "5", [] (auto& p) { return p.pan; }, 1.0f },
        { "attack", "-1", [] (auto& p) { return p.attack; }, 0.0f },
        { "decay", "1000", [] (auto& p) { return p.decay; }, R::decay.maximum },
        { "sustain", "3", [] (auto& p) { return p.sustain; }, 1.0f },
        { "release", "1e9", [] (auto& p) { return p.release; }, R::release.maximum },
        { "filterCutoff", "0", [] (auto& p) { return p.filterCutoff; }, R::filterCutoff.minimum },
        { "filterResonance", "0", [] (auto& p) { return p.filterResonance; }, R::filterResonance.minimum },
        { "compressorThreshold", "12", [] (auto& p) { return p.compressorThreshold; }, 0.0f },
        { "compressorRatio", "0", [] (auto& p) { return p.compressorRatio; }, 1.0f },
        { "eqLowGain", "-99", [] (auto& p) { return p.eqLowGain; }, R::eqGain.minimum },
        { "eqHighGain", "99", [] (auto& p) { return p.eqHighGain; }, R::eqGain.maximum },
        { "distortionDrive", "7", [] (auto& p) { return p.distortionDrive; }, 1.0f },
        { "reverbSize", "-1", [] (auto& p) { return p.reverbSize; }, 0.0f },
        { "voices", "0", [] (auto& p) { return (float) p.voices; }, 1.0f },
        { "voices", "99", [] (auto& p) { return (float) p.voices; }, 16.0f },
        { "voices", "many", [] (auto& p) { return (float) p.voices; }, 8.0f },
        { "voices", "5", [] (auto& p) { return (float) p.voices; }, 5.0f },
        { "outputBus", "7", [] (auto& p) { return (float) p.outputBus; }, 0.0f },
        { "outputBus", "-1", [] (auto& p) { return (float) p.outputBus; }, 0.0f },
        { "outputBus", "6", [] (auto& p) { return (float) p.outputBus; }, 6.0f },
        { "chokeGroup", "-9", [] (auto& p) { return (float) p.chokeGroup; }, -1.0f },
        { "chokeGroup", "100000", [] (auto& p) { return (float) p.chokeGroup; }, (float) R::chokeGroup.maximum },
        { "velocityTracking", "-0.5", [] (auto& p) { return p.velocityTracking; }, 0.0f },
        { "velocityTracking", "2", [] (auto& p) { return p.velocityTracking; }, 1.0f },
        { "velocityTracking", "nan", [] (auto& p) { return p.velocityTracking; }, 1.0f },
        { "velocityTracking", "loud", [] (auto& p) { return p.velocityTracking; }, 1.0f },
        { "velocityTracking", "0.25", [] (auto& p) { return p.velocityTracking; }, 0.25f },
    };

    fixtures::TempFolder folder;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.attribute) + "=" + c.text);
        const auto pad = juce::String ("<Pad index=\"0\" ") + c.attribute + "=\"" + c.text + "\"/>";

        const auto state = readState ("<KovaltoState numPads=\"1\">" + pad + "</KovaltoState>");
        ASSERT_TRUE (state.succeeded());
        EXPECT_EQ (c.field (state.kit.pads[0]), c.expected);

        const auto file = folder.file ("k.drumkit");
        file.replaceWithText ("<KovaltoKit numPads=\"1\">" + pad + "</KovaltoKit>");
        const auto kit = DrumkitFile::read (file, {});
        ASSERT_TRUE (kit.succeeded());
        EXPECT_EQ (c.field (kit.kit.pads[0]), c.expected);
    }

    // With numPads at 0 there are no pads to read, and the master values still have to be held to
    // their ranges.
    const auto master = readState (R"(<KovaltoState numPads="0" masterVolume="9" masterPan="-3" masterTune="-40"/>)");
    EXPECT_EQ (master.kit.master.volume, R::masterVolume.maximum);
    EXPECT_EQ (master.kit.master.pan, -1.0f);
    EXPECT_EQ (master.kit.master.tune, R::masterTune.minimum);

    const auto layer = readState (R"(<KovaltoState numPads="1"><Pad index="0"><Layer low="-1" high="3">)"
                                  R"(<Sample path="/x.wav" gain="500" pitch="-1e20"/></Layer></Pad></KovaltoState>)");
    // Stops the test here if the layer was not read, as the lines below index into it. The sample
    // file need not exist: the reader keeps its path and its values.
    ASSERT_EQ (layer.kit.pads[0].sample.layers.size(), 1u);
    EXPECT_EQ (layer.kit.pads[0].sample.layers[0].velocityLow, 0.0f);
    EXPECT_EQ (layer.kit.pads[0].sample.layers[0].velocityHigh, 1.0f);
    EXPECT_EQ (layer.kit.pads[0].sample.layers[0].samples[0].gainDb, R::sampleGainDb.maximum);
    EXPECT_EQ (layer.kit.pads[0].sample.layers[0].samples[0].pitchSemitones, R::samplePitch.minimum);
}

// A kit that cannot be read must fail as a whole. The reader has to name the file in its error,
// and a processor asked to load it has to keep the pads it had.
TEST (KitCodecs, DamagedDocumentsGiveAClearErrorAndLeaveTheKitAsItWas)
{
    fixtures::TempFolder folder;
    KovaltoProcessor source;
    source.loadSampleIntoPad (0, writeTone (folder.file ("kick.wav")));
    const auto good = folder.file ("good.drumkit");
    ASSERT_TRUE (source.saveKit (good));
    const auto text = good.loadFileAsString();

    // The first two are cut from a real saved kit, the third is well-formed XML with the root of a
    // state, and the last is no markup. Between them they reach both the XML parser and the check
    // of the root element.
    const std::pair<const char*, juce::String> damaged[] = {
        { "truncated", text.substring (0, text.length() / 2) },
        { "cut before the last tag ends", text.dropLastCharacters (4) },
        { "another document", "<KovaltoState numPads=\"3\"/>" },
        { "not XML", "numPads=3" },
    };

    for (const auto& [what, content] : damaged)
    {
        SCOPED_TRACE (what);
        const auto file = folder.file (juce::String (what).replaceCharacter (' ', '-') + ".drumkit");
        file.replaceWithText (content);

        const auto read = DrumkitFile::read (file, {});
        EXPECT_FALSE (read.succeeded());
        EXPECT_TRUE (read.error.contains (file.getFullPathName())) << read.error;

        KovaltoProcessor processor;
        // Pad 1 is loaded here while the saved kit has its sample on pad 0, so a load that stopped
        // halfway, or cleared the pads first, would change the description.
        processor.loadSampleIntoPad (1, folder.file ("kick.wav"));
        const auto before = fixtures::describeKit (processor, fixtures::SampleIdentity::exactObjects);
        EXPECT_FALSE (processor.loadKit (file));
        EXPECT_EQ (fixtures::describeKit (processor, fixtures::SampleIdentity::exactObjects), before);
    }

    // The opposite mix-up: a valid kit file handed to the reader that expects a folder.
    const auto notAFolder = FolderKit::read (good, {});
    EXPECT_FALSE (notAFolder.succeeded());
    EXPECT_TRUE (notAFolder.error.contains (good.getFullPathName())) << notAFolder.error;
}

TEST (KitCodecs, AMissingSampleKeepsItsPathThroughTheNextSaveAndThePadSaysSo)
{
    fixtures::TempFolder folder;
    // Neither of these two files is written at first, and nor is their folder; the test creates
    // the first one later, after the kit was saved without it.
    const auto gone = folder.file ("drive/kick.wav");
    const auto goneLayer = folder.file ("drive/snare-soft.wav");
    const auto present = writeTone (folder.file ("snare-hard.wav"));

    // Built as elements instead of text, so that JUCE escapes whatever the temporary path
    // contains. The child elements belong to root, and the pointers to them are not to be deleted.
    juce::XmlElement root ("KovaltoState");
    root.setAttribute ("numPads", 3);
    auto* pad0 = root.createNewChildElement ("Pad");
    pad0->setAttribute ("index", 0);
    pad0->setAttribute ("samplePath", gone.getFullPathName());
    auto* pad1 = root.createNewChildElement ("Pad");
    pad1->setAttribute ("index", 1);
    auto* layer = pad1->createNewChildElement ("Layer");
    for (const auto& file : { goneLayer, present })
        layer->createNewChildElement ("Sample")->setAttribute ("path", file.getFullPathName());
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (root, chunk);

    KovaltoProcessor processor;
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());

    // The two flags are separate: pad 0 is missing its sample and has none to play, pad 1 is
    // missing one but still plays, and pad 2 never had any, which does not count as missing.
    EXPECT_TRUE (processor.pads[0].sampleMissing.load());
    EXPECT_FALSE (processor.pads[0].hasSample());
    EXPECT_TRUE (processor.pads[1].sampleMissing.load()) << "one of its samples is missing";
    EXPECT_TRUE (processor.pads[1].hasSample()) << "the other one plays";
    EXPECT_FALSE (processor.pads[2].sampleMissing.load());

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto again = StateChunk::read (saved.getData(), (int) saved.getSize(), {});
    ASSERT_TRUE (again.succeeded());
    EXPECT_EQ (again.kit.pads[0].sample.path, gone);
    ASSERT_EQ (again.kit.pads[1].sample.layers.size(), 1u);
    ASSERT_EQ (again.kit.pads[1].sample.layers[0].samples.size(), 2u);
    EXPECT_EQ (again.kit.pads[1].sample.layers[0].samples[0].path, goneLayer);
    // One warning for each absent file, the one of pad 0 and the one in the layer of pad 1.
    EXPECT_EQ (again.warnings.size(), 2) << again.warnings.joinIntoString ("\n");

    // The same through a kit file; once the file is back, the pad plays again.
    const auto kitFile = folder.file ("kit.drumkit");
    ASSERT_TRUE (processor.saveKit (kitFile));
    // Written after the save, so the kit file was made while the sample was absent and can have
    // its path just from what the pad remembered.
    writeTone (gone);
    KovaltoProcessor reopened;
    ASSERT_TRUE (reopened.loadKit (kitFile));
    EXPECT_FALSE (reopened.pads[0].sampleMissing.load());
    EXPECT_TRUE (reopened.pads[0].hasSample());
    EXPECT_EQ (reopened.pads[0].samplePath, gone);
}

TEST (KitCodecs, MultiOutOutputBusVoicesAndVelocityTrackingSurviveStatesAndKitFiles)
{
    fixtures::TempFolder folder;
    KovaltoProcessor processor;
    EXPECT_FALSE (processor.multiOut.load()) << "a new instance plays everything on the main pair";
    // Makes room for pad 15, whose settings are checked after each reload.
    processor.setNumPads (20);
    processor.multiOut = true;
    processor.pads[0].outputBus = 0;
    processor.pads[3].voices = 1;
    processor.pads[15].outputBus = 6;
    processor.pads[15].voices = 16;
    processor.pads[3].velocityTracking = 0.0f;
    processor.pads[15].velocityTracking = 0.5f;

    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    KovaltoProcessor restored;
    restored.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_TRUE (restored.multiOut.load());
    EXPECT_EQ (restored.pads[0].outputBus.load(), 0);
    // Pad 1 was not set above, so it is compared with the source and not with a number; the test
    // then does not depend on the default bus.
    EXPECT_EQ (restored.pads[1].outputBus.load(), processor.pads[1].outputBus.load());
    EXPECT_EQ (restored.pads[3].voices.load(), 1);
    EXPECT_EQ (restored.pads[15].outputBus.load(), 6);
    EXPECT_EQ (restored.pads[15].voices.load(), 16);
    EXPECT_EQ (restored.pads[3].velocityTracking.load(), 0.0f);
    EXPECT_EQ (restored.pads[15].velocityTracking.load(), 0.5f);
    EXPECT_EQ (restored.pads[0].velocityTracking.load(), 1.0f);

    const auto kit = folder.file ("routed.drumkit");
    ASSERT_TRUE (processor.saveKit (kit));
    KovaltoProcessor loaded;
    ASSERT_TRUE (loaded.loadKit (kit));
    EXPECT_FALSE (loaded.multiOut.load()) << "the switch belongs to the project";
    EXPECT_EQ (loaded.pads[0].outputBus.load(), 0);
    EXPECT_EQ (loaded.pads[3].voices.load(), 1);
    EXPECT_EQ (loaded.pads[15].outputBus.load(), 6);
    EXPECT_EQ (loaded.pads[15].voices.load(), 16);
    EXPECT_EQ (loaded.pads[3].velocityTracking.load(), 0.0f);
    EXPECT_EQ (loaded.pads[15].velocityTracking.load(), 0.5f);
    EXPECT_EQ (loaded.pads[0].velocityTracking.load(), 1.0f);
}

TEST (KitCodecs, ExplicitLayersBecomeSampleSetsWithTheirGainAndPitch)
{
    fixtures::TempFolder folder;
    const SampleFolder samples (folder.path());

    KovaltoProcessor processor;
    // The layered pad, the single file and the level-word folder make three loaded pads. Pads 3
    // and 4 have no sample and count neither as loaded nor as missing.
    const auto result = processor.applyKit (samples.kit(), KovaltoProcessor::FailedSamples::keepTheirPaths);
    EXPECT_EQ (result.padsLoaded, 3);
    EXPECT_EQ (result.padsMissing, 0);

    const auto set = processor.pads[0].getSampleSet();
    ASSERT_NE (set, nullptr);
    ASSERT_EQ (set->layers.size(), 2);
    EXPECT_EQ (set->layers[0]->velocityHigh, 0.37f);
    ASSERT_EQ (set->layers[1]->samples.size(), 2);
    // The description holds decibels, the sample set a linear factor: -6.5 dB is about 0.473. The
    // conversion may round, hence the tolerance, while 0 dB is expected to give exactly 1 below.
    EXPECT_NEAR (set->layers[0]->samples[0]->gain, juce::Decibels::decibelsToGain (-6.5f), 1.0e-6f);
    EXPECT_EQ (set->layers[0]->samples[0]->pitchOffset, 0.25f);
    EXPECT_EQ (set->layers[1]->samples[0]->gain, 1.0f);
    EXPECT_EQ (set->layers[1]->samples[1]->file, samples.hardB);
    EXPECT_EQ (set->layers[1]->samples[1]->pitchOffset, -2.0f);
    // The words PP and FF in the file names give the ranges 0.05 to 0.15 and 0.8 to 1. The long
    // decimals are the nearest floats printed with nine digits, and 64 is the number of frames.
    EXPECT_EQ (fixtures::describePad (processor.pads[2]).fromFirstOccurrenceOf ("samples=", false, false),
               "[0.0500000007..0.150000006: Tom_PP.wav/64][0.800000012..1: Tom_FF.wav/64]");

    // The processor describes what it applied, and applying that again loads nothing.
    auto described = processor.describeKit();
    auto expected = samples.kit();
    // The lengths of the lists take part in the comparison, so the description is brought to the
    // five pads of the kit.
    described.pads.resize (5);
    EXPECT_TRUE (described == expected);
    const auto before = fixtures::describeKit (processor, fixtures::SampleIdentity::exactObjects);
    EXPECT_EQ (processor.applyKit (processor.describeKit(), KovaltoProcessor::FailedSamples::keepTheirPaths).padsLoaded, 0);
    EXPECT_EQ (fixtures::describeKit (processor, fixtures::SampleIdentity::exactObjects), before);

    // An imported kit reopens exactly from the host's project, without its own files.
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    KovaltoProcessor restored;
    restored.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ (fixtures::describeKit (restored), fixtures::describeKit (processor));
    EXPECT_TRUE (restored.describeKit() == processor.describeKit());

    // ... and sounds the same: soft and hard hits on the layered pad, one on each other pad.
    auto render = [] (KovaltoProcessor& p) {
        // Has to come before processBlock, with a block size that covers the 512 frames rendered.
        // The buffer has a stereo pair for each output bus, as the pads are spread over several.
        p.prepareToPlay (44100.0, 512);
        juce::AudioBuffer<float> buffer (2 * KovaltoProcessor::numOutputBuses, 512);
        juce::MidiBuffer midi;
        // Velocity 20 of 127 is about 0.16 and falls in the soft layer below 0.37; 120 is about
        // 0.94 and falls in the hard one. The buffer sorts events by their frame, so they can be
        // added in any order.
        midi.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 20), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 120), 100);
        midi.addEvent (juce::MidiMessage::noteOn (1, 41, (juce::uint8) 90), 10);
        midi.addEvent (juce::MidiMessage::noteOn (1, 42, (juce::uint8) 90), 20);
        p.processBlock (buffer, midi);
        return buffer;
    };
    // Each processor renders once, so both start from a state in which nothing has been played.
    const auto original = render (processor);
    const auto reopened = render (restored);
    // Two silent buffers would be equal as well, so the comparison below means something only if
    // the first one has sound.
    EXPECT_GT (original.getMagnitude (0, 512), 0.0f);
    // Exact equality of the floats, and an ASSERT so that the first difference ends the test
    // instead of printing a failure for every frame.
    for (int c = 0; c < original.getNumChannels(); ++c)
        for (int i = 0; i < original.getNumSamples(); ++i)
            ASSERT_EQ (reopened.getSample (c, i), original.getSample (c, i)) << "channel " << c << " frame " << i;
}

// Words end at underscores, spaces, hyphens and where a small letter meets a capital, so "HiHat"
// gives two and "SNARE" stays one. They come out in lower case without digits: "BD909" is just
// "bd" and "02" disappears.
TEST (KitCodecs, InstrumentWordsAreWholeWords)
{
    const std::pair<const char*, juce::StringArray> cases[] = {
        { "HiHat_Tight", { "hi", "hat", "tight" } },
        { "Crash_Light 02", { "crash", "light" } },
        { "kick", { "kick" } },
        { "SNARE-top", { "snare", "top" } },
        { "BD909", { "bd" } },
        { "", {} },
    };

    for (const auto& [name, words] : cases)
        EXPECT_EQ (NameWords::of (name), words) << name;
}
