/*
 * Sine and exponential shrink their argument to a small range and sum a series of fixed length;
 * the other functions are built on these two. The order of the operations is part of the result,
 * since regrouping them can change the last bits.
 */
#include "DeterministicMath.h"

#include <cmath>

namespace dmath
{
    namespace
    {
        constexpr double halfPi = 1.57079632679489661923;
        constexpr double ln2 = 0.69314718055994530942;
        constexpr double ln10 = 2.30258509299404568402;

        // Taylor series on [-pi/2, pi/2]; the last term is below 1e-13 there.
        double sinReduced (double x)
        {
            const double x2 = x * x;
            double term = x, sum = x;

            for (int n = 1; n <= 9; ++n)
            {
                // Each term comes from the one before: x, then -x^3/6, then x^5/120.
                term *= -x2 / (double) ((2 * n) * (2 * n + 1));
                sum += term;
            }

            return sum;
        }
    }

    double sin (double x)
    {
        // std::nearbyint and the arithmetic below are exact or correctly rounded IEEE operations.
        double r = x - twoPi * std::nearbyint (x / twoPi); // [-pi, pi]

        // Folds by sin(pi - r) = sin(r): 2.0 becomes 1.1416.
        if (r > halfPi)
            r = pi - r;
        else if (r < -halfPi)
            r = -pi - r;

        return sinReduced (r);
    }

    double cos (double x)
    {
        return sin (x + halfPi);
    }

    double tan (double x)
    {
        return sin (x) / cos (x);
    }

    double exp (double x)
    {
        // These limits keep k within about 1010, inside a double's exponent range.
        if (x < -700.0)
            return 0.0;
        if (x > 700.0)
            x = 700.0;

        // For x = 1, k is 1 and r is 0.307; the sum 1.359 doubled gives 2.718.
        const double k = std::nearbyint (x / ln2);
        const double r = x - k * ln2; // |r| <= 0.35

        double term = 1.0, sum = 1.0;
        for (int n = 1; n <= 16; ++n)
        {
            term *= r / (double) n;
            sum += term;
        }

        return std::ldexp (sum, (int) k); // exact scaling by a power of two
    }

    double tanh (double x)
    {
        // Past 20 the distance from 1 is too small for a double.
        if (x > 20.0)
            return 1.0;
        if (x < -20.0)
            return -1.0;

        const double e = exp (2.0 * x);
        return (e - 1.0) / (e + 1.0);
    }

    double decibelsToGain (double decibels)
    {
        return exp (decibels / 20.0 * ln10);
    }

    double decayFactor (double tauSeconds, double sampleRate)
    {
        return exp (-1.0 / (tauSeconds * sampleRate));
    }
}
