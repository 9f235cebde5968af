// What the registry knows of the kit's own table file: its 1024-byte header
// begins with the magic number 59520 (in either byte order) and names the
// file's type at byte 168.
#pragma once

#include <cstdint>

constexpr uint32_t kKitFileMagic = 59520;
constexpr int32_t kKitFileHeaderBytes = 1024;
constexpr int32_t kKitFileTypeOffset = 168;

// The file type of a kit table file found along the search path, or -1 when
// the file cannot be read or is not a kit table file.
int32_t kitFileTypeOf(const char* searchPath, const char* fileName);
