// GIF through giflib: the first image only, over its own colour map or the
// file's (a grey ramp without either), placed on the logical screen; the
// transparent colour of its graphic control becomes an entry of alpha 0,
// and the screen outside the image takes it too (else the background
// colour). giflib reports failures by its answers, not by jumps.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ie70/engine.h"

namespace tvie {

namespace {

struct Source {
    Bytes bytes;
    size_t at;
};

int readBytes(GifFileType* gif, GifByteType* out, int n)
{
    auto* s = static_cast<Source*>(gif->UserData);
    size_t take = std::min(static_cast<size_t>(n > 0 ? n : 0), s->bytes.size() - s->at);
    std::memcpy(out, s->bytes.data() + s->at, take);
    s->at += take;
    return static_cast<int>(take);
}

struct Closer {
    GifFileType* gif;
    ~Closer()
    {
        int error = 0;
        if (gif)
            DGifCloseFile(gif, &error);
    }
};

}  // namespace

bool recogniseGif(Bytes b) { return b.size() >= 6 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a"); }

bool decodeGif(Bytes b, IeDecoded* d)
{
    Source source = {b, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, readBytes, &error);
    if (!gif)
        return ieDecodedFail(d, "GIF: %s", GifErrorString(error));
    Closer closer{gif};
    int transparent = -1;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR)
            return ieDecodedFail(d, "GIF: %s", GifErrorString(gif->Error));
        if (record == TERMINATE_RECORD_TYPE)
            return ieDecodedFail(d, "GIF: no image");
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                return ieDecodedFail(d, "GIF: %s", GifErrorString(gif->Error));
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4 && (block[1] & 1))
                transparent = block[4];
            while (block)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    return ieDecodedFail(d, "GIF: %s", GifErrorString(gif->Error));
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            return ieDecodedFail(d, "GIF: %s", GifErrorString(gif->Error));
        const GifImageDesc& image = gif->Image;
        int64_t left = image.Left, top = image.Top, w = image.Width, h = image.Height;
        int64_t sw = std::max<int64_t>(gif->SWidth, left + w), sh = std::max<int64_t>(gif->SHeight, top + h);
        if (!ieDecodedAllocate(d, sw, sh, 2))
            return false;
        const ColorMapObject* map = image.ColorMap ? image.ColorMap : gif->SColorMap;
        for (int i = 0; i < 256; ++i) {
            uint8_t* e = d->palette + 4 * i;
            if (map && i < map->ColorCount) {
                e[0] = map->Colors[i].Red;
                e[1] = map->Colors[i].Green;
                e[2] = map->Colors[i].Blue;
            } else if (!map) {
                e[0] = e[1] = e[2] = static_cast<uint8_t>(i);
            }
            e[3] = i == transparent ? 0 : 255;
        }
        d->spaceKind = transparent >= 0 ? csKindPaletteAlpha : csKindPalette;
        std::memset(d->pixels,
                    transparent >= 0 ? transparent : gif->SBackGroundColor,
                    static_cast<size_t>(sh) * d->bytesPerRow);
        std::vector<GifPixelType> line(static_cast<size_t>(w));
        // Interlaced rows come in four passes.
        static const int first[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
        // An image of no pixels leaves the screen as it was filled.
        int passes = w == 0 ? 0 : image.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass)
            for (int64_t r = image.Interlace ? first[pass] : 0; r < h; r += image.Interlace ? step[pass] : 1) {
                if (DGifGetLine(gif, line.data(), static_cast<int>(w)) == GIF_ERROR) {
                    // What was read stands; the rest stays blank.
                    return true;
                }
                std::memcpy(d->pixels + static_cast<size_t>(top + r) * d->bytesPerRow + left,
                            line.data(),
                            static_cast<size_t>(w));
            }
        return true;
    }
}

}  // namespace tvie
