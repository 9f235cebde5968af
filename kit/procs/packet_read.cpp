// Reading a packet log: each header is checked, a log of the other byte
// order is swapped field by field into this machine's, includes are read in
// their place, and every packet goes through the filter to the first handler
// that takes it, or to the copy log, or nowhere.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "kit/core/system/kit_allocator.h"
#include "kit/core/system/status.h"
#include "kit/core/system/stream.h"
#include "kit/procs/packet_bytes.h"
#include "kit/procs/packet_log.h"

namespace {

// Walks a log held in memory packet by packet, converting it in place where its byte order
// differs. readPacketLog finds and loads a file and gives it to readData, which calls
// readPacketLog again for an include, one level deeper, so that the included packets come in its
// place. The filter, handlers, copy stream and packet count of the reader are shared by all
// levels. A nonzero status from a check, a handler or the copy ends the reading at every level.
constexpr int32_t fail(int32_t number) { return kVlModPacketLog | number; }

inline void swap2(uint8_t* p) { std::swap(p[0], p[1]); }
inline void swap4(uint8_t* p)
{
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
}

// The fields of a payload that are not 4-byte words, as (offset, count of
// 16-bit fields) runs; everything else of a fixed part is words.
void swapWords(uint8_t* p, uint32_t from, uint32_t to)
{
    // One to three bytes left over at the end stay as they are.
    for (uint32_t i = from; i + 4 <= to; i += 4)
        swap4(p + i);
}
void swapHalves(uint8_t* p, uint32_t from, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        swap2(p + from + 2 * i);
}

// A procedure list: its record, then group starts and lengths (16 bits),
// then text.
int32_t swapProcList(uint8_t* p, uint32_t length)
{
    if (length < kPacketListRecordBytes)
        return fail(kPacketBadPayload);
    swapWords(p, 0, kPacketListRecordBytes);
    // Readable only now that the record is swapped. The counts are held in 64 bits so that twice
    // their sum cannot wrap and slip under the length.
    const uint64_t count = getLE32(p + 4), groups = getLE32(p + 8);
    if (kPacketListRecordBytes + 2 * (count + groups) > length)
        return fail(kPacketBadPayload);
    swapHalves(p, kPacketListRecordBytes, static_cast<uint32_t>(count + groups));
    return 0;
}

// The renderer-creation record, the module records, the cache-name lengths.
int32_t swapCreation(uint8_t* p, uint32_t length)
{
    // 152 + 11 * 160 = 1912 bytes come before the cache-name lengths.
    const uint32_t modules = kPacketCreationRecordBytes + kPacketModuleCount * kPacketModuleRecordBytes;
    if (length < modules)
        return fail(kPacketBadPayload);
    // Words and runs of 16-bit fields alternate up to byte 40; bytes 40 to 151 are left as they
    // are.
    swap4(p);
    swapHalves(p, 4, 2);
    swapWords(p, 8, 16);
    swapHalves(p, 16, 8);
    swapWords(p, 32, 40);
    for (int32_t m = 0; m < kPacketModuleCount; ++m)
        swapHalves(p, kPacketCreationRecordBytes + m * kPacketModuleRecordBytes + 16, 3);
    // Lies among the words swapped above, so it must be read after them.
    const uint64_t names = getLE32(p + 36);
    if (modules + 2 * names > length)
        return fail(kPacketBadPayload);
    swapHalves(p, modules, static_cast<uint32_t>(names));
    return 0;
}

int32_t swapPayload(uint8_t packetClass, uint32_t type, uint8_t* p, uint32_t length)
{
    // The payload is a file name, single bytes without an order.
    if (packetClass == kPacketState && type == kPacketInclude)
        return 0;
    if (packetClass == kPacketState && type == kPacketProcList)
        return swapProcList(p, length);
    if (packetClass == kPacketRenderer && type == kPacketCreation)
        return swapCreation(p, length);
    swapWords(p, 0, length);
    // The 16-bit pairs inside the word-sized fields, put right again.
    auto halves = [&](uint32_t at) {
        if (at + 4 <= length) {
            // The second swap4 undoes the one from swapWords, then each half is swapped alone: 12
            // 34 56 78 had become 78 56 34 12, goes back, and ends as 34 12 78 56.
            swap4(p + at);
            swapHalves(p, at, 2);
        }
    };
    if (packetClass == kPacketGeometry) {
        if (type == kPacketCamera)
            halves(8);
        else if (type == kPacketSphere)
            halves(48);
        else if (type == kPacketTriMesh)
            halves(20);
    }
    return 0;
}

bool takes(const PacketHandlerEntry& h, const PacketHeader& header)
{
    // Only the bits under a mask count, so a mask of 0 accepts any type or value.
    return (header.type & h.typeMask) == (h.type & h.typeMask) &&
           (header.value & h.valueMask) == (h.value & h.valueMask);
}

// The file's bytes; false when it cannot be opened or read.
bool slurp(const KitString& path, KitVector<uint8_t>* out)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    struct stat st;
    // Directories, pipes and devices are refused; the loop below needs the size of a regular file.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        out->resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (ok && done < out->size()) {
            // read may deliver fewer bytes than asked for, hence the loop. An error and an end of
            // file before the expected size both count as failure.
            const ssize_t n = ::read(fd, out->data() + done, out->size() - done);
            ok = n > 0;
            done += ok ? static_cast<size_t>(n) : 0;
        }
    }
    ::close(fd);
    return ok;
}

// The log as named, else in each directory of the search path.
bool findLog(const PacketReader* reader, const char* name, KitVector<uint8_t>* out)
{
    if (name == nullptr || *name == 0)
        return false;
    if (slurp(name, out))
        return true;
    // An absolute name is not looked for along the search path.
    if (name[0] == '/')
        return false;
    // Only a null searchPath falls back to the variable; an empty one is a path without
    // directories.
    const char* path = reader->searchPath ? reader->searchPath : std::getenv("PACPATH");
    if (path == nullptr)
        return false;
    KitString dirs(path);
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find_first_of(":;", start);
        if (end == KitString::npos)
            end = dirs.size();
        // Empty entries, as in "a::b", are passed over. With "/a:/b" and the name x this tries
        // /a/x, then /b/x.
        if (end > start && slurp(dirs.substr(start, end - start) + "/" + name, out))
            return true;
        // After the last directory start is size + 1, which ends the loop.
        start = end + 1;
    }
    return false;
}

}  // namespace

namespace {

int32_t readData(PacketReader* reader, uint8_t* data, size_t size, int32_t depth)
{
    size_t pos = 0;
    while (pos < size) {
        // Leftover bytes too few for a header are reported like a payload that runs past the log.
        if (size - pos < kPacketHeaderBytes)
            return fail(kPacketTooLong);
        uint8_t* h = data + pos;
        const uint32_t mark = getLE32(h);
        const bool swapped = mark == kPacketMarkSwapped;
        if (mark != kPacketMark && !swapped)
            return fail(kPacketBadMark);
        if (h[5] != kPacketVersion)
            return fail(kPacketBadVersion);
        if (h[6] != 1)
            return fail(kPacketBadHeader);
        // These are the header's words; bytes 4 to 7 are single and need no swap. The mark is
        // turned too, so the header in the buffer is then in this machine's order.
        if (swapped)
            for (int at : {0, 8, 12, 16})
                swap4(h + at);
        PacketHeader header{kPacketMark, h[4], h[5], h[6], h[7], getLE32(h + 8), getLE32(h + 12), getLE32(h + 16)};
        const size_t rest = size - pos - kPacketHeaderBytes;
        // Checked before the payload is touched, because swapPayload and the handlers rely on this
        // length.
        if (header.length > rest)
            return fail(kPacketTooLong);
        uint8_t* payload = h + kPacketHeaderBytes;
        if (swapped) {
            int32_t status = swapPayload(header.packetClass, header.type, payload, header.length);
            if (status)
                return status;
        }
        const size_t padded = (static_cast<size_t>(header.length) + 3) & ~size_t{3};
        // A length of 5 takes 8 bytes. The last packet may lack its padding; pos then stops at the
        // end of the data.
        pos += kPacketHeaderBytes + (padded <= rest ? padded : rest);

        if (header.packetClass == kPacketState && header.type == kPacketInclude) {
            // The name is used as a C string below, so its closing zero has to lie inside the
            // payload.
            if (header.length == 0 || payload[header.length - 1] != 0)
                return fail(kPacketBadPayload);
            // This ends a log that includes itself. The first log normally has depth 0, and one at
            // depth 16 is still read but may include nothing.
            if (depth + 1 > kPacketMaxIncludeDepth)
                return fail(kPacketTooDeep);
            if (!reader->followIncludes)
                return fail(kPacketOpenFailed);
            int32_t status = readPacketLog(reader, reinterpret_cast<const char*>(payload), depth + 1);
            if (status)
                return status;
            // The include packet itself is not counted, filtered or copied; the packets it brought
            // in were.
            continue;
        }
        ++reader->packets;
        if (packetPasses(&reader->filter, &header)) {
            const PacketHandlerEntry* taker = nullptr;
            // The first entry that fits wins, so a handler for a special case has to stand before
            // a general one.
            for (int32_t i = 0; i < reader->handlerCount && !taker; ++i)
                if (takes(reader->handlers[i], header))
                    taker = &reader->handlers[i];
            if (taker) {
                // The payload points into the log's buffer, which readPacketLog releases on
                // return, so a handler must copy what it wants to keep. Its status is passed on
                // unchanged.
                int32_t status = taker->handler(taker->user, &header, payload);
                if (status)
                    return status;
                continue;
            }
        }
        // Packets stopped by the filter come here as well as those without a handler. They are
        // already in this machine's order, and their length leaves out the padding, which
        // writePacket adds itself.
        if (reader->copy) {
            int32_t status =
                writePacket(reader->copy, header.packetClass, header.type, header.value, payload, header.length);
            if (status)
                return fail(status);
        }
    }
    return 0;
}

}  // namespace

// The data must be writable, since a log of the other byte order is converted where it lies.
int32_t readPacketLogData(PacketReader* reader, uint8_t* data, size_t size, int32_t depth)
{
    return kitNoMemoryGuard(kVlModPacketLog, [&] { return readData(reader, data, size, depth); });
}

// The packet count in the reader is raised, not reset, so the caller sets it to 0 for a fresh
// count. The file's bytes live only as long as this call.
int32_t readPacketLog(PacketReader* reader, const char* fileName, int32_t depth)
{
    return kitNoMemoryGuard(kVlModPacketLog, [&] {
        KitVector<uint8_t> bytes;
        if (!findLog(reader, fileName, &bytes))
            return fail(kPacketOpenFailed);
        return readData(reader, bytes.data(), bytes.size(), depth);
    });
}
