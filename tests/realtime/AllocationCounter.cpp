/*
 * Puts counting wrappers in place of the C allocation functions, each forwarding to glibc's own.
 * They serve the whole program, so each looks at a thread-local flag and counts only while the
 * calling thread has a counter alive. The counts are thread-local too, which keeps other threads
 * out of them without locks or atomics.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <malloc.h>

#if defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) // clang's spelling
  // The test is nested because a preprocessor without __has_feature cannot parse the call, even
  // behind a defined() on the same line.
  #define KOVALTO_UNDER_SANITIZER 1
 #endif
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(KOVALTO_UNDER_SANITIZER)
 // With 0 the wrappers are left out and both counts stay at zero, so a test has to ask available()
 // before it relies on them.
 #define KOVALTO_COUNT_ALLOCATIONS 0
#else
 #define KOVALTO_COUNT_ALLOCATIONS 1
#endif

namespace
{
    // Plain, constant-initialised thread-locals: reading them never allocates.
    thread_local bool armed = false;
    thread_local int allocationCount = 0;
    thread_local int freeCount = 0;

    inline void countAllocation() noexcept
    {
        if (armed)
            ++allocationCount;
    }
}

// Use one counter at a time per thread: a second would zero the first one's counts, and its
// destructor would stop the counting for both.
AllocationCounter::AllocationCounter() noexcept
{
    allocationCount = 0;
    freeCount = 0;
    armed = true;
}

AllocationCounter::~AllocationCounter() { armed = false; }

bool AllocationCounter::available() noexcept { return KOVALTO_COUNT_ALLOCATIONS != 0; }
int AllocationCounter::allocations() const noexcept { return allocationCount; }
int AllocationCounter::frees() const noexcept { return freeCount; }

#if KOVALTO_COUNT_ALLOCATIONS
// glibc's own entry points, which the replacements below forward to. libstdc++'s operator new
// and delete end up here too.
extern "C"
{
    void* __libc_malloc (size_t) noexcept;
    void* __libc_calloc (size_t, size_t) noexcept;
    void* __libc_realloc (void*, size_t) noexcept;
    void* __libc_memalign (size_t, size_t) noexcept;
    void* __libc_valloc (size_t) noexcept;
    void* __libc_pvalloc (size_t) noexcept;
    void __libc_free (void*) noexcept;

    // The count goes up before the request is made, so a failed allocation counts too.
    void* malloc (size_t size) noexcept
    {
        countAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        countAllocation();
        return __libc_calloc (count, size);
    }

    // Counts as one allocation, never as a free, even if the block moves: glibc releases the old
    // one internally.
    void* realloc (void* pointer, size_t size) noexcept
    {
        countAllocation();
        return __libc_realloc (pointer, size);
    }

    void* memalign (size_t alignment, size_t size) noexcept
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size) noexcept
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size) noexcept
    {
        countAllocation();
        // With 8-byte pointers, 24 passes the first test, but 24 & 23 is 16, so it is refused. The
        // error is returned and *result stays untouched.
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        void* pointer = __libc_memalign (alignment, size);
        if (pointer == nullptr)
            return ENOMEM;
        *result = pointer;
        return 0;
    }

    void* valloc (size_t size) noexcept
    {
        countAllocation();
        return __libc_valloc (size);
    }

    void* pvalloc (size_t size) noexcept
    {
        countAllocation();
        return __libc_pvalloc (size);
    }

    void free (void* pointer) noexcept
    {
        if (armed && pointer != nullptr)
            ++freeCount;
        __libc_free (pointer);
    }
}
#endif
