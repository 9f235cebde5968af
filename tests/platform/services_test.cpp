// File search order, host commands and the user's input, selection sets,
// result-buffer lists and wild-card matching.
#include <algorithm>
#include <array>
#include <filesystem>

#include "hostfixture.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace {

// Calls the host's services as a module would and checks the status, the result and, in places,
// the transcript the user would see. tvedCommand and tvutBuildList both take pairs of a type code
// and a value, closed by a 0. Lists from tvutBuildList and tvutCopyList are given back with
// tvutRelRb, and a selection set with tvedSSFree. The undo and selection tests open a document
// first, and their steps build on each other, so their order matters.
class ServicesTest : public HostTest {};

TEST_F(ServicesTest, FileSearchGoesProgramDrawingSearchPathProfile)
{
    // The same name in four folders; each removal uncovers the next one.
    tvhost::stop();
    std::string program = write("program/x.txt", "p");
    std::string drawingFile = write("drawing/x.txt", "d");
    std::string pathFile = write("path/x.txt", "s");
    std::string profileFile = write("profile/x.txt", "f");
    std::string drawing = write("drawing/house.tvds", "(tvdrawing 1)\n");
    // The folders are handed over at start, so the fixture's host is stopped above and one with
    // this test's own folders takes its place.
    tvhost::Options options;
    options.programFolder = (root / "program").string();
    options.profileFolder = (root / "profile").string();
    options.searchPath = {(root / "path").string()};
    ASSERT_TRUE(tvhost::start(options, nullptr));
    ASSERT_NE(tvhost::newDocument(drawing, nullptr), 0);
    char found[4096];
    // The paths stand in the order of the search. Each turn deletes the copy just found, so the
    // next turn must find the following one, and after the fourth there is none left.
    for (const std::string& expected : {program, drawingFile, pathFile, profileFile}) {
        ASSERT_EQ(tvedFindFile("x.txt", found, sizeof found), TV_NORMAL);
        EXPECT_EQ(std::filesystem::path(found), std::filesystem::path(expected));
        std::filesystem::remove(expected);
    }
    EXPECT_EQ(tvedFindFile("x.txt", found, sizeof found), TV_ERROR);
    // A name with a folder is taken as it stands, with either separator.
    std::string other = write("elsewhere/y.txt", "y");
    std::string windowsStyle = other;
    std::replace(windowsStyle.begin(), windowsStyle.end(), '/', '\\');
    ASSERT_EQ(tvedFindFile(windowsStyle.c_str(), found, sizeof found), TV_NORMAL);
    // Compared as text, not as a path: the name went in with backslashes and must come out with
    // forward slashes.
    EXPECT_EQ(std::string(found), other);
    // A path that does not fit is refused, never cut.
    char tiny[8];
    EXPECT_EQ(tvedFindFile(other.c_str(), tiny, sizeof tiny), TV_ERROR);
}

TEST_F(ServicesTest, UndoGroupsFollowUndoControl)
{
    ASSERT_NE(tvhost::newDocument("", nullptr), 0);
    // The structure starts zeroed, so a read that leaves it untouched gives 0, a value that none
    // of the checks below expects.
    auto undoctl = [] {
        tvResbuf rb{};
        tvedGetVar("UNDOCTL", &rb);
        return rb.value.i16;
    };
    EXPECT_EQ(undoctl(), 5);
    ASSERT_EQ(tvedCommand(TVT_STR, "_.UNDO", TVT_STR, "_GROUP", 0), TV_NORMAL);
    // An open group adds 8 to the value: 5 + 8 = 13.
    EXPECT_EQ(undoctl(), 13);
    // Groups nest. After two starts the first end leaves 13, and only the second brings back 5.
    ASSERT_EQ(tvedCommand(TVT_STR, "_.UNDO", TVT_STR, "_GROUP", 0), TV_NORMAL);
    ASSERT_EQ(tvedCommand(TVT_STR, "_.UNDO", TVT_STR, "_END", 0), TV_NORMAL);
    EXPECT_EQ(undoctl(), 13);  // still inside the outer group
    ASSERT_EQ(tvedCommand(TVT_STR, "_.UNDO", TVT_STR, "_END", 0), TV_NORMAL);
    EXPECT_EQ(undoctl(), 5);
    ASSERT_EQ(tvedCommand(TVT_STR, "_.UNDO", TVT_STR, "_CONTROL", TVT_STR, "_ONE", 0), TV_NORMAL);
    EXPECT_EQ(undoctl(), 3);
    EXPECT_EQ(tvedCommand(TVT_STR, "_.UNDO", TVT_STR, "_GROUP", 0), TV_ERROR);  // one step: no groups
    // Shortened options are taken as well. The result is 1 and not the 5 of the start, so this
    // step does not bring back the 4 that _ONE took away.
    ASSERT_EQ(tvedCommand(TVT_STR, "_.UNDO", TVT_STR, "_C", TVT_STR, "_A", 0), TV_NORMAL);
    EXPECT_EQ(undoctl(), 1);
    EXPECT_EQ(tvedCommand(TVT_STR, "_.NOSUCH", 0), TV_ERROR);
    // The message names the command without the "_." it was given with.
    EXPECT_NE(transcript.find("Unknown command \"NOSUCH\"."), std::string::npos);
    // CMDACTIVE tells of the command only while it runs.
    tvResbuf rb{};
    tvedGetVar("CMDACTIVE", &rb);
    EXPECT_EQ(rb.value.i16, 0);
}

TEST_F(ServicesTest, SelectMakesThePreviousSelection)
{
    ASSERT_NE(tvhost::newDocument("", nullptr), 0);
    tvdsName set{};
    EXPECT_EQ(tvedSSGet("_P", nullptr, nullptr, nullptr, &set), TV_ERROR);  // nothing selected yet
    // The temporary array is gone when this statement ends, while the list serves two tvdbEntMake
    // calls below. The list must therefore hold the coordinates themselves and not a pointer to
    // them.
    tvResbuf* point = tvutBuildList(TVT_DXF0, "POINT", 10, std::array<double, 3>{0, 0, 0}.data(), 0);
    ASSERT_EQ(tvdbEntMake(point), TV_NORMAL);
    tvdsName a{};
    // Asked right after the first point is made; after the second one, tvdbEntLast would name that
    // instead.
    ASSERT_EQ(tvdbEntLast(&a), TV_NORMAL);
    ASSERT_EQ(tvdbEntMake(point), TV_NORMAL);
    tvdsName b{};
    ASSERT_EQ(tvdbEntLast(&b), TV_NORMAL);
    tvutRelRb(point);
    // With no source set a new one is started. The following calls pass the same set as source and
    // result, so it grows in place.
    ASSERT_EQ(tvedSSAdd(&a, nullptr, &set), TV_NORMAL);
    ASSERT_EQ(tvedSSAdd(&b, &set, &set), TV_NORMAL);
    ASSERT_EQ(tvedSSAdd(&b, &set, &set), TV_NORMAL);  // once only
    int32_t length = 0;
    ASSERT_EQ(tvedSSLength(&set, &length), TV_NORMAL);
    EXPECT_EQ(length, 2);
    ASSERT_EQ(tvedCommand(TVT_STR, "_.SELECT", TVT_PICKS, &set, TVT_STR, "", 0), TV_NORMAL);
    // The set is freed before "_P" is asked for, so the previous selection must not depend on the
    // caller's set.
    ASSERT_EQ(tvedSSFree(&set), TV_NORMAL);
    EXPECT_EQ(tvedSSLength(&set, &length), TV_ERROR);  // a freed set is no set
    tvdsName previous{};
    ASSERT_EQ(tvedSSGet("_P", nullptr, nullptr, nullptr, &previous), TV_NORMAL);
    tvdsName second{};
    // Members count from 0 in the order they were added: a is 0, b is 1, and 2 is past the end.
    ASSERT_EQ(tvedSSName(&previous, 1, &second), TV_NORMAL);
    EXPECT_EQ(second.w[0], b.w[0]);
    EXPECT_EQ(tvedSSName(&previous, 2, &second), TV_ERROR);
    EXPECT_EQ(tvedSSMemb(&a, &previous), TV_NORMAL);
    ASSERT_EQ(tvedSSDel(&a, &previous), TV_NORMAL);
    EXPECT_EQ(tvedSSMemb(&a, &previous), TV_ERROR);
    // Pick-first: set and cleared with an empty name.
    ASSERT_EQ(tvedSSSetFirst(&previous, nullptr), TV_NORMAL);
    tvdsName implied{};
    ASSERT_EQ(tvedSSGet("_I", nullptr, nullptr, nullptr, &implied), TV_NORMAL);
    tvdsName empty{};
    ASSERT_EQ(tvedSSSetFirst(&empty, &empty), TV_NORMAL);
    EXPECT_EQ(tvedSSGet("_I", nullptr, nullptr, nullptr, &implied), TV_ERROR);
}

TEST_F(ServicesTest, StringInputTakesTheQueuedAnswersAndFailsTheLineWithoutOne)
{
    // Two answers serve three reads. With 0 as first argument the read stops at the blank and
    // takes "two"; "words" stays queued for the next read, which passes 1 and takes the rest of
    // the line.
    tvhost::queueAnswers({"two words", "from the script"});
    char buffer[64];
    ASSERT_EQ(tvedGetString(0, "Word: ", buffer, sizeof buffer), TV_NORMAL);
    EXPECT_STREQ(buffer, "two");
    ASSERT_EQ(tvedGetString(1, nullptr, buffer, sizeof buffer), TV_NORMAL);
    EXPECT_STREQ(buffer, "words");
    char small[5];
    // Five bytes hold "from" and the terminator. Only the caller's copy is cut; the transcript
    // below shows the whole answer.
    ASSERT_EQ(tvedGetString(1, nullptr, small, sizeof small), TV_NORMAL);
    EXPECT_STREQ(small, "from");
    // No read has failed so far, so there are no reasons yet. The same call after the cancelled
    // read must return exactly one.
    EXPECT_TRUE(tvhost::endLine().empty());
    EXPECT_EQ(tvedGetString(1, "Name: ", buffer, sizeof buffer), TV_CANCEL);
    // The two reads with a null prompt add only their answers, each on its own line; the cancelled
    // one adds its prompt and *Cancel*.
    EXPECT_EQ(transcript, "Word: two\nwords\nfrom the script\nName: *Cancel*\n");
    std::vector<std::string> reasons = tvhost::endLine();
    ASSERT_EQ(reasons.size(), 1u);
    // The reason quotes the prompt without its closing colon and blank.
    EXPECT_EQ(reasons[0], "no answer was queued for the prompt \"Name\"");
}

TEST_F(ServicesTest, ResultBufferListsAreBuiltAndCopied)
{
    double point[3] = {1, 2, 3};
    // Values pass through a variable argument list, so each must have the type its code calls for:
    // 70000L is a long, while 7 and 1000 are plain ints. 70000 is also too large for 16 bits, so a
    // value cut to a short would show.
    tvResbuf* list = tvutBuildList(TVT_STR,
                                   "text",
                                   TVT_SHORT,
                                   7,
                                   TVT_LONG,
                                   70000L,
                                   TVT_REAL,
                                   2.5,
                                   TVT_POINT3D,
                                   point,
                                   TVT_LB,
                                   1000,
                                   "xdata",
                                   1070,
                                   3,
                                   TVT_LE,
                                   0);
    ASSERT_NE(list, nullptr);
    tvResbuf* copy = tvutCopyList(list);
    // The original is released before the copy is read, so the copy must own its texts and its
    // chain of nodes.
    tvutRelRb(list);
    std::vector<int> codes;
    for (tvResbuf* rb = copy; rb; rb = rb->next)
        codes.push_back(rb->code);
    // Nine nodes: the closing 0 ends the list and makes no node of its own.
    EXPECT_EQ(codes,
              (std::vector<int>{TVT_STR, TVT_SHORT, TVT_LONG, TVT_REAL, TVT_POINT3D, TVT_LB, 1000, 1070, TVT_LE}));
    EXPECT_STREQ(copy->value.text, "text");
    EXPECT_EQ(copy->next->next->value.i64, 70000);
    EXPECT_EQ(copy->next->next->next->next->value.point[2], 3.0);
    EXPECT_STREQ(copy->next->next->next->next->next->next->value.text, "xdata");
    tvutRelRb(copy);
    // An unknown code gives no list at all, so there is nothing to release here.
    EXPECT_EQ(tvutBuildList(4999, 0), nullptr);
}

TEST_F(ServicesTest, WildCardsMatchAsFiltersUseThem)
{
    // Commas separate alternatives, and one of them must match the whole text: "SPOT" does not
    // match "SH_SPOT". A "~" in front turns the whole pattern round, inside brackets only the set.
    // A backquote takes the next character literally, so "A`,B" is one pattern and not two. "."
    // stands for a character that is neither letter nor digit, and "?" needs exactly one
    // character, so it fails on an empty text.
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    } cases[] = {
        {"OVERHEAD", "DIRECT,OVERHEAD,SH_SPOT", true},
        {"overhead", "DIRECT,OVERHEAD", true},
        {"SPOT", "DIRECT,OVERHEAD,SH_SPOT", false},
        {"LMV_RENDER", "LMV_*", true},
        {"LMV", "LMV_*", false},
        {"A1", "A#", true},
        {"AB", "A#", false},
        {"AB", "A@", true},
        {"A-", "A.", true},
        {"ABC", "A?C", true},
        {"ABC", "~A*", false},
        {"XBC", "~A*", true},
        {"B", "[A-C]", true},
        {"D", "[A-C]", false},
        {"D", "[~A-C]", true},
        {"A,B", "A`,B", true},
        {"", "*", true},
        {"", "?", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tvutWcMatch(c.text, c.pattern) == TV_NORMAL, c.match) << c.text << " ~ " << c.pattern;
}

}  // namespace
