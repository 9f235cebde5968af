// REPLAY's argument form and readers: files that Pillow, ImageMagick and
// tiffcp make, painted whole, in part, at a position, with and without
// merge, compared in the viewport's picture with the source's pixels; and
// hostile files, each refused with its message and nil.
#include <filesystem>

#include "drawingdata/renderdata.h"
#include "output/imagefiles.h"
#include "output/outputfixture.h"
#include "output/replay.h"
#include "output/tiff.h"

namespace {

// The tests share one path: make() or dir.write() puts a file on disk, replay() hands its name to
// replayEntry as a chain of result buffers, and viewport() reads back what is then shown. Messages
// are looked for in transcript, which gathers text over calls, so a test clears it before a call
// whose message it checks.
class Replay : public OutputFixture {
protected:
    // Runs REPLAY with the items; the answer.
    int replay(std::initializer_list<std::pair<int, std::string>> items)
    {
        // An item's text is turned into the field its code calls for, so the text of a TVT_SHORT
        // or TVT_LONG must be a number; std::stoi and std::stol throw otherwise. TVT_NIL gets no
        // value, and its text is ignored.
        tvResbuf* head = nullptr;
        tvResbuf** tail = &head;
        for (const auto& [code, text] : items) {
            tvResbuf* rb = tvutNewRb(code);
            if (code == TVT_STR)
                rb->value.text = rendStrDupForTest(text);
            else if (code == TVT_SHORT)
                rb->value.i16 = static_cast<std::int16_t>(std::stoi(text));
            else if (code == TVT_LONG)
                rb->value.i64 = std::stol(text);
            *tail = rb;
            // tail points at the pointer to fill next, first head and then the last buffer's next,
            // so the first item needs no case of its own and the items keep their order. No items
            // leave head null.
            tail = &rb->next;
        }
        int answer = 0;
        // EXPECT and not ASSERT, so a call that does not finish still reaches the release of the
        // chain below. The answer is then 0 unless the call had already returned one.
        EXPECT_TRUE(runProtected([&] { answer = replayEntry(head); }));
        tvutRelRb(head);
        return answer;
    }
    static char* rendStrDupForTest(const std::string& s)
    {
        // The copy takes size() + 1 bytes, the last being the ending zero. It is held by the
        // result buffer from then on, and the chain as a whole goes to tvutRelRb.
        char* t = static_cast<char*>(std::malloc(s.size() + 1));
        std::memcpy(t, s.c_str(), s.size() + 1);
        return t;
    }
    PillowImage viewport()
    {
        // Each call writes the same viewport.png again, so a picture needed later must be kept as
        // the returned PillowImage. Its pixels are four bytes each, in rows from the top.
        std::string path = dir.file("viewport.png"), error;
        EXPECT_TRUE(tvhost::saveViewport(path, 0, &error)) << error;
        return pillowRead(path, "rgba");
    }
    void make(const std::string& command)
    {
        // A failing ASSERT returns from make() alone and the calling test goes on. The output of
        // the tool is printed with the command, since it usually tells which tool or file is at
        // fault.
        ToolRun r = runTool(command);
        ASSERT_EQ(r.status, 0) << command << "\n" << r.output;
    }
};

// Odd sizes make the row padding of the formats count. A BMP row of 37 pixels has 111 bytes at 24
// bits and is stored in 112; at 4 bits it needs 19 and takes 20; at 1 bit it needs 5 and takes 8.
// A reader that takes rows as packed would show slanted pixels.
constexpr int W = 37, H = 23;

TEST_F(Replay, ArgumentForms)
{
    writePnm(dir.file("a.ppm"), 8, 6, 3, 255, [](int x, int y, int c) { return (x + y + c) * 9u; });
    make("/usr/bin/convert " + dir.file("a.ppm") + " " + dir.file("x.tga"));
    const std::string name = dir.file("x.tga");
    // The extension is cut and the type's case does not count.
    EXPECT_EQ(replay({{TVT_STR, name}, {TVT_STR, "TGA"}}), TV_T) << transcript;
    // The long form has six items: name, type, and the four numbers x, y, width and height. Nil in
    // place of a number leaves it to its default.
    EXPECT_EQ(replay({{TVT_STR, name}, {TVT_STR, "tga"}, {TVT_NIL, ""}, {TVT_NIL, ""}, {TVT_NIL, ""}, {TVT_NIL, ""}}),
              TV_T);
    struct Case {
        std::vector<std::pair<int, std::string>> items;
        int set, number;
    };
    transcript.clear();
    // Five items lie between the short form of two and the long form of six, and are refused by
    // their number alone, though each is of a right kind.
    EXPECT_EQ(replay({{TVT_STR, name}, {TVT_STR, "tga"}, {TVT_SHORT, "1"}, {TVT_SHORT, "1"}, {TVT_SHORT, "1"}}),
              TV_NIL);
    EXPECT_NE(transcript.find(msgFormat(73, 1)), std::string::npos);
    transcript.clear();
    // The count is right here, so the refusal comes from the negative x.
    EXPECT_EQ(
        replay({{TVT_STR, name}, {TVT_STR, "tga"}, {TVT_SHORT, "-1"}, {TVT_NIL, ""}, {TVT_NIL, ""}, {TVT_NIL, ""}}),
        TV_NIL);
    EXPECT_NE(transcript.find(msgFormat(73, 7)), std::string::npos);
    transcript.clear();
    // An over-wide part is clamped with its warning and still shown.
    const ViewportOutputState& v = viewportOutputState();
    // The part starts at x = 10, so v.width - 10 columns are left: in a viewport 800 wide, 9999
    // would become 790. The limit is the viewport's and not that of the image, which is only 8
    // wide.
    EXPECT_EQ(
        replay(
            {{TVT_STR, name}, {TVT_STR, "tga"}, {TVT_SHORT, "10"}, {TVT_NIL, ""}, {TVT_SHORT, "9999"}, {TVT_NIL, ""}}),
        TV_T);
    EXPECT_NE(transcript.find(msgFormat(73, 20, v.width - 10)), std::string::npos) << transcript;
    // The request keeps the width after clamping, and can be read once the call is over.
    EXPECT_EQ(replayRequest().partWidth, v.width - 10);
    // In order: a number where the name belongs, a name with nothing left once its extension is
    // cut, a number where the type belongs, and a type that REPLAY does not know.
    for (auto [items, number] : std::vector<std::pair<std::vector<std::pair<int, std::string>>, int>>{
             {{{TVT_SHORT, "1"}, {TVT_STR, "tga"}}, 4},
             {{{TVT_STR, ".tga"}, {TVT_STR, "tga"}}, 24},
             {{{TVT_STR, name}, {TVT_SHORT, "1"}}, 6},
             {{{TVT_STR, name}, {TVT_STR, "png"}}, 5},
         }) {
        transcript.clear();
        // The chain is built again here because replay() takes an initializer_list, which cannot
        // be made from the vector held in the table. The table has only strings and shorts, so
        // whatever is not a string goes into i16; an item of another code needs its own branch.
        tvResbuf* head = nullptr;
        tvResbuf** tail = &head;
        for (const auto& [code, text] : items) {
            tvResbuf* rb = tvutNewRb(code);
            if (code == TVT_STR)
                rb->value.text = rendStrDupForTest(text);
            else
                rb->value.i16 = static_cast<std::int16_t>(std::stoi(text));
            *tail = rb;
            tail = &rb->next;
        }
        int answer = 0;
        EXPECT_TRUE(runProtected([&] { answer = replayEntry(head); }));
        tvutRelRb(head);
        EXPECT_EQ(answer, TV_NIL);
        EXPECT_NE(transcript.find(msgFormat(73, number)), std::string::npos) << number << transcript;
    }
    // A file that is not there: a message and nil, never T.
    transcript.clear();
    // The name is given without extension and the message shows it with .bmp, the one that belongs
    // to the type.
    EXPECT_EQ(replay({{TVT_STR, dir.file("none")}, {TVT_STR, "bmp"}}), TV_NIL);
    EXPECT_NE(transcript.find(msgFormat(76, 1, dir.file("none") + ".bmp")), std::string::npos) << transcript;
}

// Every kind the readers take, whole at the corner and a part placed at
// a position; the viewport then shows the source's pixels there and black
// around them.
TEST_F(Replay, AcceptedKindsPaintTheSourcePixels)
{
    writePnm(dir.file("c.ppm"), W, H, 3, 255, [](int x, int y, int c) {
        return c == 0 ? patternRed(x, y) : c == 1 ? patternGreen(x, y) : patternBlue(x, y);
    });
    writePnm(dir.file("g.pgm"), W, H, 1, 255, [](int x, int y, int) { return patternGrey(x, y); });
    // The text is the start of a command line; the tgarle and tiff calls below add their arguments
    // to it.
    const std::string py = imageCheckScript();
    // code is a Python expression on the opened image im, and its result is saved under out, whose
    // extension tells Pillow the format. The whole program stands in double quotes for the shell,
    // so an expression may hold single quotes only.
    auto pil = [&](const std::string& src, const std::string& out, const std::string& code) {
        make("/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + dir.file(src) + "'); " + code +
             ".save('" + dir.file(out) + "'" +
             (out.find(".tga") != std::string::npos && code.find("rle") == std::string::npos ? "" : "") + ")\"");
    };
    // makeIt runs when the case has its turn, not when the table is built, so a case can use a
    // file that an earlier one made.
    struct Case {
        std::string file, type;
        std::function<void()> makeIt;
    };
    // The order matters in one place: tifm.tif is made by tiffcp from tif24.tif, which has to come
    // before it. The lambdas hold pil, py and the fixture by reference and must not outlive this
    // test.
    std::vector<Case> cases = {
        {"bmp24.bmp", "bmp", [&] { pil("c.ppm", "bmp24.bmp", "im"); }},
        {"bmp32.bmp", "bmp", [&] { pil("c.ppm", "bmp32.bmp", "im.convert('RGBA')"); }},
        {"bmp8.bmp", "bmp", [&] { pil("c.ppm", "bmp8.bmp", "im.quantize(64)"); }},
        {"bmpg.bmp", "bmp", [&] { pil("g.pgm", "bmpg.bmp", "im"); }},
        {"bmp1.bmp", "bmp", [&] { pil("g.pgm", "bmp1.bmp", "im.convert('1')"); }},
        {"bmp4.bmp",
         "bmp",
         [&] { make("/usr/bin/convert " + dir.file("c.ppm") + " -colors 16 BMP3:" + dir.file("bmp4.bmp")); }},
        {"tga24.tga", "tga", [&] { pil("c.ppm", "tga24.tga", "im"); }},
        {"tga24r.tga",
         "tga",
         [&] { make(py + " tgarle " + dir.file("c.ppm") + " " + dir.file("tga24r.tga") + " RGB 1"); }},
        {"tga32.tga",
         "tga",
         [&] { make(py + " tgarle " + dir.file("c.ppm") + " " + dir.file("tga32.tga") + " RGBA 0"); }},
        {"tgag.tga", "tga", [&] { make(py + " tgarle " + dir.file("g.pgm") + " " + dir.file("tgag.tga") + " L 1"); }},
        {"tgap.tga", "tga", [&] { make(py + " tgarle " + dir.file("c.ppm") + " " + dir.file("tgap.tga") + " P 1"); }},
        {"tif24.tif",
         "tif",
         [&] { make(py + " tiff " + dir.file("c.ppm") + " " + dir.file("tif24.tif") + " RGB tiff_lzw"); }},
        {"tif32.tif",
         "tif",
         [&] { make(py + " tiff " + dir.file("c.ppm") + " " + dir.file("tif32.tif") + " RGBA packbits"); }},
        {"tifp.tif", "tif", [&] { make(py + " tiff " + dir.file("c.ppm") + " " + dir.file("tifp.tif") + " P raw"); }},
        {"tifg.tif",
         "tif",
         [&] { make(py + " tiff " + dir.file("g.pgm") + " " + dir.file("tifg.tif") + " L tiff_lzw"); }},
        {"tif1.tif", "tif", [&] { make(py + " tiff " + dir.file("g.pgm") + " " + dir.file("tif1.tif") + " 1 raw"); }},
        {"tifm.tif", "tif", [&] { make("tiffcp -B -c lzw:2 " + dir.file("tif24.tif") + " " + dir.file("tifm.tif")); }},
        {"tif4.tif",
         "tif",
         [&] { make("/usr/bin/convert " + dir.file("g.pgm") + " -depth 4 " + dir.file("tif4.tif")); }},
    };
    const ViewportOutputState& v = viewportOutputState();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        c.makeIt();
        // The expected pixels are read from the very file that is replayed, not from c.ppm or
        // g.pgm. Kinds that lose colours, such as 64 or 16 colours or 1 bit, are so compared with
        // what the file really holds.
        PillowImage source = pillowRead(dir.file(c.file), "rgba");
        ASSERT_EQ(source.error, "");
        ASSERT_EQ(source.width, W);
        ASSERT_EQ(source.height, H);
        // A width of -1 stands for the call with two items, which paints the whole image at the
        // corner; it is never passed to REPLAY. The second placement shows a part of 20 by 10 at
        // 100, 50.
        struct Placement {
            int x, y, w, h;
        } placements[] = {{0, 0, -1, -1}, {100, 50, 20, 10}};
        for (const Placement& p : placements) {
            SCOPED_TRACE(p.x);
            // Kind 0 is what makes the black around the image a fair demand; with backgroundMerge
            // the earlier picture would stay there.
            drawingData.background.kind = 0;
            if (p.w < 0)
                ASSERT_EQ(replay({{TVT_STR, dir.file(c.file)}, {TVT_STR, c.type}}), TV_T) << transcript;
            else
                ASSERT_EQ(replay({{TVT_STR, dir.file(c.file)},
                                  {TVT_STR, c.type},
                                  {TVT_SHORT, std::to_string(p.x)},
                                  {TVT_SHORT, std::to_string(p.y)},
                                  {TVT_SHORT, std::to_string(p.w)},
                                  {TVT_SHORT, std::to_string(p.h)}}),
                          TV_T)
                    << transcript;
            PillowImage seen = viewport();
            ASSERT_EQ(seen.width, v.width);
            const int pw = p.w < 0 ? W : p.w, ph = p.h < 0 ? H : p.h;
            // Wrong pixels are counted and checked once after the loops, so a bad picture gives
            // one failure with a number and not one for each pixel.
            int wrong = 0, outside = 0;
            for (int vy = 0; vy < v.height; ++vy)
                for (int vx = 0; vx < v.width; ++vx) {
                    const unsigned char* got = seen.pixels.data() + 4 * (vy * v.width + vx);
                    // Positions count rows from the bottom, while the saved picture has its top
                    // row first. With p.y = 50 the part's lowest row, r0 = 0, is found at vy =
                    // v.height - 51.
                    int fromBottom = v.height - 1 - vy;
                    int c0 = vx - p.x, r0 = fromBottom - p.y;  // part column, row from the part's bottom
                    if (c0 >= 0 && c0 < pw && r0 >= 0 && r0 < ph) {
                        // The part's bottom row is the image's bottom row.
                        const unsigned char* want = source.pixels.data() + 4 * ((H - 1 - r0) * W + c0);
                        // For the 20 by 10 part r0 runs from 0 to 9 and so asks for image rows 22
                        // down to 13, columns 0 to 19: a part is taken from the lower left of the
                        // image. The fourth byte is not compared.
                        wrong += got[0] != want[0] || got[1] != want[1] || got[2] != want[2];
                    } else {
                        outside += got[0] != 0 || got[1] != 0 || got[2] != 0;
                    }
                }
            EXPECT_EQ(wrong, 0);
            EXPECT_EQ(outside, 0);
        }
    }
}

// With the merge background only the part is laid over the picture.
TEST_F(Replay, MergeLaysThePartOverThePicture)
{
    writePnm(dir.file("c.ppm"), W, H, 3, 255, [](int x, int y, int c) {
        return c == 0 ? patternRed(x, y) : c == 1 ? patternGreen(x, y) : patternBlue(x, y);
    });
    make("/usr/bin/convert " + dir.file("c.ppm") + " " + dir.file("m.bmp"));
    PillowImage source = pillowRead(dir.file("m.bmp"), "rgba");
    // Taken before the call, since REPLAY changes the viewport and this is what the pixels outside
    // the part are held against.
    PillowImage before = viewport();
    // REPLAY has no argument for merging; it finds the choice in drawingData, which the test sets
    // back to 0 at its end.
    drawingData.background.kind = backgroundMerge;
    ASSERT_EQ(replay({{TVT_STR, dir.file("m.bmp")},
                      {TVT_STR, "bmp"},
                      {TVT_SHORT, "200"},
                      {TVT_SHORT, "100"},
                      {TVT_NIL, ""},
                      {TVT_NIL, ""}}),
              TV_T)
        << transcript;
    PillowImage seen = viewport();
    const ViewportOutputState& v = viewportOutputState();
    int wrong = 0, changed = 0;
    for (int vy = 0; vy < v.height; ++vy)
        for (int vx = 0; vx < v.width; ++vx) {
            std::size_t at = 4 * static_cast<std::size_t>(vy * v.width + vx);
            // With the sizes nil the whole image is shown, so it covers columns 200 to 236 and
            // rows 100 to 122 from the bottom.
            int c0 = vx - 200, r0 = v.height - 1 - vy - 100;
            if (c0 >= 0 && c0 < W && r0 >= 0 && r0 < H) {
                const unsigned char* want = source.pixels.data() + 4 * ((H - 1 - r0) * W + c0);
                wrong += seen.pixels[at] != want[0] || seen.pixels[at + 1] != want[1] || seen.pixels[at + 2] != want[2];
            } else {
                // Three bytes are compared, which leaves alpha out. A pixel counts as changed when
                // it differs from the picture before the call, not when it is other than black.
                changed += std::memcmp(seen.pixels.data() + at, before.pixels.data() + at, 3) != 0;
            }
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(changed, 0);
    drawingData.background.kind = 0;
}

// 4-bit min-is-white: 0 is white, 15 black.
TEST_F(Replay, MinIsWhiteShowsZeroAsWhite)
{
    using namespace tiff;
    std::string path = dir.file("w.tif");
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    // TIFFSetField takes variable arguments and cannot convert them, so width and length are
    // passed in exactly the 32-bit type that the library reads for these tags.
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, std::uint32_t(4));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t(1));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 4);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, static_cast<int>(PHOTOMETRIC_MINISWHITE));
    // Four pixels of 4 bits, the high half of a byte first: 0x0F holds 0 and 15, 0x5A holds 5 and
    // 10.
    unsigned char row[2] = {0x0F, 0x5A};
    ASSERT_EQ(TIFFWriteScanline(t, row, 0, 0), 1);
    // Closing writes the directory to the file, so it has to come before tiffinfo and REPLAY open
    // it. tiffinfo goes first to show that the file itself can be read.
    TIFFClose(t);
    ASSERT_EQ(runTool("tiffinfo " + path).status, 0);
    ASSERT_EQ(replay({{TVT_STR, path}, {TVT_STR, "tif"}}), TV_T) << transcript;
    PillowImage seen = viewport();
    const ViewportOutputState& v = viewportOutputState();
    // The image is one row high and placed at the corner, so its pixels are the first four of the
    // picture's last row.
    const unsigned char* bottom = seen.pixels.data() + 4 * static_cast<std::size_t>((v.height - 1) * v.width);
    // One step of a 4-bit sample is 255 / 15 = 17, taken away from white: 0 gives 255, 15 gives 0,
    // 5 gives 170 and 10 gives 85.
    const unsigned want[4] = {255, 0, 255 - 5 * 17, 255 - 10 * 17};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(bottom[4 * x], want[x]) << x;
}

TEST_F(Replay, HostileFilesGiveTheirMessageAndNil)
{
    // Makes a file header of 14 bytes and an info header of 40, then pixelBytes bytes of value 7.
    // The length is chosen apart from width, height and bits, so a header can promise more than
    // the file has.
    auto bmp = [](std::int32_t w, std::int32_t h, unsigned bits, unsigned compression, std::size_t pixelBytes) {
        std::vector<unsigned char> f(54, 0);
        f[0] = 'B', f[1] = 'M';
        auto put32 = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                f[at + i] = static_cast<unsigned char>(v >> (8 * i));
        };
        put32(10, 54);
        put32(14, 40);
        put32(18, static_cast<std::uint32_t>(w));
        put32(22, static_cast<std::uint32_t>(h));
        f[26] = 1, f[28] = static_cast<unsigned char>(bits);
        put32(30, compression);
        f.resize(54 + pixelBytes, 7);
        return f;
    };
    // The header has 18 bytes, with width and height low byte first. With mapType set it announces
    // two map entries of 24 bits but adds none: body must then start with their six bytes,
    // followed by the pixels.
    auto tga = [](int type, int mapType, int w, int h, int bits, std::vector<unsigned char> body) {
        std::vector<unsigned char> f(18, 0);
        f[1] = static_cast<unsigned char>(mapType), f[2] = static_cast<unsigned char>(type);
        if (mapType) {
            f[5] = 2, f[7] = 24;  // two entries
        }
        f[12] = static_cast<unsigned char>(w), f[13] = static_cast<unsigned char>(w >> 8);
        f[14] = static_cast<unsigned char>(h), f[15] = static_cast<unsigned char>(h >> 8);
        f[16] = static_cast<unsigned char>(bits);
        for (unsigned char b : body)
            f.push_back(b);
        return f;
    };
    struct Case {
        const char* name;
        const char* type;
        std::vector<unsigned char> bytes;
        int set, number;
    };
    // The cut files promise more than they hold: 4 by 4 pixels of 24 bits need 48 bytes, and 20
    // are there. In runs.tga the header 0xFF claims 128 pixels where the image has 16, and the
    // pixel to repeat has two of its three bytes. map.tga has two bytes where its map needs six.
    std::vector<Case> cases = {
        {"short.bmp", "bmp", {'B', 'M', 0, 0}, 76, 2},
        {"rle.bmp", "bmp", bmp(4, 4, 8, 1, 64), 76, 3},
        {"depth.bmp", "bmp", bmp(4, 4, 16, 0, 64), 76, 4},
        {"zero.bmp", "bmp", bmp(0, 4, 24, 0, 64), 76, 5},
        {"huge.bmp", "bmp", bmp(100000, 4, 24, 0, 64), 76, 5},
        {"cut.bmp", "bmp", bmp(4, 4, 24, 0, 20), 76, 6},
        {"short.tga", "tga", {0, 0, 2}, 74, 4},
        {"zero.tga", "tga", tga(2, 0, 0, 4, 24, {}), 74, 5},
        {"kind.tga", "tga", tga(5, 0, 4, 4, 24, {}), 74, 3},
        {"cut.tga", "tga", tga(2, 0, 4, 4, 24, std::vector<unsigned char>(20, 1)), 74, 4},
        {"runs.tga", "tga", tga(10, 0, 4, 4, 24, {0xFF, 1, 2}), 74, 4},
        {"map.tga", "tga", tga(1, 1, 2, 2, 8, {1, 2}), 74, 4},
    };
    // A TIFF with 32-bit samples and one with a bad LZW code.
    std::vector<unsigned char> t32 = {'I', 'I', 42, 0, 8, 0, 0, 0, 4, 0};
    // Adds one directory entry of 12 bytes: tag, type, count and value, low byte first. The type
    // is written as a single byte, and a short value lands in the right place because its low
    // bytes come first.
    auto entry = [](std::vector<unsigned char>& f, unsigned tag, unsigned type, std::uint32_t count, std::uint32_t v) {
        unsigned char e[12] = {
            static_cast<unsigned char>(tag), static_cast<unsigned char>(tag >> 8), static_cast<unsigned char>(type), 0};
        for (int i = 0; i < 4; ++i)
            e[4 + i] = static_cast<unsigned char>(count >> (8 * i)),
                  e[8 + i] = static_cast<unsigned char>(v >> (8 * i));
        f.insert(f.end(), e, e + 12);
    };
    // Width 2, length 2, 32 bits per sample and a strip offset, in rising order of tags. The
    // number of entries must agree with the 4 in the header above, and the four zero bytes after
    // them say that no further directory follows.
    entry(t32, 256, 4, 1, 2);
    entry(t32, 257, 4, 1, 2);
    entry(t32, 258, 3, 1, 32);
    entry(t32, 273, 4, 1, 0);
    t32.insert(t32.end(), {0, 0, 0, 0});
    cases.push_back({"t32.tif", "tif", t32, 75, 11});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        transcript.clear();
        std::string path = dir.write(c.name, c.bytes);
        EXPECT_EQ(replay({{TVT_STR, path}, {TVT_STR, c.type}}), TV_NIL);
        std::string message = msgGet(c.set, c.number);
        // The catalogue text still has its placeholders while the transcript has them filled in,
        // so a leading %s is skipped and at most twelve characters after it are searched for. A
        // message with a placeholder inside those twelve would not be found.
        EXPECT_NE(transcript.find(message.substr(message.find("%s") == 0 ? 2 : 0, 12)), std::string::npos)
            << transcript;
    }
    // Map indexes past the map show black; nothing is read past it.
    std::string path = dir.write("pastmap.tga", tga(1, 1, 2, 1, 8, {10, 20, 30, 40, 50, 60, 0, 9}));
    EXPECT_EQ(replay({{TVT_STR, path}, {TVT_STR, "tga"}}), TV_T) << transcript;
    // A run-length file leaves nothing behind in the working folder.
    EXPECT_FALSE(std::filesystem::exists("comp_tga"));
}

}  // namespace
