// "trueFlat", "trueGouraudR" and "trueGouraudRT": the scan-line renderer's
// fallback procedures, whose colours come from the extra values a span
// carries: an opaque interpolated colour, an interpolated colour with its
// filter, and a colour that is opaque or filtered by its own alpha. They
// share every slot but their execute.
#include "kit/procs/proc_template.h"
#include "kit/procs/shading_context.h"

namespace {

// Too few extra values in the context for the colour the procedure reads.
constexpr int32_t kTooFewExtras = 128;

constexpr ParamSpec kNoParams[] = {{nullptr, 0, 0, kNoStorage}};
constexpr ProcTemplate kTemplate = {kNoParams, 0, 1, nullptr};

int32_t postParse(ProcInstance*, uint32_t* mask, uint16_t* outputType)
{
    *mask |= kMaskVaries;
    *outputType = kOutSurface;
    return 0;
}

int32_t prepare(ProcInstance*, uint32_t) { return 0; }

int32_t gouraudR(ProcInstance*, VlShdrContext* sc, void* out, int32_t count)
{
    if (sc->extraCount < 3)
        return kTooFewExtras;
    auto* o = static_cast<float*>(out);
    for (int32_t i = 0; i < count; ++i, o += 8) {
        o[0] = extraAt(sc, 0, i);
        o[1] = extraAt(sc, 1, i);
        o[2] = extraAt(sc, 2, i);
        o[3] = 1.0f;
    }
    return 0;
}

int32_t gouraudRT(ProcInstance*, VlShdrContext* sc, void* out, int32_t count)
{
    if (sc->extraCount < 7)
        return kTooFewExtras;
    auto* o = static_cast<float*>(out);
    for (int32_t i = 0; i < count; ++i, o += 8)
        for (int32_t k = 0; k < 7; ++k)
            o[k] = extraAt(sc, k, i);
    return 0;
}

// Each sample's colour is its own seven extra values, read component-major
// like every other extra value; components the span does not carry count as
// 0, and a missing alpha as 1.
int32_t flatColour(ProcInstance*, VlShdrContext* sc, void* out, int32_t count)
{
    const int32_t n = sc->extraCount;
    if (n < 1)
        return kTooFewExtras;
    auto* o = static_cast<float*>(out);
    for (int32_t i = 0; i < count; ++i, o += 8) {
        float c[7];
        for (int32_t k = 0; k < 7; ++k)
            c[k] = k < n ? extraAt(sc, k, i) : (k == 3 ? 1.0f : 0.0f);
        if (!belowOneBits(c[3])) {
            o[0] = c[0];
            o[1] = c[1];
            o[2] = c[2];
            o[3] = 1.0f;
        } else {
            for (int32_t k = 0; k < 7; ++k)
                o[k] = c[k];
        }
    }
    return 0;
}

constexpr ProcSlots slotsWith(ProcExecuteFn execute)
{
    ProcSlots slots{};
    slots.create = templateCreateSlot<kTemplate>;
    slots.postParse = postParse;
    slots.prepare = prepare;
    slots.destroy = templateDestroySlot<kTemplate>;
    slots.execute = execute;
    return slots;
}

}  // namespace

extern const ProcSlots kTrueFlatSlots = slotsWith(flatColour);
extern const ProcSlots kTrueGouraudRSlots = slotsWith(gouraudR);
extern const ProcSlots kTrueGouraudRTSlots = slotsWith(gouraudRT);
