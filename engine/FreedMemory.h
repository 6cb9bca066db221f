#pragma once

#include <cstdint>

// Gives the pages of freed memory back to the system. Once a large block has been freed the
// allocator keeps blocks of that size for reuse rather than unmapping them, so the decoded files
// a load converted and the samples a load or rate change replaced would stay resident, freed,
// until some later allocation happened to reuse them.
//
// Called with what a load, a rate change or a called-off load has just let go of. Trimming walks
// the whole heap (a third of a second on a fragmented 1.4 GB heap), so it runs only once 64 MB
// have been let go since the last time, and on one of the decoding threads, never on the caller's
// (a host's thread, the message thread or the audio thread).
void returnFreedMemoryToTheSystem (std::int64_t bytesLetGo);
