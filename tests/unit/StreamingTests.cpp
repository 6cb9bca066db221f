#include "engine/KitSampleDecoder.h"
#include "engine/KovaltoProcessor.h"
#include "formats/StateChunk.h"
#include "pad/DiskStreamer.h"
#include "pad/PadVoice.h"
#include "pad/PitchedCopies.h"
#include "pad/StreamedFileSource.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace
{
    constexpr double hostRate = 48000.0;
    constexpr int heldFrames = 7200; // 150 ms at the host's rate
    constexpr int fileSeconds = 2;

    // Stereo, the channels apart, with content up to the top octave so that any misplaced
    // frame or kernel shows.
    juce::AudioBuffer<float> stereoSignal (double rate)
    {
        const int frames = (int) (rate * fileSeconds);
        juce::AudioBuffer<float> buffer (2, frames);
        juce::Random random (77);
        for (int i = 0; i < frames; ++i)
        {
            const double t = i / rate;
            const float decay = (float) std::exp (-1.5 * t);
            buffer.setSample (0, i, decay * (0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t)
                                             + 0.2f * (random.nextFloat() - 0.5f)));
            buffer.setSample (1, i, decay * 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 3000.0 * t));
        }
        return buffer;
    }

    struct Format
    {
        const char* name;
        std::function<juce::File (const juce::File& folder, const juce::AudioBuffer<float>&, double rate)> write;
    };

    const std::vector<Format>& formats()
    {
        static const std::vector<Format> all {
            { "wav", [] (const juce::File& f, const juce::AudioBuffer<float>& b, double r) { return fixtures::writeWav (f.getChildFile ("s.wav"), b, r, 24); } },
            { "aiff", [] (const juce::File& f, const juce::AudioBuffer<float>& b, double r) { juce::AiffAudioFormat a; return fixtures::writeAudio (a, f.getChildFile ("s.aiff"), b, r, 24); } },
            { "flac", [] (const juce::File& f, const juce::AudioBuffer<float>& b, double r) { juce::FlacAudioFormat a; return fixtures::writeAudio (a, f.getChildFile ("s.flac"), b, r, 24); } },
            { "ogg", [] (const juce::File& f, const juce::AudioBuffer<float>& b, double r) { juce::OggVorbisAudioFormat a; return fixtures::writeAudio (a, f.getChildFile ("s.ogg"), b, r, 16); } },
        };
        return all;
    }

    PadVoice::BlockSettings settingsFor (float transpose)
    {
        PadVoice::BlockSettings s;
        s.hostRate = hostRate;
        s.transposeSemitones = transpose;
        s.leftGain = s.rightGain = 1.0f;
        s.envelope.attack = 0.0f;
        return s;
    }

    // Renders a hit of `sample` to its end in blocks of `block` frames; with a streamer, lets its
    // reader fill the rings every `waitEvery` frames as a disk that keeps up would. With a pitched
    // `copy` the hit starts on it, and `leftCopyInBlockAt` tells the first frame of the block in
    // which it left it.
    juce::AudioBuffer<float> renderHit (const LoadedSample& sample, DiskStreamer* streamer, int block, float transpose,
                                        int maxFrames, int waitEvery = 2048, const PitchedCopies::Copy* copy = nullptr,
                                        int* leftCopyInBlockAt = nullptr)
    {
        PadVoice voice;
        voice.streamFrom (streamer);
        const auto settings = settingsFor (transpose);
        voice.start (sample, 1.0f, 1.0f, 0.0f, settings.envelope, (float) hostRate, 1, copy);

        juce::AudioBuffer<float> out (2, maxFrames);
        out.clear();
        int sinceWait = waitEvery;
        for (int at = 0; at < maxFrames && voice.isActive(); at += block)
        {
            if (streamer != nullptr && sinceWait >= waitEvery)
            {
                streamer->waitUntilFilled (5000);
                sinceWait = 0;
            }
            const int n = std::min (block, maxFrames - at);
            const bool onCopy = voice.copyPlayed() != nullptr;
            voice.render (out.getWritePointer (0, at), out.getWritePointer (1, at), n, settings);
            if (leftCopyInBlockAt != nullptr && onCopy && voice.copyPlayed() == nullptr)
                *leftCopyInBlockAt = at;
            sinceWait += n;
        }
        voice.silence();
        return out;
    }

    float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from = 0)
    {
        float largest = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = from; i < a.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
        return largest;
    }

    float peak (const juce::AudioBuffer<float>& a) { return a.getMagnitude (0, a.getNumSamples()); }
}

TEST (Streaming, AStreamedHitPlaysTheSameFramesAsTheSampleHeldWhole)
{
    fixtures::TempFolder folder;
    juce::AudioFormatManager manager;
    manager.registerBasicFormats();
    DiskStreamer streamer (8);
    streamer.start();
    const int maxFrames = (int) (hostRate * fileSeconds * 2) + 4096;

    for (const auto& format : formats())
        for (const double fileRate : { hostRate, 44100.0 })
        {
            const auto sub = folder.path().getChildFile (juce::String (format.name) + juce::String ((int) fileRate));
            sub.createDirectory();
            const auto file = format.write (sub, stereoSignal (fileRate), fileRate);
            const auto whole = LoadedSample::decode (file, manager, hostRate);
            ASSERT_NE (whole, nullptr) << format.name;

            // Hits from the file's start, from just before where a held part from the start ends,
            // and from past it. Each held part is made for its hit's start, as a load makes it, so
            // the stream takes over a held part's length into every hit. The held part is cut
            // from the sample decoded whole (streaming switched on for a kit held already), or
            // the only part decoded (a load with streaming on).
            for (const int offset : { 0, (int) (fileRate * heldFrames / hostRate) - 30, (int) fileRate / 2 })
                for (const bool decodedAlone : { false, true })
                {
                    whole->startFrame = offset;
                    const auto cut = LoadedSample::streamedCopy (*whole, heldFrames);
                    ASSERT_NE (cut, nullptr);
                    const auto streamed = decodedAlone ? LoadedSample::decode (file, manager, hostRate, { 1.0, heldFrames / hostRate, offset, 0 }) : cut;
                    ASSERT_NE (streamed, nullptr);
                    ASSERT_TRUE (streamed->isStreamed());
                    EXPECT_LT (streamed->getNumFrames(), heldFrames + 200);
                    EXPECT_EQ (streamed->heldFrom, cut->heldFrom);
                    streamed->startFrame = offset;

                    for (const float transpose : { 0.0f, 3.5f, -7.0f })
                        for (const int block : { 1, 64, 4096 })
                        {
                            SCOPED_TRACE (testing::Message() << format.name << " at " << fileRate << " Hz, offset " << offset
                                                             << (decodedAlone ? ", held part decoded alone, " : ", held part cut, ")
                                                             << transpose << " semitones, blocks of " << block);
                            const auto before = streamer.underruns();
                            const auto expected = renderHit (*whole, nullptr, block, transpose, maxFrames);
                            const auto got = renderHit (*streamed, &streamer, block, transpose, maxFrames);
                            ASSERT_GT (peak (expected), 0.1f);
                            EXPECT_LE (largestDifference (expected, got), 1.0e-6f);
                            EXPECT_EQ (streamer.underruns(), before);
                        }
                }
        }
}

// At a pad's settled pitch a hit plays the pitched copy of a streamed sample's held part, and
// before it reaches the copy's end, where the copy lacks what follows the held part, goes on
// from the same place in the stream through the interpolator. Against a hit that read the
// interpolator all along it stays as close as a copy and the interpolator are anywhere, across
// the switch and after it, so the switch is not heard. A hit that starts past the file's start
// gets no copy: the copy lacks what precedes its held part too.
TEST (Streaming, AHitLeavesTheCopyOfItsHeldPartForTheStreamUnheard)
{
    fixtures::TempFolder folder;
    juce::AudioFormatManager manager;
    manager.registerBasicFormats();
    DiskStreamer streamer (4);
    streamer.start();
    constexpr int frames = 40000;

    for (const double fileRate : { hostRate, 44100.0 })
        for (const float pitch : { 3.7f, 12.0f, 24.0f, -12.0f, -24.0f })
        {
            // Tones over the band where both ways of reading pass every one flat: below 0.8 of
            // the host's Nyquist frequency once pitched and well below the file's.
            const double top = std::min (0.8 * hostRate / 2.0 / std::max (1.0, std::pow (2.0, pitch / 12.0)), 0.55 * fileRate / 2.0);
            const auto tones = fixtures::makeBuffer (2, (int) fileRate * fileSeconds, [&] (int i) {
                float v = 0.0f;
                for (const double fraction : { 0.02, 0.15, 0.57, 1.0 })
                    v += 0.12f * (float) std::sin (juce::MathConstants<double>::twoPi * fraction * top * i / fileRate);
                return v;
            });
            const auto name = "tones" + juce::String ((int) fileRate) + "_" + juce::String (pitch) + ".wav";
            const auto file = fixtures::writeWav (folder.file (name), tones, fileRate, 24);

            const auto streamed = LoadedSample::decode (file, manager, hostRate, { 1.0, heldFrames / hostRate, 0, 0 });
            ASSERT_TRUE (streamed != nullptr && streamed->isStreamed());
            SampleSet::Ptr set (new SampleSet());
            set->layers.add (new SampleLayer (0.0f, 1.0f))->samples.add (streamed);
            constexpr std::int64_t plentyOfMemory = std::int64_t (1) << 40;
            const auto copies = PitchedCopies::make (*set, 1, pitch, hostRate, nullptr, plentyOfMemory);
            ASSERT_NE (copies, nullptr);
            const auto* copy = copies->find (streamed.get());
            ASSERT_NE (copy, nullptr);
            const int copyFrames = copy->end - (int) copy->start;
            // Each way meets the sample's start its own way: compared past its first frames, 256
            // of the output's and of the sample's own.
            const int pastTheStart = (int) std::ceil (256.0 * std::max (1.0, 1.0 / copy->step));

            for (const int block : { 64, 4096 })
            {
                SCOPED_TRACE (testing::Message() << fileRate << " Hz file, " << pitch << " semitones, blocks of " << block);
                const auto before = streamer.underruns();
                int leftAt = -1;
                const auto interpolated = renderHit (*streamed, &streamer, block, pitch, frames);
                const auto interpolatedUnderruns = streamer.underruns() - before;
                const auto switched = renderHit (*streamed, &streamer, block, pitch, frames, 2048, copy, &leftAt);
                EXPECT_GT (leftAt, copyFrames - block) << "left the copy a block or more before its end";
                EXPECT_LE (leftAt, copyFrames);
                const float loudest = peak (interpolated);
                ASSERT_GT (loudest, 0.2f);
                const double apart = juce::Decibels::gainToDecibels (largestDifference (interpolated, switched, pastTheStart) / loudest, -200.0f);
                EXPECT_LT (apart, -60.0);
                EXPECT_EQ (streamer.underruns() - before, 2 * interpolatedUnderruns) << "the copy changes what the stream must deliver";
            }

            const auto fromLater = LoadedSample::decode (file, manager, hostRate, { 1.0, heldFrames / hostRate, 4000, 0 });
            ASSERT_TRUE (fromLater != nullptr && fromLater->isStreamed());
            fromLater->startFrame = 4000;
            SampleSet::Ptr laterSet (new SampleSet());
            laterSet->layers.add (new SampleLayer (0.0f, 1.0f))->samples.add (fromLater);
            EXPECT_EQ (PitchedCopies::make (*laterSet, 2, pitch, hostRate, nullptr, plentyOfMemory), nullptr);
        }
}

// A load with streaming on decodes (and converts) only the held parts, and the memory budget
// counts those: a kit far larger than the budget loads when its held parts fit.
TEST (Streaming, ALoadThatStreamsDecodesAndCountsOnlyTheHeldParts)
{
    fixtures::TempFolder folder;
    auto manager = std::make_shared<juce::AudioFormatManager>();
    manager->registerBasicFormats();

    std::vector<KitSampleSource> sources;
    for (const double fileRate : { 44100.0, 48000.0, 96000.0 })
    {
        KitSampleSource source;
        source.path = fixtures::writeWav (folder.file ("long" + juce::String ((int) fileRate) + ".wav"), stereoSignal (fileRate), fileRate, 24);
        sources.push_back (source);
    }
    constexpr std::int64_t heldBytes = 2 * (heldFrames + LoadedSample::streamOverlap) * sizeof (float);
    constexpr std::int64_t wholeBytes = 2 * (std::int64_t) hostRate * fileSeconds * sizeof (float);

    for (const bool stream : { false, true })
    {
        SCOPED_TRACE (stream ? "streaming" : "held whole");
        KitSampleDecoder::Options options;
        options.rate = hostRate;
        options.budgetBytes = 3 * (wholeBytes / 2); // all three held parts, half of one sample held whole
        options.streamLongerThanSeconds = stream ? 1.0 : 0.0;
        const auto decoded = KitSampleDecoder::decodeKit (sources, manager, options);

        if (! stream)
        {
            EXPECT_TRUE (decoded.refusal.isNotEmpty());
            continue;
        }
        ASSERT_TRUE (decoded.refusal.isEmpty()) << decoded.refusal;
        ASSERT_EQ (decoded.results.size(), sources.size());
        std::vector<SampleSet::Ptr> sets;
        for (const auto& result : decoded.results)
        {
            ASSERT_NE (result.set, nullptr);
            const auto& sample = *result.set->layers[0]->samples[0];
            EXPECT_TRUE (sample.isStreamed());
            EXPECT_EQ (sample.sampleRate, hostRate);
            EXPECT_EQ (sample.totalFrames(), (int) hostRate * fileSeconds);
            sets.push_back (result.set);
        }
        EXPECT_EQ (KitSampleDecoder::bytesHeldBy (sets), 3 * heldBytes);
    }
}

// A choke whose fade outlasts a ring of frames keeps reading the file as it fades.
TEST (Streaming, ALongFadeOfAStreamedHitPlaysTheSameFramesAsTheHeldHit)
{
    fixtures::TempFolder folder;
    juce::AudioFormatManager manager;
    manager.registerBasicFormats();
    DiskStreamer streamer (2);
    streamer.start();

    const auto file = fixtures::writeWav (folder.file ("long.wav"), stereoSignal (hostRate), hostRate, 24);
    const auto whole = LoadedSample::decode (file, manager, hostRate);
    ASSERT_NE (whole, nullptr);
    const auto streamed = LoadedSample::streamedCopy (*whole, heldFrames);
    ASSERT_NE (streamed, nullptr);

    constexpr int block = 512, fadeStart = 4096;
    const int fadeFrames = (int) (hostRate * 0.8), total = fadeStart + fadeFrames + block;

    auto render = [&] (const LoadedSample& sample, DiskStreamer* reader) {
        PadVoice voice;
        voice.streamFrom (reader);
        const auto settings = settingsFor (0.0f);
        voice.start (sample, 1.0f, 1.0f, 0.0f, settings.envelope, (float) hostRate, 1);
        juce::AudioBuffer<float> out (2, total);
        out.clear();
        for (int at = 0; at < total && voice.isActive(); at += block)
        {
            if (reader != nullptr)
                reader->waitUntilFilled (5000);
            if (at == fadeStart)
                voice.fadeOut (fadeFrames);
            voice.render (out.getWritePointer (0, at), out.getWritePointer (1, at), std::min (block, total - at), settings);
        }
        voice.silence();
        return out;
    };

    const auto expected = render (*whole, nullptr);
    const auto got = render (*streamed, &streamer);
    EXPECT_GT (expected.getMagnitude (fadeStart + fadeFrames / 2, block), 0.01f) << "the fade still sounds halfway";
    EXPECT_LE (largestDifference (expected, got), 1.0e-6f);
    EXPECT_EQ (streamer.underruns(), 0);
}

namespace
{
    // A disk that answers late until told to keep up.
    class LateSource : public StreamSource
    {
    public:
        LateSource (std::unique_ptr<StreamSource> inner, std::atomic<bool>& late) : file (std::move (inner)), slow (late) {}

        int read (float* left, float* right, int frames) override
        {
            if (slow.load())
                std::this_thread::sleep_for (std::chrono::milliseconds (200));
            return file->read (left, right, frames);
        }

    private:
        std::unique_ptr<StreamSource> file;
        std::atomic<bool>& slow;
    };

    // The largest step between neighbouring frames: a cut to silence shows as a step the
    // signal itself never makes.
    float largestStep (const juce::AudioBuffer<float>& a)
    {
        float largest = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 1; i < a.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (a.getSample (c, i) - a.getSample (c, i - 1)));
        return largest;
    }
}

TEST (Streaming, AReaderThatFallsBehindFadesTheHitOutAndCountsItThenNewHitsPlayWhole)
{
    fixtures::TempFolder folder;
    juce::AudioFormatManager manager;
    manager.registerBasicFormats();
    std::atomic<bool> late { true };
    DiskStreamer streamer (4, [&late] (const LoadedSample& sample, std::int64_t from, OpenSampleFiles& files) -> std::unique_ptr<StreamSource> {
        auto file = StreamedFileSource::open (sample, from, files);
        return file == nullptr ? nullptr : std::make_unique<LateSource> (std::move (file), late);
    });
    streamer.start();

    // A plain tone: its own largest step between frames is small and known.
    const auto tone = fixtures::makeBuffer (2, (int) hostRate * fileSeconds, [] (int i) {
        return 0.8f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 200.0 * i / hostRate);
    });
    const auto whole = LoadedSample::decode (fixtures::writeWav (folder.file ("tone.wav"), tone, hostRate, 32), manager, hostRate);
    ASSERT_NE (whole, nullptr);
    const auto streamed = LoadedSample::streamedCopy (*whole, heldFrames);
    ASSERT_NE (streamed, nullptr);
    const float toneStep = largestStep (tone);

    for (const int block : { 1, 64, 4096 })
    {
        SCOPED_TRACE (testing::Message() << "blocks of " << block);
        const auto before = streamer.underruns();
        // Rendered as fast as the test runs, never waiting for the reader.
        const auto out = renderHit (*streamed, &streamer, block, 0.0f, (int) hostRate * fileSeconds, 1 << 30);
        EXPECT_EQ (streamer.underruns(), before + 1);

        // It ends within the held part and a fade, smoothly, and stays silent.
        int last = out.getNumSamples() - 1;
        while (last > 0 && out.getSample (0, last) == 0.0f && out.getSample (1, last) == 0.0f)
            --last;
        EXPECT_GT (last, heldFrames / 2);
        EXPECT_LT (last, heldFrames + StreamRing::capacity + 2 * PadVoice::underrunFadeFrames);
        EXPECT_LE (largestStep (out), toneStep * 1.5f) << "clicked";
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (c, i)));
    }

    // Caught up: a new hit plays whole.
    late = false;
    streamer.waitUntilFilled (10000);
    const auto before = streamer.underruns();
    const auto expected = renderHit (*whole, nullptr, 64, 0.0f, (int) hostRate * fileSeconds + 4096);
    const auto got = renderHit (*streamed, &streamer, 64, 0.0f, (int) hostRate * fileSeconds + 4096);
    EXPECT_LE (largestDifference (expected, got), 1.0e-6f);
    EXPECT_EQ (streamer.underruns(), before);
}

TEST (Streaming, AHitOfAFileDeletedOrChangedSinceTheLoadFadesOutWhereTheHeldPartEnds)
{
    fixtures::TempFolder folder;
    juce::AudioFormatManager manager;
    manager.registerBasicFormats();
    DiskStreamer streamer (4);
    streamer.start();
    const auto tone = fixtures::makeBuffer (2, (int) hostRate * fileSeconds, [] (int i) {
        return 0.8f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 200.0 * i / hostRate);
    });

    for (const bool deleted : { true, false })
    {
        SCOPED_TRACE (deleted ? "deleted" : "changed");
        const auto file = fixtures::writeWav (folder.file ("tone.wav"), tone, hostRate, 24);
        const auto whole = LoadedSample::decode (file, manager, hostRate);
        ASSERT_NE (whole, nullptr);
        const auto streamed = LoadedSample::streamedCopy (*whole, heldFrames);
        ASSERT_NE (streamed, nullptr);

        if (deleted)
            ASSERT_TRUE (file.deleteFile());
        else
            fixtures::writeWav (file, fixtures::constant (1, 1000, 0.5f), 44100.0, 16);

        const auto before = streamer.underruns();
        const auto out = renderHit (*streamed, &streamer, 256, 0.0f, (int) hostRate * fileSeconds);
        EXPECT_EQ (streamer.underruns(), before + 1);
        int last = out.getNumSamples() - 1;
        while (last > 0 && out.getSample (0, last) == 0.0f)
            --last;
        EXPECT_LT (last, heldFrames + PadVoice::underrunFadeFrames + 256);
        EXPECT_LE (largestStep (out), largestStep (tone) * 1.5f) << "clicked";
    }
}

namespace
{
    struct StreamingRig
    {
        KovaltoProcessor processor { KovaltoProcessor::StartingKit::emptyPads };

        StreamingRig (bool stream, const juce::File& sample)
        {
            processor.streamSamples = stream;
            processor.setNumPads (1);
            processor.setNonRealtime (true); // rendered as fast as the test runs, as a bounce is
            processor.prepareToPlay (hostRate, 512);
            processor.loadSampleIntoPad (0, sample);
            processor.pads[0].midiNote = 36;
            processor.pads[0].pitch = 2.0f;
            // A detune of each hit's own: held whole or streamed, a hit reads its sample
            // through the interpolator (a sample held whole has a pitched copy for hits at the
            // pad's pitch alone, which a streamed one has not).
            processor.pads[0].randomPitch = 3.0f;
        }

        // Two hits, the second while the first still streams; the main pair.
        juce::AudioBuffer<float> play (double rate, int blockSize)
        {
            processor.releaseResources();
            processor.prepareToPlay (rate, blockSize);
            const int frames = (int) rate * 3;
            juce::AudioBuffer<float> out (2, frames), block (14, blockSize);
            juce::MidiBuffer midi;
            for (int at = 0; at < frames; at += blockSize)
            {
                midi.clear();
                for (const int hit : { 0, (int) rate / 2 })
                    if (hit >= at && hit < at + blockSize)
                        midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), hit - at);
                processor.processBlock (block, midi);
                const int n = std::min (blockSize, frames - at);
                for (int c = 0; c < 2; ++c)
                    out.copyFrom (c, at, block, c, 0, n);
            }
            return out;
        }

        bool streams() const
        {
            const auto sample = processor.pads[0].getDisplaySample();
            return sample != nullptr && sample->isStreamed();
        }
    };
}

// Through the plug-in: the stored setting streams the long sample, at the first rate and after
// the host changes it, and the two sound the same.
TEST (Streaming, ThePluginPlaysAStreamedKitAsTheSameKitHeldWholeAtEveryRate)
{
    fixtures::TempFolder folder;
    const auto file = fixtures::writeWav (folder.file ("long.wav"), stereoSignal (44100.0), 44100.0, 24);
    StreamingRig whole (false, file), streamed (true, file);
    EXPECT_FALSE (whole.streams());
    EXPECT_TRUE (streamed.streams());

    for (const double rate : { 48000.0, 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const auto expected = whole.play (rate, 480);
        const auto got = streamed.play (rate, 480);
        EXPECT_TRUE (streamed.streams());
        EXPECT_EQ (streamed.processor.pads[0].getDisplaySample()->sampleRate, rate);
        EXPECT_GT (peak (expected), 0.1f);
        EXPECT_LE (largestDifference (expected, got), 1.0e-6f);
    }
    EXPECT_EQ (streamed.processor.streamUnderruns(), 0u);
}

TEST (Streaming, TheChoiceIsStoredAndAStateFromBeforeItHoldsEverySampleWhole)
{
    for (const bool stream : { true, false })
    {
        KovaltoProcessor saved { KovaltoProcessor::StartingKit::emptyPads };
        saved.streamSamples = stream;
        juce::MemoryBlock state;
        saved.getStateInformation (state);

        KovaltoProcessor restored { KovaltoProcessor::StartingKit::emptyPads };
        restored.streamSamples = ! stream;
        restored.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (restored.streamSamples.load(), stream);
    }

    // Without the setting: as every earlier version played it.
    KovaltoProcessor older { KovaltoProcessor::StartingKit::emptyPads };
    juce::MemoryBlock state;
    older.getStateInformation (state);
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    xml->removeAttribute ("streamSamples");
    juce::MemoryBlock withoutIt;
    juce::AudioProcessor::copyXmlToBinary (*xml, withoutIt);
    KovaltoProcessor restored { KovaltoProcessor::StartingKit::emptyPads };
    restored.streamSamples = true;
    restored.setStateInformation (withoutIt.getData(), (int) withoutIt.getSize());
    EXPECT_FALSE (restored.streamSamples.load());
}

// A restored state's choice holds from the restore on, not from the host's next prepare: its
// long samples are held whole (decoded again) or streamed at once.
TEST (Streaming, TheChoiceOfARestoredStateTakesEffectAtOnce)
{
    fixtures::TempFolder folder;
    const auto file = fixtures::writeWav (folder.file ("long.wav"), stereoSignal (44100.0), 44100.0, 24);
    StreamingRig rig (true, file);
    ASSERT_TRUE (rig.streams());

    for (const bool stream : { false, true, false })
    {
        SCOPED_TRACE (stream ? "streaming" : "held whole");
        auto kit = rig.processor.describeKit();
        kit.master.streamSamples = stream;
        juce::MemoryBlock state;
        StateChunk::write (kit, state, {});
        rig.processor.setStateInformation (state.getData(), (int) state.getSize());

        EXPECT_EQ (rig.processor.streamSamples.load(), stream);
        EXPECT_EQ (rig.streams(), stream);
        const auto sample = rig.processor.pads[0].getDisplaySample();
        ASSERT_NE (sample, nullptr);
        EXPECT_EQ (sample->sampleRate, hostRate);
        EXPECT_NEAR (sample->totalFrames(), hostRate * fileSeconds, 2.0);
        EXPECT_FALSE (rig.processor.pads[0].sampleMissing.load());
    }
}

TEST (Streaming, APadWhoseStreamedFileWentAwayIsMarkedMissingAndItsHitsFade)
{
    fixtures::TempFolder folder;
    const auto file = fixtures::writeWav (folder.file ("long.wav"), stereoSignal (hostRate), hostRate, 24);
    StreamingRig rig (true, file);
    ASSERT_TRUE (rig.streams());
    ASSERT_FALSE (rig.processor.pads[0].sampleMissing.load());

    ASSERT_TRUE (file.deleteFile());
    const auto out = rig.play (hostRate, 256);
    EXPECT_TRUE (rig.processor.pads[0].sampleMissing.load());
    EXPECT_EQ (rig.processor.streamUnderruns(), 2u) << "both hits";
    EXPECT_GT (peak (out), 0.1f) << "the held part plays";
    EXPECT_EQ (out.getMagnitude (0, 2 * heldFrames, (int) hostRate / 2 - 2 * heldFrames), 0.0f) << "then fades";
}

namespace
{
    // A file on a dead network mount: its read returns only when the test lets it.
    struct StuckRead
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool inside = false, released = false;
    };

    class StuckSource : public StreamSource
    {
    public:
        explicit StuckSource (StuckRead& r) : stuck (r) {}

        int read (float*, float*, int) override
        {
            std::unique_lock<std::mutex> lock (stuck.mutex);
            stuck.inside = true;
            stuck.changed.notify_all();
            stuck.changed.wait (lock, [this] { return stuck.released; });
            return -1;
        }

    private:
        StuckRead& stuck;
    };
}

// Closing the plug-in stops its reader; one stuck in a read that never returns is neither waited
// for beyond the limit nor killed (a killed thread takes the host down with it).
TEST (Streaming, AReaderStuckInAReadIsNotWaitedForWhenTheStreamerStops)
{
    fixtures::TempFolder folder;
    juce::AudioFormatManager manager;
    manager.registerBasicFormats();
    const auto whole = LoadedSample::decode (fixtures::writeWav (folder.file ("tone.wav"), stereoSignal (hostRate), hostRate, 24),
                                             manager, hostRate);
    ASSERT_NE (whole, nullptr);
    const auto streamed = LoadedSample::streamedCopy (*whole, heldFrames);
    ASSERT_NE (streamed, nullptr);

    StuckRead stuck;
    DiskStreamer streamer (2, [&stuck] (const LoadedSample&, std::int64_t, OpenSampleFiles&) -> std::unique_ptr<StreamSource> {
        return std::make_unique<StuckSource> (stuck);
    });
    streamer.start();
    const int id = streamer.claim (*streamed, heldFrames);
    ASSERT_GE (id, 0);
    {
        std::unique_lock<std::mutex> lock (stuck.mutex);
        ASSERT_TRUE (stuck.changed.wait_for (lock, std::chrono::seconds (10), [&] { return stuck.inside; }));
    }

    const auto stopping = std::chrono::steady_clock::now();
    EXPECT_FALSE (streamer.stopWithin (300));
    EXPECT_LT (std::chrono::duration<double> (std::chrono::steady_clock::now() - stopping).count(), 2.0);

    {
        const std::lock_guard<std::mutex> lock (stuck.mutex);
        stuck.released = true;
        stuck.changed.notify_all();
    }
    EXPECT_TRUE (streamer.stopWithin (10000)) << "the reader went on once its read returned";
    streamer.release (id);
}
