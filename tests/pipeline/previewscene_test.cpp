// The preview's sample shapes and the objects preview's view, checked
// against the rules they follow: the cube's map corners from its vertex
// positions, the sphere's vertices from its angles, the windings from the
// outward direction, the view from the extents and the mapping's points.
#include "pipeline/previewscene.h"

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "kit/kit.h"

namespace {

constexpr float lo = 0.0001f, hi = 0.9999f;

// Newell's normal of a polygon's positions.
void newell(const PreviewPolygon& p, double n[3], double centre[3])
{
    n[0] = n[1] = n[2] = centre[0] = centre[1] = centre[2] = 0.0;
    int count = static_cast<int>(p.vertices.size()) / p.floatsPerVertex;
    for (int k = 0; k < count; ++k) {
        const float* a = &p.vertices[static_cast<size_t>(k * p.floatsPerVertex)];
        const float* b = &p.vertices[static_cast<size_t>(((k + 1) % count) * p.floatsPerVertex)];
        n[0] += (a[1] - b[1]) * (a[2] + b[2]);
        n[1] += (a[2] - b[2]) * (a[0] + b[0]);
        n[2] += (a[0] - b[0]) * (a[1] + b[1]);
        for (int i = 0; i < 3; ++i)
            centre[i] += a[i] / count;
    }
}

double outward(const PreviewPolygon& p)
{
    double n[3], c[3];
    newell(p, n, c);
    return n[0] * c[0] + n[1] * c[1] + n[2] * c[2];
}

float corner(float position) { return position < 0 ? lo : hi; }

TEST(PreviewCube, LayoutsAndWindings)
{
    struct Case {
        bool mapped, solid;
        std::uint16_t format;
        int floats;
    };
    const Case cases[] = {{false, false, 0, 3},
                          {true, false, kVtxTexture, 5},
                          {false, true, kVtxSolid, 6},
                          {true, true, kVtxTexture | kVtxSolid, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.floats);
        PreviewSurface s{c.mapped, c.solid, false, 1, 1, 0, 0};
        std::vector<PreviewPolygon> faces = previewCube(s);
        ASSERT_EQ(faces.size(), 6u);
        for (const PreviewPolygon& f : faces) {
            EXPECT_EQ(f.format, c.format);
            EXPECT_EQ(f.floatsPerVertex, c.floats);
            ASSERT_EQ(f.vertices.size(), static_cast<size_t>(4 * c.floats));
            EXPECT_GT(outward(f), 0.0);
            for (int k = 0; k < 4; ++k) {
                const float* v = &f.vertices[static_cast<size_t>(k * c.floats)];
                for (int i = 0; i < 3; ++i)
                    EXPECT_EQ(std::fabs(v[i]), 7.5f);
                if (c.solid) {
                    for (int i = 0; i < 3; ++i)
                        EXPECT_EQ(v[(c.mapped ? 5 : 3) + i], v[i]);
                }
            }
        }
    }
}

TEST(PreviewCube, MapCornersFollowTheProjection)
{
    // Planar along z: s from x and t from y on every face. With the axis
    // flag the face x = +7.5 takes s from -z and the face y = +7.5 takes t
    // from z. Sizes and offsets place (u, v) = (size x s - offset).
    for (bool flagged : {false, true}) {
        SCOPED_TRACE(flagged);
        PreviewSurface s{true, false, flagged, 2.0f, 3.0f, 0.25f, 0.5f};
        std::vector<PreviewPolygon> faces = previewCube(s);
        ASSERT_EQ(faces.size(), 6u);
        for (size_t f = 0; f < faces.size(); ++f)
            for (int k = 0; k < 4; ++k) {
                const float* v = &faces[f].vertices[static_cast<size_t>(k * 5)];
                float cs = corner(v[0]), ct = corner(v[1]);
                if (flagged && f == 4)
                    cs = corner(-v[2]);
                if (flagged && f == 5)
                    ct = corner(v[2]);
                EXPECT_FLOAT_EQ(v[3], 2.0f * cs - 0.25f) << f << " " << k;
                EXPECT_FLOAT_EQ(v[4], 3.0f * ct - 0.5f) << f << " " << k;
            }
        // The last two faces lie on x = +7.5 and y = +7.5.
        EXPECT_EQ(faces[4].vertices[0], 7.5f);
        EXPECT_EQ(faces[5].vertices[1], 7.5f);
    }
}

TEST(PreviewSphere, CellsFromTheirAngles)
{
    struct Case {
        bool mapped, solid;
        int floats;
    };
    const Case cases[] = {{false, false, 6}, {true, false, 8}, {false, true, 9}, {true, true, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.floats);
        PreviewSurface s{c.mapped, c.solid, false, 1.5f, 2.0f, 0.1f, 0.2f};
        std::vector<PreviewPolygon> cells = previewSphere(s);
        ASSERT_EQ(cells.size(), 450u);
        for (size_t n = 0; n < cells.size(); ++n) {
            const PreviewPolygon& p = cells[n];
            ASSERT_EQ(p.floatsPerVertex, c.floats);
            EXPECT_EQ(p.format & kVtxNormal, kVtxNormal);
            int i = static_cast<int>(n) / 15, j = static_cast<int>(n) % 15;
            // (theta_j, phi_i), (theta_j, phi_i+1), (theta_j+1, phi_i+1), (theta_j+1, phi_i)
            const int at[4][2] = {{j, i}, {j, i + 1}, {j + 1, i + 1}, {j + 1, i}};
            for (int k = 0; k < 4; ++k) {
                const float* v = &p.vertices[static_cast<size_t>(k * c.floats)];
                double theta = at[k][0] * 12.0 * std::numbers::pi / 180.0;
                double phi = at[k][1] * 12.0 * std::numbers::pi / 180.0;
                EXPECT_NEAR(v[0], -10 * std::sin(theta) * std::cos(phi), 1e-5);
                EXPECT_NEAR(v[1], 10 * std::cos(theta), 1e-5);
                EXPECT_NEAR(v[2], -10 * std::sin(theta) * std::sin(phi), 1e-5);
                for (int a = 0; a < 3; ++a)
                    EXPECT_EQ(v[3 + a], v[a]);
                if (c.mapped) {
                    EXPECT_NEAR(v[6], phi / std::numbers::pi * 1.5 - 0.1, 1e-5);
                    EXPECT_NEAR(v[7], (1 - theta / std::numbers::pi) * 2.0 - 0.2, 1e-5);
                }
                if (c.solid) {
                    for (int a = 0; a < 3; ++a)
                        EXPECT_EQ(v[(c.mapped ? 8 : 6) + a], v[a]);
                }
            }
            if (j > 0 && j < 14) {
                EXPECT_GT(outward(p), 0.0) << n;
            }
        }
    }
}

TEST(PreviewSphere, PolesAndSeamCloseExactly)
{
    PreviewSurface s{true, false, false, 1, 1, 0, 0};
    std::vector<PreviewPolygon> cells = previewSphere(s);
    const int f = 8;
    for (int i = 0; i < 30; ++i) {
        const PreviewPolygon& top = cells[static_cast<size_t>(i * 15)];
        const PreviewPolygon& bottom = cells[static_cast<size_t>(i * 15 + 14)];
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(top.vertices[static_cast<size_t>(a)], a == 1 ? 10.0f : 0.0f);
            EXPECT_EQ(bottom.vertices[static_cast<size_t>(2 * f + a)], a == 1 ? -10.0f : 0.0f);
        }
        EXPECT_FLOAT_EQ(top.vertices[7], 1.0f);
        EXPECT_FLOAT_EQ(bottom.vertices[static_cast<size_t>(2 * f + 7)], 0.0f);
    }
    // The far edge of the last segment is the near edge of the first, at
    // u = 2.
    for (int j = 0; j < 15; ++j) {
        const PreviewPolygon& last = cells[static_cast<size_t>(29 * 15 + j)];
        const PreviewPolygon& first = cells[static_cast<size_t>(j)];
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(last.vertices[static_cast<size_t>(f + a)], first.vertices[static_cast<size_t>(a)]);
            EXPECT_EQ(last.vertices[static_cast<size_t>(2 * f + a)], first.vertices[static_cast<size_t>(3 * f + a)]);
        }
        EXPECT_FLOAT_EQ(last.vertices[static_cast<size_t>(f + 6)], 2.0f);
        EXPECT_FLOAT_EQ(first.vertices[6], 0.0f);
    }
}

TEST(ObjectsPreviewView, SizeEyeAndLight)
{
    struct Case {
        int axisMode, projection;
        double size;
    };
    // Extents 4 x 2 x 6 (x, y, z).
    const double c1[3] = {1, 2, 3}, c2[3] = {5, 4, 9};
    const Case cases[] = {{0, 0, 6}, {1, 0, 6}, {2, 0, 4}, {2, 6, 6}, {0, 6, 6}};
    const double p[3] = {0, 0, 0}, q[3] = {0, 2, 0}, r[3] = {0, 0, -3};
    const double d = std::sqrt(16.0 + 4.0 + 36.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axisMode * 10 + c.projection);
        for (bool ahead : {false, true}) {
            ObjectsPreviewView v = objectsPreviewView(c1, c2, c.axisMode, c.projection, p, q, r, ahead);
            double k = 16348.0 / (1.3 * c.size);
            EXPECT_NEAR(v.scale, k, k * 1e-6);
            // Target the middle, the eye d back along (0, 0, -1) (or
            // ahead), z negated for the kit, all times k.
            const double target[3] = {3, 3, -6};
            const double eye[3] = {3, 3, ahead ? -(6 - d) : -(6 + d)};
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(v.target[i], target[i] * k, 1e-2);
                EXPECT_NEAR(v.eye[i], eye[i] * k, 1e-2);
            }
            EXPECT_NEAR(v.farDist, 3 * d * k, 1e-2);
            EXPECT_FLOAT_EQ(v.up[0], 0.0f);
            EXPECT_FLOAT_EQ(v.up[1], 1.0f);
            // -(view x up) = -((0, 0, -1) x (0, 1, 0)) = (-1, 0, 0).
            EXPECT_FLOAT_EQ(v.lightDirection[0], -1.0f);
            EXPECT_FLOAT_EQ(v.lightDirection[1], 0.0f);
            EXPECT_FLOAT_EQ(v.lightDirection[2], 0.0f);
        }
    }
}

TEST(ObjectsPreviewView, ADegenerateSelectionCountsAsOneUnit)
{
    // One point: no size and no diagonal, both taken as one unit; the
    // viewing vectors of zero length are taken as they are.
    const double c[3] = {2, 2, 2}, zero[3] = {0, 0, 0}, up[3] = {0, 1, 0}, ahead[3] = {0, 0, -1};
    const double k = 16348.0 / 1.3;
    for (int axis = 0; axis < 3; ++axis) {
        ObjectsPreviewView v = objectsPreviewView(c, c, axis, 0, zero, zero, zero, false);
        EXPECT_TRUE(std::isfinite(v.scale));
        EXPECT_NEAR(v.scale, k, 1e-2);
        EXPECT_NEAR(v.target[2], -2 * k, 1e-1);
        v = objectsPreviewView(c, c, axis, 0, zero, up, ahead, false);
        EXPECT_NEAR(v.eye[2], -(2 + 1) * k, 1e-1);
        EXPECT_NEAR(v.farDist, 3 * k, 1e-1);
    }
    // A flat selection seen edge on: its extents along the axes of mode 0
    // (y and z) are zero.
    const double a[3] = {0, 1, 1}, b[3] = {5, 1, 1};
    ObjectsPreviewView v = objectsPreviewView(a, b, 0, 0, zero, zero, zero, false);
    EXPECT_NEAR(v.scale, 16348.0 / 1.3, 1e-2);
}

}  // namespace
