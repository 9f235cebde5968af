// The benchmark scenes and their seeded rays.
#include "bench/kit/grid_scene.h"

#include <cmath>
#include <cstring>
#include <random>

#include "kit/kit_test_support.h"

namespace gridbench {
namespace {

// A sphere of radius 10 on a latitude-longitude net with ripples, so that
// the triangles are neither regular nor all of one size.
VlPrim* bumpySphere(VlContext* ctx, int32_t rings, int32_t* triangles)
{
    // Twice as many sectors as rings makes the angular steps equal: pi / rings down, and 2 pi /
    // sectors around, which is the same.
    const int32_t sectors = 2 * rings;
    // The column at i == sectors repeats the positions of column 0 with vertices of its own, so
    // the index code can use q + 1 without wrapping. With 2 rings: 4 sectors, 15 vertices, 16
    // triangles and 48 indices.
    const int32_t verts = (rings + 1) * (sectors + 1);
    VlMeshDesc d{verts, 2 * rings * sectors, 6, 6 * rings * sectors};
    void* data = nullptr;
    primNewData(ctx, kClassTriMesh, &d, &data);
    auto* m = static_cast<VlMeshData*>(data);
    m->format = kVtxNormal;
    float* v = m->vertices;
    for (int32_t j = 0; j <= rings; ++j)
        for (int32_t i = 0; i <= sectors; ++i) {
            double th = M_PI * j / rings, ph = 2 * M_PI * i / sectors;
            double n[3] = {std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)};
            // The ripple keeps the radius between 9.6 and 10.4. The normal stored beside it is the
            // direction from the centre, without the ripple's slope.
            double rr = kRadius * (1.0 + 0.04 * std::sin(7 * th) * std::cos(5 * ph));
            for (int k = 0; k < 3; ++k)
                v[k] = static_cast<float>(n[k] * rr), v[3 + k] = static_cast<float>(n[k]);
            v += 6;
        }
    int32_t* idx = m->indices;
    for (int32_t j = 0; j < rings; ++j)
        for (int32_t i = 0; i < sectors; ++i) {
            // One row holds sectors + 1 vertices. With 2 rings, cell j = 1, i = 2 has q = 7 and
            // gives the triangles 7, 8, 13 and 7, 13, 12.
            int32_t q = j * (sectors + 1) + i;
            const int32_t t[6] = {q, q + 1, q + sectors + 2, q, q + sectors + 2, q + sectors + 1};
            std::memcpy(idx, t, sizeof t);
            idx += 6;
        }
    VlPrim* p = nullptr;
    primCreate(ctx, &p, data, kClassTriMesh);
    p->flags |= kPrimKitMade;
    *triangles = d.triangleCount;
    return p;
}

void makeRays(Scene* s)
{
    // The seed is fixed, so each scene gets the same incoherent rays and runs can be compared.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    // Draws points in a cube and keeps those in the unit ball, so that no direction is favoured as
    // the cube's corners would be. Points very near the centre are redrawn too, which keeps the
    // division by the length well conditioned.
    auto unit = [&](float* d) {
        float l;
        do {
            for (int k = 0; k < 3; ++k)
                d[k] = u(rng);
            l = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        } while (l < 0.01f || l > 1.0f);
        l = std::sqrt(l);
        for (int k = 0; k < 3; ++k)
            d[k] /= l;
    };
    for (int32_t i = 0; i < kRays; ++i) {
        VlRay ray{};
        float o[3], t[3];
        unit(o);
        unit(t);
        // Origins lie at radius 30 and targets at radius 8, under the ripples' lowest radius of
        // 9.6. The two are thus 22 to 38 apart, and the length divided by below is never zero.
        for (int k = 0; k < 3; ++k)
            ray.origin[k] = 3 * kRadius * o[k], t[k] *= 0.8f * kRadius;
        for (int k = 0; k < 3; ++k)
            ray.dir[k] = t[k] - ray.origin[k];
        float l = std::sqrt(ray.dir[0] * ray.dir[0] + ray.dir[1] * ray.dir[1] + ray.dir[2] * ray.dir[2]);
        for (int k = 0; k < 3; ++k)
            ray.dir[k] /= l;
        ray.weight = 1.0f;
        s->incoherent.push_back(ray);
    }
    // 256 x 256 is 65536, the same count as kRays, so both sets are of one size.
    const int32_t side = 256;
    for (int32_t j = 0; j < side; ++j)
        for (int32_t i = 0; i < side; ++i) {
            VlRay ray{};
            ray.origin[2] = -4 * kRadius;
            // Aims through cell centres of a square at z = 0, slightly wider than the sphere: x
            // runs from about -11.95 at i = 0 to 11.95 at i = 255.
            float x = (i + 0.5f) / side * 2.4f * kRadius - 1.2f * kRadius;
            float y = (j + 0.5f) / side * 2.4f * kRadius - 1.2f * kRadius;
            float d[3] = {x, y, 4 * kRadius};
            float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            for (int k = 0; k < 3; ++k)
                ray.dir[k] = d[k] / l;
            ray.weight = 1.0f;
            s->coherent.push_back(ray);
        }
}

// What the renderer's destroy would release of a render that never ran.
int32_t dropStatePrims(VlRenderer*, VlInstMarker* state, void*)
{
    // The node is unlinked and its primitive read out before the node is freed; the state's
    // reference to the primitive goes last.
    while (VlPrimNode* n = state->prims) {
        state->prims = n->next;
        VlPrim* p = n->prim;
        freePrimListNode(state, n);
        vlRelease(p);
    }
    return 0;
}

}  // namespace

Scene* makeScene(int32_t rings)
{
    auto* s = new Scene;
    createKitContext(&s->ctx);
    s->view = new VlRenderView{};
    s->view->width = 640;
    s->view->height = 480;
    s->view->pixelWidth = s->view->pixelHeight = 1.0f;
    s->view->aaMode = 1;
    s->view->rtLevel = 1;
    s->view->rowBuffer = &s->row;
    renderStart(s->ctx, kRenderScanLine, &s->r, nullptr, s->view, nullptr, nullptr, "flags=16");
    VlInstMarker* state = s->r->currentState;
    identityMatrix(&state->point);
    identityMatrix(&state->normal);
    s->mesh = bumpySphere(s->ctx, rings, &s->triangles);
    // The shader is shared with the renderer, so the mesh is given a reference of its own.
    vlRef(s->r->errorShader);
    s->mesh->surface = s->r->errorShader;
    void* data = nullptr;
    primNewData(s->ctx, kClassSSObject, nullptr, &data);
    primCreate(s->ctx, &s->ss, data, kClassSSObject);
    s->ss->flags |= kPrimKitMade;
    s->ss->cls->addChild(s->ss, s->mesh, nullptr);
    instAddPrim(s->r, state, s->ss, nullptr);
    VlXformPair x;
    instXformPair(s->ss, &x);
    primPrepare(s->r, s->ss, &x);
    makeRays(s);
    return s;
}

void destroyScene(Scene* s)
{
    ourTraverse(s->r, s->r->rootState, dropStatePrims, nullptr);
    // makeScene took no reference to the renderer, so one is taken here for the release to drop.
    // The context, the view and the row pointer inside the scene outlive the renderer.
    vlRef(s->r);
    vlRelease(s->r);
    destroyKitContext(s->ctx);
    delete s->view;
    delete s;
}

bool traceOne(Scene* s, VlRay ray, VlHit* out, int32_t kind)
{
    // The ray is a copy, so the stored sets stay as they were and a ray traced again gets a new
    // serial.
    ray.serial = s->ctx->raySerial++;
    VlHit* hit = nullptr;
    int32_t f = 0;
    s->ss->cls->intersect(&s->r->rc, s->ss, 0, &ray, 1.0f, 0.0f, kind, &hit, &f);
    if (f != 1)
        return false;
    // The hit is copied out before its item goes back to the context; a caller that only wants the
    // answer passes null.
    if (out != nullptr)
        *out = *hit;
    freeContextItem40(s->ctx, hit);
    return true;
}

}  // namespace gridbench
