// "lirp": mixes two linked shaders per sample by a one-float blend input.
// A shader that no sample needs is not run.
#include <cstddef>
#include <cstring>
#include <iterator>

#include "kit/procs/branch_arrays.h"
#include "kit/procs/proc_list.h"
#include "kit/procs/proc_template.h"

namespace {

// The linked arrays hold eight floats per sample and blend holds one, so execute must not be given
// more than kBlockSamples samples.
struct LirpData {
    float shader0[kBlockSamples * 8];
    float shader1[kBlockSamples * 8];
    float blend[kBlockSamples];
    float shadowColor[8];
    float lineColor[8];
};

// kShader0 and kShader1 are positions in this table, so an entry added or moved ahead of shader1
// means changing them too.
constexpr ParamSpec kParams[] = {
    {"before", kPtNone, kPkBefore, kNoStorage},
    {"shader0", kPtSurface, kPkLinked, offsetof(LirpData, shader0)},
    {"shader1", kPtSurface, kPkLinked, offsetof(LirpData, shader1)},
    {"blend", kPtOpacity, kPkBefore, offsetof(LirpData, blend)},
    {"shadowColor", kPtColor8, kPkValue, offsetof(LirpData, shadowColor)},
    {"lineColor", kPtColor8, kPkValue, offsetof(LirpData, lineColor)},
    {"after", kPtNone, kPkAfter, kNoStorage},
};

void defaults(void* priv)
{
    auto* d = static_cast<LirpData*>(priv);
    for (int i = 0; i < kBlockSamples * 8; ++i)
        d->shader1[i] = 1.0f;
    // A blend of 1 in every sample makes execute run shader1 alone.
    for (float& b : d->blend)
        b = 1.0f;
    setColor8(d->shadowColor, -1);
    setColor8(d->lineColor, -1);
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(LirpData), defaults);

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
    const auto* d = static_cast<const LirpData*>(p->priv);
    auto* out = static_cast<float*>(outVoid);
    // Blends beyond the range count as its ends, so 1.5 still selects shader1 alone. Blends of 0,
    // 0 and 0.3 clear both flags and both shaders run. With count 0 both flags stay true and
    // shader1 is chosen.
    bool allOne = true, allZero = true;
    for (int32_t i = 0; i < count; ++i) {
        allOne = allOne && d->blend[i] >= 1.0f;
        allZero = allZero && d->blend[i] <= 0.0f;
    }
    const size_t bytes = 8 * sizeof(float) * static_cast<size_t>(count);
    if (allOne || allZero) {
        // The linked shader's result arrives in its own array in the private block, and is copied
        // to the output only on success.
        int32_t status = execLink(p, sc, allOne ? kShader1 : kShader0, count);
        if (status == 0)
            std::memcpy(out, allOne ? d->shader1 : d->shader0, bytes);
        return status;
    }
    // On failure the output is left unwritten and the status goes back to the caller.
    int32_t status = runBothBranches(p, sc, kShader0, kShader1, count);
    if (status == 0)
        mixSamples(d->shader0, d->shader1, d->blend, 1, out, count);
    return status;
}

}  // namespace

extern const ProcSlots kLirpSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = prepare,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = execute,
    .colorQuery = shadowLineQuery<LirpData>,
};
