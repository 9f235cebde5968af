// The face file that the host's faceter writes: opened and checked, its
// named records read, its records walked into an index of meshes (for
// the material resolution inside blocks and the mesh exchange) or
// decoded into facets; and the render cache that keeps it between
// renders while nothing that changes the faceting has changed.
//
// Every count, length and index in the file is checked against the file
// itself: a damaged or foreign file is reported and refused, never read
// past its end or its entities.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "tv/tvcore.h"

inline constexpr std::size_t faceHeaderBytes = 32;
inline constexpr std::size_t faceNameBytes = 32;
inline constexpr std::size_t faceRecordBytes = 32;
inline constexpr std::size_t faceMatrixBytes = 131;
inline constexpr std::size_t faceFaceBytes = 20;
inline constexpr std::size_t faceItemBytes = 8;

// Record letters and flags.
enum FaceRecordLetter : std::uint8_t {
    letterEntity = 'E',
    letterInsertOpen = 'U',
    letterInsertClose = 'O',
    letterVertices = 'V',
    letterFace = 'P',
    letterItem = 'X',
};
enum FaceRecordFlag : std::uint16_t {
    recordHasMatrix = 2,
    recordIsNested = 4,
    recordHasNormals = 8,
    recordIsContinued = 16,
};

inline tvdsName keyName(std::uint32_t k0, std::uint32_t k1)
{
    return tvdsName{{static_cast<std::int32_t>(k0), static_cast<std::int32_t>(k1)}};
}

// An open face file: a buffered little-endian reader that knows its size.
struct FaceFile {
    std::FILE* file;
    std::uint64_t size;
    std::uint64_t position;
    std::string path;
};

// Reads n bytes; false on a short read (the position is then the end).
bool faceRead(FaceFile* f, void* out, std::size_t n);
bool faceSeek(FaceFile* f, std::uint64_t position);
inline std::uint64_t faceRemaining(const FaceFile* f) { return f->size - f->position; }
void faceFileClose(FaceFile** f);

// A record header as read.
struct FaceRecordHeader {
    std::uint8_t letter;
    std::uint16_t flags;
    std::uint32_t key[2];
    std::uint32_t faceCount;
    std::uint32_t vertexCount;
    std::int16_t colour;
    std::uint32_t layerIndex;
};
void decodeRecordHeader(const unsigned char* b, FaceRecordHeader* r);
// The matrix of a 'U' sub-record: 16 doubles from its fourth byte.
void decodeMatrix(const unsigned char* b, double m[4][4]);
// The smallest body that an entity record's counts need; the caller
// compares it with what is left of the file.
std::uint64_t entityBodyMinimum(const FaceRecordHeader& r);

// One mesh of the index (an 'E' or 'U' record).
struct FaceFileFace {
    std::int32_t vertexCount;
    std::int32_t* indices;
};
struct FaceFileMesh {
    std::uint32_t key0, key1;
    std::uint32_t vertexCount, faceCount;
    std::uint16_t flags;
    std::int16_t colour;
    std::uint32_t layerIndex;
    std::uint16_t nested;
    double* vertices;  // three doubles a vertex, or null when not read
    double* normals;
    FaceFileFace* faces;
    std::uint64_t offset;  // of the record header
    FaceFileMesh* next;    // the record before it in the file
    FaceFileMesh* parent;  // the innermost open insert
    double matrix[4][4];   // an insert's own transform ('U'); identity otherwise
};

// A key chain: the enclosing inserts, innermost first.
struct FaceKeyChain {
    std::uint32_t key0, key1;
    const FaceKeyChain* next;
};

enum FaceFileMode {
    faceIndexMode = 0,
    faceCacheMode = 1,
};

// Opens the file, reads the header, its name block and the named records
// (appended to the named-record list); in index mode walks every record
// into the index. 5100 with the open file (and in cache mode *offset the
// first record's), or -5001 after its message of set 70 with nothing
// open. *name is freed (with the host's free) when the file cannot be
// opened.
int openFaceFile(int mode, FaceFile** file, char** name, std::uint64_t* offset);
// The header's record count and status of the file last opened.
std::uint32_t faceFileRecordCount();

FaceFileMesh* readFaceFileMesh(std::uint32_t key0, std::uint32_t key1, const FaceKeyChain* chain, int depth,
                               bool readData, bool withNormals, int occurrence);
void freeMesh(FaceFileMesh* mesh);
void freeFaceIndex();
// The newest index node (following next walks the file backwards).
const FaceFileMesh* faceIndexHead();

// The render cache.
struct RenderCache {
    bool valid;
    char* name;  // module memory
    FaceFile* file;
    std::uint64_t offset;
    int smooth;
    double facetRes;
    std::int16_t splineSegs;
};
RenderCache& renderCache();
void cacheDiscard();
void cacheRecordFacetSettings();
bool cacheFacetSettingsChanged();

// Facets the selection through the render callout (useCallout) or into a
// face file. Host status; *file and *name as the steps leave them.
int entityToFaces(const tvdsName* set, bool useCallout, FaceFile** file, char** name, int facetingFlags);
