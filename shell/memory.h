// Module memory from the host allocator. A failed allocation is an internal
// error (message 87/1 with the size) unless the caller has set the may-fail
// flag around an allocation that has a fallback.
#pragma once

#include <cstddef>

void* rendMalloc(std::size_t size);
void rendFree(void* block);
// Frees the block the pointer points to, when there is one, and leaves the
// pointer null.
void rendFreeBlock(void* block);
template <class T> void rendFreeNull(T** block)
{
    if (block == nullptr)
        return;
    void* b = const_cast<void*>(static_cast<const void*>(*block));
    *block = nullptr;
    rendFreeBlock(b);
}
template <class T> void rendRelease(T** block) { rendFreeNull(block); }
char* rendStrDup(const char* text);

// Frees the old text of the field and stores a copy of the new one (null
// leaves the field null). The copy is made first, so the new text may be
// the field's own.
void strReplace(char** field, const char* text);

void setMayFail(bool mayFail);
bool mayFail();

// A two-link circular list head that points at itself.
struct ListHead {
    ListHead* next;
    ListHead* prev;
};
void listHeadInit(ListHead* head);

// True when available physical memory plus available page file hold size.
bool memoryAvailable(std::size_t size);
// A host block only when memoryAvailable(size) holds, else null (no message).
void* mallocChecked(std::size_t size);
