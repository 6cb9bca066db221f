/*
 * Caches overviews that are read in the background. find records an empty entry and queues the
 * read, the reader appends its result to the shared Arrivals, and takeArrivals moves it into the
 * entry, from where later calls to find return it.
 */
#include "WaveformOverviews.h"

WaveformOverviews::WaveformOverviews() = default;

WaveformOverviews::~WaveformOverviews()
{
    // Does not wait for the readers: each queued job shares ownership of the Arrivals, so it can
    // finish after this object is gone.
    arrivals->stop = true;
}

std::shared_ptr<const SampleOverview> WaveformOverviews::find (const LoadedSample::Ptr& sample)
{
    if (sample == nullptr || ! sample->isStreamed())
        return nullptr;

    const auto* key = &sample->audioOwner();
    if (const auto known = entries.find (key); known != entries.end())
        return known->second.overview;

    LoadedSample::Ptr owner (&sample->audioOwner());
    // Recorded before the read is queued, so repeated paints do not queue it again. A failed read
    // leaves the entry null and is not retried while the entry lasts.
    entries[key] = { owner, nullptr };

    threads->runLater ([owner, shared = arrivals] {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::shared_ptr<const SampleOverview> overview = SampleOverview::read (*owner, formats, &shared->stop);
        const std::scoped_lock hold (shared->lock);
        shared->read.emplace_back (owner, std::move (overview));
    });
    return nullptr;
}

bool WaveformOverviews::takeArrivals()
{
    std::vector<std::pair<LoadedSample::Ptr, std::shared_ptr<const SampleOverview>>> taken;
    {
        const std::scoped_lock hold (arrivals->lock);
        taken.swap (arrivals->read);
    }

    bool arrived = false;
    for (auto& [sample, overview] : taken)
        if (const auto entry = entries.find (sample.get()); entry != entries.end() && entry->second.sample == sample && overview != nullptr)
        {
            entry->second.overview = std::move (overview);
            arrived = true;
        }

    // A sample only this holds is drawn nowhere any more; a read still running keeps its own.
    for (auto it = entries.begin(); it != entries.end();)
        it = it->second.sample->getReferenceCount() == 1 ? entries.erase (it) : std::next (it);

    return arrived;
}
