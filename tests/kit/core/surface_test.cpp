// A primitive's surface procedure: made on demand from its owner's list,
// the error shader standing in for what fails, and the masks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kit/core/prims/instance.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/render/renderer.h"
#include "kit/core/system/status.h"
#include "kit/procs/proc.h"
#include "kit/procs/proc_list.h"
#include "kit/tables/context.h"

namespace {

// Drives primSurfaceProc, primSurfaceMask and primCheckSurfaceProc on a primitive owned by the
// renderer's current state, whose procedure list is filled from descriptor strings. The fixture's
// tests begin with startWith, ask for a surface by list index, then compare the primitive, the
// list entry and the masks. Failures reach onError, which records them and hands back gAnswer, so
// a test decides whether the kit goes on or stops. The last test needs no renderer and unites
// bounds on an instance marker.
int32_t gReports = 0;
int32_t gLastReport = 0;
int32_t gAnswer = 0;
// With gAnswer at 0 the failing call goes on and answers 0 itself; with 1 its status comes back as
// the reported code joined with kVlCallbackStop.
int32_t onError(int32_t code, int32_t)
{
    ++gReports;
    gLastReport = code;
    return gAnswer;
}

class KitSurface : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counters are globals and outlive a test. gLastReport is not reset, so it means
        // something only once this test has had a report.
        gReports = 0;
        gAnswer = 0;
        ASSERT_EQ(createKitContext(&ctx), 0);
        setErrorCallback(ctx, onError);
        std::memset(&view, 0, sizeof view);
        view.width = 64;
        view.height = 48;
        view.pixelWidth = view.pixelHeight = 1;
        view.aaMode = 1;
        view.rtLevel = 1;
    }
    void TearDown() override
    {
        // The fixture took no reference when the objects were made, so it takes one for vlRelease
        // to give back. The primitive goes before the renderer whose state owns it, and the
        // context goes last. The null checks cover a test that ended before an object was made.
        if (prim != nullptr) {
            vlRef(prim);
            vlRelease(prim);
        }
        if (r != nullptr) {
            vlRef(r);
            vlRelease(r);
        }
        destroyKitContext(ctx);
    }
    // Index 0 passed to primSurfaceProc means the first descriptor given here, because the
    // primitive's owner is the state that received the list. The return type must stay void, or
    // the ASSERT macros do not compile.
    void startWith(int32_t kind, std::initializer_list<const char*> descriptors)
    {
        ASSERT_EQ(renderStart(ctx, kind, &r, nullptr, &view, nullptr, nullptr, nullptr), 0);
        std::vector<const char*> d(descriptors);
        ASSERT_EQ(setAttrProcs(r, d.data(), static_cast<int32_t>(d.size()), nullptr, 0), 0);
        ASSERT_EQ(primCreate(ctx, &prim, nullptr, kClassPolygon), 0);
        prim->flags |= kPrimKitMade;
        // The owner pointer is written directly below, so the reference that goes with it has to
        // be counted by hand.
        vlRef(r->currentState);
        prim->owner = r->currentState;
    }

    VlContext* ctx = nullptr;
    VlRenderView view;
    VlRenderer* r = nullptr;
    VlPrim* prim = nullptr;
};

TEST_F(KitSurface, MadeOnFirstUseAndKept)
{
    startWith(kRenderScanLine, {"flat color=1,0,0"});
    uint32_t mask = 99;
    ASSERT_EQ(primSurfaceProc(r, prim, 0, &mask), 0);
    ASSERT_NE(prim->surface, nullptr);
    ProcInstance* made = prim->surface;
    EXPECT_EQ(made->outputType, kOutSurface);
    EXPECT_EQ(mask, made->mask);
    EXPECT_EQ(prim->mask, mask);
    EXPECT_EQ(made->refCount, 1);  // the primitive's reference
    // The entry points at the same instance while the count is 1, so the list's pointer is not a
    // counted reference.
    EXPECT_EQ(r->currentState->attrProcs->entries[0].instance, made);
    uint32_t again;
    ASSERT_EQ(primSurfaceProc(r, prim, 0, &again), 0);
    EXPECT_EQ(prim->surface, made);
    EXPECT_EQ(gReports, 0);
    // The list entry remembers the mask for later questions.
    uint32_t known = 0, entryMask = 0;
    getEntryMask(r->currentState->attrProcs, 0, &entryMask, &known);
    EXPECT_TRUE(known);
    EXPECT_EQ(entryMask, made->mask);
}

TEST_F(KitSurface, UnknownProcedureDrawsWithTheErrorShader)
{
    startWith(kRenderScanLine, {"Flat color=1,0,0"});  // names are case-sensitive
    // 99 is there to be overwritten: the error shader's mask is 0, so a call that left the
    // variable alone would show.
    uint32_t mask = 99;
    ASSERT_EQ(primSurfaceProc(r, prim, 0, &mask), 0);
    EXPECT_EQ(prim->surface, r->errorShader);
    EXPECT_EQ(mask, 0u);
    // At least one, not exactly one, because making an instance from a bad descriptor may send a
    // report of its own.
    EXPECT_GE(gReports, 1);
    EXPECT_EQ(gLastReport & kVlModProcs, kVlModProcs);
}

TEST_F(KitSurface, IndexOutsideTheListIsReported)
{
    startWith(kRenderScanLine, {"flat"});
    uint32_t mask;
    // The list has one entry, so 3 lies outside it. No instance is attempted, which is why exactly
    // one report is expected.
    ASSERT_EQ(primSurfaceProc(r, prim, 3, &mask), 0);
    EXPECT_EQ(prim->surface, r->errorShader);
    EXPECT_EQ(gReports, 1);
    EXPECT_EQ(gLastReport, kVlModProcs | kVlBadListIndex);
}

TEST_F(KitSurface, ApplicationMayStopOnTheFailure)
{
    startWith(kRenderScanLine, {"flat"});
    gAnswer = 1;
    uint32_t mask;
    // A stop leaves the primitive without any surface, not even the error shader.
    int32_t status = primSurfaceProc(r, prim, 5, &mask);
    EXPECT_EQ(status, kVlCallbackStop | kVlModProcs | kVlBadListIndex);
    EXPECT_EQ(prim->surface, nullptr);
}

TEST_F(KitSurface, WrongOutputTypeIsReplacedByTheErrorShader)
{
    startWith(kRenderScanLine, {"opacity"});
    uint32_t mask;
    // primSurfaceProc does not judge the output type: the opacity procedure becomes the surface
    // without complaint, and only primCheckSurfaceProc, called after it, replaces it.
    ASSERT_EQ(primSurfaceProc(r, prim, 0, &mask), 0);
    ProcInstance* opacity = prim->surface;
    ASSERT_NE(opacity, r->errorShader);
    EXPECT_EQ(opacity->outputType, kOutOpacity);
    // Both values start where the replacement must change them: allowed falls from all ones to 0,
    // and floats from 11 to 3.
    uint32_t allowed = 0xFFFFFFFF;
    int32_t floats = 11;
    ASSERT_EQ(primCheckSurfaceProc(r, prim, &mask, &allowed, &floats), 0);
    EXPECT_EQ(gLastReport, kVlModProcs | kVlTypeMismatch);
    EXPECT_EQ(prim->surface, r->errorShader);
    EXPECT_EQ(mask, 0u);
    EXPECT_EQ(allowed, 0u);
    EXPECT_EQ(floats, 3);

    // A procedure that fits is left as it is.
    int32_t reports = gReports;
    mask = 0;
    allowed = 0;
    // The surface is now the error shader itself, so this also shows that the shader passes the
    // check and the earlier mismatch is not reported again.
    ASSERT_EQ(primCheckSurfaceProc(r, prim, &mask, &allowed, &floats), 0);
    EXPECT_EQ(gReports, reports);
}

TEST_F(KitSurface, ShadowVolumePolygonsExpectNoColour)
{
    startWith(kRenderScanLine, {"shadow"});
    // With this flag set the check accepts the shadow procedure and leaves it in place.
    prim->flags |= kPrimNoColour;
    uint32_t mask;
    ASSERT_EQ(primSurfaceProc(r, prim, 0, &mask), 0);
    uint32_t allowed = 0;
    int32_t floats = 3;
    ASSERT_EQ(primCheckSurfaceProc(r, prim, &mask, &allowed, &floats), 0);
    EXPECT_EQ(gReports, 0);
    EXPECT_NE(prim->surface, r->errorShader);
}

TEST_F(KitSurface, DepthRendererKeepsOnlyTwoMaskBits)
{
    startWith(kRenderDepth, {"flat"});
    // The mask is planted in the entry by hand, so it is known before any instance exists. Of 0x3F
    // (11 1111) the depth renderer keeps bits 3 and 4, which is 0x18 (01 1000).
    setEntryMask(r->currentState->attrProcs, 0, 0x3F);
    uint32_t mask = 0;
    ASSERT_EQ(primSurfaceMask(r, prim, 0, &mask), 0);
    EXPECT_EQ(mask, 0x18u);
    EXPECT_EQ(prim->surface, nullptr);  // the known mask needs no instance
    // The depth renderer checks no surface.
    ASSERT_EQ(primSurfaceProc(r, prim, 0, &mask), 0);
    uint32_t allowed = 0;
    int32_t floats = 3;
    mask = 0xFFFF;
    EXPECT_EQ(primCheckSurfaceProc(r, prim, &mask, &allowed, &floats), 0);
    EXPECT_EQ(mask, 0xFFFFu);
}

TEST_F(KitSurface, FogWithAnOutputIsReportedOnce)
{
    startWith(kRenderScanLine, {"flat"});
    // A surface procedure in the fog list: setFogProcs accepts it, but its output makes it unfit
    // as fog.
    const char* fog[] = {"flat"};
    ASSERT_EQ(setFogProcs(r, fog, 1), 0);
    uint32_t mask;
    ASSERT_EQ(primSurfaceProc(r, prim, 0, &mask), 0);
    EXPECT_EQ(gReports, 1);
    EXPECT_EQ(gLastReport, kVlModProcs | kVlFogOutput);
    ASSERT_NE(r->fogProc, nullptr);
    // The failure mark sits on the fog instance and must not reach the error shader, which other
    // failing procedures fall back on.
    EXPECT_NE(r->fogProc->state & kProcFailed, 0u);
    EXPECT_EQ(r->errorShader->state & kProcFailed, 0u);

    // A second primitive on the same renderer meets the fog already marked as failed, so the count
    // stays at 1. TearDown does not know this primitive, so the test lets it go itself.
    VlPrim* second;
    ASSERT_EQ(primCreate(ctx, &second, nullptr, kClassPolygon), 0);
    second->flags |= kPrimKitMade;
    vlRef(r->currentState);
    second->owner = r->currentState;
    ASSERT_EQ(primSurfaceProc(r, second, 0, &mask), 0);
    EXPECT_EQ(gReports, 1);
    vlRef(second);
    vlRelease(second);
}

TEST_F(KitSurface, FogMaskJoinsTheSurfaceMask)
{
    startWith(kRenderScanLine, {"flat"});
    const char* fog[] = {"fog nearDist=10 farDist=100"};
    ASSERT_EQ(setFogProcs(r, fog, 1), 0);
    uint32_t mask;
    ASSERT_EQ(primSurfaceProc(r, prim, 0, &mask), 0);
    ASSERT_NE(r->fogProc, nullptr);
    EXPECT_EQ(gReports, 0);
    // Needed for the next line to prove anything, since an empty fog mask would be contained in
    // every mask.
    EXPECT_NE(r->fogProc->mask, 0u);
    EXPECT_EQ(mask & r->fogProc->mask, r->fogProc->mask);
}

TEST_F(KitSurface, EveryPrimitiveOfASurfaceGetsItsOwnAnswer)
{
    // Runs of primitives on one entry: the first makes the instance, the
    // others find it made. Each gets the entry's instance (or the error
    // shader), a reference, the mask with the fog's, and its own report of
    // a failure: an unknown procedure, a wrong output type, an index
    // outside the list, and an instance that fails after the first.
    startWith(kRenderScanLine, {"flat color=1,0,0", "Flat", "opacity", "flat color=0,1,0"});
    const char* fog[] = {"fog nearDist=10 farDist=100"};
    ASSERT_EQ(setFogProcs(r, fog, 1), 0);
    ProcList* list = r->currentState->attrProcs;
    std::vector<VlPrim*> made;
    // Sets up a primitive the way startWith does and keeps it in made for release at the end. It
    // returns a value, so it can use EXPECT but not ASSERT.
    auto next = [&]() {
        VlPrim* p = nullptr;
        EXPECT_EQ(primCreate(ctx, &p, nullptr, kClassPolygon), 0);
        p->flags |= kPrimKitMade;
        vlRef(r->currentState);
        p->owner = r->currentState;
        made.push_back(p);
        return p;
    };
    struct Case {
        int32_t index;
        bool sound;         // the entry's own instance stays
        int32_t report;     // reported for each primitive, or 0
        bool failAfterOne;  // the instance fails once the first has it
    };
    // Index 1 is the misspelt name, 2 has the wrong output type, 7 lies past the four entries, and
    // 3 is a good procedure that gets marked as failed after its first primitive.
    const Case cases[] = {
        {0, true, 0, false},
        {1, false, kVlModProcs | kVlProcFailed, false},
        {2, false, kVlModProcs | kVlTypeMismatch, false},
        {7, false, kVlModProcs | kVlBadListIndex, false},
        {3, false, kVlModProcs | kVlProcFailed, true},
    };
    for (const Case& c : cases) {
        for (int32_t k = 0; k < 3; ++k) {
            SCOPED_TRACE(::testing::Message() << "entry " << c.index << ", primitive " << k);
            VlPrim* p = next();
            const int32_t reports = gReports;
            uint32_t mask = 0, before = 0;
            // For k = 0 no surface has yet been asked for on this entry, and still a sound entry
            // must give the final mask here, fog included.
            ASSERT_EQ(primSurfaceMask(r, p, c.index, &before), 0);
            ASSERT_EQ(primSurfaceProc(r, p, c.index, &mask), 0);
            uint32_t allowed = ~0u;
            int32_t floats = 3;
            ASSERT_EQ(primCheckSurfaceProc(r, p, &mask, &allowed, &floats), 0);
            ASSERT_NE(r->fogProc, nullptr);
            const uint32_t fogMask = r->fogProc->mask;
            // Index 7 must not be used to read the entries, of which there are 4; it gives null,
            // which also skips the entry-mask check below.
            ProcInstance* entry = c.index < list->entryCount ? list->entries[c.index].instance : nullptr;
            // Over k = 0, 1, 2 this is true throughout for index 0, true, false, false for index
            // 3, and false for the rest.
            const bool sound = c.sound || (c.failAfterOne && k == 0);
            if (sound) {
                ASSERT_NE(entry, nullptr);
                EXPECT_EQ(p->surface, entry);
                EXPECT_EQ(mask, entry->mask | fogMask);
                EXPECT_EQ(before, entry->mask | fogMask);
                EXPECT_EQ(gReports, reports);
            } else {
                EXPECT_EQ(p->surface, r->errorShader);
                // The error shader's own mask is empty; the fog's joins it
                // unless the mask was found unfit afterwards.
                EXPECT_EQ(mask, c.report == (kVlModProcs | kVlTypeMismatch) ? 0u : fogMask);
                // Making the instance may report its descriptor too.
                if (k == 0 && !c.failAfterOne)
                    EXPECT_GE(gReports, reports + 1);
                else
                    EXPECT_EQ(gReports, reports + 1);
                EXPECT_EQ(gLastReport, c.report);
            }
            EXPECT_EQ(p->mask, mask);
            if (entry != nullptr) {
                uint32_t known = 0, entryMask = 0;
                getEntryMask(list, c.index, &entryMask, &known);
                EXPECT_TRUE(known);
                // The list remembers the instance's own mask without the fog's bits, even when the
                // primitive ended up with the error shader.
                EXPECT_EQ(entryMask, entry->mask);
            }
            // Marked only after the first primitive's checks, so that k = 1 is the first to find
            // the instance failed.
            if (c.failAfterOne && k == 0)
                entry->state |= kProcFailed;
        }
        // Each primitive of a sound entry holds a reference of its own.
        if (c.sound) {
            EXPECT_EQ(list->entries[c.index].instance->refCount, 3);
        }
    }
    for (VlPrim* p : made) {
        vlRef(p);
        vlRelease(p);
    }
}

TEST(KitInstance, BoundsOfTheContents)
{
    VlInstMarker* s = newInstMarker(0);
    vlRef(s);
    VlBound a{kBoundBox, {0, 0, 0, 1, 1, 1}}, b{kBoundBox, {-1, 0.5f, 0, 0.5f, 2, 3}};
    instUpdateBound(s, &a);
    instUpdateBound(s, &b);
    EXPECT_NE(s->flags & kInstBoundValid, 0u);
    // The first three values are minima and the last three maxima: the smaller of 0 and -1 is -1,
    // the larger of 1 and 0.5 is 1. Each box supplies some sides, so keeping just one of them
    // would fail.
    const float united[6] = {-1, 0, 0, 1, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s->bound.v[i], united[i]);
    instUpdateBound(s, nullptr);  // unbounded from now on, whatever follows
    instUpdateBound(s, &a);
    EXPECT_NE(s->flags & kInstNoBound, 0u);
    EXPECT_EQ(s->flags & kInstBoundValid, 0u);
    vlRelease(s);
}

}  // namespace
