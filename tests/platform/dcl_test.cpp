// Dialog files: the reader's tree, its errors with their lines, and the
// loader's checks of prototypes, includes and the base definitions.
#include "dcl/dcl.h"
#include "hostfixture.h"
#include "tv/kex.h"

namespace {

using tvplat::dcl::Attribute;
using tvplat::dcl::Error;
using tvplat::dcl::File;

TEST(DclReader, ReadsDefinitionsTilesAndAttributes)
{
    File file;
    Error error;
    const char* text = "// a comment\n"
                       "@include \"more.dcl\"\n"
                       "pick : dialog {\n"
                       "  label = \"Pick \\\"one\\\"\"; /* inline */ width = 12.5;\n"
                       "  : list_box { key = \"items\"; multiple_select = true; alignment = centered; }\n"
                       "  ok_cancel;\n"
                       "  : spacer;\n"
                       "}\n";
    ASSERT_TRUE(tvplat::dcl::parse(text, "pick.dcl", &file, &error)) << error.line << ": " << error.message;
    EXPECT_EQ(file.includes, std::vector<std::string>{"more.dcl"});
    ASSERT_EQ(file.definitions.size(), 1u);
    const auto& dialog = file.definitions[0];
    EXPECT_EQ(dialog.name, "pick");
    EXPECT_EQ(dialog.tile.prototype, "dialog");
    EXPECT_EQ(dialog.tile.line, 3);
    ASSERT_NE(dialog.tile.attribute("label"), nullptr);
    EXPECT_EQ(dialog.tile.attribute("label")->value, "Pick \"one\"");
    EXPECT_EQ(dialog.tile.attribute("width")->kind, Attribute::Number);
    // The children show three ways to write a tile: a type with a body, a bare name without a
    // colon, and a type closed by a semicolon in place of a body.
    ASSERT_EQ(dialog.tile.children.size(), 3u);
    const auto& list = dialog.tile.children[0];
    EXPECT_EQ(list.prototype, "list_box");
    EXPECT_EQ(list.line, 5);
    EXPECT_EQ(list.attribute("multiple_select")->kind, Attribute::Boolean);
    EXPECT_EQ(list.attribute("alignment")->kind, Attribute::Word);
    EXPECT_EQ(dialog.tile.children[1].prototype, "ok_cancel");
    EXPECT_TRUE(dialog.tile.children[2].children.empty());
}

TEST(DclReader, ErrorsNameTheirLine)
{
    struct Case {
        const char* text;
        int line;
        const char* message;
    } cases[] = {
        {"a : dialog {\n  label = \"x\"\n}", 3, "expected \";\" after the value"},
        {"a : dialog {\n  label = \"unclosed;\n}", 2, "a text is not closed on its line"},
        {"a dialog { }", 1, "expected \":\""},
        {"a : dialog {\n : row {\n", 3, "found the end of the file"},
        {"a : dialog { width = 1.2.3; }", 1, "is not a number"},
        {"a : dialog { key = \"k\"; key = \"l\"; }", 1, "given twice"},
        {"/* open\n\ncomment", 1, "a comment is not closed"},
        {"a : dialog { # }", 1, "unexpected \"#\""},
        {"@import \"x\"", 1, "expected \"include\""},
        {"a : dialog { : = 1; }", 1, "expected a tile type"},
    };
    for (const Case& c : cases) {
        File file;
        Error error;
        EXPECT_FALSE(tvplat::dcl::parse(c.text, "t.dcl", &file, &error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_NE(error.message.find(c.message), std::string::npos) << c.text << " -> " << error.message;
    }
}

TEST(DclReader, DeepNestingIsRefused)
{
    // One brace from the dialog and 100 from the rows make 101, and the second loop closes as
    // many. The text is balanced, which leaves its depth as the thing to refuse.
    std::string text = "a : dialog {";
    for (int i = 0; i < 100; ++i)
        text += ": row {";
    for (int i = 0; i < 101; ++i)
        text += "}";
    File file;
    Error error;
    EXPECT_FALSE(tvplat::dcl::parse(text, "deep.dcl", &file, &error));
    EXPECT_NE(error.message.find("nested too deeply"), std::string::npos);
}

class DialogFileTest : public HostTest {};

TEST_F(DialogFileTest, LoadsWithBaseDefinitionsAndIncludes)
{
    write("dialogs/rows.dcl", "my_row : row { : button { key = \"b\"; } }\n");
    // my_row is defined in the included file, and ok_cancel_help_errtile in neither of the two, so
    // the load passes only if the include and the base definitions are both searched.
    std::string main = write("dialogs/main.dcl",
                             "@include \"rows.dcl\"\n"
                             "d : dialog { my_row; ok_cancel_help_errtile; }\n");
    int handle = 0;
    ASSERT_EQ(kex_load_dialog(main.c_str(), &handle), TV_NORMAL) << transcript;
    EXPECT_GT(handle, 0);
    int second = 0;
    // Loading the same file again gives a handle of its own. The first is then unloaded twice and
    // the second attempt must fail: a handle is good for one unload.
    ASSERT_EQ(kex_load_dialog(main.c_str(), &second), TV_NORMAL);
    EXPECT_NE(second, handle);
    EXPECT_EQ(kex_unload_dialog(handle), TV_NORMAL);
    EXPECT_EQ(kex_unload_dialog(handle), TV_ERROR);
}

TEST_F(DialogFileTest, RefusesWhatItCannotUse)
{
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"d : dialog { : no_such_tile { } }", "line 1: no tile or definition is called no_such_tile"},
        {"d : dialog {\n : row { : dialog { } }\n}", "line 2: a dialog cannot be a tile of another"},
        {"button : dialog { }", "button is a tile of the dialog system"},
        {"@include \"absent.dcl\"\nd : dialog { }", "includes absent.dcl, which can't be found"},
        {"@include \"self.dcl\"\nd : dialog { }", "within itself"},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same self.dcl, which is what makes the last one include itself.
        std::string path = write("self.dcl", c.text);
        // Emptied for each case so that a message from an earlier one can't satisfy the search
        // below.
        transcript.clear();
        // Starts at 0, so the -1 checked below must have been written by the failed load.
        int handle = 0;
        EXPECT_EQ(kex_load_dialog(path.c_str(), &handle), TV_ERROR) << c.text;
        EXPECT_EQ(handle, -1);
        EXPECT_NE(transcript.find(c.message), std::string::npos) << c.text << " -> " << transcript;
    }
    int handle = 0;
    transcript.clear();
    EXPECT_EQ(kex_load_dialog("nowhere.dcl", &handle), TV_ERROR);
    EXPECT_NE(transcript.find("can't find the dialog file nowhere.dcl"), std::string::npos);
    // The explicit length of 14 keeps the NUL and the brace after it; built from the literal
    // alone, the string would end after 12 characters.
    std::string binary = write("binary.dcl", std::string("d : dialog {\0}", 14));
    EXPECT_EQ(kex_load_dialog(binary.c_str(), &handle), TV_ERROR);
}

// Ten includes of the next file on each of eight levels: a diamond of
// 10^8 paths to the last file, read once. The deepest file's definitions
// reach the dialog of the first.
TEST_F(DialogFileTest, IncludeDiamondsReadEachFileOnce)
{
    constexpr int levels = 8;
    write("dialogs/level" + std::to_string(levels) + ".dcl", "deep_row : row { : button { key = \"b\"; } }\n");
    for (int level = levels - 1; level >= 0; --level) {
        std::string text;
        for (int k = 0; k < 10; ++k)
            text += "@include \"level" + std::to_string(level + 1) + ".dcl\"\n";
        if (level == 0)
            text += "d : dialog { deep_row; ok_cancel; }\n";
        write("dialogs/level" + std::to_string(level) + ".dcl", text);
    }
    int handle = 0;
    ASSERT_EQ(kex_load_dialog((root / "dialogs" / "level0.dcl").c_str(), &handle), TV_NORMAL) << transcript;
    EXPECT_EQ(kex_unload_dialog(handle), TV_NORMAL);
    // One level more than a load follows is refused, and says so.
    write("dialogs/level8.dcl", "@include \"level9.dcl\"\n");
    // level9 lies nine includes below level0. The message names level8, whose include goes too
    // far, and not the file that was loaded.
    write("dialogs/level9.dcl", "deep_row : row { }\n");
    transcript.clear();
    EXPECT_EQ(kex_load_dialog((root / "dialogs" / "level0.dcl").c_str(), &handle), TV_ERROR);
    EXPECT_NE(transcript.find("level8.dcl includes files nested deeper than 8"), std::string::npos) << transcript;
    // Overwriting level0 takes the chain of levels out of play; now two files include each other.
    // The message names other.dcl, whose include closes the ring.
    write("dialogs/level0.dcl", "@include \"other.dcl\"\n");
    write("dialogs/other.dcl", "@include \"level0.dcl\"\n");
    transcript.clear();
    EXPECT_EQ(kex_load_dialog((root / "dialogs" / "level0.dcl").c_str(), &handle), TV_ERROR);
    EXPECT_NE(transcript.find("other.dcl includes level0.dcl within itself"), std::string::npos) << transcript;
}

TEST_F(DialogFileTest, ModuleDialogFileLoads)
{
    // Loads the dialog file from the source tree, not one written here, so an edit to render.dcl
    // that the loader refuses fails this test.
    std::string path = std::string(TAVREL_SOURCE_DIR) + "/resources/render.dcl";
    int handle = 0;
    EXPECT_EQ(kex_load_dialog(path.c_str(), &handle), TV_NORMAL) << transcript;
}

}  // namespace
