// "grooves": a bump pattern that tilts the normals in grooves along the
// edges of every unit tile of texture space. The tile is cut along its
// diagonals into four triangles, each nearest to one edge; a sample within
// the groove width of that edge is tilted toward it.
#include <cstddef>
#include <iterator>

#include "kit/core/system/numeric.h"
#include "kit/procs/proc_tables.h"
#include "kit/procs/proc_template.h"
#include "kit/procs/shade_helpers.h"
#include "kit/procs/shading_context.h"

namespace {

struct GroovesData {
    float scale[2];
    float offset[2];
    uint8_t repeat;  // accepted; the pattern always repeats
    float amp;
    float width;  // "D"
    // From prepare.
    float amplitude;
    float groove;   // the width again
    float farEdge;  // 1 - width
    float invScale[2];
    float offsetScaled[2];
};

constexpr ParamSpec kParams[] = {
    {"before", kPtNone, kPkBefore, kNoStorage},
    {"scale", kPtFloat2, kPkValue, offsetof(GroovesData, scale)},
    {"offset", kPtFloat2, kPkValue, offsetof(GroovesData, offset)},
    {"repeat", kPtByte, kPkValue, offsetof(GroovesData, repeat)},
    {"amp", kPtFloat, kPkValue, offsetof(GroovesData, amp)},
    {"D", kPtFloat, kPkValue, offsetof(GroovesData, width)},
    {"after", kPtNone, kPkAfter, kNoStorage},
};

void defaults(void* priv)
{
    auto* d = static_cast<GroovesData*>(priv);
    d->scale[0] = d->scale[1] = 1.0f;
    d->repeat = 255;
    d->amp = 1.0f;
    d->width = 0.25f;
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(GroovesData), defaults);

int32_t postParse(ProcInstance*, uint32_t* mask, uint16_t* outputType)
{
    *mask |= kMaskNormals | kMaskBumpBasis | kMaskTexture | kMaskFacing | kMaskPositions | kMaskReflections;
    *outputType = kOutNone;
    return 0;
}

GroovesData* data(ProcInstance* p) { return static_cast<GroovesData*>(p->priv); }

int32_t prepare(ProcInstance* p, uint32_t)
{
    GroovesData* d = data(p);
    d->amplitude = d->amp;
    d->groove = d->width;
    d->farEdge = 1.0f - d->width;
    uvScaleFactors(d->scale, d->offset, d->invScale, d->offsetScaled);
    return 0;
}

// The fraction of a tile coordinate as 16-bit fixed point: the low 16 bits of
// the 16.16 value, so that a negative coordinate wraps (-0.25 gives 0.75).
inline float tileFraction(float t)
{
    const int32_t fixed = floatToFix1616(t);
    return static_cast<float>(static_cast<uint32_t>(fixed) & 0xffffu) * 1.52587890625e-05f;
}

int32_t execute(ProcInstance* p, VlShdrContext* sc, void*, int32_t count)
{
    const GroovesData* d = data(p);
    if (!sc->uv)
        return 0;
    for (int32_t i = 0; i < count; ++i) {
        const float fu = tileFraction(sc->uv[2 * i] * d->invScale[0] - d->offsetScaled[0]);
        const float fv = tileFraction(sc->uv[2 * i + 1] * d->invScale[1] - d->offsetScaled[1]);
        float g[2] = {0.0f, 0.0f};
        if (fv > fu) {
            if (1.0f - fv > fu) {
                if (d->groove > fu)
                    g[0] = d->amplitude;
            } else if (d->farEdge < fv) {
                g[1] = -d->amplitude;
            }
        } else {
            if (1.0f - fv > fu) {
                if (d->groove > fv)
                    g[1] = d->amplitude;
            } else if (d->farEdge < fu) {
                g[0] = -d->amplitude;
            }
        }
        if (g[0] == 0.0f && g[1] == 0.0f)
            continue;
        // A context that sees this sample alone.
        VlShdrContext one = *sc;
        auto at = [i](float* a, int32_t stride) { return a ? a + stride * i : nullptr; };
        one.positions = at(sc->positions, 3);
        one.normals = at(sc->normals, 3);
        one.reflections = at(sc->reflections, 3);
        one.facing = at(sc->facing, 1);
        one.bumpU = at(sc->bumpU, 3);
        one.bumpV = at(sc->bumpV, 3);
        bumpNormals(&one, g, 1.0f, 1);
    }
    return 0;
}

}  // namespace

extern const ProcSlots kGroovesSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = prepare,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = execute,
};
