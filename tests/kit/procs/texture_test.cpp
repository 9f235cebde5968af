// The texture procedure and the shader tables on tables put in the
// renderer's cache by hand.
#include <cmath>

#include "kit/procs/shader_table.h"
#include "kit/tables/sampler.h"
#include "kit/tables/table.h"
#include "kit/tables/table_cache.h"
#include "kit/tables/table_load.h"
#include "kit/tables/table_status.h"
#include "proc_fixture.h"

namespace {

// Runs the texture procedure at one chosen coordinate against small tables in the render context's
// cache, which the shading context reaches through renderContext.
struct TextureTest : ProcWorld {
    VlShdrContext* sc = nullptr;
    void SetUp() override
    {
        ProcWorld::SetUp();
        sc = newShdrContext(32);
        ASSERT_EQ(growShdrContext(sc, kMaskTexture | kMaskMipMapped, 0), 0);
        sc->renderContext = rc;
    }
    void TearDown() override
    {
        // The shading context goes first, while the render context it points to still exists.
        freeShdrContext(sc);
        ProcWorld::TearDown();
    }
    // A 2 by 1 RGBA8 table cached as name: texel 0 red with alpha a0, texel 1 blue opaque.
    Table* cache(const char* name, uint8_t a0, int type = kTblTypeRGBA8)
    {
        Table* t = nullptr;
        EXPECT_EQ(newTable(&t, kit, kTblMemory), 0);
        const int32_t sizes[2] = {2, 1};
        EXPECT_EQ(createTable(t, type, sizes, kTblLayout2D, name, 0, nullptr), 0);
        // The length is given because the literal holds zero bytes, which would end a string copy.
        // Byte 3 is the alpha of texel 0. Tables of other types get no texel values here.
        if (type == kTblTypeRGBA8)
            std::memcpy(t->texels, "\xff\x00\x00\x00\x00\x00\xff\xff", 8), t->texels[3] = a0;
        EXPECT_EQ(insertTableCache(rc->tableCache, name, nullptr, t), 0);
        // The cache keeps the table alive after this release, so the returned pointer is borrowed
        // and the caller must not release it.
        releaseTable(t);
        return t;
    }
    void run(ProcInstance* p, float u, float v, float out[8])
    {
        sc->uv[0] = u, sc->uv[1] = v;
        // A zero footprint asks for no filtering over an area, so the expected colours are those
        // of single texels.
        sc->footprint[0] = sc->footprint[1] = 0;
        ASSERT_EQ(initShadTree(p, sc, 0), 0);
        ASSERT_FALSE(p->state & kProcFailed);
        ASSERT_EQ(p->slots.execute(p, sc, out, 1), 0);
    }
};

TEST_F(TextureTest, BlendVariantsAndTheColourUnderTransparentTexels)
{
    // The table is two texels wide, so u = 0.25 is the centre of the transparent red texel and u =
    // 0.75 that of the blue one.
    cache("tex", 0);
    float out[8];
    run(one("texture name=tex sampletype=1"), 0.25f, 0.5f, out);  // alpha 0 shows color (1, 1, 1, 0)
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[3], 0.0f);
    run(one("texture name=tex sampletype=1 blend=0"), 0.25f, 0.5f, out);
    // Without blending the texel's own red shows in spite of its alpha of 0.
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EXPECT_FLOAT_EQ(out[4], 1.0f);                                        // filter white
    run(one("texture name=tex sampletype=1 blend=7"), 0.75f, 0.5f, out);  // an odd blend acts as 1
    EXPECT_FLOAT_EQ(out[2], 1.0f);
    EXPECT_FLOAT_EQ(out[6], 1.0f);
    // scale 2 halves the coordinates; scale 0 counts as 1.
    run(one("texture name=tex sampletype=1 scale=2,2"), 1.5f, 1.0f, out);
    // 1.5 / 2 = 0.75 falls on the blue texel.
    EXPECT_FLOAT_EQ(out[2], 1.0f);
    run(one("texture name=tex sampletype=1 scale=0,0"), 0.75f, 0.5f, out);
    EXPECT_FLOAT_EQ(out[2], 1.0f);
    // A division by the zero scale would show up here as an infinity or a NaN.
    EXPECT_TRUE(std::isfinite(out[0]));
    // Repeat mode wraps.
    run(one("texture name=tex sampletype=1 repeat=1"), 1.75f, 0.5f, out);
    // 1.75 wraps to 0.75, the blue texel.
    EXPECT_FLOAT_EQ(out[2], 1.0f);
}

TEST_F(TextureTest, ShaderTablesShareAndDeriveNames)
{
    Table* image = cache("img", 255);
    Table* a = nullptr;
    char* nameA = nullptr;
    ASSERT_EQ(shaderTable(&a, &nameA, "img", nullptr, rc->tableCache, kit, kTblTypeRGBA8, 0, kSamplePoint, 0, nullptr),
              0);
    EXPECT_EQ(a, image);  // the cached image, shared
    EXPECT_STREQ(nameA, "img");
    Table* m = nullptr;
    char* nameM = nullptr;
    // The cached image has no smaller levels, so this request makes a second table under a derived
    // name and leaves the image as it is.
    ASSERT_EQ(shaderTable(&m, &nameM, "img", nullptr, rc->tableCache, kit, kTblTypeRGBA8, 0, kSampleMipMap, 0, nullptr),
              0);
    EXPECT_STREQ(nameM, "$rpl$-txr-img");
    EXPECT_TRUE(m->flags & kTblMipMapped);
    Table* b = nullptr;
    char* nameB = nullptr;
    ASSERT_EQ(shaderTable(&b, &nameB, "img", nullptr, rc->tableCache, kit, kTblTypeBump, 0, kSampleAuto, 0, nullptr),
              0);
    EXPECT_STREQ(nameB, "$rpl$-bmp-img");
    Table* b2 = nullptr;
    char* nameB2 = nullptr;
    ASSERT_EQ(shaderTable(&b2, &nameB2, "img", nullptr, rc->tableCache, kit, kTblTypeBump, 0, kSampleAuto, 0, nullptr),
              0);
    // The second bump request finds the table of the first in the cache. Its name is still a
    // separate allocation, freed on its own below.
    EXPECT_EQ(b2, b);
    Table* d = nullptr;
    char* nameD = nullptr;
    // This relies on the bump requests above, which put the derived table in the cache: its name
    // is known, but its type is not the byte type asked for.
    EXPECT_EQ(shaderTable(&d, &nameD, "$rpl$-bmp-img", nullptr, rc->tableCache, kit, kTblTypeByte, 0, 2, 0, nullptr),
              kTblTypesDiffer);
    EXPECT_EQ(shaderTable(&d, &nameD, "img", nullptr, rc->tableCache, kit, kTblTypeByte, 1, 2, 0, nullptr),
              kTblNeedsMemory);
    EXPECT_EQ(shaderTable(&d, &nameD, nullptr, nullptr, rc->tableCache, kit, kTblTypeByte, 0, 2, 0, nullptr),
              kTblBadValue);
    // 1 means the name was not found, 0 that the cache holds it.
    EXPECT_EQ(shaderTableName("never", nullptr, rc->tableCache), 1);
    EXPECT_EQ(shaderTableName("img", nullptr, rc->tableCache), 0);
    // The derived names belong to the caller, who frees them; the tables stay with the cache.
    freeBytes(nameM);
    freeBytes(nameB);
    freeBytes(nameB2);
}

}  // namespace
