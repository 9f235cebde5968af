// A table of memory blocks addressed by handles, for the geometry exchange
// with other applications: a handle is a slot number plus 100 times a value
// fixed for the process, so a handle from another process is not taken for
// one of ours by accident.
#pragma once

#include <cstddef>
#include <cstdint>

struct BlockHandle {
    std::int32_t handle = -1;
    void* address = nullptr;
};

inline constexpr int blockHandleSlots = 25;

// Reserves a slot for a block of size bytes; the handle, or -1 when the
// size is below 1 or no slot is free.
std::int32_t blockHandleNew(BlockHandle* record, long size);
// Allocates the block of a reserved handle, at least of the reserved size;
// null after message 3/1 when the handle names no reserved slot.
void* blockHandleAlloc(BlockHandle* record, long size);
void blockHandleFree(void* block);
// 1 when the handle's slot was in use (it is then free again), else 0.
int blockHandleRelease(BlockHandle* record);
