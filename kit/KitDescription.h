#pragma once

#include "PadSettingRanges.h"

#include <juce_core/juce_core.h>

#include <vector>

// What a kit is, as stored: the master settings, the pad count and, per pad, every stored setting
// and where its samples come from. A plain value with no behaviour: every reader (the plug-in
// state, .drumkit files, folder import, Hydrogen and SFZ kits) produces one and every writer
// consumes one; the processor applies a description to its pads in one place and describes its
// pads as one. Defaults are a new instance's; those of ranged settings are their range's.
struct KitSampleDescription
{
    juce::File path;
    float gainDb = 0.0f;
    float pitchSemitones = 0.0f;
    int startFrame = 0;       // frames of the file skipped at the start
    int endFrame = 0;         // the frame playing stops at; 0: the file's end
    int sequenceLength = 1;   // with per-hit round robin: sounds on hits whose count modulo the
    int sequencePosition = 1; // length, plus one, is the position

    bool operator== (const KitSampleDescription& other) const noexcept;
    bool operator!= (const KitSampleDescription& other) const noexcept { return ! operator== (other); }
};

// One velocity layer of an explicit layer list: its samples in round-robin order.
struct KitLayerDescription
{
    float velocityLow = 0.0f;  // 0..1, inclusive
    float velocityHigh = 1.0f; // 0..1, inclusive
    std::vector<KitSampleDescription> samples;

    // The layer's own velocity curve: (velocity, level) points, both 0..1, joined by straight
    // lines, with velocity 0 at level 0 and 1 at level 1 unless given. Empty: the pad's curve.
    using CurvePoint = std::pair<float, float>;
    std::vector<CurvePoint> velocityCurve;

    // Velocity crossfades, for pads that play every layer holding a hit's velocity: the layer
    // fades in from the first velocity of `fadeIn` to its second and out from the first of
    // `fadeOut` to its second, each at equal power. The defaults fade nothing.
    std::pair<float, float> fadeIn { 0.0f, 0.0f }, fadeOut { 1.0f, 1.0f };

    bool operator== (const KitLayerDescription& other) const noexcept;
    bool operator!= (const KitLayerDescription& other) const noexcept { return ! operator== (other); }
};

// Where a pad's samples come from: a single file or level-word folder (`path`), or an explicit
// list of layers. Both empty: the pad has no sample.
struct KitSampleSource
{
    juce::File path;
    std::vector<KitLayerDescription> layers;

    // Set when describing a pad whose samples could not be loaded: its paths are still written,
    // so the kit plays again once the files are back. Readers leave it false; it takes no part in
    // comparisons.
    bool missing = false;

    bool isEmpty() const noexcept { return path == juce::File() && layers.empty(); }

    // Names the same samples with the same gains, pitches and layers.
    bool operator== (const KitSampleSource& other) const noexcept;
    bool operator!= (const KitSampleSource& other) const noexcept { return ! operator== (other); }
};

struct KitPadDescription
{
    juce::String name { "Pad" };
    juce::uint32 colour = 0xff00ff88; // ARGB
    int midiNote = 36;
    float volume = PadSettingRanges::volume.defaultValue; // gain
    float pan = PadSettingRanges::pan.defaultValue;       // -1 left .. +1 right
    float pitch = PadSettingRanges::pitch.defaultValue;   // semitones
    bool oneShot = true;
    int chokeGroup = PadSettingRanges::chokeGroup.defaultValue; // negative: none
    int outputBus = PadSettingRanges::outputBus.defaultValue;   // 0 main, 1..6 auxiliary
    int voices = PadSettingRanges::voices.defaultValue;         // hits of this pad sounding at once
    float velocityTracking = PadSettingRanges::velocityTracking.defaultValue; // how far a hit's level follows its velocity
    int velocityCurve = PadSettingRanges::velocityCurve.defaultValue;
    int panLaw = PadSettingRanges::panLaw.defaultValue;
    int envelopeShape = PadSettingRanges::envelopeShape.defaultValue;
    float envelopeDelay = PadSettingRanges::envelopeDelay.defaultValue; // seconds
    float envelopeHold = PadSettingRanges::envelopeHold.defaultValue;   // seconds
    int chokeMode = PadSettingRanges::chokeMode.defaultValue;
    float chokeTime = PadSettingRanges::chokeTime.defaultValue;         // seconds
    int layerChoice = PadSettingRanges::layerChoice.defaultValue;
    int roundRobin = PadSettingRanges::roundRobin.defaultValue;
    float randomGain = PadSettingRanges::randomGain.defaultValue;       // dB
    float randomPitch = PadSettingRanges::randomPitch.defaultValue;     // cents
    float attack = PadSettingRanges::attack.defaultValue;   // seconds
    float decay = PadSettingRanges::decay.defaultValue;     // seconds
    float sustain = PadSettingRanges::sustain.defaultValue; // level
    float release = PadSettingRanges::release.defaultValue; // seconds
    float filterCutoff = PadSettingRanges::filterCutoff.defaultValue;
    float filterResonance = PadSettingRanges::filterResonance.defaultValue;
    bool compressorEnabled = false;
    float compressorThreshold = PadSettingRanges::compressorThreshold.defaultValue;
    float compressorRatio = PadSettingRanges::compressorRatio.defaultValue;
    bool eqEnabled = false;
    float eqLowGain = PadSettingRanges::eqGain.defaultValue;
    float eqMidGain = PadSettingRanges::eqGain.defaultValue;
    float eqHighGain = PadSettingRanges::eqGain.defaultValue;
    bool distortionEnabled = false;
    float distortionDrive = PadSettingRanges::distortionDrive.defaultValue;
    float distortionMix = PadSettingRanges::distortionMix.defaultValue;
    bool reverbEnabled = false;
    float reverbSize = PadSettingRanges::reverbSize.defaultValue;
    float reverbDecay = PadSettingRanges::reverbDecay.defaultValue;

    KitSampleSource sample;

    // Brings every setting into its range (see PadSettingRanges.h); a reader calls it on what it read.
    void holdToRanges() noexcept;

    bool operator== (const KitPadDescription& other) const noexcept;
    bool operator!= (const KitPadDescription& other) const noexcept { return ! operator== (other); }
};

struct KitMasterDescription
{
    float volume = PadSettingRanges::masterVolume.defaultValue;
    float pan = PadSettingRanges::masterPan.defaultValue;
    float tune = PadSettingRanges::masterTune.defaultValue; // semitones
    bool limiterEnabled = true;
    // The volume acts on the auxiliary pairs too, not on the main pair alone. On for a new
    // instance; a state from before the setting existed keeps it off.
    bool volumeOnEveryBus = true;
    int panLaw = PadSettingRanges::masterPanLaw.defaultValue; // a state that does not say: 0
    // Samples longer than a second stream from disk (on for a new instance), or off: every
    // sample is held whole in memory, as a state from before the setting existed keeps it. A
    // streamed hit sounds the same as one held whole as long as the disk keeps up; a host
    // rendering faster than real time says so (non-realtime), and the render waits for the disk.
    bool streamSamples = true;

    bool operator== (const KitMasterDescription& other) const noexcept;
    bool operator!= (const KitMasterDescription& other) const noexcept { return ! operator== (other); }
};

struct KitDescription
{
    KitMasterDescription master;
    bool multiOut = false;  // off: every pad plays through the main pair
    int numPads = PadSettingRanges::numPads.defaultValue;
    std::vector<KitPadDescription> pads; // pads[i] is pad i; at most maxPads

    static constexpr int maxPads = PadSettingRanges::numPads.maximum;

    // numPads within 0..maxPads, at most maxPads pads, and every pad's and the master's settings
    // within their ranges.
    void holdToRanges() noexcept;

    bool operator== (const KitDescription& other) const noexcept;
    bool operator!= (const KitDescription& other) const noexcept { return ! operator== (other); }
};
