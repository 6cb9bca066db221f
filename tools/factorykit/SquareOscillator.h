#pragma once

// A band-limited square wave (PolyBLEP edges), the metallic raw material of hats, cymbals and
// the cowbell. Output in [-1, 1].
class SquareOscillator
{
public:
    SquareOscillator (double frequencyHz, double sampleRate, double startPhase = 0.0);

    double next() noexcept;

private:
    static double blep (double t, double dt) noexcept;

    double phase, increment;
};
