#pragma once

#include <cstdint>
#include <cstring>

// Approximations for the effect stages' per-sample curves: branch-free, so the compiler can
// vectorise the loops they sit in, and close enough that nobody can hear the difference.
namespace fastmath
{
    // By value, unlike std::min and std::max, so loops using them stay free of branches.
    inline float lesser (float a, float b) noexcept { return b < a ? b : a; }
    inline float greater (float a, float b) noexcept { return a < b ? b : a; }

    // tanh within 4e-7 of the exact curve for every float (a 13/6 rational fit, exact sign and
    // saturation at ±1 beyond its clamp).
    inline float tanh (float x) noexcept
    {
        constexpr float clamp = 7.90531110763549805f;
        x = lesser (clamp, greater (-clamp, x));
        const float x2 = x * x;

        float p = -2.76076847742355e-16f;
        p = p * x2 + 2.00018790482477e-13f;
        p = p * x2 - 8.60467152213735e-11f;
        p = p * x2 + 5.12229709037114e-08f;
        p = p * x2 + 1.48572235717979e-05f;
        p = p * x2 + 6.37261928875436e-04f;
        p = p * x2 + 4.89352455891786e-03f;

        float q = 1.19825839466702e-06f;
        q = q * x2 + 1.18534705686654e-04f;
        q = q * x2 + 2.26843463243900e-03f;
        q = q * x2 + 4.89352518554385e-03f;

        return x * p / q;
    }

    // log2 of a positive normal float, within 1e-7 of the exact value plus float rounding.
    inline float log2 (float x) noexcept
    {
        // Split x into 2^exponent * m with m in [sqrt(1/2), sqrt(2)), so the odd series in
        // t = (m - 1) / (m + 1) converges fast; integer arithmetic only, no branch.
        std::int32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        const std::int32_t exponent = (bits - 0x3f3504f3) >> 23;
        bits -= exponent * (1 << 23);
        float m;
        std::memcpy (&m, &bits, sizeof m);

        const float t = (m - 1.0f) / (m + 1.0f), t2 = t * t;
        const float series = t * (2.88539008f + t2 * (0.961796694f + t2 * (0.577078016f + t2 * 0.412198583f)));
        return (float) exponent + series;
    }

    // 2^x for x <= 0 (clamped at -126, the smallest normal exponent), within 3e-7 relative.
    inline float exp2 (float x) noexcept
    {
        x = greater (-126.0f, x);
        const std::int32_t whole = (std::int32_t) x; // towards zero: x - whole is in (-1, 0]
        const float g = x - (float) whole + 0.5f;     // (-0.5, 0.5]

        // 2^g = e^(g ln 2), Taylor to the sixth power.
        const float y = g * 0.693147181f;
        const float poly = 1.0f + y * (1.0f + y * (0.5f + y * (0.166666667f + y * (0.0416666667f
                                     + y * (0.00833333333f + y * 0.00138888889f)))));

        const std::int32_t bits = (whole + 127) * (1 << 23);
        float scale;
        std::memcpy (&scale, &bits, sizeof scale);
        return 0.707106781f * poly * scale;
    }

    // base^exponent for base >= 1 and exponent <= 0.
    inline float powAboveOne (float base, float exponent) noexcept
    {
        return exp2 (exponent * log2 (base));
    }
}
