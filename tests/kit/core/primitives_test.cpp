// Primitive classes, user classes and primitives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <vector>

#include "kit/core/prims/polygon.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/prims/sphere.h"
#include "kit/core/render/renderer.h"
#include "kit/core/system/status.h"
#include "kit/tables/context.h"

namespace {

class KitPrimitives : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(createKitContext(&ctx), 0); }
    void TearDown() override { destroyKitContext(ctx); }
    VlContext* ctx = nullptr;
};

// A user class that records what reaches its slots.
struct Calls {
    int newData = 0, freeData = 0, prepare = 0, unprepare = 0, geometry = 0, destroyed = 0;
    int32_t prepareAnswer = 0;
};
Calls gCalls;

int32_t userNewData(VlContext*, void* argument, void** data)
{
    ++gCalls.newData;
    *data = getBytes(static_cast<size_t>(reinterpret_cast<intptr_t>(argument)));
    return *data ? 0 : 4;
}
int32_t userFreeData(VlContext*, void* data)
{
    ++gCalls.freeData;
    return freeBytes(data);
}
int32_t userPrepare(VlRenderer*, VlPrim*, const VlXformPair*)
{
    ++gCalls.prepare;
    return gCalls.prepareAnswer;
}
int32_t userUnprepare(VlRenderer*, VlPrim*)
{
    ++gCalls.unprepare;
    return 0;
}
int32_t userGeometry(VlPrim*, int32_t, VlBound* b)
{
    ++gCalls.geometry;
    b->kind = kBoundSphere;
    b->v[0] = 1, b->v[1] = 2, b->v[2] = 3, b->v[3] = 0.5f, b->v[4] = 0.25f, b->v[5] = 0;
    return 0;
}
int32_t appDestroy(VlPrim* p)
{
    ++gCalls.destroyed;
    return primFree(p);
}

VlPrimMethods userMethods()
{
    VlPrimMethods m{};
    m.newData = userNewData;
    m.freeData = userFreeData;
    m.prepare = userPrepare;
    m.unprepare = userUnprepare;
    m.geometry = userGeometry;
    return m;
}

TEST_F(KitPrimitives, EachContextCopiesTheNineBuiltInClasses)
{
    ASSERT_NE(ctx->primClasses, nullptr);
    for (int i = 0; i < kBuiltinClasses; ++i) {
        EXPECT_EQ(ctx->primClasses[i].id, i);
        EXPECT_EQ(ctx->primClasses[i].newData, kBuiltinPrimClasses[i].newData);
    }
    // The polygon's own stubs and the slot it leaves empty.
    VlPrimClass& poly = ctx->primClasses[kClassPolygon];
    ASSERT_NE(poly.oglDraw, nullptr);
    ASSERT_NE(poly.lineDraw, nullptr);
    EXPECT_EQ(poly.oglDraw(nullptr, nullptr), kVlNotAvailable);
    EXPECT_EQ(poly.lineDraw(nullptr, nullptr), kVlNotAvailable);
    EXPECT_EQ(poly.expand, nullptr);
    // Defaults: new class data answers 1, the sub-element walk has nothing.
    const VlPrimClass& plain = kDefaultPrimClass;
    void* data = reinterpret_cast<void*>(1);
    EXPECT_EQ(plain.newData(ctx, nullptr, &data), 1);
    int32_t index;
    EXPECT_EQ(plain.firstSub(nullptr, &index), 1);
    EXPECT_EQ(plain.intersect, nullptr);
    EXPECT_EQ(plain.scanDraw, nullptr);
    // The sphere fills its own ray slots and leaves the drawing slots empty.
    VlPrimClass& sphere = ctx->primClasses[kClassSphere];
    EXPECT_NE(sphere.intersect, nullptr);
    EXPECT_NE(sphere.expand, nullptr);
    EXPECT_EQ(sphere.scanDraw, nullptr);
    EXPECT_EQ(sphere.lineDraw, nullptr);
    // The context owns its copy: changing it leaves the constant table alone.
    poly.print = nullptr;
    EXPECT_NE(kBuiltinPrimClasses[kClassPolygon].print, nullptr);
}

TEST_F(KitPrimitives, IdsStartAtOneAndFollowEachOther)
{
    VlPrim* a;
    VlPrim* b;
    ASSERT_EQ(primCreate(ctx, &a, nullptr, kClassList), 0);
    ASSERT_EQ(primCreate(ctx, &b, nullptr, kClassPolygon), 0);
    EXPECT_EQ(a->id, 1);
    EXPECT_EQ(b->id, 2);
    EXPECT_EQ(a->refCount, 0);
    EXPECT_EQ(a->cls, &ctx->primClasses[kClassList]);
    EXPECT_EQ(a->cls->context, ctx);
    uint16_t id;
    primGetClassId(b, &id);
    EXPECT_EQ(id, kClassPolygon);
    primFree(a);
    primFree(b);
}

// Primitive records and polygon data live in the context's pools; a polygon
// too large for any pool item is one block of the heap; the pools' blocks go
// back to the heap when their last item does.
TEST_F(KitPrimitives, RecordsComeFromPoolsThatEmptyWhole)
{
    struct Shape {
        uint16_t count, floats;
    };
    const Shape shapes[] = {{3, 3}, {4, 3}, {3, 7}, {4, 7}, {40, 3}};
    std::vector<VlPrim*> prims;
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.count * 100 + s.floats);
        uint16_t shape[2] = {s.count, s.floats};
        void* data = nullptr;
        ASSERT_EQ(primNewData(ctx, kClassPolygon, shape, &data), 0);
        auto* pd = static_cast<VlPolyData*>(data);
        const size_t floats = size_t{s.count} * s.floats;
        // The vertices follow the record, inside the item of the smallest
        // pool that holds them, else inside the record's own block.
        size_t item = 0;
        for (int32_t i = 0; i < kPolyDataPools && item == 0; ++i)
            if (floats <= kPolyInlineFloats[i])
                item = polyDataItemBytes(i);
        if (item == 0)
            item = blockSize(pd);
        EXPECT_EQ(reinterpret_cast<char*>(pd->vertices), reinterpret_cast<char*>(pd) + kPolyDataInline);
        EXPECT_LE(kPolyDataInline + floats * sizeof(float), item);
        for (int32_t i = 0; i < s.count * s.floats; ++i)
            pd->vertices[i] = static_cast<float>(i);  // every vertex float is the polygon's own
        VlPrim* p = nullptr;
        ASSERT_EQ(primCreate(ctx, &p, data, kClassPolygon), 0);
        prims.push_back(p);
    }
    EXPECT_EQ(blockItemsInUse(ctx->primPool), 5);
    EXPECT_EQ(blockItemsInUse(ctx->polyDataPools[0]), 1);  // the flat triangle
    EXPECT_EQ(blockItemsInUse(ctx->polyDataPools[1]), 1);  // the flat quadrilateral
    EXPECT_EQ(blockItemsInUse(ctx->polyDataPools[2]), 1);  // the coloured triangle
    EXPECT_EQ(blockItemsInUse(ctx->polyDataPools[3]), 1);  // the coloured quadrilateral
    EXPECT_EQ(polyDataItemBytes(0), 48u);                  // a flat triangle's record and nine floats
    for (size_t i = 0; i + 1 < prims.size(); ++i)
        primFree(prims[i]);
    EXPECT_NE(ctx->primPool->blocks, nullptr);
    primFree(prims.back());
    EXPECT_EQ(ctx->primPool->blocks, nullptr);
    for (VlBlockMgr* pool : ctx->polyDataPools)
        EXPECT_EQ(pool->blocks, nullptr);
}

TEST_F(KitPrimitives, SSObjectsAreMarked)
{
    VlPrim* p;
    ASSERT_EQ(primCreate(ctx, &p, nullptr, kClassSSObject), 0);
    EXPECT_EQ(p->flags, kPrimSSObject);
    primFree(p);
}

// Positions that are not numbers would be drawn as stray pixels: such a
// polygon, mesh or sphere is refused when it is made, others are not.
TEST_F(KitPrimitives, PositionsThatAreNotNumbersAreRefused)
{
    const float bad[] = {NAN, INFINITY, -INFINITY};
    for (float b : bad)
        for (int at = 0; at < 9; at += 4) {
            const uint16_t shape[2] = {3, 4};
            void* data = nullptr;
            ASSERT_EQ(primNewData(ctx, kClassPolygon, const_cast<uint16_t*>(shape), &data), 0);
            auto* pd = static_cast<VlPolyData*>(data);
            const float v[12] = {0, 0, 1, NAN, 1, 0, 1, 0, 0, 1, 1, 0};  // the fourth float is no position
            std::memcpy(pd->vertices, v, sizeof v);
            VlPrim* p = nullptr;
            ASSERT_EQ(primCreate(ctx, &p, data, kClassPolygon), 0);  // only positions count
            vlRef(p);
            vlRelease(p);
            ASSERT_EQ(primNewData(ctx, kClassPolygon, const_cast<uint16_t*>(shape), &data), 0);
            pd = static_cast<VlPolyData*>(data);
            std::memcpy(pd->vertices, v, sizeof v);
            pd->vertices[at + (at == 4 ? 1 : 0)] = b;
            p = reinterpret_cast<VlPrim*>(1);
            EXPECT_EQ(primCreate(ctx, &p, data, kClassPolygon), kVlBadPolygon) << b << " at " << at;
            EXPECT_EQ(p, nullptr);
            classFreeData(ctx, kClassPolygon, data);
        }
    void* data = nullptr;
    ASSERT_EQ(primNewData(ctx, kClassSphere, nullptr, &data), 0);
    static_cast<VlSphereData*>(data)->radius = NAN;
    VlPrim* p = nullptr;
    EXPECT_EQ(primCreate(ctx, &p, data, kClassSphere), kVlBadPolygon);
    classFreeData(ctx, kClassSphere, data);
}

TEST_F(KitPrimitives, UnknownClassIds)
{
    VlPrim* p = reinterpret_cast<VlPrim*>(1);
    for (int32_t id : {-1, 9, 10, 1000}) {
        EXPECT_EQ(primCreate(ctx, &p, nullptr, id), kVlUnknownClass) << id;
        EXPECT_EQ(p, nullptr);
        void* data;
        EXPECT_EQ(primNewData(ctx, id, nullptr, &data), kVlUnknownClass) << id;
        EXPECT_EQ(classFreeData(ctx, id, nullptr), kVlUnknownClass) << id;
    }
}

TEST_F(KitPrimitives, UserClassesRegisterFromNine)
{
    EXPECT_EQ(primRegisterClass(ctx, nullptr, nullptr), 0x800003);
    EXPECT_EQ(ctx->userClassCount, 0);
    VlPrimMethods m = userMethods();
    int32_t first = -1, second = -1;
    ASSERT_EQ(primRegisterClass(ctx, &m, &first), 0);
    ASSERT_EQ(primRegisterClass(ctx, &m, &second), 0);
    EXPECT_EQ(first, 9);
    EXPECT_EQ(second, 10);
    EXPECT_EQ(ctx->userClassCount, 2);
    EXPECT_EQ(ctx->userClasses->id, 10);  // newest first
    VlPrimClass* c = primClassById(ctx, 9);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->prepare, userPrepare);
    // Slots the table leaves null keep their defaults.
    EXPECT_EQ(c->print, kDefaultPrimClass.print);
    EXPECT_EQ(c->intersect, nullptr);
    EXPECT_EQ(primClassById(ctx, 11), nullptr);
}

TEST_F(KitPrimitives, UserPrimitiveLifeCycle)
{
    gCalls = Calls{};
    VlPrimMethods m = userMethods();
    int32_t id;
    ASSERT_EQ(primRegisterClass(ctx, &m, &id), 0);
    void* data = nullptr;
    ASSERT_EQ(primNewData(ctx, id, reinterpret_cast<void*>(intptr_t{24}), &data), 0);
    EXPECT_EQ(gCalls.newData, 1);
    VlPrim* p;
    ASSERT_EQ(primCreate(ctx, &p, data, id), 0);
    p->flags |= kPrimKitMade;

    EXPECT_EQ(primUnprepare(nullptr, p), 0);  // not prepared: nothing
    EXPECT_EQ(gCalls.unprepare, 0);
    EXPECT_EQ(primPrepare(nullptr, p, nullptr), 0);
    EXPECT_NE(p->flags & kPrimPrepared, 0u);
    EXPECT_EQ(primPrepare(nullptr, p, nullptr), kVlAlreadyPrepared);
    EXPECT_EQ(gCalls.prepare, 1);
    EXPECT_EQ(primUnprepare(nullptr, p), 0);
    EXPECT_EQ(p->flags & kPrimPrepared, 0u);

    gCalls.prepareAnswer = 77;
    EXPECT_EQ(primPrepare(nullptr, p, nullptr), 77);
    EXPECT_EQ(p->flags & kPrimPrepared, 0u);

    float box[6];
    EXPECT_EQ(primGetGeometry(p, 1, box), kVlBadSelector);
    ASSERT_EQ(primGetGeometry(p, 0, box), 0);
    const float expected[6] = {0.5f, 1.5f, 2.5f, 1.5f, 2.5f, 3.5f};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(box[i], expected[i]);

    // A kit-made primitive is freed with its class data by its last release.
    vlRef(p);
    vlRelease(p);
    EXPECT_EQ(gCalls.freeData, 1);
    EXPECT_EQ(gCalls.destroyed, 0);
}

TEST_F(KitPrimitives, ApplicationPrimitivesGoBackThroughTheDestroySlot)
{
    gCalls = Calls{};
    // As setPrimCallbacks installs it: the polygon record first, so that a
    // user class registered afterwards takes it over too.
    ctx->primClasses[kClassPolygon].destroy = appDestroy;
    VlPrimMethods m = userMethods();
    int32_t id;
    ASSERT_EQ(primRegisterClass(ctx, &m, &id), 0);
    EXPECT_EQ(primClassById(ctx, id)->destroy, appDestroy);

    VlPrim* a;
    ASSERT_EQ(primCreate(ctx, &a, nullptr, kClassPolygon), 0);
    VlPrim* b;
    ASSERT_EQ(primCreate(ctx, &b, nullptr, id), 0);
    vlRef(a);
    vlRef(a);
    vlRelease(a);
    EXPECT_EQ(gCalls.destroyed, 0);
    vlRelease(a);
    EXPECT_EQ(gCalls.destroyed, 1);
    vlRef(b);
    vlRelease(b);
    EXPECT_EQ(gCalls.destroyed, 2);
}

TEST_F(KitPrimitives, ReleaseClearsWhatTheRenderHeld)
{
    // A held object standing for the surface procedure and the ray reference.
    VlObject* held = newObject(sizeof(VlObject));
    vlRef(held);
    vlRef(held);
    vlRef(held);
    VlPrim* p;
    ASSERT_EQ(primCreate(ctx, &p, nullptr, kClassList), 0);
    p->flags = kPrimKitMade | kPrimInsideView;
    p->surface = reinterpret_cast<ProcInstance*>(held);
    p->rayRef1 = held;
    p->rayRef2 = p;  // itself: never released
    vlRef(p);
    vlRelease(p);
    EXPECT_EQ(held->refCount, 1);
    vlRelease(held);
}

TEST_F(KitPrimitives, DropRenderDataKeepsTheLastingFlags)
{
    VlPrim* p;
    ASSERT_EQ(primCreate(ctx, &p, nullptr, kClassPolygon), 0);
    p->flags = kPrimKitMade | kPrimPrepared | kPrimInsideView | kPrimContinues | 0x800 | 0x10000;
    p->mask = 0x3f;
    EXPECT_EQ(primDropRenderData(nullptr, p), 0);
    EXPECT_EQ(p->flags, kPrimKitMade | kPrimContinues | 0x800u);
    EXPECT_EQ(p->mask, 0u);
    primFree(p);
}

TEST_F(KitPrimitives, UserClassesAreFreedWithTheContext)
{
    int64_t before = vlBytesInUse();
    VlPrimMethods m{};
    for (int i = 0; i < 3; ++i)
        primRegisterClass(ctx, &m, nullptr);
    EXPECT_GT(vlBytesInUse(), before);
    primUserClassesFree(ctx);
    EXPECT_EQ(ctx->userClassCount, 0);
    EXPECT_EQ(vlBytesInUse(), before);
}

}  // namespace
