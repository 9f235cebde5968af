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

// Group codes of entity lists, table entries, extended data and selection
// filters, as they stand in a result buffer's code. Each names the one
// meaning the host gives the code; a type keeps its own reading of the
// geometric codes (10 is a line's start and an insert's point).
enum {
    TVG_ENAME = -1,       // the entity's own name
    TVG_OWNER = -2,       // a SEQEND's main entity; a block entry's first entity
    TVG_XDATA = -3,       // extended data follow
    TVG_OPERATOR = -4,    // a filter's relational or logical operator
    TVG_TYPE = 0,         // entity or table type ("INSERT", "LAYER")
    TVG_TEXT = 1,         // primary text (an attribute's value)
    TVG_NAME = 2,         // name (block, table entry, attribute tag)
    TVG_TEXT2 = 3,        // second text (a style's font file, a block's description)
    TVG_HANDLE = 5,       // handle as hexadecimal text
    TVG_LAYER = 8,        // layer name
    TVG_POINT = 10,       // first point (an insert's insertion point)
    TVG_POINT2 = 11,      // second point
    TVG_HEIGHT = 40,      // text height; a view's height
    TVG_XSCALE = 41,      // an insert's X scale; a text style's width factor
    TVG_YSCALE = 42,      // an insert's Y scale
    TVG_ZSCALE = 43,      // an insert's Z scale
    TVG_ANGLE = 50,       // rotation; a text style's obliquing angle
    TVG_COLOR = 62,       // colour number: 0 by block, 1-255, 256 by layer
    TVG_FOLLOW = 66,      // attributes follow an insert
    TVG_SPACE = 67,       // 0 model space, 1 paper space
    TVG_FLAGS = 70,       // flags of a table entry or an entity
    TVG_FLAGS2 = 71,      // second flags (a text style's generation)
    TVG_EXTRUSION = 210,  // extrusion direction
    TVG_XD_STRING = 1000,
    TVG_XD_APP = 1001,      // the application's name, first of its data
    TVG_XD_CONTROL = 1002,  // "{" or "}"
    TVG_XD_LAYER = 1003,
    TVG_XD_BINARY = 1004,
    TVG_XD_HANDLE = 1005,
    TVG_XD_POINT = 1010,
    TVG_XD_WORLD_POS = 1011,  // a world point that follows the entity's changes
    TVG_XD_REAL = 1040,
    TVG_XD_DIST = 1041,   // a distance scaled with the entity
    TVG_XD_SCALE = 1042,  // a factor scaled with the entity
    TVG_XD_INT16 = 1070,
    TVG_XD_INT32 = 1071,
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
