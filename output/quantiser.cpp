// Palette quantiser. Everything per pixel is integer: a cache look-up, the
// error sums in 16 bits and four shifts; the nearest-colour search runs once
// per occupied cache cell of an image.
#include "output/quantiser.h"

#include <cstring>

#include "shell/memory.h"
#include "shell/msgcatalog.h"
#include "shell/report.h"

namespace {

// Maps rows of colour pixels to palette indexes, working from one state that lasts from quantInit
// to quantRelease. quantMapRow takes each pixel through the look-up tables, the carried error and
// the cache, and calls quantNearest only for an empty cell; that in turn builds a candidate list
// the first time a coarse cell is needed. With diffusion on, rows must come in picture order,
// because each leaves errors for the one after it.
constexpr int cacheCells = 4096;
constexpr std::uint32_t cacheEmpty = 0xFFFFFFFFu;
constexpr int coarseCells = 64;
constexpr int maxColours = 256;
// The strength at and above which errors are not limited.
constexpr int unlimitedStrength = 255;
// Above the largest squared distance of two colours, 3 * 255 * 255 = 195075, so the first
// candidate is taken whatever its distance.
constexpr int searchStart = 999999;

struct CandidateList {
    bool built;
    std::int16_t count;
    std::uint8_t index[maxColours];
};

struct ErrorEntry {
    std::int16_t channel[3];
};

struct QuantiserState {
    int colours;
    // The caller's arrays, not copies: they are read while rows are mapped and must last until the
    // quantiser is released or started anew.
    const std::uint8_t* palette[3];
    const std::uint8_t* lut[3];
    int width;  // 0: not started
    int strength;
    bool blueFirst;
    bool fourBytes;
    bool diffuse;
    ErrorEntry* current;
    ErrorEntry* next;
    // Fixed tables: neither can fail to exist, so a started quantiser always
    // has its cache and its candidate lists.
    std::uint32_t cache[cacheCells];
    CandidateList candidates[coarseCells];
};

QuantiserState quant;

void showOutOfMemory() { printAlert(msgGet(22, 1)); }

// Collects the palette entries whose channels, in steps of 64, lie at most one step from the
// colour's. Red 100 is in step 1, so entries with red 0 to 191 pass. The list depends on the steps
// alone and serves each colour of the coarse cell.
void quantBuildCandidates(int red, int green, int blue, CandidateList* list)
{
    int cr = red >> 6, cg = green >> 6, cb = blue >> 6;
    list->count = 0;
    for (int i = 0; i < quant.colours; ++i) {
        int dr = (quant.palette[0][i] >> 6) - cr;
        int dg = (quant.palette[1][i] >> 6) - cg;
        int db = (quant.palette[2][i] >> 6) - cb;
        if (dr >= -1 && dr <= 1 && dg >= -1 && dg <= 1 && db >= -1 && db <= 1)
            list->index[list->count++] = static_cast<std::uint8_t>(i);
    }
    list->built = true;
}

int clampByte(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

}  // namespace

int quantInit(int colours, const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue, int width,
              int strength, int order, const std::uint8_t* lutRed, const std::uint8_t* lutGreen,
              const std::uint8_t* lutBlue, int fourBytes)
{
    // Frees the error rows of an earlier start and sets the width to 0, so that a refused width
    // leaves the quantiser stopped.
    quantRelease();
    quant.blueFirst = order != 0;
    quant.fourBytes = fourBytes != 0;
    if (width < 1)
        return 0;
    quant.strength = strength;
    quant.diffuse = false;
    if (strength >= 1) {
        // Entry x + 1 belongs to pixel x. The spare entries at both ends take the shares that fall
        // outside the row: at width 10 the last pixel writes up to entry 11.
        std::size_t bytes = (static_cast<std::size_t>(width) + 2) * sizeof(ErrorEntry);
        bool wasMayFail = mayFail();
        // A shortage has to come back as null here, because mapping can go on without diffusion.
        // The former setting is restored right after the two allocations.
        setMayFail(true);
        quant.current = static_cast<ErrorEntry*>(rendMalloc(bytes));
        quant.next = quant.current != nullptr ? static_cast<ErrorEntry*>(rendMalloc(bytes)) : nullptr;
        setMayFail(wasMayFail);
        if (quant.next == nullptr) {
            rendFreeNull(&quant.current);
            showOutOfMemory();
        } else {
            std::memset(quant.current, 0, bytes);
            std::memset(quant.next, 0, bytes);
            quant.diffuse = true;
        }
    }
    // Cached indexes and candidate lists refer to the palette they were found in and mean nothing
    // for a new one.
    for (std::uint32_t& cell : quant.cache)
        cell = cacheEmpty;
    for (CandidateList& list : quant.candidates)
        list.built = false;
    quant.colours = colours < 0 ? 0 : colours > maxColours ? maxColours : colours;
    quant.palette[0] = red;
    quant.palette[1] = green;
    quant.palette[2] = blue;
    quant.lut[0] = lutRed;
    quant.lut[1] = lutGreen;
    quant.lut[2] = lutBlue;
    quant.width = width;
    return 1;
}

bool quantStarted() { return quant.width > 0; }

void quantRelease()
{
    rendFreeNull(&quant.current);
    rendFreeNull(&quant.next);
    quant.diffuse = false;
    quant.width = 0;
}

// The components must be 0..255, as their top two bits select one of 64 lists: 200, 10, 70 gives 3
// * 16 + 0 * 4 + 1 = 49. Of equally near entries the lowest index wins, and an exact match ends
// the search.
int quantNearest(int red, int green, int blue)
{
    CandidateList& list = quant.candidates[(red >> 6) * 16 + (green >> 6) * 4 + (blue >> 6)];
    if (!list.built)
        quantBuildCandidates(red, green, blue, &list);
    int best = 0;
    int bestDistance = searchStart;
    for (int k = 0; k < list.count && bestDistance != 0; ++k) {
        int i = list.index[k];
        int dr = red - quant.palette[0][i], dg = green - quant.palette[1][i], db = blue - quant.palette[2][i];
        int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

void quantMapRow(const std::uint8_t* pixels, std::uint8_t* indexes, int count)
{
    if (quant.width <= 0 || pixels == nullptr || indexes == nullptr)
        return;
    // The error rows hold width + 2 entries: a longer row maps only its
    // first width pixels.
    if (count > quant.width)
        count = quant.width;
    int stride = quant.fourBytes ? 4 : 3;
    // Byte offsets of red, green and blue inside a pixel.
    int at[3];
    if (quant.blueFirst) {
        at[0] = 2, at[1] = 1, at[2] = 0;
    } else {
        int first = quant.fourBytes ? 1 : 0;
        at[0] = first, at[1] = first + 1, at[2] = first + 2;
    }
    ErrorEntry* cur = quant.current;
    ErrorEntry* nxt = quant.next;
    // After the swap at the end of a row this buffer still holds errors already used up; they
    // would be added a second time.
    if (quant.diffuse)
        std::memset(nxt, 0, (static_cast<std::size_t>(quant.width) + 2) * sizeof(ErrorEntry));
    for (int x = 0; x < count; ++x) {
        const std::uint8_t* p = pixels + static_cast<std::size_t>(x) * stride;
        int c[3];
        for (int k = 0; k < 3; ++k) {
            c[k] = p[at[k]];
            if (quant.lut[k] != nullptr)
                c[k] = quant.lut[k][c[k]];
            if (quant.diffuse)
                c[k] += cur[x + 1].channel[k];
            // The carried error can push a value outside 0..255, which would index past the cache.
            // The new error is also measured from the clamped value.
            c[k] = clampByte(c[k]);
        }
        std::uint32_t& cell = quant.cache[(c[0] >> 4) * 256 + (c[1] >> 4) * 16 + (c[2] >> 4)];
        if (cell == cacheEmpty)
            cell = static_cast<std::uint32_t>(quantNearest(c[0], c[1], c[2]));
        int index = static_cast<int>(cell);
        indexes[x] = static_cast<std::uint8_t>(index);
        if (!quant.diffuse)
            continue;
        for (int k = 0; k < 3; ++k) {
            int e = c[k] - quant.palette[k][index];
            if (quant.strength < unlimitedStrength)
                e = e < -quant.strength ? -quant.strength : e > quant.strength ? quant.strength : e;
            // Arithmetic shifts: the shares round toward minus infinity.
            int a = (3 * e) >> 4;
            int b = (5 * (e - a)) >> 4;
            int cc = (e - a - b) >> 4;
            nxt[x].channel[k] = static_cast<std::int16_t>(nxt[x].channel[k] + a);
            nxt[x + 1].channel[k] = static_cast<std::int16_t>(nxt[x + 1].channel[k] + b);
            nxt[x + 2].channel[k] = static_cast<std::int16_t>(nxt[x + 2].channel[k] + cc);
            // The next pixel takes what the other shares leave, so the four add up to e exactly.
            // For e = 100 they are 18 below left, 25 below, 3 below right and 54 here.
            cur[x + 2].channel[k] = static_cast<std::int16_t>(cur[x + 2].channel[k] + (e - a - b - cc));
        }
    }
    if (quant.diffuse) {
        quant.current = nxt;
        quant.next = cur;
    }
}

// Failing to get the error rows still counts as started, since quantInit then maps without
// diffusion; a width below 1 gives 0.
int showImageWithPalette(int colours, const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
                         int width, int strength, int order, int fourBytes)
{
    return quantInit(colours, red, green, blue, width, strength, order, nullptr, nullptr, nullptr, fourBytes) != 0 ? 1
                                                                                                                   : 0;
}
