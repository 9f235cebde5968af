// The buffered output of the raster writers: bytes are gathered 8 KB at a
// time and go to a temporary beside the output file, which replaces the
// file only when every write and the close succeeded. Values are written
// little-endian. A failed write is kept; the writers go on and the close
// reports it, so that a failed render never leaves a part of a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct FileWriteStream;

inline constexpr std::size_t exportBufferSize = 8192;

struct ExportOutput {
    FileWriteStream* stream;
    unsigned char* buffer;
    std::size_t gathered;
};

// Opens the temporary for path: false with the reason when it cannot.
bool exportOutputOpen(ExportOutput* out, const std::string& path, std::string* error);
bool exportOutputIsOpen(const ExportOutput* out);
void exportBufferedWrite(ExportOutput* out, std::size_t count, const void* bytes);
void exportPutByte(ExportOutput* out, unsigned value);
void exportPutU16(ExportOutput* out, unsigned value);
void exportPutU32(ExportOutput* out, std::uint32_t value);
void exportPutText(ExportOutput* out, const std::string& text);
void exportFlush(ExportOutput* out);
// Offsets in the file: what is gathered is written first.
long exportTell(ExportOutput* out);
void exportSeek(ExportOutput* out, long offset);
void exportSeekEnd(ExportOutput* out);
bool exportFailed(const ExportOutput* out);
// Ends the file: deleteIt nonzero (or a failure before) removes the
// temporary and keeps the earlier file; otherwise the file is replaced.
// True when the file was written whole.
bool exportOutputClose(ExportOutput* out, int deleteIt, std::string* error);
