// The host hands setStateInformation whatever its project file holds.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Built once, like a host's instances; never destroyed, so libFuzzer's exit does not race them.
    static auto& restored = *new fuzz::ReusedProcessor();
    static auto& reloaded = *new fuzz::ReusedProcessor();

    auto& processor = restored.reset();
    processor.setStateInformation (data, (int) size);
    fuzz::checkPads (processor);
    fuzz::playEveryActivePad (processor);

    // What was restored must be saved and restored again without loss of form.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    auto& again = reloaded.reset();
    again.setStateInformation (saved.getData(), (int) saved.getSize());
    fuzz::require (again.getNumPads() == processor.getNumPads(), "numPads changed across save and restore");
    fuzz::checkPads (again);
    return 0;
}
