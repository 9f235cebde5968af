// Tavrel host interface: the values every call of the host passes around.
// Status codes, the result-buffer list with its type codes, entity and
// selection-set names, and the host allocator.
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define TV_EXPORT __attribute__((visibility("default")))
#else
#define TV_EXPORT
#endif

#ifdef __cplusplus
#define TV_EXTERN_C extern "C"
#define TV_BEGIN_C extern "C" {
#define TV_END_C }
#else
#define TV_EXTERN_C
#define TV_BEGIN_C
#define TV_END_C
#endif

// What every host call answers.
enum {
    TV_NORMAL = 5100,   // done
    TV_NONE = 5000,     // no value (also: the function has returned its value itself)
    TV_NIL = 5019,      // nil
    TV_T = 5021,        // T
    TV_ERROR = -5001,   // failed; ERRNO tells more
    TV_CANCEL = -5002,  // the user cancelled
    TV_REJECT = -5003,  // the request was refused (bad argument)
    TV_KWORD = -5005,   // answered with a keyword (or the name of a finished block)
};

// Type codes of result-buffer items. Entity lists and extended data use
// the drawing's group codes (0 .. 1071, -1 .. -5) in the same field.
enum {
    TVT_NONE = 5000,
    TVT_REAL = 5001,
    TVT_POINT2D = 5002,
    TVT_SHORT = 5003,
    TVT_ANGLE = 5004,
    TVT_STR = 5005,
    TVT_ENAME = 5006,
    TVT_PICKS = 5007,  // selection set
    TVT_ORIENT = 5008,
    TVT_POINT3D = 5009,
    TVT_LONG = 5010,
    TVT_VOID = 5014,
    TVT_LB = 5016,    // list begin
    TVT_LE = 5017,    // list end
    TVT_DOTE = 5018,  // dotted pair
    TVT_NIL = 5019,
    TVT_DXF0 = 5020,  // group-0 item
    TVT_T = 5021,
};

// Entity and selection-set names: two 32-bit words compared by value. The
// host's entity names are stable ids, never addresses; a null name is two
// zero words.
typedef struct tvdsName {
    int32_t w[2];
} tvdsName;

// A binary chunk (group 1004): length and bytes owned by the item.
typedef struct tvBinary {
    int32_t length;
    unsigned char* bytes;
} tvBinary;

// One item of a result-buffer list. Texts and binary chunks belong to the
// item and are released with it (tvutRelRb).
typedef struct tvResbuf {
    struct tvResbuf* next;
    int16_t code;
    union {
        double real;      // 5001, 5004, group reals
        double point[3];  // 5002 (z unused), 5009, group points
        int16_t i16;      // 5003, group 16-bit integers
        int64_t i64;      // 5010 (wide enough to carry an address), group 32-bit integers
        char* text;       // 5005, group texts
        tvdsName name;    // 5006, 5007, -1, -2
        tvBinary binary;  // 1004
    } value;
} tvResbuf;

TV_BEGIN_C

// The host allocator. Texts the host hands out (system-variable texts,
// found paths) are freed with tvrl_free.
TV_EXPORT void* tvrl_malloc(size_t size);
TV_EXPORT void tvrl_free(void* block);

TV_END_C
