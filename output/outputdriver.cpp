// The driver tables, the opener, the destination switches and the null
// device. Drivers are opened once per configuration; every render then
// talks to the current one through the same request record. The render
// window's rows of the tables hold the null device until the render
// window's own driver is built, and so does the file slot.
#include "output/outputdriver.h"

#include <cstring>
#include <string>

#include "output/filedriver.h"
#include "output/fileoptions.h"
#include "output/outputrequest.h"
#include "output/outputstage.h"
#include "pipeline/rendercommand.h"
#include "pipeline/renderconfig.h"
#include "shell/memory.h"
#include "shell/msgprint.h"
#include "shell/report.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace {

// Opens, selects and closes output drivers, which all work through the one shared request record.
// The opener takes a description, from the driver for a device or from the viewport otherwise,
// copies it into a new descriptor and prepares the row buffer of the destination that the
// outputData flags name. The select methods move those flags, the current driver and the current
// descriptor together. Set the flags before opening, and send close requests before the record is
// freed, because sendRequest does nothing without it.
OutputDriverState state{};
// Kept apart from state, so the wholesale reset in closeOutputDrivers does not change which kind
// of display is configured.
bool configuredHost = true;

constexpr std::int32_t configuredDisplayCode = 8;
constexpr std::int32_t mdiDriverCode = 9;
constexpr std::int32_t nullDriverCode = 4;

// Pixel formats by the describe answer, and the host display's own.
constexpr std::uint16_t hostDisplayFlags = 0x0C50;

void answerNullDescribe(OutputRequest* r)
{
    // The name bit is ORed in, so the hard-copy bit that openOutputDriver sets beforehand
    // survives: 0x0020 becomes 0x0030. No pixel-format bit is added, so the null device gets no
    // row buffer.
    reqPutU16(r, reqFlags, reqU16(r, reqFlags) | deviceHasName);
    reqPutU16(r, reqWidth, 640);
    reqPutU16(r, reqHeight, 480);
    reqPutU16(r, reqAspectNumerator, 1);
    reqPutU16(r, reqAspectDenominator, 1);
    reqPutU16(r, reqColours, 256);
    reqPutU16(r, reqMaxIntensity, 255);
    reqPutU16(r, reqLevels, 256);
    reqPutText(r, reqDeviceName, reqDeviceNameSize, msgGet(69, 3));
}

int destinationOfFlags()
{
    // The file flag counts only when the device flag is set; device 0 with file 1 still means the
    // viewport.
    if (outputData.outputToDevice == 0)
        return destinationViewportRows;
    return outputData.outputToFile != 0 ? destinationFileRows : destinationWindowRows;
}

// The host display is described from the viewport, without a request.
void describeHostDisplay(OutputRequest* r)
{
    outputViewportInfo();
    const ViewportOutputState& v = viewportOutputState();
    // Under devicePixelFormat, 0x0C50 gives 0x0400, four bytes a pixel. The hard-copy bit is
    // clear, as the opener expects of a display, and the name bit is set although no name is
    // written here.
    reqPutU16(r, reqFlags, hostDisplayFlags);
    reqPutU16(r, reqWidth, static_cast<std::uint16_t>(v.width));
    reqPutU16(r, reqHeight, static_cast<std::uint16_t>(v.height));
    reqPutU16(r, reqAspectNumerator, static_cast<std::uint16_t>(v.aspectWidth));
    reqPutU16(r, reqAspectDenominator, static_cast<std::uint16_t>(v.aspectHeight));
    reqPutU16(r, reqColours, 256);
    reqPutU16(r, reqMaxIntensity, 255);
    reqPutU16(r, reqLevels, 256);
}

// Puts one catalogue message inside another, so the opener can use the same sentence for a device
// and for a display and vary just the inserted message.
std::string formatWith(int set, int number, int argSet, int argNumber)
{
    std::string arg = msgGet(argSet, argNumber);
    return msgFormat(set, number, arg);
}

}  // namespace

// The last two rows share an entry function, so the code, not the function pointer, tells them
// apart.
const OutputDriverEntry displayDriverTable[] = {
    {"Configured WIN CVI display/rendering driver", configuredDisplayCode, configuredDisplayDriver, 0},
    {"Windows MDI Rendering driver", mdiDriverCode, nullRenderDriver, 0},
    {"None (Null rendering device)", nullDriverCode, nullRenderDriver, 0},
};
// Written by hand, so it must change together with the rows of the table.
const std::int16_t displayDriverCount = 3;

// The order differs from the display table: the null device is row 0 here and row 2 there, so an
// index into one table does not fit the other.
const OutputDriverEntry hardcopyDriverTable[] = {
    {"None (Null rendering device)", nullDriverCode, nullRenderDriver, 0},
    {"Windows MDI Rendering driver", mdiDriverCode, nullRenderDriver, 0},
};
const std::int16_t hardcopyDriverCount = 2;

OutputDriverState& outputDrivers() { return state; }

bool displayIsConfiguredHost() { return configuredHost; }

void setDisplayIsConfiguredHost(bool configured) { configuredHost = configured; }

void sendRequest(OutputDriverFn driver, int code)
{
    // The caller fills the request's fields first and reads the answer from the same record
    // afterwards. With no record the call returns silently, and the fields keep their old
    // contents.
    OutputRequest* r = outputRequest();
    if (driver == nullptr || r == nullptr)
        return;
    reqPutU16(r, reqCode, static_cast<unsigned>(code));
    driver(r);
}

int pixelFormatBytes(std::uint16_t flags)
{
    switch (flags & devicePixelFormat) {
    case pixelBytes1: return 1;
    case pixelBytes3: return 3;
    case pixelBytes4: return 4;
    default: return 0;
    }
}

std::size_t deviceRowBytes(std::uint16_t flags, int width)
{
    // A zero or negative width gives 0, which the opener takes as a device without rows. A width
    // of 640 at four bytes a pixel gives 2560.
    std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
    switch (flags & devicePixelFormat) {
    case pixelBits1: return w / 8;
    case pixelBytes1: return w;
    case pixelBytes3: return 3 * w;
    case pixelBytes4: return 4 * w;
    default: return 0;
    }
}

unsigned char* growRowBuffer(int destination, std::size_t bytes)
{
    // Growing discards the old contents and makes earlier pointers to the buffer invalid; the new
    // block starts zeroed. A request that already fits returns the same block with its old
    // contents, and the buffer never shrinks here.
    if (state.rowBuffer[destination] == nullptr || state.rowBufferBytes[destination] < bytes) {
        freeRowBuffer(destination);
        state.rowBuffer[destination] = static_cast<unsigned char*>(rendMalloc(bytes));
        std::memset(state.rowBuffer[destination], 0, bytes);
        state.rowBufferBytes[destination] = bytes;
    }
    return state.rowBuffer[destination];
}

void freeRowBuffer(int destination)
{
    rendFreeNull(&state.rowBuffer[destination]);
    // The recorded size must fall with the buffer, since growRowBuffer compares against it.
    state.rowBufferBytes[destination] = 0;
}

OutputDeviceDesc* newDeviceDesc()
{
    auto* d = static_cast<OutputDeviceDesc*>(rendMalloc(sizeof(OutputDeviceDesc)));
    std::memset(d, 0, sizeof *d);
    return d;
}

void freeDeviceDesc(OutputDeviceDesc** desc)
{
    // The pointer is copied first because desc may itself be one of the state slots cleared below.
    OutputDeviceDesc* d = *desc;
    *desc = nullptr;
    if (d == nullptr)
        return;
    // No slot may keep the descriptor that goes.
    OutputDeviceDesc** slots[] = {&state.currentDeviceDesc,
                                  &state.displayDeviceDesc,
                                  &state.hostDisplayDesc,
                                  &state.windowDeviceDesc,
                                  &state.fileDeviceDesc};
    // One descriptor can sit in several slots, such as the current slot and the window slot, so
    // each match is cleared before the block is freed.
    for (OutputDeviceDesc** slot : slots)
        if (*slot == d)
            *slot = nullptr;
    rendFree(d);
}

void setDeviceName(OutputDeviceDesc* desc, const char* name, std::size_t length)
{
    if (length > deviceNameChars)
        length = deviceNameChars;
    if (length > 0)
        std::memcpy(desc->name, name, length);
    // At the full 69 characters these land at indexes 69 to 72, which exactly fills the 73-byte
    // name. The length decides what is copied, so the source needs no terminator.
    desc->name[length] = '\r';
    desc->name[length + 1] = '\n';
    desc->name[length + 2] = 26;
    desc->name[length + 3] = '\0';
}

double deviceDisplayAspect(unsigned numerator, unsigned denominator, int width, int height)
{
    if (denominator == 0 || height == 0)
        return 1.0;
    // Both quotients are taken in floating point: 640 x 480 with a 1:1 aspect gives about 1.333,
    // where integer division would give 1.
    return static_cast<double>(numerator) / denominator * (static_cast<double>(width) / height);
}

int openOutputDriver(OutputDriverFn entry, const char*)
{
    OutputRequest* r = outputRequest();
    bool device = outputData.outputToDevice != 0;
    state.currentOutputDriver = entry;
    // The record still holds the previous request's data, so the flags and the name are cleared
    // before anyone answers. The host display writes no name, and its descriptor therefore gets an
    // empty one.
    reqPutU16(r, reqFlags, 0);
    reqPutText(r, reqDeviceName, reqDeviceNameSize, "");

    if (device) {
        // Set before the call, so a driver that only adds bits to the flags, as the null device
        // does, still answers as a hard-copy device.
        reqPutU16(r, reqFlags, deviceHardcopy);
        sendRequest(entry, requestDescribe);
    } else {
        describeHostDisplay(r);
    }
    std::uint16_t flags = reqU16(r, reqFlags);
    if ((flags & deviceCannotOpen) != 0)
        reportInternalError(formatWith(72, 1, 72, device ? 2 : 3).c_str());
    // A device must answer with the hard-copy bit set. On refusal the window slot falls back to
    // the null device, its row buffer and descriptor go, and 0 is returned before any new
    // descriptor is made.
    if (((flags & deviceHardcopy) != 0) != device) {
        std::string text = formatWith(72, 4, 72, device ? 5 : 6);
        if (!device)
            reportInternalError(text.c_str());
        tvutPrintf("%s\n", text.c_str());
        msgPrint(72, 16);
        state.windowOutputDriver = nullRenderDriver;
        freeRowBuffer(destinationWindowRows);
        freeDeviceDesc(&state.windowDeviceDesc);
        return 0;
    }

    // Everything is copied out now because the extended request below reuses the record: its
    // capability answer covers bytes 20 to 23, where the maximum intensity and the levels stood.
    OutputDeviceDesc* d = newDeviceDesc();
    d->flags = flags;
    d->width = reqI16(r, reqWidth);
    d->height = reqI16(r, reqHeight);
    d->aspectNumerator = reqU16(r, reqAspectNumerator);
    d->aspectDenominator = reqU16(r, reqAspectDenominator);
    d->displayAspect = deviceDisplayAspect(d->aspectNumerator, d->aspectDenominator, d->width, d->height);
    d->colours = reqU16(r, reqColours);
    d->maxIntensity = reqU16(r, reqMaxIntensity);
    d->levels = reqU16(r, reqLevels);
    if ((flags & deviceHasName) != 0)
        setDeviceName(d, reqText(r, reqDeviceName), reqTextLength(r, reqDeviceName, reqDeviceNameSize));
    else
        setDeviceName(d, "", 0);
    // Only the current slot is set here; the descriptor slot of the destination is not filled by
    // this method.
    state.currentDeviceDesc = d;

    int destination = destinationOfFlags();
    std::size_t rowBytes = deviceRowBytes(flags, d->width);
    // The row size only decides whether a buffer is needed; the buffer itself gets the fixed size.
    if (rowBytes > 0)
        growRowBuffer(destination, outputRowBufferSize);
    else
        freeRowBuffer(destination);
    if (device)
        state.deviceClearNeeded = true;
    else
        state.viewportClearNeeded = true;

    // Clears bytes 8 to 11, the flags and the width, both already held in the descriptor.
    reqPutU32(r, reqFlags, 0);
    if (device) {
        sendRequest(entry, requestExtended);
        d->capability = reqU32(r, reqCapability);
    }
    if (renderConfigViewportBits() && state.hostDisplayDesc == nullptr)
        renderViewSetup();
    return 1;
}

// Fills the palette slot and leaves the current driver alone.
void installConfiguredDriver() { state.paletteOutputDriver = configuredDisplayDriver; }

// Changes the current slot without touching the file slot, so a later selectFileDestination
// replaces this driver with whatever the file slot holds.
void installFileDriver() { state.currentOutputDriver = fileRenderDriver; }

void resetOutputDriver()
{
    // Back to the viewport: both flags are cleared, and the descriptor comes from the slot that
    // matches the kind of display.
    state.currentOutputDriver = state.displayOutputDriver;
    outputData.outputToDevice = 0;
    outputData.outputToFile = 0;
    state.currentDeviceDesc = displayIsConfiguredHost() ? state.hostDisplayDesc : state.displayDeviceDesc;
}

void selectWindowDestination()
{
    outputData.outputToDevice = 1;
    outputData.outputToFile = 0;
    state.currentOutputDriver = state.windowOutputDriver;
    state.currentDeviceDesc = state.windowDeviceDesc;
}

void selectFileDestination()
{
    outputData.outputToDevice = 1;
    outputData.outputToFile = 1;
    state.currentOutputDriver = state.fileOutputDriver;
    state.currentDeviceDesc = state.fileDeviceDesc;
}

void closeWindowDestination()
{
    // The destination is selected first so that flags and current slots agree while the driver
    // closes. It stays selected afterwards, with the descriptor slots cleared, so the caller must
    // choose the next destination.
    selectWindowDestination();
    if (state.windowOutputDriver != nullptr)
        sendRequest(state.windowOutputDriver, requestCloseDriver);
    freeDeviceDesc(&state.windowDeviceDesc);
}

void closeFileDestination()
{
    selectFileDestination();
    if (state.fileOutputDriver != nullptr)
        sendRequest(state.fileOutputDriver, requestCloseDriver);
    freeDeviceDesc(&state.fileDeviceDesc);
}

void releaseDriverPalette()
{
    OutputRequest* r = outputRequest();
    if (r == nullptr)
        return;
    int* handles = driverPaletteHandles();
    bool released = false;
    for (int i = 0; i < driverPaletteSlots; ++i) {
        // Slots at -1 hold nothing to give back. Three handles in use lead to three requests with
        // sub-code 0 and one last request with sub-code 3; with none in use no request is sent.
        if (handles[i] == -1)
            continue;
        reqPutU16(r, reqSubCode, 0);
        reqPutU32(r, reqPaletteHandle, static_cast<std::uint32_t>(handles[i]));
        sendRequest(state.currentOutputDriver, requestHostPalette);
        // Marked free at once, so a second call does not give the same handle back again.
        handles[i] = -1;
        released = true;
    }
    if (released) {
        reqPutU16(r, reqSubCode, 3);
        sendRequest(state.currentOutputDriver, requestHostPalette);
    }
}

void closeOutputDrivers()
{
    if (outputData.keepRenderConfig == 0) {
        for (int i = 0; i < destinationRowKinds; ++i)
            freeRowBuffer(i);
        // The display driver must be current before the palette is released or the close request
        // is sent, because both go through the current slot.
        resetOutputDriver();
        if (displayIsConfiguredHost())
            releaseDriverPalette();
        else
            sendRequest(state.currentOutputDriver, requestCloseDriver);
        freeDeviceDesc(&state.displayDeviceDesc);
        freeDeviceDesc(&state.hostDisplayDesc);
        closeWindowDestination();
        closeFileDestination();
        freeExportRows();
        // Comes after the last close request, since sendRequest needs the record.
        outputRequestFree();
        // Nothing is open any more: the next configuration starts from the
        // viewport.
        state = OutputDriverState{};
        // The two close calls above left the flags on the file destination.
        outputData.outputToDevice = 0;
        outputData.outputToFile = 0;
        return;
    }
    // With the configuration kept, the request record and the driver slots survive, and the flags
    // decide which side is closed.
    if (outputData.outputToDevice == 0) {
        if (displayIsConfiguredHost()) {
            releaseDriverPalette();
            tvResbuf reinit{};
            reinit.code = TVT_SHORT;
            reinit.value.i16 = 8;
            tvedSetVar("RE-INIT", &reinit);
            tvedTextScr();
        } else {
            sendRequest(state.currentOutputDriver, requestCloseDriver);
        }
        freeDeviceDesc(&state.displayDeviceDesc);
        freeDeviceDesc(&state.hostDisplayDesc);
        freeRowBuffer(destinationViewportRows);
        return;
    }
    // Remembered now because selectWindowDestination clears the file flag, which is needed again
    // below to choose what to free.
    bool wasFile = outputData.outputToFile != 0;
    if (wasFile) {
        selectFileDestination();
        sendRequest(state.fileOutputDriver, requestCloseDriver);
    }
    selectWindowDestination();
    sendRequest(state.windowOutputDriver, requestCloseDriver);
    // Moves the current slots to the display before the device's descriptor is freed.
    resetOutputDriver();
    if (wasFile) {
        freeDeviceDesc(&state.fileDeviceDesc);
        freeRowBuffer(destinationFileRows);
    } else {
        freeDeviceDesc(&state.windowDeviceDesc);
        freeRowBuffer(destinationWindowRows);
    }
}

void nullRenderDriver(OutputRequest* r)
{
    int code = reqU16(r, reqCode);
    // Codes outside these cases, such as requestHostPalette and requestFileOptions, leave the
    // record as it was.
    if (code == requestDescribe)
        answerNullDescribe(r);
    else if ((code >= requestOpenImage && code <= requestReadPalette) || code == requestExtended)
        reqPutU32(r, reqCapability, 0);
}

// Leaves the record untouched. The opener needs no answer from it for the viewport, which
// describeHostDisplay describes.
void configuredDisplayDriver(OutputRequest*) {}
