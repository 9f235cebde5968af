// The triangle mesh: creation and its checks, bounds and sub-elements,
// preparation, the ray test, the surface values at a hit and expansion into
// polygons.
#include <gtest/gtest.h>

#include <cmath>

#include "composite_support.h"
#include "kit/core/prims/polygon.h"
#include "kit/core/render/vertex.h"
#include "kit/procs/proc.h"
#include "kit/procs/shading_context.h"

namespace {

using namespace comptest;

// The square |x|, |y| <= 1 at depth z as two triangles (0 1 2) and (0 2 3).
const std::vector<float> kSquare = {-1, -1, 5, -1, 1, 5, 1, 1, 5, 1, -1, 5};
// Two index triples. Counted from 0, corners 0 and 2 are shared, so the common edge is the
// diagonal from (-1, -1) to (1, 1); points with y > x lie in the first triangle and points with y
// < x in the second.
const std::vector<int32_t> kSquareTris = {0, 1, 2, 0, 2, 3};

// Adds typed views of a primitive's two untyped blocks: the mesh data it was created from and the
// record that preparation makes.
class KitTriMesh : public KitComposite {
protected:
    // Null until a prepare succeeds, so check the result before reading through it.
    VlMeshRender* render(VlPrim* p) { return static_cast<VlMeshRender*>(p->renderData); }
    VlMeshData* data(VlPrim* p) { return static_cast<VlMeshData*>(p->data); }
};

TEST_F(KitTriMesh, CreationRefusesTooFewIndicesOrVertices)
{
    // Starts non-null so that the null check below proves a refused creation clears the output
    // pointer.
    void* data = reinterpret_cast<void*>(1);
    VlMeshDesc fewIndices{4, 2, 6, 5};  // two triangles need six indices
    EXPECT_EQ(primNewData(ctx, kClassTriMesh, &fewIndices, &data), kVlBadPolygon);
    EXPECT_EQ(data, nullptr);
    VlMeshDesc fewVertices{5, 2, 6, 0};  // unindexed: three vertices per triangle
    EXPECT_EQ(primNewData(ctx, kClassTriMesh, &fewVertices, &data), kVlBadPolygon);
    VlMeshDesc thin{3, 1, 2, 0};  // no room for a position
    EXPECT_EQ(primNewData(ctx, kClassTriMesh, &thin, &data), kVlBadPolygon);
    VlMeshDesc unindexed{6, 2, 6, 0};
    ASSERT_EQ(primNewData(ctx, kClassTriMesh, &unindexed, &data), 0);
    EXPECT_EQ(static_cast<VlMeshData*>(data)->indices, nullptr);
    // No primitive was made around this data, so the test hands it back to the class itself.
    classFreeData(ctx, kClassTriMesh, data);
}

TEST_F(KitTriMesh, BoundAndTrianglesAsSubElements)
{
    VlPrim* m = mesh(withNormals(kSquare), 6, kSquareTris);
    VlBound b;
    ASSERT_EQ(m->cls->geometry(m, kBoundBestKind, &b), 0);
    EXPECT_EQ(b.kind, kBoundBox);
    // Smallest x, y, z first, then the largest; the box is flat because the whole square lies at z
    // = 5.
    const float box[6] = {-1, -1, 5, 1, 1, 5};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(b.v[i], box[i]) << i;
    // A known kind that a mesh does not provide and an unknown selector get different answers.
    EXPECT_EQ(m->cls->geometry(m, kBoundSphere, &b), kBoundNotAvailable);
    EXPECT_EQ(m->cls->geometry(m, 7, &b), kVlBadSelector);

    int32_t index = -1, next = -1;
    ASSERT_EQ(m->cls->firstSub(m, &index), 0);
    EXPECT_EQ(index, 0);
    // The call takes the index of the wanted triangle, fills in that triangle's bound and writes
    // the index of the one after it. Sub-element indices start at 0, unlike the triangle number in
    // a hit, which starts at 1.
    ASSERT_EQ(m->cls->nextSub(m, 1, &next, &b), 0);
    EXPECT_EQ(next, 2);
    // Corners 0 and 2 are opposite corners of the square, so this one triangle already has the box
    // of the whole mesh.
    const float second[6] = {-1, -1, 5, 1, 1, 5};  // corners 0, 2, 3
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(b.v[i], second[i]) << i;
    ASSERT_EQ(m->cls->nextSub(m, 0, &next, &b), 0);
    EXPECT_EQ(b.v[3], -1.0f + 2.0f);  // corners 0, 1, 2 reach x = 1 through corner 2
    EXPECT_EQ(b.v[1], -1.0f);
    // Index 2 is one past the last triangle: 1 means the walk is over, not that it failed.
    EXPECT_EQ(m->cls->nextSub(m, 2, &next, &b), 1);

    // One vertex, or none, gives no bound rather than a box read past the array.
    VlPrim* one = mesh({0, 0, 0, 0, 0, -1}, 6, {}, kVtxNormal, 0);
    EXPECT_EQ(one->cls->geometry(one, kBoundBox, &b), 1);
}

TEST_F(KitTriMesh, IndicesAreCheckedAgainstTheVertexCount)
{
    start();
    // The last index is 4, but the four vertices are numbered 0 to 3.
    VlPrim* m = mesh(withNormals(kSquare), 6, {0, 1, 2, 0, 2, 4});
    own(m);
    surface(m, 0);
    VlBound b;
    int32_t next;
    // Only the triangle asked for is checked here: number 1 uses the bad index and fails, while
    // number 0 still gives its bound. Preparation refuses the mesh as a whole.
    EXPECT_EQ(m->cls->nextSub(m, 1, &next, &b), kVlBadPolygon);
    EXPECT_EQ(m->cls->nextSub(m, 0, &next, &b), 0);
    EXPECT_EQ(prepare(m), kVlBadPolygon);
    EXPECT_EQ(m->renderData, nullptr);
    // Slot 5 is the third corner of the second triangle. A negative index must be refused as well
    // as one that is too large.
    data(m)->indices[5] = -1;
    EXPECT_EQ(prepare(m), kVlBadPolygon);
    data(m)->indices[5] = 3;
    // Succeeds because the refused attempts left no render data behind; a mesh that has some
    // answers kVlAlreadyPrepared.
    EXPECT_EQ(prepare(m), 0);
}

TEST_F(KitTriMesh, PrepareRefusesWhatItCannotUse)
{
    start();
    VlPrim* bare = mesh(kSquare, 3, kSquareTris, 0);
    own(bare);
    surface(bare, 0);
    // The surface asks for no variables at all, yet a mesh whose vertices have no normals is still
    // refused.
    EXPECT_EQ(prepare(bare), kVlMeshNoNormals);
    // The format announces normals and texture coordinates: 8 floats, given 6.
    VlPrim* thin = mesh(withNormals(kSquare), 6, kSquareTris, kVtxNormal | kVtxTexture);
    own(thin);
    surface(thin, 0);
    EXPECT_EQ(prepare(thin), kVlBadPolygon);
}

TEST_F(KitTriMesh, PrepareCarriesVerticesIntoCameraSpace)
{
    start();
    VlPrim* m = mesh(withNormals(kSquare), 6, kSquareTris);
    own(m);
    surface(m, kMaskNormals);
    Matrix4f move;
    identityMatrix(&move);
    move.m[12] = 2.0f;  // x + 2
    VlXformPair t = pairOf(move);
    ASSERT_EQ(prepare(m, &t), 0);
    VlMeshRender* rd = render(m);
    ASSERT_NE(rd, nullptr);
    // Three floats of position and three of normal; the prepared normal therefore starts at offset
    // 3.
    EXPECT_EQ(rd->floats, 6);
    EXPECT_EQ(rd->mask & kMaskNormals, kMaskNormals);
    EXPECT_EQ(rd->prepared[0], 1.0f);  // -1 + 2
    EXPECT_EQ(rd->prepared[2], 5.0f);
    EXPECT_EQ(rd->prepared[5], -1.0f);  // the normal, unchanged by a translation
    // The first render data is still attached, so a second prepare is refused.
    EXPECT_EQ(prepare(m), kVlAlreadyPrepared);
}

TEST_F(KitTriMesh, BumpBasisFromTextureCoordinates)
{
    start();
    // u along x, v along y, normal -z: the basis is N x x = -y and N x y = x.
    const std::vector<float> v = {0, 0, 5, 0, 0, -1, 0, 0, 1, 0, 5, 0, 0, -1, 1, 0, 0, 1, 5, 0, 0, -1, 0, 1};
    VlPrim* m = mesh(v, 8, {}, kVtxNormal | kVtxTexture);
    own(m);
    surface(m, kMaskNormals | kMaskTexture | kMaskBumpBasis);
    ASSERT_EQ(prepare(m), 0);
    VlMeshRender* rd = render(m);
    // 3 position + 3 normal + 2 texture + 6 basis floats = 14, which is also the step from one
    // prepared vertex to the next.
    ASSERT_EQ(rd->floats, 14);
    // Looked up with the prepared record's own mask: the basis follows position, normal and
    // texture, 3 + 3 + 2 = 8.
    const int32_t off = getVarOffset(rd->mask, kMaskBumpBasis);
    ASSERT_EQ(off, 8);
    const float expect[6] = {0, -1, 0, 1, 0, 0};
    // All three corners get the same basis, since the triangle is flat and its texture coordinates
    // vary linearly.
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(rd->prepared[k * 14 + off + i], expect[i], 1e-6) << k << " " << i;
}

TEST_F(KitTriMesh, RayTestFindsTheTriangleAndItsWeights)
{
    start();
    VlPrim* m = mesh(withNormals(kSquare), 6, kSquareTris);
    own(m);
    surface(m, 0);
    const float o[3] = {0.5f, -0.5f, 0}, d[3] = {0, 0, 1};
    VlHit h;
    int32_t status = 0;
    // Before preparation the ray test answers no hit and reports the reason through the status.
    EXPECT_EQ(hits(m, makeRay(o, d, 1), 0, &h, &status), 0);
    EXPECT_EQ(status, 1);
    ASSERT_EQ(prepare(m), 0);
    ASSERT_EQ(hits(m, makeRay(o, d, 9), 0, &h), 1);
    EXPECT_FLOAT_EQ(h.t, 5.0f);
    EXPECT_EQ(h.prim, m);
    // The hit's triangle number starts at 1; the 0 passed to the ray test asks for all triangles.
    EXPECT_EQ(h.value, 2);  // the second triangle, corners (-1, -1), (1, 1), (1, -1)
    // (1.5, 0.5) from the first corner = 0.25 x (2, 2) + 0.5 x (2, 0).
    EXPECT_FLOAT_EQ(h.alpha, 0.25f);
    EXPECT_FLOAT_EQ(h.beta, 0.5f);
    EXPECT_EQ(h.serial, 9u);
    EXPECT_FLOAT_EQ(h.point[0], 0.5f);
    EXPECT_FLOAT_EQ(h.point[2], 5.0f);
    // Outside the square, parallel to it, or nearer than scale x 0.00025.
    const float out[3] = {1.5f, 0, 0}, side[3] = {1, 0, 0};
    EXPECT_EQ(hits(m, makeRay(out, d, 10)), 0);
    EXPECT_EQ(hits(m, makeRay(o, side, 11)), 0);
    // The scale is about 20020, which puts the near limit at 5.005, just beyond the hit at 5. The
    // next line uses about 19980, a limit of 4.995, and the same hit counts.
    EXPECT_EQ(hits(m, makeRay(o, d, 12), 0, nullptr, nullptr, kRayReflect, 5.0f / 0.00025f * 1.001f), 0);
    EXPECT_EQ(hits(m, makeRay(o, d, 13), 0, nullptr, nullptr, kRayReflect, 5.0f / 0.00025f * 0.999f), 1);
}

TEST_F(KitTriMesh, TriangleNumberSelectsOneTriangle)
{
    start();
    // Three triangles over the same spot at depths 5, 6 and 7.
    std::vector<float> v;
    // Each triangle gets its own three vertices, so the mesh needs no indices; (0, 0) is inside
    // all three.
    for (float z : {5.0f, 6.0f, 7.0f}) {
        auto t = withNormals({-1, -1, z, -1, 1, z, 1, 0, z});
        v.insert(v.end(), t.begin(), t.end());
    }
    VlPrim* m = mesh(v, 6, {});
    own(m);
    surface(m, 0);
    ASSERT_EQ(prepare(m), 0);
    const float o[3] = {0, 0, 0}, d[3] = {0, 0, 1};
    VlHit h;
    ASSERT_EQ(hits(m, makeRay(o, d, 1), 0, &h), 1);
    EXPECT_FLOAT_EQ(h.t, 5.0f);
    // Number 3 is the triangle at depth 7, found although two nearer ones lie in front of it.
    ASSERT_EQ(hits(m, makeRay(o, d, 2), 3, &h), 1);
    EXPECT_FLOAT_EQ(h.t, 7.0f);
    EXPECT_EQ(h.value, 3);
    ASSERT_EQ(hits(m, makeRay(o, d, 3), 2, &h), 1);
    EXPECT_FLOAT_EQ(h.t, 6.0f);
    // A number beyond the last triangle is a plain miss.
    EXPECT_EQ(hits(m, makeRay(o, d, 4), 4), 0);
}

TEST_F(KitTriMesh, DegenerateTriangleIsNeverHit)
{
    start();
    // (0 0 3) has two equal corners; its neighbours cover the square.
    VlPrim* m = mesh(withNormals(kSquare), 6, {0, 1, 2, 0, 0, 3, 0, 2, 3});
    own(m);
    surface(m, 0);
    ASSERT_EQ(prepare(m), 0);
    const float d[3] = {0, 0, 1};
    // The first spot is in triangle 1 and the rest are in triangle 3. The last two lie 0.1 from
    // the edge y = -1, the line onto which the degenerate triangle collapses.
    const float spots[4][3] = {{-0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {0.9f, -0.9f, 0}, {-0.2f, -0.9f, 0}};
    for (const auto& o : spots) {
        VlHit h;
        ASSERT_EQ(hits(m, makeRay(o, d, nextSerial()), 0, &h), 1);
        EXPECT_NE(h.value, 2);
        // Also asks for the degenerate triangle by number, so that a neighbour's hit cannot hide a
        // wrong answer.
        EXPECT_EQ(hits(m, makeRay(o, d, nextSerial()), 2), 0);
    }
    // Degenerate triangles are passed over without a report.
    EXPECT_EQ(gReports, 0);
}

TEST_F(KitTriMesh, SurfaceValuesFaceTheRay)
{
    start();
    // Normals (0, 0, -1); u, v = (x, y) at each corner.
    std::vector<float> v;
    for (size_t i = 0; i < kSquare.size(); i += 3)
        v.insert(v.end(), {kSquare[i], kSquare[i + 1], kSquare[i + 2], 0, 0, -1, kSquare[i], kSquare[i + 1]});
    VlPrim* m = mesh(v, 8, kSquareTris, kVtxNormal | kVtxTexture);
    own(m);
    surface(m, kMaskNormals | kMaskTexture | kMaskFacing | kMaskReflections | kMaskFlagBytes);
    ASSERT_EQ(prepare(m), 0);
    ASSERT_EQ(selectSContextPool(r, 0), 0);
    VlShdrContext* sc = newSContext(r);
    ASSERT_NE(sc, nullptr);

    const float o[3] = {0.5f, -0.25f, 0}, d[3] = {0, 0, 1};
    VlRay ray = makeRay(o, d, nextSerial());
    VlHit h;
    ASSERT_EQ(hits(m, ray, 0, &h), 1);
    // Needs the hit filled in by the ray test just before, together with the same ray.
    ASSERT_EQ(m->cls->surface(m, &h, &ray, sc), 0);
    EXPECT_FLOAT_EQ(sc->normals[2], -1.0f);
    // The corners carry u = x and v = y, so interpolation must give back the hit position (0.5,
    // -0.25).
    EXPECT_NEAR(sc->uv[0], 0.5f, 1e-6);
    EXPECT_NEAR(sc->uv[1], -0.25f, 1e-6);
    EXPECT_NEAR(sc->uv2[0], 0.5f, 1e-6);
    // N and the direction back to the eye are both (0, 0, -1), so the cosine is 1 and the
    // reflection 2dN - V is (0, 0, -1).
    EXPECT_FLOAT_EQ(sc->facing[0], 1.0f);
    EXPECT_FLOAT_EQ(sc->reflections[2], -1.0f);  // straight back
    EXPECT_EQ(sc->flags[0], 0);
    EXPECT_FLOAT_EQ(sc->positions[2], 5.0f);

    // From behind: the normal turns toward the ray and the back side is noted.
    const float ob[3] = {0.5f, -0.25f, 10}, db[3] = {0, 0, -1};
    ray = makeRay(ob, db, nextSerial());
    ASSERT_EQ(hits(m, ray, 0, &h), 1);
    ASSERT_EQ(m->cls->surface(m, &h, &ray, sc), 0);
    EXPECT_FLOAT_EQ(sc->normals[2], 1.0f);
    EXPECT_EQ(sc->flags[0], 1);
    freeSContext(r, sc);
}

TEST_F(KitTriMesh, ExpandsIntoThreeVertexPolygons)
{
    start();
    // Catches the polygons in gAdded, where the test can inspect them.
    r->addPrim = recordAdd;
    std::vector<float> v;
    // Twelve unindexed vertices make four triangles. Vertex i has x = i, so a polygon's x values
    // tell which vertices it was given.
    for (int i = 0; i < 12; ++i)
        v.insert(v.end(), {float(i), float(i % 3), 5.0f + i, 0, 0, -1});
    VlPrim* m = mesh(v, 6, {});
    data(m)->attrIndex = 7;
    m->tag = 42;
    ASSERT_EQ(m->cls->expand(r, m), 0);
    ASSERT_EQ(gAdded.size(), 4u);
    for (size_t t = 0; t < 4; ++t) {
        VlPrim* p = gAdded[t].prim;
        EXPECT_EQ(p->cls->id, kClassPolygon);
        EXPECT_EQ(p->tag, 42);
        EXPECT_NE(p->flags & kPrimKitMade, 0u);
        auto* pd = static_cast<VlPolyData*>(p->data);
        EXPECT_EQ(pd->count, 3);
        EXPECT_EQ(pd->attribute, 7);
        EXPECT_EQ(pd->floatsPerVertex, 6);
        EXPECT_EQ(pd->format, kVtxNormal);
        // Polygon t takes vertices 3t to 3t + 2; for t = 2 the x values are 6, 7 and 8.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(pd->vertices[k * 6], float(3 * t + k));
    }
    // Empties the list, so the count of 4 below belongs to the second expansion alone.
    releaseAdded();

    // From prepared vertices the reflection vector and cosine are dropped.
    own(m);
    surface(m, kMaskNormals | kMaskReflections | kMaskFacing);
    ASSERT_EQ(prepare(m), 0);
    // 3 position + 3 normal + 3 reflection + 1 cosine.
    ASSERT_EQ(render(m)->floats, 10);
    ASSERT_EQ(m->cls->expand(r, m), 0);
    ASSERT_EQ(gAdded.size(), 4u);
    auto* pd = static_cast<VlPolyData*>(gAdded[1].prim->data);
    EXPECT_EQ(pd->floatsPerVertex, 6);
    EXPECT_EQ(pd->format, kVtxNormal);
    // The second polygon starts at vertex 3. Vertex 4 must follow at float 6, which shows that the
    // vertices were repacked from a step of 10 to a step of 6.
    EXPECT_EQ(pd->vertices[0], 3.0f);
    EXPECT_EQ(pd->vertices[5], -1.0f);
    EXPECT_EQ(pd->vertices[6], 4.0f);
}

TEST_F(KitTriMesh, HighestRowOfItsVertices)
{
    start();
    // With 1 added to y, the vertices have y / z of 2/10, 6/10 and 4/20, so the second one
    // decides.
    VlPrim* m = mesh(withNormals({0, 1, 10, 0, 5, 10, 2, 3, 20}), 6, {});
    Matrix4f move;
    identityMatrix(&move);
    move.m[13] = 1.0f;  // y + 1
    VlXformPair t = pairOf(move);
    float y = -1;
    // The mesh has not been prepared: the transform passed in is applied to the input vertices.
    ASSERT_EQ(m->cls->maxY(m, r->rc.viewBox, &t, &y), 0);
    // The perspective divide: y x scale / z + centre, largest for (0, 6, 10).
    const VlViewBox* vb = r->rc.viewBox;
    EXPECT_FLOAT_EQ(y, 6.0f * vb->scaleY / 10.0f + vb->centreY);
}

TEST_F(KitTriMesh, ExpandFailureIsReturned)
{
    start();
    r->addPrim = recordAdd;
    gAddAnswer = 55;
    VlPrim* m = mesh(withNormals(kSquare), 6, kSquareTris);
    EXPECT_EQ(m->cls->expand(r, m), 55);
    // The square has two triangles, but the first refusal ends the expansion, so the second is
    // never offered.
    EXPECT_EQ(gAdded.size(), 1u);
}

}  // namespace
