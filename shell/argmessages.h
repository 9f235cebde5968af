// What the argument forms print about a wrong argument (message set 14): the
// type name and value text of an item, the argument error, and the range
// checks with their interval kinds.
#pragma once

#include "tv/tvcore.h"

inline constexpr int argTypeNameSize = 64;
inline constexpr int argValueTextSize = 65;

// Fills the type name and the value text of an item (null: no item); either
// output may be null.
void describeResultBuffer(const tvResbuf* item, char* typeName, char* valueText);

// Message 14/4 filled with the text.
void printBadArgument(const char* text);
// Message 14/5, then 14/6 with what was expected (expectedText when given,
// else the name of expectedType), the item's type name and its value.
void printArgumentError(const tvResbuf* item, int expectedType, const char* expectedText);

// Interval kinds of the range checks, lo and hi being the bounds given.
enum RangeKind {
    rangeAtLeast = 1,         // v >= lo
    rangeAtMost = 2,          // v <= hi
    rangeClosed = 3,          // lo <= v <= hi
    rangeNotOpen = 4,         // v <= lo or v >= hi
    rangeAbove = 5,           // v > lo
    rangeBelow = 6,           // v < hi
    rangeClosedOpen = 7,      // lo <= v < hi
    rangeOpenClosed = 8,      // lo < v <= hi
    rangeOpen = 9,            // lo < v < hi
    rangeNotOpenClosed = 10,  // v <= lo or v > hi
    rangeNotClosedOpen = 11,  // v < lo or v >= hi
    rangeNotClosed = 12,      // v < lo or v > hi
};

// 1 when v passes the kind (any other kind passes); else 0 after message
// 14/5 and the range message (14/31 for integers, 14/32 for reals).
int checkIntRange(long v, long lo, long hi, int kind);
int checkRealRange(double v, double lo, double hi, int kind);
