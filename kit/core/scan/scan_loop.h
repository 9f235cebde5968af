// The scan loop, which renders one frame from the top sample row to the
// bottom, and the row runs through which shaded pieces reach the run builder
// of the mode.
#pragma once

#include <cstdint>

struct VlBlockEntry;
struct VlOutputDesc;
struct VlRenderer;
struct VlSkeleton;

// The scan loop: one frame from the top sample row to the bottom.
int32_t aascan(VlRenderer* renderer);

// ---- Row runs ------------------------------------------------------------------

// The background is a zero pseudo-span (no surface): colour (0, 0, 0, 0).
int32_t beginRowRuns(VlSkeleton* sk);
// Hands count entries, the first starting at xStart (16.16) and each covering
// its width, to the run-builder driver; gaps before xStart become background,
// and with a sub-region whatever lies outside its columns does too.
void emitRowRuns(VlSkeleton* sk, VlOutputDesc* od, int32_t count, int32_t xStart, const VlBlockEntry* entries);
// Background from the emitted-up-to x to the end of the row.
void finishRowRuns(VlSkeleton* sk, VlOutputDesc* od);
int32_t endRowRuns(VlSkeleton* sk);
