// Shading contexts: arrays by mask, the extra values, a growth that fails,
// and the pools of single-sample contexts.
#include <gtest/gtest.h>

#include "proc_fixture.h"

namespace {

TEST(ShadingContext, ExtraValues)
{
    // The count asked for includes values the mask already covers. With 0x1000 set, 3 of the 5 are
    // taken off and 2 remain; with 0x2000, 6 of the 8 are taken off.
    EXPECT_EQ(shdrContextExtra(0x1000, 5), 2);
    EXPECT_EQ(shdrContextExtra(0x2000, 8), 2);
    EXPECT_EQ(shdrContextExtra(0x2000 | 0x4000 | 0x8000 | 0x10000 | 0x20000 | 0x40000 | 0x80000, 30), 5);
    // With no mask bit set the answer is 0 even for a count of 3, so a plain subtraction would
    // fail here.
    EXPECT_EQ(shdrContextExtra(0, 3), 0);
}

// GoogleTest builds a new fixture object for each test, so the member initialiser gives every test
// its own context of 32 samples and no growth carries over.
struct Block : ::testing::Test {
    VlShdrContext* sc = newShdrContext(32);
    void TearDown() override { freeShdrContext(sc); }
};

TEST_F(Block, StartsWithItsScratchArrayOnly)
{
    ASSERT_NE(sc, nullptr);
    EXPECT_EQ(sc->capacity, 32);
    EXPECT_EQ(blockSize(sc->scratch), 32 * sizeof(SubSampleMarker));
    EXPECT_EQ(sc->positions, nullptr);
    EXPECT_EQ(sc->mask, 0u);
    EXPECT_EQ(sc->extraCount, 0);
    // A capacity of 0 is refused with a null pointer, so there is nothing to free here.
    EXPECT_EQ(newShdrContext(0), nullptr);
}

TEST_F(Block, ArraysAreAllocatedByMask)
{
    ASSERT_EQ(growShdrContext(sc, 0x1000 | 0x2000, 8), 0);
    // blockSize gives the bytes of an allocation: 32 samples of three floats make 384.
    EXPECT_EQ(blockSize(sc->positions), 32 * 12u);
    EXPECT_EQ(blockSize(sc->normals), 32 * 12u);
    EXPECT_EQ(sc->reflections, nullptr);
    EXPECT_EQ(sc->uv, nullptr);
    EXPECT_EQ(sc->extraCount, 2);
    // Two extra floats for each of 32 samples: 256 bytes.
    EXPECT_EQ(blockSize(sc->extra), 32 * 2 * sizeof(float));
    float* positions = sc->positions;
    float* extra = sc->extra;

    // A subset changes nothing.
    ASSERT_EQ(growShdrContext(sc, 0x1000, 5), 0);
    // Equal pointers show that nothing was reallocated: 5 with 0x1000 again asks for 2 extra
    // values, which are there already.
    EXPECT_EQ(sc->positions, positions);
    EXPECT_EQ(sc->extra, extra);

    // The sizes below are 32 samples times the bytes of one sample: 8 for two floats, 12 for
    // three, 16 for four and 32 for the eight of a colour pair. One bit may bring several arrays.
    ASSERT_EQ(growShdrContext(sc, 0x10000 | 0x80000 | 0x400000 | 0x8000 | 0x4000 | 0x20000 | 0x40000, 0), 0);
    EXPECT_EQ(blockSize(sc->uv), 32 * 8u);
    EXPECT_EQ(blockSize(sc->uv2), 32 * 8u);
    EXPECT_EQ(blockSize(sc->uvAux1), 32 * 4u);
    EXPECT_EQ(blockSize(sc->uv3), 32 * 8u);
    EXPECT_EQ(blockSize(sc->uvAux2), 32 * 4u);
    EXPECT_EQ(blockSize(sc->footprint), 32 * 8u);
    EXPECT_EQ(blockSize(sc->bumpU), 32 * 12u);
    EXPECT_EQ(blockSize(sc->bumpV), 32 * 12u);
    EXPECT_EQ(blockSize(sc->colors), 32 * 32u);
    EXPECT_EQ(blockSize(sc->facing), 32 * 4u);
    EXPECT_EQ(blockSize(sc->reflections), 32 * 12u);
    EXPECT_EQ(blockSize(sc->solid), 32 * 12u);
    EXPECT_EQ(blockSize(sc->vertexColors), 32 * 16u);
    // The bits for flags and rays have not been asked for yet; the next growth sets them.
    EXPECT_EQ(sc->flags, nullptr);
    EXPECT_EQ(sc->rays, nullptr);
    EXPECT_EQ(sc->extraCount, 2);  // a negative count grows nothing

    ASSERT_EQ(growShdrContext(sc, 0x8000000 | 0x800000 | 0x1000000, 0), 0);
    // Flags take one byte per sample.
    EXPECT_EQ(blockSize(sc->flags), 32u);
    EXPECT_NE(sc->rays, nullptr);
    EXPECT_NE(sc->hits, nullptr);
}

TEST_F(Block, BitsWithoutArraysAllocateNothing)
{
    // A count of 3 is passed as well, so this also checks that none of these bits makes room for
    // extra values.
    ASSERT_EQ(growShdrContext(sc, 0x100000 | 0x100 | 0x200 | 0x400 | 0x800 | 0x10000000, 3), 0);
    EXPECT_EQ(sc->positions, nullptr);
    EXPECT_EQ(sc->colors, nullptr);
    EXPECT_EQ(sc->extra, nullptr);
}

TEST_F(Block, ExtraValuesGrowKeepingTheirContents)
{
    ASSERT_EQ(growShdrContext(sc, 0x1000, 5), 0);
    // Index 63 is the last of the 32 x 2 floats, so a growth that copies too few of them loses
    // this value.
    sc->extra[63] = 42.0f;
    ASSERT_EQ(growShdrContext(sc, 0x1000, 10), 0);
    // 10 less the 3 taken off for 0x1000.
    EXPECT_EQ(sc->extraCount, 7);
    EXPECT_FLOAT_EQ(sc->extra[63], 42.0f);
}

TEST(ShadingContext, AFailedGrowthKeepsTheOldArraysAndCount)
{
    // A context whose extra array cannot grow: the size of the new array
    // does not fit in memory.
    VlShdrContext* sc = newShdrContext(32);
    ASSERT_EQ(growShdrContext(sc, 0x1000, 5), 0);
    float* extra = sc->extra;
    extra[1] = 7.0f;
    // The raised capacity and the huge count together ask for nearly 2^64 bytes, which no
    // allocator can supply.
    sc->capacity = INT32_MAX;
    EXPECT_EQ(growShdrContext(sc, 0x1000, INT32_MAX), kVlNoMemory);
    EXPECT_EQ(sc->extra, extra);
    EXPECT_EQ(sc->extraCount, 2);
    EXPECT_FLOAT_EQ(sc->extra[1], 7.0f);
    // The true capacity goes back before the context is freed, so that freeing sees the value it
    // was created with.
    sc->capacity = 32;
    freeShdrContext(sc);
}

struct Pools : ::testing::Test {
    std::unique_ptr<VlRenderer> r = std::make_unique<VlRenderer>();
    void SetUp() override
    {
        // The zeroing has to come before the pools are set up, or it would wipe them out again.
        std::memset(static_cast<void*>(r.get()), 0, sizeof(VlRenderer));
        initSContextPools(r.get(), 2, 3);
    }
    // The pools are freed while the renderer still exists; the unique_ptr destroys it only after
    // TearDown.
    void TearDown() override { freeSContextPools(r.get()); }
};

TEST_F(Pools, NumbersOutsideTheThirtyAnswer96)
{
    EXPECT_EQ(selectSContextPool(r.get(), 30), kVlPoolIndex);
    EXPECT_EQ(selectSContextPool(r.get(), -1), kVlPoolIndex);
    // The two refused selections must leave no pool current, so this request has nowhere to
    // allocate from.
    EXPECT_EQ(newSContext(r.get()), nullptr);  // no pool chosen yet
    EXPECT_EQ(selectSContextPool(r.get(), 29), 0);
}

TEST_F(Pools, SingleSampleContextsPointIntoTheirItem)
{
    // The pool number is the number of extra values: contexts from pool 4 have four, those from
    // pool 0 have none and a null extra pointer.
    ASSERT_EQ(selectSContextPool(r.get(), 4), 0);
    VlShdrContext* a = newSContext(r.get());
    VlShdrContext* b = newSContext(r.get());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->capacity, 1);
    EXPECT_EQ(a->extraCount, 4);
    EXPECT_EQ(a->renderContext, &r->rc);
    EXPECT_EQ(a->rays, nullptr);
    const char* lo = reinterpret_cast<const char*>(a);
    // The arrays share one pool item with the context, so their addresses must lie between its
    // start and its start plus itemSize. extra + 3 is the last extra value.
    const char* hi = lo + r->sPools[4]->itemSize;
    for (const void* arr : {static_cast<const void*>(a->positions),
                            static_cast<const void*>(a->colors),
                            static_cast<const void*>(a->footprint),
                            static_cast<const void*>(a->flags),
                            static_cast<const void*>(a->extra + 3)}) {
        EXPECT_GE(static_cast<const char*>(arr), lo);
        EXPECT_LT(static_cast<const char*>(arr), hi);
    }
    // Every array can be written without touching the other context.
    for (int i = 0; i < 8; ++i)
        a->colors[i] = 1.0f;
    for (int i = 0; i < 4; ++i)
        a->extra[i] = 2.0f;
    a->flags[0] = 0xFF;
    // b is written after a, so an overlap of the two items could show up in a's last colour value.
    b->positions[0] = 5.0f;
    EXPECT_FLOAT_EQ(a->colors[7], 1.0f);
    freeSContext(r.get(), a);
    EXPECT_EQ(r->sPools[4]->freeCount, 1);
    // b is still out from pool 4 when pool 0 is selected, and it is freed after that switch.
    ASSERT_EQ(selectSContextPool(r.get(), 0), 0);
    VlShdrContext* c = newSContext(r.get());
    EXPECT_EQ(c->extra, nullptr);
    EXPECT_EQ(c->extraCount, 0);
    freeSContext(r.get(), c);
    freeSContext(r.get(), b);
}

}  // namespace
