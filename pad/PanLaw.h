#pragma once

#include <utility>

// How a pan of -1 (left) .. +1 (right) sets each channel's gain, for a pad and for the master.
namespace PanLaw
{
    enum Law
    {
        constantPower = 0, // -3 dB each side at the centre
        balance = 1        // unity at the centre: the near side keeps its level, the far side fades
    };

    // The left and right gains; any law but balance is constant power.
    std::pair<float, float> gains (float pan, int law) noexcept;
}
