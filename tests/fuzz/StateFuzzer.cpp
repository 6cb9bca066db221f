// The host hands setStateInformation whatever its project file holds.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    KovaltoProcessor processor;
    processor.setStateInformation (data, (int) size);
    fuzz::checkPads (processor);
    fuzz::playEveryActivePad (processor);

    // What was restored must be saved and restored again without loss of form.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    KovaltoProcessor reloaded;
    reloaded.setStateInformation (saved.getData(), (int) saved.getSize());
    fuzz::require (reloaded.getNumPads() == processor.getNumPads(), "numPads changed across save and restore");
    fuzz::checkPads (reloaded);
    return 0;
}
