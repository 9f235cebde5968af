// One reader of the image engine on any bytes: the file is opened with
// only that reader's plug-in loaded (IE70_PLUGIN), and when it gives a
// valid image every row is read through its row access, every byte
// touched, and a small one through a mirrored reader scaled down. A damaged file must give an image
// that is not valid, never a crash or an allocation past the engine's
// bounds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "fuzz/scratch.h"
#include "ie70/ie70.h"

constexpr int64_t smallPicture = 1 << 16;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool loaded = ieRep.loadPlugIn(IE70_PLUGIN, 1) == 1;
    if (!loaded)
        std::abort();
    static const std::string path = fuzzScratchFolder() + "/input";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    IeFileDesc* desc = ieFileDescConstructor2(path.c_str(), nullptr, 0);
    IeImgRep* image = ieImgRepConstructor7(*desc, 0, ieSizeAny, 0);
    desc->release();
    volatile unsigned sum = 0;
    if (image->isValid()) {
        IeSize s = image->size();
        if (s.width < 1 || s.height < 1 || int64_t(s.width) * s.height > ieMostPixels)
            std::abort();
        IeRowAccess* rows = image->rowAccess(ieSizeFull, 0);
        for (int32_t y = 0; y < s.height; ++y) {
            const uint8_t* row = rows->row(y);
            if (!row)
                std::abort();
            // The whole row is read (the sanitizer checks the range).
            sum = sum + row[0] + row[image->bytesPerRow() - 1] +
                  (std::memchr(row, 0x5A, static_cast<size_t>(image->bytesPerRow())) != nullptr);
        }
        delete rows;
        // A small picture also goes through a mirrored reader and a
        // scaling (a large one would only spend the run's time there).
        if (int64_t(s.width) * s.height <= smallPicture) {
            IeFilter* reader = image->reader(ieSizeFull, ieOffsetOrigin, ieMirrorLeftRight | ieMirrorTopBottom, -1, 0);
            IeImgRep* copy = ieImgRepConstructor3(newIefScale(reader, 0.5, 0.5, ieScaleAreaAverage), ieSizeAny, 0);
            copy->release();
        }
    } else if (image->row(0)) {
        std::abort();
    }
    image->release();
    return 0;
}
