// Kit context creation and destruction, the context's item pools, its search
// path and its packet-log stream.
#include "kit/tables/context.h"

#include <cstring>
#include <unistd.h>

#include "kit/core/prims/primitives.h"
#include "kit/core/system/memory.h"
#include "kit/core/system/status.h"
#include "kit/core/system/stream.h"
#include "kit/procs/proc.h"
#include "kit/tables/registry.h"
#include "kit/tables/table_status.h"

constexpr int32_t kItemsFirstBlock = 10;
constexpr int32_t kItemsPerGrowth = 50;
constexpr int32_t kPacketLogBuffer = 4096;

static int32_t initContextItems40(VlContext* ctx)
{
    ctx->items40 = newBlockMgr(kContextHitItemBytes, kItemsFirstBlock, kItemsPerGrowth);
    return ctx->items40 ? 0 : kVlNoMemory;
}

static int32_t initContextItems48(VlContext* ctx)
{
    ctx->items48 = newBlockMgr(kContextItem48Bytes, kItemsFirstBlock, kItemsPerGrowth);
    // Starting at 1 keeps id 0 unissued until the 32-bit counter wraps.
    ctx->nextItemId = 1;
    return ctx->items48 ? 0 : kVlNoMemory;
}

int32_t createKitContext(VlContext** out, int32_t)
{
    *out = nullptr;
    auto* ctx = static_cast<VlContext*>(getBytes(sizeof(VlContext)));
    if (!ctx)
        return kVlModRenderer | kVlNoMemory;
    // Zeroing comes first because a later failure hands the half-built context to
    // destroyKitContext, which must find null pointers for what was not made.
    std::memset(ctx, 0, sizeof(*ctx));
    ctx->magic = kContextMagic;
    ctx->randState = kContextMagic;
    registryInit(ctx);
    // A zeroed field would read as descriptor 0, so "no log" needs its own value.
    ctx->packetLogFd = -1;
    ctx->nextPrimId = 1;
    int32_t status = primClassTableInit(ctx);
    if (!status)
        status = initContextItems48(ctx);
    // Each step runs only while status is 0, so the first failure is the one reported.
    if (!status)
        status = initContextItems40(ctx);
    if (status) {
        destroyKitContext(ctx);
        return kVlModRenderer | status;
    }
    *out = ctx;
    return 0;
}

// The record itself goes last, since the calls before it all read their pointers from it.
int32_t destroyKitContext(VlContext* ctx)
{
    if (!ctx)
        return 0;
    closeDumpStream(ctx);
    vfClearPath(ctx);
    registryFree(ctx);
    primClassTableFree(ctx);
    primUserClassesFree(ctx);
    // Registered user procedures are the context's too.
    freeUserProcs(ctx);
    destroyBlockMgr(ctx->items40);
    destroyBlockMgr(ctx->items48);
    freeBytes(ctx);
    return 0;
}

int32_t vfSetPath(VlContext* ctx, const char* path)
{
    // The copy is made before the old path is freed. Running out of memory therefore keeps the old
    // path, and the caller may even pass the context's own string. A null path just clears it.
    char* copy = nullptr;
    if (path) {
        size_t n = std::strlen(path) + 1;
        copy = static_cast<char*>(getBytes(n));
        if (!copy)
            return kTblNoMemory;
        std::memcpy(copy, path, n);
    }
    freeBytes(ctx->searchPath);
    ctx->searchPath = copy;
    return 0;
}

int32_t vfClearPath(VlContext* ctx)
{
    freeBytes(ctx->searchPath);
    ctx->searchPath = nullptr;
    return 0;
}

int32_t allocContextItem40(VlContext* ctx, void** item)
{
    *item = allocBlockItem(ctx->items40);
    return *item ? 0 : kVlNoMemory;
}

int32_t freeContextItem40(VlContext* ctx, void* item)
{
    returnBlockItem(ctx->items40, item);
    return 0;
}

void* allocContextItem48(VlContext* ctx)
{
    // Word 9 covers bytes 36 to 39 of the 48. An id is used up only when the pool delivers an
    // item.
    auto* item = static_cast<uint32_t*>(allocBlockItem(ctx->items48));
    if (item)
        item[9] = ctx->nextItemId++;
    return item;
}

int32_t freeContextItem48(VlContext* ctx, void* item)
{
    returnBlockItem(ctx->items48, item);
    return 0;
}

int32_t openDumpStream(VlContext* ctx, const char* fileName)
{
    // The previous log ends even if the new file cannot be created.
    closeDumpStream(ctx);
    // The flags are the new file's permission bits.
    ctx->packetLogFd = creatNamed(fileName, 0644);
    if (ctx->packetLogFd < 0)
        return 101;
    ctx->packetLog = openStreamFd(ctx->packetLogFd, kPacketLogBuffer, kStreamWrite);
    if (!ctx->packetLog) {
        // Descriptors 0 to 2 are the standard streams and are left open, here and in
        // closeDumpStream.
        if (ctx->packetLogFd > 2)
            ::close(ctx->packetLogFd);
        ctx->packetLogFd = -1;
        return 160;
    }
    return 0;
}

// With no log open both tests fail and nothing is closed. Resetting the fields lets openDumpStream
// and destroyKitContext call this at any time.
int32_t closeDumpStream(VlContext* ctx)
{
    if (ctx->packetLog)
        closeStream(ctx->packetLog);
    if (ctx->packetLogFd > 2)
        ::close(ctx->packetLogFd);
    ctx->packetLog = nullptr;
    ctx->packetLogFd = -1;
    return 0;
}
