// Block handles for the geometry exchange: a reserved handle's block holds
// the reserved size whatever size it is asked for, and a handle whose slot
// is not reserved gets no block.
#include <malloc.h>

#include "hostfixture.h"
#include "shell/blockhandles.h"

namespace {

using BlockHandles = HostFixture;

TEST_F(BlockHandles, BlockHoldsAtLeastTheReservedSize)
{
    struct Case {
        long reserved;
        long asked;
        std::size_t least;
    };
    const Case cases[] = {
        {4096, 16, 4096},
        {16, 4096, 4096},
        {300, 300, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reserved);
        BlockHandle record;
        ASSERT_GE(blockHandleNew(&record, c.reserved), 0);
        void* block = blockHandleAlloc(&record, c.asked);
        ASSERT_NE(block, nullptr);
        EXPECT_GE(malloc_usable_size(block), c.least);
        blockHandleFree(block);
        blockHandleRelease(&record);
    }
}

TEST_F(BlockHandles, UnreservedSlotGetsNoBlock)
{
    BlockHandle record;
    ASSERT_GE(blockHandleNew(&record, 64), 0);
    EXPECT_EQ(blockHandleRelease(&record), 1);
    EXPECT_EQ(blockHandleRelease(&record), 0);
    transcript.clear();
    EXPECT_EQ(blockHandleAlloc(&record, 64), nullptr);
    EXPECT_NE(transcript.find("Run-time error -1."), std::string::npos) << transcript;
    BlockHandle none;
    EXPECT_EQ(blockHandleAlloc(&none, 64), nullptr);
    EXPECT_EQ(blockHandleNew(&none, 0), -1);
}

}  // namespace
