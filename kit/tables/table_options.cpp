// Keyword option texts: split at blanks and tabs (double-quoted words keep
// their blanks), each word cut at its first "=" into keyword and value, the
// value read into the first template of that keyword by the template's type.
#include "kit/tables/table_options.h"

#include <cstring>

#include "kit/core/system/memory.h"
#include "kit/core/system/params.h"
#include "kit/core/system/tokens.h"
#include "kit/tables/table_status.h"

// Bytes of one value of the types 1 to 15, for the per-sample forms 21 to 35.
static size_t valueBytes(uint32_t type)
{
    static const uint8_t kBytes[16] = {0, 1, 2, 4, 4, 1, 4, 4, 12, 12, 8, 4, 8, 16, 32, 8};
    return type < 16 ? kBytes[type] : 0;
}

// Reads one value of type 1 to 15 (or 25); answers 0, or the string's failure.
static int32_t readValue(uint32_t type, const char* text, void* target)
{
    switch (type) {
    case 1: getParamByte(text, static_cast<uint8_t*>(target)); break;
    case 2: getParamShort(text, static_cast<int16_t*>(target)); break;
    case 3:
    case 4: getParamInt(text, static_cast<int32_t*>(target)); break;
    case 5: *static_cast<char*>(target) = text[0]; break;
    case 6: getParamFloat(text, static_cast<float*>(target)); break;
    case 7: getParamFixed(text, static_cast<int32_t*>(target)); break;
    case 8: getParamFixedList(text, static_cast<int32_t*>(target)); break;
    case 9: getParamFloats(text, static_cast<float*>(target)); break;
    case 10: getParamFloatsB(text, static_cast<float*>(target)); break;
    case 11: getParamRGBA8(text, static_cast<uint8_t*>(target)); break;
    case 12: getParamU16x1024(text, static_cast<uint16_t*>(target)); break;
    case 13: getParamFloatsDef1(text, static_cast<float*>(target)); break;
    case 14: getParamColor8(text, static_cast<float*>(target)); break;
    case 15: getParamInts(text, static_cast<int32_t*>(target)); break;
    case 25:
        if (getParamString(text, static_cast<char*>(target), kOptStringBytes))
            return kTblBadValue;
        break;
    default: break;
    }
    return 0;
}

static int32_t readTyped(uint32_t type, const char* text, void* target)
{
    if (type >= 21 && type <= 35 && type != 25) {
        // Read once, then copied into the 31 places that follow.
        size_t bytes = valueBytes(type - 20);
        readValue(type - 20, text, target);
        auto* base = static_cast<char*>(target);
        for (int i = 1; i < 32; ++i)
            std::memcpy(base + i * bytes, base, bytes);
        return 0;
    }
    return readValue(type, text, target);
}

int32_t parseTableOptions(const TableOption* templates, const char* text)
{
    if (!text || !*text)
        return 0;
    size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(getBytes(n));
    if (!copy)
        return kTblNoMemory;
    std::memcpy(copy, text, n);

    char* words[kMaxArgs + 1];
    int32_t count = 0;
    int32_t status = 0;
    if (parseArgs(copy, 0, " \t", &count, words)) {
        status = kTblBadOptions;
    } else {
        for (int32_t w = 0; w < count && !status; ++w) {
            char* word = words[w];
            char* eq = std::strchr(word, '=');
            // A word without "=" names no value; it is passed over.
            if (!eq)
                continue;
            *eq = '\0';
            const char* value = eq + 1;
            for (const TableOption* t = templates; t->keyword; ++t)
                if (std::strcmp(t->keyword, word) == 0) {
                    status = readTyped(t->typeWord & 0xFFFF, value, t->target);
                    break;
                }
        }
    }
    freeBytes(copy);
    return status;
}
