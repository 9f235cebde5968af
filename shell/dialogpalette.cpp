/*
 * Reserves palette entries of the display driver for dialog tiles and recolours them through
 * request records. queryDialogColorCaps decides whether entries can be used, and the reserve,
 * release and set functions do nothing until it has said yes for the active driver.
 * beginImageDialog runs the steps in that order.
 */
#include "shell/dialogpalette.h"

#include "drawingdata/renderdata.h"
#include "output/output.h"

double dialogPaletteColors[256][3];

namespace {

const DisplayDriver* activeDriver = nullptr;
bool paletteTiles = false;
double intensityScale = 1.0;

// The palette entries the system keeps for itself.
constexpr int systemEntries = 21;
constexpr int wantedEntries = 8;

bool reserving() { return activeDriver != nullptr && paletteTiles; }

void send(int code, int subCode, std::int32_t handle, int* answeredHandle = nullptr)
{
    DisplayRequest r{};
    r.code = code;
    r.subCode = subCode;
    r.handle = handle;
    activeDriver->request(&r);
    if (answeredHandle != nullptr)
        *answeredHandle = r.handle;
}

}  // namespace

void setDisplayDriver(const DisplayDriver* driver)
{
    // A new driver does not turn palette tiles on; only the next capability query does. Removing
    // the driver turns them off.
    activeDriver = driver;
    if (driver == nullptr)
        paletteTiles = false;
}

const DisplayDriver* displayDriver() { return activeDriver; }

bool queryDialogColorCaps(int* want, int* count)
{
    if (activeDriver == nullptr)
        return false;
    *want = wantedEntries;
    const unsigned paletteBits = 0x20 | 0x40;
    // Both bits are needed, and the test is strict: 29 colours leave 8 entries and fail, 30 leave
    // 9 and pass.
    paletteTiles = (activeDriver->capabilities & paletteBits) == paletteBits &&
                   activeDriver->colourCount - systemEntries > wantedEntries;
    if (paletteTiles) {
        *count = activeDriver->colourCount - systemEntries;
        intensityScale = activeDriver->maxIntensity;
    } else {
        *count = 256;
        intensityScale = 1.0;
    }
    return paletteTiles;
}

void reservePaletteEntries(int* handle)
{
    if (!reserving())
        return;
    int answered = 0;
    send(requestPaletteReserve, reserveTake, 0, &answered);
    *handle = answered;
}

void releasePaletteEntries(int* handle)
{
    if (!reserving())
        return;
    // The handle is zeroed after its release, so a second call with it takes the other branch and
    // releases all entries.
    if (handle != nullptr && *handle != 0) {
        send(requestPaletteReserve, reserveRelease, *handle);
        send(requestPaletteReserve, reserveSent, *handle);
        *handle = 0;
    } else {
        send(requestPaletteReserve, reserveReleaseAll, 0);
    }
}

void setPaletteEntryColor(int entry, double red, double green, double blue)
{
    // The range check also protects the index into dialogPaletteColors.
    if (!reserving() || entry < 0 || entry > 255)
        return;
    DisplayRequest r{};
    r.code = requestPaletteStart;
    r.mode = 2;
    activeDriver->request(&r);
    int* out[3] = {&r.red, &r.green, &r.blue};
    const double in[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c) {
        // Rounds to the nearest step: at scale 255, 0.5 gives 127.5 + 0.5 = 128 and 1.0 gives 255.
        int v = static_cast<int>(in[c] * intensityScale + 0.5) & 0xFF;
        *out[c] = v;
        dialogPaletteColors[entry][c] = v;
    }
    r.code = requestPaletteSet;
    r.entry = entry;
    r.mode = 2;
    activeDriver->request(&r);
    // The same record is sent again, with the entry and colour still in it.
    r.code = requestPaletteRealize;
    activeDriver->request(&r);
}

int beginImageDialog(int* zero, int* first, int* want, int* count, int* handle, int extra, bool fromDisplay)
{
    *zero = 0;
    // Must come before the reservation, which tests the flag set here. Without a driver want is
    // not written, so the caller's value is used below; with want 8 and extra 4, first becomes 8
    // and want 12.
    queryDialogColorCaps(want, count);
    reservePaletteEntries(handle);
    paletteToRgb();
    *first = *want;
    *want += extra;
    if (fromDisplay)
        return setDialogPaletteFromDisplay();
    return 1;
}
