// Colour models, the dialog palette on a palette display, the colour
// tiles, the RGB and HLS colour editor and the colour pickers, driven
// through the host's headless dialogs.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "drawingdata/colormodels.h"
#include "drawingdata/renderdata.h"
#include "modulefixture.h"
#include "shell/apientry.h"
#include "shell/coloreditor.h"
#include "shell/colorpick.h"
#include "shell/colortiles.h"
#include "shell/dialogpalette.h"
#include "shell/dialogrunner.h"
#include "shell/msgcatalog.h"
#include "w32/windows.h"

namespace {

using Step = tvhost::DialogStep;
using Colours = ModuleFixture;

// Compares colours through the models, the shared palette, the tiles, the editor and the two
// pickers. Dialog tests keep a fixed order: create the dialog, attach or draw, queue the user's
// steps, then start it, which plays the steps and returns when one closes it; mismatches in the
// steps are read from lineFailures. Palette tests instead install a driver whose callback records
// requests. The callbacks are plain functions, so they share state with the tests through
// variables of this file, which a test must set before use. This helper compares three components
// within 1e-12.
void expectTriple(const double* t, double a, double b, double c, const char* what)
{
    EXPECT_NEAR(t[0], a, 1e-12) << what;
    EXPECT_NEAR(t[1], b, 1e-12) << what;
    EXPECT_NEAR(t[2], c, 1e-12) << what;
}

TEST_F(Colours, ModelConversions)
{
    struct Case {
        double rgb[3];
        double hls[3];
    };
    // Hue is a fraction of a full turn, followed by lightness and saturation. For (0.25, 0.5,
    // 0.75) the largest and smallest components give lightness 0.5 and saturation 0.5; blue is
    // largest, so the hue is (4 - 0.5) / 6 = 7/12.
    const Case cases[] = {
        {{1, 0, 0}, {0, 0.5, 1}},
        {{0, 0, 1}, {4.0 / 6.0, 0.5, 1}},
        {{0.5, 0.5, 0.5}, {0, 0.5, 0}},
        {{1, 1, 0}, {1.0 / 6.0, 0.5, 1}},
        {{1, 0, 1}, {5.0 / 6.0, 0.5, 1}},  // a hue below 0 turned once
        {{0.25, 0.5, 0.75}, {7.0 / 12.0, 0.5, 0.5}},
    };
    for (const Case& c : cases) {
        double t[3] = {c.rgb[0], c.rgb[1], c.rgb[2]};
        // The triple is converted in place, and the return value names the model it is now in.
        EXPECT_EQ(convertColor(colorModelRgb, colorModelHls, t), colorModelHls);
        expectTriple(t, c.hls[0], c.hls[1], c.hls[2], "to HLS");
        convertColor(colorModelHls, colorModelRgb, t);
        expectTriple(t, c.rgb[0], c.rgb[1], c.rgb[2], "back to RGB");
    }
    // With saturation 0 the hue 0.9 has no effect, and the lightness goes to all three components.
    double grey[3] = {0.9, 0.3, 0};
    hlsToRgb(grey);
    expectTriple(grey, 0.3, 0.3, 0.3, "no saturation");

    double same[3] = {5, 6, 7};
    // Equal or unknown models leave the triple alone and return the source model, which tells the
    // caller that nothing was converted.
    EXPECT_EQ(convertColor(2, 2, same), 2);
    EXPECT_EQ(convertColor(3, 0, same), 3);
    EXPECT_EQ(convertColor(0, -1, same), 0);
    expectTriple(same, 5, 6, 7, "unchanged");
}

TEST_F(Colours, NearestIndexedColourFollowsTheBackground)
{
    // Model space has a black background: entry 7 is white.
    paletteToRgb();
    double white[3] = {1, 1, 1};
    // The entry number is returned and also written to the first component, since an indexed
    // colour travels in the same array of three.
    EXPECT_EQ(nearestTciColor(white), 7);
    EXPECT_EQ(white[0], 7);
    // Red is entry 1 and entry 10 alike: the lower number wins.
    double red[3] = {1, 0, 0};
    // Towards the indexed model convertColor returns the entry number, here 1, and not the model
    // number 2.
    EXPECT_EQ(convertColor(0, 2, red), 1);
    // Paper space is white here: entry 7 turns black, white is entry 255.
    tvResbuf paper{};
    paper.code = TVT_SHORT;
    paper.value.i16 = 0;
    ASSERT_EQ(tvhost::forceVar("TILEMODE", &paper), TV_NORMAL);
    // The colour table depends on the background, so it is built again after the switch and before
    // the next lookup.
    paletteToRgb();
    double white2[3] = {1, 1, 1};
    EXPECT_EQ(nearestTciColor(white2), 255);
    double seven[3] = {7, 0, 0};
    convertColor(2, 0, seven);
    expectTriple(seven, 0, 0, 0, "entry 7 on white");
    paper.value.i16 = 1;
    // Goes back to model space and rebuilds the table, so that the lookups below do not use the
    // paper colours.
    tvhost::forceVar("TILEMODE", &paper);
    paletteToRgb();
    // An index is rounded before the lookup: 5.4 means entry 5, blue.
    double five[3] = {5.4, 0, 0};
    convertColor(2, 0, five);
    expectTriple(five, 0, 0, 1, "entry 5");
    double hls[3] = {1.6, 0, 0};  // rounds to entry 2, yellow
    convertColor(2, 1, hls);
    expectTriple(hls, 1.0 / 6.0, 0.5, 1, "entry 2 in HLS");
}

// A display driver that records its requests.
std::vector<DisplayRequest> requests;
// The request is copied because the caller may reuse or drop its own. Only a reservation gets an
// answer, the handle 42, which later requests must carry.
void recordRequest(DisplayRequest* r)
{
    requests.push_back(*r);
    if (r->code == requestPaletteReserve && r->subCode == reserveTake)
        r->handle = 42;
}

// Installs a driver for tests that need a palette display and undoes the global state they change.
class PaletteDisplay : public Colours {
protected:
    void TearDown() override
    {
        // The driver is a member and dies with the fixture, so the pointer to it must be withdrawn
        // first. The swatch state is global and would otherwise carry over.
        setDisplayDriver(nullptr);
        swatch = SwatchState{};
        Colours::TearDown();
    }
    void use(unsigned caps, int colours, int intensity)
    {
        driver = DisplayDriver{caps, colours, intensity, recordRequest};
        setDisplayDriver(&driver);
        // Clearing here lets a test count and index requests from the moment its display is
        // installed.
        requests.clear();
    }
    DisplayDriver driver{};
};

TEST_F(PaletteDisplay, Capabilities)
{
    int want = -1, count = -1;
    EXPECT_FALSE(queryDialogColorCaps(&want, &count));
    EXPECT_EQ(want, -1);  // no display: untouched
    EXPECT_EQ(count, -1);
    struct Case {
        unsigned caps;
        int colours;
        bool flag;
        int count;
    };
    // Both bits 0x20 and 0x40 are needed; one alone gives false and the count 256. With both, 21
    // colours are set aside: 256 - 21 is 235 and 30 - 21 is 9. For 29 the remaining 8 are no more
    // than the 8 wanted entries, so the answer is false.
    const Case cases[] = {
        {0x60, 29, false, 256},  // 8 + 21: no room beyond the wanted entries
        {0x60, 30, true, 9},
        {0x20, 256, false, 256},
        {0x40, 256, false, 256},
        {0x7F, 256, true, 235},
    };
    for (const Case& c : cases) {
        use(c.caps, c.colours, 255);
        EXPECT_EQ(queryDialogColorCaps(&want, &count), c.flag) << c.colours;
        EXPECT_EQ(want, 8);
        EXPECT_EQ(count, c.count) << c.colours;
    }
}

TEST_F(PaletteDisplay, ReserveSetAndRelease)
{
    use(0x60, 256, 63);
    int want = 0, count = 0, handle = 0;
    ASSERT_TRUE(queryDialogColorCaps(&want, &count));
    reservePaletteEntries(&handle);
    EXPECT_EQ(handle, 42);
    setPaletteEntryColor(9, 1.0, 0.5, 0.0);
    releasePaletteEntries(&handle);
    EXPECT_EQ(handle, 0);
    releasePaletteEntries(&handle);
    // The reservation sends one request, the colour three (start, set, realize), the first release
    // two. The second release finds the handle already 0 and asks for the release of everything
    // instead.
    ASSERT_EQ(requests.size(), 7u);
    EXPECT_EQ(requests[0].subCode, reserveTake);
    EXPECT_EQ(requests[1].code, requestPaletteStart);
    EXPECT_EQ(requests[1].mode, 2);
    // Scaled to the driver's maximum intensity 63 and rounded: 63, 32, 0.
    EXPECT_EQ(requests[2].code, requestPaletteSet);
    EXPECT_EQ(requests[2].entry, 9);
    EXPECT_EQ(requests[2].red, 63);
    EXPECT_EQ(requests[2].green, 32);
    EXPECT_EQ(requests[2].blue, 0);
    // The shared table keeps the scaled value, 32 of 63, and not the 0.5 that was passed in.
    EXPECT_EQ(dialogPaletteColors[9][1], 32.0);
    EXPECT_EQ(requests[3].code, requestPaletteRealize);
    EXPECT_EQ(requests[4].subCode, reserveRelease);
    EXPECT_EQ(requests[4].handle, 42);
    EXPECT_EQ(requests[5].subCode, reserveSent);
    EXPECT_EQ(requests[5].handle, 42);
    EXPECT_EQ(requests[6].subCode, reserveReleaseAll);

    // Through the numbered entry: a second reserve and a second release are refused.
    EXPECT_EQ(apiEntryPoint(21, nullptr, nullptr), 0);
    EXPECT_EQ(apiEntryPoint(21, nullptr, nullptr), 27);
    // Without an argument the entry reserves, with the integer 1 it releases. It returns 0 on
    // success and 27 when the state does not fit the request.
    tvResbuf* release = tvutBuildList(TVT_SHORT, 1, 0);
    EXPECT_EQ(apiEntryPoint(21, release, nullptr), 0);
    EXPECT_EQ(apiEntryPoint(21, release, nullptr), 27);
    tvutRelRb(release);

    // The image dialog's preparation: the wanted entries first, then the extra ones.
    int zero = 9, first = -1;
    want = count = handle = 0;
    // The 4 extra entries follow the 8 wanted ones: the wanted ones start at 0, the extra ones at
    // 8, and 12 are reserved together.
    EXPECT_EQ(beginImageDialog(&zero, &first, &want, &count, &handle, 4, false), 1);
    EXPECT_EQ(zero, 0);
    EXPECT_EQ(first, 8);
    EXPECT_EQ(want, 12);
    EXPECT_EQ(count, 235);
    EXPECT_EQ(handle, 42);
}

// The colour dialog of the tests, its tiles drawn before it runs.
double swatchColour[3] = {0, 0, 1};
// Must run between creating and starting the dialog, as the tiles need an open dialog to draw in.
void drawTiles(kex_hdlg d)
{
    drawColorSwatch(d, swatchColour);
    fillImageTile(d, "sample", 3);
}

// Comparing this count with the area of a tile proves how much of it was filled.
int countColour(const tvhost::TileState& t, int colour)
{
    int n = 0;
    for (int16_t c : t.raster)
        n += c == colour ? 1 : 0;
    return n;
}

TEST_F(Colours, SwatchAndImageTiles)
{
    kex_hdlg d = nullptr;
    ASSERT_EQ(kex_new_dialog("color_test", testDialogs, nullptr, &d), TV_NORMAL);
    drawTiles(d);
    // The click is queued before the start because kex_start_dialog returns only after the dialog
    // has been closed.
    tvhost::queueDialog("color_test", {step(Step::Click, "cancel")});
    int status = -1;
    kex_start_dialog(d, &status);
    EXPECT_EQ(lineFailures(), "");
    // Without a palette the swatch shows the nearest indexed colour, blue 5,
    // over the whole tile.
    tvhost::TileState colour = tile("color_test", "color");
    // An empty tile would satisfy the area comparison with 0 equal to 0, so a real width is
    // demanded first.
    ASSERT_GT(colour.width, 1);
    EXPECT_EQ(countColour(colour, 5), colour.width * colour.height);
    EXPECT_EQ(swatch.colour, 5);
    // A filled image tile stops one short of its right and bottom edges.
    tvhost::TileState sample = tile("color_test", "sample");
    ASSERT_GT(sample.width, 1);
    EXPECT_EQ(countColour(sample, 3), (sample.width - 1) * (sample.height - 1));
    // The raster is stored row by row, so element width - 1 is the right end of the first row,
    // which the fill must leave out.
    EXPECT_NE(sample.raster[static_cast<std::size_t>(sample.width - 1)], 3);
    EXPECT_EQ(sample.raster[0], 3);
}

TEST_F(PaletteDisplay, SwatchOnAReservedEntry)
{
    use(0x60, 256, 255);
    int want = 0, count = 0;
    ASSERT_TRUE(queryDialogColorCaps(&want, &count));
    // The swatch is put on entry 9 by hand, as if a dialog had reserved it.
    swatch = SwatchState{true, 9, true};
    kex_hdlg d = nullptr;
    ASSERT_EQ(kex_new_dialog("color_test", testDialogs, nullptr, &d), TV_NORMAL);
    double orange[3] = {1, 0.5, 0};
    drawColorSwatch(d, orange);
    // The entry follows the colour: set, and the tile is not filled again.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].entry, 9);
    // 0.5 times the maximum intensity 255 is 127.5, rounded to 128.
    EXPECT_EQ(requests[1].green, 128);
    // With followsColour off the next drawing fills the tile with entry 9, which the count at the
    // end relies on.
    swatch.followsColour = false;
    drawColorSwatch(d, orange);
    tvhost::queueDialog("color_test", {step(Step::Click, "cancel")});
    int status = -1;
    kex_start_dialog(d, &status);
    tvhost::TileState colour = tile("color_test", "color");
    EXPECT_EQ(countColour(colour, 9), colour.width * colour.height);
}

// The colour editor's dialog.
double editedColour[3];
// The editor keeps working on editedColour and colourSystem through pointers while its dialog
// runs, so they live outside the tests.
int changes = 0;
int colourSystem = 0;
const double* lastChanged = nullptr;
// Keeps the address and not the values, so a test can tell which array the editor is reporting.
void changed(kex_hdlg, double* rgb)
{
    lastChanged = rgb;
    ++changes;
}
// Call it after the dialog is created and before it starts; the editor fills its tiles from
// editedColour at this point.
void attach(kex_hdlg d) { attachColorEditor(d, editedColour, changed, &colourSystem); }

TEST_F(Colours, EditorInRgbAndHls)
{
    editedColour[0] = 1;
    editedColour[1] = 0.5;
    editedColour[2] = 0;
    changes = 0;
    colourSystem = 0;
    kex_hdlg d = nullptr;
    ASSERT_EQ(kex_new_dialog("color_test", testDialogs, acceptCancelAction, &d), TV_NORMAL);
    attach(d);
    // Attaching already reports the colour once, before the user has done anything.
    EXPECT_EQ(changes, 1);
    const std::string above = "The value was above 1; it is set to 1.";
    // The steps build on one another and cannot be reordered: the clamped green and the blue set
    // back to 0 make the (1, 1, 0) that the switch to HLS converts. Its hue 1/6 reads 0.17 in the
    // edit box, rounded, but 16 on the slider, where 16.67 is truncated. The text "abc" is refused
    // without changing the colour, so accepting still yields cyan.
    tvhost::queueDialog("color_test",
                        {
                            step(Step::Expect, "color_system", "0"),
                            step(Step::Expect, "Red_txt", "Red"),
                            step(Step::Expect, "red_edit", "1.00"),
                            step(Step::Expect, "green_edit", "0.50"),
                            step(Step::Expect, "green_slider", "50"),
                            // 1.5 typed: 1, the message, the slider follows, the focus stays.
                            step(Step::Set, "green_edit", "1.5"),
                            step(Step::Expect, "green_edit", "1.00"),
                            step(Step::Expect, "green_slider", "100"),
                            step(Step::Expect, "error", above),
                            step(Step::ExpectMode, "green_edit", "2"),
                            // In RGB a slider sets its component.
                            step(Step::Set, "blue_slider", "25"),
                            step(Step::Expect, "blue_edit", "0.25"),
                            step(Step::Expect, "error", ""),
                            step(Step::Set, "blue_slider", "0"),
                            // (1, 1, 0) in HLS is (1/6, 0.5, 1).
                            step(Step::Pick, "color_system", "1"),
                            step(Step::Expect, "Red_txt", "Hue"),
                            step(Step::Expect, "Blue_txt", "Saturation"),
                            step(Step::Expect, "red_edit", "0.17"),
                            step(Step::Expect, "green_edit", "0.50"),
                            step(Step::Expect, "blue_edit", "1.00"),
                            step(Step::Expect, "red_slider", "16"),
                            // The hue slider to one half: cyan.
                            step(Step::Set, "red_slider", "50"),
                            step(Step::Expect, "red_edit", "0.50"),
                            step(Step::Expect, "green_edit", "0.50"),
                            step(Step::Set, "blue_edit", "abc"),
                            step(Step::Expect, "error", "The value is not a number."),
                            step(Step::ExpectMode, "blue_edit", "2"),
                            step(Step::Click, "accept"),
                        });
    int status = -1;
    ASSERT_EQ(kex_start_dialog(d, &status), TV_NORMAL);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(lineFailures(), "");
    // The caller's array holds RGB even though the editor was showing HLS when it closed.
    expectTriple(editedColour, 0, 1, 1, "cyan");
    EXPECT_EQ(colourSystem, 1);
    // A lower bound is enough: it shows that edits are reported as they happen, without fixing how
    // many reports one step causes.
    EXPECT_GE(changes, 6);
    EXPECT_EQ(lastChanged, editedColour);

    // Saturation typed below 0 in HLS: grey of the same lightness.
    ASSERT_EQ(kex_new_dialog("color_test", testDialogs, acceptCancelAction, &d), TV_NORMAL);
    // Starts from the cyan and the HLS system that the first run left behind.
    attach(d);
    tvhost::queueDialog("color_test",
                        {
                            step(Step::Expect, "color_system", "1"),  // the system persists
                            step(Step::Set, "blue_edit", "-1"),
                            step(Step::Expect, "blue_edit", "0.00"),
                            step(Step::Expect, "blue_slider", "0"),
                            step(Step::Expect, "error", "The value was below 0; it is set to 0."),
                            step(Step::Pick, "color_system", "0"),
                            step(Step::Expect, "Green_txt", "Green"),
                            step(Step::Expect, "red_edit", "0.50"),
                            step(Step::Click, "cancel"),
                        });
    ASSERT_EQ(kex_start_dialog(d, &status), TV_NORMAL);
    EXPECT_EQ(lineFailures(), "");
    // The dialog was cancelled, yet the grey stays: the editor writes straight into the caller's
    // array, so a caller that wants cancel to undo must keep its own copy.
    expectTriple(editedColour, 0.5, 0.5, 0.5, "grey");

    // Another colour: the tiles show it.
    double other[3] = {0.2, 0.4, 0.6};
    ASSERT_EQ(kex_new_dialog("color_test", testDialogs, acceptCancelAction, &d), TV_NORMAL);
    attach(d);
    // From here the editor works on the other array; its address is what the callback reports at
    // the end.
    refreshColorEditor(d, other);
    tvhost::queueDialog("color_test", {step(Step::Expect, "blue_edit", "0.60"), step(Step::Click, "cancel")});
    kex_start_dialog(d, &status);
    EXPECT_EQ(lineFailures(), "");
    EXPECT_EQ(lastChanged, other);
}

// An action that aborts (the catalogue lacks the text it would show) ends
// its dialog and then the call that ran the dialog; the host's dialog
// system never sees the abort, and the next dialog runs clean.
TEST_F(Colours, AnAbortInAnEditorActionEndsTheCallThatRanTheDialog)
{
    editedColour[0] = 1;
    editedColour[1] = 0.5;
    editedColour[2] = 0;
    colourSystem = 0;
    msgCatalogClose();
    // This catalogue has the labels and the "below" text but not the one for values above 1. It
    // lets the editor open and makes just the complaint fail.
    std::string path = dir.write("short.msg", "set 0\n11 \"Red\"\n12 \"Green\"\n13 \"Blue\"\n19 \"below\"\n");
    std::string xmx = dir.file("short.xmx");
    ASSERT_EQ(std::system((std::string(XMXC_PATH) + " -o " + xmx + " " + path).c_str()), 0);
    // Opened in the mode where a missing text aborts the running call; the test depends on that.
    ASSERT_EQ(xmfOpenCatalog(xmx.c_str(), catalogErrorAbort), 0);
    kex_hdlg d = nullptr;
    ASSERT_EQ(kex_new_dialog("color_test", testDialogs, acceptCancelAction, &d), TV_NORMAL);
    attach(d);
    // 1.5 is above 1: the complaint's text is the one missing.
    tvhost::queueDialog("color_test", {step(Step::Set, "green_edit", "1.5")});
    int status = -1;
    // runProtected returns false when the call inside it was aborted. The dialog is started
    // through startDialog here, the wrapper that carries the abort past the host's dialog system.
    bool finished = runProtected([&] { startDialog(d, &status); });
    // The full catalogue goes back in before the checks, because the second dialog below needs its
    // texts.
    msgCatalogClose();
    ASSERT_EQ(xmfOpenCatalog((dir.path() / "program" / "render.xmx").c_str(), catalogErrorAbort), 0);
    EXPECT_FALSE(finished);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(lineFailures(), "");
    // The abort came before the value was stored: neither 1.5 nor the clamped 1 has reached the
    // colour.
    EXPECT_EQ(editedColour[1], 0.5);

    ASSERT_EQ(kex_new_dialog("color_test", testDialogs, acceptCancelAction, &d), TV_NORMAL);
    attach(d);
    tvhost::queueDialog("color_test", {step(Step::Set, "green_edit", "0.25"), step(Step::Click, "accept")});
    // The same dialog now runs to its end and stores 0.25, so the abort left nothing behind that
    // would stop it.
    EXPECT_TRUE(runProtected([&] { startDialog(d, &status); }));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(lineFailures(), "");
    EXPECT_EQ(editedColour[1], 0.25);
}

TEST_F(Colours, SystemColourDialog)
{
    // Remembered because the picker must give the focus back once its dialog has closed.
    HWND focusBefore = GetFocus();
    double grey[3] = {0.5, 0.5, 0.5};
    tvhost::Answer chosen;
    chosen.kind = tvhost::Answer::Color;
    chosen.rgb[0] = 255;
    chosen.rgb[1] = 51;
    chosen.rgb[2] = 0;
    // The answer has to be waiting before pickColor is called, since the call runs the dialog to
    // its end.
    tvhost::queueAnswer(chosen);
    // The second argument chooses the dialog, 0 for the system one and 1 for the indexed one. The
    // answer 255, 51, 0 is divided by 255, giving 1, 0.2, 0.
    EXPECT_EQ(pickColor(grey, 0), 1);
    expectTriple(grey, 1, 0.2, 0, "chosen");
    // The initial colour is each component times 255, truncated; full open
    // with the initial colour; white custom colours; owned by the main window.
    EXPECT_TRUE(has("[host] colour dialog owner main initial 7F7F7F flags 3 custom FFFFFF FFFFFF")) << transcript;
    EXPECT_EQ(GetFocus(), focusBefore);

    tvhost::Answer cancel;
    cancel.kind = tvhost::Answer::Cancel;
    tvhost::queueAnswer(cancel);
    // Cancelling returns 0 and leaves the caller's colour as it was.
    EXPECT_EQ(pickColor(grey, 0), 0);
    expectTriple(grey, 1, 0.2, 0, "kept");

    // The first dialog left its line in the transcript; without clearing it, the search for
    // "colour dialog" below would find that one.
    transcript.clear();
    double bad[3] = {0.5, 1.2, 0};
    // A component outside 0 to 1 gives -100 for both kinds, before a dialog opens, which is why no
    // answer is queued.
    EXPECT_EQ(pickColor(bad, 0), -100);
    EXPECT_EQ(pickColor(bad, 1), -100);
    EXPECT_FALSE(has("colour dialog")) << transcript;
    // An unknown kind returns 0, the same value as a cancelled dialog.
    EXPECT_EQ(pickColor(grey, 2), 0);
    EXPECT_EQ(lineFailures(), "");
}

TEST_F(Colours, IndexedColourDialog)
{
    // The table must exist first: the picker works in indices, and the chosen one is turned back
    // into RGB.
    paletteToRgb();
    double colour[3] = {1, 0, 0};
    tvhost::Answer tci;
    tci.kind = tvhost::Answer::Tci;
    tci.integer = 5;
    tvhost::queueAnswer(tci);
    // Index 5 comes back as blue, (0, 0, 1), and not as the number 5, so the caller's array stays
    // in RGB.
    EXPECT_EQ(pickColor(colour, 1), 1);
    expectTriple(colour, 0, 0, 1, "index 5");

    tvhost::Answer cancel;
    cancel.kind = tvhost::Answer::Cancel;
    tvhost::queueAnswer(cancel);
    EXPECT_EQ(pickColor(colour, 1), 0);
    expectTriple(colour, 0, 0, 1, "kept");
    EXPECT_EQ(lineFailures(), "");
}

}  // namespace
