// Status checks, host error texts, the internal error, the host helpers
// (memory, strings, the spinner) and the error trap.
#include <cstring>

#include "hostfixture.h"
#include "shell/callcontext.h"
#include "shell/errortrap.h"
#include "shell/memory.h"
#include "shell/report.h"
#include "shell/spinner.h"

namespace {

using Report = HostFixture;

// A value for the host's ERRNO variable, with the answer and the exact text reportHostErrno must
// give for it. Numbers outside the host's range answer 0 and print nothing, while 104 shows the
// general text.
struct ErrnoCase {
    int errnoValue;
    int answer;
    const char* printed;
};

TEST_F(Report, HostErrnoTable)
{
    const ErrnoCase cases[] = {
        {87, 1, ""},  // 86..91 answer without a word
        {86, 1, ""},
        {91, 1, ""},
        {105, 0, ""},  // outside the host's numbers
        {0, 0, ""},
        {35, 1, "There is no such system variable.\n"},
        {104, 1, "The host could not complete the request.\n"},
    };
    for (const ErrnoCase& c : cases) {
        setShort("ERRNO", c.errnoValue);
        transcript.clear();
        // Neither expected answer is -1, so a match proves that the protected call ran to its end.
        int answer = -1;
        ASSERT_TRUE(runProtected([&] { answer = reportHostErrno(); }));
        EXPECT_EQ(answer, c.answer) << c.errnoValue;
        EXPECT_EQ(transcript, c.printed) << c.errnoValue;
    }
}

TEST_F(Report, RcCheckIsSilentInApiCalls)
{
    setShort("ERRNO", 35);
    int answer = -1;
    ASSERT_TRUE(runProtected([&] { answer = rcCheck(TV_ERROR); }));
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(transcript, "There is no such system variable.\n");
    transcript.clear();
    // The flag silences only the text; the answer for a failed status stays 0. It belongs to the
    // shared call context, so it is put back before the next check.
    callContext().inApiCall = true;
    ASSERT_TRUE(runProtected([&] { answer = rcCheck(TV_ERROR); }));
    callContext().inApiCall = false;
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(transcript, "");
    EXPECT_EQ(rcCheck(TV_NORMAL), 1);
}

TEST_F(Report, StatusCheckText)
{
    EXPECT_EQ(statusCheck(0), 1);
    EXPECT_EQ(statusCheck(12), 0);
    EXPECT_EQ(transcript, "\nStatus Check Failed:  12\n");
}

TEST_F(Report, InternalErrorShownOnceEndsEveryCall)
{
    bool reached = false;
    // fatalErrorf does not return to its caller: the recovery point takes over, runProtected
    // answers false and reached stays false.
    EXPECT_FALSE(runProtected([&] {
        fatalErrorf("code %s", "1001");
        reached = true;
    }));
    EXPECT_FALSE(reached);
    std::string first = transcript;
    EXPECT_NE(first.find("Render internal error: code 1001\n"), std::string::npos) << first;
    EXPECT_NE(first.find("** Render: Render internal error: code 1001"), std::string::npos) << first;  // the box
    transcript.clear();
    // A second internal error still ends its call but prints nothing, since the first one has
    // already been shown.
    EXPECT_FALSE(runProtected([] { reportInternalError("second"); }));
    EXPECT_EQ(transcript, "");
}

TEST_F(Report, AlertInArgumentForm)
{
    // With arguments given, an alert is written as a line of text; without them it goes to the
    // host's alert box.
    callContext().argsGiven = true;
    printAlert("look");
    callContext().argsGiven = false;
    EXPECT_EQ(transcript, "ALERT: look\n");
    transcript.clear();
    printAlert("boxed");
    EXPECT_EQ(tvhost::alerts().back(), "boxed");
    printLine("line");
    EXPECT_NE(transcript.find("line\n"), std::string::npos);
}

TEST_F(Report, FailedAllocationIsInternalErrorUnlessMayFail)
{
    tvhost::failAllocationsAfter(0);
    // A non-null start value, so the null at the end can only have come from rendMalloc. The first
    // call ends before it assigns anything.
    void* block = reinterpret_cast<void*>(1);
    EXPECT_FALSE(runProtected([&] { block = rendMalloc(64); }));
    tvhost::failAllocationsAfter(-1);
    EXPECT_NE(transcript.find("Render internal error: out of memory (64 bytes asked for)"), std::string::npos)
        << transcript;
    tvhost::failAllocationsAfter(0);
    // With this set, a failed allocation is handed back as null and the call goes on.
    setMayFail(true);
    ASSERT_TRUE(runProtected([&] { block = rendMalloc(64); }));
    setMayFail(false);
    tvhost::failAllocationsAfter(-1);
    EXPECT_EQ(block, nullptr);
}

TEST_F(Report, StringHelpers)
{
    char* text = rendStrDup("abc");
    // The new text is the old one, so it has to be copied before the old one is freed.
    strReplace(&text, text);  // the field's own text
    EXPECT_STREQ(text, "abc");
    strReplace(&text, nullptr);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(rendStrDup(nullptr), nullptr);
}

TEST_F(Report, SpinnerTurnsOneFrameAStep)
{
    int counter = 0;
    for (int i = 0; i < 5; ++i)
        spinnerStep(&counter, "Working ");
    // The frame follows the counter modulo 4, so the fifth step, with the counter at 4, shows the
    // first frame again.
    EXPECT_EQ(transcript, "\rWorking |\rWorking /\rWorking -\rWorking \\\rWorking |");
    EXPECT_EQ(counter, 5);
    transcript.clear();
    counter = -1;  // switched off
    spinnerStep(&counter, "Working ");
    EXPECT_EQ(transcript, "");
    EXPECT_EQ(counter, -1);
}

// The error trap.
TEST_F(Report, NestedThrowsKeepTheFirstCode)
{
    errorClearCodes();
    int outerCode = errorProtect([&] {
        // The inner frame catches code 12 and returns it, so the outer function goes on to throw
        // 34. The first code stays until errorClearCodes, while the last code follows each throw.
        EXPECT_EQ(errorProtect([] { errorThrow(12, "inner"); }), 12);
        errorThrow(34, "outer");
    });
    EXPECT_EQ(outerCode, 34);
    EXPECT_EQ(errorFirstCode(), 12);
    EXPECT_EQ(errorLastCode(), 34);
    EXPECT_STREQ(errorLastArgument(), "outer");
}

TEST_F(Report, IoCheckKeepsACopyOfTheName)
{
    errorClearCodes();
    {
        char name[32];
        std::strcpy(name, "scene.klt");
        // A count of 0 is the failure, and true selects the write error.
        EXPECT_EQ(errorProtect([&] { errorCheckIo(0, name, true); }), errWrite);
        // Overwrites the caller's buffer, so the name checked below can only come from a copy made
        // at the throw.
        std::memset(name, 'x', sizeof name - 1);  // the thrower's buffer goes away
    }
    EXPECT_EQ(errorLastCode(), errWrite);
    EXPECT_STREQ(errorLastArgument(), "scene.klt");
    EXPECT_EQ(errorProtect([] { errorCheckIo(1, "f", false); }), 0);
    EXPECT_EQ(errorProtect([] { errorCheckNotNull(static_cast<int*>(nullptr)); }), errOutOfMemory);
    EXPECT_EQ(errorLastCode(), errOutOfMemory);
    // Records a code and its argument without throwing, so it needs no errorProtect around it.
    errorSetCode(9, "kept?");
    EXPECT_EQ(errorLastCode(), 9);
    EXPECT_STREQ(errorLastArgument(), "kept?") << "no argument was stored by the null-pointer throw";
}

// With no errorProtect around it, a throw becomes an internal error and ends the call at the
// recovery point.
TEST_F(Report, ThrowWithoutFrameEndsTheCall)
{
    EXPECT_FALSE(runProtected([] { errorThrow(57, "x"); }));
    EXPECT_NE(transcript.find("internal error"), std::string::npos);
}

TEST_F(Report, ClearHelpers)
{
    char* block = static_cast<char*>(rendMalloc(8));
    // The variable itself is set to null, so a second call on it does nothing.
    freeAndClear(block);
    EXPECT_EQ(block, nullptr);
    freeAndClear(block);  // a null variable: nothing
    std::FILE* f = std::tmpfile();
    closeAndClear(f);
    EXPECT_EQ(f, nullptr);
    closeAndClear(f);
}

}  // namespace
