// The host program with the real module: start-up and its failures, the
// unload, the registry entries, documents, the numbered entry, RENDERUPDATE
// and the call bracket, as a user of tvrl sees them.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "install.h"

namespace {

// Both texts are matched literally against the output. This one must be there in a good start and
// absent when the landscape module is gone.
const std::string landscapeLoaded = "Landscape module loaded.";
// The failure table keeps just a pointer into this string, so it has to live as long as the tests
// do. It also has to stand above the table, because objects in one source file are initialised
// from the top down.
const std::string noLandscape = "The landscape module cannot be loaded; Render goes on without landscape objects.";
const std::vector<std::string> traceAll = {"--trace", "all"};

// Positions of the pieces in the output, each after the one before; npos
// for a piece not found in that order.
std::vector<std::size_t> inOrder(const std::string& out, const std::vector<std::string>& pieces)
{
    // Gets one entry per piece, found or not, so a caller can use the same index for both vectors.
    std::vector<std::size_t> at;
    std::size_t from = 0;
    for (const std::string& p : pieces) {
        // After the first miss nothing more is searched and the remaining pieces get npos too.
        // With pieces a, b, c and the output "a c" the result is 0, npos, npos, although c is
        // there.
        std::size_t f = from == std::string::npos ? std::string::npos : out.find(p, from);
        at.push_back(f);
        // The next search starts behind the match, so a piece listed twice needs two separate
        // occurrences in the output.
        from = f == std::string::npos ? f : f + p.size();
    }
    return at;
}

// Looks at r.out alone, which lets a test wrap a cut-out part of the output in a RunResult and
// check just that part. Other output may stand between the pieces.
void expectInOrder(const RunResult& r, const std::vector<std::string>& pieces)
{
    std::vector<std::size_t> at = inOrder(r.out, pieces);
    for (std::size_t i = 0; i < pieces.size(); ++i)
        EXPECT_NE(at[i], std::string::npos) << "not in order: " << pieces[i] << "\n" << r.out;
}

TEST(Startup, SequenceAndUnloadOrder)
{
    Install install;
    RunResult r = install.run(traceAll, {"(c:renderupdate)"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The landscape module starts while the renderer is still starting, before the first function
    // is defined, and at the end the renderer unloads before it.
    expectInOrder(r,
                  {"module tvRender.tvx starts",
                   "service RENDER_SERVICES registered",
                   "module tvLsObj.tvx starts",
                   landscapeLoaded,
                   "defun c:replay 104",
                   "defun c:render 1004",
                   "defun c:renderupdate 153",
                   "Command: (c:renderupdate)",
                   "module tvRender.tvx unloads",
                   "module tvLsObj.tvx unloads"});
    // One definition for each of the 22 commands that the registry test lists by name.
    EXPECT_EQ(r.count("[host] defun c:"), 22);
    // The landscape module heard that the renderer came, then that it left.
    EXPECT_NE(r.landscape.find("renderIsHere tvRender.tvx\nrenderIsHere null\n"), std::string::npos) << r.landscape;
    EXPECT_FALSE(r.has("internal error"));
}

TEST(Startup, WithoutTvedDefunExEachFunctionIsDefinedTwice)
{
    Install install;
    std::vector<std::string> options = traceAll;
    // With this host symbol hidden the module defines each function by two calls, so the count
    // below is 2 x 22 = 44.
    options.insert(options.end(), {"--hide-host-symbol", "tvedDefunEx"});
    RunResult r = install.run(options);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.count("[host] defun c:"), 44);
    EXPECT_EQ(r.count("[host] defun c:render 1004"), 2);  // global name, then the local one
}

// One way to spoil a fresh installation and what must follow. The test calls prepare first, then
// runs the host with the row's options, and starts picks which group of checks applies.
struct FailureCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    // Takes the installation by reference because it changes the files there. It must be callable
    // even when the options alone cause the failure, hence the empty lambda in the last row.
    std::function<void(Install&)> prepare;
    std::vector<std::string> options;
    // Not a copy: it must point to a literal or to a string that outlives the table.
    const char* printed;  // what the module (or the host of it) prints; null: nothing of its own
    // True where the host still ends with status 0 and the functions are defined, false where the
    // module refuses and the host ends with status 3.
    bool starts;
};

// The first five rows each spoil one file the module cannot start without. The last two take away
// the landscape module, once by deleting it and once by an option, and there the renderer must
// start all the same.
std::vector<FailureCase> failureCases()
{
    return {
        {"catalogue_missing",
         [](Install& i) { i.remove("render.xmx"); },
         {},
         // Its own line: the host's next line does not run into it.
         "Can't find external message file render.xmx.\n",
         false},
        // The module shows the user nothing; the host tells why it refused.
        {"catalogue_damaged",
         [](Install& i) { i.write("render.xmx", "not a catalogue at all"); },
         {},
         "tvRender.tvx refused to start (XMFLIB :",
         false},
        {"dialog_file_missing",
         [](Install& i) { i.remove("render.dcl"); },
         {},
         "Dialog file render.dcl cannot be found.",
         false},
        {"dialog_file_broken",
         [](Install& i) { i.write("render.dcl", "broken : dialog { label = ; \n"); },
         {},
         "Dialog file render.dcl cannot be loaded.",
         false},
        {"plant_library_missing",
         [](Install& i) { i.remove("render.lli"); },
         {},
         "Plant library render.lli cannot be found.",
         false},
        {"landscape_module_missing", [](Install& i) { i.remove("tvLsObj.tvx"); }, {}, noLandscape.c_str(), true},
        {"landscape_module_blocked", [](Install&) {}, {"--no-landscape"}, noLandscape.c_str(), true},
    };
}

// Adds nothing to the base class; TEST_P needs a fixture class of its own to carry the parameter.
class StartupFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(StartupFailure, AnswersAsTheTableSays)
{
    const FailureCase& c = GetParam();
    Install install;
    c.prepare(install);
    // A copy, since the parameter is const and the trace options are still to be added.
    std::vector<std::string> options = c.options;
    // Tracing is on for each row, so a missing "defun c:render 1004" is looked for in the same
    // kind of output in which a good start shows it.
    options.insert(options.end(), traceAll.begin(), traceAll.end());
    RunResult r = install.run(options);
    if (c.printed != nullptr) {
        EXPECT_TRUE(r.has(c.printed)) << r.out << r.err;
    }
    EXPECT_FALSE(r.has("internal error")) << r.out;
    if (c.starts) {
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(r.has("defun c:render 1004"));
        EXPECT_FALSE(r.has(landscapeLoaded));
        // The landscape record is read here, not the output: a good start leaves its renderIsHere
        // lines there.
        EXPECT_EQ(r.landscape.find("renderIsHere"), std::string::npos) << "no hook without the landscape module";
    } else {
        EXPECT_EQ(r.status, 3) << r.out << r.err;
        EXPECT_TRUE(r.has("module tvRender.tvx refused to start")) << r.out;
        EXPECT_FALSE(r.has("defun c:render 1004"));
    }
}

// GoogleTest finds this by the argument's type, so it must stay in the same namespace as
// FailureCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// The row's name replaces the running number, which gives names such as
// Table/StartupFailure.AnswersAsTheTableSays/catalogue_missing.
INSTANTIATE_TEST_SUITE_P(Table, StartupFailure, ::testing::ValuesIn(failureCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Startup, RefusesBesideAnotherRenderer)
{
    Install install;
    // The module is already loaded when the first line runs, so it has to go before the other
    // renderer can be put in its place and the start tried again.
    RunResult r = install.run(
        traceAll,
        {"(unload-module \"tvRender.tvx\")", "(load-module \"" OTHER_RENDERER "\")", "(load-module \"tvRender.tvx\")"});
    EXPECT_TRUE(r.has("Another renderer is loaded already; Render does not start.")) << r.out;
    EXPECT_NE(r.value(2), "T") << r.out;
    // The refused start-up took back what it had done: its catalogue and
    // dialog file, and nothing of it answers any more.
    EXPECT_EQ(r.count("defun c:render 1004"), 1) << r.out;
}

TEST(Registry, DemandLoadEntriesStayWith22Commands)
{
    Install install;
    // A run without any lines is enough to write the entries, as the module loads and unloads in
    // it.
    ASSERT_EQ(install.run({}).status, 0);
    std::string registry = Install::read(install.profile() / "registry.txt");
    // Starts in the middle of the section's header, so the path before it is left unchecked. The
    // bracket and line end at its close put the first value directly behind the match.
    std::string key = "\\CorvaneApps\\TvrlRender\\Commands]\n";
    std::size_t at = registry.find(key);
    ASSERT_NE(at, std::string::npos) << registry;
    // A blank line ends the section. The + 1 keeps the line end of the last value, so that
    // counting line ends counts values: "a\nb\n" gives 2.
    std::size_t end = registry.find("\n\n", at);
    std::string section = registry.substr(at + key.size(), end - at - key.size() + 1);
    int values = static_cast<int>(std::count(section.begin(), section.end(), '\n'));
    EXPECT_EQ(values, 22) << section;
    // Together with the count of 22 this shows that no value is missing and none is extra. The
    // quotes and the line end keep "Render" from being found inside "Renderupdate".
    for (const char* name :
         {"Replay",  "Render",     "Saveimg", "Light",  "Scene",  "Rpref",       "Stats",    "Finish",
          "Rendscr", "Rmat",       "Kltin",   "Kltout", "Matlib", "Showmat",     "Rfileopt", "Setuv",
          "Fog",     "Background", "Lsnew",   "Lsedit", "Lslib",  "Renderupdate"})
        EXPECT_NE(section.find(std::string("\"") + name + "\"=\"" + name + "\"\n"), std::string::npos) << name;
    EXPECT_NE(registry.find("\\TvrlRender\\Groups]\n\"TVRL_RENDER\"=\"TVRL_RENDER\""), std::string::npos);
    EXPECT_NE(registry.find("\\TvrlRender\\Name]\n\"TVRL_RENDER\"=\"TVRL_RENDER\""), std::string::npos);
    EXPECT_NE(registry.find("\"MODULE\"=\"" + (install.bin() / "tvRender.tvx").string() + "\""), std::string::npos)
        << registry;
    // The unload left them where they are; a second run keeps one set.
    ASSERT_EQ(install.run({}).status, 0);
    // The whole file is compared, so a doubled, moved or changed entry anywhere in it fails the
    // test.
    std::string again = Install::read(install.profile() / "registry.txt");
    EXPECT_EQ(again, registry);
}

// The command group holds all 22 names; each command does nothing itself.
TEST(Commands, GroupKnowsEveryName)
{
    Install install;
    std::vector<std::string> lines;
    for (const char* name :
         {"replay",  "render",     "saveimg", "light",  "scene",  "rpref",       "stats",    "finish",
          "rendscr", "rmat",       "kltin",   "kltout", "matlib", "showmat",     "rfileopt", "setuv",
          "fog",     "background", "lsnew",   "lsedit", "lslib",  "renderupdate"})
        lines.push_back(std::string("c:") + name);
    lines.push_back("c:nosuchcommand");
    RunResult r = install.run({}, lines);
    for (int i = 0; i < 22; ++i)
        EXPECT_EQ(r.line(i).find("Unknown command"), std::string::npos) << lines[static_cast<std::size_t>(i)];
    EXPECT_NE(r.line(22).find("Unknown command"), std::string::npos) << r.out;
}

TEST(Functions, RenderUpdateArgumentCases)
{
    Install install;
    // A known word in small letters, a wrong type, no argument, a known word in mixed case and an
    // unknown word.
    RunResult r = install.run({},
                              {"(c:renderupdate \"notnext\")",
                               "(c:renderupdate 5)",
                               "(c:renderupdate)",
                               "(c:renderupdate \"Always\")",
                               "(c:renderupdate \"never\")"});
    const char* complaint = "RENDERUPDATE takes one of the words ALWAYS, OFF or NOTNEXT.";
    EXPECT_EQ(r.value(0), "1") << r.out;  // T comes back as the integer 1
    EXPECT_EQ(r.value(1), "nil");
    EXPECT_NE(r.line(1).find(complaint), std::string::npos);
    // Leaving the argument out is accepted and draws no complaint.
    EXPECT_EQ(r.value(2), "1");
    EXPECT_EQ(r.value(3), "1");
    EXPECT_EQ(r.value(4), "nil");
    // One for the number 5 and one for "never"; the three accepted calls print none.
    EXPECT_EQ(r.count(complaint), 2);
}

TEST(Functions, ApiEntryCodes)
{
    Install install;
    RunResult r = install.run({},
                              {"(apiEntryPoint 22)",
                               "(apiEntryPoint 5)",
                               "(apiEntryPoint 18)",
                               "(apiEntryPoint 19 \"off\")",
                               "(apiEntryPoint 19 7)",
                               "(apiEntryPoint 21)",
                               "(apiEntryPoint 21 1)",
                               "(apiEntryPoint 15)",
                               "(apiEntryPoint 0)"});
    EXPECT_NE(r.line(0).find("Unknown API call code: 22\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.value(0), "16");
    // The message names function 101 although code 5 was called: the entry's codes are not the
    // functions' own numbers.
    EXPECT_NE(r.line(1).find("RX4_RENDER: function 101 is not available."), std::string::npos);
    EXPECT_EQ(r.value(1), "16");
    EXPECT_EQ(r.value(2), "0");
    // Code 19 reaches RENDERUPDATE. An accepted word, which the function itself answers with T,
    // comes out here as 0.
    EXPECT_EQ(r.value(3), "0");
    EXPECT_EQ(r.value(4), "16");  // RENDERUPDATE refused the word: nil
    EXPECT_EQ(r.value(5), "0");   // no palette display: nothing to reserve
    EXPECT_EQ(r.value(6), "0");
    EXPECT_EQ(r.value(7), "16");  // REPLAY without arguments: its dialog is not in the module
    EXPECT_EQ(r.value(8), "16");  // nor RMAT
}

TEST(Functions, PaperSpaceRefusals)
{
    Install install;
    // The two settings put the drawing in paper space, so the answers of the calls under test
    // begin at index 2.
    RunResult r = install.run({},
                              {"(setvar \"TILEMODE\" 0)",
                               "(setvar \"CVPORT\" 1)",
                               "(apiEntryPoint 1)",
                               "(apiEntryPoint 4 \"file\")",
                               "(apiEntryPoint 4)",
                               "(c:kltin \"x\")",
                               "(c:kltin)"});
    const char* refusal = "This command does not work in paper space.";
    // The same refusal has different codes: call 1 answers 15, call 4 answers 16.
    EXPECT_EQ(r.value(2), "15") << r.out;
    EXPECT_EQ(r.value(3), "16");
    EXPECT_EQ(r.value(4), "16");  // nothing rendered, with or without arguments
    EXPECT_EQ(r.value(5), "nil");
    EXPECT_NE(r.line(6).find(refusal), std::string::npos);
    EXPECT_EQ(r.count(refusal), 5);
}

TEST(Functions, CommandActiveHoldsTheFunctionBack)
{
    Install install;
    // The same call is made twice, first with the value of a running script (4), then with that of
    // an active command (1), so the difference lies in the setting alone.
    RunResult r = install.run(traceAll,
                              {"(set-cmdactive 4)",
                               "(c:renderupdate \"off\")",
                               "(set-cmdactive 1)",
                               "(c:renderupdate \"off\")",
                               "(set-cmdactive 0)"});
    EXPECT_NE(r.line(1).find("[host] return 1"), std::string::npos) << "a script alone does not stop it\n" << r.out;
    // The call is held back before its bracket opens, so no setting is touched either.
    EXPECT_EQ(r.line(3).find("document bracket"), std::string::npos) << r.out;
    EXPECT_EQ(r.line(3).find("[host] return"), std::string::npos) << "no value while a command is active";
}

TEST(Functions, CallBracketTrace)
{
    Install install;
    // Both variables are set to 1 first, so that the bracket's change to 0 and its way back to 1
    // can be told apart in the trace.
    RunResult r = install.run(traceAll,
                              {"(setvar \"CMDECHO\" 1)",
                               "(setvar \"BLIPMODE\" 1)",
                               "(c:renderupdate \"always\")",
                               "(apiEntryPoint 19 \"off\")"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::string call = r.line(2);
    // The function's own bracket is the second: the first prepares the drawing.
    std::size_t second = call.find("document bracket begins", call.find("document bracket ends"));
    ASSERT_NE(second, std::string::npos) << call;
    // Cut here so that settings changed by the first bracket cannot stand in for those of the
    // second.
    std::string own = call.substr(second);
    // The settings go back in the reverse of the order they were made, with the value returned in
    // between. Pieces such as "setvar DRAGMODE" carry no value because the test did not set one
    // beforehand; they still mean the second occurrence, as the search is past "return 1" by then.
    expectInOrder(RunResult{0, own, "", ""},
                  {"setvar CMDECHO 0",
                   "command \"_.UNDO\" \"_GROUP\"",
                   "setvar CMDDIA 0",
                   "setvar DRAGMODE 0",
                   "setvar REGENMODE 1",
                   "setvar BLIPMODE 0",
                   "return 1",
                   "setvar BLIPMODE 1",
                   "setvar REGENMODE",
                   "setvar DRAGMODE",
                   "setvar CMDDIA",
                   "command \"_.UNDO\" \"_END\"",
                   "setvar CMDECHO 1",
                   "document bracket ends"});
    std::string api = r.line(3);
    EXPECT_EQ(api.find("_.UNDO"), std::string::npos) << "no UNDO group in an API call\n" << api;
    EXPECT_EQ(api.find("[host] return"), std::string::npos) << "no host value in an API call";
    EXPECT_NE(api.find("setvar CMDECHO 0"), std::string::npos);
}

// A function that gives the host its value itself (RPREF LIST answers
// "no value" after returning the list) gets no second return from the
// dispatcher, which would replace the list.
TEST(Functions, AFunctionThatReturnedItsValueGetsNoOtherReturn)
{
    Install install;
    RunResult r = install.run({"--trace", "return"}, {"(c:rpref \"LIST\" \"GLOBAL\")", "(c:renderupdate \"off\")"});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string list = r.line(0);
    std::size_t returns = 0;
    // Counted in the first line's output alone, since the second call has a return of its own.
    for (std::size_t at = list.find("[host] return"); at != std::string::npos; at = list.find("[host] return", at + 1))
        ++returns;
    EXPECT_EQ(returns, 1u) << list;
    EXPECT_NE(list.find("[host] return \"LMV_RENDER\" \"{\""), std::string::npos) << list;
    // Searching backwards from position 0 can match at the very start only, so this tests how the
    // value begins.
    EXPECT_EQ(r.value(0).rfind("((1001 . \"LMV_RENDER\") (1002 . \"{\")", 0), 0u) << r.value(0);
    // A function answering T is given its value by the dispatcher.
    EXPECT_NE(r.line(1).find("[host] return 1"), std::string::npos) << r.line(1);
    EXPECT_EQ(r.value(1), "1");
}

TEST(Functions, BracketClosesAfterAnInternalError)
{
    Install install;
    // A catalogue without the RENDERUPDATE complaint: printing it ends the call.
    std::string source = Install::read(std::filesystem::path(TAVREL_SOURCE_DIR) / "resources/render.msg");
    // The leading line end ties the number 85 to the start of a line, so it cannot match inside
    // another entry.
    std::size_t at = source.find("\n85 \"\\nRENDERUPDATE");
    ASSERT_NE(at, std::string::npos);
    // Removes the entry with its own line end and leaves the one before it, so no blank line stays
    // behind. In "84 x\n85 y\n86 z" at is 4, the next line end is 9, and 5 characters go from
    // position 5.
    source.erase(at + 1, source.find('\n', at + 1) - at);
    std::string msg = install.writeWork("short.msg", source);
    // Overwrites the installed catalogue, so the run below meets one that is well formed and lacks
    // just this message.
    ASSERT_EQ(
        std::system(
            (std::string(XMXC_PATH) + " -o '" + (install.bin() / "render.xmx").string() + "' '" + msg + "'").c_str()),
        0);
    // The argument 5 is what makes RENDERUPDATE complain and so ask for the removed message.
    RunResult r = install.run(traceAll, {"(setvar \"CMDECHO\" 1)", "(c:renderupdate 5)", "(c:renderupdate \"off\")"});
    std::string call = r.line(1);
    std::size_t second = call.find("document bracket begins", call.find("document bracket ends"));
    ASSERT_NE(second, std::string::npos) << r.out;
    std::size_t closed = call.find("document bracket ends", second);
    ASSERT_NE(closed, std::string::npos) << call;
    // 21 is the length of "document bracket ends", which has to be in the slice because it is the
    // last piece looked for. Output after the bracket stays out of the checks.
    std::string own = call.substr(second, closed - second + 21);
    expectInOrder(
        RunResult{0, own, "", ""},
        {"command \"_.UNDO\" \"_GROUP\"", "command \"_.UNDO\" \"_END\"", "setvar CMDECHO 1", "document bracket ends"});
    EXPECT_EQ(own.find("[host] return"), std::string::npos) << "the aborted function gives no value\n" << own;
    // The module goes on working.
    EXPECT_EQ(r.value(2), "1") << r.out;
}

TEST(Documents, EachDocumentGetsTheFunctionsAndClosingOneKeepsTheOther)
{
    Install install;
    // The new drawing is the current one for the second line. Closing drawing 2 after switching to
    // 1 shows that the functions of the remaining drawing outlive it.
    RunResult r = install.run(traceAll,
                              {"(new-document)",
                               "(c:renderupdate \"off\")",
                               "(switch-document 1)",
                               "(close-document 2)",
                               "(c:renderupdate \"always\")"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.count("[host] defun c:render 1004"), 2) << r.out;  // once per drawing
    EXPECT_EQ(r.value(1), "1");
    EXPECT_NE(r.line(3).find("documentDestroyed 2"), std::string::npos) << r.out;
    EXPECT_EQ(r.value(4), "1");
    EXPECT_FALSE(r.has("internal error"));
}

// The loadable module lets out its five entries and nothing else.
TEST(Module, ExportsOnlyItsEntries)
{
    std::string module = std::string(TAVREL_BIN_DIR) + "/tvRender.tvx";
    TempDir dir;
    std::string out = dir.file("symbols.txt");
    // Lists the dynamic symbols the module defines itself; those it takes from other libraries do
    // not appear.
    ASSERT_EQ(std::system(("nm -D --defined-only '" + module + "' > '" + out + "'").c_str()), 0);
    std::string listing = Install::read(out);
    std::vector<std::string> names;
    std::size_t pos = 0;
    while (pos < listing.size()) {
        std::size_t end = listing.find('\n', pos);
        // A last line without a line end is taken up to the end of the listing, and pos then moves
        // there to end the loop.
        std::string line = listing.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? listing.size() : end + 1;
        // The name stands behind the last space: "0000000000001139 T lmvGetView" gives lmvGetView.
        // A line without a space, or with nothing behind it, is passed over.
        std::size_t space = line.rfind(' ');
        if (space != std::string::npos && space + 1 < line.size())
            names.push_back(line.substr(space + 1));
    }
    // The order nm prints in does not matter, but the expected names must be kept sorted, as the
    // two vectors are compared element by element.
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = {
        "apiEntryPoint", "lmvGetView", "tvrxEntryPoint", "tvrxGetApiVersion", "vxrAddPlant"};
    EXPECT_EQ(names, expected) << listing;
}

}  // namespace
