// The depth renderer: the maps of spot and local lights drawn from squares
// in front of them, kept in the application's table cache or written to
// files, with their headers, cropping, the mean of two surfaces, the depth
// slopes and their limit, and an empty view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit/core/prims/instance.h"
#include "kit/core/prims/polygon.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/render/camera.h"
#include "kit/core/render/renderer.h"
#include "kit/core/render/renderers.h"
#include "kit/core/system/status.h"
#include "kit/procs/proc.h"
#include "kit/procs/proc_list.h"
#include "kit/tables/context.h"
#include "kit/tables/table.h"
#include "kit/tables/table_cache.h"
#include "kit/tables/table_load.h"

namespace {

constexpr int kRes = 32;
constexpr double kPi = 3.14159265358979323846;

class KitDepth : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(createKitContext(&ctx), 0);
        ASSERT_EQ(createTableCache(&cache), 0);
        view.width = 64;
        view.height = 48;
        view.pixelWidth = view.pixelHeight = 1.0f;
        view.aaMode = 1;
        view.rtLevel = 1;
        view.rowBuffer = &row;
        folder =
            std::filesystem::temp_directory_path() / ("kit_depth_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        setDepthMapDirectory(nullptr);
        if (renderer != nullptr) {
            vlRef(renderer);
            vlRelease(renderer);
        }
        destroyTableCache(cache);
        destroyKitContext(ctx);
        std::filesystem::remove_all(folder);
    }

    // Starts the depth renderer with the lights and the squares, renders and
    // destroys it, so that kept maps reach the cache. A hook may change the
    // light instances before the render.
    int32_t render(const std::vector<std::string>& lights, const std::vector<std::vector<float>>& squares,
                   const std::function<void(VlRenderer*)>& beforeRender = nullptr)
    {
        int32_t status = renderStart(ctx, kRenderDepth, &renderer, nullptr, &view, nullptr, cache, nullptr);
        if (status != 0)
            return status;
        vlRef(renderer);
        const char* flat[] = {"flat"};
        status = renderer->setAttrProcs(renderer, flat, 1, nullptr, 0);
        std::vector<const char*> texts;
        for (const std::string& l : lights)
            texts.push_back(l.c_str());
        if (status == 0)
            status = renderer->setLightProcs(renderer, texts.data(), static_cast<int32_t>(texts.size()), nullptr, 0);
        for (const std::vector<float>& q : squares)
            if (status == 0)
                status = addQuad(q);
        if (status == 0 && beforeRender)
            beforeRender(renderer);
        if (status == 0)
            status = beginRenderCommon(renderer, nullptr);
        vlRelease(renderer);
        renderer = nullptr;
        return status;
    }
    // A polygon of four points (twelve floats) with its bound.
    int32_t addQuad(const std::vector<float>& q)
    {
        const uint16_t shape[2] = {4, 3};
        void* data = nullptr;
        int32_t status = primNewData(ctx, kClassPolygon, const_cast<uint16_t*>(shape), &data);
        if (status != 0)
            return status;
        std::memcpy(static_cast<VlPolyData*>(data)->vertices, q.data(), 12 * sizeof(float));
        VlPrim* p = nullptr;
        if ((status = primCreate(ctx, &p, data, kClassPolygon)) != 0)
            return status;
        p->flags |= kPrimKitMade;
        float box[6] = {q[0], q[1], q[2], q[0], q[1], q[2]};
        for (int k = 1; k < 4; ++k)
            for (int c = 0; c < 3; ++c) {
                box[c] = std::fmin(box[c], q[3 * k + c]);
                box[3 + c] = std::fmax(box[3 + c], q[3 * k + c]);
            }
        return renderer->addPrim(renderer, p, box);
    }
    // A square of half-size h at depth z in front of the spot, facing it.
    static std::vector<float> facing(float h, float z) { return {-h, -h, z, -h, h, z, h, h, z, h, -h, z}; }
    // The spot at the origin looking along +z: a cone of 45 degrees gives a
    // view of 45.5 degrees.
    static std::string spot(const char* flagsAndName, const char* range = "hither=1 yon=5000")
    {
        return std::string("spot position=0,0,0 direction=0,0,1 up=0,1,0 xRes=32 yRes=32 ") + range + " " +
               flagsAndName;
    }
    Table* cached(const char* name) { return lookupTableCache(cache, name, nullptr); }
    static float depthAt(const Table* t, int col, int row)
    {
        float d;
        std::memcpy(&d, t->texels + 8 * (static_cast<size_t>(row) * t->sizes[0] + col), 4);
        return d;
    }
    static int16_t slopeAt(const Table* t, int col, int row, int which)
    {
        int16_t s;
        std::memcpy(&s, t->texels + 8 * (static_cast<size_t>(row) * t->sizes[0] + col) + 4 + 2 * which, 2);
        return s;
    }
    // The x slope the map stores from the depths of a column and its two
    // neighbours: the larger of the two differences, taken the way the
    // polygon's depth gradient points (from a column toward the one before
    // it, as the look-up reads it), in 16 bits.
    static double storedSlope(double before, double at, double after)
    {
        const double toBefore = before - at, fromAfter = at - after;
        const double s = std::trunc(std::fabs(toBefore) > std::fabs(fromAfter) ? toBefore : fromAfter);
        return s > 32767 ? 32767 : (s < -32768 ? -32768 : s);
    }
    // The map's samples per unit of x at depth 1.
    static double scale() { return (kRes / 2.0) / std::tan(45.5 / 2 * kPi / 180); }
    // The x of the sample ray through column c at depth 1.
    static double rayX(int c) { return (c + 0.5 - kRes / 2.0) / scale(); }
    // The y of the sample ray of row r (from the bottom) at depth 1.
    static double rayY(int r) { return (r - kRes / 2.0) / scale(); }

    VlContext* ctx = nullptr;
    TableCache* cache = nullptr;
    VlRenderView view{};
    uint8_t* row = nullptr;
    VlRenderer* renderer = nullptr;
    std::filesystem::path folder;
};

TEST_F(KitDepth, AKeptMapIsCroppedToTheSquareWithItsHeader)
{
    setDepthMapDirectory(folder.c_str());
    ASSERT_EQ(render({spot("flags=10 sMapName=kept")}, {facing(1, 10)}), 0);
    Table* t = cached("kept");
    ASSERT_NE(t, nullptr);
    // The columns whose centre ray meets |x| <= 1 at depth 10, and the rows
    // whose ray does (sample row r lies at y = r).
    int first = -1, last = -1, bottom = -1, top = -1;
    for (int c = 0; c < kRes; ++c) {
        if (std::fabs(rayX(c) * 10) <= 1)
            last = c, first = first < 0 ? c : first;
        if (std::fabs(rayY(c) * 10) <= 1)
            top = c, bottom = bottom < 0 ? c : bottom;
    }
    ASSERT_GT(last, first);
    ASSERT_GT(top, bottom);
    const DepthBlock* b = t->mipInfo.depth;
    EXPECT_EQ(t->sizes[0], last - first + 1);
    EXPECT_EQ(t->sizes[1], top - bottom + 1);
    EXPECT_EQ(b->lead[0], 1.0f);
    EXPECT_EQ(b->lead[1], 5000.0f);
    EXPECT_NEAR(b->lead[2], 10.0f, 1e-3);
    EXPECT_NEAR(b->lead[3], 10.0f, 1e-3);
    EXPECT_EQ(b->words[0], static_cast<uint32_t>(first));
    EXPECT_EQ(b->words[1], static_cast<uint32_t>(bottom));
    EXPECT_EQ(b->words[2], static_cast<uint32_t>(kRes));
    EXPECT_EQ(b->words[3], static_cast<uint32_t>(kRes));
    for (int r = 0; r < t->sizes[1]; ++r)
        for (int c = 0; c < t->sizes[0]; ++c) {
            EXPECT_NEAR(depthAt(t, c, r), 10.0f, 1e-3) << c << "," << r;
            EXPECT_EQ(slopeAt(t, c, r, 0), 0);
            EXPECT_EQ(slopeAt(t, c, r, 1), 0);
        }
    // Kept in memory: no file.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(KitDepth, MapsNotKeptAreWrittenUnderTheirNames)
{
    // In the directory when one is set...
    setDepthMapDirectory(folder.c_str());
    ASSERT_EQ(render({spot("flags=2 sMapName=written")}, {facing(1, 10)}), 0);
    EXPECT_EQ(cached("written"), nullptr);
    const std::filesystem::path inFolder = folder / "written";
    ASSERT_TRUE(std::filesystem::exists(inFolder));
    // ...and under the bare name without one.
    setDepthMapDirectory(nullptr);
    const std::string bare = (folder / "bare").string();
    ASSERT_EQ(render({spot(("flags=2 sMapName=" + bare).c_str())}, {facing(1, 10)}), 0);
    ASSERT_TRUE(std::filesystem::exists(bare));
    for (const std::string& path : {inFolder.string(), bare}) {
        Table* t = nullptr;
        ASSERT_EQ(newTable(&t, ctx, kTblMemory), 0);
        ASSERT_EQ(createTableFromFile(t, kTblTypeDepth, "back", nullptr, path.c_str(), nullptr), 0) << path;
        EXPECT_GT(t->sizes[0], 0);
        EXPECT_NEAR(depthAt(t, 0, 0), 10.0f, 1e-3);
        EXPECT_EQ(t->mipInfo.depth->lead[1], 5000.0f);
        EXPECT_EQ(t->mipInfo.depth->words[2], static_cast<uint32_t>(kRes));
        releaseTable(t);
    }
}

TEST_F(KitDepth, AViewThatSeesNothingGivesAnEmptyMap)
{
    // The square lies behind the spot.
    ASSERT_EQ(render({spot("flags=10 sMapName=empty")}, {facing(1, -10)}), 0);
    Table* t = cached("empty");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->sizes[0], 0);
    EXPECT_EQ(t->sizes[1], 0);
    EXPECT_EQ(t->mipInfo.depth->lead[0], 1.0f);
    EXPECT_EQ(t->mipInfo.depth->lead[1], 5000.0f);
    EXPECT_EQ(t->mipInfo.depth->lead[2], 5001.0f);
    EXPECT_EQ(t->mipInfo.depth->lead[3], -1.0f);
}

TEST_F(KitDepth, TwoSurfacesStoreTheirMeanWithTheNearerSlopes)
{
    // A tilted square z = 1000 + x in front of a wide one at z = 3000: along
    // the centre ray of column c the near one lies at 1000 / (1 - x_c).
    const std::vector<float> tilted = {-300, -300, 700, -300, 300, 700, 300, 300, 1300, 300, -300, 1300};
    ASSERT_EQ(render({spot("flags=10 sMapName=two", "hither=500 yon=5000")}, {tilted, facing(3000, 3000)}), 0);
    Table* t = cached("two");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->sizes[0], kRes);  // the far square fills the view
    auto nearAt = [](double x) { return 1000 / (1 - x); };
    int both = 0, farOnly = 0;
    for (int c = 1; c + 1 < kRes; ++c) {
        const int r = kRes / 2;
        const double x = rayX(c), y = rayY(r);
        const double z = nearAt(x);
        const bool onNear = std::fabs(x * z) < 299 && std::fabs(y * z) < 299;
        const bool offNear = std::fabs(x * z) > 301 || std::fabs(y * z) > 301;
        if (onNear) {
            ++both;
            EXPECT_NEAR(depthAt(t, c, r), (z + 3000) / 2, 0.05) << c;
            EXPECT_NEAR(slopeAt(t, c, r, 0), storedSlope(nearAt(rayX(c - 1)), z, nearAt(rayX(c + 1))), 1.0) << c;
        } else if (offNear) {
            ++farOnly;
            EXPECT_NEAR(depthAt(t, c, r), 3000, 0.05) << c;
            EXPECT_EQ(slopeAt(t, c, r, 0), 0) << c;
        }
    }
    EXPECT_GT(both, 5);
    EXPECT_GT(farOnly, 5);
}

TEST_F(KitDepth, SteepSlopesAreLimited)
{
    // z = 30000 - 20 x: along the centre ray of column c the square lies at
    // 30000 / (1 + 20 x_c), which runs away a column or two left of the middle.
    const std::vector<float> steep = {500, -5000, 20000, -1500, -5000, 60000, -1500, 5000, 60000, 500, 5000, 20000};
    ASSERT_EQ(render({spot("flags=10 sMapName=steep", "hither=10000 yon=1000000")}, {steep}), 0);
    Table* t = cached("steep");
    ASSERT_NE(t, nullptr);
    const int x0 = static_cast<int>(t->mipInfo.depth->words[0]), y0 = static_cast<int>(t->mipInfo.depth->words[1]);
    auto depthOf = [](double x) { return 30000 / (1 + 20 * x); };
    int limited = 0;
    for (int c = x0; c < x0 + t->sizes[0]; ++c) {
        const double z = depthOf(rayX(c)), before = depthOf(rayX(c - 1));
        // A column whose slope is past 40000, well inside the square.
        if (z > 20100 && z < 59900 && before > 0 && before - z > 40000) {
            ++limited;
            EXPECT_EQ(slopeAt(t, c - x0, kRes / 2 - y0, 0), 32767) << c;
        }
    }
    EXPECT_GT(limited, 0);
}

TEST_F(KitDepth, ALocalLightDrawsSixMaps)
{
    std::string names;
    for (int f = 0; f < 6; ++f)
        names += " sMapName" + std::to_string(f) + "=face" + std::to_string(f);
    const std::string local = "local position=0,0,0 hither=1 yon=5000 xRes=32 yRes=32 flags=10" + names;
    ASSERT_EQ(render({local}, {facing(1, 10)}), 0);
    int drawn = 0;
    for (int f = 0; f < 6; ++f) {
        Table* t = cached(("face" + std::to_string(f)).c_str());
        ASSERT_NE(t, nullptr) << f;
        EXPECT_EQ(t->mipInfo.depth->words[2], static_cast<uint32_t>(kRes)) << f;
        if (t->sizes[0] > 0) {
            ++drawn;
            EXPECT_NEAR(t->mipInfo.depth->lead[2], 10.0f, 1e-3);
        } else {
            EXPECT_EQ(t->mipInfo.depth->lead[3], -1.0f);
        }
    }
    // The square in front of the light is in exactly one face's view.
    EXPECT_EQ(drawn, 1);
}

// Slot answers a light gives in place of its own.
int32_t answerSkip(ProcInstance*) { return 1; }
int32_t answerAbort(ProcInstance*) { return -1; }

TEST_F(KitDepth, TheLightsViewAnswersDecideWhichMapsAreDrawn)
{
    // Two spots, each with a map of its own: the first light's begin or end
    // slot answers in place of the spot's.
    struct Case {
        const char* what;
        bool atBegin;
        ProcStepFn answer;
        int32_t status;  // the render's, without the module bit
        bool first, second;
    } cases[] = {
        {"begin skips the light", true, answerSkip, 0, false, true},
        {"begin ends the render", true, answerAbort, 1, false, false},
        {"end ends the render", false, answerAbort, 1, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        destroyTableCache(cache);
        ASSERT_EQ(createTableCache(&cache), 0);
        auto patch = [&](VlRenderer* r) {
            uint32_t mask = 0;
            ProcInstance* light = nullptr;
            ASSERT_EQ(getProcByIdx(r->currentState->lightProcs, &r->rc, 0, 0, &mask, &light), 0);
            (k.atBegin ? light->slots.beginShadowViews : light->slots.endShadowViews) = k.answer;
        };
        EXPECT_EQ(render({spot("flags=10 sMapName=first"), spot("flags=10 sMapName=second")}, {facing(1, 10)}, patch) &
                      0xFFFF,
                  k.status);
        EXPECT_EQ(cached("first") != nullptr, k.first);
        EXPECT_EQ(cached("second") != nullptr, k.second);
    }
    // Untouched, both lights have their maps.
    destroyTableCache(cache);
    ASSERT_EQ(createTableCache(&cache), 0);
    ASSERT_EQ(render({spot("flags=10 sMapName=first"), spot("flags=10 sMapName=second")}, {facing(1, 10)}), 0);
    EXPECT_NE(cached("first"), nullptr);
    EXPECT_NE(cached("second"), nullptr);
}

TEST_F(KitDepth, AViewWithoutANameFails)
{
    EXPECT_EQ(render({spot("flags=10 sMapName=")}, {facing(1, 10)}) & 0xFFFF, kVlNoMapName);
}

}  // namespace
