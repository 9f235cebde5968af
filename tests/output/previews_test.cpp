// The dialog image previews: a plant image drawn into a headless dialog's
// image tile (its raster saved as PNG for a look), and the background
// previews as blocks of colour numbers, over tile palettes whose colours
// the test chooses so that the diffusion has no error to spread.
#include "output/imagepreviews.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "drawingdata/renderdata.h"
#include "output/backgrounds.h"
#include "output/output.h"
#include "output/outputdriver.h"
#include "output/outputrequest.h"
#include "pictures.h"
#include "shell/hostfixture.h"
#include "shell/msgformat.h"
#include "shell/msgprint.h"
#include "shell/programnames.h"
#include "tv/kex.h"

namespace {

// The tests draw through a tile palette that SetUp makes a grey ramp, so a grey pixel of value v
// must come out as colour number v and a raster can be compared directly with the picture's bytes.
// Plant image tests go through tileOf, which runs a whole dialog; background tests fill the record
// and call the block drawing functions directly.
class Previews : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        record = backgroundDefaults();
        // A grey ramp: every grey level is a colour number of its own.
        for (int i = 0; i < 256; ++i)
            setTilePaletteEntry(
                i, static_cast<unsigned char>(i), static_cast<unsigned char>(i), static_cast<unsigned char>(i));
    }
    void TearDown() override
    {
        // The tile palette outlives the fixture, so it is set back to black and the next test does
        // not inherit the ramp.
        for (int i = 0; i < 256; ++i)
            setTilePaletteEntry(i, 0, 0, 0);
        HostFixture::TearDown();
    }
    std::string solid(const std::string& name, int w, int h, int r, int g, int b)
    {
        // The path reaches Python as an argument in single quotes, so the directory and name must
        // not contain one. The path is returned even when Pillow failed, since a helper that
        // returns a value can use only the non-fatal checks.
        std::string path = dir.file(name);
        std::string command = "/usr/bin/python3 -c \"import sys; from PIL import Image; Image.new('RGB', (" +
                              std::to_string(w) + ", " + std::to_string(h) + "), (" + std::to_string(r) + ", " +
                              std::to_string(g) + ", " + std::to_string(b) + ")).save(sys.argv[1])\" '" + path + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << "Pillow must be installed";
        return path;
    }
    // Runs the preview dialog with the tile drawn from the file; the tile's
    // raster as the dialog ended.
    tvhost::TileState tileOf(const std::string& file)
    {
        int dialogs = -1;
        EXPECT_EQ(kex_load_dialog(TAVREL_SOURCE_DIR "/tests/output/fixtures/previews.dcl", &dialogs), TV_NORMAL);
        kex_hdlg d = nullptr;
        EXPECT_EQ(kex_new_dialog("preview_test", dialogs, nullptr, &d), TV_NORMAL);
        // The tile is drawn while the dialog is open but not yet started, and the steps are queued
        // before the start because kex_start_dialog is what plays them. The queue goes by the
        // dialog's name, so it must match the one given to kex_new_dialog.
        loadTilePreview(d, "tile", file.c_str());
        tvhost::DialogStep save;
        save.kind = tvhost::DialogStep::SaveImage;
        save.key = "tile";
        save.value = dir.file("tile.png");
        tvhost::DialogStep cancel;
        cancel.kind = tvhost::DialogStep::Cancel;
        tvhost::queueDialog("preview_test", {save, cancel});
        int status = -1;
        kex_start_dialog(d, &status);
        kex_unload_dialog(dialogs);
        // The raster is read back from the host's record of the last dialog, after the dialog has
        // ended and been unloaded. If the tile is not there the test is marked failed and an empty
        // state is returned.
        std::vector<tvhost::TileState> tiles;
        EXPECT_TRUE(tvhost::lastDialog("preview_test", &status, &tiles));
        for (const tvhost::TileState& t : tiles)
            if (t.key == "tile")
                return t;
        ADD_FAILURE() << "no tile";
        return {};
    }
    BackgroundRecord record;
};

TEST_F(Previews, ASingleColourPictureFillsTheTile)
{
    // The picture's colour is not in the grey ramp, so entry 77 is made exactly that colour. The
    // match is then exact, and every cell must be 77 although the 31 x 17 picture is scaled to the
    // tile.
    setTilePaletteEntry(77, 10, 200, 30);
    tvhost::TileState t = tileOf(solid("plant.png", 31, 17, 10, 200, 30));
    ASSERT_GT(t.width, 1);
    ASSERT_EQ(t.raster.size(), static_cast<size_t>(t.width) * t.height);
    // Mismatches are counted so that a wrong raster gives one failure and not one for each cell.
    int others = 0;
    for (int16_t c : t.raster)
        others += c == 77 ? 0 : 1;
    EXPECT_EQ(others, 0);
}

TEST_F(Previews, TheTileShowsThePicturesColumns)
{
    // Short of the tile's size a picture is scaled to it; at its size each
    // column keeps its grey.
    short tw = 0, th = 0;
    {
        // The tile's pixel size is known only from an open dialog, so one is opened and cancelled
        // just to measure it. The picture is then made at that size, so no scaling blurs its
        // columns.
        int dialogs = -1;
        ASSERT_EQ(kex_load_dialog(TAVREL_SOURCE_DIR "/tests/output/fixtures/previews.dcl", &dialogs), TV_NORMAL);
        kex_hdlg d = nullptr;
        ASSERT_EQ(kex_new_dialog("preview_test", dialogs, nullptr, &d), TV_NORMAL);
        kex_dimensions_tile(d, "tile", &tw, &th);
        tvhost::DialogStep cancel;
        cancel.kind = tvhost::DialogStep::Cancel;
        tvhost::queueDialog("preview_test", {cancel});
        int status = -1;
        kex_start_dialog(d, &status);
        kex_unload_dialog(dialogs);
    }
    ASSERT_GT(tw, 2);
    // Column x has grey (x * 5 + 1) % 256: column 0 is 1, column 1 is 6 and column 51 wraps to 0.
    // Neighbouring columns differ, so a picture shifted by one column would be noticed.
    std::string path = dir.file("columns.png");
    std::string command = "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.new('RGB', (" +
                          std::to_string(tw) + ", " + std::to_string(th) +
                          ")); px = im.load(); [px.__setitem__((x, y), ((x * 5 + 1) % 256, (x * 5 + 1) % 256, (x * 5 + "
                          "1) % 256)) for x in "
                          "range(im.size[0]) for y in range(im.size[1])]; im.save(sys.argv[1])\" '" +
                          path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    tvhost::TileState t = tileOf(path);
    ASSERT_EQ(t.width, tw);
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x)
            ASSERT_EQ(t.raster[static_cast<size_t>(y) * t.width + x], (x * 5 + 1) % 256) << x << ", " << y;
}

TEST_F(Previews, AMissingPictureDrawsNothing)
{
    // Nothing drawn: every cell keeps the host's mark for an undrawn one,
    // which is no colour number.
    tvhost::TileState t = tileOf(dir.file("none.png"));
    // An empty raster would let the loop below pass without checking a cell.
    ASSERT_FALSE(t.raster.empty());
    for (int16_t c : t.raster)
        ASSERT_LT(c, 0);
}

TEST_F(Previews, TheGradientPreviewIsTheRenderGradient)
{
    const double black[3] = {0, 0, 0}, grey[3] = {0.5, 0.5, 0.5}, white[3] = {1, 1, 1};
    std::memcpy(record.gradientColour1, black, sizeof black);
    std::memcpy(record.gradientColour2, grey, sizeof grey);
    std::memcpy(record.gradientColour3, white, sizeof white);
    record.horizon = 0.6;
    record.height = 0.4;
    record.rotation = 30;
    const int w = 48, h = 36;
    // The preview writes one byte, a colour number, for each pixel; the render function writes
    // four bytes for each pixel and is asked for a single row at a time. The three gradient
    // colours are greys, so the first byte of a rendered pixel equals the expected colour number.
    std::vector<unsigned char> block(w * h), render(4 * w);
    ASSERT_EQ(drawGradientPreview(block.data(), w, h, &record), 1);
    for (int y = 0; y < h; ++y) {
        ASSERT_EQ(makeGradientImage(render.data(), 1, y, w, h, &record), 1);
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(block[y * w + x], render[4 * x]) << x << ", " << y;
    }
    ieReleaseCachedImages();
}

TEST_F(Previews, AQuarterZoomPlacesTheOffsetAQuarterAsFar)
{
    // A 40 x 24 picture of grey 200 at zoom 0.25 is 10 x 6; the offset
    // (100, 40) puts its centre 25 right of and 10 below the preview's.
    std::snprintf(record.imageName, sizeof record.imageName, "%s", solid("back.png", 40, 24, 200, 200, 200).c_str());
    // Neither fitted to the screen nor tiled, so the picture appears once, at the size and place
    // its scale and offset give.
    record.fitToScreen = 0;
    record.tiling = 0;
    record.scaleX = record.scaleY = 1;
    record.offsetX = 100;
    record.offsetY = 40;
    const int w = 80, h = 60;
    // The block starts at 99, which is neither the picture's 200 nor the 0 expected around it, so
    // a pixel left unwritten fails.
    std::vector<unsigned char> block(w * h, 99);
    ASSERT_EQ(drawImagePreview(block.data(), w, h, &record, 0.25), 1);
    // From the preview's centre at (40, 30) the offset leads to (65, 40), and half of 10 x 6 back
    // from there gives the corner (60, 37). The picture covers columns 60 to 69 and rows 37 to 42.
    const int left = 40 + 25 - 5, top = 30 + 10 - 3;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool inside = x >= left && x < left + 10 && y >= top && y < top + 6;
            ASSERT_EQ(block[y * w + x], inside ? 200 : 0) << x << ", " << y;
        }
}

TEST_F(Previews, AMissingBackgroundImageIsReportedEveryTime)
{
    std::snprintf(record.imageName, sizeof record.imageName, "%s", dir.file("none.png").c_str());
    std::vector<unsigned char> block(16);
    // The same call is made twice: both must return 0, and the second must report again and not
    // stay silent because the name has already failed.
    EXPECT_EQ(drawImagePreview(block.data(), 4, 4, &record, 1.0), 0);
    EXPECT_EQ(drawImagePreview(block.data(), 4, 4, &record, 1.0), 0);
    std::string message = msgFormat(17, 1, record.imageName, productName());
    size_t first = transcript.find(message);
    ASSERT_NE(first, std::string::npos) << transcript;
    // The search resumes one character after the first hit, so only a second copy of the message
    // satisfies it.
    EXPECT_NE(transcript.find(message, first + 1), std::string::npos) << transcript;
}

TEST_F(Previews, TilePaletteIndexesOutsideTheTableAreIgnored)
{
    unsigned char before[3], after[3];
    tilePaletteEntry(255, before);
    // Each index would hit a real entry if it were cut to fewer bits: 256 becomes 0 in a byte, -1
    // becomes 255, and 65536 + 255 becomes 255 in 16 bits. That is why entries 255 and 0 are the
    // ones checked.
    setTilePaletteEntry(256, 1, 2, 3);
    setTilePaletteEntry(-1, 1, 2, 3);
    setTilePaletteEntry(65536 + 255, 1, 2, 3);
    tilePaletteEntry(255, after);
    EXPECT_EQ(std::memcmp(before, after, 3), 0);
    tilePaletteEntry(0, before);
    EXPECT_EQ(before[0], 0);
    setTilePaletteEntry(255, 9, 8, 7);
    tilePaletteEntry(255, after);
    EXPECT_EQ(after[0], 9);
    EXPECT_EQ(after[2], 7);
}

TEST_F(Previews, TheIndexedColoursWithTheHostBackgroundFirst)
{
    // The host's first six colours are the primaries; 255 is white; 7 is
    // white or black, whichever shows on the background.
    struct Case {
        // 0x3C1E0A is therefore red 10, green 30, blue 60.
        std::uint32_t background;  // red in the low byte
        double scale;
        // first is the scaled background expected at index 0. red is a full channel after scaling,
        // used for green and blue as well: 255 at 0.5 is 127, the fraction dropped. seven is 255
        // or 0 before scaling.
        unsigned char first[3], red, seven;
    };
    const Case cases[] = {
        {0x000000, 1.0, {0, 0, 0}, 255, 255},
        {0x3C1E0A, 1.0, {10, 30, 60}, 255, 0},
        {0x3C1E0A, 0.5, {5, 15, 30}, 127, 0},
        // Fewer levels than 256 hold at 255.
        {0x3C1E0A, 2.0, {20, 60, 120}, 255, 0},
    };
    // The row for index 0 only keeps the numbering in step; the loop starts at 1 because index 0
    // holds the background.
    const unsigned char primaries[7][3] = {
        {0, 0, 0}, {255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 255, 255}, {0, 0, 255}, {255, 0, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        tvhost::setBackgroundColors(c.background, 0xFFFFFF);
        unsigned char r[256], g[256], b[256];
        paletteFromTci(r, g, b, c.scale);
        EXPECT_EQ(r[0], c.first[0]);
        EXPECT_EQ(g[0], c.first[1]);
        EXPECT_EQ(b[0], c.first[2]);
        for (int i = 1; i <= 6; ++i) {
            EXPECT_EQ(r[i], primaries[i][0] == 255 ? c.red : 0) << i;
            EXPECT_EQ(g[i], primaries[i][1] == 255 ? c.red : 0) << i;
            EXPECT_EQ(b[i], primaries[i][2] == 255 ? c.red : 0) << i;
        }
        EXPECT_EQ(r[7], c.seven == 255 ? c.red : 0);
        EXPECT_EQ(b[255], c.red);
    }
}

TEST_F(Previews, ATrueColourDisplayGivesTheTilesTheIndexedColours)
{
    // Without a palette on the display the tile palette is the indexed
    // colours: a tile colour number shows its host colour.
    tvhost::setBackgroundColors(0x204080, 0xFFFFFF);
    OutputDriverState& d = outputDrivers();
    // The global pointer is aimed at a descriptor on this test's stack, so it must be put back
    // before the test returns. The call between uses a non-fatal check, so a failure there cannot
    // skip the restoring line.
    OutputDeviceDesc* saved = d.displayDeviceDesc;
    OutputDeviceDesc display{};
    display.flags = pixelBytes4;
    display.maxIntensity = 255;
    d.displayDeviceDesc = &display;
    EXPECT_EQ(setDialogPaletteFromDisplay(), 1);
    d.displayDeviceDesc = saved;
    unsigned char rgb[3];
    tilePaletteEntry(0, rgb);
    // 0x204080 has red 0x80 in its low byte. SetUp left grey 0 at entry 0 and grey 5 at entry 5,
    // so these values show that the ramp was replaced.
    EXPECT_EQ(rgb[0], 0x80);
    EXPECT_EQ(rgb[1], 0x40);
    EXPECT_EQ(rgb[2], 0x20);
    tilePaletteEntry(5, rgb);
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(rgb[1], 0);
    EXPECT_EQ(rgb[2], 255);
    tilePaletteEntry(255, rgb);
    EXPECT_EQ(rgb[0], 255);
}

}  // namespace
