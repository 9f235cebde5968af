// The kit context: the top-level record of the rendering kit. It owns the
// registry of table formats, the per-context copy of the primitive classes,
// the item pools of hit records, the user-procedure list and the error
// callback; every table, renderer and primitive refers back to it.
#pragma once

#include <cstdint>

struct Table;
struct VlBlockMgr;
struct VlPrimClass;
struct VlStream;
struct UserProcRecord;

// The application's error callback: a nonzero answer stops the operation.
typedef int32_t (*VlErrorCallback)(int32_t code, int32_t extra);

// A format's file recogniser (search path, file name): nonzero for "mine".
typedef int32_t (*FormatRecogniser)(const char* searchPath, const char* fileName);
// A format's registrar: installs the format's operations into the table.
typedef int32_t (*FormatRegistrar)(Table* table);

// The magic number of a kit context; it never changes.
constexpr uint16_t kContextMagic = 2415;

// Hit records come from the context's small-item pool. The records were 40
// bytes on the 32-bit build; with 64-bit pointers a hit needs more room, so
// the pool's items are sized for the wider record.
constexpr int32_t kContextHitItemBytes = 64;
constexpr int32_t kContextItem48Bytes = 48;

struct VlContext {
    uint16_t magic;  // always kContextMagic
    // The kit's 16-bit random generator. It starts at 2415 like the magic
    // number, but lives in a word of its own so that drawing from it never
    // changes the magic.
    uint16_t randState;
    VlErrorCallback errorCallback;        // null until setErrorCallback
    char* searchPath;                     // owned, blank-separated; null when none
    int32_t typeCount;                    // 12 table types
    int32_t formatCount;                  // 13 built-in formats at creation
    const int32_t* bytesPerTexel;         // one per table type
    const int32_t* dimensions;            // one per format: dimensions minus one
    const FormatRegistrar* registrars;    // one per format
    const FormatRecogniser* recognisers;  // one per format
    UserProcRecord* userProcs;            // head of the user-procedure list
    VlPrimClass* userClasses;             // user primitive classes, newest first
    uint16_t userClassCount;
    uint32_t nextPrimId;  // 1 at creation
    uint32_t nextItemId;  // id written into 48-byte items
    VlBlockMgr* items40;  // hit records
    VlBlockMgr* items48;
    VlPrimClass* primClasses;      // the nine built-in class records
    VlBlockMgr* primPool;          // primitive records (the primitive classes' own)
    VlBlockMgr* polyDataPools[4];  // polygon class data, with the vertices of small polygons (kPolyDataPools)
    int32_t packetLogFd;           // -1 when no packet log
    VlStream* packetLog;           // null when no packet log
    uint32_t raySerial;            // serial number of the next traced ray
};

// Makes a context; answers 0 or 0x10004, and on failure leaves *out null and
// nothing allocated. The second argument is accepted and not used.
int32_t createKitContext(VlContext** out, int32_t unused = 0);
// Frees the context and what it owns. Tables, caches and renderers made with
// it must be released first. A null context is allowed.
int32_t destroyKitContext(VlContext* ctx);

// The search path handed to the table readers.
int32_t vfSetPath(VlContext* ctx, const char* path);
int32_t vfClearPath(VlContext* ctx);

// Hit records: 0, or 4 and a null item when the pool cannot grow.
int32_t allocContextItem40(VlContext* ctx, void** item);
int32_t freeContextItem40(VlContext* ctx, void* item);
// 48-byte items carry the next item id in their tenth 32-bit word.
void* allocContextItem48(VlContext* ctx);
int32_t freeContextItem48(VlContext* ctx, void* item);

// The scene packet log: 0, 101 when the file cannot be created, 160 when the
// stream cannot be made.
int32_t openDumpStream(VlContext* ctx, const char* fileName);
int32_t closeDumpStream(VlContext* ctx);
