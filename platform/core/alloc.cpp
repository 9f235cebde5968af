// The host allocator, with a failure switch for tests of the callers'
// out-of-memory paths.
#include <cstdlib>

#include "tv/tvcore.h"
#include "tv/tvhost.h"

namespace {
long allocationsLeft = -1;
}

void tvhost::failAllocationsAfter(long n) { allocationsLeft = n; }

void* tvrl_malloc(size_t size)
{
    if (allocationsLeft == 0)
        return nullptr;
    if (allocationsLeft > 0)
        --allocationsLeft;
    return std::malloc(size == 0 ? 1 : size);
}

void tvrl_free(void* block) { std::free(block); }
