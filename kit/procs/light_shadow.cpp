/*
 * Works out how much of a light is blocked at a point, either from a depth map or by tracing rays,
 * and sets up the camera and view for rendering such a map. shadowPrepare must run first: it turns
 * the sample total in ShadowCommon into a grid side and allocates the occluder cache. For maps,
 * shadowMapLoad fetches the table and rebuilds its view box, which shadowPerspectiveAt uses to
 * project a point before shadowLookup compares depths. For rays, shadowLevel picks the cache slot
 * in which shadowRay remembers the last blocker. The two fit functions derive the depth range, and
 * for parallel light the plane, that shadowCamera takes.
 */
#include "kit/procs/light_shadow.h"

#include <cmath>
#include <cstring>

#include "kit/core/prims/bound.h"
#include "kit/core/prims/ray.h"
#include "kit/core/render/clip.h"
#include "kit/core/render/renderer.h"
#include "kit/core/render/view.h"
#include "kit/core/system/numeric.h"
#include "kit/core/system/status.h"
#include "kit/core/system/vector.h"
#include "kit/procs/light_helpers.h"
#include "kit/procs/rays.h"
#include "kit/procs/shader_table.h"
#include "kit/procs/shading_context.h"
#include "kit/tables/table.h"

// With these values shadowPrepare turns 10 samples into a 3 by 3 grid, and the resFactor of 3
// spaces its points one texel apart.
void shadowDefaults(ShadowCommon* s)
{
    s->minBias = 2.0f;
    s->maxBias = 4.0f;
    s->xRes = s->yRes = 256;
    s->resFactor = 3.0f;
    s->numSamples = 10;
    s->hither = s->yon = -1.0f;
    s->noise = 0.2f;
}

// A negative or huge ray-tree depth counts as the deepest tree the tracer
// follows, and the cache is sized from that.
static int32_t cacheDepth(const RenderContext* rc)
{
    // Without a context the depth is 0, which still gives shadowPrepare two cache slots.
    const int32_t d = rc ? rc->rayTreeDepth : 0;
    return d < 0 || d > static_cast<int32_t>(kTraceMaxDepth) ? static_cast<int32_t>(kTraceMaxDepth) : d;
}

int32_t shadowPrepare(ShadowCommon* s, const RenderContext* rc, uint32_t renderFlags, bool rays, bool map)
{
    // Written as a negated comparison so that a NaN also becomes 1.
    if (!(s->resFactor >= 1.0f))
        s->resFactor = 1.0f;
    // On entry numSamples is the total, and on return it is the side of a square grid: 10 has a
    // root of 3.16 and gives 3, while 13 has 3.61 and gives 4. The result overwrites the field, so
    // the total must be set again before another call; 3 taken as a total would give 2.
    if (s->numSamples < 1)
        s->numSamples = 1;
    else
        s->numSamples = static_cast<int32_t>(std::sqrt(static_cast<double>(s->numSamples)) + 0.5);
    if ((renderFlags & kMaskRenderBit4000000) && rays) {
        s->rayShadows = 1;
        if (!s->occluders) {
            // Depths 0 to the limit take one slot each, and one more is shared by levels out of
            // range. A limit of 4 gives 6 slots.
            s->occluderSlots = cacheDepth(rc) + 2;
            s->occluders = static_cast<VlPrim**>(getBytesArray(static_cast<size_t>(s->occluderSlots), sizeof(VlPrim*)));
            if (!s->occluders)
                return kVlNoMemory;
        }
        // The array is kept between calls but emptied each time, so a primitive remembered before
        // this preparation is not tried again.
        std::memset(s->occluders, 0, sizeof(VlPrim*) * static_cast<size_t>(s->occluderSlots));
    }
    if ((renderFlags & kMaskRenderBit80) && map)
        s->shadowMapOn = 1;
    return 0;
}

int32_t shadowMapRelease(ShadowMap* map, const char* mapName, const RenderContext* rc)
{
    int32_t status = 0;
    if (map->table) {
        // The name has to be handed over before it is freed below. A result of 1 counts as
        // success.
        status = shaderTableName(map->cacheName, nullptr, rc ? rc->tableCache : nullptr);
        if (status == 1)
            status = 0;
        // The pointers are compared, not the text: when the load kept the caller's own string,
        // that string is not freed here.
        if (map->cacheName != mapName)
            freeBytes(map->cacheName);
    }
    // The fields are cleared even when the call above reported an error, so a second release does
    // nothing and a later load starts afresh.
    map->table = nullptr;
    map->cacheName = nullptr;
    map->loaded = false;
    return status;
}

int32_t shadowRelease(ShadowCommon* s, ShadowMap* map, const char* mapName, const RenderContext* rc)
{
    freeBytes(s->occluders);
    // A null cache makes shadowRay return at once and makes shadowPrepare allocate again.
    s->occluders = nullptr;
    return map ? shadowMapRelease(map, mapName, rc) : 0;
}

int32_t shadowMapLoad(ShadowMap* map, const char* name, const RenderContext* rc, float fov)
{
    // A map is loaded once. After a failed load the flag is still false, so the next call tries
    // again.
    if (map->loaded)
        return 0;
    int32_t status = shaderTable(&map->table,
                                 &map->cacheName,
                                 name,
                                 nullptr,
                                 rc ? rc->tableCache : nullptr,
                                 rc ? rc->kit : nullptr,
                                 kTblTypeDepth,
                                 0,
                                 -1,
                                 0,
                                 nullptr);
    if (status)
        return status;
    map->loaded = true;
    map->empty = map->table->sizes[0] == 0 && map->table->sizes[1] == 0;
    const DepthBlock* header = map->table->mipInfo.depth;
    // A perspective map is looked up through the view it was rendered with. That view is rebuilt
    // from the header: near and far from lead, the full width and height from words 2 and 3. With
    // a fov of 0 the box is left alone.
    if (fov > 0.0f && header) {
        VlCamera camera{};
        camera.kind = kCameraPerspective;
        camera.fov = fov;
        camera.nearDist = header->lead[0];
        camera.farDist = header->lead[1];
        VlRenderView view{};
        view.width = static_cast<uint16_t>(header->words[2]);
        view.height = static_cast<uint16_t>(header->words[3]);
        view.pixelWidth = view.pixelHeight = 1.0f;
        if (viewBox(&map->box, &view, &camera) != 0)
            map->empty = true;  // a map no view can reach shadows nothing
    }
    return 0;
}

float shadowLookup(const ShadowCommon* s, const Table* map, float x, float y, float z, uint16_t* rand, bool everyPoint)
{
    const DepthBlock* header = map->mipInfo.depth;
    if (!header || !map->texels)
        return 0.0f;
    const int32_t width = map->sizes[0], height = map->sizes[1];
    // The map may hold just a window of the full view, and these words give its first column and
    // row. They are read as signed, so a window starting left of or above the view still works.
    const float x0 = static_cast<float>(static_cast<int32_t>(header->words[0]));
    const float y0 = static_cast<float>(static_cast<int32_t>(header->words[1]));
    const int32_t n = s->numSamples < 1 ? 1 : s->numSamples;
    const float step = s->resFactor / static_cast<float>(n);
    // Centres the grid on the point. For resFactor 3 and n = 3, step is 1 and start is 0.5 - 1.5 =
    // -1, so the offsets are -1, 0 and 1.
    const float start = step / 2.0f - s->resFactor / 2.0f;
    const int32_t half = (n - 1) / 2;
    const uint8_t* texels = map->texels;
    auto texel = [&](float xs, float ys, float* depth, int16_t* gx, int16_t* gy) {
        // The row is made whole before it is multiplied by the width, so the fraction of ys cannot
        // shift the sample along the row.
        const int64_t index = saturateToInt32(static_cast<double>(saturateToInt32(ys)) * width + xs);
        const uint8_t* p = texels + 8 * index;
        // A texel is 8 bytes: a float depth and two 16-bit slopes. They are copied out because the
        // byte array promises no alignment for them.
        std::memcpy(depth, p, 4);
        std::memcpy(gx, p + 4, 2);
        std::memcpy(gy, p + 6, 2);
    };
    // Walks the grid points that fall on the map; positions that are not
    // numbers, or off the map, are passed over (lit).
    auto walk = [&](auto&& visit) {
        for (int32_t j = 0; j < n; ++j) {
            const float ys = y + start + static_cast<float>(j) * step - y0;
            if (!(ys >= 0.0f))
                continue;
            // Positions grow with j and k, so the first one past the far edge ends its loop, while
            // one before the near edge is only skipped.
            if (!(ys < static_cast<float>(height)))
                break;
            for (int32_t k = 0; k < n; ++k) {
                const float xs = x + start + static_cast<float>(k) * step - x0;
                if (!(xs < static_cast<float>(width)))
                    break;
                if (!(xs >= 0.0f))
                    continue;
                visit(j, k, xs, ys);
            }
        }
    };
    int32_t counted = 0;
    double sumX = 0, sumY = 0;
    walk([&](int32_t, int32_t, float xs, float ys) {
        float depth;
        int16_t gx, gy;
        texel(xs, ys, &depth, &gx, &gy);
        // Depth 0 marks a texel where nothing was drawn, and its slopes must not enter the mean.
        if (depth != 0.0f) {
            ++counted;
            sumX += gx, sumY += gy;
        }
    });
    // With no surface under the whole grid the point is lit, and the division below is avoided.
    if (counted == 0)
        return 0.0f;
    const float gx = static_cast<float>(sumX / counted), gy = static_cast<float>(sumY / counted);
    int32_t occluded = 0, inside = 0;
    walk([&](int32_t j, int32_t k, float xs, float ys) {
        // Counted before the depth test, so texels with nothing drawn still weigh in as lit.
        ++inside;
        float depth;
        int16_t tx, ty;
        texel(xs, ys, &depth, &tx, &ty);
        if (depth == 0.0f)
            return;
        // Moves the point's depth along the mean slope to this grid position, after lowering it by
        // both slopes so that a tilted surface does not shadow itself. With z = 100, gx = 2, gy =
        // 1 and n = 3, the point k = 0, j = 1 gives 100 - 3 + 2 + 0 = 99. On a 3 by 3 grid the
        // result cannot exceed z.
        const float zr =
            z - (std::fabs(gx) + std::fabs(gy)) + static_cast<float>(half - k) * gx + static_cast<float>(half - j) * gy;
        const int32_t r = static_cast<int16_t>(ourRand(rand));
        // The random number becomes a fraction from 0 to just under 1, so the bias lies between
        // minBias and maxBias. At r = 0 the defaults give 3, and a zr of 99 is then blocked by a
        // stored depth of 90, since 96 > 90.
        const float bias = s->minBias + static_cast<float>((r + 32768) * (1.0 / 65536.0)) * (s->maxBias - s->minBias);
        if (zr - bias > depth)
            ++occluded;
    });
    float shadow;
    if (everyPoint)
        shadow = inside ? static_cast<float>(occluded) / static_cast<float>(inside) : 0.0f;
    else
        shadow = static_cast<float>(occluded) / static_cast<float>(n * n);
    // Only partial shadow gets noise, so full light and full shadow stay even. A noise of 0.2
    // shifts the value by at most 0.1 either way before it is clamped to 0 to 1.
    if (shadow > 0.0f && shadow < 1.0f) {
        const int32_t r = static_cast<int16_t>(ourRand(rand));
        shadow += static_cast<float>(r * (1.0 / 65536.0)) * s->noise;
        shadow = shadow > 1.0f ? 1.0f : (shadow < 0.0f ? 0.0f : shadow);
    }
    return shadow;
}

float shadowPerspectiveAt(const ShadowCommon* s, const ShadowMap* map, const Matrix4f* view, const float P[3],
                          uint16_t* rand, bool everyPoint, bool* behind)
{
    float q[3];
    xformPoint(view, P, q);
    *behind = std::signbit(q[2]) && q[2] != 0.0f;
    // A point behind the light has no place on the map. The caller must look at *behind to tell
    // this 1 from a real full shadow.
    if (*behind)
        return 1.0f;
    // The projection changes v in place, while the depth comparison needs the z from before the
    // division, so q is kept.
    float v[3] = {q[0], q[1], q[2]};
    divideByWRun(v, 0, 0, &map->box);
    return shadowLookup(s, map->table, v[0], v[1], q[2], rand, everyPoint);
}

int32_t shadowLevel(const ShadowCommon* s, const RenderContext* rc, int32_t depth)
{
    const int32_t limit = cacheDepth(rc);
    // The feeler bit only marks the kind of ray and must not reach the index.
    int32_t level = depth & ~kRayShadowFeeler;
    // Out-of-range levels share the last slot: with a limit of 4, depth 2 keeps slot 2 and depth 9
    // goes to slot 5.
    if (level < 0 || level >= limit + 2)
        level = limit + 1;
    // The cache keeps the size of its first allocation, so the index is also held to that size in
    // case the depth limit has grown since.
    if (level >= s->occluderSlots)
        level = s->occluderSlots - 1;
    return level < 0 ? 0 : level;
}

int32_t shadowRay(ShadowCommon* s, VlShdrContext* sc, int32_t i, const float dir[3], float distance, int32_t depth,
                  int32_t level, float colour[4])
{
    RenderContext* rc = sc->renderContext;
    // Without a cache, *colour* is left as the caller set it and the light counts as unblocked by
    // this call.
    if (!rc || !s->occluders)
        return 0;
    const float* P = sc->positions + 3 * i;
    VlPrim* launcher = sc->hits ? sc->hits[i].prim : nullptr;
    auto query = [&](VlPrim* object, int32_t* hit) {
        VlRay ray{};
        for (int k = 0; k < 3; ++k) {
            ray.origin[k] = P[k];
            ray.dir[k] = dir[k];
        }
        // With no launching primitive to name in the ray, the origin is moved one dir along
        // instead, so that the ray does not start on the surface itself.
        if (!launcher)
            for (int k = 0; k < 3; ++k)
                ray.origin[k] += dir[k];
        ray.depth = depth;
        ray.maxLength = distance;
        ray.launcher = launcher;
        ray.serial = rc->kit ? rc->kit->raySerial++ : 0;
        ray.weight = 1.0f;
        VlPrim* met = nullptr;
        int32_t status = shadowRayTransmit(rc, object, &ray, &met, colour, hit);
        // Every query rewrites the slot, and a miss clears it, so a blocker that no longer blocks
        // is not tried again.
        s->occluders[level] = met;
        return status;
    };
    int32_t hit = 0;
    // Neighbouring points are often blocked by the same object, so the last one is tried alone
    // first. Only a fully opaque hit settles the matter; after a miss or a transparent hit the
    // whole hierarchy is traced.
    if (VlPrim* cached = s->occluders[level]) {
        int32_t status = query(cached, &hit);
        if (status)
            return status;
        if (hit && colour[3] >= 1.0f)
            return 0;
    }
    return query(rc->hierarchy, &hit);
}

// Without a camera the matrix comes from a default one, so the fit functions need no separate case
// for it.
int32_t shadowMainMatrix(const VlCamera* camera, Matrix4f* out)
{
    VlCamera fallback{};
    if (!camera) {
        resetCamera(&fallback);
        identityMatrix(&fallback.own);
        camera = &fallback;
    }
    return cameraViewMatrix(camera, out);
}

// The eight corners of a box bound.
static void boxCorners(const VlBound* b, float out[8][3])
{
    // The bits of c choose the x, y and z side: 0 takes v[3], v[4], v[5], and 7 takes v[0], v[1],
    // v[2].
    for (int c = 0; c < 8; ++c) {
        out[c][0] = (c & 1) ? b->v[0] : b->v[3];
        out[c][1] = (c & 2) ? b->v[1] : b->v[4];
        out[c][2] = (c & 4) ? b->v[2] : b->v[5];
    }
}

int32_t shadowPerspectiveFit(const VlCamera* camera, const VlRenderView* view, const VlBound* scene,
                             const Matrix4f* model, const float eye[3], const float dir[3], const float up[3],
                             float* nearOut, float* farOut)
{
    Matrix4f M, A, LM, W;
    int32_t status = shadowMainMatrix(camera, &M);
    if (status)
        return status;
    // Directions go through the adjunct rather than M, so they stay right when M scales unevenly.
    adjunct(&M, &A);
    float e[3], d[3], u[3];
    xformPoints(&M, eye, e);
    xformNormals(&A, dir, d);
    xformNormals(&A, up, u);
    if ((status = getVMatrix(&LM, e, d, u, 0)))
        return status;
    // LM leads from camera space to the light's space, so W takes a point through M and then LM.
    multMatrix(&M, &LM, &W);
    float farDist = -INFINITY, nearDist = INFINITY;
    float corners[8][3];
    VlCamera fallback{};
    if (!camera) {
        resetCamera(&fallback);
        camera = &fallback;
    }
    // The frustum corners are already in camera space and need only LM. They limit the far side
    // alone; the near side comes from the scene box, since an object outside the view can still
    // cast a shadow into it.
    if (view && viewFrustumCorners(camera, view, corners) == 0)
        for (auto& c : corners) {
            float q[3];
            xformPoints(&LM, c, q);
            if (q[2] > farDist)
                farDist = q[2];
        }
    if (!scene || scene->kind != kBoundBox)
        return kVlUnboundedScene;
    Matrix4f toLight = W;
    if (camera && (camera->flags & kCameraPremultiply) && !(camera->flags & kCameraOwnMatrix))
        multMatrix(&camera->own, &W, &toLight);
    float box[8][3];
    boxCorners(scene, box);
    float boxFar = -INFINITY;
    for (auto& c : box) {
        float m[3], q[3];
        xformPoints(model, c, m);
        xformPoints(&toLight, m, q);
        nearDist = q[2] < nearDist ? q[2] : nearDist;
        boxFar = q[2] > boxFar ? q[2] : boxFar;
    }
    // Without a view volume the box alone gives the far side.
    farDist = farDist == -INFINITY ? boxFar : (boxFar < farDist ? boxFar : farDist);
    // A near side at or below 0 means that the box reaches the light or lies behind it. A far side
    // of 8 then gives 0.08, and one of 200 gives 5.
    if (!(nearDist > 0.0f))
        nearDist = farDist > 0.0f && farDist <= 10.0f ? farDist * 0.01f : 5.0f;
    // Keeps the range from being empty: when everything lies behind the light, near is 5 and far
    // becomes 6.
    if (!(farDist > 0.0f) || farDist < nearDist)
        farDist = nearDist + 1.0f;
    *nearOut = nearDist;
    *farOut = farDist;
    return 0;
}

int32_t shadowOrthoFit(const VlCamera* camera, const VlRenderView* view, const VlBound* scene, const float d[3],
                       const float u[3], float* minT, float* maxT, float* planeSize, float centre[3])
{
    // r is u cross d, the third axis of the light's frame. The projections below need d and u to
    // be unit length and at right angles.
    float r[3] = {u[1] * d[2] - u[2] * d[1], u[2] * d[0] - u[0] * d[2], u[0] * d[1] - u[1] * d[0]};
    Matrix4f M, Mi;
    int32_t status = shadowMainMatrix(camera, &M);
    if (status || (status = invertMatrix3x4(&M, &Mi)))
        return status;
    VlCamera fallback{};
    if (!camera) {
        resetCamera(&fallback);
        camera = &fallback;
    }
    float k[8][3];
    const bool corners = view && viewFrustumCorners(camera, view, k) == 0;
    float ref[3] = {0, 0, 0};
    float t0 = 0, t1 = 0, a0 = 0, a1 = 0, b0 = 0, b1 = 0;
    auto ranges = [&](const float p[3], float* tl, float* th, float* al, float* ah, float* bl, float* bh) {
        float v[3] = {p[0] - ref[0], p[1] - ref[1], p[2] - ref[2]};
        const float t = dotVec3(d, v);
        float w[3] = {v[0] - t * d[0], v[1] - t * d[1], v[2] - t * d[2]};
        const float a = dotVec3(u, w), b = dotVec3(r, w);
        // The else is sound because each low starts no higher than its high, so one value cannot
        // pass both ends.
        if (t < *tl)
            *tl = t;
        else if (t > *th)
            *th = t;
        if (a < *al)
            *al = a;
        else if (a > *ah)
            *ah = a;
        if (b < *bl)
            *bl = b;
        else if (b > *bh)
            *bh = b;
    };
    if (!scene || scene->kind != kBoundBox)
        return kVlUnboundedScene;
    float box[8][3];
    boxCorners(scene, box);
    if (camera->flags & kCameraPremultiply)
        for (auto& c : box)
            xformPoints(&camera->own, c, c);
    if (corners) {
        // Mi takes the corners out of camera space, so that they can be compared with the scene
        // box.
        for (auto& c : k)
            xformPoints(&Mi, c, c);
        ref[0] = (k[0][0] + k[2][0]) / 2, ref[1] = (k[0][1] + k[1][1]) / 2, ref[2] = (k[0][2] + k[4][2]) / 2;
        for (auto& c : k)
            ranges(c, &t0, &t1, &a0, &a1, &b0, &b1);
    } else {
        // A view with no corners: the scene box alone, about its centre.
        for (int i = 0; i < 3; ++i)
            ref[i] = (scene->v[i] + scene->v[i + 3]) / 2;
    }
    float v[3] = {box[0][0] - ref[0], box[0][1] - ref[1], box[0][2] - ref[2]};
    // The box ranges start from its first corner, not from 0, because the reference point may lie
    // outside the box.
    float bt0 = dotVec3(d, v);
    float w0[3] = {v[0] - bt0 * d[0], v[1] - bt0 * d[1], v[2] - bt0 * d[2]};
    float ba0 = dotVec3(u, w0), bb0 = dotVec3(r, w0);
    float bt1 = bt0, ba1 = ba0, bb1 = bb0;
    for (auto& c : box)
        ranges(c, &bt0, &bt1, &ba0, &ba1, &bb0, &bb1);
    if (corners) {
        // Sideways only the overlap of view and box matters. Along d the low end is the overlap
        // too, but the high end is the greater of the two, which keeps blockers beyond the view.
        // View -5 to 5 with box -3 to 20 gives -3 to 20.
        a0 = a0 > ba0 ? a0 : ba0, a1 = a1 < ba1 ? a1 : ba1;
        b0 = b0 > bb0 ? b0 : bb0, b1 = b1 < bb1 ? b1 : bb1;
        t0 = t0 > bt0 ? t0 : bt0;
        t1 = t1 > bt1 ? t1 : bt1;
    } else {
        t0 = bt0, t1 = bt1, a0 = ba0, a1 = ba1, b0 = bb0, b1 = bb1;
    }
    // Each axis in turn moves the reference point to the middle of its range and shifts the range
    // to match. The range -3 to 20 has its middle at 8.5 and becomes -11.5 to 11.5, so minT and
    // maxT are measured from centre.
    const float mb = (b0 + b1) / 2;
    for (int i = 0; i < 3; ++i)
        ref[i] += r[i] * mb;
    b0 -= mb, b1 -= mb;
    const float ma = (a0 + a1) / 2;
    for (int i = 0; i < 3; ++i)
        ref[i] += u[i] * ma;
    a0 -= ma, a1 -= ma;
    const float mt = (t0 + t1) / 2;
    for (int i = 0; i < 3; ++i)
        ref[i] += d[i] * mt;
    t0 -= mt, t1 -= mt;
    // The plane is square, so the larger half side counts: a from -3 to 3 and b from -5 to 5 give
    // a size of 10.
    float half = b1;
    if (-b0 > half)
        half = -b0;
    if (a1 > half)
        half = a1;
    if (-a0 > half)
        half = -a0;
    *planeSize = 2 * half;
    *minT = t0;
    *maxT = t1;
    std::memcpy(centre, ref, sizeof ref);
    return 0;
}

void shadowCamera(VlCamera* out, uint16_t kind, const float eye[3], const float dir[3], const float up[3], float fov,
                  float planeSize, float nearDist, float farDist, const VlCamera* main)
{
    out->kind = kind;
    out->flags = kCameraDirection;
    std::memcpy(out->eye, eye, sizeof out->eye);
    std::memcpy(out->second, dir, sizeof out->second);
    out->further[0] = out->further[1] = 0, out->further[2] = 1;
    std::memcpy(out->up, up, sizeof out->up);
    out->fov = fov;
    out->viewWidth = planeSize;
    out->nearDist = nearDist;
    out->farDist = farDist;
    identityMatrix(&out->own);
    // This is the same condition under which shadowPerspectiveFit applies the main camera's
    // matrix, so the fitted range and the rendered map agree.
    if (main && !(main->flags & kCameraOwnMatrix) && (main->flags & kCameraPremultiply)) {
        out->flags |= kCameraPremultiply;
        out->own = main->own;
    }
}

void shadowView(VlRenderView* out, int32_t width, int32_t height, const VlRenderView* main)
{
    std::memset(out, 0, sizeof *out);
    // Sizes are stored in 16 bits and must not exceed 65535. The pixel size of 1 below matches the
    // view that shadowMapLoad rebuilds.
    out->width = static_cast<uint16_t>(width);
    out->height = static_cast<uint16_t>(height);
    out->pixelWidth = out->pixelHeight = 1.0f;
    out->aaMode = 1;
    out->rtLevel = 1;
    out->spare = main ? main->spare : 0;
}

void shadowName(char* out, const char* name)
{
    if (!out)
        return;
    size_t n = name ? std::strlen(name) : 0;
    // Longer names are cut so that the closing zero fits; out must have room for kShadowNameBytes.
    // A null name gives an empty string.
    if (n > kShadowNameBytes - 1)
        n = kShadowNameBytes - 1;
    if (n)
        std::memcpy(out, name, n);
    out[n] = '\0';
}
