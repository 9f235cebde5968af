// The mesh-file material: one KLT material chunk as the mesh exchange and
// the material libraries read it, with the parts it owns (map slots, raw
// blocks, the 0xA310 record and the procedural records), and the release
// and lookup of material lists.
#pragma once

#include <cstdint>

inline constexpr int kltNameSize = 17;  // 16 characters and a terminator
inline constexpr int kltFlagCount = 11;
inline constexpr int kltMapSlotsEach = 8;
inline constexpr int kltRawBlockCount = 15;
inline constexpr int kltExtensionCount = 8;

// A colour of the file: floats or bytes in the primary and secondary slots.
struct KltMatColour {
    std::uint8_t primary[12];
    std::uint8_t secondary[12];
    std::uint16_t primaryKind;    // 0x0010 floats, 0x0011 bytes, 0 none
    std::uint16_t secondaryKind;  // 0x0012 bytes, 0x0013 floats, 0 none
};

struct KltMapParams {
    std::uint32_t present;
    std::uint16_t flags;
    float value[6];
    KltMatColour colour[5];
};

struct KltMapSlot {
    std::uint16_t strength;  // percent
    char fileName[14];
    KltMapParams params;
};

// A block kept and written back byte for byte.
struct KltRawBlock {
    std::int16_t length;
    std::uint8_t* bytes;
};

struct KltRecordA310 {
    std::uint8_t a, b;
    std::uint16_t c;
    std::uint32_t d, e;
};

// The procedural parameter records; in memory every value is a double.
struct KltGraniteParams {
    double matrix[16];
    double values[4];
    double scale;
    double colour[3];
    std::int32_t count;
};
struct KltMarbleParams {
    double first[4];
    double second[4];
    std::int32_t counts[2];
    double scale;
    double colour[3];
    std::int32_t count;
};
struct KltWoodParams {
    double first[4];
    double second[4];
    double singles[4];
    double colourA[3];
    double colourB[3];
    std::int32_t counts[2];
};
struct KltProcedural {
    KltGraniteParams* granite;
    KltMarbleParams* marble;
    KltWoodParams* wood;
};

struct KltMaterial {
    KltMaterial* next;
    char name[kltNameSize];
    KltMatColour ambient;
    KltMatColour diffuse;
    KltMatColour specular;
    std::uint32_t flags[kltFlagCount];
    std::uint16_t shininess;
    std::uint16_t shininessStrength;
    std::uint16_t transparency;
    std::uint16_t transparencyFalloff;
    std::uint16_t reflectionBlur;
    std::uint16_t shading;
    std::uint16_t selfIllumination;
    std::int16_t valueA252;
    std::uint8_t valueA087[4];
    KltMapSlot* mapsWithStrength[kltMapSlotsEach];
    KltMapSlot* mapsWithoutStrength[kltMapSlotsEach];
    KltRecordA310* recordA310;
    KltRawBlock* rawBlocks[kltRawBlockCount];
    std::uint16_t value80FF;
    std::uint32_t value80FB;
    std::uint32_t value80FA;
    KltProcedural* procedural;
    float extension[kltExtensionCount];
    std::uint16_t value80EFWord;
    float value80EF[3];
};

// Frees every part the material owns and the material.
void kltMaterialFree(KltMaterial* material);
// Frees each material of the list in order; the head ends null.
void kltMaterialListFree(KltMaterial** head);
// The first material whose name equals the name on 17 characters; null
// when none.
KltMaterial* kltMaterialFind(const char* name, KltMaterial* list);

double dot3(const double a[3], const double b[3]);
