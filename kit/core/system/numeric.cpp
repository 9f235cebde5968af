// Name comparison and byte swapping.
#include "kit/core/system/numeric.h"

#include <cstring>

// Strings of different length differ at the shorter one's terminator, so neither is read past its
// end: "Ab" against "abc" stops at 0 against 'c' and answers 1.
int32_t nameCmp(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb)
            return 1;
        if (ca == 0)
            return 0;
    }
}

void swapBytes2(void* value)
{
    uint16_t v;
    // Copying through v lets value have any alignment and any type of this size.
    std::memcpy(&v, value, 2);
    v = __builtin_bswap16(v);
    std::memcpy(value, &v, 2);
}

void swapBytes4(void* value)
{
    uint32_t v;
    std::memcpy(&v, value, 4);
    v = __builtin_bswap32(v);
    std::memcpy(value, &v, 4);
}

void swapFloat4(void* value) { swapBytes4(value); }
