// The host hands setStateInformation whatever its project file holds.

#include "FuzzSupport.h"

#include "formats/StateChunk.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Built once, like a host's instance; never destroyed, so libFuzzer's exit does not race it.
    static auto& restored = *new fuzz::ReusedProcessor();

    auto& processor = restored.reset();
    processor.setStateInformation (data, (int) size);
    fuzz::checkPads (processor);
    fuzz::playEveryActivePad (processor);

    // What was restored must be saved whole: a new instance restoring the saved state reads
    // exactly the kit this one holds.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto again = StateChunk::read (saved.getData(), (int) saved.getSize(), restored.initialKit());
    fuzz::require (again.succeeded(), "a saved state does not read back");
    fuzz::require (again.kit == processor.describeKit(), "a saved state reads back as another kit");
    return 0;
}
