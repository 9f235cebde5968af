// The file-output driver through the protocol: a table of driver sessions
// (options, describe, open handshake, open image, clear, rows of the test
// pattern, close) for every format and depth, each file judged by Pillow;
// the describe answers, the handshake, the palette requests, the dither and
// grey rules, the options read from a drawing, and what stays of the
// earlier file when a render fails or is broken off.
#include <filesystem>

#include "output/filedriver.h"
#include "output/imagefiles.h"
#include "output/outputfixture.h"
#include "output/rasterwriters.h"
#include "pipeline/rendercommand.h"
#include "shell/filewrite.h"

namespace {

// Drives the file-output driver as a renderer would, filling the one shared request block and
// sending a request code, then judges the file that comes out. A full run goes options, describe,
// the two-step open, open image, palette, clear, rows and close, and the session helper sends all
// of it after the options. Answers come back in the same block, so a field holds its last value
// until something overwrites it and must be read before the next request. The tests cover formats
// and depths, the describe answers, clipping and dither, and they check that a render which breaks
// off or fails leaves the earlier file in place.
class FileDriver : public OutputFixture {
protected:
    void TearDown() override
    {
        // The write fault and the break flag outlive a test that stopped at an ASSERT, so both are
        // cleared before the driver is closed and cannot disturb that close or the next test.
        failFileWriteStep(FileWriteStep::Write, 0);
        clearRenderBusy();
        send(requestCloseDriver);
        OutputFixture::TearDown();
    }
    void send(int code) { sendRequest(fileRenderDriver, code); }
    // Fields without a parameter here, such as the pixel aspect, keep their defaults. The options
    // travel packed in the request block, the same way a renderer hands them over.
    void options(int format, int w, int h, int frameDepth, int fileDepth, int grey, int compression = 0,
                 int orientation = 0, int interlace = 0)
    {
        FileOutputOptions o = fileOptionsDefaults();
        o.format = format, o.width = w, o.height = h, o.frameDepth = frameDepth, o.fileDepth = fileDepth;
        o.grey = grey, o.compression = static_cast<std::int16_t>(compression);
        o.orientation = static_cast<std::int16_t>(orientation), o.interlace = static_cast<std::int16_t>(interlace);
        fileOptionsPack(o, outputRequest()->bytes + reqOptions);
        send(requestFileOptions);
    }
    // The handshake as RENDER makes it: the description, then the name.
    unsigned open(const std::string& name)
    {
        // The flags word is both question and answer: it goes in as openAskDescription, then as 0
        // for the real open, and what the driver leaves in it after the second request is
        // returned. Callers mask it with openFailed or expect exactly 0.
        OutputRequest* r = outputRequest();
        reqPutU16(r, reqFlags, openAskDescription);
        send(requestOpenFile);
        reqPutText(r, reqFileName, reqFileNameSize, name.c_str());
        reqPutU16(r, reqFlags, 0);
        send(requestOpenFile);
        return reqU16(r, reqFlags);
    }
    // One row: 4-byte pixels (blue, green, red, fourth) or index bytes.
    void row(int y, const std::vector<unsigned char>& pixels, int x = 0, int repeat = 1)
    {
        OutputRequest* r = outputRequest();
        reqPutU16(r, reqX, static_cast<unsigned>(x));
        reqPutU16(r, reqY, static_cast<unsigned>(y));
        reqPutU16(r, reqRepeat, static_cast<unsigned>(repeat));
        // The byte count is that of one copy of the pixels; repeat is sent apart from it. The copy
        // below is as long as the vector, so a row has to fit the pixel area of the request block.
        reqPutU16(r, reqByteCount, static_cast<unsigned>(pixels.size()));
        std::memcpy(r->bytes + reqPixels, pixels.data(), pixels.size());
        send(requestWritePixels);
    }
    // The pattern, rows from the bottom line; the fourth byte 255 on the
    // left half, 0 on the right (rendered and background).
    void patternRows(int w, int h, bool indexes)
    {
        for (int y = 0; y < h; ++y) {
            int top = h - 1 - y;
            std::vector<unsigned char> px;
            for (int x = 0; x < w; ++x) {
                if (indexes) {
                    px.push_back(static_cast<unsigned char>(patternGrey(x, top)));
                } else {
                    px.push_back(static_cast<unsigned char>(patternBlue(x, top)));
                    px.push_back(static_cast<unsigned char>(patternGreen(x, top)));
                    px.push_back(static_cast<unsigned char>(patternRed(x, top)));
                    // With w = 30 the columns 0 to 14 get 255 and 15 to 29 get 0, which a 32-bit
                    // file must give back as alpha.
                    px.push_back(x < w / 2 ? 255 : 0);
                }
            }
            row(y, px);
        }
    }
    // Expects the options to be set already and leaves the driver open. A failed open ends just
    // this helper, not the calling test, which goes on to its own checks of the file.
    void session(const std::string& name, bool indexes, int w, int h)
    {
        send(requestDescribe);
        ASSERT_EQ(open(name) & openFailed, 0);
        send(requestOpenImage);
        if (indexes)
            for (int i = 0; i < 256; ++i) {
                OutputRequest* r = outputRequest();
                reqPutU16(r, reqIndex, static_cast<unsigned>(i));
                // The three channels follow different rules, so swapped channels or a shifted
                // index show up as wrong colours. Index 100 becomes red 100, green 155 and blue
                // 44, since 300 & 255 is 44.
                reqPutU16(r, reqRed, static_cast<unsigned>(i));
                reqPutU16(r, reqGreen, static_cast<unsigned>(255 - i));
                reqPutU16(r, reqBlue, static_cast<unsigned>((i * 3) & 255));
                send(requestPaletteEntry);
            }
        send(requestClear);
        patternRows(w, h, indexes);
        send(requestCloseShow);
    }
};

TEST_F(FileDriver, SessionsWriteEveryFormatAndDepth)
{
    // The mode is the one Pillow reports for the file, so it checks how the pixels are stored,
    // while the pixel loop checks their colours. Grey output is stored as plain grey in BMP but
    // with a palette in TIFF.
    struct Case {
        int format, frameDepth, fileDepth, grey, compression;
        const char* extension;
        const char* mode;
    } cases[] = {
        {fileFormatBmp, 8, 8, 0, 0, "bmp", "P"},
        {fileFormatBmp, 32, 8, 1, 0, "bmp", "L"},
        {fileFormatPcx, 8, 8, 0, 0, "pcx", "P"},
        {fileFormatTga, 8, 8, 0, 1, "tga", "P"},
        {fileFormatTga, 32, 24, 0, 1, "tga", "RGB"},
        {fileFormatTga, 32, 32, 0, 0, "tga", "RGBA"},
        {fileFormatTga, 16, 16, 0, 0, "tga", "RGB"},
        {fileFormatTiff, 32, 24, 0, 1, "tif", "RGB"},
        {fileFormatTiff, 32, 32, 0, 1, "tif", "RGBA"},
        {fileFormatTiff, 8, 8, 0, 0, "tif", "P"},
        {fileFormatTiff, 32, 8, 1, 0, "tif", "P"},
    };
    // A width of 30 is no multiple of 4, so an 8-bit BMP row has to be padded to 32 bytes; a
    // mistake in the padding would skew the picture. Width and height differ, so swapping them
    // shows as well.
    constexpr int w = 30, h = 17;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.extension) + " " + std::to_string(c.fileDepth));
        // Closes the driver left open by the previous case, so that this one starts from its own
        // options.
        send(requestCloseDriver);
        options(c.format, w, h, c.frameDepth, c.fileDepth, c.grey, c.compression);
        std::string base = dir.file("out");
        // An 8-bit frame takes index rows and a palette; the other frame depths take 4-byte
        // pixels, even where the file is 16-bit.
        session(base, c.frameDepth == 8, w, h);
        std::string path = base + "." + c.extension;
        PillowImage seen = pillowRead(path, "rgba");
        ASSERT_EQ(seen.error, "");
        EXPECT_EQ(seen.mode, c.mode);
        ASSERT_EQ(seen.width, w);
        ASSERT_EQ(seen.height, h);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned r = patternRed(x, y), g = patternGreen(x, y), b = patternBlue(x, y), a = 255;
                if (c.frameDepth == 8) {
                    unsigned i = patternGrey(x, y);
                    // The colour expected here is the palette entry that session sent for this
                    // index, because Pillow has already looked the index up.
                    r = i, g = 255 - i, b = (i * 3) & 255;
                } else if (c.grey) {
                    // The weights add up to 256, so the shift by 8 keeps 255 at 255. Pixel (1, 0)
                    // has red 7, green 43 and blue 9: 539 + 6450 + 261 = 7250, which gives grey
                    // 28.
                    r = g = b = (77 * r + 150 * g + 29 * b) >> 8;
                } else if (c.fileDepth == 32) {
                    a = x < w / 2 ? 255 : 0;
                }
                const unsigned char* p = seen.pixels.data() + 4 * (y * w + x);
                // A 16-bit TGA keeps five bits a channel, so a value can lose up to 7 in its low
                // three bits. The other depths must match exactly.
                unsigned tolerance = c.fileDepth == 16 ? 8 : 0;
                auto off = [&](unsigned got, unsigned want) {
                    // Both values are unsigned, so the smaller is taken from the larger; a plain
                    // difference would wrap round to a huge number.
                    return (got > want ? got - want : want - got) > tolerance;
                };
                // Counts a pixel once however many channels are off, and the single check after
                // the loop reports the total. Alpha gets no tolerance.
                wrong += off(p[0], r) || off(p[1], g) || off(p[2], b) || p[3] != a;
            }
        EXPECT_EQ(wrong, 0);
        // Several cases share an extension and so a path. Without the removal, a case that wrote
        // nothing would be judged by the file of the one before.
        std::filesystem::remove(path);
    }
}

TEST_F(FileDriver, DescribeAnswersTheOptionsDevice)
{
    send(requestDescribe);
    OutputRequest* r = outputRequest();
    EXPECT_EQ(reqU16(r, reqWidth), 640);
    EXPECT_EQ(reqU16(r, reqHeight), 480);
    // Tests that these bits are set and lets others be set too, unlike the exact comparison
    // further down.
    EXPECT_EQ(reqU16(r, reqFlags) & 0x2218, 0x2218);
    EXPECT_EQ(reqU16(r, reqColours), 256);
    EXPECT_EQ(reqU16(r, reqAspectNumerator), 1);
    EXPECT_EQ(reqU16(r, reqAspectDenominator), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(r->bytes + reqDeviceName), msgGet(77, 7));
    send(requestCloseDriver);
    FileOutputOptions o = fileOptionsDefaults();
    o.frameDepth = 1, o.fileDepth = 1, o.pixelAspect = 8333;
    fileOutputOptions() = o;
    // The next check compares the whole flags word, so nothing from the first describe may remain
    // in it.
    reqPutU16(r, reqFlags, 0);
    send(requestDescribe);
    EXPECT_EQ(reqU16(r, reqFlags), 0x2498);
    EXPECT_EQ(reqU16(r, reqColours), 0);
    // The aspect is held in ten-thousandths, so 8333 is answered as 8333 over 10000.
    EXPECT_EQ(reqU16(r, reqAspectNumerator), 8333);
    EXPECT_EQ(reqU16(r, reqAspectDenominator), 10000);
    // An aspect of 0 or below is square, never a zero divisor.
    send(requestCloseDriver);
    fileOutputOptions().pixelAspect = 0;
    send(requestDescribe);
    EXPECT_EQ(reqU16(r, reqAspectNumerator), 1);
    EXPECT_EQ(reqU16(r, reqAspectDenominator), 1);
    // 641 pixels at one bit need 81 bytes, and rows are rounded up to a multiple of 4, hence 84.
    EXPECT_EQ(exportRowBytes(641, 1), 84u);
}

TEST_F(FileDriver, TheHandshakeNamesTheFileAndTouchesNothing)
{
    options(fileFormatTga, 4, 2, 32, 24, 0);
    send(requestDescribe);
    OutputRequest* r = outputRequest();
    reqPutU16(r, reqFlags, openAskDescription);
    send(requestOpenFile);
    // The asking bit stays set and the driver adds its own beside it.
    EXPECT_EQ(reqU16(r, reqFlags), openAskDescription | openHasDescription);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->bytes + reqDescription)), msgFormat(77, 8, "TGA", 4, 2, 24));
    std::string earlier = dir.write("pic.tga", std::string("earlier"));
    EXPECT_EQ(open(dir.file("pic")), 0u);
    // The open has succeeded, yet the 7 bytes of "earlier" are still there: opening does not
    // truncate the target.
    EXPECT_EQ(readBytes(earlier).size(), 7u);
    // Nothing comes of a render that produced nothing.
    closeExportFile(1);
    send(requestCloseShow);
    EXPECT_EQ(readBytes(earlier).size(), 7u);
    // A folder that is not there.
    EXPECT_EQ(open(dir.file("none/pic")) & openFailed, openFailed);
    std::string text(reinterpret_cast<const char*>(r->bytes + reqFailureText));
    // The failure text is cut to its field with one byte kept for the terminator, so a long
    // temporary path would otherwise make the comparison fail.
    EXPECT_EQ(text, msgFormat(77, 9, dir.file("none/pic") + ".tga").substr(0, reqFailureTextSize - 1));
    // The title of the EPS is the base name.
    options(fileFormatEps, 4, 2, 32, 24, 0);
    send(requestCloseDriver);
    send(requestDescribe);
    ASSERT_EQ(open(dir.file("name.x")), 0u);
    send(requestCloseShow);
    // The extension is appended even where the name already has a dot: name.x becomes name.x.eps.
    std::vector<unsigned char> eps = readBytes(dir.file("name.x.eps"));
    EXPECT_NE(std::string(eps.begin(), eps.end()).find("%%Title: x.ps"), std::string::npos);
}

TEST_F(FileDriver, AFailedOrBrokenRenderKeepsTheEarlierFile)
{
    // Large enough for three writes of the 8 KB output.
    options(fileFormatTga, 100, 60, 32, 24, 0);
    std::string earlier = dir.write("out.tga", std::string("the user's picture"));
    // Broken off: the break flag of the render stands at the close.
    tvhost::breakAtPoll(1);
    renderBusy();
    // Asking once uses up the break armed for the first poll, so the flag already stands when the
    // session begins.
    ASSERT_NE(renderBreakSeen(), 0);
    session(dir.file("out"), false, 100, 60);
    EXPECT_EQ(readBytes(earlier).size(), 18u);
    clearRenderBusy();
    tvhost::breakAtPoll(0);
    // A write that fails: the earlier file stays, the reason is told.
    for (int n : {1, 3}) {
        // Emptied on each pass, so the message found below belongs to this failure and not to the
        // one before.
        transcript.clear();
        failFileWriteStep(FileWriteStep::Write, n);
        session(dir.file("out"), false, 100, 60);
        failFileWriteStep(FileWriteStep::Write, 0);
        EXPECT_EQ(readBytes(earlier).size(), 18u);
        EXPECT_NE(transcript.find("No space left on device"), std::string::npos) << transcript;
    }
    // One regular file in the folder means that neither the break nor the two failures left a
    // temporary beside the earlier picture.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1);
    // And a render that works replaces it.
    session(dir.file("out"), false, 100, 60);
    EXPECT_EQ(readBytes(earlier).size(), 18u + 100 * 60 * 3);
}

// A failed checked allocation ends the render while the file is written:
// the temporary goes, the earlier file stays, and the next render writes.
TEST_F(FileDriver, AnAbortWhileWritingLeavesNoTemporary)
{
    options(fileFormatTga, 100, 60, 32, 24, 0);
    std::string earlier = dir.write("out.tga", std::string("the user's picture"));
    send(requestDescribe);
    ASSERT_EQ(open(dir.file("out")) & openFailed, 0u);
    send(requestOpenImage);
    send(requestClear);
    // The rows go in before the fault is armed, so the first allocation to fail is one made by the
    // close.
    patternRows(100, 60, false);
    // The output buffer, allocated once the temporary is open, fails.
    tvhost::failAllocationsAfter(0);
    // The abort does not return through the close request; runProtected catches it and answers
    // false.
    bool finished = runProtected([&] { send(requestCloseShow); });
    // Switched off at once, since the checks that follow allocate memory themselves.
    tvhost::failAllocationsAfter(-1);
    EXPECT_FALSE(finished);
    EXPECT_TRUE(internalErrorReported()) << transcript;
    EXPECT_EQ(readBytes(earlier).size(), 18u);
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1);
    // The reported error has to be reset before the next session, which shows that the driver can
    // be used again after an abort.
    internalErrorReset();
    session(dir.file("out"), false, 100, 60);
    EXPECT_EQ(readBytes(earlier).size(), 18u + 100 * 60 * 3);
}

TEST_F(FileDriver, RowsOutsideThePictureAndPaletteIndexesAreIgnored)
{
    options(fileFormatTga, 8, 4, 8, 8, 0);
    send(requestDescribe);
    std::vector<unsigned char> ones(8, 1);
    // Rows run from 0 to 3, so 4 and -1 lie just outside on either side.
    row(4, ones);
    row(-1, ones);
    row(0, ones, 6, 3);  // clipped at the right edge
    OutputRequest* r = outputRequest();
    // Reading an index outside the palette answers black instead of leaving the colour fields as
    // they were.
    reqPutU16(r, reqIndex, static_cast<unsigned>(-1));
    send(requestReadPalette);
    EXPECT_EQ(reqU16(r, reqRed) | reqU16(r, reqGreen) | reqU16(r, reqBlue), 0);
    // Index 300 lies past the 256 entries. The write to entry 5 and its reading back then show
    // that the palette still works.
    reqPutU16(r, reqIndex, 300);
    reqPutU16(r, reqRed, 9);
    send(requestPaletteEntry);
    reqPutU16(r, reqIndex, 5);
    reqPutU16(r, reqRed, 77);
    send(requestPaletteEntry);
    send(requestReadPalette);
    EXPECT_EQ(reqU16(r, reqRed), 77);
    // The rows were sent before this open and no clear follows, so they are still in the picture
    // when the close writes it.
    ASSERT_EQ(open(dir.file("rows")), 0u);
    send(requestCloseShow);
    std::vector<unsigned char> b = readBytes(dir.file("rows.tga"));
    // 18 bytes of header, 256 palette entries of 3 bytes and 8 x 4 index bytes.
    ASSERT_EQ(b.size(), 18u + 768 + 32);
    // Bottom line first: only its last two pixels were written.
    const unsigned char* pixels = b.data() + 18 + 768;
    EXPECT_EQ(std::vector<unsigned char>(pixels, pixels + 8), (std::vector<unsigned char>{0, 0, 0, 0, 0, 0, 1, 1}));
    // The other three lines hold 24 zero bytes, so neither the outside rows nor the repeat spilled
    // into them.
    EXPECT_EQ(std::count(pixels + 8, pixels + 32, 0), 24);
}

// One bit: white stays white and black black under the dither; grey
// levels 77/150/29 make white 255.
TEST_F(FileDriver, DitherAndGreyKeepBlackAndWhite)
{
    for (int grey : {0, 1}) {
        SCOPED_TRACE(grey);
        // Both passes write bw.bmp, so the driver is closed to take up new options, and the second
        // file replaces the first.
        send(requestCloseDriver);
        if (grey)
            options(fileFormatBmp, 16, 16, 32, 8, 1);
        else
            options(fileFormatBmp, 16, 16, 1, 1, 1);
        send(requestDescribe);
        ASSERT_EQ(open(dir.file("bw")), 0u);
        for (int y = 0; y < 16; ++y) {
            std::vector<unsigned char> px;
            for (int x = 0; x < 16; ++x)
                for (int k = 0; k < 4; ++k)
                    px.push_back(x < 8 ? 255 : 0);
            row(y, px);
        }
        send(requestCloseShow);
        PillowImage seen = pillowRead(dir.file("bw.bmp"), "rgba");
        ASSERT_EQ(seen.error, "");
        int wrong = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                wrong += seen.pixels[static_cast<std::size_t>(4 * (y * 16 + x))] != (x < 8 ? 255 : 0);
        EXPECT_EQ(wrong, 0);
    }
    const int rows[2][8] = {{0, 32, 8, 40, 2, 34, 10, 42}, {48, 16, 56, 24, 50, 18, 58, 26}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(bayerThreshold(x, y), rows[y][x]) << x << "," << y;
    std::vector<int> all;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            all.push_back(bayerThreshold(x, y));
    // Sorted, the 64 thresholds must be exactly 0 to 63, each once, so that every step of
    // brightness turns on one more pixel of the 8 x 8 cell.
    std::sort(all.begin(), all.end());
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(all[static_cast<std::size_t>(i)], i);
}

// Depths a format has no writer for become the nearest it has.
TEST_F(FileDriver, UnofferedDepthsMapToOfferedOnes)
{
    // The file depth moves to one the format can write, and the frame depth has to suit it:
    // without grey, 8-bit files take an 8-bit frame and 24-bit files a 32-bit one. TGA with frame
    // 8 and file 24 keeps its file depth, but the frame becomes 32.
    struct Case {
        int format, frameDepth, fileDepth, grey;
        int wantFrame, wantFile;
    } cases[] = {
        {fileFormatBmp, 32, 24, 0, 8, 8},
        {fileFormatTiff, 16, 16, 0, 32, 24},
        {fileFormatTga, 1, 1, 0, 8, 8},
        {fileFormatPcx, 32, 32, 0, 8, 8},
        {fileFormatTga, 8, 24, 0, 32, 24},
        {fileFormatEps, 32, 32, 0, 32, 24},
    };
    for (const Case& c : cases) {
        FileOutputOptions o = fileOptionsDefaults();
        o.format = c.format, o.frameDepth = c.frameDepth, o.fileDepth = c.fileDepth, o.grey = c.grey;
        EXPECT_TRUE(fileOptionsNormalise(&o));
        EXPECT_EQ(o.frameDepth, c.wantFrame);
        EXPECT_EQ(o.fileDepth, c.wantFile);
        EXPECT_TRUE(exportDepthWritable(o.format, o.fileDepth));
    }
    FileOutputOptions fine = fileOptionsDefaults();
    // The return value tells whether anything was changed, and the defaults need no change.
    EXPECT_FALSE(fileOptionsNormalise(&fine));
}

}  // namespace
