// "texture": looks a colour up in a texture table at each sample's texture
// coordinates. Post-parse learns the table's flags (alpha channel,
// mip-mapping) and settles the mapping mode; prepare obtains the table
// through the shader tables, and execute samples it block by block.
#include "kit/procs/texture.h"

#include <cstddef>
#include <iterator>

#include "kit/core/render/renderer.h"
#include "kit/procs/proc_tables.h"
#include "kit/procs/proc_template.h"
#include "kit/procs/shade_helpers.h"
#include "kit/procs/shader_table.h"
#include "kit/procs/shading_context.h"
#include "kit/tables/context.h"
#include "kit/tables/sampler.h"
#include "kit/tables/table.h"

namespace {

// Turns texture coordinates into eight floats per sample: a colour with alpha, then a second group
// of four whose content depends on blend. texturePostParse has to run before texturePrepare,
// because it fills secondName and noAlpha, which decide what table is requested. texturePrepare
// then derives the factors and switches that tell textureExecute how to transform coordinates. The
// table's wrap flags are set afresh for each block, as the mapping mode belongs to the instance
// and not to the table.
struct TextureData {
    float scale[2];
    float offset[2];
    uint8_t repeat;  // 255: not given
    char* name;
    // 3 asks for mip-mapping whatever the table's flags say; -1 follows those flags.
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
    bool mipMapped;  // footprints are computed
    // From prepare.
    Table* table;
    char* cacheName;
    float invScale[2];
    float offsetScaled[2];
    // Chosen in prepare so that execute can skip transforms that would change nothing.
    bool scaleSet, offsetSet, matrixSet;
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
    // 255 here and in mappingMode, and -1 in sampletype, mark values the user did not give;
    // texturePostParse tells them apart from real settings.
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

int32_t textureDestroy(ProcInstance* p) { return tableProcDestroySlot<TextureData, kTemplate>(p); }
// Needs the private data that textureCreate sets up, and must come before texturePostParse, whose
// transparency mask depends on blend.
void textureSetBlend(ProcInstance* p, uint8_t blend) { data(p)->blend = blend; }

int32_t texturePostParse(ProcInstance* p, uint32_t* mask, uint16_t* outputType)
{
    TextureData* d = data(p);
    *mask |= kMaskTexture | kMaskVaries;
    // Keeps the given text separately, as properties itself is also passed to the table calls.
    // Both buffers have kPtStringBytes bytes, so the whole array can be copied.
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
    // An explicit mapping mode wins. Otherwise repeat decides: not given or 0 yields mode 0,
    // anything else yields mode 1.
    if (d->mappingMode == 255)
        d->mappingMode = d->repeat == 255 ? 0 : (d->repeat ? 1 : 0);
    d->noAlpha = (flags & kTblNoAlpha) != 0;
    // The result is known to be opaque only if the table has no alpha and either repeats or is
    // blended over a colour whose own alpha is 1. In mode 0 execute still heeds the sampled alpha
    // even without an alpha channel, so the background colour can show.
    if (!(d->noAlpha && (d->mappingMode == 1 || (d->blend == 1 && d->color[3] == 1.0f))))
        *mask |= kMaskTransparent;
    if (d->sampletype == 3 || (d->sampletype == -1 && (flags & kTblMipMapped))) {
        *mask |= kMaskMipMapped;
        d->mipMapped = true;
    }
    *outputType = kOutSurface;
    return 0;
}

int32_t texturePrepare(ProcInstance* p, uint32_t)
{
    TextureData* d = data(p);
    RenderContext* rc = p->renderContext;
    // Obtained once; later calls keep the table and only recompute the coordinate factors.
    if (d->name && !d->table) {
        int32_t status = shaderTable(&d->table,
                                     &d->cacheName,
                                     d->name,
                                     d->secondName[0] ? d->secondName : nullptr,
                                     rc ? rc->tableCache : nullptr,
                                     rc ? rc->kit : nullptr,
                                     d->noAlpha ? kTblTypeRGB8 : kTblTypeRGBA8,
                                     0,
                                     d->sampletype,
                                     d->autocache ? kShaderTableAutocache : 0,
                                     d->properties);
        if (status)
            return status;
    }
    uvScaleFactors(d->scale, d->offset, d->invScale, d->offsetScaled);
    d->scaleSet = d->scale[0] != 1.0f || d->scale[1] != 1.0f;
    d->offsetSet = !isZeroBits(d->offset[0]) || !isZeroBits(d->offset[1]);
    static const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Reset first, so that a matrix put back to identity is noticed on a repeated prepare. The
    // comparison is exact.
    d->matrixSet = false;
    for (int k = 0; k < 9; ++k)
        d->matrixSet = d->matrixSet || d->matrix[k] != kIdentity[k];
    return 0;
}

int32_t textureExecute(ProcInstance* p, VlShdrContext* sc, void* outVoid, int32_t count)
{
    TextureData* d = data(p);
    Table* t = d->table;
    // Leaves the output as the caller had it.
    if (!t || !sc->uv)
        return 0;
    const int32_t n = count > kBlockSamples ? kBlockSamples : count;
    const uint32_t savedFlags = t->flags;
    const int32_t savedMode = t->sampleMode;
    // Clears all wrap bits first, so that only the mapping mode decides. Mode 0 and unknown modes
    // leave them all clear.
    uint32_t flags = t->flags & ~uint32_t(kTblRepeat | kTblClamp | kTblMirrorU | kTblMirrorV);
    switch (d->mappingMode) {
    case 1: flags |= kTblRepeat; break;
    case 2: flags |= kTblClamp; break;
    case 3: flags |= kTblMirrorU; break;
    case 4: flags |= kTblMirrorV; break;
    case 5: flags |= kTblMirrorU | kTblMirrorV; break;
    default: break;
    }
    t->flags = flags;
    float uv[2 * kBlockSamples], footprint[kBlockSamples], texel[4 * kBlockSamples];
    for (int32_t i = 0; i < n; ++i) {
        float u = sc->uv[2 * i], v = sc->uv[2 * i + 1];
        // Scale and offset take precedence; the matrix is used only when neither is set.
        if (d->scaleSet || d->offsetSet) {
            uv[2 * i] = u * d->invScale[0] - d->offsetScaled[0];
            uv[2 * i + 1] = v * d->invScale[1] - d->offsetScaled[1];
        } else if (d->matrixSet) {
            // Coordinates are a row vector, so m[6] and m[7] hold the translation: with an
            // otherwise identity matrix and m[6] = 0.5, u = 0.25 becomes 0.75.
            const float* m = d->matrix;
            uv[2 * i] = u * m[0] + v * m[3] + m[6];
            uv[2 * i + 1] = u * m[1] + v * m[4] + m[7];
        } else {
            uv[2 * i] = u, uv[2 * i + 1] = v;
        }
    }
    // Footprints have to follow the same scaling as the coordinates; an offset does not change
    // their size.
    const float* fp = d->mipMapped ? sampleFootprints(sc, d->scaleSet ? d->invScale : nullptr, footprint, n) : nullptr;
    // The saved mode and flags are handed over because t->flags was changed above and is not put
    // back in this function.
    if (int32_t status = sampleTableBlock(t, d->sampletype, uv, fp, texel, 4, n, savedMode, savedFlags))
        return status;

    auto* out = static_cast<float*>(outVoid);
    constexpr float kByte = 0.00392156862745098f;
    // Reads a bit that the mapping switch never touches, so the wrap flags do not affect it.
    const bool opaque = (t->flags & kTblNoAlpha) && d->mappingMode != 0;
    // A blend outside 0 to 2 counts as 1.
    const uint8_t blend = d->blend > 2 ? 1 : d->blend;
    for (int32_t i = 0; i < n; ++i) {
        float* o = out + 8 * i;
        float r = texel[4 * i] * kByte, g = texel[4 * i + 1] * kByte, b = texel[4 * i + 2] * kByte;
        float a = texel[4 * i + 3] * kByte;
        if (opaque) {
            o[0] = r, o[1] = g, o[2] = b, o[3] = 1.0f;
            // o[7] is not written in this case and keeps the caller's value.
            if (blend == 0)
                o[4] = o[5] = o[6] = 1.0f;
            else
                o[4] = r, o[5] = g, o[6] = b, o[7] = 1.0f;
            continue;
        }
        o[0] = r, o[1] = g, o[2] = b, o[3] = a;
        if (blend == 0) {
            o[4] = o[5] = o[6] = 1.0f;
        } else if (blend == 2) {
            if (a != 0.0f)
                o[4] = r, o[5] = g, o[6] = b, o[7] = a;
            else
                o[4] = o[5] = o[6] = 1.0f;
        } else {
            // Blend 1 lays the texel over the background colour. A fully transparent texel gives
            // way to the colour along with its alpha. For a partial one, background 1, texel 0.2
            // and alpha 0.25 give 0.75 + 0.05 = 0.8, while o[3] keeps the texel's alpha.
            if (a == 0.0f) {
                std::memcpy(o, d->color, 4 * sizeof(float));
            } else if (a != 1.0f) {
                for (int c = 0; c < 3; ++c)
                    o[c] = d->color[c] * (1.0f - a) + o[c] * a;
            }
            // Copied after the mixing, so the second group repeats the final colour and alpha.
            std::memcpy(o + 4, o, 4 * sizeof(float));
        }
    }
    return 0;
}

extern const ProcSlots kTextureSlots = {
    .create = textureCreate,
    .postParse = texturePostParse,
    .prepare = texturePrepare,
    .destroy = textureDestroy,
    .execute = textureExecute,
    .colorQuery = shadowLineQuery<TextureData>,
};
