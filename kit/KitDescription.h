#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// What a kit is, as stored: the master settings, the pad count and, per pad, every stored setting
// and where its samples come from. A plain value with no behaviour: every reader (the plug-in
// state, .drumkit files, folder import, Hydrogen and SFZ kits) produces one and every writer
// consumes one; the processor applies a description to its pads in one place and describes its
// pads as one. Defaults are a new instance's.
struct KitSampleDescription
{
    juce::File path;
    float gainDb = 0.0f;
    float pitchSemitones = 0.0f;

    bool operator== (const KitSampleDescription& other) const noexcept;
    bool operator!= (const KitSampleDescription& other) const noexcept { return ! operator== (other); }
};

// One velocity layer of an explicit layer list: its samples in round-robin order.
struct KitLayerDescription
{
    float velocityLow = 0.0f;  // 0..1, inclusive
    float velocityHigh = 1.0f; // 0..1, inclusive
    std::vector<KitSampleDescription> samples;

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
    float volume = 1.0f;          // gain
    float pan = 0.0f;             // -1 left .. +1 right
    float pitch = 0.0f;           // semitones
    bool oneShot = true;
    int chokeGroup = -1;          // negative: none
    int outputBus = 0;            // 0 main, 1..6 auxiliary
    int voices = 8;               // hits of this pad sounding at once, 1..16
    float velocityTracking = 1.0f; // 0..1: how far a hit's level follows its velocity (0: every hit at full level)
    float attack = 0.001f;        // seconds
    float decay = 0.1f;           // seconds
    float sustain = 1.0f;         // level
    float release = 0.05f;        // seconds
    float filterCutoff = 20000.0f;
    float filterResonance = 0.707f;
    bool compressorEnabled = false;
    float compressorThreshold = -12.0f;
    float compressorRatio = 4.0f;
    bool eqEnabled = false;
    float eqLowGain = 0.0f, eqMidGain = 0.0f, eqHighGain = 0.0f;
    bool distortionEnabled = false;
    float distortionDrive = 0.0f, distortionMix = 0.0f;
    bool reverbEnabled = false;
    float reverbSize = 0.3f, reverbDecay = 0.5f;

    KitSampleSource sample;

    // Brings every setting into its range (see PadSettingRanges.h); a reader calls it on what it read.
    void holdToRanges() noexcept;

    bool operator== (const KitPadDescription& other) const noexcept;
    bool operator!= (const KitPadDescription& other) const noexcept { return ! operator== (other); }
};

struct KitMasterDescription
{
    float volume = 1.0f;
    float pan = 0.0f;
    float tune = 0.0f; // semitones
    bool limiterEnabled = true;

    bool operator== (const KitMasterDescription& other) const noexcept;
    bool operator!= (const KitMasterDescription& other) const noexcept { return ! operator== (other); }
};

struct KitDescription
{
    KitMasterDescription master;
    bool multiOut = false;  // off: every pad plays through the main pair
    int numPads = 12;
    std::vector<KitPadDescription> pads; // pads[i] is pad i; at most 64

    static constexpr int maxPads = 64;

    // numPads within 0..maxPads, at most maxPads pads, and every pad's and the master's settings
    // within their ranges.
    void holdToRanges() noexcept;

    bool operator== (const KitDescription& other) const noexcept;
    bool operator!= (const KitDescription& other) const noexcept { return ! operator== (other); }
};
