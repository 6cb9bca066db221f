/*
 * Compares descriptions by value and clamps them into the ranges of PadSettingRanges. Pad settings
 * go through PadSettingFields::forEach for both jobs, so a field on that list needs no code here,
 * while sample, layer, master and kit-wide settings are written out by hand. KitChange relies on
 * these comparisons to find what an edit touched. The kit's holdToRanges() works down through each
 * pad to its layers and samples.
 */
#include "KitDescription.h"

#include "PadSettingFields.h"

#include <algorithm>

namespace
{
    namespace R = PadSettingRanges;

    // The overload is picked by the type of the range listed with a field, so one generic visitor
    // can clamp floats and ints and pass Unranged fields through unchanged.
    float held (const FloatSettingRange& range, float value) noexcept { return range.clamp (value); }
    int held (const IntSettingRange& range, int value) noexcept { return range.clamp (value); }

    template <typename Value>
    Value held (PadSettingFields::Unranged, Value value) noexcept { return value; }
}

bool KitSampleDescription::operator== (const KitSampleDescription& other) const noexcept
{
    // Floats are compared exactly, so the smallest difference in gain or pitch counts as a change.
    return path == other.path && gainDb == other.gainDb && pitchSemitones == other.pitchSemitones
        && startFrame == other.startFrame && endFrame == other.endFrame
        && sequenceLength == other.sequenceLength && sequencePosition == other.sequencePosition;
}

bool KitLayerDescription::operator== (const KitLayerDescription& other) const noexcept
{
    return velocityLow == other.velocityLow && velocityHigh == other.velocityHigh && samples == other.samples
        && velocityCurve == other.velocityCurve && fadeIn == other.fadeIn && fadeOut == other.fadeOut;
}

bool KitSampleSource::operator== (const KitSampleSource& other) const noexcept
{
    return path == other.path && layers == other.layers;
}

bool KitPadDescription::operator== (const KitPadDescription& other) const noexcept
{
    bool same = sample == other.sample;
    // Testing `same` first skips the remaining comparisons after a mismatch, though forEach still
    // visits the fields.
    PadSettingFields::forEach ([&] (const char*, auto field, const auto&) { same = same && this->*field == other.*field; });
    return same;
}

bool KitMasterDescription::operator== (const KitMasterDescription& other) const noexcept
{
    // A new master setting has to be added here by hand, or KitChange will not see edits to it.
    return volume == other.volume && pan == other.pan && tune == other.tune && limiterEnabled == other.limiterEnabled
        && volumeOnEveryBus == other.volumeOnEveryBus && panLaw == other.panLaw && streamSamples == other.streamSamples;
}

bool KitDescription::operator== (const KitDescription& other) const noexcept
{
    return master == other.master && multiOut == other.multiOut && numPads == other.numPads && pads == other.pads;
}

void KitPadDescription::holdToRanges() noexcept
{
    PadSettingFields::forEach ([this] (const char*, auto field, const auto& range) { this->*field = held (range, this->*field); });

    for (auto& layer : sample.layers)
    {
        layer.velocityLow = R::layerVelocity.clamp (layer.velocityLow);
        layer.velocityHigh = R::layerVelocity.clamp (layer.velocityHigh);

        for (auto& [velocity, level] : layer.velocityCurve)
        {
            velocity = R::layerVelocity.clamp (velocity);
            level = R::layerVelocity.clamp (level);
        }
        for (auto* fade : { &layer.fadeIn, &layer.fadeOut })
        {
            fade->first = R::layerVelocity.clamp (fade->first);
            // Uses the first point already clamped, so a fade never runs backwards: (0.6, 0.2)
            // becomes (0.6, 0.6).
            fade->second = std::max (fade->first, R::layerVelocity.clamp (fade->second));
        }
        // Stable, so points at the same velocity keep their stored order, including those that
        // clamping brought together: velocities 1.3 and 1.1 both become 1 and stay in that order.
        std::stable_sort (layer.velocityCurve.begin(), layer.velocityCurve.end(),
                          [] (const auto& a, const auto& b) { return a.first < b.first; });

        for (auto& s : layer.samples)
        {
            s.gainDb = R::sampleGainDb.clamp (s.gainDb);
            s.pitchSemitones = R::samplePitch.clamp (s.pitchSemitones);
            // Start and end are clamped separately, with no check between them: an endFrame of 0
            // below startFrame is valid, since it stands for the file's end.
            s.startFrame = R::sampleFrame.clamp (s.startFrame);
            s.endFrame = R::sampleEnd.clamp (s.endFrame);
            s.sequenceLength = R::sequenceLength.clamp (s.sequenceLength);
            s.sequencePosition = R::sequencePosition.clamp (s.sequencePosition);
        }
    }
}

void KitDescription::holdToRanges() noexcept
{
    numPads = R::numPads.clamp (numPads);

    // Only cuts a list that is too long; a shorter one is not filled up, and numPads is not
    // matched to its size.
    if (pads.size() > (size_t) maxPads)
        pads.resize ((size_t) maxPads);

    for (auto& pad : pads)
        pad.holdToRanges();

    master.volume = R::masterVolume.clamp (master.volume);
    master.pan = R::masterPan.clamp (master.pan);
    master.tune = R::masterTune.clamp (master.tune);
    master.panLaw = R::masterPanLaw.clamp (master.panLaw);
}
