// The output stage. Rows to the viewport are copied into the viewport image
// buffer (clipped to it, so that a row the caller sized from another
// description cannot write outside); rows to a device become write requests
// of at most 1536 pixel bytes each, split at whole pixels.
#include "output/outputstage.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "drawingdata/renderdata.h"
#include "drawingdata/renderhelpers.h"
#include "output/displaypalette.h"
#include "output/outputdriver.h"
#include "output/outputrequest.h"
#include "pipeline/prefaccess.h"
#include "pipeline/renderconfig.h"
#include "shell/callcontext.h"
#include "shell/memory.h"
#include "shell/report.h"
#include "tv/tved.h"
#include "tv/tvgs.h"
#include "tv/tvut.h"

namespace {

// Carries finished pixel rows to one of two destinations, chosen by outputData.outputToDevice.
// Rows for the viewport are stored in the image buffer and reach the screen later, through
// displayViewportImage or displayViewportImageRect; rows for a device leave at once as requests
// through one shared request block. The viewport geometry, the buffer and its size are state
// shared by these functions, so outputViewportInfo and allocViewportImage have to come before the
// first viewport row. The destination must stay the same from outputStart to outputFinish, because
// each works it out anew.
ViewportOutputState viewportState{};
// Owned here: allocViewportImage creates it and freeViewportImage releases it. While it is null,
// imagePixels is 0.
unsigned char* image = nullptr;
std::size_t imagePixels = 0;
// Sets the merge word of the open request even when the merge toggle is off. The clears in
// outputStart do not look at it; they depend on mergeOn alone.
bool redisplaying = false;

bool toViewport() { return outputData.outputToDevice == 0; }

bool mergeOn() { return drawingData.prefs.toggles[toggleMerge] != 0; }

// Sends one piece of a row to the current driver. The pixels travel inside the request block, so
// bytes must not exceed reqMaxPixelBytes, the limit by which outputWriteLine splits.
void sendPiece(int x, int y, int repeat, const unsigned char* pixels, std::size_t bytes)
{
    OutputRequest* r = outputRequest();
    if (r == nullptr)
        return;
    reqPutU16(r, reqMode, reqWriteModeValue);
    reqPutU16(r, reqX, static_cast<unsigned>(x));
    reqPutU16(r, reqY, static_cast<unsigned>(y));
    reqPutU16(r, reqRepeat, static_cast<unsigned>(repeat));
    reqPutU16(r, reqByteCount, static_cast<unsigned>(bytes));
    std::memcpy(r->bytes + reqPixels, pixels, bytes);
    // Palette indexes written after the module fitted its requested colours
    // into the display's palette show through the device's indexes.
    const OutputDeviceDesc* d = outputDrivers().currentDeviceDesc;
    // The remap applies to one-byte indexes only; wider pixels hold colours, not indexes. It is
    // handed the request after the copy, so the caller's row keeps its own indexes.
    if (paletteRemapActive() && d != nullptr && pixelFormatBytes(d->flags) == 1)
        remapPalettePixels(r);
    sendRequest(outputDrivers().currentOutputDriver, requestWritePixels);
}

// Fetches the palette with one request per entry; the driver answers in the same request block, so
// the components are read straight after each send. The scale must bring them into 0..255: an
// answer of 65535 with scale 1/256 gives 255.99 and is stored as 255. Without a request block the
// tables stay untouched.
void readPalette(OutputDriverFn driver, unsigned char* red, unsigned char* green, unsigned char* blue, float scale)
{
    OutputRequest* r = outputRequest();
    if (r == nullptr)
        return;
    for (int i = 0; i < 256; ++i) {
        reqPutU16(r, reqIndex, static_cast<unsigned>(i));
        reqPutU16(r, reqPaletteKind, reqPaletteKindValue);
        sendRequest(driver, requestReadPalette);
        red[i] = static_cast<unsigned char>(static_cast<float>(reqU16(r, reqRed)) * scale);
        green[i] = static_cast<unsigned char>(static_cast<float>(reqU16(r, reqGreen)) * scale);
        blue[i] = static_cast<unsigned char>(static_cast<float>(reqU16(r, reqBlue)) * scale);
    }
}

}  // namespace

const ViewportOutputState& viewportOutputState() { return viewportState; }

void setViewportOutputState(const ViewportOutputState& state) { viewportState = state; }

// The caller sets info[8] beforehand: it selects the viewport whose rectangle is written from word
// 4 on.
void queryViewportInfo(std::int32_t info[viewportInfoWords])
{
    tvgsGetDisplayInfo(info);
    tvgsGetViewportInfo(info[8], info + 4);
}

void outputViewportInfo()
{
    tvResbuf* list = nullptr;
    // These values stand for whatever the host does not fill in: pixel aspect 1 to 1, viewport
    // number 0 and a rectangle of zeros, which the inclusive arithmetic below turns into a
    // viewport of one pixel.
    std::int32_t info[viewportInfoWords] = {0, 0, 1, 1, 0, 0, 0, 0, 0};
    if (tvedVports(&list) == TV_NORMAL && list != nullptr && list->code == TVT_SHORT)
        info[8] = list->value.i16;
    queryViewportInfo(info);
    // Released whatever its type code, since a list that was not a short still has to be given
    // back.
    if (list != nullptr)
        tvutRelRb(list);
    // The corners are inclusive, hence the + 1: left 0 and right 639 give width 640, bottom 0 and
    // top 479 give height 480 and topRow 479.
    viewportState.width = static_cast<std::int16_t>(info[6] - info[4] + 1);
    viewportState.height = static_cast<std::int16_t>(info[7] - info[5] + 1);
    viewportState.topRow = static_cast<std::int16_t>(viewportState.height - 1);
    viewportState.left = 0;
    viewportState.aspectWidth = static_cast<std::int16_t>(info[2]);
    viewportState.aspectHeight = static_cast<std::int16_t>(info[3]);
    viewportState.viewportNumber = static_cast<std::int16_t>(info[8]);
}

// The old buffer goes first, so a pointer taken from viewportImage earlier is dead after this
// call, even when the new allocation fails. The pixel count is set last and is non-zero only with
// a buffer behind it.
int allocViewportImage(std::size_t pixelCount)
{
    freeViewportImage();
    image = static_cast<unsigned char*>(mallocChecked(4 * pixelCount));
    if (image == nullptr)
        return 1;
    std::memset(image, 0, 4 * pixelCount);
    imagePixels = pixelCount;
    return 0;
}

void freeViewportImage()
{
    if (image != nullptr)
        rendFree(image);
    image = nullptr;
    imagePixels = 0;
}

unsigned char* viewportImage() { return image; }

std::size_t viewportImagePixels() { return imagePixels; }

void displayImage(int viewport, int left, int top, int width, int height, const unsigned char* pixels, int keep)
{
    if (keep == 0)
        tvgsRemoveAnonymousGraphics(viewport);
    tvgsDisplayImage(viewport, left, top, width, height, pixels, keep);
}

void displayViewportImage()
{
    const ViewportOutputState& v = viewportState;
    // The viewport state can be refreshed after the buffer was allocated. If the viewport has
    // outgrown the buffer, nothing is shown, because the display call would read past its end.
    if (image == nullptr || imagePixels < static_cast<std::size_t>(v.width) * static_cast<std::size_t>(v.height))
        return;
    displayImage(v.viewportNumber,
                 v.left,
                 v.topRow,
                 v.width,
                 v.height,
                 image,
                 drawingData.background.kind == backgroundMerge ? 1 : 0);
}

void displayViewportImageRect(int left, int top, int width, int height)
{
    const ViewportOutputState& v = viewportState;
    if (image == nullptr || imagePixels < static_cast<std::size_t>(v.width) * static_cast<std::size_t>(v.height))
        return;
    int x0 = std::max(left, 0), x1 = std::min(left + width, static_cast<int>(v.width));
    // Both row limits are inclusive: top 99 and height 10 in a viewport 100 rows high give rows 90
    // to 99.
    int y1 = std::min(top, v.height - 1), y0 = std::max(top - height + 1, 0);  // rows from the bottom
    if (x0 >= x1 || y0 > y1)
        return;
    const std::size_t w = static_cast<std::size_t>(x1 - x0);
    std::vector<unsigned char> part(w * static_cast<std::size_t>(y1 - y0 + 1) * 4);
    for (int y = y1; y >= y0; --y) {
        // The buffer starts with the top line while y counts from the bottom: at height 100, y 99
        // is buffer row 0 and y 90 is row 9. The part is packed without gaps because displayImage
        // takes no row stride.
        std::size_t row = static_cast<std::size_t>(v.height - y - 1);
        std::memcpy(part.data() + static_cast<std::size_t>(y1 - y) * w * 4,
                    image + 4 * (row * static_cast<std::size_t>(v.width) + static_cast<std::size_t>(x0)),
                    w * 4);
    }
    // The part covers its rectangle, background pixels too (a render that
    // merges with the picture shows its whole image over it instead).
    for (std::size_t i = 3; i < part.size(); i += 4)
        part[i] = 255;
    // keep is 1, so that the graphics around the rectangle stay on the screen.
    displayImage(v.viewportNumber, x0, y1, x1 - x0, y1 - y0 + 1, part.data(), 1);
}

void outputStart()
{
    OutputDriverState& s = outputDrivers();
    OutputRequest* r = outputRequest();
    bool textScreen = renderConfigTextScreen();
    bool configured = displayIsConfiguredHost();
    if (textScreen && toViewport() && !callContext().argsGiven && !configured)
        tvedTextScr();
    // Written before the open request goes out, since that request carries the merge word.
    if (r != nullptr)
        reqPutU16(r, reqMerge, redisplaying || mergeOn() ? 1 : 0);
    // A configured viewport display gets no open request, and outputFinish leaves out the close
    // request under the same condition. The two conditions must change together.
    if (!(toViewport() && configured))
        sendRequest(s.currentOutputDriver, requestOpenImage);
    // With merge off, clearing is left to outputStartDisplay. With it on, a clear is sent only
    // while the destination's own flag is set, and the flag is then dropped so that later frames
    // add to the picture.
    if (!mergeOn())
        return;
    if (toViewport()) {
        if (textScreen && s.viewportClearNeeded) {
            sendRequest(s.currentOutputDriver, requestClear);
            s.viewportClearNeeded = false;
        }
    } else if (s.deviceClearNeeded) {
        sendRequest(s.currentOutputDriver, requestClear);
        s.deviceClearNeeded = false;
    }
}

void outputStartDisplay()
{
    OutputDriverState& s = outputDrivers();
    int paletteMode = 0;
    prefReadField(prefFieldPaletteMode, &paletteMode);
    int bytes = s.currentDeviceDesc != nullptr ? pixelFormatBytes(s.currentDeviceDesc->flags) : 0;
    bool configured = displayIsConfiguredHost();
    if (mergeOn() && (bytes == 3 || bytes == 4))
        return;
    if (mergeOn() && configured && paletteMode == 10)
        return;
    // Reaching the clear below takes more than merge being off: a configured viewport display is
    // never cleared here, while a merging render to a one-byte device is, unless palette mode 10
    // applies.
    if (toViewport() && configured)
        return;
    sendRequest(s.currentOutputDriver, requestClear);
}

void outputWriteLine(int x, int y, int repeat, std::size_t byteCount, const unsigned char* pixels, int)
{
    if (pixels == nullptr)
        return;
    if (toViewport()) {
        const ViewportOutputState& v = viewportState;
        // A row that starts outside the viewport is dropped whole, also when it starts left of it;
        // only an overrun on the right is cut.
        if (image == nullptr || y < 0 || y >= v.height || x < 0 || x >= v.width)
            return;
        std::size_t row = static_cast<std::size_t>(v.height - y - 1);
        std::size_t at = row * static_cast<std::size_t>(v.width) + static_cast<std::size_t>(x);
        if (at >= imagePixels)
            return;
        // Bytes left up to the right edge: x 630 at width 640 leaves 40, ten pixels. Anything more
        // would run into the next line of the buffer.
        std::size_t room = 4 * (static_cast<std::size_t>(v.width - x));
        std::memcpy(image + 4 * at, pixels, byteCount < room ? byteCount : room);
        return;
    }
    if (byteCount <= reqMaxPixelBytes) {
        sendPiece(x, y, repeat, pixels, byteCount);
        return;
    }
    const OutputDeviceDesc* d = outputDrivers().currentDeviceDesc;
    int bytes = d != nullptr ? pixelFormatBytes(d->flags) : 1;
    // The size divides below, so 0 must not get through.
    if (bytes == 0)
        bytes = 1;
    // Rounded down to whole pixels. A row of 1000 three-byte pixels is 3000 bytes and goes out as
    // 1536 bytes at x and 1464 bytes at x + 512.
    std::size_t pieceBytes = reqMaxPixelBytes / static_cast<std::size_t>(bytes) * static_cast<std::size_t>(bytes);
    for (std::size_t done = 0; done < byteCount; done += pieceBytes) {
        std::size_t n = byteCount - done < pieceBytes ? byteCount - done : pieceBytes;
        sendPiece(x + static_cast<int>(done / static_cast<std::size_t>(bytes)), y, repeat, pixels + done, n);
    }
}

void outputFinish(int waitForUser)
{
    OutputDriverState& s = outputDrivers();
    bool textScreen = renderConfigTextScreen();
    bool configured = displayIsConfiguredHost();
    if (textScreen && toViewport() && !callContext().renderWithArguments && waitForUser != 0) {
        short first = 0;
        // Waits until the input call answers non-zero. This comes before the close request and the
        // return to the graphics screen, so the picture stays up meanwhile.
        while (getStringInput(&first) == 0) {}
    }
    if (toViewport() && configured)
        displayPaletteReset();
    else
        sendRequest(s.currentOutputDriver, requestCloseShow);
    if (textScreen && toViewport() && !configured)
        tvedGraphScr();
}

std::size_t convertPixelDepth(unsigned char* row, std::size_t count, int fromBytes, int toBytes)
{
    // Only a target of 3 bytes changes the row; otherwise the pixels stay as they are and just the
    // size is answered.
    if (fromBytes == toBytes || toBytes != 3)
        return count * static_cast<std::size_t>(toBytes);
    switch (fromBytes) {
    case 4:
        // Shrinking runs upwards, as the target never passes the source. Pixel 1 moves bytes 4..6
        // to 3..5, which overlap, so memmove is needed.
        for (std::size_t i = 0; i < count; ++i)
            std::memmove(row + 3 * i, row + 4 * i, 3);
        break;
    case 1:
        // Growing runs from the last pixel down: upwards, pixel 0 would fill bytes 0..2 and
        // destroy pixels 1 and 2 before they are read.
        for (std::size_t i = count; i-- > 0;) {
            unsigned char grey = row[i];
            row[3 * i] = row[3 * i + 1] = row[3 * i + 2] = grey;
        }
        break;
    case 2:
        for (std::size_t i = count; i-- > 0;) {
            // Both bytes are read before any is written, since source and target overlap for the
            // first pixels. The value 0x7C00 has red 31, which becomes 248, and is stored as 0, 0,
            // 248.
            unsigned v = static_cast<unsigned>(row[2 * i] | row[2 * i + 1] << 8);
            unsigned char red = static_cast<unsigned char>((v >> 10 & 0x1F) << 3);
            unsigned char green = static_cast<unsigned char>((v >> 5 & 0x1F) << 3);
            unsigned char blue = static_cast<unsigned char>((v & 0x1F) << 3);
            row[3 * i] = blue;
            row[3 * i + 1] = green;
            row[3 * i + 2] = red;
        }
        break;
    default: break;
    }
    return count * 3;
}

void readDevicePalette(unsigned char* red, unsigned char* green, unsigned char* blue, float scale)
{
    readPalette(outputDrivers().currentOutputDriver, red, green, blue, scale);
}

void readDisplayPalette(unsigned char* red, unsigned char* green, unsigned char* blue, float scale)
{
    readPalette(outputDrivers().paletteOutputDriver, red, green, blue, scale);
}

void setOutputRedisplay(bool redisplay) { redisplaying = redisplay; }

bool outputRedisplay() { return redisplaying; }
