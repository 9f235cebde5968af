// The parameter blocks of the built-in procedural textures. A block is
// held and stored as raw bytes (little-endian doubles and 32-bit integers
// at fixed offsets) in an extension entry of the kind's name in the main
// slot of the diffuse channel's first map. The blocks come from drawings,
// so a block shorter than its layout reads as its bytes and then the
// defaults, and one longer keeps its further bytes.
#pragma once

#include <cstdint>

#include "drawingdata/material.h"

enum ProceduralKind {
    procStandard = 0,
    procGranite = 1,
    procMarble = 2,
    procWood = 3,
};

inline constexpr int graniteBlockSize = 200;
inline constexpr int marbleBlockSize = 112;
inline constexpr int woodBlockSize = 152;

struct GraniteParams {
    double colours[4][4];
    double amounts[4];
    double sharpness;
    double scale[3];
    std::int32_t seed;
};

struct MarbleParams {
    double stone[4];
    double vein[4];
    std::int32_t turbulence;
    double sharpness;
    double scale[3];
    std::int32_t seed;
};

struct WoodParams {
    double light[4];
    double dark[4];
    double ratio;
    double density;
    double widthVariation;
    double shapeVariation;
    double centre[3];
    double scale[3];
    std::int32_t grain;
    std::int32_t seed;
};

// The kind's name ("GRANITE", ...) and layout size; null and 0 for others.
const char* procKindName(int kind);
int procBlockSize(int kind);
// The kind's default block, procBlockSize(kind) bytes.
const unsigned char* procDefaultBlock(int kind);

GraniteParams graniteDefaults();
MarbleParams marbleDefaults();
WoodParams woodDefaults();

// Layouts in bytes: encode writes the layout's bytes (padding zero);
// decode reads a block of any size, the defaults standing in for bytes it
// lacks.
void graniteEncode(const GraniteParams& p, unsigned char* out);
void marbleEncode(const MarbleParams& p, unsigned char* out);
void woodEncode(const WoodParams& p, unsigned char* out);
GraniteParams graniteDecode(const unsigned char* block, int size);
MarbleParams marbleDecode(const unsigned char* block, int size);
WoodParams woodDecode(const unsigned char* block, int size);

// The record's block of the kind, made with the defaults when missing
// (the record then becomes of that kind); null only for a null record.
ProcExtEntry* materialProcBlock(MaterialRecord* record, int kind);
// The parameters of the kind; false for a null record.
bool materialGraniteParams(MaterialRecord* record, GraniteParams* out);
bool materialMarbleParams(MaterialRecord* record, MarbleParams* out);
bool materialWoodParams(MaterialRecord* record, WoodParams* out);
// Writes the parameters into the record's block of the kind (made when
// missing, grown to the layout when shorter).
void materialSetGraniteParams(MaterialRecord* record, const GraniteParams& p);
void materialSetMarbleParams(MaterialRecord* record, const MarbleParams& p);
void materialSetWoodParams(MaterialRecord* record, const WoodParams& p);
