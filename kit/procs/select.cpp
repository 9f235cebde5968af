// "select": chooses per sample between two linked shaders by the alpha of a
// third input, mixing them between 0 and 1. A shader that no sample needs is
// not run.
#include <cstddef>
#include <cstring>
#include <iterator>

#include "kit/procs/branch_arrays.h"
#include "kit/procs/proc_list.h"
#include "kit/procs/proc_template.h"

namespace {

// Each block holds eight floats for up to kBlockSamples samples, so execute must not be given a
// larger count. The parameter table stores values by offset into this struct.
struct SelectData {
    float shader0[kBlockSamples * 8];
    float shader1[kBlockSamples * 8];
    float select[kBlockSamples * 8];
    float shadowColor[8];
    float lineColor[8];
};

// The order is significant: kShader0 and kShader1 are positions in this table, with "before" at 0.
// select is listed as kPkBefore, and execute reads its samples without running that link itself.
constexpr ParamSpec kParams[] = {
    {"before", kPtNone, kPkBefore, kNoStorage},
    {"shader0", kPtSurface, kPkLinked, offsetof(SelectData, shader0)},
    {"shader1", kPtSurface, kPkLinked, offsetof(SelectData, shader1)},
    {"select", kPtSurface, kPkBefore, offsetof(SelectData, select)},
    {"shadowColor", kPtColor8, kPkValue, offsetof(SelectData, shadowColor)},
    {"lineColor", kPtColor8, kPkValue, offsetof(SelectData, lineColor)},
    {"after", kPtNone, kPkAfter, kNoStorage},
};

// shader0 and the first values of select start at 0, never read unset.
void defaults(void* priv)
{
    auto* d = static_cast<SelectData*>(priv);
    setColor8(d->shader1, 1.0f);
    for (int i = 1; i < kBlockSamples; ++i)
        std::memcpy(d->shader1 + 8 * i, d->shader1, 8 * sizeof(float));
    // An alpha of 1 for each sample makes shader1 the choice when nothing sets select.
    for (int i = 0; i < kBlockSamples; ++i)
        d->select[8 * i + 3] = 1.0f;
    setColor8(d->shadowColor, -1);
    setColor8(d->lineColor, -1);
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(SelectData), defaults);

int32_t postParse(ProcInstance*, uint32_t*, uint16_t* outputType)
{
    *outputType = kOutSurface;
    return 0;
}

int32_t prepare(ProcInstance*, uint32_t) { return 0; }

// The parameter indices of the two shaders.
constexpr int32_t kShader0 = 1, kShader1 = 2;

int32_t execute(ProcInstance* p, VlShdrContext* sc, void* outVoid, int32_t count)
{
    const auto* d = static_cast<const SelectData*>(p->priv);
    auto* out = static_cast<float*>(outVoid);
    // Alphas 1 and 1.2 run shader1 alone; 0 and -0.1 run shader0 alone; 0 and 1 need both,
    // although neither sample is a mixture.
    bool allOne = true, allZero = true;
    for (int32_t i = 0; i < count; ++i) {
        const float s = d->select[8 * i + 3];
        allOne = allOne && s >= 1.0f;
        allZero = allZero && s <= 0.0f;
    }
    int32_t status = 0;
    // With a count of 0 both flags stay true; allOne then wins here and in the copying below.
    if (allOne || !allZero)
        status = execLink(p, sc, kShader1, count);
    if (status == 0 && !allOne)
        status = execLink(p, sc, kShader0, count);
    if (status)
        return status;
    if (allOne)
        std::memcpy(out, d->shader1, 8 * sizeof(float) * static_cast<size_t>(count));
    else if (allZero)
        std::memcpy(out, d->shader0, 8 * sizeof(float) * static_cast<size_t>(count));
    else
        mixSamples(d->shader0, d->shader1, d->select + 3, 8, out, count);
    return 0;
}

}  // namespace

// The extern is needed because a const object at namespace scope is otherwise private to its
// source file. create and destroy must name the same template.
extern const ProcSlots kSelectSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = prepare,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = execute,
    .colorQuery = shadowLineQuery<SelectData>,
};
