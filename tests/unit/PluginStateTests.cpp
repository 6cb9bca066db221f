/*
 * Drives a KovaltoProcessor through its saved state and checks both directions: the bytes and XML
 * it writes, and what a restore changes, resets or leaves alone. The helpers form one path:
 * stateOf takes the binary chunk, xmlOf turns it back into XML, and restore or restoreText feeds a
 * chunk into a processor. Tests then compare text descriptions of pads or whole kits taken before
 * and after, or from two processors. State saved by one processor is mostly restored into a second
 * one, so a value that was not really carried over shows up as a difference. Tests that render
 * audio call prepareToPlay first.
 */
#include "engine/DefaultKit.h"
#include "engine/KovaltoProcessor.h"
#include "support/KitSnapshot.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

namespace
{
    using fixtures::chunkFromText;
    using fixtures::describeKit;
    using fixtures::SampleIdentity;

    // getStateInformation fills a block the caller owns, so the chunk returned here stays valid
    // after the processor changes or is destroyed.
    juce::MemoryBlock stateOf (KovaltoProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    std::unique_ptr<juce::XmlElement> xmlOf (KovaltoProcessor& processor)
    {
        const auto block = stateOf (processor);
        // JUCE checks the container's magic number and parses the text behind it; anything else
        // gives a null pointer. Callers that dereference the result straight away rely on the
        // processor having just written a readable chunk.
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    void restore (KovaltoProcessor& processor, const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    void restoreText (KovaltoProcessor& processor, const juce::String& xmlText)
    {
        // The text is wrapped as a chunk first, because setStateInformation takes the binary
        // container and not bare XML.
        restore (processor, chunkFromText (xmlText));
    }

    // Renders one block with a note-on for `note` at frame 0 and returns the main pair's peak.
    float peakAfterNote (KovaltoProcessor& processor, int note)
    {
        // Fourteen channels cover the seven stereo outputs. Channel 0 belongs to the main pair, so
        // a pad has to be routed there to count towards the returned peak.
        juce::AudioBuffer<float> buffer (14, 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), 0);
        processor.processBlock (buffer, midi);
        return buffer.getMagnitude (0, 0, buffer.getNumSamples());
    }

    juce::File writeTone (const juce::File& file, float value = 0.5f, int frames = 4410)
    {
        return fixtures::writeWav (file, fixtures::constant (2, frames, value));
    }

    juce::StringArray attributeNames (const juce::XmlElement& element)
    {
        // Names are kept in the order in which the element holds them, so comparing the joined
        // list checks the order of attributes as well as their presence.
        juce::StringArray names;
        for (int i = 0; i < element.getNumAttributes(); ++i)
            names.add (element.getAttributeName (i));
        return names;
    }
}

TEST (PluginState, DefaultChunkHasTheContainerAndTheDefaultKit)
{
    KovaltoProcessor processor;
    const auto block = stateOf (processor);

    // Nine bytes are the container without any text: four of magic number, four of length and one
    // terminating zero. The assertion stops the test here because the reads below would run past a
    // shorter block.
    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // The stored length counts the text alone. A block of 109 bytes would store 100: 109 less the
    // 8-byte header and the final zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // The text begins behind the 8-byte header, and the zero byte checked just above is what ends
    // this string.
    const juce::String text (juce::CharPointer_UTF8 ((const char*) bytes + 8));
    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_FALSE (text.containsChar ('\n')) << "the chunk's XML is single-line";

    auto xml = xmlOf (processor);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("KovaltoState"));
    // An attribute added, removed, renamed or moved fails this comparison, so a change to the
    // saved format has to be made here too.
    EXPECT_EQ (attributeNames (*xml).joinIntoString (","), "numPads,masterVolume,masterPan,masterTune,masterPanLaw,limiterEnabled,masterVolumeOnEveryBus,streamSamples,multiOut,kitName,kitFile,kitEdited");
    EXPECT_EQ (xml->getStringAttribute ("numPads"), "12");
    EXPECT_EQ (xml->getStringAttribute ("kitName"), "New kit"); // no factory kit beside the test program
    EXPECT_EQ (xml->getStringAttribute ("limiterEnabled"), "1");
    ASSERT_EQ (xml->getNumChildElements(), 12);

    // The expected values come from the same table the processor's default kit is checked against,
    // with one Pad element for each entry, in pad order.
    const auto& kit = defaultKit();
    for (int i = 0; i < 12; ++i)
    {
        const auto* pad = xml->getChildElement (i);
        SCOPED_TRACE (i);
        EXPECT_TRUE (pad->hasTagName ("Pad"));
        EXPECT_EQ (attributeNames (*pad).joinIntoString (","),
                   "index,name,midiNote,volume,pan,pitch,oneShot,chokeGroup,attack,decay,sustain,release,colour,"
                   "filterCutoff,filterResonance,compressorEnabled,compressorThreshold,compressorRatio,eqEnabled,"
                   "eqLowGain,eqMidGain,eqHighGain,distortionEnabled,distortionDrive,distortionMix,reverbEnabled,"
                   "reverbSize,reverbDecay,outputBus,voices,velocityTracking,velocityCurve,panLaw,envelopeShape,envelopeDelay,"
                  "envelopeHold,chokeMode,chokeTime,layerChoice,roundRobin,randomGain,randomPitch");
        EXPECT_EQ (pad->getIntAttribute ("index"), i);
        EXPECT_EQ (pad->getStringAttribute ("name"), juce::String (kit[(size_t) i].name));
        EXPECT_EQ (pad->getIntAttribute ("midiNote"), kit[(size_t) i].midiNote);
        EXPECT_EQ (pad->getStringAttribute ("colour"), juce::String ((int) kit[(size_t) i].colour));
        EXPECT_EQ (pad->getStringAttribute ("oneShot"), "1");
        // The shortest digits that read back as the widened float (0.100000001...), not a rounded "0.1".
        EXPECT_EQ (pad->getStringAttribute ("decay"), "0.10000000149011612");
        EXPECT_TRUE (pad->getStringAttribute ("decay").startsWith ("0.100000001"));
        EXPECT_EQ (pad->getStringAttribute ("reverbEnabled"), "0");
        // An empty pad leaves the attribute out altogether instead of writing an empty path.
        EXPECT_FALSE (pad->hasAttribute ("samplePath"));
        EXPECT_EQ (pad->getIntAttribute ("outputBus"), kit[(size_t) i].outputBus);
        EXPECT_EQ (pad->getStringAttribute ("voices"), "8");
        EXPECT_EQ (pad->getStringAttribute ("velocityTracking"), "1");
    }

    KovaltoProcessor restored;
    restored.pads[3].volume = 0.2f; // proves the restore writes it back
    restore (restored, block);
    EXPECT_EQ (describeKit (restored), describeKit (processor));
}

TEST (PluginState, ColourIsWrittenAsSignedDecimalArgbAndReadBack)
{
    KovaltoProcessor processor;
    // The top bit is set in an opaque colour, so as a signed 32-bit number it is negative:
    // 0xff00ff88 is 4278255496, and less 4294967296 that is -16711800.
    processor.pads[2].colour = juce::Colour (0xff00ff88);
    // With zero alpha the top bit is clear and the number stays positive. It also shows that a
    // fully transparent colour comes back without being made opaque.
    processor.pads[3].colour = juce::Colour (0x00000001);

    auto xml = xmlOf (processor);
    EXPECT_EQ (xml->getChildElement (2)->getStringAttribute ("colour"), "-16711800");
    EXPECT_EQ (xml->getChildElement (3)->getStringAttribute ("colour"), "1");

    KovaltoProcessor restored;
    restore (restored, stateOf (processor));
    EXPECT_EQ (restored.pads[2].colour.getARGB(), 0xff00ff88u);
    EXPECT_EQ (restored.pads[3].colour.getARGB(), 0x00000001u);
}

TEST (PluginState, MissingAttributesTakeTheStateDefaultsNotTheCurrentValues)
{
    // Each pad is first moved away from its defaults, so a setting that merely kept its current
    // value would differ from the expected description.
    KovaltoProcessor processor;
    for (auto& pad : processor.pads)
        fixtures::setEverySetting (pad, 3);

    restoreText (processor, R"(<KovaltoState numPads="12"><Pad index="3"/></KovaltoState>)");

    const auto& pad = processor.pads[3];
    EXPECT_EQ (pad.name, "Pad");
    EXPECT_EQ (pad.midiNote.load(), 39) << "index + 36";
    EXPECT_EQ (pad.colour.getARGB(), 0xff00ff88u);

    // A newly constructed pad supplies the expected defaults. The comparison starts at the volume
    // because the name, note and colour are checked separately above; the note, for one, depends
    // on the index: 3 + 36 = 39.
    const DrumPad fresh;
    auto expected = fixtures::describePad (fresh).fromFirstOccurrenceOf ("volume=", true, false);
    auto actual = fixtures::describePad (pad).fromFirstOccurrenceOf ("volume=", true, false);
    // outputBus is not part of the state and stays as it was.
    expected = expected.replace ("outputBus=0", "outputBus=" + juce::String (pad.outputBus.load()));
    EXPECT_EQ (actual, expected);

    // The other pads had no element and keep everything.
    KovaltoProcessor reference;
    // The reference gets the same edits but no restore, so pad 4 matches it as long as the element
    // for pad 3 touched nothing else.
    for (auto& p : reference.pads)
        fixtures::setEverySetting (p, 3);
    EXPECT_EQ (fixtures::describePad (processor.pads[4]), fixtures::describePad (reference.pads[4]));
}

TEST (PluginState, MasterSettingsRoundTripAndMissingOnesTakeTheInitialValues)
{
    KovaltoProcessor processor;
    processor.masterVolume = 0.3f;
    processor.masterPan = -0.45f;
    processor.masterTune = 7.1f;
    processor.limiterEnabled = false;

    KovaltoProcessor restored;
    restore (restored, stateOf (processor));
    // Exact comparison is intended: a float is written with enough digits to read back as the same
    // value, so 0.3f returns as 0.3f with no tolerance.
    EXPECT_EQ (restored.masterVolume.load(), 0.3f);
    EXPECT_EQ (restored.masterPan.load(), -0.45f);
    EXPECT_EQ (restored.masterTune.load(), 7.1f);
    EXPECT_FALSE (restored.limiterEnabled.load());

    // A state written before the master section was kept.
    restoreText (restored, R"(<KovaltoState numPads="12"/>)");
    // The first restore left 0.3, -0.45, 7.1 and a disabled limiter in this processor. Finding the
    // initial values now means that the missing attributes reset them.
    EXPECT_EQ (restored.masterVolume.load(), 1.0f);
    EXPECT_EQ (restored.masterPan.load(), 0.0f);
    EXPECT_EQ (restored.masterTune.load(), 0.0f);
    EXPECT_TRUE (restored.limiterEnabled.load());
}

TEST (PluginState, ElementsThatNameNoActivePadChangeNothing)
{
    // With twelve pads the usable indexes are 0 to 11. Index 63 is inside the pad array but not
    // active, and 64 is the first one past its end. Missing or non-numeric text is listed because
    // a plain integer read would turn it into 0 and overwrite the first pad, while the
    // twenty-digit number does not fit an int.
    const char* elements[] = {
        R"(<Pad name="x" volume="0.5"/>)",                 // no index
        R"(<Pad index="-1" name="x" volume="0.5"/>)",
        R"(<Pad index="12" name="x" volume="0.5"/>)",      // == numPads
        R"(<Pad index="63" name="x" volume="0.5"/>)",
        R"(<Pad index="64" name="x" volume="0.5"/>)",
        R"(<Pad index="abc" name="x" volume="0.5"/>)",
        R"(<Pad index="99999999999999999999" name="x"/>)",
        R"(<Other index="2" name="x" volume="0.5"/>)",     // not a Pad element
    };

    for (const auto* element : elements)
    {
        SCOPED_TRACE (element);
        // A new processor for each element keeps one case from hiding the effect of another.
        KovaltoProcessor processor;
        const auto before = describeKit (processor, SampleIdentity::exactObjects);
        // The count of 12 is the one the processor starts with, and its master settings are still
        // at their initial values. The root element therefore changes nothing itself, and any
        // difference comes from the child element.
        restoreText (processor, juce::String (R"(<KovaltoState numPads="12">)") + element + "</KovaltoState>");
        EXPECT_EQ (describeKit (processor, SampleIdentity::exactObjects), before);
    }
}

// Two elements for one pad are not merged. The second carries no volume, so the 0.25 from the
// first gives way to the default of 1.0 instead of surviving.
TEST (PluginState, LaterElementForTheSamePadWins)
{
    KovaltoProcessor processor;
    restoreText (processor, R"(<KovaltoState numPads="12"><Pad index="1" name="First" volume="0.25"/>)"
                            R"(<Pad index="1" name="Second"/></KovaltoState>)");
    EXPECT_EQ (processor.pads[1].name, "Second");
    EXPECT_EQ (processor.pads[1].volume.load(), 1.0f) << "the later element's missing volume is the default";
}

TEST (PluginState, FewerPadsLeaveTheRestInMemoryButSilentAndUnsaved)
{
    fixtures::TempFolder folder;
    KovaltoProcessor processor;
    // Needed before the note is rendered further down; restoring the state does not stand in for
    // it.
    processor.prepareToPlay (44100.0, 256);
    processor.loadSampleIntoPad (5, writeTone (folder.file ("tom.wav")));
    // Pad 5 is active at first and drops out with the new count, while pad 40 was outside the
    // starting twelve all along. Both have to keep their contents.
    fixtures::setEverySetting (processor.pads[40], 1);
    const auto pad5Before = fixtures::describePad (processor.pads[5], SampleIdentity::exactObjects);
    const auto pad40Before = fixtures::describePad (processor.pads[40], SampleIdentity::exactObjects);

    restoreText (processor, R"(<KovaltoState numPads="4"/>)");

    EXPECT_EQ (processor.getNumPads(), 4);
    EXPECT_EQ (fixtures::describePad (processor.pads[5], SampleIdentity::exactObjects), pad5Before);
    EXPECT_EQ (fixtures::describePad (processor.pads[40], SampleIdentity::exactObjects), pad40Before);
    EXPECT_EQ (peakAfterNote (processor, processor.pads[5].midiNote.load()), 0.0f) << "inactive pads do not play";
    // Saving writes one element for each active pad, so what the inactive ones hold stays in
    // memory but does not reach the next saved state.
    EXPECT_EQ (xmlOf (processor)->getNumChildElements(), 4);
}

TEST (PluginState, PadCountIsKeptWithinThePadArray)
{
    // Numbers are held to 0..64, including those too large for an int: the twenty-digit value ends
    // at 64 instead of wrapping round. Text that is no number gives 12, not the 0 that a plain
    // integer conversion would make of it and that would leave no active pad.
    const std::pair<const char*, int> cases[] = {
        { "0", 0 }, { "64", 64 }, { "65", 64 }, { "1000000", 64 }, { "-5", 0 },
        { "99999999999999999999", 64 }, { "-2147483648", 0 }, { "nonsense", 12 },
    };

    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE (text);
        KovaltoProcessor processor;
        restoreText (processor, juce::String ("<KovaltoState numPads=\"") + text + "\"/>");
        EXPECT_EQ (processor.getNumPads(), expected);
    }
}

TEST (PluginState, SamplePathsRestoreFilesAndFoldersAndSkipWhatIsGone)
{
    fixtures::TempFolder folder;
    // Each file gets its own length (100, 50, 60 and 70 frames), so the frame count in a pad's
    // description tells which file was loaded.
    const auto single = writeTone (folder.file ("snare.wav"), 0.25f, 100);
    const auto layers = folder.file ("layers");
    layers.createDirectory();
    writeTone (layers.getChildFile ("Sn_PP.wav"), 0.1f, 50);
    writeTone (layers.getChildFile ("Sn_FF.wav"), 0.9f, 60);
    // Writing the file and then deleting it gives an absolute path that is well formed but leads
    // to nothing.
    const auto deleted = writeTone (folder.file ("gone.wav"));
    deleted.deleteFile();
    const auto previous = writeTone (folder.file ("previous.wav"), 0.5f, 70);

    struct Case
    {
        juce::String path;
        juce::String expectedSamples; // the pad's layers afterwards
    };
    // There are three outcomes: an existing file or folder replaces the pad's layers, a missing
    // absolute path empties them, and a relative or empty path leaves the earlier sample in place.
    // The folder's range limits are 0.05, 0.15 and 0.8 printed as floats.
    const Case cases[] = {
        { single.getFullPathName(), "[0..1: snare.wav/100]" },
        { layers.getFullPathName(), "[0.0500000007..0.150000006: Sn_PP.wav/50][0.800000012..1: Sn_FF.wav/60]" },
        { deleted.getFullPathName(), "" },                              // gone: its path kept, marked, silent
        { "gone.wav", "[0..1: previous.wav/70]" },                      // relative: never resolved
        { "", "[0..1: previous.wav/70]" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        KovaltoProcessor processor;
        // The pad starts with a sample so that "left alone" and "emptied" can be told apart
        // afterwards.
        processor.loadSampleIntoPad (2, previous);

        // Building the element tree, instead of pasting the path into XML text, lets JUCE escape
        // any character in the path that has a meaning in XML.
        juce::XmlElement root ("KovaltoState");
        root.setAttribute ("numPads", 12);
        auto* pad = root.createNewChildElement ("Pad");
        pad->setAttribute ("index", 2);
        pad->setAttribute ("samplePath", c.path);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (root, block);
        restore (processor, block);

        // The text after "samples=" is compared as a whole, so an extra layer fails the check just
        // as a missing one does.
        EXPECT_EQ (fixtures::describePad (processor.pads[2]).fromFirstOccurrenceOf ("samples=", false, false),
                   c.expectedSamples);
    }
}

TEST (PluginState, SavedPathsNameEverySampleFoundOrNot)
{
    fixtures::TempFolder folder;
    KovaltoProcessor processor;
    const auto kept = writeTone (folder.file ("kept.wav"));
    const auto removed = writeTone (folder.file ("removed.wav"));
    processor.loadSampleIntoPad (0, kept);
    processor.loadSampleIntoPad (1, removed);
    processor.loadSampleIntoPad (2, folder.path()); // a folder counts as existing
    // The deletion comes after the loads, so pad 1 took its sample from a file that existed and
    // lost it only later.
    removed.deleteFile();

    auto xml = xmlOf (processor);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("samplePath"), kept.getFullPathName());
    // A file that is away is still the pad's sample: the project plays it again once it is back.
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("samplePath"), removed.getFullPathName());
    EXPECT_EQ (xml->getChildElement (2)->getStringAttribute ("samplePath"), folder.path().getFullPathName());
    EXPECT_FALSE (xml->getChildElement (0)->hasAttribute ("sampleRelativePath")) << "only kit files store relative paths";
}

TEST (PluginState, ForeignAndDamagedChunksChangeNothing)
{
    KovaltoProcessor source;
    // The damaged cases are cut or altered from a chunk the processor itself wrote, so the damage
    // is what sets them apart from a restorable one.
    const auto good = stateOf (source);

    auto withMagic = [&] (juce::uint32 magic) {
        auto block = good;
        // The magic number is stored in little-endian order. Swapping on big-endian machines keeps
        // the written bytes the same everywhere; the copy in block leaves the good chunk intact
        // for the next case.
        static_cast<juce::uint32*> (block.getData())[0] = juce::ByteOrder::swapIfBigEndian (magic);
        return block;
    };
    auto truncated = [&] (size_t bytes) { return juce::MemoryBlock (good.getData(), bytes); };

    // Taking off four bytes removes the final zero and the last three characters of the closing
    // tag, so the XML is nearly complete but does not parse. The kit document does parse, and its
    // root tag is what rules it out. Its three pads and the name "x" would show if it were
    // applied.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", juce::MemoryBlock() },
        { "wrong magic", withMagic (0x12345678) },
        { "header only", truncated (8) },
        { "cut inside the XML", truncated (good.getSize() / 2) },
        { "cut before the last tag ends", truncated (good.getSize() - 4) },
        { "kit document", chunkFromText (R"(<KovaltoKit version="1.0" numPads="3"><Pad index="0" name="x"/></KovaltoKit>)") },
        { "plain text", juce::MemoryBlock ("numPads=3", 9) },
    };

    for (const auto& [name, block] : cases)
    {
        SCOPED_TRACE (name);
        KovaltoProcessor processor;
        // The changed name makes the kit differ from the default one, so a failed restore that
        // reset the kit would be noticed too.
        processor.pads[0].name = "Mine";
        int notified = 0;
        processor.onKitChanged = [&] { ++notified; };
        const auto before = describeKit (processor, SampleIdentity::exactObjects);

        restore (processor, block);

        EXPECT_EQ (describeKit (processor, SampleIdentity::exactObjects), before);
        // A listener is told about real changes only; a rejected chunk must not trigger a refresh.
        EXPECT_EQ (notified, 0);
    }
}

TEST (PluginState, EverySettingSamplesAndMasterRoundTripIntoANewProcessor)
{
    fixtures::TempFolder folder;
    const auto layers = folder.file ("layers");
    layers.createDirectory();
    writeTone (layers.getChildFile ("Hat_P.wav"), 0.2f, 30);
    writeTone (layers.getChildFile ("Hat_F_1.wav"), 0.6f, 40);
    writeTone (layers.getChildFile ("Hat_F_2.wav"), 0.7f, 41);

    KovaltoProcessor processor;
    // The count has to be raised before saving, since pads beyond it are left out of the state.
    processor.setNumPads (20);
    // The pad number goes into the settings, so that values ending up on the wrong pad can be
    // seen.
    for (int i = 0; i < 20; ++i)
        fixtures::setEverySetting (processor.pads[(size_t) i], i);
    processor.loadSampleIntoPad (0, writeTone (folder.file ("kick.wav"), 0.4f, 123));
    // Index 19 is the last of the twenty active pads, which checks the upper end of the saved
    // range and a folder as sample source together.
    processor.loadSampleIntoPad (19, layers);
    processor.masterVolume = 0.7f;
    processor.masterPan = 0.1f;
    processor.masterTune = -2.5f;
    processor.limiterEnabled = false;

    KovaltoProcessor restored;
    int notified = 0;
    restored.onKitChanged = [&] { ++notified; };
    restore (restored, stateOf (processor));

    EXPECT_EQ (describeKit (restored), describeKit (processor));
    // Twenty pads, two sample sources and the master settings are announced as one change, not
    // once for each pad.
    EXPECT_EQ (notified, 1);
}

TEST (PluginState, PadsARestoreActivatesPlayAtOnce)
{
    fixtures::TempFolder folder;
    const auto tone = writeTone (folder.file ("perc.wav"), 0.5f);

    KovaltoProcessor processor;
    // Preparation happens while twelve pads are active and is not repeated after the restore, so
    // pad 25 has to be ready to play without another call from the host.
    processor.prepareToPlay (48000.0, 256);

    juce::XmlElement root ("KovaltoState");
    root.setAttribute ("numPads", 30);
    auto* pad = root.createNewChildElement ("Pad");
    pad->setAttribute ("index", 25);
    // No pad of the default kit uses note 90, so the sound measured below comes from the restored
    // pad.
    pad->setAttribute ("midiNote", 90);
    pad->setAttribute ("samplePath", tone.getFullPathName());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    restore (processor, block);

    ASSERT_EQ (processor.getNumPads(), 30);
    EXPECT_GT (peakAfterNote (processor, 90), 0.1f);
}
