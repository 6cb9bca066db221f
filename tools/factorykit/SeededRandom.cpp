/*
 * Steps the state by a fixed odd constant per draw, scrambles a copy into 64 bits and derives
 * doubles from them.
 */
#include "SeededRandom.h"

std::uint64_t SeededRandom::nextBits() noexcept
{
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

double SeededRandom::nextUnit() noexcept
{
    // The top 53 bits, scaled exactly into [0, 1).
    return (double) (nextBits() >> 11) * (1.0 / 9007199254740992.0);
}
