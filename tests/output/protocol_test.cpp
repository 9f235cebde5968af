// The output driver protocol: the opener's descriptors (the null device,
// the host display, a driver that answers with a long name or the wrong
// hard-copy bit), the null device's answers, and the destination switches.
#include <string>

#include "output/outputfixture.h"

namespace {

// Each opener test chooses the destination through outputData, may set recordingAnswer to play a
// driver's reply, and calls openOutputDriver inside runProtected, which returns false when the
// call ends in an internal error. The descriptors and buffers left in outputDrivers() are then
// checked, together with the requests recorded on the way. The later tests skip the opener and set
// the driver state by hand.
class Protocol : public OutputFixture {};

// Carriage return, line feed and the byte 0x1A, which the opener puts after a device name.
const std::string nameEnd = "\r\n\x1a";

TEST_F(Protocol, NullDeviceAsTheHardCopyDriver)
{
    outputData.outputToDevice = 1;
    outputData.outputToFile = 0;
    // It starts at the value that would fail, so a run that ends before the assignment cannot look
    // like success.
    int opened = 0;
    ASSERT_TRUE(runProtected([&] { opened = openOutputDriver(nullRenderDriver, ""); }));
    ASSERT_EQ(opened, 1);
    const OutputDeviceDesc* d = outputDrivers().currentDeviceDesc;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->width, 640);
    EXPECT_EQ(d->height, 480);
    EXPECT_EQ(d->colours, 256);
    EXPECT_EQ(d->flags, 0x0030);
    EXPECT_EQ(d->flags & devicePixelFormat, 0);
    EXPECT_EQ(d->aspectNumerator, 1);
    EXPECT_EQ(d->aspectDenominator, 1);
    EXPECT_DOUBLE_EQ(d->displayAspect, 640.0 / 480.0);
    EXPECT_EQ(d->maxIntensity, 255);
    EXPECT_EQ(d->levels, 256);
    EXPECT_EQ(d->capability, 0u);
    EXPECT_EQ(std::string(d->name), std::string(msgGet(69, 3)) + nameEnd);
    // No pixel rows, no row buffer.
    EXPECT_EQ(outputDrivers().rowBuffer[destinationWindowRows], nullptr);
    // The opener cleared the flags word after the describe and asked for
    // the extended answer.
    EXPECT_EQ(reqU32(outputRequest(), reqFlags), 0u);
    freeDeviceDesc(&outputDrivers().currentDeviceDesc);
}

TEST_F(Protocol, LongNamesAreCutAt69BeforeTheEnding)
{
    recordingAnswer = [](OutputRequest* r) {
        // The opener sends this driver an extended request as well, which must stay unanswered.
        if (reqU16(r, reqCode) != requestDescribe)
            return;
        // The flags are added to those received, because the request arrives with the hard-copy
        // bit and the reply must still carry it for the driver to be accepted.
        reqPutU16(r, reqFlags, reqU16(r, reqFlags) | deviceHasName | pixelBytes4);
        reqPutU16(r, reqWidth, 100);
        reqPutU16(r, reqHeight, 50);
        reqPutU16(r, reqAspectNumerator, 2);
        reqPutU16(r, reqAspectDenominator, 1);
        // 80 characters and no terminator within the field.
        std::memset(r->bytes + reqDeviceName, 'n', 80);
    };
    outputData.outputToDevice = 1;
    int opened = 0;
    ASSERT_TRUE(runProtected([&] { opened = openOutputDriver(recordingDriver, ""); }));
    ASSERT_EQ(opened, 1);
    const OutputDeviceDesc* d = outputDrivers().currentDeviceDesc;
    // 69 characters of the name and 3 of the ending make 72.
    EXPECT_EQ(std::string(d->name), std::string(69, 'n') + nameEnd);
    // The pixel aspect of 2:1 doubles the width's share: 2 * 100 / 50 is 4.
    EXPECT_DOUBLE_EQ(d->displayAspect, 2.0 * 100 / 50);
    // A driver with pixel rows gets its row buffer.
    EXPECT_NE(outputDrivers().rowBuffer[destinationWindowRows], nullptr);
    EXPECT_EQ(outputDrivers().rowBufferBytes[destinationWindowRows], outputRowBufferSize);
    // The describe went with the hard-copy bit and an empty name; then the
    // extended answer was asked for.
    ASSERT_EQ(seenCodes(), (std::vector<int>{requestDescribe, requestExtended}));
    // The recording driver copies a request before it answers, so these are the bytes as sent,
    // without the flags and name the answer put in.
    EXPECT_EQ(seenRequests[0].u16(reqFlags), deviceHardcopy);
    EXPECT_EQ(seenRequests[0].bytes[reqDeviceName], 0);
    freeDeviceDesc(&outputDrivers().currentDeviceDesc);
}

TEST_F(Protocol, AHardCopyDriverWithoutTheHardCopyBitIsReplacedByTheNullDevice)
{
    recordingAnswer = [](OutputRequest* r) {
        if (reqU16(r, reqCode) == requestDescribe)
            reqPutU16(r, reqFlags, pixelBytes4);
    };
    outputData.outputToDevice = 1;
    // It starts at 1 because the expected result is 0, so the opener has to store its own answer.
    int opened = 1;
    ASSERT_TRUE(runProtected([&] { opened = openOutputDriver(recordingDriver, ""); }));
    EXPECT_EQ(opened, 0);
    // The null driver takes the window slot but no descriptor goes with it, and the user is told
    // in two messages.
    EXPECT_EQ(outputDrivers().windowOutputDriver, nullRenderDriver);
    EXPECT_EQ(outputDrivers().windowDeviceDesc, nullptr);
    std::string mismatch = msgFormat(72, 4, std::string(msgGet(72, 5)));
    EXPECT_TRUE(has(mismatch + "\n")) << transcript;
    EXPECT_TRUE(has(msgGet(72, 16))) << transcript;
}

TEST_F(Protocol, ADriverThatCannotOpenIsAnInternalError)
{
    recordingAnswer = [](OutputRequest* r) {
        // The hard-copy bit is set too, so the bit check cannot be what rejects the driver; only
        // deviceCannotOpen is left as the cause.
        if (reqU16(r, reqCode) == requestDescribe)
            reqPutU16(r, reqFlags, deviceCannotOpen | deviceHardcopy);
    };
    outputData.outputToDevice = 1;
    EXPECT_FALSE(runProtected([&] { openOutputDriver(recordingDriver, ""); }));
    EXPECT_TRUE(has(msgFormat(72, 1, std::string(msgGet(72, 2))))) << transcript;
}

TEST_F(Protocol, TheHostDisplayIsDescribedFromTheViewport)
{
    ASSERT_TRUE(tvhost::setViewportSize(800, 500));
    tvhost::setPixelAspect(2, 1);
    outputData.outputToDevice = 0;
    int opened = 0;
    // The recording driver is passed only to show that it is not called: with outputToDevice at 0
    // the size and aspect come from the host's viewport.
    ASSERT_TRUE(runProtected([&] { opened = openOutputDriver(recordingDriver, ""); }));
    ASSERT_EQ(opened, 1);
    // Nothing was sent to the display's entry.
    EXPECT_TRUE(seenRequests.empty());
    const OutputDeviceDesc* d = outputDrivers().currentDeviceDesc;
    EXPECT_EQ(d->flags, 0x0C50);
    EXPECT_EQ(d->width, 800);
    EXPECT_EQ(d->height, 500);
    EXPECT_EQ(d->aspectNumerator, 2);
    EXPECT_EQ(d->aspectDenominator, 1);
    // 2 * 800 / 500 is 3.2.
    EXPECT_DOUBLE_EQ(d->displayAspect, 2.0 * 800 / 500);
    EXPECT_NE(outputDrivers().rowBuffer[destinationViewportRows], nullptr);
    // The row buffer is in the viewport slot, not the window slot the hard-copy tests look at, and
    // the viewport is marked for clearing.
    EXPECT_TRUE(outputDrivers().viewportClearNeeded);
    freeDeviceDesc(&outputDrivers().currentDeviceDesc);
    // The pixel aspect belongs to the host, so it goes back to 1:1 for the tests that follow.
    tvhost::setPixelAspect(1, 1);
}

// Codes outside the null device's range, or inside it without an answer,
// leave the record as it was; 2002 to 2016 and 2057 clear only the word at
// offset 20.
TEST_F(Protocol, NullDeviceAnswersOnlyItsCodes)
{
    OutputRequest* r = outputRequest();
    for (int code : {77, 2000, 2017, 2056, 2058, 2059, 2002, 2006, 2011, 2014, 2016, 2057}) {
        SCOPED_TRACE(code);
        // The pattern gives neighbouring bytes different values and is not zero at offsets 20 to
        // 23 (143, 150, 157, 164), so clearing them or touching another byte shows up.
        for (std::size_t i = 0; i < outputRequestSize; ++i)
            r->bytes[i] = static_cast<unsigned char>(i * 7 + 3);
        std::array<unsigned char, outputRequestSize> before;
        std::memcpy(before.data(), r->bytes, outputRequestSize);
        reqPutU16(r, reqCode, static_cast<unsigned>(code));
        // The copy was taken before the code was stored, so its first two bytes are brought up to
        // date; otherwise the code itself would count as a change.
        before[0] = r->bytes[0];
        before[1] = r->bytes[1];
        nullRenderDriver(r);
        bool answers = (code >= 2002 && code <= 2016) || code == 2057;
        if (answers)
            for (std::size_t i = reqCapability; i < reqCapability + 4; ++i)
                before[i] = 0;
        EXPECT_EQ(std::memcmp(before.data(), r->bytes, outputRequestSize), 0);
    }
}

TEST_F(Protocol, DestinationSwitchesTakeTheirSlots)
{
    OutputDriverState& s = outputDrivers();
    // Three separate descriptors, one for each slot, so comparing pointers tells which slot a
    // switch took.
    OutputDeviceDesc* display = newDeviceDesc();
    OutputDeviceDesc* window = newDeviceDesc();
    OutputDeviceDesc* file = newDeviceDesc();
    s.displayOutputDriver = configuredDisplayDriver;
    s.hostDisplayDesc = display;
    s.windowOutputDriver = recordingDriver;
    s.windowDeviceDesc = window;
    s.fileOutputDriver = nullRenderDriver;
    s.fileDeviceDesc = file;
    setDisplayIsConfiguredHost(true);

    selectWindowDestination();
    EXPECT_EQ(s.currentOutputDriver, recordingDriver);
    EXPECT_EQ(s.currentDeviceDesc, window);
    EXPECT_EQ(outputData.outputToDevice, 1);
    EXPECT_EQ(outputData.outputToFile, 0);
    selectFileDestination();
    EXPECT_EQ(s.currentDeviceDesc, file);
    EXPECT_EQ(outputData.outputToFile, 1);
    // Going back to the display also clears outputToDevice, so the flags in outputData follow the
    // current driver.
    resetOutputDriver();
    EXPECT_EQ(s.currentOutputDriver, configuredDisplayDriver);
    EXPECT_EQ(s.currentDeviceDesc, display);
    EXPECT_EQ(outputData.outputToDevice, 0);

    closeWindowDestination();
    // The close goes to the window's own driver although the display is current by now. It is the
    // only request recorded, so the three switches before it sent nothing to that driver.
    EXPECT_EQ(seenCodes(), (std::vector<int>{requestCloseDriver}));
    EXPECT_EQ(s.windowDeviceDesc, nullptr);
}

TEST_F(Protocol, PaletteHandlesAreGivenBackThenReleasedAll)
{
    outputDrivers().currentOutputDriver = recordingDriver;
    // The fixture has set every slot to -1, meaning no handle, so only slots 3 and 9 hold
    // something to give back.
    driverPaletteHandles()[3] = 11;
    driverPaletteHandles()[9] = 12;
    releaseDriverPalette();
    // One request for each held handle, in slot order with sub-code 0, then a single one with
    // sub-code 3 for the release of all.
    ASSERT_EQ(seenCodes(), (std::vector<int>{77, 77, 77}));
    EXPECT_EQ(seenRequests[0].u16(reqSubCode), 0);
    EXPECT_EQ(seenRequests[0].u16(reqPaletteHandle), 11);
    EXPECT_EQ(seenRequests[1].u16(reqPaletteHandle), 12);
    EXPECT_EQ(seenRequests[2].u16(reqSubCode), 3);
    EXPECT_EQ(driverPaletteHandles()[3], -1);
    seenRequests.clear();
    releaseDriverPalette();
    // With the slots back at -1 a second release sends nothing, not even the final request.
    EXPECT_TRUE(seenRequests.empty());
}

}  // namespace
