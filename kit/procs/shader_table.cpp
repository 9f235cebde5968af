/*
 * Finds or builds the table a procedure samples and hands it back with the cache key it is held
 * under; the two must stay together until release. shaderTable takes one of three routes by type
 * (bump, RGB8 or RGBA8 image, other), and each looks in the cache first: a usable hit gains a
 * reference and returns at once. Otherwise a new table is built and runs through a shared tail
 * that sets its sample mode and inserts it. releaseShaderTable undoes one such call, going through
 * shaderTableName to drop the reference.
 */
#include "kit/procs/shader_table.h"

#include <cstring>
#include <string>

#include "kit/core/system/memory.h"
#include "kit/tables/context.h"
#include "kit/tables/sampler.h"
#include "kit/tables/table.h"
#include "kit/tables/table_cache.h"
#include "kit/tables/table_load.h"
#include "kit/tables/table_status.h"

namespace {

constexpr const char* kPrefix = "$rpl$-";
constexpr const char* kBump = "bmp-";
constexpr const char* kTexture = "txr-";

// The result is a separate block from getBytes, so whoever ends up holding it frees it with
// freeBytes; null means memory ran out.
char* derivedName(const char* kind, const char* fileName)
{
    // With kBump and "wood.tif" this gives "$rpl$-bmp-wood.tif", 18 characters, so 19 bytes are
    // copied with the terminator.
    std::string name = std::string(kPrefix) + kind + fileName;
    auto* copy = static_cast<char*>(getBytes(name.size() + 1));
    if (copy)
        std::memcpy(copy, name.c_str(), name.size() + 1);
    return copy;
}

bool isImage(const Table* t) { return t->type == kTblTypeRGBA8 || t->type == kTblTypeRGB8; }

}  // namespace

// Both outputs are cleared first and set only on success, so after an error they are null and
// nothing needs releasing.
int32_t shaderTable(Table** out, char** cacheName, const char* fileName, const char* properties, TableCache* cache,
                    VlContext* ctx, int32_t type, int32_t reserved, int32_t sampleMode, int32_t buildFlags,
                    const char* options)
{
    *out = nullptr;
    *cacheName = nullptr;
    if (reserved != 0)
        return kTblNeedsMemory;
    if (!fileName)
        return kTblBadValue;  // every caller needs a file to read
    const char* searchPath = ctx ? ctx->searchPath : nullptr;
    Table* found = nullptr;
    const char* foundName = fileName;
    char* derived = nullptr;
    Table* made = nullptr;
    int32_t status = 0;

    if (type == kTblTypeBump) {
        derived = derivedName(kBump, fileName);
        if (!derived)
            return kTblNoMemory;
        // The derived key goes first, so a bump table converted earlier is reused instead of
        // converting the image again. foundName remembers which key hit, because the reference is
        // taken under that key.
        found = lookupTableCache(cache, derived, properties);
        if (found)
            foundName = derived;
        else
            found = lookupTableCache(cache, fileName, properties);
        if (found && found->type == kTblTypeBump) {
            refTableCache(cache, foundName, properties);
            *out = found;
            *cacheName = foundName == derived ? derived : const_cast<char*>(fileName);
            if (foundName != derived)
                freeBytes(derived);
            return 0;
        }
        if (found && !isImage(found)) {
            freeBytes(derived);
            return kTblTypesDiffer;
        }
        if ((status = newTable(&made, ctx, kTblMemory)) == 0) {
            // A cached image serves as the source and stays under its own key; the bump table goes
            // in under the derived one.
            if (found) {
                status = img2bmp(found, made, derived, 0, nullptr);
            } else if (buildFlags & kShaderTableBumpFromImage) {
                Table* image = nullptr;
                if ((status = newTable(&image, ctx, kTblMemory)) == 0) {
                    status = createTableFromFile(image, kTblTypeRGB8, fileName, searchPath, fileName, options);
                    if (!status)
                        status = img2bmp(image, made, derived, 0, nullptr);
                    releaseTable(image);
                }
            } else {
                // A bump table read directly belongs under the file's name. Nulling derived makes
                // the tail pick fileName and keeps the error exit from freeing the string twice.
                freeBytes(derived);
                derived = nullptr;
                status = createTableFromFile(made, kTblTypeBump, fileName, searchPath, fileName, options);
            }
        }
    } else if (type != kTblTypeRGBA8 && type != kTblTypeRGB8) {
        found = lookupTableCache(cache, fileName, properties);
        if (found) {
            if (found->type != type)
                return kTblTypesDiffer;
            refTableCache(cache, fileName, properties);
            *out = found;
            *cacheName = const_cast<char*>(fileName);
            return 0;
        }
        if ((status = newTable(&made, ctx, kTblMemory)) == 0)
            status = createTableFromFile(made, type, fileName, searchPath, fileName, options);
    } else {
        const bool mip = sampleMode == kSampleMipMap;
        if (mip) {
            derived = derivedName(kTexture, fileName);
            if (!derived)
                return kTblNoMemory;
            if ((found = lookupTableCache(cache, derived, properties))) {
                refTableCache(cache, derived, properties);
                *out = found;
                *cacheName = derived;
                return 0;
            }
        }
        found = lookupTableCache(cache, fileName, properties);
        // A plain image satisfies a request without mip-mapping, but a mip-map request accepts
        // only a table already flagged as mip-mapped; otherwise the image found becomes the source
        // for img2txr.
        if (found && (!mip || (found->flags & kTblMipMapped))) {
            // The two image types stand in for each other: an RGB8 table answers an RGBA8 request.
            if (found->type != type && !isImage(found)) {
                freeBytes(derived);
                return kTblTypesDiffer;
            }
            freeBytes(derived);
            refTableCache(cache, fileName, properties);
            *out = found;
            *cacheName = const_cast<char*>(fileName);
            return 0;
        }
        if ((status = newTable(&made, ctx, kTblMemory)) == 0) {
            if (found) {
                status = img2txr(found, made, derived, 0, nullptr);
            } else {
                status = createTableFromFile(made, type, fileName, searchPath, fileName, options);
                if (!status && mip && !(made->flags & kTblMipMapped)) {
                    Table* texture = nullptr;
                    if ((status = newTable(&texture, ctx, kTblMemory)) == 0) {
                        status = img2txr(made, texture, fileName, 0, nullptr);
                        // The swap happens even when img2txr fails, so made is always the one
                        // table the error exit has to release.
                        releaseTable(made);
                        made = texture;
                    }
                }
                if (!status) {
                    // Read from the file: cached under the file's own name.
                    freeBytes(derived);
                    derived = nullptr;
                }
            }
        }
    }
    // Testing status first matters: when newTable failed, made may not point to a table.
    if (!status && sampleMode != made->sampleMode)
        status = setSample(made, sampleMode, 0, nullptr);
    const char* name = derived ? derived : fileName;
    if (!status)
        status = insertTableCache(cache, name, properties, made);
    if (status) {
        releaseTable(made);
        freeBytes(derived);
        return status;
    }
    releaseTable(made);  // the cache holds it now
    *out = made;
    *cacheName = const_cast<char*>(name);
    return 0;
}

// Tries the plain name before the derived ones and releases at most one reference per call.
int32_t shaderTableName(const char* fileName, const char* properties, TableCache* cache)
{
    if (!fileName)
        return 1;
    if (lookupTableCache(cache, fileName, properties))
        return releaseTableCache(cache, fileName, properties);
    for (const char* kind : {kBump, kTexture}) {
        char* name = derivedName(kind, fileName);
        if (!name)
            return kTblNoMemory;
        int32_t status = 1;
        if (lookupTableCache(cache, name, properties))
            status = releaseTableCache(cache, name, properties);
        freeBytes(name);
        if (status != 1)
            return status;
    }
    return 1;
}

int32_t releaseShaderTable(Table** table, char** cacheName, const char* fileName, const char* properties,
                           TableCache* cache)
{
    if (*table == nullptr)
        return 0;
    int32_t status = shaderTableName(*cacheName, properties, cache);
    // Pointers are compared, not text: pass the same fileName pointer that shaderTable received,
    // or the caller's own string would be freed. The free comes after the lookup, which still
    // reads the key.
    if (*cacheName != fileName)
        freeBytes(*cacheName);
    *table = nullptr;
    *cacheName = nullptr;
    return status == 1 ? 0 : status;
}
