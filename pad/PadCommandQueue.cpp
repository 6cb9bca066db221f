/*
 * Copies a command into the slot the fifo grants; the scope's destructor then publishes it.
 */
#include "PadCommandQueue.h"

bool PadCommandQueue::push (Command command) noexcept
{
    const auto scope = fifo.write (1);

    if (scope.blockSize1 + scope.blockSize2 == 0)
        return false;

    commands[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = command;
    return true;
}
