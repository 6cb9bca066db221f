// The renderer's MIDI file comes from anywhere: read, it gives events in time order that each
// land in exactly one block, and every block reads back as the events it was handed.

#include "FuzzSupport.h"

#include "render/MidiEventList.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const auto folder = fuzz::privateFolder ("kovalto-fuzz-midi");
    static const auto input = folder.getChildFile ("input.mid");

    input.replaceWithData (data, size);
    MidiEventList list;
    if (! MidiEventList::load (input, 48000.0, list).wasOk())
        return 0;

    const auto& events = list.getEvents();
    for (size_t i = 1; i < events.size(); ++i)
        fuzz::require (events[i - 1].sample <= events[i].sample, "events are out of time order");

    // Events far away are what --max-length refuses; feed only what a bounded render would.
    constexpr int blockSize = 4096;
    constexpr juce::int64 lastBlockStart = 48000LL * 60;
    juce::MidiBuffer block;
    size_t cursor = 0, handed = 0;
    for (juce::int64 start = 0; cursor < events.size() && start <= lastBlockStart; start += blockSize)
    {
        block.clear();
        const auto before = cursor;
        list.fillBlock (block, start, blockSize, cursor);

        size_t read = 0;
        for (const auto metadata : block)
        {
            fuzz::require (metadata.samplePosition >= 0 && metadata.samplePosition < blockSize, "an event lies outside its block");
            const auto& expected = events[before + read].message;
            fuzz::require (metadata.numBytes == expected.getRawDataSize()
                               && std::memcmp (metadata.data, expected.getRawData(), (size_t) metadata.numBytes) == 0,
                           "a block reads back another event than it was handed");
            ++read;
        }
        fuzz::require (read == cursor - before, "a block holds another number of events than it was handed");
        handed += read;
    }
    fuzz::require (handed == cursor, "events were lost between blocks");
    return 0;
}
