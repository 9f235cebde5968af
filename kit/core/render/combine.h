// The colour-combine functions that a renderer may be given for its front
// and back combine (see setCombineFunctions).
#pragma once

#include <cstdint>

// Colour combining: four-float colours (RGBA) for combineOver, seven floats
// (RGBA then an RGB transmission filter) for the filter forms.
int32_t combineOver(const float* front, const float* back, float* out);
int32_t combineFilterA(const float* front, const float* back, float* out);
int32_t combineFilterB(const float* front, const float* back, float* out);
