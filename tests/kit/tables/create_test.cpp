// Creating, loading, copying, converting and describing tables.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kit/tables/kit_file.h"
#include "kit/tables/registry.h"
#include "kit/tables/sampler.h"
#include "kit/tables/table_fixture.h"
#include "kit/tables/table_io.h"
#include "kit/tables/table_load.h"
#include "kit/tables/table_status.h"

namespace {

// Runs tables through creation, image conversion, copying and a round trip through a file, and
// checks sizes, texel bytes, flags and status codes. The fixture supplies a registry context and a
// scratch directory; one helper makes an empty table and the other builds on it to give a 2D image
// in memory. Source texels are written directly, a conversion or copy fills a second table, and
// the expected bytes are worked out by hand. Each table made by a helper carries one reference
// that the test must release.
struct CreateTest : ::testing::Test {
    RegistryContext reg;
    ScratchDir dir;
    Table* fresh(int storage)
    {
        Table* t = nullptr;
        EXPECT_EQ(newTable(&t, &reg.ctx, storage), 0);
        return t;
    }
    Table* image(int type, int w, int h)
    {
        Table* t = fresh(kTblMemory);
        const int32_t sizes[2] = {w, h};
        EXPECT_EQ(createTable(t, type, sizes, kTblLayout2D, nullptr, 0, nullptr), 0);
        return t;
    }
};

TEST_F(CreateTest, KindsTypesAndSizes)
{
    const int32_t sizes[2] = {4, 4};
    // Sizes of 65536 by 32768 make 2^31 texels, one more than an int32_t can count, and 32768 is
    // one past the largest int16_t. The last two cases show that a size of 0 is accepted.
    struct Case {
        int storage, type, kind;
        int32_t w, h;
        int32_t code;
    } cases[] = {
        {kTblFile, 0, kTblLayout2D, 4, 4, kTblNeedsMemory},
        {kTblMemory, 0, kFmtTga, 4, 4, kTblMemoryKind},
        {kTblMemory, 12, kTblLayout2D, 4, 4, kTblBadType},
        {kTblMemory, kTblTypeRun, kTblLayoutMip, 4, 4, kTblMemoryKind},
        {kTblMemory, 0, kTblLayout2D, -1, 4, kTblBadValue},
        {kTblMemory, 0, kTblLayout2D, 1 << 16, 1 << 15, kTblNoMemory},
        {kTblMemory, 0, kTblLayoutMip, 32768, 4, kTblOutOfRange},
        {kTblMemory, 0, kTblLayout2D, 0, 10, 0},
        {kTblMemory, kTblTypeDepth, kTblLayoutDepth, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A new table for each case, so a refused create cannot influence the next one; it is
        // released whether or not the create succeeded.
        Table* t = fresh(c.storage);
        const int32_t s[2] = {c.w, c.h};
        EXPECT_EQ(createTable(t, c.type, s, c.kind, nullptr, 0, nullptr), c.code) << c.kind << " " << c.w;
        releaseTable(t);
    }
    (void)sizes;
    // A 0 by 10 table moves nothing.
    Table* t = image(kTblTypeRGBA8, 0, 10);
    // The count starts at 7 so that the 0 below proves that readRow wrote it.
    int32_t xy[2] = {0, 0}, done = 7;
    uint8_t buf[4];
    EXPECT_EQ(t->readRow(t, xy, 1, &done, buf), 0);
    EXPECT_EQ(done, 0);
    releaseTable(t);
}

TEST_F(CreateTest, Img2txrLevelsAndBoxFilter)
{
    Table* src = image(kTblTypeRGBA8, 256, 64);
    for (int i = 0; i < 256 * 64 * 4; ++i)
        src->texels[i] = 255;
    Table* mip = fresh(kTblMemory);
    ASSERT_EQ(img2txr(src, mip, "m", 0, nullptr), 0);
    const MipDirectory* d = mip->mipInfo.mip;
    const int16_t want[][2] = {{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2}, {1, 1}};
    ASSERT_EQ(d->levelCount, 7);
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(d->levels[k].width, want[k][0]) << k;
        EXPECT_EQ(d->levels[k].height, want[k][1]) << k;
    }
    // For this 256 by 64 image it is the smaller side, not the width.
    EXPECT_EQ(d->baseSize, 64);
    EXPECT_TRUE(mip->flags & kTblNoAlpha);  // every alpha 255
    EXPECT_EQ(mip->sampleMode, kSampleMipMap);
    releaseTable(mip);
    mip = fresh(kTblMemory);
    // The option counts the levels before the closing 1 by 1 one: 256 by 64 and 128 by 32, then 1
    // by 1, which makes 3.
    ASSERT_EQ(img2txr(src, mip, "m", 0, "levels=2"), 0);
    ASSERT_EQ(mip->mipInfo.mip->levelCount, 3);
    EXPECT_EQ(mip->mipInfo.mip->levels[2].width, 1);
    releaseTable(mip);
    releaseTable(src);

    // A 4 by 4 checker of 0 and 255 with one odd texel: integer box means, then the mean.
    src = image(kTblTypeRGBA8, 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = src->texels + 4 * (4 * y + x);
            p[0] = p[1] = p[2] = ((x + y) & 1) ? 255 : 0;
            p[3] = 255;
        }
    src->texels[3] = 100;  // texel (0, 0) alpha
    mip = fresh(kTblMemory);
    ASSERT_EQ(img2txr(src, mip, "c", 0, nullptr), 0);
    d = mip->mipInfo.mip;
    ASSERT_EQ(d->levelCount, 3);
    const uint8_t* l1 = mip->texels + d->levels[1].offset;
    // 510 >> 2 is 127; the half is cut off, not rounded up.
    EXPECT_EQ(l1[0], (0 + 255 + 255 + 0) >> 2);
    // 865 >> 2 is 216, the value that the last level starts from below.
    EXPECT_EQ(l1[3], (100 + 255 * 3) >> 2);
    EXPECT_EQ(l1[7], 255);
    const uint8_t* l2 = mip->texels + d->levels[2].offset;
    // The last level is averaged from the already truncated level 1, not from the source. Alpha
    // shows it: (216 + 765) / 4 = 245.25, stored as 245.
    EXPECT_EQ(l2[0], static_cast<uint8_t>((127 * 4) / 4.0));
    EXPECT_EQ(l2[3], static_cast<uint8_t>((216 + 255 * 3) / 4.0));
    // One alpha below 255 in the source is enough to keep the flag off.
    EXPECT_FALSE(mip->flags & kTblNoAlpha);
    EXPECT_EQ(d->totalBytes, (16 + 4 + 1) * 4u);
    releaseTable(mip);
    releaseTable(src);
}

// Levels halve while the smaller side is 4 or more, so the last halved
// level has a smaller side of 2; "levels" cuts the halvings; a 1 by 1 level
// always ends the pyramid.
TEST_F(CreateTest, Img2txrLevelSizes)
{
    // A count of 40 is more than the image can be halved, so it gives the same seven levels as no
    // option at all.
    struct Case {
        int w, h;
        const char* options;
        std::vector<std::pair<int, int>> sizes;
    } cases[] = {
        {256, 64, nullptr, {{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2}, {1, 1}}},
        {256, 64, "levels=2", {{256, 64}, {128, 32}, {1, 1}}},
        {256, 64, "levels=40", {{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2}, {1, 1}}},
        {256, 256, nullptr, {{256, 256}, {128, 128}, {64, 64}, {32, 32}, {16, 16}, {8, 8}, {4, 4}, {2, 2}, {1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + (c.options ? c.options : ""));
        Table* src = image(kTblTypeRGBA8, c.w, c.h);
        const size_t n = static_cast<size_t>(c.w) * c.h * 4;
        // A varied pattern, so that a mean taken over the wrong texels or channel is likely to
        // show.
        for (size_t i = 0; i < n; ++i)
            src->texels[i] = static_cast<uint8_t>((i * 37) >> 3);
        Table* mip = fresh(kTblMemory);
        ASSERT_EQ(img2txr(src, mip, "m", 0, c.options), 0);
        const MipDirectory* d = mip->mipInfo.mip;
        ASSERT_EQ(d->levelCount, static_cast<int>(c.sizes.size()));
        for (size_t k = 0; k < c.sizes.size(); ++k) {
            EXPECT_EQ(d->levels[k].width, c.sizes[k].first) << k;
            EXPECT_EQ(d->levels[k].height, c.sizes[k].second) << k;
        }
        // The 1 by 1 level is the mean of the level before it, per channel.
        const size_t last = c.sizes.size() - 1;
        const uint8_t* before = mip->texels + d->levels[last - 1].offset;
        const uint8_t* one = mip->texels + d->levels[last].offset;
        const size_t texels = static_cast<size_t>(c.sizes[last - 1].first) * c.sizes[last - 1].second;
        for (int ch = 0; ch < 4; ++ch) {
            double sum = 0;
            for (size_t i = 0; i < texels; ++i)
                sum += before[4 * i + ch];
            // Levels hold whole bytes, so the stored mean may differ from the exact one by a
            // fraction below 1.
            EXPECT_NEAR(one[ch], sum / texels, 1.0) << "channel " << ch;
        }
        releaseTable(mip);
        releaseTable(src);
    }
}

TEST_F(CreateTest, Img2bmpDifferences)
{
    Table* src = image(kTblTypeRGB8, 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            std::memset(src->texels + 3 * (4 * y + x), 50 * x, 3);  // rises to the right
    Table* bump = fresh(kTblMemory);
    ASSERT_EQ(img2bmp(src, bump, "b", 0, nullptr), 0);
    ASSERT_EQ(bump->type, kTblTypeBump);
    const float* t = reinterpret_cast<const float*>(bump->texels);
    // Heights are the channel sum over 765: column 0 gives 0 and column 1 gives 150 / 765, about
    // 0.196, so du is about -0.784.
    EXPECT_FLOAT_EQ(t[0], (0.0f - 150.0f / 765) * 4);  // du at (0, 0): h(0) - h(1), times the width
    // All rows are alike, so there is no difference down the image.
    EXPECT_FLOAT_EQ(t[1], 0.0f);
    // Each texel holds two floats, so these are the du of columns 3 and 2. Column 3 has no
    // neighbour to its right.
    EXPECT_FLOAT_EQ(t[2 * 3], t[2 * 2]);  // the last column keeps the pair before it
    EXPECT_EQ(bump->mipInfo.mip->levelCount, 3);
    releaseTable(bump);
    releaseTable(src);
}

TEST_F(CreateTest, ProcessImageTablesKeyColours)
{
    Table* src = image(kTblTypeRGBA8, 2, 1);
    // Two texels, (255, 0, 255, 255) and (1, 2, 3, 255). The length is given because the bytes
    // include a zero.
    std::memcpy(src->texels, "\xff\x00\xff\xff\x01\x02\x03\xff", 8);
    Table* dst = image(kTblTypeRGBA8, 2, 1);
    // With no key colour given, the first texel is cleared to zero, alpha included, and the second
    // passes unchanged.
    ASSERT_EQ(processImageTables(src, dst, "operation=2"), 0);
    EXPECT_EQ(std::memcmp(dst->texels, "\0\0\0\0\x01\x02\x03\xff", 8), 0);
    Table* dst2 = image(kTblTypeRGBA8, 2, 1);
    // The first texel has the key's colour but an alpha of 255, so it is not taken for the key and
    // both texels come through as they were.
    ASSERT_EQ(processImageTables(src, dst2, "operation=1 keycolor=255,0,255"), 0);  // the key's alpha is 1
    EXPECT_EQ(std::memcmp(dst2->texels, src->texels, 8), 0);
    ASSERT_EQ(processImageTables(src, dst2, "operation=0"), 0);
    // Alpha is now derived from the colour (1, 2, 3), whose mean is 2, and replaces the 255.
    EXPECT_EQ(dst2->texels[7], 2);
    EXPECT_TRUE(dst2->flags & kTblAlphaFromIntensity);
    // An operation must be named; there is no default.
    EXPECT_EQ(processImageTables(src, dst2, nullptr), kTblBadValue);
    EXPECT_EQ(processImageTables(src, dst2, "operation=1 keycolor=-1,0,0,0"), kTblBadValue);
    EXPECT_EQ(processImageTables(src, dst2, "operation=9"), kTblOutOfRange);
    releaseTable(dst2);
    releaseTable(dst);
    releaseTable(src);
}

TEST_F(CreateTest, LoadingASingleLevelAndDescribingFiles)
{
    Table* src = image(kTblTypeRGBA8, 16, 8);
    Table* mip = fresh(kTblMemory);
    ASSERT_EQ(img2txr(src, mip, "m", 0, nullptr), 0);
    Table* file = fresh(kTblFile);
    const int32_t sizes[2] = {16, 8};
    const std::string path = dir.at("m.kit");
    ASSERT_EQ(createTable(file, kTblTypeRGBA8, sizes, kFmtKitMip22, path.c_str(), 0, nullptr), 0);
    ASSERT_EQ(setTableName(file, "m"), 0);
    ASSERT_EQ(copyTable(mip, file, nullptr), 0);
    // Gives up the only reference to the file table before the path is opened again for reading.
    releaseTable(file);
    Table* level = fresh(kTblMemory);
    // The 16 by 8 image has levels 16 by 8, 8 by 4, 4 by 2 and 1 by 1; number 2, counted from 0,
    // is the 4 by 2 one.
    ASSERT_EQ(createTableFromFile(level, kTblTypeRGBA8, "l2", nullptr, path.c_str(), "singlelevel=2"), 0);
    EXPECT_EQ(level->kind, kTblLayout2D);
    EXPECT_EQ(level->sizes[0], 4);
    EXPECT_EQ(level->sizes[1], 2);
    EXPECT_FALSE(level->flags & kTblMipMapped);
    releaseTable(level);
    TableStats stats{};
    char name[4];
    // No table is passed, so the description comes from the path alone. The aspect is taken from
    // the options.
    ASSERT_EQ(statsTable(nullptr, path.c_str(), &reg.ctx, &stats, name, sizeof name, "aspect=3,5"), 0);
    EXPECT_EQ(stats.kind, kFmtKitMip22);
    EXPECT_TRUE(stats.flags & kTblMipMapped);
    EXPECT_EQ(stats.sizes[0], 16);
    EXPECT_EQ(stats.aspect[0], 3);
    EXPECT_EQ(stats.aspect[1], 5);
    EXPECT_STREQ(name, "m");
    EXPECT_EQ(statsTable(nullptr, dir.at("none.tga").c_str(), &reg.ctx, &stats, nullptr, 0, nullptr), kTblNotFound);
    // A memory target of another layout copies the file's current level only.
    Table* file2 = fresh(kTblFile);
    // Level 1 is 8 by 4, which is why the flat target below has that size.
    ASSERT_EQ(openTable(file2, kTblTypeRGBA8, nullptr, path.c_str(), kKitOpenRead, "curlevel=1"), 0);
    Table* flat = image(kTblTypeRGBA8, 8, 4);
    EXPECT_EQ(copyTable(file2, flat, nullptr), 0);
    releaseTable(flat);
    releaseTable(file2);
    releaseTable(mip);
    releaseTable(src);
}

TEST_F(CreateTest, CopyChecksAndRowOrder)
{
    Table* a = image(kTblTypeRGBA8, 2, 2);
    Table* b = image(kTblTypeRGB8, 2, 2);
    Table* c = fresh(kTblMemory);
    // Four texels in one row, as many as the 2 by 2 table has, so the copy is refused for its
    // shape and not for its texel count.
    const int32_t one[2] = {4, 0};
    ASSERT_EQ(createTable(c, kTblTypeRGBA8, one, kTblLayout1D, nullptr, 0, nullptr), 0);
    EXPECT_EQ(copyTable(a, b, nullptr), kTblTypesDiffer);
    EXPECT_EQ(copyTable(a, c, nullptr), kTblSizesDiffer);
    Table* m = fresh(kTblMemory);
    const int32_t s4[2] = {4, 4};
    ASSERT_EQ(createTable(m, kTblTypeRGBA8, s4, kTblLayoutMip, nullptr, 0, nullptr), 0);
    // The sizes differ as well, 2 by 2 against 4 by 4, but the missing levels are what is
    // reported.
    EXPECT_EQ(copyTable(a, m, nullptr), kTblNotMipMapped);
    // Row order rules.
    Table src{}, dst{};
    // Starts at -1 so that both answers, 0 and 1, show that the call wrote it. The two tables are
    // plain locals with just storage and flags filled in, and are not released.
    int32_t down = -1;
    src.storage = dst.storage = kTblFile;
    src.flags = kTblRowsReversed | kTblReadInOrder;
    dst.flags = kTblWriteInOrder;
    // The source must be read in its reversed order while the target must be written in its own,
    // so no single direction suits both.
    EXPECT_EQ(copyRowOrder(&src, &dst, &down), kTblRowOrder);
    src.flags = kTblRowsReversed;
    ASSERT_EQ(copyRowOrder(&src, &dst, &down), 0);
    // Without the in-order demand on the source, its rows can be fetched in the order the target
    // wants.
    EXPECT_EQ(down, 0);
    src.flags = 0;
    dst.flags = kTblRowsReversed;
    ASSERT_EQ(copyRowOrder(&src, &dst, &down), 0);
    // Now the target alone is reversed, so the copy runs the other way.
    EXPECT_EQ(down, 1);
    dst.flags = kTblRowsReversed | kTblRowsForward;
    ASSERT_EQ(copyRowOrder(&src, &dst, &down), 0);
    // The forward flag on the target outweighs its reversed flag.
    EXPECT_EQ(down, 0);
    releaseTable(m);
    releaseTable(c);
    releaseTable(b);
    releaseTable(a);
}

}  // namespace
