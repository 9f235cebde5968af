// Run tables in memory and the run builders.
#include <gtest/gtest.h>

#include <vector>

#include "kit/tables/runs.h"
#include "kit/tables/table_io.h"
#include "kit/tables/table_status.h"
#include "table_fixture.h"

namespace {

// Writes runs of equal colour into small memory tables and reads them back, then tests the
// functions that build and merge runs without a table. The fixture creates a table on request and
// releases it after the test. Writes go in row order, starting at the high-water mark or at the
// start of a stored run. The count handed back means texels after a write but runs after a read.
const uint8_t A[4] = {10, 20, 30, 255};
const uint8_t B[4] = {200, 0, 0, 128};

// Test bodies spell the type ::Run because testing::Test has a member function Run that hides the
// plain name.
Run run(uint16_t count, const uint8_t* c) { return Run{count, {c[0], c[1], c[2], c[3]}}; }

struct RunTable : ::testing::Test {
    RegistryContext reg;
    Table* t = nullptr;
    // Call it once per test: a second call would overwrite the only pointer to the first table,
    // and TearDown releases just the last one.
    void make(int32_t w, int32_t h) { t = makeMemoryTable(&reg.ctx, kTblTypeRun, w, h); }
    void TearDown() override { releaseTable(t); }
};

TEST_F(RunTable, TwoRowsOfOneRunEachAreIndexed)
{
    make(5, 2);
    ::Run rows[2] = {run(5, A), run(5, B)};
    int32_t done = 0;
    // One call fills both rows, since the second run begins exactly where row 0 ends.
    ASSERT_EQ(writeRuns(t, 0, 0, 2, &done, rows), 0);
    EXPECT_EQ(done, 10);
    // A stored run takes 6 bytes, 2 for the count and 4 for the colour.
    EXPECT_EQ(t->runIndex[kRunIndexFirstRow + 1], 6u);  // the second row starts at byte 6
    // The high-water mark counts texels, here 2 rows of 5.
    EXPECT_EQ(t->runIndex[kRunIndexHigh], 10u);
    ::Run out[4];
    ASSERT_EQ(readRuns(t, 1, 1, 3, &done, out), 0);
    ASSERT_EQ(done, 1);
    EXPECT_EQ(out[0].count, 3);
    EXPECT_EQ(out[0].rgba[0], 200);
}

TEST_F(RunTable, ReadingTrimsTheRunsAtBothEnds)
{
    make(10, 1);
    ::Run one = run(10, A);
    int32_t done = 0;
    ASSERT_EQ(writeRuns(t, 0, 0, 1, &done, &one), 0);
    ::Run out[4];
    // Texels 2 to 4 of a run of 10: two are cut off in front and five behind.
    ASSERT_EQ(readRuns(t, 2, 0, 3, &done, out), 0);
    ASSERT_EQ(done, 1);
    EXPECT_EQ(out[0].count, 3);
}

TEST_F(RunTable, ReadingAcrossRunsAndThroughTheRowFunction)
{
    make(6, 2);
    ::Run row0[3] = {run(2, A), run(3, B), run(1, A)};
    ::Run row1[1] = {run(6, B)};
    int32_t done = 0;
    ASSERT_EQ(writeRuns(t, 0, 0, 3, &done, row0), 0);
    ASSERT_EQ(writeRuns(t, 0, 1, 1, &done, row1), 0);
    ::Run out[6];
    // Column first, then row. Four texels from column 1 are one A and three B; the A in column 5
    // stays outside.
    int32_t xy[2] = {1, 0};
    ASSERT_EQ(readRow2D(t, xy, 4, &done, out), 0);
    ASSERT_EQ(done, 2);
    EXPECT_EQ(out[0].count, 1);
    EXPECT_EQ(out[1].count, 3);
    xy[0] = 0;
    xy[1] = 1;
    ASSERT_EQ(readRow2D(t, xy, 6, &done, out), 0);
    ASSERT_EQ(done, 1);
    EXPECT_EQ(out[0].count, 6);
}

TEST_F(RunTable, WritesMustFollowWhatWasWritten)
{
    make(8, 2);
    ::Run r[2] = {run(4, A), run(4, B)};
    int32_t done = 0;
    EXPECT_EQ(writeRuns(t, 0, 1, 1, &done, r), kTblRowOrder);  // beyond the high-water mark
    ASSERT_EQ(writeRuns(t, 0, 0, 2, &done, r), 0);
    EXPECT_EQ(writeRuns(t, 2, 0, 1, &done, r), kTblRunBoundary);  // inside the first run
    EXPECT_EQ(writeRuns(t, 4, 0, 1, &done, r), 0);                // on a boundary
    ::Run tooLong = run(9, A);
    // Row 1 is next in order, so the refusal comes from the length alone: 9 texels do not fit a
    // row of 8.
    EXPECT_EQ(writeRuns(t, 0, 1, 1, &done, &tooLong), kTblRunBoundary);  // would cross the row end
}

TEST_F(RunTable, ZeroCountRunsAreNotStored)
{
    make(4, 1);
    ::Run r[3] = {run(0, B), run(4, A), run(0, B)};
    int32_t done = 0;
    // Only the middle run is kept. Had the leading empty run been stored, the first colour read
    // back would be B.
    ASSERT_EQ(writeRuns(t, 0, 0, 3, &done, r), 0);
    EXPECT_EQ(done, 4);
    ::Run out[2];
    ASSERT_EQ(readRuns(t, 0, 0, 4, &done, out), 0);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(out[0].rgba[0], A[0]);
}

TEST_F(RunTable, ReadingRowsThatWereNeverWrittenFails)
{
    make(4, 3);
    ::Run r = run(4, A);
    int32_t done = 0;
    ASSERT_EQ(writeRuns(t, 0, 0, 1, &done, &r), 0);
    ::Run out[4];
    // Row 2 exists but was never written, while row 3 lies outside the table; the two cases give
    // different errors.
    EXPECT_EQ(readRuns(t, 0, 2, 4, &done, out), kTblRowOrder);
    EXPECT_EQ(readRuns(t, 0, 3, 4, &done, out), kTblOutOfRange);
}

TEST(RunBuilders, TexelsBecomeRunsOfEqualColour)
{
    std::vector<uint8_t> px;
    for (const uint8_t* c : {A, A, B, A})
        px.insert(px.end(), c, c + 4);
    ::Run runs[8];
    int32_t n = 0;
    ASSERT_EQ(rgbasbrn(px.data(), 4, runs, &n), 0);
    // The last A stays a run of its own, because only neighbouring texels are joined.
    ASSERT_EQ(n, 3);
    EXPECT_EQ(runs[0].count, 2);
    EXPECT_EQ(runs[1].count, 1);
    EXPECT_EQ(runs[1].rgba[3], 128);
    EXPECT_EQ(runs[2].count, 1);

    const uint8_t rgb[9] = {1, 2, 3, 1, 2, 3, 9, 9, 9};
    ASSERT_EQ(rgbsbrn(rgb, 3, runs, &n), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(runs[0].count, 2);
    EXPECT_EQ(runs[0].rgba[3], 255);  // RGB texels are opaque
    EXPECT_EQ(runs[1].rgba[0], 9);

    // An empty row still yields one run, with count 0, so the output needs room for at least one.
    ASSERT_EQ(rgbasbrn(px.data(), 0, runs, &n), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(runs[0].count, 0);
}

TEST(RunBuilders, LongRowsAreCutAtTheLargestCount)
{
    std::vector<uint8_t> px(70000 * 4, 7);
    ::Run runs[4];
    int32_t n = 0;
    ASSERT_EQ(rgbasbrn(px.data(), 70000, runs, &n), 0);
    ASSERT_EQ(n, 2);
    // The count is a 16-bit field, so 70000 equal texels become 65535 and 4465.
    EXPECT_EQ(runs[0].count, 65535);
    EXPECT_EQ(runs[1].count, 70000 - 65535);
}

TEST(RunBuilders, CompactMergesNeighboursOfEqualColour)
{
    ::Run r[4] = {run(2, A), run(1, A), run(1, B), run(5, B)};
    // Holds the number of runs on entry and the number left on return; merging happens in place.
    int32_t n = 4;
    ASSERT_EQ(compactSBrun(r, &n), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(r[0].count, 3);
    EXPECT_EQ(r[1].count, 6);
    EXPECT_EQ(r[1].rgba[0], B[0]);

    ::Run big[2] = {run(65000, A), run(1000, A)};
    // 65000 + 1000 = 66000 exceeds 65535, so both runs stay although their colours match.
    n = 2;
    compactSBrun(big, &n);
    EXPECT_EQ(n, 2);  // the sum would not fit a run
    n = 1;
    EXPECT_EQ(compactSBrun(r, &n), 0);
    EXPECT_EQ(n, 1);
}

}  // namespace
