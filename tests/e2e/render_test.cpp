// RENDER and STATS as a user meets them in tvrl: the argument forms and
// their refusals, the renderer types the switch does not know or that
// render nothing, the host's frame renderer into the viewport, the
// statistics file and list, and the sample session.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "install.h"
#include "pngread.h"

namespace {

// Lines that make RENDER run without its dialog and with the renderer
// type given, written into the Pref record's field 5 (RPREF has no word
// for types 40 and 80).
std::vector<std::string> withType(int type, std::vector<std::string> then = {})
{
    std::vector<std::string> lines = {
        "(c:rpref \"TOGGLE\" \"SKIPRDLG\" \"ON\")",
        "(setq pref (ssname (ssget \"_X\" '((0 . \"INSERT\") (2 . \"LMV_RENDER\") (62 . 1))) 0))",
        "(setq xd (cadr (assoc -3 (entget pref '(\"LMV_RENDER\")))))",
        "(command \"_.LAYER\" \"_UNLOCK\" \"UMBRIX\" \"\")",
        "(entmod (list (cons -1 pref) (list -3 (append (list (car xd) (nth 1 xd) (nth 2 xd) (nth 3 xd) (cons 1070 " +
            std::to_string(type) + ")) (cdr (cdr (cdr (cdr (cdr xd)))))))))",
    };
    lines.insert(lines.end(), then.begin(), then.end());
    return lines;
}
constexpr int firstOwnLine = 5;

const std::string rendering = "Rendering the current view.";

TEST(Render, PaperSpaceIsRefused)
{
    Install install;
    RunResult r = install.run(
        {}, withType(80, {"(setvar \"TILEMODE\" 0)", "(setvar \"CVPORT\" 1)", "(c:render)", "(c:render '(1 2 0))"}));
    const std::string refusal = "This command does not work in paper space.";
    EXPECT_NE(r.line(firstOwnLine + 2).find(refusal), std::string::npos) << r.out;
    EXPECT_NE(r.line(firstOwnLine + 3).find(refusal), std::string::npos) << r.out;
    EXPECT_EQ(r.value(firstOwnLine + 3), "nil");
    EXPECT_FALSE(r.has(rendering));
}

// The argument forms: crop corners, output names (kept and not used while
// the destination is the viewport) and their refusals.
TEST(Render, ArgumentForms)
{
    Install install;
    std::string kept = install.writeWork("kept.BMP", "the user's picture");
    struct Case {
        std::string line;
        bool renders;
        const char* message;  // null: none of the refusals
    };
    const Case cases[] = {
        {"(c:render '(1.0 2.0 0.0))", true, nullptr},
        {"(c:render nil '(3.0 4.0 0.0))", true, nullptr},
        {"(c:render \"kept.BMP\")", true, nullptr},
        {"(c:render \"newfile.bmp\")", true, nullptr},
        {"(c:render \"\")", false, "Bad argument: the output file name cannot be used."},
        {"(c:render \"R:x\")", false, "Bad argument: the output file name cannot be used."},
        {"(c:render \"no/such/folder/out\")", false, "The output file cannot be opened."},
        {"(c:render 1.5)", false, "an output file name"},
    };
    std::vector<std::string> lines;
    for (const Case& c : cases)
        lines.push_back(c.line);
    RunResult r = install.run({}, withType(80, lines));
    ASSERT_EQ(r.status, 0) << r.out;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.line);
        std::string out = r.line(firstOwnLine + static_cast<int>(i));
        EXPECT_EQ(out.find(rendering) != std::string::npos, c.renders) << out;
        if (c.message != nullptr) {
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
            EXPECT_EQ(r.value(firstOwnLine + static_cast<int>(i)), "nil");
        } else {
            EXPECT_NE(r.value(firstOwnLine + static_cast<int>(i)), "nil") << out;
        }
    }
    EXPECT_EQ(Install::read(kept), "the user's picture");
    EXPECT_FALSE(std::filesystem::exists(install.work() / "newfile.bmp"));
}

TEST(Render, TypesTheSwitchDoesNotRender)
{
    Install install;
    // Type 40, the retired quick renderer, reads as the basic renderer,
    // which finds no faces in an empty drawing.
    RunResult quick = install.run({}, withType(40, {"(c:render nil)", "(c:stats nil \"L\")"}));
    EXPECT_NE(quick.line(firstOwnLine).find(rendering), std::string::npos) << quick.out;
    EXPECT_NE(quick.line(firstOwnLine).find("Nothing was rendered"), std::string::npos) << quick.out;
    EXPECT_EQ(quick.value(firstOwnLine), "nil") << quick.out;
    // The statistics are recorded all the same: the scene's line is there.
    EXPECT_NE(quick.value(firstOwnLine + 1).find("\"current view\""), std::string::npos) << quick.out;

    RunResult unknown = install.run({}, withType(99, {"(c:render nil)"}));
    EXPECT_NE(unknown.line(firstOwnLine).find("Unknown renderer type."), std::string::npos) << unknown.out;
    EXPECT_EQ(unknown.value(firstOwnLine), "nil");
}

TEST(Render, HostFrameIntoTheViewport)
{
    Install install;
    std::filesystem::create_directories(install.work() / "shown");
    RunResult r = install.run({"--viewport", "320x200", "--dump-display", "shown"},
                              withType(80,
                                       {"(viewport-save \"before.png\")",
                                        "(hide-library \"tvgs.dll\")",
                                        "(c:render nil)",
                                        "(viewport-save \"hidden.png\")",
                                        "(hide-library \"tvgs.dll\" nil)",
                                        "(c:render)",
                                        "(viewport-save \"after.png\")"}));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.line(firstOwnLine + 2).find("The render failed."), std::string::npos) << r.out;
    EXPECT_EQ(r.value(firstOwnLine + 2), "nil");
    EXPECT_EQ(r.line(firstOwnLine + 5).find("The render failed."), std::string::npos) << r.out;
    std::string before = Install::read(install.work() / "before.png");
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(Install::read(install.work() / "hidden.png"), before);
    EXPECT_EQ(Install::read(install.work() / "after.png"), before);
    // Only the render that drew was shown: one image of the whole viewport.
    EXPECT_TRUE(std::filesystem::exists(install.work() / "shown" / "display-0001.png"));
    EXPECT_FALSE(std::filesystem::exists(install.work() / "shown" / "display-0002.png"));
    EXPECT_EQ(Install::read(install.work() / "shown" / "display-0001.txt"),
              "viewport 2 left 0 top 199 width 320 height 200 keep 0\n");
}

TEST(Render, StatisticsFileAndList)
{
    Install install;
    RunResult r = install.run({},
                              withType(80,
                                       {"(c:stats \"stats.txt\" \"L\")",
                                        "(c:render nil)",
                                        "(c:stats \"stats.txt\" \"L\")",
                                        "(c:render nil)",
                                        "(c:stats nil)",
                                        "(c:render nil)",
                                        "(c:stats 5)",
                                        "(c:stats \"no/such/folder/stats.txt\")",
                                        "(c:stats \"stats.txt\")",
                                        "(c:stats \"no/such/folder/stats.txt\")",
                                        "(c:render nil)"}));
    ASSERT_EQ(r.status, 0) << r.out;
    // Before any render: the file's name, then nothing.
    EXPECT_EQ(r.value(firstOwnLine), "(\"stats.txt\" nil nil nil nil nil nil nil nil nil nil nil nil nil nil nil)");
    std::string after = r.value(firstOwnLine + 2);
    EXPECT_EQ(after.rfind("(\"stats.txt\" -1 \"current view\" nil ", 0), 0u) << after;
    // The viewport's width and height, then the depth's leading number.
    EXPECT_NE(after.find(" 640.0 480.0 32.0)"), std::string::npos) << after;
    EXPECT_EQ(r.value(firstOwnLine + 4), "1");  // T, as the host hands it back
    EXPECT_EQ(r.value(firstOwnLine + 6), "nil");
    EXPECT_NE(r.line(firstOwnLine + 6).find("a file name or nil"), std::string::npos) << r.out;
    EXPECT_NE(r.line(firstOwnLine + 7).find("The statistics file cannot be written."), std::string::npos) << r.out;
    EXPECT_EQ(r.value(firstOwnLine + 7), "nil");
    EXPECT_EQ(r.value(firstOwnLine + 8), "1");
    EXPECT_EQ(r.value(firstOwnLine + 9), "nil");
    // Chosen before the first render, then two renders appended; the third
    // render came after STATS nil. Chosen again, the file keeps its choice
    // when another cannot be written, and the last render is appended.
    std::string file = Install::read(install.work() / "stats.txt");
    int reports = 0;
    for (std::size_t p = file.find("Render statistics of "); p != std::string::npos;
         p = file.find("Render statistics of ", p + 1))
        ++reports;
    EXPECT_EQ(reports, 6) << file;  // three from STATS itself, three from the renders
    EXPECT_NE(file.find("Render statistics of no render yet"), std::string::npos) << file;
}

// The preferences' scene gives its view and its choice of lights.
TEST(Render, TheScenesViewAndLights)
{
    Install install;
    RunResult r = install.run({},
                              withType(80,
                                       {"(command \"_.VIEW\" \"_Save\" \"V1\")",
                                        "(c:scene \"N\" \"S1\" \"V1\" nil)",
                                        "(c:scene \"S\" \"S1\")",
                                        "(c:render nil)",
                                        "(c:stats nil \"L\")"}));
    ASSERT_EQ(r.status, 0) << r.out;
    std::string render = r.line(firstOwnLine + 3);
    EXPECT_NE(render.find("Using the view V1."), std::string::npos) << render;
    EXPECT_NE(render.find("Rendering scene S1."), std::string::npos) << render;
    EXPECT_NE(r.value(firstOwnLine + 4).find("\"S1\""), std::string::npos) << r.out;
}

// A scene whose record has gone fails the scene step: after the first
// render's picture nothing more is drawn, and RENDER answers nil.
TEST(Render, AFailedSceneStepRendersNothing)
{
    Install install;
    std::filesystem::create_directories(install.work() / "shown");
    RunResult r = install.run({"--viewport", "320x200", "--dump-display", "shown"},
                              withType(80,
                                       {"(c:render nil)",
                                        "(c:scene \"N\" \"S1\" nil nil)",
                                        "(c:scene \"S\" \"S1\")",
                                        "(command \"_.LAYER\" \"_UNLOCK\" \"UMBRIX\" \"\")",
                                        "(entdel (ssname (ssget \"_X\" '((2 . \"LMV_RENDER\") (62 . 2))) 0))",
                                        "(c:render nil)"}));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.line(firstOwnLine).find(rendering), std::string::npos) << r.out;
    std::string failed = r.line(firstOwnLine + 5);
    EXPECT_NE(failed.find("Scene S1 cannot be found."), std::string::npos) << r.out;
    EXPECT_EQ(r.value(firstOwnLine + 5), "nil");
    EXPECT_TRUE(std::filesystem::exists(install.work() / "shown" / "display-0001.png"));
    EXPECT_FALSE(std::filesystem::exists(install.work() / "shown" / "display-0002.png"));
}

TEST(Render, TheSampleSession)
{
    Install install;
    namespace fs = std::filesystem;
    fs::create_directories(install.work() / "build");
    fs::copy_file(fs::path(TAVREL_SOURCE_DIR) / "examples" / "sample.tvds", install.work() / "sample.tvds");
    std::string script = Install::read(fs::path(TAVREL_SOURCE_DIR) / "examples" / "sample.scr");
    std::vector<std::string> lines;
    for (std::size_t p = 0; p < script.size();) {
        std::size_t end = script.find('\n', p);
        lines.push_back(script.substr(p, end == std::string::npos ? std::string::npos : end - p));
        p = end == std::string::npos ? script.size() : end + 1;
    }
    RunResult r = install.run({"sample.tvds"}, lines);
    ASSERT_EQ(r.status, 0) << r.out;
    std::string before = Install::read(install.work() / "build" / "sample-before.png");
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(Install::read(install.work() / "build" / "sample-frame.png"), before);
    EXPECT_EQ(Install::read(install.work() / "build" / "sample-hidden.png"), before);
    EXPECT_TRUE(r.has("The render failed.")) << r.out;

    // The picture shows the sample's edges where the script's view puts
    // them: a parallel view of VIEWDIR (1, -1.2, 0.9) centred on the target
    // (5, 4, 1), VIEWSIZE 14 over the 480 rows of the 640 x 480 viewport.
    // Display axes: z along the direction, x = Z x z, y = z x x.
    Png picture = readPng((install.work() / "build" / "sample-frame.png").string());
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    const double dir[3] = {1.0, -1.2, 0.9}, target[3] = {5.0, 4.0, 1.0}, viewSize = 14.0;
    const double dn = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    const double z[3] = {dir[0] / dn, dir[1] / dn, dir[2] / dn};
    const double xn = std::hypot(z[1], z[0]);
    const double x[3] = {-z[1] / xn, z[0] / xn, 0.0};
    const double y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
    const Rgb background = picture.at(0, 0);
    // Whether a pixel within one of the world point's projection is of the
    // colour (or, with none, of any colour but the background).
    auto shows = [&](double px, double py, double pz, const Rgb* colour) {
        const double d[3] = {px - target[0], py - target[1], pz - target[2]};
        const double scale = picture.height / viewSize;
        const double col = picture.width / 2.0 + (d[0] * x[0] + d[1] * x[1] + d[2] * x[2]) * scale;
        const double row = picture.height / 2.0 - (d[0] * y[0] + d[1] * y[1] + d[2] * y[2]) * scale;
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i) {
                Rgb c = picture.at(static_cast<int>(col) + i, static_cast<int>(row) + j);
                if (colour != nullptr ? c == *colour : !(c == background))
                    return true;
            }
        return false;
    };
    const Rgb red{255, 0, 0}, blue{0, 0, 255};
    EXPECT_TRUE(shows(5.0, 0.0, 3.0, &red));      // the top of the wall coloured red
    EXPECT_TRUE(shows(0.0, 4.0, 3.0, &blue));     // the top of the other wall, blue by layer
    EXPECT_TRUE(shows(10.0, 4.0, 0.0, nullptr));  // the floor's edges
    EXPECT_TRUE(shows(5.0, 8.0, 0.0, nullptr));
    EXPECT_TRUE(shows(2.5, 2.0, 1.0, nullptr));  // the inserted boxes
    EXPECT_TRUE(shows(7.0, 4.0, 2.0, nullptr));
    EXPECT_FALSE(shows(5.0, 4.0, 1.0, nullptr));  // nothing at the target

    // The scan-line render of the same view shows the surfaces themselves:
    // the walls' and the floor's middles, the target on the floor.
    picture = readPng((install.work() / "build" / "sample-render.png").string());
    ASSERT_EQ(picture.width, 640);
    EXPECT_TRUE(picture.at(0, 0) == background);
    EXPECT_TRUE(shows(5.0, 0.0, 1.5, nullptr));
    EXPECT_TRUE(shows(0.0, 4.0, 1.5, nullptr));
    EXPECT_TRUE(shows(8.0, 6.0, 0.0, nullptr));
    EXPECT_TRUE(r.has("Rendering: 100%")) << r.out;

    // The basic renderer's three modes show the same surfaces, and the
    // statistics file holds the scan-line render's report and one for
    // each basic render, in order, with each mode's quality.
    for (const char* name : {"sample-basic-1.png", "sample-basic-2.png", "sample-basic-3.png"}) {
        SCOPED_TRACE(name);
        picture = readPng((install.work() / "build" / name).string());
        ASSERT_EQ(picture.width, 640);
        ASSERT_EQ(picture.height, 480);
        EXPECT_TRUE(picture.at(0, 0) == background);
        EXPECT_TRUE(shows(5.0, 0.0, 1.5, nullptr));
        EXPECT_TRUE(shows(8.0, 6.0, 0.0, nullptr));
    }
    std::istringstream report(Install::read(install.work() / "build" / "sample-stats.txt"));
    std::vector<std::string> renderers, qualities;
    for (std::string line; std::getline(report, line);) {
        if (line.rfind("Renderer ", 0) == 0)
            renderers.push_back(line.substr(line.find_first_not_of(' ', 8)));
        if (line.rfind("Quality ", 0) == 0)
            qualities.push_back(line.substr(line.find_first_not_of(' ', 7)));
    }
    EXPECT_EQ(renderers,
              (std::vector<std::string>{"Scan-line renderer", "Basic renderer", "Basic renderer", "Basic renderer"}));
    EXPECT_EQ(qualities, (std::vector<std::string>{"Gouraud", "Gouraud", "Phong"}));
}

}  // namespace
