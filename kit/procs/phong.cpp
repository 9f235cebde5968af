// "phong": ambient, diffuse and a table-read highlight on a per-sample base
// colour, with an environment colour and rays. It builds its parameters
// through the definition calls and keeps its working values as side
// parameters.
#include "kit/core/system/status.h"
#include "kit/procs/light_list.h"
#include "kit/procs/proc_list.h"
#include "kit/procs/proc_template.h"
#include "kit/procs/shade_helpers.h"
#include "kit/procs/shading_context.h"

namespace {

// Shades blocks of up to 32 samples by summing diffuse and specular light over the light list,
// weighting the sums with the coefficients and handing the result to the ray helper. create builds
// the parameter arrays and defaults, postParse derives the variable mask from the parsed values,
// and prepare computes the highlight constants that execute reads from side parameters. The colour
// array is shared with userDef, so whatever is written through userDef replaces the base colour;
// prepare saves that colour and execute puts it back after each completed block.
enum {
    kColor,
    kHilite,
    kKa,
    kKd,
    kKs,
    kKr,
    kKt,
    kSp,
    kTwosided,
    kEnvColor,
    kIor,
    kShadowColor,
    kLineColor,
    kUserDef,
    kParamCount
};

// Side parameters: highlight scale and cut-off, diffuse and specular sums,
// the saved colour.
enum { kScale, kCutoff, kDiffuseSums, kSpecularSums, kSavedColor, kSideCount };

struct Definition {
    const char* name;
    uint16_t type;
    uint16_t kind;
};

// Rows are matched to the parameter enum by position, so both must change together. userDef has no
// row because define gives it a borrowed value.
constexpr Definition kDefinitions[kUserDef] = {
    {"color", kPtSurface, kPkBefore},
    {"hilite", kPtOpacity, kPkLinked},
    {"ka", kPtFloat, kPkValue},
    {"kd", kPtFloat, kPkValue},
    {"ks", kPtFloat, kPkValue},
    {"kr", kPtFloat, kPkValue},
    {"kt", kPtFloat, kPkValue},
    {"sp", kPtFloat, kPkValue},
    {"twosided", kPtShort, kPkValue},
    {"envColor", kPtSurface, kPkBefore},
    {"ior", kPtFloat, kPkValue},
    {"shadowColor", kPtColor8, kPkValue},
    {"lineColor", kPtColor8, kPkValue},
};

int32_t destroy(ProcInstance* p)
{
    // userDef writes the colour array; it owns no storage of its own.
    if (p->params && p->params[kUserDef].holder)
        p->params[kUserDef].holder->value = nullptr;
    shdrFreeParams(p);
    shdrFreeSideParams(p);
    return 0;
}

int32_t define(ProcInstance* p)
{
    int32_t status = shdrAllocParams(p, kParamCount);
    for (int i = 0; !status && i < kUserDef; ++i)
        status = shdrDefineParam(p, i, kDefinitions[i].name, kDefinitions[i].type, kDefinitions[i].kind);
    // Defined with no type first, so that shdrDefineParam allocates no storage. The holder made
    // below then points at the colour array, and only afterwards does the entry take its real
    // type. destroy must clear that pointer, or the array would be freed twice.
    if (!status)
        status = shdrDefineParam(p, kUserDef, "userDef", kPtNone, kPkBefore);
    if (!status) {
        auto* h = static_cast<ParamHolder*>(getBytes(sizeof(ParamHolder)));
        if (!h)
            return kVlNoMemory;
        h->value = paramValue(p, kColor);
        h->next = nullptr;
        p->params[kUserDef].holder = h;
        p->params[kUserDef].type = kPtSurface;
    }
    if (!status)
        status = shdrAllocSideParams(p, kSideCount);
    // Bytes of one value and whether it is per sample: the two sums take three floats for each of
    // 32 samples, 384 bytes, while the saved colour is a single set of eight floats.
    const uint32_t sides[kSideCount][2] = {{4, 0}, {4, 0}, {12, 1}, {12, 1}, {32, 0}};
    for (int i = 0; !status && i < kSideCount; ++i)
        status = shdrDefineSideParam(p, i, sides[i][0], sides[i][1]);
    return status;
}

int32_t create(ProcInstance* p)
{
    int32_t status = define(p);
    if (status) {
        destroy(p);
        return status;
    }
    // Parameters not set here, such as kr, kt and hilite, keep the zeros their holders were
    // created with, so no rays are asked for by default.
    fillSamples4(static_cast<float*>(paramValue(p, kColor)), kBlockSamples, 1, 0, 0, 1);
    paramSet(p, kKa, 0.3f);
    paramSet(p, kKd, 0.4f);
    paramSet(p, kKs, 0.3f);
    paramSet(p, kSp, 0.2f);
    paramSet(p, kTwosided, int16_t{1});
    paramSet(p, kIor, 1.0f);
    setColor8(static_cast<float*>(paramValue(p, kShadowColor)), -1);
    setColor8(static_cast<float*>(paramValue(p, kLineColor)), -1);
    return 0;
}

int32_t postParse(ProcInstance* p, uint32_t* mask, uint16_t* outputType)
{
    const float* color = static_cast<const float*>(paramValue(p, kColor));
    // Only the first sample's fourth component is tested; it stands for the whole block.
    if (belowOneBits(color[3]))
        *mask |= kMaskTransparent;
    if (paramGet<int16_t>(p, kTwosided) == 0)
        *mask |= kMaskOneSided;
    *mask |= kMaskNormals | kMaskVaries | kMaskUsesLights | kMaskReflections;
    const float kr = paramGet<float>(p, kKr), kt = paramGet<float>(p, kKt);
    // Ray data is requested only when a coefficient needs it: kr = 0.5 with kt = 0 asks for
    // positions, rays and hits, but never for refraction.
    if (!isZeroBits(kr) || !isZeroBits(kt)) {
        *mask |= kMaskPositions | kMaskRays | kMaskHits;
        if (renderHasRayTracer(p->renderContext) && !isZeroBits(kt))
            *mask |= kMaskFlagBytes | kMaskRefraction | kMaskFacing;
    }
    *outputType = kOutSurface;
    return 0;
}

int32_t colorQuery(ProcInstance* p, float* out, int32_t which)
{
    return queryWithBaseColor(static_cast<const float*>(paramValue(p, kShadowColor)),
                              static_cast<const float*>(paramValue(p, kLineColor)),
                              static_cast<const float*>(paramValue(p, kColor)),
                              paramIsLinked(p, kColor),
                              out,
                              which);
}

int32_t prepare(ProcInstance* p, uint32_t)
{
    float sp = paramGet<float>(p, kSp), scale, cutoff;
    hiLiteConstants(&sp, &scale, &cutoff);
    paramSet(p, kSp, sp);
    sideParamSet(p, kScale, scale);
    sideParamSet(p, kCutoff, cutoff);
    // Eight floats are the first sample only. execute spreads them over all 32 samples when it
    // restores the colour.
    if (paramIsLinked(p, kUserDef))
        std::memcpy(sideParamValue(p, kSavedColor), paramValue(p, kColor), 8 * sizeof(float));
    // Overwrites ka in place, so execute reads the product: the defaults 0.3 and 0.4 give 0.12.
    if (paramIsLinked(p, kEnvColor))
        paramSet(p, kKa, paramGet<float>(p, kKa) * paramGet<float>(p, kKd));
    return 0;
}

int32_t execute(ProcInstance* p, VlShdrContext* sc, void* outVoid, int32_t count)
{
    auto* out = static_cast<float*>(outVoid);
    // The working arrays have 32 places, so a larger count is cut and the samples beyond it are
    // not written.
    const int32_t n = count > kBlockSamples ? kBlockSamples : count;
    auto* D = static_cast<float*>(sideParamValue(p, kDiffuseSums));
    auto* S = static_cast<float*>(sideParamValue(p, kSpecularSums));
    auto* h = static_cast<float*>(paramValue(p, kHilite));
    const float* B = static_cast<const float*>(paramValue(p, kColor));
    const float ka = paramGet<float>(p, kKa), kd = paramGet<float>(p, kKd), ks = paramGet<float>(p, kKs);
    const float scale = sideParamGet<float>(p, kScale), cutoff = sideParamGet<float>(p, kCutoff);
    // Side parameters keep their contents between calls, so without clearing, the previous block's
    // light would be added to this one.
    std::memset(D, 0, sizeof(float) * 3 * static_cast<size_t>(n));
    std::memset(S, 0, sizeof(float) * 3 * static_cast<size_t>(n));
    float amb[3] = {0, 0, 0};
    if (!isZeroBits(ka)) {
        ambientSum(sc, amb);
        for (float& a : amb)
            a *= ka;
    }
    for (int16_t k = 0; k < sc->lightCount; ++k) {
        const LightEntry& e = sc->lights[k];
        if (e.flags & kLightEntryAmbient)
            continue;
        // The hilite value doubles as scratch space for the diffuse cosines. They must be
        // accumulated into D before the specular part overwrites them.
        if (!isZeroBits(kd)) {
            dotPerSample(sc->normals, &e.directions[0][0], h, n);
            clampNegative(h, n);
            accumScaledColor(h, &e.colors[0][0], D, n);
        }
        if (!isZeroBits(ks)) {
            dotPerSample(sc->reflections, &e.directions[0][0], h, n);
            // The link finds the reflection cosines in the hilite value and is expected to leave
            // its highlight there, once per light. Without a link the table lookup replaces each
            // cosine in place.
            if (paramIsLinked(p, kHilite)) {
                if (int32_t status = execLink(p, sc, kHilite, n))
                    return status;
            } else {
                for (int32_t i = 0; i < n; ++i)
                    h[i] = hiLiteLookup(h[i], scale, cutoff);
            }
            accumScaledColor(h, &e.colors[0][0], S, n);
        }
    }
    const bool env = paramIsLinked(p, kEnvColor);
    const float* E = static_cast<const float*>(paramValue(p, kEnvColor));
    for (int32_t i = 0; i < n; ++i) {
        float* o = out + 8 * i;
        const float* b = B + 8 * i;
        std::memcpy(o + 4, b + 4, 4 * sizeof(float));
        for (int c = 0; c < 3; ++c) {
            // The base colour tints diffuse and ambient light but not the highlight. With D = 0.5,
            // kd = 0.4, amb = 0.06, b = 1, S = 0.5 and ks = 0.3 this gives 0.26 + 0.15 = 0.41; an
            // environment value of 0.2 adds 0.06.
            o[c] = (D[3 * i + c] * kd + amb[c]) * b[c] + S[3 * i + c] * ks;
            if (env)
                o[c] += E[8 * i + c] * ks;
        }
        o[3] = b[3];
    }
    // Works on the finished local colours in out. The status is held back so that the base colour
    // is restored even when the rays fail.
    int32_t status =
        shadeRays(p, sc, out, n, paramGet<float>(p, kKt), paramGet<float>(p, kKr), paramGet<float>(p, kIor));
    if (paramIsLinked(p, kUserDef))
        fillSamples(static_cast<float*>(paramValue(p, kColor)),
                    kBlockSamples,
                    static_cast<const float*>(sideParamValue(p, kSavedColor)));
    return status;
}

}  // namespace

// Slots not named here keep the shared stubs. The extern is needed because a const object at
// namespace scope is otherwise local to its file.
extern const ProcSlots kPhongSlots = {
    .create = create,
    .postParse = postParse,
    .prepare = prepare,
    .destroy = destroy,
    .execute = execute,
    .colorQuery = colorQuery,
};
