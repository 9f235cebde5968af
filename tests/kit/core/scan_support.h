// What the scan conversion tests share: a scan-line renderer on a small view
// with its skeleton and output descriptor, rows stepped as the scan loop
// steps them, spans made by hand, and a span draw method that records every
// visible interval instead of shading it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "geometry_support.h"
#include "kit/core/scan/edges.h"
#include "kit/core/scan/skeleton.h"
#include "kit/core/scan/span.h"
#include "kit/core/scan/span_edges.h"
#include "kit/core/scan/visibility.h"
#include "kit/core/system/memory.h"
#include "kit/procs/proc.h"

namespace scantest {

using namespace geomtest;

// One interval the sweep drew: its front span's primitive, its ends, and
// the primitives of the spans behind it, front to back.
struct Drawn {
    VlPrim* front;
    int32_t x0, x1;
    std::vector<VlPrim*> behind;
    uint8_t flags, flags2;  // of the front span
};
inline std::vector<Drawn> gDrawn;
inline int32_t gDrawAnswer = 0;

inline int32_t recordDraw(VlRenderer*, VlOutputDesc*, VlSpan* front, int32_t x0, int32_t x1)
{
    Drawn d{front->prim, x0, x1, {}, front->flags, front->flags2};
    for (VlSpan* s = front->next; s != nullptr; s = s->next)
        d.behind.push_back(s->prim);
    gDrawn.push_back(d);
    return gDrawAnswer;
}

constexpr int32_t kFix = 65536;
inline int32_t fx(double v) { return static_cast<int32_t>(v * 65536.0); }

class KitScan : public KitGeometry {
protected:
    void SetUp() override
    {
        KitGeometry::SetUp();
        gDrawn.clear();
        gDrawAnswer = 0;
        drawnRow.clear();
        view.width = 32;
        view.height = 16;
    }
    void TearDown() override
    {
        endScan();
        KitGeometry::TearDown();
    }

    // A renderer with its skeleton; the span draw method records instead of
    // shading.
    void beginScan(const char* options = nullptr)
    {
        start(kRenderScanLine, options);
        ASSERT_NE(r, nullptr);
        sk = r->skeleton;
        ASSERT_NE(sk, nullptr);
        od = sk->od;
        od->spanDraw = recordDraw;
    }
    void endScan()
    {
        // Whatever the test left on the lists goes with the renderer.
        // The test's holds go first: edges still waiting keep their
        // primitives until the renderer frees its skeleton.
        for (VlPrim* p : held)
            vlRelease(p);
        held.clear();
        sk = nullptr;
        od = nullptr;
        stop();
    }

    // Steps to sample row row as the scan loop does: advance, then enter.
    int32_t stepRow(int32_t row)
    {
        sk->row = row;
        sk->rowY = row * kFix;
        advanceBands(sk->active, sk);
        return enterYSortBucket(r, &sk->ysort->buckets[row], sk);
    }
    // Makes the view box map camera space one to one onto the sample grid (a
    // parallel camera, unit scales, no offsets, depth limits far away), so
    // that a test's coordinates are sample coordinates.
    void identityView()
    {
        VlViewBox* b = r->rc.viewBox;
        b->cameraKind = 1;
        b->lowX = b->lowY = 0.0f;
        b->width = od->sampleWidth;
        b->height = od->sampleHeight;
        b->nearDist = -1.0e6f;
        b->farDist = 1.0e6f;
        b->scaleX = b->scaleY = b->depthScale = 1.0f;
        b->centreX = b->centreY = b->depthOffset = 0.0f;
        b->subRegion = 0;
    }
    // A prepared polygon in sample coordinates (identity transform).
    VlPrim* preparedPolygon(const std::vector<float>& v, uint32_t mask = kMaskPositions, int32_t floats = 3,
                            uint16_t format = 0)
    {
        VlPrim* p = polygon(v, floats, format);
        surface(p, mask);
        VlXformPair id = identityPair();
        EXPECT_EQ(primPrepare(r, p, &id), 0);
        // The test holds it as a marker would while the scan draws it.
        prims.pop_back();
        vlRef(p);
        held.push_back(p);
        return p;
    }
    // Runs the rows from the top of the grid down to row last as the scan
    // loop does, drawing each.
    int32_t scanRows(int32_t last = 0)
    {
        startFrame();
        for (int32_t row = od->sampleHeight - 1; row >= last; --row) {
            int32_t status = stepRow(row);
            if (status == 0)
                status = od->drawRow(r, od);
            if (status != 0)
                return status;
            drawnRow.resize(gDrawn.size(), row);
            // Entries may land on a row only until it is done.
            sk->ysort->topRow -= 1;
        }
        return 0;
    }

    // The scan loop's start: the top of the grid, nothing active.
    void startFrame()
    {
        sk->row = sk->od->sampleHeight;
        sk->rowY = sk->viewport->extentY;
    }

    // A passive-edge template for a primitive with n values per vertex.
    PassiveEdge penTemplate(VlPrim* p, int32_t n, uint32_t flags = kPenFirstRow, uint32_t mask = kMaskPositions)
    {
        PassiveEdge t{};
        t.prim = p;
        t.n = static_cast<int16_t>(n);
        t.flags = flags;
        t.mask = mask;
        EXPECT_EQ(selectPassiveEdgePool(sk, n), 0);
        return t;
    }

    std::vector<PassiveEdge*> bucketEdges(int32_t row)
    {
        std::vector<PassiveEdge*> out;
        for (YSortEntry* e = sk->ysort->buckets[row].head; e != nullptr; e = e->next)
            out.push_back(static_cast<PassiveEdge*>(e->payload));
        return out;
    }
    // The active list along its links; its array, while it has one, holds
    // the same entries in the same order.
    std::vector<EdgeTableEntry*> active()
    {
        std::vector<EdgeTableEntry*> out;
        for (EdgeTableEntry* e = sk->active->head; e != nullptr; e = e->next)
            out.push_back(e);
        if (!sk->rowEdgesLost) {
            EXPECT_EQ(std::vector<EdgeTableEntry*>(sk->rowEdges, sk->rowEdges + sk->rowEdgeCount), out);
        }
        return out;
    }

    // A polygon primitive that stands for the owner of hand-made edges and
    // spans, with a surface of the mask.
    // The test holds one reference, as the scan's marker would.
    VlPrim* owner(uint32_t mask = kMaskPositions)
    {
        VlPrim* p = polygon({0, 0, 1, 0, 1, 1, 1, 0, 1});
        surface(p, mask);
        prims.pop_back();
        vlRef(p);
        held.push_back(p);
        return p;
    }

    // A span from the pool over [x0, x1) with depth z0 at x0 and z1 at x1
    // (screen units), as the span builder leaves it.
    VlSpan* span(VlPrim* p, double x0, double x1, double z0, double z1)
    {
        auto* s = static_cast<VlSpan*>(allocBlockItem(sk->spanPool));
        std::memset(static_cast<void*>(s), 0, sizeof *s);
        s->prim = p;
        s->primMask = p->mask;
        s->surface = p->surface;
        s->owner = p->owner;
        s->mask = kMaskPositions;
        s->n = 3;
        s->flags = kSpanDeltasPending | kSpanSlopeUnset;
        s->xStart = s->edgeX = fx(x0);
        s->xEnd = fx(x1);
        s->startDepth = fx(z0);
        s->endDepth = fx(z1);
        s->S[0] = static_cast<float>(x0);
        s->D[0] = static_cast<float>(x1 - x0);
        s->S[1] = static_cast<float>(sk->row);
        s->S[2] = static_cast<float>(z0);
        s->D[2] = static_cast<float>(z1 - z0);
        return s;
    }

    VlSkeleton* sk = nullptr;
    VlOutputDesc* od = nullptr;
    std::vector<int32_t> drawnRow;  // the row of each recorded interval
    std::vector<VlPrim*> held;
};

}  // namespace scantest
