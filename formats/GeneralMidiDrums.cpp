/*
 * Translates between percussion notes, instrument names and the rows of the default kit, and keeps
 * no state of its own. A note becomes a name by its place in a table, and an output or colour by
 * way of its family, whose number is a row of the default kit. A name becomes a note in three
 * steps whose order matters: hi-hats first, then an ordered list of rules, then toms.
 */
#include "GeneralMidiDrums.h"

#include "NameWords.h"

#include "engine/DefaultKit.h"

#include <array>

namespace
{
    // The note of names[0]. With 47 names the last note is 35 + 46 = 81, so a change to either the
    // table or this number shifts the whole map.
    constexpr int firstNote = 35;

    constexpr std::array<const char*, 47> names {
        "Acoustic Bass Drum", "Bass Drum 1", "Side Stick", "Acoustic Snare", "Hand Clap", "Electric Snare",
        "Low Floor Tom", "Closed Hi-Hat", "High Floor Tom", "Pedal Hi-Hat", "Low Tom", "Open Hi-Hat",
        "Low-Mid Tom", "Hi-Mid Tom", "Crash Cymbal 1", "High Tom", "Ride Cymbal 1", "Chinese Cymbal",
        "Ride Bell", "Tambourine", "Splash Cymbal", "Cowbell", "Crash Cymbal 2", "Vibraslap",
        "Ride Cymbal 2", "Hi Bongo", "Low Bongo", "Mute Hi Conga", "Open Hi Conga", "Low Conga",
        "High Timbale", "Low Timbale", "High Agogo", "Low Agogo", "Cabasa", "Maracas", "Short Whistle",
        "Long Whistle", "Short Guiro", "Long Guiro", "Claves", "Hi Wood Block", "Low Wood Block",
        "Mute Cuica", "Open Cuica", "Mute Triangle", "Open Triangle",
    };

    // The default kit's row (and so its colour and output) for each instrument family.
    enum Family { kick = 0, snare = 1, closedHat = 2, openHat = 3, tom = 4, crash = 7, ride = 8, clap = 9, cowbell = 10, rim = 11 };

    // Gives a row for any number, even one outside the map, so the two callers can index the
    // default kit without a range check. All six toms share row 4.
    int familyOf (int note)
    {
        switch (note)
        {
            case 35: case 36: return kick;
            case 37: return rim;
            case 38: case 40: return snare;
            case 39: return clap;
            case 42: case 44: return closedHat;
            case 46: return openHat;
            case 41: case 43: case 45: case 47: case 48: case 50: return tom;
            case 49: case 52: case 55: case 57: return crash;
            case 51: case 53: case 59: return ride;
            default: return cowbell; // the percussion family
        }
    }

    struct NameRule
    {
        const char* word;  // lower case
        bool wholeWord;    // short words must stand alone ("hh", not inside "shh")
        int note;
    };

    // Tested in order: the more particular names come before the words they contain.
    constexpr NameRule instrumentRules[] = {
        { "cowbell", false, 56 }, { "tambourine", false, 54 }, { "tamb", false, 54 }, { "shaker", false, 70 },
        { "maraca", false, 70 }, { "cabasa", false, 69 }, { "clave", false, 75 }, { "agogo", false, 67 },
        { "triangle", false, 81 }, { "vibraslap", false, 58 }, { "guiro", false, 73 }, { "whistle", false, 71 },
        { "woodblock", false, 76 }, { "block", false, 76 }, { "timbale", false, 65 }, { "cuica", false, 79 },
        { "bongo", false, 60 }, { "conga", false, 63 }, { "clap", false, 39 },
        { "kick", false, 36 }, { "bassdrum", false, 36 }, { "bd", true, 36 }, { "kik", false, 36 },
        { "rim", false, 37 }, { "stick", false, 37 },
        { "snare", false, 38 }, { "sd", true, 38 }, { "sn", true, 38 },
        { "china", false, 52 }, { "splash", false, 55 }, { "crash", false, 49 },
        { "ridebell", false, 53 }, { "ride", false, 51 }, { "cymbal", false, 49 }, { "cym", true, 49 },
    };

    // Longer words are searched for in the joined text, so "Bass Drum" is found as "bassdrum"
    // although it is two words. The comparison is case-sensitive and relies on NameWords giving
    // lower case.
    bool hasWord (const juce::StringArray& words, const juce::String& joined, const NameRule& rule)
    {
        return rule.wholeWord ? words.contains (rule.word) : joined.contains (rule.word);
    }

    // Called once the name is known to be a hi-hat, so closed is the answer when nothing says
    // otherwise.
    int hatNote (const juce::StringArray& words, const juce::String& joined)
    {
        if (joined.contains ("open") || words.contains ("oh") || words.contains ("ohh"))
            return 46;
        if (joined.contains ("pedal") || joined.contains ("foot"))
            return 44;
        return 42;
    }

    // The order settles names with two hints: "Low Floor Tom" is 41, not 45, and "Hi-Mid Tom" is
    // 47, not 50. A bare "Tom" also lands on 47.
    int tomNote (const juce::StringArray& words, const juce::String& joined)
    {
        if (joined.contains ("floor"))
            return 41;
        if (joined.contains ("low") || words.contains ("lo") || words.contains ("lt"))
            return 45;
        if (joined.contains ("mid") || words.contains ("mt"))
            return 47;
        if (joined.contains ("high") || words.contains ("hi") || words.contains ("ht"))
            return 50;
        return 47;
    }
}

juce::String GeneralMidiDrums::nameForNote (int note)
{
    if (note < firstNote || note >= firstNote + (int) names.size())
        return {};

    return names[(size_t) (note - firstNote)];
}

int GeneralMidiDrums::noteForInstrumentName (const juce::String& name)
{
    const auto words = NameWords::of (name);
    const auto joined = words.joinIntoString ("");

    // Hats go before the rules, or "Hi-Hat Stick" would match "stick" and become a side stick.
    if (joined.contains ("hat") || words.contains ("hh") || words.contains ("chh") || words.contains ("ohh"))
        return hatNote (words, joined);

    // "Ride Bell" before the ride, "Snare Rim" as the rim shot it is.
    for (const auto& rule : instrumentRules)
        if (hasWord (words, joined, rule))
            return rule.note;

    // Toms go last because "tom" hides in other words: "Custom Snare" holds it too, but has
    // already matched "snare".
    if (joined.contains ("tom"))
        return tomNote (words, joined);

    return -1;
}

int GeneralMidiDrums::outputBusForNote (int note)
{
    // The row can be as high as 11, so the default kit must keep at least twelve rows, in the
    // order of Family.
    return defaultKit()[(size_t) familyOf (note)].outputBus;
}

juce::uint32 GeneralMidiDrums::colourForNote (int note)
{
    return defaultKit()[(size_t) familyOf (note)].colour;
}
