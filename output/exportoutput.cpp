/*
 * Gathers small writes in one fixed buffer and hands them to the file stream in blocks. The put
 * functions all end in exportBufferedWrite, which flushes whenever the buffer fills; tell, seek
 * and close flush as well, so the stream's position agrees with what the caller has written. A
 * null stream marks an output that is not open: writes and seeks then do nothing, exportTell
 * answers -1 and exportFailed answers true. An output must be opened before use and ended with
 * exportOutputClose, which also frees the buffer.
 */
#include "output/exportoutput.h"

#include <cstdio>
#include <cstring>

#include "shell/filewrite.h"
#include "shell/memory.h"

bool exportOutputOpen(ExportOutput* out, const std::string& path, std::string* error)
{
    out->stream = fileWriteBegin(path, error);
    if (out->stream == nullptr)
        return false;
    // The stream is already stored in out here, so a caller's guard can still abandon the
    // temporary if the allocation ends the call.
    out->buffer = static_cast<unsigned char*>(rendMalloc(exportBufferSize));
    out->gathered = 0;
    return true;
}

bool exportOutputIsOpen(const ExportOutput* out) { return out->stream != nullptr; }

void exportFlush(ExportOutput* out)
{
    if (out->stream && out->gathered > 0)
        fileWriteBytes(out->stream, out->buffer, out->gathered);
    out->gathered = 0;
}

void exportBufferedWrite(ExportOutput* out, std::size_t count, const void* bytes)
{
    if (out->stream == nullptr)
        return;
    const unsigned char* at = static_cast<const unsigned char*>(bytes);
    while (count > 0) {
        // Room is never zero, because a full buffer is flushed at once. With 8190 bytes gathered,
        // a write of 10 copies 2, flushes, then copies 8.
        std::size_t room = exportBufferSize - out->gathered;
        std::size_t n = count < room ? count : room;
        std::memcpy(out->buffer + out->gathered, at, n);
        out->gathered += n;
        at += n;
        count -= n;
        if (out->gathered == exportBufferSize)
            exportFlush(out);
    }
}

void exportPutByte(ExportOutput* out, unsigned value)
{
    unsigned char b = static_cast<unsigned char>(value);
    exportBufferedWrite(out, 1, &b);
}

void exportPutU16(ExportOutput* out, unsigned value)
{
    unsigned char b[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    exportBufferedWrite(out, 2, b);
}

void exportPutU32(ExportOutput* out, std::uint32_t value)
{
    unsigned char b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<unsigned char>(value >> (8 * i));
    exportBufferedWrite(out, 4, b);
}

void exportPutText(ExportOutput* out, const std::string& text) { exportBufferedWrite(out, text.size(), text.data()); }

long exportTell(ExportOutput* out)
{
    if (out->stream == nullptr)
        return -1;
    exportFlush(out);
    return fileWriteTell(out->stream);
}

void exportSeek(ExportOutput* out, long offset)
{
    if (out->stream == nullptr)
        return;
    // Without this flush the gathered bytes would land at the new offset instead of the old one.
    exportFlush(out);
    fileWriteSeek(out->stream, offset);
}

void exportSeekEnd(ExportOutput* out)
{
    if (out->stream == nullptr)
        return;
    exportFlush(out);
    fileWriteSeekEnd(out->stream);
}

bool exportFailed(const ExportOutput* out) { return out->stream == nullptr || fileWriteFailed(out->stream); }

bool exportOutputClose(ExportOutput* out, int deleteIt, std::string* error)
{
    bool written = false;
    if (out->stream) {
        if (deleteIt) {
            fileWriteAbandon(out->stream);
        } else {
            exportFlush(out);
            written = fileWriteCommit(out->stream, error);
        }
    }
    out->stream = nullptr;
    rendFreeNull(&out->buffer);
    out->gathered = 0;
    return written;
}
