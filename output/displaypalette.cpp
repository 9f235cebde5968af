// Display palette. The requested table fills between two resets; fitting
// merges the requested colours closest to an earlier one until the rest fit
// the device, so that the merged ones show their nearest kept colour.
#include "output/displaypalette.h"

#include <cstring>

#include "drawingdata/colormodels.h"

namespace {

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

void paletteRequestsForget() { requested.started = false; }

int paletteRequestedCount() { return requested.started ? requested.highest + 1 : 0; }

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
