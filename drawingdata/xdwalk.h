// Writing and reading the nested extended data of materials and mappings.
//
// The writer appends items to a list; an item the host cannot make is an
// internal error (message 58/1 to 58/4, 58/9 by kind) after the host's
// error is reported.
//
// The reader is a strict walk with tolerance for older and newer forms:
// each expected item is taken in order; a "}" where a value was expected
// leaves the field as it is and is not consumed (an older form wrote fewer
// trailing items); closing a group passes over any items a newer form
// wrote before its "}". Any other item stops the walk: the shared missing
// code of the render data is marked, one message is printed for the first
// (57/3 16-bit, 57/4 texts, 57/5 reals, 57/6 points, 57/7 chunks; none for
// a 32-bit item), and every later take yields nothing.
#pragma once

#include <cstdint>

#include "tv/tvcore.h"

struct XdOut {
    tvResbuf* head = nullptr;
    tvResbuf** tail = &head;
};

void xdOutItem(XdOut& out, tvResbuf* item, int failureMessage);
void xdOutOpen(XdOut& out);
void xdOutClose(XdOut& out);
void xdOutEmptyGroup(XdOut& out);
void xdOutInt16(XdOut& out, int value);
void xdOutInt32(XdOut& out, std::int32_t value);
void xdOutReal(XdOut& out, double value);
void xdOutPoint(XdOut& out, int code, const double point[3]);
// A null text is written as the empty text.
void xdOutText(XdOut& out, const char* text);
// The block cut into chunks of 127 bytes; the last one holds the rest and
// is written even when empty.
void xdOutBinary(XdOut& out, const unsigned char* bytes, int size);

inline constexpr int xdChunkSize = 127;
// Groups nested deeper than this are refused by the reader.
inline constexpr int xdDepthLimit = 64;

struct XdIn {
    const tvResbuf* item = nullptr;
    bool stopped = false;
    int depth = 0;
};

// Stops the walk at an unexpected item, the expected code marked.
void xdStop(XdIn& in, int expectedCode);
bool xdIsOpen(const tvResbuf* item);
bool xdIsClose(const tvResbuf* item);
// Takes the "{" of a group: false for a "}" (left there: the group is
// absent) or, after stopping, for anything else.
bool xdOpen(XdIn& in);
// Takes everything up to the "}" that closes the group and the "}".
void xdClose(XdIn& in);
// True when the next items are "{" "}".
bool xdPeekEmptyGroup(const XdIn& in);
// Takes a whole group, or leaves a "}".
void xdSkipGroup(XdIn& in);
// Value takes: true when the value was taken.
bool xdInt16(XdIn& in, std::int16_t* value);
bool xdInt32(XdIn& in, std::int32_t* value);
bool xdReal(XdIn& in, float* value);
bool xdRealD(XdIn& in, double* value);
bool xdPoint(XdIn& in, int code, double point[3]);
// The field's text replaced by the item's (an empty text gives null).
bool xdText(XdIn& in, char** field);
// The code of the next item, 0 at the end or after stopping.
int xdPeekCode(const XdIn& in);
