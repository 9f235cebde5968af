// TGA, BMP and PIX files built byte by byte and read as tables, and TGA and
// PIX files written and read back.
#include <cstring>
#include <fstream>
#include <iterator>

#include "kit/tables/registry.h"
#include "kit/tables/table_fixture.h"
#include "kit/tables/table_io.h"
#include "kit/tables/table_load.h"
#include "kit/tables/table_status.h"

namespace {

// Binary mode keeps every byte as stored. A file that can't be opened yields an empty string, so
// callers check the size or content.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// Stores the low byte first, whatever the host's order: 300 becomes 0x2C, 0x01. The string must
// already reach o + 1, as indexing doesn't grow it, and bits above 16 are dropped.
void put16(std::string& b, size_t o, uint32_t v) { b[o] = char(v & 0xFF), b[o + 1] = char((v >> 8) & 0xFF); }
// The 32-bit form of the same. A negative number cast to unsigned keeps its two's complement bits:
// -2 is stored as FE FF FF FF.
void put32(std::string& b, size_t o, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[o + i] = char((v >> (8 * i)) & 0xFF);
}

// Builds just the 18 header bytes. The caller appends what they announce, in file order: the id
// text, the colour map, then the pixels. The default descriptor of 8 leaves bit 0x20 clear, so the
// first file row is the bottom one.
std::string tgaHeader(int type, int w, int h, int depth, int descriptor = 8, int idLength = 0, int mapType = 0,
                      int mapFirst = 0, int mapLength = 0, int mapBits = 0)
{
    std::string b(18, '\0');
    b[0] = char(idLength), b[1] = char(mapType), b[2] = char(type);
    // The map's first index and length are 16-bit words at 3 and 5, followed by the bits per map
    // entry at 7. Bytes 8 to 11 stay zero.
    put16(b, 3, mapFirst), put16(b, 5, mapLength), b[7] = char(mapBits);
    put16(b, 12, w), put16(b, 14, h), b[16] = char(depth), b[17] = char(descriptor);
    return b;
}

// Joins a 14-byte file header, a 40-byte info header, the palette and the pixels. Nothing is
// padded or checked here: the caller pads each row to a multiple of four bytes, and may pass sizes
// that contradict the data.
std::string bmpFile(int w, int h, int bits, int compression, const std::string& palette, uint32_t colorsUsed,
                    const std::string& pixels)
{
    std::string b(54, '\0');
    b[0] = 'B', b[1] = 'M';
    put32(b, 2, static_cast<uint32_t>(54 + palette.size() + pixels.size()));
    // The pixels start right after the palette: with two entries of four bytes that is 54 + 8 =
    // 62.
    put32(b, 10, static_cast<uint32_t>(54 + palette.size()));
    put32(b, 14, 40);
    put32(b, 18, static_cast<uint32_t>(w));
    put32(b, 22, static_cast<uint32_t>(h));
    put16(b, 26, 1);
    put16(b, 28, bits);
    put32(b, 30, static_cast<uint32_t>(compression));
    // Zero stands for the full palette of the bit depth, 2 entries at 1 bit and 256 at 8 bits.
    put32(b, 46, colorsUsed);
    return b + palette + pixels;
}

struct ImageFormatTest : ::testing::Test {
    RegistryContext reg;
    ScratchDir dir;
    // Reads a whole file into a new memory table. With a status pointer the result code is handed
    // to the caller, otherwise any code but 0 fails the test. The table is returned after a failed
    // load too, so the caller releases it in both cases.
    Table* load(int type, const std::string& path, const char* options = nullptr, int32_t* status = nullptr)
    {
        Table* t = nullptr;
        EXPECT_EQ(newTable(&t, &reg.ctx, kTblMemory), 0);
        int32_t s = createTableFromFile(t, type, "t", nullptr, path.c_str(), options);
        if (status)
            *status = s;
        else
            EXPECT_EQ(s, 0) << path;
        return t;
    }
    // Opens the file as a file table, whose rows are then fetched through readRow. The checks are
    // EXPECT because ASSERT can't be used in a function that returns a value.
    Table* open(int type, const std::string& path)
    {
        Table* t = nullptr;
        EXPECT_EQ(newTable(&t, &reg.ctx, kTblFile), 0);
        EXPECT_EQ(openTable(t, type, nullptr, path.c_str(), kKitOpenRead, nullptr), 0);
        return t;
    }
    // Valid for four-byte texels only. In a table 3 wide, texel (2, 1) starts at byte 4 * (3 * 1 +
    // 2) = 20.
    static const uint8_t* texel(const Table* t, int x, int y) { return t->texels + 4 * (t->sizes[0] * y + x); }
};

TEST_F(ImageFormatTest, TgaTrueColourRowsAndName)
{
    // 2 by 2, 24 bits, origin at the bottom: the file's first row is the table's last.
    std::string b = tgaHeader(2, 2, 2, 24, 0, 4) + "wall";
    b += std::string("\x03\x02\x01"
                     "\x06\x05\x04",
                     6);  // file row 0
    b += std::string("\x09\x08\x07"
                     "\x0c\x0b\x0a",
                     6);  // file row 1
    const std::string path = dir.file("a.tga", b);
    Table* t = load(kTblTypeRGBA8, path);
    // Table row 0 is file row 1. Its first pixel is stored blue, green, red as 09 08 07, so it
    // reads as 07 08 09, and the alpha a 24-bit pixel lacks becomes 255.
    EXPECT_EQ(std::memcmp(texel(t, 0, 0), "\x07\x08\x09\xff", 4), 0);
    EXPECT_EQ(std::memcmp(texel(t, 1, 1), "\x04\x05\x06\xff", 4), 0);
    EXPECT_TRUE(t->flags & kTblNoAlpha);
    releaseTable(t);
    // The name comes from the four id bytes after the header. It is checked on an opened file
    // because load passes a name of its own.
    Table* f = open(kTblTypeRGBA8, path);
    EXPECT_STREQ(f->name, "wall");
    releaseTable(f);
    // Origin at the top: rows load upright.
    b[17] = char(0x20);
    // The same pixels with bit 0x20 set: file row 0 is now table row 0, so 03 02 01 shows up at
    // (0, 0). The id text still has to be skipped to reach them.
    t = load(kTblTypeRGBA8, dir.file("top.tga", b));
    EXPECT_EQ(std::memcmp(texel(t, 0, 0), "\x01\x02\x03\xff", 4), 0);
    releaseTable(t);
}

TEST_F(ImageFormatTest, TgaSixteenBitAndGrey)
{
    std::string b = tgaHeader(2, 2, 1, 16);
    // The word is 0x7C00, low byte first: five bits each for red, green and blue from bit 14 down.
    // A full field of 31 widens to 255. The explicit length is needed because the literal begins
    // with a zero byte.
    b += std::string("\x00\x7c", 2);  // red all set
    b += std::string("\xe0\x03", 2);  // green all set: hi 3, lo 0xe0
    Table* t = load(kTblTypeRGBA8, dir.file("s.tga", b));
    EXPECT_EQ(std::memcmp(texel(t, 0, 0), "\xff\x00\x00\xff", 4), 0);
    EXPECT_EQ(std::memcmp(texel(t, 1, 0), "\x00\xff\x00\xff", 4), 0);
    releaseTable(t);
    std::string g = tgaHeader(3, 2, 1, 8) + std::string("\x10\x80", 2);
    // Loaded as RGB8, each grey value is repeated three times with no alpha byte, so the texels
    // are compared directly and not through texel, which steps by four.
    t = load(kTblTypeRGB8, dir.file("g.tga", g));
    EXPECT_EQ(std::memcmp(t->texels, "\x10\x10\x10\x80\x80\x80", 6), 0);
    releaseTable(t);
}

// Only 32-bit pixels carry alpha: the no-alpha flag follows the pixel
// depth, not the values read (an all-opaque 32-bit file keeps its alpha).
TEST_F(ImageFormatTest, TgaNoAlphaFlagFollowsThePixelDepth)
{
    struct Case {
        int type, depth;
        std::string pixel;
        bool noAlpha;
    } cases[] = {
        {2, 24, std::string("\x01\x02\x03", 3), true},
        {2, 32, std::string("\x01\x02\x03\xff", 4), false},
        {2, 16, std::string("\x00\x7c", 2), true},
        {3, 8, std::string("\x10", 1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        const std::string path =
            dir.file("d" + std::to_string(c.depth) + ".tga", tgaHeader(c.type, 1, 1, c.depth) + c.pixel);
        // The flag is examined right after opening, before any row has been read.
        Table* f = open(kTblTypeRGBA8, path);
        EXPECT_EQ((f->flags & kTblNoAlpha) != 0, c.noAlpha);
        releaseTable(f);
    }
}

// Rows are read in blocks of ten counted from the file's first row: table
// row 0 of a bottom-up file of 100 rows is file row 99, whose block is file
// rows 90 to 99. Changing the file after that read shows which rows came
// from the block and which are read anew.
TEST_F(ImageFormatTest, TgaRowsAreReadInBlocksOfTenFileRows)
{
    const int rows = 100;
    // Two pixels of three bytes make each file row 6 bytes. Descriptor 0 puts the first file row
    // at the bottom, so table row y is file row 99 - y.
    std::string b = tgaHeader(2, 2, rows, 24, 0);
    for (int r = 0; r < rows; ++r)
        b += std::string(6, char(r));  // file row r: every byte r
    const std::string path = dir.file("tall.tga", b);
    Table* f = open(kTblTypeRGBA8, path);
    int32_t xy[2] = {0, 0}, done = 0;
    uint8_t row[8];
    ASSERT_EQ(f->readRow(f, xy, 2, &done, row), 0);
    // All bytes of a file row are equal, so the red byte alone tells which file row was delivered,
    // whatever the channel order.
    EXPECT_EQ(row[0], 99);

    // Every file row now reads 200.
    {
        // Opening for both input and output keeps the existing file instead of truncating it. The
        // inner scope closes the stream, so the new bytes are written out before the table reads
        // again.
        std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
        // Skips the 18-byte header, which must stay valid for the table that is still open.
        out.seekp(18);
        const std::string changed(static_cast<size_t>(6 * rows), char(200));
        out.write(changed.data(), static_cast<std::streamsize>(changed.size()));
    }
    // The order matters: rows 0, 9 and 5 are asked for while the first block is still held, and
    // only then does row 10 call for file rows 80 to 89.
    struct Case {
        int tableRow;
        uint8_t red;
    } cases[] = {
        {0, 99},  // file row 99, in the block
        {9, 90},  // file row 90, the block's first
        {5, 94},
        {10, 200},  // file row 89: a new block is read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tableRow);
        xy[0] = 0, xy[1] = c.tableRow;
        ASSERT_EQ(f->readRow(f, xy, 2, &done, row), 0);
        EXPECT_EQ(row[0], c.red);
        // Byte 4 is the red of the second texel, so the whole row is shown to come from the same
        // source.
        EXPECT_EQ(row[4], c.red);
    }
    releaseTable(f);
}

TEST_F(ImageFormatTest, TgaColourMaps)
{
    // Entries are stored blue, green, red, alpha. Explicit lengths keep the zero bytes inside the
    // literals.
    const std::string map = std::string("\x00\x00\xff\xff", 4) + std::string("\x00\xff\x00\xff", 4) +
                            std::string("\xff\x00\x00\x80", 4);  // red, green, blue with alpha 128
    // First index 0: the values are entry numbers.
    std::string b = tgaHeader(1, 3, 1, 8, 8, 0, 1, 0, 3, 32) + map + std::string("\x02\x00\x01", 3);
    // The pixels 2, 0, 1 pick blue, red and green in turn. Blue carries alpha 0x80, which must
    // arrive unchanged.
    Table* t = load(kTblTypeRGBA8, dir.file("m0.tga", b));
    EXPECT_EQ(std::memcmp(texel(t, 0, 0), "\x00\x00\xff\x80", 4), 0);
    EXPECT_EQ(std::memcmp(texel(t, 1, 0), "\xff\x00\x00\xff", 4), 0);
    EXPECT_FALSE(t->flags & kTblNoAlpha);  // an entry with alpha below 255
    releaseTable(t);
    // First index 5: value 5 is the first entry; 4 and 8 are outside the map.
    std::string c = tgaHeader(1, 2, 1, 8, 8, 0, 1, 5, 3, 32) + map + std::string("\x05\x07", 2);
    // The first index is subtracted from each pixel: 5 - 5 = 0 gives red and 7 - 5 = 2 gives blue.
    // With three entries, 5 to 7 are the valid values.
    t = load(kTblTypeRGBA8, dir.file("m5.tga", c));
    EXPECT_EQ(std::memcmp(texel(t, 0, 0), "\xff\x00\x00\xff", 4), 0);
    EXPECT_EQ(std::memcmp(texel(t, 1, 0), "\x00\x00\xff\x80", 4), 0);
    releaseTable(t);
    // These are the nearest values outside the map on each side: 4 is one below the first index,
    // and 8 is 5 + 3, one past the last entry.
    for (char bad : {'\x04', '\x08'}) {
        std::string d = c;
        // Only the second pixel is replaced. The first stays a valid 5, so the load must check
        // each index and not just the first.
        d[d.size() - 1] = bad;
        int32_t status = 0;
        t = load(kTblTypeRGBA8, dir.file("mb.tga", d), nullptr, &status);
        EXPECT_EQ(status, kTblBadFormat) << int(bad);
        releaseTable(t);
    }
}

TEST_F(ImageFormatTest, TgaRunLengthPacketsMayCrossRowsButNotTheImage)
{
    // 3 by 2: a repeat packet of 4 (crossing into the second file row), then a raw packet of 2.
    std::string b = tgaHeader(10, 3, 2, 24);
    // The high bit of 0x83 marks a repeat and the low seven bits hold the count less one: 3 + 1 =
    // 4 pixels from one stored colour.
    b += std::string("\x83\x01\x02\x03", 4);
    // The high bit is clear, so 0x01 announces 1 + 1 = 2 pixels stored in full. Together 4 + 2
    // fill the six pixels of the image.
    b += std::string("\x01\x04\x05\x06\x07\x08\x09", 7);
    Table* t = load(kTblTypeRGBA8, dir.file("r.tga", b));
    // File row 0 is table row 1.
    EXPECT_EQ(std::memcmp(texel(t, 2, 1), "\x03\x02\x01\xff", 4), 0);
    // File row 1 is table row 0, so this texel is the repeat packet's fourth pixel, the one past
    // the row end.
    EXPECT_EQ(std::memcmp(texel(t, 0, 0), "\x03\x02\x01\xff", 4), 0);
    EXPECT_EQ(std::memcmp(texel(t, 2, 0), "\x09\x08\x07\xff", 4), 0);
    releaseTable(t);
    // The count is 6 + 1 = 7. Crossing a row is allowed, but running past the last pixel is
    // reported as a failed read.
    std::string over = tgaHeader(10, 3, 2, 24) + std::string("\x86\x01\x02\x03", 4);  // 7 pixels into 6
    int32_t status = 0;
    t = load(kTblTypeRGBA8, dir.file("o.tga", over), nullptr, &status);
    EXPECT_EQ(status, kTblReadFailed);
    releaseTable(t);
}

TEST_F(ImageFormatTest, TgaHostileHeaders)
{
    // The bad types, sizes and depths have no pixel data behind them, yet must give kTblBadFormat
    // and not kTblReadFailed, so the header is judged before pixels are read. The 65535 by 65535
    // case needs about 17 GB, more than 32 bits can count. The case with 5 bytes has a sound
    // header but needs 2 * 2 * 3 = 12.
    struct Case {
        std::string bytes;
        int32_t code;
    } cases[] = {
        {tgaHeader(2, 2, 2, 24).substr(0, 10), kTblReadFailed},
        {tgaHeader(7, 2, 2, 24), kTblBadFormat},
        {tgaHeader(2, 0, 2, 24), kTblBadFormat},
        {tgaHeader(2, 2, 0, 24), kTblBadFormat},
        {tgaHeader(2, 2, 2, 12), kTblBadFormat},
        {tgaHeader(1, 2, 2, 8, 8, 0, 0), kTblBadFormat},  // colour-mapped without a map
        {tgaHeader(2, 2, 2, 24) + std::string(5, '\0'), kTblReadFailed},
        {tgaHeader(2, 65535, 65535, 32), kTblBadFormat},
    };
    int n = 0;
    for (const Case& c : cases) {
        int32_t status = 0;
        Table* t = load(kTblTypeRGBA8, dir.file("h" + std::to_string(n) + ".tga", c.bytes), nullptr, &status);
        EXPECT_EQ(status, c.code) << n;
        ++n;
        releaseTable(t);
    }
}

// Adds a 300 by 3 source image whose rows stress the run-length writer in different ways. TearDown
// releases it while the inherited registry and directory are still alive.
struct TgaWriteTest : ImageFormatTest {
    Table* image = nullptr;
    void SetUp() override
    {
        ASSERT_EQ(newTable(&image, &reg.ctx, kTblMemory), 0);
        // A width of 300 is above the 128 pixels one packet can hold, so even the single-colour
        // row needs several: 128 + 128 + 44 would do.
        const int32_t sizes[2] = {300, 3};
        ASSERT_EQ(createTable(image, kTblTypeRGBA8, sizes, kTblLayout2D, nullptr, 0, nullptr), 0);
        // Row 0 one colour; row 1 alternating; row 2 blocks of three.
        for (int x = 0; x < 300; ++x) {
            std::memcpy(image->texels + 4 * x, "\x11\x22\x33\x44", 4);
            // Row 1 starts 300 texels in. Its red flips between 0 and 1, so no two neighbours are
            // equal and repeats never help.
            uint8_t* p = image->texels + 4 * (300 + x);
            p[0] = static_cast<uint8_t>(x & 1), p[1] = 2, p[2] = 3, p[3] = 255;
            // Row 2 holds runs of exactly three: x / 3 gives 0, 0, 0, 1, 1, 1 and so on up to 99.
            // Alpha 9 shows that alpha is stored too.
            uint8_t* q = image->texels + 4 * (600 + x);
            q[0] = static_cast<uint8_t>(x / 3), q[1] = q[2] = 0, q[3] = 9;
        }
    }
    void TearDown() override { releaseTable(image); }
    // Copies the image into a new TGA file made with the given options and returns its path. The
    // file table is released first, with its status checked, so callers read a finished file.
    std::string write(const char* options, const std::string& name)
    {
        Table* file = nullptr;
        EXPECT_EQ(newTable(&file, &reg.ctx, kTblFile), 0);
        const int32_t sizes[2] = {300, 3};
        const std::string path = dir.at(name);
        EXPECT_EQ(createTable(file, kTblTypeRGBA8, sizes, kFmtTga, path.c_str(), 0, options), 0);
        EXPECT_EQ(copyTable(image, file, nullptr), 0);
        EXPECT_EQ(releaseTable(file), 0);
        return path;
    }
};

TEST_F(TgaWriteTest, PlainFilesAreThirtyTwoBitAndReadBack)
{
    const std::string path = write(nullptr, "plain.tga");
    const std::string b = readFile(path);
    // 18 + 3600 = 3618 bytes. This is an ASSERT because the checks below index into the string.
    ASSERT_EQ(b.size(), 18u + 300 * 3 * 4);
    EXPECT_EQ(b[2], 2);
    EXPECT_EQ(b[16], 32);
    // The low four bits count the alpha bits, 8 here, and bit 0x20 is clear for an origin at the
    // bottom.
    EXPECT_EQ(b[17], 8);
    // The file's first row is the table's last: blue, green, red, alpha.
    EXPECT_EQ(b.substr(18, 4), std::string("\x00\x00\x00\x09", 4));
    Table* t = load(kTblTypeRGBA8, path);
    EXPECT_EQ(std::memcmp(t->texels, image->texels, 300 * 3 * 4), 0);
    releaseTable(t);
    // The option drops alpha from the file although the table is RGBA8, leaving 18 + 2700 = 2718
    // bytes.
    const std::string deep = write("pixeldepth=24", "p24.tga");
    const std::string c = readFile(deep);
    ASSERT_EQ(c.size(), 18u + 300 * 3 * 3);  // the pixels follow the header's depth
    EXPECT_EQ(c[16], 24);
    // With no alpha stored, the alpha bit count must be 0.
    EXPECT_EQ(c[17] & 15, 0);
}

TEST_F(TgaWriteTest, RunLengthPacketsStayWithinRows)
{
    const std::string path = write("compress=1", "rle.tga");
    const std::string b = readFile(path);
    ASSERT_EQ(b[2], 10);
    // Walks the packets from the end of the header without decoding colours, tracking how many
    // pixels the current row still lacks.
    size_t at = 18;
    int pixels = 0, rowLeft = 300, packets = 0;
    while (at < b.size()) {
        // The cast stops a head byte of 0x80 or more from turning negative where char is signed.
        const uint8_t head = static_cast<uint8_t>(b[at++]);
        const int n = (head & 0x7F) + 1;
        ASSERT_LE(n, 128);
        ASSERT_LE(n, rowLeft) << "packet " << packets << " crosses a row";
        // A repeat packet stores one four-byte texel whatever its count, while a raw packet stores
        // all n of them.
        at += (head & 0x80) ? 4 : 4 * static_cast<size_t>(n);
        pixels += n, rowLeft -= n, ++packets;
        if (rowLeft == 0)
            rowLeft = 300;
    }
    // Landing exactly on the end means the last packet is complete and nothing trails it.
    EXPECT_EQ(at, b.size());
    EXPECT_EQ(pixels, 900);
    Table* t = load(kTblTypeRGBA8, path);
    EXPECT_EQ(std::memcmp(t->texels, image->texels, 300 * 3 * 4), 0);
    releaseTable(t);
}

TEST_F(ImageFormatTest, BmpRowsPaddingAndPalettes)
{
    // 24 bits, 3 wide: rows of 12 bytes; texel (0, 0) is the first pixel of the file's last row.
    std::string rows = std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\0\0\0", 12) +
                       std::string("\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\0\0\0", 12);
    Table* t = load(kTblTypeRGBA8, dir.file("a.bmp", bmpFile(3, 2, 24, 0, "", 0, rows)));
    // Table row 0 is the file's second row, whose first pixel 0a 0b 0c is blue, green, red. The
    // three pad bytes that end each row must be skipped to reach it.
    EXPECT_EQ(std::memcmp(texel(t, 0, 0), "\x0c\x0b\x0a\xff", 4), 0);
    EXPECT_EQ(std::memcmp(texel(t, 2, 1), "\x09\x08\x07\xff", 4), 0);
    releaseTable(t);
    // Top-down: the height's sign.
    t = load(kTblTypeRGBA8, dir.file("td.bmp", bmpFile(3, -2, 24, 0, "", 0, rows)));
    // A height of -2 means two rows stored from the top, so file row 0 is table row 0.
    EXPECT_EQ(std::memcmp(texel(t, 0, 0), "\x03\x02\x01\xff", 4), 0);
    releaseTable(t);
    // 8 bits with two colours used: index 2 reads the zeroed rest of the palette.
    const std::string palette = std::string("\x00\x00\xff\x00", 4) + std::string("\xff\x00\x00\x00", 4);
    // Palette entries are blue, green, red and an unused byte: entry 0 is red, entry 1 is blue.
    // The indices are 1, 0, 2 and the fourth byte is padding. Alpha comes out as 255 although the
    // palette's fourth byte is 0.
    t = load(kTblTypeRGBA8, dir.file("p.bmp", bmpFile(3, 1, 8, 0, palette, 2, std::string("\x01\x00\x02\x00", 4))));
    EXPECT_EQ(std::memcmp(texel(t, 0, 0), "\x00\x00\xff\xff", 4), 0);
    EXPECT_EQ(std::memcmp(texel(t, 1, 0), "\xff\x00\x00\xff", 4), 0);
    EXPECT_EQ(std::memcmp(texel(t, 2, 0), "\x00\x00\x00\xff", 4), 0);
    releaseTable(t);
    // 1 and 4 bits, most significant bits first.
    const std::string two = std::string("\x00\x00\x00\x00", 4) + std::string("\xff\xff\xff\x00", 4);
    // 0xA0 is 1010 0000, so x 0 to 2 read 1, 0, 1. Ten pixels take two bytes, padded to four. Zero
    // colours used means both entries are present.
    t = load(kTblTypeRGB8, dir.file("b1.bmp", bmpFile(10, 1, 1, 0, two, 0, std::string("\xa0\x40\0\0", 4))));
    EXPECT_EQ(t->texels[0], 255);
    EXPECT_EQ(t->texels[3], 0);
    EXPECT_EQ(t->texels[6], 255);
    EXPECT_EQ(t->texels[27], 255);  // x 9: bit 6 of the second byte
    releaseTable(t);
}

TEST_F(ImageFormatTest, BmpRunLengthCodes)
{
    std::string palette;
    // Blue and green of entry i equal i, so byte 2 of a loaded texel gives the palette index
    // directly. Red differs, which would expose swapped channels.
    for (int i = 0; i < 16; ++i)
        palette += std::string(1, char(i)) + std::string(1, char(i)) + std::string(1, char(i * 10)) + '\0';
    // RLE8, 4 by 2: row 0 a run of 4 then end of line; row 1 a literal of 3 ended early.
    const std::string rle8 = std::string("\x04\x05\x00\x00"
                                         "\x00\x03\x01\x02\x03\x00"
                                         "\x00\x00"
                                         "\x00\x01",
                                         14);
    // The stream reads: 04 05 is four pixels of index 5, 00 00 ends the line, 00 03 announces
    // three literal indices padded to an even length, 00 00 ends that line early, and 00 01 ends
    // the bitmap.
    Table* t = load(kTblTypeRGBA8, dir.file("r8.bmp", bmpFile(4, 2, 8, 1, palette, 16, rle8)));
    EXPECT_EQ(texel(t, 0, 1)[2], 5);  // file row 0 is table row 1
    EXPECT_EQ(texel(t, 2, 0)[2], 3);
    EXPECT_EQ(texel(t, 3, 0)[2], 0);  // the end of line filled it with index 0
    releaseTable(t);
    // RLE4: nibbles alternate.
    const std::string rle4 = std::string("\x04\x12\x00\x00", 4);
    // In 04 12 the count is in pixels, and the two nibbles take turns: 1, 2, 1, 2.
    t = load(kTblTypeRGBA8, dir.file("r4.bmp", bmpFile(4, 1, 4, 2, palette, 16, rle4)));
    EXPECT_EQ(texel(t, 0, 0)[2], 1);
    EXPECT_EQ(texel(t, 1, 0)[2], 2);
    EXPECT_EQ(texel(t, 2, 0)[2], 1);
    releaseTable(t);
    // Codes inside 4 by 2 images. The fourth case is a literal of 7 in a row of 4, complete with
    // its pad byte, so its length is what gets refused. The last breaks off after a count with no
    // value behind it.
    struct Case {
        std::string pixels;
        int32_t code;
    } cases[] = {
        {std::string("\x00\x02\x01\x01", 4), kTblUnsupported},  // delta
        {std::string("\x02\x05\x00\x01", 4), kTblNotKitFile},   // end of bitmap inside a row
        {std::string("\x09\x05", 2), kTblNotKitFile},           // a run longer than the row
        {std::string("\x00\x07\x01\x02\x03\x04\x05\x06\x07\x00", 10), kTblNotKitFile},
        {std::string("\x04", 1), kTblReadFailed},
    };
    int n = 0;
    for (const Case& c : cases) {
        int32_t status = 0;
        t = load(kTblTypeRGBA8,
                 dir.file("c" + std::to_string(n) + ".bmp", bmpFile(4, 2, 8, 1, palette, 16, c.pixels)),
                 nullptr,
                 &status);
        EXPECT_EQ(status, c.code) << n;
        ++n;
        releaseTable(t);
    }
    // Rows asked out of order.
    Table* f = open(kTblTypeRGBA8, dir.file("o.bmp", bmpFile(4, 2, 8, 1, palette, 16, rle8)));
    uint8_t row[16];
    int32_t xy[2] = {0, 0}, done = 0;
    // Table row 0 is the second row in the file. Run lengths give no fixed row positions, so
    // asking for it before the file's first row is refused.
    EXPECT_EQ(f->readRow(f, xy, 4, &done, row), kTblBmpOrder);
    releaseTable(f);
}

TEST_F(ImageFormatTest, BmpHostileHeaders)
{
    // Width must be positive, while only a zero height is refused, since a negative one means
    // top-down. 100000 by 100000 at 24 bits would need some 30 GB. Nine bytes fall short of two
    // rows of 6 padded to 8. In the last case zero colours used asks for 256 entries, 1024 bytes,
    // and only 44 follow the headers.
    struct Case {
        std::string bytes;
        int32_t code;
    } cases[] = {
        {bmpFile(2, 2, 24, 0, "", 0, "").substr(0, 30), kTblReadFailed},
        {bmpFile(2, 2, 16, 0, "", 0, std::string(8, '\0')), kTblNotKitFile},
        {bmpFile(2, 2, 32, 0, "", 0, std::string(16, '\0')), kTblNotKitFile},
        {bmpFile(2, 2, 24, 3, "", 0, std::string(16, '\0')), kTblNotKitFile},
        {bmpFile(2, 2, 24, 1, "", 0, std::string(16, '\0')), kTblNotKitFile},
        {bmpFile(0, 2, 24, 0, "", 0, ""), kTblBadFormat},
        {bmpFile(-4, 2, 24, 0, "", 0, ""), kTblBadFormat},
        {bmpFile(2, 0, 24, 0, "", 0, ""), kTblBadFormat},
        {bmpFile(100000, 100000, 24, 0, "", 0, ""), kTblBadFormat},
        {bmpFile(2, 2, 24, 0, "", 0, std::string(9, '\0')), kTblReadFailed},
        {bmpFile(2, 1, 8, 0, std::string(40, '\0'), 0, std::string(4, '\0')), kTblReadFailed},  // 256 entries short
    };
    int n = 0;
    for (const Case& c : cases) {
        int32_t status = 0;
        Table* t = load(kTblTypeRGBA8, dir.file("h" + std::to_string(n) + ".bmp", c.bytes), nullptr, &status);
        EXPECT_EQ(status, c.code) << n;
        ++n;
        releaseTable(t);
    }
}

TEST_F(ImageFormatTest, PixFilesNeedTheirResolution)
{
    Table* image = nullptr;
    ASSERT_EQ(newTable(&image, &reg.ctx, kTblMemory), 0);
    const int32_t sizes[2] = {2, 2};
    ASSERT_EQ(createTable(image, kTblTypeRGBA8, sizes, kTblLayout2D, nullptr, 0, nullptr), 0);
    for (int i = 0; i < 16; ++i)
        image->texels[i] = static_cast<uint8_t>(i * 3);
    Table* file = nullptr;
    ASSERT_EQ(newTable(&file, &reg.ctx, kTblFile), 0);
    const std::string path = dir.at("a.pix");
    ASSERT_EQ(createTable(file, kTblTypeRGBA8, sizes, kFmtPix, path.c_str(), 0, nullptr), 0);
    ASSERT_EQ(copyTable(image, file, nullptr), 0);
    releaseTable(file);
    // The file is the 16 texel bytes alone, in table order, with no header.
    EXPECT_EQ(readFile(path), std::string(reinterpret_cast<char*>(image->texels), 16));
    // Nothing in the bytes tells format or size, so both must come from the options.
    Table* t = load(kTblTypeRGBA8, path, "format=12 resolution=2,2");
    EXPECT_EQ(std::memcmp(t->texels, image->texels, 16), 0);
    releaseTable(t);
    int32_t status = 0;
    t = load(kTblTypeRGBA8, path, "format=12", &status);
    // Sixteen bytes could be 2 by 2 or 4 by 1, so a missing resolution is an error and no size is
    // assumed.
    EXPECT_EQ(status, kTblBadValue);
    releaseTable(t);
    releaseTable(image);
}

}  // namespace
