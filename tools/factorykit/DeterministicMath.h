#pragma once

// Sine, exponential and friends built from + - * / and exact scaling only, so the factory kit's
// samples come out bit-identical whatever C library the build machine has (libm's results may
// differ in the last bit between versions and vendors). Accurate to about 1e-12 over the ranges
// the drum synthesis uses.
namespace dmath
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double twoPi = 6.28318530717958647692;

    double sin (double x);
    double cos (double x);
    double tan (double x);
    double exp (double x);
    double tanh (double x);

    // 10^(dB/20).
    double decibelsToGain (double decibels);

    // The per-sample factor of an exponential decay with time constant tau seconds.
    double decayFactor (double tauSeconds, double sampleRate);
}
