// Table records: life cycle, the destroy path through the format, and the
// accessors; the version records of the table module and of the stubs.
#include <gtest/gtest.h>

#include <cstring>

#include "kit/tables/kit_stubs.h"
#include "kit/tables/table_status.h"
#include "table_fixture.h"

namespace {

// Follows a table record from creation to its last release, then checks the name, size, aspect and
// mip level accessors and the version and stub functions. The count functions play the part of a
// format: setFormatOps installs them, and global counters show which of them a release or finish
// reached. The counters outlive a test, so a test that reads them clears them first. The mip case
// lends the table a directory from the stack and takes it back before the release.
struct TableTest : ::testing::Test {
    RegistryContext reg;
};

TEST_F(TableTest, NewTableDefaults)
{
    Table* t = nullptr;
    ASSERT_EQ(newTable(&t, &reg.ctx, kTblFile), 0);
    EXPECT_EQ(t->refCount, 1);
    EXPECT_EQ(t->kind, -1);
    EXPECT_EQ(t->sampleMode, -1);
    EXPECT_EQ(t->storage, kTblFile);
    EXPECT_EQ(t->context, &reg.ctx);
    EXPECT_EQ(t->flags, 0u);
    EXPECT_EQ(t->name, nullptr);
    EXPECT_EQ(releaseTable(t), 0);
    EXPECT_EQ(releaseTable(nullptr), 0);
    EXPECT_EQ(destroyTable(nullptr), 0);
}

int32_t gFlushes = 0, gFinishes = 0, gCloses = 0;
int32_t closeAnswer = 0;
// The callback clears the unflushed mark itself, so a later finish or release finds nothing
// pending.
int32_t countFlush(Table* t)
{
    ++gFlushes;
    t->flags &= ~kTblUnflushed;
    return 0;
}
// The comma counts the call but answers 0, whatever the count has reached.
int32_t countFinish(Table*) { return ++gFinishes, 0; }
// The format state belongs to the format, so the close frees it and clears the pointer. The answer
// is settable, which lets a test play a failing close.
int32_t countClose(Table* t)
{
    ++gCloses;
    freeBytes(t->formatState);
    t->formatState = nullptr;
    return closeAnswer;
}

TEST_F(TableTest, LastReleaseFlushesClosesAndFreesEverything)
{
    Table* t = nullptr;
    ASSERT_EQ(newTable(&t, &reg.ctx, kTblFile), 0);
    setFormatOps(t, nullptr, nullptr, countFlush, nullptr, nullptr, countFinish, countClose);
    t->formatState = getBytes(100);
    ASSERT_EQ(setTableName(t, "shadow map"), 0);
    t->flags |= kTblUnflushed;
    // With two holders the first release only lowers the count; flush and close wait for the
    // second.
    t->refCount = 2;
    gFlushes = gFinishes = gCloses = 0;
    closeAnswer = 0x80066;
    EXPECT_EQ(releaseTable(t), 0);  // still held
    EXPECT_EQ(gCloses, 0);
    // A failing close is the answer, and nothing stays allocated (leak check).
    EXPECT_EQ(releaseTable(t), 0x80066);
    EXPECT_EQ(gFlushes, 1);
    EXPECT_EQ(gCloses, 1);
    // The destroy path flushes and closes without passing through finish.
    EXPECT_EQ(gFinishes, 0);
    // The answer is global and would otherwise make closes in later tests fail.
    closeAnswer = 0;
}

TEST_F(TableTest, FinishFlushesFirst)
{
    Table* t = nullptr;
    ASSERT_EQ(newTable(&t, &reg.ctx, kTblFile), 0);
    gFlushes = gFinishes = 0;
    EXPECT_EQ(finishTable(t), 0);  // nothing installed
    setFormatOps(t, nullptr, nullptr, countFlush, nullptr, nullptr, countFinish, nullptr);
    EXPECT_EQ(finishTable(t), 0);
    EXPECT_EQ(gFlushes, 0);  // nothing unflushed
    EXPECT_EQ(gFinishes, 1);
    // Set by hand, in place of a write through the row functions.
    t->flags |= kTblUnflushed;
    EXPECT_EQ(finishTable(t), 0);
    EXPECT_EQ(gFlushes, 1);
    EXPECT_EQ(gFinishes, 2);
    EXPECT_EQ(finishTable(nullptr), 0);
    releaseTable(t);
}

TEST_F(TableTest, NamesAreCutToTheBuffer)
{
    Table* t = nullptr;
    ASSERT_EQ(newTable(&t, &reg.ctx, kTblMemory), 0);
    char buf[8];
    // The filler shows that a table without a name still writes the terminator.
    std::memset(buf, 'x', sizeof buf);
    ASSERT_EQ(getTableName(t, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    ASSERT_EQ(setTableName(t, "abcdefghijklmnopqrst"), 0);
    ASSERT_EQ(getTableName(t, buf, sizeof buf), 0);
    // Eight bytes hold seven characters and the terminator.
    EXPECT_STREQ(buf, "abcdefg");
    ASSERT_EQ(setTableName(t, "wood"), 0);
    ASSERT_EQ(getTableName(t, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "wood");
    releaseTable(t);
}

TEST_F(TableTest, SizesAspectsAndLevels)
{
    Table* t = makeMemoryTable(&reg.ctx, kTblTypeRGBA8, 8, 4);
    int32_t s[2] = {0, 0};
    getTableSize(t, s);
    EXPECT_EQ(s[0], 8);
    EXPECT_EQ(s[1], 4);
    const int32_t aspect[2] = {3, 2};
    // 3:2 differs from the 8:4 size, so the aspect cannot have been derived from the size.
    setTableAspect(t, aspect);
    getTableAspect(t, s);
    EXPECT_EQ(s[0], 3);
    EXPECT_EQ(s[1], 2);

    int32_t level = -5;
    EXPECT_EQ(getTableLevel(t, &level), kTblNotMipMapped);
    EXPECT_EQ(setTableLevel(t, 0), kTblNotMipMapped);
    EXPECT_EQ(setTableBias(t, 0.5f), kTblNotMipMapped);
    // Without levels the whole table's size is the answer; s[0] was 3 before the call.
    getLevelSize(t, s);
    EXPECT_EQ(s[0], 8);

    MipDirectory dir{};
    dir.levelCount = 3;
    dir.levels[0] = {8, 4, 0};
    // Offsets count bytes. At 4 bytes a texel, level 0 takes 8 * 4 * 4 = 128 and level 1 takes 4 *
    // 2 * 4 = 32, so level 2 starts at 160.
    dir.levels[1] = {4, 2, 128};
    dir.levels[2] = {1, 1, 160};
    t->flags |= kTblMipMapped;
    t->mipInfo.mip = &dir;
    EXPECT_EQ(setTableLevel(t, 3), kTblOutOfRange);  // the level count
    EXPECT_EQ(setTableLevel(t, -1), kTblOutOfRange);
    ASSERT_EQ(setTableLevel(t, 1), 0);
    ASSERT_EQ(getTableLevel(t, &level), 0);
    EXPECT_EQ(level, 1);
    getLevelSize(t, s);
    EXPECT_EQ(s[0], 4);
    EXPECT_EQ(s[1], 2);
    ASSERT_EQ(setTableBias(t, -1.25f), 0);
    // The integer bias is 16.16 fixed point: -1.25 * 65536 = -81920.
    EXPECT_EQ(dir.bias, -81920);
    EXPECT_FLOAT_EQ(dir.biasF, -1.25f);
    t->flags &= ~kTblMipMapped;
    t->mipInfo.mip = nullptr;
    releaseTable(t);
}

TEST(Versions, TableModuleAndStubs)
{
    ModuleVersionRecord r;
    // Filled with a nonzero byte, so the empty strings below must really have been written.
    std::memset(&r, 0x55, sizeof r);
    vlTableVer(&r);
    EXPECT_EQ(r.major, 2);
    EXPECT_EQ(r.minor, 8);
    EXPECT_EQ(r.patch, 1);
    EXPECT_STREQ(r.date, "");
    EXPECT_STREQ(r.text, "");
    vlStubVer(&r);
    EXPECT_EQ(r.minor, 8);
    for (auto fill : {vlTbXFmtVerS, vlTbXIntVerS, vlSdwVolVerS, vlScanLnVerS, vlRenderVerS, vlLnDrawVerS}) {
        // Cleared each time, so a function that writes nothing cannot pass on the values of the
        // one before it.
        std::memset(&r, 0, sizeof r);
        fill(&r);
        EXPECT_EQ(r.major, 0xFFFF);
        EXPECT_EQ(r.minor, 0xFFFF);
        EXPECT_EQ(r.patch, 0xFFFF);
        EXPECT_STREQ(r.date, "00/00/00");
        EXPECT_STREQ(r.text, "Stubbed Out");
    }
}

TEST(Stubs, RendererBackEndsAndTheUserProcedureHookAreNotAvailable)
{
    VlRenderer* out = nullptr;
    for (auto back : {ldRender, rtRender, obRender, oglRender})
        EXPECT_EQ(back(nullptr, 0, &out, nullptr, nullptr, nullptr, nullptr, nullptr), 6);
    // A refusing back end must leave the caller's renderer pointer alone.
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(rtlProc(nullptr, "wood", nullptr), 6);
}

}  // namespace
