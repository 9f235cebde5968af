// The kit table file: byte-exact round trips of every writable file type,
// files in the other byte order, headers built byte by byte (the read-only
// types and hostile directories), run-length rows and depth files.
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "kit/tables/kit_file.h"
#include "kit/tables/registry.h"
#include "kit/tables/sampler.h"
#include "kit/tables/table_fixture.h"
#include "kit/tables/table_io.h"
#include "kit/tables/table_load.h"
#include "kit/tables/table_status.h"

namespace {

// Returns an empty string when the file can't be opened. The tests assert the size before they use
// le16 and le32, which index without checking.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each byte is made unsigned first, so 0x80 and above don't spread their sign over the higher
// bits. The top byte is widened to 32 bits before its shift, as 0x80 << 24 doesn't fit an int. The
// bytes 80 E8 00 00 give 59520.
uint32_t le32(const std::string& b, size_t o)
{
    return uint8_t(b[o]) | uint8_t(b[o + 1]) << 8 | uint8_t(b[o + 2]) << 16 | uint32_t(uint8_t(b[o + 3])) << 24;
}
uint16_t le16(const std::string& b, size_t o) { return static_cast<uint16_t>(uint8_t(b[o]) | uint8_t(b[o + 1]) << 8); }
// The big flag swaps the two positions: 2 is stored as 02 00, or as 00 02 when big. The field must
// lie inside the string.
void put16(std::string& b, size_t o, uint16_t v, bool big = false)
{
    b[o + (big ? 1 : 0)] = char(v & 0xFF), b[o + (big ? 0 : 1)] = char(v >> 8);
}
void put32(std::string& b, size_t o, uint32_t v, bool big = false)
{
    // Byte i of the value, counted from the lowest, goes to position i, or to 3 - i when big.
    for (int i = 0; i < 4; ++i)
        b[o + (big ? 3 - i : i)] = char((v >> (8 * i)) & 0xFF);
}

// A header of the given type and size, little- or big-endian.
std::string header(int type, int width, int height, bool big = false)
{
    // Everything not set below stays zero: an empty name, both alpha flags clear and an all-zero
    // depth block. Tests patch the fields they need afterwards.
    std::string h(1024, '\0');
    put32(h, 0, 59520, big);
    put16(h, 4, 2, big);
    // In the file the height comes before the width, the reverse of this function's parameters.
    put16(h, 160, static_cast<uint16_t>(height), big);
    put16(h, 162, static_cast<uint16_t>(width), big);
    put16(h, 168, static_cast<uint16_t>(type), big);
    return h;
}

// A mip directory image, levels halving from (w, h), offsets at bpt bytes.
std::string mipDir(int levels, int w, int h, int bpt, bool big = false)
{
    // The level count is at 0, the smaller side of level 0 at 2, the total byte count at 8.
    // Records of 8 bytes follow from 12, each with width, height and offset, so 132 bytes have
    // room for (132 - 12) / 8 = 15 levels.
    std::string d(132, '\0');
    put16(d, 0, static_cast<uint16_t>(levels), big);
    put16(d, 2, static_cast<uint16_t>(w < h ? w : h), big);
    uint32_t offset = 0;
    for (int k = 0; k < levels; ++k) {
        put16(d, 12 + 8 * k, static_cast<uint16_t>(w), big);
        put16(d, 14 + 8 * k, static_cast<uint16_t>(h), big);
        put32(d, 16 + 8 * k, offset, big);
        // Each level starts where the one before it ends. For 4 by 4 with 4 bytes per texel the
        // offsets are 0, 64 and 80, and the total is 84.
        offset += static_cast<uint32_t>(w * h * bpt);
        // Each side stops at 1 by itself, so a 2 by 1 image is followed by 1 by 1.
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    // Can only be written here, once the loop has summed all levels.
    put32(d, 8, offset, big);
    return d;
}

struct KitFileTest : ::testing::Test {
    RegistryContext reg;
    ScratchDir dir;

    // Makes an empty memory table for the caller to fill and release. The kind must suit the type
    // and sizes; 1D tables are made with height 0.
    Table* memory(int type, int w, int h, int kind)
    {
        Table* t = nullptr;
        EXPECT_EQ(newTable(&t, &reg.ctx, kTblMemory), 0);
        const int32_t sizes[2] = {w, h};
        EXPECT_EQ(createTable(t, type, sizes, kind, "mem", 0, nullptr), 0);
        return t;
    }
    // Writes a memory table into a new file of the format.
    void writeFile(Table* source, int format, const std::string& path, const char* name = "pattern")
    {
        // The table is released, and its status checked, before the helper ends, so tests can read
        // the file at once. An ASSERT that fails here leaves only this helper: the calling test
        // goes on and meets a missing or partial file.
        Table* file = nullptr;
        ASSERT_EQ(newTable(&file, &reg.ctx, kTblFile), 0);
        int32_t size[2];
        getLevelSize(source, size);
        ASSERT_EQ(setTableName(source, name), 0);
        ASSERT_EQ(createTable(file, source->type, size, format, path.c_str(), 0, nullptr), 0);
        ASSERT_EQ(setTableName(file, name), 0);
        ASSERT_EQ(copyTable(source, file, nullptr), 0);
        ASSERT_EQ(releaseTable(file), 0);
    }
    // Reads a file into a new memory table and returns it even when the load failed, so the caller
    // always releases it. Without a status pointer, any code but 0 fails the test.
    Table* load(int type, const std::string& path, const char* options = nullptr, int32_t* status = nullptr)
    {
        Table* t = nullptr;
        EXPECT_EQ(newTable(&t, &reg.ctx, kTblMemory), 0);
        int32_t s = createTableFromFile(t, type, "loaded", nullptr, path.c_str(), options);
        if (status)
            *status = s;
        else
            EXPECT_EQ(s, 0) << path;
        return t;
    }
};

// Writes a pattern that depends on the seed over the whole texel block.
void fill(Table* t, uint8_t seed)
{
    size_t n = blockSize(t->texels);
    // 7 * i alone would repeat every 256 bytes. The i >> 5 term breaks that: byte 256 gets seed +
    // 8 where byte 0 gets seed, so data moved by 256 bytes is noticed.
    for (size_t i = 0; i < n; ++i)
        t->texels[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 5));
}

TEST_F(KitFileTest, RoundTripsOfTheWritableTypes)
{
    struct Case {
        int format, fileType, type, w, h, texelBytes;
    } cases[] = {
        {kFmtKitImage, 2, kTblTypeRGBA8, 5, 3, 4},
        {kFmtKit1D, 23, kTblTypeRGBA8, 7, 0, 4},
        {kFmtKit1DByte, 24, kTblTypeByte, 9, 0, 1},
        {kFmtKitDepth, 30, kTblTypeDepth, 4, 3, 8},
    };
    for (const Case& c : cases) {
        // Height 0 selects the 1D layout, and only the depth format takes the depth layout.
        Table* source =
            memory(c.type, c.w, c.h, c.h ? (c.format == kFmtKitDepth ? kTblLayoutDepth : kTblLayout2D) : kTblLayout1D);
        fill(source, static_cast<uint8_t>(c.fileType));
        // Numbers the 16 four-byte words of the depth block as floats, so word i holds 1.5 * i and
        // a shifted word shows up.
        if (c.format == kFmtKitDepth)
            for (int i = 0; i < 16; ++i)
                reinterpret_cast<float*>(source->mipInfo.depth)[i] = 1.5f * i;
        const std::string path = dir.at("t" + std::to_string(c.fileType) + ".kit");
        writeFile(source, c.format, path);
        const std::string bytes = readFile(path);
        const int texels = c.w * (c.h ? c.h : 1);
        // The 5 by 3 image gives 1024 + 60 = 1084 bytes. Asserting this first keeps the offsets
        // read below inside the string.
        ASSERT_EQ(bytes.size(), 1024u + static_cast<size_t>(texels) * c.texelBytes) << c.fileType;
        EXPECT_EQ(le32(bytes, 0), 59520u);
        EXPECT_EQ(le16(bytes, 4), 2);
        EXPECT_EQ(bytes.substr(6, 8), std::string("pattern\0", 8));
        // A 1D table is stored with height 0, although its texels count as one row.
        EXPECT_EQ(le16(bytes, 160), c.h);
        EXPECT_EQ(le16(bytes, 162), c.w);
        EXPECT_EQ(le16(bytes, 168), c.fileType);
        // For these types the file holds the texel block unchanged. Depth texels are checked only
        // through the round trip below.
        if (c.type != kTblTypeDepth && c.type != kTblTypeBump) {
            EXPECT_EQ(bytes.substr(1024), std::string(reinterpret_cast<char*>(source->texels), bytes.size() - 1024));
        }
        if (c.format == kFmtKitDepth) {
            float f;
            // The depth block starts at 772, so this is word 1, set to 1.5 * 1 above. The bytes
            // are copied because the string's data need not be aligned for a float.
            std::memcpy(&f, bytes.data() + 772 + 4, 4);
            EXPECT_EQ(f, 1.5f);  // far, the second word of the block
        }
        Table* back = load(c.type, path);
        EXPECT_EQ(back->sizes[0], c.w);
        EXPECT_EQ(std::memcmp(back->texels, source->texels, static_cast<size_t>(texels) * c.texelBytes), 0)
            << c.fileType;
        char name[32];
        getTableName(back, name, sizeof name);
        // The name passed to the load wins over the "pattern" stored in the file.
        EXPECT_STREQ(name, "loaded");
        releaseTable(back);
        releaseTable(source);
    }
}

TEST_F(KitFileTest, MipMappedAndBumpFilesKeepEveryLevel)
{
    Table* image = memory(kTblTypeRGBA8, 8, 4, kTblLayout2D);
    fill(image, 3);
    for (int format : {kFmtKitMip22, kFmtKitMip28}) {
        Table* mip = nullptr;
        ASSERT_EQ(newTable(&mip, &reg.ctx, kTblMemory), 0);
        // Builds the levels from the image, so the expected directory and texels come from the
        // table and not from constants.
        ASSERT_EQ(img2txr(image, mip, "mip", 0, nullptr), 0);
        const std::string path = dir.at("mip" + std::to_string(format) + ".kit");
        writeFile(mip, format, path);
        const std::string bytes = readFile(path);
        // Points into the mip table, which is why that table is released only at the end of the
        // loop body.
        const MipDirectory* d = mip->mipInfo.mip;
        EXPECT_EQ(le16(bytes, 168), format == kFmtKitMip22 ? 22 : 28);
        EXPECT_EQ(le16(bytes, 1024), d->levelCount);
        // The directory follows the 1024-byte header, and its total is 8 bytes in.
        EXPECT_EQ(le32(bytes, 1032), d->totalBytes);
        // The texels start at 1024 + 132 = 1156, and all levels follow without gaps.
        ASSERT_EQ(bytes.size(), 1156u + d->totalBytes);
        EXPECT_EQ(bytes.substr(1156), std::string(reinterpret_cast<char*>(mip->texels), d->totalBytes));
        Table* back = load(kTblTypeRGBA8, path);
        // An ASSERT, since the directory is read through a pointer on the next line and a table
        // without levels need not have one.
        ASSERT_TRUE(back->flags & kTblMipMapped);
        EXPECT_EQ(back->mipInfo.mip->levelCount, d->levelCount);
        EXPECT_EQ(std::memcmp(back->texels, mip->texels, d->totalBytes), 0);
        releaseTable(back);
        releaseTable(mip);
    }
    Table* bump = nullptr;
    ASSERT_EQ(newTable(&bump, &reg.ctx, kTblMemory), 0);
    ASSERT_EQ(img2bmp(image, bump, "bump", 0, nullptr), 0);
    const std::string path = dir.at("bump.kit");
    writeFile(bump, kFmtKitMipBump, path);
    Table* back = load(kTblTypeBump, path);
    // The totals are compared first because the length of the memcmp below is taken from the
    // original table.
    EXPECT_EQ(back->mipInfo.mip->totalBytes, bump->mipInfo.mip->totalBytes);
    EXPECT_EQ(std::memcmp(back->texels, bump->texels, bump->mipInfo.mip->totalBytes), 0);
    releaseTable(back);
    releaseTable(bump);
    releaseTable(image);
}

TEST_F(KitFileTest, RunLengthRowsAreCutAtRowEnds)
{
    Table* image = memory(kTblTypeRGBA8, 4, 2, kTblLayout2D);
    // All eight texels are equal, so a writer that ignored row ends could store a single run of 8.
    for (int i = 0; i < 8; ++i)
        std::memcpy(image->texels + 4 * i, "\x10\x20\x30\x40", 4);
    const std::string path = dir.at("runs.kit");
    writeFile(image, kFmtKitRuns, path);
    const std::string bytes = readFile(path);
    ASSERT_EQ(bytes.size(), 1024u + 12);
    EXPECT_EQ(le16(bytes, 168), 11);
    // Each record is a four-byte colour and a 16-bit count, low byte first. Two rows of 4 give two
    // records of 6 bytes, each with count 4.
    EXPECT_EQ(bytes.substr(1024), std::string("\x10\x20\x30\x40\x04\x00\x10\x20\x30\x40\x04\x00", 12));
    releaseTable(image);
    // Writing out of order is refused.
    Table* file = nullptr;
    ASSERT_EQ(newTable(&file, &reg.ctx, kTblFile), 0);
    const int32_t sizes[2] = {4, 2};
    ASSERT_EQ(createTable(file, kTblTypeRGBA8, sizes, kFmtKitRuns, dir.at("order.kit").c_str(), 0, nullptr), 0);
    int32_t xy[2] = {0, 1}, done = 0;
    uint8_t texel[4] = {1, 2, 3, 4};
    // Rows have no fixed length in this format, so row 1 can't be placed before row 0 has been
    // written.
    EXPECT_EQ(file->writeRow(file, xy, 1, &done, texel), kTblRowOrder);
    releaseTable(file);
}

TEST_F(KitFileTest, RunLengthRowsAreReachedThroughRecordedOffsets)
{
    // Eight rows of width 3: row r is one run of colour r, except row 1 which
    // has two runs; zero-count records are dropped.
    std::string bytes = header(11, 3, 8);
    for (int r = 0; r < 8; ++r) {
        if (r == 1) {
            // Row 1 is one texel of colour 1, a record of count 0, then two texels of colour 2.
            // The empty record adds no texels, so 1 + 0 + 2 fills the width of 3.
            bytes += std::string("\x01\x01\x01\x01\x01\x00", 6);
            bytes += std::string("\x09\x09\x09\x09\x00\x00", 6);
            bytes += std::string("\x02\x02\x02\x02\x02\x00", 6);
        } else {
            bytes += std::string(4, char(r)) + std::string("\x03\x00", 2);
        }
    }
    const std::string path = dir.file("rows.kit", bytes);
    Table* file = nullptr;
    ASSERT_EQ(newTable(&file, &reg.ctx, kTblFile), 0);
    ASSERT_EQ(openTable(file, kTblTypeRGBA8, nullptr, path.c_str(), kKitOpenRead, nullptr), 0);
    uint8_t row[12];
    // Row 5 is asked for first. Its start can't be found by multiplying: rows 0 to 4 take 6 + 18 +
    // 6 + 6 + 6 = 42 bytes, so it begins at 1066.
    int32_t xy[2] = {0, 5}, done = 0;
    ASSERT_EQ(file->readRow(file, xy, 3, &done, row), 0);
    EXPECT_EQ(row[0], 5);
    // Goes back to an earlier row and starts at x 1, so the reader must skip the run of one texel
    // and deliver the two of colour 2.
    xy[0] = 1, xy[1] = 1;
    ASSERT_EQ(file->readRow(file, xy, 2, &done, row), 0);
    EXPECT_EQ(row[0], 2);
    EXPECT_EQ(row[4], 2);
    Table* runs = nullptr;
    ASSERT_EQ(newTable(&runs, &reg.ctx, kTblFile), 0);
    // The same file opened with the run type hands out runs where the first table handed out
    // texels.
    ASSERT_EQ(openTable(runs, kTblTypeRun, nullptr, path.c_str(), kKitOpenRead, nullptr), 0);
    ::Run got[3];
    xy[0] = 0, xy[1] = 1;
    ASSERT_EQ(runs->readRow(runs, xy, 3, &done, got), 0);
    // For runs, done counts the runs delivered and not the texels covered: two, although the row
    // is three wide and holds three records.
    ASSERT_EQ(done, 2);
    EXPECT_EQ(got[0].count, 1);
    EXPECT_EQ(got[1].count, 2);
    releaseTable(runs);
    releaseTable(file);
    // A record that crosses its row's end is refused.
    std::string bad = header(11, 3, 2) + std::string("\x05\x05\x05\x05\x04\x00", 6);
    int32_t status = 0;
    // The record claims 4 texels in a row of 3.
    Table* t = load(kTblTypeRGBA8, dir.file("cross.kit", bad), nullptr, &status);
    EXPECT_EQ(status, kTblNotKitFile);
    releaseTable(t);
}

TEST_F(KitFileTest, ReadOnlyTypesFromBytes)
{
    std::string image = header(21, 2, 1) + std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    Table* t = load(kTblTypeRGBA8, dir.file("old.kit", image));
    EXPECT_EQ(t->texels[4], 5);
    releaseTable(t);
    // Levels of 2 by 2 and 1 by 1 at 4 bytes per texel need 16 + 4 = 20 bytes.
    std::string mip = header(27, 2, 2) + mipDir(2, 2, 2, 4) + std::string(20, '\x11');
    const std::string path = dir.file("t27.kit", mip);
    int32_t status = 0;
    t = load(kTblTypeRGBA8, path, nullptr, &status);
    EXPECT_EQ(status, kTblUnknownFile);  // no format knows type 27 by itself
    releaseTable(t);
    // Naming the format in the options skips the recognition that fails above, and the same file
    // then loads.
    t = load(kTblTypeRGBA8, path, "format=2");
    EXPECT_EQ(t->mipInfo.mip->levelCount, 2);
    // Byte 16 is the start of the second level, so both levels were read.
    EXPECT_EQ(t->texels[16], 0x11);
    releaseTable(t);
}

TEST_F(KitFileTest, BigEndianFilesAreReadAndRewrittenInTheirOrder)
{
    // A bump table and a depth table, written big-endian byte by byte.
    std::string bump = header(29, 2, 1, true) + mipDir(2, 2, 1, 8, true);
    // Two texels and then one, at 8 bytes each, make 24 bytes or six floats. All are exact in
    // binary, so they can be compared for equality.
    const float values[6] = {1.5f, -2.0f, 0.25f, 8.0f, 3.0f, -1.0f};
    for (float v : values) {
        std::string f(4, '\0');
        uint32_t bits;
        // Copies the bit pattern, so that put32 can store the float's bytes in big-endian order.
        std::memcpy(&bits, &v, 4);
        put32(f, 0, bits, true);
        bump += f;
    }
    const std::string bumpPath = dir.file("be29.kit", bump);
    Table* t = load(kTblTypeBump, bumpPath);
    const float* got = reinterpret_cast<const float*>(t->texels);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(got[i], values[i]);
    EXPECT_EQ(t->mipInfo.mip->levels[1].width, 1);
    releaseTable(t);

    std::string depth = header(30, 1, 1, true);
    // The third and fourth floats of the depth block hold the range used to turn depths into grey.
    put32(depth, 772 + 8, 0x3F800000, true);   // smallest depth written 1.0
    put32(depth, 772 + 12, 0x40400000, true);  // largest 3.0
    std::string texel(8, '\0');
    put32(texel, 0, 0x40000000, true);  // depth 2.0
    // As a signed 16-bit number 0xFFFE is -2. This and the next value must be swapped as two
    // separate words: swapping them as one 32-bit word would exchange them.
    put16(texel, 4, 0xFFFE, true);
    put16(texel, 6, 7, true);
    depth += texel;
    const std::string depthPath = dir.file("be30.kit", depth);
    t = load(kTblTypeDepth, depthPath);
    float d;
    int16_t gx, gy;
    std::memcpy(&d, t->texels, 4);
    std::memcpy(&gx, t->texels + 4, 2);
    std::memcpy(&gy, t->texels + 6, 2);
    EXPECT_EQ(d, 2.0f);
    EXPECT_EQ(gx, -2);
    EXPECT_EQ(gy, 7);
    // The header's depth block is swapped as well, not just the texels.
    EXPECT_EQ(t->mipInfo.depth->lead[3], 3.0f);
    releaseTable(t);
    // As an image the depth is grey on the written range: (2 - 1) / (3 - 1) of 255.
    t = load(kTblTypeRGBA8, depthPath);
    // The exact value is 127.5, which is cut and not rounded.
    EXPECT_EQ(t->texels[0], 127);
    releaseTable(t);

    // Rewriting the header keeps the file byte for byte.
    Table* file = nullptr;
    ASSERT_EQ(newTable(&file, &reg.ctx, kTblFile), 0);
    // Opened for reading and writing, so that finishTable can write the header again.
    ASSERT_EQ(openTable(file, kTblTypeBump, nullptr, bumpPath.c_str(), kKitOpenReadWrite, nullptr), 0);
    EXPECT_TRUE(file->flags & kTblOtherByteOrder);
    EXPECT_EQ(finishTable(file), 0);
    releaseTable(file);
    // Equal bytes show that the header and directory were put back in the file's own order and the
    // texels left alone.
    EXPECT_EQ(readFile(bumpPath), bump);
}

TEST_F(KitFileTest, DepthZeroIsRedOnlyAsRuns)
{
    std::string depth = header(30, 2, 1);
    put32(depth, 772 + 8, 0x3F800000);
    put32(depth, 772 + 12, 0x3F800000);  // an empty range: every grey is 0
    depth += std::string(16, '\0');
    // The second texel gets depth 2.0, the first stays at 0. Both would be the same grey, so only
    // the special case for zero separates them.
    put32(depth, 1024 + 8, 0x40000000);
    const std::string path = dir.file("zero.kit", depth);
    Table* runs = nullptr;
    ASSERT_EQ(newTable(&runs, &reg.ctx, kTblFile), 0);
    ASSERT_EQ(openTable(runs, kTblTypeRun, nullptr, path.c_str(), kKitOpenRead, nullptr), 0);
    ::Run got[2];
    int32_t xy[2] = {0, 0}, done = 0;
    ASSERT_EQ(runs->readRow(runs, xy, 2, &done, got), 0);
    ASSERT_EQ(done, 2);
    // A depth of exactly 0 becomes opaque red, while the other texel is black. The colours differ,
    // so they form two runs.
    EXPECT_EQ(std::memcmp(got[0].rgba, "\xFF\x00\x00\xFF", 4), 0);
    EXPECT_EQ(std::memcmp(got[1].rgba, "\x00\x00\x00\xFF", 4), 0);
    releaseTable(runs);
    Table* t = load(kTblTypeRGBA8, path);
    // Read as texels, the same zero depth is plain black.
    EXPECT_EQ(t->texels[0], 0);
    releaseTable(t);
}

// Depths become grey by g = trunc((depth - near) * 255 / (far - near)),
// held to 0..255: a depth before the near plane or past the far one must
// not reach the byte conversion unclamped.
TEST_F(KitFileTest, DepthsOutsideTheirRangeAreHeldToBlackAndWhite)
{
    struct Case {
        uint32_t depth;  // f32 bits
        uint8_t grey;
    } cases[] = {
        {0x3F800000, 0},    // 1: before near
        {0x40000000, 0},    // 2: near
        {0x40400000, 63},   // 3: 1 * 255 / 4 = 63.75
        {0x40800000, 127},  // 4: 2 * 255 / 4 = 127.5
        {0x40C00000, 255},  // 6: far
        {0x41100000, 255},  // 9: past far, 446.25 unclamped
        {0xC1200000, 0},    // -10: -765 unclamped
    };
    const int n = static_cast<int>(sizeof cases / sizeof cases[0]);
    // One row with one texel per case, so adding a case also widens the image.
    std::string depth = header(30, n, 1);
    put32(depth, 772 + 8, 0x40000000);   // near 2
    put32(depth, 772 + 12, 0x40C00000);  // far 6
    depth += std::string(8 * static_cast<size_t>(n), '\0');
    for (int i = 0; i < n; ++i)
        put32(depth, 1024 + 8 * static_cast<size_t>(i), cases[i].depth);
    Table* t = load(kTblTypeRGBA8, dir.file("range.kit", depth));
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t->texels[4 * i], cases[i].grey);
        // Blue is checked as well as red, as the value must be spread over the colour channels.
        EXPECT_EQ(t->texels[4 * i + 2], cases[i].grey);
    }
    releaseTable(t);
}

// The two alpha flags are 16-bit words at 768 and 836; the depth block is
// four floats at 772, eight words at 788 and four floats at 820.
TEST_F(KitFileTest, AlphaFlagsAndDepthBlockSitAtTheirOffsets)
{
    struct Case {
        uint32_t flags;
        uint16_t noAlpha, fromIntensity;
    } cases[] = {
        {0, 0, 0},
        {kTblNoAlpha, 1, 0},
        {kTblAlphaFromIntensity, 0, 1},
        {kTblNoAlpha | kTblAlphaFromIntensity, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const std::string path = dir.at("flags" + std::to_string(c.flags) + ".kit");
        Table* file = nullptr;
        ASSERT_EQ(newTable(&file, &reg.ctx, kTblFile), 0);
        const int32_t size[2] = {1, 1};
        ASSERT_EQ(createTable(file, kTblTypeRGBA8, size, kFmtKitImage, path.c_str(), 0, nullptr), 0);
        // The flags are set after the table is created and before finishTable, which writes them
        // into the header.
        file->flags |= c.flags;
        ASSERT_EQ(finishTable(file), 0);
        ASSERT_EQ(releaseTable(file), 0);
        const std::string bytes = readFile(path);
        // Only the header is promised here, because no texel was written. The assertion covers the
        // reads at 768 and 836.
        ASSERT_GE(bytes.size(), 1024u);
        EXPECT_EQ(le16(bytes, 768), c.noAlpha);
        EXPECT_EQ(le16(bytes, 836), c.fromIntensity);

        // Read back from a header built by hand, the words set the flags.
        std::string h = header(2, 1, 1) + std::string(4, '\0');
        put16(h, 768, c.noAlpha);
        put16(h, 836, c.fromIntensity);
        Table* back = nullptr;
        ASSERT_EQ(newTable(&back, &reg.ctx, kTblFile), 0);
        ASSERT_EQ(openTable(back, kTblTypeRGBA8, nullptr, dir.file("hand.kit", h).c_str(), kKitOpenRead, nullptr), 0);
        // Each flag is tested on its own, so one word setting both flags would fail the cases
        // where they differ.
        EXPECT_EQ((back->flags & kTblNoAlpha) != 0, c.noAlpha == 1);
        EXPECT_EQ((back->flags & kTblAlphaFromIntensity) != 0, c.fromIntensity == 1);
        releaseTable(back);
    }

    Table* depth = memory(kTblTypeDepth, 1, 1, kTblLayoutDepth);
    DepthBlock* block = depth->mipInfo.depth;
    ASSERT_NE(block, nullptr);
    // Each of the 16 words gets its own value, so any two that changed places would be noticed.
    // The parts are contiguous: 772 + 16 = 788, 788 + 32 = 820, and 820 + 16 = 836, where the
    // second alpha flag begins.
    for (int i = 0; i < 4; ++i) {
        block->lead[i] = 0.5f + i;
        block->tail[i] = -8.0f - i;
    }
    for (int i = 0; i < 8; ++i)
        block->words[i] = 0x01020300u + static_cast<uint32_t>(i);
    const std::string path = dir.at("block.kit");
    writeFile(depth, kFmtKitDepth, path);
    const std::string bytes = readFile(path);
    ASSERT_EQ(bytes.size(), 1024u + 8);
    for (int i = 0; i < 4; ++i) {
        float lead, tail;
        uint32_t bits = le32(bytes, 772 + 4 * static_cast<size_t>(i));
        std::memcpy(&lead, &bits, 4);
        bits = le32(bytes, 820 + 4 * static_cast<size_t>(i));
        std::memcpy(&tail, &bits, 4);
        EXPECT_EQ(lead, 0.5f + i) << i;
        EXPECT_EQ(tail, -8.0f - i) << i;
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(le32(bytes, 788 + 4 * static_cast<size_t>(i)), 0x01020300u + static_cast<uint32_t>(i)) << i;
    releaseTable(depth);
}

TEST_F(KitFileTest, NamesAreCutAndTerminated)
{
    Table* image = memory(kTblTypeRGBA8, 1, 1, kTblLayout2D);
    const std::string longName(200, 'n');
    const std::string path = dir.at("long.kit");
    writeFile(image, kFmtKitImage, path, longName.c_str());
    const std::string bytes = readFile(path);
    // The name field is 128 bytes from offset 6. A name of 200 characters keeps 127 and the last
    // byte is the terminator.
    EXPECT_EQ(bytes.substr(6, 128), std::string(127, 'n') + '\0');
    releaseTable(image);
    std::string unterminated = header(2, 1, 1);
    // Fills the whole field and leaves no zero byte, so a reader that trusted the terminator would
    // run on into the next fields.
    for (int i = 0; i < 128; ++i)
        unterminated[6 + i] = 'x';
    unterminated += std::string(4, '\0');
    Table* file = nullptr;
    ASSERT_EQ(newTable(&file, &reg.ctx, kTblFile), 0);
    ASSERT_EQ(openTable(file, kTblTypeRGBA8, nullptr, dir.file("x.kit", unterminated).c_str(), kKitOpenRead, nullptr),
              0);
    // The last of the 128 characters gives way to the terminator, as it does when writing.
    EXPECT_EQ(std::string(file->name), std::string(127, 'x'));
    releaseTable(file);
}

TEST_F(KitFileTest, HostileHeadersAndDirectories)
{
    // Three levels from 4 by 4 need 64 + 16 + 4 = 84 bytes. This has 88, so cases that use it
    // don't fail for lack of data.
    const std::string pixels(4 * 4 * 4 + 16 + 4 + 4, '\0');
    std::string goodDir = mipDir(3, 4, 4, 4);
    // Options of "format=1" name the reader, so a file that recognition would turn down with
    // kTblUnknownFile reaches it and gets a more exact code. With no options, the format is found
    // from the file.
    struct Case {
        const char* what;
        std::string bytes;
        int32_t code;
        const char* options;
    } cases[] = {
        {"short header", header(2, 1, 1).substr(0, 600), kTblUnknownFile, nullptr},
        {"short header, forced", header(2, 1, 1).substr(0, 600), kTblReadFailed, "format=1"},
        {"bad magic", std::string(1024, 'z'), kTblNotKitFile, "format=1"},
        {"unknown file type", header(5, 1, 1), kTblUnsupported, "format=1"},
        {"no levels", header(22, 4, 4) + mipDir(0, 4, 4, 4) + pixels, kTblNotKitFile, nullptr},
        {"sixteen levels",
         [] {
             // The lambdas capture nothing, so each builds its own sound directory and then spoils
             // one field. The directory has room for 15 levels, and 16 is the first count that
             // would read past it.
             std::string d = mipDir(3, 4, 4, 4);
             put16(d, 0, 16);
             return header(22, 4, 4) + d;
         }(),
         kTblNotKitFile,
         nullptr},
        {"growing level",
         [] {
             std::string d = mipDir(3, 4, 4, 4);
             // Offset 20 is the width of level 1, changed from 2 to 8, which is wider than level
             // 0.
             put16(d, 12 + 8, 8);
             return header(22, 4, 4) + d;
         }(),
         kTblNotKitFile,
         nullptr},
        {"offset off the sum",
         [] {
             std::string d = mipDir(3, 4, 4, 4);
             // Offset 32 is where level 2 starts. It should be 64 + 16 = 80, and 1 would put it
             // inside level 0.
             put32(d, 16 + 16, 1);
             return header(22, 4, 4) + d;
         }(),
         kTblNotKitFile,
         nullptr},
        {"total too large",
         [] {
             std::string d = mipDir(3, 4, 4, 4);
             // The total must match the sum of the levels, 84. No texels follow in this case, yet
             // the code is kTblNotKitFile, so the directory is checked before texels are read.
             put32(d, 8, 0x7FFFFFFF);
             return header(22, 4, 4) + d;
         }(),
         kTblNotKitFile,
         nullptr},
        {"level 0 not the image", header(22, 8, 8) + goodDir + pixels, kTblNotKitFile, nullptr},
        {"short texels", header(2, 4, 4) + std::string(10, '\0'), kTblReadFailed, nullptr},
        {"short levels", header(22, 4, 4) + goodDir + std::string(12, '\0'), kTblReadFailed, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        int32_t status = 0;
        Table* t = load(kTblTypeRGBA8, dir.file("h" + std::to_string(n++) + ".kit", c.bytes), c.options, &status);
        EXPECT_EQ(status, c.code) << c.what;
        releaseTable(t);
    }
    // The sound directory loads.
    Table* t = load(kTblTypeRGBA8, dir.file("good.kit", header(22, 4, 4) + goodDir + pixels));
    // Uses the same header, directory and pixels unspoiled, which shows that the refusals above
    // come from the changed fields.
    EXPECT_EQ(t->mipInfo.mip->levelCount, 3);
    releaseTable(t);
}

}  // namespace
