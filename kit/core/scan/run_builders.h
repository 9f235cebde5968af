// The run builders of anti-aliasing modes 1 to 5: the last stage before the
// output row. Coloured runs [x0, x1) that cover a sample row arrive in
// increasing x; horizontally a run covers whole pixels (mode 1) or is
// weighted by its coverage of each pixel to 1/16 pixel (modes 2 to 5);
// vertically an output row is one sample row (modes 1, 2) or a tent-weighted
// sum of 3, 4 or 7 sample rows held run-length compressed (modes 3, 4, 5).
#pragma once

#include <cstdint>

#include "kit/core/scan/output_desc.h"

struct VlBlockEntry;
struct VlSkeleton;

// The state a run builder keeps between driver calls.
struct VlRunState {
    float pending[4];    // coverage-weighted colour of the partial pixel being built
    int32_t currentRow;  // sample row of the last driver call (-1 after init)
    int32_t column;      // output column of the next pixel
    int32_t pieceCount;
    float coverage[17];  // coverage[i] = i / 16
    float emit[4];
    int32_t verticalRow;  // sample row of the vertical stage's last call (-1 after init)
    int32_t verticalColumn[2];
    int32_t boundary;                     // mode 4: the current sample row is a shared row
    int16_t firstRows, lastRows, toggle;  // mode 5
    int32_t topRow;                       // T - 1: the first sample row a render visits
};

// The builder of a mode (1..5): init, driver and end.
struct VlRunBuilder {
    VlRunInit init;
    VlRunDriver driver;
    VlRunEnd end;
};
// The builder of modes 1..5; null for any other mode.
const VlRunBuilder* runBuilderOf(int32_t aaMode);

// Init of every mode: zeroes the state, marks the rows unvisited and fills
// the coverage table; answers 0.
int32_t runStateInit(VlRunState* rs);

void bldRunNHNV(VlOutputDesc* od, VlSkeleton* sk, const float* colour, int32_t row, int32_t x0, int32_t x1);
// Mode 1 over count block entries, the first starting at x: bldRunNHNV on
// each in turn.
void bldRunsNHNV(VlOutputDesc* od, VlSkeleton* sk, const VlBlockEntry* entries, int32_t count, int32_t row, int32_t x);
void bldRunAHNV(VlOutputDesc* od, VlSkeleton* sk, const float* colour, int32_t row, int32_t x0, int32_t x1);
void bldRunAHSV(VlOutputDesc* od, VlSkeleton* sk, const float* colour, int32_t row, int32_t x0, int32_t x1);
void bldRun3(VlOutputDesc* od, VlSkeleton* sk, const float* colour, int32_t row, int32_t x0, int32_t x1);
void bldRun4(VlOutputDesc* od, VlSkeleton* sk, const float* colour, int32_t row, int32_t x0, int32_t x1);

// Allocates the vertical buffers of the mode (none for modes 1, 2, 6..8) for
// width columns; 0 or 4 (nothing left allocated).
int32_t allocRowBuffers(VlRowBuffers* rows, int32_t aaMode, int32_t width);
void freeRowBuffers(VlRowBuffers* rows);
