// The kit context: what creation sets up, its item pools, its search path,
// its packet log, and the random generator's word of its own.
#include <gtest/gtest.h>

#include <filesystem>

#include "kit/core/prims/primitives.h"
#include "kit/core/system/numeric.h"
#include "kit/tables/context.h"
#include "table_fixture.h"

namespace {

// Follows a kit context from creation to destruction: its initial fields, its two item pools, its
// search path and its packet log. The fixture creates a context before each test and expects its
// destroy to answer 0, so a test may end with a path set or a log open and leave the clean-up to
// destroy.
struct ContextTest : ::testing::Test {
    VlContext* ctx = nullptr;
    void SetUp() override { ASSERT_EQ(createKitContext(&ctx), 0); }
    void TearDown() override { EXPECT_EQ(destroyKitContext(ctx), 0); }
};

TEST_F(ContextTest, CreationSetsEveryField)
{
    EXPECT_EQ(ctx->magic, 2415);
    EXPECT_EQ(ctx->randState, 2415);
    EXPECT_EQ(ctx->errorCallback, nullptr);
    EXPECT_EQ(ctx->searchPath, nullptr);
    EXPECT_EQ(ctx->typeCount, 12);
    EXPECT_EQ(ctx->formatCount, 13);
    EXPECT_EQ(ctx->userProcs, nullptr);
    EXPECT_EQ(ctx->userClasses, nullptr);
    EXPECT_EQ(ctx->userClassCount, 0);
    EXPECT_EQ(ctx->nextPrimId, 1u);
    EXPECT_EQ(ctx->nextItemId, 1u);
    EXPECT_EQ(ctx->packetLogFd, -1);
    EXPECT_EQ(ctx->packetLog, nullptr);
    EXPECT_EQ(ctx->raySerial, 0u);
    ASSERT_NE(ctx->primClasses, nullptr);
    // Each built-in class sits at the index equal to its id, so the array can be indexed by id.
    for (int i = 0; i < kBuiltinClasses; ++i)
        EXPECT_EQ(ctx->primClasses[i].id, i);
    ASSERT_NE(ctx->items40, nullptr);
    EXPECT_EQ(ctx->items40->itemSize, kContextHitItemBytes);
    EXPECT_EQ(ctx->items40->firstCount, 10);
    EXPECT_EQ(ctx->items40->growCount, 50);
    EXPECT_EQ(ctx->items48->itemSize, 48);
}

TEST_F(ContextTest, DrawingFromTheRandomGeneratorLeavesTheMagicAlone)
{
    uint16_t expected = 2415;
    for (int i = 0; i < 5; ++i) {
        // The returned value is fed back as the next state, which keeps step with the context only
        // if ourRand returns the same state it stores.
        uint16_t twin = expected;
        expected = ourRand(&twin);
        EXPECT_EQ(ourRand(&ctx->randState), expected);
    }
    EXPECT_EQ(ctx->magic, 2415);
    EXPECT_NE(ctx->randState, 2415);
}

TEST_F(ContextTest, HitRecordsComeFromThePoolAndGoBack)
{
    // Twelve is two more than the first block holds, so the eleventh request makes the pool grow.
    void* items[12];
    for (void*& item : items)
        ASSERT_EQ(allocContextItem40(ctx, &item), 0);
    EXPECT_EQ(ctx->items40->totalItems, 60);  // the first block of 10 and one growth of 50
    for (void* item : items)
        EXPECT_EQ(freeContextItem40(ctx, item), 0);
    // Counts the items handed back, not the 48 of the 60 that were never given out.
    EXPECT_EQ(ctx->items40->freeCount, 12);

    auto* a = static_cast<uint32_t*>(allocContextItem48(ctx));
    auto* b = static_cast<uint32_t*>(allocContextItem48(ctx));
    ASSERT_NE(a, nullptr);
    // Word 9, at byte 36 of the 48-byte item, receives the id drawn from nextItemId, which starts
    // at 1.
    EXPECT_EQ(a[9], 1u);
    EXPECT_EQ(b[9], 2u);
    EXPECT_EQ(ctx->nextItemId, 3u);
    freeContextItem48(ctx, a);
    freeContextItem48(ctx, b);
}

TEST_F(ContextTest, SearchPath)
{
    ASSERT_EQ(vfSetPath(ctx, "maps textures"), 0);
    EXPECT_STREQ(ctx->searchPath, "maps textures");
    ASSERT_EQ(vfSetPath(ctx, "other"), 0);
    EXPECT_STREQ(ctx->searchPath, "other");
    ASSERT_EQ(vfSetPath(ctx, nullptr), 0);
    EXPECT_EQ(ctx->searchPath, nullptr);
    ASSERT_EQ(vfSetPath(ctx, "left set"), 0);  // destroy frees it (leak check)
}

TEST_F(ContextTest, PacketLogStream)
{
    ScratchDir dir;
    // The parent directory does not exist, so the open fails and the descriptor must stay at -1.
    EXPECT_EQ(openDumpStream(ctx, dir.at("missing/dir/log.pkt").c_str()), 101);
    EXPECT_EQ(ctx->packetLogFd, -1);
    std::string path = dir.at("log.pkt");
    ASSERT_EQ(openDumpStream(ctx, path.c_str()), 0);
    // Descriptors 0 to 2 are normally the standard streams.
    EXPECT_GE(ctx->packetLogFd, 3);
    EXPECT_NE(ctx->packetLog, nullptr);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(closeDumpStream(ctx), 0);
    EXPECT_EQ(ctx->packetLog, nullptr);
    EXPECT_EQ(ctx->packetLogFd, -1);
    // Closing with no log open is not an error.
    EXPECT_EQ(closeDumpStream(ctx), 0);
    ASSERT_EQ(openDumpStream(ctx, path.c_str()), 0);  // destroy closes it
}

TEST(Context, DestroyingNothingIsAllowed) { EXPECT_EQ(destroyKitContext(nullptr), 0); }

}  // namespace
