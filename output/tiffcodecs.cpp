// The TIFF library's codecs, one row of the table each: none, PackBits
// and LZW. Decoders never read past the strip nor write past the row;
// data that runs short is an error naming the row.
#include <cstring>

#include "output/lzwencode.h"
#include "output/tiffprivate.h"

namespace tiff {

namespace {

// --- None ---

bool noneDecode(TIFF* tif, unsigned char* row, std::size_t size)
{
    // The whole row has to be there before anything is copied, so a short strip leaves the row and
    // the read position as they were; the last number in the message is how many bytes are
    // missing.
    if (tif->rawLeft < size) {
        TIFFError(tif->name.c_str(), 99, 1, static_cast<long>(tif->row), static_cast<long>(size - tif->rawLeft));
        return false;
    }
    std::memcpy(row, tif->rawPointer, size);
    tif->rawPointer += size;
    tif->rawLeft -= size;
    return true;
}

// Rows are appended to what rawOut already holds, with no padding or marks between them.
bool noneEncode(TIFF* tif, const unsigned char* row, std::size_t size)
{
    tif->rawOut.insert(tif->rawOut.end(), row, row + size);
    return true;
}

// --- PackBits ---

bool packBitsDecode(TIFF* tif, unsigned char* row, std::size_t size)
{
    std::size_t filled = 0;
    while (filled < size) {
        if (tif->rawLeft == 0) {
            TIFFError(tif->name.c_str(), 102, 1, static_cast<long>(tif->row), static_cast<long>(size - filled));
            return false;
        }
        // The control byte counts as signed: 0 to 127 announces n + 1 literal bytes, -1 to -127
        // announces 1 - n copies of the next byte. So 0x02 is followed by three bytes to copy, and
        // 0xFE (-2) by one byte to write three times.
        int n = static_cast<signed char>(*tif->rawPointer++);
        --tif->rawLeft;
        // -128 is a packet without data. It fills nothing, but the loop comes back to the rawLeft
        // test, so a strip full of such bytes still ends.
        if (n == -128)
            continue;
        std::size_t count = n >= 0 ? static_cast<std::size_t>(n) + 1 : static_cast<std::size_t>(1 - n);
        // A packet has to end within the row it began in. One that would spill over is refused,
        // not clipped, since no rest is carried to the next call.
        if (count > size - filled) {
            TIFFError(tif->name.c_str(), 102, 2, static_cast<long>(tif->row));
            return false;
        }
        if (n >= 0) {
            // The row has room by now, but the literal bytes must also be there in the strip;
            // otherwise memcpy would read beyond it.
            if (tif->rawLeft < count) {
                TIFFError(
                    tif->name.c_str(), 102, 1, static_cast<long>(tif->row), static_cast<long>(count - tif->rawLeft));
                return false;
            }
            std::memcpy(row + filled, tif->rawPointer, count);
            tif->rawPointer += count;
            tif->rawLeft -= count;
        } else {
            if (tif->rawLeft == 0) {
                TIFFError(tif->name.c_str(), 102, 1, static_cast<long>(tif->row), static_cast<long>(count));
                return false;
            }
            std::memset(row + filled, *tif->rawPointer++, count);
            --tif->rawLeft;
        }
        filled += count;
    }
    return true;
}

}  // namespace

// Exposed for the tests: one row packed by itself.
void packBitsEncodeRow(const unsigned char* row, std::size_t size, std::vector<unsigned char>* out)
{
    // A literal of 128 bytes gets control byte 127 and a run of 128 gets 1 - 128 = -127, so -128
    // is never written.
    constexpr std::size_t longest = 128;
    // Positions in out are kept as indexes because push_back may move the bytes.
    std::size_t literalAt = 0;  // control byte of the open literal packet
    // Zero means that no literal packet is open, so the next single byte starts one.
    std::size_t literalBytes = 0;
    // A 2-byte replicate packet written right after a literal packet.
    bool pairAfterLiteral = false;
    // Both hold meaningful values only while pairAfterLiteral is set: the control byte of the pair
    // and that of the literal before it.
    std::size_t pairAt = 0, pairLiteralAt = 0;
    // A single byte opens a literal packet or joins the open one.
    auto addLiteral = [&](unsigned char byte) {
        if (literalBytes > 0 && literalBytes < longest) {
            out->push_back(byte);
            ++literalBytes;
            (*out)[literalAt] = static_cast<unsigned char>(literalBytes - 1);
        } else {
            literalAt = out->size();
            // A control byte of 0 already means one literal byte, so the packet is valid even if
            // nothing joins it.
            out->push_back(0);
            out->push_back(byte);
            literalBytes = 1;
        }
    };
    std::size_t i = 0;
    while (i < size) {
        std::size_t run = 1;
        while (i + run < size && row[i + run] == row[i])
            ++run;
        if (run >= 2) {
            std::size_t left = run;
            bool first = true;
            while (left > 0) {
                // Long runs are cut into pieces: 300 equal bytes become 128, 128 and 44, while 129
                // become 128 and a single byte.
                std::size_t n = left > longest ? longest : left;
                if (n == 1) {
                    // The single byte after a cut-off run opens a literal.
                    literalBytes = 0;
                    addLiteral(row[i]);
                    pairAfterLiteral = false;
                } else {
                    // An open literal here means that the last packet written was that literal.
                    // Only the first piece of a run can follow it directly.
                    bool afterLiteral = first && literalBytes > 0;
                    // Folding later adds two bytes to the literal, and 126 + 2 just reaches the
                    // limit of 128. Nothing is folded yet, because it pays only if a single byte
                    // comes next; another run clears the mark.
                    if (afterLiteral && n == 2 && literalBytes <= 126) {
                        pairAfterLiteral = true;
                        pairLiteralAt = literalAt;
                    } else {
                        pairAfterLiteral = false;
                    }
                    pairAt = out->size();
                    // The inverse of the decoder's 1 - n: three copies give -2, stored as 0xFE.
                    out->push_back(static_cast<unsigned char>(1 - static_cast<int>(n)));
                    out->push_back(row[i]);
                    literalBytes = 0;
                }
                left -= n;
                first = false;
            }
            i += run;
            continue;
        }
        // A single byte.
        if (pairAfterLiteral) {
            // Fold the pair into the literal before it and add this byte.
            unsigned char value = (*out)[pairAt + 1];
            // The value was fetched first because this cuts the pair off. For the row 1 2 2 3, the
            // packets 00 01 and FF 02 become 02 01 02 02, and the 3 then makes it 03 01 02 02 03:
            // five bytes where separate packets take six.
            out->resize(pairAt);
            out->push_back(value);
            out->push_back(value);
            literalAt = pairLiteralAt;
            // literalBytes was cleared when the pair was written, so the length is recovered from
            // the literal's control byte, which holds it less one.
            literalBytes = static_cast<std::size_t>((*out)[literalAt]) + 1 + 2;
            (*out)[literalAt] = static_cast<unsigned char>(literalBytes - 1);
            pairAfterLiteral = false;
        }
        addLiteral(row[i]);
        ++i;
    }
}

namespace {

// Each row is packed on its own, so no packet crosses a row end, which packBitsDecode would
// refuse.
bool packBitsEncode(TIFF* tif, const unsigned char* row, std::size_t size)
{
    packBitsEncodeRow(row, size, &tif->rawOut);
    return true;
}

// --- LZW ---

constexpr int tableSize = 4096;

// LZW state kept in tif->codecState between calls, for decoding and encoding alike. The string of
// a code is the string of prefix[code] followed by suffix[code]; first and length save walking
// that chain just to learn its first byte or its size.
struct LzwDecoder {
    std::uint16_t prefix[tableSize];
    unsigned char suffix[tableSize];
    unsigned char first[tableSize];
    std::uint16_t length[tableSize];
    // The code that the next new string will get; lzwDecode looks up only codes below it.
    int nextFree;
    int bits;
    int previous;  // -1 right after a clear code
    bool oldStyle;
    bool ended;
    // Bits read from the strip but not yet used; pending says how many there are.
    std::uint32_t accumulator;
    int pending;
    // What the last code gave beyond the row it ended.
    unsigned char residue[tableSize];
    // A length above 0 means that the next row starts with these held bytes.
    int residueAt, residueLength;
    LzwEncoder encoder;
};

// Creates the state on first use, so any of the LZW steps may ask for it; lzwCleanup frees it.
LzwDecoder* lzwState(TIFF* tif)
{
    if (tif->codecState == nullptr)
        tif->codecState = new LzwDecoder();
    return static_cast<LzwDecoder*>(tif->codecState);
}

// The table itself is not wiped: old entries lie at or above nextFree and are written anew before
// a code can reach them.
void lzwReset(LzwDecoder* s)
{
    s->nextFree = lzwFirstFree;
    s->bits = lzwMinBits;
    s->previous = -1;
}

// Has to run before the first lzwDecode of a strip: it fills in the single-byte strings and drops
// bits, held bytes and the end mark left by an earlier strip.
bool lzwPreDecode(TIFF* tif)
{
    LzwDecoder* s = lzwState(tif);
    for (int c = 0; c < 256; ++c) {
        s->prefix[c] = 0;
        s->suffix[c] = s->first[c] = static_cast<unsigned char>(c);
        s->length[c] = 1;
    }
    lzwReset(s);
    // Data starts with the 9-bit clear code 256. Packed from the low bit up, that gives a zero
    // byte and then a byte with bit 0 set; packed from the high bit down, it starts with 0x80. The
    // bytes are only looked at here, not consumed.
    s->oldStyle = tif->rawLeft >= 2 && tif->rawPointer[0] == 0 && (tif->rawPointer[1] & 1);
    if (s->oldStyle)
        TIFFWarning(tif->name.c_str(), 100, 4);
    s->ended = false;
    s->accumulator = 0;
    s->pending = 0;
    s->residueAt = s->residueLength = 0;
    return true;
}

// The next code, or -1 when the data has run out.
int lzwNextCode(TIFF* tif, LzwDecoder* s)
{
    // Fewer than bits bits are pending before each byte is added, so the accumulator never holds
    // more than bits + 7 of them. Leftover bits too few for a code are given up when the strip
    // ends.
    while (s->pending < s->bits) {
        if (tif->rawLeft == 0)
            return -1;
        std::uint32_t byte = *tif->rawPointer++;
        --tif->rawLeft;
        if (s->oldStyle)
            s->accumulator |= byte << s->pending;
        else
            s->accumulator = s->accumulator << 8 | byte;
        s->pending += 8;
    }
    int code;
    if (s->oldStyle) {
        code = static_cast<int>(s->accumulator & ((1u << s->bits) - 1));
        s->accumulator >>= s->bits;
    } else {
        // The oldest bits are the highest ones. With 9-bit codes, the bytes 0x80 0x00 give 0x8000
        // >> 7 = 256, and 7 bits stay for the next code.
        code = static_cast<int>((s->accumulator >> (s->pending - s->bits)) & ((1u << s->bits) - 1));
        s->accumulator &= (1u << (s->pending - s->bits)) - 1;
    }
    s->pending -= s->bits;
    return code;
}

// Strings pay no heed to row ends, so one code may fill the end of this row and the start of the
// next ones. What does not fit waits in residue, and the next call begins with it.
bool lzwDecode(TIFF* tif, unsigned char* row, std::size_t size)
{
    LzwDecoder* s = lzwState(tif);
    const char* module = tif->name.c_str();
    std::size_t filled = 0;
    auto emit = [&](const unsigned char* bytes, int n) {
        std::size_t fits = size - filled < static_cast<std::size_t>(n) ? size - filled : static_cast<std::size_t>(n);
        std::memcpy(row + filled, bytes, fits);
        filled += fits;
        if (fits < static_cast<std::size_t>(n)) {
            s->residueLength = n - static_cast<int>(fits);
            std::memmove(s->residue, bytes + fits, static_cast<std::size_t>(s->residueLength));
            s->residueAt = 0;
        }
    };
    if (s->residueLength > 0) {
        int n = s->residueLength;
        // Cleared first, and the bytes copied to held, because emit stores a new rest in residue
        // when the held string is longer than this row too.
        s->residueLength = 0;
        unsigned char held[tableSize];
        std::memcpy(held, s->residue + s->residueAt, static_cast<std::size_t>(n));
        emit(held, n);
    }
    // A new string is one byte longer than an earlier one, and there are fewer new codes than
    // tableSize, so no string outgrows this buffer.
    unsigned char text[tableSize];
    while (filled < size && !s->ended) {
        int code = lzwNextCode(tif, s);
        if (code < 0) {
            // The row is still short whenever a code is asked for, so the error after the loop
            // follows this warning.
            TIFFWarning(module, 100, 6, static_cast<long>(tif->row));
            s->ended = true;
            break;
        }
        if (code == lzwClearCode) {
            lzwReset(s);
            continue;
        }
        if (code == lzwEndCode) {
            s->ended = true;
            break;
        }
        // After a clear code only a plain byte makes sense, and it adds no string because there is
        // none before it to extend.
        if (s->previous < 0) {
            if (code >= 256) {
                TIFFError(module, 100, 3, static_cast<long>(code), static_cast<long>(s->nextFree));
                return false;
            }
            text[0] = static_cast<unsigned char>(code);
            emit(text, 1);
            s->previous = code;
            continue;
        }
        // The one code allowed beyond the known ones is the very next, and only while the table
        // has room to add it.
        if (code > s->nextFree || (code == s->nextFree && s->nextFree >= tableSize)) {
            TIFFError(module, 100, 3, static_cast<long>(code), static_cast<long>(s->nextFree));
            return false;
        }
        // The string of a code not in the table yet is the previous one
        // and its own first byte.
        int known = code < s->nextFree ? code : s->previous;
        int n = s->length[known];
        // The chain yields the string from its last byte backwards, so length tells where to start
        // writing. Three bytes A come as code 65 and then the code equal to nextFree: the walk
        // gives the previous string A, and its first byte is added to make AA.
        for (int c = known, at = n - 1; at >= 0; --at) {
            text[at] = s->suffix[c];
            c = s->prefix[c];
        }
        if (code == s->nextFree)
            text[n++] = s->first[s->previous];
        // The new string is the previous one plus the first byte of this one. Once the table is
        // full nothing is added, and codes keep their width until a clear code.
        if (s->nextFree < tableSize) {
            int e = s->nextFree;
            s->prefix[e] = static_cast<std::uint16_t>(s->previous);
            s->suffix[e] = text[0];
            s->first[e] = s->first[s->previous];
            s->length[e] = static_cast<std::uint16_t>(s->length[s->previous] + 1);
            ++s->nextFree;
            // The usual style widens one code earlier than the old one: from 9 to 10 bits when
            // nextFree reaches 511, against 512 in old data. A mismatch here would misread every
            // code that follows.
            int widenAt = (1 << s->bits) - (s->oldStyle ? 1 : 2);
            if (s->nextFree > widenAt && s->bits < lzwMaxBits)
                ++s->bits;
        }
        s->previous = code;
        emit(text, n);
    }
    if (filled < size) {
        TIFFError(module, 100, 5, static_cast<long>(tif->row), static_cast<long>(size - filled));
        return false;
    }
    return true;
}

bool lzwPreEncode(TIFF* tif)
{
    // lzwEncode passes no output, so the encoder must be given rawOut here before the first row.
    LzwDecoder* s = lzwState(tif);
    lzwEncodeStart(&s->encoder, &tif->rawOut);
    return true;
}

bool lzwEncode(TIFF* tif, const unsigned char* row, std::size_t size)
{
    lzwEncodeBytes(&lzwState(tif)->encoder, row, size);
    return true;
}

// Must follow the last row, since the encoder learns only here that no more bytes will come.
bool lzwPostEncode(TIFF* tif)
{
    lzwEncodeFinish(&lzwState(tif)->encoder);
    return true;
}

void lzwCleanup(TIFF* tif)
{
    delete static_cast<LzwDecoder*>(tif->codecState);
    // Leaves no stale pointer, so a second cleanup does nothing and lzwState can start afresh.
    tif->codecState = nullptr;
}

// A null entry is a step the scheme has no need of, so callers must test before calling. None and
// PackBits keep nothing between rows and so have only the two row functions.
const Codec codecs[] = {
    {COMPRESSION_NONE, nullptr, noneDecode, nullptr, noneEncode, nullptr, nullptr},
    {COMPRESSION_LZW, lzwPreDecode, lzwDecode, lzwPreEncode, lzwEncode, lzwPostEncode, lzwCleanup},
    {COMPRESSION_PACKBITS, nullptr, packBitsDecode, nullptr, packBitsEncode, nullptr, nullptr},
};

}  // namespace

// The result points into the static table and must not be freed; null means the scheme is not
// handled and that errors have been reported.
const Codec* selectCodec(TIFF* tif, unsigned scheme)
{
    for (const Codec& c : codecs)
        if (c.scheme == scheme)
            return &c;
    const char* module = tif->name.c_str();
    if (scheme == COMPRESSION_CCITTRLE) {
        TIFFError(module, 97, 1);
        TIFFError(module, 97, 2);
    } else if (scheme == COMPRESSION_CCITTRLEW) {
        TIFFError(module, 97, 3);
        TIFFError(module, 97, 4);
    } else {
        TIFFError(module, 96, 1, static_cast<long>(scheme));
    }
    return nullptr;
}

}  // namespace tiff
