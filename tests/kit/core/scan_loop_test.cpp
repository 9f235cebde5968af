// The scan-line renderer's plumbing and its scan loop: options, view checks,
// the output descriptor's sample grid and sub-region, the scene callbacks,
// and the schedule of delivered rows in every non-adaptive mode, interlaced
// or not.
#include <algorithm>
#include <array>
#include <set>

#include "kit/core/render/renderers.h"
#include "kit/core/scan_fixture.h"

namespace {

TEST_F(ScanWorld, OptionsKeepTheirDefaultsAndFlag16SetsFlag64)
{
    ASSERT_EQ(start(64, 48, 1, ""), 0);
    EXPECT_EQ(renderer->flags, 0);
    EXPECT_EQ(renderer->rc.rayTreeDepth, 4);
    EXPECT_EQ(renderer->rc.rayPruneThreshold, 0.0f);
    for (float s : renderer->rayScales)
        EXPECT_EQ(s, 1.0f);
    EXPECT_FLOAT_EQ(renderer->skeleton->contrastTolerance, 0.01f);

    ASSERT_EQ(start(64, 48, 1, "flags=16\trayTraceIntraShadowScale=0.25 aaaContrastTolerance=0.5"), 0);
    EXPECT_EQ(renderer->flags, 16 | 64);
    EXPECT_EQ(renderer->rayScales[5], 0.25f);
    EXPECT_EQ(renderer->rayScales[2], 0.001f);  // inter shadow keeps its default
    EXPECT_FLOAT_EQ(renderer->skeleton->contrastTolerance, 0.5f);

    // Cone footprints come only with ray tracing.
    ASSERT_EQ(start(64, 48, 1, "flags=32"), 0);
    EXPECT_EQ(renderer->flags, 0);
    EXPECT_EQ(renderer->coneFactor, 0.0f);
}

TEST_F(ScanWorld, SampleLevelRules)
{
    struct Case {
        const char* options;
        int16_t level;
        int32_t status;
        int16_t after;
    } cases[] = {
        {nullptr, 3, 0, 1},  // rewritten without ray tracing
        {nullptr, 9, 0, 1},
        {"flags=16", 3, 0, 3},
        {"flags=16", 4, 0x1014B, 4},  // refused before anything is made
        {"flags=16", 0, 0x1014B, 0},
    };
    for (const Case& c : cases) {
        view.rtLevel = c.level;
        EXPECT_EQ(start(32, 32, 1, c.options), c.status) << c.level;
        EXPECT_EQ(view.rtLevel, c.after);
        EXPECT_EQ(renderer != nullptr, c.status == 0);
    }
    for (int16_t mode : {0, 9, -1})
        EXPECT_EQ(start(32, 32, mode), 0x1014A) << mode;
}

TEST_F(ScanWorld, SampleGridOfEachMode)
{
    struct Case {
        int16_t mode;
        int32_t width, height;
    } cases[] = {
        {1, 10, 4},
        {2, 10, 4},
        {3, 10, 9},
        {4, 10, 13},
        {5, 10, 19},
        {6, 21, 9},
        {7, 31, 13},
        {8, 41, 17},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(start(10, 4, c.mode), 0) << c.mode;
        const VlOutputDesc* od = renderer->skeleton->od;
        EXPECT_EQ(od->sampleWidth, c.width) << c.mode;
        EXPECT_EQ(od->sampleHeight, c.height) << c.mode;
        EXPECT_EQ(od->bounds[2], c.width - 1);
        EXPECT_EQ(od->bounds[3], c.height - 1);
        // Modes 3 to 5 filter vertically through their row buffers.
        EXPECT_EQ(od->rows.sets, c.mode == 5 ? 2 : (c.mode == 3 || c.mode == 4) ? 1 : 0);
    }
}

TEST_F(ScanWorld, ViewsTooLargeForTheSampleGridAreRefused)
{
    // Every x and row y of the grid is 16.16: 32767 samples at most. A view
    // beyond has a code of its own, not that of a mode out of range.
    EXPECT_EQ(start(100, 8191, 5), 0);                                 // 4 x 8191 + 3 = 32767
    EXPECT_EQ(start(100, 8192, 5), kVlModRenderer | kVlViewTooLarge);  // 32771
    EXPECT_EQ(start(8191, 10, 8), 0);                                  // 4 x 8191 + 1
    EXPECT_EQ(start(8192, 10, 8), kVlModRenderer | kVlViewTooLarge);
    EXPECT_EQ(start(16384, 10, 6), kVlModRenderer | kVlViewTooLarge);  // 2 x 16384 + 1
    EXPECT_EQ(start(100, 16383, 3), 0);                                // 2 x 16383 + 1
    EXPECT_EQ(start(100, 16384, 3), kVlModRenderer | kVlViewTooLarge);
    EXPECT_EQ(start(32767, 2, 1), 0);
    EXPECT_EQ(start(40000, 2, 1), kVlModRenderer | kVlViewTooLarge);
}

TEST_F(ScanWorld, SubRegionChecksAndSampleRows)
{
    view.flags = kViewSubRegion;
    struct Bad {
        int16_t x, y, w, h;
    } bad[] = {{0, 0, 0, 2}, {0, 0, 2, 0}, {5, 0, 6, 2}, {-1, 0, 2, 2}, {0, 3, 2, 2}, {10, 0, 1, 1}, {0, 0, 11, 1}};
    for (const Bad& b : bad) {
        view.subX = b.x, view.subY = b.y, view.subW = b.w, view.subH = b.h;
        EXPECT_EQ(start(10, 4, 1), 0x100E6) << b.x << "," << b.y << "," << b.w << "," << b.h;
    }
    // Mode 5: rows 4y, 4h + 3; the view gets the sample-space rows from the bottom.
    view.subX = 2, view.subY = 1, view.subW = 3, view.subH = 2;
    ASSERT_EQ(start(10, 4, 5), 0);
    EXPECT_EQ(renderer->subRegion[0], 4);
    EXPECT_EQ(renderer->subRegion[1], 11);
    EXPECT_EQ(renderer->subRegion[2], 2 * 65536);
    EXPECT_EQ(renderer->subRegion[3], 5 * 65536);
    EXPECT_EQ(view.firstRow, 19 - 11 - 4);
    EXPECT_EQ(view.endRow, 19 - 4);
    EXPECT_EQ(view.firstCol, 2);
    EXPECT_EQ(view.endCol, 5);
    // Mode 7: columns 3x, 3w + 1 too.
    ASSERT_EQ(start(10, 4, 7), 0);
    EXPECT_EQ(renderer->subRegion[0], 3);
    EXPECT_EQ(renderer->subRegion[1], 7);
    EXPECT_EQ(renderer->subRegion[2], 6 * 65536);
    EXPECT_EQ(renderer->subRegion[3], 16 * 65536);
}

int32_t rootStop(void*, VlNode*) { return -1; }
int32_t rootGiven(void*, VlNode* node)
{
    *node = reinterpret_cast<VlNode>(1);
    return 0;
}
int32_t boundStop(void*, VlNode, float*) { return -1; }
int32_t noBound(void*, VlNode, float*) { return 1; }
int32_t noChildren(void*, VlNode) { return 1; }
int32_t noChild(void*, VlNode, VlNode, VlNode*) { return 1; }
int32_t noMatrix(void*, VlNode, Matrix4f*) { return 1; }

TEST_F(ScanWorld, RootAndBoundCallbacksThatAnswerMinusOne)
{
    ASSERT_EQ(start(8, 4, 1), 0);
    ASSERT_EQ(setSceneCallbacks(renderer, rootStop, noChildren, noChild, noMatrix, boundStop), 0);
    EXPECT_EQ(render(), static_cast<int32_t>(-1 | kVlModRenderer));
    EXPECT_TRUE(deliveries.empty());
    ASSERT_EQ(setSceneCallbacks(renderer, rootGiven, noChildren, noChild, noMatrix, boundStop), 0);
    EXPECT_EQ(render(), kVlStop | kVlModRenderer);
    EXPECT_TRUE(deliveries.empty());
    EXPECT_EQ(begins, 0);
    // A root without a bound and without children: an empty frame.
    ASSERT_EQ(setSceneCallbacks(renderer, rootGiven, noChildren, noChild, noMatrix, noBound), 0);
    EXPECT_EQ(render(), 0);
    EXPECT_EQ(deliveries.size(), 4u);
}

// The sample rows after which lines is called, and with what.
std::vector<std::array<int32_t, 3>> schedule(const std::vector<ScanWorld::Delivery>& d)
{
    std::vector<std::array<int32_t, 3>> out;
    for (const auto& x : d)
        out.push_back({x.done, x.total, x.sampleRow});
    return out;
}

TEST_F(ScanWorld, DeliveryScheduleOfModes1To5)
{
    using S = std::vector<std::array<int32_t, 3>>;
    ASSERT_EQ(start(6, 3, 1), 0);
    ASSERT_EQ(render(), 0);
    EXPECT_EQ(schedule(deliveries), (S{{1, 3, 2}, {2, 3, 1}, {3, 3, 0}}));
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);

    ASSERT_EQ(start(6, 4, 3), 0);  // sample height 9: row 8 is drawn but delivers nothing
    ASSERT_EQ(render(), 0);
    EXPECT_EQ(schedule(deliveries), (S{{1, 4, 6}, {2, 4, 4}, {3, 4, 2}, {4, 4, 0}}));

    ASSERT_EQ(start(6, 2, 4), 0);  // sample height 7
    ASSERT_EQ(render(), 0);
    EXPECT_EQ(schedule(deliveries), (S{{1, 2, 3}, {2, 2, 0}}));

    ASSERT_EQ(start(6, 2, 5), 0);  // sample height 11
    ASSERT_EQ(render(), 0);
    EXPECT_EQ(schedule(deliveries), (S{{1, 2, 4}, {2, 2, 0}}));
}

TEST_F(ScanWorld, InterlacedDeliveryInModes1And2)
{
    using S = std::vector<std::array<int32_t, 3>>;
    view.flags = kViewEvenRows;
    ASSERT_EQ(start(4, 5, 1), 0);
    ASSERT_EQ(render(), 0);
    // Output rows 0, 2, 4 from the top.
    EXPECT_EQ(schedule(deliveries), (S{{1, 5, 4}, {3, 5, 2}, {5, 5, 0}}));
    view.flags = kViewOddRows;
    ASSERT_EQ(start(4, 5, 2), 0);
    ASSERT_EQ(render(), 0);
    EXPECT_EQ(schedule(deliveries), (S{{2, 5, 3}, {4, 5, 1}}));
}

// Records the sample rows the frame draws.
std::vector<int32_t> gDrawn;
VlFrameMethod gDrawRow = nullptr;
int32_t recordDrawRow(VlRenderer* r, VlOutputDesc* od)
{
    gDrawn.push_back(r->skeleton->row);
    return gDrawRow(r, od);
}

TEST_F(ScanWorld, InterlacedFilteredModesDrawEveryRowOfADeliveredWindow)
{
    struct Mode {
        int16_t mode;
        int32_t s, t;  // sample rows per output row, context rows
    } modes[] = {{3, 2, 1}, {4, 3, 1}, {5, 4, 3}};
    const int32_t h = 5;
    for (const Mode& m : modes) {
        for (uint16_t flags : {kViewOddRows, kViewEvenRows}) {
            view.flags = flags;
            ASSERT_EQ(start(4, h, m.mode), 0);
            const int32_t sh = renderer->skeleton->od->sampleHeight;
            gDrawn.clear();
            gDrawRow = renderer->skeleton->od->drawRow;
            renderer->skeleton->od->drawRow = recordDrawRow;
            ASSERT_EQ(render(), 0);
            // Output row k (from the top) is made of the s + t sample rows
            // from s (h - k - 1) up; the top t rows are always drawn.
            std::set<int32_t> want;
            for (int32_t r = sh - m.t; r < sh; ++r)
                want.insert(r);
            std::vector<int32_t> delivered;
            for (int32_t k = 0; k < h; ++k) {
                if ((k % 2 == 1) != (flags == kViewOddRows))
                    continue;
                for (int32_t r = m.s * (h - k - 1); r < m.s * (h - k - 1) + m.s + m.t; ++r)
                    want.insert(r);
                delivered.push_back(k + 1);
            }
            std::set<int32_t> drawn(gDrawn.begin(), gDrawn.end());
            EXPECT_EQ(drawn, want) << "mode " << m.mode << " flags " << flags;
            std::vector<int32_t> got;
            for (const auto& d : deliveries)
                got.push_back(d.done);
            EXPECT_EQ(got, delivered) << "mode " << m.mode << " flags " << flags;
        }
    }
}

TEST_F(ScanWorld, InterlacedModes1And2DrawOnlyTheRowsTheyDeliver)
{
    const int32_t h = 5;
    for (int16_t mode : {1, 2}) {
        for (uint16_t flags : {kViewEvenRows, kViewOddRows}) {
            view.flags = flags;
            ASSERT_EQ(start(4, h, mode), 0);
            gDrawn.clear();
            gDrawRow = renderer->skeleton->od->drawRow;
            renderer->skeleton->od->drawRow = recordDrawRow;
            ASSERT_EQ(render(), 0);
            // A sample row is an output row: row k from the top is sample
            // row h - k - 1, and only the wanted half of them is drawn.
            std::vector<int32_t> want;
            for (int32_t k = 0; k < h; ++k)
                if ((k % 2 == 1) == (flags == kViewOddRows))
                    want.push_back(h - k - 1);
            EXPECT_EQ(gDrawn, want) << "mode " << mode << " flags " << flags;
            EXPECT_EQ(deliveries.size(), want.size()) << "mode " << mode << " flags " << flags;
        }
    }
    gDrawn.clear();
    gDrawRow = nullptr;
}

int32_t gPolls = 0;
int32_t pollStopsAtThird() { return ++gPolls == 3 ? 7 : 0; }

TEST_F(ScanWorld, AnswersOfTheOutputCallbacks)
{
    ASSERT_EQ(start(4, 6, 1), 0);
    linesAnswer = 5;
    EXPECT_EQ(render(), kVlStop | 5 | kVlModRenderer);
    EXPECT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(ends, 1);  // end is called after a stop

    linesAnswer = 0;
    beginAnswer = 9;
    EXPECT_EQ(render(), 9 | kVlModRenderer);  // without the stop bit, and no end
    EXPECT_TRUE(deliveries.empty());
    EXPECT_EQ(ends, 1);

    beginAnswer = 0;
    gPolls = 0;
    setAbortCallback(renderer, pollStopsAtThird);
    EXPECT_EQ(render(), kVlStop | 7 | kVlModRenderer);
    EXPECT_EQ(deliveries.size(), 3u);
    EXPECT_EQ(ends, 2);
}

}  // namespace
