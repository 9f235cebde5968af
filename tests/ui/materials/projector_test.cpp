// The projector's matrices and the world-to-map matrix of an object's
// mapping: inversion, channel choice, the rotation the builder turned a
// map by, the default mappings over an object's extents, a stored
// projector, fixed scaling and a projector that cannot be inverted.
// Expected values come from the matrices built here by hand.
#include <cmath>
#include <cstring>
#include <vector>

#include "drawingdata/drawingfixture.h"
#include "drawingdata/mapping.h"
#include "drawingdata/material.h"
#include "pipeline/mappingrecord.h"
#include "pipeline/viewrecords.h"
#include "tv/tvut.h"
#include "ui/materials/mapcoords.h"
#include "ui/materials/projector.h"

namespace {

constexpr double pi = 3.14159265358979323846;

void multiply(const double a[4][4], const double b[4][4], double out[4][4])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            out[i][j] = 0;
            for (int k = 0; k < 4; ++k)
                out[i][j] += a[i][k] * b[k][j];
        }
}

TEST(Projector, InversionTakesTheFirstUsablePivot)
{
    struct Case {
        const char* what;
        double m[4][4];
        int answer;
    };
    const Case cases[] = {
        {"identity", {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 1},
        {"scaled and moved", {{2, 0, 0, 3}, {0, 4, 0, -1}, {0, 0, 0.5, 7}, {0, 0, 0, 1}}, 1},
        // A zero in the corner makes the rows change places.
        {"rows exchanged", {{0, 1, 0, 0}, {1, 0, 0, 2}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 1},
        {"general", {{1, 2, 0, 1}, {3, -1, 2, 0}, {0, 1, 1, -2}, {0, 0, 0, 1}}, 1},
        {"a pivot of exactly 1e-9", {{1e-9, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 1},
        // The small first pivot 2^-26 leaves 2^-5 in the second column; the
        // larger one below it would leave 2^-26 * 2^-5, under 1e-9, and
        // refuse an invertible matrix.
        {"the first pivot, not the largest",
         {{1.0 / (1 << 26), 0, 0, 0}, {1, 1.0 / 32, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}},
         1},
        // Pivots below 1e-9 count as none.
        {"two equal axes", {{1, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 0},
        {"a tiny axis", {{1e-10, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double inverse[4][4], product[4][4];
        ASSERT_EQ(invertMatrix4(inverse, c.m), c.answer);
        if (c.answer == 0)
            continue;
        multiply(c.m, inverse, product);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(product[i][j], i == j ? 1.0 : 0.0, 1e-12) << i << " " << j;
    }
}

TEST(Projector, MadeFromPointsGivesThemBack)
{
    const double o[3] = {1, 2, 3}, a[3] = {4, 2, 3}, b[3] = {1, 7, 3}, c[3] = {0.5, -1, 9};
    float m[12];
    makeProjectorMatrix(o, a, b, c, m);
    const double unit[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const double* want[4] = {o, a, b, c};
    for (int k = 0; k < 4; ++k) {
        double p[3];
        transformPoint34(m, unit[k], p);
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(p[r], want[k][r], 1e-6) << k << " " << r;
    }
    // The double form of the same matrix.
    double d[12];
    for (int i = 0; i < 12; ++i)
        d[i] = m[i];
    double p[3];
    transformPoint34d(d, unit[3], p);
    EXPECT_NEAR(p[2], 9.0, 1e-6);
}

// Projectors for the channel tests: ids 0, 7 and 9.
struct Chain {
    MappingRecord* record = mappingRecordNew();
    Chain(std::initializer_list<int> ids, std::initializer_list<std::pair<int, int>> entries)
    {
        Projector** tail = &record->projectors;
        for (int id : ids) {
            *tail = projectorNew();
            (*tail)->value = id;
            tail = &(*tail)->next;
        }
        MappingPair** pairTail = &record->pairs;
        for (auto [id, channel] : entries) {
            *pairTail = static_cast<MappingPair*>(zeroAlloc(sizeof(MappingPair)));
            (*pairTail)->value = id;
            (*pairTail)->value2 = static_cast<std::int16_t>(channel);
            pairTail = &(*pairTail)->next;
        }
    }
    ~Chain() { mappingRecordFree(&record); }
    int idOf(int channel) const
    {
        const Projector* p = findChannelProjector(channel, record);
        return p == nullptr ? -1 : p->value;
    }
};

TEST(Projector, TheChannelsProjector)
{
    Chain chain({0, 7, 9}, {{9, 4}, {7, 24}, {5, 12}});
    EXPECT_EQ(chain.idOf(4), 9);
    EXPECT_EQ(chain.idOf(24), 7);
    // An entry naming no projector, and a channel without an entry: the
    // first projector.
    EXPECT_EQ(chain.idOf(12), 0);
    Chain diffuseOnly({3, 4}, {{4, 4}});
    EXPECT_EQ(diffuseOnly.idOf(12), 3);
    Chain noEntries({5}, {});
    EXPECT_EQ(noEntries.idOf(4), 5);
    Chain empty({}, {{1, 4}});
    EXPECT_EQ(empty.idOf(4), -1);
    EXPECT_EQ(findChannelProjector(4, nullptr), nullptr);
}

// The projector that the mapping dialogs build for a rotation r about a
// world axis: planar maps turn their X axis (width w) by r across the
// axis, cylindrical and spherical maps their Y axis (radius R); p and q
// are the first and second coordinates across the axis.
Projector* built(int kind, int axis, double r)
{
    const int pq[3][2] = {{1, 2}, {0, 2}, {0, 1}};
    const int p = pq[axis][0], q = pq[axis][1];
    const double w = 3.0, R = 2.0;
    double x[3] = {0, 0, 0}, y[3] = {0, 0, 0}, z[3] = {0, 0, 0};
    if (kind == mapKindPlanar) {
        // O = (0, 0), A = (w, 0), B = (0, h) turned about the centre: only
        // the differences matter.
        x[p] = w * std::cos(r);
        x[q] = -w * std::sin(r);
        y[p] = 2.0 * std::sin(r);
        y[q] = 2.0 * std::cos(r);
        z[axis] = 1.0;
    } else {
        // Map Y from O to B = O + (0, R) turned about O; map Z the axis.
        y[p] = R * std::sin(r);
        y[q] = R * std::cos(r);
        z[axis] = 4.0;
        // Map X: any direction across, as the plane's normal gives it.
        x[p] = y[q];
        x[q] = -y[p];
    }
    Projector* pr = projectorNew();
    for (int row = 0; row < 3; ++row) {
        pr->matrix[4 * row] = static_cast<float>(x[row]);
        pr->matrix[4 * row + 1] = static_cast<float>(y[row]);
        pr->matrix[4 * row + 2] = static_cast<float>(z[row]);
        pr->matrix[4 * row + 3] = static_cast<float>(row + 1);
    }
    pr->mapKind = kind;
    return pr;
}

TEST(Projector, TheRotationABuiltProjectorWasTurnedBy)
{
    // Planar about Y and round maps about X give back the rotation they
    // were built with, not pi - r or -r.
    for (int kind : {mapKindPlanar, mapKindCylindrical, mapKindSpherical})
        for (int axis = 0; axis < 3; ++axis)
            for (double r : {0.0, 0.3, -1.2, 2.5}) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " axis " << axis << " r " << r);
                Projector* p = built(kind, axis, r);
                EXPECT_NEAR(projectorRotation(p), r, 1e-5);
                projectorFree(p);
            }
    Projector* solid = built(mapKindPlanar, 2, 0.7);
    solid->mapKind = mapKindSolid;
    EXPECT_EQ(projectorRotation(solid), 0.0);
    projectorFree(solid);
}

TEST(Projector, AxesThatDoNotSpanSpaceShowNoRotation)
{
    // Axis (1, 1, 0) is no world axis, so the rotation is measured in the
    // projector's own frame; an X along that axis leaves the frame without
    // an inverse, and the round map has no turn to show.
    for (int kind : {mapKindCylindrical, mapKindSpherical}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        Projector* p = projectorNew();
        const float x[3] = {2, 2, 0}, y[3] = {0, 0, 3}, z[3] = {1, 1, 0};
        for (int row = 0; row < 3; ++row) {
            p->matrix[4 * row] = x[row];
            p->matrix[4 * row + 1] = y[row];
            p->matrix[4 * row + 2] = z[row];
            p->matrix[4 * row + 3] = static_cast<float>(row + 1);
        }
        p->mapKind = kind;
        EXPECT_EQ(projectorRotation(p), 0.0);
        projectorFree(p);
    }
}

TEST(Projector, CoordinatesOfThreePoints)
{
    struct Case {
        int kind;
        double points[9];
        float want[6];
        int fixed;
    };
    auto around = [](double fraction, double z, double* p) {
        p[0] = -std::sin(fraction * 2 * pi);
        p[1] = std::cos(fraction * 2 * pi);
        p[2] = z;
    };
    Case seam{mapKindCylindrical, {}, {0.95f, 0.1f, 1.05f, 0.2f, 1.10f, 0.3f}, 1};
    around(0.95, 0.1, seam.points);
    around(0.05, 0.2, seam.points + 3);
    around(0.10, 0.3, seam.points + 6);
    // A difference of exactly 0.5 is no seam.
    Case half{mapKindCylindrical, {}, {0.2f, 0, 0.7f, 0, 0.7f, 0}, 0};
    around(0.2, 0, half.points);
    around(0.7, 0, half.points + 3);
    around(0.7, 0, half.points + 6);
    const Case cases[] = {
        seam,
        half,
        // On the cylinder's axis u is 0; the sphere's centre gives (0, 0).
        {mapKindCylindrical, {0, 0, 0.5, 0, 0, 0.5, 0, 0, 0.5}, {0, 0.5f, 0, 0.5f, 0, 0.5f}, 0},
        {mapKindSpherical, {0, 0, 0, 0, 0, 2, 0, 0, -2}, {0, 0, 0, 1, 0, 0}, 0},
        {mapKindPlanar, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 4, 5, 7, 8}, 0},
    };
    for (const Case& c : cases) {
        float out[6];
        EXPECT_EQ(projectCoordinates(c.kind, c.points, out), c.fixed);
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(out[i], c.want[i], 1e-6) << c.kind << " " << i;
    }
}

class FacetUVs : public DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        ASSERT_EQ(prepare(), TV_NONE) << transcript;
        computeFacetUVsNewRender();
        const double a[3] = {1, 2, 3}, b[3] = {5, 2, 3}, c[3] = {5, 2, 7};
        tvResbuf* list = tvutBuildList(TVT_DXF0, "3DFACE", 10, a, 11, b, 12, c, 13, c, 0);
        ASSERT_EQ(tvdbEntMake(list), TV_NORMAL);
        tvutRelRb(list);
        tvdbEntLast(&face);
    }
    // The world point p in map space through the matrix of the call.
    static std::vector<double> map(const float m[12], double x, double y, double z)
    {
        const double p[3] = {x, y, z};
        double out[3];
        transformPoint34(m, p, out);
        return {out[0], out[1], out[2]};
    }
    void give(Projector* projectors, std::initializer_list<std::pair<int, int>> entries = {})
    {
        MappingRecord* r = mappingRecordNew();
        r->projectors = projectors;
        MappingPair** tail = &r->pairs;
        for (auto [id, channel] : entries) {
            *tail = static_cast<MappingPair*>(zeroAlloc(sizeof(MappingPair)));
            (*tail)->value = id;
            (*tail)->value2 = static_cast<std::int16_t>(channel);
            tail = &(*tail)->next;
        }
        ASSERT_EQ(entityMappingWrite(&face, r), TV_NORMAL);
        mappingRecordFree(&r);
    }
    void call(int channel, int fixed)
    {
        fixedScaling = fixed;
        computeFacetUVs(&face, low, high, matrix, &placement, &fixedScaling, &kind, channel, 1);
    }
    tvdsName face{};
    const double low[3] = {1, 2, 3}, high[3] = {5, 2, 7};
    float matrix[12];
    Placement placement{};
    int fixedScaling = 0, kind = 0;
};

void expectNear(const std::vector<double>& got, std::initializer_list<double> want)
{
    auto w = want.begin();
    for (std::size_t i = 0; i < got.size(); ++i, ++w)
        EXPECT_NEAR(got[i], *w, 1e-5) << i;
}

void expectDefaultPlacement(const Placement& p)
{
    EXPECT_EQ(p.uScale, 1.0f);
    EXPECT_EQ(p.uOffset, 0.0f);
    EXPECT_EQ(p.uMode, 0);
    EXPECT_EQ(p.vScale, 1.0f);
    EXPECT_EQ(p.vOffset, 0.0f);
    EXPECT_EQ(p.vMode, 0);
    EXPECT_EQ(p.rotation, 0.0f);
    EXPECT_EQ(p.flags, 0);
}

TEST_F(FacetUVs, WithoutAMappingTheExtentsBoxIsTheUnitCube)
{
    call(4, 0);
    EXPECT_EQ(kind, mapKindPlanar);
    expectDefaultPlacement(placement);
    expectNear(map(matrix, 1, 2, 3), {0, 0, 0});
    // The flat y extent counts as one unit.
    expectNear(map(matrix, 5, 3, 7), {1, 1, 1});
    expectNear(map(matrix, 3, 2.5, 4), {0.5, 0.5, 0.25});
    // A fixed-scaled map keeps the world's own axes.
    call(4, 1);
    EXPECT_EQ(fixedScaling, 1);
    expectNear(map(matrix, 3, -2, 8), {3, -2, 8});
    EXPECT_TRUE(transcript.find(msgGet(60, 20)) == std::string::npos);
}

Projector* planarAt(double ox, double oy, double oz, double sx, double sy, double sz, int uMode)
{
    Projector* p = projectorNew();
    p->matrix[0] = float(sx);
    p->matrix[5] = float(sy);
    p->matrix[10] = float(sz);
    p->matrix[3] = float(ox);
    p->matrix[7] = float(oy);
    p->matrix[11] = float(oz);
    p->mapKind = mapKindPlanar;
    layerElementSet(&p->u, 0.5f, 0.25f, uMode);
    layerElementSet(&p->v, 2.0f, -1.0f, 1);
    p->rotation = 0.75f;
    p->flags = 6;
    return p;
}

TEST_F(FacetUVs, AStoredProjectorIsInverted)
{
    give(planarAt(10, 20, 30, 2, 4, 8, 1));
    call(4, 0);
    EXPECT_EQ(kind, mapKindPlanar);
    // World = M (map, 1): the inverse carries the origin to 0 and the axes'
    // ends to 1.
    expectNear(map(matrix, 10, 20, 30), {0, 0, 0});
    expectNear(map(matrix, 12, 24, 38), {1, 1, 1});
    expectNear(map(matrix, 11, 22, 34), {0.5, 0.5, 0.5});
    // All eight placement words, the projector's flags the last.
    EXPECT_EQ(placement.uScale, 0.5f);
    EXPECT_EQ(placement.uOffset, 0.25f);
    EXPECT_EQ(placement.uMode, 1);
    EXPECT_EQ(placement.vScale, 2.0f);
    EXPECT_EQ(placement.vOffset, -1.0f);
    EXPECT_EQ(placement.vMode, 1);
    EXPECT_EQ(placement.rotation, 0.75f);
    EXPECT_EQ(placement.flags, 6);
}

TEST_F(FacetUVs, FixedScalingIsKeptOnlyByAPlanarMapThatIsNotCropped)
{
    struct Case {
        int mapKind, uMode, kept;
    };
    const Case cases[] = {
        {mapKindPlanar, 1, 1}, {mapKindPlanar, 3, 0}, {mapKindCylindrical, 1, 0}, {mapKindSpherical, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mapKind << " " << c.uMode);
        Projector* p = planarAt(10, 20, 30, 2, 4, 8, c.uMode);
        p->mapKind = c.mapKind;
        give(p);
        call(4, 1);
        EXPECT_EQ(fixedScaling, c.kept);
        EXPECT_EQ(kind, c.mapKind);
        if (c.kept == 0) {
            expectNear(map(matrix, 12, 24, 38), {1, 1, 1});
            EXPECT_EQ(placement.rotation, 0.75f);
            continue;
        }
        // The stored projector undoes the current one: an object that has
        // not moved since is mapped in the world's own units, turned by
        // the rotation its projector shows.
        expectNear(map(matrix, 12, 24, 38), {12, 24, 38});
        EXPECT_FLOAT_EQ(placement.rotation, static_cast<float>(-std::atan2(0.0, 2.0)));
    }
}

TEST_F(FacetUVs, TheChannelChoosesItsProjector)
{
    Projector* first = planarAt(0, 0, 0, 1, 1, 1, 1);
    first->value = 1;
    first->next = planarAt(100, 0, 0, 1, 1, 1, 1);
    first->next->value = 2;
    give(first, {{2, 24}});
    call(24, 0);
    expectNear(map(matrix, 100, 0, 0), {0, 0, 0});
    // Opacity has no entry: the first projector.
    call(12, 0);
    expectNear(map(matrix, 0, 0, 0), {0, 0, 0});
}

TEST_F(FacetUVs, AMembersOwnMappingIsCarriedOutByItsInsert)
{
    // The member's own projector lies at the block's origin; the insert
    // moves the block by (10, 0, 0).
    give(planarAt(0, 0, 0, 1, 1, 1, 1));
    const double e[3] = {0, 0, 0};
    tvResbuf* list = tvutBuildList(TVT_DXF0, "3DFACE", 10, e, 11, e, 12, e, 13, e, 0);
    ASSERT_EQ(tvdbEntMake(list), TV_NORMAL);
    tvutRelRb(list);
    tvdsName insert{};
    tvdbEntLast(&insert);
    const double moved[4][4] = {{1, 0, 0, 10}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const double identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    viewRecordPush(&insert, 7, "0", 1, moved);
    for (bool standIn : {false, true}) {
        SCOPED_TRACE(standIn ? "the member standing in for its container" : "the insert alone");
        // While a run's material is resolved the capture pushes the
        // member itself as its innermost container.
        if (standIn)
            viewRecordPush(&face, 7, "0", 1, identity);
        call(4, 0);
        if (standIn)
            viewRecordPop(&face);
        expectNear(map(matrix, 10, 0, 0), {0, 0, 0});
        expectNear(map(matrix, 11, 1, 1), {1, 1, 1});
    }
    viewRecordPop(&insert);
}

TEST_F(FacetUVs, AProjectorThatCannotBeInvertedIsLeftOut)
{
    // Two equal axes: the map's Y runs along its X.
    Projector* p = planarAt(10, 20, 30, 2, 0, 8, 1);
    p->matrix[1] = 2.0f;
    p->mapKind = mapKindCylindrical;
    give(p);
    call(4, 0);
    EXPECT_EQ(kind, mapKindPlanar);
    expectDefaultPlacement(placement);
    expectNear(map(matrix, 5, 3, 7), {1, 1, 1});
    for (double v : map(matrix, 2, 2, 5))
        EXPECT_TRUE(std::isfinite(v));
    // Reported once a render.
    call(4, 0);
    const std::string message = msgGet(60, 20);
    std::size_t first = transcript.find(message);
    ASSERT_NE(first, std::string::npos) << transcript;
    EXPECT_EQ(transcript.find(message, first + 1), std::string::npos);
}

}  // namespace
