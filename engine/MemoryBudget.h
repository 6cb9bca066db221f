#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// How much memory a load may give its samples: KOVALTO_MEMORY_BUDGET_MB when it is set, else half
// the machine's physical memory, less what the other Kovalto instances of the process hold. Each
// instance owns one and tells it what its kit holds after every change.
class MemoryBudget
{
public:
    MemoryBudget();
    ~MemoryBudget();

    // What this instance's samples take now.
    void setHeld (std::int64_t bytes);
    std::int64_t held() const;

    // What a load by this instance may take: the whole budget, less what the others hold.
    std::int64_t availableForLoad() const;

    // The budget of the whole process, read afresh each time (so a test or a user can change it).
    static std::int64_t processBudget();

private:
    JUCE_DECLARE_NON_COPYABLE (MemoryBudget)
};
