// The system-variable table: types and defaults, refusals, and variables
// that belong to each drawing.
#include <cstring>

#include "hostfixture.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace {

// Reads and sets variables through tvResbuf, where the code says which member of the value is
// valid. A refused tvedSetVar returns TV_ERROR and leaves its reason in ERRNO, which errnoNow
// fetches. Texts that tvedGetVar returns belong to the caller and are freed with tvrl_free.
class SysvarTest : public HostTest {};

// ERRNO is itself read with tvedGetVar. Call this right after the refusal in question, since a
// later one replaces the reason.
int errnoNow()
{
    tvResbuf rb{};
    tvedGetVar("ERRNO", &rb);
    return rb.value.i16;
}

TEST_F(SysvarTest, DefaultsHaveTheirTypes)
{
    ASSERT_NE(tvhost::newDocument("", nullptr), 0);
    // "cmddia" is in small letters to show that names are found without regard to case.
    struct Short {
        const char* name;
        int value;
    } shorts[] = {{"CMDACTIVE", 0},
                  {"CMDECHO", 1},
                  {"SDI", 0},
                  {"cmddia", 1},
                  {"UNDOCTL", 5},
                  {"TILEMODE", 1},
                  {"CVPORT", 2},
                  {"HANDLES", 1},
                  {"MENUCTL", 1},
                  {"HIGHLIGHT", 1},
                  {"ERRNO", 0},
                  {"REGENMODE", 1},
                  {"DRAGMODE", 2},
                  {"BLIPMODE", 0}};
    for (const Short& s : shorts) {
        // A new structure for each name, so a value left by the previous turn cannot pass for this
        // one.
        tvResbuf rb{};
        ASSERT_EQ(tvedGetVar(s.name, &rb), TV_NORMAL) << s.name;
        EXPECT_EQ(rb.code, TVT_SHORT) << s.name;
        EXPECT_EQ(rb.value.i16, s.value) << s.name;
    }
    struct Text {
        const char* name;
        const char* value;
    } texts[] = {{"PROGRAM", "tvrl"}, {"PRODUCT", "Tavrel"}, {"SYSCODEPAGE", "UTF-8"}, {"DRWNAME", "Drawing1.tvds"}};
    for (const Text& t : texts) {
        tvResbuf rb{};
        ASSERT_EQ(tvedGetVar(t.name, &rb), TV_NORMAL) << t.name;
        // This must stop the test on a wrong type: the next lines use the value as a text pointer
        // and free it.
        ASSERT_EQ(rb.code, TVT_STR) << t.name;
        EXPECT_STREQ(rb.value.text, t.value);
        tvrl_free(rb.value.text);
    }
    tvResbuf rb{};
    ASSERT_EQ(tvedGetVar("ENTMODS", &rb), TV_NORMAL);
    EXPECT_EQ(rb.code, TVT_LONG);
    ASSERT_EQ(tvedGetVar("VIEWDIR", &rb), TV_NORMAL);
    EXPECT_EQ(rb.code, TVT_POINT3D);
    EXPECT_EQ(rb.value.point[2], 1.0);
    ASSERT_EQ(tvedGetVar("FACETRES", &rb), TV_NORMAL);
    EXPECT_EQ(rb.code, TVT_REAL);
    EXPECT_EQ(rb.value.real, 0.5);
}

TEST_F(SysvarTest, RefusalsSetErrno)
{
    tvResbuf value{};
    value.code = TVT_SHORT;
    value.value.i16 = 4;
    // The type is right here, so the refusal can only come from the variable being read-only.
    EXPECT_EQ(tvedSetVar("CMDACTIVE", &value), TV_ERROR);
    EXPECT_EQ(errnoNow(), TV_ERRNO_READ_ONLY);
    EXPECT_EQ(tvedSetVar("NOSUCHVAR", &value), TV_ERROR);
    EXPECT_EQ(errnoNow(), TV_ERRNO_UNKNOWN_VARIABLE);
    // Still a short, but 2 is outside what CMDECHO takes, so range and not type is the reason.
    value.value.i16 = 2;
    EXPECT_EQ(tvedSetVar("CMDECHO", &value), TV_ERROR);
    EXPECT_EQ(errnoNow(), TV_ERRNO_OUT_OF_RANGE);
    // The text "1" is not turned into the number 1, even though that number would be in range.
    tvResbuf* text = tvutBuildList(TVT_STR, "1", 0);
    EXPECT_EQ(tvedSetVar("CMDECHO", text), TV_ERROR);
    EXPECT_EQ(errnoNow(), TV_ERRNO_WRONG_TYPE);
    tvutRelRb(text);
    // A long in range is taken by a short variable; the host may force a
    // read-only one.
    tvResbuf wide{};
    wide.code = TVT_LONG;
    wide.value.i64 = 0;
    EXPECT_EQ(tvedSetVar("CMDECHO", &wide), TV_NORMAL);
    value.value.i16 = 4;
    // The same value that tvedSetVar refused above is taken when the host itself sets it.
    EXPECT_EQ(tvhost::forceVar("CMDACTIVE", &value), TV_NORMAL);
    tvResbuf rb{};
    tvedGetVar("CMDACTIVE", &rb);
    EXPECT_EQ(rb.value.i16, 4);
    tvedGetVar("CMDECHO", &rb);
    EXPECT_EQ(rb.value.i16, 0);
}

TEST_F(SysvarTest, DrawingVariablesBelongToTheirDocument)
{
    // Documents are numbered from 1, and a new one becomes the current one, so the next tvedSetVar
    // acts on it.
    ASSERT_EQ(tvhost::newDocument("", nullptr), 1);
    tvResbuf zero{};
    zero.code = TVT_SHORT;
    ASSERT_EQ(tvedSetVar("TILEMODE", &zero), TV_NORMAL);
    ASSERT_EQ(tvhost::newDocument("", nullptr), 2);
    tvResbuf rb{};
    tvedGetVar("TILEMODE", &rb);
    // The second drawing has the default 1 although the first was set to 0; switching back must
    // bring the 0 again.
    EXPECT_EQ(rb.value.i16, 1);
    tvedGetVar("DRWNAME", &rb);
    EXPECT_STREQ(rb.value.text, "Drawing2.tvds");
    tvrl_free(rb.value.text);
    ASSERT_TRUE(tvhost::switchDocument(1));
    tvedGetVar("TILEMODE", &rb);
    EXPECT_EQ(rb.value.i16, 0);
    // The host's own variables are shared.
    tvedSetVar("CMDECHO", &zero);
    ASSERT_TRUE(tvhost::switchDocument(2));
    // Set while document 1 was current and read from document 2: the 0 replaces the default 1 for
    // both.
    tvedGetVar("CMDECHO", &rb);
    EXPECT_EQ(rb.value.i16, 0);
}

}  // namespace
