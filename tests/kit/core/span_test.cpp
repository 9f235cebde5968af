// Span interpolation: the layout of pixel intervals, per-pixel deltas,
// evaluation at an x, and the samples and block entries of a span piece,
// with and without the sub-samples of ray-traced variables.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/core/scan/span_shading.h"
#include "kit/procs/shading_context.h"
#include "scan_support.h"

namespace {

using namespace scantest;

struct LayoutCase {
    double x0, x1;
    int32_t entries, interior;
    double firstCoverage, firstSample;
    double interiorSample;  // 0: none
    int32_t hasLast;
    double lastCoverage, lastSample;
};

TEST(KitSpanLayout, PixelIntervals)
{
    const LayoutCase cases[] = {
        // inside one pixel: sample at the centre, or at x0 when the centre is left of it
        {2.25, 2.75, 1, -1, 0.5, 2.5, 0, 0, 1.0, 2.5},
        {2.75, 2.875, 1, -1, 0.125, 2.75, 0, 0, 1.0, 2.5},
        {3.0, 4.0, 1, -1, 1.0, 3.5, 0, 0, 1.0, 3.5},
        {3.125, 3.25, 1, -1, 0.125, 3.25, 0, 0, 1.0, 3.5},  // x1 left of the centre: x1
        // partial, interior and partial pixels
        {2.25, 6.0, 4, 2, 0.75, 2.5, 3.5, 1, 1.0, 5.5},
        {0.5, 40.5, 41, 39, 0.5, 0.5, 1.5, 1, 0.5, 40.5},
        {1.625, 3.25, 3, 1, 0.375, 1.625, 2.5, 1, 0.25, 3.25},
        {1.0, 2.75, 2, 0, 1.0, 1.5, 0, 1, 0.75, 2.5},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.x0 << ", " << c.x1 << ")");
        VlPixelInterval p;
        layoutPixelInterval(fx(c.x0), fx(c.x1), &p);
        EXPECT_EQ(p.entryCount, c.entries);
        if (c.entries > 1) {
            EXPECT_EQ(p.interiorCount, c.interior);
        } else {
            EXPECT_LT(p.interiorCount, 0);
        }
        EXPECT_EQ(p.firstCoverage, fx(c.firstCoverage));
        EXPECT_EQ(p.firstSampleX, fx(c.firstSample));
        EXPECT_EQ(p.interiorSampleX, fx(c.interiorSample));
        EXPECT_EQ(p.hasFirst, 1);
        EXPECT_EQ(p.hasLast, c.hasLast);
        if (c.hasLast) {
            EXPECT_EQ(p.lastCoverage, fx(c.lastCoverage));
            EXPECT_EQ(p.lastSampleX, fx(c.lastSample));
        }
        EXPECT_EQ(p.width, fx(c.x1) - fx(c.x0));
        EXPECT_EQ(p.firstInterior, static_cast<int32_t>(std::floor(c.x0)) + 1);
    }
}

class KitSpan : public KitScan {
protected:
    void SetUp() override
    {
        KitScan::SetUp();
        gAnswer = 0;
    }
    // A span over [x0, x1) whose values after x, row and depth are given at
    // both ends, as the span builder makes it (whole-span changes).
    VlSpan* valuesSpan(VlPrim* p, double x0, double x1, uint32_t mask, std::vector<float> left,
                       std::vector<float> right)
    {
        VlSpan* s = span(p, x0, x1, 1.0, 3.0);
        s->mask = mask;
        s->n = static_cast<int16_t>(3 + left.size());
        for (size_t i = 0; i < left.size(); ++i) {
            s->S[3 + i] = left[i];
            s->D[3 + i] = right[i] - left[i];
        }
        spans.push_back(s);
        return s;
    }
    void TearDown() override
    {
        if (sk != nullptr)
            for (VlSpan* s : spans)
                returnBlockItem(sk->spanPool, s);
        spans.clear();
        KitScan::TearDown();
    }
    VlShdrContext* sc() { return r->rc.shading; }
    // The value of a linear quantity at x from its ends.
    static double lerp(double x0, double x1, double a, double b, double x)
    {
        return a + (b - a) * (x - x0) / (x1 - x0);
    }

    std::vector<VlSpan*> spans;
};

TEST_F(KitSpan, DeltasAndEvaluation)
{
    beginScan();
    VlPrim* p = owner();
    VlSpan* s = valuesSpan(p, 2.0, 12.0, kMaskPositions | kMaskVaries, {20.0f}, {40.0f});
    adjustVars(s, fx(1.0));  // left of the span: its start values
    EXPECT_EQ(s->flags & (kSpanDeltasPending | kSpanSlopeUnset), 0);
    EXPECT_FLOAT_EQ(s->D[0], 1.0f);
    EXPECT_FLOAT_EQ(s->D[2], 0.2f);
    EXPECT_FLOAT_EQ(s->D[3], 2.0f);
    EXPECT_FLOAT_EQ(s->cur[0], 2.0f);
    EXPECT_FLOAT_EQ(s->cur[3], 20.0f);
    adjustVars(s, fx(7.5));
    EXPECT_FLOAT_EQ(s->cur[0], 7.5f);
    EXPECT_NEAR(s->cur[2], lerp(2, 12, 1, 3, 7.5), 1e-6);
    EXPECT_NEAR(s->cur[3], lerp(2, 12, 20, 40, 7.5), 1e-5);

    // A span of a fifth of a pixel has no deltas: every sample gets its start.
    VlSpan* thin = valuesSpan(p, 4.0, 4.2, kMaskPositions | kMaskVaries, {5.0f}, {9.0f});
    adjustVars(thin, fx(4.1));
    for (int32_t i = 0; i < thin->n; ++i)
        EXPECT_EQ(thin->D[i], 0.0f);
    EXPECT_FLOAT_EQ(thin->cur[3], 5.0f);
}

TEST_F(KitSpan, PieceSamplesAndEntries)
{
    beginScan();
    VlPrim* p = owner();
    const uint32_t mask = kMaskPositions | kMaskVertexColors | kMaskVaries;  // positions and vertex colours, varying
    VlSpan* s = valuesSpan(p, 2.25, 6.0, mask, {0.0f, 1.0f, 0.5f, 1.0f}, {1.5f, 0.0f, 0.5f, 1.0f});
    ASSERT_EQ(prepareSampleArrays(r, mask, s->n), 0);
    VlPixelInterval pi;
    layoutPixelInterval(s->xStart, s->xEnd, &pi);
    VlBlockEntry entries[kBlockEntries];
    sc()->link.sampleCount = 0;
    int32_t count = 0;
    interpSpan(sc(), s, &pi, entries, &count);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(sc()->link.sampleCount, 4);
    const int32_t widths[] = {0xC000, 0x10000, 0x10000, 0x10000};
    const double xs[] = {2.5, 3.5, 4.5, 5.5};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(entries[i].width, widths[i]);
        EXPECT_NEAR(sc()->positions[3 * i], xs[i], 1e-5);
        EXPECT_NEAR(sc()->positions[3 * i + 2], lerp(2.25, 6.0, 1, 3, xs[i]), 1e-5);
        EXPECT_NEAR(sc()->vertexColors[4 * i], lerp(2.25, 6.0, 0.0, 1.5, xs[i]), 1e-5);
        EXPECT_NEAR(sc()->vertexColors[4 * i + 1], lerp(2.25, 6.0, 1.0, 0.0, xs[i]), 1e-5);
        EXPECT_FLOAT_EQ(sc()->vertexColors[4 * i + 2], 0.5f);
    }
    sc()->link.sampleCount = 0;

    // A flat span over ten pixels: one entry of the whole width, one sample,
    // taken where the first pixel's sample lies.
    VlSpan* flat = valuesSpan(p, 1.0, 11.0, kMaskPositions | kMaskVertexColors, {0.0f, 0, 0, 1}, {1.0f, 0, 0, 1});
    layoutPixelInterval(flat->xStart, flat->xEnd, &pi);
    interpSpan(sc(), flat, &pi, entries, &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(entries[0].width, fx(10.0));
    EXPECT_EQ(sc()->link.sampleCount, 1);
    EXPECT_NEAR(sc()->vertexColors[0], 0.05, 1e-6);
    sc()->link.sampleCount = 0;
}

TEST_F(KitSpan, ExtraValuesAndFlagBytes)
{
    beginScan();
    VlPrim* p = owner();
    const uint32_t mask = kMaskPositions | kMaskVaries | kMaskFlagBytes;
    VlSpan* s = valuesSpan(p, 0.0, 3.0, mask, {1.0f, 10.0f}, {4.0f, 40.0f});
    s->flags |= kSpanBackFacing;
    ASSERT_EQ(prepareSampleArrays(r, mask, s->n), 0);
    ASSERT_EQ(sc()->extraCount, 2);
    VlPixelInterval pi;
    layoutPixelInterval(s->xStart, s->xEnd, &pi);
    VlBlockEntry entries[kBlockEntries];
    int32_t count;
    sc()->link.sampleCount = 0;
    interpSpan(sc(), s, &pi, entries, &count);
    ASSERT_EQ(count, 3);
    for (int32_t i = 0; i < 3; ++i) {
        const double x = i + 0.5;
        EXPECT_NEAR(sc()->extra[i], lerp(0, 3, 1, 4, x), 1e-5);
        EXPECT_NEAR(sc()->extra[sc()->capacity + i], lerp(0, 3, 10, 40, x), 1e-4);
        EXPECT_EQ(sc()->flags[i], 1);
    }
    sc()->link.sampleCount = 0;
}

TEST_F(KitSpan, SubSamplesOfRayTracedVariables)
{
    view.rtLevel = 3;
    beginScan("flags=16");
    ASSERT_EQ(view.rtLevel, 3);
    VlPrim* p = owner();
    const uint32_t mask = kMaskPositions | kMaskRays | kMaskVaries;
    VlSpan* s = valuesSpan(p, 2.25, 6.0, mask, {}, {});
    ASSERT_EQ(prepareSampleArrays(r, mask, s->n), 0);
    VlPixelInterval pi;
    layoutPixelInterval(s->xStart, s->xEnd, &pi);
    VlBlockEntry entries[kBlockEntries];
    int32_t count;
    sc()->link.sampleCount = 0;
    sc()->reserved = 0;
    interpSpan(sc(), s, &pi, entries, &count);
    EXPECT_EQ(count, 4);
    ASSERT_EQ(sc()->link.sampleCount, 15);  // 4N + 7
    ASSERT_EQ(sc()->reserved, 4);
    const SubSampleMarker expected[] = {
        {kSubSampleFirst, 0}, {kSubSampleInterior, 5}, {kSubSampleInterior, 9}, {kSubSampleLast, 12}};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(sc()->scratch[i].kind, expected[i].kind);
        EXPECT_EQ(sc()->scratch[i].sample, expected[i].sample);
    }
    // First pixel: its sample at 2.5 lies half a pixel from the boundary 3;
    // then the boundary; then four per interior pixel around its centre; the
    // last pixel's sample at 5.5 from its boundary 5.
    const double xs[] = {2.5, 2.75, 3.0, 3.0, 3.25, 3.5, 3.75, 4.0, 4.25, 4.5, 4.75, 5.0, 5.0, 5.25, 5.5};
    for (int32_t i = 0; i < 15; ++i)
        EXPECT_NEAR(sc()->positions[3 * i], xs[i], 1e-5) << "sample " << i;

    // Level 2: 2N + 5.
    view.rtLevel = 2;
    sc()->link.sampleCount = 0;
    sc()->reserved = 0;
    interpSpan(sc(), s, &pi, entries, &count);
    EXPECT_EQ(sc()->link.sampleCount, 9);
    EXPECT_EQ(sc()->reserved, 4);
    // The first pixel's sample lies half a pixel left of its boundary: B - 0.5, B.
    EXPECT_NEAR(sc()->positions[0], 2.5, 1e-5);
    EXPECT_NEAR(sc()->positions[3], 3.0, 1e-5);
    sc()->link.sampleCount = 0;
    sc()->reserved = 0;
}

TEST_F(KitSpan, FlatPiecesKeepNoSubSampleMarkers)
{
    view.rtLevel = 3;
    beginScan("flags=16");
    VlPrim* p = owner();
    const uint32_t mask = kMaskPositions | kMaskRays;  // ray records, but the same result everywhere
    VlSpan* s = valuesSpan(p, 2.25, 6.0, mask, {}, {});
    ASSERT_EQ(prepareSampleArrays(r, mask, s->n), 0);
    VlPixelInterval pi;
    layoutPixelInterval(s->xStart, s->xEnd, &pi);
    VlBlockEntry entries[kBlockEntries];
    int32_t count;
    sc()->link.sampleCount = 3;  // a batch already holds three samples and one marker
    sc()->reserved = 1;
    interpSpan(sc(), s, &pi, entries, &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(entries[0].width, pi.width);
    EXPECT_EQ(sc()->link.sampleCount, 4);
    EXPECT_EQ(sc()->reserved, 1);  // the filter stays in step with the entries
    EXPECT_NEAR(sc()->positions[9], 2.5, 1e-5);
    sc()->link.sampleCount = 0;
    sc()->reserved = 0;
}

TEST_F(KitSpan, FootprintTerms)
{
    beginScan();
    VlPrim* p = owner();
    const uint32_t mask = kMaskPositions | kMaskTexture | kMaskMipMapped | kMaskVaries;
    // u from 0 to 4 over [0, 4); one row up the span was [1, 5) (left and
    // right edges step -1 a row), with u from 1 to 9 there.
    VlSpan* s = valuesSpan(p, 0.0, 4.0, mask, {0.0f, 0.0f}, {4.0f, 0.0f});
    s->texIndex = 3;
    s->leftStep = fx(-1.0);
    s->rightStep = fx(-1.0);
    s->upStart[0] = 1.0f;
    s->upDelta[0] = 8.0f;
    s->upDepthStart = 1.0f;
    s->upDepthDelta = 2.0f;
    ASSERT_EQ(prepareSampleArrays(r, mask, s->n), 0);
    adjustVars(s, fx(2.0));
    // Per pixel one row up: 8 / 4 = 2; moved from x 1 to x 0: 1 - 2 = -1.
    EXPECT_FLOAT_EQ(s->upDelta[0], 2.0f);
    EXPECT_FLOAT_EQ(s->upStart[0], -1.0f);
    EXPECT_FLOAT_EQ(s->upCur[0], 3.0f);
    // Depth one row up: 1 + 2 over four pixels, moved to x 0: 0.5, then two pixels on.
    EXPECT_FLOAT_EQ(s->upDepth, 1.5f);
    EXPECT_FLOAT_EQ(s->rightDepth, s->cur[2] + s->D[2]);
    setSpanSample(s, sc(), 0);
    EXPECT_FLOAT_EQ(sc()->uv[0], 2.0f);
    EXPECT_FLOAT_EQ(sc()->uv2[0], 3.0f);  // one pixel right
    EXPECT_FLOAT_EQ(sc()->uv3[0], 3.0f);  // one row up
    EXPECT_FLOAT_EQ(sc()->uvAux1[0], s->rightDepth);
    EXPECT_FLOAT_EQ(sc()->uvAux2[0], s->upDepth);
}

}  // namespace
