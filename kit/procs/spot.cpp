// "spot": a point light limited to a round or rectangular cone with a linear
// penumbra, which can project a table through its cone, fall off with
// distance and cast shadows from a shadow map or by shadow rays.
#include <cmath>
#include <cstddef>
#include <iterator>

#include "kit/core/prims/instance.h"
#include "kit/core/prims/ray.h"
#include "kit/core/render/clip.h"
#include "kit/core/render/renderer.h"
#include "kit/core/system/status.h"
#include "kit/core/system/vector.h"
#include "kit/procs/light_helpers.h"
#include "kit/procs/light_shadow.h"
#include "kit/procs/light_slots.h"
#include "kit/procs/proc_tables.h"
#include "kit/procs/proc_template.h"
#include "kit/procs/shader_table.h"
#include "kit/procs/shading_context.h"
#include "kit/procs/shadow_views.h"
#include "kit/tables/sampler.h"
#include "kit/tables/table.h"

namespace {

// Computes the light that a block of shading samples receives from a point source limited to a
// cone. prepare turns the parameters into cosines, tangents and scales, transform moves the light
// and builds lightView, and lightDirection keeps a pointer to the sample directions; execute reads
// all of these, so it has to run after them. Directions run from sample to light and so oppose the
// axis, which is why cosines are stored negated, with -1 at the cone's centre. Attenuation runs
// from 0 to 255, and execute scales colours by 1/255 to match. nextShadowView supplies the camera
// for the shadow map.
struct SpotData {
    LightCommon light;  // its colour and flags parameters among it
    float position[3];
    float direction[3];
    float up[3];
    // Full cone angles in degrees. After prepare, 0 <= inner <= outer <= 160 holds.
    float inner;
    float outer;
    int16_t shape;  // 1 round, 2 rectangular
    // Y extent over X extent of a rectangular cone; -1 means not given and is replaced in prepare.
    float aspect;
    float falloff[3];
    float intensity;  // kept; not used by the light's output
    char* name;       // projected table
    char properties[kPtStringBytes];
    char* sMapName;
    ShadowCommon shadow;
    // Derived at prepare.
    bool useTableAlpha;
    bool coneSharp;
    bool roundPlain;
    bool falloffActive;
    // Negated cosines of the half angles, compared directly with the dot product of direction and
    // axis. The inner value is the smaller one, or equal for a sharp cone.
    float roundInnerCos, roundOuterCos, roundScale;
    float innerCosX, innerCosY, outerCosX, outerCosY, scaleX, scaleY;
    // Tangents of the half angles and 1 / (2 * tangent), with which slide maps the cone's
    // cross-section to table coordinates. A round cone gets them only when it has a table.
    float tanX, tanY, halfInvX, halfInvY;
    // Built by transform, and only when a shadow map, a rectangular cone or a table needs it.
    Matrix4f lightView;
    Table* table;
    // Can be the same pointer as name, so it must not be freed without comparing the two.
    char* tableCacheName;
    ShadowMap map;
};

constexpr ParamSpec kParams[] = {
    {"position", kPtFloat3, kPkValue, offsetof(SpotData, position)},
    {"direction", kPtFloat3, kPkValue, offsetof(SpotData, direction)},
    {"up", kPtFloat3, kPkValue, offsetof(SpotData, up)},
    {"inner", kPtFloat, kPkValue, offsetof(SpotData, inner)},
    {"outer", kPtFloat, kPkValue, offsetof(SpotData, outer)},
    {"shape", kPtShort, kPkValue, offsetof(SpotData, shape)},
    {"aspect", kPtFloat, kPkValue, offsetof(SpotData, aspect)},
    {"color", kPtFloat4, kPkValue, offsetof(SpotData, light.color)},
    {"falloff", kPtFloat3, kPkValue, offsetof(SpotData, falloff)},
    {"intensity", kPtFloat, kPkValue, offsetof(SpotData, intensity)},
    {"name", kPtStringNew, kPkValue, offsetof(SpotData, name)},
    {"properties", kPtString, kPkValue, offsetof(SpotData, properties)},
    {"minBias", kPtFloat, kPkValue, offsetof(SpotData, shadow.minBias)},
    {"maxBias", kPtFloat, kPkValue, offsetof(SpotData, shadow.maxBias)},
    {"sMapName", kPtStringNew, kPkValue, offsetof(SpotData, sMapName)},
    {"xRes", kPtInt, kPkValue, offsetof(SpotData, shadow.xRes)},
    {"yRes", kPtInt, kPkValue, offsetof(SpotData, shadow.yRes)},
    {"resFactor", kPtFloat, kPkValue, offsetof(SpotData, shadow.resFactor)},
    {"numSamples", kPtInt, kPkValue, offsetof(SpotData, shadow.numSamples)},
    {"hither", kPtFloat, kPkValue, offsetof(SpotData, shadow.hither)},
    {"yon", kPtFloat, kPkValue, offsetof(SpotData, shadow.yon)},
    {"noise", kPtFloat, kPkValue, offsetof(SpotData, shadow.noise)},
    {"flags", kPtShort, kPkValue, offsetof(SpotData, light.flags)},
};

void defaults(void* priv)
{
    auto* d = static_cast<SpotData*>(priv);
    d->inner = d->outer = 45.0f;
    d->shape = 1;
    // Marks the aspect as not given, so that prepare can tell it from a value the user chose.
    d->aspect = -1.0f;
    d->light.color[0] = d->light.color[1] = d->light.color[2] = d->light.color[3] = 1.0f;
    d->falloff[0] = 1.0f;
    d->intensity = 1.0f;
    shadowDefaults(&d->shadow);
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(SpotData), defaults);

SpotData* data(ProcInstance* p) { return static_cast<SpotData*>(p->priv); }

const Matrix4f* asMatrix(const float* m) { return reinterpret_cast<const Matrix4f*>(m); }

int32_t destroy(ProcInstance* p)
{
    SpotData* d = data(p);
    int32_t status = 0;
    if (d) {
        const RenderContext* rc = p->renderContext;
        // Runs before templateDestroy because it still needs the fields of the private data. The
        // first failure is the one returned, but teardown carries on to the end regardless.
        status = shadowRelease(&d->shadow, &d->map, d->sMapName, rc);
        if (d->table) {
            int32_t released = shaderTableName(
                d->tableCacheName, d->properties[0] ? d->properties : nullptr, rc ? rc->tableCache : nullptr);
            // A result of 1 is not a failure here, and an earlier shadow failure is not
            // overwritten.
            if (!status && released != 1)
                status = released;
            if (d->tableCacheName != d->name)
                freeBytes(d->tableCacheName);
            d->table = nullptr;
        }
    }
    int32_t destroyed = templateDestroy(p, kTemplate);
    return status ? status : destroyed;
}

int32_t prepare(ProcInstance* p, uint32_t renderFlags)
{
    SpotData* d = data(p);
    const RenderContext* rc = p->renderContext;
    d->useTableAlpha = (d->light.flags & kLightTableAlpha) != 0;
    if ((d->light.flags & kLightShadowMap) && !d->sMapName)
        return kVlNoMapName;
    const char* second = d->properties[0] ? d->properties : nullptr;
    // The table is obtained once; a later prepare finds it set and skips this block. The facts
    // come first because the alpha flag decides which table type is requested.
    if (d->name && !d->table) {
        ProcTableFacts facts;
        int32_t status = procTableFacts(p, d->name, second, d->properties, &facts);
        if (status)
            return status;
        status = shaderTable(&d->table,
                             &d->tableCacheName,
                             d->name,
                             second,
                             rc ? rc->tableCache : nullptr,
                             rc ? rc->kit : nullptr,
                             (facts.flags & kTblNoAlpha) ? kTblTypeRGB8 : kTblTypeRGBA8,
                             0,
                             kSampleBilinear,
                             0,
                             d->properties);
        if (status)
            return status;
        if (d->table->dims != 1)
            return kVlTableNot2D;
        // With sizes[0] = 256 and sizes[1] = 128 the aspect becomes 0.5. It is stored in the
        // parameter itself, so later calls keep it.
        if (d->aspect == -1.0f)
            d->aspect = d->table->sizes[0]
                            ? static_cast<float>(d->table->sizes[1]) / static_cast<float>(d->table->sizes[0])
                            : 1.0f;
    }
    if (!d->name && d->aspect == -1.0f)
        d->aspect = 1.0f;
    // The negated comparison also catches NaN, which falls back to 1 like zero and negative
    // values.
    if (!(d->aspect > 0.0f))
        d->aspect = 1.0f;
    // coneRound compares a plain dot product with cosines, so the axis must have unit length.
    if (normalizeVec3(d->direction, d->direction))
        return kVlZeroVector;
    // An all-zero up vector means that any perpendicular will do; a given one must be
    // normalizable.
    if (isZeroBits(d->up[0]) && isZeroBits(d->up[1]) && isZeroBits(d->up[2]))
        perpendicularUnit(d->direction, d->up);
    else if (normalizeVec3(d->up, d->up))
        return kVlZeroVector;
    if (d->shape != 1 && d->shape != 2)
        d->shape = 1;
    if (d->inner < 0.0f)
        d->inner = 0.0f;
    else if (d->inner > 160.0f)
        d->inner = 160.0f;
    // An outer angle below the inner one is raised to it: inner 50 with outer 45 gives 50 for
    // both, a cone with no penumbra. Since inner is already limited, outer ends at 160 or less on
    // either path.
    if (d->inner > d->outer)
        d->outer = d->inner;
    else if (d->outer > 160.0f)
        d->outer = 160.0f;
    d->coneSharp = d->inner == d->outer;
    // Half angles in radians. The limit of 160 degrees keeps them at 80 degrees or less, where the
    // tangent is still finite, about 5.67.
    const double ho = d->outer * 0.5 * M_PI / 180.0, hi = d->inner * 0.5 * M_PI / 180.0;
    const double t = std::tan(ho);
    if (d->shape == 1) {
        d->roundInnerCos = static_cast<float>(-std::cos(hi));
        d->roundOuterCos = static_cast<float>(-std::cos(ho));
        // Equal cosines would divide by zero. The 0 stored instead is never used, because
        // coneRound then returns either 0 or 255 before it reaches the scale.
        d->roundScale = d->coneSharp ? 0.0f : 255.0f / (d->roundOuterCos - d->roundInnerCos);
        if (d->table) {
            d->tanX = d->tanY = static_cast<float>(t);
            d->halfInvX = d->halfInvY = t != 0.0 ? static_cast<float>(1.0 / (2.0 * t)) : 0.0f;
        }
    } else {
        // The aspect narrows one axis only: Y below 1, X above 1. The inner angle is shifted so
        // that the penumbra keeps its width in tangent units. With an outer tangent of 1, an inner
        // one of 0.5 and aspect 0.75, Y gets 0.75 and 0.25, still 0.5 apart. With aspect 0.25 the
        // inner tangent would be -0.25, so the inner angle is held at 0.
        double hoX = ho, hiX = hi, hoY = ho, hiY = hi;
        if (d->aspect < 1.0f) {
            hoY = std::atan(d->aspect * t);
            hiY = std::atan(std::tan(hi) + (d->aspect - 1.0) * t);
            if (hiY < 0)
                hiY = 0;
        } else if (d->aspect > 1.0f) {
            hoX = std::atan(t / d->aspect);
            hiX = std::atan(std::tan(hi) + (1.0 / d->aspect - 1.0) * t);
            if (hiX < 0)
                hiX = 0;
        }
        d->innerCosX = static_cast<float>(-std::cos(hiX)), d->outerCosX = static_cast<float>(-std::cos(hoX));
        d->innerCosY = static_cast<float>(-std::cos(hiY)), d->outerCosY = static_cast<float>(-std::cos(hoY));
        d->tanX = static_cast<float>(std::tan(hoX)), d->tanY = static_cast<float>(std::tan(hoY));
        d->halfInvX = d->tanX != 0.0f ? 1.0f / (2.0f * d->tanX) : 0.0f;
        d->halfInvY = d->tanY != 0.0f ? 1.0f / (2.0f * d->tanY) : 0.0f;
        d->scaleX = d->coneSharp ? 0.0f : 255.0f / (d->outerCosX - d->innerCosX);
        d->scaleY = d->coneSharp ? 0.0f : 255.0f / (d->outerCosY - d->innerCosY);
    }
    // execute reads effectiveColor rather than color, so it has to be filled before any shading.
    std::memcpy(d->light.effectiveColor, d->light.color, sizeof d->light.color);
    // The coefficients 1, 0, 0 are treated as no falloff, which lets execute skip lightFalloff.
    d->falloffActive = !(d->falloff[0] == 1.0f && d->falloff[1] == 0.0f && d->falloff[2] == 0.0f);
    d->roundPlain = d->shape == 1 && !d->table;
    return shadowPrepare(
        &d->shadow, rc, renderFlags, (d->light.flags & kLightRayShadows) != 0, (d->light.flags & kLightShadowMap) != 0);
}

int32_t transform(ProcInstance* p, const float* pointMatrix, const float* directionMatrix)
{
    SpotData* d = data(p);
    // All three vectors are overwritten in place, so a second call transforms the already
    // transformed values. Position goes through the point matrix, the two directions through the
    // direction matrix.
    xformPoints(asMatrix(pointMatrix), d->position, d->position);
    xformNormals(asMatrix(directionMatrix), d->direction, d->direction);
    xformNormals(asMatrix(directionMatrix), d->up, d->up);
    // Must follow the vector transforms, since the view is built from their results, and prepare,
    // which settles shape and table. A plain round cone without a shadow map needs only the axis
    // and skips this.
    if (d->shadow.shadowMapOn || d->shape == 2 || d->table)
        return getVMatrix(&d->lightView, d->position, d->direction, d->up, 0);
    return 0;
}

int32_t lightDirection(ProcInstance* p, VlShdrContext* sc, float* directions, int32_t count)
{
    getLocLitDir(sc, data(p)->position, directions, count);
    // Only the pointer is kept: the caller's buffer must stay alive and unchanged until execute
    // has used it.
    data(p)->light.lightDirs = directions;
    return 0;
}

// The projected table's texel at light direction L (in the light's frame).
void slide(SpotData* d, const float L[3], float* col)
{
    float p[3];
    xformNormals(&d->lightView, L, p);
    // Inside the cone p[0] / p[2] lies between -tanX and tanX, which maps to 0 to 1. With tanX =
    // 0.5, halfInvX is 1, so a ratio of -0.5 gives 0, 0 gives 0.5 and 0.5 gives 1.
    const float uv[2] = {(p[0] / p[2] + d->tanX) * d->halfInvX, (p[1] / p[2] + d->tanY) * d->halfInvY};
    float t[4];
    d->table->sampler(d->table, uv, nullptr, t);
    for (int c = 0; c < 4; ++c)
        col[c] *= t[c] / 255.0f;
    if (d->useTableAlpha) {
        const float a = t[3] / 255.0f;
        for (int c = 0; c < 4; ++c)
            col[c] *= (1.0f - a) * t[c] / 255.0f;
    }
}

// Returns 0 outside the outer angle, 255 within the inner one and a ramp linear in the cosine
// between them. For inner 30 and outer 45 the limits are -0.9659 and -0.9239 and the scale is
// about 6065, so a dot of -0.945 yields roughly 128. A NaN dot fails the first test and counts as
// outside.
float coneRound(const SpotData* d, float dot)
{
    if (!(dot < d->roundOuterCos))
        return 0.0f;
    if (d->roundInnerCos >= dot)
        return 255.0f;
    return 255.0f - (dot - d->roundInnerCos) * d->roundScale;
}

// Treats the cone as two wedges, measuring the angle to the axis separately in the light's XZ and
// YZ planes. A sample must lie inside both outer limits to be lit. cx and cy are negated cosines
// like the stored limits, so larger means further out.
float coneRect(const SpotData* d, const float L[3])
{
    float p[3];
    xformNormals(&d->lightView, L, p);
    const float cx = p[2] / std::sqrt(p[0] * p[0] + p[2] * p[2]);
    const float cy = p[2] / std::sqrt(p[1] * p[1] + p[2] * p[2]);
    if (!(d->outerCosX > cx) || !(d->outerCosY > cy))
        return 0.0f;
    // Returns before the scales are used, which are 0 for a sharp cone.
    if (d->coneSharp)
        return 255.0f;
    const bool outX = cx > d->innerCosX, outY = cy > d->innerCosY;
    if (!outX && !outY)
        return 255.0f;
    if (outX && !outY)
        return (d->outerCosX - cx) * d->scaleX;
    if (!outX)
        return (d->outerCosY - cy) * d->scaleY;
    // In a corner, where both axes are in their penumbra, the two losses combine as a distance,
    // which rounds the corner. Losses of 100 and 100 leave 255 - 141 = 114; losses of 200 and 200
    // exceed 255 and are held at 0.
    const float a = (cx - d->innerCosX) * d->scaleX, b = (cy - d->innerCosY) * d->scaleY;
    const float v = 255.0f - std::sqrt(a * a + b * b);
    return v > 0.0f ? v : 0.0f;
}

int32_t execute(ProcInstance* p, VlShdrContext* sc, void* outVoid, int32_t count)
{
    SpotData* d = data(p);
    RenderContext* rc = sc->renderContext;
    auto* out = static_cast<float*>(outVoid);
    // The local arrays hold kBlockSamples entries; samples beyond that get no output, so callers
    // must pass blocks no larger.
    const int32_t n = count > kBlockSamples ? kBlockSamples : count;
    const float* L = d->light.lightDirs;
    if (!L)
        return 0;
    float col[kBlockSamples][4], att[kBlockSamples];
    // The factor is 1/255 and cancels the 0 to 255 range of the attenuation: colour 1 at full
    // attenuation comes out as 1.
    for (int32_t i = 0; i < n; ++i)
        for (int c = 0; c < 4; ++c)
            col[i][c] = d->light.effectiveColor[c] * 0.003921569f;
    uint32_t savedFlags = 0;
    int32_t savedMode = 0;
    if (d->table) {
        savedFlags = d->table->flags;
        savedMode = d->table->sampleMode;
        // Clamping replaces repeat and mirroring, so that coordinates at the cone's edge do not
        // wrap to the opposite side of the table. The saved flags and mode are put back after the
        // sampling loop.
        d->table->flags = (d->table->flags | kTblClamp) & ~uint32_t(kTblRepeat | kTblMirrorU | kTblMirrorV);
        if (d->table->sampleMode != kSampleBilinear)
            if (int32_t status = setSample(d->table, kSampleBilinear, 0, nullptr))
                return status;
    }
    for (int32_t i = 0; i < n; ++i) {
        const float* Li = L + 3 * i;
        // Samples outside the cone skip the table lookup, since their colour is multiplied by 0
        // anyway.
        att[i] = d->shape == 1 ? coneRound(d, dotVec3(Li, d->direction)) : coneRect(d, Li);
        if (d->table && att[i] != 0.0f)
            slide(d, Li, col[i]);
    }
    if (d->table) {
        d->table->flags = savedFlags;
        if (d->table->sampleMode != savedMode)
            if (int32_t status = setSample(d->table, savedMode, 0, nullptr))
                return status;
    }
    ShadowCommon& s = d->shadow;
    if (s.shadowMapOn) {
        // Uses the same angle, outer plus half a degree, that nextShadowView gives the shadow
        // camera; the two must stay equal.
        if (int32_t status = shadowMapLoad(&d->map, d->sMapName, rc, d->outer + 0.5f))
            return status;
    }
    for (int32_t i = 0; i < n; ++i) {
        float* o = out + 4 * i;
        const float* Li = L + 3 * i;
        // A shadow map takes precedence over rays. If the map is on but empty, neither flag is set
        // and the sample is lit without shadows. Rays are also left out while the instance itself
        // is being evaluated for a shadow ray, which stops the recursion.
        const bool mapped = s.shadowMapOn && !d->map.empty;
        const bool traced = !mapped && s.rayShadows && !(p->linkFlags & kLinkInShadowRay) && !s.shadowMapOn;
        if ((mapped || traced) && att[i] == 0.0f) {
            o[0] = o[1] = o[2] = o[3] = 0.0f;
            continue;
        }
        // A surface turned away from the light needs no shadow test; it gets black with alpha 1,
        // whereas a sample outside the cone gets alpha 0.
        if ((mapped || traced) && sc->normals && !(dotVec3(sc->normals + 3 * i, Li) > 0.0f)) {
            o[0] = o[1] = o[2] = 0.0f, o[3] = 1.0f;
            continue;
        }
        if (mapped) {
            bool behind = false;
            const float shadow = shadowPerspectiveAt(
                &s, &d->map, &d->lightView, sc->positions + 3 * i, &rc->kit->randState, false, &behind);
            // The shadow value is the fraction of light blocked: 0.25 leaves three quarters.
            for (int c = 0; c < 4; ++c)
                o[c] = col[i][c] * att[i] * (1.0f - shadow);
        } else if (traced) {
            float toLight[3], dir[3] = {0, 0, 0};
            for (int c = 0; c < 3; ++c)
                toLight[c] = d->position[c] - sc->positions[3 * i + c];
            const float dist = lengthVec3(toLight);
            // A sample exactly at the light has no direction; dir stays zero instead of being
            // divided by 0.
            if (dist != 0.0f)
                for (int c = 0; c < 3; ++c)
                    dir[c] = toLight[c] / dist;
            const int32_t depth = sc->rays ? sc->rays[i].depth : 0;
            // shadowRay works on this copy, and what it leaves there is the light that arrives.
            float carried[4] = {col[i][0], col[i][1], col[i][2], col[i][3]};
            float savedDir[3];
            // lightDirection replaces the shared lightDirs pointer, so shading set off by the
            // shadow ray could disturb it or this sample's direction. Both are put back before the
            // status is checked, as the remaining samples depend on them.
            std::memcpy(savedDir, Li, sizeof savedDir);
            const float* dirs = d->light.lightDirs;
            int32_t status = shadowRay(&s, sc, i, dir, dist, depth, shadowLevel(&s, rc, depth), carried);
            d->light.lightDirs = dirs;
            std::memcpy(const_cast<float*>(d->light.lightDirs) + 3 * i, savedDir, sizeof savedDir);
            if (status)
                return status;
            for (int c = 0; c < 4; ++c)
                o[c] = carried[c] * att[i];
        } else {
            for (int c = 0; c < 4; ++c)
                o[c] = col[i][c] * att[i];
        }
    }
    // Runs once over the whole block, so the loop must have written every output first.
    if (d->falloffActive)
        lightFalloff(d->position, sc, n, out, d->falloff);
    return 0;
}

int32_t nextShadowView(ProcInstance* p, char* name, VlRenderView* view, VlCamera* camera,
                       const VlCamera* rendererCamera, const VlRenderView* rendererView)
{
    SpotData* d = data(p);
    // A spot needs a single shadow view: the first call returns 0 with the view filled in, the
    // next returns 1 for no more. The mark is set before the fitting, so a failed fit is not
    // repeated.
    if (d->light.viewDone)
        return 1;
    d->light.viewDone = 1;
    float nearDist = d->shadow.hither, farDist = d->shadow.yon;
    // -1 asks for a fitted distance. With hither -1 and yon 100 the fit runs, but only the near
    // distance is taken from it.
    if (nearDist == -1.0f || farDist == -1.0f) {
        const VlInstMarker* root =
            p->renderContext && p->renderContext->renderer ? p->renderContext->renderer->rootState : nullptr;
        float fittedNear = 0, fittedFar = 0;
        // Without a root state the fit gets an unlimited bound and an identity matrix.
        VlBound none{kBoundEverything, {}};
        Matrix4f identity;
        identityMatrix(&identity);
        int32_t status = shadowPerspectiveFit(rendererCamera,
                                              rendererView,
                                              root ? &root->bound : &none,
                                              root ? &root->local : &identity,
                                              d->position,
                                              d->direction,
                                              d->up,
                                              &fittedNear,
                                              &fittedFar);
        if (status)
            return status;
        if (nearDist == -1.0f)
            nearDist = fittedNear;
        if (farDist == -1.0f)
            farDist = fittedFar;
    }
    shadowCamera(camera,
                 kCameraPerspective,
                 d->position,
                 d->direction,
                 d->up,
                 d->outer + 0.5f,
                 0.0f,
                 nearDist,
                 farDist,
                 rendererCamera);
    shadowView(view, d->shadow.xRes, d->shadow.yRes, rendererView);
    shadowName(name, d->sMapName);
    return 0;
}

}  // namespace

// Fits the near and far distances as nextShadowView does, but for a box given directly in the
// space of the light, hence the identity matrix. The caller's direction is copied, not changed,
// and a zero one fails before the outputs are written. A null view is replaced by a zeroed one.
int32_t spotShadowView(const VlCamera* camera, const VlRenderView* view, const float sceneBox[6],
                       const float position[3], const float direction[3], float* hitherOut, float* yonOut)
{
    float d[3], up[3];
    if (normalizeVec3(direction, d))
        return kVlZeroVector;
    perpendicularUnit(d, up);
    VlBound box{kBoundBox, {sceneBox[0], sceneBox[1], sceneBox[2], sceneBox[3], sceneBox[4], sceneBox[5]}};
    Matrix4f identity;
    identityMatrix(&identity);
    VlRenderView none{};
    return shadowPerspectiveFit(camera, view ? view : &none, &box, &identity, position, d, up, hitherOut, yonOut);
}

// extern is needed because a const object at namespace scope would otherwise be local to this
// file.
extern const ProcSlots kSpotSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = lightPostParse,
    .prepare = prepare,
    .destroy = destroy,
    .execute = execute,
    .lightDirection = lightDirection,
    .transform = transform,
    .resetFilter = lightResetFilter,
    .applyFilter = lightApplyFilter,
    .lightFlags = lightFlagsSlot,
    .saveLightState = lightSaveState,
    .restoreLightState = lightRestoreState,
    .beginShadowViews = lightBeginViews,
    .nextShadowView = nextShadowView,
    .endShadowViews = lightEndViews,
};
