// "bumpmap": tilts the normals by the gradients of a bump table at the
// texture coordinates; linked to a surface shader as its "before"
// procedure. Prepare gets the bump table (made from an image when the file
// holds one) through the shader tables.
#include <cstddef>
#include <iterator>

#include "kit/core/render/renderer.h"
#include "kit/procs/proc_tables.h"
#include "kit/procs/proc_template.h"
#include "kit/procs/shade_helpers.h"
#include "kit/procs/shader_table.h"
#include "kit/procs/shading_context.h"
#include "kit/tables/sampler.h"
#include "kit/tables/table.h"

namespace {

// The parameters come first and are filled by offset through kParams. The fields after properties
// have no entry there, so a descriptor cannot set them; postParse and prepare do.
struct BumpmapData {
    float scale[2];
    float offset[2];
    uint8_t repeat;  // 255: not given
    float amp;
    char* name;
    int32_t sampletype;
    uint8_t mappingMode;  // 255: not given
    uint8_t autocache;
    char properties[kPtStringBytes];
    // From post-parse.
    char secondName[kPtStringBytes];
    bool image;      // the file holds an image, not a bump table
    bool footprint;  // mip-mapped sampling
    // From prepare.
    Table* table;
    char* cacheName;
    float invScale[2];
    float offsetScaled[2];
};

constexpr ParamSpec kParams[] = {
    {"scale", kPtFloat2, kPkValue, offsetof(BumpmapData, scale)},
    {"offset", kPtFloat2, kPkValue, offsetof(BumpmapData, offset)},
    {"repeat", kPtByte, kPkValue, offsetof(BumpmapData, repeat)},
    {"amp", kPtFloat, kPkValue, offsetof(BumpmapData, amp)},
    {"name", kPtStringNew, kPkValue, offsetof(BumpmapData, name)},
    {"sampletype", kPtInt, kPkValue, offsetof(BumpmapData, sampletype)},
    {"mappingMode", kPtByte, kPkValue, offsetof(BumpmapData, mappingMode)},
    {"autocache", kPtByte, kPkValue, offsetof(BumpmapData, autocache)},
    {"properties", kPtString, kPkValue, offsetof(BumpmapData, properties)},
    {"before", kPtNone, kPkBefore, kNoStorage},
    {"after", kPtNone, kPkAfter, kNoStorage},
};

// Sets just the defaults that are not zero. offset, name and table are read later without being
// set here, so the block has to arrive zeroed.
void defaults(void* priv)
{
    auto* d = static_cast<BumpmapData*>(priv);
    d->scale[0] = d->scale[1] = 1.0f;
    d->repeat = 255;
    d->amp = 1.0f;
    d->sampletype = -1;
    d->mappingMode = 255;
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(BumpmapData), defaults);

BumpmapData* data(ProcInstance* p) { return static_cast<BumpmapData*>(p->priv); }

int32_t postParse(ProcInstance* p, uint32_t* mask, uint16_t* outputType)
{
    BumpmapData* d = data(p);
    *mask |=
        kMaskPositions | kMaskNormals | kMaskReflections | kMaskFacing | kMaskTexture | kMaskBumpBasis | kMaskVaries;
    if (d->sampletype == -1 || d->sampletype == 3)
        *mask |= kMaskMipMapped;
    *outputType = kOutNone;
    // Remembers the same choice as the mask bit above, because execute must know whether to work
    // out footprints. Keep the two conditions alike.
    d->footprint = d->sampletype == -1 || d->sampletype == 3;
    // Both arrays are kPtStringBytes long, so the terminator is copied along.
    if (d->properties[0])
        std::memcpy(d->secondName, d->properties, sizeof d->secondName);
    // Without a name there is no table to learn about; the procedure then
    // leaves the normals alone.
    if (!d->name)
        return 0;
    ProcTableFacts facts;
    int32_t status = procTableFacts(p, d->name, d->secondName[0] ? d->secondName : nullptr, d->properties, &facts);
    if (status)
        return status;
    // A file that is not a bump table is taken for an image; prepare then asks shaderTable to
    // build the gradients from it.
    d->image = !facts.bump;
    return 0;
}

constexpr uint8_t kNotGiven = 255;

int32_t prepare(ProcInstance* p, uint32_t)
{
    BumpmapData* d = data(p);
    // A given mappingMode wins over repeat. Otherwise repeat = 1 gives mode 1, and repeat = 0 or
    // no repeat gives mode 0. The result is stored, so a later prepare finds the mode already
    // decided.
    if (d->mappingMode == kNotGiven)
        d->mappingMode = d->repeat != kNotGiven && d->repeat ? 1 : 0;
    // A table from an earlier prepare is kept and not asked for again. Without a name the table
    // stays null and execute returns early.
    if (d->name && !d->table) {
        RenderContext* rc = p->renderContext;
        const int32_t build = (d->image ? kShaderTableBumpFromImage : 0) | (d->autocache ? kShaderTableAutocache : 0);
        int32_t status = shaderTable(&d->table,
                                     &d->cacheName,
                                     d->name,
                                     d->secondName[0] ? d->secondName : nullptr,
                                     rc ? rc->tableCache : nullptr,
                                     rc ? rc->kit : nullptr,
                                     kTblTypeBump,
                                     0,
                                     d->sampletype,
                                     build,
                                     d->properties);
        if (status)
            return status;
    }
    // Stands outside the table branch so that a repeated prepare refreshes the factors even when
    // the table is kept.
    uvScaleFactors(d->scale, d->offset, d->invScale, d->offsetScaled);
    return 0;
}

// The table flags of a mapping mode: repeat, clamp, mirror in u, in v.
uint32_t mappingFlags(uint8_t mode)
{
    // The mode comes from the descriptor without a range check; values above 5 act like 0 and set
    // no flag.
    switch (mode) {
    case 1: return kTblRepeat;
    case 2: return kTblClamp;
    case 3: return kTblMirrorU;
    case 4: return kTblMirrorV;
    case 5: return kTblMirrorU | kTblMirrorV;
    default: return 0;
    }
}

// The output pointer is unused, in line with kOutNone: the result goes into the context through
// bumpNormals.
int32_t execute(ProcInstance* p, VlShdrContext* sc, void*, int32_t count)
{
    const BumpmapData* d = data(p);
    Table* t = d->table;
    if (!t || !sc->uv)
        return 0;
    // The local arrays below hold kBlockSamples entries, so the count is cut to that.
    const int32_t n = count > kBlockSamples ? kBlockSamples : count;
    // The mapping mode is written into the table itself for the lookup. The old flags and mode are
    // taken first and passed on to sampleTableBlock; a return added between here and that call
    // would leave the table with this procedure's flags.
    const uint32_t savedFlags = t->flags;
    const int32_t savedMode = t->sampleMode;
    // All four mapping bits are cleared before the new ones go in, so mode 0 also drops a repeat
    // or clamp the table came with, while its other flags stay.
    t->flags =
        (t->flags & ~uint32_t(kTblRepeat | kTblClamp | kTblMirrorU | kTblMirrorV)) | mappingFlags(d->mappingMode);

    const bool scaled = d->scale[0] != 1.0f || d->scale[1] != 1.0f;
    const bool moved = !isZeroBits(d->offset[0]) || !isZeroBits(d->offset[1]);
    float uv[2 * kBlockSamples], footprint[kBlockSamples], gradients[2 * kBlockSamples];
    for (int32_t i = 0; i < n; ++i) {
        const float u = sc->uv[2 * i], v = sc->uv[2 * i + 1];
        if (scaled || moved) {
            uv[2 * i] = u * d->invScale[0] - d->offsetScaled[0];
            uv[2 * i + 1] = v * d->invScale[1] - d->offsetScaled[1];
        } else {
            uv[2 * i] = u, uv[2 * i + 1] = v;
        }
    }
    // An offset moves the coordinates without changing their spacing, so the footprints take the
    // scale alone.
    const float* fp = d->footprint ? sampleFootprints(sc, scaled ? d->invScale : nullptr, footprint, n) : nullptr;
    if (int32_t status = sampleTableBlock(t, d->sampletype, uv, fp, gradients, 2, n, savedMode, savedFlags))
        return status;
    bumpNormals(sc, gradients, d->amp, n);
    return 0;
}

}  // namespace

extern const ProcSlots kBumpmapSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = prepare,
    .destroy = tableProcDestroySlot<BumpmapData, kTemplate>,
    .execute = execute,
};
