// Textures in the kit passes: the texture coordinates that the feeder
// gives each vertex (as the renderer's add slot receives them), the map
// descriptors of a material's translation, the background descriptors,
// and a textured square rendered into the viewport with its texels where
// the mapping puts them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "drawingdata/attachment.h"
#include "drawingdata/drawingfixture.h"
#include "drawingdata/lights.h"
#include "drawingdata/mapping.h"
#include "drawingdata/material.h"
#include "drawingdata/materialentry.h"
#include "drawingdata/procparams.h"
#include "drawingdata/shaderinserts.h"
#include "kit/kit.h"
#include "kit/tables/table.h"
#include "kit/tables/table_cache.h"
#include "output/outputdriver.h"
#include "output/outputrequest.h"
#include "output/outputstage.h"
#include "pipeline/capture.h"
#include "pipeline/feeder.h"
#include "pipeline/kitpass.h"
#include "pipeline/kitscanfixture.h"
#include "pipeline/lighttable.h"
#include "pipeline/mappingrecord.h"
#include "pipeline/materialtranslate.h"
#include "pipeline/pipeline.h"
#include "pipeline/renderconfig.h"
#include "pipeline/statistics.h"
#include "pngread.h"
#include "selectionsets.h"
#include "shell/dispatch.h"
#include "shell/functiontable.h"
#include "shell/lifecycle.h"
#include "shell/memory.h"
#include "shell/msgprint.h"
#include "tv/tvhost.h"
#include "tv/tvut.h"

namespace {

// A width x height TGA (uncompressed, 24 bits, rows from the bottom) of the
// given texels, listed from the top row.
void writeTga(const std::string& path, int width, int height, const std::vector<Rgb>& texels)
{
    std::ofstream out(path, std::ios::binary);
    unsigned char header[18] = {};
    header[2] = 2;
    header[12] = static_cast<unsigned char>(width);
    header[13] = static_cast<unsigned char>(width >> 8);
    header[14] = static_cast<unsigned char>(height);
    header[15] = static_cast<unsigned char>(height >> 8);
    header[16] = 24;
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) {
            const Rgb& c = texels[static_cast<std::size_t>(y * width + x)];
            const char bgr[3] = {static_cast<char>(c.b), static_cast<char>(c.g), static_cast<char>(c.r)};
            out.write(bgr, 3);
        }
}

tvdsName makeFace(const double a[3], const double b[3], const double c[3], const double d[3])
{
    tvResbuf* list = tvutBuildList(TVT_DXF0, "3DFACE", 8, "0", 10, a, 11, b, 12, c, 13, d, 0);
    EXPECT_EQ(tvdbEntMake(list), TV_NORMAL);
    tvutRelRb(list);
    tvdsName made{};
    tvdbEntLast(&made);
    return made;
}

// What the renderer's add slot receives.
struct Seen {
    int format, floats;
    std::vector<float> vertices;
};
std::vector<Seen> seen;
VlAddPrim keptAdd = nullptr;

int32_t recordPolygon(VlRenderer* r, VlPrim* p, const float* box)
{
    auto* d = static_cast<VlPolyData*>(p->data);
    seen.push_back({d->format, d->floatsPerVertex, {d->vertices, d->vertices + d->count * d->floatsPerVertex}});
    return keptAdd(r, p, box);
}

class Texturing : public DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        ASSERT_EQ(prepare(), TV_NONE) << transcript;
        ASSERT_EQ(startScanRenderer(32, 24, &row, &context, &view, &renderer), 0);
        keptAdd = renderer->addPrim;
        renderer->addPrim = recordPolygon;
        seen.clear();
        capture() = CaptureState{};
        capture().runFlags = runFirst;
        feederStart(FeederTarget{context, renderer, false, true});
        material = materialSetDefaults(materialRecordNew());
        // The kit's vertex order is the facet's unless a test says so.
        drawingData.options.negNormal = 0;
    }
    void TearDown() override
    {
        materialRecordRelease(&material);
        freeTranslatedMaterials();
        feederScratchFree();
        vlRelease(renderer);
        destroyKitContext(context);
        capture() = CaptureState{};
        DrawingFixture::TearDown();
    }
    // The facet of the corners (with one normal for all when given) fed
    // after the run's texturing was prepared for the entity.
    void feed(const tvdsName& entity, const std::vector<double>& corners, const double* normal)
    {
        ASSERT_EQ(prepareFacetTexturing(material, &entity, 0, &entity), 0);
        int n = static_cast<int>(corners.size() / 3);
        std::vector<unsigned char> f(facetBytes(static_cast<std::size_t>(n)));
        auto* facet = reinterpret_cast<FacetRecord*>(f.data());
        facet->vertexCount = static_cast<std::int16_t>(n);
        facet->colour = 7;
        facet->material = material;
        std::memcpy(facetVertices(facet), corners.data(), corners.size() * sizeof(double));
        std::vector<unsigned char> nb(normalsBytes(static_cast<std::size_t>(n)));
        auto* nr = reinterpret_cast<NormalsRecord*>(nb.data());
        nr->count = static_cast<std::int16_t>(n);
        for (int k = 0; normal != nullptr && k < n; ++k)
            std::memcpy(recordNormals(nr) + 3 * k, normal, 3 * sizeof(double));
        seen.clear();
        EXPECT_EQ(feedPolygon(facet, normal != nullptr ? nr : nullptr), 0);
    }
    MapSlot& diffuseSlot() { return material->diffuse.map1->main; }
    MaterialRecord* material = nullptr;
    VlContext* context = nullptr;
    VlRenderer* renderer = nullptr;
    VlRenderView view{};
    unsigned char rowBytes[32 * 4] = {};
    unsigned char* row = rowBytes;
};

TEST_F(Texturing, TextureCoordinatesFromTheMapping)
{
    // A wall in the plane y = 1, its extents x 2..6, z 0..2.
    const double a[3] = {2, 1, 0}, b[3] = {6, 1, 0}, c[3] = {6, 1, 2}, d[3] = {2, 1, 2};
    const tvdsName wall = makeFace(a, b, c, d);
    const std::vector<double> corners = {2, 1, 0, 6, 1, 0, 6, 1, 2, 2, 1, 2};
    const double facing[3] = {0, -1, 0};
    struct Case {
        const char* what;
        bool tiled;       // the tile flag: the map spans the extents
        bool byAxis;      // laid by the dominant axis of the normal
        bool withNormal;  // the facet carries normals
        float uTile, uOffset, vTile, vOffset;
        // (u, v) of a world point (x, y, z).
        float (*u)(const double*, const Case&);
        float (*v)(const double*, const Case&);
    };
    const Case cases[] = {
        // The extents box onto the unit square: (x - 2) / 4 and the map's y
        // across the flat extent (one unit from y = 1).
        {"extents",
         true,
         false,
         true,
         1,
         0,
         1,
         0,
         [](const double* p, const Case&) { return float((p[0] - 2) / 4); },
         [](const double* p, const Case&) { return float(p[1] - 1); }},
        // The same, laid by the axis the normal points along: (x, z).
        {"extents by axis",
         true,
         true,
         true,
         1,
         0,
         1,
         0,
         [](const double* p, const Case&) { return float((p[0] - 2) / 4); },
         [](const double* p, const Case&) { return float(p[2] / 2); }},
        // The world's own scale: u = x * tile - offset, by axis (x, z).
        {"world scale by axis",
         false,
         true,
         true,
         0.5f,
         0.25f,
         2.0f,
         -1.0f,
         [](const double* p, const Case& k) { return float(p[0] * k.uTile - k.uOffset); },
         [](const double* p, const Case& k) { return float(p[2] * k.vTile - k.vOffset); }},
        // Without normals the axis is z: (x, y).
        {"world scale without normals",
         false,
         true,
         false,
         0.5f,
         0.25f,
         2.0f,
         -1.0f,
         [](const double* p, const Case& k) { return float(p[0] * k.uTile - k.uOffset); },
         [](const double* p, const Case& k) { return float(p[1] * k.vTile - k.vOffset); }},
    };
    materialSetDiffuseMap(material, "wall.tga", 1.0f);
    for (const Case& k : cases) {
        for (int neg : {0, 1}) {
            SCOPED_TRACE(testing::Message() << k.what << " neg_normal " << neg);
            drawingData.options.negNormal = neg;
            BitmapSlot& s = diffuseSlot().bitmap;
            s.flags = (k.tiled ? mapFlagTile : 0) | (k.byAxis ? mapFlagMirror : 0);
            layerElementSet(&s.u, k.uTile, k.uOffset, 1);
            layerElementSet(&s.v, k.vTile, k.vOffset, 1);
            feed(wall, corners, k.withNormal ? facing : nullptr);
            EXPECT_EQ(capture().texFlags, texFlagUv);
            ASSERT_EQ(seen.size(), 1u);
            const int floats = k.withNormal ? 8 : 5;
            EXPECT_EQ(seen[0].format, (k.withNormal ? kVtxNormal : 0) | kVtxTexture);
            ASSERT_EQ(seen[0].floats, floats);
            for (int slot = 0; slot < 4; ++slot) {
                // The kit's order: reversed with neg_normal.
                const double* p = &corners[static_cast<std::size_t>(3 * (neg ? 3 - slot : slot))];
                const float* o = &seen[0].vertices[static_cast<std::size_t>(floats * slot)];
                EXPECT_EQ(o[0], float(p[0])) << slot;
                EXPECT_NEAR(o[floats - 2], k.u(p, k), 1e-6) << slot;
                EXPECT_NEAR(o[floats - 1], k.v(p, k), 1e-6) << slot;
            }
        }
    }
}

TEST_F(Texturing, ASolidMaterialGetsItsCoordinatesAndAPlainRunNone)
{
    const double a[3] = {0, 0, 1}, b[3] = {4, 0, 1}, c[3] = {4, 2, 3}, d[3] = {0, 2, 3};
    const tvdsName face = makeFace(a, b, c, d);
    const std::vector<double> corners = {0, 0, 1, 4, 0, 1, 4, 2, 3, 0, 2, 3};
    materialSetGraniteParams(material, graniteDefaults());
    ASSERT_EQ(materialProcKind(material), procGranite);
    feed(face, corners, nullptr);
    EXPECT_EQ(capture().texFlags, texFlagSolid);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].format, kVtxSolid);
    ASSERT_EQ(seen[0].floats, 6);
    // The extents box onto the unit cube.
    for (int k = 0; k < 4; ++k) {
        const double* p = &corners[static_cast<std::size_t>(3 * k)];
        const float* o = &seen[0].vertices[static_cast<std::size_t>(6 * k)];
        EXPECT_NEAR(o[3], p[0] / 4, 1e-6);
        EXPECT_NEAR(o[4], p[1] / 2, 1e-6);
        EXPECT_NEAR(o[5], (p[2] - 1) / 2, 1e-6);
    }
    // A plain material's run after it carries positions only.
    materialRecordRelease(&material);
    material = materialSetDefaults(materialRecordNew());
    feed(face, corners, nullptr);
    EXPECT_EQ(capture().texFlags, 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].floats, 3);
}

TEST_F(Texturing, AnInsertsMemberIsMappedOverItsExtentsInTheWorld)
{
    // The member lies at x 0..1 in the block; the insert moves it by 10.
    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {1, 1, 0}, d[3] = {0, 1, 0};
    const tvdsName member = makeFace(a, b, c, d);
    double moved[4][4] = {{1, 0, 0, 10}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const double e[3] = {5, 5, 5};
    const tvdsName insert = makeFace(e, e, e, e);
    viewRecordPush(&insert, 7, "0", 1, moved);
    materialSetDiffuseMap(material, "m.tga", 1.0f);
    diffuseSlot().bitmap.flags = mapFlagTile;
    feed(member, {10, 0, 0, 11, 0, 0, 11, 1, 0, 10, 1, 0}, nullptr);
    viewRecordPop(&insert);
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_EQ(seen[0].floats, 5);
    EXPECT_NEAR(seen[0].vertices[3], 0.0f, 1e-6);
    EXPECT_NEAR(seen[0].vertices[5 + 3], 1.0f, 1e-6);
    EXPECT_NEAR(seen[0].vertices[10 + 4], 1.0f, 1e-6);
}

// A layer of one bitmap for the channels set by hand.
MapLayer* bitmapLayer(const std::string& file)
{
    auto* layer = static_cast<MapLayer*>(zeroAlloc(sizeof(MapLayer)));
    mapLayerSet(&layer->main, file.c_str(), 0, 0, 0);
    return layer;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(Texturing, MapDescriptorsAndTheirClauses)
{
    const std::vector<Rgb> texels = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    std::string t = dir.file("t.tga"), o = dir.file("o.tga"), e = dir.file("e.tga"), b = dir.file("b.tga");
    for (const std::string& f : {t, o, e, b})
        writeTga(f, 2, 2, texels);
    materialSetDiffuseMap(material, t.c_str(), 0.75f);
    BitmapSlot& diffuse = diffuseSlot().bitmap;
    layerElementSet(&diffuse.u, 0.5f, 0.25f, 1);
    layerElementSet(&diffuse.v, 2.0f, -1.0f, 1);
    materialSetOpacityMap(material, o.c_str(), 0.5f);
    material->opacity.value.valueLayer.value = 0.6f;
    material->flags |= channelShininess | channelReflection | channelBump;
    material->shininess.value = 0.5f;
    material->shininess.factor = 1.0f;
    material->reflection.mode = reflectionMirrorBit;
    material->reflection.value.kind = channelKindValue;
    material->reflection.value.valueLayer.value = 0.3f;
    material->reflection.map = bitmapLayer(e);
    material->reflection.blend = 0.8f;
    material->bump.map1 = bitmapLayer(b);
    layerElementSet(&material->bump.map1->main.bitmap.u, 1.0f, 0.0f, 1);
    material->bump.amount = 0.2f;
    const int sampling = drawingData.options.textureSampling;

    ASSERT_EQ(materialTranslate(7, material, 1, 1, 1), 4);
    std::vector<const char*> d = translatedDescriptors();
    ASSERT_EQ(d.size(), 5u);
    // Without the active map the texture's placement is its scale and an
    // offset about the map's centre: 0.5 - 0.5 * 0.5 + 0.25 and
    // 0.5 - 2 * 0.5 - 1.
    EXPECT_EQ(std::string(d[0]),
              formatText("texture name=\"%s\" blend=0 repeat=1 scale=0.500000,2.000000 offset=0.500000,-1.500000 "
                         "sampletype=%d",
                         t.c_str(),
                         sampling));
    EXPECT_EQ(std::string(d[1]),
              formatText("opacity name=\"%s\" repeat=1 scale=1.000000,1.000000 offset=0.000000,0.000000 sampletype=%d",
                         o.c_str(),
                         sampling));
    EXPECT_EQ(std::string(d[2]), formatText("environment name=\"%s\" shininess=0.500000 type=1", e.c_str()));
    EXPECT_EQ(std::string(d[3]),
              formatText("bumpmap name=\"%s\" amp=0.200000 repeat=1 scale=1.000000,1.000000 offset=0.000000,0.000000 "
                         "sampletype=%d",
                         b.c_str(),
                         sampling));
    // The shader names the maps by their places: bump, texture, opacity,
    // environment.
    const std::string ads = d[4];
    EXPECT_TRUE(contains(ads, "ADS before@3  ambColor=")) << ads;
    EXPECT_TRUE(contains(ads,
                         " transparency=0.400000 shininess=0.500000 txtColor@0 txtBlend=0.750000  opacValue@1 "
                         "opacBlend=0.500000  envColor@2 envBlend=0.800000  reflBlend=0.300000 transBlend=0.000000 "))
        << ads;

    // A texture that is not found leaves the material as if it had none.
    const std::string plainAds = [&] {
        MaterialRecord* plain = materialSetDefaults(materialRecordNew());
        plain->flags = material->flags & ~(channelOpacity | channelReflection | channelBump);
        std::memcpy(plain->diffuse.colour, material->diffuse.colour, sizeof plain->diffuse.colour);
        plain->diffuse.value = material->diffuse.value;
        freeTranslatedMaterials();
        materialTranslate(7, plain, 1, 1, 1);
        std::string s = translatedDescriptors()[0];
        materialRecordRelease(&plain);
        freeTranslatedMaterials();
        return s;
    }();
    material->flags &= ~(channelOpacity | channelReflection | channelBump);
    strReplace(&diffuse.fileName, dir.file("missing.tga").c_str());
    EXPECT_EQ(materialTranslate(7, material, 1, 1, 1), 0);
    ASSERT_EQ(translatedDescriptorCount(), 1);
    EXPECT_EQ(std::string(translatedDescriptors()[0]), plainAds);
    EXPECT_TRUE(has("missing.tga")) << transcript;
}

TEST_F(Texturing, ADecalOutsideAPassTakesThePlainFile)
{
    std::string t = dir.file("t.tga");
    writeTga(t, 2, 2, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 2, 3}});
    materialSetDiffuseMap(material, t.c_str(), 1.0f);
    // Cropped: not repeated, so a decal.
    layerElementSet(&diffuseSlot().bitmap.u, 1.0f, 0.0f, 3);
    std::string name;
    EXPECT_NE(makeDecalTable(t.c_str(), &name), 0);
    ASSERT_EQ(materialTranslate(7, material, 1, 1, 1), 1);
    std::vector<const char*> d = translatedDescriptors();
    EXPECT_TRUE(contains(d[0], formatText("name=\"%s\" blend=0 repeat=0 ", t.c_str()))) << d[0];
    EXPECT_TRUE(contains(d[1], " txtColor@0 txtBlend=1.000000 decal=1 ")) << d[1];
}

TEST_F(Texturing, ADecalTableIsKeptInThePassCache)
{
    std::string t = dir.file("d.tga");
    writeTga(t, 2, 1, {{9, 9, 9}, {200, 100, 50}});
    TableCache* cache = nullptr;
    ASSERT_EQ(createTableCache(&cache), 0);
    setDecalTables(context, cache);
    std::string name;
    ASSERT_EQ(makeDecalTable(t.c_str(), &name), 0);
    EXPECT_EQ(name, t + "___Decal");
    Table* decal = lookupTableCache(cache, name.c_str(), nullptr);
    ASSERT_NE(decal, nullptr);
    // The first texel's colour is transparent black, the other stays.
    unsigned char texel[8] = {};
    int32_t xy[2] = {0, 0}, done = 0;
    ASSERT_EQ(decal->readRow(decal, xy, 2, &done, texel), 0);
    EXPECT_EQ(texel[3], 0);
    EXPECT_EQ(texel[0] + texel[1] + texel[2], 0);
    EXPECT_EQ(texel[4], 200);
    EXPECT_EQ(texel[7], 255);
    // Asked again: the same table, made once.
    ASSERT_EQ(makeDecalTable(t.c_str(), &name), 0);
    EXPECT_EQ(lookupTableCache(cache, name.c_str(), nullptr), decal);
    setDecalTables(nullptr, nullptr);
    destroyTableCache(cache);
}

TEST_F(Texturing, ProceduralMaterialsAndTheCacheOfMapPlacements)
{
    materialSetGraniteParams(material, graniteDefaults());
    ASSERT_EQ(materialTranslate(7, material, 1, 1, 1), 1);
    std::vector<const char*> d = translatedDescriptors();
    EXPECT_EQ(std::string(d[0]).rfind("granite color1=", 0), 0u) << d[0];
    EXPECT_TRUE(contains(d[1], "diffColor=1.000000,1.000000,1.000000 ")) << d[1];
    EXPECT_TRUE(contains(d[1], " txtColor@0 txtBlend=1.000000  ")) << d[1];
    freeTranslatedMaterials();

    // A bitmap material in the world's scale (the active map) and over the
    // extents: two translations; each again is the cached one.
    materialRecordRelease(&material);
    material = materialSetDefaults(materialRecordNew());
    std::string t = dir.file("t.tga");
    writeTga(t, 1, 1, {{1, 2, 3}});
    materialSetDiffuseMap(material, t.c_str(), 1.0f);
    layerElementSet(&diffuseSlot().bitmap.u, 4.0f, 0.0f, 1);
    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {1, 1, 0};
    const tvdsName face = makeFace(a, b, c, c);
    int indexes[2];
    for (int pass = 0; pass < 2; ++pass)
        for (int tiled = 0; tiled < 2; ++tiled) {
            diffuseSlot().bitmap.flags = tiled != 0 ? mapFlagTile : 0;
            ASSERT_EQ(prepareFacetTexturing(material, &face, 0, &face), 0);
            EXPECT_EQ(texturingState().activeMap, 1 - tiled);
            int index = materialTranslate(7, material, 1, 1, 1);
            if (pass == 0)
                indexes[tiled] = index;
            else
                EXPECT_EQ(index, indexes[tiled]);
        }
    EXPECT_NE(indexes[0], indexes[1]);
    d = translatedDescriptors();
    ASSERT_EQ(d.size(), 4u);
    EXPECT_TRUE(contains(d[0], " scale=1.000000,1.000000 offset=0.000000,0.000000 ")) << d[0];
    EXPECT_TRUE(contains(d[2], " scale=4.000000,1.000000 offset=-1.500000,0.000000 ")) << d[2];
}

TEST_F(Texturing, BackgroundDescriptors)
{
    const std::string image = dir.file("sky.tga"), environment = dir.file("env.tga");
    writeTga(image, 1, 1, {{1, 2, 3}});
    writeTga(environment, 1, 1, {{4, 5, 6}});
    passState().background[0] = 51;
    passState().background[1] = 102;
    passState().background[2] = 204;
    struct Case {
        int kind, lock, host;
        const char* image;
        const char* environment;
        std::string want;
        bool missing;  // 60/14 is printed
    };
    const std::string env = formatText("environment name=\"%s\" flip=1 type=1", environment.c_str());
    const std::string missing = dir.file("none.tga");
    const Case cases[] = {
        {backgroundSolid, 1, 0, "", "", "flat color=0.100000,0.200000,0.300000,1.0", false},
        {backgroundSolid, 1, 1, "", "", "flat color=0.200000,0.400000,0.800000,1.0", false},
        // Without the lock and without an environment: none at all.
        {backgroundSolid, 0, 0, "", "", "", false},
        {backgroundGradient, 0, 0, "", "", "", false},
        {backgroundSolid, 0, 0, "", environment.c_str(), env, false},
        {backgroundGradient, 1, 0, "", "", "environment name=GRADIENT.GRD flip=1 type=1", false},
        {backgroundGradient, 0, 0, "", environment.c_str(), env, false},
        {backgroundImage,
         1,
         0,
         image.c_str(),
         "",
         formatText("environment name=\"%s\" flip=1 type=1", image.c_str()),
         false},
        {backgroundImage, 1, 0, missing.c_str(), "", "", true},
        {backgroundImage, 0, 0, image.c_str(), missing.c_str(), "", true},
        {backgroundMerge, 1, 0, "", environment.c_str(), "", false},
        {backgroundMerge, 0, 0, "", environment.c_str(), env, false},
        {7, 1, 0, "", environment.c_str(), "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " lock " << c.lock << " " << c.image << " "
                                        << c.environment);
        BackgroundRecord bg = drawingData.background;
        bg.kind = c.kind;
        bg.lockEnvironment = c.lock;
        bg.useHostColour = c.host;
        bg.solidColour[0] = 0.1;
        bg.solidColour[1] = 0.2;
        bg.solidColour[2] = 0.3;
        std::snprintf(bg.imageName, sizeof bg.imageName, "%s", c.image);
        std::snprintf(bg.environmentName, sizeof bg.environmentName, "%s", c.environment);
        transcript.clear();
        EXPECT_EQ(backgroundDescriptor(bg), c.want);
        EXPECT_EQ(contains(transcript, msgFormat(60, 14, missing.c_str())), c.missing) << transcript;
    }
    passState() = PassState{};
}

}  // namespace

namespace {

// A square of 4 x 4 units on layer 0 with a material of a 2 x 2 texel
// picture (red, green over blue, white), rendered by the scan-line
// renderer into a 128 x 96 viewport that looks straight down on it: 12
// pixels a unit, the point (2, 2) at the picture's centre.
class TexturedRender : public DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        outputData = outputDefaults();
        pipelineData = pipelineDefaults();
        ASSERT_TRUE(outputRequestAllocate());
        ASSERT_TRUE(tvhost::setViewportSize(128, 96));
        ASSERT_EQ(prepare(), TV_NONE) << transcript;
        ASSERT_TRUE(runProtected([] { renderConfigInit(); })) << transcript;
        picture = dir.file("check.tga");
        writeTga(picture, 2, 2, texels);
        setView("VIEWDIR", tvutBuildList(TVT_POINT3D, up, 0));
        setView("TARGET", tvutBuildList(TVT_POINT3D, centre, 0));
        setView("VIEWCTR", tvutBuildList(TVT_POINT3D, centre, 0));
        setView("VIEWSIZE", tvutBuildList(TVT_REAL, 8.0, 0));
        ASSERT_EQ(rpref({"STYPE", "LSCAN"}), TV_T) << transcript;
        ASSERT_EQ(rpref({"TOGGLE", "SKIPRDLG", "ON"}), TV_T) << transcript;
    }
    void TearDown() override
    {
        runProtected([] {
            freeViewportImage();
            closeOutputDrivers();
            statListFree(statisticsList());
            lightTableFree();
        });
        outputData = outputDefaults();
        pipelineData = pipelineDefaults();
        setViewportOutputState(ViewportOutputState{});
        DrawingFixture::TearDown();
    }
    static void square()
    {
        const double a[3] = {0, 0, 0}, b[3] = {4, 0, 0}, c[3] = {4, 4, 0}, d[3] = {0, 4, 0};
        makeFace(a, b, c, d);
    }
    // The same square as a unit square of block UNIT inserted four times
    // its size.
    static void insertedSquare()
    {
        const double zero[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {1, 1, 0}, d[3] = {0, 1, 0};
        tvResbuf* l = tvutBuildList(TVT_DXF0, "BLOCK", TVG_NAME, "UNIT", TVG_POINT, zero, TVG_FLAGS, 0, 0);
        EXPECT_EQ(tvdbEntMake(l), TV_NORMAL);
        tvutRelRb(l);
        makeFace(zero, b, c, d);
        l = tvutBuildList(TVT_DXF0, "ENDBLK", 0);
        EXPECT_EQ(tvdbEntMake(l), TV_KWORD);
        tvutRelRb(l);
        l = tvutBuildList(TVT_DXF0, "INSERT", TVG_NAME, "UNIT", 8, "0", TVG_POINT, zero, 41, 4.0, 42, 4.0, 43, 1.0, 0);
        EXPECT_EQ(tvdbEntMake(l), TV_NORMAL);
        tvutRelRb(l);
    }
    void setView(const char* name, tvResbuf* value)
    {
        std::string error;
        EXPECT_TRUE(tvhost::setViewVariable(name, value, &error)) << error;
        tvutRelRb(value);
    }
    int rpref(std::initializer_list<const char*> words)
    {
        tvResbuf* head = nullptr;
        tvResbuf** tail = &head;
        for (const char* w : words) {
            *tail = tvutBuildList(TVT_STR, w, 0);
            tail = &(*tail)->next;
        }
        int status = 0;
        EXPECT_TRUE(runProtected([&] { status = dispatchFunction(fnRpref, head); }));
        tvutRelRb(head);
        return status;
    }
    // A material of the picture on layer 0, its map placed as the case
    // says.
    void makeMaterial(const char* name, int flags, float uTile, float vTile, int uMode = 1)
    {
        MaterialGlobals& g = materialGlobals();
        MaterialEntry* working = materialEntryNewLast();
        materialEntryUnlink(working);
        materialEntrySetName(working, name);
        materialSetDiffuseMap(working->record, picture.c_str(), 1.0f);
        BitmapSlot& s = working->record->diffuse.map1->main.bitmap;
        s.flags = flags;
        layerElementSet(&s.u, uTile, 0.0f, uMode);
        layerElementSet(&s.v, vTile, 0.0f, uMode);
        // The append takes the working entry; the drawing's own comes back.
        MaterialEntry* kept = g.working;
        g.working = working;
        const int appended = materialEntryAppend();
        g.working = kept;
        materialEntryFree(&working);
        ASSERT_NE(appended, 0) << transcript;
        ASSERT_EQ(materialAttachToLayer("0", name), 1) << transcript;
    }
    Png render()
    {
        // One sample a pixel, read from the nearest texel.
        drawingData.options.antiAliasing = 1;
        drawingData.options.textureSampling = 1;
        int status = 0;
        EXPECT_TRUE(runProtected([&] { status = dispatchFunction(fnRender, nullptr); })) << transcript;
        EXPECT_EQ(status, TV_NORMAL) << transcript;
        std::string error, path = dir.file("render.png");
        EXPECT_TRUE(tvhost::saveViewport(path, 0, &error)) << error;
        return readPng(path);
    }
    // The 2 x 2 check spanning the square once, its top row at the
    // square's top: each unit's centre is lit like its texel.
    void expectCheckOverTheSquare(const Png& p) const;
    static void pixelOf(double x, double y, int* col, int* row)
    {
        *col = static_cast<int>(std::floor(64 + (x - 2) * 12));
        *row = static_cast<int>(std::floor(48 - (y - 2) * 12));
    }
    const std::vector<Rgb> texels = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    const double up[3] = {0, 0, 1}, centre[3] = {2, 2, 0};
    std::string picture;
};

// A lit texel keeps the texel's hue: the brightest channels of the pixel
// (the light's grey added to all three) are the texel's lit ones.
bool litLike(const Rgb& pixel, const Rgb& texel)
{
    const int p[3] = {pixel.r, pixel.g, pixel.b}, t[3] = {texel.r, texel.g, texel.b};
    const int most = std::max({p[0], p[1], p[2]});
    if (most < 64)
        return false;
    for (int c = 0; c < 3; ++c)
        if ((most - p[c] <= 8) != (t[c] > 0))
            return false;
    return true;
}

void TexturedRender::expectCheckOverTheSquare(const Png& p) const
{
    for (double x = 0.5; x < 4; x += 1)
        for (double y = 0.5; y < 4; y += 1) {
            int col, row;
            pixelOf(x, y, &col, &row);
            const Rgb& want = texels[static_cast<std::size_t>(2 * (y >= 2 ? 0 : 1) + (x >= 2 ? 1 : 0))];
            EXPECT_TRUE(litLike(p.at(col, row), want)) << x << " " << y << " " << p.at(col, row);
        }
}

extern "C" void vxrAddPlant(const double (*corners)[3], const char* image, const char* opacity);

// A plant whose quad finds no memory: the landscape module's render
// returns, and the abort its quad kept ends the render.
int everyEntityIsAPlant(const TvDbObject*) { return 1; }
int plantWithoutMemory(const TvDbObject*)
{
    const double corners[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    tvhost::failAllocationsAfter(0);
    vxrAddPlant(corners, nullptr, nullptr);
    tvhost::failAllocationsAfter(-1);
    return 1;
}

TEST_F(TexturedRender, AnAbortWhileTheSceneIsBuiltEndsThePass)
{
    square();
    const LandscapePlantTest test = landscapePlantTestReplace(everyEntityIsAPlant);
    const LandscapePlantRender plant = landscapePlantRenderReplace(plantWithoutMemory);
    int status = 0;
    const bool finished = runProtected([&] { status = dispatchFunction(fnRender, nullptr); });
    landscapePlantTestReplace(test);
    landscapePlantRenderReplace(plant);
    EXPECT_FALSE(finished && status == TV_NORMAL) << transcript;
    EXPECT_EQ(passState().context, nullptr) << "the kit's context was kept";
    EXPECT_EQ(passState().renderer, nullptr) << "the kit's renderer was kept";
    EXPECT_EQ(passState().kind, passNone);
    // The next render starts afresh and shows the square.
    const Png p = render();
    int col, row;
    pixelOf(2, 2, &col, &row);
    EXPECT_NE(p.at(col, row), p.at(0, 0)) << "the square is drawn over the background";
}

// Each render takes a new selection of the drawing and lets the last one
// go: the host's sets (it has 128) last any number of renders.
TEST_F(TexturedRender, EveryRendererGivesItsLastSelectionBack)
{
    square();
    for (const char* type : {"LRENDER", "LSCAN"}) {
        SCOPED_TRACE(type);
        ASSERT_EQ(rpref({"STYPE", type}), TV_T) << transcript;
        render();
        const int left = freeSelectionSets();
        for (int i = 0; i < 3; ++i)
            render();
        EXPECT_EQ(freeSelectionSets(), left);
    }
}

TEST_F(TexturedRender, TexelsWhereTheMappingPutsThem)
{
    struct Case {
        const char* what;
        int flags;
        float uTile, vTile;
        // The texel's column and row (from the top) at world (x, y).
        int (*column)(double x);
        int (*row)(double y);
    };
    const Case cases[] = {
        // The tile flag: the picture spans the square's extents once, its
        // top row at the square's top.
        {"EXTENTS",
         mapFlagTile,
         1,
         1,
         [](double x) { return int(std::floor(x / 2)); },
         [](double y) { return y >= 2 ? 0 : 1; }},
        // In the world's scale the picture repeats every unit: u = x, v = y.
        {"UNIT",
         0,
         1,
         1,
         [](double x) { return int(std::floor(2 * (x - std::floor(x)))); },
         [](double y) { return 2 * (y - std::floor(y)) >= 1 ? 0 : 1; }},
        // A tile size of 0.5 halves the coordinates: two units a picture.
        {"TWO UNITS",
         0,
         0.5f,
         0.5f,
         [](double x) { return int(std::floor(x - 2 * std::floor(x / 2))); },
         [](double y) { return y - 2 * std::floor(y / 2) >= 1 ? 0 : 1; }},
    };
    square();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeMaterial(c.what, c.flags, c.uTile, c.vTile);
        Png p = render();
        ASSERT_EQ(p.width, 128) << transcript;
        ASSERT_EQ(p.height, 96);
        // Texel centres of the finest case (a quarter unit), each at least
        // three pixels from a texel's edge.
        int checked = 0;
        for (double x = 0.25; x < 4; x += 0.5)
            for (double y = 0.25; y < 4; y += 0.5) {
                int col, row;
                pixelOf(x, y, &col, &row);
                const Rgb& want = texels[static_cast<std::size_t>(2 * c.row(y) + c.column(x))];
                EXPECT_TRUE(litLike(p.at(col, row), want))
                    << "at (" << x << ", " << y << ") pixel " << p.at(col, row) << " texel " << want;
                ++checked;
            }
        EXPECT_EQ(checked, 64);
        // Beyond the square: the background.
        int col, row;
        pixelOf(5, 2, &col, &row);
        EXPECT_EQ(p.at(col, row), p.at(0, 0));
        pixelOf(2, -1, &col, &row);
        EXPECT_EQ(p.at(col, row), p.at(0, 0));
    }
}

TEST_F(TexturedRender, AnInsertsMemberSpansItsExtentsInTheWorld)
{
    // The member's extents in the block are a unit square; the picture
    // spans the four units the insert makes of it, as over the top-level
    // square.
    insertedSquare();
    makeMaterial("MEMBER", mapFlagTile, 1, 1);
    Png p = render();
    ASSERT_EQ(p.width, 128) << transcript;
    expectCheckOverTheSquare(p);
}

TEST_F(TexturedRender, TheRayTracerTakesTheSameCoordinates)
{
    ASSERT_EQ(rpref({"STYPE", "LRAY"}), TV_T) << transcript;
    square();
    makeMaterial("RAYS", 0, 0.5f, 0.5f);
    Png p = render();
    // The pass that ran was the ray tracer's.
    EXPECT_NE(passState().flags & passRayTrace, 0);
    ASSERT_EQ(p.width, 128) << transcript;
    // Two units a picture: the texel of (x, y) from the top left.
    for (double x = 0.25; x < 4; x += 0.5)
        for (double y = 0.25; y < 4; y += 0.5) {
            int col, row;
            pixelOf(x, y, &col, &row);
            const int column = static_cast<int>(std::floor(x - 2 * std::floor(x / 2)));
            const int texelRow = y - 2 * std::floor(y / 2) >= 1 ? 0 : 1;
            const Rgb& want = texels[static_cast<std::size_t>(2 * texelRow + column)];
            EXPECT_TRUE(litLike(p.at(col, row), want)) << x << " " << y << " " << p.at(col, row);
        }
}

TEST_F(TexturedRender, ACroppedMapIsADecal)
{
    // Not repeated: texels of the first texel's colour (the red one) let
    // the material's own colour through; the others are the picture's.
    square();
    makeMaterial("DECAL", 0, 1, 1, 3);
    Png p = render();
    ASSERT_EQ(p.width, 128) << transcript;
    EXPECT_FALSE(has("cannot")) << transcript;
    for (double x : {1.0, 3.0})
        for (double y : {1.0, 3.0}) {
            int col, row;
            pixelOf(x, y, &col, &row);
            const int texel = (y >= 2 ? 0 : 2) + (x >= 2 ? 1 : 0);
            const Rgb& want = texels[static_cast<std::size_t>(texel)];
            EXPECT_EQ(litLike(p.at(col, row), want), texel != 0) << x << " " << y << " " << p.at(col, row);
        }
}

}  // namespace

// The kit reads every picture the image engine reads: the check as a PNG
// and as a JPEG (quality 100 without chroma sub-sampling keeps each texel
// within a few levels) shows its texels where the mapping puts them.
TEST_F(TexturedRender, PngAndJpegPicturesShowTheirTexels)
{
    square();
    const std::string tga = picture;
    for (const char* name : {"check.png", "check.jpg"}) {
        SCOPED_TRACE(name);
        const std::string file = dir.file(name);
        const std::string command =
            "/usr/bin/python3 -c \"from PIL import Image; Image.open('" + tga + "').convert('RGB').save('" + file +
            "', **({'quality': 100, 'subsampling': 0} if '" + file + "'.endswith('.jpg') else {}))\"";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        picture = file;
        makeMaterial(name, mapFlagTile, 1, 1);
        Png p = render();
        ASSERT_EQ(p.width, 128) << transcript;
        expectCheckOverTheSquare(p);
    }
}

// With SHADOW on the shadow-map pass runs first and makes the kit context
// the main pass then uses. Its camera needs the view's transform of this
// render, and the context must read the image engine's pictures: a PNG
// texture under a spot with a map shows its texels.
TEST_F(TexturedRender, AShadowMappedRenderShowsAnEnginePicturesTexels)
{
    const std::string png = dir.file("check.png");
    const std::string command = "/usr/bin/python3 -c \"from PIL import Image; Image.open('" + picture +
                                "').convert('RGB').save('" + png + "')\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    picture = png;
    square();
    makeMaterial("PNG", mapFlagTile, 1, 1);
    // A spot aside and above, its cone over the whole square.
    const double position[3] = {0.0, -3.0, 10.0};
    LightData light;
    light.name = "SPOT1";
    for (int i = 0; i < 3; ++i)
        light.target[i] = centre[i];
    light.intensity = 15.0;
    light.flags = lightFlagsNew | lightFlagShadows;
    light.shadowMapSize = 64;
    light.coneHalfAngle = 40.0;
    light.coneDelta = 5.0;
    light.shadowSoftness = 1.0;
    LightPlacement& at = drawingData.lightPlacement;
    for (int i = 0; i < 3; ++i) {
        at.position[i] = at.storedPosition[i] = position[i];
        at.target[i] = at.storedTarget[i] = light.target[i];
    }
    tvResbuf* xdata = lightXdataMake(light);
    ASSERT_NE(xdata, nullptr);
    ASSERT_EQ(lightInsertBlock("SH_SPOT", xdata), TV_NORMAL) << transcript;
    tvutRelRb(xdata);
    ASSERT_EQ(rpref({"TOGGLE", "SHADOW", "ON"}), TV_T) << transcript;
    Png p = render();
    ASSERT_EQ(p.width, 128) << transcript;
    EXPECT_NE(transcript.find("The shadow maps are made."), std::string::npos) << transcript;
    expectCheckOverTheSquare(p);
}
