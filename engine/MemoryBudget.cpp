#include "MemoryBudget.h"

#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>

namespace
{
    constexpr std::int64_t megabyte = 1024 * 1024;

    struct Holdings
    {
        std::mutex mutex;
        std::map<const MemoryBudget*, std::int64_t> byInstance;
    };

    // An object, not a leaked pointer: a host that loads and unloads the module many times (a
    // plug-in scan) would lose it at each unload. Every instance is gone before the module's
    // statics are destroyed.
    Holdings& holdings()
    {
        static Holdings all;
        return all;
    }
}

MemoryBudget::MemoryBudget()
{
    auto& all = holdings();
    const std::lock_guard<std::mutex> lock (all.mutex);
    all.byInstance[this] = 0;
}

MemoryBudget::~MemoryBudget()
{
    auto& all = holdings();
    const std::lock_guard<std::mutex> lock (all.mutex);
    all.byInstance.erase (this);
}

void MemoryBudget::setHeld (std::int64_t bytes)
{
    auto& all = holdings();
    const std::lock_guard<std::mutex> lock (all.mutex);
    all.byInstance[this] = bytes;
}

std::int64_t MemoryBudget::held() const
{
    auto& all = holdings();
    const std::lock_guard<std::mutex> lock (all.mutex);
    return all.byInstance[this];
}

std::int64_t MemoryBudget::availableForLoad() const
{
    std::int64_t others = 0;
    {
        auto& all = holdings();
        const std::lock_guard<std::mutex> lock (all.mutex);
        for (const auto& [instance, bytes] : all.byInstance)
            if (instance != this)
                others += bytes;
    }
    return juce::jmax ((std::int64_t) 0, processBudget() - others);
}

std::int64_t MemoryBudget::processBudget()
{
    if (const char* text = std::getenv ("KOVALTO_MEMORY_BUDGET_MB"))
    {
        const auto value = juce::String (text).trim();
        // More digits than any machine's memory in megabytes: no limit, rather than a product
        // that overflows into a budget of nothing.
        constexpr int mostDigits = 12;
        if (value.isNotEmpty() && value.containsOnly ("0123456789"))
            return value.length() <= mostDigits ? value.getLargeIntValue() * megabyte
                                                : std::numeric_limits<std::int64_t>::max() / 2;
    }

    return (std::int64_t) juce::SystemStats::getMemorySizeInMegabytes() * megabyte / 2;
}
