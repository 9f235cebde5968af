// The attribute state stack and the gathering of a node's descriptor lists
// from the application's callbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/core/prims/bound.h"
#include "kit/core/prims/instance.h"
#include "kit/procs/attr_state.h"
#include "proc_fixture.h"

namespace {

// The application side of a gathering: batches of descriptors with optional
// group starts, and the answers to give.
struct Scene {
    // Each inner vector is what one call of next hands out. Only the pointers are kept, so the
    // strings must outlive the scene; the tests pass literals.
    std::vector<std::vector<const char*>> batches;
    // Runs parallel to batches, one element per batch even when it has no starts, because next
    // indexes both with the same cursor.
    std::vector<std::vector<uint16_t>> starts;
    // 0 lets the gathering go on, 1 says there is nothing to gather, and a negative value stops
    // it.
    int32_t beginAnswer = 0;
    int32_t stopAtBatch = -1;  // next answers -1 there
    int32_t endStopAt = -1;    // end answers -1 there
    // Cursor shared by the light and the attribute callbacks. begin does not rewind it, so a
    // second gathering goes on where the first left off unless the test sets it back to 0.
    size_t next = 0;
    int ends = 0;
};

int32_t begin(void* user, VlNode) { return static_cast<Scene*>(user)->beginAnswer; }

int32_t next(void* user, VlNode, const char* const** descs, int32_t* count, const uint16_t** groups,
             int32_t* groupCount, uint16_t*)
{
    auto* s = static_cast<Scene*>(user);
    // Tested before the end of the batches and before the cursor moves, so the refused batch stays
    // the current one. The default of -1 never matches, as the cursor starts at 0.
    if (static_cast<int32_t>(s->next) == s->stopAtBatch)
        return -1;
    // 1 tells the gatherer that no batch is left; 0 below means one was delivered.
    if (s->next >= s->batches.size())
        return 1;
    const auto& b = s->batches[s->next];
    *descs = b.data();
    *count = static_cast<int32_t>(b.size());
    // A batch without starts is reported as a null table with a count of 0.
    const auto& g = s->starts[s->next];
    *groups = g.empty() ? nullptr : g.data();
    *groupCount = static_cast<int32_t>(g.size());
    ++s->next;
    return 0;
}

int32_t end(void* user, VlNode, const char* const*, int32_t, const uint16_t*, int32_t)
{
    auto* s = static_cast<Scene*>(user);
    // Compares the number of earlier calls and then counts this one, so a refusing call is counted
    // too. Setting endStopAt to the present value of ends makes the very next call refuse.
    return s->ends++ == s->endStopAt ? -1 : 0;
}

// Runs the state stack against the scripted scene. Lights and surface procedures get the same
// three callbacks, so whichever is gathered first consumes the batches.
struct StateWorld : ProcWorld {
    Scene scene;
    void SetUp() override
    {
        ProcWorld::SetUp();
        // The callbacks cast their user pointer straight to Scene, so this must point at the scene
        // and nothing else.
        renderer->userValue = &scene;
        renderer->attrBegin = renderer->lightBegin = begin;
        renderer->attrNext = renderer->lightNext = next;
        renderer->attrEnd = renderer->lightEnd = end;
        ASSERT_EQ(initStateStack(renderer.get()), 0);
    }
    void TearDown() override
    {
        // Gives back the two references the stack holds, one through each pointer. This has to
        // come before the base teardown, while the renderer can still be read.
        vlRelease(renderer->currentState);
        vlRelease(renderer->rootState);
        ProcWorld::TearDown();
    }
    VlInstMarker* root() { return renderer->rootState; }
    void add(std::vector<const char*> b, std::vector<uint16_t> g = {})
    {
        // Both vectors grow together, which keeps starts as long as batches.
        scene.batches.push_back(std::move(b));
        scene.starts.push_back(std::move(g));
    }
};

TEST_F(StateWorld, TheRootIsHeldTwice)
{
    EXPECT_EQ(renderer->currentState, root());
    EXPECT_EQ(root()->refCount, 2);
    EXPECT_NE(root()->flags & kInstUnbound, 0u);
    EXPECT_EQ(root()->parent, nullptr);
    EXPECT_EQ(root()->attrProcs, nullptr);
}

TEST_F(StateWorld, PushSharesTheParentsListsAndPopReturnsToIt)
{
    add({"flat", "fog"});
    ASSERT_EQ(getAttrs(renderer.get(), root()), 0);
    ProcList* attrs = root()->attrProcs;
    ASSERT_NE(attrs, nullptr);
    EXPECT_EQ(attrs->refCount, 1);
    // Marks the matrix so that the push can be seen to copy it to the child.
    root()->point.m[12] = 7.0f;

    ASSERT_EQ(pushState(renderer.get()), 0);
    VlInstMarker* child = renderer->currentState;
    EXPECT_NE(child, root());
    EXPECT_EQ(child->parent, root());
    EXPECT_EQ(root()->firstChild, child);
    EXPECT_EQ(child->attrProcs, attrs);
    // The child shares the parent's list by counting a reference; the descriptors are not gathered
    // again.
    EXPECT_EQ(attrs->refCount, 2);
    EXPECT_EQ(child->lightProcs, nullptr);
    EXPECT_FLOAT_EQ(child->point.m[12], 7.0f);
    // The child is held by currentState and by the root's child list. The root drops from 2 to 1
    // because currentState has moved off it.
    EXPECT_EQ(child->refCount, 2);
    EXPECT_EQ(root()->refCount, 1);

    ASSERT_EQ(pushState(renderer.get()), 0);
    VlInstMarker* grandchild = renderer->currentState;
    EXPECT_EQ(grandchild->parent, child);
    ASSERT_EQ(popState(renderer.get()), 0);
    ASSERT_EQ(popState(renderer.get()), 0);
    EXPECT_EQ(renderer->currentState, root());
    EXPECT_EQ(root()->refCount, 2);
    EXPECT_EQ(child->refCount, 1);           // its parent's child list keeps it
    ASSERT_EQ(popState(renderer.get()), 0);  // at the root nothing happens
    EXPECT_EQ(renderer->currentState, root());
}

TEST_F(StateWorld, OneBatchWithoutGroupsGivesAListWithoutTable)
{
    add({"flat color=1,0,0,1", "fog"});
    ASSERT_EQ(getAttrs(renderer.get(), root()), 0);
    ProcList* l = root()->attrProcs;
    EXPECT_EQ(l->entryCount, 2);
    EXPECT_EQ(l->groups, nullptr);
    EXPECT_STREQ(l->entries[1].descriptor, "fog");
    EXPECT_EQ(scene.ends, 1);
}

// Starts given inside a batch count from that batch's first entry and are shifted by the entries
// before it. The batches hold 2, 3 and 1 entries, so the starts are 0, then 2+0 and 2+1, then 5.
TEST_F(StateWorld, BatchesBecomeGroups)
{
    add({"flat", "fog"});
    add({"flat", "phong color@1", "flat"}, {0, 1});
    add({"fog"});
    ASSERT_EQ(getLights(renderer.get(), root()), 0);
    ProcList* l = root()->lightProcs;
    ASSERT_EQ(l->entryCount, 6);
    ASSERT_EQ(l->groupCount, 4);
    const uint16_t expected[4] = {0, 2, 3, 5};
    for (int g = 0; g < 4; ++g)
        EXPECT_EQ(l->groups[g], expected[g]) << g;
    // end is called once for each batch, not once for the whole gathering.
    EXPECT_EQ(scene.ends, 3);
    // The phong starts group 2; its link counts from there.
    ProcInstance* phong = proc(l, 0, nullptr, 2);
    ASSERT_NE(phong, nullptr);
    EXPECT_EQ(phong, l->entries[3].instance);
    // Group 2 begins at entry 3, so the phong's "@1" means entry 3+1=4, the last flat of its
    // batch.
    EXPECT_EQ(param(phong, "color")->linked, l->entries[4].instance);
}

TEST_F(StateWorld, OneBatchWithGroupStartsKeepsTheTable)
{
    add({"flat", "fog", "fog"}, {0, 2});
    ASSERT_EQ(getAttrs(renderer.get(), root()), 0);
    ProcList* l = root()->attrProcs;
    ASSERT_NE(l->groups, nullptr);
    EXPECT_EQ(l->groupCount, 2);
    EXPECT_EQ(l->groups[1], 2);
}

TEST_F(StateWorld, NothingToGatherKeepsTheOldList)
{
    add({"flat"});
    ASSERT_EQ(getAttrs(renderer.get(), root()), 0);
    ProcList* old = root()->attrProcs;
    scene.beginAnswer = 1;
    ASSERT_EQ(getAttrs(renderer.get(), root()), 0);
    EXPECT_EQ(root()->attrProcs, old);
    scene.beginAnswer = 0;
    // Rewinds the cursor, which stands past the only batch; otherwise next would answer 1 at once
    // and the new list would have no entries.
    scene.next = 0;
    ASSERT_EQ(getAttrs(renderer.get(), root()), 0);  // a new list replaces the old
    EXPECT_NE(root()->attrProcs, nullptr);
    // The new list has the root as its one holder. Its address is not compared with the old one,
    // since freed memory may be handed out again.
    EXPECT_EQ(root()->attrProcs->refCount, 1);
}

TEST_F(StateWorld, TheApplicationStopsAGathering)
{
    add({"flat"});
    add({"fog"});
    scene.beginAnswer = -2;
    EXPECT_EQ(getAttrs(renderer.get(), root()), kVlStop);
    scene.beginAnswer = 0;
    // Batch 0 is taken and batch 1 refused, so the gathering is stopped with work already done.
    scene.stopAtBatch = 1;
    EXPECT_EQ(getAttrs(renderer.get(), root()), kVlStop);  // the first batch's copies are freed
    scene.stopAtBatch = -1;
    scene.next = 0;
    scene.endStopAt = scene.ends;
    EXPECT_EQ(getAttrs(renderer.get(), root()), kVlStop);
    // None of the three stops leaves a partial list on the state.
    EXPECT_EQ(root()->attrProcs, nullptr);
}

TEST_F(StateWorld, BindingAStateToANode)
{
    add({"flat"});
    // Only the address matters: it serves as the node handle, and the callbacks here never look at
    // it.
    int node = 0;
    VlBound b{};
    b.kind = kBoundBox;
    b.v[3] = 5.0f;
    ASSERT_EQ(setStateProcs(renderer.get(), &node, &b), 0);
    EXPECT_EQ(root()->node, &node);
    EXPECT_EQ(root()->flags & kInstUnbound, 0u);
    EXPECT_FLOAT_EQ(root()->bound.v[3], 5.0f);
    EXPECT_NE(root()->lightProcs, nullptr);       // lights first, then the surface procedures
    ASSERT_NE(root()->attrProcs, nullptr);        // the one batch went to the lights:
    EXPECT_EQ(root()->attrProcs->entryCount, 0);  // the surface list is empty
    ASSERT_EQ(pushState(renderer.get()), 0);
    // Without a node and a bound the state is flagged as lacking both, though its parent has them.
    ASSERT_EQ(setStateProcs(renderer.get(), nullptr, nullptr), 0);
    EXPECT_NE(renderer->currentState->flags & kInstUnbound, 0u);
    EXPECT_NE(renderer->currentState->flags & kInstNoBound, 0u);
    popState(renderer.get());
}

TEST_F(StateWorld, ResettingTheViewGivesTheDefaultCamerasMatrix)
{
    // A value that the reset has to clear again, as the last check shows.
    root()->point.m[13] = 3.0f;
    ASSERT_EQ(resetViewState(renderer.get()), 0);
    EXPECT_FLOAT_EQ(renderer->camera.fov, 53.13f);
    const float origin[3] = {0, 0, 0};
    float out[3];
    // The view matrix carries the world origin to 16384 on the z axis.
    transformPoint(&renderer->viewMatrix, origin, out);
    EXPECT_FLOAT_EQ(out[2], 16384.0f);
    EXPECT_FLOAT_EQ(root()->point.m[13], 0.0f);
}

}  // namespace
