// What the tests of the composite classes, the triangle mesh, the grid and
// the SS object share: meshes made from vertex and index lists, rays, and an
// add method that records what a renderer is handed.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "geometry_support.h"
#include "kit/core/prims/instance.h"
#include "kit/core/prims/ray.h"
#include "kit/core/prims/tri_mesh.h"
#include "kit/core/render/vertex.h"
#include "kit/tables/context.h"

namespace comptest {

using namespace geomtest;

// What the recording add method was handed.
struct Added {
    VlPrim* prim;
    bool hasBox;
    float box[6];
    uint32_t flags;
};
inline std::vector<Added> gAdded;
inline int32_t gAddAnswer = 0;

// Records the primitive, holds it (the test releases it) and answers gAddAnswer.
inline int32_t recordAdd(VlRenderer*, VlPrim* prim, const float* box)
{
    Added a{prim, box != nullptr, {}, prim->flags};
    if (box != nullptr)
        std::memcpy(a.box, box, sizeof a.box);
    gAdded.push_back(a);
    vlRef(prim);
    return gAddAnswer;
}
inline void releaseAdded()
{
    for (Added& a : gAdded)
        vlRelease(a.prim);
    gAdded.clear();
}

// A kit-made primitive of the class with fresh class data; whoever it is
// handed to holds it.
inline VlPrim* kitPrim(VlContext* ctx, int32_t classId, void* argument = nullptr)
{
    void* data = nullptr;
    EXPECT_EQ(primNewData(ctx, classId, argument, &data), 0);
    VlPrim* p = nullptr;
    EXPECT_EQ(primCreate(ctx, &p, data, classId), 0);
    if (p != nullptr)
        p->flags |= kPrimKitMade;
    return p;
}

// Releases the primitives a state holds, as a renderer does before it lets
// its states go (each primitive holds its owner).
inline void dropStatePrims(VlInstMarker* s)
{
    VlPrimNode* n = s->prims;
    s->prims = nullptr;
    while (n != nullptr) {
        VlPrimNode* next = n->next;
        vlRelease(n->prim);
        freePrimListNode(s, n);
        n = next;
    }
}

inline VlRay makeRay(const float o[3], const float d[3], uint32_t serial)
{
    VlRay ray{};
    for (int i = 0; i < 3; ++i)
        ray.origin[i] = o[i], ray.dir[i] = d[i];
    ray.serial = serial;
    ray.weight = 1.0f;
    return ray;
}

class KitComposite : public KitGeometry {
protected:
    void SetUp() override
    {
        KitGeometry::SetUp();
        gAdded.clear();
        gAddAnswer = 0;
    }
    void TearDown() override
    {
        releaseAdded();
        KitGeometry::TearDown();
    }

    // A kit-made mesh of the vertices (floats per vertex each) and indices
    // (none: the vertices in threes); the fixture releases it.
    VlPrim* mesh(const std::vector<float>& v, int32_t floats, const std::vector<int32_t>& indices,
                 uint16_t format = kVtxNormal, int32_t triangles = -1)
    {
        VlMeshDesc d{static_cast<int32_t>(v.size()) / floats,
                     triangles >= 0 ? triangles
                                    : static_cast<int32_t>(indices.empty() ? v.size() / floats : indices.size()) / 3,
                     floats,
                     static_cast<int32_t>(indices.size())};
        void* data = nullptr;
        EXPECT_EQ(primNewData(ctx, kClassTriMesh, &d, &data), 0);
        if (data == nullptr)
            return nullptr;
        auto* m = static_cast<VlMeshData*>(data);
        std::memcpy(m->vertices, v.data(), v.size() * sizeof(float));
        if (!indices.empty())
            std::memcpy(m->indices, indices.data(), indices.size() * sizeof(int32_t));
        m->format = format;
        VlPrim* p;
        EXPECT_EQ(primCreate(ctx, &p, data, kClassTriMesh), 0);
        p->flags |= kPrimKitMade;
        prims.push_back(p);
        return p;
    }

    // The primitive owned by the renderer's current state.
    void own(VlPrim* p)
    {
        vlRef(r->currentState);
        p->owner = r->currentState;
    }

    int32_t prepare(VlPrim* p, const VlXformPair* t = nullptr)
    {
        VlXformPair id = identityPair();
        return primPrepare(r, p, t != nullptr ? t : &id);
    }

    // Intersects through the class slot and frees the hit; answers found.
    int32_t hits(VlPrim* p, VlRay ray, intptr_t value = 0, VlHit* copy = nullptr, int32_t* status = nullptr,
                 int32_t kind = kRayReflect, float scale = 1.0f)
    {
        VlHit* hit = nullptr;
        int32_t found = -1;
        int32_t s = p->cls->intersect(&r->rc, p, value, &ray, scale, 0.0f, kind, &hit, &found);
        if (status != nullptr)
            *status = s;
        if (found == 1) {
            if (copy != nullptr)
                *copy = *hit;
            freeContextItem40(ctx, hit);
        }
        return found;
    }

    uint32_t nextSerial() { return ctx->raySerial++; }

    // Takes a primitive off the fixture's list: whoever it is handed to holds it.
    VlPrim* loose(VlPrim* p)
    {
        for (size_t i = 0; i < prims.size(); ++i)
            if (prims[i] == p) {
                prims.erase(prims.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        return p;
    }
};

// Normal (0, 0, -1) vertices: position then normal.
inline std::vector<float> withNormals(const std::vector<float>& positions)
{
    std::vector<float> v;
    for (size_t i = 0; i + 2 < positions.size(); i += 3) {
        v.insert(v.end(), {positions[i], positions[i + 1], positions[i + 2], 0.0f, 0.0f, -1.0f});
    }
    return v;
}

}  // namespace comptest
