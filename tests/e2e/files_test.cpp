// Renders to files and REPLAY as a user meets them in tvrl: RFILEOPT's
// set and list forms (and API code 6), RPREF's file destination, and
// REPLAY of a TGA that Pillow made (and API code 15), the viewport's
// picture then compared with the file's pixels; renders of both renderers
// into files that REPLAY shows, broken off or failing on a full disk
// without harm to the earlier file; and every format and depth as a
// picture for the user to look at.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "install.h"
#include "pngread.h"
#include "sampleview.h"

namespace {

TEST(Files, RfileoptAndReplayInTvrl)
{
    Install install;
    const std::string pic = (install.work() / "pic.tga").string();
    // 64 x 48, red from x, green from y, blue 100, run-length packed.
    std::string make = "/usr/bin/python3 -c \"from PIL import Image; im = Image.new('RGB', (64, 48)); "
                       "im.putdata([(4 * x, 5 * y, 100) for y in range(48) for x in range(64)]); "
                       "im.save('" +
                       pic + "', compression='tga_rle')\"";
    ASSERT_EQ(std::system(make.c_str()), 0);
    RunResult r = install.run({},
                              {
                                  "(c:rfileopt \"TGA\" 64 48 1 \"C24\" 1 \"UNCOMP\" \"UP\")",
                                  "(c:rfileopt \"LIST\")",
                                  "(c:rfileopt \"BMP\" 640 480 1 \"C24\")",
                                  "(apiEntryPoint 6 \"LIST\")",
                                  "(api-result)",
                                  "(c:rpref \"DEST\" \"FILE\")",
                                  "(c:replay \"pic.tga\" \"TGA\")",
                                  "(viewport-save \"v.png\")",
                                  "(apiEntryPoint 15 \"pic\" \"tga\" 10 20 nil nil)",
                                  "(apiEntryPoint 15 \"none\" \"tga\")",
                                  "(c:replay \"pic\" \"tga\" 1 2 3)",
                              });
    EXPECT_EQ(r.value(0), "1") << r.out;  // T reaches the host as 1
    EXPECT_EQ(r.value(1), "(4 64 48 1.0 4 0 1 1 0 0)") << r.out;
    EXPECT_EQ(r.value(2), "nil");
    EXPECT_EQ(r.value(3), "0");
    EXPECT_EQ(r.value(4), "(4 64 48 1.0 4 0 1 1 0 0)");
    EXPECT_EQ(r.value(5), "1") << r.line(5);
    EXPECT_EQ(r.value(6), "1") << r.line(6);
    EXPECT_EQ(r.value(8), "0") << r.line(8);
    EXPECT_EQ(r.value(9), "16") << r.line(9);
    EXPECT_EQ(r.value(10), "nil");
    Png v = readPng((install.work() / "v.png").string());
    ASSERT_GT(v.width, 64);
    // The picture's bottom row on the viewport's bottom row, at the left.
    int wrong = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            wrong += !(v.at(x, v.height - 48 + y) == Rgb{4 * x, 5 * y, 100});
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(v.at(70, v.height - 1), (Rgb{0, 0, 0}));
}

// The kit's scan-line renderer into a TGA file: Pillow reads the file and
// REPLAY shows the same pixels; a render broken off, or one whose file
// fails on the way as on a full disk, keeps the earlier file byte for byte
// and leaves no temporary; a render of nothing makes none.
TEST(Files, RenderToAFileAndReplayIt)
{
    Install install;
    install.writeWork("sample.tvds", Install::read(std::string(TAVREL_SOURCE_DIR) + "/examples/sample.tvds"));
    const std::vector<std::string> setUp = {
        "(c:rpref \"STYPE\" \"LSCAN\")",
        "(c:rpref \"TOGGLE\" \"SKIPRDLG\" \"ON\")",
        "(set-view '((VIEWDIR 1.0 -1.2 0.9) (TARGET 5.0 4.0 1.0) (VIEWCTR 5.0 4.0 1.0) (VIEWSIZE . 14.0)))",
        "(c:rfileopt \"TGA\" 320 240 1 \"C24\" 1 \"UNCOMP\" \"DOWN\")",
        "(c:rpref \"DEST\" \"FILE\")",
    };
    std::vector<std::string> lines = setUp;
    for (const char* l : {"(c:render \"out\")", "(c:replay \"out\" \"tga\")", "(viewport-save \"r.png\")"})
        lines.push_back(l);
    RunResult r = install.run({(install.work() / "sample.tvds").string()}, lines);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(r.has("Rendering: 100%")) << r.out;
    const std::string out = (install.work() / "out.tga").string(), png = (install.work() / "out.png").string();
    std::string convert = "/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + out +
                          "'); assert im.size == (320, 240) and im.mode == 'RGB'; im.save('" + png + "')\"";
    ASSERT_EQ(std::system(convert.c_str()), 0);
    Png file = readPng(png), shown = readPng((install.work() / "r.png").string());
    ASSERT_EQ(file.width, 320);
    ASSERT_EQ(shown.height, 480);
    int wrong = 0, lit = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            wrong += !(file.at(x, y) == shown.at(x, 240 + y));
            lit += !(file.at(x, y) == file.at(0, 0));
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(lit, 1000);  // the walls and the floor are in the file

    // Broken off in the kit's renderer and in the basic one alike.
    const std::string before = Install::read(out);
    for (const char* type : {"LSCAN", "LRENDER"}) {
        lines = setUp;
        lines[0] = std::string("(c:rpref \"STYPE\" \"") + type + "\")";
        lines.push_back("(break-at-poll 3)");
        lines.push_back("(c:render \"out\")");
        r = install.run({(install.work() / "sample.tvds").string()}, lines);
        EXPECT_TRUE(r.has("*Break*")) << type << "\n" << r.out;
        EXPECT_EQ(Install::read(out), before) << type;
        for (const auto& e : std::filesystem::directory_iterator(install.work()))
            EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
    }

    // The file's third 8 KB write fails (the module's writes, as on a full
    // disk), in the kit's renderer and in the basic one; with the seam
    // cleared the next render of the same run writes its file.
    for (const char* type : {"LSCAN", "LRENDER"}) {
        lines = setUp;
        lines[0] = std::string("(c:rpref \"STYPE\" \"") + type + "\")";
        for (const char* l : {"(fail-file-write 3)",
                              "(c:render \"out\")",
                              "(fail-file-write 0)",
                              "(c:rfileopt \"TGA\" 32 24 1 \"C24\" 1 \"UNCOMP\" \"DOWN\")",
                              "(c:render \"small\")"})
            lines.push_back(l);
        r = install.run({(install.work() / "sample.tvds").string()}, lines);
        EXPECT_TRUE(r.has("No space left on device")) << type << "\n" << r.out;
        EXPECT_EQ(Install::read(out), before) << type;
        for (const auto& e : std::filesystem::directory_iterator(install.work()))
            EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
        // 18 header bytes and 32 x 24 pixels of three bytes at the least.
        EXPECT_GE(Install::read(install.work() / "small.tga").size(), 18u + 32 * 24 * 3) << type;
        std::filesystem::remove(install.work() / "small.tga");
    }

    r = install.run({},
                    {"(c:rpref \"TOGGLE\" \"SKIPRDLG\" \"ON\")",
                     "(c:rfileopt \"TGA\" 32 24 1 \"C24\")",
                     "(c:rpref \"DEST\" \"FILE\")",
                     "(c:render \"empty\")"});
    EXPECT_FALSE(std::filesystem::exists(install.work() / "empty.tga"));
}

// A basic render of the sample in its view: the drawing written to the
// install's work folder, tvrl run on it with these lines after the ones
// that choose the renderer, skip the dialog and set the view (so the
// given lines' answers start at line 4).
RunResult runBasicOnSample(Install& install, const std::vector<std::string>& then)
{
    install.writeWork("sample.tvds", Install::read(std::string(TAVREL_SOURCE_DIR) + "/examples/sample.tvds"));
    std::vector<std::string> lines = {
        "(c:rpref \"STYPE\" \"LRENDER\")", "(c:rpref \"TOGGLE\" \"SKIPRDLG\" \"ON\")", sampleView};
    lines.insert(lines.end(), then.begin(), then.end());
    return install.run({(install.work() / "sample.tvds").string()}, lines);
}

// The basic renderer (type 30) into a TGA file: the file shows the
// sample's surfaces where the view puts them, and REPLAY shows the file's
// pixels, read by Pillow, one for one.
TEST(Files, TheBasicRendererWritesAFileThatReplayShows)
{
    Install install;
    RunResult r = runBasicOnSample(install,
                                   {"(c:rfileopt \"TGA\" 640 480 1 \"C24\" 1 \"UNCOMP\" \"DOWN\")",
                                    "(c:rpref \"DEST\" \"FILE\")",
                                    "(c:render \"out\")",
                                    "(c:stats nil \"L\")",
                                    "(c:replay \"out\" \"tga\")",
                                    "(viewport-save \"r.png\")"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(r.has("failed")) << r.out;
    EXPECT_EQ(r.value(7), "1") << r.line(7);
    const std::string out = (install.work() / "out.tga").string(), png = (install.work() / "out.png").string();
    std::string convert = "/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + out +
                          "'); assert im.size == (640, 480) and im.mode == 'RGB'; im.save('" + png + "')\"";
    ASSERT_EQ(std::system(convert.c_str()), 0);
    const Png file = readPng(png), shown = readPng((install.work() / "r.png").string());
    expectSampleSurfaces(file, r.out);
    ASSERT_EQ(shown.width, 640);
    ASSERT_EQ(shown.height, 480);
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            wrong += !(file.at(x, y) == shown.at(x, y));
    EXPECT_EQ(wrong, 0);
}

// Without RFILEOPT a render to a file is a 640 x 480 BMP of 8 bits: 54
// header bytes and 256 palette entries of 4 before rows of 640 bytes.
TEST(Files, TheDefaultFileIsAnEightBitBmp)
{
    Install install;
    RunResult r = runBasicOnSample(install, {"(c:rpref \"DEST\" \"FILE\")", "(c:render \"out\")"});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string out = (install.work() / "out.bmp").string();
    const std::string b = Install::read(out);
    auto le32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at]) |
                                          static_cast<unsigned char>(b[at + 1]) << 8 |
                                          static_cast<unsigned char>(b[at + 2]) << 16 |
                                          static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
    };
    ASSERT_EQ(b.size(), 54u + 4 * 256 + 640u * 480) << r.out;
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(le32(2), 308278u);
    EXPECT_EQ(le32(10), 1078u);
    EXPECT_EQ(le32(18), 640u);
    EXPECT_EQ(le32(22), 480u);
    EXPECT_EQ(b[28], 8);
    EXPECT_EQ(le32(38), 2048u);
    EXPECT_EQ(le32(42), 2048u);
    const std::string png = (install.work() / "out.png").string();
    std::string convert = "/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + out +
                          "'); assert im.size == (640, 480) and im.mode == 'P'; im.convert('RGB').save('" + png +
                          "')\"";
    ASSERT_EQ(std::system(convert.c_str()), 0);
    Png p = readPng(png);
    ASSERT_EQ(p.width, 640);
    int lit = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            lit += !(p.at(x, y) == p.at(0, 0));
    EXPECT_GT(lit, 1000);  // the sample's surfaces are in the file
}

// What a user sees: the sample rendered by the basic renderer into every
// format, depth and option RFILEOPT offers, each file and its picture as
// ImageMagick draws it (Ghostscript for PostScript, which ImageMagick's
// policy refuses) left in build/files; each is drawn without a message and
// at the render's size. Read by Pillow, the colour files show the same
// pixels in every format, and so do the grey files and the dithered ones
// among themselves. (ImageMagick shows a 1-bit PCX with its 0 bits white
// whatever its palette, and neither reader undoes TGA interlace, whose row
// order the writer's own tests check.)
TEST(Files, EveryFormatAndDepthAsAPicture)
{
    struct Kind {
        const char* name;     // the file's base name
        const char* options;  // RFILEOPT's items after the size and aspect
        const char* format;
        const char* extension;
        const char* same;  // the name of a file whose picture this one equals, or null
    };
    const Kind kinds[] = {
        {"tga_c24", "\"C24\" 1 \"UNCOMP\" \"DOWN\"", "TGA", "tga", nullptr},
        {"tga_c24_rle", "\"C24\" 1 \"COMP\" \"UP\"", "TGA", "tga", "tga_c24"},
        {"tga_c24_interlaced", "\"C24\" 4 \"UNCOMP\" \"DOWN\"", "TGA", "tga", nullptr},
        {"tga_c32", "\"C32\"", "TGA", "tga", "tga_c24"},
        {"tga_c16", "\"C16\"", "TGA", "tga", nullptr},
        {"tga_c8", "\"C8\"", "TGA", "tga", nullptr},
        {"tga_g8", "\"G8\"", "TGA", "tga", nullptr},
        {"tiff_c24", "\"C24\"", "TIFF", "tif", "tga_c24"},
        {"tiff_c32", "\"C32\"", "TIFF", "tif", "tga_c24"},
        {"tiff_c8", "\"C8\"", "TIFF", "tif", "tga_c8"},
        {"tiff_g8", "\"G8\"", "TIFF", "tif", "tga_g8"},
        {"tiff_mono", "\"MONO\"", "TIFF", "tif", nullptr},
        {"bmp_c8", "\"C8\"", "BMP", "bmp", "tga_c8"},
        {"bmp_g8", "\"G8\"", "BMP", "bmp", "tga_g8"},
        {"bmp_mono", "\"MONO\"", "BMP", "bmp", "tiff_mono"},
        {"pcx_c8", "\"C8\"", "PCX", "pcx", "tga_c8"},
        {"pcx_g8", "\"G8\"", "PCX", "pcx", "tga_g8"},
        {"pcx_mono", "\"MONO\"", "PCX", "pcx", "tiff_mono"},
        {"eps_c24_portrait", "\"C24\" \"P\"", "PS", "eps", nullptr},
        {"eps_c24_landscape", "\"C24\" \"L\"", "PS", "eps", nullptr},
        {"eps_c8", "\"C8\" \"P\"", "PS", "eps", nullptr},
        {"eps_g8", "\"G8\" \"P\"", "PS", "eps", nullptr},
        {"eps_mono", "\"MONO\" \"P\"", "PS", "eps", nullptr},
    };
    Install install;
    std::vector<std::string> lines = {"(c:rpref \"DEST\" \"FILE\")"};
    for (const Kind& k : kinds) {
        lines.push_back(std::string("(c:rfileopt \"") + k.format + "\" 320 240 1 " + k.options + ")");
        lines.push_back(std::string("(c:render \"") + k.name + "\")");
    }
    RunResult r = runBasicOnSample(install, lines);
    ASSERT_EQ(r.status, 0) << r.out;
    for (size_t i = 0; i < std::size(kinds); ++i)
        EXPECT_EQ(r.value(static_cast<int>(4 + 2 * i)), "1") << kinds[i].name << r.line(static_cast<int>(4 + 2 * i));

    namespace fs = std::filesystem;
    const fs::path shown = TAVREL_FILES_DIR;
    fs::remove_all(shown);
    fs::create_directories(shown);
    std::string pillow = "/usr/bin/python3 -c \"from PIL import Image\n";
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        const std::string file = std::string(k.name) + "." + k.extension;
        const bool eps = std::string(k.extension) == "eps";
        ASSERT_TRUE(fs::exists(install.work() / file));
        fs::copy_file(install.work() / file, shown / file, fs::copy_options::overwrite_existing);
        const fs::path png = shown / (file + ".png"), messages = install.work() / "messages.txt";
        const std::string command =
            eps ? "/usr/bin/gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=png16m -sOutputFile='" +
                      png.string() + "' '" + (shown / file).string() + "'"
                : "/usr/bin/convert -auto-orient '" + (shown / file).string() + "' '" + png.string() + "'";
        ASSERT_EQ(std::system((command + " > '" + messages.string() + "' 2>&1").c_str()), 0) << command;
        EXPECT_EQ(Install::read(messages), "") << command;  // no warning either
        const Png p = readPng(png.string());
        if (eps) {
            // Fitted to the page (or turned on it) at 72 dots an inch.
            EXPECT_GT(p.width, 320);
            EXPECT_GT(p.height, 240);
        } else {
            EXPECT_EQ(p.width, 320);
            EXPECT_EQ(p.height, 240);
        }
        if (!eps)
            pillow += "Image.open('" + (install.work() / file).string() + "').convert('RGB').save('" +
                      (install.work() / file).string() + ".png')\n";
    }
    ASSERT_EQ(std::system((pillow + "\"").c_str()), 0);
    std::map<std::string, Png> pictures;
    for (const Kind& k : kinds)
        if (std::string(k.extension) != "eps")
            pictures[k.name] = readPng((install.work() / (std::string(k.name) + "." + k.extension + ".png")).string());
    for (const Kind& k : kinds)
        if (k.same != nullptr) {
            const Png &a = pictures[k.name], &b = pictures[k.same];
            ASSERT_EQ(a.width, 320) << k.name;
            ASSERT_EQ(b.width, 320) << k.same;
            int wrong = 0;
            for (int y = 0; y < 240; ++y)
                for (int x = 0; x < 320; ++x)
                    wrong += !(a.at(x, y) == b.at(x, y));
            EXPECT_EQ(wrong, 0) << k.name << " against " << k.same;
        }
    // The grey and dithered pictures are grey, the dithered ones black and
    // white only.
    for (const auto& [name, dithered] : {std::pair{"tga_g8", false}, std::pair{"tiff_mono", true}}) {
        const Png& p = pictures[name];
        int wrong = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const Rgb c = p.at(x, y);
                wrong += c.r != c.g || c.g != c.b || (dithered && c.r != 0 && c.r != 255);
            }
        EXPECT_EQ(wrong, 0) << name;
    }
}

}  // namespace
