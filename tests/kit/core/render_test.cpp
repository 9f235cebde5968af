// Renderer start, the common part of renderers, callbacks, the error report
// and the colour-combine functions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "kit/core/prims/instance.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/render/camera.h"
#include "kit/core/render/combine.h"
#include "kit/core/render/renderer.h"
#include "kit/core/render/renderers.h"
#include "kit/core/scan/add_methods.h"
#include "kit/core/system/status.h"
#include "kit/procs/proc.h"
#include "kit/procs/proc_list.h"
#include "kit/tables/context.h"
#include "kit/tables/table.h"
#include "kit/tables/table_cache.h"

namespace {

// Gives a test a fresh kit context, a 640 by 480 view and one renderer slot, which the tests fill
// through start() or renderStart. They then check the returned status and read the renderer's
// fields directly, or swap in recording callbacks and drive it through beginRenderCommon.
// Callbacks are plain function pointers, so what they record lives in file-level globals that a
// test must reset itself. A renderer has to be released before the context it points to, and
// TearDown keeps that order. The colour-combine tests at the end work on bare float arrays and
// need none of this.
class KitRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If this fails, gtest skips the test body but still runs TearDown.
        ASSERT_EQ(createKitContext(&ctx), 0);
        // The view has no initialiser of its own, so this clears whatever is not set below, such
        // as its flags.
        std::memset(&view, 0, sizeof view);
        view.width = 640;
        view.height = 480;
        view.pixelWidth = view.pixelHeight = 1.0f;
        view.aaMode = 1;
        view.rtLevel = 1;
        // The view gets the address of the row pointer, not a buffer. The pointer itself stays
        // null, as the tests here deliver no rows.
        view.rowBuffer = &row;
    }
    void TearDown() override
    {
        release(renderer);
        destroyKitContext(ctx);
    }
    // Takes the pointer by reference so that it can null it. A test may therefore release early
    // and start again, and TearDown's own call then does nothing.
    static void release(VlRenderer*& r)
    {
        if (r != nullptr) {
            // Takes a reference before giving one back, so the helper does not rely on the start
            // having left one to drop.
            vlRef(r);
            vlRelease(r);
        }
        r = nullptr;
    }
    // Overwrites the renderer slot without releasing what it held, so a test that starts twice
    // must call release() in between.
    int32_t start(int32_t kind, const char* options = nullptr, VlCamera* camera = nullptr)
    {
        return renderStart(ctx, kind, &renderer, nullptr, &view, camera, nullptr, options);
    }

    VlContext* ctx = nullptr;
    VlRenderView view;
    uint8_t* row = nullptr;
    VlRenderer* renderer = nullptr;
};

TEST_F(KitRender, EveryKind)
{
    struct Case {
        int32_t kind;
        int32_t status;
    };
    // Only kinds 1 and 2 start. The refusals come in two codes: 0, 4, 11 and 12 answer 6, while
    // the other refused kinds, including the out-of-range -1 and 100, answer 195.
    const Case cases[] = {
        {0, 6},
        {1, 0},
        {2, 0},
        {3, 195},
        {4, 6},
        {5, 195},
        {6, 195},
        {7, 195},
        {8, 195},
        {9, 195},
        {10, 195},
        {11, 6},
        {12, 6},
        {13, 195},
        {-1, 195},
        {100, 195},
    };
    for (const Case& c : cases) {
        // A deliberately bad pointer: a refused start must overwrite it with null. Were it left in
        // place, TearDown would try to release address 1.
        renderer = reinterpret_cast<VlRenderer*>(1);
        EXPECT_EQ(start(c.kind), c.status) << "kind " << c.kind;
        if (c.status == 0) {
            // Must be an ASSERT, because the lines below dereference the pointer.
            ASSERT_NE(renderer, nullptr);
            int32_t kind = -1;
            rendererKind(renderer, &kind);
            EXPECT_EQ(kind, c.kind);
            EXPECT_EQ(renderer->rc.kit, ctx);
            // Starting makes no table cache; one appears only when a render begins, as
            // EachRenderRemakesTheTableCache shows.
            EXPECT_EQ(renderer->tableCache, nullptr);
            release(renderer);
        } else {
            EXPECT_EQ(renderer, nullptr) << "kind " << c.kind;
        }
    }
}

TEST_F(KitRender, NullCameraStartsWithTheDefaultCamera)
{
    ASSERT_EQ(start(kRenderScanLine), 0);
    EXPECT_EQ(renderer->camera.kind, kCameraPerspective);
    EXPECT_EQ(renderer->camera.eye[2], -16384.0f);
    EXPECT_EQ(renderer->camera.second[2], 1.0f);
    EXPECT_EQ(renderer->camera.fov, 53.13f);
    EXPECT_EQ(renderer->rc.perspective, 1);

    // Only the kind differs from the default camera, so the cleared perspective flag must come
    // from it.
    VlCamera* ortho = newDefaultCamera();
    ortho->kind = 1;
    // Needs its own variable because the fixture's slot still holds the first renderer. TearDown
    // does not know about this one, so the test releases it.
    VlRenderer* second = nullptr;
    ASSERT_EQ(renderStart(ctx, kRenderDepth, &second, nullptr, &view, ortho, nullptr, nullptr), 0);
    EXPECT_EQ(second->rc.perspective, 0);
    ortho->eye[0] = 5;  // the renderer keeps a copy
    EXPECT_EQ(second->camera.eye[0], 0.0f);
    release(second);
    destroyCamera(ortho);
}

// Modes 1 to 8 are accepted. The level is checked only with flag 16, where 1 to 3 are accepted:
// level 4 is refused with "flags=16" but rewritten to 1 with empty options.
TEST_F(KitRender, ViewChecksOfTheScanLineRenderer)
{
    struct Case {
        int16_t aaMode;
        int16_t rtLevel;
        const char* options;
        int32_t status;
        int16_t levelAfter;
    };
    const Case cases[] = {
        {0, 1, nullptr, 0x1014A, 1},
        {9, 1, nullptr, 0x1014A, 1},
        {8, 1, nullptr, 0, 1},
        {1, 4, "flags=16", 0x1014B, 4},
        {1, 0, "flags=16", 0x1014B, 0},
        {1, 3, "flags=16", 0, 3},
        {1, 3, nullptr, 0, 1},
        {1, 4, "", 0, 1},  // without ray tracing the level becomes 1
    };
    for (const Case& c : cases) {
        // Both fields are set again for each case because a start writes to the caller's view: the
        // case with level 3 and no options leaves 1 behind. A refused start leaves the level as it
        // was.
        view.aaMode = c.aaMode;
        view.rtLevel = c.rtLevel;
        EXPECT_EQ(start(kRenderScanLine, c.options), c.status) << c.aaMode << "/" << c.rtLevel;
        EXPECT_EQ(view.rtLevel, c.levelAfter) << c.aaMode << "/" << c.rtLevel;
        EXPECT_EQ(renderer != nullptr, c.status == 0);
        release(renderer);
    }
}

TEST_F(KitRender, ScanLineOptions)
{
    // The unknown key does not make the start fail. Flag 16 brings flag 64 with it, so the flags
    // read 80.
    ASSERT_EQ(start(kRenderScanLine, "flags=16 rayTraceInterReflectScale=0.5 rayTreeDepth=7 unknown=3"), 0);
    EXPECT_EQ(renderer->flags, 16 | 64);
    EXPECT_EQ(renderer->rayScales[0], 0.5f);
    // With ray tracing on, scales that are not given have differing defaults: 0.001 here, 1.0 for
    // index 5.
    EXPECT_EQ(renderer->rayScales[1], 0.001f);
    EXPECT_EQ(renderer->rayScales[5], 1.0f);
    EXPECT_EQ(renderer->rc.rayTreeDepth, 7);
    release(renderer);

    ASSERT_EQ(start(kRenderScanLine, "flags=32 rayTraceInterReflectScale=0.5"), 0);
    EXPECT_EQ(renderer->flags, 0);  // cone footprints only come with ray tracing
    EXPECT_EQ(renderer->coneFactor, 0.0f);
    // Without flag 16 the given 0.5 is ignored and the scale stays 1.
    EXPECT_EQ(renderer->rayScales[0], 1.0f);
    EXPECT_EQ(renderer->rc.rayTreeDepth, 4);
    release(renderer);

    VlCamera* ortho = newDefaultCamera();
    ortho->kind = 1;
    ortho->viewWidth = 100.0f;
    // 48 is 16 + 32, ray tracing together with cone footprints. The orthographic factor below
    // comes to about 48.26.
    ASSERT_EQ(start(kRenderScanLine, "flags=48", ortho), 0);
    EXPECT_FLOAT_EQ(renderer->coneFactor, 23166.976f / 480.0f);
    release(renderer);
    destroyCamera(ortho);

    ASSERT_EQ(start(kRenderScanLine, "flags=48 rayTraceMapFilterScale=2"), 0);
    // For a perspective camera the factor is an angle in radians: 53.13 / 480 is about 0.1107
    // degrees per row, times 2 (the option) and 2.828 gives 0.626 degrees, or about 0.01093.
    EXPECT_NEAR(renderer->coneFactor, 53.13 / 480 * 2 * 2.828 * M_PI / 180, 1e-6);
    release(renderer);
}

TEST_F(KitRender, CommonPart)
{
    ASSERT_EQ(start(kRenderDepth, "flags=1024"), 0);
    EXPECT_EQ(renderer->flags, 1024);
    ASSERT_NE(renderer->errorShader, nullptr);
    EXPECT_NE(renderer->errorShader->state & kProcFallback, 0u);
    EXPECT_EQ(renderer->errorShader->outputType, kOutSurface);
    ASSERT_NE(renderer->rc.viewBox, nullptr);
    ASSERT_NE(renderer->rootState, nullptr);
    // A new renderer's current state is its root state.
    EXPECT_EQ(renderer->rootState, renderer->currentState);
    EXPECT_NE(renderer->polyPool, nullptr);
    EXPECT_EQ(renderer->rc.renderer, renderer);
    EXPECT_EQ(renderer->rc.rayTreeDepth, 4);
    EXPECT_EQ(renderer->combineFront, combineFilterA);
    EXPECT_EQ(renderer->combineBack, combineFilterB);
    // Every class record of the context knows the renderer.
    for (int i = 0; i < kBuiltinClasses; ++i)
        EXPECT_EQ(ctx->primClasses[i].renderer, renderer);
    // With the default callbacks the application's scene is empty.
    VlNode node = nullptr;
    // The default callbacks can be called with null arguments. The root callback answers 1, for no
    // root, while the two below answer 0.
    EXPECT_EQ(renderer->sceneRoot(nullptr, &node), 1);
    EXPECT_EQ(renderer->attrEnd(nullptr, nullptr, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(renderer->oldSpare(nullptr, nullptr), 0);
    // The depth renderer files primitives as the scan-line renderer does.
    EXPECT_EQ(renderer->addPrim, scanAddPrim);
    EXPECT_EQ(renderer->addOldValue, scanAddOldValue);
    EXPECT_EQ(renderer->addOldObject, scanAddOldObject);
    EXPECT_EQ(renderer->addGeomMarker, scanAddGeomMarker);
}

// Shared by the recording render method and the test. The answer is put back to 0 after use so
// that it cannot leak into a later render.
int32_t gRenderCalls = 0;
void* gRenderArgument = nullptr;
int32_t gRenderAnswer = 0;
int32_t recordingRender(VlRenderer*, void* argument)
{
    ++gRenderCalls;
    gRenderArgument = argument;
    return gRenderAnswer;
}

TEST_F(KitRender, EachRenderRemakesTheTableCache)
{
    TableCache* app = nullptr;
    ASSERT_EQ(createTableCache(&app), 0);
    Table* map = nullptr;
    ASSERT_EQ(newTable(&map, ctx, 0), 0);
    ASSERT_EQ(insertTableCache(app, "smap0.map", nullptr, map), 0);
    // Drops the test's own reference. The pointer stays valid for the comparison below because the
    // cache keeps the table alive.
    releaseTable(map);  // the cache holds it now
    ASSERT_EQ(renderStart(ctx, kRenderScanLine, &renderer, nullptr, &view, nullptr, app, nullptr), 0);
    // Replaces the drawing method, so beginRenderCommon does its preparation and then calls the
    // recorder instead of drawing a frame.
    renderer->render = recordingRender;
    gRenderCalls = 0;
    // Only its address matters; the value is never read, so it needs no initialiser.
    int marker;
    ASSERT_EQ(beginRenderCommon(renderer, &marker), 0);
    EXPECT_EQ(gRenderCalls, 1);
    EXPECT_EQ(gRenderArgument, &marker);
    ASSERT_NE(renderer->tableCache, nullptr);
    EXPECT_EQ(renderer->rc.tableCache, renderer->tableCache);
    EXPECT_EQ(lookupTableCache(renderer->tableCache, "smap0.map", nullptr), map);  // the application's tables join it
    gRenderAnswer = 5;
    // An error from the render method comes back with the renderer's module bits added, and the
    // cache is still there afterwards.
    EXPECT_EQ(beginRenderCommon(renderer, nullptr), 5 | kVlModRenderer);
    EXPECT_NE(renderer->tableCache, nullptr);
    gRenderAnswer = 0;
    release(renderer);
    destroyTableCache(app);
}

TEST_F(KitRender, DescriptorListsAreCopied)
{
    ASSERT_EQ(start(kRenderScanLine), 0);
    std::string mutableText = "flat color=1,0,0";
    const char* attrs[] = {mutableText.c_str(), "phong"};
    const uint16_t groups[] = {0, 1};
    ASSERT_EQ(setAttrProcs(renderer, attrs, 2, groups, 2), 0);
    // Changes the text in place, so attrs[0] now reads "Xlat color=1,0,0". The stored descriptor
    // must still begin with "flat", which shows that the characters were copied and not just the
    // pointer.
    mutableText[0] = 'X';
    ProcList* list = renderer->currentState->attrProcs;
    ASSERT_NE(list, nullptr);
    // The state holds the only reference, so list must not be read once the list is replaced
    // below; only its address is compared.
    EXPECT_EQ(list->refCount, 1);
    EXPECT_EQ(list->entryCount, 2);
    EXPECT_STREQ(list->entries[0].descriptor, "flat color=1,0,0");
    EXPECT_EQ(list->groupCount, 2);
    // Goes through the renderer's own method pointer this time. The descriptor now starts with
    // "Xlat" and is still accepted, so setting a list does not check procedure names.
    ASSERT_EQ(renderer->setAttrProcs(renderer, attrs, 1, nullptr, 0), 0);  // replaces the list
    EXPECT_NE(renderer->currentState->attrProcs, list);

    const char* lights[] = {"ambient color=1,1,1"};
    // Attribute and light lists belong to the current state, whereas the fog list sits on the
    // renderer and the background list in its rc.
    ASSERT_EQ(setLightProcs(renderer, lights, 1, nullptr, 0), 0);
    EXPECT_EQ(renderer->currentState->lightProcs->entryCount, 1);
    const char* fog[] = {"fog nearDist=10"};
    ASSERT_EQ(setFogProcs(renderer, fog, 1), 0);
    EXPECT_STREQ(renderer->fogProcs->entries[0].descriptor, "fog nearDist=10");
    // A null background descriptor is kept as a null entry rather than refused.
    const char* background[] = {"flat", nullptr};
    ASSERT_EQ(setBackgroundProcs(renderer, background, 2), 0);
    EXPECT_EQ(renderer->rc.backgroundProcs->entries[1].descriptor, nullptr);
}

int32_t cbBegin(VlRenderView*) { return 0; }
int32_t cbLines(VlRenderView*, int32_t, int32_t) { return 0; }
int32_t cbEnd(VlRenderView*) { return 0; }
int32_t cbAbort() { return 0; }
int32_t cbRoot(void*, VlNode*) { return 0; }
int32_t cbHas(void*, VlNode) { return 0; }
int32_t cbChild(void*, VlNode, VlNode, VlNode*) { return 0; }
int32_t cbMatrix(void*, VlNode, Matrix4f*) { return 0; }
int32_t cbBound(void*, VlNode, float*) { return 0; }
int32_t cbGatherBegin(void*, VlNode) { return 0; }
int32_t cbGatherNext(void*, VlNode, const char* const**, int32_t*, const uint16_t**, int32_t*, uint16_t*) { return 0; }
int32_t cbGatherEnd(void*, VlNode, const char* const*, int32_t, const uint16_t*, int32_t) { return 7; }
int32_t cbOldA(void*, VlNode) { return 0; }
int32_t cbOldB(void*, VlNode, void**, uint32_t*, int32_t*) { return 0; }
int32_t cbOldC(void*, VlNode, void*, uint16_t*, int32_t*) { return 0; }
int32_t cbOldD(void*, VlNode, void*, float*) { return 0; }
int32_t cbPerNode(VlRenderer*, VlNode) { return 3; }
int32_t cbPrimDestroy(VlPrim*) { return 0; }

TEST_F(KitRender, CallbackSetters)
{
    ASSERT_EQ(start(kRenderScanLine), 0);
    VlRenderer& r = *renderer;
    EXPECT_EQ(setOutputCallbacks(&r, cbBegin, cbLines, cbEnd), 0);
    EXPECT_EQ(r.outBegin, cbBegin);
    EXPECT_EQ(r.outEnd, cbEnd);
    EXPECT_EQ(setAbortCallback(&r, cbAbort), 0);
    EXPECT_EQ(r.abortPoll, cbAbort);
    // Passes the same function for both sides, neither of which is a default, so the check on the
    // back one shows a real change.
    EXPECT_EQ(setCombineFunctions(&r, combineOver, combineOver), 0);
    EXPECT_EQ(r.combineBack, combineOver);

    // The scene set needs all five; a null one changes nothing.
    VlSceneRoot oldRoot = r.sceneRoot;
    // The null comes last here and first in the next call. A setter that stored pointers while
    // checking them would already have replaced the root by the time it met this one.
    EXPECT_EQ(setSceneCallbacks(&r, cbRoot, cbHas, cbChild, cbMatrix, nullptr), kVlNullCallback);
    EXPECT_EQ(setSceneCallbacks(&r, nullptr, cbHas, cbChild, cbMatrix, cbBound), kVlNullCallback);
    EXPECT_EQ(r.sceneRoot, oldRoot);
    EXPECT_EQ(setSceneCallbacks(&r, cbRoot, cbHas, cbChild, cbMatrix, cbBound), 0);
    EXPECT_EQ(r.sceneRoot, cbRoot);
    EXPECT_EQ(r.sceneBound, cbBound);

    EXPECT_EQ(setAttrGatherCallbacks(&r, cbGatherBegin, nullptr, cbGatherEnd), kVlNullCallback);
    EXPECT_EQ(setAttrGatherCallbacks(&r, cbGatherBegin, cbGatherNext, cbGatherEnd), 0);
    EXPECT_EQ(r.attrEnd(nullptr, nullptr, nullptr, 0, nullptr, 0), 7);
    // Only the end callback may be null; a null begin is refused below.
    EXPECT_EQ(setLightGatherCallbacks(&r, cbGatherBegin, cbGatherNext, nullptr), 0);
    EXPECT_EQ(r.lightEnd(nullptr, nullptr, nullptr, 0, nullptr, 0), 0);  // a null end answers 0
    EXPECT_EQ(setLightGatherCallbacks(&r, nullptr, cbGatherNext, nullptr), kVlNullCallback);

    EXPECT_EQ(setOldIntfCallbacks(&r, cbOldA, cbOldB, cbOldC, nullptr, nullptr), kVlNullCallback);
    // The last callback is optional and falls back to one that answers 0, while a null vertex
    // callback was refused just above.
    EXPECT_EQ(setOldIntfCallbacks(&r, cbOldA, cbOldB, cbOldC, cbOldD, nullptr), 0);
    EXPECT_EQ(r.oldNextVertex, cbOldD);
    EXPECT_EQ(r.oldSpare(nullptr, nullptr), 0);
}

TEST_F(KitRender, PrimitiveCallbacksReachEveryClass)
{
    VlPrimMethods m{};
    int32_t userId;
    // Registered before the start, so that there is a class beyond the built-in ones for the
    // setter to reach.
    ASSERT_EQ(primRegisterClass(ctx, &m, &userId), 0);
    ASSERT_EQ(start(kRenderScanLine), 0);
    PrimStep before = ctx->primClasses[kClassSphere].destroy;
    EXPECT_EQ(setPrimCallbacks(renderer, nullptr, nullptr), 0);
    EXPECT_EQ(ctx->primClasses[kClassSphere].destroy, before);  // a null destroy changes no class
    EXPECT_EQ(setPrimCallbacks(renderer, cbPerNode, cbPrimDestroy), 0);
    EXPECT_EQ(renderer->perNode, cbPerNode);
    // Both arguments are null, so this call must leave the two callbacks set just before in place;
    // the loop below relies on that for destroy.
    EXPECT_EQ(setPrimCallbacks(renderer, nullptr, nullptr), 0);
    EXPECT_EQ(renderer->perNode, cbPerNode);  // a null per-node callback keeps the previous one
    for (int i = 0; i < kBuiltinClasses; ++i)
        EXPECT_EQ(ctx->primClasses[i].destroy, cbPrimDestroy) << i;
    EXPECT_EQ(primClassById(ctx, userId)->destroy, cbPrimDestroy);
}

// Written by recordingError, except for gErrorAnswer, which the test sets to choose what the
// callback returns.
int32_t gErrorCalls = 0;
int32_t gLastCode = 0, gLastExtra = 0, gErrorAnswer = 0;
int32_t recordingError(int32_t code, int32_t extra)
{
    ++gErrorCalls;
    gLastCode = code;
    gLastExtra = extra;
    return gErrorAnswer;
}

TEST_F(KitRender, ErrorReportRules)
{
    gErrorCalls = 0;
    EXPECT_EQ(reportError(0x20006, ctx, 0), 0);  // no callback: carry on
    EXPECT_EQ(reportError(0x20006, nullptr, 0), 0);
    setErrorCallback(ctx, recordingError);
    gErrorAnswer = 0;
    // An answer of 0 means carry on: the callback sees the code and the extra value, but the
    // caller gets 0.
    EXPECT_EQ(reportError(0x20006, ctx, 9), 0);
    EXPECT_EQ(gErrorCalls, 1);
    EXPECT_EQ(gLastCode, 0x20006);
    EXPECT_EQ(gLastExtra, 9);
    gErrorAnswer = 1;
    // A non-zero answer turns the error into a stop: 0x20006 with both high bits set is
    // 0x60020006.
    EXPECT_EQ(reportError(0x20006, ctx, 0), 0x20006 | 0x60000000);
    EXPECT_EQ(reportError(0x40000000 | 5, ctx, 0), 0x40000000 | 5);  // a stop passes up unreported
    EXPECT_EQ(reportError(0x60000000 | 5, ctx, 0), 0x60000000 | 5);
    // One call for each of the two answers above. The codes that already carried the stop bit did
    // not reach the callback.
    EXPECT_EQ(gErrorCalls, 2);
}

TEST(KitCombine, Over)
{
    float front[4] = {0, 0, 0.5f, 0.5f}, back[4] = {1, 0, 0, 0.5f}, out[4];
    // The back counts with (1 - 0.5) x 0.5 = 0.25, while the front colour is added unweighted. Red
    // is 0 + 1 x 0.25, blue stays 0.5, and alpha is 0.5 + 0.5 x 0.5 = 0.75.
    combineOver(front, back, out);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EXPECT_FLOAT_EQ(out[2], 0.5f);
    EXPECT_FLOAT_EQ(out[3], 0.75f);

    float opaque[4] = {0.1f, 0.2f, 0.3f, 1.0f};
    // An opaque front is expected bit for bit, hence the exact comparison below.
    combineOver(opaque, back, out);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out[i], opaque[i]);

    // A negative back alpha: full back weight and the front alpha kept.
    float outside[4] = {1, 1, 1, -1};
    // The weight is now 1 - 0.5 = 0.5 with no back alpha in it: red is 0 + 0.5 and blue is 0.5 +
    // 0.5.
    combineOver(front, outside, out);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[2], 1.0f);
    EXPECT_FLOAT_EQ(out[3], 0.5f);

    // The back array may be the result.
    float same[4] = {1, 0, 0, 0.5f};
    // Works only if the back alpha is read before the result overwrites it, since it weighs the
    // colours.
    combineOver(front, same, same);
    EXPECT_FLOAT_EQ(same[0], 0.25f);
    EXPECT_FLOAT_EQ(same[3], 0.75f);
}

TEST(KitCombine, FilterForms)
{
    // front: colour (0.2, 0.2, 0.2, 0.5) with filter (0.5, 1, 0); back: (1, 1, 1, 0.5) filter (0.5, 0.5, 0.5)
    const float front[7] = {0.2f, 0.2f, 0.2f, 0.5f, 0.5f, 1.0f, 0.0f};
    const float back[7] = {1, 1, 1, 0.5f, 0.5f, 0.5f, 0.5f};
    float a[7], b[7];
    // Each channel is back x front filter x w + front: red is 1 x 0.5 x 0.25 + 0.2 = 0.325 in A
    // and 0.45 in B. The third filter value is 0, so no back colour gets through there.
    combineFilterA(front, back, a);
    combineFilterB(front, back, b);
    // w = (1 - 0.5) x |0.5| = 0.25 for A, 0.5 for B.
    EXPECT_FLOAT_EQ(a[0], 1 * 0.5f * 0.25f + 0.2f);
    EXPECT_FLOAT_EQ(a[1], 1 * 1.0f * 0.25f + 0.2f);
    EXPECT_FLOAT_EQ(a[2], 0.2f);
    // Alpha is 1 - (1 - 0.5) x (1 - 0.5) in both forms.
    EXPECT_FLOAT_EQ(a[3], 0.75f);
    // Filters multiply channel by channel: 0.5 x 0.5 = 0.25, then 1 x 0.5 and 0 x 0.5.
    EXPECT_FLOAT_EQ(a[4], 0.25f);
    EXPECT_FLOAT_EQ(a[5], 0.5f);
    EXPECT_FLOAT_EQ(a[6], 0.0f);
    EXPECT_FLOAT_EQ(b[0], 1 * 0.5f * 0.5f + 0.2f);
    EXPECT_FLOAT_EQ(b[1], 0.7f);
    EXPECT_FLOAT_EQ(b[3], 0.75f);
    EXPECT_FLOAT_EQ(b[4], 0.25f);

    // An opaque front: A copies the colour and leaves the result's filter;
    // B has no shortcut and weighs the back by 1 - alpha = 0.
    const float opaque[7] = {0.3f, 0.4f, 0.5f, 1.0f, 0.1f, 0.1f, 0.1f};
    // The 9s and 7s are markers: a 7 that survives shows that the filter was not written.
    float r[7] = {9, 9, 9, 9, 7, 7, 7};
    combineFilterA(opaque, back, r);
    EXPECT_EQ(r[0], 0.3f);
    EXPECT_EQ(r[3], 1.0f);
    EXPECT_EQ(r[4], 7.0f);
    // Reuses r, so the filter that A left at 7 must now become 0.1 x 0.5 = 0.05.
    combineFilterB(opaque, back, r);
    EXPECT_FLOAT_EQ(r[0], 0.3f);
    EXPECT_FLOAT_EQ(r[3], 1.0f);
    EXPECT_FLOAT_EQ(r[4], 0.05f);

    // An opaque back leaves the result's filter as it was; B's alpha ignores the back alpha's sign.
    const float solidBack[7] = {1, 1, 1, 1.0f, 0.5f, 0.5f, 0.5f};
    float s[7] = {0, 0, 0, 0, 3, 3, 3};
    // The alpha is 1 - (1 - 1) x (1 - 0.5) = 1, and the 3s must survive.
    combineFilterA(front, solidBack, s);
    EXPECT_EQ(s[4], 3.0f);
    EXPECT_FLOAT_EQ(s[3], 1.0f);
    const float negativeBack[7] = {1, 1, 1, -1.0f, 1, 1, 1};
    // The weight is (1 - 0.5) x |-1| = 0.5, so red becomes 0.45. Without the absolute value the
    // back would be subtracted, giving -0.05.
    combineFilterA(front, negativeBack, a);
    combineFilterB(front, negativeBack, b);
    EXPECT_FLOAT_EQ(a[3], 0.5f);                          // the front alpha
    EXPECT_FLOAT_EQ(b[3], 1 - (1 - -1.0f) * (1 - 0.5f));  // 0
    EXPECT_FLOAT_EQ(a[0], 1 * 0.5f * 0.5f + 0.2f);        // |back alpha| weighs A
}

}  // namespace
