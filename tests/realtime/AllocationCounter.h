#pragma once

// Counts heap calls (malloc and friends, and so every operator new and delete) made by the
// current thread while an AllocationCounter is alive. Put one around exactly the audio-thread
// call under test; everything outside it is not counted.
//
// This program replaces the C allocator's entry points to do so (AllocationCounter.cpp). A
// sanitizer build brings its own allocator, so there the counter is not available.
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    static bool available() noexcept;

    int allocations() const noexcept; // malloc, calloc, realloc, aligned forms (new, new[])
    int frees() const noexcept;       // free of a non-null pointer (delete, delete[])

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;
};

// The heap calls `call` makes on this thread, around exactly that call.
struct HeapCalls
{
    int allocations = 0, frees = 0;
};

template <typename Call>
HeapCalls countHeapCalls (Call&& call)
{
    const AllocationCounter counter;
    call();
    return { counter.allocations(), counter.frees() };
}
