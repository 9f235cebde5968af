// The kit's table format for every picture the image engine reads, and
// for the pseudo-file "GRADIENT.GRD": the current background gradient as a
// 512 x 512 texture. Added to a kit context for one render pass or one
// preview, and taken away again when it ends.
#pragma once

#include "drawingdata/environment.h"

struct Table;
struct VlContext;

// The texture side of the gradient pseudo-file, and its name.
inline constexpr int kitGradientSide = 512;
inline constexpr char kitGradientName[] = "GRADIENT.GRD";

// Adds the format to the context's registry: 1 when added, else 0.
int registerIeImageReader(VlContext* ctx);
// The registry back to its built-in formats.
void restoreKitImageFormats(VlContext* ctx);

// The format's recogniser and registrar (the search path is not read).
int32_t ieFormatProbe(const char* searchPath, const char* name);
int32_t ieFormatRegister(Table* table);

// The kit gradient as width x height RGBA texels from the top; 1.
int kitGradientImage(unsigned char* texels, int width, int height, const BackgroundRecord* record);
