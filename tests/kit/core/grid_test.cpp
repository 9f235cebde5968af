// The uniform grid: its sizing, nesting of crowded cells, the placing of a
// ray and the walk from cell to cell.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "composite_support.h"
#include "kit/core/ray/grid.h"
#include "kit/core/ray/ss_object.h"

namespace {

using namespace comptest;

class KitGrid : public KitComposite {
protected:
    void SetUp() override
    {
        KitComposite::SetUp();
        ASSERT_EQ(newSpatialSub(&g, kSubdivUniform, ctx), 0);
        // Any primitive will do as an object: the grid only keeps it.
        dummy = polygon({0, 0, 0, 1, 0, 0, 0, 1, 0});
    }
    void TearDown() override
    {
        destroySpatialSub(g);
        KitComposite::TearDown();
    }
    void add(float x0, float y0, float z0, float x1, float y1, float z1)
    {
        const float b[6] = {x0, y0, z0, x1, y1, z1};
        ASSERT_EQ(ussAdd(g, dummy, 0, b), 0);
    }
    // The cells the ray visits that hold something, and the walk's end code.
    std::vector<int32_t> walk(const float o[3], const float d[3], float maxDist = 0.0f, int32_t* end = nullptr)
    {
        std::vector<int32_t> cells;
        int32_t status = ussStartRay(g, o, d, maxDist);
        if (status == 0) {
            VlCellNode* list;
            while ((status = ussNextCell(g, &list, 0, nullptr)) == 0)
                cells.push_back(g->current);
        }
        if (end != nullptr)
            *end = status;
        return cells;
    }

    VlSpatialSub* g = nullptr;
    VlPrim* dummy = nullptr;
};

TEST_F(KitGrid, OneObjectGivesTwoCellsOnItsLargestAxis)
{
    add(0, 0, 0, 4, 2, 1);
    ASSERT_EQ(ussBuild(g), 0);
    EXPECT_EQ(g->cells[0], 2);
    EXPECT_EQ(g->cells[1], 1);
    EXPECT_EQ(g->cells[2], 1);
    EXPECT_FLOAT_EQ(g->cellSize[0], 2.0f);
    EXPECT_FLOAT_EQ(g->eps[0], 0.04f);
    EXPECT_EQ(g->dirty, 0);
}

TEST_F(KitGrid, EmptyGridHoldsNothing)
{
    EXPECT_EQ(ussBuild(g), kGridMiss);
    const float o[3] = {0, 0, 0}, d[3] = {1, 0, 0};
    EXPECT_EQ(ussStartRay(g, o, d, 0), kGridMiss);
}

TEST_F(KitGrid, FlatSceneGetsOneThinLayer)
{
    // Eight objects in the plane z = 3: k = 2.
    for (int i = 0; i < 8; ++i)
        add(float(i), float(i % 3) * 4.0f, 3, float(i) + 2, float(i % 3) * 4.0f + 2, 3);
    ASSERT_EQ(ussBuild(g), 0);
    EXPECT_FLOAT_EQ(g->boxMin[2], 3.0f - 0.005f);
    EXPECT_FLOAT_EQ(g->boxMax[2], 3.0f + 0.005f);
    EXPECT_EQ(g->cells[2], 1);
    EXPECT_EQ(g->cells[0], 2);  // extents 9 x 10: trunc(9 / 10 x 2 + 1) and trunc(2 + 1)
    EXPECT_EQ(g->cells[1], 3);
}

TEST_F(KitGrid, CrowdedTopLevelCellBecomesANestedGrid)
{
    VlPrim* ss;
    void* data;
    ASSERT_EQ(primNewData(ctx, kClassSSObject, nullptr, &data), 0);
    ASSERT_EQ(primCreate(ctx, &ss, data, kClassSSObject), 0);
    ss->flags |= kPrimKitMade;
    prims.push_back(ss);
    VlSpatialSub* top = ssGrid(ss);
    top->owner = ss;  // as the object's add-child slot makes it
    // 201 small objects in one corner and one that spans the box: 202
    // objects, k = 5.87, six cells per axis; the corner cell holds 202 items.
    const float big[6] = {0, 0, 0, 100, 100, 100};
    ASSERT_EQ(ussAdd(top, dummy, 0, big), 0);
    for (int i = 0; i < 201; ++i) {
        const float b[6] = {1, 1, 1, 1.01f, 1.01f, 1.01f};
        ASSERT_EQ(ussAdd(top, dummy, 0, b), 0);
    }
    ASSERT_EQ(ussBuild(top), 0);
    ASSERT_EQ(top->cells[0], 6);
    VlCellNode* corner = top->cellFirst[0];
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->next, nullptr);  // the nested grid is the cell's only item
    VlGridEntry* e = corner->entry;
    EXPECT_EQ(e->flags & kEntryNested, kEntryNested);
    EXPECT_EQ(top->entries, e);  // at the front of the entry list
    ASSERT_EQ(e->prim->cls->id, kClassSSObject);
    VlSpatialSub* nested = ssGrid(e->prim);
    EXPECT_EQ(nested->level, 1);
    EXPECT_EQ(nested->count, 202);
    EXPECT_EQ(static_cast<VlSSData*>(e->prim->data)->nestedOnly, 1);
    // Its box is the corner cell.
    EXPECT_FLOAT_EQ(nested->clip[3], 100.0f / 6.0f);
    // A crowded cell of the nested grid stays a cell.
    ASSERT_EQ(ussBuild(nested), 0);
    int32_t n = nested->cellsXY * nested->cells[2];
    int32_t crowded = 0;
    for (int32_t c = 0; c < n; ++c) {
        int32_t items = 0;
        for (VlCellNode* node = nested->cellFirst[c]; node != nullptr; node = node->next) {
            ++items;
            EXPECT_EQ(node->entry->flags & kEntryNested, 0u);
        }
        if (items > 200)
            ++crowded;
    }
    EXPECT_EQ(crowded, 1);
    // Other cells of the top grid hold the spanning object alone.
    EXPECT_EQ(top->cellFirst[1]->next, nullptr);
    EXPECT_EQ(top->cellFirst[1]->entry->flags & kEntryNested, 0u);
}

// Eight objects over the box 0..3 x 0..1 x 0..1: k = 2, cells 3 x 1 x 1.
class KitGridWalk : public KitGrid {
protected:
    void SetUp() override
    {
        KitGrid::SetUp();
        add(0, 0, 0, 0.1f, 0.1f, 0.1f);
        add(2.9f, 0.9f, 0.9f, 3, 1, 1);
        for (int i = 0; i < 6; ++i)
            add(0.4f + 0.5f * i, 0.4f, 0.4f, 0.45f + 0.5f * i, 0.45f, 0.45f);
        ASSERT_EQ(ussBuild(g), 0);
        ASSERT_EQ(g->cells[0], 3);
        ASSERT_EQ(g->cells[1], 1);
    }
};

TEST_F(KitGridWalk, RayAlongAnAxisStepsOnlyOnIt)
{
    const float o[3] = {-1, 0.5f, 0.5f}, d[3] = {1, 0, 0};
    int32_t end;
    EXPECT_EQ(walk(o, d, 0, &end), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(end, kGridLeft);
    EXPECT_EQ(g->step[1], 0);
    EXPECT_EQ(g->step[2], 0);
    EXPECT_FLOAT_EQ(g->entry[0], 0.0f);
    const float back[3] = {-1, 0, 0}, o2[3] = {4, 0.5f, 0.5f};
    EXPECT_EQ(walk(o2, back), (std::vector<int32_t>{2, 1, 0}));
}

TEST_F(KitGridWalk, RayFromInsideStartsAtItsOrigin)
{
    const float o[3] = {1.5f, 0.5f, 0.5f}, d[3] = {1, 0, 0};
    EXPECT_EQ(walk(o, d), (std::vector<int32_t>{1, 2}));
    EXPECT_FLOAT_EQ(g->entry[0], 1.5f);
}

TEST_F(KitGridWalk, BoxBehindTheOriginIsNoEntry)
{
    const float o[3] = {5, 0.5f, 0.5f}, d[3] = {1, 0, 0};
    EXPECT_EQ(ussStartRay(g, o, d, 0), kGridMiss);
    const float o2[3] = {-1, 3, 0.5f}, d2[3] = {1, 0, 0};  // passes above the box
    EXPECT_EQ(ussStartRay(g, o2, d2, 0), kGridMiss);
    const float zero[3] = {0, 0, 0};
    EXPECT_EQ(ussStartRay(g, o, zero, 0), kGridMiss);
}

TEST_F(KitGridWalk, RayEndingInACellStillVisitsIt)
{
    const float o[3] = {-1, 0.5f, 0.5f}, d[3] = {1, 0, 0};
    // The ray ends at x = 1.5, inside the middle cell.
    int32_t end;
    EXPECT_EQ(walk(o, d, 2.5f, &end), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(end, kGridLeft);
    // Ending before the box: no entry.
    EXPECT_EQ(ussStartRay(g, o, d, 0.5f), kGridMiss);
}

TEST_F(KitGridWalk, HitInTheCurrentCellEndsTheWalk)
{
    const float o[3] = {-1, 0.5f, 0.5f}, d[3] = {1, 0, 0};
    ASSERT_EQ(ussStartRay(g, o, d, 0), 0);
    VlCellNode* list;
    ASSERT_EQ(ussNextCell(g, &list, 0, nullptr), 0);
    const float later[3] = {1.5f, 0.5f, 0.5f};
    ASSERT_EQ(ussNextCell(g, &list, 1, later), 0);  // the hit lies further on
    EXPECT_EQ(g->current, 1);
    EXPECT_EQ(ussNextCell(g, &list, 1, later), kGridHitHere);
}

TEST_F(KitGrid, CornerCrossingStepsOnTwoAxesAtOnce)
{
    // Eight objects filling 0..2 x 0..2 x 0..0.1: k = 2, cells 3 x 3 x 1.
    for (int i = 0; i < 8; ++i)
        add(float(i % 3) * 0.9f, float(i / 3) * 0.9f, 0, float(i % 3) * 0.9f + 0.2f, float(i / 3) * 0.9f + 0.2f, 0.1f);
    add(0, 0, 0, 1.5f, 1.5f, 0.1f);
    ASSERT_EQ(ussBuild(g), 0);
    ASSERT_EQ(g->cells[0], 3);
    ASSERT_EQ(g->cells[1], 3);
    // The diagonal from inside the first cell passes the cell corners: it
    // steps on x and y together and never visits a cell off the diagonal.
    const float o[3] = {0.1f, 0.1f, 0.05f}, d[3] = {0.70710678f, 0.70710678f, 0};
    auto cells = walk(o, d);
    ASSERT_GE(cells.size(), 2u);
    EXPECT_EQ(cells[0], gridCellIndex(g, 0, 0, 0));
    EXPECT_EQ(cells[1], gridCellIndex(g, 1, 1, 0));
    for (int32_t c : cells)
        EXPECT_EQ(c % 3, (c / 3) % 3) << c;
}

TEST_F(KitGrid, ObjectAddedAfterTheFirstRayIsPlaced)
{
    add(0, 0, 0, 1, 1, 1);
    add(3, 0, 0, 4, 1, 1);
    const float o[3] = {-1, 0.5f, 0.5f}, d[3] = {1, 0, 0};
    ASSERT_EQ(ussStartRay(g, o, d, 0), 0);
    VlPrim* late = polygon({0, 0, 0, 1, 0, 0, 0, 1, 0});
    const float b[6] = {1.8f, 0.4f, 0.4f, 2.2f, 0.6f, 0.6f};
    ASSERT_EQ(ussAdd(g, late, 0, b), 0);
    EXPECT_EQ(g->dirty, 1);
    bool seen = false;
    ASSERT_EQ(ussStartRay(g, o, d, 0), 0);
    VlCellNode* list;
    while (ussNextCell(g, &list, 0, nullptr) == 0)
        for (VlCellNode* n = list; n != nullptr; n = n->next)
            seen = seen || n->entry->prim == late;
    EXPECT_TRUE(seen);
}

TEST_F(KitGrid, MoveToFrontReordersTheCurrentCell)
{
    VlPrim* a = polygon({0, 0, 0, 1, 0, 0, 0, 1, 0});
    VlPrim* b = polygon({0, 0, 0, 1, 0, 0, 0, 1, 0});
    const float box[6] = {0, 0, 0, 1, 1, 1};
    ASSERT_EQ(ussAdd(g, a, 0, box), 0);
    ASSERT_EQ(ussAdd(g, b, 0, box), 0);
    const float o[3] = {-1, 0.5f, 0.5f}, d[3] = {1, 0, 0};
    ASSERT_EQ(ussStartRay(g, o, d, 0), 0);
    VlCellNode* list;
    ASSERT_EQ(ussNextCell(g, &list, 0, nullptr), 0);
    // The build walks the entries newest first and pushes one node to the
    // front of the cell per insertion: the first added comes first.
    ASSERT_NE(list->next, nullptr);
    EXPECT_EQ(list->entry->prim, a);
    EXPECT_EQ(list->next->entry->prim, b);
    cellMoveToFront(g, list->next, list);
    EXPECT_EQ(g->cellFirst[g->current]->entry->prim, b);
    EXPECT_EQ(g->cellFirst[g->current]->next->entry->prim, a);
}

}  // namespace
