/*
 * Writes a kit text and generated samples to a temporary folder, loads them into a processor and
 * reads gains, times and pitches back from the rendered audio. A Rig carries that path: samples
 * first, then load, then play. Constant samples make an output value equal to a gain, while ramps
 * make it show a read position or speed. The SFZ test walks a table of kit texts with their check
 * functions and compares each kit after a state save; the Hydrogen test builds its XML from small
 * helpers and measures pan, layer choice and detuning.
 */
#include "engine/KovaltoProcessor.h"
#include "support/EngineHarness.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// Kits imported from SFZ and Hydrogen sound as their own players play them: small kits of one
// opcode or setting each, with generated samples, played through the processor and measured on
// its main pair.
namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    // A 0.5 sample therefore reaches 0.5 * 0.7071 = 0.3536 on the left. The SFZ expectations carry
    // this factor; the Hydrogen ones do not, since those kits must play at the sample's own level.
    const float centrePan = std::sqrt (0.5f); // a pad's constant-power pan at the centre

    using Events = std::vector<std::pair<int, juce::MidiMessage>>;

    juce::MidiMessage on (int note, int velocity = 127) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity); }
    juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note); }

    float decibels (float gain) { return juce::Decibels::gainToDecibels (gain, -200.0f); }

    // The folder is declared before the processor, so it is destroyed after it. The processor
    // keeps its state between renders: a hit still ringing at the end of one play goes on in the
    // next.
    struct Rig
    {
        fixtures::TempFolder folder;
        KovaltoProcessor processor;

        // The default 96000 frames last 2 s, longer than the envelope and choke renders, so a
        // level that falls there comes from the engine and not from the sample running out.
        void constant (const char* name, float level, int frames = 96000)
        {
            fixtures::writeWav (folder.file (name), fixtures::constant (1, frames, level), rate, 32);
        }

        // Frame i holds i / frames: a read position shows in the value.
        void ramp (const char* name, int frames)
        {
            fixtures::writeWav (folder.file (name), fixtures::makeBuffer (1, frames, [frames] (int i) { return (float) i / (float) frames; }), rate, 32);
        }

        bool load (const char* kitName, const juce::String& text)
        {
            // The kit lies beside the samples, so bare names such as c.wav resolve. A failed load
            // is recorded without ending the test, and the result lets the caller skip the case or
            // assert.
            const auto kit = folder.file (kitName);
            kit.replaceWithText (text);
            juce::StringArray messages;
            const bool loaded = processor.loadKit (kit, nullptr, &messages);
            EXPECT_TRUE (loaded) << messages.joinIntoString ("\n");
            processor.setRateAndBufferSizeDetails (rate, blockSize);
            processor.prepareToPlay (rate, blockSize);
            return loaded;
        }

        // The main pair over `frames` frames, with each event at its frame.
        juce::AudioBuffer<float> play (int frames, const Events& events)
        {
            return harness::renderMainPair (processor, frames, blockSize, harness::midi (events));
        }

        // One hit per entry, each `spacing` frames after the last; each hit's peak on the left.
        std::vector<float> hitLevels (int note, const std::vector<int>& velocities, int spacing = 4800)
        {
            // A sample must end before the next hit, or its tail adds to that hit's peak. With the
            // default spacing the peak covers 2400 frames, the whole of short.wav.
            Events events;
            for (size_t i = 0; i < velocities.size(); ++i)
                events.push_back ({ (int) i * spacing, on (note, velocities[i]) });
            const auto out = play ((int) velocities.size() * spacing, events);

            std::vector<float> levels;
            for (size_t i = 0; i < velocities.size(); ++i)
                levels.push_back (out.getMagnitude (0, (int) i * spacing, spacing / 2));
            return levels;
        }
    };

    float peak (const juce::AudioBuffer<float>& b, int from, int frames) { return b.getMagnitude (0, from, frames); }

    // The read rate of a hit of a ramp sample of `rampFrames` frames, between two frames of the hit.
    float readRate (const juce::AudioBuffer<float>& b, int hitStart, float gain, int rampFrames = 4000)
    {
        // The first 1000 frames are skipped to stay clear of the onset. At normal speed the ramp
        // rises 2000 / 4000 = 0.5 between the two readings, and 0.5 * 4000 / 2000 = 1. Frame 3000
        // must still fall inside the sample, which holds for rates below 4000 / 3000 = 1.33.
        const int a = hitStart + 1000, z = hitStart + 3000;
        return (b.getSample (0, z) - b.getSample (0, a)) / gain * (float) rampFrames / (float) (z - a);
    }
}

TEST (KitPlayerFidelity, SfzKitsPlayAsTheFormatDocumentsThem)
{
    const float full = 0.5f * centrePan; // a 0.5 sample at full level through a centred pad

    struct Case
    {
        const char* what;
        juce::String sfz;
        std::function<void (Rig&)> check;
    };

    // Velocity cases: levels of hits at 20, 64, 100, 127 against the gain the curve gives.
    auto velocityCase = [full] (std::function<float (float)> gain) {
        // Copies full and gain, because the check runs from the table after this lambda has
        // returned. The tolerance is 0.2 % of full level whatever the velocity: at 64 the squared
        // curve gives 0.254, so 0.252 to 0.256 passes.
        return [full, gain] (Rig& rig) {
            const std::vector<int> velocities { 20, 64, 100, 127 };
            const auto levels = rig.hitLevels (36, velocities);
            for (size_t i = 0; i < velocities.size(); ++i)
                EXPECT_NEAR (levels[i], full * gain ((float) velocities[i] / 127.0f), 0.002f * full) << "velocity " << velocities[i];
        };
    };

    // At velocity 64, v * v is 0.254, so the amp_veltrack settings expect 0.254 by default, 0.627
    // at 50, 1 at 0 and 0.746 at -100.
    const Case cases[] = {
        { "the default curve: velocity squared (-32.1 dB at 20, -11.9 at 64, -4.2 at 100)",
          "<region> key=36 sample=short.wav loop_mode=one_shot",
          velocityCase ([] (float v) { return v * v; }) },
        { "amp_veltrack=50: half the way to velocity squared",
          "<region> key=36 sample=short.wav loop_mode=one_shot amp_veltrack=50",
          velocityCase ([] (float v) { return 0.5f + 0.5f * v * v; }) },
        { "amp_veltrack=0: every hit at full level",
          "<region> key=36 sample=short.wav loop_mode=one_shot amp_veltrack=0",
          velocityCase ([] (float) { return 1.0f; }) },
        { "amp_veltrack=-100: the curve inverted, soft hits loudest",
          "<region> key=36 sample=short.wav loop_mode=one_shot amp_veltrack=-100",
          velocityCase ([] (float v) { return 1.0f - v * v; }) },

        { "amp_velcurve_63=1 on a soft layer: full level at 63, joined to 0 at 0; the hard layer velocity squared",
          "<region> key=36 sample=short.wav loop_mode=one_shot hivel=63 amp_velcurve_63=1\n"
          "<region> key=36 sample=short.wav loop_mode=one_shot lovel=64",
          [full] (Rig& rig) {
              // 63 and 64 sit on either side of the layer split. The soft layer's curve is a
              // straight line up to its point at 63, so 20 gives 20 / 63 = 0.317; one step above
              // the split, 64 drops to the hard layer's 0.254.
              const std::vector<int> velocities { 20, 63, 64, 127 };
              const auto levels = rig.hitLevels (36, velocities);
              const float expected[] = { 20.0f / 63.0f, 1.0f, (64.0f / 127.0f) * (64.0f / 127.0f), 1.0f };
              for (size_t i = 0; i < velocities.size(); ++i)
                  EXPECT_NEAR (levels[i], full * expected[i], 0.002f * full) << "velocity " << velocities[i];
          } },

        { "ampeg_release=0.3: 30 dB down 0.2 s after the note-off, silent by 0.35 s",
          "<region> key=36 sample=c.wav ampeg_release=0.3",
          [full] (Rig& rig) {
              // The note-off at 4800 starts a release of 14400 frames. The reading 50 ms in must
              // still be above -30 dB, which tells a release from an abrupt cut, and from 0.35 s
              // on the output must be exactly zero, so a faint tail that never ends would fail.
              const auto out = rig.play (48000, { { 0, on (36) }, { 4800, off (36) } });
              EXPECT_NEAR (peak (out, 4000, 500), full, 1.0e-4f) << "held until the note-off";
              EXPECT_LE (decibels (peak (out, 4800 + 9600, 100) / full), -30.0f);
              EXPECT_GT (decibels (peak (out, 4800 + 2400, 100) / full), -30.0f) << "not cut short";
              EXPECT_EQ (peak (out, 4800 + 16800, 4800), 0.0f);
          } },
        { "ampeg_decay=0.2 ampeg_sustain=0: 10 dB down after 50 ms, falling fastest at first",
          "<region> key=36 sample=c.wav loop_mode=one_shot ampeg_decay=0.2 ampeg_sustain=0",
          [full] (Rig& rig) {
              const auto out = rig.play (19200, { { 0, on (36) } });
              // Single frames at 25, 50 and 100 ms sample the curve. A straight fall would lose
              // the same amount in both 25 ms stretches and fail the comparison; a sudden cut
              // would fail at 100 ms, where the hit must still sound.
              const float at25ms = peak (out, 1200, 1), at50ms = peak (out, 2400, 1), at100ms = peak (out, 4800, 1);
              EXPECT_LE (decibels (at50ms / full), -10.0f);
              EXPECT_GT (full - at25ms, at25ms - at50ms) << "falls more in its first 25 ms than in the next";
              EXPECT_GT (at100ms, 0.0f);
              EXPECT_EQ (peak (out, 9700, 9500), 0.0f) << "silent after its 0.2 s";
          } },
        { "ampeg_delay and ampeg_hold: silent for the delay, at full level through the hold",
          "<region> key=36 sample=c.wav loop_mode=one_shot ampeg_delay=0.01 ampeg_hold=0.05 ampeg_decay=0.1 ampeg_sustain=0",
          [full] (Rig& rig) {
              // The delay ends at frame 480 and the hold at 480 + 2400 = 2880, so 600 and 2830
              // both lie inside the hold. Frame 4080 is a quarter of the way into the 4800-frame
              // decay, where a straight fall would still be at 0.75.
              const auto out = rig.play (9600, { { 0, on (36) } });
              EXPECT_EQ (peak (out, 0, 470), 0.0f);
              EXPECT_NEAR (peak (out, 600, 1), full, 1.0e-4f);
              EXPECT_NEAR (peak (out, 480 + 2350, 1), full, 1.0e-4f) << "held";
              EXPECT_LT (peak (out, 480 + 2400 + 1200, 1), 0.5f * full) << "decaying after the hold";
          } },

        { "off_by with off_mode=fast (the default): 40 dB down 10 ms after the choke, whatever the release",
          "<group> group=1 off_by=2 ampeg_release=1 <region> key=46 sample=c.wav loop_mode=one_shot\n"
          "<group> group=2 <region> key=42 sample=silent.wav loop_mode=one_shot",
          [full] (Rig& rig) {
              // The choking note plays a silent sample, so what remains on the output belongs to
              // the choked hit alone. The 1 s release would last 48000 frames; a 40 dB drop within
              // 480 has to come from the choke's own fade.
              const auto out = rig.play (14400, { { 0, on (46) }, { 4800, on (42) } });
              EXPECT_NEAR (peak (out, 4700, 100), full, 1.0e-4f);
              EXPECT_LE (decibels (peak (out, 4800 + 480, 4800) / full), -40.0f);

              // A hit from the window chokes the same way.
              rig.play (4800, { { 0, on (46) } });
              // hitPad takes a pad index, so the note is looked up first. The hit is made between
              // two renders and must act at the start of the next one, which is why the 10 ms
              // count from frame 0 and no events are passed.
              const int closedHat = rig.processor.findPadForNote (42, rig.processor.getNumPads());
              rig.processor.hitPad (closedHat, 1.0f);
              const auto afterWindowHit = rig.play (4800, {});
              EXPECT_LE (decibels (peak (afterWindowHit, 480, 4000) / full), -40.0f);
          } },
        { "off_mode=normal: a choked hit plays its release",
          "<group> group=1 off_by=2 off_mode=normal ampeg_release=0.3 <region> key=46 sample=c.wav loop_mode=one_shot\n"
          "<group> group=2 <region> key=42 sample=silent.wav loop_mode=one_shot",
          [full] (Rig& rig) {
              // The choke hands over to the 0.3 s release: 10 ms on, the hit must be within 3 dB
              // of full level, where the fast mode is already 40 dB down. The later points match
              // the note-off release case, counted from the choke.
              const auto out = rig.play (48000, { { 0, on (46) }, { 4800, on (42) } });
              EXPECT_GT (decibels (peak (out, 4800 + 480, 1) / full), -3.0f) << "still ringing 10 ms on";
              EXPECT_LE (decibels (peak (out, 4800 + 9600, 1) / full), -30.0f);
              EXPECT_EQ (peak (out, 4800 + 16800, 4800), 0.0f);
          } },
        { "off_mode=time off_time=0.1: a choked hit fades over 0.1 s",
          "<group> group=1 off_by=2 off_mode=time off_time=0.1 ampeg_release=1 <region> key=46 sample=c.wav loop_mode=one_shot\n"
          "<group> group=2 <region> key=42 sample=silent.wav loop_mode=one_shot",
          [full] (Rig& rig) {
              // The fade is linear in gain and 4800 frames long, so 2400 frames after the choke
              // the gain is 0.5, about -6 dB.
              const auto out = rig.play (19200, { { 0, on (46) }, { 4800, on (42) } });
              EXPECT_NEAR (peak (out, 4800 + 2400, 1) / full, 0.5f, 0.01f) << "half way down half way through";
              EXPECT_EQ (peak (out, 4800 + 4850, 4800), 0.0f);
          } },

        { "seq_length=3 with one position: every third hit sounds",
          "<group> seq_length=3 <region> key=36 sample=short.wav loop_mode=one_shot seq_position=1",
          [] (Rig& rig) {
              // Seven hits make two full rounds and the start of a third: hits 0, 3 and 6 sound.
              // The others find no region at their position and must be exactly silent, yet they
              // still advance the count.
              const auto levels = rig.hitLevels (36, { 127, 127, 127, 127, 127, 127, 127 });
              for (size_t i = 0; i < levels.size(); ++i)
                  EXPECT_EQ (levels[i] > 0.0f, i % 3 == 0) << "hit " << i;
          } },
        { "alternating soft and hard hits on six round robins: one counter for the key",
          "<group> amp_veltrack=0 seq_length=6 lovel=0 hivel=63 loop_mode=one_shot key=36\n"
          "<region> seq_position=1 sample=s1.wav <region> seq_position=2 sample=s2.wav <region> seq_position=3 sample=s3.wav\n"
          "<region> seq_position=4 sample=s4.wav <region> seq_position=5 sample=s5.wav <region> seq_position=6 sample=s6.wav\n"
          "<group> amp_veltrack=0 seq_length=6 lovel=64 hivel=127 loop_mode=one_shot key=36\n"
          "<region> seq_position=1 sample=h1.wav <region> seq_position=2 sample=h2.wav <region> seq_position=3 sample=h3.wav\n"
          "<region> seq_position=4 sample=h4.wav <region> seq_position=5 sample=h5.wav <region> seq_position=6 sample=h6.wav\n",
          [] (Rig& rig) {
              // With velocity taken out of the level, the level tells which sample played. Hit 7
              // is hard at position 2, so it plays h2 at 0.02 * 8 = 0.16 before the pan. Hit 2
              // tells the counters apart: a shared one gives s3, a counter for each layer would
              // give s2.
              std::vector<int> velocities;
              for (int i = 0; i < 14; ++i)
                  velocities.push_back (i % 2 == 0 ? 40 : 100);
              const auto levels = rig.hitLevels (36, velocities);
              for (int i = 0; i < 14; ++i)
              {
                  // Soft sample n at 0.02 n, hard at 0.02 (6 + n): hit i plays position i mod 6 + 1.
                  const int position = i % 6 + 1;
                  const float expected = 0.02f * (float) (position + (i % 2 == 0 ? 0 : 6)) * centrePan;
                  EXPECT_NEAR (levels[(size_t) i], expected, 1.0e-4f) << "hit " << i;
              }
          } },

        { "offset=24000: the hit starts a quarter of the way into the sample",
          "<region> key=36 sample=ramp.wav loop_mode=one_shot amp_veltrack=0 offset=24000",
          [] (Rig& rig) {
              // The note starts inside a block, so the offset has to count from the event. One
              // hundred frames later the ramp should show sample frame 24100, or 0.2510; the
              // 1.0e-4 tolerance is about 10 frames of this ramp.
              const auto out = rig.play (2400, { { 100, on (36) } });
              EXPECT_NEAR (out.getSample (0, 100 + 100) / centrePan, (24000.0f + 100.0f) / 96000.0f, 1.0e-4f);
          } },
        { "end=4799: the hit stops after frame 4799",
          "<region> key=36 sample=c.wav loop_mode=one_shot end=4799",
          [full] (Rig& rig) {
              // The end frame is itself played, so 4800 frames sound. The two checks meet on
              // neighbouring output frames, 4899 and 4900, and a bound that is off by one fails
              // one of them.
              const auto out = rig.play (9600, { { 100, on (36) } });
              EXPECT_NEAR (peak (out, 100 + 4799, 1), full, 1.0e-4f);
              EXPECT_EQ (peak (out, 100 + 4800, 4700), 0.0f);
          } },

        { "velocity crossfades: the soft layer fades out and the hard one in over 80..100, at equal power",
          "<group> amp_veltrack=0 loop_mode=one_shot key=36\n"
          "<region> sample=s1.wav hivel=100 xfout_lovel=80 xfout_hivel=100\n"
          "<region> sample=h1.wav lovel=80 xfin_lovel=80 xfin_hivel=100\n",
          [] (Rig& rig) {
              // Soft s1 at 0.02, hard h1 at 0.14: each hit's level is the two layers' gains at once.
              struct Hit
              {
                  int velocity;
                  float soft, hard;
              };
              // At 90, the middle of the fade, each gain is sqrt(0.5). Both samples are constant
              // and add directly, so the hit reads (0.02 + 0.14) * 0.7071 * 0.7071 = 0.08. At 80
              // and 100 one of the two layers has no gain at all.
              const Hit hits[] = { { 60, 1.0f, 0.0f }, { 80, 1.0f, 0.0f }, { 90, std::sqrt (0.5f), std::sqrt (0.5f) },
                                   { 100, 0.0f, 1.0f }, { 120, 0.0f, 1.0f } };
              std::vector<int> velocities;
              for (const auto& hit : hits)
                  velocities.push_back (hit.velocity);
              const auto levels = rig.hitLevels (36, velocities);
              for (size_t i = 0; i < velocities.size(); ++i)
                  EXPECT_NEAR (levels[i], (0.02f * hits[i].soft + 0.14f * hits[i].hard) * centrePan, 1.0e-4f) << "velocity " << velocities[i];
          } },

        { "amp_random=6: each hit up by 0..6 dB, and the hits differ",
          "<region> key=36 sample=short.wav loop_mode=one_shot amp_random=6",
          [full] (Rig& rig) {
              const auto levels = rig.hitLevels (36, std::vector<int> (12, 127));
              // The start values lie outside the levels expected, so the first hit sets both.
              // Twelve hits at one fixed gain could pass the two bounds; only the spread check
              // catches that.
              float lowest = 1.0e9f, highest = 0.0f;
              for (const float level : levels)
              {
                  EXPECT_GE (decibels (level / full), -0.01f);
                  EXPECT_LE (decibels (level / full), 6.01f);
                  lowest = std::min (lowest, level);
                  highest = std::max (highest, level);
              }
              EXPECT_GT (decibels (highest / lowest), 1.0f);
          } },
        { "pitch_random=100: each hit detuned within 100 cents either way, and the hits differ",
          "<region> key=36 sample=short-ramp.wav loop_mode=one_shot amp_veltrack=0 pitch_random=100",
          [] (Rig& rig) {
              // The spacing must hold the slowest hit: 100 cents down is a rate of 0.944, which
              // stretches the 4000-frame ramp to 4238 frames. The fastest, at 1.059, lasts 3775,
              // still past the frame 3000 that readRate needs.
              Events events;
              for (int i = 0; i < 12; ++i)
                  events.push_back ({ i * 4800, on (36) });
              const auto out = rig.play (12 * 4800, events);
              float lowest = 10.0f, highest = 0.0f;
              for (int i = 0; i < 12; ++i)
              {
                  const float r = readRate (out, i * 4800, centrePan);
                  EXPECT_GE (r, std::pow (2.0f, -1.0f / 12.0f) - 1.0e-3f) << "hit " << i;
                  EXPECT_LE (r, std::pow (2.0f, 1.0f / 12.0f) + 1.0e-3f) << "hit " << i;
                  lowest = std::min (lowest, r);
                  highest = std::max (highest, r);
              }
              EXPECT_GT (1200.0f * std::log2 (highest / lowest), 20.0f);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig;
        rig.constant ("c.wav", 0.5f);
        rig.constant ("short.wav", 0.5f, 2400); // over before the next hit
        rig.constant ("silent.wav", 0.0f, 64);
        rig.ramp ("ramp.wav", 96000);
        rig.ramp ("short-ramp.wav", 4000); // over before the next hit
        for (int n = 1; n <= 6; ++n)
        {
            rig.constant (("s" + juce::String (n) + ".wav").toRawUTF8(), 0.02f * (float) n, 2400);
            rig.constant (("h" + juce::String (n) + ".wav").toRawUTF8(), 0.02f * (float) (6 + n), 2400);
        }
        if (! rig.load ("kit.sfz", c.sfz))
            continue;
        c.check (rig);

        // What the pads play by is stored: a project saved and reopened holds the same kit.
        juce::MemoryBlock state;
        // The state is taken after the check has played, while the rig's folder still holds the
        // samples. The second processor is not prepared or played, since only the kit descriptions
        // are compared.
        rig.processor.getStateInformation (state);
        KovaltoProcessor reopened;
        reopened.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_TRUE (reopened.describeKit() == rig.processor.describeKit()) << "after a save and reopen";
    }
}

TEST (KitPlayerFidelity, HydrogenKitsPlayAsHydrogenDoes)
{
    auto instrument = [] (const juce::String& name, int note, const juce::String& inside) {
        return "<instrument><name>" + name + "</name><midiOutNote>" + juce::String (note) + "</midiOutNote>" + inside + "</instrument>";
    };
    auto layer = [] (const char* file, float low, float high) {
        return "<layer><filename>" + juce::String (file) + "</filename><min>" + juce::String (low) + "</min><max>"
               + juce::String (high) + "</max></layer>";
    };
    auto kit = [] (const juce::String& instruments) {
        return "<drumkit_info><name>T</name><instrumentList>" + instruments + "</instrumentList></drumkit_info>";
    };

    // Pan: the near side at the sample's own level, the far side scaled by 1 - |pan| (3.1 dB
    // between the sides at -0.3, 9.9 dB at -0.68); a centred sample at its own level on both
    // sides through a new instance's master.
    for (const float pan : { -1.0f, -0.68f, -0.3f, 0.0f, 0.3f, 1.0f })
    {
        SCOPED_TRACE ("pan " + juce::String (pan));
        Rig rig;
        rig.constant ("c.wav", 0.5f);
        ASSERT_TRUE (rig.load ("drumkit.xml", kit (instrument ("Tom", 45, "<pan>" + juce::String (pan) + "</pan>" + layer ("c.wav", 0, 1)))));
        // The note is read back from the pad, so the test does not depend on the import keeping
        // the file's 45. At -0.3 the left stays at 0.5 and the right is 0.5 * 0.7 = 0.35; at 0.3
        // the two swap.
        const auto out = rig.play (1024, { { 0, on (rig.processor.pads[0].midiNote.load()) } });
        EXPECT_NEAR (out.getSample (0, 500), 0.5f * (1.0f - std::max (0.0f, pan)), 1.0e-5f);
        EXPECT_NEAR (out.getSample (1, 500), 0.5f * (1.0f + std::min (0.0f, pan)), 1.0e-5f);
    }

    // Layers: in a gap, the layer above; where they overlap, the first in the file's order.
    {
        Rig rig;
        rig.constant ("a.wav", 0.1f);
        rig.constant ("b.wav", 0.2f);
        rig.constant ("all.wav", 0.4f);
        ASSERT_TRUE (rig.load ("drumkit.xml", kit (instrument ("Gap", 38, layer ("a.wav", 0.0f, 0.4f) + layer ("b.wav", 0.41f, 1.0f))
                                                  + instrument ("Overlap", 40, layer ("a.wav", 0.0f, 0.5f) + layer ("b.wav", 0.5f, 1.0f)
                                                                                       + layer ("all.wav", 0.0f, 1.0f)))));
        struct Hit
        {
            const char* what;
            int pad, velocity;
            float sample;
        };
        // 52 / 127 = 0.409 falls in the gap and goes up to b.wav, while 50 / 127 = 0.394 is still
        // in a.wav. In the second kit the catch-all also holds 38 / 127 = 0.299 and 102 / 127 =
        // 0.803, but a layer earlier in the file wins.
        for (const auto& hit : { Hit { "gap: 52/127 lies between 0.4 and 0.41", 0, 52, 0.2f },
                                 Hit { "below the gap", 0, 50, 0.1f },
                                 Hit { "overlap, the first layer holding 0.3", 1, 38, 0.1f },
                                 Hit { "overlap, the second layer before the catch-all", 1, 102, 0.2f } })
        {
            SCOPED_TRACE (hit.what);
            const auto out = rig.play (2048, { { 0, on (rig.processor.pads[(size_t) hit.pad].midiNote.load(), hit.velocity) } });
            // The level here is linear in velocity, unlike the default SFZ curve: 52 on b.wav
            // gives 0.2 * 52 / 127 = 0.0819.
            EXPECT_NEAR (out.getSample (0, 1000), hit.sample * (float) hit.velocity / 127.0f, 1.0e-5f);
            // The four hits share one rig and the samples last 96000 frames, so this render runs
            // past the end of the sample and no tail can add to the next reading.
            rig.play (96000, {}); // the hit ends
        }
    }

    // randomPitchFactor: every hit detuned (0.4: within 20 cents either way), 0 none.
    for (const float factor : { 0.0f, 0.4f })
    {
        SCOPED_TRACE ("randomPitchFactor " + juce::String (factor));
        Rig rig;
        rig.ramp ("ramp.wav", 4000);
        ASSERT_TRUE (rig.load ("drumkit.xml", kit (instrument ("Hat", 42, "<randomPitchFactor>" + juce::String (factor) + "</randomPitchFactor>"
                                                                          + layer ("ramp.wav", 0, 1)))));
        Events events;
        for (int i = 0; i < 12; ++i)
            events.push_back ({ i * 4800, on (rig.processor.pads[0].midiNote.load()) });
        const auto out = rig.play (12 * 4800, events);

        float lowest = 10.0f, highest = 0.0f;
        for (int i = 0; i < 12; ++i)
        {
            const float r = readRate (out, i * 4800, 1.0f);
            // At 0.4 the limit is 20 cents and at 0 it is none, plus half a cent for measuring
            // error.
            EXPECT_LE (std::abs (1200.0f * std::log2 (r)), 20.0f * factor / 0.4f + 0.5f) << "hit " << i;
            lowest = std::min (lowest, r);
            highest = std::max (highest, r);
        }
        // A factor of 0 is held to more than an equal rate: the 4000 frames of each later hit must
        // match the first hit's exactly. The assert ends the test at the first difference instead
        // of reporting thousands.
        if (factor > 0.0f)
            EXPECT_GT (1200.0f * std::log2 (highest / lowest), 5.0f);
        else
            for (int i = 1; i < 12; ++i)
                for (int k = 0; k < 4000; ++k)
                    ASSERT_EQ (out.getSample (0, i * 4800 + k), out.getSample (0, k)) << "hit " << i << ", frame " << k;
    }
}
