// An entity's mapping record: how a material's maps are laid onto the
// entity, kept on it as extended data of application LMV_ENTITY_MATERIAL.
// One or more projectors (a 3x4 matrix placing a planar, cylindrical,
// spherical or solid projection, a map kind and a bitmap placement) and
// the option block that materials carry too. The first projector's origin
// and axes are stored a second time as four world positions, which the
// host moves, turns, scales and mirrors with the entity; the reader
// rebuilds the matrix from them, so a mapping follows its entity.
#pragma once

#include <cstdint>

#include "drawingdata/material.h"
#include "tv/tvcore.h"

inline constexpr const char* mappingApp = "LMV_ENTITY_MATERIAL";

enum MapKind {
    mapKindPlanar = 1,
    mapKindCylindrical = 2,
    mapKindSpherical = 3,
    mapKindSolid = 6,
};

// The pair of a map channel: which projector (its value) serves the
// channel (4 diffuse, 12 opacity, 24 bump).
struct MappingPair {
    MappingPair* next;
    std::int32_t value;
    std::int16_t value2;
};

struct ProjectorProcedural {
    char* className;
    ProcExtEntry* extensions;
};

struct Projector {
    Projector* next;
    std::int32_t value;
    // Row-major; columns 1 to 3 the axes, column 4 the origin: a point p of
    // the projection's space lies at M (p, 1).
    float matrix[12];
    std::int32_t mapKind;
    ProjectorProcedural* procedural;
    std::int32_t word;
    AxisPlacement u;
    AxisPlacement v;
    float rotation;
    std::int32_t flags;
};

struct MappingRecord {
    char* name;
    // The material to attach with the mapping (an import sets it); neither
    // stored nor read.
    char* materialName;
    OptionBlock options;
    MappingPair* pairs;
    Projector* projectors;
    std::int32_t ownerTransformTaken;
    std::int32_t spare;
    // The transform of the containing insert that supplied the record.
    double ownerTransform[4][4];
};

// The (-3) marker, (1001 "LMV_ENTITY_MATERIAL") and the record; null for a
// null record.
tvResbuf* xdataWriteMapping(const MappingRecord* record);
// 5100, or -5001 for a null list, a list without the application's data,
// or an item that is not where the form has it.
int mappingRead(const tvResbuf* list, MappingRecord* record);
// The entity's own record as stored (its projectors keep their stored
// matrices); null for flag 0, no data, or a read error.
MappingRecord* entityMappingReadXdata(const tvdsName* entity, int flag);
// The record that applies to the entity when it is rendered: its own (with
// a nonzero flag), else the first containing insert's that holds one; the
// transform of the insert above the holder comes along.
MappingRecord* entityMappingRead(const tvdsName* entity, int flag);

Projector* projectorNew();
void projectorFree(Projector* projector);
