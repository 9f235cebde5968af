// Span visibility along one sample row: intervals of crossing spans, spans
// that arrive too late, spans hidden behind opaque and transparent spans,
// equal depths, and the crossing test of nearly parallel spans.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/core/prims/polygon.h"
#include "kit/core/scan/span_shading.h"
#include "scan_support.h"

namespace {

using namespace scantest;

class KitVisibility : public KitScan {
protected:
    void SetUp() override
    {
        KitScan::SetUp();
        beginScan();
        sk->row = 5;
        visBegin(sk);
    }
    int32_t add(VlSpan* s) { return visAddSpan(r, od, s, s->prim); }
    int32_t flush() { return visFlushRow(r, od); }
    // Spans taken from the pool and not given back.
    int32_t spansOut()
    {
        const VlBlockMgr* p = sk->spanPool;
        return p->totalItems - p->freeCount - p->uncarved;
    }
};

TEST_F(KitVisibility, CrossingSpansGiveThreeIntervals)
{
    VlPrim* a = owner();
    VlPrim* b = owner();
    // a rises from depth 1 to 5 over [0, 10); b falls from 4 to 0 over
    // [2, 10): a is nearer until 1 + 0.4 x = 5 - 0.5 x, at x = 40 / 9.
    ASSERT_EQ(add(span(a, 0, 10, 1, 5)), 0);
    ASSERT_EQ(add(span(b, 2, 10, 4, 0)), 0);
    ASSERT_EQ(flush(), 0);
    ASSERT_EQ(gDrawn.size(), 3u);
    EXPECT_EQ(gDrawn[0].front, a);
    EXPECT_EQ(gDrawn[0].x0, 0);
    EXPECT_EQ(gDrawn[0].x1, fx(2));
    EXPECT_TRUE(gDrawn[0].behind.empty());
    EXPECT_EQ(gDrawn[1].front, a);
    EXPECT_EQ(gDrawn[1].x0, fx(2));
    EXPECT_NEAR(gDrawn[1].x1 / 65536.0, 40.0 / 9.0, 0.01);
    EXPECT_GT(gDrawn[1].x1, fx(40.0 / 9.0));  // just past the crossing
    ASSERT_EQ(gDrawn[1].behind.size(), 1u);
    EXPECT_EQ(gDrawn[1].behind[0], b);
    EXPECT_EQ(gDrawn[2].front, b);
    EXPECT_EQ(gDrawn[2].x0, gDrawn[1].x1);
    EXPECT_EQ(gDrawn[2].x1, fx(10));
    ASSERT_EQ(gDrawn[2].behind.size(), 1u);
    EXPECT_EQ(gDrawn[2].behind[0], a);
    // The row is over: nothing listed, the spans back in their pool.
    EXPECT_EQ(sk->vis.front, nullptr);
    EXPECT_EQ(sk->vis.spent, nullptr);
    EXPECT_EQ(sk->vis.x, 0);
    EXPECT_EQ(spansOut(), 0);
}

// A span of constant depth behind one that rises past it comes in front at
// the crossing and stays there: the sweep does not creep on in tiny steps
// with the rising span still in front.
TEST_F(KitVisibility, AFlatSpanComesInFrontOfOneRisingPastIt)
{
    VlPrim* a = owner();
    VlPrim* flat = owner();
    // a rises from depth 1 to 5 over [0, 8); flat stays at 3 over [0, 10):
    // a is nearer until 1 + 0.5 x = 3, at x = 4.
    ASSERT_EQ(add(span(flat, 0, 10, 3, 3)), 0);
    ASSERT_EQ(add(span(a, 0, 8, 1, 5)), 0);
    ASSERT_EQ(flush(), 0);
    ASSERT_EQ(gDrawn.size(), 3u);
    EXPECT_EQ(gDrawn[0].front, a);
    EXPECT_EQ(gDrawn[0].x0, 0);
    EXPECT_NEAR(gDrawn[0].x1 / 65536.0, 4.0, 0.01);
    EXPECT_EQ(gDrawn[1].front, flat);
    EXPECT_EQ(gDrawn[1].x0, gDrawn[0].x1);
    EXPECT_EQ(gDrawn[1].x1, fx(8));
    ASSERT_EQ(gDrawn[1].behind.size(), 1u);
    EXPECT_EQ(gDrawn[1].behind[0], a);
    EXPECT_EQ(gDrawn[2].front, flat);
    EXPECT_EQ(gDrawn[2].x1, fx(10));
    EXPECT_TRUE(gDrawn[2].behind.empty());
    EXPECT_EQ(spansOut(), 0);
}

TEST_F(KitVisibility, SpansEndingBeforeTheCurrentXAreDropped)
{
    VlPrim* a = owner();
    VlPrim* b = owner();
    VlPrim* c = owner();
    ASSERT_EQ(add(span(a, 0, 4, 1, 1)), 0);
    ASSERT_EQ(add(span(b, 6, 8, 1, 1)), 0);  // the sweep is now at 6
    ASSERT_EQ(add(span(c, 2, 5, 0, 0)), 0);  // ends before 6: never drawn
    ASSERT_EQ(flush(), 0);
    ASSERT_EQ(gDrawn.size(), 2u);
    EXPECT_EQ(gDrawn[0].front, a);
    EXPECT_EQ(gDrawn[1].front, b);
    EXPECT_EQ(spansOut(), 0);
}

TEST_F(KitVisibility, HiddenBehindOpaqueOrSeenThroughTransparent)
{
    VlPrim* opaque = owner(0x1000);
    VlPrim* glass = owner(0x1000 | kMaskTransparent);
    VlPrim* back = owner();
    // Behind an opaque span that covers it: dropped on arrival.
    ASSERT_EQ(add(span(opaque, 0, 10, 1, 1)), 0);
    ASSERT_EQ(add(span(back, 2, 8, 5, 6)), 0);
    ASSERT_EQ(flush(), 0);
    for (const Drawn& d : gDrawn) {
        EXPECT_EQ(d.front, opaque);
        EXPECT_TRUE(d.behind.empty());
    }
    EXPECT_EQ(spansOut(), 0);

    // Behind a transparent one it stays listed behind it.
    gDrawn.clear();
    ASSERT_EQ(add(span(glass, 0, 10, 1, 1)), 0);
    ASSERT_EQ(add(span(back, 2, 8, 5, 6)), 0);
    ASSERT_EQ(flush(), 0);
    bool seenBehind = false;
    for (const Drawn& d : gDrawn) {
        EXPECT_EQ(d.front, glass);
        if (d.x0 >= fx(2) && d.x1 <= fx(8)) {
            ASSERT_EQ(d.behind.size(), 1u);
            EXPECT_EQ(d.behind[0], back);
            seenBehind = true;
        }
    }
    EXPECT_TRUE(seenBehind);

    // An opaque span that ends first does not hide it for good: it is drawn
    // where the opaque one has ended.
    gDrawn.clear();
    ASSERT_EQ(add(span(opaque, 0, 5, 1, 1)), 0);
    ASSERT_EQ(add(span(back, 2, 8, 5, 6)), 0);
    ASSERT_EQ(flush(), 0);
    ASSERT_FALSE(gDrawn.empty());
    EXPECT_EQ(gDrawn.back().front, back);
    EXPECT_EQ(gDrawn.back().x0, fx(5));
    EXPECT_EQ(gDrawn.back().x1, fx(8));
}

TEST_F(KitVisibility, EqualDepthsLetTheLaterSpanInFront)
{
    VlPrim* a = owner();
    VlPrim* b = owner();
    ASSERT_EQ(add(span(a, 0, 10, 2, 3)), 0);
    ASSERT_EQ(add(span(b, 0, 10, 2, 3)), 0);
    ASSERT_EQ(flush(), 0);
    ASSERT_EQ(gDrawn.size(), 1u);
    EXPECT_EQ(gDrawn[0].front, b);
    ASSERT_EQ(gDrawn[0].behind.size(), 1u);
    EXPECT_EQ(gDrawn[0].behind[0], a);
}

TEST_F(KitVisibility, DrawFailuresEndTheRow)
{
    VlPrim* a = owner();
    VlPrim* b = owner();
    gDrawAnswer = 77;
    ASSERT_EQ(add(span(a, 0, 4, 1, 1)), 0);
    const int32_t freeBefore = sk->spanPool->freeCount;
    EXPECT_EQ(add(span(b, 6, 8, 1, 1)), 77);
    EXPECT_EQ(sk->spanPool->freeCount, freeBefore + 1);  // the new span went back; the listed one stays
    EXPECT_EQ(sk->vis.front->prim, a);
}

TEST_F(KitVisibility, AdjacentSpansOfOneSurfaceShareAnId)
{
    // Only the adaptive modes number surfaces; the descriptor is told so here.
    od->aaMode = 6;
    // Two polygons of one plane facing the viewer, and one facing away.
    VlPrim* a = preparedPolygon({0, 0, 5, 0, 4, 5, 4, 4, 5, 4, 0, 5});
    VlPrim* b = preparedPolygon({4, 0, 5, 4, 4, 5, 8, 4, 5, 8, 0, 5});
    VlPrim* c = preparedPolygon({8, 0, 5, 12, 0, 5, 12, 4, 5, 8, 4, 5});
    auto facing = [](VlPrim* p) {
        auto* rec = static_cast<VlPolyRender*>(p->renderData);
        float f =
            rec->normal[0] * rec->vertices[0] + rec->normal[1] * rec->vertices[1] + rec->normal[2] * rec->vertices[2];
        return (rec->state & kPolyBackFacing) ? -f : f;
    };
    ASSERT_GT(facing(a) * facing(b), 0.0f);
    ASSERT_LT(facing(a) * facing(c), 0.0f);
    VlSpan* sa = span(a, 0, 4, 2, 3);
    VlSpan* sb = span(b, 4, 8, 3, 3.5);
    VlSpan* sc = span(c, 8, 12, 3.5, 4);
    ASSERT_EQ(add(sa), 0);
    const int32_t first = sa->surfaceId;
    EXPECT_EQ(first, facing(a) >= 0 ? -1 : 1);
    ASSERT_EQ(add(sb), 0);  // continues a: same x, same depth, same facing
    EXPECT_EQ(sb->surfaceId, first);
    ASSERT_EQ(add(sc), 0);  // faces the other way: the first id of the other sign
    EXPECT_EQ(sc->surfaceId, -first);
    EXPECT_EQ(static_cast<VlPolyRender*>(b->renderData)->surfaceId, first);
    ASSERT_EQ(flush(), 0);
    od->aaMode = 1;
}

// Two spans as the sweep sees them at x: current depth and slope per pixel.
struct SweepSpan {
    double xEnd, curDepth, endDepth, slope;  // pixels, depth units, depth per pixel
};
VlSpan sweepSpan(const SweepSpan& s)
{
    VlSpan v{};
    v.xEnd = fx(s.xEnd);
    v.curDepth = fx(s.curDepth);
    v.endDepth = fx(s.endDepth);
    v.slopeRatio = static_cast<float>(s.slope);  // 16.16 depth per 16.16 x is depth per pixel
    v.depthSlope = fx(s.slope);
    return v;
}

TEST(KitCrossing, WhereTheBackSpanComesInFront)
{
    int32_t x = -1;
    // Front rises 1 a pixel from 0, back falls 1 a pixel from 4: they meet 2
    // pixels on.
    VlSpan f = sweepSpan({10, 0, 10, 1.0}), k = sweepSpan({10, 4, -6, -1.0});
    ASSERT_EQ(a_X_b(&f, &k, &x, fx(3)), 1);
    EXPECT_EQ(x, fx(3) + 128 + fx(2));

    // Depth ranges that do not overlap never cross.
    f = sweepSpan({10, 0, 1, 0.1});
    k = sweepSpan({10, 2, 1.5, -0.05});
    EXPECT_EQ(a_X_b(&f, &k, &x, 0), 0);
    // A back span rising faster never comes in front.
    f = sweepSpan({10, 0, 1, 0.1});
    k = sweepSpan({10, 0.5, 3, 0.25});
    EXPECT_EQ(a_X_b(&f, &k, &x, 0), 0);
    // Still behind where the first of the two ends.
    f = sweepSpan({4, 0, 0.4, 0.1});
    k = sweepSpan({10, 2, 1.4, -0.06});
    EXPECT_EQ(a_X_b(&f, &k, &x, 0), 0);

    // A crossing that the numbers put at or left of the current x is moved
    // just past it.
    f = sweepSpan({10, 1, 11, 1.0});
    k = sweepSpan({10, 0.5, -9.5, -1.0});
    ASSERT_EQ(a_X_b(&f, &k, &x, fx(6)), 1);
    EXPECT_EQ(x, fx(6) + 128);
}

TEST(KitCrossing, NearlyParallelSpansDoNotOverflow)
{
    // Slopes one float step apart and depths a long way apart: the crossing
    // lies some 10^13 units away, beyond any 32-bit x. It is compared with
    // the back span's end in double and answered as no crossing.
    VlSpan f{}, k{};
    f.xEnd = k.xEnd = fx(100);
    f.curDepth = -fx(16000);
    k.curDepth = fx(16000);
    f.slopeRatio = 1.0f;
    k.slopeRatio = std::nextafter(1.0f, 0.0f);
    f.depthSlope = fx(1.0);
    k.depthSlope = fx(1.0) - 1;
    // End depths as stored say the back span ends up in front.
    f.endDepth = fx(1000);
    k.endDepth = fx(900);
    int32_t x = 12345;
    EXPECT_EQ(a_X_b(&f, &k, &x, fx(5)), 0);
    EXPECT_EQ(x, 12345);
}

}  // namespace
