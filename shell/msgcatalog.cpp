// Reader of the compiled message catalogue (layout in shell/xmxformat.h).
// A loaded record block is laid out afresh in memory: each record keeps its
// head and body, followed by two zero bytes, so that a body is a terminated
// text whatever the file holds, and the walk over a block never leaves it.
#include "shell/msgcatalog.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "shell/xmffile.h"
#include "shell/xmxformat.h"

namespace {

// The messages of a set are numbered from 1 and grouped into blocks of perBlock; first is the
// index in Catalog::entries of the set's first block.
struct SetEntry {
    std::uint16_t count;
    std::uint32_t first;
};

struct LoadedRecord {
    int number;
    std::uint8_t type;
    bool plain;  // head byte 0, bit 7: body is in clear
    std::uint32_t bodyLength;
    // An offset rather than a pointer, because the arena may move in memory while further records
    // are appended.
    std::size_t bodyAt;  // offset of the body in the block's arena
};

struct LoadedBlock {
    std::vector<unsigned char> arena;
    std::vector<LoadedRecord> records;
    bool malformed = false;  // the walk met a record that does not fit the block
};

// Describes a block of up to perBlock messages, not a single message. The block pointer is null
// until msgGet first needs one of them.
struct MessageEntry {
    std::uint8_t flags;
    std::uint8_t flags2;
    std::uint16_t length;
    std::uint32_t offset;
    std::unique_ptr<LoadedBlock> block;
};

struct Catalog {
    const XmfFileOps* ops = nullptr;
    XmfHandle* file = nullptr;
    // The catalogue is the tail of its file; offsets stored in it count from here, not from the
    // start of the file.
    std::int64_t blockStart = 0;
    std::uint32_t blockLength = 0;
    std::uint32_t perBlock = 1;
    // Bytes of blocks to load before a flush falls due; a negative value means no limit.
    std::int64_t budget = -1;
    std::int64_t indexOffset = 0;
    std::vector<SetEntry> sets;
    std::vector<MessageEntry> entries;
    std::vector<int> resident;  // entries whose blocks survive a budget flush
    std::int64_t runningCount = 0;
    std::uint16_t ctypeClass[xmx::ctypeEntries] = {};
    std::uint8_t ctypeSecond[xmx::ctypeEntries] = {};
    std::uint16_t ctypeThird[xmx::ctypeEntries] = {};

    Catalog() = default;
    // The destructor closes the file, so a copy would close the same handle twice.
    Catalog(const Catalog&) = delete;
    Catalog& operator=(const Catalog&) = delete;
    ~Catalog()
    {
        if (file != nullptr)
            ops->close(file);
    }
};

bool catalogOpen = false;
Catalog* catalog = nullptr;
XmfErrorRoutine errorRoutine = nullptr;
// Outlives the catalogue: closing does not reset it, and an open changes it just when the file
// gives 1, 2 or 3.
int alphabetMode = 1;
// Loading a block merely sets this; the blocks are freed in msgCacheIdle, so a text just handed
// out is not freed by the next msgGet.
bool flushDue = false;
long statLoads = 0;
long statUnscrambles = 0;

// Indexed by error code, 1 to 18; slot 0 is null, and the readers of the table check the range
// first.
const char* const errorTexts[] = {
    nullptr,
    "Can't open compiled message file '%s'",
    "Error loading ctype definitions from compiled message file '%s'",
    "Error loading alphabetic mode from compiled message file '%s'",
    "Not a regular compiled message file '%s'",
    "Odd malloc buffer: %04lx",
    "Error loading message %d:%d from compiled message file.",
    "Invalid message number %d:%d",
    "Could not find first token in list. %d:%d",
    "Token count (%d) does not match specified element count %d\n",
    "Error loading header of message %d:%d from compiled messge file.",
    "Error reading compiled message file header.",
    "Error reading file index table.",
    "Error reading message offset table.",
    "Error getting %ld bytes of memory.",
    "Incorrect XMX file binary format.",
    "Not able to retrieve message %d:%d. Initialization failure.",
    "Unknown platform type. Can't initialize the byteswapping function.",
    "Invalid module id %d",
};

// Assembled byte by byte, low byte first, so neither alignment nor the machine's byte order
// matters: bytes 34 12 (hex) give 0x1234.
std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The bytes are asked for as one item, so a short read counts as a failure.
bool readExact(Catalog& c, void* dst, std::size_t n) { return c.ops->read(c.file, dst, n, 1) == 1; }

bool seekBlock(Catalog& c, std::int64_t offset) { return c.ops->seek(c.file, c.blockStart + offset, 0) == 0; }

// Lays the records of a block read from the file into a fresh block; stops
// at the first record that does not fit what was read.
std::unique_ptr<LoadedBlock> layOutBlock(const unsigned char* raw, std::size_t len, std::uint32_t perBlock)
{
    auto block = std::make_unique<LoadedBlock>();
    // Room for the bodies with their padding and end bytes. The record count used here is capped
    // at 64, so a huge perBlock from the file does not turn into a huge reservation.
    block->arena.reserve(len + 4 * static_cast<std::size_t>(perBlock < 64 ? perBlock : 64));
    std::size_t pos = 0;
    for (std::uint32_t n = 0; n < perBlock && pos < len; ++n) {
        if (len - pos < xmx::recordHeadSize) {
            block->malformed = true;
            break;
        }
        const unsigned char* head = raw + pos;
        // The high byte is signed: 01 10 (hex) gives 272, while FF 00 gives -256 and is refused by
        // the next test.
        int size = static_cast<int>(static_cast<std::int8_t>(head[3])) * 256 + head[4];
        // The size includes the head. The lower bound keeps bodyLength from wrapping below zero
        // and makes the walk advance; the upper bound keeps the copy inside the bytes read.
        if (size < static_cast<int>(xmx::recordHeadSize) || static_cast<std::size_t>(size) > len - pos) {
            block->malformed = true;
            break;
        }
        LoadedRecord rec;
        // Fifteen bits, high part first; bit 7 of the first byte is the plain mark. Bytes 81 2C
        // (hex) give number 300 with the mark set.
        rec.number = ((head[0] & 0x7F) << 8) | head[1];
        rec.type = head[2];
        rec.plain = (head[0] & xmx::recordPlain) != 0;
        rec.bodyLength = static_cast<std::uint32_t>(size) - xmx::recordHeadSize;
        // Bodies start at an even offset, as two-byte characters need.
        if (block->arena.size() & 1)
            block->arena.push_back(0);
        rec.bodyAt = block->arena.size();
        block->arena.insert(block->arena.end(), head + xmx::recordHeadSize, head + size);
        block->arena.push_back(0);
        block->arena.push_back(0);
        block->records.push_back(rec);
        // Records are padded to an even length in the file: a size of 7 moves on by 8, and so does
        // a size of 8. The step may pass len by one, which ends the loop.
        pos += static_cast<std::size_t>(size) + (static_cast<std::size_t>(size) & 1);
    }
    return block;
}

std::string formatError(int code, std::initializer_list<MsgArg> values)
{
    const char* text = (code >= 1 && code <= 18) ? errorTexts[code] : "Unknown error type.";
    std::string out = formatText("XMFLIB :%2d ", code);
    out += formatText(text, std::span<const MsgArg>(values.begin(), values.size()));
    out += "\n";
    return out;
}

// Reports through the error routine; the module's routine does not return.
void raise(int code, std::initializer_list<MsgArg> values = {})
{
    // Without a routine this returns, so callers must still leave with their own failure value
    // after raising.
    std::string text = formatError(code, values);
    if (errorRoutine != nullptr)
        errorRoutine(text.c_str());
}

// Texts handed out by msgGet from a freed block are no longer valid. With keepResident the
// resident blocks stay, and so does their list.
void freeBlocks(Catalog& c, bool keepResident)
{
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
        MessageEntry& e = c.entries[i];
        if (!e.block)
            continue;
        if (keepResident && (e.flags2 & xmx::entryResident) != 0)
            continue;
        e.block.reset();
        e.flags &= static_cast<std::uint8_t>(~xmx::entryLoaded);
    }
    if (!keepResident)
        c.resident.clear();
}

// Checks the offsets and counts from the file against the block before they are used, because
// msgGet indexes the tables on the strength of these checks. On failure the caller destroys the
// half-filled catalogue, which closes the file.
int openInto(Catalog& c, const char* path)
{
    const char* name = path != nullptr ? path : "";
    c.ops = &xmfFileOps();
    c.file = path != nullptr ? c.ops->open(path) : nullptr;
    if (c.file == nullptr) {
        raise(1, {name});
        return -1;
    }

    // Trailer: length of the block, then the masked signature.
    unsigned char trailer[xmx::trailerSize];
    if (c.ops->seek(c.file, -static_cast<std::int64_t>(xmx::trailerSize), 2) != 0 ||
        !readExact(c, trailer, sizeof trailer)) {
        raise(4, {name});
        return -1;
    }
    // The read has just ended at the end of the file, so stepping back by the trailer's size gives
    // where the trailer starts.
    std::int64_t trailerAt = c.ops->tell(c.file) - static_cast<std::int64_t>(xmx::trailerSize);
    std::uint32_t length = u32(trailer);
    bool signed_ = true;
    for (int i = 0; i < 3; ++i)
        signed_ = signed_ && (trailer[4 + i] ^ xmx::signatureMask[i]) == xmx::signature[i];
    // A length greater than the trailer's position would put the start of the block before the
    // start of the file.
    if (!signed_ || length == 0 || static_cast<std::int64_t>(length) > trailerAt) {
        raise(4, {name});
        return -1;
    }
    // With the trailer at 5000 and a length of 4200, the block starts at 800.
    c.blockStart = trailerAt - length;
    c.blockLength = length;

    unsigned char header[xmx::headerSize];
    if (length < xmx::headerSize || !seekBlock(c, 0) || !readExact(c, header, sizeof header)) {
        raise(11);
        return -1;
    }
    if (u16(header + xmx::formatWordOffset) != xmx::formatVersion) {
        raise(15);
        return -1;
    }
    std::uint32_t words[xmx::headerWordCount];
    for (int i = 0; i < xmx::headerWordCount; ++i)
        words[i] = u32(header + xmx::headerWordsOffset + 4 * i);

    // Held in 64 bits so that adding the table size cannot wrap round and slip past the
    // comparison.
    std::uint64_t ctypeOffset = words[xmx::wordCtypeOffset];
    if (ctypeOffset + xmx::ctypeSize > length) {
        raise(15);
        return -1;
    }
    unsigned char ctype[xmx::ctypeEntries * 6];
    if (!seekBlock(c, static_cast<std::int64_t>(ctypeOffset)) || !readExact(c, ctype, sizeof ctype)) {
        raise(2, {name});
        return -1;
    }
    unsigned char mode[2];
    // The mode follows the ctype table directly, so it is read without a seek.
    if (!readExact(c, mode, sizeof mode)) {
        raise(3, {name});
        return -1;
    }
    for (std::size_t i = 0; i < xmx::ctypeEntries; ++i) {
        c.ctypeClass[i] = u16(ctype + 6 * i);
        c.ctypeSecond[i] = ctype[6 * i + 2];
        c.ctypeThird[i] = u16(ctype + 6 * i + 4);
    }
    int newMode = u16(mode);

    std::uint64_t setCount = words[xmx::wordSetCount];
    std::uint64_t entryCount = words[xmx::wordEntryCount];
    c.indexOffset = words[xmx::wordIndexOffset];
    c.perBlock = words[xmx::wordPerBlock];
    // Read as signed: FFFFFFFF (hex) becomes -1, no limit.
    c.budget = static_cast<std::int32_t>(words[xmx::wordBudget]);
    std::uint64_t tablesEnd =
        static_cast<std::uint64_t>(c.indexOffset) + setCount * xmx::setEntrySize + entryCount * xmx::messageEntrySize;
    // Checked before the tables are allocated, so the counts cannot ask for more entries than the
    // file holds. A perBlock of zero would divide by zero below and in msgGet.
    if (c.perBlock == 0 || tablesEnd > length) {
        raise(15);
        return -1;
    }
    try {
        c.sets.resize(setCount);
        c.entries.resize(entryCount);
    } catch (const std::bad_alloc&) {
        raise(14, {static_cast<long long>(8 * setCount + 8 * entryCount)});
        return -1;
    }

    std::vector<unsigned char> table;
    std::uint64_t tableBytes = setCount * xmx::setEntrySize + entryCount * xmx::messageEntrySize;
    try {
        table.resize(tableBytes);
    } catch (const std::bad_alloc&) {
        raise(14, {static_cast<long long>(tableBytes)});
        return -1;
    }
    std::size_t setBytes = setCount * xmx::setEntrySize;
    if (!seekBlock(c, c.indexOffset) || (setBytes > 0 && !readExact(c, table.data(), setBytes))) {
        raise(12);
        return -1;
    }
    // The message table follows the set table, so the file position left by the read above is the
    // right one.
    if (entryCount > 0 && !readExact(c, table.data() + setBytes, table.size() - setBytes)) {
        raise(13);
        return -1;
    }
    for (std::size_t s = 0; s < setCount; ++s) {
        const unsigned char* p = table.data() + s * xmx::setEntrySize;
        c.sets[s] = {u16(p), u32(p + 2)};
        // Rounded up: 25 messages at 10 per block need 3 blocks, and an empty set needs none. The
        // test below then guarantees that the entry index msgGet computes lies inside the table.
        std::uint64_t blocks = (c.sets[s].count + static_cast<std::uint64_t>(c.perBlock) - 1) / c.perBlock;
        if (static_cast<std::uint64_t>(c.sets[s].first) + blocks > entryCount) {
            raise(15);
            return -1;
        }
    }
    for (std::size_t e = 0; e < entryCount; ++e) {
        const unsigned char* p = table.data() + setBytes + e * xmx::messageEntrySize;
        MessageEntry& m = c.entries[e];
        // No block is in memory yet, so a loaded mark stored in the file is dropped.
        m.flags = static_cast<std::uint8_t>(p[0] & ~xmx::entryLoaded);
        m.flags2 = p[1];
        m.length = u16(p + 2);
        m.offset = u32(p + 4);
        if (static_cast<std::uint64_t>(m.offset) + m.length > length) {
            raise(15);
            return -1;
        }
    }
    // Comes after the last check, so an open that fails leaves the former mode in force.
    if (newMode >= 1 && newMode <= 3)
        alphabetMode = newMode;
    return 0;
}

LoadedBlock* loadBlock(Catalog& c, MessageEntry& e, int entryIndex, int set, int number)
{
    if (c.budget >= 0) {
        // With a budget of 1000, loads of 600 and 500 bytes reach 1100: a flush falls due and the
        // count starts again at 0. A budget of 0 makes a flush due at each load.
        c.runningCount += e.length;
        if (c.runningCount >= c.budget) {
            flushDue = true;
            c.runningCount = 0;
        }
    }
    if (!seekBlock(c, e.offset)) {
        raise(6, {set, number});
        return nullptr;
    }
    std::vector<unsigned char> raw;
    try {
        // One byte more than needed, so that the buffer exists even for a block of length 0.
        raw.resize(static_cast<std::size_t>(e.length) + 1);
    } catch (const std::bad_alloc&) {
        raise(14, {static_cast<long long>(e.length) + 1});
        return nullptr;
    }
    std::size_t len = e.length;
    if (len > 0) {
        // The first record's head is read on its own so that the two failures can be told apart:
        // error 10 for the head, error 6 for the rest.
        std::size_t headLen = len < xmx::recordHeadSize ? len : xmx::recordHeadSize;
        if (len < xmx::recordHeadSize || !readExact(c, raw.data(), headLen)) {
            raise(10, {set, number});
            return nullptr;
        }
        if (len > headLen && !readExact(c, raw.data() + headLen, len - headLen)) {
            raise(6, {set, number});
            return nullptr;
        }
    }
    std::unique_ptr<LoadedBlock> block;
    try {
        block = layOutBlock(raw.data(), len, c.perBlock);
    } catch (const std::bad_alloc&) {
        raise(14, {static_cast<long long>(len)});
        return nullptr;
    }
    ++statLoads;
    // The entry owns the block; the pointer returned below holds until freeBlocks resets it.
    e.block = std::move(block);
    e.flags |= xmx::entryLoaded;
    if ((e.flags2 & xmx::entryResident) != 0)
        c.resident.push_back(entryIndex);
    return e.block.get();
}

}  // namespace

int xmfOpenCatalog(const char* path, XmfErrorRoutine routine)
{
    // Set before anything can fail, so that errors of this very open reach the new routine.
    errorRoutine = routine;
    // The old catalogue is closed first: when the new one cannot be opened, none is open
    // afterwards.
    msgCatalogClose();
    auto fresh = std::make_unique<Catalog>();
    if (openInto(*fresh, path) != 0)
        return -1;
    catalog = fresh.release();
    catalogOpen = true;
    flushDue = false;
    return 0;
}

// Answers a pointer into the loaded block, not a copy. It holds until a flush frees that block or
// the catalogue is closed, so a caller that needs the text longer must copy it.
const char* msgGet(int set, int number, int* lengthOut)
{
    static const char empty[2] = {0, 0};
    if (!catalogOpen) {
        raise(16, {set, number});
        return nullptr;
    }
    // Two special numbers are answered before the set is checked: 0 gives null without an error,
    // -1 an empty text of length 0.
    if (number == 0)
        return nullptr;
    if (number == -1) {
        if (lengthOut != nullptr)
            *lengthOut = 0;
        return empty;
    }
    Catalog& c = *catalog;
    if (set < 0 || static_cast<std::size_t>(set) >= c.sets.size()) {
        raise(18, {set});
        return nullptr;
    }
    const SetEntry& s = c.sets[static_cast<std::size_t>(set)];
    if (number < 1 || number > s.count) {
        raise(7, {set, number});
        return nullptr;
    }
    // With first 12 and 10 messages per block, number 25 is in entry 12 + 24 / 10 = 14.
    std::size_t entryIndex = s.first + static_cast<std::size_t>(number - 1) / c.perBlock;
    MessageEntry& e = c.entries[entryIndex];
    if ((e.flags & xmx::entryValid) == 0) {
        raise(7, {set, number});
        return nullptr;
    }
    LoadedBlock* block = e.block.get();
    if (block == nullptr) {
        block = loadBlock(c, e, static_cast<int>(entryIndex), set, number);
        if (block == nullptr)
            return nullptr;
    }
    LoadedRecord* found = nullptr;
    // Records are found by their stored number, not their position, so a block may have gaps.
    for (LoadedRecord& r : block->records)
        if (r.number == number) {
            found = &r;
            break;
        }
    if (found == nullptr) {
        // In a malformed block the wanted record may lie beyond the point where the walk stopped,
        // so the file format is reported and not the number.
        raise(block->malformed ? 15 : 7, {set, number});
        return nullptr;
    }
    unsigned char* body = block->arena.data() + found->bodyAt;
    if (lengthOut != nullptr) {
        // A body of 6 bytes counts as 6 for the scrambled and plain types, as 3 characters for the
        // wide type, and as 5 for other types, whose last byte is left out.
        if (found->type == xmx::typeScrambled || found->type == xmx::typePlain)
            *lengthOut = static_cast<int>(found->bodyLength);
        else if (found->type == xmx::typeWide)
            *lengthOut = static_cast<int>(found->bodyLength / 2);
        else
            *lengthOut = found->bodyLength > 0 ? static_cast<int>(found->bodyLength) - 1 : 0;
    }
    // The body is converted in place at its first use. Marking the record plain keeps a second
    // call from running the conversion over clear text.
    if (found->type != xmx::typePlain && found->type != xmx::typeWide && !found->plain) {
        xmx::scrambleBody(body, found->bodyLength);
        found->plain = true;
        ++statUnscrambles;
    }
    return reinterpret_cast<const char*>(body);
}

void msgCacheFlush(bool keepResident)
{
    if (catalogOpen)
        freeBlocks(*catalog, keepResident);
    flushDue = false;
}

void msgCacheIdle()
{
    // Meant for a moment when no caller still holds a text from msgGet, since the flush frees the
    // blocks that are not resident.
    if (flushDue)
        msgCacheFlush(true);
}

void msgCatalogClose()
{
    // Closing twice is harmless; xmfOpenCatalog relies on this when nothing is open yet.
    if (!catalogOpen)
        return;
    freeBlocks(*catalog, false);
    delete catalog;
    catalog = nullptr;
    catalogOpen = false;
    flushDue = false;
}

bool msgCatalogIsOpen() { return catalogOpen; }

void xmfError(int code, std::initializer_list<MsgArg> values) { raise(code, values); }

const char* xmfErrorText(int code) { return (code >= 1 && code <= 18) ? errorTexts[code] : "Unknown error type."; }

MsgCatalogStats msgCatalogStats()
{
    MsgCatalogStats s;
    // The loads and unscrambles add up across catalogues and are not reset by closing; the block
    // counts below are taken afresh from the open one and depend on what is loaded now.
    s.blockLoads = statLoads;
    s.unscrambles = statUnscrambles;
    s.flushDue = flushDue;
    if (catalogOpen) {
        for (const MessageEntry& e : catalog->entries)
            if (e.block) {
                ++s.loadedBlocks;
                if ((e.flags2 & xmx::entryResident) != 0)
                    ++s.residentBlocks;
            }
    }
    return s;
}

int msgCatalogAlphabetMode() { return alphabetMode; }
