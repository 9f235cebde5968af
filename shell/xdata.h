// Walks of the module's extended data, which the host hands over as result
// buffers structured in groups: an item (1002 "{") opens a group, (1002 "}")
// closes it, and groups nest. The data come from the drawing, so a walk that
// meets the end of the list before what it looks for answers "missing"
// (null) instead of reading on.
#pragma once

#include "tv/tvcore.h"

// The item after the first item at or after item with the code and text,
// every whole "{" ... "}" group met on the way being stepped over; null when
// there is none or the list ends inside a group.
const tvResbuf* xdSkipToGroup(int code, const char* text, const tvResbuf* item);
tvResbuf* xdSkipToGroup(int code, const char* text, tvResbuf* item);

// The item after the "}" that closes the first "{" at or after item; null
// for a null item or a group the list leaves open.
const tvResbuf* xdSkipBraces(const tvResbuf* item);
tvResbuf* xdSkipBraces(tvResbuf* item);

// True for no list, a single item, or "{" directly followed by "}".
bool xdIsEmptyBraces(const tvResbuf* list);

// The next value of a group: an item with the code gives its real as a
// float and answers the item after it; a "}" item ends the group and is
// answered unchanged (value untouched). Any other item, or the end of the
// list, is a missing value: message 57/5 with the code is printed while no
// missing code is marked, the code is marked, and the answer is null.
const tvResbuf* xdNextReal(int code, float* value, const tvResbuf* item);
tvResbuf* xdNextReal(int code, float* value, tvResbuf* item);

// The code of the last missing value (0: none since the mark was cleared).
// The render data clear it before they read a record.
int xdMissingCode();
void xdClearMissingCode();
// Marks the code of a value found missing by another reader of the
// render data; answers true when no code was marked before (the reader
// then prints its message).
bool xdMarkMissingCode(int code);
