// What the geometry tests share: a kit context with a renderer on a 640 x 480
// view and its camera set, polygon primitives made from vertex lists, and
// the surface procedure that gives a primitive the variable mask a test asks
// for.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "kit/core/prims/instance.h"
#include "kit/core/prims/polygon.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/prims/scene.h"
#include "kit/core/render/camera.h"
#include "kit/core/render/renderer.h"
#include "kit/core/render/renderers.h"
#include "kit/core/system/status.h"
#include "kit/procs/proc.h"
#include "kit/tables/context.h"

namespace geomtest {

// The error callback of the tests: counts the reports and answers gAnswer.
inline int32_t gReports = 0;
inline int32_t gLastReport = 0;
inline int32_t gAnswer = 0;
inline int32_t countReport(int32_t code, int32_t)
{
    ++gReports;
    gLastReport = code;
    return gAnswer;
}

inline VlXformPair identityPair()
{
    VlXformPair t;
    t.flags = kXformIdentity;
    identityMatrix(&t.point);
    identityMatrix(&t.normal);
    return t;
}

// A transform pair from a point matrix: its normal matrix is the adjunct.
inline VlXformPair pairOf(const Matrix4f& m)
{
    VlXformPair t;
    t.flags = 0;
    t.point = m;
    adjunct(&m, &t.normal);
    return t;
}

// Releases the primitives a state holds, as a renderer's destroy does with
// what no render consumed.
inline int32_t dropStatePrims(VlRenderer*, VlInstMarker* s, void*)
{
    while (VlPrimNode* n = s->prims) {
        s->prims = n->next;
        VlPrim* p = n->prim;
        freePrimListNode(s, n);
        vlRelease(p);
    }
    return 0;
}

class KitGeometry : public ::testing::Test {
protected:
    void SetUp() override
    {
        gReports = 0;
        gLastReport = 0;
        gAnswer = 0;
        ASSERT_EQ(createKitContext(&ctx), 0);
        setErrorCallback(ctx, countReport);
        std::memset(&view, 0, sizeof view);
        view.width = 640;
        view.height = 480;
        view.pixelWidth = view.pixelHeight = 1.0f;
        view.aaMode = 1;
        view.rtLevel = 1;
        view.rowBuffer = &row;
    }
    void TearDown() override
    {
        stop();
        destroyKitContext(ctx);
    }

    // Releases the test's primitives, then the renderer.
    void stop()
    {
        for (VlPrim* p : prims) {
            vlRef(p);
            vlRelease(p);
        }
        prims.clear();
        if (r != nullptr) {
            ourTraverse(r, r->rootState, dropStatePrims, nullptr);
            vlRef(r);
            vlRelease(r);
        }
        r = nullptr;
    }

    // A renderer of the kind with the camera (the default one when null) set.
    void start(int32_t kind = kRenderScanLine, const char* options = nullptr, const VlCamera* camera = nullptr)
    {
        ASSERT_EQ(renderStart(ctx, kind, &r, nullptr, &view, nullptr, nullptr, options), 0);
        if (camera != nullptr) {
            ASSERT_EQ(setCamera(r, camera), 0);
        } else {
            VlCamera* c = newDefaultCamera();
            ASSERT_EQ(setCamera(r, c), 0);
            destroyCamera(c);
        }
    }

    // A kit-made polygon of the vertices (floats per vertex each); the test
    // fixture releases it.
    VlPrim* polygon(const std::vector<float>& v, int32_t floats = 3, uint16_t format = 0)
    {
        const uint16_t shape[2] = {static_cast<uint16_t>(v.size() / static_cast<size_t>(floats)),
                                   static_cast<uint16_t>(floats)};
        void* data;
        EXPECT_EQ(primNewData(ctx, kClassPolygon, const_cast<uint16_t*>(shape), &data), 0);
        auto* pd = static_cast<VlPolyData*>(data);
        if (!v.empty())
            std::memcpy(pd->vertices, v.data(), v.size() * sizeof(float));
        pd->format = static_cast<int16_t>(format);
        VlPrim* p;
        EXPECT_EQ(primCreate(ctx, &p, data, kClassPolygon), 0);
        p->flags |= kPrimKitMade;
        prims.push_back(p);
        return p;
    }

    // Gives the primitive a surface procedure with the mask (the renderer's
    // error shader stands for any surface).
    void surface(VlPrim* p, uint32_t mask)
    {
        vlRef(r->errorShader);
        p->surface = r->errorShader;
        p->mask = mask;
    }

    VlPolyRender* record(VlPrim* p) { return static_cast<VlPolyRender*>(p->renderData); }

    VlContext* ctx = nullptr;
    VlRenderView view;
    uint8_t* row = nullptr;
    VlRenderer* r = nullptr;
    std::vector<VlPrim*> prims;
};

}  // namespace geomtest
