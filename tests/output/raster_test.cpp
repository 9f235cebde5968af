// The basic renderer's raster rules, clipping and polygon splitting, checked
// against the fill rule computed directly from the geometry.
#include <gtest/gtest.h>

#include <random>

#include "basicfixture.h"
#include "output/basicscan.h"

namespace {

// Draws triangles and polygons into a small frame and compares the covered pixels with a reference
// worked out from the same corners. A drawing test follows a fixed order: begin sets up
// basicFrame, ambient lights it, polygon or basicTakePolygon draws, coverage or covered reads the
// result, and basicFreeBuffers ends the frame before the next begin. The frame is shared state, so
// pixels of several polygons add up until it is freed. Edge stepping, clipping and block
// allocation are also called directly and judged by their return values.
class Raster : public BasicFrameTest {
protected:
    // Walks the reference, so want must not hold more pixels than the frame. Pixels run row by
    // row: at a width of 16, index 35 is column 3 of row 2.
    void expectCoverage(const std::vector<bool>& want)
    {
        std::vector<bool> got = coverage();
        int w = basicFrame.renderWidth;
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(got[i], want[i]) << "pixel " << i % w << ", row " << i / w;
    }
};

// The rule is half open: a centre on a top or left edge is out, one on a bottom or right edge is
// in. Corners (6,2), (2,8), (10,8) therefore cover columns 3 to 10 on row 8.
TEST_F(Raster, TrianglesFollowTheFillRule)
{
    struct Case {
        const char* name;
        Pixel2 a, b, c;
        int coveredPixels;  // -1: only the reference decides
    };
    // No whole row lies between 3.2 and 3.8, so that case must count 0, while 3.5 to 4.5 crosses
    // row 4 alone.
    const Case cases[] = {
        {"flat top edge on row 2", {2, 2}, {10, 2}, {6, 8}, -1},
        {"flat bottom edge on row 8", {6, 2}, {2, 8}, {10, 8}, -1},
        {"under a row tall, between rows", {2, 3.2}, {10, 3.2}, {6, 3.8}, 0},
        {"under a row tall, crossing row 4", {2, 3.5}, {10, 3.5}, {6, 4.5}, -1},
        {"thin sliver", {1.25, 0.5}, {14.75, 14.25}, {1.5, 0.75}, -1},
        {"vertices off the grid", {0.3, 1.7}, {13.9, 4.1}, {6.6, 14.2}, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        begin();
        ambient();
        ASSERT_EQ(polygon({k.a, k.b, k.c}), 0);
        std::vector<bool> want = referenceCoverage(k.a, k.b, k.c, 16, 16);
        expectCoverage(want);
        int n = 0;
        for (bool b : want)
            n += b;
        // The count comes from the reference, so this guards the reference itself; the drawing has
        // already been held to it.
        if (k.coveredPixels >= 0) {
            EXPECT_EQ(n, k.coveredPixels);
        }
        basicFreeBuffers();
    }
    // The two rules the cases stand on, spelled out.
    begin();
    ambient();
    polygon({{2, 2}, {10, 2}, {6, 8}});
    for (int x = 0; x < 16; ++x)
        EXPECT_FALSE(covered(x, 2)) << x;
    basicFreeBuffers();
    begin();
    ambient();
    polygon({{6, 2}, {2, 8}, {10, 8}});
    EXPECT_FALSE(covered(2, 8));
    for (int x = 3; x <= 10; ++x)
        EXPECT_TRUE(covered(x, 8)) << x;
    EXPECT_FALSE(covered(11, 8));
}

// The triangles share the edge from b to c. Each is first drawn alone to learn which pixels it
// writes, because one common frame would hide a pixel written twice.
TEST_F(Raster, SharedEdgesCoverTheirUnionOnce)
{
    const Pixel2 a{1.5, 1.25}, b{13.75, 3.5}, c{4.25, 14.5}, d{15.0, 12.0};
    begin();
    ambient();
    polygon({a, b, c});
    std::vector<bool> first = coverage();
    basicFreeBuffers();
    begin();
    ambient();
    polygon({b, d, c});
    std::vector<bool> second = coverage();
    basicFreeBuffers();

    begin();
    ambient();
    BasicSurface* red = surface(1, 0, 0);
    BasicSurface* blue = surface(0, 0, 1);
    basicFrame.surface = red;
    polygon({a, b, c});
    // The surface belongs to the frame and applies to the polygons handed over after it is set, so
    // it changes between the two calls.
    basicFrame.surface = blue;
    polygon({b, d, c});
    std::vector<bool> uni = referenceCoverage(a, b, c, 16, 16);
    std::vector<bool> other = referenceCoverage(b, d, c, 16, 16);
    int writes = 0, wanted = 0;
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_FALSE(first[i] && second[i]) << "pixel " << i << " written twice";
        writes += first[i] + second[i];
        wanted += uni[i] || other[i];
        EXPECT_EQ(first[i], uni[i]) << i;
        EXPECT_EQ(second[i], other[i]) << i;
        std::uint32_t px = basicFrame.colour[i];
        // Full red from the ambient 1.
        if (first[i]) {
            // Red sits in the lowest byte and blue in the third, hence the shift by 16 for the
            // second triangle. The mask leaves the top byte unjudged.
            EXPECT_EQ(px & 0xFFFFFF, 0xFFu) << i;
        }
        if (second[i]) {
            EXPECT_EQ(px & 0xFFFFFF, 0xFFu << 16) << i;
        }
    }
    // No pixel is in both triangles, so equal totals also mean that no gap is left along the
    // shared edge.
    EXPECT_EQ(writes, wanted);
    // Keeps an empty drawing from passing; the two areas are about 78 and 47 pixels.
    EXPECT_GT(writes, 60);
}

// Coordinates are 16.16 fixed point. After edgeSetup, successive edgeStep calls give the crossings
// of successive rows, so a skipped call would shift the results that follow.
TEST(EdgeWalker, GivesTheFloorOfTheExactCrossing)
{
    std::mt19937 random(1234);
    std::uniform_int_distribution<std::int32_t> coordinate(-40 * 65536, 2000 * 65536);
    std::uniform_int_distribution<std::int32_t> height(1, 300 * 65536);
    for (int n = 0; n < 4000; ++n) {
        std::int32_t x0 = coordinate(random), y0 = coordinate(random), x1 = coordinate(random);
        // One edge in four is at most 65536 units, or one row, tall and so crosses one row or
        // none.
        std::int32_t y1 = y0 + (n % 4 == 0 ? height(random) % 65536 + 1 : height(random));
        EdgeStepper e;
        edgeSetup(&e, x0, y0, x1, y1);
        std::int64_t dx = static_cast<std::int64_t>(x1) - x0, dy = static_cast<std::int64_t>(y1) - y0;
        // Starts strictly after y0 and includes a y1 that lies on a row, as the fill rule does:
        // 2.0 to 8.0 gives rows 3 to 8.
        for (std::int64_t row = (y0 >> 16) + 1; row <= (y1 >> 16); ++row) {
            // x(row) = x0 + dx (row - y0) / dy, all in 1/65536 units.
            __int128 num = static_cast<__int128>(x0) * dy + static_cast<__int128>(dx) * (row * 65536 - y0);
            __int128 den = static_cast<__int128>(dy) * 65536;
            __int128 q = num / den;
            // Division truncates toward zero where the floor is wanted: -7 / 2 gives -3 and is
            // lowered to -4, while an exact -8 / 2 stays.
            if (num % den != 0 && num < 0)
                --q;
            ASSERT_EQ(edgeStep(&e), static_cast<std::int64_t>(q)) << "edge " << n << " row " << row;
        }
    }
}

TEST_F(Raster, ClippingKeepsTheTrianglesPixelsInsideTheVolume)
{
    // Image edges: a triangle reaching past all four edges.
    begin();
    ambient();
    const Pixel2 a{-6.3, 2.2}, b{21.6, -5.1}, c{7.7, 24.4};
    polygon({a, b, c});
    expectCoverage(referenceCoverage(a, b, c, 16, 16));
    basicFreeBuffers();

    // Near and far planes: a triangle tilted in depth. The eye stands at
    // z = 8 and looks down; near 1 and far 100 are eye distances, so world
    // z above 7 is in front of the near plane and below -92 past the far one.
    begin();
    ambient();
    const Pixel2 p[3] = {{1.2, 1.3}, {14.6, 2.4}, {7.3, 14.7}};
    // The eye distances are -6, 118 and 6: one corner behind the eye, one past the far plane and
    // one inside, so both planes cut.
    const double z[3] = {14.0, -110.0, 2.0};
    std::vector<double> v;
    for (int i = 0; i < 3; ++i) {
        v.push_back(p[i].x);
        v.push_back(worldY(p[i].y));
        v.push_back(z[i]);
    }
    ASSERT_EQ(basicTakePolygon(3, v.data(), nullptr), 0);
    std::vector<bool> inside = referenceCoverage(p[0], p[1], p[2], 16, 16);
    // The triangle's world z at a pixel centre, from its plane.
    double ux = p[1].x - p[0].x, uy = p[1].y - p[0].y, uz = z[1] - z[0];
    double vx = p[2].x - p[0].x, vy = p[2].y - p[0].y, vz = z[2] - z[0];
    double det = ux * vy - uy * vx;
    int kept = 0, cut = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            if (!inside[static_cast<std::size_t>(y) * 16 + x]) {
                EXPECT_FALSE(covered(x, y));
                continue;
            }
            // s and t are the weights of corners 1 and 2 at this centre; at corner 1 itself they
            // are 1 and 0. Depth is linear in them.
            double s = ((x - p[0].x) * vy - (y - p[0].y) * vx) / det;
            double t = (ux * (y - p[0].y) - uy * (x - p[0].x)) / det;
            double eyeDistance = 8.0 - (z[0] + s * uz + t * vz);
            bool inVolume = eyeDistance >= 1.0 && eyeDistance <= 100.0;
            EXPECT_EQ(covered(x, y), inVolume) << x << "," << y << " at " << eyeDistance;
            kept += inVolume;
            cut += !inVolume;
        }
    // Both counts need a lower bound, or a triangle the planes did not cut would pass too.
    EXPECT_GT(kept, 20);
    EXPECT_GT(cut, 3);
}

// The clipper works in place, so count has to be set again after a result that emptied the
// polygon.
TEST_F(Raster, ClipResults)
{
    begin();
    BasicClipPolygon poly{};
    poly.count = 3;
    const float inside[3][4] = {{1, 1, 5, 1}, {10, 2, 5, 1}, {4, 9, 5, 1}};
    for (int i = 0; i < 3; ++i)
        std::memcpy(poly.v[i], inside[i], sizeof inside[i]);
    EXPECT_EQ(basicClipPolygon(&poly, basicFrame.clip), clipInside);
    EXPECT_EQ(poly.count, 3);
    for (int i = 0; i < 3; ++i)
        poly.v[i][0] += 40;  // wholly beyond the right edge
    EXPECT_EQ(basicClipPolygon(&poly, basicFrame.clip), clipNothingLeft);
    EXPECT_EQ(poly.count, 0);
    poly.count = 3;
    for (int i = 0; i < 3; ++i)
        std::memcpy(poly.v[i], inside[i], sizeof inside[i]);
    // One corner beyond the right edge is replaced by two crossings, which makes 4 vertices. The
    // edge is at 15.5 because centres are at whole numbers and column 15 reaches half a pixel
    // further.
    poly.v[1][0] = 30;
    EXPECT_EQ(basicClipPolygon(&poly, basicFrame.clip), clipClipped);
    EXPECT_EQ(poly.count, 4);
    for (int i = 0; i < poly.count; ++i)
        EXPECT_LE(poly.v[i][0], 15.5f);
}

TEST_F(Raster, LongPolygonsAndQuadrilaterals)
{
    // A convex seven-vertex polygon covers what its fan covers.
    const std::vector<Pixel2> seven = {
        {3.2, 1.1}, {10.4, 1.6}, {14.3, 5.3}, {13.6, 11.3}, {8.1, 14.6}, {2.6, 12.2}, {1.2, 6.3}};
    for (bool neg : {false, true}) {
        SCOPED_TRACE(neg ? "neg_normal" : "plain");
        setBasicNegNormal(neg);
        // The last argument changes with the flag so that the same corner order stays on the side
        // that is kept.
        begin(16, 16, 1, neg ? 3 : 2);
        ambient();
        polygon(seven);
        std::vector<bool> fan(256);
        // Seven corners give five triangles around corner 0; their union equals the polygon only
        // because it is convex.
        for (std::size_t i = 2; i < seven.size(); ++i) {
            std::vector<bool> t = referenceCoverage(seven[0], seven[i - 1], seven[i], 16, 16);
            for (std::size_t k = 0; k < t.size(); ++k)
                fan[k] = fan[k] || t[k];
        }
        // The culling mode keeps only faces of one orientation: every strip
        // triangle faces the way the polygon does.
        expectCoverage(fan);
        basicFreeBuffers();
    }
    // The setting outlasts a frame, so it is put back for those that follow.
    setBasicNegNormal(false);
    // A dart whose diagonal P0-P2 runs outside it: split along P1-P3.
    begin();
    ambient();
    // A split along q0-q2 would fill the notch at q1: at x = 5 that diagonal is at about y = 5.7
    // but the outline at 9.35, so pixel (5, 7) would be drawn wrongly.
    const Pixel2 q0{0.5, 1.5}, q1{5.2, 9.7}, q2{14.5, 14.5}, q3{0.5, 14.5};
    polygon({q0, q1, q2, q3});
    std::vector<bool> want = referenceCoverage(q1, q2, q3, 16, 16);
    std::vector<bool> other = referenceCoverage(q1, q3, q0, 16, 16);
    for (std::size_t k = 0; k < want.size(); ++k)
        want[k] = want[k] || other[k];
    expectCoverage(want);
}

TEST_F(Raster, DegenerateAndUnsafeInputDrawsNothing)
{
    begin();
    ambient();
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const double bad[][9] = {
        {1, 1, 0, 5, 5, 0, 9, 9, 0},            // collinear
        {1, 1, 0, 1, 1, 0, 1, 1, 0},            // one point
        {nan, 1, 0, 5, 9, 0, 9, 2, 0},          // not a number
        {1, 1, 0, inf, 9, 0, 9, 2, 0},          // infinite
        {1e30, 1, 0, -1e30, 9, 0, 9, 1e30, 0},  // huge
    };
    // Bad input is dropped with result 0, not reported as an error. One frame takes it all, so a
    // stray pixel from any polygon shows in the check at the end.
    for (const auto& v : bad)
        EXPECT_EQ(basicTakePolygon(3, v, nullptr), 0);
    EXPECT_EQ(basicTakePolygon(2, bad[0], nullptr), 0);
    for (bool b : coverage())
        EXPECT_FALSE(b);
}

TEST_F(Raster, FrameSizesAndCrops)
{
    int modes[3] = {1, 1, 1};
    begin();
    BasicImageDesc big = image;
    // One long side is enough for a refusal: 32768 by 4 is only 131072 pixels.
    big.width = 32768;
    big.height = 4;
    EXPECT_EQ(basicBeginFrame(&camera, &big, modes), -1);
    big.width = 4;
    big.height = 32768;
    EXPECT_EQ(basicBeginFrame(&camera, &big, modes), -1);
    BasicImageDesc empty = image;
    empty.cropFlag = 1;
    // Entries 0 and 2 are the column limits, and 9 to 4 runs backwards. In the next crop 16 is one
    // past the last column, 15.
    const std::uint16_t backwards[4] = {9, 3, 4, 8};
    std::memcpy(empty.crop, backwards, sizeof backwards);
    EXPECT_EQ(basicBeginFrame(&camera, &empty, modes), -1);
    const std::uint16_t outside[4] = {3, 3, 16, 8};
    std::memcpy(empty.crop, outside, sizeof outside);
    EXPECT_EQ(basicBeginFrame(&camera, &empty, modes), -1);
    // Modes out of range are mode 1.
    int odd[3] = {0, 4, 7};
    ASSERT_EQ(basicBeginFrame(&camera, &image, odd), 0);
    EXPECT_EQ(basicFrame.shadingMode, 1);
    EXPECT_EQ(basicFrame.cullMode, 1);
}

TEST(BasicBlocks, SmallRequestsShareBlocksLargeOnesGetTheirOwn)
{
    // Ten requests of 2000 bytes fill one block from its top down.
    char* previous = static_cast<char*>(blockTake(2000));
    ASSERT_NE(previous, nullptr);
    for (int i = 1; i < 10; ++i) {
        char* next = static_cast<char*>(blockTake(2000));
        EXPECT_EQ(previous - next, 2000);
        previous = next;
    }
    // The last piece is the lowest, so the spent block is the 20000 bytes from here up. The range
    // checks below rely on that.
    char* spent = previous;
    // With the block spent, 2001 bytes get a block of their own and the
    // count is given back; 2000 bytes open a new shared block.
    char* own = static_cast<char*>(blockTake(2001));
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(own >= spent && own < spent + 20000);
    char* a = static_cast<char*>(blockTake(2000));
    char* b = static_cast<char*>(blockTake(2000));
    EXPECT_EQ(a - b, 2000);
    EXPECT_FALSE(a >= spent && a < spent + 20000);
    // Leaves no partly used block behind for whoever takes memory next.
    blockFreeAll();
}

}  // namespace
