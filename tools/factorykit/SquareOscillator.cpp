/*
 * Takes a plain square from a phase counted in cycles and smooths both jumps within one sample on
 * either side.
 */
#include "SquareOscillator.h"

SquareOscillator::SquareOscillator (double frequencyHz, double sampleRate, double startPhase)
    : phase (startPhase), increment (frequencyHz / sampleRate)
{
}

// Zero away from the jump. At t = 0 it is -1, so the rising edge passes through 1 - 1 = 0.
double SquareOscillator::blep (double t, double dt) noexcept
{
    if (t < dt)
    {
        t /= dt;
        return t + t - t * t - 1.0;
    }

    if (t > 1.0 - dt)
    {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }

    return 0.0;
}

double SquareOscillator::next() noexcept
{
    double value = phase < 0.5 ? 1.0 : -1.0;
    value += blep (phase, increment);

    double shifted = phase + 0.5;
    if (shifted >= 1.0)
        shifted -= 1.0;
    value -= blep (shifted, increment);

    phase += increment;
    if (phase >= 1.0)
        phase -= 1.0;

    return value;
}
