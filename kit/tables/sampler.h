// Samplers: how a memory table is read at texture coordinates. u runs along
// a row from column 0, v upward (v = 1 is row 0); coordinates outside the
// unit square wrap, mirror, clamp or give a zero sample by the table's
// flags. Point, bilinear and mip-mapped look-ups, the 1D tables and the cube
// environment faces; scalar samplers answer one sample, vector samplers a
// block of up to 32.
#pragma once

#include <cstdint>

#include "kit/tables/table.h"

constexpr int32_t kSampleMaxBlock = 32;

// Sample modes.
enum : int32_t {
    kSampleAuto = -1,
    kSampleCaller = 0,
    kSamplePoint = 1,
    kSampleBilinear = 2,
    kSampleMipMap = 3,
};

int32_t setSample(Table* table, int32_t mode, int32_t unused, TableSampler callerSampler);
// Samples n points of a table in a sample mode, through its vector sampler
// on a repeating table that has one, writing `stride` floats a sample; the
// table's sample mode and its flags are then put back to the saved ones,
// also when a sample fails. `footprints` may be null.
int32_t sampleTableBlock(Table* table, int32_t mode, const float* uv, const float* footprints, float* out,
                         int32_t stride, int32_t n, int32_t savedMode, uint32_t savedFlags);

float fltlog2(float x);
float mipLevelOf(const MipDirectory* dir, float footprint);
// Per sample the two levels to mix and the fraction of the upper one.
void mipLevelChoose(const MipDirectory* dir, const float* footprints, int32_t (*levels)[2], float* fractions,
                    int32_t n);

// Scalar samplers (table, uv, footprint or null, out).
int32_t smplRGBA8Pt(Table* t, const float* uv, const float* footprint, void* out);
int32_t smplRGB8Pt(Table* t, const float* uv, const float* footprint, void* out);
int32_t smplBumpPt(Table* t, const float* uv, const float* footprint, void* out);
int32_t s2DRGBA8Tbl(Table* t, const float* uv, const float* footprint, void* out);
int32_t s2DRGB8Tbl(Table* t, const float* uv, const float* footprint, void* out);
int32_t s2DBumpTbl(Table* t, const float* uv, const float* footprint, void* out);
int32_t smplRGBA8MM(Table* t, const float* uv, const float* footprint, void* out);
int32_t smplRGB8MM(Table* t, const float* uv, const float* footprint, void* out);
int32_t smplBumpMM(Table* t, const float* uv, const float* footprint, void* out);
int32_t s1DRGBA8Tbl(Table* t, const float* uv, const float* footprint, void* out);
int32_t s1DRGB8Tbl(Table* t, const float* uv, const float* footprint, void* out);
int32_t s1DByteTbl(Table* t, const float* uv, const float* footprint, void* out);
int32_t smplDepth(Table* t, const float* uv, const float* footprint, void* out);
// The scalar sampler slot of the cube tables: face 0.
int32_t s2DCubeEnvSlot(Table* t, const float* uv, const float* footprint, void* out);
int32_t s2DRGB8CbEnvSlot(Table* t, const float* uv, const float* footprint, void* out);

// Cube environments: six square faces side by side; face 0 to 5.
int32_t s2DCubeEnv(Table* t, const float* uv, const int32_t* face, float* out);
int32_t s2DRGB8CbEnv(Table* t, const float* uv, const int32_t* face, float* out);

// Vector samplers: 0, or 1 when the table does not repeat (nothing written).
int32_t vsmplRGBA8MM(Table* t, const float* uv, const float* footprints, float* out, int32_t n);
int32_t vsmplBumpMM(Table* t, const float* uv, const float* footprints, float* out, int32_t n);
int32_t vs1DByteTbl(Table* t, const float* u, const float* footprints, float* out, int32_t n);
