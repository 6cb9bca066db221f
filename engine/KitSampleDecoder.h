#pragma once

#include "pad/SampleRateConverter.h"
#include "pad/SampleSet.h"

#include "kit/KitDescription.h"

#include <atomic>
#include <memory>

// How far a kit load has come, for an editor to show, and a way to call it off.
struct LoadProgress
{
    std::atomic<float> fraction { 0.0f }; // 0..1: the share of the files decoded
    std::atomic<bool> cancelled { false };
};

// Decodes the samples a kit names on the process's decoding threads (DecodingThreads). Each
// audio file is decoded once however many layers, regions or pads play it, at whatever gains and
// pitches (those stay with the sample the voice plays, not in its audio).
//
// A decode that is called off or gives up on a file that does not answer returns while reads may
// still be running: those keep the format manager (and everything else they use) alive
// themselves, since one stuck in the kernel may return after its caller has gone.
class KitSampleDecoder
{
public:
    struct Result
    {
        SampleSet::Ptr set;       // null when nothing the source names could be loaded
        bool someMissing = false; // a sample the source names could not be loaded
    };

    struct Options
    {
        LoadProgress* progress = nullptr;
        int maxThreads = 0;  // 0: every decoding thread
        double rate = 0.0;   // each sample brought to it by the thread that decodes it (0: each keeps its own)
        // Refuse the whole kit, decoding nothing, when its new samples would take more (< 0: no limit).
        std::int64_t budgetBytes = -1;
        // Give up on the files still being read when none has finished for this long (0: wait).
        double stallSeconds = 0.0;
        // Samples held already: a file whose stamp (FileStamp) has not changed since one of these was
        // read from it, at `rate`, is taken from here rather than read again.
        std::vector<LoadedSample::Ptr> held;
        // Samples longer than this are decoded only as far as the part held in memory and
        // streamed (StreamedSamples); 0: every sample is held whole.
        double streamLongerThanSeconds = 0.0;
    };

    struct Decoded
    {
        std::vector<Result> results; // one per source, in order; an empty source gives a null set
        bool cancelled = false;      // called off: `results` is empty
        juce::String refusal;        // over the budget: `results` is empty and this says why
        juce::StringArray failures;  // each file that did not load, and why
        juce::StringArray leftOut;   // of those, the files given up on because they did not answer
        int filesNamed = 0, filesLoaded = 0;
    };

    static Decoded decodeKit (const std::vector<KitSampleSource>& sources,
                              std::shared_ptr<juce::AudioFormatManager> formatManager, const Options& options);

    // decodeKit without a budget: the results, or none when `progress` was cancelled.
    static std::vector<Result> decode (const std::vector<KitSampleSource>& sources,
                                       std::shared_ptr<juce::AudioFormatManager> formatManager,
                                       LoadProgress* progress = nullptr, int maxThreads = 0, double rate = 0.0);

    // Every sample of `sets` that is not at `rate`, converted on the decoding threads, each audio
    // once: from its file where the file still decodes to the audio it was made from (see
    // SampleRateConverter), else from the audio held. Files still being read when none has
    // finished for `stallSeconds` (0: wait for all) are converted from the audio held instead.
    // The sets must stay alive while the result is used.
    static SampleRateConverter::Conversions reconvert (const std::vector<SampleSet::Ptr>& sets, double rate,
                                                       std::shared_ptr<juce::AudioFormatManager> formatManager,
                                                       int maxThreads = 0, double stallSeconds = 0.0);

    // The layers a source describes: its explicit layers, a folder's level-word layers, or one
    // layer holding a single file.
    static std::vector<KitLayerDescription> layersOf (const KitSampleSource& source);

    // The memory the audio of the distinct samples in `sets` takes (shared audio counted once).
    static std::int64_t bytesHeldBy (const std::vector<SampleSet::Ptr>& sets);
};
