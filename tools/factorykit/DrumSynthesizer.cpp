/*
 * Renders one drum hit from an instrument, a hardness and a seed. synthesize creates a random
 * generator from the seed and hands it to the recipe function for the instrument, which runs
 * oscillators, filters and envelopes forward frame by frame. The order of the random draws is part
 * of the sound: adding, removing or moving one changes what the later ones return. Hardness is
 * used as given, without clamping, mostly to make a hit brighter, longer or more driven.
 */
#include "DrumSynthesizer.h"

#include "DeterministicMath.h"
#include "SeededRandom.h"
#include "SquareOscillator.h"
#include "StateVariableFilter.h"

#include <array>
#include <cstddef>

namespace
{
    constexpr double fs = DrumSynthesizer::sampleRate;

    int framesFor (double seconds)
    {
        // Rounds down, so a part of a frame is dropped.
        return (int) (seconds * fs);
    }

    // An exponential decay advanced by one multiplication a frame.
    class Decay
    {
    public:
        Decay (double tauSeconds, double startLevel = 1.0)
            : level (startLevel), factor (dmath::decayFactor (tauSeconds, fs)) {}

        double next() noexcept
        {
            // The level is returned before it is reduced, so the first frame gets exactly
            // startLevel. After tau seconds about 37 percent is left.
            const double current = level;
            level *= factor;
            return current;
        }

    private:
        double level, factor;
    };

    // A sine whose frequency may change every frame.
    class Sine
    {
    public:
        explicit Sine (double startPhase = 0.0) : phase (startPhase) {}

        double next (double frequencyHz) noexcept
        {
            // Phase counts cycles, not radians. Carrying it from frame to frame keeps the wave
            // continuous while the frequency changes.
            const double value = dmath::sin (dmath::twoPi * phase);
            phase += frequencyHz / fs;
            // One subtraction is enough as long as the frequency stays below the sample rate.
            if (phase >= 1.0)
                phase -= 1.0;
            return value;
        }

    private:
        double phase;
    };

    // Dividing by tanh(drive) maps an input of 1 to 1 whatever the drive. Quiet input is lifted,
    // about 2.07 times at drive 2, and louder input levels off just above 1. The drive must not be
    // zero.
    double softClip (double x, double drive)
    {
        return dmath::tanh (drive * x) / dmath::tanh (drive);
    }

    // A pitched drum: a sine falling from a struck pitch to its resting pitch, an overtone, and a
    // filtered-noise attack. Kick and toms differ only in their numbers.
    struct MembraneRecipe
    {
        // Recipes are filled by position in synthesize, so the order of these fields matters. The
        // taus are in seconds, and both ratios multiply a frequency.
        double restingHz, sweepRatio, sweepTau, bodyTau, overtoneRatio, overtoneLevel, overtoneTau;
        double attackHz, attackLevel, attackTau, drive, seconds;
    };

    std::vector<double> membrane (const MembraneRecipe& recipe, double hardness, SeededRandom& random)
    {
        const double resting = random.around (recipe.restingHz, 0.012);
        // The starting pitch depends on hardness: the kick's ratio of 3.6 is used in full at 1 but
        // falls to 2.7 at 0.
        const double sweep = recipe.sweepRatio * (0.75 + 0.25 * hardness);
        Decay pitchDecay (random.around (recipe.sweepTau, 0.08));
        Decay body (random.around (recipe.bodyTau * (0.9 + 0.15 * hardness), 0.05));
        Decay overtone (recipe.overtoneTau);
        Decay attack (recipe.attackTau);
        // The body starts at phase zero, so it rises from silence without a click; only the
        // overtone gets a random phase.
        Sine bodySine, overtoneSine (random.nextUnit());
        StateVariableFilter attackFilter (recipe.attackHz * (0.7 + 0.5 * hardness), 0.9, fs);
        // Squaring makes the attack fade faster than the hit: half the hardness leaves a quarter
        // of it.
        const double attackLevel = recipe.attackLevel * hardness * hardness * random.around (1.0, 0.15);

        std::vector<double> out ((std::size_t) framesFor (recipe.seconds));

        for (auto& sample : out)
        {
            // Starts at resting * sweep and settles at resting. A 47 Hz kick with sweep 3.6 begins
            // near 169 Hz and passes 108 Hz when the decay is at one half.
            const double hz = resting * (1.0 + (sweep - 1.0) * pitchDecay.next());
            double x = bodySine.next (hz) * body.next();
            // The overtone is tied to the moving pitch, so it falls together with the body.
            x += recipe.overtoneLevel * overtoneSine.next (hz * recipe.overtoneRatio) * overtone.next();
            x += attackLevel * attackFilter.bandPass (random.nextBipolar()) * attack.next();
            sample = softClip (x, recipe.drive * (0.6 + 0.6 * hardness));
        }

        return out;
    }

    // The 808-style bank of six detuned square waves: a dense, inharmonic metallic tone.
    class MetalBank
    {
    public:
        MetalBank (double scale, SeededRandom& random)
        {
            constexpr std::array<double, 6> ratios { 205.3, 304.4, 369.6, 522.7, 540.0, 800.0 };
            for (std::size_t i = 0; i < ratios.size(); ++i)
            {
                // Two statements: the order in which arguments are evaluated is unspecified.
                const double hz = ratios[i] * scale * random.around (1.0, 0.004);
                // Replaces the placeholder oscillator. The pitch draw comes before the phase draw,
                // for each oscillator in turn.
                oscillators[i] = SquareOscillator (hz, fs, random.nextUnit());
            }
        }

        double next() noexcept
        {
            double sum = 0.0;
            for (auto& oscillator : oscillators)
                sum += oscillator.next();
            // The mean keeps the bank within the range of a single oscillator.
            return sum / 6.0;
        }

    private:
        // These 1 Hz oscillators are never heard, because the constructor overwrites all six.
        std::array<SquareOscillator, 6> oscillators { SquareOscillator (1.0, fs), SquareOscillator (1.0, fs),
                                                       SquareOscillator (1.0, fs), SquareOscillator (1.0, fs),
                                                       SquareOscillator (1.0, fs), SquareOscillator (1.0, fs) };
    };

    struct CymbalRecipe
    {
        // Filled by position like the membrane recipe. metalScale multiplies the six bank
        // frequencies, so 1.7 moves the lowest from 205.3 to about 349 Hz.
        double metalScale, metalLevel, noiseLevel, highPassHz, bandHz, bodyTau, attackTau, attackLevel, seconds;
    };

    std::vector<double> cymbal (const CymbalRecipe& recipe, double hardness, SeededRandom& random)
    {
        MetalBank metal (recipe.metalScale, random);
        // A harder hit opens the sound at both ends: the band centre rises, the first high-pass
        // drops and the final low-pass climbs from 6000 Hz at hardness 0 to 18000 Hz at 1.
        StateVariableFilter band (recipe.bandHz * (0.85 + 0.3 * hardness), 0.7, fs);
        StateVariableFilter highPass (recipe.highPassHz * (1.15 - 0.3 * hardness), 0.6, fs);
        StateVariableFilter highPass2 (recipe.highPassHz * 0.8, 0.6, fs);
        StateVariableFilter soften (6000.0 + 12000.0 * hardness, 0.6, fs);
        Decay body (random.around (recipe.bodyTau * (0.8 + 0.3 * hardness), 0.06));
        // The attack starts at a level proportional to hardness, so at 0 only the body envelope
        // remains.
        Decay attack (recipe.attackTau, recipe.attackLevel * hardness);

        std::vector<double> out ((std::size_t) framesFor (recipe.seconds));

        for (auto& sample : out)
        {
            // Only the metal passes the band filter; the noise joins after it and keeps its full
            // width.
            const double raw = recipe.metalLevel * band.bandPass (metal.next()) + recipe.noiseLevel * random.nextBipolar();
            // Two high-passes in series cut the lows more steeply than one.
            const double x = highPass2.highPass (highPass.highPass (raw));
            // The envelopes add up, so a closed hat at hardness 1 starts at 1 + 0.8 = 1.8 and soon
            // drops to the body alone.
            sample = soften.lowPass (x) * (body.next() + attack.next());
        }

        return out;
    }

    std::vector<double> snare (double hardness, SeededRandom& random)
    {
        Sine low, high (random.nextUnit());
        Decay tone (random.around (0.055, 0.08));
        Decay pitch (0.012);
        Decay noise (random.around (0.075 + 0.035 * hardness, 0.06));
        Decay snap (0.004);
        StateVariableFilter noiseHigh (900.0, 0.7, fs);
        StateVariableFilter noiseLow (5000.0 + 7000.0 * hardness, 0.7, fs);
        StateVariableFilter snapBand (3500.0, 1.2, fs);
        const double lowHz = random.around (185.0, 0.01), highHz = random.around (330.0, 0.01);
        const double noiseLevel = 0.55 + 0.35 * hardness;

        std::vector<double> out ((std::size_t) framesFor (0.55));

        for (auto& sample : out)
        {
            // Both tones start 30 percent sharp and fall back together: 185 Hz begins near 240 Hz.
            const double bend = 1.0 + 0.3 * pitch.next();
            // Read once a frame because both tones share it; a second call would make it decay
            // twice as fast.
            const double t = tone.next();
            double x = (0.55 * low.next (lowHz * bend) + 0.3 * high.next (highHz * bend)) * t;
            // One noise value feeds both the rattle and the snap, which keeps it to a single draw
            // a frame.
            const double white = random.nextBipolar();
            x += noiseLevel * noiseLow.lowPass (noiseHigh.highPass (white)) * noise.next();
            x += 0.5 * hardness * snapBand.bandPass (white) * snap.next();
            sample = softClip (x, 1.2 + hardness);
        }

        return out;
    }

    std::vector<double> clap (double hardness, SeededRandom& random)
    {
        StateVariableFilter band (random.around (1150.0, 0.04) * (0.85 + 0.3 * hardness), 1.6, fs);
        StateVariableFilter highPass (450.0, 0.7, fs);

        // Several hands a few milliseconds apart, then the room.
        std::array<double, 4> burstStarts { 0.0, 0.0, 0.0, 0.0 };
        // Each start builds on the one before, so the times always depend on the earlier draws.
        // With gaps of exactly 0.0095 s the bursts begin at 0, 9.5, 19 and 28.5 ms.
        for (std::size_t i = 1; i < burstStarts.size(); ++i)
            burstStarts[i] = burstStarts[i - 1] + random.around (0.0095, 0.2);

        const double tailStart = burstStarts.back();
        const double burstTau = 0.0045, tailTau = random.around (0.09 + 0.05 * hardness, 0.08);
        std::vector<double> out ((std::size_t) framesFor (0.7));

        // The envelope is computed from absolute time, since its parts begin at different moments.
        for (std::size_t n = 0; n < out.size(); ++n)
        {
            const double t = (double) n / fs;
            double envelope = 0.0;

            // Bursts overlap and add up, the last one at full level. After 30 ms a burst is down
            // to about 0.13 percent, so cutting it there makes no audible step.
            for (std::size_t i = 0; i < burstStarts.size(); ++i)
                if (t >= burstStarts[i] && t < burstStarts[i] + 0.03)
                    envelope += (i + 1 == burstStarts.size() ? 1.0 : 0.8) * dmath::exp (-(t - burstStarts[i]) / burstTau);

            // The room tail starts with the last burst and adds to it.
            if (t >= tailStart)
                envelope += 0.45 * dmath::exp (-(t - tailStart) / tailTau);

            // The factor 2.5 pushes the filtered noise into the clipper; silence before the
            // envelope stays silence after it.
            out[n] = softClip (band.bandPass (highPass.highPass (random.nextBipolar())) * envelope * 2.5, 1.5);
        }

        return out;
    }

    std::vector<double> cowbell (double hardness, SeededRandom& random)
    {
        SquareOscillator first (random.around (545.0, 0.003), fs), second (random.around (815.0, 0.003), fs, 0.25);
        StateVariableFilter band (2400.0 * (0.8 + 0.4 * hardness), 0.9, fs);
        StateVariableFilter body (900.0, 0.7, fs);
        // The two levels sum to 1 on the first frame; the short strike then gives way to the
        // longer ring.
        Decay strike (0.025, 0.6), ring (random.around (0.16 + 0.05 * hardness, 0.05), 0.4);

        std::vector<double> out ((std::size_t) framesFor (0.6));

        for (auto& sample : out)
        {
            const double raw = 0.5 * (first.next() + second.next());
            // Both filters get the same raw value, so the oscillators advance once a frame.
            // Despite its name, body adds a little of the signal above its 900 Hz setting.
            const double x = band.bandPass (raw) + 0.15 * body.highPass (raw);
            sample = x * (strike.next() + ring.next());
        }

        return out;
    }

    std::vector<double> rim (double hardness, SeededRandom& random)
    {
        Sine wood, shell (random.nextUnit());
        Decay woodDecay (random.around (0.012, 0.08)), shellDecay (random.around (0.007, 0.08)), tick (0.0012);
        StateVariableFilter tickFilter (6000.0, 0.8, fs);
        const double woodHz = random.around (455.0, 0.01), shellHz = random.around (1667.0, 0.01);

        std::vector<double> out ((std::size_t) framesFor (0.25));

        for (auto& sample : out)
        {
            // The shell starts louder than the wood but dies sooner, with a tau around 7 ms
            // against 12 ms.
            double x = 0.6 * wood.next (woodHz) * woodDecay.next() + 0.7 * shell.next (shellHz) * shellDecay.next();
            // The noise tick lasts barely more than a millisecond, and hardness raises its level
            // from 0.3 to 0.8.
            x += (0.3 + 0.5 * hardness) * tickFilter.highPass (random.nextBipolar()) * tick.next();
            sample = softClip (x, 1.5 + 1.5 * hardness);
        }

        return out;
    }

    std::vector<double> ride (double hardness, SeededRandom& random)
    {
        // A bell of inharmonic partials over a quiet wash.
        constexpr std::array<double, 4> partials { 1.0, 2.76, 5.40, 8.93 };
        constexpr std::array<double, 4> levels { 0.5, 0.35, 0.22, 0.12 };
        std::array<Sine, 4> bell;
        // The bell's draws come before those of the cymbal below, which continues the same random
        // sequence.
        const double bellHz = random.around (452.0, 0.01);
        Decay ping (random.around (0.3, 0.08), 0.5 + 0.3 * hardness);
        // The wash sets the length, 3.2 seconds, and the bell is mixed into its buffer in place.
        auto wash = cymbal ({ 1.9, 0.9, 0.12, 5000.0, 8000.0, 1.2, 0.02, 0.5, 3.2 }, hardness, random);

        for (auto& sample : wash)
        {
            double bellSum = 0.0;
            for (std::size_t i = 0; i < bell.size(); ++i)
                bellSum += levels[i] * bell[i].next (bellHz * partials[i]);
            // One envelope serves all four partials, so it is advanced outside the inner loop.
            sample = 0.7 * sample + 0.6 * bellSum * ping.next();
        }

        return wash;
    }
}

std::vector<double> DrumSynthesizer::synthesize (FactoryInstrument instrument, double hardness, std::uint64_t seed)
{
    // A new generator for each call means a hit depends on its own arguments alone, not on what
    // was rendered before.
    SeededRandom random (seed);

    switch (instrument)
    {
        case FactoryInstrument::kick:
            return membrane ({ 47.0, 3.6, 0.032, 0.22, 2.1, 0.08, 0.03, 3000.0, 0.9, 0.004, 2.2, 0.8 }, hardness, random);
        case FactoryInstrument::snare:
            return snare (hardness, random);
        case FactoryInstrument::closedHat:
            // Both hats use the same metal scale and band; they differ mainly in body decay, 0.03
            // against 0.32 seconds, and in length.
            return cymbal ({ 1.7, 1.0, 0.45, 7000.0, 10000.0, 0.03, 0.006, 0.8, 0.3 }, hardness, random);
        case FactoryInstrument::openHat:
            return cymbal ({ 1.7, 1.0, 0.5, 6500.0, 10000.0, 0.32, 0.01, 0.6, 1.4 }, hardness, random);
        case FactoryInstrument::lowTom:
            // The toms share one overtone ratio and drive. As the pitch rises from 82 to 158 Hz,
            // the decays and the length shrink.
            return membrane ({ 82.0, 1.7, 0.06, 0.36, 1.59, 0.22, 0.09, 1800.0, 0.45, 0.01, 1.6, 1.3 }, hardness, random);
        case FactoryInstrument::midTom:
            return membrane ({ 117.0, 1.65, 0.055, 0.31, 1.59, 0.22, 0.08, 2000.0, 0.45, 0.01, 1.6, 1.1 }, hardness, random);
        case FactoryInstrument::highTom:
            return membrane ({ 158.0, 1.6, 0.05, 0.27, 1.59, 0.22, 0.07, 2300.0, 0.45, 0.01, 1.6, 1.0 }, hardness, random);
        case FactoryInstrument::crash:
            return cymbal ({ 2.3, 0.8, 0.7, 4000.0, 8000.0, 0.85, 0.05, 1.2, 3.6 }, hardness, random);
        case FactoryInstrument::ride:
            return ride (hardness, random);
        case FactoryInstrument::clap:
            return clap (hardness, random);
        case FactoryInstrument::cowbell:
            return cowbell (hardness, random);
        case FactoryInstrument::rim:
            return rim (hardness, random);
    }

    // Reached only by a value that matches no case, which yields an empty buffer.
    return {};
}
