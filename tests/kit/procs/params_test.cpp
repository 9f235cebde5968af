// The parameter interface: type sizes, arrays by the definition calls, the
// typed accessors and the value stacks.
#include <gtest/gtest.h>

#include "proc_fixture.h"

namespace {

TEST(ParamTypes, Sizes)
{
    // Indexed by type number. Entries 21 to 35 repeat the sizes of 1 to 15, and 0 and 16 to 20
    // have no size.
    const size_t expected[36] = {0, 1, 2, 4, 4, 1, 4, 4, 12, 12, 8,  4,  8, 16, 32, 8,  0,  0,
                                 0, 0, 0, 1, 2, 4, 4, 1, 4,  4,  12, 12, 8, 4,  8,  16, 32, 8};
    for (uint32_t t = 0; t < 36; ++t)
        EXPECT_EQ(paramTypeSize(t), expected[t]) << t;
    for (uint32_t t : {36u, 40u, 41u, 42u, 1000u})
        EXPECT_EQ(paramTypeSize(t), 0u) << t;
    // Types from 21 up hold 32 elements where 13 holds one: type 33 takes 32 * 16 = 512 bytes and
    // type 34 takes 32 * 32 = 1024. Type 25 is the exception, with a fixed string size.
    EXPECT_EQ(paramValueBytes(13), 16u);
    EXPECT_EQ(paramValueBytes(33), 512u);
    EXPECT_EQ(paramValueBytes(34), 1024u);
    EXPECT_EQ(paramValueBytes(25), kPtStringBytes);
}

struct Defined : ::testing::Test {
    ProcInstance* p = newProcInstance(nullptr);
    void TearDown() override
    {
        // Both arrays are freed while the instance that holds them still exists. A test that
        // allocated neither would be fine too, as the free calls accept that.
        shdrFreeParams(p);
        shdrFreeSideParams(p);
        p->destroy(p);
    }
};

TEST_F(Defined, ArraysBuiltByTheDefinitionCalls)
{
    EXPECT_EQ(shdrDefineParam(p, 0, "x", 6, 1), 1);  // no array yet
    EXPECT_EQ(shdrDefineSideParam(p, 0, 4, 0), 1);
    ASSERT_EQ(shdrAllocParams(p, 3), 0);
    ASSERT_EQ(shdrDefineParam(p, 0, "colour", 13, kPkValue), 0);
    ASSERT_EQ(shdrDefineParam(p, 1, "samples", 33, kPkBefore), 0);
    ASSERT_EQ(shdrDefineParam(p, 2, "none", 0, kPkBefore), 0);
    // Three parameters take six entries: the three defined, then "before" and "after", then one
    // with a null name that ends the array.
    ParamEntry* e = p->params;
    EXPECT_EQ(e[2].holder, nullptr);  // type 0: no value
    EXPECT_STREQ(e[3].name, "before");
    EXPECT_EQ(e[3].kind, kPkBefore);
    EXPECT_STREQ(e[4].name, "after");
    EXPECT_EQ(e[4].kind, kPkAfter);
    EXPECT_EQ(e[5].name, nullptr);
    EXPECT_EQ(blockSize(e[0].holder->value), 16u);
    EXPECT_EQ(blockSize(e[1].holder->value), 512u);

    paramSet(p, 0, ParamWords<4>{{1, 2, 3, 4}});
    EXPECT_EQ(paramGet<ParamWords<4>>(p, 0).w[3], 4u);
    // The accessor's type decides how much is written, so a float may go into this 16-byte value.
    paramSet(p, 0, 2.5f);
    EXPECT_FLOAT_EQ(paramGet<float>(p, 0), 2.5f);
    EXPECT_EQ(paramKind(p, 1), kPkBefore);
    EXPECT_EQ(paramLinked(p, 1), nullptr);

    ASSERT_EQ(shdrAllocSideParams(p, 2), 0);
    ASSERT_EQ(shdrDefineSideParam(p, 0, 4, 0), 0);
    ASSERT_EQ(shdrDefineSideParam(p, 1, 12, 1), 0);
    // Type 12 has 8-byte elements, so 384 bytes are 48 of them.
    EXPECT_EQ(blockSize(sideParamValue(p, 1)), 384u);
    sideParamSet(p, 0, 7.0f);
    EXPECT_FLOAT_EQ(sideParamGet<float>(p, 0), 7.0f);
}

TEST_F(Defined, ValueStacksPushCopiesAndPopBack)
{
    ASSERT_EQ(shdrAllocParams(p, 2), 0);
    ASSERT_EQ(shdrDefineParam(p, 0, "plain", 6, kPkValue), 0);
    ASSERT_EQ(shdrDefineParam(p, 1, "linked", 26, kPkLinked), 0);
    paramSet(p, 0, 1.0f);
    // Type 26 holds 32 floats. Using the last one shows that a push copies the whole block.
    static_cast<float*>(paramValue(p, 1))[31] = 3.0f;
    ParamHolder* bottom = p->params[1].holder;
    ASSERT_EQ(shdrPushParams(p), 0);
    EXPECT_EQ(p->params[0].holder->next, nullptr);  // plain values get no level
    ASSERT_NE(p->params[1].holder, bottom);
    EXPECT_EQ(p->params[1].holder->next, bottom);
    EXPECT_FLOAT_EQ(static_cast<float*>(paramValue(p, 1))[31], 3.0f);  // a copy of the current value
    static_cast<float*>(paramValue(p, 1))[31] = 9.0f;
    // Takes the address of the holder pointer because popping moves it back to the level below.
    shdrPopParam(&p->params[1].holder);
    EXPECT_EQ(p->params[1].holder, bottom);
    EXPECT_FLOAT_EQ(static_cast<float*>(paramValue(p, 1))[31], 3.0f);

    ASSERT_EQ(shdrAllocSideParams(p, 1), 0);
    ASSERT_EQ(shdrDefineSideParam(p, 0, 8, 1), 0);
    ASSERT_EQ(shdrPushSideParam(p, 0), 0);
    ASSERT_EQ(shdrPushParams(p), 0);  // left pushed: freeing pops every level
}

// An instance without arrays must be accepted by the free and push calls, with status 0.
TEST(ParamArrays, FreeingWithoutArraysDoesNothing)
{
    ProcInstance* p = newProcInstance(nullptr);
    EXPECT_EQ(shdrFreeParams(p), 0);
    EXPECT_EQ(shdrFreeSideParams(p), 0);
    EXPECT_EQ(shdrPushParams(p), 0);
    p->destroy(p);
}

}  // namespace
