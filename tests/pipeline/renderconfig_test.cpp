// The render configuration record: its checksum, its bytes, the choice of
// the current destination after the drivers are opened, and the check of
// a stored copy.
#include <fstream>
#include <string>
#include <vector>

#include "drawingdata/prefcodes.h"
#include "drawingdata/prefrecord.h"
#include "drawingdata/renderhelpers.h"
#include "output/filedriver.h"
#include "output/outputfixture.h"

namespace {

class RenderConfig : public OutputFixture {};

std::uint16_t rotl5(std::uint16_t x) { return static_cast<std::uint16_t>(x << 5 | x >> 11); }

TEST(ConfigChecksum, KnownValues)
{
    std::vector<unsigned char> zeros(1730, 0);
    EXPECT_EQ(configChecksum(zeros.data(), zeros.size()), 0xB6FA);
    const unsigned char abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(configChecksum(abc, 3), 0x9E42);
    // A byte of 0x80 or above is sign-extended before the shift.
    const unsigned char ff[] = {0xFF};
    EXPECT_EQ(configChecksum(ff, 1), rotl5(0xBEAD) ^ 0xFFF8);
    const unsigned char x80[] = {0x80};
    EXPECT_EQ(configChecksum(x80, 1), rotl5(0xBEAD) ^ 0xFC00);
}

TEST(ConfigRecord, BytesAtTheirOffsets)
{
    for (bool switches : {false, true}) {
        SCOPED_TRACE(switches);
        RenderConfigRecord r;
        renderConfigBuild(&r, switches, !switches);
        std::vector<unsigned char> want(renderConfigSize, 0);
        std::memcpy(want.data(), "RX4_RENDER", 11);
        want[32] = 'I';
        want[34] = 6;
        want[880] = 1;
        want[1724] = 1;
        want[1726] = switches ? 1 : 0;
        want[1728] = switches ? 0 : 1;
        std::uint16_t sum = configChecksum(want.data(), 1730);
        want[1730] = static_cast<unsigned char>(sum & 0xFF);
        want[1731] = static_cast<unsigned char>(sum >> 8);
        EXPECT_EQ(std::vector<unsigned char>(r.bytes, r.bytes + renderConfigSize), want);
        EXPECT_TRUE(renderConfigAccepted(r.bytes, renderConfigSize));
    }
}

// Which destination is current once the three slots are set: D, W and F
// say which slots hold the null device.
TEST_F(RenderConfig, ReopenDevicesByTheNullSlots)
{
    enum Start { viewport, window, file };
    struct Case {
        bool d, w, f;
        Start start;
        Start current;
        bool choice;
    };
    const Case cases[] = {
        {false, true, false, window, viewport, true},
        {false, true, true, file, viewport, false},
        {true, false, false, viewport, window, true},
        {true, false, true, viewport, window, false},
        {false, false, false, viewport, viewport, true},
        {false, false, false, file, file, true},
        {false, false, false, window, window, true},
        {true, true, false, file, file, false},
        {true, true, false, viewport, viewport, false},
        {true, true, true, window, window, false},
    };
    OutputDriverState& s = outputDrivers();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.d) + std::to_string(c.w) + std::to_string(c.f) + " from " +
                     std::to_string(c.start));
        s.displayOutputDriver = c.d ? nullRenderDriver : configuredDisplayDriver;
        s.windowOutputDriver = c.w ? nullRenderDriver : recordingDriver;
        s.fileOutputDriver = c.f ? nullRenderDriver : recordingDriver;
        outputData.outputToDevice = c.start == viewport ? 0 : 1;
        outputData.outputToFile = c.start == file ? 1 : 0;
        reopenDevices();
        Start now = outputData.outputToDevice == 0 ? viewport : outputData.outputToFile != 0 ? file : window;
        EXPECT_EQ(now, c.current);
        EXPECT_EQ(destinationChoice(), c.choice);
    }
    s = OutputDriverState{};
}

TEST_F(RenderConfig, InitOpensTheDriversAndTheViewportIsCurrent)
{
    ASSERT_TRUE(runProtected([] { renderConfigInit(); }));
    const OutputDriverState& s = outputDrivers();
    EXPECT_EQ(s.displayOutputDriver, configuredDisplayDriver);
    EXPECT_EQ(s.paletteOutputDriver, configuredDisplayDriver);
    // The render window's driver is not built: its slot holds the null
    // device; the file's is the file driver.
    EXPECT_EQ(s.windowOutputDriver, nullRenderDriver);
    EXPECT_EQ(s.fileOutputDriver, fileRenderDriver);
    EXPECT_EQ(outputData.outputToDevice, 0);
    EXPECT_EQ(s.currentDeviceDesc, s.hostDisplayDesc);
    ASSERT_NE(s.hostDisplayDesc, nullptr);
    EXPECT_EQ(s.hostDisplayDesc->flags, 0x1C00);
    // The file is a destination to choose besides the viewport.
    EXPECT_TRUE(destinationChoice());
    ASSERT_NE(s.fileDeviceDesc, nullptr);
    EXPECT_EQ(s.fileDeviceDesc->width, 640);
    EXPECT_TRUE(renderConfigAccepted(renderConfig().bytes, renderConfigSize));
    setDestinationChoice(true);
}

// A stored copy is taken only whole and valid: every other copy is an
// internal error that names the damage.
TEST_F(RenderConfig, DamagedCopiesAreRefused)
{
    RenderConfigRecord good;
    renderConfigBuild(&good, false, false);
    std::memcpy(good.bytes + 120, "display description", 20);
    std::uint16_t sum = configChecksum(good.bytes, 1730);
    good.bytes[1730] = static_cast<unsigned char>(sum & 0xFF);
    good.bytes[1731] = static_cast<unsigned char>(sum >> 8);
    auto resum = [](std::vector<unsigned char>& b) {
        std::uint16_t s = configChecksum(b.data(), 1730);
        b[1730] = static_cast<unsigned char>(s & 0xFF);
        b[1731] = static_cast<unsigned char>(s >> 8);
    };
    struct Case {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> damage;
    };
    const Case cases[] = {
        {"short", [](std::vector<unsigned char>& b) { b.resize(1731); }},
        {"header",
         [&](std::vector<unsigned char>& b) {
             b[3] = 'X';
             resum(b);
         }},
        {"checksum", [](std::vector<unsigned char>& b) { b[500] ^= 1; }},
        {"letter",
         [&](std::vector<unsigned char>& b) {
             b[32] = 'J';
             resum(b);
         }},
        {"version",
         [&](std::vector<unsigned char>& b) {
             b[34] = 5;
             resum(b);
         }},
    };
    const std::string refused = std::string("internal error: ") + msgGet(65, 54);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> bytes(good.bytes, good.bytes + renderConfigSize);
        c.damage(bytes);
        transcript.clear();
        char names[4][configTextSize] = {};
        EXPECT_FALSE(runProtected(
            [&] { readRenderConfigFrom(bytes.data(), bytes.size(), names[0], names[1], names[2], names[3]); }));
        EXPECT_TRUE(has(refused)) << transcript;
        internalErrorReset();
    }
    char names[4][configTextSize] = {};
    ASSERT_TRUE(runProtected(
        [&] { readRenderConfigFrom(good.bytes, renderConfigSize, names[0], names[1], names[2], names[3]); }));
    EXPECT_STREQ(names[0], msgGet(0, 8));
    EXPECT_STREQ(names[1], msgGet(0, 9));
    EXPECT_STREQ(names[2], "display description");
    EXPECT_STREQ(names[3], "");
}

TEST_F(RenderConfig, AStoredCopyFromAFile)
{
    RenderConfigRecord good;
    renderConfigBuild(&good, false, false);
    std::string path = dir.file("render.cfg");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(good.bytes), renderConfigSize);
    char names[4][configTextSize] = {};
    int read = 0;
    ASSERT_TRUE(
        runProtected([&] { read = readStoredRenderConfig(path.c_str(), names[0], names[1], names[2], names[3]); }));
    EXPECT_EQ(read, 1);
    EXPECT_STREQ(names[1], msgGet(0, 9));
    ASSERT_TRUE(runProtected(
        [&] { read = readStoredRenderConfig(dir.file("none.cfg").c_str(), names[0], names[1], names[2], names[3]); }));
    EXPECT_EQ(read, 0);
    EXPECT_STREQ(names[1], "");
    EXPECT_TRUE(has(std::string("** Alert: ") + msgGet(65, 55))) << transcript;
}

TEST_F(RenderConfig, InformationLines)
{
    char texts[7][configTextSize];
    ASSERT_TRUE(runProtected([&] { renderHeaderInit(texts); }));
    EXPECT_STREQ(texts[0], "RX4_RENDER");
    EXPECT_EQ(std::string(texts[1]).rfind(std::string(msgGet(49, 1)) + " ", 0), 0u);
    EXPECT_EQ(std::string(texts[2]).rfind(std::string(msgGet(49, 2)) + " - ", 0), 0u);
    EXPECT_STREQ(texts[3], msgGet(0, 8));
    EXPECT_STREQ(texts[5], msgGet(0, 9));
    EXPECT_STREQ(texts[4], "");
    EXPECT_STREQ(texts[6], "");
}

}  // namespace

namespace {

// The preference setter's destinations: none to choose, a slot with the
// null device, or a driver that takes it.
TEST_F(RenderConfig, DestinationsOfThePreferences)
{
    ASSERT_TRUE(runProtected([] { renderInitDrawing(); }));
    OutputDriverState& s = outputDrivers();
    s.displayOutputDriver = configuredDisplayDriver;
    s.windowOutputDriver = nullRenderDriver;
    s.fileOutputDriver = nullRenderDriver;
    setDestinationChoice(false);
    callContext().argsGiven = true;
    EXPECT_EQ(prefSetDestination(destinationWindow, 1), 0);
    EXPECT_TRUE(has(msgGet(64, 25))) << transcript;
    setDestinationChoice(true);
    struct Case {
        int code;
        int answer;
        int message;  // 0: none
        int field;    // field 6 afterwards
    };
    const Case cases[] = {
        {destinationWindow, 0, 28, 20},
        {2, 0, 29, 20},
        {7, 1, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        transcript.clear();
        EXPECT_EQ(prefSetDestination(c.code, 1), c.answer);
        if (c.message != 0) {
            EXPECT_TRUE(has(msgGet(64, c.message))) << transcript;
        }
        int field = 0;
        ASSERT_EQ(prefReadField(prefFieldDestination, &field), TV_NORMAL);
        EXPECT_EQ(field, c.field);
        EXPECT_EQ(outputData.outputToDevice, 0);
    }
    s.windowOutputDriver = recordingDriver;
    EXPECT_EQ(prefSetDestination(1, 1), 1);
    EXPECT_EQ(outputData.outputToDevice, 1);
    EXPECT_EQ(outputData.outputToFile, 0);
    int field = 0;
    ASSERT_EQ(prefReadField(prefFieldDestination, &field), TV_NORMAL);
    EXPECT_EQ(field, 30);
    s = OutputDriverState{};
}

// The render-time describe: request 2005 with 0x40 (and 2 when the
// configuration says so); the answer becomes the current descriptor.
TEST_F(RenderConfig, TheRenderTimeDescribe)
{
    recordingAnswer = [](OutputRequest* r) {
        reqPutU16(r, reqFlags, deviceRenderTime | deviceHasName | pixelBytes1);
        reqPutU16(r, reqWidth, 300);
        reqPutU16(r, reqHeight, 200);
        reqPutU16(r, reqAspectNumerator, 3);
        reqPutU16(r, reqAspectDenominator, 2);
        reqPutU16(r, reqColours, 256);
        reqPutText(r, reqDeviceName, reqDeviceNameSize, "Plotter");
    };
    for (bool option : {false, true}) {
        SCOPED_TRACE(option);
        seenRequests.clear();
        setRenderConfigSwitches(false, option);
        ASSERT_TRUE(runProtected([] { renderConfigInit(); }));
        OutputDeviceDesc* d = deviceOf(pixelBytes4 | deviceRenderTime, 10, 10);
        queryDeviceInfo();
        ASSERT_EQ(seenCodes(), (std::vector<int>{requestDescribeRender}));
        EXPECT_EQ(seenRequests[0].u16(reqFlags), option ? 0x42 : 0x40);
        EXPECT_EQ(d->width, 300);
        EXPECT_EQ(d->height, 200);
        EXPECT_EQ(d->flags & devicePixelFormat, pixelBytes1);
        EXPECT_DOUBLE_EQ(d->displayAspect, 1.5 * 300 / 200);
        EXPECT_STREQ(d->name, "Plotter");
        runProtected([] { closeOutputDrivers(); });
        ASSERT_TRUE(outputRequestAllocate());
    }
    setRenderConfigSwitches(false, false);
    ASSERT_TRUE(runProtected([] { renderConfigInit(); }));
    setDestinationChoice(true);
}

}  // namespace
