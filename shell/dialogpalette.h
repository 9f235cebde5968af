// Palette entries reserved for the dialogs' colour tiles. On a display that
// works with a palette, the module reserves a few entries of the display
// driver for its image tiles and sets their colours directly; elsewhere the
// tiles use the nearest indexed colour. The display driver is reached
// through its request record; the output stage installs the driver while a
// display is active.
#pragma once

#include <cstdint>

// The display driver's request record as the dialog palette uses it.
struct DisplayRequest {
    int code;
    int subCode;
    std::int32_t handle;
    int entry;
    int red, green, blue;
    int mode;
};

// What the active display driver reports, and its request entry.
struct DisplayDriver {
    unsigned capabilities;  // 0x20 and 0x40 together: the display has a palette
    int colourCount;
    int maxIntensity;
    void (*request)(DisplayRequest* request);
};

// The active display driver; null (the default) while none is active.
void setDisplayDriver(const DisplayDriver* driver);
const DisplayDriver* displayDriver();

// Palette requests of the display driver.
enum {
    requestPaletteReserve = 77,  // sub-codes below
    requestPaletteStart = 2007,
    requestPaletteSet = 2008,
    requestPaletteRealize = 2009,
};
enum {
    reserveSent = 0,  // after a release with a handle
    reserveTake = 1,
    reserveRelease = 2,
    reserveReleaseAll = 3,
};

// Whether dialog tiles can use reserved entries. Without an active display:
// false, outputs untouched. Else want := 8 and, on a palette display with
// more than 8 entries beyond the system's 21, count := colours - 21 and the
// intensity scale := the driver's maximum; otherwise count := 256, scale 1.
bool queryDialogColorCaps(int* want, int* count);
void reservePaletteEntries(int* handle);
void releasePaletteEntries(int* handle);
// Sets a reserved entry to the colour (components 0..1).
void setPaletteEntryColor(int entry, double red, double green, double blue);
// The colour last sent for each entry, 0 to the maximum intensity.
extern double dialogPaletteColors[256][3];

// Prepares a dialog's image tiles: the capability, the reservation and the
// working palette; first := want, then want grows by extra; with
// fromDisplay the dialog palette is filled from the display, whose answer
// is answered, else 1.
int beginImageDialog(int* zero, int* first, int* want, int* count, int* handle, int extra, bool fromDisplay);
