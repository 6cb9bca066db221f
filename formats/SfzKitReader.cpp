/*
 * Turns an SFZ file into a KitReadResult in three stages: the preprocessor yields lines, the
 * tokenizer yields header and opcode tokens, and KitBuilder makes pads from them. The builder
 * first merges the opcodes of the enclosing headers into regions, then places those regions on the
 * keys they span, and lastly makes one pad per key. Opcode values are checked while regions are
 * collected; a bad one throws ReadError, which the outer read catches and returns as a failure.
 * Opcodes that have no effect are gathered by name along the way and end up in a single warning.
 */
#include "SfzKitReader.h"

#include "GeneralMidiDrums.h"
#include "KitReaderSupport.h"
#include "SfzDiskFiles.h"
#include "SfzTokenizer.h"

#include "kit/NoteName.h"

#include "fileaccess/ReadCancellation.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <map>
#include <set>

namespace
{
    // Looked up by literal names: a lookup makes no String of the name.
    struct ByName
    {
        using is_transparent = void;
        // The three overloads must give the same order, because the map is sorted with the first
        // and searched with the others. The last one has its operands swapped, so it tests for
        // greater than zero.
        bool operator() (const juce::String& a, const juce::String& b) const noexcept { return a < b; }
        bool operator() (const juce::String& a, const char* b) const noexcept { return a.compare (b) < 0; }
        bool operator() (const char* a, const juce::String& b) const noexcept { return b.compare (a) > 0; }
    };

    using Opcodes = std::map<juce::String, SfzTokenizer::Token, ByName>;

    // The order matters: collectRegions compares levels with >=, so global to region must stay
    // listed from the outermost to the innermost. The value ignored compares above them all and is
    // therefore excluded by name there.
    enum class Level { none, control, global, master, group, region, ignored };

    // Names that collectRegions leaves out of the ignored warning. An opcode that KitBuilder
    // starts to read belongs here too, or the warning would list it although it has an effect.
    const std::set<juce::String>& playedOpcodes()
    {
        static const std::set<juce::String> names {
            "sample", "key", "lokey", "hikey", "pitch_keycenter", "pitch_keytrack", "lovel", "hivel",
            "seq_length", "seq_position", "lorand", "hirand", "group", "off_by", "volume", "pan", "tune",
            "transpose", "amp_veltrack", "ampeg_delay", "ampeg_attack", "ampeg_hold", "ampeg_decay", "ampeg_sustain",
            "ampeg_release", "off_mode", "off_time", "offset", "end", "amp_random", "pitch_random",
            "xfin_lovel", "xfin_hivel", "xfout_lovel", "xfout_hivel",
            "loop_mode", "polyphony", "note_polyphony", "output", "trigger",
        };
        return names;
    }

    // Kept apart from the set above because the velocity number is part of the opcode's name, as
    // in amp_velcurve_64.
    constexpr const char* velocityCurvePrefix = "amp_velcurve_";

    // Checks the whole text, since getDoubleValue would read "12abc" as 12 without complaint.
    // Accepts "-6", ".5", "1." and "1e3"; refuses an empty text, "." and "1e".
    bool isNumber (const juce::String& text)
    {
        const auto t = text.trim();
        int i = 0, digits = 0;
        if (t[i] == '-' || t[i] == '+')
            ++i;
        for (; juce::CharacterFunctions::isDigit (t[i]); ++i)
            ++digits;
        if (t[i] == '.')
            for (++i; juce::CharacterFunctions::isDigit (t[i]); ++i)
                ++digits;
        // An exponent counts only after at least one digit, so "e5" falls through to the last test
        // and fails there.
        if (digits > 0 && (t[i] == 'e' || t[i] == 'E'))
        {
            ++i;
            if (t[i] == '-' || t[i] == '+')
                ++i;
            if (! juce::CharacterFunctions::isDigit (t[i]))
                return false;
            while (juce::CharacterFunctions::isDigit (t[i]))
                ++i;
        }
        // The position must have reached the end: "12 dB" stops at 2 of 5 characters and is
        // refused.
        return digits > 0 && i == t.length();
    }

    // Why a kit cannot be read; thrown inside this file only, to leave the region walk readable.
    struct ReadError
    {
        // Becomes the error text of the failed KitReadResult, so it has to name the place in the
        // kit by itself.
        juce::String message;
    };

    // The merged opcodes of one region, or a single control opcode, with typed access. An absent
    // opcode gives the caller's fallback, while one that is present but malformed throws ReadError
    // with its place in the kit.
    class Region
    {
    public:
        explicit Region (Opcodes values) : opcodes (std::move (values)) {}

        bool has (const char* name) const { return opcodes.count (name) > 0; }

        juce::String text (const char* name, const juce::String& fallback = {}) const
        {
            const auto found = opcodes.find (name);
            return found != opcodes.end() ? found->second.value : fallback;
        }

        // Besides refusing text that is no number, this bounds the value to a million either way,
        // so the casts to int elsewhere cannot overflow. A number too large for a double, such as
        // 1e999, is infinite and gives the fallback.
        double number (const char* name, double fallback) const
        {
            const auto found = opcodes.find (name);
            if (found == opcodes.end())
                return fallback;

            if (! isNumber (found->second.value))
                throw ReadError { found->second.where + ": " + juce::String (name) + "=" + found->second.value + " is not a number" };

            const double value = found->second.value.getDoubleValue();
            return std::isfinite (value) ? juce::jlimit (-1.0e6, 1.0e6, value) : fallback;
        }

        // Takes a key in the forms parseKey knows; a negative result stands for text that is no
        // key.
        int key (const char* name, int fallback) const
        {
            const auto found = opcodes.find (name);
            if (found == opcodes.end())
                return fallback;

            const int parsed = SfzKitReader::parseKey (found->second.value);
            if (parsed < 0)
                throw ReadError { found->second.where + ": " + juce::String (name) + "=" + found->second.value + " is not a key" };
            return parsed;
        }

        // key= sets both ends and the centre, so a drum key plays its sample unpitched.
        int lowKey() const { return key ("lokey", key ("key", 0)); }
        // The inner call is evaluated first, so a malformed key= is an error even where hikey= is
        // present. With key=36 and hikey=40 the region spans 36 to 40.
        int highKey() const { return key ("hikey", key ("key", 127)); }

        // amp_velcurve_N=level points, by velocity, as velocity / 127 and level 0..1.
        std::vector<KitLayerDescription::CurvePoint> velocityCurve() const
        {
            std::vector<KitLayerDescription::CurvePoint> curve;
            const juce::String prefix (velocityCurvePrefix);
            // The map is sorted by name, so the opcodes sharing the prefix lie next to one another
            // and the walk can stop at the first name without it.
            for (auto found = opcodes.lower_bound (prefix); found != opcodes.end() && found->first.startsWith (prefix); ++found)
            {
                const auto velocity = found->first.substring (prefix.length());
                // The length is tested before the conversion, so a long run of digits never
                // reaches getIntValue.
                if (velocity.isEmpty() || ! velocity.containsOnly ("0123456789") || velocity.length() > 3 || velocity.getIntValue() > 127)
                    throw ReadError { found->second.where + ": " + found->first + " names no velocity" };
                curve.push_back ({ (float) velocity.getIntValue() / 127.0f,
                                   (float) juce::jlimit (0.0, 1.0, number (found->first.toRawUTF8(), 0.0)) });
            }
            // The walk above goes by name, where amp_velcurve_127 comes before amp_velcurve_64, so
            // the points still need sorting by velocity.
            std::sort (curve.begin(), curve.end());
            return curve;
        }

        // A velocity opcode as 0..1.
        float velocity (const char* name, int fallback) const { return (float) juce::jlimit (0.0, 127.0, number (name, fallback)) / 127.0f; }

        // The cast drops any fraction before the limit applies, so lovel=63.9 counts as 63.
        int velocityLow() const { return juce::jlimit (0, 127, (int) number ("lovel", 0.0)); }
        int velocityHigh() const { return juce::jlimit (0, 127, (int) number ("hivel", 127.0)); }

    private:
        Opcodes opcodes;
    };

    // What a region that sounds plays, read from its opcodes once, each value checked as it is
    // read: a wide region is placed on every key it spans, and a key sorts its regions.
    struct PlayedRegion
    {
        // The fallbacks here are the values a region has when it and its enclosing headers name no
        // such opcode. Any of these reads may throw ReadError, so a PlayedRegion that exists has
        // passed the checks.
        explicit PlayedRegion (const Region& region)
            : lowKey (region.lowKey()), highKey (region.highKey()),
              velocityLow (region.velocityLow()), velocityHigh (region.velocityHigh()),
              transpose (region.number ("transpose", 0.0)), tuneCents (region.number ("tune", 0.0)),
              keyCentre (region.key ("pitch_keycenter", region.key ("key", 60))),
              keytrack (region.number ("pitch_keytrack", 100.0)),
              turn (region.number ("seq_position", 1.0) + region.number ("lorand", 0.0)),
              sequenceLength ((int) region.number ("seq_length", 1.0)), sequencePosition ((int) region.number ("seq_position", 1.0)),
              offBy ((int) region.number ("off_by", 0.0)), hasOffBy (region.has ("off_by")),
              group ((int) region.number ("group", 0.0)),
              volume (region.number ("volume", 0.0)), pan (region.number ("pan", 0.0)),
              ampVeltrack (region.number ("amp_veltrack", 100.0)), output (region.number ("output", 0.0)),
              polyphony (region.number ("polyphony", 8.0)), notePolyphony (region.number ("note_polyphony", polyphony)),
              hasVoices (region.has ("note_polyphony") || region.has ("polyphony")),
              attack (region.number ("ampeg_attack", 0.0)), decay (region.number ("ampeg_decay", 0.0)),
              sustain (region.number ("ampeg_sustain", 100.0)), release (region.number ("ampeg_release", 0.001)),
              delay (region.number ("ampeg_delay", 0.0)), hold (region.number ("ampeg_hold", 0.0)),
              offMode (region.text ("off_mode", "fast")), offTime (region.number ("off_time", 0.006)),
              offset (region.number ("offset", 0.0)), end (region.number ("end", -1.0)),
              ampRandom (region.number ("amp_random", 0.0)), pitchRandom (region.number ("pitch_random", 0.0)),
              oneShot (region.text ("loop_mode") == "one_shot"), velocityCurve (region.velocityCurve()),
              fadeIn (region.velocity ("xfin_lovel", 0), region.velocity ("xfin_hivel", 0)),
              fadeOut (region.velocity ("xfout_lovel", 127), region.velocity ("xfout_hivel", 127))
        {
        }

        // Semitones from the sample's own pitch. With tune=50, a centre of 60 and full keytrack,
        // key 62 gives 0.5 + 2 = 2.5; with only key=36 the centre is 36 as well and the result is
        // 0.
        double pitchAt (int playedKey) const { return transpose + tuneCents / 100.0 + (playedKey - keyCentre) * keytrack / 100.0; }

        int lowKey, highKey, velocityLow, velocityHigh;
        double transpose, tuneCents;
        int keyCentre;
        double keytrack;
        // The sequence position plus the low end of the random range. Three random alternatives
        // starting at 0, 0.33 and 0.66 get 1, 1.33 and 1.66, and so keep that order within one
        // sequence position.
        double turn; // the order a key plays its alternatives in
        int sequenceLength, sequencePosition;
        int offBy;
        // Tells off_by=0 from an absent off_by: both leave offBy at 0, but only the first makes
        // the region stop a group.
        bool hasOffBy;
        int group;
        // Members are initialised in the order of declaration, and notePolyphony takes polyphony
        // as its fallback, so polyphony must stay declared before it.
        double volume, pan, ampVeltrack, output, polyphony, notePolyphony;
        bool hasVoices;
        double attack, decay, sustain, release, delay, hold;
        juce::String offMode;
        double offTime, offset, end, ampRandom, pitchRandom;
        bool oneShot;
        std::vector<KitLayerDescription::CurvePoint> velocityCurve;
        // Velocities as 0..1. Without the opcodes the fade in is (0, 0) and the fade out (1, 1),
        // so neither covers a range.
        std::pair<float, float> fadeIn, fadeOut;
        // Not set by the constructor: addRegion fills it in, as it depends on the kit's folder and
        // default_path.
        juce::File samplePath;
    };

    // One region on one key. The pointer leads into KitBuilder's regions, so that vector must not
    // change once placing has begun.
    struct Placed
    {
        const PlayedRegion* region;
        // The key as the kit writes it, before the note and octave offsets, because
        // pitch_keycenter is written on that same scale.
        int key;
    };

    // Builds one kit and is then spent: regions, offsets and ignored names pile up in its members,
    // so a second build on the same object would start from the first one's leftovers.
    class KitBuilder
    {
    public:
        KitBuilder (const juce::File& sfzFile, const SfzFiles& kitFiles)
            : folder (sfzFile.getParentDirectory()), name (sfzFile.getFileName()), files (kitFiles) {}

        // Regions must be collected first, since that also settles the offsets used below. A
        // ReadError thrown on the way leaves this method and is caught by SfzKitReader::read.
        KitReadResult build (const std::vector<SfzTokenizer::Token>& tokens)
        {
            collectRegions (tokens);

            // Which keys sound first, so that a region is placed on the pads' keys only: one
            // reference per key, however wide its range.
            const int offset = noteOffset + 12 * octaveOffset;
            // The range a region covers after the offsets, cut to the MIDI notes 0 to 127. With
            // octave_offset=1, key 36 lands on 48; a region shifted entirely out of range gets a
            // first key above its last, and the loops over it do nothing.
            const auto keyRange = [offset] (const PlayedRegion& region) {
                return std::make_pair (juce::jmax (0, region.lowKey + offset), juce::jmin (127, region.highKey + offset));
            };

            std::bitset<128> sounding;
            for (const auto& region : regions)
                for (auto [k, last] = keyRange (region); k <= last; ++k)
                    sounding.set ((size_t) k);

            // Also reached when there are regions but the offsets move every one of them out of
            // the MIDI range.
            if (sounding.none())
                return KitReadResult::failure (name + ": the kit has no regions with a sample");

            KitReadResult result;
            if ((int) sounding.count() > KitDescription::maxPads)
                result.warnings.add (name + ": the kit plays " + juce::String ((int) sounding.count())
                                     + " keys; Kovalto plays the lowest " + juce::String (KitDescription::maxPads) + " and leaves "
                                     + juce::String ((int) sounding.count() - KitDescription::maxPads) + " out");

            int highestPadKey = 0;
            // Finds the key of the last pad that fits by counting sounding keys upwards, which
            // bounds the placing below.
            for (int k = 0, pads = 0; k < 128 && pads < KitDescription::maxPads; ++k)
                if (sounding[(size_t) k])
                {
                    highestPadKey = k;
                    ++pads;
                }

            std::map<int, std::vector<Placed>> byKey;
            for (const auto& region : regions)
            {
                // Asked once per region, so a cancelled read of a kit with many wide regions ends
                // soon; the partly built result is dropped.
                if (ReadCancellation::stopRequested())
                    return KitReadResult::failure (name + ": " + ReadCancellation::reason());

                // Undoes the offset for the stored key, so pitchAt later compares it with the
                // region's centre as written.
                for (auto [k, last] = keyRange (region); k <= juce::jmin (last, highestPadKey); ++k)
                    byKey[k].push_back ({ &region, k - offset });
            }

            const auto chokeGroups = chokeGroupsByGroup();

            // The map goes from the lowest key to the highest, so the pads come out in key order.
            for (auto& [key, placed] : byKey)
            {
                if ((int) result.kit.pads.size() == KitDescription::maxPads)
                    break;
                result.kit.pads.push_back (padFor (key, placed, chokeGroups));
                // One pad on a bus above 0 is enough to switch the whole kit to several outputs.
                result.kit.multiOut = result.kit.multiOut || result.kit.pads.back().outputBus > 0;
            }

            result.kit.numPads = (int) result.kit.pads.size();

            if (! ignored.empty())
            {
                // The names come from a set, so an opcode used in hundreds of regions is listed
                // once.
                juce::StringArray list;
                for (const auto& opcode : ignored)
                    list.add (opcode);
                result.warnings.add (name + ": Kovalto ignores " + list.joinIntoString (", "));
            }

            // Asks the same SfzFiles that supplied the text, so a kit held in memory is not
            // checked against the disk.
            KitReaderSupport::checkSamplesExist (result, name, [this] (const juce::File& f) { return files.exists (f); });
            return result;
        }

    private:
        // The opcodes a region takes: every level above it, each new header clearing its own
        // level and those below.
        void collectRegions (const std::vector<SfzTokenizer::Token>& tokens)
        {
            Level level = Level::none;
            std::map<Level, Opcodes> levels;

            // A region is complete only when the next header or the end of the tokens arrives, so
            // this runs at both points and does nothing unless a region is open.
            auto finishRegion = [&] {
                if (level != Level::region)
                    return;
                Opcodes merged;
                // Goes from the outermost level inwards, so an inner value replaces an outer one:
                // volume=-6 in a group gives way to volume=0 in its region. A region without
                // opcodes of its own can still play its group's sample.
                for (auto l : { Level::global, Level::master, Level::group, Level::region })
                    for (const auto& [opcode, token] : levels[l])
                        merged[opcode] = token;
                addRegion (Region (std::move (merged)));
            };

            for (const auto& token : tokens)
            {
                if (token.isHeader && ReadCancellation::stopRequested())
                    throw ReadError { token.where + ": " + ReadCancellation::reason() };

                if (token.isHeader)
                {
                    // Must come before the level changes and the clearing below, which would wipe
                    // the opcodes of the region just ended.
                    finishRegion();
                    level = levelOf (token);
                    // A new group clears group and region but keeps global and master. Control and
                    // ignored headers clear nothing, so regions after a <curve> still inherit what
                    // was set before it.
                    for (auto l : { Level::global, Level::master, Level::group, Level::region })
                        if (l >= level && level != Level::ignored && level != Level::control)
                            levels[l].clear();
                    continue;
                }

                // Control opcodes take effect at once and are not inherited. A default_path
                // therefore applies to regions that end after it, while the offsets are read after
                // collecting and their last values hold for the whole kit.
                if (level == Level::control)
                    readControl (token);
                else if (level == Level::ignored || level == Level::none)
                    ignored.insert (token.name);
                else
                {
                    if (playedOpcodes().count (token.name) == 0 && ! token.name.startsWith (velocityCurvePrefix))
                        ignored.insert (token.name);
                    // The token is kept whole rather than just its value, since the errors raised
                    // later need its place in the kit. An opcode repeated at one level takes its
                    // last value.
                    levels[level][token.name] = token;
                }
            }

            finishRegion();
        }

        // An unknown header fails the whole kit, whereas an unknown opcode is merely listed as
        // ignored.
        Level levelOf (const SfzTokenizer::Token& header)
        {
            static const std::map<juce::String, Level> known {
                { "control", Level::control }, { "global", Level::global }, { "master", Level::master },
                { "group", Level::group }, { "region", Level::region },
                { "curve", Level::ignored }, { "effect", Level::ignored }, { "midi", Level::ignored }, { "sample", Level::ignored },
            };

            const auto found = known.find (header.name);
            if (found == known.end())
                throw ReadError { header.where + ": unknown header <" + header.name + ">" };

            if (found->second == Level::ignored)
                ignored.insert ("<" + header.name + ">");
            return found->second;
        }

        void readControl (const SfzTokenizer::Token& token)
        {
            // Wraps the single token in a Region so that the offsets get the same number check and
            // error text as region opcodes.
            const Region control ({ { token.name, token } });

            if (token.name == "default_path")
                defaultPath = token.value.replaceCharacter ('\\', '/');
            else if (token.name == "note_offset")
                noteOffset = juce::jlimit (-127, 127, (int) control.number ("note_offset", 0.0));
            else if (token.name == "octave_offset")
                octaveOffset = juce::jlimit (-10, 10, (int) control.number ("octave_offset", 0.0));
            else
                ignored.insert (token.name);
        }

        // Drops regions that make no sound on a hit. They leave before PlayedRegion reads them, so
        // a malformed volume in a release region, for instance, does not fail the kit.
        void addRegion (Region region)
        {
            const auto sample = region.text ("sample");
            const auto trigger = region.text ("trigger", "attack");

            if (trigger == "release" || trigger == "release_key")
            {
                ignored.insert ("trigger=" + trigger);
                return;
            }

            // A name starting with '*' stands for a generated sound rather than a file, so it is
            // reported; a region with no sample at all is skipped silently.
            if (sample.isEmpty() || sample.startsWithChar ('*'))
            {
                if (sample.startsWithChar ('*'))
                    ignored.insert ("sample=" + sample);
                return;
            }

            const auto loopMode = region.text ("loop_mode");
            // Only the looping is left out: the region is still added and plays its sample.
            if (loopMode == "loop_continuous" || loopMode == "loop_sustain")
                ignored.insert ("loop_mode=" + loopMode);

            if (region.velocityLow() > region.velocityHigh() || region.lowKey() > region.highKey())
                return; // never sounds

            PlayedRegion played (region); // every value of the region is checked here, where its line is known
            // The two are joined as plain text, so default_path may end inside a file name: "kit_"
            // and "kick.wav" give "kit_kick.wav".
            played.samplePath = KitReaderSupport::resolve (folder, defaultPath + sample);
            regions.push_back (std::move (played));
        }

        // Groups that stop one another (off_by) choke as one: a pad choke group is symmetric, so
        // an open hi-hat stopped by the closed one also stops it, as on a real hi-hat.
        std::map<int, int> chokeGroupsByGroup() const
        {
            // A union-find forest: each group points towards a representative, and groups with the
            // same representative choke together. If group 1 is stopped by 2 and 2 by 3, all three
            // end up as one.
            std::map<int, int> parent;
            std::function<int (int)> root = [&] (int g) {
                while (parent[g] != g)
                    g = parent[g] = parent[parent[g]];
                return g;
            };
            auto join = [&] (int a, int b) {
                // Both groups must be entered as their own root first: a default entry would point
                // to group 0 and tie unrelated groups together.
                if (parent.count (a) == 0) parent[a] = a;
                if (parent.count (b) == 0) parent[b] = b;
                parent[root (a)] = root (b);
            };

            // A group that stops itself over several keys (closed, pedal and open hi-hat in one
            // group) chokes across its pads too; on one key it only cuts its own last hit.
            std::map<int, std::pair<int, int>> selfStoppingKeys;
            for (const auto& region : regions)
            {
                if (! region.hasOffBy)
                    continue;

                if (region.offBy != region.group)
                {
                    join (region.group, region.offBy);
                    continue;
                }

                const auto span = selfStoppingKeys.try_emplace (region.group, region.lowKey, region.highKey).first;
                // Widens the span to cover every region of the group. Closed and open hi-hats on
                // 42 and 46 give 42 to 46, while a snare on 38 alone stays 38 to 38.
                span->second = { std::min (span->second.first, region.lowKey), std::max (span->second.second, region.highKey) };
            }

            for (const auto& [group, keys] : selfStoppingKeys)
                if (keys.first < keys.second)
                    join (group, group);

            std::map<int, int> numbered, byGroup;
            for (const auto& entry : parent)
            {
                const int r = root (entry.first);
                if (numbered.count (r) == 0)
                {
                    // Taken before the insertion that follows, which makes the map larger. Sets
                    // are numbered from 0 in the order of their lowest group number.
                    const int next = (int) numbered.size();
                    numbered[r] = next;
                }
                byGroup[entry.first] = numbered[r];
            }
            return byGroup;
        }

        // Settings of the whole pad come from the first region placed on the key, in the order of
        // the file; the other regions contribute samples and layers relative to it.
        KitPadDescription padFor (int key, std::vector<Placed>& placed, const std::map<int, int>& chokeGroups) const
        {
            // Refers to the region itself and not to its slot in placed, so the sort further down
            // does not change which region is meant.
            const auto& first = *placed.front().region;
            KitPadDescription pad;

            pad.midiNote = key;
            pad.name = GeneralMidiDrums::nameForNote (key);
            if (pad.name.isEmpty())
                pad.name = first.samplePath.getFileNameWithoutExtension();
            pad.colour = GeneralMidiDrums::colourForNote (key);

            const double volumeDb = first.volume;
            const double pitch = first.pitchAt (placed.front().key);
            // Decibels to linear gain: 0 dB gives 1, and -6 dB about 0.5.
            pad.volume = (float) std::pow (10.0, volumeDb / 20.0);
            pad.pan = (float) (first.pan / 100.0);
            pad.pitch = (float) pitch;
            pad.oneShot = first.oneShot;
            pad.attack = (float) first.attack;
            pad.decay = (float) first.decay;
            pad.sustain = (float) (first.sustain / 100.0);
            pad.release = (float) first.release;
            pad.outputBus = (int) first.output;

            // As the format's players sound: the decay and release reach silence in their time, the
            // level follows velocity squared by amp_veltrack percent (a negative one inverting it),
            // a choked hit ends as its off_mode says, and a key counts its hits for the sequences.
            pad.envelopeShape = 1;
            pad.envelopeDelay = (float) first.delay;
            pad.envelopeHold = (float) first.hold;
            pad.velocityCurve = first.ampVeltrack < 0.0 ? 2 : 1;
            // The sign has already gone into the choice of curve, so only the amount remains: -50
            // gives curve 2 with a tracking of 0.5.
            pad.velocityTracking = (float) juce::jlimit (0.0, 1.0, std::abs (first.ampVeltrack) / 100.0);
            // Anything other than "normal" and "time" counts as "fast", which is also what an
            // absent off_mode reads as.
            pad.chokeMode = first.offMode == "normal" ? 0 : first.offMode == "time" ? 2 : 1;
            pad.chokeTime = (float) first.offTime;
            pad.roundRobin = 1;
            pad.layerChoice = 2; // every region holding the velocity sounds
            pad.randomGain = (float) first.ampRandom;
            pad.randomPitch = (float) first.pitchRandom;

            if (first.hasVoices)
                pad.voices = (int) first.notePolyphony;
            // Comes after the polyphony and overrides it.
            if (first.hasOffBy && first.offBy == first.group)
                pad.voices = 1; // a region stopping its own group: each hit cuts the last

            // A group that is only named in another group's off_by is found here too, since join
            // enters both sides.
            const auto choke = chokeGroups.find (first.group);
            if (choke != chokeGroups.end())
                pad.chokeGroup = choke->second;

            // Has to be stable, so that regions with equal turns keep the order of the file;
            // takeTurns numbers the samples in the order this leaves them.
            std::stable_sort (placed.begin(), placed.end(), [] (const Placed& a, const Placed& b) {
                return a.region->turn < b.region->turn;
            });

            for (const auto& p : placed)
            {
                const auto& region = *p.region;
                const float low = (float) region.velocityLow / 127.0f;
                const float high = (float) region.velocityHigh / 127.0f;
                // Gain and pitch are differences from the pad's. With the first region at -6 dB
                // and this one at -9, the sample holds -3, and the pad's own volume supplies the
                // rest.
                KitSampleDescription sample { region.samplePath, (float) (region.volume - volumeDb),
                                              (float) (region.pitchAt (p.key) - pitch) };
                sample.startFrame = (int) juce::jlimit (0.0, (double) (1 << 30), region.offset);
                // The stored end is one past the last frame: end=999 becomes 1000. Without the
                // opcode the value is -1 and the sample keeps its default end.
                if (region.end >= 0.0)
                    sample.endFrame = (int) juce::jlimit (1.0, (double) (1 << 30), region.end + 1.0); // end is the last frame played
                sample.sequenceLength = region.sequenceLength;
                sample.sequencePosition = region.sequencePosition;

                auto layer = std::find_if (pad.sample.layers.begin(), pad.sample.layers.end(), [&] (const KitLayerDescription& l) {
                    // Comparing floats for equality works because both sides come from the same
                    // division of whole velocities by 127.
                    return l.velocityLow == low && l.velocityHigh == high;
                });

                // A velocity range seen before gains another sample. The layer's curve and fades
                // stay those of the region that opened it.
                if (layer != pad.sample.layers.end())
                    layer->samples.push_back (sample);
                else
                    pad.sample.layers.push_back ({ low, high, { sample }, region.velocityCurve, region.fadeIn, region.fadeOut });
            }

            std::stable_sort (pad.sample.layers.begin(), pad.sample.layers.end(),
                              [] (const KitLayerDescription& a, const KitLayerDescription& b) { return a.velocityLow < b.velocityLow; });

            // Waits until the layers are complete, because the length of a sequence is the number
            // of samples sharing it.
            for (auto& layer : pad.sample.layers)
                takeTurns (layer);

            // Goes last, once every field and layer is filled in, as many values above are copied
            // from opcodes without limits of their own.
            pad.holdToRanges();
            return pad;
        }

        // Regions of one velocity range outside any sequence (random alternatives, or several
        // regions where one is meant) play in turn, one per hit, as a sequence of their own.
        static void takeTurns (KitLayerDescription& layer)
        {
            std::vector<KitSampleDescription*> alternatives;
            for (auto& sample : layer.samples)
                if (sample.sequenceLength <= 1)
                    alternatives.push_back (&sample);

            // A lone sample has nothing to alternate with and keeps the sequence values it came
            // with.
            if (alternatives.size() < 2)
                return;

            for (size_t i = 0; i < alternatives.size(); ++i)
            {
                // Three alternatives become positions 1, 2 and 3 of a sequence of 3. Samples
                // already in a longer sequence are left as they are.
                alternatives[i]->sequenceLength = (int) alternatives.size();
                alternatives[i]->sequencePosition = (int) i + 1;
            }
        }

        const juce::File folder;
        const juce::String name;
        // Held by reference, so the SfzFiles must outlive the builder.
        const SfzFiles& files;
        juce::String defaultPath;
        int noteOffset = 0, octaveOffset = 0;
        // Grows only while tokens are collected; after that, Placed entries point into it.
        std::vector<PlayedRegion> regions;
        std::set<juce::String> ignored;
    };
}

// The -1 handed over is what Region::key recognises as text that names no key.
int SfzKitReader::parseKey (const juce::String& text)
{
    // Lower case throughout, so "Bb3" reads as b flat.
    return NoteName::parse (text.toLowerCase(), -1);
}

KitReadResult SfzKitReader::read (const juce::File& sfzFile)
{
    // The temporary lasts until the inner call returns, which covers the builder's reference to
    // it.
    return read (sfzFile, SfzDiskFiles());
}

// The stages before the builder report failure through an error text, which ends the read at once;
// only the builder throws.
KitReadResult SfzKitReader::read (const juce::File& sfzFile, const SfzFiles& files)
{
    const auto lines = SfzPreprocessor::run (sfzFile, files);
    if (lines.error.isNotEmpty())
        return KitReadResult::failure (lines.error);

    const auto tokens = SfzTokenizer::run (lines.lines);
    if (tokens.error.isNotEmpty())
        return KitReadResult::failure (tokens.error);

    try
    {
        return KitBuilder (sfzFile, files).build (tokens.tokens);
    }
    catch (const ReadError& error)
    {
        return KitReadResult::failure (error.message);
    }
}
