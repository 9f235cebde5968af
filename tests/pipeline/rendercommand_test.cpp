// RENDER's own steps: the render preparation's refusals, the sticky user
// break, the sub-sampling argument, the output file name argument (which
// leaves the user's files as they were), the file device's description,
// and the output-file handshake with a recording driver.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "output/fileoptions.h"
#include "output/outputfixture.h"
#include "shell/renderupdate.h"

namespace {

class RenderCommand : public OutputFixture {
protected:
    void TearDown() override
    {
        freeArgumentFileName();
        OutputFixture::TearDown();
    }
    static std::string read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    int parse(tvResbuf* args)
    {
        int status = 0;
        EXPECT_TRUE(runProtected([&] { status = renderParseArgs(args); }));
        tvutRelRb(args);
        return status;
    }
};

TEST_F(RenderCommand, PreparationRefusals)
{
    // SMOOTH on and a device without pixel rows.
    deviceOf(0, 640, 480);
    drawingData.prefs.toggles[toggleSmooth] = 1;
    int status = 0;
    ASSERT_TRUE(runProtected([&] { status = prepareRender(rendererKindScanLine); }));
    EXPECT_EQ(status, TV_ERROR);
    EXPECT_TRUE(has(std::string("** Alert: ") + msgGet(67, 24))) << transcript;
    // A device with rows, but no scene step before.
    deviceOf(pixelBytes4, 640, 480);
    ASSERT_TRUE(runProtected([&] { status = prepareRender(rendererKindScanLine); }));
    EXPECT_EQ(status, TV_ERROR);
    EXPECT_TRUE(has(msgGet(67, 22))) << transcript;
}

TEST_F(RenderCommand, TheUserBreakStaysUntilCleared)
{
    clearRenderBusy();
    EXPECT_EQ(renderBusy(), 0);
    tvhost::breakAtPoll(1);
    EXPECT_EQ(renderBusy(), 1);
    // The host reports no break any more; the flag stays.
    EXPECT_EQ(renderBusy(), 1);
    EXPECT_EQ(renderBusy(), 1);
    clearRenderBusy();
    EXPECT_EQ(renderBusy(), 0);
}

TEST_F(RenderCommand, SubSamplingArgument)
{
    struct Case {
        tvResbuf* args;
        int answer;
        int factor;
        bool outOfRange;
        bool notANumber;
    };
    const Case cases[] = {
        {nullptr, TV_T, 1, false, false},
        {tvutBuildList(TVT_NIL, 0), TV_T, 1, false, false},
        {tvutBuildList(TVT_SHORT, 0, 0), TV_T, 1, true, false},
        {tvutBuildList(TVT_SHORT, 8, 0), TV_T, 8, false, false},
        {tvutBuildList(TVT_SHORT, 9, 0), TV_T, 1, true, false},
        {tvutBuildList(TVT_LONG, 0x10005L, 0), TV_T, 5, false, false},
        {tvutBuildList(TVT_REAL, 3.7, 0), TV_T, 3, false, false},
        {tvutBuildList(TVT_STR, "4", 0), TV_NIL, 6, false, true},
    };
    for (const Case& c : cases) {
        drawingData.prefs.subSampling = 6;
        transcript.clear();
        int answer = 0;
        ASSERT_TRUE(runProtected([&] { answer = setSubSamplingArg(c.args); }));
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(drawingData.prefs.subSampling, c.factor);
        EXPECT_EQ(has(msgGet(64, 31)), c.outOfRange) << transcript;
        EXPECT_EQ(has(msgGet(64, 30)), c.notANumber) << transcript;
        tvutRelRb(c.args);
    }
}

// A name argument is tested without touching a file that is there: its
// bytes stay; a name that was not there leaves no file behind.
TEST_F(RenderCommand, AFileNameArgumentLeavesTheFilesAsTheyWere)
{
    std::string kept = dir.file("kept.bmp");
    std::ofstream(kept, std::ios::binary) << "the user's picture";
    ASSERT_EQ(parse(tvutBuildList(TVT_STR, kept.c_str(), 0)), TV_NORMAL);
    EXPECT_EQ(read(kept), "the user's picture");
    // BMP is the export format: its extension goes, in any case.
    EXPECT_EQ(std::string(argumentFileName()), dir.file("kept"));

    std::string fresh = dir.file("fresh.BmP");
    ASSERT_EQ(parse(tvutBuildList(TVT_STR, fresh.c_str(), 0)), TV_NORMAL);
    EXPECT_FALSE(std::filesystem::exists(fresh));
    EXPECT_EQ(std::string(argumentFileName()), dir.file("fresh"));
    std::string other = dir.file("fresh.tga");
    ASSERT_EQ(parse(tvutBuildList(TVT_STR, other.c_str(), 0)), TV_NORMAL);
    EXPECT_EQ(std::string(argumentFileName()), other);

    // A 260-character name is kept whole; a longer one is refused.
    std::string name260 = dir.file(std::string(260 - dir.path().string().size() - 1, 'n'));
    ASSERT_EQ(name260.size(), 260u);
    ASSERT_EQ(parse(tvutBuildList(TVT_STR, name260.c_str(), 0)), TV_NORMAL);
    EXPECT_EQ(std::string(argumentFileName()), name260);
    EXPECT_EQ(parse(tvutBuildList(TVT_STR, (name260 + "n").c_str(), 0)), TV_NIL);

    // A folder, or a file that cannot be written, is refused with 64/48.
    transcript.clear();
    EXPECT_EQ(parse(tvutBuildList(TVT_STR, dir.path().string().c_str(), 0)), TV_NIL);
    EXPECT_EQ(parse(tvutBuildList(TVT_STR, dir.file("no/such/out.bmp").c_str(), 0)), TV_NIL);
    EXPECT_TRUE(has(msgGet(64, 48))) << transcript;
}

TEST_F(RenderCommand, CropCornersFromPoints)
{
    cropWindow() = CropWindow{};
    const double a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
    ASSERT_EQ(parse(tvutBuildList(TVT_POINT3D, a, 0)), TV_NORMAL);
    EXPECT_DOUBLE_EQ(cropWindow().first[1], 2);
    EXPECT_DOUBLE_EQ(cropWindow().second[1], 0);
    ASSERT_EQ(parse(tvutBuildList(TVT_NIL, TVT_POINT3D, b, 0)), TV_NORMAL);
    EXPECT_DOUBLE_EQ(cropWindow().first[1], 2);
    EXPECT_DOUBLE_EQ(cropWindow().second[2], 6);
    // Neither turns cropping on.
    EXPECT_EQ(drawingData.prefs.toggles[toggleCropWindow], 0);
    EXPECT_EQ(parse(tvutBuildList(TVT_REAL, 1.5, 0)), TV_NIL);
    EXPECT_TRUE(has(msgGet(64, 36))) << transcript;
}

// The file device from the options: one pixel aspect, numerator over
// denominator, never 0; flags and colours by the frame buffer's depth.
TEST_F(RenderCommand, TheFileDeviceFromTheOptions)
{
    struct Case {
        int aspect;
        int frameDepth;
        int numerator, denominator;
        std::uint16_t flags;
        int colours;
    };
    const Case cases[] = {
        {10000, 8, 1, 1, 0x2218, 256},
        {5000, 32, 1, 2, 0x2498, 0},
        {20000, 1, 2, 1, 0x2498, 0},
        {0, 16, 1, 1, 0x2498, 0},
        {-7, 8, 1, 1, 0x2218, 256},
        {3, 8, 3, 10000, 0x2218, 256},
        {700000, 8, 70, 1, 0x2218, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aspect);
        FileOutputOptions o = fileOptionsDefaults();
        o.pixelAspect = c.aspect;
        o.frameDepth = c.frameDepth;
        o.width = 320;
        o.height = 200;
        fileOutputOptions() = o;
        int ready = 0;
        ASSERT_TRUE(runProtected([&] { ready = fileOutputSetup(); }));
        ASSERT_EQ(ready, 1);
        const OutputDeviceDesc* d = outputDrivers().fileDeviceDesc;
        EXPECT_EQ(outputDrivers().currentDeviceDesc, d);
        EXPECT_EQ(d->aspectNumerator, c.numerator);
        EXPECT_EQ(d->aspectDenominator, c.denominator);
        EXPECT_DOUBLE_EQ(d->displayAspect, double(c.numerator) / c.denominator * 320 / 200);
        EXPECT_EQ(d->flags, c.flags);
        EXPECT_EQ(d->colours, c.colours);
        EXPECT_EQ(d->width, 320);
        EXPECT_EQ(d->height, 200);
    }
    // Options without the marker take the defaults whole.
    fileOutputOptions() = FileOutputOptions{};
    ASSERT_TRUE(runProtected([] { fileOutputSetup(); }));
    EXPECT_EQ(fileOutputOptions().width, 640);
    EXPECT_EQ(fileOutputOptions().marker, fileOptionsMarker);
    EXPECT_STREQ(fileOutputExtension(), "bmp");
    EXPECT_EQ(exportRowBytes(641, 1), 84u);
}

class Handshake : public RenderCommand {
protected:
    void SetUp() override
    {
        RenderCommand::SetUp();
        outputDrivers().fileOutputDriver = recordingDriver;
        fileOutputOptions() = fileOptionsDefaults();
        selectFileDestination();
        rounds = 0;
    }
    int open(const char** name)
    {
        int result = -1;
        EXPECT_TRUE(runProtected([&] { result = openRenderOutputFile(name); }));
        return result;
    }
    // A driver that asks for a confirmation (its answer keeps bit 0, so the
    // description counts) in its first answers, then creates the file (or
    // fails).
    void driverAsking(int asks, const std::string& description, bool fail)
    {
        recordingAnswer = [this, asks, description, fail](OutputRequest* r) {
            if (reqU16(r, reqCode) != requestOpenFile)
                return;
            ++rounds;
            if (rounds <= asks) {
                reqPutU16(r, reqFlags, openAskDescription | openHasDescription);
                std::memset(r->bytes + reqDescription, 0, 80);
                std::memcpy(
                    r->bytes + reqDescription, description.data(), std::min<std::size_t>(description.size(), 79));
            } else if (fail) {
                reqPutU16(r, reqFlags, openFailed);
                reqPutText(r, reqFailureText, reqFailureTextSize, "no room for the file");
            } else {
                reqPutU16(r, reqFlags, 0);
            }
        };
    }
    int rounds = 0;
};

TEST_F(Handshake, TheArgumentNameIsUsedOnceThenTheUserIsAsked)
{
    ASSERT_EQ(parse(tvutBuildList(TVT_STR, dir.file("first.tga").c_str(), 0)), TV_NORMAL);
    driverAsking(2, "BMP file 640 x 480", false);
    tvhost::Answer a;
    a.kind = tvhost::Answer::File;
    a.text = dir.file("second.bmp");
    tvhost::queueAnswer(a);
    const char* name = nullptr;
    EXPECT_EQ(open(&name), 1);
    ASSERT_EQ(seenRequests.size(), 3u);
    EXPECT_EQ(seenRequests[0].u16(reqFlags), openAskDescription);
    EXPECT_EQ(seenRequests[0].bytes[reqDescription], 0);
    auto nameIn = [](const SeenRequest& s) {
        return std::string(reinterpret_cast<const char*>(s.bytes.data() + reqFileName));
    };
    EXPECT_EQ(nameIn(seenRequests[1]), dir.file("first.tga"));
    EXPECT_EQ(seenRequests[1].u16(reqFlags), 0);
    // The prompt's title is the description, which fits in 70 characters.
    EXPECT_TRUE(has("[host] file dialog \"BMP file 640 x 480\"")) << transcript;
    EXPECT_EQ(nameIn(seenRequests[2]), dir.file("second"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name), dir.file("second"));
    EXPECT_EQ(argumentFileName(), nullptr);
}

TEST_F(Handshake, ALongDescriptionIsDroppedAndACancelRefuses)
{
    driverAsking(1, std::string(75, 'd'), false);
    tvhost::Answer cancel;
    cancel.kind = tvhost::Answer::Cancel;
    tvhost::queueAnswer(cancel);
    const char* name = nullptr;
    EXPECT_EQ(open(&name), 0);
    EXPECT_TRUE(has("[host] file dialog \"\"")) << transcript;
    ASSERT_EQ(seenRequests.size(), 2u);
    EXPECT_EQ(seenRequests[1].u16(reqFlags), openNotConfirmed);
}

TEST_F(Handshake, AFailureIsShownInAnAlert)
{
    ASSERT_EQ(parse(tvutBuildList(TVT_STR, dir.file("out").c_str(), 0)), TV_NORMAL);
    driverAsking(1, "BMP", true);
    const char* name = nullptr;
    EXPECT_EQ(open(&name), 0);
    EXPECT_TRUE(has("** Alert: no room for the file")) << transcript;
}

TEST_F(Handshake, TheViewportNeedsNoFile)
{
    resetOutputDriver();
    const char* name = "x";
    EXPECT_EQ(open(&name), 1);
    EXPECT_EQ(name, nullptr);
    EXPECT_TRUE(seenRequests.empty());
}

}  // namespace

namespace {

TEST(RenderUpdate, StepsTheModeAndSaysWhetherToRefresh)
{
    struct Case {
        int mode;
        int refresh;
        int after;
    };
    const Case cases[] = {
        {renderUpdateNextOnly, 1, renderUpdateNever},
        {renderUpdateAlways, 1, renderUpdateAlways},
        {renderUpdateNever, 0, renderUpdateNever},
        {renderUpdateForcedOnce, 1, renderUpdateAlways},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        setRenderUpdateKeptMode(renderUpdateAlways);
        setRenderUpdateMode(c.mode);
        renderUpdateStep();
        EXPECT_EQ(renderRefreshFlag(), c.refresh);
        EXPECT_EQ(renderUpdateMode(), c.after);
    }
    setRenderUpdateMode(renderUpdateNever);
}

}  // namespace
