// The layout of a prepared vertex: which per-sample variables a surface
// procedure's mask asks for, which of them the input vertex can supply, where
// each one sits, and the conversion of an input vertex into a prepared one.
#pragma once

#include <cstdint>

#include "kit/core/system/status.h"
#include "kit/procs/proc.h"

struct ProcInstance;

// Input vertex format flags: what follows the position, in this order.
enum : uint16_t {
    kVtxNormal = 1,   // 3 floats
    kVtxTexture = 2,  // 2 floats
    kVtxSolid = 4,    // 3 floats
    kVtxBump = 8,     // 6 floats
    kVtxColour = 32,  // 4 floats, RGBA
};

// The floats of an input vertex that its format announces, position included.
inline int32_t inputVertexFloats(uint16_t format)
{
    return 3 + ((format & kVtxNormal) ? 3 : 0) + ((format & kVtxTexture) ? 2 : 0) + ((format & kVtxSolid) ? 3 : 0) +
           ((format & kVtxBump) ? 6 : 0) + ((format & kVtxColour) ? 4 : 0);
}
// 0 when an input vertex of that many floats holds everything its format
// announces, else 97.
inline int32_t checkVertexFormat(uint16_t format, int32_t inputFloats)
{
    return inputFloats < inputVertexFloats(format) ? kVlBadPolygon : 0;
}

// The input's values past what its format announces (none when it holds
// fewer).
inline int32_t vertexExtraFloats(uint16_t format, int32_t inputFloats)
{
    int32_t extra = inputFloats - inputVertexFloats(format);
    return extra < 1 ? 0 : extra;
}
// Clears from the mask what the input cannot supply and answers the floats of
// a prepared vertex. Every triangle of a render asks this: the layout's
// sizes without a loop (vertex.cpp checks that the sum names every variable).
inline int32_t getVarMask(uint16_t format, int32_t inputFloats, uint32_t* mask)
{
    uint32_t m = *mask;
    if (!(format & kVtxTexture))
        m &= ~kMaskTexture;
    if (!(format & kVtxSolid))
        m &= ~kMaskSolid;
    // A bump basis can be made from texture coordinates later.
    if (!(format & (kVtxBump | kVtxTexture)))
        m &= ~kMaskBumpBasis;
    if (!(format & kVtxColour))
        m &= ~kMaskVertexColors;
    *mask = m;
    const int32_t floats = 3 + ((m & kMaskNormals) ? 3 : 0) + ((m & kMaskReflections) ? 3 : 0) +
                           ((m & kMaskFacing) ? 1 : 0) + ((m & kMaskTexture) ? 2 : 0) + ((m & kMaskSolid) ? 3 : 0) +
                           ((m & kMaskBumpBasis) ? 6 : 0) + ((m & kMaskVertexColors) ? 4 : 0);
    return floats + vertexExtraFloats(format, inputFloats);
}
// The offset in floats of a variable inside a prepared vertex of the mask;
// any bit that is no vertex variable gives the offset of the extra values.
int32_t getVarOffset(uint32_t mask, uint32_t variable);
// The block of texture and solid values inside a prepared vertex of the
// mask: u, v and the solid coordinates together (5 floats), or either alone;
// length 0 when the mask has neither. These are the values a perspective
// divide pre-divides by depth.
struct VlTexRun {
    int32_t start, length;
};
VlTexRun textureRun(uint32_t mask);

// Converts one camera-space input vertex; the mask must already be reduced
// by getVarMask, and the vertex must hold what its format announces.
void preshadeVertex(const float* in, float* out, uint32_t mask, int32_t inputFloats, uint16_t format,
                    uint16_t cameraKind);
// The values of a prepared vertex after its position and what its normal
// gives (normal, reflection, cosine): in points past the input vertex's
// position and normal, out past those prepared values. preshadeVertex ends
// with it; a layout that reads no normal needs only this after the position.
void preshadeValues(const float* in, float* out, uint32_t mask, int32_t inputFloats, uint16_t format);
// 124 when the instance's output type differs from the expected one, 3 when
// the mask leaves the allowed mask, else 0.
int32_t vfyShadeTree(const ProcInstance* instance, uint32_t mask, uint32_t allowed, uint16_t expectedType);
