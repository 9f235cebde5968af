// SAVEIMG as a user meets it in tvrl: the argument forms and their
// refusals, and the files it writes from the viewport's picture (a known
// picture laid over the viewport), read back by Pillow, tiffinfo and
// ImageMagick, with the 8-bit writers' own layout checked byte by byte.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hostcolours.h"
#include "install.h"

namespace {

// Pillow's decode of a file as RGB, with its size.
std::vector<unsigned char> pillowRgb(const std::string& path, int* w, int* h)
{
    // The decoded pixels and the size go to two files beside the picture. Converting to RGB gives
    // palette and true-colour files the same form, three bytes a pixel with the top row first, so
    // one comparison serves for both.
    std::string out = path + ".rgb";
    std::string command = "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                          "im = im.convert('RGB'); open(sys.argv[2], 'wb').write(im.tobytes()); "
                          "print(im.size[0], im.size[1])\" '" +
                          path + "' '" + out + "' > '" + out + ".size'";
    // A file that Pillow cannot decode gives an empty result and leaves *w and *h as they were,
    // which is why the callers set them to 0 first and check the size before they index the
    // pixels.
    if (std::system(command.c_str()) != 0)
        return {};
    std::ifstream size(out + ".size");
    size >> *w >> *h;
    std::ifstream in(out, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

std::string bytesOf(const std::filesystem::path& path) { return Install::read(path); }

std::string tiffinfo(const std::filesystem::path& path)
{
    // Error output goes into the same text as the normal output, so a failed assertion that prints
    // the result also shows what tiffinfo complained about.
    std::string out = path.string() + ".info";
    std::system(("/usr/bin/tiffinfo '" + path.string() + "' > '" + out + "' 2>&1").c_str());
    return Install::read(out);
}

std::string identify(const std::filesystem::path& path)
{
    // This gives the tests a second decoder, independent of Pillow, to confirm the picture's size.
    std::string out = path.string() + ".id";
    std::system(("/usr/bin/identify '" + path.string() + "' > '" + out + "' 2>&1").c_str());
    return Install::read(out);
}

// The message goes with the answer 1, and the tests check that it is absent when the answer is
// nil.
const std::string saved = "The image is saved.";

// Copies of the files SAVEIMG wrote, under build/tests/saveimg/ for a look.
void keepForALook(const Install& install, const std::vector<std::string>& files)
{
    namespace fs = std::filesystem;
    // The directory is fixed, so a later run finds the files of an earlier one there and has to
    // overwrite them.
    const fs::path kept = fs::path(TAVREL_TESTS_DIR) / "saveimg";
    fs::create_directories(kept);
    for (const std::string& file : files) {
        // The error code keeps copy_file from throwing, so a file that is missing does not end the
        // test here; the checks on the files themselves are made elsewhere.
        std::error_code ignored;
        fs::copy_file(install.work() / file, kept / file, fs::copy_options::overwrite_existing, ignored);
    }
}

TEST(SaveImage, ArgumentForms)
{
    Install install;
    // The limits in the cases below follow from this size of 40 by 20 pixels, which the viewport
    // is also given.
    writeHostColourPicture(install, "pic.png", 40, 20);
    struct Case {
        std::string line;
        const char* value;
        const char* message;  // null: no refusal
    };
    // After the name, the format and a third argument come the left edge, the bottom edge, the
    // width, the height and the compression. With 40 columns, a left edge of 10 and a width of 500
    // the width is cut to 30 and the image is still saved. A left edge of 41 is outside, while 40
    // passes that check but leaves a width of 0, which is refused in its turn.
    const Case cases[] = {
        {"(c:saveimg \"render.out.tga\" \"TGA\")", "1", nullptr},
        {"(c:saveimg \".hidden\" \"tga\")", "nil", "cannot begin with"},
        {"(c:saveimg \"\" \"tga\")", "nil", "the file name is empty"},
        {"(c:saveimg \"a\" \"gif\")", "nil", "must be TGA, TIFF or BMP"},
        {"(c:saveimg 12 \"tga\")", "nil", "the file name must be a string"},
        {"(c:saveimg \"wide\" \"bmp\" nil 10 nil 500 nil)", "1", "from column 10 only 30 pixels are left"},
        {"(c:saveimg \"r\" \"bmp\" nil nil nil nil nil \"rle\")", "nil", "or \"rle\" for TGA"},
        {"(c:saveimg \"p\" \"tga\" nil nil nil nil nil \"pack\")", "nil", "for TIFF only"},
        {"(c:saveimg \"z\" \"tga\" nil nil nil nil nil \"zip\")", "nil", "is none of"},
        {"(c:saveimg \"l\" \"TIFF\" nil nil nil nil nil \"LZW\")", "1", nullptr},
        {"(c:saveimg \"k\" \"tif\")", "1", nullptr},
        {"(c:saveimg \"x\" \"bmp\" nil 41 nil nil nil)", "nil", "the left edge lies outside"},
        {"(c:saveimg \"y\" \"bmp\" nil 0 -1 nil nil)", "nil", "the bottom edge lies outside"},
        {"(c:saveimg \"e\" \"bmp\" nil 40 nil nil nil)", "nil", "the width must be above 0"},
        {"(c:saveimg \"h\" \"bmp\" nil nil nil nil 0)", "nil", "the height must be above 0"},
        {"(c:saveimg \"one\")", "nil", "takes 2, 3, 7 or 8 arguments"},
    };
    // Three lines set the scene, so the answer to case i is at index 3 + i.
    std::vector<std::string> lines = {"(viewport-size 40 20)", "(viewport-load \"pic.png\")", "(screen-shot-depth 8)"};
    for (const Case& c : cases)
        lines.push_back(c.line);
    RunResult r = install.run({}, lines);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.line);
        std::string out = r.line(3 + static_cast<int>(i));
        EXPECT_EQ(r.value(3 + static_cast<int>(i)), c.value) << out;
        if (c.message != nullptr) {
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
        }
        // Both sides are truth values, so this checks two things: a saved image is reported, and a
        // refused one is not.
        EXPECT_EQ(out.find(saved) != std::string::npos, std::string(c.value) == "1") << out;
    }
    namespace fs = std::filesystem;
    // The name already ends in .tga, so it is used as it stands: no second extension is added, and
    // the part after the first dot is not cut off.
    EXPECT_TRUE(fs::exists(install.work() / "render.out.tga"));
    EXPECT_FALSE(fs::exists(install.work() / "render.tga"));
    int w = 0, h = 0;
    EXPECT_FALSE(pillowRgb((install.work() / "wide.bmp").string(), &w, &h).empty());
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 20);
    // The compression of a request that gives none is the last one given.
    EXPECT_NE(tiffinfo(install.work() / "l.tif").find("LZW"), std::string::npos);
    // The request for "k" comes right after the one for "l" and names no compression. Putting a
    // request with another compression between them would change what is expected here.
    EXPECT_NE(tiffinfo(install.work() / "k.tif").find("LZW"), std::string::npos);
    // A refused request must not leave a file behind, not even an empty one.
    for (const char* none : {"r.bmp", "p.tga", "x.bmp", "e.bmp"})
        EXPECT_FALSE(fs::exists(install.work() / none)) << none;
    keepForALook(install, {"render.out.tga", "wide.bmp", "l.tif", "k.tif"});
}

// Before any compression item is given, a TIFF of either depth is
// uncompressed.
TEST(SaveImage, ATiffWithoutACompressionItemIsUncompressed)
{
    // The program remembers the last compression it was given, so this needs a session in which
    // none has been named yet. Both depths are tried, with the 8-bit one first.
    Install install;
    writeHostColourPicture(install, "pic.png", 40, 20);
    RunResult r = install.run({},
                              {"(viewport-size 40 20)",
                               "(viewport-load \"pic.png\")",
                               "(screen-shot-depth 8)",
                               "(c:saveimg \"eight\" \"tif\")",
                               "(screen-shot-depth 32)",
                               "(c:saveimg \"full\" \"tif\")"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const char* name : {"eight.tif", "full.tif"}) {
        SCOPED_TRACE(name);
        const std::string info = tiffinfo(install.work() / name);
        EXPECT_NE(info.find("Compression Scheme: None"), std::string::npos) << info;
        EXPECT_EQ(info.find("Compression Scheme: LZW"), std::string::npos) << info;
    }
}

// Every 8-bit form and the three 32-bit ones hold the viewport's pixels.
TEST(SaveImage, FilesHoldTheViewportsPixels)
{
    Install install;
    // The width of 101 is not a multiple of four, so the BMP rows need padding bytes, and a writer
    // or reader that forgot them would shift the picture from row to row.
    const int w = 101, h = 20;
    writeHostColourPicture(install, "pic.png", w, h);
    struct Case {
        std::string line;
        const char* file;
        const char* tiffCompression;  // null: not a TIFF
    };
    const Case eightBit[] = {
        {"(c:saveimg \"plain\" \"tga\" nil nil nil nil nil \"none\")", "plain.tga", nullptr},
        {"(c:saveimg \"rle\" \"tga\" nil nil nil nil nil \"rle\")", "rle.tga", nullptr},
        {"(c:saveimg \"none\" \"tif\" nil nil nil nil nil \"none\")", "none.tif", "None"},
        {"(c:saveimg \"pack\" \"tif\" nil nil nil nil nil \"pack\")", "pack.tif", "PackBits"},
        {"(c:saveimg \"lzw\" \"tif\" nil nil nil nil nil \"lzw\")", "lzw.tif", "LZW"},
        {"(c:saveimg \"eight\" \"bmp\")", "eight.bmp", nullptr},
    };
    const Case trueColour[] = {
        {"(c:saveimg \"full\" \"tga\")", "full.tga", nullptr},
        {"(c:saveimg \"full\" \"tif\")", "full.tif", ""},
        {"(c:saveimg \"full\" \"bmp\")", "full.bmp", nullptr},
    };
    // The viewport size is written out here and must agree with w and h above, or the pixels would
    // no longer match hostColourAt.
    std::vector<std::string> lines = {"(viewport-size 101 20)", "(viewport-load \"pic.png\")", "(screen-shot-depth 8)"};
    for (const Case& c : eightBit)
        lines.push_back(c.line);
    // The depth is changed between the two groups, so the requests before this line are saved at 8
    // bits and those after it at 32.
    lines.push_back("(screen-shot-depth 32)");
    for (const Case& c : trueColour)
        lines.push_back(c.line);
    RunResult r = install.run({}, lines);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Six 8-bit and three 32-bit requests have to report nine saved images before any of the files
    // is looked at.
    EXPECT_EQ(r.count(saved), static_cast<int>(std::size(eightBit) + std::size(trueColour))) << r.out;
    std::vector<Case> all(std::begin(eightBit), std::end(eightBit));
    all.insert(all.end(), std::begin(trueColour), std::end(trueColour));
    std::vector<std::string> files = {"pic.png"};
    for (const Case& c : all)
        files.push_back(c.file);
    keepForALook(install, files);
    for (const Case& c : all) {
        SCOPED_TRACE(c.file);
        std::filesystem::path path = install.work() / c.file;
        int fw = 0, fh = 0;
        std::vector<unsigned char> rgb = pillowRgb(path.string(), &fw, &fh);
        // These assertions must come before the pixel loop, which takes the size of the buffer for
        // granted. A file that could not be decoded stops the test here with a size of 0.
        ASSERT_EQ(fw, w);
        ASSERT_EQ(fh, h);
        ASSERT_EQ(rgb.size(), static_cast<size_t>(3 * w * h));
        // The counter goes up only on a mismatch, because the && does not evaluate its right side
        // otherwise. The first three mismatches are reported by position and the rest are just
        // counted, so a wholly wrong picture does not print thousands of lines.
        int bad = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k)
                    if (rgb[3 * (y * w + x) + k] != hostColourAt(x, y)[k] && ++bad < 4)
                        ADD_FAILURE() << x << ", " << y;
        EXPECT_EQ(bad, 0);
        EXPECT_NE(identify(path).find(std::to_string(w) + "x" + std::to_string(h)), std::string::npos)
            << identify(path);
        if (c.tiffCompression != nullptr && c.tiffCompression[0] != '\0') {
            EXPECT_NE(tiffinfo(path).find(std::string("Compression Scheme: ") + c.tiffCompression), std::string::npos)
                << tiffinfo(path);
        }
    }
    // 101 pixels wide: rows of 104 bytes, after 1078 bytes of headers and
    // palette.
    std::string bmp = bytesOf(install.work() / "eight.bmp");
    // For 20 rows this is 104 * 20 + 1078 = 3158 bytes. The 1078 are 14 for the file header, 40
    // for the information header and 256 palette entries of 4 bytes.
    EXPECT_EQ(bmp.size(), static_cast<size_t>(104 * h + 1078));
    // The TGA headers: colour-mapped (1) or run-length (9), 256 entries of
    // 24 bits, origin at the top left with no attribute bits; the footer.
    for (const char* name : {"plain.tga", "rle.tga"}) {
        std::string tga = bytesOf(install.work() / name);
        // The three parts are the header, the palette of 256 * 3 bytes and the footer. The file
        // must be longer than these together, so that there is pixel data and the fixed offsets
        // below lie inside it.
        ASSERT_GT(tga.size(), 18u + 768u + 26u);
        EXPECT_EQ(tga[2], name[0] == 'p' ? 1 : 9);
        // The count is stored with its low byte first, here 0 and then 1, and 0 + 1 * 256 gives
        // 256. The casts keep a byte above 127 from becoming negative where char is signed.
        EXPECT_EQ(static_cast<unsigned char>(tga[5]) | static_cast<unsigned char>(tga[6]) << 8, 256);
        EXPECT_EQ(tga[7], 24);
        EXPECT_EQ(tga[16], 8);
        EXPECT_EQ(static_cast<unsigned char>(tga[17]), 0x20);
        // The signature ends in a zero byte, which counts as part of its 18 bytes. Without the
        // explicit length the string would stop at the zero and have 17 characters.
        EXPECT_EQ(tga.substr(tga.size() - 18), std::string("TRUEVISION-XFILE.\0", 18));
    }
    // The TIFF's colour map of (255, 128, 0): 65535, 32896, 0.
    std::string map = tiffinfo(install.work() / "none.tif");
    std::string dump = map;
    // The option -c makes tiffinfo print the colour map, which its plain output leaves out. TIFF
    // stores the map in 16 bits a channel, and a byte is widened by multiplying it by 257: 128 *
    // 257 = 32896.
    std::system(("/usr/bin/tiffinfo -c '" + (install.work() / "none.tif").string() + "' > '" +
                 (install.work() / "map.txt").string() + "' 2>&1")
                    .c_str());
    dump = Install::read(install.work() / "map.txt");
    EXPECT_NE(dump.find("65535 32896     0"), std::string::npos) << dump.substr(0, 2000);
}

// Run-length packets: a row of 300 equal pixels is 128, 128 and 44; a row
// of four different values a run of one, then a raw packet of three.
TEST(SaveImage, RunLengthPackets)
{
    Install install;
    std::string path = (install.work() / "rows.png").string();
    // The top row is red throughout, which gives the longest runs. The second row repeats green,
    // blue, yellow and magenta, so no two neighbours are equal.
    std::string command = "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.new('RGB', (300, 2), "
                          "(255, 0, 0)); px = im.load(); c = [(0, 255, 0), (0, 0, 255), (255, 255, 0), (255, 0, 255)]; "
                          "[px.__setitem__((x, 1), c[x % 4]) for x in range(300)]; im.save(sys.argv[1])\" '" +
                          path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    RunResult r = install.run({},
                              {"(viewport-size 300 2)",
                               "(viewport-load \"rows.png\")",
                               "(screen-shot-depth 8)",
                               "(c:saveimg \"runs\" \"tga\" nil nil nil nil nil \"rle\")",
                               "(c:saveimg \"four\" \"tga\" nil 0 0 4 1 \"rle\")"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string runs = bytesOf(install.work() / "runs.tga");
    ASSERT_GT(runs.size(), 18u + 768u + 6u);
    // The packets begin after the header and the palette, at byte 786. A run packet starts with
    // 128 plus its length less one: 255 is a run of 128 pixels and 171 a run of 44, and 128 + 128
    // + 44 makes the 300 of the row.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(runs.data()) + 18 + 768;
    // Row 0 (the top) is all red, host colour 1.
    const unsigned char top[6] = {255, 1, 255, 1, 171, 1};
    EXPECT_EQ(std::memcmp(p, top, 6), 0);
    std::string four = bytesOf(install.work() / "four.tga");
    // In the expected bytes 128 is a run of one pixel. The first 2 is the head of a raw packet,
    // its length of three less one, while the second 2 is the colour yellow.
    ASSERT_GT(four.size(), 18u + 768u + 6u);
    // The part (0, 0, 4, 1) is the bottom row: green 3, blue 5, yellow 2,
    // magenta 6.
    const unsigned char packets[6] = {128, 3, 2, 5, 2, 6};
    EXPECT_EQ(std::memcmp(four.data() + 18 + 768, packets, 6), 0);
}

// A write that fails in the middle of the file (as on a full disk)
// answers nil, leaves the file an earlier request wrote as it was and
// makes no new one.
TEST(SaveImage, AFailedWriteKeepsTheEarlierFile)
{
    Install install;
    const int w = 16, h = 8;
    writeHostColourPicture(install, "pic.png", w, h);
    // A picture of one plain colour cannot be mistaken for the first one, so the contents of a
    // file tell which save it came from.
    std::string other = (install.work() / "other.png").string();
    std::string command = "/usr/bin/python3 -c \"import sys; from PIL import Image; "
                          "Image.new('RGB', (16, 8), (0, 0, 255)).save(sys.argv[1])\" '" +
                          other + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    RunResult r = install.run({},
                              {"(viewport-size 16 8)",
                               "(viewport-load \"pic.png\")",
                               "(screen-shot-depth 8)",
                               "(c:saveimg \"kept\" \"tga\")",
                               "(c:saveimg \"kept\" \"bmp\")",
                               "(viewport-load \"other.png\")",
                               "(fail-file-write 2)",
                               "(c:saveimg \"kept\" \"tga\")",
                               "(c:saveimg \"new\" \"tga\" nil nil nil nil nil \"rle\")",
                               // The BMP writer hands a small file over in one piece.
                               "(fail-file-write 1)",
                               "(c:saveimg \"kept\" \"bmp\")",
                               "(fail-file-write 0)",
                               // The TIFF library writes its file at the close.
                               "(c:saveimg \"kept\" \"tiff\")",
                               "(viewport-load \"pic.png\")",
                               "(fail-file-write 1)",
                               "(c:saveimg \"kept\" \"tiff\")",
                               "(fail-file-write 0)"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.value(3), "1") << r.line(3);
    EXPECT_EQ(r.value(4), "1") << r.line(4);
    EXPECT_EQ(r.value(12), "1") << r.line(12);
    for (int line : {7, 8, 10, 15}) {
        EXPECT_EQ(r.value(line), "nil") << r.line(line);
        EXPECT_EQ(r.line(line).find(saved), std::string::npos) << r.line(line);
    }
    // No earlier file of this name existed, so there is nothing to keep, and the broken write must
    // not leave a partial file under the name.
    EXPECT_FALSE(std::filesystem::exists(install.work() / "new.tga"));
    // Both files still hold the first picture, not the blue one.
    for (const char* file : {"kept.tga", "kept.bmp"}) {
        SCOPED_TRACE(file);
        int fw = 0, fh = 0;
        std::vector<unsigned char> rgb = pillowRgb((install.work() / file).string(), &fw, &fh);
        ASSERT_EQ(fw, w);
        ASSERT_EQ(fh, h);
        ASSERT_EQ(rgb.size(), static_cast<size_t>(3 * w * h));
        int bad = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k)
                    bad += rgb[3 * (y * w + x) + k] != hostColourAt(x, y)[k] ? 1 : 0;
        EXPECT_EQ(bad, 0);
    }
    // The TIFF file keeps the blue picture saved before the failed save.
    int fw = 0, fh = 0;
    std::vector<unsigned char> rgb = pillowRgb((install.work() / "kept.tif").string(), &fw, &fh);
    ASSERT_EQ(rgb.size(), static_cast<size_t>(3 * w * h));
    int notBlue = 0;
    // The comparisons and the || bind more tightly than the ?:, so a pixel counts once, however
    // many of its channels are wrong.
    for (int i = 0; i < w * h; ++i)
        notBlue += rgb[3 * i] != 0 || rgb[3 * i + 1] != 0 || rgb[3 * i + 2] != 255 ? 1 : 0;
    EXPECT_EQ(notBlue, 0);
}

// A name that cannot be written answers nil and leaves what is there;
// a shot of another depth is refused with a message.
TEST(SaveImage, UnwritableNamesAndOtherDepths)
{
    Install install;
    writeHostColourPicture(install, "pic.png", 16, 8);
    // A directory that already has the name the file would get makes the save fail, whoever runs
    // the test.
    std::filesystem::create_directories(install.work() / "folder.tga");
    // The name is tried at depths 8 and 32, so both kinds of save meet the directory. Depth 16 is
    // then refused for its depth, and with 0 no picture can be got from the viewport at all.
    RunResult r = install.run({},
                              {"(viewport-size 16 8)",
                               "(viewport-load \"pic.png\")",
                               "(screen-shot-depth 8)",
                               "(c:saveimg \"folder\" \"tga\")",
                               "(screen-shot-depth 32)",
                               "(c:saveimg \"folder\" \"tga\")",
                               "(screen-shot-depth 16)",
                               "(c:saveimg \"sixteen\" \"bmp\")",
                               "(screen-shot-depth 0)",
                               "(c:saveimg \"none\" \"bmp\")"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.value(3), "nil") << r.line(3);
    EXPECT_EQ(r.value(5), "nil") << r.line(5);
    EXPECT_TRUE(std::filesystem::is_directory(install.work() / "folder.tga"));
    EXPECT_EQ(r.value(7), "nil") << r.line(7);
    EXPECT_NE(r.line(7).find("16 bits a pixel"), std::string::npos) << r.line(7);
    EXPECT_FALSE(std::filesystem::exists(install.work() / "sixteen.bmp"));
    EXPECT_EQ(r.value(9), "nil") << r.line(9);
    EXPECT_NE(r.line(9).find("cannot be had"), std::string::npos) << r.line(9);
    // None of the four requests may report success, whichever of the reasons stopped it.
    EXPECT_EQ(r.count(saved), 0) << r.out;
}

}  // namespace
