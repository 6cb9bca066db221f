#pragma once

// Gives the pages of freed memory back to the system. Once a large block has been freed the
// allocator keeps blocks of that size for reuse rather than unmapping them, so the decoded files
// a load converted and the samples a load or rate change replaced would stay resident, freed,
// until some later allocation happened to reuse them. Called after such work, never on the
// audio thread.
void returnFreedMemoryToTheSystem();
