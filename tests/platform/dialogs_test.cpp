// The headless dialogs: a fixture dialog played from queued steps, with
// the actions told their reasons and client data, DCL's rules on values,
// disabled tiles refusing the user, a nested dialog ending its parent, and
// the line failing when a dialog finds no steps or leaves some. Then the
// user's other answers: input calls in order, and the line's strictness.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "hostfixture.h"
#include "tv/kex.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"
#include "w32/windows.h"

namespace {

// The tests rely on the starting values: smooth is on, kind stands at k_point, and items has three
// entries. In a raw string \n stays a backslash and an n, so it is the DCL reader that turns it
// into the line break expected later in light_types.
const char* const fixtureDcl = R"(
fixture : dialog {
    key = "dialog";
    label = "Fixture";
    : edit_box { key = "name"; value = "first"; }
    : toggle { key = "smooth"; value = "1"; }
    : radio_row {
        key = "kind";
        : radio_button { key = "k_point"; value = "1"; }
        : radio_button { key = "k_spot"; }
    }
    : slider { key = "level"; min_value = 0; max_value = 100; value = "50"; }
    : list_box { key = "items"; list = "a\nb\nc"; }
    : image_button { key = "swatch"; width = 4; height = 2; }
    : button { key = "locked"; label = "Locked"; is_enabled = false; }
    : button { key = "ask"; label = "Ask"; light_types = "DIRECT\nOVERHEAD"; }
    ok_cancel;
}
yesno : dialog {
    : text { key = "line1"; }
    ok_cancel;
}
)";

// One callback as an action saw it. The texts are copied out of the packet, so a test can read
// them after the dialog has ended.
struct Told {
    std::string key;
    std::string value;
    int reason;
    std::string data;
    long x, y;
};
// At file scope because the callbacks are plain functions with no way to the fixture object. It
// outlives a test, so SetUp must clear it.
std::vector<Told> told;
int dclFile = 0;

// Stands behind each callback here: accept and ask call it before they act, so told keeps the
// order in which the actions ran. Absent client data is stored as an empty text, since a
// std::string can't be built from a null pointer.
void record(kex_callback_packet* p)
{
    char key[64];
    kex_get_attr_string(p->tile, "key", key, sizeof key);
    told.push_back(
        {key, p->value, p->reason, p->client_data ? static_cast<const char*>(p->client_data) : "", p->x, p->y});
}

// Ends the dialog with status 1 whichever tile it is set on; one test puts it on cancel to have
// that click recorded.
void accept(kex_callback_packet* p)
{
    record(p);
    kex_done_dialog(p->dialog, 1);
}

// A nested yes/no box; accepted, it ends its parent with 12.
void ask(kex_callback_packet* p)
{
    record(p);
    // The box runs to its end inside the parent's action, while the parent's own kex_start_dialog
    // has yet to return. It is given no callback, so its clicks add nothing to told.
    kex_hdlg box = nullptr;
    ASSERT_EQ(kex_new_dialog("yesno", dclFile, nullptr, &box), TV_NORMAL);
    // The text has to be set between creating and starting the box, because the queued steps that
    // check it are played during the start.
    kex_set_tile(box, "line1", "Sure?");
    int status = -1;
    ASSERT_EQ(kex_start_dialog(box, &status), TV_NORMAL);
    // No action is set on the box's accept tile, so the 1 is the dialog system's own answer to it.
    // p->dialog is the parent, which then returns 12.
    if (status == 1)
        kex_done_dialog(p->dialog, 12);
}

class DialogTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_NE(tvhost::newDocument("", nullptr), 0);
        told.clear();
        std::string path = write("fixture.dcl", fixtureDcl);
        ASSERT_EQ(kex_load_dialog(path.c_str(), &dclFile), TV_NORMAL) << transcript;
    }

    // Creates a dialog without starting it, so that a test can still change its tiles. record
    // serves the tiles that have no action of their own, while accept and ask get theirs here. The
    // check is an EXPECT because a fatal assertion can't be used in a function that returns a
    // value.
    kex_hdlg open()
    {
        kex_hdlg d = nullptr;
        EXPECT_EQ(kex_new_dialog("fixture", dclFile, record, &d), TV_NORMAL);
        kex_action_tile(d, "accept", accept);
        kex_action_tile(d, "ask", ask);
        kex_client_data_tile(d, "name", const_cast<char*>("the name"));
        return d;
    }

    // Fills the fields that most steps need; a click position or an expected list is set by the
    // caller afterwards.
    static tvhost::DialogStep step(tvhost::DialogStep::Kind kind, const char* key = "", const char* value = "")
    {
        tvhost::DialogStep s;
        s.kind = kind;
        s.key = key;
        s.value = value;
        return s;
    }
};

using Step = tvhost::DialogStep;

TEST_F(DialogTest, StepsFireTheActionsWithTheirReasonsUnderDclsRules)
{
    Step image = step(Step::ImageClick, "swatch");
    image.x = 3;
    image.y = 4;
    // The steps are queued before the start, since kex_start_dialog plays them and returns when
    // the dialog ends.
    tvhost::queueDialog("fixture",
                        {
                            step(Step::Set, "name", "second"),
                            step(Step::Click, "smooth"),
                            step(Step::Set, "kind", "k_spot"),
                            step(Step::Drag, "level", "150"),
                            step(Step::Pick, "items", "1"),
                            step(Step::DoubleClick, "items", "2"),
                            image,
                            step(Step::Expect, "name", "second"),
                            step(Step::Expect, "kind", "k_spot"),
                            step(Step::Expect, "k_point", "0"),
                            step(Step::Expect, "level", "100"),
                            step(Step::Click, "accept"),
                        });
    kex_hdlg d = open();
    int status = -1;
    ASSERT_EQ(kex_start_dialog(d, &status), TV_NORMAL);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(tvhost::endLine().empty());
    // Of the twelve steps, the four Expect steps run no action; the other eight leave one entry
    // each, in queue order.
    ASSERT_EQ(told.size(), 8u);
    EXPECT_EQ(told[0].key, "name");
    EXPECT_EQ(told[0].value, "second");
    EXPECT_EQ(told[0].reason, KEX_CBR_LOST_FOCUS);
    EXPECT_EQ(told[0].data, "the name");
    EXPECT_EQ(told[1].value, "0");  // the toggle flipped
    // The step set the row kind, but the action is told the key of the button that was chosen.
    EXPECT_EQ(told[2].key, "k_spot");
    EXPECT_EQ(told[3].value, "100");  // the slider keeps to its range
    EXPECT_EQ(told[3].reason, KEX_CBR_DRAG);
    EXPECT_EQ(told[4].reason, KEX_CBR_SELECT);
    EXPECT_EQ(told[5].reason, KEX_CBR_DOUBLE_CLICK);
    EXPECT_EQ(told[6].x, 3);
    EXPECT_EQ(told[6].y, 4);
    EXPECT_EQ(told[7].key, "accept");
    int last = 0;
    std::vector<tvhost::TileState> tiles;
    ASSERT_TRUE(tvhost::lastDialog("fixture", &last, &tiles));
    EXPECT_EQ(last, 1);
}

TEST_F(DialogTest, DisabledTilesAndBadValuesRefuseTheUser)
{
    // The first five steps are each refused without ending the dialog, so the sixth can still
    // close it. items has three entries, which puts 5 out of range.
    tvhost::queueDialog("fixture",
                        {
                            step(Step::Click, "locked"),
                            step(Step::Set, "items", "5"),
                            step(Step::Set, "smooth", "yes"),
                            step(Step::Set, "kind", "nothing"),
                            step(Step::Click, "nosuch"),
                            step(Step::Click, "cancel"),
                        });
    kex_hdlg d = open();
    kex_action_tile(d, "cancel", accept);
    int status = -1;
    ASSERT_EQ(kex_start_dialog(d, &status), TV_NORMAL);
    ASSERT_EQ(told.size(), 1u);  // only the cancel tile's action ran
    EXPECT_EQ(told[0].key, "cancel");
    // The refusals come back in the order of the steps, so reasons[0] belongs to locked and
    // reasons[4] to nosuch.
    std::vector<std::string> reasons = tvhost::endLine();
    ASSERT_EQ(reasons.size(), 5u);
    EXPECT_NE(reasons[0].find("(click \"locked\"): the tile is disabled"), std::string::npos) << reasons[0];
    EXPECT_NE(reasons[1].find("no such entry"), std::string::npos);
    EXPECT_NE(reasons[4].find("no tile nosuch"), std::string::npos);
    // The module can enable a tile; then the user reaches it.
    tvhost::queueDialog("fixture",
                        {step(Step::ExpectMode, "locked", "0"),
                         step(Step::Click, "locked"),
                         step(Step::ExpectMode, "name", "2"),
                         step(Step::Done)});
    d = open();
    // Both modes are set before the start, so the first step already finds the tile enabled.
    kex_mode_tile(d, "locked", KEX_MODE_ENABLE);
    kex_mode_tile(d, "name", KEX_MODE_SETFOCUS);
    ASSERT_EQ(kex_start_dialog(d, &status), TV_NORMAL);
    EXPECT_TRUE(tvhost::endLine().empty());
    ASSERT_FALSE(told.empty());
    // told still holds the cancel entry of the first dialog, so the newest entry is the one to
    // check.
    EXPECT_EQ(told.back().key, "locked");
}

TEST_F(DialogTest, ANestedDialogEndsItsParent)
{
    // Steps are queued under a dialog's name. The click on ask starts yesno, which takes its steps
    // from its own queue before the parent goes on with the rest.
    tvhost::queueDialog("fixture", {step(Step::Click, "ask"), step(Step::Expect, "name", "first")});
    tvhost::queueDialog("yesno", {step(Step::Expect, "line1", "Sure?"), step(Step::Click, "accept")});
    kex_hdlg d = open();
    int status = -1;
    ASSERT_EQ(kex_start_dialog(d, &status), TV_NORMAL);
    EXPECT_EQ(status, 12);
    EXPECT_TRUE(tvhost::endLine().empty());  // an expectation may follow the end
    char attribute[64];
    // Opened only to read attributes; it is not started and so needs no steps.
    d = open();
    ASSERT_EQ(kex_get_attr(d, "ask", "light_types", attribute, sizeof attribute), TV_NORMAL);
    EXPECT_STREQ(attribute, "DIRECT\nOVERHEAD");
    EXPECT_EQ(kex_get_attr(d, "ask", "nothing", attribute, sizeof attribute), TV_ERROR);
}

TEST_F(DialogTest, TheLineFailsWithoutStepsOrWithStepsLeft)
{
    // Starting without steps still returns TV_NORMAL, with status 0; the failure shows when
    // endLine is called.
    kex_hdlg d = open();
    int status = -1;
    ASSERT_EQ(kex_start_dialog(d, &status), TV_NORMAL);
    EXPECT_EQ(status, 0);
    std::vector<std::string> reasons = tvhost::endLine();
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_EQ(reasons[0], "the dialog fixture was started and no steps were queued for it");
    // Steps after the end, a dialog left open, steps never taken.
    tvhost::queueDialog("fixture", {step(Step::Click, "accept"), step(Step::Click, "smooth")});
    d = open();
    kex_start_dialog(d, &status);
    // The steps run out while the dialog is open, and it then ends with status 0.
    tvhost::queueDialog("fixture", {step(Step::Click, "smooth")});
    d = open();
    kex_start_dialog(d, &status);
    EXPECT_EQ(status, 0);
    tvhost::queueDialog("yesno", {step(Step::Click, "accept")});
    reasons = tvhost::endLine();
    // One endLine gathers three failures: a step left after the end, a dialog still open, and the
    // steps of yesno, which was not started.
    ASSERT_EQ(reasons.size(), 3u);
    EXPECT_NE(reasons[0].find("ended before the step (click \"smooth\")"), std::string::npos);
    EXPECT_NE(reasons[1].find("still open after its steps"), std::string::npos);
    EXPECT_NE(reasons[2].find("dialog yesno were not taken"), std::string::npos);
}

TEST_F(DialogTest, ListsAndImagesKeepWhatTheModuleGaveThem)
{
    std::string png = (root / "swatch.png").string();
    tvhost::DialogStep list = step(Step::ExpectList, "items");
    // KEX_LIST_NEW replaces the fixture's a, b, c with x, y, z, and the change at index 1 turns y
    // into B2. Indexes count from 0, so 3 is past the last entry and is refused.
    list.list = {"x", "B2", "z"};
    tvhost::queueDialog("fixture", {list, step(Step::SaveImage, "swatch", png.c_str()), step(Step::Done)});
    kex_hdlg d = open();
    kex_start_list(d, "items", KEX_LIST_NEW, 0);
    // kex_add_list names no tile: the entry goes to the list opened by kex_start_list, until
    // kex_end_list closes it. The image calls below work the same way.
    kex_add_list("x");
    kex_add_list("y");
    kex_add_list("z");
    kex_end_list();
    kex_start_list(d, "items", KEX_LIST_CHANGE, 1);
    kex_add_list("B2");
    kex_end_list();
    EXPECT_EQ(kex_start_list(d, "items", KEX_LIST_CHANGE, 3), TV_ERROR);
    short w = 0, h = 0;
    ASSERT_EQ(kex_dimensions_tile(d, "swatch", &w, &h), TV_NORMAL);
    // The swatch is 4 wide and 2 high in the dialog file, which makes 8 pixels to a unit of width
    // and 16 to a unit of height.
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);
    ASSERT_EQ(kex_start_image(d, "swatch"), TV_NORMAL);
    // The last two numbers before the colour are a size, not a corner: 31 by 31 pixels from 0,0
    // covers columns and rows 0 to 30.
    kex_fill_image(0, 0, w - 1, h - 1, 5);
    // Here the numbers are end points, so the line runs along the bottom row from 0,31 to 31,31.
    kex_vector_image(0, h - 1, w - 1, h - 1, 1);
    kex_fill_image(-100, -100, 1, 1, 3);  // outside: nothing
    kex_end_image();
    int status = -1;
    ASSERT_EQ(kex_start_dialog(d, &status), TV_NORMAL);
    EXPECT_TRUE(tvhost::endLine().empty());
    std::vector<tvhost::TileState> tiles;
    ASSERT_TRUE(tvhost::lastDialog("fixture", &status, &tiles));
    const tvhost::TileState* swatch = nullptr;
    for (const auto& t : tiles)
        if (t.key == "swatch")
            swatch = &t;
    ASSERT_NE(swatch, nullptr);
    ASSERT_EQ(swatch->raster.size(), 32u * 32u);
    EXPECT_EQ(swatch->raster[0], 5);
    // The raster holds rows one after another, a value to a pixel, so column 30 of row 30 is at 30
    // * 32 + 30 = 990.
    EXPECT_EQ(swatch->raster[30 * 32 + 30], 5);
    EXPECT_EQ(swatch->raster[30 * 32 + 31], KEX_COLOR_DIALOG_BACKGROUND);  // one short of the edge
    EXPECT_EQ(swatch->raster[31 * 32 + 10], 1);
    std::ifstream file(png, std::ios::binary);
    // Zeroed first, so a file that is absent or too short can't match the PNG signature.
    char signature[8] = {};
    file.read(signature, 8);
    EXPECT_EQ(std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8), 0);
}

// ---- the user's other answers ----

TEST_F(DialogTest, InputCallsTakeTheQueuedAnswersInOrder)
{
    tvhost::Answer point;
    point.kind = tvhost::Answer::Point;
    point.point[0] = 1;
    point.point[1] = 2;
    point.point[2] = 3;
    tvhost::queueAnswer(point);
    // An empty text stands for Enter. Each call below takes the next answer, except the last
    // keyword call, which takes both "nonsense" and "Yes".
    tvhost::queueAnswers({"4,5", "2.5", "", "ov", "nonsense", "Yes"});
    double p[3];
    ASSERT_EQ(tvedGetPoint(nullptr, "Location: ", p), TV_NORMAL);
    EXPECT_EQ(p[2], 3);
    ASSERT_EQ(tvedGetPoint(nullptr, "Target: ", p), TV_NORMAL);
    EXPECT_EQ(p[0], 4);
    // The answer "4,5" gives no third coordinate, and it is filled in as 0.
    EXPECT_EQ(p[2], 0);
    double d = 0;
    ASSERT_EQ(tvedGetDist(nullptr, "Distance: ", &d), TV_NORMAL);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(tvedGetDist(nullptr, "Distance: ", &d), TV_NONE);  // Enter
    tvedInitGet(TV_INIT_NONULL, "Overwrite Cancel");
    char word[32];
    ASSERT_EQ(tvedGetKword("Overwrite or Cancel? ", word, sizeof word), TV_NORMAL);
    EXPECT_STREQ(word, "Overwrite");  // an abbreviation names its keyword
    // An answer that is no keyword is refused and the next one taken.
    tvedInitGet(0, "Yes No");
    ASSERT_EQ(tvedGetKword("Sure? ", word, sizeof word), TV_NORMAL);
    EXPECT_STREQ(word, "Yes");
    EXPECT_TRUE(tvhost::endLine().empty());
    // Colours: the host's indexed dialog and the system's.
    tvhost::Answer tci;
    tci.kind = tvhost::Answer::Tci;
    // Differs from the 3 passed to the dialog, so the result can't be mistaken for the starting
    // colour.
    tci.integer = 5;
    tvhost::queueAnswer(tci);
    tvhost::Answer cancel;
    cancel.kind = tvhost::Answer::Cancel;
    tvhost::queueAnswer(cancel);
    tvhost::Answer colour;
    colour.kind = tvhost::Answer::Color;
    colour.rgb[0] = 255;
    colour.rgb[1] = 128;
    tvhost::queueAnswer(colour);
    tvResbuf* args = tvutBuildList(TVT_STR, "TVRL_COLORDLG", TVT_SHORT, 3, TVT_NIL, 0);
    tvResbuf* result = nullptr;
    ASSERT_EQ(tvedInvoke(args, &result), TV_NORMAL);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->code, TVT_SHORT);
    EXPECT_EQ(result->value.i16, 5);
    tvutRelRb(result);
    // The same argument list serves both calls and is released once, after the second; each result
    // is released on its own. A cancelled dialog still returns TV_NORMAL and shows the cancel as a
    // nil result.
    ASSERT_EQ(tvedInvoke(args, &result), TV_NORMAL);
    EXPECT_EQ(result->code, TVT_NIL);
    tvutRelRb(result);
    tvutRelRb(args);
    // ChooseColorA needs lpCustColors to point at an array of 16 colours.
    COLORREF custom[16] = {};
    CHOOSECOLORA choose{};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = kexw_tvrlMainWnd();
    choose.rgbResult = RGB(1, 2, 3);
    choose.lpCustColors = custom;
    choose.Flags = CC_RGBINIT | CC_FULLOPEN;
    ASSERT_TRUE(ChooseColorA(&choose));
    EXPECT_EQ(choose.rgbResult, RGB(255, 128, 0));
    // A COLORREF keeps red in its lowest byte, so RGB(1, 2, 3) prints as 030201. The flags are
    // CC_RGBINIT, 1, and CC_FULLOPEN, 2, together 3.
    EXPECT_NE(transcript.find("[host] colour dialog owner main initial 030201 flags 3"), std::string::npos);
    EXPECT_TRUE(tvhost::endLine().empty());
}

TEST_F(DialogTest, AnUnansweredInputAndALeftOverAnswerFailTheLine)
{
    double p[3];
    EXPECT_EQ(tvedGetPoint(nullptr, "\nPick a point: ", p), TV_CANCEL);
    tvhost::queueAnswers({"left over"});
    std::vector<std::string> reasons = tvhost::endLine();
    ASSERT_EQ(reasons.size(), 2u);
    // The reason quotes the prompt without its leading line break and its closing colon and space.
    EXPECT_EQ(reasons[0], "no answer was queued for the prompt \"Pick a point\"");
    EXPECT_EQ(reasons[1], "the answer \"left over\" was queued and not taken");
    EXPECT_TRUE(tvhost::endLine().empty());  // the queues are empty again
    // Entity picks: a handle, a miss, Enter.
    const double o[3] = {0, 0, 0};
    tvResbuf* make = tvutBuildList(TVT_DXF0, "POINT", 10, o, 0);
    ASSERT_EQ(tvdbEntMake(make), TV_NORMAL);
    tvutRelRb(make);
    tvdsName e{}, picked{};
    ASSERT_EQ(tvdbEntLast(&e), TV_NORMAL);
    tvResbuf* list = tvdbEntGet(&e);
    // Takes the handle from the third item of the entity's list, so it depends on the order of
    // that list. The text is copied before the list is released.
    std::string handle = list->next->next->value.text;
    tvutRelRb(list);
    tvhost::Answer miss;
    miss.kind = tvhost::Answer::Miss;
    // The handle given as a text answer picks the entity; the miss after it makes the next call
    // return TV_ERROR.
    tvhost::queueAnswers({handle});
    tvhost::queueAnswer(miss);
    ASSERT_EQ(tvedEntSel("Select object: ", &picked, p), TV_NORMAL);
    EXPECT_EQ(picked.w[0], e.w[0]);
    EXPECT_EQ(tvedEntSel("Select object: ", &picked, p), TV_ERROR);
    tvhost::Answer select;
    select.kind = tvhost::Answer::Select;
    select.names = {e};
    tvhost::queueAnswer(select);
    tvdsName set{};
    ASSERT_EQ(tvedSSGet(nullptr, nullptr, nullptr, nullptr, &set), TV_NORMAL);
    int32_t n = 0;
    tvedSSLength(&set, &n);
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(tvhost::endLine().empty());
    // A paused SELECT takes objects until Enter; they are the previous
    // selection then.
    tvhost::queueAnswer(select);
    tvhost::Answer enter;
    enter.kind = tvhost::Answer::Enter;
    tvhost::queueAnswer(enter);
    // The argument is a single backslash, which pauses the command for the user. The queued
    // selection and then Enter are taken during that pause.
    ASSERT_EQ(tvedCommand(TVT_STR, "_.SELECT", TVT_STR, "\\", 0), TV_NORMAL);
    tvdsName previous{};
    ASSERT_EQ(tvedSSGet("_P", nullptr, nullptr, nullptr, &previous), TV_NORMAL);
    tvedSSLength(&previous, &n);
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(tvhost::endLine().empty());
}

}  // namespace
