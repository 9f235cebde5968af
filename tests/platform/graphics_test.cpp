// The graphics system: the viewports and their sizes, the base picture of
// the current view (lines where the projection puts them, in their
// colours), images laid over it and taken off again, the host's frame
// renderer in libtvgs.so, the drive table and the view's variables. The
// pictures are read back from the PNGs the host writes, with libpng.
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "hostfixture.h"
#include "pngread.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvgs.h"
#include "tv/tvut.h"
#include "w32/windows.h"

namespace {

// Draws small known scenes through the host and compares single pixels with colours worked out by
// hand. SetUp gives each test an empty document, planView fixes the projection, line adds an
// entity, and picture saves the viewport as a PNG and reads it back. Images shown over the drawing
// and the frame renderer's buffer are judged against that same saved picture. Expected pixel
// positions follow from planView's scale, so a change there moves them in every test that calls
// it. The remaining tests read viewport, drive and variable values directly.
const Rgb black{0, 0, 0}, white{255, 255, 255}, red{255, 0, 0};

class Graphics : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        std::string error;
        ASSERT_NE(tvhost::newDocument("", &error), 0) << error;
    }
    static void setVar(const char* name, const double* point)
    {
        // Zeroing the record also clears its next pointer, so it stands as a list of one.
        tvResbuf v{};
        v.code = TVT_POINT3D;
        std::memcpy(v.value.point, point, 3 * sizeof(double));
        std::string error;
        ASSERT_TRUE(tvhost::setViewVariable(name, &v, &error)) << error;
    }
    static void setReal(const char* name, double value)
    {
        tvResbuf v{};
        v.code = TVT_REAL;
        v.value.real = value;
        std::string error;
        ASSERT_TRUE(tvhost::setViewVariable(name, &v, &error)) << error;
    }
    // A plan view of 40 x 40 pixels that shows 4 drawing units: 10 pixels a
    // unit, the world origin at pixel (20, 20).
    static void planView()
    {
        // With the scale set here a point (x, y) falls in column 20 + 10x and row 20 - 10y, since
        // rows count downwards: (0, -1) falls in row 30.
        ASSERT_TRUE(tvhost::setViewportSize(40, 40));
        const double up[3] = {0, 0, 1}, origin[3] = {0, 0, 0};
        setVar("VIEWDIR", up);
        setVar("TARGET", origin);
        setVar("VIEWCTR", origin);
        setReal("VIEWSIZE", 4.0);
    }
    // Colours are index numbers: 1 is red, 256 takes the layer's colour, and 0 takes that of the
    // insert the line belongs to.
    static void line(const double a[3], const double b[3], int colour)
    {
        tvResbuf* list =
            tvutBuildList(TVT_DXF0, "LINE", TVG_LAYER, "0", TVG_POINT, a, TVG_POINT2, b, TVG_COLOR, colour, 0);
        ASSERT_EQ(tvdbEntMake(list), TV_NORMAL);
        tvutRelRb(list);
    }
    // Each call overwrites the same file, but the picture is returned by value, so one taken
    // earlier stays usable. The check is an EXPECT because gtest's ASSERT macros cannot be used in
    // a function that returns a value.
    Png picture()
    {
        std::string path = (root / "picture.png").string();
        std::string error;
        EXPECT_TRUE(tvhost::saveViewport(path, 0, &error)) << error;
        return readPng(path);
    }
};

TEST_F(Graphics, ViewportsAndTheirSizes)
{
    tvResbuf* list = nullptr;
    ASSERT_EQ(tvedVports(&list), TV_NORMAL);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->code, TVT_SHORT);
    // Each viewport takes three records, its number and two corner points, and the next viewport
    // follows on the same list.
    EXPECT_EQ(list->value.i16, 2);
    ASSERT_NE(list->next, nullptr);
    EXPECT_EQ(list->next->code, TVT_POINT2D);
    tvutRelRb(list);

    int32_t info[4];
    ASSERT_EQ(tvgsGetViewportInfo(2, info), TV_NORMAL);
    // The corners are inclusive pixel positions, so a width is the difference plus 1; after the
    // resize to 320 by 200 the far corner is (319, 199).
    EXPECT_EQ(info[2] - info[0] + 1, 640);
    EXPECT_EQ(info[3] - info[1] + 1, 480);
    EXPECT_EQ(tvgsGetViewportInfo(3, info), TV_ERROR);
    ASSERT_TRUE(tvhost::setViewportSize(320, 200));
    ASSERT_EQ(tvgsGetViewportInfo(2, info), TV_NORMAL);
    EXPECT_EQ(info[2], 319);
    EXPECT_EQ(info[3], 199);
    tvResbuf screen{};
    ASSERT_EQ(tvedGetVar("SCREENSIZE", &screen), TV_NORMAL);
    EXPECT_DOUBLE_EQ(screen.value.point[0], 320);
    EXPECT_DOUBLE_EQ(screen.value.point[1], 200);
    EXPECT_FALSE(tvhost::setViewportSize(0, 10));

    ASSERT_EQ(tvgsGetDisplayInfo(info), TV_NORMAL);
    EXPECT_EQ(info[2], 1);
    EXPECT_EQ(info[3], 1);
    tvhost::setPixelAspect(3, 2);
    tvgsGetDisplayInfo(info);
    EXPECT_EQ(info[2], 3);
    EXPECT_EQ(info[3], 2);

    setReal("VIEWSIZE", 10.0);
    double x = 0, y = 0;
    ASSERT_EQ(tvgsReComputeVS(&x, &y), TV_NORMAL);
    // The width follows from the height and the viewport's shape: 10 * 320 / 200 = 16. The pixel
    // aspect of 3 to 2 set just before does not enter into it.
    EXPECT_DOUBLE_EQ(x, 16.0);
    EXPECT_DOUBLE_EQ(y, 10.0);

    // Paper space: the sheet first, then the model-space viewport.
    tvResbuf v{};
    v.code = TVT_SHORT;
    v.value.i16 = 0;
    tvhost::forceVar("TILEMODE", &v);
    v.value.i16 = 1;
    tvhost::forceVar("CVPORT", &v);
    ASSERT_EQ(tvedVports(&list), TV_NORMAL);
    EXPECT_EQ(list->value.i16, 1);
    // Three links on from the sheet's number, past its two corners, stands the number of the
    // second viewport.
    EXPECT_EQ(list->next->next->next->value.i16, 2);
    tvutRelRb(list);
}

TEST_F(Graphics, TheBasePictureDrawsTheViewsLines)
{
    planView();
    // On the picture this line runs along row 20 from column 10 to column 30.
    const double a[3] = {-1, 0, 0}, b[3] = {1, 0, 0};
    line(a, b, 256);  // by layer: layer 0 is white
    const double c[3] = {0, -1, 0}, d[3] = {0, -2, 0};
    line(c, d, 1);
    Png p = picture();
    ASSERT_EQ(p.width, 40);
    ASSERT_EQ(p.height, 40);
    EXPECT_EQ(p.at(20, 20), white);
    // Columns 11 and 29 lie just inside the ends, so the test does not depend on how the end
    // pixels at 10 and 30 are rounded.
    EXPECT_EQ(p.at(11, 20), white);
    EXPECT_EQ(p.at(29, 20), white);
    EXPECT_EQ(p.at(5, 20), black);
    // From (0, -1) to (0, -2): rows 30 to 39, y down the picture.
    EXPECT_EQ(p.at(20, 31), red);
    EXPECT_EQ(p.at(20, 39), red);
    // Row 25 is the gap between the two lines. Row 5 would be red if the picture were upside down,
    // as the red line would then cover the rows near the top.
    EXPECT_EQ(p.at(20, 25), black);
    EXPECT_EQ(p.at(20, 5), black);
}

TEST_F(Graphics, InsertMembersFollowTheirInsert)
{
    planView();
    // A block with one unit line along x; inserted at (0, 0.5), twice as
    // large and turned a quarter: the line runs from (0, 0.5) to (0, 2.5).
    const double base[3] = {0, 0, 0}, end[3] = {1, 0, 0}, at[3] = {0, 0.5, 0};
    // A block is defined by a sequence of calls: its head, its members, then ENDBLK. The insert
    // can name it once that sequence is closed.
    tvResbuf* head = tvutBuildList(TVT_DXF0, "BLOCK", TVG_NAME, "STICK", TVG_POINT, base, TVG_FLAGS, 0, 0);
    ASSERT_EQ(tvdbEntMake(head), TV_NORMAL);
    tvutRelRb(head);
    tvResbuf* member =
        tvutBuildList(TVT_DXF0, "LINE", TVG_LAYER, "0", TVG_POINT, base, TVG_POINT2, end, TVG_COLOR, 0, 0);
    ASSERT_EQ(tvdbEntMake(member), TV_NORMAL);
    tvutRelRb(member);
    tvResbuf* close = tvutBuildList(TVT_DXF0, "ENDBLK", 0);
    tvdbEntMake(close);
    tvutRelRb(close);
    tvResbuf* insert = tvutBuildList(TVT_DXF0,
                                     "INSERT",
                                     TVG_NAME,
                                     "STICK",
                                     TVG_LAYER,
                                     "0",
                                     TVG_POINT,
                                     at,
                                     TVG_XSCALE,
                                     2.0,
                                     TVG_YSCALE,
                                     2.0,
                                     TVG_ANGLE,
                                     3.14159265358979323846 / 2,
                                     TVG_COLOR,
                                     1,
                                     0);
    ASSERT_EQ(tvdbEntMake(insert), TV_NORMAL);
    tvutRelRb(insert);
    Png p = picture();
    // By block: the insert's red.
    EXPECT_EQ(p.at(20, 12), red);
    EXPECT_EQ(p.at(20, 6), red);
    // The line starts at (0, 0.5), which is row 15, and goes up out of the picture, so row 17 is
    // still background.
    EXPECT_EQ(p.at(20, 17), black);
    EXPECT_EQ(p.at(25, 10), black);
}

TEST_F(Graphics, ImagesLieOverTheBaseUntilTakenOff)
{
    planView();
    const unsigned char pixels[2 * 2 * 4] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
    // The image's top row is the viewport's top row (39 from the bottom).
    ASSERT_EQ(tvgsDisplayImage(2, 5, 39, 2, 2, pixels, 0), TV_NORMAL);
    // A second one over the current picture, half outside the viewport's
    // left edge and bottom: its pixels with a fourth byte of 0 (background)
    // leave the picture as it was.
    const unsigned char over[2 * 2 * 4] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 0, 255, 255, 255, 0};
    // With its left edge at -1 and its top on the bottom row, the image has one pixel inside the
    // viewport: the second of its first row, green, which lands at (0, 39).
    ASSERT_EQ(tvgsDisplayImage(2, -1, 0, 2, 2, over, 1), TV_NORMAL);
    // Starting 8 bytes in skips the first row of two pixels. The two left both have a fourth byte
    // of 0, so the white at (6, 1) must stay as the first image left it.
    ASSERT_EQ(tvgsDisplayImage(2, 6, 38, 1, 2, over + 8, 1), TV_NORMAL);
    Png p = picture();
    EXPECT_EQ(p.at(6, 0), (Rgb{0, 255, 0}));
    EXPECT_EQ(p.at(6, 1), white);
    EXPECT_EQ(p.at(5, 0), red);
    EXPECT_EQ(p.at(6, 0), (Rgb{0, 255, 0}));
    EXPECT_EQ(p.at(5, 1), (Rgb{0, 0, 255}));
    EXPECT_EQ(p.at(6, 1), white);
    EXPECT_EQ(p.at(0, 39), (Rgb{0, 255, 0}));
    EXPECT_EQ(p.at(7, 0), black);
    // A viewport that does not exist and a null pixel pointer are both refused.
    EXPECT_EQ(tvgsDisplayImage(5, 0, 0, 2, 2, pixels, 0), TV_ERROR);
    EXPECT_EQ(tvgsDisplayImage(2, 0, 0, 2, 2, nullptr, 0), TV_ERROR);
    ASSERT_EQ(tvgsRemoveAnonymousGraphics(2), TV_NORMAL);
    Png base = picture();
    // Nothing was drawn in the document, so the bare base picture is black where the images were.
    EXPECT_EQ(base.at(5, 0), black);
    EXPECT_EQ(base.at(0, 39), black);
}

TEST_F(Graphics, EachShownImageIsDumpedWithItsArguments)
{
    std::filesystem::create_directories(root / "dump");
    tvhost::setDisplayDump((root / "dump").string());
    const unsigned char pixels[4] = {10, 20, 30, 0};
    ASSERT_EQ(tvgsDisplayImage(2, 3, 7, 1, 1, pixels, 1), TV_NORMAL);
    tvhost::setDisplayDump("");
    Png shown = readPng((root / "dump" / "display-0001.png").string());
    ASSERT_EQ(shown.width, 1);
    // The bytes go in as blue, green, red, so 10, 20, 30 comes back as red 30, green 20, blue 10.
    EXPECT_EQ(shown.at(0, 0), (Rgb{30, 20, 10}));
    std::ifstream in(root / "dump" / "display-0001.txt");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "viewport 2 left 3 top 7 width 1 height 1 keep 1\n");
}

TEST_F(Graphics, TheFrameRendererDrawsTheBasePicture)
{
    planView();
    const double a[3] = {-1, 0, 0}, b[3] = {1, 0, 0};
    line(a, b, 1);
    HMODULE library = LoadLibraryExA("tvgs.dll", nullptr, 0);
    ASSERT_NE(library, nullptr);
    auto render = reinterpret_cast<TvGsRenderFrameFn>(GetProcAddress(library, "GsRenderFrame"));
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(GetProcAddress(library, "NoSuchFunction"), nullptr);
    // Names are matched without regard to case, and a repeated load gives the same handle.
    EXPECT_EQ(LoadLibraryExA("TVGS.DLL", nullptr, 0), library);
    TvGsView* view = tvgsGetGsView(2, 1);
    ASSERT_NE(view, nullptr);
    // The view made or found by the first call is handed out again whichever second argument is
    // passed; a viewport that does not exist gives null.
    EXPECT_EQ(tvgsGetGsView(2, 0), view);
    EXPECT_EQ(tvgsGetGsView(7, 1), nullptr);
    // The caller owns the buffer, and it must hold 4 bytes for each pixel of the size passed to
    // the renderer: 40 * 40 * 4 = 6400.
    std::vector<unsigned char> pixels(40 * 40 * 4, 0);
    ASSERT_EQ(render(view, pixels.data(), 40, 40), 1);
    // The buffer is the picture as saved (blue, green, red, fourth).
    Png p = picture();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const unsigned char* q = pixels.data() + 4 * (y * 40 + x);
            ASSERT_EQ((Rgb{q[2], q[1], q[0]}), p.at(x, y)) << x << " " << y;
        }
    // Two blank pictures would also be equal, so one pixel is checked to show that the line was
    // really drawn.
    EXPECT_EQ(p.at(20, 20), red);

    tvhost::hideLibrary("tvgs.dll", true);
    // Hiding works even on a library that is already loaded, and showing it again brings back the
    // same handle.
    EXPECT_EQ(LoadLibraryExA("tvgs.dll", nullptr, 0), nullptr);
    tvhost::hideLibrary("tvgs.dll", false);
    EXPECT_EQ(LoadLibraryExA("tvgs.dll", nullptr, 0), library);
    EXPECT_EQ(LoadLibraryExA("nosuch.dll", nullptr, 0), nullptr);
}

TEST_F(Graphics, DriveTable)
{
    EXPECT_EQ(GetDriveTypeA("C:\\"), static_cast<UINT>(DRIVE_FIXED));
    // The letter's case and the closing backslash make no difference.
    EXPECT_EQ(GetDriveTypeA("c:"), static_cast<UINT>(DRIVE_FIXED));
    EXPECT_EQ(GetDriveTypeA("R:\\"), static_cast<UINT>(DRIVE_CDROM));
    EXPECT_EQ(GetDriveTypeA("x:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
    EXPECT_EQ(GetDriveTypeA(nullptr), static_cast<UINT>(DRIVE_FIXED));
}

TEST_F(Graphics, ViewVariablesAreCheckedAsTheViewCommandsCheckThem)
{
    std::string error;
    tvResbuf zero{};
    // A vector of zero length gives no direction to look along.
    zero.code = TVT_POINT3D;
    EXPECT_FALSE(tvhost::setViewVariable("VIEWDIR", &zero, &error));
    tvResbuf size{};
    size.code = TVT_REAL;
    // A view 0 units high has no scale. The same record serves below for VIEWCTR, which needs a
    // point and so refuses a real.
    size.value.real = 0.0;
    EXPECT_FALSE(tvhost::setViewVariable("VIEWSIZE", &size, &error));
    EXPECT_FALSE(tvhost::setViewVariable("LENSLENGTH", &size, &error));
    EXPECT_FALSE(tvhost::setViewVariable("VIEWCTR", &size, &error));
    EXPECT_FALSE(tvhost::setViewVariable("SNAPMODE", &size, &error));
    tvResbuf mode{};
    mode.code = TVT_SHORT;
    mode.value.i16 = 32;
    EXPECT_FALSE(tvhost::setViewVariable("VIEWMODE", &mode, &error));
    mode.value.i16 = 5;
    EXPECT_TRUE(tvhost::setViewVariable("VIEWMODE", &mode, &error)) << error;
    tvResbuf now{};
    ASSERT_EQ(tvedGetVar("VIEWMODE", &now), TV_NORMAL);
    EXPECT_EQ(now.value.i16, 5);
    // The variables stay read-only for modules.
    EXPECT_EQ(tvedSetVar("VIEWMODE", &mode), TV_ERROR);
}

}  // namespace
