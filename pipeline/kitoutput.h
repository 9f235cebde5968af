// The kit passes' output callbacks: the destination prepared at begin,
// each row's background laid before the kit composites over it, the
// finished row converted to the device's pixels, enlarged by the
// sub-sampling factor, cut to the crop and written to the output stage,
// with progress and the user's break; and the shadow-map pass's own two.
#pragma once

#include <cstdint>

struct FogRecord;
struct VlRenderView;

int32_t passOutputBegin(VlRenderView* view);
int32_t passOutputLine(VlRenderView* view, int32_t row, int32_t rows);
int32_t passOutputEnd(VlRenderView* view);
// A new shadow renderer numbers its maps from the first.
void shadowPassStart();
int32_t shadowPassBegin(VlRenderView* view);
int32_t shadowPassLine(VlRenderView* view, int32_t row, int32_t rows);
int32_t shadowPassEnd(VlRenderView* view);

// Fills width pixels with the background of picture row `row` (0 the
// bottom); 0 for a negative row.
int fillBackgroundRow(unsigned char* buffer, int width, int height, int enable, int row);

// One 4-byte pixel blended toward the fog colour by the far percentage;
// the fourth byte is copied.
void applyFogToPixel(unsigned char* destination, const unsigned char* source, const FogRecord& fog, int mode);
