// SCENE as a user meets it in tvrl: one table of argument lists with the
// answer and the message of each, on a drawing with a model-space view, a
// paper-space view and two lights; then the scene records the drawing
// holds afterwards.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "install.h"

namespace {

// The name goes into the LMV_RENDER extended data as the 1000 string, and the handle into group 5.
// Both matter to the tests: commands refer to a light by name, while the scene records they check
// refer to it by handle. The nested 1002 braces have to balance, so a value added here belongs
// inside the pair it extends.
std::string light(const char* handle, const char* name)
{
    // The text opens with its own newline and indentation, so sceneDrawing() can join several
    // lights without separators.
    return std::string("\n  ((0 . \"INSERT\") (5 . \"") + handle +
           "\") (8 . \"0\") (2 . \"DIRECT\") (10 0.0 0.0 5.0)"
           "\n   (-3 (\"LMV_RENDER\" (1002 . \"{\") (1070 . 0) (1000 . \"" +
           name +
           "\") (1011 0.0 0.0 0.0) (1041 . 1.0) (1010 1.0 1.0 1.0) (1002 . \"{\") (1070 . 672) (1070 . 128)"
           " (1040 . 22.5) (1040 . 0.5) (1040 . 3.0) (1002 . \"}\") (1002 . \"}\"))))";
}

// An older product's OVERHEAD light: its name and target as attributes.
std::string olderLight()
{
    // In an ATTRIB, group 2 is the tag and group 1 the value, so the arguments come in the
    // opposite order to the groups they fill.
    auto attrib = [](const char* handle, const char* tag, const char* value) {
        return std::string("\n    ((0 . \"ATTRIB\") (5 . \"") + handle +
               "\") (8 . \"0\") (10 0.0 0.0 0.0) (40 . 0.2) (1 . \"" + value + "\") (2 . \"" + tag + "\") (70 . 0))";
    };
    // Group 66 set to 1 says that attributes follow the insert, and SEQEND closes them. Handles 50
    // to 56 are used by nothing else in sceneDrawing(). The name is given in lower case as "bulb";
    // the round trip later finds it as BULB.
    return "\n  ((0 . \"INSERT\") (5 . \"50\") (8 . \"0\") (66 . 1) (2 . \"OVERHEAD\") (10 1.0 2.0 3.0)"
           "\n   (sub" +
           attrib("51", "NAME", "bulb") + attrib("52", "X", "") + attrib("53", "TX", "0") + attrib("54", "TY", "0") +
           attrib("55", "TZ", "0") + "\n    ((0 . \"SEQEND\") (5 . \"56\") (8 . \"0\"))))";
}

// Builds the whole drawing as text. The flag adds the OVERHEAD block and the insert that refers to
// it together, so that neither stands without the other.
std::string sceneDrawing(bool withOlderLight = false)
{
    // Both views share these groups and the fragment is left without its closing parenthesis,
    // because each view still adds its own 70 and 71. FRONT and PAPER therefore differ just in
    // handle, name and the 70 flag, where 1 marks a paper-space view. That flag alone must make
    // PAPER unusable for a scene.
    const char* view = " (10 0.0 0.0 0.0) (11 0.0 -1.0 0.0) (12 0.0 0.0 0.0) (40 . 3.0) (41 . 4.0) (42 . 50.0)"
                       " (43 . 0.0) (44 . 0.0) (50 . 0.0)";
    return std::string("(tvdrawing 1\n (header\n  (CLAYER . \"0\"))\n (tables\n  (LAYER\n   ((5 . \"10\") (2 . \"0\")"
                       " (62 . 7) (70 . 0)))\n  (STYLE\n   ((5 . \"13\") (2 . \"STANDARD\") (3 . \"txt\") (40 . 0.0)"
                       " (41 . 1.0) (50 . 0.0) (70 . 0)))\n  (VIEW\n   ((5 . \"15\") (2 . \"FRONT\")") +
           view + " (70 . 0) (71 . 0))\n   ((5 . \"16\") (2 . \"PAPER\")" + view +
           " (70 . 1) (71 . 0)))\n  (APPID\n   ((5 . \"14\") (2 . \"LMV_RENDER\"))))"
           "\n (blocks\n  (block ((5 . \"20\") (2 . \"DIRECT\") (10 0.0 0.0 0.0) (70 . 0)))" +
           (withOlderLight ? "\n  (block ((5 . \"21\") (2 . \"OVERHEAD\") (10 0.0 0.0 0.0) (70 . 2)))" : "") +
           ")\n (entities" + light("40", "SUN") + light("41", "LAMP") + (withOlderLight ? olderLight() : "") +
           ")\n (objects\n  (named . \"1\")\n  (dictionary (5 . \"1\"))))\n";
}

TEST(SceneCommand, ArgumentForms)
{
    // An empty answer means that the value isn't compared, as for (c:scene) without arguments. A
    // null message still checks something: the output must not contain "Bad argument".
    struct Case {
        const char* line;
        const char* answer;
        const char* message;  // null: none
    };
    // The rows run in order in one session, so each one sees the scenes left by those before it.
    // EVE can be made after several refusals because none of them left a scene behind. Renaming it
    // to NIGHT carries the current scene along, so "S" then answers NIGHT. A nil view in "M" keeps
    // what is set: DUSK still lists FRONT and LAMP afterwards. A row inserted or moved can change
    // the answers of later rows and the records checked at the end.
    const Case cases[] = {
        {"(c:scene \"N\" \"DUSK\")", "1", nullptr},
        {"(c:scene \"L\" \"DUSK\")", "(T T)", nullptr},
        {"(c:scene \"N\" \"NOON\" T nil \"SUN\")", "1", "the scene takes no lights, so SUN is left out"},
        {"(c:scene \"N\" \"EVE\" \"NOVIEW\")", "nil", "there is no model-space view named NOVIEW"},
        {"(c:scene \"N\" \"EVE\" \"PAPER\")", "nil", "there is no model-space view named PAPER"},
        {"(c:scene \"N\" \"EVE\" T '(\"MOON\"))", "nil", "there is no light named MOON"},
        {"(c:scene \"N\" \"A.B\")", "nil", "A.B is not a valid scene name"},
        {"(c:scene \"N\" \"EVE\" \"A*B\")", "nil", "A*B is not a valid view name"},
        {"(c:scene \"N\" \"EVE\" T '(\"A,B\"))", "nil", "A,B is not a valid light name"},
        {"(c:scene \"N\" \"EVE\" T 5)", "nil", "5 is not a choice of lights"},
        {"(c:scene \"N\" \"dusk\")", "nil", "a scene named DUSK exists already"},
        {"(c:scene \"n\" \"eve\" \"front\" '(\"SUN\" \"lamp\"))", "1", nullptr},
        {"(c:scene \"M\" \"NONE\" T)", "nil", "there is no scene named NONE"},
        {"(c:scene \"M\" \"DUSK\")", "nil", "nothing is given to change in the scene DUSK"},
        {"(c:scene \"M\" \"DUSK\" nil)", "1", nullptr},
        {"(c:scene \"M\" \"DUSK\" \"FRONT\" '(\"LAMP\"))", "1", nullptr},
        {"(c:scene \"M\" \"DUSK\" nil)", "1", nullptr},
        {"(c:scene \"L\" \"DUSK\")", "(\"FRONT\" (\"LAMP\"))", nullptr},
        {"(c:scene \"S\" \"EVE\")", "1", nullptr},
        {"(c:scene \"S\")", "\"EVE\"", nullptr},
        {"(c:scene \"R\" \"EVE\" \"NIGHT\")", "1", nullptr},
        {"(c:scene \"S\")", "\"NIGHT\"", nullptr},
        {"(c:scene \"R\" \"NIGHT\" \"DUSK\")", "nil", "a scene named DUSK exists already"},
        {"(c:scene \"L\")", "(\"\" \"DUSK\" \"NIGHT\" \"NOON\")", nullptr},
        {"(c:scene \"L\" \"NIGHT\")", "(\"FRONT\" (\"SUN\" \"LAMP\"))", nullptr},
        {"(c:scene \"L\" \"NOON\")", "(T nil)", nullptr},
        {"(c:scene \"L\" \"\")", "(T T)", nullptr},
        {"(c:scene \"D\" \"NOON\")", "1", nullptr},
        {"(c:scene \"D\" \"NOON\")", "nil", "there is no scene named NOON"},
        {"(c:scene \"Q\" \"X\")", "nil", "the action Q is none of N, M, D, R, S and L"},
        {"(c:scene \"NM\" \"X\")", "nil", "the action NM is none of N, M, D, R, S and L"},
        {"(apiEntryPoint 8 \"N\" \"A.B\")", "6", nullptr},
        {"(apiEntryPoint 8 \"L\" \"DUSK\")", "0", nullptr},
        {"(api-result)", "(\"FRONT\" (\"LAMP\"))", nullptr},
        {"(c:scene)", "", "function 123 is not available"},
        {"(progn (setvar \"TILEMODE\" 0) (setvar \"CVPORT\" 1) (c:scene \"L\"))",
         "nil",
         "This command does not work in paper space."},
        {"(setvar \"TILEMODE\" 1)", "1", nullptr},
    };
    // Row i of the table becomes input line i, which is how the answers are found again. Extra
    // lines must therefore follow the table.
    std::vector<std::string> lines;
    for (const Case& c : cases)
        lines.push_back(c.line);
    // The selection is kept in the variable ss for the lines after it. The name and colour 2 pick
    // out the scene records; the lights are inserts of DIRECT and don't match.
    lines.push_back("(setq ss (ssget \"_X\" '((2 . \"LMV_RENDER\") (62 . 2))))");
    lines.push_back("(sslength ss)");
    // entget returns the -3 group just for the applications named in its second argument, hence
    // the LMV_RENDER list. The loop bound matches the count of 2 expected below.
    for (int i = 0; i < 2; ++i)
        lines.push_back("(cdr (assoc -3 (entget (ssname ss " + std::to_string(i) + ") '(\"LMV_RENDER\"))))");
    Install install;
    std::string path = install.writeWork("scenes.tvds", sceneDrawing());
    RunResult r = install.run({path}, lines);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.line);
        int n = static_cast<int>(i);
        if (c.answer[0] != '\0') {
            EXPECT_EQ(r.value(n), c.answer) << r.line(n);
        }
        if (c.message != nullptr) {
            // The message need only occur somewhere in the output of the line, so other text
            // around it doesn't matter.
            EXPECT_NE(r.line(n).find(c.message), std::string::npos) << r.line(n);
        } else {
            EXPECT_EQ(r.line(n).find("Bad argument"), std::string::npos) << r.line(n);
        }
    }
    // n is now the index of the ssget line. The count is thus at n + 1 and the two records are at
    // n + 2 and n + 3.
    int n = static_cast<int>(std::size(cases));
    EXPECT_EQ(r.value(n + 1), "2") << r.out;
    // The part that both records share, up to the scene's name. After it come the name, the view
    // and an inner brace pair holding the lights' handles.
    const std::string head = "((\"LMV_RENDER\" (1002 . \"{\") (1070 . 0) ";
    // DUSK: made with the current view and all lights, then given FRONT
    // and LAMP; NIGHT (made as EVE) with FRONT, SUN and LAMP; NOON was
    // deleted; the refused programmatic call printed nothing.
    EXPECT_EQ(r.value(n + 2),
              head + "(1000 . \"DUSK\") (1000 . \"FRONT\") (1002 . \"{\") (1070 . 0) (1005 . \"41\") (1002 . \"}\") "
                     "(1002 . \"}\")))");
    // Handles 40 and 41 are SUN and LAMP as sceneDrawing() numbers them, in the order in which the
    // scene was given them.
    EXPECT_EQ(r.value(n + 3),
              head + "(1000 . \"NIGHT\") (1000 . \"FRONT\") (1002 . \"{\") (1070 . 0) (1005 . \"40\") "
                     "(1005 . \"41\") (1002 . \"}\") (1002 . \"}\")))");
}

// Lights and scenes saved and opened again: the lists and records read
// the same, and the drawing saved again is the same file.
TEST(SceneCommand, RoundTrip)
{
    Install install;
    std::string path = install.writeWork("roundtrip.tvds", sceneDrawing(true));
    std::string first = (install.work() / "first.tvds").string();
    std::string second = (install.work() / "second.tvds").string();
    // These lines run in both sessions and must only read, or the two saved files could differ.
    // The selections are stored in lights and scenes by the sslength lines, which therefore have
    // to come before the ssname lines that use them. The comma in the name pattern separates
    // alternatives.
    const std::vector<std::string> listing = {
        "(c:scene \"L\")",
        "(c:scene \"L\" \"DUSK\")",
        "(c:scene \"L\" \"NIGHT\")",
        "(c:scene \"L\" \"NOON\")",
        "(c:scene \"S\")",
        "(sslength (setq lights (ssget \"_X\" '((2 . \"DIRECT,OVERHEAD,SH_SPOT\")))))",
        "(cdr (assoc -3 (entget (ssname lights 0) '(\"LMV_RENDER\"))))",
        "(cdr (assoc -3 (entget (ssname lights 1) '(\"LMV_RENDER\"))))",
        "(cdr (assoc -3 (entget (ssname lights 2) '(\"LMV_RENDER\"))))",
        "(sslength (setq scenes (ssget \"_X\" '((2 . \"LMV_RENDER\") (62 . 2)))))",
        "(cdr (assoc -3 (entget (ssname scenes 0) '(\"LMV_RENDER\"))))",
        "(cdr (assoc -3 (entget (ssname scenes 1) '(\"LMV_RENDER\"))))",
        "(cdr (assoc -3 (entget (ssname scenes 2) '(\"LMV_RENDER\"))))",
    };
    // The scenes differ on purpose: DUSK takes the defaults, NIGHT names its lights with BULB
    // before SUN, and NOON has none. Making NIGHT current last lets the listing show that the
    // current scene is also kept in the file.
    std::vector<std::string> making = {"(c:scene \"N\" \"DUSK\")",
                                       "(c:scene \"N\" \"NIGHT\" \"FRONT\" '(\"BULB\" \"SUN\"))",
                                       "(c:scene \"N\" \"NOON\" T nil)",
                                       "(c:scene \"S\" \"NIGHT\")"};
    // The four making lines come first, so listing line i is answered at i + 4 here. The scene
    // list is at 4, the lights' count at 9, their records at 10 to 12 and the scenes' count at 13.
    making.insert(making.end(), listing.begin(), listing.end());
    making.push_back("(save-drawing \"" + first + "\")");
    RunResult made = install.run({path}, making);
    std::vector<std::string> again = listing;
    again.push_back("(save-drawing \"" + second + "\")");
    // The second session starts from the saved file and makes nothing, so whatever it lists came
    // through the file.
    RunResult opened = install.run({first}, again);
    // The save is the last line of each session. Both must have succeeded before the comparisons
    // below mean anything.
    ASSERT_EQ(made.value(static_cast<int>(making.size()) - 1), "T") << made.out;
    ASSERT_EQ(opened.value(static_cast<int>(again.size()) - 1), "T") << opened.out;
    EXPECT_EQ(made.value(4), "(\"\" \"DUSK\" \"NIGHT\" \"NOON\")");
    // The lights come back in the order given to "N", not in the order of the drawing, where SUN
    // stands before the older light.
    EXPECT_EQ(made.value(6), "(\"FRONT\" (\"BULB\" \"SUN\"))");
    EXPECT_EQ(made.value(8), "\"NIGHT\"");
    EXPECT_EQ(made.value(9), "3");
    EXPECT_EQ(made.value(13), "3");
    for (std::size_t i = 0; i < listing.size(); ++i) {
        SCOPED_TRACE(listing[i]);
        // The second session lacks the making lines, hence the shift by 4 on one side.
        EXPECT_EQ(opened.value(static_cast<int>(i)), made.value(static_cast<int>(i + 4)));
    }
    // The older light was converted when the drawing was first prepared.
    EXPECT_NE(made.value(12).find("(1000 . \"BULB\")"), std::string::npos) << made.value(12);
    // Equal files show that opening and saving again neither adds, drops nor reorders what is
    // written.
    EXPECT_EQ(Install::read(first), Install::read(second));
}

// The session in examples/: a scene of two lights listed after a copy, an
// erase and its undo.
TEST(SceneCommand, ExampleSession)
{
    // Blank lines and lines starting with ";" are dropped, so an index in this vector is also the
    // index of the answer.
    std::vector<std::string> lines;
    {
        std::ifstream script(std::string(TAVREL_SOURCE_DIR) + "/examples/scenes.scr");
        for (std::string line; std::getline(script, line);)
            if (!line.empty() && line[0] != ';')
                lines.push_back(line);
    }
    // A script that can't be opened leaves no lines, which would otherwise look like a session
    // with nothing to do.
    ASSERT_FALSE(lines.empty());
    Install install;
    RunResult r = install.run({std::string(TAVREL_SOURCE_DIR) + "/examples/lights.tvds"}, lines);
    EXPECT_EQ(r.status, 0) << r.out;
    std::vector<std::string> listed;
    // Only lines that are exactly "(api-result)" are collected, so a trailing space or comment in
    // the script would lose one of the four answers.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == "(api-result)")
            listed.push_back(r.value(static_cast<int>(i)));
    const std::string both = "(\"FRONT\" (\"SUN\" \"LAMP\"))";
    // The third listing has lost LAMP to the erase, and the fourth shows that undo puts it back in
    // its old place.
    EXPECT_EQ(listed, (std::vector<std::string>{both, both, "(\"FRONT\" (\"SUN\"))", both})) << r.out;
}

}  // namespace
