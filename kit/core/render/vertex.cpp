// Prepared vertex layout: position, normal, reflection vector, cosine,
// texture coordinates, solid coordinates, bump basis, colour, then the
// input's extra values.
#include "kit/core/render/vertex.h"

#include <cmath>
#include <cstring>

#include "kit/core/render/camera.h"
#include "kit/core/system/matrix.h"
#include "kit/core/system/status.h"
#include "kit/procs/proc.h"

namespace {

// Pairs a mask bit with the floats its variable takes when that bit is set; the order of kLayout's
// entries gives the order in the vertex.
struct VarSize {
    uint32_t bit;
    int32_t floats;
};

// The prepared layout after the position, in order.
constexpr VarSize kLayout[] = {
    {kMaskNormals, 3},
    {kMaskReflections, 3},
    {kMaskFacing, 1},
    {kMaskTexture, 2},
    {kMaskSolid, 3},
    {kMaskBumpBasis, 6},
    {kMaskVertexColors, 4},
};
// The assertion counts entries and does not compare widths, so a changed width here has to be
// changed in getVarMask's sum as well.
static_assert(sizeof kLayout / sizeof kLayout[0] == 7, "getVarMask's sum names every variable");


}  // namespace

// Starts past the position and adds the width of each masked variable that precedes the wanted
// one. With normals, texture and solid in the mask, the solid offset is 3 + 3 + 2 = 8.
int32_t getVarOffset(uint32_t mask, uint32_t variable)
{
    int32_t offset = 3;
    for (const VarSize& v : kLayout) {
        if (v.bit == variable)
            return offset;
        if (mask & v.bit)
            offset += v.floats;
    }
    return offset;
}

VlTexRun textureRun(uint32_t mask)
{
    // Solid directly follows texture in kLayout, which is what lets both be one run of 2 + 3
    // floats.
    if (mask & kMaskTexture)
        return {getVarOffset(mask, kMaskTexture), (mask & kMaskSolid) ? 5 : 2};
    if (mask & kMaskSolid)
        return {getVarOffset(mask, kMaskSolid), 3};
    return {0, 0};
}

void preshadeVertex(const float* in, float* out, uint32_t mask, int32_t inputFloats, uint16_t format,
                    uint16_t cameraKind)
{
    const float* p = in;
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
    out += 3;
    in += 3;
    // Without an input normal this stays zero, so the cosine is 0 and the reflection takes the
    // branch that needs no normal.
    float n[3] = {0.0f, 0.0f, 0.0f};
    if (format & kVtxNormal) {
        n[0] = in[0], n[1] = in[1], n[2] = in[2];
        in += 3;
    }
    if (mask & kMaskNormals) {
        out[0] = n[0], out[1] = n[1], out[2] = n[2];
        out += 3;
    }
    if (mask & (kMaskReflections | kMaskFacing)) {
        float v[3];
        // v points from the vertex to the eye: the origin for a perspective camera, a fixed
        // direction along -z otherwise.
        if (cameraKind == kCameraPerspective) {
            for (int i = 0; i < 3; ++i)
                v[i] = std::fabs(p[i]) < 1e-15f ? 0.0f : -p[i];
            normalizeVec3(v, v);
        } else {
            v[0] = 0.0f, v[1] = 0.0f, v[2] = -1.0f;
        }
        float d = dotVec3(v, n);
        if (mask & kMaskReflections) {
            // A surface facing the eye mirrors v about n; otherwise the direction simply continues
            // away from the eye.
            if (d > 0.0f) {
                for (int i = 0; i < 3; ++i)
                    out[i] = 2.0f * d * n[i] - v[i];
            } else {
                for (int i = 0; i < 3; ++i)
                    out[i] = -v[i];
            }
            out += 3;
        }
        if (mask & kMaskFacing)
            *out++ = d;
    }
    preshadeValues(in, out, mask, inputFloats, format);
}

// Input advances by format and output by mask, so an unwanted value is still stepped over.
void preshadeValues(const float* in, float* out, uint32_t mask, int32_t inputFloats, uint16_t format)
{
    if (format & kVtxTexture) {
        if (mask & kMaskTexture) {
            out[0] = in[0], out[1] = in[1];
            out += 2;
        }
        in += 2;
    }
    if (format & kVtxSolid) {
        if (mask & kMaskSolid) {
            out[0] = in[0], out[1] = in[1], out[2] = in[2];
            out += 3;
        }
        in += 3;
    }
    // getVarMask keeps this bit for a vertex with texture coordinates but no basis, so the six
    // floats are reserved as zeros.
    if (mask & kMaskBumpBasis) {
        if (format & kVtxBump)
            std::memcpy(out, in, 6 * sizeof(float));
        else
            std::memset(out, 0, 6 * sizeof(float));
        out += 6;
    }
    if (format & kVtxBump)
        in += 6;
    if (format & kVtxColour) {
        if (mask & kMaskVertexColors) {
            std::memcpy(out, in, 4 * sizeof(float));
            out += 4;
        }
        in += 4;
    }
    int32_t extra = vertexExtraFloats(format, inputFloats);
    if (extra > 0)
        std::memcpy(out, in, static_cast<size_t>(extra) * sizeof(float));
}

int32_t vfyShadeTree(const ProcInstance* instance, uint32_t mask, uint32_t allowed, uint16_t expectedType)
{
    // The type is tested first, so a mismatch is reported even if the mask is also outside.
    if (instance->outputType != expectedType)
        return kVlTypeMismatch;
    if (mask & ~allowed)
        return kVlMaskOutside;
    return 0;
}
