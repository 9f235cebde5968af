// Parameter value readers. Numbers are read as "%f" and "%d" read them, from
// the current position (leading blanks skipped); after a value the reader
// moves past the next comma.
#include "kit/core/system/params.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "kit/core/system/memory.h"
#include "kit/core/system/numeric.h"

namespace {

// Walks the comma-separated values of a text.
struct ValueCursor {
    // Start of the next value; null once no comma is left, and from then on it stays null.
    const char* p;

    bool atEnd() const { return p == nullptr || *p == 0; }

    void next()
    {
        if (p == nullptr)
            return;
        p = std::strchr(p, ',');
        if (p != nullptr)
            ++p;
    }

    // One float, or false (the cursor still moves on).
    bool readFloat(float* v)
    {
        bool ok = false;
        if (!atEnd()) {
            char* end;
            float x = std::strtof(p, &end);
            // Nothing consumed means no number here, so "a,2" read as two values gives the
            // fallback and then 2.
            if (end != p) {
                *v = x;
                ok = true;
            }
        }
        // Moving on whether or not a value was read keeps one bad value from shifting those after
        // it. Text behind a number is dropped: "3px,4" gives 3 and 4.
        next();
        return ok;
    }

    bool readInt(int32_t* v)
    {
        bool ok = false;
        if (!atEnd()) {
            char* end;
            long x = std::strtol(p, &end, 10);
            if (end != p) {
                // long can be wider than 32 bits; the clamp holds 5000000000 at 2147483647 where
                // the narrowing alone would change it.
                if (x > INT32_MAX)
                    x = INT32_MAX;
                if (x < INT32_MIN)
                    x = INT32_MIN;
                *v = static_cast<int32_t>(x);
                ok = true;
            }
        }
        next();
        return ok;
    }
};

float floatOr(ValueCursor& c, float fallback)
{
    float v;
    return c.readFloat(&v) ? v : fallback;
}

// The next count values, each the fallback where it is missing.
void floatsOr(ValueCursor& c, float* out, int32_t count, float fallback)
{
    for (int32_t i = 0; i < count; ++i)
        out[i] = floatOr(c, fallback);
}

int32_t intOr(ValueCursor& c, int32_t fallback)
{
    int32_t v;
    return c.readInt(&v) ? v : fallback;
}

// The part of a string value to copy: one pair of enclosing quotes removed.
void stringValue(const char* text, const char** start, size_t* length)
{
    size_t n = std::strlen(text);
    // A lone quote must not count as both ends, hence the two characters. The result is not
    // terminated at its length, so callers add the 0.
    if (n >= 2 && text[0] == '"' && text[n - 1] == '"') {
        *start = text + 1;
        *length = n - 2;
    } else {
        *start = text;
        *length = n;
    }
}

}  // namespace

// The low 8 bits are kept: 300 is stored as 44 and -1 as 255.
void getParamByte(const char* text, uint8_t* out)
{
    ValueCursor c{text};
    *out = static_cast<uint8_t>(intOr(c, 0));
}

void getParamShort(const char* text, int16_t* out)
{
    ValueCursor c{text};
    *out = static_cast<int16_t>(intOr(c, 0));
}

void getParamInt(const char* text, int32_t* out)
{
    ValueCursor c{text};
    *out = intOr(c, 0);
}

void getParamFloat(const char* text, float* out)
{
    ValueCursor c{text};
    *out = floatOr(c, 0.0f);
}

// Saturates and does not wrap: 1.5 gives 98304, while 40000 exceeds the 16.16 range and gives
// 2147483647.
void getParamFixed(const char* text, int32_t* out)
{
    ValueCursor c{text};
    *out = floatToFix1616(floatOr(c, 0.0f));
}

void getParamFixedList(const char* text, int32_t out[3])
{
    ValueCursor c{text};
    for (int i = 0; i < 3; ++i)
        out[i] = floatToFix1616(floatOr(c, 0.0f));
}

void getParamFloats(const char* text, float out[3])
{
    ValueCursor c{text};
    floatsOr(c, out, 3, 0.0f);
}

void getParamFloatsB(const char* text, float out[2])
{
    ValueCursor c{text};
    floatsOr(c, out, 2, 0.0f);
}

void getParamInts(const char* text, int32_t out[2])
{
    ValueCursor c{text};
    for (int i = 0; i < 2; ++i)
        out[i] = intOr(c, 0);
}

// The product is cut to 8 bits, not clamped to 255: 0.5 gives 127, 1.0 gives 255, and 2.0 gives
// 510, stored as 254.
void getParamRGBA8(const char* text, uint8_t out[4])
{
    ValueCursor c{text};
    for (int i = 0; i < 4; ++i) {
        float v;
        out[i] = c.readFloat(&v) ? static_cast<uint8_t>(saturateToInt32(static_cast<double>(v) * 255.0)) : 0;
    }
}

void getParamU16x1024(const char* text, uint16_t out[4])
{
    ValueCursor c{text};
    for (int i = 0; i < 4; ++i) {
        float v;
        out[i] = c.readFloat(&v) ? static_cast<uint16_t>(saturateToInt32(static_cast<double>(v) * 1024.0)) : 1024;
    }
}

void getParamFloatsDef1(const char* text, float out[4])
{
    ValueCursor c{text};
    floatsOr(c, out, 4, 1.0f);
}

void getParamColor8(const char* text, float out[8])
{
    ValueCursor c{text};
    floatsOr(c, out, 4, 1.0f);
    // Tested after four reads, so a short text repeats its defaults as well: "0.5" gives 0.5, 1,
    // 1, 1 twice. Once there is a fifth value, missing filter values become 1.0, not the colour's.
    if (c.atEnd()) {
        for (int i = 0; i < 4; ++i)
            out[4 + i] = out[i];
        return;
    }
    floatsOr(c, out + 4, 4, 1.0f);
}

void getParamMatrix(const char* text, float* out, int32_t n, int32_t m)
{
    for (int32_t row = 0; row < m; ++row)
        for (int32_t col = 0; col < n; ++col)
            out[row * n + col] = row == col ? 1.0f : 0.0f;
    ValueCursor c{text};
    // Columns form the outer loop because of the text's order: with n = 4 the second value belongs
    // to row 1, column 0, and lands in out[4]. A short text leaves the other entries at the
    // identity.
    for (int32_t col = 0; col < n; ++col) {
        for (int32_t row = 0; row < m; ++row) {
            if (c.atEnd())
                return;
            float v;
            if (c.readFloat(&v))
                out[row * n + col] = v;
        }
    }
}

int32_t getParamString(const char* text, char* buffer, size_t capacity)
{
    if (capacity == 0)
        return kParamStringTooLong;
    const char* start;
    size_t length;
    stringValue(text, &start, &length);
    int32_t status = 0;
    // Equality is already too long, as the terminator needs a place: 64 bytes hold 63 characters.
    if (length >= capacity) {
        length = capacity - 1;
        status = kParamStringTooLong;
    }
    std::memmove(buffer, start, length);
    buffer[length] = 0;
    return status;
}

int32_t getParamStringNew(const char* text, char** string)
{
    const char* start;
    size_t length;
    stringValue(text, &start, &length);
    char* copy = static_cast<char*>(getBytes(length + 1));
    if (copy == nullptr)
        return 4;
    std::memcpy(copy, start, length);
    copy[length] = 0;
    // Freed only after the copy is complete, so text may point into the old string. On entry
    // *string must be null or a kit block.
    freeBytes(*string);
    *string = copy;
    return 0;
}
