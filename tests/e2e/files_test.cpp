// Renders to files and REPLAY as a user meets them in tvrl: RFILEOPT's
// set and list forms (and API code 6), RPREF's file destination, and
// REPLAY of a TGA that Pillow made (and API code 15), the viewport's
// picture then compared with the file's pixels; renders into files that
// REPLAY shows, broken off or failing on a full disk without harm to the
// earlier file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "install.h"
#include "pngread.h"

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

}  // namespace
