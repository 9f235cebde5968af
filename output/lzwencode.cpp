// The table holds strings as (prefix code, byte) keys in an open-addressed
// hash; a key is found in one probe most of the time, so encoding costs a
// few operations a byte.
#include "output/lzwencode.h"

namespace {

// The table starts again when the next free code would pass 12 bits.
constexpr int lastFreeCode = 4094;
// The ratio is measured every this many input bytes.
constexpr long ratioGap = 10000;
// Above this the product input x 256 could pass 31 bits.
constexpr long ratioScaleLimit = 8388608;

void putCode(LzwEncoder* e, int code)
{
    e->accumulator = e->accumulator << e->bits | static_cast<std::uint32_t>(code);
    e->pending += e->bits;
    e->outputBits += e->bits;
    while (e->pending >= 8) {
        e->pending -= 8;
        e->out->push_back(static_cast<unsigned char>(e->accumulator >> e->pending));
    }
    e->accumulator &= (1u << e->pending) - 1;
}

void clearTable(LzwEncoder* e)
{
    for (int i = 0; i < lzwHashSize; ++i)
        e->hashKey[i] = -1;
    e->nextFree = lzwFirstFree;
}

// Writes the clear code at the width in use, then the table starts again.
void restartTable(LzwEncoder* e)
{
    putCode(e, lzwClearCode);
    clearTable(e);
    e->bits = lzwMinBits;
    e->ratio = 0;
}

// After the decoder has added the string of a code, both widen together.
void countNewCode(LzwEncoder* e)
{
    ++e->nextFree;
    if (e->nextFree > (1 << e->bits) - 1 && e->bits < lzwMaxBits)
        ++e->bits;
}

void checkRatio(LzwEncoder* e)
{
    e->checkpoint = e->inputBytes + ratioGap;
    long now;
    if (e->inputBytes < ratioScaleLimit)
        now = e->outputBits > 0 ? e->inputBytes * 256 / e->outputBits : 0;
    else
        now = e->outputBits / 256 > 0 ? e->inputBytes / (e->outputBits / 256) : 0;
    if (now > e->ratio)
        e->ratio = now;
    else
        restartTable(e);
}

}  // namespace

void lzwEncodeStart(LzwEncoder* e, std::vector<unsigned char>* out)
{
    e->out = out;
    e->bits = lzwMinBits;
    e->accumulator = 0;
    e->pending = 0;
    e->inputBytes = 0;
    e->outputBits = 0;
    e->checkpoint = ratioGap;
    e->ratio = 0;
    e->prefix = -1;
    clearTable(e);
    putCode(e, lzwClearCode);
}

void lzwEncodeBytes(LzwEncoder* e, const unsigned char* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        int c = bytes[i];
        ++e->inputBytes;
        if (e->prefix < 0) {
            e->prefix = c;
            continue;
        }
        std::int32_t key = (c << 12) + e->prefix;
        int h = (c << 4) ^ e->prefix;
        bool found = false;
        if (e->hashKey[h] == key) {
            found = true;
        } else if (e->hashKey[h] >= 0) {
            int step = h == 0 ? 1 : lzwHashSize - h;
            for (;;) {
                h -= step;
                if (h < 0)
                    h += lzwHashSize;
                if (e->hashKey[h] == key) {
                    found = true;
                    break;
                }
                if (e->hashKey[h] < 0)
                    break;
            }
        }
        if (found) {
            e->prefix = e->hashCode[h];
            continue;
        }
        putCode(e, e->prefix);
        e->prefix = c;
        if (e->nextFree >= lastFreeCode) {
            restartTable(e);
        } else {
            e->hashKey[h] = key;
            e->hashCode[h] = static_cast<std::uint16_t>(e->nextFree);
            countNewCode(e);
            if (e->inputBytes >= e->checkpoint)
                checkRatio(e);
        }
    }
}

void lzwEncodeFinish(LzwEncoder* e)
{
    if (e->prefix >= 0) {
        putCode(e, e->prefix);
        // The decoder adds a string for this code before it reads the end.
        if (e->nextFree < lastFreeCode)
            countNewCode(e);
        e->prefix = -1;
    }
    putCode(e, lzwEndCode);
    if (e->pending > 0)
        e->out->push_back(static_cast<unsigned char>(e->accumulator << (8 - e->pending)));
    e->accumulator = 0;
    e->pending = 0;
}
