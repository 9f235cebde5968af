// Procedural parameter blocks: byte layouts, defaults, and making a
// record of a procedural kind.
#include "drawingdata/procparams.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "shell/memory.h"

namespace {

// Byte offsets of the layouts.
namespace granite {
// Offsets follow from the field sizes: sixteen colour doubles take bytes 0 to 127, four amounts
// end at 159, sharpness at 167, three scales at 191. The seed fills 192 to 195, and four padding
// bytes complete the 200 of graniteBlockSize. Moving an offset changes how blocks already stored
// in drawings are read.
constexpr int colours = 0, amounts = 128, sharpness = 160, scale = 168, seed = 192;
}
namespace marble {
// Turbulence is a 4-byte integer at 64, so bytes 68 to 71 are padding that puts sharpness on a
// multiple of 8. The seed ends at 107, and padding fills the rest up to 112.
constexpr int stone = 0, vein = 32, turbulence = 64, sharpness = 72, scale = 80, seed = 104;
}
namespace wood {
// No gaps here: grain and seed are two adjacent integers that end exactly at 152.
constexpr int light = 0, dark = 32, ratio = 64, density = 72, width = 80, shape = 88, centre = 96, scale = 120,
              grain = 144, seed = 148;
}

// Shifting the bit pattern out byte by byte gives the same layout whatever the byte order of the
// machine. For 1.0, whose bits are 0x3FF0000000000000, bytes 0 to 5 are zero, byte 6 is F0 and
// byte 7 is 3F.
void putDouble(unsigned char* out, int at, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i)
        out[at + i] = static_cast<unsigned char>(bits >> (8 * i));
}

void putInt(unsigned char* out, int at, std::int32_t v)
{
    // Unsigned, so that the shifts are well defined for negative values too: -1 is written as four
    // FF bytes.
    auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<unsigned char>(u >> (8 * i));
}

double getDouble(const unsigned char* in, int at)
{
    std::uint64_t bits = 0;
    // Each byte is widened to 64 bits before its shift; as a plain int it could not be shifted by
    // 32 or more.
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<std::uint64_t>(in[at + i]) << (8 * i);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::int32_t getInt(const unsigned char* in, int at)
{
    std::uint32_t u = 0;
    // The unsigned cast matters for the top byte: 0x80 or more shifted by 24 would not fit a
    // signed int.
    for (int i = 0; i < 4; ++i)
        u |= static_cast<std::uint32_t>(in[at + i]) << (8 * i);
    return static_cast<std::int32_t>(u);
}

void putDoubles(unsigned char* out, int at, const double* v, int n)
{
    for (int i = 0; i < n; ++i)
        putDouble(out, at + 8 * i, v[i]);
}

void getDoubles(const unsigned char* in, int at, double* v, int n)
{
    for (int i = 0; i < n; ++i)
        v[i] = getDouble(in, at + 8 * i);
}

// The block's bytes over the kind's defaults: a full layout to decode.
std::vector<unsigned char> fullBlock(int kind, const unsigned char* block, int size)
{
    // The kind must be one that has a layout. A marble block of 80 bytes, for example, keeps its
    // stored colours, turbulence and sharpness, and takes scale 0.16 and seed 1 from the defaults.
    const int n = procBlockSize(kind);
    std::vector<unsigned char> bytes(procDefaultBlock(kind), procDefaultBlock(kind) + n);
    // The size is tested before the cast, since a negative one would become a huge count. The
    // minimum keeps a block longer than the layout from running past the vector.
    if (block != nullptr && size > 0)
        std::memcpy(bytes.data(), block, static_cast<std::size_t>(std::min(size, n)));
    return bytes;
}

struct DefaultBlocks {
    unsigned char granite[graniteBlockSize]{};
    unsigned char marble[marbleBlockSize]{};
    unsigned char wood[woodBlockSize]{};
    // Built with the encoders alone. The decoders reach this object through fullBlock, so using
    // them here would re-enter its initialisation.
    DefaultBlocks()
    {
        graniteEncode(graniteDefaults(), granite);
        marbleEncode(marbleDefaults(), marble);
        woodEncode(woodDefaults(), wood);
    }
};

const DefaultBlocks& defaultBlocks()
{
    // Made on first use and kept until the program ends, so pointers from procDefaultBlock stay
    // valid and are shared by callers.
    static const DefaultBlocks blocks;
    return blocks;
}

// Writes a layout's bytes into the record's block of the kind, which grows
// to the layout when shorter; further bytes stay.
void storeBlock(MaterialRecord* record, int kind, const unsigned char* bytes)
{
    ProcExtEntry* e = materialProcBlock(record, kind);
    const int n = procBlockSize(kind);
    if (e->size < n) {
        // The old bytes need not be carried over, because the copy below overwrites the whole
        // layout. Size and block change together, as the decoders trust size as the length of
        // block.
        auto* grown = static_cast<unsigned char*>(zeroAlloc(static_cast<std::size_t>(n)));
        rendFreeNull(&e->block);
        e->block = grown;
        e->size = static_cast<std::int16_t>(n);
    }
    // Copies n bytes, not e->size: a 160-byte wood block keeps its last 8 bytes and its size.
    std::memcpy(e->block, bytes, static_cast<std::size_t>(n));
}

}  // namespace

// The name is also the key of the extension entry, and null marks a kind without a block,
// procStandard included; materialProcBlock relies on both.
const char* procKindName(int kind)
{
    switch (kind) {
    case procGranite: return "GRANITE";
    case procMarble: return "MARBLE";
    case procWood: return "WOOD";
    default: return nullptr;
    }
}

int procBlockSize(int kind)
{
    switch (kind) {
    case procGranite: return graniteBlockSize;
    case procMarble: return marbleBlockSize;
    case procWood: return woodBlockSize;
    default: return 0;
    }
}

const unsigned char* procDefaultBlock(int kind)
{
    switch (kind) {
    case procGranite: return defaultBlocks().granite;
    case procMarble: return defaultBlocks().marble;
    case procWood: return defaultBlocks().wood;
    default: return nullptr;
    }
}

GraniteParams graniteDefaults()
{
    GraniteParams p{};
    const double colours[4][4] = {{1, 1, 1, 1}, {0.5, 0.5, 0.5, 1}, {0, 0, 0, 1}, {0.7, 0.7, 0.7, 1}};
    std::memcpy(p.colours, colours, sizeof colours);
    for (double& a : p.amounts)
        a = 1.0;
    p.sharpness = 1.0;
    for (double& s : p.scale)
        s = 0.16;
    p.seed = 1;
    return p;
}

MarbleParams marbleDefaults()
{
    MarbleParams p{};
    const double stone[4] = {1, 1, 1, 1}, vein[4] = {0, 0, 0, 1};
    std::memcpy(p.stone, stone, sizeof stone);
    std::memcpy(p.vein, vein, sizeof vein);
    p.turbulence = 3;
    p.sharpness = 1.0;
    for (double& s : p.scale)
        s = 0.16;
    p.seed = 1;
    return p;
}

WoodParams woodDefaults()
{
    // Value initialisation also supplies the centre, which is not set below and so defaults to 0,
    // 0, 0.
    WoodParams p{};
    const double light[4] = {0.6, 0.4, 0.3, 1}, dark[4] = {0.3, 0.2, 0.2, 1};
    std::memcpy(p.light, light, sizeof light);
    std::memcpy(p.dark, dark, sizeof dark);
    p.ratio = 0.5;
    p.density = 6.0;
    p.widthVariation = 0.4;
    p.shapeVariation = 0.2;
    for (double& s : p.scale)
        s = 0.16;
    p.grain = 0;
    p.seed = 1;
    return p;
}

void graniteEncode(const GraniteParams& p, unsigned char* out)
{
    // Callers pass uninitialised buffers and storeBlock copies every byte, so without this the
    // padding would carry stray memory into the record.
    std::memset(out, 0, graniteBlockSize);
    // The colours are contiguous, row after row: colours[2][3] is double number 11 and lands at
    // byte 88.
    putDoubles(out, granite::colours, &p.colours[0][0], 16);
    putDoubles(out, granite::amounts, p.amounts, 4);
    putDouble(out, granite::sharpness, p.sharpness);
    putDoubles(out, granite::scale, p.scale, 3);
    putInt(out, granite::seed, p.seed);
}

void marbleEncode(const MarbleParams& p, unsigned char* out)
{
    std::memset(out, 0, marbleBlockSize);
    putDoubles(out, marble::stone, p.stone, 4);
    putDoubles(out, marble::vein, p.vein, 4);
    putInt(out, marble::turbulence, p.turbulence);
    putDouble(out, marble::sharpness, p.sharpness);
    putDoubles(out, marble::scale, p.scale, 3);
    putInt(out, marble::seed, p.seed);
}

void woodEncode(const WoodParams& p, unsigned char* out)
{
    std::memset(out, 0, woodBlockSize);
    putDoubles(out, wood::light, p.light, 4);
    putDoubles(out, wood::dark, p.dark, 4);
    putDouble(out, wood::ratio, p.ratio);
    putDouble(out, wood::density, p.density);
    putDouble(out, wood::width, p.widthVariation);
    putDouble(out, wood::shape, p.shapeVariation);
    putDoubles(out, wood::centre, p.centre, 3);
    putDoubles(out, wood::scale, p.scale, 3);
    putInt(out, wood::grain, p.grain);
    putInt(out, wood::seed, p.seed);
}

GraniteParams graniteDecode(const unsigned char* block, int size)
{
    // After this the offsets below are all within the buffer, whatever the size of the stored
    // block.
    const std::vector<unsigned char> b = fullBlock(procGranite, block, size);
    GraniteParams p{};
    getDoubles(b.data(), granite::colours, &p.colours[0][0], 16);
    getDoubles(b.data(), granite::amounts, p.amounts, 4);
    p.sharpness = getDouble(b.data(), granite::sharpness);
    getDoubles(b.data(), granite::scale, p.scale, 3);
    p.seed = getInt(b.data(), granite::seed);
    return p;
}

MarbleParams marbleDecode(const unsigned char* block, int size)
{
    const std::vector<unsigned char> b = fullBlock(procMarble, block, size);
    MarbleParams p{};
    getDoubles(b.data(), marble::stone, p.stone, 4);
    getDoubles(b.data(), marble::vein, p.vein, 4);
    p.turbulence = getInt(b.data(), marble::turbulence);
    p.sharpness = getDouble(b.data(), marble::sharpness);
    getDoubles(b.data(), marble::scale, p.scale, 3);
    p.seed = getInt(b.data(), marble::seed);
    return p;
}

WoodParams woodDecode(const unsigned char* block, int size)
{
    const std::vector<unsigned char> b = fullBlock(procWood, block, size);
    WoodParams p{};
    getDoubles(b.data(), wood::light, p.light, 4);
    getDoubles(b.data(), wood::dark, p.dark, 4);
    p.ratio = getDouble(b.data(), wood::ratio);
    p.density = getDouble(b.data(), wood::density);
    p.widthVariation = getDouble(b.data(), wood::width);
    p.shapeVariation = getDouble(b.data(), wood::shape);
    getDoubles(b.data(), wood::centre, p.centre, 3);
    getDoubles(b.data(), wood::scale, p.scale, 3);
    p.grain = getInt(b.data(), wood::grain);
    p.seed = getInt(b.data(), wood::seed);
    return p;
}

// Finds the entry by name in the first diffuse map, or replaces that map with a new layer holding
// just this kind's defaults. The returned entry belongs to the record.
ProcExtEntry* materialProcBlock(MaterialRecord* record, int kind)
{
    if (record == nullptr || procKindName(kind) == nullptr)
        return nullptr;
    const char* name = procKindName(kind);
    if (record->diffuse.map1 != nullptr)
        if (ProcExtEntry* e = materialProcExtFind(&record->diffuse.map1->main, builtinTextureClass, name))
            return e;
    auto* layer = static_cast<MapLayer*>(zeroAlloc(sizeof(MapLayer)));
    procExtListAdd(
        &layer->main, builtinTextureClass, procExtEntryNew(name, procBlockSize(kind), procDefaultBlock(kind)));
    ColourLayer& diffuse = record->diffuse;
    // Reached only when the map lacks the kind's entry. The whole old map goes, with entries of
    // other kinds in it, so pointers into it are dead afterwards.
    matFreeHandle(&diffuse.map1);
    diffuse.map1 = layer;
    // The channel's weights are reset with the map, so that values set for the old one don't apply
    // to the new layer.
    diffuse.blend1 = 1.0f;
    diffuse.blend2 = 0.0f;
    diffuse.nameWeight = 0.0f;
    diffuse.value = 0.0f;
    return materialProcExtFind(&layer->main, builtinTextureClass, name);
}

// Not a pure read: a record without a granite block gets one, at the cost of its current first
// diffuse map. Where false is returned, out is left untouched.
bool materialGraniteParams(MaterialRecord* record, GraniteParams* out)
{
    const ProcExtEntry* e = materialProcBlock(record, procGranite);
    if (e == nullptr)
        return false;
    *out = graniteDecode(e->block, e->size);
    return true;
}

bool materialMarbleParams(MaterialRecord* record, MarbleParams* out)
{
    const ProcExtEntry* e = materialProcBlock(record, procMarble);
    if (e == nullptr)
        return false;
    *out = marbleDecode(e->block, e->size);
    return true;
}

bool materialWoodParams(MaterialRecord* record, WoodParams* out)
{
    const ProcExtEntry* e = materialProcBlock(record, procWood);
    if (e == nullptr)
        return false;
    *out = woodDecode(e->block, e->size);
    return true;
}

// Replaces all granite parameters at once; to change one, read them with materialGraniteParams,
// edit and set them again.
void materialSetGraniteParams(MaterialRecord* record, const GraniteParams& p)
{
    unsigned char bytes[graniteBlockSize];
    graniteEncode(p, bytes);
    storeBlock(record, procGranite, bytes);
}

void materialSetMarbleParams(MaterialRecord* record, const MarbleParams& p)
{
    unsigned char bytes[marbleBlockSize];
    marbleEncode(p, bytes);
    storeBlock(record, procMarble, bytes);
}

void materialSetWoodParams(MaterialRecord* record, const WoodParams& p)
{
    unsigned char bytes[woodBlockSize];
    woodEncode(p, bytes);
    storeBlock(record, procWood, bytes);
}
