#pragma once

// A topology-preserving state-variable filter (low-, band- and high-pass at once), stable while
// its cutoff moves. Double precision throughout.
class StateVariableFilter
{
public:
    struct Outputs
    {
        double low, band, high;
    };

    StateVariableFilter (double cutoffHz, double q, double sampleRate);

    void setCutoff (double cutoffHz);
    Outputs process (double input) noexcept;

    double lowPass (double input) noexcept { return process (input).low; }
    double bandPass (double input) noexcept { return process (input).band; }
    double highPass (double input) noexcept { return process (input).high; }

private:
    double sampleRate, damping, g = 0.0, s1 = 0.0, s2 = 0.0;
};
