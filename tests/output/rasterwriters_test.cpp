// The raster file writers on test patterns: the byte facts of each
// format, then every format, depth and option judged by independent
// readers (Pillow, tiffinfo and tiffdump, ImageMagick's identify,
// Ghostscript), and interlaced TGA by a parse of its own.
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>

#include "output/imagefiles.h"
#include "output/rasterwriters.h"
#include "shell/filewrite.h"
#include "shell/hostfixture.h"

namespace {

// Writes generated pictures through the raster file writers and checks the files. A Pattern
// supplies both the raw pixel value a writer asks for and the colour a reader should then show;
// image wraps it as an ExportImage, and write opens the output, runs the writer picked by writerOf
// and closes it again. The bytes are then read back and compared at known offsets, or the file
// goes to external programs whose output is parsed. Those programs must be installed for their
// tests to pass. The last test makes file writes fail on purpose and looks at what remains on
// disk.
enum Format { bmp = 1, pcx = 2, eps = 3, tga = 4, tif = 5 };

// A picture of the test patterns at one file depth.
struct Pattern {
    int width, height, depth;
    bool grey = false;
    // image passes pointers to these tables and to the Pattern itself, so a Pattern has to outlive
    // the ExportImage made from it.
    unsigned char red[256], green[256], blue[256];
    // At depth 1 only entry 1 is white. The colour table gives each channel its own course so that
    // swapped channels show up: entry 100 is red 100, green 155 and blue 44.
    Pattern(int w, int h, int d, bool g = false) : width(w), height(h), depth(d), grey(g)
    {
        for (int i = 0; i < 256; ++i) {
            if (d == 1) {
                red[i] = green[i] = blue[i] = i == 1 ? 255 : 0;
            } else if (g) {
                red[i] = green[i] = blue[i] = static_cast<unsigned char>(i);
            } else {
                red[i] = static_cast<unsigned char>(i);
                green[i] = static_cast<unsigned char>(255 - i);
                // The product wraps at 256, so from entry 86 on blue starts again: 258 becomes 2.
                blue[i] = static_cast<unsigned char>(i * 3);
            }
        }
    }
    // The value the driver's reader gives for (x, row).
    std::uint32_t value(int x, int y) const
    {
        // At 16 bits each channel keeps its upper five bits, red in bits 10 to 14, and bit 15
        // stays clear: a red of 200 becomes 25. Depths 24 and 32 share one layout, so a 24-bit
        // writer also receives alpha in the top byte and has to ignore it.
        switch (depth) {
        case 1: return patternBit(x, y);
        case 8: return patternGrey(x, y);
        case 16: return (patternRed(x, y) >> 3) << 10 | (patternGreen(x, y) >> 3) << 5 | patternBlue(x, y) >> 3;
        default: return alpha(x, y) << 24 | patternRed(x, y) << 16 | patternGreen(x, y) << 8 | patternBlue(x, y);
        }
    }
    // A checkerboard of 4 by 4 squares: 0 at (0,0), 255 at (4,0). Fully transparent pixels still
    // carry colour, which the readers must give back unchanged.
    static std::uint32_t alpha(int x, int y) { return (x / 4 + y / 4) % 2 ? 255 : 0; }
    // What a reader shows: red, green, blue, alpha.
    std::array<unsigned, 4> shown(int x, int y) const
    {
        std::uint32_t v = value(x, y);
        switch (depth) {
        case 1: return {v * 255, v * 255, v * 255, 255};
        case 8: return {red[v], green[v], blue[v], 255};
        case 16: return {(v >> 10 & 31) * 255 / 31, (v >> 5 & 31) * 255 / 31, (v & 31) * 255 / 31, 255};
        case 24: return {v >> 16 & 255, v >> 8 & 255, v & 255, 255};
        default: return {v >> 16 & 255, v >> 8 & 255, v & 255, v >> 24};
        }
    }
    // The values are matched to the fields by position, so their order matters. Orientation means
    // top-down rows for TGA and landscape for EPS. The lambda captures nothing, since the pixel
    // callback gets the Pattern back through its first argument, the source set to this.
    ExportImage image(int compression = 0, int orientation = 0, int interlace = 0, int psSize = 0) const
    {
        return ExportImage{width,
                           height,
                           depth,
                           grey ? 1 : 0,
                           compression,
                           orientation,
                           interlace,
                           psSize,
                           red,
                           green,
                           blue,
                           [](const void* s, int x, int y) { return static_cast<const Pattern*>(s)->value(x, y); },
                           this,
                           "pattern"};
    }
};

using Writer = void (*)(ExportOutput*, const ExportImage&);
// Any value not listed, not just tif, ends up at the TIFF writer.
Writer writerOf(Format f)
{
    switch (f) {
    case bmp: return exportWriteBmp;
    case pcx: return exportWritePcx;
    case eps: return exportWriteEps;
    case tga: return exportWriteTga;
    default: return exportWriteTiff;
    }
}

class RasterWriters : public HostFixture {
protected:
    // The finished file stands under its path only after the close, so the bytes must not be read
    // earlier. Writing the same name again replaces the file. Failures are recorded without ending
    // the test, and the path is returned either way.
    std::string write(Format f, const ExportImage& image, const std::string& name)
    {
        std::string path = dir.file(name);
        ExportOutput out{};
        std::string error;
        EXPECT_TRUE(exportOutputOpen(&out, path, &error)) << error;
        writerOf(f)(&out, image);
        EXPECT_TRUE(exportOutputClose(&out, 0, &error)) << error;
        return path;
    }
};

// The top byte is made unsigned before the shift because 0x80 << 24 does not fit an int. There is
// no bounds check, so callers first make sure that the file is long enough.
std::uint32_t le32(const std::vector<unsigned char>& b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}
unsigned le16(const std::vector<unsigned char>& b, std::size_t at) { return b[at] | b[at + 1] << 8; }

TEST_F(RasterWriters, BmpSizesOffsetsAndPadding)
{
    Pattern big(640, 480, 8);
    std::vector<unsigned char> b = readBytes(write(bmp, big.image(), "big.bmp"));
    // 54 header bytes, 256 palette entries of 4 bytes and 640 * 480 index bytes: 54 + 1024 +
    // 307200 = 308278. The pixels therefore start at 1078.
    EXPECT_EQ(b.size(), 308278u);
    EXPECT_EQ(le32(b, 2), 308278u);
    EXPECT_EQ(le32(b, 10), 1078u);
    EXPECT_EQ(le32(b, 34), 640u * 480u);
    EXPECT_EQ(le16(b, 28), 8u);
    EXPECT_EQ(le32(b, 38), 2048u);  // pixels per metre, both ways
    EXPECT_EQ(le32(b, 42), 2048u);
    // Palette entries are four bytes, stored blue, green, red and one filler; entry 200 starts at
    // 54 + 800 = 854.
    for (int i : {0, 1, 200, 255}) {
        EXPECT_EQ(b[54 + 4 * i], big.blue[i]) << i;
        EXPECT_EQ(b[55 + 4 * i], big.green[i]) << i;
        EXPECT_EQ(b[56 + 4 * i], big.red[i]) << i;
    }
    // Rows of 640 index bytes, the bottom line first.
    for (int row : {0, 1, 479})
        for (int x : {0, 1, 639})
            EXPECT_EQ(b[1078 + 640 * row + x], patternGrey(x, 479 - row)) << row << ", " << x;

    // Three one-bit pixels need a single byte, the smallest row that still has to be padded to
    // four.
    Pattern narrow(3, 2, 1);
    b = readBytes(write(bmp, narrow.image(), "narrow.bmp"));
    // Two colours, rows of one data byte and three of padding, bottom first.
    ASSERT_EQ(b.size(), 54u + 8 + 2 * 4);
    for (int row = 0; row < 2; ++row) {
        int y = 1 - row;
        // The leftmost pixel takes the highest bit: pixels 1, 0, 1 give 0xA0. The five unused low
        // bits must be zero.
        unsigned expected = patternBit(0, y) << 7 | patternBit(1, y) << 6 | patternBit(2, y) << 5;
        EXPECT_EQ(b[62 + 4 * row], expected);
        EXPECT_EQ(b[63 + 4 * row] | b[64 + 4 * row] | b[65 + 4 * row], 0);
    }
}

TEST_F(RasterWriters, PcxRunsStopAt63AndMarkHighBytes)
{
    struct Source {
        std::vector<unsigned char> line;
    };
    // Encodes one row of given bytes and returns just the coded data, without the 128 header bytes
    // and the palette at the end. Source and pixel are replaced together, because the pattern's
    // own callback would read the vector as a Pattern.
    auto pcxOf = [&](const std::vector<unsigned char>& line) {
        Pattern p(static_cast<int>(line.size()), 1, 8);
        ExportImage im = p.image();
        im.source = &line;
        im.pixel = [](const void* s, int x, int) -> std::uint32_t {
            return (*static_cast<const std::vector<unsigned char>*>(s))[static_cast<std::size_t>(x)];
        };
        std::vector<unsigned char> b = readBytes(write(pcx, im, "line.pcx"));
        // The bytes per line equal the pixel count even when it is odd, as with the line of 3.
        EXPECT_EQ(le16(b, 66), line.size());
        // The image ends where the palette mark stands, 769 bytes from the end.
        return std::vector<unsigned char>(b.begin() + 128, b.end() - 769);
    };
    // A count byte is 0xC0 plus the run length, which leaves six bits for it. 100 equal pixels
    // split into 63 (0xFF) and 37 (0xE5).
    EXPECT_EQ(pcxOf(std::vector<unsigned char>(100, 7)), (std::vector<unsigned char>{0xFF, 7, 0xE5, 7}));
    // A lone 0xC5 would read as a count, so it is written as a run of one, 0xC1 0xC5. 1 and 2 are
    // below 0xC0 and stand as they are.
    EXPECT_EQ(pcxOf({1, 0xC5, 2}), (std::vector<unsigned char>{1, 0xC1, 0xC5, 2}));
    // A line of 40 allows runs of 40.
    EXPECT_EQ(pcxOf(std::vector<unsigned char>(40, 0xC0)), (std::vector<unsigned char>{0xE8, 0xC0}));
}

TEST_F(RasterWriters, PcxHeaderAndPalette)
{
    for (int depth : {1, 8}) {
        SCOPED_TRACE(depth);
        Pattern p(21, 5, depth);
        std::vector<unsigned char> b = readBytes(write(pcx, p.image(), "head.pcx"));
        ASSERT_GT(b.size(), 128u);
        EXPECT_EQ(b[0], 10);
        EXPECT_EQ(b[1], 5);
        EXPECT_EQ(b[2], 1);  // run-length coded
        EXPECT_EQ(b[3], depth);
        EXPECT_EQ(le16(b, 4) | le16(b, 6), 0u);
        // The window holds the last column and row, not the size: 21 by 5 gives 20 and 4.
        EXPECT_EQ(le16(b, 8), 20u);
        EXPECT_EQ(le16(b, 10), 4u);
        EXPECT_EQ(le16(b, 12), 21u);  // the resolution fields hold the size
        EXPECT_EQ(le16(b, 14), 5u);
        // The header's 16 entries: the table's first, or black and white.
        for (int i = 0; i < 16; ++i) {
            // At depth 1 just two entries are filled and the other 14 are zero. Its three channels
            // are equal, so comparing them with red is enough.
            const bool listed = depth == 8 || i < 2;
            EXPECT_EQ(b[16 + 3 * i], listed ? p.red[i] : 0) << i;
            EXPECT_EQ(b[17 + 3 * i], !listed ? 0 : depth == 8 ? p.green[i] : p.red[i]) << i;
            EXPECT_EQ(b[18 + 3 * i], !listed ? 0 : depth == 8 ? p.blue[i] : p.red[i]) << i;
        }
        EXPECT_EQ(b[64], 0);
        EXPECT_EQ(b[65], 1);
        // Rounds up to whole bytes: 21 pixels take 3 bytes at depth 1 and 21 at depth 8.
        EXPECT_EQ(le16(b, 66), (21u * depth + 7) / 8);
        if (depth == 8) {
            // The mark and 256 entries of red, green, blue end the file.
            ASSERT_GT(b.size(), 128u + 769u);
            // Counted from the end, since the length of the run-length data before it varies: one
            // mark byte and 256 * 3 palette bytes make 769.
            std::size_t mark = b.size() - 769;
            EXPECT_EQ(b[mark], 0x0C);
            for (int i : {0, 7, 255}) {
                EXPECT_EQ(b[mark + 1 + 3 * i], p.red[i]) << i;
                EXPECT_EQ(b[mark + 2 + 3 * i], p.green[i]) << i;
                EXPECT_EQ(b[mark + 3 + 3 * i], p.blue[i]) << i;
            }
        }
    }
}

TEST_F(RasterWriters, EpsPlacementAndBox)
{
    // A size of -1 fits the picture to the page: 600 by 400 becomes 522 wide and 522 * 400 / 600 =
    // 348 high. The box adds that to the corner (36, 222).
    EpsPlacement fit = epsPlacement(600, 400, -1, false);
    EXPECT_DOUBLE_EQ(fit.sizeX, 522);
    EXPECT_DOUBLE_EQ(fit.sizeY, 348);
    EXPECT_EQ((std::vector<int>(fit.box, fit.box + 4)), (std::vector<int>{36, 222, 558, 570}));
    Pattern p(600, 400, 24);
    std::vector<unsigned char> b = readBytes(write(eps, p.image(0, 0, 0, -1), "fit.eps"));
    std::string text(b.begin(), b.end());
    EXPECT_NE(text.find("%%BoundingBox: 36 222 558 570\n"), std::string::npos);
    EXPECT_NE(text.find("%%Title: pattern.ps\n"), std::string::npos);
    EXPECT_NE(text.find("/picstr 1800 string def\n"), std::string::npos);
    // The whole head: offset ((594 - 522) / 2, (792 - 348) / 2), then the
    // size, the image's own size and its matrix.
    const std::string head = "%!PS-Adobe-2.0 EPSF-2.0\n"
                             "%%Creator: CORVANE CVI RHEXPORT raster file export\n"
                             "%%Title: pattern.ps\n"
                             "%%Pages: 1\n"
                             "%%BoundingBox: 36 222 558 570\n"
                             "%%EndComments\n"
                             "%%EndProlog\n"
                             "%%Page 1 1\n"
                             "/picstr 1800 string def\n"
                             "gsave\n"
                             "36 222 translate\n"
                             "522 348 scale\n"
                             "600 400 8\n"
                             "[ 600 0 0 -400 0 400 ]\n"
                             "{ currentfile picstr readhexstring pop }\n"
                             "false 3\ncolorimage\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    const std::string trailer = "\ngrestore\nshowpage\n%%Trailer\n";
    ASSERT_GT(text.size(), head.size() + trailer.size());
    EXPECT_EQ(text.substr(text.size() - trailer.size()), trailer);
    // One point per pixel and a given width.
    EpsPlacement own = epsPlacement(600, 400, 0, false);
    EXPECT_EQ((std::vector<int>(own.box, own.box + 4)), (std::vector<int>{0, 0, 600, 400}));
    // A positive size is the width in points, with the height in proportion: 300 by 200. The left
    // side, 156, is (612 - 300) / 2, while the fitted size above is centred on 594.
    EpsPlacement wide = epsPlacement(600, 400, 300, false);
    EXPECT_EQ((std::vector<int>(wide.box, wide.box + 4)), (std::vector<int>{156, 296, 456, 496}));
}

TEST_F(RasterWriters, TgaInterlaceOrderAndPackets)
{
    std::vector<int> order;
    for (int k = 0; k < 9; ++k)
        order.push_back(tgaInterlacedRow(k, 9, 2));
    // Mode 2 takes each fourth row in four passes starting at rows 0, 1, 2 and 3; mode 1 below
    // takes each second row in two. With 9 rows the first pass has three rows and the others two.
    EXPECT_EQ(order, (std::vector<int>{0, 4, 8, 1, 5, 2, 6, 3, 7}));
    order.clear();
    for (int k = 0; k < 5; ++k)
        order.push_back(tgaInterlacedRow(k, 5, 1));
    EXPECT_EQ(order, (std::vector<int>{0, 2, 4, 1, 3}));

    // 130 equal pixels: a run of 128, then one of 2.
    Pattern p(130, 1, 24);
    // The 1 turns run-length packets on. The callback ignores its source, so all 130 pixels are
    // equal.
    ExportImage im = p.image(1);
    im.pixel = [](const void*, int, int) -> std::uint32_t { return 0xFF102030; };
    std::vector<unsigned char> b = readBytes(write(tga, im, "run.tga"));
    // The packet byte is 0x80 plus the run length less one: 0xFF stands for 128 pixels, 0x81 for
    // 2. The colour follows as blue, green, red, and the top byte of the value is left out at 24
    // bits.
    EXPECT_EQ(std::vector<unsigned char>(b.begin() + 18, b.end()),
              (std::vector<unsigned char>{0xFF, 0x30, 0x20, 0x10, 0x81, 0x30, 0x20, 0x10}));
    EXPECT_EQ(b[2], 10);
}

TEST_F(RasterWriters, TgaHeadersByDepth)
{
    struct Case {
        int depth, compression;
        int mapType, imageType, mapLength, mapEntryBits, descriptor;
    };
    // Compression adds 8 to the image type: 1 becomes 9 and 2 becomes 10. Only depth 8 has a
    // colour map, and its entries are 24 bits wide.
    const Case cases[] = {
        {8, 0, 1, 1, 256, 24, 0},
        {8, 1, 1, 9, 256, 24, 0},
        {16, 0, 0, 2, 0, 0, 0},
        {24, 0, 0, 2, 0, 0, 0},
        {24, 1, 0, 10, 0, 0, 0},
        {32, 0, 0, 2, 0, 0, 8},  // eight attribute bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) + "/" + std::to_string(c.compression));
        Pattern p(6, 3, c.depth);
        std::vector<unsigned char> b = readBytes(write(tga, p.image(c.compression), "head.tga"));
        // The map offsets read below go up to 18 + 3 * 256, so the length is checked first.
        ASSERT_GT(b.size(), 18u + 3u * static_cast<unsigned>(c.mapLength));
        EXPECT_EQ(b[0], 0);
        EXPECT_EQ(b[1], c.mapType);
        EXPECT_EQ(b[2], c.imageType);
        EXPECT_EQ(le16(b, 3), 0u);
        EXPECT_EQ(le16(b, 5), static_cast<unsigned>(c.mapLength));
        EXPECT_EQ(b[7], c.mapEntryBits);
        EXPECT_EQ(le16(b, 8) | le16(b, 10), 0u);
        EXPECT_EQ(le16(b, 12), 6u);
        EXPECT_EQ(le16(b, 14), 3u);
        EXPECT_EQ(b[16], c.depth);
        EXPECT_EQ(b[17], c.descriptor);
        // The map follows the 18 header bytes directly, with each entry in the order blue, green,
        // red.
        if (c.mapLength == 256)
            for (int i : {0, 1, 100, 255}) {
                EXPECT_EQ(b[18 + 3 * i], p.blue[i]) << i;
                EXPECT_EQ(b[19 + 3 * i], p.green[i]) << i;
                EXPECT_EQ(b[20 + 3 * i], p.red[i]) << i;
            }
    }
}

// Interlaced files, parsed here since Pillow ignores the interleave bits:
// file row k holds image row r(k), bottom line first unless top-down.
TEST_F(RasterWriters, InterlacedTgaRowsComeInTheirOrder)
{
    for (int interlace : {1, 2})
        for (int topDown : {0, 1}) {
            SCOPED_TRACE(std::to_string(interlace) + " " + std::to_string(topDown));
            Pattern p(5, 9, 24);
            ExportImage im = p.image(0, topDown, interlace);
            // Each pixel carries its own position, the column in blue and the row in green, so a
            // row in the file tells where it came from.
            im.pixel = [](const void*, int x, int y) -> std::uint32_t {
                return std::uint32_t(y) << 8 | std::uint32_t(x);
            };
            std::vector<unsigned char> b = readBytes(write(tga, im, "inter.tga"));
            // The interlace mode sits in the two highest bits: 1 gives 0x40, 2 gives 0x80.
            // Top-down order adds 0x20.
            EXPECT_EQ(b[17], interlace << 6 | (topDown ? 0x20 : 0));
            const std::vector<int> twoWay = {0, 2, 4, 6, 8, 1, 3, 5, 7}, fourWay = {0, 4, 8, 1, 5, 2, 6, 3, 7};
            for (int k = 0; k < 9; ++k) {
                int r = (interlace == 1 ? twoWay : fourWay)[static_cast<std::size_t>(k)];
                // Interlacing counts from the row stored first, which is the bottom one unless
                // top-down. For k = 1 in two-way order r is 2, so a bottom-up file holds buffer
                // row 8 - 2 = 6 there.
                int bufferRow = topDown ? r : 8 - r;
                // Rows are 5 * 3 = 15 bytes because this file is uncompressed; the + 1 skips blue.
                EXPECT_EQ(b[18 + k * 15 + 1], bufferRow) << k;  // green holds the buffer row
            }
        }
}

TEST_F(RasterWriters, TiffEntriesInTagOrderWithTheirValues)
{
    for (int depth : {1, 8, 24, 32})
        for (int height : {1, 5}) {
            SCOPED_TRACE(std::to_string(depth) + "/" + std::to_string(height));
            Pattern p(7, height, depth);
            std::vector<unsigned char> b = readBytes(write(tif, p.image(), "tags.tif"));
            ASSERT_GT(b.size(), 10u);
            unsigned n = le16(b, 8);
            std::vector<unsigned> tags;
            // Entries are 12 bytes each and start at 10, after the 8-byte header and the 2-byte
            // count. TIFF requires them in ascending tag order.
            for (unsigned i = 0; i < n; ++i)
                tags.push_back(le16(b, 10 + 12 * i));
            EXPECT_TRUE(std::is_sorted(tags.begin(), tags.end()));
            EXPECT_EQ(std::count(tags.begin(), tags.end(), 338u), depth == 32 ? 1 : 0);
            ToolRun dump = runTool("tiffdump " + dir.file("tags.tif"));
            EXPECT_EQ(dump.status, 0) << dump.output;
            ToolRun info = runTool("tiffinfo -D " + dir.file("tags.tif"));
            EXPECT_EQ(info.status, 0) << info.output;
            EXPECT_EQ(info.output.find("Warning"), std::string::npos) << info.output;
            // Matches both Error and error. The exit status alone is not relied on, so the text is
            // searched as well.
            EXPECT_EQ(info.output.find("rror"), std::string::npos) << info.output;
        }
}

// The directory entry by entry: tag, type, count and value (or where the
// values lie), for a five-row picture.
TEST_F(RasterWriters, TiffDirectoryHoldsTheLayout)
{
    for (int depth : {1, 8, 24, 32})
        for (int compression : {0, 1}) {
            SCOPED_TRACE(std::to_string(depth) + "/" + std::to_string(compression));
            const int w = 7, h = 5;
            Pattern p(w, h, depth);
            std::vector<unsigned char> b = readBytes(write(tif, p.image(compression), "dir.tif"));
            ASSERT_GT(b.size(), 200u);
            EXPECT_EQ(b[0], 'I');
            EXPECT_EQ(b[1], 'I');
            EXPECT_EQ(le16(b, 2), 42u);
            EXPECT_EQ(le32(b, 4), 8u);
            const bool palette = depth <= 8;
            const unsigned samples = palette ? 1 : static_cast<unsigned>(depth / 8);
            // Listed in ascending order. Palette and alpha cannot occur together, since a palette
            // means a depth of 8 or less, so appending 320 or 338 keeps the order.
            std::vector<unsigned> want = {254, 256, 257, 258, 259, 262, 273, 274, 277, 278, 279, 280, 281, 284};
            if (palette)
                want.push_back(320);
            if (depth == 32)
                want.push_back(338);  // the fourth sample is an alpha
            const unsigned n = le16(b, 8);
            ASSERT_EQ(n, want.size());
            // Covers the count, the n entries and the four bytes after them, which hold the offset
            // of a next directory.
            ASSERT_GT(b.size(), 10u + 12 * n + 4);
            EXPECT_EQ(le32(b, 10 + 12 * n), 0u) << "one directory";
            // Finds an entry by its tag. If there is none, the failure is recorded and the first
            // entry's position returned, so that the reads that follow stay inside the file.
            auto at = [&](unsigned tag) {
                for (unsigned i = 0; i < n; ++i)
                    if (le16(b, 10 + 12 * i) == tag)
                        return static_cast<std::size_t>(10 + 12 * i);
                ADD_FAILURE() << "no tag " << tag;
                return static_cast<std::size_t>(10);
            };
            for (unsigned i = 0; i < n; ++i)
                EXPECT_EQ(le16(b, 10 + 12 * i), want[i]) << i;
            auto type = [&](unsigned tag) { return le16(b, at(tag) + 2); };
            auto count = [&](unsigned tag) { return le32(b, at(tag) + 4); };
            // A short value fills the first two of the entry's four value bytes, so it is read as
            // 16 bits. longValue reads all four and also serves as the offset when the values do
            // not fit there.
            auto shortValue = [&](unsigned tag) { return le16(b, at(tag) + 8); };
            auto longValue = [&](unsigned tag) { return le32(b, at(tag) + 8); };
            EXPECT_EQ(type(254), 4u);
            EXPECT_EQ(longValue(254), 0u);
            EXPECT_EQ(shortValue(256), static_cast<unsigned>(w));
            EXPECT_EQ(shortValue(257), static_cast<unsigned>(h));
            EXPECT_EQ(count(258), samples);
            if (samples == 1) {
                EXPECT_EQ(shortValue(258), static_cast<unsigned>(depth));
            } else {
                // Three or four shorts take 6 or 8 bytes, more than the entry holds, so they lie
                // at the offset it gives.
                for (unsigned k = 0; k < samples; ++k)
                    EXPECT_EQ(le16(b, longValue(258) + 2 * k), 8u) << k;
            }
            // 5 is TIFF's code for LZW and 1 for no compression.
            EXPECT_EQ(shortValue(259), compression ? 5u : 1u);
            EXPECT_EQ(shortValue(262), palette ? 3u : 2u);
            EXPECT_EQ(type(273), 4u);
            EXPECT_EQ(count(273), static_cast<unsigned>(h));
            EXPECT_EQ(shortValue(274), 1u);
            EXPECT_EQ(shortValue(277), samples);
            EXPECT_EQ(type(278), 3u);
            EXPECT_EQ(shortValue(278), 1u);  // one row a strip
            EXPECT_EQ(type(279), 4u);
            EXPECT_EQ(count(279), static_cast<unsigned>(h));
            EXPECT_EQ(count(280), samples);
            EXPECT_EQ(count(281), samples);
            if (samples == 1) {
                EXPECT_EQ(shortValue(280), 0u);
                // The largest sample value: 1 at depth 1, 255 at depth 8.
                EXPECT_EQ(shortValue(281), (1u << depth) - 1);
            }
            EXPECT_EQ(shortValue(284), 1u);
            // Each strip lies inside the file, one after the other.
            std::uint32_t end = 0;
            // Offsets and lengths are tables of five 4-byte values, one pair a strip. Gaps between
            // strips are allowed, overlaps and empty strips are not.
            for (int r = 0; r < h; ++r) {
                std::uint32_t offset = le32(b, longValue(273) + 4 * r), bytes = le32(b, longValue(279) + 4 * r);
                EXPECT_GE(offset, end) << r;
                EXPECT_GT(bytes, 0u) << r;
                end = offset + bytes;
            }
            EXPECT_LE(end, b.size());
            if (palette) {
                // All reds, then all greens, then all blues, each times 257.
                const unsigned colours = 1u << depth;
                EXPECT_EQ(type(320), 3u);
                EXPECT_EQ(count(320), 3 * colours);
                const std::size_t map = longValue(320);
                // At depth 8 a step of 51 visits 0, 51 and so on up to 255, both ends included; at
                // depth 1 both entries are checked. The factor 257 widens 255 to 65535 exactly.
                for (unsigned i = 0; i < colours; i += depth == 1 ? 1 : 51) {
                    EXPECT_EQ(le16(b, map + 2 * i), p.red[i] * 257u) << i;
                    EXPECT_EQ(le16(b, map + 2 * (colours + i)), p.green[i] * 257u) << i;
                    EXPECT_EQ(le16(b, map + 2 * (2 * colours + i)), p.blue[i] * 257u) << i;
                }
            }
        }
}

struct FileCase {
    Format format;
    int depth;
    bool grey;
    int compression, orientation;
    const char* mode;  // what Pillow calls it
    const char* name;
};

// Every format, depth and option RFILEOPT offers, read by Pillow and by
// ImageMagick's identify.
TEST_F(RasterWriters, IndependentReadersSeeThePattern)
{
    // The expected mode depends on the format: a grey 8-bit picture reads as L from BMP and PCX
    // but as P from TIFF, whose files of depth 1 and 8 carry a palette in each case.
    const FileCase cases[] = {
        {bmp, 1, false, 0, 0, "1", "b1.bmp"},        {bmp, 8, false, 0, 0, "P", "b8.bmp"},
        {bmp, 8, true, 0, 0, "L", "b8g.bmp"},        {pcx, 1, false, 0, 0, "1", "p1.pcx"},
        {pcx, 8, false, 0, 0, "P", "p8.pcx"},        {pcx, 8, true, 0, 0, "L", "p8g.pcx"},
        {tga, 8, false, 0, 0, "P", "t8.tga"},        {tga, 8, false, 1, 1, "P", "t8rt.tga"},
        {tga, 16, false, 0, 0, "RGB", "t16.tga"},    {tga, 16, false, 1, 1, "RGB", "t16rt.tga"},
        {tga, 24, false, 0, 0, "RGB", "t24.tga"},    {tga, 24, false, 1, 0, "RGB", "t24r.tga"},
        {tga, 24, false, 0, 1, "RGB", "t24t.tga"},   {tga, 32, false, 0, 0, "RGBA", "t32.tga"},
        {tga, 32, false, 1, 1, "RGBA", "t32rt.tga"}, {tif, 1, false, 0, 0, "P", "f1.tif"},
        {tif, 1, false, 1, 0, "P", "f1l.tif"},       {tif, 8, false, 0, 0, "P", "f8.tif"},
        {tif, 8, true, 1, 0, "P", "f8gl.tif"},       {tif, 24, false, 0, 0, "RGB", "f24.tif"},
        {tif, 24, false, 1, 0, "RGB", "f24l.tif"},   {tif, 32, false, 0, 0, "RGBA", "f32.tif"},
        {tif, 32, false, 1, 0, "RGBA", "f32l.tif"},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // 41 is a multiple of neither 4 nor 8, so rows end in partly used bytes or padding: a BMP
        // row takes 44 bytes at depth 8 and 8 at depth 1.
        Pattern p(41, 19, c.depth, c.grey);
        std::string path = write(c.format, p.image(c.compression, c.orientation), c.name);
        PillowImage seen = pillowRead(path, "rgba");
        ASSERT_EQ(seen.error, "");
        EXPECT_EQ(seen.mode, c.mode);
        EXPECT_EQ(seen.width, 41);
        EXPECT_EQ(seen.height, 19);
        ASSERT_EQ(seen.pixels.size(), 41u * 19 * 4);
        // Five bits of a 16-bit pixel widen in more than one way.
        const unsigned tolerance = c.depth == 16 ? 8 : 0;
        int wrong = 0;
        for (int y = 0; y < 19; ++y)
            for (int x = 0; x < 41; ++x) {
                std::array<unsigned, 4> want = p.shown(x, y);
                const unsigned char* got = seen.pixels.data() + 4 * (y * 41 + x);
                for (int k = 0; k < 4; ++k) {
                    // The smaller value is subtracted from the larger because an unsigned
                    // difference below zero would wrap. Channels off by too much are counted, so a
                    // bad file gives one failure and not thousands.
                    unsigned d = got[k] > want[k] ? got[k] - want[k] : want[k] - got[k];
                    wrong += d > tolerance;
                }
            }
        EXPECT_EQ(wrong, 0);
        ToolRun id = runTool("identify -verbose " + path);
        EXPECT_EQ(id.status, 0) << id.output;
        EXPECT_NE(id.output.find("Geometry: 41x19+0+0"), std::string::npos) << id.output;
        // The program puts its own name before its complaints, so this also catches a file it
        // reads with a warning and status 0.
        EXPECT_EQ(id.output.find("identify:"), std::string::npos) << id.output;
    }
}

struct Box {
    double l = 0, b = 0, r = 0, t = 0;
};

// Reads the four numbers after the first occurrence of head. When head is absent the box stays at
// zeros, and a drawn box of zeros then fails the check that its right side lies beyond its left.
Box boxIn(const std::string& text, const std::string& head)
{
    Box box;
    std::size_t at = text.find(head);
    if (at != std::string::npos)
        std::sscanf(text.c_str() + at + head.size(), "%lf %lf %lf %lf", &box.l, &box.b, &box.r, &box.t);
    return box;
}

// Ghostscript draws the page: the box it finds lies inside the file's own
// box, and the page shows the pattern, whatever the depth.
TEST_F(RasterWriters, GhostscriptDrawsEpsInsideItsBox)
{
    struct Case {
        int depth;
        bool grey;
        int landscape, size;
        const char* name;
    } cases[] = {
        {24, false, 0, -1, "fit24.eps"},
        {24, false, 1, -1, "land24.eps"},
        {8, true, 0, 0, "grey8.eps"},
        {8, false, 1, 300, "col8.eps"},
        {1, false, 0, 0, "mono.eps"},
        {1, false, 1, -1, "monoland.eps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 100 rows: a height that is not a multiple of 3.
        Pattern p(60, 100, c.depth, c.grey);
        // The orientation argument carries landscape here, and size is -1 to fit the page, 0 for a
        // point per pixel or a width in points.
        std::string path = write(eps, p.image(0, c.landscape, 0, c.size), c.name);
        std::vector<unsigned char> b = readBytes(path);
        std::string text(b.begin(), b.end());
        Box declared = boxIn(text, "%%BoundingBox: ");
        // The bbox device draws no picture but reports the extent of the marks on the page, which
        // the test takes from the captured output.
        ToolRun bbox = runTool("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox " + path);
        ASSERT_EQ(bbox.status, 0) << bbox.output;
        Box drawn = boxIn(bbox.output, "%%HiResBoundingBox: ");
        EXPECT_GT(drawn.r, drawn.l) << bbox.output;
        // Leaves room for rounding in the decimal figures of the drawn box.
        constexpr double slack = 0.01;
        EXPECT_GE(drawn.l, declared.l - slack);
        EXPECT_GE(drawn.b, declared.b - slack);
        EXPECT_LE(drawn.r, declared.r + slack);
        EXPECT_LE(drawn.t, declared.t + slack);
        // And boxed as drawn: no side more than a point away.
        EXPECT_LE(drawn.l - declared.l, 1);
        EXPECT_LE(drawn.b - declared.b, 1);
        EXPECT_LE(declared.r - drawn.r, 1);
        EXPECT_LE(declared.t - drawn.t, 1);
        // The page at one dot per point when one point is one pixel.
        if (c.size == 0 && !c.landscape) {
            std::string png = path + ".png";
            ToolRun page = runTool(
                "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=png16m -r72 -dEPSCrop -sOutputFile=" + png + " " + path);
            ASSERT_EQ(page.status, 0) << page.output;
            PillowImage seen = pillowRead(png, "rgba");
            ASSERT_EQ(seen.error, "");
            ASSERT_EQ(seen.width, 60);
            ASSERT_EQ(seen.height, 100);
            int wrong = 0;
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 60; ++x) {
                    std::array<unsigned, 4> want = p.shown(x, y);
                    const unsigned char* got = seen.pixels.data() + 4 * (y * 60 + x);
                    // Alpha is left out because the png16m device writes plain RGB. A difference
                    // of 1 is accepted for rounding in the drawing.
                    for (int k = 0; k < 3; ++k)
                        wrong += (got[k] > want[k] ? got[k] - want[k] : want[k] - got[k]) > 1;
                }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// A failed write keeps the earlier file and leaves no temporary.
TEST_F(RasterWriters, AFailedWriteKeepsTheEarlierFile)
{
    Pattern p(300, 200, 24);
    std::string path = write(tga, p.image(), "out.tga");
    std::vector<unsigned char> before = readBytes(path);
    // The failing write is the first, an early or a later one, so the output breaks off at
    // different stages.
    for (int n : {1, 3, 20}) {
        SCOPED_TRACE(n);
        failFileWriteStep(FileWriteStep::Write, n);
        ExportOutput out{};
        std::string error;
        ASSERT_TRUE(exportOutputOpen(&out, path, &error));
        // Depth 32 with compression gives bytes that differ from the earlier file, so a
        // replacement would show in the comparison below.
        Pattern other(300, 200, 32);
        exportWriteTga(&out, other.image(1));
        // The writer returns nothing; the failure is kept in the output, where it can be asked for
        // before the close. The close then returns false and gives the reason.
        EXPECT_TRUE(exportFailed(&out));
        EXPECT_FALSE(exportOutputClose(&out, 0, &error));
        EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
        // Step 0 switches the forced failure off again, before the next round arms its own.
        failFileWriteStep(FileWriteStep::Write, 0);
        EXPECT_EQ(readBytes(path), before);
        int files = 0;
        // Counts the entries of the test directory apart from profile. Only out.tga may be left,
        // so a forgotten temporary file would make it 2.
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            files += e.path().filename() != "profile";
        EXPECT_EQ(files, 1);
    }
}

}  // namespace
