// Standard containers whose memory comes from the kit's allocator, so that
// it is counted with the rest of the kit's. A container that cannot grow
// throws std::bad_alloc and keeps what it held; the kit code that uses one
// catches that at its own entry (kitNoMemoryGuard) and answers 4.
#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/core/system/memory.h"
#include "kit/core/system/status.h"

template <typename T> struct VlAllocator {
    using value_type = T;
    VlAllocator() = default;
    template <typename U> VlAllocator(const VlAllocator<U>&) {}
    T* allocate(size_t n)
    {
        void* p = getBytesArray(n, sizeof(T));
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { freeBytes(p); }
    template <typename U> bool operator==(const VlAllocator<U>&) const { return true; }
    template <typename U> bool operator!=(const VlAllocator<U>&) const { return false; }
};

template <typename T> using KitVector = std::vector<T, VlAllocator<T>>;
using KitString = std::basic_string<char, std::char_traits<char>, VlAllocator<char>>;
template <typename K, typename V, typename H, typename E = std::equal_to<K>>
using KitHashMap = std::unordered_map<K, V, H, E, VlAllocator<std::pair<const K, V>>>;

// Runs f (answering a status); a container that ran out of memory inside it
// answers 4 with the module bit.
template <typename F> int32_t kitNoMemoryGuard(int32_t module, F&& f)
{
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return module | kVlNoMemory;
    }
}
