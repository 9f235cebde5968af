// Procedure lists: lazy instantiation, groups, ownership, preparation with
// links, the link runner of the three link kinds, and the shadow colours.
#include <gtest/gtest.h>

#include "proc_fixture.h"

namespace {

// Adds to the base world a shading context for 32 samples, tied to the same render context, so
// that links can be run and their results read back per sample.
struct ShadingWorld : ProcWorld {
    VlShdrContext* sc = nullptr;
    void SetUp() override
    {
        ProcWorld::SetUp();
        sc = newShdrContext(32);
        ASSERT_NE(sc, nullptr);
        // The arrays are requested up front because the after-link test writes sc->positions and
        // sc->colors directly.
        ASSERT_EQ(growShdrContext(sc, kMaskPositions | kMaskSampleColors, 3), 0);
        sc->renderContext = rc;
    }
    void TearDown() override
    {
        // The context goes first, while the render context it points to still exists; the base
        // then releases the lists, the table cache and the kit.
        freeShdrContext(sc);
        ProcWorld::TearDown();
    }
};

TEST_F(ProcWorld, EntriesAreMadeOnFirstUseAndOnce)
{
    ProcList* l = list({"fog nearDist=3", "flat"});
    EXPECT_EQ(l->entries[0].instance, nullptr);
    uint32_t mask = 0;
    ProcInstance* a = nullptr;
    ASSERT_EQ(getProcByIdx(l, rc, 0, 0, &mask, &a), 0);
    EXPECT_EQ(mask, 0x1000u);
    EXPECT_EQ(a->owner, &l->entries[0]);
    EXPECT_EQ(a->refCount, 0);  // the list holds it without counting
    ProcInstance* b = nullptr;
    ASSERT_EQ(getProcByIdx(l, rc, 0, 0, &mask, &b), 0);
    EXPECT_EQ(a, b);
    // Asking for one entry leaves its neighbour unmade.
    EXPECT_EQ(l->entries[1].instance, nullptr);
}

// A group number picks a start from the group table and the index is added to it: with starts {0,
// 3}, group 1 index 1 is entry 3 + 1 = 4. Index -1 is special and gives the start itself, while -2
// counts back normally, 3 - 2 = 1, even into the previous group. The limit is the end of the whole
// list, so 3 + 3 = 6 is refused.
TEST_F(ProcWorld, GroupsNameEntriesFromTheirStart)
{
    ProcList* l = list({"fog", "fog", "fog", "fog", "fog", "fog"}, {0, 3});
    struct Case {
        uint16_t group;
        int32_t index;
        int32_t entry;  // -1: 121
    } cases[] = {{1, 1, 4},
                 {1, -1, 3},
                 {1, 3, -1},
                 {0, 2, 2},
                 {0, -1, 0},
                 {2, 0, -1},
                 {1, -2, 1},
                 {1, INT32_MAX, -1},  // the sum would overflow
                 {1, INT32_MAX - 3, -1},
                 {1, INT32_MIN, -1}};
    for (const Case& c : cases) {
        ProcListEntry* e = nullptr;
        int32_t status = getEntByIdx(l, c.group, c.index, &e);
        if (c.entry < 0) {
            EXPECT_EQ(status, kVlBadListIndex) << c.group << "," << c.index;
            EXPECT_EQ(e, nullptr);
        } else {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(e, &l->entries[c.entry]) << c.group << "," << c.index;
        }
    }
    ProcList* flatList = list({"fog", "fog"});
    ProcListEntry* e = nullptr;
    EXPECT_EQ(getEntByIdx(flatList, 7, 1, &e), 0);  // without a group table the group plays no part
    EXPECT_EQ(e, &flatList->entries[1]);
    EXPECT_EQ(getEntByIdx(flatList, 0, 2, &e), kVlBadListIndex);
}

TEST_F(ProcWorld, MissingListsAndDescriptors)
{
    // Both outputs begin with junk, to show that they are cleared even when there is no list to
    // look in.
    uint32_t mask = 7;
    ProcInstance* p = reinterpret_cast<ProcInstance*>(1);
    EXPECT_EQ(getProcByIdx(nullptr, rc, 0, 0, &mask, &p), kVlNoList);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(mask, 0u);
    ProcList* l = list({"fog", nullptr});
    // An entry without a descriptor is a valid index with its own status, distinct from an index
    // past the end.
    EXPECT_EQ(getProcByIdx(l, rc, 0, 1, &mask, &p), kVlNoDescriptor);
    const char* d = nullptr;
    EXPECT_EQ(getDescByIdx(l, 0, 0, &d), 0);
    EXPECT_STREQ(d, "fog");
    EXPECT_EQ(getDescByIdx(l, 0, 1, &d), kVlNoDescriptor);
    EXPECT_EQ(getDescByIdx(l, 0, 2, &d), kVlBadListIndex);
    EXPECT_EQ(getDescByIdx(nullptr, 0, 0, &d), kVlNoList);
    EXPECT_EQ(newProcList(-1, 0, 0), nullptr);
    EXPECT_EQ(newProcList(kProcListMaxEntries + 1, 0, 0), nullptr);
    // All these failures are told by return value alone; the error callback hears nothing.
    EXPECT_TRUE(ErrorLog::codes().empty());
}

TEST_F(ProcWorld, EntryMasks)
{
    ProcList* l = list({"fog", "flat"});
    uint32_t mask = 0, known = 9;
    ASSERT_EQ(getEntryMask(l, 1, &mask, &known), 0);
    // A mask counts as known only once it has been set; until then known is 0, whatever the
    // descriptor says.
    EXPECT_EQ(known, 0u);
    ASSERT_EQ(setEntryMask(l, 1, 0x2400), 0);
    ASSERT_EQ(getEntryMask(l, 1, &mask, &known), 0);
    EXPECT_EQ(mask, 0x2400u);
    EXPECT_EQ(known, 1u);
    EXPECT_EQ(setEntryMask(l, 2, 1), kVlBadListIndex);
    EXPECT_EQ(getEntryMask(nullptr, 0, &mask, &known), kVlNoList);
}

TEST_F(ProcWorld, AnInstanceLinkedFromAnotherListOutlivesItsOwnList)
{
    char* d[1] = {newProcDesc("flat color=0,1,0,1")};
    // Made without the fixture's list(), which would keep a reference and release the list a
    // second time in TearDown.
    ProcList* first = newProcListFromDescs(d, 1, nullptr, 0);
    vlRef(first);
    ProcInstance* flat = proc(first, 0);
    ASSERT_NE(flat, nullptr);
    vlRef(flat);  // another holder, as a link is
    vlRelease(first);
    // The list's own hold is uncounted, so the reference taken above is what keeps the instance
    // alive. Releasing the list must clear owner, or the instance would point into freed entries.
    EXPECT_EQ(flat->owner, nullptr);
    EXPECT_FLOAT_EQ(floats(flat, "color")[1], 1.0f);
    procRelease(flat);  // the last holder destroys it, touching no list
}

TEST_F(ShadingWorld, BeforeLinksRunIntoTheirParameter)
{
    ProcList* l = list({"ADS txtColor@1", "flat color=0.2,0.4,0.6,1"});
    ProcInstance* ads = proc(l, 0);
    ASSERT_NE(ads, nullptr);
    ASSERT_EQ(runProcLinks(ads->params, sc, kPkBefore, 3), 0);
    const float* t = floats(ads, "txtColor");
    // A sample takes 8 floats, colour then filter, so this is the green of sample 2, the last of
    // the three that were run.
    EXPECT_FLOAT_EQ(t[8 * 2 + 1], 0.4f);
    EXPECT_FLOAT_EQ(t[8 * 3 + 1], 0.0f);  // beyond the count: the default red
    EXPECT_FLOAT_EQ(t[8 * 3 + 0], 1.0f);
    EXPECT_EQ(runProcLinks(ads->params, sc, kPkAfter, 3), 0);  // no such links
}

// A chain of two links: entry 2 must fill the colour of entry 1 before entry 1 runs into txtColor.
// Blue arriving at the far end shows the order; entry 1 with its own default would not give it.
TEST_F(ShadingWorld, LinkedProceduresRunTheirOwnLinksAroundThemselves)
{
    ProcList* l = list({"ADS txtColor@1", "flat color@2", "flat color=0,0,1,1"});
    ProcInstance* ads = proc(l, 0);
    ASSERT_NE(ads, nullptr);
    // Making entry 0 alone has also made the entry it links to, with its link flags set.
    EXPECT_EQ(l->entries[1].instance->linkFlags, kLinkHasBefore);
    ASSERT_EQ(runProcLinks(ads->params, sc, kPkBefore, 2), 0);
    EXPECT_FLOAT_EQ(floats(ads, "txtColor")[8 + 2], 1.0f);
    EXPECT_FLOAT_EQ(floats(ads, "txtColor")[8 + 0], 0.0f);
}

TEST_F(ShadingWorld, AfterLinksWorkOnTheContextInPlace)
{
    ProcList* l = list({"flat after@1", "fog nearDist=0 farDist=10 nearPct=0 farPct=1 color=0,0,1"});
    ProcInstance* flat = proc(l, 0);
    ASSERT_NE(flat, nullptr);
    ASSERT_EQ(initShadTree(flat, sc, 0), 0);  // prepares the fog's slope too
    EXPECT_NE(l->entries[1].instance->state & kProcPrepared, 0u);
    const float before[8] = {1, 0, 0, 1, 1, 1, 1, 1};
    for (int i = 0; i < 2; ++i) {
        std::memcpy(sc->colors + 8 * i, before, sizeof before);
        // Depth is the z of the position. With near 0 and far 10, sample 0 gets 5 / 10 = half fog,
        // and sample 1, at 20, is held at full fog.
        sc->positions[3 * i + 2] = i == 0 ? 5.0f : 20.0f;
    }
    ASSERT_EQ(runProcLinks(flat->params, sc, kPkAfter, 2), 0);
    const float* k = sc->colors;
    EXPECT_FLOAT_EQ(k[0], 0.5f);  // halfway to the fog colour at depth 5
    EXPECT_FLOAT_EQ(k[2], 0.5f);
    EXPECT_FLOAT_EQ(k[3], 1.0f);
    EXPECT_FLOAT_EQ(k[4], 0.0f);  // the filter takes the fog's colour
    EXPECT_FLOAT_EQ(k[6], 1.0f);
    EXPECT_FLOAT_EQ(k[8 + 0], 0.0f);  // full fog beyond farDist
    EXPECT_FLOAT_EQ(k[8 + 2], 1.0f);
}

TEST_F(ShadingWorld, OnDemandLinksRunWhenAsked)
{
    ProcList* l = list({"lirp shader0@1", "flat color=0,1,0,1"});
    ProcInstance* lirp = proc(l, 0);
    ASSERT_NE(lirp, nullptr);
    EXPECT_EQ(lirp->linkFlags, 0u);
    ASSERT_EQ(runProcLinks(lirp->params, sc, kPkBefore, 2), 0);  // kind 5 is not run here
    EXPECT_FLOAT_EQ(floats(lirp, "shader0")[1], 0.0f);
    // Links are numbered from 1 here: 1 is shader0 and 2 is shader1. The last argument is the
    // sample count, so sample 2 keeps its default.
    ASSERT_EQ(execLink(lirp, sc, 1, 2), 0);
    EXPECT_FLOAT_EQ(floats(lirp, "shader0")[1], 1.0f);
    EXPECT_FLOAT_EQ(floats(lirp, "shader0")[8 + 1], 1.0f);
    EXPECT_FLOAT_EQ(floats(lirp, "shader0")[16 + 1], 0.0f);
    EXPECT_EQ(execLink(lirp, sc, 2, 2), 0);  // nothing linked to shader1
    EXPECT_FLOAT_EQ(floats(lirp, "shader1")[0], 1.0f);
}

TEST_F(ShadingWorld, AFailedLinkedProcedureFailsTheRun)
{
    ProcList* l = list({"ADS txtColor@1", "flat"});
    ProcInstance* ads = proc(l, 0);
    ASSERT_NE(ads, nullptr);
    // The linked instance already exists, since making entry 0 made it, and can be marked failed
    // by hand.
    l->entries[1].instance->state |= kProcFailed;
    EXPECT_EQ(runProcLinks(ads->params, sc, kPkBefore, 1), kVlProcFailed);
    ProcList* l2 = list({"lirp shader1@1", "flat"});
    ProcInstance* lirp = proc(l2, 0);
    l2->entries[1].instance->state |= kProcFailed;
    EXPECT_EQ(execLink(lirp, sc, 2, 1), kVlProcFailed);
}

TEST_F(ShadingWorld, PreparationMarksTheTreeAndReportsFailures)
{
    ProcList* l = list({"flat color@1", "flat"});
    ProcInstance* flat = proc(l, 0);
    ASSERT_EQ(initShadTree(flat, sc, 0), 0);
    EXPECT_NE(flat->state & kProcPrepared, 0u);
    EXPECT_NE(l->entries[1].instance->state & kProcPrepared, 0u);
    // Preparing a tree that is already prepared succeeds again.
    EXPECT_EQ(initShadTree(flat, sc, 0), 0);

    // A procedure whose preparation answers "not available" fails once,
    // reported, and answers 120 from then on: a user procedure whose start
    // answers so.
    auto unavailable = [](const char*, void**) -> int32_t { return kVlNotAvailable; };
    ASSERT_EQ(addUserProc(kit, "unavailable", unavailable, nullptr, nullptr, 0), 0);
    ProcInstance* user = one("userDef name=unavailable");
    EXPECT_EQ(initShadTree(user, sc, 0), 0);  // the application lets the render go on
    EXPECT_NE(user->state & kProcFailed, 0u);
    // The callback gets the module code combined with the status, and exactly once.
    EXPECT_EQ(ErrorLog::codes(), std::vector<int32_t>{kVlModProcs | kVlNotAvailable});
    EXPECT_EQ(initShadTree(user, sc, 0), kVlProcFailed);

    ProcList* l2 = list({"flat color@1", "userDef name=unavailable"});
    ProcInstance* f2 = proc(l2, 0);
    EXPECT_EQ(initShadTree(f2, sc, 0), 0);  // the linked procedure failed and was reported
    EXPECT_NE(l2->entries[1].instance->state & kProcFailed, 0u);
    // The failed procedure is marked prepared as well as failed. The first pass reports it and
    // goes on; a later pass over the links finds the mark and returns the failure.
    EXPECT_NE(l2->entries[1].instance->state & kProcPrepared, 0u);
    EXPECT_EQ(prepareProcLinks(f2->params, sc, 0), kVlProcFailed);

    // A nonzero answer from the callback stops the render: the reported code comes back with the
    // stop bit added, even from a procedure reached through a link.
    ErrorLog::answer() = 1;
    ProcList* l3 = list({"flat color@1", "userDef name=unavailable"});
    ProcInstance* f3 = proc(l3, 0);
    EXPECT_EQ(initShadTree(f3, sc, 0), kVlModProcs | kVlNotAvailable | kVlCallbackStop);
}

// The colour is read from the text alone, with no instance made. Values five to eight, the filter,
// take precedence over the first four, so 0.5,0.5,0.5,1,0.2 gives red 0.2. Components not given
// are 1, shadowColor wins over color, and a shadowColor that is not a number falls back to color.
TEST_F(ProcWorld, ShadowColourOfADescriptor)
{
    struct Case {
        const char* desc;
        float rgba[4];
    } cases[] = {
        {"ADS color=0.5,0.5,0.5,1,0.2", {0.2f, 1, 1, 1}},
        {"flat color=0.5,0.5,0.5", {0.5f, 0.5f, 0.5f, 1}},
        {"flat color=0.1,0.2,0.3,0.4,0.5,0.6,0.7,0.8", {0.5f, 0.6f, 0.7f, 0.8f}},
        {"ADS color=0.5 shadowColor=0.3,0.2", {0.3f, 0.2f, 1, 1}},
        {"ADS shadowColor=x color=0.7", {0.7f, 1, 1, 1}},
        {"ADS diffColor=0.1", {1, 1, 1, 1}},
        {"", {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        // The -5 values would show through if a component were left unwritten.
        float out[4] = {-5, -5, -5, -5};
        ASSERT_EQ(descShadowColor(c.desc, out), 0);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(out[i], c.rgba[i]) << c.desc << " " << i;
    }
}

TEST_F(ProcWorld, ShadowColourAndColourBytesOfAnInstance)
{
    ProcList* l = list({"flat shadowColor=0.1,0.2,0.3,0.4,0.5,0.6,0.7,0.8 lineColor=0.5,-1,2,0.999", "fog"});
    float rgba[4];
    // An entry without an instance answers white and is not made for the question.
    ASSERT_EQ(procShadowColor(&l->entries[0], rgba), 0);  // not made yet
    EXPECT_FLOAT_EQ(rgba[0], 1.0f);
    ProcInstance* flat = proc(l, 0);
    ASSERT_EQ(procShadowColor(&l->entries[0], rgba), 0);
    EXPECT_FLOAT_EQ(rgba[0], 0.5f);  // the filter's red
    EXPECT_FLOAT_EQ(rgba[2], 0.7f);
    // Unlike the descriptor's version, which took the filter's alpha, this one pairs the filter's
    // red, green and blue with the alpha of the colour.
    EXPECT_FLOAT_EQ(rgba[3], 0.4f);  // the colour's alpha
    uint8_t bytes[4];
    ASSERT_EQ(procColorBytes(flat, bytes), 0);
    // Bytes are clamped and rounded: 0.5 x 255 = 127.5 becomes 128, -1 becomes 0, 2 becomes 255,
    // and 0.999 x 255 = 254.7 becomes 255.
    EXPECT_EQ(bytes[0], 128);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 255);
    EXPECT_EQ(bytes[3], 255);
    EXPECT_EQ(procColorBytes(nullptr, bytes), 1);
    ProcInstance* fog = proc(l, 1);
    // Without a colour query both functions answer 2, which differs from the 1 for a null
    // instance.
    fog->slots.colorQuery = nullptr;
    EXPECT_EQ(procColorBytes(fog, bytes), 2);
    EXPECT_EQ(procShadowColor(&l->entries[1], rgba), 2);
}

}  // namespace
