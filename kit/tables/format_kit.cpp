// Recognising the kit table file by its header. The readers and writers of
// the format install themselves through vxrRegister.
#include "kit/tables/format_kit.h"

#include <unistd.h>

#include "kit/tables/formats.h"
#include "kit/tables/table_io.h"

// Tells which kind of table a file holds by reading the header in full and testing its magic
// number in both byte orders. The small predicates at the end each compare that one answer with a
// type number, so each question opens and reads the file again. A missing, short or foreign file
// gives -1, which matches none of them.
static bool readFully(int fd, unsigned char* buffer, int32_t n)
{
    int32_t got = 0;
    while (got < n) {
        ssize_t r = ::read(fd, buffer + got, static_cast<size_t>(n - got));
        if (r <= 0)
            return false;
        got += static_cast<int32_t>(r);
    }
    return true;
}

int32_t kitFileTypeOf(const char* searchPath, const char* fileName)
{
    int fd = -1;
    if (openAlongPath(fileName, kKitOpenRead, searchPath, &fd))
        return -1;
    unsigned char header[kKitFileHeaderBytes];
    bool whole = readFully(fd, header, kKitFileHeaderBytes);
    ::close(fd);
    if (!whole)
        return -1;
    // Both readings are built from the same four bytes: 59520 is 0xE880, so a file beginning 80 E8
    // 00 00 matches little and one beginning 00 00 E8 80 matches big. Whichever matches also
    // decides the byte order of the type field.
    uint32_t little = header[0] | header[1] << 8 | header[2] << 16 | static_cast<uint32_t>(header[3]) << 24;
    uint32_t big = header[3] | header[2] << 8 | header[1] << 16 | static_cast<uint32_t>(header[0]) << 24;
    const unsigned char* t = header + kKitFileTypeOffset;
    if (little == kKitFileMagic)
        return static_cast<int16_t>(t[0] | t[1] << 8);
    if (big == kKitFileMagic)
        return static_cast<int16_t>(t[1] | t[0] << 8);
    return -1;
}

int32_t vxrIsRuns(const char* p, const char* f) { return kitFileTypeOf(p, f) == 11; }
int32_t vxrIsImage(const char* p, const char* f) { return kitFileTypeOf(p, f) == 2; }
int32_t vxrIsMip22(const char* p, const char* f) { return kitFileTypeOf(p, f) == 22; }
int32_t vxrIsMip28(const char* p, const char* f) { return kitFileTypeOf(p, f) == 28; }
int32_t vxrIsMipBump(const char* p, const char* f) { return kitFileTypeOf(p, f) == 29; }
int32_t vxrIs1DByte(const char* p, const char* f) { return kitFileTypeOf(p, f) == 24; }
int32_t vxrIs1D(const char* p, const char* f) { return kitFileTypeOf(p, f) == 23; }
int32_t vxrIsDepth(const char* p, const char* f) { return kitFileTypeOf(p, f) == 30; }
