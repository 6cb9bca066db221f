// A ".drumkit" file may come from anywhere: another machine, an old version, a damaged disk.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto kit = fuzz::scratchFile (".drumkit");
    kit.replaceWithData (data, size);

    KovaltoProcessor processor;
    processor.loadKit (kit);
    fuzz::checkPads (processor);
    fuzz::playEveryActivePad (processor);
    return 0;
}
