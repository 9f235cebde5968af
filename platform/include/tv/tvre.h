// Tavrel host interface: the render callout. A renderer registers an
// object with seven operations before it asks the faceter for a selection
// (kexi_ent2face); the faceter then hands it, in memory, what it writes
// to the face file: the header, the named records (the layers), the
// inserts opening and closing, and each entity's record, vertex table,
// normal table and polygons. The records keep every numeric field at the
// offset of the face file's record; texts travel as pointers after them.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "tv/tvcore.h"

// Record letters.
enum {
    TVRE_ENTITY = 'E',        // an entity's mesh
    TVRE_INSERT_OPEN = 'U',   // an insert opens: its block's members follow
    TVRE_INSERT_CLOSE = 'O',  // the insert of that key closes
    TVRE_VERTICES = 'V',      // marks the start of a mesh's vertices in the file
    TVRE_FACE = 'P',          // a face header
    TVRE_INDEX = 'X',         // a face's vertex index in the file
};

// Flags of a record.
enum {
    TVRE_MATRIX = 2,      // a matrix follows ('U')
    TVRE_NESTED = 4,      // inside an insert
    TVRE_NORMALS = 8,     // every vertex carries its normal
    TVRE_CONTINUED = 16,  // continues the entity of the record before it
};

// The faceter's header: the face file's first 32 bytes, then the name.
typedef struct TvReHeader {
    uint8_t version;  // 0: 1
    uint8_t spare1;
    uint16_t word2;
    uint16_t status;  // 4: 0 when the faceting went well
    uint16_t spare6;
    uint32_t recordCount;  // 8: records of every letter ('E', 'U', 'O')
    uint32_t word12;
    uint32_t namedCount;  // 16
    uint32_t word20;
    uint16_t word24;
    uint16_t spare26;
    uint32_t nameSlot;  // 28: unused here (the name's address follows)
    const char* name;   // 32 characters, zero-padded: the drawing's name
} TvReHeader;

// A named record: a layer's name.
typedef struct TvReNamed {
    uint16_t kind;  // 0: TVRE_NAMED_LAYER
    int16_t length;
    uint32_t spare4;
    const char* text;  // 8: length characters and a zero
} TvReNamed;
enum { TVRE_NAMED_LAYER = 1 };

// A record: an entity's record, or an insert opening or closing. The
// face file's 32-byte record header; the letter and the flags read as the
// face file's bytes at 0 and 2.
typedef struct TvReRecord {
    int16_t letter;  // 0
    uint16_t flags;  // 2
    uint32_t word4;
    uint32_t key[2];       // 8: the entity's name
    uint32_t faceCount;    // 16
    uint32_t vertexCount;  // 20
    int16_t colour;        // 24: 1 to 255
    uint16_t spare26;
    uint32_t layerIndex;  // 28: index of a named record, from 0
} TvReRecord;

// The matrix of an insert opening: from its block to the world, rows,
// the translation in the fourth column.
typedef struct TvReMatrix {
    uint8_t kind;
    uint8_t spare1;
    uint16_t word2;
    uint32_t spare4;
    double m[16];  // 8
} TvReMatrix;

// A face header: the face file's 20 bytes.
typedef struct TvReFace {
    uint8_t letter;  // 0: 'P'
    uint8_t spare1;
    uint16_t flags;      // 2
    uint32_t key[2];     // 4: the entity's name
    int16_t layerIndex;  // 12
    uint16_t spare14;
    uint16_t colour;      // 16
    int16_t vertexCount;  // 18
} TvReFace;

#ifdef __cplusplus
static_assert(offsetof(TvReHeader, status) == 4 && offsetof(TvReHeader, recordCount) == 8 &&
              offsetof(TvReHeader, namedCount) == 16 && offsetof(TvReHeader, word24) == 24 &&
              offsetof(TvReHeader, name) == 32);
static_assert(offsetof(TvReNamed, length) == 2 && offsetof(TvReNamed, text) == 8);
static_assert(sizeof(TvReRecord) == 32 && offsetof(TvReRecord, key) == 8 && offsetof(TvReRecord, faceCount) == 16 &&
              offsetof(TvReRecord, vertexCount) == 20 && offsetof(TvReRecord, colour) == 24 &&
              offsetof(TvReRecord, layerIndex) == 28);
static_assert(offsetof(TvReMatrix, m) == 8);
static_assert(sizeof(TvReFace) == 20 && offsetof(TvReFace, key) == 4 && offsetof(TvReFace, layerIndex) == 12 &&
              offsetof(TvReFace, colour) == 16 && offsetof(TvReFace, vertexCount) == 18);

// The callout a renderer derives from. The faceter calls the operations
// in this order: the header first (also for an empty selection), the
// named records, then for each entity the inserts that open around it
// (calloutView with 'U' and the matrix), its record (calloutEntityBegin),
// its vertex table (three doubles a vertex), its normal table (null when
// the record has none) and all its faces in one calloutPolygons (the
// headers, and for each face an array of vertexCount indices into the
// vertex table), and calloutView with 'O' as each insert closes (the
// matrix of its opening again). The tables live for that call only. An
// exception that leaves an operation fails the faceting.
class TvReCallout {
public:
    virtual void calloutHeader(const TvReHeader* header) = 0;
    virtual void calloutNamedRecord(const TvReNamed* record) = 0;
    virtual void calloutView(const TvReRecord* view, const TvReMatrix* matrix) = 0;
    virtual void calloutEntityBegin(const TvReRecord* entity) = 0;
    virtual void calloutSetWordA(const double* vertices) = 0;
    virtual void calloutSetWordB(const double* normals) = 0;
    virtual void calloutPolygons(const TvReFace* faces, const int32_t* const* indexLists) = 0;
    // 1: write the face file as well.
    uint32_t keepFaceFile = 0;

protected:
    // The renderer deletes its own callout, by its own type.
    ~TvReCallout() = default;
};
#else
typedef struct TvReCallout TvReCallout;
#endif

TV_BEGIN_C

// Registers the callout for the next faceting run; the host forgets it
// when that run ends (the renderer deletes it then). A null callout
// forgets the one registered. TV_NORMAL, or 0 when refused.
TV_EXPORT int tvreRegisterCallout(TvReCallout* callout);

TV_END_C
