// The walk over the application's scene graph and the walks over the
// renderer's attribute-state tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "geometry_support.h"
#include "kit/core/prims/composites.h"
#include "kit/core/prims/instance.h"
#include "kit/core/prims/scene.h"
#include "kit/procs/attr_state.h"
#include "kit/procs/light_list.h"
#include "kit/procs/proc_list.h"

namespace {

using namespace geomtest;

// A scene node of the test application.
struct TNode {
    std::string name;
    std::vector<TNode*> kids;
    bool hasMatrix = false;
    Matrix4f matrix{};
    bool hasBound = false;
    float bound[6] = {};
    bool old = false;
};

// Which callback answers -1 for which node.
enum Which { kNone, kMatrix, kHasChildren, kChild, kBound, kOld };
TNode* gStopNode = nullptr;
Which gStopWhich = kNone;
TNode* gRoot = nullptr;

bool stops(void* node, Which w) { return node == gStopNode && w == gStopWhich; }

int32_t gRootAnswer = 0;
int32_t sceneRoot(void*, VlNode* root)
{
    *root = gRoot;
    return gRootAnswer;
}
int32_t hasChildren(void*, VlNode node)
{
    if (stops(node, kHasChildren))
        return -1;
    return static_cast<TNode*>(node)->kids.empty() ? 1 : 0;
}
int32_t child(void*, VlNode node, VlNode previous, VlNode* out)
{
    if (stops(node, kChild))
        return -1;
    auto& kids = static_cast<TNode*>(node)->kids;
    auto it = previous == nullptr ? kids.begin() : std::find(kids.begin(), kids.end(), previous) + 1;
    if (it >= kids.end())
        return 1;
    *out = *it;
    return 0;
}
int32_t nodeMatrix(void*, VlNode node, Matrix4f* m)
{
    if (stops(node, kMatrix))
        return -1;
    auto* n = static_cast<TNode*>(node);
    if (!n->hasMatrix)
        return 1;
    *m = n->matrix;
    return 0;
}
int32_t nodeBound(void*, VlNode node, float b[6])
{
    if (stops(node, kBound))
        return -1;
    auto* n = static_cast<TNode*>(node);
    if (!n->hasBound)
        return 1;
    std::memcpy(b, n->bound, sizeof n->bound);
    return 0;
}
int32_t oldHas(void*, VlNode node)
{
    if (stops(node, kOld))
        return -1;
    return static_cast<TNode*>(node)->old ? 0 : 1;
}
int32_t oldNextPoly(void*, VlNode, void**, uint32_t*, int32_t*) { return 1; }
int32_t oldPolyVerts(void*, VlNode, void*, uint16_t*, int32_t*) { return 1; }
int32_t oldNextVertex(void*, VlNode, void*, float*) { return 1; }

// The states the function saw, by their node's name, and an answer.
std::vector<std::string> gSeen;
int32_t gAnswerAt = -1;  // the call (from 0) that answers 5
int32_t recordState(VlRenderer*, VlInstMarker* s, void*)
{
    gSeen.push_back(s->node != nullptr ? static_cast<TNode*>(s->node)->name : "-");
    return static_cast<int32_t>(gSeen.size()) - 1 == gAnswerAt ? 5 : 0;
}

class KitTraverse : public KitGeometry {
protected:
    void SetUp() override
    {
        KitGeometry::SetUp();
        gStopNode = nullptr;
        gStopWhich = kNone;
        gRootAnswer = 0;
        gSeen.clear();
        gAnswerAt = -1;
        start();
        ASSERT_EQ(setSceneCallbacks(r, sceneRoot, hasChildren, child, nodeMatrix, nodeBound), 0);
        ASSERT_EQ(setOldIntfCallbacks(r, oldHas, oldNextPoly, oldPolyVerts, oldNextVertex, nullptr), 0);
        // R: A (moved to z = 1000, old-interface geometry) with C (scaled by 2); B (bounded).
        root.name = "R";
        a.name = "A";
        b.name = "B";
        c.name = "C";
        root.kids = {&a, &b};
        a.kids = {&c};
        a.hasMatrix = true;
        identityMatrix(&a.matrix);
        translateMatrix(&a.matrix, 0, 0, 1000);
        a.old = true;
        c.hasMatrix = true;
        identityMatrix(&c.matrix);
        scaleMatrix(&c.matrix, 2, 2, 2);
        b.hasBound = true;
        const float bb[6] = {-10, -10, 1000, 10, 10, 1100};
        std::memcpy(b.bound, bb, sizeof bb);
        gRoot = &root;
    }
    int32_t walk(VlStateFn fn = recordState) { return appTraverse(r, &root, nullptr, fn, 1, nullptr); }
    static VlInstMarker* stateOf(VlInstMarker* s, const TNode* n)
    {
        if (s == nullptr)
            return nullptr;
        if (s->node == n)
            return s;
        for (VlInstMarker* k = s->firstChild; k != nullptr; k = k->nextSibling)
            if (VlInstMarker* f = stateOf(k, n))
                return f;
        return nullptr;
    }
    // The classes of the primitives a state holds, newest first.
    static std::vector<int32_t> classesOf(const VlInstMarker* s)
    {
        std::vector<int32_t> ids;
        for (VlPrimNode* n = s->prims; n != nullptr; n = n->next)
            ids.push_back(n->prim->cls->id);
        return ids;
    }
    TNode root, a, b, c;
};

TEST_F(KitTraverse, BuildsAStateForEveryNode)
{
    ASSERT_EQ(walk(), 0);
    EXPECT_EQ(gSeen, (std::vector<std::string>{"R", "A", "C", "B"}));
    VlInstMarker* top = r->rootState;
    EXPECT_EQ(r->currentState, top);  // every pushed state was popped
    EXPECT_EQ(top->node, &root);
    VlInstMarker* sa = stateOf(top, &a);
    VlInstMarker* sb = stateOf(top, &b);
    VlInstMarker* sc = stateOf(top, &c);
    ASSERT_NE(sa, nullptr);
    ASSERT_NE(sb, nullptr);
    ASSERT_NE(sc, nullptr);
    EXPECT_EQ(sa->parent, top);
    EXPECT_EQ(sc->parent, sa);
    // Matrices: node matrix times the parent's; the root keeps the viewing matrix.
    EXPECT_EQ(std::memcmp(&top->point, &r->viewMatrix, sizeof(Matrix4f)), 0);
    Matrix4f expectA, expectC;
    multMatrix(&a.matrix, &r->viewMatrix, &expectA);
    multMatrix(&c.matrix, &expectA, &expectC);
    for (int k = 0; k < 16; ++k) {
        EXPECT_FLOAT_EQ(sa->point.m[k], expectA.m[k]) << k;
        EXPECT_FLOAT_EQ(sc->point.m[k], expectC.m[k]) << k;
    }
    Matrix4f adj;
    adjunct(&expectC, &adj);
    EXPECT_FLOAT_EQ(sc->normal.m[0], adj.m[0]);
    EXPECT_EQ(std::memcmp(&sb->point, &r->viewMatrix, sizeof(Matrix4f)), 0);
    // Every node has its geometry marker; A also an old-interface object.
    EXPECT_EQ(classesOf(top), (std::vector<int32_t>{kClassGeomMarker}));
    EXPECT_EQ(classesOf(sa), (std::vector<int32_t>{kClassGeomMarker, kClassOldIntf}));
    EXPECT_EQ(classesOf(sc), (std::vector<int32_t>{kClassGeomMarker}));
    auto* od = static_cast<VlOldIntfData*>(sa->prims->next->prim->data);
    EXPECT_EQ(od->kind, kOldIntfNode);
    EXPECT_EQ(od->value, &a);
    // A node's bound reaches its state and its marker; without one the marker is unbounded.
    auto* mb = static_cast<VlMarkerData*>(sb->prims->prim->data);
    EXPECT_EQ(mb->node, &b);
    EXPECT_EQ(mb->flags, 0u);
    EXPECT_EQ(mb->bound.kind, kBoundBox);
    EXPECT_EQ(mb->bound.v[5], 1100.0f);
    EXPECT_EQ(sb->bound.v[5], 1100.0f);
    EXPECT_NE(primNodeBound(sb->prims), nullptr);
    auto* ma = static_cast<VlMarkerData*>(sa->prims->prim->data);
    EXPECT_EQ(ma->flags, kMarkerNoBound);
    EXPECT_EQ(ma->bound.kind, kBoundEverything);
    EXPECT_NE(sa->flags & kInstNoBound, 0u);
    EXPECT_NE(sa->prims->prim->flags & kPrimKitMade, 0u);
}

TEST_F(KitTraverse, StateTreeWalksBeforeAndAfterTheChildren)
{
    ASSERT_EQ(walk(nullptr), 0);
    EXPECT_TRUE(gSeen.empty());
    // A state's children are in the order they were pushed last first: B, then A.
    ASSERT_EQ(ourTraverse(r, r->rootState, recordState, nullptr), 0);
    EXPECT_EQ(gSeen, (std::vector<std::string>{"R", "B", "A", "C"}));
    gSeen.clear();
    ASSERT_EQ(ourTraversePost(r, r->rootState, recordState, nullptr), 0);
    EXPECT_EQ(gSeen, (std::vector<std::string>{"B", "C", "A", "R"}));
    // The first nonzero answer ends the walk and is answered.
    for (int post = 0; post < 2; ++post) {
        gSeen.clear();
        gAnswerAt = 1;
        EXPECT_EQ((post ? ourTraversePost : ourTraverse)(r, r->rootState, recordState, nullptr), 5);
        EXPECT_EQ(gSeen.size(), 2u);
    }
    EXPECT_EQ(ourTraverse(r, r->rootState, nullptr, nullptr), 0);
}

TEST_F(KitTraverse, FunctionAnswerEndsTheWalk)
{
    gAnswerAt = 2;  // on C
    EXPECT_EQ(walk(), 5);
    EXPECT_EQ(gSeen, (std::vector<std::string>{"R", "A", "C"}));
    EXPECT_EQ(r->currentState, r->rootState);
}

TEST_F(KitTraverse, MinusOneFromAnyCallbackStops)
{
    struct Case {
        TNode* node;
        Which which;
        std::vector<std::string> seen;
    };
    const Case cases[] = {
        {&c, kMatrix, {"R", "A"}},
        {&a, kOld, {"R"}},
        {&root, kHasChildren, {"R"}},
        {&a, kChild, {"R", "A"}},
        {&b, kBound, {"R", "A", "C"}},
    };
    for (const Case& k : cases) {
        stop();
        start();
        ASSERT_EQ(setSceneCallbacks(r, sceneRoot, hasChildren, child, nodeMatrix, nodeBound), 0);
        ASSERT_EQ(setOldIntfCallbacks(r, oldHas, oldNextPoly, oldPolyVerts, oldNextVertex, nullptr), 0);
        gSeen.clear();
        gStopNode = k.node;
        gStopWhich = k.which;
        EXPECT_EQ(walk(), kVlStop) << k.node->name << " " << k.which;
        EXPECT_EQ(gSeen, k.seen) << k.node->name << " " << k.which;
        EXPECT_EQ(r->currentState, r->rootState);
    }
}

TEST_F(KitTraverse, NodesOutsideTheViewAreSkippedWhenAsked)
{
    // B lies far right of the view (on the default camera at 640 x 480).
    const float away[6] = {1e6f, -10, 1000, 1.1e6f, 10, 1100};
    std::memcpy(b.bound, away, sizeof away);
    ASSERT_EQ(walk(), 0);
    EXPECT_EQ(gSeen, (std::vector<std::string>{"R", "A", "C", "B"}));
    stop();
    start(kRenderScanLine, "flags=4");
    ASSERT_EQ(setSceneCallbacks(r, sceneRoot, hasChildren, child, nodeMatrix, nodeBound), 0);
    gSeen.clear();
    ASSERT_EQ(walk(), 0);
    EXPECT_EQ(gSeen, (std::vector<std::string>{"R", "A", "C"}));
    EXPECT_EQ(stateOf(r->rootState, &b), nullptr);
    // Within the view it is kept.
    const float near[6] = {-10, -10, 1000, 10, 10, 1100};
    std::memcpy(b.bound, near, sizeof near);
    stop();
    start(kRenderScanLine, "flags=4");
    ASSERT_EQ(setSceneCallbacks(r, sceneRoot, hasChildren, child, nodeMatrix, nodeBound), 0);
    gSeen.clear();
    ASSERT_EQ(walk(), 0);
    EXPECT_EQ(gSeen.size(), 4u);
}

TEST_F(KitTraverse, TheRenderStartsAtTheRoot)
{
    // A root the application gives: the whole tree is walked, then rendered.
    std::vector<uint8_t> rowBuffer(640 * 4);
    row = rowBuffer.data();
    ASSERT_EQ(beginRenderCommon(r, nullptr), 0);
    EXPECT_NE(stateOf(r->rootState, &c), nullptr);
    // A root answering 1 leaves the scene to the add methods: no walk.
    stop();
    start();
    ASSERT_EQ(setSceneCallbacks(r, sceneRoot, hasChildren, child, nodeMatrix, nodeBound), 0);
    gRootAnswer = 1;
    ASSERT_EQ(beginRenderCommon(r, nullptr), 0);
    EXPECT_EQ(r->rootState->firstChild, nullptr);
    EXPECT_EQ(r->rootState->node, nullptr);
    // -1 from the root is answered as -1.
    gRootAnswer = -1;
    EXPECT_EQ(beginRenderCommon(r, nullptr), -1);
}

// An instance that holds nothing takes its parent's bound and no longer
// keeps the parent from its bounded children's; an instance whose
// primitives come without a bound stays unbounded under a bounded parent,
// so that nothing culls its primitives by the parent's bound.
TEST_F(KitTraverse, InstancesWithoutABoundOfTheirOwn)
{
    std::vector<uint8_t> rowBuffer(640 * 4);
    row = rowBuffer.data();
    gRootAnswer = 1;  // the scene comes from the add methods
    // The render releases the primitives it files: the fixture lets them go.
    auto handOver = [this](VlPrim* p) { prims.erase(std::find(prims.begin(), prims.end(), p)); };
    const float box[6] = {-1000, -1000, 0, 1000, 1000, 0};
    const std::vector<float> square = {-1000, -1000, 0, -1000, 1000, 0, 1000, 1000, 0, 1000, -1000, 0};
    for (bool emptyFirst : {true, false}) {
        stop();
        start();
        ASSERT_EQ(setSceneCallbacks(r, sceneRoot, hasChildren, child, nodeMatrix, nodeBound), 0);
        VlInstMarker* empty = nullptr;
        auto addEmpty = [&] {
            ASSERT_EQ(r->pushState(r), 0);
            empty = r->currentState;
            ASSERT_EQ(r->popState(r), 0);
        };
        if (emptyFirst)
            addEmpty();
        ASSERT_EQ(r->pushState(r), 0);
        VlPrim* p = polygon(square);
        ASSERT_EQ(r->addPrim(r, p, box), 0);
        handOver(p);
        ASSERT_EQ(r->popState(r), 0);
        if (!emptyFirst)
            addEmpty();
        vlRef(empty);
        ASSERT_EQ(beginRenderCommon(r, nullptr), 0);
        const VlInstMarker* R = r->rootState;
        EXPECT_EQ(R->bound.kind, kBoundBox) << emptyFirst;
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(R->bound.v[k], box[k]) << emptyFirst << " " << k;
        EXPECT_EQ(empty->bound.kind, kBoundBox);
        EXPECT_EQ(std::memcmp(empty->bound.v, R->bound.v, sizeof box), 0);
        vlRelease(empty);
    }

    // P holds a square far out of sight; its child U one in sight, given
    // without a bound.
    stop();
    start();
    ASSERT_EQ(setSceneCallbacks(r, sceneRoot, hasChildren, child, nodeMatrix, nodeBound), 0);
    const float far[6] = {1e6f - 1000, -1000, 0, 1e6f + 1000, 1000, 0};
    std::vector<float> away = square;
    for (size_t k = 0; k < away.size(); k += 3)
        away[k] += 1e6f;
    ASSERT_EQ(r->pushState(r), 0);
    VlPrim* outOfSight = polygon(away);
    ASSERT_EQ(r->addPrim(r, outOfSight, far), 0);
    handOver(outOfSight);
    ASSERT_EQ(r->pushState(r), 0);
    VlInstMarker* unbounded = r->currentState;
    vlRef(unbounded);
    VlPrim* inSight = polygon(square);
    ASSERT_EQ(r->addPrim(r, inSight, nullptr), 0);
    handOver(inSight);
    ASSERT_EQ(r->popState(r), 0);
    ASSERT_EQ(r->popState(r), 0);
    ASSERT_EQ(beginRenderCommon(r, nullptr), 0);
    EXPECT_EQ(unbounded->bound.kind, kBoundEverything);
    // P's bound is its square, out of sight: a copy of it would let the view
    // test drop U and its square in sight.
    const VlInstMarker* P = unbounded->parent;
    EXPECT_EQ(P->bound.kind, kBoundBox);
    EXPECT_EQ(P->bound.v[0], far[0]);
    vlRelease(unbounded);
}

TEST_F(KitTraverse, EmptyPrimitiveNodePoolsAreDestroyed)
{
    VlInstMarker* s = newInstMarker(0);
    ASSERT_NE(s, nullptr);
    vlRef(s);
    VlBound box{kBoundBox, {0, 0, 0, 1, 1, 1}};
    VlPrimNode *small1, *small2, *bounded;
    ASSERT_EQ(allocPrimListNode(s, nullptr, &small1), 0);
    ASSERT_EQ(allocPrimListNode(s, nullptr, &small2), 0);
    ASSERT_EQ(allocPrimListNode(s, &box, &bounded), 0);
    freePrimListNode(s, small1);
    freePrimListNode(s, bounded);
    EXPECT_EQ(destroyEmptyPrimListPools(s), 0);
    EXPECT_NE(s->smallNodes, nullptr);  // one node still out
    EXPECT_EQ(s->boundNodes, nullptr);
    freePrimListNode(s, small2);
    EXPECT_EQ(destroyEmptyPrimListPools(s), 0);
    EXPECT_EQ(s->smallNodes, nullptr);
    vlRelease(s);
}

// ---- Ray-trace light lists --------------------------------------------------

class KitRayLights : public KitGeometry {
protected:
    void lights(std::initializer_list<const char*> descriptors)
    {
        std::vector<const char*> d(descriptors);
        ASSERT_EQ(setLightProcs(r, d.data(), static_cast<int32_t>(d.size()), nullptr, 0), 0);
    }
    // The root with its light; A with a global light and a local one; B and
    // D without lights, C below B without lights.
    void build(const char* options = nullptr)
    {
        start(kRenderScanLine, options);
        root = r->rootState;
        lights({"ambient flags=0"});
        ASSERT_EQ(pushState(r), 0);
        sa = r->currentState;
        lights({"ambient flags=4", "ambient color=0.5,0.5,0.5"});
        ASSERT_EQ(popState(r), 0);
        ASSERT_EQ(pushState(r), 0);
        sb = r->currentState;
        ASSERT_EQ(pushState(r), 0);
        sc = r->currentState;
        ASSERT_EQ(popState(r), 0);
        ASSERT_EQ(popState(r), 0);
        ASSERT_EQ(pushState(r), 0);
        sd = r->currentState;
        ASSERT_EQ(popState(r), 0);
    }
    static int32_t setup(VlRenderer* r, VlInstMarker* s, void*) { return setupRTLL(r, s); }
    ProcInstance* lightOf(VlInstMarker* s, int32_t index)
    {
        ProcInstance* p = nullptr;
        uint32_t mask;
        EXPECT_EQ(getProcByIdx(s->lightProcs, &r->rc, 0, index, &mask, &p), 0);
        return p;
    }
    VlInstMarker *root = nullptr, *sa = nullptr, *sb = nullptr, *sc = nullptr, *sd = nullptr;
};

TEST_F(KitRayLights, GlobalListAndSharedLists)
{
    build();
    ASSERT_EQ(buildGlobalLights(r), 0);
    ASSERT_NE(r->rtLights, nullptr);
    // The root's light and the global light below it.
    ASSERT_EQ(r->rtLights->count, 2);
    ASSERT_EQ(ourTraverse(r, root, setup, nullptr), 0);
    // The root's own light is in the global list already: the root's list
    // holds the global entries.
    ASSERT_NE(root->rtLights, nullptr);
    ASSERT_EQ(root->rtLights->count, 2);
    EXPECT_EQ(root->rtLights->entries[0].proc, r->rtLights->entries[0].proc);
    EXPECT_EQ(root->rtLights->entries[1].proc, r->rtLights->entries[1].proc);
    // A: its local light, then what it inherits; its global light is not repeated.
    ASSERT_NE(sa->rtLights, nullptr);
    ASSERT_EQ(sa->rtLights->count, 3);
    EXPECT_EQ(sa->rtLights->entries[0].proc, lightOf(sa, 1));
    EXPECT_EQ(sa->rtLights->entries[1].proc, root->rtLights->entries[0].proc);
    EXPECT_EQ(sa->rtLights->entries[0].filters->count, 0);
    EXPECT_NE(sa->rtLights->mask & kMaskAmbient, 0u);
    // States without lights share their parent's list.
    EXPECT_EQ(sb->rtLights, root->rtLights);
    EXPECT_EQ(sc->rtLights, root->rtLights);
    EXPECT_EQ(sd->rtLights, root->rtLights);
    // A state that has a list and no lights keeps it.
    LightList* kept = sb->rtLights;
    ASSERT_EQ(setupRTLL(r, sb), 0);
    EXPECT_EQ(sb->rtLights, kept);
}

TEST_F(KitRayLights, OptionFourCountsEveryOwnLight)
{
    build("flags=4");
    ASSERT_EQ(buildGlobalLights(r), 0);
    ASSERT_EQ(ourTraverse(r, root, setup, nullptr), 0);
    EXPECT_EQ(root->rtLights->count, 1 + 2);
    EXPECT_EQ(sa->rtLights->count, 2 + 3);
}

TEST_F(KitRayLights, FailingLightsAreReportedAndLeftOut)
{
    start();
    lights({"ambient"});
    ASSERT_EQ(pushState(r), 0);
    VlInstMarker* s = r->currentState;
    lights({"noSuchLight", "ambient"});
    ASSERT_EQ(popState(r), 0);
    gReports = 0;
    ASSERT_EQ(buildGlobalLights(r), 0);
    ASSERT_EQ(setupRTLL(r, r->rootState), 0);
    ASSERT_EQ(setupRTLL(r, s), 0);
    EXPECT_EQ(gReports, 1);  // once, though both walks meet it
    ASSERT_NE(s->rtLights, nullptr);
    EXPECT_EQ(s->rtLights->count, 1 + 1);
    // The application may stop on it.
    gAnswer = 1;
    ASSERT_EQ(pushState(r), 0);
    VlInstMarker* t = r->currentState;
    lights({"noSuchLight"});
    ASSERT_EQ(popState(r), 0);
    EXPECT_NE(setupRTLL(r, t) & kVlCallbackStop, 0);
    EXPECT_EQ(t->rtLights, nullptr);
}

TEST_F(KitRayLights, OptionFourMakesTheListWithTheLights)
{
    start(kRenderScanLine, "flags=4");
    lights({"ambient", "ambient color=0,1,0"});
    ASSERT_NE(r->rootState->rtLights, nullptr);
    EXPECT_EQ(r->rootState->rtLights->count, 2);
    stop();
    start();
    lights({"ambient"});
    EXPECT_EQ(r->rootState->rtLights, nullptr);  // made by the render, not here
}

TEST_F(KitRayLights, NoLightsNoLists)
{
    start();
    ASSERT_EQ(buildGlobalLights(r), 0);
    EXPECT_EQ(r->rtLights, nullptr);
    ASSERT_EQ(setupRTLL(r, r->rootState), 0);
    EXPECT_EQ(r->rootState->rtLights, nullptr);
}

}  // namespace
