// The host commands of text styles, views and the UCS: STYLE with its
// questions (the vertical one waits for a later answer), DVIEW and VIEW
// giving the view records a module reads back, UCS moving the user's
// system under the view, and the display system of tvedTrans.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "entitylists.h"
#include "hostfixture.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace {

using testlists::group;
using testlists::List;

constexpr double pi = 3.14159265358979323846;

// The tests read 0 as no command waiting and bit 1 as a command that still wants answers.
int cmdactive()
{
    tvResbuf rb{};
    tvedGetVar("CMDACTIVE", &rb);
    return rb.value.i16;
}

// An assertion that fails here leaves this helper only; the test goes on with the old contents of
// p. The copied size is written out because p is a pointer inside the function, whatever its
// declaration looks like.
void point(const char* name, double p[3])
{
    tvResbuf rb{};
    ASSERT_EQ(tvedGetVar(name, &rb), TV_NORMAL) << name;
    std::memcpy(p, rb.value.point, 3 * sizeof(double));
}

// Uses EXPECT because the function returns a value, which a fatal assertion does not allow.
double real(const char* name)
{
    tvResbuf rb{};
    EXPECT_EQ(tvedGetVar(name, &rb), TV_NORMAL) << name;
    return rb.value.real;
}

void expectPoint(const double* got, double x, double y, double z, const char* what)
{
    EXPECT_NEAR(got[0], x, 1e-9) << what;
    EXPECT_NEAR(got[1], y, 1e-9) << what;
    EXPECT_NEAR(got[2], z, 1e-9) << what;
}

// The display axes as a module rebuilds them from a view record: z along
// the direction, x = (0, 0, 1) x z, the world axes for a direction along
// Z (x reversed when it points down), then turned about z by -twist.
void referenceAxes(const double d[3], double twist, double x[3], double y[3])
{
    // The direction must have some length; it is divided by n at once.
    double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    double z[3] = {d[0] / n, d[1] / n, d[2] / n};
    double cx[3] = {-z[1], z[0], 0.0};  // (0, 0, 1) x z
    // The length of the direction's part in the XY plane. It reaches 0 when the view looks along
    // Z, where the cross product gives no X axis to normalise.
    double m = std::sqrt(cx[0] * cx[0] + cx[1] * cx[1]);
    double ax[3], ay[3];
    if (m < 1e-12) {
        // Seen from below, z is (0, 0, -1): X becomes (-1, 0, 0) while Y stays (0, 1, 0), which
        // keeps the three axes right-handed.
        ax[0] = z[2] < 0 ? -1 : 1;
        ax[1] = ax[2] = 0;
        ay[0] = 0;
        ay[1] = 1;
        ay[2] = 0;
    } else {
        for (int i = 0; i < 3; ++i)
            ax[i] = cx[i] / m;
        // Y is z x X, already of unit length since both are unit vectors at right angles.
        ay[0] = z[1] * ax[2] - z[2] * ax[1];
        ay[1] = z[2] * ax[0] - z[0] * ax[2];
        ay[2] = z[0] * ax[1] - z[1] * ax[0];
    }
    // With a twist of 90 degrees and the direction along Z, c is 0 and s is -1, so X becomes (0,
    // -1, 0) and Y becomes (1, 0, 0). Both are built from the unturned ax and ay, so neither turn
    // disturbs the other.
    double c = std::cos(-twist), s = std::sin(-twist);
    for (int i = 0; i < 3; ++i) {
        x[i] = c * ax[i] + s * ay[i];
        y[i] = -s * ax[i] + c * ay[i];
    }
}

class ViewTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // A new document for each test, so views, styles and the UCS start from the same state.
        ASSERT_NE(tvhost::newDocument("", nullptr), 0);
    }
};

// ---- STYLE ----

TEST_F(ViewTest, StyleWritesItsGroupsAndAsksVerticalOnlyOfAFontThatAllowsIt)
{
    // The generation is the sum of 2 for backwards and 4 for upside down, so the last case gives
    // 6.
    struct Case {
        const char* font;
        const char* backwards;
        const char* upsideDown;
        bool waits;  // the font can be set vertically: the question waits
        int generation;
    } cases[] = {
        {"simplex", "_NO", "_NO", false, 0},
        {"simplex.shx", "_YES", "_NO", false, 2},
        {"txt", "_NO", "_YES", true, 4},
        {"txt,simplex", "_Y", "_Y", true, 6},
    };
    // The cases write the same style one after another, so each also shows that a later STYLE
    // replaces the font, the big font and the flags of the one before. The last one leaves the
    // values that the Enter answers below rely on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        // The answers stop before the vertical question. With simplex the command is then
        // complete; with txt it returns TV_NORMAL all the same, but stays active.
        ASSERT_EQ(tvedCommand(TVT_STR,
                              "_.STYLE",
                              TVT_STR,
                              "umbrix",
                              TVT_STR,
                              c.font,
                              TVT_REAL,
                              0.2,
                              TVT_REAL,
                              1.0,
                              TVT_REAL,
                              0.0,
                              TVT_STR,
                              c.backwards,
                              TVT_STR,
                              c.upsideDown,
                              0),
                  TV_NORMAL)
            << transcript;
        EXPECT_EQ(cmdactive() & 1, c.waits ? 1 : 0);
        if (c.waits) {
            // Nothing is written until the last question is answered.
            ASSERT_EQ(tvedCommand(TVT_STR, "_NO", 0), TV_NORMAL) << transcript;
            EXPECT_EQ(cmdactive(), 0);
        }
        List style(tvdbTblSearch("STYLE", "UMBRIX", 0));
        ASSERT_NE(style.rb, nullptr);
        EXPECT_STREQ(group(style.rb, 2)->value.text, "UMBRIX");
        std::string font = c.font;
        // Without a comma find gives npos and substr keeps the whole name; "txt,simplex" gives
        // "txt". The part after the comma is the big font, expected in group 4.
        std::string primary = font.substr(0, font.find(','));
        EXPECT_EQ(group(style.rb, 3)->value.text, primary);
        if (font.find(',') != std::string::npos)
            EXPECT_STREQ(group(style.rb, 4)->value.text, "simplex");
        else
            EXPECT_EQ(group(style.rb, 4), nullptr);
        EXPECT_EQ(group(style.rb, 40)->value.real, 0.2);
        EXPECT_EQ(group(style.rb, 41)->value.real, 1.0);
        EXPECT_EQ(group(style.rb, 50)->value.real, 0.0);
        // 0 in both kinds of case: the question was not asked, or was answered _NO.
        EXPECT_EQ(group(style.rb, 70)->value.i16, 0);
        EXPECT_EQ(group(style.rb, 71)->value.i16, c.generation);
        tvResbuf rb{};
        ASSERT_EQ(tvedGetVar("TEXTSTYLE", &rb), TV_NORMAL);
        EXPECT_STREQ(rb.value.text, "UMBRIX");
        // The text that tvedGetVar puts in the buffer belongs to the caller and has to be
        // released.
        tvrl_free(rb.value.text);
    }
    // A vertical style; Enter keeps what the style had; the handle stays.
    List before(tvdbTblSearch("STYLE", "UMBRIX", 0));
    // Copied into a string, to be compared with the handle after the style is changed: the record
    // must be altered in place and not replaced by a new one.
    std::string handle = group(before.rb, 5)->value.text;
    // Enter answers the font, the height, backwards and upside down; width, obliquing and vertical
    // get new values. So txt, simplex, 0.2 and the generation 6 must survive from the last case
    // above.
    ASSERT_EQ(tvedCommand(TVT_STR,
                          "_.STYLE",
                          TVT_STR,
                          "UMBRIX",
                          TVT_STR,
                          "",
                          TVT_STR,
                          "",
                          TVT_REAL,
                          0.8,
                          TVT_REAL,
                          15.0,
                          TVT_STR,
                          "",
                          TVT_STR,
                          "",
                          TVT_STR,
                          "_YES",
                          0),
              TV_NORMAL)
        << transcript;
    EXPECT_EQ(cmdactive(), 0);
    List after(tvdbTblSearch("STYLE", "UMBRIX", 0));
    EXPECT_EQ(group(after.rb, 5)->value.text, handle);
    EXPECT_STREQ(group(after.rb, 3)->value.text, "txt");
    EXPECT_STREQ(group(after.rb, 4)->value.text, "simplex");
    EXPECT_EQ(group(after.rb, 40)->value.real, 0.2);
    EXPECT_EQ(group(after.rb, 41)->value.real, 0.8);
    // The answer is in degrees and the record in radians: 15 becomes about 0.2618.
    EXPECT_NEAR(group(after.rb, 50)->value.real, 15.0 * pi / 180.0, 1e-15);
    // The vertical answer shows as 4 in group 70, apart from the generation flags in group 71.
    EXPECT_EQ(group(after.rb, 70)->value.i16, 4);
    EXPECT_EQ(group(after.rb, 71)->value.i16, 6);
}

TEST_F(ViewTest, StyleRefusesWhatItCannotUseAndMakesNothing)
{
    // Each case spoils one answer and keeps the others acceptable. The last uses an obliquing of
    // -85, still within the limit, so that only MAYBE can be the reason; 85.5 is just past it.
    struct Case {
        const char* why;
        const char* font;
        double width;
        double obliquing;
        const char* backwards;
    } cases[] = {
        {"a font not on the search path", "nosuchfont", 1.0, 0.0, "_NO"},
        {"a big font not on the search path", "txt,nosuchbig", 1.0, 0.0, "_NO"},
        {"a width factor of 0", "simplex", 0.0, 0.0, "_NO"},
        {"an obliquing angle past 85 degrees", "simplex", 1.0, 85.5, "_NO"},
        {"an answer that is neither yes nor no", "simplex", 1.0, -85.0, "MAYBE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(tvedCommand(TVT_STR,
                              "_.STYLE",
                              TVT_STR,
                              "BAD",
                              TVT_STR,
                              c.font,
                              TVT_REAL,
                              0.2,
                              TVT_REAL,
                              c.width,
                              TVT_REAL,
                              c.obliquing,
                              TVT_STR,
                              c.backwards,
                              TVT_STR,
                              "_NO",
                              0),
                  TV_ERROR);
        // A refused command must also be over, or the next case's answers would go to it.
        EXPECT_EQ(cmdactive(), 0);
        List style(tvdbTblSearch("STYLE", "BAD", 0));
        EXPECT_EQ(style.rb, nullptr);
    }
    // The refusals must not change the current style either; a new document has STANDARD.
    tvResbuf rb{};
    ASSERT_EQ(tvedGetVar("TEXTSTYLE", &rb), TV_NORMAL);
    EXPECT_STREQ(rb.value.text, "STANDARD");
    tvrl_free(rb.value.text);
}

TEST_F(ViewTest, AStyleLeftWaitingFailsTheLineAndIsCancelled)
{
    // The answers end after the font, so the command waits for the height with nothing written
    // yet.
    ASSERT_EQ(tvedCommand(TVT_STR, "_.STYLE", TVT_STR, "HALF", TVT_STR, "txt", 0), TV_NORMAL);
    EXPECT_EQ(cmdactive(), 1);
    // Ending the line hands back one reason, which names the command left open, and cancels it.
    // The lookup below shows that the half-answered style was not made.
    std::vector<std::string> reasons = tvhost::endLine();
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_NE(reasons[0].find("STYLE"), std::string::npos) << reasons[0];
    EXPECT_EQ(cmdactive(), 0);
    List style(tvdbTblSearch("STYLE", "HALF", 0));
    EXPECT_EQ(style.rb, nullptr);
    // The next command is a command of its own again.
    EXPECT_EQ(tvedCommand(TVT_STR, "_.HANDLES", TVT_STR, "_ON", 0), TV_NORMAL);
    // Typed at the command line, running out of answers is Enter: the
    // style is made with what it had to go on.
    EXPECT_EQ(tvhost::runCommand("STYLE", {"TYPED", "simplex"}), TV_NORMAL) << transcript;
    List typed(tvdbTblSearch("STYLE", "TYPED", 0));
    EXPECT_NE(typed.rb, nullptr);
}

// ---- DVIEW, VIEW, UCS ----

TEST_F(ViewTest, DviewThenViewSaveGiveTheViewGroupsAndRestoreBringsThemBack)
{
    // The UCS moved to (10, 0, 0): answers and the view's variables are
    // in the UCS, the view record in the world.
    const double origin[3] = {10, 0, 0};
    // The UCS is set first, so that the points given to DVIEW and the world points in the record
    // differ by 10 in X and cannot be confused.
    ASSERT_EQ(tvedCommand(TVT_STR, "_.UCS", TVT_STR, "_ORIGIN", TVT_POINT3D, origin, 0), TV_NORMAL) << transcript;
    tvdsName face{};
    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
    // Gives DVIEW an entity to select; its shape plays no part in the checks.
    tvResbuf* list = tvutBuildList(TVT_DXF0, "3DFACE", 10, a, 11, b, 12, c, 0);
    ASSERT_EQ(tvdbEntMake(list), TV_NORMAL);
    tvutRelRb(list);
    ASSERT_EQ(tvdbEntLast(&face), TV_NORMAL);
    // The camera less the target is (3, 4, 12), the direction looked for below. It keeps its
    // length of 13 and is not made a unit vector.
    const double target[3] = {1, 2, 0}, camera[3] = {4, 6, 12};
    // The empty answer after the face ends the selection. _OFF clears perspective, _DI turns it on
    // again with Enter keeping the distance, and _ZO follows it, so that its 35 is taken as the
    // lens length. The last empty answer leaves the command.
    ASSERT_EQ(tvedCommand(TVT_STR,
                          "_.DVIEW",
                          TVT_ENAME,
                          &face,
                          TVT_STR,
                          "",
                          TVT_STR,
                          "_OFF",
                          TVT_STR,
                          "_PO",
                          TVT_POINT3D,
                          target,
                          TVT_POINT3D,
                          camera,
                          TVT_STR,
                          "_TW",
                          TVT_REAL,
                          30.0,
                          TVT_STR,
                          "_DI",
                          TVT_STR,
                          "",
                          TVT_STR,
                          "_ZO",
                          TVT_REAL,
                          35.0,
                          TVT_STR,
                          "",
                          0),
              TV_NORMAL)
        << transcript;
    ASSERT_EQ(tvedCommand(TVT_STR, "_.VIEW", TVT_STR, "_SA", TVT_STR, "CAM1", 0), TV_NORMAL) << transcript;
    List view(tvdbTblSearch("VIEW", "CAM1", 0));
    ASSERT_NE(view.rb, nullptr);
    EXPECT_STREQ(group(view.rb, 0)->value.text, "VIEW");
    EXPECT_STREQ(group(view.rb, 2)->value.text, "CAM1");
    // Setting the points centres the view on the target, and the record counts its centre from
    // there, hence 0, 0.
    expectPoint(group(view.rb, 10)->value.point, 0, 0, 0, "centre");
    expectPoint(group(view.rb, 11)->value.point, 3, 4, 12, "direction");
    // The target given as (1, 2, 0) in the UCS is stored in the world, 10 further along X.
    expectPoint(group(view.rb, 12)->value.point, 11, 2, 0, "target");
    EXPECT_EQ(group(view.rb, 40)->value.real, 9.0);                       // VIEWSIZE as it was
    // The width follows from the height: 9 * 640 / 480 = 12.
    EXPECT_NEAR(group(view.rb, 41)->value.real, 9.0 * 640 / 480, 1e-12);  // by the screen's aspect
    EXPECT_EQ(group(view.rb, 42)->value.real, 35.0);
    EXPECT_EQ(group(view.rb, 43)->value.real, 0.0);
    EXPECT_EQ(group(view.rb, 44)->value.real, 0.0);
    EXPECT_NEAR(group(view.rb, 50)->value.real, pi / 6, 1e-15);
    EXPECT_EQ(group(view.rb, 70)->value.i16, 0);
    EXPECT_EQ(group(view.rb, 71)->value.i16, 1);  // perspective, from _DI

    double p[3];
    point("TARGET", p);
    expectPoint(p, 1, 2, 0, "TARGET in the UCS");
    // A direction is not touched by moving the origin, so VIEWDIR reads the same in the UCS as in
    // the world.
    point("VIEWDIR", p);
    expectPoint(p, 3, 4, 12, "VIEWDIR");
    // Back in the world the same view reads in world coordinates.
    ASSERT_EQ(tvedCommand(TVT_STR, "_.UCS", TVT_STR, "_W", 0), TV_NORMAL);
    point("TARGET", p);
    expectPoint(p, 11, 2, 0, "TARGET in the world");
    // VIEWCTR is the target's place here, since the view is centred on it, and like TARGET it
    // reads in the current UCS.
    point("VIEWCTR", p);
    expectPoint(p, 11, 2, 0, "VIEWCTR");

    // Another view, then the saved one again.
    const double o[3] = {0, 0, 0}, up[3] = {0, 0, 5};
    // This time nothing is selected, and the option names are written in full where the first call
    // used short ones.
    ASSERT_EQ(tvedCommand(TVT_STR,
                          "_.DVIEW",
                          TVT_STR,
                          "",
                          TVT_STR,
                          "_POINTS",
                          TVT_POINT3D,
                          o,
                          TVT_POINT3D,
                          up,
                          TVT_STR,
                          "_OFF",
                          TVT_STR,
                          "_TWIST",
                          TVT_REAL,
                          0.0,
                          TVT_STR,
                          "_EXIT",
                          0),
              TV_NORMAL)
        << transcript;
    // Shows that the saved view is no longer the current one, so the values checked next can come
    // only from the restore. It is asked for as cam1, which must find CAM1.
    EXPECT_EQ(real("VIEWTWIST"), 0.0);
    ASSERT_EQ(tvedCommand(TVT_STR, "_.VIEW", TVT_STR, "_RESTORE", TVT_STR, "cam1", 0), TV_NORMAL);
    point("TARGET", p);
    expectPoint(p, 11, 2, 0, "restored TARGET");
    point("VIEWDIR", p);
    expectPoint(p, 3, 4, 12, "restored VIEWDIR");
    EXPECT_EQ(real("LENSLENGTH"), 35.0);
    EXPECT_NEAR(real("VIEWTWIST"), pi / 6, 1e-15);
    // Perspective was switched off above; 1 shows that the restore brings it back along with the
    // geometry.
    tvResbuf mode{};
    tvedGetVar("VIEWMODE", &mode);
    EXPECT_EQ(mode.value.i16, 1);

    // Deleting by a wild card; a view that is gone is refused.
    ASSERT_EQ(tvedCommand(TVT_STR, "_.VIEW", TVT_STR, "_DELETE", TVT_STR, "CAM*", 0), TV_NORMAL);
    List gone(tvdbTblSearch("VIEW", "CAM1", 0));
    EXPECT_EQ(gone.rb, nullptr);
    EXPECT_EQ(tvedCommand(TVT_STR, "_.VIEW", TVT_STR, "_RESTORE", TVT_STR, "CAM1", 0), TV_ERROR);
    // A camera on its target and an unknown option are refused and leave
    // the view alone.
    EXPECT_EQ(tvedCommand(TVT_STR, "_.DVIEW", TVT_STR, "", TVT_STR, "_PO", TVT_POINT3D, o, TVT_POINT3D, o, 0),
              TV_ERROR);
    // The twist of 5 is a good answer given before the unknown option. The check after it still
    // finds 30 degrees, so a refused DVIEW drops the answers it had already taken.
    EXPECT_EQ(tvedCommand(TVT_STR, "_.DVIEW", TVT_STR, "", TVT_STR, "_TW", TVT_REAL, 5.0, TVT_STR, "_HIDE", 0),
              TV_ERROR);
    EXPECT_NEAR(real("VIEWTWIST"), pi / 6, 1e-15);
}

// Puts the view centre at a known place in axes built by referenceAxes, then asks the saved record
// and tvedTrans for it. Both must give back the distances that went in.
TEST_F(ViewTest, TheViewCentreIsWhereAModuleFindsItFromTheRecord)
{
    // The camera is an offset from the target. The cases cover slanted directions, a level one,
    // and both ways along Z, where the X axis needs its own rule.
    struct Case {
        double camera[3];
        double twist;  // degrees
    } cases[] = {
        {{1, -1, 1}, 20},
        {{-3, 2, -1}, -75},
        {{0, 0, 4}, 0},
        {{0, 0, -4}, 0},  // from below: the display X is the world -X
        {{0, 0, 2}, 90},
        {{0, 5, 0}, 180},
    };
    const double target[3] = {2, 1, 3};
    for (const Case& c : cases) {
        // Folds the case into one number for the failure message: the first gives 1 - 10 + 100 +
        // 20000 = 20091.
        SCOPED_TRACE(c.camera[0] + 10 * c.camera[1] + 100 * c.camera[2] + 1000 * c.twist);
        // The command wants a point and not an offset, so the target is added: the first case has
        // its camera at (3, 0, 4).
        double camera[3] = {target[0] + c.camera[0], target[1] + c.camera[1], target[2] + c.camera[2]};
        ASSERT_EQ(tvedCommand(TVT_STR,
                              "_.DVIEW",
                              TVT_STR,
                              "",
                              TVT_STR,
                              "_PO",
                              TVT_POINT3D,
                              target,
                              TVT_POINT3D,
                              camera,
                              TVT_STR,
                              "_TW",
                              TVT_REAL,
                              c.twist,
                              TVT_STR,
                              "",
                              0),
                  TV_NORMAL)
            << transcript;
        // A centre off the target, by the axes the module builds.
        double x[3], y[3];
        // The direction is the offset from the target, and the twist changes from degrees to
        // radians.
        referenceAxes(c.camera, c.twist * pi / 180, x, y);
        // The length turns the offset into a unit direction below, so that 0.5 is a true distance
        // towards the camera.
        double n = std::sqrt(c.camera[0] * c.camera[0] + c.camera[1] * c.camera[1] + c.camera[2] * c.camera[2]);
        double centre[3];
        for (int i = 0; i < 3; ++i)
            centre[i] = target[i] + 1.5 * x[i] - 0.25 * y[i] + 0.5 * c.camera[i] / n;
        tvResbuf rb{};
        // The code has to say which member of the value is filled. forceVar then sets the centre
        // directly, without a command.
        rb.code = TVT_POINT3D;
        std::memcpy(rb.value.point, centre, sizeof centre);
        ASSERT_EQ(tvhost::forceVar("VIEWCTR", &rb), TV_NORMAL);
        // The same name is saved in every pass, so each record must replace the one before, or the
        // centre is checked against an old view.
        ASSERT_EQ(tvedCommand(TVT_STR, "_.VIEW", TVT_STR, "_SAVE", TVT_STR, "V", 0), TV_NORMAL);
        List view(tvdbTblSearch("VIEW", "V", 0));
        ASSERT_NE(view.rb, nullptr);
        // The record's centre is flat: the 0.5 along the direction is gone, while tvedTrans below
        // keeps it as Z.
        expectPoint(group(view.rb, 10)->value.point, 1.5, -0.25, 0, "centre in the display system");
        // tvedTrans's display system has the same axes, its origin the
        // target.
        tvResbuf ucs{}, display{};
        // The short value picks the system: 0 the world, 1 the UCS, 2 the display. No UCS is set
        // in this test, so UCS and world points are the same.
        ucs.code = display.code = TVT_SHORT;
        ucs.value.i16 = 1;
        display.value.i16 = 2;
        double out[3];
        ASSERT_EQ(tvedTrans(centre, &ucs, &display, 0, out), TV_NORMAL);
        expectPoint(out, 1.5, -0.25, 0.5, "VIEWCTR in the display system");
        // The 1 marks x as a displacement, so the target is not subtracted and the axis comes out
        // as plain (1, 0, 0).
        ASSERT_EQ(tvedTrans(x, &ucs, &display, 1, out), TV_NORMAL);
        expectPoint(out, 1, 0, 0, "the display X axis");
    }
}

TEST_F(ViewTest, UcsOriginMovesTheUserSystemUnderTheView)
{
    // The camera lies 5 below the target in Y, so VIEWDIR is (0, -5, 0) whichever origin the UCS
    // has.
    const double target[3] = {1, 1, 0}, camera[3] = {1, -4, 0};
    ASSERT_EQ(tvedCommand(TVT_STR, "_.DVIEW", TVT_STR, "", TVT_STR, "_PO", TVT_POINT3D, target, TVT_POINT3D, camera, 0),
              TV_NORMAL);
    const double o1[3] = {5, 0, 0}, o2[3] = {0, 2, 1};
    ASSERT_EQ(tvedCommand(TVT_STR, "_.UCS", TVT_STR, "_O", TVT_POINT3D, o1, 0), TV_NORMAL);
    // The second origin is given in the UCS the first made.
    ASSERT_EQ(tvedCommand(TVT_STR, "_.UCS", TVT_STR, "_ORIGIN", TVT_STR, "0,2,1", 0), TV_NORMAL) << transcript;
    double p[3];
    point("UCSORG", p);
    expectPoint(p, o1[0] + o2[0], o1[1] + o2[1], o1[2] + o2[2], "UCSORG");
    point("TARGET", p);
    // The world target (1, 1, 0) less the new origin (5, 2, 1) gives (-4, -1, -1). The view has
    // not moved, only the system it is read in.
    expectPoint(p, 1 - 5, 1 - 2, -1, "TARGET");
    point("VIEWDIR", p);
    expectPoint(p, 0, -5, 0, "VIEWDIR");
    tvResbuf world{}, ucs{};
    // The value left at 0 by the initialiser is what selects the world.
    world.code = ucs.code = TVT_SHORT;
    ucs.value.i16 = 1;
    double origin[3] = {0, 0, 0}, out[3];
    // Checks the same origin by another way: the UCS point (0, 0, 0) must come out in the world
    // where UCSORG says it is.
    ASSERT_EQ(tvedTrans(origin, &ucs, &world, 0, out), TV_NORMAL);
    expectPoint(out, 5, 2, 1, "the UCS origin in the world");
    ASSERT_EQ(tvedCommand(TVT_STR, "_.UCS", TVT_STR, "_WORLD", 0), TV_NORMAL);
    point("UCSORG", p);
    expectPoint(p, 0, 0, 0, "UCSORG after _WORLD");
    // The target reads as it was first given, which shows that the UCS commands never changed the
    // view itself.
    point("TARGET", p);
    expectPoint(p, 1, 1, 0, "TARGET after _WORLD");
    EXPECT_EQ(tvedCommand(TVT_STR, "_.UCS", TVT_STR, "_SIDEWAYS", 0), TV_ERROR);
}

}  // namespace
