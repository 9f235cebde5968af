// RFILEOPT's argument form: the set form's steps and their messages, what
// it stores in the "RFile Opt" record, the list form, and the options a
// drawing brings along (a depth its format has no writer for is set
// right and stored).
#include "drawingdata/drawingfixture.h"
#include "output/filedriver.h"
#include "output/fileoptions.h"
#include "shell/msgprint.h"
#include "ui/scene/scene.h"

namespace {

// Runs rfileoptCommand on a prepared drawing and checks its answer together with the transcript's
// messages, the shared FileOutputOptions and the stored record. SetUp puts the options at
// fileOptionsDefaults() and TearDown puts a fresh struct back, so no test sees what another left.
// run() turns short strings into a resbuf chain, said() looks for a numbered message, and stored()
// builds a record's expected integers. The transcript grows from call to call, so a test clears it
// before the step whose messages it wants.
class Rfileopt : public DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        // A fatal failure here leaves SetUp at once, and googletest then skips the test body.
        ASSERT_EQ(prepare(), TV_NONE) << transcript;
        fileOutputOptions() = fileOptionsDefaults();
        // Drops what the preparation wrote, so that said() cannot find a message from before the
        // test.
        transcript.clear();
    }
    void TearDown() override
    {
        fileOutputOptions() = FileOutputOptions{};
        DrawingFixture::TearDown();
    }
    // Items: strings, integers ("#5"), reals ("~0.5"), nil ("nil").
    int run(std::vector<std::string> items)
    {
        tvResbuf* head = nullptr;
        // tail points at the link to fill next, so the first item sets head itself. With no items
        // head stays null, which is how run({}) calls the command without arguments.
        tvResbuf** tail = &head;
        for (const std::string& s : items) {
            tvResbuf* rb;
            if (s == "nil") {
                rb = tvutNewRb(TVT_NIL);
            } else if (s[0] == '#') {
                rb = tvutNewRb(TVT_SHORT);
                // The node holds 16 bits, so a test number has to stay within -32768 to 32767;
                // "#640" becomes 640.
                rb->value.i16 = static_cast<std::int16_t>(std::stoi(s.substr(1)));
            } else if (s[0] == '~') {
                rb = tvutNewRb(TVT_REAL);
                rb->value.real = std::stod(s.substr(1));
            } else {
                rb = tvutBuildList(TVT_STR, s.c_str(), 0);
            }
            *tail = rb;
            tail = &rb->next;
        }
        int answer = 0;
        // Set again on each run, because the list tests put a fresh CallContext back.
        callContext().argsGiven = true;
        // A fatal assertion cannot stand in a function that returns a value. EXPECT also lets the
        // list be released below when the protected call fails.
        EXPECT_TRUE(runProtected([&] { answer = rfileoptCommand(head); }));
        tvutRelRb(head);
        return answer;
    }
    // The text is searched for as msgFormat returns it, with no arguments filled in, so this suits
    // messages that reach the transcript in that form.
    bool said(int set, int number) const { return transcript.find(msgFormat(set, number)) != std::string::npos; }
    static std::vector<Item> stored(std::vector<int> v)
    {
        std::vector<Item> items;
        for (int x : v)
            items.push_back(i16(x));
        return items;
    }
};

TEST_F(Rfileopt, TheSetFormStoresTheOptions)
{
    EXPECT_EQ(run({"tga", "#640", "#480", "#1", "C24", "#2", "UNCOMP", "DOWN"}), TV_T) << transcript;
    FileOutputOptions o = fileOutputOptions();
    EXPECT_EQ(o.format, fileFormatTga);
    // The aspect is kept in ten-thousandths: "#1" gives 10000 here, and "~0.5" gives 5000 below.
    EXPECT_EQ(o.pixelAspect, 10000);
    EXPECT_EQ(o.frameDepth, 32);
    EXPECT_EQ(o.fileDepth, 24);
    // Not the factor itself: "#2" is kept as 1, while the list form gives a factor back ("#4" is
    // listed as 4).
    EXPECT_EQ(o.interlace, 1);
    EXPECT_EQ(o.compression, 0);
    EXPECT_EQ(o.orientation, 0);  // "DOWN": bottom line first
    EXPECT_EQ(o.marker, fileOptionsMarker);
    // The record repeats the struct as 16-bit integers: format 4, size 640 by 480 and aspect 10000
    // lead, and the frame and file depths 32 and 24 stand sixth and seventh.
    expectRecord(kindFileOpt, stored({4, 640, 480, 10000, 1, 32, 24, 0, 0, 0, 0, 0, 1, 0}));

    EXPECT_EQ(run({"BMP", "#640", "#480", "~0.5", "C8"}), TV_T);
    EXPECT_EQ(fileOutputOptions().pixelAspect, 5000);
    EXPECT_EQ(run({"PS", "#640", "#480", "#1", "C8", "P"}), TV_T);
    EXPECT_EQ(fileOutputOptions().orientation, 0);
    // Without a size item -1 is stored; "C" followed by 300 stores the 300 itself.
    EXPECT_EQ(fileOutputOptions().postScriptSize, -1);
    EXPECT_EQ(run({"PS", "#640", "#480", "#1", "C8", "L", "C", "#300"}), TV_T);
    EXPECT_EQ(fileOutputOptions().orientation, 1);
    EXPECT_EQ(fileOutputOptions().postScriptSize, 300);
    EXPECT_EQ(run({"TGA", "#320", "#200", "#1", "C32"}), TV_T);
    EXPECT_EQ(fileOutputOptions().compression, 1);
    EXPECT_EQ(fileOutputOptions().orientation, 1);  // no item: "UP", top line first
    transcript.clear();
    // An item too many for BMP is told with message 11, but the call still succeeds.
    EXPECT_EQ(run({"BMP", "#640", "#480", "#1", "C8", "#5"}), TV_T);
    EXPECT_TRUE(said(5, 11));
}

TEST_F(Rfileopt, ARefusedStepChangesNothing)
{
    // Each case fails at one step. "list" in small letters is not the list form: it is refused as
    // a format name, although "tga" is taken in small letters.
    struct Case {
        std::vector<std::string> items;
        // own is the message about the item itself, 0 where just the summary is checked: 5 where
        // the items run out, 6 for an item that does not fit. summary belongs to the step that
        // gave up, for example 2 for the format, 3 for the size and 4 for the colour type.
        int own, summary;
    } cases[] = {
        {{"BMP", "#640", "#480", "#1", "C24"}, 0, 4},
        {{"TIFF", "#800", "#600", "#1", "C16"}, 0, 4},
        {{"list"}, 6, 2},
        {{"GIF", "#1", "#1", "#1", "C8"}, 6, 2},
        {{"BMP", "#640"}, 5, 3},
        {{"BMP", "#640", "x", "#1", "C8"}, 6, 3},
        {{"BMP", "#640", "#480", "#1"}, 5, 4},
        {{"BMP", "#640", "#480", "#1", "#8"}, 6, 4},
        {{"BMP", "#640", "#480", "#1", "C9"}, 8, 4},
        {{"TGA", "#640", "#480", "#1", "C8", "#3"}, 0, 10},
        {{"TGA", "#640", "#480", "#1", "C8", "#2", "#1"}, 6, 12},
        {{"TGA", "#640", "#480", "#1", "C8", "#2", "COMP", "SIDEWAYS"}, 0, 13},
        {{"PS", "#640", "#480", "#1", "C8", "L", "C"}, 5, 14},
    };
    // A copy, not a reference, since the command works on the shared object. One copy serves all
    // cases because none may change the options.
    const FileOutputOptions before = fileOutputOptions();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items[0] + " " + std::to_string(c.summary));
        transcript.clear();
        EXPECT_EQ(run(c.items), TV_NIL);
        if (c.own != 0) {
            EXPECT_TRUE(said(5, c.own)) << transcript;
        }
        EXPECT_TRUE(said(5, c.summary)) << transcript;
        EXPECT_EQ(std::memcmp(&fileOutputOptions(), &before, sizeof before), 0);
    }
    transcript.clear();
    EXPECT_EQ(run({}), TV_NIL);
    EXPECT_TRUE(said(5, 1));
}

TEST_F(Rfileopt, TheListFormAnswersTenValues)
{
    // Values unlike the defaults, so that the list has to come from what was stored.
    ASSERT_EQ(run({"TGA", "#800", "#600", "~0.8333", "G8", "#4", "COMP", "UP"}), TV_T);
    tvResbuf* result = nullptr;
    callContext().inApiCall = true;
    // Inside an API call the list comes back through this pointer, and the command itself answers
    // TV_NONE.
    callContext().apiResult = &result;
    EXPECT_EQ(run({"LIST"}), TV_NONE);
    std::vector<double> values;
    for (const tvResbuf* r = result; r != nullptr; r = r->next)
        values.push_back(r->code == TVT_REAL ? r->value.real : r->value.i16);
    // 0.8333 has four decimals, so keeping it in ten-thousandths loses nothing and the exact
    // comparison holds.
    EXPECT_EQ(values, (std::vector<double>{4, 800, 600, 0.8333, 1, 0, 1, 4, 1, 0}));
    tvutRelRb(result);
    // Also drops the pointer to the local result before that variable goes away.
    callContext() = CallContext{};
}

// Every format with every colour type: taken exactly when the format
// offers the depth, then stored with the depth row's values and listed
// with its depth code and the format's interlace factor.
TEST_F(Rfileopt, EachFormatTakesTheDepthsItOffers)
{
    // G8 and C8 both write 8 bits; grey and the frame depth (32 against 8) tell them apart.
    struct Depth {
        const char* keyword;
        int frameDepth, fileDepth, grey, code;
    } depths[] = {
        {"MONO", 1, 1, 1, 0},
        {"G8", 32, 8, 1, 1},
        {"C8", 8, 8, 0, 2},
        {"C16", 16, 16, 0, 3},
        {"C24", 32, 24, 0, 4},
        {"C32", 32, 32, 0, 5},
    };
    struct Format {
        const char* keyword;
        int format;
        const char* offered;  // one letter per depth row: y taken, n refused
        int interlaceFactor;  // of the list form, with no options given
    } formats[] = {
        {"BMP", fileFormatBmp, "yyynnn", 0},
        {"PCX", fileFormatPcx, "yyynnn", 0},
        {"PS", fileFormatEps, "yyynyn", 0},
        {"TGA", fileFormatTga, "nyyyyy", 1},
        {"TIFF", fileFormatTiff, "yyynyy", 0},
    };
    for (const Format& f : formats) {
        // d indexes the depth rows and the letters of offered together, so both need the same
        // order and length. BMP's "yyynnn" takes MONO, G8 and C8 and refuses the rest.
        for (std::size_t d = 0; d < std::size(depths); ++d) {
            const Depth& depth = depths[d];
            SCOPED_TRACE(std::string(f.keyword) + " " + depth.keyword);
            transcript.clear();
            // Taken anew each round, because an accepted depth changes the options the next
            // refusal is compared with.
            const FileOutputOptions before = fileOutputOptions();
            if (f.offered[d] == 'n') {
                EXPECT_EQ(run({f.keyword, "#320", "#200", "#1", depth.keyword}), TV_NIL);
                EXPECT_TRUE(said(5, 4)) << transcript;
                EXPECT_EQ(std::memcmp(&fileOutputOptions(), &before, sizeof before), 0);
                continue;
            }
            ASSERT_EQ(run({f.keyword, "#320", "#200", "#1", depth.keyword}), TV_T) << transcript;
            const FileOutputOptions& o = fileOutputOptions();
            EXPECT_EQ(o.format, f.format);
            EXPECT_EQ(o.frameDepth, depth.frameDepth);
            EXPECT_EQ(o.fileDepth, depth.fileDepth);
            EXPECT_EQ(o.grey, depth.grey);
            tvResbuf* result = nullptr;
            callContext().inApiCall = true;
            callContext().apiResult = &result;
            EXPECT_EQ(run({"LIST"}), TV_NONE);
            // Reset before the next round, whose set form must not run as an API call with a
            // pointer to this round's result.
            callContext() = CallContext{};
            std::vector<int> listed;
            // A node of another type is listed as -99: it keeps its position and cannot pass for
            // an expected value.
            for (const tvResbuf* r = result; r != nullptr; r = r->next)
                listed.push_back(r->code == TVT_SHORT ? r->value.i16 : -99);
            tvutRelRb(result);
            // Fatal, because the indexes below need all ten values.
            ASSERT_EQ(listed.size(), 10u);
            EXPECT_EQ(listed[0], f.format);
            EXPECT_EQ(listed[4], depth.code);
            EXPECT_EQ(listed[7], f.interlaceFactor);
        }
    }
}

// A drawing whose record asks BMP for 24 bits: the nearest depth BMP has,
// told and stored.
TEST_F(Rfileopt, ADrawingsUnofferedDepthIsSetRight)
{
    FileOutputOptions o = fileOptionsDefaults();
    o.frameDepth = 32, o.fileDepth = 24;
    // Written straight into the options, because the command would refuse BMP with C24.
    fileOutputOptions() = o;
    ASSERT_EQ(saveFileOutputOptions(), 1);
    transcript.clear();
    // Loading reads back the record saved above, and with it the 24 bits that BMP does not offer.
    ASSERT_TRUE(runProtected([] { settingsRecordsLoad(); }));
    EXPECT_EQ(fileOutputOptions().fileDepth, 8);
    EXPECT_EQ(fileOutputOptions().frameDepth, 8);
    EXPECT_NE(transcript.find(msgFormat(77, 10)), std::string::npos) << transcript;
    // The record itself was rewritten too: its sixth and seventh values are now 8 and 8.
    expectRecord(kindFileOpt, stored({1, 640, 480, 10000, 1, 8, 8, 0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
