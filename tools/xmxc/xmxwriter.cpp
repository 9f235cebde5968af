// Lays out the catalogue: header, character classes, set table, message
// table, record blocks, trailer. Every integer is written byte by byte in
// little-endian order; record sizes are written high byte first.
#include "tools/xmxc/xmxwriter.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "shell/xmxformat.h"

namespace {

// Works in two passes. First each message becomes a record in the buffer of its block; then, with
// the sizes known, the catalogue is allocated once and header, tables and records are put at
// computed offsets. A block's place follows from the message number, so a gap in the numbers
// leaves room or an empty block and shifts nothing. Offsets count from the catalogue's own first
// byte; prefix and trailer are added last, around the finished bytes.
void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Writes over four bytes that must already exist: 0x01020304 is laid down as 04 03 02 01.
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// UTF-8 to UTF-16 little-endian units; false on a malformed sequence.
bool toUtf16(const std::string& in, std::vector<std::uint8_t>& out)
{
    for (std::size_t i = 0; i < in.size();) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        std::uint32_t cp;
        int more;
        if (c < 0x80) {
            cp = c;
            more = 0;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            more = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            more = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            more = 3;
        } else
            return false;
        // i + more is the index of the sequence's last byte, so a lead byte cut off by the end of
        // the text is refused before anything is read past it.
        if (more > 0 && i + static_cast<std::size_t>(more) >= in.size())
            return false;
        for (int k = 1; k <= more; ++k) {
            unsigned char d = static_cast<unsigned char>(in[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            // Each following byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 =
            // 0xE9.
            cp = (cp << 6) | (d & 0x3F);
        }
        i += static_cast<std::size_t>(more) + 1;
        auto unit = [&](std::uint32_t u) {
            out.push_back(static_cast<std::uint8_t>(u));
            out.push_back(static_cast<std::uint8_t>(u >> 8));
        };
        // Code points beyond 16 bits become a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
        // which gives 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return true;
}

// The bits add up, so a character can be in several classes: 'A' gives 0x01 | 0x80 = 0x81 and '7'
// gives 0x84. The caller passes codes below 0x80 only.
std::uint16_t charClass(int c)
{
    std::uint16_t k = 0;
    if (std::isupper(c))
        k |= 0x01;
    if (std::islower(c))
        k |= 0x02;
    if (std::isdigit(c))
        k |= 0x04;
    if (std::isspace(c))
        k |= 0x08;
    if (std::ispunct(c))
        k |= 0x10;
    if (std::iscntrl(c))
        k |= 0x20;
    if (std::isxdigit(c))
        k |= 0x80;
    return k;
}

// Both refusals come before the first byte is appended, so a failing message leaves the block as
// it was. The error names just the message; writeXmx puts the set in front.
bool appendRecord(std::vector<std::uint8_t>& block, int number, const XmxMessage& m, XmxRecordKind fallback,
                  std::string& error)
{
    XmxRecordKind kind = m.kind == XmxRecordKind::Default ? fallback : m.kind;
    std::vector<std::uint8_t> body;
    std::uint8_t type = xmx::typeScrambled;
    // Stays true for wide records as well, since their body is not scrambled either.
    bool plainMark = true;
    switch (kind) {
    case XmxRecordKind::Wide:
        type = xmx::typeWide;
        if (!toUtf16(m.text, body)) {
            error = "message " + std::to_string(number) + " is not UTF-8 text";
            return false;
        }
        break;
    case XmxRecordKind::Plain:
        type = xmx::typePlain;
        body.assign(m.text.begin(), m.text.end());
        break;
    // Also takes Default, which is left when neither the message nor the options name a kind.
    default:
        type = xmx::typeScrambled;
        plainMark = false;
        body.assign(m.text.begin(), m.text.end());
        // Scrambles the copy in body; the source text and the record's head stay as they are.
        xmx::scrambleBody(body.data(), body.size());
        break;
    }
    std::size_t size = xmx::recordHeadSize + body.size();
    if (size > static_cast<std::size_t>(xmx::maxRecordSize)) {
        error = "message " + std::to_string(number) + " is too long for one record";
        return false;
    }
    // Message numbers need 15 bits, so the mask keeps the upper seven and the mark is added to the
    // same byte. Number 300 is 0x012C: 0x01 goes here and 0x2C into the next byte.
    block.push_back(static_cast<std::uint8_t>(((number >> 8) & 0x7F) | (plainMark ? xmx::recordPlain : 0)));
    block.push_back(static_cast<std::uint8_t>(number & 0xFF));
    block.push_back(type);
    block.push_back(static_cast<std::uint8_t>(size >> 8));
    block.push_back(static_cast<std::uint8_t>(size & 0xFF));
    block.insert(block.end(), 3, 0);
    block.insert(block.end(), body.begin(), body.end());
    // Keeps the next record at an even distance. The size field does not count this byte, so a
    // record of size 11 takes up 12 and a reader has to round up.
    if (size & 1)
        block.push_back(0);
    return true;
}

}  // namespace

bool writeXmx(const XmxSource& source, const XmxOptions& options, std::vector<std::uint8_t>& out, std::string& error)
{
    const int k = options.perBlock;
    if (k < 1 || k > 0x7FFF) {
        error = "messages per block must be from 1 to 32767";
        return false;
    }
    // The table is indexed by set number, so it runs from 0 to the highest one: a source with just
    // set 83 gets 84 rows, and the unnamed sets keep {0, 0}.
    const std::size_t setCount = source.sets.empty() ? 0 : static_cast<std::size_t>(source.sets.rbegin()->first) + 1;

    struct Entry {
        std::vector<std::uint8_t> records;
        bool resident = false;
    };
    std::vector<std::pair<std::uint16_t, std::uint32_t>> sets(setCount, {0, 0});
    std::vector<Entry> entries;
    for (const auto& [setNo, messages] : source.sets) {
        int count = messages.empty() ? 0 : messages.rbegin()->first;
        sets[static_cast<std::size_t>(setNo)] = {static_cast<std::uint16_t>(count),
                                                 static_cast<std::uint32_t>(entries.size())};
        std::size_t first = entries.size();
        // Rounds up to whole blocks: with a highest number of 20 and 8 per block, (20 + 7) / 8 = 3
        // entries. Message 9 then goes to (9 - 1) / 8 = 1, the second of them. Resizing before the
        // loop keeps the reference e valid.
        entries.resize(first + static_cast<std::size_t>((count + k - 1) / k));
        for (const auto& [number, msg] : messages) {
            Entry& e = entries[first + static_cast<std::size_t>((number - 1) / k)];
            if (!appendRecord(e.records, number, msg, options.records, error)) {
                error = "set " + std::to_string(setNo) + ", " + error;
                return false;
            }
            // One resident message makes its whole block resident.
            e.resident = e.resident || msg.resident;
            // The message table gives a block's length in 16 bits, so a longer block could not be
            // described there.
            if (e.records.size() > xmx::maxBlockLength) {
                error = "set " + std::to_string(setNo) + ": a block of " + std::to_string(k) +
                        " messages is longer than 65535 bytes; use fewer messages per block";
                return false;
            }
        }
    }

    const std::size_t ctypeOffset = xmx::headerSize;
    const std::size_t indexOffset = ctypeOffset + xmx::ctypeSize;
    const std::size_t recordsOffset =
        indexOffset + setCount * xmx::setEntrySize + entries.size() * xmx::messageEntrySize;
    std::size_t length = recordsOffset;
    for (const Entry& e : entries)
        length += e.records.size();

    std::vector<std::uint8_t> b(length, 0);
    const char* texts[4] = {"Tavrel compiled message catalogue", options.name.c_str(), "1.0", "C"};
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        // Cuts a long text one byte short of its field; the buffer starts zeroed, so a terminating
        // zero remains.
        std::size_t n = std::min(std::strlen(texts[i]), xmx::headerTextSizes[i] - 1);
        std::memcpy(b.data() + at, texts[i], n);
        at += xmx::headerTextSizes[i];
    }
    put16(b, xmx::formatWordOffset, xmx::formatVersion);
    auto word = [&](int i, std::uint32_t v) { put32(b, xmx::headerWordsOffset + 4 * static_cast<std::size_t>(i), v); };
    // The length covers the catalogue alone, without prefix and trailer; the trailer repeats it.
    word(0, static_cast<std::uint32_t>(length));
    word(xmx::wordCtypeOffset, static_cast<std::uint32_t>(ctypeOffset));
    word(xmx::wordSetCount, static_cast<std::uint32_t>(setCount));
    word(xmx::wordIndexOffset, static_cast<std::uint32_t>(indexOffset));
    word(xmx::wordPerBlock, static_cast<std::uint32_t>(k));
    word(xmx::wordEntryCount, static_cast<std::uint32_t>(entries.size()));
    word(xmx::wordBudget, options.budget < 0 ? xmx::noBudget : static_cast<std::uint32_t>(options.budget));

    // Three 16-bit values per character: class bits, upper case, lower case. 'a' gives 0x82, 0x41
    // and 0x61; codes from 0x80 on get class 0 and map to themselves.
    for (int c = 0; c < static_cast<int>(xmx::ctypeEntries); ++c) {
        std::size_t p = ctypeOffset + 6 * static_cast<std::size_t>(c);
        bool ascii = c < 0x80;
        put16(b, p, ascii ? charClass(c) : 0);
        put16(b, p + 2, static_cast<std::uint32_t>(ascii ? std::toupper(c) : c));
        put16(b, p + 4, static_cast<std::uint32_t>(ascii ? std::tolower(c) : c));
    }
    put16(b, ctypeOffset + xmx::ctypeEntries * 6, 1);

    for (std::size_t s = 0; s < setCount; ++s) {
        // The highest message number of the set, followed by the index of its first block in the
        // message table.
        put16(b, indexOffset + s * xmx::setEntrySize, sets[s].first);
        put32(b, indexOffset + s * xmx::setEntrySize + 2, sets[s].second);
    }
    std::size_t table = indexOffset + setCount * xmx::setEntrySize;
    std::size_t offset = recordsOffset;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::size_t p = table + i * xmx::messageEntrySize;
        b[p] = xmx::entryValid;
        // An empty block still gets a valid entry, with length 0 and the offset where the next
        // records begin.
        b[p + 1] = entries[i].resident ? xmx::entryResident : 0;
        put16(b, p + 2, static_cast<std::uint32_t>(entries[i].records.size()));
        put32(b, p + 4, static_cast<std::uint32_t>(offset));
        if (!entries[i].records.empty())
            std::memcpy(b.data() + offset, entries[i].records.data(), entries[i].records.size());
        offset += entries[i].records.size();
    }

    out.assign(options.prefix, 0x5E);
    out.insert(out.end(), b.begin(), b.end());
    std::size_t t = out.size();
    out.resize(t + xmx::trailerSize);
    put32(out, t, static_cast<std::uint32_t>(length));
    // The signature is stored XORed with its mask, so a reader has to apply the same mask before
    // comparing.
    for (int i = 0; i < 3; ++i)
        out[t + 4 + i] = xmx::signature[i] ^ xmx::signatureMask[i];
    return true;
}
