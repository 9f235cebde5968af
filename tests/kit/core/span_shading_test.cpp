// Block span shading on hand-made spans: blocks of 32 entries, the shading
// batch, interpolated colours at the pixels' sample points, transparent
// stacks composited front to back, and the compositing of block buffers.
#include <cmath>
#include <vector>

#include "kit/core/prims/instance.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/render/combine.h"
#include "kit/core/scan/shade_run.h"
#include "kit/core/scan/span.h"
#include "kit/core/scan/span_shading.h"
#include "kit/core/scan_fixture.h"
#include "kit/procs/light_list.h"
#include "kit/procs/light_slots.h"
#include "kit/procs/proc.h"
#include "kit/procs/proc_list.h"
#include "kit/procs/shading_context.h"

namespace {

// One call of the run driver, with the colour held by value. x0 and x1 are 16.16 pixels, so 0x8000
// is half a pixel, and a run ends where the next one may begin.
struct RunRecord {
    float colour[4];
    int32_t row, x0, x1;
};
std::vector<RunRecord> gRuns;
// Stands in for the output driver through od->runDriver. The four floats are copied, so a record
// stays good whatever later happens to the buffer behind c.
void recordRun(VlOutputDesc*, VlSkeleton*, const float* c, int32_t row, int32_t x0, int32_t x1)
{
    gRuns.push_back({{c[0], c[1], c[2], c[3]}, row, x0, x1});
}

// The entry count n of each call that went through countingExecute, in call order. The sizes show
// how the shading was split into batches.
std::vector<int32_t> gExecuted;
// The real execute function behind countingExecute and watchLight. It must be set before a wrapped
// procedure runs. There is one pointer for all wrapped instances, so a test that wraps two of them
// needs both to share the same function.
ProcExecuteFn gExecute = nullptr;
int32_t countingExecute(ProcInstance* p, VlShdrContext* sc, void* out, int32_t n)
{
    gExecuted.push_back(n);
    return gExecute(p, sc, out, n);
}

// Fixture that draws hand-made spans without any scan. It owns the primitives from prim() and one
// reference to each procedure list from proc(). Spans live on the test's stack and point into
// both, so they must not be used after TearDown.
struct Shading : ScanWorld {
    std::vector<ProcList*> lists;
    std::vector<VlPrim*> prims;

    void SetUp() override
    {
        ScanWorld::SetUp();
        gRuns.clear();
        gExecuted.clear();
    }
    void TearDown() override
    {
        // Primitives go before the lists, since their surface pointers lead to procedures obtained
        // from those lists. The base class takes the renderer down last.
        for (VlPrim* p : prims)
            delete p;
        for (ProcList* l : lists)
            vlRelease(l);
        ScanWorld::TearDown();
    }
    void open(int32_t width)
    {
        // A failing ASSERT leaves just this helper, not the test that called it. The lines below
        // are skipped then, and the test runs on without the recording driver.
        ASSERT_EQ(start(width, 4, 1), 0);
        renderer->skeleton->od->runDriver = recordRun;
        renderer->skeleton->od->combine = combineOver;
        // The row the recorded runs must report. span() gives its spans the matching y value of 2.
        renderer->skeleton->row = 2;
    }
    ProcInstance* proc(const char* desc)
    {
        char* copies[1] = {newProcDesc(desc)};
        ProcList* l = newProcListFromDescs(copies, 1, nullptr, 0);
        // This is the reference that TearDown gives back.
        vlRef(l);
        lists.push_back(l);
        uint32_t mask = 0;
        ProcInstance* p = nullptr;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one. After a failure p may still be null, and prim() would then
        // read through it.
        EXPECT_EQ(getProcByIdx(l, &renderer->rc, 0, 0, &mask, &p), 0);
        return p;
    }
    // A primitive that only carries its surface, as span shading reads it.
    VlPrim* prim(ProcInstance* surface)
    {
        // Value-initialised, so owner is null until a test sets it. The shadow test does so before
        // it builds its spans, because span() copies the owner.
        auto* p = new VlPrim{};
        p->surface = surface;
        p->mask = surface->mask;
        prims.push_back(p);
        return p;
    }
    // A span over [x0, x1) with whole-span changes of its extra values.
    static VlSpan span(VlPrim* p, float x0, float x1, float depth, std::vector<float> start, std::vector<float> change,
                       uint32_t mask)
    {
        // start and change must have the same length: the loop below walks start and reads change
        // at the same index.
        VlSpan s{};
        // The same flags that spanPEN leaves on a new span: D holds changes over the whole span,
        // not yet steps per pixel.
        s.flags = kSpanDeltasPending | kSpanSlopeUnset;
        // Values 0 to 2 are x, y and depth, and the extra ones follow from index 3. Three colour
        // values therefore give n = 6.
        s.n = static_cast<int16_t>(3 + start.size());
        s.mask = mask;
        s.xStart = static_cast<int32_t>(x0 * 65536);
        s.xEnd = static_cast<int32_t>(x1 * 65536);
        s.prim = p;
        s.primMask = p->mask;
        s.surface = p->surface;
        s.owner = p->owner;
        s.S[0] = x0;
        s.D[0] = x1 - x0;
        // D[1] and D[2] stay zero, so y and depth are constant along the span unless a test
        // changes them.
        s.S[1] = 2;
        s.S[2] = depth;
        for (size_t i = 0; i < start.size(); ++i)
            s.S[3 + i] = start[i], s.D[3 + i] = change[i];
        return s;
    }
};

TEST_F(Shading, AnIntervalOf41EntriesIsShadedInBlocksOf32And9)
{
    // The span below runs from 0.5 to 40.5. It touches pixels 0 to 40, the first and last by half,
    // which makes 41 entries: a full block of 32 and one of 9.
    open(48);
    ProcInstance* gouraud = proc("trueGouraudR");
    // The real function has to be saved before the slot is overwritten. The other way round,
    // countingExecute would call itself without end.
    gExecute = gouraud->slots.execute;
    gouraud->slots.execute = countingExecute;
    VlSpan s =
        span(prim(gouraud), 0.5f, 40.5f, 100.0f, {0.0f, 0.2f, 1.0f}, {1.0f, 0.4f, -1.0f}, kMaskPositions | kMaskVaries);
    VlSkeleton* sk = renderer->skeleton;
    ASSERT_EQ(drawSpans(renderer, sk->od, &s, s.xStart, s.xEnd), 0);
    // The entries of the last block wait in the batch until this flush. Without it neither the
    // count of 9 nor their runs would be there to check.
    ASSERT_EQ(flushShadeBatch(sk, sk->od), 0);
    EXPECT_EQ(gExecuted, (std::vector<int32_t>{32, 9}));

    // The background before the span, then one run per pixel in row order.
    ASSERT_EQ(gRuns.size(), 42u);
    // The span starts at half a pixel, so the driver first gets the gap from 0 to 0x8000, with
    // alpha 0. That is the one run on top of the 41 pixels.
    EXPECT_EQ(gRuns[0].x0, 0);
    EXPECT_EQ(gRuns[0].x1, 0x8000);
    EXPECT_EQ(gRuns[0].colour[3], 0.0f);
    // The expected start of the next run. It moves to each run's end, so a gap or an overlap
    // between neighbours fails the check.
    int32_t x = 0x8000;
    for (size_t i = 1; i < gRuns.size(); ++i) {
        const RunRecord& r = gRuns[i];
        EXPECT_EQ(r.row, 2);
        EXPECT_EQ(r.x0, x) << i;
        // Each pixel is sampled at its covered point nearest its centre.
        const int32_t pixel = static_cast<int32_t>(i) - 1;
        // With this span all three cases come to the pixel's centre: 0.5 for pixel 0 (t = 0) and
        // 40.5 for pixel 40 (t = 1). Pixel 20 is sampled at 20.5, so t = 0.5 and the colour is
        // (0.5, 0.4, 0.5).
        const double at = pixel == 0 ? 0.5 : (pixel == 40 ? 40.5 : pixel + 0.5);
        const double t = (at - 0.5) / 40.0;
        EXPECT_NEAR(r.colour[0], 0.0 + t * 1.0, 1e-5) << i;
        EXPECT_NEAR(r.colour[1], 0.2 + t * 0.4, 1e-5) << i;
        EXPECT_NEAR(r.colour[2], 1.0 - t * 1.0, 1e-5) << i;
        EXPECT_EQ(r.colour[3], 1.0f);
        x = r.x1;
    }
    EXPECT_EQ(x, s.xEnd);
}

TEST_F(Shading, AtSampleLevel3BlocksHoldSevenEntries)
{
    // The level is set before start() and checked again after it, so the block sizes below are
    // known to belong to level 3.
    view.rtLevel = 3;
    ASSERT_EQ(start(48, 4, 1, "flags=16"), 0);
    ASSERT_EQ(view.rtLevel, 3);
    VlSkeleton* sk = renderer->skeleton;
    sk->od->runDriver = recordRun;
    sk->row = 1;
    ProcInstance* gouraud = proc("trueGouraudR");
    gExecute = gouraud->slots.execute;
    gouraud->slots.execute = countingExecute;
    VlSpan s =
        span(prim(gouraud), 0.5f, 40.5f, 100.0f, {0.0f, 0.2f, 1.0f}, {1.0f, 0.4f, -1.0f}, kMaskPositions | kMaskVaries);
    ASSERT_EQ(drawSpans(renderer, sk->od, &s, s.xStart, s.xEnd), 0);
    ASSERT_EQ(flushShadeBatch(sk, sk->od), 0);
    // Blocks of 7, 7, 7, 7, 7 and 6 entries; the batch takes four before the
    // fifth no longer fits its 32.
    EXPECT_EQ(gExecuted, (std::vector<int32_t>{28, 13}));
    // Smaller blocks change how entries are grouped for shading but not the output: one background
    // run and 41 pixels, as with blocks of 32.
    EXPECT_EQ(gRuns.size(), 42u);
}

TEST_F(Shading, OpaquePiecesOfOneProcedureShareARunAndAFlatPieceIsOneEntry)
{
    open(64);
    ProcInstance* red = proc("flat color=1,0,0,1");
    ProcInstance* blue = proc("flat color=0,0,1,1");
    gExecute = red->slots.execute;
    red->slots.execute = countingExecute;
    // Both instances go through the one gExecute taken from red, which works because both are
    // "flat" procedures.
    blue->slots.execute = countingExecute;
    VlPrim* pr = prim(red);
    VlSpan a = span(pr, 0.0f, 10.0f, 5.0f, {}, {}, kMaskPositions);
    VlSpan b = span(pr, 10.0f, 20.25f, 5.0f, {}, {}, kMaskPositions);
    VlSpan c = span(prim(blue), 20.25f, 30.0f, 5.0f, {}, {}, kMaskPositions);
    VlSkeleton* sk = renderer->skeleton;
    ASSERT_EQ(drawSpans(renderer, sk->od, &a, a.xStart, a.xEnd), 0);
    ASSERT_EQ(drawSpans(renderer, sk->od, &b, b.xStart, b.xEnd), 0);
    EXPECT_TRUE(gExecuted.empty());                                   // still in the batch
    ASSERT_EQ(drawSpans(renderer, sk->od, &c, c.xStart, c.xEnd), 0);  // another procedure: the batch goes
    // Pieces a and b are 10 and 10.25 pixels wide, yet each adds a single sample. The call
    // therefore has n = 2, and c starts a new batch.
    EXPECT_EQ(gExecuted, (std::vector<int32_t>{2}));
    ASSERT_EQ(flushShadeBatch(sk, sk->od), 0);
    EXPECT_EQ(gExecuted, (std::vector<int32_t>{2, 1}));
    // Pieces a and b share a call but still come out as separate runs. There is no background run,
    // because a starts at x 0 and the pieces touch.
    ASSERT_EQ(gRuns.size(), 3u);
    EXPECT_EQ(gRuns[1].x0, 10 * 65536);
    EXPECT_EQ(gRuns[1].x1, static_cast<int32_t>(20.25 * 65536));
    EXPECT_EQ(gRuns[2].colour[2], 1.0f);
}

// Flat opaque pieces that join the batch without the interval's layout
// write the samples, entries, runs and owners of the general way: pieces
// within one pixel at each place the sample may go (the pixel's centre, the
// piece's left or right end), two pixels, whole and partial, 32 entries
// (one block) and 33 (two blocks, the general way), at both ends of the row,
// a change of procedure, and enough pieces to fill the batch's runs.
TEST_F(Shading, FlatPiecesOutsideTheLayoutWriteTheGeneralSamples)
{
    open(96);
    ProcInstance* red = proc("flat color=1,0,0,1");
    ProcInstance* blue = proc("flat color=0,0,1,1");
    VlPrim* pr = prim(red);
    VlPrim* pb = prim(blue);
    struct Piece {
        float x0, x1;
        VlPrim* p;
    };
    // The first three pieces lie within one pixel each. 0 to 0.75 holds the centre 0.5; 1.25 to
    // 1.4 ends before 1.5, so its right end is nearest; 2.6 to 2.9 starts after 2.5, so its left
    // end is.
    std::vector<Piece> pieces = {{0.0f, 0.75f, pr},
                                 {1.25f, 1.4f, pr},
                                 {2.6f, 2.9f, pr},
                                 {3.0f, 5.0f, pr},
                                 {5.0f, 6.5f, pr},
                                 {6.7f, 8.2f, pb},
                                 {8.2f, 41.2f, pb},
                                 {41.2f, 72.0f, pr},
                                 {72.0f, 73.5f, pb},
                                 {90.5f, 96.0f, pr}};
    for (int i = 0; i < 40; ++i)  // one-sample pieces: the batch's 32 runs fill
        pieces.push_back({73.5f + 0.4f * i, 73.9f + 0.4f * i, pr});
    // What one way of drawing leaves behind. All fields but runs are read from the batch before it
    // is flushed; runs is taken after the flush and covers the whole row.
    struct Result {
        std::vector<RunRecord> runs;
        std::vector<float> samples;  // of the pieces still in the batch
        std::vector<int32_t> widths, firsts, xs;
        std::vector<VlPrim*> owners;
        int64_t taken = 0;
    };
    VlSkeleton* sk = renderer->skeleton;
    Result results[2];
    for (int way = 0; way < 2; ++way) {
        // Way 0 draws with the shortcut and way 1 without. The check that way 1 took none relies
        // on the count starting afresh for each way.
        setFlatPieceShortcut(way == 0);
        gRuns.clear();
        sk->emittedX = 0;  // each way draws the row from its start
        for (const Piece& q : pieces) {
            VlSpan s = span(q.p, q.x0, q.x1, 5.0f, {}, {}, kMaskPositions);
            // With changing y and depth, a sample taken at the wrong x also gets wrong values
            // there. With zero changes only its x would give it away.
            s.D[1] = 0.25f;  // values that change along the piece
            s.D[2] = 3.0f;
            ASSERT_EQ(drawSpans(renderer, sk->od, &s, s.xStart, s.xEnd), 0);
        }
        Result& r = results[way];
        const VlShadeBatch* b = sk->batch;
        const int32_t samples = renderer->rc.shading->link.sampleCount;
        for (int32_t j = 0; j < b->targets.count; ++j) {
            const VlSampleTargets::Group& g = b->targets.g[j];
            // A group stores its samples one after another, width floats each, so this copies the
            // group's values for all samples of the batch.
            r.samples.insert(r.samples.end(), g.base, g.base + g.width * samples);
        }
        for (int32_t i = 0; i < b->pending; ++i)
            r.widths.push_back(b->entries[i].width);
        for (int32_t i = 0; i < b->runCount; ++i) {
            r.firsts.push_back(b->runs[i].first);
            r.xs.push_back(b->runs[i].x);
            // Run counts go into the same vector as the entry widths, after them. Both ways append
            // in the same order, so one comparison covers both.
            r.widths.push_back(b->runs[i].count);
        }
        r.owners.assign(b->owners, b->owners + samples);
        r.taken = flatPieceShortcuts();
        ASSERT_EQ(flushShadeBatch(sk, sk->od), 0);
        r.runs = gRuns;
    }
    setFlatPieceShortcut(true);
    EXPECT_GT(results[0].taken, 30);
    EXPECT_EQ(results[1].taken, 0);
    // Makes sure that pieces were still waiting in the batch. Two empty sample lists would compare
    // equal and prove nothing.
    EXPECT_FALSE(results[1].samples.empty());
    EXPECT_EQ(results[0].samples, results[1].samples);
    EXPECT_EQ(results[0].widths, results[1].widths);
    EXPECT_EQ(results[0].firsts, results[1].firsts);
    EXPECT_EQ(results[0].xs, results[1].xs);
    EXPECT_EQ(results[0].owners, results[1].owners);
    ASSERT_EQ(results[0].runs.size(), results[1].runs.size());
    // There are 10 + 40 = 50 pieces, so more than 12 runs must have come out. This keeps the loop
    // below from passing on next to nothing.
    ASSERT_GT(results[1].runs.size(), pieces.size() / 4);
    for (size_t i = 0; i < results[0].runs.size(); ++i) {
        const RunRecord &a = results[0].runs[i], &c = results[1].runs[i];
        EXPECT_EQ(a.x0, c.x0) << i;
        EXPECT_EQ(a.x1, c.x1) << i;
        EXPECT_EQ(a.row, c.row) << i;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(a.colour[k], c.colour[k]) << i;
    }
}

TEST_F(Shading, AHalfTransparentSpanOverAnOpaqueOneIsPremultipliedOver)
{
    open(16);
    ProcInstance* glass = proc("flat color=0.2,0.4,1,0.5");
    ProcInstance* wall = proc("flat color=1,0.6,0,1");
    ASSERT_NE(glass->mask & kMaskTransparent, 0u);
    VlSpan back = span(prim(wall), 2.0f, 12.0f, 9.0f, {}, {}, kMaskPositions);
    VlSpan front = span(prim(glass), 2.0f, 12.0f, 3.0f, {}, {}, kMaskPositions);
    // The stack is linked front to back: next leads to the deeper span (depth 9 behind depth 3).
    // drawSpans is given the front one.
    front.next = &back;
    back.prev = &front;
    VlSkeleton* sk = renderer->skeleton;
    ASSERT_EQ(drawSpans(renderer, sk->od, &front, 3 * 65536, 7 * 65536), 0);
    // The composite reaches the driver without a flush, unlike a lone span. Its run covers the
    // interval asked for, 3 to 7, and not the whole span from 2 to 12.
    ASSERT_EQ(gRuns.size(), 2u);  // background to 3, then the composite
    const RunRecord& r = gRuns[1];
    EXPECT_EQ(r.x0, 3 * 65536);
    EXPECT_EQ(r.x1, 7 * 65536);
    // front x alpha + back x (1 - alpha), opaque.
    EXPECT_NEAR(r.colour[0], 0.2 * 0.5 + 1.0 * 0.5, 1e-6);
    EXPECT_NEAR(r.colour[1], 0.4 * 0.5 + 0.6 * 0.5, 1e-6);
    EXPECT_NEAR(r.colour[2], 1.0 * 0.5 + 0.0 * 0.5, 1e-6);
    EXPECT_FLOAT_EQ(r.colour[3], 1.0f);

    // Alone, the glass goes through the batch and is premultiplied there.
    gRuns.clear();
    front.next = nullptr;
    // Starts at 7, where the last interval ended, so no background run comes first and a single
    // run is expected.
    ASSERT_EQ(drawSpans(renderer, sk->od, &front, 7 * 65536, 9 * 65536), 0);
    ASSERT_EQ(flushShadeBatch(sk, sk->od), 0);
    ASSERT_EQ(gRuns.size(), 1u);
    EXPECT_NEAR(gRuns[0].colour[0], 0.1, 1e-6);
    EXPECT_NEAR(gRuns[0].colour[2], 0.5, 1e-6);
    EXPECT_FLOAT_EQ(gRuns[0].colour[3], 0.5f);
}

// The effective colour of the light while a surface is shaded.
float gLightSeen = -1.0f;
// Must point at the light under test before anything is drawn, since watchLight reads through it
// without a check.
LightCommon* gLight = nullptr;
int32_t watchLight(ProcInstance* p, VlShdrContext* sc, void* out, int32_t n)
{
    gLightSeen = gLight->effectiveColor[0];
    return gExecute(p, sc, out, n);
}

TEST_F(Shading, ShadowVolumeFacesFilterTheLightsOfTheSurfacesBehindThem)
{
    ASSERT_EQ(start(16, 4, 1, "flags=2"), 0);
    VlSkeleton* sk = renderer->skeleton;
    sk->od->runDriver = recordRun;
    sk->od->combine = combineOver;
    sk->row = 2;
    // One light on the surface's instance.
    ProcInstance* light = proc("directed color=1,1,1,1");
    LightList* lights = newLightList(1);
    ASSERT_NE(lights, nullptr);
    // The test's own reference, released at the end. The one taken after rtLights is set belongs
    // to the marker.
    vlRef(lights);
    lights->entries[0].proc = light;
    vlRef(light);
    lights->entries[0].filters = newLightFilterList();
    vlRef(lights->entries[0].filters);
    lights->count = 1;
    VlInstMarker* owner = newInstMarker(0);
    vlRef(owner);
    owner->rtLights = lights;
    vlRef(lights);
    gLight = static_cast<LightCommon*>(light->priv);
    ASSERT_EQ(lightFiltersBegin(lights), 0);

    ProcInstance* wall = proc("flat color=1,0.6,0,1");
    gExecute = wall->slots.execute;
    wall->slots.execute = watchLight;
    VlPrim* surface = prim(wall);
    surface->owner = owner;
    VlPrim* volume = prim(proc("shadow color=0.5,0.5,0.5,0.5 light=0 backface=0"));
    volume->owner = owner;

    VlSpan back = span(surface, 2.0f, 12.0f, 9.0f, {}, {}, kMaskPositions);
    // span() leaves edgeX and the two depths at zero. They are set here because the next case lays
    // the face on the surface by copying them.
    back.edgeX = back.xStart;
    back.startDepth = back.endDepth = 9 * 65536;
    VlSpan face = span(volume, 1.0f, 14.0f, 5.0f, {}, {}, kMaskPositions);
    face.flags2 = kSpanShadow;
    face.edgeX = face.xStart;
    face.startDepth = face.endDepth = 5 * 65536;
    face.next = &back;
    back.prev = &face;

    // The surface lies inside the volume: its light is dimmed by the shadow
    // colour, (0.5 x (1 - 0.5)) once, while it is shaded.
    ASSERT_EQ(drawSpans(renderer, sk->od, &face, 3 * 65536, 7 * 65536), 0);
    EXPECT_FLOAT_EQ(gLightSeen, 0.25f);
    EXPECT_FLOAT_EQ(gLight->effectiveColor[0], 1.0f);  // and back afterwards
    ASSERT_EQ(gRuns.size(), 2u);
    EXPECT_FLOAT_EQ(gRuns[1].colour[0], 1.0f);  // the face itself is not drawn

    // A face lying exactly on the surface does not shadow it.
    face.edgeX = back.edgeX;
    // The face now agrees with the surface in edgeX, right end and both depths, and the light
    // keeps its full colour.
    face.xEnd = back.xEnd;
    face.startDepth = back.startDepth;
    face.endDepth = back.endDepth;
    // Back to a value no light has here, so a result left from the last draw cannot pass if the
    // surface is not shaded.
    gLightSeen = -1.0f;
    ASSERT_EQ(drawSpans(renderer, sk->od, &face, 7 * 65536, 9 * 65536), 0);
    EXPECT_FLOAT_EQ(gLightSeen, 1.0f);

    // Seen from behind, a face takes its count away again.
    ProcInstance* leaving = proc("shadow color=0.5,0.5,0.5,0.5 light=0 backface=1");
    VlPrim* exit = prim(leaving);
    exit->owner = owner;
    // The copy brings along the shadow flag, the position and the link to the surface. Only what
    // names the primitive has to be replaced, and the list relinked to face, out, back.
    VlSpan out = face;
    out.prim = exit;
    out.surface = exit->surface;
    out.owner = exit->owner;
    face.edgeX = face.xStart + 65536;  // no longer on the surface
    face.next = &out;
    out.prev = &face;
    out.next = &back;
    back.prev = &out;
    out.edgeX = face.edgeX;
    gLightSeen = -1.0f;
    ASSERT_EQ(drawSpans(renderer, sk->od, &face, 9 * 65536, 10 * 65536), 0);
    // The front face adds one to the shadow count and the back face takes it off again, so the
    // surface is lit by the full 1.0 and not by 0.25.
    EXPECT_FLOAT_EQ(gLightSeen, 1.0f);

    wall->slots.execute = gExecute;
    vlRelease(owner);
    vlRelease(lights);
}

// Builds an entry whose colour is in red alone, which keeps the sums below short. The width is
// given in pixels and stored as 16.16.
VlBlockEntry entry(float r, float a, float widthPixels)
{
    return VlBlockEntry{{r, 0, 0, a}, {1, 1, 1, 1}, static_cast<int32_t>(widthPixels * 65536)};
}

TEST(BlockBuffers, CombineWalksBothBuffersByWidth)
{
    // The three pointers must name different arrays: combineBlocks reads result and span while it
    // writes scratch, then swaps result and scratch.
    VlShadeBlocks b{};
    b.result = b.storage[0];
    b.scratch = b.storage[1];
    b.span = b.storage[2];
    // Front: one flat entry of 3 pixels at alpha 0.5 (premultiplied red 0.25);
    // behind: three opaque pixels.
    b.result[0] = entry(0.25f, 0.5f, 3);
    b.resultCount = 1;
    b.span[0] = entry(0.4f, 1, 0.5f);
    b.span[1] = entry(0.6f, 1, 1);
    b.span[2] = entry(1.0f, 1, 1.5f);
    b.spanCount = 3;
    VlOutputDesc od{};
    od.combine = combineOver;
    VlBlockEntry* scratchBefore = b.scratch;
    EXPECT_EQ(combineBlocks(&b, &od), 1);
    EXPECT_EQ(b.result, scratchBefore);  // the buffers swapped
    // The single front entry is used against all three entries behind it, whose widths 0.5 + 1 +
    // 1.5 add up to its 3 pixels. The finer division decides the count.
    ASSERT_EQ(b.resultCount, 3);
    const float want[3] = {0.25f + 0.4f * 0.5f, 0.25f + 0.6f * 0.5f, 0.25f + 1.0f * 0.5f};
    const float widths[3] = {0.5f, 1, 1.5f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(b.result[i].colour[0], want[i]);
        EXPECT_FLOAT_EQ(b.result[i].colour[3], 1.0f);
        EXPECT_EQ(b.result[i].width, static_cast<int32_t>(widths[i] * 65536));
    }

    // Per-pixel front over a flat transparent back: not opaque.
    b.result[0] = entry(0.1f, 0.5f, 1);
    // Written through b.result and not storage[0], because the swap has moved result to the other
    // array.
    b.result[1] = entry(0.2f, 0.5f, 1);
    b.resultCount = 2;
    b.span[0] = entry(0.8f, 0.5f, 2);
    b.spanCount = 1;
    EXPECT_EQ(combineBlocks(&b, &od), 0);
    ASSERT_EQ(b.resultCount, 2);
    // The front is already premultiplied, while the entry behind is not: 0.8 is first scaled by
    // its own alpha 0.5, then by the 0.5 the front lets through, giving 0.2 + 0.2 = 0.4.
    EXPECT_FLOAT_EQ(b.result[1].colour[0], 0.2f + 0.8f * 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(b.result[1].colour[3], 1.0f - 0.5f * 0.5f);
}

TEST(BlockBuffers, PremultiplyByAlphaOrByTheWeightOfANegativeAlpha)
{
    VlBlockEntry e[3] = {entry(0.8f, 0.5f, 1), entry(0.8f, -0.25f, 1), entry(0.8f, 1.0f, 1)};
    // The return value tells whether all entries are opaque. One alpha below 1 is enough for 0.
    EXPECT_EQ(premultiplyEntries(e, 3), 0);
    EXPECT_FLOAT_EQ(e[0].colour[0], 0.4f);
    // A negative alpha scales the colour by its size, 0.8 x 0.25 = 0.2, and is then stored as 0:
    // the entry adds light but hides nothing behind it.
    EXPECT_FLOAT_EQ(e[1].colour[0], 0.2f);
    EXPECT_EQ(e[1].colour[3], 0.0f);
    EXPECT_FLOAT_EQ(e[2].colour[0], 0.8f);
    VlBlockEntry opaque[1] = {entry(0.3f, 1.0f, 2)};
    EXPECT_EQ(premultiplyEntries(opaque, 1), 1);
    EXPECT_FLOAT_EQ(opaque[0].colour[0], 0.3f);
}

TEST(SubSamples, FilterWeightsOfLevels2And3)
{
    VlShdrContext* sc = newShdrContext(32);
    ASSERT_EQ(growShdrContext(sc, kMaskSampleColors, 3), 0);
    for (int i = 0; i < 32; ++i)
        for (int c = 0; c < 8; ++c)
            sc->colors[8 * i + c] = static_cast<float>(i + 1) + c * 100.0f;
    // Each record is a kind and a sample index. Kinds 1 and 2 count forward from that index, with
    // the most weight on the first or the last sample; kind 3 is centred on it.
    sc->scratch[0] = {1, 0};
    sc->scratch[1] = {3, 4};
    sc->scratch[2] = {2, 8};
    sc->scratch[3] = {9, 0};  // another kind leaves its entry alone
    sc->reserved = 4;
    VlBlockEntry e[4] = {};
    e[3].colour[0] = -3;
    filterSubSamples(e, sc, 3);
    auto v = [](int sample) { return static_cast<double>(sample + 1); };
    // Samples 0 to 2 hold 1, 2 and 3 in this channel, so the result is (4 + 4 + 3) / 7, about
    // 1.571.
    EXPECT_NEAR(e[0].colour[0], 4 / 7.0 * v(0) + 2 / 7.0 * v(1) + 1 / 7.0 * v(2), 1e-5);
    EXPECT_NEAR(e[1].colour[0], 0.1 * v(2) + 0.2 * v(3) + 0.4 * v(4) + 0.2 * v(5) + 0.1 * v(6), 1e-5);
    EXPECT_NEAR(e[2].colour[0], 1 / 7.0 * v(8) + 2 / 7.0 * v(9) + 4 / 7.0 * v(10), 1e-5);
    // The last four of a sample's eight values go to the entry's filter. Value 7 of sample 2 is 3
    // + 700 = 703. The wider tolerance allows for float rounding at this size.
    EXPECT_NEAR(e[1].filter[3], 0.1 * 703 + 0.2 * 704 + 0.4 * 705 + 0.2 * 706 + 0.1 * 707, 1e-3);
    EXPECT_EQ(e[3].colour[0], -3.0f);
    // The same entries are filtered again. The results replace the old ones and do not add to
    // them.
    filterSubSamples(e, sc, 2);
    EXPECT_NEAR(e[0].colour[0], 0.66666 * v(0) + 0.33333 * v(1), 1e-5);  // the edge weights sum to 0.99999
    EXPECT_NEAR(e[1].colour[0], 0.25 * v(3) + 0.5 * v(4) + 0.25 * v(5), 1e-5);
    EXPECT_NEAR(e[2].colour[0], 0.33333 * v(8) + 0.66666 * v(9), 1e-5);
    VlBlockEntry before = e[0];
    // At level 1 there is nothing to average, so the entry must keep what level 2 left in it.
    filterSubSamples(e, sc, 1);
    EXPECT_EQ(e[0].colour[0], before.colour[0]);
    freeShdrContext(sc);
}

}  // namespace
