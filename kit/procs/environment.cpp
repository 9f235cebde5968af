// "environment": looks a reflection direction up in a spherical or cube
// environment table (or a one-dimensional table by the direction's height).
// Post-parse learns whether the table has an alpha channel; prepare gets the
// table through the shader tables.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "kit/core/render/renderer.h"
#include "kit/core/system/numeric.h"
#include "kit/core/system/status.h"
#include "kit/procs/proc_tables.h"
#include "kit/procs/proc_template.h"
#include "kit/procs/shader_table.h"
#include "kit/procs/shading_context.h"
#include "kit/tables/context.h"
#include "kit/tables/sampler.h"
#include "kit/tables/table.h"

namespace {

// Answers a colour from an environment table for a sample's reflection direction, or the fixed
// colour when there is no table. postParse finds out whether the table has alpha, prepare uses
// that to ask for an RGB8 or RGBA8 table, and execute reads the result, so the calls must come in
// that order. execute picks one of three look-ups: by height for a table whose dims is 0, by
// angles with four jittered taps, or by cube face. The result fills both four-float halves of a
// sample's output.
struct EnvironmentData {
    char* name;
    float color[4];
    int32_t flip;
    float shininess;
    int16_t type;  // 1 spherical, 2 cube
    int32_t localMap;
    float shadowColor[8];
    float lineColor[8];
    char properties[kPtStringBytes];
    // From post-parse.
    char secondName[kPtStringBytes];
    bool noAlpha;
    // From prepare.
    Table* table;
    char* cacheName;
};

constexpr ParamSpec kParams[] = {
    {"before", kPtNone, kPkBefore, kNoStorage},
    {"name", kPtStringNew, kPkValue, offsetof(EnvironmentData, name)},
    {"color", kPtFloat4, kPkValue, offsetof(EnvironmentData, color)},
    {"flip", kPtInt, kPkValue, offsetof(EnvironmentData, flip)},
    {"shininess", kPtFloat, kPkValue, offsetof(EnvironmentData, shininess)},
    {"type", kPtShort, kPkValue, offsetof(EnvironmentData, type)},
    {"localMap", kPtInt, kPkValue, offsetof(EnvironmentData, localMap)},
    {"shadowColor", kPtColor8, kPkValue, offsetof(EnvironmentData, shadowColor)},
    {"lineColor", kPtColor8, kPkValue, offsetof(EnvironmentData, lineColor)},
    {"properties", kPtString, kPkValue, offsetof(EnvironmentData, properties)},
    {"after", kPtNone, kPkAfter, kNoStorage},
};

void defaults(void* priv)
{
    auto* d = static_cast<EnvironmentData*>(priv);
    d->color[0] = d->color[1] = d->color[2] = d->color[3] = 1.0f;
    d->shininess = 0.32f;
    d->type = 2;
    setColor8(d->shadowColor, -1);
    setColor8(d->lineColor, -1);
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(EnvironmentData), defaults);

EnvironmentData* data(ProcInstance* p) { return static_cast<EnvironmentData*>(p->priv); }

int32_t postParse(ProcInstance* p, uint32_t* mask, uint16_t* outputType)
{
    EnvironmentData* d = data(p);
    *mask |= kMaskReflections | kMaskVaries;
    *outputType = kOutSurface;
    // secondName keeps a copy of the properties text, made before procTableFacts receives that
    // buffer. When it is empty, null is passed in its place here and in prepare.
    if (d->properties[0])
        std::memcpy(d->secondName, d->properties, sizeof d->secondName);
    // Without a name there is no table: the procedure answers its colour.
    if (!d->name)
        return 0;
    ProcTableFacts facts;
    int32_t status = procTableFacts(p, d->name, d->secondName[0] ? d->secondName : nullptr, d->properties, &facts);
    if (status)
        return status;
    d->noAlpha = (facts.flags & kTblNoAlpha) != 0;
    return 0;
}

constexpr int32_t kBadEnvironmentType = 127;

int32_t prepare(ProcInstance* p, uint32_t)
{
    EnvironmentData* d = data(p);
    // A table already held is kept, so a repeated prepare does not fetch it again.
    if (!d->name || d->table)
        return 0;
    RenderContext* rc = p->renderContext;
    return shaderTable(&d->table,
                       &d->cacheName,
                       d->name,
                       d->secondName[0] ? d->secondName : nullptr,
                       rc ? rc->tableCache : nullptr,
                       rc ? rc->kit : nullptr,
                       d->noAlpha ? kTblTypeRGB8 : kTblTypeRGBA8,
                       0,
                       kSampleAuto,
                       0,
                       d->properties);
}

constexpr float kByte = 0.00392156862745098f;
constexpr float kTwoPi = 6.283185307179586f;
constexpr float kPi = 3.141592653589793f;

// A jitter of the kit's generator in [-1, 1).
inline float jitter(RenderContext* rc)
{
    // Without a generator the jitter is 0, and the four taps fall on the same point.
    if (!rc || !rc->kit)
        return 0.0f;
    // The low 16 bits are read as a signed number: -32768 gives -1, and 32767 ends just below 1.
    return static_cast<float>(static_cast<int16_t>(ourRand(&rc->kit->randState))) / 32768.0f;
}

// The spherical look-up: four jittered taps around (u, v), u wrapping and v
// mirroring at the ends, averaged.
int32_t sphericalLookUp(const EnvironmentData* d, RenderContext* rc, float u, float v, float rgba[4])
{
    Table* t = d->table;
    const float w = static_cast<float>(t->sizes[0]), h = static_cast<float>(t->sizes[1]);
    // The tap radius shrinks as shininess rises: 0.0012 at 0, 0.001008 at the default 0.32 and
    // 0.0006 at 1.
    const float r = (1.0f - d->shininess) * 0.0006f + 0.0006f;
    // Widens the radius along the shorter side, so that the jitter spans the same number of texels
    // on both axes. A table of 1024 by 512 has fu = 1 and fv = 2, which is 1024 * r texels either
    // way.
    const float fu = h >= w ? h / w : 1.0f;
    const float fv = h >= w ? 1.0f : w / h;
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0.0f;
    for (int k = 0; k < 4; ++k) {
        const float j1 = jitter(rc);
        const float j2 = jitter(rc);
        float uv[2] = {u + j1 * r * fu, v + j2 * r * fv};
        // A tap at u = -0.01 reads 0.99, while one at v = -0.01 reads 0.01: the table closes on
        // itself around the turn but is reflected at the poles.
        if (uv[0] > 1.0f)
            uv[0] -= 1.0f;
        else if (uv[0] < 0.0f)
            uv[0] += 1.0f;
        if (uv[1] > 1.0f)
            uv[1] = 2.0f - uv[1];
        else if (uv[1] < 0.0f)
            uv[1] = -uv[1];
        float texel[4];
        int32_t status = t->sampler(t, uv, nullptr, texel);
        if (status)
            return status;
        // kByte is 1/255 and 0.25 the weight of one tap, so four texels of 255 add up to 1.
        for (int c = 0; c < 4; ++c)
            rgba[c] += texel[c] * kByte * 0.25f;
    }
    return 0;
}

// The cube face of a direction (the largest component, ties to z, then y)
// and the coordinates on it.
void cubeFaceOf(const float R[3], int32_t* face, float uv[2])
{
    const float x = R[0], y = R[1], z = R[2];
    const float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    float s, t, m;
    if (az >= ax && az >= ay) {
        *face = z < 0.0f ? 4 : 2;
        s = z < 0.0f ? -x : x, t = y, m = az;
    } else if (ax > az && ax > ay) {
        *face = x < 0.0f ? 1 : 3;
        s = x < 0.0f ? z : -z, t = y, m = ax;
    } else {
        *face = y < 0.0f ? 5 : 0;
        s = x, t = y < 0.0f ? z : -z, m = ay;
    }
    // A zero direction has no largest component: the centre of face 2.
    if (!(m > 0.0f)) {
        *face = 2;
        uv[0] = uv[1] = 0.5f;
        return;
    }
    for (int k = 0; k < 2; ++k) {
        // The other two components over the largest lie in [-1, 1] and are moved to [0, 1]: (1,
        // 0.5, 0) is on face 3 at (0.5, 0.75). The clamp below catches rounding.
        float c = 0.5f + 0.5f * (k == 0 ? s : t) / m;
        uv[k] = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
    }
}

int32_t execute(ProcInstance* p, VlShdrContext* sc, void* outVoid, int32_t count)
{
    const EnvironmentData* d = data(p);
    auto* out = static_cast<float*>(outVoid);
    Table* t = d->table;
    if (!t) {
        for (int32_t i = 0; i < count; ++i) {
            std::memcpy(out + 8 * i, d->color, 4 * sizeof(float));
            std::memcpy(out + 8 * i + 4, d->color, 4 * sizeof(float));
        }
        return 0;
    }
    // Checked once for the block, and for a one-dimensional table too, although that look-up does
    // not use the type.
    if (d->type != 1 && d->type != 2)
        return kBadEnvironmentType;
    RenderContext* rc = p->renderContext;
    // With localMap set, or without an environment matrix, the reflections are used as they come.
    const Matrix4f* env = rc && !d->localMap ? rc->environment : nullptr;
    for (int32_t i = 0; i < count; ++i) {
        const float* q = sc->reflections + 3 * i;
        float R[3] = {q[0], q[1], q[2]};
        if (env) {
            const float* m = env->m;
            // Row vector times the upper 3 by 3 part. Elements 12 to 14 are left out, because a
            // translation has no meaning for a direction.
            for (int c = 0; c < 3; ++c)
                R[c] = q[0] * m[c] + q[1] * m[4 + c] + q[2] * m[8 + c];
        }
        float rgba[4];
        int32_t status = 0;
        if (t->dims == 0) {
            // Heights from -1 to 1 map to 0 to 1, so a level direction reads the middle of the
            // table.
            float u = (1.0f + R[1]) / 2.0f;
            u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
            float texel[4];
            status = t->sampler(t, &u, nullptr, texel);
            for (int c = 0; c < 4; ++c)
                rgba[c] = texel[c] * kByte;
        } else if (d->type == 1) {
            // A direction straight up or down has no angle and gets u = 0. (1, 0, 0) gives u =
            // 0.25 and v = 0.5; (-1, 0, 0) gives -0.25, which the next step lifts to 0.75.
            float u = R[0] == 0.0f && R[2] == 0.0f ? 0.0f : std::atan2(R[0], R[2]) / kTwoPi;
            if (u < 0.0f)
                u += 1.0f;
            // A height just past 1 from rounding is the pole.
            const float y = R[1] < -1.0f ? -1.0f : (R[1] > 1.0f ? 1.0f : R[1]);
            float v = std::asin(y) / kPi + 0.5f;
            if (d->flip)
                u = 1.0f - u;
            // Moving back by half a texel can leave u or v slightly below 0; sphericalLookUp wraps
            // the one and mirrors the other.
            u -= 0.5f / static_cast<float>(t->sizes[0]);
            v -= 0.5f / static_cast<float>(t->sizes[1]);
            status = sphericalLookUp(d, rc, u, v, rgba);
        } else {
            int32_t face;
            float uv[2];
            cubeFaceOf(R, &face, uv);
            float texel[4];
            status = t->type == kTblTypeRGB8 ? s2DRGB8CbEnv(t, uv, &face, texel) : s2DCubeEnv(t, uv, &face, texel);
            for (int c = 0; c < 4; ++c)
                rgba[c] = texel[c] * kByte;
        }
        // A failed look-up ends the block, with the samples before it already written to out.
        if (status)
            return status;
        std::memcpy(out + 8 * i, rgba, sizeof rgba);
        std::memcpy(out + 8 * i + 4, rgba, sizeof rgba);
    }
    return 0;
}

}  // namespace

extern const ProcSlots kEnvironmentSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = prepare,
    .destroy = tableProcDestroySlot<EnvironmentData, kTemplate>,
    .execute = execute,
    .colorQuery = shadowLineQuery<EnvironmentData>,
};
