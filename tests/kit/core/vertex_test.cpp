// Prepared vertex layout.
#include <gtest/gtest.h>

#include <vector>

#include "kit/core/render/camera.h"
#include "kit/core/render/vertex.h"
#include "kit/core/system/status.h"
#include "kit/procs/proc.h"

namespace {

constexpr uint32_t N = kMaskNormals, R = kMaskReflections, C = kMaskFacing, UV = kMaskTexture, S = kMaskSolid,
                   B = kMaskBumpBasis, COL = kMaskVertexColors;

TEST(KitVertex, MaskReductionAndFloatsPerVertex)
{
    struct Case {
        uint16_t format;
        int32_t inputFloats;
        uint32_t mask;
        uint32_t reduced;
        int32_t floats;
    };
    const Case cases[] = {
        {kVtxNormal, 6, N | R | C, N | R | C, 10},
        {0, 3, UV, 0, 3},           // no texture coordinates to give
        {kVtxTexture, 5, B, B, 9},  // a basis is made from the coordinates later
        {kVtxTexture, 5, UV | B, UV | B, 11},
        {0, 3, B, 0, 3},
        {kVtxBump, 9, B, B, 9},
        {kVtxColour, 7, COL, COL, 7},
        {0, 3, COL | S, 0, 3},
        {kVtxSolid, 6, S, S, 6},
        {kVtxNormal, 8, N, N, 8},                 // two extra values carried along
        {kVtxNormal | kVtxTexture, 10, 0, 0, 5},  // extras are counted after every announced input
        {kVtxNormal, 4, N, N, 6},                 // too few floats: no extras
        {kVtxNormal, 6, N | kMaskPositions | kMaskVaries, N | kMaskPositions | kMaskVaries, 6},
    };
    for (const Case& c : cases) {
        uint32_t mask = c.mask;
        EXPECT_EQ(getVarMask(c.format, c.inputFloats, &mask), c.floats) << c.format << "/" << c.mask;
        EXPECT_EQ(mask, c.reduced) << c.format << "/" << c.mask;
    }
}

TEST(KitVertex, OffsetsFollowTheLayoutOrder)
{
    EXPECT_EQ(getVarOffset(N | R | C, C), 9);
    EXPECT_EQ(getVarOffset(N | R | C, R), 6);
    EXPECT_EQ(getVarOffset(N | R | C, N), 3);
    const uint32_t all = N | R | C | UV | S | B | COL;
    EXPECT_EQ(getVarOffset(all, UV), 10);
    EXPECT_EQ(getVarOffset(all, S), 12);
    EXPECT_EQ(getVarOffset(all, B), 15);
    EXPECT_EQ(getVarOffset(all, COL), 21);
    EXPECT_EQ(getVarOffset(all, kMaskPositions), 25);  // no vertex variable: where the extras start
    EXPECT_EQ(getVarOffset(UV | COL, COL), 5);
    EXPECT_EQ(getVarOffset(0, COL), 3);
}

TEST(KitVertex, InputFormatChecks)
{
    EXPECT_EQ(inputVertexFloats(0), 3);
    EXPECT_EQ(inputVertexFloats(kVtxNormal | kVtxTexture | kVtxSolid | kVtxBump | kVtxColour), 21);
    EXPECT_EQ(checkVertexFormat(kVtxNormal | kVtxTexture, 8), 0);
    EXPECT_EQ(checkVertexFormat(kVtxNormal | kVtxTexture, 7), kVlBadPolygon);
}

std::vector<float> preshade(const std::vector<float>& in, uint32_t mask, uint16_t format, uint16_t cameraKind)
{
    uint32_t m = mask;
    int32_t floats = getVarMask(format, static_cast<int32_t>(in.size()), &m);
    std::vector<float> out(static_cast<size_t>(floats) + 1, -99.0f);  // one guard float
    preshadeVertex(in.data(), out.data(), m, static_cast<int32_t>(in.size()), format, cameraKind);
    EXPECT_EQ(out.back(), -99.0f) << "wrote past the prepared vertex";
    out.pop_back();
    return out;
}

TEST(KitVertex, ReflectionAndCosine)
{
    // Orthographic: V = (0, 0, -1), so a normal facing +z gives d = -1 and R = -V.
    EXPECT_EQ(preshade({1, 2, 3, 0, 0, 1}, N | R | C, kVtxNormal, 1),
              (std::vector<float>{1, 2, 3, 0, 0, 1, 0, 0, 1, -1}));
    // Perspective: V = -P normalised; a normal facing the eye gives d = 1, R = 2dN - V.
    EXPECT_EQ(preshade({0, 0, 5, 0, 0, -1}, N | R | C, kVtxNormal, kCameraPerspective),
              (std::vector<float>{0, 0, 5, 0, 0, -1, 0, 0, -1, 1}));
    // An oblique one, against the formula.
    std::vector<float> out = preshade({3, 0, 4, 0, 0, -1}, R | C, kVtxNormal, kCameraPerspective);
    const float v[3] = {-0.6f, 0.0f, -0.8f};
    const float d = 0.8f;
    EXPECT_NEAR(out[3], 2 * d * 0 - v[0], 1e-6f);
    EXPECT_NEAR(out[5], 2 * d * -1 - v[2], 1e-6f);
    EXPECT_NEAR(out[6], d, 1e-6f);
    // A vertex at the eye has no view vector: R = 0 and d = 0.
    EXPECT_EQ(preshade({0, 0, 0, 0, 0, 1}, R | C, kVtxNormal, kCameraPerspective),
              (std::vector<float>{0, 0, 0, 0, 0, 0, 0}));
    // Without an input normal N is zero.
    EXPECT_EQ(preshade({0, 0, 5}, N | C, 0, kCameraPerspective), (std::vector<float>{0, 0, 5, 0, 0, 0, 0}));
}

TEST(KitVertex, InputsAreCopiedOrSkippedByTheMask)
{
    const std::vector<float> in = {1,
                                   2,
                                   3,  // position
                                   0,
                                   1,
                                   0,  // normal
                                   0.25f,
                                   0.75f,  // texture
                                   7,
                                   8,
                                   9,  // solid
                                   .1f,
                                   .2f,
                                   .3f,
                                   .4f,  // colour
                                   42,
                                   43};  // extras
    const uint16_t format = kVtxNormal | kVtxTexture | kVtxSolid | kVtxColour;
    EXPECT_EQ(preshade(in, UV | COL, format, 1),
              (std::vector<float>{1, 2, 3, 0.25f, 0.75f, .1f, .2f, .3f, .4f, 42, 43}));
    EXPECT_EQ(preshade(in, S, format, 1), (std::vector<float>{1, 2, 3, 7, 8, 9, 42, 43}));
    EXPECT_EQ(preshade(in, 0, format, 1), (std::vector<float>{1, 2, 3, 42, 43}));
    // A basis asked of texture coordinates alone is reserved as zeros.
    EXPECT_EQ(preshade({1, 2, 3, 0.5f, 0.5f}, UV | B, kVtxTexture, 1),
              (std::vector<float>{1, 2, 3, 0.5f, 0.5f, 0, 0, 0, 0, 0, 0}));
    // An input basis is copied.
    EXPECT_EQ(preshade({1, 2, 3, 1, 0, 0, 0, 1, 0}, B, kVtxBump, 1), (std::vector<float>{1, 2, 3, 1, 0, 0, 0, 1, 0}));
}

TEST(KitVertex, ShadeTreeCheck)
{
    ProcInstance p{};
    p.outputType = kOutOpacity;
    EXPECT_EQ(vfyShadeTree(&p, 0, 0, kOutSurface), kVlTypeMismatch);
    p.outputType = kOutSurface;
    EXPECT_EQ(vfyShadeTree(&p, N | UV, N | UV | C, kOutSurface), 0);
    EXPECT_EQ(vfyShadeTree(&p, N | R, N, kOutSurface), kVlMaskOutside);
    p.outputType = kOutNone;
    EXPECT_EQ(vfyShadeTree(&p, kMaskPositions | kMaskVaries, kLightMask, kOutNone), 0);
    EXPECT_EQ(vfyShadeTree(&p, 0x10000, kLightMask, kOutNone), kVlMaskOutside);
}

}  // namespace
