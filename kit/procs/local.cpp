// "local": the point light that can cast shadows, attenuated with distance
// and shadowed by shadow rays or by six shadow maps, one per face of a cube
// around it, each face seen through a 100-degree field.
#include <cmath>
#include <cstddef>
#include <iterator>

#include "kit/core/prims/bound.h"
#include "kit/core/prims/instance.h"
#include "kit/core/prims/ray.h"
#include "kit/core/render/clip.h"
#include "kit/core/render/renderer.h"
#include "kit/core/system/status.h"
#include "kit/core/system/vector.h"
#include "kit/procs/light_helpers.h"
#include "kit/procs/light_shadow.h"
#include "kit/procs/light_slots.h"
#include "kit/procs/proc_template.h"
#include "kit/procs/shading_context.h"
#include "kit/procs/shadow_views.h"
#include "kit/tables/context.h"

namespace {

constexpr int kFaces = 6;
// A cube face spans 90 degrees, so the extra 10 leave a margin for look-ups spread around a point
// near an edge: tan 45 / tan 50 is about 0.84, the part of the half-width that the face itself
// fills. The views are rendered and the maps loaded with this same value, and the two must agree.
constexpr float kFaceField = 100.0f;

// Face f looks along kFaceDir[f] with kFaceUp[f] up (world axes).
constexpr float kFaceDir[kFaces][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
// The y faces take x as up because an up vector parallel to the viewing direction would leave the
// orientation undefined.
constexpr float kFaceUp[kFaces][3] = {{0, 1, 0}, {0, 1, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}};

// LightCommon has to stay first, since the shared light slots cast the private block straight to
// it.
struct LocalData {
    LightCommon light;  // its colour and flags parameters among it
    float position[3];
    float intensity;  // kept; not used by the light's output
    float falloff[3];
    char* sMapName[kFaces];
    ShadowCommon shadow;
    // Derived.
    bool falloffActive;
    // Runs from 0 to kFaces; at kFaces there are no more views to hand out.
    int32_t nextFace;  // the face the next shadow-map view is of
    ShadowMap maps[kFaces];
    Matrix4f faceMatrix[kFaces];
    float axes[3][3];  // the world axes in the frame of the shaded points
};

constexpr ParamSpec kParams[] = {
    {"position", kPtFloat3, kPkValue, offsetof(LocalData, position)},
    {"color", kPtFloat4, kPkValue, offsetof(LocalData, light.color)},
    {"intensity", kPtFloat, kPkValue, offsetof(LocalData, intensity)},
    {"flags", kPtShort, kPkValue, offsetof(LocalData, light.flags)},
    {"falloff", kPtFloat3, kPkValue, offsetof(LocalData, falloff)},
    {"minBias", kPtFloat, kPkValue, offsetof(LocalData, shadow.minBias)},
    {"maxBias", kPtFloat, kPkValue, offsetof(LocalData, shadow.maxBias)},
    {"sMapName0", kPtStringNew, kPkValue, offsetof(LocalData, sMapName)},
    {"sMapName1", kPtStringNew, kPkValue, offsetof(LocalData, sMapName) + sizeof(char*)},
    {"sMapName2", kPtStringNew, kPkValue, offsetof(LocalData, sMapName) + 2 * sizeof(char*)},
    {"sMapName3", kPtStringNew, kPkValue, offsetof(LocalData, sMapName) + 3 * sizeof(char*)},
    {"sMapName4", kPtStringNew, kPkValue, offsetof(LocalData, sMapName) + 4 * sizeof(char*)},
    {"sMapName5", kPtStringNew, kPkValue, offsetof(LocalData, sMapName) + 5 * sizeof(char*)},
    {"xRes", kPtInt, kPkValue, offsetof(LocalData, shadow.xRes)},
    {"yRes", kPtInt, kPkValue, offsetof(LocalData, shadow.yRes)},
    {"resFactor", kPtFloat, kPkValue, offsetof(LocalData, shadow.resFactor)},
    {"numSamples", kPtInt, kPkValue, offsetof(LocalData, shadow.numSamples)},
    {"hither", kPtFloat, kPkValue, offsetof(LocalData, shadow.hither)},
    {"yon", kPtFloat, kPkValue, offsetof(LocalData, shadow.yon)},
    {"noise", kPtFloat, kPkValue, offsetof(LocalData, shadow.noise)},
};

void defaults(void* priv)
{
    auto* d = static_cast<LocalData*>(priv);
    d->light.color[0] = d->light.color[1] = d->light.color[2] = d->light.color[3] = 1.0f;
    d->intensity = 1.0f;
    d->falloff[0] = 1.0f;
    shadowDefaults(&d->shadow);
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(LocalData), defaults);

LocalData* data(ProcInstance* p) { return static_cast<LocalData*>(p->priv); }

// Every release is attempted even after one fails, and the first failure is what the caller gets.
// The shared release is given no map because this light has six, which the loop gives back. The
// template's destroy comes last, as the loop still reads names and maps from the private block.
int32_t destroy(ProcInstance* p)
{
    LocalData* d = data(p);
    int32_t status = 0;
    if (d) {
        status = shadowRelease(&d->shadow, nullptr, nullptr, p->renderContext);
        for (int f = 0; f < kFaces; ++f) {
            int32_t released = shadowMapRelease(&d->maps[f], d->sMapName[f], p->renderContext);
            if (!status)
                status = released;
        }
    }
    int32_t destroyed = templateDestroy(p, kTemplate);
    return status ? status : destroyed;
}

// Resets the effective colour, so filters applied earlier are lost. A falloff of exactly (1, 0, 0)
// turns the attenuation pass off. Ray shadows are requested here regardless of the light's flags;
// execute tests kLightRayShadows itself.
int32_t prepare(ProcInstance* p, uint32_t renderFlags)
{
    LocalData* d = data(p);
    std::memcpy(d->light.effectiveColor, d->light.color, sizeof d->light.color);
    d->falloffActive = !(d->falloff[0] == 1.0f && d->falloff[1] == 0.0f && d->falloff[2] == 0.0f);
    return shadowPrepare(&d->shadow, p->renderContext, renderFlags, true, (d->light.flags & kLightShadowMap) != 0);
}

// Moves the position in place, so a second call would transform it again. The face matrices are
// built only when shadowMapOn is set, which means prepare has to run first.
int32_t transform(ProcInstance* p, const float* pointMatrix, const float*)
{
    LocalData* d = data(p);
    xformPoints(reinterpret_cast<const Matrix4f*>(pointMatrix), d->position, d->position);
    if (!d->shadow.shadowMapOn)
        return 0;
    // The world axes in camera space: through the render's viewing matrix.
    const RenderContext* rc = p->renderContext;
    Matrix4f view;
    // Without a renderer the identity stays, and the world axes are used as they are.
    identityMatrix(&view);
    if (rc && rc->renderer)
        view = rc->renderer->viewMatrix;
    for (int k = 0; k < 3; ++k) {
        const float axis[3] = {k == 0 ? 1.0f : 0.0f, k == 1 ? 1.0f : 0.0f, k == 2 ? 1.0f : 0.0f};
        xformNormals(&view, axis, d->axes[k]);
    }
    // Each table row is a combination of the transformed axes: face 3, with direction (0, -1, 0)
    // and up (1, 0, 0), gets minus axes[1] as direction and axes[0] as up. The order of faces must
    // match the numbers that localFaceOf returns.
    for (int f = 0; f < kFaces; ++f) {
        float dir[3] = {0, 0, 0}, up[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c) {
                dir[c] += kFaceDir[f][k] * d->axes[k][c];
                up[c] += kFaceUp[f][k] * d->axes[k][c];
            }
        if (int32_t status = getVMatrix(&d->faceMatrix[f], d->position, dir, up, 0))
            return status;
    }
    return 0;
}

int32_t lightDirection(ProcInstance* p, VlShdrContext* sc, float* directions, int32_t count)
{
    getLocLitDir(sc, data(p)->position, directions, count);
    // Only the pointer is kept. Execute reads the directions through it, so the caller's array
    // must outlive that call, and this slot must run first for shadows to be computed.
    data(p)->light.lightDirs = directions;
    return 0;
}

}  // namespace

// The face a point lies on, seen from the light: the dominant axis, ties
// going to z, then y; a component of 0 counts as not positive.
int32_t localFaceOf(float dx, float dy, float dz)
{
    const float ax = std::fabs(dx), ay = std::fabs(dy), az = std::fabs(dz);
    if (ay < ax && az < ax)
        return dx > 0 ? 0 : 1;
    // Here x beats y but not z, so z is dominant or ties with x: (2, 1, -2) gives face 5.
    if (ay < ax)
        return dz > 0 ? 4 : 5;
    if (az < ay)
        return dy > 0 ? 2 : 3;
    // Reached when y does not exceed z and x does not exceed y, as in (1, 2, 2), which gives face
    // 4. The zero vector also ends here, as face 5.
    return dz > 0 ? 4 : 5;
}

// Near and far distances along the axes to the box's faces from p.
void localNearFar(const float box[6], const float p[3], float* nearOut, float* farOut)
{
    float nearDist = p[0] - box[3], farDist = p[0] - box[0];  // the -x side, always counted
    // The distances are signed, and a side facing away from the box can contribute negative ones.
    // The smallest near and the largest far are kept.
    auto side = [&](float n, float f) {
        nearDist = n < nearDist ? n : nearDist;
        farDist = f > farDist ? f : farDist;
    };
    if (box[0] > p[0] || box[3] > p[0])
        side(box[0] - p[0], box[3] - p[0]);
    // For y and z a side counts only when some of the box lies on it, so a light beyond the box on
    // one axis adds a single pair for that axis.
    for (int k = 1; k < 3; ++k) {
        if (p[k] > box[k + 3] || p[k] > box[k])
            side(p[k] - box[k + 3], p[k] - box[k]);
        if (box[k] > p[k] || box[k + 3] > p[k])
            side(box[k] - p[k], box[k + 3] - p[k]);
    }
    // A light inside the box gets a near distance that is not positive, which a perspective view
    // cannot use. With the box from -10 to 10 on each axis and the light at the origin, near is
    // -10 and far is 10, so near becomes 0.1.
    if (!(nearDist > 0.0f))
        nearDist = farDist * 0.01f;
    *nearOut = nearDist;
    *farOut = farDist;
}

namespace {

int32_t lookup(ProcInstance* p, LocalData* d, RenderContext* rc, const float* P, float* shadow)
{
    float v[3] = {P[0] - d->position[0], P[1] - d->position[1], P[2] - d->position[2]};
    // The dot products express the offset from the light in world axes, the frame in which the
    // faces are defined, while P and the position stay in the shading frame.
    const int32_t face = localFaceOf(dotVec3(d->axes[0], v), dotVec3(d->axes[1], v), dotVec3(d->axes[2], v));
    ShadowMap& map = d->maps[face];
    // Maps are loaded on demand, so a face that no sample falls on is never read here.
    if (int32_t status = shadowMapLoad(&map, d->sMapName[face], rc, kFaceField))
        return status;
    *shadow = 0.0f;
    if (map.empty)
        return 0;
    bool behind = false;
    *shadow = shadowPerspectiveAt(&d->shadow, &map, &d->faceMatrix[face], P, &rc->kit->randState, true, &behind);
    (void)p;
    // The chosen face looks along the point's dominant axis, so a point behind it is reported as
    // an error and not shaded as shadow.
    if (behind)
        return kVlBehindFace;
    return 0;
}

int32_t execute(ProcInstance* p, VlShdrContext* sc, void* outVoid, int32_t count)
{
    LocalData* d = data(p);
    RenderContext* rc = sc->renderContext;
    auto* out = static_cast<float*>(outVoid);
    // Samples past kBlockSamples are not written.
    const int32_t n = count > kBlockSamples ? kBlockSamples : count;
    const float* eff = d->light.effectiveColor;
    const float* L = d->light.lightDirs;
    ShadowCommon& s = d->shadow;
    // Shadow maps take precedence over rays. When kLinkInShadowRay is set no further ray is
    // traced, and the light gives its plain effective colour.
    const bool traced =
        !s.shadowMapOn && s.rayShadows && (d->light.flags & kLightRayShadows) && !(p->linkFlags & kLinkInShadowRay);
    for (int32_t i = 0; i < n; ++i) {
        float* o = out + 4 * i;
        // Without directions both shadowed branches are skipped and the sample gets the unshadowed
        // colour.
        if (s.shadowMapOn && L) {
            o[3] = 1.0f;
            // A surface edge-on to the light or turned away from it receives none, so the look-up
            // is saved. The negated test also catches a NaN.
            if (!(dotVec3(sc->normals + 3 * i, L + 3 * i) > 0.0f)) {
                o[0] = o[1] = o[2] = 0.0f;
                continue;
            }
            float shadow = 0.0f;
            if (int32_t status = lookup(p, d, rc, sc->positions + 3 * i, &shadow))
                return status;
            // The shadow is the fraction stopped: with an effective channel of 0.8 and a shadow of
            // 0.25 the output is 0.6.
            for (int c = 0; c < 3; ++c)
                o[c] = eff[c] * (1.0f - shadow);
        } else if (traced && L) {
            if (!(dotVec3(sc->normals + 3 * i, L + 3 * i) > 0.0f)) {
                o[0] = o[1] = o[2] = 0.0f, o[3] = 1.0f;
                continue;
            }
            float toLight[3], dir[3] = {0, 0, 0};
            for (int c = 0; c < 3; ++c)
                toLight[c] = d->position[c] - sc->positions[3 * i + c];
            const float dist = lengthVec3(toLight);
            // For a sample exactly at the light the division is skipped and dir stays zero.
            if (dist != 0.0f)
                for (int c = 0; c < 3; ++c)
                    dir[c] = toLight[c] / dist;
            const int32_t depth = sc->rays ? sc->rays[i].depth : 0;
            float carried[4] = {eff[0], eff[1], eff[2], eff[3]};
            float savedDir[3];
            // An evaluation nested in the trace may reach this light again and replace lightDirs
            // or overwrite the array behind it. The pointer and this sample's direction are
            // therefore put back right after the trace, before the status check, so they are
            // restored on failure as well.
            std::memcpy(savedDir, L + 3 * i, sizeof savedDir);
            int32_t status = shadowRay(&s, sc, i, dir, dist, depth, shadowLevel(&s, rc, depth), carried);
            d->light.lightDirs = L;
            std::memcpy(const_cast<float*>(L) + 3 * i, savedDir, sizeof savedDir);
            if (status)
                return status;
            std::memcpy(o, carried, sizeof carried);
        } else {
            std::memcpy(o, eff, 4 * sizeof(float));
        }
    }
    // Attenuation comes after shadowing and covers the results of all three branches, but an early
    // error return skips it.
    if (d->falloffActive)
        lightFalloff(d->position, sc, n, out, d->falloff);
    return 0;
}

// Restarts the sequence of faces and fits whichever of hither and yon is -1 to the scene box. The
// fitted values replace the parameters, so a later call finds them set and does not fit again. It
// has to run before nextShadowView, which passes both distances to the camera.
int32_t beginShadowViews(ProcInstance* p)
{
    LocalData* d = data(p);
    d->nextFace = 0;
    if (d->shadow.hither != -1.0f && d->shadow.yon != -1.0f)
        return 0;
    const RenderContext* rc = p->renderContext;
    const VlRenderer* r = rc ? rc->renderer : nullptr;
    // Starting from an unlimited bound means that a missing renderer or root state ends in
    // kVlUnboundedScene below, as there is nothing to fit to.
    VlBound scene{kBoundEverything, {}};
    if (r && r->rootState) {
        scene = r->rootState->bound;
        if (int32_t status = transformBound(&r->rootState->local, &scene))
            return status;
        // The box must be in the same space as the light's position before distances are measured,
        // so the camera's own matrix is applied when the camera premultiplies it.
        if (scene.kind == kBoundBox && (r->camera.flags & kCameraPremultiply))
            if (int32_t status = transformBound(&r->camera.own, &scene))
                return status;
    }
    if (scene.kind != kBoundBox)
        return kVlUnboundedScene;
    float nearDist, farDist;
    localNearFar(scene.v, d->position, &nearDist, &farDist);
    if (d->shadow.hither == -1.0f)
        d->shadow.hither = nearDist;
    if (d->shadow.yon == -1.0f)
        d->shadow.yon = farDist;
    return 0;
}

int32_t nextShadowView(ProcInstance* p, char* name, VlRenderView* view, VlCamera* camera,
                       const VlCamera* rendererCamera, const VlRenderView* rendererView)
{
    LocalData* d = data(p);
    // A return of 1 tells the caller that the views are used up; the name, view and camera are
    // then left untouched.
    if (d->nextFace < 0 || d->nextFace >= kFaces)
        return 1;
    // The index advances as the view is handed out, so six calls give faces 0 to 5 and the seventh
    // returns 1.
    const int f = d->nextFace++;
    shadowCamera(camera,
                 kCameraPerspective,
                 d->position,
                 kFaceDir[f],
                 kFaceUp[f],
                 kFaceField,
                 0.0f,
                 d->shadow.hither,
                 d->shadow.yon,
                 rendererCamera);
    shadowView(view, d->shadow.xRes, d->shadow.yRes, rendererView);
    shadowName(name, d->sMapName[f]);
    return 0;
}

}  // namespace

int32_t localShadowView(const VlCamera* camera, const float sceneBox[6], const float position[3], float* hitherOut,
                        float* yonOut)
{
    // The fit works on a copy, so the caller's box is not changed by the transform. With no
    // camera, the box is measured as given.
    VlBound box{kBoundBox, {sceneBox[0], sceneBox[1], sceneBox[2], sceneBox[3], sceneBox[4], sceneBox[5]}};
    if (camera && (camera->flags & kCameraPremultiply))
        if (int32_t status = transformBound(&camera->own, &box))
            return status;
    localNearFar(box.v, position, hitherOut, yonOut);
    return 0;
}

// The RGB filter slot is used, so an occluder with alpha 1 blackens the effective colour but keeps
// its alpha, which the unshadowed branch of execute copies to the output.
extern const ProcSlots kLocalSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = lightPostParse,
    .prepare = prepare,
    .destroy = destroy,
    .execute = execute,
    .lightDirection = lightDirection,
    .transform = transform,
    .resetFilter = lightResetFilter,
    .applyFilter = lightApplyFilterRgb,
    .lightFlags = lightFlagsSlot,
    .saveLightState = lightSaveState,
    .restoreLightState = lightRestoreState,
    .beginShadowViews = beginShadowViews,
    .nextShadowView = nextShadowView,
    .endShadowViews = lightEndViews,
};
