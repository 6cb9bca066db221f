// A ".drumkit" file may come from anywhere: another machine, an old version, a damaged disk.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Built once; never destroyed, so libFuzzer's exit does not race it.
    static auto& reused = *new fuzz::ReusedProcessor();

    // A kit is a file: its folder is where relative sample paths lead.
    const auto kit = fuzz::scratchFile (".drumkit");
    kit.replaceWithData (data, size);

    auto& processor = reused.reset();
    if (! processor.loadKit (kit))
        fuzz::require (reused.unchangedSinceReset(), "a refused kit changed the processor");

    fuzz::checkPads (processor);
    fuzz::playEveryActivePad (processor);
    return 0;
}
