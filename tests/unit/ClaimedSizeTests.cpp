#include "pad/LoadedSample.h"
#include "support/AudioFileBytes.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Samples whose headers claim gigabytes: a sparse file that is as long as it claims but stores
// none of it, and a file cut short after its header. Neither may cost more memory than the
// audio it really holds.
namespace
{
    struct Outcome
    {
        int frames = -1;             // -1: refused
        long peakGrowthKiB = 0;      // the decoding process's peak resident memory above its start
    };

    // Decodes in a child process, whose peak resident memory (getrusage) starts from where the
    // fork left it, so that nothing this test program did before counts.
    Outcome decodeInAChild (const juce::File& file)
    {
        int fds[2];
        if (::pipe (fds) != 0)
            return {};

        const pid_t child = ::fork();
        if (child == 0)
        {
            ::close (fds[0]);
            rusage before {}, after {};
            ::getrusage (RUSAGE_SELF, &before);
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            const auto sample = LoadedSample::decode (file, formats);
            ::getrusage (RUSAGE_SELF, &after);
            const Outcome outcome { sample != nullptr ? sample->getNumFrames() : -1, after.ru_maxrss - before.ru_maxrss };
            [[maybe_unused]] const auto written = ::write (fds[1], &outcome, sizeof (outcome));
            ::_exit (0);
        }

        ::close (fds[1]);
        Outcome outcome { -2, 0 };
        [[maybe_unused]] const auto read = ::read (fds[0], &outcome, sizeof (outcome));
        ::close (fds[0]);
        int status = 0;
        ::waitpid (child, &status, 0);
        return outcome;
    }

    constexpr juce::uint32 twoGiB = 0x80000000u - 64;
    constexpr long allowedGrowthKiB = 100 * 1024;
}

TEST (ClaimedSize, ASampleClaimingGigabytesItDoesNotHoldCostsOnlyWhatItHolds)
{
    fixtures::TempFolder folder;

    const struct
    {
        const char* what;
        fixtures::PcmFormat format;
        bool sparse; // grown to the claimed length without storing it (refused); else cut short after 1,000 frames (read as far as it goes)
    } cases[] = {
        { "a sparse 16-bit stereo file", { 2, 44100, 16 }, true },
        { "a sparse 8-bit file (four times as large as float)", { 1, 44100, 8 }, true },
        { "a sparse 32-bit float file", { 1, 48000, 32, true }, true },
        { "a 16-bit stereo file cut short", { 2, 44100, 16 }, false },
        { "an 8-bit file cut short", { 1, 44100, 8 }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto held = fixtures::pcmBytes (c.format, 1000, false, [] (int frame, int) { return (float) (frame % 50) / 100.0f; });
        const auto file = fixtures::writeBytes (folder.file ("claims.wav"), fixtures::wavFile (c.format, held, twoGiB));

        if (c.sparse)
        {
            ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) file.getSize() - (off_t) held.getSize() + (off_t) twoGiB), 0);
            ASSERT_GT (file.getSize(), (juce::int64) twoGiB);
        }

        const auto outcome = decodeInAChild (file);
        if (c.sparse)
        {
            EXPECT_EQ (outcome.frames, -1);
        }
        else
        {
            // The frames the file's bytes could hold at most, its header counted as audio.
            EXPECT_GE (outcome.frames, 1000);
            EXPECT_LE (outcome.frames, file.getSize() / (c.format.channels * c.format.bitsPerSample / 8));
        }
        EXPECT_LT (outcome.peakGrowthKiB, allowedGrowthKiB);
    }
}
