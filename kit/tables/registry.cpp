// Table-format registry: the built-in type and format tables, the formats
// appended at run time, and the look-up that finds the format of a file:
// a forced index, then the recognisers from the newest format down to BMP,
// then the kit table file's own header.
#include "kit/tables/registry.h"

#include <cstring>
#include <unistd.h>

#include "kit/core/system/memory.h"
#include "kit/tables/format_kit.h"
#include "kit/tables/formats.h"
#include "kit/tables/table_io.h"
#include "kit/tables/table_options.h"
#include "kit/tables/table_status.h"

static const int32_t kBytesPerTexel[kTableTypeCount] = {4, 8, 6, 1, 2, 4, 4, 8, 8, 4, 8, 3};

static const int32_t kBuiltinDims[kBuiltinFormatCount] = {1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1};

static const FormatRegistrar kBuiltinRegistrars[kBuiltinFormatCount] = {
    vxrRegister,
    vxrRegister,
    vxrRegister,
    vxrRegister,
    vxrRegister,
    vxrRegister,
    vxrRegister,
    vxrRegister,
    bmpRegister,
    tgaRegister,
    gifRegister,
    tiffRegister,
    pixRegister,
};

static const FormatRecogniser kBuiltinRecognisers[kBuiltinFormatCount] = {
    vxrIsRuns,
    vxrIsImage,
    vxrIsMip22,
    vxrIsMip28,
    vxrIsMipBump,
    vxrIs1DByte,
    vxrIs1D,
    vxrIsDepth,
    bmpRecognise,
    tgaRecognise,
    gifRecognise,
    tiffRecognise,
    pixRecognise,
};

void registryInit(VlContext* ctx)
{
    ctx->typeCount = kTableTypeCount;
    ctx->formatCount = kBuiltinFormatCount;
    ctx->bytesPerTexel = kBytesPerTexel;
    ctx->dimensions = kBuiltinDims;
    ctx->registrars = kBuiltinRegistrars;
    ctx->recognisers = kBuiltinRecognisers;
}

static bool ownsFormatTables(const VlContext* ctx) { return ctx->dimensions != kBuiltinDims; }

void registryFree(VlContext* ctx)
{
    if (ownsFormatTables(ctx)) {
        freeBytes(const_cast<int32_t*>(ctx->dimensions));
        freeBytes(const_cast<FormatRegistrar*>(ctx->registrars));
        freeBytes(const_cast<FormatRecogniser*>(ctx->recognisers));
    }
    registryInit(ctx);
}

template <typename T> static T* grownCopy(const T* old, int32_t count, T added)
{
    auto* copy = static_cast<T*>(getBytes(sizeof(T) * (static_cast<size_t>(count) + 1)));
    if (copy) {
        std::memcpy(copy, old, sizeof(T) * static_cast<size_t>(count));
        copy[count] = added;
    }
    return copy;
}

int32_t addFormat(VlContext* ctx, FormatRecogniser recogniser, FormatRegistrar registrar, int32_t dimensions,
                  int32_t* index)
{
    int32_t n = ctx->formatCount;
    int32_t* dims = grownCopy(ctx->dimensions, n, dimensions - 1);
    FormatRegistrar* regs = grownCopy(ctx->registrars, n, registrar);
    FormatRecogniser* recs = grownCopy(ctx->recognisers, n, recogniser);
    if (!dims || !regs || !recs) {
        freeBytes(dims);
        freeBytes(regs);
        freeBytes(recs);
        return kTblNoMemory;
    }
    if (ownsFormatTables(ctx)) {
        freeBytes(const_cast<int32_t*>(ctx->dimensions));
        freeBytes(const_cast<FormatRegistrar*>(ctx->registrars));
        freeBytes(const_cast<FormatRecogniser*>(ctx->recognisers));
    }
    ctx->dimensions = dims;
    ctx->registrars = regs;
    ctx->recognisers = recs;
    *index = n;
    ctx->formatCount = n + 1;
    return 0;
}

int32_t resetFormats(VlContext* ctx)
{
    registryFree(ctx);
    return 0;
}

int32_t kitFileTypeFormat(int32_t fileType)
{
    switch (fileType) {
    case 2:
    case 21: return kFmtKitImage;
    case 11: return kFmtKitRuns;
    case 22: return kFmtKitMip22;
    case 23: return kFmtKit1D;
    case 24: return kFmtKit1DByte;
    case 28: return kFmtKitMip28;
    case 29: return kFmtKitMipBump;
    case 30: return kFmtKitDepth;
    default: return -1;
    }
}

int32_t findTableFormat(const char* searchPath, const char* fileName, VlContext* ctx, int32_t* index,
                        const char* options)
{
    *index = -1;
    if (!fileName)
        return kTblBadValue;

    int32_t forced = -1;
    if (options && *options) {
        TableOption templates[] = {{"format", &forced, kOptOneInt}, {nullptr, nullptr, 0}};
        int32_t status = parseTableOptions(templates, options);
        if (status)
            return status;
    }
    if (forced != -1) {
        // An index must name a registered format; memory layouts have no
        // entry in the registry, so they are refused like any stray value.
        if (forced < 0 || forced >= ctx->formatCount)
            return kTblBadFormat;
        *index = forced;
        return 0;
    }

    for (int32_t i = ctx->formatCount - 1; i >= kFmtBmp; --i)
        if (ctx->recognisers[i] && ctx->recognisers[i](searchPath, fileName)) {
            *index = i;
            return 0;
        }

    int32_t fileType = kitFileTypeOf(searchPath, fileName);
    if (fileType >= 0 && kitFileTypeFormat(fileType) >= 0) {
        *index = kitFileTypeFormat(fileType);
        return 0;
    }

    int fd = -1;
    if (openAlongPath(fileName, kKitOpenRead, searchPath, &fd))
        return kTblNotFound;
    ::close(fd);
    return kTblUnknownFile;
}
