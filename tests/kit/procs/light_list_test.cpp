// Light lists: gathering the lights of the state tree, constant and varying
// lights, the occluder filters, falloff and the other light helpers.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/core/render/camera.h"
#include "kit/procs/attr_state.h"
#include "kit/procs/light_helpers.h"
#include "trace_support.h"

namespace {

using namespace tracetest;

class KitLights : public KitTrace {
protected:
    // A list of n entries of the renderer's lights made from the state tree.
    LightList* gather(int32_t* count)
    {
        *count = 0;
        EXPECT_EQ(countSceneLights(r->rootState, &r->rc, count, 1), 0);
        LightList* list = newLightList(*count);
        EXPECT_NE(list, nullptr);
        vlRef(list);
        EXPECT_EQ(fillSceneLights(r, r->rootState, list, 1), 0);
        return list;
    }
    void lightsOf(std::initializer_list<const char*> descriptors)
    {
        std::vector<const char*> d(descriptors);
        ASSERT_EQ(setLightProcs(r, d.data(), static_cast<int32_t>(d.size()), nullptr, 0), 0);
    }
};

TEST_F(KitLights, ChildLightsCountOnlyWhenGlobal)
{
    lightsOf({"ambient color=0.25,0.25,0.25,1"});
    ASSERT_EQ(pushState(r), 0);
    lightsOf({"ambient color=0.5,0,0,1", "ambient flags=4 color=0,0.5,0,1"});
    ASSERT_EQ(popState(r), 0);
    int32_t n = 0;
    LightList* list = gather(&n);
    EXPECT_EQ(n, 2);  // the root's light and the child's global one
    ASSERT_EQ(list->count, 2);
    EXPECT_FLOAT_EQ(list->entries[0].colors[0][0], 0.25f);
    EXPECT_FLOAT_EQ(list->entries[1].colors[31][1], 0.5f);
    EXPECT_FLOAT_EQ(list->entries[1].colors[31][0], 0.0f);
    // A constant ambient light: colours once, no direction (its direction
    // slot would fail), entry flag 1, the list's mask its 0x100.
    EXPECT_EQ(list->entries[0].flags, kLightEntryAmbient);
    EXPECT_EQ(list->mask & kMaskAmbient, kMaskAmbient);
    EXPECT_NE(list->entries[0].proc->state & kProcPrepared, 0u);
    ASSERT_NE(list->entries[0].filters, nullptr);
    EXPECT_EQ(list->entries[0].filters->capacity, 2);
    EXPECT_EQ(list->entries[0].proc->refCount, 1);
    vlRelease(list);
    EXPECT_EQ(r->rootState->lightProcs->entries[0].instance->refCount, 0);
    // Without the child's global flag the same light at the root is in.
    EXPECT_EQ(gReports, 0);
}

TEST_F(KitLights, LightsThatCannotBeUsedAreReportedOnceAndSkipped)
{
    lightsOf({"nosuchlight", "flat color=1,0,0,1", "ambient"});
    int32_t n = 0;
    LightList* list = gather(&n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(list->count, 1);
    // The parser reports the unknown name; a surface procedure is no light.
    EXPECT_EQ(gReports, 2);
    EXPECT_EQ(gLastReport, kVlModLights | kVlTypeMismatch);
    vlRelease(list);
    // Gathered again, the failed ones stay out without a second report.
    list = gather(&n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(gReports, 2);
    vlRelease(list);
    // An application that stops ends the gathering with its answer.
    lightsOf({"nosuchlight", "ambient"});
    gAnswer = 1;
    int32_t count = 0;
    EXPECT_EQ(countSceneLights(r->rootState, &r->rc, &count, 1), kVlCallbackStop | kVlModProcs | kVlNotAvailable);
    EXPECT_EQ(count, 0);
    lightsOf({"ambient", "flat"});
    EXPECT_EQ(countSceneLights(r->rootState, &r->rc, &count, 1), kVlCallbackStop | kVlModLights | kVlTypeMismatch);
    EXPECT_EQ(count, 1);
}

TEST_F(KitLights, ConstantLightsAreEvaluatedOnceVaryingOnesPerSample)
{
    ProcInstance* fixed = testProc(kMaskPositions, kOutNone);
    ProcInstance* varying = testProc(kMaskPositions | kMaskVaries, kOutNone);
    testOf(fixed)->direction[0] = 1, testOf(fixed)->direction[2] = 0;
    testOf(fixed)->colour[1] = 0.5f;
    testOf(varying)->colour[0] = 0.75f;
    r->rootState->lightProcs = listOf({fixed, varying});
    vlRef(r->rootState->lightProcs);
    int32_t n = 0;
    LightList* list = gather(&n);
    ASSERT_EQ(list->count, 2);
    EXPECT_EQ(testOf(fixed)->directionCalls, 1);
    EXPECT_EQ(testOf(fixed)->executeCalls, 1);
    EXPECT_EQ(testOf(fixed)->prepareCalls, 1);
    EXPECT_EQ(list->entries[0].directions[31][0], 1.0f);
    EXPECT_EQ(list->entries[0].colors[17][1], 0.5f);
    EXPECT_EQ(testOf(varying)->executeCalls, 0);

    ASSERT_EQ(selectSContextPool(r, 0), 0);
    VlShdrContext* sc = newSContext(r);
    sc->lights = list->entries;
    sc->lightCount = static_cast<int16_t>(list->count);
    list->entries[1].colors[3][0] = 9.0f;
    ASSERT_EQ(sampleLights(sc, 3, 1), 0);
    EXPECT_EQ(testOf(fixed)->executeCalls, 1);  // left alone
    EXPECT_EQ(testOf(varying)->executeCalls, 1);
    EXPECT_EQ(testOf(varying)->directionCalls, 1);
    EXPECT_EQ(testOf(varying)->lastFirstColourCleared, 1);
    EXPECT_EQ(list->entries[1].colors[3][0], 0.75f);
    EXPECT_EQ(list->entries[1].directions[3][2], 1.0f);
    // A failed light stops the sampling.
    varying->state |= kProcFailed;
    EXPECT_EQ(sampleLights(sc, 0, 1), kVlProcFailed);
    freeSContext(r, sc);
    vlRelease(list);
}

TEST_F(KitLights, ShadowingLightsVaryPerSample)
{
    // A light flagged for shadow maps (2) is sampled per sample.
    ProcInstance* mapped = testProc(kMaskPositions, kOutNone);
    testOf(mapped)->lightFlags = kLightShadowMap;
    r->rootState->lightProcs = listOf({mapped});
    vlRef(r->rootState->lightProcs);
    int32_t n = 0;
    LightList* list = gather(&n);
    ASSERT_EQ(list->count, 1);
    EXPECT_NE(mapped->mask & kMaskVaries, 0u);
    EXPECT_EQ(testOf(mapped)->executeCalls, 0);
    vlRelease(list);
}

TEST_F(KitLights, FiltersCountOccludersByColour)
{
    // The lights' own filter slots, in entries made by hand (their
    // preparation is not part of this).
    lightsOf({"spot color=1,1,1,1", "directed color=1,0.5,1,1"});
    LightList* list = newLightList(2);
    vlRef(list);
    for (int32_t g = 0; g < 2; ++g) {
        ProcInstance* p = nullptr;
        uint16_t flags = 0;
        ASSERT_EQ(sceneLightUsable(&r->rc, r->rootState->lightProcs, g, &p, &flags), 0);
        LightEntry& e = list->entries[list->count++];
        vlRef(p);
        e.proc = p;
        e.filters = newLightFilterList();
        vlRef(e.filters);
    }
    LightEntry* spot = &list->entries[0];
    const float half[4] = {0.5f, 1.0f, 1.0f, 0.5f};
    const float grey[4] = {0.5f, 0.5f, 0.5f, 0.25f};
    EXPECT_EQ(lightFiltersAny(list), 0);
    ASSERT_EQ(lightFilterAdd(spot, half, 1), 0);
    ASSERT_EQ(lightFilterAdd(spot, half, 1), 0);
    ASSERT_EQ(spot->filters->count, 1);
    EXPECT_EQ(spot->filters->records[0].count, 2);
    // Growth past the first two records keeps what was gathered.
    for (int i = 0; i < 9; ++i) {
        const float c[4] = {0.1f * i, 0, 0, 0.1f};
        ASSERT_EQ(lightFilterAdd(spot, c, 0), 0);
    }
    EXPECT_EQ(spot->filters->count, 10);
    EXPECT_EQ(spot->filters->capacity, 10);
    EXPECT_EQ(spot->filters->records[0].count, 2);
    EXPECT_EQ(lightFiltersAny(list), 1);

    ASSERT_EQ(lightFiltersBegin(list), 0);
    ASSERT_EQ(lightFiltersApply(list), 0);
    // Two occluders of alpha 0.5: t = 0.25, times the occluder's colour.
    const float* spotLit = static_cast<LightCommon*>(spot->proc->priv)->effectiveColor;
    EXPECT_FLOAT_EQ(spotLit[0], 0.5f * 0.25f);
    EXPECT_FLOAT_EQ(spotLit[1], 0.25f);
    EXPECT_FLOAT_EQ(spotLit[3], 1.0f);
    const float* directedLit = static_cast<LightCommon*>(list->entries[1].proc->priv)->effectiveColor;
    EXPECT_FLOAT_EQ(directedLit[1], 0.5f);  // no occluders: its colour

    // An occluder of alpha exactly 1 is black whatever its count; a negative
    // count hides nothing.
    lightFiltersReset(list);
    EXPECT_EQ(spot->filters->count, 0);
    const float opaque[4] = {1, 1, 1, 1};
    ASSERT_EQ(lightFilterAdd(&list->entries[1], opaque, 3), 0);
    ASSERT_EQ(lightFilterAdd(spot, grey, -1), 0);
    EXPECT_EQ(lightFiltersAny(list), 1);
    ASSERT_EQ(lightFiltersBegin(list), 0);
    ASSERT_EQ(lightFiltersApply(list), 0);
    EXPECT_FLOAT_EQ(directedLit[0], 0.0f);
    EXPECT_FLOAT_EQ(directedLit[3], 0.0f);
    EXPECT_FLOAT_EQ(spotLit[0], 1.0f);
    lightFiltersReset(list);
    ASSERT_EQ(lightFilterAdd(spot, grey, -2), 0);
    EXPECT_EQ(lightFiltersAny(list), 0);
    vlRelease(list);
}

TEST_F(KitLights, FalloffByDistance)
{
    ASSERT_EQ(selectSContextPool(r, 0), 0);
    VlShdrContext* sc = newSContext(r);
    const float light[3] = {0, 0, 0};
    struct Case {
        float falloff[3];
        float distance;
        float factor;
    } cases[] = {
        {{1, 0, 0}, 5, 1.0f},      // a = 1 whatever the distance
        {{0, 0.5f, 0}, 1, 1.0f},   // a = 0.5: not above 1
        {{0, 0.5f, 0}, 4, 0.5f},   // a = 2
        {{1, 0, 0.25f}, 2, 0.5f},  // a = 0.25 x 4 + 1
        {{-3, 1, 0}, 2, 1.0f},     // a = -1
        {{0, 0, 0}, 9, 1.0f},
    };
    for (const Case& c : cases) {
        sc->positions[0] = 0, sc->positions[1] = c.distance, sc->positions[2] = 0;
        float colour[4] = {1, 0.5f, 0.25f, 1};
        lightFalloff(light, sc, 1, colour, c.falloff);
        EXPECT_FLOAT_EQ(colour[0], c.factor) << c.falloff[1] << " " << c.distance;
        EXPECT_FLOAT_EQ(colour[2], 0.25f * c.factor);
        EXPECT_FLOAT_EQ(colour[3], c.factor);
    }
    // Directions from the sample toward a local light.
    sc->positions[0] = 1, sc->positions[1] = 2, sc->positions[2] = 3;
    const float pos[3] = {1, 2, 7};
    float d[3];
    getLocLitDir(sc, pos, d, 1);
    EXPECT_FLOAT_EQ(d[2], 1.0f);
    EXPECT_FLOAT_EQ(d[0], 0.0f);
    freeSContext(r, sc);
}

TEST(KitLightHelpers, VectorsAndPoints)
{
    float v[6] = {3, 0, 4, 0, 0, 0};
    normalizeVecs(v, 2);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_FLOAT_EQ(v[2], 0.8f);
    EXPECT_EQ(v[3], 0.0f);
    EXPECT_EQ(v[5], 0.0f);

    Matrix4f m;
    identityMatrix(&m);
    m.m[12] = 1, m.m[13] = 2, m.m[14] = 3, m.m[15] = 2;  // w = 2
    const float p[3] = {1, 1, 1};
    float q[3];
    xformPoints(&m, p, q);
    EXPECT_FLOAT_EQ(q[0], 1.0f);
    EXPECT_FLOAT_EQ(q[1], 1.5f);
    EXPECT_FLOAT_EQ(q[2], 2.0f);
    identityMatrix(&m);
    m.m[0] = 2;
    const float n[3] = {1, 1, 0};
    xformNormals(&m, n, q);
    EXPECT_NEAR(q[0], 2 / std::sqrt(5.0f), 1e-6);
    EXPECT_NEAR(q[1], 1 / std::sqrt(5.0f), 1e-6);

    const float dirs[][3] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0.6f, 0.8f, 0}, {0.48f, 0.6f, 0.64f}};
    for (const auto& d : dirs) {
        float u[3];
        perpendicularUnit(d, u);
        EXPECT_NEAR(u[0] * d[0] + u[1] * d[1] + u[2] * d[2], 0.0f, 1e-6);
        EXPECT_NEAR(u[0] * u[0] + u[1] * u[1] + u[2] * u[2], 1.0f, 1e-6);
    }
    float u[3];
    perpendicularUnit(dirs[0], u);  // y largest: the x axis
    EXPECT_FLOAT_EQ(u[0], 1.0f);
}

TEST(KitLightHelpers, CornersOfTheViewVolume)
{
    VlCamera* c = newDefaultCamera();
    VlRenderView view{};
    view.width = 640;
    view.height = 480;
    view.pixelWidth = view.pixelHeight = 1.0f;
    float corners[8][3];
    ASSERT_EQ(viewFrustumCorners(c, &view, corners), 0);
    // tan(53.13 / 2 degrees) = 0.5: the near plane at 384 spans +-192 both ways.
    EXPECT_NEAR(corners[0][0], -192.0f, 0.01f);
    EXPECT_NEAR(corners[0][1], -192.0f, 0.01f);
    EXPECT_FLOAT_EQ(corners[0][2], 384.0f);
    EXPECT_NEAR(corners[1][1], 192.0f, 0.01f);  // y varies fastest
    EXPECT_NEAR(corners[2][0], 192.0f, 0.01f);
    EXPECT_NEAR(corners[7][0], 48384.0f * 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(corners[7][2], 48384.0f);
    c->kind = 1;
    c->viewWidth = 100;
    ASSERT_EQ(viewFrustumCorners(c, &view, corners), 0);
    EXPECT_FLOAT_EQ(corners[0][0], -50.0f);
    EXPECT_FLOAT_EQ(corners[0][1], -50.0f);
    EXPECT_FLOAT_EQ(corners[4][0], -50.0f);
    view.width = 0x8000;  // negative as a signed size
    EXPECT_EQ(viewFrustumCorners(c, &view, corners), 1);
    destroyCamera(c);
}

}  // namespace
