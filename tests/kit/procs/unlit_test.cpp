// The unlit colour procedures: colours from the extra values of a span,
// the interpolated vertex colour, and the bridge to a user procedure.
#include <cmath>

#include "kit/procs/proc_fixture.h"

namespace {

struct UnlitWorld : ContextWorld {
    // A context with n extra values per sample; component k of sample i
    // holds 10 k + i / 100.
    void extras(int32_t n)
    {
        ASSERT_EQ(growShdrContext(sc, kMaskPositions, 3 + n), 0);
        ASSERT_EQ(sc->extraCount, n);
        for (int32_t k = 0; k < n; ++k)
            for (int32_t i = 0; i < 32; ++i)
                sc->extra[32 * k + i] = 10.0f * k + i / 100.0f;
    }
    static float e(int32_t k, int32_t i) { return 10.0f * k + i / 100.0f; }
};

TEST_F(UnlitWorld, GouraudColoursComeFromTheExtraValuesComponentMajor)
{
    ProcInstance* r = one("trueGouraudR");
    extras(2);
    EXPECT_EQ(r->slots.execute(r, sc, out, 4), 128);
    EXPECT_EQ(out[0], -7.0f);  // nothing written

    freeShdrContext(sc);
    sc = newShdrContext(32);
    extras(3);
    ASSERT_EQ(r->slots.execute(r, sc, out, 4), 0);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(out[8 * i + 0], e(0, i));
        EXPECT_FLOAT_EQ(out[8 * i + 1], e(1, i));
        EXPECT_FLOAT_EQ(out[8 * i + 2], e(2, i));
        EXPECT_FLOAT_EQ(out[8 * i + 3], 1.0f);
        EXPECT_EQ(out[8 * i + 4], -7.0f);  // the filter is not written
    }
    EXPECT_EQ(out[8 * 4], -7.0f);  // only count samples

    ProcInstance* rt = one("trueGouraudRT");
    EXPECT_EQ(rt->slots.execute(rt, sc, out, 2), 128);
    freeShdrContext(sc);
    sc = newShdrContext(32);
    extras(7);
    ASSERT_EQ(rt->slots.execute(rt, sc, out, 2), 0);
    for (int32_t i = 0; i < 2; ++i) {
        for (int32_t k = 0; k < 7; ++k)
            EXPECT_FLOAT_EQ(out[8 * i + k], e(k, i)) << k;
        EXPECT_EQ(out[8 * i + 7], -7.0f);
    }
}

TEST_F(UnlitWorld, TrueFlatIsOpaqueOrFilteredByItsAlpha)
{
    ProcInstance* f = one("trueFlat");
    EXPECT_EQ(f->slots.execute(f, sc, out, 1), 128);  // no extra value at all

    // Opaque: alpha 1 or more gives (c0, c1, c2, 1).
    extras(7);
    for (int32_t i = 0; i < 32; ++i)
        sc->extra[32 * 3 + i] = 1.5f;
    ASSERT_EQ(f->slots.execute(f, sc, out, 3), 0);
    EXPECT_FLOAT_EQ(out[8 * 2 + 0], e(0, 2));
    EXPECT_FLOAT_EQ(out[8 * 2 + 2], e(2, 2));
    EXPECT_FLOAT_EQ(out[8 * 2 + 3], 1.0f);
    EXPECT_EQ(out[8 * 2 + 4], -7.0f);

    // Alpha 0.5: all seven values.
    for (int32_t i = 0; i < 32; ++i)
        sc->extra[32 * 3 + i] = 0.5f;
    ASSERT_EQ(f->slots.execute(f, sc, out, 3), 0);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(out[8 * i + 3], 0.5f);
        for (int32_t k : {0, 1, 2, 4, 5, 6})
            EXPECT_FLOAT_EQ(out[8 * i + k], e(k, i)) << k;
        EXPECT_EQ(out[8 * i + 7], -7.0f);
    }

    // One extra value: red only, opaque.
    freeShdrContext(sc);
    sc = newShdrContext(32);
    extras(1);
    ASSERT_EQ(f->slots.execute(f, sc, out, 1), 0);
    EXPECT_FLOAT_EQ(out[0], e(0, 0));
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EXPECT_FLOAT_EQ(out[3], 1.0f);
}

TEST_F(UnlitWorld, CinterpIsTheVertexColourTwice)
{
    ProcInstance* c = one("cinterp");
    ASSERT_EQ(growShdrContext(sc, kMaskVertexColors, 7), 0);
    for (int32_t i = 0; i < 32; ++i)
        for (int32_t k = 0; k < 4; ++k)
            sc->vertexColors[4 * i + k] = 0.1f * k + 0.01f * i;
    ASSERT_EQ(c->slots.execute(c, sc, out, 5), 0);
    for (int32_t i = 0; i < 5; ++i)
        for (int32_t k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(out[8 * i + k], 0.1f * k + 0.01f * i);
            EXPECT_FLOAT_EQ(out[8 * i + 4 + k], 0.1f * k + 0.01f * i);
        }
    EXPECT_EQ(out[8 * 5], -7.0f);
}

// A user procedure that turns every normal along z, darkens the colour by
// half and clears the input-only flags it was given.
struct UserRecord {
    float colour[8];
    float position[3], normal[3], reflection[3], uv[2], solid[3], bump2[3], bump1[3];
    int32_t flags;
};
struct Seen {
    static int32_t& calls()
    {
        static int32_t n = 0;
        return n;
    }
    static float& firstPositionZ()
    {
        static float z = 0;
        return z;
    }
    static float& normalZ()
    {
        static float z = 1;
        return z;
    }
};

int32_t turnNormals(void*, void* sample)
{
    auto* s = static_cast<UserRecord*>(sample);
    if (Seen::calls()++ == 0)
        Seen::firstPositionZ() = s->position[2];
    s->normal[0] = s->normal[1] = 0.0f;
    s->normal[2] = Seen::normalZ();
    for (int k = 0; k < 3; ++k)
        s->colour[k] *= 0.5f;
    s->flags &= ~(2 | 8);
    return 0;
}
int32_t keepFlags(void*, void*) { return 0; }

TEST_F(UnlitWorld, UserProcedureReplacesNormalsAndReflectionsFollow)
{
    Seen::calls() = 0;
    Seen::normalZ() = 1.0f;
    ASSERT_EQ(addUserProc(kit, "turn", nullptr, turnNormals, nullptr, 1 | 2 | 4 | 8), 0);
    ProcInstance* u = one("userDef name=turn");
    ASSERT_EQ(u->slots.prepare(u, 0), 0);
    ASSERT_EQ(growShdrContext(sc, kMaskPositions | kMaskNormals | kMaskReflections | kMaskFacing, 10), 0);
    rc->perspective = 1;
    // Two samples seen straight ahead and obliquely, normals along x.
    const float pos[2][3] = {{0, 0, 10}, {3, 0, 4}};
    for (int i = 0; i < 2; ++i) {
        for (int k = 0; k < 3; ++k)
            sc->positions[3 * i + k] = pos[i][k];
        sc->normals[3 * i + 0] = 1.0f;
        sc->normals[3 * i + 1] = sc->normals[3 * i + 2] = 0.0f;
        for (int k = 0; k < 8; ++k)
            out[8 * i + k] = 0.8f;
    }
    ASSERT_EQ(u->slots.execute(u, sc, out, 2), 0);
    EXPECT_EQ(Seen::calls(), 2);
    EXPECT_FLOAT_EQ(Seen::firstPositionZ(), 10.0f);
    EXPECT_FLOAT_EQ(out[0], 0.4f);
    EXPECT_FLOAT_EQ(out[4], 0.8f);  // the filter half came back as it was given
    // N = (0, 0, 1). Sample 0: V = (0, 0, 1), d = 1: facing -1, reflection V.
    EXPECT_FLOAT_EQ(sc->facing[0], -1.0f);
    EXPECT_FLOAT_EQ(sc->reflections[2], 1.0f);
    // Sample 1: V = (0.6, 0, 0.8), d = 0.8 >= 0: the reflection is V itself.
    EXPECT_FLOAT_EQ(sc->facing[1], -0.8f);
    EXPECT_FLOAT_EQ(sc->reflections[3], 0.6f);
    EXPECT_FLOAT_EQ(sc->reflections[5], 0.8f);

    // Normals facing away from the view: R = V - 2 d N.
    Seen::normalZ() = -1.0f;
    ASSERT_EQ(u->slots.execute(u, sc, out, 2), 0);
    EXPECT_FLOAT_EQ(sc->facing[1], 0.8f);
    EXPECT_FLOAT_EQ(sc->reflections[3], 0.6f);
    EXPECT_FLOAT_EQ(sc->reflections[5], -0.8f);
}

TEST_F(UnlitWorld, UserProcedureThatLeavesAnInputFlagFails)
{
    ASSERT_EQ(addUserProc(kit, "keep", nullptr, keepFlags, nullptr, 1 | 16), 0);
    ProcInstance* u = one("userDef name=keep");
    ASSERT_EQ(u->slots.prepare(u, 0), 0);
    ASSERT_EQ(growShdrContext(sc, kMaskPositions | kMaskTexture, 5), 0);
    EXPECT_EQ(u->slots.execute(u, sc, out, 1), 0x100006e);

    ASSERT_EQ(addUserProc(kit, "colour", nullptr, keepFlags, nullptr, 1), 0);
    ProcInstance* c = one("userDef name=colour");
    ASSERT_EQ(c->slots.prepare(c, 0), 0);
    out[0] = 0.25f;
    ASSERT_EQ(c->slots.execute(c, sc, out, 1), 0);
    EXPECT_FLOAT_EQ(out[0], 0.25f);  // the colour it was handed comes back
}

}  // namespace
