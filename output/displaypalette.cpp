// Display palette. The requested table fills between two resets; fitting
// merges the requested colours closest to an earlier one until the rest fit
// the device, so that the merged ones show their nearest kept colour.
#include "output/displaypalette.h"

#include <cstring>

#include "drawingdata/colormodels.h"
#include "drawingdata/prefrecord.h"
#include "output/outputdriver.h"
#include "output/outputrequest.h"
#include "output/quantiser.h"
#include "pipeline/prefaccess.h"
#include "shell/memory.h"
#include "shell/msgcatalog.h"
#include "shell/report.h"
#include "tv/tved.h"

namespace {

// Collects requested colours, fits them to what the device offers, and translates pixel indexes to
// match. paletteSetEntry fills the requested table; sendDisplayPalette then reads the preference
// mode and the device, and leaves either an index map (modes 20 and 30) or the device's colour
// tables (mode 10). remapPalettePixels depends on those results, so the palette must be sent
// before pixels are remapped. The remaining functions find the nearest entry of tciPalette or hand
// scaled copies of it, or a caller's ramp, to the output.
struct RequestedPalette {
    std::uint8_t entry[paletteEntries][3];
    int highest;
    bool started;
};

RequestedPalette requested;

int squaredDistance(const std::uint8_t* a, const std::uint8_t* b)
{
    int dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
    return dr * dr + dg * dg + db * db;
}

}  // namespace

// The first call after a reset clears the table, so entries that are skipped stay black: setting
// just entry 5 makes the requested count 6. An index outside the table stores nothing and comes
// back unchanged, though it still starts the table.
int paletteSetEntry(int index, int red, int green, int blue)
{
    if (!requested.started) {
        std::memset(requested.entry, 0, sizeof requested.entry);
        requested.highest = 0;
        requested.started = true;
    }
    if (index < 0 || index >= paletteEntries)
        return index;
    if (requested.highest < index)
        requested.highest = index;
    requested.entry[index][0] = static_cast<std::uint8_t>(red);
    requested.entry[index][1] = static_cast<std::uint8_t>(green);
    requested.entry[index][2] = static_cast<std::uint8_t>(blue);
    return index;
}

// Drops the count to 0 but leaves the colours in place until the next paletteSetEntry, so
// requestIndexesToRgb can still read them.
void paletteRequestsForget() { requested.started = false; }

int paletteRequestedCount() { return requested.started ? requested.highest + 1 : 0; }

// Returns how many entries of fitted are in use and writes, for each requested colour, its place
// there. The reserved device colours come first and are copied unchanged. With 16 reserved, a size
// of 20 and 6 requests, there is room for 4, so the 2 colours closest to an earlier one are merged
// away.
int fitColours(const std::uint8_t (*colours)[3], int n, const std::uint8_t (*device)[3], int reserved, int size,
               std::uint8_t (*fitted)[3], std::uint8_t* indexMap)
{
    if (size > paletteEntries)
        size = paletteEntries;
    if (reserved > size)
        reserved = size;
    if (reserved < 0)
        reserved = 0;
    if (n > paletteEntries)
        n = paletteEntries;
    for (int i = 0; i < reserved; ++i)
        std::memcpy(fitted[i], device[i], 3);
    if (n <= 0)
        return reserved;
    int room = size - reserved;
    int nearest[paletteEntries];
    int distance[paletteEntries];
    bool removed[paletteEntries] = {};
    if (n > room) {
        // Colour 0 has no earlier colour and always stays, so at most n - 1
        // can go; what still does not fit maps to a reserved entry below.
        int m = n - room;
        if (m > n - 1)
            m = n - 1;
        for (int i = n - 1; i >= 1; --i) {
            int best = -1, bestDistance = 0;
            for (int j = i - 1; j >= 0; --j) {
                int d = squaredDistance(colours[i], colours[j]);
                // Searching downwards with a strict test gives a tie to the closest earlier index.
                // The match may itself be merged later, which the chain walk at the end resolves.
                if (best < 0 || d < bestDistance) {
                    best = j;
                    bestDistance = d;
                }
            }
            nearest[i] = best;
            distance[i] = bestDistance;
        }
        for (int k = 0; k < m; ++k) {
            int pick = -1;
            // Distances are not updated as colours go. Among equal distances the highest index is
            // merged first, so early requests tend to survive.
            for (int i = n - 1; i >= 1; --i)
                if (!removed[i] && (pick < 0 || distance[i] < distance[pick]))
                    pick = i;
            removed[pick] = true;
        }
    }
    int used = reserved;
    for (int i = 0; i < n; ++i) {
        if (removed[i])
            continue;
        if (used < size) {
            std::memcpy(fitted[used], colours[i], 3);
            indexMap[i] = static_cast<std::uint8_t>(used++);
            continue;
        }
        // Reached when the reserved entries leave no room at all: then colour 0 alone is kept, and
        // it borrows the nearest reserved colour.
        int best = 0, bestDistance = -1;
        for (int j = 0; j < reserved; ++j) {
            int d = squaredDistance(colours[i], device[j]);
            if (bestDistance < 0 || d < bestDistance) {
                best = j;
                bestDistance = d;
            }
        }
        indexMap[i] = static_cast<std::uint8_t>(best);
    }
    // A removed colour shows the kept colour it was merged into, following
    // merged colours back; every chain ends at colour 0 at the latest.
    for (int i = 1; i < n; ++i) {
        int j = i;
        while (removed[j])
            j = nearest[j];
        indexMap[i] = indexMap[j];
    }
    return used;
}

void paletteNearestIndex(PaletteColourRecord* record)
{
    long long c[3];
    for (int k = 0; k < 3; ++k) {
        double v = record->colour[k] * 255.0;
        // A colour read from the drawing may be anything: one that is not a
        // number, or far outside 0..1, is far from every entry.
        c[k] = v > -1e6 && v < 1e6 ? static_cast<long long>(v) : 1000000;
    }
    int best = 0;
    // Just above the largest distance between two byte colours, 3 * 255 * 255 = 195075. A colour
    // far outside the range beats nothing and ends up with index 0; on a tie the lowest index
    // wins.
    long long bestDistance = 0x30000;
    for (int i = 0; i < paletteEntries && bestDistance != 0; ++i) {
        long long dr = c[0] - tciPalette[i][0], dg = c[1] - tciPalette[i][1], db = c[2] - tciPalette[i][2];
        long long d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    record->index = best;
}

// The requests side: the device palette is read and the fitted palette
// sent through the palette driver slot of the output protocol.
namespace {

constexpr int displayHandles = 64;
constexpr int reservedDeviceEntries = 16;
constexpr int keepDevicePalette = 10;
constexpr int remapWidth = 1536;
constexpr int remapStrength = 127;
enum PaletteSubCode { paletteRelease = 0, paletteRealise = 1, paletteDevice = 3 };

// What was last learnt from or sent to the device. The device colours are held twice, by entry for
// fitColours and as one array per component for quantInit. A handle of -1 means that the display
// has none. The two remap buffers belong to this record and are freed by displayPaletteForget.
struct DeviceSide {
    std::uint8_t device[paletteEntries][3];
    std::uint8_t table[3][paletteEntries];
    int colours;
    std::uint8_t indexMap[paletteEntries];
    std::uint8_t fitted[paletteEntries][3];
    int handles[displayHandles];
    bool handlesSet;
    int lastHandle;
    int display;
    bool remapStarted;
    std::uint8_t* remapIndexes;
    std::uint8_t* remapColours;
};

DeviceSide side;

// Static storage starts at 0, which sendDisplayPalette would take for a live handle and release,
// so the slots are set to -1 before their first use.
void initHandles()
{
    if (side.handlesSet)
        return;
    for (int& h : side.handles)
        h = -1;
    side.handlesSet = true;
}

int paletteMode()
{
    int mode = 0;
    // An unreadable preference acts as mode 0, in which nothing is fitted and pixels are not
    // remapped.
    if (prefReadField(prefFieldPaletteMode, &mode) != TV_NORMAL)
        return 0;
    return mode;
}

OutputDriverFn paletteDriver() { return outputDrivers().paletteOutputDriver; }

// Request 2016 for one entry (-1: the device's colour count in red).
void readEntry(OutputRequest* r, int index, int out[3])
{
    // The index goes as 16 bits, so -1 is sent as 0xFFFF. The reply is read from the same record,
    // which is why the fields are copied out before the next request.
    reqPutU16(r, reqIndex, static_cast<unsigned>(index) & 0xFFFF);
    reqPutU16(r, reqPaletteKind, reqPaletteKindValue);
    sendRequest(paletteDriver(), requestReadPalette);
    out[0] = reqI16(r, reqRed);
    out[1] = reqI16(r, reqGreen);
    out[2] = reqI16(r, reqBlue);
}

void readDevice(OutputRequest* r, int count)
{
    for (int i = 0; i < count && i < paletteEntries; ++i) {
        int c[3];
        readEntry(r, i, c);
        for (int k = 0; k < 3; ++k) {
            side.device[i][k] = static_cast<std::uint8_t>(c[k]);
            side.table[k][i] = static_cast<std::uint8_t>(c[k]);
        }
    }
}

int deviceColourCount(OutputRequest* r)
{
    int c[3];
    readEntry(r, -1, c);
    return c[0] < 0 ? 0 : c[0] > paletteEntries ? paletteEntries : c[0];
}

}  // namespace

bool outputToOwnImage() { return outputData.outputToDevice == 0 && displayIsConfiguredHost(); }

// A number out of range selects display 0, so side.display can index the handles without a check.
void setPaletteDisplay(int number) { side.display = number >= 0 && number < displayHandles ? number : 0; }

int paletteHandleOf(int display)
{
    initHandles();
    return display >= 0 && display < displayHandles ? side.handles[display] : -1;
}

// Forgets the handles without sending a release to the driver, unlike the replacement of a handle
// in sendDisplayPalette.
void paletteHandlesForget()
{
    side.handlesSet = false;
    initHandles();
    side.lastHandle = -1;
}

// Ends the quantiser if it was running and frees its buffers, so that the next mode 10 remap
// builds it again from the current device tables.
void displayPaletteForget()
{
    if (side.remapStarted)
        quantRelease();
    side.remapStarted = false;
    rendFreeNull(&side.remapIndexes);
    rendFreeNull(&side.remapColours);
}

void sendDisplayPalette(OutputRequest* r)
{
    if (r == nullptr)
        return;
    initHandles();
    int mode = paletteMode();
    int n = paletteRequestedCount();
    // Must come before the device is read again, since a running quantiser was built from the old
    // colours.
    displayPaletteForget();
    if (mode == keepDevicePalette) {
        // Switches to the device's own palette before the reading, so that the tables describe the
        // colours that will be shown.
        reqPutU16(r, reqSubCode, paletteDevice);
        sendRequest(paletteDriver(), requestHostPalette);
        side.colours = deviceColourCount(r);
        readDevice(r, side.colours);
    } else if (mode == 20 || mode == 30) {
        side.colours = deviceColourCount(r);
        readDevice(r, reservedDeviceEntries);
        int used = fitColours(
            requested.entry, n, side.device, reservedDeviceEntries, side.colours, side.fitted, side.indexMap);
        sendRequest(paletteDriver(), requestPaletteStart);
        // The reserved entries are left alone. With 64 device colours and 100 requests, 48 places
        // are free, 52 colours are merged, and entries 16 to 63 are sent.
        for (int i = reservedDeviceEntries; i < used; ++i) {
            reqPutU16(r, reqIndex, static_cast<unsigned>(i));
            reqPutU16(r, reqRed, side.fitted[i][0]);
            reqPutU16(r, reqGreen, side.fitted[i][1]);
            reqPutU16(r, reqBlue, side.fitted[i][2]);
            reqPutU16(r, reqPaletteKind, 1);
            sendRequest(paletteDriver(), requestPaletteEntry);
        }
        sendRequest(paletteDriver(), requestPaletteRealise);
    }
    int& handle = side.handles[side.display];
    // The display's former palette is released before the new handle overwrites the only copy kept
    // for it.
    if (handle != -1) {
        reqPutU16(r, reqSubCode, paletteRelease);
        reqPutU32(r, reqPaletteHandle, static_cast<std::uint32_t>(handle));
        sendRequest(paletteDriver(), requestHostPalette);
    }
    reqPutU16(r, reqSubCode, mode == keepDevicePalette ? paletteDevice : paletteRealise);
    sendRequest(paletteDriver(), requestHostPalette);
    handle = static_cast<std::int32_t>(reqU32(r, reqPaletteHandle));
    side.lastHandle = handle;
    tvResbuf value{};
    value.code = TVT_LONG;
    value.value.i64 = handle;
    tvedSetVar("PHANDLE", &value);
}

// Rewrites the record's pixel bytes in place. Modes 20 and 30 look each index up in the fitted
// map; mode 10 turns it into its requested colour and lets the quantiser choose a device entry.
// Other modes leave the pixels as they are.
void remapPalettePixels(OutputRequest* r)
{
    if (r == nullptr)
        return;
    int mode = paletteMode();
    std::size_t count = reqU16(r, reqByteCount);
    if (count > reqMaxPixelBytes)
        count = reqMaxPixelBytes;
    std::uint8_t* pixels = r->bytes + reqPixels;
    if (mode == 20 || mode == 30) {
        for (std::size_t i = 0; i < count; ++i)
            pixels[i] = side.indexMap[pixels[i]];
        return;
    }
    if (mode != keepDevicePalette)
        return;
    // The quantiser is set up at the first row and kept for later ones. If that fails, the flag
    // stays false: the pixels are unchanged and the next call tries again.
    if (!side.remapStarted) {
        if (quantInit(side.colours,
                      side.table[0],
                      side.table[1],
                      side.table[2],
                      remapWidth,
                      remapStrength,
                      0,
                      nullptr,
                      nullptr,
                      nullptr,
                      0) == 0) {
            printAlert(msgGet(54, 1));
            return;
        }
        side.remapStarted = true;
        side.remapIndexes = static_cast<std::uint8_t*>(rendMalloc(remapWidth));
        // Three bytes a pixel, as this holds the colours given to the quantiser, while
        // remapIndexes receives one byte a pixel.
        side.remapColours = static_cast<std::uint8_t*>(rendMalloc(remapWidth * 3));
    }
    requestIndexesToRgb(pixels, static_cast<int>(count));
    quantMapRow(side.remapColours, side.remapIndexes, static_cast<int>(count));
    std::memcpy(pixels, side.remapIndexes, count);
}

void requestIndexesToRgb(const std::uint8_t* indexes, int count)
{
    // The buffer exists once a mode 10 remap has started; before that there is nowhere to write.
    if (side.remapColours == nullptr)
        return;
    if (count > remapWidth)
        count = remapWidth;
    for (int i = 0; i < count; ++i)
        std::memcpy(side.remapColours + 3 * i, requested.entry[indexes[i]], 3);
}

namespace {

// A component times the scale, truncated; a scale above 1 (a display of
// fewer than 256 levels) holds at 255 rather than wrapping in the byte.
unsigned char scaledComponent(int value, double scale)
{
    double v = value * scale;
    // The negated test also turns a product that is not a number into 0.
    if (!(v > 0.0))
        return 0;
    return v >= 255.0 ? 255 : static_cast<unsigned char>(static_cast<int>(v));
}

}  // namespace

void paletteFromTci(unsigned char* red, unsigned char* green, unsigned char* blue, double scale)
{
    short index = 0, r = 0, g = 0, b = 0;
    paletteSetBackground(&index, &r, &g, &b);
    for (int i = 0; i < paletteEntries; ++i) {
        red[i] = scaledComponent(tciPalette[i][0], scale);
        green[i] = scaledComponent(tciPalette[i][1], scale);
        blue[i] = scaledComponent(tciPalette[i][2], scale);
    }
    // Entry 0 is written last so that the background colour replaces the one the loop copied from
    // tciPalette.
    red[0] = scaledComponent(r, scale);
    green[0] = scaledComponent(g, scale);
    blue[0] = scaledComponent(b, scale);
}

void paletteCurrentColour(float* red, float* green, float* blue)
{
    short index = 0, r = 0, g = 0, b = 0;
    paletteSetBackground(&index, &r, &g, &b);
    const OutputDeviceDesc* d = outputDrivers().currentDeviceDesc;
    // Without a usable device description 256 levels are assumed. The two 255 factors cancel,
    // leaving component / levels: 64 of 128 levels gives 0.5, and 255 of 256 gives about 0.996.
    double levels = d != nullptr && d->levels > 0 ? d->levels : 256;
    *red = static_cast<float>(r * (255.0 / levels) / 255.0);
    *green = static_cast<float>(g * (255.0 / levels) / 255.0);
    *blue = static_cast<float>(b * (255.0 / levels) / 255.0);
}

// Sends the caller's whole table between a start and a realise request. It bypasses fitColours, so
// the reserved entries are overwritten too, and the index map and handles keep their earlier
// values.
void apiSetPaletteRamp(const unsigned char* red, const unsigned char* green, const unsigned char* blue, double scale)
{
    OutputRequest* r = outputRequest();
    if (r == nullptr)
        return;
    sendRequest(paletteDriver(), requestPaletteStart);
    for (int i = 0; i < paletteEntries; ++i) {
        reqPutU16(r, reqIndex, static_cast<unsigned>(i));
        reqPutU16(r, reqRed, static_cast<unsigned>(static_cast<int>(red[i] * scale)) & 0xFF);
        reqPutU16(r, reqGreen, static_cast<unsigned>(static_cast<int>(green[i] * scale)) & 0xFF);
        reqPutU16(r, reqBlue, static_cast<unsigned>(static_cast<int>(blue[i] * scale)) & 0xFF);
        reqPutU16(r, reqPaletteKind, 1);
        sendRequest(paletteDriver(), requestPaletteEntry);
    }
    sendRequest(paletteDriver(), requestPaletteRealise);
}
