// Procedures built from a static parameter template: the template names each
// parameter, its type and kind, and where its value lives in the private
// block; create copies the template, sets the defaults and points a holder
// at every value; destroy undoes it. Also the colour-query rules that most
// procedures share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kit/procs/params.h"
#include "kit/procs/proc.h"

// An entry without storage (the "before" and "after" entries).
constexpr int32_t kNoStorage = -1;

struct ParamSpec {
    const char* name;
    uint16_t type;
    uint16_t kind;
    int32_t offset;  // of the value in the private block, or kNoStorage
};

struct ProcTemplate {
    const ParamSpec* params;
    int32_t count;
    size_t privateBytes;
    void (*setDefaults)(void* priv);
};

template <size_t N>
constexpr ProcTemplate makeTemplate(const ParamSpec (&params)[N], size_t privateBytes, void (*setDefaults)(void*))
{
    return ProcTemplate{params, static_cast<int32_t>(N), privateBytes, setDefaults};
}

// Answers 0, or 4 with nothing left allocated.
int32_t templateCreate(ProcInstance* p, const ProcTemplate& t);
// Frees the allocated strings (type 42) of the private block, the private
// block, the holders and the array. Safe on a half-made instance.
int32_t templateDestroy(ProcInstance* p, const ProcTemplate& t);

// The create and destroy slots of a template-built procedure.
template <const ProcTemplate& T> int32_t templateCreateSlot(ProcInstance* p) { return templateCreate(p, T); }
template <const ProcTemplate& T> int32_t templateDestroySlot(ProcInstance* p) { return templateDestroy(p, T); }

// The index of the named parameter in a template, or -1.
int32_t templateIndex(const ProcTemplate& t, const char* name);
// Whether the parameter at that index carries a link.
inline bool paramIsLinked(const ProcInstance* p, int32_t i) { return p->params && p->params[i].linked; }

// Whether the renderer of the render context traces rays.
bool renderHasRayTracer(const RenderContext* rc);

// An eight-float colour given as "not set" (-1 in the first place).
inline bool colorIsSet(const float* c) { return c[0] != -1.0f; }

// The shared colour query: which 1 the shadow colour, which 2 the line
// colour, each eight 1.0 when not set; which 3 answers 119 (the colour
// varies); any other which writes nothing.
int32_t queryShadowOrLine(const float* shadowColor, const float* lineColor, float* out, int32_t which);

// The colour-query slot of a procedure whose private block has shadowColor
// and lineColor.
template <typename Data> int32_t shadowLineQuery(ProcInstance* p, float* out, int32_t which)
{
    const auto* d = static_cast<const Data*>(p->priv);
    return queryShadowOrLine(d->shadowColor, d->lineColor, out, which);
}

// The query of procedures with a base colour input: an unset colour falls
// back to the first colour sample when the input is not linked, else to
// eight 1.0; which 3 gives the first sample, or 119 when the input is linked.
int32_t queryWithBaseColor(const float* shadowColor, const float* lineColor, const float* firstSample, bool colorLinked,
                           float* out, int32_t which);

// Sets the eight floats of a colour pair to one value (-1: not set).
inline void setColor8(float* c, float v)
{
    for (int i = 0; i < 8; ++i)
        c[i] = v;
}

// Fills count per-sample colours of eight floats with one colour.
void fillSamples(float* samples, int32_t count, const float* color8);
// A colour and its copy as the filter: (r, g, b, a, r, g, b, a).
void fillSamples4(float* samples, int32_t count, float r, float g, float b, float a);

// Whether a float is below 1 when its bits are compared as a signed integer
// (every negative value counts as below).
inline bool belowOneBits(float v)
{
    int32_t bits;
    std::memcpy(&bits, &v, 4);
    return bits < 0x3F800000;
}
// Whether a float is zero, either sign.
inline bool isZeroBits(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return (bits & 0x7FFFFFFFu) == 0;
}
// Whether a float is greater than 0 when its bits are compared as a signed
// integer.
inline bool aboveZeroBits(float v)
{
    int32_t bits;
    std::memcpy(&bits, &v, 4);
    return bits > 0;
}
