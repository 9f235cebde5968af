// One entity's mesh turned into facets: the rules that the face-file
// decoder and the render callout share. The reader hands over the
// entity's record and vertex table, then each face's header and its
// vertex indices, once, or twice when the vertex normals are computed
// here (first to gather the face normals, then to deliver).
#pragma once

#include <cstdint>

#include "tv/tvcore.h"

struct MaterialRecord;

// What a reader knows of an entity record.
struct EntityHeader {
    tvdsName key;
    std::uint16_t flags;  // the record's flags (nested 4, normals 8)
    std::int16_t colour;
    std::uint32_t layerIndex;
    std::uint32_t vertexCount;
    std::uint32_t faceCount;
};

// What a reader knows of a face.
struct FaceHeader {
    std::uint16_t flags;
    tvdsName key;  // its own entity key (face flags & 4)
    std::int32_t layerIndex;
    std::uint16_t colour;
};

// How the faces go.
enum FacePass {
    passDeliver,   // as they are (with the carried normals, if any)
    passGather,    // smoothing, first pass: face normals only
    passSmoothed,  // smoothing, second pass: delivered with the computed normals
};

// The entity's material by the capture's rules: its own, by colour or by
// layer, with FINISH on; the global material otherwise. *kind receives
// the resolution's kind (3 for the global material).
MaterialRecord* captureMaterial(const tvdsName* key, int colour, const char* layer, int* kind);

// Starts an entity: material, run, plant test, the smoothing tables. The
// vertex and normal tables (three doubles a vertex; normals null when the
// record carries none) live until captureEntityEnd. The pass the faces
// take first: passGather when the normals are computed here.
FacePass captureEntityBegin(const EntityHeader& entity, const double* vertices, const double* normals);
// One face, with count indices into the vertex table (checked by the
// caller). faceIndex counts the entity's faces from 0. 0 to go on, or
// non-zero: the facet callback's error or a scratch that could not grow.
int captureFace(FacePass pass, std::uint32_t faceIndex, const FaceHeader& face, const std::int32_t* indices, int count);
// Frees the entity's smoothing tables.
void captureEntityEnd();
// True while the entity is one that is not delivered (a landscape plant).
bool captureEntitySkipped();

// True when every index names one of the entity's vertices.
bool faceIndicesValid(const std::int32_t* indices, int count, std::uint32_t vertexCount);

// The named records (layer names) in arrival order.
void namedRecordAppend(const char* text, std::size_t length);
// The n-th name; the last for an index beyond the list, null when empty.
const char* namedRecordByIndex(std::uint32_t n);
std::uint32_t namedRecordCount();
void namedRecordsFree();
