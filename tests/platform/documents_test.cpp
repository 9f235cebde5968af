// Documents and functions: the notifications a module's reactor gets when
// documents open, switch and close, the drawing messages, SDI, function
// tables per document, invoking functions and the values they give back.
#include "hostfixture.h"
#include "tv/tvap.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace {

using Log = std::vector<std::string>;

// Each test begins with document 1 open and the module loaded after it, so the log's first entries
// concern a document that was there before the module.
class DocumentTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_EQ(tvhost::newDocument("", nullptr), 1);
        std::string error;
        ASSERT_TRUE(tvhost::loadModule(testModule("testmod.tvx"), &error)) << error;
        // The module exports a function that gives the address of its log. The fixture keeps that
        // pointer, so entries added later show up without another lookup. The check on the next
        // line must come before the call, which would otherwise go through a null pointer.
        auto get = reinterpret_cast<const Log* (*)()>(tvhost::moduleSymbol("testmod.tvx", "testmodLog"));
        ASSERT_NE(get, nullptr);
        log = get();
    }

    // The log entries since the last call.
    Log since()
    {
        // Copies the entries from `seen` to the end, then moves `seen` there. With three entries
        // read and five added, the next call gives entries 3 to 7; with nothing added it gives an
        // empty list. The log must not shrink between calls, or the start would lie past the end.
        Log fresh(log->begin() + static_cast<long>(seen), log->end());
        seen = log->size();
        return fresh;
    }

    const Log* log = nullptr;
    // How many log entries `since()` has handed out already.
    size_t seen = 0;
};

TEST_F(DocumentTest, OpeningSwitchingAndClosingNotifyInOrder)
{
    // This first call also drains what SetUp caused, so that later expectations hold the entries
    // of their own step alone.
    EXPECT_EQ(since(), (Log{"message 1", "ensure 1", "message 3"}));
    ASSERT_EQ(tvhost::newDocument("", nullptr), 2);
    EXPECT_EQ(since(), (Log{"created 2", "left 1", "switch 2", "ensure 2", "message 3"}));
    ASSERT_TRUE(tvhost::switchDocument(1));
    // Document 1 had its drawing loaded already: no second message 3.
    EXPECT_EQ(since(), (Log{"left 2", "switch 1"}));
    // Switching to the document that is already current succeeds and notifies nobody.
    ASSERT_TRUE(tvhost::switchDocument(1));
    EXPECT_TRUE(since().empty());
    // Closing another document makes it current for its unload, then the
    // previous one comes back.
    ASSERT_TRUE(tvhost::closeDocument(2));
    EXPECT_EQ(since(), (Log{"left 1", "switch 2", "ensure 2", "message 4", "left 2", "destroyed 2", "switch 1"}));
    EXPECT_EQ(tvhost::documentNumbers(), std::vector<int>{1});
    // The number of a closed document is refused, and the failed switch leaves document 1 current.
    EXPECT_FALSE(tvhost::switchDocument(2));
    EXPECT_EQ(tvapDocManager()->curDocument()->number(), 1);
}

TEST_F(DocumentTest, SdiReplacesTheDrawingOfTheOneDocument)
{
    since();
    tvResbuf one{};
    one.code = TVT_SHORT;
    one.value.i16 = 1;
    ASSERT_EQ(tvedSetVar("SDI", &one), TV_NORMAL);
    // With SDI on, the number stays 1 and no created, switch or destroyed entry appears: message 4
    // comes for the old drawing, then message 3 for the new one.
    ASSERT_EQ(tvhost::newDocument("", nullptr), 1);
    EXPECT_EQ(since(), (Log{"ensure 1", "message 4", "ensure 1", "message 3"}));
    EXPECT_EQ(tvhost::documentNumbers(), std::vector<int>{1});
    // With SDI off a second document opens; SDI cannot be set while two are open.
    one.value.i16 = 0;
    ASSERT_EQ(tvedSetVar("SDI", &one), TV_NORMAL);
    ASSERT_EQ(tvhost::newDocument("", nullptr), 2);
    one.value.i16 = 1;
    EXPECT_EQ(tvedSetVar("SDI", &one), TV_ERROR);
}

TEST_F(DocumentTest, FunctionsBelongToTheirDocumentAndItsDrawing)
{
    EXPECT_TRUE(tvhost::functionDefined("C:ECHO"));
    EXPECT_TRUE(tvhost::functionDefined("leer"));  // the local name of tvedDefunEx
    ASSERT_EQ(tvhost::newDocument("", nullptr), 2);
    EXPECT_TRUE(tvhost::functionDefined("c:echo"));
    ASSERT_TRUE(tvhost::closeDocument(2));
    ASSERT_TRUE(tvhost::closeDocument(1));
    // With both documents closed there is no function table left to search, and invoking the name
    // reports Undefined, not Failed.
    EXPECT_FALSE(tvhost::functionDefined("c:echo"));
    EXPECT_EQ(tvhost::invoke("c:echo", nullptr, nullptr), tvhost::Outcome::Undefined);
}

TEST_F(DocumentTest, InvokeGivesBackWhatTheFunctionReturned)
{
    tvResbuf* args = tvutBuildList(TVT_STR, "a", TVT_SHORT, 5, 0);
    tvResbuf* result = nullptr;
    ASSERT_EQ(tvhost::invoke("c:echo", args, &result), tvhost::Outcome::Value);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->code, TVT_STR);
    EXPECT_STREQ(result->value.text, "a");
    ASSERT_NE(result->next, nullptr);
    EXPECT_EQ(result->next->value.i16, 5);
    tvutRelRb(result);
    tvutRelRb(args);
    // `result` still holds the released list here, so the call has to set it to null itself when
    // there is no value.
    EXPECT_EQ(tvhost::invoke("c:void", nullptr, &result), tvhost::Outcome::NoValue);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(tvhost::invoke("c:fail", nullptr, &result), tvhost::Outcome::Failed);
    // `c:twice` returns 1 and then 2, as the trace test shows; the later value is the one the
    // caller gets.
    ASSERT_EQ(tvhost::invoke("c:twice", nullptr, &result), tvhost::Outcome::Value);
    EXPECT_EQ(result->value.i16, 2);
    tvutRelRb(result);
    // No function is being invoked out here.
    EXPECT_EQ(tvedGetFunCode(), -1);
    EXPECT_EQ(tvedRetInt(1), TV_ERROR);
}

TEST_F(DocumentTest, TracePrintsWhatModulesDo)
{
    tvhost::setTrace("return", true);
    tvhost::setTrace("document", true);
    transcript.clear();
    tvResbuf* result = nullptr;
    tvhost::invoke("c:twice", nullptr, &result);
    tvutRelRb(result);
    tvhost::invoke("c:void", nullptr, nullptr);
    tvhost::setTrace("all", false);
    EXPECT_EQ(transcript,
              "[host] documentEnsureCurrent 1\n[host] return 1\n[host] return 2\n"
              "[host] documentEnsureCurrent 1\n[host] return void\n");
}

TEST_F(DocumentTest, SymbolsAreKeptPerDocument)
{
    tvResbuf* one = tvutBuildList(TVT_SHORT, 1, 0);
    // The list can be released straight after this call, because the document keeps a copy: the
    // value is read back further down, after the release.
    ASSERT_EQ(tvedPutSym("LMV_RENDER", one), TV_NORMAL);
    tvutRelRb(one);
    ASSERT_EQ(tvhost::newDocument("", nullptr), 2);
    tvResbuf* value = nullptr;
    // A symbol without a value is no error: the call returns TV_NORMAL and a null list. Names are
    // matched without regard to case.
    ASSERT_EQ(tvedGetSym("lmv_render", &value), TV_NORMAL);
    EXPECT_EQ(value, nullptr);
    ASSERT_TRUE(tvhost::switchDocument(1));
    ASSERT_EQ(tvedGetSym("lmv_render", &value), TV_NORMAL);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->value.i16, 1);
    tvutRelRb(value);
    // Putting a null list takes the symbol's value away again.
    ASSERT_EQ(tvedPutSym("LMV_RENDER", nullptr), TV_NORMAL);
    ASSERT_EQ(tvedGetSym("lmv_render", &value), TV_NORMAL);
    EXPECT_EQ(value, nullptr);
}

}  // namespace
