// "overlay": lays a partly transparent foreground over a linked background,
// seen through the foreground's filter colour. The background runs only
// when some foreground sample lets it through.
#include <cstddef>
#include <cstring>
#include <iterator>

#include "kit/procs/proc_list.h"
#include "kit/procs/proc_template.h"

namespace {

// Combines two surfaces sample by sample, each with colour, opacity and filter colour in eight
// floats. The foreground block is read as it stands on entry, while execute itself runs the
// background link, and only after finding a sample that is not opaque. The result has its own
// opacity and filter, so it can serve as a layer of another overlay.
struct OverlayData {
    float background[kBlockSamples * 8];  // starts at 0, never read unset
    float foreground[kBlockSamples * 8];
    float shadowColor[8];
    float lineColor[8];
};

constexpr ParamSpec kParams[] = {
    {"before", kPtNone, kPkBefore, kNoStorage},
    {"background", kPtSurface, kPkLinked, offsetof(OverlayData, background)},
    {"foreground", kPtSurface, kPkBefore, offsetof(OverlayData, foreground)},
    {"shadowColor", kPtColor8, kPkValue, offsetof(OverlayData, shadowColor)},
    {"lineColor", kPtColor8, kPkValue, offsetof(OverlayData, lineColor)},
    {"after", kPtNone, kPkAfter, kNoStorage},
};

void defaults(void* priv)
{
    auto* d = static_cast<OverlayData*>(priv);
    fillSamples4(d->foreground, kBlockSamples, 1, 0, 0, 1);
    setColor8(d->shadowColor, -1);
    setColor8(d->lineColor, -1);
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(OverlayData), defaults);

int32_t postParse(ProcInstance*, uint32_t*, uint16_t* outputType)
{
    *outputType = kOutSurface;
    // The request mask stays as the caller passed it.
    return 0;
}

int32_t prepare(ProcInstance*, uint32_t) { return 0; }

// Row of "background" in kParams, counted from 0; it has to follow any change in the order of that
// table.
constexpr int32_t kBackground = 1;

int32_t execute(ProcInstance* p, VlShdrContext* sc, void* outVoid, int32_t count)
{
    const auto* d = static_cast<const OverlayData*>(p->priv);
    auto* out = static_cast<float*>(outVoid);
    // The search stops at the first sample below 1. A count of 0 leaves opaque true, and the copy
    // then moves nothing.
    bool opaque = true;
    for (int32_t i = 0; i < count && opaque; ++i)
        opaque = d->foreground[8 * i + 3] >= 1.0f;
    if (opaque) {
        std::memcpy(out, d->foreground, 8 * sizeof(float) * static_cast<size_t>(count));
        return 0;
    }
    // Fills d->background, so the block must not be read before this call has succeeded.
    int32_t status = execLink(p, sc, kBackground, count);
    if (status)
        return status;
    for (int32_t i = 0; i < count; ++i) {
        const float* f = d->foreground + 8 * i;
        const float* g = d->background + 8 * i;
        float* o = out + 8 * i;
        const float fa = f[3];
        // Both ends are copied whole, which leaves the blend below the opacities between 0 and 1.
        if (fa >= 1.0f) {
            std::memcpy(o, f, 8 * sizeof(float));
        } else if (fa <= 0.0f) {
            std::memcpy(o, g, 8 * sizeof(float));
        } else {
            const float k = 1.0f - fa;
            // The background is filtered and weighted by k, the foreground weighted by fa. With f
            // 0.8, filter 0.5, g 0.4 and fa 0.25 this is 0.5 * 0.4 * 0.75 + 0.25 * 0.8 = 0.35.
            for (int c = 0; c < 3; ++c)
                o[c] = f[4 + c] * g[c] * k + fa * f[c];
            // The transparencies multiply: 0.75 over 0.5 lets 0.375 through, an opacity of 0.625.
            o[3] = 1.0f - k * (1.0f - g[3]);
            // Light from behind passes both layers, so their filters multiply as well.
            for (int c = 0; c < 3; ++c)
                o[4 + c] = g[4 + c] * f[4 + c];
            o[7] = 0.0f;
        }
    }
    return 0;
}

}  // namespace

extern const ProcSlots kOverlaySlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = prepare,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = execute,
    .colorQuery = shadowLineQuery<OverlayData>,
};
