// Spans from polygon and line edges, through the polygon's scan-line draw
// slot and the rows of the scan: the spans of a triangle against its own
// geometry, span values and their whole-span changes, slivers carried to
// the next span, line spans, unpaired edges and polylines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kit/core/prims/polygon.h"
#include "scan_support.h"

namespace {

using namespace scantest;

class KitSpanEdges : public KitScan {
protected:
    void begin(int16_t aaMode = 1)
    {
        view.aaMode = aaMode;
        beginScan();
        identityView();
    }
    // The x where the segment (ax, ay)-(bx, by) crosses the row line y.
    static double crossX(double ax, double ay, double bx, double by, double y)
    {
        return ax + (bx - ax) * (y - ay) / (by - ay);
    }
    int32_t countEntries(YSortEnter kind)
    {
        int32_t n = 0;
        for (int32_t row = 0; row < sk->ysort->rows; ++row)
            for (YSortEntry* e = sk->ysort->buckets[row].head; e != nullptr; e = e->next)
                n += e->enter == kind;
        return n;
    }
};

TEST_F(KitSpanEdges, TriangleRowsFollowItsEdges)
{
    begin();
    // Top (4, 12), left (1, 2), right (10, 4).
    VlPrim* p = preparedPolygon({4, 12, 5, 1, 2, 5, 10, 4, 5});
    ASSERT_EQ(polySLRender(r, p), 0);
    EXPECT_EQ(p->classWord, 3);
    ASSERT_EQ(scanRows(), 0);
    // Row 12 lies on the top vertex and row 2 on the bottom one: both give
    // empty spans. Every row between gives one interval.
    ASSERT_EQ(gDrawn.size(), 9u);
    for (size_t i = 0; i < gDrawn.size(); ++i) {
        const int32_t row = drawnRow[i];
        EXPECT_EQ(row, 11 - static_cast<int32_t>(i));
        const double left = crossX(4, 12, 1, 2, row);
        const double right = row >= 4 ? crossX(4, 12, 10, 4, row) : crossX(10, 4, 1, 2, row);
        // Per-row changes are truncated to 16.16: each row may lose one unit.
        const double slack = (12 - row + 1) / 65536.0;
        EXPECT_NEAR(gDrawn[i].x0 / 65536.0, left, slack) << "row " << row;
        EXPECT_NEAR(gDrawn[i].x1 / 65536.0, right, slack) << "row " << row;
        EXPECT_EQ(gDrawn[i].front, p);
        EXPECT_TRUE(gDrawn[i].behind.empty());
    }
}

TEST_F(KitSpanEdges, BackFacingAndShadowSpans)
{
    begin();
    // Two triangles wound opposite ways: one of them is seen from its back.
    VlPrim* p = preparedPolygon({4, 12, 5, 10, 4, 5, 1, 2, 5});
    VlPrim* q = preparedPolygon({20, 12, 5, 18, 2, 5, 26, 2, 5});
    q->flags |= kPrimNoColour;  // a shadow-volume polygon
    auto back = [](VlPrim* x) { return (static_cast<VlPolyRender*>(x->renderData)->state & kPolyBackFacing) != 0; };
    ASSERT_NE(back(p), back(q));
    ASSERT_EQ(polySLRender(r, p), 0);
    ASSERT_EQ(polySLRender(r, q), 0);
    ASSERT_EQ(scanRows(), 0);
    int32_t seen[2] = {0, 0};
    for (const Drawn& d : gDrawn) {
        ++seen[d.front == q];
        EXPECT_EQ((d.flags & kSpanBackFacing) != 0, back(d.front));
        EXPECT_EQ((d.flags2 & kSpanShadow) != 0, d.front == q);
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
}

TEST_F(KitSpanEdges, SpanValuesFromTheirEdges)
{
    begin();
    VlPrim* p = owner();
    // Two edges of a polygon with texture coordinates (x 256 on the grid)
    // and one extra value, on row 6.
    const uint32_t mask = kMaskPositions | kMaskTexture;
    int32_t av[6] = {fx(2.0), fx(6.0), fx(1.0), fx(0.5 * 256), fx(0.25 * 256), fx(10.0)};
    int32_t ad[6] = {fx(-0.5), -kFix, fx(0.25), 0, 0, 0};
    int32_t bv[6] = {fx(8.0), fx(6.0), fx(3.0), fx(1.5 * 256), fx(0.75 * 256), fx(30.0)};
    int32_t bd[6] = {fx(0.5), -kFix, 0, 0, 0, 0};
    PassiveEdge a{}, b{};
    for (PassiveEdge* e : {&a, &b})
        e->n = 6, e->mask = mask, e->prim = p;
    a.start = av, a.delta = ad, b.start = bv, b.delta = bd;
    b.flags = kPenUpward;
    sk->row = 6;
    sk->rowY = fx(6.0);
    VlSpan s{};
    ASSERT_EQ(spanPEN(sk, od, &s, &a, &b), 1);
    EXPECT_EQ(s.xStart, fx(2.0));
    EXPECT_EQ(s.xEnd, fx(8.0));
    EXPECT_EQ(s.startDepth, fx(1.0));
    EXPECT_EQ(s.endDepth, fx(3.0));
    EXPECT_EQ(s.n, 6);
    EXPECT_EQ(s.flags, kSpanDeltasPending | kSpanSlopeUnset);
    EXPECT_FLOAT_EQ(s.S[0], 2.0f);
    EXPECT_FLOAT_EQ(s.D[0], 6.0f);
    EXPECT_FLOAT_EQ(s.S[1], 6.0f);
    EXPECT_FLOAT_EQ(s.D[1], 0.0f);
    EXPECT_FLOAT_EQ(s.S[2], 1.0f);
    EXPECT_FLOAT_EQ(s.D[2], 2.0f);
    EXPECT_FLOAT_EQ(s.S[3], 0.5f);  // texture coordinates back from x 256
    EXPECT_FLOAT_EQ(s.D[3], 1.0f);
    EXPECT_FLOAT_EQ(s.S[4], 0.25f);
    EXPECT_FLOAT_EQ(s.D[4], 0.5f);
    EXPECT_FLOAT_EQ(s.S[5], 10.0f);  // extra values as they are
    EXPECT_FLOAT_EQ(s.D[5], 20.0f);
    EXPECT_EQ(s.texIndex, 3);

    // The footprint terms from the edges' per-row changes: one row up the
    // left edge was at x 2.5 with depth 0.75.
    s = VlSpan{};
    a.mask = b.mask = mask | kMaskMipMapped;
    ad[3] = fx(0.125 * 256);
    ASSERT_EQ(spanPEN(sk, od, &s, &a, &b), 1);
    EXPECT_EQ(s.leftStep, fx(-0.5));
    EXPECT_EQ(s.rightStep, fx(0.5));
    EXPECT_FLOAT_EQ(s.upStart[0], 0.5f - 0.125f);
    EXPECT_FLOAT_EQ(s.upDelta[0], 1.5f - 0.375f);
    EXPECT_FLOAT_EQ(s.upDepthStart, 0.75f);
    EXPECT_FLOAT_EQ(s.upDepthDelta, 3.0f - 0.75f);

    // Edges that enclose nothing make no span.
    bv[0] = fx(2.0);
    EXPECT_EQ(spanPEN(sk, od, &s, &a, &b), 0);
}

// Flat spans (x, y and z, edges with deltas) take a short road of their own:
// the span record and the edges' carry words it leaves are those of the
// general road, byte for byte, and its values those of the formulas (x and
// depth over 65536, their changes over the span, the row).
TEST_F(KitSpanEdges, FlatSpansAreThoseOfTheGeneralRoad)
{
    struct Restore {
        ~Restore() { setFlatSpans(true); }
    } restore;
    begin();
    VlPrim* p = owner();
    struct Case {
        int32_t ax, az, bx, bz;
        int16_t carry;
        int32_t carryX;
        uint32_t mask;
    };
    const Case cases[] = {
        {fx(2.0), fx(1.0), fx(8.0), fx(3.0), 0, 0, kMaskPositions},
        {fx(2.25), fx(-5.5), fx(2.25) + 300, fx(40000.75), 0, 0, kMaskPositions | kMaskTransparent},
        {fx(3.0), fx(7.0), fx(9.5), fx(7.0), 1, fx(1.5), kMaskPositions},  // carried left x
        {fx(4.0), fx(7.0), fx(4.0), fx(2.0), 0, 0, kMaskPositions},        // encloses nothing
        {fx(6.0), fx(7.0), fx(5.0), fx(2.0), 1, fx(5.5), kMaskPositions},  // carried, still nothing
        {0, 0x7ffffff0, fx(32.0), INT32_MIN + 3, 0, 0, kMaskPositions},    // extreme depths
    };
    sk->row = 6;
    sk->rowY = fx(6.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.ax << " to " << c.bx);
        VlSpan spans[2];
        int32_t made[2];
        int16_t carries[2][2];
        int64_t counted[2];
        for (int way = 0; way < 2; ++way) {
            setFlatSpans(way == 0);
            int32_t av[3] = {c.ax, fx(6.0), c.az}, ad[3] = {fx(-0.5), -kFix, fx(0.25)};
            int32_t bv[3] = {c.bx, fx(6.0), c.bz}, bd[3] = {fx(0.75), -kFix, -fx(0.125)};
            PassiveEdge a{}, b{};
            for (PassiveEdge* e : {&a, &b})
                e->n = 3, e->mask = c.mask, e->prim = p;
            a.start = av, a.delta = ad, b.start = bv, b.delta = bd;
            b.flags = kPenUpward;
            a.carry = c.carry, a.carryX = c.carryX;
            b.carry = 1, b.carryX = fx(0.5);
            std::memset(static_cast<void*>(&spans[way]), 0xa5, sizeof(VlSpan));
            made[way] = spanPEN(sk, od, &spans[way], &a, &b);
            carries[way][0] = a.carry, carries[way][1] = b.carry;
            counted[way] = flatSpansMade();
        }
        EXPECT_GT(counted[0], 0);
        EXPECT_EQ(counted[1], 0);
        EXPECT_EQ(made[0], made[1]);
        EXPECT_EQ(std::memcmp(&spans[0], &spans[1], sizeof(VlSpan)), 0);
        for (int way = 0; way < 2; ++way)
            EXPECT_EQ(carries[way][0] | carries[way][1], 0);
        const int32_t left = c.carry ? c.carryX : c.ax;
        EXPECT_EQ(made[0], left < c.bx ? 1 : 0);
        const VlSpan& s = spans[0];
        EXPECT_EQ(s.edgeX, c.ax);
        EXPECT_EQ(s.xStart, left);
        EXPECT_EQ(s.xEnd, c.bx);
        EXPECT_EQ(s.startDepth, c.az);
        EXPECT_EQ(s.endDepth, c.bz);
        if (made[0] == 0)
            continue;
        EXPECT_EQ(s.flags, kSpanDeltasPending | kSpanSlopeUnset);
        EXPECT_EQ(s.S[0], static_cast<float>(left) / 65536.0f);
        EXPECT_EQ(s.D[0], static_cast<float>((static_cast<double>(c.bx) - left) / 65536.0));
        EXPECT_EQ(s.S[1], 6.0f);
        EXPECT_EQ(s.D[1], 0.0f);
        EXPECT_EQ(s.S[2], static_cast<float>(c.az) / 65536.0f);
        EXPECT_EQ(s.D[2], static_cast<float>((static_cast<double>(c.bz) - c.az) / 65536.0));
        for (int32_t i = 3; i < 3 + kSpanLanes; ++i)
            EXPECT_TRUE(s.S[i] == 0.0f && s.D[i] == 0.0f) << "value " << i;
    }
}

TEST_F(KitSpanEdges, SliversAreCarriedToTheNextSpan)
{
    begin();
    VlPrim* pa = owner();
    VlPrim* pb = owner();
    const float sliver = 5.0f + 100.0f / 65536.0f;
    // Polygon A is 100/65536 wide on rows 3 to 0; polygon B continues at its
    // right edge. Left edges run down, right edges up.
    PassiveEdge ta = penTemplate(pa, 3), tb = penTemplate(pb, 3);
    const float aL0[3] = {5, 4, 1}, aL1[3] = {5, 0, 1};
    const float aR0[3] = {sliver, 0, 1}, aR1[3] = {sliver, 4, 1};
    const float bL0[3] = {sliver, 4, 1}, bL1[3] = {sliver, 0, 1};
    const float bR0[3] = {9, 0, 1}, bR1[3] = {9, 4, 1};
    for (auto [t, e0, e1] :
         {std::tuple{&tb, bL0, bL1}, std::tuple{&tb, bR0, bR1}, std::tuple{&ta, aL0, aL1}, std::tuple{&ta, aR0, aR1}})
        ASSERT_EQ(addPassiveEdge(sk, t, e0, e1), 0);
    ASSERT_EQ(scanRows(3), 0);
    ASSERT_EQ(gDrawn.size(), 1u);
    EXPECT_EQ(gDrawn[0].front, pb);
    EXPECT_EQ(gDrawn[0].x0, fx(5.0));  // B reaches left over the dropped sliver
    EXPECT_EQ(gDrawn[0].x1, fx(9.0));
}

TEST_F(KitSpanEdges, LineSpansCoverAPixelAndStopAtTheGridEdge)
{
    begin();
    VlPrim* p = owner();
    LineEdge t{};
    t.prim = p;
    const float a0[3] = {3.25f, 5.5f, 1}, a1[3] = {3.5f, 5.6f, 1};   // inside one pixel
    const float b0[3] = {30.0f, 9.5f, 1}, b1[3] = {40.0f, 9.6f, 1};  // past the right edge
    ASSERT_EQ(addLineEdge(sk, &t, a0, a1), 0);
    ASSERT_EQ(addLineEdge(sk, &t, b0, b1), 0);
    ASSERT_EQ(scanRows(), 0);
    ASSERT_EQ(gDrawn.size(), 2u);
    EXPECT_EQ(drawnRow[0], 9);
    EXPECT_EQ(gDrawn[0].x0, fx(30.0));
    EXPECT_EQ(gDrawn[0].x1, fx(32.0));
    EXPECT_EQ(drawnRow[1], 5);
    EXPECT_EQ(gDrawn[1].x0, fx(3.25));
    EXPECT_EQ(gDrawn[1].x1, fx(4.25));
}

TEST_F(KitSpanEdges, UnpairedEdgesAreReported)
{
    begin();
    VlPrim* p = owner();
    PassiveEdge t = penTemplate(p, 3);
    const float e0[3] = {5, 4, 1}, e1[3] = {5, 0, 1};
    ASSERT_EQ(addPassiveEdge(sk, &t, e0, e1), 0);
    ASSERT_EQ(scanRows(3), 0);  // the callback lets the row go on
    EXPECT_EQ(gReports, 1);
    EXPECT_EQ(gLastReport, 0x1005B);
    EXPECT_TRUE(gDrawn.empty());
    gAnswer = 1;
    EXPECT_EQ(od->drawRow(r, od), kVlCallbackStop | 0x1005B);
}

// An edge that ends on a row moves by the part of the last row step that
// lies on it: each value v + trunc (delta x part / 65536), saturated to 32
// bits, landing on the bottom vertex. The expected values are worked out in
// long double; the parts cover a whole step, none, and (an edge asked to end
// far below its bottom, which the scan never does) beyond one step.
TEST(KitEdgeEnd, EdgesEndOnTheirBottomVertex)
{
    ViewPort vp;
    initViewPort(&vp, 64, 64);
    struct Case {
        int32_t n;
        int32_t bottomY, rowY;
        int32_t v[5], d[5];
    };
    const Case cases[] = {
        {3, 0x48000, 0x40000, {0x30000, 0x50000, 0x8000}, {0x1234, -0x4000, 0x77}},            // half a step
        {3, 0x50000, 0x40000, {0x30000, 0x50000, 0x8000}, {0x1234, -0x4000, -0x77}},           // a whole step
        {3, 0x40001, 0x40000, {0x30000, 0x50000, 0x8000}, {-0x3fff, 0, 0x10001}},              // one unit
        {3, 0x4ffff, 0x40000, {7, 0, -7}, {-1, 0, 1}},                                         // rounds toward zero
        {3, 0x4c000, 0x40000, {INT32_MAX - 5, 0, INT32_MIN + 5}, {0x7fffffff, 0, INT32_MIN}},  // saturates
        {5, 0x44000, 0x40000, {0x10000, 0, 0x20000, -0x7000, 0x123456}, {0x10000, 0, -0x8000, 0x7fff, -3}},
        {3, 0x60000, 0x40000, {0x30000, 0x50000, 0x8000}, {0x1234, 0, -0x77}},      // -1 step beyond
        {3, 0x40000, 0x60000, {0x30000, 0x50000, 0x8000}, {0x1234, 0, INT32_MIN}},  // 3 steps on, saturates
    };
    for (const Case& c : cases) {
        int32_t v[5], d[5];
        std::copy(c.v, c.v + 5, v);
        std::copy(c.d, c.d + 5, d);
        PassiveEdge edge{};
        PassiveEdge* p = &edge;
        p->n = static_cast<int16_t>(c.n);
        p->bottomY = c.bottomY;
        p->start = v, p->delta = d;
        endPassiveEdge(p, c.rowY, &vp);
        const long double part = static_cast<long double>(vp.rowStep) - c.bottomY + c.rowY;
        EXPECT_TRUE(p->flags & kPenEnded);
        EXPECT_EQ(p->start[1], c.bottomY);
        for (int32_t i = 0; i < c.n; ++i) {
            if (i == 1)
                continue;
            const long double moved = std::trunc(static_cast<long double>(c.d[i]) * part / 65536.0L);
            const long double want =
                std::clamp(static_cast<long double>(c.v[i]) + std::clamp(moved, -2147483648.0L, 2147483647.0L),
                           -2147483648.0L,
                           2147483647.0L);
            EXPECT_EQ(p->start[i], static_cast<int32_t>(want))
                << "bottom " << c.bottomY << " row " << c.rowY << " value " << i;
        }
    }
    // Without deltas the edge takes its lower vertex as it stands.
    int32_t upper[3] = {0x10000, 0x50000, 5}, lower[3] = {0x20000, 0x48000, 9};
    PassiveEdge p{};
    p.n = 3;
    p.flags = kPenNoDeltas;
    p.bottomY = 0x48000;
    p.start = upper, p.delta = lower;
    endPassiveEdge(&p, 0x40000, &vp);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(upper[i], lower[i]);
}

TEST_F(KitSpanEdges, PolylinesInTheFilteredModes)
{
    begin(5);
    // Sample rows 4 x 16 + 3; a closed polyline whose top segment lies above
    // the grid.
    VlPrim* p = preparedPolygon({2, 10, 5, 12, 10, 5, 12, 90, 5, 2, 90, 5});
    static_cast<VlPolyRender*>(p->renderData)->mask |= 0x10;
    ASSERT_EQ(polySLRender(r, p), 0);
    // Three visible segments, each four times one sample row apart.
    EXPECT_EQ(countEntries(enterLEN), 12);
    EXPECT_EQ(countEntries(enterPEN), 0);
    // The bottom segment's four copies lie on rows 9, 8, 7 and 6.
    for (int32_t row = 6; row <= 9; ++row) {
        bool bottom = false;
        for (YSortEntry* e = sk->ysort->buckets[row].head; e != nullptr; e = e->next) {
            auto* l = static_cast<LineEdge*>(e->payload);
            bottom |= l->topY == fx(row + 1.0) && (l->flags & kLenPoint);
        }
        EXPECT_TRUE(bottom) << "row " << row;
    }
}

}  // namespace
