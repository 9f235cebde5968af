// The output stage: rows to a device split into write requests of whole
// pixels, rows to the viewport image buffer counted from the bottom and
// clipped to it, the requests of one frame, and the pixel-size
// conversions.
#include <numeric>
#include <string>

#include "output/outputfixture.h"

namespace {

// Drives the output functions against a recording driver and then inspects what it caught.
// deviceOf sets up a device of a given pixel format and size, the calls under test run, and
// seenRequests holds the requests in the order they were sent. The list carries over from one step
// to the next, so a test with several steps clears it before it compares codes again. The viewport
// tests work the other way round: they look into the image buffer and expect the list to stay
// empty.
class Stage : public OutputFixture {};

TEST_F(Stage, LongRowsSplitAtWholePixels)
{
    // x and bytes run in step: entry k gives the start column and the byte count of request k.
    struct Case {
        std::uint16_t format;
        int bytesPerPixel;
        std::vector<int> x;
        std::vector<int> bytes;
    };
    // A request carries at most 1536 bytes, a multiple of 1, 3 and 4, so no pixel is cut in two.
    // With 4 bytes a pixel the row has 8000 bytes: five requests of 384 pixels use 7680 and the
    // last takes 320. With 3 bytes it has 6000: three of 512 pixels use 4608 and 1392 are left.
    const Case cases[] = {
        {pixelBytes4, 4, {0, 384, 768, 1152, 1536, 1920}, {1536, 1536, 1536, 1536, 1536, 320}},
        {pixelBytes1, 1, {0, 1536}, {1536, 464}},
        {pixelBytes3, 3, {0, 512, 1024, 1536}, {1536, 1536, 1536, 1392}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytesPerPixel);
        seenRequests.clear();
        deviceOf(c.format, 2000, 10);
        std::vector<unsigned char> row(2000 * static_cast<std::size_t>(c.bytesPerPixel));
        // 251 does not divide 1536, so the pattern stands at another phase at the start of each
        // request, and bytes taken from the wrong offset show up in the comparison.
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<unsigned char>(i % 251);
        outputWriteLine(0, 7, 1, row.size(), row.data(), 0);
        // Fatal on a mismatch, because the loop below indexes seenRequests by the expected count.
        ASSERT_EQ(seenRequests.size(), c.x.size());
        std::size_t offset = 0;
        for (std::size_t k = 0; k < c.x.size(); ++k) {
            const SeenRequest& s = seenRequests[k];
            EXPECT_EQ(s.code, requestWritePixels);
            EXPECT_EQ(s.u16(reqMode), 2);
            EXPECT_EQ(s.i16(reqX), c.x[k]);
            EXPECT_EQ(s.i16(reqY), 7);
            EXPECT_EQ(s.u16(reqRepeat), 1);
            // Also fatal: the comparison below reads this many bytes from the request.
            ASSERT_EQ(s.u16(reqByteCount), c.bytes[k]);
            EXPECT_EQ(
                std::memcmp(s.bytes.data() + reqPixels, row.data() + offset, static_cast<std::size_t>(c.bytes[k])), 0);
            offset += static_cast<std::size_t>(c.bytes[k]);
        }
    }
}

TEST_F(Stage, ARowThatFitsIsOneRequest)
{
    // 384 pixels of 4 bytes are exactly 1536, the largest row that still fits; an empty second
    // request would fail the count.
    deviceOf(pixelBytes4, 384, 10);
    std::vector<unsigned char> row(1536, 9);
    outputWriteLine(0, 0, 1, row.size(), row.data(), 0);
    ASSERT_EQ(seenRequests.size(), 1u);
    EXPECT_EQ(seenRequests[0].u16(reqByteCount), 1536);
}

TEST_F(Stage, ViewportLinesCountFromTheBottomAndAreClipped)
{
    const int width = 4, height = 480;
    setViewportOutputState(ViewportOutputState{1, width, height - 1, height, 0, 1, 2});
    // The size is given in pixels, here 4 x 480 = 1920, while the buffer is addressed with 4 bytes
    // a pixel. The pointer is fetched after the allocation has succeeded.
    ASSERT_EQ(allocViewportImage(static_cast<std::size_t>(width) * height), 0);
    unsigned char* image = viewportImage();
    // Takes the row as it lies in memory. Output line y is found in buffer row 479 - y.
    auto rowOf = [&](int bufferRow) { return image + 4 * static_cast<std::size_t>(bufferRow) * width; };
    // Two pixels longer than a row of 16 bytes, for the clipping check further down.
    std::vector<unsigned char> line(4 * width + 8);
    std::iota(line.begin(), line.end(), 1);

    outputWriteLine(0, 0, 1, 4 * width, line.data(), 0);
    EXPECT_EQ(std::memcmp(rowOf(479), line.data(), 4 * width), 0);
    // A changed first byte tells this write from the one before it.
    line[0] = 200;
    outputWriteLine(0, 479, 1, 4 * width, line.data(), 0);
    EXPECT_EQ(rowOf(0)[0], 200);
    // Lines outside the picture are dropped; a row longer than the buffer's
    // is cut at its end, so the row above keeps what it had.
    std::vector<unsigned char> before(image, image + 4 * static_cast<std::size_t>(width) * height);
    // 480 and -1 are the nearest lines outside on either side; the whole buffer is compared with
    // the copy taken just before.
    outputWriteLine(0, 480, 1, 4 * width, line.data(), 0);
    outputWriteLine(0, -1, 1, 4 * width, line.data(), 0);
    EXPECT_EQ(std::memcmp(before.data(), image, before.size()), 0);
    line[0] = 77;
    outputWriteLine(0, 1, 1, line.size(), line.data(), 0);
    EXPECT_EQ(rowOf(478)[0], 77);
    EXPECT_EQ(std::memcmp(rowOf(477), before.data() + 4 * 477 * width, 4 * width), 0);
    // A row that starts inside keeps to its line.
    outputWriteLine(2, 2, 1, 4 * width, line.data(), 0);
    // Column 2 starts at byte 8, which leaves room for two of the four pixels passed in.
    EXPECT_EQ(std::memcmp(rowOf(477) + 8, line.data(), 8), 0);
    EXPECT_EQ(std::memcmp(rowOf(476), before.data() + 4 * 476 * width, 4 * width), 0);
    // Nothing went to a driver.
    EXPECT_TRUE(seenRequests.empty());
}

// One frame to a device: open, a clear while the device needs one (and
// MERGE is on), the rows, then close and show. To the viewport of the host
// display, no request at all.
TEST_F(Stage, OneFrameOfRequests)
{
    drawingData.prefs.toggles[toggleMerge] = 1;
    // Rows of 2 x 3 = 6 bytes, so each goes out as a single request.
    deviceOf(pixelBytes3, 2, 2);
    outputDrivers().deviceClearNeeded = true;
    std::vector<unsigned char> row(6, 1);
    outputStart();
    outputWriteLine(0, 0, 1, row.size(), row.data(), 0);
    outputWriteLine(0, 1, 1, row.size(), row.data(), 0);
    outputFinish(1);
    // The clear comes after the open and before the rows; the two entries in the middle are the
    // two lines.
    EXPECT_EQ(seenCodes(), (std::vector<int>{requestOpenImage, requestClear, 2014, 2014, requestCloseShow}));
    EXPECT_EQ(seenRequests[0].u16(reqMerge), 1);
    EXPECT_FALSE(outputDrivers().deviceClearNeeded);
    // The clear was taken: the next frame has none, and without MERGE the
    // open carries 0.
    seenRequests.clear();
    drawingData.prefs.toggles[toggleMerge] = 0;
    // A frame without rows still opens and closes.
    outputStart();
    outputFinish(1);
    EXPECT_EQ(seenCodes(), (std::vector<int>{requestOpenImage, requestCloseShow}));
    EXPECT_EQ(seenRequests[0].u16(reqMerge), 0);

    seenRequests.clear();
    OutputDriverState& s = outputDrivers();
    // With the recorder as the display's driver, a request sent there would be caught, which gives
    // the empty list at the end its meaning.
    s.displayOutputDriver = recordingDriver;
    setDisplayIsConfiguredHost(true);
    resetOutputDriver();
    setViewportOutputState(ViewportOutputState{1, 2, 1, 2, 0, 1, 2});
    ASSERT_EQ(allocViewportImage(4), 0);
    // Two pixels of 4 bytes, one full row of the 2 x 2 viewport.
    std::vector<unsigned char> wide(8, 1);
    outputStart();
    outputStartDisplay();
    outputWriteLine(0, 0, 1, wide.size(), wide.data(), 0);
    outputFinish(1);
    EXPECT_TRUE(seenRequests.empty());
}

TEST_F(Stage, TheDisplaysClearByMergeAndPixelSize)
{
    drawingData.prefs.toggles[toggleMerge] = 1;
    deviceOf(pixelBytes4, 2, 2);
    // No clear here, since MERGE is on and pixels have 4 bytes. The two cases below change one of
    // these conditions each, and either change brings the clear back.
    outputStartDisplay();
    EXPECT_TRUE(seenRequests.empty());
    deviceOf(pixelBytes1, 2, 2);
    outputStartDisplay();
    EXPECT_EQ(seenCodes(), (std::vector<int>{requestClear}));
    seenRequests.clear();
    drawingData.prefs.toggles[toggleMerge] = 0;
    deviceOf(pixelBytes4, 2, 2);
    outputStartDisplay();
    EXPECT_EQ(seenCodes(), (std::vector<int>{requestClear}));
}

TEST_F(Stage, PixelSizeConversions)
{
    struct Case {
        int from;
        std::vector<unsigned char> in;
        std::vector<unsigned char> out;
    };
    // 16-bit pixels: red in bits 10-14, green 5-9, blue 0-4, little-endian.
    const unsigned red31 = 31u << 10, green1 = 1u << 5, blue16 = 16u;
    const unsigned pixel = red31 | green1 | blue16;
    const Case cases[] = {
        {4, {10, 20, 30, 40, 50, 60, 70, 80}, {10, 20, 30, 50, 60, 70}},
        {1, {7, 200}, {7, 7, 7, 200, 200, 200}},
        {2,
         {static_cast<unsigned char>(pixel & 0xFF), static_cast<unsigned char>(pixel >> 8), 0xFF, 0x7F},
         {16 << 3, 1 << 3, 31 << 3, 31 << 3, 31 << 3, 31 << 3}},
        {3, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        std::vector<unsigned char> row(c.in);
        // The conversion works in place, so the buffer needs the larger of the two sizes: 2 bytes
        // grow to 6 for one-byte pixels, while 8 shrink to 6 for four-byte ones.
        row.resize(std::max(c.in.size(), c.out.size()));
        std::size_t n = convertPixelDepth(row.data(), 2, c.from, 3);
        ASSERT_EQ(n, 6u);
        // Just the first 6 bytes count; after the shrinking case two old bytes remain behind them.
        EXPECT_EQ(std::vector<unsigned char>(row.begin(), row.begin() + 6), c.out);
    }
}

TEST_F(Stage, PalettesAreReadEntryByEntryAndScaled)
{
    // The driver's reply: red repeats the index asked for, so an entry stored in the wrong place
    // is noticed, while green and blue are constant.
    recordingAnswer = [](OutputRequest* r) {
        int index = reqI16(r, reqIndex);
        reqPutU16(r, reqRed, static_cast<unsigned>(index));
        reqPutU16(r, reqGreen, 100);
        reqPutU16(r, reqBlue, 63);
    };
    outputDrivers().currentOutputDriver = recordingDriver;
    unsigned char red[256], green[256], blue[256];
    readDevicePalette(red, green, blue, 0.5f);
    ASSERT_EQ(seenRequests.size(), 256u);
    EXPECT_EQ(seenRequests[17].u16(reqIndex), 17);
    EXPECT_EQ(seenRequests[17].u16(reqPaletteKind), 2);
    EXPECT_EQ(red[17], 8);  // 17 x 0.5, truncated
    EXPECT_EQ(green[200], 50);
    // 63 x 0.5 is 31.5, another value where rounding up would be seen.
    EXPECT_EQ(blue[3], 31);
}

}  // namespace
