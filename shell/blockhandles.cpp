// Block handles. A slot holds the reserved size while the block is not yet
// allocated, and the negated address of a block allocated under another
// size; slots are pointer wide so an address fits.
#include "shell/blockhandles.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

#include "shell/msgprint.h"

namespace {

std::intptr_t slots[blockHandleSlots];
std::int16_t slotsInUse = 0;

int processValue()
{
    static const int value = static_cast<int>(::getpid() & 0x3FFF) + 1;
    return value;
}

int slotOf(const BlockHandle* record)
{
    if (record == nullptr || record->handle < 0)
        return -1;
    int slot = record->handle % 100;
    return slot < blockHandleSlots ? slot : -1;
}

}  // namespace

std::int32_t blockHandleNew(BlockHandle* record, long size)
{
    std::int32_t handle = -1;
    if (size >= 1) {
        if (slotsInUse == 0)
            for (std::intptr_t& s : slots)
                s = 0;
        for (int i = 0; i < blockHandleSlots; ++i)
            if (slots[i] == 0) {
                slots[i] = size;
                ++slotsInUse;
                handle = i + 100 * processValue();
                break;
            }
    }
    if (record != nullptr)
        record->handle = handle;
    return handle;
}

void* blockHandleAlloc(BlockHandle* record, long size)
{
    int slot = slotOf(record);
    // A slot that was never reserved is refused like one out of range: the
    // handle may come from another application.
    if (slot < 0 || slots[slot] == 0 || size < 1) {
        errno = -1;
        msgPrint(3, 1, -1);
        return nullptr;
    }
    // The peer that reserved the handle writes up to the reserved size,
    // whatever size the block is asked for here.
    long reserved = slots[slot] > 0 ? static_cast<long>(slots[slot]) : 0;
    void* block = std::malloc(static_cast<std::size_t>(size > reserved ? size : reserved));
    if (block == nullptr)
        return nullptr;
    if (slots[slot] == size)
        record->address = block;
    else
        slots[slot] = -reinterpret_cast<std::intptr_t>(block);
    return block;
}

void blockHandleFree(void* block)
{
    if (block == nullptr)
        return;
    std::intptr_t mark = -reinterpret_cast<std::intptr_t>(block);
    for (std::intptr_t& s : slots)
        if (s == mark) {
            s = 0;
            break;
        }
    std::free(block);
}

int blockHandleRelease(BlockHandle* record)
{
    int slot = slotOf(record);
    if (slot < 0 || slots[slot] == 0)
        return 0;
    slots[slot] = 0;
    --slotsInUse;
    return 1;
}
