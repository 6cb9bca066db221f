/*
 * Adds up the bytes reported by callers on a shared atomic; without glibc it does nothing.
 */
#include "FreedMemory.h"

#include "DecodingThreads.h"

#include <atomic>
#include <cstdlib> // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace
{
    constexpr std::int64_t worthTrimming = 64 * 1024 * 1024;
    std::atomic<std::int64_t> letGoSinceTrim { 0 };
}

void returnFreedMemoryToTheSystem (std::int64_t bytesLetGo)
{
#if defined(__GLIBC__)
    // fetch_add returns the earlier total: 40 MB, then 30 MB, gives 70 and trims.
    if (bytesLetGo <= 0 || letGoSinceTrim.fetch_add (bytesLetGo) + bytesLetGo < worthTrimming)
        return;

    letGoSinceTrim = 0;
    juce::SharedResourcePointer<DecodingThreads> threads;
    threads->runLater ([] { malloc_trim (0); });
#else
    (void) bytesLetGo;
#endif
}
