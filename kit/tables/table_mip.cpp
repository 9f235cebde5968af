// Converting an image into a mip-mapped texture (box-filtered levels and a
// last 1 by 1 level holding the mean) or into a mip-mapped bump table (the
// intensity's differences across and down the image). The target is a
// memory table of the mip layout or a kit table file.
#include <cstring>

#include "kit/core/system/memory.h"
#include "kit/tables/registry.h"
#include "kit/tables/table.h"
#include "kit/tables/table_load.h"
#include "kit/tables/table_options.h"
#include "kit/tables/table_status.h"

namespace {

// What prepareMipTarget settles for both converters. levels includes the last level, so the
// highest level index is levels - 1; baseSize is the image's shorter side.
struct MipPlan {
    int32_t levels;  // L
    int32_t repeat;
    int32_t baseSize;
};

// Options and image are checked before the target is touched, so those refusals leave it
// unchanged. The target is then created with only level 0 in its directory; the converters enter
// the others as they make them.
int32_t prepareMipTarget(Table* source, Table* target, int32_t type, const char* name, int32_t flags,
                         const char* options, int32_t fileKind, MipPlan* plan)
{
    // These defaults stand when the option text is empty or lacks the keyword; levels at -1 asks
    // for as many as fit.
    float bias = 0;
    int32_t levels = -1, repeat = 0;
    TableOption templates[] = {
        {"bias", &bias, kOptFloat}, {"levels", &levels, kOptInt}, {"repeat", &repeat, kOptInt}, {nullptr, nullptr, 0}};
    int32_t status = parseTableOptions(templates, options);
    if (status)
        return status;
    const int32_t width = source->sizes[0], height = source->dims >= 1 ? source->sizes[1] : 0;
    if (source->dims != 1 || width < 1 || height < 1)
        return kTblBadValue;
    // Sides are cast to int16_t for the directory, so a larger one could not be recorded.
    if (width > kMipMaxSide || height > kMipMaxSide)
        return kTblOutOfRange;
    int32_t m = width < height ? width : height;
    const int32_t base = m;
    int32_t n = 1;
    // n counts the sizes whose shorter side is still 2 or more: 256, 128 and so on down to 2 give
    // n = 8. A side of 1 to 3 gives n = 1, level 0 alone.
    while (m >= 4) {
        m /= 2;
        ++n;
    }
    // On a side of 256, levels=20 becomes 8 and levels=0 becomes 1; plan->levels then adds one for
    // the closing level.
    if (levels == -1 || levels > n)
        levels = n;
    if (levels < 1)
        levels = 1;
    plan->levels = levels + 1;
    plan->repeat = repeat;
    plan->baseSize = base;
    target->flags |= kTblMipMapped;
    const int32_t sizes[2] = {width, height};
    const int32_t kind = target->storage == kTblMemory ? kTblLayoutMip : fileKind;
    // Of the caller's flags only bit 32 is passed on; bit 4 is always set.
    if ((status = createTable(target, type, sizes, kind, name, (flags & 32) | 4, nullptr)))
        return status;
    if ((status = setTableBias(target, bias)))
        return status;
    MipDirectory* dir = target->mipInfo.mip;
    dir->levels[0] = MipLevel{static_cast<int16_t>(width), static_cast<int16_t>(height), 0};
    dir->levelCount = 1;
    if ((status = finishTable(target)))
        return status;
    return flushTable(target);
}

// Room for the levels' texels: a memory target's block, else a buffer.
struct LevelStore {
    uint8_t* data = nullptr;
    bool owned = false;
    // Releases the buffer on every return of a converter. A memory target's block has owned false
    // and stays with the table.
    ~LevelStore()
    {
        if (owned)
            freeBytes(data);
    }
};

// The callers enter the level's size and offset in the directory and raise levelCount before they
// call this. Writing stops at the first row that fails.
int32_t writeLevel(Table* target, int32_t level, const uint8_t* texels, int32_t width, int32_t height)
{
    int32_t status = setTableLevel(target, level);
    if (status)
        return status;
    const size_t row = static_cast<size_t>(width) * static_cast<size_t>(target->bytesPerTexel);
    for (int32_t y = 0; y < height && !status; ++y) {
        int32_t xy[2] = {0, y}, done = 0;
        status = target->writeRow(target, xy, width, &done, const_cast<uint8_t*>(texels + row * y));
    }
    return status;
}

// The source's rows into place, in the order its file keeps them.
int32_t readSource(Table* source, uint8_t* out, int32_t width, int32_t height)
{
    const size_t row = static_cast<size_t>(width) * static_cast<size_t>(source->bytesPerTexel);
    const bool reversed = source->flags & kTblRowsReversed;
    for (int32_t i = 0; i < height; ++i) {
        // Only the order of the reads changes; each row still lands at its own y. A reversed image
        // of height 3 is read as rows 2, 1, 0.
        int32_t y = reversed ? height - 1 - i : i;
        int32_t xy[2] = {0, y}, done = 0;
        int32_t status = source->readRow(source, xy, width, &done, out + row * y);
        if (status)
            return status;
    }
    return 0;
}

// totalBytes is the bound that a memory table's row transfers are checked against, so it must
// reach the end of the last level. With currentLevel at 0 those transfers address the full-size
// image.
int32_t finishLevels(Table* target, const MipPlan& plan, uint32_t total)
{
    MipDirectory* dir = target->mipInfo.mip;
    dir->levelCount = static_cast<int16_t>(plan.levels);
    dir->totalBytes = total;
    dir->baseSize = static_cast<int16_t>(plan.baseSize);
    dir->currentLevel = 0;
    return finishTable(target);
}

}  // namespace

// Builds all levels in one block, each from the one before. For a memory target that block is the
// table's own texels, so nothing is written out; for other targets each level goes through
// writeLevel once it is ready.
int32_t img2txr(Table* source, Table* target, const char* name, int32_t flags, const char* options)
{
    if (!source || !target)
        return kTblMissingArg;
    if (source->type != kTblTypeRGBA8 && source->type != kTblTypeRGB8)
        return kTblUnsupported;
    MipPlan plan{};
    int32_t status = prepareMipTarget(source, target, source->type, name, flags, options, kFmtKitMip22, &plan);
    if (status)
        return status;
    // Texels are filtered byte by byte in the source's layout but placed by the target's
    // bytesPerTexel, so the types must agree.
    if (target->type != source->type)
        return kTblTypesDiffer;
    const int32_t bpt = target->bytesPerTexel;
    const int32_t width = source->sizes[0], height = source->sizes[1];
    MipDirectory* dir = target->mipInfo.mip;
    // Every level's texels, one after the other at the directory's offsets.
    uint64_t need = 0;
    {
        // A 4 by 4 image of 4-byte texels has 3 levels: 64 + 16 bytes from the loop and 4 for the
        // last, 84 in all.
        int32_t w = width, h = height;
        for (int32_t k = 0; k < plan.levels - 1; ++k, w /= 2, h /= 2)
            need += static_cast<uint64_t>(w) * h * bpt;
        need += bpt;
    }
    LevelStore store;
    if (target->storage == kTblMemory) {
        // An image whose smaller side is 1 needs room for its 1 by 1 level too.
        if (need > blockSize(target->texels)) {
            auto* grown = static_cast<uint8_t*>(reGetBytes(target->texels, need));
            if (!grown)
                return kTblNoMemory;
            target->texels = grown;
        }
        store.data = target->texels;
    } else {
        store.data = static_cast<uint8_t*>(getBytes(need));
        store.owned = true;
        if (!store.data)
            return kTblNoMemory;
    }
    if ((status = readSource(source, store.data, width, height)))
        return status;
    if (target->storage != kTblMemory && (status = writeLevel(target, 0, store.data, width, height)))
        return status;
    // The first alpha other than 255 ends the scan. RGB8 has no alpha byte, so it skips the scan.
    bool opaque = true;
    if (source->type == kTblTypeRGBA8)
        for (int64_t i = 0; i < static_cast<int64_t>(width) * height && opaque; ++i)
            opaque = store.data[4 * i + 3] == 255;
    int32_t w = width, h = height;
    uint32_t offset = 0;
    // Stops short of the last level, which is a mean and not a halving; with plan.levels at 2 the
    // loop does not run.
    for (int32_t k = 1; k <= plan.levels - 2; ++k) {
        const uint8_t* from = store.data + offset;
        const int32_t fromWidth = w;
        offset += static_cast<uint32_t>(w) * h * bpt;
        // An odd side rounds down and its last column or row is left out: 5 columns give 2, made
        // from columns 0 to 3.
        w /= 2;
        h /= 2;
        uint8_t* to = store.data + offset;
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i)
                for (int32_t c = 0; c < bpt; ++c) {
                    auto at = [&](int32_t x, int32_t y) {
                        return from[(static_cast<size_t>(y) * fromWidth + x) * bpt + c];
                    };
                    int32_t sum =
                        at(2 * i, 2 * j) + at(2 * i + 1, 2 * j) + at(2 * i, 2 * j + 1) + at(2 * i + 1, 2 * j + 1);
                    // The shift drops the fraction: 10, 11, 11 and 11 sum to 43 and give 10.
                    to[(static_cast<size_t>(j) * w + i) * bpt + c] = static_cast<uint8_t>(sum >> 2);
                }
        dir->levels[k] = MipLevel{static_cast<int16_t>(w), static_cast<int16_t>(h), offset};
        dir->levelCount = static_cast<int16_t>(k + 1);
        if (target->storage != kTblMemory && (status = writeLevel(target, k, to, w, h)))
            return status;
    }
    // The last level: the mean of the level before it.
    const uint8_t* from = store.data + offset;
    const uint32_t lastOffset = offset + static_cast<uint32_t>(w) * h * bpt;
    uint8_t* last = store.data + lastOffset;
    // The mean covers the whole previous level, whatever its size: an 8 by 2 image has no halved
    // levels, so its last texel averages all 16.
    const double reciprocal = 1.0 / (static_cast<double>(w) * h);
    for (int32_t c = 0; c < bpt; ++c) {
        double sum = 0;
        for (int64_t i = 0; i < static_cast<int64_t>(w) * h; ++i)
            sum += from[i * bpt + c];
        last[c] = static_cast<uint8_t>(sum * reciprocal);
    }
    const int32_t lastLevel = plan.levels - 1;
    dir->levels[lastLevel] = MipLevel{1, 1, lastOffset};
    dir->levelCount = static_cast<int16_t>(plan.levels);
    if (target->storage != kTblMemory && (status = writeLevel(target, lastLevel, last, 1, 1)))
        return status;
    if (opaque || source->type == kTblTypeRGB8)
        target->flags |= kTblNoAlpha;
    return finishLevels(target, plan, lastOffset + static_cast<uint32_t>(bpt));
}

// Turns brightness into slopes, two floats a texel: the change across and the change down. The
// image is read into its own buffer because level 0 is computed from neighbouring source texels,
// and the further levels are averaged from level 0.
int32_t img2bmp(Table* source, Table* target, const char* name, int32_t flags, const char* options)
{
    if (!source || !target)
        return kTblMissingArg;
    if (source->type != kTblTypeRGBA8 && source->type != kTblTypeRGB8)
        return kTblUnsupported;
    MipPlan plan{};
    int32_t status = prepareMipTarget(source, target, kTblTypeBump, name, flags, options, kFmtKitMipBump, &plan);
    if (status)
        return status;
    // Bump levels halve down to a side of 1 and no further.
    int32_t fit = 1;
    // This cuts the plan only for a shorter side of 1, from 2 levels to 1; a side of 4 gives 3
    // either way.
    for (int32_t m = plan.baseSize; m >= 2; m /= 2)
        ++fit;
    if (plan.levels > fit)
        plan.levels = fit;
    const int32_t width = source->sizes[0], height = source->sizes[1];
    const int32_t sbpt = source->bytesPerTexel;
    uint8_t* image = static_cast<uint8_t*>(getBytesArray(static_cast<size_t>(width) * height, sbpt));
    if (!image)
        return kTblNoMemory;
    // Failures from here on are gathered in status, because image must be freed by hand before
    // returning.
    status = readSource(source, image, width, height);
    uint64_t need = 0;
    {
        int32_t w = width, h = height;
        for (int32_t k = 0; k < plan.levels; ++k, w /= 2, h /= 2)
            need += static_cast<uint64_t>(w) * h * 8;
    }
    LevelStore store;
    if (!status) {
        if (target->storage == kTblMemory) {
            // Unlike in img2txr, a block that is too small is refused, not enlarged. A 4 by 4
            // image needs 16 + 4 + 1 texels of 8 bytes, 168 in all.
            if (need > blockSize(target->texels))
                status = kTblNoMemory;
            store.data = target->texels;
        } else {
            store.data = static_cast<uint8_t*>(getBytes(need));
            store.owned = true;
            if (!store.data)
                status = kTblNoMemory;
        }
    }
    if (status) {
        freeBytes(image);
        return status;
    }
    // 765 is 3 times 255, so black gives 0 and white 1; alpha is not counted.
    auto intensity = [&](int32_t x, int32_t y) {
        const uint8_t* t = image + (static_cast<size_t>(y) * width + x) * sbpt;
        return (static_cast<float>(t[0]) + t[1] + t[2]) / 765.0f;
    };
    auto* level0 = reinterpret_cast<float*>(store.data);
    // Without repeat the last row keeps the previous pair: at height 4, row 3 compares rows 2 and
    // 3 again, while repeat pairs 3 with 0. A height of 1 compares row 0 with itself, giving 0.
    // Columns work the same way.
    int32_t y0 = 0, y1 = height > 1 ? 1 : 0;
    for (int32_t y = 0; y < height; ++y) {
        if (y + 1 < height) {
            y0 = y;
            y1 = y + 1;
        } else if (plan.repeat) {
            y0 = y;
            y1 = 0;
        }
        int32_t x0 = 0, x1 = width > 1 ? 1 : 0;
        for (int32_t x = 0; x < width; ++x) {
            if (x + 1 < width) {
                x0 = x;
                x1 = x + 1;
            } else if (plan.repeat) {
                x0 = x;
                x1 = 0;
            }
            float* t = level0 + 2 * (static_cast<size_t>(y) * width + x);
            // The factor turns a step per texel into one per image width: grey 101 beside grey 100
            // at width 256 gives 256/255, about 1.004.
            t[0] = (intensity(x0, y) - intensity(x1, y)) * static_cast<float>(width);
            t[1] = (intensity(x0, y1) - intensity(x0, y0)) * static_cast<float>(height);
        }
    }
    // Freed before the level writes, whose early returns would otherwise leak it.
    freeBytes(image);
    MipDirectory* dir = target->mipInfo.mip;
    if (target->storage != kTblMemory && (status = writeLevel(target, 0, store.data, width, height)))
        return status;
    int32_t w = width, h = height;
    uint32_t offset = 0;
    for (int32_t k = 1; k < plan.levels; ++k) {
        const float* from = reinterpret_cast<const float*>(store.data + offset);
        const int32_t fromWidth = w;
        offset += static_cast<uint32_t>(w) * h * 8;
        w /= 2;
        h /= 2;
        float* to = reinterpret_cast<float*>(store.data + offset);
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i)
                for (int c = 0; c < 2; ++c) {
                    auto at = [&](int32_t x, int32_t y) {
                        return from[2 * (static_cast<size_t>(y) * fromWidth + x) + c];
                    };
                    // The mean is not rescaled, so smaller levels keep level 0's slope units.
                    to[2 * (static_cast<size_t>(j) * w + i) + c] =
                        (at(2 * i, 2 * j) + at(2 * i + 1, 2 * j) + at(2 * i, 2 * j + 1) + at(2 * i + 1, 2 * j + 1)) *
                        0.25f;
                }
        dir->levels[k] = MipLevel{static_cast<int16_t>(w), static_cast<int16_t>(h), offset};
        dir->levelCount = static_cast<int16_t>(k + 1);
        if (target->storage != kTblMemory && (status = writeLevel(target, k, store.data + offset, w, h)))
            return status;
    }
    // w and h still hold the last level's sides, so this is the end of the data even when the loop
    // did not run.
    return finishLevels(target, plan, offset + static_cast<uint32_t>(w) * h * 8);
}
