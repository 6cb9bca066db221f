/*
 * Holds two fixed tables, each built on first call and returned by reference without copying.
 */
#include "DefaultKit.h"

const std::array<DefaultKitEntry, 12>& defaultKit()
{
    // A row's position is its pad index, and the keyword table of the folder import uses the same
    // indices (0 for kick, 11 for rim), so reordering rows misplaces imported files.
    static const std::array<DefaultKitEntry, 12> kit { {
        { 36, "Kick", 0xffff4444, 1 },
        { 38, "Snare", 0xffff8844, 2 },
        { 42, "CH Hat", 0xffffff44, 3 },
        { 46, "OH Hat", 0xff88ff44, 3 },
        { 45, "Low Tom", 0xff44ffaa, 4 },
        { 48, "Mid Tom", 0xff44ddff, 4 },
        { 50, "Hi Tom", 0xff4488ff, 4 },
        { 49, "Crash", 0xff8844ff, 5 },
        { 51, "Ride", 0xffcc44ff, 5 },
        { 39, "Clap", 0xffff44cc, 6 },
        { 56, "Cowbell", 0xffff8888, 6 },
        { 37, "Rimshot", 0xffaaaaff, 6 },
    } };
    return kit;
}

const std::array<const char*, 7>& outputBusNames()
{
    static const std::array<const char*, 7> names { "Main", "Kick", "Snare", "HiHat", "Toms", "Cymbals", "Perc" };
    return names;
}
