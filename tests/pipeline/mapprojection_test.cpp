// Mapping projection: texture coordinates of projected points, the seam
// fix, placements composed, the projector's point transform, and one plane
// of the polygon clip. Expected values come from the formulas with the
// points chosen at known angles.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "drawingdata/material.h"
#include "pipeline/mapprojection.h"
#include "pipeline/polyclip.h"
#include "ui/materials/mapcoords.h"

namespace {

constexpr double pi = 3.14159265358979323846;

// A point at angle a (fraction of a turn) around map z, as the projections
// measure it: u = 0 on +y, growing towards -x.
void aroundAxis(double fraction, double radius, double z, double* p)
{
    const double a = fraction * 2 * pi;
    p[0] = -radius * std::sin(a);
    p[1] = radius * std::cos(a);
    p[2] = z;
}

TEST(Projection, CylinderAcrossTheSeamStaysContinuous)
{
    double points[6];
    aroundAxis(0.98, 2.0, 0.25, points);
    aroundAxis(0.02, 2.0, 0.75, points + 3);
    float uv[4];
    const Placement none{};
    EXPECT_EQ(projectFacetUVs(projectionCylindrical, points, uv, 0, 0, 0, 2, nullptr, nullptr, &none), 1);
    EXPECT_NEAR(uv[0], 0.98, 1e-6);
    EXPECT_NEAR(uv[2], 1.02, 1e-6);
    EXPECT_NEAR(uv[1], 0.25, 1e-6);
    EXPECT_NEAR(uv[3], 0.75, 1e-6);
    // Away from the seam nothing changes.
    aroundAxis(0.25, 1.0, 0.0, points);
    aroundAxis(0.5, 1.0, 0.0, points + 3);
    EXPECT_EQ(projectFacetUVs(projectionCylindrical, points, uv, 0, 0, 0, 2, nullptr, nullptr, &none), 0);
    EXPECT_NEAR(uv[0], 0.25, 1e-6);
    EXPECT_NEAR(uv[2], 0.5, 1e-6);
}

TEST(Projection, SpherePolesAndAxis)
{
    // On the axis u is 0; the centre gives v 0; v runs from the lower pole.
    // One point at a time: the seam fix compares the points of a facet.
    const double points[] = {0, 0, 5, 0, 0, 0, 0, 0, -3, 1, 0, 0};
    float uv[8];
    const Placement none{};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(projectFacetUVs(projectionSpherical, points + 3 * i, uv + 2 * i, 0, 0, 0, 1, nullptr, nullptr, &none), 0);
    EXPECT_FLOAT_EQ(uv[0], 0.0f);
    EXPECT_FLOAT_EQ(uv[1], 1.0f);  // upper pole
    EXPECT_FLOAT_EQ(uv[3], 0.0f);  // centre
    EXPECT_FLOAT_EQ(uv[5], 0.0f);  // lower pole
    EXPECT_NEAR(uv[7], 0.5, 1e-7);  // equator
    EXPECT_NEAR(uv[6], 0.75, 1e-7);  // +x is three quarters round from +y
    EXPECT_DOUBLE_EQ(polarFraction(0, 0, 0), 0.0);
    EXPECT_DOUBLE_EQ(angleDegrees(0, 0), 0.0);
    EXPECT_NEAR(angleDegrees(-1, 0), 270.0, 1e-12);
    EXPECT_NEAR(angleFraction(1, 1), 0.125, 1e-15);
}

TEST(Projection, AnglesNearZeroAndTheFullTurn)
{
    struct Case {
        const char* what;
        double a, b, degrees;
    } cases[] = {
        {"both below 1e-15 is no direction", 5e-16, -5e-16, 0.0},
        {"one of them at 2e-15 is a direction", 2e-15, 0.0, 90.0},
        {"a negative angle is taken round", -1.0, 1.0, 315.0},
        {"half a turn", 0.0, -1.0, 180.0},
        // atan2 gives -1e-300 here: taken round it is 360, which is 0.
        {"just short of a full turn", -1e-300, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(angleDegrees(c.a, c.b), c.degrees, 1e-12);
        EXPECT_NEAR(angleFraction(c.a, c.b), c.degrees / 360.0, 1e-15);
    }
}

TEST(Projection, PolarFractionIsTheAngleFromTheLowerPole)
{
    const double root3 = std::sqrt(3.0);
    EXPECT_NEAR(polarFraction(0, 1, 1), 0.25, 1e-15);  // acos(1/sqrt 2) / pi
    EXPECT_NEAR(polarFraction(1, 0, -root3), 5.0 / 6.0, 1e-15);  // acos(-sqrt 3 / 2) / pi
    EXPECT_NEAR(polarFraction(2e-15, 0, 0), 0.5, 1e-15);
    EXPECT_EQ(polarFraction(5e-16, 0, 0), 0.0);

    // Three map points a quarter turn round, towards -x, at 45, 135 and 30
    // degrees from the lower pole; the cylinder takes z as it is.
    const double points[9] = {-1, 0, -1, -1, 0, 1, -2, 0, -2 * root3};
    const double sphereV[3] = {0.25, 0.75, 1.0 / 6.0};
    float out[6];
    EXPECT_EQ(projectCoordinates(projectionSpherical, points, out), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(out[2 * i], 0.25, 1e-7) << i;
        EXPECT_NEAR(out[2 * i + 1], sphereV[i], 1e-7) << i;
    }
    EXPECT_EQ(projectCoordinates(projectionCylindrical, points, out), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(out[2 * i], 0.25, 1e-7) << i;
        EXPECT_FLOAT_EQ(out[2 * i + 1], float(points[3 * i + 2])) << i;
    }
}

TEST(Projection, PlanarPairsAndTheActiveMap)
{
    const double p[] = {1.5, -2.0, 4.0};
    float uv[2];
    const Placement none{};
    struct Axis {
        int axis, byAxis;
        float u, v;
    } axes[] = {{0, 1, -2.0f, 4.0f}, {1, 1, 1.5f, 4.0f}, {2, 1, 1.5f, -2.0f}, {0, 0, 1.5f, -2.0f}};
    for (const Axis& a : axes) {
        EXPECT_EQ(projectFacetUVs(1, p, uv, a.axis, a.byAxis, 0, 1, nullptr, nullptr, &none), 0);
        EXPECT_FLOAT_EQ(uv[0], a.u);
        EXPECT_FLOAT_EQ(uv[1], a.v);
    }
    // Another axis leaves the pair as it was.
    uv[0] = uv[1] = 7.0f;
    projectFacetUVs(1, p, uv, 5, 1, 0, 1, nullptr, nullptr, &none);
    EXPECT_FLOAT_EQ(uv[0], 7.0f);

    // u = (a x tile - offset) / P0 - P1, turned by P6 first.
    const float offsets[2] = {0.5f, 0.25f}, tiles[2] = {2.0f, 3.0f};
    Placement params{4.0f, 0.125f, 1, 0.5f, -1.0f, 1, 0.0f, 0};
    projectFacetUVs(1, p, uv, 0, 0, 1, 1, offsets, tiles, &params);
    EXPECT_FLOAT_EQ(uv[0], float((1.5 * 2.0 - 0.5) / 4.0 - 0.125));
    EXPECT_FLOAT_EQ(uv[1], float((-2.0 * 3.0 - 0.25) / 0.5 + 1.0));
    params.rotation = float(pi / 2);
    projectFacetUVs(1, p, uv, 0, 0, 1, 1, offsets, tiles, &params);
    const double c = std::cos(double(params.rotation)), s = std::sin(double(params.rotation));
    EXPECT_NEAR(uv[0], ((c * 1.5 - s * -2.0) * 2.0 - 0.5) / 4.0 - 0.125, 1e-5);
    EXPECT_NEAR(uv[1], ((s * 1.5 + c * -2.0) * 3.0 - 0.25) / 0.5 + 1.0, 1e-5);
    // A scale of 0 counts as 1.
    params = Placement{0.0f, 0.0f, 1, 0.0f, 0.0f, 1, 0.0f, 0};
    projectFacetUVs(1, p, uv, 0, 0, 1, 1, offsets, tiles, &params);
    EXPECT_FLOAT_EQ(uv[0], 1.5f * 2.0f - 0.5f);
    EXPECT_TRUE(std::isfinite(uv[1]));
}

TEST(Projection, SeamFix)
{
    struct Case {
        std::vector<float> u;
        std::vector<float> want;
        int changed;
    } cases[] = {
        {{0.95f, 0.05f, 0.10f}, {0.95f, 1.05f, 1.10f}, 1},
        {{0.2f, 0.7f}, {0.2f, 0.7f}, 0},
        {{0.98f, 0.02f}, {0.98f, 1.02f}, 1},
        {{}, {}, 0},
    };
    for (const Case& c : cases) {
        std::vector<float> pairs;
        for (float u : c.u) {
            pairs.push_back(u);
            pairs.push_back(0.5f);
        }
        EXPECT_EQ(fixSeamCoordinates(pairs.data(), int(c.u.size())), c.changed);
        for (std::size_t i = 0; i < c.u.size(); ++i) {
            EXPECT_FLOAT_EQ(pairs[2 * i], c.want[i]);
            EXPECT_FLOAT_EQ(pairs[2 * i + 1], 0.5f);
        }
    }
}

TEST(Projection, SolidCoordinatesAndThePointTransform)
{
    const double points[] = {1.25, -2.5, 3.0};
    float out[3];
    EXPECT_EQ(solidCoordinates(nullptr, points, out, 1), 0);
    EXPECT_FLOAT_EQ(out[1], -2.5f);
    const float m[12] = {0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 2, 30};
    double p[3];
    transformPoint34(m, points, p);
    EXPECT_DOUBLE_EQ(p[0], 2.5 + 10);
    EXPECT_DOUBLE_EQ(p[1], 1.25 + 20);
    EXPECT_DOUBLE_EQ(p[2], 6.0 + 30);
}

TEST(Placements, MergedWithoutRotation)
{
    const Placement map{2.0f, 0.5f, 0, 3.0f, 0.25f, 2, 0.0f, 5};
    const Placement mapping{4.0f, 1.0f, 3, 0.5f, -1.0f, 0, 0.0f, 9};
    Placement out{};
    mergeMappingRecords(&out, &map, &mapping);
    EXPECT_FLOAT_EQ(out.uScale, 8.0f);
    EXPECT_FLOAT_EQ(out.vScale, 1.5f);
    EXPECT_FLOAT_EQ(out.uOffset, 0.5f * 4.0f + 1.0f);
    EXPECT_FLOAT_EQ(out.vOffset, 0.25f * 0.5f - 1.0f);
    EXPECT_EQ(out.uMode, 3);  // the mapping's
    EXPECT_EQ(out.vMode, 2);  // the map's when the mapping has none
    EXPECT_EQ(out.flags, 5);
    EXPECT_FLOAT_EQ(out.rotation, 0.0f);
    const Placement zero{1, 0, 0, 1, 0, 0, 0, 0};
    mergeMappingRecords(&out, &zero, &zero);
    EXPECT_EQ(out.uMode, 1);

    // With a turn only the turn is set: 30 degrees and the identity.
    Placement turned{1.0f, 0.0f, 0, 1.0f, 0.0f, 0, 30.0f, 0};
    out = Placement{7.0f, 7.0f, 0, 7.0f, 7.0f, 0, 0.0f, 0};
    mergeMappingRecords(&out, &turned, &zero);
    EXPECT_NEAR(out.rotation, 30.0, 1e-4);
    EXPECT_FLOAT_EQ(out.uScale, 7.0f);
    turned.rotation = -90.0f;
    mergeMappingRecords(&out, &zero, &turned);
    EXPECT_NEAR(out.rotation, 270.0, 1e-4);
}

TEST(Placements, AMaterialsBitmapThroughTheEntitysPlacement)
{
    MaterialRecord* r = materialSetDefaults(materialRecordNew());
    materialSetDiffuseMap(r, "a.tga", 1.0f);
    layerElementSet(&r->diffuse.map1->main.bitmap.u, 2.0f, 0.5f, 2);
    const Placement entity{3.0f, 0.0f, 0, 1.0f, 0.0f, 0, 0.0f, 0};
    Placement out{};
    getMapTransform(&out, &entity, r, mapChannelDiffuse);
    EXPECT_FLOAT_EQ(out.uScale, 6.0f);
    EXPECT_FLOAT_EQ(out.uOffset, 1.5f);
    EXPECT_EQ(out.uMode, 2);
    EXPECT_EQ(out.flags, mapFlagMirror);
    // No bump map: unit scales through the entity's.
    getMapTransform(&out, &entity, r, mapChannelBump);
    EXPECT_FLOAT_EQ(out.uScale, 3.0f);
    EXPECT_EQ(out.uMode, 1);
    getMapTransform(&out, &entity, nullptr, mapChannelDiffuse);
    EXPECT_FLOAT_EQ(out.uScale, 3.0f);
    EXPECT_EQ(isSolidMaterial(r), 0);
    materialRecordRelease(&r);
}

ClipVertex vertex(float x, float y, float z, float w, float r = 0, float g = 0, float b = 0)
{
    return ClipVertex{x, y, z, w, r, g, b};
}

TEST(Clip, OnePlane)
{
    // The plane x <= w (sign 1, factor 1).
    std::vector<ClipVertex> inside = {vertex(0, 0, 0, 1), vertex(0.5f, 0, 0, 1), vertex(0, 0.5f, 0, 1)};
    std::vector<ClipVertex> room(8);
    ClipPolygon in{3, 0, inside.data(), 3};
    ClipPolygon out{0, 0, room.data(), 8};
    clipPolygonToPlane(&in, &out, clipX, 1.0f, 1.0f);
    ASSERT_EQ(out.count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out.vertices[i].x, inside[i].x);
        EXPECT_EQ(out.vertices[i].y, inside[i].y);
    }

    std::vector<ClipVertex> outside = {vertex(2, 0, 0, 1), vertex(3, 0, 0, 1), vertex(2, 1, 0, 1)};
    in = ClipPolygon{3, clipHasColour, outside.data(), 3};
    clipPolygonToPlane(&in, &out, clipX, 1.0f, 1.0f);
    EXPECT_EQ(out.count, 0);
    EXPECT_EQ(out.flags, clipHasColour);

    // Crossing: the edge from x = 0 to x = 2 is cut at x = 1 with its
    // colour halfway.
    std::vector<ClipVertex> crossing = {vertex(0, 0, 0, 1, 0, 0, 0), vertex(2, 0, 0, 1, 1, 0.5f, 0),
                                        vertex(0, 2, 0, 1, 0, 0, 1)};
    in = ClipPolygon{3, clipHasColour, crossing.data(), 3};
    clipPolygonToPlane(&in, &out, clipX, 1.0f, 1.0f);
    ASSERT_EQ(out.count, 4);
    // The walk starts at the edge from the last vertex: (0,0), the cut at
    // (1,0), (2,0) left out, the cut at (1,1), then (0,2).
    EXPECT_FLOAT_EQ(out.vertices[0].x, 0.0f);
    EXPECT_FLOAT_EQ(out.vertices[1].x, 1.0f);
    EXPECT_FLOAT_EQ(out.vertices[1].y, 0.0f);
    EXPECT_FLOAT_EQ(out.vertices[1].r, 0.5f);
    EXPECT_FLOAT_EQ(out.vertices[1].g, 0.25f);
    EXPECT_FLOAT_EQ(out.vertices[2].x, 1.0f);
    EXPECT_FLOAT_EQ(out.vertices[2].y, 1.0f);
    EXPECT_FLOAT_EQ(out.vertices[2].r, 0.5f);
    EXPECT_FLOAT_EQ(out.vertices[2].b, 0.5f);
    EXPECT_FLOAT_EQ(out.vertices[3].y, 2.0f);

    // Without the colour flag the cut keeps the earlier vertex's colour;
    // no vertex goes past the output's room.
    in.flags = 0;
    ClipPolygon small{0, 0, room.data(), 2};
    clipPolygonToPlane(&in, &small, clipX, 1.0f, 1.0f);
    EXPECT_EQ(small.count, 2);
    EXPECT_FLOAT_EQ(small.vertices[1].r, 0.0f);
    // The other side: -x <= w.
    clipPolygonToPlane(&in, &out, clipX, -1.0f, 1.0f);
    EXPECT_EQ(out.count, 3);
}

}  // namespace
