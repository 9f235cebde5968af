// "directed": a point light whose brightness follows the angle between its
// axis and the direction toward each sample, read from a 1D table, with
// optional distance falloff.
#include <cstddef>
#include <iterator>

#include "kit/core/render/renderer.h"
#include "kit/core/system/status.h"
#include "kit/core/system/vector.h"
#include "kit/procs/light_helpers.h"
#include "kit/procs/light_slots.h"
#include "kit/procs/proc_template.h"
#include "kit/procs/shader_table.h"
#include "kit/procs/shading_context.h"
#include "kit/tables/table.h"

namespace {

// The fields after falloff are no parameters: prepare sets them, and destroy gives back the table
// and its name.
struct DirectedData {
    LightCommon light;  // its colour and flags parameters among it
    float position[3];
    float direction[3];
    float intensity;  // kept; the colour is not scaled by it
    char* tableName;
    float falloff[3];
    // Derived.
    Table* table;
    char* cacheName;
    bool falloffActive;
};

constexpr ParamSpec kParams[] = {
    {"position", kPtFloat3, kPkValue, offsetof(DirectedData, position)},
    {"direction", kPtFloat3, kPkValue, offsetof(DirectedData, direction)},
    {"color", kPtFloat4, kPkValue, offsetof(DirectedData, light.color)},
    {"intensity", kPtFloat, kPkValue, offsetof(DirectedData, intensity)},
    {"tableName", kPtStringNew, kPkValue, offsetof(DirectedData, tableName)},
    {"flags", kPtShort, kPkValue, offsetof(DirectedData, light.flags)},
    {"falloff", kPtFloat3, kPkValue, offsetof(DirectedData, falloff)},
};

// A falloff of (1, 0, 0) is the setting that prepare recognises as no falloff.
void defaults(void* priv)
{
    auto* d = static_cast<DirectedData*>(priv);
    d->light.color[0] = d->light.color[1] = d->light.color[2] = d->light.color[3] = 1.0f;
    d->intensity = 1.0f;
    d->falloff[0] = 1.0f;
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(DirectedData), defaults);

int32_t postParse(ProcInstance*, uint32_t* mask, uint16_t* outputType)
{
    *mask |= kMaskPositions | kMaskVaries;
    *outputType = kOutNone;
    return 0;
}

DirectedData* data(ProcInstance* p) { return static_cast<DirectedData*>(p->priv); }

// Gives up the table before templateDestroy, because d and the render context are still needed for
// it. The instance is destroyed even when the table step fails, and the first failure is the one
// answered.
int32_t destroy(ProcInstance* p)
{
    DirectedData* d = data(p);
    int32_t status = 0;
    if (d && d->table) {
        const RenderContext* rc = p->renderContext;
        status = shaderTableName(d->cacheName, nullptr, rc ? rc->tableCache : nullptr);
        // An answer of 1 does not count as a failure here.
        if (status == 1)
            status = 0;
        // cacheName may be the very pointer held in tableName. That string belongs to the
        // parameters, so it is freed here only when the two differ.
        if (d->cacheName != d->tableName)
            freeBytes(d->cacheName);
        d->table = nullptr;
    }
    int32_t destroyed = templateDestroy(p, kTemplate);
    return status ? status : destroyed;
}

// A directed light needs its angular table: without a name it fails here.
int32_t prepare(ProcInstance* p, uint32_t)
{
    DirectedData* d = data(p);
    // Unit length keeps the dot product in execute within -1 to 1, and with it the table
    // coordinate within 0 to 1.
    normalizeVec3(d->direction, d->direction);
    std::memcpy(d->light.effectiveColor, d->light.color, sizeof d->light.color);
    if (!d->tableName)
        return kVlNoTableName;
    const RenderContext* rc = p->renderContext;
    // A repeated prepare keeps the table it already has.
    if (!d->table)
        if (int32_t status = shaderTable(&d->table,
                                         &d->cacheName,
                                         d->tableName,
                                         nullptr,
                                         rc ? rc->tableCache : nullptr,
                                         rc ? rc->kit : nullptr,
                                         kTblTypeByte,
                                         0,
                                         2,
                                         0,
                                         nullptr))
            return status;
    // Worked out on each prepare, so changed falloff values take effect then. (1, 0, 0) skips the
    // falloff step; (0, 0, 1) turns it on.
    d->falloffActive = !(d->falloff[0] == 1.0f && d->falloff[1] == 0.0f && d->falloff[2] == 0.0f);
    return 0;
}

// Has to run before execute on the same samples. It fills the caller's buffer and keeps only a
// pointer to it, so the buffer must live until execute is done.
int32_t lightDirection(ProcInstance* p, VlShdrContext* sc, float* directions, int32_t count)
{
    getLocLitDir(sc, data(p)->position, directions, count);
    data(p)->light.lightDirs = directions;
    return 0;
}

// Works in place, so successive calls add up. The position takes the point matrix and the axis the
// direction matrix, since a translation must not bend the axis.
int32_t transform(ProcInstance* p, const float* pointMatrix, const float* directionMatrix)
{
    DirectedData* d = data(p);
    xformPoints(reinterpret_cast<const Matrix4f*>(pointMatrix), d->position, d->position);
    xformNormals(reinterpret_cast<const Matrix4f*>(directionMatrix), d->direction, d->direction);
    return 0;
}

int32_t execute(ProcInstance* p, VlShdrContext* sc, void* outVoid, int32_t count)
{
    DirectedData* d = data(p);
    auto* out = static_cast<float*>(outVoid);
    const float* L = d->light.lightDirs;
    for (int32_t i = 0; i < count; ++i) {
        // A light writes four floats per sample, where the surface procedures write eight.
        float* o = out + 4 * i;
        std::memcpy(o, d->light.effectiveColor, 4 * sizeof(float));
        // Without a table or directions the sample keeps the plain light colour.
        if (!d->table || !L)
            continue;
        // Maps the cosine to a table coordinate: 1 gives 0, 0 gives 0.5 and -1 gives 1.
        const float s = 1.0f - (1.0f + dotVec3(L + 3 * i, d->direction)) / 2.0f;
        uint8_t b = 0;
        d->table->sampler(d->table, &s, nullptr, &b);
        // The divisor is 256, so the byte 128 halves the colour and 255 leaves it just under full,
        // at about 0.996. The fourth value is scaled as well.
        for (int c = 0; c < 4; ++c)
            o[c] = o[c] * b / 256.0f;
    }
    // Comes after the loop because it works on the colours already written to out.
    if (d->falloffActive)
        lightFalloff(d->position, sc, count, out, d->falloff);
    // The directions belong to the caller; clearing the pointer keeps a later run from reading an
    // old buffer.
    d->light.lightDirs = nullptr;
    return 0;
}

}  // namespace

extern const ProcSlots kDirectedSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = prepare,
    .destroy = destroy,
    .execute = execute,
    .lightDirection = lightDirection,
    .transform = transform,
    .resetFilter = lightResetFilter,
    .applyFilter = lightApplyFilter,
    .lightFlags = lightFlagsSlot,
};
