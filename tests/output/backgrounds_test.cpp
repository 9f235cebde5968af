// The render backgrounds against pixels the test computes: the gradient
// from the engine's documented blend between the points the background's
// geometry gives, the background image from the source picture's own
// pixels at the places its fit, offset, mirror and tiling put them, and
// the merge background from the viewport's picture.
#include "output/backgrounds.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "drawingdata/renderdata.h"
#include "drawingdata/renderhelpers.h"
#include "output/imagebridge.h"
#include "output/screenshot.h"
#include "pictures.h"
#include "shell/hostfixture.h"
#include "shell/msgformat.h"
#include "shell/msgprint.h"
#include "shell/programnames.h"

namespace {

// Renders backgrounds and compares them pixel by pixel with values worked out here: a blended
// gradient, a known picture that is fitted, placed, mirrored or tiled, and a reduced or
// palette-coded shot of the viewport. A test fills in the shared record, rows() asks for one row
// after another into picture, and at() reads a pixel back as RGBA. Images stay cached between
// rows, so a test that changes the record after a render calls ieReleaseCachedImages first. The
// merge tests also need a shot taken before rows are scaled.
struct Point {
    double x, y;
};

// The engine's linear gradient (platform/README.md): t along start->end,
// clamped, through the entries evenly, each channel rounded.
std::array<int, 4> gradientAt(int x, int y, Point s, Point e, const std::vector<std::array<int, 3>>& entries)
{
    double dx = e.x - s.x, dy = e.y - s.y, l2 = dx * dx + dy * dy;
    // The pixel is projected onto the line from start to end: 0 at the start, 1 at the end.
    // Coinciding points would divide by zero, so they give 0.
    double t = l2 > 0 ? ((x - s.x) * dx + (y - s.y) * dy) / l2 : 0;
    t = std::fmin(1.0, std::fmax(0.0, t));
    int n = static_cast<int>(entries.size());
    // n entries make n - 1 equal stretches. With three entries, t = 0.75 gives p = 1.5, so i = 1
    // and f = 0.5: halfway from the second to the third.
    double p = t * (n - 1);
    // At t = 1 the floor would be the last entry, and i + 1 would run past the end. Capping at n -
    // 2 gives f = 1 there, which is the last entry exactly. At least two entries are needed.
    int i = std::min(static_cast<int>(std::floor(p)), n - 2);
    double f = p - i;
    std::array<int, 4> out{0, 0, 0, 255};
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<int>(std::floor(entries[i][c] * (1 - f) + entries[i + 1][c] * f + 0.5));
    return out;
}

class Backgrounds : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        drawingData = drawingDataDefaults();
        record = backgroundDefaults();
    }
    // Caches, shot and depth are global to the process, so they are reset here even for tests that
    // never changed them. The depth matters after the eight-bit test. The base class goes last,
    // mirroring SetUp.
    void TearDown() override
    {
        ieReleaseCachedImages();
        screenShotRelease();
        tvhost::setScreenShotDepth(32);
        drawingDataRelease(&drawingData);
        // Back to defaults after the release, so that the next test does not start from released
        // data.
        drawingData = drawingDataDefaults();
        HostFixture::TearDown();
    }

    // Every row of a background, asked one at a time from row 0 as the
    // renderers ask; false when a row was refused.
    template <class F> bool rows(int w, int h, F&& row)
    {
        // The filler makes a pixel the renderer skipped stand out: it matches neither opaque black
        // nor an alpha of 255.
        picture.assign(static_cast<size_t>(w) * h * 4, 0xEE);
        for (int y = 0; y < h; ++y)
            if (!row(picture.data() + static_cast<size_t>(y) * w * 4, y))
                return false;
        // Set only when every row was accepted. After a refusal picture already has the new size
        // while width is the old one, so at() must not be used; callers therefore assert on the
        // result.
        width = w;
        return true;
    }
    std::array<int, 4> at(int x, int y) const
    {
        const unsigned char* p = &picture[4 * (static_cast<size_t>(y) * width + x)];
        return {p[0], p[1], p[2], p[3]};
    }
    std::string source(int w, int h, const char* name = "source.png")
    {
        std::string path = dir.file(name);
        EXPECT_TRUE(writeKnownPicture(path, w, h)) << "Pillow must be installed";
        return path;
    }
    void setImage(const std::string& path)
    {
        // Cuts a path that is too long for the record and still terminates it.
        std::snprintf(record.imageName, sizeof record.imageName, "%s", path.c_str());
    }
    bool image(int w, int h)
    {
        // The 1 asks for row y alone, and a result of 0 from the loader counts as a refusal.
        return rows(
            w, h, [&](unsigned char* out, int y) { return loadBackgroundImage(out, 1, y, w, h, &record, 1.0); });
    }

    BackgroundRecord record;
    std::vector<unsigned char> picture;
    int width = 0;
};

const double red[3] = {1, 0, 0}, green[3] = {0, 1, 0}, blue[3] = {0, 0, 1};

TEST_F(Backgrounds, GradientPointsFromHorizonHeightAndRotation)
{
    const int w = 64, h = 48;
    std::memcpy(record.gradientColour1, red, sizeof red);
    std::memcpy(record.gradientColour2, green, sizeof green);
    std::memcpy(record.gradientColour3, blue, sizeof blue);
    struct Case {
        double horizon, height, rotation;
        Point start, end;
        // Whether the middle colour takes part; it decides how many entries the expected gradient
        // gets.
        bool three;
    } cases[] = {
        // Middle of the top row to the middle of the bottom row.
        {0.5, 0.5, 0, {32, 0}, {32, 48}, true},
        // Across the middle row, L = 24 pixels either side of the centre.
        {0.5, 0.5, 90, {8, 24}, {56, 24}, true},
        // Horizon 1.0: both points up by half the width.
        {1.0, 0.5, 0, {32, -32}, {32, 16}, true},
        // Height 0: colours 1 and 3, half the height beyond each edge.
        {0.5, 0.0, 0, {32, -24}, {32, 72}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "horizon " << c.horizon << " height " << c.height << " rotation "
                                        << c.rotation);
        record.horizon = c.horizon;
        record.height = c.height;
        record.rotation = c.rotation;
        ASSERT_TRUE(rows(w, h, [&](unsigned char* out, int y) { return makeGradientImage(out, 1, y, w, h, &record); }));
        // Built to match the case. For height 0 only red and blue remain: at y = 24, t = (24 + 24)
        // / 96 = 0.5, and both channels become floor(127.5 + 0.5) = 128.
        std::vector<std::array<int, 3>> entries = {{255, 0, 0}};
        if (c.three)
            entries.push_back({0, 255, 0});
        entries.push_back({0, 0, 255});
        // Counts each wrong pixel but describes only the first four, so a wholly wrong gradient
        // does not flood the log. The && keeps matching pixels from being counted.
        int bad = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (at(x, y) != gradientAt(x, y, c.start, c.end, entries) && ++bad < 5)
                    ADD_FAILURE() << "pixel " << x << ", " << y;
        EXPECT_EQ(bad, 0);
        // The next case changes the record, and a gradient kept from this one would be compared
        // with the wrong points.
        ieReleaseCachedImages();
    }
}

TEST_F(Backgrounds, GradientAllRowsAtOnce)
{
    const int w = 8, h = 6;
    std::memcpy(record.gradientColour1, red, sizeof red);
    std::memcpy(record.gradientColour3, blue, sizeof blue);
    // At height 0 the second colour plays no part, so it is left unset.
    record.height = 0;
    std::vector<unsigned char> all(static_cast<size_t>(w) * h * 4);
    // With 0 as the second argument one call fills all rows. The result has to equal, byte for
    // byte, what the row-by-row calls give.
    EXPECT_EQ(makeGradientImage(all.data(), 0, 0, w, h, &record), 1);
    ASSERT_TRUE(rows(w, h, [&](unsigned char* out, int y) { return makeGradientImage(out, 1, y, w, h, &record); }));
    EXPECT_EQ(all, picture);
}

TEST_F(Backgrounds, FittedWithTheImagesAspectCropsTheLongSideEvenly)
{
    // 60 x 20 into 40 x 20: scale 1, 10 columns cut at each side.
    setImage(source(60, 20));
    record.fitToScreen = 1;
    record.useImageAspect = 1;
    ASSERT_TRUE(image(40, 20));
    for (int y = 0; y < 20; y += 3)
        for (int x = 0; x < 40; x += 3)
            ASSERT_EQ(at(x, y), knownPixel(x + 10, y)) << x << ", " << y;
    // A taller picture keeps the width and cuts rows evenly.
    ieReleaseCachedImages();
    // 40 x 30 into 40 x 20 is again scale 1, with (30 - 20) / 2 = 5 rows cut above and below.
    setImage(source(40, 30, "tall.png"));
    ASSERT_TRUE(image(40, 20));
    for (int y = 0; y < 20; y += 3)
        for (int x = 0; x < 40; x += 3)
            ASSERT_EQ(at(x, y), knownPixel(x, y + 5)) << x << ", " << y;
}

TEST_F(Backgrounds, FittedWithoutTheAspectStretchesOverTheRender)
{
    // 40 x 10 into 40 x 20: columns stay, rows doubled. The picture's rows
    // all alike (row 4 copied down) make the stretch exact.
    std::string path = dir.file("rows.png");
    std::string command = "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.new('RGB', (40, 10)); "
                          "px = im.load(); [px.__setitem__((x, y), ((x * 5 + 4) % 256, 31, (x * 3 + 44) % 256)) "
                          "for x in range(40) for y in range(10)]; im.save(sys.argv[1])\" '" +
                          path + "'";
    // Stops here if Python or Pillow is missing, since a render without the picture would only
    // give misleading failures.
    ASSERT_EQ(std::system(command.c_str()), 0);
    setImage(path);
    record.fitToScreen = 1;
    record.useImageAspect = 0;
    ASSERT_TRUE(image(40, 20));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; x += 5)
            ASSERT_EQ(at(x, y), knownPixel(x, 4)) << x << ", " << y;
}

TEST_F(Backgrounds, PlacedMirroredTiledAndClipped)
{
    const int w = 40, h = 30, iw = 12, ih = 8;
    setImage(source(iw, ih));
    record.fitToScreen = 0;
    record.scaleX = record.scaleY = 1.0;
    struct Case {
        const char* name;
        // A negative scaleX mirrors the picture left to right; its size still follows from the
        // magnitude.
        double scaleX, offsetX, offsetY;
        int tiling;
    } cases[] = {
        {"placed with an offset", 1.0, 5, -3, 0},
        {"mirrored left and right", -1.0, 5, -3, 0},
        {"tiled from far left", 1.0, -3.0 * iw - 7, 2, 1},
        {"tiled and mirrored", -1.0, 3, 100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record.scaleX = c.scaleX;
        record.offsetX = c.offsetX;
        record.offsetY = c.offsetY;
        record.tiling = c.tiling;
        ASSERT_TRUE(image(w, h));
        // Offsets run from centre to centre. In the first case the left edge is 5 - 6 + 20 = 19
        // and the top edge is -3 - 4 + 15 = 8.
        int px = static_cast<int>(c.offsetX) - iw / 2 + w / 2;
        int py = static_cast<int>(c.offsetY) - ih / 2 + h / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int sx = x - px, sy = y - py;
                if (c.tiling != 0) {
                    // The remainder of a negative number is negative in C++, so the size is added
                    // before a second remainder. In the last case px is 17: at x = 0, -17 % 12 is
                    // -5, and -5 + 12 gives column 7.
                    sx = ((sx % iw) + iw) % iw;
                    sy = ((sy % ih) + ih) % ih;
                }
                std::array<int, 4> want{0, 0, 0, 255};
                // Pixels outside the picture stay opaque black. Mirroring happens within a tile,
                // after the wrap, so tile column 0 shows picture column 11.
                if (sx >= 0 && sx < iw && sy >= 0 && sy < ih)
                    want = knownPixel(c.scaleX < 0 ? iw - 1 - sx : sx, sy);
                ASSERT_EQ(at(x, y), want) << x << ", " << y;
            }
        ieReleaseCachedImages();
    }
}

TEST_F(Backgrounds, APlacedImageLargerThanTheRenderIsClippedAtEveryEdge)
{
    setImage(source(60, 40));
    record.fitToScreen = 0;
    record.tiling = 0;
    // No offset is set, so the centring expected below also relies on the record's defaults.
    record.scaleX = record.scaleY = 1.0;
    ASSERT_TRUE(image(40, 20));
    // Centred: 10 columns and 10 rows cut at each side.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(at(x, y), knownPixel(x + 10, y + 10)) << x << ", " << y;
}

TEST_F(Backgrounds, AnImageWhollyOutsideTheRenderLeavesItBlank)
{
    setImage(source(12, 8));
    record.fitToScreen = 0;
    record.tiling = 0;
    record.scaleX = record.scaleY = 1.0;
    // Offset -26 puts the image's right edge on the render's left edge:
    // nothing of it is left to paste, which is no region at all rather than
    // the whole picture (mirrored, the region would start at column 0).
    const double cases[][3] = {{-26, 0, -1}, {-26, 0, 1}, {-100, 0, 1}, {100, 0, 1}, {0, 100, -1}};
    // The left edge is offset - 6 + 20: -26 gives -12, and 12 columns end at 0. An offset of 100
    // starts at column 114 of 40, and in the last case at row 100 - 4 + 10 = 106 of 20.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c[0] << ", " << c[1] << " scale " << c[2]);
        record.offsetX = c[0];
        record.offsetY = c[1];
        record.scaleX = c[2];
        // The rows have to be accepted: an image out of view is a blank background, not a failure.
        ASSERT_TRUE(image(40, 20));
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(at(x, y), (std::array<int, 4>{0, 0, 0, 255})) << x << ", " << y;
        ieReleaseCachedImages();
    }
}

TEST_F(Backgrounds, AMissingImageIsReportedOnceAndEveryRowRefused)
{
    setImage(dir.file("nowhere.png"));
    int refused = 0;
    std::vector<unsigned char> row(4 * 16);
    for (int y = 0; y < 10; ++y)
        refused += loadBackgroundImage(row.data(), 1, y, 16, 10, &record, 1.0) == 0 ? 1 : 0;
    EXPECT_EQ(refused, 10);
    // The expected text comes from the same formatter with the same arguments, so the test does
    // not fix the wording.
    std::string once = msgFormat(17, 1, record.imageName, productName());
    size_t first = transcript.find(once);
    EXPECT_NE(first, std::string::npos) << transcript;
    // The search resumes one character after the first hit, so a second report would be found. The
    // failed load thus has to be remembered across the ten calls.
    EXPECT_EQ(transcript.find(once, first + 1), std::string::npos) << transcript;
}

TEST_F(Backgrounds, FileTests)
{
    std::string good = source(7, 5);
    // The name says picture but the content is text, so the check has to look inside the file.
    std::string bad = dir.write("bad.png", std::string("not a picture at all"));
    int w = -1, h = -1;
    EXPECT_EQ(canReadImageFile(good.c_str()), 1);
    EXPECT_EQ(getImageFileSize(good.c_str(), &w, &h), 1);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 5);
    // Reset to -1 to show that a failed query leaves both outputs untouched.
    w = h = -1;
    EXPECT_EQ(canReadImageFile(bad.c_str()), 0);
    EXPECT_EQ(getImageFileSize(bad.c_str(), &w, &h), 0);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(canReadImageFile(nullptr), 0);
    EXPECT_EQ(canReadImageFile(""), 0);
    EXPECT_EQ(getImageFileSize(dir.file("none.png").c_str(), &w, &h), 0);
    EXPECT_EQ(w, -1);
}

// The viewport holds a picture of known pixels; the merge background is
// that picture, area-averaged down by the sub-sampling factor.
class MergeBackground : public Backgrounds {
protected:
    void SetUp() override
    {
        Backgrounds::SetUp();
        std::string error;
        // The viewport has exactly the picture's size, so shot pixels and picture pixels
        // correspond one to one. A failed assertion in SetUp also keeps the test body from
        // running.
        ASSERT_TRUE(tvhost::setViewportSize(16, 12));
        ASSERT_TRUE(tvhost::loadViewportPicture(source(16, 12, "screen.png"), 2, &error)) << error;
    }
    void TearDown() override
    {
        std::string error;
        tvhost::loadViewportPicture("", 2, &error);
        Backgrounds::TearDown();
    }
    // Red, green and blue lookup tables. They stay zero unless a test fills them; the sub-sampling
    // test passes them unfilled, and its expected pixels do not depend on them.
    unsigned char tables[3][256] = {};
};

TEST_F(MergeBackground, ReducedByTheSubSampling)
{
    ASSERT_EQ(screenShotTake(2), 1);
    // A factor of 2 turns the 16 x 12 shot into the 8 x 6 render asked for below.
    drawingData.prefs.subSampling = 2;
    OutputRegion region = {8, nullptr, tables[0], tables[1], tables[2]};
    ASSERT_TRUE(rows(
        8, 6, [&](unsigned char* out, int y) { return scaleScreenShot(out, 1, y, 8, 6, &record, 1.0, &region) == 1; }));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            std::array<int, 4> want{0, 0, 0, 255};
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += knownPixel(2 * x + dx, 2 * y + dy)[c];
                // Mean of the 2 x 2 block, rounded half up: values 10, 11, 12 and 14 sum to 47,
                // and 11.75 + 0.5 is cut to 12.
                want[c] = static_cast<int>(std::floor(sum / 4.0 + 0.5));
            }
            ASSERT_EQ(at(x, y), want) << x << ", " << y;
        }
}

TEST_F(MergeBackground, AnEightBitShotThroughItsColourTables)
{
    // The depth has to be set before the shot is taken, because the shot is stored at that depth.
    ASSERT_TRUE(tvhost::setScreenShotDepth(8));
    ASSERT_EQ(screenShotTake(2), 1);
    unsigned char palette[1024];
    screenShotGetPalette(palette);
    for (int i = 0; i < 256; ++i) {
        // Palette entries are four bytes with blue first, while the tables start with red. Entry 3
        // takes red from byte 14, green from 13 and blue from 12.
        tables[0][i] = palette[4 * i + 2];
        tables[1][i] = palette[4 * i + 1];
        tables[2][i] = palette[4 * i];
    }
    // No reduction, so each output pixel corresponds to a single palette index.
    drawingData.prefs.subSampling = 1;
    OutputRegion region = {16, nullptr, tables[0], tables[1], tables[2]};
    ASSERT_TRUE(rows(16, 12, [&](unsigned char* out, int y) {
        return scaleScreenShot(out, 1, y, 16, 12, &record, 1.0, &region) == 1;
    }));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            // The expected colour starts from the index stored in the shot, not from the source
            // picture, so colours lost in the reduction to 256 entries do not matter.
            unsigned char index = screenShotGetRow(x, y)[0];
            std::array<int, 4> want{tables[0][index], tables[1][index], tables[2][index], 255};
            ASSERT_EQ(at(x, y), want) << x << ", " << y;
        }
}

TEST_F(MergeBackground, NoShotNoMerge)
{
    OutputRegion region = {8, nullptr, tables[0], tables[1], tables[2]};
    std::vector<unsigned char> row(4 * 8);
    // No shot is taken in this test, and TearDown releases those of earlier ones, so the row has
    // to be refused.
    EXPECT_EQ(scaleScreenShot(row.data(), 1, 0, 8, 6, &record, 1.0, &region), 0);
}

}  // namespace
