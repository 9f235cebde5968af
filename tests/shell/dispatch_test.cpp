// The dispatcher's bracket, its handlers, RENDERUPDATE and the numbered
// programmatic entry, run against the host in this process.
#include <cctype>
#include <cstring>
#include <string>

#include "hostfixture.h"
#include "output/output.h"
#include "shell/apientry.h"
#include "shell/callcontext.h"
#include "shell/dispatch.h"
#include "shell/entityaccess.h"
#include "shell/functiontable.h"
#include "shell/renderupdate.h"

namespace {

class Dispatch : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        transcript.clear();
    }
    int dispatch(int code, tvResbuf* args)
    {
        int status = 0;
        bool finished = runProtected([&] { status = dispatchFunction(code, args); });
        return finished ? status : -1;
    }
    static tvResbuf* text(const char* word) { return tvutBuildList(TVT_STR, word, 0); }
    static tvResbuf* number(int n) { return tvutBuildList(TVT_SHORT, n, 0); }
    bool has(const std::string& piece) const { return transcript.find(piece) != std::string::npos; }
};

TEST_F(Dispatch, RenderUpdateArguments)
{
    struct Case {
        const char* word;  // null: no argument; "#5": the integer 5
        int status;
        int mode;
    };
    const Case cases[] = {
        {nullptr, TV_T, 0},
        {"always", TV_T, 1},
        {"notnext", TV_T, 2},
        {"OFF", TV_T, 2},
        {"sometimes", TV_NIL, -1},
        {"#5", TV_NIL, -1},
    };
    for (const Case& c : cases) {
        setRenderUpdateMode(-1);
        tvResbuf* args = c.word == nullptr ? nullptr : c.word[0] == '#' ? number(5) : text(c.word);
        transcript.clear();
        EXPECT_EQ(dispatch(153, args), c.status) << (c.word ? c.word : "none");
        EXPECT_EQ(renderUpdateMode(), c.mode) << (c.word ? c.word : "none");
        EXPECT_EQ(has("RENDERUPDATE takes one of the words"), c.status == TV_NIL);
        tvutRelRb(args);
    }
}

TEST_F(Dispatch, BracketSetsAndRestoresVariables)
{
    setShort("CMDECHO", 1);
    setShort("CMDDIA", 1);
    setShort("DRAGMODE", 2);
    setShort("REGENMODE", 0);
    setShort("BLIPMODE", 1);
    setShort("UNDOCTL", 1);
    tvResbuf* args = text("always");
    EXPECT_EQ(dispatch(153, args), TV_T);
    tvutRelRb(args);
    EXPECT_EQ(getShort("CMDECHO"), 1);
    EXPECT_EQ(getShort("CMDDIA"), 1);
    EXPECT_EQ(getShort("DRAGMODE"), 2);
    EXPECT_EQ(getShort("REGENMODE"), 0);
    EXPECT_EQ(getShort("BLIPMODE"), 1);
}

// The group needs full undo while the function runs; the user's own undo
// state comes back afterwards, also when the function ends in an abort.
TEST_F(Dispatch, BracketRestoresTheUsersUndoState)
{
    struct Case {
        const char* control;  // "_NONE", "_ONE" or "_ALL"
        int undoctl;
    };
    const Case cases[] = {{"_NONE", 0}, {"_ONE", 3}, {"_ALL", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        ASSERT_EQ(tvedCommand(TVT_STR, "_.UNDO", TVT_STR, "_CONTROL", TVT_STR, c.control, 0), TV_NORMAL);
        ASSERT_EQ(getShort("UNDOCTL"), c.undoctl);
        tvResbuf* args = text("off");
        EXPECT_EQ(dispatch(153, args), TV_T);
        EXPECT_EQ(getShort("UNDOCTL"), c.undoctl);
        tvutRelRb(args);
    }
    // A catalogue without RENDERUPDATE's complaint: 5, no keyword, ends the
    // function in an abort.
    msgCatalogClose();
    std::string path = dir.write("short.msg", "set 2\n1 \"e\"\n");
    std::string xmx = dir.file("short.xmx");
    ASSERT_EQ(std::system((std::string(XMXC_PATH) + " -o " + xmx + " " + path).c_str()), 0);
    ASSERT_EQ(xmfOpenCatalog(xmx.c_str(), catalogErrorAbort), 0);
    ASSERT_EQ(tvedCommand(TVT_STR, "_.UNDO", TVT_STR, "_CONTROL", TVT_STR, "_NONE", 0), TV_NORMAL);
    tvResbuf* args = number(5);
    EXPECT_EQ(dispatch(153, args), -1);  // aborted
    tvutRelRb(args);
    EXPECT_EQ(getShort("UNDOCTL"), 0);
}

// An API call made while another call runs (another module calling back
// from inside a function) leaves that call's state as it found it.
TEST_F(Dispatch, NestedApiCallKeepsTheOuterCallsState)
{
    tvResbuf* outerResult = nullptr;
    CallContext& context = callContext();
    context.inApiCall = true;
    context.apiError = 7;
    context.apiResult = &outerResult;
    context.functionCode = 124;
    context.argsGiven = true;
    tvResbuf* args = text("always");
    EXPECT_EQ(apiEntryPoint(19, args, nullptr), 0);
    tvutRelRb(args);
    EXPECT_EQ(renderUpdateMode(), 1);
    EXPECT_TRUE(context.inApiCall);
    EXPECT_EQ(context.apiError, 7);
    EXPECT_EQ(context.apiResult, &outerResult);
    EXPECT_EQ(context.functionCode, 124);
    EXPECT_TRUE(context.argsGiven);
    context = CallContext{};
}

TEST_F(Dispatch, ApiCallAnswersWithoutHostValue)
{
    tvResbuf* args = text("notnext");
    EXPECT_EQ(apiEntryPoint(19, args, nullptr), 0);
    tvutRelRb(args);
    EXPECT_EQ(renderUpdateMode(), 2);
    EXPECT_FALSE(callContext().inApiCall);
}

TEST_F(Dispatch, BracketClosesAfterAnAbort)
{
    setShort("CMDECHO", 1);
    setShort("REGENMODE", 0);
    // A catalogue without message 83/85: RENDERUPDATE's complaint ends the call.
    msgCatalogClose();
    std::string source = "set 2\n1 \"e\"\nset 83\n3 \"\\nPreparing %s.\\n\"\n15 \"%s: %d not here\\n\"\n";
    std::string path = dir.write("short.msg", source);
    std::string xmx = dir.file("short.xmx");
    ASSERT_EQ(std::system((std::string(XMXC_PATH) + " -o " + xmx + " " + path).c_str()), 0);
    ASSERT_EQ(xmfOpenCatalog(xmx.c_str(), catalogErrorAbort), 0);
    transcript.clear();
    ASSERT_TRUE(tvhost::setTrace("bracket", true));
    tvResbuf* args = number(5);
    EXPECT_EQ(dispatch(153, args), -1);  // aborted
    tvutRelRb(args);
    tvhost::setTrace("bracket", false);
    EXPECT_EQ(getShort("CMDECHO"), 1);
    EXPECT_EQ(getShort("REGENMODE"), 0);
    // The document bracket the function opened is closed all the same.
    std::size_t begun = transcript.find("[host] document bracket begins (1)");
    ASSERT_NE(begun, std::string::npos) << transcript;
    EXPECT_NE(transcript.find("[host] document bracket ends (1)", begun), std::string::npos) << transcript;
}

TEST_F(Dispatch, UnknownCodeAndNotAvailableHandlers)
{
    EXPECT_EQ(dispatch(999, nullptr), TV_ERROR);
    EXPECT_TRUE(has("RX4_RENDER: function 999 is not available.")) << transcript;
    transcript.clear();
    EXPECT_EQ(dispatch(121, nullptr), TV_ERROR);
    EXPECT_TRUE(has("function 121 is not available"));
}

TEST_F(Dispatch, ReplayFileOutputFailureIsAFailure)
{
    // Options whose size no frame buffer can hold: the file output cannot
    // be set up.
    outputData.outputToFile = 1;
    outputData.fileOptions = fileOptionsDefaults();
    outputData.fileOptions.width = 0;
    EXPECT_EQ(dispatch(104, nullptr), TV_ERROR);
    EXPECT_TRUE(has("The file output cannot be set up."));
    EXPECT_EQ(apiEntryPoint(15, nullptr, nullptr), 16);
    outputData.outputToFile = 0;
    outputData.fileOptions = FileOutputOptions{};
}

TEST_F(Dispatch, PaperSpace)
{
    setShort("TILEMODE", 0);
    setShort("CVPORT", 1);
    tvResbuf* args = text("x");
    EXPECT_EQ(apiEntryPoint(1, nullptr, nullptr), 15);  // LIGHT
    EXPECT_EQ(apiEntryPoint(4, args, nullptr), 16);     // RENDER with arguments: nil
    EXPECT_EQ(apiEntryPoint(4, nullptr, nullptr), 16);  // without: a failure all the same
    EXPECT_TRUE(has("This command does not work in paper space."));
    EXPECT_EQ(dispatch(137, args), TV_NIL);  // KLTIN with arguments
    EXPECT_EQ(dispatch(137, nullptr), TV_NORMAL);
    tvutRelRb(args);
}

TEST_F(Dispatch, ApiCodes)
{
    EXPECT_EQ(apiEntryPoint(5, nullptr, nullptr), 16);
    EXPECT_TRUE(has("RX4_RENDER: function 101 is not available."));
    transcript.clear();
    EXPECT_EQ(apiEntryPoint(22, nullptr, nullptr), 16);
    EXPECT_TRUE(has("Unknown API call code: 22\n"));
    EXPECT_EQ(apiEntryPoint(-1, nullptr, nullptr), 16);
    EXPECT_EQ(apiEntryPoint(18, nullptr, nullptr), 0);
    // The landscape text is no function: it says that it is not there yet.
    transcript.clear();
    EXPECT_EQ(apiEntryPoint(17, nullptr, nullptr), 16);
    EXPECT_TRUE(has("The landscape texts are not available yet.")) << transcript;
    EXPECT_FALSE(has("function 101")) << transcript;
    // A display without a palette: reserve and release never clash.
    EXPECT_EQ(apiEntryPoint(21, nullptr, nullptr), 0);
    EXPECT_EQ(apiEntryPoint(21, nullptr, nullptr), 0);
    tvResbuf* args = number(1);
    EXPECT_EQ(apiEntryPoint(21, args, nullptr), 0);
    EXPECT_EQ(apiEntryPoint(21, args, nullptr), 0);
    tvutRelRb(args);
    EXPECT_FALSE(callContext().inApiCall);
    EXPECT_EQ(callContext().apiResult, nullptr);
}

// A function's result list goes to the caller's slot; without a slot it
// goes to one of the call's own, released before the call returns (the
// sanitizer builds see a list left behind).
TEST_F(Dispatch, ResultListGoesToTheSlotOrIsReleased)
{
    tvResbuf* args = tvutBuildList(TVT_STR, "LIST", TVT_STR, "GLOBAL", 0);
    tvResbuf* result = nullptr;
    ASSERT_EQ(apiEntryPoint(7, args, &result), 0) << transcript;
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->code, 1001);
    EXPECT_STREQ(result->value.text, "LMV_RENDER");
    tvutRelRb(result);

    ASSERT_TRUE(tvhost::setTrace("return", true));
    transcript.clear();
    EXPECT_EQ(apiEntryPoint(7, args, nullptr), 0) << transcript;
    tvhost::setTrace("return", false);
    EXPECT_FALSE(has("[host] return")) << transcript;
    EXPECT_EQ(callContext().apiResult, nullptr);
    EXPECT_FALSE(callContext().inApiCall);
    tvutRelRb(args);
}

// The render data's version is the third item after the marker; data
// that end before it, from an older or damaged drawing, are not current.
TEST_F(Dispatch, DrawingDataVersion)
{
    std::string error;
    ASSERT_NE(tvhost::newDocument(TAVREL_SOURCE_DIR "/tests/shell/fixtures/database.tvds", &error), 0) << error;
    ASSERT_EQ(tvdbRegApp("LMV_RENDER"), TV_NORMAL);
    tvdsName face{};
    ASSERT_EQ(tvdbHandEnt("40", &face), TV_NORMAL);
    struct Case {
        const char* why;
        tvResbuf* list;
        bool current;
    };
    Case cases[] = {
        {"version 7", tvutBuildList(-1, &face, -3, 1001, "LMV_RENDER", 1002, "{", 1070, 7, 1002, "}", 0), true},
        {"version 6", tvutBuildList(-1, &face, -3, 1001, "LMV_RENDER", 1002, "{", 1070, 6, 1002, "}", 0), false},
        {"no version", tvutBuildList(-1, &face, -3, 1001, "LMV_RENDER", 1070, 7, 0), false},
        {"only the name", tvutBuildList(-1, &face, -3, 1001, "LMV_RENDER", 0), false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_EQ(setEntityXData(c.list), TV_NORMAL);
        tvutRelRb(c.list);
        EXPECT_EQ(drawingDataIsCurrent(&face), c.current);
    }
}

TEST_F(Dispatch, NormalisedNames)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"c:renderupdate", "Renderupdate"},
        {"C:RMAT", "Rmat"},
        {"render", "Render"},
        {"c:abcdefghijklmnopqrstuvwxyz0123", "Abcdefghijklmnopqrstuvwxyz"},
        {"abcdefghijklmnopqrstuvwxyz01234", "Abcdefghijklmnopqrstuvwxyz0123"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char buf[nameBufferSize] = {};
        std::strncpy(buf, c.in, sizeof buf - 1);
        normaliseCommandName(buf);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
    char global[nameBufferSize], local[nameBufferSize];
    functionNamesAt(21, global, local);
    EXPECT_STREQ(global, "Renderupdate");
    EXPECT_STREQ(local, "Renderupdate");
    EXPECT_EQ(functionTableCount(), 22);
}

// A local name from the catalogue longer than its 32-byte buffer is cut to
// 31 characters before it is normalised, and nothing is written past the
// buffer.
TEST_F(Dispatch, LongLocalNamesAreCutBeforeNormalising)
{
    const std::string names[] = {
        "renderUPDATE-with-a-local-name-of-forty-two",
        "c:renderupdate-with-a-local-name-of-forty-two",
        "C:RenderUpdateInAnotherLanguageAndLonger",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // The row of c:renderupdate takes its local name from 83/84.
        msgCatalogClose();
        std::string path = dir.write("long.msg", "set 83\n84 \"" + name + "\"\n");
        std::string xmx = dir.file("long.xmx");
        ASSERT_EQ(std::system((std::string(XMXC_PATH) + " -o " + xmx + " " + path).c_str()), 0);
        ASSERT_EQ(xmfOpenCatalog(xmx.c_str(), catalogErrorAbort), 0);
        // The rule: the first 31 characters, less a "c:" prefix, cut at 26
        // characters after a prefix and at 30 without, capitalised.
        std::string expected = name.substr(0, 31);
        bool prefix = (expected[0] == 'c' || expected[0] == 'C') && expected[1] == ':';
        expected = prefix ? expected.substr(2, 26) : expected.substr(0, 30);
        for (std::size_t i = 0; i < expected.size(); ++i)
            expected[i] = static_cast<char>(i == 0 ? std::toupper(expected[i]) : std::tolower(expected[i]));
        struct Guarded {
            char name[nameBufferSize];
            char guard[16];
        } global, local;
        std::memset(&global, '#', sizeof global);
        std::memset(&local, '#', sizeof local);
        functionNamesAt(21, global.name, local.name);
        EXPECT_STREQ(global.name, "Renderupdate");
        EXPECT_STREQ(local.name, expected.c_str());
        EXPECT_EQ(std::string(local.guard, sizeof local.guard), std::string(sizeof local.guard, '#'));
    }
}

}  // namespace
