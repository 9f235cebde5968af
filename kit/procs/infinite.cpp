// "infinite": the distant light, parallel light from one direction,
// shadowed by an orthographic shadow map fitted to what the main camera sees
// and to everything between it and the light, or by shadow rays.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <iterator>

#include "kit/core/prims/bound.h"
#include "kit/core/prims/instance.h"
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
#include "kit/tables/table.h"

namespace {

// Lights samples from a single unit direction and takes shadows out of the light's colour. prepare
// normalises that direction and derives the up vector and effective colour; transform carries both
// vectors through a matrix. For a shadow map, nextShadowView describes one orthographic camera,
// and execute later loads the map and has readyLookup rebuild the camera's frame for look-ups.
// Otherwise execute traces a shadow ray for each sample facing the light, or hands out the plain
// colour. The direction points toward the light, so a sample faces it when normal and direction
// have a dot product above 0.
struct InfiniteData {
    LightCommon light;  // its colour and flags parameters among it
    float direction[3];
    float intensity;  // kept; not used by the light's output
    char* sMapName;
    ShadowCommon shadow;
    float camOrigin[3];  // the largest float: fitted
    // -1 asks for the fitted size, as it does for shadow.hither and shadow.yon. A given value
    // replaces only its own part of the fit.
    float projPlaneSize;
    // Derived.
    float up[3];
    ShadowMap map;
    // Set at the first look-up, so that the frame is not worked out again for each block of
    // samples.
    bool lookupReady;
    // Takes a shaded point into the map camera's frame: x and y lie on the projection plane, z
    // goes to shadowLookup as the depth.
    Matrix4f lookupMatrix;
    // Map pixel = scale * plane coordinate + offset, for each axis.
    float scaleX, scaleY, offsetX, offsetY;
};

constexpr ParamSpec kParams[] = {
    {"direction", kPtFloat3, kPkValue, offsetof(InfiniteData, direction)},
    {"color", kPtFloat4, kPkValue, offsetof(InfiniteData, light.color)},
    {"intensity", kPtFloat, kPkValue, offsetof(InfiniteData, intensity)},
    {"flags", kPtShort, kPkValue, offsetof(InfiniteData, light.flags)},
    {"minBias", kPtFloat, kPkValue, offsetof(InfiniteData, shadow.minBias)},
    {"maxBias", kPtFloat, kPkValue, offsetof(InfiniteData, shadow.maxBias)},
    {"sMapName", kPtStringNew, kPkValue, offsetof(InfiniteData, sMapName)},
    {"xRes", kPtInt, kPkValue, offsetof(InfiniteData, shadow.xRes)},
    {"yRes", kPtInt, kPkValue, offsetof(InfiniteData, shadow.yRes)},
    {"resFactor", kPtFloat, kPkValue, offsetof(InfiniteData, shadow.resFactor)},
    {"numSamples", kPtInt, kPkValue, offsetof(InfiniteData, shadow.numSamples)},
    {"hither", kPtFloat, kPkValue, offsetof(InfiniteData, shadow.hither)},
    {"yon", kPtFloat, kPkValue, offsetof(InfiniteData, shadow.yon)},
    {"noise", kPtFloat, kPkValue, offsetof(InfiniteData, shadow.noise)},
    {"camOrigin", kPtFloat3, kPkValue, offsetof(InfiniteData, camOrigin)},
    {"projPlaneSize", kPtFloat, kPkValue, offsetof(InfiniteData, projPlaneSize)},
};

void defaults(void* priv)
{
    auto* d = static_cast<InfiniteData*>(priv);
    // Not yet of unit length: prepare turns it into about -0.577 on each axis.
    d->direction[0] = d->direction[1] = d->direction[2] = -1.0f;
    d->light.color[0] = d->light.color[1] = d->light.color[2] = d->light.color[3] = 1.0f;
    d->intensity = 1.0f;
    shadowDefaults(&d->shadow);
    // viewParameters compares with exactly this value, and one component left at it is enough to
    // have the whole origin fitted.
    d->camOrigin[0] = d->camOrigin[1] = d->camOrigin[2] = FLT_MAX;
    d->projPlaneSize = -1.0f;
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(InfiniteData), defaults);

InfiniteData* data(ProcInstance* p) { return static_cast<InfiniteData*>(p->priv); }

int32_t postParse(ProcInstance* p, uint32_t* mask, uint16_t* outputType)
{
    // Rays win when both flags are set, and they ask for hits on top of what a map needs. With
    // neither flag the mask stays as it came.
    const int16_t flags = data(p)->light.flags;
    if (flags & kLightRayShadows)
        *mask |= kMaskPositions | kMaskNormals | kMaskVaries | kMaskHits;
    else if (flags & kLightShadowMap)
        *mask |= kMaskPositions | kMaskNormals | kMaskVaries;
    *outputType = kOutNone;
    return 0;
}

int32_t destroy(ProcInstance* p)
{
    // shadowRelease reads the private data, so it has to run before templateDestroy. Both steps
    // run even if the first fails, and the first error is the one returned.
    InfiniteData* d = data(p);
    int32_t status = d ? shadowRelease(&d->shadow, &d->map, d->sMapName, p->renderContext) : 0;
    int32_t destroyed = templateDestroy(p, kTemplate);
    return status ? status : destroyed;
}

int32_t prepare(ProcInstance* p, uint32_t renderFlags)
{
    InfiniteData* d = data(p);
    // A direction of (0, 0, 0) has no unit form and ends here. perpendicularUnit expects a unit
    // vector, so up can only be derived after this step.
    if (normalizeVec3(d->direction, d->direction))
        return kVlZeroVector;
    perpendicularUnit(d->direction, d->up);
    // execute takes its colour from this copy, not from the parameter.
    std::memcpy(d->light.effectiveColor, d->light.color, sizeof d->light.color);
    return shadowPrepare(&d->shadow, p->renderContext, renderFlags, true, (d->light.flags & kLightShadowMap) != 0);
}

// A parallel light has no position, so the first matrix goes unused. up passes through the same
// matrix as the direction so that the map's frame turns with the light, and xformNormals brings
// both back to unit length if the matrix scales.
int32_t transform(ProcInstance* p, const float*, const float* directionMatrix)
{
    InfiniteData* d = data(p);
    const auto* m = reinterpret_cast<const Matrix4f*>(directionMatrix);
    xformNormals(m, d->direction, d->direction);
    xformNormals(m, d->up, d->up);
    return 0;
}

int32_t lightDirection(ProcInstance* p, VlShdrContext*, float* directions, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(directions + 3 * i, data(p)->direction, 3 * sizeof(float));
    // This keeps the caller's pointer, not a copy, so the buffer must live for as long as
    // lightDirs is read.
    data(p)->light.lightDirs = directions;
    return 0;
}

// The look-up's frame from the map's header: the map camera's eye carried
// into the shaded points' frame. A plane size of 0 or less leaves no map.
int32_t readyLookup(ProcInstance* p, InfiniteData* d, RenderContext* rc)
{
    d->lookupReady = true;
    if (d->map.empty)
        return 0;
    const DepthBlock* h = d->map.table->mipInfo.depth;
    const float plane = h ? h->tail[0] : 0.0f;
    // A missing header counts as a plane size of 0, and the negated test catches NaN too. Marking
    // the map empty sends execute down its unshadowed path, so rendering goes on unless the answer
    // carries kVlStop.
    if (!(plane > 0.0f)) {
        d->map.empty = true;
        int32_t answer = reportError(kVlUnboundedScene | kVlModLights, rc->kit, 0);
        (void)p;
        return answer & kVlStop ? answer : 0;
    }
    // The centre of the plane falls on the centre of the map. With words[2] = 512 and a plane size
    // of 8, offsetX is 256 and scaleX is 64, so x = -4 lands on pixel 0 and x = 4 on 512.
    d->offsetX = static_cast<float>(h->words[2]) * 0.5f;
    d->offsetY = static_cast<float>(h->words[3]) * 0.5f;
    d->scaleX = d->offsetX / (plane * 0.5f);
    d->scaleY = d->offsetY / (plane * 0.5f);
    Matrix4f view;
    int32_t status = shadowMainMatrix(rc->renderer ? &rc->renderer->camera : nullptr, &view);
    if (status)
        return status;
    // The map camera looks away from the light, hence the negated direction. nextShadowView builds
    // its camera from the same back and up vectors; if the two differ, look-ups land on the wrong
    // pixels.
    float eye[3], back[3] = {-d->direction[0], -d->direction[1], -d->direction[2]};
    xformPoints(&view, h->tail + 1, eye);
    return getVMatrix(&d->lookupMatrix, eye, back, d->up, 0);
}

int32_t execute(ProcInstance* p, VlShdrContext* sc, void* outVoid, int32_t count)
{
    InfiniteData* d = data(p);
    RenderContext* rc = sc->renderContext;
    auto* out = static_cast<float*>(outVoid);
    // One call shades at most one block; output past kBlockSamples is not written.
    const int32_t n = count > kBlockSamples ? kBlockSamples : count;
    const float* eff = d->light.effectiveColor;
    ShadowCommon& s = d->shadow;
    if (s.shadowMapOn) {
        // The load has to come first, because readyLookup reads the map's empty flag and its
        // header.
        if (int32_t status = shadowMapLoad(&d->map, d->sMapName, rc, 0.0f))
            return status;
        if (!d->lookupReady)
            if (int32_t status = readyLookup(p, d, rc))
                return status;
        for (int32_t i = 0; i < n; ++i) {
            float* o = out + 4 * i;
            if (d->map.empty) {
                std::memcpy(o, eff, 4 * sizeof(float));
                continue;
            }
            o[3] = 1.0f;
            // A surface turned away from the light is black with alpha 1 and needs no look-up. The
            // negated test sends NaN the same way.
            if (!(dotVec3(sc->normals + 3 * i, d->direction) > 0.0f)) {
                o[0] = o[1] = o[2] = 0.0f;
                continue;
            }
            float q[3];
            xformPoint(&d->lookupMatrix, sc->positions + 3 * i, q);
            const float x = d->scaleX * q[0] + d->offsetX, y = d->scaleY * q[1] + d->offsetY;
            const float shadow = shadowLookup(&s, d->map.table, x, y, q[2], &rc->kit->randState, false);
            // shadow is the blocked share of the light: 0.25 turns a colour of 0.8 into 0.6. Alpha
            // stays at 1.
            for (int c = 0; c < 3; ++c)
                o[c] = eff[c] * (1.0f - shadow);
        }
        return 0;
    }
    // A light evaluated from inside a shadow ray gives its plain colour, which keeps shadow rays
    // from starting further shadow rays.
    const bool traced = s.rayShadows && (d->light.flags & kLightRayShadows) && !(p->linkFlags & kLinkInShadowRay);
    for (int32_t i = 0; i < n; ++i) {
        float* o = out + 4 * i;
        if (!traced) {
            std::memcpy(o, eff, 4 * sizeof(float));
            continue;
        }
        if (!(dotVec3(sc->normals + 3 * i, d->direction) > 0.0f)) {
            o[0] = o[1] = o[2] = 0.0f, o[3] = 1.0f;
            continue;
        }
        // shadowRay gets a copy, so eff stays intact for the next sample and o is written only on
        // success.
        float carried[4] = {eff[0], eff[1], eff[2], eff[3]};
        if (int32_t status = shadowRay(&s, sc, i, d->direction, 0.0f, 0, 0, carried))
            return status;
        std::memcpy(o, carried, sizeof carried);
    }
    return 0;
}

// The fit and the view's parameters, each given value taking its place.
int32_t viewParameters(InfiniteData* d, const VlCamera* camera, const VlRenderView* view, const VlBound* scene,
                       float eye[3], float* plane, float* nearDist, float* farDist)
{
    float minT = 0, maxT = 0, fitted = 0, centre[3] = {0, 0, 0};
    const bool originGiven = d->camOrigin[0] != FLT_MAX && d->camOrigin[1] != FLT_MAX && d->camOrigin[2] != FLT_MAX;
    // A single value left open is enough to need the fit. With all of them given, the fit is
    // skipped and its zeros are never used.
    if (!originGiven || d->projPlaneSize == -1.0f || d->shadow.hither == -1.0f || d->shadow.yon == -1.0f)
        if (int32_t status = shadowOrthoFit(camera, view, scene, d->direction, d->up, &minT, &maxT, &fitted, centre))
            return status;
    // Distances run along the direction from the fitted centre. With minT = -4 and maxT = 10 the
    // eye sits 15 out, the near plane is at 5 (the point at 10) and the far plane at 19 (the point
    // at -4).
    for (int k = 0; k < 3; ++k)
        eye[k] = originGiven ? d->camOrigin[k] : centre[k] + d->direction[k] * 1.5f * maxT;
    *plane = d->projPlaneSize != -1.0f ? d->projPlaneSize : fitted;
    *nearDist = d->shadow.hither != -1.0f ? d->shadow.hither : 0.5f * maxT;
    *farDist = d->shadow.yon != -1.0f ? d->shadow.yon : 1.5f * maxT - minT;
    return 0;
}

int32_t nextShadowView(ProcInstance* p, char* name, VlRenderView* view, VlCamera* camera,
                       const VlCamera* rendererCamera, const VlRenderView* rendererView)
{
    InfiniteData* d = data(p);
    // The light has one view, so a further call returns 1 for no more. The flag goes up before the
    // work, so a failed attempt is not repeated.
    if (d->light.viewDone)
        return 1;
    d->light.viewDone = 1;
    const VlInstMarker* root =
        p->renderContext && p->renderContext->renderer ? p->renderContext->renderer->rootState : nullptr;
    // Without a root the scene keeps this kind and the test below returns an error: an
    // orthographic volume can only be fitted to a finite box.
    VlBound scene{kBoundEverything, {}};
    if (root) {
        scene = root->bound;
        if (int32_t status = transformBound(&root->local, &scene))
            return status;
    }
    if (scene.kind != kBoundBox)
        return kVlUnboundedScene;
    // up is not derived again here; it is the one prepare left, so prepare has to have run.
    if (normalizeVec3(d->direction, d->direction))
        return kVlZeroVector;
    float eye[3], plane, nearDist, farDist;
    if (int32_t status = viewParameters(d, rendererCamera, rendererView, &scene, eye, &plane, &nearDist, &farDist))
        return status;
    const float back[3] = {-d->direction[0], -d->direction[1], -d->direction[2]};
    shadowCamera(camera, 1, eye, back, d->up, 0.0f, plane, nearDist, farDist, rendererCamera);
    shadowView(view, d->shadow.xRes, d->shadow.yRes, rendererView);
    shadowName(name, d->sMapName);
    return 0;
}

}  // namespace

// Gives the fitted view to a caller that has no light instance. It derives its own direction and
// up, and its near, far and eye formulas have to stay in step with viewParameters. The outputs are
// written only after the fit has succeeded.
int32_t infiniteShadowView(const VlCamera* camera, const VlRenderView* view, const float sceneBox[6],
                           const float direction[3], float* hitherOut, float* yonOut, float* planeSizeOut,
                           float originOut[3])
{
    float d[3], up[3];
    if (normalizeVec3(direction, d))
        return kVlZeroVector;
    perpendicularUnit(d, up);
    VlBound box{kBoundBox, {sceneBox[0], sceneBox[1], sceneBox[2], sceneBox[3], sceneBox[4], sceneBox[5]}};
    float minT, maxT, plane, centre[3];
    // With no view from the caller, the fit gets one with all fields zero.
    VlRenderView none{};
    if (int32_t status = shadowOrthoFit(camera, view ? view : &none, &box, d, up, &minT, &maxT, &plane, centre))
        return status;
    *hitherOut = 0.5f * maxT;
    *yonOut = 1.5f * maxT - minT;
    *planeSizeOut = plane;
    for (int k = 0; k < 3; ++k)
        originOut[k] = centre[k] + d[k] * 1.5f * maxT;
    return 0;
}

extern const ProcSlots kInfiniteSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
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
    .beginShadowViews = lightBeginViews,
    .nextShadowView = nextShadowView,
    .endShadowViews = lightEndViews,
};
