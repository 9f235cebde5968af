// Keyword options: a blank- or tab-separated text of keyword=value words
// read into typed targets through a table of templates. The table formats
// and the renderers read their option strings with it.
#pragma once

#include <cstdint>

// One keyword template: the keyword, the target, and a word whose low 16
// bits give the value type (the high 16 bits hold a count that is not read).
// A template with a null keyword ends the table.
struct TableOption {
    const char* keyword;
    void* target;
    uint32_t typeWord;
};

// Value types of the templates (the types of procedure parameters).
enum : uint32_t {
    kOptByte = 1,   // u8 integer
    kOptShort = 2,  // i16 integer
    kOptInt = 3,    // i32 integer (4 is the same)
    kOptChar = 5,   // the value's first character
    kOptFloat = 6,
    kOptFixed = 7,  // 16.16
    kOptFixed3 = 8,
    kOptFloat3 = 9,
    kOptFloat2 = 10,
    kOptRGBA8 = 11,
    kOptU16x1024 = 12,
    kOptFloat4 = 13,
    kOptColor8 = 14,
    kOptInt2 = 15,
    kOptString = 25,  // in place, in a holder of kOptStringBytes bytes
    kOptOneInt = 0x10003,
    kOptOneFloat = 0x10006,
};

// Capacity of an in-place string target.
constexpr int kOptStringBytes = 64;

// Answers 0 (also for a null or empty text), 0x80004 when the working copy
// cannot be made, 0x8007b when the text cannot be split, or 0x80003 when an
// in-place string does not fit its holder.
int32_t parseTableOptions(const TableOption* templates, const char* text);
