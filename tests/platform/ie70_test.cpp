// The image engine: every variant of every reader against Pillow's decode
// of files Pillow and ImageMagick make now (JPEG within 2 levels), the
// writers read back by Pillow, the pixel types and colour spaces of what
// is read, regions, mirrors, clipped writes, scaling, error diffusion and
// the gradient against their definitions (platform/README.md), a derived
// filter pulled through an image, plug-ins, and damaged or hostile files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hostfixture.h"
#include "ie70/ie70.h"

namespace {

namespace fs = std::filesystem;

// Checks the image engine against independent references: pixels decoded by Pillow, or a
// definition worked out a second time in the test. EngineTest starts a host, loads the plug-ins
// listed here and has a Python script make the fixture files when a test asks for them. readImage
// and rgbaImage produce images, whose rows are read directly or pulled through filters and
// collected by rowsOf. Images, file descriptions and colour spaces are given up with release,
// while a filter passed to rowsOf, an image constructor or a write is not used by the test again.
const char* const plugIns[] = {"iebmprd70.dll",
                               "iepngrd70.dll",
                               "iejfifrd70.dll",
                               "ietgard70.dll",
                               "ielzwdec70.dll",
                               "ietiffrd70.dll",
                               "iegifrd70.dll",
                               "iepcxrd70.dll",
                               "iebmpwr70.dll",
                               "ietgawr70.dll",
                               "ietiffwr70.dll"};

std::string script() { return std::string(TAVREL_SOURCE_DIR) + "/tests/platform/ie70_fixtures.py"; }

std::vector<uint8_t> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Pixel (x, y) as red, green, blue, alpha by the layout ie70.h gives.
void rgbaAt(IeImgRep* image, int32_t x, int32_t y, uint8_t out[4])
{
    // The pointer is used without a check, so the image must be valid and y within it; row gives
    // null otherwise.
    const uint8_t* row = image->row(y);
    switch (image->pixTyp()) {
    case iePixTypBit: {
        // Bits are packed in 32-bit words, and ieBitPos gives the place of each pixel within its
        // word. Pixel 37 is in the word at byte 4, at place ieBitPos[5]. A set bit is white.
        uint32_t word;
        std::memcpy(&word, row + 4 * (x / 32), 4);
        uint8_t v = (word >> ieBitPos[x % 32]) & 1 ? 255 : 0;
        out[0] = out[1] = out[2] = v;
        out[3] = 255;
        return;
    }
    case iePixTypByte:
        // A byte is a grey level in a grey space and an index into the palette otherwise, so the
        // colour space decides how to read it.
        if (image->colorSpace()->kind() == csKindGrey) {
            out[0] = out[1] = out[2] = row[x];
            out[3] = 255;
        } else {
            ASSERT_TRUE(image->colorSpace()->entry(row[x], out));
        }
        return;
    case iePixTypRgbx:
        // The fourth byte of this type is not alpha, so it is left out and the pixel is reported
        // as opaque.
        std::memcpy(out, row + 4 * x, 3);
        out[3] = 255;
        return;
    default: std::memcpy(out, row + 4 * x, 4);
    }
}

IeImgRep* readImage(const std::string& path)
{
    // A file that is missing or cannot be decoded still gives an image object, one whose isValid
    // is false, so callers test that and release it either way.
    IeFileDesc* desc = ieFileDescConstructor2(path.c_str(), nullptr, 0);
    IeImgRep* image = ieImgRepConstructor7(*desc, 0, ieSizeAny, 0);
    // The image needs no reference of the caller's on the description once it is made.
    desc->release();
    return image;
}

// An RGBA image of the bytes given, row by row.
IeImgRep* rgbaImage(int32_t w, int32_t h, const std::vector<uint8_t>& rgba)
{
    // The vector must hold w * h * 4 bytes. They are copied row by row, so the helper does not
    // depend on how the image spaces its rows.
    IeImgRep* image = ieImgRepConstructor2({w, h}, iePixTypRgba, csRgb, ieSizeAny);
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(image->row(y), &rgba[4 * static_cast<size_t>(y) * w], 4 * static_cast<size_t>(w));
    return image;
}

// Every row of a filter, which is destroyed.
std::vector<std::vector<uint8_t>> rowsOf(IeFilter* f)
{
    std::vector<std::vector<uint8_t>> rows;
    // Each row is copied before the next is pulled, because a filter may fill the same buffer
    // again, as NumberRows below does. A null row ends the loop.
    while (const uint8_t* r = f->getNextRow())
        rows.emplace_back(r, r + f->bytesPerRow());
    delete f;
    return rows;
}

class EngineTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // The plug-in list belongs to the engine and not to the test, so it is emptied first to
        // start from a known state.
        ieRep.unloadAll();
        for (const char* p : plugIns)
            ASSERT_EQ(ieRep.loadPlugIn(p, 1), 1) << p;
    }
    void TearDown() override
    {
        ieRep.unloadAll();
        HostTest::TearDown();
    }

    // The fixtures of ie70_fixtures.py, made once for the test.
    std::string fixtures()
    {
        std::string out = (root / "fx").string();
        // The manifest marks a finished set, so further calls in the same test do not run the
        // script again.
        if (!fs::exists(out + "/manifest")) {
            std::string command = "/usr/bin/python3 " + script() + " make " + out;
            EXPECT_EQ(std::system(command.c_str()), 0) << "Pillow and ImageMagick must be installed: " << command;
        }
        return out;
    }

    // Pillow's decode of a file as RGBA.
    std::vector<uint8_t> pillow(const std::string& path, int32_t* w, int32_t* h)
    {
        std::string out = path + ".pillow";
        // The script writes the pixels to the output file and prints width and height, which the
        // shell sends to a file beside it.
        std::string command = "/usr/bin/python3 " + script() + " read " + path + " " + out + " > " + out + ".size";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream(out + ".size") >> *w >> *h;
        return fileBytes(out);
    }
};

TEST_F(EngineTest, EveryReaderVariantMatchesPillowsDecode)
{
    std::string fx = fixtures();
    std::ifstream manifest(fx + "/manifest");
    ASSERT_TRUE(manifest) << "no fixtures";
    std::string name;
    int32_t w, h, tolerance;
    int files = 0;
    // Each line of the manifest gives a file's name, its width and height, and the largest
    // difference allowed for a channel.
    while (manifest >> name >> w >> h >> tolerance) {
        SCOPED_TRACE(name);
        ++files;
        std::vector<uint8_t> expected = fileBytes(fx + "/" + name + ".rgba");
        ASSERT_EQ(expected.size(), 4u * w * h);
        IeImgRep* image = readImage(fx + "/" + name);
        ASSERT_TRUE(image->isValid());
        ASSERT_EQ(image->size().width, w);
        ASSERT_EQ(image->size().height, h);
        // Keeping the largest difference over the whole image gives one message per file instead
        // of one for each pixel that is off.
        int worst = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint8_t got[4];
                rgbaAt(image, x, y, got);
                for (int c = 0; c < 4; ++c)
                    worst = std::max(worst, std::abs(got[c] - expected[4 * (static_cast<size_t>(y) * w + x) + c]));
            }
        EXPECT_LE(worst, tolerance);
        image->release();
    }
    // A manifest that is cut short or empty would end the loop early and pass without this count.
    EXPECT_EQ(files, 46);
}

TEST_F(EngineTest, PixelTypesAndColourSpacesFollowTheFile)
{
    std::string fx = fixtures();
    struct Case {
        const char* file;
        IePixTyp type;
        // A kind of 0 means that the colour space is not checked, as for the one-bit images.
        int kind;
    };
    const Case cases[] = {
        {"bw.bmp", iePixTypBit, 0},
        {"pal8.bmp", iePixTypByte, csKindPalette},
        {"rle4.bmp", iePixTypByte, csKindPalette},
        {"rgb24.bmp", iePixTypRgbx, csKindRgb},
        {"grey.png", iePixTypByte, csKindGrey},
        {"paltrns.png", iePixTypByte, csKindPaletteAlpha},
        {"rgb.png", iePixTypRgbx, csKindRgb},
        {"rgba.png", iePixTypRgba, csKindRgb},
        {"rgbtrns.png", iePixTypRgba, csKindRgb},
        {"greyalpha.png", iePixTypRgba, csKindRgb},
        {"bw.png", iePixTypBit, 0},
        {"grey.jpg", iePixTypByte, csKindGrey},
        {"colour.jpg", iePixTypRgbx, csKindRgb},
        {"rgba.tga", iePixTypRgba, csKindRgb},
        {"grey.tga", iePixTypByte, csKindGrey},
        {"pal.tga", iePixTypByte, csKindPalette},
        {"paltrns.gif", iePixTypByte, csKindPaletteAlpha},
        {"pal.gif", iePixTypByte, csKindPalette},
        {"bw.pcx", iePixTypBit, 0},
        {"rgb.pcx", iePixTypRgbx, csKindRgb},
        {"rgba.tif", iePixTypRgba, csKindRgb},
        {"pal.tif", iePixTypByte, csKindPalette},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        IeImgRep* image = readImage(fx + "/" + c.file);
        ASSERT_TRUE(image->isValid());
        EXPECT_EQ(image->pixTyp(), c.type);
        if (c.kind) {
            EXPECT_EQ(image->colorSpace()->kind(), c.kind);
        }
        // The fixtures are 37 pixels wide. One-bit rows are filled up to whole 32-bit words, so 37
        // bits take 2 words or 8 bytes; byte rows have no padding, and four-byte pixels take 4 *
        // 37 = 148.
        EXPECT_EQ(image->bytesPerRow(), c.type == iePixTypBit ? 8 : c.type == iePixTypByte ? 37 : 148);
        image->release();
    }
}

TEST_F(EngineTest, WritersAreReadBackByPillow)
{
    std::string fx = fixtures();
    std::vector<uint8_t> source = fileBytes(fx + "/rgba.png.rgba");
    IeImgRep* image = rgbaImage(37, 23, source);
    struct Case {
        const char* format;
        const char* file;
        // Tells whether the format keeps alpha. Where it does not, Pillow must report every pixel
        // as opaque, which the loop below allows for on each fourth byte.
        bool alpha;
    };
    for (const Case& c : {Case{"BMP", "out.bmp", false}, Case{"TGA", "out.tga", true}, Case{"TIFF", "out.tif", true}}) {
        SCOPED_TRACE(c.format);
        std::string path = (root / c.file).string();
        IeFileDesc* desc = ieFileDescConstructor2(path.c_str(), c.format, 1);
        ASSERT_EQ(image->save(desc, 0), 1);
        desc->release();
        int32_t w = 0, h = 0;
        std::vector<uint8_t> back = pillow(path, &w, &h);
        ASSERT_EQ(w, 37);
        ASSERT_EQ(h, 23);
        ASSERT_EQ(back.size(), source.size());
        for (size_t i = 0; i < back.size(); ++i)
            ASSERT_EQ(back[i], i % 4 == 3 && !c.alpha ? 255 : source[i]) << i;
        // The engine reads its own files too.
        IeImgRep* again = readImage(path);
        ASSERT_TRUE(again->isValid());
        uint8_t px[4];
        // The last pixel of the last row, number 22 * 37 + 36 = 850, goes wrong if rows are padded
        // or ordered differently in writing and reading.
        rgbaAt(again, 36, 22, px);
        EXPECT_EQ(px[0], source[4 * (22 * 37 + 36)]);
        again->release();
    }
    // A writer not loaded saves nothing; a failed write keeps the file.
    std::string kept = (root / "out.bmp").string();
    std::vector<uint8_t> before = fileBytes(kept);
    // The image differs in size from the one saved before, so a write that went through would
    // change the file.
    IeImgRep* blank = ieImgRepConstructor2({3, 2}, iePixTypRgba, csRgb, ieSizeAny);
    IeFileDesc* desc = ieFileDescConstructor2(kept.c_str(), "BMP", 1);
    tvhost::failFileWriteStep(tvhost::WriteStep::Write, 1);
    EXPECT_EQ(blank->save(desc, 0), 0);
    // The TearDown of this fixture does not disarm the step, so it is done here in case the
    // failure was not used up.
    tvhost::failFileWriteStep(tvhost::WriteStep::Write, 0);
    EXPECT_EQ(fileBytes(kept), before);
    ieRep.unloadAll();
    // The description still names the format, but the writer is looked for at the time of saving,
    // and now there is none.
    EXPECT_EQ(blank->save(desc, 0), 0);
    EXPECT_EQ(fileBytes(kept), before);
    IeFileDesc* gif = ieFileDescConstructor2(kept.c_str(), "GIF", 1);
    EXPECT_EQ(blank->save(gif, 0), 0);
    gif->release();
    desc->release();
    blank->release();
    image->release();
}

TEST_F(EngineTest, PlugInsDecideWhatIsReadAndUnknownNamesFailSilently)
{
    std::string fx = fixtures();
    ieRep.unloadAll();
    EXPECT_EQ(ieRep.loadPlugIn("iexyzrd70.dll", 1), 0);
    EXPECT_EQ(ieRep.loadPlugIn(nullptr, 1), 0);
    // The file is sound, but no reader for it is loaded, which gives an invalid image just as
    // damage does.
    IeImgRep* png = readImage(fx + "/rgb.png");
    EXPECT_FALSE(png->isValid());
    png->release();
    // Names are taken without regard to case or folder.
    EXPECT_EQ(ieRep.loadPlugIn("C:\\Engine\\IEPNGRD70.DLL", 1), 1);
    png = readImage(fx + "/rgb.png");
    EXPECT_TRUE(png->isValid());
    png->release();
    // The LZW plug-in loads and reads nothing of its own.
    EXPECT_EQ(ieRep.loadPlugIn("ielzwdec70.dll", 1), 1);
    // The TIFF reader itself is still not loaded, so the decoder on its own does not make the file
    // readable.
    IeImgRep* tiff = readImage(fx + "/rgba.tif");
    EXPECT_FALSE(tiff->isValid());
    tiff->release();
    IeImgRep* missing = readImage(fx + "/none.png");
    EXPECT_FALSE(missing->isValid());
    missing->release();
}

TEST_F(EngineTest, DamagedAndHostileFilesAreInvalidImages)
{
    std::string fx = fixtures();
    struct Case {
        const char* source;
        size_t cut;  // bytes kept; 0: the header patched instead
        size_t at;
        std::vector<uint8_t> patch;
    };
    const Case cases[] = {
        {"rgb.png", 60, 0, {}},
        {"colour.jpg", 100, 0, {}},
        {"rgb24.bmp", 70, 0, {}},
        {"rgb.tga", 30, 0, {}},
        {"rgb.tif", 16, 0, {}},
        {"pal.gif", 20, 0, {}},
        {"pal.pcx", 64, 0, {}},
        // Sizes past the engine's largest image, claimed in the header.
        {"rgb24.bmp", 0, 18, {0x30, 0x75, 0, 0, 0x30, 0x75, 0, 0}},
        {"rgb.tga", 0, 12, {0xFF, 0x7F, 0xFF, 0x7F}},
        {"rgb.pcx", 0, 8, {0xFF, 0x7F, 0xFF, 0x7F}},
        {"rgb.png", 0, 16, {0, 0, 0x7F, 0xFF, 0, 0, 0x7F, 0xFF}},
        // A BMP whose palette claims more than it holds, and one whose
        // pixels start past the file.
        {"pal8.bmp", 0, 10, {0xFF, 0xFF, 0, 0}},
        {"rgb24.bmp", 0, 28, {7, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + std::to_string(c.cut) + " " + std::to_string(c.at));
        std::vector<uint8_t> bytes = fileBytes(fx + "/" + c.source);
        // A cut never lengthens a file, since the smaller size is taken. A patch overwrites bytes
        // in place, so it must lie within the file.
        if (c.cut)
            bytes.resize(std::min(c.cut, bytes.size()));
        else
            std::copy(c.patch.begin(), c.patch.end(), bytes.begin() + c.at);
        // The damaged copy gets a name of its own, so the fixture stays whole for later cases that
        // start from the same file.
        std::string path = (root / ("bad-" + std::string(c.source))).string();
        writeBytes(path, bytes);
        IeImgRep* image = readImage(path);
        EXPECT_FALSE(image->isValid());
        // An invalid image gives no rows, so code that forgets to ask isValid meets a null
        // pointer.
        EXPECT_EQ(image->row(0), nullptr);
        image->release();
    }
    // Bytes that are no picture at all, and an empty file.
    writeBytes((root / "noise").string(), std::vector<uint8_t>(300, 0x5A));
    writeBytes((root / "empty").string(), {});
    for (const char* f : {"noise", "empty"}) {
        IeImgRep* image = readImage((root / f).string());
        EXPECT_FALSE(image->isValid()) << f;
        image->release();
    }
}

TEST_F(EngineTest, ReadersTakeRegionsMirroredAndWritesAreClipped)
{
    std::vector<uint8_t> px(4 * 5 * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        // Five pixels to a row, so pixel (x, y) has the number 5y + x in its red byte, and the
        // expected tables below can be read as positions.
        px[i] = static_cast<uint8_t>(i / 4);  // the pixel's number, row by row
        px[i + 3] = 255;
    }
    IeImgRep* image = rgbaImage(5, 4, px);
    struct Case {
        IeSize region;
        IeOffset offset;
        int mirror;
        std::vector<std::vector<int>> numbers;
    };
    // A region of {0, 0} reaches to the image's far edges, so from (4, 3) it holds just pixel 19.
    // At offset (1, 1) a region starts with number 5 * 1 + 1 = 6. Mirroring turns the chosen
    // region and not the whole image, so the same pixels come out in another order.
    const Case cases[] = {
        {{0, 0}, {0, 0}, 0, {{0, 1, 2, 3, 4}, {5, 6, 7, 8, 9}, {10, 11, 12, 13, 14}, {15, 16, 17, 18, 19}}},
        {{3, 2}, {1, 1}, 0, {{6, 7, 8}, {11, 12, 13}}},
        {{3, 2}, {1, 1}, ieMirrorLeftRight, {{8, 7, 6}, {13, 12, 11}}},
        {{3, 2}, {1, 1}, ieMirrorTopBottom, {{11, 12, 13}, {6, 7, 8}}},
        {{3, 2}, {1, 1}, ieMirrorLeftRight | ieMirrorTopBottom, {{13, 12, 11}, {8, 7, 6}}},
        {{9, 9}, {3, 2}, 0, {{13, 14}, {18, 19}}},  // clipped to the image
        {{0, 0}, {4, 3}, 0, {{19}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mirror);
        IeFilter* f = image->reader(c.region, c.offset, c.mirror, -1, 0);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->pixTyp(), iePixTypRgba);
        EXPECT_NE(f->castToReadContext(), nullptr);
        auto rows = rowsOf(f);
        ASSERT_EQ(rows.size(), c.numbers.size());
        for (size_t r = 0; r < rows.size(); ++r) {
            ASSERT_EQ(rows[r].size(), 4 * c.numbers[r].size());
            for (size_t x = 0; x < c.numbers[r].size(); ++x)
                EXPECT_EQ(rows[r][4 * x], c.numbers[r][x]) << r << " " << x;
        }
    }
    // Column 5 is one past the last, which leaves nothing to read: the answer is null, not an
    // empty filter.
    EXPECT_EQ(image->reader({2, 2}, {5, 0}, 0, -1, 0), nullptr);
    // A write lands at its position, clipped at every edge; a clear
    // blanks every byte.
    IeImgRep* canvas = ieImgRepConstructor2({4, 3}, iePixTypRgba, csRgb, ieSizeAny);
    // At (-2, 1) the first two source columns fall off the left edge, and source rows 0 and 1 land
    // in canvas rows 1 and 2. Canvas row 0 and column 3 are not touched.
    EXPECT_EQ(canvas->write(image->reader({0, 0}, {0, 0}, 0, -1, 0), {-2, 1}, -1, 0, 0, iePixelNull, 0), 1);
    const int expected[3][4] = {{-1, -1, -1, -1}, {2, 3, 4, -1}, {7, 8, 9, -1}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint8_t* p = canvas->row(y) + 4 * x;
            // Pixels marked -1 must still be as blank as in a new image. The alpha tells, since
            // each source pixel has 255 there.
            if (expected[y][x] < 0)
                EXPECT_EQ(p[3], 0) << x << " " << y;
            else
                EXPECT_EQ(p[0], expected[y][x]) << x << " " << y;
        }
    EXPECT_EQ(canvas->clear(0, ieSizeFull, ieOffsetOrigin, 0), 1);
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(canvas->row(y)[i], 0);
    IeRowAccess* rows = canvas->rowAccess(ieSizeFull, 0);
    EXPECT_EQ(rows->row(2), canvas->row(2));
    // The canvas has three rows, so row 3 is past the end and gives null.
    EXPECT_EQ(rows->row(3), nullptr);
    canvas->release();
    // The row access holds its image.
    EXPECT_NE(rows->row(0), nullptr);
    delete rows;
    image->release();
}

// The README's definitions, written again here.
std::vector<double> scaleReference(const std::vector<uint8_t>& in, int w, int h, int W, int H, int quality)
{
    // For each of N output positions, lists the source positions that feed it with their weights,
    // which add up to 1. Both directions use it, so a pixel is a weighted sum of weighted sums.
    auto taps = [&](int n, int N) {
        std::vector<std::vector<std::pair<int, double>>> t(N);
        for (int o = 0; o < N; ++o) {
            double r = double(n) / N;
            if (quality == 3) {
                // Quality 3 averages by area: output o covers the span from o * r to (o + 1) * r.
                // For 5 pixels into 2, r is 2.5, and output 0 takes pixels 0, 1 and 2 with weights
                // 0.4, 0.4 and 0.2.
                double a = o * r, b = (o + 1) * r;
                for (int i = 0; i < n; ++i) {
                    double cover = std::min(b, i + 1.0) - std::max(a, double(i));
                    if (cover > 0)
                        t[o].push_back({i, cover / (b - a)});
                }
            } else {
                // Otherwise the two nearest pixels are blended by the distance between pixel
                // centres. For 5 into 8, output 1 lies at 1.5 * 0.625 - 0.5 = 0.4375, so pixel 0
                // weighs 0.5625 and pixel 1 weighs 0.4375. The clamp repeats the edge pixels.
                double u = std::clamp((o + 0.5) * r - 0.5, 0.0, n - 1.0);
                int i = int(std::floor(u));
                t[o].push_back({i, 1 - (u - i)});
                // At the last pixel the clamp has made the fraction 0, so leaving out the missing
                // neighbour loses no weight.
                if (i + 1 < n)
                    t[o].push_back({i + 1, u - i});
            }
        }
        return t;
    };
    auto cx = taps(w, W), cy = taps(h, H);
    std::vector<double> out(4 * W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 4; ++c) {
                // Down the rows first, then across: the sums of the
                // definition in one order, so that halves round alike.
                double v = 0;
                for (auto [i, wx] : cx[x]) {
                    double column = 0;
                    for (auto [j, wy] : cy[y])
                        column += wy * in[4 * (j * w + i) + c];
                    v += wx * column;
                }
                // Halves round up, for example 12.5 to 13, and the engine has to do the same for
                // the exact comparison to hold.
                out[4 * (y * W + x) + c] = std::floor(v + 0.5);
            }
    return out;
}

TEST_F(EngineTest, ScalingFollowsItsDefinitions)
{
    const int w = 5, h = 3;
    std::vector<uint8_t> px(4 * w * h);
    for (int i = 0; i < w * h; ++i) {
        px[4 * i] = static_cast<uint8_t>(i * 17);
        px[4 * i + 1] = static_cast<uint8_t>(250 - i * 9);
        px[4 * i + 2] = static_cast<uint8_t>((i * i * 5) % 256);
        px[4 * i + 3] = static_cast<uint8_t>(100 + i * 10);
    }
    IeImgRep* image = rgbaImage(w, h, px);
    struct Case {
        double fx, fy;
        int quality;
        int W, H;
    };
    // The last two numbers are the expected size: 5 * 1.6 = 8 and 3 * 0.7 = 2.1, which gives 2.
    // The final case would shrink to nothing, but each side stays at least 1.
    const Case cases[] = {{1.6, 0.7, 2, 8, 2},
                          {1.6, 0.7, 3, 8, 2},
                          {0.4, 2.0, 3, 2, 6},
                          {0.4, 2.0, 2, 2, 6},
                          {1.0, 1.0, 2, 5, 3},
                          {1.0, 1.0, 3, 5, 3},
                          {0.01, 0.01, 3, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fx) + " " + std::to_string(c.quality));
        IeFilter* f = newIefScale(image->reader(ieSizeFull, ieOffsetOrigin, 0, -1, 0), c.fx, c.fy, c.quality);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->size().width, c.W);
        EXPECT_EQ(f->size().height, c.H);
        std::vector<double> expected = scaleReference(px, w, h, c.W, c.H, c.quality);
        auto rows = rowsOf(f);
        ASSERT_EQ(rows.size(), static_cast<size_t>(c.H));
        for (int y = 0; y < c.H; ++y)
            for (int i = 0; i < 4 * c.W; ++i)
                EXPECT_EQ(rows[y][i], expected[4 * y * c.W + i]) << y << " " << i;
    }
    // The identity gives the pixels back.
    IeImgRep* same =
        ieImgRepConstructor3(newIefScale(image->reader(ieSizeFull, ieOffsetOrigin, 0, -1, 0), 1, 1, 2), ieSizeAny, 0);
    // The comparison runs from row 0 through all 60 bytes, so it also relies on the rows lying one
    // after another without gaps.
    EXPECT_EQ(std::memcmp(same->row(0), px.data(), px.size()), 0);
    same->release();
    // A factor of zero, one that is not a number, a result far too large and a missing source each
    // give null instead of a filter.
    EXPECT_EQ(newIefScale(image->reader(ieSizeFull, ieOffsetOrigin, 0, -1, 0), 0.0, 1, 2), nullptr);
    EXPECT_EQ(newIefScale(image->reader(ieSizeFull, ieOffsetOrigin, 0, -1, 0), NAN, 1, 2), nullptr);
    EXPECT_EQ(newIefScale(image->reader(ieSizeFull, ieOffsetOrigin, 0, -1, 0), 1e6, 1e6, 2), nullptr);
    EXPECT_EQ(newIefScale(nullptr, 1, 1, 2), nullptr);
    image->release();
}

TEST_F(EngineTest, DiffusionCarriesTheErrorFloydSteinbergsWay)
{
    const int w = 6, h = 4;
    std::vector<uint8_t> px(4 * w * h);
    for (int i = 0; i < w * h; ++i) {
        px[4 * i] = static_cast<uint8_t>((i * 37) % 256);
        px[4 * i + 1] = static_cast<uint8_t>((i * 59 + 20) % 256);
        px[4 * i + 2] = static_cast<uint8_t>(128);
        px[4 * i + 3] = 255;
    }
    const uint8_t entries[] = {0, 0, 0, 255, 255, 255, 255, 255, 200, 40, 90, 255, 10, 220, 130, 255};
    CsSpaceRep* space = csSpaceRepConstructor1(csRgb, 4, 0, entries, 0);
    // With a count of 2 the search is limited to the first two entries, although the space still
    // holds four.
    for (int count : {4, 2}) {
        SCOPED_TRACE(count);
        // The reference: the error of each pixel 7/16 right, 3/16 below
        // left, 5/16 below, 1/16 below right; values clamped first.
        std::vector<double> err(3 * w * h, 0.0);
        std::vector<int> expected(w * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double v[3];
                // The value is clamped before the search, and the error passed on is measured from
                // the clamped value. This keeps carried error from growing without bound.
                for (int c = 0; c < 3; ++c)
                    v[c] = std::clamp(px[4 * (y * w + x) + c] + err[3 * (y * w + x) + c], 0.0, 255.0);
                int best = 0;
                double bestD = 1e300;
                for (int e = 0; e < count; ++e) {
                    double d = 0;
                    for (int c = 0; c < 3; ++c)
                        d += (v[c] - entries[4 * e + c]) * (v[c] - entries[4 * e + c]);
                    // The strict comparison leaves a tie with the entry of the lower index, and
                    // the engine must settle ties the same way.
                    if (d < bestD) {
                        bestD = d;
                        best = e;
                    }
                }
                expected[y * w + x] = best;
                // Error that would fall outside the image is dropped and not shared among the
                // other neighbours. An error of -55 gives the right neighbour -55 * 7 / 16, about
                // -24.06.
                auto add = [&](int xx, int yy, double part) {
                    if (xx < 0 || xx >= w || yy >= h)
                        return;
                    for (int c = 0; c < 3; ++c)
                        err[3 * (yy * w + xx) + c] += (v[c] - entries[4 * best + c]) * part;
                };
                add(x + 1, y, 7.0 / 16);
                add(x - 1, y + 1, 3.0 / 16);
                add(x, y + 1, 5.0 / 16);
                add(x + 1, y + 1, 1.0 / 16);
            }
        IeImgRep* image = rgbaImage(w, h, px);
        IeImgRep* reduced = ieImgRepConstructor3(
            newIefAdaptiveDiffuse(image->reader(ieSizeFull, ieOffsetOrigin, 0, -1, 0), count, space), ieSizeAny, 0);
        ASSERT_TRUE(reduced->isValid());
        EXPECT_EQ(reduced->pixTyp(), iePixTypByte);
        // The result carries the very space that was passed in, not a copy, so its bytes are
        // indexes into the test's own entries.
        EXPECT_EQ(reduced->colorSpace(), space);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(reduced->row(y)[x], expected[y * w + x]) << x << " " << y;
        reduced->release();
        image->release();
    }
    space->release();
}

TEST_F(EngineTest, TheGradientBlendsAlongItsLineAndIsConstantAcross)
{
    const uint8_t entries[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
    struct Case {
        int n;
        IePoint start, end;
    };
    // A slanting line, a vertical one whose ends lie outside the image, and one without length.
    for (const Case& c : {Case{3, {1, 1}, {5, 3}}, Case{2, {3, -4}, {3, 8}}, Case{3, {2, 2}, {2, 2}}}) {
        SCOPED_TRACE(c.n);
        CsSpaceRep* space = csSpaceRepConstructor1(csRgb, c.n, 0, c.n == 3 ? entries : entries + 4, 0);
        const uint8_t* e = space->entries();
        IeFilter* g = newIefGradient({7, 5}, iePixTypRgbx, 0, 0, c.start, c.end, space, nullptr, nullptr);
        // Released before any row is pulled, so the filter has to hold the space itself.
        space->release();
        ASSERT_NE(g, nullptr);
        auto rows = rowsOf(g);
        ASSERT_EQ(rows.size(), 5u);
        double dx = c.end.x - c.start.x, dy = c.end.y - c.start.y, l2 = dx * dx + dy * dy;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                // Projects the pixel onto the line and keeps the share of the way along it. From
                // (1, 1) to (5, 3), pixel (3, 2) gives (2 * 4 + 1 * 2) / 20 = 0.5, the middle
                // colour of three. Without length the share is 0, and the first colour fills the
                // image.
                double t = l2 > 0 ? std::clamp(((x - c.start.x) * dx + (y - c.start.y) * dy) / l2, 0.0, 1.0) : 0.0;
                double p = t * (c.n - 1);
                // At the end of the line p equals n - 1, and the limit keeps the next entry in
                // range: with three colours p = 2 gives entry 1 and a fraction of 1, which is
                // wholly entry 2.
                int i = std::min(int(std::floor(p)), c.n - 2);
                double f = p - i;
                const uint8_t* a = c.n == 3 ? entries + 4 * i : entries + 4 + 4 * i;
                for (int ch = 0; ch < 3; ++ch)
                    EXPECT_EQ(rows[y][4 * x + ch], std::floor(a[ch] * (1 - f) + a[4 + ch] * f + 0.5)) << x << " " << y;
                EXPECT_EQ(rows[y][4 * x + 3], 255);
            }
        (void)e;
    }
    CsSpaceRep* one = csSpaceRepConstructor1(csRgb, 1, 0, entries, 0);
    // A single colour leaves nothing to blend between, so there is no gradient.
    EXPECT_EQ(newIefGradient({7, 5}, iePixTypRgbx, 1, 0, {0, 0}, {1, 1}, one, nullptr, nullptr), nullptr);
    one->release();
}

// A filter of the module's kind: its own members, init, and produceRow.
class NumberRows final : public IeFilter {
public:
    // The counter belongs to the caller and must outlive the filter, which adds to it for each row
    // produced.
    explicit NumberRows(int* produced) : IeFilter(0), produced_(produced)
    {
        // Has to come before the buffer is made, because the size and pixel type set here
        // determine bytesPerRow: 3 pixels of 4 bytes are 12.
        init({3, 4}, iePixTypRgba, csRgb);
        buffer_ = newIeBuffer(static_cast<size_t>(bytesPerRow()), nullptr);
    }
    ~NumberRows() override { buffer_->release(); }
    // Returns the same buffer each time, so a row lasts until the next call. Row 2 holds 20, 21,
    // 22 in red. Nothing here stops at the height; that is left to whoever pulls the rows.
    const uint8_t* produceRow() override
    {
        uint8_t* b = buffer_->data();
        for (int x = 0; x < 3; ++x) {
            b[4 * x] = static_cast<uint8_t>(*produced_ * 10 + x);
            b[4 * x + 1] = b[4 * x + 2] = 0;
            b[4 * x + 3] = 255;
        }
        ++*produced_;
        return b;
    }

private:
    int* produced_;
    IeBuffer* buffer_;
};

TEST_F(EngineTest, ADerivedFiltersRowsArePulledIntoAnImage)
{
    int produced = 0;
    IeImgRep* image = ieImgRepConstructor3(new NumberRows(&produced), ieSizeAny, 0);
    // Making the image has already pulled the whole filter, and no fifth row was asked for.
    EXPECT_EQ(produced, 4);
    ASSERT_TRUE(image->isValid());
    EXPECT_EQ(image->size().width, 3);
    EXPECT_EQ(image->size().height, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(image->row(y)[4 * x], y * 10 + x);
    image->release();
    // Through a scaling filter too: the engine pulls the rows it needs.
    produced = 0;
    IeImgRep* twice = ieImgRepConstructor3(newIefScale(new NumberRows(&produced), 2, 2, 2), ieSizeAny, 0);
    // Eight output rows are blended from four source rows, each produced once, so the scaler keeps
    // what it still needs and does not ask again.
    EXPECT_EQ(produced, 4);
    EXPECT_EQ(twice->size().width, 6);
    EXPECT_EQ(twice->size().height, 8);
    twice->release();
}

TEST_F(EngineTest, ColourSpacesAreCopiedBeforeASharedOneChanges)
{
    const uint8_t entries[] = {1, 2, 3, 4, 5, 6, 7, 8};
    CsSpaceRep* space = csSpaceRepConstructor1(csRgb, 2, 0, entries, 0);
    EXPECT_EQ(space->kind(), csKindPalette);
    CsSpaceRep* held = space;
    // A second reference makes the space shared, which is what forces the copy below.
    held->addRef();
    const uint8_t red[4] = {255, 0, 0, 255};
    // Takes the address of the pointer because it may put a copy in its place. It then gives up
    // the caller's reference to the old space, which leaves that one with a count of 1.
    ASSERT_TRUE(csSpaceSetEntry(&space, 1, red));
    EXPECT_NE(space, held);
    EXPECT_EQ(held->refCount, 1);
    uint8_t e[4];
    ASSERT_TRUE(held->entry(1, e));
    // Entry 1 begins at the fifth byte, so the old space still shows 5 while the copy shows the
    // new red.
    EXPECT_EQ(e[0], 5);
    ASSERT_TRUE(space->entry(1, e));
    EXPECT_EQ(e[0], 255);
    // Alone, it changes in place.
    CsSpaceRep* before = space;
    ASSERT_TRUE(csSpaceSetEntry(&space, 0, red));
    EXPECT_EQ(space, before);
    // The space has entries 0 and 1; an index past the end or below zero is refused.
    EXPECT_FALSE(csSpaceSetEntry(&space, 2, red));
    EXPECT_FALSE(space->entry(-1, e));
    space->release();
    held->release();
    // The null image and the RGB space outlive any release.
    ieImgNull->addRef();
    ieImgNull->release();
    EXPECT_FALSE(ieImgNull->isValid());
    EXPECT_EQ(csRgb->kind(), csKindRgb);
}

}  // namespace
