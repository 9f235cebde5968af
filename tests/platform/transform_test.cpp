// tvedXformSS: entities under matrices that keep shapes. The expected
// places are computed here from each entity's own definition (an insert's
// block-to-world map by the arbitrary-axis rule, an arc's end points), not
// from what the host stores.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "entitylists.h"
#include "hostfixture.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace {

using testlists::group;
using testlists::last;
using testlists::List;
using testlists::make;

constexpr double pi = 3.14159265358979323846;

// The value in otherwise stands in for a group the list does not carry, so an insert without group
// 41 reads as scale 1 and one without group 50 as rotation 0. The group is taken as a real, so ask
// only for codes that hold one.
double realOr(const tvResbuf* list, int code, double otherwise)
{
    const tvResbuf* g = group(list, code);
    return g ? g->value.real : otherwise;
}

// The array sits in a struct so that a vector can be returned and copied by value, which a bare
// double[3] cannot.
struct Vec {
    double v[3];
};

Vec cross(const Vec& a, const Vec& b)
{
    return {{a.v[1] * b.v[2] - a.v[2] * b.v[1], a.v[2] * b.v[0] - a.v[0] * b.v[2], a.v[0] * b.v[1] - a.v[1] * b.v[0]}};
}

// Works on its own copy. A vector of length 0 would divide by zero and give NaN, so the axes and
// normals handed in must have some length.
Vec unit(Vec a)
{
    double n = std::sqrt(a.v[0] * a.v[0] + a.v[1] * a.v[1] + a.v[2] * a.v[2]);
    for (double& c : a.v)
        c /= n;
    return a;
}

// The arbitrary-axis rule: an entity's own X and Y for its normal.
void arbitraryAxes(const double* normal, Vec* x, Vec* y, Vec* z)
{
    *z = unit({{normal[0], normal[1], normal[2]}});
    // Both X and Y must be under 1/64 (0.015625) for the world Y to take the place of the world Z
    // in the cross product. The normal (0, 0, 1) gives Y x Z = X, the world's own axes; the normal
    // (1, 0, 0) gives Z x X = Y as its X axis and Z as its Y axis.
    bool nearPole = std::fabs(z->v[0]) < 1.0 / 64 && std::fabs(z->v[1]) < 1.0 / 64;
    *x = unit(cross(nearPole ? Vec{{0, 1, 0}} : Vec{{0, 0, 1}}, *z));
    *y = unit(cross(*z, *x));
}

// Where an insert puts a point q of its block (base at the origin).
Vec insertMaps(const tvResbuf* insert, const Vec& q)
{
    // A record without group 210 counts as extruded along the world Z. The pointer taken next goes
    // into the list itself, so the list must outlive its use.
    const double up[3] = {0, 0, 1};
    const double* normal = group(insert, 210) ? group(insert, 210)->value.point : up;
    Vec x, y, z;
    arbitraryAxes(normal, &x, &y, &z);
    // Group 50 is in radians here and goes straight into cos and sin.
    double theta = realOr(insert, 50, 0.0);
    double s[3] = {realOr(insert, 41, 1.0), realOr(insert, 42, 1.0), realOr(insert, 43, 1.0)};
    // The scales come before the turn; swapped, an insert with unequal scales would come out
    // skewed. With scales 2, 1.5, 0.5 the corner (1, 2, 3) becomes (2, 3, 1.5), and the turn about
    // the insert's own Z then leaves the 1.5 alone.
    double lx = s[0] * q.v[0], ly = s[1] * q.v[1], lz = s[2] * q.v[2];
    double rx = std::cos(theta) * lx - std::sin(theta) * ly, ry = std::sin(theta) * lx + std::cos(theta) * ly;
    // The insertion point is given in the insert's own system, so its coordinates are laid along
    // x, y and z below like the turned corner, not added as world values. Group 10 must be there,
    // as nothing checks for null.
    const double* p = group(insert, 10)->value.point;
    Vec w;
    for (int i = 0; i < 3; ++i)
        w.v[i] = p[0] * x.v[i] + p[1] * y.v[i] + p[2] * z.v[i] + rx * x.v[i] + ry * y.v[i] + lz * z.v[i];
    return w;
}

// Indexed by row, then column, for column vectors: the move is in m[0..2][3] and the last row
// stays 0 0 0 1 for a matrix that keeps shapes.
struct Matrix {
    double m[4][4];
};

Matrix identity()
{
    Matrix r{};
    for (int i = 0; i < 4; ++i)
        r.m[i][i] = 1.0;
    return r;
}

// The product applies b first and a second. multiply(move(4, -2, 7), scale(2.5)) takes (1, 0, 0)
// to (6.5, -2, 7); the other order would scale the move as well.
Matrix multiply(const Matrix& a, const Matrix& b)
{
    // The zeros matter, since the loops add into the elements.
    Matrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

// A turn by angle about a unit axis through the origin (Rodrigues).
Matrix turn(Vec axis, double angle)
{
    // The formula holds for a unit axis alone; this lets the cases pass one such as (1, 2, 0.5).
    axis = unit(axis);
    double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    double x = axis.v[0], y = axis.v[1], z = axis.v[2];
    Matrix r = identity();
    // A positive angle turns counterclockwise seen from the tip of the axis: about Z the first
    // column is (c, s, 0), so (1, 0, 0) moves towards Y.
    double rows[3][3] = {{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                         {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                         {t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = rows[i][j];
    return r;
}

Matrix move(double x, double y, double z)
{
    Matrix r = identity();
    r.m[0][3] = x;
    r.m[1][3] = y;
    r.m[2][3] = z;
    return r;
}

Matrix scale(double f)
{
    Matrix r = identity();
    // The loop stops at 3 so that m[3][3] stays 1. A factor of 0 therefore gives a matrix that is
    // still affine but crushes everything to a point, which the refusal test uses.
    for (int i = 0; i < 3; ++i)
        r.m[i][i] = f;
    return r;
}

// A mirror in the plane through the origin with that normal.
Matrix mirror(Vec n)
{
    // The identity less twice n times n transposed is a reflection only for a unit n. For (0, 1,
    // 0) it leaves the diagonal 1, -1, 1.
    n = unit(n);
    Matrix r = identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] -= 2 * n.v[i] * n.v[j];
    return r;
}

// The last row is ignored and nothing is divided by a fourth coordinate, so the result is right
// for affine matrices only. The projective matrix of the refusal test never comes here.
Vec apply(const Matrix& m, const Vec& p)
{
    Vec r;
    for (int i = 0; i < 3; ++i)
        r.v[i] = m.m[i][0] * p.v[0] + m.m[i][1] * p.v[1] + m.m[i][2] * p.v[2] + m.m[i][3];
    return r;
}

void expectNear(const Vec& got, const Vec& want, const char* what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got.v[i], want.v[i], 1e-9) << what << " [" << i << "]";
}

class TransformTest : public HostTest {
protected:
    void SetUp() override
    {
        // The base class sets the host up first; the document, the application name and the block
        // below need it.
        HostTest::SetUp();
        ASSERT_NE(tvhost::newDocument("", nullptr), 0);
        ASSERT_EQ(tvdbRegApp("MAPS"), TV_NORMAL);
        const double o[3] = {0, 0, 0}, q[3] = {1, 2, 3};
        ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "BLOCK", 2, "MARK", 10, o, 70, 2, 0)), TV_NORMAL);
        ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "POINT", 10, q, 0)), TV_NORMAL);
        ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "ATTDEF", 10, o, 40, 0.2, 1, "", 2, "SNAME", 3, "Name", 70, 1, 0)),
                  TV_NORMAL);
        // The record that closes the block answers TV_KWORD, where the records before it answer
        // TV_NORMAL.
        ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "ENDBLK", 8, "0", 0)), TV_KWORD);
    }

    // Puts the one entity in a selection set of its own and hands back the status unjudged, so
    // that the same helper serves the tests that expect success and those that expect a refusal.
    static int transform(const tvdsName& entity, const Matrix& m)
    {
        tvdsName set{};
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that
        // returns void.
        EXPECT_EQ(tvedSSAdd(&entity, nullptr, &set), TV_NORMAL);
        // The call gets a copy, so the const matrix from which the caller works out the expected
        // places cannot change.
        double matrix[4][4];
        std::memcpy(matrix, m.m, sizeof matrix);
        int status = tvedXformSS(&set, matrix);
        tvedSSFree(&set);
        return status;
    }
};

// The check compares where points of the block land, not the stored groups. A mirror, for
// instance, may be stored as a negative scale or as a turned normal; either passes if the points
// agree.
TEST_F(TransformTest, AnInsertCarriesItsBlockWhereTheMatrixTakesIt)
{
    struct Case {
        const char* what;
        Matrix m;
        double normal[3];
        double rotation;
        double scales[3];
    } cases[] = {
        {"a turn about Z", turn({{0, 0, 1}}, 0.7), {0, 0, 1}, 0.0, {1, 1, 1}},
        {"a tilt, so the extrusion changes", turn({{1, 2, 0.5}}, 1.1), {0, 0, 1}, 0.3, {2, 1.5, 0.5}},
        {"a move and a scale", multiply(move(4, -2, 7), scale(2.5)), {0, 0, 1}, 1.0, {1, 1, 1}},
        {"a mirror", mirror({{1, 0, 0}}), {0, 0, 1}, 0.4, {1, 2, 1}},
        {"a mirror in a slanted plane, scaled", multiply(scale(0.5), mirror({{1, -1, 2}})), {0, 0, 1}, 0.0, {1, 1, 3}},
        {"an insert extruded along X, turned", turn({{0, 1, 0}}, -0.9), {1, 0, 0}, 2.0, {1, 1, 1}},
        {"a quarter turn onto the pole", turn({{1, 0, 0}}, pi / 2), {0, -1, 0}, 0.0, {1, 1, 1}},
        {"the identity", identity(), {0.2, 0.3, 0.9}, 5.0, {1, -1, 1}},
    };
    // The origin and the three unit points fix an affine map completely, so an error in any axis
    // or in the move shows up. The first corner is the block's own POINT.
    const Vec corners[] = {{{1, 2, 3}}, {{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{0, 0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double at[3] = {3, -1, 2}, target[3] = {5, 5, 5};
        // Group 66 announces attributes, so the ATTRIB and SEQEND below belong to this insert and
        // must follow it directly. Groups 1011 and 1010 hold the same point, and 1041 and 1040 the
        // same number, so that only the group code can explain why one changes and the other does
        // not.
        ASSERT_EQ(make(tvutBuildList(TVT_DXF0,
                                     "INSERT",
                                     2,
                                     "MARK",
                                     10,
                                     at,
                                     41,
                                     c.scales[0],
                                     42,
                                     c.scales[1],
                                     43,
                                     c.scales[2],
                                     50,
                                     c.rotation,
                                     210,
                                     c.normal,
                                     66,
                                     1,
                                     -3,
                                     1001,
                                     "MAPS",
                                     1011,
                                     target,
                                     1010,
                                     target,
                                     1041,
                                     2.0,
                                     1040,
                                     2.0,
                                     0)),
                  TV_NORMAL);
        ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "ATTRIB", 10, at, 40, 0.2, 1, "LAMP", 2, "SNAME", 70, 1, 0)), TV_NORMAL);
        ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "SEQEND", 0)), TV_NORMAL);
        // Taken once SEQEND has closed the insert. The name is the insert's and not the
        // attribute's, as the step to the attribute by tvdbEntNext further down relies on.
        tvdsName insert = last();
        // Names the application whose extended data is wanted. The list serves both reads, before
        // and after the transform, and is released after the second.
        tvResbuf* apps = tvutBuildList(TVT_STR, "MAPS", 0);
        List before(tvdbEntGetX(&insert, apps));
        // Filled before the transform changes the entity, from the list read beforehand, and in
        // the order of corners, since the comparison pairs the two by index.
        std::vector<Vec> expected;
        for (const Vec& q : corners)
            expected.push_back(apply(c.m, insertMaps(before.rb, q)));
        ASSERT_EQ(transform(insert, c.m), TV_NORMAL) << transcript;
        List after(tvdbEntGetX(&insert, apps));
        tvutRelRb(apps);
        for (size_t i = 0; i < expected.size(); ++i)
            expectNear(insertMaps(after.rb, corners[i]), expected[i], "a point of the block");
        // The determinant of the 3 x 3 part is the volume factor, f cubed for an even scale f, and
        // negative for a mirror. The mirror scaled by 0.5 gives -0.125, whose absolute cube root
        // is 0.5, the factor for lengths.
        double det = c.m.m[0][0] * (c.m.m[1][1] * c.m.m[2][2] - c.m.m[1][2] * c.m.m[2][1]) -
                     c.m.m[0][1] * (c.m.m[1][0] * c.m.m[2][2] - c.m.m[1][2] * c.m.m[2][0]) +
                     c.m.m[0][2] * (c.m.m[1][0] * c.m.m[2][1] - c.m.m[1][1] * c.m.m[2][0]);
        double factor = std::cbrt(std::fabs(det));
        // Extended data: the world position moves, the distance scales,
        // the plain point and real stay.
        const tvResbuf* x = group(after.rb, -3);
        ASSERT_NE(x, nullptr);
        expectNear(
            Vec{{group(x, 1011)->value.point[0], group(x, 1011)->value.point[1], group(x, 1011)->value.point[2]}},
            apply(c.m, Vec{{5, 5, 5}}),
            "1011");
        // The move scaled by 2.5 makes this distance 5.0. The two checks after it ask for exact
        // equality, because untouched values must come back unrounded.
        EXPECT_NEAR(group(x, 1041)->value.real, 2.0 * factor, 1e-12);
        EXPECT_EQ(group(x, 1040)->value.real, 2.0);
        EXPECT_EQ(group(x, 1010)->value.point[0], 5.0);
        // The attribute (a text in its own system) goes with it.
        tvdsName attrib{};
        ASSERT_EQ(tvdbEntNext(&insert, &attrib), TV_NORMAL);
        List att(tvdbEntGet(&attrib));
        // The host may give the attribute a new normal, so its point has to be brought back to the
        // world through the axes of the normal now in the record.
        const double* normal = group(att.rb, 210) ? group(att.rb, 210)->value.point : nullptr;
        Vec ax, ay, az;
        const double up[3] = {0, 0, 1};
        arbitraryAxes(normal ? normal : up, &ax, &ay, &az);
        const double* p = group(att.rb, 10)->value.point;
        Vec world{{p[0] * ax.v[0] + p[1] * ay.v[0] + p[2] * az.v[0],
                   p[0] * ax.v[1] + p[1] * ay.v[1] + p[2] * az.v[1],
                   p[0] * ax.v[2] + p[1] * ay.v[2] + p[2] * az.v[2]}};
        expectNear(world, apply(c.m, Vec{{3, -1, 2}}), "the attribute's point");
        // A text height is a length and follows the factor: 0.2 under the scale 2.5 becomes 0.5.
        EXPECT_NEAR(group(att.rb, 40)->value.real, 0.2 * factor, 1e-12);
    }
}

TEST_F(TransformTest, LinesCirclesArcsAndPolylinesFollow)
{
    // Read from the right: mirror Y, double, then move, so (x, y, z) goes to (2x + 1, 2 - 2y, 2z +
    // 3). The line's end (4, 5, 0) lands on (9, -8, 3).
    const Matrix m = multiply(move(1, 2, 3), multiply(scale(2), mirror({{0, 1, 0}})));
    const double p0[3] = {1, 1, 0}, p1[3] = {4, 5, 0}, centre[3] = {2, 0, 0};
    // A line's points are world points.
    ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "LINE", 10, p0, 11, p1, 0)), TV_NORMAL);
    tvdsName line = last();
    ASSERT_EQ(transform(line, m), TV_NORMAL);
    List l(tvdbEntGet(&line));
    expectNear(Vec{{group(l.rb, 11)->value.point[0], group(l.rb, 11)->value.point[1], group(l.rb, 11)->value.point[2]}},
               apply(m, Vec{{4, 5, 0}}),
               "line end");
    // An arc from 0 to 90 degrees: its end points land where the matrix
    // takes them, start and end changing places in the mirror.
    ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "ARC", 10, centre, 40, 1.5, 50, 0.0, 51, pi / 2, 0)), TV_NORMAL);
    tvdsName arc = last();
    ASSERT_EQ(transform(arc, m), TV_NORMAL);
    List a(tvdbEntGet(&arc));
    // Gives the world point at an angle of the transformed arc, through whatever normal the record
    // now has. It reads the list held by a, which must stay alive while it is used.
    auto arcPoint = [&](double angle) {
        const double up[3] = {0, 0, 1};
        const double* n = group(a.rb, 210) ? group(a.rb, 210)->value.point : up;
        Vec x, y, z;
        arbitraryAxes(n, &x, &y, &z);
        const double* c = group(a.rb, 10)->value.point;
        double r = group(a.rb, 40)->value.real;
        double lx = c[0] + r * std::cos(angle), ly = c[1] + r * std::sin(angle), lz = c[2];
        return Vec{{lx * x.v[0] + ly * y.v[0] + lz * z.v[0],
                    lx * x.v[1] + ly * y.v[1] + lz * z.v[1],
                    lx * x.v[2] + ly * y.v[2] + lz * z.v[2]}};
    };
    EXPECT_NEAR(group(a.rb, 40)->value.real, 3.0, 1e-12);
    // The old end (2, 1.5, 0) goes to (5, -1, 3) and the old start (3.5, 0, 0) to (8, 2, 3). They
    // swap because arcs run counterclockwise about their normal and the mirror reverses that
    // sense.
    expectNear(arcPoint(group(a.rb, 50)->value.real), apply(m, Vec{{2, 1.5, 0}}), "arc start: the old end");
    expectNear(arcPoint(group(a.rb, 51)->value.real), apply(m, Vec{{3.5, 0, 0}}), "arc end: the old start");
    // A 2D polyline's bulges turn the other way in a mirror.
    ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "POLYLINE", 66, 1, 70, 0, 0)), TV_NORMAL);
    ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "VERTEX", 10, p0, 42, 0.5, 0)), TV_NORMAL);
    ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "VERTEX", 10, p1, 0)), TV_NORMAL);
    ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "SEQEND", 0)), TV_NORMAL);
    tvdsName polyline = last(), vertex{};
    ASSERT_EQ(transform(polyline, m), TV_NORMAL);
    ASSERT_EQ(tvdbEntNext(&polyline, &vertex), TV_NORMAL);
    List v(tvdbEntGet(&vertex));
    // A bulge is a ratio and not a length, so the doubling leaves its size at 0.5 and the mirror
    // changes the sign alone.
    EXPECT_EQ(group(v.rb, 42)->value.real, -0.5);
    // Its own system stays the world's (the mirror reverses Y only): the
    // vertex lands where the matrix takes it, at the new elevation.
    expectNear(Vec{{group(v.rb, 10)->value.point[0], group(v.rb, 10)->value.point[1], group(v.rb, 10)->value.point[2]}},
               apply(m, Vec{{1, 1, 0}}),
               "vertex");
    List pl(tvdbEntGet(&polyline));
    // No group 210 means the normal is still the world Z, which is what allows the vertex above to
    // be read as a world point.
    EXPECT_EQ(group(pl.rb, 210), nullptr);
    EXPECT_NEAR(group(pl.rb, 10)->value.point[2], 3.0, 1e-12);
}

// In the first part the point lies on an unlocked layer, so the matrix alone can be the reason;
// afterwards the matrices are good and the layer or the set is at fault. ERRNO tells the three
// reasons apart.
TEST_F(TransformTest, MatricesThatDoNotKeepShapesAndLockedLayersAreRefused)
{
    const double at[3] = {1, 1, 1};
    ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "POINT", 8, "KEEP", 10, at, 0)), TV_NORMAL);
    tvdsName p = last();
    // Doubles X only, which would turn a circle into an ellipse.
    Matrix stretched = identity();
    stretched.m[0][0] = 2.0;
    // Adds half of Y to X, so the axes no longer stand at right angles.
    Matrix sheared = identity();
    sheared.m[0][1] = 0.5;
    Matrix projective = identity();
    projective.m[3][0] = 0.1;
    // Its columns are equally long and at right angles in a trivial way, all being zero, so it
    // needs a refusal apart from the test for even scales.
    Matrix flat = scale(0.0);
    Matrix bad = identity();
    // The NaN is in the move, so a check of the 3 x 3 part alone would miss it.
    bad.m[1][3] = std::nan("");
    for (const Matrix& m : {stretched, sheared, projective, flat, bad}) {
        EXPECT_EQ(transform(p, m), TV_ERROR);
        tvResbuf rb{};
        tvedGetVar("ERRNO", &rb);
        EXPECT_EQ(rb.value.i16, TV_ERRNO_BAD_ARGUMENT);
    }
    ASSERT_EQ(tvedCommand(TVT_STR, "_.LAYER", TVT_STR, "_LOCK", TVT_STR, "KEEP", TVT_STR, "", 0), TV_NORMAL);
    EXPECT_EQ(transform(p, move(1, 0, 0)), TV_ERROR);
    tvResbuf rb{};
    tvedGetVar("ERRNO", &rb);
    EXPECT_EQ(rb.value.i16, TV_ERRNO_LOCKED_LAYER);
    // Proves that none of the refused calls moved the point: the stretch, or the move by 1, would
    // have left X at 2.
    List after(tvdbEntGet(&p));
    EXPECT_EQ(group(after.rb, 10)->value.point[0], 1.0);
    // A set name that tvedSSAdd never gave. It goes to tvedXformSS directly because transform
    // makes a real set, and the matrix is the identity so that it cannot be the cause.
    tvdsName forged{{5, 0x53534554}};
    double m[4][4];
    std::memcpy(m, identity().m, sizeof m);
    EXPECT_EQ(tvedXformSS(&forged, m), TV_ERROR);
    tvedGetVar("ERRNO", &rb);
    EXPECT_EQ(rb.value.i16, TV_ERRNO_BAD_SET);
}

}  // namespace
