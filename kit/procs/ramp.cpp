// "ramp": turns one of the extra per-sample values into a grey level
// through a 256-entry ramp table built at preparation.
#include <cstddef>
#include <cstring>
#include <iterator>

#include "kit/core/system/numeric.h"
#include "kit/procs/proc_template.h"
#include "kit/procs/shading_context.h"

namespace {

constexpr int32_t kRampEntries = 256;
constexpr int32_t kTooFewExtras = 128;

struct RampData {
    char name[kPtStringBytes];  // accepted; nothing reads it
    int32_t ramp[2];            // start and end of the rise
    int32_t slot;               // which extra value
    float shadowColor[8];
    float lineColor[8];
    float table[kRampEntries][4];  // from prepare
};

constexpr ParamSpec kParams[] = {
    {"before", kPtNone, kPkBefore, kNoStorage},
    {"name", kPtString, kPkValue, offsetof(RampData, name)},
    {"ramp", kPtInt2, kPkValue, offsetof(RampData, ramp)},
    {"slot", kPtInt, kPkValue, offsetof(RampData, slot)},
    {"shadowColor", kPtColor8, kPkValue, offsetof(RampData, shadowColor)},
    {"lineColor", kPtColor8, kPkValue, offsetof(RampData, lineColor)},
    {"after", kPtNone, kPkAfter, kNoStorage},
};

void defaults(void* priv)
{
    auto* d = static_cast<RampData*>(priv);
    d->ramp[1] = 255;
    setColor8(d->shadowColor, -1);
    setColor8(d->lineColor, -1);
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(RampData), defaults);

int32_t postParse(ProcInstance*, uint32_t* mask, uint16_t* outputType)
{
    *mask |= kMaskRamp | kMaskVaries | kMaskTransparent;
    *outputType = kOutSurface;
    return 0;
}

RampData* data(ProcInstance* p) { return static_cast<RampData*>(p->priv); }

inline int32_t clampEntry(int32_t i) { return i < 0 ? 0 : (i > kRampEntries - 1 ? kRampEntries - 1 : i); }

// Zero up to the start, a straight rise to the end, one from there on.
// Both ends are held inside the table.
int32_t prepare(ProcInstance* p, uint32_t)
{
    RampData* d = data(p);
    d->ramp[0] = clampEntry(d->ramp[0]);
    d->ramp[1] = clampEntry(d->ramp[1]);
    const int32_t start = d->ramp[0], end = d->ramp[1];
    for (int32_t i = 0; i < start; ++i)
        for (float& v : d->table[i])
            v = 0.0f;
    if (end > start) {
        const float step = 1.0f / static_cast<float>(end - start);
        float x = 0.0f;
        for (int32_t i = start; i < end; ++i) {
            for (float& v : d->table[i])
                v = x;
            x += step;
        }
    }
    for (int32_t i = end; i < kRampEntries; ++i)
        for (float& v : d->table[i])
            v = 1.0f;
    for (auto& entry : d->table)
        for (float& v : entry)
            if (v > 1.0f)
                v = 1.0f;
    return 0;
}

int32_t execute(ProcInstance* p, VlShdrContext* sc, void* outVoid, int32_t count)
{
    const RampData* d = data(p);
    // A slot below 0 names no value either.
    if (d->slot < 0 || d->slot > sc->extraCount - 1)
        return kTooFewExtras;
    auto* out = static_cast<float*>(outVoid);
    for (int32_t i = 0; i < count; ++i) {
        float x = extraAt(sc, d->slot, i);
        x = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
        const int32_t index = clampEntry(saturateToInt32(x * 255.0));
        std::memcpy(out + 8 * i, d->table[index], 4 * sizeof(float));
        std::memcpy(out + 8 * i + 4, d->table[index], 4 * sizeof(float));
    }
    return 0;
}

}  // namespace

extern const ProcSlots kRampSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = prepare,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = execute,
    .colorQuery = shadowLineQuery<RampData>,
};
