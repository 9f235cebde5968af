// "texture": looks a colour up in a texture table at each sample's texture
// coordinates. Post-parse learns the table's flags (alpha channel,
// mip-mapping) and settles the mapping mode; the table look-up itself
// (prepare and execute) is pending.
#include "kit/procs/texture.h"

#include <cstddef>
#include <iterator>

#include "kit/procs/proc_tables.h"
#include "kit/procs/proc_template.h"
#include "kit/procs/shading_pending.h"
#include "kit/tables/table.h"

namespace {

struct TextureData {
    float scale[2];
    float offset[2];
    uint8_t repeat;  // 255: not given
    char* name;
    int32_t sampletype;  // -1 automatic
    float color[4];      // shown under transparent texels
    uint8_t blend;
    int16_t opacity;  // accepted, no effect
    float shadowColor[8];
    float lineColor[8];
    uint8_t mappingMode;  // 255: not given
    uint8_t autocache;
    char properties[kPtStringBytes];
    float matrix[9];
    // From post-parse.
    char secondName[kPtStringBytes];
    bool noAlpha;
};

constexpr ParamSpec kParams[] = {
    {"before", kPtNone, kPkBefore, kNoStorage},
    {"scale", kPtFloat2, kPkValue, offsetof(TextureData, scale)},
    {"offset", kPtFloat2, kPkValue, offsetof(TextureData, offset)},
    {"repeat", kPtByte, kPkValue, offsetof(TextureData, repeat)},
    {"name", kPtStringNew, kPkValue, offsetof(TextureData, name)},
    {"sampletype", kPtInt, kPkValue, offsetof(TextureData, sampletype)},
    {"color", kPtFloat4, kPkValue, offsetof(TextureData, color)},
    {"blend", kPtByte, kPkValue, offsetof(TextureData, blend)},
    {"opacity", kPtShort, kPkValue, offsetof(TextureData, opacity)},
    {"shadowColor", kPtColor8, kPkValue, offsetof(TextureData, shadowColor)},
    {"lineColor", kPtColor8, kPkValue, offsetof(TextureData, lineColor)},
    {"mappingMode", kPtByte, kPkValue, offsetof(TextureData, mappingMode)},
    {"autocache", kPtByte, kPkValue, offsetof(TextureData, autocache)},
    {"properties", kPtString, kPkValue, offsetof(TextureData, properties)},
    {"matrix", kPtMatrix, kPkValue, offsetof(TextureData, matrix)},
    {"after", kPtNone, kPkAfter, kNoStorage},
};

void defaults(void* priv)
{
    auto* d = static_cast<TextureData*>(priv);
    d->scale[0] = d->scale[1] = 1.0f;
    d->repeat = 255;
    d->sampletype = -1;
    d->color[0] = d->color[1] = d->color[2] = 1.0f;
    d->blend = 1;
    setColor8(d->shadowColor, -1);
    setColor8(d->lineColor, -1);
    d->mappingMode = 255;
    d->matrix[0] = d->matrix[4] = d->matrix[8] = 1.0f;
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(TextureData), defaults);

TextureData* data(ProcInstance* p) { return static_cast<TextureData*>(p->priv); }

}  // namespace

int32_t textureCreate(ProcInstance* p) { return templateCreate(p, kTemplate); }
int32_t textureDestroy(ProcInstance* p) { return templateDestroy(p, kTemplate); }
void textureSetBlend(ProcInstance* p, uint8_t blend) { data(p)->blend = blend; }

int32_t texturePostParse(ProcInstance* p, uint32_t* mask, uint16_t* outputType)
{
    TextureData* d = data(p);
    *mask |= kMaskTexture | kMaskVaries;
    if (d->properties[0])
        std::memcpy(d->secondName, d->properties, sizeof d->secondName);
    // Without a name there is no table: nothing is known of it and the
    // procedure writes nothing.
    uint32_t flags = 0;
    if (d->name) {
        ProcTableFacts facts;
        int32_t status = procTableFacts(p, d->name, d->secondName[0] ? d->secondName : nullptr, d->properties, &facts);
        if (status)
            return status;
        flags = facts.flags;
    }
    if (d->mappingMode == 255)
        d->mappingMode = d->repeat == 255 ? 0 : (d->repeat ? 1 : 0);
    d->noAlpha = (flags & kTblNoAlpha) != 0;
    if (!(d->noAlpha && (d->mappingMode == 1 || (d->blend == 1 && d->color[3] == 1.0f))))
        *mask |= kMaskTransparent;
    if (d->sampletype == 3 || (d->sampletype == -1 && (flags & kTblMipMapped)))
        *mask |= kMaskMipMapped;
    *outputType = kOutSurface;
    return 0;
}

extern const ProcSlots kTextureSlots = {
    .create = textureCreate,
    .postParse = texturePostParse,
    .prepare = pendingPrepare,
    .destroy = textureDestroy,
    .execute = pendingExecute,
    .colorQuery = shadowLineQuery<TextureData>,
};
