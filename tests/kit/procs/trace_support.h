// What the light-list and ray tests share: a ray-tracing renderer with the
// geometry fixture of the core tests, procedures made from test slots
// (whose calls they count) held in procedure lists, and SS objects of
// polygons as scenes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kit/core/composite_support.h"
#include "kit/core/ray/ss_object.h"
#include "kit/procs/light_list.h"
#include "kit/procs/proc.h"
#include "kit/procs/proc_list.h"
#include "kit/procs/rays.h"
#include "kit/procs/shading_context.h"

namespace tracetest {

using namespace comptest;

// What a test procedure does, and what it saw: its private block.
struct TestProc {
    float colour[8] = {1, 1, 1, 1, 1, 1, 1, 1};  // written by execute (the first four for lights)
    float query[8] = {1, 1, 1, 1, 1, 1, 1, 1};   // the colour query's base colour
    int32_t queryAnswer = 0;
    uint16_t lightFlags = 0;
    bool echoReflection = false;  // execute writes the context's reflection vector
    int32_t executeCalls = 0, directionCalls = 0, prepareCalls = 0, queryCalls = 0;
    int32_t lastFirstColourCleared = 0;  // execute saw its first colour cleared
    uint32_t linkFlagsSeen = 0;
    float direction[3] = {0, 0, 1};
};

inline TestProc* testOf(ProcInstance* p) { return static_cast<TestProc*>(p->priv); }

inline int32_t testExecute(ProcInstance* p, VlShdrContext* sc, void* out, int32_t count)
{
    TestProc* t = testOf(p);
    ++t->executeCalls;
    t->linkFlagsSeen = p->linkFlags;
    auto* o = static_cast<float*>(out);
    const int32_t stride = p->outputType == kOutSurface ? 8 : 4;
    for (int32_t i = 0; i < count; ++i) {
        if (i == 0 && stride == 4)
            t->lastFirstColourCleared = o[0] == 0 && o[1] == 0 && o[2] == 0 && o[3] == 0;
        std::memcpy(o + stride * i, t->colour, stride * sizeof(float));
        if (t->echoReflection)
            std::memcpy(o + stride * i, sc->reflections + 3 * i, 3 * sizeof(float));
    }
    return 0;
}
inline int32_t testDirection(ProcInstance* p, VlShdrContext*, float* d, int32_t count)
{
    TestProc* t = testOf(p);
    ++t->directionCalls;
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(d + 3 * i, t->direction, sizeof t->direction);
    return 0;
}
inline int32_t testPrepare(ProcInstance* p, uint32_t)
{
    ++testOf(p)->prepareCalls;
    return 0;
}
inline int32_t testLightFlags(ProcInstance* p, uint16_t* flags)
{
    *flags = testOf(p)->lightFlags;
    return 0;
}
inline int32_t testQuery(ProcInstance* p, float* out, int32_t)
{
    TestProc* t = testOf(p);
    ++t->queryCalls;
    if (t->queryAnswer == 0)
        std::memcpy(out, t->query, sizeof t->query);
    return t->queryAnswer;
}
inline int32_t testDestroy(ProcInstance* p)
{
    delete testOf(p);
    return 0;
}

class KitTrace : public KitComposite {
protected:
    void SetUp() override
    {
        KitComposite::SetUp();
        start(kRenderScanLine, "flags=16");
        Matrix4f id;
        identityMatrix(&id);
        r->currentState->point = id;
        r->currentState->normal = id;
    }
    void TearDown() override
    {
        if (r != nullptr) {
            r->rc.hierarchy = nullptr;
            dropStatePrims(r->currentState);
        }
        for (ProcList* l : lists)
            vlRelease(l);
        KitComposite::TearDown();
    }

    // A procedure of the test slots with the mask and output type.
    ProcInstance* testProc(uint32_t mask, uint16_t outputType)
    {
        ProcInstance* p = newProcInstance(&r->rc);
        p->priv = new TestProc;
        p->slots.execute = testExecute;
        p->slots.prepare = testPrepare;
        p->slots.destroy = testDestroy;
        p->slots.lightDirection = testDirection;
        p->slots.lightFlags = testLightFlags;
        p->slots.colorQuery = testQuery;
        p->mask = mask;
        p->outputType = outputType;
        return p;
    }
    // A list whose entries hold the procedures (it destroys them).
    ProcList* listOf(std::initializer_list<ProcInstance*> procs)
    {
        ProcList* l = newProcList(static_cast<int32_t>(procs.size()), 0, 0);
        int32_t i = 0;
        for (ProcInstance* p : procs) {
            l->entries[i].instance = p;
            p->owner = &l->entries[i];
            ++i;
        }
        vlRef(l);
        lists.push_back(l);
        return l;
    }
    // A square polygon of half-size h at depth z shaded by the procedure.
    VlPrim* wall(float z, ProcInstance* surfaceProc, float h = 100.0f, float x = 0.0f)
    {
        VlPrim* p = loose(polygon({x - h, -h, z, x - h, h, z, x + h, h, z, x + h, -h, z}));
        vlRef(surfaceProc);
        p->surface = surfaceProc;
        p->mask = surfaceProc->mask;
        return p;
    }
    // An SS object of the primitives as the renderer's scene, prepared
    // unless asked not to be.
    VlPrim* scene(const std::vector<VlPrim*>& members, bool prepared = true)
    {
        VlPrim* ss = kitPrim(ctx, kClassSSObject);
        for (VlPrim* m : members)
            EXPECT_EQ(ss->cls->addChild(ss, m, nullptr), 0);
        EXPECT_EQ(instAddPrim(r, r->currentState, ss, nullptr), 0);
        if (prepared) {
            VlXformPair x;
            instXformPair(ss, &x);
            EXPECT_EQ(primPrepare(r, ss, &x), 0);
        }
        r->rc.hierarchy = ss;
        return ss;
    }

    std::vector<ProcList*> lists;
};

}  // namespace tracetest
