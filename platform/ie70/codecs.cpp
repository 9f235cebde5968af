// The engine's plug-ins: each file name of a plug-in stands for one of
// its codecs, one row of this table. A reader is asked only when its
// plug-in is loaded; TGA, which has no signature, is asked last.
#include <cstring>
#include <string>

#include "core/hostcore.h"
#include "ie70/engine.h"

namespace {

using namespace tvie;

struct Codec {
    const char* plugIn;
    const char* format;  // a writer's format name
    bool (*recognise)(Bytes);
    bool (*decode)(Bytes, IeDecoded*);
    Encoder encode;
    bool loaded;
};

bool decodePngBytes(Bytes b, IeDecoded* d)
{
    return ieDecodePng(reinterpret_cast<const unsigned char*>(b.data()), b.size(), d) != 0;
}

bool decodeJpegBytes(Bytes b, IeDecoded* d)
{
    return ieDecodeJpeg(reinterpret_cast<const unsigned char*>(b.data()), b.size(), d) != 0;
}

Codec codecs[] = {
    {"iebmprd70.dll", nullptr, recogniseBmp, decodeBmp, nullptr, false},
    {"iepngrd70.dll", nullptr, recognisePng, decodePngBytes, nullptr, false},
    {"iejfifrd70.dll", nullptr, recogniseJpeg, decodeJpegBytes, nullptr, false},
    {"ietiffrd70.dll", nullptr, recogniseTiff, decodeTiff, nullptr, false},
    {"iegifrd70.dll", nullptr, recogniseGif, decodeGif, nullptr, false},
    {"iepcxrd70.dll", nullptr, recognisePcx, decodePcx, nullptr, false},
    {"ietgard70.dll", nullptr, recogniseTga, decodeTga, nullptr, false},
    // The TIFF reader decodes LZW itself: its plug-in has nothing to add.
    {"ielzwdec70.dll", nullptr, nullptr, nullptr, nullptr, false},
    {"iebmpwr70.dll", "BMP", nullptr, nullptr, encodeBmp, false},
    {"ietgawr70.dll", "TGA", nullptr, nullptr, encodeTga, false},
    {"ietiffwr70.dll", "TIFF", nullptr, nullptr, encodeTiff, false},
};

Codec* codecOf(const char* fileName)
{
    if (!fileName)
        return nullptr;
    std::string name = tvplat::fileNameOf(tvplat::normalisePath(fileName));
    for (Codec& c : codecs)
        if (tvplat::equalNoCase(name, c.plugIn))
            return &c;
    return nullptr;
}

}  // namespace

int IeRepository::loadPlugIn(const char* fileName, int)
{
    Codec* c = codecOf(fileName);
    if (!c)
        return 0;
    c->loaded = true;
    return 1;
}

bool IeRepository::loaded(const char* fileName) const
{
    const Codec* c = codecOf(fileName);
    return c && c->loaded;
}

void IeRepository::unloadAll()
{
    for (Codec& c : codecs)
        c.loaded = false;
}

namespace tvie {

bool decodeByLoadedReader(Bytes b, IeDecoded* d, bool anyReader)
{
    for (const Codec& c : codecs)
        if ((c.loaded || anyReader) && c.recognise && c.recognise(b)) {
            std::memset(d, 0, sizeof *d);
            return c.decode(b, d);
        }
    ieDecodedFail(d, "no loaded reader knows the file");
    return false;
}

Encoder loadedWriter(const char* format)
{
    if (!format)
        return nullptr;
    for (const Codec& c : codecs)
        if (c.loaded && c.format && tvplat::equalNoCase(format, c.format))
            return c.encode;
    return nullptr;
}

bool recognisePng(Bytes b) { return b.size() >= 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0; }

bool recogniseJpeg(Bytes b) { return b.size() >= 3 && std::memcmp(b.data(), "\xFF\xD8\xFF", 3) == 0; }

}  // namespace tvie
