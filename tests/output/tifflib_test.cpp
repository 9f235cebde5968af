// The module's TIFF library against files that Pillow, tiffcp and
// ImageMagick make (both byte orders, none, LZW with and without
// differencing, PackBits, 1 to 16 bits, grey, palette and RGB), files it
// writes itself judged by tiffinfo and Pillow, the refusals and the error
// file.
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>

#include "output/imagefiles.h"
#include "output/tiff.h"
#include "output/tiffprivate.h"
#include "shell/hostfixture.h"

namespace {

using namespace tiff;

// Neither size is a round number, which brings partial bytes and short strips into the tests. A
// 1-bit row of 37 pixels takes 5 bytes with 3 bits of padding, a 4-bit row 19 bytes with half a
// byte unused. Of 23 rows, strips of 4 or of 5 both leave a last strip of 3 rows.
constexpr int W = 37, H = 23;

// Gives the tests a folder of plain PGM and PPM pictures and the means to turn them into TIFF
// files with outside tools. The pixels come from pattern functions of x, y and channel, so a test
// works out the expected value again instead of keeping a copy. The helpers take bare file names
// inside the folder and return the full path. Files build on one another by name: what tiffcp
// reads must have been made by an earlier call in the same test.
class TiffLibrary : public HostFixture {
protected:
    void SetUp() override
    {
        // The test framework calls just the override, so the base part has to be run from here,
        // before the folder is used.
        HostFixture::SetUp();
        writePnm(dir.file("grey.pgm"), W, H, 1, 255, [](int x, int y, int) { return patternGrey(x, y); });
        writePnm(dir.file("rgb.ppm"), W, H, 3, 255, [](int x, int y, int c) {
            return c == 0 ? patternRed(x, y) : c == 1 ? patternGreen(x, y) : patternBlue(x, y);
        });
        // 0 and 1 become 0 and 255, with no value between them that a conversion to 1 bit would
        // have to round or dither.
        writePnm(dir.file("bits.pgm"), W, H, 1, 255, [](int x, int y, int) { return patternBit(x, y) * 255; });
        writePnm(dir.file("g16.pgm"), W, H, 1, 65535, [](int x, int y, int) { return pattern16(x, y); });
        // Multiplying by 17 copies the 4-bit value into both halves of the byte: 5 becomes 85, or
        // 0x55. Cutting back to 4 bits gives 5 again, and 15 becomes the full 255.
        writePnm(dir.file("g4.pgm"), W, H, 1, 255, [](int x, int y, int) { return ((x + y) & 15) * 17u; });
        // The same for 2 bits with 85: 2 becomes 170, or binary 10101010, whose top two bits are
        // 2.
        writePnm(dir.file("g2.pgm"), W, H, 1, 255, [](int x, int y, int) { return ((x + y) & 3) * 85u; });
    }
    // Runs a maker and fails the test when it fails.
    void make(const std::string& command)
    {
        // A fatal failure here leaves this function alone. The caller goes on and gets its path
        // back, perhaps for a file that does not exist, so the first failure reported is the one
        // to look at.
        ToolRun r = runTool(command);
        ASSERT_EQ(r.status, 0) << command << "\n" << r.output;
    }
    std::string pillowTiff(const std::string& src, const std::string& out, const char* mode, const char* compression)
    {
        // The mode stands in quotes because the semicolon in "I;16" would end the command in a
        // shell.
        make(imageCheckScript() + " tiff " + dir.file(src) + " " + dir.file(out) + " '" + mode + "' " + compression);
        return dir.file(out);
    }
    std::string tiffcp(const std::string& options, const std::string& in, const std::string& out)
    {
        make("tiffcp " + options + " " + dir.file(in) + " " + dir.file(out));
        return dir.file(out);
    }
};

// The starting values remain where TIFFGetField stores nothing; 1 bit and 1 sample are also what
// TIFF assumes when those tags are missing. Rows are appended, so a fresh object is needed for
// each file.
struct Decoded {
    std::uint32_t width = 0, length = 0;
    std::uint16_t bits = 1, samples = 1, photometric = 0;
    std::vector<std::vector<unsigned char>> rows;
};

// Every row through TIFFReadScanline; false when the open or a row fails.
bool decodeAll(const std::string& path, Decoded* d)
{
    // A failed open returns before there is anything to close; after this point the function has a
    // single way out, through TIFFClose.
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (t == nullptr)
        return false;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &d->width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &d->length);
    TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &d->bits);
    TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &d->samples);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &d->photometric);
    bool ok = true;
    // Stops at the first row that fails.
    for (std::uint32_t y = 0; y < d->length && ok; ++y) {
        std::vector<unsigned char> row(static_cast<std::size_t>(TIFFScanlineSize(t)));
        ok = TIFFReadScanline(t, row.data(), y, 0) == 1;
        // The row is stored even if its read failed, so the number of rows proves nothing by
        // itself; use them when the result is true.
        d->rows.push_back(row);
    }
    TIFFClose(t);
    return ok;
}

// Picks one sample out of a decoded row. The index counts samples, not pixels: sample s of pixel x
// is x * samples + s. Meant for depths of 1, 2, 4, 8 and 16 bits.
unsigned sampleAt(const std::vector<unsigned char>& row, int bits, int index)
{
    if (bits == 16)
        return row[2 * index] | row[2 * index + 1] << 8;  // the machine's order: little-endian here
    if (bits == 8)
        return row[index];
    // Small samples are packed from the top bit down. For 2 bits and index 5 there are 4 in a
    // byte, so it is byte 1, place 1, and the shift is 8 - 2 * 2 = 4: bits 5 and 4. Each row
    // starts on a new byte, which is why the index begins at 0 for every row.
    int perByte = 8 / bits;
    return (row[index / perByte] >> (8 - bits * (index % perByte + 1))) & ((1u << bits) - 1);
}

TEST_F(TiffLibrary, FilesOfOtherWritersReadPixelExact)
{
    using Expect = std::function<unsigned(int x, int y, int sample)>;
    Expect grey = [](int x, int y, int) { return patternGrey(x, y); };
    Expect rgb = [](int x, int y, int c) {
        return c == 0 ? patternRed(x, y) : c == 1 ? patternGreen(x, y) : patternBlue(x, y);
    };
    // Samples are expected as stored in the file, 0 or 1, not stretched to 255 as in the source
    // picture. The same holds for the 4-bit and 2-bit patterns below.
    Expect bit = [](int x, int y, int) { return patternBit(x, y); };
    // One expectation serves both byte orders: sampleAt reads little-endian, so rows of an MM file
    // have to come out of the library already swapped.
    Expect g16 = [](int x, int y, int) { return pattern16(x, y); };
    Expect g4 = [](int x, int y, int) { return static_cast<unsigned>((x + y) & 15); };
    Expect g2 = [](int x, int y, int) { return static_cast<unsigned>((x + y) & 3); };
    // The file is given as a function and not as a path, so its tools run inside the loop and a
    // failure there is reported under the name of the case.
    struct Case {
        std::string name;
        std::function<std::string()> file;
        int bits, samples, photometric;
        Expect expect;
    };
    // The order matters. Cases that call tiffcp read a file made by an earlier one: g.tif from
    // "grey none", c.tif from "RGB none", b.tif from "1-bit none" and s.tif from "16-bit none".
    // Moving or removing one of those four takes the input away from the cases that follow. The
    // numbers after the maker are bits, samples and photometric, where 1 means that 0 is black and
    // 2 means RGB.
    std::vector<Case> cases = {
        {"grey none", [&] { return pillowTiff("grey.pgm", "g.tif", "L", "raw"); }, 8, 1, 1, grey},
        {"grey LZW", [&] { return pillowTiff("grey.pgm", "gl.tif", "L", "tiff_lzw"); }, 8, 1, 1, grey},
        {"grey PackBits", [&] { return pillowTiff("grey.pgm", "gp.tif", "L", "packbits"); }, 8, 1, 1, grey},
        {"grey LZW differenced", [&] { return tiffcp("-c lzw:2", "g.tif", "gd.tif"); }, 8, 1, 1, grey},
        {"grey MM none", [&] { return tiffcp("-B", "g.tif", "gm.tif"); }, 8, 1, 1, grey},
        {"grey MM LZW differenced", [&] { return tiffcp("-B -c lzw:2", "g.tif", "gmd.tif"); }, 8, 1, 1, grey},
        {"grey MM PackBits strips of 5",
         [&] { return tiffcp("-B -c packbits -r 5", "g.tif", "gmp.tif"); },
         8,
         1,
         1,
         grey},
        {"RGB none", [&] { return pillowTiff("rgb.ppm", "c.tif", "RGB", "raw"); }, 8, 3, 2, rgb},
        {"RGB LZW", [&] { return pillowTiff("rgb.ppm", "cl.tif", "RGB", "tiff_lzw"); }, 8, 3, 2, rgb},
        {"RGB PackBits", [&] { return pillowTiff("rgb.ppm", "cp.tif", "RGB", "packbits"); }, 8, 3, 2, rgb},
        {"RGB LZW differenced", [&] { return tiffcp("-c lzw:2", "c.tif", "cd.tif"); }, 8, 3, 2, rgb},
        {"RGB MM LZW strips of 4", [&] { return tiffcp("-B -c lzw -r 4", "c.tif", "cm.tif"); }, 8, 3, 2, rgb},
        {"1-bit none", [&] { return pillowTiff("bits.pgm", "b.tif", "1", "raw"); }, 1, 1, 1, bit},
        {"1-bit PackBits", [&] { return pillowTiff("bits.pgm", "bp.tif", "1", "packbits"); }, 1, 1, 1, bit},
        {"1-bit MM LZW", [&] { return tiffcp("-B -c lzw", "b.tif", "bm.tif"); }, 1, 1, 1, bit},
        {"16-bit none", [&] { return pillowTiff("g16.pgm", "s.tif", "I;16", "raw"); }, 16, 1, 1, g16},
        {"16-bit LZW differenced", [&] { return tiffcp("-c lzw:2", "s.tif", "sd.tif"); }, 16, 1, 1, g16},
        {"16-bit MM", [&] { return tiffcp("-B", "s.tif", "sm.tif"); }, 16, 1, 1, g16},
        {"16-bit MM LZW differenced", [&] { return tiffcp("-B -c lzw:2", "s.tif", "smd.tif"); }, 16, 1, 1, g16},
        {"4-bit ImageMagick",
         [&] {
             // Reducing the depth to 4 undoes the factor 17 of the source, so the file holds the
             // plain values 0 to 15.
             make("convert " + dir.file("g4.pgm") + " -depth 4 -compress none " + dir.file("f.tif"));
             return dir.file("f.tif");
         },
         4,
         1,
         1,
         g4},
        {"2-bit ImageMagick LZW",
         [&] {
             // 37 samples of 2 bits are 74 bits, so the compressed rows are 10 bytes long and end
             // in 6 bits of padding.
             make("convert " + dir.file("g2.pgm") + " -depth 2 -compress lzw " + dir.file("t.tif"));
             return dir.file("t.tif");
         },
         2,
         1,
         1,
         g2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.file();
        Decoded d;
        // Fatal, because the loops below index the rows and a failed decode may have left fewer of
        // them.
        ASSERT_TRUE(decodeAll(path, &d)) << transcript;
        EXPECT_EQ(d.width, static_cast<std::uint32_t>(W));
        EXPECT_EQ(d.length, static_cast<std::uint32_t>(H));
        EXPECT_EQ(d.bits, c.bits);
        EXPECT_EQ(d.samples, c.samples);
        EXPECT_EQ(d.photometric, c.photometric);
        // Differences are counted and checked once. An RGB picture has 37 * 23 * 3 = 2553 samples,
        // and one message for each would bury the name of the case.
        int wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                for (int s = 0; s < c.samples; ++s)
                    wrong +=
                        sampleAt(d.rows[static_cast<std::size_t>(y)], c.bits, x * c.samples + s) != c.expect(x, y, s);
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(TiffLibrary, PaletteFilesReadThroughTheirColourMap)
{
    for (const char* compression : {"raw", "tiff_lzw", "packbits"}) {
        SCOPED_TRACE(compression);
        std::string path = pillowTiff("rgb.ppm", std::string("p") + compression + ".tif", "P", compression);
        // Reducing the picture to a palette changes its colours, so the pattern functions cannot
        // judge it. The reference is Pillow's own reading of the same file, with the palette
        // already applied: 3 bytes a pixel.
        PillowImage seen = pillowRead(path);
        ASSERT_EQ(seen.error, "");
        ASSERT_EQ(seen.pixels.size(), static_cast<std::size_t>(W * H * 3));
        TIFF* t = TIFFOpen(path.c_str(), "r");
        ASSERT_NE(t, nullptr) << transcript;
        std::uint16_t photometric = 0, bits = 0;
        // Receive pointers to the three columns of the colour map. The test does not free them and
        // is done with them before TIFFClose.
        const std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        EXPECT_EQ(TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric), 1);
        EXPECT_EQ(photometric, PHOTOMETRIC_PALETTE);
        // The depth of the indexes is taken from the file and not assumed to be 8; sampleAt
        // unpacks whatever it is.
        TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits);
        ASSERT_EQ(TIFFGetField(t, TIFFTAG_COLORMAP, &red, &green, &blue), 1);
        ASSERT_NE(red, nullptr);
        int wrong = 0;
        std::vector<unsigned char> row(static_cast<std::size_t>(TIFFScanlineSize(t)));
        for (int y = 0; y < H; ++y) {
            ASSERT_EQ(TIFFReadScanline(t, row.data(), static_cast<std::uint32_t>(y), 0), 1);
            for (int x = 0; x < W; ++x) {
                unsigned i = sampleAt(row, bits, x);
                const unsigned char* p = seen.pixels.data() + 3 * (y * W + x);
                // Map entries have 16 bits and Pillow reports 8, so the high byte is compared:
                // 0x4141 counts as 0x41. A pixel counts as one error however many of its channels
                // differ.
                wrong += (red[i] >> 8) != p[0] || (green[i] >> 8) != p[1] || (blue[i] >> 8) != p[2];
            }
        }
        EXPECT_EQ(wrong, 0);
        TIFFClose(t);
    }
}

// The rows read in any order give the same bytes as read in order.
TEST_F(TiffLibrary, RowsReadBackwardsRestartTheirStrip)
{
    (void)pillowTiff("rgb.ppm", "c.tif", "RGB", "raw");
    // Strips of 5 rows, both compressed and differenced: a row inside a strip can be reached only
    // by decoding from the strip's start.
    std::string path = tiffcp("-c lzw:2 -r 5", "c.tif", "rows.tif");
    Decoded inOrder;
    ASSERT_TRUE(decodeAll(path, &inOrder));
    TIFF* t = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(t, nullptr);
    std::vector<unsigned char> row(static_cast<std::size_t>(TIFFScanlineSize(t)));
    // Visits rows 22, 19, 16, 13, 10, 7, 4 and 1. Rows 19 and 16 share the strip of rows 15 to 19,
    // as 13 and 10 share the one before it. The second of such a pair lies behind the point
    // already decoded, so the strip has to be started again.
    for (int y = H - 1; y >= 0; y -= 3) {
        ASSERT_EQ(TIFFReadScanline(t, row.data(), static_cast<std::uint32_t>(y), 0), 1);
        EXPECT_EQ(row, inOrder.rows[static_cast<std::size_t>(y)]) << y;
    }
    // Row 23 is the first one past the end; the message names the row and the image length, which
    // are both 23 here.
    EXPECT_EQ(TIFFReadScanline(t, row.data(), H, 0), -1);
    EXPECT_NE(transcript.find(msgFormat(104, 2, H, H)), std::string::npos);
    TIFFClose(t);
}

// Files the library writes: tiffinfo reads them without a word of
// complaint and Pillow sees the pixels written.
TEST_F(TiffLibrary, WrittenFilesOpenInTiffinfoAndPillow)
{
    struct Case {
        const char* name;
        unsigned compression;
        int predictor;
        bool palette;
        bool rgb;
    } cases[] = {
        {"none grey", COMPRESSION_NONE, 1, false, false},
        {"LZW grey", COMPRESSION_LZW, 1, false, false},
        {"LZW RGB differenced", COMPRESSION_LZW, 2, false, true},
        {"PackBits RGB", COMPRESSION_PACKBITS, 1, false, true},
        {"palette LZW", COMPRESSION_LZW, 1, true, false},
        {"palette PackBits", COMPRESSION_PACKBITS, 1, true, false},
    };
    // Three columns of 256 entries that rise by 3, 4 and 5 per index, so swapped columns are
    // noticed. The factor 257 puts the value into both bytes: index 100 of the first column gives
    // 300 & 255 = 44, stored as 44 * 257 = 11308, and shifting right by 8 gives 44 again.
    std::vector<std::uint16_t> map[3];
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            map[c].push_back(static_cast<std::uint16_t>(((i * (c + 3)) & 255) * 257));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's place in the array, from 0 to 5, serves as file name. This works because c is
        // a reference to the element itself; a copy would make the subtraction meaningless.
        std::string path = dir.file(std::string("w") + std::to_string(&c - cases) + ".tif");
        TIFF* t = TIFFOpen(path.c_str(), "w");
        ASSERT_NE(t, nullptr);
        const int samples = c.rgb ? 3 : 1;
        EXPECT_EQ(TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(W)), 1);
        EXPECT_EQ(TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(H)), 1);
        EXPECT_EQ(TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8), 1);
        EXPECT_EQ(TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples), 1);
        EXPECT_EQ(TIFFSetField(t, TIFFTAG_COMPRESSION, static_cast<int>(c.compression)), 1);
        EXPECT_EQ(TIFFSetField(t,
                               TIFFTAG_PHOTOMETRIC,
                               c.palette ? PHOTOMETRIC_PALETTE
                               : c.rgb   ? PHOTOMETRIC_RGB
                                         : PHOTOMETRIC_MINISBLACK),
                  1);
        // 23 rows make six strips, the last with 3 rows, so the writer has to close a strip that
        // is not full.
        EXPECT_EQ(TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(4)), 1);
        EXPECT_EQ(TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG), 1);
        EXPECT_EQ(TIFFSetField(t, TIFFTAG_XRESOLUTION, 72.0), 1);
        EXPECT_EQ(TIFFSetField(t, TIFFTAG_YRESOLUTION, 72.0), 1);
        EXPECT_EQ(TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, 2), 1);
        EXPECT_EQ(TIFFSetField(t, TIFFTAG_SOFTWARE, "tavrel test"), 1);
        // The tag is left out for predictor 1, which is what TIFF assumes when it is missing.
        if (c.predictor != 1) {
            EXPECT_EQ(TIFFSetField(t, TIFFTAG_PREDICTOR, c.predictor), 1);
        }
        // 8 bits per sample ask for 256 entries in each of the three columns.
        if (c.palette) {
            EXPECT_EQ(TIFFSetField(t, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data()), 1);
        }
        // Rows are handed over from top to bottom. In the palette cases the grey pattern supplies
        // the index, not a colour.
        for (int y = 0; y < H; ++y) {
            std::vector<unsigned char> row;
            for (int x = 0; x < W; ++x) {
                if (c.rgb) {
                    row.push_back(static_cast<unsigned char>(patternRed(x, y)));
                    row.push_back(static_cast<unsigned char>(patternGreen(x, y)));
                    row.push_back(static_cast<unsigned char>(patternBlue(x, y)));
                } else {
                    row.push_back(static_cast<unsigned char>(patternGrey(x, y)));
                }
            }
            ASSERT_EQ(TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), 0), 1) << transcript;
        }
        // Fields are fixed once rows are written.
        EXPECT_EQ(TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 4), 0);
        // The outside tools read the file by its path, so it must be finished first.
        TIFFClose(t);

        // With -D tiffinfo reads the image data as well as the directory, so broken strips would
        // be reported too.
        ToolRun info = runTool("tiffinfo -D " + path);
        EXPECT_EQ(info.status, 0) << info.output;
        EXPECT_EQ(info.output.find("Warning"), std::string::npos) << info.output;
        // Without its first letter the word matches both "Error" and "error".
        EXPECT_EQ(info.output.find("rror"), std::string::npos) << info.output;
        PillowImage seen = pillowRead(path);
        ASSERT_EQ(seen.error, "");
        EXPECT_EQ(seen.width, W);
        EXPECT_EQ(seen.height, H);
        EXPECT_EQ(seen.mode, c.palette ? "P" : c.rgb ? "RGB" : "L");
        int wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Palette and RGB pictures arrive as 3 bytes a pixel, grey ones as 1.
                const unsigned char* p = seen.pixels.data() + (c.palette || c.rgb ? 3 : 1) * (y * W + x);
                unsigned g = patternGrey(x, y);
                // The index written at this place is looked up in the map that was stored, which
                // gives the colour Pillow should show.
                if (c.palette)
                    wrong += p[0] != (map[0][g] >> 8) || p[1] != (map[1][g] >> 8) || p[2] != (map[2][g] >> 8);
                else if (c.rgb)
                    wrong += p[0] != patternRed(x, y) || p[1] != patternGreen(x, y) || p[2] != patternBlue(x, y);
                else
                    wrong += p[0] != g;
            }
        EXPECT_EQ(wrong, 0);
        // And the library reads back what it wrote.
        Decoded back;
        ASSERT_TRUE(decodeAll(path, &back));
        EXPECT_EQ(back.rows.size(), static_cast<std::size_t>(H));
    }
}

TEST_F(TiffLibrary, PackBitsRunsLiteralsAndTheFoldRule)
{
    // Decoding: FE 41 repeats 41 three times.
    std::vector<unsigned char> file = {'I', 'I', 42, 0, 8, 0, 0, 0};
    // Appends one directory entry of 12 bytes, low byte first: tag and type with 2 bytes each,
    // count and value with 4 each. In this byte order a 16-bit value already lies at the front of
    // its field and needs no special care.
    auto entry = [&](unsigned tag, unsigned type, std::uint32_t count, std::uint32_t value) {
        for (unsigned v : {tag & 255, tag >> 8, type, 0u})
            file.push_back(static_cast<unsigned char>(v));
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<unsigned char>(count >> (8 * i)));
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    // Number of entries, to be kept equal to the calls below.
    file.push_back(7), file.push_back(0);
    // An image 3 wide and 1 high with 8 bits per sample. The compression code 32773 stands for
    // PackBits.
    entry(256, 3, 1, 3);
    entry(257, 3, 1, 1);
    entry(258, 3, 1, 8);
    entry(259, 3, 1, 32773);
    entry(262, 3, 1, 1);
    // The strip starts behind the header (8), the entry count (2), seven entries (84) and the
    // offset of the next directory (4), at byte 98. Another entry would move it by 12.
    entry(273, 4, 1, 8 + 2 + 7 * 12 + 4);
    entry(279, 4, 1, 2);
    // Four zero bytes say that no directory follows; then come the two bytes of the strip. 0xFE is
    // -2 as a signed byte and asks for 1 + 2 = 3 copies.
    file.insert(file.end(), {0, 0, 0, 0, 0xFE, 0x41});
    std::string path = dir.write("packbits.tif", file);
    Decoded d;
    ASSERT_TRUE(decodeAll(path, &d)) << transcript;
    EXPECT_EQ(d.rows[0], (std::vector<unsigned char>{0x41, 0x41, 0x41}));

    // A packet starts with a signed byte n: from 0 up, n + 1 literal bytes follow; below 0, one
    // byte is repeated 1 - n times. Thus 0xFD, or -3, gives four copies. Folding a pair into the
    // literals around it is done where it saves a byte: 1 2 7 7 3 takes 6 bytes folded and 7 in
    // three packets. In the two cases that keep the pair, both ways come to the same length.
    struct Case {
        const char* name;
        std::vector<unsigned char> row, packed;
    } cases[] = {
        {"a run", {5, 5, 5, 5}, {0xFD, 5}},
        {"literals", {1, 2, 3}, {2, 1, 2, 3}},
        {"a pair after a literal, then a single byte: folded", {1, 2, 7, 7, 3}, {4, 1, 2, 7, 7, 3}},
        {"a pair after a literal, then a run: kept", {1, 2, 7, 7, 3, 3, 3}, {1, 1, 2, 0xFF, 7, 0xFE, 3}},
        {"a pair first, then a single byte: kept", {7, 7, 3}, {0xFF, 7, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts empty for each case, since the comparison covers the whole vector.
        std::vector<unsigned char> out;
        packBitsEncodeRow(c.row.data(), c.row.size(), &out);
        EXPECT_EQ(out, c.packed);
    }
    // A run of 130: a packet of 128 and a run of 2; literals close at 128.
    std::vector<unsigned char> long1(130, 9), out;
    packBitsEncodeRow(long1.data(), long1.size(), &out);
    // 0x81 is -127 and stands for 128 copies, the longest run one packet can hold; 0xFF adds the
    // other two.
    EXPECT_EQ(out, (std::vector<unsigned char>{0x81, 9, 0xFF, 9}));
    std::vector<unsigned char> distinct;
    for (int i = 0; i < 130; ++i)
        distinct.push_back(static_cast<unsigned char>(i));
    // Emptied so that the size checked below is that of the second row alone.
    out.clear();
    packBitsEncodeRow(distinct.data(), distinct.size(), &out);
    // A count byte and 128 literals take 129 bytes; the second packet, a count byte of 1 and 2
    // literals, starts at index 129 and brings the total to 132.
    ASSERT_EQ(out.size(), 132u);
    EXPECT_EQ(out[0], 127);
    EXPECT_EQ(out[129], 1);
}

// A file made by hand: a header, then the directory of the given entries
// (tag, type, count, value) and the strip bytes after it.
std::vector<unsigned char> handMadeTiff(bool bigEndian, unsigned version,
                                        const std::vector<std::array<std::uint32_t, 4>>& entries,
                                        const std::vector<unsigned char>& strip)
{
    // Nothing is checked here: counts, offsets and version go into the file as given, which is how
    // the tests get broken files. The caller must supply the strip offset that fits the number of
    // entries, and stripAt computes it.
    std::vector<unsigned char> f;
    auto u16 = [&](unsigned v) {
        if (bigEndian)
            f.push_back(static_cast<unsigned char>(v >> 8)), f.push_back(static_cast<unsigned char>(v));
        else
            f.push_back(static_cast<unsigned char>(v)), f.push_back(static_cast<unsigned char>(v >> 8));
    };
    // Built from two 16-bit halves, so the byte order within a half is decided in one place and
    // just the order of the halves here.
    auto u32 = [&](std::uint32_t v) {
        if (bigEndian)
            u16(v >> 16), u16(v & 0xFFFF);
        else
            u16(v & 0xFFFF), u16(v >> 16);
    };
    f.push_back(bigEndian ? 'M' : 'I');
    f.push_back(bigEndian ? 'M' : 'I');
    u16(version);
    u32(8);
    u16(static_cast<unsigned>(entries.size()));
    for (const auto& e : entries) {
        u16(e[0]);
        u16(e[1]);
        u32(e[2]);
        // A single 16-bit value stands at the front of the 4-byte field. Written as one 32-bit
        // number in big-endian order, 5 would become 00 00 00 05 and read as 0. Other entries fill
        // the field with a 32-bit value or an offset.
        if (e[1] == 3 && e[2] == 1)
            u16(e[3]), u16(0);
        else
            u32(e[3]);
    }
    // Marks this directory as the last.
    u32(0);
    f.insert(f.end(), strip.begin(), strip.end());
    return f;
}

// Header, entry count, entries and the offset of the next directory. Seven entries give 8 + 2 + 84
// + 4 = 98.
std::uint32_t stripAt(std::size_t entries) { return static_cast<std::uint32_t>(8 + 2 + 12 * entries + 4); }

TEST_F(TiffLibrary, HostileAndUnsupportedFilesAreRefusedWithTheirMessage)
{
    // Directory of a plain one-strip grey image, with the fields that the cases spoil as
    // parameters. Width and height are 32-bit entries, so 100000 can be written as it is.
    auto grey = [](std::uint32_t w,
                   std::uint32_t h,
                   unsigned bits,
                   unsigned compression,
                   std::uint32_t offset,
                   std::uint32_t count) {
        return std::vector<std::array<std::uint32_t, 4>>{{256, 4, 1, w},
                                                         {257, 4, 1, h},
                                                         {258, 3, 1, bits},
                                                         {259, 3, 1, compression},
                                                         {262, 3, 1, 1},
                                                         {273, 4, 1, offset},
                                                         {279, 4, 1, count}};
    };
    // Belongs to the seven entries of grey; a case that adds an entry has to add 12.
    const std::uint32_t at = stripAt(7);
    // 16 bytes are exactly a 4 x 4 image of 8 bits, so what is wrong in a case is the field it
    // changes.
    std::vector<unsigned char> strip(16, 0x55);
    // set and number name the message expected in the transcript.
    struct Case {
        const char* name;
        std::vector<unsigned char> file;
        int set, number;
        bool opens;  // refused at the first row instead
    };
    // The 9-bit codes are packed from the top bit: 100000000, 001000001, 100101100 and five zero
    // bits make the bytes 80 10 65 80.
    std::vector<unsigned char> badLzw = {0x80, 0x10, 0x65, 0x80};  // clear, 65, then 300 with 258 next free
    // Most cases change one thing in a good file. A strip count of 17 fails at the open because
    // the file has 16 bytes there. With height 8 the directory is sound, but the 16 bytes run out
    // after 4 rows, so the failure comes while reading. The PackBits strips promise 3 literals and
    // bring 1, or ask for 17 copies in a row of 4.
    std::vector<Case> cases = {
        {"version 43", handMadeTiff(false, 43, grey(4, 4, 8, 1, at, 16), strip), 101, 7, false},
        {"not a TIFF", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, 101, 6, false},
        {"a short header", {'I', 'I', 42}, 101, 4, false},
        {"CCITT run-length", handMadeTiff(false, 42, grey(4, 4, 1, 2, at, 16), strip), 97, 1, false},
        {"an unknown scheme", handMadeTiff(false, 42, grey(4, 4, 8, 7, at, 16), strip), 96, 1, false},
        {"width 0", handMadeTiff(false, 42, grey(0, 4, 8, 1, at, 16), strip), 98, 14, false},
        {"width 100000", handMadeTiff(false, 42, grey(100000, 4, 8, 1, at, 16), strip), 98, 14, false},
        {"17 bits", handMadeTiff(false, 42, grey(4, 4, 17, 1, at, 16), strip), 98, 15, false},
        {"32-bit samples", handMadeTiff(false, 42, grey(4, 4, 32, 1, at, 16), strip), 98, 15, false},
        {"a strip past the end", handMadeTiff(false, 42, grey(4, 4, 8, 1, at, 17), strip), 98, 18, false},
        {"a strip offset past the end", handMadeTiff(false, 42, grey(4, 4, 8, 1, 1u << 30, 4), strip), 98, 18, false},
        {"no strip offsets", handMadeTiff(false, 42, {{256, 3, 1, 4}, {257, 3, 1, 4}}, strip), 98, 13, false},
        {"a directory past the end", {'I', 'I', 42, 0, 0xFF, 0xFF, 0, 0}, 98, 1, false},
        {"entries past the end", {'I', 'I', 42, 0, 8, 0, 0, 0, 0xFF, 0x7F}, 98, 4, false},
        {"too few rows of data", handMadeTiff(false, 42, grey(4, 8, 8, 1, at, 16), strip), 99, 1, true},
        {"an LZW code past the next free", handMadeTiff(false, 42, grey(4, 4, 8, 5, at, 4), badLzw), 100, 3, true},
        {"PackBits data that run out", handMadeTiff(false, 42, grey(4, 4, 8, 32773, at, 2), {0x02, 1}), 102, 1, true},
        {"a PackBits run past the row", handMadeTiff(false, 42, grey(4, 4, 8, 32773, at, 2), {0xF0, 1}), 102, 2, true},
    };
    // Samples per pixel 5 and a colour map past the file.
    auto five = grey(4, 4, 8, 1, at + 12, 16);
    // This makes eight entries, hence the strip offset at + 12 = 110 in the line above.
    five.insert(five.begin() + 5, {277, 3, 1, 5});
    cases.push_back({"5 samples", handMadeTiff(false, 42, five, strip), 98, 16, false});
    auto map = grey(4, 4, 8, 1, at + 12, 16);
    // An 8-bit image needs 3 * 256 = 768 map values. The offset of 1048576 lies far behind the end
    // of this small file.
    map.push_back({320, 3, 768, 1u << 20});
    cases.push_back({"a colour map past the end", handMadeTiff(false, 42, map, strip), 98, 17, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Otherwise a message left by an earlier case could satisfy the search below.
        transcript.clear();
        std::string path = dir.write("hostile.tif", c.file);
        std::string expected = msgGet(c.set, c.number);
        TIFF* t = TIFFOpen(path.c_str(), "r");
        if (c.opens) {
            ASSERT_NE(t, nullptr) << transcript;
            std::vector<unsigned char> row(static_cast<std::size_t>(TIFFScanlineSize(t)));
            int result = 1;
            std::uint32_t rows = 0;
            TIFFGetField(t, TIFFTAG_IMAGELENGTH, &rows);
            // Reads on until a row fails, since the fault need not lie in the first: "too few rows
            // of data" delivers four good ones.
            for (std::uint32_t y = 0; y < rows && result == 1; ++y)
                result = TIFFReadScanline(t, row.data(), y, 0);
            EXPECT_EQ(result, -1);
            TIFFClose(t);
        } else {
            EXPECT_EQ(t, nullptr);
            // The handle is null here when the refusal worked, so this also requires TIFFClose to
            // accept null.
            TIFFClose(t);
        }
        // The message is looked up with its placeholders unfilled, so just the text in front of
        // the first one can be searched for. Without a placeholder find returns npos and substr
        // keeps the whole text.
        std::string first = expected.substr(0, expected.find('%'));
        EXPECT_NE(transcript.find(first), std::string::npos) << transcript;
    }
}

TEST_F(TiffLibrary, BigEndianFilesAreNotWrittenAndBadModesRefused)
{
    std::string path = pillowTiff("grey.pgm", "g.tif", "L", "raw");
    std::string big = tiffcp("-B", "g.tif", "big.tif");
    // Taken before the two attempts to open the file for changing, to show that a refusal leaves
    // its bytes as they were.
    std::vector<unsigned char> before = readBytes(big);
    EXPECT_EQ(TIFFOpen(big.c_str(), "a"), nullptr);
    EXPECT_NE(transcript.find(msgFormat(101, 8, big)), std::string::npos);
    EXPECT_EQ(TIFFOpen(big.c_str(), "r+"), nullptr);
    EXPECT_EQ(readBytes(big), before);
    // A good little-endian file is used, so the mode is the sole reason to refuse.
    EXPECT_EQ(TIFFOpen(path.c_str(), "x"), nullptr);
    EXPECT_NE(transcript.find(msgFormat(101, 1, "x")), std::string::npos);
    EXPECT_EQ(TIFFOpen(dir.file("none.tif").c_str(), "r"), nullptr);
    EXPECT_NE(transcript.find(msgFormat(101, 2, dir.file("none.tif"))), std::string::npos);
}

// A 3 x 2 grey image's fields, for the tests that write rows of their own.
void setSmallGrey(TIFF* t)
{
    // Must be called before the first row, as fields are fixed from then on. Samples, compression
    // and strip size are left to the library.
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(3));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(2));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
}

// A writer that gives up part way writes nothing: the earlier file of the
// name is left byte for byte, and the name is free for the next writer.
TEST_F(TiffLibrary, ADiscardedWriteLeavesTheEarlierFile)
{
    std::string path = pillowTiff("grey.pgm", "g.tif", "L", "raw");
    std::vector<unsigned char> before = readBytes(path);
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr) << transcript;
    setSmallGrey(t);
    const unsigned char row[3] = {1, 2, 3};
    // One of the two rows, so the image is incomplete when it is given up.
    ASSERT_EQ(TIFFWriteScanline(t, row, 0, 0), 1);
    // Takes the place of TIFFClose; the handle is not used again afterwards.
    discardTiff(t);
    EXPECT_EQ(readBytes(path), before);
    // Null is accepted, so a caller may discard without checking its open.
    discardTiff(nullptr);

    std::string fresh = dir.file("fresh.tif");
    t = TIFFOpen(fresh.c_str(), "w");
    ASSERT_NE(t, nullptr) << transcript;
    discardTiff(t);
    // Under a new name not even an empty file may stay behind.
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

// An appended directory makes a second image that tiffinfo lists.
TEST_F(TiffLibrary, AppendLinksASecondDirectory)
{
    std::string path = pillowTiff("grey.pgm", "g.tif", "L", "raw");
    TIFF* t = TIFFOpen(path.c_str(), "a");
    ASSERT_NE(t, nullptr) << transcript;
    setSmallGrey(t);
    const unsigned char row[3] = {1, 2, 3};
    // Both rows are written before the close, so the second image is complete when tiffinfo lists
    // it.
    ASSERT_EQ(TIFFWriteScanline(t, row, 0, 0), 1);
    ASSERT_EQ(TIFFWriteScanline(t, row, 1, 0), 1);
    TIFFClose(t);
    ToolRun info = runTool("tiffinfo " + path);
    EXPECT_EQ(info.status, 0) << info.output;
    EXPECT_NE(info.output.find("Image Width: 3 Image Length: 2"), std::string::npos) << info.output;
    // The first image must still be listed with its old size; a rewritten file would show the 3 x
    // 2 one alone.
    EXPECT_NE(info.output.find("Image Width: 37 Image Length: 23"), std::string::npos) << info.output;
}

TEST_F(TiffLibrary, ErrorsAndWarningsGoToTheirErrorFile)
{
    // wood.tif: errors and warnings to wood.err with the name; errors also
    // on the command line, warnings not.
    std::string wood = dir.file("wood.tif");
    // The name need not belong to an existing file; it serves to find the error file and to start
    // the line.
    TIFFError(wood.c_str(), 101, 7, 43);
    TIFFWarning(wood.c_str(), 98, 9);
    std::string err = dir.file("wood.err");
    std::vector<unsigned char> lines = readBytes(err);
    // Both lines in the order of the calls: the second message is added to the file and does not
    // replace the first.
    std::string expected =
        wood + ": " + msgFormat(101, 7, 43) + ".\n" + wood + ": Warning, " + msgFormat(98, 9) + ".\n";
    EXPECT_EQ(std::string(lines.begin(), lines.end()), expected);
    EXPECT_NE(transcript.find(msgFormat(101, 7, 43) + ".\n"), std::string::npos);
    EXPECT_EQ(transcript.find(msgFormat(98, 9)), std::string::npos);

    // Other names go to tiff.err in the current folder, without the name.
    std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::create_directory(dir.file("work"));
    // An empty folder of its own, so that tiff.err holds nothing but what this test writes. The
    // checks until the folder is set back do not end the test, so later tests do not start in the
    // wrong place.
    std::filesystem::current_path(dir.file("work"));
    // Starts as true so that the check below proves it was set to false.
    bool named = true;
    EXPECT_EQ(tiffErrorFileName((dir.file("wood.bmp")).c_str(), &named), "tiff.err");
    EXPECT_FALSE(named);
    // A dot in a folder's name is enough to send a .tif name to tiff.err.
    EXPECT_EQ(tiffErrorFileName("/a.b/wood.tif", &named), "tiff.err");
    EXPECT_EQ(tiffErrorFileName(nullptr, &named), "tiff.err");
    EXPECT_EQ(tiffErrorFileName("", &named), "tiff.err");
    EXPECT_EQ(tiffErrorFileName("/x/wood.tiff", &named), "/x/wood.err");
    EXPECT_TRUE(named);
    TIFFError(dir.file("wood.bmp").c_str(), 101, 7, 44);
    TIFFError(nullptr, 101, 7, 45);
    // The path is relative, so the file has to be read before the old folder is restored.
    std::vector<unsigned char> other = readBytes("tiff.err");
    std::filesystem::current_path(was);
    EXPECT_EQ(std::string(other.begin(), other.end()), msgFormat(101, 7, 44) + ".\n" + msgFormat(101, 7, 45) + ".\n");
    // A name longer than any fixed buffer is written whole.
    std::string folder = dir.file(std::string(120, 'a')) + "/" + std::string(120, 'b');
    std::filesystem::create_directories(folder);
    std::string longName = folder + "/" + std::string(120, 'c') + ".tif";
    TIFFError(longName.c_str(), 101, 7, 46);
    std::vector<unsigned char> far = readBytes(folder + "/" + std::string(120, 'c') + ".err");
    EXPECT_EQ(std::string(far.begin(), far.end()), longName + ": " + msgFormat(101, 7, 46) + ".\n");
}

// The command line gets at most 132 characters of an error; its file
// gets the whole line.
TEST_F(TiffLibrary, AnErrorOnTheCommandLineIsCutAt132)
{
    const std::string cut = dir.file("cut.tif"), argument(300, 'x');
    const std::string whole = msgFormat(101, 2, argument) + ".\n";
    // Makes sure the line is longer than the cut; otherwise the check on 133 characters would
    // compare no more than the whole line.
    ASSERT_GT(whole.size(), 133u);
    transcript.clear();
    TIFFError(cut.c_str(), 101, 2, argument);
    // The two searches together fix the cut at exactly 132: that many characters are found, one
    // more is not.
    EXPECT_NE(transcript.find(whole.substr(0, 132)), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find(whole.substr(0, 133)), std::string::npos) << transcript;
    std::vector<unsigned char> err = readBytes(dir.file("cut.err"));
    // The file's line also starts with the name, which does not count towards any limit here.
    EXPECT_EQ(std::string(err.begin(), err.end()), cut + ": " + whole);
}

}  // namespace

namespace {

// One strip of 150 000 bytes of little order: the string table fills and
// starts again many times, in both directions.
TEST_F(TiffLibrary, LongLzwStripsRoundTripWithPillow)
{
    constexpr int w = 500, h = 100;
    // A fixed function of its arguments, so the same value can be worked out again when checking.
    // Where the mixed number divides by 7, the sample is a scrambled byte; elsewhere it is a slow
    // ramp that gives the coder strings to repeat. The ramp wraps at 256: x = 499 and c = 2 give
    // 166 + 100 = 266, stored as 10.
    auto noise = [](int x, int y, int c) {
        std::uint32_t v = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u ^ std::uint32_t(c) * 83492791u;
        return (v >> 7) % 7 == 0 ? (v >> 11) & 255 : static_cast<unsigned>(x / 3 + c * 50) & 255;
    };
    std::string path = dir.file("long.tif");
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(h));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_COMPRESSION, static_cast<int>(COMPRESSION_LZW));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, static_cast<int>(PHOTOMETRIC_RGB));
    // All rows in one strip, because a new strip would start the string table afresh and hide
    // faults in the restart within a strip.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(h));
    for (int y = 0; y < h; ++y) {
        std::vector<unsigned char> row;
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                row.push_back(static_cast<unsigned char>(noise(x, y, c)));
        ASSERT_EQ(TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), 0), 1);
    }
    // Finishes the file, which Pillow and tiffcp then read by its path.
    TIFFClose(t);
    PillowImage seen = pillowRead(path);
    ASSERT_EQ(seen.error, "");
    ASSERT_EQ(seen.pixels.size(), static_cast<std::size_t>(w * h * 3));
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                wrong += seen.pixels[static_cast<std::size_t>((y * w + x) * 3 + c)] != noise(x, y, c);
    EXPECT_EQ(wrong, 0);

    // The same pixels written by tiffcp in one strip read back exactly.
    ToolRun r = runTool("tiffcp -c lzw -r " + std::to_string(h) + " " + path + " " + dir.file("long2.tif"));
    ASSERT_EQ(r.status, 0) << r.output;
    Decoded d;
    ASSERT_TRUE(decodeAll(dir.file("long2.tif"), &d)) << transcript;
    // The counter is used a second time and must not carry over the first result.
    wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                wrong += d.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x * 3 + c)] != noise(x, y, c);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
