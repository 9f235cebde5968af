// The kit passes' pieces: the anti-alias choice and option strings, the
// kit error texts, the light descriptors, the feeder as the kit receives
// its polygons (the renderer's add slot wrapped), the material
// descriptors and their cache, the crop clamp and the fog blend.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "drawingdata/drawingfixture.h"
#include "drawingdata/material.h"
#include "kit/core/ray/ss_object.h"
#include "kit/kit.h"
#include "pipeline/capture.h"
#include "pipeline/feeder.h"
#include "pipeline/kitlights.h"
#include "pipeline/kitoutput.h"
#include "pipeline/kitpass.h"
#include "pipeline/kitscanfixture.h"
#include "pipeline/lighttable.h"
#include "pipeline/materialtranslate.h"
#include "pipeline/rendercommand.h"
#include "pipeline/view.h"
#include "shell/drawingtables.h"
#include "shell/msgprint.h"
#include "shell/programnames.h"

namespace {

class KitPass : public DrawingFixture {
protected:
    void TearDown() override
    {
        freeTranslatedMaterials();
        DrawingFixture::TearDown();
    }
};

TEST_F(KitPass, AntiAliasChoiceAndOptionStrings)
{
    struct Case {
        int mode, adaptive, subSampling;
        bool rayTrace;
        int kitMode;
        const char* options;
    };
    drawingData.options.contrastThreshold = 0.25f;
    drawingData.options.rayDepth = 3;
    drawingData.options.rayThreshold = 0.5f;
    const Case cases[] = {
        // Sub-sampling takes mode 2 whatever the option says.
        {4, 0, 3, false, 2, "flags=0"},
        {3, 1, 1, false, 6, "flags=0 aaaContrastTolerance=0.25"},
        {5, 1, 1, false, 8, "flags=0 aaaContrastTolerance=0.25"},
        // Modes 1 and 2 never sample adaptively.
        {2, 1, 1, false, 2, "flags=0"},
        {4,
         2,
         1,
         true,
         7,
         "flags=528 rayTreeDepth=3 rayTraceEpsMode=1  rayTracePruningThreshold=0.5 aaaContrastTolerance=0.25"},
        {4, 0, 1, true, 4, "flags=16 rayTreeDepth=3 rayTraceEpsMode=1  rayTracePruningThreshold=0.5"},
    };
    for (const Case& c : cases) {
        drawingData.options.adaptive = c.adaptive;
        AntiAliasChoice aa = antiAliasChoice(c.mode, c.adaptive, c.subSampling);
        EXPECT_EQ(aa.mode, c.kitMode) << c.mode << " " << c.adaptive;
        EXPECT_EQ(passOptionString(c.rayTrace ? passRayTrace : 0, c.rayTrace, aa), c.options);
    }
    EXPECT_EQ(raySampleMode(1), 1);
    EXPECT_EQ(raySampleMode(2), 1);
    EXPECT_EQ(raySampleMode(3), 2);
    EXPECT_EQ(raySampleMode(4), 2);
    EXPECT_EQ(raySampleMode(5), 3);
}

TEST_F(KitPass, KitErrorTexts)
{
    struct Case {
        int code, message;
    };
    const Case cases[] = {{0, 93},   {1, 2},    {6, 7},    {41, 8},   {44, 11},  {45, 94},  {51, 14},
                          {94, 17},  {107, 30}, {119, 31}, {131, 45}, {132, 46}, {133, 43}, {134, 44},
                          {155, 57}, {195, 56}, {203, 74}, {224, 89}, {230, 90}, {331, 92}, {999, 94}};
    for (const Case& c : cases) {
        std::string want = msgFormat(61, 1, displayName(), msgGet(61, c.message));
        EXPECT_EQ(kitErrorText(c.code), want) << c.code;
    }
}

LightTableEntry light(const char* type, double half, double difference, int flags, double mapSize, int falloff)
{
    LightTableEntry e{};
    lightRecordDefault(&e);
    std::strcpy(e.type, type);
    e.position[0] = 1;
    e.position[1] = 2;
    e.position[2] = 3;
    e.target[0] = 1;
    e.target[1] = 2;
    e.target[2] = 0;
    e.colour[0] = e.colour[1] = e.colour[2] = 1.0;
    e.intensity = 0.5;
    e.falloffHalfAngle = half;
    e.coneDifference = difference;
    e.flags = flags;
    e.shadowMapSize = mapSize;
    e.shadowSoftness = 3.0;
    e.falloffMode = falloff;
    return e;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(KitPass, LightDescriptors)
{
    drawingData.prefs.ambientColor[0] = drawingData.prefs.ambientColor[1] = drawingData.prefs.ambientColor[2] = 1.0;
    drawingData.prefs.ambientIntensity = 0.25;
    const LightTableEntry lights[] = {
        light("", 0, 0, 1, 128, 2),        // a point light with a mapped shadow
        light("SPOT", 10, 4, 1, 64, 0),    // a spot with a mapped shadow
        light("DIRECTED", 0, 0, 1, 0, 1),  // shadows without a map
        light("", 0, 0, 0, 0, 0),          // no shadow
    };
    bool outOfMemory = false;
    // Without SHADOW every light has flags 4 and no shadow items.
    drawingData.prefs.toggles[toggleShadow] = 0;
    std::vector<std::string> d = lightDescriptorsOf(lights, 4, nullptr, nullptr, false, &outOfMemory);
    ASSERT_EQ(d.size(), 5u);
    EXPECT_EQ(d[0], "ambient color=0.25,0.25,0.25");
    for (int i = 1; i < 5; ++i) {
        EXPECT_TRUE(contains(d[i], "flags=4")) << d[i];
        EXPECT_FALSE(contains(d[i], "sMapName")) << d[i];
    }
    EXPECT_EQ(d[1], "local position=1,2,-3 color=0.5,0.5,0.5 flags=4 falloff=0,0,1");
    EXPECT_EQ(d[2], "spot position=1,2,-3, direction=0,0,3 color=0.5,0.5,0.5 inner=12 outer=20 flags=4");
    EXPECT_EQ(d[3], "infinite direction=0,0,-3 color=0.5,0.5,0.5 flags=4");
    // With SHADOW: 14 mapped, 5 unmapped (36 with the ray tracer), 4 none.
    drawingData.prefs.toggles[toggleShadow] = 1;
    d = lightDescriptorsOf(lights, 4, nullptr, nullptr, false, &outOfMemory);
    EXPECT_TRUE(contains(d[1], "flags=14")) << d[1];
    EXPECT_TRUE(contains(d[2], "flags=14")) << d[2];
    EXPECT_TRUE(contains(d[3], "flags=5")) << d[3];
    EXPECT_TRUE(contains(d[4], "flags=4")) << d[4];
    // The point light takes maps 0 to 5, the spot the next.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(contains(d[1], "sMapName" + std::to_string(i) + "=" + shadowMapName(i))) << d[1];
    EXPECT_TRUE(contains(d[2], "sMapName=" + shadowMapName(6))) << d[2];
    EXPECT_TRUE(contains(d[1], " noise=0.2 xRes=128 yRes=128 resFactor=3")) << d[1];
    EXPECT_EQ(shadowMapsNamed(), 7);
    EXPECT_TRUE(contains(lightDescriptorsOf(lights, 4, nullptr, nullptr, true, &outOfMemory)[3], "flags=36"));
    // Every pass names the maps from 0 again; nothing is left behind.
    endShadowMaps();
    EXPECT_EQ(shadowMapsNamed(), 0);
    // An empty table still gives the ambient light.
    d = lightDescriptorsOf(nullptr, 0, nullptr, nullptr, false, &outOfMemory);
    ASSERT_EQ(d.size(), 1u);
}

// The maps a pass named are deleted at its end, in the temporary folder;
// other files there stay.
TEST_F(KitPass, ThePassEndDeletesItsShadowMapFiles)
{
    ASSERT_EQ(tvedSetEnv("TempDirectory", dir.path().string().c_str()), TV_NORMAL);
    const LightTableEntry lights[] = {light("", 0, 0, 1, 64, 0), light("SPOT", 10, 4, 1, 64, 0)};
    drawingData.prefs.toggles[toggleShadow] = 1;
    bool outOfMemory = false;
    lightDescriptorsOf(lights, 2, nullptr, nullptr, false, &outOfMemory);
    ASSERT_EQ(shadowMapsNamed(), 7);
    // As the depth renderer leaves them when it writes its maps to files.
    for (int i = 0; i < 7; ++i)
        std::ofstream(dir.file("smap" + std::to_string(i) + ".map")) << "map";
    std::ofstream(dir.file("smap7.map")) << "not this pass's";
    endShadowMaps();
    for (int i = 0; i < 7; ++i)
        EXPECT_FALSE(std::filesystem::exists(dir.file("smap" + std::to_string(i) + ".map"))) << i;
    EXPECT_TRUE(std::filesystem::exists(dir.file("smap7.map")));
}

TEST_F(KitPass, FalloffAndShadowMapNames)
{
    EXPECT_EQ(falloffOption(0), "");
    EXPECT_EQ(falloffOption(1), " falloff=0,1,0");
    EXPECT_EQ(falloffOption(2), " falloff=0,0,1");
    EXPECT_EQ(falloffOption(3), " falloff=0,0,0");
    struct Case {
        const char* folder;
        const char* name;
    };
    const Case cases[] = {
        {"", "smap3.map"},
        {"C:\\temp\\", "C:\\temp\\smap3.map"},
        {"C:\\temp", "C:\\temp\\smap3.map"},
        {"/tmp/maps/", "/tmp/maps/smap3.map"},
        {"/tmp/maps", "/tmp/maps/smap3.map"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(tvedSetEnv("TempDirectory", c.folder), TV_NORMAL);
        EXPECT_EQ(shadowMapName(3), c.name) << c.folder;
    }
}

// What the kit's renderer receives: each polygon's data.
struct SeenPolygon {
    int count, format, floats, attribute;
    std::vector<float> vertices;
};
std::vector<SeenPolygon> received;
VlAddPrim originalAdd = nullptr;

// Groups of polygons received: their members, and how many of those the
// group alone holds.
struct SeenGroup {
    int members = 0, heldOnce = 0;
    float box[6];
};
std::vector<SeenGroup> groups;

void recordPolygon(const VlPrim* p)
{
    auto* d = static_cast<VlPolyData*>(p->data);
    SeenPolygon s{d->count, d->format, d->floatsPerVertex, d->attribute, {}};
    s.vertices.assign(d->vertices, d->vertices + d->count * d->floatsPerVertex);
    received.push_back(s);
}

int32_t recordAdd(VlRenderer* r, VlPrim* p, const float* box)
{
    if (p->cls->id == kClassSSObject) {
        groups.push_back({});
        if (box != nullptr)
            std::memcpy(groups.back().box, box, sizeof groups.back().box);
        ssForEachChild(r, p, [](VlRenderer*, VlPrim* member) {
            ++groups.back().members;
            groups.back().heldOnce += member->refCount == 1 ? 1 : 0;
            if (member->cls->id == kClassPolygon)
                recordPolygon(member);
            return int32_t{0};
        });
    } else {
        recordPolygon(p);
    }
    return originalAdd(r, p, box);
}

class Feeder : public KitPass {
protected:
    void SetUp() override
    {
        KitPass::SetUp();
        ASSERT_EQ(startScanRenderer(64, 48, &row, &context, &view, &renderer), 0);
        originalAdd = renderer->addPrim;
        renderer->addPrim = recordAdd;
        received.clear();
        groups.clear();
        capture() = CaptureState{};
        capture().runFlags = runFirst;
        feederStart(FeederTarget{context, renderer, false, true});
    }
    void TearDown() override
    {
        vlRelease(renderer);
        destroyKitContext(context);
        capture() = CaptureState{};
        KitPass::TearDown();
    }
    // A facet of the given corners with normals when given.
    void feed(const std::vector<double>& corners, const std::vector<double>& normals = {})
    {
        int n = static_cast<int>(corners.size() / 3);
        std::vector<unsigned char> f(facetBytes(static_cast<std::size_t>(n)));
        auto* facet = reinterpret_cast<FacetRecord*>(f.data());
        facet->vertexCount = static_cast<std::int16_t>(n);
        facet->colour = 7;
        std::memcpy(facetVertices(facet), corners.data(), corners.size() * sizeof(double));
        std::vector<unsigned char> nb(normalsBytes(static_cast<std::size_t>(n)));
        auto* nr = reinterpret_cast<NormalsRecord*>(nb.data());
        nr->count = static_cast<std::int16_t>(n);
        if (!normals.empty())
            std::memcpy(recordNormals(nr), normals.data(), normals.size() * sizeof(double));
        EXPECT_EQ(feedPolygon(facet, normals.empty() ? nullptr : nr), 0);
    }
    VlContext* context = nullptr;
    VlRenderer* renderer = nullptr;
    VlRenderView view{};
    unsigned char rowBytes[64 * 4] = {};
    unsigned char* row = rowBytes;
};

TEST_F(Feeder, PositionsAndNormalsWithAndWithoutNegNormal)
{
    const std::vector<double> triangle = {0, 0, 1, 1, 0, 2, 0, 1, 3};
    const std::vector<double> normals = {0, 0, 1, 0.5, 0, 0.5, 0.25, -0.5, 0};
    for (int neg : {0, 1}) {
        SCOPED_TRACE(neg);
        received.clear();
        drawingData.options.negNormal = neg;
        feed(triangle, normals);
        ASSERT_EQ(received.size(), 1u);
        const SeenPolygon& p = received[0];
        EXPECT_EQ(p.count, 3);
        EXPECT_EQ(p.format, kVtxNormal);
        ASSERT_EQ(p.floats, 6);
        for (int k = 0; k < 3; ++k) {
            int from = neg ? 2 - k : k;
            const float* v = &p.vertices[static_cast<std::size_t>(6 * k)];
            EXPECT_EQ(v[0], static_cast<float>(triangle[3 * from]));
            EXPECT_EQ(v[1], static_cast<float>(triangle[3 * from + 1]));
            EXPECT_EQ(v[2], static_cast<float>(-triangle[3 * from + 2]));
            double want[3] = {normals[3 * from], normals[3 * from + 1], normals[3 * from + 2]};
            if (neg)
                want[2] = -want[2];
            else
                want[0] = -want[0], want[1] = -want[1];
            for (int c = 0; c < 3; ++c) {
                // An exact zero reaches the kit as the smallest normal float.
                float expected = want[c] == 0.0 ? 1.17549435e-38f : static_cast<float>(want[c]);
                EXPECT_EQ(v[3 + c], expected) << k << " " << c;
            }
        }
    }
}

TEST_F(Feeder, CountsAndFacetsWithoutArea)
{
    feed({0, 0, 0, 1, 0, 0, 0, 1, 0});
    feed({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, -1, 0.5, 0});
    // Facets that the repeated-index rules cut to one or two corners.
    feed({0, 0, 0, 1, 0, 0});
    feed({0, 0, 0});
    EXPECT_EQ(received.size(), 2u);
    EXPECT_EQ(feederFacetCount(), 2);
    EXPECT_EQ(feederTriangleCount(), 1 + 3);
    // Without normals: three floats a vertex and no format flags.
    EXPECT_EQ(received[0].floats, 3);
    EXPECT_EQ(received[0].format, 0);
    EXPECT_EQ(dominantAxis(1, -2, 0.5f), 1);
    EXPECT_EQ(dominantAxis(-3, 2, 3), 0);
    EXPECT_EQ(dominantAxis(0, 0, -1), 2);
}

// A ray-traced pass's polygons go to one group, which the renderer gets
// when the gathering ends, with the box of them all. The group holds each
// polygon once: a polygon released after it was added would be gone.
TEST_F(Feeder, ARayTracedPassHandsItsPolygonsOverAsOneGroup)
{
    feederStart(FeederTarget{context, renderer, true, true});
    feed({0, 0, 0, 1, 0, 0, 0, 1, 0});
    capture().runFlags = 0;
    feed({2, 0, -1, 3, 0, 0, 3, 4, 0, 2, 4, 0});
    feed({-1, 0, 5, 0, 0, 5, 0, 1, 5});
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(feederFacetCount(), 3);
    EXPECT_EQ(feederGroupMembers(), 3);
    EXPECT_EQ(feederHandOverGroup(), 0);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].members, 3);
    EXPECT_EQ(groups[0].heldOnce, 3);
    ASSERT_EQ(received.size(), 3u);
    // The box of every corner, z negated into the kit's frame.
    const float box[6] = {-1, 0, -5, 3, 4, 1};
    for (int a = 0; a < 6; ++a)
        EXPECT_EQ(groups[0].box[a], box[a]) << a;
    // Handed over once.
    EXPECT_EQ(feederHandOverGroup(), 0);
    EXPECT_EQ(groups.size(), 1u);
}

TEST_F(KitPass, PlainMaterialsAndTheCache)
{
    MaterialRecord* m = materialRecordNew();
    materialSetDefaults(m);
    m->flags = channelDiffuse;
    m->diffuse.colour[0] = 1.0f;
    m->diffuse.colour[1] = 0.5f;
    m->diffuse.colour[2] = 0.25f;
    m->diffuse.value = 1.0f;
    EXPECT_EQ(materialTranslate(3, m, 0, 0, 0), 0);
    // The same material and colour again: translated once.
    EXPECT_EQ(materialTranslate(3, m, 0, 0, 0), 0);
    EXPECT_EQ(translatedDescriptorCount(), 1);
    // Another colour index is another translation.
    EXPECT_EQ(materialTranslate(4, m, 0, 0, 0), 1);
    std::vector<const char*> d = translatedDescriptors();
    ASSERT_EQ(d.size(), 2u);
    // The empty bump clause leaves two blanks after the shader's name, each
    // empty map clause its blank.
    EXPECT_STREQ(d[0],
                 "ADS  ambColor=0.000000,0.000000,0.000000 diffColor=1.000000,0.500000,0.250000 "
                 "specColor=0.000000,0.000000,0.000000 transparency=0.000000 shininess=0.320000    "
                 "reflBlend=0.000000 transBlend=0.000000 ior=1.000000 twosided=1 specularOpacity=1.000000");
    // A null material answers -1 and leaves the cache as it was.
    EXPECT_EQ(materialTranslate(4, nullptr, 0, 0, 0), -1);
    EXPECT_EQ(materialTranslate(4, m, 0, 0, 0), 1);
    // Full transparency: specularOpacity 0.
    m->flags |= channelOpacity;
    m->opacity.value.kind = channelKindValue;
    m->opacity.value.valueLayer.value = 0.0f;
    EXPECT_EQ(materialTranslate(previewColourIndex, m, 0, 0, 0), 2);
    EXPECT_NE(std::string(translatedDescriptors()[2]).find("transparency=1.000000"), std::string::npos);
    EXPECT_NE(std::string(translatedDescriptors()[2]).find("specularOpacity=0.000000"), std::string::npos);
    freeTranslatedMaterials();
    EXPECT_EQ(translatedDescriptorCount(), 0);
    materialRecordRelease(&m);
}

TEST_F(KitPass, FogBlendsTowardTheFogColour)
{
    FogRecord fog{};
    fog.colour[0] = 1.0;
    fog.colour[1] = 0.0;
    fog.colour[2] = 0.5;
    fog.farPercentage = 0.5;
    const unsigned char source[4] = {100, 200, 0, 9};
    unsigned char out[4];
    applyFogToPixel(out, source, fog, 1);
    // v + trunc((f * 255 - v) * p)
    EXPECT_EQ(out[0], 100 + static_cast<int>((255.0 - 100) * 0.5));
    EXPECT_EQ(out[1], 200 + static_cast<int>((0.0 - 200) * 0.5));
    EXPECT_EQ(out[2], 0 + static_cast<int>((127.5 - 0) * 0.5));
    EXPECT_EQ(out[3], 9);
}

// The blend stays on the line from the pixel to the fog colour and stops at
// the byte's ends when the percentage or the colour lies outside 0..1.
TEST_F(KitPass, FogBlendStopsAtTheEndsOfTheByte)
{
    struct Case {
        double colour, percentage;
        unsigned char value, expected;
    };
    const Case cases[] = {
        {1.0, 0.5, 0, 127},    // 0 + trunc(255 * 0.5)
        {1.0, 0.5, 128, 191},  // 128 + trunc(127 * 0.5)
        {1.0, 0.5, 255, 255},  // already the fog colour
        {1.0, 2.0, 100, 255},  // 100 + 310 lies above the byte
        {0.0, 2.0, 200, 0},    // 200 - 400 lies below it
        {1.0, -1.0, 100, 0},   // 100 - 155
        {1.5, 1.0, 0, 255},    // a colour of 382.5
        {-0.5, 1.0, 50, 0},    // a colour of -127.5
        {0.0, 1.0, 200, 0},    // in range: the fog colour itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.colour) + " " + std::to_string(c.percentage) + " " + std::to_string(c.value));
        FogRecord fog{};
        for (double& f : fog.colour)
            f = c.colour;
        fog.farPercentage = c.percentage;
        const unsigned char source[4] = {c.value, c.value, c.value, 7};
        unsigned char out[4];
        applyFogToPixel(out, source, fog, 1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(out[i], c.expected) << i;
        EXPECT_EQ(out[3], 7);
    }
}

}  // namespace

namespace {

TEST_F(KitPass, CropCornersAreClampedToThePicture)
{
    // The plan view of a fresh drawing: display coordinates are the world's.
    double p[3] = {1, 2, 0}, d[3];
    ASSERT_TRUE(runProtected([&] { transPointChecked(p, 0, 2, 0, d); }));
    ASSERT_DOUBLE_EQ(d[0], 1.0);
    ASSERT_DOUBLE_EQ(d[1], 2.0);
    CurrentViewRecord view = currentViewDefaults();
    view.perspective = 0;
    view.viewHeight = 10.0;
    view.aspect = 4.0 / 3.0;
    view.target[0] = view.target[1] = view.target[2] = 0.0;
    struct Case {
        double a[2], b[2];
        PixelCrop want;
    };
    // 48 pixels a unit; the view's centre at pixel (320, 240).
    const Case cases[] = {
        {{-20, -20}, {1, 1}, {0, 192, 368, 480}},
        {{1, 1}, {2, 3}, {368, 96, 416, 192}},
        {{50, 50}, {60, 60}, {640, 0, 640, 0}},  // wholly outside: empty
    };
    for (const Case& c : cases) {
        CropWindow crop{{c.a[0], c.a[1], 0}, {c.b[0], c.b[1], 0}};
        PixelCrop got{};
        ASSERT_TRUE(runProtected([&] { got = cropToPixels(crop, view, 640, 480); }));
        EXPECT_EQ(got.x1, c.want.x1);
        EXPECT_EQ(got.y1, c.want.y1);
        EXPECT_EQ(got.x2, c.want.x2);
        EXPECT_EQ(got.y2, c.want.y2);
    }
}

}  // namespace
