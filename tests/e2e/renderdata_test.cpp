// The drawing's preparation and RPREF as a user meets them in tvrl: small
// fixture drawings per case, the messages, the answers and what the
// drawing holds afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install.h"

namespace {

// A drawing text with the given header variables, tables, blocks and
// entities (each a list of the drawing file's lines).
std::string drawing(const std::string& header, const std::string& tables, const std::string& blocks,
                    const std::string& entities)
{
    // The four fragments go in just before the closing parenthesis of their sections, so a
    // fragment must be balanced and bring its own leading newline. The frame supplies layer "0",
    // which CLAYER names, and takes the handles 10 and 1; the fixtures below give their own
    // records other handles.
    return "(tvdrawing 1\n (header\n  (CLAYER . \"0\")" + header +
           ")\n (tables\n  (LAYER\n   ((5 . \"10\") (2 . \"0\") (62 . 7) (70 . 0)))" + tables + ")\n (blocks" + blocks +
           ")\n (entities" + entities + ")\n (objects\n  (named . \"1\")\n  (dictionary (5 . \"1\"))))\n";
}

// This record takes handle 13, clear of the handles from 20 upwards in the camera fixture. The
// test of a drawing that has no text style leaves it out.
const std::string standardStyle =
    "\n  (STYLE\n   ((5 . \"13\") (2 . \"STANDARD\") (3 . \"txt\") (40 . 0.0) (41 . 1.0) (50 . 0.0) (70 . 0)))";

// These texts must match the program's messages letter for letter, as the tests search the output
// for them. A count of madeFirst also tells how many documents had their settings made during a
// run.
const char* preparing = "Preparing the drawing for Render.";
const char* madeFirst = "The drawing has no render settings yet; they are made with their defaults.";
const char* madeLast = "The render settings of the drawing are made.";

TEST(Preparation, RunsOncePerDrawingAndSaysSo)
{
    // Three calls share one session, two of a command and one of an entry point, so a count of one
    // shows that the later calls find the drawing already prepared, whichever way they come in.
    Install install;
    RunResult r = install.run({}, {"(c:renderupdate \"off\")", "(c:renderupdate \"off\")", "(apiEntryPoint 18)"});
    EXPECT_EQ(r.count(preparing), 1) << r.out;
    EXPECT_FALSE(r.has("is not available")) << r.out;
    ASSERT_NE(r.at(madeFirst), std::string::npos);
    EXPECT_LT(r.at(madeFirst), r.at(madeLast));
    EXPECT_EQ(r.value(0), "1");
    // The command answers 1 for success, while the entry point answers an error number, where 0
    // means no error. value(n) is the answer to the line at index n, counted from 0.
    EXPECT_EQ(r.value(2), "0");
}

// Render data of an older version (6) are not current: the next function
// says so and runs the preparation in a bracket of its own before its own
// work; the preparation brings the data up to date, so once only.
TEST(Preparation, OlderVersionIsPreparedBeforeTheNextFunction)
{
    Install install;
    std::string saved = (install.work() / "current.tvds").string();
    // The program writes the starting file itself, so it is a fully prepared, current drawing. The
    // number changed below is then its one difference from a drawing that needs no preparation.
    ASSERT_EQ(install.run({"--save", saved}, {"(c:renderupdate \"off\")"}).status, 0);
    std::string text = Install::read(saved);
    // The string "Pref" at the end picks out this record, since the option records begin with the
    // same application name but go on with other titles. The search depends on the exact spacing
    // of the saved file; if that or the number 7 changes, the assertion below stops the test and
    // prints the file.
    const std::string current = "(\"LMV_RENDER\" (1002 . \"{\") (1070 . 7) (1000 . \"Pref\")";
    std::size_t at = text.find(current);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, current.size(), "(\"LMV_RENDER\" (1002 . \"{\") (1070 . 6) (1000 . \"Pref\")");
    std::string older = install.writeWork("older.tvds", text);

    // Both traces are needed: one prints the lines for the document brackets, the other the lines
    // for returned values, and the searches below order these against the message in the output of
    // the first call.
    RunResult r = install.run({"--trace", "bracket", "--trace", "return", older},
                              {"(c:renderupdate \"off\")", "(c:renderupdate \"off\")"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string first = r.line(0);
    const std::size_t said = first.find(preparing);
    ASSERT_NE(said, std::string::npos) << first;
    const std::string begins = "[host] document bracket begins";
    const std::string ends = "[host] document bracket ends";
    // Nothing of the function before the message; then the preparation's
    // bracket, then the function's own, which returns T.
    EXPECT_EQ(first.rfind(begins, said), std::string::npos) << first;
    // Each search starts where the one before it ended up, so the chain proves the order as well
    // as the presence of the four steps. If one is missing its position is npos, and a search
    // started from there finds nothing either, so the first failed assertion names the missing
    // step.
    std::size_t prepBegin = first.find(begins, said);
    std::size_t prepEnd = first.find(ends, prepBegin);
    std::size_t ownBegin = first.find(begins, prepEnd);
    std::size_t returned = first.find("[host] return 1", ownBegin);
    ASSERT_NE(prepBegin, std::string::npos) << first;
    ASSERT_NE(prepEnd, std::string::npos) << first;
    ASSERT_NE(ownBegin, std::string::npos) << first;
    EXPECT_NE(returned, std::string::npos) << first;
    // The first return after the preparation's bracket opens must be the same one that was found
    // after the function's own bracket opened. A value returned by the preparation would stand
    // earlier in the text and make the two positions differ.
    EXPECT_EQ(first.find("[host] return", prepBegin), returned) << "the preparation returns no value\n" << first;
    // The second call finds the version number brought up to date by the first, so the message
    // does not come again.
    EXPECT_EQ(r.count(preparing), 1) << r.out;
    EXPECT_EQ(r.value(1), "1");
}

TEST(Preparation, SwitchesHandlesOn)
{
    Install install;
    // The header turns handles off, though the records in the fixture carry some. The style is
    // there so that the preparation has a font to work with and does not stop for want of one.
    std::string path = install.writeWork("nohandles.tvds", drawing("\n  (HANDLES . 0)", standardStyle, "", ""));
    RunResult r = install.run({path}, {"(apiEntryPoint 18)", "(getvar \"HANDLES\")"});
    std::size_t on = r.at("Switching on handles");
    ASSERT_NE(on, std::string::npos) << r.out;
    // The search starts at the handles message, so a "Done." printed earlier for some other step
    // cannot satisfy it.
    EXPECT_NE(r.out.find("Done.", on), std::string::npos);
    EXPECT_EQ(r.value(1), "1");
    // This session is given no drawing file, and the preparation of the drawing it starts with has
    // no handles to switch on.
    RunResult again = install.run({}, {"(apiEntryPoint 18)"});
    EXPECT_FALSE(again.has("Switching on handles"));
}

// An older product's CAMERA insert becomes a named view; a camera that
// looks at itself is told and looks one unit down; the user's own
// TEMPVIEW is kept as it was, and CLAPPER inserts go.
TEST(Preparation, CamerasBecomeViewsAndClappersGo)
{
    Install install;
    // The inserts below refer to these two definitions by name, so both blocks have to be in the
    // drawing for the entities to make sense.
    const std::string blocks = "\n  (block ((5 . \"20\") (2 . \"CAMERA\") (10 0.0 0.0 0.0) (70 . 2)))"
                               "\n  (block ((5 . \"21\") (2 . \"CLAPPER\") (10 0.0 0.0 0.0) (70 . 0)))";
    // The value goes into group 1 and the tag into group 2. Numbers are passed as text too, such
    // as "35.0" for the lens, so the conversion has to read them out of strings.
    auto attrib = [](const char* handle, const char* tag, const char* value) {
        return std::string("\n    ((0 . \"ATTRIB\") (5 . \"") + handle +
               "\") (8 . \"0\") (10 0.0 0.0 0.0) (40 . 0.2) (1 . \"" + value + "\") (2 . \"" + tag + "\") (70 . 0))";
    };
    // The older product's camera: name, a word, the target x, y, z (here
    // its own position), the lens.
    std::string entities = "\n  ((0 . \"INSERT\") (5 . \"30\") (8 . \"0\") (66 . 1) (2 . \"CAMERA\") (10 4.0 5.0 6.0)"
                           "\n   (sub" +
                           attrib("31", "NAME", "cam1") + attrib("32", "TYPE", "x") + attrib("33", "TX", "4.0") +
                           attrib("34", "TY", "5.0") + attrib("35", "TZ", "6.0") + attrib("36", "LENS", "35.0") +
                           "\n    ((0 . \"SEQEND\") (5 . \"37\") (8 . \"0\"))))" +
                           "\n  ((0 . \"INSERT\") (5 . \"40\") (8 . \"0\") (2 . \"CLAPPER\") (10 1.0 1.0 0.0))";
    // The target (7, 7, 0) in group 12 differs from the camera's position and target, so a
    // TEMPVIEW overwritten during the conversion would show in the comparison below.
    const std::string views =
        "\n  (VIEW\n   ((5 . \"50\") (2 . \"TEMPVIEW\") (10 0.0 0.0 0.0) (11 0.0 0.0 1.0) (12 7.0 7.0 0.0) (40 . 3.0)"
        " (41 . 4.0) (42 . 50.0) (43 . 0.0) (44 . 0.0) (50 . 0.0) (70 . 0) (71 . 0)))";
    std::string path = install.writeWork("camera.tvds", drawing("", standardStyle + views, blocks, entities));
    // The first line reads the user's view before anything has prepared the drawing and the third
    // reads it after, so answers 0 and 2 can be compared. Moving the entry point call to the front
    // would make that comparison meaningless.
    RunResult r = install.run({path},
                              {"(cdr (assoc 12 (tblsearch \"VIEW\" \"TEMPVIEW\")))",
                               "(apiEntryPoint 18)",
                               "(cdr (assoc 12 (tblsearch \"VIEW\" \"TEMPVIEW\")))",
                               "(cdr (assoc 42 (tblsearch \"VIEW\" \"CAM1\")))",
                               "(cdr (assoc 12 (tblsearch \"VIEW\" \"CAM1\")))",
                               "(ssget \"_X\" '((2 . \"CAMERA,CLAPPER\")))",
                               "(tblsearch \"VIEW\" \"TEMPVIEW1\")"});
    EXPECT_NE(r.line(1).find("Converting the drawing's cameras into views."), std::string::npos) << r.out;
    EXPECT_NE(r.line(1).find("The camera CAM1 looks at itself"), std::string::npos) << r.out;
    EXPECT_EQ(r.value(2), r.value(0)) << "the user's TEMPVIEW is kept";
    EXPECT_EQ(r.value(3), "35.0") << r.out;
    // The camera's target one unit below its position.
    EXPECT_EQ(r.value(4), "(4.0 5.0 5.0)") << r.out;
    // The comma in the filter separates two patterns, so one selection looks for inserts of either
    // block, and ssget answers nil when it finds none.
    EXPECT_EQ(r.value(5), "nil") << "camera and clapper inserts erased";
    EXPECT_EQ(r.value(6), "nil") << "the temporary view is gone";
}

// The text style UMBRIX takes its font by the code page's class: a big
// font with "txt" when both are there, else simplex, else txt.
TEST(Preparation, FontRulesByCodePageClass)
{
    // The expected font is compared with group 3 of the style record and bigFont with group 4. The
    // two lists name the files added to and removed from the installation before the run.
    struct Case {
        const char* codePage;
        std::vector<const char*> extraFonts;
        std::vector<const char*> removed;
        const char* font;
        const char* bigFont;  // null: none
    };
    // The fourth case has a big font, but one that the second case pairs with another code page,
    // so it does not count. The fifth has the right big font but lacks "txt", so the pair is
    // incomplete and simplex is taken. The sixth shows that a big font is ignored under ANSI_1252,
    // and the last falls back to txt because simplex is gone.
    const Case cases[] = {
        {"ANSI_932", {"bigfont.shx"}, {}, "txt", "bigfont"},
        {"ANSI_936", {"chineset.shx"}, {}, "txt", "chineset"},
        {"ANSI_949", {"whgtxt.shx"}, {}, "txt", "whgtxt"},
        {"ANSI_932", {"chineset.shx"}, {}, "simplex", nullptr},
        {"ANSI_932", {"bigfont.shx"}, {"txt.shx"}, "simplex", nullptr},
        {"ANSI_1252", {"bigfont.shx"}, {}, "simplex", nullptr},
        {"ANSI_1252", {}, {"simplex.shx"}, "txt", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codePage) + " -> " + c.font);
        Install install;
        // The font is read before the removals, because the fifth case deletes txt.shx itself. Its
        // contents serve for the added files, so the test needs no real big font.
        std::string txt = Install::read(install.bin() / "txt.shx");
        for (const char* f : c.extraFonts)
            install.write(f, txt);
        for (const char* f : c.removed)
            install.remove(f);
        RunResult r = install.run({"--syscodepage", c.codePage},
                                  {"(apiEntryPoint 18)",
                                   "(cdr (assoc 3 (tblsearch \"STYLE\" \"UMBRIX\")))",
                                   "(cdr (assoc 4 (tblsearch \"STYLE\" \"UMBRIX\")))"});
        // The program prints strings with their quotation marks, so the expected names are wrapped
        // in them. A missing group 4 makes assoc answer nil, which cdr passes on.
        EXPECT_EQ(r.value(1), std::string("\"") + c.font + "\"") << r.out;
        EXPECT_EQ(r.value(2), c.bigFont != nullptr ? std::string("\"") + c.bigFont + "\"" : "nil");
    }
}

TEST(Preparation, WithoutAnyStyleOrFontTheDrawingIsLeftAlone)
{
    Install install;
    install.remove("txt.shx");
    install.remove("simplex.shx");
    // Neither source of a font is left: the two font files are removed above, and the drawing has
    // no STYLE table.
    std::string path = install.writeWork("nostyle.tvds", drawing("", "", "", ""));
    RunResult r = install.run({path},
                              {"(apiEntryPoint 18)",
                               "(tblsearch \"BLOCK\" \"LMV_RENDER\")",
                               "(ssget \"_X\" '((2 . \"LMV_RENDER\")))",
                               "(tblsearch \"STYLE\" \"UMBRIX\")"});
    EXPECT_NE(r.line(0).find("The drawing has no text style to take a font from."), std::string::npos) << r.out;
    // The three lookups cover the block, its inserts and the text style, so a preparation that
    // gave up halfway and left some of them behind would be caught.
    EXPECT_EQ(r.value(1), "nil");
    EXPECT_EQ(r.value(2), "nil");
    EXPECT_EQ(r.value(3), "nil");
}

// RPREF's argument form: each line's message, answer, and the record's
// field afterwards.
TEST(Rpref, ArgumentForms)
{
    struct Case {
        const char* line;
        const char* answer;
        const char* message;  // null: none
    };
    // The lines run in this order in one session, and what the accepted ones change adds up in the
    // records listed afterwards. SUBSAMPLE 9 and 0 are refused and 3 is taken, so Pref ends with
    // 3. An accepted line that is added or moved can therefore change the expected lists.
    const Case cases[] = {
        {"(c:rpref \"nosuch\" \"x\")", "nil", "RPREF does not know the word NOSUCH."},
        {"(c:rpref \"STYPE\")", "nil", "RPREF needs a value after its first word."},
        {"(c:rpref \"STYPE\" \"QUICK\")", "nil", "not QUICK."},
        {"(c:rpref \"STYPE\" \"ZOREN\")", "nil", "not ZOREN."},
        {"(c:rpref \"stype\" \"lray\")", "1", nullptr},
        {"(c:rpref \"DEST\" \"NOWHERE\")", "nil", "not NOWHERE."},
        // The file driver is in its slot: renders may go to a file.
        {"(c:rpref \"DEST\" \"FILE\")", "1", nullptr},
        {"(c:rpref \"TOGGLE\" \"BLINK\" \"ON\")", "nil", "does not know the toggle BLINK."},
        {"(c:rpref \"TOGGLE\" \"SHADOW\")", "nil", "needs ON or OFF after the toggle."},
        {"(c:rpref \"TOGGLE\" \"SHADOW\" \"MAYBE\")", "nil", "RPREF TOGGLE takes ON or OFF."},
        {"(c:rpref \"TOGGLE\" \"SHADOW\" \"on\")", "1", nullptr},
        {"(c:rpref \"TOGGLE\" \"RMAN\" \"ON\")", "1", nullptr},
        {"(c:rpref \"SELECT\" \"SOME\")", "nil", "not SOME."},
        {"(c:rpref \"SELECT\" \"ASK\")", "1", nullptr},
        {"(c:rpref \"TVMAP\" \"X\")", "1", nullptr},
        {"(c:rpref \"ICON\" 0.0)", "nil", "The value must be greater than zero."},
        {"(c:rpref \"ICON\" 2.0)", "1", nullptr},
        {"(c:rpref \"SMOOTH\" 30.0)", "1", nullptr},
        {"(c:rpref \"SUBSAMPLE\" 9)", "nil", "must lie in [1, 8]"},
        {"(c:rpref \"SUBSAMPLE\" 0)", "nil", "must lie in [1, 8]"},
        {"(c:rpref \"SUBSAMPLE\" 3)", "1", nullptr},
        {"(c:rpref \"ROPT\" \"OTHER\" 1)", "nil", "not OTHER."},
        {"(c:rpref \"ROPT\" \"LRENDER\")", "nil", nullptr},
        {"(c:rpref \"ROPT\" \"3PARTY\" 1)", "nil", nullptr},
        {"(c:rpref \"ROPT\" \"LSCAN\" 9)", "1", nullptr},
        {"(c:rpref \"ROPT\" \"LRENDER\" 1 1 0)", "1", nullptr},
        {"(c:rpref \"ROPT\" \"QUICK\" 1)", "1", nullptr},
        {"(c:rpref \"ROPT\" \"LRAY\" nil nil 2.5)", "1", nullptr},
        {"(c:rpref \"ROPT\" \"LRAY\" 2 0 2.0 4.0 0 1 4)", "nil", "must lie in [0, 3]"},
        {"(c:rpref \"ROPT\" \"LSCAN\" 2 0 2.0 4.0 0 1 0 1.5)", "nil", "must lie in [0, 1]"},
        {"(c:rpref \"LIST\" \"NONE\")", "nil", "not NONE."},
    };
    std::vector<std::string> lines;
    for (const Case& c : cases)
        lines.push_back(c.line);
    // These six lines follow the cases, so their answers have the indices n to n + 5 below. The
    // lists have to come last to show the sum of the changes.
    lines.push_back("(c:rpref \"LIST\" \"GLOBAL\")");
    lines.push_back("(c:rpref \"LIST\" \"LSCAN\")");
    lines.push_back("(c:rpref \"LIST\" \"LRAY\")");
    lines.push_back("(c:rpref \"LIST\" \"LRENDER\")");
    // The entry point itself answers an error number, so the list it produces is fetched with a
    // separate call straight after it.
    lines.push_back("(apiEntryPoint 7 \"LIST\" \"LRENDER\")");
    lines.push_back("(api-result)");
    Install install;
    RunResult r = install.run({}, lines);
    // The cases were put into the session first, so case i is also line i.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.line);
        int n = static_cast<int>(i);
        EXPECT_EQ(r.value(n), c.answer) << r.line(n);
        if (c.message != nullptr) {
            EXPECT_NE(r.line(n).find(c.message), std::string::npos) << r.line(n);
        }
    }
    // The refused option lines are tested here too. The LRAY line with mode 4 also carried 2.0 as
    // its third value, yet the record still shows 2.5; the LSCAN line with 1.5 began with 2, yet
    // the record still shows 5. One bad value refuses the whole line.
    int n = static_cast<int>(std::size(cases));
    // Pref: renderer 60, destination file (40), SELECT ASK (20), icon scale 2.0, SHADOW on, the
    // smoothing angle 30, sub-sampling 3.
    EXPECT_EQ(r.value(n),
              "((1001 . \"LMV_RENDER\") (1002 . \"{\") (1070 . 7) (1000 . \"Pref\") (1070 . 60) (1070 . 40) (1070 . 1) "
              "(1070 . 0) (1000 . \"\") (1070 . 20) (1070 . 1) (1070 . 10) (1040 . 2.0) (1070 . 1) (1040 . 0.7) "
              "(1040 . 1.0) (1040 . 0.0) (1040 . 10.0) (1010 -1.0 -1.0 -1.0) (1040 . 0.3) (1070 . 49) (1070 . 1) "
              "(1070 . 0) (1010 1.0 1.0 1.0) (1040 . 30.0) (1070 . 3) (1070 . 0) (1000 . \"WCS\") (1040 . 0.0) "
              "(1070 . 0) (1040 . 10.0) (1002 . \"}\"))");
    // Scanl Opt: anti-aliasing 9 stored as 5; field 6 set to 0.
    EXPECT_EQ(r.value(n + 1),
              "((1001 . \"LMV_RENDER\") (1002 . \"{\") (1070 . 1) (1000 . \"Scanl Opt\") (1070 . 5) (1070 . 0) "
              "(1070 . 2) (1040 . 2.0) (1040 . 4.0) (1070 . 0) (1070 . 1) (1070 . 0) (1040 . 0.03) (1002 . \"}\"))");
    // Raytr Opt: only minbias changed; the refused adaptive mode 4 left
    // the record as it was.
    EXPECT_EQ(r.value(n + 2),
              "((1001 . \"LMV_RENDER\") (1002 . \"{\") (1070 . 2) (1000 . \"Raytr Opt\") (1070 . 2) (1070 . 0) "
              "(1070 . 2) (1040 . 2.5) (1040 . 4.0) (1070 . 0) (1070 . 1) (1070 . 1) (1040 . 0.03) (1070 . 3) "
              "(1040 . 0.03) (1002 . \"}\"))");
    // Full Opt: quality 1, discard_bf 1, neg_normal 0 in fields 10 to 12.
    EXPECT_EQ(r.value(n + 3),
              "((1001 . \"LMV_RENDER\") (1002 . \"{\") (1070 . 0) (1000 . \"Full Opt\") (1070 . 0) (1070 . 1) "
              "(1070 . 1) (1070 . 1) (1070 . 0) (1070 . 1) (1070 . 1) (1070 . 0) (1070 . 1) (1040 . 0.0001) "
              "(1040 . 0.0001) (1002 . \"}\"))");
    EXPECT_EQ(r.value(n + 4), "0") << "LIST through the API answers no error";
    EXPECT_EQ(r.value(n + 5), r.value(n + 3)) << "the API result slot holds the list";
}

// Prepared, changed by RPREF, saved and opened again: nothing is made
// again, the records and settings are the same, and a second save is the
// same file byte for byte.
TEST(Rpref, RoundTripThroughTheDrawingFile)
{
    Install install;
    std::string first = (install.work() / "first.tvds").string();
    std::string second = (install.work() / "second.tvds").string();
    // The changes come before the save so that the file differs from one with default settings.
    // The nil in the LSCAN line skips a field, and the two lists are answers 3 and 4.
    RunResult a = install.run({"--save", first},
                              {"(c:rpref \"STYPE\" \"LSCAN\")",
                               "(c:rpref \"ROPT\" \"LSCAN\" 4 nil 3)",
                               "(c:rpref \"SUBSAMPLE\" 2)",
                               "(c:rpref \"LIST\" \"GLOBAL\")",
                               "(c:rpref \"LIST\" \"LSCAN\")"});
    ASSERT_EQ(a.status, 0) << a.out << a.err;
    // The path after --save is where the result goes; the last argument is the drawing to open.
    // Nothing is changed in this session, which is what allows the two files to be equal.
    RunResult b = install.run({"--save", second, first},
                              {"(c:rpref \"LIST\" \"GLOBAL\")",
                               "(c:rpref \"LIST\" \"LSCAN\")",
                               "(sslength (ssget \"_X\" '((2 . \"LMV_RENDER\"))))"});
    ASSERT_EQ(b.status, 0) << b.out << b.err;
    EXPECT_FALSE(b.has(madeFirst)) << b.out;
    EXPECT_EQ(b.value(0), a.value(3));
    EXPECT_EQ(b.value(1), a.value(4));
    // The number of LMV_RENDER inserts must stay at eight; a second preparation that added its own
    // would raise it.
    EXPECT_EQ(b.value(2), "8");
    EXPECT_EQ(Install::read(second), Install::read(first));
}

TEST(Rpref, EachDocumentKeepsItsOwnPreferences)
{
    Install install;
    // Index 25, counted from 0, is the sub-sampling field of the Pref record. Both documents are
    // read after both have been set, so a value shared between them would show 6 twice.
    RunResult r = install.run({},
                              {"(c:rpref \"SUBSAMPLE\" 4)",
                               "(new-document)",
                               "(c:rpref \"SUBSAMPLE\" 6)",
                               "(switch-document 1)",
                               "(nth 25 (c:rpref \"LIST\" \"GLOBAL\"))",
                               "(switch-document 2)",
                               "(nth 25 (c:rpref \"LIST\" \"GLOBAL\"))"});
    EXPECT_EQ(r.value(4), "(1070 . 4)") << r.out;
    EXPECT_EQ(r.value(6), "(1070 . 6)") << r.out;
    // The new document has no settings of its own at first, so its first RPREF call prepares it,
    // which makes two preparations in the session.
    EXPECT_EQ(r.count(madeFirst), 2);
}

}  // namespace
