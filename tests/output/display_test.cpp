// The basic renderer's display output through a recording driver: pixel
// layouts, sub-sampling, crops, progress, the 8-bit palette path, the
// display palette's remapping, backgrounds, a merge frame and RENDSCR.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>

#include "basicfixture.h"
#include "drawingdata/prefrecord.h"
#include "drawingdata/renderhelpers.h"
#include "drawingdata/settings.h"
#include "output/backgrounds.h"
#include "output/basicoutput.h"
#include "output/basicrun.h"
#include "output/displaypalette.h"
#include "output/quantiser.h"
#include "output/screenshot.h"
#include "outputfixture.h"
#include "pictures.h"
#include "pipeline/kitoutput.h"
#include "pipeline/kitpass.h"
#include "pipeline/rendercommand.h"
#include "pipeline/renderconfig.h"
#include "tv/tvhost.h"

namespace {

// A palette device: 256 entries, the first 16 fixed, the rest set by 2008;
// 2016 answers an entry, or the count for entry -1.
struct PaletteDevice {
    // Bytes in red, green, blue order. All 256 entries start black; the constructor then
    // overwrites the first 16.
    std::uint8_t entry[256][3] = {};
    // The fixed entries form a grey ramp in steps of 17, so entry 0 is 0, entry 1 is 17 and entry
    // 15 is 255. Colours that a test requests must differ from these greys if it is to tell a
    // loaded entry from a fixed one.
    PaletteDevice()
    {
        for (int i = 0; i < 16; ++i)
            entry[i][0] = entry[i][1] = entry[i][2] = static_cast<std::uint8_t>(i * 17);
    }
    // Acts on the recorded request in place. A read with index -1 gets the count in the red field;
    // a read of 0 to 255 gets three 16-bit components, two bytes apart from reqRed. A set below
    // index 16 changes nothing, which keeps the reserved greys intact whatever the renderer sends.
    // Requests with other codes pass through unanswered.
    void answer(OutputRequest* r)
    {
        int code = reqU16(r, reqCode);
        int index = reqI16(r, reqIndex);
        if (code == requestReadPalette) {
            if (index == -1) {
                reqPutU16(r, reqRed, 256);
                return;
            }
            if (index >= 0 && index < 256)
                for (int k = 0; k < 3; ++k)
                    reqPutU16(r, reqRed + 2 * k, entry[index][k]);
        } else if (code == requestPaletteEntry && index >= 16 && index < 256) {
            for (int k = 0; k < 3; ++k)
                entry[index][k] = static_cast<std::uint8_t>(reqU16(r, reqRed + 2 * k));
        } else if (code == requestHostPalette) {
            // The same handle for every host palette request, whatever its sub-code. PaletteRemap
            // writes its own counted handle over this one where it needs to tell handles apart.
            reqPutU32(r, reqPaletteHandle, 4242);
        }
    }
};

// Joins the recording device side with the frame set-up. BasicFrameSetup is a plain struct with no
// TearDown of its own, so the class has to end the frames itself.
class Display : public OutputFixture, public BasicFrameSetup {
protected:
    PaletteDevice device;
    // The frame's buffers and output callbacks, the quantiser and the display palette are state
    // outside the fixture object, so they are released here before the base class finishes.
    // Otherwise the next test would start with this one's palette or callbacks.
    void TearDown() override
    {
        endFrames();
        quantRelease();
        displayPaletteReset();
        OutputFixture::TearDown();
    }
    // The frame as a device of this pixel format shows it: a solid
    // background and a rectangle of one colour over its left part.
    void renderTo(std::uint16_t format, int width, int height, int subSampling = 1, bool crop = false,
                  const std::uint16_t rect[4] = nullptr)
    {
        // The device is larger than the frame by the sub-sampling factor: a 6 x 3 frame at factor
        // 2 needs a 12 x 6 device.
        OutputDeviceDesc* d = deviceOf(static_cast<std::uint16_t>(format), width * subSampling, height * subSampling);
        d->levels = 256;
        d->colours = 256;
        d->maxIntensity = 255;
        recordingAnswer = [this](OutputRequest* r) { device.answer(r); };
        drawingData.prefs.subSampling = static_cast<std::int16_t>(subSampling);
        drawingData.background.kind = backgroundSolid;
        drawingData.background.useHostColour = 0;
        // As bytes this background is 51, 102, 153 in red, green, blue order, since 0.2 x 255 is
        // 51. The tests compare against these numbers.
        drawingData.background.solidColour[0] = 0.2;
        drawingData.background.solidColour[1] = 0.4;
        drawingData.background.solidColour[2] = 0.6;
        // One row of four bytes per pixel, used by the frame through rowBuffer. The vector is
        // local, so rowBuffer is set to null again after delivery, and a caller must not deliver
        // the same frame a second time.
        std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * 4);
        rowBuffer = rows.data();
        begin(width, height, 1, 1, crop, rect);
        installDisplayOutput();
        ambient();
        // Under full white ambient light the surface shows its own colour: 153, 51, 255 in red,
        // green, blue order. Replacing the grey surface that begin left current has to come before
        // the polygon, which is drawn with the current one.
        basicFrame.surface = surface(0.6f, 0.2f, 1.0f);
        // The corners lie half a pixel outside the pixel centres, so no centre falls on an edge.
        // With width 8 the right edge is at 3.5 and columns 0 to 3 are covered; with height 4 the
        // rows 0 to 3 all are.
        polygon({{-0.5, -0.5}, {width / 2.0 - 0.5, -0.5}, {width / 2.0 - 0.5, height - 0.5}, {-0.5, height - 0.5}});
        ASSERT_EQ(basicDeliverImage(), 0);
        rowBuffer = nullptr;
    }
    // Copies the pixel writes out of the recorded requests in the order they were sent. It looks
    // at everything recorded so far, so a test that renders twice must clear seenRequests between
    // the frames or count the first frame's rows again.
    std::vector<SeenRequest> writes() const
    {
        std::vector<SeenRequest> w;
        for (const SeenRequest& s : seenRequests)
            if (s.code == requestWritePixels)
                w.push_back(s);
        return w;
    }
};

TEST_F(Display, PixelLayoutsOfEachDepth)
{
    // Bytes of the rendered and of the background pixels, device order.
    const std::uint8_t rendered[4] = {255, 51, 153, 255}, background[4] = {153, 102, 51, 0};
    for (int bytes : {4, 3}) {
        SCOPED_TRACE(bytes);
        // This clear and the endFrames at the foot of the loop keep the passes apart: without the
        // clear the second pass would find eight writes instead of four, and TearDown runs just
        // once, after the whole test.
        seenRequests.clear();
        renderTo(bytes == 4 ? pixelBytes4 : pixelBytes3, 8, 4);
        std::vector<SeenRequest> w = writes();
        ASSERT_EQ(w.size(), 4u);
        for (std::size_t i = 0; i < w.size(); ++i) {
            // Rows go out from the top; output lines count from the bottom.
            EXPECT_EQ(w[i].i16(reqY), static_cast<int>(3 - i));
            EXPECT_EQ(w[i].u16(reqByteCount), 8 * bytes);
            for (int x = 0; x < 8; ++x)
                for (int k = 0; k < bytes; ++k)
                    EXPECT_EQ(w[i].bytes[reqPixels + x * bytes + k], x < 4 ? rendered[k] : background[k]) << x;
        }
        endFrames();
    }
    // 8 bits: indexes of the default palette loaded into the device, which
    // holds both colours exactly.
    seenRequests.clear();
    renderTo(pixelBytes1, 8, 4);
    std::vector<SeenRequest> w = writes();
    ASSERT_EQ(w.size(), 4u);
    for (const SeenRequest& s : w) {
        EXPECT_EQ(s.u16(reqByteCount), 8);
        for (int x = 0; x < 8; ++x) {
            // The index is looked up in the device's own table, so the test fixes the colour shown
            // and not which index carries it. The table runs red, green, blue while the expected
            // bytes run blue, green, red, hence the crossed subscripts 0 and 2 below.
            const std::uint8_t* c = device.entry[s.bytes[reqPixels + x]];
            const std::uint8_t* want = x < 4 ? rendered : background;
            EXPECT_EQ(c[0], want[2]) << x;
            EXPECT_EQ(c[1], want[1]) << x;
            EXPECT_EQ(c[2], want[0]) << x;
        }
    }
    // Matching colours alone would not show that the palette was loaded in the proper way, so the
    // start and realise requests are looked for as well.
    std::vector<int> codes = seenCodes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), requestPaletteStart), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), requestPaletteRealise), codes.end());
}

TEST_F(Display, SubSamplingRepeatsRowsAndPixels)
{
    renderTo(pixelBytes4, 6, 3, 2);
    std::vector<SeenRequest> w = writes();
    ASSERT_EQ(w.size(), 6u);
    for (std::size_t i = 0; i < w.size(); ++i) {
        int row = static_cast<int>(i / 2) + 1;
        int k = 1 - static_cast<int>(i % 2);
        EXPECT_EQ(w[i].i16(reqY), (3 - row) * 2 + k);
        EXPECT_EQ(w[i].u16(reqByteCount), 6 * 2 * 4);
        // The rectangle covers 3 of the 6 rendered columns, and doubling makes that 6 of the 12
        // output pixels. The first byte of a pixel is enough to tell the two colours apart: blue
        // is 255 on the surface and 153 on the background.
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(w[i].bytes[reqPixels + 4 * x], x < 6 ? 255 : 153) << x;
    }
}

TEST_F(Display, ACropsPixelsAreTheWholeRendersAtTheirPlaces)
{
    const int W = 24, H = 20;
    // Both renders draw through this one function, so a difference between them can come only from
    // the crop. The slanted edges and fractional corners make coverage vary from row to row, which
    // would expose a crop that is shifted by a pixel.
    auto triangle = [&] {
        basicFrame.surface = surface(0.9f, 0.5f, 0.1f);
        polygon({{1.3, 2.1}, {22.6, 7.4}, {6.2, 18.7}});
    };
    // The uncropped picture, keyed by device column and output line, so that the cropped writes
    // can be looked up by the position they themselves state.
    std::map<std::pair<int, int>, std::array<std::uint8_t, 4>> whole;
    {
        OutputDeviceDesc* d = deviceOf(pixelBytes4, W, H);
        d->levels = 256;
        std::vector<std::uint8_t> rows(W * 4);
        rowBuffer = rows.data();
        begin(W, H);
        installDisplayOutput();
        ambient();
        triangle();
        ASSERT_EQ(basicDeliverImage(), 0);
        for (const SeenRequest& s : writes())
            for (int x = 0; x < s.u16(reqByteCount) / 4; ++x)
                for (int k = 0; k < 4; ++k)
                    whole[{s.i16(reqX) + x, s.i16(reqY)}][k] = s.bytes[reqPixels + 4 * x + k];
        // The first frame must be ended before the second begins, as both use the one basicFrame.
        // The recorded writes are cleared afterwards, once they have been copied into the map.
        endFrames();
    }
    seenRequests.clear();
    // Left, top, right and bottom, with both ends included: columns 5 to 17 make 13 pixels a row,
    // and rows 3 to 14 make 12 rows.
    const std::uint16_t rect[4] = {5, 3, 17, 14};
    std::vector<std::uint8_t> rows(W * 4);
    rowBuffer = rows.data();
    begin(W, H, 1, 1, true, rect);
    installDisplayOutput();
    ambient();
    triangle();
    ASSERT_EQ(basicDeliverImage(), 0);
    std::vector<SeenRequest> w = writes();
    ASSERT_EQ(w.size(), 12u);
    int rendered = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        EXPECT_EQ(w[i].i16(reqX), 5);
        EXPECT_EQ(w[i].i16(reqY), H - (3 + 1 + static_cast<int>(i)));
        EXPECT_EQ(w[i].u16(reqByteCount), 13 * 4);
        for (int x = 0; x < 13; ++x) {
            auto& want = whole[{5 + x, w[i].i16(reqY)}];
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(w[i].bytes[reqPixels + 4 * x + k], want[k])
                    << "column " << 5 + x << " line " << w[i].i16(reqY);
            rendered += want[3] == 255;
        }
    }
    // Comparing background with background would prove little. The count of pixels with full alpha
    // shows that a good part of the triangle really lies inside the crop.
    EXPECT_GT(rendered, 40);
}

TEST_F(Display, ProgressEverySixteenRows)
{
    // Forty rows pass two reporting points after the first row, 17 and 33. The closing 100.0% line
    // is a message of its own and comes although 40 is not on the sixteen-row step.
    renderTo(pixelBytes4, 4, 40);
    EXPECT_FALSE(has("line 2 of 40")) << "row 1";
    EXPECT_TRUE(has("line 17 of 40"));
    EXPECT_TRUE(has("line 33 of 40"));
    EXPECT_FALSE(has("line 41 of 40")) << "the last row";
    EXPECT_TRUE(has("100.0% done: line 40 of 40"));
}

TEST_F(Display, ScanlineStopsAtAUserBreak)
{
    clearRenderBusy();
    // The break is raised at the first poll, so delivery returns -1 after one of the four rows has
    // gone out.
    tvhost::breakAtPoll(1);
    OutputDeviceDesc* d = deviceOf(pixelBytes4, 4, 4);
    d->levels = 256;
    std::vector<std::uint8_t> rows(16);
    rowBuffer = rows.data();
    begin(4, 4);
    installDisplayOutput();
    ambient();
    EXPECT_EQ(basicDeliverImage(), -1);
    EXPECT_EQ(writes().size(), 1u);
    // Status -1 is reported as a stop here because a break was raised; FinishReportsByStatus
    // passes the same status without a break and expects the word failed.
    basicRenderFinish(-1);
    EXPECT_TRUE(has("stopped"));
    // The break setting belongs to the host and not to the fixture, so it is put back to 0 for the
    // tests that follow.
    tvhost::breakAtPoll(0);
}

// With the catalogue gone the pass's first phase label ends the call once
// the pass has begun: the pass ends as a failure does, and no pass stays
// current for the next render to find.
TEST_F(Display, AnAbortWhileThePassPreparesEndsThePass)
{
    deviceOf(pixelBytes4, 4, 4);
    msgCatalogClose();
    // The result is kept and checked only after the catalogue is open again, because the following
    // tests need their messages whether or not this one passes. A false result means that the call
    // was ended before it could return.
    const bool finished = runProtected([] { renderBasic(); });
    ASSERT_EQ(xmfOpenCatalog(TAVREL_BIN_DIR "/render.xmx", catalogErrorAbort), 0);
    EXPECT_FALSE(finished);
    EXPECT_EQ(passState().kind, passNone);
}

TEST_F(Display, FinishReportsByStatus)
{
    struct Case {
        int status;
        const char* text;
    };
    // Success and TV_ERROR print nothing, -2 has a text of its own, and other values fall to the
    // general failure text, for which 7 stands as a positive example.
    const Case cases[] = {{0, nullptr}, {TV_ERROR, nullptr}, {-2, "not enough memory"}, {-1, "failed"}, {7, "failed"}};
    for (const Case& k : cases) {
        // Cleared for each case, so that a silent status can be compared with an empty transcript
        // and an earlier message cannot satisfy a later case.
        transcript.clear();
        basicRenderFinish(k.status);
        if (k.text == nullptr) {
            EXPECT_EQ(transcript, "") << k.status;
        } else {
            EXPECT_TRUE(has(k.text)) << k.status << ": " << transcript;
        }
    }
}

TEST_F(Display, RendscrRedisplaysTheViewportOnly)
{
    runProtected([] { renderConfigInit(); });
    OutputDriverState& s = outputDrivers();
    s.currentOutputDriver = recordingDriver;
    setDisplayIsConfiguredHost(false);
    // With output to the viewport the command sends requests, and the first opens the image with
    // the merge field set. With output to a device, in the second half, it still returns TV_NORMAL
    // but sends nothing.
    outputData.outputToDevice = 0;
    seenRequests.clear();
    EXPECT_EQ(cmdRendscr(), TV_NORMAL);
    ASSERT_FALSE(seenRequests.empty());
    EXPECT_EQ(seenRequests[0].code, requestOpenImage);
    EXPECT_EQ(seenRequests[0].u16(reqMerge), 1);
    // The redisplay state must last no longer than the command, or the next ordinary render would
    // take itself for a redisplay.
    EXPECT_FALSE(outputRedisplay());
    outputData.outputToDevice = 1;
    seenRequests.clear();
    EXPECT_EQ(cmdRendscr(), TV_NORMAL);
    EXPECT_TRUE(seenRequests.empty());
}

TEST_F(Display, PaletteRequestsOfTheOwnImageFillTheRequestedTable)
{
    OutputDriverState& s = outputDrivers();
    s.currentOutputDriver = recordingDriver;
    s.paletteOutputDriver = recordingDriver;
    setDisplayIsConfiguredHost(true);
    outputData.outputToDevice = 0;
    ASSERT_TRUE(outputToOwnImage());
    displayPaletteReset();
    driverPaletteClear();
    // The requested count is the highest index set plus one, so a lone entry 3 gives 4. Index 400
    // lies outside the table and leaves the count as it is.
    driverPaletteSetEntry(3, 10, 20, 30);
    driverPaletteSetEntry(400, 1, 1, 1);
    EXPECT_TRUE(seenRequests.empty()) << "the own image's entries stay in the module";
    EXPECT_EQ(paletteRequestedCount(), 4);
    // The same calls now go straight to the driver, as a start and an entry request, because the
    // output is no longer the module's own image.
    outputData.outputToDevice = 1;
    driverPaletteClear();
    driverPaletteSetEntry(3, 10, 20, 30);
    ASSERT_EQ(seenCodes(), (std::vector<int>{requestPaletteStart, requestPaletteEntry}));
    EXPECT_EQ(seenRequests[1].u16(reqIndex), 3);
    EXPECT_EQ(seenRequests[1].u16(reqBlue), 30);
    EXPECT_EQ(seenRequests[1].u16(reqPaletteKind), 1);
}

// The module fits its requested colours into the display's palette through
// the palette driver slot; later palette-index writes to a device show
// through the device's indexes.
class PaletteRemap : public Display {
protected:
    // The test framework builds a new fixture object for every test, so handles start at 100 in
    // each and a test can name the exact handle it expects.
    int nextHandle = 100;
    void SetUp() override
    {
        Display::SetUp();
        ASSERT_TRUE(runProtected([] { renderInitDrawing(); }));
        // The device answers first and writes its constant handle; for a non-zero sub-code the
        // counted one then replaces it. Sub-code 0 gives a handle back and must not advance the
        // counter, or the second realise would yield 102 instead of 101.
        recordingAnswer = [this](OutputRequest* r) {
            device.answer(r);
            if (reqU16(r, reqCode) == requestHostPalette && reqU16(r, reqSubCode) != 0)
                reqPutU32(r, reqPaletteHandle, static_cast<std::uint32_t>(nextHandle++));
        };
        outputDrivers().paletteOutputDriver = recordingDriver;
        setDisplayIsConfiguredHost(true);
        // Handles are remembered outside the fixture. Forgetting them here and in TearDown keeps a
        // test from releasing a handle that another test's device made up, which would add a
        // request to its recorded list.
        paletteHandlesForget();
    }
    void TearDown() override
    {
        paletteHandlesForget();
        setDisplayIsConfiguredHost(false);
        Display::TearDown();
    }
    // Realises the requested colours in the given mode, as a render of the
    // module's own image asks for them.
    void realise(int mode, const std::vector<std::array<std::uint8_t, 3>>& colours)
    {
        ASSERT_EQ(prefSetValue(prefFieldPaletteMode, &mode), TV_NORMAL);
        outputData.outputToDevice = 0;
        ASSERT_TRUE(outputToOwnImage());
        displayPaletteReset();
        driverPaletteClear();
        for (std::size_t i = 0; i < colours.size(); ++i)
            driverPaletteSetEntry(static_cast<int>(i), colours[i][0], colours[i][1], colours[i][2]);
        seenRequests.clear();
        driverPaletteRealize();
    }
    // A row of palette indexes written to an 8-bit device: the pixel bytes
    // of its write requests, joined.
    std::vector<std::uint8_t> written(const std::vector<std::uint8_t>& row)
    {
        deviceOf(pixelBytes1, static_cast<int>(row.size()), 1);
        seenRequests.clear();
        outputWriteLine(0, 0, 1, row.size(), row.data(), 0);
        std::vector<std::uint8_t> bytes;
        for (const SeenRequest& w : writes())
            bytes.insert(bytes.end(), w.bytes.begin() + reqPixels, w.bytes.begin() + reqPixels + w.u16(reqByteCount));
        return bytes;
    }
    static long phandle()
    {
        tvResbuf v{};
        // The value -999 stands for a variable that could not be read, so it cannot be mistaken
        // for one of the handles from 100 upwards.
        return tvedGetVar("PHANDLE", &v) == TV_NORMAL ? static_cast<long>(v.value.i64) : -999;
    }
};

TEST_F(PaletteRemap, FewColoursFollowTheReservedEntries)
{
    std::vector<std::array<std::uint8_t, 3>> colours;
    // Twenty different colours, none of them one of the reserved greys, so that each needs an
    // entry of its own and none can be served by a fixed one.
    for (int i = 0; i < 20; ++i)
        colours.push_back({static_cast<std::uint8_t>(200 + i), static_cast<std::uint8_t>(3 * i), 77});
    realise(20, colours);
    // The count, the 16 reserved entries, then the fitted entries between
    // 2007 and 2009, and the realise.
    std::vector<int> expected(17, requestReadPalette);
    expected.push_back(requestPaletteStart);
    expected.insert(expected.end(), 20, requestPaletteEntry);
    expected.push_back(requestPaletteRealise);
    expected.push_back(requestHostPalette);
    ASSERT_EQ(seenCodes(), expected);
    EXPECT_EQ(seenRequests[0].i16(reqIndex), -1);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(seenRequests[1 + i].i16(reqIndex), i);
    for (int i = 0; i < 20; ++i) {
        // The entry requests begin at position 18, after the 17 reads and the start. Colour i goes
        // to device entry 16 + i, the first free one after the reserved block.
        const SeenRequest& e = seenRequests[18 + i];
        EXPECT_EQ(e.u16(reqIndex), 16 + i);
        EXPECT_EQ(e.u16(reqRed), colours[i][0]);
        EXPECT_EQ(e.u16(reqGreen), colours[i][1]);
        EXPECT_EQ(e.u16(reqBlue), colours[i][2]);
    }
    EXPECT_EQ(seenRequests.back().u16(reqSubCode), 1);
    EXPECT_EQ(phandle(), 100);

    std::vector<std::uint8_t> row;
    // The indexes run backwards, 19 down to 0, so that a result which merely followed the pixel
    // position would fail. Index 19 must arrive as 35 and index 0 as 16.
    for (int i = 0; i < 20; ++i)
        row.push_back(static_cast<std::uint8_t>(19 - i));
    std::vector<std::uint8_t> shown = written(row);
    ASSERT_EQ(shown.size(), row.size());
    for (std::size_t x = 0; x < row.size(); ++x)
        EXPECT_EQ(shown[x], 16 + row[x]) << x;

    // A second realise gives the first handle back before it takes a new one.
    realise(20, colours);
    ASSERT_GE(seenRequests.size(), 2u);
    // The last two requests are the release and the new handle, in that order. The release carries
    // sub-code 0 and the old handle 100.
    const SeenRequest& release = seenRequests[seenRequests.size() - 2];
    EXPECT_EQ(release.code, requestHostPalette);
    EXPECT_EQ(release.u16(reqSubCode), 0);
    EXPECT_EQ(release.u32(reqPaletteHandle), 100u);
    EXPECT_EQ(phandle(), 101);

    // Once the frame's palette state is reset the indexes go out as they are.
    displayPaletteReset();
    EXPECT_EQ(written(row), row);
}

TEST_F(PaletteRemap, MergedColoursShowTheirNearestKeptColour)
{
    // A fixed seed gives the same sequence of generated numbers on each run. Colour 200 is then
    // made a copy of colour 41, so that at least one merge is between exact equals.
    std::mt19937 random(19);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::array<std::uint8_t, 3>> colours;
    for (int i = 0; i < 250; ++i)
        colours.push_back({static_cast<std::uint8_t>(byte(random)),
                           static_cast<std::uint8_t>(byte(random)),
                           static_cast<std::uint8_t>(byte(random))});
    colours[200] = colours[41];
    realise(30, colours);
    // Rows longer than one request: 2000 indexes go out in two pieces.
    std::vector<std::uint8_t> row(2000);
    // The row repeats all 250 indexes eight times. Since 1000 is a multiple of 250, position i +
    // 1000 holds the same index as position i and must show the same device entry.
    for (std::size_t x = 0; x < row.size(); ++x)
        row[x] = static_cast<std::uint8_t>(x % 250);
    std::vector<std::uint8_t> shown = written(row);
    ASSERT_EQ(writes().size(), 2u);
    ASSERT_EQ(shown.size(), row.size());
    auto colourOf = [&](int deviceIndex) {
        return std::array<std::uint8_t, 3>{
            device.entry[deviceIndex][0], device.entry[deviceIndex][1], device.entry[deviceIndex][2]};
    };
    // 240 entries are free: ten colours (an exact repeat among them) share
    // the entry of an earlier colour, and a colour that is not shown as it
    // is shows an earlier one.
    std::set<int> used;
    for (int i = 0; i < 250; ++i) {
        int at = shown[static_cast<std::size_t>(i)];
        used.insert(at);
        EXPECT_GE(at, 16) << i;
        EXPECT_EQ(shown[static_cast<std::size_t>(i) + 1000], at) << "each piece is remapped";
        // A colour shown exactly needs no further check. Otherwise the entry must hold a requested
        // colour with a lower index, since merging hands out no averaged or invented colours.
        if (colourOf(at) == colours[static_cast<std::size_t>(i)])
            continue;
        bool earlier = false;
        for (int j = 0; j < i; ++j)
            earlier = earlier || colourOf(at) == colours[static_cast<std::size_t>(j)];
        EXPECT_TRUE(earlier) << i;
    }
    // Of the 256 entries 16 are reserved, which leaves 240 for 250 colours. Finding all 240 in use
    // shows that no more colours were merged than had to be.
    EXPECT_EQ(used.size(), 240u);
    EXPECT_EQ(shown[200], shown[41]);
}

TEST_F(PaletteRemap, ModeTenMapsToTheDevicesOwnColours)
{
    // A device palette of 256 colours in cells of their own; the requested
    // colours are some of them, at other indexes.
    for (int i = 0; i < 256; ++i) {
        // Eight levels of red, eight of green and four of blue give 8 x 8 x 4 = 256 different
        // colours. Entry 75, for example, has red 3 x 32 + 8 = 104, green 1 x 32 + 8 = 40 and blue
        // 1 x 64 + 8 = 72. The fixed greys are overwritten here too, directly in the table.
        device.entry[i][0] = static_cast<std::uint8_t>((i % 8) * 32 + 8);
        device.entry[i][1] = static_cast<std::uint8_t>((i / 8 % 8) * 32 + 8);
        device.entry[i][2] = static_cast<std::uint8_t>((i / 64) * 64 + 8);
    }
    // As 37 is odd it shares no factor with 256, so different k give different device entries: 0
    // goes to 11, 1 to 48 and 7 to 14. The last lies below 16, so the mapping must be able to use
    // the reserved range as well.
    auto holder = [](int k) { return (k * 37 + 11) % 256; };
    std::vector<std::array<std::uint8_t, 3>> colours;
    for (int k = 0; k < 40; ++k)
        colours.push_back({device.entry[holder(k)][0], device.entry[holder(k)][1], device.entry[holder(k)][2]});
    realise(10, colours);
    std::vector<int> codes = seenCodes();
    // A host palette request, the count, the 256 entries and a closing host palette request, 259
    // in all.
    ASSERT_EQ(codes.size(), 1u + 1u + 256u + 1u);
    EXPECT_EQ(codes.front(), requestHostPalette);
    EXPECT_EQ(seenRequests.front().u16(reqSubCode), 3);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), requestReadPalette), 257);
    EXPECT_EQ(codes.back(), requestHostPalette);
    EXPECT_EQ(seenRequests.back().u16(reqSubCode), 3);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), requestPaletteEntry), 0) << "the device keeps its palette";

    std::vector<std::uint8_t> row;
    // Because 7 and 40 have no common factor, the 120 pixels run through all 40 requested indexes
    // three times in a scattered order.
    for (int x = 0; x < 120; ++x)
        row.push_back(static_cast<std::uint8_t>((x * 7) % 40));
    std::vector<std::uint8_t> shown = written(row);
    ASSERT_EQ(shown.size(), row.size());
    for (std::size_t x = 0; x < row.size(); ++x)
        EXPECT_EQ(shown[x], holder(row[x])) << x;
}

}  // namespace

namespace {

// Draws no polygon, so that the delivered rows consist of background alone and can be compared
// pixel by pixel.
class Backgrounds : public Display {
protected:
    // The background rows of an empty frame as the device gets them, in
    // red, green, blue order, top row first.
    std::vector<std::array<std::uint8_t, 3>> rowsOf(int width, int height, int* begin = nullptr)
    {
        OutputDeviceDesc* d = deviceOf(pixelBytes4, width, height);
        d->levels = 256;
        d->maxIntensity = 255;
        std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * 4);
        rowBuffer = rows.data();
        // The parameter named begin hides the inherited method, which is why the call goes through
        // this.
        this->begin(width, height);
        installDisplayOutput();
        int r = basicDeliverImage();
        if (begin != nullptr)
            *begin = r;
        rowBuffer = nullptr;
        std::vector<std::array<std::uint8_t, 3>> out;
        for (const SeenRequest& s : writes())
            for (int x = 0; x < width; ++x)
                out.push_back(
                    {s.bytes[reqPixels + 4 * x + 2], s.bytes[reqPixels + 4 * x + 1], s.bytes[reqPixels + 4 * x]});
        // Ending the frame here lets a test call rowsOf again. The recorded requests stay, so the
        // caller has to clear them before a second call, as the fog test does.
        endFrames();
        return out;
    }
};

TEST_F(Backgrounds, GradientRowsComeFromTheImageEngine)
{
    BackgroundRecord& bg = drawingData.background;
    bg = backgroundDefaults();
    bg.kind = backgroundGradient;
    bg.useHostColour = 0;
    const double top[3] = {1, 0, 0}, middle[3] = {0, 1, 0}, bottom[3] = {0, 0, 1};
    std::memcpy(bg.gradientColour1, top, sizeof top);
    std::memcpy(bg.gradientColour2, middle, sizeof middle);
    std::memcpy(bg.gradientColour3, bottom, sizeof bottom);
    auto rows = rowsOf(8, 12);
    ASSERT_EQ(rows.size(), 96u);
    std::vector<unsigned char> made(8 * 4);
    for (int y = 0; y < 12; ++y) {
        // The engine is asked for one row at a time, at four bytes per pixel in red, green, blue
        // order. The delivered rows have already been turned from device order into that order, so
        // the bytes compare directly.
        makeGradientImage(made.data(), 1, y, 8, 12, &bg);
        for (int x = 0; x < 8; ++x)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(rows[static_cast<std::size_t>(y) * 8 + x][k], made[4 * x + k]) << x << "," << y;
    }
    // Two constant pictures would agree with each other as well, so the first and last pixels must
    // differ.
    EXPECT_NE(rows.front(), rows.back()) << "the gradient runs down the picture";
    ieReleaseCachedImages();
}

TEST_F(Backgrounds, AnImageThatCannotBeHadTakesTheHostColour)
{
    BackgroundRecord& bg = drawingData.background;
    bg = backgroundDefaults();
    bg.kind = backgroundImage;
    bg.useHostColour = 0;
    std::strcpy(bg.imageName, "no-such-background.tga");
    const std::uint8_t host[3] = {10, 20, 30};
    // The host colour is set to a value unlike the default picture's likely content, and although
    // useHostColour is 0 it must fill all 30 pixels once the named image fails to load.
    setBasicBackgroundColour(host);
    auto rows = rowsOf(6, 5);
    ASSERT_EQ(rows.size(), 30u);
    for (const auto& p : rows)
        EXPECT_EQ(p, (std::array<std::uint8_t, 3>{10, 20, 30}));
    ieReleaseCachedImages();
}

TEST_F(Backgrounds, FogOnTheBackground)
{
    BackgroundRecord& bg = drawingData.background;
    bg = backgroundDefaults();
    bg.kind = backgroundSolid;
    bg.useHostColour = 0;
    const double solid[3] = {0.2, 0.4, 0.6};
    std::memcpy(bg.solidColour, solid, sizeof solid);
    FogRecord& fog = drawingData.fog;
    fog = fogDefaults();
    fog.enable = 1;
    fog.fogBackground = 1;
    const double white[3] = {1, 1, 1};
    std::memcpy(fog.colour, white, sizeof white);
    fog.farPercentage = 0.5;
    auto rows = rowsOf(4, 3);
    ASSERT_EQ(rows.size(), 12u);
    // c + trunc((F - c / 255) x P x 255) from the solid colour's bytes.
    const int base[3] = {51, 102, 153};
    // For the green byte 102 the factor is 1 - 0.4 = 0.6, and 0.6 x 0.5 x 255 = 76.5 is cut to 76,
    // which gives 178. Rounding instead of cutting would give 179.
    for (const auto& p : rows)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(p[k], base[k] + static_cast<int>(std::trunc((1.0 - base[k] / 255.0) * 0.5 * 255))) << k;
    // The host colour fogged the same way when the background asks for it.
    bg.useHostColour = 1;
    // From black the same formula gives 127.5, cut to 127 in all three components.
    const std::uint8_t host[3] = {0, 0, 0};
    setBasicBackgroundColour(host);
    seenRequests.clear();
    rows = rowsOf(4, 3);
    for (const auto& p : rows)
        EXPECT_EQ(p, (std::array<std::uint8_t, 3>{127, 127, 127}));
}

// A merge frame holds a shot of the viewport's picture from its begin to
// its end; its background pixels are the host colour (the host shows the
// picture under the image), and the device is neither cleared nor given a
// palette of the module's.
class MergeFrame : public Backgrounds {
protected:
    void SetUp() override
    {
        Backgrounds::SetUp();
        // The viewport, the picture and the frames drawn later are all 8 x 4, so the shot fits the
        // frame without scaling. The picture is loaded before the viewport information is taken.
        ASSERT_TRUE(tvhost::setViewportSize(8, 4));
        std::string path = dir.file("screen.png");
        ASSERT_TRUE(writeKnownPicture(path, 8, 4)) << "Pillow must be installed";
        std::string error;
        ASSERT_TRUE(tvhost::loadViewportPicture(path, 2, &error)) << error;
        outputViewportInfo();
        drawingData.background = backgroundDefaults();
        drawingData.background.kind = backgroundMerge;
        const std::uint8_t host[3] = {10, 20, 30};
        setBasicBackgroundColour(host);
    }
    // Undoes the host state in turn: any shot still held, the depth that one test sets to 0, and
    // the loaded picture. The base class comes last.
    void TearDown() override
    {
        screenShotRelease();
        tvhost::setScreenShotDepth(32);
        std::string error;
        tvhost::loadViewportPicture("", 2, &error);
        Backgrounds::TearDown();
    }
    // An 8 x 4 frame with a surface over its left half to a device of the
    // format; the shots held at each write.
    int render(std::uint16_t format, std::vector<int>* heldAtWrites)
    {
        OutputDeviceDesc* d = deviceOf(format, 8, 4);
        d->levels = 256;
        d->colours = 256;
        d->maxIntensity = 255;
        // The count of held shots is taken inside the answer, while the write is still under way;
        // after delivery it would be too late to see it. The pointer is captured by value, so the
        // caller's vector must outlive the requests.
        recordingAnswer = [this, heldAtWrites](OutputRequest* r) {
            device.answer(r);
            if (reqU16(r, reqCode) == requestWritePixels)
                heldAtWrites->push_back(tvhost::screenShotsHeld());
        };
        std::vector<std::uint8_t> rows(8 * 4);
        rowBuffer = rows.data();
        begin(8, 4);
        installDisplayOutput();
        ambient();
        basicFrame.surface = surface(1.0f, 0.0f, 0.0f);
        polygon({{-0.5, -0.5}, {3.5, -0.5}, {3.5, 3.5}, {-0.5, 3.5}});
        int result = basicDeliverImage();
        rowBuffer = nullptr;
        return result;
    }
};

TEST_F(MergeFrame, TheShotIsHeldWhileTheRowsGoOut)
{
    std::vector<int> held;
    ASSERT_EQ(render(pixelBytes4, &held), 0);
    // One entry for each of the four rows, each showing a single shot held: it is neither taken
    // anew per row nor dropped early.
    EXPECT_EQ(held, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(tvhost::screenShotsHeld(), 0) << "the frame's end gives the shot back";
    std::vector<int> codes = seenCodes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), requestClear), 0);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), requestCloseShow), 1);
    for (const SeenRequest& w : writes())
        for (int x = 0; x < 8; ++x) {
            const std::uint8_t* p = &w.bytes[reqPixels + 4 * x];
            // Device order blue, green, red.
            if (x < 4)
                EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{0, 0, 255})) << x;
            else
                EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{30, 20, 10})) << x;
        }
}

TEST_F(MergeFrame, APaletteDeviceKeepsItsColours)
{
    std::vector<int> held;
    ASSERT_EQ(render(pixelBytes1, &held), 0);
    EXPECT_EQ(held.size(), 4u);
    std::vector<int> codes = seenCodes();
    // In a merge frame the palette belongs to the picture already on the device. The entries are
    // read so that colours can be matched to them, but none is set, and the quantiser is not
    // started.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), requestPaletteStart), 0);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), requestPaletteEntry), 0);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), requestReadPalette), 256) << "the device palette is read";
    EXPECT_EQ(tvhost::screenShotsHeld(), 0);
    EXPECT_FALSE(quantStarted());
}

TEST_F(MergeFrame, WithoutAShotTheFrameEnds)
{
    // Depth 0 makes the host refuse the shot. The image has been opened by then, so it must still
    // be closed, with no row written in between and -1 returned.
    ASSERT_TRUE(tvhost::setScreenShotDepth(0));
    std::vector<int> held;
    EXPECT_EQ(render(pixelBytes4, &held), -1);
    EXPECT_TRUE(held.empty());
    EXPECT_EQ(seenCodes(), (std::vector<int>{requestOpenImage, requestCloseShow}));
    EXPECT_EQ(tvhost::screenShotsHeld(), 0);
}

}  // namespace

namespace {

// The kit passes' rows on an 8-bit palette device: the quantiser maps each
// finished row to indexes of the loaded default palette.
TEST_F(Display, KitRowsOnAPaletteDeviceAreIndexes)
{
    OutputDeviceDesc* d = deviceOf(pixelBytes1, 6, 2);
    d->levels = 256;
    d->colours = 256;
    d->maxIntensity = 255;
    recordingAnswer = [this](OutputRequest* r) { device.answer(r); };
    drawingData.background = backgroundDefaults();
    drawingData.background.kind = backgroundSolid;
    drawingData.background.useHostColour = 0;
    const double solid[3] = {0.2, 0.4, 0.6};
    std::memcpy(drawingData.background.solidColour, solid, sizeof solid);
    std::vector<std::uint8_t> kitRow(6 * 4);
    PassState& p = passState();
    // The pass state is shared by the whole program and will point at a local row buffer. The copy
    // puts it back once the pass has ended.
    PassState saved = p;
    p.rowBuffer = kitRow.data();
    p.width = 6;
    p.height = 2;
    p.subSampling = 1;
    p.cropped = false;
    ASSERT_EQ(passOutputBegin(nullptr), 0);
    // Rows count from 1. Only pixel 0 is set by the test; pixels 1 to 5 must come out as the solid
    // background, which the pass output supplies. The red pixel is written anew for each row,
    // since the buffer is filled again between lines.
    for (int row = 1; row <= 2; ++row) {
        // The kit lays its pixels over the background: a red one at 0.
        kitRow[0] = 255, kitRow[1] = 0, kitRow[2] = 0, kitRow[3] = 255;
        ASSERT_EQ(passOutputLine(nullptr, row, 2), 0);
    }
    passOutputEnd(nullptr);
    p = saved;
    std::vector<SeenRequest> w = writes();
    ASSERT_EQ(w.size(), 2u);
    for (const SeenRequest& s : w) {
        EXPECT_EQ(s.u16(reqByteCount), 6);
        const std::uint8_t* red = device.entry[s.bytes[reqPixels]];
        EXPECT_EQ(red[0], 255);
        EXPECT_EQ(red[1], 0);
        EXPECT_EQ(red[2], 0);
        for (int x = 1; x < 6; ++x) {
            const std::uint8_t* c = device.entry[s.bytes[reqPixels + x]];
            EXPECT_EQ(c[0], 51) << x;
            EXPECT_EQ(c[1], 102) << x;
            EXPECT_EQ(c[2], 153) << x;
        }
    }
    EXPECT_FALSE(quantStarted()) << "the pass's end releases the quantiser";
}

// The kit passes' rows under sub-sampling s: each kit row goes out s times,
// each pixel s times over, in the device's pixel size, red and blue
// swapped from the kit's order.
TEST_F(Display, KitRowsRepeatForTheSubSampling)
{
    struct Case {
        std::uint16_t format;
        int bytes, s;
    };
    // The cases cover both pixel sizes, an even and an odd repeat factor, and factor 1, where
    // nothing is repeated and only the byte order changes.
    const Case cases[] = {{pixelBytes3, 3, 2}, {pixelBytes4, 4, 3}, {pixelBytes3, 3, 1}};
    const int w = 5, rows = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes) + " bytes, s " + std::to_string(c.s));
        seenRequests.clear();
        deviceOf(c.format, w * c.s, rows * c.s);
        drawingData.background = backgroundDefaults();
        drawingData.background.kind = backgroundSolid;
        drawingData.background.useHostColour = 0;
        std::vector<std::uint8_t> kitRow(w * 4);
        PassState& p = passState();
        PassState saved = p;
        p.rowBuffer = kitRow.data();
        p.width = w;
        p.height = rows;
        // The factor has to be set in both places, the pass state and the preferences, and the
        // preference is put back to 1 after the pass.
        p.subSampling = c.s;
        p.cropped = false;
        drawingData.prefs.subSampling = static_cast<std::int16_t>(c.s);
        // Gives every byte of the two rows its own non-zero value: row 1 ends at 76 and row 2
        // starts at 81. A byte from a wrong row, pixel or channel therefore cannot match by
        // chance.
        auto kitByte = [](int row, int x, int k) { return static_cast<std::uint8_t>(40 * row + 8 * x + k + 1); };
        ASSERT_EQ(passOutputBegin(nullptr), 0);
        for (int row = 1; row <= rows; ++row) {
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 4; ++k)
                    kitRow[static_cast<std::size_t>(4 * x + k)] = kitByte(row, x, k);
            ASSERT_EQ(passOutputLine(nullptr, row, rows), 0);
        }
        passOutputEnd(nullptr);
        p = saved;
        drawingData.prefs.subSampling = 1;
        std::vector<SeenRequest> out = writes();
        ASSERT_EQ(out.size(), static_cast<std::size_t>(rows * c.s));
        for (std::size_t i = 0; i < out.size(); ++i) {
            // Kit rows from the top; output lines count from the bottom.
            const int row = 1 + static_cast<int>(i) / c.s;
            EXPECT_EQ(out[i].i16(reqY), rows * c.s - 1 - static_cast<int>(i)) << i;
            EXPECT_EQ(out[i].i16(reqX), 0) << i;
            ASSERT_EQ(out[i].u16(reqByteCount), w * c.s * c.bytes) << i;
            for (int x = 0; x < w * c.s; ++x) {
                // Integer division finds the kit pixel that an output pixel repeats: with s = 3,
                // output pixels 6, 7 and 8 all come from kit pixel 2. The fourth byte is compared
                // only for the four-byte format.
                const int kx = x / c.s;
                const std::uint8_t want[4] = {
                    kitByte(row, kx, 2), kitByte(row, kx, 1), kitByte(row, kx, 0), kitByte(row, kx, 3)};
                for (int k = 0; k < c.bytes; ++k)
                    EXPECT_EQ(out[i].bytes[reqPixels + x * c.bytes + k], want[k]) << i << ", " << x << ", " << k;
            }
        }
    }
}

}  // namespace
