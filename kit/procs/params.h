// The parameter interface of procedures: every procedure publishes its
// parameters as an array of ParamEntry records, which the descriptor parser
// fills by name and the link runner reads. Values live behind holders, one
// level of a value stack each; arrays are built from a static template or by
// the definition calls below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kit/procs/proc.h"

// Parameter types.
enum : uint16_t {
    kPtNone = 0,  // the "before" and "after" link entries
    kPtByte = 1,
    kPtShort = 2,
    kPtInt = 3,
    kPtInt4 = 4,
    kPtChar = 5,
    kPtFloat = 6,
    kPtFixed = 7,
    kPtFixed3 = 8,
    kPtFloat3 = 9,
    kPtFloat2 = 10,
    kPtRGBA8 = 11,
    kPtU16x4 = 12,
    kPtFloat4 = 13,
    kPtColor8 = 14,
    kPtInt2 = 15,
    kPtPerSample = 20,  // types 21 to 35 but 25: 32 values of type t - 20
    kPtString = 25,     // in place, in a holder of kPtStringBytes
    kPtOpacity = 26,    // one float per sample
    kPtSurface = 34,    // eight floats per sample: colour and filter
    kPtMatrix = 40,     // 3 x 3 floats (41 too)
    kPtMatrix2 = 41,
    kPtStringNew = 42,  // pointer to a string in its own kit allocation
};

// Parameter kinds.
enum : uint16_t {
    kPkValue = 1,   // a plain value
    kPkBefore = 4,  // input: its link runs before the procedure
    kPkLinked = 5,  // its link runs when the procedure asks (execLink)
    kPkAfter = 6,   // output: its link runs after the procedure
};

// Samples of a shading block; per-sample parameters hold one value each.
constexpr int kBlockSamples = 32;
// Room of an in-place string value, terminator included.
constexpr size_t kPtStringBytes = 64;

// One level of a parameter's value stack.
struct ParamHolder {
    void* value;
    ParamHolder* next;  // the level below, null at the bottom
};

struct ParamEntry {
    const char* name;      // static text; a null name ends the array
    ProcInstance* linked;  // one reference held
    uint32_t reserved;
    ParamHolder* holder;  // null for entries without a value
    uint16_t type;
    uint16_t kind;
};

// A side parameter: a working value of a procedure that is not a parameter.
struct SideParam {
    ParamHolder* holder;  // null ends the array
    uint32_t size;        // bytes of one value
    uint32_t varying;     // nonzero: 32 per-sample places
};

// Bytes of one value of types 0 to 35; 0 for every other type.
size_t paramTypeSize(uint32_t type);
// Bytes of a whole value: 32 places for the per-sample types, the string
// holder for type 25.
size_t paramValueBytes(uint32_t type);

int32_t shdrAllocParams(ProcInstance* instance, int32_t n);
int32_t shdrDefineParam(ProcInstance* instance, int32_t i, const char* name, uint16_t type, uint16_t kind);
int32_t shdrAllocSideParams(ProcInstance* instance, int32_t n);
int32_t shdrDefineSideParam(ProcInstance* instance, int32_t i, uint32_t size, uint32_t varying);
int32_t shdrFreeParams(ProcInstance* instance);
int32_t shdrFreeSideParams(ProcInstance* instance);

// Value stacks: a new top level holding a copy of the current value.
int32_t shdrPushParams(ProcInstance* instance);
int32_t shdrPushSideParam(ProcInstance* instance, int32_t i);
int32_t shdrPopParam(ParamHolder** holder);

// Typed access through an entry's current holder. No checks of index, type
// or holder are made: the procedure knows its own array.
inline void* paramValue(ProcInstance* instance, int32_t i) { return instance->params[i].holder->value; }
inline uint16_t paramKind(ProcInstance* instance, int32_t i) { return instance->params[i].kind; }
inline ProcInstance* paramLinked(ProcInstance* instance, int32_t i) { return instance->params[i].linked; }

// The value forms: a byte, 16 bits, one word (integer or float), and blocks
// of two, three, four and eight words.
template <int Words> struct ParamWords {
    uint32_t w[Words];
};

template <typename T> inline T paramGet(ProcInstance* instance, int32_t i)
{
    T v;
    std::memcpy(&v, paramValue(instance, i), sizeof(T));
    return v;
}

template <typename T> inline void paramSet(ProcInstance* instance, int32_t i, const T& v)
{
    std::memcpy(paramValue(instance, i), &v, sizeof(T));
}

inline void* sideParamValue(ProcInstance* instance, int32_t i) { return instance->sideParams[i].holder->value; }

template <typename T> inline T sideParamGet(ProcInstance* instance, int32_t i)
{
    T v;
    std::memcpy(&v, sideParamValue(instance, i), sizeof(T));
    return v;
}

template <typename T> inline void sideParamSet(ProcInstance* instance, int32_t i, const T& v)
{
    std::memcpy(sideParamValue(instance, i), &v, sizeof(T));
}
