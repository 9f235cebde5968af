// Recognisers of the image formats: BMP by its first two bytes, TGA by the
// name's extension, PIX never (a PIX file has no header and is read only
// when the "format" option names it).
#include <cstring>
#include <unistd.h>

#include "kit/tables/formats.h"
#include "kit/tables/table_io.h"

int32_t bmpRecognise(const char* searchPath, const char* fileName)
{
    int fd = -1;
    if (openAlongPath(fileName, kKitOpenRead, searchPath, &fd))
        return 0;
    char magic[2] = {0, 0};
    ssize_t got = ::read(fd, magic, 2);
    ::close(fd);
    return got == 2 && magic[0] == 'B' && magic[1] == 'M';
}

int32_t tgaRecognise(const char*, const char* fileName)
{
    size_t n = fileName ? std::strlen(fileName) : 0;
    if (n < 4)
        return 0;
    const char* ext = fileName + n - 4;
    static const char kTga[] = ".tga";
    for (int i = 0; i < 4; ++i) {
        char c = ext[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != kTga[i])
            return 0;
    }
    return 1;
}

int32_t pixRecognise(const char*, const char*) { return 0; }
