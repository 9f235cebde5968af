// The image engine's table format in a kit context: the recogniser's
// table of names, PNG and JPEG pictures read as RGBA and RGB tables
// against Pillow's decode, gets past the end, the gradient pseudo-file and
// the registry after a pass.
#include "output/kitimageformat.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "drawingdata/renderdata.h"
#include "kit/kit.h"
#include "kit/tables/table_io.h"
#include "kit/tables/table_load.h"
#include "output/backgrounds.h"
#include "output/imagebridge.h"
#include "pictures.h"
#include "shell/hostfixture.h"

namespace {

// Checks the image engine's picture format from inside the kit: a fresh context gets the reader
// registered, and tables are then opened on files made with known pixels. Some tests load a whole
// picture into memory; others open a file table and call its get directly to test ranges. The
// expected colours come from Pillow's decode, from the known pixels or, for the gradient, from a
// second calculation in the test. The gradient takes its colours and angle from the global drawing
// data, so these are set before its table is opened and put back to defaults around each test.
class KitImageFormat : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        drawingData = drawingDataDefaults();
        ASSERT_EQ(createKitContext(&ctx), 0);
        // The reader is added to this context's own list of formats, so the context has to exist
        // first. An answer of 1 means it was added.
        ASSERT_EQ(registerIeImageReader(ctx), 1);
    }
    void TearDown() override
    {
        // Taking the format out works on the context, so it comes before the context is destroyed.
        restoreKitImageFormats(ctx);
        destroyKitContext(ctx);
        // Released first and then set to defaults; the other way round, whatever the data still
        // held would be lost.
        drawingDataRelease(&drawingData);
        drawingData = drawingDataDefaults();
        HostFixture::TearDown();
    }
    std::string picture(const std::string& name, int w, int h, const char* format = nullptr)
    {
        std::string path = dir.file(name);
        // An EXPECT and not an ASSERT, because a fatal check cannot be used in a function that
        // returns a value. The path comes back even if the picture was not written.
        EXPECT_TRUE(writeKnownPicture(path, w, h, format)) << "Pillow must be installed";
        return path;
    }
    // The caller owns the table and has to release it. With a status pointer the result is handed
    // back unjudged; without one, anything but 0 fails the test.
    Table* load(int type, const std::string& path, int32_t* status = nullptr)
    {
        Table* t = nullptr;
        EXPECT_EQ(newTable(&t, ctx, kTblMemory), 0);
        int32_t s = createTableFromFile(t, type, "t", nullptr, path.c_str(), nullptr);
        if (status != nullptr)
            *status = s;
        else
            EXPECT_EQ(s, 0) << path;
        return t;
    }
    // Pillow's decode of a file as RGBA rows.
    std::vector<unsigned char> pillowDecode(const std::string& path)
    {
        std::string out = path + ".rgba";
        std::string command = "/usr/bin/python3 " TAVREL_SOURCE_DIR "/tests/platform/ie70_fixtures.py read '" + path +
                              "' '" + out + "' > /dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(out, std::ios::binary);
        // If the script wrote nothing the vector is empty, so callers check its size before
        // indexing into it.
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }

    VlContext* ctx = nullptr;
};

TEST_F(KitImageFormat, TheRecognisersNames)
{
    std::string png = picture("photo.png", 4, 3);
    // Pictures of the engine under names the kit's own formats read.
    std::string tga = picture("scene.TGA", 4, 3, "PNG");
    std::string bmp = picture("wood.Bmp", 4, 3, "PNG");
    std::string map = picture("env.MAP", 4, 3, "PNG");
    // This name answers 1 because a real picture lies behind it, not because of the gradient name:
    // the same lower-case name without a file answers 0 in the table below.
    std::string lowerGradient = picture("gradient.grd", 4, 3, "PNG");
    // Names ending in GRADIENT.GRD in capitals are accepted without any file, even with an X in
    // front. The endings tga, bmp and map are refused in any case of letters, though these files
    // hold PNG data. Other names need a readable file.
    struct Case {
        std::string name;
        int answer;
    } cases[] = {
        {png, 1},
        {tga, 0},
        {bmp, 0},
        {map, 0},
        {dir.file("maps/GRADIENT.GRD"), 1},
        {"GRADIENT.GRD", 1},
        {"XGRADIENT.GRD", 1},
        {dir.file("elsewhere/gradient.grd"), 0},
        {lowerGradient, 1},
        {dir.file("missing.png"), 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ieFormatProbe(nullptr, c.name.c_str()), c.answer) << c.name;
    EXPECT_EQ(ieFormatProbe(nullptr, nullptr), 0);
}

TEST_F(KitImageFormat, TheRegistryHoldsOneMoreFormatForAPass)
{
    // SetUp has already registered the reader, hence the one above the built-in count. Taking it
    // out and adding it again must not let the list grow.
    EXPECT_EQ(ctx->formatCount, kBuiltinFormatCount + 1);
    restoreKitImageFormats(ctx);
    EXPECT_EQ(ctx->formatCount, kBuiltinFormatCount);
    ASSERT_EQ(registerIeImageReader(ctx), 1);
    EXPECT_EQ(ctx->formatCount, kBuiltinFormatCount + 1);
}

TEST_F(KitImageFormat, PngAndJpegPicturesAsRgbaAndRgbTables)
{
    const int w = 9, h = 7;
    struct Case {
        const char* name;
        // PNG is lossless and must match exactly. Two JPEG decoders may round differently, so a
        // channel can be off by 2.
        int tolerance;
    } cases[] = {{"texture.png", 0}, {"texture.jpg", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = picture(c.name, w, h);
        std::vector<unsigned char> pillow = pillowDecode(path);
        ASSERT_EQ(pillow.size(), static_cast<size_t>(4 * w * h));
        for (int type : {kTblTypeRGBA8, kTblTypeRGB8}) {
            SCOPED_TRACE(type);
            Table* t = load(type, path);
            ASSERT_EQ(t->sizes[0], w);
            ASSERT_EQ(t->sizes[1], h);
            int bytes = type == kTblTypeRGBA8 ? 4 : 3;
            int worst = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int k = 0; k < bytes; ++k) {
                        // The table steps by its own texel size and Pillow's copy always by 4. At
                        // 3 bytes a texel, pixel (2, 1) is number 11 and starts at byte 33 here
                        // and at byte 44 there. Alpha is compared for RGBA tables alone.
                        int got = t->texels[static_cast<size_t>(t->bytesPerTexel) * (y * w + x) + k];
                        worst = std::max(worst, std::abs(got - pillow[4 * (y * w + x) + k]));
                    }
            EXPECT_LE(worst, c.tolerance);
            releaseTable(t);
        }
    }
}

TEST_F(KitImageFormat, AGetPastTheEndGivesWhatRemains)
{
    std::string path = picture("small.png", 5, 4);
    Table* t = nullptr;
    ASSERT_EQ(newTable(&t, ctx, kTblFile), 0);
    ASSERT_EQ(openTable(t, kTblTypeRGBA8, nullptr, path.c_str(), kKitOpenRead, nullptr), 0);
    std::vector<unsigned char> out(4 * 100);
    int32_t xy[2] = {3, 2};
    // Starts at -1, so a get that never sets the count cannot pass for one that delivered nothing.
    int32_t done = -1;
    // The get runs on from row to row. Texel (3, 2) is number 13 of the 20 in a 5 x 4 picture, so
    // 7 of the 100 asked for remain.
    ASSERT_EQ(t->ops.get(t, xy, 100, &done, out.data()), 0);
    // Two of row 2, then all of row 3.
    EXPECT_EQ(done, 2 + 5);
    EXPECT_EQ(out[0], knownPixel(3, 2)[0]);
    // The third texel delivered is the first of row 3; this is its blue byte.
    EXPECT_EQ(out[4 * 2 + 2], knownPixel(0, 3)[2]);
    int32_t type11[2] = {0, 3};
    Table* rgb = nullptr;
    ASSERT_EQ(newTable(&rgb, ctx, kTblFile), 0);
    ASSERT_EQ(openTable(rgb, kTblTypeRGB8, nullptr, path.c_str(), kKitOpenRead, nullptr), 0);
    ASSERT_EQ(rgb->ops.get(rgb, type11, 3, &done, out.data()), 0);
    EXPECT_EQ(done, 3);
    // RGB texels are packed 3 bytes apart, so byte 7 is the green of the third one, pixel (2, 3).
    EXPECT_EQ(out[3 * 2 + 1], knownPixel(2, 3)[1]);
    releaseTable(rgb);
    releaseTable(t);
}

TEST_F(KitImageFormat, TheGradientPseudoFile)
{
    BackgroundRecord& bg = drawingData.background;
    // Pure red, green and blue, so a wrong order of the colours or a wrong half of the line shows
    // in a whole channel.
    const double c1[3] = {1, 0, 0}, c2[3] = {0, 1, 0}, c3[3] = {0, 0, 1};
    std::memcpy(bg.gradientColour1, c1, sizeof c1);
    std::memcpy(bg.gradientColour2, c2, sizeof c2);
    std::memcpy(bg.gradientColour3, c3, sizeof c3);
    bg.horizon = 0.5;
    bg.height = 0.5;
    bg.rotation = 30;
    Table* t = nullptr;
    ASSERT_EQ(newTable(&t, ctx, kTblFile), 0);
    ASSERT_EQ(openTable(t, kTblTypeRGBA8, nullptr, "maps/GRADIENT.GRD", kKitOpenRead, nullptr), 0);
    EXPECT_EQ(t->sizes[0], kitGradientSide);
    EXPECT_EQ(t->sizes[1], kitGradientSide);
    EXPECT_EQ(t->aspect[0], 1);
    EXPECT_EQ(t->aspect[1], 1);
    // Rotation 30 turns the kit's line the other way from the render's, at
    // half the length: L = 0.5 x 512 x 0.5 = 128 from the centre (256, 256).
    const double a = 30 * M_PI / 180;
    // The offsets are cut towards zero, not rounded: cos 30 x 128 is 110.85 and D becomes 110, so
    // the line runs from y = 146 to y = 366.
    int C = static_cast<int>(std::trunc(std::sin(a) * 128)), D = static_cast<int>(std::trunc(std::cos(a) * 128));
    double sx = 256 + C, sy = 256 - D, ex = 256 - C, ey = 256 + D;
    std::vector<unsigned char> row(4 * kitGradientSide);
    int bad = 0;
    // Looks at a sample of rows and columns; the steps of 17 and 13 keep it off the powers of two.
    for (int y = 0; y < kitGradientSide; y += 17) {
        int32_t xy[2] = {0, y};
        int32_t done = 0;
        ASSERT_EQ(t->ops.get(t, xy, kitGradientSide, &done, row.data()), 0);
        ASSERT_EQ(done, kitGradientSide);
        for (int x = 0; x < kitGradientSide; x += 13) {
            double dx = ex - sx, dy = ey - sy;
            // How far along the line the pixel lies, from its projection on it. Pixels before the
            // start or beyond the end are held at 0 and 1 and take the end colours.
            double u = std::fmin(1, std::fmax(0, ((x - sx) * dx + (y - sy) * dy) / (dx * dx + dy * dy)));
            double p = 2 * u;
            // Two blends share the line, so p runs from 0 to 2. At p = 2 the index is held at 1
            // with f = 1, which gives the third colour and never reads a fourth. At u = 0.75, p is
            // 1.5, and green and blue both come to 128.
            int i = std::min(static_cast<int>(std::floor(p)), 1);
            double f = p - i;
            int want[3];
            for (int c = 0; c < 3; ++c) {
                const double* entries[3] = {c1, c2, c3};
                want[c] =
                    static_cast<int>(std::floor(255 * entries[i][c] * (1 - f) + 255 * entries[i + 1][c] * f + 0.5));
            }
            for (int c = 0; c < 3; ++c)
                if (row[4 * x + c] != want[c] && ++bad < 5)
                    ADD_FAILURE() << x << ", " << y << " channel " << c;
        }
    }
    EXPECT_EQ(bad, 0);
    // Gets stay inside the block: past its end only what remains.
    int32_t nearEnd[2] = {500, kitGradientSide - 1};
    int32_t done = -1;
    ASSERT_EQ(t->ops.get(t, nearEnd, 100, &done, row.data()), 0);
    // 500 + 12 = 512, the end of the last row, so nothing is left after that.
    EXPECT_EQ(done, 12);
    int32_t outside[2] = {-1, 0};
    ASSERT_EQ(t->ops.get(t, outside, 10, &done, row.data()), 0);
    // A start outside the block is no error: the get answers 0 and delivers no texels.
    EXPECT_EQ(done, 0);
    int32_t below[2] = {0, kitGradientSide};
    ASSERT_EQ(t->ops.get(t, below, 10, &done, row.data()), 0);
    EXPECT_EQ(done, 0);
    releaseTable(t);
    // An RGB gradient table delivers nothing.
    Table* rgb = nullptr;
    ASSERT_EQ(newTable(&rgb, ctx, kTblFile), 0);
    ASSERT_EQ(openTable(rgb, kTblTypeRGB8, nullptr, "GRADIENT.GRD", kKitOpenRead, nullptr), 0);
    int32_t origin[2] = {0, 0};
    ASSERT_EQ(rgb->ops.get(rgb, origin, 10, &done, row.data()), 0);
    EXPECT_EQ(done, 0);
    releaseTable(rgb);
}

TEST_F(KitImageFormat, OtherTypesAndUnreadableFilesAreRefused)
{
    Table* t = nullptr;
    ASSERT_EQ(newTable(&t, ctx, kTblFile), 0);
    // The type is set by hand because register looks at it before any file is opened. Texel types
    // the reader cannot deliver are turned down here.
    t->type = kTblTypeByte;
    EXPECT_EQ(ieFormatRegister(t), kTblUnsupported);
    t->type = kTblTypeRGBA8;
    ASSERT_EQ(ieFormatRegister(t), 0);
    std::string bad = dir.write("bad.png", std::string("not a picture"));
    // The file exists but does not decode, and that is answered like a file that was not found.
    EXPECT_EQ(t->ops.create(t, nullptr, bad.c_str(), 0, nullptr), kTblNotFound);
    // A refused create leaves no state on the table, so the release below has none of it to free.
    EXPECT_EQ(t->formatState, nullptr);
    releaseTable(t);
}

}  // namespace
