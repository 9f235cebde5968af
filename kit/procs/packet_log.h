// The scene packet log: a renderer that records what the application hands
// it as packets instead of rendering, and a reader that takes such a log
// apart again, filters its packets and hands them to handlers. A packet is a
// 20-byte header and a payload; every packet starts on a 4-byte boundary.
// The writer stores little-endian fields (this machine's order); a log of
// the other order is recognised by its mark and read swapped.
#pragma once

#include <cstddef>
#include <cstdint>

struct TableCache;
struct VlCamera;
struct VlContext;
struct VlRenderView;
struct VlRenderer;
struct VlStream;

constexpr uint32_t kPacketMark = 0x11223344;
constexpr uint32_t kPacketMarkSwapped = 0x44332211;
constexpr uint8_t kPacketVersion = 1;
constexpr int32_t kPacketHeaderBytes = 20;

struct PacketHeader {
    uint32_t mark;
    uint8_t packetClass;
    uint8_t version;  // 1
    uint8_t one;      // 1
    uint8_t zero;     // 0
    uint32_t type;
    uint32_t value;   // the caller's word; 0 from the dump renderer
    uint32_t length;  // payload bytes
};

// Packet classes and types.
enum : uint8_t { kPacketState = 1, kPacketGeometry = 2, kPacketRenderer = 3 };
enum : uint32_t {
    kPacketTransform = 1,         // class 1
    kPacketProcList = 8,          // class 1
    kPacketInclude = 0x40000000,  // class 1
    kPacketCamera = 2,            // class 2
    kPacketBound = 0x100000,      // class 2
    kPacketNodeBracket = 0x200000,
    kPacketSubdivision = 2048,
    kPacketPolygon = 128,
    kPacketSphere = 256,
    kPacketTriMesh = 1024,
    kPacketCreation = 16,  // class 3
};
// Transform operations.
enum : uint32_t { kPacketPush = 1, kPacketSetMatrix = 4, kPacketPop = 8 };
// Procedure-list kinds.
enum : uint32_t { kPacketSurfaces = 1, kPacketLights = 2, kPacketBackground = 4, kPacketFog = 8 };

// Payload sizes fixed by the format.
constexpr uint32_t kPacketTransformBytes = 76;
constexpr uint32_t kPacketCameraBytes = 144;
constexpr uint32_t kPacketBoundBytes = 40;
constexpr uint32_t kPacketBracketBytes = 16;
constexpr uint32_t kPacketSubdivisionBytes = 20;
constexpr uint32_t kPacketSphereBytes = 56;
constexpr uint32_t kPacketMeshHeaderBytes = 28;
constexpr uint32_t kPacketListRecordBytes = 24;
constexpr uint32_t kPacketCreationRecordBytes = 152;
constexpr uint32_t kPacketModuleRecordBytes = 160;
constexpr int32_t kPacketModuleCount = 11;

// Status numbers of the packet log; they leave the kit with kVlModPacketLog.
enum : int32_t {
    kPacketOpenFailed = 100,   // an include file cannot be opened
    kPacketWriteFailed = 102,  // the stream cannot take the bytes
    kPacketBadMark = 141,      // neither byte order's mark
    kPacketBadHeader = 142,    // its sixth byte is not 1
    kPacketBadVersion = 143,   // a format version other than 1
    kPacketTooLong = 144,      // a payload longer than the rest of the log
    kPacketTooDeep = 145,      // includes nested more than 16 deep
    kPacketBadFilter = 146,    // an unknown key, an item without "=", too many items
    kPacketBadDigit = 147,     // a number of the filter text with a bad digit
    kPacketBadPayload = 148,   // a payload whose own counts run past it
};
constexpr int32_t kPacketMaxIncludeDepth = 16;

// ---- Writing ----------------------------------------------------------------

// Writes one packet (header and payload, padded with zeros to 4 bytes); 102
// when the stream cannot take it.
int32_t writePacket(VlStream* stream, uint8_t packetClass, uint32_t type, uint32_t value, const void* payload,
                    uint32_t length);

// The packet-log renderer: every renderer kind is this one when the kit
// context carries a log stream. Creation writes the renderer-creation and
// camera packets.
int32_t newDumpRenderer(VlContext* ctx, int32_t kind, VlRenderer** out, void* userValue, VlRenderView* view,
                        VlCamera* camera, TableCache* appTableCache, const char* options);

// ---- Filtering ------------------------------------------------------------------

constexpr int32_t kPacketFilterItems = 10;

struct PacketFilterItem {
    uint8_t key;  // 'T' packet type, 'V' value
    uint32_t number;
    uint32_t mask;
};

struct PacketFilter {
    bool any;     // "-": every packet matches
    bool invert;  // "^": the matching packets are the ones left out
    int32_t count;
    PacketFilterItem items[kPacketFilterItems];
};

// Parses a filter text: "-", or an optional "^" and up to ten items
// key=number or key=number/mask separated by blanks, tabs or commas, keys "T"
// or "type" and "V" or "value"; numbers decimal, octal (leading 0) or
// hexadecimal (0x), with an optional minus sign. 0, 146 or 147 (with the
// packet-log bit); the filter is then left matching every packet.
int32_t parsePacketFilter(const char* text, PacketFilter* filter);
// Whether the packet passes: some type item and some value item match (each
// kind counts only when the filter has one), inverted by "^".
bool packetPasses(const PacketFilter* filter, const PacketHeader* header);

// ---- Reading ------------------------------------------------------------------

// A handler takes a packet in this machine's byte order; a nonzero answer
// ends the reading with it.
typedef int32_t (*PacketHandler)(void* user, const PacketHeader* header, const uint8_t* payload);

struct PacketHandlerEntry {
    uint32_t type, typeMask;
    uint32_t value, valueMask;
    PacketHandler handler;
    void* user;
};

struct PacketReader {
    PacketFilter filter;
    const PacketHandlerEntry* handlers;
    int32_t handlerCount;
    VlStream* copy;          // packets that no handler takes are copied here, when set
    bool followIncludes;     // false: an include is refused as if its file could not be opened
    const char* searchPath;  // directories for logs and includes (':' or ';' apart); null: the "PACPATH" variable
    int32_t packets;         // packets read (includes counted by their contents)
};

// Reads a log from memory (its packets, includes followed in their place).
int32_t readPacketLogData(PacketReader* reader, uint8_t* data, size_t size, int32_t depth = 0);
// Opens the named log (as named, else along the search path) and reads it.
int32_t readPacketLog(PacketReader* reader, const char* fileName, int32_t depth = 0);
