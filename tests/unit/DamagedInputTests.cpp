/*
 * Feeds damaged XML, state chunks and kit files to the readers and to a whole processor, and
 * checks that damage is refused or does no harm. The first tests call XmlValues and SafeXmlParser
 * directly with tables of texts and expected answers. The state and kit tests build a GoodKit,
 * derive broken variants from it by cutting, bit flipping, hostile values and deep nesting, and
 * load each over a freshly restored good kit. expectKitSurvived then compares or checks the result
 * and plays it. The random generators have fixed seeds, so an input number in a failure trace
 * leads to the same input on the next run.
 */
#include "engine/KovaltoProcessor.h"
#include "formats/SafeXmlParser.h"
#include "formats/XmlValues.h"
#include "support/KitSnapshot.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using fixtures::describeKit;
    using fixtures::SampleIdentity;

    // withHostileValue draws from this list, so a string added here reaches both the state and the
    // kit test. Several sit just past a limit: 2147483648 is one more than the largest int, and
    // 3.4028236e38 fits a double but overflows a float.
    const char* const hostileNumbers[] = {
        "nan", "NaN", "-nan", "inf", "-inf", "Infinity", "1e309", "-1e309", "1e99999999999", "1e-99999999999",
        "3.4028236e38", "-1e39", "1e38", "99999999999999999999", "-99999999999999999999", "2147483648",
        "-2147483648", "4294967296", "", " ", "-", "+", "0x7fffffff", "1,5", "\xc3\xa9", "12abc",
    };

    // Every float a pad or the master holds, so a single NaN or infinity anywhere is caught.
    bool everyNumberIsFinite (const KovaltoProcessor& processor)
    {
        auto finite = [] (const std::atomic<float>& value) { return std::isfinite (value.load()); };

        if (! finite (processor.masterVolume) || ! finite (processor.masterPan) || ! finite (processor.masterTune))
            return false;

        for (const auto& pad : processor.pads)
        {
            // Pointers, because atomics cannot be copied into an array. The list is kept by hand:
            // a float setting added to the pads is not checked until it is added here too.
            const std::atomic<float>* fields[] = {
                &pad.volume, &pad.pan, &pad.pitch, &pad.attack, &pad.decay, &pad.sustain, &pad.release,
                &pad.filterCutoff, &pad.filterResonance, &pad.compressorThreshold, &pad.compressorRatio,
                &pad.eqLowGain, &pad.eqMidGain, &pad.eqHighGain, &pad.distortionDrive, &pad.distortionMix,
                &pad.reverbSize, &pad.reverbDecay, &pad.velocityTracking,
            };

            for (const auto* field : fields)
                if (! finite (*field))
                    return false;
        }

        return true;
    }

    // Plays every active pad for a few blocks: whatever the settings, the audio path must survive.
    void playEveryPad (KovaltoProcessor& processor)
    {
        // The 128 samples match the block size GoodKit passes to prepareToPlay; a longer block
        // would break what the processor was prepared for.
        juce::AudioBuffer<float> buffer (14, 128);
        for (int block = 0; block < 3; ++block)
        {
            juce::MidiBuffer midi;
            // Notes go into the first block only, so the two after it run the voices on without
            // new events. The note is clamped because a damaged kit may have left one outside the
            // 0 to 127 that a MIDI message can carry.
            if (block == 0)
                for (int i = 0; i < processor.getNumPads(); ++i)
                    midi.addEvent (juce::MidiMessage::noteOn (1, juce::jlimit (0, 127, processor.pads[(size_t) i].midiNote.load()),
                                                              (juce::uint8) 100), 0);
            processor.processBlock (buffer, midi);
        }
    }

    // After a damaged input: a refused one left the kit exactly as `before`, and whatever got in
    // keeps the pad count in range, every number finite and every pad playable.
    void expectKitSurvived (KovaltoProcessor& processor, bool refused, const juce::String& before)
    {
        if (refused)
        {
            // The caller must have taken `before` in the same exactObjects mode and after its last
            // good load, or the two descriptions would not be comparable.
            EXPECT_EQ (describeKit (processor, SampleIdentity::exactObjects), before);
        }

        EXPECT_GE (processor.getNumPads(), 0);
        EXPECT_LE (processor.getNumPads(), KovaltoProcessor::maxPads);
        EXPECT_TRUE (everyNumberIsFinite (processor));
        // Nothing is asserted about the sound. A crash or a hang in processBlock is what this step
        // would bring out.
        playEveryPad (processor);
    }

    // Wraps the text as JUCE's copyXmlToBinary does: a four-byte magic number, the length in UTF-8
    // bytes, the text and a closing zero. The length leaves out that zero, so an 80-byte text
    // gives a block of 89 bytes.
    juce::MemoryBlock containerFor (const juce::String& text)
    {
        // Built by hand so that documents the framework could not build (or parse) can be wrapped.
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8());
        out << text;
        out.writeByte (0);
        return block;
    }

    // Searching for "<Kovalto" skips an XML declaration and matches the root of both states and
    // kits. The root must have a separate end tag and no '>' inside its attribute values, since
    // the first '>' after its name is taken as the end of the start tag. The root adds one level
    // itself, so a depth of 5000 nests 5001 elements.
    juce::String deeplyNested (const juce::String& document, int depth)
    {
        // Inserted right after the root's start tag.
        const auto split = document.indexOfChar (document.indexOf ("<Kovalto"), '>') + 1;
        std::string opening, closing;
        for (int i = 0; i < depth; ++i)
        {
            opening += "<n>";
            closing += "</n>";
        }
        return document.substring (0, split) + juce::String (opening) + juce::String (closing) + document.substring (split);
    }

    // Replaces the value of one randomly chosen attribute anywhere in the document.
    juce::String withHostileValue (const juce::XmlElement& good, juce::Random& random)
    {
        // Works on a copy, so the caller's document stays good for the next variant. The
        // candidates are the root and its direct children, and each needs at least one attribute
        // because nextInt must have a positive bound.
        auto copy = std::make_unique<juce::XmlElement> (good);
        juce::Array<juce::XmlElement*> elements { copy.get() };
        for (auto* child : copy->getChildIterator())
            elements.add (child);

        // Runs one to three times: nextInt (3) gives 0 to 2, and the counter is lowered before
        // each test. A later round may hit the same attribute again and replace the earlier value.
        for (int changes = 1 + random.nextInt (3); --changes >= 0;)
        {
            auto* element = elements[random.nextInt (elements.size())];
            const auto name = element->getAttributeName (random.nextInt (element->getNumAttributes()));
            element->setAttribute (name, hostileNumbers[random.nextInt ((int) std::size (hostileNumbers))]);
        }

        // Writing through XmlElement escapes the values, so the text stays well formed and the
        // damage reaches the number readers instead of stopping at the parser.
        return copy->toString();
    }

    // Flips one to four single bits and leaves the size alone. Two flips may land on the same bit
    // and cancel out, so the result can equal the good block; callers therefore cannot assume that
    // it is refused.
    juce::MemoryBlock withFlippedBits (const juce::MemoryBlock& good, juce::Random& random)
    {
        auto block = good;
        auto* bytes = static_cast<juce::uint8*> (block.getData());
        for (int flips = 1 + random.nextInt (4); --flips >= 0;)
            bytes[random.nextInt ((int) block.getSize())] ^= (juce::uint8) (1 << random.nextInt (8));
        return block;
    }

    // A processor holding a small kit with samples, and the chunk that restores it.
    struct GoodKit
    {
        // Declared before the processor so that it is destroyed after it: the sample files stay on
        // disk for as long as the processor exists.
        fixtures::TempFolder folder;
        KovaltoProcessor processor;
        juce::MemoryBlock chunk;
        std::unique_ptr<juce::XmlElement> stateXml;

        GoodKit()
        {
            processor.prepareToPlay (44100.0, 128);
            processor.setNumPads (12);
            processor.loadSampleIntoPad (0, fixtures::writeWav (folder.file ("kick.wav"), fixtures::constant (2, 300, 0.5f)));
            // Pad 1 is given a folder with two files where pad 0 got a single file, so the saved
            // state covers both kinds of sample source.
            const auto layers = folder.file ("layers");
            layers.createDirectory();
            fixtures::writeWav (layers.getChildFile ("Sn_PP.wav"), fixtures::constant (1, 200, 0.2f));
            fixtures::writeWav (layers.getChildFile ("Sn_FF.wav"), fixtures::constant (1, 200, 0.8f));
            processor.loadSampleIntoPad (1, layers);
            fixtures::setEverySetting (processor.pads[2], 2);
            // Must come after all the edits above, since the chunk holds the kit as it is now. The
            // XML is decoded from that same chunk, so variants made from the bytes and from the
            // elements start from one kit.
            processor.getStateInformation (chunk);
            stateXml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
        }
    };
}

TEST (DamagedInput, NumberReadersTurnEveryHostileValueIntoTheDefault)
{
    struct Case
    {
        const char* text;
        float expectedFloat;
        int expectedInt;
    };
    // The defaults passed below are -1, so -1 in a column means that reader gave up. The two
    // readers part ways on exponents: for "1e309" the float overflows and becomes the default,
    // while the int reader stops at the 'e' and returns 1. Whole numbers too large for an int are
    // clamped to its limits, and text after leading digits is ignored, so "12abc" reads as 12.
    const Case cases[] = {
        { "0.25", 0.25f, 0 },
        { " 7 ", 7.0f, 7 },
        { "+3", 3.0f, 3 },
        { "-2147483648", -2147483648.0f, std::numeric_limits<int>::min() },
        { "99999999999999999999", 1.0e20f, std::numeric_limits<int>::max() },
        { "-99999999999999999999", -1.0e20f, std::numeric_limits<int>::min() },
        { "12abc", 12.0f, 12 },
        { "nan", -1.0f, -1 },
        { "-inf", -1.0f, -1 },
        { "1e309", -1.0f, 1 },
        { "3.4028236e38", -1.0f, 3 },        // finite as a double, infinite as a float
        { "1e99999999999", -1.0f, 1 },
        { "abc", -1.0f, -1 },
        { "", -1.0f, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        juce::XmlElement element ("E");
        element.setAttribute ("v", c.text);
        EXPECT_EQ (XmlValues::getFloat (element, "v", -1.0f), c.expectedFloat);
        EXPECT_EQ (XmlValues::getInt (element, "v", -1), c.expectedInt);
    }

    juce::XmlElement element ("E");
    EXPECT_EQ (XmlValues::getFloat (element, "missing", 0.5f), 0.5f);
    element.setAttribute ("c", "4278255496"); // the unsigned form of 0xff00ff88
    EXPECT_EQ (XmlValues::getArgb (element, "c", 0), 0xff00ff88u);
    // This is minus two to the power of 32, whose low 32 bits are all zero. Wrapping would give 0,
    // so the default of 7 shows that the value was rejected and not cut down to fit.
    element.setAttribute ("c", "-4294967296");
    EXPECT_EQ (XmlValues::getArgb (element, "c", 7), 7u);
}

TEST (DamagedInput, ParserRefusesDeclarationsAndDeepNestingButNotTheirLookalikes)
{
    // Opens `depth` elements and closes them again, so nested (2) is "<a><a></a></a>" and the
    // deepest element sits exactly at `depth`. This pins the limit as inclusive: maxDepth passes,
    // one more does not.
    auto nested = [] (int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "<a>";
        for (int i = 0; i < depth; ++i) text += "</a>";
        return juce::String (text);
    };

    // Rows 2 and 3 are picked by index after the loop, so new rows belong at the end. The row with
    // tags inside attribute values, a comment and CDATA must pass, because a scan that counted
    // those as elements would never see them closed.
    const std::pair<juce::String, bool> cases[] = {
        { nested (SafeXmlParser::maxDepth), true },
        { nested (SafeXmlParser::maxDepth + 1), false },
        { nested (200000), false },
        { "<r>" + juce::String::repeatedString ("<e/>", 100000) + "</r>", true }, // wide, not deep
        { R"(<r a="<b><c><d>" b='/>'><!-- <x><y><z> --><![CDATA[<p><q>]]></r>)", true },
        { R"(<!DOCTYPE r [<!ENTITY e "&e;">]><r a="&e;"/>)", false },
        { R"(<r><!ELEMENT x ANY></r>)", false },
        // The framework's parser reads past the end of a text that ends inside a hex reference.
        { "<r>&#x", false },
        { "<r>&#X1f", false },
        { "<r>&#x41;</r>", true },
    };

    for (const auto& [text, accepted] : cases)
    {
        // Cut to 80 characters because the row with 200,000 levels is 1.4 million characters long.
        SCOPED_TRACE (text.substring (0, 80));
        EXPECT_EQ (SafeXmlParser::isWithinLimits (text), accepted);
    }

    EXPECT_NE (SafeXmlParser::parse (cases[3].first), nullptr);
    EXPECT_EQ (SafeXmlParser::parse (cases[2].first), nullptr);
}

TEST (DamagedInput, ParserRefusesReferencesCutShortButNotWholeOnes)
{
    // A reference needs a name or at least one digit and its closing semicolon, and a bare '&' in
    // text is refused. Inside comments and CDATA an '&' starts no reference, which is why the last
    // row passes.
    const std::pair<const char*, bool> cases[] = {
        { "<r>&#x0", false }, // the framework's parser read past the end of this
        { "<r>&#12", false },
        { "<r>&#x;</r>", false },
        { "<r a=\"&am\"/>", false },
        { "<r>AT&T</r>", false },
        { "<r>&amp;&lt;&gt;&quot;&apos;&#38;&#x26;</r>", true },
        { "<r a=\"&amp;\"><!-- a & b --><![CDATA[&]]></r>", true },
    };

    for (const auto& [text, accepted] : cases)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (SafeXmlParser::isWithinLimits (text), accepted);
        if (! accepted)
        {
            // Checks that parse gives null for the same texts, so a caller that goes straight to
            // it gets the refusal too.
            EXPECT_EQ (SafeXmlParser::parse (juce::String (text)), nullptr);
        }
    }
}

// Damaged kits the fuzzer found: the framework's parser hangs or reads past the text on each
// refused one, because it reads the damage differently from a strict reader.
TEST (DamagedInput, ParserRefusesMalformedStructureButReadsPlainXml)
{
    // Rows 22, 23 and 25 are used by index below, so inserting a row before them changes what
    // those checks test. The byte rows work out by hand: c0 a6 carries only the low bits 0x26,
    // which is '&', and e2 82 is the euro sign of a later row without its last byte. The
    // references bracket the Unicode range: 10FFFF passes, 110000 does not.
    const std::pair<const char*, bool> cases[] = {
        // A close tag ends at its first '>' for the framework, so what follows is text to it.
        { "<r><a>1</a<!--x>&#454]y</r>", false },
        { "<r><a>1</a b>2</r>", false },
        // "<?>" and "<!-->" open and do not close: what follows up to the next closer is skipped.
        { "<?>\n<a/><?xml version=\"1.0\"?><r>t<?x?>u</r>", false },
        { "<!-->\n<a/>--><r>t<?x?>u</r>", false },
        { "<r><a>1</b></r>", false },
        { "<r>text<?pi?>more</r>", false },
        { "<r><?pi?></r>", false },
        { "<r a=1/>", false },
        { "<r a=\"1\"b=\"2\"/>", false },
        { "<r <!-- c -->/>", false },
        { "<r>< a/></r>", false },
        { "<r><1/></r>", false },
        { "<r>&#0;</r>", false },
        { "<r>&#x110000;</r>", false },
        { "<r>&nbsp;</r>", false },
        { "<r a=\"&#x41\"/>", false },
        { "text<r/>", false },
        // Over-long forms the framework decodes as '&' and '<', a surrogate, a cut sequence.
        { "<r>\xc0\xa6#x</r>", false },
        { "<r>\xc0\xbc?x?>t</r>", false },
        { "<r>\xed\xa0\x80</r>", false },
        { "<r>\xe2\x82</r>", false },
        { "", false },
        // Plain documents as kits and hosts write them, and ones cut short (the framework reads
        // those without harm; the parser refuses them as incomplete).
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- kit -->\n<r a='x' b = \"&lt;y&gt;\">\n <e/>t&AMP;<![CDATA[<x>]]></r >\n", true },
        { "<r:x a.b-c_d=\"1\"><f>&#x10FFFF;&#65;</f></r:x>trailing", true },
        { "<r n=\"Caf\xc3\xa9\">\xf0\x9d\x84\x9e \xe2\x82\xac</r>", true },
        { "<r><a>1</a", true },
        { "<r a=\"1", true },
        { "<r><!-- open", true },
    };

    for (const auto& [text, accepted] : cases)
    {
        SCOPED_TRACE (text);
        // Read as UTF-8 because some rows hold bytes beyond ASCII, which the plain char pointer
        // constructor of juce::String is not meant for.
        EXPECT_EQ (SafeXmlParser::isWithinLimits (juce::String::fromUTF8 (text)), accepted);
    }

    EXPECT_NE (SafeXmlParser::parse (juce::String (cases[22].first)), nullptr);
    EXPECT_NE (SafeXmlParser::parse (juce::String (cases[23].first)), nullptr);
    // Being within the limits is not the same as being complete: this text passes the check above,
    // yet parse still returns null because its elements never close.
    EXPECT_EQ (SafeXmlParser::parse (juce::String (cases[25].first)), nullptr);
}

TEST (DamagedInput, DamagedStateChunksNeverCrashOrPoisonThePads)
{
    GoodKit good;
    auto& processor = good.processor;
    const auto goodText = good.stateXml->toString();
    juce::Random random (20261220);

    struct Damaged
    {
        juce::MemoryBlock chunk;
        bool mustBeRefused; // known to be broken whatever the framework's parser thinks
    };
    std::vector<Damaged> inputs;

    // nextInt stops below its bound, so each cut loses at least one byte and may leave nothing at
    // all.
    for (int i = 0; i < 80; ++i)
        inputs.push_back ({ juce::MemoryBlock (good.chunk.getData(), (size_t) random.nextInt ((int) good.chunk.getSize())), true });
    // Not marked as refused, since a flip may merely turn one digit into another and leave a valid
    // state. The loop below decides for these.
    for (int i = 0; i < 100; ++i)
        inputs.push_back ({ withFlippedBits (good.chunk, random), false });
    for (int i = 0; i < 100; ++i)
    {
        juce::MemoryBlock chunk;
        // The parse result is dereferenced unchecked, which relies on withHostileValue returning
        // well-formed text.
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (withHostileValue (*good.stateXml, random)), chunk);
        inputs.push_back ({ chunk, false });
    }
    for (const int depth : { SafeXmlParser::maxDepth + 1, 5000, 300000 })
        inputs.push_back ({ containerFor (deeplyNested (goodText, depth)), true });
    // The entity expands to two of itself, so expanding it would never end. The state claims 3
    // pads against the good kit's 12, so letting it in would show in the comparison.
    inputs.push_back ({ containerFor (R"(<!DOCTYPE KovaltoState [<!ENTITY e "&e;&e;">]><KovaltoState numPads="3"><Pad index="0" name="&e;"/></KovaltoState>)"), true });
    for (int i = 0; i < 10; ++i)
    {
        juce::MemoryBlock noise (good.chunk.getSize());
        for (size_t b = 0; b < noise.getSize(); ++b)
            noise[b] = (char) random.nextInt (256);
        // With the good chunk's first eight bytes and its size, the noise looks like a proper
        // container and gets as far as the text inside.
        std::memcpy (noise.getData(), good.chunk.getData(), 8); // right magic, plausible length
        inputs.push_back ({ noise, true });
    }

    for (size_t i = 0; i < inputs.size(); ++i)
    {
        SCOPED_TRACE ("damaged chunk " + juce::String ((int) i));
        const auto& input = inputs[i];
        // Restoring first keeps one input's damage out of the next round, and `before` has to
        // follow it to describe the samples that are loaded now.
        processor.setStateInformation (good.chunk.getData(), (int) good.chunk.getSize());
        const auto before = describeKit (processor, SampleIdentity::exactObjects);

        processor.setStateInformation (input.chunk.getData(), (int) input.chunk.getSize());

        bool refused = input.mustBeRefused;
        // The framework's parser is asked only about inputs not already marked, so it never sees
        // the deeply nested ones. If it accepts something that the processor turned down, the
        // input is merely held to the general checks.
        if (! refused)
        {
            const auto xml = juce::AudioProcessor::getXmlFromBinary (input.chunk.getData(), (int) input.chunk.getSize());
            refused = xml == nullptr || ! xml->hasTagName ("KovaltoState");
        }
        expectKitSurvived (processor, refused, before);
    }
}

TEST (DamagedInput, DamagedKitFilesNeverCrashOrPoisonThePads)
{
    GoodKit good;
    auto& processor = good.processor;
    const auto kitFile = good.folder.file ("good.drumkit");
    ASSERT_TRUE (processor.saveKit (kitFile));
    const auto goodText = kitFile.loadFileAsString();
    const auto goodXml = juce::parseXML (goodText);
    juce::Random random (1220);

    struct Damaged
    {
        juce::MemoryBlock bytes;
        bool mustBeRefused;
    };
    std::vector<Damaged> inputs;
    const juce::MemoryBlock goodBytes (goodText.toRawUTF8(), goodText.getNumBytesAsUTF8());

    // Unlike cut chunks, these are left to the check below: a cut that took only trailing white
    // space would still leave a whole document.
    for (int i = 0; i < 40; ++i)
        inputs.push_back ({ juce::MemoryBlock (goodBytes.getData(), (size_t) random.nextInt ((int) goodBytes.getSize())), false });
    for (int i = 0; i < 50; ++i)
        inputs.push_back ({ withFlippedBits (goodBytes, random), false });
    for (int i = 0; i < 50; ++i)
    {
        const auto text = withHostileValue (*goodXml, random);
        inputs.push_back ({ juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), false });
    }
    for (const int depth : { SafeXmlParser::maxDepth + 1, 300000 })
    {
        const auto text = deeplyNested (goodText, depth);
        inputs.push_back ({ juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), true });
    }

    const auto damagedFile = good.folder.file ("damaged.drumkit");

    for (size_t i = 0; i < inputs.size(); ++i)
    {
        SCOPED_TRACE ("damaged kit " + juce::String ((int) i));
        const auto& input = inputs[i];
        // For zero bytes JUCE deletes the file instead of writing an empty one, so a cut at 0
        // tests loading a kit that is not there.
        damagedFile.replaceWithData (input.bytes.getData(), input.bytes.getSize());
        ASSERT_TRUE (processor.loadKit (kitFile));
        const auto before = describeKit (processor, SampleIdentity::exactObjects);

        processor.loadKit (damagedFile);

        bool refused = input.mustBeRefused;
        if (! refused)
        {
            const auto xml = juce::parseXML (damagedFile);
            refused = xml == nullptr || ! xml->hasTagName ("KovaltoKit");
        }
        expectKitSurvived (processor, refused, before);
    }
}

TEST (DamagedInput, ExtremeButFiniteSettingsAreKeptAndStillPlaySafely)
{
    // Such values are stored as read (the editor shows them clamped); the voice must cope.
    const char* const attributes[] = {
        R"(pitch="1e38")", R"(pitch="400")", R"(pitch="-1e38")", R"(attack="-5" decay="-5" release="-5")",
        R"(sustain="1e30")", R"(filterCutoff="-1e30" filterResonance="1e30")", R"(filterCutoff="5" filterResonance="0")",
    };

    GoodKit good;
    for (const auto* attribute : attributes)
    {
        SCOPED_TRACE (attribute);
        auto& processor = good.processor;
        // Each chunk writes this same path back into pad 0, so it can be read again on every round
        // although the state was replaced in between.
        const auto path = processor.pads[0].samplePath.getFullPathName();
        // Leaves a pad such as index="0" midiNote="36" samplePath="..." pitch="400". Note 36 has
        // to match the note-on sent below, or the extreme setting would never be played.
        const auto chunk = containerFor (juce::String (R"(<KovaltoState numPads="12"><Pad index="0" midiNote="36" samplePath=")")
                                         + path + "\" " + attribute + "/></KovaltoState>");
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        ASSERT_TRUE (everyNumberIsFinite (processor));

        // The note starts in the first block and three more follow, so the voice also runs on with
        // the extreme value after its start.
        juce::AudioBuffer<float> buffer (14, 128);
        for (int block = 0; block < 4; ++block)
        {
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
            processor.processBlock (buffer, midi);
        }
    }
}
