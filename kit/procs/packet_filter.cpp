// The filter text of the packet reader: which packets go to the handlers.
#include <cstring>

#include "kit/core/system/status.h"
#include "kit/procs/packet_log.h"

namespace {

// Turns a filter text into a list of key, number and mask items and tests packet headers against
// that list. The parser takes one item at a time between separators and builds the result in a
// local copy, so the caller's filter is either the complete list or one that passes every packet.
// packetPasses only reads the finished filter.
inline bool isSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\n' || c == '\r'; }

int digitOf(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Larger than any base used here, so one comparison in parseNumber rejects foreign characters
    // as well as digits too large for the base, such as 8 in octal.
    return 99;
}

// A number from [p, end): decimal, octal with a leading 0, hexadecimal with
// 0x, an optional minus sign; false on a bad or missing digit. Larger
// numbers wrap to 32 bits.
bool parseNumber(const char* p, const char* end, uint32_t* out)
{
    bool negative = false;
    if (p < end && *p == '-')
        negative = true, ++p;
    uint32_t base = 10;
    // A prefix needs a character after the 0, so a lone "0" stays decimal and is valid, while "0x"
    // has no digits left and fails below.
    if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        base = 16, p += 2;
    else if (end - p >= 2 && p[0] == '0')
        base = 8, ++p;
    if (p >= end)
        return false;
    uint32_t v = 0;
    for (; p < end; ++p) {
        const int d = digitOf(*p);
        if (d >= static_cast<int>(base))
            return false;
        v = v * base + static_cast<uint32_t>(d);
    }
    *out = negative ? 0u - v : v;
    return true;
}

bool keyIs(const char* p, const char* end, const char* a, const char* b)
{
    // The key in the text is not zero-terminated, so the lengths are compared too; otherwise "ty"
    // would pass for "type".
    const size_t n = static_cast<size_t>(end - p);
    return (std::strlen(a) == n && std::strncmp(p, a, n) == 0) || (std::strlen(b) == n && std::strncmp(p, b, n) == 0);
}

}  // namespace

int32_t parsePacketFilter(const char* text, PacketFilter* filter)
{
    *filter = PacketFilter{};
    filter->any = true;
    if (text == nullptr)
        return 0;
    const char* p = text;
    while (isSeparator(*p))
        ++p;
    if (std::strcmp(p, "-") == 0)
        return 0;
    // Starts with any false and no items: an empty text therefore passes every packet, and a lone
    // "^" passes none.
    PacketFilter f{};
    if (*p == '^')
        f.invert = true, ++p;
    for (;;) {
        while (isSeparator(*p))
            ++p;
        if (*p == 0)
            break;
        const char* end = p;
        while (*end && !isSeparator(*end))
            ++end;
        // The search ends with the item, so the "=" of a later item is not taken for this one. An
        // eleventh item is refused here, before it could be stored past the end of items.
        const char* equals = static_cast<const char*>(std::memchr(p, '=', static_cast<size_t>(end - p)));
        if (equals == nullptr || f.count == kPacketFilterItems)
            return kVlModPacketLog | kPacketBadFilter;
        // Without a slash the mask stays all ones and the whole number has to match.
        PacketFilterItem item{0, 0, 0xffffffffu};
        if (keyIs(p, equals, "T", "type"))
            item.key = 'T';
        else if (keyIs(p, equals, "V", "value"))
            item.key = 'V';
        else
            return kVlModPacketLog | kPacketBadFilter;
        const char* number = equals + 1;
        const char* slash = static_cast<const char*>(std::memchr(number, '/', static_cast<size_t>(end - number)));
        // "T=0x80/0xf0" gives number 0x80 and mask 0xf0. Nothing after the slash is an empty
        // range, which parseNumber refuses.
        if (!parseNumber(number, slash ? slash : end, &item.number) ||
            (slash && !parseNumber(slash + 1, end, &item.mask)))
            return kVlModPacketLog | kPacketBadDigit;
        f.items[f.count++] = item;
        p = end;
    }
    *filter = f;
    return 0;
}

bool packetPasses(const PacketFilter* filter, const PacketHeader* header)
{
    if (filter->any)
        return true;
    bool typeItems = false, valueItems = false, typeMatch = false, valueMatch = false;
    for (int32_t i = 0; i < filter->count; ++i) {
        const PacketFilterItem& it = filter->items[i];
        const uint32_t field = it.key == 'T' ? header->type : header->value;
        // Both sides are masked, so bits of the number outside the mask do not matter: the item
        // 0x85/0xf0 matches a field of 0x8a.
        const bool match = (field & it.mask) == (it.number & it.mask);
        if (it.key == 'T')
            typeItems = true, typeMatch = typeMatch || match;
        else
            valueItems = true, valueMatch = valueMatch || match;
    }
    // Items of one key are alternatives, but both keys must hold: "T=128 T=256 V=0" takes either
    // type, only with value 0.
    const bool passes = (!typeItems || typeMatch) && (!valueItems || valueMatch);
    return passes != filter->invert;
}
