// The view the landscape module asks the renderer for, and the plant quads
// it hands back while a kit scene is built.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawingdata/drawingfixture.h"
#include "kit/kit.h"
#include "pipeline/feeder.h"
#include "pipeline/kitpass.h"
#include "pipeline/kitscanfixture.h"
#include "pipeline/materialtranslate.h"
#include "pipeline/view.h"
#include "pipeline/plants.h"
#include "pipeline/viewrecords.h"
#include "shell/lifecycle.h"
#include "shell/recovery.h"
#include "tv/tvut.h"

// Checks the two calls the landscape module makes: lmvGetView, which reports the current view
// record, and vxrAddPlant, which turns four corners into one textured polygon. For the plants a
// small kit scene is started and the renderer's addPrim is swapped for a function that records
// each polygon and passes it on. A plant only reaches that function while passState holds the
// scene's context and renderer, so most tests call building(true) first. The last test drives the
// same path through renderLandscapePlant, with an abort raised inside addPrim.
extern "C" void lmvGetView(double* eye, double* direction, int* perspective);
extern "C" void vxrAddPlant(const double (*corners)[3], const char* image, const char* opacity);

namespace {

// The current view record is shared by the whole program, so it is saved before and restored after
// each test.
class LandscapeView : public ::testing::Test {
protected:
    void SetUp() override { saved = *currentViewRecord(); }
    void TearDown() override { *currentViewRecord() = saved; }
    CurrentViewRecord saved;
};

TEST_F(LandscapeView, TheDefaultViewAndAnother)
{
    *currentViewRecord() = currentViewDefaults();
    // The nines are neither the default view's values nor a valid flag, so an output left
    // unwritten shows up.
    double eye[3] = {9, 9, 9}, direction[3] = {9, 9, 9};
    int perspective = 9;
    lmvGetView(eye, direction, &perspective);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(eye[i], -1.0);
        EXPECT_EQ(direction[i], -1.0);
    }
    EXPECT_EQ(perspective, 0);
    CurrentViewRecord& view = *currentViewRecord();
    // The direction runs from the target to the eye, not the way the viewer looks: (10, 20, 30)
    // less (1, 2, 3) gives (9, 18, 27).
    const double e[3] = {10, 20, 30}, t[3] = {1, 2, 3};
    for (int i = 0; i < 3; ++i) {
        view.eye[i] = e[i];
        view.target[i] = t[i];
    }
    view.perspective = 1;
    lmvGetView(eye, direction, &perspective);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(eye[i], e[i]);
        EXPECT_EQ(direction[i], e[i] - t[i]);
    }
    EXPECT_EQ(perspective, 1);
}

}  // namespace

namespace {

// What the kit's renderer receives of a plant: its polygon's data.
struct SeenQuad {
    // Copied from the polygon's data; attribute is the index of the translated material, 0 for the
    // first plant and 1 for the second.
    int count, format, floats, attribute;
    std::vector<float> vertices;
};
std::vector<SeenQuad> quads;
VlAddPrim keptAdd = nullptr;

// Stands in for the renderer's addPrim. It copies the vertices instead of keeping the pointer, so
// the checks do not depend on how long the polygon lives, then hands the call to the kept function
// so the scene is still built.
int32_t recordQuad(VlRenderer* r, VlPrim* p, const float* box)
{
    auto* d = static_cast<VlPolyData*>(p->data);
    quads.push_back({d->count, d->format, d->floatsPerVertex, d->attribute, {}});
    quads.back().vertices.assign(d->vertices, d->vertices + d->count * d->floatsPerVertex);
    return keptAdd(r, p, box);
}

// A kit scene being built, as a pass builds it: the pass's context and
// renderer, the feeder started on them.
class PlantQuad : public DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        // Saved before any test changes it, so TearDown can put back whatever pass state was
        // there.
        saved = passState();
        ASSERT_EQ(startScanRenderer(32, 24, &row, &context, &view, &renderer), 0);
        // The original must be kept before the swap; taken afterwards, recordQuad would call
        // itself without end.
        keptAdd = renderer->addPrim;
        renderer->addPrim = recordQuad;
        quads.clear();
        feederStart(FeederTarget{context, renderer, false, true});
    }
    void TearDown() override
    {
        // The pass state goes back first, so it no longer points at the renderer and context
        // released below. The renderer is released before the context.
        passState() = saved;
        freeTranslatedMaterials();
        viewRecordsFree();
        vlRelease(renderer);
        destroyKitContext(context);
        DrawingFixture::TearDown();
    }
    // Sets both pointers together or clears both. SetUp leaves them alone, so each test says for
    // itself whether a scene is being built.
    void building(bool on)
    {
        passState().context = on ? context : nullptr;
        passState().renderer = on ? renderer : nullptr;
    }
    PassState saved;
    VlContext* context = nullptr;
    VlRenderer* renderer = nullptr;
    VlRenderView view{};
    // One row of 32 pixels at 4 bytes each, matching the width given to startScanRenderer. The
    // separate pointer exists because its address is what that call takes.
    unsigned char rowBytes[32 * 4] = {};
    unsigned char* row = rowBytes;
};

// An upright rectangle in the plane y = 0, 2 wide and 4 high, its corners listed in order round
// the edge.
const double plantCorners[4][3] = {{1, 0, 0}, {3, 0, 0}, {3, 0, 4}, {1, 0, 4}};

TEST_F(PlantQuad, OutsideAKitSceneNothingHappens)
{
    // The feeder is already started and both images are named, so the missing pass state is the
    // only reason for nothing to happen.
    building(false);
    vxrAddPlant(plantCorners, "oak.png", "oakop.png");
    EXPECT_TRUE(quads.empty());
    EXPECT_EQ(feederFacetCount(), 0);
    EXPECT_EQ(translatedDescriptorCount(), 0);
}

TEST_F(PlantQuad, ATexturedQuadOfItsOwnMaterial)
{
    building(true);
    vxrAddPlant(plantCorners, nullptr, nullptr);
    ASSERT_EQ(quads.size(), 1u);
    const SeenQuad& q = quads[0];
    EXPECT_EQ(q.count, 4);
    EXPECT_EQ(q.format, kVtxTexture);
    ASSERT_EQ(q.floats, 5);
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
        // Each vertex takes five floats: x, y, z, u, v. The third corner (3, 0, 4) starts at index
        // 10 and reads 3, 0, -4, 1, 1. Exact comparison holds because these small whole numbers
        // fit a float without rounding.
        const float* v = &q.vertices[static_cast<size_t>(5 * k)];
        EXPECT_EQ(v[0], plantCorners[k][0]);
        EXPECT_EQ(v[1], plantCorners[k][1]);
        EXPECT_EQ(v[2], -plantCorners[k][2]) << "z negated for the kit";
        EXPECT_EQ(v[3], uv[k][0]);
        EXPECT_EQ(v[4], uv[k][1]);
    }
    // Counted like a facet, with the translation of its own material.
    EXPECT_EQ(feederFacetCount(), 1);
    ASSERT_EQ(translatedDescriptorCount(), 1);
    EXPECT_EQ(q.attribute, 0);
    std::vector<const char*> d = translatedDescriptors();
    ASSERT_EQ(d.size(), 1u);
    // Lit white: the ambient colour (1, 1, 1) at 1.0 and the facet's white.
    EXPECT_NE(std::string(d[0]).find("ambColor=1.000000,1.000000,1.000000"), std::string::npos) << d[0];
    EXPECT_NE(std::string(d[0]).find("diffColor=1.000000,1.000000,1.000000"), std::string::npos) << d[0];
    EXPECT_NE(std::string(d[0]).find("transparency=0.000000"), std::string::npos) << "opaque without opacity image";
    // A second plant makes its own translation: plants never share the
    // cache.
    vxrAddPlant(plantCorners, nullptr, "oakop.png");
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[1].attribute, 1);
    std::vector<const char*> e = translatedDescriptors();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_NE(std::string(e[1]).find("transparency=1.000000"), std::string::npos)
        << "its opacity comes from the image alone" << e[1];
}

TEST_F(PlantQuad, InsideAnInsertTheCornersFollowIt)
{
    building(true);
    // An insert at (10, 20, 30), scaled by 2 and turned a quarter round z.
    const double m[4][4] = {{0, -2, 0, 10}, {2, 0, 0, 20}, {0, 0, 2, 30}, {0, 0, 0, 1}};
    tvdsName key{};
    key.w[0] = 77;
    viewRecordPush(&key, 1, nullptr, 0, m);
    vxrAddPlant(plantCorners, nullptr, nullptr);
    ASSERT_EQ(quads.size(), 1u);
    for (int k = 0; k < 4; ++k) {
        const double* p = plantCorners[k];
        const float* v = &quads[0].vertices[static_cast<size_t>(5 * k)];
        EXPECT_FLOAT_EQ(v[0], static_cast<float>(10 - 2 * p[1]));
        EXPECT_FLOAT_EQ(v[1], static_cast<float>(20 + 2 * p[0]));
        EXPECT_FLOAT_EQ(v[2], static_cast<float>(-(30 + 2 * p[2])));
    }
    viewRecordPop(&key);
}

// The landscape module's render of a plant: one quad, then back to the
// renderer that asked for it.
bool landscapeReturned = false;
// Sets the flag only after vxrAddPlant has come back. An abort that jumped out through this
// function would leave it false.
int renderOneQuad(const TvDbObject*)
{
    vxrAddPlant(plantCorners, nullptr, nullptr);
    landscapeReturned = true;
    return 1;
}

// Lets the polygon be added and then aborts from deep inside the plant call; it never returns, so
// it gives no value.
int32_t takeThenAbort(VlRenderer* r, VlPrim* p, const float* box)
{
    keptAdd(r, p, box);
    abortToRecoveryPoint();
}

TEST_F(PlantQuad, AnAbortInsideAPlantEndsTheCallOnlyOnceTheLandscapeModuleReturned)
{
    building(true);
    // Any stored object will do, as renderOneQuad ignores its argument; a point is simple to make.
    const double at[3] = {2, 0, 0};
    tvResbuf* list = tvutBuildList(TVT_DXF0, "POINT", TVG_LAYER, "0", 10, at, 0);
    ASSERT_EQ(tvdbEntMake(list), TV_NORMAL);
    tvutRelRb(list);
    tvdsName plant{};
    ASSERT_EQ(tvdbEntLast(&plant), TV_NORMAL);
    const LandscapePlantRender replaced = landscapePlantRenderReplace(renderOneQuad);

    renderer->addPrim = takeThenAbort;
    landscapeReturned = false;
    // The abort must be held while the module's function finishes and raised again afterwards: the
    // flag is true, yet runProtected reports false.
    const bool finished = runProtected([&] { renderLandscapePlant(&plant); });
    EXPECT_FALSE(finished) << "the abort still ends the module's call";
    EXPECT_TRUE(landscapeReturned) << "the abort unwound the landscape module's frame";

    // The next plant starts afresh.
    renderer->addPrim = keptAdd;
    landscapeReturned = false;
    // With the plain addPrim back, success here shows that the held abort was cleared and does not
    // end the next plant's call.
    EXPECT_TRUE(runProtected([&] { renderLandscapePlant(&plant); }));
    EXPECT_TRUE(landscapeReturned);
    // Puts the earlier render function back, since the replacement would otherwise outlast this
    // test.
    landscapePlantRenderReplace(replaced);
}

}  // namespace
