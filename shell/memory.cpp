// Module memory over the host allocator.
#include "shell/memory.h"

#include <cstring>

#include "shell/msgprint.h"
#include "shell/report.h"
#include "tv/tvcore.h"
#include "tv/tvut.h"

namespace {
// One flag for the whole module: while it is set, a failed rendMalloc or rendStrDup answers null
// without a report, so the caller must test the result and clear the flag afterwards.
bool mayFailFlag = false;
}

void* rendMalloc(std::size_t size)
{
    void* block = tvrl_malloc(size);
    if (block == nullptr && !mayFailFlag)
        reportInternalError(msgFormat(87, 1, static_cast<long long>(size)).c_str());
    return block;
}

void rendFree(void* block) { tvrl_free(block); }

void rendFreeBlock(void* block)
{
    if (block != nullptr)
        tvrl_free(block);
}

char* rendStrDup(const char* text)
{
    if (text == nullptr)
        return nullptr;
    // Counts the terminating zero: "abc" takes 4 bytes.
    std::size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(rendMalloc(n));
    if (copy != nullptr)
        std::memcpy(copy, text, n);
    return copy;
}

void strReplace(char** field, const char* text)
{
    // If the copy fails while the may-fail flag is set, the field ends up null and its old text is
    // freed.
    char* copy = rendStrDup(text);
    rendFreeNull(field);
    *field = copy;
}

void setMayFail(bool flag) { mayFailFlag = flag; }

bool mayFail() { return mayFailFlag; }

void listHeadInit(ListHead* head)
{
    head->next = head;
    head->prev = head;
}

bool memoryAvailable(std::size_t size)
{
    std::uint64_t physical = 0, pageFile = 0;
    tvutMemoryStatus(&physical, &pageFile);
    // 64-bit sums: the two together exceed 4 GB on any current machine.
    return physical + pageFile >= static_cast<std::uint64_t>(size);
}

// The check reserves nothing, so the allocator can still answer null; callers must test the result
// in either case.
void* mallocChecked(std::size_t size) { return memoryAvailable(size) ? tvrl_malloc(size) : nullptr; }
