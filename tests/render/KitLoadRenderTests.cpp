#include "RenderFixtures.h"

#include "support/LoadCases.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/resource.h>

using namespace renderfixtures;

namespace
{
    // One ustar header block.
    void writeTarHeader (juce::OutputStream& out, const juce::String& name, juce::int64 size, char type)
    {
        char block[512] = {};
        name.copyToUTF8 (block, 100);
        std::snprintf (block + 100, 8, "%07o", type == '5' ? 0755 : 0644);
        std::snprintf (block + 108, 8, "%07o", 0);
        std::snprintf (block + 116, 8, "%07o", 0);
        std::snprintf (block + 124, 12, "%011llo", (unsigned long long) size);
        std::snprintf (block + 136, 12, "%011o", 0);
        block[156] = type;
        std::memcpy (block + 257, "ustar", 6);
        std::memcpy (block + 263, "00", 2);
        std::memset (block + 148, ' ', 8);
        unsigned int sum = 0;
        for (const auto byte : block)
            sum += (unsigned char) byte;
        std::snprintf (block + 148, 8, "%06o", sum);
        out.write (block, sizeof (block));
    }

    void writeTarFile (juce::OutputStream& out, const juce::String& name, const void* data, juce::int64 size,
                       char fill = 0)
    {
        writeTarHeader (out, name, size, '0');
        if (data != nullptr)
            out.write (data, (size_t) size);
        else
            out.writeRepeatedByte (fill, (size_t) size);
        out.writeRepeatedByte (0, (size_t) ((512 - size % 512) % 512));
    }

    // `bytes` as one gzip member: a gzip file may be several, read as one stream.
    juce::MemoryBlock gzipMember (const juce::MemoryBlock& bytes)
    {
        juce::MemoryOutputStream compressed;
        {
            juce::GZIPCompressorOutputStream out (compressed, 9, juce::GZIPCompressorOutputStream::windowBitsGZIP);
            out.write (bytes.getData(), bytes.getSize());
        }
        return compressed.getMemoryBlock();
    }

    // A .h2drumkit of one instrument whose sample is a mono 8-bit WAV of `mebibytes` MiB of
    // silence: a megabyte or so of archive, its silence compressed once and repeated.
    juce::File write8BitArchive (const juce::File& file, int mebibytes)
    {
        const auto frames = (juce::int64) mebibytes << 20;
        juce::MemoryOutputStream head;
        const juce::String xml = "<drumkit_info><name>Huge</name><instrumentList><instrument><id>0</id><name>Kick</name>"
                                 "<layer><filename>huge.wav</filename></layer></instrument></instrumentList></drumkit_info>";
        writeTarHeader (head, "Huge/", 0, '5');
        writeTarFile (head, "Huge/drumkit.xml", xml.toRawUTF8(), (juce::int64) xml.getNumBytesAsUTF8());
        writeTarHeader (head, "Huge/huge.wav", 44 + frames, '0');
        head.write ("RIFF", 4);
        head.writeInt ((int) (frames + 36));
        head.write ("WAVEfmt ", 8);
        head.writeInt (16);
        head.writeShort (1);
        head.writeShort (1);
        head.writeInt (44100);
        head.writeInt (44100);
        head.writeShort (1);
        head.writeShort (8);
        head.write ("data", 4);
        head.writeInt ((int) frames);

        juce::MemoryBlock silence ((size_t) 1 << 20);
        silence.fillWith (0x80); // 8-bit silence
        juce::MemoryOutputStream tail;
        tail.writeRepeatedByte (0, (size_t) ((512 - (frames + 44) % 512) % 512) + 1024);

        juce::FileOutputStream out (file);
        const auto headMember = gzipMember (head.getMemoryBlock());
        out.write (headMember.getData(), headMember.getSize());
        const auto silenceMember = gzipMember (silence);
        for (int m = 0; m < mebibytes; ++m)
            out.write (silenceMember.getData(), silenceMember.getSize());
        const auto tailMember = gzipMember (tail.getMemoryBlock());
        out.write (tailMember.getData(), tailMember.getSize());
        return file;
    }
}

// The renderer's --kit: a kit that cannot be read or of which not one sample decodes stops it
// with status 1 and says why, naming the kit; a kit that partly loads renders, its missing pads
// silent.
TEST (RenderKitLoad, AKitThatDoesNotLoadEndsTheRenderWithStatusOne)
{
    fixtures::TempFolder folder;
    // Pads 2 and 3 at the start, pad 0 a second later.
    const auto midi = writeMidi (folder.file ("hits.mid"), makeMidi ({ { 1, 0, 62 }, { 1, 0, 63 }, { 1, 960, 60 } }, { { 0, 120.0 } }));

    for (const auto& c : fixtures::writeEveryLoadCase (folder.path()))
    {
        SCOPED_TRACE (c.name);
        const auto out = folder.file ("out " + c.name + ".wav");
        const auto run = runRenderer ({ "--midi", midi.getFullPathName(), "--out", out.getFullPathName(), "--kit",
                                        c.file.getFullPathName(), "--bit-depth", "32" });

        if (! c.loads)
        {
            EXPECT_EQ (run.exitCode, 1) << run.output;
            EXPECT_TRUE (run.output.contains (c.file.getFullPathName())) << run.output;
            EXPECT_FALSE (out.exists());
            continue;
        }

        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_EQ (onsets (readWav (out), 0).size(), c.padMarked[2] ? 1u : 2u) << "the marked pads are silent";
        EXPECT_EQ (c.padMarked[2], run.output.contains ("pad2.wav")) << run.output;
    }
}

// A megabyte of archive holding a 1 GiB 8-bit sample, which grows to 4 GiB as float: refused from
// its header, the renderer's peak no more than 100 MB above that of a run loading a small kit the
// same way.
TEST (RenderKitLoad, AnArchiveOfA1GiB8BitSampleIsRefusedWithinLittleMemory)
{
    fixtures::TempFolder folder;
    const auto small = write8BitArchive (folder.file ("small.h2drumkit"), 1);
    const auto huge = write8BitArchive (folder.file ("huge.h2drumkit"), 1024);
    EXPECT_LT (huge.getSize(), 8 * 1024 * 1024);
    const auto midi = writeMidi (folder.file ("hit.mid"), makeMidi ({ { 1, 0, 36 } }, { { 0, 120.0 } }));
    const auto peakOfChildren = [] {
        rusage children {};
        getrusage (RUSAGE_CHILDREN, &children);
        return (long) children.ru_maxrss; // kilobytes: the largest child waited for so far
    };

    setenv ("KOVALTO_MEMORY_BUDGET_MB", "2048", 1);
    const auto loads = runRenderer ({ "--midi", midi.getFullPathName(), "--out", folder.file ("small.wav").getFullPathName(),
                                      "--kit", small.getFullPathName() });
    const auto peakOfALoad = peakOfChildren();
    const auto refused = runRenderer ({ "--midi", midi.getFullPathName(), "--out", folder.file ("huge.wav").getFullPathName(),
                                        "--kit", huge.getFullPathName() });
    unsetenv ("KOVALTO_MEMORY_BUDGET_MB");

    EXPECT_EQ (loads.exitCode, 0) << loads.output;
    EXPECT_EQ (refused.exitCode, 1) << refused.output;
    EXPECT_TRUE (refused.output.contains ("4096.0 MB")) << refused.output;
    EXPECT_TRUE (refused.output.contains ("2048.0 MB")) << refused.output;
    EXPECT_LT (peakOfChildren() - peakOfALoad, 100 * 1024) << "kilobytes above a small load's peak";
}
