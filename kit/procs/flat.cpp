// "flat": passes its colour input through unlit (the background is a flat
// colour). A procedure linked to userDef writes that colour; the parsed
// colour is restored after every block.
#include <cstddef>
#include <iterator>

#include "kit/procs/proc_template.h"

namespace {

// Copies a block of colours from its own buffer to the output. prepare must run after parsing and
// before the first execute, because it saves the first sample's eight floats, which execute
// spreads over the whole buffer again when userDef is linked. postParse derives the transparent
// and one-sided flags from the values present at that time.
struct FlatData {
    float color[kBlockSamples * 8];
    int16_t twosided;
    float shadowColor[8];
    float lineColor[8];
    float savedColor[8];
};

// Positions in kParams, counted from "before" at 0; reordering the rows there means changing these
// too.
enum { kColor = 1, kUserDef = 2 };

constexpr ParamSpec kParams[] = {
    {"before", kPtNone, kPkBefore, kNoStorage},
    {"color", kPtSurface, kPkBefore, offsetof(FlatData, color)},
    {"userDef", kPtSurface, kPkBefore, offsetof(FlatData, color)},
    {"twosided", kPtShort, kPkValue, offsetof(FlatData, twosided)},
    {"shadowColor", kPtColor8, kPkValue, offsetof(FlatData, shadowColor)},
    {"lineColor", kPtColor8, kPkValue, offsetof(FlatData, lineColor)},
    {"after", kPtNone, kPkAfter, kNoStorage},
};

void defaults(void* priv)
{
    auto* d = static_cast<FlatData*>(priv);
    fillSamples4(d->color, kBlockSamples, 1, 0, 0, 1);
    d->twosided = 1;
    setColor8(d->shadowColor, -1);
    setColor8(d->lineColor, -1);
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(FlatData), defaults);

FlatData* data(ProcInstance* p) { return static_cast<FlatData*>(p->priv); }

int32_t postParse(ProcInstance* p, uint32_t* mask, uint16_t* outputType)
{
    FlatData* d = data(p);
    // The alpha of the first sample decides for the block: 0.5 sets the flag, 1 does not.
    if (belowOneBits(d->color[3]))
        *mask |= kMaskTransparent;
    if (d->twosided == 0)
        *mask |= kMaskOneSided;
    *outputType = kOutSurface;
    return 0;
}

int32_t prepare(ProcInstance* p, uint32_t)
{
    std::memcpy(data(p)->savedColor, data(p)->color, sizeof data(p)->savedColor);
    return 0;
}

int32_t execute(ProcInstance* p, VlShdrContext*, void* out, int32_t count)
{
    FlatData* d = data(p);
    // count must not exceed kBlockSamples, the number of eight-float samples the buffer holds.
    std::memcpy(out, d->color, static_cast<size_t>(count) * 8 * sizeof(float));
    // The link writes into the same buffer as color, so without this step its values would remain
    // as the start of the next block.
    if (paramIsLinked(p, kUserDef))
        fillSamples(d->color, kBlockSamples, d->savedColor);
    return 0;
}

int32_t colorQuery(ProcInstance* p, float* out, int32_t which)
{
    FlatData* d = data(p);
    return queryWithBaseColor(d->shadowColor, d->lineColor, d->color, paramIsLinked(p, kColor), out, which);
}

}  // namespace

extern const ProcSlots kFlatSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = prepare,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = execute,
    .colorQuery = colorQuery,
};
